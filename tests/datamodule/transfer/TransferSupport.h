#pragma once
// Databases of the order-transfer tests: the ERP test database (schema and demo data) once per
// server and process, and one configuration database (Firebird embedded, base schema brought up
// to date by the program's own upgrade) with configurations, products, clients and
// representatives. Orders are written per test with numbers that no other test uses.
#include "datamodule/EnvioPedidos.h"
#include "datamodule/UntDMConfig.h"
#include "support/TestEnv.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <memory>
#include <ostream>
#include <utility>
#include <vector>

// Readable QStrings in test failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace transfer {

enum class Server { FirebirdEmbedded, FirebirdServer, Postgres };
std::ostream& operator<<(std::ostream& os, Server s);
const char* serverName(Server s);

struct TestBase {
    bool configured = false;
    QString error;
    QString driverId;
    QString host;
    int port = 0;
    QString database;
    QString user;
    QString password;
};

const TestBase& erpBase(Server s);
const TestBase& configBase();

// A data module on the server's ERP base and the configuration base.
std::unique_ptr<vz::TDMConfig> newDataModule(Server s);
// Points a connection component at a base (not connected).
void configure(vz::TVZDatabase& db, const TestBase& b);

// Statements with bound values, committed at once.
using Bind = std::pair<const char*, vz::Value>;
void exec(vz::TVZDatabase& db, const QString& sql, std::initializer_list<Bind> binds = {});
vz::Value scalar(vz::TVZDatabase& db, const QString& sql, std::initializer_list<Bind> binds = {});
// Rows as "a|b|c" (Null as <null>, numbers without trailing zeros, dates DD/MM/YYYY).
QStringList rows(vz::TVZDatabase& db, const QString& sql, std::initializer_list<Bind> binds = {});

// A representative's order number no other test of the process uses (5 digits).
QString novoNumero();

// Configurations of the configuration base.
inline constexpr int kConfProdutos = 901;     // products, no weight conversion
inline constexpr int kConfMateriais = 902;    // materials, converted by weight
inline constexpr int kConfProdPeso = 903;     // products, converted by weight

struct ItemCfg {
    QString codigo;
    QString cor = QStringLiteral("001");
    QString tam = QStringLiteral("M");
    double qtde = 1;
    double preco = 10;
    double precoOri = -1;          // < 0: same as preco
    QString tipo = QStringLiteral("P");
    QDate entrega;                 // null: none
};

struct PedidoCfg {
    QString codRep = QStringLiteral("00001");
    QString numero;                // empty: novoNumero()
    QString cliente = QStringLiteral("00001");   // CLI_CODI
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

} // namespace transfer

#define TRANSFER_REQUIRE(base)                                                                   \
    do {                                                                                         \
        if (!(base).configured) {                                                                \
            if (vztest::serversRequired()) FAIL() << "server not configured";                   \
            GTEST_SKIP() << "server not configured (run scripts/test-servers.sh)";              \
        }                                                                                        \
        ASSERT_TRUE((base).error.isEmpty()) << (base).error.toStdString();                       \
    } while (0)
