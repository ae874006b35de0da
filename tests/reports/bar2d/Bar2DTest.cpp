// 2D barcodes in report images: prepared pages drawn to a picture and the symbols decoded with
// zxing-cpp; pictures of every source; the DataMatrix library missing.
#include "platform/data/MemTable.h"
#include "platform/report/core/PrRender.h"
#include "platform/text/Win1252.h"
#include "reports/bar2d/PrBar2D.h"
#include "reports/datamatrix/DmtxLibrary.h"
#include "reports/datamatrix/pr_DataMatrixBar.h"
#include "reports/qrcode/ZXingDecode.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vz;
using namespace vz::report;

namespace {

// Each test shares one report and one in-memory table; image() empties the table and the template,
// so a test sees only the row and the single image it set up last.
class Bar2D : public ::testing::Test {
protected:
    void SetUp() override
    {
        // TearDown undoes this by setting the report's picture-building hook back to null, so
        // later tests in the same binary run without it.
        InstallBar2D();
        t = std::make_unique<data::MemTable>(QStringLiteral("QryRelatorio"));
        // A width of 6000 leaves room for the 5000-character text that
        // EncoderErrorsEndThePreparation feeds to PDF417.
        t->addFieldDef(QStringLiteral("VALOR"), data::FieldType::ftString, 6000);
        t->createDataSet();
        r.AddDataSet(t.get());
    }
    void TearDown() override { TprReport::SetBuildImagePicture(nullptr); }

    // One image of `kind` over the field VALOR in a title band; the row holds `value`.
    TprImageObj* image(TprBar2D kind, const QString& value, const QRectF& rect = QRectF(20, 10, 40, 40))
    {
        t->emptyDataSet();
        t->appendRecord({Value(value)});
        t->first();
        r.Template.Clear();
        // The title band prints once, so the prepared report has one page holding exactly this
        // image.
        auto* im = r.Template.AddBand(TprBandType::Title, 80).Add<TprImageObj>(rect);
        im->DefVersion().ImageSource = TprImageSource::isDBFieldName;
        im->DefVersion().DBFieldName = QStringLiteral("QryRelatorio.VALOR");
        im->DefVersion().DrawMode = TprImageDrawMode::prdmStretchProp;
        im->DefVersion().Bar2D = kind;
        return im;
    }

    // The image's rectangle cut from the first page drawn at 300 dpi.
    QImage drawnImage(const QRectF& rect)
    {
        const QImage page = RenderPageImage(r.PreparedPages().at(0), 300);
        // Pixels per millimetre at 300 dpi, about 11.81. A rectangle at x = 20 mm, 40 mm wide,
        // therefore starts near pixel 236 (plus the left margin) and is about 472 pixels wide.
        const double s = 300 / 25.4;
        const QRectF onPage = rect.translated(r.Template.Page.MarginLeft, r.Template.Page.MarginTop);
        // The cut is widened by 20 pixels on every side so the symbol's quiet zone is included and
        // the decoder can find it.
        return page.copy(QRect(int(onPage.left() * s) - 20, int(onPage.top() * s) - 20,
                               int(onPage.width() * s) + 40, int(onPage.height() * s) + 40));
    }

    std::unique_ptr<data::MemTable> t;
    TprReport r;
};

} // namespace

TEST_F(Bar2D, PreparedPageDecodesToTheFieldsBytes)
{
    const struct {
        TprBar2D kind;
        ZXing::BarcodeFormat format;
        QString value;
        QRectF rect;
    } cases[] = {
        {isQrCode, ZXing::BarcodeFormat::QRCode, QStringLiteral("12.345.678/0001-95"),
         QRectF(20, 10, 40, 40)},
        {isQrCode, ZXing::BarcodeFormat::QRCode, QStringLiteral("Confecções Ação Ltda."),
         QRectF(20, 10, 40, 40)},
        {isPDF417, ZXing::BarcodeFormat::PDF417, QStringLiteral("Pedido 1234 - José da Conceição"),
         QRectF(10, 10, 120, 40)},
        {isDataMatrix, ZXing::BarcodeFormat::DataMatrix, QStringLiteral("NF 000123 São Paulo"),
         QRectF(20, 10, 30, 30)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        // GTEST_SKIP ends the whole test, not just this case. DataMatrix is listed last, so the QR
        // and PDF417 cases have already been checked when it fires.
        if (c.kind == isDataMatrix && !dmtx::DmtxLoaded()) GTEST_SKIP() << "libdmtx ausente";
        image(c.kind, c.value, c.rect);
        ASSERT_TRUE(r.PrepareReport());
        const vz::test::DecodedSymbol d = vz::test::decodeSymbol(drawnImage(c.rect), c.format, 1);
        ASSERT_TRUE(d.valid) << d.error;
        // The symbol carries the field's Windows-1252 bytes, so each accented letter decodes as a
        // single byte rather than as UTF-8.
        EXPECT_EQ(d.bytes, text::toWin1252(c.value));
    }
}

TEST_F(Bar2D, PicturesOfEachKind)
{
    // The QR picture of "123": version 1 (21 modules) and a quiet zone of 4 on each side.
    TprImageObjRecVersion v = image(isQrCode, QStringLiteral("123"))->DefVersion();
    std::optional<QImage> pic = BuildImagePicture(v, r);
    ASSERT_TRUE(pic);
    // This is one pixel per module: 21 modules plus 4 + 4 of quiet zone gives 29.
    EXPECT_EQ(pic->size(), QSize(29, 29));

    // PDF417 of an empty text: a picture that draws nothing, so only the fill colour shows.
    TprImageObj* pdf = image(isPDF417, QString(), QRectF(20, 10, 40, 20));
    pdf->DefVersion().FillColor = QColor(Qt::green);
    v = pdf->DefVersion();
    pic = BuildImagePicture(v, r);
    ASSERT_TRUE(pic);
    EXPECT_FALSE(pic->isNull());
    ASSERT_TRUE(r.PrepareReport());
    const QImage drawn = drawnImage(QRectF(20, 10, 40, 20));
    // The empty symbol draws nothing, so the centre of the drawn rectangle shows only the fill
    // colour.
    EXPECT_EQ(drawn.pixelColor(drawn.width() / 2, drawn.height() / 2), QColor(Qt::green));

    // A barcode kind has no effect on a template picture or a file.
    QTemporaryDir dir;
    QImage blue(5, 5, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    ASSERT_TRUE(blue.save(dir.filePath(QStringLiteral("a.png"))));
    TprImageObjRecVersion fromPicture;
    fromPicture.ImageSource = TprImageSource::isPicture;
    fromPicture.Bar2D = isQrCode;
    // With a template picture there is no barcode picture to build; the empty result leaves the
    // object's own picture in use.
    EXPECT_FALSE(BuildImagePicture(fromPicture, r));
    TprImageObjRecVersion fromFile;
    fromFile.ImageSource = TprImageSource::isFileName;
    fromFile.FileName = dir.filePath(QStringLiteral("a.png"));
    fromFile.Bar2D = isQrCode;
    pic = BuildImagePicture(fromFile, r);
    ASSERT_TRUE(pic);
    // The file is loaded as it is, so the picture keeps the 5 x 5 size it was saved with.
    EXPECT_EQ(pic->size(), QSize(5, 5));
}

TEST_F(Bar2D, MissingFieldIsEncodedAsTheMarkedText)
{
    TprImageObj* im = image(isQrCode, QStringLiteral("x"));
    im->DefVersion().DBFieldName = QStringLiteral("QryRelatorio.CLIENTE");
    ASSERT_TRUE(r.PrepareReport());
    const vz::test::DecodedSymbol d =
        vz::test::decodeSymbol(drawnImage(im->Rect), ZXing::BarcodeFormat::QRCode, 1);
    ASSERT_TRUE(d.valid) << d.error;
    // A field the table lacks is not an error. The text produced for the unknown property is what
    // gets encoded and read back.
    EXPECT_EQ(d.bytes, QByteArray("Unknown property [CLIENTE] class [MemTable] [ZORur]"));
}

TEST_F(Bar2D, EncoderErrorsEndThePreparation)
{
    image(isPDF417, QString(5000, u'x'));
    // The 5000 characters are more than PDF417 holds. The exception ends the preparation, and no
    // partial page is kept.
    EXPECT_THROW(r.PrepareReport(), Exception);
    EXPECT_TRUE(r.PreparedPages().empty());
    if (dmtx::DmtxLoaded()) {
        image(isDataMatrix, QString());
        try {
            r.PrepareReport();
            ADD_FAILURE() << "no error";
        } catch (const EDataMatrixException& e) {
            EXPECT_EQ(e.message(), QStringLiteral("The code should contain at least 1 character"));
        }
    }
}

TEST_F(Bar2D, DataMatrixWithoutTheLibraryDrawsTheRedCrossedBox)
{
    dmtx::TDmtxLibrary::ReloadInstanceForTesting("libdmtx-nao-existe.so.0");
    ASSERT_FALSE(dmtx::DmtxLoaded());
    image(isDataMatrix, QStringLiteral("123"), QRectF(20, 10, 30, 30));
    ASSERT_TRUE(r.PrepareReport());
    // No barcode picture is built, and the page is drawn with the red crossed box in its place.
    EXPECT_TRUE(r.PreparedPages()[0].primitives.at(0).image.isNull());
    const QImage drawn = drawnImage(QRectF(20, 10, 30, 30));
    const QPoint centre(drawn.width() / 2, drawn.height() / 2);
    EXPECT_EQ(drawn.pixelColor(centre).red(), 255);
    EXPECT_LT(drawn.pixelColor(centre).green(), 80);
    // Forty pixels right of the centre is off the cross's lines, so the box background shows white
    // there.
    EXPECT_EQ(drawn.pixelColor(centre + QPoint(40, 0)), QColor(Qt::white));
    dmtx::TDmtxLibrary::ReloadInstanceForTesting(dmtx::DefaultLibraryFile);
}

TEST_F(Bar2D, QrCodeInThePdfExportDecodes)
{
    image(isQrCode, QStringLiteral("12.345.678/0001-95"));
    ASSERT_TRUE(r.PrepareReport());
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("qr.pdf"));
    ExportToPdf(r.PreparedPages(), pdf);
    QProcess pp;
    pp.start(QStringLiteral("pdftoppm"),
             {QStringLiteral("-r"), QStringLiteral("150"), QStringLiteral("-png"),
              QStringLiteral("-singlefile"), pdf, dir.filePath(QStringLiteral("p"))});
    // The test is skipped, not failed, when pdftoppm is missing, fails, or takes more than 30
    // seconds.
    if (!pp.waitForFinished(30000) || pp.exitCode() != 0) GTEST_SKIP() << "pdftoppm indisponível";
    const QImage page(dir.filePath(QStringLiteral("p.png")));
    ASSERT_FALSE(page.isNull());
    // The PDF page is rasterised at 150 dpi, half the resolution used for the drawn pages, and the
    // QR code must still decode.
    const vz::test::DecodedSymbol d = vz::test::decodeSymbol(page, ZXing::BarcodeFormat::QRCode, 1);
    ASSERT_TRUE(d.valid) << d.error;
    EXPECT_EQ(d.bytes, QByteArray("12.345.678/0001-95"));
}
