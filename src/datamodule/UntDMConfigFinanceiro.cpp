// Financial block of an order transferred into the ERP: the five rules on the ERP client, the
// client's open receivables and open orders, the credit limit and the average payment term.
// Everything here only reads; nothing commits.
#include "UntDMConfig.h"

#include "CacheEnvio.h"

#include "platform/text/DelphiConv.h"

#include <QSet>

namespace vz {

namespace {

// Money compared with the credit limit: binary noise of the sums must not decide a block.
constexpr double kFolgaValor = 1e-6;

// A text parameter compared with a column: as wide as any code, so that a value longer than the
// column finds nothing instead of failing on Firebird (which types a bare parameter as the column).
QString texto(const QString& param)
{
    return QStringLiteral("CAST(:") + param + QStringLiteral(" AS VARCHAR(254))");
}

QString semBrancos(QString s)
{
    s.remove(QLatin1Char(' '));
    return s;
}

int inteiroDoParametro(const QString& valor)
{
    return text::strToIntDef(valor.trimmed(), 0);
}

// The client's row as the rules read it.
struct ClienteFinanceiro {
    QString cnpj; // blanks removed
    Value dtAnalise;
    Value credito;
};

ClienteFinanceiro leClienteFinanceiro(TDMConfig& dm, const QString& sCodCli)
{
    envio::Consulta q(dm.FCacheEnvio, dm.VZDtERP,
                      {QStringLiteral("SELECT CNPJ, DT_ANALISE, CREDITO"),
                       QStringLiteral("FROM ") + dm.DBLocal(QStringLiteral("ENTIDADE")),
                       QStringLiteral("WHERE CODCLI = ") + texto(QStringLiteral("CODCLI"))});
    q->paramByName(QStringLiteral("CODCLI")).setAsString(sCodCli);
    q->Open();
    ClienteFinanceiro c;
    if (q->isEmpty()) return c;
    c.cnpj = semBrancos(q->fieldByName(QStringLiteral("CNPJ"))->asString());
    c.dtAnalise = q->fieldByName(QStringLiteral("DT_ANALISE"))->value();
    c.credito = q->fieldByName(QStringLiteral("CREDITO"))->value();
    return c;
}

// A statement built line by line with its text parameters, run as one Consulta.
struct Comando {
    QStringList linhas;
    QList<QPair<QString, QString>> textos;
    void add(const QString& l) { linhas << l; }
    void par(const QString& nome, const QString& valor) { textos << qMakePair(nome, valor); }
};

// The condition that picks the client's rows through the joined ENTIDADE: its CNPJ without blanks
// (every client row of that CNPJ), or, for a client without CNPJ, its code alone.
QString condicaoCliente(const QString& aliasCodCli, const QString& cnpj, const QString& param)
{
    if (cnpj.isEmpty()) return aliasCodCli + QStringLiteral(" = ") + texto(param);
    return QStringLiteral("REPLACE(ENTIDADE.CNPJ, ' ', '') = ") + texto(param);
}

// The companies of EMPRESA (suffixes checked as SQL names); the current company is always among
// them, also when EMPRESA lacks it or has no row. Read once per send batch.
QStringList empresasERP(TDMConfig& dm)
{
    const auto le = [&] {
        const auto q =
            envio::novaConsulta(dm.VZDtERP, {QStringLiteral("SELECT EMP_PAT AS EMPRESA FROM EMPRESA")});
        q->Open();
        QStringList out;
        QSet<QString> vistas;
        for (q->first(); !q->eof(); q->next()) {
            const QString pat = TDMConfig::NomeSQL(q->fieldByName(QStringLiteral("EMPRESA"))->asString(),
                                                   QStringLiteral("empresa"));
            if (vistas.contains(pat.toUpper())) continue;
            vistas.insert(pat.toUpper());
            out << pat;
        }
        const QString atual = TDMConfig::NomeSQL(dm.EmpresaPat(), QStringLiteral("empresa"));
        if (!vistas.contains(atual.toUpper())) out << atual;
        return out;
    };
    return envio::lembra(dm.FCacheEnvio ? &dm.FCacheEnvio->listas : nullptr,
                         QStringLiteral("EMPRESAS|") + dm.EmpresaPat(), le);
}

// Physical table of base name `base` for company `pat` in the all-companies statements: the
// catalogue's entry when the catalogue lists the table, else base + suffix.
QString tabelaDaEmpresa(TDMConfig& dm, const QString& base, const QString& pat)
{
    if (dm.ExisteTabArqLocalERP(base)) return dm.DBLocal(base);
    return TDMConfig::NomeSQL(base + pat);
}

bool temDuplicatas(TDMConfig& dm, const QString& sCodCli)
{
    envio::Consulta q(
        dm.FCacheEnvio, dm.VZDtERP,
        {QStringLiteral("SELECT COUNT(*) AS QTDE FROM ") + dm.DBLocal(QStringLiteral("RECEBER")),
         QStringLiteral("WHERE CODCLI = ") + texto(QStringLiteral("CODCLI"))});
    q->paramByName(QStringLiteral("CODCLI")).setAsString(sCodCli);
    q->Open();
    return !q->isEmpty() && q->fieldByName(QStringLiteral("QTDE"))->asLargeInt() > 0;
}

QString statusEmAberto(const QString& fin130)
{
    if (fin130 == QLatin1String("N")) return QStringLiteral("AND RECEBER.STATUS = 'N'");
    return QStringLiteral("AND RECEBER.STATUS IN ('N', 'CH', 'CD')");
}

// Runs a statement built by the rules and returns it open.
void abre(envio::Consulta& q, const Comando& c)
{
    for (const auto& p : c.textos) q->paramByName(p.first).setAsString(p.second);
    q->Open();
}

// The rules on a client already read (the client row is the same for every rule of one order).

bool duplicatasAtraso(TDMConfig& dm, const QString& sCliente, const ClienteFinanceiro& cliente)
{
    Comando c;
    c.add(QStringLiteral("SELECT RECEBER.NUMERO FROM ") + dm.DBLocal(QStringLiteral("RECEBER")) +
          QStringLiteral(" RECEBER "));
    c.add(QStringLiteral("INNER JOIN ") + dm.DBLocal(QStringLiteral("ENTIDADE")) +
          QStringLiteral(" ENTIDADE ON ENTIDADE.CODCLI = RECEBER.CODCLI"));
    c.add(QStringLiteral("WHERE (RECEBER.VALOR2 - RECEBER.DESCONTO + RECEBER.JUROS - RECEBER.VAL_DEV - "
                         "RECEBER.VALOR_PAGO) > 0"));
    c.add(QStringLiteral("AND ") +
          condicaoCliente(QStringLiteral("RECEBER.CODCLI"), cliente.cnpj, QStringLiteral("CLI")));
    c.add(QStringLiteral("AND RECEBER.STATUS = 'N'"));
    c.add(QStringLiteral("AND RECEBER.DT_VENCTO < :HOJE"));
    c.par(QStringLiteral("CLI"), cliente.cnpj.isEmpty() ? sCliente : cliente.cnpj);
    envio::Consulta q(dm.FCacheEnvio, dm.VZDtERP, c.linhas);
    q->paramByName(QStringLiteral("HOJE")).setAsDate(QDate::currentDate());
    abre(q, c);
    return !q->isEmpty();
}

double valorEmAberto(TDMConfig& dm, const QString& sCodCli, const ClienteFinanceiro& cliente)
{
    const QString fin90 = dm.BuscaParametro(kFIN90TodasEmpresas);
    const QString fin130 = dm.BuscaParametro(kFIN130SoStatusN);

    Comando c;
    const auto parte = [&](const QString& receber, const QString& entidade, const QString& param,
                           bool primeira) {
        if (!primeira) c.add(QStringLiteral("UNION ALL"));
        c.add(
            QStringLiteral("SELECT SUM(RECEBER.VALOR2 + RECEBER.JUROS - RECEBER.VALOR_PAGO - RECEBER.VAL_DEV "
                           "- RECEBER.DESCONTO) AS ABERTO"));
        c.add(QStringLiteral("FROM ") + receber + QStringLiteral(" RECEBER"));
        c.add(QStringLiteral("INNER JOIN ") + entidade +
              QStringLiteral(" ENTIDADE ON ENTIDADE.CODCLI = RECEBER.CODCLI"));
        c.add(QStringLiteral("WHERE ") +
              condicaoCliente(QStringLiteral("RECEBER.CODCLI"), cliente.cnpj, param));
        c.add(QStringLiteral("AND RECEBER.SITUACAO <> 'P'"));
        c.add(QStringLiteral("AND ((RECEBER.VALOR2 + RECEBER.JUROS) > (RECEBER.VALOR_PAGO + RECEBER.DESCONTO "
                             "+ RECEBER.VAL_DEV ))"));
        c.add(statusEmAberto(fin130));
        c.par(param, cliente.cnpj.isEmpty() ? sCodCli : cliente.cnpj);
    };

    if (fin90 != QLatin1String("S") || dm.ExisteTabArqLocalERP(QStringLiteral("RECEBER")) ||
        cliente.cnpj.isEmpty()) {
        parte(dm.DBLocal(QStringLiteral("RECEBER")), dm.DBLocal(QStringLiteral("ENTIDADE")),
              QStringLiteral("CLI"), true);
    } else {
        const QStringList empresas = empresasERP(dm);
        for (int i = 0; i < empresas.size(); ++i)
            parte(tabelaDaEmpresa(dm, QStringLiteral("RECEBER"), empresas[i]),
                  tabelaDaEmpresa(dm, QStringLiteral("ENTIDADE"), empresas[i]),
                  QStringLiteral("CLI%1").arg(i), i == 0);
    }
    envio::Consulta q(dm.FCacheEnvio, dm.VZDtERP, c.linhas);
    abre(q, c);
    double total = 0.0;
    for (q->first(); !q->eof(); q->next()) total += q->fieldByName(QStringLiteral("ABERTO"))->asFloat();
    return total;
}

// `cliente` is read only when the sum runs over every company (null: read here when needed).
double valorPedidos(TDMConfig& dm, const QString& sCodCli, const ClienteFinanceiro* cliente)
{
    const QString fin90 = dm.BuscaParametro(kFIN90TodasEmpresas);

    Comando c;
    // One company's orders: the client's own (by code) in the current company; in another company
    // the orders of the client rows with the same CNPJ (codes are per company).
    const auto parte = [&](const QString& pedido, const QString& itens, const QString& entidade,
                           const QString& param, const QString& valor, bool primeira) {
        if (!primeira) c.add(QStringLiteral("UNION ALL"));
        c.add(QStringLiteral(
            "SELECT PEDIDO.NUMERO, PEDIDO.PER_DESC, SUM(PED_ITEN.QTDE * PED_ITEN.PRECO) AS VALOR, "));
        c.add(QStringLiteral("SUM(((PED_ITEN.QTDE * PED_ITEN.PRECO)/100)*PED_ITEN.IPI) AS VAL_IPI "));
        c.add(QStringLiteral("FROM ") + pedido + QStringLiteral(" PEDIDO"));
        if (!entidade.isEmpty())
            c.add(QStringLiteral("INNER JOIN ") + entidade +
                  QStringLiteral(" ENTIDADE ON ENTIDADE.CODCLI = PEDIDO.CODCLI"));
        // The items by an outer join: the client's orders lead and their items are reached by the
        // order number, whatever the optimiser believes of the tables' sizes (Firebird otherwise
        // reads every item of the company when its index statistics are old). An order without
        // items has no quantity and stays out (HAVING) as with an inner join.
        c.add(QStringLiteral("LEFT JOIN ") + itens +
              QStringLiteral(" PED_ITEN ON PED_ITEN.NUMERO = PEDIDO.NUMERO"));
        if (entidade.isEmpty()) c.add(QStringLiteral("WHERE PEDIDO.CODCLI = ") + texto(param));
        else c.add(QStringLiteral("WHERE REPLACE(ENTIDADE.CNPJ, ' ', '') = ") + texto(param));
        c.add(QStringLiteral("GROUP BY PEDIDO.PER_DESC, PEDIDO.NUMERO"));
        c.add(QStringLiteral("HAVING SUM(PED_ITEN.QTDE) > 0"));
        c.par(param, valor);
    };

    bool todas = fin90 == QLatin1String("S") && !dm.ExisteTabArqLocalERP(QStringLiteral("PEDIDO"));
    QString cnpj;
    if (todas) {
        cnpj = cliente ? cliente->cnpj : leClienteFinanceiro(dm, sCodCli).cnpj;
        if (cnpj.isEmpty()) todas = false;
    }
    if (!todas) {
        parte(dm.DBLocal(QStringLiteral("PEDIDO")), dm.DBLocal(QStringLiteral("PED_ITEN")), QString(),
              QStringLiteral("CLI"), sCodCli, true);
    } else {
        const QString atual = dm.EmpresaPat().trimmed().toUpper();
        const QStringList empresas = empresasERP(dm);
        for (int i = 0; i < empresas.size(); ++i) {
            const bool propria = empresas[i].toUpper() == atual;
            parte(tabelaDaEmpresa(dm, QStringLiteral("PEDIDO"), empresas[i]),
                  tabelaDaEmpresa(dm, QStringLiteral("PED_ITEN"), empresas[i]),
                  propria ? QString() : tabelaDaEmpresa(dm, QStringLiteral("ENTIDADE"), empresas[i]),
                  QStringLiteral("CLI%1").arg(i), propria ? sCodCli : cnpj, i == 0);
        }
    }
    envio::Consulta q(dm.FCacheEnvio, dm.VZDtERP, c.linhas);
    abre(q, c);
    double total = 0.0;
    data::Field* fValor = q->fieldByName(QStringLiteral("VALOR"));
    data::Field* fIpi = q->fieldByName(QStringLiteral("VAL_IPI"));
    data::Field* fDesconto = q->fieldByName(QStringLiteral("PER_DESC"));
    for (q->first(); !q->eof(); q->next()) {
        const double valor = fValor->asFloat() + fIpi->asFloat();
        const double desconto = fDesconto->asFloat();
        total += valor - valor * desconto / 100.0;
    }
    return total;
}

bool limiteCredito(TDMConfig& dm, const QString& sTipo, const QString& sCodCli, double vValorPedido,
                   const ClienteFinanceiro& cliente)
{
    const double pedidos =
        sTipo == QLatin1String("P") ? valorPedidos(dm, sCodCli, &cliente) + vValorPedido : 0.0;
    const double limite = cliente.credito.isNull() ? 0.0 : cliente.credito.toDouble();
    const double aberto = valorEmAberto(dm, sCodCli, cliente);
    const double valor = sTipo == QLatin1String("F") ? aberto + vValorPedido : aberto + pedidos;
    return !(limite < valor - kFolgaValor);
}

} // namespace

// ---- rules -----------------------------------------------------------------------------------------

bool TDMConfig::BloqueioPedidoFinanceiroERP(const QString& sPedido, const QString& sCliente,
                                            double vValorPedido, QString& sObsBloq)
{
    const ClienteFinanceiro cliente = leClienteFinanceiro(*this, sCliente);
    return BloqueioPedidoFinanceiroERP(sPedido, sCliente, vValorPedido, sObsBloq, Value(cliente.cnpj),
                                       cliente.dtAnalise, cliente.credito);
}

bool TDMConfig::BloqueioPedidoFinanceiroERP(const QString& /*sPedido*/, const QString& sCliente,
                                            double vValorPedido, QString& sObsBloq, const Value& vCNPJ,
                                            const Value& vDtAnalise, const Value& vCredito)
{
    ClienteFinanceiro cliente;
    cliente.cnpj = semBrancos(vCNPJ.toString());
    cliente.dtAnalise = vDtAnalise;
    cliente.credito = vCredito;
    sObsBloq.clear();
    bool bloqueado = false;
    const QDate hoje = QDate::currentDate();

    const auto aplica = [&](const QString& regra) {
        bloqueado = true;
        if (!sObsBloq.isEmpty()) return;
        // The message of a rule is the company's setting: a send batch reads it once.
        sObsBloq = envio::lembra(FCacheEnvio ? &FCacheEnvio->textos : nullptr,
                                 QStringLiteral("MENSAGEM|") + FEmpresaPat + u'|' + regra, [&] {
                                     const QVariant cod = BuscaValorERPPar(
                                         QStringLiteral("MENSAGEM"), QStringLiteral("PADRAO"),
                                         QStringLiteral("CODMEN"), {Value(regra)});
                                     return Value::fromVariant(cod).toString();
                                 });
    };

    // 1: credit analysis older than "VEN" 60 days.
    if (!cliente.dtAnalise.isNull()) {
        const QDate analise = cliente.dtAnalise.toDate();
        if (analise.isValid() && cliente.dtAnalise.toDelphiDateTime() > 0) {
            const int dias = inteiroDoParametro(BuscaParametro(kVEN60DiasAnaliseCredito));
            if (hoje > analise.addDays(dias)) aplica(QStringLiteral("1"));
        }
    }

    // 2: overdue open receivables.
    if (BuscaParametro(kVEN30BloqueiaAtraso) == QLatin1String("S") &&
        duplicatasAtraso(*this, sCliente, cliente))
        aplica(QStringLiteral("2"));

    // 3: no receivable at all (by client code). A failing read raises like every other one: on
    // PostgreSQL it has already rolled back the caller's pending rows, which must not be followed
    // by the rest of the transfer.
    if (BuscaParametro(kVEN40BloqueiaSemDuplicata) == QLatin1String("S") && !temDuplicatas(*this, sCliente))
        aplica(QStringLiteral("3"));

    // 4: credit limit.
    if (BuscaParametro(kVEN50BloqueiaLimite) == QLatin1String("S") &&
        !limiteCredito(*this, QStringLiteral("P"), sCliente, vValorPedido, cliente))
        aplica(QStringLiteral("4"));

    // 5: too long since the last receivable was issued.
    const int maxDias = inteiroDoParametro(BuscaParametro(kVEN240DiasUltimaDuplicata));
    if (maxDias > 0) {
        const QString sqlBase =
            QStringLiteral("SELECT CAST(COALESCE(MAX(RECEBER.DT_EMISSAO), '01/01/1980') AS DATE) DT_EMISSAO");
        Comando c;
        const auto parte = [&](const QString& receber, const QString& entidade, const QString& param,
                               bool primeira) {
            if (!primeira) c.add(QStringLiteral("UNION ALL"));
            c.add(sqlBase);
            c.add(QStringLiteral("FROM ") + receber + QStringLiteral(" RECEBER"));
            c.add(QStringLiteral("INNER JOIN ") + entidade +
                  QStringLiteral(" ENTIDADE ON ENTIDADE.CODCLI = RECEBER.CODCLI"));
            c.add(QStringLiteral("WHERE ") +
                  condicaoCliente(QStringLiteral("RECEBER.CODCLI"), cliente.cnpj, param));
            c.add(QStringLiteral("AND RECEBER.STATUS = 'N'"));
            c.par(param, cliente.cnpj.isEmpty() ? sCliente : cliente.cnpj);
        };
        if (cliente.cnpj.isEmpty() || ExisteTabArqLocalERP(QStringLiteral("RECEBER"))) {
            parte(DBLocal(QStringLiteral("RECEBER")), DBLocal(QStringLiteral("ENTIDADE")),
                  QStringLiteral("CLI"), true);
        } else {
            const QStringList empresas = empresasERP(*this);
            for (int i = 0; i < empresas.size(); ++i)
                parte(tabelaDaEmpresa(*this, QStringLiteral("RECEBER"), empresas[i]),
                      tabelaDaEmpresa(*this, QStringLiteral("ENTIDADE"), empresas[i]),
                      QStringLiteral("CLI%1").arg(i), i == 0);
        }
        c.add(QStringLiteral("ORDER BY 1"));
        envio::Consulta q(FCacheEnvio, VZDtERP, c.linhas);
        abre(q, c);
        QDate ultima(1980, 1, 1);
        for (q->first(); !q->eof(); q->next()) {
            const Value v = q->field(0)->value();
            if (!v.isNull() && v.toDate() > ultima) ultima = v.toDate();
        }
        if (maxDias < ultima.daysTo(hoje)) aplica(QStringLiteral("5"));
    }

    return bloqueado;
}

bool TDMConfig::DuplicatasAtrasoERP(const QString& sCliente)
{
    return duplicatasAtraso(*this, sCliente, leClienteFinanceiro(*this, sCliente));
}

double TDMConfig::ValorEmAbertoERP(const QString& sCodCli)
{
    return valorEmAberto(*this, sCodCli, leClienteFinanceiro(*this, sCodCli));
}

double TDMConfig::ValorPedidosERP(const QString& sCodCli)
{
    return valorPedidos(*this, sCodCli, nullptr);
}

bool TDMConfig::LimiteCreditoERP(const QString& sTipo, const QString& sCodCli, double vValorPedido)
{
    return limiteCredito(*this, sTipo, sCodCli, vValorPedido, leClienteFinanceiro(*this, sCodCli));
}

int TDMConfig::PrazoMedioPagamento(int iConfig, const QString& sCodCond)
{
    TVZQuery q;
    q.setDatabase(&VZDtConfig);
    q.sql().add(QStringLiteral("SELECT COND_NRPAR, COND_NRDIA, COND_PRAZOINI "));
    q.sql().add(QStringLiteral("FROM CONDICAO CD"));
    q.sql().add(QStringLiteral("WHERE CD.COND_CONF = :CONFIG"));
    q.sql().add(QStringLiteral("AND CD.COND_CODCOND = :CONDICAO"));
    q.paramByName(QStringLiteral("CONFIG")).setAsInteger(iConfig);
    q.paramByName(QStringLiteral("CONDICAO")).setAsInteger(text::strToIntDef(sCodCond.trimmed(), 0));
    q.Open();
    if (q.isEmpty()) return 0;
    const qint64 parcelas = q.fieldByName(QStringLiteral("COND_NRPAR"))->asLargeInt();
    const qint64 intervalo = q.fieldByName(QStringLiteral("COND_NRDIA"))->asLargeInt();
    const qint64 inicio = q.fieldByName(QStringLiteral("COND_PRAZOINI"))->asLargeInt();
    if (parcelas < 1) return 0;
    // Instalment k (0-based) falls due PRAZOINI + k * NRDIA days after the order.
    const qint64 soma = parcelas * inicio + intervalo * parcelas * (parcelas - 1) / 2;
    if (soma < 1) return 0;
    return int(soma / parcelas);
}

} // namespace vz
