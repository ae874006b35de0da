#pragma once
// A bare connection for the benchmarks' baselines on any test server: the Firebird OO API
// (embedded or server) or libpq, statements with "?" placeholders and text parameters, rows kept
// as QVariants (texts as QString, integers as qlonglong, other numbers as double).
#include "BareFirebird.h"
#include "platform/sql/Driver.h"

#include <libpq-fe.h>

#include <QVariant>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

namespace vzbench {

using Rows = std::vector<std::vector<QVariant>>;

class BareDb {
public:
    explicit BareDb(const vz::sql::ConnectionParams& p)
    {
        if (p.driverId == QLatin1String("PG")) {
            const QByteArray conn = "host=" + p.host.toUtf8() +
                                    " port=" + QByteArray::number(p.port ? p.port : 5432) +
                                    " dbname=" + p.database.toUtf8() + " user=" + p.user.toUtf8() +
                                    " password=" + p.password.toUtf8() + " client_encoding=WIN1252";
            m_pg = PQconnectdb(conn.constData());
            if (PQstatus(m_pg) != CONNECTION_OK) {
                std::fprintf(stderr, "bare pg: %s\n", PQerrorMessage(m_pg));
                std::exit(1);
            }
            PQclear(PQexec(m_pg, "BEGIN"));
        } else {
            const QByteArray target =
                p.host.isEmpty()
                    ? p.database.toLocal8Bit()
                    : (p.host + (p.port ? "/" + QString::number(p.port) : QString()) + ":" + p.database)
                          .toLocal8Bit();
            m_fb = std::make_unique<BareFb>(target, p.password.toUtf8(), p.host.isEmpty());
        }
    }
    ~BareDb()
    {
        if (m_pg) PQfinish(m_pg);
    }

    Rows query(const QByteArray& sql, const std::vector<QByteArray>& params = {})
    {
        if (m_fb) return m_fb->query(sql, params);
        QByteArray text;
        int n = 0;
        for (char c : sql) {
            if (c == '?') text += "$" + QByteArray::number(++n);
            else text += c;
        }
        std::vector<const char*> values;
        for (const QByteArray& v : params) values.push_back(v.constData());
        PGresult* r = PQexecParams(m_pg, text.constData(), int(values.size()), nullptr, values.data(),
                                   nullptr, nullptr, 0);
        if (PQresultStatus(r) != PGRES_TUPLES_OK && PQresultStatus(r) != PGRES_COMMAND_OK) {
            std::fprintf(stderr, "bare pg: %s\n", PQresultErrorMessage(r));
            std::exit(1);
        }
        Rows out;
        keep(r, out);
        PQclear(r);
        return out;
    }

    // Runs `sql` (the driver's own placeholders: "?" on Firebird, "$n" on PostgreSQL) prepared
    // once per connection, with text parameters; with `rows` its rows are read and kept in `into`.
    void run(const QByteArray& sql, const std::vector<QByteArray>& params, bool rows, Rows& into)
    {
        if (m_fb) return m_fb->run(sql, params, rows, into);
        auto it = m_pgPrepared.find(sql);
        if (it == m_pgPrepared.end()) {
            const QByteArray name = "s" + QByteArray::number(m_pgPrepared.size());
            PGresult* r = PQprepare(m_pg, name.constData(), sql.constData(), 0, nullptr);
            if (PQresultStatus(r) != PGRES_COMMAND_OK) {
                std::fprintf(stderr, "bare pg: %s\n", PQresultErrorMessage(r));
                std::exit(1);
            }
            PQclear(r);
            it = m_pgPrepared.emplace(sql, name).first;
        }
        std::vector<const char*> values;
        for (const QByteArray& v : params) values.push_back(v.isNull() ? nullptr : v.constData());
        PGresult* r = PQexecPrepared(m_pg, it->second.constData(), int(values.size()), values.data(), nullptr,
                                     nullptr, 0);
        if (PQresultStatus(r) != PGRES_TUPLES_OK && PQresultStatus(r) != PGRES_COMMAND_OK) {
            std::fprintf(stderr, "bare pg: %s\n", PQresultErrorMessage(r));
            std::exit(1);
        }
        if (rows) keep(r, into);
        PQclear(r);
    }

    // Ends the transaction like the project's connection did.
    void end(const QByteArray& what)
    {
        if (m_fb) {
            if (what == "COMMIT") m_fb->commit();
            else if (what == "COMMIT RETAINING") m_fb->commitRetaining();
            else if (what == "ROLLBACK") m_fb->rollback();
            else m_fb->rollbackRetaining();
            return;
        }
        PQclear(PQexec(m_pg, what.startsWith("COMMIT") ? "COMMIT" : "ROLLBACK"));
        PQclear(PQexec(m_pg, "BEGIN"));
    }
    bool postgres() const { return m_pg; }

    // Commits and goes on in a new transaction (Firebird: commit retaining).
    void commitRetaining()
    {
        // PostgreSQL: both in one round trip, as a client that commits and goes on does it.
        if (m_fb) m_fb->commitRetaining();
        else PQclear(PQexec(m_pg, "COMMIT; BEGIN"));
    }

private:
    static void keep(PGresult* r, Rows& out)
    {
        const int rows = PQntuples(r), cols = PQnfields(r);
        for (int i = 0; i < rows; ++i) {
            std::vector<QVariant> row(static_cast<std::size_t>(cols));
            for (int c = 0; c < cols; ++c) {
                if (PQgetisnull(r, i, c)) continue;
                const char* v = PQgetvalue(r, i, c);
                switch (PQftype(r, c)) {
                case 20: // int8
                case 21: // int2
                case 23: // int4
                    row[std::size_t(c)] = qlonglong(std::strtoll(v, nullptr, 10));
                    break;
                case 700:  // float4
                case 701:  // float8
                case 1700: // numeric
                    row[std::size_t(c)] = std::strtod(v, nullptr);
                    break;
                default: row[std::size_t(c)] = vz::text::fromWin1252(v, PQgetlength(r, i, c)); break;
                }
            }
            out.push_back(std::move(row));
        }
    }

    std::unique_ptr<BareFb> m_fb;
    std::map<QByteArray, QByteArray> m_pgPrepared;
    PGconn* m_pg = nullptr;
};

} // namespace vzbench
