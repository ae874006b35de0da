// Enter-key navigation: cost of the application-wide filter that sees every event, against the
// same events without the filter (bare Qt event delivery).
//   plain     100,000 key presses of a letter into a listed edit, with and without the filter
//   other     100,000 non-key events to a widget, with and without the filter
//   return    10,000 Returns between two listed edits (turned into Tab, focus moves), against the
//             bare Qt work with the same result: 10,000 Tab key presses
// Each pair runs alternately after a warm-up; prints the median ratio and its spread.
#include "BenchCompare.h"
#include "components/enterkey/QKEnter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include <cstdio>
#include <memory>

using namespace vz;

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
    auto letter = [&] {
        for (int i = 0; i < n; ++i) {
            QKeyEvent e(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
            QApplication::sendEvent(a, &e);
        }
    };
    auto other = [&] {
        for (int i = 0; i < n; ++i) {
            QEvent e(QEvent::User);
            QApplication::sendEvent(a, &e);
        }
    };
    auto keys = [&](Qt::Key k, const QString& t) {
        for (int i = 0; i < n / 10; ++i) {
            QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier, t);
            QApplication::sendEvent(QApplication::focusWidget(), &e);
        }
    };
    std::unique_ptr<TQKEnter> enter;
    auto on = [&] {
        if (!enter) enter.reset(TQKEnter::Install(nullptr));
    };
    auto off = [&] { enter.reset(); };
    using vzbench::compare;
    using vzbench::Side;
    compare("letter key x100,000: with the filter vs without", Side{on, letter}, Side{off, letter});
    compare("non-key event x100,000: with the filter vs without", Side{on, other}, Side{off, other});
    compare("Return x10,000 (filter) vs Tab x10,000 (bare Qt)",
            Side{on, [&] { keys(Qt::Key_Return, QStringLiteral("\r")); }},
            Side{off, [&] { keys(Qt::Key_Tab, QStringLiteral("\t")); }});
    return 0;
}
