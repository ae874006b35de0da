/*
 * Tests the grid's context menu: which items MontaMenu builds from the grid's settings and
 * dataset, how they are added to a screen's or a column's own menu, opening it from the keyboard,
 * and hiding and showing columns through it. The helpers read a menu as a list of captions, find
 * one item by caption, right-click a cell at its centre and list the visible fields in the grid's
 * column order. Most tests turn exporting off so only the items under test appear.
 */
#include "GridTestUtil.h"

#include <QContextMenuEvent>
#include <QMenu>

#include <functional>

#include <gtest/gtest.h>

using namespace gridtest;

namespace {
// Separators come out as "-", so one list comparison checks both the items and where the
// separators fall.
QStringList captions(const QMenu* m)
{
    QStringList out;
    for (const QAction* a : m->actions()) out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

// Returns the first action whose text matches exactly, or nullptr when no item has that caption.
QAction* item(const QMenu* m, const QString& caption)
{
    for (QAction* a : m->actions())
        if (a->text() == caption) return a;
    return nullptr;
}

// processEvents lets the context menu event be handled before the test looks at the menu or the
// column index.
void rightClickCell(Grid& g, int row, const QString& field)
{
    QTest::mouseClick(g->viewport(), Qt::RightButton, Qt::NoModifier, g.cellCentre(row, field));
    QApplication::processEvents();
}

// Follows Column(i) order, where a hidden column is moved to the end, and leaves out the hidden
// ones.
QStringList visibleFields(TVZDBGrid* g)
{
    QStringList out;
    for (int i = 0; i < g->ColumnCount(); ++i)
        if (g->Column(i)->Visible()) out << g->Column(i)->FieldName();
    return out;
}
} // namespace

TEST(GridMenu, ItemsFollowTheGridsSettings)
{
    Grid g(fiveCustomers());
    g->setExporta(false); // the print, export and import items: GridExportTest
    QMenu* m = g->MontaMenu(g->GetColumn("NOME"), QPoint());
    EXPECT_EQ(captions(m), QStringList({"Escala de cor", "Ocultar coluna", "Exibir coluna"}));
    EXPECT_FALSE(item(m, "Exibir coluna")->isEnabled());

    // Both switches are needed for the filter and sort items to be built at all.
    g->setOrdenacao(true);
    g->setFiltrar(true);
    m = g->MontaMenu(g->GetColumn("NOME"), QPoint());
    EXPECT_EQ(captions(m), QStringList({"Filtrar", QString::fromUtf8("Limpar ordenação"), "Escala de cor",
                                        "Ocultar coluna", "Exibir coluna"}));
    // Disabled while nothing is sorted; clicking the NOME title below sorts by it, which enables
    // the item.
    EXPECT_FALSE(item(m, QString::fromUtf8("Limpar ordenação"))->isEnabled());
    g.clickTitle("NOME");
    m = g->MontaMenu(g->GetColumn("NOME"), QPoint());
    QAction* limpar = item(m, QString::fromUtf8("Limpar ordenação"));
    ASSERT_TRUE(limpar->isEnabled());
    limpar->trigger();
    EXPECT_FALSE(g->TemOrdenacao());

    // "Escala de cor" acts on the column right-clicked.
    m = g->MontaMenu(g->GetColumn("VALOR"), QPoint());
    item(m, "Escala de cor")->trigger();
    EXPECT_TRUE(g->GetColumn("VALOR")->EscalaCorLigada());

    // Not over a data column: hiding is disabled and the column index stays.
    const int before = g->ColumnIndex();
    m = g->MontaMenu(nullptr, QPoint());
    EXPECT_FALSE(item(m, "Ocultar coluna")->isEnabled());
    EXPECT_EQ(g->ColumnIndex(), before);

    // Neither filter (no rows, no filter text) nor sorting items for an empty plain dataset.
    DataSet plain;
    plain.copyFrom(*g.table, false);
    g->setDataSet(&plain);
    m = g->MontaMenu(g->GetColumn("NOME"), QPoint());
    EXPECT_EQ(captions(m), QStringList({"Ocultar coluna", "Exibir coluna"}));
    g->setDataSet(nullptr);
}

// Two right clicks on the same screen menu must leave a single separator and a single set of the
// grid's items after "Editar".
TEST(GridMenu, ScreenMenuKeepsItsItemsAndGetsOneSetOfTheGrids)
{
    Grid g(fiveCustomers());
    g->setExporta(false);
    QMenu screen;
    screen.addAction("Editar");
    g->setPopupMenu(&screen);
    rightClickCell(g, 1, "NOME");
    EXPECT_TRUE(screen.isVisible());
    screen.hide();
    rightClickCell(g, 2, "NOME");
    screen.hide();
    EXPECT_EQ(captions(&screen),
              QStringList({"Editar", "-", "Escala de cor", "Ocultar coluna", "Exibir coluna"}));
    // The right click also makes the clicked column the grid's current column.
    EXPECT_EQ(g->ColumnIndex(), g->GetColumn("NOME")->Index());

    // A column's own menu takes precedence for that column.
    QMenu own;
    own.addAction("Detalhes");
    g->GetColumn("VALOR")->setPopupMenu(&own);
    g->MontaMenu(g->GetColumn("VALOR"), QPoint());
    EXPECT_EQ(captions(&own),
              QStringList({"Detalhes", "-", "Escala de cor", "Ocultar coluna", "Exibir coluna"}));
}

// The keyboard opens the same menu as a right click, at the current cell and for its column: the
// Menu key (which the window system delivers as a keyboard context menu event) and Shift+F10.
TEST(GridMenu, MenuKeyAndShiftF10OpenTheMenuAtTheCurrentCell)
{
    Grid g(fiveCustomers());
    g->setExporta(false);
    g->setFocus();
    QApplication::processEvents();
    // The Menu key can't be pressed in a test, so it is sent as a Keyboard-reason context menu
    // event; Shift+F10 goes through a real key click.
    const struct {
        const char* tecla;
        std::function<void()> aperta;
    } teclas[] = {{"Menu",
                   [&] {
                       QContextMenuEvent e(QContextMenuEvent::Keyboard, QPoint(), QCursor::pos());
                       QApplication::sendEvent(g.grid.get(), &e);
                   }},
                  {"Shift+F10", [&] { QTest::keyClick(g.grid.get(), Qt::Key_F10, Qt::ShiftModifier); }}};
    for (const auto& t : teclas) {
        SCOPED_TRACE(t.tecla);
        g.clickCell(2, "VALOR");
        t.aperta();
        QApplication::processEvents();
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(captions(menu), QStringList({"Escala de cor", "Ocultar coluna", "Exibir coluna"}));
        EXPECT_EQ(g->ColumnIndex(), g->GetColumn("VALOR")->Index());
        const QRect celula = g->visualRect(g->currentIndex());
        // The keyboard menu opens at the bottom-left of the current cell, in global coordinates.
        EXPECT_EQ(menu->pos(), g->viewport()->mapToGlobal(celula.bottomLeft()));
        menu->hide();
    }
}

TEST(GridMenu, HideAndShowColumns)
{
    Grid g(fiveCustomers());
    int saves = 0;
    // OnColumnMoved counts layout saves: hide NOME, show Nome, hide ID, hide VALOR and "Todas"
    // make 5, so "Todas" counts once though it shows two columns.
    g->OnColumnMoved = [&](TVZDBGrid*) { ++saves; };
    auto hideColumn = [&](const QString& f) {
        QMenu* m = g->MontaMenu(g->GetColumn(f), QPoint());
        item(m, "Ocultar coluna")->trigger();
    };
    hideColumn("NOME");
    EXPECT_EQ(g->Column(4)->FieldName(), "NOME");
    EXPECT_EQ(visibleFields(g.grid.get()), QStringList({"ID", "MARCA", "VALOR", "OBS"}));
    EXPECT_TRUE(g->isColumnHidden(g->ModelColumnOf(g->GetColumn("NOME"))));

    // One hidden column: listed, no "Todas".
    QMenu* m = g->MontaMenu(g->GetColumn("VALOR"), QPoint());
    QMenu* show = item(m, "Exibir coluna")->menu();
    ASSERT_TRUE(item(m, "Exibir coluna")->isEnabled());
    // The submenu lists hidden columns by their title, not by field name.
    EXPECT_EQ(captions(show), QStringList({"Nome"}));
    // Shown again at the place of the column right-clicked (VALOR, index 2).
    item(show, "Nome")->trigger();
    EXPECT_EQ(visibleFields(g.grid.get()), QStringList({"ID", "MARCA", "NOME", "VALOR", "OBS"}));

    hideColumn("ID");
    hideColumn("VALOR");
    EXPECT_EQ(visibleFields(g.grid.get()), QStringList({"MARCA", "NOME", "OBS"}));
    m = g->MontaMenu(g->GetColumn("MARCA"), QPoint());
    show = item(m, "Exibir coluna")->menu();
    // With two or more hidden columns a separator and "Todas" follow the list.
    EXPECT_EQ(captions(show), QStringList({QString::fromUtf8("Cód."), "Valor", "-", "Todas"}));
    item(show, "Todas")->trigger();
    // "Todas" puts ID and VALOR back, in that order, before MARCA, the column the menu was opened
    // on.
    EXPECT_EQ(visibleFields(g.grid.get()), QStringList({"ID", "VALOR", "MARCA", "NOME", "OBS"}));
    EXPECT_EQ(saves, 5);
    // The model's own section titles follow the new order, not only the header's visual order.
    EXPECT_EQ(g->model()->headerData(0, Qt::Horizontal).toString(), QString::fromUtf8("Cód."));
    EXPECT_EQ(g->model()->headerData(1, Qt::Horizontal).toString(), "Valor");
}
