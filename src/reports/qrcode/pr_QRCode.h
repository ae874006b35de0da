#pragma once
// TprQRCode: holds a text and its QR settings, encodes on every change (level L, one segment) and
// paints the symbol, one pixel per module with a white quiet zone, into Bitmap() with Gerar().
#include "reports/qrcode/QREncoder.h"

#include <QByteArray>
#include <QImage>
#include <QString>

namespace vz {

enum class TQRCodeEncoding { qrAuto, qrNumeric, qrAlphanumeric, qrISO88591, qrUTF8NoBOM, qrUTF8BOM };

class TprQRCode {
public:
    TprQRCode();

    const QString& Data() const { return FData; }
    void SetData(const QString& AData);
    TQRCodeEncoding Encoding() const { return FEncoding; }
    void SetEncoding(TQRCodeEncoding AEncoding);
    int QuietZone() const { return FQuietZone; }
    // Values outside 0 to 100 are ignored.
    void SetQuietZone(int AQuietZone);

    // Symbol size plus twice the quiet zone; 0 until the text or encoding is first set.
    int Rows() const;
    int Columns() const;
    // False inside the quiet zone and outside the bordered symbol.
    bool IsBlack(int Row, int Column) const;

    // Paints the bordered symbol into Bitmap(): Rows() x Columns() pixels, black on white.
    void Gerar();
    const QImage& Bitmap() const { return FBitmap; }

    // The encoded symbol without border (empty when the text did not fit version 40).
    const qr::Symbol& Symbol() const;
    // True when the last encoding gave up because the data exceeds the largest symbol.
    bool DataTooLong() const;

    // The mode and bytes `AData` becomes under `AEncoding` (characters the mode cannot hold dropped).
    static qr::Mode ModeFor(const QString& AData, TQRCodeEncoding AEncoding);
    static QByteArray ContentFor(const QString& AData, TQRCodeEncoding AEncoding, qr::Mode AMode);

private:
    // A change marks the symbol for encoding; it is encoded when next read (same results as
    // encoding at once, without encoding twice for a text and an encoding set one after the other).
    void Encode() { FPending = true; }
    void EnsureEncoded() const;

    QString FData;
    TQRCodeEncoding FEncoding = TQRCodeEncoding::qrAuto;
    int FQuietZone = 4;
    mutable bool FPending = false;
    mutable int FRows = 0;
    mutable int FColumns = 0;
    mutable bool FDataTooLong = false;
    mutable qr::Symbol FSymbol;
    QImage FBitmap;
};

} // namespace vz
