#pragma once
// The ERP test database (schema + demo data of tests/fixtures/erp) on Firebird embedded, the
// Firebird server and PostgreSQL, loaded once per server and test process, and the INI files
// that reach it.
#include "datamodule/UntDMConfig.h"
#include "platform/sql/Driver.h"

#include "support/TestEnv.h"

#include <QString>
#include <memory>
#include <ostream>

// Readable QStrings in test failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace dmcore {

enum class Server { FbEmbedded, FbServer, Postgres };

const char* serverName(Server s);
inline std::ostream& operator<<(std::ostream& os, Server s) { return os << serverName(s); }
bool configured(Server s);

// One loaded ERP database.
struct Erp {
    Server server;
    vz::sql::ConnectionParams params;   // how the tests reach it directly
    QString error;                      // load failure
    std::unique_ptr<vz::sql::Connection> conn;
};

// The ERP of a server, loaded at first use (error set when the load failed).
Erp& erp(Server s);

// Writes an INI file with section "Banco" and the given lines; returns its path.
QString writeIni(const QString& fileName, const QString& body);
// The "Banco" section body that reaches the server's ERP database.
QString erpIniBody(Server s);
// Connects VZDtERP of `dm` through a "VZ.ini" for the server; throws std::runtime_error when it fails.
void connectErp(vz::TDMConfig& dm, Server s);

// Runs statements on the ERP directly (driver connection) and commits.
void erpExec(Server s, const QString& sql);
// First column of the first row (Null when none), read directly.
vz::Value erpScalar(Server s, const QString& sql);

// A fresh, empty Firebird embedded file usable as configuration database.
QString newConfigFile();

} // namespace dmcore

#define DM_REQUIRE_ERP(server)                                                                       \
    do {                                                                                             \
        if (!dmcore::configured(server)) {                                                          \
            if (vztest::serversRequired()) FAIL() << dmcore::serverName(server) << " not configured"; \
            GTEST_SKIP() << dmcore::serverName(server) << " not configured (scripts/test-servers.sh)"; \
        }                                                                                            \
        ASSERT_TRUE(dmcore::erp(server).conn) << "ERP fixture: " << dmcore::erp(server).error.toStdString(); \
    } while (0)
