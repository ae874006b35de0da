#pragma once
// Baselines that replay the project's own statements: one untimed run of the project's code is
// recorded through the SQL layer's statement recorder (the SQL text as sent to the server and the
// bound values), and the bare side then runs exactly those statements, in the same order, on bare
// connections: each prepared once, executed with the recorded values as text, its rows read and
// kept where the project read them, and the same commits and rollbacks.
#include "BareDb.h"
#include "platform/data/Value.h"
#include "platform/sql/Command.h"
#include "platform/sql/Database.h"
#include "platform/text/Win1252.h"

#include <QDateTime>
#include <QStringList>

#include <functional>
#include <map>
#include <vector>

namespace vzbench {

struct Recorded {
    const vz::sql::Connection* connection;
    QByteArray sql;                 // Windows-1252, as the driver prepared it
    std::vector<QByteArray> values; // as text; a null QByteArray for NULL
    bool rows;                      // rows read
    bool end;                       // COMMIT / COMMIT RETAINING / ROLLBACK / ROLLBACK RETAINING
};

inline QByteArray asText(const vz::Value& v, bool postgres)
{
    using vz::ValueType;
    switch (v.type()) {
    case ValueType::Null: return {};
    case ValueType::Boolean: return v.toBool() ? "true" : "false";
    case ValueType::Integer: return QByteArray::number(v.toInt64());
    case ValueType::Float: return QByteArray::number(v.toDouble(), 'g', 17);
    case ValueType::Decimal: return v.toSqlText().toLatin1();
    case ValueType::String: return vz::text::toWin1252(v.stringRef());
    case ValueType::Date: return v.toDate().toString(Qt::ISODate).toLatin1();
    case ValueType::Time: return v.toTime().toString(QStringLiteral("HH:mm:ss.zzz")).toLatin1();
    case ValueType::DateTime: {
        // Midnight as a date alone, which a DATE column also takes.
        const QDateTime t = v.toDateTime();
        return t.time() == QTime(0, 0) ? t.date().toString(Qt::ISODate).toLatin1()
                                       : t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toLatin1();
    }
    case ValueType::Bytes: return postgres ? "\\x" + v.bytesRef().toHex() : v.bytesRef();
    }
    return {};
}

// The connection settings of a project's database (for a bare connection to the same database).
inline vz::sql::ConnectionParams paramsOf(const vz::sql::Database& db)
{
    struct Peek : vz::sql::Database {
        static vz::sql::ConnectionParams of(const vz::sql::Database& d)
        {
            return (d.*&Peek::connectionParams)();
        }
    };
    return Peek::of(db);
}

// Records every statement the project runs while `work` runs.
inline std::vector<Recorded> record(const std::function<void()>& work)
{
    std::vector<Recorded> out;
    vz::sql::setStatementRecorder([&](const vz::sql::Connection& c, const QString& sql,
                                      const std::vector<vz::Value>& values, bool rows) {
        Recorded r{&c, vz::text::toWin1252(sql), {}, rows, false};
        r.end = values.empty() && (sql == u"COMMIT" || sql == u"COMMIT RETAINING" || sql == u"ROLLBACK" ||
                                   sql == u"ROLLBACK RETAINING");
        const bool pg = c.driverId() == QLatin1String("PG");
        for (const vz::Value& v : values) r.values.push_back(asText(v, pg));
        out.push_back(std::move(r));
    });
    work();
    vz::sql::setStatementRecorder(nullptr);
    return out;
}

// Runs the recorded statements on the bare connections standing for the project's ones; those
// of a connection without a bare one are left out. Returns the rows read, kept.
inline Rows replay(const std::vector<Recorded>& statements,
                   const std::map<const vz::sql::Connection*, BareDb*>& bare)
{
    Rows rows;
    for (const Recorded& s : statements) {
        const auto it = bare.find(s.connection);
        if (it == bare.end()) continue;
        if (s.end) it->second->end(s.sql);
        else it->second->run(s.sql, s.values, s.rows, rows);
    }
    return rows;
}

// The tables the recorded statements of `connection` insert into, in order of first appearance.
inline QStringList insertedTables(const std::vector<Recorded>& statements,
                                  const vz::sql::Connection* connection)
{
    QStringList out;
    for (const Recorded& s : statements) {
        const QByteArray sql = s.sql.trimmed();
        if (s.connection != connection || !sql.toUpper().startsWith("INSERT INTO ")) continue;
        QByteArray name = sql.mid(12).trimmed();
        for (const char end : {' ', '(', '\r', '\n'})
            if (name.indexOf(end) > 0) name.truncate(name.indexOf(end));
        if (!out.contains(QString::fromLatin1(name))) out << QString::fromLatin1(name);
    }
    return out;
}

// How many statements (not counting commits and rollbacks) were recorded.
inline int executions(const std::vector<Recorded>& statements)
{
    int n = 0;
    for (const Recorded& s : statements) n += !s.end;
    return n;
}

} // namespace vzbench
