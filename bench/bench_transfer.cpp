// Send batch of representatives' orders into the ERP on the loopback test servers
// (scripts/test-servers.sh; source /tmp/vz-test-servers/servers.env first):
//   transfer  500 orders of 10 items (4 products each) through TEnvioPedidosERP: already-imported
//             test, order, items, header, commission and log rows with every lookup and rule,
//             configuration marks, the check after the batch; once with the financial block
//             ("VEN" 210 = 1, as the fixture seeds it) and once more (other 500 orders) without
//   bare      the same header, item, commission (2) and log rows inserted with prepared statements
//             through vz::sql::Connection, one commit per order
//   lookups   what each step of one order costs on its own, outside a batch (average of 500 calls;
//             in a batch the company parameters, regions, IPI, collections, commission rules, the
//             clients' CLI_COM rows, the ERP's companies and the block's message codes are read once
//             and every statement stays prepared; receivables and orders are read for each order)
// The configuration database is a Firebird file opened embedded, as on a workstation.
// Usage: bench_transfer [orders] [fb|pg|both]
#include "datamodule/EnvioPedidos.h"
#include "datamodule/UntDMConfig.h"
#include "platform/sql/SqlScript.h"
#include "platform/sql/firebird/FirebirdAdmin.h"
#include "support/TestDataModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>

#include <cstdio>
#include <functional>
#include <memory>

using namespace vz;
using vztest::Server;

namespace {

double ms(const std::function<void()>& f)
{
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

void die(const QString& what)
{
    std::fprintf(stderr, "%s\n", what.toUtf8().constData());
    std::exit(1);
}

const char* kSeed = R"(
INSERT INTO REPRESEN (CODREP, NMUSUARIO, DSSENHA, NMREPRESENTANTE, IDATIVO) VALUES ('00001', 'joao', 'x', 'João Carlos Pereira', 'S');
INSERT INTO CONFIG (CONF_CODIGO, CONF_DESCRICAO, CONF_EMPPAT, CONF_IDTPITEM, CONF_IDCONVERTE, CONF_DTDEENTREGA, CONF_DTATEENTREGA)
  VALUES (901, 'Verão 2025', '_001', 'P', 'N', '2000-01-01', '2050-12-31');
INSERT INTO PRODUTO (PROD_CONF, PROD_CODI, PROD_PESO, PROD_COLECAO, PROD_LINHA, PROD_MARCA, PROD_GRUPO) VALUES (901, '1001', 0.18, '0001', '00002', '0001', '001');
INSERT INTO PRODUTO (PROD_CONF, PROD_CODI, PROD_PESO, PROD_COLECAO, PROD_LINHA, PROD_MARCA, PROD_GRUPO) VALUES (901, '1002', 0.17, '0001', '00002', '0001', '001');
INSERT INTO PRODUTO (PROD_CONF, PROD_CODI, PROD_PESO, PROD_COLECAO, PROD_LINHA, PROD_MARCA, PROD_GRUPO) VALUES (901, '1003', 0.35, '0001', '00001', '0001', '003');
INSERT INTO PRODUTO (PROD_CONF, PROD_CODI, PROD_PESO, PROD_COLECAO, PROD_LINHA, PROD_MARCA, PROD_GRUPO) VALUES (901, '2001', 0.6, '0002', '00002', '0001', '004');
INSERT INTO CONDICAO (COND_CONF, COND_CODCOND, COND_DESCRICAO, COND_NRPAR, COND_NRDIA, COND_PRAZOINI) VALUES (901, 2, '30/60/90', 3, 30, 30);
INSERT INTO CLIENTE (CLI_CODI, CLI_NOME, CLI_CNPJ, CLI_CODREP, CLI_CODCLIERP) VALUES ('00001', 'Confecções Ação', '12.345.678/0001-95', '00001', '00001');
INSERT INTO CLIENTE (CLI_CODI, CLI_NOME, CLI_CNPJ, CLI_CODREP, CLI_CODCLIERP) VALUES ('00002', 'Boutique D''Ávila', '23.456.789/0001-95', '00001', '00002');
INSERT INTO CLIENTE (CLI_CODI, CLI_NOME, CLI_CNPJ, CLI_CODREP, CLI_CODCLIERP) VALUES ('00003', 'José Antônio', '123.456.789-09', '00001', '00003');
COMMIT;
)";

const char* kProdutos[] = {"1001", "1002", "1003", "2001"};
// Orders spread over this many clients (an ERP client's open orders count in its credit check).
constexpr int kClientes = 100;
QString codCliente(int i)
{
    return QStringLiteral("B%1").arg(i % kClientes, 4, 10, QLatin1Char('0'));
}
QString cnpjCliente(int i)
{
    return QStringLiteral("70.%1.000/0001-00").arg(i % kClientes, 3, 10, QLatin1Char('0'));
}

// The configuration base: base schema, the program's upgrade, products and clients, `n` orders.
void criaConfig(const sql::ConnectionParams& cfg, const sql::ConnectionParams& erp, int n)
{
    vztest::createConfigDatabase(cfg, erp);
    auto c = sql::Connection::connect(cfg);
    sql::runScript(*c, QString::fromUtf8(kSeed));
    auto cli = c->prepare("INSERT INTO CLIENTE (CLI_CODI, CLI_NOME, CLI_CNPJ, CLI_CODREP, CLI_CODCLIERP) "
                          "VALUES (?, ?, ?, '00001', ?)");
    for (int i = 0; i < kClientes; ++i) {
        cli->setParam(0, Value(codCliente(i)));
        cli->setParam(1, Value(QStringLiteral("Cliente de teste %1").arg(i)));
        cli->setParam(2, Value(cnpjCliente(i)));
        cli->setParam(3, Value(codCliente(i)));
        cli->execute();
    }
    auto ped = c->prepare(
        "INSERT INTO PEDIDO (PED_CODREP, PED_NUME, PED_CCLI, PED_CONFIG, PED_DTCA, PED_DTEM, PED_DTEN, "
        "PED_DTFAT, PED_CONP, PED_CIF, PED_OBSE, PED_TABPRE, PED_PDESC) VALUES "
        "('00001', ?, ?, 901, '2026-11-03', '2026-11-02', '2026-12-20', '2026-12-01', '2', 1, "
        "'Observação do pedido', '001', 3)");
    auto item = c->prepare(
        "INSERT INTO PED_ITEN (PEDIT_CODREP, PEDIT_NUME, PEDIT_ITEM, PEDIT_CODI, PEDIT_COR, PEDIT_TAM, "
        "PEDIT_TIPO, PEDIT_QTDE, PEDIT_PREC, PEDIT_PREC_ORI) VALUES ('00001', ?, ?, ?, ?, ?, 'P', ?, ?, ?)");
    for (int i = 0; i < n; ++i) {
        const QString num = QString::number(10001 + i);
        ped->setParam(0, Value(num));
        ped->setParam(1, Value(codCliente(i)));
        ped->execute();
        for (int k = 0; k < 10; ++k) {
            item->setParam(0, Value(num));
            item->setParam(1, Value(k + 1));
            item->setParam(2, Value(QString::fromLatin1(kProdutos[k % 4])));
            item->setParam(3, Value(QStringLiteral("%1").arg(k / 4 + 1, 3, 10, QLatin1Char('0'))));
            item->setParam(4, Value(QString::fromLatin1(k % 2 ? "M" : "G")));
            item->setParam(5, Value(double(2 + k)));
            item->setParam(6, Value(k % 3 ? 19.9 : 24.5));
            item->setParam(7, Value(k % 3 ? 21.0 : 24.5));
            item->execute();
        }
    }
    c->commit();
}

QString ph(sql::Connection& c, int i)
{
    return c.placeholderStyle() == sql::PlaceholderStyle::DollarNumber ? QStringLiteral("$%1").arg(i + 1)
                                                                       : QStringLiteral("?");
}

QString insert(sql::Connection& c, const QString& tabela, const QStringList& colunas)
{
    QStringList marcas;
    for (int i = 0; i < colunas.size(); ++i) marcas << ph(c, i);
    return QStringLiteral("INSERT INTO ") + tabela + QStringLiteral(" (") +
           colunas.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
           marcas.join(QStringLiteral(", ")) + QStringLiteral(")");
}

// The rows of `n` orders with prepared statements, one commit per order.
double insercoesNuas(const sql::ConnectionParams& erp, int n)
{
    auto c = sql::Connection::connect(erp);
    auto cab = c->prepare(insert(
        *c, "PEDIDO_001",
        {"NUMERO",     "CODCLI",    "CODREP",   "FATURA", "COM1",    "COM2",    "PER_DESC", "DTDIGITA",
         "DT_EMISSAO", "DT_FATURA", "BLOQUEIO", "CIF",    "PERIODO", "COLECAO", "TAB_PRE",  "TAB_TRANS",
         "TAB_REDES",  "TAB_PRE2",  "PED_CLI",  "PGTO",   "OBS",     "ENTREGA", "MOEDA",    "FINANCEIRO",
         "SIT_DUP",    "TIPO",      "DESCONTO", "RIS",    "MOTIVO"}));
    auto item = c->prepare(insert(*c, "PED_ITEN_001",
                                  {"ORDEM", "QTDE", "QTDE_F", "PRECO", "TAM", "COR", "NUMERO", "CODIGO",
                                   "QTDE_CANC", "QTDE_PACKS", "QUALIDADE", "QTDE_ORIG", "PRECO_ORIG", "TIPO",
                                   "DT_ENTREGA", "IPI", "PERC_COMISSAO"}));
    auto com = c->prepare(insert(*c, "PED_COM_001", {"NUMERO", "CODREP", "COM1", "COM2"}));
    auto log = c->prepare(
        insert(*c, "LOG", {"USUARIO", "DATA", "HORA", "TELA", "DESCRICAO", "EMPRESA", "CHAVE", "OPERACAO"}));
    const QDate hoje = QDate::currentDate();
    return ms([&] {
        for (int i = 0; i < n; ++i) {
            const QString numero = QStringLiteral("B%1").arg(i, 5, 10, QLatin1Char('0'));
            for (int k = 0; k < 10; ++k) {
                const std::vector<Value> v = {Value(k / 4 + 1),
                                              Value(double(2 + k)),
                                              Value(0),
                                              Value(19.9),
                                              Value("M"),
                                              Value("001"),
                                              Value(numero),
                                              Value(kProdutos[k % 4]),
                                              Value(0),
                                              Value(1),
                                              Value("1"),
                                              Value(double(2 + k)),
                                              Value(21.0),
                                              Value("P"),
                                              Value(QDate(2026, 12, 20)),
                                              Value(5.0),
                                              Value(6.0)};
                for (int j = 0; j < int(v.size()); ++j) item->setParam(j, v[j]);
                item->execute();
            }
            const std::vector<Value> h = {Value(numero),
                                          Value("00001"),
                                          Value("00001"),
                                          Value(100),
                                          Value(5.2),
                                          Value(0.0),
                                          Value(3.0),
                                          Value(hoje),
                                          Value(QDate(2026, 11, 2)),
                                          Value(QDate(2026, 12, 1)),
                                          Value("1"),
                                          Value("2"),
                                          Value("0000"),
                                          Value("0001"),
                                          Value("001"),
                                          Value("0001"),
                                          Value("0000"),
                                          Value("00"),
                                          Value(QString::number(i)),
                                          Value("30 60 90 "),
                                          Value("Observação do pedido"),
                                          Value(QDate(2026, 12, 20)),
                                          Value("0"),
                                          Value("1"),
                                          Value("01"),
                                          Value("P"),
                                          Value("3,00 0,00 0,00 0,00 "),
                                          Value("R:B" + QString::number(i)),
                                          Value("")};
            for (int j = 0; j < int(h.size()); ++j) cab->setParam(j, h[j]);
            cab->execute();
            for (const char* rep : {"00001", "00002"}) {
                com->setParam(0, Value(numero));
                com->setParam(1, Value(rep));
                com->setParam(2, Value(5.2));
                com->setParam(3, Value(0.0));
                com->execute();
            }
            const std::vector<Value> l = {
                Value("TRALVO"),
                Value(hoje),
                Value(QDateTime::currentDateTime()),
                Value("TfmEnvioPedERP"),
                Value("Inclusão do Pedido no ERP: Repres: 00001 Pedido: " + QString::number(i)),
                Value("_001"),
                Value(numero),
                Value("Inclusão")};
            for (int j = 0; j < int(l.size()); ++j) log->setParam(j, l[j]);
            log->execute();
            c->commit();
        }
    });
}

void lookups(TDMConfig& dm, int n)
{
    // Each step of one order on its own, n calls, the orders' own values.
    struct Passo {
        const char* nome;
        std::function<void(int)> f;
    };
    QString motivo;
    TDMConfig::TTotaisComissao totais;
    const std::vector<Passo> passos = {
        {"already-imported test",
         [&](int i) { dm.SelectVerificaPedERP("00001", QString::number(10001 + i)); }},
        {"order + items read (config)",
         [&](int i) {
             TVZQuery q;
             q.setDatabase(&dm.VZDtConfig);
             q.sql().add(dm.SelectItensPedidos());
             q.paramByName("CODREP").setAsString("00001");
             q.paramByName("PEDIDO").setAsString(QString::number(10001 + i));
             q.Open();
         }},
        {"order (config) + ERP client",
         [&](int i) {
             TVZQuery q;
             q.setDatabase(&dm.VZDtConfig);
             q.sql().add(dm.SelectPedidos());
             q.paramByName("CODREP").setAsString("00001");
             q.paramByName("PEDIDO").setAsString(QString::number(10001 + i));
             q.Open();
             TVZQuery c;
             c.setDatabase(&dm.VZDtERP);
             c.sql().add(dm.SelectClienteERP());
             c.paramByName("CNPJ").setAsString("12345678000195");
             c.paramByName("CODREP").setAsString("00001");
             c.Open();
         }},
        {"parameters FIN 10, VEN 210",
         [&](int) {
             dm.BuscaParametro(kFIN10ComissaoMedia);
             dm.BuscaParametro(kVEN210AnaliseFinanceira);
         }},
        {"item type, term, PGTO (config)",
         [&](int) {
             dm.BuscaTipoItemConfig(901);
             dm.PrazoMedioPagamento(901, "2");
             dm.MontaPrazosCondicao(901, "2");
         }},
        {"order rates (REGIAO)",
         [&](int) {
             double a = 0, b = 0;
             dm.ComissoesPedidoERP("001", 0, 1, a, b);
         }},
        {"10 item rates (GRUPO_COMISSAO)",
         [&](int) {
             for (int k = 0; k < 10; ++k)
                 dm.ComissaoItemPedidoERP("00001", "001", kProdutos[k % 4], "001", "00002", "0001", 2, 19.9,
                                          21, 60, 1, totais);
         }},
        {"10 item IPI",
         [&](int) {
             for (int k = 0; k < 10; ++k) dm.BuscaPercIPI("P", kProdutos[k % 4]);
         }},
        {"collection", [&](int) { dm.PegaColecaoItem("2001", "P"); }},
        {"net total (config)", [&](int i) { dm.BuscaPrecoTotalPedido(QString::number(10001 + i), "00001"); }},
        {"financial block",
         [&](int i) { dm.BloqueioPedidoFinanceiroERP(QString(), codCliente(i), 300, motivo); }},
        {"ERP key (CODIGOS, commits)", [&](int) { dm.ProximoERP("CODIGOS_BENCH", "NUMERO", 5); }},
        {"configuration mark (commits)",
         [&](int i) { dm.UpdatePedido("00001", QString::number(10001 + i), "X", 99); }},
        {"commission rows (PED_COM, CLI_COM)",
         [&](int i) {
             dm.GravaComissoesPedCOM(false, "C" + QString::number(i), "00001", "00001", 5, 0);
             dm.VZTransactionERP.RollbackRetaining();
         }},
        {"10 item inserts + rollback (TVZQuery)",
         [&](int i) {
             TVZQuery q;
             q.setDatabase(&dm.VZDtERP);
             q.sql().add(dm.InsertItPedidoERP());
             for (int k = 0; k < 10; ++k) {
                 for (const char* c :
                      {"ORDEM", "QTDE", "QTDE_F", "PRECO", "QTDE_CANC", "QTDE_PACKS", "IPI", "PERC_COMISSAO"})
                     q.paramByName(c).setAsInteger(1);
                 for (const char* c : {"TAM", "COR", "CODIGO", "QUALIDADE", "TIPO"})
                     q.paramByName(c).setAsString("1");
                 q.paramByName("NUMERO").setAsString("C" + QString::number(i));
                 q.paramByName("QTDE_ORIG").setAsFloat(1);
                 q.paramByName("PRECO_ORIG").setAsFloat(1);
                 q.paramByName("DT_ENTREGA").setAsDate(QDate(2026, 1, 1));
                 q.ExecSQL();
             }
             dm.VZTransactionERP.RollbackRetaining();
         }},
        {"ERP commit (empty)", [&](int) { dm.VZTransactionERP.CommitRetaining(); }},
    };
    // The key counter draws from a table of its own so the orders' numbers stay as they are.
    std::printf("  %-34s %9s\n", "lookup (per order)", "ms");
    for (const Passo& p : passos) {
        const double t = ms([&] {
            for (int i = 0; i < n; ++i) p.f(i);
        });
        std::printf("  %-34s %9.3f\n", p.nome, t / n);
    }
}

void corre(const char* nome, const sql::ConnectionParams& erp, const sql::ConnectionParams& cfg, int n)
{
    std::printf("== ERP on %s, %d orders of 10 items ==\n", nome, n);
    {
        vztest::loadErpFixture(erp);
        auto c = sql::Connection::connect(erp);
        // The test schema keeps only primary keys; an ERP indexes its items by order and its
        // orders by client and by the representative's reference, as the rules read them.
        sql::runScript(*c, "CREATE TABLE CODIGOS_BENCH_001 (NUMERO VARCHAR(10));\n"
                           "CREATE INDEX IX_BENCH_PED_ITEN ON PED_ITEN_001 (NUMERO);\n"
                           "CREATE INDEX IX_BENCH_PEDIDO_CLI ON PEDIDO_001 (CODCLI);\n"
                           "CREATE INDEX IX_BENCH_PEDIDO_RIS ON PEDIDO_001 (CODREP, RIS);\n");
        auto ent = c->prepare(c->placeholderStyle() == sql::PlaceholderStyle::DollarNumber
                                  ? "INSERT INTO ENTIDADE_001 (CODCLI, CODREP, NOME, TIPO_ENTIDADE, CNPJ, "
                                    "ATIVO, COM1, COM2, SIT_DUP, "
                                    "TRANSPORTE, REDESP, CONSUMOS, DT_ANALISE, CREDITO) VALUES ($1, '00001', "
                                    "$2, 'C', $3, 'S', 0, 0, "
                                    "'01', '0001', '0000', 100, CURRENT_DATE, 100000)"
                                  : "INSERT INTO ENTIDADE_001 (CODCLI, CODREP, NOME, TIPO_ENTIDADE, CNPJ, "
                                    "ATIVO, COM1, COM2, SIT_DUP, "
                                    "TRANSPORTE, REDESP, CONSUMOS, DT_ANALISE, CREDITO) VALUES (?, '00001', "
                                    "?, 'C', ?, 'S', 0, 0, "
                                    "'01', '0001', '0000', 100, CURRENT_DATE, 100000)");
        for (int i = 0; i < kClientes; ++i) {
            ent->setParam(0, Value(codCliente(i)));
            ent->setParam(1, Value(QStringLiteral("Cliente de teste %1").arg(i)));
            ent->setParam(2, Value(cnpjCliente(i)));
            ent->execute();
        }
        c->commit();
    }
    criaConfig(cfg, erp, 2 * n);

    const double nuas = insercoesNuas(erp, n);

    const auto modulo = vztest::newDataModule(erp, cfg);
    TDMConfig& dm = *modulo;
    TEnvioPedidosERP envio(dm);
    const QString bloqueio = envio.BloqueioPadrao();
    dm.SelectPedidosAbertos("", "", QDateTime(QDate(2000, 1, 1), QTime()),
                            QDateTime(QDate(2050, 12, 31), QTime()), false, "");
    const QList<TPedidoEnvio> todos = envio.PedidosDaLista(bloqueio);
    if (todos.size() != 2 * n) die(QStringLiteral("lista com %1 pedidos").arg(todos.size()));

    // First half with the financial block ("VEN" 210 = 1, as the fixture seeds it), second without.
    auto lote = [&](const QList<TPedidoEnvio>& pedidos) {
        TResultadoEnvio res;
        const int nr = dm.ProximoLoteERP();
        const double t = ms([&] { res = envio.Envia(pedidos, nr); });
        for (const auto& r : res.Pedidos)
            if (r.Situacao != TSituacaoEnvio::Enviado)
                die(QStringLiteral("pedido %1: %2").arg(r.Pedido.NumPedido, r.Motivo));
        return t;
    };
    const double transf = lote(todos.mid(0, n));
    {
        TVZQuery q;
        q.setDatabase(&dm.VZDtERP);
        q.sql().add(
            "UPDATE EMP_PARAM SET VALOR = '0' WHERE TIPO = 'VEN' AND CODIGO = 210 AND EMPRESA = '001'");
        q.ExecSQL();
        dm.VZTransactionERP.CommitRetaining();
    }
    const double semFin = lote(todos.mid(n, n));
    std::printf("  transfer   %9.1f ms   %7.1f orders/s   %6.2f ms/order   (financial block on)\n", transf,
                n * 1000.0 / transf, transf / n);
    std::printf("  transfer   %9.1f ms   %7.1f orders/s   %6.2f ms/order   (financial block off)\n", semFin,
                n * 1000.0 / semFin, semFin / n);
    std::printf("  bare       %9.1f ms   %7.1f orders/s   %6.2f ms/order\n", nuas, n * 1000.0 / nuas,
                nuas / n);
    std::printf("  ratio transfer / bare: %.2f (financial block on), %.2f (off)\n", transf / nuas,
                semFin / nuas);
    lookups(dm, n);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int n = argc > 1 ? std::atoi(argv[1]) : 500;
    const QString qual = argc > 2 ? QString::fromLatin1(argv[2]) : QStringLiteral("both");
    SetDMUserInterface(nullptr);
    const QString tmp =
        QDir::tempPath() + QStringLiteral("/bench_transfer_%1").arg(QCoreApplication::applicationPid());
    QDir().mkpath(tmp);

    auto cfgParams = [&](const char* tag) { return vztest::embeddedParams(tmp + "/config_" + tag + ".fdb"); };

    try {
        if (qual != "pg") {
            if (!vztest::configured(Server::FirebirdServer))
                die("VZ_TEST_FB_HOST is not set (source /tmp/vz-test-servers/servers.env)");
            const sql::ConnectionParams fb =
                vztest::newDatabaseParams(Server::FirebirdServer, "bench_transfer");
            vztest::createDatabase(fb);
            const auto cfg = cfgParams("fb");
            corre("the Firebird server", fb, cfg, n);
            sql::firebird::dropDatabase(fb);
            sql::firebird::dropDatabase(cfg);
        }
        if (qual != "fb") {
            if (!vztest::configured(Server::Postgres))
                die("VZ_TEST_PG_HOST is not set (source /tmp/vz-test-servers/servers.env)");
            const sql::ConnectionParams pg = vztest::newDatabaseParams(Server::Postgres, "bench_transfer");
            vztest::createDatabase(pg);
            const auto cfg = cfgParams("pg");
            corre("PostgreSQL", pg, cfg, n);
            vztest::dropDatabase(pg);
            sql::firebird::dropDatabase(cfg);
        }
    } catch (const Exception& e) {
        die(e.message());
    }
    QDir(tmp).removeRecursively();
    return 0;
}
