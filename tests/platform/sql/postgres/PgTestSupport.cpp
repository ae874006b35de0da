/*
 * Connects tests to the PostgreSQL test server and gives each suite its own database.
 * createDatabaseFor names that database, drops any leftover of the same name and creates it. It
 * keeps the name in a function-local static that open(), SetUp and dropDatabase all read, so
 * SetUpTestSuite must run before any test opens a connection. query, scalar and exec each prepare
 * a statement, bind the values by position starting at 0, and execute it.
 */
#include "PgTestSupport.h"

#include "platform/sql/postgres/PgConnection.h"
#include "platform/sql/postgres/PostgresAdmin.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace pgtest {

using namespace vz;
using namespace vz::sql;

ConnectionParams params(const QString& database)
{
    const vztest::ServerSettings s = vztest::postgresServer();
    ConnectionParams p;
    p.driverId = QStringLiteral("PG");
    p.host = s.host;
    p.port = s.port;
    p.user = s.user;
    p.password = s.password;
    p.database = database;
    return p;
}

QString createSuiteDatabase(const char* suite, const QString& encoding)
{
    // Suite "PgOneOff" in process 4242 gives "vzpg_pgoneoff_4242". The process id keeps concurrent
    // test runs from sharing a database.
    const QString name = QStringLiteral("vzpg_%1_%2")
                             .arg(QString::fromLatin1(suite).toLower())
                             .arg(QCoreApplication::applicationPid());
    postgres::dropDatabase(params(), name);
    postgres::createDatabase(params(), name, encoding);
    return name;
}

void dropSuiteDatabase(const QString& name)
{
    postgres::dropDatabase(params(), name);
}

std::vector<std::vector<Value>> query(Connection& c, const QString& sql, const std::vector<Value>& values)
{
    auto st = c.prepare(sql);
    for (size_t i = 0; i < values.size(); ++i) st->setParam(int(i), values[i]);
    st->execute();
    std::vector<std::vector<Value>> rows;
    std::vector<Value> row;
    while (st->fetch(row)) rows.push_back(row);
    return rows;
}

Value scalar(Connection& c, const QString& sql, const std::vector<Value>& values)
{
    const auto rows = query(c, sql, values);
    // An empty result or a row with no columns records a failure but returns a null Value, so the
    // test can go on.
    if (rows.empty() || rows.front().empty()) {
        ADD_FAILURE() << "no row from " << sql.toStdString();
        return Value();
    }
    return rows.front().front();
}

qint64 exec(Connection& c, const QString& sql, const std::vector<Value>& values)
{
    auto st = c.prepare(sql);
    for (size_t i = 0; i < values.size(); ++i) st->setParam(int(i), values[i]);
    st->execute();
    return st->rowsAffected();
}

int backendPid(Connection& c)
{
    // The reference dynamic_cast throws std::bad_cast when the connection is not a PgConnection.
    return dynamic_cast<postgres::PgConnection&>(c).backendPid();
}

bool waitUntilBlocked(Connection& observer, int pid, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        const Value wait =
            scalar(observer, "SELECT wait_event_type FROM pg_stat_activity WHERE pid = $1", {Value(pid)});
        observer.rollback(); // statistics are a snapshot per transaction
        if (wait == Value("Lock")) return true;
        QThread::msleep(20);
    }
    return false;
}

QString& PgSuite::database()
{
    // Holds one name at a time, shared by every fixture derived from PgSuite.
    static QString name;
    return name;
}

void PgSuite::createDatabaseFor(const char* suite, const QString& encoding)
{
    database().clear();
    // With no host configured, nothing is created and the name stays empty.
    if (vztest::postgresServer().host.isEmpty()) return;
    database() = createSuiteDatabase(suite, encoding);
}

void PgSuite::dropDatabase()
{
    if (!database().isEmpty()) dropSuiteDatabase(database());
    // Clearing the name makes a repeated call do nothing.
    database().clear();
}

void PgSuite::SetUp()
{
    VZ_REQUIRE_SERVER(vztest::postgresServer(), "PostgreSQL");
    ASSERT_FALSE(database().isEmpty());
}

std::unique_ptr<Connection> PgSuite::open() const
{
    return Connection::connect(params(database()));
}

} // namespace pgtest
