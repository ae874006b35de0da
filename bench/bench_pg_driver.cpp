// PostgreSQL driver against bare libpq on the loopback test server (scripts/test-servers.sh;
// source /tmp/vz-test-servers/servers.env first):
//   fetch     100,000 rows of 7 columns: driver execute + fetch into Values kept in blocks, against
//             PQexecPrepared + PQgetisnull/PQgetvalue/PQgetlength on every cell
//   reexec    10,000 inserts re-executing one prepared statement with new parameters
//   one-off   1,000 statements (prepare + execute + free) of a one-row select against
//             PQexecParams: one text again and again; a new text each call with the value in it;
//             a new text each call with a parameter (against PQexecParams, which leaves the
//             typing of the text value to the server, and against libpq doing what the driver
//             must: the parameter's type asked for first, then the execution); the same through
//             TVZQuery::Open of a new query each time (the bare side of each on the driver's own
//             server session, as the fetches)
//   component the fetch and the inserts through the query component: TVZQuery::Open loading
//             every row into the dataset, TVZQuery::ExecSQL of a 10,000-row parameter array
// The bare side converts every cell to its type and keeps the rows, as the driver does. Each pair
// runs alternately after a warm-up; prints the median ratio and its spread. The process runs as
// the program does (no allocator settings of its own).
#include "BenchCompare.h"
#include "dbaccess/VZQuery.h"
#include "platform/sql/Driver.h"
#include "platform/sql/postgres/PgConnection.h"
#include "platform/sql/postgres/PostgresAdmin.h"
#include "platform/text/Win1252.h"

#include <libpq-fe.h>

#include <QCoreApplication>
#include <QDate>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace vz;
using namespace vz::sql;

namespace {

// One row read by hand from a libpq result, each column in its type.
struct TypedRow {
    int id = 0;
    QString code, name;
    qint64 priceCents = 0; // numeric(15,2) as a scaled integer
    qint64 qty = 0;
    qint64 changedMs = 0; // timestamp as milliseconds
    bool active = false;
    unsigned nulls = 0;
};

qint64 parseScaled(const char* s, int scale)
{
    bool neg = *s == '-';
    if (neg || *s == '+') ++s;
    qint64 v = 0;
    int frac = -1;
    for (; *s; ++s) {
        if (*s == '.') {
            frac = 0;
            continue;
        }
        if (frac >= 0 && frac == scale) break;
        v = v * 10 + (*s - '0');
        if (frac >= 0) ++frac;
    }
    for (int k = frac < 0 ? 0 : frac; k < scale; ++k) v *= 10;
    return neg ? -v : v;
}

// "YYYY-MM-DD HH:MM:SS[.ffffff]" to milliseconds since 30/12/1899.
qint64 parseTimestamp(const char* s)
{
    auto num = [](const char* p, int n) {
        int v = 0;
        for (int i = 0; i < n; ++i) v = v * 10 + (p[i] - '0');
        return v;
    };
    const qint64 days = QDate(num(s, 4), num(s + 5, 2), num(s + 8, 2)).toJulianDay() - 2415019;
    qint64 ms = ((num(s + 11, 2) * 60 + num(s + 14, 2)) * 60 + num(s + 17, 2)) * 1000LL;
    if (s[19] == '.') ms += num(s + 20, 3);
    return days * 86400000LL + ms;
}

void readTyped(PGresult* r, std::vector<TypedRow>& keep)
{
    const int rows = PQntuples(r);
    keep.resize(std::size_t(rows));
    for (int row = 0; row < rows; ++row) {
        TypedRow& t = keep[std::size_t(row)];
        for (int col = 0; col < 7; ++col) {
            if (PQgetisnull(r, row, col)) {
                t.nulls |= 1u << col;
                continue;
            }
            const char* v = PQgetvalue(r, row, col);
            switch (col) {
            case 0: t.id = int(std::strtol(v, nullptr, 10)); break;
            case 1: t.code = vz::text::fromWin1252(v, PQgetlength(r, row, col)); break;
            case 2: t.name = vz::text::fromWin1252(v, PQgetlength(r, row, col)); break;
            case 3: t.priceCents = parseScaled(v, 2); break;
            case 4: t.qty = std::strtoll(v, nullptr, 10); break;
            case 5: t.changedMs = parseTimestamp(v); break;
            case 6: t.active = v[0] == 't'; break;
            }
        }
    }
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

// The unnamed statement of `text` parsed and described in one round trip (pipeline mode).
PGresult* describeUnnamed(PGconn* c, const QByteArray& text)
{
    PQenterPipelineMode(c);
    PQsendPrepare(c, "", text.constData(), 0, nullptr);
    PQsendDescribePrepared(c, "");
    PQpipelineSync(c);
    PGresult* d = nullptr;
    for (int command = 0;;) {
        PGresult* r = PQgetResult(c);
        if (!r) {
            ++command;
            continue;
        }
        if (PQresultStatus(r) == PGRES_PIPELINE_SYNC) {
            PQclear(r);
            break;
        }
        if (command == 1 && !d) d = r;
        else PQclear(r);
    }
    PQexitPipelineMode(c);
    return d;
}

// The libpq connection of a driver connection. A server process keeps to one processor for its
// life: two sessions on processors of unequal load tilt a comparison one way for a whole run, so
// the bare side of the fetches runs on the driver's own session.
PGconn* sessionOf(Connection& c)
{
    return dynamic_cast<postgres::PgConnection&>(c).libpqConnection();
}

// The fetch's bare side: every row read with each cell in its type, kept, then freed.
void bareFetch(PGconn* c, std::vector<TypedRow>& kept, qint64& sink)
{
    PGresult* r = PQexecPrepared(c, "s1", 0, nullptr, nullptr, nullptr, 0);
    readTyped(r, kept);
    sink += qint64(kept.size());
    PQclear(r);
    kept.clear(); // the rows freed, their room kept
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
    const int runs = argc > 1 ? std::atoi(argv[1]) : 15;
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
    std::printf("rounds: %d per pair, alternating after a warm-up\n", runs);
    {
        using vzbench::compare;
        using vzbench::Side;
        auto c = Connection::connect(p);
        PGconn* bare = bareConnect(p);
        const char* sql = "SELECT id, code, name, price, qty, changed, active FROM item";
        auto st = c->prepare(sql);
        PGconn* fetchSession = sessionOf(*c);
        PQclear(PQprepare(fetchSession, "s1", sql, 0, nullptr));
        qint64 sink = 0;

        // Fetch: the driver's Values against libpq with every cell converted to its type (texts
        // decoded, numeric as scaled integer, timestamp as milliseconds, boolean), rows kept.
        // Rows kept in blocks of 256 (57 KB), as the dataset's store keeps them: its blocks go back
        // to a pool when the rows are freed and serve the next load. The bare side keeps the room of
        // its rows the same way; each side frees its texts every time.
        constexpr std::size_t kBlockRows = 256;
        std::vector<std::unique_ptr<Value[]>> blocks;
        std::vector<TypedRow> kept;
        compare("fetch 100,000 x 7: driver Values vs libpq typed",
                Side{nullptr,
                     [&] {
                         st->execute();
                         const std::size_t width = st->columns().size();
                         std::size_t block = 0, used = 0;
                         qint64 rows = 0;
                         for (;;) {
                             if (used == kBlockRows) {
                                 ++block;
                                 used = 0;
                             }
                             if (block == blocks.size()) blocks.emplace_back(new Value[kBlockRows * width]);
                             if (!st->fetchInto(blocks[block].get() + used * width)) break;
                             ++used;
                             ++rows;
                         }
                         st->closeCursor();
                         sink += rows;
                         // The rows freed, as the store frees them (its blocks kept).
                         for (std::size_t b = 0; b <= block && b < blocks.size(); ++b)
                             for (std::size_t i = 0; i < (b < block ? kBlockRows : used) * width; ++i)
                                 blocks[b][i] = Value();
                     }},
                Side{nullptr, [&] { bareFetch(fetchSession, kept, sink); }}, runs);

        auto ins = c->prepare("INSERT INTO sink VALUES ($1, $2, $3)");
        PQclear(PQprepare(bare, "s2", "INSERT INTO sink VALUES ($1, $2, $3)", 0, nullptr));
        auto bareInserts = [&] {
            bareExec(bare, "BEGIN");
            for (int k = 0; k < 10000; ++k) {
                const QByteArray id = QByteArray::number(k);
                const QByteArray name = vz::text::toWin1252(QStringLiteral("Nome %1 ção").arg(k));
                const QByteArray price = QByteArray::number(k * 1.25, 'f', 2);
                const char* vals[] = {id.constData(), name.constData(), price.constData()};
                PGresult* r = PQexecPrepared(bare, "s2", 3, vals, nullptr, nullptr, 0);
                if (PQresultStatus(r) != PGRES_COMMAND_OK)
                    std::fprintf(stderr, "%s", PQresultErrorMessage(r));
                PQclear(r);
            }
            bareExec(bare, "ROLLBACK");
        };
        compare("re-executed insert x10,000: driver vs libpq",
                Side{nullptr,
                     [&] {
                         for (int k = 0; k < 10000; ++k) {
                             ins->setParam(0, Value(k));
                             ins->setParam(1, Value(QStringLiteral("Nome %1 ção").arg(k)));
                             ins->setParam(2, Value::decimal(k * 125LL, 2));
                             ins->execute();
                         }
                         c->rollback();
                     }},
                Side{nullptr, bareInserts}, runs);

        // The one-off statements' bare side, too, on the driver's own server session.
        PGconn* oneOff = fetchSession;
        const QByteArray sameText = "SELECT name FROM item WHERE id = $1";
        const auto bareOnce = [&](const QByteArray& text, int nParams, const char* const* vals) {
            PGresult* r = PQexecParams(oneOff, text.constData(), nParams, nullptr, vals, nullptr, nullptr, 0);
            sink += PQntuples(r);
            PQclear(r);
        };
        compare("one-off, same text x1,000: driver vs libpq PQexecParams",
                Side{nullptr,
                     [&] {
                         for (int k = 0; k < 1000; ++k) {
                             auto q = c->prepare("SELECT name FROM item WHERE id = $1");
                             q->setParam(0, Value(k + 1));
                             q->execute();
                             std::vector<Value> row;
                             while (q->fetch(row)) ++sink;
                         }
                         c->rollback();
                     }},
                Side{nullptr,
                     [&] {
                         bareExec(oneOff, "BEGIN");
                         for (int k = 0; k < 1000; ++k) {
                             const QByteArray id = QByteArray::number(k + 1);
                             const char* vals[] = {id.constData()};
                             bareOnce(sameText, 1, vals);
                         }
                         bareExec(oneOff, "ROLLBACK");
                     }},
                runs);

        // A new text each call, as texts built with their values are: every text is seen once in
        // the whole run, by one side or the other.
        int textos = 0;
        const auto comValor = [&] {
            return QByteArray("SELECT name FROM item WHERE id = ") +
                   QByteArray::number(1 + textos++ % 100000);
        };
        const auto comParametro = [&] {
            return QByteArray("SELECT name FROM item WHERE id = $1 AND qty <> -") +
                   QByteArray::number(++textos);
        };
        compare("one-off, new text x1,000, value in it: driver vs PQexecParams",
                Side{nullptr,
                     [&] {
                         for (int k = 0; k < 1000; ++k) {
                             auto q = c->prepareDeferred(QString::fromLatin1(comValor()));
                             q->execute();
                             std::vector<Value> row;
                             while (q->fetch(row)) ++sink;
                         }
                         c->rollback();
                     }},
                Side{nullptr,
                     [&] {
                         bareExec(oneOff, "BEGIN");
                         for (int k = 0; k < 1000; ++k) bareOnce(comValor(), 0, nullptr);
                         bareExec(oneOff, "ROLLBACK");
                     }},
                runs);
        const auto driverComParametro =
            Side{nullptr, [&] {
                     for (int k = 0; k < 1000; ++k) {
                         auto q = c->prepareDeferred(QString::fromLatin1(comParametro()));
                         q->setParam(0, Value(k + 1));
                         q->execute();
                         std::vector<Value> row;
                         while (q->fetch(row)) ++sink;
                     }
                     c->rollback();
                 }};
        compare("one-off, new text x1,000, a parameter: driver vs PQexecParams", driverComParametro,
                Side{nullptr,
                     [&] {
                         bareExec(oneOff, "BEGIN");
                         for (int k = 0; k < 1000; ++k) {
                             const QByteArray id = QByteArray::number(k + 1);
                             const char* vals[] = {id.constData()};
                             bareOnce(comParametro(), 1, vals);
                         }
                         bareExec(oneOff, "ROLLBACK");
                     }},
                runs);
        compare("one-off, new text x1,000, a parameter: driver vs libpq typed first", driverComParametro,
                Side{nullptr,
                     [&] {
                         bareExec(oneOff, "BEGIN");
                         for (int k = 0; k < 1000; ++k) {
                             // The unnamed statement parsed and described in one round trip, the
                             // value checked against the type the server gave, then executed.
                             const QByteArray text = comParametro();
                             PGresult* d = describeUnnamed(oneOff, text);
                             const QByteArray id = QByteArray::number(k + 1);
                             if (!d || PQparamtype(d, 0) != 23) std::exit(2);
                             PQclear(d);
                             const char* vals[] = {id.constData()};
                             PGresult* r = PQexecPrepared(oneOff, "", 1, vals, nullptr, nullptr, 0);
                             sink += PQntuples(r);
                             PQclear(r);
                         }
                         bareExec(oneOff, "ROLLBACK");
                     }},
                runs);

        // The query component against the same bare work.
        TVZDatabase db;
        db.setDriverID("PG");
        db.setHostName(p.host);
        db.setPort(p.port);
        db.setDatabase(p.database);
        db.setUser(p.user);
        db.setPassword(p.password);
        db.setConnected(true);
        PGconn* openSession = sessionOf(db.connection());
        PQclear(PQprepare(openSession, "s1", sql, 0, nullptr));
        compare("TVZQuery::Open (dataset) vs libpq typed, rows kept",
                Side{nullptr,
                     [&] {
                         TVZQuery q;
                         q.setDatabase(&db);
                         q.sql().add(QString::fromLatin1(sql));
                         q.Open();
                         sink += q.recordCount();
                     }},
                Side{nullptr, [&] { bareFetch(openSession, kept, sink); }}, runs);
        const auto bareKeep = [&](const QByteArray& text, int nParams, const char* const* vals) {
            PGresult* r =
                PQexecParams(openSession, text.constData(), nParams, nullptr, vals, nullptr, nullptr, 0);
            std::vector<TypedRow> keep(std::size_t(PQntuples(r)));
            for (int row = 0; row < PQntuples(r); ++row)
                keep[std::size_t(row)].name =
                    vz::text::fromWin1252(PQgetvalue(r, row, 0), PQgetlength(r, row, 0));
            sink += qint64(keep.size());
            PQclear(r);
        };
        compare("TVZQuery::Open one-off, same text x1,000 vs PQexecParams",
                Side{nullptr,
                     [&] {
                         for (int k = 0; k < 1000; ++k) {
                             TVZQuery q;
                             q.setDatabase(&db);
                             q.sql().add("SELECT name FROM item WHERE id = :ID");
                             q.paramByName("ID").setValue(Value(k + 1));
                             q.Open();
                             sink += q.recordCount();
                         }
                         db.rollback();
                     }},
                Side{nullptr,
                     [&] {
                         bareExec(openSession, "BEGIN");
                         for (int k = 0; k < 1000; ++k) {
                             const QByteArray id = QByteArray::number(k + 1);
                             const char* vals[] = {id.constData()};
                             bareKeep(sameText, 1, vals);
                         }
                         bareExec(openSession, "ROLLBACK");
                     }},
                runs);
        compare("TVZQuery::Open one-off, new text x1,000, value in it vs PQexecParams",
                Side{nullptr,
                     [&] {
                         for (int k = 0; k < 1000; ++k) {
                             TVZQuery q;
                             q.setDatabase(&db);
                             q.sql().add(QString::fromLatin1(comValor()));
                             q.Open();
                             sink += q.recordCount();
                         }
                         db.rollback();
                     }},
                Side{nullptr,
                     [&] {
                         bareExec(openSession, "BEGIN");
                         for (int k = 0; k < 1000; ++k) bareKeep(comValor(), 0, nullptr);
                         bareExec(openSession, "ROLLBACK");
                     }},
                runs);
        compare("TVZQuery::Open one-off, new text x1,000, a parameter vs PQexecParams",
                Side{nullptr,
                     [&] {
                         for (int k = 0; k < 1000; ++k) {
                             TVZQuery q;
                             q.setDatabase(&db);
                             q.sql().add(QString::fromLatin1(comParametro().replace("$1", ":ID")));
                             q.paramByName("ID").setValue(Value(k + 1));
                             q.Open();
                             sink += q.recordCount();
                         }
                         db.rollback();
                     }},
                Side{nullptr,
                     [&] {
                         bareExec(openSession, "BEGIN");
                         for (int k = 0; k < 1000; ++k) {
                             const QByteArray id = QByteArray::number(k + 1);
                             const char* vals[] = {id.constData()};
                             bareKeep(comParametro(), 1, vals);
                         }
                         bareExec(openSession, "ROLLBACK");
                     }},
                runs);
        compare("TVZQuery::ExecSQL array x10,000 vs libpq re-executed",
                Side{nullptr,
                     [&] {
                         TVZQuery q;
                         q.setDatabase(&db);
                         q.sql().add("INSERT INTO sink VALUES "
                                     "(:ID, :NAME, :PRICE)");
                         q.params().setArraySize(10000);
                         for (int k = 0; k < 10000; ++k) {
                             q.paramByName("ID").setValueAt(k, Value(k));
                             q.paramByName("NAME").setValueAt(k, Value(QStringLiteral("Nome %1 ção").arg(k)));
                             q.paramByName("PRICE").setValueAt(k, Value::decimal(k * 125LL, 2));
                         }
                         q.ExecSQL();
                         db.rollback();
                     }},
                Side{nullptr, bareInserts}, runs);
        db.setConnected(false);
        std::printf("(checksum %lld)\n", static_cast<long long>(sink));
        PQfinish(bare);
    }
    postgres::dropDatabase(admin, dbName);
    return 0;
}
