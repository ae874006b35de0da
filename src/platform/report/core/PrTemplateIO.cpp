/*
 * Moves template values both ways. Free functions format strings, numbers, booleans and colours
 * for TemplateWriter. TemplateReader splits the text into TemplateLine records when constructed
 * and parses their values when asked. Callers walk the records with next and readBlock, which
 * tracks nesting depth and sorts lines into properties, nested blocks and kept lines. Every
 * failure goes through error, which raises EprTemplateError naming the source and the line.
 */
#include "PrTemplateIO.h"

#include <QStringList>

#include <cmath>

namespace vz::report {

// ---- writing ---------------------------------------------------------------------------------------

QString TemplateQuoted(const QString& s)
{
    // Escapes exactly what str undoes, so a round trip gives back the same text: a"b followed by a
    // newline is written as "a\"b\n".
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

QString TemplateNumber(double v)
{
    // Values within 1e-9 of zero are written as 0, so -0 and residues such as 1e-17 stay out of
    // the file; 12 significant digits turn 0.1+0.2 into 0.3.
    if (std::abs(v) < 1e-9) v = 0;
    return QString::number(v, 'g', 12);
}

QString TemplateBool(bool b)
{
    return b ? QStringLiteral("True") : QStringLiteral("False");
}

QString TemplateColor(const QColor& c)
{
    // Written as #RRGGBB in upper case, dropping alpha; an invalid colour becomes None, which
    // color reads back as an invalid QColor.
    return c.isValid() ? c.name(QColor::HexRgb).toUpper() : QStringLiteral("None");
}

void TemplateWriter::rect(const TprObj& o)
{
    kv("Name", TemplateQuoted(o.Name));
    kv("Left", TemplateNumber(o.Rect.left()));
    kv("Top", TemplateNumber(o.Rect.top()));
    kv("Width", TemplateNumber(o.Rect.width()));
    kv("Height", TemplateNumber(o.Rect.height()));
}

void TemplateWriter::frame(const TprFrame& f)
{
    QString sides;
    // Letters go in LTRB order, so all four sides give "LTRB" and none gives an empty quoted
    // string.
    if (f.Left) sides += u'L';
    if (f.Top) sides += u'T';
    if (f.Right) sides += u'R';
    if (f.Bottom) sides += u'B';
    kv("Frame", TemplateQuoted(sides));
    kv("FrameColor", TemplateColor(f.Color));
    kv("FrameWidth", TemplateNumber(f.Width));
}

// ---- reading ---------------------------------------------------------------------------------------

TemplateReader::TemplateReader(const QString& text, const QString& source) : m_source(source)
{
    const QStringList raw = text.split(u'\n');
    for (int i = 0; i < raw.size(); ++i) {
        QString s = raw[i];
        if (s.endsWith(u'\r')) s.chop(1);
        s = s.trimmed();
        if (s.isEmpty()) continue;
        TemplateLine l;
        // Blank lines are skipped but still counted, so errors name the line as it appears in an
        // editor.
        l.number = i + 1;
        l.text = s;
        if (s.startsWith(u'#')) {
            l.key = QStringLiteral("#");
            l.value = s.mid(1);
        } else if (s.startsWith(QLatin1String("Begin ")) || s == QLatin1String("Begin")) {
            l.key = QStringLiteral("Begin");
            l.value = s.mid(6).trimmed();
            // "Begin" alone has no kind and is refused; the kind must follow a space.
            if (l.value.isEmpty()) error(l, QStringLiteral("bloco sem tipo"));
        } else if (s == QLatin1String("End")) {
            l.key = QStringLiteral("End");
        } else if (s.startsWith(QLatin1String("VZReport"))) {
            l.key = QStringLiteral("VZReport");
            l.value = s.mid(8).trimmed();
        } else {
            const qsizetype eq = s.indexOf(u'=');
            // The key ends at the first '=', so later ones stay in the value, as in Title = "a=b";
            // a line with no '=' or starting with one is refused.
            if (eq <= 0) error(l, QStringLiteral("esperado \"Nome = valor\""));
            l.key = s.left(eq).trimmed();
            l.value = s.mid(eq + 1).trimmed();
        }
        m_lines.push_back(l);
    }
}

void TemplateReader::error(const TemplateLine& l, const QString& what) const
{
    throw EprTemplateError(QStringLiteral("Layout %1 danificado na linha %2: %3")
                               .arg(m_source.isEmpty() ? QStringLiteral("(texto)") : m_source)
                               .arg(l.number)
                               .arg(what));
}

const TemplateLine& TemplateReader::next()
{
    if (atEnd()) {
        TemplateLine l;
        // Reached only when a block still waits for its End; the error names the last record's
        // line.
        l.number = m_lines.empty() ? 1 : m_lines.back().number;
        error(l, QStringLiteral("fim do arquivo antes de \"End\""));
    }
    return m_lines[m_pos++];
}

void TemplateReader::readBlock(const std::function<bool(const TemplateLine&)>& prop,
                               const std::function<bool(const TemplateLine&)>& block, QStringList& unknown)
{
    // The destructor lowers the depth again, so the count stays right even when a nested read
    // throws.
    struct Nivel {
        int& depth;
        ~Nivel() { --depth; }
    } nivel{++m_depth};
    for (;;) {
        const TemplateLine& l = next();
        if (l.key == QLatin1String("End")) return;
        if (l.key == QLatin1String("Begin")) {
            // Checked before the handler, which may recurse into readBlock: a Begin inside a block
            // at depth 16 is refused.
            if (m_depth >= kMaxDepth)
                error(l, QStringLiteral("blocos aninhados em mais de %1 níveis").arg(kMaxDepth));
            if (!block || !block(l)) unknownBlock(l);
            continue;
        }
        // Comments never reach prop; they are kept along with each property prop rejects, or with
        // every property when prop is null.
        if (l.key == QLatin1String("#") || !prop || !prop(l)) unknown << l.text;
    }
}

void TemplateReader::unknownBlock(const TemplateLine& l) const
{
    error(l, QStringLiteral("bloco de tipo desconhecido \"%1\" (o layout é de outra versão ou foi "
                            "alterado fora do designer)")
                 .arg(l.value));
}

QString TemplateReader::str(const TemplateLine& l) const
{
    const QString& v = l.value;
    if (v.size() < 2 || !v.startsWith(u'"') || !v.endsWith(u'"'))
        error(l, QStringLiteral("texto entre aspas esperado"));
    QString out;
    for (qsizetype i = 1; i < v.size() - 1; ++i) {
        QChar c = v[i];
        if (c == u'\\') {
            // A backslash just before the closing quote would escape it: in the value "a\" nothing
            // follows the escape, so it is refused.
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

double TemplateReader::number(const TemplateLine& l) const
{
    bool ok = false;
    const double d = l.value.toDouble(&ok);
    // A value that parses but is infinite or NaN is refused as well.
    if (!ok || !std::isfinite(d)) error(l, QStringLiteral("número inválido \"%1\"").arg(l.value));
    return d;
}

bool TemplateReader::boolean(const TemplateLine& l) const
{
    if (l.value.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return true;
    if (l.value.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) return false;
    error(l, QStringLiteral("valor lógico inválido \"%1\"").arg(l.value));
}

QColor TemplateReader::color(const TemplateLine& l) const
{
    if (l.value.compare(QLatin1String("None"), Qt::CaseInsensitive) == 0) return QColor();
    const QColor c = QColor::fromString(l.value);
    // Apart from None, only a '#' form that QColor::fromString accepts passes, so colour names
    // such as red are refused.
    if (!l.value.startsWith(u'#') || !c.isValid())
        error(l, QStringLiteral("cor inválida \"%1\"").arg(l.value));
    return c;
}

void TemplateReader::unknownValue(const TemplateLine& l) const
{
    error(l, QStringLiteral("valor desconhecido \"%1\" para %2").arg(l.value, l.key));
}

bool TemplateReader::rect(const TemplateLine& l, TprObj& o) const
{
    // Moving a side keeps the size and setting a size keeps the top-left corner, so the four keys
    // may come in any order.
    if (IsTemplateKey(l, "Name")) o.Name = str(l);
    else if (IsTemplateKey(l, "Left")) o.Rect.moveLeft(number(l));
    else if (IsTemplateKey(l, "Top")) o.Rect.moveTop(number(l));
    else if (IsTemplateKey(l, "Width")) o.Rect.setWidth(number(l));
    else if (IsTemplateKey(l, "Height")) o.Rect.setHeight(number(l));
    else return false;
    return true;
}

bool TemplateReader::frame(const TemplateLine& l, TprFrame& f) const
{
    if (IsTemplateKey(l, "Frame")) {
        // Each letter, in any case, must be one of LTRB; repeats are allowed, and an empty string
        // clears every side.
        const QString s = str(l).toUpper();
        for (QChar c : s)
            if (!QStringLiteral("LTRB").contains(c))
                error(l, QStringLiteral("lado de moldura inválido \"%1\"").arg(c));
        f.Left = s.contains(u'L');
        f.Top = s.contains(u'T');
        f.Right = s.contains(u'R');
        f.Bottom = s.contains(u'B');
    } else if (IsTemplateKey(l, "FrameColor")) {
        f.Color = color(l);
    } else if (IsTemplateKey(l, "FrameWidth")) {
        f.Width = number(l);
    } else {
        return false;
    }
    return true;
}

bool IsTemplateKey(const TemplateLine& l, const char* key)
{
    return l.key.compare(QLatin1String(key), Qt::CaseInsensitive) == 0;
}

} // namespace vz::report
