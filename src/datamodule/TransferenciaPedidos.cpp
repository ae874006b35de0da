// Orders of the representatives: the order list, the send-batch number, the ERP order of a listed
// order, the already-imported test, the send marks, the check after a batch, and the transfer of
// one order into the ERP with its statement builders and item lookups.
#include "TransferenciaPedidos.h"

#include "platform/text/DelphiConv.h"

#include <QDateTime>
#include <QHash>
#include <QSet>

#include <map>

#include <cmath>
#include <memory>
#include <optional>

namespace vz {

namespace {

using envio::Consulta;
using envio::digitosCNPJ;
using envio::lembra;
using envio::novaConsulta;

} // namespace

namespace {

// The ERP number of an order the ERP already held, written by the screen's "Sim".
constexpr const char* kRemovido = "REMOVIDO";

// Runs a write on the configuration database and commits; a failure rolls back and raises.
void executaConfig(TVZTransaction& transacao, TVZQuery& q)
{
    TVZTransactionGuard unidade(transacao);
    q.ExecSQL();
    unidade.Commit();
}

// What the sums above compute exact: an order whose items add up (in absolute value, `teto`, double
// precision) to less than R$ 90 billion, and whose discount on that stays below it as well. Past
// it the gross and the net are not computed (null), instead of failing the whole statement.
QString cabeNoExato(const QString& teto, const QString& desconto)
{
    return u'(' + teto + QStringLiteral(" < 9.0E10 AND ") + teto + QStringLiteral(" * ABS(") + desconto +
           QStringLiteral(") < 9.0E12)");
}

// The items' value of an order in absolute value, in double precision (never overflows), for
// cabeNoExato.
QString tetoDosItens(const QString& itens)
{
    return QStringLiteral("SUM(ABS(CAST(") + itens + QStringLiteral(".PEDIT_QTDE AS DOUBLE PRECISION) * ") +
           itens + QStringLiteral(".PEDIT_PREC))");
}

// An order past what is computed exact, refused by name.
[[noreturn]] void passaDoLimite(const QString& pedido, const QString& codRep)
{
    throw EDatabaseError(
        QStringLiteral("O valor do pedido %1 do representante %2 passa de R$ 90.000.000.000,00, "
                       "o maior que o sistema calcula exato; o pedido não foi enviado.")
            .arg(pedido, codRep));
}

// The net value of an order: its gross value `bruto` (an item sum of quantity x price, 8 decimals)
// less `desconto` per cent (4 decimals); null when the discount is negative. Firebird multiplies
// NUMERICs in 64-bit integers adding their scales: gross x discount has 12 decimals and overflows
// at R$ 9.2 million, and so makes the statement fail. The discount is taken of the gross in cents
// and of the rest apart, each at 8 decimals, so the value stays exact at the cent as far as the
// gross itself (R$ 92 billion).
QString liquidoDoPedido(const QString& bruto, const QString& desconto)
{
    const QString fator = u'(' + desconto + QStringLiteral(" / 100.00)"); // 6 decimals, exact
    const QString centavos = QStringLiteral("CAST(") + bruto + QStringLiteral(" AS NUMERIC(18,2))");
    return QStringLiteral("CASE WHEN ") + desconto + QStringLiteral(" > 0 THEN ") + bruto +
           QStringLiteral(" - (") + centavos + QStringLiteral(" * ") + fator + QStringLiteral(" + CAST((") +
           bruto + QStringLiteral(" - ") + centavos + QStringLiteral(") * ") + fator +
           QStringLiteral(" AS NUMERIC(18,8)))") + QStringLiteral(" WHEN ") + desconto +
           QStringLiteral(" = 0 THEN ") + bruto + QStringLiteral(" END");
}

// Codes of a collection list written as the screen writes it ('0001', '0002').
QStringList codigosDaLista(const QString& lista)
{
    QStringList out;
    for (QString c : lista.split(u',')) {
        c = c.trimmed();
        if (c.size() >= 2 && c.front() == u'\'' && c.back() == u'\'') c = c.mid(1, c.size() - 2);
        if (!c.isEmpty()) out << c;
    }
    return out;
}

// While an order is transferred, errors that an operation only reports (the plain message
// dialog, error boxes) are collected instead of shown: the transfer then fails with them. On
// PostgreSQL such an error has also rolled the ERP transaction back.
class ErrosRelatados : public IDMUserInterface {
public:
    ErrosRelatados() : m_anterior(DMUI()) { SetDMUserInterface(this); }
    ~ErrosRelatados() override { SetDMUserInterface(&m_anterior); }
    ErrosRelatados(const ErrosRelatados&) = delete;
    ErrosRelatados& operator=(const ErrosRelatados&) = delete;

    void ShowMessage(const QString& text) override { m_erros << text; }
    void MessageBox(const QString& title, const QString& text, MsgIcon icon) override
    {
        if (icon == MsgIcon::Error) m_erros << text;
        else m_anterior.MessageBox(title, text, icon);
    }
    bool Question(const QString& title, const QString& text) override
    {
        return m_anterior.Question(title, text);
    }
    void SetBusy(bool busy) override { m_anterior.SetBusy(busy); }
    void ProcessEvents() override { m_anterior.ProcessEvents(); }

    // Raises the collected errors as one.
    void verifica() const
    {
        if (!m_erros.isEmpty()) throw EDatabaseError(m_erros.join(QStringLiteral("\r")));
    }

private:
    IDMUserInterface& m_anterior;
    QStringList m_erros;
};

// One item row of an order as it is written to the ERP.
struct ItemPedido {
    int ordem = 0;
    QString codigo;
    Value cor;
    Value tam;
    Value qtde;
    Value preco;
    Value precoOri;
    Value dtEntrega;
    double ipi = 0.0;
    double percComissao = 0.0;
};

QString textoDe(const data::Field* f)
{
    return f ? f->value().toString() : QString();
}

} // namespace

TTransferenciaPedidos::TTransferenciaPedidos(const TBases& bases, TRegrasFinanceiras& financeiro,
                                             TRegrasComissao& comissao)
    : m_dm(bases.dm), m_erp(bases.erp), m_transacaoERP(bases.transacaoERP), m_config(bases.config),
      m_transacaoConfig(bases.transacaoConfig), m_cache(bases.cache), m_pedidosAbertos(bases.pedidosAbertos),
      m_financeiro(financeiro), m_comissao(comissao)
{}

// ---- order list and send marks ----------------------------------------------------------------------

int TTransferenciaPedidos::ProximoLoteERP()
{
    const auto q = novaConsulta(
        m_config, {QStringLiteral("SELECT (MAX(COALESCE(PED_NRLOTEERP,0))+1) AS NRLOTE FROM PEDIDO")});
    q->Open();
    if (q->isEmpty()) return 0;
    return q->fieldByName(QStringLiteral("NRLOTE"))->asInteger();
}

void TTransferenciaPedidos::SelectPedidosAbertos(const QString& pCodRep, const QString& pCliente,
                                                 const QDateTime& pDTINI, const QDateTime& pDTFIM,
                                                 bool pTrans, const QString& sCodColecoes)
{
    TVZQuery& q = m_pedidosAbertos;
    if (q.active()) q.close();
    q.sql().clear();
    q.sql().add(QStringLiteral("SELECT"));
    q.sql().add(QStringLiteral("'N' AS IDSELECIONADO,"));
    q.sql().add(QStringLiteral("RP.NMREPRESENTANTE AS REP_NOME,"));
    q.sql().add(QStringLiteral("PD.PED_NUME,"));
    q.sql().add(QStringLiteral("PD.PED_CCLI AS CLICONFIG,"));
    q.sql().add(QStringLiteral("RP.CODREP,"));
    q.sql().add(QStringLiteral("PD.PED_DTCA,"));
    q.sql().add(QStringLiteral("PD.PED_DTEM,"));
    q.sql().add(QStringLiteral("PD.PED_DTFAT,"));
    q.sql().add(QStringLiteral("PD.PED_DTEN,"));
    q.sql().add(QStringLiteral("PD.PED_CONP,"));
    q.sql().add(QStringLiteral("CL.CLI_NOME,"));
    q.sql().add(QStringLiteral("CL.CLI_CNPJ,"));
    q.sql().add(QStringLiteral("CL.CLI_CODCLIERP,"));
    const QString bruto = QStringLiteral("(ITENS.CENTAVOS + ITENS.RESTO)");
    q.sql().add(QStringLiteral("CASE WHEN ITENS.TETO < 9.0E10 THEN ") + bruto +
                QStringLiteral(" END AS VLBRUTO,"));
    q.sql().add(QStringLiteral("ITENS.QTDTOTAL,"));
    q.sql().add(QStringLiteral("PD.PED_OBSE,"));
    q.sql().add(QStringLiteral("PD.PED_PDESC,"));
    q.sql().add(QStringLiteral("CASE WHEN COALESCE(TRIM(CL.CLI_CODCLIERP), '') = '' THEN 'NOVO' ELSE "
                               "CL.CLI_CODCLIERP END AS CODCLI,"));
    q.sql().add(QStringLiteral("CASE WHEN ") +
                cabeNoExato(QStringLiteral("ITENS.TETO"), QStringLiteral("PD.PED_PDESC")) +
                QStringLiteral(" THEN ") + liquidoDoPedido(bruto, QStringLiteral("PD.PED_PDESC")) +
                QStringLiteral(" END AS VLLIQUIDO,"));
    q.sql().add(QStringLiteral("(SELECT FIRST 1 CASE WHEN COALESCE(TRIM(COL_DESCRICAO), '') = ''"));
    q.sql().add(QStringLiteral("THEN 'SEM DESCRIÇÃO'"));
    q.sql().add(QStringLiteral("ELSE TRIM(COL_DESCRICAO) END"));
    q.sql().add(QStringLiteral("FROM PED_ITEN PI1"));
    q.sql().add(QStringLiteral(
        "INNER JOIN PRODUTO PR ON PI1.PEDIT_CODI = PR.PROD_CODI AND PD.PED_CONFIG = PR.PROD_CONF"));
    q.sql().add(QStringLiteral(
        "INNER JOIN COLECAO CO1 ON PR.PROD_COLECAO = CO1.COL_COLECAO AND PD.PED_CONFIG = CO1.COL_CONFIG"));
    q.sql().add(QStringLiteral(
        "WHERE PI1.PEDIT_CODREP = PD.PED_CODREP AND PI1.PEDIT_NUME = PD.PED_NUME) AS DSCOLECAO"));
    q.sql().add(QStringLiteral("FROM PEDIDO PD"));
    // Per order: its items' value in cents and the rest apart (each item within the reach of an
    // exact product, so the sums never overflow), and their bound in double precision: an order
    // past it gets no gross nor net. A plain grouped table, joined by its keys as the items are.
    const QString dentro =
        QStringLiteral("CASE WHEN ABS(CAST(PI.PEDIT_QTDE AS DOUBLE PRECISION) * PI.PEDIT_PREC) < "
                       "9.0E10 THEN ");
    q.sql().add(
        QStringLiteral("LEFT JOIN (SELECT PI.PEDIT_CODREP, PI.PEDIT_NUME, SUM(") + dentro +
        QStringLiteral("CAST(PI.PEDIT_QTDE * PI.PEDIT_PREC AS NUMERIC(18,2)) END) AS CENTAVOS, SUM(") +
        dentro +
        QStringLiteral(
            "PI.PEDIT_QTDE * PI.PEDIT_PREC - CAST(PI.PEDIT_QTDE * PI.PEDIT_PREC AS NUMERIC(18,2)) END) "
            "AS RESTO, ") +
        tetoDosItens(QStringLiteral("PI")) + QStringLiteral(" AS TETO,"));
    q.sql().add(QStringLiteral("SUM(PI.PEDIT_QTDE) AS QTDTOTAL FROM PED_ITEN PI INNER JOIN pedido PD1 ON "
                               "PI.PEDIT_CODREP = PD1.PED_CODREP"));
    q.sql().add(
        QStringLiteral("AND PI.PEDIT_NUME = PD1.PED_NUME GROUP BY  PI.PEDIT_CODREP, PI.PEDIT_NUME) ITENS "));
    q.sql().add(QStringLiteral("ON ITENS.PEDIT_CODREP = PD.PED_CODREP AND ITENS.PEDIT_NUME = PD.PED_NUME"));
    q.sql().add(QStringLiteral("LEFT JOIN REPRESEN RP ON (RP.CODREP = PD.PED_CODREP)"));
    q.sql().add(QStringLiteral(
        "LEFT JOIN CLIENTE CL  ON (CL.CLI_CODI = PD.PED_CCLI AND CL.CLI_CODREP = PD.PED_CODREP)"));
    q.sql().add(QStringLiteral("WHERE"));
    // Sent: a batch number above 0 (0 is "not sent" as much as NULL).
    if (pTrans) q.sql().add(QStringLiteral("(PD.PED_NRLOTEERP > 0)"));
    else q.sql().add(QStringLiteral("((PD.PED_NRLOTEERP = 0) OR (PD.PED_NRLOTEERP IS NULL))"));
    const bool cliente = !pCliente.trimmed().isEmpty();
    const bool repres = !pCodRep.trimmed().isEmpty();
    // Typed values are compared as text of their own length: a value longer than the column
    // matches nothing instead of failing.
    if (cliente) q.sql().add(QStringLiteral("AND (PD.PED_CCLI = CAST(:CLIENTE AS VARCHAR(100)))"));
    if (repres) q.sql().add(QStringLiteral("AND (PD.PED_CODREP = CAST(:CODREP AS VARCHAR(100)))"));
    const QStringList colecoes = codigosDaLista(sCodColecoes);
    if (!colecoes.isEmpty()) {
        QStringList marcas;
        for (int i = 0; i < colecoes.size(); ++i)
            marcas << QStringLiteral("CAST(:COL%1 AS VARCHAR(100))").arg(i);
        // The order's own items, products of the order's configuration.
        q.sql().add(QStringLiteral("AND PD.PED_NUME IN (SELECT (PI.PEDIT_NUME) FROM PED_ITEN PI"));
        q.sql().add(QStringLiteral("INNER JOIN PRODUTO PROD ON (PI.PEDIT_CODI = PROD.PROD_CODI AND "
                                   "PROD.PROD_CONF = PD.PED_CONFIG)"));
        q.sql().add(QStringLiteral("WHERE PI.PEDIT_NUME = PD.PED_NUME AND PI.PEDIT_CODREP = PD.PED_CODREP"));
        q.sql().add(QStringLiteral("AND PROD.PROD_COLECAO IN (") + marcas.join(QStringLiteral(", ")) +
                    QStringLiteral("))"));
    }
    q.sql().add(QStringLiteral("AND (PD.PED_DTCA BETWEEN :DTINI AND :DTFIM)"));
    q.sql().add(QStringLiteral("AND (PD.PED_IDEXCLUIDO IS NULL)"));
    q.sql().add(QStringLiteral("ORDER BY RP.NMREPRESENTANTE, PD.PED_NUME"));
    if (cliente) q.paramByName(QStringLiteral("CLIENTE")).setAsString(pCliente);
    if (repres) q.paramByName(QStringLiteral("CODREP")).setAsString(pCodRep);
    for (int i = 0; i < colecoes.size(); ++i)
        q.paramByName(QStringLiteral("COL%1").arg(i)).setAsString(colecoes[i]);
    q.paramByName(QStringLiteral("DTINI")).setAsDateTime(pDTINI);
    q.paramByName(QStringLiteral("DTFIM")).setAsDateTime(pDTFIM);
    q.Open();
}

void TTransferenciaPedidos::BuscaPedidoERP(TVZQuery& pQuery, const QString& sPedido,
                                           const QString& sCodCliERP, const QString& sCodRep)
{
    if (pQuery.active()) pQuery.close();
    pQuery.setDatabase(&m_erp);
    pQuery.sql().clear();
    pQuery.sql().add(QStringLiteral("SELECT"));
    pQuery.sql().add(QStringLiteral("P.NUMERO,"));
    pQuery.sql().add(QStringLiteral("P.PED_CLI,"));
    pQuery.sql().add(QStringLiteral("P.CODCLI,"));
    pQuery.sql().add(QStringLiteral("P.CODREP"));
    pQuery.sql().add(QStringLiteral("FROM ") + m_dm.DBLocal(QStringLiteral("PEDIDO")) +
                     QStringLiteral(" P "));
    pQuery.sql().add(QStringLiteral("WHERE P.PED_CLI = :PEDIDO"));
    pQuery.sql().add(QStringLiteral("AND P.CODCLI = :CODCLI"));
    pQuery.sql().add(QStringLiteral("AND P.CODREP = :CODREP"));
    pQuery.paramByName(QStringLiteral("PEDIDO")).setAsString(sPedido);
    pQuery.paramByName(QStringLiteral("CODCLI")).setAsString(sCodCliERP);
    pQuery.paramByName(QStringLiteral("CODREP")).setAsString(sCodRep);
}

QString TTransferenciaPedidos::NumeroPedidoERP(const QString& sPedido, const QString& sCodCliERP,
                                               const QString& sCodRep)
{
    TVZQuery q;
    BuscaPedidoERP(q, sPedido, sCodCliERP, sCodRep);
    q.Open();
    return q.isEmpty() ? QString() : q.fieldByName(QStringLiteral("NUMERO"))->asString();
}

bool TTransferenciaPedidos::SelectVerificaPedERP(const QString& psCodRep, const QString& psNumPed)
{
    Consulta q(m_cache, m_erp,
               {QStringLiteral("SELECT DISTINCT 1 AS PEDIDO FROM ") + m_dm.DBLocal(QStringLiteral("PEDIDO")) +
                    QStringLiteral(" PED"),
                QStringLiteral("WHERE PED.CODREP = :CODREP"), QStringLiteral("AND PED.RIS = :RIS")});
    q->paramByName(QStringLiteral("CODREP")).setAsString(psCodRep);
    q->paramByName(QStringLiteral("RIS")).setAsString(QStringLiteral("R:") + psNumPed);
    q->Open();
    return q->isEmpty();
}

void TTransferenciaPedidos::UpdatePedido(const QString& pCodRep, const QString& pNumPed,
                                         const QString& pNumPedERP, int pNrLote)
{
    // "REMOVIDO" goes only over an order not marked sent: it must not take the ERP number of an
    // order another workstation sent.
    if (!m_reserva && pNumPedERP == QLatin1String(kRemovido)) {
        if (!MarcaPedidoRemovido(pCodRep, pNumPed, pNrLote))
            throw Exception(
                QStringLiteral("O pedido %1 do representante %2 já está marcado como enviado; não foi "
                               "marcado como removido.")
                    .arg(pNumPed, pCodRep));
        return;
    }
    Consulta q(m_cache, m_config,
               {QStringLiteral("UPDATE PEDIDO SET"), QStringLiteral("PED_NRLOTEERP = :LOTE,"),
                QStringLiteral("PED_NRPEDERP = :PEDIDOERP,"), QStringLiteral("PED_DTENVIOERP = CURRENT_DATE"),
                QStringLiteral("WHERE PED_CODREP = :CODREP"), QStringLiteral("AND PED_NUME = :NUMERO")});
    q->paramByName(QStringLiteral("LOTE")).setAsInteger(pNrLote);
    q->paramByName(QStringLiteral("PEDIDOERP")).setAsString(pNumPedERP);
    q->paramByName(QStringLiteral("CODREP")).setAsString(pCodRep);
    q->paramByName(QStringLiteral("NUMERO")).setAsString(pNumPed);
    executaConfig(m_transacaoConfig, *q);
    // The mark ends the order's reservation: its unit of work commits with it.
    if (m_reserva) {
        m_reserva->Commit();
        m_reserva.reset();
    }
}

TDMConfig::TReservaPedido TTransferenciaPedidos::ReservaPedidoConfig(const QString& pCodRep,
                                                                     const QString& pNumPed)
{
    Consulta q(m_cache, m_config,
               {QStringLiteral("UPDATE PEDIDO SET PED_NRLOTEERP = PED_NRLOTEERP"),
                QStringLiteral("WHERE PED_CODREP = :CODREP AND PED_NUME = :NUMERO"),
                QStringLiteral("AND (PED_NRLOTEERP IS NULL OR PED_NRLOTEERP = 0)"),
                QStringLiteral("AND PED_IDEXCLUIDO IS NULL")});
    q->paramByName(QStringLiteral("CODREP")).setAsString(pCodRep);
    q->paramByName(QStringLiteral("NUMERO")).setAsString(pNumPed);
    // The order's unit of work on the configuration database: it holds the row's lock until the
    // mark commits it (UpdatePedido) or the reservation is released (LiberaPedidoConfig). Another
    // workstation holding the row is waited for; once it committed, the row is read again.
    if (envio::reserva(m_reserva, m_transacaoConfig, *q)) return TDMConfig::TReservaPedido::Reservado;
    // Nothing to hold: sent, excluded or missing.
    Consulta existe(m_cache, m_config,
                    {QStringLiteral("SELECT COUNT(*) AS N FROM PEDIDO"),
                     QStringLiteral("WHERE PED_CODREP = :CODREP AND PED_NUME = :NUMERO")});
    existe->paramByName(QStringLiteral("CODREP")).setAsString(pCodRep);
    existe->paramByName(QStringLiteral("NUMERO")).setAsString(pNumPed);
    existe->Open();
    return existe->fieldByName(QStringLiteral("N"))->asInteger() > 0 ? TDMConfig::TReservaPedido::JaEnviado
                                                                     : TDMConfig::TReservaPedido::Inexistente;
}

void TTransferenciaPedidos::LiberaPedidoConfig()
{
    m_reserva.reset();
}

bool TTransferenciaPedidos::MarcaPedidoRemovido(const QString& pCodRep, const QString& pNumPed, int pNrLote)
{
    switch (ReservaPedidoConfig(pCodRep, pNumPed)) {
    case TDMConfig::TReservaPedido::Reservado: break;
    case TDMConfig::TReservaPedido::JaEnviado: return false;
    case TDMConfig::TReservaPedido::Inexistente:
        throw EDatabaseError(
            QStringLiteral("Pedido %1 do representante %2 não encontrado na base de configuração.")
                .arg(pNumPed, pCodRep));
    }
    try {
        UpdatePedido(pCodRep, pNumPed, QLatin1String(kRemovido), pNrLote); // commits the reservation
    } catch (...) {
        LiberaPedidoConfig();
        throw;
    }
    return true;
}

bool TTransferenciaPedidos::EliminaPedido(const QString& pCodRep, const QString& pNumPed)
{
    try {
        // Only an order still unsent and not excluded, as the screen listed it: one another
        // workstation is sending is waited for, and one it sent or excluded meanwhile is not
        // marked excluded over that.
        const auto q = novaConsulta(
            m_config, {QStringLiteral("UPDATE PEDIDO SET"), QStringLiteral("PED_IDEXCLUIDO = :IDEXCLUIDO,"),
                       QStringLiteral("PED_DTENVIOERP = CURRENT_DATE"),
                       QStringLiteral("WHERE PED_CODREP = :CODREP"), QStringLiteral("AND PED_NUME = :NUMERO"),
                       QStringLiteral("AND (PED_NRLOTEERP IS NULL OR PED_NRLOTEERP = 0)"),
                       QStringLiteral("AND PED_IDEXCLUIDO IS NULL")});
        q->paramByName(QStringLiteral("IDEXCLUIDO")).setAsString(QStringLiteral("S"));
        q->paramByName(QStringLiteral("CODREP")).setAsString(pCodRep);
        q->paramByName(QStringLiteral("NUMERO")).setAsString(pNumPed);
        std::optional<TVZTransactionGuard> unidade;
        envio::executaEsperando(unidade, m_transacaoConfig, *q);
        if (q->rowsAffected() == 0) {
            unidade.reset();
            const auto agora =
                novaConsulta(m_config, {QStringLiteral("SELECT PED_NRPEDERP, PED_IDEXCLUIDO FROM PEDIDO"),
                                        QStringLiteral("WHERE PED_CODREP = :CODREP AND PED_NUME = :NUMERO")});
            agora->paramByName(QStringLiteral("CODREP")).setAsString(pCodRep);
            agora->paramByName(QStringLiteral("NUMERO")).setAsString(pNumPed);
            agora->Open();
            const QString pedido = QStringLiteral("O pedido %1 do representante %2").arg(pNumPed, pCodRep);
            QString motivo;
            if (agora->isEmpty())
                motivo = QStringLiteral("%1 não está mais na base de configuração.").arg(pedido);
            else if (agora->fieldByName(QStringLiteral("PED_IDEXCLUIDO"))->asString().trimmed() ==
                     QLatin1String("S"))
                motivo = QStringLiteral("%1 já foi excluído por outro usuário.").arg(pedido);
            else
                motivo =
                    QStringLiteral("%1 foi enviado ao ERP por outra estação (pedido no ERP: %2) depois que "
                                   "a lista foi consultada.")
                        .arg(pedido,
                             agora->fieldByName(QStringLiteral("PED_NRPEDERP"))->asString().trimmed());
            agora->close();
            throw Exception(motivo + QStringLiteral(" Nada foi excluído."));
        }
        unidade->Commit();
        return true;
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        DMUI().ShowMessage(e.message());
        return false;
    }
}

void TTransferenciaPedidos::ReabrePedidoConfig(const QString& pCodRep, const QString& pNumPed)
{
    const auto q = novaConsulta(
        m_config, {QStringLiteral("UPDATE PEDIDO SET"), QStringLiteral("PED_NRLOTEERP = NULL,"),
                   QStringLiteral("PED_DTENVIOERP = NULL,"), QStringLiteral("PED_NRPEDERP = NULL"),
                   QStringLiteral("WHERE PED_CODREP = :CODREP AND"), QStringLiteral("PED_NUME = :NUMERO")});
    q->paramByName(QStringLiteral("CODREP")).setAsString(pCodRep);
    q->paramByName(QStringLiteral("NUMERO")).setAsString(pNumPed);
    executaConfig(m_transacaoConfig, *q);
}

QStringList TTransferenciaPedidos::ReabrePedidosAusentesERP(const QStringList& poLstPedidos,
                                                            QString& sRelatorio)
{
    sRelatorio.clear();
    QStringList reabertos;
    if (poLstPedidos.isEmpty()) return reabertos;
    // A fresh attachment reads what is committed; nothing of a failed order is pending any more.
    if (m_erp.Connected()) {
        m_erp.setConnected(false);
        m_erp.setConnected(true);
    }
    struct Entrada {
        QString repres;
        QString pedido;
        QString numeroERP;
    };
    QList<Entrada> entradas;
    for (const QString& entrada : poLstPedidos) {
        const qsizetype h1 = entrada.indexOf(u'-');
        const qsizetype h2 = h1 < 0 ? -1 : entrada.indexOf(u'-', h1 + 1);
        entradas << Entrada{h1 < 0 ? entrada : entrada.left(h1),
                            h1 < 0 ? QString()
                                   : (h2 < 0 ? entrada.mid(h1 + 1) : entrada.mid(h1 + 1, h2 - h1 - 1)),
                            h2 < 0 ? QString() : entrada.mid(h2 + 1)};
    }
    // The ERP numbers found, asked for many at a time (a few statement sizes, the last number
    // repeated to fill one).
    QSet<QString> achados;
    for (qsizetype ini = 0; ini < entradas.size();) {
        const qsizetype faltam = entradas.size() - ini;
        const int n = faltam <= 1 ? 1 : faltam <= 16 ? 16 : 128;
        QStringList marcas;
        for (int i = 1; i <= n; ++i) marcas << QStringLiteral(":P%1").arg(i);
        const auto q = novaConsulta(
            m_erp, {QStringLiteral("SELECT NUMERO FROM ") + m_dm.DBLocal(QStringLiteral("PEDIDO")) +
                    QStringLiteral(" WHERE NUMERO IN (") + marcas.join(QStringLiteral(", ")) + u')'});
        for (int i = 0; i < n; ++i)
            q->paramByName(QStringLiteral("P%1").arg(i + 1))
                .setAsString(entradas[std::min<qsizetype>(ini + i, entradas.size() - 1)].numeroERP);
        q->Open();
        for (q->first(); !q->eof(); q->next())
            achados.insert(q->fieldByName(QStringLiteral("NUMERO"))->asString().trimmed());
        ini += n;
    }
    for (qsizetype i = 0; i < entradas.size(); ++i) {
        const QString& entrada = poLstPedidos[i];
        const QString& repres = entradas[i].repres;
        const QString& pedido = entradas[i].pedido;
        const QString& numeroERP = entradas[i].numeroERP;
        if (!achados.contains(numeroERP.trimmed())) {
            ReabrePedidoConfig(repres, pedido);
            reabertos << entrada;
            sRelatorio += QStringLiteral("Problema no Pedido: ") + pedido +
                          QStringLiteral(" Representante: ") + repres + QStringLiteral("\r") +
                          QStringLiteral("Pedido não Encontrado no ERP: ") + numeroERP +
                          QStringLiteral(" Ele será reaberto no Vevezuzozuze") + QStringLiteral("\r\r");
        }
    }
    return reabertos;
}

void TTransferenciaPedidos::VerificaGravacaoERP(const QStringList& poLstPedidos)
{
    QString relatorio;
    ReabrePedidosAusentesERP(poLstPedidos, relatorio);
    if (!relatorio.trimmed().isEmpty()) throw Exception(relatorio);
}

// ---- statement builders -------------------------------------------------------------------------------

QString TTransferenciaPedidos::SelectPedidos()
{
    return TDMConfig::MontaString({
        QStringLiteral("SELECT"),
        QStringLiteral(
            "PD.PED_CODREP, PD.PED_NUME, PD.PED_CCLI, PD.PED_DTCA, PD.PED_DTEM, PD.PED_DTEN, PD.PED_CONP,"),
        QStringLiteral(
            "PD.PED_CIF, PD.PED_OBSE, PD.PED_TABPRE, PD.PED_DTFAT, PD.PED_NRLOTE, PD.PED_DTSINCRONIZACAO,"),
        QStringLiteral(
            "PD.PED_HRSINCRONIZACAO, PD.PED_PDESC, PD.PED_CONFIG, PD.PED_NRLOTEERP, PD.PED_DTENVIOERP,"),
        QStringLiteral("PD.PED_NRPEDERP, CL.CLI_CODI, CL.CLI_CODCLIERP, CL.CLI_CNPJ, PD.PED_TABPRZ,"),
        QStringLiteral("(SELECT SUM(PI.PEDIT_QTDE * PI.PEDIT_PREC) FROM PED_ITEN PI"),
        QStringLiteral("  WHERE PI.PEDIT_CODREP = PD.PED_CODREP AND PI.PEDIT_NUME = PD.PED_NUME) AS VLTOTAL"),
        QStringLiteral("FROM PEDIDO PD"),
        // A missing client is refused with its own message instead of hiding the order.
        QStringLiteral("LEFT JOIN CLIENTE CL ON CL.CLI_CODI = PD.PED_CCLI"),
        QStringLiteral("WHERE PD.PED_CODREP = :CODREP "),
        QStringLiteral("AND PD.PED_NUME =  :PEDIDO "),
    });
}

QString TTransferenciaPedidos::SelectItensPedidos()
{
    return TDMConfig::MontaString({
        QStringLiteral("SELECT"),
        QStringLiteral(
            "PI.PEDIT_ITEM, PI.PEDIT_CODI, PI.PEDIT_COR, PI.PEDIT_TAM, PI.PEDIT_TIPO, PI.PEDIT_PREC_ORI,"),
        QStringLiteral("PI.PEDIT_DT_ENTREGA, PR.PROD_CODI, PR.PROD_LINHA, PR.PROD_MARCA, PR.PROD_GRUPO,"),
        // A weight of 0 (or none) leaves the quantity as it is, as it leaves the price.
        QStringLiteral("CASE WHEN PI.PEDIT_TIPO = 'P' THEN PI.PEDIT_QTDE"),
        QStringLiteral(
            "     WHEN CF.CONF_IDCONVERTE = 'S' AND PR.PROD_PESO <> 0 THEN PI.PEDIT_QTDE * PR.PROD_PESO"),
        QStringLiteral("     ELSE PI.PEDIT_QTDE END AS PEDIT_QTDE,"),
        QStringLiteral("CASE WHEN CF.CONF_IDCONVERTE = 'S' THEN"),
        QStringLiteral("  CASE WHEN PR.PROD_PESO <> 0 THEN ROUND((PI.PEDIT_PREC / PR.PROD_PESO),2) ELSE "
                       "PI.PEDIT_PREC END"),
        QStringLiteral("ELSE PI.PEDIT_PREC END AS PEDIT_PREC"),
        QStringLiteral("FROM PED_ITEN PI"),
        QStringLiteral(
            "INNER JOIN PEDIDO PD ON PD.PED_CODREP = PI.PEDIT_CODREP AND PD.PED_NUME = PI.PEDIT_NUME"),
        // Outer joins: an item whose product is missing is refused, never dropped.
        QStringLiteral(
            "LEFT JOIN PRODUTO PR ON PR.PROD_CODI = PI.PEDIT_CODI AND PR.PROD_CONF = PD.PED_CONFIG"),
        QStringLiteral("LEFT JOIN CONFIG CF ON CF.CONF_CODIGO = PD.PED_CONFIG"),
        QStringLiteral("WHERE PI.PEDIT_CODREP = :CODREP"),
        QStringLiteral("AND PI.PEDIT_NUME = :PEDIDO"),
        QStringLiteral("ORDER BY PI.PEDIT_CODI, PI.PEDIT_COR, PI.PEDIT_PREC, PI.PEDIT_ITEM"),
    });
}

namespace {

// The ERP client of an order by the digits of its CNPJ; `financeiro` adds the client's CNPJ,
// credit analysis date and credit limit that the financial rules read, `verifica` the number of
// ERP headers of the representative's order (:RIS), as SelectVerificaPedERP asks for them, and
// `mais` further columns over the client row (alias CLI).
QString selectClienteERP(TDMConfig& dm, bool financeiro, bool verifica = false, const QStringList& mais = {})
{
    const QString repres = QStringLiteral("(SELECT REP.%1 FROM REPRESEN_001 REP WHERE REP.CODREP = :CODREP)");
    QStringList linhas{
        QStringLiteral("SELECT"),
        QStringLiteral("CLI.CODCLI,"),
        QStringLiteral("CASE WHEN COALESCE(CLI.COM1, 0) = 0 THEN ") + repres.arg(QStringLiteral("COMISSAO")) +
            QStringLiteral(" ELSE CLI.COM1 END AS COMISSAO1,"),
        QStringLiteral("CASE WHEN COALESCE(CLI.COM2, 0) = 0 THEN ") +
            repres.arg(QStringLiteral("COMISSAO2")) + QStringLiteral(" ELSE CLI.COM2 END AS COMISSAO2,"),
        QStringLiteral("CLI.SIT_DUP,"),
        QStringLiteral("CLI.TRANSPORTE,"),
        QStringLiteral("CLI.REDESP,"),
        QStringLiteral("CLI.CONSUMOS"),
    };
    if (financeiro) linhas.last() += QStringLiteral(", CLI.CNPJ, CLI.DT_ANALISE, CLI.CREDITO");
    if (verifica)
        linhas.last() += QStringLiteral(", (SELECT COUNT(*) FROM ") + dm.DBLocal(QStringLiteral("PEDIDO")) +
                         QStringLiteral(" PED WHERE PED.CODREP = :CODREP AND PED.RIS = :RIS) AS JANOERP");
    if (!mais.isEmpty()) {
        linhas.last() += u',';
        linhas << mais;
    }
    linhas << QStringLiteral("FROM ") + dm.DBLocal(QStringLiteral("ENTIDADE")) + QStringLiteral(" CLI")
           << QStringLiteral(
                  "WHERE REPLACE(REPLACE(REPLACE(REPLACE(CLI.CNPJ,'.',''),'-',''),'/',''),' ','') = :CNPJ");
    return TDMConfig::MontaString(linhas);
}

} // namespace

QString TTransferenciaPedidos::SelectClienteERP()
{
    return selectClienteERP(m_dm, false);
}

namespace {

const QStringList& colunasPedidoERP()
{
    static const QStringList colunas = {
        QStringLiteral("NUMERO"),    QStringLiteral("CODCLI"),    QStringLiteral("CODREP"),
        QStringLiteral("FATURA"),    QStringLiteral("COM1"),      QStringLiteral("COM2"),
        QStringLiteral("PER_DESC"),  QStringLiteral("DTDIGITA"),  QStringLiteral("DT_EMISSAO"),
        QStringLiteral("DT_FATURA"), QStringLiteral("BLOQUEIO"),  QStringLiteral("CIF"),
        QStringLiteral("PERIODO"),   QStringLiteral("COLECAO"),   QStringLiteral("TAB_PRE"),
        QStringLiteral("TAB_TRANS"), QStringLiteral("TAB_REDES"), QStringLiteral("TAB_PRE2"),
        QStringLiteral("PED_CLI"),   QStringLiteral("PGTO"),      QStringLiteral("OBS"),
        QStringLiteral("ENTREGA"),   QStringLiteral("MOEDA"),     QStringLiteral("FINANCEIRO"),
        QStringLiteral("SIT_DUP"),   QStringLiteral("TIPO"),      QStringLiteral("DESCONTO"),
        QStringLiteral("RIS"),       QStringLiteral("MOTIVO")};
    return colunas;
}

} // namespace

QString TTransferenciaPedidos::InsertPedidoERP()
{
    return envio::insertCom(m_dm.DBLocal(QStringLiteral("PEDIDO")), colunasPedidoERP());
}

namespace {

const QStringList& colunasItemERP()
{
    static const QStringList colunas = {
        QStringLiteral("ORDEM"),      QStringLiteral("QTDE"),         QStringLiteral("QTDE_F"),
        QStringLiteral("PRECO"),      QStringLiteral("TAM"),          QStringLiteral("COR"),
        QStringLiteral("NUMERO"),     QStringLiteral("CODIGO"),       QStringLiteral("QTDE_CANC"),
        QStringLiteral("QTDE_PACKS"), QStringLiteral("QUALIDADE"),    QStringLiteral("QTDE_ORIG"),
        QStringLiteral("PRECO_ORIG"), QStringLiteral("TIPO"),         QStringLiteral("DT_ENTREGA"),
        QStringLiteral("IPI"),        QStringLiteral("PERC_COMISSAO")};
    return colunas;
}

// The audit row's columns that take values (DATA and HORA are the server's date and time).
const QStringList& colunasLogERP()
{
    static const QStringList colunas = {QStringLiteral("USUARIO"),   QStringLiteral("TELA"),
                                        QStringLiteral("DESCRICAO"), QStringLiteral("EMPRESA"),
                                        QStringLiteral("CHAVE"),     QStringLiteral("OPERACAO")};
    return colunas;
}

// The audit row of an order sent into the ERP, through `par` (parameter by column name).
template <class Par>
void defineLogERP(TDMConfig& dm, const QString& pCodRep, const QString& pNumPedido, const QString& pNumPedERP,
                  const Par& par)
{
    par("USUARIO").setAsString(QStringLiteral("TRALVO"));
    par("TELA").setAsString(QStringLiteral("TfmEnvioPedERP"));
    par("DESCRICAO")
        .setAsString(QStringLiteral("Inclusão do Pedido no ERP: Repres: ") + pCodRep +
                     QStringLiteral(" Pedido: ") + pNumPedido);
    par("EMPRESA").setAsString(dm.EmpresaPat());
    par("CHAVE").setAsString(pNumPedERP);
    par("OPERACAO").setAsString(QStringLiteral("Inclusão"));
}

// A statement's parameters by column name and suffix, asked for in the order its text binds them:
// the next parameter in that order is taken when it has the name as written, any other name is
// searched as paramByName searches it (the names are unique ignoring case).
class ParametrosEmOrdem {
public:
    explicit ParametrosEmOrdem(TVZQuery& q) : m_q(q) {}

    sql::Param& operator()(const char* nome, const QString& sufixo)
    {
        const QLatin1StringView coluna(nome);
        sql::Params& ps = m_q.params();
        if (m_proximo < ps.count()) {
            sql::Param& p = ps.at(m_proximo);
            const QStringView n(p.name());
            if (n.size() == coluna.size() + sufixo.size() && n.startsWith(coluna) &&
                n.sliced(coluna.size()) == sufixo) {
                ++m_proximo;
                return p;
            }
        }
        return m_q.paramByName(coluna + sufixo);
    }

private:
    TVZQuery& m_q;
    int m_proximo = 0;
};

// Rows of an order's items per multi-row INSERT (a statement per chunk size stays prepared).
constexpr int kItensPorInsert = 50;
// Item rows per EXECUTE BLOCK: its text stays well inside the server's statement size.
constexpr int kItensPorBloco = 20;

// The item INSERT for `linhas` rows in one statement: the parameters of row r (1-based) are the
// columns' names followed by "_r".
QString insertItensERP(TDMConfig& dm, int linhas)
{
    const QStringList& colunas = colunasItemERP();
    QStringList valores;
    for (int r = 1; r <= linhas; ++r) {
        QStringList marcas;
        for (const QString& c : colunas) marcas << QLatin1Char(':') + c + u'_' + QString::number(r);
        valores << u'(' + marcas.join(QStringLiteral(", ")) + u')';
    }
    return TDMConfig::MontaString(
        {QStringLiteral("INSERT INTO ") + dm.DBLocal(QStringLiteral("PED_ITEN")) + QStringLiteral(" ("),
         colunas.join(QStringLiteral(", ")), QStringLiteral(") VALUES"), valores.join(QStringLiteral(", "))});
}

// The order's proof, read in its unit of work after its last write: the ERP header rows and item
// rows of its number, with the items' value, IPI and quantity and the header's discount summed as
// the credit rule sums an ERP order (lePedidos), so that a send batch can carry the client's sum on.
struct ProvaPedido {
    int cabecalhos = 0;
    int itens = 0;
    double perDesc = 0.0;
    double valor = 0.0;
    double valIpi = 0.0;
    double qtde = 0.0;

    static ProvaPedido de(TVZQuery& q)
    {
        ProvaPedido p;
        if (q.isEmpty()) return p;
        const auto n = [&](const char* c) { return q.fieldByName(QLatin1String(c))->asFloat(); };
        p.cabecalhos = q.fieldByName(QStringLiteral("CABECALHOS"))->asInteger();
        p.itens = q.fieldByName(QStringLiteral("ITENS"))->asInteger();
        p.perDesc = n("PER_DESC");
        p.valor = n("VALOR");
        p.valIpi = n("VAL_IPI");
        p.qtde = n("QTDE");
        return p;
    }
    // What the order adds to its client's ERP orders in the credit rule.
    double valorNoLimite() const
    {
        if (!(qtde > 0)) return 0.0;
        const double bruto = valor + valIpi;
        return bruto - bruto * perDesc / 100;
    }
};

// Select lists of the proof over the order's header and its items (the items' alias PED_ITEN).
QString cabecalhoDaProva()
{
    return QStringLiteral(
        "COUNT(*) AS CABECALHOS, CAST(COALESCE(MAX(PER_DESC), 0) AS DOUBLE PRECISION) AS PER_DESC");
}
QString itensDaProva()
{
    const QString itens = QStringLiteral("PED_ITEN");
    return QStringLiteral("COUNT(*) AS ITENS, CAST(COALESCE(SUM(") + TRegrasFinanceiras::ValorItemERP(itens) +
           QStringLiteral("), 0) AS DOUBLE PRECISION) AS VALOR, CAST(COALESCE(SUM(") +
           TRegrasFinanceiras::ValorIPIItemERP(itens) +
           QStringLiteral("), 0) AS DOUBLE PRECISION) AS VAL_IPI, "
                          "CAST(COALESCE(SUM(QTDE), 0) AS DOUBLE PRECISION) AS QTDE");
}

// The proof as a statement of its own (parameter :NUMERO), where the order's writes are separate
// statements.
QString provaPedidoERP(TDMConfig& dm)
{
    return TDMConfig::MontaString(
        {QStringLiteral("SELECT C.CABECALHOS, C.PER_DESC, I.ITENS, I.VALOR, I.VAL_IPI, I.QTDE FROM"),
         QStringLiteral("(SELECT ") + cabecalhoDaProva() + QStringLiteral(" FROM ") +
             dm.DBLocal(QStringLiteral("PEDIDO")) + QStringLiteral(" WHERE NUMERO = :NUMERO) C,"),
         QStringLiteral("(SELECT ") + itensDaProva() + QStringLiteral(" FROM ") +
             dm.DBLocal(QStringLiteral("PED_ITEN")) + QStringLiteral(" PED_ITEN WHERE NUMERO = :NUMERO) I")});
}

// INSERTs run together as one EXECUTE BLOCK: each INSERT takes its values from inputs of its own
// (the column's name followed by a suffix), declared with the columns' own types, so every value is
// converted as a single-row INSERT with named parameters converts it; the INSERTs run in the order
// added, as separate statements would in the same transaction.
class BlocoERP {
public:
    // An INSERT into `tabela` of `colunas` from the inputs column + `sufixo`; `expressoes` adds
    // columns written as SQL expressions.
    void insere(const QString& tabela, const QStringList& colunas, const QString& sufixo,
                const QList<QPair<QString, QString>>& expressoes = {})
    {
        QStringList nomes;
        QStringList valores;
        for (const QString& c : colunas) {
            m_entradas << c + sufixo + QStringLiteral(" TYPE OF COLUMN ") + tabela + u'.' + c +
                              QStringLiteral(" = :") + c + sufixo;
            nomes << c;
            valores << u':' + c + sufixo;
        }
        for (const auto& e : expressoes) {
            nomes << e.first;
            valores << e.second;
        }
        m_insercoes << QStringLiteral("INSERT INTO ") + tabela + QStringLiteral(" (") +
                           nomes.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                           valores.join(QStringLiteral(", ")) + QStringLiteral(");");
    }
    // Ends the block with the order's proof (provaPedidoERP): one row, read after every write of
    // the block and whatever the ERP's triggers did, for the order number in input `numero`.
    void prova(const QString& tabPedido, const QString& tabItens, const QString& numero)
    {
        m_retornos =
            QStringLiteral("CABECALHOS INTEGER, PER_DESC DOUBLE PRECISION, ITENS INTEGER, "
                           "VALOR DOUBLE PRECISION, VAL_IPI DOUBLE PRECISION, QTDE DOUBLE PRECISION");
        m_insercoes << QStringLiteral("SELECT ") + cabecalhoDaProva() + QStringLiteral(" FROM ") + tabPedido +
                           QStringLiteral(" WHERE NUMERO = :") + numero +
                           QStringLiteral(" INTO :CABECALHOS, :PER_DESC;")
                    << QStringLiteral("SELECT ") + itensDaProva() + QStringLiteral(" FROM ") + tabItens +
                           QStringLiteral(" PED_ITEN WHERE NUMERO = :") + numero +
                           QStringLiteral(" INTO :ITENS, :VALOR, :VAL_IPI, :QTDE;")
                    << QStringLiteral("SUSPEND;");
    }
    QString texto() const
    {
        const QString retornos =
            m_retornos.isEmpty() ? QString() : QStringLiteral(" RETURNS (") + m_retornos + u')';
        return TDMConfig::MontaString({QStringLiteral("EXECUTE BLOCK ("),
                                       m_entradas.join(QStringLiteral(", ")),
                                       QStringLiteral(")") + retornos + QStringLiteral(" AS BEGIN"),
                                       m_insercoes.join(u' '), QStringLiteral("END")});
    }

private:
    QStringList m_entradas;
    QStringList m_insercoes;
    QString m_retornos;
};

// The parameters of `q` whose names end in `sufixo`, by column name.
auto comSufixo(ParametrosEmOrdem& q, const QString& sufixo)
{
    return [&q, sufixo](const char* nome) -> sql::Param& { return q(nome, sufixo); };
}

// The transfer's order read: SelectPedidos with the order's net total (BuscaPrecoTotalPedido) as
// VLLIQUIDO, so the financial rules need no read of their own, in place of the gross total
// VLTOTAL, which the transfer does not use (one sum over the items instead of two).
QString selectPedidoTransferencia()
{
    QString s = TTransferenciaPedidos::SelectPedidos();
    const QString soma = QStringLiteral("SUM(PI2.PEDIT_QTDE * PI2.PEDIT_PREC)");
    const qsizetype inicio = s.indexOf(QLatin1String("(SELECT SUM(PI.PEDIT_QTDE * PI.PEDIT_PREC)"));
    const QLatin1String fim(" AS VLTOTAL");
    const qsizetype ate = inicio < 0 ? -1 : s.indexOf(fim, inicio);
    if (ate < 0) throw EDatabaseError(QStringLiteral("Leitura do pedido sem o total dos itens."));
    const QString dosItens = QStringLiteral(
        " FROM PED_ITEN PI2 WHERE PI2.PEDIT_CODREP = PD.PED_CODREP AND PI2.PEDIT_NUME = PD.PED_NUME)");
    const QString teto = QStringLiteral("(SELECT ") + tetoDosItens(QStringLiteral("PI2")) + dosItens;
    // The exact sum is computed only for an order within its reach (CASE evaluates its branch
    // alone); TETO tells the transfer which one is past it.
    s.replace(inicio, ate + fim.size() - inicio,
              QStringLiteral("CASE WHEN ") + cabeNoExato(teto, QStringLiteral("PD.PED_PDESC")) +
                  QStringLiteral(" THEN (SELECT ") + liquidoDoPedido(soma, QStringLiteral("PD.PED_PDESC")) +
                  dosItens + QStringLiteral(" END AS VLLIQUIDO, ") + teto + QStringLiteral(" AS TETO"));
    return s;
}

} // namespace

QString TTransferenciaPedidos::InsertItPedidoERP()
{
    return envio::insertCom(m_dm.DBLocal(QStringLiteral("PED_ITEN")), colunasItemERP());
}

// ---- small lookups ----------------------------------------------------------------------------------

QString TTransferenciaPedidos::BuscaTipoItemConfig(int pConfig)
{
    const auto q = novaConsulta(m_config, {QStringLiteral("SELECT CONF_IDTPITEM FROM CONFIG"),
                                           QStringLiteral("WHERE CONF_CODIGO = :CONFIG")});
    q->paramByName(QStringLiteral("CONFIG")).setAsInteger(pConfig);
    q->Open();
    if (q->isEmpty()) return QStringLiteral("P");
    return q->fieldByName(QStringLiteral("CONF_IDTPITEM"))->asString();
}

QString TTransferenciaPedidos::PegaColecaoItem(const QString& pCdProduto, const QString& psTpItem)
{
    if (psTpItem != QLatin1String("P")) return m_dm.BuscaParametro(kVEN230ColecaoNaoProduto);
    const auto q =
        novaConsulta(m_erp, {QStringLiteral("SELECT COLECAO FROM ") + m_dm.DBLocal(QStringLiteral("PRODUTO")),
                             QStringLiteral("WHERE CODIGO = :CODIGO")});
    q->paramByName(QStringLiteral("CODIGO")).setAsString(pCdProduto);
    q->Open();
    return q->isEmpty() ? QString() : q->fieldByName(QStringLiteral("COLECAO"))->asString();
}

QString TTransferenciaPedidos::PegaMarcaItem(const QString& sCodProduto)
{
    const auto q =
        novaConsulta(m_erp, {QStringLiteral("SELECT MARCA FROM ") + m_dm.DBLocal(QStringLiteral("PRODUTO")),
                             QStringLiteral("WHERE CODIGO = :CODIGO")});
    q->paramByName(QStringLiteral("CODIGO")).setAsString(sCodProduto);
    q->Open();
    return q->isEmpty() ? QString() : q->fieldByName(QStringLiteral("MARCA"))->asString();
}

double TTransferenciaPedidos::BuscaPercIPI(const QString& sTipo, const QString& sCodigo)
{
    const QString tabela =
        m_dm.DBLocal(sTipo == QLatin1String("M") ? QStringLiteral("MATERIAL") : QStringLiteral("PRODUTO"));
    const auto q = novaConsulta(
        m_erp, {QStringLiteral("SELECT IPI FROM ") + tabela, QStringLiteral("WHERE CODIGO = :CODIGO")});
    q->paramByName(QStringLiteral("CODIGO")).setAsString(sCodigo);
    q->Open();
    if (q->isEmpty()) return 0.0;
    const double ipi = q->fieldByName(QStringLiteral("IPI"))->asFloat();
    return ipi > 0 ? ipi : 0.0;
}

double TTransferenciaPedidos::BuscaPrecoTotalPedido(const QString& sNumero, const QString& sCodRep)
{
    const QString dosItens = QStringLiteral(
        " FROM PED_ITEN PI WHERE PI.PEDIT_CODREP = PD.PED_CODREP AND PI.PEDIT_NUME = PD.PED_NUME)");
    const QString teto = QStringLiteral("(SELECT ") + tetoDosItens(QStringLiteral("PI")) + dosItens;
    Consulta q(m_cache, m_config,
               {
                   QStringLiteral("SELECT PD.PED_NUME, PD.PED_PDESC, ") + teto + QStringLiteral(" AS TETO,"),
                   QStringLiteral("CASE WHEN ") + cabeNoExato(teto, QStringLiteral("PD.PED_PDESC")) +
                       QStringLiteral(" THEN (SELECT ") +
                       liquidoDoPedido(QStringLiteral("SUM(PI.PEDIT_QTDE * PI.PEDIT_PREC)"),
                                       QStringLiteral("PD.PED_PDESC")) +
                       dosItens + QStringLiteral(" END AS VLLIQUIDO"),
                   QStringLiteral("FROM PEDIDO PD"),
                   QStringLiteral("WHERE PD.PED_NUME = :NUMERO"),
                   QStringLiteral("AND PD.PED_CODREP = :CODREP"),
               });
    q->paramByName(QStringLiteral("NUMERO")).setAsString(sNumero);
    q->paramByName(QStringLiteral("CODREP")).setAsString(sCodRep);
    q->Open();
    if (q->isEmpty()) return 0.0;
    if (q->fieldByName(QStringLiteral("VLLIQUIDO"))->isNull() &&
        !q->fieldByName(QStringLiteral("TETO"))->isNull() &&
        q->fieldByName(QStringLiteral("PED_PDESC"))->asFloat() >= 0)
        passaDoLimite(sNumero, sCodRep);
    return q->fieldByName(QStringLiteral("VLLIQUIDO"))->asFloat();
}

QString TTransferenciaPedidos::FormataDescontoERP(double vDesconto)
{
    QString s = QString::number(vDesconto, 'f', 2);
    const qsizetype ponto = s.indexOf(u'.');
    if (ponto >= 0) s[ponto] = u',';
    while (s.size() < 5) s += u' ';
    return s + QStringLiteral("0,00 0,00 0,00 ");
}

namespace {

// A day count left-aligned in its 3-character slot; a longer count keeps a blank after it so the
// slots stay apart.
QString completaDia(const QString& dias)
{
    QString s = dias;
    if (s.size() > 3) return s + u' ';
    while (s.size() < 3) s += u' ';
    return s;
}

} // namespace

QString TTransferenciaPedidos::MontaPrazosCondicao(int pConfig, const QString& pCondicao)
{
    const auto q = novaConsulta(m_config, {QStringLiteral("SELECT COND_NRPAR, COND_NRDIA, COND_PRAZOINI "),
                                           QStringLiteral("FROM CONDICAO CD"),
                                           QStringLiteral("WHERE CD.COND_CONF = :CONFIG"),
                                           QStringLiteral("AND CD.COND_CODCOND = :CONDICAO")});
    q->paramByName(QStringLiteral("CONFIG")).setAsInteger(pConfig);
    q->paramByName(QStringLiteral("CONDICAO")).setAsInteger(text::strToIntDef(pCondicao.trimmed(), 0));
    q->Open();
    if (q->isEmpty()) return QString();
    const int nrPar = q->fieldByName(QStringLiteral("COND_NRPAR"))->asInteger();
    const int nrDia = q->fieldByName(QStringLiteral("COND_NRDIA"))->asInteger();
    const int prazoIni = q->fieldByName(QStringLiteral("COND_PRAZOINI"))->asInteger();
    QString pgto = completaDia(q->fieldByName(QStringLiteral("COND_PRAZOINI"))->asString().trimmed());
    for (int k = 1; k <= nrPar - 1; ++k) pgto += completaDia(QString::number(prazoIni + k * nrDia));
    return pgto;
}

void TTransferenciaPedidos::GravaLogPedidoERP(const QString& pCodRep, const QString& pNumPedido,
                                              const QString& pNumPedERP)
{
    Consulta q(m_cache, m_erp,
               {
                   QStringLiteral(
                       "INSERT INTO LOG (USUARIO, DATA, HORA, TELA, DESCRICAO, EMPRESA, CHAVE, OPERACAO)"),
                   QStringLiteral("VALUES (:USUARIO, CURRENT_DATE, CURRENT_TIMESTAMP, :TELA, :DESCRICAO, "
                                  ":EMPRESA, :CHAVE, :OPERACAO)"),
               });
    defineLogERP(m_dm, pCodRep, pNumPedido, pNumPedERP,
                 [&](const char* nome) -> sql::Param& { return q->paramByName(QLatin1String(nome)); });
    q->ExecSQL();
}

// ---- the transfer of one order ------------------------------------------------------------------------

bool TTransferenciaPedidos::TransPedidoERP(const QString& pCodRep, const QString& pNumPedido, int pNrLote,
                                           const QString& psBloqueio, QStringList& poLstPedERP)
{
    return TransPedidoReservado(pCodRep, pNumPedido, pNrLote, psBloqueio, poLstPedERP, false) ==
           TDMConfig::TTransPedido::Transferido;
}

// One order's transfer, step by step: each step reads what the earlier ones left here. The reads
// stay open until the transfer ends, and the errors a rule only reports are collected meanwhile.
struct TTransferenciaPedidos::TPedidoEmTransferencia {
    using TTransPedido = TDMConfig::TTransPedido;
    using PedidosCliente = TDMConfig::TCacheEnvio::PedidosCliente;
    using LeituraCliente = TDMConfig::TCacheEnvio::LeituraCliente;

    TPedidoEmTransferencia(TTransferenciaPedidos& servico, const QString& pCodRep, const QString& pNumPedido,
                           bool pVerificaERP)
        : s(servico), codRep(pCodRep), numPedido(pNumPedido), verificaERP(pVerificaERP),
          cache(servico.m_cache), textos(cache ? &cache->textos : nullptr)
    {}

    // Errors that a rule only reports make the transfer fail.
    ErrosRelatados relatados;
    TTransferenciaPedidos& s;
    const QString& codRep;
    const QString& numPedido;
    const bool verificaERP;
    TDMConfig::TCacheEnvio* const cache;
    QHash<QString, QString>* const textos;

    std::optional<Consulta> pedido;
    std::optional<Consulta> cliente;
    std::optional<Consulta> itens;

    // The order and its client.
    int config = 0;
    QString tabPre;
    QString condicao;
    QString cnpj;
    QString digitos;   // of the CNPJ
    QString codCliERP; // as the configuration recorded it
    bool porCodigo = false;
    // The ERP clients with the CNPJ's digits, the one the order goes to (its code), and why the
    // order is refused when there is none to go to.
    QList<TDMConfig::TClienteERPCNPJ> clientes;
    std::optional<TDMConfig::TClienteERPCNPJ> escolhido;
    QString recusa;
    bool relidos = false; // the ERP clients were read for this order, not taken from the batch's read
    bool analisa = false;
    QString chaveSoma;
    std::optional<PedidosCliente> somaAnterior;
    LeituraCliente leitura;
    QString codCli;
    std::optional<double> pedidosERP;
    // Rules and items.
    QString fin10;
    QString tipoItem;
    QString chaveCond;
    int prazoMedio = 0;
    double com1 = 0.0;
    double com2 = 0.0;
    std::vector<ItemPedido> linhas;
    QString colecao;
    QString financeiro = QStringLiteral("0");
    QString motivo;
    // Header values and the ERP number.
    qint64 fatura = 0;
    QString cif;
    QString periodo;
    QString obs;
    QString pgto;
    double pDesc = 0.0;
    QString numero;

    data::Field* campo(const char* nome) const { return (*pedido)->fieldByName(QString::fromLatin1(nome)); }
    data::Field* doCliente(const char* nome) const
    {
        return (*cliente)->fieldByName(QString::fromLatin1(nome));
    }
    // The already-imported test where the client's read does not answer it: it comes before any
    // refusal of the order.
    bool jaNoERP() const { return verificaERP && !s.SelectVerificaPedERP(codRep, numPedido); }

    std::optional<TTransPedido> lePedido();
    void preparaCliente();
    void escolheCliente(bool reler);
    void preparaLeitura();
    LeituraCliente montaLeituraCliente() const;
    QStringList codigosDoCNPJ(const QString& tabelaEntidade) const;
    bool clienteConfere() const;
    std::optional<TTransPedido> leClienteEItens();
    void taxasDoPedido();
    void leItens();
    void bloqueioFinanceiro();
    void valoresDoCabecalho();
    void gravaNoERP(const QString& psBloqueio);
    ProvaPedido gravaEmBloco(const QString& psBloqueio);
    ProvaPedido gravaEmComandos(const QString& psBloqueio);
    template <class Par>
    void defineItem(const ItemPedido& it, const Par& par) const;
    template <class Par>
    void defineCabecalho(const QString& psBloqueio, const Par& par) const;
    void marcaEnviado(int pNrLote);
};

// 1. The order.
std::optional<TDMConfig::TTransPedido> TTransferenciaPedidos::TPedidoEmTransferencia::lePedido()
{
    pedido.emplace(cache, s.m_config,
                   std::initializer_list<QString>{lembra(textos, QStringLiteral("SQL|PEDIDO"),
                                                         [&] { return selectPedidoTransferencia(); })});
    (*pedido)->paramByName(QStringLiteral("CODREP")).setAsString(codRep);
    (*pedido)->paramByName(QStringLiteral("PEDIDO")).setAsString(numPedido);
    (*pedido)->Open();
    if ((*pedido)->isEmpty()) return jaNoERP() ? TTransPedido::JaNoERP : TTransPedido::Inexistente;
    if (campo("CLI_CODI")->isNull() && jaNoERP()) return TTransPedido::JaNoERP;
    if (campo("CLI_CODI")->isNull())
        throw EDatabaseError(
            QStringLiteral(
                "Cliente %1 do pedido %2 do representante %3 não encontrado na base de configuração.")
                .arg(campo("PED_CCLI")->asString(), numPedido, codRep));
    if (campo("VLLIQUIDO")->isNull() && !campo("TETO")->isNull() && campo("PED_PDESC")->asFloat() >= 0)
        passaDoLimite(numPedido, codRep);
    config = campo("PED_CONFIG")->asInteger();
    tabPre = campo("PED_TABPRE")->asString();
    condicao = campo("PED_CONP")->asString().trimmed();
    return std::nullopt;
}

// 2. The ERP client, by the digits of its CNPJ (a client without CNPJ by its ERP code): which
// one, and how it is read.
void TTransferenciaPedidos::TPedidoEmTransferencia::preparaCliente()
{
    cnpj = campo("CLI_CNPJ")->asString();
    digitos = digitosCNPJ(cnpj);
    codCliERP = campo("CLI_CODCLIERP")->asString().trimmed();
    porCodigo = digitos.isEmpty();
    // The client's columns of the financial rules come along: one read of the client row; in a
    // send batch (the rules' parameters fixed for the batch) also the values the rules read.
    analisa = text::strToIntDef(s.m_dm.BuscaParametro(kVEN210AnaliseFinanceira).trimmed(), 0) == 1;
    // The value of the client's ERP orders in the credit rule: read at the client's first order of
    // a batch, then carried on by what each of its orders commits (the batch's own writes are the
    // only ones it misses otherwise).
    chaveSoma = s.m_dm.EmpresaPat() +
                (porCodigo ? QStringLiteral("|C|") + codCliERP : QStringLiteral("|J|") + digitos);
    if (cache && analisa) {
        const auto it = cache->pedidosCliente.constFind(chaveSoma);
        if (it != cache->pedidosCliente.constEnd()) somaAnterior = *it;
    }
    if (!porCodigo) escolheCliente(false);
    preparaLeitura();
}

// The ERP client of the order among those with the CNPJ's digits (the batch's read of them while
// a batch runs; read again before the order is refused on it).
void TTransferenciaPedidos::TPedidoEmTransferencia::escolheCliente(bool reler)
{
    relidos = reler || !cache;
    clientes = s.m_dm.ClientesERPPorCNPJ(digitos, reler);
    escolhido.reset();
    recusa.clear();
    try {
        const QString cod = TDMConfig::EscolheClienteERP(
            clientes, codCliERP, cnpj,
            QStringLiteral("do cliente do pedido %1 do representante %2").arg(numPedido, codRep),
            QStringLiteral("o pedido não foi enviado"));
        for (const TDMConfig::TClienteERPCNPJ& c : clientes)
            if (c.CodCli == cod) escolhido = c;
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        recusa = e.message();
    }
    if (!escolhido && recusa.isEmpty())
        recusa =
            QStringLiteral("Cliente do pedido %1 do representante %2 não encontrado no ERP (CNPJ \"%3\").")
                .arg(numPedido, codRep, cnpj);
    if (!escolhido && !relidos) escolheCliente(true);
}

// The read's text depends on the batch's parameters, the read's shape and the day: built once
// per batch and shape, and again on a new day (told by the clock, without the local date's
// time-zone lookup for every order). With the financial rules' values it also names the
// client's rows by their codes: built for the order.
void TTransferenciaPedidos::TPedidoEmTransferencia::preparaLeitura()
{
    if (cache && !(analisa && !porCodigo)) {
        QString forma(4, u'0');
        if (porCodigo) forma[0] = u'1';
        if (verificaERP) forma[1] = u'1';
        if (somaAnterior) forma[3] = u'1';
        auto it = cache->leiturasCliente.find(forma);
        const qint64 agora = QDateTime::currentMSecsSinceEpoch();
        if (it == cache->leiturasCliente.end() || agora < it->desde || agora >= it->ate)
            it = cache->leiturasCliente.insert(forma, montaLeituraCliente());
        leitura = *it;
    } else {
        leitura = montaLeituraCliente();
    }
}

TTransferenciaPedidos::TPedidoEmTransferencia::LeituraCliente
TTransferenciaPedidos::TPedidoEmTransferencia::montaLeituraCliente() const
{
    LeituraCliente l;
    const QDate dia = QDate::currentDate();
    l.desde = dia.startOfDay().toMSecsSinceEpoch();
    l.ate = dia.addDays(1).startOfDay().toMSecsSinceEpoch();
    TRegrasFinanceiras::ColunasRegras regras;
    if (cache && analisa && !porCodigo && escolhido)
        regras = s.m_financeiro.ColunasDaLeituraDoCliente(
            QStringLiteral("CLI"), !somaAnterior,
            [this](const QString& tabela) { return codigosDoCNPJ(tabela); });
    // The client row by its code: the one chosen among those with the CNPJ's digits, or the
    // code the configuration recorded for a client without CNPJ.
    l.sql = selectClienteERP(s.m_dm, true, verificaERP, regras.linhas);
    const qsizetype onde = l.sql.indexOf(QLatin1String("WHERE REPLACE("));
    l.sql = l.sql.left(onde) + QStringLiteral("WHERE CLI.CODCLI = :CODCLI ");
    l.datas = regras.datas;
    l.textos = regras.textos;
    l.regras = !regras.linhas.isEmpty();
    return l;
}

// The codes of the client rows of ERP table `tabelaEntidade` with the chosen client's CNPJ
// (blanks aside), as the financial rules count them.
QStringList TTransferenciaPedidos::TPedidoEmTransferencia::codigosDoCNPJ(const QString& tabelaEntidade) const
{
    const auto semBrancos = [](QString c) { return c.remove(u' '); };
    const QString alvo = semBrancos(escolhido->CNPJ);
    const bool propria =
        tabelaEntidade.compare(s.m_dm.DBLocal(QStringLiteral("ENTIDADE")), Qt::CaseInsensitive) == 0;
    const QList<TDMConfig::TClienteERPCNPJ> daTabela =
        propria ? clientes : s.m_dm.ClientesERPPorCNPJ(digitos, false, tabelaEntidade);
    QStringList codigos;
    for (const TDMConfig::TClienteERPCNPJ& c : daTabela)
        if (semBrancos(c.CNPJ) == alvo) codigos << c.CodCli;
    return codigos;
}

// The row read is the client chosen, as the ERP holds it now (the batch read the clients before).
bool TTransferenciaPedidos::TPedidoEmTransferencia::clienteConfere() const
{
    TVZQuery& cli = **cliente;
    if (cli.isEmpty()) return false;
    if (porCodigo) return true;
    return doCliente("CODCLI")->asString() == escolhido->CodCli &&
           doCliente("CNPJ")->asString() == escolhido->CNPJ;
}

// 2. The client's read, with the order's items.
std::optional<TDMConfig::TTransPedido> TTransferenciaPedidos::TPedidoEmTransferencia::leClienteEItens()
{
    const auto recusado = [&](const QString& texto) -> std::optional<TTransPedido> {
        if (jaNoERP()) return TTransPedido::JaNoERP;
        throw EDatabaseError(texto);
    };
    if (!porCodigo && !escolhido) return recusado(recusa);
    const QString naoAchado =
        QStringLiteral("Cliente do pedido %1 do representante %2 não encontrado no ERP (CNPJ \"%3\").")
            .arg(numPedido, codRep, cnpj);
    if (porCodigo && codCliERP.isEmpty()) return recusado(naoAchado);
    const auto abreCliente = [&](bool adiante) {
        cliente.emplace(cache, s.m_erp, std::initializer_list<QString>{leitura.sql});
        TVZQuery& cli = **cliente;
        cli.paramByName(QStringLiteral("CODCLI")).setAsString(porCodigo ? codCliERP : escolhido->CodCli);
        cli.paramByName(QStringLiteral("CODREP")).setAsString(codRep);
        if (verificaERP) cli.paramByName(QStringLiteral("RIS")).setAsString(QStringLiteral("R:") + numPedido);
        for (const auto& d : leitura.datas) cli.paramByName(d.first).setAsDate(d.second);
        for (const auto& t : leitura.textos) cli.paramByName(t.first).setAsString(t.second);
        if (adiante) cli.sendAhead();
        else cli.Open();
    };
    // In a batch the ERP reads the client (and adds up what the rules read) while the
    // configuration database reads the order's items, which only read.
    abreCliente(cache != nullptr);
    itens.emplace(cache, s.m_config,
                  std::initializer_list<QString>{
                      lembra(textos, QStringLiteral("SQL|ITENS"), [&] { return SelectItensPedidos(); })});
    (*itens)->paramByName(QStringLiteral("CODREP")).setAsString(codRep);
    (*itens)->paramByName(QStringLiteral("PEDIDO")).setAsString(numPedido);
    (*itens)->Open();
    (*cliente)->Open();
    if (!clienteConfere() && !porCodigo && !relidos) {
        // The ERP changed the client since the batch read it: read the clients again.
        cliente.reset();
        escolheCliente(true);
        if (!escolhido) return recusado(recusa);
        preparaLeitura();
        abreCliente(false);
    }
    if (!clienteConfere()) {
        if ((*cliente)->isEmpty() ? jaNoERP() : verificaERP && doCliente("JANOERP")->asInteger() > 0)
            return TTransPedido::JaNoERP;
        throw EDatabaseError(naoAchado);
    }
    if (verificaERP && doCliente("JANOERP")->asInteger() > 0) return TTransPedido::JaNoERP;
    codCli = doCliente("CODCLI")->asString();
    if (somaAnterior) {
        if (somaAnterior->codCli == codCli) pedidosERP = somaAnterior->valor;
        // Another ERP row of the same CNPJ than before: its orders are read, as the row lacks them.
        else if (leitura.regras) pedidosERP = s.m_financeiro.ValorPedidosERP(codCli);
    }
    return std::nullopt;
}

// 3.-6. Parameters, item type, average term and order rates.
void TTransferenciaPedidos::TPedidoEmTransferencia::taxasDoPedido()
{
    fin10 = s.m_dm.BuscaParametro(kFIN10ComissaoMedia);
    tipoItem =
        lembra(textos, QStringLiteral("TIPO|%1").arg(config), [&] { return s.BuscaTipoItemConfig(config); });
    chaveCond = QString::number(config) + u'|' + condicao;
    prazoMedio = lembra(cache ? &cache->prazos : nullptr, chaveCond,
                        [&] { return s.m_financeiro.PrazoMedioPagamento(config, condicao); });
    const double cli1 = doCliente("COMISSAO1")->asFloat();
    const double cli2 = doCliente("COMISSAO2")->asFloat();
    const QPair<double, double> taxas =
        lembra(cache ? &cache->regioes : nullptr,
               tabPre + u'|' + QString::number(cli1, 'g', 17) + u'|' + QString::number(cli2, 'g', 17), [&] {
                   double c1 = 0.0;
                   double c2 = 0.0;
                   s.m_comissao.ComissoesPedidoERP(tabPre, cli1, cli2, c1, c2);
                   return qMakePair(c1, c2);
               });
    com1 = taxas.first;
    com2 = taxas.second;
}

// 7.-9. Items: position, IPI and commission rate, read before anything is written.
void TTransferenciaPedidos::TPedidoEmTransferencia::leItens()
{
    TVZQuery& q = **itens;
    data::Field* fItem = q.fieldByName(QStringLiteral("PEDIT_ITEM"));
    data::Field* fCodi = q.fieldByName(QStringLiteral("PEDIT_CODI"));
    data::Field* fCor = q.fieldByName(QStringLiteral("PEDIT_COR"));
    data::Field* fTam = q.fieldByName(QStringLiteral("PEDIT_TAM"));
    data::Field* fQtde = q.fieldByName(QStringLiteral("PEDIT_QTDE"));
    data::Field* fPrec = q.fieldByName(QStringLiteral("PEDIT_PREC"));
    data::Field* fPrecOri = q.fieldByName(QStringLiteral("PEDIT_PREC_ORI"));
    data::Field* fDtEntrega = q.fieldByName(QStringLiteral("PEDIT_DT_ENTREGA"));
    data::Field* fProduto = q.fieldByName(QStringLiteral("PROD_CODI"));
    data::Field* fLinha = q.fieldByName(QStringLiteral("PROD_LINHA"));
    data::Field* fMarca = q.fieldByName(QStringLiteral("PROD_MARCA"));
    data::Field* fGrupo = q.fieldByName(QStringLiteral("PROD_GRUPO"));
    const Value entregaPedido = campo("PED_DTEN")->value();

    TDMConfig::TTotaisComissao totais;
    QString ultimoProduto;
    int ordem = 0;
    for (q.first(); !q.eof(); q.next()) {
        ItemPedido it;
        it.codigo = fCodi->asString();
        if (fProduto->isNull())
            throw EDatabaseError(
                QStringLiteral("Item %1 (%2) do pedido %3 do representante %4 não está entre os produtos da "
                               "configuração %5.")
                    .arg(textoDe(fItem), it.codigo, numPedido, codRep, QString::number(config)));
        if (linhas.empty() || it.codigo != ultimoProduto) ++ordem;
        ultimoProduto = it.codigo;
        it.ordem = ordem;
        it.cor = fCor->value();
        it.tam = fTam->value();
        it.qtde = fQtde->value();
        it.preco = fPrec->value();
        it.precoOri = fPrecOri->value();
        const Value dt = fDtEntrega->value();
        it.dtEntrega = dt.isNull() ? entregaPedido : dt;
        if (tipoItem == QLatin1String("P")) {
            // The item's rate (ComissaoItemPedidoERP), the rule looked up once per batch.
            const QString grupo = fGrupo->asString();
            const QString linha = fLinha->asString();
            const QString marca = fMarca->asString();
            const double desconto =
                TRegrasComissao::DescontoItemComissao(fPrec->asFloat(), fPrecOri->asFloat());
            const QStringList chave{codRep,
                                    tabPre,
                                    it.codigo,
                                    grupo,
                                    linha,
                                    marca,
                                    QString::number(desconto, 'f', 2),
                                    QString::number(prazoMedio)};
            double taxa =
                lembra(cache ? &cache->numeros : nullptr, QStringLiteral("COM|") + chave.join(u'\x1f'), [&] {
                    return s.m_comissao.BuscaComissaoGrupoERP(codRep, tabPre, it.codigo, grupo, linha, marca,
                                                              desconto, prazoMedio);
                });
            if (taxa == 0.0) taxa = com2;
            const double valor = fQtde->asFloat() * fPrec->asFloat();
            if (!(taxa > 0.0)) taxa = 0.0;
            else totais.vComissao += valor / 100.0 * taxa;
            totais.vValor += valor;
            it.percComissao = taxa;
        }
        it.ipi =
            lembra(cache ? &cache->numeros : nullptr, QStringLiteral("IPI|") + tipoItem + u'|' + it.codigo,
                   [&] { return s.BuscaPercIPI(tipoItem, it.codigo); });
        linhas.push_back(std::move(it));
    }
    TRegrasComissao::AplicaComissaoMedia(fin10, totais, com1, com2);
    colecao = lembra(textos, QStringLiteral("COL|") + tipoItem + u'|' + ultimoProduto,
                     [&] { return s.PegaColecaoItem(ultimoProduto, tipoItem); });
}

// 10. Financial block.
void TTransferenciaPedidos::TPedidoEmTransferencia::bloqueioFinanceiro()
{
    if (!analisa) return;
    const double total = campo("VLLIQUIDO")->asFloat(); // BuscaPrecoTotalPedido
    const bool bloqueado = s.m_financeiro.Bloqueio(
        codCli, total, motivo, doCliente("CNPJ")->value(), doCliente("DT_ANALISE")->value(),
        doCliente("CREDITO")->value(), leitura.regras ? &**cliente : nullptr, &pedidosERP);
    financeiro = bloqueado ? QStringLiteral("0") : QStringLiteral("1");
}

// Header values.
void TTransferenciaPedidos::TPedidoEmTransferencia::valoresDoCabecalho()
{
    const double consumos = doCliente("CONSUMOS")->asFloat();
    fatura = consumos != 0 ? qint64(std::trunc(consumos)) : 100;
    cif = QString::number(text::strToIntDef(campo("PED_CIF")->asString().trimmed(), 0) + 1);
    const QString tabPrz = campo("PED_TABPRZ")->asString();
    periodo = tabPrz.trimmed().isEmpty() ? QStringLiteral("0000") : tabPrz;
    obs = campo("PED_OBSE")->asString();
    obs.replace(u'\'', u'"');
    pgto = lembra(textos, QStringLiteral("PGTO|") + chaveCond,
                  [&] { return s.MontaPrazosCondicao(config, condicao); });
    pDesc = campo("PED_PDESC")->asFloat();
}

// 8. An item row with the values and types of InsertItPedidoERP.
template <class Par>
void TTransferenciaPedidos::TPedidoEmTransferencia::defineItem(const ItemPedido& it, const Par& par) const
{
    par("ORDEM").setAsInteger(it.ordem);
    par("QTDE").setValue(it.qtde);
    par("QTDE_F").setAsInteger(0);
    par("PRECO").setValue(it.preco);
    par("TAM").setValue(it.tam);
    par("COR").setValue(it.cor);
    par("NUMERO").setAsString(numero);
    par("CODIGO").setAsString(it.codigo);
    par("QTDE_CANC").setAsInteger(0);
    par("QTDE_PACKS").setAsInteger(1);
    par("QUALIDADE").setAsString(QStringLiteral("1"));
    par("QTDE_ORIG").setValue(it.qtde);
    par("PRECO_ORIG").setValue(it.precoOri);
    par("TIPO").setAsString(tipoItem);
    par("DT_ENTREGA").setValue(it.dtEntrega);
    par("IPI").setAsFloat(it.ipi);
    par("PERC_COMISSAO").setAsFloat(it.percComissao);
}

// 11. The header.
template <class Par>
void TTransferenciaPedidos::TPedidoEmTransferencia::defineCabecalho(const QString& psBloqueio,
                                                                    const Par& par) const
{
    par("NUMERO").setAsString(numero);
    par("CODCLI").setAsString(codCli);
    par("CODREP").setAsString(codRep);
    par("FATURA").setAsInteger(fatura);
    par("COM1").setAsFloat(com1);
    par("COM2").setAsFloat(com2);
    par("PER_DESC").setValue(campo("PED_PDESC")->value());
    par("DTDIGITA").setAsDate(QDate::currentDate());
    par("DT_EMISSAO").setValue(campo("PED_DTEM")->value());
    par("DT_FATURA").setValue(campo("PED_DTFAT")->value());
    par("BLOQUEIO").setAsString(psBloqueio);
    par("CIF").setAsString(cif);
    par("PERIODO").setAsString(periodo);
    par("COLECAO").setAsString(colecao);
    par("TAB_PRE").setAsString(tabPre);
    par("TAB_TRANS").setValue(doCliente("TRANSPORTE")->value());
    par("TAB_REDES").setValue(doCliente("REDESP")->value());
    par("TAB_PRE2").setAsString(QStringLiteral("00"));
    par("PED_CLI").setAsString(numPedido);
    par("PGTO").setAsString(pgto);
    par("OBS").setAsMemo(obs);
    par("ENTREGA").setValue(campo("PED_DTEN")->value());
    par("MOEDA").setAsString(QStringLiteral("0"));
    par("FINANCEIRO").setAsString(financeiro);
    par("SIT_DUP").setValue(doCliente("SIT_DUP")->value());
    par("TIPO").setAsString(tipoItem);
    par("DESCONTO").setAsString(FormataDescontoERP(pDesc));
    par("RIS").setAsString(QStringLiteral("R:") + numPedido);
    par("MOTIVO").setAsString(motivo);
}

// 4. The ERP order number (the counter commits itself), then everything the order writes in the
// ERP as one unit of work, committed only with the proof that the order is whole.
void TTransferenciaPedidos::TPedidoEmTransferencia::gravaNoERP(const QString& psBloqueio)
{
    numero = s.m_dm.ProximoERP(QStringLiteral("PEDIDO"), QStringLiteral("NUMERO"), 5);
    TVZTransactionGuard unidade(s.m_transacaoERP);
    // Anything rolled back from here on has taken the order's rows with it.
    const quint64 desfeitas = s.m_erp.rollbackCount();
    // 8. Items: where the server takes several rows per INSERT, or several INSERTs per EXECUTE
    // BLOCK, a chunk of rows per execution.
    const sql::ServerTraits& servidor = s.m_erp.server();
    const ProvaPedido prova = servidor.executeBlock && !servidor.multiRowValues ? gravaEmBloco(psBloqueio)
                                                                                : gravaEmComandos(psBloqueio);
    relatados.verifica();

    // The header and every item must be there when the order commits: on PostgreSQL an error
    // that an operation only reported has rolled back what came before it, and an ERP trigger
    // may have taken rows away without any error.
    if (s.m_erp.rollbackCount() != desfeitas || prova.cabecalhos != 1 ||
        prova.itens != qsizetype(linhas.size()))
        throw EDatabaseError(
            QStringLiteral("O pedido %1 do representante %2 não foi gravado por inteiro no ERP "
                           "(cabeçalho: %3 de 1; itens: %4 de %5); a gravação foi desfeita.")
                .arg(numPedido, codRep)
                .arg(prova.cabecalhos)
                .arg(prova.itens)
                .arg(linhas.size()));
    unidade.Commit();
    if (cache && pedidosERP)
        cache->pedidosCliente.insert(chaveSoma, {codCli, *pedidosERP + prova.valorNoLimite()});
}

// Items, header, commission rows and audit row in as few executions as the block's size allows:
// the items in chunks, the last chunk with the rest of the order and its proof.
ProvaPedido TTransferenciaPedidos::TPedidoEmTransferencia::gravaEmBloco(const QString& psBloqueio)
{
    using Comissao = TDMConfig::TCacheEnvio::ComissaoCliente;
    QList<Comissao> comissoes{{codRep, com1, com2}};
    comissoes << s.m_comissao.ComissoesCliente(codCli, codRep);
    const QString tabItens = s.m_dm.DBLocal(QStringLiteral("PED_ITEN"));
    const QString pedCom = s.m_dm.DBLocal(QStringLiteral("PED_COM"));
    const QStringList colunasCom{QStringLiteral("NUMERO"), QStringLiteral("CODREP"), QStringLiteral("COM1"),
                                 QStringLiteral("COM2")};
    ProvaPedido prova;
    std::size_t ini = 0;
    do {
        const std::size_t n = std::min<std::size_t>(kItensPorBloco, linhas.size() - ini);
        const bool ultimo = ini + n == linhas.size();
        // The block's text depends only on its shape: built once per batch.
        const QString forma = QStringLiteral("BLOCO|%1|%2").arg(n).arg(ultimo ? comissoes.size() : -1);
        const QString texto = lembra(textos, forma, [&] {
            BlocoERP bloco;
            for (std::size_t r = 1; r <= n; ++r)
                bloco.insere(tabItens, colunasItemERP(), u'_' + QString::number(r));
            if (ultimo) {
                bloco.insere(s.m_dm.DBLocal(QStringLiteral("PEDIDO")), colunasPedidoERP(),
                             QStringLiteral("_C"));
                for (int r = 1; r <= comissoes.size(); ++r)
                    bloco.insere(pedCom, colunasCom, QStringLiteral("_P") + QString::number(r));
                bloco.insere(QStringLiteral("LOG"), colunasLogERP(), QStringLiteral("_L"),
                             {{QStringLiteral("DATA"), QStringLiteral("CURRENT_DATE")},
                              {QStringLiteral("HORA"), QStringLiteral("CURRENT_TIMESTAMP")}});
                bloco.prova(s.m_dm.DBLocal(QStringLiteral("PEDIDO")), tabItens, QStringLiteral("NUMERO_C"));
            }
            return bloco.texto();
        });
        Consulta q(cache, s.m_erp, {texto});
        ParametrosEmOrdem ordem(*q);
        for (std::size_t r = 1; r <= n; ++r)
            defineItem(linhas[ini + r - 1], comSufixo(ordem, u'_' + QString::number(r)));
        if (ultimo) {
            defineCabecalho(psBloqueio, comSufixo(ordem, QStringLiteral("_C")));
            for (int r = 1; r <= comissoes.size(); ++r) {
                const auto par = comSufixo(ordem, QStringLiteral("_P") + QString::number(r));
                const Comissao& c = comissoes[r - 1];
                par("NUMERO").setAsString(numero);
                par("CODREP").setAsString(c.codRep);
                par("COM1").setAsFloat(c.com1);
                par("COM2").setAsFloat(c.com2);
            }
            defineLogERP(s.m_dm, codRep, numPedido, numero, comSufixo(ordem, QStringLiteral("_L")));
            q->Open();
            prova = ProvaPedido::de(*q);
        } else {
            q->ExecSQL();
        }
        ini += n;
    } while (ini < linhas.size());
    return prova;
}

// The items (several rows per INSERT where the server takes them), the header, the commission
// rows and the audit row as statements of their own, then the proof.
ProvaPedido TTransferenciaPedidos::TPedidoEmTransferencia::gravaEmComandos(const QString& psBloqueio)
{
    if (s.m_erp.server().multiRowValues && linhas.size() > 1) {
        for (std::size_t ini = 0; ini < linhas.size(); ini += kItensPorInsert) {
            const int n = int(std::min<std::size_t>(kItensPorInsert, linhas.size() - ini));
            const QString texto =
                lembra(textos, QStringLiteral("ITENS|%1").arg(n), [&] { return insertItensERP(s.m_dm, n); });
            Consulta insItens(cache, s.m_erp, {texto});
            ParametrosEmOrdem ordem(*insItens);
            for (int r = 0; r < n; ++r)
                defineItem(linhas[ini + std::size_t(r)], comSufixo(ordem, u'_' + QString::number(r + 1)));
            insItens->ExecSQL();
        }
    } else {
        Consulta insItem(cache, s.m_erp, {s.InsertItPedidoERP()});
        for (const ItemPedido& it : linhas) {
            ParametrosEmOrdem ordem(*insItem);
            defineItem(it, comSufixo(ordem, QString()));
            insItem->ExecSQL();
        }
    }
    Consulta cab(cache, s.m_erp,
                 {lembra(textos, QStringLiteral("SQL|CABECALHO"), [&] { return s.InsertPedidoERP(); })});
    ParametrosEmOrdem ordem(*cab);
    defineCabecalho(psBloqueio, comSufixo(ordem, QString()));
    cab->ExecSQL();

    // 12.-13. Commission rows, audit row.
    s.m_comissao.GravaComissoesPedCOM(numero, codCli, codRep, com1, com2);
    s.GravaLogPedidoERP(codRep, numPedido, numero);
    Consulta q(cache, s.m_erp,
               {lembra(textos, QStringLiteral("SQL|PROVA"), [&] { return provaPedidoERP(s.m_dm); })});
    q->paramByName(QStringLiteral("NUMERO")).setAsString(numero);
    q->Open();
    return ProvaPedido::de(*q);
}

// 14. The configuration's mark.
void TTransferenciaPedidos::TPedidoEmTransferencia::marcaEnviado(int pNrLote)
{
    try {
        s.UpdatePedido(codRep, numPedido, numero, pNrLote);
    } catch (const Exception& e) {
        // Of the same kind as the failure (a lost connection stops the batch).
        throw sql::SqlError::from(e,
                                  QStringLiteral("O pedido %1 do representante %2 foi gravado no ERP com o "
                                                 "número %3, mas não foi marcado como enviado: %4")
                                      .arg(numPedido, codRep, numero, e.message()));
    }
}

TDMConfig::TTransPedido TTransferenciaPedidos::TransPedidoReservado(const QString& pCodRep,
                                                                    const QString& pNumPedido, int pNrLote,
                                                                    const QString& psBloqueio,
                                                                    QStringList& poLstPedERP,
                                                                    bool pVerificaERP)
{
    TPedidoEmTransferencia p(*this, pCodRep, pNumPedido, pVerificaERP);
    if (const auto fim = p.lePedido()) return *fim;
    p.preparaCliente();
    if (const auto fim = p.leClienteEItens()) return *fim;
    p.taxasDoPedido();
    p.leItens();
    p.bloqueioFinanceiro();
    p.relatados.verifica();
    p.valoresDoCabecalho();
    p.gravaNoERP(psBloqueio);
    // 15. The sent list; also when the mark fails, as the order is in the ERP by then.
    const QString entrada = pCodRep + u'-' + pNumPedido + u'-' + p.numero;
    try {
        p.marcaEnviado(pNrLote);
    } catch (...) {
        poLstPedERP << entrada;
        throw;
    }
    poLstPedERP << entrada;
    return TDMConfig::TTransPedido::Transferido;
}

} // namespace vz
