#pragma once
// What a keyboard user meets on any screen, walked over every control it shows: a screen just
// opened has the focus on its first control and Tab stays among its controls, focus leaves each
// grid, F4 in each edit beside a search button opens that search, each date edit's calendar is
// Portuguese and drops down at full size, and after the message refusing what was typed the focus
// is back on the edit, in its own window.
#include "components/dateedit/VZDateEdit.h"
#include "components/grid/VZDBGrid.h"
#include "components/search/FrmCpoBusca.h"
#include "components/search/Pesquisa.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/EditGuards.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <functional>

namespace shelltest {

inline QString describe(const QWidget* w)
{
    if (!w) return QStringLiteral("<nenhum>");
    const QString name =
        w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    return name;
}

// The first control of the screen in Tab order that takes the focus, past the tabs of a page
// control and the boxes that scroll other controls (nullptr when none).
inline QWidget* firstControl(QWidget* screen)
{
    for (QWidget* w = screen->nextInFocusChain(); w && w != screen; w = w->nextInFocusChain()) {
        if (!screen->isAncestorOf(w) || !w->isVisible() || !w->isEnabled() ||
            (w->focusPolicy() & Qt::TabFocus) != Qt::TabFocus)
            continue;
        // A compound control takes the focus in its inner part.
        while (w->focusProxy()) w = w->focusProxy();
        if (!qobject_cast<QTabBar*>(w) && !qobject_cast<QScrollArea*>(w)) return w;
    }
    return nullptr;
}

// A screen just opened: the focus is on its first control (or on `chosen`, the control the
// screen itself gives it), and Tab and Shift+Tab, pressed as a user does, keep it among the
// screen's controls (never on the screen behind).
inline QStringList focusOnOpenAudit(QWidget* screen, QWidget* chosen = nullptr)
{
    QStringList failures;
    QWidget* first = chosen ? chosen : firstControl(screen);
    QWidget* f = QApplication::focusWidget();
    if (!first) return {QStringLiteral("%1: no control takes the focus").arg(describe(screen))};
    if (f != first)
        failures << QStringLiteral("%1 opened with the focus on %2 (%3) instead of %4")
                        .arg(describe(screen), describe(f),
                             f && screen->isAncestorOf(f) ? QStringLiteral("its own")
                                                          : QStringLiteral("not its own"),
                             describe(first));
    if (!f || !screen->isAncestorOf(f)) return failures;
    for (const int key : {int(Qt::Key_Tab), int(Qt::Key_Backtab)}) {
        first->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        for (int i = 0; i < 3; ++i) {
            QWidget* from = QApplication::focusWidget();
            if (!from) break;
            QTest::keyClick(from, Qt::Key(key), key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
            QApplication::processEvents();
            QWidget* to = QApplication::focusWidget();
            if (!to || !screen->isAncestorOf(to)) {
                failures << QStringLiteral("%1: %2 from %3 went to %4")
                                .arg(describe(screen), key == Qt::Key_Tab ? "Tab" : "Shift+Tab",
                                     describe(from), describe(to));
                break;
            }
        }
    }
    first->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    return failures;
}

// Ctrl+Tab and Shift+Tab from any cell of every visible grid, and Tab from its last cell, give the
// focus to another control of the screen. Returns the failures, one line each.
inline QStringList gridFocusAudit(QWidget* screen)
{
    QStringList failures;
    for (vz::TVZDBGrid* g : screen->findChildren<vz::TVZDBGrid*>()) {
        if (!g->isVisible() || !g->isEnabled() || g->focusPolicy() == Qt::NoFocus) continue;
        const struct {
            int key;
            Qt::KeyboardModifiers mods;
            const char* name;
            bool lastCell;
        } keys[] = {{Qt::Key_Tab, Qt::ControlModifier, "Ctrl+Tab", false},
                    {Qt::Key_Backtab, Qt::ShiftModifier, "Shift+Tab", false},
                    {Qt::Key_Tab, Qt::NoModifier, "Tab on the last cell", true}};
        for (const auto& k : keys) {
            g->setFocus(Qt::OtherFocusReason);
            QApplication::processEvents();
            if (k.lastCell) {
                const QAbstractItemModel* m = g->model();
                const QHeaderView* h = g->horizontalHeader();
                int last = -1;
                for (int v = h->count() - 1; v >= 0 && last < 0; --v)
                    if (!h->isSectionHidden(h->logicalIndex(v))) last = h->logicalIndex(v);
                if (!m || m->rowCount() == 0 || last < 0) continue;
                g->setCurrentIndex(m->index(m->rowCount() - 1, last));
                QApplication::processEvents();
            }
            QWidget* from = QApplication::focusWidget();
            if (!from) continue;
            QTest::keyClick(from, Qt::Key(k.key), k.mods);
            QApplication::processEvents();
            QWidget* f = QApplication::focusWidget();
            if (!f || f == g || g->isAncestorOf(f) || !screen->isAncestorOf(f))
                failures
                    << QStringLiteral("%1: %2 left the focus on %3").arg(describe(g), k.name, describe(f));
        }
    }
    return failures;
}

// F4 in every enabled edit that a visible search button stands beside opens that button's search
// (a TQKEnter must be installed).
inline QStringList searchKeyAudit(QWidget* screen)
{
    QStringList failures;
    vz::TPesquisa* opened = nullptr;
    vz::TPesquisa::ModalRunner = [&opened](vz::TfrmCpoBusca& form) {
        opened = qobject_cast<vz::TPesquisa*>(form.fPesquisa);
    };
    for (vz::TPesquisa* b : screen->findChildren<vz::TPesquisa*>()) {
        if (!b->isVisible() || !b->parentWidget()) continue;
        // The edit on the button's line whose right edge is the nearest to its left.
        QLineEdit* edit = nullptr;
        for (QLineEdit* e : b->parentWidget()->findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly)) {
            const QRect r = e->geometry(), br = b->geometry();
            if (!e->isVisible() || r.right() > br.left() + 5 || r.bottom() < br.top() ||
                r.top() > br.bottom())
                continue;
            if (!edit || r.right() > edit->geometry().right()) edit = e;
        }
        if (!edit || !edit->isEnabled()) continue;
        edit->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        opened = nullptr;
        QTest::keyClick(edit, Qt::Key_F4);
        QApplication::processEvents();
        if (opened != b)
            failures << QStringLiteral("F4 in %1 opened %2 instead of %3")
                            .arg(describe(edit), describe(opened), describe(b));
    }
    vz::TPesquisa::ModalRunner = nullptr;
    return failures;
}

// Every visible date edit drops a Portuguese calendar at its full size, clipped by nothing.
inline QStringList calendarAudit(QWidget* screen)
{
    QStringList failures;
    for (vz::TVZDateEdit* d : screen->findChildren<vz::TVZDateEdit*>()) {
        if (!d->isVisible() || !d->isEnabled()) continue;
        QCalendarWidget* cal = d->Calendar();
        if (!cal) continue;
        if (cal->locale().language() != QLocale::Portuguese)
            failures << QStringLiteral("%1: calendar in %2")
                            .arg(describe(d), QLocale::languageToString(cal->locale().language()));
        d->CalendarButtonClick();
        QApplication::processEvents();
        if (!cal->isVisible()) {
            failures << QStringLiteral("%1: no calendar").arg(describe(d));
            continue;
        }
        const QSize want = cal->sizeHint();
        // Cut when any enclosing widget, up to the window, does not hold its whole rectangle (a
        // scrolled content is larger than its viewport; what counts is the calendar's own place).
        bool cut = false;
        for (QWidget* w = cal->parentWidget(); w; w = w->isWindow() ? nullptr : w->parentWidget())
            cut = cut || !w->rect().contains(QRect(cal->mapTo(w, QPoint(0, 0)), cal->size()));
        if (cal->size() != want || cut)
            failures << QStringLiteral("%1: calendar %2x%3 (needs %4x%5)%6")
                            .arg(describe(d))
                            .arg(cal->width())
                            .arg(cal->height())
                            .arg(want.width())
                            .arg(want.height())
                            .arg(cut ? QStringLiteral(", cut by its parent") : QString());
        cal->hide();
    }
    return failures;
}

// A character without a Windows-1252 byte typed, as a key, into every plain edit and memo of the
// screen that the user may type in: the edit keeps none of it, and where its refusal is shown (a
// real message box, closed with Enter) the box belongs to the edit's own window and, once closed,
// the focus is back on the edit, in its own window and child window, with the other screens
// behind it.
inline QStringList focusAfterMessageAudit(QWidget* screen)
{
    QStringList failures;
    vz::ui::DialogService* scripted = vz::ui::SetDialogs(nullptr); // the real boxes
    const QString letra = QString::fromUtf8("\u03A9");             // Omega
    QList<QWidget*> edits;
    for (QWidget* w : screen->findChildren<QWidget*>()) {
        auto* e = qobject_cast<QLineEdit*>(w);
        auto* m = qobject_cast<QPlainTextEdit*>(w);
        if ((!e && !m) || !w->isVisible() || !w->isEnabled() || (e && e->isReadOnly()) ||
            (m && m->isReadOnly()) || w->property("vz_texto_livre").toBool())
            continue;
        bool celula = false;
        for (QWidget* p = w->parentWidget(); p && p != screen; p = p->parentWidget())
            celula = celula || qobject_cast<QAbstractItemView*>(p);
        if (!celula) edits << w;
    }
    for (QWidget* edit : edits) {
        const QPointer<QWidget> alvo = edit;
        vz::ui::FocusControl(edit);
        QApplication::processEvents();
        if (QApplication::focusWidget() != edit) continue; // a control that takes no focus now
        QPointer<QWidget> dono;
        bool caixa = false;
        QTimer fecha;
        QObject::connect(&fecha, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            caixa = true;
            dono = box->parentWidget() ? box->parentWidget()->window() : nullptr;
            QTest::keyClick(box, Qt::Key_Return);
        });
        fecha.start(20);
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, letra);
        QApplication::sendEvent(edit, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, letra);
        QApplication::sendEvent(edit, &release);
        QApplication::processEvents();
        fecha.stop();
        if (!alvo) continue;
        const auto* e = qobject_cast<QLineEdit*>(edit);
        const QString texto = e ? e->text() : qobject_cast<QPlainTextEdit*>(edit)->toPlainText();
        if (texto.contains(letra)) failures << QStringLiteral("%1 kept %2").arg(describe(edit), letra);
        if (!caixa) continue;
        if (dono != edit->window())
            failures << QStringLiteral("%1: its message belonged to %2").arg(describe(edit), describe(dono));
        QWidget* f = QApplication::focusWidget();
        const QMdiSubWindow* sub = nullptr;
        for (QWidget* p = edit->parentWidget(); p && !sub; p = p->parentWidget())
            sub = qobject_cast<QMdiSubWindow*>(p);
        if (f != edit || !edit->window()->isActiveWindow() ||
            (sub && sub->mdiArea() && sub->mdiArea()->activeSubWindow() != sub))
            failures << QStringLiteral("%1: after its message the focus was on %2")
                            .arg(describe(edit), describe(f));
    }
    vz::ui::SetDialogs(scripted);
    return failures;
}

// The checks walked over the controls of every screen (and of every step of the wizard).
using ScreenAudit = std::function<QStringList(QWidget* screen)>;
inline QList<ScreenAudit> screenAudits()
{
    return {gridFocusAudit, searchKeyAudit, calendarAudit, focusAfterMessageAudit};
}

// Runs every check of screenAudits() on the screen: the failures, one line each.
inline std::string auditScreen(QWidget* screen)
{
    QStringList failures;
    for (const ScreenAudit& audit : screenAudits()) failures += audit(screen);
    return failures.join('\n').toStdString();
}

} // namespace shelltest
