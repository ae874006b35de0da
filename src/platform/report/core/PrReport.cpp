/*
 * Keeps the report's named data sets, loads and saves its template, answers the names expressions
 * use, and prepares the template into pages. PrepareReport runs a TprPrepareEngine over the bands:
 * each page gets the title (first page only), the page header and the footer, each master data
 * band repeats per record together with the detail bands after it, and each band is laid out by
 * its objects' kinds, which call back for memo text and pictures. Calc and the engine both resolve
 * names through ResolveName, which reads the current page the engine sets; during preparation the
 * page count is a token replaced after the last page.
 */
#include "PrReport.h"

#include "PrKinds.h"
#include "PrTemplateFile.h"
#include "PrText.h"
#include "platform/data/DataSet.h"
#include "platform/data/FieldType.h"
#include "platform/text/ArquivoSeguro.h"
#include "platform/text/ProgramDir.h"
#include "platform/text/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <cxxabi.h>
#include <limits>
#include <typeinfo>
#include <unordered_map>

namespace vz::report {

namespace {

TprReport::TBuildImagePicture& imageBuilder()
{
    // One builder for the whole process, shared by every report, starting as the default.
    static TprReport::TBuildImagePicture builder = &TprReport::DefaultBuildImagePicture;
    return builder;
}

// Stands for the page count until the last page is known.
const QString& pageCountToken()
{
    // Wrapped in two Private Use Area characters so ordinary text hardly contains it; Run replaces
    // it in every text line once the total is known.
    static const QString t = QString(QChar(0xE000)) + QStringLiteral("PC") + QChar(0xE001);
    return t;
}

bool sameName(const QString& a, const char* b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

} // namespace

// ---- the report component --------------------------------------------------------------------------

TprReport::TprReport(QObject* owner) : QObject(owner) {}
TprReport::~TprReport() = default;

// A null data set is ignored, and an empty name takes the data set's own. A name already present,
// compared without case, is re-pointed rather than added: adding "Orders" and then "ORDERS" leaves
// one entry, named "Orders", for the second data set.
void TprReport::AddDataSet(data::DataSet* ds, const QString& name)
{
    if (!ds) return;
    const QString n = name.isEmpty() ? ds->name() : name;
    for (NamedDataSet& d : FDataSets)
        if (d.name.compare(n, Qt::CaseInsensitive) == 0) {
            d.ds = ds;
            return;
        }
    FDataSets.push_back({n, ds});
}

void TprReport::ClearDataSets()
{
    FDataSets.clear();
}

void TprReport::AddDataSetsOf(const TprReport& other)
{
    // The other report's names are added here or re-pointed; with itself there is nothing to add.
    if (&other == this) return;
    for (const NamedDataSet& d : other.FDataSets) AddDataSet(d.ds, d.name);
}

data::DataSet* TprReport::FindDataSet(const QString& name) const
{
    for (const NamedDataSet& d : FDataSets)
        if (d.name.compare(name, Qt::CaseInsensitive) == 0) return d.ds;
    return nullptr;
}

QString LayoutFileProblem(const QFileDevice& f, const QString& fileName, bool writing)
{
    // Qt's own texts are English: the user reads what went wrong in Portuguese.
    const QFileInfo fi(fileName);
    // Path checks come before the device's error code: a folder, a missing file or a missing
    // folder gives a plainer reason than the code would.
    if (fi.isDir()) return QStringLiteral("o nome é de uma pasta, não de um arquivo");
    if (!writing && !fi.exists()) return QStringLiteral("o arquivo não existe");
    if (writing && !fi.dir().exists())
        return QStringLiteral("a pasta %1 não existe").arg(QDir::toNativeSeparators(fi.absolutePath()));
    // Permission and open errors share one text per direction; any other code gets a generic one.
    switch (f.error()) {
    case QFileDevice::ReadError: return QStringLiteral("erro de leitura do arquivo");
    case QFileDevice::WriteError: return QStringLiteral("erro de gravação do arquivo (disco cheio?)");
    case QFileDevice::ResourceError: return QStringLiteral("faltou espaço ou recurso do sistema");
    case QFileDevice::PermissionsError:
    case QFileDevice::OpenError:
        if (writing) return QStringLiteral("sem permissão para gravar o arquivo ou a pasta");
        return QStringLiteral("sem permissão para ler o arquivo");
    default:
        return writing ? QStringLiteral("o arquivo não pôde ser gravado")
                       : QStringLiteral("o arquivo não pôde ser lido");
    }
}

QString LayoutFileReadOnly(const QString& fileName)
{
    // A file is replaced by renaming the new text over it, which the system allows for a read-only
    // file in a writable folder (and to the superuser always): its mark is checked here.
    const QFileInfo fi(fileName);
    // An empty result means no objection: a missing file or a folder has no mark to check.
    if (!fi.exists() || fi.isDir()) return QString();
    const QFile::Permissions escrita = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    // Both the effective access and the permission bits are checked, so a file with no write bit
    // is refused even where isWritable says yes.
    if (!fi.isWritable() || !(fi.permissions() & escrita))
        return QStringLiteral("o arquivo é somente leitura");
    return QString();
}

void TprReport::LoadTemplateFromFile(const QString& fileName)
{
    QByteArray bytes;
    QString problema;
    // Reads at most kMaxLayoutBytes of a regular file; the reason it reports ends the message.
    if (!text::readRegularFile(fileName, kMaxLayoutBytes, bytes, &problema))
        throw Exception(QStringLiteral("Não foi possível abrir o layout %1: %2.")
                            .arg(QDir::toNativeSeparators(fileName), problema));
    // Decoded as UTF-8; only the file's own name, without its folder, goes along as the source.
    LoadTemplate(QString::fromUtf8(bytes), QFileInfo(fileName).fileName());
}

void TprReport::LoadTemplate(const QString& text, const QString& source)
{
    // Parsed into a local first, so a text that fails to load leaves the current template and
    // pages as they were; pages of the old template are dropped only after success.
    TprTemplate t = LoadTemplateText(text, source);
    FPages.clear();
    Template = std::move(t);
}

void TprReport::SaveTemplateToFile(const QString& fileName) const
{
    // Checked before writing, since the rename that replaces the file would succeed on a read-only
    // one.
    const QString somenteLeitura = LayoutFileReadOnly(fileName);
    if (!somenteLeitura.isEmpty())
        throw Exception(QStringLiteral("Não foi possível gravar o layout %1: %2.")
                            .arg(QDir::toNativeSeparators(fileName), somenteLeitura));
    // The old layout stays whole until the new text is completely written.
    text::ArquivoSeguro f(fileName);
    f.abre();
    f.write(TemplateText().toUtf8());
    f.conclui();
}

QString TprReport::TemplateText() const
{
    return SaveTemplateText(Template);
}

QString TprReport::DataSetClassName(const data::DataSet& ds)
{
    const char* mangled = typeid(ds).name();
    int status = 0;
    // status 0 means demangled; otherwise the mangled name is kept. free accepts a null result.
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    QString name = QString::fromLatin1(status == 0 && demangled ? demangled : mangled);
    std::free(demangled);
    const qsizetype colons = name.lastIndexOf(QLatin1String("::"));
    // Only the last scope is kept: a::b::Cls gives Cls.
    if (colons >= 0) name = name.mid(colons + 2);
    return name;
}

Value TprReport::ResolveName(const QStringList& parts)
{
    // One part: Page, the page count, Date, Time and Now; two parts: a data set's RecordCount,
    // RecNo or a field. Anything else raises EprExpressionError.
    if (parts.size() == 1) {
        const QString& n = parts[0];
        if (sameName(n, "Page")) return Value(qint64(FCurrentPage));
        if (sameName(n, "PagesCount") || sameName(n, "PageCount")) {
            // The total is unknown until the last page; Run replaces the token afterwards.
            if (FPreparing) return Value(pageCountToken());
            return Value(qint64(FPages.size()));
        }
        if (sameName(n, "Date")) return Value(QDate::currentDate());
        if (sameName(n, "Time")) return Value(QTime::currentTime());
        if (sameName(n, "Now")) return Value(QDateTime::currentDateTime());
    }
    if (parts.size() == 2) {
        if (data::DataSet* ds = FindDataSet(parts[0])) {
            const QString& n = parts[1];
            // An inactive data set reads as 0 records and null field values.
            if (sameName(n, "RecordCount")) return Value(qint64(ds->active() ? ds->recordCount() : 0));
            if (sameName(n, "RecNo")) return Value(qint64(ds->active() ? ds->recNo() : 0));
            if (data::Field* f = ds->findField(n)) return ds->active() ? f->value() : Value();
            // An unknown property of a known data set is returned as text carrying the
            // unknown-field mark rather than raised, so the message shows in the report.
            return Value(QString::fromLatin1(kUnknownPropertyMessage).arg(n, DataSetClassName(*ds)) + u' ' +
                         QLatin1String(kUnknownFieldMark));
        }
    }
    throw EprExpressionError(
        QString::fromLatin1(kUnknownPropertyMessage).arg(parts.join(u'.'), QStringLiteral("TprReport")));
}

namespace {
class ReportContext : public IprExpressionContext {
public:
    explicit ReportContext(TprReport& r) : report(r) {}
    Value ResolveName(const QStringList& parts) override { return report.ResolveName(parts); }
    TprReport& report;
};
} // namespace

Value TprReport::Calc(const QString& expression)
{
    ReportContext ctx(*this);
    return TprExpression::Parse(expression).Evaluate(ctx);
}

void TprReport::SetBuildImagePicture(TBuildImagePicture builder)
{
    imageBuilder() = builder ? std::move(builder) : TBuildImagePicture(&TprReport::DefaultBuildImagePicture);
}

std::optional<QImage> TprReport::DefaultBuildImagePicture(TprImageObjRecVersion& version, TprReport& report)
{
    // nullopt leaves the version's stored Picture in place; an image, even a null one, replaces
    // it.
    switch (version.ImageSource) {
    case TprImageSource::isPicture: return std::nullopt;
    case TprImageSource::isFileName: {
        try {
            // FileName may be an expression; its value is written back into the version, so later
            // builds see the evaluated name.
            version.FileName = ValueText(report.Calc(version.FileName));
        } catch (const Exception&) {
            // Not an expression: the text is the file name.
        }
        QString path = version.FileName;
        // Relative names are taken from the program's folder.
        if (!path.isEmpty() && QFileInfo(path).isRelative()) path = QDir(text::programDir()).filePath(path);
        // Only a regular file of a bounded size: a FIFO or a device named by a field would never end.
        QImage img;
        QByteArray bytes;
        if (!version.FileName.isEmpty() && text::readRegularFile(path, kMaxImageFileBytes, bytes))
            img.loadFromData(bytes);
        // An empty name or an unreadable file gives a null image, which replaces the picture and
        // draws the red-crossed box.
        return img;
    }
    case TprImageSource::isDBFieldName: {
        // A barcode keeps its stored picture.
        if (version.Bar2D != isNormal) return std::nullopt;
        const qsizetype dot = version.DBFieldName.indexOf(u'.');
        // DBFieldName has the form "DataSet.Field"; no dot, or a dot first, leaves no data set
        // name.
        if (dot <= 0) return std::nullopt;
        data::DataSet* ds = report.FindDataSet(version.DBFieldName.left(dot).trimmed());
        if (!ds || !ds->active()) return std::nullopt;
        data::Field* f = ds->findField(version.DBFieldName.mid(dot + 1).trimmed());
        // Only a non-null blob field is read, and only bytes that load as an image replace the
        // picture.
        if (!f || !data::isBlobType(f->dataType()) || f->isNull()) return std::nullopt;
        const QByteArray bytes = f->value().toBytes();
        QImage img;
        if (!img.loadFromData(bytes)) return std::nullopt;
        return img;
    }
    }
    return std::nullopt;
}

// ---- preparation ------------------------------------------------------------------------------------

class TprPrepareEngine : public IprExpressionContext, public IprLayoutContext {
public:
    // The engine reads the template and page settings through references and writes only its own
    // pages and the report's current page.
    explicit TprPrepareEngine(TprReport& r) : R(r), T(r.Template), P(r.Template.Page) {}

    Value ResolveName(const QStringList& parts) override { return R.ResolveName(parts); }

    TprPreparedPages Run()
    {
        // With repeated title, header, footer or summary bands, the last one of each type wins.
        for (const TprBand& b : T.Bands) {
            switch (b.Type) {
            case TprBandType::Title: title = &b; break;
            case TprBandType::PageHeader: pageHeader = &b; break;
            case TprBandType::PageFooter: pageFooter = &b; break;
            case TprBandType::Summary: summary = &b; break;
            default: break;
            }
        }
        // Every data band's records (progress total); a missing data set stops here.
        for (const TprBand& b : T.Bands) {
            if (!KindOf(b.Type).IsData) continue;
            data::DataSet* ds = dataSetOf(b);
            if (ds->active()) totalRecords += ds->recordCount();
        }
        startPage();
        // Each master band repeats with the detail bands that follow it up to the next master, and
        // each such detail runs over its whole data set per master record. Example: M1, D1, D2,
        // M2, D3 puts D1 and D2 under M1 and D3 under M2.
        for (size_t i = 0; i < T.Bands.size(); ++i) {
            const TprBand& b = T.Bands[i];
            if (b.Type != TprBandType::MasterData) continue;
            std::vector<const TprBand*> details;
            for (size_t j = i + 1; j < T.Bands.size() && T.Bands[j].Type != TprBandType::MasterData; ++j)
                if (T.Bands[j].Type == TprBandType::DetailData) details.push_back(&T.Bands[j]);
            runDataBand(b, [&] {
                for (const TprBand* d : details) runDataBand(*d, nullptr);
            });
        }
        // The summary follows all data, and the last page then gets its footer.
        if (summary) printBand(*summary);
        endPage();
        if (usesPageCount) {
            // Example: with 5 pages, every token becomes "5" on every page, footers included.
            const QString count = QString::number(pages.size());
            for (TprPreparedPage& pg : pages)
                for (TprPrimitive& pr : pg.primitives)
                    if (pr.kind == TprPrimitive::Kind::Text)
                        for (QString& l : pr.lines)
                            if (l.contains(pageCountToken())) l.replace(pageCountToken(), count);
        }
        return std::move(pages);
    }

private:
    TprReport& R;
    const TprTemplate& T;
    const TprPageSettings& P;
    const TprBand* title = nullptr;
    const TprBand* pageHeader = nullptr;
    const TprBand* pageFooter = nullptr;
    const TprBand* summary = nullptr;
    TprPreparedPages pages;
    // y is the next band's top in page mm; bottom is the lowest point body bands may reach, above
    // the footer.
    double y = 0;
    double bottom = 0;
    // Whether a band other than title or header is on this page; printBand breaks only such pages.
    bool pageHasBody = false;
    bool usesPageCount = false;
    int totalRecords = 0;
    int doneRecords = 0;
    // Each memo is parsed once per preparation, keyed by its address in the template, which does
    // not change while the engine runs.
    std::unordered_map<const TprMemoObj*, TprMemoText> memoTexts;

    data::DataSet* dataSetOf(const TprBand& b)
    {
        data::DataSet* ds = R.FindDataSet(b.DataSetName);
        // A band's data set must be registered under its DataSetName; the message names the band,
        // or says "de dados" when it has no name.
        if (!ds)
            throw Exception(QStringLiteral("Conjunto de dados \"%1\" da banda %2 não encontrado")
                                .arg(b.DataSetName, b.Name.isEmpty() ? QStringLiteral("de dados") : b.Name));
        return ds;
    }

    void runDataBand(const TprBand& b, const std::function<void()>& afterRecord)
    {
        data::DataSet* ds = dataSetOf(b);
        if (!ds->active()) return;
        // The position is kept and controls are disabled for the walk; both are restored on a
        // normal end and on any exception, which is then rethrown.
        const data::Bookmark mark = ds->bookmark();
        ds->disableControls();
        try {
            for (ds->first(); !ds->eof(); ds->next()) {
                printBand(b);
                // The detail bands of a master run once per master record, before that record is
                // counted.
                if (afterRecord) afterRecord();
                ++doneRecords;
                // Progress every 50 records and at the last counted one.
                if (R.ShowProgress && R.OnProgress && (doneRecords % 50 == 0 || doneRecords == totalRecords))
                    R.OnProgress(doneRecords, totalRecords);
            }
        } catch (...) {
            restore(ds, mark);
            throw;
        }
        restore(ds, mark);
    }

    static void restore(data::DataSet* ds, data::Bookmark mark)
    {
        // A null or invalid bookmark leaves the position where the walk ended; a failed goto is
        // swallowed so enableControls always runs and an exception already in flight is not
        // replaced.
        if (mark && ds->bookmarkValid(mark)) {
            try {
                ds->gotoBookmark(mark);
            } catch (...) {
            }
        }
        ds->enableControls();
    }

    void startPage()
    {
        TprPreparedPage pg;
        pg.width = P.PaperWidth();
        pg.height = P.PaperHeight();
        pages.push_back(std::move(pg));
        // The report's page number is 1-based: the count of pages so far.
        R.FCurrentPage = int(pages.size());
        y = P.MarginTop;
        // Example: A4 portrait with 10 mm margins and an 8 mm footer lets bodies reach 297 − 10 −
        // 8 = 279 mm.
        bottom = P.PaperHeight() - P.MarginBottom - (pageFooter ? pageFooter->Height : 0);
        pageHasBody = false;
        // The title goes only on the first page and the header on every page, both before any body
        // band.
        if (pages.size() == 1 && title) place(layout(*title));
        if (pageHeader) place(layout(*pageHeader));
    }

    void endPage()
    {
        if (!pageFooter) return;
        // The footer sits at a fixed place above the bottom margin, whatever y has reached.
        y = P.PaperHeight() - P.MarginBottom - pageFooter->Height;
        place(layout(*pageFooter));
    }

    void printBand(const TprBand& b)
    {
        TprLaidBand l = layout(b);
        // A band that does not fit starts a new page unless this page has no body yet, since
        // breaking then would only give another page with the same room. Example: y = 270, bottom
        // = 279 and a 12 mm band go to the next page.
        if (pageHasBody && y + l.Height > bottom + 1e-6) {
            endPage();
            startPage();
            // The page number may have changed: lay the band out again.
            l = layout(b);
        }
        if (y + l.Height > bottom + 1e-6) placeAcrossPages(std::move(l));
        else place(std::move(l));
        pageHasBody = true;
    }

    // A band taller than a fresh page's room (a memo grown by its text): what fits goes on this
    // page, the rest on the following ones, each with its header and footer, so no line is printed
    // past the page. A memo is cut between lines; any other object goes whole on the next page, or
    // cut by the page when it is taller than a page.
    void placeAcrossPages(TprLaidBand&& l)
    {
        struct Pending {
            TprPrimitive p;
            qsizetype firstLine = 0; // lines before it were printed on earlier pages
        };
        std::vector<Pending> pending;
        pending.reserve(l.Primitives.size());
        for (TprPrimitive& p : l.Primitives) pending.push_back({std::move(p), 0});
        // bandBottom grows when a deferred object is moved down past the band's end.
        double bandBottom = l.Height;
        double offset = 0; // the band's coordinate at this page's y
        // Example: with y = 250 and bottom = 279 the first cut is 29 mm into the band; after the
        // break, with y = 20 below the header, the next cut is 29 + 259 = 288.
        for (;;) {
            // A page whose header leaves no room takes the rest as it is.
            const double cut = bottom - y < 1e-3 ? std::numeric_limits<double>::max() : offset + bottom - y;
            std::vector<TprPrimitive>& out = pages.back().primitives;
            const auto put = [&](TprPrimitive&& p) {
                p.rect.translate(P.MarginLeft, y - offset);
                out.push_back(std::move(p));
            };
            std::vector<Pending> next;
            for (Pending& e : pending) {
                TprPrimitive& p = e.p;
                const double top = p.rect.top();
                // Wholly below the cut: waits unchanged for a later page.
                if (top >= cut - 1e-6) {
                    next.push_back(std::move(e));
                    continue;
                }
                const qsizetype left = p.lines.size() - e.firstLine;
                // Not split: non-text objects, memos without a line height, ones that fit, and
                // memos with no lines left.
                if (p.kind != TprPrimitive::Kind::Text || p.lineHeight <= 0 ||
                    p.rect.bottom() <= cut + 1e-6 || left <= 0) {
                    // A non-text object that crosses the cut and starts below this page's top
                    // moves down to start the next page; one already at the top goes here whole
                    // and the page cuts it.
                    if (p.rect.bottom() > cut + 1e-6 && top > offset + 1e-6 &&
                        p.kind != TprPrimitive::Kind::Text) {
                        // Starts low on a page it does not fit: the next page.
                        p.rect.moveTop(cut);
                        bandBottom = std::max(bandBottom, p.rect.bottom());
                        next.push_back(std::move(e));
                        continue;
                    }
                    // The last part of a split memo keeps only its unprinted lines.
                    if (e.firstLine > 0) p.lines = p.lines.mid(e.firstLine);
                    put(std::move(p));
                    continue;
                }
                // Lines that fit between the padding and the cut; the 1e-9 keeps an exact fit from
                // flooring one short. Example, ignoring padding: 20 mm of room at 4.5 mm a line
                // gives 4 lines.
                qsizetype fit = qsizetype(std::floor((cut - top - 2 * kMemoPadY) / p.lineHeight + 1e-9));
                // At the top of a page at least one line goes, so every page moves the text on.
                if (fit < 1 && top <= offset + 1e-6) fit = 1;
                // Never negative and never more than the lines left.
                fit = std::clamp<qsizetype>(fit, 0, left);
                if (fit > 0) {
                    TprPrimitive piece = p;
                    piece.lines = p.lines.mid(e.firstLine, fit);
                    piece.vAlign = TprVAlign::Top;
                    piece.rect.setHeight(std::min(fit * p.lineHeight + 2 * kMemoPadY, cut - top));
                    put(std::move(piece));
                    e.firstLine += fit;
                }
                if (e.firstLine >= p.lines.size()) continue;
                // The rest starts at the top of the next page.
                p.vAlign = TprVAlign::Top;
                // The rest becomes a memo starting at the cut, sized for its remaining lines.
                p.rect.setTop(cut);
                p.rect.setHeight((p.lines.size() - e.firstLine) * p.lineHeight + 2 * kMemoPadY);
                bandBottom = std::max(bandBottom, p.rect.bottom());
                next.push_back(std::move(e));
            }
            pending = std::move(next);
            if (pending.empty()) {
                // y moves past the part of the band on this last page.
                y += std::max(0.0, bandBottom - offset);
                return;
            }
            endPage();
            startPage();
            // Band coordinates from the old cut down now fall on the new page, starting at y.
            offset = cut;
        }
    }

    void place(TprLaidBand&& l)
    {
        // Primitives are in band coordinates; they shift by the left margin and the band's page y.
        const double x0 = P.MarginLeft;
        std::vector<TprPrimitive>& out = pages.back().primitives;
        for (TprPrimitive& p : l.Primitives) {
            p.rect.translate(x0, y);
            out.push_back(std::move(p));
        }
        y += l.Height;
    }

    TprLaidBand layout(const TprBand& b)
    {
        TprLaidBand l;
        // Each object's kind adds its primitives to l, which starts from the band's height.
        l.Height = b.Height;
        l.Primitives.reserve(b.Objects.size() + 2);
        for (const auto& o : b.Objects) KindOf(*o).Layout(*o, *this, l);
        return l;
    }

    const TprMemoText& memoText(const TprMemoObj& m)
    {
        auto it = memoTexts.find(&m);
        if (it == memoTexts.end()) {
            it = memoTexts.emplace(&m, TprMemoText::Parse(m.Lines.join(u'\n'))).first;
            // Only a memo's first parse can set the flag; Run then replaces the page-count token.
            if (it->second.UsesPageCount()) usesPageCount = true;
        }
        return it->second;
    }

    QString MemoText(const TprMemoObj& m) override { return memoText(m).Expand(*this); }

    void BuildPicture(TprImageObjRecVersion& v) override
    {
        std::optional<QImage> pic = imageBuilder()(v, R);
        // A nullopt keeps whatever picture the version already has.
        if (pic) v.Picture = *pic;
    }
};

bool TprReport::PrepareReport()
{
    // FPreparing makes the page count resolve to the token while the engine runs.
    FPages.clear();
    FPreparing = true;
    FCurrentPage = 0;
    try {
        TprPrepareEngine engine(*this);
        FPages = engine.Run();
    } catch (...) {
        FPreparing = false;
        FPages.clear();
        throw;
    }
    FPreparing = false;
    return true;
}

} // namespace vz::report
