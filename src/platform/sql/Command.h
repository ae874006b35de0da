#pragma once
// A prepared statement with named parameters and array execution on one connection.
#include "Driver.h"
#include "NamedParams.h"
#include "Params.h"

#include <QVarLengthArray>

#include <functional>
#include <memory>
#include <vector>

namespace vz::sql {

// Statement recorder for the benchmarks' baselines: when set, every execution through a Command
// reports its connection, the SQL text as sent to the server, the bound values (one call per array
// row) and whether its rows are read; every commit or rollback through a Database reports
// "COMMIT", "COMMIT RETAINING", "ROLLBACK" or "ROLLBACK RETAINING" with no values. Unset (the
// default) it costs one null check and changes nothing.
using StatementRecorder = std::function<void(const Connection& connection, const QString& sql,
                                             const std::vector<Value>& values, bool readsRows)>;
void setStatementRecorder(StatementRecorder recorder);
extern StatementRecorder g_statementRecorder;

class Command {
public:
    Command() = default;

    // Prepares `text` on `connection` unless the same text is already prepared there
    // (same connection object and generation). Deferred (Connection::prepareDeferred): errors of
    // the text may come from execute() or open().
    // `parsed`, when given, is parseSql(text, options) in the connection's placeholder style.
    void prepare(Connection* connection, quint64 generation, const QString& text, const ParseOptions& options,
                 const ParsedSql* parsed = nullptr);
    void unprepare();
    bool prepared() const { return bool(m_statement); }
    const ParsedSql& parsed() const { return m_parsed; }

    // Runs the statement. arraySize > 0: once per array row, all under one deadline.
    // timeoutMs 0: no time-out.
    void execute(const Params& params, int arraySize, int timeoutMs);
    // Rows affected by the last single execution (read on demand: it may cost a round trip);
    // -1 after an array execution.
    qint64 rowsAffected() const;
    // Zero-based array row at which the last array execution failed (its parameters could not be
    // bound or the server refused it); -1 when it did not fail or was no array execution.
    int failedArrayRow() const { return m_failedRow; }
    // Runs a statement that returns rows and leaves its cursor open for fetch().
    Statement& open(const Params& params, int timeoutMs);
    // Where `text` is already prepared on `connection` and returns rows, sends it ahead with the
    // parameters as they stand (Statement::sendAhead): for a statement that only reads, whose
    // open() follows with nothing else sent on the connection in between.
    void sendAhead(Connection* connection, quint64 generation, const QString& text, const Params& params);
    Statement* statement() const { return m_statement.get(); }
    Connection* connection() const { return m_connection; }

private:
    // The parameter of each placeholder, looked up again when the text or the list changed.
    void resolve(const Params& params);
    // Refuses, before anything is sent, a value of rows 0..rows-1 (or the statement text) holding a
    // character that the connection's Windows-1252 bytes cannot carry: it would reach the server
    // as '?'.
    void checkText(int rows);
    void bind(const Params& params, int row);
    // Names the parameter whose value a driver refused, from the statement's placeholders.
    void nomeiaParametro(SqlError& e) const;
    void record(int row, bool readsRows) const;

    Connection* m_connection = nullptr;
    quint64 m_generation = 0;
    QString m_text;
    bool m_psql = false;
    ParsedSql m_parsed;
    QVarLengthArray<const Param*, 8> m_bound; // per placeholder
    // The list and its generation m_bound was resolved from (resolved again when either changes).
    const Params* m_boundFrom = nullptr;
    quint64 m_boundGeneration = 0;
    QVarLengthArray<const Value*, 8> m_row; // the values of the row being bound
    std::unique_ptr<Statement> m_statement;
    bool m_lastWasArray = false;
    int m_failedRow = -1;
};

} // namespace vz::sql
