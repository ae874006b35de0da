#include "PrText.h"

#include <QHash>
#include <QImage>

#include <memory>

namespace vz::report {

namespace {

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
    const double maxPt = widthMm / kMmPerPoint;
    auto width = [&](const QString& s) { return fm.horizontalAdvance(s); };
    for (QString p : paragraphs) {
        if (p.endsWith(u'\r')) p.chop(1);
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
            if (!line.isEmpty()) out << line;
            line = w;
            // A word wider than the line is cut where it no longer fits.
            while (!line.isEmpty() && width(line) > maxPt) {
                qsizetype n = 1;
                while (n < line.size() && width(line.left(n + 1)) <= maxPt) ++n;
                out << line.left(n);
                line = line.mid(n);
            }
        }
        if (!line.isEmpty()) out << line;
    }
    return out;
}

} // namespace vz::report
