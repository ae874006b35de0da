// Report kit: prepare and export to PDF
//   rows     5,000 rows, one memo line per row with 6 fields, page header and page footer
//            ("Página N de M"), against Qt's QTextDocument printing the same rows as an HTML table
//            with the same header text to a PDF of the same page size (both sides build their
//            document from the data set and write the file)
//   qr       500 rows with a QR code image of a field per row (no baseline: the kit's own cost)
//   switch   preview panel: going to another page of the 5,000-row report and drawing it
// Both sides of the comparison run alternately after a warm-up (BenchCompare.h): the medians and
// the median of the per-round ratios with its spread; the others print their median and min-max.
//   bench_report [rounds (default 5)]
#include "BenchCompare.h"
#include "platform/data/MemTable.h"
#include "platform/report/core/PrRender.h"
#include "platform/report/core/PrReport.h"
#include "platform/report/preview/PrPreviewPanel.h"
#include "platform/text/DelphiConv.h"
#include "reports/bar2d/PrBar2D.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTextDocument>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

using namespace vz;
using namespace vz::report;

namespace {

double ms(const std::function<void()>& f)
{
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

struct Stats {
    double median, min, max;
};
Stats stats(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v.front(), v.back()};
}

std::unique_ptr<data::MemTable> makeRows(int rows)
{
    auto t = std::make_unique<data::MemTable>(QStringLiteral("QryRelatorio"));
    t->addFieldDef(QStringLiteral("CODIGO"), data::FieldType::ftInteger);
    t->addFieldDef(QStringLiteral("NOME"), data::FieldType::ftString, 40);
    t->addFieldDef(QStringLiteral("CIDADE"), data::FieldType::ftString, 30);
    t->addFieldDef(QStringLiteral("UF"), data::FieldType::ftString, 2);
    t->addFieldDef(QStringLiteral("VALOR"), data::FieldType::ftFloat);
    t->addFieldDef(QStringLiteral("EMISSAO"), data::FieldType::ftDate);
    t->createDataSet();
    const QStringList cidades{QStringLiteral("São Paulo"), QStringLiteral("Florianópolis"),
                              QStringLiteral("Curitiba"), QStringLiteral("Maringá")};
    const QDate d0(2026, 1, 1);
    for (int i = 0; i < rows; ++i)
        t->appendRecord({Value(i + 1), Value(QStringLiteral("Cliente Ação %1").arg(i + 1)),
                         Value(cidades[i % 4]), Value(QStringLiteral("SP")), Value(i * 1.25),
                         Value(d0.addDays(i % 365))});
    t->first();
    return t;
}

const QString kHeader = QStringLiteral("Relação de clientes");

void rowsTemplate(TprReport& r)
{
    TprTemplate& t = r.Template;
    t.Clear();
    auto* h = t.AddBand(TprBandType::PageHeader, 10).Add<TprMemoObj>(QRectF(0, 0, 190, 8));
    h->Lines << kHeader;
    h->Font.Bold = true;
    auto* m = t.AddBand(TprBandType::MasterData, 5, QStringLiteral("QryRelatorio"))
                  .Add<TprMemoObj>(QRectF(0, 0, 190, 5));
    m->Lines << QStringLiteral("[QryRelatorio.CODIGO]  [QryRelatorio.NOME]  [QryRelatorio.CIDADE]  "
                               "[QryRelatorio.UF]  [QryRelatorio.VALOR]  [QryRelatorio.EMISSAO]");
    m->Font.Size = 9;
    m->WordWrap = false;
    t.AddBand(TprBandType::PageFooter, 8).Add<TprMemoObj>(QRectF(0, 1, 190, 6))->Lines
        << QStringLiteral("Página [Page] de [PagesCount]");
}

// The same rows as an HTML table (same six values as text, same header) printed by QTextDocument.
void textDocumentPdf(data::MemTable& t, const QString& file)
{
    QString html;
    html.reserve(t.recordCount() * 160);
    html += QStringLiteral("<html><body><p><b>") + kHeader +
            QStringLiteral("</b></p><table cellspacing=0 cellpadding=1>");
    for (t.first(); !t.eof(); t.next()) {
        html += QStringLiteral("<tr>");
        for (int f = 0; f < 6; ++f) {
            html += QStringLiteral("<td>");
            html += t.field(f)->value().toString().toHtmlEscaped();
            html += QStringLiteral("</td>");
        }
        html += QStringLiteral("</tr>");
    }
    html += QStringLiteral("</table></body></html>");
    QTextDocument doc;
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(9);
    doc.setDefaultFont(f);
    doc.setHtml(html);
    QPdfWriter w(file);
    w.setResolution(600);
    w.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10)));
    doc.print(&w); // numbers its pages at the foot
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 5;
    QTemporaryDir dir;
    InstallBar2D();

    // ---- 5,000 rows: kit against QTextDocument --------------------------------------------------
    auto rows = makeRows(5000);
    TprReport r;
    r.AddDataSet(rows.get());
    rowsTemplate(r);
    const QString kitPdf = dir.filePath(QStringLiteral("kit.pdf"));
    const QString docPdf = dir.filePath(QStringLiteral("doc.pdf"));
    auto kit = [&] {
        r.PrepareReport();
        ExportToPdf(r.PreparedPages(), kitPdf);
    };
    auto doc = [&] { textDocumentPdf(*rows, docPdf); };
    const vzbench::Comparison c = vzbench::compare("rows: 5,000 rows to PDF, kit against QTextDocument",
                                                   {nullptr, kit}, {nullptr, doc}, rounds);
    std::vector<double> prep;
    for (int i = 0; i < rounds; ++i) prep.push_back(ms([&] { r.PrepareReport(); }));
    const Stats p = stats(prep);
    std::printf(
        "        %zu pages (kit %.0f KB, QTextDocument %.0f KB); kit %.1f ms of which prepare %.1f ms "
        "(%.1f-%.1f)\n",
        r.PreparedPages().size(), double(QFileInfo(kitPdf).size()) / 1024,
        double(QFileInfo(docPdf).size()) / 1024, c.project, p.median, p.min, p.max);

    // ---- 500 rows with a QR code each -------------------------------------------------------------
    auto qrRows = makeRows(500);
    TprReport rq;
    rq.AddDataSet(qrRows.get());
    TprBand& b = rq.Template.AddBand(TprBandType::MasterData, 22, QStringLiteral("QryRelatorio"));
    b.Add<TprMemoObj>(QRectF(0, 2, 120, 6))->Lines
        << QStringLiteral("[QryRelatorio.CODIGO] [QryRelatorio.NOME]");
    auto* im = b.Add<TprImageObj>(QRectF(160, 1, 20, 20));
    im->DefVersion().ImageSource = TprImageSource::isDBFieldName;
    im->DefVersion().DBFieldName = QStringLiteral("'35260112345678000190550010000' + QryRelatorio.CODIGO");
    im->DefVersion().Bar2D = isQrCode;
    im->DefVersion().DrawMode = TprImageDrawMode::prdmStretchProp;
    const QString qrPdf = dir.filePath(QStringLiteral("qr.pdf"));
    auto qr = [&] {
        rq.PrepareReport();
        ExportToPdf(rq.PreparedPages(), qrPdf);
    };
    qr();
    std::vector<double> tq, tqp;
    for (int i = 0; i < rounds; ++i) {
        tq.push_back(ms(qr));
        tqp.push_back(ms([&] { rq.PrepareReport(); }));
    }
    const Stats s = stats(tq), sp = stats(tqp);
    std::printf(
        "qr      500 rows + QR, %zu pages (%.0f KB)      prepare+PDF  median %7.1f ms  (%.1f-%.1f), prepare "
        "%.1f ms\n",
        rq.PreparedPages().size(), double(QFileInfo(qrPdf).size()) / 1024, s.median, s.min, s.max, sp.median);

    // ---- preview page switch ------------------------------------------------------------------------
    r.PrepareReport();
    TprPreviewPanel panel;
    panel.resize(1000, 800);
    panel.show();
    QApplication::processEvents();
    panel.SetReport(&r);
    panel.PageImage();
    std::vector<double> sw;
    const int pages = panel.PageCount();
    for (int i = 1; i <= 40; ++i) {
        const int target = (i * 37) % pages;
        sw.push_back(ms([&] {
            panel.SetPageIndex(target == panel.PageIndex() ? (target + 1) % pages : target);
            panel.PageImage();
        }));
    }
    const Stats ss = stats(sw);
    std::printf("switch  page of %d at %d %%                           median %7.2f ms  (%.2f-%.2f)\n", pages,
                panel.ScalePercent(), ss.median, ss.min, ss.max);
    return 0;
}
