#include "GridTestUtil.h"

#include "platform/ui/Dialogs.h"

#include <gtest/gtest.h>

using namespace gridtest;

// The data keys of the grid: Insert, Esc, Down past the last record, Up from an untouched new
// record, Ctrl+Delete with its question.
TEST(GridKeys, InsertAppendCancelAndDelete)
{
    Grid g(fiveCustomers());
    g->setFocus();
    g->setCurrentIndex(g.index(1, "NOME"));
    QTest::keyClick(g.grid.get(), Qt::Key_Insert);
    EXPECT_EQ(g.table->state(), DataSetState::dsInsert);
    EXPECT_EQ(g->model()->rowCount(), 6);
    QTest::keyClick(g.grid.get(), Qt::Key_Escape);
    EXPECT_EQ(g.table->state(), DataSetState::dsBrowse);
    EXPECT_EQ(g->model()->rowCount(), 5);

    // Down on the last record appends; Down again on the untouched new record does nothing;
    // Up drops it.
    g.table->last();
    QApplication::processEvents();
    QTest::keyClick(g.grid.get(), Qt::Key_Down);
    EXPECT_EQ(g.table->state(), DataSetState::dsInsert);
    EXPECT_EQ(g->model()->rowCount(), 6);
    QTest::keyClick(g.grid.get(), Qt::Key_Down);
    EXPECT_EQ(g->model()->rowCount(), 6);
    QTest::keyClick(g.grid.get(), Qt::Key_Up);
    EXPECT_EQ(g.table->state(), DataSetState::dsBrowse);
    EXPECT_EQ(g.table->recordCount(), 5);
    // Down in the middle only moves.
    g.table->first();
    QApplication::processEvents();
    QTest::keyClick(g.grid.get(), Qt::Key_Down);
    EXPECT_EQ(g.table->recNo(), 2);
    EXPECT_EQ(g.table->state(), DataSetState::dsBrowse);

    // Ctrl+Delete asks first; Cancel keeps the record, OK deletes it.
    vz::ui::ScriptedDialogs dialogs;
    dialogs.buttons = {QMessageBox::Cancel, QMessageBox::Ok};
    QTest::keyClick(g.grid.get(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(g.table->recordCount(), 5);
    QTest::keyClick(g.grid.get(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(g.table->recordCount(), 4);
    EXPECT_EQ(column(*g.table, "NOME"), QStringList({"Eva", "Caio", "Bia", "Davi"}));
    EXPECT_EQ(dialogs.messages(), QStringList({"Excluir registro?", "Excluir registro?"}));
    // Without the confirmation option it deletes at once.
    g->setOptions(g->Options() & ~TGridOptions(dgConfirmDelete));
    QTest::keyClick(g.grid.get(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(g.table->recordCount(), 3);
    EXPECT_EQ(dialogs.messages().size(), 2);
}

TEST(GridKeys, ReadOnlyGridOrDatasetWritesNothing)
{
    for (int variant = 0; variant < 3; ++variant) {
        Grid g(fiveCustomers());
        if (variant == 0) g->setReadOnly(true);
        if (variant == 1) g.table->setReadOnly(true);
        if (variant == 2) g->setOptions(g->Options() & ~TGridOptions(dgEditing));
        vz::ui::ScriptedDialogs dialogs;
        dialogs.buttons = {QMessageBox::Ok};
        g->setFocus();
        g.table->last();
        QApplication::processEvents();
        QTest::keyClick(g.grid.get(), Qt::Key_Insert);
        QTest::keyClick(g.grid.get(), Qt::Key_Down);
        EXPECT_EQ(g.table->state(), DataSetState::dsBrowse) << variant;
        EXPECT_EQ(g.table->recordCount(), 5) << variant;
        QTest::keyClick(g.grid.get(), Qt::Key_Delete, Qt::ControlModifier);
        EXPECT_EQ(g.table->recordCount(), variant == 2 ? 4 : 5) << variant;
    }
}
