// PDF417 of a 300-byte text (default control settings: automatic level, shape by aspect ratio, one
// pixel per module, rows three pixels high):
//   encoding to module rows (codewords, error correction, rows) against zint's PDF417 of the same
//     bytes at the same level and columns, measured in the same process (Debian libzint-dev, used
//     when the benchmark was built with it; scripts/bench-setup.sh installs it);
//   drawing: the report image (control, text, bitmap) less the encoding.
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

#include <cstdio>
#include <cstdlib>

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

    // As the report image does it: a new control, its text, its bitmap.
    std::vector<double> full, core;
    for (int r = 0; r < 15; ++r) {
        full.push_back(vzbench::microsPerCall(200, [&](int) {
            TPDF417BarcodeVCL c;
            c.SetLinesText(text);
            const QImage& b = c.GetBitmap();
            if (b.isNull()) std::abort();
        }));
        core.push_back(vzbench::microsPerCall(200, encodeOurs));
    }
    const double f = vzbench::median(full), e = vzbench::median(core);
    std::printf(
        "report image (control + text + bitmap): %.2f us, of which encoding %.2f us and drawing %.2f us\n", f,
        e, f - e);
    std::printf("(sink %d)\n", sink);
    return 0;
}
