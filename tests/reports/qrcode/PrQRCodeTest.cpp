// TprQRCode: modes and bytes chosen from the text, sizes, quiet zone, the painted bitmap.
#include "reports/qrcode/ZXingDecode.h"
#include "reports/qrcode/pr_QRCode.h"

#include <gtest/gtest.h>

using namespace vz;
using vz::test::decodeSymbol;

namespace {

// Every TprQRCode test here expects the decoder to report error correction level L, so changing
// the object's level fails each caller at this point.
QByteArray decodeBitmap(const TprQRCode& q)
{
    const auto d = decodeSymbol(q.Bitmap(), ZXing::BarcodeFormat::QRCode);
    EXPECT_TRUE(d.valid) << d.error;
    EXPECT_EQ(d.ecLevel, "L");
    return d.bytes;
}

} // namespace

TEST(TprQRCode, ModesAndBytes)
{
    using E = TQRCodeEncoding;
    // One row per text: the encoding setting, the mode Symbol() must report and the exact bytes
    // read back. Characters the mode or code page cannot carry are dropped, as "12a3" in numeric
    // mode yields "123".
    struct Case {
        const char16_t* text;
        E encoding;
        qr::Mode mode;
        QByteArray bytes;
    };
    // In qrAuto, text that fits Latin-1 is sent one byte per character, while a euro sign switches
    // the whole text to UTF-8. Under ISO-8859-1 the euro sign is simply lost.
    const Case cases[] = {
        {u"12345", E::qrAuto, qr::Mode::Numeric, "12345"},
        {u"HELLO WORLD $%*+-./:", E::qrAuto, qr::Mode::Alphanumeric, "HELLO WORLD $%*+-./:"},
        {u"Hello", E::qrAuto, qr::Mode::Byte, "Hello"},
        {u"Preço à vista", E::qrAuto, qr::Mode::Byte, "Pre\xE7o \xE0 vista"},
        {u"Preço 10 €", E::qrAuto, qr::Mode::Byte, "Pre\xC3\xA7o 10 \xE2\x82\xAC"},
        {u"12a3", E::qrNumeric, qr::Mode::Numeric, "123"},
        {u"ab-C 0x", E::qrAlphanumeric, qr::Mode::Alphanumeric, "-C 0"},
        {u"123", E::qrISO88591, qr::Mode::Byte, "123"},
        {u"ção", E::qrISO88591, qr::Mode::Byte, "\xE7\xE3o"},
        {u"Preço 10 €", E::qrISO88591, qr::Mode::Byte, "Pre\xE7o 10 "},
        {u"\u0080\u009F\u00FF", E::qrISO88591, qr::Mode::Byte, "\x80\x9F\xFF"},
        {u"ção", E::qrUTF8NoBOM, qr::Mode::Byte, "\xC3\xA7\xC3\xA3o"},
        {u"ção", E::qrUTF8BOM, qr::Mode::Byte, "\xEF\xBB\xBF\xC3\xA7\xC3\xA3o"},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        TprQRCode q;
        q.SetData(text);
        q.SetEncoding(c.encoding);
        // Gerar is called before the bitmap is decoded, and Symbol() is read afterwards.
        q.Gerar();
        EXPECT_EQ(q.Symbol().mode, c.mode);
        EXPECT_EQ(decodeBitmap(q), c.bytes);
    }
}

// The report images' sequence for the text 123: version 1 in byte mode, 21 + 2 x 4 pixels square.
TEST(TprQRCode, ReportImageSequence)
{
    TprQRCode q;
    // A fresh object has no symbol, so its size reads as zero.
    EXPECT_EQ(q.Rows(), 0);
    EXPECT_EQ(q.Columns(), 0);
    q.SetData(QStringLiteral("123"));
    // SetData alone already encodes: the mode is known before Gerar is called.
    EXPECT_EQ(q.Symbol().mode, qr::Mode::Numeric);
    q.SetEncoding(TQRCodeEncoding::qrISO88591);
    q.SetQuietZone(4);
    q.Gerar();
    EXPECT_EQ(q.Symbol().version, 1);
    EXPECT_EQ(q.Symbol().mode, qr::Mode::Byte);
    // 29 = 21 modules of version 1 plus the 4-module quiet zone on both sides. Switching to
    // ISO-8859-1 re-encoded the digits in byte mode.
    EXPECT_EQ(q.Rows(), 29);
    EXPECT_EQ(q.Columns(), 29);
    EXPECT_EQ(q.Bitmap().size(), QSize(29, 29));
    EXPECT_EQ(decodeBitmap(q), QByteArray("123"));

    // Every pixel is black exactly where IsBlack says so (x = column, y = row).
    const QImage& img = q.Bitmap();
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            ASSERT_EQ(img.pixel(x, y) == qRgb(0, 0, 0), q.IsBlack(y, x)) << x << "," << y;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            ASSERT_TRUE(img.pixel(x, y) == qRgb(0, 0, 0) || img.pixel(x, y) == qRgb(255, 255, 255));
}

TEST(TprQRCode, IsBlackAndQuietZone)
{
    TprQRCode q;
    q.SetData(QStringLiteral("ABC"));
    // Without SetQuietZone the quiet zone is 4, so the 21-module symbol spans 29.
    ASSERT_EQ(q.Rows(), 29);
    struct Case {
        int row, col;
        bool black;
    };
    // With the 4-module margin, (4,4), (4,24) and (24,4) are the outer corners of the three
    // finders and (5,5) is a light ring module. (6,6) and (10,10) are dark modules of the top-left
    // finder, (24,25) and beyond lie in the margin, and out-of-range coordinates read as light.
    for (const Case& c :
         {Case{0, 0, false}, Case{3, 4, false}, Case{4, 4, true}, Case{5, 5, false}, Case{6, 6, true},
          Case{4, 24, true}, Case{24, 4, true}, Case{10, 10, true}, Case{24, 25, false}, Case{25, 25, false},
          Case{28, 28, false}, Case{29, 10, false}, Case{-1, 5, false}, Case{10, 100, false}})
        EXPECT_EQ(q.IsBlack(c.row, c.col), c.black) << c.row << "," << c.col;

    // Only 0 to 100 are accepted; other values leave the previous quiet zone.
    q.SetQuietZone(101); // ignored
    EXPECT_EQ(q.QuietZone(), 4);
    q.SetQuietZone(-1); // ignored
    EXPECT_EQ(q.QuietZone(), 4);
    q.SetQuietZone(0);
    q.Gerar();
    EXPECT_EQ(q.Rows(), 21);
    EXPECT_EQ(q.Bitmap().size(), QSize(21, 21));
    // With no margin, the top-left finder corner is the bitmap's first pixel.
    EXPECT_TRUE(q.IsBlack(0, 0));
    EXPECT_EQ(q.Bitmap().pixel(0, 0), qRgb(0, 0, 0));
    q.SetQuietZone(100);
    // Rows follows the quiet zone at once: 21 + 2 x 100.
    EXPECT_EQ(q.Rows(), 221);
    q.Gerar();
    EXPECT_EQ(decodeBitmap(q), QByteArray("ABC"));
}

// An empty text encodes only once something changes; writing the same text again changes nothing.
TEST(TprQRCode, EmptyTextAndUnchangedWrites)
{
    TprQRCode q;
    // Neither write counts as a change, so Rows stays 0 and Gerar has nothing to paint.
    q.SetData(QString());
    q.SetData(QStringLiteral(""));
    EXPECT_EQ(q.Rows(), 0);
    q.Gerar();
    EXPECT_TRUE(q.Bitmap().isNull() || q.Bitmap().size() == QSize(0, 0));

    q.SetEncoding(TQRCodeEncoding::qrISO88591); // encodes the empty text
    EXPECT_EQ(q.Symbol().version, 1);
    EXPECT_EQ(q.Rows(), 29);
    q.Gerar();
    // The empty symbol still decodes, to zero bytes.
    const auto d = decodeSymbol(q.Bitmap(), ZXing::BarcodeFormat::QRCode);
    EXPECT_TRUE(d.valid) << d.error;
    EXPECT_TRUE(d.bytes.isEmpty());

    TprQRCode r;
    r.SetQuietZone(0); // a change of the quiet zone encodes too
    EXPECT_EQ(r.Rows(), 21);
}

// 2953 Latin-1 bytes fill version 40; one more gives no symbol and a white quiet zone only.
TEST(TprQRCode, LargestTextAndBeyond)
{
    QString text;
    // Characters 0xA0 to 0xFF in turn are each one byte in ISO-8859-1, so 2953 characters make
    // 2953 bytes.
    for (int i = 0; i < 2953; ++i) text.append(QChar(0xA0 + i % 96));
    TprQRCode q;
    q.SetEncoding(TQRCodeEncoding::qrISO88591);
    q.SetData(text);
    EXPECT_FALSE(q.DataTooLong());
    EXPECT_EQ(q.Symbol().version, 40);
    // 177 = 17 + 4 x 40 modules, plus 4 modules of quiet zone on each side.
    EXPECT_EQ(q.Rows(), 177 + 8);
    q.Gerar();
    const auto d = decodeSymbol(q.Bitmap(), ZXing::BarcodeFormat::QRCode, 3);
    ASSERT_TRUE(d.valid) << d.error;
    EXPECT_EQ(d.bytes, text.toLatin1());

    q.SetData(text + QChar(u'x'));
    EXPECT_TRUE(q.DataTooLong());
    EXPECT_TRUE(q.Symbol().isEmpty());
    // With no symbol only the quiet zone is left: 2 x 4 = 8 pixels a side.
    EXPECT_EQ(q.Rows(), 8);
    EXPECT_EQ(q.Columns(), 8);
    q.Gerar();
    const QImage& img = q.Bitmap();
    ASSERT_EQ(img.size(), QSize(8, 8));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(img.pixel(x, y), qRgb(255, 255, 255));

    // Characters dropped by the encoding do not count: 2953 bytes plus a euro sign still fit.
    q.SetData(text + QChar(0x20AC));
    EXPECT_FALSE(q.DataTooLong());
    EXPECT_EQ(q.Symbol().version, 40);
}
