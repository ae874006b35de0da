#pragma once
// Decodes a barcode picture with zxing-cpp and returns the symbol's raw data bytes.
#include <QByteArray>
#include <QImage>

#include <ReadBarcode.h>

#include <string>

namespace vz::test {

struct DecodedSymbol {
    bool valid = false;
    QByteArray bytes;
    std::string ecLevel;
    bool mirrored = false;
    std::string error;
};

// `scale` enlarges the picture (nearest pixel) so that one module spans several pixels.
inline DecodedSymbol decodeSymbol(const QImage& image, ZXing::BarcodeFormat format, int scale = 4)
{
    QImage g = image.convertToFormat(QImage::Format_Grayscale8);
    if (scale > 1)
        g = g.scaled(g.width() * scale, g.height() * scale, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    ZXing::ImageView view(g.constBits(), g.width(), g.height(), ZXing::ImageFormat::Lum,
                          int(g.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(format);
    hints.setTryHarder(true);
    hints.setTryRotate(true);
    const ZXing::Result r = ZXing::ReadBarcode(view, hints);
    DecodedSymbol d;
    d.valid = r.isValid();
    const ZXing::ByteArray& b = r.bytes();
    d.bytes = QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
    d.ecLevel = r.ecLevel();
    d.mirrored = r.isMirrored();
    d.error = r.error().msg();
    return d;
}

} // namespace vz::test
