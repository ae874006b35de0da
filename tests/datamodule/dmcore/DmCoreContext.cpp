/*
 * Prepares one ERP database per server for the data-module tests: erp() loads it on first use into
 * a process-wide map, creating the database for the server kind and running the schema and
 * demo-data scripts, and keeps either the open connection or the load error. A global gtest
 * environment drops every loaded database after all tests. writeIni, erpIniBody and connectErp
 * write a "Banco" INI that points a TDMConfig at that database, while erpExec and erpScalar run
 * statements on the cached connection and commit each one.
 */
#include "DmCoreContext.h"

#include "platform/sql/SqlScript.h"
#include "platform/sql/firebird/FirebirdAdmin.h"
#include "platform/sql/postgres/PostgresAdmin.h"
#include "platform/text/Win1252.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

using vz::sql::Connection;
using vz::sql::ConnectionParams;

namespace dmcore {

const char* serverName(Server s)
{
    switch (s) {
    case Server::FbEmbedded: return "FirebirdEmbedded";
    case Server::FbServer: return "FirebirdServer";
    case Server::Postgres: return "PostgreSQL";
    }
    // Reached only for a value outside the three enumerators.
    return "?";
}

// Embedded Firebird needs no server; the other two count as configured only when their settings
// carry a non-empty host.
bool configured(Server s)
{
    switch (s) {
    case Server::FbEmbedded: return true;
    case Server::FbServer: return !vztest::firebirdServer().host.isEmpty();
    case Server::Postgres: return !vztest::postgresServer().host.isEmpty();
    }
    return false;
}

namespace {

QString fixture(const QString& name) { return vztest::fixturePath("erp/" + name); }

// Function-local static created on first call and shared by erp() and DropDatabases; entries live
// until the environment's TearDown clears it.
std::map<Server, Erp>& loaded()
{
    static std::map<Server, Erp> m;
    return m;
}

// Admin parameters point at the "postgres" maintenance database, since PostgreSQL cannot create or
// drop the database a session is connected to.
ConnectionParams pgAdmin()
{
    const auto s = vztest::postgresServer();
    ConnectionParams p;
    p.driverId = "PG";
    p.host = s.host;
    p.port = s.port;
    p.user = s.user;
    p.password = s.password;
    p.database = "postgres";
    return p;
}

void load(Erp& e)
{
    // The process id keeps concurrent test processes apart, e.g. pid 4242 gives database
    // "dmcore_4242".
    const QString tag = "dmcore_" + QString::number(QCoreApplication::applicationPid());
    ConnectionParams& p = e.params;
    switch (e.server) {
    case Server::FbEmbedded:
        p.driverId = "FB";
        p.database = vztest::scratchFile("-erp.fdb");
        p.user = "SYSDBA";
        p.password = "masterkey";
        p.forceEmbedded = true;
        vz::sql::firebird::createDatabase(p, 8192);
        break;
    case Server::FbServer: {
        const auto s = vztest::firebirdServer();
        p.driverId = "FB";
        p.host = s.host;
        p.port = s.port;
        p.user = s.user;
        p.password = s.password;
        p.database = s.dir + "/vz-" + tag + ".fdb";
        // Clears any file already at that path before the database is created there.
        QFile::remove(p.database);
        vz::sql::firebird::createDatabase(p, 8192);
        break;
    }
    case Server::Postgres: {
        p = pgAdmin();
        p.database = tag;
        // Drops any database of the same name first, then creates it with WIN1252 encoding.
        vz::sql::postgres::dropDatabase(pgAdmin(), tag);
        vz::sql::postgres::createDatabase(pgAdmin(), tag, "WIN1252");
        break;
    }
    }
    e.conn = Connection::connect(p);
    // Firebird servers share one schema script and PostgreSQL has its own; both then receive the
    // same demo data.
    vz::sql::runScriptFile(*e.conn, fixture(e.server == Server::Postgres ? "erp_postgres.sql" : "erp_firebird.sql"));
    vz::sql::runScriptFile(*e.conn, fixture("erp_demo_data.sql"));
}

class DropDatabases : public ::testing::Environment {
public:
    // Each cached connection is closed before its database is dropped, so the drop does not meet
    // the tests' own attachment.
    void TearDown() override
    {
        for (auto& [s, e] : loaded()) {
            e.conn.reset();
            if (e.params.database.isEmpty()) continue;
            try {
                if (s == Server::Postgres) vz::sql::postgres::dropDatabase(pgAdmin(), e.params.database);
                else vz::sql::firebird::dropDatabase(e.params);
            } catch (const vz::Exception&) {
                // When the Firebird drop fails the file is deleted directly; a failed PostgreSQL
                // drop is ignored.
                if (s != Server::Postgres) QFile::remove(e.params.database);
            }
        }
        loaded().clear();
    }
};
// Registering in a static initializer makes gtest own the environment and call its TearDown once
// all tests have run.
const auto* const kDropEnv = ::testing::AddGlobalTestEnvironment(new DropDatabases);

} // namespace

// A failed load is cached as well: later calls return the same entry with its error and no
// connection, without trying again.
Erp& erp(Server s)
{
    auto it = loaded().find(s);
    if (it != loaded().end()) return it->second;
    // operator[] inserts the entry before loading, so params already filled in stay recorded for
    // DropDatabases even if the load throws.
    Erp& e = loaded()[s];
    e.server = s;
    try {
        load(e);
    } catch (const vz::Exception& ex) {
        e.error = ex.message();
        e.conn.reset();
    }
    return e;
}

// Rewrites the same path on every call with that file name; line feeds become CRLF and the text is
// encoded as Windows-1252, e.g. "a\nb" is written as "a\r\nb".
QString writeIni(const QString& fileName, const QString& body)
{
    const QString dir = vztest::scratchFile("-ini");
    QDir().mkpath(dir);
    const QString path = dir + "/" + fileName;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write " + path.toStdString());
    QString text = body;
    text.replace("\n", "\r\n");
    f.write(vz::text::toWin1252(text));
    return path;
}

QString erpIniBody(Server s)
{
    const Erp& e = erp(s);
    switch (s) {
    case Server::FbEmbedded:
        return "[Banco]\nBanco=FIREBIRD\nversao=3\nServidor=\nBase=" + e.params.database +
               "\nusuario=SYSDBA\nsenha=masterkey\n";
    case Server::FbServer:
        // A port other than the default goes in Firebird's own "host/port" form.
        return "[Banco]\nBanco=FIREBIRD\nversao=3\nServidor=" + e.params.host +
               (e.params.port > 0 && e.params.port != 3050 ? "/" + QString::number(e.params.port) : QString()) +
               "\nBase=" + e.params.database +
               "\nusuario=" + e.params.user + "\nsenha=" + e.params.password + "\n";
    case Server::Postgres:
        // PostgreSQL always carries "host:port".
        return "[Banco]\nBanco=POSTGRES\nversao=15\nServidor=" + e.params.host + ":" + QString::number(e.params.port) +
               "\nBase=" + e.params.database + "\nusuario=" + e.params.user + "\nsenha=" + e.params.password + "\n";
    }
    return {};
}

void connectErp(vz::TDMConfig& dm, Server s)
{
    QString erro;
    // Every call rewrites the same "VZ.ini" in the scratch directory before connecting.
    if (!dm.ConectaBaseINI(writeIni("VZ.ini", erpIniBody(s)), "E", erro))
        throw std::runtime_error(std::string("ERP connection failed on ") + serverName(s));
}

void erpExec(Server s, const QString& sql)
{
    Connection& c = *erp(s).conn;
    try {
        c.executeImmediate(sql);
        c.commit();
    } catch (...) {
        // Rolls back before rethrowing, so a failed statement does not leave the cached connection
        // inside an open transaction.
        c.rollback();
        throw;
    }
}

vz::Value erpScalar(Server s, const QString& sql)
{
    Connection& c = *erp(s).conn;
    auto st = c.prepare(sql);
    st->execute();
    std::vector<vz::Value> row;
    vz::Value v;
    // The value stays Null when the statement returns no row or an empty row.
    if (st->fetch(row) && !row.empty()) v = row[0];
    st->closeCursor();
    // Commits after reading so the direct connection holds no open read transaction between calls.
    c.commit();
    return v;
}

// Creates a new embedded Firebird file with page size 8192 and returns its path; nothing is loaded
// into it.
QString newConfigFile()
{
    ConnectionParams p;
    p.driverId = "FB";
    p.database = vztest::scratchFile("-config.fdb");
    p.user = "SYSDBA";
    p.password = "masterkey";
    p.forceEmbedded = true;
    vz::sql::firebird::createDatabase(p, 8192);
    return p.database;
}

} // namespace dmcore
