#pragma once
// PostgreSQL test helpers: each suite gets its own freshly created database on the loopback
// server (scripts/test-servers.sh), dropped when the suite ends.
#include "platform/sql/Driver.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

namespace vz {
// Readable values in test failures.
inline void PrintTo(const Value& v, std::ostream* os)
{
    *os << debugText(v).toStdString();
}
} // namespace vz

namespace pgtest {

// Administrator settings for the test server, with `database` as the database.
vz::sql::ConnectionParams params(const QString& database = QStringLiteral("postgres"));

// Creates a new database (dropping a leftover of the same name); returns its name.
QString createSuiteDatabase(const char* suite, const QString& encoding = QStringLiteral("UTF8"));
void dropSuiteDatabase(const QString& name);

// Runs a statement with positional values and returns every row.
std::vector<std::vector<vz::Value>> query(vz::sql::Connection& c, const QString& sql,
                                          const std::vector<vz::Value>& params = {});
// The first column of the first row.
vz::Value scalar(vz::sql::Connection& c, const QString& sql, const std::vector<vz::Value>& params = {});
// Runs a statement with positional values; returns the rows affected.
qint64 exec(vz::sql::Connection& c, const QString& sql, const std::vector<vz::Value>& params = {});

// The server's process id of a driver connection.
int backendPid(vz::sql::Connection& c);
// Polls (through `observer`) until session `pid` waits on a lock; false after the time-out.
bool waitUntilBlocked(vz::sql::Connection& observer, int pid, int timeoutMs = 15000);

// Runs `f` and returns the SqlError it raises (fails the test when it raises none).
template <class F>
vz::sql::SqlError expectSqlError(F&& f)
{
    try {
        f();
    } catch (const vz::sql::SqlError& e) {
        return e;
    }
    ADD_FAILURE() << "no SqlError was raised";
    return vz::sql::SqlError(QString());
}

// A fixture whose suite owns one database (UTF8 unless the derived class says otherwise).
class PgSuite : public ::testing::Test {
protected:
    static QString& database();
    static void createDatabaseFor(const char* suite, const QString& encoding = QStringLiteral("UTF8"));
    static void dropDatabase();
    void SetUp() override;
    std::unique_ptr<vz::sql::Connection> open() const;
};

} // namespace pgtest

#define PG_SUITE_DATABASE(Fixture, Encoding)                                                                 \
    static void SetUpTestSuite()                                                                             \
    {                                                                                                        \
        createDatabaseFor(#Fixture, Encoding);                                                               \
    }                                                                                                        \
    static void TearDownTestSuite()                                                                          \
    {                                                                                                        \
        dropDatabase();                                                                                      \
    }
