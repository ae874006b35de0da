/*
 * Splits a SQL script into statements and runs them on a connection. parseScript walks the text
 * and steps over comments, quoted text and dollar-quoted bodies so that a terminator inside them
 * does not split a statement. It obeys SET TERM to change the terminator, and it records the line
 * where each statement's text begins. runScript sorts each statement by its first words: COMMIT
 * and ROLLBACK call the connection, tool commands are skipped on servers that have them, DDL is
 * executed and committed at once, and anything else is executed. A final commit follows the last
 * statement; on any error the connection is rolled back and a SqlError naming the statement is
 * thrown.
 */
#include "SqlScript.h"

#include "ServerTraits.h"

#include <QFile>
#include <QRegularExpression>

namespace vz::sql {

namespace {

bool isIdentChar(QChar c)
{
    // '$' counts as an identifier character, so in "a$b" the '$' does not start dollar quoting.
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

// Index just past the comment, literal or quoted text that starts at i, or i when none starts
// there. Unterminated ones run to the end of the text.
qsizetype skipQuoted(const QString& s, qsizetype i)
{
    const qsizetype n = s.size();
    const QChar c = s[i];
    // A line comment runs up to and including its newline.
    if (c == u'-' && i + 1 < n && s[i + 1] == u'-') {
        const qsizetype e = s.indexOf(u'\n', i + 2);
        return e < 0 ? n : e + 1;
    }
    if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
        const qsizetype e = s.indexOf(QLatin1String("*/"), i + 2);
        return e < 0 ? n : e + 2;
    }
    if (c == u'\'' || c == u'"') {
        qsizetype j = i + 1;
        while (j < n) {
            if (s[j] == c) {
                // A doubled quote is an escaped quote, so 'it''s' stays one literal.
                if (j + 1 < n && s[j + 1] == c) {
                    j += 2;
                    continue;
                } // doubled quote
                return j + 1;
            }
            ++j;
        }
        return n;
    }
    // '$' starts quoting only when it does not follow an identifier character.
    if (c == u'$' && (i == 0 || !isIdentChar(s[i - 1]))) {
        // PostgreSQL dollar quoting: $$ ... $$ or $tag$ ... $tag$
        qsizetype j = i + 1;
        // The tag is optional and starts with a letter or '_'. In "$body$ x $body$" the tag is
        // "$body$" and the scan ends past its second copy. For "$1" no closing '$' follows, so i
        // is returned and the placeholder is not taken as quoting.
        if (j < n && (s[j].isLetter() || s[j] == u'_')) {
            while (j < n && (s[j].isLetterOrNumber() || s[j] == u'_')) ++j;
        }
        if (j < n && s[j] == u'$') {
            const QString tag = s.mid(i, j - i + 1);
            const qsizetype e = s.indexOf(tag, j + 1);
            return e < 0 ? n : e + tag.size();
        }
    }
    return i;
}

// First index at or after `from` that is neither blank nor inside a comment.
qsizetype skipBlanksAndComments(const QString& s, qsizetype from, qsizetype end)
{
    qsizetype i = from;
    while (i < end) {
        if (s[i].isSpace()) {
            ++i;
            continue;
        }
        if ((s[i] == u'-' && i + 1 < end && s[i + 1] == u'-') ||
            (s[i] == u'/' && i + 1 < end && s[i + 1] == u'*')) {
            // The skip is capped at end so that a comment running past the statement's end does
            // not carry the scan beyond it.
            i = std::min(skipQuoted(s, i), end);
            continue;
        }
        break;
    }
    return i;
}

// Line numbers of positions visited in increasing order.
class LineCounter {
public:
    explicit LineCounter(const QString& s) : m_s(s) {}
    int lineAt(qsizetype pos)
    {
        for (; m_pos < pos && m_pos < m_s.size(); ++m_pos)
            if (m_s[m_pos] == u'\n') ++m_line;
        return m_line;
    }

private:
    const QString& m_s;
    qsizetype m_pos = 0;
    int m_line = 1;
};

const QRegularExpression& setTermPattern()
{
    // The pattern must match the whole statement; its capture is the new terminator.
    static const QRegularExpression re(QStringLiteral("^SET\\s+TERM\\s+(\\S+)\\s*$"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

} // namespace

std::vector<ScriptStatement> parseScript(const QString& script)
{
    std::vector<ScriptStatement> out;
    QString term = QStringLiteral(";");
    LineCounter lines(script);
    const qsizetype n = script.size();
    qsizetype start = 0;

    // take() trims leading blanks and comments and trailing blanks. An empty piece is dropped, and
    // a SET TERM piece changes the terminator instead of becoming a statement.
    auto take = [&](qsizetype end) {
        const qsizetype b = skipBlanksAndComments(script, start, end);
        qsizetype e = end;
        while (e > b && script[e - 1].isSpace()) --e;
        if (e <= b) return;
        const QString text = script.mid(b, e - b);
        const auto m = setTermPattern().match(text);
        if (m.hasMatch()) {
            term = m.captured(1);
            return;
        }
        // The line is taken at b, after any leading comments, so it points at the statement's own
        // text.
        out.push_back({text, lines.lineAt(b)});
    };

    qsizetype i = 0;
    while (i < n) {
        // Quoted text and comments are stepped over first, so a terminator inside them is ignored.
        const qsizetype j = skipQuoted(script, i);
        if (j != i) {
            i = j;
            continue;
        }
        if (QStringView(script).mid(i).startsWith(term)) {
            // For "SET TERM ^ ;" the piece before ';' sets the terminator to "^", yet i still
            // moves past the one-character ';'.
            const qsizetype termSize = term.size(); // take() may change the terminator
            take(i);
            i += termSize;
            start = i;
            continue;
        }
        ++i;
    }
    // Text after the last terminator becomes the final statement when it is not blank.
    take(n);
    return out;
}

QStringList splitScript(const QString& script)
{
    QStringList list;
    for (const auto& st : parseScript(script)) list << st.sql;
    return list;
}

namespace {

enum class Action { Execute, ExecuteAndCommit, Commit, Rollback, Skip };

// isql's own commands, which a Firebird server does not understand.
bool isIsqlCommand(const QString& first, const QString& second)
{
    static const QStringList setCommands = {
        "NAMES",
        "SQL",
        "AUTODDL",
        "AUTO",
        "ECHO",
        "BAIL",
        "LIST",
        "STATS",
        "PLAN",
        "PLANONLY",
        "COUNT",
        "HEADING",
        "WARNINGS",
        "WNG",
        "BLOBDISPLAY",
        "BLOB",
        "WIDTH",
        "TIME",
        "ROWCOUNT",
        "EXPLAIN",
        "SQLDA_DISPLAY",
        "PER_TABLE_STATS",
        "MAXROWS",
        "KEEP_TRAN_PARAMS",
        "EXEC_PATH_DISPLAY",
    };
    // SET is skipped only with a listed second word, so SET GENERATOR and SET STATISTICS still
    // run.
    if (first == QLatin1String("SET")) return setCommands.contains(second);
    return first == QLatin1String("SHOW") || first == QLatin1String("INPUT") ||
           first == QLatin1String("OUTPUT") || first == QLatin1String("QUIT") ||
           first == QLatin1String("EXIT");
}

Action actionFor(const QString& sql, const QString& driverId)
{
    static const QRegularExpression words(
        QStringLiteral("^\\s*([A-Za-z_]+)(?:\\s+([A-Za-z_]+))?(\\s+\\S.*)?$"),
        QRegularExpression::DotMatchesEverythingOption);
    const auto m = words.match(sql);
    if (!m.hasMatch()) return Action::Execute;
    const QString first = m.captured(1).toUpper();
    const QString second = m.captured(2).toUpper();
    // Any text after the first two words marks the statement as more than a bare COMMIT or
    // ROLLBACK.
    const bool moreWords = m.hasCaptured(3) && !m.captured(3).trimmed().isEmpty();

    // Only "COMMIT", "ROLLBACK" or the same with "WORK" become connection calls. "ROLLBACK TO
    // SAVEPOINT x" has further words, so it runs as SQL.
    if ((first == QLatin1String("COMMIT") || first == QLatin1String("ROLLBACK")) && !moreWords &&
        (second.isEmpty() || second == QLatin1String("WORK")))
        return first == QLatin1String("COMMIT") ? Action::Commit : Action::Rollback;
    // Tool commands are skipped only where the server's traits say scripts may hold them.
    if (serverTraits(driverId).scriptToolCommands && isIsqlCommand(first, second)) return Action::Skip;

    static const QStringList ddl = {"CREATE",  "ALTER",   "DROP",  "RECREATE",
                                    "DECLARE", "COMMENT", "GRANT", "REVOKE"};
    // DDL is committed right after it runs.
    if (ddl.contains(first)) return Action::ExecuteAndCommit;
    if (first == QLatin1String("SET") &&
        (second == QLatin1String("GENERATOR") || second == QLatin1String("STATISTICS")))
        return Action::ExecuteAndCommit;
    return Action::Execute;
}

QString firstLine(const QString& sql)
{
    QString line = sql.section(u'\n', 0, 0).trimmed();
    // Long first lines are cut to 117 characters plus "...", 120 in all.
    if (line.size() > 120) line = line.left(117) + QStringLiteral("...");
    return line;
}

} // namespace

void runScript(Connection& connection, const QString& script)
{
    const auto statements = parseScript(script);
    const QString driverId = connection.driverId();
    int number = 0;
    for (const auto& st : statements) {
        ++number;
        try {
            switch (actionFor(st.sql, driverId)) {
            case Action::Skip: break;
            case Action::Commit: connection.commit(); break;
            case Action::Rollback: connection.rollback(); break;
            case Action::Execute: connection.executeImmediate(st.sql); break;
            case Action::ExecuteAndCommit:
                connection.executeImmediate(st.sql);
                connection.commit();
                break;
            }
        } catch (const vz::Exception& e) {
            // The rollback has its own handler so that a failure there does not hide the
            // statement's error.
            try {
                connection.rollback();
            } catch (const vz::Exception&) {
                // the original error is the one to report
            }
            const QString text = QStringLiteral("Erro no comando %1 do script (linha %2): %3\n%4")
                                     .arg(number)
                                     .arg(st.line)
                                     .arg(firstLine(st.sql), e.message());
            // A SqlError keeps its kind, code and SQLSTATE, so callers can still test them.
            if (const auto* se = dynamic_cast<const SqlError*>(&e))
                throw SqlError(text, se->kind(), se->code(), se->sqlState());
            throw SqlError(text);
        }
    }
    // The final commit covers every statement after the last commit.
    connection.commit();
}

void runScriptFile(Connection& connection, const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw SqlError(QStringLiteral("Não foi possível ler o script \"%1\": %2").arg(path, f.errorString()));
    QString text = QString::fromUtf8(f.readAll());
    // A leading byte-order mark is removed so the first statement does not start with it.
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    runScript(connection, text);
}

} // namespace vz::sql
