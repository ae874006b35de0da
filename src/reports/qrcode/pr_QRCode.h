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
    int Rows() const { return FRows; }
    int Columns() const { return FColumns; }
    // False inside the quiet zone and outside the bordered symbol.
    bool IsBlack(int Row, int Column) const;

    // Paints the bordered symbol into Bitmap(): Rows() x Columns() pixels, black on white.
    void Gerar();
    const QImage& Bitmap() const { return FBitmap; }

    // The encoded symbol without border (empty when the text did not fit version 40).
    const qr::Symbol& Symbol() const { return FSymbol; }
    // True when the last encoding gave up because the data exceeds the largest symbol.
    bool DataTooLong() const { return FDataTooLong; }

    // The mode and bytes `AData` becomes under `AEncoding` (characters the mode cannot hold dropped).
    static qr::Mode ModeFor(const QString& AData, TQRCodeEncoding AEncoding);
    static QByteArray ContentFor(const QString& AData, TQRCodeEncoding AEncoding, qr::Mode AMode);

private:
    void Encode();

    QString FData;
    TQRCodeEncoding FEncoding = TQRCodeEncoding::qrAuto;
    int FQuietZone = 4;
    int FRows = 0;
    int FColumns = 0;
    bool FDataTooLong = false;
    qr::Symbol FSymbol;
    QImage FBitmap;
};

} // namespace vz
