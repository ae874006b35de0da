/*
 * Encodes the control's lines as a PDF417 symbol and turns it into images and drawings. Each
 * setter that changes the encoding calls Encode, which joins the lines with CR LF, converts them
 * to Windows-1252, runs pdf417::encode and copies the resulting bit rows into FSymbol, one pixel
 * per module and per symbol row. GetBitmap scales FSymbol by DotSize and LineHeight into FBitmap.
 * Paint, DrawTo and DrawToRect instead let the painter scale FSymbol, with smoothing off so
 * modules keep sharp edges. Sizes whose rows would overflow int are refused.
 */
#include "reports/pdf417/PDF417BarcodeVCL.h"

#include "platform/text/Exceptions.h"
#include "platform/text/Win1252.h"

#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cstring>
#include <limits>

namespace vz {

namespace {

// Index 0 is white and 1 black, so a set bit from the encoder paints a bar; a null image from a
// failed allocation comes back untouched.
QImage monoImage(int width, int height)
{
    QImage img(width, height, QImage::Format_Mono);
    if (img.isNull()) return img;
    img.setColorCount(2);
    img.setColor(0, qRgb(255, 255, 255));
    img.setColor(1, qRgb(0, 0, 0));
    return img;
}

} // namespace

TPDF417BarcodeVCL::TPDF417BarcodeVCL() : FLines{QStringLiteral("PDF417 BARCODE")}
{
    Encode();
}

void TPDF417BarcodeVCL::SetLines(const QStringList& ALines)
{
    FLines = ALines;
    Encode();
}

QString TPDF417BarcodeVCL::LinesText() const
{
    return FLines.join(QStringLiteral("\r\n"));
}

// A CR LF pair counts as one break, and a trailing break adds no line: "a\r\nb\n" gives "a", "b",
// while "a\n\nb" keeps the empty middle line.
void TPDF417BarcodeVCL::SetLinesText(const QString& AText)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = AText.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = AText[i];
        if (c != u'\r' && c != u'\n') continue;
        lines << AText.mid(start, i - start);
        if (c == u'\r' && i + 1 < n && AText[i + 1] == u'\n') ++i;
        start = i + 1;
    }
    if (start < n) lines << AText.mid(start);
    SetLines(lines);
}

void TPDF417BarcodeVCL::SetErrorLevel(int AValue)
{
    // Out of range is reset to 0, not clamped: 9 becomes 0.
    FErrorLevel = (AValue < 0 || AValue > 8) ? 0 : AValue;
    Encode();
}

void TPDF417BarcodeVCL::SetOptions(TPDF417Options AValue)
{
    FOptions = AValue;
    Encode();
}

void TPDF417BarcodeVCL::SetFixedColumn(int AValue)
{
    FFixedColumn = std::max(0, AValue);
    // Re-encodes only when the option is on; otherwise SetOptions re-encodes once the option is
    // switched on.
    if (FOptions.testFlag(poFixedColumn)) Encode();
}

void TPDF417BarcodeVCL::SetFixedRow(int AValue)
{
    FFixedRow = std::max(0, AValue);
    if (FOptions.testFlag(poFixedRow)) Encode();
}

void TPDF417BarcodeVCL::SetLineHeight(int AValue)
{
    // LineHeight and DotSize only affect drawing, so neither setter re-encodes.
    FLineHeight = (AValue <= 0 || AValue > 10) ? 3 : AValue;
}

void TPDF417BarcodeVCL::SetDotSize(int AValue)
{
    FDotSize = AValue <= 0 ? 1 : AValue;
}

void TPDF417BarcodeVCL::Encode()
{
    const QString text = LinesText();
    // With no text, SymbolBitmap is null, the counts are 0, and every drawing method paints white
    // only or returns false.
    if (text.isEmpty()) {
        FSymbol = QImage();
        FSymbolRows = FSymbolColumns = FSymbolErrorLevel = 0;
        return;
    }
    pdf417::EncodeParams params;
    params.autoErrorLevel = FOptions.testFlag(poAutoErrorLevel);
    params.errorLevel = FErrorLevel;
    const bool fixedCols = FOptions.testFlag(poFixedColumn);
    const bool fixedRows = FOptions.testFlag(poFixedRow);
    params.shape = fixedCols && fixedRows ? pdf417::Shape::FixedRectangle
                   : fixedCols            ? pdf417::Shape::FixedColumns
                   : fixedRows            ? pdf417::Shape::FixedRows
                                          : pdf417::Shape::AspectRatio;
    params.columns = FFixedColumn;
    params.rows = FFixedRow;

    const pdf417::Symbol sym = pdf417::encode(text::toWin1252(text), params);
    // Both exits come before FSymbol is touched, so the previous symbol and counts stay while
    // FLines already holds the new lines.
    if (sym.error == pdf417::eeTextTooBig) throw Exception(QStringLiteral("The text is too big"));
    if (sym.error != pdf417::eeOk) return;

    QImage img = monoImage(sym.moduleColumns, sym.rows);
    // Format_Mono keeps the leftmost pixel in the top bit of each byte, the layout this byte copy
    // expects from the encoder.
    for (int r = 0; r < sym.rows; ++r)
        std::memcpy(img.scanLine(r), sym.bits.constData() + r * sym.bytesPerRow,
                    static_cast<size_t>(sym.bytesPerRow));
    FSymbol = std::move(img);
    FSymbolRows = sym.rows;
    // SymbolColumns is the encoder's data column count; the image width is moduleColumns.
    FSymbolColumns = sym.columns;
    FSymbolErrorLevel = sym.errorLevel;
}

QSize TPDF417BarcodeVCL::ScaledSize() const
{
    if (FSymbol.isNull()) return {};
    const qint64 w = qint64(FSymbol.width()) * FDotSize;
    const qint64 h = qint64(FSymbol.height()) * FLineHeight * FDotSize;
    constexpr qint64 limit = std::numeric_limits<int>::max() / 8; // whole bytes of a row still fit
    if (w > limit || h > limit) return {};
    return {int(w), int(h)};
}

const QImage& TPDF417BarcodeVCL::GetBitmap()
{
    if (FSymbol.isNull()) {
        FBitmap = QImage();
        return FBitmap;
    }
    const QSize size = ScaledSize();
    // A dot size too large for an image gives no bitmap rather than a failed allocation.
    FBitmap = size.isValid() ? monoImage(size.width(), size.height()) : QImage();
    if (FBitmap.isNull()) return FBitmap;
    // Each symbol row covers LineHeight * DotSize output rows: with 3 and 2, rows 0..5 read symbol
    // row 0 and rows 6..11 read row 1.
    const int rowScale = FLineHeight * FDotSize;
    const auto bytes = static_cast<size_t>((size.width() + 7) / 8);
    for (int y = 0; y < size.height(); ++y) {
        const uchar* src = FSymbol.constScanLine(y / rowScale);
        uchar* dst = FBitmap.scanLine(y);
        if (FDotSize == 1) {
            std::memcpy(dst, src, bytes);
            continue;
        }
        std::memset(dst, 0, bytes);
        // Output pixel x takes module x / DotSize. With DotSize 2 and x = 9, sx = 4 is read from
        // bit 3 of source byte 0 and set with mask 0x40 in output byte 1.
        for (int x = 0; x < size.width(); ++x) {
            const int sx = x / FDotSize;
            if ((src[sx >> 3] >> (7 - (sx & 7))) & 1) dst[x >> 3] |= static_cast<uchar>(0x80 >> (x & 7));
        }
    }
    return FBitmap;
}

void TPDF417BarcodeVCL::Paint(QPainter& Canvas)
{
    const QSize size = ScaledSize();
    // The bounds take the scaled size before the white fill, so the fill covers exactly the
    // symbol.
    if (FAutoSize && size.isValid()) FBounds.setSize(size);
    Canvas.fillRect(FBounds, Qt::white);
    if (FSymbol.isNull() || !size.isValid()) return;
    QPoint at = FBounds.topLeft();
    // Centres only when the control is larger in both directions; otherwise the symbol sits at the
    // top-left and the clip cuts what overflows.
    if (FBounds.width() > size.width() && FBounds.height() > size.height())
        at += QPoint((FBounds.width() - size.width()) / 2, (FBounds.height() - size.height()) / 2);
    Canvas.save();
    Canvas.setClipRect(FBounds, Qt::IntersectClip); // a control draws only inside itself
    Canvas.setRenderHint(QPainter::SmoothPixmapTransform, false);
    Canvas.drawImage(QRect(at, size), FSymbol);
    Canvas.restore();
}

bool TPDF417BarcodeVCL::DrawTo(QPainter& DC, int X, int Y, int Zoom, bool AutoZoom)
{
    if (Zoom < 1 || FSymbol.isNull()) return false;
    int z = Zoom;
    // The factor is integer dpi / 96: at 300 dpi it is 3, so Zoom 2 becomes 6; below 192 dpi it
    // stays 1.
    if (AutoZoom && DC.device()) z *= std::max(1, DC.device()->logicalDpiX() / 96);
    if (qint64(FSymbol.height()) * FLineHeight * z > std::numeric_limits<int>::max() / 8 ||
        qint64(FSymbol.width()) * z > std::numeric_limits<int>::max() / 8)
        return false;
    DC.save();
    DC.setRenderHint(QPainter::SmoothPixmapTransform, false);
    DC.drawImage(QRect(X, Y, FSymbol.width() * z, FSymbol.height() * FLineHeight * z), FSymbol);
    DC.restore();
    return true;
}

bool TPDF417BarcodeVCL::DrawToRect(QPainter& DC, const QRect& R, int Zoom, bool AutoZoom)
{
    if (FSymbol.isNull()) return false;
    int z = Zoom;
    // Largest whole zoom that fits: for R 400x300 and a symbol 120 wide with 10 rows at LineHeight
    // 3, z = min(3, 10) = 3. When R is smaller than the symbol, z is 0 and the call returns false.
    if (AutoZoom) z = std::min(R.width() / FSymbol.width(), R.height() / (FSymbol.height() * FLineHeight));
    if (z < 1 || qint64(FSymbol.height()) * FLineHeight * z > std::numeric_limits<int>::max() / 8 ||
        qint64(FSymbol.width()) * z > std::numeric_limits<int>::max() / 8)
        return false;
    const QSize size(FSymbol.width() * z, FSymbol.height() * FLineHeight * z);
    // A given Zoom too large for R gives negative offsets; the clip to R keeps the drawing inside
    // it.
    const QPoint at(R.left() + (R.width() - size.width()) / 2, R.top() + (R.height() - size.height()) / 2);
    DC.save();
    DC.setClipRect(R);
    DC.setRenderHint(QPainter::SmoothPixmapTransform, false);
    DC.drawImage(QRect(at, size), FSymbol);
    DC.restore();
    return true;
}

} // namespace vz
