// The grid's in-place editors: the date editor over date and date-time cells (typing, leaving,
// Esc, digits typed on the grid) and the memo editor with its "+" button; the reset of the filter
// dialog's filter when a cancelled insertion leaves a filtered table empty.
#include "GridTestUtil.h"

#include "components/grid/VZDBFilterDialog.h"
#include "components/grid/VZDBGridEditors.h"
#include "platform/text/DelphiConv.h"
#include "platform/ui/Dialogs.h"

#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace gridtest;

namespace {

// ID, DATA (date), MOMENTO (date-time), OBS (memo); the grid sits on a window beside an edit that
// takes the focus when an editor is left.
struct EditorGrid {
    std::unique_ptr<QWidget> window;
    std::unique_ptr<MemTable> table;
    TVZDBGrid* grid = nullptr;
    QLineEdit* other = nullptr;

    EditorGrid()
    {
        table = std::make_unique<MemTable>("CDSDatas");
        table->addFieldDef("ID", FieldType::ftInteger);
        table->addFieldDef("DATA", FieldType::ftDate);
        table->addFieldDef("MOMENTO", FieldType::ftDateTime);
        table->addFieldDef("OBS", FieldType::ftMemo);
        table->createDataSet();
        table->appendRecord({Value(1), Value(QDate(2024, 3, 15)),
                             Value(QDateTime(QDate(2024, 3, 15), QTime(10, 30))), Value("primeira linha")});
        table->appendRecord({Value(2), Value(), Value(), Value()});
        table->first();
        window = std::make_unique<QWidget>();
        window->resize(600, 300);
        auto* lay = new QVBoxLayout(window.get());
        grid = new TVZDBGrid(window.get());
        grid->AddColumn("ID");
        grid->AddColumn("DATA", "Entrega");
        grid->AddColumn("MOMENTO");
        grid->AddColumn("OBS")->setMemoEditor(true);
        grid->setDataSet(table.get());
        other = new QLineEdit(window.get());
        lay->addWidget(grid);
        lay->addWidget(other);
        window->show();
        QApplication::setActiveWindow(window.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        grid->setFocus();
        QApplication::processEvents();
    }
    ~EditorGrid()
    {
        // The grid goes before its table.
        window.reset();
    }
    void select(int row, const QString& field)
    {
        grid->setCurrentIndex(grid->model()->index(row, grid->ModelColumnOf(grid->GetColumn(field))));
        QApplication::processEvents();
    }
    void leave()
    {
        other->setFocus();
        QApplication::processEvents();
    }
    Value value(int row, const QString& field)
    {
        return table->valueAt(table->viewSnapshot()[std::size_t(row)], table->fieldIndex(field));
    }
};

} // namespace

// Opening on a cell shows its date (or the blank mask); leaving writes a typed date, Null for the
// blank mask and nothing for an untouched text; Esc puts back what the cell showed when the editor
// opened (also over a text that is not a date).
TEST(GridDateEditor, LeavingAndEscWriteAsTheTextSays)
{
    struct Case {
        const char* name;
        int row;
        const char* field;
        const char* shown; // editor text when it opens
        const char* typed; // editor text set before leaving (nullptr: untouched)
        bool esc;
        Value expected;
    };
    const QDateTime morning(QDate(2024, 3, 15), QTime(10, 30));
    const Case cases[] = {
        {"typed date", 0, "DATA", "15/03/2024", "20/04/2024", false, Value(QDate(2024, 4, 20))},
        {"blank mask", 0, "DATA", "15/03/2024", "  /  /    ", false, Value()},
        {"esc over an impossible date", 0, "DATA", "15/03/2024", "31/02/2024", true,
         Value(QDate(2024, 3, 15))},
        {"esc after typing", 0, "DATA", "15/03/2024", "20/04/2024", true, Value(QDate(2024, 3, 15))},
        {"empty cell", 1, "DATA", "  /  /    ", "01/01/2025", false, Value(QDate(2025, 1, 1))},
        {"esc on empty cell", 1, "DATA", "  /  /    ", "01/01/2025", true, Value()},
        // A date-time shows its date; passing through keeps its time of day, Esc puts it back.
        {"date-time untouched", 0, "MOMENTO", "15/03/2024", nullptr, false, Value(morning)},
        {"date-time esc", 0, "MOMENTO", "15/03/2024", "16/03/2024", true, Value(morning)},
        {"date-time typed", 0, "MOMENTO", "15/03/2024", "16/03/2024", false,
         Value(QDateTime(QDate(2024, 3, 16), QTime(0, 0)))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorGrid g;
        g.select(c.row, c.field);
        ASSERT_TRUE(g.grid->OpenCellEditor());
        TVZEdtDate* ed = g.grid->DateEditor();
        ASSERT_TRUE(ed->isVisible());
        EXPECT_EQ(ed->parentWidget(), g.window.get()); // floats beside the grid
        EXPECT_EQ(ed->text(), QString::fromUtf8(c.shown));
        EXPECT_TRUE(ed->hasFocus());
        EXPECT_EQ(ed->cursorPosition(), 0);
        if (c.typed) ed->setText(QString::fromUtf8(c.typed));
        if (c.esc) {
            QTest::keyClick(ed, Qt::Key_Escape);
            QApplication::processEvents();
            EXPECT_TRUE(g.grid->hasFocus());
        } else {
            g.leave();
        }
        EXPECT_FALSE(ed->isVisible());
        const Value v = g.value(c.row, c.field);
        EXPECT_EQ(v.isNull(), c.expected.isNull()) << v.toString().toStdString();
        if (!c.expected.isNull()) {
            EXPECT_EQ(v.toDateTime(), c.expected.toDateTime());
        }
    }
}

// The editor cleared with Ctrl+A and Delete takes the digits typed next in their places: a date
// is written as typed, and one that is not a date is never shifted into another one (it is refused).
TEST(GridDateEditor, ClearedWithRealKeysTheDigitsKeepTheirPlaces)
{
    ui::ScriptedDialogs dialogs;
    const struct {
        const char* digitos;
        const char* texto;
        QDate gravada;
    } casos[] = {
        {"31121999", "31/12/1999", QDate(1999, 12, 31)},
        {"31022000", "31/02/2000", QDate(2024, 3, 15)},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.digitos);
        EditorGrid g;
        g.select(0, "DATA");
        ASSERT_TRUE(g.grid->OpenCellEditor());
        TVZEdtDate* ed = g.grid->DateEditor();
        QTest::keyClick(ed, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(ed, Qt::Key_Delete);
        QTest::keyClicks(ed, QString::fromLatin1(c.digitos));
        EXPECT_EQ(ed->text(), QString::fromLatin1(c.texto));
        g.leave();
        EXPECT_EQ(g.value(0, "DATA").toDate(), c.gravada);
        EXPECT_EQ(dialogs.messages().size(), c.gravada == QDate(2024, 3, 15) ? 1 : 0);
        dialogs.clear();
    }
}

// A text that is not a date, typed with real keys, is never dropped when the editor is left: it is
// refused naming the column, the editor stays over its cell with the text and the focus, a click
// on another row moves nowhere, and the corrected date is written into the row it was typed for.
TEST(GridDateEditor, ANonDateIsRefusedNamingTheColumnAndKeptForCorrection)
{
    const struct {
        const char* nome;
        const char* digitos; // typed after Ctrl+A and Delete
    } casos[] = {{"impossible date", "31022024"}, {"half typed", "2"}, {"zeros", "00000000"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        ui::ScriptedDialogs dialogs;
        EditorGrid g;
        g.select(0, "DATA");
        QTest::keyClick(g.grid, Qt::Key_1);
        TVZEdtDate* ed = g.grid->DateEditor();
        ASSERT_TRUE(ed->isVisible());
        QTest::keyClick(ed, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(ed, Qt::Key_Delete);
        QTest::keyClicks(ed, QString::fromLatin1(c.digitos));
        const QString digitado = ed->text();
        QTest::keyClick(ed, Qt::Key_Tab);
        QApplication::processEvents();
        ASSERT_EQ(dialogs.messages().size(), 1);
        EXPECT_EQ(
            dialogs.messages().at(0),
            QStringLiteral("'%1' não é uma data válida para o campo 'Entrega'").arg(digitado.trimmed()));
        EXPECT_TRUE(ed->isVisible());
        EXPECT_EQ(ed->text(), digitado) << "kept for correction";
        EXPECT_EQ(QApplication::focusWidget(), ed);
        EXPECT_EQ(g.value(0, "DATA").toDate(), QDate(2024, 3, 15));

        // A click on the other row leaves nothing behind and moves nowhere.
        dialogs.clear();
        const QModelIndex outra = g.grid->model()->index(1, g.grid->ModelColumnOf(g.grid->GetColumn("DATA")));
        QTest::mouseClick(g.grid->viewport(), Qt::LeftButton, {}, g.grid->visualRect(outra).center());
        QApplication::processEvents();
        EXPECT_EQ(dialogs.messages().size(), 1);
        EXPECT_EQ(g.grid->currentIndex().row(), 0);
        EXPECT_TRUE(ed->isVisible());
        EXPECT_EQ(ed->text(), digitado);

        QTest::keyClick(ed, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(ed, Qt::Key_Delete);
        QTest::keyClicks(ed, "01022024");
        dialogs.clear();
        QTest::keyClick(ed, Qt::Key_Tab);
        QApplication::processEvents();
        EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(u'|').toStdString();
        EXPECT_FALSE(ed->isVisible());
        EXPECT_EQ(g.value(0, "DATA").toDate(), QDate(2024, 2, 1));
        EXPECT_TRUE(g.value(1, "DATA").isNull());
    }
}

// A memo text its field refuses (a character Windows-1252 has not), typed with real keys, is not
// dropped when the memo is left: the refusal names the column, the memo stays open with the text
// and the focus, a click on another row moves nowhere, Esc too keeps it; corrected, it is written.
TEST(GridMemoEditor, ARefusedTextStaysInTheOpenMemoForCorrection)
{
    ui::ScriptedDialogs dialogs;
    EditorGrid g;
    g.select(0, "OBS");
    ASSERT_TRUE(g.grid->OpenCellEditor());
    TVZMemo* m = g.grid->MemoEditorWidget();
    QTest::keyClick(m, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(m, " e ");
    QTest::sendKeyEvent(QTest::Click, m, Qt::Key_unknown, QString::fromUtf8("\u2603"), Qt::NoModifier);
    const QString digitado = m->toPlainText();
    ASSERT_EQ(digitado, QString::fromUtf8("primeira linha e \u2603"));
    g.leave();
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages().at(0).contains("'OBS'")) << dialogs.messages().at(0).toStdString();
    EXPECT_TRUE(m->isVisible());
    EXPECT_EQ(m->toPlainText(), digitado);
    EXPECT_EQ(QApplication::focusWidget(), m);
    EXPECT_EQ(g.value(0, "OBS").toString(), QStringLiteral("primeira linha"));

    const QModelIndex outra = g.grid->model()->index(1, g.grid->ModelColumnOf(g.grid->GetColumn("OBS")));
    QTest::mouseClick(g.grid->viewport(), Qt::LeftButton, {}, g.grid->visualRect(outra).center());
    QTest::keyClick(m, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(dialogs.messages().size(), 3);
    EXPECT_EQ(g.grid->currentIndex().row(), 0);
    EXPECT_TRUE(m->isVisible());
    EXPECT_EQ(m->toPlainText(), digitado);

    QTest::keyClick(m, Qt::Key_Backspace);
    dialogs.clear();
    g.leave();
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(u'|').toStdString();
    EXPECT_FALSE(m->isVisible());
    EXPECT_EQ(g.value(0, "OBS").toString(), QStringLiteral("primeira linha e "));
    EXPECT_TRUE(g.value(1, "OBS").isNull());
}

// Digits typed on a date cell open the editor, which takes them; letters are swallowed; other
// columns keep the grid's own editor.
TEST(GridDateEditor, DigitsTypedOnTheGridGoToTheEditor)
{
    EditorGrid g;
    g.select(0, "DATA");
    QTest::keyClick(g.grid, Qt::Key_A);
    QApplication::processEvents();
    EXPECT_FALSE(g.grid->DateEditor()->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), g.grid);
    QTest::keyClick(g.grid, Qt::Key_2);
    QApplication::processEvents();
    TVZEdtDate* ed = g.grid->DateEditor();
    ASSERT_TRUE(ed->isVisible());
    EXPECT_EQ(ed->text(), QStringLiteral("25/03/2024")); // overwrite from the start
    QTest::keyClicks(ed, "8");
    g.leave();
    EXPECT_EQ(g.value(0, "DATA").toDate(), QDate(2024, 3, 28));

    // A number column opens the grid's own editor.
    g.grid->setFocus();
    g.select(1, "ID");
    QTest::keyClick(g.grid, Qt::Key_7);
    QApplication::processEvents();
    EXPECT_FALSE(ed->isVisible());
    QWidget* cellEditor = QApplication::focusWidget(); // the grid's own editor, inside the grid
    EXPECT_TRUE(cellEditor && cellEditor != g.grid && g.grid->isAncestorOf(cellEditor));
}

// A read-only column's editor writes nothing; a read-only grid opens none from the keyboard.
TEST(GridDateEditor, ReadOnlyWritesNothing)
{
    EditorGrid g;
    g.grid->GetColumn("DATA")->setReadOnly(true);
    g.select(0, "DATA");
    ASSERT_TRUE(g.grid->OpenCellEditor());
    EXPECT_TRUE(g.grid->DateEditor()->isReadOnly());
    g.grid->DateEditor()->setText("01/01/2030");
    g.leave();
    EXPECT_EQ(g.value(0, "DATA").toDate(), QDate(2024, 3, 15));

    EditorGrid h;
    h.grid->setReadOnly(true);
    h.select(0, "DATA");
    QTest::keyClick(h.grid, Qt::Key_1);
    QApplication::processEvents();
    EXPECT_FALSE(h.grid->DateEditor()->isVisible());
}

// The memo opens with the field's text; leaving or Esc writes the text; "+" makes the row 90
// pixels high until the grid takes the focus again.
TEST(GridMemoEditor, WritesItsTextAndGrowsTheRow)
{
    for (bool esc : {false, true}) {
        SCOPED_TRACE(esc ? "esc" : "leave");
        EditorGrid g;
        g.select(0, "OBS");
        const int before = g.grid->rowHeight(0);
        ASSERT_TRUE(g.grid->OpenCellEditor());
        TVZMemo* m = g.grid->MemoEditorWidget();
        ASSERT_TRUE(m->isVisible());
        EXPECT_EQ(m->parentWidget(), g.window.get());
        EXPECT_EQ(m->toPlainText(), QStringLiteral("primeira linha"));
        EXPECT_EQ(m->textCursor().position(), 0);
        EXPECT_EQ(g.grid->MemoRow(), 1);
        EXPECT_TRUE(m->Button()->isVisible());

        m->Button()->click();
        QApplication::processEvents();
        EXPECT_EQ(g.grid->rowHeight(0), 90);
        EXPECT_EQ(m->height(), 90);
        EXPECT_FALSE(m->Button()->isVisible());
        EXPECT_EQ(m->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        EXPECT_TRUE(m->hasFocus());

        m->setPlainText("linha nova\nsegunda");
        if (esc) {
            QTest::keyClick(m, Qt::Key_Escape);
        } else {
            g.leave();
            EXPECT_EQ(g.grid->rowHeight(0), 90); // until the grid gets the focus
            g.grid->setFocus();
        }
        QApplication::processEvents();
        EXPECT_FALSE(m->isVisible());
        EXPECT_EQ(g.value(0, "OBS").toString(), QStringLiteral("linha nova\nsegunda"));
        EXPECT_EQ(g.grid->rowHeight(0), before);
        EXPECT_EQ(g.grid->MemoRow(), 0);
    }
}

// A cancelled insertion that leaves a filtered table empty clears the filter dialog's filter;
// not without "Filtrar", without the dialog's conditions, or while rows remain.
TEST(GridEmptyFilter, CancelledInsertOnAnEmptyFilteredTableShowsEveryRow)
{
    struct Case {
        const char* name;
        bool filtrar;
        const char* colunas;
        const char* filter;
        bool filteredAfter;
    };
    const Case cases[] = {
        {"reset", true, "NOME = 'Zeca'", "NOME = 'Zeca'", false},
        {"no Filtrar", false, "NOME = 'Zeca'", "NOME = 'Zeca'", true},
        {"no conditions", true, "  ", "NOME = 'Zeca'", true},
        {"rows remain", true, "NOME = 'Ana'", "NOME = 'Ana'", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Grid g(fiveCustomers());
        g->setFiltrar(c.filtrar);
        g->FilterDialog()->setColunas(QString::fromUtf8(c.colunas));
        g.table->setFilter(QString::fromUtf8(c.filter));
        g.table->setFiltered(true);
        QApplication::processEvents();
        const bool empty = g.table->recordCount() == 0;
        g.table->insert();
        QApplication::processEvents();
        if (empty) {
            EXPECT_TRUE(g->EmptyGridFlag());
        }
        g.table->cancel();
        QApplication::processEvents();
        EXPECT_EQ(g.table->filtered(), c.filteredAfter);
        if (!c.filteredAfter) {
            EXPECT_EQ(g.table->recordCount(), 5);
            EXPECT_EQ(g->model()->rowCount(), 5);
        }
        EXPECT_FALSE(g->EmptyGridFlag());
    }
}
