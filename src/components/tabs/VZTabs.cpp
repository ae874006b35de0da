/*
 * Draws and drives a custom tab strip. Tabs are items holding a text, an optional object and a
 * unique serial. A tab counts as pinned when its text starts with FPinnedStr, and pinned tabs are
 * kept at the front. CalcTabLayout counts pinned tabs, sizes the rest and switches to scroll mode
 * when they do not fit: the pinned area is then drawn in place and the other tabs in a scrolled
 * area between two arrows. Mouse handlers hit-test tab polygons to set hover, close, drag and
 * scroll state and to raise the On... events. Painting composes everything into FBmp over a saved
 * copy of its background, which the pixel routines read to restore slopes and blend fades.
 */
#include "VZTabs.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QEnterEvent>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>

#include <cmath>
#include <cstring>

namespace vz {

using text::TColor;
using text::toQColor;

namespace {

// Tags of the default menu's command items. Tab items use their own index as the tag and are told
// apart by the "vzCommand" property, since a tab index can equal one of these values.
constexpr int kCmdPin = 95;
constexpr int kCmdUnpin = 96;
constexpr int kCmdAdd = 99;
constexpr int kFadeWidth = 16; // the end of a tab's text fades out over these columns
// Each timer tick or wheel event moves the scrolled area by a quarter of the minimum tab advance.
constexpr int kScrollStep = TVZTabs::MinTabAdvance / 4;

// The tab brushes use this, with the per-state level as the fill's alpha.
QColor argb(TColor c, int alpha)
{
    QColor q = toQColor(c);
    q.setAlpha(alpha);
    return q;
}

// Channel-wise b + (c - b) * level / 256, truncating like integer division.
inline QRgb blendToward(QRgb b, QRgb c, int level)
{
    // Example: b channel 0, c channel 255, level 128 gives 0 + 255 * 128 / 256 = 127. The alpha
    // channel (shift 24) is blended the same way.
    auto ch = [&](int shift) {
        const int bv = int((b >> shift) & 0xFF);
        const int cv = int((c >> shift) & 0xFF);
        return uint((bv + (cv - bv) * level / 256) & 0xFF) << shift;
    };
    return ch(24) | ch(16) | ch(8) | ch(0);
}

// Channel-wise (p - base) * k / 256 + base.
inline QRgb fadeToward(QRgb p, QRgb base, int k)
{
    // k 256 keeps p unchanged and k 0 yields base, so lowering k moves p toward base.
    auto ch = [&](int shift) {
        const int pv = int((p >> shift) & 0xFF);
        const int bv = int((base >> shift) & 0xFF);
        return uint(((pv - bv) * k / 256 + bv) & 0xFF) << shift;
    };
    return ch(24) | ch(16) | ch(8) | ch(0);
}

// Forces full alpha so that pixels written straight into the image are opaque.
QRgb opaque(TColor c)
{
    return toQColor(c).rgba() | 0xFF000000u;
}

// A thin pen whose colour runs vertically over `span` pixels (repeating).
QPen gradientPen(QColor from, QColor to, int span, qreal width)
{
    // The colour runs from y 0 to y span and repeats below that, so every shape drawn with the pen
    // gets the same banding.
    QLinearGradient g(0, 0, 0, span);
    g.setColorAt(0, from);
    g.setColorAt(1, to);
    g.setSpread(QGradient::RepeatSpread);
    QPen pen(QBrush(g), width);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

QPolygonF shifted(const QPolygon& poly)
{
    // Shapes are placed on pixel centres.
    QPolygonF f(poly);
    // A one-pixel antialiased outline through pixel centres stays sharp instead of being spread
    // over two pixels.
    f.translate(0.5, 0.5);
    return f;
}

} // namespace

// A 32-bit image with the background it started from, for pixel work on raw scan lines.
struct TVZTabs::Surface {
    // img is written pixel by pixel, and back holds the same picture as it was before the tabs
    // were drawn. Both must be 32-bit images of the same size, since px and bg index them
    // identically.
    QImage* img = nullptr;
    const QImage* back = nullptr;
    uchar* bits = nullptr;
    qsizetype bpl = 0;
    int w = 0, h = 0;

    void bind(QImage* image, const QImage* background)
    {
        img = image;
        back = background;
        bits = image->bits();
        bpl = image->bytesPerLine();
        w = image->width();
        h = image->height();
    }
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h; }
    // px does no bounds check, so callers test inside() or loop within w and h.
    QRgb& px(int x, int y) { return reinterpret_cast<QRgb*>(bits + y * bpl)[x]; }
    QRgb bg(int x, int y) const { return reinterpret_cast<const QRgb*>(back->constScanLine(y))[x]; }
};

// ---------------------------------------------------------------------------------------------
// construction

TVZTabs::TVZTabs(QWidget* parent)
    : QWidget(parent), FColorTabActive(text::clWhite), FColorTabHot(text::clWhite),
      FColorTabInActive(text::clWhite), FColorBrdActive(text::clBlack), FColorBrdHot(text::clBlack),
      FColorBrdInActive(text::clBlack), FColorTxtActive(text::clBlack), FColorTxtHot(text::clBlack),
      FColorTxtInActive(text::clBlack), FColorOutActive(text::clGray), FColorOutHot(text::clGray),
      FColorOutInActive(text::clGray), FColorBackground(text::clBtnFace), FColor(text::clBtnFace)
{
    // paintEvent replaces every pixel with CompositionMode_Source, so Qt need not clear the widget
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    // The height is fixed at 26 pixels below the top offset, so FTabsHeight starts at 25.
    setFixedHeight(FTabOffsetTop + 26);
    resize(150, FTabOffsetTop + 26);
    FTabsHeight = height() - FTabOffsetTop - 1;
    // Brushes and Pens must exist before any paint, since the painters index them directly.
    CreateGdiObjects();
    FActiveTab = 0;

    // Runs only while the left button is held on a scroll arrow. Each 25 ms tick scrolls one step
    // in the direction stored in ScrollLeft.
    ScrollTimer = new QTimer(this);
    ScrollTimer->setInterval(25);
    connect(ScrollTimer, &QTimer::timeout, this, [this] { ScrollTimerTick(); });
    CalcTabLayout();
}

TVZTabs::~TVZTabs()
{
    delete FDefPopup;
}

// ---------------------------------------------------------------------------------------------
// tab list

QStringList TVZTabs::Tabs() const
{
    // The texts are returned raw, so pinned tabs still carry the FPinnedStr prefix (GetTabName
    // strips it).
    QStringList l;
    l.reserve(FTabs.size());
    for (const TabItem& t : FTabs) l << t.text;
    return l;
}

// Replaces every tab with fresh serials, drops a drag in progress and hover or close indexes that
// no longer exist, and clamps the active tab. With no tabs left, SetActiveTab(-1) sets it to 0.
// FireTabChange is raised even when nothing visible changed.
void TVZTabs::SetTabs(const QStringList& ATabs)
{
    FDragging = false;
    FDragPoint = {-1, -1};
    FTabs.clear();
    // Serials only grow, so TabIndexOfSerial finds a tab again after it has been moved.
    for (const QString& s : ATabs) FTabs.append(TabItem{s, nullptr, ++FSerial});
    if (FHotIdx >= TabCount()) FHotIdx = -1;
    if (FTabX >= TabCount()) FTabX = -1;
    CalcTabLayout();
    if (FActiveTab > TabCount() - 1) SetActiveTab(TabCount() - 1);
    update();
    FireTabChange();
}

QObject* TVZTabs::TabObject(int AIndex) const
{
    // An index outside the list gives null rather than failing.
    return AIndex >= 0 && AIndex < TabCount() ? FTabs[AIndex].object.data() : nullptr;
}

void TVZTabs::SetTabObject(int AIndex, QObject* AObject)
{
    if (AIndex >= 0 && AIndex < TabCount()) FTabs[AIndex].object = AObject;
}

int TVZTabs::IndexOfObject(const QObject* AObject) const
{
    if (!AObject) return -1;
    for (int i = 0; i < TabCount(); ++i)
        if (FTabs[i].object.data() == AObject) return i;
    return -1;
}

void TVZTabs::AddTab(const QString& ATab)
{
    AddObject(ATab, nullptr);
}

// The new tab always goes at the end and becomes active. In scroll mode the offset is reset to 0
// first, so EnsureTabVisible scrolls just far enough to put the new tab's right end at the right
// edge of the visible area.
void TVZTabs::AddObject(const QString& ATab, QObject* AObject)
{
    FTabs.append(TabItem{ATab, AObject, ++FSerial});
    FActiveTab = TabCount() - 1;
    CalcTabLayout();
    if (ScrollMode && FActiveTab >= FPinnedTabs) {
        ScrollOff = 0;
        ScrollView = {0, BmTWidth};
        EnsureTabVisible(FActiveTab - FPinnedTabs);
    }
    update();
    FireTabChange();
}

void TVZTabs::InsertTab(int AIndex, const QString& ATab)
{
    InsertObj(AIndex, ATab, nullptr);
}

// Only an existing position is accepted, so this cannot append (AddObject does). After the insert,
// CalcTabLayout has counted the new tab, and the pinned block is restored. A pinned tab inserted
// past the block moves to its last slot: with pinned A and B, a pinned tab inserted at 3 ends at
// 2. An unpinned tab inserted inside the block moves to just after it.
void TVZTabs::InsertObj(int AIndex, const QString& ATab, QObject* AObject)
{
    if (AIndex < 0 || AIndex >= TabCount()) return;
    FDragging = false;
    FDragPoint = {-1, -1};
    FTabs.insert(AIndex, TabItem{ATab, AObject, ++FSerial});
    CalcTabLayout();
    int at = AIndex;
    const bool pinned = TabPinned(at);
    if (pinned && at > FPinnedTabs - 1) {
        MoveTab(at, FPinnedTabs - 1);
        at = FPinnedTabs - 1;
    } else if (!pinned && at < FPinnedTabs) {
        MoveTab(at, FPinnedTabs);
        at = FPinnedTabs;
    }
    // Set directly rather than through SetActiveTab; FireTabChange below announces it.
    FActiveTab = at;
    if (ScrollMode && at >= FPinnedTabs) {
        if (at == TabCount() - 1) {
            ScrollOff = 0;
            ScrollView = {0, BmTWidth};
        }
        EnsureTabVisible(at - FPinnedTabs);
    }
    update();
    FireTabChange();
}

void TVZTabs::DeleteTab(int AIndex)
{
    if (AIndex < 0 || AIndex >= TabCount()) return;
    // When the active tab itself is removed, the index stays, so the next tab becomes active;
    // after the last tab, it is clamped to the new last. An empty list leaves FActiveTab at -1.
    FTabs.removeAt(AIndex);
    // The active tab stays the same tab when one before it goes.
    if (AIndex < FActiveTab) --FActiveTab;
    if (FActiveTab > TabCount() - 1) FActiveTab = TabCount() - 1;
    // States that pointed at tabs are dropped.
    if (FDragging || FDragPoint != QPoint(-1, -1)) {
        FDragging = false;
        FDragPoint = {-1, -1};
        FDragOff = 0;
    }
    FHotIdx = -1;
    FHotClose = false;
    // A close press still held (FCloseDown) keeps its target while that index exists. The release
    // then finds the tab again by serial.
    if (!FCloseDown || FTabX >= TabCount()) {
        FTabX = -1;
        FCloseDown = false;
    }
    if (FPopUpTab >= TabCount()) FPopUpTab = -1;
    CalcTabLayout();
    if (TabCount() == 0) FPinnedTabs = 0;
    if (ScrollMode && FActiveTab >= FPinnedTabs) {
        if (FActiveTab == TabCount() - 1) {
            ScrollOff = 0;
            ScrollView = {0, BmTWidth};
        }
        EnsureTabVisible(FActiveTab - FPinnedTabs);
    }
    update();
    FireTabChange();
}

QString TVZTabs::GetTabName(int AIndex) const
{
    if (AIndex < 0 || AIndex >= TabCount()) return {};
    const QString& s = FTabs[AIndex].text;
    // Pinned names are stored with the FPinnedStr prefix; the caller sees the name without it.
    return TabPinned(AIndex) ? s.mid(FPinnedStr.size()) : s;
}

void TVZTabs::SetTabName(int AIndex, const QString& AName)
{
    if (AIndex < 0 || AIndex >= TabCount()) return;
    // The prefix is kept for a pinned tab, so renaming never unpins it. No relayout or repaint is
    // done here.
    FTabs[AIndex].text = TabPinned(AIndex) ? FPinnedStr + AName : AName;
}

bool TVZTabs::TabPinned(int AIndex) const
{
    // An empty FPinnedStr means no tab is pinned at all.
    if (AIndex < 0 || AIndex >= TabCount() || FPinnedStr.isEmpty()) return false;
    return FTabs[AIndex].text.startsWith(FPinnedStr);
}

void TVZTabs::MoveTab(int from, int to)
{
    if (from == to) return;
    // The item is taken out at `from` and put in at `to`, shifting the items between them by one.
    // No range check is done, so callers pass valid indices.
    FTabs.move(from, to);
}

int TVZTabs::TabIndexOfSerial(quint64 serial) const
{
    for (int i = 0; i < TabCount(); ++i)
        if (FTabs[i].serial == serial) return i;
    return -1;
}

void TVZTabs::PinTab(int AIndex)
{
    if (AIndex < 0 || AIndex >= TabCount() || TabPinned(AIndex)) return;
    // Lays out first so that FPinnedTabs counts only the tabs pinned before this one. The tab
    // moves to just after them, gets the prefix, and the second layout counts it. Example: two
    // pinned tabs, pinning tab 5 while tab 3 is active moves tab 5 to 2 and shifts tabs 2 to 4
    // right, so the active index becomes 4.
    CalcTabLayout();
    const int place = FPinnedTabs;
    MoveTab(AIndex, place);
    FTabs[place].text = FPinnedStr + FTabs[place].text;
    CalcTabLayout();
    if (FActiveTab == AIndex) {
        SetActiveTab(place);
    } else if (FActiveTab >= place && FActiveTab < AIndex) {
        ++FActiveTab;
    }
    update();
}

void TVZTabs::UnPinTab(int AIndex)
{
    if (AIndex < 0 || AIndex >= TabCount() || !TabPinned(AIndex)) return;
    // place is the last pinned slot, counting this tab. Once the prefix is removed, the tab is the
    // first unpinned one, and the active tabs it passed over shift left by one.
    CalcTabLayout();
    const int place = FPinnedTabs - 1;
    MoveTab(AIndex, place);
    FTabs[place].text.remove(0, FPinnedStr.size());
    CalcTabLayout();
    if (FActiveTab == AIndex) {
        SetActiveTab(place);
    } else if (FActiveTab > AIndex && FActiveTab <= place) {
        --FActiveTab;
    }
    update();
}

void TVZTabs::SetActiveTab(int Value)
{
    // In scroll mode, choosing the last tab resets the offset to 0 so EnsureTabVisible lines it up
    // flush with the right edge. Any other tab scrolls only as far as needed.
    if (Value >= 0 && Value < TabCount()) {
        FActiveTab = Value;
        if (ScrollMode && Value >= FPinnedTabs) {
            if (Value == TabCount() - 1) {
                ScrollOff = 0;
                ScrollView = {0, BmTWidth};
            }
            EnsureTabVisible(Value - FPinnedTabs);
        }
        update();
        FireTabChange();
    } else {
        // An out-of-range value, including -1 when the strip is empty, falls back to 0 without
        // raising OnTabChange.
        FActiveTab = 0;
        // Only with no pinned tabs is tab 0 the first scrolled tab, index 0 of the scrolled area.
        if (ScrollMode && FPinnedTabs == 0) EnsureTabVisible(0);
        update();
    }
}

void TVZTabs::FireTabChange()
{
    // A copy: the handler may replace or clear the event while it runs.
    const TNotifyEvent h = OnTabChange;
    if (h) h(this);
}

// ---------------------------------------------------------------------------------------------
// layout

void TVZTabs::CalcTabLayout()
{
    const int W = width(), H = height(), O = FTabOverLap;
    const bool wasScroll = ScrollMode;
    ScrollMode = false;
    // The room for unpinned tabs is the width minus the offset, one overlap, 24 for the "+" button
    // and the pinned tabs' strides. It is split evenly and clamped to
    // MinTabAdvance..MaxTabAdvance. When even that does not fit, MaxTabAdvance is used, and the
    // check below then decides on scroll mode.
    int avail = W - FTabOffset - O;
    if (FShowButton) avail -= 24;
    FPinnedTabs = 0;
    for (int i = 0; i < TabCount(); ++i)
        if (TabPinned(i)) ++FPinnedTabs;
    const int unpinned = TabCount() - FPinnedTabs;
    const int pinnedW = (PinnedTabWidth - O) * FPinnedTabs;
    avail -= pinnedW;
    int advance = unpinned > 0 ? avail / unpinned : 0;
    if (advance < MinTabAdvance) advance = MinTabAdvance;
    if ((advance - O) * unpinned > avail) advance = MaxTabAdvance;
    if (advance > MaxTabAdvance) advance = MaxTabAdvance;
    FTabWidth = advance + O;
    // The pinned area spans the pinned strides plus the overhang O of the last pinned tab; it is 0
    // when there are none.
    BmPWidth = FPinnedTabs > 0 ? pinnedW + O : 0;
    // 64 is the left arrow's 20 pixels plus the 44 on the right for the right arrow and the "+"
    // button, matching BmTabs and the arrow hit zones.
    BmTWidth = W - BmPWidth - 64;
    ScrollTabs = 0;
    ScrollMax = 0;
    if (unpinned > 0 && W - 24 < unpinned * advance + pinnedW + O) {
        ScrollMode = true;
        FTabWidth = O + MinTabAdvance;
        ScrollTabs = unpinned;
        // The whole scrolled strip's width minus its visible width. For example, a stride of 100,
        // ten tabs, O 10 and a visible width of 500 give 1010 - 500 = 510.
        ScrollMax = (FTabWidth - O) * ScrollTabs + O - BmTWidth;
        // The offset never leaves 0..ScrollMax (a wider strip lowers the maximum).
        ScrollOff = qMax(0, qMin(ScrollOff, ScrollMax));
        ScrollView = {ScrollOff, ScrollOff + BmTWidth};
    }
    BmTabs = QRect(QPoint(BmPWidth + 20, 0), QPoint(W - 44 - 1, H - 1));
    // Right end of the last tab: the "+" button's place in normal mode.
    ClsBtnX = FTabOffset + pinnedW + unpinned * (FTabWidth - O) + O;
    FTabsHeight = H - FTabOffsetTop - 1;
    // Only the switch into scroll mode scrolls the active tab into view; later layouts keep the
    // user's offset.
    if (!wasScroll && ScrollMode && FActiveTab > FPinnedTabs) EnsureTabVisible(FActiveTab - FPinnedTabs);
}

// j indexes the scrolled tabs, not the whole list. The offset moves by the least amount that shows
// the tab whole, then is clamped. Example: stride 100, FTabWidth 110, view 0..350 and j 4 give x
// 400; since 510 > 350 the offset becomes 160, and the view becomes 160..510.
void TVZTabs::EnsureTabVisible(int j)
{
    if (j < 0) return;
    const int x = j * (FTabWidth - FTabOverLap);
    if (x < ScrollOff) ScrollOff = x;
    else if (x + FTabWidth > ScrollView.y()) ScrollOff += x + FTabWidth - ScrollView.y();
    if (ScrollOff > ScrollMax) ScrollOff = ScrollMax;
    if (ScrollOff < 0) ScrollOff = 0;
    ScrollView = {ScrollOff, ScrollOff + BmTWidth};
}

void TVZTabs::Relayout()
{
    CalcTabLayout();
    update();
}

// In normal layout the pinned tabs come first at a stride of PinnedTabWidth - O, then the rest at
// FTabWidth - O, so neighbours overlap by O pixels.
void TVZTabs::GetTabPolygon(int i, int& L, int& w) const
{
    const int O = FTabOverLap;
    if (i < FPinnedTabs) {
        L = FTabOffset + i * (PinnedTabWidth - O);
        w = PinnedTabWidth;
    } else {
        L = FTabOffset + FPinnedTabs * (PinnedTabWidth - O) + (i - FPinnedTabs) * (FTabWidth - O);
        w = FTabWidth;
    }
}

void TVZTabs::GetScrollTabPolygon(int j, int& L, int& w) const
{
    // Coordinates are in the scrolled strip's own space; a negative j is treated as 0.
    L = j < 1 ? 0 : j * (FTabWidth - FTabOverLap);
    w = FTabWidth;
}

QPolygon TVZTabs::MakePolygon(int L, int w) const
{
    // Ten points run from bottom-left up the left slope, round the top corners and down the right
    // slope. The first point is the tab's left end and the last its right end, which
    // CloseButtonRect and TabHint read.
    const int H = height(), T = FTabOffsetTop, R = L + w;
    QPolygon p;
    p << QPoint(L, H - 1) << QPoint(L + 3, H - 5) << QPoint(L + 11, T + 3) << QPoint(L + 13, T + 1)
      << QPoint(L + 15, T) << QPoint(R - 15, T) << QPoint(R - 13, T + 1) << QPoint(R - 11, T + 3)
      << QPoint(R - 3, H - 5) << QPoint(R, H - 1);
    return p;
}

bool TVZTabs::PointInPolygon(const QPolygon& poly, int x, int y)
{
    // An even-odd ray cast: each edge crossed to the right of x toggles inside. The half-open test
    // on y counts a shared vertex once and skips horizontal edges.
    bool inside = false;
    const int n = int(poly.size());
    for (int i = 0, j = n - 1; i < n; j = i++) {
        const QPoint& pi = poly[i];
        const QPoint& pj = poly[j];
        if ((pi.y() <= y && y < pj.y()) || (pj.y() <= y && y < pi.y())) {
            const double xc = double(pj.x() - pi.x()) * (y - pi.y()) / double(pj.y() - pi.y()) + pi.x();
            if (x < xc) inside = !inside;
        }
    }
    return inside;
}

QPolygon TVZTabs::TabPolygon(int AIndex) const
{
    int L, w;
    // Scrolled tabs are turned into widget coordinates by adding the area's left edge and
    // subtracting the offset.
    if (ScrollMode && AIndex >= FPinnedTabs) {
        GetScrollTabPolygon(AIndex - FPinnedTabs, L, w);
        L += BmTabs.left() - ScrollOff;
    } else {
        GetTabPolygon(AIndex, L, w);
    }
    return MakePolygon(L, w);
}

// Tab under a point; `scrolled` means x, y are in the scrolled area's own coordinates.
int TVZTabs::HitTest(int x, int y, bool scrolled) const
{
    const int O = FTabOverLap;
    const int n = TabCount();
    auto polyOf = [&](int k) {
        int L, w;
        if (scrolled) GetScrollTabPolygon(k, L, w);
        else GetTabPolygon(k, L, w);
        return MakePolygon(L, w);
    };
    int k;
    int limit; // number of candidates in this part
    int base;  // absolute index of candidate 0
    // x divided by the stride gives a first guess k. Because neighbouring slopes overlap, its
    // neighbours are then tested against the real polygons.
    if (!scrolled) {
        const int rx = x - FTabOffset;
        const int pinnedW = (PinnedTabWidth - O) * FPinnedTabs;
        const int total = (n - FPinnedTabs) * (FTabWidth - O) + pinnedW + O;
        if (rx > total) return -1;
        if (0 < rx && rx < O + pinnedW) k = rx / (PinnedTabWidth - O);
        else k = FPinnedTabs + (rx - pinnedW) / (FTabWidth - O);
        limit = n;
        base = 0;
    } else {
        k = x / (FTabWidth - O);
        limit = ScrollTabs;
        base = FPinnedTabs;
    }
    int winner = k;
    if (k > 0) {
        // In scroll mode the pinned part holds no unpinned tab, so a guess just past the pinned
        // tabs falls back to the last pinned one.
        if (!scrolled && ScrollMode && k == FPinnedTabs) {
            winner = k - 1;
        } else if (PointInPolygon(polyOf(k - 1), x, y)) {
            if (!(base + k == FActiveTab && PointInPolygon(polyOf(k), x, y))) winner = k - 1;
        }
    }
    if (k < limit - 1 && PointInPolygon(polyOf(k + 1), x, y)) winner = k + 1;
    if (winner < 0 || winner >= limit) return -1;
    // The winner must be a real candidate whose own polygon holds the point; otherwise no tab is
    // hit.
    if (!PointInPolygon(polyOf(winner), x, y)) return -1;
    return base + winner;
}

int TVZTabs::GetTabAtXY(int x, int y) const
{
    if (TabCount() == 0) return -1;
    // Points in the pinned area, or anywhere outside scroll mode, are tested in widget
    // coordinates. Points between the arrows are turned into scrolled coordinates: with BmPWidth
    // 100 and offset 50, x 130 becomes 130 + 50 - 120 = 60. Arrows and the "+" button hit no tab.
    if (!ScrollMode || x <= BmPWidth) return HitTest(x, y, false);
    if (x >= BmPWidth + 20 && x <= width() - 44) return HitTest(x + ScrollOff - BmPWidth - 20, y, true);
    return -1;
}

QRect TVZTabs::CloseRectAt(int R) const
{
    // A 12 by 12 square starting 27 pixels left of the tab's right end, vertically centred on the
    // tab body.
    return QRect(R - 27, FTabOffsetTop + FTabsHeight / 2 - 4, 12, 12);
}

QRect TVZTabs::CloseButtonRect(int AIndex) const
{
    if (AIndex < 0 || AIndex >= TabCount()) return {};
    const QPolygon p = TabPolygon(AIndex);
    return CloseRectAt(p.last().x());
}

int TVZTabs::CloseButtonAt(int x, int y) const
{
    // In scroll mode only the active scrolled tab, inside the scrolled area, offers a close
    // button.
    if (ScrollMode) {
        if (x < BmTabs.left() || x > width() - 44) return -1;
        const int k = GetTabAtXY(x, y);
        if (k < FPinnedTabs || k != FActiveTab) return -1;
        return CloseButtonRect(k).contains(x, y) ? k : -1;
    }
    const int k = GetTabAtXY(x, y);
    if (k < 0 || TabPinned(k)) return -1;
    // With auto-hide on, inactive tabs narrower than FMinCloseWidth have no close button to hit;
    // pinned tabs never have one.
    if (FShowClose && FCloseHide && k != FActiveTab && FTabWidth < FMinCloseWidth) return -1;
    return CloseButtonRect(k).contains(x, y) ? k : -1;
}

bool TVZTabs::AddButtonHit(int x, int y) const
{
    if (TabCount() == 0) return false; // no tab: no button is drawn
    // Scroll mode uses a fixed square at the right end. Normal mode uses the same polygon that
    // PaintAddButtonNormal draws, just after the last tab.
    if (ScrollMode) return OnScrollAddButton(x, y);
    const int bx = ClsBtnX, by = FTabOffsetTop + 6;
    QPolygon p;
    p << QPoint(bx + 3, by + 15) << QPoint(bx, by + 13) << QPoint(bx - 4, by + 2) << QPoint(bx - 3, by)
      << QPoint(bx + 13, by) << QPoint(bx + 16, by + 2) << QPoint(bx + 20, by + 13)
      << QPoint(bx + 20, by + 15);
    return PointInPolygon(p, x, y);
}

bool TVZTabs::OnScrollAddButton(int x, int y) const
{
    const int W = width(), H = height();
    // An 18 by 16 square, 6 pixels from the right edge and 4 from the bottom.
    return x >= W - 24 && x < W - 6 && y >= H - 20 && y < H - 4;
}

bool TVZTabs::OnLeftArrow(int x, int y) const
{
    // Both arrow zones are 20 pixels wide and span the full height, on either side of the scrolled
    // area.
    return x >= BmPWidth && x < BmPWidth + 20 && y >= 0 && y < height();
}

bool TVZTabs::OnRightArrow(int x, int y) const
{
    const int W = width();
    return x >= W - 44 && x < W - 24 && y >= 0 && y < height();
}

TVZTabs::LayoutInfo TVZTabs::Layout() const
{
    LayoutInfo l;
    l.tabWidth = FTabWidth;
    l.pinnedTabs = FPinnedTabs;
    l.scrollMode = ScrollMode;
    l.scrollOff = ScrollOff;
    l.scrollMax = ScrollMax;
    l.scrollTabs = ScrollTabs;
    l.pinnedAreaWidth = BmPWidth;
    l.scrolledAreaWidth = BmTWidth;
    l.scrolledArea = BmTabs;
    l.addButtonX = ClsBtnX;
    return l;
}

// ---------------------------------------------------------------------------------------------
// settings

#define VZ_TABS_COLOUR_SETTER(Name, Field)                                                                   \
    void TVZTabs::Set##Name(TColor c)                                                                        \
    {                                                                                                        \
        Field = c;                                                                                           \
        ColourChanged();                                                                                     \
    }
// These colours are baked into Brushes, Pens and the cached shapes, so setting them rebuilds those
// objects. The outline colours and Color below are read at paint time and only need a repaint.
VZ_TABS_COLOUR_SETTER(ColorTabActive, FColorTabActive)
VZ_TABS_COLOUR_SETTER(ColorTabHot, FColorTabHot)
VZ_TABS_COLOUR_SETTER(ColorTabInActive, FColorTabInActive)
VZ_TABS_COLOUR_SETTER(ColorBrdActive, FColorBrdActive)
VZ_TABS_COLOUR_SETTER(ColorBrdHot, FColorBrdHot)
VZ_TABS_COLOUR_SETTER(ColorBrdInActive, FColorBrdInActive)
VZ_TABS_COLOUR_SETTER(ColorTxtActive, FColorTxtActive)
VZ_TABS_COLOUR_SETTER(ColorTxtHot, FColorTxtHot)
VZ_TABS_COLOUR_SETTER(ColorTxtInActive, FColorTxtInActive)
VZ_TABS_COLOUR_SETTER(ColorBackground, FColorBackground)
#undef VZ_TABS_COLOUR_SETTER

void TVZTabs::SetLevelTabActive(int v)
{
    // Levels are fill alpha values, clamped: 300 becomes 255 and -5 becomes 0.
    FLevelTabActive = qBound(0, v, 255);
    ColourChanged();
}
void TVZTabs::SetLevelTabHot(int v)
{
    FLevelTabHot = qBound(0, v, 255);
    ColourChanged();
}
void TVZTabs::SetLevelTabInActive(int v)
{
    FLevelTabInActive = qBound(0, v, 255);
    ColourChanged();
}
void TVZTabs::SetColorOutActive(TColor c)
{
    FColorOutActive = c;
    update();
}
void TVZTabs::SetColorOutHot(TColor c)
{
    FColorOutHot = c;
    update();
}
void TVZTabs::SetColorOutInActive(TColor c)
{
    FColorOutInActive = c;
    update();
}
void TVZTabs::SetColor(TColor c)
{
    FColor = c;
    update();
}
void TVZTabs::SetAutoHideClose(bool v)
{
    FCloseHide = v;
    update();
}
void TVZTabs::SetAutoHideImages(bool v)
{
    FImageHide = v;
    update();
}
void TVZTabs::SetGdiPlusText(bool v)
{
    FGdiPText = v;
    update();
}
void TVZTabs::SetOutline(bool v)
{
    FOutline = v;
    update();
}
void TVZTabs::SetImages(const QList<QPixmap>& AImages)
{
    FImages = AImages;
    update();
}
void TVZTabs::SetShowImages(bool v)
{
    FShowImages = v;
    update();
}
void TVZTabs::SetSeeThruTabs(bool v)
{
    FSeeThru = v;
    update();
}
void TVZTabs::SetShowClose(bool v)
{
    FShowClose = v;
    update();
}
void TVZTabs::SetTransparent(bool v)
{
    FTransparent = v;
    update();
}
QMenu* TVZTabs::PopupMenu() const
{
    return FPopupMenu.data();
}
void TVZTabs::SetPopupMenu(QMenu* m)
{
    // When a menu is set, a right click opens it instead of the default menu.
    FPopupMenu = m;
}
void TVZTabs::SetPinnedStr(const QString& s)
{
    // Which tabs count as pinned depends on this prefix, so the layout is recomputed. Existing
    // texts keep whatever prefix they were given.
    FPinnedStr = s;
    Relayout();
}
void TVZTabs::SetShowButton(bool v)
{
    FShowButton = v;
    Relayout();
}
void TVZTabs::SetTabOffset(int v)
{
    FTabOffset = v;
    Relayout();
}

void TVZTabs::ColourChanged()
{
    CreateGdiObjects();
    update();
}

void TVZTabs::CreateGdiObjects()
{
    // Shapes cached with the old brushes are dropped. Brushes 0 to 2 and Pens 0 to 2 follow the
    // tab states (inactive, hot, active), indexed by PaintTabShape. Brushes 3 and 4 fill the close
    // circle on hover and on press, 5 fills the template, 6 the plus sign and 7 the idle "+"
    // button. Pens 3 and 4 draw the close cross.
    FShapes.clear();
    Brushes = {
        QBrush(argb(FColorTabInActive, FLevelTabInActive)),
        QBrush(argb(FColorTabHot, FLevelTabHot)),
        QBrush(argb(FColorTabActive, FLevelTabActive)),
        QBrush(QColor(0xC0, 0x34, 0x34)),
        QBrush(QColor(0x34, 0x34, 0x34)),
        QBrush(QColor(255, 255, 255)),
        QBrush(QColor(255, 255, 255)),
        QBrush(QColor(255, 255, 255, 0x40)),
    };
    Pens = {
        QPen(argb(FColorBrdInActive, 255), 1), QPen(argb(FColorBrdHot, 255), 1),
        QPen(argb(FColorBrdActive, 255), 1),   QPen(QColor(0xAF, 0xAF, 0xAF), 1.6),
        QPen(QColor(255, 255, 255), 1.6),
    };
}

// ---------------------------------------------------------------------------------------------
// mouse and keyboard

void TVZTabs::mousePressEvent(QMouseEvent* e)
{
    const QPoint pos = e->position().toPoint();
    // OnMouseDown is raised before the strip acts on the press.
    if (const TMouseEvent h = OnMouseDown) h(this, e->button(), e->modifiers(), pos.x(), pos.y());
    PressAt(e->button(), pos);
}

void TVZTabs::mouseDoubleClickEvent(QMouseEvent* e)
{
    // The second click of a double click is handled as an ordinary press after OnDblClick.
    if (const TNotifyEvent h = OnDblClick) h(this);
    mousePressEvent(e);
}

void TVZTabs::PressAt(Qt::MouseButton button, const QPoint& pos)
{
    const int x = pos.x(), y = pos.y();
    if (isEnabled() && focusPolicy() != Qt::NoFocus) setFocus(Qt::MouseFocusReason);
    // Every press starts by clearing the close target and any drag, so no state is left from an
    // earlier gesture.
    FTabX = -1;
    FCloseDown = false;
    FDragging = false;
    FDragPoint = {-1, -1};
    if (button == Qt::LeftButton) {
        if (ScrollMode) {
            const int k = GetTabAtXY(x, y);
            if (k >= 0) {
                // In scroll mode a press on the active tab's close button arms the close
                // (FCloseDown). Any other press on a tab activates it and records the press point
                // for a possible drag.
                if (k == FActiveTab && CloseButtonAt(x, y) == k) FTabX = k;
                if (FTabX == -1) {
                    SetActiveTab(k);
                    update();
                    FDragTab = FActiveTab;
                    FDragPoint = pos;
                } else {
                    FCloseDown = true;
                    update();
                }
            }
            if (FShowButton) {
                const bool b = OnScrollAddButton(x, y);
                if (b != FButtonDown) {
                    FButtonDown = b;
                    update();
                }
            }
            // The direction is stored for ScrollTimerTick. The timer runs only while the press is
            // on an arrow.
            ScrollLeft = OnLeftArrow(x, y);
            if (OnLeftArrow(x, y) || OnRightArrow(x, y)) ScrollTimer->start();
            else ScrollTimer->stop();
        } else {
            // In normal mode a close button takes precedence over activating its tab, but only
            // when close buttons are shown.
            FTabX = CloseButtonAt(x, y);
            if (FTabX >= 0 && FShowClose) {
                FCloseDown = true;
                update();
            } else {
                const int k = GetTabAtXY(x, y);
                if (k >= 0) {
                    SetActiveTab(k);
                    update();
                    FDragTab = FActiveTab;
                    FDragPoint = pos;
                }
            }
            if (FShowButton) {
                const bool b = AddButtonHit(x, y);
                if (b != FButtonDown) {
                    FButtonDown = b;
                    update();
                }
            }
        }
    } else if (button == Qt::RightButton) {
        if (FPopupMenu) {
            FPopupMenu->popup(mapToGlobal(pos));
        } else {
            // The tab under the pointer (-1 for none) decides whether the default menu offers
            // pinning or unpinning.
            FPopUpTab = GetTabAtXY(x, y);
            ShowDefaultPopup(mapToGlobal(pos));
        }
    }
}

void TVZTabs::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint pos = e->position().toPoint();
    if (const TMouseMoveEvent h = OnMouseMove) h(this, e->buttons(), e->modifiers(), pos.x(), pos.y());
    const int x = pos.x(), y = pos.y();
    CMP = pos;
    const bool leftHeld = e->buttons() & Qt::LeftButton;
    // A drag can start only while the left button is held, dragging is allowed and a press point
    // is recorded.
    const bool armed = leftHeld && FCanDrag && FDragPoint != QPoint(-1, -1);
    auto nearPress = [&] {
        const double d = std::hypot(double(x - FDragPoint.x()), double(y - FDragPoint.y()));
        // The drag starts on a move while the pointer is still under 10 pixels from the press
        // point.
        return int(d) < 10;
    };
    auto followClose = [&](int hot) {
        // While no close press is held, FTabX follows the close button under the pointer.
        // FHotClose marks that the pointer is over it, which PaintTab shows as a filled circle.
        if (!FCloseDown && hot != FTabX) {
            FTabX = hot;
            update();
        }
        const bool hc = hot >= 0 && hot == FTabX;
        if (hc != FHotClose) {
            FHotClose = hc;
            update();
        }
    };

    if (ScrollMode && x > BmPWidth) {
        if (!FDragging) {
            const int k = GetTabAtXY(x, y);
            if (k != FHotIdx) {
                FHotIdx = k;
                update();
            }
            int hot = -1;
            if (k >= 0 && CloseButtonRect(k).contains(x, y)) hot = k;
            followClose(hot);
            if (FShowButton) {
                const bool b = OnScrollAddButton(x, y);
                if (b != FHotButton) {
                    FHotButton = b;
                    update();
                }
            }
            if (armed && nearPress()) {
                FDragging = true;
                FDragPoint = {-1, -1};
                FDragTab = FActiveTab;
                FDragX = DragNotPlaced;
                const int under = k >= 0 ? k : FActiveTab;
                // FDragOff is the pointer's distance from the tab's left end, so the tab keeps its
                // grip point. Until the first move places it, FDragX stays DragNotPlaced and the
                // tab is drawn in its own slot.
                FDragOff = x - TabPolygon(under).first().x();
            }
        } else if (!TabPinned(FDragTab)) {
            // The target is found at mid-height, so vertical wobble does not matter. The dragged
            // tab moves into the target's index and stays active. Pinned tabs cannot be dragged in
            // this area.
            const int m = GetTabAtXY(x, height() / 2);
            if (m >= 0 && m != FDragTab && !TabPinned(m)) {
                MoveTab(FDragTab, m);
                FActiveTab = m;
                FDragTab = m;
                FHotClose = false;
            }
            FDragX = x - FDragOff;
            update();
        }
    } else {
        if (!FDragging) {
            int k = GetTabAtXY(x, y);
            // In scroll mode this branch covers only the pinned area, so only a pinned tab can be
            // hot here.
            if (ScrollMode && k >= FPinnedTabs) k = -1;
            if (k != FHotIdx) {
                FHotIdx = k;
                update();
            }
            followClose(CloseButtonAt(x, y));
            const bool b = FShowButton && AddButtonHit(x, y);
            if (b != FHotButton) {
                FHotButton = b;
                update();
            }
            if (armed && nearPress()) {
                FDragging = true;
                FDragPoint = {-1, -1};
                FDragTab = FActiveTab;
                int L, w;
                GetTabPolygon(FActiveTab, L, w);
                FDragOff = x - L;
            }
        }
        if (FDragging && FDragTab >= 0 && FDragTab < TabCount()) {
            const int m = GetTabAtXY(x, height() / 2);
            if (m >= 0 && m != FDragTab) {
                // A tab trades places only with one of its own kind, so pinned and unpinned tabs
                // never mix.
                if (TabPinned(m) == TabPinned(FDragTab)) {
                    MoveTab(FDragTab, m);
                    FActiveTab = m;
                    FDragTab = m;
                }
                FHotClose = false;
            }
            const int w = TabPinned(FDragTab) ? PinnedTabWidth : FTabWidth;
            int v = x - FDragOff;
            // The floating tab stays between FTabOffset and the area's right edge minus its width.
            // In scroll mode that is the pinned area, where only pinned tabs are dragged. Example:
            // width 500, tab 120 and x - FDragOff 450 give 380.
            const int upper = (ScrollMode ? BmPWidth : width()) - w;
            if (v > upper) v = upper;
            if (v < FTabOffset) v = FTabOffset;
            FDragX = v;
            update();
        }
    }
    // While the button is held in scroll mode, hovering over an arrow keeps scrolling, except
    // while a pinned tab is dragged.
    if (ScrollMode && leftHeld) {
        ScrollLeft = OnLeftArrow(x, y);
        const bool pinnedDrag = FDragging && TabPinned(FDragTab);
        if (!pinnedDrag && (OnLeftArrow(x, y) || OnRightArrow(x, y))) {
            if (!ScrollTimer->isActive()) ScrollTimer->start();
        } else {
            ScrollTimer->stop();
        }
    }
}

void TVZTabs::mouseReleaseEvent(QMouseEvent* e)
{
    const QPoint pos = e->position().toPoint();
    const int x = pos.x(), y = pos.y();
    // OnClick is raised only for a left release inside the widget, and before OnMouseUp.
    if (e->button() == Qt::LeftButton && rect().contains(pos))
        if (const TNotifyEvent h = OnClick) h(this);
    if (const TMouseEvent h = OnMouseUp) h(this, e->button(), e->modifiers(), x, y);

    ScrollTimer->stop();
    if (FDragging) {
        FDragging = false;
        FDragOff = 0;
        // In scroll mode SetActiveTab brings the dropped tab into view and raises OnTabChange. A
        // normal-mode drop only repaints.
        if (ScrollMode) SetActiveTab(FActiveTab);
        else update();
    }
    // The "+" button acts only when both the press and the release fell on it.
    if (FShowButton && FButtonDown && AddButtonHit(x, y)) {
        if (const TNotifyEvent h = OnAddClick) h(this);
        update();
    }
    bool counts;
    if (ScrollMode) {
        const int k = GetTabAtXY(x, y);
        // A close counts only when the release lands on the close button of the same tab the press
        // armed.
        counts = k >= 0 && k == FTabX && CloseButtonRect(k).contains(x, y);
    } else {
        counts = FTabX >= 0 && CloseButtonAt(x, y) == FTabX;
    }
    if (counts && FShowClose && FCloseDown) {
        const int index = FTabX;
        // The serial is taken before the handler runs. OnCloseTab can set close to false to keep
        // the tab.
        const quint64 serial = FTabs[index].serial;
        bool close = true;
        if (const TOnTabCloseEvent h = OnCloseTab) h(this, index, close);
        if (close) {
            // The handler may have moved or removed tabs: delete the tab that was asked about.
            const int now = TabIndexOfSerial(serial);
            if (now >= 0) DeleteTab(now);
        }
        update();
    }
    // All press-related state is cleared, whether or not anything fired.
    FButtonDown = false;
    FHotButton = false;
    FCloseDown = false;
    FHotClose = false;
    FTabX = -1;
    FDragPoint = {-1, -1};
}

void TVZTabs::wheelEvent(QWheelEvent* e)
{
    int delta = e->angleDelta().y();
    // Horizontal wheels are used when there is no vertical movement. Each event scrolls one step
    // whatever its size: negative deltas to the left, positive to the right. Outside scroll mode
    // the event is ignored so the parent receives it.
    if (delta == 0) delta = e->angleDelta().x();
    if (isVisible() && ScrollMode && delta != 0) {
        ScrollTabsBy(delta < 0);
        e->accept();
        return;
    }
    e->ignore();
}

void TVZTabs::enterEvent(QEnterEvent* e)
{
    QWidget::enterEvent(e);
    if (const TNotifyEvent h = OnMouseEnter) h(this);
}

void TVZTabs::leaveEvent(QEvent* e)
{
    QWidget::leaveEvent(e);
    // Hover state is cleared on leave. A close target stays while its press is still held.
    FHotIdx = -1;
    FHotButton = false;
    if (!FCloseDown) FTabX = -1;
    update();
    if (const TNotifyEvent h = OnMouseLeave) h(this);
}

void TVZTabs::focusInEvent(QFocusEvent* e)
{
    QWidget::focusInEvent(e);
    if (const TNotifyEvent h = OnEnter) h(this);
}

void TVZTabs::focusOutEvent(QFocusEvent* e)
{
    QWidget::focusOutEvent(e);
    if (const TNotifyEvent h = OnExit) h(this);
}

void TVZTabs::keyPressEvent(QKeyEvent* e)
{
    if (const TKeyEvent h = OnKeyDown) {
        int key = e->key();
        h(this, key, e->modifiers());
        // A key of zero after the handler stops the event from reaching QWidget.
        if (key == 0) return;
    }
    QWidget::keyPressEvent(e);
}

void TVZTabs::keyReleaseEvent(QKeyEvent* e)
{
    if (const TKeyEvent h = OnKeyUp) {
        int key = e->key();
        h(this, key, e->modifiers());
        if (key == 0) return;
    }
    QWidget::keyReleaseEvent(e);
}

// ---------------------------------------------------------------------------------------------
// scrolling

void TVZTabs::ScrollTabsBy(bool ALeft)
{
    if (ALeft) {
        // Moves by kScrollStep, then clamps the offset to 0..ScrollMax and rebuilds the visible
        // window from it.
        if (ScrollOff > 0) ScrollOff = qMax(0, ScrollOff - kScrollStep);
    } else {
        if (ScrollOff < ScrollMax) ScrollOff += kScrollStep;
    }
    if (ScrollOff > ScrollMax) ScrollOff = ScrollMax;
    if (ScrollOff < 0) ScrollOff = 0;
    ScrollView = {ScrollOff, ScrollOff + BmTWidth};
    if (FDragging && FDragTab >= 0 && FDragTab < TabCount()) {
        // During a drag, the tab just inside the arrow being scrolled toward trades places with
        // the dragged tab, so the dragged tab travels with the scroll.
        const int ex = ALeft ? BmPWidth + 21 : width() - 45;
        const int m = GetTabAtXY(ex, height() / 2);
        if (m >= 0 && m != FDragTab && TabPinned(m) == TabPinned(FDragTab)) {
            MoveTab(FDragTab, m);
            FActiveTab = m;
            FDragTab = m;
            FHotClose = false;
        }
    }
    update();
}

void TVZTabs::ScrollTimerTick()
{
    ScrollTabsBy(ScrollLeft);
}

bool TVZTabs::ScrollTimerActive() const
{
    return ScrollTimer->isActive();
}

// ---------------------------------------------------------------------------------------------
// default menu

void TVZTabs::ShowDefaultPopup(const QPoint& globalPos)
{
    // The menu is rebuilt on every right click. The previous one is hidden and deleted later,
    // since it may still be handling its own event.
    if (FDefPopup) {
        FDefPopup->hide();
        FDefPopup->deleteLater();
    }
    FDefPopup = new QMenu(this);
    auto* group = new QActionGroup(FDefPopup);
    group->setExclusive(true);
    auto add = [&](const QString& caption, int tag, bool command) {
        if (caption == QLatin1String("-")) {
            // Separators get -1 as their data so they are never taken for a tab index.
            FDefPopup->addSeparator()->setData(-1);
            return;
        }
        QAction* a = FDefPopup->addAction(caption);
        a->setData(tag);
        a->setProperty("vzCommand", command);
        if (!command) {
            // Tab entries are radio items; the active one is checked.
            a->setCheckable(true);
            a->setActionGroup(group);
            a->setChecked(tag == FActiveTab);
        }
        // Each item keeps the tag it was built with. A tab item activates that index in the list
        // as it is when clicked.
        connect(a, &QAction::triggered, this, [this, tag, command] { PopupItemClick(tag, command); });
    };
    add(QStringLiteral("Abrir Tela"), kCmdAdd, true);
    add(QStringLiteral("-"), -1, true);
    // Pin and unpin are offered only when the right click fell on a tab.
    if (FPopUpTab >= 0) {
        if (TabPinned(FPopUpTab)) add(QStringLiteral("Desafixar Aba"), kCmdUnpin, true);
        else add(QStringLiteral("Fixar Aba"), kCmdPin, true);
        add(QStringLiteral("-"), -1, true);
    }
    for (int i = 0; i < TabCount(); ++i) add(GetTabName(i), i, false);
    FDefPopup->popup(globalPos);
}

void TVZTabs::PopupItemClick(int tag, bool command)
{
    if (command && tag == kCmdPin) PinTab(FPopUpTab);
    else if (command && tag == kCmdUnpin) UnPinTab(FPopUpTab);
    else if (command && tag == kCmdAdd) {
        if (const TNotifyEvent h = OnAddClick) h(this);
    } else if (!command) SetActiveTab(tag);
    update();
}

// ---------------------------------------------------------------------------------------------
// hint

bool TVZTabs::TabHint(const QPoint& pos, QString* text, QRect* area) const
{
    if (FDragging) return false;
    const int O = FTabOverLap, T = FTabOffsetTop, H = height(), W = width();
    // Room for the text: the tab width minus both overlaps, minus 16 when images are shown.
    const int space = FTabWidth - 2 * O - (FShowImages ? 16 : 0);
    const int k = GetTabAtXY(pos.x(), pos.y());
    if (k < 0) return false;
    const QFontMetrics fm(font());
    QRect r;
    if (ScrollMode && k >= FPinnedTabs) {
        // A scrolled tab is hinted only when its name is too wide or was elided at the last paint.
        // The hint area is the visible part of its text, excluding 8 pixels for the active tab's
        // close button.
        if (fm.horizontalAdvance(GetTabName(k)) <= space && !FElidedTabs.contains(k)) return false;
        const int right = TabPolygon(k).last().x();
        const int leftEnd = qMax(right - O - space, BmPWidth + 20);
        const int rightEnd = qMin(right - O - (k == FActiveTab ? 8 : 0), W - 44);
        if (!(pos.x() > leftEnd && pos.x() < rightEnd)) return false;
        r = QRect(QPoint(leftEnd + 1, T), QPoint(rightEnd - 1, H - 2));
    } else {
        // In normal layout pinned tabs show no text, so their name is always hinted, over the
        // whole tab.
        if (!(fm.horizontalAdvance(FTabs[k].text) > space || TabPinned(k) || FElidedTabs.contains(k)))
            return false;
        const QPolygon p = TabPolygon(k);
        r = QRect(QPoint(p.first().x(), T), QPoint(p.last().x() - 1, H - 2));
    }
    if (text) *text = GetTabName(k);
    if (area) *area = r;
    return true;
}

bool TVZTabs::ShowTabHint(const QPoint& pos, const QPoint& globalPos)
{
    QString text;
    QRect area;
    if (!TabHint(pos, &text, &area)) {
        QToolTip::hideText();
        return false;
    }
    // The area hides the tip once the pointer leaves it, and the tip closes on its own after 5000
    // ms.
    QToolTip::showText(globalPos, text, this, area, 5000);
    update();
    return true;
}

bool TVZTabs::event(QEvent* e)
{
    if (e->type() == QEvent::ToolTip) {
        auto* he = static_cast<QHelpEvent*>(e);
        ShowTabHint(he->pos(), he->globalPos());
        // Every tooltip event is consumed here, so QWidget never shows the widget's own tooltip.
        return true;
    }
    return QWidget::event(e);
}

// ---------------------------------------------------------------------------------------------
// painting

void TVZTabs::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    Relayout();
}

void TVZTabs::moveEvent(QMoveEvent* e)
{
    QWidget::moveEvent(e);
    if (FTransparent) update(); // the parent's picture behind it changed
}

void TVZTabs::paintEvent(QPaintEvent*)
{
    // The whole picture is built off-screen and copied in one go, replacing the widget's pixels.
    const QImage& img = PaintTabs();
    QPainter p(this);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(0, 0, img);
}

void TVZTabs::BuildTemplate()
{
    const int H = height();
    // The template is one tab shape, FTabWidth + 1 wide. RestoreSlope reads only its alpha to
    // learn which pixels the slope covers.
    if (FTemplate.width() != FTabWidth + 1 || FTemplate.height() != H)
        FTemplate = QImage(FTabWidth + 1, H, QImage::Format_ARGB32_Premultiplied);
    FTemplate.fill(Qt::transparent);
    QPainter t(&FTemplate);
    t.setRenderHint(QPainter::Antialiasing);
    t.setBrush(Brushes[5]);
    t.setPen(Pens[1]);
    t.drawPolygon(shifted(MakePolygon(0, FTabWidth)));
}

const QImage& TVZTabs::PaintTabs()
{
    const int W = qMax(1, width()), H = qMax(1, height());
    // The background is either the parent's picture behind the widget (transparent mode) or a
    // solid opaque colour.
    if (FBmp.width() != W || FBmp.height() != H) FBmp = QImage(W, H, QImage::Format_ARGB32_Premultiplied);
    if (FTransparent && parentWidget()) {
        FBmp.fill(Qt::transparent);
        QPainter bp(&FBmp);
        parentWidget()->render(&bp, QPoint(0, 0), QRegion(geometry()), QWidget::DrawWindowBackground);
    } else {
        FBmp.fill(toQColor(FColorBackground).rgba() | 0xFF000000u);
    }
    if (FBack.size() != FBmp.size()) FBack = QImage(FBmp.size(), QImage::Format_ARGB32_Premultiplied);
    // FBack receives a byte copy of that background before any tab is drawn, for Surface::bg. Both
    // images have the same size and format, so the byte counts match.
    std::memcpy(FBack.bits(), FBmp.constBits(), size_t(FBmp.sizeInBytes()));
    // Refilled by ElideTabText while painting, so TabHint reflects the last paint.
    FElidedTabs.clear();
    if (TabCount() > 0) {
        // The layout is recomputed on every paint, so it matches the current size and tab list.
        CalcTabLayout();
        BuildTemplate();
        FTabsHeight = H - FTabOffsetTop - 1;
        Surface s;
        s.bind(&FBmp, &FBack);
        QPainter p(&FBmp);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setFont(font());
        if (ScrollMode) PaintTabsScrolled(p, s);
        else PaintTabsNormal(p, s);
    }
    return FBmp;
}

int TVZTabs::ImageIndexFor(int i) const
{
    int index = -1;
    // -1 unless OnGetImageIndex sets an index.
    if (const TOnGetImageIndexEvent h = OnGetImageIndex) h(const_cast<TVZTabs*>(this), i, index);
    return index;
}

// Restores from the background the pixels of a slope band where the template's right slope
// (from column templateCol) is drawn: columns L + k, or L - k when mirrored.
void TVZTabs::RestoreSlope(Surface& s, int L, int templateCol, int kCount, bool mirrored)
{
    // Rows run from the top offset to H - 2. For each template pixel with any coverage, the
    // surface pixel is reset to the background. Before the left neighbour is drawn, this clears
    // the part of this tab that the neighbour's right slope will cover, so the neighbour blends
    // with the background and not with this tab.
    const int T = FTabOffsetTop, H = s.h;
    for (int row = T; row <= H - 2; ++row) {
        if (row >= FTemplate.height()) break;
        const QRgb* tl = reinterpret_cast<const QRgb*>(FTemplate.constScanLine(row));
        for (int k = 0; k < kCount; ++k) {
            const int tc = templateCol + k;
            if (tc < 0 || tc >= FTemplate.width() || qAlpha(tl[tc]) == 0) continue;
            const int x = mirrored ? L - k : L + k;
            if (s.inside(x, row)) s.px(x, row) = s.bg(x, row);
        }
    }
}

void TVZTabs::PaintActiveFoot(Surface& s, int L, int R, bool fullLine)
{
    const int y = s.h - 1;
    // The full grey line is the strip's baseline. The active tab's span is then rewritten so the
    // tab appears open toward the content below: the outer pixels take FColor, and the inner ones
    // blend the background toward the active fill at its level.
    if (fullLine) {
        const QRgb gray = opaque(text::clGray);
        for (int x = 0; x < s.w; ++x) s.px(x, y) = gray;
    }
    const QRgb own = opaque(FColor);
    for (int x = L + 1; x <= R; ++x)
        if (s.inside(x, y)) s.px(x, y) = own;
    const QRgb tab = opaque(FColorTabActive);
    for (int x = L + 1; x <= R - 1; ++x)
        if (s.inside(x, y)) s.px(x, y) = blendToward(s.bg(x, y), tab, FLevelTabActive);
}

// Fill and outline of a tab, drawn once per width, state and colours and then composed
// (composing the ready shape gives the same pixels as drawing it, much faster).
const QImage& TVZTabs::TabShape(int w, int bi)
{
    // Key example: width 120 in the hot state gives 481. An entry is redrawn when the widget
    // height has changed. The returned reference is used at once, since the next call may insert
    // into the cache or clear it.
    const int key = w * 4 + bi;
    auto it = FShapes.find(key);
    if (it != FShapes.end() && it->height() == height()) return *it;
    if (FShapes.size() > 16) FShapes.clear(); // widths come and go as the strip is resized
    // Two extra columns hold the half-pixel-shifted outline at the right end.
    QImage img(w + 2, height(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter sp(&img);
        sp.setRenderHint(QPainter::Antialiasing);
        sp.setBrush(Brushes[bi]);
        sp.setPen(Pens[bi]);
        sp.drawPolygon(shifted(MakePolygon(0, w)));
    }
    return *FShapes.insert(key, img);
}

void TVZTabs::PaintTabShape(QPainter& p, Surface& s, int L, int w, TabState st)
{
    // State selects brush and pen 2, 1 or 0; only the active tab also gets its foot on the bottom
    // row.
    const int bi = st == TabState::stSelected ? 2 : st == TabState::stHot ? 1 : 0;
    p.drawImage(L, 0, TabShape(w, bi));
    if (st == TabState::stSelected) PaintActiveFoot(s, L, L + w, true);
}

QString TVZTabs::ElideTabText(int i, const QString& name, const QFontMetrics& fm, int space)
{
    // The last kFadeWidth pixels are left for the fade. Example: space 100 leaves 84, and a wider
    // name is cut with "..." to fit 84 and noted for the hint.
    const int room = space - kFadeWidth;
    if (fm.horizontalAdvance(name) <= room) return name;
    FElidedTabs.insert(i);
    return fm.elidedText(name, Qt::ElideRight, qMax(0, room));
}

void TVZTabs::PaintTab(QPainter& p, Surface& s, int i, int L, int w, TabState st, bool closeButton)
{
    const int O = FTabOverLap, T = FTabOffsetTop, H = s.h, R = L + w;
    const bool active = st == TabState::stSelected;
    const bool pinned = TabPinned(i);

    // left and right bound the text. They shrink by 16 for an image and by 10 for a close button.
    int left = L + O;
    const int top = T;
    int right = R - O;
    const int bottom = H - 1;

    // image
    const bool wantImage =
        OnGetImageIndex && !FImages.isEmpty() && (pinned || (FShowImages && (FTabWidth > 80 || !FImageHide)));
    if (wantImage) {
        const int idx = ImageIndexFor(i);
        if (idx >= 0 && idx < FImages.size()) {
            const QPixmap& pm = FImages[idx];
            // A pinned tab's image is centred; an unpinned one sits at the left. The active tab
            // keeps the 16-pixel gap even without a valid image.
            const int ix = pinned ? left + (right - left - pm.width()) / 2 : left - 3;
            p.drawPixmap(ix, T + (H - T) / 2 - 8, pm);
            left += 16;
        } else if (active) {
            left += 16;
        }
    }

    // close button
    if (!pinned && closeButton) {
        const int x0 = R - 24, yc = T + FTabsHeight / 2 + 4;
        p.save();
        p.translate(0.5, 0.5);
        // A filled circle appears behind the cross only while the pointer is over this tab's close
        // button; a darker fill shows while it is pressed.
        if (i == FTabX && FHotClose) {
            p.setPen(Qt::NoPen);
            p.setBrush(Brushes[FCloseDown ? 4 : 3]);
            p.drawEllipse(QRectF(x0 - 3, yc - 9, 12, 12));
            p.setPen(Pens[4]);
        } else {
            p.setPen(Pens[3]);
        }
        p.drawLine(QPointF(x0, yc - 6), QPointF(x0 + 6, yc));
        p.drawLine(QPointF(x0 + 6, yc - 6), QPointF(x0, yc));
        p.restore();
        right -= 10;
    }

    const TColor tabColour = active                  ? FColorTabActive
                             : st == TabState::stHot ? FColorTabHot
                                                     : FColorTabInActive;
    const int level = active ? FLevelTabActive : st == TabState::stHot ? FLevelTabHot : FLevelTabInActive;

    if (!pinned) {
        // text; one too long for the tab ends in "..." before the fade, and the hint shows it whole
        QString name = GetTabName(i);
        const TColor txt = active                  ? FColorTxtActive
                           : st == TabState::stHot ? FColorTxtHot
                                                   : FColorTxtInActive;
        p.save();
        if (FGdiPText) {
            // A plain font of the same family and size, normal weight and no italics. A
            // pixel-sized font is converted to points at 96 pixels per inch, e.g. 16 pixels
            // becomes 12 points.
            QFont f(font().family());
            const QFont& own = font();
            if (own.pointSizeF() > 0) f.setPointSizeF(own.pointSizeF());
            else f.setPointSizeF(qRound(own.pixelSize() * 72.0 / 96.0));
            f.setWeight(QFont::Normal);
            f.setItalic(false);
            p.setFont(f);
            name = ElideTabText(i, name, QFontMetrics(f), right - left);
            p.setPen(toQColor(txt));
            p.drawText(QRectF(left, top, right - left, bottom - 4),
                       Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, name);
        } else {
            const QRect tr(QPoint(left, top), QPoint(right - 1, bottom - 1));
            const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
            name = ElideTabText(i, name, QFontMetrics(p.font()), right - left);
            if (FOutline) {
                const TColor out = active                  ? FColorOutActive
                                   : st == TabState::stHot ? FColorOutHot
                                                           : FColorOutInActive;
                p.setPen(toQColor(out));
                // The text is drawn four times, offset one pixel each way in the outline colour,
                // then once on top in the text colour, giving a halo.
                for (const QPoint d : {QPoint(-1, 0), QPoint(1, 0), QPoint(0, 1), QPoint(0, -1)})
                    p.drawText(tr.translated(d), flags, name);
            }
            p.setPen(toQColor(txt));
            p.drawText(tr, flags, name);
        }
        p.restore();

        // fade out before the close button
        const QRgb tc = opaque(tabColour);
        // Over the kFadeWidth + 1 columns ending at right, each pixel moves toward what the tab's
        // fill looks like over the background. k falls by 12 per column, from 255 to 63 at the
        // last column, so the text fades into the fill.
        int k = 255;
        for (int x = right - kFadeWidth; x <= right; ++x, k -= 12) {
            if (x < 0 || x >= s.w) continue;
            for (int y = T + 1; y <= H - 2; ++y) {
                const QRgb base = blendToward(s.bg(x, y), tc, level);
                s.px(x, y) = fadeToward(s.px(x, y), base, k);
            }
        }
    }

    // OnCustomDraw runs after the built-in drawing, with the tab's area, name and state.
    if (const TOnCustomDrawEvent h = OnCustomDraw)
        h(this, &p, QRect(QPoint(L, T), QPoint(R - 1, H - 2)), GetTabName(i), st, i);
}

void TVZTabs::PaintTabRow(QPainter& p, Surface& s, int count, int slopeColumn, bool inactiveClose,
                          bool activeClose, bool dragPlaced)
{
    const int O = FTabOverLap;
    // Inactive tabs are drawn from right to left, so each covers its right neighbour's slope. The
    // active tab is drawn last, on top of both neighbours.
    for (int i = count - 1; i >= 0; --i) {
        if (i == FActiveTab) continue;
        int L, w;
        GetTabPolygon(i, L, w);
        const TabState st = i == FHotIdx ? TabState::stHot : TabState::stNormal;
        PaintTabShape(p, s, L, w, st);
        if (!FSeeThru && i > 0 && i != FActiveTab + 1) RestoreSlope(s, L, slopeColumn, O, false);
        PaintTab(p, s, i, L, w, st, inactiveClose);
    }
    if (FActiveTab >= 0 && FActiveTab < count) {
        int L, w;
        GetTabPolygon(FActiveTab, L, w);
        // While a placed drag is in progress, the active tab floats at FDragX instead of its slot.
        if (dragPlaced) L = FDragX;
        if (!FDragging && !FSeeThru) {
            // Both neighbours' slopes under the active tab go back to the background, so its
            // translucent fill does not stack on them. This is skipped while dragging and in
            // see-through mode.
            RestoreSlope(s, L + w - O, slopeColumn, O, false);
            RestoreSlope(s, L + O, slopeColumn, O, true);
        }
        PaintTabShape(p, s, L, w, TabState::stSelected);
        PaintTab(p, s, FActiveTab, L, w, TabState::stSelected, activeClose);
    }
}

void TVZTabs::PaintTabsNormal(QPainter& p, Surface& s)
{
    // Inactive tabs get close buttons unless auto-hide is on and tabs are no wider than
    // FMinCloseWidth. The active tab gets one whenever close buttons are shown.
    const bool inactiveClose = FShowClose && (!FCloseHide || FMinCloseWidth < FTabWidth);
    PaintTabRow(p, s, TabCount(), FTabWidth + 2 - FTabOverLap, inactiveClose, FShowClose, FDragging);
    if (FShowButton) PaintAddButtonNormal(p);
}

void TVZTabs::PaintPlusSign(QPainter& p, int a, int b, const QPen& pen)
{
    QPolygon c;
    // A plus-shaped outline 9 pixels square, its arms 3 pixels thick, starting at (a, b - 3).
    c << QPoint(a, b) << QPoint(a + 3, b) << QPoint(a + 3, b - 3) << QPoint(a + 6, b - 3) << QPoint(a + 6, b)
      << QPoint(a + 9, b) << QPoint(a + 9, b + 3) << QPoint(a + 6, b + 3) << QPoint(a + 6, b + 6)
      << QPoint(a + 3, b + 6) << QPoint(a + 3, b + 3) << QPoint(a, b + 3);
    p.save();
    p.setBrush(Brushes[6]);
    p.setPen(pen);
    p.drawPolygon(shifted(c));
    p.restore();
}

void TVZTabs::PaintAddButtonNormal(QPainter& p)
{
    const int T = FTabOffsetTop, x = ClsBtnX, y = T + 6;
    QPolygon shape;
    shape << QPoint(x + 3, y + 15) << QPoint(x, y + 13) << QPoint(x - 4, y + 2) << QPoint(x - 3, y)
          << QPoint(x + 13, y) << QPoint(x + 16, y + 2) << QPoint(x + 20, y + 13) << QPoint(x + 20, y + 15);
    const QPolygonF f = shifted(shape);
    p.save();
    // Pressed: a radial glow. Hovered: the hot fill. Otherwise: a faint translucent fill with the
    // inactive border.
    if (FButtonDown) {
        QRadialGradient g(f.boundingRect().center(), f.boundingRect().width() / 2 + 2);
        g.setColorAt(0, QColor(255, 255, 255, 0x40));
        g.setColorAt(1, QColor(0xDC, 0xDC, 0xDC, 0x30));
        p.setBrush(g);
        p.setPen(Pens[1]);
    } else if (FHotButton) {
        p.setBrush(Brushes[1]);
        p.setPen(Pens[1]);
    } else {
        p.setBrush(Brushes[7]);
        p.setPen(Pens[0]);
    }
    p.drawPolygon(f);
    p.restore();
    PaintPlusSign(p, x + 4, T + 12,
                  gradientPen(QColor(0x80, 0x80, 0x80, 0x30), QColor(0, 0, 0, 0x40), 12, 0.5));
}

void TVZTabs::PaintAddButtonScrolled(QPainter& p)
{
    const int W = width(), T = FTabOffsetTop, x = W - 24, y = T + 4;
    QPolygon shape;
    shape << QPoint(x + 1, y + 17) << QPoint(x, y + 16) << QPoint(x, y + 1) << QPoint(x + 1, y)
          << QPoint(x + 16, y) << QPoint(x + 17, y + 1) << QPoint(x + 17, y + 16) << QPoint(x + 16, y + 17);
    const QPolygonF f = shifted(shape);
    p.save();
    // The scrolled "+" gets a frame only when pressed or hovered; otherwise only the plus sign is
    // drawn.
    if (FButtonDown) {
        p.setBrush(Qt::NoBrush);
        p.setPen(Pens[1]);
        p.drawPolygon(f);
        QRadialGradient g(f.boundingRect().center(), f.boundingRect().width() / 2 + 2);
        g.setColorAt(0, QColor(255, 255, 255, 0x40));
        g.setColorAt(1, QColor(0xDC, 0xDC, 0xDC, 0x30));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawPolygon(f);
    } else if (FHotButton) {
        p.setBrush(Qt::NoBrush);
        p.setPen(Pens[1]);
        p.drawPolygon(f);
        p.setPen(Qt::NoPen);
        p.setBrush(Brushes[1]);
        p.drawPolygon(f);
    }
    p.restore();
    PaintPlusSign(p, W - 20, T + 11,
                  gradientPen(QColor(0x30, 0x30, 0x30, 0x58), QColor(0, 0, 0, 0x5E), 8, 0.5));
}

void TVZTabs::PaintArrow(QPainter& p, bool left, bool enabled)
{
    const int y = height() - 7;
    QPolygon c;
    if (left) {
        // An eight-point chevron. The left one sits just past the pinned area and the right one 7
        // pixels past the scrolled area. The active fill marks that the strip can still scroll
        // that way.
        const int x = BmPWidth + 12;
        c << QPoint(x, y) << QPoint(x - 6, y - 6) << QPoint(x - 6, y - 7) << QPoint(x, y - 13)
          << QPoint(x + 2, y - 11) << QPoint(x - 2, y - 7) << QPoint(x - 2, y - 6) << QPoint(x + 2, y - 2);
    } else {
        const int x = BmPWidth + 20 + BmTWidth + 7;
        c << QPoint(x, y) << QPoint(x + 6, y - 6) << QPoint(x + 6, y - 7) << QPoint(x, y - 13)
          << QPoint(x - 2, y - 11) << QPoint(x + 2, y - 7) << QPoint(x + 2, y - 6) << QPoint(x - 2, y - 2);
    }
    p.save();
    p.setBrush(Brushes[enabled ? 2 : 0]);
    p.setPen(gradientPen(QColor(0x30, 0x30, 0x30, 0x58), QColor(0, 0, 0, 0x5E), 8, 0.5));
    p.drawPolygon(shifted(c));
    p.restore();
}

void TVZTabs::PaintTabsScrolled(QPainter& p, Surface& s)
{
    const int O = FTabOverLap, H = s.h, W = s.w;
    const int P = FPinnedTabs;

    // 1. pinned area
    PaintTabRow(p, s, P, FTabWidth + 1 - O, false, false, FDragging && FDragX != DragNotPlaced);
    // With no pinned tabs, nothing drew the baseline under the pinned area, so it is drawn here
    // across the whole width.
    if (P == 0) {
        const QRgb gray = opaque(text::clGray);
        for (int x = 0; x < W; ++x) s.px(x, H - 1) = gray;
    }

    // 2. left arrow
    PaintArrow(p, true, ScrollOff != 0);

    // 3. scrolled tabs, drawn off-screen and copied into their area
    const int step = FTabWidth - O;
    // The first tab is one before the first fully visible one, so its right slope overlapping into
    // view is drawn. Example: stride 100, view 250..600 and ten tabs give first 1 and last 6.
    int first = ScrollView.x() / step;
    if (first > 0) --first;
    const int last = qMin(ScrollView.y() / step, ScrollTabs - 1);
    if (last >= first && BmTWidth > 0) {
        // The bitmap holds just those tabs plus the last one's overhang and one pixel.
        const int bw = step * (last - first + 1) + O + 1;
        const int origin = first * step; // scrolled-area x of the bitmap's column 0
        // Where the bitmap's column 0 falls on the widget; this may be left of the area.
        const int screenX0 = BmTabs.left() + origin - ScrollOff;
        if (FScrollBmp.width() != bw || FScrollBmp.height() != H)
            FScrollBmp = QImage(bw, H, QImage::Format_ARGB32_Premultiplied);
        QImage& sb = FScrollBmp;
        // In transparent mode the widget's saved background under the bitmap is copied in. Parts
        // outside the widget keep the fill colour.
        if (FTransparent) {
            sb.fill(toQColor(FColorBackground).rgba() | 0xFF000000u);
            QPainter cp(&sb);
            cp.setCompositionMode(QPainter::CompositionMode_Source);
            cp.drawImage(QPoint(0, 0), FBack, QRect(screenX0, 0, bw, H));
        } else {
            sb.fill(toQColor(FColorBackground).rgba() | 0xFF000000u);
        }
        if (FScrollBack.size() != sb.size())
            FScrollBack = QImage(sb.size(), QImage::Format_ARGB32_Premultiplied);
        // As with FBack, this copy is the background that the scrolled surface's pixel routines
        // restore from.
        std::memcpy(FScrollBack.bits(), sb.constBits(), size_t(sb.sizeInBytes()));
        Surface ss;
        ss.bind(&sb, &FScrollBack);
        {
            QPainter sp(&sb);
            sp.setRenderHint(QPainter::Antialiasing);
            sp.setRenderHint(QPainter::TextAntialiasing);
            sp.setFont(font());
            for (int j = last; j >= first; --j) {
                const int i = P + j;
                if (i == FActiveTab) continue;
                const int L = j * step - origin;
                const TabState st = i == FHotIdx ? TabState::stHot : TabState::stNormal;
                PaintTabShape(sp, ss, L, FTabWidth, st);
                // Scrolled tabs restore a slope band one column narrower than in the pinned area.
                if (!FSeeThru && j > 0 && i != FActiveTab + 1)
                    RestoreSlope(ss, L, FTabWidth + 1 - O, O - 1, false);
                PaintTab(sp, ss, i, L, FTabWidth, st, false);
            }
            bool activeDrawn = false;
            if (FActiveTab >= P && FActiveTab < TabCount()) {
                const int ja = FActiveTab - P;
                int L = 0;
                bool draw = false;
                if (FDragging && FDragX != DragNotPlaced) {
                    // A dragged active tab is drawn at FDragX turned into bitmap coordinates and
                    // kept inside the bitmap. Example: FDragX 300 and screenX0 150 give 150.
                    L = qBound(0, FDragX - screenX0, qMax(0, bw - FTabWidth));
                    draw = true;
                } else if (ja >= first && ja <= last) {
                    L = ja * step - origin;
                    draw = true;
                }
                if (draw) {
                    if (!FDragging && !FSeeThru) {
                        RestoreSlope(ss, L + FTabWidth - O, FTabWidth + 1 - O, O - 1, false);
                        RestoreSlope(ss, L + O, FTabWidth + 1 - O, O - 1, true);
                    }
                    PaintTabShape(sp, ss, L, FTabWidth, TabState::stSelected);
                    PaintTab(sp, ss, FActiveTab, L, FTabWidth, TabState::stSelected, FShowClose);
                    activeDrawn = true;
                }
            }
            // When the active tab is out of view, no foot drew the baseline, so it runs grey
            // across the whole bitmap.
            if (!activeDrawn) {
                const QRgb gray = opaque(text::clGray);
                for (int x = 0; x < bw; ++x) ss.px(x, H - 1) = gray;
            }
        }
        // Copy the visible part; whatever the tabs do not reach keeps the strip's background.
        const int srcX = ScrollOff - origin;
        const int width = qMin(BmTWidth, bw - srcX);
        if (width > 0) {
            p.save();
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.drawImage(QPoint(BmTabs.left(), 0), sb, QRect(srcX, 0, width, H));
            p.restore();
        }
    }

    // 4. right arrow, 5. "+" button
    PaintArrow(p, false, ScrollOff != ScrollMax);
    if (FShowButton) PaintAddButtonScrolled(p);
}

} // namespace vz
