// PostgreSQL driver against bare libpq on the loopback test server (scripts/test-servers.sh;
// source /tmp/vz-test-servers/servers.env first):
//   fetch     100,000 rows of 7 columns: driver execute + fetch into Values, against
//             PQexecPrepared + PQgetisnull/PQgetvalue/PQgetlength on every cell
//   reexec    10,000 inserts re-executing one prepared statement with new parameters
//   adhoc     1,000 prepare + execute + free cycles of a one-row select
//   component the fetch and the inserts through the query component: TVZQuery::Open loading
//             every row into the dataset, TVZQuery::ExecSQL of a 10,000-row parameter array
// Prints the median of several runs of each and the ratio driver / libpq.
#include "dbaccess/VZQuery.h"
#include "platform/sql/Driver.h"
#include "platform/sql/postgres/PostgresAdmin.h"

#include <libpq-fe.h>

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

using namespace vz;
using namespace vz::sql;

namespace {

using Clock = std::chrono::steady_clock;

double millis(const std::function<void()>& f)
{
    const auto t0 = Clock::now();
    f();
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

PGconn* bareConnect(const ConnectionParams& p)
{
    const QByteArray host = p.host.toUtf8(), port = QByteArray::number(p.port ? p.port : 5432),
                     db = p.database.toUtf8(), user = p.user.toUtf8(), pw = p.password.toUtf8();
    const char* keys[] = {"host", "port", "dbname", "user", "password", "client_encoding", nullptr};
    const char* vals[] = {host.constData(), port.constData(), db.constData(), user.constData(),
                          pw.constData(),   "WIN1252",        nullptr};
    PGconn* c = PQconnectdbParams(keys, vals, 0);
    if (PQstatus(c) != CONNECTION_OK) {
        std::fprintf(stderr, "libpq: %s\n", PQerrorMessage(c));
        std::exit(1);
    }
    return c;
}

void bareExec(PGconn* c, const char* sql)
{
    PGresult* r = PQexec(c, sql);
    if (PQresultStatus(r) != PGRES_COMMAND_OK && PQresultStatus(r) != PGRES_TUPLES_OK) {
        std::fprintf(stderr, "libpq: %s\n", PQresultErrorMessage(r));
        std::exit(1);
    }
    PQclear(r);
}

void report(const char* what, const std::vector<double>& driver, const std::vector<double>& bare)
{
    const double d = median(driver), b = median(bare);
    std::printf("%-8s driver %9.2f ms   libpq %9.2f ms   ratio %.2f\n", what, d, b, d / b);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ConnectionParams admin;
    admin.driverId = "PG";
    admin.host = qEnvironmentVariable("VZ_TEST_PG_HOST");
    admin.port = qEnvironmentVariableIntValue("VZ_TEST_PG_PORT");
    admin.user = qEnvironmentVariable("VZ_TEST_PG_USER", "postgres");
    admin.password = qEnvironmentVariable("VZ_TEST_PG_PASSWORD");
    if (admin.host.isEmpty()) {
        std::fprintf(stderr, "VZ_TEST_PG_HOST is not set (source /tmp/vz-test-servers/servers.env)\n");
        return 1;
    }
    const int runs = argc > 1 ? std::atoi(argv[1]) : 7;
    const QString dbName = QStringLiteral("vzpg_bench_%1").arg(QCoreApplication::applicationPid());
    postgres::dropDatabase(admin, dbName);
    postgres::createDatabase(admin, dbName, "UTF8");
    ConnectionParams p = admin;
    p.database = dbName;

    {
        auto c = Connection::connect(p);
        c->executeImmediate("CREATE TABLE item (id integer primary key, code varchar(20), name varchar(60), "
                            "price numeric(15,2), qty bigint, changed timestamp, active boolean)");
        c->executeImmediate("INSERT INTO item SELECT g, 'C' || g, 'Produto de teste número ' || g, g * 1.25, "
                            "g % 1000, timestamp '2024-01-01' + g * interval '1 minute', g % 2 = 0 "
                            "FROM generate_series(1, 100000) g");
        c->executeImmediate("CREATE TABLE sink (id integer, name varchar(60), price numeric(15,2))");
        c->executeImmediate("ANALYZE item");
        c->commit();
    }
    std::printf("runs: %d (median)\n", runs);
    {
        auto c = Connection::connect(p);
        PGconn* bare = bareConnect(p);
        const char* sql = "SELECT id, code, name, price, qty, changed, active FROM item";
        auto st = c->prepare(sql);
        PQclear(PQprepare(bare, "s1", sql, 0, nullptr));
        std::vector<double> d, b, dRead, bRead;
        qint64 sink = 0;
        for (int i = 0; i < runs; ++i) {
            // Whole fetch, and the part spent reading the rows once the result is in.
            d.push_back(millis([&] {
                st->execute();
                dRead.push_back(millis([&] {
                    std::vector<Value> row;
                    qint64 n = 0;
                    while (st->fetch(row)) ++n;
                    sink += n;
                }));
                st->closeCursor();
            }));
            b.push_back(millis([&] {
                PGresult* r = PQexecPrepared(bare, "s1", 0, nullptr, nullptr, nullptr, 0);
                bRead.push_back(millis([&] {
                    const int rows = PQntuples(r), cols = PQnfields(r);
                    qint64 n = 0;
                    for (int row = 0; row < rows; ++row)
                        for (int col = 0; col < cols; ++col)
                            if (!PQgetisnull(r, row, col))
                                n += PQgetlength(r, row, col) + *PQgetvalue(r, row, col);
                    sink += n;
                }));
                PQclear(r);
            }));
        }
        report("fetch", d, b);
        report("  rows", dRead, bRead);

        d.clear();
        b.clear();
        auto ins = c->prepare("INSERT INTO sink VALUES ($1, $2, $3)");
        PQclear(PQprepare(bare, "s2", "INSERT INTO sink VALUES ($1, $2, $3)", 0, nullptr));
        for (int i = 0; i < runs; ++i) {
            d.push_back(millis([&] {
                for (int k = 0; k < 10000; ++k) {
                    ins->setParam(0, Value(k));
                    ins->setParam(1, Value(QStringLiteral("Nome %1 ção").arg(k)));
                    ins->setParam(2, Value::decimal(k * 125LL, 2));
                    ins->execute();
                }
                c->rollback();
            }));
            b.push_back(millis([&] {
                bareExec(bare, "BEGIN");
                for (int k = 0; k < 10000; ++k) {
                    const QByteArray id = QByteArray::number(k);
                    const QByteArray name = QStringLiteral("Nome %1 ção").arg(k).toLatin1();
                    const QByteArray price = QByteArray::number(k * 1.25, 'f', 2);
                    const char* vals[] = {id.constData(), name.constData(), price.constData()};
                    PGresult* r = PQexecPrepared(bare, "s2", 3, vals, nullptr, nullptr, 0);
                    if (PQresultStatus(r) != PGRES_COMMAND_OK)
                        std::fprintf(stderr, "%s", PQresultErrorMessage(r));
                    PQclear(r);
                }
                bareExec(bare, "ROLLBACK");
            }));
        }
        report("reexec", d, b);

        d.clear();
        b.clear();
        for (int i = 0; i < runs; ++i) {
            d.push_back(millis([&] {
                for (int k = 0; k < 1000; ++k) {
                    auto q = c->prepare("SELECT name FROM item WHERE id = $1");
                    q->setParam(0, Value(k + 1));
                    q->execute();
                    std::vector<Value> row;
                    while (q->fetch(row)) ++sink;
                }
                c->rollback();
            }));
            b.push_back(millis([&] {
                bareExec(bare, "BEGIN");
                for (int k = 0; k < 1000; ++k) {
                    const QByteArray id = QByteArray::number(k + 1);
                    const char* vals[] = {id.constData()};
                    PGresult* r = PQexecParams(bare, "SELECT name FROM item WHERE id = $1", 1, nullptr, vals,
                                               nullptr, nullptr, 0);
                    sink += PQntuples(r);
                    PQclear(r);
                }
                bareExec(bare, "ROLLBACK");
            }));
        }
        report("adhoc", d, b);

        // The query component against the same bare calls (fetch: libpq with texts decoded).
        TVZDatabase db;
        db.setDriverID("PG");
        db.setHostName(p.host);
        db.setPort(p.port);
        db.setDatabase(p.database);
        db.setUser(p.user);
        db.setPassword(p.password);
        db.setConnected(true);
        std::vector<double> cf, bf, ci, bi;
        for (int i = 0; i < runs; ++i) {
            cf.push_back(millis([&] {
                TVZQuery q;
                q.setDatabase(&db);
                q.sql().add(QString::fromLatin1(sql));
                q.Open();
                sink += q.recordCount();
            }));
            bf.push_back(millis([&] {
                PGresult* r = PQexecPrepared(bare, "s1", 0, nullptr, nullptr, nullptr, 0);
                const int rows = PQntuples(r), cols = PQnfields(r);
                std::vector<std::vector<QString>> keep(static_cast<std::size_t>(rows));
                for (int row = 0; row < rows; ++row) {
                    keep[std::size_t(row)].reserve(std::size_t(cols));
                    for (int col = 0; col < cols; ++col)
                        keep[std::size_t(row)].push_back(
                            PQgetisnull(r, row, col)
                                ? QString()
                                : QString::fromLatin1(PQgetvalue(r, row, col), PQgetlength(r, row, col)));
                }
                sink += qint64(keep.size());
                PQclear(r);
            }));
            ci.push_back(millis([&] {
                TVZQuery q;
                q.setDatabase(&db);
                q.sql().add("INSERT INTO sink VALUES (:ID, :NAME, :PRICE)");
                q.params().setArraySize(10000);
                for (int k = 0; k < 10000; ++k) {
                    q.paramByName("ID").setValueAt(k, Value(k));
                    q.paramByName("NAME").setValueAt(k, Value(QStringLiteral("Nome %1 ção").arg(k)));
                    q.paramByName("PRICE").setValueAt(k, Value::decimal(k * 125LL, 2));
                }
                q.ExecSQL();
                db.rollback();
            }));
            bi.push_back(millis([&] {
                bareExec(bare, "BEGIN");
                for (int k = 0; k < 10000; ++k) {
                    const QByteArray id = QByteArray::number(k);
                    const QByteArray name = QStringLiteral("Nome %1 ção").arg(k).toLatin1();
                    const QByteArray price = QByteArray::number(k * 1.25, 'f', 2);
                    const char* vals[] = {id.constData(), name.constData(), price.constData()};
                    PGresult* r = PQexecPrepared(bare, "s2", 3, vals, nullptr, nullptr, 0);
                    PQclear(r);
                }
                bareExec(bare, "ROLLBACK");
            }));
        }
        report("component fetch (bare keeps texts)", cf, bf);
        report("component array insert", ci, bi);
        db.setConnected(false);
        std::printf("(checksum %lld)\n", static_cast<long long>(sink));
        PQfinish(bare);
    }
    postgres::dropDatabase(admin, dbName);
    return 0;
}
