// QR code: time for one report image (Data, qrISO88591, quiet zone 4, Gerar) by text length,
// and the encoding core alone (eight masks scored) for the largest symbol.
//   short   44 digits as text (version 3)
//   url     120 characters with accents (version 6)
//   medium  600 characters (version 17)
//   full    2953 characters (version 40, the largest)
// Prints the median time of several runs.
#include "reports/qrcode/pr_QRCode.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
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

QString text(int length)
{
    static const QString sample =
        QStringLiteral("Pedido 123456 - Cliente: José da Conceição Ltda., Av. Paulista 1000; ");
    QString s;
    while (s.size() < length) s += sample;
    return s.left(length);
}

} // namespace

int main()
{
    struct Case {
        const char* name;
        QString data;
        int perRun;
    };
    const Case cases[] = {
        {"short", QStringLiteral("35201212345678000190550010000012341000012345"), 200},
        {"url", text(120), 100},
        {"medium", text(600), 20},
        {"full", text(2953), 5},
    };
    std::printf("%-8s %8s %10s\n", "case", "version", "image us");
    for (const Case& c : cases) {
        int version = 0;
        const double us = medianMicros(7, c.perRun, [&](int i) {
            TprQRCode q;
            // A different text every time so that nothing is reused.
            q.SetData(c.data.left(c.data.size() - 1) + QChar(u'0' + i % 10));
            q.SetEncoding(TQRCodeEncoding::qrISO88591);
            q.SetQuietZone(4);
            q.Gerar();
            version = q.Symbol().version;
        });
        std::printf("%-8s %8d %10.1f\n", c.name, version, us);
    }
    const QByteArray full = text(2953).toLatin1();
    const double core =
        medianMicros(7, 5, [&](int) { qr::encodeSegment(qr::Mode::Byte, full, qr::EccLevel::L); });
    const double fixedMask =
        medianMicros(7, 5, [&](int) { qr::encodeSegment(qr::Mode::Byte, full, qr::EccLevel::L, 0); });
    std::printf("core v40: %.1f us with mask choice, %.1f us with a fixed mask\n", core, fixedMask);
    return 0;
}
