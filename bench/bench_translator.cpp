// SQL dialect translator: a typical 30-line report statement, per server.
//   hit   the query's one-entry cache already holds the statement, against a bare one-entry cache
//         of plain strings (alternating after a warm-up; median ratio and spread)
//   miss  full translation (two statements alternate, so every call misses): the median time per
//         statement of several runs, for information (no bare library does this translation)
// malformed  10,000 unclosed or nested pseudo-function calls per statement, against a well-formed
//   statement of the same length (the report statement repeated): both sides alternate after a
//   warm-up; the ratio of their times, its median and spread (min-max) over the rounds, and how
//   the time grows from 1,000 to 10,000 calls (10x for a linear cost, 100x for a quadratic one).
#include "BenchCompare.h"
#include "TranslatorStatement.h"
#include "dbaccess/SqlTranslator.h"

#include "platform/text/Exceptions.h"

#include <QCoreApplication>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace vz::dbaccess;

namespace {

using Clock = std::chrono::steady_clock;

const char* const kReport = vzbench::kTranslatorReport;

QStringList columns(const QString&)
{
    return {"CODIGO", "NOME", "CGC", "FONE", "ESTADO"};
}

// Median time per call over seven runs (thread CPU time with VZ_BENCH_CLOCK=cpu).
template <typename F>
double nsPerCall(int n, F f)
{
    static const bool cpu = qgetenv("VZ_BENCH_CLOCK") == "cpu";
    std::vector<double> runs;
    for (int r = 0; r < 7; ++r) {
        const auto t0 = Clock::now();
        const qint64 c0 = cpu ? vzbench::threadCpuNs() : 0;
        for (int i = 0; i < n; ++i) f(i);
        const auto t1 = Clock::now();
        runs.push_back(cpu ? double(vzbench::threadCpuNs() - c0) / n
                           : std::chrono::duration<double, std::nano>(t1 - t0).count() / n);
    }
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

// One translation, refusals included (a malformed statement is often refused).
qsizetype translateOnce(const QString& sql, const QString& driver)
{
    try {
        return TranslateSQL(sql, driver, columns).size();
    } catch (const vz::Exception&) {
        return 1;
    }
}

double msOnce(const QString& sql, const QString& driver, qsizetype& sink)
{
    const auto t0 = Clock::now();
    sink += translateOnce(sql, driver);
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// The report statement repeated to at least `chars` characters.
QString wellFormed(const QString& report, qsizetype chars)
{
    QString s;
    while (s.size() < chars) s += report;
    return s;
}

struct Spread {
    double median, min, max;
};
Spread spread(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v.front(), v.back()};
}

void malformed(const QString& report, qsizetype& sink)
{
    struct Pattern {
        const char* name;
        const char* open;  // repeated, then
        const char* close; // repeated as often (nested calls), or nothing (unclosed calls)
    };
    static const Pattern patterns[] = {
        {"UDF_MINUTESBETWEEN( unclosed", "UDF_MINUTESBETWEEN(A, ", ""},
        {"UDF_MINUTESBETWEEN( nested", "UDF_MINUTESBETWEEN(A, ", ")"},
        {"POSITION( nested", "POSITION(',' IN ", ")"},
        {"SUBSTRING( nested", "SUBSTRING(", " FROM 1 FOR 2)"},
        {"SUBSTRING( unclosed", "SUBSTRING(A FROM 1 FOR ", ""},
        {"VZ_BLOB( nested", "VZ_BLOB(", ")"},
        {"UDF_DAYSPAN( nested", "UDF_DAYSPAN(A, ", ")"},
        {"UDF_WEEKDAY( unclosed", "UDF_WEEKDAY(", ""},
        {"UDF_NVL( nested", "UDF_NVL(", ")"},
        {"LIST[ unclosed", "LIST[(A, ", "]"},
        {"FIRST[ nested", "FIRST[(SELECT A FROM T WHERE B IN (", "))]"},
        {"C.* without separators", "C.*", ""},
        {"CAST((X) AS unclosed", "CAST((X) AS ", ""},
        {"= '' and quotes", "A = '' AND B = ''' ", ""},
    };
    std::printf("\nmalformed statements: 10,000 calls, time vs a well-formed statement of the same length\n");
    std::printf("%-30s %-3s %9s %9s %7s %7s %7s %9s\n", "pattern", "srv", "ms", "base ms", "ratio", "min",
                "max", "1k->10k");
    for (const Pattern& p : patterns) {
        auto build = [&](int n) {
            QString s = QStringLiteral("SELECT DISTINCT ");
            for (int i = 0; i < n; ++i) s += QLatin1String(p.open);
            for (int i = 0; i < n; ++i) s += QLatin1String(p.close);
            return s + QStringLiteral(" FROM CLIENTE C\r\n");
        };
        const QString big = build(10000);
        const QString small = build(1000);
        const QString base = wellFormed(report, big.size());
        for (const char* driver : {"FB", "PG", "Ora"}) {
            const QString d = QString::fromLatin1(driver);
            msOnce(big, d, sink); // warm-up
            msOnce(base, d, sink);
            std::vector<double> ratios, times, bases, grows;
            for (int r = 0; r < 7; ++r) {
                double a, b;
                if (r % 2) {
                    a = msOnce(big, d, sink);
                    b = msOnce(base, d, sink);
                } else {
                    b = msOnce(base, d, sink);
                    a = msOnce(big, d, sink);
                }
                const double s = msOnce(small, d, sink);
                times.push_back(a);
                bases.push_back(b);
                ratios.push_back(a / b);
                grows.push_back(a / s);
            }
            const Spread ra = spread(ratios);
            std::printf("%-30s %-3s %9.2f %9.2f %7.2f %7.2f %7.2f %9.1f\n", p.name, driver,
                        spread(times).median, spread(bases).median, ra.median, ra.min, ra.max,
                        spread(grows).median);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString a = QString::fromLatin1(kReport);
    QString b = a;
    b.replace("P.EMPRESA = :EMPRESA", "P.EMPRESA = :EMPRESB");
    std::printf("statement: %d lines, %lld characters\n", int(a.count('\n')), qlonglong(a.size()));

    qsizetype sink = 0;
    for (const char* driver : {"FB", "PG", "Ora"}) {
        const QString d = QString::fromLatin1(driver);
        // The query's text is its own copy: the compare reads every character.
        const QString same(a.constData(), a.size());
        SqlTranslationCache hitCache;
        hitCache.translate(a, d, columns);
        // Bare: a one-entry cache of plain strings, the same comparison of the whole text.
        const QString bareOrig = a, bareDriver = d, bareTranslated = hitCache.sqlAnterior();
        auto bareHit = [&]() -> QString {
            if (d == bareDriver && same == bareOrig) return bareTranslated;
            return QString();
        };
        vzbench::compareCalls((QByteArray(driver) + "  cache hit / bare one-entry cache").constData(), 200000,
                              [&](int) { sink += hitCache.translate(same, d, columns).size(); },
                              [&](int) { sink += bareHit().size(); }, 9);

        SqlTranslationCache missCache;
        const double miss =
            nsPerCall(5000, [&](int i) { sink += missCache.translate(i % 2 ? a : b, d, columns).size(); });

        std::printf("%-3s  full translation %8.2f us (the translation itself: no bare equivalent)\n", driver,
                    miss / 1000.0);
    }
    malformed(a, sink);
    std::printf("(sink %lld)\n", qlonglong(sink));
    return 0;
}
