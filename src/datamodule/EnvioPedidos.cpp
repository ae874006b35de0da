#include "EnvioPedidos.h"

#include "platform/text/DelphiConv.h"

#include <memory>

namespace vz {

int TResultadoEnvio::Conta(TSituacaoEnvio s) const
{
    int n = 0;
    for (const TResultadoPedido& r : Pedidos)
        if (r.Situacao == s) ++n;
    return n;
}

QString TEnvioPedidosERP::BloqueioPadrao()
{
    return QString::number(text::strToIntDef(m_dm.BuscaParametro(kVEN160BloqueioPadrao).trimmed(), 0));
}

QList<TPedidoEnvio> TEnvioPedidosERP::PedidosDaLista(const QString& pBloqueio)
{
    QList<TPedidoEnvio> out;
    TVZQuery& q = m_dm.VZQCfgPedAbertos;
    if (!q.active()) return out;
    data::Field* rep = q.fieldByName(QStringLiteral("CODREP"));
    data::Field* num = q.fieldByName(QStringLiteral("PED_NUME"));
    data::Field* cli = q.fieldByName(QStringLiteral("CLICONFIG"));
    data::Field* codCli = q.fieldByName(QStringLiteral("CODCLI"));
    data::Field* cnpj = q.fieldByName(QStringLiteral("CLI_CNPJ"));
    for (q.first(); !q.eof(); q.next())
        out << TPedidoEnvio{rep->asString(),    num->asString(), cli->asString(),
                            codCli->asString(), pBloqueio,       cnpj->asString()};
    q.first();
    return out;
}

namespace {

// The transfer's per-batch lookups and prepared statements, for the length of the send loop.
class CacheDoLote {
public:
    CacheDoLote(TDMConfig& dm, const QStringList& cnpjs) : m_dm(dm) { m_dm.IniciaCacheEnvio(cnpjs); }
    ~CacheDoLote() { m_dm.EncerraCacheEnvio(); }
    CacheDoLote(const CacheDoLote&) = delete;
    CacheDoLote& operator=(const CacheDoLote&) = delete;

private:
    TDMConfig& m_dm;
};

} // namespace

TResultadoEnvio TEnvioPedidosERP::Envia(const QList<TPedidoEnvio>& pedidos, int nrLote)
{
    TResultadoEnvio res;
    const int total = int(pedidos.size());
    QStringList cnpjs;
    for (const TPedidoEnvio& p : pedidos) cnpjs << p.CNPJ;
    // A database lost by an earlier batch (or meanwhile) is connected again first.
    if (!m_dm.VZDtERP.Connected() || !m_dm.VZDtConfig.Connected()) m_dm.ReconectaBases();
    auto cache = std::make_unique<CacheDoLote>(m_dm, cnpjs);
    int posicao = 0;
    for (const TPedidoEnvio& p : pedidos) {
        ++posicao;
        TResultadoPedido r;
        r.Pedido = p;
        bool reservado = false;
        QStringList lista; // the order's entry once it is in the ERP
        try {
            if (p.CodRep.trimmed().isEmpty())
                throw EDatabaseError(
                    QStringLiteral(
                        "O representante do pedido %1 não está cadastrado na base de configuração.")
                        .arg(p.NumPedido));
            // An order of a new client is looked for in the ERP before its client is copied; any
            // other is looked for under its reservation, along with its client's read.
            const bool clienteNovo =
                p.CodCli.trimmed().compare(QLatin1String("NOVO"), Qt::CaseInsensitive) == 0;
            if (clienteNovo && !m_dm.SelectVerificaPedERP(p.CodRep, p.NumPedido)) {
                jaNoERP(p, r, nrLote);
            } else {
                if (clienteNovo && !m_dm.TransClienteERP(p.CliConfig))
                    throw EDatabaseError(QStringLiteral("Cliente %1 não encontrado na base de configuração.")
                                             .arg(p.CliConfig));
                if (OnAntesDaReserva) OnAntesDaReserva(p);
                // The order's row stays locked until it is marked sent: a second workstation
                // sending it waits here and then finds it sent. The client transfer commits the
                // configuration transaction, so the lock is taken after it, and the ERP is asked
                // again under the lock.
                const TDMConfig::TReservaPedido reserva = m_dm.ReservaPedidoConfig(p.CodRep, p.NumPedido);
                reservado = reserva == TDMConfig::TReservaPedido::Reservado;
                if (reserva == TDMConfig::TReservaPedido::Inexistente) {
                    throw EDatabaseError(QStringLiteral("Pedido não encontrado na base de configuração."));
                } else if (!reservado) {
                    r.Situacao = TSituacaoEnvio::OutraEstacao;
                    r.Motivo = MensagemOutraEstacao(p);
                } else {
                    // The ERP is asked again under the lock, along with the order's client.
                    const TDMConfig::TTransPedido t =
                        m_dm.TransPedidoReservado(p.CodRep, p.NumPedido, nrLote, p.Bloqueio, lista, true);
                    if (t == TDMConfig::TTransPedido::Inexistente)
                        throw EDatabaseError(
                            QStringLiteral("Pedido não encontrado na base de configuração."));
                    if (t == TDMConfig::TTransPedido::JaNoERP) {
                        m_dm.LiberaPedidoConfig();
                        reservado = false;
                        jaNoERP(p, r, nrLote);
                    } else {
                        reservado = false; // the mark committed the configuration transaction
                        const QString entrada = lista.value(0);
                        res.LstPedERP << entrada;
                        r.Situacao = TSituacaoEnvio::Enviado;
                        const qsizetype h1 = entrada.indexOf(u'-');
                        const qsizetype h2 = h1 < 0 ? -1 : entrada.indexOf(u'-', h1 + 1);
                        r.NumeroERP = h2 < 0 ? QString() : entrada.mid(h2 + 1);
                    }
                }
            }
        } catch (const Exception& e) {
            if (m_dm.ConexaoPerdida(e)) {
                res.ErroConexao = e.message();
                r.Situacao = TSituacaoEnvio::Interrompido;
                if (!lista.isEmpty()) {
                    // In the ERP, the mark lost with the configuration database: sent all the same.
                    const QString entrada = lista.value(0);
                    res.LstPedERP << entrada;
                    r.Situacao = TSituacaoEnvio::Enviado;
                    r.NaoMarcado = true;
                    r.NumeroERP = entrada.section(u'-', 2);
                }
            } else {
                if (r.Situacao != TSituacaoEnvio::JaNoERP) r.Situacao = TSituacaoEnvio::Falhou;
            }
            r.Motivo = e.message();
        } catch (const std::exception& e) {
            r.Situacao = TSituacaoEnvio::Falhou;
            r.Motivo = QString::fromLocal8Bit(e.what());
        }
        if (reservado) m_dm.LiberaPedidoConfig();
        res.Pedidos << r;
        if (!res.ErroConexao.isEmpty()) break;
        if (OnProgresso) OnProgresso(posicao, total, r);
    }
    // The check reconnects the ERP: the prepared statements go first.
    cache.reset();

    if (!res.ErroConexao.isEmpty()) {
        // Stopped: the orders after the one the connection was lost in are not sent either.
        for (qsizetype i = res.Pedidos.size(); i < pedidos.size(); ++i) {
            TResultadoPedido r;
            r.Pedido = pedidos[i];
            r.Situacao = TSituacaoEnvio::Interrompido;
            res.Pedidos << r;
        }
        // The orders sent are checked when the databases answer again; otherwise there is nothing
        // more to tell than that the batch stopped.
        if (!m_dm.ReconectaBases()) return res;
        MarcaNaoMarcados(res.Pedidos, nrLote);
    }
    try {
        QString relatorio;
        const QStringList reabertos = m_dm.ReabrePedidosAusentesERP(res.LstPedERP, relatorio);
        for (TResultadoPedido& r : res.Pedidos) {
            if (r.Situacao != TSituacaoEnvio::Enviado) continue;
            const QString entrada = r.Pedido.CodRep + u'-' + r.Pedido.NumPedido + u'-' + r.NumeroERP;
            if (reabertos.contains(entrada)) r.Situacao = TSituacaoEnvio::Reaberto;
        }
        if (!relatorio.trimmed().isEmpty()) res.ErroVerificacao = relatorio;
    } catch (const Exception& e) {
        // After a stop, a connection lost again adds nothing to tell: the sent orders were proven
        // whole before their commit.
        if (res.ErroConexao.isEmpty() || !m_dm.ConexaoPerdida(e)) res.ErroVerificacao = e.message();
    }
    return res;
}

void TEnvioPedidosERP::MarcaNaoMarcados(QList<TResultadoPedido>& pedidos, int nrLote)
{
    for (TResultadoPedido& r : pedidos)
        if (r.NaoMarcado) marcaDepois(r, nrLote);
}

// The mark of an order that reached the ERP while the configuration database went away, once it
// answers again: written while the order is still unsent; one marked meanwhile (by another
// workstation that found it in the ERP) is left as it is.
void TEnvioPedidosERP::marcaDepois(TResultadoPedido& r, int nrLote)
{
    bool reservado = false;
    try {
        const TDMConfig::TReservaPedido reserva =
            m_dm.ReservaPedidoConfig(r.Pedido.CodRep, r.Pedido.NumPedido);
        reservado = reserva == TDMConfig::TReservaPedido::Reservado;
        if (reservado) {
            reservado = false; // the mark ends the reservation's unit of work
            m_dm.UpdatePedido(r.Pedido.CodRep, r.Pedido.NumPedido, r.NumeroERP, nrLote);
        }
        r.NaoMarcado = false;
    } catch (const Exception&) {
        // Still not marked: the next send finds the order in the ERP.
        if (reservado) m_dm.LiberaPedidoConfig();
    }
}

// An order the ERP already holds: another workstation's when it is marked sent (it joins the
// orders another workstation took, neither asked about nor written); else the user may have it
// marked "REMOVIDO", which is written only while it is still not marked sent.
void TEnvioPedidosERP::jaNoERP(const TPedidoEnvio& p, TResultadoPedido& r, int nrLote)
{
    switch (m_dm.ReservaPedidoConfig(p.CodRep, p.NumPedido)) {
    case TDMConfig::TReservaPedido::Inexistente:
        throw EDatabaseError(QStringLiteral("Pedido não encontrado na base de configuração."));
    case TDMConfig::TReservaPedido::JaEnviado:
        r.Situacao = TSituacaoEnvio::OutraEstacao;
        r.Motivo = MensagemOutraEstacao(p);
        return;
    case TDMConfig::TReservaPedido::Reservado: break;
    }
    // The question waits for the user: the order is not held meanwhile.
    m_dm.LiberaPedidoConfig();
    r.Situacao = TSituacaoEnvio::JaNoERP;
    r.Motivo = MensagemJaImportadoMonitor(p);
    if (!OnJaImportado || !OnJaImportado(p)) return;
    if (m_dm.MarcaPedidoRemovido(p.CodRep, p.NumPedido, nrLote)) {
        r.MarcadoRemovido = true;
    } else {
        r.Situacao = TSituacaoEnvio::OutraEstacao;
        r.Motivo = MensagemOutraEstacao(p);
    }
}

QString TEnvioPedidosERP::MensagemInterrupcao(const TResultadoEnvio& res)
{
    if (res.ErroConexao.isEmpty()) return QString();
    const int enviados = res.Conta(TSituacaoEnvio::Enviado) + res.Conta(TSituacaoEnvio::Reaberto);
    const int restantes = res.Conta(TSituacaoEnvio::Interrompido);
    QString texto =
        QStringLiteral("O envio foi interrompido: a conexão com o banco de dados foi perdida.\r\r");
    texto += enviados == 1
                 ? QStringLiteral("1 pedido foi enviado para o ERP antes da interrupção.")
                 : QStringLiteral("%1 pedidos foram enviados para o ERP antes da interrupção.").arg(enviados);
    if (restantes > 0)
        texto +=
            QStringLiteral("\r") +
            (restantes == 1 ? QStringLiteral("O pedido restante continua na lista para ser enviado depois de "
                                             "conectar de novo.")
                            : QStringLiteral("Os %1 pedidos restantes continuam na lista para serem enviados "
                                             "depois de conectar de novo.")
                                  .arg(restantes));
    texto += QStringLiteral("\r\rErro: ") + res.ErroConexao;
    return texto;
}

QString TEnvioPedidosERP::MensagemErro(const TResultadoPedido& r)
{
    return QStringLiteral("Erro na gravação do pedido:\rRepresentante : ") + r.Pedido.CodRep +
           QStringLiteral("\r") + QStringLiteral("Pedido : ") + r.Pedido.NumPedido + QStringLiteral("\r\r") +
           QStringLiteral("Erro: ") + r.Motivo;
}

QString TEnvioPedidosERP::MensagemErroMonitor(const TResultadoPedido& r)
{
    return QStringLiteral("Erro na gravação do pedido:") + r.Pedido.NumPedido +
           QStringLiteral(" Representante: ") + r.Pedido.CodRep + QStringLiteral(" Erro: ") + r.Motivo;
}

QString TEnvioPedidosERP::MensagemJaImportado(const TPedidoEnvio& p)
{
    return QStringLiteral("Pedido: ") + p.NumPedido + QStringLiteral(" do Representante: ") + p.CodRep +
           QStringLiteral("\r") + QStringLiteral("Já está importado! Deseja remove-lo da Grade?");
}

QString TEnvioPedidosERP::MensagemOutraEstacao(const TPedidoEnvio& p)
{
    return QStringLiteral("Pedido: ") + p.NumPedido + QStringLiteral(" do representante: ") + p.CodRep +
           QStringLiteral(" foi enviado ou excluído por outra estação durante este envio.");
}

QString TEnvioPedidosERP::MensagemOutraEstacaoLote(const QList<TPedidoEnvio>& pedidos)
{
    if (pedidos.isEmpty()) return QString();
    QString texto =
        pedidos.size() == 1
            ? QStringLiteral("1 pedido foi enviado ou excluído por outra estação durante este envio:")
            : QStringLiteral("%1 pedidos foram enviados ou excluídos por outra estação durante este "
                             "envio:")
                  .arg(pedidos.size());
    texto += QStringLiteral("\r");
    for (const TPedidoEnvio& p : pedidos) texto += QStringLiteral("\r") + MensagemOutraEstacao(p);
    return texto;
}

QString TEnvioPedidosERP::MensagemJaImportadoMonitor(const TPedidoEnvio& p)
{
    return QStringLiteral("Pedido: ") + p.NumPedido + QStringLiteral(" do representante: ") + p.CodRep +
           QStringLiteral(" já está importado. Impossível continuar.");
}

} // namespace vz
