// QR code, level L, one segment: encoding to a module matrix (the eight masks scored) against the
// reference encoders measured in the same process, then the drawing of the report image alone
// against the same picture drawn into a QImage straight from the module matrix.
//   44 digits   numeric mode (version 2)      115 bytes   byte mode (version 5)
//   600 bytes   byte mode (version 17)        2953 bytes  byte mode (version 40, the largest)
// Reference encoders (Debian libqrencode-dev, libzint-dev) are used when the benchmark was built
// with them (scripts/bench-setup.sh installs them); they never link into the program.
// Prints microseconds per symbol and the ratio ours / reference: median and spread over rounds in
// alternating order after a warm-up.
#include "BenchCompare.h"
#include "reports/qrcode/pr_QRCode.h"

#include <QImage>

#ifdef VZ_BENCH_QRENCODE
#include <qrencode.h>
#endif
#ifdef VZ_BENCH_ZINT
#include <zint.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <random>

using namespace vz;

namespace {

QByteArray bytes(int length)
{
    static const QByteArray sample =
        QByteArray("Pedido 123456 - Cliente: Jos\xe9 da Concei\xe7\xe3o Ltda., Av. Paulista 1000; ");
    QByteArray s;
    while (s.size() < length) s += sample;
    return s.left(length);
}

struct Case {
    const char* name;
    qr::Mode mode;
    QByteArray data;
    int calls;
};

#ifdef VZ_BENCH_ZINT
// zint's QR code of the same data at level L, matrix only.
int zintQr(const QByteArray& data, int symbology, int option1, int option2 = 0)
{
    zint_symbol* z = ZBarcode_Create();
    z->symbology = symbology;
    z->option_1 = option1;
    z->option_2 = option2;
    z->input_mode = DATA_MODE;
    const int rc =
        ZBarcode_Encode(z, reinterpret_cast<const unsigned char*>(data.constData()), int(data.size()));
    const int rows = z->rows;
    ZBarcode_Delete(z);
    if (rc >= ZINT_ERROR) std::abort();
    return rows;
}
#endif

} // namespace

int main()
{
#ifndef VZ_BENCH_QRENCODE
    std::printf("REFERENCE MISSING: libqrencode was not configured into this build (libqrencode-dev; "
                "scripts/bench-setup.sh installs it and configures again)\n");
#endif
#ifndef VZ_BENCH_ZINT
    std::printf("REFERENCE MISSING: zint was not configured into this build (libzint-dev; "
                "scripts/bench-setup.sh installs it and configures again)\n");
#endif
    const Case cases[] = {
        {"44 digits", qr::Mode::Numeric, "35201212345678000190550010000012341000012345", 300},
        {"115 bytes", qr::Mode::Byte, bytes(115), 200},
        {"600 bytes", qr::Mode::Byte, bytes(600), 40},
        {"2953 bytes", qr::Mode::Byte, bytes(2953), 8},
    };
    int sink = 0;
    std::printf("encoding to a module matrix, ours vs reference (us per symbol)\n");
    for (const Case& c : cases) {
        const qr::Symbol ours = qr::encodeSegment(c.mode, c.data, qr::EccLevel::L);
        std::printf("%s: version %d, mask %d\n", c.name, ours.version, ours.mask);
        auto encodeOurs = [&](int) { sink += qr::encodeSegment(c.mode, c.data, qr::EccLevel::L).size; };
#ifdef VZ_BENCH_QRENCODE
        const QByteArray zeroTerminated = c.data; // digits hold no NUL
        auto encodeQrencode = [&](int) {
            QRcode* q = c.mode == qr::Mode::Numeric
                            ? QRcode_encodeString(zeroTerminated.constData(), 0, QR_ECLEVEL_L, QR_MODE_8, 1)
                            : QRcode_encodeData(int(c.data.size()),
                                                reinterpret_cast<const unsigned char*>(c.data.constData()), 0,
                                                QR_ECLEVEL_L);
            if (!q) std::abort();
            sink += q->width;
            QRcode_free(q);
        };
        QRcode* check = c.mode == qr::Mode::Numeric
                            ? QRcode_encodeString(zeroTerminated.constData(), 0, QR_ECLEVEL_L, QR_MODE_8, 1)
                            : QRcode_encodeData(int(c.data.size()),
                                                reinterpret_cast<const unsigned char*>(c.data.constData()), 0,
                                                QR_ECLEVEL_L);
        std::printf("  libqrencode: version %d\n", check->version);
        QRcode_free(check);
        vzbench::compareCalls("  ours / libqrencode", c.calls, encodeOurs, encodeQrencode, 9);
#endif
#ifdef VZ_BENCH_ZINT
        auto encodeZint = [&](int) { sink += zintQr(c.data, BARCODE_QRCODE, 1); };
        vzbench::compareCalls("  ours / zint", c.calls, encodeOurs, encodeZint, 9);
#endif
#if !defined(VZ_BENCH_QRENCODE) && !defined(VZ_BENCH_ZINT)
        std::printf("  ours %.2f us (no reference encoder: run scripts/bench-setup.sh)\n",
                    vzbench::median({vzbench::microsPerCall(c.calls, encodeOurs),
                                     vzbench::microsPerCall(c.calls, encodeOurs),
                                     vzbench::microsPerCall(c.calls, encodeOurs)}));
#endif
    }

    std::printf("\ndrawing the report image of an encoded symbol (quiet zone 4)\n");
    for (const Case& c : cases) {
        TprQRCode q;
        q.SetData(QString::fromLatin1(c.data));
        q.SetEncoding(c.mode == qr::Mode::Numeric ? TQRCodeEncoding::qrNumeric : TQRCodeEncoding::qrISO88591);
        q.SetQuietZone(4);
        const qr::Symbol& sym = q.Symbol(); // encoded here, outside the timing
        // Bare: the same picture drawn straight from the module matrix.
        const int zona = 4, lado = sym.size + 2 * zona;
        auto nua = [&] {
            QImage img(lado, lado, QImage::Format_RGB32);
            img.fill(Qt::white);
            const QRgb black = qRgb(0, 0, 0);
            for (int y = 0; y < sym.size; ++y) {
                auto* line = reinterpret_cast<QRgb*>(img.scanLine(y + zona)) + zona;
                const uint8_t* m = sym.modules.data() + std::size_t(y) * std::size_t(sym.size);
                for (int x = 0; x < sym.size; ++x)
                    if (m[x]) line[x] = black;
            }
            return img;
        };
        q.Gerar();
        if (q.Bitmap() != nua()) std::printf("  (%s: the two pictures differ)\n", c.name);
        std::printf("  %-12s %4dx%-4d\n", c.name, q.Columns(), q.Rows());
        vzbench::compareCalls(
            "    report image / bare QImage", c.calls,
            [&](int) {
                q.Gerar();
                sink += q.Bitmap().width();
            },
            [&](int) { sink += nua().width(); }, 9);
    }
    std::printf("(sink %d)\n", sink);
    return 0;
}
