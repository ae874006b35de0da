#include "reports/datamatrix/pr_DataMatrixBar.h"

#include "platform/text/Win1252.h"
#include "reports/datamatrix/DmtxLibrary.h"

#include <dmtx.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace vz {

static_assert(DmtxPropPixelPacking == 302 && DmtxPropImageFlip == 307 && DmtxPropRowPadBytes == 305);
static_assert(DmtxPropMarginSize == 102 && DmtxPropModuleSize == 103 && DmtxPropScheme == 100 &&
              DmtxPropSizeRequest == 101 && DmtxPack24bppRGB == 500);

namespace {

constexpr int kMaxChars = 4095;

// Releases the encoder on every way out.
struct EncoderGuard {
    const dmtx::TDmtxEntryPoints& api;
    DmtxEncode* enc;
    ~EncoderGuard()
    {
        if (enc) api.EncodeDestroy(&enc);
    }
};

} // namespace

void DataMatrixDefaultOptions(TDataMatrixOptions& Options)
{
    Options = TDataMatrixOptions{};
}

void EncodeDataMatrix(const QString& Text, QImage& Bitmap, TDataMatrixOptions Options)
{
    if (Text.isEmpty())
        throw EDataMatrixException(QStringLiteral("The code should contain at least 1 character"));
    const dmtx::TDmtxLibrary& lib = dmtx::TDmtxLibrary::Instance();
    if (!lib.Loaded()) throw EDataMatrixException(lib.ErrorMessage());
    const dmtx::TDmtxEntryPoints& api = lib.Api();

    EncoderGuard guard{api, api.EncodeCreate()};
    if (!guard.enc) throw EDataMatrixException(QStringLiteral("Error processing code"));
    api.EncodeSetProp(guard.enc, DmtxPropPixelPacking, DmtxPack24bppRGB);
    api.EncodeSetProp(guard.enc, DmtxPropImageFlip, DmtxFlipNone);
    api.EncodeSetProp(guard.enc, DmtxPropRowPadBytes, 0);
    api.EncodeSetProp(guard.enc, DmtxPropMarginSize, Options.MarginSize);
    api.EncodeSetProp(guard.enc, DmtxPropModuleSize, Options.ModuleSize);
    api.EncodeSetProp(guard.enc, DmtxPropScheme, Options.Scheme);
    api.EncodeSetProp(guard.enc, DmtxPropSizeRequest, Options.SizeRequest);

    // Zero-terminated buffer of at most 4095 single-byte characters.
    const QByteArray bytes = text::toWin1252(QStringView(Text).left(kMaxChars));
    std::vector<unsigned char> buffer(kMaxChars + 1, 0);
    const int length = int(std::min<qsizetype>(bytes.size(), kMaxChars));
    std::memcpy(buffer.data(), bytes.constData(), size_t(length));

    const unsigned int ok = Options.Mosaic == 1 ? api.EncodeDataMosaic(guard.enc, length, buffer.data())
                                                : api.EncodeDataMatrix(guard.enc, length, buffer.data());
    if (ok == DmtxFail || !guard.enc->image || !guard.enc->image->pxl)
        throw EDataMatrixException(QStringLiteral("Error processing code"));

    const DmtxImage* img = guard.enc->image;
    QImage out(img->width, img->height, QImage::Format_RGB888);
    if (out.isNull()) throw EDataMatrixException(QStringLiteral("Error processing code"));
    // Copy no more than a scan line holds, whatever the row padding.
    const int rowBytes = std::min<int>(img->rowSizeBytes, int(out.bytesPerLine()));
    for (int y = 0; y < img->height; ++y)
        std::memcpy(out.scanLine(y), img->pxl + size_t(y) * size_t(img->rowSizeBytes), size_t(rowBytes));
    Bitmap = out;

    if (Options.Rotation != 0) RotateDataMatrixBitmap(Options.Rotation, Bitmap);
}

void RotateDataMatrixBitmap(int Degrees, QImage& Bitmap)
{
    if (Degrees != 0 && Degrees != 90 && Degrees != 180 && Degrees != 270)
        throw EDataMatrixException(QStringLiteral("Only 0, 90, 180, and 270 are allowed for rotation"));
    const QImage src =
        Bitmap.format() == QImage::Format_RGB888 ? Bitmap : Bitmap.convertToFormat(QImage::Format_RGB888);
    const int w = src.width(), h = src.height();
    if (Degrees == 0) {
        Bitmap = src;
        return;
    }
    const bool swap = Degrees == 90 || Degrees == 270;
    QImage dst(swap ? h : w, swap ? w : h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y) {
        const uchar* s = src.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            int dx = 0, dy = 0;
            switch (Degrees) {
            case 90:
                dx = y;
                dy = w - 1 - x;
                break;
            case 180:
                dx = w - 1 - x;
                dy = h - 1 - y;
                break;
            case 270:
                dx = h - 1 - y;
                dy = x;
                break;
            }
            std::memcpy(dst.scanLine(dy) + 3 * dx, s + 3 * x, 3);
        }
    }
    Bitmap = dst;
}

} // namespace vz
