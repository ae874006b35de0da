// Send batch of representatives' orders into the ERP on the loopback test servers
// (scripts/test-servers.sh; source /tmp/vz-test-servers/servers.env first), side by side with a
// bare baseline, in alternating rounds after a warm-up (bench/BenchCompare.h):
//   transfer  `n` orders of 10 items (4 products each) through TEnvioPedidosERP: already-imported
//             test, order, items, header, commission and log rows with every lookup and rule,
//             configuration marks, the check after the batch; every rule on ("VEN" 210 = 1 and the
//             fixture's block rules), then again with the financial block off
//   bare      the work the transfer must do, on orders of its own alike to the transfer's, with
//             statements prepared once on the bare client libraries (libfbclient, libpq:
//             bench/BareDb.h): the batch's ERP clients read once by the digits of their CNPJs; per
//             order the order reserved and read with its items from the configuration database,
//             the ERP client read by its code with the already-imported test (and the values the
//             financial rules read when they are on), the client's further representatives, the
//             ERP key from the counter (its own commit), the same header, item (10), commission (2)
//             and log rows inserted (several rows per INSERT where the server takes them; on
//             Firebird all of them and the proof in one EXECUTE BLOCK, as the transfer sends an
//             order there), the order's proof read and the whole committed, the configuration's send mark written and
//             committed; after the batch the ERP connected again and the orders sent looked up; the
//             tables therefore grow alike on both sides
//   steps     what each step of one order costs inside a batch (the batch's lookups read once and
//             its statements kept prepared), over `n` further orders, beside the batch's own cost
//   trips     one more batch of `n` orders with the statement recorder on: per order and
//             connection, each statement's executions and the time from its start to the next
//             one's, and the process's CPU against wall time
// The configuration database is a Firebird file opened embedded, as on a workstation.
// Usage: bench_transfer [orders] [fb|pg|both] [rounds]
#include "datamodule/CacheEnvio.h"
#include "datamodule/EnvioPedidos.h"
#include "datamodule/UntDMConfig.h"
#include "platform/sql/Command.h"
#include "platform/sql/SqlScript.h"
#include "platform/sql/firebird/FirebirdAdmin.h"
#include "support/TestDataModule.h"

#include "BareReplay.h"
#include "BenchCompare.h"

#include <QByteArrayList>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSet>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <memory>

using namespace vz;
using vztest::Server;

namespace {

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

// A statement's placeholders as the bare client library takes them ("$n" for libpq, "?" for
// libfbclient), numbered from `primeiro`.
QByteArray marcas(bool pg, int n, int primeiro = 1)
{
    QByteArrayList m;
    for (int i = 0; i < n; ++i) m << (pg ? "$" + QByteArray::number(primeiro + i) : QByteArray("?"));
    return m.join(", ");
}

QByteArray insert(bool pg, const char* tabela, const QByteArrayList& colunas)
{
    return "INSERT INTO " + QByteArray(tabela) + " (" + colunas.join(", ") + ") VALUES (" +
           marcas(pg, int(colunas.size())) + ")";
}

// A statement written with "?" in the bare client library's placeholders ("$n" on PostgreSQL).
QByteArray nativo(bool pg, const QByteArray& sql)
{
    if (!pg) return sql;
    QByteArray out;
    int n = 0;
    for (char c : sql) {
        if (c == '?') out += "$" + QByteArray::number(++n);
        else out += c;
    }
    return out;
}

// The bare side: the work the transfer must do for an order, done with statements prepared once
// on connections of the bare client libraries (libfbclient, libpq: bench/BareDb.h), on orders of
// its own alike to the transfer's (`pedidos`). Per batch, the ERP clients of the batch's CNPJs
// read once; per order, the order reserved (its row locked) and read with its items from the
// configuration database, the ERP client read by its code with the already-imported test (and,
// with the financial rules on, the values they read: open receivables, the client's ERP orders
// at its first order of the batch, last issue), the client's further representatives at its first
// order, the ERP key from the counter (locked, tested in the target table, advanced, committed on
// its own), the ERP rows inserted (the items in one INSERT where the server takes several rows;
// on Firebird the order's rows and its proof in one EXECUTE BLOCK, as the transfer sends them
// there), the order's proof read and the whole committed, the configuration's send mark written and
// committed; after the batch the ERP connected again and the orders sent looked up there. Values
// as the transfer writes them for the bench's orders, sent as text.
class InsercoesNuas {
public:
    InsercoesNuas(const sql::ConnectionParams& erp, const sql::ConnectionParams& cfg,
                  QList<TPedidoEnvio> pedidos)
        : m_erp(erp), m_c(std::make_unique<vzbench::BareDb>(erp)),
          m_cfg(std::make_unique<vzbench::BareDb>(cfg)), m_pedidos(std::move(pedidos)), m_pg(m_c->postgres())
    {
        m_reserva = QByteArray("UPDATE PEDIDO SET PED_NRLOTEERP = PED_NRLOTEERP WHERE PED_CODREP = ? AND "
                               "PED_NUME = ? AND (PED_NRLOTEERP IS NULL OR PED_NRLOTEERP = 0) AND "
                               "PED_IDEXCLUIDO IS NULL");
        m_lePedido = "SELECT PD.PED_CODREP, PD.PED_NUME, PD.PED_CCLI, PD.PED_DTCA, PD.PED_DTEM, "
                     "PD.PED_DTEN, PD.PED_CONP, PD.PED_CIF, PD.PED_OBSE, PD.PED_TABPRE, "
                     "PD.PED_DTFAT, PD.PED_PDESC, PD.PED_CONFIG, PD.PED_TABPRZ, "
                     "CL.CLI_CODCLIERP, CL.CLI_CNPJ FROM PEDIDO PD "
                     "LEFT JOIN CLIENTE CL ON CL.CLI_CODI = PD.PED_CCLI "
                     "WHERE PD.PED_CODREP = ? AND PD.PED_NUME = ?";
        m_leItens = "SELECT PI.PEDIT_ITEM, PI.PEDIT_CODI, PI.PEDIT_COR, PI.PEDIT_TAM, "
                    "PI.PEDIT_TIPO, PI.PEDIT_QTDE, PI.PEDIT_PREC, PI.PEDIT_PREC_ORI, "
                    "PI.PEDIT_DT_ENTREGA, PR.PROD_LINHA, PR.PROD_MARCA, PR.PROD_GRUPO "
                    "FROM PED_ITEN PI "
                    "LEFT JOIN PRODUTO PR ON PR.PROD_CODI = PI.PEDIT_CODI AND PR.PROD_CONF = 901 "
                    "WHERE PI.PEDIT_CODREP = ? AND PI.PEDIT_NUME = ? "
                    "ORDER BY PI.PEDIT_CODI, PI.PEDIT_COR, PI.PEDIT_PREC, PI.PEDIT_ITEM";
        m_marca = "UPDATE PEDIDO SET PED_NRLOTEERP = ?, PED_NRPEDERP = ?, PED_DTENVIOERP = "
                  "CURRENT_DATE WHERE PED_CODREP = ? AND PED_NUME = ?";
        m_cliCom =
            nativo(m_pg, "SELECT CODREP, COM1, COM2 FROM CLI_COM_001 WHERE CODCLI = ? AND (COM1 <> 0 OR "
                         "COM2 <> 0) AND CODREP <> ?");
        // The key: the counter row locked and advanced, the number it held tested in PEDIDO.
        m_chave =
            m_pg ? "UPDATE CODIGOS_001 C SET PROXIMO = C.PROXIMO + 1 WHERE TABELA = 'PEDIDO' AND CAMPO = "
                   "'NUMERO' RETURNING C.PROXIMO - 1, (SELECT COUNT(*) FROM PEDIDO_001 P WHERE P.NUMERO = "
                   "LPAD(CAST(C.PROXIMO - 1 AS VARCHAR(10)), 5, '0'))"
                 : "UPDATE CODIGOS_001 SET PROXIMO = PROXIMO + 1 WHERE TABELA = 'PEDIDO' AND CAMPO = "
                   "'NUMERO' RETURNING NEW.PROXIMO - 1, (SELECT COUNT(*) FROM PEDIDO_001 P WHERE P.NUMERO = "
                   "LPAD(CAST(NEW.PROXIMO - 1 AS VARCHAR(10)), 5, '0'))";
        m_colunasCab = {"NUMERO",   "CODCLI",   "CODREP",     "FATURA",    "COM1",      "COM2",
                        "PER_DESC", "DTDIGITA", "DT_EMISSAO", "DT_FATURA", "BLOQUEIO",  "CIF",
                        "PERIODO",  "COLECAO",  "TAB_PRE",    "TAB_TRANS", "TAB_REDES", "TAB_PRE2",
                        "PED_CLI",  "PGTO",     "OBS",        "ENTREGA",   "MOEDA",     "FINANCEIRO",
                        "SIT_DUP",  "TIPO",     "DESCONTO",   "RIS",       "MOTIVO"};
        m_cab = insert(m_pg, "PEDIDO_001", m_colunasCab);
        const QByteArrayList colunasItem{"ORDEM",     "QTDE",         "QTDE_F",     "PRECO",     "TAM",
                                         "COR",       "NUMERO",       "CODIGO",     "QTDE_CANC", "QTDE_PACKS",
                                         "QUALIDADE", "QTDE_ORIG",    "PRECO_ORIG", "TIPO",      "DT_ENTREGA",
                                         "IPI",       "PERC_COMISSAO"};
        if (m_pg) {
            // The ten items in one INSERT, the two commission rows in another, as the transfer
            // writes them on a server that takes several rows per INSERT.
            QByteArrayList linhas;
            for (int r = 0; r < 10; ++r) linhas << "(" + marcas(true, 17, 1 + 17 * r) + ")";
            m_itens = "INSERT INTO PED_ITEN_001 (" + colunasItem.join(", ") + ") VALUES " + linhas.join(", ");
            m_com = "INSERT INTO PED_COM_001 (NUMERO, CODREP, COM1, COM2) VALUES (" + marcas(true, 4) +
                    "), (" + marcas(true, 4, 5) + ")";
        } else {
            m_itens = insert(false, "PED_ITEN_001", colunasItem);
            m_com = insert(false, "PED_COM_001", {"NUMERO", "CODREP", "COM1", "COM2"});
        }
        const QByteArrayList colunasLog{"USUARIO",   "DATA",    "HORA",  "TELA",
                                        "DESCRICAO", "EMPRESA", "CHAVE", "OPERACAO"};
        m_log = insert(m_pg, "LOG", colunasLog);
        if (!m_pg) {
            // Firebird: the order's rows and its proof in one EXECUTE BLOCK, as the transfer sends
            // an order there: inputs declared with the columns' own types, the ten items, the
            // header, the two commission rows and the log row inserted in that order, then the
            // proof read after them.
            QByteArrayList entradas, insercoes;
            const auto bloco = [&](const char* tabela, const QByteArrayList& colunas,
                                   const QByteArray& sufixo) {
                QByteArrayList valores;
                for (const QByteArray& c : colunas) {
                    entradas << c + sufixo + " TYPE OF COLUMN " + tabela + "." + c + " = ?";
                    valores << ":" + c + sufixo;
                }
                insercoes << "INSERT INTO " + QByteArray(tabela) + " (" + colunas.join(", ") + ") VALUES (" +
                                 valores.join(", ") + ");";
            };
            for (int r = 1; r <= 10; ++r) bloco("PED_ITEN_001", colunasItem, "_" + QByteArray::number(r));
            bloco("PEDIDO_001", m_colunasCab, "_C");
            for (int r = 1; r <= 2; ++r)
                bloco("PED_COM_001", {"NUMERO", "CODREP", "COM1", "COM2"}, "_P" + QByteArray::number(r));
            bloco("LOG", colunasLog, "_L");
            m_bloco =
                "EXECUTE BLOCK (" + entradas.join(", ") +
                ") RETURNS (CABECALHOS INTEGER, PER_DESC DOUBLE PRECISION, ITENS INTEGER, VALOR DOUBLE "
                "PRECISION, VAL_IPI DOUBLE PRECISION, QTDE DOUBLE PRECISION) AS BEGIN " +
                insercoes.join(" ") +
                " SELECT COUNT(*), CAST(COALESCE(MAX(PER_DESC), 0) AS DOUBLE PRECISION) FROM PEDIDO_001 "
                "WHERE NUMERO = :NUMERO_C INTO :CABECALHOS, :PER_DESC; SELECT COUNT(*), "
                "CAST(COALESCE(SUM(QTDE * PRECO), 0) AS DOUBLE PRECISION), "
                "CAST(COALESCE(SUM(((QTDE * PRECO)/100)*IPI), 0) AS DOUBLE PRECISION), "
                "CAST(COALESCE(SUM(QTDE), 0) AS DOUBLE PRECISION) FROM PED_ITEN_001 WHERE NUMERO = "
                ":NUMERO_C INTO :ITENS, :VALOR, :VAL_IPI, :QTDE; SUSPEND; END";
        }
        m_prova =
            nativo(m_pg, "SELECT (SELECT COUNT(*) FROM PEDIDO_001 WHERE NUMERO = ?), (SELECT COUNT(*) FROM "
                         "PED_ITEN_001 WHERE NUMERO = ?)" +
                             QByteArray(m_pg ? "" : " FROM RDB$DATABASE"));
    }

    // The financial rules on: the client's read carries the values they read.
    void setRegras(bool regras) { m_regras = regras; }

    void insere(int n)
    {
        const QDate hoje = QDate::currentDate();
        const auto texto = [&](const std::vector<Value>& v) {
            std::vector<QByteArray> t;
            t.reserve(v.size());
            // Numbers in their shortest form: Firebird parses every digit of a text into the
            // column's scale, and 17 digits overflow a NUMERIC(9,4).
            for (const Value& x : v)
                t.push_back(x.type() == vz::ValueType::Float ? QByteArray::number(x.toDouble(), 'g', 15)
                                                             : vzbench::asText(x, m_pg));
            return t;
        };
        vzbench::Rows nada;
        const QList<TPedidoEnvio> lote = m_pedidos.mid(m_proximo, n);
        // The batch's ERP clients by the digits of their CNPJs, in one read.
        {
            QByteArrayList marcasCnpj;
            std::vector<QByteArray> digitos;
            for (const TPedidoEnvio& p : lote) {
                const QByteArray d = envio::digitosCNPJ(p.CNPJ).toLatin1();
                if (std::find(digitos.begin(), digitos.end(), d) == digitos.end()) digitos.push_back(d);
            }
            for (std::size_t ini = 0; ini < digitos.size(); ini += 128) {
                std::vector<QByteArray> parte(digitos.begin() + long(ini),
                                              digitos.begin() + long(std::min(ini + 128, digitos.size())));
                while (parte.size() < 128) parte.push_back(parte.back());
                QByteArrayList m;
                for (int i = 0; i < 128; ++i) m << "?";
                vzbench::Rows clientes;
                m_c->run(
                    nativo(m_pg, "SELECT CODCLI, NOME, CNPJ FROM ENTIDADE_001 WHERE "
                                 "REPLACE(REPLACE(REPLACE(REPLACE(CNPJ,'.',''),'-',''),'/',''),' ','') IN (" +
                                     m.join(", ") + ") ORDER BY CODCLI"),
                    parte, true, clientes);
            }
        }
        QSet<QString> clientesVistos;
        QStringList enviados;
        for (const TPedidoEnvio& p : lote) {
            ++m_proximo;
            const QByteArray pedido = vz::text::toWin1252(p.NumPedido);
            const QString pedCli = p.NumPedido;
            QElapsedTimer config;
            config.start();
            m_cfg->run(m_reserva, {"00001", pedido}, false, nada);
            m_linhas.clear();
            for (const QByteArray* leitura : {&m_lePedido, &m_leItens})
                m_cfg->run(*leitura, {"00001", pedido}, true, m_linhas);
            m_nsConfig += config.nsecsElapsed();
            const QString codCli = p.CliConfig; // the bench's clients have the same code in the ERP
            const QByteArray cli = codCli.toLatin1();
            const bool primeiro = !clientesVistos.contains(codCli);
            clientesVistos.insert(codCli);
            m_linhas.clear();
            m_c->run(leituraCliente(primeiro),
                     leituraParametros(cli, "R:" + pedCli.toLatin1(), primeiro, hoje), true, m_linhas);
            if (primeiro) m_c->run(m_cliCom, {cli, "00001"}, true, m_linhas);
            // The key, committed on its own.
            QString numero;
            for (;;) {
                vzbench::Rows chave;
                m_c->run(m_chave, {}, true, chave);
                numero = QString::number(chave[0][0].toLongLong()).rightJustified(5, QLatin1Char('0'));
                if (chave[0][1].toLongLong() == 0) break;
            }
            m_c->commitRetaining();
            // The items in the transfer's order (product, colour, price, item), ORDEM per product.
            int ordem = 0;
            QString ultimo;
            std::vector<QByteArray> itens;
            for (int k : {0, 4, 8, 1, 5, 9, 2, 6, 3, 7}) {
                const QString produto = QString::fromLatin1(kProdutos[k % 4]);
                if (produto != ultimo) ++ordem;
                ultimo = produto;
                const auto item =
                    texto({Value(ordem), Value(double(2 + k)), Value(0), Value(k % 3 ? 19.9 : 24.5),
                           Value(QString::fromLatin1(k % 2 ? "M" : "G")),
                           Value(QStringLiteral("%1").arg(k / 4 + 1, 3, 10, QLatin1Char('0'))), Value(numero),
                           Value(produto), Value(0), Value(1), Value("1"), Value(double(2 + k)),
                           Value(k % 3 ? 21.0 : 24.5), Value("P"), Value(QDate(2026, 12, 20)),
                           Value(k % 4 == 2 ? 5.0 : 0.0), Value(k % 4 == 3 ? 4.0 : 6.0)});
                if (m_pg || !m_bloco.isEmpty()) itens.insert(itens.end(), item.begin(), item.end());
                else m_c->run(m_itens, item, false, nada);
            }
            if (m_pg) m_c->run(m_itens, itens, false, nada);
            const auto cabecalho = texto({Value(numero),
                                          Value(codCli),
                                          Value("00001"),
                                          Value(100),
                                          Value(5.2),
                                          Value(0.0),
                                          Value(3.0),
                                          Value(hoje),
                                          Value(QDate(2026, 11, 2)),
                                          Value(QDate(2026, 12, 1)),
                                          Value("0"),
                                          Value("2"),
                                          Value("0000"),
                                          Value("0002"),
                                          Value("001"),
                                          Value("0001"),
                                          Value("0000"),
                                          Value("00"),
                                          Value(pedCli),
                                          Value("30 60 90 "),
                                          Value("Observação do pedido"),
                                          Value(QDate(2026, 12, 20)),
                                          Value("0"),
                                          Value("1"),
                                          Value("01"),
                                          Value("P"),
                                          Value("3,00 0,00 0,00 0,00 "),
                                          Value("R:" + pedCli),
                                          Value("")});
            // The order's representative at the order's rates, the client's further one at its own.
            std::vector<QByteArray> com;
            for (const bool proprio : {true, false}) {
                const auto linha = texto({Value(numero), Value(proprio ? "00001" : "00002"),
                                          Value(proprio ? 5.2 : 1.5), Value(proprio ? 0.0 : 0.5)});
                com.insert(com.end(), linha.begin(), linha.end());
            }
            const auto log = texto({Value("TRALVO"), Value(hoje), Value(QDateTime::currentDateTime()),
                                    Value("TfmEnvioPedERP"),
                                    Value("Inclusão do Pedido no ERP: Repres: 00001 Pedido: " + pedCli),
                                    Value("_001"), Value(numero), Value("Inclusão")});
            vzbench::Rows prova;
            if (!m_bloco.isEmpty()) {
                std::vector<QByteArray>& p = itens;
                p.insert(p.end(), cabecalho.begin(), cabecalho.end());
                p.insert(p.end(), com.begin(), com.end());
                p.insert(p.end(), log.begin(), log.end());
                m_c->run(m_bloco, p, true, prova);
                if (prova.size() != 1 || prova[0][0].toLongLong() != 1 || prova[0][2].toLongLong() != 10)
                    die("bare: pedido incompleto");
            } else {
                m_c->run(m_cab, cabecalho, false, nada);
                if (m_pg) m_c->run(m_com, com, false, nada);
                else
                    for (std::size_t k = 0; k < com.size(); k += 4)
                        m_c->run(m_com, {com.begin() + long(k), com.begin() + long(k + 4)}, false, nada);
                m_c->run(m_log, log, false, nada);
                m_c->run(m_prova, {numero.toLatin1(), numero.toLatin1()}, true, prova);
                if (prova[0][0].toLongLong() != 1 || prova[0][1].toLongLong() != 10)
                    die("bare: pedido incompleto");
            }
            m_c->commitRetaining();
            config.start();
            m_cfg->run(m_marca, {QByteArray::number(m_lote), numero.toLatin1(), "00001", pedido}, false,
                       nada);
            m_cfg->commitRetaining();
            m_nsConfig += config.nsecsElapsed();
            enviados << numero;
            ++m_feitos;
        }
        // After the batch: the ERP connected again, the orders sent looked up there.
        m_c = std::make_unique<vzbench::BareDb>(m_erp);
        for (qsizetype ini = 0; ini < enviados.size(); ini += 128) {
            std::vector<QByteArray> parte;
            for (qsizetype i = ini; i < std::min(ini + 128, enviados.size()); ++i)
                parte.push_back(enviados[i].toLatin1());
            const int tamanho = parte.size() <= 1 ? 1 : parte.size() <= 16 ? 16 : 128;
            while (int(parte.size()) < tamanho) parte.push_back(parte.back());
            QByteArrayList m;
            for (int i = 0; i < tamanho; ++i) m << "?";
            vzbench::Rows achados;
            m_c->run(nativo(m_pg, "SELECT NUMERO FROM PEDIDO_001 WHERE NUMERO IN (" + m.join(", ") + ")"),
                     parte, true, achados);
        }
        ++m_lote;
    }

    // Mean time per order of the configuration's part (reservation, order and items read, mark and
    // commit) since the last call.
    double configPorPedido()
    {
        const double ms = m_feitos ? double(m_nsConfig) / 1e6 / m_feitos : 0.0;
        m_nsConfig = 0;
        m_feitos = 0;
        return ms;
    }

private:
    // The client's read; with the rules on, the values they read (the client's ERP orders at its
    // first order of the batch).
    QByteArray leituraCliente(bool comPedidos) const
    {
        QByteArray sql =
            "SELECT E.CODCLI, E.COM1, E.COM2, E.SIT_DUP, E.TRANSPORTE, E.REDESP, E.CONSUMOS, E.CNPJ, "
            "E.DT_ANALISE, E.CREDITO, (SELECT COUNT(*) FROM PEDIDO_001 P WHERE P.CODREP = ? AND P.RIS = "
            "?) AS JANOERP";
        if (m_regras) {
            sql +=
                ", CASE WHEN EXISTS (SELECT 1 FROM RECEBER_001 R WHERE R.CODCLI = E.CODCLI AND (R.VALOR2 - "
                "R.DESCONTO + R.JUROS - R.VAL_DEV - R.VALOR_PAGO) > 0 AND R.STATUS = 'N' AND R.DT_VENCTO < "
                "?) "
                "THEN 1 ELSE 0 END AS ATRASO"
                ", CASE WHEN EXISTS (SELECT 1 FROM RECEBER_001 R WHERE R.CODCLI = E.CODCLI) THEN 1 ELSE 0 "
                "END "
                "AS DUPLICATAS"
                ", (SELECT SUM(CAST(R.VALOR2 + R.JUROS - R.VALOR_PAGO - R.VAL_DEV - R.DESCONTO AS DOUBLE "
                "PRECISION)) FROM RECEBER_001 R WHERE R.CODCLI = E.CODCLI AND R.SITUACAO <> 'P' AND "
                "(R.VALOR2 + R.JUROS) > (R.VALOR_PAGO + R.DESCONTO + R.VAL_DEV) AND R.STATUS = 'N') AS ABERTO"
                ", (SELECT MAX(R.DT_EMISSAO) FROM RECEBER_001 R WHERE R.CODCLI = E.CODCLI AND R.STATUS = "
                "'N') "
                "AS ULTIMA";
            if (comPedidos)
                sql +=
                    ", (SELECT SUM(X.V - X.V * X.D / 100) FROM (SELECT CAST(COALESCE(P.PER_DESC, 0) AS "
                    "DOUBLE "
                    "PRECISION) AS D, CAST(SUM(CAST(I.QTDE AS DOUBLE PRECISION) * I.PRECO + CAST(I.QTDE AS "
                    "DOUBLE PRECISION) * I.PRECO / 100 * I.IPI) AS DOUBLE "
                    "PRECISION) AS V FROM PEDIDO_001 P JOIN PED_ITEN_001 I ON I.NUMERO = P.NUMERO WHERE "
                    "P.CODCLI = E.CODCLI GROUP BY P.NUMERO, P.PER_DESC HAVING SUM(I.QTDE) > 0) X) AS PEDIDOS";
        }
        return nativo(m_pg, sql + " FROM ENTIDADE_001 E WHERE E.CODCLI = ?");
    }
    std::vector<QByteArray> leituraParametros(const QByteArray& cli, const QByteArray& ris, bool,
                                              const QDate& hoje) const
    {
        std::vector<QByteArray> p{"00001", ris};
        if (m_regras) p.push_back(hoje.toString(Qt::ISODate).toLatin1());
        p.push_back(cli);
        return p;
    }

    sql::ConnectionParams m_erp;
    std::unique_ptr<vzbench::BareDb> m_c, m_cfg;
    QList<TPedidoEnvio> m_pedidos;
    bool m_pg = false;
    bool m_regras = true;
    QByteArray m_reserva, m_cab, m_itens, m_com, m_log, m_lePedido, m_leItens, m_marca, m_cliCom, m_chave,
        m_prova;
    QByteArrayList m_colunasCab;
    QByteArray m_bloco; // Firebird: the order's EXECUTE BLOCK
    vzbench::Rows m_linhas;
    int m_proximo = 0;
    int m_lote = 1000;
    qint64 m_nsConfig = 0;
    int m_feitos = 0;
};

// Each step of one order inside a batch: the batch's cache on (lookups read once, statements kept
// prepared), `pedidos` orders of the bench, n calls each.
void passos(TDMConfig& dm, const QList<TPedidoEnvio>& pedidos, double porPedido)
{
    struct Passo {
        const char* nome;
        std::function<void(const TPedidoEnvio&, int)> f;
    };
    QString motivo;
    const auto cnpj = [](int i) { return envio::digitosCNPJ(cnpjCliente(i)); };
    const std::vector<Passo> lista = {
        {"already-imported test (ERP)",
         [&](const TPedidoEnvio& p, int) { dm.SelectVerificaPedERP(p.CodRep, p.NumPedido); }},
        {"reservation + release (config)",
         [&](const TPedidoEnvio& p, int) {
             dm.ReservaPedidoConfig(p.CodRep, p.NumPedido);
             dm.LiberaPedidoConfig();
         }},
        {"order read (config)",
         [&](const TPedidoEnvio& p, int) {
             envio::Consulta q(dm.FCacheEnvio, dm.VZDtConfig, {dm.SelectPedidos()});
             q->paramByName("CODREP").setAsString(p.CodRep);
             q->paramByName("PEDIDO").setAsString(p.NumPedido);
             q->Open();
         }},
        {"items read (config)",
         [&](const TPedidoEnvio& p, int) {
             envio::Consulta q(dm.FCacheEnvio, dm.VZDtConfig, {dm.SelectItensPedidos()});
             q->paramByName("CODREP").setAsString(p.CodRep);
             q->paramByName("PEDIDO").setAsString(p.NumPedido);
             q->Open();
         }},
        {"ERP client read",
         [&](const TPedidoEnvio& p, int i) {
             envio::Consulta q(dm.FCacheEnvio, dm.VZDtERP, {dm.SelectClienteERP()});
             q->paramByName("CNPJ").setAsString(cnpj(i));
             q->paramByName("CODREP").setAsString(p.CodRep);
             q->Open();
         }},
        {"net total (config)",
         [&](const TPedidoEnvio& p, int) { dm.BuscaPrecoTotalPedido(p.NumPedido, p.CodRep); }},
        {"financial block (ERP)",
         [&](const TPedidoEnvio&, int i) {
             dm.BloqueioPedidoFinanceiroERP(QString(), codCliente(i), 300, motivo);
         }},
        {"ERP key (CODIGOS, commits)",
         [&](const TPedidoEnvio&, int) { dm.ProximoERP("CODIGOS_BENCH", "NUMERO", 5); }},
        {"commission rows + log + rollback (ERP)",
         [&](const TPedidoEnvio& p, int i) {
             dm.GravaComissoesPedCOM(false, "C" + QString::number(i), codCliente(i), "00001", 5, 0);
             dm.GravaLogPedidoERP(p.CodRep, p.NumPedido, "C" + QString::number(i));
             dm.VZTransactionERP.RollbackRetaining();
         }},
        {"ERP rollback (empty)", [&](const TPedidoEnvio&, int) { dm.VZTransactionERP.RollbackRetaining(); }},
        {"configuration mark (commits)",
         [&](const TPedidoEnvio& p, int) { dm.UpdatePedido(p.CodRep, p.NumPedido, "X", 99); }},
    };
    dm.IniciaCacheEnvio();
    // Each step once untimed: the batch's lookups and prepared statements are in place.
    for (const Passo& p : lista) p.f(pedidos.front(), 0);
    std::printf("  %-44s %9s\n", "step inside a batch (per order)", "ms");
    double soma = 0;
    for (const Passo& p : lista) {
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < pedidos.size(); ++i) p.f(pedidos[i], i);
        const double cada = double(t.nsecsElapsed()) / 1e6 / double(pedidos.size());
        soma += cada;
        std::printf("  %-44s %9.3f\n", p.nome, cada);
    }
    dm.EncerraCacheEnvio();
    std::printf("  %-44s %9.3f   (the batch: %.3f ms per order)\n", "sum of the steps", soma, porPedido);
}

double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The statements of a batch of orders, per connection, with their executions per order and the
// time from the start of each to the start of the next statement (its own round trip and the
// client's work up to the next one), and the process's CPU time against the wall time (the process
// holds the client and the embedded configuration engine); counted from the batch's second order on.
void viagens(TDMConfig& dm, TEnvioPedidosERP& envio, const QList<TPedidoEnvio>& pedidos)
{
    struct Linha {
        int vezes = 0;
        qint64 ns = 0;
        int ordem = 0;
    };
    std::map<std::pair<int, QString>, Linha> porTexto;
    QElapsedTimer relogio;
    qint64 anterior = -1;
    Linha* ultima = nullptr;
    const auto fecha = [&](qint64 agora) {
        if (ultima) ultima->ns += agora - anterior;
        anterior = agora;
    };
    int ordem = 0;
    bool ativo = false;
    double cpu0 = 0;
    qint64 inicio = 0;
    relogio.start();
    // The batch's first order reads its lookups: counted from the second order on.
    envio.OnProgresso = [&](int posicao, int, const TResultadoPedido&) {
        if (posicao != 1) return;
        ativo = true;
        anterior = inicio = relogio.nsecsElapsed();
        cpu0 = cpuMs();
    };
    sql::setStatementRecorder(
        [&](const sql::Connection& c, const QString& texto, const std::vector<Value>&, bool) {
            if (!ativo) return;
            fecha(relogio.nsecsElapsed());
            const int qual = &c == dm.VZDtERP.connectionOrNull()      ? 0
                             : &c == dm.VZDtConfig.connectionOrNull() ? 1
                                                                      : 2;
            QString chave = texto.simplified();
            if (chave.size() > 90) chave = chave.left(90) + QStringLiteral("...");
            Linha& l = porTexto[{qual, chave}];
            if (l.vezes == 0) l.ordem = ++ordem;
            ++l.vezes;
            ultima = &l;
        });
    const TResultadoEnvio res = envio.Envia(pedidos, dm.ProximoLoteERP());
    const double cpu = cpuMs() - cpu0;
    fecha(relogio.nsecsElapsed());
    const double parede = double(anterior - inicio) / 1e6;
    sql::setStatementRecorder(nullptr);
    envio.OnProgresso = nullptr;
    for (const auto& r : res.Pedidos)
        if (r.Situacao != TSituacaoEnvio::Enviado)
            die(QStringLiteral("pedido %1: %2").arg(r.Pedido.NumPedido, r.Motivo));
    const double n = double(std::max<qsizetype>(pedidos.size() - 1, 1));
    const char* nomes[] = {"ERP", "config", "other"};
    std::printf("  per order (batch of %d orders, recorder on): wall %.3f ms, process CPU %.3f ms\n",
                int(pedidos.size()) - 1, parede / n, cpu / n);
    std::printf("  round trips of one order: executions per order, us per execution\n");
    for (int qual = 0; qual < 3; ++qual) {
        std::vector<std::pair<int, std::pair<QString, Linha>>> linhas;
        double execucoes = 0, fins = 0, ms = 0;
        for (const auto& [k, l] : porTexto) {
            if (k.first != qual) continue;
            linhas.push_back({l.ordem, {k.second, l}});
            const bool fim = k.second.startsWith(QLatin1String("COMMIT")) ||
                             k.second.startsWith(QLatin1String("ROLLBACK"));
            (fim ? fins : execucoes) += l.vezes / n;
            ms += double(l.ns) / 1e6 / n;
        }
        if (linhas.empty()) continue;
        std::sort(linhas.begin(), linhas.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        std::printf("  %s: %.2f executions + %.2f commits/rollbacks per order, %.3f ms per order\n",
                    nomes[qual], execucoes, fins, ms);
        for (const auto& [o, tl] : linhas)
            std::printf("    %6.2f x %8.1f us  %s\n", tl.second.vezes / n,
                        double(tl.second.ns) / 1e3 / tl.second.vezes, tl.first.toUtf8().constData());
    }
}

void corre(const char* nome, const sql::ConnectionParams& erp, const sql::ConnectionParams& cfg, int n,
           int rodadas)
{
    std::printf("== ERP on %s, %d orders of 10 items per run, %d rounds ==\n", nome, n, rodadas);
    {
        vztest::loadErpFixture(erp);
        auto c = sql::Connection::connect(erp);
        // The test schema keeps only primary keys; an ERP indexes its items by order and its
        // orders by client and by the representative's reference, as the rules read them.
        sql::runScript(*c, "CREATE TABLE CODIGOS_BENCH_001 (NUMERO VARCHAR(10));\n"
                           "CREATE INDEX IX_BENCH_PED_ITEN ON PED_ITEN_001 (NUMERO);\n"
                           "CREATE INDEX IX_BENCH_PEDIDO_CLI ON PEDIDO_001 (CODCLI);\n"
                           "CREATE INDEX IX_BENCH_PEDIDO_RIS ON PEDIDO_001 (CODREP, RIS);\n");
        const bool pg = c->placeholderStyle() == sql::PlaceholderStyle::DollarNumber;
        auto ent = c->prepare(pg ? "INSERT INTO ENTIDADE_001 (CODCLI, CODREP, NOME, TIPO_ENTIDADE, CNPJ, "
                                   "ATIVO, COM1, COM2, SIT_DUP, "
                                   "TRANSPORTE, REDESP, CONSUMOS, DT_ANALISE, CREDITO) VALUES ($1, '00001', "
                                   "$2, 'C', $3, 'S', 0, 0, "
                                   "'01', '0001', '0000', 100, CURRENT_DATE, 100000)"
                                 : "INSERT INTO ENTIDADE_001 (CODCLI, CODREP, NOME, TIPO_ENTIDADE, CNPJ, "
                                   "ATIVO, COM1, COM2, SIT_DUP, "
                                   "TRANSPORTE, REDESP, CONSUMOS, DT_ANALISE, CREDITO) VALUES (?, '00001', "
                                   "?, 'C', ?, 'S', 0, 0, "
                                   "'01', '0001', '0000', 100, CURRENT_DATE, 100000)");
        // Every client has a further representative: two commission rows per order, as the bare side.
        auto com = c->prepare(
            pg ? "INSERT INTO CLI_COM_001 (CODCLI, CODREP, COM1, COM2) VALUES ($1, '00002', 1.5, 0.5)"
               : "INSERT INTO CLI_COM_001 (CODCLI, CODREP, COM1, COM2) VALUES (?, '00002', 1.5, 0.5)");
        for (int i = 0; i < kClientes; ++i) {
            ent->setParam(0, Value(codCliente(i)));
            ent->setParam(1, Value(QStringLiteral("Cliente de teste %1").arg(i)));
            ent->setParam(2, Value(cnpjCliente(i)));
            ent->execute();
            com->setParam(0, Value(codCliente(i)));
            com->execute();
        }
        c->commit();
    }
    // Orders: one run's worth per round and warm-up, twice (rules on, block off), the steps' and
    // the trips'.
    const int porLado = (rodadas + 1) * n;
    criaConfig(cfg, erp, 4 * porLado + 2 * n);

    const auto modulo = vztest::newDataModule(erp, cfg);
    TDMConfig& dm = *modulo;
    TEnvioPedidosERP envio(dm);
    const QString bloqueio = envio.BloqueioPadrao();
    dm.SelectPedidosAbertos("", "", QDateTime(QDate(2000, 1, 1), QTime()),
                            QDateTime(QDate(2050, 12, 31), QTime()), false, "");
    const QList<TPedidoEnvio> todos = envio.PedidosDaLista(bloqueio);
    if (todos.size() != 4 * porLado + 2 * n) die(QStringLiteral("lista com %1 pedidos").arg(todos.size()));
    dm.VZQCfgPedAbertos.close();

    // The bare side's orders: the last 2 * porLado of the list (after the steps' and trips').
    InsercoesNuas nuas(erp, cfg, todos.mid(2 * porLado + 2 * n));
    int proximo = 0;
    QList<TPedidoEnvio> lote;
    vzbench::Side transfer{[&] {
                               lote = todos.mid(proximo, n);
                               proximo += n;
                           },
                           [&] {
                               const TResultadoEnvio res = envio.Envia(lote, dm.ProximoLoteERP());
                               for (const auto& r : res.Pedidos)
                                   if (r.Situacao != TSituacaoEnvio::Enviado)
                                       die(QStringLiteral("pedido %1: %2").arg(r.Pedido.NumPedido, r.Motivo));
                           }};
    vzbench::Side bare{{}, [&] { nuas.insere(n); }};
    const auto parteConfig = [&] {
        std::printf(
            "  (the bare side's configuration reservation, reads, mark and commit: %.3f ms per order)\n",
            nuas.configPorPedido());
    };
    nuas.configPorPedido();
    const vzbench::Comparison regras =
        vzbench::compare(QByteArray("transfer / bare, every rule on"), transfer, bare, rodadas);
    parteConfig();
    {
        TVZQuery q;
        q.setDatabase(&dm.VZDtERP);
        q.sql().add(
            "UPDATE EMP_PARAM SET VALOR = '0' WHERE TIPO = 'VEN' AND CODIGO = 210 AND EMPRESA = '001'");
        q.ExecSQL();
        dm.VZTransactionERP.CommitRetaining();
    }
    nuas.setRegras(false);
    vzbench::compare(QByteArray("transfer / bare, financial block off"), transfer, bare, rodadas);
    parteConfig();
    {
        TVZQuery q;
        q.setDatabase(&dm.VZDtERP);
        q.sql().add(
            "UPDATE EMP_PARAM SET VALOR = '1' WHERE TIPO = 'VEN' AND CODIGO = 210 AND EMPRESA = '001'");
        q.ExecSQL();
        dm.VZTransactionERP.CommitRetaining();
    }
    passos(dm, todos.mid(proximo, n), regras.project / n);
    viagens(dm, envio, todos.mid(proximo + n, n));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int n = argc > 1 ? std::atoi(argv[1]) : 500;
    const QString qual = argc > 2 ? QString::fromLatin1(argv[2]) : QStringLiteral("both");
    const int rodadas = argc > 3 ? std::atoi(argv[3]) : 9;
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
            corre("the Firebird server", fb, cfg, n, rodadas);
            sql::firebird::dropDatabase(fb);
            sql::firebird::dropDatabase(cfg);
        }
        if (qual != "fb") {
            if (!vztest::configured(Server::Postgres))
                die("VZ_TEST_PG_HOST is not set (source /tmp/vz-test-servers/servers.env)");
            const sql::ConnectionParams pg = vztest::newDatabaseParams(Server::Postgres, "bench_transfer");
            vztest::createDatabase(pg);
            const auto cfg = cfgParams("pg");
            corre("PostgreSQL", pg, cfg, n, rodadas);
            vztest::dropDatabase(pg);
            sql::firebird::dropDatabase(cfg);
        }
    } catch (const Exception& e) {
        die(e.message());
    }
    QDir(tmp).removeRecursively();
    return 0;
}
