// Financial rules of an order transferred into the ERP: the five block rules on the ERP client, the
// client's open receivables and open orders, the credit limit and the average payment term.
// Everything here only reads; nothing commits.
#include "RegrasFinanceiras.h"

#include "platform/text/DelphiConv.h"

#include <QSet>

#include <functional>
#include <optional>

namespace vz {

namespace {

// What the rules read on: the module (table names, parameters), its ERP connection and the send
// batch's cache.
struct Bases {
    TDMConfig& dm;
    TVZDatabase& erp;
    TDMConfig::TCacheEnvio* cache;
};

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

ClienteFinanceiro leClienteFinanceiro(const Bases& b, const QString& sCodCli)
{
    envio::Consulta q(b.cache, b.erp,
                      {QStringLiteral("SELECT CNPJ, DT_ANALISE, CREDITO"),
                       QStringLiteral("FROM ") + b.dm.DBLocal(QStringLiteral("ENTIDADE")),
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

// The rule values of one client read together: each value is a column of one statement of
// scalar expressions over the client's rows, so the rules cost one round trip however many of
// them are on. Sums are added up by the server in double precision, as the rules add them.
class LeituraRegras {
public:
    using Codigos = TRegrasFinanceiras::CodigosDoCNPJ;

    // The client's code and CNPJ reach the statement as parameters.
    explicit LeituraRegras(const Bases& b) : m_b(b) {}
    // The client's code and CNPJ are the columns `codigoSql` and `cnpjSql` of the statement the
    // values are added to (colunas()). With `codigos`, the client rows of a table with the
    // client's CNPJ are those codes, so that no statement looks for them by the CNPJ.
    LeituraRegras(const Bases& b, QString codigoSql, QString cnpjSql, Codigos codigos = {})
        : m_b(b), m_correlata(true), m_codigoSql(std::move(codigoSql)), m_cnpjSql(std::move(cnpjSql)),
          m_codigos(std::move(codigos))
    {}

    // Column `alias`: the expression written in `linhas`.
    void coluna(const QString& alias, const QStringList& linhas)
    {
        QStringList l = linhas;
        if (!m_linhas.isEmpty()) m_linhas.last() += u',';
        l.last() += QStringLiteral(" AS ") + alias;
        m_linhas << l;
    }
    // The client's code (CNPJ without blanks) as the statement compares it; `valor` is bound to
    // parameter `param` where it is one.
    QString codigo(const QString& param, const QString& valor) { return cliente(param, valor, m_codigoSql); }
    QString cnpj(const QString& param, const QString& valor) { return cliente(param, valor, m_cnpjSql); }
    // The condition on the rows of `colunaCodigo` whose client (a row of ERP table `entidade`,
    // joined as ENTIDADE) has the client's CNPJ without blanks `valor`.
    QString mesmoCNPJ(const QString& colunaCodigo, const QString& entidade, const QString& param,
                      const QString& valor)
    {
        if (!m_codigos) return QStringLiteral("REPLACE(ENTIDADE.CNPJ, ' ', '') = ") + cnpj(param, valor);
        const QStringList codigos = m_codigos(entidade);
        if (codigos.isEmpty()) return QStringLiteral("1 = 0");
        QStringList marcas;
        for (int i = 0; i < codigos.size(); ++i) {
            const QString nome = param + u'_' + QString::number(i + 1);
            m_textos << qMakePair(nome, codigos[i]);
            marcas << texto(nome);
        }
        return colunaCodigo + QStringLiteral(" IN (") + marcas.join(QStringLiteral(", ")) + u')';
    }
    void data(const QString& nome, const QDate& valor) { m_datas << qMakePair(nome, valor); }
    bool vazia() const { return m_linhas.isEmpty(); }

    // The columns, for a statement of the caller's, and their date and text parameters.
    const QStringList& colunas() const { return m_linhas; }
    const QList<QPair<QString, QDate>>& datas() const { return m_datas; }
    const QList<QPair<QString, QString>>& textos() const { return m_textos; }

    // Runs the statement: one row with every column.
    TVZQuery& abre()
    {
        QStringList linhas{QStringLiteral("SELECT")};
        linhas << m_linhas;
        const QString umaLinha = QLatin1String(m_b.erp.server().oneRowTable);
        if (!umaLinha.isEmpty()) linhas << QStringLiteral("FROM ") + umaLinha;
        m_q.emplace(m_b.cache, m_b.erp, linhas);
        TVZQuery& q = **m_q;
        for (const auto& p : m_textos) q.paramByName(p.first).setAsString(p.second);
        for (const auto& p : m_datas) q.paramByName(p.first).setAsDate(p.second);
        q.Open();
        return q;
    }

private:
    QString cliente(const QString& param, const QString& valor, const QString& coluna)
    {
        if (m_correlata) return coluna;
        m_textos << qMakePair(param, valor);
        return texto(param);
    }

    Bases m_b;
    bool m_correlata = false;
    QString m_codigoSql;
    QString m_cnpjSql;
    Codigos m_codigos;
    QStringList m_linhas;
    QList<QPair<QString, QString>> m_textos;
    QList<QPair<QString, QDate>> m_datas;
    std::optional<envio::Consulta> m_q;
};

// The condition that picks the client's rows through the joined ENTIDADE: its CNPJ without blanks
// (every client row of that CNPJ), or, for a client without CNPJ, its code alone.
QString condicaoCliente(LeituraRegras& l, const QString& aliasCodCli, const QString& sCodCli,
                        const ClienteFinanceiro& cliente, const QString& param, const QString& entidade)
{
    if (cliente.cnpj.isEmpty()) return aliasCodCli + QStringLiteral(" = ") + l.codigo(param, sCodCli);
    return l.mesmoCNPJ(aliasCodCli, entidade, param, cliente.cnpj);
}

// The companies of EMPRESA (suffixes checked as SQL names); the current company is always among
// them, also when EMPRESA lacks it or has no row. Read once per send batch.
QStringList empresasERP(const Bases& b)
{
    const auto le = [&] {
        const auto q = envio::novaConsulta(b.erp, {QStringLiteral("SELECT EMP_PAT AS EMPRESA FROM EMPRESA")});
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
        const QString atual = TDMConfig::NomeSQL(b.dm.EmpresaPat(), QStringLiteral("empresa"));
        if (!vistas.contains(atual.toUpper())) out << atual;
        return out;
    };
    return envio::lembra(b.cache ? &b.cache->listas : nullptr,
                         QStringLiteral("EMPRESAS|") + b.dm.EmpresaPat(), le);
}

// Physical table of base name `base` for company `pat` in the all-companies statements: the
// catalogue's entry when the catalogue lists the table, else base + suffix.
QString tabelaDaEmpresa(const Bases& b, const QString& base, const QString& pat)
{
    if (b.dm.ExisteTabArqLocalERP(base)) return b.dm.DBLocal(base);
    return TDMConfig::NomeSQL(base + pat);
}

// A part of a statement over the client's orders or receivables, given how to name a table, its
// parameter's name and whether it reads the current company.
using ParteEmpresa = std::function<QStringList(const std::function<QString(const QString&)>& tabela,
                                               const QString& param, bool propria)>;

// The parts: one on the current company's tables (parameter `param`), or with `todas` one per ERP
// company (parameters `param`0, `param`1, ...).
QList<QStringList> partesPorEmpresa(const Bases& b, bool todas, const QString& param,
                                    const ParteEmpresa& parte)
{
    if (!todas) return {parte([&](const QString& t) { return b.dm.DBLocal(t); }, param, true)};
    QList<QStringList> partes;
    const QString atual = b.dm.EmpresaPat().trimmed().toUpper();
    const QStringList empresas = empresasERP(b);
    for (int i = 0; i < empresas.size(); ++i)
        partes << parte([&](const QString& t) { return tabelaDaEmpresa(b, t, empresas[i]); },
                        param + QString::number(i), empresas[i].toUpper() == atual);
    return partes;
}

QString statusEmAberto(const QString& fin130)
{
    if (fin130 == QLatin1String("N")) return QStringLiteral("AND RECEBER.STATUS = 'N'");
    return QStringLiteral("AND RECEBER.STATUS IN ('N', 'CH', 'CD')");
}

// The SELECTs of `partes` (one per company) as a derived table X.
QStringList derivada(const QList<QStringList>& partes)
{
    QStringList l;
    for (int i = 0; i < partes.size(); ++i) {
        if (i > 0) l << QStringLiteral("UNION ALL");
        l << partes[i];
    }
    l.last() += QStringLiteral(") X)");
    return l;
}

// Rule 2, column ATRASO: 1 when the client has an overdue open receivable, else 0.
void leAtraso(const Bases& b, LeituraRegras& l, const QString& sCliente, const ClienteFinanceiro& cliente)
{
    l.coluna(QStringLiteral("ATRASO"),
             {QStringLiteral("CASE WHEN EXISTS (SELECT RECEBER.NUMERO FROM ") +
                  b.dm.DBLocal(QStringLiteral("RECEBER")) + QStringLiteral(" RECEBER"),
              QStringLiteral("INNER JOIN ") + b.dm.DBLocal(QStringLiteral("ENTIDADE")) +
                  QStringLiteral(" ENTIDADE ON ENTIDADE.CODCLI = RECEBER.CODCLI"),
              QStringLiteral("WHERE (RECEBER.VALOR2 - RECEBER.DESCONTO + RECEBER.JUROS - RECEBER.VAL_DEV - "
                             "RECEBER.VALOR_PAGO) > 0"),
              QStringLiteral("AND ") + condicaoCliente(l, QStringLiteral("RECEBER.CODCLI"), sCliente, cliente,
                                                       QStringLiteral("ATR_CLI"),
                                                       b.dm.DBLocal(QStringLiteral("ENTIDADE"))),
              QStringLiteral("AND RECEBER.STATUS = 'N'"),
              QStringLiteral("AND RECEBER.DT_VENCTO < :ATR_HOJE) THEN 1 ELSE 0 END")});
    l.data(QStringLiteral("ATR_HOJE"), QDate::currentDate());
}

// Rule 3, column DUPLICATAS: 1 when the client code has any receivable, else 0.
void leDuplicatas(const Bases& b, LeituraRegras& l, const QString& sCodCli)
{
    l.coluna(
        QStringLiteral("DUPLICATAS"),
        {QStringLiteral("CASE WHEN EXISTS (SELECT CODCLI FROM ") + b.dm.DBLocal(QStringLiteral("RECEBER")),
         QStringLiteral("WHERE CODCLI = ") + l.codigo(QStringLiteral("DUP_CLI"), sCodCli) +
             QStringLiteral(") THEN 1 ELSE 0 END")});
}

// Column ABERTO: the client's open receivables, summed per company and then over the companies;
// null when nothing is open.
void leAberto(const Bases& b, LeituraRegras& l, const QString& sCodCli, const ClienteFinanceiro& cliente)
{
    const QString fin90 = b.dm.BuscaParametro(kFIN90TodasEmpresas);
    const QString fin130 = b.dm.BuscaParametro(kFIN130SoStatusN);
    const auto parte = [&](const QString& receber, const QString& entidade, const QString& param) {
        return QStringList{
            QStringLiteral("SELECT SUM(RECEBER.VALOR2 + RECEBER.JUROS - RECEBER.VALOR_PAGO - RECEBER.VAL_DEV "
                           "- RECEBER.DESCONTO) AS ABERTO"),
            QStringLiteral("FROM ") + receber + QStringLiteral(" RECEBER"),
            QStringLiteral("INNER JOIN ") + entidade +
                QStringLiteral(" ENTIDADE ON ENTIDADE.CODCLI = RECEBER.CODCLI"),
            QStringLiteral("WHERE ") +
                condicaoCliente(l, QStringLiteral("RECEBER.CODCLI"), sCodCli, cliente, param, entidade),
            QStringLiteral("AND RECEBER.SITUACAO <> 'P'"),
            QStringLiteral("AND ((RECEBER.VALOR2 + RECEBER.JUROS) > (RECEBER.VALOR_PAGO + RECEBER.DESCONTO "
                           "+ RECEBER.VAL_DEV ))"),
            statusEmAberto(fin130)};
    };
    const bool todas = fin90 == QLatin1String("S") && !b.dm.ExisteTabArqLocalERP(QStringLiteral("RECEBER")) &&
                       !cliente.cnpj.isEmpty();
    const QList<QStringList> partes = partesPorEmpresa(
        b, todas, QStringLiteral("ABE_CLI"), [&](const auto& tabela, const QString& p, bool) {
            return parte(tabela(QStringLiteral("RECEBER")), tabela(QStringLiteral("ENTIDADE")), p);
        });
    l.coluna(QStringLiteral("ABERTO"),
             QStringList{QStringLiteral("(SELECT SUM(CAST(X.ABERTO AS DOUBLE PRECISION)) FROM (")} +
                 derivada(partes));
}

// Column PEDIDOS: the value of the client's ERP orders, each order's items and IPI less its
// discount, summed over the orders; null when there is none. `cliente` is read only when the sum
// runs over every company (null: read here when needed).
void lePedidos(const Bases& b, LeituraRegras& l, const QString& sCodCli, const ClienteFinanceiro* cliente)
{
    const QString fin90 = b.dm.BuscaParametro(kFIN90TodasEmpresas);
    QString cnpj; // blanks removed; the orders of the other companies go by it
    const bool porPedido = b.erp.server().id == sql::DriverId::PG;
    // One company's orders: the client's own (by code) in the current company; in another company
    // the orders of the client rows with the same CNPJ (codes are per company).
    const auto parte = [&](const QString& pedido, const QString& itens, const QString& entidade,
                           const QString& param) {
        QStringList c{
            QStringLiteral("SELECT CAST(COALESCE(PEDIDO.PER_DESC, 0) AS DOUBLE PRECISION) AS PER_DESC,"),
            QStringLiteral("CAST(COALESCE(SUM(") +
                TRegrasFinanceiras::ValorItemERP(QStringLiteral("PED_ITEN")) +
                QStringLiteral("), 0) AS DOUBLE PRECISION) AS VALOR,"),
            QStringLiteral("CAST(COALESCE(SUM(") +
                TRegrasFinanceiras::ValorIPIItemERP(QStringLiteral("PED_ITEN")) +
                QStringLiteral("), 0) AS DOUBLE PRECISION) AS VAL_IPI"),
            QStringLiteral("FROM ") + pedido + QStringLiteral(" PEDIDO")};
        if (!entidade.isEmpty())
            c << QStringLiteral("INNER JOIN ") + entidade +
                     QStringLiteral(" ENTIDADE ON ENTIDADE.CODCLI = PEDIDO.CODCLI");
        // The items by an outer join: the client's orders lead and their items are reached by the
        // order number, whatever the optimiser believes of the tables' sizes (Firebird otherwise
        // reads every item of the company when its index statistics are old). An order without
        // items has no quantity and stays out (HAVING) as with an inner join.
        if (porPedido) {
            // PostgreSQL: each order's items summed through its number. With the outer join and
            // GROUP BY it hashes every item of the company against a client with a long order
            // history. Same rows: one per order row reached, its items' sums, kept while the
            // quantity is positive. Items without IPI add nothing to the IPI sum (a zero or a
            // null term) and skip its numeric arithmetic, the larger part of the read.
            c[1] = QStringLiteral("CAST(COALESCE(I.VALOR, 0) AS DOUBLE PRECISION) AS VALOR,");
            c[2] = QStringLiteral("CAST(COALESCE(I.VAL_IPI, 0) AS DOUBLE PRECISION) AS VAL_IPI");
            c << QStringLiteral("CROSS JOIN LATERAL (SELECT SUM(PED_ITEN.QTDE * PED_ITEN.PRECO) AS VALOR,")
              << QStringLiteral("SUM(((PED_ITEN.QTDE * PED_ITEN.PRECO)/100)*PED_ITEN.IPI) "
                                "FILTER (WHERE PED_ITEN.IPI <> 0) AS VAL_IPI,")
              << QStringLiteral("SUM(PED_ITEN.QTDE) AS QTDE FROM ") + itens +
                     QStringLiteral(" PED_ITEN WHERE PED_ITEN.NUMERO = PEDIDO.NUMERO) I");
        } else {
            c << QStringLiteral("LEFT JOIN ") + itens +
                     QStringLiteral(" PED_ITEN ON PED_ITEN.NUMERO = PEDIDO.NUMERO");
        }
        if (entidade.isEmpty()) c << QStringLiteral("WHERE PEDIDO.CODCLI = ") + l.codigo(param, sCodCli);
        else
            c << QStringLiteral("WHERE ") +
                     l.mesmoCNPJ(QStringLiteral("PEDIDO.CODCLI"), entidade, param, cnpj);
        if (porPedido) c << QStringLiteral("AND I.QTDE > 0");
        else
            c << QStringLiteral("GROUP BY PEDIDO.PER_DESC, PEDIDO.NUMERO")
              << QStringLiteral("HAVING SUM(PED_ITEN.QTDE) > 0");
        return c;
    };

    bool todas = fin90 == QLatin1String("S") && !b.dm.ExisteTabArqLocalERP(QStringLiteral("PEDIDO"));
    if (todas) {
        cnpj = cliente ? cliente->cnpj : leClienteFinanceiro(b, sCodCli).cnpj;
        if (cnpj.isEmpty()) todas = false;
    }
    const QList<QStringList> partes = partesPorEmpresa(
        b, todas, QStringLiteral("PED_CLI"), [&](const auto& tabela, const QString& p, bool propria) {
            return parte(tabela(QStringLiteral("PEDIDO")), tabela(QStringLiteral("PED_ITEN")),
                         propria ? QString() : tabela(QStringLiteral("ENTIDADE")), p);
        });
    // Per order: value + IPI, less its discount per cent, in the order's own double arithmetic.
    l.coluna(
        QStringLiteral("PEDIDOS"),
        QStringList{QStringLiteral("(SELECT SUM((X.VALOR + X.VAL_IPI) - (X.VALOR + X.VAL_IPI) * X.PER_DESC "
                                   "/ 100) FROM (")} +
            derivada(partes));
}

// Column ULTIMA: the latest issue date of the client's receivables of status "N" over the
// companies, 01/01/1980 when there is none.
void leUltimaEmissao(const Bases& b, LeituraRegras& l, const QString& sCliente,
                     const ClienteFinanceiro& cliente)
{
    const auto parte = [&](const QString& receber, const QString& entidade, const QString& param) {
        return QStringList{
            QStringLiteral("SELECT CAST(COALESCE(MAX(RECEBER.DT_EMISSAO), '01/01/1980') AS DATE) DT_EMISSAO"),
            QStringLiteral("FROM ") + receber + QStringLiteral(" RECEBER"),
            QStringLiteral("INNER JOIN ") + entidade +
                QStringLiteral(" ENTIDADE ON ENTIDADE.CODCLI = RECEBER.CODCLI"),
            QStringLiteral("WHERE ") +
                condicaoCliente(l, QStringLiteral("RECEBER.CODCLI"), sCliente, cliente, param, entidade),
            QStringLiteral("AND RECEBER.STATUS = 'N'")};
    };
    const bool todas = !cliente.cnpj.isEmpty() && !b.dm.ExisteTabArqLocalERP(QStringLiteral("RECEBER"));
    const QList<QStringList> partes = partesPorEmpresa(
        b, todas, QStringLiteral("ULT_CLI"), [&](const auto& tabela, const QString& p, bool) {
            return parte(tabela(QStringLiteral("RECEBER")), tabela(QStringLiteral("ENTIDADE")), p);
        });
    l.coluna(QStringLiteral("ULTIMA"),
             QStringList{QStringLiteral("(SELECT MAX(X.DT_EMISSAO) FROM (")} + derivada(partes));
}

double numero(TVZQuery& q, const char* coluna)
{
    return q.fieldByName(QLatin1String(coluna))->asFloat(); // null: 0
}

// LimiteCreditoERP on the sums read.
bool cobreLimite(const QString& sTipo, double vValorPedido, const ClienteFinanceiro& cliente,
                 double pedidosERP, double aberto)
{
    const double pedidos = sTipo == QLatin1String("P") ? pedidosERP + vValorPedido : 0.0;
    const double limite = cliente.credito.isNull() ? 0.0 : cliente.credito.toDouble();
    const double valor = sTipo == QLatin1String("F") ? aberto + vValorPedido : aberto + pedidos;
    return !(limite < valor - kFolgaValor);
}

bool limiteCredito(const Bases& b, const QString& sTipo, const QString& sCodCli, double vValorPedido,
                   const ClienteFinanceiro& cliente)
{
    LeituraRegras l(b);
    const bool comPedidos = sTipo == QLatin1String("P");
    if (comPedidos) lePedidos(b, l, sCodCli, &cliente);
    leAberto(b, l, sCodCli, cliente);
    TVZQuery& q = l.abre();
    return cobreLimite(sTipo, vValorPedido, cliente, comPedidos ? numero(q, "PEDIDOS") : 0.0,
                       numero(q, "ABERTO"));
}

// Which of rules 2 to 5 are on (company parameters; a send batch reads them once).
struct RegrasLigadas {
    bool atraso = false;
    bool semDuplicatas = false;
    bool limite = false;
    int maxDias = 0; // rule 5 when above 0
};

RegrasLigadas regrasLigadas(const Bases& b)
{
    RegrasLigadas r;
    r.atraso = b.dm.BuscaParametro(kVEN30BloqueiaAtraso) == QLatin1String("S");
    r.semDuplicatas = b.dm.BuscaParametro(kVEN40BloqueiaSemDuplicata) == QLatin1String("S");
    r.limite = b.dm.BuscaParametro(kVEN50BloqueiaLimite) == QLatin1String("S");
    r.maxDias = inteiroDoParametro(b.dm.BuscaParametro(kVEN240DiasUltimaDuplicata));
    return r;
}

// The values rules 2 to 5 read, as columns of `l`; `comPedidos` false leaves out the client's
// ERP orders (known to the caller).
void colunasRegras(const Bases& b, LeituraRegras& l, const RegrasLigadas& r, const QString& sCliente,
                   const ClienteFinanceiro& cliente, bool comPedidos = true)
{
    if (r.atraso) leAtraso(b, l, sCliente, cliente);
    if (r.semDuplicatas) leDuplicatas(b, l, sCliente);
    if (r.limite) {
        if (comPedidos) lePedidos(b, l, sCliente, &cliente);
        leAberto(b, l, sCliente, cliente);
    }
    if (r.maxDias > 0) leUltimaEmissao(b, l, sCliente, cliente);
}

} // namespace

// ---- rules -----------------------------------------------------------------------------------------

bool TRegrasFinanceiras::BloqueioPedidoFinanceiroERP(const QString& sCliente, double vValorPedido,
                                                     QString& sObsBloq)
{
    const ClienteFinanceiro cliente = leClienteFinanceiro({m_dm, m_erp, m_cache}, sCliente);
    return BloqueioPedidoFinanceiroERP(sCliente, vValorPedido, sObsBloq, Value(cliente.cnpj),
                                       cliente.dtAnalise, cliente.credito);
}

bool TRegrasFinanceiras::BloqueioPedidoFinanceiroERP(const QString& sCliente, double vValorPedido,
                                                     QString& sObsBloq, const Value& vCNPJ,
                                                     const Value& vDtAnalise, const Value& vCredito)
{
    return Bloqueio(sCliente, vValorPedido, sObsBloq, vCNPJ, vDtAnalise, vCredito, nullptr);
}

bool TRegrasFinanceiras::DuplicatasAtrasoERP(const QString& sCliente)
{
    const Bases b{m_dm, m_erp, m_cache};
    LeituraRegras l(b);
    leAtraso(b, l, sCliente, leClienteFinanceiro(b, sCliente));
    return l.abre().fieldByName(QStringLiteral("ATRASO"))->asInteger() > 0;
}

double TRegrasFinanceiras::ValorEmAbertoERP(const QString& sCodCli)
{
    const Bases b{m_dm, m_erp, m_cache};
    LeituraRegras l(b);
    leAberto(b, l, sCodCli, leClienteFinanceiro(b, sCodCli));
    return numero(l.abre(), "ABERTO");
}

double TRegrasFinanceiras::ValorPedidosERP(const QString& sCodCli)
{
    const Bases b{m_dm, m_erp, m_cache};
    LeituraRegras l(b);
    lePedidos(b, l, sCodCli, nullptr);
    return numero(l.abre(), "PEDIDOS");
}

bool TRegrasFinanceiras::LimiteCreditoERP(const QString& sTipo, const QString& sCodCli, double vValorPedido)
{
    const Bases b{m_dm, m_erp, m_cache};
    return limiteCredito(b, sTipo, sCodCli, vValorPedido, leClienteFinanceiro(b, sCodCli));
}

TRegrasFinanceiras::ColunasRegras TRegrasFinanceiras::ColunasDaLeituraDoCliente(const QString& aliasCliente,
                                                                                bool comPedidos,
                                                                                const CodigosDoCNPJ& codigos)
{
    const Bases b{m_dm, m_erp, m_cache};
    // The client row read has a CNPJ (it was found by its digits).
    ClienteFinanceiro cliente;
    cliente.cnpj = QStringLiteral("-");
    LeituraRegras l(b, aliasCliente + QStringLiteral(".CODCLI"),
                    QStringLiteral("REPLACE(") + aliasCliente + QStringLiteral(".CNPJ, ' ', '')"), codigos);
    colunasRegras(b, l, regrasLigadas(b), QString(), cliente, comPedidos);
    return {l.colunas(), l.datas(), l.textos()};
}

bool TRegrasFinanceiras::Bloqueio(const QString& sCliente, double vValorPedido, QString& sObsBloq,
                                  const Value& vCNPJ, const Value& vDtAnalise, const Value& vCredito,
                                  TVZQuery* lidos, std::optional<double>* pedidos)
{
    const Bases b{m_dm, m_erp, m_cache};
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
        sObsBloq = envio::lembra(b.cache ? &b.cache->textos : nullptr,
                                 QStringLiteral("MENSAGEM|") + b.dm.EmpresaPat() + u'|' + regra, [&] {
                                     const QVariant cod = b.dm.BuscaValorERPPar(
                                         QStringLiteral("MENSAGEM"), QStringLiteral("PADRAO"),
                                         QStringLiteral("CODMEN"), {Value(regra)});
                                     return Value::fromVariant(cod).toString();
                                 });
    };

    // 1: credit analysis older than "VEN" 60 days.
    if (!cliente.dtAnalise.isNull()) {
        const QDate analise = cliente.dtAnalise.toDate();
        if (analise.isValid() && cliente.dtAnalise.toDelphiDateTime() > 0) {
            const int dias = inteiroDoParametro(b.dm.BuscaParametro(kVEN60DiasAnaliseCredito));
            if (hoje > analise.addDays(dias)) aplica(QStringLiteral("1"));
        }
    }

    // 2 to 5 read what they need in one statement (or come read with the client's row).
    const RegrasLigadas regras = regrasLigadas(b);
    LeituraRegras leitura(b);
    TVZQuery* q = lidos;
    const bool pedidosConhecidos = pedidos && pedidos->has_value();
    if (!q) {
        colunasRegras(b, leitura, regras, sCliente, cliente, !pedidosConhecidos);
        // A failing read raises like every other one: on PostgreSQL it has already rolled back
        // the caller's pending rows, which must not be followed by the rest of the transfer.
        if (!leitura.vazia()) q = &leitura.abre();
    }

    // 2: overdue open receivables.
    if (regras.atraso && q->fieldByName(QStringLiteral("ATRASO"))->asInteger() > 0)
        aplica(QStringLiteral("2"));

    // 3: no receivable at all (by client code).
    if (regras.semDuplicatas && q->fieldByName(QStringLiteral("DUPLICATAS"))->asInteger() == 0)
        aplica(QStringLiteral("3"));

    // 4: credit limit.
    if (regras.limite) {
        const double pedidosERP = pedidosConhecidos ? **pedidos : numero(*q, "PEDIDOS");
        if (pedidos) *pedidos = pedidosERP;
        if (!cobreLimite(QStringLiteral("P"), vValorPedido, cliente, pedidosERP, numero(*q, "ABERTO")))
            aplica(QStringLiteral("4"));
    }

    // 5: too long since the last receivable was issued.
    if (regras.maxDias > 0) {
        QDate ultima(1980, 1, 1);
        const Value v = q->fieldByName(QStringLiteral("ULTIMA"))->value();
        if (!v.isNull() && v.toDate() > ultima) ultima = v.toDate();
        if (regras.maxDias < ultima.daysTo(hoje)) aplica(QStringLiteral("5"));
    }

    return bloqueado;
}

int TRegrasFinanceiras::PrazoMedioPagamento(int iConfig, const QString& sCodCond)
{
    TVZQuery q;
    q.setDatabase(&m_config);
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

QString TRegrasFinanceiras::ValorItemERP(const QString& itens)
{
    return QStringLiteral("CAST(") + itens + QStringLiteral(".QTDE AS DOUBLE PRECISION) * ") + itens +
           QStringLiteral(".PRECO");
}

QString TRegrasFinanceiras::ValorIPIItemERP(const QString& itens)
{
    return ValorItemERP(itens) + QStringLiteral(" / 100 * ") + itens + QStringLiteral(".IPI");
}

} // namespace vz
