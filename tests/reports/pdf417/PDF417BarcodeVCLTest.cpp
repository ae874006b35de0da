// TPDF417BarcodeVCL: settings, text handling, bitmaps, errors and painting.
#include "reports/pdf417/PDF417BarcodeVCL.h"

#include "platform/text/Exceptions.h"

#include "PDF417TestUtil.h"

#include <QPainter>

#include <gtest/gtest.h>

using pdf417test::decode;
using vz::TPDF417BarcodeVCL;

namespace {

// Decodes the control's output bitmap (rows already LineHeight pixels high).
pdf417test::Decoded decodeBitmap(TPDF417BarcodeVCL& c)
{
    return decode(c.GetBitmap(), 1);
}

// The mid-grey threshold lets one helper read both Format_Mono symbol images and RGB32 canvases.
bool isBlack(const QImage& img, int x, int y)
{
    return qGray(img.pixel(x, y)) < 128;
}

} // namespace

// The symbol is built in the constructor, so a control that was never configured already has a
// bitmap for its default text.
TEST(PDF417BarcodeVCL, FreshControlShowsItsDefaultText)
{
    TPDF417BarcodeVCL c;
    EXPECT_EQ(c.Lines(), QStringList{"PDF417 BARCODE"});
    EXPECT_EQ(c.ErrorLevel(), 3);
    EXPECT_TRUE(c.AutoSize());
    EXPECT_EQ(c.Options(), vz::TPDF417Options(vz::poAutoErrorLevel));
    EXPECT_EQ(c.FixedColumn(), 0);
    EXPECT_EQ(c.FixedRow(), 0);
    EXPECT_EQ(c.LineHeight(), 3);
    EXPECT_EQ(c.DotSize(), 1);

    const QImage& sym = c.SymbolBitmap();
    ASSERT_FALSE(sym.isNull());
    EXPECT_EQ(sym.format(), QImage::Format_Mono);
    // The width is 17 modules per data column plus 69 for the start pattern, the two row
    // indicators and the 18-module stop pattern. With no quiet zone, column 0 is the first bar.
    EXPECT_EQ(sym.width(), 17 * c.SymbolColumns() + 69);
    // The symbol bitmap has one pixel row per symbol row. LineHeight and DotSize are applied only
    // in GetBitmap.
    EXPECT_EQ(sym.height(), c.SymbolRows());
    EXPECT_TRUE(isBlack(sym, 0, 0)) << "start pattern, no quiet zone";
    EXPECT_TRUE(isBlack(sym, sym.width() - 1, 0)) << "stop pattern ends with a bar";
    const auto d = decodeBitmap(c);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.bytes, QByteArray("PDF417 BARCODE"));
}

TEST(PDF417BarcodeVCL, LinesAreJoinedWithCrLfAndConvertedToWindows1252)
{
    struct Case {
        const char* name;
        QStringList lines;
        QByteArray bytes;
    };
    // Lines are joined with CR LF and no trailing break, so an empty middle line gives two CR LF
    // pairs in a row. A character that Windows-1252 lacks becomes '?'.
    const Case cases[] = {
        {"two lines", {"A", "B"}, "A\r\nB"},
        {"empty middle line", {"A", "", "B"}, "A\r\n\r\nB"},
        {"accents and euro", {QString::fromUtf8("Ação €")}, "A\xE7\xE3o \x80"},
        {"no code page byte", {QString::fromUtf8("x\u4E2Dy")}, "x?y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh control for each case keeps the decoded bytes tied to that case's lines alone.
        TPDF417BarcodeVCL ctl;
        ctl.SetLines(c.lines);
        const auto d = decodeBitmap(ctl);
        ASSERT_TRUE(d.ok);
        // Comparing hex strings keeps control bytes and high bytes readable when the comparison
        // fails.
        EXPECT_EQ(d.bytes.toHex(' '), c.bytes.toHex(' '));
    }
}

TEST(PDF417BarcodeVCL, LinesTextSplitsAtEveryLineBreak)
{
    // CR LF, a lone CR and a lone LF each end a line, and a final break adds no empty line. So
    // "\r\n" gives one empty line, "" gives none, and "A\r\rB" keeps the empty line between the
    // two CRs.
    const std::pair<const char*, QStringList> cases[] = {
        {"", {}},
        {"A", {"A"}},
        {"A\r\n", {"A"}},
        {"A\nB", {"A", "B"}},
        {"A\rB\r\nC", {"A", "B", "C"}},
        {"A\r\rB", {"A", "", "B"}},
        {"\r\n", {""}},
    };
    for (const auto& [text, lines] : cases) {
        SCOPED_TRACE(text);
        TPDF417BarcodeVCL c;
        c.SetLinesText(QString::fromLatin1(text));
        EXPECT_EQ(c.Lines(), lines);
    }
    TPDF417BarcodeVCL c;
    c.SetLinesText("A\nB");
    // LinesText always joins with CR LF, whichever breaks were read in.
    EXPECT_EQ(c.LinesText(), "A\r\nB");
}

TEST(PDF417BarcodeVCL, SettingsOutsideTheirRangeTakeTheirDefaults)
{
    TPDF417BarcodeVCL c;
    // The same control is reused, so each setter call replaces the last value. An error level
    // outside 0..8 becomes 0, not the constructor's 3.
    const std::pair<int, int> levels[] = {{9, 0}, {-1, 0}, {8, 8}, {0, 0}, {5, 5}};
    for (auto [in, out] : levels) {
        c.SetErrorLevel(in);
        EXPECT_EQ(c.ErrorLevel(), out) << in;
    }
    // Line heights outside 1..10 become 3.
    const std::pair<int, int> heights[] = {{11, 3}, {0, 3}, {-2, 3}, {10, 10}, {1, 1}};
    for (auto [in, out] : heights) {
        c.SetLineHeight(in);
        EXPECT_EQ(c.LineHeight(), out) << in;
    }
    // Dot sizes below 1 become 1. There is no upper bound: 5000000 is kept later in this file.
    const std::pair<int, int> dots[] = {{0, 1}, {-5, 1}, {4, 4}};
    for (auto [in, out] : dots) {
        c.SetDotSize(in);
        EXPECT_EQ(c.DotSize(), out) << in;
    }
    // Negative fixed columns and rows become 0.
    c.SetFixedColumn(-2);
    EXPECT_EQ(c.FixedColumn(), 0);
    c.SetFixedRow(-1);
    EXPECT_EQ(c.FixedRow(), 0);
}

TEST(PDF417BarcodeVCL, BitmapIsTheSymbolScaledByDotSizeAndLineHeight)
{
    TPDF417BarcodeVCL c;
    c.SetOptions(vz::poAutoErrorLevel | vz::poFixedColumn | vz::poFixedRow);
    c.SetFixedColumn(3);
    c.SetFixedRow(10);
    c.SetLines({"12345"});
    // Three fixed columns give 17 * 3 + 69 = 120 modules. At DotSize 1 and LineHeight 3, ten rows
    // become 120 x 30 pixels.
    ASSERT_EQ(c.SymbolColumns(), 3);
    ASSERT_EQ(c.SymbolRows(), 10);
    // The report images' settings: one pixel per module, three per row.
    const QImage one = c.GetBitmap();
    EXPECT_EQ(one.size(), QSize(120, 30));
    EXPECT_EQ(one.format(), QImage::Format_Mono);

    struct Case {
        int dot, line;
    };
    for (const Case& k : {Case{1, 3}, Case{2, 3}, Case{3, 1}, Case{2, 10}}) {
        SCOPED_TRACE(testing::Message() << "dot " << k.dot << " line " << k.line);
        c.SetDotSize(k.dot);
        c.SetLineHeight(k.line);
        const QImage& sym = c.SymbolBitmap();
        const QImage& bmp = c.GetBitmap();
        ASSERT_EQ(bmp.size(), QSize(120 * k.dot, 10 * k.line * k.dot));
        // Each bitmap pixel must equal the symbol module at (x / dot, y / (line * dot)), so every
        // pixel is a plain copy of one module.
        for (int y = 0; y < bmp.height(); ++y)
            for (int x = 0; x < bmp.width(); ++x)
                ASSERT_EQ(isBlack(bmp, x, y), isBlack(sym, x / k.dot, y / (k.line * k.dot))) << x << "," << y;
        if (k.line >= 3) {
            const auto d = decodeBitmap(c);
            ASSERT_TRUE(d.ok);
            EXPECT_EQ(d.bytes, QByteArray("12345"));
        }
    }
}

TEST(PDF417BarcodeVCL, DotSizeTooLargeForAnImageGivesNoBitmap)
{
    TPDF417BarcodeVCL c;
    c.SetLines({QString(300, 'W')});
    c.SetLineHeight(10);
    c.SetDotSize(5000000);
    EXPECT_EQ(c.DotSize(), 5000000);
    // The dot size is stored, but the scaled image cannot be made, so GetBitmap returns a null
    // image and the symbol itself is kept.
    EXPECT_TRUE(c.GetBitmap().isNull());
    QImage canvas(20, 20, QImage::Format_RGB32);
    canvas.fill(Qt::red);
    c.SetBounds(QRect(0, 0, 10, 10));
    {
        QPainter p(&canvas);
        c.Paint(p); // nothing but the white control
        // A zoom this large also gives nothing to draw, and DrawTo reports false.
        EXPECT_FALSE(c.DrawTo(p, 0, 0, 100000000, false));
    }
    // With no bitmap, AutoSize leaves the 10 x 10 bounds as set. Only that area is painted white;
    // the rest of the canvas stays red.
    EXPECT_EQ(canvas.pixelColor(5, 5), QColor(Qt::white));
    EXPECT_EQ(canvas.pixelColor(15, 15), QColor(Qt::red));
    // Back to a usable size, the same symbol gives its bitmap again.
    c.SetDotSize(1);
    // The symbol kept from before gives, at DotSize 1, its own width and 10 pixel rows per symbol
    // row.
    EXPECT_EQ(c.GetBitmap().size(), QSize(c.SymbolBitmap().width(), c.SymbolBitmap().height() * 10));
}

TEST(PDF417BarcodeVCL, OptionsChooseLevelAndShape)
{
    TPDF417BarcodeVCL c;
    c.SetLines({"Pedido 1187"});
    // Without poFixedColumn the fixed columns are ignored.
    const int columns = c.SymbolColumns();
    c.SetFixedColumn(6);
    EXPECT_EQ(c.SymbolColumns(), columns);
    c.SetOptions(vz::poAutoErrorLevel | vz::poFixedColumn);
    // Changing the options rebuilds the symbol with the FixedColumn value stored earlier.
    EXPECT_EQ(c.SymbolColumns(), 6);
    // SetOptions replaces the whole set, so poFixedColumn and poAutoErrorLevel are dropped here.
    c.SetOptions(vz::poFixedRow);
    c.SetFixedRow(4);
    EXPECT_EQ(c.SymbolRows(), 4);
    // A given level is the least one used; the automatic one follows the data size.
    c.SetOptions({});
    c.SetErrorLevel(6);
    EXPECT_GE(c.SymbolErrorLevel(), 6);
    const auto d = decodeBitmap(c);
    ASSERT_TRUE(d.ok);
    // The decoder must report the level actually encoded, which may be above the 6 that was asked
    // for.
    EXPECT_EQ(d.ecLevel, QString::number(c.SymbolErrorLevel()));
    EXPECT_EQ(d.bytes, QByteArray("Pedido 1187"));
}

TEST(PDF417BarcodeVCL, TextTooBigRaisesAndKeepsThePreviousSymbol)
{
    TPDF417BarcodeVCL c;
    c.SetLines({"anterior"});
    // A deep copy of the symbol from before the failing calls, compared after each exception.
    const QImage before = c.SymbolBitmap().copy();
    for (int size : {5421, 1851}) { // over the byte limit; over the symbol's capacity
        SCOPED_TRACE(size);
        // SetLines must throw, and both the symbol and the output bitmap must still hold
        // "anterior".
        try {
            c.SetLines({QString(size, 'Z')});
            FAIL() << "no exception";
        } catch (const vz::Exception& e) {
            EXPECT_EQ(e.message(), "The text is too big");
        }
        EXPECT_EQ(c.SymbolBitmap(), before);
        const auto d = decodeBitmap(c);
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.bytes, QByteArray("anterior"));
    }
    // The largest text of capitals still fits.
    c.SetLines({QString(1850, 'Z')});
    const auto d = decodeBitmap(c);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.bytes, QByteArray(1850, 'Z'));
}

TEST(PDF417BarcodeVCL, EmptyTextEmptiesTheSymbol)
{
    // An empty list and a single empty line both give no bytes, which leaves no symbol and zero
    // rows.
    for (const QStringList& lines : {QStringList{}, QStringList{""}}) {
        TPDF417BarcodeVCL c;
        c.SetLines(lines);
        EXPECT_TRUE(c.SymbolBitmap().isNull());
        EXPECT_TRUE(c.GetBitmap().isNull());
        EXPECT_EQ(c.SymbolRows(), 0);

        QImage canvas(50, 40, QImage::Format_RGB32);
        canvas.fill(Qt::red);
        c.SetBounds(QRect(5, 5, 20, 10));
        {
            QPainter p(&canvas);
            c.Paint(p);
        }
        EXPECT_EQ(canvas.pixelColor(10, 10), QColor(Qt::white)) << "the control is filled white";
        EXPECT_EQ(canvas.pixelColor(30, 30), QColor(Qt::red)) << "nothing outside it";
        // There is no bitmap to size to, so the bounds stay as set even with AutoSize on.
        EXPECT_EQ(c.BoundsRect(), QRect(5, 5, 20, 10));
        QPainter p(&canvas);
        // DrawTo returns false when there is nothing to draw.
        EXPECT_FALSE(c.DrawTo(p, 0, 0, 1, false));
    }
}

TEST(PDF417BarcodeVCL, PaintPlacesTheSymbol)
{
    TPDF417BarcodeVCL c;
    c.SetLines({"AB"});
    // At DotSize 2 each module becomes a 2 x 2 block. The expected pixels come from the control's
    // own bitmap, converted to RGB32 so that colours compare directly.
    c.SetDotSize(2);
    const QImage bmp = c.GetBitmap().convertToFormat(QImage::Format_RGB32);
    const QSize size = bmp.size();

    struct Case {
        const char* name;
        bool autoSize;
        QRect bounds;
        QRect expectedBounds;
        QPoint symbolAt;
    };
    // In the centred case the bounds are 40 wider and 20 taller than the bitmap, so it sits at (10
    // + 20, 20 + 10) = (30, 30). A narrower control gets no centring: the symbol sits at the
    // corner and is clipped to the bounds.
    const Case cases[] = {
        {"auto size takes the symbol's size", true, QRect(7, 9, 10, 10), QRect(QPoint(7, 9), size),
         QPoint(7, 9)},
        {"larger control centres it", false, QRect(10, 20, size.width() + 40, size.height() + 20),
         QRect(10, 20, size.width() + 40, size.height() + 20), QPoint(30, 30)},
        {"narrower control draws at the corner", false, QRect(4, 6, size.width() - 10, size.height() + 50),
         QRect(4, 6, size.width() - 10, size.height() + 50), QPoint(4, 6)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        c.SetAutoSize(k.autoSize);
        c.SetBounds(k.bounds);
        QImage canvas(size.width() + 100, size.height() + 100, QImage::Format_RGB32);
        canvas.fill(Qt::red);
        {
            QPainter p(&canvas);
            c.Paint(p);
        }
        EXPECT_EQ(c.BoundsRect(), k.expectedBounds);
        const QRect visible = k.expectedBounds;
        // Every canvas pixel is checked. Outside the bounds stays red; inside, a pixel is either
        // the symbol pixel at offset s or white background.
        for (int y = 0; y < canvas.height(); ++y) {
            for (int x = 0; x < canvas.width(); ++x) {
                const QPoint s(x - k.symbolAt.x(), y - k.symbolAt.y());
                QColor want = Qt::red;
                if (visible.contains(x, y))
                    want = QRect(QPoint(0, 0), size).contains(s) ? bmp.pixelColor(s) : QColor(Qt::white);
                ASSERT_EQ(canvas.pixelColor(x, y), want) << x << "," << y;
            }
        }
    }
}

TEST(PDF417BarcodeVCL, DrawToAndDrawToRect)
{
    TPDF417BarcodeVCL c;
    c.SetLines({"Zoom"});
    const QImage& sym = c.SymbolBitmap();
    const int w = sym.width(), h = sym.height() * c.LineHeight();
    QImage canvas(4 * w + 40, 4 * h + 40, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter p(&canvas);
    // Zoom 0 draws nothing. A rectangle one pixel narrower than the zoom 1 symbol fits no zoom,
    // and both calls report false.
    EXPECT_FALSE(c.DrawTo(p, 0, 0, 0, false));
    EXPECT_FALSE(c.DrawToRect(p, QRect(0, 0, w - 1, h), 1, true)) << "no zoom fits";
    // At zoom 2 each module is 2 pixels wide and 2 * LineHeight pixels high, drawn from (3, 5).
    ASSERT_TRUE(c.DrawTo(p, 3, 5, 2, false));
    p.end();
    for (int y = 0; y < 2 * h; ++y)
        for (int x = 0; x < 2 * w; ++x)
            ASSERT_EQ(isBlack(canvas, 3 + x, 5 + y), isBlack(sym, x / 2, y / (2 * c.LineHeight())))
                << x << "," << y;
    // The pixels just left of and just right of the drawn area stay white, so nothing is drawn
    // outside the zoomed symbol.
    EXPECT_FALSE(isBlack(canvas, 2, 5));
    EXPECT_FALSE(isBlack(canvas, 3 + 2 * w, 5));

    // The largest zoom that fits the rectangle (3), centred.
    canvas.fill(Qt::white);
    QPainter q(&canvas);
    // The width 3w + 11 takes zoom 3 but not 4, while the height alone would allow 4. The width
    // sets the zoom, leaving offsets of 11 / 2 = 5 and h / 2.
    const QRect r(0, 0, 3 * w + 11, 4 * h);
    ASSERT_TRUE(c.DrawToRect(q, r, 1, true));
    q.end();
    const QPoint at((r.width() - 3 * w) / 2, (r.height() - 3 * h) / 2);
    for (int y = 0; y < 3 * h; y += 2)
        for (int x = 0; x < 3 * w; ++x)
            ASSERT_EQ(isBlack(canvas, at.x() + x, at.y() + y), isBlack(sym, x / 3, y / (3 * c.LineHeight())));
    // The decoder reads the centred zoom 3 region cut out of the canvas.
    const auto d = decode(canvas.copy(at.x(), at.y(), 3 * w, 3 * h), 1, 1);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.bytes, QByteArray("Zoom"));
}
