/*
 * Builds unhinted fonts from the kit's font descriptions and measures them with metrics cached per
 * description. The metrics are taken on a 72 dpi reference image, where one pixel is one point.
 * BreakLines uses these metrics to break text into lines of a width given in millimetres,
 * converting the width to points and placing whole words greedily. Each word wider than a line
 * goes to CutWord, which appends the pieces that fill whole lines and returns the remainder so the
 * line can go on from there.
 */
#include "PrText.h"

#include <QHash>
#include <QImage>

#include <algorithm>
#include <memory>
#include <vector>

namespace vz::report {

namespace {

// Cache key for ReferenceMetrics: the bold, italic and underline flags are packed into style as
// bits 1, 2 and 4, and the color is left out, so descriptions that differ only in color share one
// metrics object.
struct FontKey {
    QString name;
    double size;
    int style;
    bool operator==(const FontKey&) const = default;
};
size_t qHash(const FontKey& k, size_t seed = 0)
{
    return ::qHash(k.name, seed) ^ ::qHash(k.size, seed) ^ size_t(k.style);
}

const QPaintDevice* referenceDevice()
{
    // Built once, on the first call; 72 / 0.0254 dots per metre is 72 dots per inch, so metric
    // values in pixels read directly as points.
    static QImage img = [] {
        QImage i(1, 1, QImage::Format_RGB32);
        i.setDotsPerMeterX(qRound(72 / 0.0254));
        i.setDotsPerMeterY(qRound(72 / 0.0254));
        return i;
    }();
    return &img;
}

} // namespace

QFont MakeFont(const TprFont& f, double pointSize)
{
    QFont font(f.Name);
    // A zero or negative size becomes 0.01 points, because QFont ignores point sizes of zero or
    // below.
    font.setPointSizeF(pointSize > 0 ? pointSize : 0.01);
    font.setBold(f.Bold);
    font.setItalic(f.Italic);
    font.setUnderline(f.Underline);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(false);
    return font;
}

const QFontMetricsF& ReferenceMetrics(const TprFont& f)
{
    static QHash<FontKey, std::shared_ptr<QFontMetricsF>> cache;
    const FontKey key{f.Name, f.Size, (f.Bold ? 1 : 0) | (f.Italic ? 2 : 0) | (f.Underline ? 4 : 0)};
    auto it = cache.find(key);
    if (it == cache.end())
        it = cache.insert(key, std::make_shared<QFontMetricsF>(MakeFont(f, f.Size), referenceDevice()));
    return **it;
}

double LineHeightMm(const TprFont& f)
{
    return ReferenceMetrics(f).lineSpacing() * kMmPerPoint;
}

QStringList BreakLines(const QString& text, const TprFont& f, double widthMm, bool wordWrap)
{
    QStringList out;
    const QStringList paragraphs = text.split(u'\n');
    if (!wordWrap) {
        for (QString p : paragraphs) {
            if (p.endsWith(u'\r')) p.chop(1);
            out << p;
        }
        return out;
    }
    const QFontMetricsF& fm = ReferenceMetrics(f);
    // Metrics are in points, so the width is converted: 25.4 mm becomes 72 points.
    const double maxPt = widthMm / kMmPerPoint;
    auto width = [&](QStringView s) { return fm.horizontalAdvance(s.toString()); };
    for (QString p : paragraphs) {
        if (p.endsWith(u'\r')) p.chop(1);
        // Empty paragraphs are kept as empty lines, and paragraphs that fit whole are kept without
        // splitting them into words.
        if (p.isEmpty() || width(p) <= maxPt) {
            out << p;
            continue;
        }
        QString line;
        const QStringList words = p.split(u' ');
        for (const QString& w : words) {
            const QString candidate = line.isEmpty() ? w : line + u' ' + w;
            if (width(candidate) <= maxPt) {
                line = candidate;
                continue;
            }
            // When the word doesn't fit, the line so far is emitted and the word starts a new
            // line. A word that alone exceeds the width is cut: its full pieces are appended, and
            // only its fitting tail is kept as the current line.
            if (!line.isEmpty()) out << line;
            line = w;
            if (width(w) > maxPt) line = CutWord(w, fm, maxPt, out).toString();
        }
        if (!line.isEmpty()) out << line;
    }
    return out;
}

QStringView CutWord(QStringView w, const QFontMetricsF& fm, double maxPt, QStringList& out)
{
    auto width = [&](QStringView s) { return fm.horizontalAdvance(s.toString()); };
    // The characters' own advances summed: a guess of where a cut falls, so that only pieces
    // about a line long are measured (measuring what is left at every cut is quadratic).
    std::vector<double> sums(size_t(w.size()) + 1, 0.0);
    QHash<char16_t, double> advance;
    for (qsizetype i = 0; i < w.size(); ++i) {
        const char16_t c = w[i].unicode();
        auto it = advance.constFind(c);
        if (it == advance.constEnd()) it = advance.insert(c, fm.horizontalAdvance(QChar(c)));
        sums[size_t(i) + 1] = sums[size_t(i)] + *it;
    }
    qsizetype pos = 0;
    while (pos < w.size()) {
        const qsizetype rest = w.size() - pos;
        const double restGuess = sums.back() - sums[size_t(pos)];
        // The whole remainder is measured only when its summed guess is within about twice the
        // width. For example, with a width of 100 pt and a remainder summed at 500 pt, cutting
        // goes on without that measurement.
        if (restGuess <= 2 * maxPt + 1 && width(w.mid(pos)) <= maxPt) break;
        // The longest piece that fits, at least one character: the guess, then measured.
        const auto after = std::upper_bound(sums.begin() + pos + 1, sums.end(), sums[size_t(pos)] + maxPt);
        // upper_bound finds the first prefix sum past the start plus maxPt; one step back gives
        // the characters whose summed advance fits. For example, sums 0, 10, 20, 30 from pos 0
        // with maxPt 25 give index 3, so n = 2. The clamp keeps at least one character and no more
        // than remain.
        qsizetype n = std::clamp<qsizetype>(qsizetype(after - sums.begin()) - 1 - pos, 1, rest);
        while (n > 1 && width(w.mid(pos, n)) > maxPt) --n;
        while (n < rest && width(w.mid(pos, n + 1)) <= maxPt) ++n;
        out << w.mid(pos, n).toString();
        pos += n;
    }
    // When the loop ends because pos reached the end, this is an empty view, and BreakLines then
    // emits no line for it.
    return w.mid(pos);
}

} // namespace vz::report
