#pragma once
// Small helpers for the tab bar tests: a bar of a given width with tabs, and mouse actions.
#include "components/tabs/VZTabs.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <memory>

namespace tabstest {

struct Strip {
    std::unique_ptr<vz::TVZTabs> bar;
    int changes = 0; // OnTabChange count since construction finished

    explicit Strip(int width, const QStringList& tabs = {}, int active = -1)
    {
        bar = std::make_unique<vz::TVZTabs>();
        bar->resize(width, 30);
        for (const QString& t : tabs) bar->AddTab(t);
        if (active >= 0) bar->SetActiveTab(active);
        bar->OnTabChange = [this](vz::TVZTabs*) { ++changes; };
    }
    vz::TVZTabs* operator->() const { return bar.get(); }
    vz::TVZTabs* get() const { return bar.get(); }
};

// A point well inside tab i (middle of its top half, clear of the slopes).
inline QPoint centre(vz::TVZTabs* b, int i)
{
    const QPolygon p = b->TabPolygon(i);
    return {(p.first().x() + p.last().x()) / 2, 15};
}

inline QPoint closeCentre(vz::TVZTabs* b, int i)
{
    return b->CloseButtonRect(i).center();
}

inline void press(vz::TVZTabs* b, QPoint p, Qt::MouseButton btn = Qt::LeftButton)
{
    QTest::mousePress(b, btn, Qt::NoModifier, p);
}

inline void release(vz::TVZTabs* b, QPoint p, Qt::MouseButton btn = Qt::LeftButton)
{
    QTest::mouseRelease(b, btn, Qt::NoModifier, p);
}

inline void click(vz::TVZTabs* b, QPoint p, Qt::MouseButton btn = Qt::LeftButton)
{
    press(b, p, btn);
    release(b, p, btn);
}

// Move with the pressed button still held (QTest tracks the pressed buttons).
inline void moveHeld(vz::TVZTabs* b, QPoint p)
{
    QTest::mouseMove(b, p);
}

// Move with no button held.
inline void hover(vz::TVZTabs* b, QPoint p)
{
    QMouseEvent e(QEvent::MouseMove, QPointF(p), QPointF(b->mapToGlobal(p)), Qt::NoButton, Qt::NoButton,
                  Qt::NoModifier);
    QApplication::sendEvent(b, &e);
}

inline void wheel(vz::TVZTabs* b, int delta)
{
    const QPointF pos(b->width() / 2, 15);
    QWheelEvent e(pos, b->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(b, &e);
}

} // namespace tabstest
