#include "reports/qrcode/pr_QRCode.h"

#include <algorithm>

namespace vz {

namespace {

bool isAsciiDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}
bool isAlnum(QChar c)
{
    return c.unicode() < 128 && qr::isAlphanumericChar(char(c.unicode()));
}

} // namespace

TprQRCode::TprQRCode() : FBitmap(0, 0, QImage::Format_RGB32) {}

void TprQRCode::SetData(const QString& AData)
{
    if (AData == FData) return;
    FData = AData;
    Encode();
}

void TprQRCode::SetEncoding(TQRCodeEncoding AEncoding)
{
    if (AEncoding == FEncoding) return;
    FEncoding = AEncoding;
    Encode();
}

void TprQRCode::SetQuietZone(int AQuietZone)
{
    if (AQuietZone < 0 || AQuietZone > 100 || AQuietZone == FQuietZone) return;
    FQuietZone = AQuietZone;
    Encode();
}

qr::Mode TprQRCode::ModeFor(const QString& AData, TQRCodeEncoding AEncoding)
{
    switch (AEncoding) {
    case TQRCodeEncoding::qrNumeric: return qr::Mode::Numeric;
    case TQRCodeEncoding::qrAlphanumeric: return qr::Mode::Alphanumeric;
    case TQRCodeEncoding::qrISO88591:
    case TQRCodeEncoding::qrUTF8NoBOM:
    case TQRCodeEncoding::qrUTF8BOM: return qr::Mode::Byte;
    case TQRCodeEncoding::qrAuto: break;
    }
    if (!AData.isEmpty() && std::all_of(AData.begin(), AData.end(), isAsciiDigit)) return qr::Mode::Numeric;
    if (std::all_of(AData.begin(), AData.end(), isAlnum)) return qr::Mode::Alphanumeric;
    return qr::Mode::Byte;
}

QByteArray TprQRCode::ContentFor(const QString& AData, TQRCodeEncoding AEncoding, qr::Mode AMode)
{
    QByteArray out;
    switch (AMode) {
    case qr::Mode::Numeric:
        for (QChar c : AData)
            if (isAsciiDigit(c)) out.append(char(c.unicode()));
        return out;
    case qr::Mode::Alphanumeric:
        for (QChar c : AData)
            if (isAlnum(c)) out.append(char(c.unicode()));
        return out;
    case qr::Mode::Byte: break;
    }
    bool latin1 = AEncoding == TQRCodeEncoding::qrISO88591;
    if (AEncoding == TQRCodeEncoding::qrAuto)
        latin1 = std::all_of(AData.begin(), AData.end(), [](QChar c) { return c.unicode() < 256; });
    if (latin1) {
        for (QChar c : AData)
            if (c.unicode() < 256) out.append(char(c.unicode()));
        return out;
    }
    if (AEncoding == TQRCodeEncoding::qrUTF8BOM) out = QByteArray("\xEF\xBB\xBF", 3);
    return out + AData.toUtf8();
}

void TprQRCode::EnsureEncoded() const
{
    if (!FPending) return;
    const qr::Mode mode = ModeFor(FData, FEncoding);
    FSymbol = qr::encodeSegment(mode, ContentFor(FData, FEncoding, mode), qr::EccLevel::L);
    FDataTooLong = FSymbol.isEmpty();
    FRows = FColumns = FSymbol.size + 2 * FQuietZone;
    FPending = false;
}

int TprQRCode::Rows() const
{
    EnsureEncoded();
    return FRows;
}

int TprQRCode::Columns() const
{
    EnsureEncoded();
    return FColumns;
}

const qr::Symbol& TprQRCode::Symbol() const
{
    EnsureEncoded();
    return FSymbol;
}

bool TprQRCode::DataTooLong() const
{
    EnsureEncoded();
    return FDataTooLong;
}

bool TprQRCode::IsBlack(int Row, int Column) const
{
    EnsureEncoded();
    const int n = FSymbol.size;
    if (Row < FQuietZone || Column < FQuietZone || Row >= n + FQuietZone || Column >= n + FQuietZone)
        return false;
    return FSymbol.module(Row - FQuietZone, Column - FQuietZone);
}

void TprQRCode::Gerar()
{
    EnsureEncoded();
    QImage img(FColumns, FRows, QImage::Format_RGB32);
    img.fill(Qt::white);
    const QRgb black = qRgb(0, 0, 0);
    for (int y = 0; y < FRows; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < FColumns; ++x)
            if (IsBlack(y, x)) line[x] = black;
    }
    FBitmap = img;
}

} // namespace vz
