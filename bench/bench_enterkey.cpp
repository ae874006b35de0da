// Enter-key navigation: cost of the application-wide filter that sees every event.
//   plain     key press of a letter into a listed edit, without and with the filter
//   other     a non-key event to a widget, without and with the filter
//   return    Return between two listed edits (turned into Tab, focus moves), with the filter
// Prints the median time per event of several runs.
#include "components/enterkey/QKEnter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

using namespace vz;

namespace {

using Clock = std::chrono::steady_clock;

template <class F>
double medianNsPerEvent(int events, F&& f)
{
    std::vector<double> runs;
    for (int r = 0; r < 7; ++r) {
        const auto t0 = Clock::now();
        for (int i = 0; i < events; ++i) f(i);
        runs.push_back(std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / events);
    }
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QWidget w;
    auto* a = new QLineEdit(&w);
    new QLineEdit(&w); // where Return moves the focus to
    a->setMaxLength(8);
    w.show();
    w.activateWindow();
    if (!QTest::qWaitForWindowActive(&w)) {
        std::fprintf(stderr, "window not active\n");
        return 1;
    }
    a->setFocus();
    const int n = 100000;
    auto letter = [&](int) {
        QKeyEvent e(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QApplication::sendEvent(a, &e);
    };
    auto other = [&](int) {
        QEvent e(QEvent::User);
        QApplication::sendEvent(a, &e);
    };
    const double plainOff = medianNsPerEvent(n, letter);
    const double otherOff = medianNsPerEvent(n, other);
    std::unique_ptr<TQKEnter> enter(TQKEnter::Install(nullptr));
    const double plainOn = medianNsPerEvent(n, letter);
    const double otherOn = medianNsPerEvent(n, other);
    const double ret = medianNsPerEvent(n / 10, [&](int) {
        QWidget* f = QApplication::focusWidget();
        QKeyEvent e(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(f, &e);
    });
    std::printf("plain   letter key   without %8.0f ns   with %8.0f ns\n", plainOff, plainOn);
    std::printf("other   non-key      without %8.0f ns   with %8.0f ns\n", otherOff, otherOn);
    std::printf("return  Return->Tab  with    %8.0f ns (focus moves each time)\n", ret);
    return 0;
}
