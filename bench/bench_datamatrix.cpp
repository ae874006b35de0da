// DataMatrix through libdmtx: time for one report image (module 3, margin 1, ASCII, any shape)
// by text length, and a turn by 90 degrees of the largest picture.
// Prints the median time of several runs.
#include "reports/datamatrix/DmtxLibrary.h"
#include "reports/datamatrix/pr_DataMatrixBar.h"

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

} // namespace

int main()
{
    if (!dmtx::DmtxLoaded()) {
        std::printf("%s\n", qPrintable(dmtx::TDmtxLibrary::Instance().ErrorMessage()));
        return 1;
    }
    TDataMatrixOptions o;
    DataMatrixDefaultOptions(o);
    o.ModuleSize = 3;
    o.MarginSize = 1;
    o.Scheme = 0;
    o.SizeRequest = -1;
    const QString sample = QStringLiteral("Pedido 123456 - Cliente: José da Conceição Ltda.; ");
    std::printf("%-8s %10s %10s\n", "chars", "picture", "image us");
    QImage largest;
    for (int len : {1, 44, 200, 1000}) {
        QString text;
        while (text.size() < len) text += sample;
        text = text.left(len);
        QImage bmp;
        const double us = medianMicros(7, len > 500 ? 3 : 20, [&](int) { EncodeDataMatrix(text, bmp, o); });
        std::printf("%-8d %4dx%-5d %10.1f\n", len, bmp.width(), bmp.height(), us);
        largest = bmp;
    }
    const double turn = medianMicros(7, 10, [&](int) {
        QImage b = largest;
        RotateDataMatrixBitmap(90, b);
    });
    std::printf("rotate 90 of %dx%d: %.1f us\n", largest.width(), largest.height(), turn);
    return 0;
}
