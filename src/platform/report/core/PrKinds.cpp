/*
 * Describes the memo, image, line and rectangle kinds: for each, how its properties are written to
 * and read from the template text, how it is laid out over the data and how the designer draws it.
 * kObjectKinds and kBandKinds gather these into the tables that ObjectKinds, FindObjectKind and
 * the KindOf overloads hand out. Every per-kind function static_casts the TprObj to its own class,
 * so it must only be reached through its own table entry. Designed memo lines are kept in a
 * function-local cache shared by every designer repaint.
 */
#include "PrKinds.h"

#include "PrTemplateIO.h"
#include "PrText.h"

#include <QBuffer>
#include <QHash>

#include <algorithm>

namespace vz::report {

namespace {

// The word written for an enum value is the entry at that value's integer, and readers map words
// back through the same array, so each array must list its words in the enum's order.
const char* const kHAligns[] = {"Left", "Center", "Right"};
const char* const kVAligns[] = {"Top", "Center", "Bottom"};
const char* const kSources[] = {"isPicture", "isFileName", "isDBFieldName"};
const char* const kDrawModes[] = {"prdmCenter", "prdmStretch", "prdmStretchProp", "prdmResizeHeightWidth"};
const char* const kBar2D[] = {"isNormal", "isPDF417", "isQrCode", "isDataMatrix"};

// Fills the Create slot of each kind's table entry with a default-constructed object of that
// class.
template <class T>
std::unique_ptr<TprObj> create()
{
    return std::make_unique<T>();
}

// The DesignCaption of every kind that shows no text over itself.
QString noCaption(const TprObj&)
{
    return QString();
}

// ---- memo ------------------------------------------------------------------------------------------

void writeMemo(TemplateWriter& w, const TprObj& o)
{
    const auto& m = static_cast<const TprMemoObj&>(o);
    w.rect(m);
    // One "Line" key per text line; readMemo appends them in file order, so multi-line text comes
    // back in the same order.
    for (const QString& l : m.Lines) w.kv("Line", TemplateQuoted(l));
    w.kv("FontName", TemplateQuoted(m.Font.Name));
    w.kv("FontSize", TemplateNumber(m.Font.Size));
    w.kv("FontBold", TemplateBool(m.Font.Bold));
    w.kv("FontItalic", TemplateBool(m.Font.Italic));
    w.kv("FontUnderline", TemplateBool(m.Font.Underline));
    w.kv("FontColor", TemplateColor(m.Font.Color));
    w.kv("HAlign", QLatin1String(kHAligns[int(m.HAlign)]));
    w.kv("VAlign", QLatin1String(kVAligns[int(m.VAlign)]));
    w.kv("WordWrap", TemplateBool(m.WordWrap));
    w.kv("AutoHeight", TemplateBool(m.AutoHeight));
    w.kv("FillColor", TemplateColor(m.FillColor));
    w.frame(m.Frame);
}

void readMemo(TemplateReader& r, TprObj& o)
{
    auto& m = static_cast<TprMemoObj&>(o);
    // The callback returns true for keys it consumed and false for the rest, which it leaves to
    // readBlock; readBlock is also given m.UnknownLines, and the null second argument means the
    // memo takes no nested blocks.
    r.readBlock(
        [&](const TemplateLine& l) {
            // rect and frame report whether they consumed the line, so their keys are tried before
            // the memo's own keys.
            if (r.rect(l, m) || r.frame(l, m.Frame)) return true;
            if (IsTemplateKey(l, "Line")) m.Lines << r.str(l);
            else if (IsTemplateKey(l, "FontName")) m.Font.Name = r.str(l);
            else if (IsTemplateKey(l, "FontSize")) m.Font.Size = r.number(l);
            else if (IsTemplateKey(l, "FontBold")) m.Font.Bold = r.boolean(l);
            else if (IsTemplateKey(l, "FontItalic")) m.Font.Italic = r.boolean(l);
            else if (IsTemplateKey(l, "FontUnderline")) m.Font.Underline = r.boolean(l);
            else if (IsTemplateKey(l, "FontColor")) m.Font.Color = r.color(l);
            else if (IsTemplateKey(l, "HAlign")) m.HAlign = TprHAlign(r.enumValue(l, kHAligns));
            else if (IsTemplateKey(l, "VAlign")) m.VAlign = TprVAlign(r.enumValue(l, kVAligns));
            else if (IsTemplateKey(l, "WordWrap")) m.WordWrap = r.boolean(l);
            else if (IsTemplateKey(l, "AutoHeight")) m.AutoHeight = r.boolean(l);
            else if (IsTemplateKey(l, "FillColor")) m.FillColor = r.color(l);
            else return false;
            return true;
        },
        nullptr, m.UnknownLines);
}

// The memo showing `lines`, `lineHeight` mm apart.
TprPrimitive memoPrimitive(const TprMemoObj& m, QStringList lines, double lineHeight)
{
    TprPrimitive p;
    p.kind = TprPrimitive::Kind::Text;
    p.rect = m.Rect;
    p.font = m.Font;
    // The text colour starts as the font colour; layoutMemo may override it without touching the
    // template.
    p.textColor = m.Font.Color;
    p.hAlign = m.HAlign;
    p.vAlign = m.VAlign;
    p.fill = m.FillColor;
    p.frame = m.Frame;
    p.lineHeight = lineHeight;
    p.lines = std::move(lines);
    return p;
}

double textWidth(const TprMemoObj& m)
{
    // Clamped so a memo narrower than its two paddings breaks against a width of 0 rather than a
    // negative one.
    return std::max(0.0, m.Rect.width() - 2 * kMemoPadX);
}

// What the lines of a designed memo depend on, and those lines.
struct DesignedText {
    // Only what changes how the text is broken is part of the key, so changing alignment or fill
    // colour reuses the cached lines.
    QStringList text;
    TprFont font;
    double width;
    bool wordWrap;
    bool operator==(const DesignedText&) const = default;
};
struct DesignedLines {
    QStringList lines;
    double lineHeight = 0;
};

// Reads only fields that operator== also compares, so equal keys always hash alike; keys differing
// only in fields left out of the hash just share a bucket.
size_t qHash(const DesignedText& d, size_t seed = 0)
{
    return qHashMulti(seed, d.text, d.font.Name, d.font.Size, d.font.Bold, d.font.Italic, d.width,
                      d.wordWrap);
}

// The designer draws the same texts at every repaint: they are measured and broken once (the
// designer runs in one thread; the memory is bounded).
const DesignedLines& designedLines(const TprMemoObj& m)
{
    static QHash<DesignedText, DesignedLines> cache;
    DesignedText key{m.Lines, m.Font, textWidth(m), m.WordWrap};
    auto it = cache.constFind(key);
    if (it != cache.constEnd()) return *it;
    // At 4096 entries the whole cache is dropped instead of evicting one; the lines are rebuilt on
    // demand at later repaints.
    if (cache.size() >= 4096) cache.clear();
    DesignedLines d{BreakLines(m.Lines.join(u'\n'), m.Font, key.width, m.WordWrap), LineHeightMm(m.Font)};
    // insert returns an iterator to the stored value; designMemo copies from the reference before
    // any later call can change the cache.
    return *cache.insert(std::move(key), std::move(d));
}

void layoutMemo(const TprObj& o, IprLayoutContext& c, TprLaidBand& band)
{
    const auto& m = static_cast<const TprMemoObj&>(o);
    // The context expands the memo's expressions over the current data, so unlike designMemo
    // nothing here is cached.
    const QString text = c.MemoText(m);
    TprPrimitive p =
        memoPrimitive(m, BreakLines(text, m.Font, textWidth(m), m.WordWrap), LineHeightMm(m.Font));
    // A field the data set lacks marks the whole memo red.
    if (text.contains(QLatin1String(kUnknownFieldMark))) p.textColor = QColor(255, 0, 0);
    // AutoHeight only grows the memo: 3 lines at 4.5 mm with a padding of 1 mm need 3*4.5+2 = 15.5
    // mm, so a 5 mm memo becomes 15.5 mm tall, while a 20 mm one keeps 20.
    if (m.AutoHeight) {
        const double need = p.lines.size() * p.lineHeight + 2 * kMemoPadY;
        if (need > p.rect.height()) p.rect.setHeight(need);
    }
    // Rectangles are relative to the band, so its height is the lowest bottom of the objects laid
    // out so far.
    band.Height = std::max(band.Height, p.rect.bottom());
    band.Primitives.push_back(std::move(p));
}

void designMemo(const TprObj& o, std::vector<TprPrimitive>& out)
{
    const auto& m = static_cast<const TprMemoObj&>(o);
    const DesignedLines& d = designedLines(m);
    out.push_back(memoPrimitive(m, d.lines, d.lineHeight));
}

// ---- image -----------------------------------------------------------------------------------------

void writeImage(TemplateWriter& w, const TprObj& o)
{
    const auto& im = static_cast<const TprImageObj&>(o);
    w.rect(im);
    for (const TprImageObjRecVersion& v : im.Versions) {
        w.begin("Version");
        w.kv("ImageSource", QLatin1String(kSources[int(v.ImageSource)]));
        // A null picture writes no Picture key, and reading such a version leaves its picture
        // null.
        if (!v.Picture.isNull()) {
            QByteArray png;
            QBuffer buf(&png);
            buf.open(QIODevice::WriteOnly);
            // The picture is stored as PNG bytes in base64; readImageVersion undoes both steps.
            v.Picture.save(&buf, "PNG");
            w.kv("Picture", TemplateQuoted(QString::fromLatin1(png.toBase64())));
        }
        w.kv("FileName", TemplateQuoted(v.FileName));
        w.kv("DBFieldName", TemplateQuoted(v.DBFieldName));
        w.kv("DrawMode", QLatin1String(kDrawModes[int(v.DrawMode)]));
        w.kv("FillColor", TemplateColor(v.FillColor));
        // Bar2D is written only when it is not isNormal; a version read without the key keeps the
        // Bar2D it was constructed with.
        if (v.Bar2D != isNormal) w.kv("Bar2D", QLatin1String(kBar2D[int(v.Bar2D)]));
        w.frame(v.Frame);
        w.kept(v.UnknownLines);
        w.end();
    }
}

void readImageVersion(TemplateReader& r, TprImageObjRecVersion& v)
{
    r.readBlock(
        [&](const TemplateLine& l) {
            if (r.frame(l, v.Frame)) return true;
            if (IsTemplateKey(l, "ImageSource")) {
                v.ImageSource = TprImageSource(r.enumValue(l, kSources));
            } else if (IsTemplateKey(l, "Picture")) {
                const QByteArray png = QByteArray::fromBase64(r.str(l).toLatin1());
                // Bytes that do not decode as a PNG are reported through the reader with the key's
                // line.
                if (!v.Picture.loadFromData(png, "PNG")) r.error(l, QStringLiteral("imagem inválida"));
            } else if (IsTemplateKey(l, "FileName")) {
                v.FileName = r.str(l);
            } else if (IsTemplateKey(l, "DBFieldName")) {
                v.DBFieldName = r.str(l);
            } else if (IsTemplateKey(l, "DrawMode")) {
                v.DrawMode = TprImageDrawMode(r.enumValue(l, kDrawModes));
            } else if (IsTemplateKey(l, "FillColor")) {
                v.FillColor = r.color(l);
            } else if (IsTemplateKey(l, "Bar2D")) {
                v.Bar2D = TprBar2D(r.enumValue(l, kBar2D));
            } else {
                return false;
            }
            return true;
        },
        nullptr, v.UnknownLines);
}

void readImage(TemplateReader& r, TprObj& o)
{
    auto& im = static_cast<TprImageObj&>(o);
    // Versions read from the block replace whatever the object held before.
    im.Versions.clear();
    // Key lines are limited to the rectangle; nested blocks named "Version", in any case, each
    // become one version in file order.
    r.readBlock([&](const TemplateLine& l) { return r.rect(l, im); },
                [&](const TemplateLine& b) {
                    if (b.value.compare(QLatin1String("Version"), Qt::CaseInsensitive) != 0) return false;
                    TprImageObjRecVersion v;
                    readImageVersion(r, v);
                    im.Versions.push_back(std::move(v));
                    return true;
                },
                im.UnknownLines);
    // A block with no Version still leaves one default version, so the object always has at least
    // one after reading.
    if (im.Versions.empty()) im.Versions.resize(1);
}

TprPrimitive imagePrimitive(const TprImageObj& im, const TprImageObjRecVersion& v)
{
    TprPrimitive p;
    p.kind = TprPrimitive::Kind::Image;
    p.rect = im.Rect;
    p.image = v.Picture;
    p.drawMode = v.DrawMode;
    p.fill = v.FillColor;
    p.frame = v.Frame;
    // Only a data field source carries a 2D barcode type; picture and file sources always draw as
    // isNormal.
    p.bar2D = v.ImageSource == TprImageSource::isDBFieldName ? v.Bar2D : isNormal;
    return p;
}

void layoutImage(const TprObj& o, IprLayoutContext& c, TprLaidBand& band)
{
    const auto& im = static_cast<const TprImageObj&>(o);
    // The prepared copy: building the picture may change it, never the template.
    TprImageObjRecVersion v;
    v.Assign(im.DefVersion());
    // A stored picture is used as is; file and data field sources have their picture built by the
    // preparation into this copy.
    if (v.ImageSource != TprImageSource::isPicture) c.BuildPicture(v);
    TprPrimitive p = imagePrimitive(im, v);
    band.Height = std::max(band.Height, p.rect.bottom());
    band.Primitives.push_back(std::move(p));
}

void designImage(const TprObj& o, std::vector<TprPrimitive>& out)
{
    const auto& im = static_cast<const TprImageObj&>(o);
    const TprImageObjRecVersion& v = im.DefVersion();
    // The designer shows only stored pictures, since file and field pictures exist only after
    // preparation.
    if (v.ImageSource == TprImageSource::isPicture && !v.Picture.isNull()) {
        out.push_back(imagePrimitive(im, v));
        return;
    }
    // No picture before preparation: the background and the frame, the caption names the source.
    TprPrimitive p;
    p.kind = TprPrimitive::Kind::Rect;
    p.rect = im.Rect;
    p.fill = v.FillColor;
    // A default QColor is invalid, so the rectangle gets no outline of its own; only the fill and
    // the version's frame show.
    p.pen = QColor();
    p.frame = v.Frame;
    out.push_back(std::move(p));
}

QString imageCaption(const TprObj& o)
{
    const TprImageObjRecVersion& v = static_cast<const TprImageObj&>(o).DefVersion();
    if (v.ImageSource == TprImageSource::isDBFieldName) {
        // Labels follow the order of kBar2D, with no label for isNormal; the mask keeps the index
        // within the four entries.
        static const char* const kinds[] = {"", "PDF417: ", "QRCode: ", "DataMatrix: "};
        return QString::fromLatin1(kinds[int(v.Bar2D) & 3]) + v.DBFieldName;
    }
    if (v.ImageSource == TprImageSource::isFileName) return v.FileName;
    // A picture source with no picture is labelled "Imagem"; one with a picture shows no caption
    // over it.
    if (v.Picture.isNull()) return QStringLiteral("Imagem");
    return QString();
}

// ---- line ------------------------------------------------------------------------------------------

void writeLine(TemplateWriter& w, const TprObj& o)
{
    const auto& l = static_cast<const TprLineObj&>(o);
    w.rect(l);
    w.kv("Color", TemplateColor(l.Color));
    w.kv("LineWidth", TemplateNumber(l.Width));
}

void readLine(TemplateReader& r, TprObj& o)
{
    auto& ln = static_cast<TprLineObj&>(o);
    r.readBlock(
        [&](const TemplateLine& l) {
            if (r.rect(l, ln)) return true;
            if (IsTemplateKey(l, "Color")) ln.Color = r.color(l);
            else if (IsTemplateKey(l, "LineWidth")) ln.Width = r.number(l);
            else return false;
            return true;
        },
        nullptr, ln.UnknownLines);
}

void designLine(const TprObj& o, std::vector<TprPrimitive>& out)
{
    const auto& ln = static_cast<const TprLineObj&>(o);
    TprPrimitive p;
    p.kind = TprPrimitive::Kind::Line;
    p.rect = ln.Rect;
    p.pen = ln.Color;
    p.penWidth = ln.Width;
    out.push_back(std::move(p));
}

// Lines and rectangles do not grow their band.
void layoutLine(const TprObj& o, IprLayoutContext&, TprLaidBand& band)
{
    // The line goes straight into the band's primitives and leaves band.Height unchanged.
    designLine(o, band.Primitives);
}

// ---- rectangle -------------------------------------------------------------------------------------

void writeShape(TemplateWriter& w, const TprObj& o)
{
    const auto& s = static_cast<const TprShapeObj&>(o);
    w.rect(s);
    w.kv("FillColor", TemplateColor(s.FillColor));
    w.kv("LineColor", TemplateColor(s.LineColor));
    w.kv("LineWidth", TemplateNumber(s.LineWidth));
}

void readShape(TemplateReader& r, TprObj& o)
{
    auto& s = static_cast<TprShapeObj&>(o);
    r.readBlock(
        [&](const TemplateLine& l) {
            if (r.rect(l, s)) return true;
            if (IsTemplateKey(l, "FillColor")) s.FillColor = r.color(l);
            else if (IsTemplateKey(l, "LineColor")) s.LineColor = r.color(l);
            else if (IsTemplateKey(l, "LineWidth")) s.LineWidth = r.number(l);
            else return false;
            return true;
        },
        nullptr, s.UnknownLines);
}

void designShape(const TprObj& o, std::vector<TprPrimitive>& out)
{
    const auto& s = static_cast<const TprShapeObj&>(o);
    TprPrimitive p;
    p.kind = TprPrimitive::Kind::Rect;
    p.rect = s.Rect;
    p.fill = s.FillColor;
    p.pen = s.LineColor;
    p.penWidth = s.LineWidth;
    out.push_back(std::move(p));
}

void layoutShape(const TprObj& o, IprLayoutContext&, TprLaidBand& band)
{
    designShape(o, band.Primitives);
}

// ---- the tables ------------------------------------------------------------------------------------

const TprObjKind kObjectKinds[] = {
    {TprObj::Kind::Memo, "Memo", &create<TprMemoObj>, &writeMemo, &readMemo, &layoutMemo, &designMemo,
     &noCaption, QColor(160, 160, 160), Qt::DotLine, "Texto", "Memo", QSizeF(40, 5), false},
    {TprObj::Kind::Image, "Image", &create<TprImageObj>, &writeImage, &readImage, &layoutImage, &designImage,
     &imageCaption, QColor(90, 90, 200), Qt::DashLine, "Imagem", "Imagem", QSizeF(20, 20), false},
    {TprObj::Kind::Line, "Line", &create<TprLineObj>, &writeLine, &readLine, &layoutLine, &designLine,
     &noCaption, QColor(), Qt::NoPen, "Linha", "Linha", QSizeF(40, 0), true},
    {TprObj::Kind::Shape, "Rectangle", &create<TprShapeObj>, &writeShape, &readShape, &layoutShape,
     &designShape, &noCaption, QColor(), Qt::NoPen, "Retângulo", "Retangulo", QSizeF(30, 10), false},
};

// KindOf(TprBandType) indexes this array by the type's integer, so the entries must stay in
// TprBandType order; Rank places title 0 and page header 1 before data bands 2, then summary 3 and
// page footer 4.
const TprBandKind kBandKinds[] = {
    {TprBandType::Title, "Title", "Título", 0, false, 15},
    {TprBandType::PageHeader, "PageHeader", "Cabeçalho de página", 1, false, 15},
    {TprBandType::MasterData, "MasterData", "Dados mestre", 2, true, 8},
    {TprBandType::DetailData, "DetailData", "Dados detalhe", 2, true, 8},
    {TprBandType::Summary, "Summary", "Sumário", 3, false, 15},
    {TprBandType::PageFooter, "PageFooter", "Rodapé de página", 4, false, 15},
};

} // namespace

std::span<const TprObjKind> ObjectKinds()
{
    return kObjectKinds;
}

const TprObjKind& KindOf(TprObj::Kind kind)
{
    for (const TprObjKind& k : kObjectKinds)
        if (k.Kind == kind) return k;
    // A kind missing from the table is answered with the memo entry rather than an error.
    return kObjectKinds[0];
}

const TprObjKind* FindObjectKind(const QString& blockName)
{
    for (const TprObjKind& k : kObjectKinds)
        if (blockName.compare(QLatin1String(k.BlockName), Qt::CaseInsensitive) == 0) return &k;
    return nullptr;
}

std::span<const TprBandKind> BandKinds()
{
    return kBandKinds;
}

const TprBandKind& KindOf(TprBandType type)
{
    // Direct indexing: correct only while kBandKinds lists one entry per TprBandType in enum
    // order.
    return kBandKinds[size_t(type)];
}

} // namespace vz::report
