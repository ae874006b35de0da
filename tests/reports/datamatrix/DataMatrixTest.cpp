// DataMatrix pictures through the run-time libdmtx binding, read back with zxing-cpp.
#include "reports/datamatrix/DmtxLibrary.h"
#include "reports/datamatrix/pr_DataMatrixBar.h"
#include "reports/qrcode/ZXingDecode.h"

#include <gtest/gtest.h>

using namespace vz;
using vz::test::decodeSymbol;

namespace {

TDataMatrixOptions reportImageOptions()
{
    TDataMatrixOptions o;
    DataMatrixDefaultOptions(o);
    o.ModuleSize = 3;
    o.MarginSize = 1;
    o.Scheme = 0;
    o.Rotation = 0;
    o.SizeRequest = -1;
    o.Mosaic = 0;
    return o;
}

QString messageOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const EDataMatrixException& e) {
        return e.message();
    }
    return QStringLiteral("<no EDataMatrixException>");
}

bool blackOrWhite(const QImage& img)
{
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = img.pixel(x, y);
            if (p != qRgb(0, 0, 0) && p != qRgb(255, 255, 255)) return false;
        }
    return true;
}

} // namespace

TEST(DataMatrix, DefaultOptions)
{
    TDataMatrixOptions o;
    o.ModuleSize = 1;
    o.Mosaic = 1;
    DataMatrixDefaultOptions(o);
    EXPECT_EQ(o.ModuleSize, 5);
    EXPECT_EQ(o.MarginSize, 10);
    EXPECT_EQ(o.Scheme, -1);
    EXPECT_EQ(o.Rotation, 0);
    EXPECT_EQ(o.SizeRequest, -2);
    EXPECT_EQ(o.Mosaic, 0);
}

// Texts and options encode, read back byte for byte (Windows-1252 bytes for accents and the euro),
// upright and not mirrored, black on white at the expected size.
TEST(DataMatrix, EncodesAndDecodes)
{
    ASSERT_TRUE(dmtx::DmtxLoaded()) << dmtx::TDmtxLibrary::Instance().ErrorMessage().toStdString();
    struct Case {
        const char16_t* text;
        bool report; // report-image options, else the defaults
        QByteArray bytes;
        QSize size; // empty: not checked
    };
    const Case cases[] = {
        {u"A", true, "A", QSize(32, 32)},  // 10 x 10 modules x 3 + 2 x 1
        {u"A", false, "A", QSize(70, 70)}, // 10 x 5 + 2 x 10
        {u"Pedido 123456", true, "Pedido 123456", QSize()},
        {u"ção €", true, "\xE7\xE3o \x80", QSize()},
        {u"0123456789012345678901234567890123456789", false, "0123456789012345678901234567890123456789",
         QSize()},
        {u"Representante: José; Cliente: Conceição Ltda.", false,
         "Representante: Jos\xE9; Cliente: Concei\xE7\xE3o Ltda.", QSize()},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        TDataMatrixOptions o;
        if (c.report) o = reportImageOptions();
        else DataMatrixDefaultOptions(o);
        QImage bmp;
        EncodeDataMatrix(text, bmp, o);
        EXPECT_EQ(bmp.format(), QImage::Format_RGB888);
        EXPECT_EQ(bmp.depth(), 24);
        if (!c.size.isEmpty()) {
            EXPECT_EQ(bmp.size(), c.size);
        }
        EXPECT_TRUE(blackOrWhite(bmp));
        // The margin is white, the corner module of the finder (bottom left) black.
        const int m = o.MarginSize;
        EXPECT_EQ(bmp.pixel(0, 0), qRgb(255, 255, 255));
        EXPECT_EQ(bmp.pixel(m, bmp.height() - 1 - m), qRgb(0, 0, 0));
        const auto d = decodeSymbol(bmp, ZXing::BarcodeFormat::DataMatrix, 2);
        ASSERT_TRUE(d.valid) << d.error;
        EXPECT_EQ(d.bytes, c.bytes);
        EXPECT_FALSE(d.mirrored);
    }
}

TEST(DataMatrix, Rotation)
{
    QImage bmp;
    TDataMatrixOptions o = reportImageOptions();
    o.SizeRequest = 24; // 8 x 18 rectangle: a picture wider than high
    EncodeDataMatrix(QStringLiteral("AB"), bmp, o);
    ASSERT_EQ(bmp.size(), QSize(18 * 3 + 2, 8 * 3 + 2));
    const QImage upright = bmp;
    for (int deg : {0, 90, 180, 270}) {
        SCOPED_TRACE(deg);
        QImage r;
        TDataMatrixOptions ro = o;
        ro.Rotation = deg;
        EncodeDataMatrix(QStringLiteral("AB"), r, ro);
        const int w = upright.width(), h = upright.height();
        ASSERT_EQ(r.size(), (deg == 90 || deg == 270) ? QSize(h, w) : QSize(w, h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                QPoint to(x, y);
                if (deg == 90) to = QPoint(y, w - 1 - x);
                if (deg == 180) to = QPoint(w - 1 - x, h - 1 - y);
                if (deg == 270) to = QPoint(h - 1 - y, x);
                ASSERT_EQ(r.pixel(to), upright.pixel(x, y)) << x << "," << y;
            }
        const auto d = decodeSymbol(r, ZXing::BarcodeFormat::DataMatrix, 3);
        ASSERT_TRUE(d.valid) << d.error;
        EXPECT_EQ(d.bytes, QByteArray("AB"));
    }

    // A 40 x 20 picture turned by 90 degrees is 20 x 40; 45 degrees is refused and leaves it as it was.
    QImage plain(40, 20, QImage::Format_RGB888);
    plain.fill(Qt::white);
    plain.setPixel(39, 0, qRgb(0, 0, 0));
    QImage turned = plain;
    RotateDataMatrixBitmap(90, turned);
    EXPECT_EQ(turned.size(), QSize(20, 40));
    EXPECT_EQ(turned.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(messageOf([&] { RotateDataMatrixBitmap(45, plain); }),
              QStringLiteral("Only 0, 90, 180, and 270 are allowed for rotation"));
    EXPECT_EQ(plain.size(), QSize(40, 20));
    o.Rotation = 45;
    EXPECT_EQ(messageOf([&] { EncodeDataMatrix(QStringLiteral("AB"), bmp, o); }),
              QStringLiteral("Only 0, 90, 180, and 270 are allowed for rotation"));
}

TEST(DataMatrix, Errors)
{
    QImage bmp(5, 5, QImage::Format_RGB888);
    EXPECT_EQ(messageOf([&] { EncodeDataMatrix(QString(), bmp, reportImageOptions()); }),
              QStringLiteral("The code should contain at least 1 character"));
    // More than the largest symbol holds.
    EXPECT_EQ(messageOf([&] { EncodeDataMatrix(QString(3000, u'x'), bmp, reportImageOptions()); }),
              QStringLiteral("Error processing code"));
    // A fixed size too small for the text.
    TDataMatrixOptions small = reportImageOptions();
    small.SizeRequest = 0; // 10 x 10
    EXPECT_EQ(messageOf([&] { EncodeDataMatrix(QStringLiteral("too long for ten by ten"), bmp, small); }),
              QStringLiteral("Error processing code"));
    EXPECT_EQ(bmp.size(), QSize(5, 5)); // untouched by a failed encoding
}

// Only the first 4095 characters are encoded: a mosaic (three symbols in the colour planes) holds a
// text that long, and 5000 characters give the same picture as their first 4095.
TEST(DataMatrix, LongTextIsCut)
{
    QString text;
    for (int i = 0; i < 5000; ++i) text.append(QChar(u'0' + (i * 7) % 10));
    TDataMatrixOptions o = reportImageOptions();
    o.Mosaic = 1;
    o.ModuleSize = 1;
    QImage whole, cut, shorter;
    EncodeDataMatrix(text, whole, o);
    EncodeDataMatrix(text.left(4095), cut, o);
    EncodeDataMatrix(text.left(4094), shorter, o);
    EXPECT_EQ(whole, cut);
    EXPECT_NE(whole, shorter);
    EXPECT_FALSE(blackOrWhite(whole)); // a mosaic is coloured
}

// The library missing, or present without an entry point the encoder calls: a clear message, no call.
TEST(DataMatrix, LibraryNotLoaded)
{
    struct Case {
        const char* file;
        const char* inMessage;
    };
    for (const Case& c :
         {Case{"libdmtx-nao-existe.so.0", "não foi encontrada"}, Case{"libz.so.1", "dmtxEncodeCreate"}}) {
        SCOPED_TRACE(c.file);
        dmtx::TDmtxLibrary::ReloadInstanceForTesting(c.file);
        EXPECT_FALSE(dmtx::DmtxLoaded());
        EXPECT_EQ(dmtx::TDmtxLibrary::Instance().Api().EncodeCreate, nullptr);
        QImage bmp;
        const QString msg =
            messageOf([&] { EncodeDataMatrix(QStringLiteral("A"), bmp, reportImageOptions()); });
        EXPECT_TRUE(msg.contains(QString::fromLatin1(c.file))) << msg.toStdString();
        EXPECT_TRUE(msg.contains(QString::fromUtf8(c.inMessage))) << msg.toStdString();
        EXPECT_TRUE(bmp.isNull());
    }
    dmtx::TDmtxLibrary::ReloadInstanceForTesting(dmtx::DefaultLibraryFile);
    EXPECT_TRUE(dmtx::DmtxLoaded());
    QImage bmp;
    EncodeDataMatrix(QStringLiteral("A"), bmp, reportImageOptions());
    EXPECT_EQ(bmp.size(), QSize(32, 32));
}
