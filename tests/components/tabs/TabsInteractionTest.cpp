// Mouse handling of TVZTabs: select, close, drag, "+", default menu, hints.
#include "TabsTestUtil.h"

#include <QAction>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QMenu>
#include <QToolTip>

#include <gtest/gtest.h>

using namespace vz;
using namespace tabstest;

namespace {

QStringList many(int n)
{
    QStringList l;
    for (int i = 0; i < n; ++i) l << QStringLiteral("Tela %1").arg(i);
    return l;
}

struct MenuEntry {
    QString text;
    bool checked;
    bool operator==(const MenuEntry& o) const { return text == o.text && checked == o.checked; }
};

std::vector<MenuEntry> entries(QMenu* m)
{
    std::vector<MenuEntry> v;
    for (QAction* a : m->actions())
        v.push_back({a->isSeparator() ? QStringLiteral("-") : a->text(), a->isChecked()});
    return v;
}

QAction* entry(QMenu* m, const QString& text)
{
    for (QAction* a : m->actions())
        if (a->text() == text) return a;
    return nullptr;
}

std::ostream& operator<<(std::ostream& os, const MenuEntry& e)
{
    return os << e.text.toStdString() << (e.checked ? "*" : "");
}

} // namespace

TEST(TabsClick, SelectsTheTabAndRaisesTabChangeOnce)
{
    Strip s(856, {"A", "B", "C"}, 2);
    click(s.get(), centre(s.get(), 0));
    EXPECT_EQ(s->ActiveTab(), 0);
    EXPECT_EQ(s.changes, 1);
    click(s.get(), centre(s.get(), 0)); // already active: raised again, once
    EXPECT_EQ(s.changes, 2);
    click(s.get(), QPoint(200, 20)); // overlap of 0 (active) and 1: the left one
    EXPECT_EQ(s->ActiveTab(), 0);
    s->SetActiveTab(1);
    click(s.get(), QPoint(200, 20)); // the right one is active and holds the point
    EXPECT_EQ(s->ActiveTab(), 1);
    click(s.get(), QPoint(750, 15)); // empty strip: nothing
    EXPECT_EQ(s->ActiveTab(), 1);
}

TEST(TabsClick, InheritedMouseEventsComeFirst)
{
    Strip s(856, {"A", "B"}, 1);
    QStringList log;
    s->OnMouseDown = [&](TVZTabs*, Qt::MouseButton, Qt::KeyboardModifiers, int x, int) {
        log << QStringLiteral("down %1 active %2").arg(x).arg(s->ActiveTab());
    };
    s->OnMouseUp = [&](TVZTabs*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { log << "up"; };
    s->OnClick = [&](TVZTabs*) { log << "click"; };
    s->OnDblClick = [&](TVZTabs*) { log << "dbl"; };
    click(s.get(), QPoint(100, 15));
    EXPECT_EQ(log, QStringList({"down 100 active 1", "click", "up"}));
    log.clear();
    QTest::mouseDClick(s.get(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 15));
    EXPECT_TRUE(log.contains("dbl"));
    release(s.get(), QPoint(100, 15));
}

TEST(TabsClose, PressAndReleaseOnTheSameCloseButton)
{
    Strip s(856, {"A", "B", "C"}, 2);
    std::vector<int> asked;
    bool answer = true;
    s->OnCloseTab = [&](TVZTabs*, int index, bool& close) {
        asked.push_back(index);
        close = answer;
    };

    // Press on B's close button, move off, release: nothing.
    const QPoint xB = closeCentre(s.get(), 1);
    press(s.get(), xB);
    EXPECT_EQ(s->ActiveTab(), 2); // the press does not select the tab
    moveHeld(s.get(), QPoint(300, 20));
    release(s.get(), QPoint(300, 20));
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(s->TabCount(), 3);

    // Press, move off, move back, release: asked for B.
    press(s.get(), xB);
    moveHeld(s.get(), QPoint(300, 20));
    moveHeld(s.get(), xB);
    answer = false; // as the main window does: the owner deletes the tab later
    release(s.get(), xB);
    ASSERT_EQ(asked, std::vector<int>({1}));
    EXPECT_EQ(s->TabCount(), 3);
    EXPECT_EQ(s.changes, 0);

    // Close left true: the bar deletes the tab; C stays active.
    answer = true;
    click(s.get(), xB);
    EXPECT_EQ(asked.back(), 1);
    EXPECT_EQ(s->Tabs(), QStringList({"A", "C"}));
    EXPECT_EQ(s->ActiveTab(), 1);
    EXPECT_EQ(s.changes, 1);

    // Pressing one close button and releasing on another closes nothing.
    press(s.get(), closeCentre(s.get(), 0));
    moveHeld(s.get(), closeCentre(s.get(), 1));
    release(s.get(), closeCentre(s.get(), 1));
    EXPECT_EQ(asked.size(), 2u);
}

TEST(TabsClose, HandlerThatDeletesTheTabItselfDoesNotLoseANeighbour)
{
    Strip s(856, {"A", "B", "C"}, 0);
    s->OnCloseTab = [&](TVZTabs* bar, int index, bool&) { bar->DeleteTab(index); }; // Close left true
    click(s.get(), closeCentre(s.get(), 1));
    EXPECT_EQ(s->Tabs(), QStringList({"A", "C"}));
    EXPECT_EQ(s->ActiveTab(), 0);
}

TEST(TabsClose, NoHandlerDeletesAndPinnedTabsHaveNoCloseButton)
{
    Strip s(856, {"!P", "A", "B"}, 1);
    // The pinned tab's close rectangle lies inside tab A's area: it selects A.
    click(s.get(), closeCentre(s.get(), 0));
    EXPECT_EQ(s->TabCount(), 3);
    click(s.get(), closeCentre(s.get(), 2));
    EXPECT_EQ(s->Tabs(), QStringList({"!P", "A"}));

    s->SetShowClose(false);
    click(s.get(), closeCentre(s.get(), 1));
    EXPECT_EQ(s->TabCount(), 2);
}

TEST(TabsClose, ScrollModeOnlyTheActiveTabAnswers)
{
    Strip s(856, many(10), 0);
    ASSERT_TRUE(s->Layout().scrollMode);
    std::vector<int> asked;
    s->OnCloseTab = [&](TVZTabs*, int index, bool& close) {
        asked.push_back(index);
        close = false;
    };
    click(s.get(), closeCentre(s.get(), 1)); // inactive: selects it
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(s->ActiveTab(), 1);
    click(s.get(), closeCentre(s.get(), 1)); // now active: asks
    EXPECT_EQ(asked, std::vector<int>({1}));
}

TEST(TabsDrag, MovesTheTabWithinItsGroup)
{
    Strip s(856, {"A", "B", "C", "D"}, 3);
    s->SetAllowTabDrag(true);
    const QPoint start = centre(s.get(), 0);
    press(s.get(), start);
    EXPECT_EQ(s.changes, 1);
    moveHeld(s.get(), start + QPoint(1, 0));
    EXPECT_TRUE(s->Dragging());
    moveHeld(s.get(), QPoint(420, 15)); // over C
    EXPECT_EQ(s->Tabs(), QStringList({"B", "C", "A", "D"}));
    EXPECT_EQ(s->ActiveTab(), 2);
    EXPECT_EQ(s.changes, 1); // no event while reordering
    release(s.get(), QPoint(420, 15));
    EXPECT_FALSE(s->Dragging());
    EXPECT_EQ(s->ActiveTab(), 2);
    EXPECT_EQ(s.changes, 1);
}

TEST(TabsDrag, StartsOnlyWithinTenPixelsOfThePress)
{
    Strip s(856, {"A", "B", "C"}, 0);
    s->SetAllowTabDrag(true);
    const QPoint start = centre(s.get(), 0);
    press(s.get(), start);
    moveHeld(s.get(), start + QPoint(12, 0));
    EXPECT_FALSE(s->Dragging());
    moveHeld(s.get(), start + QPoint(4, 0));
    EXPECT_TRUE(s->Dragging());
    release(s.get(), start + QPoint(4, 0));

    // Dragging is off: nothing moves.
    s->SetAllowTabDrag(false);
    press(s.get(), start);
    moveHeld(s.get(), start + QPoint(1, 0));
    moveHeld(s.get(), centre(s.get(), 2));
    release(s.get(), centre(s.get(), 2));
    EXPECT_EQ(s->Tabs(), QStringList({"A", "B", "C"}));
}

TEST(TabsDrag, PinnedTabsSwapOnlyWithPinnedTabs)
{
    Strip s(856, {"!P1", "!P2", "A", "B"}, 2);
    s->SetAllowTabDrag(true);
    press(s.get(), QPoint(20, 15));
    moveHeld(s.get(), QPoint(21, 15));
    ASSERT_TRUE(s->Dragging());
    moveHeld(s.get(), centre(s.get(), 3)); // over an unpinned tab: unchanged
    EXPECT_EQ(s->Tabs(), QStringList({"!P1", "!P2", "A", "B"}));
    moveHeld(s.get(), QPoint(60, 15)); // over P2
    EXPECT_EQ(s->Tabs(), QStringList({"!P2", "!P1", "A", "B"}));
    EXPECT_EQ(s->ActiveTab(), 1);
    release(s.get(), QPoint(60, 15));

    // An unpinned tab does not enter the pinned group.
    press(s.get(), centre(s.get(), 3));
    moveHeld(s.get(), centre(s.get(), 3) + QPoint(1, 0));
    moveHeld(s.get(), QPoint(20, 15));
    release(s.get(), QPoint(20, 15));
    EXPECT_EQ(s->Tabs(), QStringList({"!P2", "!P1", "A", "B"}));
}

TEST(TabsDrag, ScrollModeRaisesTabChangeAtTheEnd)
{
    Strip s(856, many(10), 0);
    s->SetAllowTabDrag(true);
    const QPoint start = centre(s.get(), 0);
    press(s.get(), start);
    moveHeld(s.get(), start + QPoint(1, 0));
    ASSERT_TRUE(s->Dragging());
    moveHeld(s.get(), centre(s.get(), 2));
    EXPECT_EQ(s->GetTabName(2), "Tela 0");
    EXPECT_EQ(s->ActiveTab(), 2);
    EXPECT_EQ(s.changes, 1);
    s->PaintTabs(); // the dragged tab is drawn at the pointer
    release(s.get(), centre(s.get(), 2));
    EXPECT_EQ(s.changes, 2);
}

TEST(TabsDrag, TabDeletedDuringADragEndsIt)
{
    Strip s(856, {"A", "B", "C"}, 0);
    s->SetAllowTabDrag(true);
    press(s.get(), centre(s.get(), 2));
    moveHeld(s.get(), centre(s.get(), 2) + QPoint(1, 0));
    ASSERT_TRUE(s->Dragging());
    s->DeleteTab(2); // e.g. its window closed meanwhile
    EXPECT_FALSE(s->Dragging());
    moveHeld(s.get(), centre(s.get(), 0));
    release(s.get(), centre(s.get(), 0));
    EXPECT_EQ(s->Tabs(), QStringList({"A", "B"}));
}

TEST(TabsAddButton, PressAndReleaseOnThePlus)
{
    int adds = 0;
    Strip s(856, {"A", "B", "C"}, 0);
    s->OnAddClick = [&](TVZTabs*) { ++adds; };
    const QPoint plus(s->Layout().addButtonX + 8, 17); // "+" stands right of the last tab
    ASSERT_TRUE(s->AddButtonHit(plus.x(), plus.y()));
    click(s.get(), plus);
    EXPECT_EQ(adds, 1);
    press(s.get(), plus);
    moveHeld(s.get(), QPoint(700, 17));
    release(s.get(), QPoint(700, 17));
    EXPECT_EQ(adds, 1);

    Strip sc(856, many(10), 0);
    sc->OnAddClick = [&](TVZTabs*) { ++adds; };
    click(sc.get(), QPoint(840, 18));
    EXPECT_EQ(adds, 2);

    // No tab, no button.
    Strip e(856);
    e->OnAddClick = [&](TVZTabs*) { ++adds; };
    click(e.get(), QPoint(25, 17));
    EXPECT_EQ(adds, 2);
}

TEST(TabsMenu, EntriesAndActions)
{
    Strip s(856, {"!Fixa", "Pedidos", "Parâmetros"}, 1);
    int adds = 0;
    s->OnAddClick = [&](TVZTabs*) { ++adds; };

    // On an unpinned tab.
    click(s.get(), centre(s.get(), 1), Qt::RightButton);
    QMenu* m = s->DefaultPopup();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(entries(m), (std::vector<MenuEntry>{{"Abrir Tela", false},
                                                  {"-", false},
                                                  {"Fixar Aba", false},
                                                  {"-", false},
                                                  {"Fixa", false},
                                                  {"Pedidos", true},
                                                  {"Parâmetros", false}}));
    EXPECT_EQ(s.changes, 0); // a right click selects nothing

    // On empty strip: no pin entry.
    click(s.get(), QPoint(800, 15), Qt::RightButton);
    m = s->DefaultPopup();
    EXPECT_EQ(
        entries(m),
        (std::vector<MenuEntry>{
            {"Abrir Tela", false}, {"-", false}, {"Fixa", false}, {"Pedidos", true}, {"Parâmetros", false}}));
    entry(m, "Abrir Tela")->trigger();
    EXPECT_EQ(adds, 1);
    entry(m, "Parâmetros")->trigger();
    EXPECT_EQ(s->ActiveTab(), 2);
    EXPECT_EQ(s.changes, 1);

    // On a pinned tab.
    click(s.get(), centre(s.get(), 0), Qt::RightButton);
    m = s->DefaultPopup();
    EXPECT_EQ(entries(m)[2].text, "Desafixar Aba");
    entry(m, "Desafixar Aba")->trigger();
    EXPECT_EQ(s->Tabs(), QStringList({"Fixa", "Pedidos", "Parâmetros"}));

    // "Fixar Aba" moves the tab behind the pinned ones; its menu entry has no prefix.
    click(s.get(), centre(s.get(), 2), Qt::RightButton);
    entry(s->DefaultPopup(), "Fixar Aba")->trigger();
    EXPECT_EQ(s->Tabs(), QStringList({"!Parâmetros", "Fixa", "Pedidos"}));
    EXPECT_EQ(s->ActiveTab(), 0);
    click(s.get(), QPoint(800, 15), Qt::RightButton);
    EXPECT_NE(entry(s->DefaultPopup(), "Parâmetros"), nullptr);
    s->DefaultPopup()->hide();
}

TEST(TabsMenu, ManyTabsDoNotMeetTheCommandEntries)
{
    QStringList l;
    for (int i = 0; i < 100; ++i) l << QStringLiteral("T%1").arg(i);
    Strip s(856, l, 95);
    int adds = 0;
    s->OnAddClick = [&](TVZTabs*) { ++adds; };
    click(s.get(), QPoint(10, 15), Qt::RightButton);
    QMenu* m = s->DefaultPopup();
    // Only the active tab's entry is checked, not the pin entry.
    int checked = 0;
    for (QAction* a : m->actions()) checked += a->isChecked() ? 1 : 0;
    EXPECT_EQ(checked, 1);
    EXPECT_TRUE(entry(m, "T95")->isChecked());
    entry(m, "T99")->trigger(); // a tab entry, not "Abrir Tela"
    EXPECT_EQ(adds, 0);
    EXPECT_EQ(s->ActiveTab(), 99);
    entry(m, "T96")->trigger(); // not "Desafixar Aba"
    EXPECT_EQ(s->ActiveTab(), 96);
    EXPECT_FALSE(s->TabPinned(s->PopUpTab()));
    m->hide();
}

TEST(TabsMenu, AssignedPopupMenuReplacesTheDefault)
{
    Strip s(856, {"A"}, 0);
    QMenu own;
    own.addAction("Minha");
    s->SetPopupMenu(&own);
    click(s.get(), centre(s.get(), 0), Qt::RightButton);
    EXPECT_EQ(s->DefaultPopup(), nullptr);
    EXPECT_TRUE(own.isVisible());
    own.hide();
}

TEST(TabsHint, LongNamesAndPinnedTabs)
{
    const QString longName = QStringLiteral("Manutenção dos Pedidos enviados pelos Representantes");
    Strip s(856, {"!Fixa", "Curto", longName}, 1);
    QString text;
    QRect area;
    EXPECT_FALSE(s->TabHint(centre(s.get(), 1), &text, &area));
    ASSERT_TRUE(s->TabHint(centre(s.get(), 2), &text, &area));
    EXPECT_EQ(text, longName);
    const QPolygon p2 = s->TabPolygon(2);
    EXPECT_EQ(area, QRect(QPoint(p2.first().x(), 4), QPoint(p2.last().x() - 1, 28)));
    ASSERT_TRUE(s->TabHint(QPoint(20, 15), &text, &area)); // pinned: always, without the prefix
    EXPECT_EQ(text, "Fixa");
    EXPECT_FALSE(s->TabHint(QPoint(800, 15), &text, &area));

    // The tool-tip event shows it.
    QHelpEvent he(QEvent::ToolTip, centre(s.get(), 2), s->mapToGlobal(centre(s.get(), 2)));
    QApplication::sendEvent(s.get(), &he);
    EXPECT_EQ(QToolTip::text(), longName);
    QToolTip::hideText();
}

// A text too long for its tab is drawn elided before the fade and the hint shows it whole, also
// when it is only a little longer than the room it has; a text that fits is drawn whole, no hint.
TEST(TabsHint, ElidedTextShowsWholeInTheHint)
{
    Strip probe(856);
    const QFontMetrics fm(probe->font());
    // Four tabs of 212 pixels: 162 for the text beside the close button, 146 before the fade.
    QString nome = QStringLiteral("Relatório");
    while (fm.horizontalAdvance(nome) < 150) nome += QLatin1Char('x');
    ASSERT_LT(fm.horizontalAdvance(nome), 172);
    Strip s(856, {"Curto", nome, "Outro", "Mais um"}, 0);
    (void)s->grab();
    EXPECT_TRUE(s->TabTextElided(1));
    EXPECT_FALSE(s->TabTextElided(0));
    EXPECT_FALSE(s->TabTextElided(2));
    QString text;
    QRect area;
    ASSERT_TRUE(s->TabHint(centre(s.get(), 1), &text, &area));
    EXPECT_EQ(text, nome);
    EXPECT_FALSE(s->TabHint(centre(s.get(), 2), &text, &area));

    // Active, the same tab is elided as well.
    s->SetActiveTab(1);
    (void)s->grab();
    EXPECT_TRUE(s->TabTextElided(1));
    EXPECT_FALSE(s->TabTextElided(0));
}

TEST(TabsHint, ScrollModeOnlyOverTheTextArea)
{
    QStringList l = many(10);
    l[0] = QStringLiteral("Manutenção dos Pedidos enviados");
    Strip s(856, l, 0);
    // Tab 0 on screen: 20 .. 140; text area from 140 - 20 - 80 = 40 to 140 - 20 - 8 = 112.
    QString text;
    QRect area;
    ASSERT_TRUE(s->TabHint(QPoint(70, 15), &text, &area));
    EXPECT_EQ(text, l[0]);
    EXPECT_FALSE(s->TabHint(QPoint(30, 15), &text, &area));
    EXPECT_FALSE(s->TabHint(QPoint(115, 15), &text, &area));
    EXPECT_FALSE(s->TabHint(centre(s.get(), 1), &text, &area)); // fits
}

TEST(TabsHover, HotTabAndLeave)
{
    Strip s(856, {"A", "B", "C"}, 0);
    int enters = 0, leaves = 0;
    s->OnMouseEnter = [&](TVZTabs*) { ++enters; };
    s->OnMouseLeave = [&](TVZTabs*) { ++leaves; };
    QEnterEvent enter(QPointF(300, 15), QPointF(300, 15), s->mapToGlobal(QPointF(300, 15)));
    QApplication::sendEvent(s.get(), &enter);
    hover(s.get(), centre(s.get(), 1));
    EXPECT_EQ(s->HotIndex(), 1);
    hover(s.get(), QPoint(800, 15));
    EXPECT_EQ(s->HotIndex(), -1);
    hover(s.get(), centre(s.get(), 2));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(s.get(), &leave);
    EXPECT_EQ(s->HotIndex(), -1);
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(leaves, 1);
}

// The way the main window's window-tab manager uses the bar: one record per window,
// Close set to false and the tab removed by the owner once its window has closed.
TEST(TabsOwner, WindowRecordsFollowTheirTabs)
{
    Strip s(856);
    std::vector<std::unique_ptr<QObject>> windows;
    for (const char* name : {"Parâmetros", "Representantes", "Pedidos"}) {
        windows.push_back(std::make_unique<QObject>());
        windows.back()->setObjectName(name);
        s->AddObject(name, windows.back().get());
    }
    QStringList shown;
    s->OnTabChange = [&](TVZTabs* bar) {
        if (QObject* w = bar->TabObject(bar->ActiveTab())) shown << w->objectName();
    };
    s->OnCloseTab = [&](TVZTabs* bar, int index, bool& close) {
        close = false;
        QObject* w = bar->TabObject(index);
        bar->DeleteTab(bar->IndexOfObject(w)); // the window agreed to close
    };
    EXPECT_EQ(s->ActiveTab(), 2);
    click(s.get(), centre(s.get(), 0));
    EXPECT_EQ(shown, QStringList({"Parâmetros"}));
    // Closing an inactive tab leaves the window in front where it was.
    click(s.get(), closeCentre(s.get(), 1));
    EXPECT_EQ(s->Tabs(), QStringList({"Parâmetros", "Pedidos"}));
    EXPECT_EQ(s->TabObject(s->ActiveTab())->objectName(), "Parâmetros");
    EXPECT_EQ(shown.last(), "Parâmetros");
    // Closing the active one.
    click(s.get(), closeCentre(s.get(), 0));
    EXPECT_EQ(s->Tabs(), QStringList({"Pedidos"}));
    EXPECT_EQ(shown.last(), "Pedidos");
}
