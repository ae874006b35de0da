// Pixels of the painted strip.
#include "TabsTestUtil.h"

#include <QPainter>

#include <gtest/gtest.h>

using namespace vz;
using namespace vz::text;
using namespace tabstest;

namespace {

// Returns the pixel as a QColor so it can be compared channel by channel and printed by name in
// failure messages.
QColor at(const QImage& img, int x, int y)
{
    return img.pixelColor(x, y);
}

// Compares only red, green and blue, ignoring alpha, and the tolerance applies to each channel
// inclusively: (127,127,127) against (128,128,128) passes with the default tolerance of 2.
bool near(const QColor& a, const QColor& b, int tol = 2)
{
    return std::abs(a.red() - b.red()) <= tol && std::abs(a.green() - b.green()) <= tol &&
           std::abs(a.blue() - b.blue()) <= tol;
}

::testing::AssertionResult colourIs(const QImage& img, int x, int y, QColor want, int tol = 2)
{
    // Returns an AssertionResult rather than a bool so that a failed ASSERT or EXPECT reports the
    // coordinates and both colours as hex names.
    const QColor got = at(img, x, y);
    if (near(got, want, tol)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel " << x << "," << y << " is " << got.name().toStdString()
                                         << ", expected " << want.name().toStdString();
}

} // namespace

TEST(TabsPaint, EmptyBarIsOnlyBackground)
{
    Strip s(856);
    const QImage img = s->PaintTabs();
    // Strip resizes the bar to a height of 30, so the painted image has exactly the widget's size.
    ASSERT_EQ(img.size(), QSize(856, 30));
    const QColor face = toQColor(clBtnFace);
    // Samples every third row and every seventh column with zero tolerance; any tab, button or
    // line drawn on an empty bar would show up in this grid.
    for (int y = 0; y < 30; y += 3)
        for (int x = 0; x < 856; x += 7) ASSERT_TRUE(colourIs(img, x, y, face, 0));
    s->SetColorBackground(clWhite);
    // With a white background, row 29 still reads white, so an empty bar has no bottom line in the
    // default face colour.
    EXPECT_TRUE(colourIs(s->PaintTabs(), 20, 29, QColor(255, 255, 255), 0)); // no bottom line
}

TEST(TabsPaint, TemplateIsTransparentOutsideTheShape)
{
    Strip s(856, {"A", "B"}, 0);
    s->PaintTabs();
    const QImage& t = s->TabTemplate();
    ASSERT_EQ(t.size(), QSize(s->Layout().tabWidth + 1, 30));
    // Alpha 0 at the corner, near the top middle and beside both slopes at y 10 shows that the
    // template is cut to the tab's shape rather than being a filled rectangle.
    EXPECT_EQ(qAlpha(t.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(t.pixel(t.width() / 2, 2)), 0);
    EXPECT_EQ(qAlpha(t.pixel(1, 10)), 0);             // left of the slope
    EXPECT_EQ(qAlpha(t.pixel(t.width() - 2, 10)), 0); // right of the slope
    EXPECT_EQ(qAlpha(t.pixel(t.width() / 2, 15)), 255);
    // ORing in the alpha byte makes the comparison check only the RGB bits, so the fill must be
    // pure white.
    EXPECT_EQ(t.pixel(t.width() / 2, 15) | 0xFF000000u, 0xFFFFFFFFu); // white fill
}

TEST(TabsPaint, FillsFollowColoursAndLevels)
{
    Strip s(856, {"A", "B", "C"}, 1);
    s->SetColorBackground(clWhite);
    s->SetColorTabActive(rgbColor(0x20, 0x80, 0xC0));
    s->SetColorTabInActive(clBlack);
    // A level of 128 draws the inactive fill at 128/255 opacity. Black over white then gives about
    // 255 × (1 − 128/255) = 127 per channel, which is the value checked below with tolerance 3.
    s->SetLevelTabInActive(128);
    const QImage img = s->PaintTabs();
    // Active tab B: its own colour, opaque.
    const int bx = centre(s.get(), 1).x();
    EXPECT_TRUE(colourIs(img, bx + 40, 8, QColor(0x20, 0x80, 0xC0)));
    // Inactive tab A: black at half opacity over white.
    EXPECT_TRUE(colourIs(img, 100, 8, QColor(127, 127, 127), 3));
    // Background right of the last tab and the "+".
    EXPECT_TRUE(colourIs(img, 800, 15, QColor(255, 255, 255), 0));
    // Bottom row: grey line under inactive tabs, opening under the active tab.
    EXPECT_TRUE(colourIs(img, 100, 29, QColor(0x80, 0x80, 0x80), 0));
    // Row 29 under the active tab takes the tab's own colour, leaving an opening in the grey
    // bottom line.
    EXPECT_TRUE(colourIs(img, bx, 29, QColor(0x20, 0x80, 0xC0), 1));
}

TEST(TabsPaint, HotTabUsesTheHotColour)
{
    Strip s(856, {"A", "B", "C"}, 0);
    s->SetColorTabHot(rgbColor(0xFF, 0, 0));
    // Level 255 makes the hot fill fully opaque, so the sampled pixel must equal the hot colour
    // itself.
    s->SetLevelTabHot(255);
    hover(s.get(), centre(s.get(), 2));
    const QImage img = s->PaintTabs();
    EXPECT_TRUE(colourIs(img, centre(s.get(), 2).x() + 40, 8, QColor(255, 0, 0)));
}

TEST(TabsPaint, CloseButtonHoverAndPress)
{
    Strip s(856, {"A", "B", "C"}, 1);
    const QRect r = s->CloseButtonRect(1);
    // A point of the disc clear of the cross.
    const QPoint probe(r.left() + 2, r.top() + 5);
    const QColor resting = at(s->PaintTabs(), probe.x(), probe.y());
    EXPECT_TRUE(near(resting, QColor(255, 255, 255), 3)) << resting.name().toStdString();

    hover(s.get(), r.center());
    EXPECT_TRUE(colourIs(s->PaintTabs(), probe.x(), probe.y(), QColor(0xC0, 0x34, 0x34)));
    press(s.get(), r.center());
    EXPECT_TRUE(colourIs(s->PaintTabs(), probe.x(), probe.y(), QColor(0x34, 0x34, 0x34)));
    // Releasing outside the button and then hovering over the background must clear both the
    // pressed and hot states, bringing the probe back to its resting colour within 1.
    release(s.get(), QPoint(800, 15));
    hover(s.get(), QPoint(800, 15));
    EXPECT_TRUE(near(at(s->PaintTabs(), probe.x(), probe.y()), resting, 1));
}

TEST(TabsPaint, PinnedTabShowsNoTextAndUnpinnedDoes)
{
    // The first tab's text starts with "!", which this test treats as the pinned tab.
    Strip s(856, {"!WWWWWW", "WWWWWW"}, 1);
    s->SetColorBackground(clWhite);
    s->SetColorTxtInActive(clBlack);
    s->SetColorTxtActive(clBlack);
    const QImage img = s->PaintTabs();
    // Counts pixels with a gray level below 100 in rows 10 to 23. Black text produces such pixels;
    // the white background and fills do not.
    auto darkIn = [&](int x0, int x1) {
        int dark = 0;
        for (int y = 10; y < 24; ++y)
            for (int x = x0; x < x1; ++x) dark += qGray(img.pixel(x, y)) < 100 ? 1 : 0;
        return dark;
    };
    EXPECT_EQ(darkIn(18, 32), 0); // inside the pinned tab
    const QPolygon p1 = s->TabPolygon(1);
    // Starts 20 pixels right of the unpinned tab's first polygon point and requires more than 10
    // dark pixels there.
    EXPECT_GT(darkIn(p1.first().x() + 20, p1.first().x() + 80), 10);
}

TEST(TabsPaint, ImagesComeFromTheHandler)
{
    Strip s(856, {"!Fixa", "Tela"}, 1);
    QPixmap red(16, 16);
    red.fill(Qt::red);
    s->SetImages({red});
    // The handler assigns image 0 to tab 0 and −1, meaning no image, to every other tab.
    s->OnGetImageIndex = [](TVZTabs*, int tab, int& index) { index = tab == 0 ? 0 : -1; };
    const QImage img = s->PaintTabs();
    // Pinned tab 0 .. 49: the image is centred, at y 9.
    EXPECT_TRUE(colourIs(img, 24, 16, QColor(255, 0, 0), 0));
}

TEST(TabsPaint, CustomDrawGetsEveryTabWithItsState)
{
    Strip s(856, {"A", "!B", "C"}, 2); // "!B" appended: stays where it is
    std::vector<std::pair<int, TabState>> seen;
    s->OnCustomDraw = [&](TVZTabs*, QPainter* canvas, const QRect&, const QString&, TabState st, int index) {
        ASSERT_NE(canvas, nullptr);
        seen.emplace_back(index, st);
    };
    hover(s.get(), centre(s.get(), 0));
    s->PaintTabs();
    // The handler runs once for each of the three tabs in a single paint.
    ASSERT_EQ(seen.size(), 3u);
    // The expected order puts the active tab last and the hovered tab 0 second, both with their
    // states.
    EXPECT_EQ(seen.back(), std::make_pair(2, TabState::stSelected)); // the active tab last
    EXPECT_EQ(seen[1], std::make_pair(0, TabState::stHot));
}

TEST(TabsPaint, ScrollModeArrowsAndPlus)
{
    // Ten tabs do not fit in 856 pixels, so the bar switches to scroll mode with arrow buttons.
    Strip s(856, QStringList({"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"}), 0);
    s->SetColorBackground(clWhite);
    s->SetColorTabActive(rgbColor(0, 0x80, 0));
    s->SetColorTabInActive(rgbColor(0, 0, 0xFF));
    s->SetLevelTabInActive(255);
    QImage img = s->PaintTabs();
    // Left arrow disabled (offset 0): inactive fill; right arrow enabled: active fill.
    EXPECT_TRUE(colourIs(img, 8, 17, QColor(0, 0, 0xFF), 40));
    EXPECT_TRUE(colourIs(img, 856 - 33, 17, QColor(0, 0x80, 0), 40));
    // The active tab 0 at 20 .. 140.
    EXPECT_TRUE(colourIs(img, 80, 8, QColor(0, 0x80, 0)));
    // Activating the last tab scrolls it into view, which swaps the two arrows' states.
    s->SetActiveTab(9);
    img = s->PaintTabs();
    EXPECT_TRUE(colourIs(img, 8, 17, QColor(0, 0x80, 0), 40));
    EXPECT_TRUE(colourIs(img, 856 - 33, 17, QColor(0, 0, 0xFF), 40));
    // The last tab ends at the right arrow: 812 - 120 .. 812.
    EXPECT_TRUE(colourIs(img, 750, 8, QColor(0, 0x80, 0)));
    // Nothing is drawn over the arrows' columns by the scrolled tabs.
    EXPECT_TRUE(colourIs(img, 856 - 40, 5, QColor(255, 255, 255), 0));
}

TEST(TabsPaint, GrabMatchesTheOffscreenImage)
{
    Strip s(300, {"A", "B"}, 1);
    s->SetColorTabActive(rgbColor(0x10, 0x20, 0x30));
    // grab() renders the widget through its paint event. It must match PaintTabs exactly at the
    // sampled point.
    const QImage grabbed = s->grab().toImage();
    const QImage img = s->PaintTabs();
    const QPoint c = centre(s.get(), 1);
    EXPECT_TRUE(colourIs(grabbed, c.x() + 30, 8, at(img, c.x() + 30, 8), 0));
}

namespace {
// A parent that paints its left part red and the rest blue.
class SplitParent : public QWidget {
public:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // The parent turns from red to blue at x 100.
        p.fillRect(QRect(0, 0, 100, height()), Qt::red);
        p.fillRect(QRect(100, 0, width() - 100, height()), Qt::blue);
    }
};
} // namespace

TEST(TabsPaint, TransparentStripShowsTheParent)
{
    SplitParent parent;
    parent.resize(400, 60);
    TVZTabs bar(&parent);
    // The bar starts at parent x 50, so bar x 48 shows parent x 98 (red), bar x 52 shows x 102
    // (blue), and bar x 199 shows x 249 (blue).
    bar.setGeometry(50, 20, 200, 30);
    bar.SetTransparent(true);
    bar.AddTab("A");
    const QImage img = bar.PaintTabs();
    EXPECT_TRUE(colourIs(img, 48, 2, QColor(255, 0, 0), 0));
    EXPECT_TRUE(colourIs(img, 52, 2, QColor(0, 0, 255), 0));
    EXPECT_TRUE(colourIs(img, 199, 3, QColor(0, 0, 255), 0));
}
