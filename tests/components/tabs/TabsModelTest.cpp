// Tab list, layout, hit test, pinning and scrolling of TVZTabs.
#include "TabsTestUtil.h"

#include <gtest/gtest.h>

using namespace vz;
using namespace tabstest;

namespace {

QStringList names(int pinned, int unpinned)
{
    QStringList l;
    for (int i = 0; i < pinned; ++i) l << QStringLiteral("!P%1").arg(i);
    for (int i = 0; i < unpinned; ++i) l << QStringLiteral("Tela %1").arg(i);
    return l;
}

} // namespace

TEST(TabsLayout, TableOfWidthsAndCounts)
{
    struct Case {
        int width, pinned, unpinned;
        bool button;
        int offset;
        int tabWidth;
        bool scroll;
        int pinnedArea, scrolledArea, scrollMax, addX;
    };
    const Case cases[] = {
        // four tabs: advance 203 lowered to 192
        {856, 0, 4, true, 0, 212, false, 0, 792, 0, 788},
        // ten tabs: advance 81 raised to 100, scroll mode
        {856, 0, 10, true, 0, 120, true, 0, 792, 228, 1020},
        // eleven tabs: 80 x 11 exceeds the room, advance 192, scroll mode
        {856, 0, 11, true, 0, 120, true, 0, 792, 328, 1120},
        {856, 0, 1, true, 0, 212, false, 0, 792, 0, 212},
        {856, 2, 4, true, 0, 208, false, 78, 714, 0, 58 + 4 * 188 + 20},
        {856, 2, 10, true, 0, 120, true, 78, 714, 306, 58 + 1000 + 20},
        {856, 3, 0, true, 0, 120, false, 107, 685, 0, 107},
        {856, 0, 4, true, 10, 212, false, 0, 792, 0, 798},
        {400, 0, 3, true, 0, 138, false, 0, 336, 0, 374},
        {400, 0, 4, true, 0, 120, true, 0, 336, 84, 420},
    };
    for (const Case& c : cases) {
        Strip s(c.width, names(c.pinned, c.unpinned));
        s->SetShowButton(c.button);
        s->SetTabOffset(c.offset);
        const auto l = s->Layout();
        const QString at = QStringLiteral("%1 px, %2 pinned, %3 unpinned, offset %4")
                               .arg(c.width)
                               .arg(c.pinned)
                               .arg(c.unpinned)
                               .arg(c.offset);
        EXPECT_EQ(l.tabWidth, c.tabWidth) << at.toStdString();
        EXPECT_EQ(l.scrollMode, c.scroll) << at.toStdString();
        EXPECT_EQ(l.pinnedTabs, c.pinned) << at.toStdString();
        EXPECT_EQ(l.pinnedAreaWidth, c.pinnedArea) << at.toStdString();
        EXPECT_EQ(l.scrolledAreaWidth, c.scrolledArea) << at.toStdString();
        if (c.scroll) {
            EXPECT_EQ(l.scrollMax, c.scrollMax) << at.toStdString();
        }
        EXPECT_EQ(l.addButtonX, c.addX) << at.toStdString();
    }
}

TEST(TabsLayout, PolygonsOverlapByTwentyAndPinnedTabsAre49Wide)
{
    Strip s(856, names(2, 2));
    const QPolygon p0 = s->TabPolygon(0), p1 = s->TabPolygon(1), p2 = s->TabPolygon(2), p3 = s->TabPolygon(3);
    EXPECT_EQ(p0.first(), QPoint(0, 29));
    EXPECT_EQ(p0.last(), QPoint(49, 29));
    EXPECT_EQ(p0[4], QPoint(15, 4));
    EXPECT_EQ(p1.first().x(), 29);
    EXPECT_EQ(p2.first().x(), 58);
    EXPECT_EQ(p2.last().x() - p2.first().x(), s->Layout().tabWidth);
    EXPECT_EQ(p3.first().x(), p2.last().x() - 20);
}

TEST(TabsModel, ListOperations)
{
    Strip s(856);
    EXPECT_EQ(s->ActiveTab(), 0); // the empty bar reads 0, as constructed
    s->AddTab("Pedidos");
    EXPECT_EQ(s.changes, 1);
    s->AddObject("!Fixa", nullptr); // a pinned string is appended, not moved
    EXPECT_EQ(s->Tabs(), QStringList({"Pedidos", "!Fixa"}));
    EXPECT_EQ(s->ActiveTab(), 1);
    EXPECT_TRUE(s->TabPinned(1));
    EXPECT_EQ(s->GetTabName(1), "Fixa");
    EXPECT_EQ(s->GetTabName(5), "");
    EXPECT_FALSE(s->TabPinned(-1));

    s->SetTabName(1, "Outra");
    EXPECT_EQ(s->Tabs()[1], "!Outra");
    s->SetTabName(0, "Representantes");
    EXPECT_EQ(s->Tabs()[0], "Representantes");

    // Inserting at the count is not possible.
    const int before = s.changes;
    s->InsertTab(2, "X");
    EXPECT_EQ(s->TabCount(), 2);
    EXPECT_EQ(s.changes, before);

    // Empty prefix: nothing is pinned.
    s->SetPinnedStr("");
    EXPECT_FALSE(s->TabPinned(1));
    EXPECT_EQ(s->GetTabName(1), "!Outra");
    EXPECT_EQ(s->Layout().pinnedTabs, 0);
}

TEST(TabsModel, InsertKeepsPinnedTabsFirst)
{
    Strip s(856, {"!A", "!B", "C", "D"}, 3);
    s->InsertTab(3, "!E"); // pinned behind the group: goes to the last pinned place
    EXPECT_EQ(s->Tabs(), QStringList({"!A", "!B", "!E", "C", "D"}));
    EXPECT_EQ(s->ActiveTab(), 2);
    EXPECT_EQ(s.changes, 1);
    s->InsertTab(0, "F"); // unpinned inside the group: goes to the first unpinned place
    EXPECT_EQ(s->Tabs(), QStringList({"!A", "!B", "!E", "F", "C", "D"}));
    EXPECT_EQ(s->ActiveTab(), 3);
    EXPECT_EQ(s.changes, 2);
}

TEST(TabsModel, DeleteAdjustsTheActiveTab)
{
    struct Case {
        int active, deleted;
        int expectActive;
        const char* expectName;
    };
    const Case cases[] = {
        {3, 3, 3, "E"},                 // active deleted: its right neighbour takes the place
        {4, 4, 3, "D"},                 // last deleted while active: the new last
        {3, 1, 2, "D"},                 // a tab before the active one: the same tab stays active
        {1, 3, 1, "B"}, {2, 9, 2, "C"}, // out of range: ignored
    };
    for (const Case& c : cases) {
        Strip s(856, {"A", "B", "C", "D", "E"}, c.active);
        s->DeleteTab(c.deleted);
        EXPECT_EQ(s->ActiveTab(), c.expectActive) << c.active << "/" << c.deleted;
        EXPECT_EQ(s->GetTabName(s->ActiveTab()), c.expectName) << c.active << "/" << c.deleted;
        EXPECT_EQ(s.changes, c.deleted < 5 ? 1 : 0);
    }
}

TEST(TabsModel, DeletingTheOnlyTabLeavesMinusOne)
{
    Strip s(856, {"!Fixa"});
    EXPECT_EQ(s->Layout().pinnedTabs, 1);
    s->DeleteTab(0);
    EXPECT_EQ(s->ActiveTab(), -1);
    EXPECT_EQ(s->Layout().pinnedTabs, 0);
    EXPECT_EQ(s.changes, 1);
    s->AddTab("Nova");
    EXPECT_EQ(s->ActiveTab(), 0);
}

TEST(TabsModel, SetActiveTabAndSetTabs)
{
    Strip s(856, {"A", "B", "C"});
    s->SetActiveTab(1);
    s->SetActiveTab(1); // raised also when already active
    EXPECT_EQ(s.changes, 2);
    s->SetActiveTab(7); // invalid: tab 0, no event
    EXPECT_EQ(s->ActiveTab(), 0);
    EXPECT_EQ(s.changes, 2);
    s->SetActiveTab(2);
    s.changes = 0;
    s->SetTabs({"X", "Y"});
    EXPECT_EQ(s->ActiveTab(), 1);
    EXPECT_GE(s.changes, 1);
    EXPECT_EQ(s->Tabs(), QStringList({"X", "Y"}));
}

TEST(TabsModel, ObjectsFollowTheirTabsAndAreNotOwned)
{
    Strip s(856);
    auto a = std::make_unique<QObject>();
    auto b = std::make_unique<QObject>();
    s->AddObject("A", a.get());
    s->AddObject("B", b.get());
    EXPECT_EQ(s->IndexOfObject(b.get()), 1);
    s->PinTab(1);
    EXPECT_EQ(s->TabObject(0), b.get());
    EXPECT_EQ(s->IndexOfObject(a.get()), 1);
    a.reset(); // a freed record reads as none
    EXPECT_EQ(s->TabObject(1), nullptr);
    QPointer<QObject> watch(b.get());
    s.bar.reset(); // the bar does not free b
    EXPECT_FALSE(watch.isNull());
}

TEST(TabsModel, PinAndUnpinMoveTheActiveIndex)
{
    enum Op { Pin, Unpin };
    struct Case {
        QStringList tabs;
        int active;
        Op op;
        int index;
        QStringList expectTabs;
        int expectActive;
        int expectEvents;
    };
    const QStringList plain = {"A", "B", "C", "D", "E"};
    const QStringList three = {"!A", "!B", "!C", "D", "E"};
    const Case cases[] = {
        {plain, 3, Pin, 3, {"!D", "A", "B", "C", "E"}, 0, 1},
        {plain, 1, Pin, 3, {"!D", "A", "B", "C", "E"}, 2, 0},
        {plain, 4, Pin, 3, {"!D", "A", "B", "C", "E"}, 4, 0},
        {three, 4, Pin, 4, {"!A", "!B", "!C", "!E", "D"}, 3, 1},
        {three, 3, Pin, 4, {"!A", "!B", "!C", "!E", "D"}, 4, 0},
        {three, 1, Pin, 0, three, 1, 0}, // already pinned
        {three, 0, Unpin, 0, {"!B", "!C", "A", "D", "E"}, 2, 1},
        {three, 2, Unpin, 0, {"!B", "!C", "A", "D", "E"}, 1, 0},
        {three, 1, Unpin, 0, {"!B", "!C", "A", "D", "E"}, 0, 0},
        {three, 3, Unpin, 1, {"!A", "!C", "B", "D", "E"}, 3, 0},
        {three, 3, Unpin, 4, three, 3, 0}, // not pinned
        {three, 3, Pin, 9, three, 3, 0},   // out of range: nothing
        {three, 3, Unpin, -1, three, 3, 0},
    };
    for (const Case& c : cases) {
        Strip s(856, c.tabs, c.active);
        const QString keep = s->GetTabName(c.active);
        if (c.op == Pin) s->PinTab(c.index);
        else s->UnPinTab(c.index);
        const std::string at = QStringLiteral("%1 %2 with %3 active")
                                   .arg(c.op == Pin ? "pin" : "unpin")
                                   .arg(c.index)
                                   .arg(c.active)
                                   .toStdString();
        EXPECT_EQ(s->Tabs(), c.expectTabs) << at;
        EXPECT_EQ(s->ActiveTab(), c.expectActive) << at;
        EXPECT_EQ(s->GetTabName(s->ActiveTab()), keep) << at; // the same tab stays active
        EXPECT_EQ(s.changes, c.expectEvents) << at;
    }
}

TEST(TabsHitTest, OverlapsPinnedTabsAndOutside)
{
    // Three tabs at 856: advance 192, width 212; tab i spans 192 i .. 192 i + 212.
    struct Case {
        int active, x, y, expect;
    };
    const Case cases[] = {
        {2, 100, 15, 0},  {2, 300, 15, 1}, {0, 490, 15, 2},
        {2, 200, 20, 0}, // overlap of two inactive tabs: the left one (drawn on top)
        {1, 200, 20, 1}, // the right one is active and contains the point
        {0, 200, 20, 0},  {2, 194, 28, 0}, {1, 194, 28, 1},
        {2, 100, 4, 0},                                      // top row belongs to the tab
        {2, 100, 3, -1},  {2, 10, 4, -1},  {2, 100, 29, -1}, // above, top corner, bottom row
        {2, 5, 28, 0},    {2, 590, 20, 2}, {2, 595, 20, -1},
        {2, 700, 15, -1},
    };
    for (const Case& c : cases) {
        Strip s(856, {"A", "B", "C"}, c.active);
        EXPECT_EQ(s->GetTabAtXY(c.x, c.y), c.expect) << c.x << "," << c.y << " active " << c.active;
    }

    // Pinned tabs: 49 wide, advance 29.
    Strip p(856, {"!A", "!B", "C", "D", "E"}, 4);
    EXPECT_EQ(p->GetTabAtXY(10, 15), 0);
    EXPECT_EQ(p->GetTabAtXY(40, 15), 0); // overlap of the pinned tabs: the left one
    EXPECT_EQ(p->GetTabAtXY(60, 15), 1); // right slope of the last pinned over the first unpinned
    EXPECT_EQ(p->GetTabAtXY(150, 15), 2);
    p->SetActiveTab(1);
    EXPECT_EQ(p->GetTabAtXY(40, 15), 1);
}

TEST(TabsHitTest, ScrollMode)
{
    Strip s(856, names(0, 10), 0);
    ASSERT_TRUE(s->Layout().scrollMode);
    EXPECT_EQ(s->Layout().scrollOff, 0);
    EXPECT_EQ(s->GetTabAtXY(10, 15), -1); // left arrow
    EXPECT_EQ(s->GetTabAtXY(70, 15), 0);
    EXPECT_EQ(s->GetTabAtXY(812, 15), 7);
    EXPECT_EQ(s->GetTabAtXY(820, 15), -1); // right arrow
    EXPECT_EQ(s->GetTabAtXY(840, 15), -1); // "+"
    for (int i = 0; i < 4; ++i) s->ScrollTabsBy(false);
    EXPECT_EQ(s->Layout().scrollOff, 100);
    EXPECT_EQ(s->GetTabAtXY(70, 15), 1);

    // With pinned tabs the pinned part is tested unscrolled.
    Strip p(856, names(2, 10), 2);
    ASSERT_TRUE(p->Layout().scrollMode);
    EXPECT_EQ(p->GetTabAtXY(10, 15), 0);
    EXPECT_EQ(p->GetTabAtXY(60, 15), 1);  // the first scrolled tab is not in this part
    EXPECT_EQ(p->GetTabAtXY(85, 15), -1); // left arrow
    EXPECT_EQ(p->GetTabAtXY(150, 15), 2);
}

TEST(TabsScroll, OffsetFollowsActiveTabWheelAndLimits)
{
    Strip s(856, names(0, 10));
    // Adding the tenth tab entered scroll mode with the last tab shown.
    EXPECT_EQ(s->ActiveTab(), 9);
    EXPECT_EQ(s->Layout().scrollOff, 228);
    s->SetActiveTab(0);
    EXPECT_EQ(s->Layout().scrollOff, 0);
    s->SetActiveTab(8); // 800 + 120 - 792
    EXPECT_EQ(s->Layout().scrollOff, 128);

    s->show();            // the wheel works on a visible bar
    wheel(s.get(), -120); // negative: left
    EXPECT_EQ(s->Layout().scrollOff, 103);
    wheel(s.get(), 120);
    EXPECT_EQ(s->Layout().scrollOff, 128);
    for (int i = 0; i < 10; ++i) wheel(s.get(), 120);
    EXPECT_EQ(s->Layout().scrollOff, 228); // lowered to the maximum
    for (int i = 0; i < 20; ++i) s->ScrollTabsBy(true);
    EXPECT_EQ(s->Layout().scrollOff, 0);

    s->AddTab("Nova"); // a new tab is scrolled into view at the end
    EXPECT_EQ(s->Layout().scrollOff, s->Layout().scrollMax);

    // Normal mode: the wheel does nothing.
    Strip n(856, names(0, 4), 0);
    n->show();
    wheel(n.get(), 120);
    EXPECT_EQ(n->Layout().scrollOff, 0);
}

TEST(TabsScroll, HoldingAnArrowScrollsEvery25ms)
{
    Strip s(856, names(0, 10), 0);
    const QPoint right(856 - 34, 15);
    press(s.get(), right);
    EXPECT_TRUE(s->ScrollTimerActive());
    QTRY_VERIFY_WITH_TIMEOUT(s->Layout().scrollOff >= 75, 2000);
    release(s.get(), right);
    EXPECT_FALSE(s->ScrollTimerActive());
    const int off = s->Layout().scrollOff;
    QTest::qWait(80);
    EXPECT_EQ(s->Layout().scrollOff, off);

    const QPoint left(10, 15);
    press(s.get(), left);
    QTRY_COMPARE_WITH_TIMEOUT(s->Layout().scrollOff, 0, 2000);
    release(s.get(), left);
}

TEST(TabsScroll, OffsetStaysInRange)
{
    // Without the "+" button five tabs at 856 enter scroll mode although all fit:
    // the maximum is negative and the offset must stay 0.
    Strip s(856, names(0, 5));
    s->SetShowButton(false);
    ASSERT_TRUE(s->Layout().scrollMode);
    EXPECT_LT(s->Layout().scrollMax, 0);
    s->SetActiveTab(4);
    s->show();
    wheel(s.get(), 120);
    wheel(s.get(), -120);
    EXPECT_EQ(s->Layout().scrollOff, 0);
    EXPECT_EQ(s->GetTabAtXY(70, 15), 0);

    // A wider strip lowers the maximum; the offset follows.
    Strip w(856, names(0, 10), 9);
    EXPECT_EQ(w->Layout().scrollOff, 228);
    w->show();
    w->resize(900, 30);
    EXPECT_EQ(w->Layout().scrollMax, 184);
    EXPECT_EQ(w->Layout().scrollOff, 184);
}
