#include "GridTestUtil.h"

#include "platform/text/Exceptions.h"

#include <QLineEdit>

#include <gtest/gtest.h>

using namespace gridtest;

namespace {
bool editorOpen(TVZDBGrid* g)
{
    for (QLineEdit* e : g->viewport()->findChildren<QLineEdit*>())
        if (e->isVisible()) return true;
    return false;
}
} // namespace

// A click on a check-box cell writes the checked text unless the cell already holds it; any other
// text (empty and Null included) counts as unchecked.
TEST(GridCheckBox, ClickTogglesBetweenTheColumnsTexts)
{
    struct Case {
        QString before; // null QString: Null
        QString after;
    };
    const Case cases[] = {{"N", "S"}, {"S", "N"}, {"", "S"}, {QString(), "S"}, {"x", "S"}, {"s", "S"}};
    for (const Case& c : cases) {
        Grid g(makeTable({{1, "Ana", c.before, 1.0}, {2, "Bia", "N", 2.0}}));
        g.clickCell(0, "MARCA");
        EXPECT_EQ(column(*g.table, "MARCA").at(0), c.after) << "before '" << c.before.toStdString() << "'";
        EXPECT_EQ(column(*g.table, "MARCA").at(1), "N");
        EXPECT_EQ(g.table->state(), DataSetState::dsBrowse);
    }
}

// Each click of a double click toggles, as two single clicks would.
TEST(GridCheckBox, DoubleClickTogglesTwice)
{
    Grid g(fiveCustomers());
    g.clickCell(0, "MARCA");
    ASSERT_EQ(column(*g.table, "MARCA").at(0), "S");
    QTest::mouseDClick(g->viewport(), Qt::LeftButton, Qt::NoModifier, g.cellCentre(0, "MARCA"));
    QApplication::processEvents();
    EXPECT_EQ(column(*g.table, "MARCA").at(0), "S");
    g.clickCell(0, "MARCA");
    EXPECT_EQ(column(*g.table, "MARCA").at(0), "N");
}

TEST(GridCheckBox, ClickAndSpaceActOnTheRowShownUnderSortAndFilter)
{
    Grid g(fiveCustomers());
    g.table->setIndexFieldNames("NOME"); // Ana, Bia, Caio, Davi, Eva
    QApplication::processEvents();
    g.clickCell(1, "MARCA"); // Bia
    EXPECT_EQ(column(*g.table, "MARCA"), QStringList({"N", "S", "N", "S", "S"}));

    // Space on the selected check-box cell: Caio.
    g.clickCell(2, "NOME");
    g.grid->setCurrentIndex(g.index(2, "MARCA"));
    QTest::keyClick(g.grid.get(), Qt::Key_Space);
    EXPECT_EQ(column(*g.table, "MARCA"), QStringList({"N", "S", "S", "S", "S"}));

    // Filtered on the ticked column: the row written leaves the view, the next one is not touched.
    g.table->setFilter("MARCA = 'S'");
    g.table->setFiltered(true);
    QApplication::processEvents();
    ASSERT_EQ(shown(*g.table, "NOME"), QStringList({"Ana", "Bia", "Caio", "Davi"}));
    g.clickCell(0, "MARCA"); // Ana -> N
    EXPECT_EQ(column(*g.table, "MARCA"), QStringList({"N", "N", "S", "S", "S"}));
    EXPECT_EQ(shown(*g.table, "NOME"), QStringList({"Bia", "Caio", "Davi"}));
    EXPECT_EQ(g->model()->rowCount(), 3);
}

TEST(GridCheckBox, SpaceOnlyOnAWritableCheckBoxColumnAndNoEditorOpens)
{
    Grid g(fiveCustomers());
    g.grid->setFocus();
    g.grid->setCurrentIndex(g.index(0, "NOME"));
    QTest::keyClick(g.grid.get(), Qt::Key_Space);
    QApplication::processEvents();
    EXPECT_EQ(column(*g.table, "NOME").at(0), "Eva");
    EXPECT_EQ(column(*g.table, "MARCA").at(0), "N");
    if (editorOpen(g.grid.get())) {
        // The text editor a key opens on a text column is the platform's; close it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    }

    // Held key on a check-box column: editing is off while it is down and back afterwards.
    g.grid->setCurrentIndex(g.index(0, "MARCA"));
    g.grid->setFocus();
    QTest::keyPress(g.grid.get(), Qt::Key_Space);
    EXPECT_FALSE(g->Options() & dgEditing);
    EXPECT_FALSE(editorOpen(g.grid.get()));
    QTest::keyRelease(g.grid.get(), Qt::Key_Space);
    EXPECT_TRUE(g->Options() & dgEditing);
    EXPECT_EQ(column(*g.table, "MARCA").at(0), "S");
    QTest::keyClick(g.grid.get(), Qt::Key_A);
    EXPECT_FALSE(editorOpen(g.grid.get())) << "no text editor on a check-box cell";
    EXPECT_EQ(column(*g.table, "MARCA").at(0), "S");

    // A read-only column, a read-only grid and row selection do not toggle.
    g->GetColumn("MARCA")->setReadOnly(true);
    QTest::keyClick(g.grid.get(), Qt::Key_Space);
    g.clickCell(0, "MARCA");
    EXPECT_EQ(column(*g.table, "MARCA").at(0), "S");
    g->GetColumn("MARCA")->setReadOnly(false);
    g->setOptions(g->Options() | dgRowSelect);
    g.clickCell(0, "MARCA");
    EXPECT_EQ(column(*g.table, "MARCA").at(0), "S");
    g->setOptions(g->Options() & ~TGridOptions(dgRowSelect));
    g.clickCell(0, "MARCA");
    EXPECT_EQ(column(*g.table, "MARCA").at(0), "N");
}

// The title's box sets every row, also when the dataset is filtered on that column (each row
// written leaves the view).
TEST(GridCheckBox, TitleBoxSetsEveryRowOfAFilteredDataset)
{
    Grid g(makeTable({{1, "A", "N", 1},
                      {2, "B", "N", 2},
                      {3, "C", "S", 3},
                      {4, "D", "N", 4},
                      {5, "E", "N", 5},
                      {6, "F", "", 6}}));
    int before = 0, after = 0;
    int recNoAtBefore = -1;
    g->BeforeCheckAllClick = [&](TVZDBGrid* s) {
        EXPECT_EQ(s, g.grid.get());
        EXPECT_TRUE(g.table->controlsDisabled());
        ++before;
    };
    g->AfterCheckAllClick = [&](TVZDBGrid*) { ++after; };
    g.table->setFilter("MARCA <> 'S'");
    g.table->setFiltered(true);
    g.table->setRecNo(3);
    recNoAtBefore = g.table->recNo();
    QApplication::processEvents();

    g.clickTitle("MARCA");
    EXPECT_EQ(column(*g.table, "MARCA"), QStringList({"S", "S", "S", "S", "S", "S"}));
    EXPECT_TRUE(g->GetColumn("MARCA")->CheckTodos());
    EXPECT_EQ(before, 1);
    EXPECT_EQ(after, 1);
    EXPECT_FALSE(g.table->controlsDisabled());
    EXPECT_EQ(g.table->recordCount(), 0);
    EXPECT_EQ(g->model()->rowCount(), 0);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // Unfiltered: the second click writes the unchecked text everywhere and returns to the row.
    g.table->setFiltered(false);
    g.table->setRecNo(recNoAtBefore);
    g.clickTitle("MARCA");
    EXPECT_EQ(column(*g.table, "MARCA"), QStringList({"N", "N", "N", "N", "N", "N"}));
    EXPECT_FALSE(g->GetColumn("MARCA")->CheckTodos());
    EXPECT_EQ(g.table->recNo(), recNoAtBefore);
    // Nothing was sorted by these clicks.
    EXPECT_TRUE(g.table->indexName().isEmpty());
}

// Sorted by the column written: every row moves while the walk goes on.
TEST(GridCheckBox, TitleBoxOnATableSortedByItsColumn)
{
    Grid g(
        makeTable({{1, "A", "S", 1}, {2, "B", "N", 2}, {3, "C", "S", 3}, {4, "D", "N", 4}, {5, "E", "", 5}}));
    g.table->setIndexFieldNames("MARCA;ID");
    g.clickTitle("MARCA");
    EXPECT_EQ(column(*g.table, "MARCA"), QStringList({"S", "S", "S", "S", "S"}));
    g.table->setIndexFieldNames("MARCA:D;ID");
    g.clickTitle("MARCA");
    EXPECT_EQ(column(*g.table, "MARCA"), QStringList({"N", "N", "N", "N", "N"}));
}

TEST(GridCheckBox, TitleBoxOnAnEmptyDatasetFlipsOnlyTheState)
{
    Grid g(makeTable({}));
    int after = 0;
    g->AfterCheckAllClick = [&](TVZDBGrid*) { ++after; };
    g.clickTitle("MARCA");
    EXPECT_TRUE(g->GetColumn("MARCA")->CheckTodos());
    EXPECT_EQ(g.table->recordCount(), 0);
    EXPECT_EQ(g.table->state(), DataSetState::dsBrowse);
    EXPECT_EQ(after, 1);
}

TEST(GridCheckBox, TitleBoxIsOnlyForWritableCheckAllColumns)
{
    struct Case {
        const char* what;
        bool checkAll, readOnly, rowSelect, gridReadOnly;
    };
    const Case cases[] = {{"no CheckAll", false, false, false, false},
                          {"read-only column", true, true, false, false},
                          {"row selection", true, false, true, false},
                          {"read-only grid", true, false, false, true}};
    for (const Case& c : cases) {
        Grid g(fiveCustomers());
        TVZColumn* m = g->GetColumn("MARCA");
        m->setCheckAll(c.checkAll);
        m->setReadOnly(c.readOnly);
        g->setReadOnly(c.gridReadOnly);
        if (c.rowSelect) g->setOptions(g->Options() | dgRowSelect);
        g->setOrdenacao(true);
        g.clickTitle("MARCA");
        EXPECT_EQ(column(*g.table, "MARCA"), QStringList({"N", "S", "N", "N", "S"})) << c.what;
        EXPECT_FALSE(m->CheckTodos()) << c.what;
        // Not a check-all: the click sorts instead.
        EXPECT_EQ(g->SortPosition(m), 0) << c.what;
    }
}

// A row whose post is refused with "Operation aborted" is skipped; any other failure ends the walk
// and reaches the caller as a plain error with the same text.
TEST(GridCheckBox, CheckAllSkipsAbortedRowsAndStopsAtOtherErrors)
{
    Grid g(fiveCustomers());
    g.table->beforePost = [](DataSet& ds) {
        if (ds.fieldByName("ID")->asInteger() == 2) throw EAbort();
    };
    g->TitleClick(g->GetColumn("MARCA"));
    EXPECT_EQ(column(*g.table, "MARCA"), QStringList({"S", "S", "S", "S", "S"})); // row 2 was "S" already
    g->TitleClick(g->GetColumn("MARCA"));
    EXPECT_EQ(column(*g.table, "MARCA"), QStringList({"N", "S", "N", "N", "N"}));
    EXPECT_EQ(g.table->state(), DataSetState::dsBrowse);

    g.table->beforePost = [](DataSet& ds) {
        if (ds.fieldByName("ID")->asInteger() == 3) throw EDatabaseError("Registro bloqueado");
    };
    try {
        g->TitleClick(g->GetColumn("MARCA"));
        FAIL() << "no error";
    } catch (const EDatabaseError&) {
        FAIL() << "raised again as the plain kind";
    } catch (const vz::Exception& e) {
        EXPECT_EQ(e.message(), "Registro bloqueado");
    }
    EXPECT_EQ(column(*g.table, "MARCA"), QStringList({"S", "S", "N", "N", "N"}));
    EXPECT_EQ(g.table->state(), DataSetState::dsBrowse);
    EXPECT_FALSE(g.table->controlsDisabled());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}
