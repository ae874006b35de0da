/*
 * Tests DataSetModel, a Qt item model over a MemTable, and the binder that keeps a QTableView's
 * current row and the dataset cursor together. makeTable builds a five-record table with labels, a
 * display format and a hidden field. The first test drives the dataset directly through appends,
 * filters, sorts, a clone and resets. After each step it checks that the model's rows match the
 * dataset's display rows by bookmark, while Qt's model tester watches every signal. The other
 * tests cover display and edit roles, check columns, edits through setData, and how the view and
 * cursor follow each other.
 */
#include "platform/ui/DataSetModel.h"
#include "platform/data/MemTable.h"
#include "platform/ui/DataSetViewBinder.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

using namespace vz;
using namespace vz::data;
using namespace vz::ui;

namespace {

// Six fields in this order, with INTERNO hidden, and appendRecord takes its values in field order.
// Odd i gets 'S', so records 2 and 4 start ticked. PRECO is 1000.5 times the record number, DATA
// runs from 1 to 5 March 2024, and the cursor ends on record 5.
std::unique_ptr<MemTable> makeTable()
{
    auto t = std::make_unique<MemTable>("CDSValores");
    t->addFieldDef("IDSELECIONADO", FieldType::ftString, 1).displayLabel = "Sel.";
    t->addFieldDef("CODIGO", FieldType::ftInteger).displayLabel = QString::fromUtf8("Código");
    t->addFieldDef("NOME", FieldType::ftString, 30);
    t->addFieldDef("PRECO", FieldType::ftFloat).displayFormat = "#,##0.00";
    t->addFieldDef("DATA", FieldType::ftDate);
    FieldDef& hidden = t->addFieldDef("INTERNO", FieldType::ftString, 5);
    hidden.visible = false;
    t->createDataSet();
    const char* names[] = {"Ana", "Bruno", "Carla", "Daniel", "Elisa"};
    for (int i = 0; i < 5; ++i)
        t->appendRecord({Value(i % 2 ? "S" : "N"), Value(i + 1), Value(names[i]), Value(1000.5 * (i + 1)),
                         Value(QDate(2024, 3, i + 1)), Value("x")});
    return t;
}

// Fails the test on any complaint of Qt's model tester.
struct ModelTesterGuard {
    // qInstallMessageHandler takes a plain function pointer, so the handler is a captureless
    // lambda that can only reach static state such as this list.
    static inline QStringList failures;
    QtMessageHandler previous;
    ModelTesterGuard()
    {
        failures.clear();
        previous =
            qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& ctx, const QString& msg) {
                // Only messages from logging categories containing "modeltest" are kept, and debug
                // messages are ignored.
                if (type != QtDebugMsg && QString(ctx.category ? ctx.category : "").contains("modeltest"))
                    failures << msg;
            });
    }
    // Puts back the handler that was active before the guard was built.
    ~ModelTesterGuard() { qInstallMessageHandler(previous); }
};

// The model mirrors the dataset's display rows exactly.
void expectMirror(const DataSetModel& m, const DataSet& ds)
{
    // The comparison runs per display row, so it follows the dataset's filter, sort and pending
    // insert.
    ASSERT_EQ(m.rowCount(), ds.displayRowCount());
    for (int r = 0; r < m.rowCount(); ++r) EXPECT_EQ(m.bookmarkAt(r), ds.displayBookmark(r)) << "row " << r;
}

} // namespace

TEST(DataSetModel, PassesTheModelTesterThroughEveryKindOfChange)
{
    ModelTesterGuard guard;
    auto t = makeTable();
    DataSetModel model(t.get());
    // In Warning mode the tester logs its complaints instead of failing at once, so the guard
    // collects them and each step can report them by name.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    MemTable clone("Clone");
    // The clone shares t's data, so its changes must reach the model built on t.
    clone.cloneCursor(*t);

    struct Step {
        const char* what;
        std::function<void()> run;
    };
    // Steps run in order, and each starts from the state the one before left. The filter stays on
    // until the sort step turns it off, and the sort stays until the disabled-controls step clears
    // it.
    const std::vector<Step> steps = {
        {"append", [&] { t->append(); }},
        {"type in the new row",
         [&] {
             t->fieldByName("NOME")->setAsString("Zeca");
             t->fieldByName("CODIGO")->setAsInteger(9);
         }},
        {"post", [&] { t->post(); }},
        {"insert and cancel",
         [&] {
             t->setRecNo(2);
             t->insert();
             t->cancel();
         }},
        {"delete",
         [&] {
             t->setRecNo(3);
             t->deleteRecord();
         }},
        {"filter",
         [&] {
             t->setFilter("IDSELECIONADO = 'S'");
             t->setFiltered(true);
         }},
        {"edit out of the filter",
         [&] {
             t->first();
             t->edit();
             t->fieldByName("IDSELECIONADO")->setAsString("N");
             t->post();
         }},
        {"sort",
         [&] {
             t->setFiltered(false);
             t->setIndexFieldNames("NOME:D");
         }},
        {"edit moving a row",
         [&] {
             t->last();
             t->edit();
             t->fieldByName("NOME")->setAsString("Zzz");
             t->post();
         }},
        {"insert in a sorted view",
         [&] {
             t->insert();
             t->fieldByName("NOME")->setAsString("Bia");
             t->post();
         }},
        {"changes through a clone",
         [&] {
             clone.append();
             clone.fieldByName("NOME")->setAsString("Clara");
             clone.post();
             clone.first();
             clone.deleteRecord();
             clone.first();
             clone.edit();
             clone.fieldByName("NOME")->setAsString("Aaa");
             clone.post();
         }},
        {"disabled controls",
         [&] {
             // The model has to catch up with everything done while controls were disabled once
             // they are enabled again.
             t->disableControls();
             t->first();
             t->deleteRecord();
             t->setIndexFieldNames("");
             t->enableControls();
         }},
        {"empty", [&] { t->emptyDataSet(); }},
        {"append into empty, close, reopen",
         [&] {
             t->appendRecord({Value("S"), Value(1)});
             // close and createDataSet rebuild an empty dataset with the same fields, a full reset
             // for the model.
             t->close();
             t->createDataSet();
         }},
    };
    for (const Step& s : steps) {
        s.run();
        expectMirror(model, *t);
        EXPECT_TRUE(guard.failures.isEmpty()) << s.what << ": " << guard.failures.join("; ").toStdString();
    }
}

TEST(DataSetModel, ShowsFormattedTextLabelsAndCheckColumns)
{
    auto t = makeTable();
    DataSetModel model(t.get());
    EXPECT_EQ(model.columnCount(), 5); // INTERNO is hidden
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "Sel.");
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QString::fromUtf8("Código"));
    // NOME has no display label, so its field name is the header.
    EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), "NOME");
    const int preco = model.columnOf("PRECO");
    // Row 1 is record 2, price 2001.0, shown through "#,##0.00" with point grouping and a decimal
    // comma.
    EXPECT_EQ(model.data(model.index(1, preco)).toString(), "2.001,00");
    EXPECT_EQ(model.data(model.index(1, preco), Qt::EditRole).toString(), "2.001,00");
    EXPECT_EQ(model.data(model.index(1, preco), Qt::TextAlignmentRole).toInt(),
              int(Qt::AlignRight | Qt::AlignVCenter));
    EXPECT_EQ(model.data(model.index(0, model.columnOf("DATA"))).toString(), "01/03/2024");
    // ValueRole gives the stored double instead of the formatted text.
    EXPECT_EQ(model.data(model.index(0, preco), DataSetModel::ValueRole).toDouble(), 1000.5);

    // The handler changes only the display text.
    t->fieldByName("NOME")->onGetText = [](Field& f, QString& text, bool display) {
        if (display) text = "<" + f.asString() + ">";
    };
    EXPECT_EQ(model.data(model.index(3, model.columnOf("NOME"))).toString(),
              "<Daniel>"); // read without moving
    // Reading row 3 leaves the cursor on record 5, where makeTable left it.
    EXPECT_EQ(t->recNo(), 5);

    model.setCheckField("IDSELECIONADO");
    const QModelIndex sel = model.index(0, 0);
    EXPECT_EQ(model.data(sel, Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    EXPECT_TRUE(model.flags(sel) & Qt::ItemIsUserCheckable);
    // The tick moves the cursor to row 0, writes 'S' over 'N' and posts at once.
    EXPECT_TRUE(model.setData(sel, Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(t->state(), DataSetState::dsBrowse); // a tick posts at once
    EXPECT_EQ(t->recNo(), 1);
    EXPECT_EQ(t->fieldByName("IDSELECIONADO")->asString(), "S");
    EXPECT_EQ(model.data(sel, Qt::CheckStateRole).toInt(), int(Qt::Checked));

    // Sorting a model column writes the dataset's index field names, with ':D' for descending.
    model.sort(model.columnOf("NOME"), Qt::DescendingOrder);
    EXPECT_EQ(t->indexFieldNames(), "NOME:D");
    EXPECT_EQ(model.data(model.index(0, model.columnOf("NOME")), Qt::EditRole).toString(), "Elisa");

    // setColumns picks and orders the fields by name, so column 1 is CODIGO.
    model.setColumns({"NOME", "CODIGO"});
    EXPECT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.fieldAt(1)->fieldName(), "CODIGO");
}

TEST(DataSetModel, EditsGoThroughTheFieldsAndRefusalsAreReported)
{
    auto t = makeTable();
    DataSetModel model(t.get());
    QSignalSpy errors(&model, &DataSetModel::errorOccurred);
    const int cod = model.columnOf("CODIGO");
    // setData on row 2 moves the cursor to record 3 and leaves 77 in the edit buffer, not yet
    // posted.
    EXPECT_TRUE(model.setData(model.index(2, cod), "77"));
    EXPECT_EQ(t->state(), DataSetState::dsEdit);
    EXPECT_EQ(t->recNo(), 3);
    EXPECT_EQ(model.data(model.index(2, cod)).toString(), "77"); // the edit buffer shows
    // Text that is no integer is refused. errorOccurred fires once with a message quoting the
    // text, and the buffer keeps 77.
    EXPECT_FALSE(model.setData(model.index(2, cod), "sete"));
    ASSERT_EQ(errors.count(), 1);
    EXPECT_TRUE(errors.at(0).at(0).toString().contains("'sete'"));
    EXPECT_EQ(t->fieldByName("CODIGO")->asInteger(), 77);
    // Editing another row posts the pending one first.
    EXPECT_TRUE(model.setData(model.index(0, model.columnOf("NOME")), "Ana Paula"));
    // Posts the edit on row 0 that setData left pending.
    t->post();
    EXPECT_TRUE(t->locate("CODIGO", Value(77)));
    // A read-only field loses ItemIsEditable, and setData on it is refused.
    t->fieldByName("NOME")->setReadOnly(true);
    EXPECT_FALSE(model.flags(model.index(0, model.columnOf("NOME"))) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.setData(model.index(0, model.columnOf("NOME")), "x"));
}

TEST(DataSetViewBinder, ViewRowAndCursorMoveTogether)
{
    auto t = makeTable();
    QTableView view;
    DataSetModel model(t.get());
    // The binder ties the view's current index and the dataset cursor together in both directions.
    DataSetViewBinder* binder = bindTableView(&view, &model);
    QSignalSpy errors(binder, &DataSetViewBinder::errorOccurred);
    view.resize(400, 300);
    view.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));

    // With no filter or sort, the display row is recNo minus one.
    EXPECT_EQ(view.currentIndex().row(), t->recNo() - 1);
    t->first();
    EXPECT_EQ(view.currentIndex().row(), 0);
    ASSERT_TRUE(t->locate("NOME", Value("Daniel")));
    EXPECT_EQ(view.currentIndex().row(), 3);

    // A click on a row moves the cursor.
    const QModelIndex target = model.index(1, model.columnOf("NOME"));
    // Row 1 is Bruno, record 2, and the down key then moves the cursor to record 3.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(target).center());
    EXPECT_EQ(t->recNo(), 2);
    EXPECT_EQ(t->fieldByName("NOME")->asString(), "Bruno");
    QTest::keyClick(&view, Qt::Key_Down);
    EXPECT_EQ(t->recNo(), 3);

    // Sorting keeps the view on the same record.
    t->setIndexFieldNames("NOME:D");
    // Lets the view pick up the new order before its current row is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(view.currentIndex().row(), t->recNo() - 1);
    // Record 3, Carla, stays current after the reorder.
    EXPECT_EQ(model.data(model.index(view.currentIndex().row(), model.columnOf("NOME"))).toString(), "Carla");

    // A pending edit that cannot be posted keeps the cursor (and the view) where it is.
    t->beforePost = [](DataSet&) { throw EDatabaseError("Registro incompleto"); };
    t->edit();
    t->fieldByName("NOME")->setAsString("Carla 2");
    view.setCurrentIndex(model.index(0, 0));
    QCoreApplication::processEvents();
    EXPECT_EQ(errors.count(), 1);
    EXPECT_EQ(t->state(), DataSetState::dsEdit);
    // The view goes back to the row of the unposted record. After the sort that row is
    // displayCurrentRow, not recNo minus one.
    EXPECT_EQ(view.currentIndex().row(), t->displayCurrentRow());

    // An insert shows its pending row under the cursor; cancel takes it away.
    t->beforePost = nullptr;
    // Drops the failed edit before the insert check.
    t->cancel();
    const int rows = model.rowCount();
    t->append();
    EXPECT_EQ(model.rowCount(), rows + 1);
    EXPECT_EQ(view.currentIndex().row(), rows);
    // The pending row is added after the last row and shows '*' as its vertical header.
    EXPECT_EQ(model.headerData(rows, Qt::Vertical).toString(), "*");
    t->cancel();
    EXPECT_EQ(model.rowCount(), rows);
}
