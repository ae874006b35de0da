#include "GridTestUtil.h"

#include "components/grid/VZDBFilterDialog.h"
#include "components/grid/VZDBGridInternals.h"

#include <QFontMetrics>
#include <QHeaderView>

#include <gtest/gtest.h>

#include <QHelpEvent>
#include <QToolTip>

using namespace gridtest;
using vz::text::toQColor;

namespace {
// Pixels of a rectangle of the grab that differ from `bg`.
int inkIn(const QImage& img, const QRect& r, const QColor& bg)
{
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (img.pixelColor(x, y) != bg) ++n;
    return n;
}
} // namespace

TEST(GridPaint, ZebraRowsTakeTheirColoursAndTheHoverRowItsOwn)
{
    Grid g(fiveCustomers());
    g->setZebrado(true);
    g->setZeb_Cor1(text::rgbColor(255, 255, 200));
    g->setZeb_Cor2(text::rgbColor(200, 230, 255));
    g->setCurrentIndex(g.index(0, "ID"));
    QImage img = g.shot();
    for (int row = 0; row < 5; ++row)
        for (const char* f : {"NOME", "VALOR", "MARCA", "OBS"}) {
            const QColor want = row % 2 == 0 ? QColor(255, 255, 200) : QColor(200, 230, 255);
            EXPECT_EQ(img.pixelColor(g.cellPixel(row, f)), want) << "row " << row << " " << f;
        }

    // Without zebra the cells are in the column's colour.
    g->setZebrado(false);
    g->GetColumn("NOME")->setColor(text::clCream);
    img = g.shot();
    EXPECT_EQ(img.pixelColor(g.cellPixel(1, "NOME")), toQColor(text::clCream));
    EXPECT_EQ(img.pixelColor(g.cellPixel(1, "VALOR")), toQColor(text::clWindow));

    // The row under the mouse, counted from the first visible row.
    g->setDestacarLinha(true);
    g->setDestL_Cor(text::rgbColor(255, 200, 200));
    QTest::mouseMove(g->viewport(), g.cellCentre(3, "NOME"));
    QApplication::processEvents();
    EXPECT_EQ(g->MouseOverRow(), 4);
    img = g.shot();
    EXPECT_EQ(img.pixelColor(g.cellPixel(3, "VALOR")), QColor(255, 200, 200));
    EXPECT_EQ(img.pixelColor(g.cellPixel(3, "MARCA")), QColor(255, 200, 200));
    EXPECT_EQ(img.pixelColor(g.cellPixel(2, "VALOR")), toQColor(text::clWindow));
}

TEST(GridPaint, CurrentCellOfAFocusedGridIsSkyBlueUnderZebra)
{
    Grid g(fiveCustomers());
    g->setZebrado(true);
    g->setZeb_Cor1(text::clWhite);
    g->setZeb_Cor2(text::clWhite);
    g->activateWindow();
    g->setFocus();
    g->setCurrentIndex(g.index(1, "NOME"));
    QApplication::processEvents();
    if (!g->hasFocus()) GTEST_SKIP() << "no focus on this platform";
    const QImage img = g.shot();
    EXPECT_EQ(img.pixelColor(g.cellPixel(1, "NOME")), toQColor(text::clSkyBlue));
    EXPECT_EQ(img.pixelColor(g.cellPixel(1, "VALOR")), QColor(Qt::white));
}

// The check box is centred in the cell and shows the field's text against the checked value.
TEST(GridPaint, CheckBoxCellsShowTheirState)
{
    Grid g(
        makeTable({{1, "A", "S", 1}, {2, "B", "N", 2}, {3, "C", "S", 3}, {4, "D", "", 4}, {5, "E", "s", 5}}));
    g->setCurrentIndex(g.index(0, "ID"));
    const QImage img = g.shot();
    auto box = [&](int row) {
        const QRect r = g->visualRect(g.index(row, "MARCA"));
        const QRect inGrab(g->viewport()->mapTo(g.grid.get(), r.topLeft()), r.size());
        return img.copy(inGrab.adjusted(0, 0, -1, -1));
    };
    EXPECT_EQ(box(0), box(2)) << "two checked cells";
    EXPECT_EQ(box(1), box(3)) << "unchecked: 'N' and empty";
    EXPECT_EQ(box(1), box(4)) << "'s' is not the checked text";
    EXPECT_NE(box(0), box(1));
    // Centred: as much ink left of the middle as right of it.
    const QImage b = box(0);
    const QColor bg = toQColor(text::clWindow);
    const int left = inkIn(b, QRect(0, 0, b.width() / 2, b.height()), bg);
    const int right = inkIn(b, QRect(b.width() - b.width() / 2, 0, b.width() / 2, b.height()), bg);
    EXPECT_GT(left, 10);
    EXPECT_NEAR(left, right, left / 4 + 2);
    // No text is written in a check-box cell.
    EXPECT_FALSE(g->model()->data(g.index(0, "MARCA")).isValid());
}

// Title marks: the check-all box in a check-box column's title, the sort triangle and order
// number in sorted titles, nothing in the others.
TEST(GridPaint, TitleMarks)
{
    Grid g(fiveCustomers());
    g->setOrdenacao(true);
    QHeaderView* h = g->horizontalHeader();
    auto title = [&](const QString& field) {
        const int s = g->ModelColumnOf(g->GetColumn(field));
        const QImage img = h->grab().toImage();
        // The right 20 pixels of the title, where the marks go.
        return img.copy(QRect(h->sectionViewportPosition(s) + h->sectionSize(s) - 20, 0, 19, h->height()));
    };
    const QImage plainBefore = title("NOME");
    const QImage valorBefore = title("VALOR");
    const QImage boxOff = title("MARCA");
    g.clickTitle("NOME");
    const QImage sorted = title("NOME");
    EXPECT_NE(sorted, plainBefore) << "sort mark drawn";
    const QColor shadow = toQColor(text::clBtnShadow);
    bool shadowSeen = false;
    for (int y = 0; y < sorted.height(); ++y)
        for (int x = 0; x < sorted.width(); ++x) shadowSeen |= sorted.pixelColor(x, y) == shadow;
    EXPECT_TRUE(shadowSeen);
    EXPECT_EQ(title("VALOR"), valorBefore) << "unsorted titles carry no mark";

    // The indicator's title carries the sortable mark.
    auto cornerHasShadow = [&] {
        const QImage img = g.shot();
        const QRect corner(0, 0, g->verticalHeader()->width(), h->height());
        for (int y = corner.top(); y <= corner.bottom(); ++y)
            for (int x = corner.left(); x <= corner.right(); ++x)
                if (img.pixelColor(x, y) == shadow) return true;
        return false;
    };
    EXPECT_TRUE(cornerHasShadow());
    g->setOrdenacao(false);
    EXPECT_FALSE(cornerHasShadow());
    g->setOrdenacao(true);

    g.clickTitle("MARCA"); // check-all, not a sort
    EXPECT_NE(title("MARCA"), boxOff) << "title box checked";
    g.clickTitle("MARCA");
    EXPECT_EQ(title("MARCA"), boxOff);
}

// A caption that leaves less than the margin widens its column in steps of 20 pixels; a caption of
// one blank never does.
TEST(GridPaint, TitleWidthRule)
{
    Grid g(fiveCustomers());
    QHeaderView* h = g->horizontalHeader();
    const QFontMetrics fm(h->font());
    TVZColumn* c = g->GetColumn("NOME");
    c->setTitleCaption("Nome completo do cliente");
    c->setWidth(40);
    const int textW = fm.horizontalAdvance(c->TitleCaption());
    const int right = g->TitleRight(c, false);
    const int w = g->columnWidth(g->ModelColumnOf(c));
    EXPECT_EQ((w - 40) % 20, 0);
    EXPECT_LT(textW, w - 15);
    EXPECT_GE(textW, w - 20 - 15);
    EXPECT_EQ(right, g->columnViewportPosition(g->ModelColumnOf(c)) + w);
    // With a filter mark sharing the title the first margin is 30.
    c->setWidth(textW + 20);
    g->TitleRight(c, true);
    EXPECT_EQ(g->columnWidth(g->ModelColumnOf(c)), textW + 40);

    c->setTitleCaption(" ");
    c->setWidth(30);
    g->TitleRight(c, true);
    EXPECT_EQ(g->columnWidth(g->ModelColumnOf(c)), 30);
}

// Memo cells show the trimmed text cut with "..." to the cell.
TEST(GridPaint, MemoTextIsCutToTheCell)
{
    const QFont f;
    const QFontMetrics fm(f);
    const QString longText = QString("Observacao muito longa ").repeated(8);
    struct Case {
        QString text;
        int width;
        bool cut;
    };
    const Case cases[] = {
        {"curta", 200, false}, {longText, 200, true}, {longText, 20, false}, {longText, 21, true}};
    for (const Case& c : cases) {
        const QString t = grid_detail::GridDelegate::cutMemoText(c.text, fm, c.width);
        if (!c.cut) {
            EXPECT_EQ(t, c.text) << c.width;
            continue;
        }
        EXPECT_TRUE(t.endsWith("...")) << c.width;
        EXPECT_LE(fm.horizontalAdvance(t), c.width) << c.width;
        EXPECT_TRUE(c.text.startsWith(t.chopped(3))) << c.width;
    }
    // Painted: the trimmed text, left-aligned at the top, nothing for picture data.
    Grid g(fiveCustomers());
    g.table->first();
    g.table->edit();
    g.table->fieldByName("OBS")->setAsString("   " + longText);
    g.table->post();
    g.table->next();
    g.table->edit();
    g.table->fieldByName("OBS")->setAsString("....JFIF....");
    g.table->post();
    g->setCurrentIndex(g.index(4, "ID"));
    const QImage img = g.shot();
    const QRect shown = g->viewport()->rect();
    const QRect r0 = g->visualRect(g.index(0, "OBS")).intersected(shown);
    const QRect r1 = g->visualRect(g.index(1, "OBS")).intersected(shown);
    const QPoint o = g->viewport()->mapTo(g.grid.get(), QPoint(0, 0));
    const QColor bg = toQColor(text::clWindow);
    EXPECT_GT(inkIn(img,
                    r0.translated(o)
                        .adjusted(2, 2, -6, -2)
                        .intersected(QRect(r0.translated(o).topLeft() + QPoint(2, 2), QSize(6, 100))),
                    bg),
              0)
        << "text starts at the left edge (leading blanks trimmed)";
    EXPECT_EQ(inkIn(img, r1.translated(o).adjusted(2, 2, -2, -2), bg), 0) << "picture data is not drawn";
}

// The filter mark (a funnel) goes in the titles of the columns the filter dialog's conditions
// filter, left of the sort mark when both share a title.
TEST(GridPaint, FilterMarkInFilteredTitles)
{
    Grid g(fiveCustomers());
    g->setOrdenacao(true);
    QHeaderView* h = g->horizontalHeader();
    const QColor shadow = toQColor(text::clBtnShadow);
    // Shadow pixels in the strip [R - from, R - to) of the field's title.
    auto shadowIn = [&](const QString& field, int from, int to) {
        const int s = g->ModelColumnOf(g->GetColumn(field));
        const QImage img = h->grab().toImage();
        const int R = h->sectionViewportPosition(s) + h->sectionSize(s);
        int n = 0;
        for (int y = 4; y <= 11; ++y)
            for (int x = R - from; x < R - to; ++x) n += img.pixelColor(x, y) == shadow;
        return n;
    };
    EXPECT_EQ(shadowIn("NOME", 28, 19), 0);
    const QString filter = "(1=1) AND (3=3) AND  (UPPER(NOME) LIKE UPPER('%a%'))";
    g->FilterDialog()->setColunas(filter);
    g->FilterDialog()->setCampos({"*NOME*"});
    g.table->setFilter(filter);
    g.table->setFiltered(true);
    g->setFiltrar(true);
    g->LayoutChanged();
    EXPECT_TRUE(g->ColunaFiltrada(g->GetColumn("NOME")));
    EXPECT_FALSE(g->ColunaFiltrada(g->GetColumn("VALOR")));
    EXPECT_GT(shadowIn("NOME", 17, 8), 10) << "funnel at R - 17";
    EXPECT_EQ(shadowIn("VALOR", 28, 8), 0);

    // Sorted too: the sort mark takes R - 17 and the funnel moves to R - 28.
    g.clickTitle("NOME");
    ASSERT_EQ(g->SortPosition(g->GetColumn("NOME")), 0);
    EXPECT_GT(shadowIn("NOME", 28, 19), 10) << "funnel at R - 28";
    EXPECT_GT(shadowIn("NOME", 17, 8), 0) << "sort mark";

    // Filter marks only while the grid's Filtrar is on.
    g->setFiltrar(false);
    g->LayoutChanged();
    EXPECT_EQ(shadowIn("NOME", 28, 19), 0);
}

// A title that does not fit its column ends in "…", clear of the marks, and the header section's
// tooltip holds the whole title; a title that fits is painted whole with no tooltip.
TEST(GridPaint, CutTitlesEndInEllipsisWithTheWholeTitleAsTooltip)
{
    Grid g(fiveCustomers());
    auto* h = static_cast<grid_detail::GridHeader*>(g->horizontalHeader());
    const QFontMetrics fm(h->font());
    const int margin = h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
    const QString longTitle = QStringLiteral("Criação/Alteração do cadastro");
    struct Case {
        const char* field;
        int width;
        bool sorted;
        bool cut;
    };
    const std::vector<Case> cases = {
        {"NOME", 60, false, true},
        {"VALOR", fm.horizontalAdvance(longTitle) + 40, false, false},
        {"NOME", 80, true, true}, // the sort mark keeps its room at the right
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        TVZColumn* col = g->GetColumn(c.field);
        col->setTitleCaption(longTitle);
        g->setOrdenacao(c.sorted);
        if (c.sorted && g->SortPosition(col) < 0) g.clickTitle(c.field);
        const int s = g->ModelColumnOf(col);
        g->setColumnWidth(s, c.width);
        QApplication::processEvents();
        ASSERT_EQ(h->sectionSize(s), c.width);
        const QString shown = h->shownTitle(s);
        const QVariant tip = g->model()->headerData(s, Qt::Horizontal, Qt::ToolTipRole);
        EXPECT_EQ(h->titleCut(s), c.cut);
        if (c.cut) {
            EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
            EXPECT_TRUE(longTitle.startsWith(shown.chopped(1))) << shown.toStdString();
            const int marks = c.sorted ? 18 : margin;
            EXPECT_LE(fm.horizontalAdvance(shown), c.width - margin - marks);
            EXPECT_EQ(tip.toString(), longTitle);
        } else {
            EXPECT_EQ(shown, longTitle);
            EXPECT_FALSE(tip.isValid());
        }
        // The header's own tooltip event shows it (an uncut title has none to show).
        if (c.cut) {
            const QPoint at(h->sectionViewportPosition(s) + c.width / 2, h->height() / 2);
            QHelpEvent ev(QEvent::ToolTip, at, h->viewport()->mapToGlobal(at));
            QApplication::sendEvent(h->viewport(), &ev);
            EXPECT_EQ(QToolTip::text(), longTitle);
            QToolTip::hideText();
        }
        // What is painted is the cut title: the header's grab matches one painted with it.
        col->setTitleCaption(shown);
        const QImage withShown = h->grab().toImage();
        col->setTitleCaption(longTitle);
        EXPECT_EQ(h->grab().toImage(), withShown);
        col->setTitleCaption(c.field);
    }
}

// The screen's drawing handler runs first: its font colour stays, its brush stays unless the
// grid's zebra rows paint the cell again.
TEST(GridPaint, ScreenDrawingHandlerComesFirst)
{
    Grid g(fiveCustomers()); // VALOR: 50, 10, 30, 20, 40
    int calls = 0;
    g->OnDrawColumnCell = [&](TVZDBGrid* s, TVZColumn* c, TDrawCellInfo& cell) {
        ++calls;
        EXPECT_EQ(s, g.grid.get());
        ASSERT_NE(c, nullptr);
        if (s->RowValue(cell.Row, "VALOR").toDouble() <= 20) cell.Font = QColor(255, 0, 0);
        if (cell.Row == 0) cell.Brush = QColor(0, 255, 0);
    };
    g->setCurrentIndex(g.index(4, "ID"));
    auto redInk = [&](int row) {
        const QImage img = g.shot();
        const QRect r =
            g->visualRect(g.index(row, "NOME")).translated(g->viewport()->mapTo(g.grid.get(), QPoint()));
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const QColor c = img.pixelColor(x, y);
                n += c.red() > 200 && c.green() < 80 && c.blue() < 80;
            }
        return n;
    };
    EXPECT_GT(redInk(1), 5) << "Ana, 10";
    EXPECT_GT(redInk(3), 5) << "Bia, 20";
    EXPECT_EQ(redInk(2), 0) << "Caio, 30";
    EXPECT_GT(calls, 0);
    EXPECT_EQ(g.shot().pixelColor(g.cellPixel(0, "NOME")), QColor(0, 255, 0));
    EXPECT_EQ(g.shot().pixelColor(g.cellPixel(1, "NOME")), toQColor(text::clWindow));

    g->setZebrado(true);
    g->setZeb_Cor1(text::clWhite);
    g->setZeb_Cor2(text::clCream);
    EXPECT_EQ(g.shot().pixelColor(g.cellPixel(0, "NOME")), QColor(Qt::white));
    EXPECT_GT(redInk(1), 5) << "the font colour stays under zebra rows";
}

// The hover row is counted among the visible rows: scrolled down, or without titles, the row
// painted is the one under the mouse.
TEST(GridPaint, HoverRowWhenScrolledAndWithoutTitles)
{
    std::vector<std::tuple<int, QString, QString, double>> rows;
    for (int i = 1; i <= 60; ++i) rows.emplace_back(i, QString("C%1").arg(i), "N", i);
    for (const bool titles : {true, false}) {
        Grid g(makeTable(rows));
        if (!titles) g->setOptions(g->Options() & ~TGridOptions(dgTitles));
        g->setDestacarLinha(true);
        g->setDestL_Cor(text::rgbColor(255, 200, 200));
        g->setCurrentIndex(g.index(0, "ID"));
        g->scrollTo(g.index(30, "ID"), QAbstractItemView::PositionAtTop);
        QApplication::processEvents();
        const int top = g->rowAt(0);
        ASSERT_GT(top, 10);
        QTest::mouseMove(g->viewport(), g.cellCentre(top + 2, "NOME"));
        QApplication::processEvents();
        EXPECT_EQ(g->MouseOverRow(), 3) << titles;
        const QImage img = g.shot();
        EXPECT_EQ(img.pixelColor(g.cellPixel(top + 2, "VALOR")), QColor(255, 200, 200)) << titles;
        EXPECT_EQ(img.pixelColor(g.cellPixel(top + 1, "VALOR")), toQColor(text::clWindow)) << titles;
    }
}
