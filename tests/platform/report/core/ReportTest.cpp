// Preparation and its expressions: values, names and formatting, the unknown-field marker, image
// objects' pictures.
#include "ReportCoreFixtures.h"
#include "platform/report/core/PrRender.h"
#include "platform/report/core/PrReport.h"
#include "support/FifoDestravado.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace vz;
using namespace vz::report;
using namespace vztest::report;

// Calc evaluates against the current record of the added data set, and ValueText gives the shown
// text. The cases rely on a decimal comma (3 / 2 → "1,5"), a dot for thousands, dd/mm/yyyy dates,
// names matched in any case, and "+" joining text with numbers. An unknown field of a known data
// set yields the marker text, not an error.
TEST(Expressions, ValuesNamesAndFormatting)
{
    auto t = clientes();
    TprReport r;
    r.AddDataSet(t.get());
    const struct {
        const char* expr;
        QString text;
    } cases[] = {
        {"1 + 2 * 3", "7"},
        {"(1 + 2) * 3", "9"},
        {"3 / 2", "1,5"},
        {"7 div 2", "3"},
        {"7 mod 2", "1"},
        {"'Nº ' + 10", "Nº 10"},
        {"QryRelatorio.NOME + ' / ' + QryRelatorio.VALOR", "Ana / 1234,5"},
        {"qryrelatorio.nome", "Ana"},
        {"QryRelatorio.EMISSAO", "09/03/2026"},
        {"FormatFloat('#,##0.00', QryRelatorio.VALOR)", "1.234,50"},
        {"FormatDateTime('dd/mm/yyyy', QryRelatorio.EMISSAO)", "09/03/2026"},
        {"qryrelatorio.recordcount", "2"},
        {"QryRelatorio.RecNo", "1"},
        {"UpperCase('ação')", "AÇÃO"},
        {"Copy('abcdef', 2, 3)", "bcd"},
        {"IIF(QryRelatorio.VALOR > 1000, 'alto', 'baixo')", "alto"},
        {"QryRelatorio.CLIENTE", "Unknown property [CLIENTE] class [MemTable] [ZORur]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expr);
        // SCOPED_TRACE adds the expression to any failure, so a mismatch names its case.
        EXPECT_EQ(ValueText(r.Calc(QString::fromUtf8(c.expr))), c.text);
    }
    // The second record, Bia, has a null VALOR, whose text is empty.
    t->next();
    EXPECT_EQ(ValueText(r.Calc(QStringLiteral("QryRelatorio.VALOR"))), QString());
    // Each of these must throw EprExpressionError: a missing operand, an unclosed string, a bare
    // name, a data set that was not added, an undefined function, and division by zero.
    for (const char* bad : {"1 +", "'sem fim", "Pagina", "QryOutra.NOME", "Soma(1)", "1 / 0"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(r.Calc(QString::fromUtf8(bad)), EprExpressionError);
    }
}

namespace {

// Pixels of the memo's rectangle on the page drawn at 150 dpi: red ones and dark ones that are not red.
struct Ink {
    // Pixels with strong red and weak green and blue.
    int red = 0;
    // Pixels dark in all three channels, so red text is never counted here.
    int dark = 0;
};
// Renders the whole page at 150 dpi and counts the pixels inside the primitive's rectangle,
// converting from millimetres.
Ink inkOf(const TprPreparedPage& page, const TprPrimitive& t)
{
    const QImage img = RenderPageImage(page, 150);
    // Pixels per millimetre: 150 / 25.4 ≈ 5.906, so a memo 10 mm high spans int(59.06) = 59 rows.
    const double s = 150 / 25.4;
    const QRect r(int(t.rect.left() * s), int(t.rect.top() * s), int(t.rect.width() * s),
                  int(t.rect.height() * s));
    Ink ink;
    // QRect's bottom() and right() are top + height − 1 and left + width − 1, so the inclusive
    // loops visit exactly width × height pixels.
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = img.pixelColor(x, y);
            if (c.red() > 180 && c.green() < 90 && c.blue() < 90) ++ink.red;
            else if (c.red() < 100 && c.green() < 100 && c.blue() < 100) ++ink.dark;
        }
    return ink;
}

} // namespace

// Five 10 mm memos are stacked 11 mm apart in one title band. A memo is drawn all in red when its
// expanded text holds the marker: from an unknown field, or written literally with "[[" (which
// prints one "["). A lowercase marker or ordinary expansion keeps the usual dark ink.
TEST(UnknownFieldMarker, MarkedMemosAreDrawnInRedAndTheRestOfTheReportIsProduced)
{
    auto t = clientes();
    TprReport r;
    r.AddDataSet(t.get());
    TprBand& b = r.Template.AddBand(TprBandType::Title, 60);
    const struct {
        const char* text;
        QString expanded;
        bool red;
    } cases[] = {
        {"[QryRelatorio.CLIENTE]", "Unknown property [CLIENTE] class [MemTable] [ZORur]", true},
        {"Cliente: [QryRelatorio.CLIENTE] de [QryRelatorio.NOME]",
         "Cliente: Unknown property [CLIENTE] class [MemTable] [ZORur] de Ana", true},
        {"Texto com [[ZORur] escrito", "Texto com [ZORur] escrito", true},
        {"Total [qryrelatorio.recordcount]", "Total 2", false},
        {"Marca [[zorur] em minúsculas", "Marca [zorur] em minúsculas", false},
    };
    double y = 0;
    for (const auto& c : cases) {
        auto* m = memo(b, QRectF(0, y, 180, 10), QString::fromUtf8(c.text));
        m->Font.Size = 12;
        y += 11;
    }
    ASSERT_TRUE(r.PrepareReport());
    const TprPreparedPage& page = r.PreparedPages()[0];
    int i = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The test takes the page's primitives to be in the same order as the memos were added,
        // one for each.
        const TprPrimitive& p = page.primitives[size_t(i++)];
        EXPECT_EQ(p.lines.join(u' '), c.expanded);
        const Ink ink = inkOf(page, p);
        // More than 50 red pixels and no dark ones means the text is red with no black left in it.
        // The other branch requires the opposite.
        if (c.red) {
            EXPECT_GT(ink.red, 50);
            EXPECT_EQ(ink.dark, 0);
        } else {
            EXPECT_EQ(ink.red, 0);
            EXPECT_GT(ink.dark, 50);
        }
    }
}

// The file name is an expression: on page 1, 'foto_' + IntToStr(Page) gives foto_1.png. The test
// relies on that relative name resolving in the folder given by VZ_PROGRAM_DIR.
TEST(ImageObjects, FileNameIsEvaluatedOnThePreparedCopyOnly)
{
    QTemporaryDir dir;
    qputenv("VZ_PROGRAM_DIR", dir.path().toUtf8());
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(Qt::blue);
    ASSERT_TRUE(img.save(dir.filePath(QStringLiteral("foto_1.png"))));

    TprReport r;
    TprBand& b = r.Template.AddBand(TprBandType::Title, 30);
    auto* im = b.Add<TprImageObj>(QRectF(0, 0, 20, 20));
    im->DefVersion().ImageSource = TprImageSource::isFileName;
    im->DefVersion().FileName = QStringLiteral("'foto_' + IntToStr(Page) + '.png'");
    im->DefVersion().DrawMode = TprImageDrawMode::prdmStretch;
    auto* missing = b.Add<TprImageObj>(QRectF(30, 0, 20, 20));
    missing->DefVersion().ImageSource = TprImageSource::isFileName;
    missing->DefVersion().FileName = QStringLiteral("nao_existe.png");
    // Two preparations in a row: the template keeps the expression, not its result, so the second
    // run evaluates it again and finds the same blue picture.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        ASSERT_TRUE(r.PrepareReport());
        const auto& prims = r.PreparedPages()[0].primitives;
        ASSERT_EQ(prims.size(), 2u);
        EXPECT_EQ(prims[0].image.pixelColor(1, 1), QColor(Qt::blue));
        EXPECT_TRUE(prims[1].image.isNull()); // drawn as the red-crossed box
        EXPECT_EQ(im->DefVersion().FileName, QStringLiteral("'foto_' + IntToStr(Page) + '.png'"));
    }
    // The red-crossed box: red outline and diagonals on white.
    const QImage page = RenderPageImage(r.PreparedPages()[0], 100);
    const double s = 100 / 25.4;
    // The missing image's box runs from 30 to 50 mm, so its centre is 40 + 10 = 50 mm across and
    // 10 + 10 = 20 mm down. At ≈3.937 px/mm that is about (197, 79).
    const QPointF centre((10 + 30 + 10) * s, (10 + 10) * s); // margins 10 mm
    // The two diagonals cross at the centre, so that pixel must be red.
    EXPECT_EQ(page.pixelColor(centre.toPoint()).red(), 255);
    EXPECT_LT(page.pixelColor(centre.toPoint()).green(), 80);
    // 3 mm to the right on the centre's row lies inside the box but off both diagonals, so it must
    // be white.
    EXPECT_EQ(page.pixelColor((centre + QPointF(3 * s, 0)).toPoint()), QColor(Qt::white));
    // The variable is removed so later tests in the same process do not see it.
    qunsetenv("VZ_PROGRAM_DIR");
}

// Assign must copy each field, the picture, the 2D code kind and the frame included.
TEST(ImageObjects, AssignCopiesEveryPropertyAndBinaryFieldsGivePictures)
{
    TprImageObjRecVersion a;
    a.ImageSource = TprImageSource::isDBFieldName;
    a.Picture = QImage(3, 2, QImage::Format_RGB32);
    a.FileName = QStringLiteral("f.png");
    a.DBFieldName = QStringLiteral("QryRelatorio.FOTO");
    a.DrawMode = TprImageDrawMode::prdmStretchProp;
    a.FillColor = QColor(Qt::red);
    a.Bar2D = isDataMatrix;
    a.Frame.Top = true;
    TprImageObjRecVersion b;
    b.Assign(a);
    EXPECT_EQ(b.ImageSource, a.ImageSource);
    EXPECT_EQ(b.Picture.size(), QSize(3, 2));
    EXPECT_EQ(b.FileName, a.FileName);
    EXPECT_EQ(b.DBFieldName, a.DBFieldName);
    EXPECT_EQ(b.DrawMode, a.DrawMode);
    EXPECT_EQ(b.FillColor, a.FillColor);
    EXPECT_EQ(b.Bar2D, isDataMatrix);
    EXPECT_EQ(b.Frame, a.Frame);

    // A picture from a binary field; a text field or bytes that are no picture give none.
    data::MemTable t(QStringLiteral("QryRelatorio"));
    t.addFieldDef(QStringLiteral("FOTO"), data::FieldType::ftBlob);
    t.addFieldDef(QStringLiteral("NOME"), data::FieldType::ftString, 10);
    t.createDataSet();
    QImage img(6, 4, QImage::Format_RGB32);
    img.fill(Qt::darkGreen);
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    t.appendRecord({Value::bytes(png), Value(QStringLiteral("x"))});
    t.appendRecord({Value::bytes(QByteArray("nada")), Value(QStringLiteral("y"))});
    t.first();
    TprReport r;
    r.AddDataSet(&t);
    TprImageObjRecVersion v;
    v.ImageSource = TprImageSource::isDBFieldName;
    v.DBFieldName = QStringLiteral("QryRelatorio.FOTO");
    // With isDBFieldName the picture is decoded from the named field's bytes in the current
    // record. The PNG gives back its 6 × 4 size.
    std::optional<QImage> pic = TprReport::DefaultBuildImagePicture(v, r);
    ASSERT_TRUE(pic);
    EXPECT_EQ(pic->size(), QSize(6, 4));
    v.DBFieldName = QStringLiteral("QryRelatorio.NOME");
    // A text field yields no picture (an empty optional), not an error.
    EXPECT_FALSE(TprReport::DefaultBuildImagePicture(v, r));
    t.next();
    v.DBFieldName = QStringLiteral("QryRelatorio.FOTO");
    // The second record's bytes are not any image format, so no picture is built.
    EXPECT_FALSE(TprReport::DefaultBuildImagePicture(v, r));
}

namespace {

// QryObs: OBS holding `linhas` numbered lines ("linha 1" ...) in the first record, "segundo" in the
// second.
std::unique_ptr<data::MemTable> observacoes(int linhas)
{
    // The data set is named "Q", the name the test's band and expressions use.
    auto t = std::make_unique<data::MemTable>(QStringLiteral("Q"));
    t->addFieldDef(QStringLiteral("OBS"), data::FieldType::ftMemo);
    t->createDataSet();
    QStringList texto;
    texto.reserve(linhas);
    for (int i = 1; i <= linhas; ++i) texto << QStringLiteral("linha %1").arg(i);
    // All lines go into one memo value, joined by newlines.
    t->appendRecord({Value(texto.join(u'\n'))});
    t->appendRecord({Value(QStringLiteral("segundo"))});
    t->first();
    return t;
}

} // namespace

// Runs with 150 lines and with 100000 lines. The record's memo grows past a page and must go on
// across pages, each with its header and a footer showing "Página n de N". The blue shape is
// printed once per record, so there are 2 in all.
TEST(AutoHeightMemo, TallerThanAPageContinuesOnTheFollowingPagesWithTheirFooters)
{
    for (const int linhas : {150, 100000}) {
        SCOPED_TRACE(linhas);
        auto t = observacoes(linhas);
        TprReport r;
        r.AddDataSet(t.get());
        TprBand& cab = r.Template.AddBand(TprBandType::PageHeader, 10);
        memo(cab, QRectF(0, 0, 100, 8), QStringLiteral("Observações"));
        TprBand& dados = r.Template.AddBand(TprBandType::MasterData, 8);
        dados.DataSetName = QStringLiteral("Q");
        auto* obs = memo(dados, QRectF(0, 0, 150, 6), QStringLiteral("[Q.OBS]"));
        obs->AutoHeight = true;
        obs->Frame.Left = true;
        auto* marca = dados.Add<TprShapeObj>(QRectF(160, 0, 5, 5));
        marca->FillColor = QColor(Qt::blue);
        TprBand& rodape = r.Template.AddBand(TprBandType::PageFooter, 10);
        memo(rodape, QRectF(0, 0, 100, 8), QStringLiteral("Página [Page] de [PagesCount]"));
        ASSERT_TRUE(r.PrepareReport());

        const auto& pages = r.PreparedPages();
        ASSERT_GT(pages.size(), 1u);
        const TprPageSettings& ps = r.Template.Page;
        // Bottom of the body: paper height less bottom margin less the 10 mm footer. For portrait
        // A4 with a 10 mm margin that is 297 − 10 − 10 = 277 mm.
        const double corpoFim = ps.PaperHeight() - ps.MarginBottom - 10;
        QStringList impressas;
        int rodapes = 0;
        int marcas = 0;
        for (size_t n = 0; n < pages.size(); ++n) {
            // Reset for each page, since each page's first record part starts again just below the
            // header.
            double fimAnterior = 0;
            for (const TprPrimitive& p : pages[n].primitives) {
                // Rect primitives are the blue shapes, counted apart from text.
                if (p.kind == TprPrimitive::Kind::Rect) {
                    ++marcas;
                    continue;
                }
                const QString primeira = p.lines.value(0);
                if (primeira.startsWith(QStringLiteral("Página"))) {
                    ++rodapes;
                    EXPECT_EQ(primeira, QStringLiteral("Página %1 de %2").arg(n + 1).arg(pages.size()));
                    continue;
                }
                if (primeira == QStringLiteral("Observações")) continue;
                // Every line of the data band lies between the header and the footer.
                EXPECT_GE(p.rect.top(), ps.MarginTop + 10 - 1e-6);
                // The text's bottom is its top plus lines × line height. The 1e-6 tolerance
                // absorbs rounding in the millimetre arithmetic.
                EXPECT_LE(p.rect.top() + p.lines.size() * p.lineHeight, corpoFim + 1e-6)
                    << "página " << n + 1 << ": " << p.lines.value(0).toStdString();
                // Below the record printed before it on the page, never over it.
                EXPECT_GE(p.rect.top(), fimAnterior - 1e-6) << "página " << n + 1;
                fimAnterior = p.rect.bottom();
                impressas += p.lines;
            }
        }
        EXPECT_EQ(rodapes, int(pages.size()));
        EXPECT_EQ(marcas, 2);
        // Every line of the long memo, split over the pages, plus the second record's "segundo",
        // in order and each once.
        ASSERT_EQ(impressas.size(), linhas + 1);
        for (int i = 0; i < linhas; ++i)
            if (impressas[i] != QStringLiteral("linha %1").arg(i + 1)) {
                ADD_FAILURE() << "linha " << i + 1 << ": " << impressas[i].toStdString();
                // Stops at the first wrong line, so a shift in order reports one failure instead
                // of up to 100000.
                break;
            }
        EXPECT_EQ(impressas.back(), QStringLiteral("segundo"));
    }
}

// Four paths that must not be read as pictures: a FIFO, a device, a sparse file one byte over
// kMaxImageFileBytes, and a folder. Each gives a null image (the red-crossed marker). Only the
// real PNG, last, is drawn.
TEST(ImageObjects, AFileThatIsNoRegularFileOrTooLargeGivesTheMarkerWithoutWaiting)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("canal.png"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString grande = dir.filePath(QStringLiteral("grande.png"));
    {
        QFile f(grande);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(kMaxImageFileBytes + 1)); // sparse: no disk used
    }
    const QString boa = dir.filePath(QStringLiteral("boa.png"));
    QImage img(4, 4, QImage::Format_RGB32);
    img.fill(Qt::green);
    ASSERT_TRUE(img.save(boa));

    auto t = std::make_unique<data::MemTable>(QStringLiteral("Q"));
    t->addFieldDef(QStringLiteral("FOTO"), data::FieldType::ftString, 200);
    t->createDataSet();
    // The file name comes from a field, record by record.
    for (const QString& nome : {fifo, QString(QStringLiteral("/dev/zero")), grande, dir.path(), boa})
        t->appendRecord({Value(nome)});
    t->first();
    TprReport r;
    r.AddDataSet(t.get());
    // A 22 mm band for 20 mm images: five records take 110 mm, so all five primitives land on the
    // first page.
    TprBand& b = r.Template.AddBand(TprBandType::MasterData, 22);
    b.DataSetName = QStringLiteral("Q");
    auto* im = b.Add<TprImageObj>(QRectF(0, 0, 20, 20));
    im->DefVersion().ImageSource = TprImageSource::isFileName;
    // The file name is the expression Q.FOTO, so each record supplies its own path.
    im->DefVersion().FileName = QStringLiteral("Q.FOTO");
    {
        vztest::FifoDestravado destrava(fifo);
        ASSERT_TRUE(r.PrepareReport());
        // esperou() reports the preparation as having waited on the FIFO, which fails the test.
        EXPECT_FALSE(destrava.esperou()) << "a leitura esperou pelo FIFO";
    }
    const auto& prims = r.PreparedPages()[0].primitives;
    ASSERT_EQ(prims.size(), 5u);
    for (size_t i = 0; i < 4; ++i) EXPECT_TRUE(prims[i].image.isNull()) << i;
    EXPECT_EQ(prims[4].image.pixelColor(1, 1), QColor(Qt::green));
}

// Loading a layout from a FIFO, a device, a folder or a missing path must throw Exception. Its
// message holds the path in native separators and the case's reason.
TEST(LayoutFile, AFileThatIsNoRegularFileIsRefusedNamingIt)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("canal.vzr"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const struct {
        QString arquivo;
        const char* motivo;
    } casos[] = {
        {fifo, "não é um arquivo comum"},
        {QStringLiteral("/dev/zero"), "não é um arquivo comum"},
        {dir.path(), "o nome é de uma pasta"},
        {dir.filePath(QStringLiteral("nao_existe.vzr")), "o arquivo não existe"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.arquivo.toStdString());
        TprReport r;
        try {
            // Built within each case, so every load runs while the helper on the FIFO path is in
            // scope.
            vztest::FifoDestravado destrava(fifo);
            r.LoadTemplateFromFile(c.arquivo);
            ADD_FAILURE() << "aceito";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.message().contains(QDir::toNativeSeparators(c.arquivo)))
                << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.motivo))) << e.message().toStdString();
        }
    }
}
