/*
 * Creates one throwaway database per test on Firebird embedded, a Firebird server or PostgreSQL,
 * and drops it when its TestDatabase is destroyed. createTestDatabase fills the TestDatabase
 * fields and creates the database through the platform admin calls. When no server is configured
 * it clears the database name, which available() then reports as false. newConnection and connect
 * build connection components from those same fields, and exec and scalar each run one statement
 * through a fresh TVZQuery.
 */
#include "ServerContext.h"

#include "platform/sql/firebird/FirebirdAdmin.h"
#include "platform/sql/postgres/PostgresAdmin.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QFile>
#include <QUuid>

namespace vztest {

// Copies each connection setting into a new component and leaves it unconnected, so a test can
// still change a setting, such as the password, before connecting.
std::unique_ptr<vz::TVZDatabase> TestDatabase::newConnection() const
{
    auto db = std::make_unique<vz::TVZDatabase>();
    db->setDriverID(driverId);
    db->setHostName(host);
    db->setDatabase(database);
    db->setUser(user);
    db->setPassword(password);
    db->setPort(port);
    return db;
}

std::unique_ptr<vz::TVZDatabase> TestDatabase::connect() const
{
    auto db = newConnection();
    db->setConnected(true);
    return db;
}

// Drops only a database that was created. Firebird drops its file directly, and embedded when
// there is no host. PostgreSQL goes through the "postgres" database, because a database cannot be
// dropped from a connection to itself. Any exception is swallowed, because a destructor that
// throws while another exception unwinds ends the program.
TestDatabase::~TestDatabase()
{
    try {
        if (!available()) return;
        vz::sql::ConnectionParams p;
        p.driverId = driverId;
        p.host = host;
        p.port = port;
        p.database = database;
        p.user = user;
        p.password = password;
        if (driverId == "FB") {
            p.forceEmbedded = host.isEmpty();
            vz::sql::firebird::dropDatabase(p);
        } else {
            vz::sql::ConnectionParams admin = p;
            admin.database = "postgres";
            vz::sql::postgres::dropDatabase(admin, database);
        }
    } catch (...) {
    }
}

std::unique_ptr<TestDatabase> createTestDatabase(Server server)
{
    auto t = std::make_unique<TestDatabase>();
    t->server = server;
    // Twelve hex digits of a fresh UUID keep each test's database name apart from every other
    // run's.
    const QString unique = QUuid::createUuid().toString(QUuid::Id128).left(12);
    if (server == Server::FirebirdEmbedded || server == Server::FirebirdServer) {
        t->driverId = "FB";
        t->user = "SYSDBA";
        vz::sql::ConnectionParams p;
        p.driverId = "FB";
        if (server == Server::FirebirdServer) {
            const ServerSettings s = firebirdServer();
            // An unset server host leaves the database name empty, so available() is false and the
            // test skips or fails.
            if (s.host.isEmpty()) { t->database.clear(); return t; }
            t->host = s.host;
            t->port = s.port;
            t->password = s.password;
            t->user = s.user;
            t->settings = s;
            t->database = s.dir + "/t" + unique + ".fdb";
        } else {
            t->password = "masterkey";
            t->database = scratchDir() + "/t" + unique + ".fdb";
        }
        p.host = t->host;
        p.port = t->port;
        p.database = t->database;
        p.user = t->user;
        p.password = t->password;
        p.forceEmbedded = t->host.isEmpty();
        vz::sql::firebird::createDatabase(p, 4096);
        return t;
    }
    const ServerSettings s = postgresServer();
    if (s.host.isEmpty()) { t->database.clear(); return t; }
    t->driverId = "PG";
    t->host = s.host;
    t->port = s.port;
    t->user = s.user;
    t->password = s.password;
    t->settings = s;
    t->database = "t" + unique.toLower();
    vz::sql::ConnectionParams admin;
    admin.driverId = "PG";
    admin.host = s.host;
    admin.port = s.port;
    admin.user = s.user;
    admin.password = s.password;
    admin.database = "postgres";
    // The database is created in Windows-1252, which the one-byte-per-character checks of the
    // query tests rely on.
    vz::sql::postgres::createDatabase(admin, t->database, "WIN1252");
    return t;
}

void exec(vz::TVZDatabase& db, const QString& sql)
{
    vz::TVZQuery q;
    q.setDatabase(&db);
    q.sql().add(sql);
    q.ExecSQL();
    db.commitRetaining();
}

vz::Value scalar(vz::TVZDatabase& db, const QString& sql)
{
    vz::TVZQuery q;
    q.setDatabase(&db);
    q.sql().add(sql);
    q.Open();
    // An empty result gives a null Value instead of an error.
    if (q.isEmpty()) return vz::Value();
    return q.field(0)->value();
}

} // namespace vztest
