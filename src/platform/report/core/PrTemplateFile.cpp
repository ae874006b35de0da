#include "PrTemplateFile.h"

#include <QBuffer>
#include <QStringList>

#include <cmath>
#include <functional>

namespace vz::report {

namespace {

// ---- writing ---------------------------------------------------------------------------------------

QString quoted(const QString& s)
{
    QString out;
    out.reserve(s.size() + 2);
    out += u'"';
    for (QChar c : s) {
        if (c == u'"') out += QLatin1String("\\\"");
        else if (c == u'\\') out += QLatin1String("\\\\");
        else if (c == u'\n') out += QLatin1String("\\n");
        else if (c == u'\r') out += QLatin1String("\\r");
        else if (c == u'\t') out += QLatin1String("\\t");
        else out += c;
    }
    out += u'"';
    return out;
}

QString num(double v)
{
    if (std::abs(v) < 1e-9) v = 0;
    return QString::number(v, 'g', 12);
}

QString boolText(bool b)
{
    return b ? QStringLiteral("True") : QStringLiteral("False");
}

QString colorText(const QColor& c)
{
    return c.isValid() ? c.name(QColor::HexRgb).toUpper() : QStringLiteral("None");
}

const char* const kBandTypes[] = {"Title", "PageHeader", "MasterData", "DetailData", "Summary", "PageFooter"};
const char* const kHAligns[] = {"Left", "Center", "Right"};
const char* const kVAligns[] = {"Top", "Center", "Bottom"};
const char* const kSources[] = {"isPicture", "isFileName", "isDBFieldName"};
const char* const kDrawModes[] = {"prdmCenter", "prdmStretch", "prdmStretchProp", "prdmResizeHeightWidth"};
const char* const kBar2D[] = {"isNormal", "isPDF417", "isQrCode", "isDataMatrix"};

class Writer {
public:
    QString out;
    int depth = 0;
    void line(const QString& s) { out += QString(depth * 2, u' ') + s + u'\n'; }
    void kv(const char* key, const QString& value)
    {
        line(QLatin1String(key) + QLatin1String(" = ") + value);
    }
    void begin(const char* kind)
    {
        line(QLatin1String("Begin ") + QLatin1String(kind));
        ++depth;
    }
    void end()
    {
        --depth;
        line(QStringLiteral("End"));
    }
    void rect(const TprObj& o)
    {
        kv("Name", quoted(o.Name));
        kv("Left", num(o.Rect.left()));
        kv("Top", num(o.Rect.top()));
        kv("Width", num(o.Rect.width()));
        kv("Height", num(o.Rect.height()));
    }
    void frame(const TprFrame& f)
    {
        QString sides;
        if (f.Left) sides += u'L';
        if (f.Top) sides += u'T';
        if (f.Right) sides += u'R';
        if (f.Bottom) sides += u'B';
        kv("Frame", quoted(sides));
        kv("FrameColor", colorText(f.Color));
        kv("FrameWidth", num(f.Width));
    }
};

void writeObject(Writer& w, const TprObj& o)
{
    switch (o.kind()) {
    case TprObj::Kind::Memo: {
        const auto& m = static_cast<const TprMemoObj&>(o);
        w.begin("Memo");
        w.rect(m);
        for (const QString& l : m.Lines) w.kv("Line", quoted(l));
        w.kv("FontName", quoted(m.Font.Name));
        w.kv("FontSize", num(m.Font.Size));
        w.kv("FontBold", boolText(m.Font.Bold));
        w.kv("FontItalic", boolText(m.Font.Italic));
        w.kv("FontUnderline", boolText(m.Font.Underline));
        w.kv("FontColor", colorText(m.Font.Color));
        w.kv("HAlign", QLatin1String(kHAligns[int(m.HAlign)]));
        w.kv("VAlign", QLatin1String(kVAligns[int(m.VAlign)]));
        w.kv("WordWrap", boolText(m.WordWrap));
        w.kv("AutoHeight", boolText(m.AutoHeight));
        w.kv("FillColor", colorText(m.FillColor));
        w.frame(m.Frame);
        w.end();
        break;
    }
    case TprObj::Kind::Image: {
        const auto& im = static_cast<const TprImageObj&>(o);
        w.begin("Image");
        w.rect(im);
        for (const TprImageObjRecVersion& v : im.Versions) {
            w.begin("Version");
            w.kv("ImageSource", QLatin1String(kSources[int(v.ImageSource)]));
            if (!v.Picture.isNull()) {
                QByteArray png;
                QBuffer buf(&png);
                buf.open(QIODevice::WriteOnly);
                v.Picture.save(&buf, "PNG");
                w.kv("Picture", quoted(QString::fromLatin1(png.toBase64())));
            }
            w.kv("FileName", quoted(v.FileName));
            w.kv("DBFieldName", quoted(v.DBFieldName));
            w.kv("DrawMode", QLatin1String(kDrawModes[int(v.DrawMode)]));
            w.kv("FillColor", colorText(v.FillColor));
            if (v.Bar2D != isNormal) w.kv("Bar2D", QLatin1String(kBar2D[int(v.Bar2D)]));
            w.frame(v.Frame);
            w.end();
        }
        w.end();
        break;
    }
    case TprObj::Kind::Line: {
        const auto& l = static_cast<const TprLineObj&>(o);
        w.begin("Line");
        w.rect(l);
        w.kv("Color", colorText(l.Color));
        w.kv("LineWidth", num(l.Width));
        w.end();
        break;
    }
    case TprObj::Kind::Shape: {
        const auto& s = static_cast<const TprShapeObj&>(o);
        w.begin("Rectangle");
        w.rect(s);
        w.kv("FillColor", colorText(s.FillColor));
        w.kv("LineColor", colorText(s.LineColor));
        w.kv("LineWidth", num(s.LineWidth));
        w.end();
        break;
    }
    }
}

// ---- reading ---------------------------------------------------------------------------------------

struct Line {
    int number = 0;
    QString key;   // "Begin", "End" or a property name
    QString value; // raw value text (Begin: the kind)
};

class Reader {
public:
    Reader(const QString& text, const QString& source) : m_source(source)
    {
        const QStringList raw = text.split(u'\n');
        for (int i = 0; i < raw.size(); ++i) {
            QString s = raw[i];
            if (s.endsWith(u'\r')) s.chop(1);
            s = s.trimmed();
            if (s.isEmpty() || s.startsWith(u'#')) continue;
            Line l;
            l.number = i + 1;
            if (s.startsWith(QLatin1String("Begin ")) || s == QLatin1String("Begin")) {
                l.key = QStringLiteral("Begin");
                l.value = s.mid(6).trimmed();
                if (l.value.isEmpty()) error(l, QStringLiteral("bloco sem tipo"));
            } else if (s == QLatin1String("End")) {
                l.key = QStringLiteral("End");
            } else if (s.startsWith(QLatin1String("VZReport"))) {
                l.key = QStringLiteral("VZReport");
                l.value = s.mid(8).trimmed();
            } else {
                const qsizetype eq = s.indexOf(u'=');
                if (eq <= 0) error(l, QStringLiteral("esperado \"Nome = valor\""));
                l.key = s.left(eq).trimmed();
                l.value = s.mid(eq + 1).trimmed();
            }
            m_lines.push_back(l);
        }
    }

    [[noreturn]] void error(const Line& l, const QString& what) const
    {
        throw EprTemplateError(QStringLiteral("Layout %1 danificado na linha %2: %3")
                                   .arg(m_source.isEmpty() ? QStringLiteral("(texto)") : m_source)
                                   .arg(l.number)
                                   .arg(what));
    }

    bool atEnd() const { return m_pos >= m_lines.size(); }
    const Line& next()
    {
        if (atEnd()) {
            Line l;
            l.number = m_lines.empty() ? 1 : m_lines.back().number;
            error(l, QStringLiteral("fim do arquivo antes de \"End\""));
        }
        return m_lines[m_pos++];
    }

    // Reads the lines of a block up to its End: properties go to `prop`, nested blocks to `block`
    // (which must read up to that block's End); unknown nested blocks are skipped.
    void readBlock(const std::function<void(const Line&)>& prop,
                   const std::function<bool(const Line&)>& block)
    {
        for (;;) {
            const Line& l = next();
            if (l.key == QLatin1String("End")) return;
            if (l.key == QLatin1String("Begin")) {
                if (!block || !block(l)) skipBlock();
                continue;
            }
            if (prop) prop(l);
        }
    }
    void skipBlock() { readBlock(nullptr, nullptr); }

    // ---- value parsers ----
    QString str(const Line& l) const
    {
        const QString& v = l.value;
        if (v.size() < 2 || !v.startsWith(u'"') || !v.endsWith(u'"'))
            error(l, QStringLiteral("texto entre aspas esperado"));
        QString out;
        for (qsizetype i = 1; i < v.size() - 1; ++i) {
            QChar c = v[i];
            if (c == u'\\') {
                if (i + 1 >= v.size() - 1) error(l, QStringLiteral("escape incompleto"));
                const QChar e = v[++i];
                if (e == u'n') out += u'\n';
                else if (e == u'r') out += u'\r';
                else if (e == u't') out += u'\t';
                else if (e == u'"' || e == u'\\') out += e;
                else error(l, QStringLiteral("escape desconhecido \\%1").arg(e));
            } else if (c == u'"') {
                error(l, QStringLiteral("aspas no meio do texto"));
            } else {
                out += c;
            }
        }
        return out;
    }
    double number(const Line& l) const
    {
        bool ok = false;
        const double d = l.value.toDouble(&ok);
        if (!ok || !std::isfinite(d)) error(l, QStringLiteral("número inválido \"%1\"").arg(l.value));
        return d;
    }
    bool boolean(const Line& l) const
    {
        if (l.value.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return true;
        if (l.value.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) return false;
        error(l, QStringLiteral("valor lógico inválido \"%1\"").arg(l.value));
    }
    QColor color(const Line& l) const
    {
        if (l.value.compare(QLatin1String("None"), Qt::CaseInsensitive) == 0) return QColor();
        const QColor c = QColor::fromString(l.value);
        if (!l.value.startsWith(u'#') || !c.isValid())
            error(l, QStringLiteral("cor inválida \"%1\"").arg(l.value));
        return c;
    }
    template <size_t N>
    int enumValue(const Line& l, const char* const (&names)[N]) const
    {
        for (size_t i = 0; i < N; ++i)
            if (l.value.compare(QLatin1String(names[i]), Qt::CaseInsensitive) == 0) return int(i);
        error(l, QStringLiteral("valor desconhecido \"%1\" para %2").arg(l.value, l.key));
    }

private:
    QString m_source;
    std::vector<Line> m_lines;
    size_t m_pos = 0;
};

bool is(const Line& l, const char* key)
{
    return l.key.compare(QLatin1String(key), Qt::CaseInsensitive) == 0;
}

// Geometry shared by every object; true when the line was one of them.
bool readRect(Reader& r, const Line& l, TprObj& o)
{
    if (is(l, "Name")) o.Name = r.str(l);
    else if (is(l, "Left")) o.Rect.moveLeft(r.number(l));
    else if (is(l, "Top")) o.Rect.moveTop(r.number(l));
    else if (is(l, "Width")) o.Rect.setWidth(r.number(l));
    else if (is(l, "Height")) o.Rect.setHeight(r.number(l));
    else return false;
    return true;
}

bool readFrame(Reader& r, const Line& l, TprFrame& f)
{
    if (is(l, "Frame")) {
        const QString s = r.str(l).toUpper();
        for (QChar c : s)
            if (!QStringLiteral("LTRB").contains(c))
                r.error(l, QStringLiteral("lado de moldura inválido \"%1\"").arg(c));
        f.Left = s.contains(u'L');
        f.Top = s.contains(u'T');
        f.Right = s.contains(u'R');
        f.Bottom = s.contains(u'B');
    } else if (is(l, "FrameColor")) {
        f.Color = r.color(l);
    } else if (is(l, "FrameWidth")) {
        f.Width = r.number(l);
    } else {
        return false;
    }
    return true;
}

std::unique_ptr<TprObj> readObject(Reader& r, const Line& begin)
{
    if (is(begin, "Memo") || begin.value.compare(QLatin1String("Memo"), Qt::CaseInsensitive) == 0) {
        auto m = std::make_unique<TprMemoObj>();
        r.readBlock(
            [&](const Line& l) {
                if (readRect(r, l, *m) || readFrame(r, l, m->Frame)) return;
                if (is(l, "Line")) m->Lines << r.str(l);
                else if (is(l, "FontName")) m->Font.Name = r.str(l);
                else if (is(l, "FontSize")) m->Font.Size = r.number(l);
                else if (is(l, "FontBold")) m->Font.Bold = r.boolean(l);
                else if (is(l, "FontItalic")) m->Font.Italic = r.boolean(l);
                else if (is(l, "FontUnderline")) m->Font.Underline = r.boolean(l);
                else if (is(l, "FontColor")) m->Font.Color = r.color(l);
                else if (is(l, "HAlign")) m->HAlign = TprHAlign(r.enumValue(l, kHAligns));
                else if (is(l, "VAlign")) m->VAlign = TprVAlign(r.enumValue(l, kVAligns));
                else if (is(l, "WordWrap")) m->WordWrap = r.boolean(l);
                else if (is(l, "AutoHeight")) m->AutoHeight = r.boolean(l);
                else if (is(l, "FillColor")) m->FillColor = r.color(l);
            },
            nullptr);
        return m;
    }
    if (begin.value.compare(QLatin1String("Image"), Qt::CaseInsensitive) == 0) {
        auto im = std::make_unique<TprImageObj>();
        im->Versions.clear();
        r.readBlock([&](const Line& l) { readRect(r, l, *im); },
                    [&](const Line& b) {
                        if (b.value.compare(QLatin1String("Version"), Qt::CaseInsensitive) != 0) return false;
                        TprImageObjRecVersion v;
                        r.readBlock(
                            [&](const Line& l) {
                                if (readFrame(r, l, v.Frame)) return;
                                if (is(l, "ImageSource"))
                                    v.ImageSource = TprImageSource(r.enumValue(l, kSources));
                                else if (is(l, "Picture")) {
                                    const QByteArray png = QByteArray::fromBase64(r.str(l).toLatin1());
                                    if (!v.Picture.loadFromData(png, "PNG"))
                                        r.error(l, QStringLiteral("imagem inválida"));
                                } else if (is(l, "FileName")) v.FileName = r.str(l);
                                else if (is(l, "DBFieldName")) v.DBFieldName = r.str(l);
                                else if (is(l, "DrawMode"))
                                    v.DrawMode = TprImageDrawMode(r.enumValue(l, kDrawModes));
                                else if (is(l, "FillColor")) v.FillColor = r.color(l);
                                else if (is(l, "Bar2D")) v.Bar2D = TprBar2D(r.enumValue(l, kBar2D));
                            },
                            nullptr);
                        im->Versions.push_back(std::move(v));
                        return true;
                    });
        if (im->Versions.empty()) im->Versions.resize(1);
        return im;
    }
    if (begin.value.compare(QLatin1String("Line"), Qt::CaseInsensitive) == 0) {
        auto o = std::make_unique<TprLineObj>();
        r.readBlock(
            [&](const Line& l) {
                if (readRect(r, l, *o)) return;
                if (is(l, "Color")) o->Color = r.color(l);
                else if (is(l, "LineWidth")) o->Width = r.number(l);
            },
            nullptr);
        return o;
    }
    if (begin.value.compare(QLatin1String("Rectangle"), Qt::CaseInsensitive) == 0) {
        auto o = std::make_unique<TprShapeObj>();
        r.readBlock(
            [&](const Line& l) {
                if (readRect(r, l, *o)) return;
                if (is(l, "FillColor")) o->FillColor = r.color(l);
                else if (is(l, "LineColor")) o->LineColor = r.color(l);
                else if (is(l, "LineWidth")) o->LineWidth = r.number(l);
            },
            nullptr);
        return o;
    }
    return nullptr;
}

} // namespace

QString SaveTemplateText(const TprTemplate& t)
{
    Writer w;
    w.line(QStringLiteral("VZReport %1").arg(kTemplateVersion));
    w.kv("Title", quoted(t.Title));
    w.begin("Page");
    w.kv("Width", num(t.Page.Width));
    w.kv("Height", num(t.Page.Height));
    w.kv("Landscape", boolText(t.Page.Landscape));
    w.kv("MarginLeft", num(t.Page.MarginLeft));
    w.kv("MarginTop", num(t.Page.MarginTop));
    w.kv("MarginRight", num(t.Page.MarginRight));
    w.kv("MarginBottom", num(t.Page.MarginBottom));
    w.end();
    for (const TprBand& b : t.Bands) {
        w.begin("Band");
        w.kv("Type", QLatin1String(kBandTypes[int(b.Type)]));
        w.kv("Name", quoted(b.Name));
        w.kv("Height", num(b.Height));
        w.kv("DataSet", quoted(b.DataSetName));
        for (const auto& o : b.Objects) writeObject(w, *o);
        w.end();
    }
    return w.out;
}

TprTemplate LoadTemplateText(const QString& text, const QString& source)
{
    Reader r(text, source);
    TprTemplate t;
    if (r.atEnd()) {
        Line l;
        l.number = 1;
        r.error(l, QStringLiteral("arquivo vazio"));
    }
    const Line& head = r.next();
    if (head.key != QLatin1String("VZReport"))
        r.error(head, QStringLiteral("cabeçalho \"VZReport\" esperado"));
    bool ok = false;
    const int version = head.value.toInt(&ok);
    if (!ok || version < 1) r.error(head, QStringLiteral("versão inválida \"%1\"").arg(head.value));
    if (version > kTemplateVersion)
        r.error(head, QStringLiteral("versão %1 não suportada (até %2)").arg(version).arg(kTemplateVersion));
    while (!r.atEnd()) {
        const Line& l = r.next();
        if (l.key == QLatin1String("End")) r.error(l, QStringLiteral("\"End\" sem \"Begin\""));
        if (l.key == QLatin1String("Begin")) {
            if (l.value.compare(QLatin1String("Page"), Qt::CaseInsensitive) == 0) {
                r.readBlock(
                    [&](const Line& p) {
                        if (is(p, "Width")) t.Page.Width = r.number(p);
                        else if (is(p, "Height")) t.Page.Height = r.number(p);
                        else if (is(p, "Landscape")) t.Page.Landscape = r.boolean(p);
                        else if (is(p, "MarginLeft")) t.Page.MarginLeft = r.number(p);
                        else if (is(p, "MarginTop")) t.Page.MarginTop = r.number(p);
                        else if (is(p, "MarginRight")) t.Page.MarginRight = r.number(p);
                        else if (is(p, "MarginBottom")) t.Page.MarginBottom = r.number(p);
                    },
                    nullptr);
                if (t.Page.Width <= 0 || t.Page.Height <= 0)
                    r.error(l, QStringLiteral("tamanho de página inválido"));
            } else if (l.value.compare(QLatin1String("Band"), Qt::CaseInsensitive) == 0) {
                TprBand b;
                r.readBlock(
                    [&](const Line& p) {
                        if (is(p, "Type")) b.Type = TprBandType(r.enumValue(p, kBandTypes));
                        else if (is(p, "Name")) b.Name = r.str(p);
                        else if (is(p, "Height")) b.Height = r.number(p);
                        else if (is(p, "DataSet")) b.DataSetName = r.str(p);
                    },
                    [&](const Line& ob) {
                        auto o = readObject(r, ob);
                        if (!o) return false;
                        b.Objects.push_back(std::move(o));
                        return true;
                    });
                t.Bands.push_back(std::move(b));
            } else {
                r.skipBlock();
            }
            continue;
        }
        if (is(l, "Title")) t.Title = r.str(l);
    }
    return t;
}

} // namespace vz::report
