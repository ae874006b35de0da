// Window tab bar: time to compose the whole strip off-screen (one paint) and one hit test,
// on the main window's 856-pixel strip with its colours.
//   normal  8 tabs, one hot, the "+" button
//   scroll  2 pinned + 12 tabs (scroll mode), offset in the middle
// Baseline (no bare library draws this strip): bare QPainter work producing the same picture's
// elements on a QImage of the strip's size — for every tab an antialiased sloped outline filled
// with a vertical gradient and its bold caption elided to the tab, the active tab last, the "+"
// button; the hit test is QPolygon::containsPoint over the same outlines.
// Each pair runs alternately after a warm-up; prints the median ratio and its spread.
#include "BenchCompare.h"
#include "components/tabs/VZTabs.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>
#include <vector>

using namespace vz;

namespace {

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

// The bare strip: `captions` as sloped tabs of the bar's width, `active` drawn last.
struct BareStrip {
    QImage img{856, 30, QImage::Format_ARGB32_Premultiplied};
    QFont font;
    std::vector<QPolygon> shapes;
    QStringList captions;
    int active = 0;

    BareStrip(const QStringList& c, int act, int tabWidth) : captions(c), active(act)
    {
        font = QFont(QStringLiteral("DejaVu Sans"));
        font.setBold(true);
        font.setPixelSize(13);
        for (int i = 0; i < captions.size(); ++i) {
            const int L = 4 + i * (tabWidth - 14);
            QPolygon p;
            p << QPoint(L, 29) << QPoint(L + 12, 3) << QPoint(L + tabWidth - 12, 3)
              << QPoint(L + tabWidth, 29);
            shapes.push_back(p);
        }
    }
    void paint()
    {
        img.fill(Qt::white);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setFont(font);
        const QFontMetrics fm(font);
        auto tab = [&](int i, bool on) {
            QLinearGradient g(0, 3, 0, 29);
            g.setColorAt(0, QColor(255, 255, 255, on ? 255 : 150));
            g.setColorAt(1, QColor(235, 235, 235, on ? 255 : 150));
            QPainterPath path;
            path.addPolygon(QPolygonF(shapes[std::size_t(i)]));
            p.setBrush(g);
            p.setPen(on ? QColor(0x00, 0x52, 0xFF) : QColor(Qt::lightGray));
            p.drawPath(path);
            const QRect r = shapes[std::size_t(i)].boundingRect().adjusted(14, 0, -14, 0);
            p.setPen(on ? QColor(0x41, 0x40, 0x46) : QColor(Qt::lightGray));
            p.drawText(r, Qt::AlignCenter, fm.elidedText(captions[i], Qt::ElideRight, r.width()));
        };
        for (int i = int(captions.size()) - 1; i >= 0; --i)
            if (i != active) tab(i, false);
        tab(active, true);
        QPolygon plus;
        plus << QPoint(820, 21) << QPoint(817, 19) << QPoint(813, 8) << QPoint(814, 6) << QPoint(830, 6)
             << QPoint(833, 8) << QPoint(837, 19) << QPoint(837, 21);
        p.setBrush(QColor(240, 240, 240));
        p.drawPolygon(plus);
    }
    int hit(int x, int y) const
    {
        if (active >= 0 && shapes[std::size_t(active)].containsPoint(QPoint(x, y), Qt::OddEvenFill))
            return active;
        for (std::size_t i = 0; i < shapes.size(); ++i)
            if (shapes[i].containsPoint(QPoint(x, y), Qt::OddEvenFill)) return int(i);
        return -1;
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    using vzbench::compare;
    using vzbench::Side;
    constexpr int kPaints = 300, kHits = 100000;

    TVZTabs normal;
    mainWindowStyle(normal);
    QStringList normalCaptions;
    for (int i = 0; i < 8; ++i) normalCaptions << QStringLiteral("Manutenção da tela %1").arg(i);
    for (const QString& c : normalCaptions) normal.AddTab(c);
    normal.SetActiveTab(3);
    BareStrip bareNormal(normalCaptions, 3, 110);
    compare("paint x300, normal mode (8 tabs)",
            Side{nullptr,
                 [&] {
                     for (int i = 0; i < kPaints; ++i) normal.PaintTabs();
                 }},
            Side{nullptr, [&] {
                     for (int i = 0; i < kPaints; ++i) bareNormal.paint();
                 }});
    int hits = 0;
    compare("hit test x100,000, normal mode",
            Side{nullptr,
                 [&] {
                     for (int i = 0; i < kHits; ++i) hits += normal.GetTabAtXY(i % 856, 4 + i % 25) >= 0;
                 }},
            Side{nullptr, [&] {
                     for (int i = 0; i < kHits; ++i) hits += bareNormal.hit(i % 856, 4 + i % 25) >= 0;
                 }});

    TVZTabs scrolled;
    mainWindowStyle(scrolled);
    QStringList scrollCaptions = {QStringLiteral("!Pedidos"), QStringLiteral("!Parâmetros")};
    for (int i = 0; i < 12; ++i) scrollCaptions << QStringLiteral("Relatório %1").arg(i);
    for (const QString& c : scrollCaptions) scrolled.AddTab(c);
    scrolled.SetActiveTab(7);
    // The strip shows the pinned tabs and the part of the others that fits.
    BareStrip bareScrolled(scrollCaptions.mid(0, 9), 7, 100);
    compare("paint x300, scroll mode (14 tabs)",
            Side{nullptr,
                 [&] {
                     for (int i = 0; i < kPaints; ++i) scrolled.PaintTabs();
                 }},
            Side{nullptr, [&] {
                     for (int i = 0; i < kPaints; ++i) bareScrolled.paint();
                 }});
    compare("hit test x100,000, scroll mode",
            Side{nullptr,
                 [&] {
                     for (int i = 0; i < kHits; ++i) hits += scrolled.GetTabAtXY(i % 856, 4 + i % 25) >= 0;
                 }},
            Side{nullptr, [&] {
                     for (int i = 0; i < kHits; ++i) hits += bareScrolled.hit(i % 856, 4 + i % 25) >= 0;
                 }});
    return hits > 0 ? 0 : 1;
}
