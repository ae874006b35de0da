#pragma once
// The ERP test database (schema and demo data) loaded once per server for the whole test process,
// a small configuration database (Firebird embedded) with the payment conditions table, and a data
// module connected to both. Tests write their own rows on the module's connections without
// committing; every test ends with a rollback.
#include "datamodule/UntDMConfig.h"
#include "support/TestEnv.h"

#include <QDate>
#include <QString>

#include <initializer_list>
#include <memory>
#include <ostream>
#include <utility>

namespace fincom {

enum class Server { FirebirdEmbedded, FirebirdServer, Postgres };

std::ostream& operator<<(std::ostream& os, Server s);
const char* serverName(Server s);

// Settings of a database the tests reach; `error` set when it could not be created or loaded,
// `configured` false when the server is not set up on this machine.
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

// A data module whose VZDtERP is the ERP test database of the server and whose VZDtConfig is the
// configuration test database (raises when a connection fails).
std::unique_ptr<vz::TDMConfig> newDataModule(Server s);

// A statement on `db` with bound values, not committed.
using Bind = std::pair<const char*, vz::Value>;
void run(vz::TVZDatabase& db, const QString& sql, std::initializer_list<Bind> binds = {});
// First column of the first row (Null when there is no row).
vz::Value scalar(vz::TVZDatabase& db, const QString& sql, std::initializer_list<Bind> binds = {});

} // namespace fincom

#define FINCOM_REQUIRE(base)                                                                     \
    do {                                                                                         \
        if (!(base).configured) {                                                                \
            if (vztest::serversRequired()) FAIL() << "server not configured";                   \
            GTEST_SKIP() << "server not configured (run scripts/test-servers.sh)";              \
        }                                                                                        \
        ASSERT_TRUE((base).error.isEmpty()) << (base).error.toStdString();                       \
    } while (0)
