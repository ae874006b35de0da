/*
 * Keeps one prepared driver Statement and runs it with named parameters. prepare() checks and
 * parses the text, and does so again only when the connection, generation or text changes.
 * execute() and open() resolve each placeholder to its Param, with the result cached per Params
 * object and generation. They refuse text that Windows-1252 cannot carry before anything is sent,
 * bind each row's values by pointer and run the statement, reporting each run to
 * g_statementRecorder when it is set. A SqlError raised while running gets the refused parameter's
 * name filled in before it is rethrown.
 */
#include "Command.h"

#include "Watchdog.h"

#include <algorithm>

#include "platform/text/Win1252.h"

namespace vz::sql {

// Empty until setStatementRecorder is called; every call site tests it before calling it.
StatementRecorder g_statementRecorder;

void setStatementRecorder(StatementRecorder recorder)
{
    g_statementRecorder = std::move(recorder);
}

namespace {

// Returns the first run of characters that Windows-1252 cannot carry, as start and length from
// firstNonWin1252, or an empty string when every character fits.
QString foraWin1252(const QString& s)
{
    qsizetype n = 0;
    const qsizetype at = text::firstNonWin1252(s, &n);
    return at < 0 ? QString() : s.mid(at, n);
}

const char* const kSoLatino = "que a base de dados não guarda (ela guarda somente os caracteres do alfabeto "
                              "latino, Windows-1252). Nada foi enviado ao banco de dados.";

} // namespace

// Each value comes from the array row when the parameter has that many rows, and from its single
// value otherwise, the same choice bind() makes.
void Command::record(int row, bool readsRows) const
{
    std::vector<Value> values;
    const int n = std::min<int>(int(m_bound.size()), m_statement->paramCount());
    for (int i = 0; i < n; ++i) {
        const Param* p = m_bound[i];
        values.push_back(row < p->arraySize() ? p->valueAt(row) : p->value());
    }
    g_statementRecorder(*m_connection, m_parsed.nativeSql, values, readsRows);
}

void Command::prepare(Connection* connection, quint64 generation, const QString& text,
                      const ParseOptions& options, const ParsedSql* parsed)
{
    // Reset before the early return, so a reused statement starts with no failed row.
    m_failedRow = -1;
    // With the same connection, generation and text, the statement and its bound-parameter cache
    // are reused untouched.
    if (m_statement && m_connection == connection && m_generation == generation && m_text == text) return;
    unprepare();
    // The check runs after unprepare(), so a refused text leaves the Command unprepared.
    if (connection->win1252Only())
        if (const QString c = foraWin1252(text); !c.isEmpty())
            throw SqlError(QStringLiteral("O comando SQL tem o caractere '%1', %2")
                               .arg(c, QString::fromUtf8(kSoLatino)));
    if (parsed) {
        m_parsed = *parsed;
    } else {
        ParseOptions o = options;
        // The placeholder style always comes from the connection, whatever `options` says.
        o.style = connection->placeholderStyle();
        m_parsed = parseSql(text, o);
    }
    m_statement = connection->prepareDeferred(m_parsed.nativeSql); // errors of the text reach execute()
    m_connection = connection;
    m_generation = generation;
    m_text = text;
}

void Command::unprepare()
{
    m_statement.reset();
    m_connection = nullptr;
    m_text.clear();
    m_parsed = ParsedSql();
    m_bound.clear();
    m_boundFrom = nullptr;
}

void Command::checkText(int rows)
{
    if (!m_connection->win1252Only()) return;
    const int n = std::min<int>(int(m_bound.size()), m_statement->paramCount());
    for (int row = 0; row < rows; ++row)
        for (int i = 0; i < n; ++i) {
            const Param* p = m_bound[i];
            const Value& v = row < p->arraySize() ? p->valueAt(row) : p->value();
            if (v.type() != ValueType::String) continue;
            if (const QString c = foraWin1252(v.stringRef()); !c.isEmpty()) {
                // Only array executions report the row.
                if (m_lastWasArray) m_failedRow = row;
                throw SqlError(QStringLiteral("O valor do parâmetro %1 tem o caractere '%2', %3")
                                   .arg(m_parsed.occurrences.value(i), c, QString::fromUtf8(kSoLatino)));
            }
        }
}

void Command::resolve(const Params& params)
{
    const QStringList& occ = m_parsed.occurrences;
    // The placeholders' parameters, looked up by name again only when the text or the list
    // changed since the last execution.
    if (m_boundFrom != &params || m_boundGeneration != params.generation()) {
        // Cleared first, so a lookup that throws does not leave a half-filled cache marked as
        // valid.
        m_boundFrom = nullptr;
        m_bound.resize(occ.size());
        std::fill(m_bound.begin(), m_bound.end(), nullptr);
        for (int i = 0; i < occ.size(); ++i) {
            const Param* p = params.find(occ[i]);
            if (!p) throw EDatabaseError(QStringLiteral("Parâmetro '%1' não encontrado").arg(occ[i]));
            m_bound[i] = p;
        }
        m_boundFrom = &params;
        m_boundGeneration = params.generation();
    }
}

void Command::bind(const Params& params, int row)
{
    // Only row 0 resolves; later rows of an array reuse its pointers.
    if (row == 0) resolve(params);
    const int n = std::min<int>(int(m_bound.size()), m_statement->paramCount());
    m_row.resize(std::max(n, 0));
    for (int i = 0; i < n; ++i) {
        const Param* p = m_bound[i];
        // The values are taken by address, so `params` must stay unchanged until execute() has
        // run.
        m_row[i] = row < p->arraySize() ? &p->valueAt(row) : &p->value();
    }
    m_statement->setParamsFrom(m_row.data(), n); // the parameters outlive the execution
}

void Command::execute(const Params& params, int arraySize, int timeoutMs)
{
    // One guard covers every row of an array, so all rows share one time-out.
    WatchdogGuard guard(m_connection, timeoutMs);
    m_lastWasArray = arraySize > 0;
    m_failedRow = -1;
    const int rows = arraySize > 0 ? arraySize : 1;
    resolve(params);
    // Every row is checked before the first row is sent, so a bad value in any row sends nothing.
    checkText(rows);
    try {
        for (int row = 0; row < rows; ++row) {
            // Set before binding, so a failure in bind or execute leaves this row number set; the
            // -1 after the loop is reached only when every row ran.
            if (m_lastWasArray) m_failedRow = row;
            bind(params, row);
            if (g_statementRecorder) record(row, false);
            m_statement->execute();
            // Asked after running: a deferred statement may learn its columns only then.
            if (m_statement->hasResultSet()) m_statement->closeCursor();
        }
    } catch (SqlError& e) {
        nomeiaParametro(e);
        throw;
    }
    m_failedRow = -1;
}

qint64 Command::rowsAffected() const
{
    if (!m_statement || m_lastWasArray) return -1;
    return m_statement->rowsAffected();
}

void Command::sendAhead(Connection* connection, quint64 generation, const QString& text, const Params& params)
{
    // Only a statement already prepared here with this exact connection, generation and text is
    // sent ahead; otherwise the call does nothing.
    if (!m_statement || m_connection != connection || m_generation != generation || m_text != text) return;
    if (!m_statement->hasResultSet()) return;
    resolve(params);
    checkText(1);
    bind(params, 0);
    m_statement->sendAhead();
}

Statement& Command::open(const Params& params, int timeoutMs)
{
    WatchdogGuard guard(m_connection, timeoutMs);
    m_lastWasArray = false;
    m_failedRow = -1;
    resolve(params);
    checkText(1);
    try {
        bind(params, 0);
        if (g_statementRecorder) record(0, true);
        m_statement->execute();
    } catch (SqlError& e) {
        nomeiaParametro(e);
        throw;
    }
    return *m_statement;
}

void Command::nomeiaParametro(SqlError& e) const
{
    // Fills the name only for errors that give a position and no name yet; a position past the
    // placeholders yields an empty name from value().
    if (e.paramIndex() >= 0 && e.paramName().isEmpty())
        e.setParamName(m_parsed.occurrences.value(e.paramIndex()));
}

} // namespace vz::sql
