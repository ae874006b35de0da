#pragma once
// Test databases on the three servers the suites run against: Firebird embedded (a file in the
// scratch folder), the Firebird server and PostgreSQL on loopback (scripts/test-servers.sh).
// New empty databases, the ERP fixture (tests/fixtures/erp) loaded once per test process,
// connection components pointed at them, and small statement helpers.
#include "dbaccess/VZDatabase.h"
#include "dbaccess/VZQuery.h"
#include "platform/sql/Driver.h"
#include "platform/sql/ServerTraits.h"

#include "support/TestEnv.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

// Readable QStrings in test failures.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace vztest {

using vz::sql::ConnectionParams;

// ---- servers ---------------------------------------------------------------------------------------

enum class Server { FirebirdEmbedded, FirebirdServer, Postgres };

const char* serverName(Server s);
inline std::ostream& operator<<(std::ostream& os, Server s)
{
    return os << serverName(s);
}
// Test name suffix of a suite run once per server.
inline std::string serverParamName(const ::testing::TestParamInfo<Server>& info)
{
    return serverName(info.param);
}
// The embedded engine always; a server when its settings are in the environment.
bool configured(Server s);
// What the program does differently on the server: tests ask it, not which server runs.
const vz::sql::ServerTraits& traits(Server s);

// ---- connection settings ----------------------------------------------------------------------------

// A Firebird file opened through the embedded engine (SYSDBA / masterkey).
ConnectionParams embeddedParams(const QString& path);
// A database path on the Firebird server.
ConnectionParams firebirdServerParams(const QString& path);
// A database of the PostgreSQL server ("postgres": the administrator's connection).
ConnectionParams postgresParams(const QString& database);
// Settings of a new database on the server, named after `tag` and made unique: a file in the
// scratch folder, a file in the Firebird server's folder, a lower-case PostgreSQL name.
ConnectionParams newDatabaseParams(Server s, const QString& tag);

// ---- creating and dropping -----------------------------------------------------------------------

// Creates the empty database `p` names (Firebird: a file of `pageSize`; PostgreSQL: WIN1252).
void createDatabase(const ConnectionParams& p, int pageSize = 8192);
// Drops it; failures are ignored (a Firebird file that cannot be dropped is deleted).
void dropDatabase(const ConnectionParams& p) noexcept;
// Runs script files (paths under tests/fixtures) and then `extraScript` on a connection of its own.
void runScripts(const ConnectionParams& p, const QStringList& fixtureFiles, const QString& extraScript = {});
// Loads the ERP fixture: the schema of the driver and the demo data.
void loadErpFixture(const ConnectionParams& p);

// A database created for one test and dropped with this object.
struct TestDatabase {
    Server server = Server::FirebirdEmbedded;
    bool configured = false; // false: the server is not set up here (nothing was created)
    QString error;           // always empty: creation failures raise
    ConnectionParams params;

    bool available() const { return configured; }
    // A new connection component for this database, not connected.
    std::unique_ptr<vz::TVZDatabase> newConnection() const;
    // The same, connected.
    std::unique_ptr<vz::TVZDatabase> connect() const;

    TestDatabase() = default;
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;
    ~TestDatabase();
};

// A new empty Firebird embedded file in the scratch folder; returns its path.
QString newEmbeddedDatabase(const QString& tag, int pageSize = 8192);

// Creates a fresh empty database on the server (raises when creating fails).
std::unique_ptr<TestDatabase> createTestDatabase(Server s, int pageSize = 4096,
                                                 const QString& tag = QStringLiteral("t"));

// Benchmarks: runs `f` with a fresh database (page size 8192, dropped after) on every server set
// up here, with its title ("Firebird embedded", "Firebird server", "PostgreSQL").
void forEachServer(const QString& tag,
                   const std::function<void(const char* title, const ConnectionParams&)>& f);

// ---- databases made once per test process -----------------------------------------------------------

// A database made at first use and dropped when the test program ends.
struct SharedDatabase {
    Server server = Server::FirebirdEmbedded;
    bool configured = false; // false: the server is not set up here
    QString error;           // making it failed
    ConnectionParams params;

    // A driver connection kept open for the process, opened at first use.
    vz::sql::Connection& connection() const;
    mutable std::unique_ptr<vz::sql::Connection> conn;
};

// Fills the database its settings name; it exists already unless the maker creates it.
using DatabaseMaker = std::function<void(const ConnectionParams&)>;

// The database `key` of the server, made by `make` on first use (after createDatabase unless
// `creates`); a failure is kept in `error` as "<what>: <message>".
const SharedDatabase& sharedDatabase(const QString& key, Server s, const QString& what,
                                     const DatabaseMaker& make, bool creates = false);

// The ERP fixture of the server. On Firebird embedded it is a copy of a file loaded once per
// fixture version and shared by test processes, unless `loadScripts`.
const SharedDatabase& erpFixture(Server s, bool loadScripts = false);

// Makes the Firebird embedded file `path` a copy of the template `name`, which `make` fills on an
// empty database the first time (the template lives in the temporary folder, shared by processes).
void copyOfTemplate(const QString& path, const QString& name, const DatabaseMaker& make);

// A hex digest of files' contents (template names that change with the fixtures).
QString filesDigest(const QStringList& paths);

// ---- connection components and statements -------------------------------------------------------------

// Points a connection component at a database (not connected).
void configure(vz::TVZDatabase& db, const ConnectionParams& p);

using Bind = std::pair<const char*, vz::Value>;
// Runs a statement with bound values; nothing is committed.
void run(vz::TVZDatabase& db, const QString& sql, std::initializer_list<Bind> binds = {});
// The same, committed at once (commit retaining).
void exec(vz::TVZDatabase& db, const QString& sql, std::initializer_list<Bind> binds = {});
// First column of the first row (Null when there is no row).
vz::Value scalar(vz::TVZDatabase& db, const QString& sql, std::initializer_list<Bind> binds = {});

// How rows() shows values: Null as <null>, numbers with up to four decimals and no trailing zeros;
// texts trimmed or as stored; dates as DD/MM/YYYY or as the value's own text.
struct CellStyle {
    bool trimText = false;
    bool dates = false;
    QString separator = QStringLiteral("|");
};
QString cellText(const vz::Value& v, const CellStyle& style = {});
QString rowText(const std::vector<vz::Value>& row, const CellStyle& style = {});
// The rows of a select as texts.
QStringList rows(vz::TVZDatabase& db, const QString& sql, std::initializer_list<Bind> binds = {},
                 const CellStyle& style = {});

// Driver level: every row of a select (no commit).
std::vector<std::vector<vz::Value>> fetchAll(vz::sql::Connection& c, const QString& sql);
// On a shared database's own connection: runs a statement and commits (rolls back on failure).
void execute(const SharedDatabase& d, const QString& sql);
// The same connection: first column of the first row (Null when none), then commits.
vz::Value scalar(const SharedDatabase& d, const QString& sql);

// ---- INI files --------------------------------------------------------------------------------------

// Section "Banco" of the program's INI files reaching the database.
QString iniBanco(const ConnectionParams& p);
// Writes an INI file as the program's installers do: Windows-1252, CRLF line ends.
void writeIniFile(const QString& path, const QString& body);
// The same in a new folder of the scratch folder; returns its path.
QString newIniFile(const QString& fileName, const QString& body);

} // namespace vztest

// Skips a test whose server is not set up (fails when VZ_TEST_REQUIRE_SERVERS=1), and fails it when
// its database could not be made. `base`: a TestDatabase or SharedDatabase.
#define VZ_REQUIRE_DB(base)                                                                                  \
    do {                                                                                                     \
        if (!(base).configured) {                                                                            \
            if (vztest::serversRequired())                                                                   \
                FAIL() << vztest::serverName((base).server) << " is not configured";                         \
            GTEST_SKIP() << vztest::serverName((base).server)                                                \
                         << " is not configured (run scripts/test-servers.sh)";                              \
        }                                                                                                    \
        ASSERT_TRUE((base).error.isEmpty()) << (base).error.toStdString();                                   \
    } while (0)

// A value-parameterised suite once per server.
#define VZ_INSTANTIATE_SERVERS(Prefix, Suite)                                                                \
    INSTANTIATE_TEST_SUITE_P(Prefix, Suite,                                                                  \
                             ::testing::Values(vztest::Server::FirebirdEmbedded,                             \
                                               vztest::Server::FirebirdServer, vztest::Server::Postgres),    \
                             vztest::serverParamName)
