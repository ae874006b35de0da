// Breaking a memo's text into lines: the result of a plain greedy breaker, also for words far
// longer than a line.
#include "platform/report/core/PrText.h"
#include "platform/report/core/PrTypes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace vz::report;

namespace {

// The lines a plain greedy breaker gives: words while they fit, a word wider than the line cut
// where the next character no longer fits.
QStringList greedyLines(const QString& text, const TprFont& f, double widthMm)
{
    const QFontMetricsF& fm = ReferenceMetrics(f);
    const double maxPt = widthMm / kMmPerPoint;
    auto width = [&](const QString& s) { return fm.horizontalAdvance(s); };
    QStringList out;
    for (QString p : text.split(u'\n')) {
        if (p.endsWith(u'\r')) p.chop(1);
        if (p.isEmpty() || width(p) <= maxPt) {
            out << p;
            continue;
        }
        QString line;
        for (const QString& w : p.split(u' ')) {
            const QString candidate = line.isEmpty() ? w : line + u' ' + w;
            if (width(candidate) <= maxPt) {
                line = candidate;
                continue;
            }
            if (!line.isEmpty()) out << line;
            line.clear();
            for (QChar c : w) {
                if (!line.isEmpty() && width(line + c) > maxPt) {
                    out << line;
                    line.clear();
                }
                line += c;
            }
        }
        if (!line.isEmpty()) out << line;
    }
    return out;
}

// The first line where two breakings differ, empty when they are the same.
std::string firstDifference(const QStringList& a, const QStringList& b)
{
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
        const QString x = i < a.size() ? a[i] : QStringLiteral("<none>");
        const QString y = i < b.size() ? b[i] : QStringLiteral("<none>");
        if (x != y) return QStringLiteral("line %1: \"%2\" / \"%3\"").arg(i).arg(x, y).toStdString();
    }
    return {};
}

QString repeated(const QString& piece, int chars)
{
    QString s;
    while (s.size() < chars) s += piece;
    return s.left(chars);
}

} // namespace

TEST(BreakLines, GivesTheGreedyLinesAlsoForWordsLongerThanTheLine)
{
    TprFont f;
    f.Size = 9;
    const QString longWord = repeated(QStringLiteral("WiMm.lçÃ0"), 4000);
    struct Case {
        const char* what;
        QString text;
        double widthMm;
    } cases[] = {
        {"words", QStringLiteral("Cliente de teste com um nome bem comprido para quebrar"), 30},
        {"one long word", longWord, 40},
        {"long word between words", QStringLiteral("antes ") + longWord + QStringLiteral(" depois e fim"),
         25},
        {"narrower than one character", QStringLiteral("WWWW MMM"), 0.5},
        {"paragraphs", QStringLiteral("um\r\n") + longWord.left(500) + QStringLiteral("\n\nfim"), 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(firstDifference(BreakLines(c.text, f, c.widthMm, true), greedyLines(c.text, f, c.widthMm)),
                  "");
    }
}

TEST(BreakLines, AWordOfAMillionCharactersIsCutIntoFullLines)
{
    TprFont f;
    const double widthMm = 50;
    const QString word = repeated(QStringLiteral("AbcWxyz019"), 1000000);
    const QStringList lines = BreakLines(word, f, widthMm, true);
    const QFontMetricsF& fm = ReferenceMetrics(f);
    const double maxPt = widthMm / kMmPerPoint;
    ASSERT_GT(lines.size(), 1000);
    EXPECT_EQ(lines.join(QString()), word);
    qsizetype pos = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& l = lines[i];
        ASSERT_LE(fm.horizontalAdvance(l), maxPt) << "line " << i;
        pos += l.size();
        // Each line but the last is the longest that fits.
        if (i + 1 < lines.size()) {
            ASSERT_GT(fm.horizontalAdvance(l + word[pos]), maxPt) << "line " << i;
        }
    }
}
