// Window tab bar: time to compose the whole strip off-screen (one paint) and one hit test,
// on the main window's 856-pixel strip with its colours.
//   normal  8 tabs, one hot, the "+" button
//   scroll  2 pinned + 12 tabs (scroll mode), offset in the middle
// Prints the median time of several runs.
#include "components/tabs/VZTabs.h"

#include <QApplication>
#include <QFont>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace vz;

namespace {

using Clock = std::chrono::steady_clock;

void mainWindowStyle(TVZTabs& b)
{
    b.resize(856, 30);
    b.SetAllowTabDrag(true);
    b.SetLevelTabActive(255);
    b.SetLevelTabHot(255);
    b.SetLevelTabInActive(150);
    b.SetColorBrdActive(21247);
    b.SetColorBrdHot(21247);
    b.SetColorBrdInActive(text::clSilver);
    b.SetColorTxtActive(4603969);
    b.SetColorTxtHot(4603969);
    b.SetColorTxtInActive(text::clSilver);
    b.SetColorBackground(text::clWhite);
    b.SetGdiPlusText(true);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setBold(true);
    f.setPixelSize(13);
    b.setFont(f);
}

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

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    TVZTabs normal;
    mainWindowStyle(normal);
    for (int i = 0; i < 8; ++i) normal.AddTab(QStringLiteral("Manutenção da tela %1").arg(i));
    normal.SetActiveTab(3);
    normal.PaintTabs();
    std::printf("paint, normal mode (8 tabs):   %8.1f us\n",
                medianMicros(7, 300, [&](int) { normal.PaintTabs(); }));
    int hits = 0;
    std::printf("hit test, normal mode:         %8.3f us\n",
                medianMicros(7, 100000, [&](int i) { hits += normal.GetTabAtXY(i % 856, 4 + i % 25) >= 0; }));

    TVZTabs scrolled;
    mainWindowStyle(scrolled);
    scrolled.AddTab(QStringLiteral("!Pedidos"));
    scrolled.AddTab(QStringLiteral("!Parâmetros"));
    for (int i = 0; i < 12; ++i) scrolled.AddTab(QStringLiteral("Relatório %1").arg(i));
    scrolled.SetActiveTab(7);
    scrolled.PaintTabs();
    std::printf("paint, scroll mode (14 tabs):  %8.1f us\n",
                medianMicros(7, 300, [&](int) { scrolled.PaintTabs(); }));
    std::printf("hit test, scroll mode:         %8.3f us\n", medianMicros(7, 100000, [&](int i) {
                    hits += scrolled.GetTabAtXY(i % 856, 4 + i % 25) >= 0;
                }));
    return hits > 0 ? 0 : 1;
}
