// The configuration wizard on generated data (QT_QPA_PLATFORM=offscreen):
//   steps    step 1 with 1,000 configurations; steps 2, 3, 4 and 7 of a configuration with 200
//            representatives, 5,000 products and 20 price tables (ERP on Firebird embedded); each
//            show beside the bare reads of the same rows into vectors
//   clients  "Atualizar Clientes" with 5,000 ERP clients x 2 contacts, every client new
//   prices   "Atualizar Preços" with 5,000 products x 5 tables (two quantity bands each, one price)
// The two refreshes run on every ERP server set up here (scripts/test-servers.sh) against a
// Firebird embedded configuration database, each beside the bare driver statements that read the
// same rows and do the same writes in one transaction.
// Usage: bench_wizard [rounds]
#include "BenchCompare.h"

#include "app/Screens.h"
#include "app/UntMensagem.h"
#include "app/wizard/UntCadConfigRep.h"
#include "app/wizard/UntColecao.h"
#include "app/wizard/UntCondicao.h"
#include "app/wizard/UntConfigInicial.h"
#include "app/wizard/UntCotas.h"
#include "app/wizard/UntPrincipal.h"
#include "datamodule/UntDMConfig.h"
#include "platform/sql/Driver.h"
#include "platform/ui/Dialogs.h"
#include "support/TestDataModule.h"

#include <QApplication>
#include <QDir>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace vz;

namespace {

// Sizes of the generated data: 200 representatives, 5,000 clients, 5,000 products and 20
// configuration price tables, of which the first 5 carry ERP prices. The benchmark titles in main
// quote these numbers as text, so the titles must change with them.
constexpr int kReps = 200, kClientes = 5000, kProdutos = 5000, kTabelas = 20, kTabelasPreco = 5;

// Representative code: "R" followed by the index padded to four digits, so rep(7) is "R0007". The
// ERP data, the configuration data and the bare reads all build codes here, so the codes agree on
// every side.
QString rep(int i)
{
    return QStringLiteral("R%1").arg(i, 4, 10, QLatin1Char('0'));
}
QString produto(int i)
{
    return QStringLiteral("P%1").arg(i, 5, 10, QLatin1Char('0'));
}
// Price table code from a 0-based index shifted by one: tabela(0) is "T01" and tabela(19) is
// "T20". The ERP prices, the ERP regions and the configuration tables all come from this function.
QString tabela(int i)
{
    return QStringLiteral("T%1").arg(i + 1, 2, 10, QLatin1Char('0'));
}

// "?" or "$n" for the n-th parameter (1-based) of the connection.
QString marca(sql::Connection& c, int n)
{
    // The style comes from the driver of c, so one statement text runs unchanged on every server.
    // marca(c, 3) gives "$3" on a numbering driver and "?" otherwise, where position is implied by
    // order.
    return c.placeholderStyle() == sql::PlaceholderStyle::DollarNumber ? QStringLiteral("$%1").arg(n)
                                                                       : QStringLiteral("?");
}

// Prepares sql once and runs it once per row of linhas, binding each row's values to parameters 0,
// 1, ... in order. Each row must hold one value per marker, and an empty linhas executes nothing.
// Transactions are left to the caller.
void executa(sql::Connection& c, const QString& sql, const std::vector<std::vector<Value>>& linhas)
{
    auto st = c.prepare(sql);
    for (const auto& l : linhas) {
        for (std::size_t i = 0; i < l.size(); ++i) st->setParam(int(i), l[i]);
        st->execute();
    }
}

// Comma-joined markers for n consecutive parameters starting at primeiro (1-based). For example,
// lista(c, 4, 3) gives "$4, $5, $6" or "?, ?, ?". Callers pass the matching values in the same
// order.
QString lista(sql::Connection& c, int primeiro, int n)
{
    QStringList l;
    for (int i = 0; i < n; ++i) l << marca(c, primeiro + i);
    return l.join(QStringLiteral(", "));
}

// Prepares sql, binds pars in order, executes it and fetches every row into memory. If nothing
// matches, it returns an empty vector, so callers that index at(0) use it only for aggregates that
// yield one row.
std::vector<std::vector<Value>> le(sql::Connection& c, const QString& sql,
                                   const std::vector<Value>& pars = {})
{
    auto st = c.prepare(sql);
    for (std::size_t i = 0; i < pars.size(); ++i) st->setParam(int(i), pars[i]);
    st->execute();
    std::vector<std::vector<Value>> out;
    // fetch refills this one buffer on each call and returns false after the last row. push_back
    // copies the buffer, so the stored rows are independent of it.
    std::vector<Value> row;
    while (st->fetch(row)) out.push_back(row);
    return out;
}

// The ERP's generated rows: representatives, clients with two contacts, products priced in five
// tables (size band NORM).
void enche(const sql::ConnectionParams& p)
{
    // Loads the base ERP fixture first. The generated rows then go in on a connection of their
    // own, in one transaction committed at the end.
    vztest::loadErpFixture(p);
    auto c = sql::Connection::connect(p);
    c->startTransaction();
    std::vector<std::vector<Value>> l;
    for (int i = 0; i < kReps; ++i)
        l.push_back({Value(rep(i)), Value(QStringLiteral("Representante Número %1 Ltda").arg(i))});
    // The statement text is built with this connection's markers, so it runs unchanged on every
    // server style; it inserts 200 rows, one per representative.
    executa(*c,
            QStringLiteral("INSERT INTO REPRESEN_001 (CODREP, NOME, ATIVO) VALUES (%1, %2, 'S')")
                .arg(marca(*c, 1), marca(*c, 2)),
            l);
    l.clear();
    std::vector<std::vector<Value>> contatos;
    for (int i = 0; i < kClientes; ++i) {
        // Client code: "9" followed by five padded digits, so client 12 is "900012". Client i
        // belongs to representative i % 200, so each representative gets 25 clients.
        const QString cod = QStringLiteral("9%1").arg(i, 5, 10, QLatin1Char('0'));
        l.push_back({Value(cod), Value(rep(i % kReps)),
                     Value(QStringLiteral("Cliente Gerado São %1 Ltda").arg(i)),
                     Value(QStringLiteral("%1/0001-00").arg(i, 8, 10, QLatin1Char('0')))});
        // Two contacts per client, 10,000 rows in all, tied to the client by its code.
        for (int k = 1; k <= 2; ++k)
            contatos.push_back({Value(cod), Value(QStringLiteral("Contato %1 do cliente %2").arg(k).arg(i))});
    }
    // Clients are typed 'C' and active 'S', which passes the TIPO_ENTIDADE and ATIVO filters of
    // clientesBare. The CNPJ is different for each client; client 12, for example, gets
    // "00000012/0001-00".
    executa(*c,
            QStringLiteral(
                "INSERT INTO ENTIDADE_001 (CODCLI, CODREP, NOME, FANTASIA, TIPO_ENTIDADE, TIPO, CNPJ, "
                "ENDERECO, NUM_END, BAIRRO, CEP, TELEFONE, EMAIL, DIAS, ATIVO, BLOQUEIO) VALUES (%1, %2, "
                "%3, 'Fantasia', 'C', '2', %4, 'Rua das Flores', '100', 'Centro', '90010150', "
                "'(51) 3333-4444', 'compras@cliente.com.br', 28, 'S', 'N')")
                .arg(marca(*c, 1), marca(*c, 2), marca(*c, 3), marca(*c, 4)),
            l);
    executa(*c,
            QStringLiteral("INSERT INTO CONTATO_001 (CODCLI, TIPO, NOME, FONE, EMAIL) VALUES (%1, '1', %2, "
                           "'(51) 99999-0000', 'contato@cliente.com.br')")
                .arg(marca(*c, 1), marca(*c, 2)),
            contatos);
    l.clear();
    std::vector<std::vector<Value>> precos;
    // Each product gets one price per priced table: 10 + (i % 100) + t. Product 142 in table index
    // 3 ("T04") therefore costs 10 + 42 + 3 = 55, and there are 25,000 price rows in all.
    for (int i = 0; i < kProdutos; ++i) {
        l.push_back({Value(produto(i)), Value(QStringLiteral("Produto Gerado Número %1").arg(i))});
        for (int t = 0; t < kTabelasPreco; ++t)
            precos.push_back({Value(produto(i)), Value(tabela(t)), Value(10.0 + i % 100 + t)});
    }
    // Every product is active and in collection '0001'. That is the collection encheConfig
    // registers and the one precosBare's ERP read filters on.
    executa(
        *c,
        QStringLiteral("INSERT INTO PRODUTO_001 (CODIGO, DESCRICAO, COLECAO, PESO, ATIVO) VALUES (%1, %2, "
                       "'0001', 1, 'S')")
            .arg(marca(*c, 1), marca(*c, 2)),
        l);
    // ERP prices are type 'P' with size band NORM, the same band as the configuration's
    // TABPRE_PRODUTO rows. This lets precosBare's product|table|band keys match.
    executa(*c,
            QStringLiteral(
                "INSERT INTO TABPRECO_001 (CODIGO, REGIAO, TIPO, FAIXA_PRECO, PRECO_00) VALUES (%1, %2, "
                "'P', 'NORM', %3)")
                .arg(marca(*c, 1), marca(*c, 2), marca(*c, 3)),
            precos);
    l.clear();
    // All 20 table codes are registered as ERP regions, although only the first five have prices.
    for (int t = 0; t < kTabelas; ++t) l.push_back({Value(tabela(t))});
    executa(*c,
            QStringLiteral(
                "INSERT INTO REGIAO_001 (REGIAO, DESCRICAO, PADRAO, LIBERADO) VALUES (%1, 'Tabela', 'N', "
                "'S')")
                .arg(marca(*c, 1)),
            l);
    c->commit();
}

// The configuration database: 1,000 configurations, the big one last (its code returned).
int encheConfig(const sql::ConnectionParams& cfg)
{
    // Markers are written as "?" directly, because this function is only run on the embedded
    // Firebird configuration file created in main.
    auto c = sql::Connection::connect(cfg);
    c->startTransaction();
    std::vector<std::vector<Value>> l;
    // The 1,000 configurations are inserted and committed before the code is read back.
    for (int i = 0; i < 1000; ++i) l.push_back({Value(QStringLiteral("Configuração %1").arg(i))});
    executa(*c,
            QStringLiteral("INSERT INTO CONFIG (CONF_DESCRICAO, CONF_EMPPAT, CONF_IDTPITEM, CONF_IDCONVERTE, "
                           "CONF_DTDEENTREGA, CONF_DTATEENTREGA) VALUES (?, '_001', 'P', 'N', '2026-01-01', "
                           "'2026-12-31')"),
            l);
    c->commit();
    // The last configuration's code is taken as MAX(CONF_CODIGO), the highest code after the
    // inserts. MAX yields one row, so at(0).at(0) exists. Every row below attaches to this code.
    const int codigo =
        int(le(*c, QStringLiteral("SELECT MAX(CONF_CODIGO) FROM CONFIG")).at(0).at(0).toInt64());
    c->startTransaction();
    l.clear();
    // The same list of 200 codes feeds two statements: the REPRESEN users, and their links to this
    // configuration in CONFIG_REPRES.
    for (int i = 0; i < kReps; ++i) l.push_back({Value(rep(i))});
    executa(*c,
            QStringLiteral(
                "INSERT INTO REPRESEN (CODREP, NMUSUARIO, DSSENHA, NMREPRESENTANTE, IDATIVO) VALUES (?, "
                "'u', 'x', 'r', 'S')"),
            l);
    // The configuration code is written into the text with arg, leaving the representative as the
    // only parameter.
    executa(*c, QStringLiteral("INSERT INTO CONFIG_REPRES (CONF_CODIGO, CODREP) VALUES (%1, ?)").arg(codigo),
            l);
    // One collection, '0001', matching the ERP products' collection, followed by one payment
    // condition.
    c->executeImmediate(
        QStringLiteral("INSERT INTO COLECAO (COL_CONFIG, COL_COLECAO, COL_DESCRICAO) VALUES (%1, "
                       "'0001', 'Verão 2025')")
            .arg(codigo));
    c->executeImmediate(
        QStringLiteral("INSERT INTO CONDICAO (COND_CONF, COND_CODCOND, COND_TAXA) VALUES (%1, 2, 2.5)")
            .arg(codigo));
    l.clear();
    for (int t = 0; t < kTabelas; ++t) l.push_back({Value(tabela(t))});
    executa(*c,
            QStringLiteral(
                "INSERT INTO TABPRECO (TABP_CONFIG, TABP_REGIAO, TABP_DESCRICAO) VALUES (%1, ?, 'Tabela')")
                .arg(codigo),
            l);
    l.clear();
    // Two quantity bands per product and priced table: band 1 covers 0 to 500 and band 2 covers
    // 501 to 999999, both at price 1. That makes 5,000 x 5 x 2 = 50,000 rows, and each
    // product/table/NORM combination starts with equal prices.
    for (int i = 0; i < kProdutos; ++i)
        for (int t = 0; t < kTabelasPreco; ++t)
            for (int f = 1; f <= 2; ++f)
                l.push_back({Value(produto(i)), Value(tabela(t)), Value(qint64(f)),
                             Value(qint64(f == 1 ? 0 : 501)), Value(qint64(f == 1 ? 500 : 999999))});
    executa(*c,
            QStringLiteral(
                "INSERT INTO TABPRE_PRODUTO (PREC_CONFIG, PREC_PRODUTO, PREC_TABELA, PREC_FAIXA_TAM, "
                "PREC_GRUPO_COR, PREC_FAIXA, PREC_QTDMINIMA, PREC_QTDMAXIMA, PREC_PRECO, PREC_PRECO_ORI) "
                "VALUES (%1, ?, ?, 'NORM', 'UU', ?, ?, ?, 1, 1)")
                .arg(codigo),
            l);
    l.clear();
    // 5,000 configuration products with the description 'antiga', which the price refresh
    // overwrites from the ERP.
    for (int i = 0; i < kProdutos; ++i) l.push_back({Value(produto(i))});
    executa(*c,
            QStringLiteral("INSERT INTO PRODUTO (PROD_CONF, PROD_CODI, PROD_DESC) VALUES (%1, ?, 'antiga')")
                .arg(codigo),
            l);
    c->commit();
    return codigo;
}

// The bare statements of "Atualizar Clientes": the same reads and the same inserts.
void clientesBare(sql::Connection& erp, sql::Connection& cfg, const QStringList& reps)
{
    // The representative codes are repeated, so that the first 2n values fill the two IN lists of
    // one statement (markers 1..n and n+1..2n). The first n values fill a single list.
    std::vector<Value> pars;
    for (int k = 0; k < 4; ++k)
        for (const QString& r : reps) pars.push_back(Value(r));
    const int n = int(reps.size());
    // The column list is shared by both halves of the union. %1 picks which CODREP is reported,
    // the client's own or the one from CLI_COM_001, and it lands at index 16 of each row.
    const QString cols = QStringLiteral(
        "CLI.CODCLI, CLI.NOME, CLI.INSCRICAO, CLI.CNPJ, CLI.ENDERECO, CLI.BAIRRO, CLI.FANTASIA, "
        "CLI.TELEFONE, CLI.EMAIL, CLI.NUM_END, CLI.COMPLEMENTO, CLI.TIPO, CLI.CEP, CID.COD_EST, "
        "CLI.DATA_CAD, CID.NOME_CID, %1 AS CODREP, CLI.OBS, CLI.DIAS, CLI.ATIVO, CLI.BLOQUEIO");
    const QString joins =
        QStringLiteral(" LEFT JOIN CADCEP_001 CEPS ON (CLI.CEP = CEPS.CEP) LEFT JOIN CIDADE_001 CID "
                       "ON (CEPS.COD_CID = CID.COD_CID) WHERE (CLI.TIPO_ENTIDADE IN ('C','CF')) ");
    // Reads the clients of the given representatives, either directly or through CLI_COM_001. With
    // UNION ALL, a client reachable both ways comes back once per representative code. The key
    // check below handles such repeats.
    const auto clientes = le(
        erp,
        QStringLiteral("SELECT ") + cols.arg(QStringLiteral("CLI.CODREP")) +
            QStringLiteral(" FROM ENTIDADE_001 CLI") + joins + QStringLiteral("AND (CLI.CODREP IN (") +
            lista(erp, 1, n) + QStringLiteral(")) UNION ALL SELECT ") +
            cols.arg(QStringLiteral("COM.CODREP")) +
            QStringLiteral(" FROM CLI_COM_001 COM INNER JOIN ENTIDADE_001 CLI ON (CLI.CODCLI = COM.CODCLI)") +
            joins + QStringLiteral("AND (COM.CODREP IN (") + lista(erp, n + 1, n) + QStringLiteral("))"),
        std::vector<Value>(pars.begin(), pars.begin() + 2 * n));
    // Contacts with a name of the same clients, read in one statement and grouped by client
    // afterwards instead of queried per client.
    const auto contatos =
        le(erp,
           QStringLiteral(
               "SELECT CT.CODCLI, CT.NOME, CT.FONE, CT.EMAIL, CT.DT_NASC, CT.TIPO, CT.OBS, CT.TEXTO FROM "
               "CONTATO_001 CT WHERE CT.CODCLI IN (SELECT CLI.CODCLI FROM ENTIDADE_001 CLI WHERE CLI.CODREP "
               "IN (") +
               lista(erp, 1, n) +
               QStringLiteral(") UNION SELECT COM.CODCLI FROM CLI_COM_001 COM WHERE COM.CODREP IN (") +
               lista(erp, n + 1, n) + QStringLiteral(")) AND (CT.NOME IS NOT NULL)"),
           std::vector<Value>(pars.begin(), pars.begin() + 2 * n));
    // Groups contact rows by CODCLI. The pointers point into contatos, which is const and never
    // changes afterwards, so they stay valid through the insert loop.
    QHash<QString, std::vector<const std::vector<Value>*>> porCliente;
    for (const auto& ct : contatos) porCliente[ct[0].toString()].push_back(&ct);
    // The configuration reads and inserts share one transaction, committed after the last contact.
    cfg.startTransaction();
    const auto existentes =
        le(cfg,
           QStringLiteral("SELECT CLI_CODREP, CLI_CNPJ FROM CLIENTE WHERE CLI_CODREP IN (") +
               lista(cfg, 1, n) + QStringLiteral(")"),
           std::vector<Value>(pars.begin(), pars.begin() + n));
    // Existing clients are keyed "CODREP|CNPJ"; a fetched client whose key is already present is
    // not inserted.
    QSet<QString> tem;
    for (const auto& e : existentes) tem.insert(e[0].toString() + u'|' + e[1].toString());
    const auto maximo = le(cfg, QStringLiteral("SELECT MAX(CLI_CODI) FROM CLIENTE"));
    // The next code follows the highest existing one, or is 1 when the table is empty. For
    // example, a maximum of "00041" gives 42, which is stored as "00042".
    qint64 proximo = maximo.at(0).at(0).isNull() ? 1 : maximo.at(0).at(0).toString().toLongLong() + 1;
    auto ins = cfg.prepare(QStringLiteral("INSERT INTO CLIENTE (CLI_CODI, CLI_NOME, CLI_FANT, CLI_CNPJ, "
                                          "CLI_IEST, CLI_TELE, CLI_MAIL, CLI_ENDE, "
                                          "CLI_NEND, CLI_COMP, CLI_BAIR, CLI_TIPO, CLI_CEP, CLI_UF, "
                                          "CLI_DTCA, CLI_CODCLIREP, CLI_CODREP, CLI_IDENVIADO, "
                                          "CLI_CODCLIERP, CLI_NOMCID, CLI_OBSERVACAO, CLI_NRDIAS, "
                                          "CLI_IDSTATUS) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                          "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    auto cont = cfg.prepare(
        QStringLiteral("INSERT INTO CONTATO_CLI (CONT_CCLI, CONT_ITEM, CONT_NOME, CONT_FONE, "
                       "CONT_MAIL, CONT_NASC, CONT_TIPO, CONT_TEXT, CONT_OBS) VALUES (?, ?, ?, ?, "
                       "?, ?, ?, ?, ?)"));
    // For each fetched row, the key is the representative (index 16) plus the CNPJ (index 3). The
    // row is skipped if the key exists or ATIVO (index 19) is not "S". Adding the key also drops a
    // later row for the same pair in this fetch.
    for (const auto& r : clientes) {
        const QString k = r[16].toString() + u'|' + r[3].toString();
        if (tem.contains(k) || r[19].toString() != QLatin1String("S")) continue;
        tem.insert(k);
        // Codes are padded to five digits, so proximo 1 becomes "00001"; the post-increment moves
        // the counter on for the next client.
        const Value codi(QStringLiteral("%1").arg(proximo++, 5, 10, QLatin1Char('0')));
        // Values in the INSERT's column order, taken from the select's indexes. For example,
        // CLI_FANT comes from FANTASIA (6), CLI_IEST from INSCRICAO (2) and CLI_CODCLIERP from the
        // ERP code (0). CLI_CODCLIREP is empty and CLI_IDENVIADO is "N".
        const std::vector<Value> v = {codi,
                                      r[1],
                                      r[6],
                                      r[3],
                                      r[2],
                                      r[7],
                                      r[8],
                                      r[4],
                                      r[9],
                                      r[10],
                                      r[5],
                                      r[11],
                                      r[12],
                                      r[13],
                                      r[14],
                                      Value(QString()),
                                      r[16],
                                      Value(QStringLiteral("N")),
                                      r[0],
                                      r[15],
                                      r[17],
                                      r[18],
                                      Value(QStringLiteral("S"))};
        for (std::size_t i = 0; i < v.size(); ++i) ins->setParam(int(i), v[i]);
        ins->execute();
        qint64 item = 0;
        // The client's contacts are numbered from 1 for each client. TEXTO (7) comes before OBS
        // (6) to follow the insert's CONT_TEXT, CONT_OBS order. A client without contacts gets an
        // empty list from value() and inserts none.
        for (const auto* ct : porCliente.value(r[0].toString())) {
            const std::vector<Value> w = {codi,     Value(++item), (*ct)[1], (*ct)[2], (*ct)[3],
                                          (*ct)[4], (*ct)[5],      (*ct)[7], (*ct)[6]};
            for (std::size_t i = 0; i < w.size(); ++i) cont->setParam(int(i), w[i]);
            cont->execute();
        }
    }
    cfg.commit();
}

// The bare statements of "Atualizar Preços": the same reads and the same updates.
void precosBare(sql::Connection& erp, sql::Connection& cfg, int codigo, const QStringList& tabelas)
{
    // The table codes become parameters. In p2 the configuration code comes first, so the IN list
    // markers start at 2.
    const int n = int(tabelas.size());
    std::vector<Value> pars;
    for (const QString& t : tabelas) pars.push_back(Value(t));
    cfg.startTransaction();
    std::vector<Value> p2 = {Value(qint64(codigo))};
    p2.insert(p2.end(), pars.begin(), pars.end());
    // Selects the distinct product/table/band combinations of this configuration where no row with
    // the same product, table and band has a different price (QTDE_ALT_PROD = 0). Only these
    // combinations get new prices.
    const auto combos = le(
        cfg,
        QStringLiteral(
            "SELECT DISTINCT CODIGO, TABELA, FAIXA_TAM, QTDE_ALT_PROD FROM (SELECT TABPRE_PROD.PREC_PRODUTO "
            "AS "
            "CODIGO, TABPRE_PROD.PREC_TABELA AS TABELA, TABPRE_PROD.PREC_FAIXA_TAM AS FAIXA_TAM, (SELECT "
            "COUNT(TABPROD.PREC_PRODUTO) AS COD FROM TABPRE_PRODUTO TABPROD WHERE TABPROD.PREC_CONFIG = "
            "TABPRE_PROD.PREC_CONFIG AND TABPROD.PREC_TABELA = TABPRE_PROD.PREC_TABELA AND "
            "TABPROD.PREC_PRODUTO = TABPRE_PROD.PREC_PRODUTO AND TABPROD.PREC_FAIXA_TAM = "
            "TABPRE_PROD.PREC_FAIXA_TAM AND TABPROD.PREC_PRECO <> TABPRE_PROD.PREC_PRECO) AS QTDE_ALT_PROD "
            "FROM TABPRE_PRODUTO TABPRE_PROD WHERE TABPRE_PROD.PREC_CONFIG = ? AND TABPRE_PROD.PREC_TABELA "
            "IN (") +
            lista(cfg, 2, n) + QStringLiteral(")) X WHERE QTDE_ALT_PROD = 0"),
        p2);
    // Keys "product|table|band" of the combinations that may be repriced.
    QSet<QString> tem;
    for (const auto& c : combos)
        tem.insert(c[0].toString() + u'|' + c[1].toString() + u'|' + c[2].toString());
    // In the ERP read, the tables take markers 1..n and the collection '0001' comes last, at
    // marker n+1.
    std::vector<Value> p3 = pars;
    p3.push_back(Value(QStringLiteral("0001")));
    // ERP price rows: 0 CODIGO, 1 DESCRICAO, 2 PRECO_00, 3 REGIAO, 4 PESO fixed at 1.00, and 5 the
    // band. A null or blank ERP band is read as 'UU'.
    const auto erpRows = le(
        erp,
        QStringLiteral(
            "SELECT DISTINCT TABPRECO.CODIGO, PRODUTO.DESCRICAO, TABPRECO.PRECO_00, TABPRECO.REGIAO, 1.00 AS "
            "PESO, CASE WHEN ((TRIM(FAIXA_PRECO.CODIGO) IS NULL) OR (TRIM(FAIXA_PRECO.CODIGO) = '')) THEN "
            "'UU' ELSE FAIXA_PRECO.CODIGO END AS FAIXA_TAM FROM TABPRECO_001 TABPRECO INNER JOIN "
            "PRODUTO_001 PRODUTO ON (TABPRECO.CODIGO = PRODUTO.CODIGO) INNER JOIN COLECAO_001 COLECAO ON "
            "(PRODUTO.COLECAO = COLECAO.CODIGO) LEFT JOIN FAIXA_PRECO_001 FAIXA_PRECO ON "
            "(TABPRECO.FAIXA_PRECO = FAIXA_PRECO.CODIGO) WHERE TABPRECO.REGIAO IN (") +
            lista(erp, 1, n) + QStringLiteral(") AND PRODUTO.COLECAO IN (") + marca(erp, n + 1) +
            QStringLiteral(") AND PRODUTO.ATIVO = 'S' AND TABPRECO.TIPO = 'P'"),
        p3);
    auto desc =
        cfg.prepare(QStringLiteral("UPDATE PRODUTO SET PROD_DESC = ? WHERE PROD_CONF = ? AND PROD_CODI = ?"));
    auto upd = cfg.prepare(
        QStringLiteral("UPDATE TABPRE_PRODUTO SET PREC_PRECO = ?, PREC_PRECO_ORI = ? WHERE "
                       "PREC_CONFIG = ? AND PREC_PRODUTO = ? AND PREC_TABELA = ? AND PREC_FAIXA_TAM = ?"));
    // Each product's description is updated once, on its first row; rows of the same product in
    // other tables are skipped through descritos.
    QSet<QString> descritos;
    for (const auto& r : erpRows) {
        if (descritos.contains(r[0].toString())) continue;
        descritos.insert(r[0].toString());
        desc->setParam(0, r[1]);
        desc->setParam(1, Value(qint64(codigo)));
        desc->setParam(2, r[0]);
        desc->execute();
    }
    // Prices go only to combinations in tem, matching REGIAO against the table and the band.
    // PREC_PRECO is PRECO_00 x PESO and PREC_PRECO_ORI is the plain price, so 55 x 1.00 gives 55
    // for both. One UPDATE covers both quantity bands.
    for (const auto& r : erpRows) {
        if (!tem.contains(r[0].toString() + u'|' + r[3].toString() + u'|' + r[5].toString())) continue;
        upd->setParam(0, Value(r[2].toDouble() * r[4].toDouble()));
        upd->setParam(1, Value(r[2].toDouble()));
        upd->setParam(2, Value(qint64(codigo)));
        upd->setParam(3, r[0]);
        upd->setParam(4, r[3]);
        upd->setParam(5, r[5]);
        upd->execute();
    }
    cfg.commit();
}

} // namespace

int main(int argc, char** argv)
{
    // Set before QApplication is built, because Qt reads the platform when the application object
    // is constructed. Offscreen lets the wizard forms be created and shown without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The round count comes from the first argument, defaulting to 5; atoi gives 0 for text that
    // is not a number.
    const int rodadas = argc > 1 ? std::atoi(argv[1]) : 5;
    SetDMUserInterface(nullptr);
    // Messages never wait for a user here; any message is printed (a refresh should show none).
    ui::ScriptedDialogs dialogos;
    dialogos.onRequest = [](const ui::ScriptedDialogs::Request& r) {
        std::fprintf(stderr, "message: %s\n", qPrintable(r.text));
    };
    // The screens are registered and the message form created before any wizard form is shown.
    app::RegisterScreens();
    app::FmMensagem = new app::TFmMensagem;
    // A per-process temp directory, with the pid in its name, that holds one configuration file
    // per server. It is removed at the end of a run that succeeds.
    const QString tmp =
        QDir::tempPath() + QStringLiteral("/bench_wizard_%1").arg(QCoreApplication::applicationPid());
    QDir().mkpath(tmp);
    int pronto = 0;
    try {
        // The callback runs once for each ERP server with a title and its connection parameters.
        // The data, the configuration file and the data module below are built anew each time.
        vztest::forEachServer(QStringLiteral("bwiz"), [&](const char* titulo,
                                                          const sql::ConnectionParams& erp) {
            enche(erp);
            const sql::ConnectionParams cfg =
                vztest::embeddedParams(tmp + QStringLiteral("/config%1.fdb").arg(++pronto));
            vztest::createConfigDatabase(cfg, erp);
            const int codigo = encheConfig(cfg);
            // The forms reach the module through DMConfig. The pointer is cleared before modulo is
            // destroyed at the end of this callback.
            const auto modulo = vztest::newDataModule(erp, cfg);
            TDMConfig& dm = *modulo;
            DMConfig = modulo.get();
            QStringList reps, tabelas;
            for (int i = 0; i < kReps; ++i) reps << rep(i);
            for (int t = 0; t < kTabelasPreco; ++t) tabelas << tabela(t);
            std::printf("== ERP on %s\n", titulo);

            if (pronto == 1) {
                // The steps, on the first server (Firebird embedded).
                dm.SelectVZQArqLocal();
                auto* wizard = new app::TFmPrincipal;
                app::FmPrincipal = wizard;
                auto bare = [&](const QString& sql, bool erpSide) {
                    return [&, sql, erpSide] {
                        auto c = sql::Connection::connect(erpSide ? erp : cfg);
                        (void)le(*c, sql);
                    };
                };
                (void)bare;
                auto* p1 = new app::TFmConfigInicial;
                // The setup closes VZQConfigs before each round, so every timed show opens it
                // again. The bare side reads the same table in order and moves to the last row,
                // which fetches all rows.
                vzbench::compare("step 1: 1,000 configurations",
                                 {[&] { dm.VZQConfigs.close(); }, [&] { p1->FormShow(p1); }},
                                 {nullptr,
                                  [&] {
                                      TVZQuery q;
                                      q.setDatabase(&dm.VZDtConfig);
                                      q.sql().add(
                                          QStringLiteral("SELECT * FROM CONFIG ORDER BY CONF_CODIGO"));
                                      q.Open();
                                      q.last();
                                  }},
                                 rodadas);
                // Locates the large configuration and loads it for editing, so that steps 2 to 7
                // show its representatives, collection, condition and products.
                dm.VZQConfigs.locate(QStringLiteral("CONF_CODIGO"), Value(codigo));
                dm.setOpcaoSel(coAltera);
                dm.SelectVZQCadConfig(codigo);
                // Opens sql on db and walks every row, returning the count. It serves each bare
                // side and gives step 7 its row count.
                auto readAll = [&](TVZDatabase& db, const QString& sql) {
                    TVZQuery q;
                    q.setDatabase(&db);
                    q.sql().add(sql);
                    q.Open();
                    int n = 0;
                    for (q.first(); !q.eof(); q.next()) ++n;
                    return n;
                };
                app::TFmCadConfigRep* p2 = nullptr;
                // Each round's setup replaces the form and closes VZQCfgRepres, so each timed show
                // starts from a new form. The last p2 stays alive, because step 7 ticks its
                // representatives.
                vzbench::compare(
                    "step 2: 200 representatives",
                    {[&] {
                         delete p2;
                         p2 = new app::TFmCadConfigRep;
                         p2->setName(QStringLiteral("FmCadConfigRep"));
                         dm.VZQCfgRepres.close();
                     },
                     [&] { p2->FormShow(p2); }},
                    {nullptr,
                     [&] {
                         // The bare reads of step 2: ERP representatives, this configuration's
                         // links, active users, the configuration row and the ERP company.
                         readAll(dm.VZDtERP, QStringLiteral("SELECT CODREP, NOME, EMAIL FROM REPRESEN_001 "
                                                            "WHERE ATIVO = 'S' ORDER BY CODREP"));
                         readAll(dm.VZDtConfig, QStringLiteral("SELECT * FROM CONFIG_REPRES WHERE "
                                                               "CONF_CODIGO = ") +
                                                    QString::number(codigo));
                         readAll(dm.VZDtConfig, QStringLiteral("SELECT CODREP FROM REPRESEN WHERE "
                                                               "IDATIVO = 'S'"));
                         readAll(dm.VZDtConfig, QStringLiteral("SELECT * FROM CONFIG WHERE CONF_CODIGO = ") +
                                                    QString::number(codigo));
                         readAll(dm.VZDtERP, QStringLiteral("SELECT EMP_NOME, EMP_PAT FROM EMPRESA"));
                     }},
                    rodadas);
                // As in step 2, a new form is made for each round, and the bare side reads the ERP
                // collections and this configuration's collection.
                app::TFmColecao* p3 = nullptr;
                vzbench::compare(
                    "step 3: collections",
                    {[&] {
                         delete p3;
                         p3 = new app::TFmColecao;
                     },
                     [&] { p3->FormShow(p3); }},
                    {nullptr,
                     [&] {
                         readAll(dm.VZDtERP, QStringLiteral("SELECT CODIGO, DESCRICAO FROM COLECAO_001 "
                                                            "ORDER BY CODIGO"));
                         readAll(dm.VZDtConfig, QStringLiteral("SELECT * FROM COLECAO WHERE COL_CONFIG = ") +
                                                    QString::number(codigo));
                     }},
                    rodadas);
                // A new form for each round; the bare side reads the ERP conditions and the
                // configuration's conditions.
                app::TFmCondicao* p4 = nullptr;
                vzbench::compare(
                    "step 4: payment conditions",
                    {[&] {
                         delete p4;
                         p4 = new app::TFmCondicao;
                     },
                     [&] { p4->FormShow(p4); }},
                    {nullptr,
                     [&] {
                         readAll(dm.VZDtERP, QStringLiteral("SELECT * FROM CONDICAO_001 ORDER BY DESCRICAO"));
                         readAll(dm.VZDtConfig, QStringLiteral("SELECT * FROM CONDICAO WHERE COND_CONF = ") +
                                                    QString::number(codigo));
                     }},
                    rodadas);
                // Step 7 with every representative ticked on step 2.
                for (p2->CDSRepres.first(); !p2->CDSRepres.eof(); p2->CDSRepres.next()) {
                    // Each representative is put in edit mode, marked "S" in IDSELECIONADO and
                    // posted, so step 7 works with all 200.
                    p2->CDSRepres.edit();
                    p2->CDSRepres.fieldByName(QStringLiteral("IDSELECIONADO"))
                        ->setAsString(QStringLiteral("S"));
                    p2->CDSRepres.post();
                }
                auto* p7 = new app::TFmCotas;
                int linhas = 0;
                // The statement that step 7 opens is read from VZQCotas after its selection, so
                // the bare side runs exactly that text.
                dm.SelectVZQCotas();
                const QString textoCotas = dm.VZQCotas.TranslatedSQL();
                vzbench::compare(
                    "step 7: 200 representatives x 5,000 products", {nullptr, [&] { p7->FormShow(p7); }},
                    {nullptr,
                     [&] {
                         // The same statement the step opens.
                         linhas = readAll(dm.VZDtERP, textoCotas);
                         readAll(dm.VZDtConfig, QStringLiteral("SELECT * FROM COTAS WHERE COTAS_CONFIG = ") +
                                                    QString::number(codigo));
                         // The rows of the representative shown, in the grid's order.
                         std::vector<std::vector<Value>> v;
                         // Stands in for filling the grid: one five-value row for each row the
                         // statement returned, sorted by product code. Because the codes have a
                         // fixed width, text order equals index order.
                         v.reserve(std::size_t(linhas));
                         for (int p = 0; p < linhas; ++p)
                             v.push_back({Value(QStringLiteral("Verão")), Value(rep(0)), Value(produto(p)),
                                          Value(QStringLiteral("Produto")), Value(0.0)});
                         std::sort(v.begin(), v.end(), [](const auto& x, const auto& y) {
                             return x[2].toString() < y[2].toString();
                         });
                     }},
                    rodadas);
                // Prints the row count the step expects, and the number of rows its grid holds for
                // the first representative.
                std::printf("   step 7 stands for %d rows; shown for the first representative: %d\n",
                            p7->LinhasPrevistas(), p7->CDSTABPRODUTOS.recordCount());
                int proximo = 0;
                // The project side moves to the next representative and returns to the first when
                // the list is at its end. The bare side builds rows for the next code, wrapping
                // after 200 through the modulo.
                vzbench::compare("step 7: another representative shown the first time",
                                 {nullptr,
                                  [&] {
                                      if (p7->CDSRepres.eof()) p7->CDSRepres.first();
                                      p7->CDSRepres.next();
                                  }},
                                 {nullptr,
                                  [&] {
                                      std::vector<std::vector<Value>> v;
                                      v.reserve(std::size_t(linhas));
                                      ++proximo;
                                      for (int p = 0; p < linhas; ++p)
                                          v.push_back({Value(QStringLiteral("Verão")),
                                                       Value(rep(proximo % kReps)), Value(produto(p)),
                                                       Value(QStringLiteral("Produto")), Value(0.0)});
                                      std::sort(v.begin(), v.end(), [](const auto& x, const auto& y) {
                                          return x[2].toString() < y[2].toString();
                                      });
                                  }},
                                 rodadas);
                // The forms are deleted once the steps are done, the wizard last.
                delete p7;
                delete p4;
                delete p3;
                delete p2;
                delete p1;
                delete wizard;
            }

            // The two refreshes.
            dm.SelectVZQConfigs();
            // The refreshes run on every server, from a shown step 1 form with the large
            // configuration located.
            auto* p1 = new app::TFmConfigInicial;
            p1->FormShow(p1);
            dm.VZQConfigs.locate(QStringLiteral("CONF_CODIGO"), Value(codigo));
            // Emptying contacts and clients before each round makes every generated client new, so
            // each timed round inserts all of them.
            auto limpa = [&] {
                auto c = sql::Connection::connect(cfg);
                c->startTransaction();
                c->executeImmediate(QStringLiteral("DELETE FROM CONTATO_CLI"));
                c->executeImmediate(QStringLiteral("DELETE FROM CLIENTE"));
                c->commit();
            };
            // The bare connections are opened once, outside the timed work, and reused by every
            // round of both refreshes.
            auto erpBare = sql::Connection::connect(erp);
            auto cfgBare = sql::Connection::connect(cfg);
            vzbench::compare("Atualizar Clientes: 5,000 new clients x 2 contacts",
                             {limpa, [&] { p1->RefreshClients(); }},
                             {limpa, [&] { clientesBare(*erpBare, *cfgBare, reps); }}, rodadas);
            // Counts in the configuration after the rounds. The generated data alone accounts for
            // 5,000 clients and 10,000 contacts.
            std::printf("   clients %s, contacts %s\n",
                        qPrintable(QString::number(
                            le(*cfgBare, "SELECT COUNT(*) FROM CLIENTE").at(0).at(0).toInt64())),
                        qPrintable(QString::number(
                            le(*cfgBare, "SELECT COUNT(*) FROM CONTATO_CLI").at(0).at(0).toInt64())));
            // Commits on cfgBare after the counting reads, before precosBare starts its own
            // transaction on the same connection.
            cfgBare->commit();
            // Resets every configuration price to 1, so each round starts with equal bands. The
            // combination query then selects every combination, and all of them are repriced.
            auto precosIguais = [&] {
                auto c = sql::Connection::connect(cfg);
                c->startTransaction();
                c->executeImmediate(
                    QStringLiteral("UPDATE TABPRE_PRODUTO SET PREC_PRECO = 1, PREC_PRECO_ORI = 1"));
                c->commit();
            };
            // The configuration holds 20 tables, 5 of them priced.
            vzbench::compare("Atualizar Preços: 5,000 products x 5 tables",
                             {precosIguais, [&] { p1->RefreshPrices(); }},
                             {precosIguais,
                              [&] {
                                  // All 20 tables are passed. Tables T06 to T20 have no ERP
                                  // prices, so they only add markers to the IN lists and produce
                                  // no updates.
                                  QStringList todas;
                                  for (int t = 0; t < kTabelas; ++t) todas << tabela(t);
                                  precosBare(*erpBare, *cfgBare, codigo, todas);
                              }},
                             rodadas);
            delete p1;
            // Cleared while the module still exists, so the global never points at a destroyed
            // module.
            DMConfig = nullptr;
        });
    } catch (const Exception& e) {
        // Either kind of failure prints its message and ends the run with exit code 1.
        std::fprintf(stderr, "bench_wizard: %s\n", qPrintable(e.message()));
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_wizard: %s\n", e.what());
        return 1;
    }
    // Removes the temp directory and the configuration files it holds once every server has been
    // handled.
    QDir(tmp).removeRecursively();
    return 0;
}
