#pragma once
// Reading PDF417 symbols back with zxing-cpp.
#include <QByteArray>
#include <QImage>

#include <ReadBarcode.h>

namespace pdf417test {

struct Decoded {
    bool ok = false;
    QByteArray bytes;
    QString ecLevel;
};

// Decodes a symbol bitmap: each pixel becomes `scale` pixels across and `scale * rowHeight` down,
// inside a white margin of `quiet` modules (the bitmap itself has no quiet zone).
inline Decoded decode(const QImage& symbol, int rowHeight, int scale = 2, int quiet = 4)
{
    Decoded d;
    if (symbol.isNull()) return d;
    const QImage src = symbol.convertToFormat(QImage::Format_Grayscale8);
    const int scaleY = scale * rowHeight;
    QImage img(src.width() * scale + 2 * quiet * scale, src.height() * scaleY + 2 * quiet * scale,
               QImage::Format_Grayscale8);
    img.fill(255);
    for (int y = 0; y < img.height(); ++y) {
        uchar* line = img.scanLine(y);
        const int sy = (y - quiet * scale) / scaleY - (y < quiet * scale ? 1 : 0);
        if (sy < 0 || sy >= src.height()) continue;
        const uchar* s = src.constScanLine(sy);
        for (int x = 0; x < img.width(); ++x) {
            const int sx = x / scale - quiet;
            if (sx >= 0 && sx < src.width()) line[x] = s[sx];
        }
    }
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::PDF417);
    const ZXing::ImageView view(img.constBits(), img.width(), img.height(), ZXing::ImageFormat::Lum,
                                static_cast<int>(img.bytesPerLine()));
    const ZXing::Result r = ZXing::ReadBarcode(view, hints);
    if (!r.isValid()) return d;
    d.ok = true;
    d.bytes =
        QByteArray(reinterpret_cast<const char*>(r.bytes().data()), static_cast<qsizetype>(r.bytes().size()));
    d.ecLevel = QString::fromStdString(r.ecLevel());
    return d;
}

} // namespace pdf417test

#include "reports/pdf417/PDF417Encoder.h"

namespace pdf417test {

// The modules of an encoded symbol as an image, one pixel per module and per row.
inline QImage symbolImage(const vz::pdf417::Symbol& sym)
{
    QImage img(sym.moduleColumns, sym.rows, QImage::Format_Grayscale8);
    for (int r = 0; r < sym.rows; ++r) {
        uchar* line = img.scanLine(r);
        for (int c = 0; c < sym.moduleColumns; ++c) line[c] = sym.module(r, c) ? 0 : 255;
    }
    return img;
}

inline QByteArray bytesOf(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values) b.append(static_cast<char>(v));
    return b;
}

} // namespace pdf417test
