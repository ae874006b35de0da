// PDF417 of a 300-byte text (default control settings: automatic level, shape by aspect ratio, one
// pixel per module, rows three pixels high):
//   encoding to module rows (codewords, error correction, rows) against zint's PDF417 of the same
//     bytes at the same level and columns, measured in the same process (Debian libzint-dev, used
//     when the benchmark was built with it; scripts/bench-setup.sh installs it);
//   the report image (control, text, bitmap) against the same picture made with the bare encoder
//     call and a 1-bit QImage.
// Prints microseconds per symbol and the ratio ours / zint: median and spread over rounds in
// alternating order after a warm-up.
#include "BenchCompare.h"
#include "platform/text/Win1252.h"
#include "reports/pdf417/PDF417BarcodeVCL.h"
#include "reports/pdf417/PDF417Encoder.h"

#ifdef VZ_BENCH_ZINT
#include <zint.h>
#endif

#include <QGuiApplication>
#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace vz;

namespace {

// An order summary as a report would print it: words, codes, amounts, accents.
QString text300()
{
    QString s = QString::fromUtf8(
        "Pedido 000123456 - Cliente: Comércio de Alimentos São João Ltda - CNPJ 12.345.678/0001-90\r\n"
        "Representante 0042 Emissão 14/12/2026 Entrega 20/12/2026 Condição 30/60/90 dias\r\n"
        "Itens: 37 Volume 12,500 m3 Peso 845,300 kg Total R$ 12.345,67 Desconto 2,50% "
        "Código de barras 7891234567895 Observação: entregar pela manhã");
    s.resize(300, u'.');
    return s;
}

} // namespace

int main(int argc, char** argv)
{
#ifndef VZ_BENCH_ZINT
    std::printf("REFERENCE MISSING: zint was not configured into this build (libzint-dev; "
                "scripts/bench-setup.sh installs it and configures again)\n");
#endif
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    const QString text = text300();
    const QByteArray bytes = text::toWin1252(text);
    const pdf417::Symbol ours = pdf417::encode(bytes, {});
    std::printf("300-byte text: %d columns x %d rows, level %d\n", ours.columns, ours.rows, ours.errorLevel);
    int sink = 0;
    auto encodeOurs = [&](int) {
        const pdf417::Symbol s = pdf417::encode(bytes, {});
        if (s.error) std::abort();
        sink += s.rows;
    };
#ifdef VZ_BENCH_ZINT
    auto encodeZint = [&](int) {
        zint_symbol* z = ZBarcode_Create();
        z->symbology = BARCODE_PDF417;
        z->option_1 = ours.errorLevel;
        z->option_2 = ours.columns;
        z->input_mode = DATA_MODE;
        if (ZBarcode_Encode(z, reinterpret_cast<const unsigned char*>(bytes.constData()),
                            int(bytes.size())) >= ZINT_ERROR)
            std::abort();
        sink += z->rows;
        ZBarcode_Delete(z);
    };
    {
        zint_symbol* z = ZBarcode_Create();
        z->symbology = BARCODE_PDF417;
        z->option_1 = ours.errorLevel;
        z->option_2 = ours.columns;
        z->input_mode = DATA_MODE;
        ZBarcode_Encode(z, reinterpret_cast<const unsigned char*>(bytes.constData()), int(bytes.size()));
        std::printf("zint: %d rows of %d modules\n", z->rows, z->width);
        ZBarcode_Delete(z);
    }
    vzbench::compareCalls("encoding: ours / zint", 200, encodeOurs, encodeZint, 15);
#else
    std::printf("encoding: ours %.2f us (no reference encoder: run scripts/bench-setup.sh)\n",
                vzbench::microsPerCall(2000, encodeOurs));
#endif

    // As the report image does it: a new control, its text, its bitmap; against the same picture
    // made bare: the text to Windows-1252, the encoder, a 1-bit QImage with each row 3 lines high.
    auto control = [&] {
        TPDF417BarcodeVCL c;
        c.SetLinesText(text);
        return c.GetBitmap();
    };
    auto nua = [&] {
        const pdf417::Symbol s = pdf417::encode(text::toWin1252(text), {});
        QImage img(s.moduleColumns, s.rows * 3, QImage::Format_Mono);
        img.setColorCount(2);
        img.setColor(0, qRgb(255, 255, 255));
        img.setColor(1, qRgb(0, 0, 0));
        for (int y = 0; y < img.height(); ++y)
            std::memcpy(img.scanLine(y), s.bits.constData() + (y / 3) * s.bytesPerRow,
                        std::size_t(s.bytesPerRow));
        return img;
    };
    if (control() != nua()) std::printf("(the two pictures differ)\n");
    vzbench::compareCalls(
        "report image (control + text + bitmap) / bare", 200,
        [&](int) {
            if (control().isNull()) std::abort();
        },
        [&](int) { sink += nua().width(); }, 15);
    std::printf("(sink %d)\n", sink);
    return 0;
}
