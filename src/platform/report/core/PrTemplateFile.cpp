/*
 * Turns a TprTemplate into its text form and back. SaveTemplateText writes the header and Title,
 * then the kept top-level lines, one Page block and one Band block per band, with each object
 * written by its own kind. LoadTemplateText walks a TemplateReader: each top-level Begin goes to
 * readPage or readBand, which feed their lines through readBlock and their object blocks to
 * readObject. Any damage raises EprTemplateError from the reader, so no half-read template is
 * returned.
 */
#include "PrTemplateFile.h"

#include "PrKinds.h"
#include "PrTemplateIO.h"

namespace vz::report {

namespace {

// The kind's Write comes before the kept lines, so on a load and save cycle a kept line ends up
// after every known property, whatever its place in the file.
void writeObject(TemplateWriter& w, const TprObj& o)
{
    const TprObjKind& kind = KindOf(o);
    w.begin(kind.BlockName);
    kind.Write(w, o);
    w.kept(o.UnknownLines);
    w.end();
}

// The object of a block; a block of no object kind is refused.
std::unique_ptr<TprObj> readObject(TemplateReader& r, const TemplateLine& begin)
{
    // The text after "Begin" chooses the object type; Read must consume the block up to its End,
    // because the band's readBlock carries on with the line after it.
    const TprObjKind* kind = FindObjectKind(begin.value);
    if (!kind)
        r.error(begin, QStringLiteral("objeto de tipo desconhecido \"%1\" (o layout é de outra versão ou "
                                      "foi alterado fora do designer)")
                           .arg(begin.value));
    std::unique_ptr<TprObj> o = kind->Create();
    kind->Read(r, *o);
    return o;
}

TprBandType bandType(const TemplateReader& r, const TemplateLine& l)
{
    // A value matching no band kind's file name raises, so a band never falls back to some default
    // type.
    for (const TprBandKind& k : BandKinds())
        if (l.value.compare(QLatin1String(k.FileName), Qt::CaseInsensitive) == 0) return k.Type;
    r.unknownValue(l);
}

void readPage(TemplateReader& r, const TemplateLine& begin, TprPageSettings& page)
{
    r.readBlock(
        [&](const TemplateLine& p) {
            if (IsTemplateKey(p, "Width")) page.Width = r.number(p);
            else if (IsTemplateKey(p, "Height")) page.Height = r.number(p);
            else if (IsTemplateKey(p, "Landscape")) page.Landscape = r.boolean(p);
            else if (IsTemplateKey(p, "MarginLeft")) page.MarginLeft = r.number(p);
            else if (IsTemplateKey(p, "MarginTop")) page.MarginTop = r.number(p);
            else if (IsTemplateKey(p, "MarginRight")) page.MarginRight = r.number(p);
            else if (IsTemplateKey(p, "MarginBottom")) page.MarginBottom = r.number(p);
            else return false;
            return true;
        },
        nullptr, page.UnknownLines);
    // Checked on the Begin line once the whole block is read, so keys may come in any order; a
    // missing Width or Height leaves the value `page` already held.
    if (page.Width <= 0 || page.Height <= 0) r.error(begin, QStringLiteral("tamanho de página inválido"));
}

TprBand readBand(TemplateReader& r)
{
    TprBand b;
    r.readBlock(
        [&](const TemplateLine& p) {
            if (IsTemplateKey(p, "Type")) b.Type = bandType(r, p);
            else if (IsTemplateKey(p, "Name")) b.Name = r.str(p);
            else if (IsTemplateKey(p, "Height")) b.Height = r.number(p);
            else if (IsTemplateKey(p, "DataSet")) b.DataSetName = r.str(p);
            else return false;
            return true;
        },
        [&](const TemplateLine& ob) {
            b.Objects.push_back(readObject(r, ob));
            return true;
        },
        b.UnknownLines);
    return b;
}

} // namespace

QString SaveTemplateText(const TprTemplate& t)
{
    TemplateWriter w;
    w.line(QStringLiteral("VZReport %1").arg(kTemplateVersion));
    w.kv("Title", TemplateQuoted(t.Title));
    // Top-level lines not understood on load come back here, after the header and Title, including
    // comments that stood before the header.
    w.kept(t.UnknownLines);
    w.begin("Page");
    w.kv("Width", TemplateNumber(t.Page.Width));
    w.kv("Height", TemplateNumber(t.Page.Height));
    w.kv("Landscape", TemplateBool(t.Page.Landscape));
    w.kv("MarginLeft", TemplateNumber(t.Page.MarginLeft));
    w.kv("MarginTop", TemplateNumber(t.Page.MarginTop));
    w.kv("MarginRight", TemplateNumber(t.Page.MarginRight));
    w.kv("MarginBottom", TemplateNumber(t.Page.MarginBottom));
    w.kept(t.Page.UnknownLines);
    w.end();
    for (const TprBand& b : t.Bands) {
        w.begin("Band");
        w.kv("Type", QLatin1String(KindOf(b.Type).FileName));
        w.kv("Name", TemplateQuoted(b.Name));
        w.kv("Height", TemplateNumber(b.Height));
        w.kv("DataSet", TemplateQuoted(b.DataSetName));
        w.kept(b.UnknownLines);
        for (const auto& o : b.Objects) writeObject(w, *o);
        w.end();
    }
    return w.out;
}

TprTemplate LoadTemplateText(const QString& text, const QString& source)
{
    TemplateReader r(text, source);
    TprTemplate t;
    // The reader skips blank lines, so a text that is empty or only blank is refused here,
    // reported at the first line.
    if (r.atEnd()) {
        TemplateLine l;
        l.number = 1;
        r.error(l, QStringLiteral("arquivo vazio"));
    }
    // Comments before the header stay with the lines outside the blocks.
    const TemplateLine* first = &r.next();
    // When every line is a comment, the loop stops on the last one and the header check below
    // refuses it.
    while (first->key == QLatin1String("#") && !r.atEnd()) {
        t.UnknownLines << first->text;
        first = &r.next();
    }
    const TemplateLine& head = *first;
    if (head.key != QLatin1String("VZReport"))
        r.error(head, QStringLiteral("cabeçalho \"VZReport\" esperado"));
    bool ok = false;
    const int version = head.value.toInt(&ok);
    // With kTemplateVersion 1, "VZReport 1" loads, "VZReport 0" or "VZReport x" is invalid and
    // "VZReport 2" is refused as newer.
    if (!ok || version < 1) r.error(head, QStringLiteral("versão inválida \"%1\"").arg(head.value));
    if (version > kTemplateVersion)
        r.error(head, QStringLiteral("versão %1 não suportada (até %2)").arg(version).arg(kTemplateVersion));
    while (!r.atEnd()) {
        const TemplateLine& l = r.next();
        // readPage and readBand consume their own End, so an End seen at this level has no Begin.
        if (l.key == QLatin1String("End")) r.error(l, QStringLiteral("\"End\" sem \"Begin\""));
        if (l.key == QLatin1String("Begin")) {
            if (l.value.compare(QLatin1String("Page"), Qt::CaseInsensitive) == 0) readPage(r, l, t.Page);
            else if (l.value.compare(QLatin1String("Band"), Qt::CaseInsensitive) == 0)
                t.Bands.push_back(readBand(r));
            else r.unknownBlock(l);
            continue;
        }
        if (IsTemplateKey(l, "Title")) t.Title = r.str(l);
        else t.UnknownLines << l.text;
    }
    return t;
}

} // namespace vz::report
