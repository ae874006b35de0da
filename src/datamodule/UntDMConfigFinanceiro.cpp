// Financial block of an order transferred into the ERP: the five rules on the ERP client, the
// client's open receivables and open orders, the credit limit and the average payment term.
// Everything here only reads; nothing commits.
#include "UntDMConfig.h"

#include "platform/text/DelphiConv.h"

#include <QSet>

namespace vz {

namespace {

// Money compared with the credit limit: binary noise of the sums must not decide a block.
constexpr double kFolgaValor = 1e-6;

// A text parameter compared with a column: as wide as any code, so that a value longer than the
// column finds nothing instead of failing on Firebird (which types a bare parameter as the column).
QString texto(const QString& param) { return QStringLiteral("CAST(:") + param + QStringLiteral(" AS VARCHAR(254))"); }

QString semBrancos(QString s)
{
    s.remove(QLatin1Char(' '));
    return s;
}

int inteiroDoParametro(const QString& valor) { return text::strToIntDef(valor.trimmed(), 0); }

// The client's row as the rules read it.
struct ClienteFinanceiro {
    bool existe = false;
    QString cnpj;          // blanks removed
    Value dtAnalise;
    Value credito;
};

ClienteFinanceiro leClienteFinanceiro(TDMConfig& dm, const QString& sCodCli)
{
    TVZQuery q;
    q.setDatabase(&dm.VZDtERP);
    q.sql().add(QStringLiteral("SELECT CNPJ, DT_ANALISE, CREDITO"));
    q.sql().add(QStringLiteral("FROM ") + dm.DBLocal(QStringLiteral("ENTIDADE")));
    q.sql().add(QStringLiteral("WHERE CODCLI = ") + texto(QStringLiteral("CODCLI")));
    q.paramByName(QStringLiteral("CODCLI")).setAsString(sCodCli);
    q.Open();
    ClienteFinanceiro c;
    if (q.isEmpty()) return c;
    c.existe = true;
    c.cnpj = semBrancos(q.fieldByName(QStringLiteral("CNPJ"))->asString());
    c.dtAnalise = q.fieldByName(QStringLiteral("DT_ANALISE"))->value();
    c.credito = q.fieldByName(QStringLiteral("CREDITO"))->value();
    return c;
}

// The condition that picks the client's rows through the joined ENTIDADE: its CNPJ without blanks
// (every client row of that CNPJ), or, for a client without CNPJ, its code alone.
QString condicaoCliente(const QString& aliasCodCli, const QString& cnpj, const QString& param)
{
    if (cnpj.isEmpty()) return aliasCodCli + QStringLiteral(" = ") + texto(param);
    return QStringLiteral("REPLACE(ENTIDADE.CNPJ, ' ', '') = ") + texto(param);
}

// The companies of EMPRESA (suffixes checked as SQL names); the current company is always among
// them, also when EMPRESA lacks it or has no row.
QStringList empresasERP(TDMConfig& dm)
{
    TVZQuery q;
    q.setDatabase(&dm.VZDtERP);
    q.sql().add(QStringLiteral("SELECT EMP_PAT AS EMPRESA FROM EMPRESA"));
    q.Open();
    QStringList out;
    QSet<QString> vistas;
    for (q.first(); !q.eof(); q.next()) {
        const QString pat = TDMConfig::NomeSQL(q.fieldByName(QStringLiteral("EMPRESA"))->asString(),
                                               QStringLiteral("empresa"));
        if (vistas.contains(pat.toUpper())) continue;
        vistas.insert(pat.toUpper());
        out << pat;
    }
    const QString atual = TDMConfig::NomeSQL(dm.EmpresaPat(), QStringLiteral("empresa"));
    if (!vistas.contains(atual.toUpper())) out << atual;
    return out;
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
    TVZQuery q;
    q.setDatabase(&dm.VZDtERP);
    q.sql().add(QStringLiteral("SELECT COUNT(*) AS QTDE FROM ") + dm.DBLocal(QStringLiteral("RECEBER")));
    q.sql().add(QStringLiteral("WHERE CODCLI = ") + texto(QStringLiteral("CODCLI")));
    q.paramByName(QStringLiteral("CODCLI")).setAsString(sCodCli);
    q.Open();
    return !q.isEmpty() && q.fieldByName(QStringLiteral("QTDE"))->asLargeInt() > 0;
}

QString statusEmAberto(const QString& fin130)
{
    if (fin130 == QLatin1String("N")) return QStringLiteral("AND RECEBER.STATUS = 'N'");
    return QStringLiteral("AND RECEBER.STATUS IN ('N', 'CH', 'CD')");
}

} // namespace

// ---- rules -----------------------------------------------------------------------------------------

bool TDMConfig::BloqueioPedidoFinanceiroERP(const QString& /*sPedido*/, const QString& sCliente, double vValorPedido,
                                             QString& sObsBloq)
{
    sObsBloq.clear();
    bool bloqueado = false;
    const QDate hoje = QDate::currentDate();

    const auto aplica = [&](const QString& regra) {
        bloqueado = true;
        if (!sObsBloq.isEmpty()) return;
        const QVariant cod = BuscaValorERPPar(QStringLiteral("MENSAGEM"), QStringLiteral("PADRAO"),
                                              QStringLiteral("CODMEN"), {Value(regra)});
        sObsBloq = Value::fromVariant(cod).toString();
    };

    const ClienteFinanceiro cliente = leClienteFinanceiro(*this, sCliente);

    // 1: credit analysis older than "VEN" 60 days.
    if (!cliente.dtAnalise.isNull()) {
        const QDate analise = cliente.dtAnalise.toDate();
        if (analise.isValid() && cliente.dtAnalise.toDelphiDateTime() > 0) {
            const int dias = inteiroDoParametro(BuscaParametro(QStringLiteral("VEN"), 60));
            if (hoje > analise.addDays(dias)) aplica(QStringLiteral("1"));
        }
    }

    // 2: overdue open receivables.
    if (BuscaParametro(QStringLiteral("VEN"), 30) == QLatin1String("S") && DuplicatasAtrasoERP(sCliente))
        aplica(QStringLiteral("2"));

    // 3: no receivable at all (by client code). A failing read raises like every other one: on
    // PostgreSQL it has already rolled back the caller's pending rows, which must not be followed
    // by the rest of the transfer.
    if (BuscaParametro(QStringLiteral("VEN"), 40) == QLatin1String("S") && !temDuplicatas(*this, sCliente))
        aplica(QStringLiteral("3"));

    // 4: credit limit.
    if (BuscaParametro(QStringLiteral("VEN"), 50) == QLatin1String("S")
        && !LimiteCreditoERP(QStringLiteral("P"), sCliente, vValorPedido))
        aplica(QStringLiteral("4"));

    // 5: too long since the last receivable was issued.
    const int maxDias = inteiroDoParametro(BuscaParametro(QStringLiteral("VEN"), 240));
    if (maxDias > 0) {
        const QString sqlBase = QStringLiteral(
            "SELECT CAST(COALESCE(MAX(RECEBER.DT_EMISSAO), '01/01/1980') AS DATE) DT_EMISSAO");
        TVZQuery q;
        q.setDatabase(&VZDtERP);
        const auto parte = [&](const QString& receber, const QString& entidade, const QString& param,
                               bool primeira) {
            if (!primeira) q.sql().add(QStringLiteral("UNION ALL"));
            q.sql().add(sqlBase);
            q.sql().add(QStringLiteral("FROM ") + receber + QStringLiteral(" RECEBER"));
            q.sql().add(QStringLiteral("INNER JOIN ") + entidade
                        + QStringLiteral(" ENTIDADE ON ENTIDADE.CODCLI = RECEBER.CODCLI"));
            q.sql().add(QStringLiteral("WHERE ") + condicaoCliente(QStringLiteral("RECEBER.CODCLI"), cliente.cnpj, param));
            q.sql().add(QStringLiteral("AND RECEBER.STATUS = 'N'"));
            q.paramByName(param).setAsString(cliente.cnpj.isEmpty() ? sCliente : cliente.cnpj);
        };
        if (cliente.cnpj.isEmpty() || ExisteTabArqLocalERP(QStringLiteral("RECEBER"))) {
            parte(DBLocal(QStringLiteral("RECEBER")), DBLocal(QStringLiteral("ENTIDADE")), QStringLiteral("CLI"), true);
        } else {
            const QStringList empresas = empresasERP(*this);
            for (int i = 0; i < empresas.size(); ++i)
                parte(tabelaDaEmpresa(*this, QStringLiteral("RECEBER"), empresas[i]),
                      tabelaDaEmpresa(*this, QStringLiteral("ENTIDADE"), empresas[i]), QStringLiteral("CLI%1").arg(i),
                      i == 0);
        }
        q.sql().add(QStringLiteral("ORDER BY 1"));
        q.Open();
        QDate ultima(1980, 1, 1);
        for (q.first(); !q.eof(); q.next()) {
            const Value v = q.field(0)->value();
            if (!v.isNull() && v.toDate() > ultima) ultima = v.toDate();
        }
        if (maxDias < ultima.daysTo(hoje)) aplica(QStringLiteral("5"));
    }

    return bloqueado;
}

bool TDMConfig::DuplicatasAtrasoERP(const QString& sCliente)
{
    const ClienteFinanceiro cliente = leClienteFinanceiro(*this, sCliente);
    TVZQuery q;
    q.setDatabase(&VZDtERP);
    q.sql().add(QStringLiteral("SELECT RECEBER.NUMERO FROM ") + DBLocal(QStringLiteral("RECEBER")) + QStringLiteral(" RECEBER "));
    q.sql().add(QStringLiteral("INNER JOIN ") + DBLocal(QStringLiteral("ENTIDADE"))
                + QStringLiteral(" ENTIDADE ON ENTIDADE.CODCLI = RECEBER.CODCLI"));
    q.sql().add(QStringLiteral(
        "WHERE (RECEBER.VALOR2 - RECEBER.DESCONTO + RECEBER.JUROS - RECEBER.VAL_DEV - RECEBER.VALOR_PAGO) > 0"));
    q.sql().add(QStringLiteral("AND ") + condicaoCliente(QStringLiteral("RECEBER.CODCLI"), cliente.cnpj, QStringLiteral("CLI")));
    q.sql().add(QStringLiteral("AND RECEBER.STATUS = 'N'"));
    q.sql().add(QStringLiteral("AND RECEBER.DT_VENCTO < :HOJE"));
    q.paramByName(QStringLiteral("CLI")).setAsString(cliente.cnpj.isEmpty() ? sCliente : cliente.cnpj);
    q.paramByName(QStringLiteral("HOJE")).setAsDate(QDate::currentDate());
    q.Open();
    return !q.isEmpty();
}

double TDMConfig::ValorEmAbertoERP(const QString& sCodCli)
{
    const ClienteFinanceiro cliente = leClienteFinanceiro(*this, sCodCli);
    const QString fin90 = BuscaParametro(QStringLiteral("FIN"), 90);
    const QString fin130 = BuscaParametro(QStringLiteral("FIN"), 130);

    TVZQuery q;
    q.setDatabase(&VZDtERP);
    const auto parte = [&](const QString& receber, const QString& entidade, const QString& param, bool primeira) {
        if (!primeira) q.sql().add(QStringLiteral("UNION ALL"));
        q.sql().add(QStringLiteral("SELECT SUM(RECEBER.VALOR2 + RECEBER.JUROS - RECEBER.VALOR_PAGO - RECEBER.VAL_DEV "
                                   "- RECEBER.DESCONTO) AS ABERTO"));
        q.sql().add(QStringLiteral("FROM ") + receber + QStringLiteral(" RECEBER"));
        q.sql().add(QStringLiteral("INNER JOIN ") + entidade + QStringLiteral(" ENTIDADE ON ENTIDADE.CODCLI = RECEBER.CODCLI"));
        q.sql().add(QStringLiteral("WHERE ") + condicaoCliente(QStringLiteral("RECEBER.CODCLI"), cliente.cnpj, param));
        q.sql().add(QStringLiteral("AND RECEBER.SITUACAO <> 'P'"));
        q.sql().add(QStringLiteral(
            "AND ((RECEBER.VALOR2 + RECEBER.JUROS) > (RECEBER.VALOR_PAGO + RECEBER.DESCONTO + RECEBER.VAL_DEV ))"));
        q.sql().add(statusEmAberto(fin130));
        q.paramByName(param).setAsString(cliente.cnpj.isEmpty() ? sCodCli : cliente.cnpj);
    };

    if (fin90 != QLatin1String("S") || ExisteTabArqLocalERP(QStringLiteral("RECEBER")) || cliente.cnpj.isEmpty()) {
        parte(DBLocal(QStringLiteral("RECEBER")), DBLocal(QStringLiteral("ENTIDADE")), QStringLiteral("CLI"), true);
    } else {
        const QStringList empresas = empresasERP(*this);
        for (int i = 0; i < empresas.size(); ++i)
            parte(tabelaDaEmpresa(*this, QStringLiteral("RECEBER"), empresas[i]),
                  tabelaDaEmpresa(*this, QStringLiteral("ENTIDADE"), empresas[i]), QStringLiteral("CLI%1").arg(i), i == 0);
    }
    q.Open();
    double total = 0.0;
    for (q.first(); !q.eof(); q.next()) total += q.fieldByName(QStringLiteral("ABERTO"))->asFloat();
    return total;
}

double TDMConfig::ValorPedidosERP(const QString& sCodCli)
{
    const QString fin90 = BuscaParametro(QStringLiteral("FIN"), 90);

    TVZQuery q;
    q.setDatabase(&VZDtERP);
    // One company's orders: the client's own (by code) in the current company; in another company
    // the orders of the client rows with the same CNPJ (codes are per company).
    const auto parte = [&](const QString& pedido, const QString& itens, const QString& entidade, const QString& param,
                           const QString& valor, bool primeira) {
        if (!primeira) q.sql().add(QStringLiteral("UNION ALL"));
        q.sql().add(QStringLiteral("SELECT PEDIDO.NUMERO, PEDIDO.PER_DESC, SUM(PED_ITEN.QTDE * PED_ITEN.PRECO) AS VALOR, "));
        q.sql().add(QStringLiteral("SUM(((PED_ITEN.QTDE * PED_ITEN.PRECO)/100)*PED_ITEN.IPI) AS VAL_IPI "));
        q.sql().add(QStringLiteral("FROM ") + pedido + QStringLiteral(" PEDIDO"));
        q.sql().add(QStringLiteral("INNER JOIN ") + itens + QStringLiteral(" PED_ITEN ON PED_ITEN.NUMERO = PEDIDO.NUMERO"));
        if (entidade.isEmpty()) {
            q.sql().add(QStringLiteral("WHERE PEDIDO.CODCLI = ") + texto(param));
        } else {
            q.sql().add(QStringLiteral("INNER JOIN ") + entidade + QStringLiteral(" ENTIDADE ON ENTIDADE.CODCLI = PEDIDO.CODCLI"));
            q.sql().add(QStringLiteral("WHERE REPLACE(ENTIDADE.CNPJ, ' ', '') = ") + texto(param));
        }
        q.sql().add(QStringLiteral("GROUP BY PEDIDO.PER_DESC, PEDIDO.NUMERO"));
        q.sql().add(QStringLiteral("HAVING SUM(PED_ITEN.QTDE) > 0"));
        q.paramByName(param).setAsString(valor);
    };

    bool todas = fin90 == QLatin1String("S") && !ExisteTabArqLocalERP(QStringLiteral("PEDIDO"));
    QString cnpj;
    if (todas) {
        cnpj = leClienteFinanceiro(*this, sCodCli).cnpj;
        if (cnpj.isEmpty()) todas = false;
    }
    if (!todas) {
        parte(DBLocal(QStringLiteral("PEDIDO")), DBLocal(QStringLiteral("PED_ITEN")), QString(), QStringLiteral("CLI"),
              sCodCli, true);
    } else {
        const QString atual = EmpresaPat().trimmed().toUpper();
        const QStringList empresas = empresasERP(*this);
        for (int i = 0; i < empresas.size(); ++i) {
            const bool propria = empresas[i].toUpper() == atual;
            parte(tabelaDaEmpresa(*this, QStringLiteral("PEDIDO"), empresas[i]),
                  tabelaDaEmpresa(*this, QStringLiteral("PED_ITEN"), empresas[i]),
                  propria ? QString() : tabelaDaEmpresa(*this, QStringLiteral("ENTIDADE"), empresas[i]),
                  QStringLiteral("CLI%1").arg(i), propria ? sCodCli : cnpj, i == 0);
        }
    }
    q.Open();
    double total = 0.0;
    for (q.first(); !q.eof(); q.next()) {
        const double valor = q.fieldByName(QStringLiteral("VALOR"))->asFloat() + q.fieldByName(QStringLiteral("VAL_IPI"))->asFloat();
        const double desconto = q.fieldByName(QStringLiteral("PER_DESC"))->asFloat();
        total += valor - valor * desconto / 100.0;
    }
    return total;
}

bool TDMConfig::LimiteCreditoERP(const QString& sTipo, const QString& sCodCli, double vValorPedido)
{
    const double pedidos = sTipo == QLatin1String("P") ? ValorPedidosERP(sCodCli) + vValorPedido : 0.0;
    const ClienteFinanceiro cliente = leClienteFinanceiro(*this, sCodCli);
    const double limite = cliente.credito.isNull() ? 0.0 : cliente.credito.toDouble();
    const double aberto = ValorEmAbertoERP(sCodCli);
    const double valor = sTipo == QLatin1String("F") ? aberto + vValorPedido : aberto + pedidos;
    return !(limite < valor - kFolgaValor);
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
