// Report kit: prepare and export to PDF
//   rows     5,000 rows, one memo line per row with 6 fields, page header and page footer
//            ("Página N de M"), against QPainter drawing the same header, row texts and footers
//            on a QPdfWriter of the same page size (both sides read the data set and write the file)
//   qr       500 rows with a QR code image of a field per row, against the same rows and pictures
//            laid out by QPainter on a QPdfWriter (the QR picture made by the same call)
//   switch   preview panel: going to another page of the 5,000-row report and drawing it, against
//            drawing the same page's texts with QPainter into an image of the same size
//   tallmemo a memo of 150 and of 100,000 lines in one record, continued over the pages it needs,
//            against the same text broken by BreakLines and cut into pages of header, lines, footer
//   longword a field value of 32,000, 128,000 and 1,000,000 characters without a blank broken into
//            the lines of a 50 mm memo (BreakLines), against a plain greedy loop over the characters'
//            QFontMetricsF widths making the same lines; and the preparation of a report whose memo
//            shows that value
// Both sides of each comparison run alternately after a warm-up (BenchCompare.h): the medians and
// the median of the per-round ratios with its spread.
//   bench_report [rounds (default 5)]
#include "BenchCompare.h"
#include "platform/data/MemTable.h"
#include "platform/report/core/PrRender.h"
#include "platform/report/core/PrReport.h"
#include "platform/report/core/PrText.h"
#include "platform/report/preview/PrPreviewPanel.h"
#include "platform/text/DelphiConv.h"
#include "reports/bar2d/PrBar2D.h"
#include "reports/qrcode/pr_QRCode.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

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

// The lines of a word wider than the line: a plain greedy loop summing the characters' widths.
QStringList bareLines(const QString& word, const QFontMetricsF& fm, double maxPt)
{
    QStringList out;
    qsizetype start = 0;
    double w = 0;
    for (qsizetype i = 0; i < word.size(); ++i) {
        const double c = fm.horizontalAdvance(word[i]);
        if (i > start && w + c > maxPt) {
            out << word.mid(start, i - start);
            start = i;
            w = 0;
        }
        w += c;
    }
    out << word.mid(start);
    return out;
}

void longWords(int rounds)
{
    TprFont f;
    const double widthMm = 50;
    const QFontMetricsF& fm = ReferenceMetrics(f);
    for (const int size : {32000, 128000, 1000000}) {
        QString word;
        while (word.size() < size) word += QStringLiteral("AbcWxyz019");
        word.truncate(size);
        qsizetype kitLines = 0, bare = 0;
        const QByteArray what =
            QStringLiteral("longword: %1 characters, BreakLines / greedy loop").arg(size).toUtf8();
        vzbench::compare(what, {nullptr, [&] { kitLines = BreakLines(word, f, widthMm, true).size(); }},
                         {nullptr, [&] { bare = bareLines(word, fm, widthMm / kMmPerPoint).size(); }},
                         rounds);
        auto t = std::make_unique<data::MemTable>(QStringLiteral("QryRelatorio"));
        t->addFieldDef(QStringLiteral("OBS"), data::FieldType::ftMemo);
        t->createDataSet();
        t->appendRecord({Value(word)});
        t->first();
        TprReport r;
        r.AddDataSet(t.get());
        TprBand& b = r.Template.AddBand(TprBandType::MasterData, 6, QStringLiteral("QryRelatorio"));
        auto* m = b.Add<TprMemoObj>(QRectF(0, 0, widthMm + 2 * kMemoPadX, 5));
        m->Lines = QStringList{QStringLiteral("[QryRelatorio.OBS]")};
        m->WordWrap = true;
        m->AutoHeight = true;
        std::vector<double> prep;
        for (int i = 0; i < 3; ++i) prep.push_back(ms([&] { r.PrepareReport(); }));
        const Stats p = stats(prep);
        std::printf("        %lld lines (bare %lld); prepare %.1f ms (min %.1f, max %.1f), %zu pages\n",
                    qint64(kitLines), qint64(bare), p.median, p.min, p.max, r.PreparedPages().size());
        std::fflush(stdout);
    }
}

// A record whose auto-height memo holds `linhas` lines, prepared into the pages it needs (each
// with its header and footer), against the bare work of the same result: the text broken into the
// memo's lines (BreakLines) and cut into pages of as many lines as a page's body holds, each page a
// header text, its lines and a footer text.
void tallMemo(int rounds)
{
    for (const int linhas : {150, 100000}) {
        QStringList texto;
        texto.reserve(linhas);
        for (int i = 1; i <= linhas; ++i) texto << QStringLiteral("linha %1 da observação").arg(i);
        const QString obs = texto.join(u'\n');
        auto t = std::make_unique<data::MemTable>(QStringLiteral("Q"));
        t->addFieldDef(QStringLiteral("OBS"), data::FieldType::ftMemo);
        t->createDataSet();
        t->appendRecord({Value(obs)});
        t->first();
        TprReport r;
        r.AddDataSet(t.get());
        r.Template.AddBand(TprBandType::PageHeader, 10).Add<TprMemoObj>(QRectF(0, 0, 100, 8))->Lines
            << kHeader;
        auto* m = r.Template.AddBand(TprBandType::MasterData, 8, QStringLiteral("Q"))
                      .Add<TprMemoObj>(QRectF(0, 0, 150, 6));
        m->Lines << QStringLiteral("[Q.OBS]");
        m->AutoHeight = true;
        r.Template.AddBand(TprBandType::PageFooter, 10).Add<TprMemoObj>(QRectF(0, 0, 100, 8))->Lines
            << QStringLiteral("Página [Page]");
        const TprPageSettings& ps = r.Template.Page;
        const double corpo = ps.PaperHeight() - ps.MarginTop - ps.MarginBottom - 10 - 10;
        const double lh = LineHeightMm(m->Font);
        size_t paginasKit = 0, paginasNuas = 0;
        auto kit = [&] {
            r.PrepareReport();
            paginasKit = r.PreparedPages().size();
        };
        auto nu = [&] {
            const QStringList ls = BreakLines(obs, m->Font, 150 - 2 * kMemoPadX, true);
            const qsizetype porPagina = std::max<qsizetype>(1, qsizetype((corpo - 2 * kMemoPadY) / lh));
            std::vector<TprPreparedPage> pages;
            for (qsizetype i = 0; i < ls.size(); i += porPagina) {
                TprPreparedPage pg;
                TprPrimitive h, l, f;
                h.lines = QStringList{kHeader};
                l.lines = ls.mid(i, porPagina);
                f.lines = QStringList{QStringLiteral("Página %1").arg(pages.size() + 1)};
                pg.primitives = {std::move(h), std::move(l), std::move(f)};
                pages.push_back(std::move(pg));
            }
            paginasNuas = pages.size();
        };
        const QByteArray what =
            QStringLiteral("tallmemo: a memo of %1 lines over pages, prepare / bare break and cut")
                .arg(linhas)
                .toUtf8();
        vzbench::compare(what, {nullptr, kit}, {nullptr, nu}, rounds);
        std::printf("        %zu pages (bare %zu)\n", paginasKit, paginasNuas);
        std::fflush(stdout);
    }
}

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

// The same rows drawn by QPainter on a QPdfWriter (A4, 10 mm margins): the bold header in its
// 10 mm band, one line of the six values per 5 mm row, "Página N de M" in the 8 mm footer band.
// Returns the number of pages.
int painterPdf(data::MemTable& t, const QString& file)
{
    QPdfWriter w(file);
    w.setResolution(600);
    w.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                                QPageLayout::Millimeter));
    const double mm = w.resolution() / 25.4;
    const double altura = w.pageLayout().paintRect(QPageLayout::Millimeter).height();
    const int porPagina = int((altura - 10 - 8) / 5);
    const int paginas = (t.recordCount() + porPagina - 1) / porPagina;
    QPainter p(&w);
    QFont cabecalho(QStringLiteral("Arial"));
    cabecalho.setPointSizeF(10);
    cabecalho.setBold(true);
    QFont linha(QStringLiteral("Arial"));
    linha.setPointSizeF(9);
    QFont rodape(QStringLiteral("Arial"));
    rodape.setPointSizeF(10);
    int pagina = 0, naPagina = porPagina;
    auto fechaPagina = [&] {
        p.setFont(rodape);
        p.drawText(QRectF(0, (altura - 8 + 1) * mm, 190 * mm, 6 * mm), Qt::AlignLeft | Qt::AlignTop,
                   QStringLiteral("Página %1 de %2").arg(pagina).arg(paginas));
    };
    for (t.first(); !t.eof(); t.next()) {
        if (naPagina == porPagina) {
            if (pagina > 0) {
                fechaPagina();
                w.newPage();
            }
            ++pagina;
            naPagina = 0;
            p.setFont(cabecalho);
            p.drawText(QRectF(0, 0, 190 * mm, 8 * mm), Qt::AlignLeft | Qt::AlignTop, kHeader);
            p.setFont(linha);
        }
        QString texto;
        for (int f = 0; f < 6; ++f) {
            if (f) texto += QStringLiteral("  ");
            texto += t.field(f)->displayText();
        }
        p.drawText(QRectF(0, (10 + 5 * naPagina) * mm, 190 * mm, 5 * mm), Qt::AlignLeft | Qt::AlignTop,
                   texto);
        ++naPagina;
    }
    if (pagina > 0) fechaPagina();
    return pagina;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 5;
    QTemporaryDir dir;
    InstallBar2D();
    if (qgetenv("VZ_BENCH_ONLY").startsWith("longword")) {
        longWords(rounds);
        return 0;
    }
    if (qgetenv("VZ_BENCH_ONLY").startsWith("tallmemo")) {
        tallMemo(rounds);
        return 0;
    }

    // ---- 5,000 rows: kit against QPainter on QPdfWriter ---------------------------------------------
    auto rows = makeRows(5000);
    TprReport r;
    r.AddDataSet(rows.get());
    rowsTemplate(r);
    const QString kitPdf = dir.filePath(QStringLiteral("kit.pdf"));
    const QString docPdf = dir.filePath(QStringLiteral("bare.pdf"));
    int paginasPdf = 0;
    auto kit = [&] {
        r.PrepareReport();
        ExportToPdf(r.PreparedPages(), kitPdf);
    };
    auto doc = [&] { paginasPdf = painterPdf(*rows, docPdf); };
    const vzbench::Comparison c =
        vzbench::compare("rows: 5,000 rows to PDF, kit against QPainter on QPdfWriter", {nullptr, kit},
                         {nullptr, doc}, rounds);
    std::vector<double> prep;
    for (int i = 0; i < rounds; ++i) prep.push_back(ms([&] { r.PrepareReport(); }));
    const Stats p = stats(prep);
    std::printf(
        "        %zu pages (bare %d; kit %.0f KB, bare %.0f KB); kit %.1f ms of which prepare %.1f ms "
        "(%.1f-%.1f)\n",
        r.PreparedPages().size(), paginasPdf, double(QFileInfo(kitPdf).size()) / 1024,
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
    // Bare: the same rows laid out by QPainter on a QPdfWriter (A4, 10 mm margins, a 22 mm band per
    // row: the text at 2 mm, the QR picture 20 mm wide at 160 mm), the picture made by the same
    // QR call as the kit's image object, so the two sides differ by the report kit alone.
    const QString qrBarePdf = dir.filePath(QStringLiteral("qr-bare.pdf"));
    int paginasNuas = 0;
    auto qrNu = [&] {
        QPdfWriter w(qrBarePdf);
        w.setResolution(600);
        w.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                    QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter));
        QPainter p(&w);
        const double mm = w.resolution() / 25.4;
        QFont f(QStringLiteral("Arial"));
        f.setPointSizeF(10);
        p.setFont(f);
        const double altura = w.pageLayout().paintRect(QPageLayout::Millimeter).height();
        double y = 0;
        paginasNuas = 1;
        for (qrRows->first(); !qrRows->eof(); qrRows->next()) {
            if (y + 22 > altura) {
                w.newPage();
                ++paginasNuas;
                y = 0;
            }
            const QString codigo = qrRows->fieldByName(QStringLiteral("CODIGO"))->displayText();
            p.drawText(QRectF(0, (y + 2) * mm, 120 * mm, 6 * mm), Qt::AlignLeft | Qt::AlignTop,
                       codigo + QLatin1Char(' ') +
                           qrRows->fieldByName(QStringLiteral("NOME"))->displayText());
            TprQRCode q;
            q.SetData(QStringLiteral("35260112345678000190550010000") + codigo);
            q.SetEncoding(TQRCodeEncoding::qrISO88591);
            q.SetQuietZone(4);
            q.Gerar();
            p.drawImage(QRectF(160 * mm, (y + 1) * mm, 20 * mm, 20 * mm), q.Bitmap());
            y += 22;
        }
    };
    const vzbench::Comparison cq =
        vzbench::compare("qr: 500 rows + QR to PDF, kit against QPainter on QPdfWriter", {nullptr, qr},
                         {nullptr, qrNu}, rounds);
    std::vector<double> tqp;
    for (int i = 0; i < rounds; ++i) tqp.push_back(ms([&] { rq.PrepareReport(); }));
    const Stats sp = stats(tqp);
    std::printf(
        "        %zu pages (bare %d; kit %.0f KB, bare %.0f KB); kit %.1f ms of which prepare %.1f ms\n",
        rq.PreparedPages().size(), paginasNuas, double(QFileInfo(qrPdf).size()) / 1024,
        double(QFileInfo(qrBarePdf).size()) / 1024, cq.project, sp.median);

    // ---- preview page switch ------------------------------------------------------------------------
    r.PrepareReport();
    TprPreviewPanel panel;
    panel.resize(1000, 800);
    panel.show();
    QApplication::processEvents();
    panel.SetReport(&r);
    panel.PageImage();
    // Bare: the same page drawn by QPainter into a QImage of the same size (white page, the header
    // in bold, the page's rows as the same text lines, the footer).
    const int pages = panel.PageCount();
    const int porPagina = (rows->recordCount() + pages - 1) / pages;
    const QSize tamanho = panel.PageImage().size();
    int alvo = 0, alvoNu = 0, chamadas = 0, chamadasNuas = 0;
    auto troca = [&] {
        alvo = (++chamadas * 37) % pages;
        panel.SetPageIndex(alvo == panel.PageIndex() ? (alvo + 1) % pages : alvo);
        panel.PageImage();
    };
    auto trocaNua = [&] {
        alvoNu = (++chamadasNuas * 37) % pages;
        QImage img(tamanho, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        const double mm = tamanho.width() / 210.0;
        QFont f(QStringLiteral("Arial"));
        f.setPointSizeF(9);
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRectF(10 * mm, 10 * mm, 190 * mm, 8 * mm), kHeader);
        f.setBold(false);
        p.setFont(f);
        const int primeira = alvoNu * porPagina;
        for (int i = 0; i < porPagina && primeira + i < rows->recordCount(); ++i) {
            rows->setRecNo(primeira + i + 1);
            QString linha;
            for (int c = 0; c < 6; ++c) linha += rows->field(c)->displayText() + QStringLiteral("  ");
            p.drawText(QRectF(10 * mm, (20 + 5 * i) * mm, 190 * mm, 5 * mm), linha);
        }
        p.drawText(QRectF(10 * mm, 280 * mm, 190 * mm, 6 * mm),
                   QStringLiteral("Página %1 de %2").arg(alvoNu + 1).arg(pages));
    };
    std::printf("switch  page of %d at %d %%\n", pages, panel.ScalePercent());
    vzbench::compareCalls(
        "  preview page switch / bare QPainter page", 10, [&](int) { troca(); }, [&](int) { trocaNua(); }, 9);
    longWords(rounds);
    tallMemo(rounds);
    return 0;
}
