// SQL dialect translator: equivalence corpus and instruction-count driver.
//   translator_corpus write FILE [N]    N random statements (fixed seed) and their translations for
//                                       "FB", "PG" and "Ora", written to FILE
//   translator_corpus check FILE        translates the stored statements again and reports every
//                                       output that differs (exit status 1 when any does)
//   translator_corpus dump FILE N       the first N statements and their translations as text, one
//                                       line each (the tests' fixed corpus)
//   translator_corpus loop DRIVER N     translates the translator benchmark's report statement N
//                                       times (for callgrind: instructions per statement)
// Statements are built from the vocabulary of the translator tests: quoted literals (doubled
// quotes, dates valid and not), quoted names, comments, nested pseudo-functions and calls.
#include "TranslatorStatement.h"
#include "dbaccess/SqlTranslator.h"

#include "platform/text/Exceptions.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QFile>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <random>

using namespace vz::dbaccess;

namespace {

// Generates random SQL statements from a seeded std::mt19937, runs each through TranslateSQL for
// the three drivers in kDrivers, and then stores, compares or prints the results. Generator builds
// a whole UPDATE, DELETE or SELECT in statement() by recursing through expr(), atom(), literal()
// and cond(), and every one of these draws from the same engine. outcome() turns a translation or
// a refusal into a single string, so write, check and dump can treat both alike. main picks a mode
// from the first argument. write and dump use the same seed and both put the report statement
// first, so for the same N they hold the same statements.
const char* const kReport = vzbench::kTranslatorReport;

// Column lookup handed to TranslateSQL: the table name VAZIA gets an empty list and every other
// name gets the same three columns.
QStringList columns(const QString& table)
{
    if (table == QLatin1String("VAZIA")) return {};
    return {"CODIGO", "NOME", "CGC"};
}

// The translation, or the refusal's class and text.
QString outcome(const QString& sql, const char* driver)
{
    // A refusal becomes text starting with '!', so it is stored and compared like a translation,
    // and write counts refusals by that prefix. EConvertError is caught first so that it keeps its
    // own tag even if it derives from vz::Exception. Exceptions of any other type are not caught
    // and end the run.
    try {
        return TranslateSQL(sql, QString::fromLatin1(driver), columns);
    } catch (const vz::EConvertError& e) {
        return QStringLiteral("!EConvertError: ") + QString::fromUtf8(e.what());
    } catch (const vz::Exception& e) {
        return QStringLiteral("!Exception: ") + QString::fromUtf8(e.what());
    }
}

// Every choice is one pick() draw from m_rng, so the output depends on the seed and on the exact
// order and number of draws.
class Generator {
public:
    explicit Generator(unsigned seed) : m_rng(seed) {}

    QString statement()
    {
        QString s;
        // kind 0 gives UPDATE, 1 gives DELETE and 2-9 give SELECT, so eight statements in ten are
        // SELECTs. A nonzero pick(3) chooses uppercase SELECT two times in three, and a zero adds
        // DISTINCT one time in three.
        const int kind = pick(10);
        if (kind == 0) s = QStringLiteral("UPDATE T SET OBS = '' , A = ") + expr(2);
        else if (kind == 1) s = QStringLiteral("DELETE FROM T");
        else s = QLatin1String(pick(3) ? "SELECT " : "select ") + QLatin1String(pick(3) ? "" : "DISTINCT ");
        // Only SELECTs get a column list, FROM, joins, GROUP BY and ORDER BY; UPDATE and DELETE go
        // straight to the optional WHERE.
        if (kind > 1) {
            const int n = 1 + pick(5);
            for (int i = 0; i < n; ++i) {
                // The separator goes before every item but the first. One time in four it is a
                // comma followed by CRLF and indentation, so lists also span lines.
                if (i) s += QLatin1String(pick(4) ? ", " : ",\r\n  ");
                s += expr(3);
                if (!pick(3)) s += alias();
            }
            s += QLatin1String(pick(4) ? "\r\nFROM " : " from ") + table();
            // Zero to two joins, each with its own table and condition, choosing INNER or LEFT at
            // random.
            for (int j = pick(3); j > 0; --j)
                s += QLatin1String(pick(2) ? "\r\nINNER JOIN " : " LEFT JOIN ") + table() + " ON (" + cond() +
                     ")";
        }
        // Three statements in four, of any kind, get a WHERE with one to four conditions. j counts
        // down, so AND or OR goes between conditions but never after the last one.
        if (pick(4)) {
            s += QLatin1String(pick(4) ? "\r\nWHERE " : " where ");
            for (int j = 1 + pick(4); j > 0; --j) {
                s += cond();
                if (j > 1) s += QLatin1String(pick(3) ? " AND " : " OR ");
            }
        }
        // GROUP BY is added to a third of SELECTs and ORDER BY to half; their atoms are drawn
        // fresh, not taken from the select list.
        if (kind > 1 && !pick(3)) s += QStringLiteral("\r\nGROUP BY ") + atom() + ", " + atom();
        if (kind > 1 && !pick(2))
            s += QStringLiteral("\r\nORDER BY ") + atom() + QLatin1String(pick(2) ? " DESCENDING" : " desc");
        // A trailing comment is added one time in six and a final CRLF two times in three, so
        // statements end both with and without a line break.
        if (!pick(6)) s += comment();
        if (pick(3)) s += QStringLiteral("\r\n");
        return s;
    }

private:
    // Returns 0..n-1 from the next engine output; for example, pick(3) is nonzero two times in
    // three, which the callers use as the common branch.
    int pick(int n) { return int(m_rng() % unsigned(n)); }
    // N is deduced from the array, so adding an entry to any table below needs no count update. It
    // does change which entries later statements get.
    template <size_t N>
    QString any(const char* const (&v)[N])
    {
        return QString::fromUtf8(v[pick(int(N))]);
    }

    QString table()
    {
        static const char* const t[] = {"CLIENTE C",
                                        "PEDIDO P",
                                        "PEDIDO p",
                                        "VAZIA V",
                                        "T",
                                        "CLIENTE",
                                        "T A",
                                        "HISTORICO X",
                                        "(SELECT A FROM T) AS H",
                                        "(SELECT A FROM T) H"};
        return any(t);
    }
    QString alias()
    {
        static const char* const a[] = {" AS X", " X", " as total", " As M", " AS INTEGER_X"};
        return any(a);
    }
    QString literal()
    {
        static const char* const l[] = {"'03/05/2024'",
                                        "'12/31/2024 08:05:09'",
                                        "'01/02/2024'",
                                        "'02/01/2024'",
                                        "' 01/02/2024'",
                                        "'02/30/2024'",
                                        "'13/01/2024'",
                                        "'ab/cd/efgh'",
                                        "'01/01/2024 25:00:00'",
                                        "'01/01/2024 24:00:00'",
                                        "''",
                                        "'it''s UDF_TRIM('",
                                        "'UDF_LEN('",
                                        "'x <> '''' y'",
                                        "'C.*'",
                                        "'Pedido de 03/05/2024'",
                                        "'I'",
                                        "'E'",
                                        "'-'",
                                        "','",
                                        "'OR'",
                                        "'WHERE'",
                                        "' FROM PEDIDO P'",
                                        "'1/5/2024'",
                                        "'05/05/2024'",
                                        "'ORDER BY'",
                                        "'LIST[A, '','', A]'",
                                        "'FIRST[(SELECT A FROM T), ''I'', 1]'",
                                        "'dbms_lob.substr(X)'"};
        return any(l);
    }
    QString atom()
    {
        static const char* const a[] = {"A",
                                        "B",
                                        "NOME",
                                        "C.NOME",
                                        "P.DATA",
                                        "A.DT1",
                                        "A.DT2",
                                        ":PARAM",
                                        "1",
                                        "C.*",
                                        "P.*",
                                        "V.*",
                                        "X.*",
                                        "\"Nome Citado\"",
                                        "\"UDF_X\"",
                                        "c.CODIGO",
                                        "SUM(V)",
                                        "H",
                                        "D",
                                        "CURRENT_DATE",
                                        "current_time",
                                        "CURRENT_TIMESTAMP",
                                        "ASCII_CHAR(13)"};
        // One atom in five is a quoted literal; otherwise it is a name, parameter, number, star,
        // special value or call from the list.
        const int k = pick(5);
        if (k == 0) return literal();
        return any(a);
    }
    QString comment()
    {
        static const char* const c[] = {" /* UDF_HOUR(X) */ ", " -- UDF_MINUTE(Y) '03/05/2024'\r\n",
                                        " /* C.* WHERE */ ", " -- it's (\r\n", " /* '' = '' */"};
        return any(c);
    }

    QString expr(int depth)
    {
        // Half the time, and always once depth reaches zero, an atom ends the recursion. One such
        // atom in twelve is followed by a comment.
        if (depth <= 0 || pick(2) == 0) {
            QString a = atom();
            if (!pick(12)) a += comment();
            return a;
        }
        // Each wrapper recurses with depth - 1, so expr(3) nests at most three calls deep. Case 24
        // is the exception: it builds its subquery condition with cond(), which starts again at
        // depth 2 or 1, so nesting through FIRST is bounded only by chance.
        const int d = depth - 1;
        // Cases 0-28 each have one chance in thirty, and default covers only 29. Cases 10, 11 and
        // 14 take bare atoms rather than nested expressions.
        switch (pick(30)) {
        case 0: return "UDF_LEN(" + expr(d) + ")";
        case 1: return "udf_trim(" + expr(d) + ")";
        case 2: return "UDF_YEAR(" + expr(d) + ")";
        case 3: return "UDF_DAY(" + expr(d) + ")";
        case 4: return "UDF_NVL(" + expr(d) + ")";
        case 5: return "UDF_COPY(" + expr(d) + ", 1, 2)";
        case 6: return "UDF_HOUR(" + expr(d) + ")";
        case 7: return "UDF_MINUTE(" + expr(d) + ")";
        case 8: return "UDF_DAYNAME(" + expr(d) + ")";
        case 9: return "UDF_MINUTESBETWEEN(" + expr(d) + ", " + expr(d) + ")";
        case 10: return "UDF_DAYSBETWEEN(" + atom() + ", " + atom() + ")";
        case 11: return "UDF_DAYSPAN(" + atom() + ",-" + atom() + ")";
        // Half the time the argument is a literal, so date strings reach this call directly as
        // well as through atoms.
        case 12: return "UDF_WEEKDAY(" + (pick(2) ? expr(d) : literal()) + ")";
        case 13: return "VZ_BLOB(" + expr(d) + ")";
        case 14: return "dbms_lob.substr(" + atom() + ")";
        case 15: return "POSITION(" + expr(d) + " IN " + expr(d) + ")";
        case 16: return "POSITION (" + expr(d) + ", " + expr(d) + ")";
        case 17: return "SUBSTRING(" + expr(d) + " FROM 1 FOR " + QString::number(1 + pick(9)) + ")";
        case 18: return "COALESCE(" + expr(d) + ", " + expr(d) + ")";
        case 19: return "CAST(" + expr(d) + (pick(2) ? " AS INTEGER)" : " AS DATE)");
        case 20: return "(" + expr(d) + ")" + (pick(2) ? " AS TOTAL" : " as Y");
        case 21: return "LIST[" + expr(d) + ", '" + (pick(2) ? ", " : ";") + "', " + atom() + "]";
        case 22: return "HORA[" + expr(d) + (pick(4) ? ", True]" : ", 0]");
        case 23: return "WEEK_NUMBER[" + expr(d) + "]";
        case 24:
            return "FIRST[(SELECT " + expr(d) + " FROM T" + (pick(2) ? " WHERE " + cond() : QString()) +
                   (pick(2) ? " ORDER BY A" : QString()) + ")" + (pick(2) ? " X, 'E', " : ", 'I', ") +
                   QString::number(1 + pick(9)) + "]";
        // MAX three times in four, an unlisted UDF_ name otherwise.
        case 25: return (pick(4) ? "MAX(" : "UDF_UNKNOWN(") + expr(d) + ")";
        case 26: return "UDF_MONTH(" + expr(d) + ")";
        case 27: return "UDF_ROUNDDEC(" + expr(d) + ", 2)";
        case 28: return "CHAR_LENGTH(" + expr(d) + ")";
        default: return "SUM(" + expr(d) + ")";
        }
    }

    QString cond()
    {
        static const char* const ops[] = {" = ", " <> ", " >= ", " <= ", "=", "<>", " != ", " < ", " > "};
        // Cases 0-3 each come up once in six and the default twice in six. The BETWEEN and IN
        // forms always compare against literals, so date strings meet comparisons.
        switch (pick(6)) {
        case 0: return expr(2) + any(ops) + "''";
        case 1: return expr(1) + " BETWEEN " + literal() + " AND " + literal();
        case 2: return expr(1) + " IN (" + literal() + ", " + literal() + ")";
        case 3: return "(" + expr(1) + " IS NULL OR " + expr(1) + " = '')";
        default: return expr(2) + any(ops) + expr(2);
        }
    }

    // The only state. check reads statements back from the file, so changing the draw order
    // changes what write and dump produce but not whether an existing corpus still checks.
    std::mt19937 m_rng;
};

// The order and count fix the file layout: after each statement, write stores and check reads one
// result per driver in this order. The check summary's "3 servers" assumes exactly three.
const char* const kDrivers[] = {"FB", "PG", "Ora"};

void put(QDataStream& out, const QString& s)
{
    out << s;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString mode = args.value(1);
    // Repeats one fixed statement with no exception handling, so a refusal ends the run. Adding
    // each result's size into sink and printing it keeps the results in use. A non-numeric N gives
    // zero iterations.
    if (mode == QLatin1String("loop") && args.size() >= 4) {
        const QString report = QString::fromLatin1(kReport);
        const QString driver = args.at(2);
        const int n = args.at(3).toInt();
        qsizetype sink = 0;
        for (int i = 0; i < n; ++i) sink += TranslateSQL(report, driver, columns).size();
        std::printf("%lld\n", qlonglong(sink));
        return 0;
    }
    if (mode == QLatin1String("dump") && args.size() >= 4) {
        QFile f(args.at(2));
        if (!f.open(QIODevice::WriteOnly)) return 2;
        // Backslash, carriage return and line feed escaped as \\, \r and \n.
        auto line = [&](const char* tag, const QString& text) {
            QString e = text;
            // Backslashes must be doubled first. Done after the other two replacements, the
            // backslash of each new \r or \n escape would be doubled too. For example, a CR
            // followed by "n" becomes \rn, while a backslash followed by "n" becomes \\n, so the
            // two stay distinct.
            e.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
            e.replace(QLatin1Char('\r'), QLatin1String("\\r"));
            e.replace(QLatin1Char('\n'), QLatin1String("\\n"));
            // Each record is the tag, a space and the escaped text, so every statement takes four
            // lines: SQL, FB, PG and Ora.
            f.write(QByteArray(tag) + ' ' + e.toUtf8() + '\n');
        };
        // Same seed and same first-statement rule as write, so dump's N records show the first N
        // statements of a corpus written with at least N.
        Generator g(20261215u);
        const int n = args.at(3).toInt();
        for (int i = 0; i < n; ++i) {
            // Statement 0 is the report and takes no draw, so in both modes the generator's
            // sequence begins at statement 1.
            const QString s = i == 0 ? QString::fromLatin1(kReport) : g.statement();
            line("SQL", s);
            for (const char* d : kDrivers) line(d, outcome(s, d));
        }
        return 0;
    }
    if (mode == QLatin1String("nested") && args.size() >= 5) {
        // nested OPEN CLOSE N DRIVER: one statement of N calls
        QString s = QStringLiteral("SELECT DISTINCT ");
        const int n = args.at(4).toInt();
        for (int i = 0; i < n; ++i) s += args.at(2);
        for (int i = 0; i < n; ++i) s += args.at(3);
        s += QStringLiteral(" FROM CLIENTE C\r\n");
        std::printf("%lld\n", qlonglong(outcome(s, args.value(5, "FB").toLatin1().constData()).size()));
        return 0;
    }
    if ((mode == QLatin1String("write") || mode == QLatin1String("check")) && args.size() >= 3) {
        QFile f(args.at(2));
        if (mode == QLatin1String("write")) {
            // N defaults to 5000. The optional fifth argument is how many statements to echo to
            // stdout; when it is absent the empty string converts to 0 and none are echoed.
            const int n = args.size() >= 4 ? args.at(3).toInt() : 5000;
            if (!f.open(QIODevice::WriteOnly)) return 2;
            QDataStream out(&f);
            Generator g(20261215u);
            // File layout: a qint32 count, then for each statement the statement text and its
            // three outcomes, all written as QDataStream QStrings.
            out << qint32(n);
            int changed = 0, refused = 0;
            for (int i = 0; i < n; ++i) {
                const QString s = i == 0 ? QString::fromLatin1(kReport) : g.statement();
                put(out, s);
                for (const char* d : kDrivers) {
                    const QString r = outcome(s, d);
                    put(out, r);
                    // Counted per driver, so either total can reach 3N. A result equal to its
                    // input counts as neither.
                    refused += r.startsWith(QLatin1Char('!'));
                    changed += r != s && !r.startsWith(QLatin1Char('!'));
                }
                if (i < int(args.value(4).toInt())) std::printf("%s\n", qPrintable(s));
            }
            std::printf("%d statements written: %d translations changed the text, %d refused\n", n, changed,
                        refused);
            return 0;
        }
        // The statements come from the file, not the generator, so only the translator's output is
        // compared against what was stored.
        if (!f.open(QIODevice::ReadOnly)) return 2;
        QDataStream in(&f);
        qint32 n = 0;
        in >> n;
        int bad = 0;
        for (int i = 0; i < n; ++i) {
            QString s;
            in >> s;
            for (const char* d : kDrivers) {
                QString expected;
                in >> expected;
                const QString got = outcome(s, d);
                if (got != expected) {
                    // Only the first five differences are printed; bad still counts every one for
                    // the summary and the exit status.
                    if (++bad <= 5)
                        std::printf("#%d %s\n  in:  %s\n  was: %s\n  now: %s\n", i, d, qPrintable(s),
                                    qPrintable(expected), qPrintable(got));
                }
            }
        }
        std::printf("%d statements x 3 servers, %d differ\n", n, bad);
        return bad ? 1 : 0;
    }
    std::fprintf(stderr, "usage: translator_corpus write FILE [N] | check FILE | loop DRIVER N\n");
    return 2;
}
