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
        const int rows = PQntuples(r), cols = PQnfields(r);
        Rows out;
        out.reserve(std::size_t(rows));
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
        PQclear(r);
        return out;
    }

    // Commits and goes on in a new transaction (Firebird: commit retaining).
    void commitRetaining()
    {
        if (m_fb) m_fb->commitRetaining();
        else {
            PQclear(PQexec(m_pg, "COMMIT"));
            PQclear(PQexec(m_pg, "BEGIN"));
        }
    }

private:
    std::unique_ptr<BareFb> m_fb;
    PGconn* m_pg = nullptr;
};

} // namespace vzbench
