#pragma once
// Databases of the order-transfer tests: the shared ERP test database of each server, and one
// configuration database (Firebird embedded, base schema brought up to date by the program's own
// upgrade) with configurations, products, clients and representatives, made once per process.
// Orders are written per test with numbers that no other test uses.
#include "datamodule/EnvioPedidos.h"
#include "support/TestDataModule.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

namespace transfer {

using vztest::Bind;
using vztest::configure;
using vztest::exec;
using vztest::scalar;
using vztest::Server;

const vztest::SharedDatabase& configBase();

// A data module on the server's ERP base and the configuration base.
inline std::unique_ptr<vz::TDMConfig> newDataModule(Server s)
{
    return vztest::newDataModule(vztest::erpFixture(s).params, configBase().params);
}

// Rows as "a|b|c" (Null as <null>, numbers without trailing zeros, dates DD/MM/YYYY).
inline QStringList rows(vz::TVZDatabase& db, const QString& sql, std::initializer_list<Bind> binds = {})
{
    return vztest::rows(db, sql, binds, {.dates = true});
}

// Tests on Firebird embedded: a data module on the ERP and the configuration base, its messages recorded.
class EmbeddedTransferTest : public ::testing::Test {
public:
    void SetUp() override
    {
        VZ_REQUIRE_DB(vztest::erpFixture(Server::FirebirdEmbedded));
        ASSERT_TRUE(configBase().error.isEmpty()) << configBase().error.toStdString();
        vz::SetDMUserInterface(&ui);
        dm = newDataModule(Server::FirebirdEmbedded);
    }
    void TearDown() override
    {
        dm.reset();
        vz::SetDMUserInterface(nullptr);
    }

    vz::RecordingUserInterface ui;
    std::unique_ptr<vz::TDMConfig> dm;
};

// A representative's order number no other test of the process uses (5 digits).
QString novoNumero();

// Configurations of the configuration base.
inline constexpr int kConfProdutos = 901;  // products, no weight conversion
inline constexpr int kConfMateriais = 902; // materials, converted by weight
inline constexpr int kConfProdPeso = 903;  // products, converted by weight

struct ItemCfg {
    QString codigo;
    QString cor = QStringLiteral("001");
    QString tam = QStringLiteral("M");
    double qtde = 1;
    double preco = 10;
    double precoOri = -1; // < 0: same as preco
    QString tipo = QStringLiteral("P");
    QDate entrega; // null: none
};

struct PedidoCfg {
    QString codRep = QStringLiteral("00001");
    QString numero;                            // empty: novoNumero()
    QString cliente = QStringLiteral("00001"); // CLI_CODI
    int config = kConfProdutos;
    QString condicao = QStringLiteral("2");
    vz::Value cif = vz::Value(0);
    QString obs;
    QString tabPre = QStringLiteral("001");
    QString tabPrz;
    double pdesc = 0;
    QDate emissao = QDate(2026, 11, 2);
    QDate entrega = QDate(2026, 12, 20);
    QDate faturamento = QDate(2026, 12, 1);
    QDate cadastro = QDate(2026, 11, 3);
    std::vector<ItemCfg> itens;
};

// Writes the order and its items into the configuration base (committed); returns its number.
QString gravaPedido(vz::TVZDatabase& cfg, PedidoCfg p);

// A configuration client of representative 00001 without ERP code (a representative's new
// client), CNPJ `cnpj`; returns its code (novoNumero()).
QString gravaClienteNovo(vz::TVZDatabase& cfg, const QString& cnpj, const QString& nome);

// ---- two workstations, outages ---------------------------------------------------------------------

// The configuration base on the Firebird server, seeded as configBase(): workstations in several
// processes share it, as they share the configuration database of a company.
const vztest::SharedDatabase& configBaseNoServidor();

// Fills the empty database `p` as configBase() is filled (base schema, the program's upgrade
// reading the ERP `erp`, the seed): a configuration base of a test's own.
void semeiaConfigBase(const vztest::ConnectionParams& p, const vztest::ConnectionParams& erp);

// A workstation's send: its databases, batch number and orders.
struct TrabalhoEstacao {
    vz::sql::ConnectionParams erp;
    vz::sql::ConnectionParams config;
    int lote = 0;
    QList<vz::TPedidoEnvio> pedidos;
};
struct ResultadoEstacao {
    QString numPedido;
    vz::TSituacaoEnvio situacao = vz::TSituacaoEnvio::Falhou;
    QString numeroERP;
    QString motivo;
};

// Sends the batch as a workstation does: a data module of its own, "Sim" to every question of an
// order already in the ERP. `pronto` runs once the module is connected, before the batch (a
// workstation program waits there for the go).
QList<ResultadoEstacao> enviaComoEstacao(const TrabalhoEstacao& t, const std::function<void()>& pronto = {});

// The job and the results as files, for the workstation program vz_estacao_envio.
void gravaTrabalho(const QString& arquivo, const TrabalhoEstacao& t);
TrabalhoEstacao leTrabalho(const QString& arquivo);
void gravaResultados(const QString& arquivo, const QList<ResultadoEstacao>& resultados);
QList<ResultadoEstacao> leResultados(const QString& arquivo);

// Runs gfix with `args` on the database `p` of the Firebird server; empty on success, else its
// output.
QString gfix(const vz::sql::ConnectionParams& p, const QStringList& args);

// Takes the ERP `p` away from a module whose session (PostgreSQL) or attachment (Firebird) is
// `sessao`: on the Firebird server the database is shut down (gfix -online brings it back), on
// PostgreSQL the session is ended and gone before this returns, on Firebird embedded the
// attachment is deleted. Empty on success, else what failed.
QString derrubaERP(vztest::Server s, const vz::sql::ConnectionParams& p, const vz::Value& sessao);

} // namespace transfer
