// PDF417: time to encode a 300-byte text into the report image's bitmap (default control settings:
// automatic level, shape by aspect ratio, one pixel per module, rows three pixels high), and the
// encoding core alone (codewords, error correction and module rows). Prints the median of several runs.
#include "platform/text/Win1252.h"
#include "reports/pdf417/PDF417BarcodeVCL.h"
#include "reports/pdf417/PDF417Encoder.h"

#include <QGuiApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace vz;

namespace {

using Clock = std::chrono::steady_clock;

template <class F>
double medianMicros(int runs, int perRun, F&& f)
{
    std::vector<double> t;
    for (int r = 0; r < runs; ++r) {
        const auto a = Clock::now();
        for (int i = 0; i < perRun; ++i) f(i);
        t.push_back(std::chrono::duration<double, std::micro>(Clock::now() - a).count() / perRun);
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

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
    TPDF417BarcodeVCL control;
    control.SetLinesText(text);
    const QImage& bmp = control.GetBitmap();
    std::printf("300-byte text: %d columns x %d rows, level %d, bitmap %d x %d\n", control.SymbolColumns(),
                control.SymbolRows(), control.SymbolErrorLevel(), bmp.width(), bmp.height());

    // As the report image does it: a new control, its text, its bitmap.
    const double full = medianMicros(15, 200, [&](int) {
        TPDF417BarcodeVCL c;
        c.SetLinesText(text);
        const QImage& b = c.GetBitmap();
        if (b.isNull()) std::abort();
    });
    std::printf("control + text + bitmap: %.1f us/symbol\n", full);

    const QByteArray bytes = text::toWin1252(text);
    const double core = medianMicros(15, 200, [&](int) {
        const pdf417::Symbol s = pdf417::encode(bytes, {});
        if (s.error) std::abort();
    });
    std::printf("encoding core only:      %.1f us/symbol\n", core);
    return 0;
}
