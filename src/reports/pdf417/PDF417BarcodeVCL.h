#pragma once
// TPDF417BarcodeVCL: holds a text and the PDF417 settings, encodes on every change and offers the
// symbol as a one-bit bitmap. A graphic control: it has a size and paints onto its owner's
// painter, it is not a window of its own.
#include "reports/pdf417/PDF417Encoder.h"

#include <QFlags>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QStringList>

class QPainter;

namespace vz {

enum TPDF417Option {
    poAutoErrorLevel = 0x1,
    poFixedColumn = 0x2,
    poFixedRow = 0x4,
};
Q_DECLARE_FLAGS(TPDF417Options, TPDF417Option)
Q_DECLARE_OPERATORS_FOR_FLAGS(TPDF417Options)

class TPDF417BarcodeVCL {
public:
    // Starts with the line "PDF417 BARCODE" already encoded.
    TPDF417BarcodeVCL();

    // ---- text: the lines joined with CR LF, no break after the last one ----
    const QStringList& Lines() const { return FLines; }
    // Encodes again; raises vz::Exception("The text is too big") and keeps the previous symbol
    // when the text does not fit (the lines are taken all the same).
    void SetLines(const QStringList& ALines);
    // The lines as one text, and setting them from a text split at CR LF, CR or LF.
    QString LinesText() const;
    void SetLinesText(const QString& AText);

    // ---- settings ----
    int ErrorLevel() const { return FErrorLevel; }
    void SetErrorLevel(int AValue); // outside 0..8 becomes 0; encodes again
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool AValue) { FAutoSize = AValue; }
    TPDF417Options Options() const { return FOptions; }
    void SetOptions(TPDF417Options AValue); // encodes again
    int FixedColumn() const { return FFixedColumn; }
    void SetFixedColumn(int AValue); // negative becomes 0; encodes again under poFixedColumn
    int FixedRow() const { return FFixedRow; }
    void SetFixedRow(int AValue); // negative becomes 0; encodes again under poFixedRow
    int LineHeight() const { return FLineHeight; }
    void SetLineHeight(int AValue); // 0 or less, or above 10, becomes 3
    int DotSize() const { return FDotSize; }
    void SetDotSize(int AValue); // 0 or less becomes 1

    // ---- the symbol ----
    // One pixel per module across and per symbol row; black bars on white. Null when the text is empty.
    const QImage& SymbolBitmap() const { return FSymbol; }
    // Rows and data columns of the current symbol (0 when empty), and its error-correction level.
    int SymbolRows() const { return FSymbolRows; }
    int SymbolColumns() const { return FSymbolColumns; }
    int SymbolErrorLevel() const { return FSymbolErrorLevel; }
    // The symbol scaled to (width * DotSize) x (rows * LineHeight * DotSize); owned by the control.
    const QImage& GetBitmap();
    const QImage& Bitmap() { return GetBitmap(); }

    // ---- as a control ----
    QRect BoundsRect() const { return FBounds; }
    void SetBounds(const QRect& R) { FBounds = R; }
    int Width() const { return FBounds.width(); }
    int Height() const { return FBounds.height(); }
    // Fills the control white and draws the symbol: centred when the control is larger in both
    // directions, else at its top-left corner. With AutoSize the control first takes the symbol's size.
    void Paint(QPainter& Canvas);
    // Draw the symbol on a device: each module Zoom pixels wide and the rows LineHeight * Zoom high
    // (AutoZoom multiplies the zoom by the device's resolution over 96 dpi); False when Zoom < 1 or
    // nothing is encoded. DrawToRect centres the symbol in R; with AutoZoom the zoom becomes the
    // largest that fits R.
    bool DrawTo(QPainter& DC, int X, int Y, int Zoom, bool AutoZoom);
    bool DrawToRect(QPainter& DC, const QRect& R, int Zoom, bool AutoZoom);

private:
    QSize ScaledSize() const;
    void Encode();

    QStringList FLines;
    int FErrorLevel = 3;
    bool FAutoSize = true;
    TPDF417Options FOptions = poAutoErrorLevel;
    int FFixedColumn = 0;
    int FFixedRow = 0;
    int FLineHeight = 3;
    int FDotSize = 1;
    QRect FBounds;
    QImage FSymbol;
    QImage FBitmap;
    int FSymbolRows = 0;
    int FSymbolColumns = 0;
    int FSymbolErrorLevel = 0;
};

} // namespace vz
