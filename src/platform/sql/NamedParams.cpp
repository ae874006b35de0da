/*
 * Scans SQL text for named parameters and macros, stepping over string literals, quoted
 * identifiers and comments with skipLength. parseSql first decides how far a colon counts as a
 * parameter: the whole text, nowhere, or only the input list of an EXECUTE BLOCK found by
 * fimEntradasBloco. It then collects unique names and, when asked, rebuilds the text with driver
 * placeholders in one pass that copies unchanged runs. expandMacros is a separate pass that puts
 * macro values into the text.
 */
#include "NamedParams.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <string_view>

namespace vz::sql {

namespace {

inline bool isIdentStart(QChar c)
{
    return c.isLetter() || c == '_';
}
inline bool isIdentChar(QChar c)
{
    return c.isLetterOrNumber() || c == '_' || c == '$';
}

// Length of the literal, quoted identifier or comment starting at i (0 when none).
int skipLength(const QString& s, int i)
{
    const int n = int(s.size());
    const QChar c = s[i];
    // A doubled quote inside the literal is an escaped quote, so 'it''s' is skipped whole (7
    // characters); an unclosed literal runs to the end of the text.
    if (c == '\'' || c == '"') {
        int j = i + 1;
        while (j < n) {
            if (s[j] == c) {
                if (j + 1 < n && s[j + 1] == c) {
                    j += 2;
                    continue;
                }
                return j + 1 - i;
            }
            ++j;
        }
        return n - i;
    }
    if (c == '-' && i + 1 < n && s[i + 1] == '-') {
        int j = i + 2;
        while (j < n && s[j] != '\n' && s[j] != '\r') ++j;
        return j - i;
    }
    if (c == '/' && i + 1 < n && s[i + 1] == '*') {
        const int end = int(s.indexOf(QLatin1String("*/"), i + 2));
        // An unclosed block comment runs to the end of the text.
        return end < 0 ? n - i : end + 2 - i;
    }
    return 0;
}

// End of the input parameter list of an EXECUTE BLOCK ("EXECUTE BLOCK (...) AS ..."): the index
// just past its closing parenthesis; 0 when the statement is no EXECUTE BLOCK with inputs.
int fimEntradasBloco(const QString& s)
{
    static const QRegularExpression re(QStringLiteral("EXECUTE\\s+BLOCK\\s*\\("),
                                       QRegularExpression::CaseInsensitiveOption);
    // Anchored at the first code character, so the keywords must open the statement; a leading
    // comment does not stop the match.
    const QRegularExpressionMatch m = re.match(s, codeStart(s), QRegularExpression::NormalMatch,
                                               QRegularExpression::AnchorAtOffsetMatchOption);
    if (!m.hasMatch()) return 0;
    const int n = int(s.size());
    int nivel = 1;
    int i = int(m.capturedEnd());
    // Counts parenthesis depth from 1, ignoring parentheses in literals and comments, so "EXECUTE
    // BLOCK (A INT = :A, B VARCHAR(5) = :B) AS" ends just past the second closing parenthesis; an
    // unbalanced list gives 0.
    while (i < n) {
        const int skip = skipLength(s, i);
        if (skip > 0) {
            i += skip;
            continue;
        }
        if (s[i] == '(') ++nivel;
        else if (s[i] == ')' && --nivel == 0) return i + 1;
        ++i;
    }
    return 0;
}

} // namespace

qsizetype codeStart(const QString& sql, qsizetype from)
{
    qsizetype i = std::max<qsizetype>(from, 0);
    const qsizetype n = sql.size();
    while (i < n) {
        const QChar c = sql[i];
        if (c == u' ' || (c >= u'\t' && c <= u'\r')) {
            ++i;
            continue;
        }
        if ((c == u'-' && i + 1 < n && sql[i + 1] == u'-') ||
            (c == u'/' && i + 1 < n && sql[i + 1] == u'*')) {
            i += skipLength(sql, int(i));
            continue;
        }
        break;
    }
    return std::min(i, n);
}

bool isPsqlDefinition(const QString& sql)
{
    // Most texts are told apart by their first word's first letter, without the expression; a
    // comment before it changes nothing.
    const qsizetype i = codeStart(sql);
    if (i == sql.size()) return false;
    // OR-ing 0x20 folds ASCII upper case to lower case, so one case per letter covers ALTER,
    // CREATE, EXECUTE and RECREATE.
    switch (sql[i].unicode() | 0x20) {
    case u'a':
    case u'c':
    case u'e':
    case u'r': break;
    default: return false;
    }
    static const QRegularExpression re(
        QStringLiteral("(?:(?:CREATE\\s+OR\\s+ALTER|RECREATE|CREATE|ALTER)\\s+(?:TRIGGER|PROCEDURE|"
                       "FUNCTION|PACKAGE)|EXECUTE\\s+BLOCK)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return re.match(sql, i, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption)
        .hasMatch();
}

namespace {

// The characters that may start a literal, a comment, a parameter or a macro.
constexpr std::array<bool, 0x80> kSpecial = [] {
    std::array<bool, 0x80> t{};
    for (const char c : std::string_view("'\"-/:&!")) t[std::size_t(c)] = true;
    return t;
}();

} // namespace

ParsedSql parseSql(const QString& sql, const ParseOptions& options)
{
    ParsedSql out;
    // A PSQL body keeps ":X" as written; the input parameters of an EXECUTE BLOCK take named
    // parameters ("NAME type = :NAME") before its body.
    const int fimParams = !options.createParams    ? 0
                          : !isPsqlDefinition(sql) ? int(sql.size())
                                                   : fimEntradasBloco(sql);
    const bool params = fimParams > 0;
    // With nothing to look for, the text is returned unchanged and no names are collected.
    if (!params && !options.macros) {
        out.nativeSql = sql;
        return out;
    }
    // The text is copied in runs: only a placeholder breaks a run.
    QString& res = out.nativeSql;
    const QChar* p = sql.constData();
    const int n = int(sql.size());
    int run = 0; // start of the run not copied yet
    int i = 0;
    while (i < n) {
        const char16_t c = p[i].unicode();
        // Ordinary characters cost one table lookup; non-ASCII ones never start anything.
        if (c >= 0x80 || !kSpecial[c]) {
            ++i;
            continue;
        }
        if (c == u'\'' || c == u'"' || c == u'-' || c == u'/') {
            const int skip = skipLength(sql, i);
            i += skip > 0 ? skip : 1;
            continue;
        }
        if (params && i < fimParams && c == u':' && i + 1 < n) {
            // "::" is a cast; a colon right after an identifier character is not a parameter (e.g. host:path).
            if (p[i + 1] == u':') {
                i += 2;
                continue;
            }
            // A colon right after another colon is not a parameter either, e.g. the third colon of
            // ":::x".
            const bool prevIdent = i > 0 && (isIdentChar(p[i - 1]) || p[i - 1] == u':');
            int j = i + 1;
            QString name;
            if (!prevIdent && j < n && p[j] == u'"') { // :"Quoted name"
                // Without a closing quote the name stays empty and the colon is left as plain
                // text.
                const int k = int(sql.indexOf(u'"', j + 1));
                if (k > j) {
                    name = sql.mid(j + 1, k - j - 1);
                    j = k + 1;
                }
            } else if (!prevIdent && j < n && isIdentStart(p[j])) {
                while (j < n && isIdentChar(p[j])) ++j;
                name = sql.mid(i + 1, j - i - 1);
            }
            if (!name.isEmpty()) {
                bool known = false;
                // Duplicates compare without case and keep their first spelling in names; each
                // occurrence is still recorded below.
                for (const QString& u : out.names)
                    if (u.compare(name, Qt::CaseInsensitive) == 0) {
                        known = true;
                        break;
                    }
                if (!known) out.names << name;
                if (!options.nativeSql) {
                    i = j;
                    continue;
                }
                // Reserved at the first placeholder only; a text without placeholders is assigned
                // whole at the end.
                if (res.isEmpty()) res.reserve(n + 16);
                res.append(p + run, i - run);
                out.occurrences << name.toUpper();
                if (options.style == PlaceholderStyle::QuestionMark) {
                    res += u'?';
                } else {
                    char digits[12];
                    int d = 0;
                    // Writes the occurrence number's digits in reverse, then emits them backwards:
                    // the 12th placeholder becomes "$12", and a repeated name gets a new number
                    // each time.
                    for (qsizetype k = out.occurrences.size(); k > 0; k /= 10)
                        digits[d++] = char('0' + k % 10);
                    res += u'$';
                    while (d > 0) res += QChar(digits[--d]);
                }
                i = j;
                run = j;
                continue;
            }
        }
        // Macros are recognised anywhere outside literals and comments, not only before fimParams,
        // and stay in the copied text.
        if (options.macros && (c == u'&' || c == u'!') && i + 1 < n && isIdentStart(p[i + 1])) {
            int j = i + 1;
            while (j < n && isIdentChar(p[j])) ++j;
            const QStringView name = QStringView(sql).mid(i + 1, j - i - 1);
            bool known = false;
            for (const QString& u : out.macros)
                if (name.compare(u, Qt::CaseInsensitive) == 0) {
                    known = true;
                    break;
                }
            if (!known) out.macros << name.toString();
            i = j;
            continue;
        }
        ++i;
    }
    if (!options.nativeSql) return out;
    // Only a placeholder moves run, so 0 means the text needs no change.
    if (run == 0) res = sql; // no placeholder: the text itself
    else res.append(p + run, n - run);
    return out;
}

QString expandMacros(const QString& sql, const std::vector<std::pair<QString, QString>>& values)
{
    // Values are inserted as they are and are not scanned again, so a value holding "&X" is not
    // expanded.
    if (values.empty()) return sql;
    QString res;
    res.reserve(sql.size());
    const int n = int(sql.size());
    int i = 0;
    while (i < n) {
        const int skip = skipLength(sql, i);
        if (skip > 0) {
            res += QStringView(sql).mid(i, skip);
            i += skip;
            continue;
        }
        const QChar c = sql[i];
        // An unknown macro falls through: its '&' or '!' is copied and the name follows as plain
        // characters.
        if ((c == '&' || c == '!') && i + 1 < n && isIdentStart(sql[i + 1])) {
            int j = i + 1;
            while (j < n && isIdentChar(sql[j])) ++j;
            const QString name = sql.mid(i + 1, j - i - 1);
            const QString* found = nullptr;
            for (const auto& [k, v] : values)
                if (k.compare(name, Qt::CaseInsensitive) == 0) {
                    found = &v;
                    break;
                }
            if (found) {
                res += *found;
                i = j;
                continue;
            }
        }
        res += c;
        ++i;
    }
    return res;
}

} // namespace vz::sql
