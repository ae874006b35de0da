// DataMatrix through libdmtx (module 3, margin 1, ASCII, any shape) by text length:
//   the binding (text to Windows-1252, libdmtx, picture copied into a QImage) against bare libdmtx
//     with the same options whose picture is copied into a plain buffer; target: at most 1.05;
//   zint's DataMatrix of the same bytes, for information only (Debian libzint-dev, used when the
//     benchmark was built with it; scripts/bench-setup.sh installs it): matrix only;
//   a turn by 90 degrees of the largest picture against Qt's turn of the same picture.
// Prints microseconds per symbol and the ratios: median and spread over rounds in alternating
// order after a warm-up.
#include "BenchCompare.h"
#include "platform/text/Win1252.h"
#include "reports/datamatrix/DmtxLibrary.h"
#include "reports/datamatrix/pr_DataMatrixBar.h"

#include <QTransform>

#include <dmtx.h>
#ifdef VZ_BENCH_ZINT
#include <zint.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace vz;

int main()
{
#ifndef VZ_BENCH_ZINT
    std::printf("REFERENCE MISSING: zint was not configured into this build (libzint-dev; "
                "scripts/bench-setup.sh installs it and configures again)\n");
#endif
    if (!dmtx::DmtxLoaded()) {
        std::printf("%s\n", qPrintable(dmtx::TDmtxLibrary::Instance().ErrorMessage()));
        return 1;
    }
    const dmtx::TDmtxEntryPoints& api = dmtx::TDmtxLibrary::Instance().Api();
    TDataMatrixOptions o;
    DataMatrixDefaultOptions(o);
    o.ModuleSize = 3;
    o.MarginSize = 1;
    o.Scheme = 0;
    o.SizeRequest = -1;
    const QString sample = QStringLiteral("Pedido 123456 - Cliente: José da Conceição Ltda.; ");
    int sink = 0;
    QImage largest;
    for (int len : {1, 44, 200, 1000}) {
        QString text;
        while (text.size() < len) text += sample;
        text = text.left(len);
        const QByteArray bytes = text::toWin1252(text);
        const int calls = len > 500 ? 3 : 20;
        QImage bmp;
        auto binding = [&](int) {
            EncodeDataMatrix(text, bmp, o);
            sink += bmp.width();
        };
        std::vector<unsigned char> pixels;
        auto bare = [&](int) {
            DmtxEncode* enc = api.EncodeCreate();
            api.EncodeSetProp(enc, DmtxPropPixelPacking, DmtxPack24bppRGB);
            api.EncodeSetProp(enc, DmtxPropImageFlip, DmtxFlipNone);
            api.EncodeSetProp(enc, DmtxPropRowPadBytes, 0);
            api.EncodeSetProp(enc, DmtxPropMarginSize, o.MarginSize);
            api.EncodeSetProp(enc, DmtxPropModuleSize, o.ModuleSize);
            api.EncodeSetProp(enc, DmtxPropScheme, o.Scheme);
            api.EncodeSetProp(enc, DmtxPropSizeRequest, o.SizeRequest);
            QByteArray in = bytes;
            if (api.EncodeDataMatrix(enc, int(in.size()), reinterpret_cast<unsigned char*>(in.data())) ==
                DmtxFail)
                std::abort();
            const DmtxImage* img = enc->image;
            pixels.resize(size_t(img->rowSizeBytes) * img->height);
            std::memcpy(pixels.data(), img->pxl, pixels.size());
            sink += img->width;
            api.EncodeDestroy(&enc);
        };
        binding(0);
        std::printf("%4d characters, picture %dx%d\n", len, bmp.width(), bmp.height());
        vzbench::compareCalls("  binding / bare libdmtx", calls, binding, bare, 15);
#ifdef VZ_BENCH_ZINT
        auto zint = [&](int) {
            zint_symbol* z = ZBarcode_Create();
            z->symbology = BARCODE_DATAMATRIX;
            z->input_mode = DATA_MODE;
            z->option_3 = DM_SQUARE * 0; // any shape
            if (ZBarcode_Encode(z, reinterpret_cast<const unsigned char*>(bytes.constData()),
                                int(bytes.size())) >= ZINT_ERROR)
                std::abort();
            sink += z->rows;
            ZBarcode_Delete(z);
        };
        vzbench::compareCalls("  (information) bare libdmtx / zint", calls, bare, zint, 9);
#endif
        largest = bmp;
    }
    // A turn by 90 degrees against Qt's own turn of the same RGB picture (the same pixels).
    const QImage rgb = largest.convertToFormat(QImage::Format_RGB888);
    {
        QImage ours = rgb;
        RotateDataMatrixBitmap(90, ours);
        if (ours != rgb.transformed(QTransform().rotate(-90))) std::printf("(the two turns differ)\n");
    }
    std::printf("turn by 90 degrees of %dx%d\n", largest.width(), largest.height());
    vzbench::compareCalls(
        "  binding / bare QImage::transformed", 10,
        [&](int) {
            QImage b = rgb;
            RotateDataMatrixBitmap(90, b);
            sink += b.width();
        },
        [&](int) {
            const QImage b = rgb.transformed(QTransform().rotate(-90));
            sink += b.width();
        },
        15);
    std::printf("(sink %d)\n", sink);
    return 0;
}
