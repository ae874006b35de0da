#pragma once
// One fresh database per test on each server the suite runs against: Firebird embedded, the
// Firebird server on loopback and PostgreSQL on loopback.
#include "dbaccess/VZDatabase.h"
#include "dbaccess/VZQuery.h"

#include "support/TestEnv.h"

#include <QString>
#include <memory>
#include <ostream>

namespace vztest {

enum class Server { FirebirdEmbedded, FirebirdServer, Postgres };

inline std::ostream& operator<<(std::ostream& os, Server s)
{
    switch (s) {
    case Server::FirebirdEmbedded: return os << "FirebirdEmbedded";
    case Server::FirebirdServer: return os << "FirebirdServer";
    case Server::Postgres: return os << "Postgres";
    }
    return os;
}

inline const char* serverName(Server s)
{
    switch (s) {
    case Server::FirebirdEmbedded: return "FirebirdEmbedded";
    case Server::FirebirdServer: return "FirebirdServer";
    case Server::Postgres: return "Postgres";
    }
    return "?";
}

// A created database and the settings to reach it.
struct TestDatabase {
    Server server;
    QString driverId;   // "FB" / "PG"
    QString host;       // empty for embedded
    int port = 0;
    QString database;
    QString user;
    QString password;
    ServerSettings settings;

    bool available() const { return !database.isEmpty(); }
    // A new connection component set up (not connected) for this database.
    std::unique_ptr<vz::TVZDatabase> newConnection() const;
    // Connected.
    std::unique_ptr<vz::TVZDatabase> connect() const;
    ~TestDatabase();
};

// Creates a fresh empty database on the server; `available()` is false when the server is not
// configured (the caller skips or fails through VZ_REQUIRE_SERVER-like logic).
std::unique_ptr<TestDatabase> createTestDatabase(Server server);

// Runs one statement through a fresh TVZQuery and commits.
void exec(vz::TVZDatabase& db, const QString& sql);
// First column of the first row as a Value.
vz::Value scalar(vz::TVZDatabase& db, const QString& sql);

} // namespace vztest

#define VZ_REQUIRE_TESTDB(tdb)                                                                   \
    do {                                                                                         \
        if (!(tdb)->available()) {                                                               \
            if (vztest::serversRequired()) FAIL() << "server not configured";                   \
            GTEST_SKIP() << "server not configured (run scripts/test-servers.sh)";              \
        }                                                                                        \
    } while (0)
