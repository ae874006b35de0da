#include "GridTestUtil.h"

#include "platform/text/Exceptions.h"
#include "platform/ui/Dialogs.h"

#include <gtest/gtest.h>

using namespace gridtest;

namespace {
struct SortState {
    QStringList fields; // sort columns in key order, "-" prefix: descending
};

QStringList sortState(TVZDBGrid* g)
{
    std::vector<std::pair<int, QString>> keys;
    for (int i = 0; i < g->ColumnCount(); ++i) {
        bool desc = false;
        const int p = g->SortPosition(g->Column(i), &desc);
        if (p >= 0) keys.emplace_back(p, (desc ? "-" : "") + g->Column(i)->FieldName());
    }
    std::sort(keys.begin(), keys.end());
    QStringList out;
    for (const auto& k : keys) out << k.second;
    return out;
}
} // namespace

// Title clicks: each step is a click (with or without Ctrl) on a column and the sort it leaves,
// checked both as the grid reports it and as the rows come out.
TEST(GridSort, TitleClicksWalkTheSortStates)
{
    struct Step {
        const char* field;
        bool ctrl;
        QStringList state;
        QStringList names; // NOME in the order shown
    };
    const std::vector<Step> steps = {
        {"NOME", false, {"NOME"}, {"Ana", "Bia", "Caio", "Davi", "Eva"}},
        {"NOME", false, {"-NOME"}, {"Eva", "Davi", "Caio", "Bia", "Ana"}},
        {"NOME", false, {"NOME"}, {"Ana", "Bia", "Caio", "Davi", "Eva"}},
        // Another column replaces the sort, ascending.
        {"MARCA", false, {"MARCA"}, {}},
        // Ctrl: NOME joins as second key, then turns descending, then ascending again.
        {"NOME", true, {"MARCA", "NOME"}, {"Bia", "Caio", "Eva", "Ana", "Davi"}},
        {"NOME", true, {"MARCA", "-NOME"}, {"Eva", "Caio", "Bia", "Davi", "Ana"}},
        {"MARCA", true, {"-MARCA", "-NOME"}, {"Davi", "Ana", "Eva", "Caio", "Bia"}},
        {"NOME", true, {"-MARCA", "NOME"}, {"Ana", "Davi", "Bia", "Caio", "Eva"}},
        {"MARCA", true, {"MARCA", "NOME"}, {"Bia", "Caio", "Eva", "Ana", "Davi"}},
        // Without Ctrl on a column of a two-column sort: that column alone.
        {"NOME", false, {"NOME"}, {"Ana", "Bia", "Caio", "Davi", "Eva"}},
    };
    Grid g(fiveCustomers());
    g->setOrdenacao(true);
    g->GetColumn("MARCA")->setCheckAll(false);
    int n = 0;
    for (const Step& s : steps) {
        g.clickTitle(s.field, s.ctrl ? Qt::ControlModifier : Qt::NoModifier);
        EXPECT_EQ(sortState(g.grid.get()), s.state) << "step " << n;
        if (!s.names.isEmpty()) {
            EXPECT_EQ(shown(*g.table, "NOME"), s.names) << "step " << n;
        }
        EXPECT_TRUE(g.table->indexName().startsWith("INDICE")) << "step " << n;
        EXPECT_EQ(g.table->indexDefs().size(), 1u) << "step " << n;
        EXPECT_EQ(g.table->recNo(), 1) << "step " << n;
        EXPECT_FALSE(g->Options() & dgTitleClick) << "step " << n;
        // The view shows the dataset's order.
        EXPECT_EQ(g->model()->index(0, 1).data().toString(), shown(*g.table, "NOME").at(0)) << "step " << n;
        ++n;
    }
}

// Field lists are compared by name: a field whose name ends another one's is its own key.
TEST(GridSort, FieldWhoseNameEndsAnotherIsSeparateKey)
{
    auto t = std::make_unique<MemTable>("T");
    t->addFieldDef("PEDID", FieldType::ftInteger);
    t->addFieldDef("ID", FieldType::ftInteger);
    t->createDataSet();
    t->appendRecord({Value(1), Value(2)});
    t->appendRecord({Value(1), Value(1)});
    t->appendRecord({Value(0), Value(3)});
    Grid g(std::move(t), false);
    g->setOrdenacao(true);
    g.clickTitle("PEDID");
    g.clickTitle("ID", Qt::ControlModifier);
    EXPECT_EQ(sortState(g.grid.get()), QStringList({"PEDID", "ID"}));
    EXPECT_EQ(shown(*g.table, "ID"), QStringList({"3", "1", "2"}));
}

TEST(GridSort, OnlyInMemoryTablesWithOrdenacaoAreSorted)
{
    {
        Grid g(fiveCustomers());
        g.clickTitle("NOME");
        EXPECT_TRUE(g.table->indexName().isEmpty()) << "Ordenacao off";
        g->setOrdenacao(true);
        g.clickTitle("OBS");
        EXPECT_TRUE(g.table->indexName().isEmpty()) << "memo column";
        g.clickTitle("VALOR");
        EXPECT_EQ(shown(*g.table, "VALOR").first(), "10");
    }
    {
        // A plain dataset (not an in-memory table) is neither sorted nor marked.
        auto src = fiveCustomers();
        DataSet plain;
        plain.copyFrom(*src);
        TVZDBGrid grid;
        grid.resize(400, 200);
        grid.setOrdenacao(true);
        grid.setDataSet(&plain);
        grid.show();
        QApplication::processEvents();
        grid.TitleClick(grid.GetColumn("NOME"));
        EXPECT_TRUE(plain.indexName().isEmpty());
        EXPECT_TRUE(plain.indexDefs().empty());
        EXPECT_EQ(grid.SortPosition(grid.GetColumn("NOME")), -1);
        EXPECT_FALSE(grid.TemOrdenacao());
    }
}

TEST(GridSort, LimparOrdenacaoThenAClickStartsASingleColumnSort)
{
    Grid g(fiveCustomers());
    g->setOrdenacao(true);
    g.clickTitle("NOME");
    g.clickTitle("VALOR", Qt::ControlModifier);
    ASSERT_EQ(sortState(g.grid.get()), QStringList({"NOME", "VALOR"}));
    ASSERT_TRUE(g->TemOrdenacao());
    g->LimparOrdenacao();
    EXPECT_FALSE(g->TemOrdenacao());
    EXPECT_TRUE(g.table->indexDefs().empty());
    EXPECT_EQ(shown(*g.table, "ID"), QStringList({"1", "2", "3", "4", "5"}));
    g.clickTitle("VALOR", Qt::ControlModifier);
    EXPECT_EQ(sortState(g.grid.get()), QStringList({"VALOR"}));
}

// Dragging a title to another place moves the column and neither sorts nor sets check boxes.
TEST(GridSort, TitleDragMovesTheColumnWithoutSorting)
{
    Grid g(fiveCustomers());
    g->setOrdenacao(true);
    g->AddColumn("SEM_CAMPO", "X"); // not shown: no such field
    g->MoveColumn(5, 1);
    int moved = 0;
    g->OnColumnMoved = [&](TVZDBGrid*) { ++moved; };
    QWidget* hv = g->horizontalHeader()->viewport();
    const QPoint from = g.titleCentre("MARCA");
    const QPoint to = g.titleCentre("ID") - QPoint(g->horizontalHeader()->sectionSize(0) / 2 - 3, 0);
    QTest::mousePress(hv, Qt::LeftButton, Qt::NoModifier, from);
    for (int i = 1; i <= 10; ++i) QTest::mouseMove(hv, from + (to - from) * i / 10);
    QTest::mouseRelease(hv, Qt::LeftButton, Qt::NoModifier, to);
    QApplication::processEvents();
    EXPECT_EQ(g->Column(0)->FieldName(), "MARCA");
    EXPECT_EQ(g->GetColumn("MARCA")->Index(), 0);
    EXPECT_EQ(g->GetColumn("SEM_CAMPO")->Index(), 1) << "a column not shown keeps its place";
    EXPECT_EQ(g->Column(2)->FieldName(), "ID");
    EXPECT_TRUE(g->MoveuColuna());
    EXPECT_EQ(moved, 1);
    EXPECT_EQ(column(*g.table, "MARCA"), QStringList({"N", "S", "N", "N", "S"}));
    EXPECT_TRUE(g.table->indexName().isEmpty());
    // The view shows the new order and a later click on the moved title works.
    EXPECT_EQ(g->model()->headerData(0, Qt::Horizontal).toString(), "Sel");
    g.clickTitle("NOME");
    EXPECT_EQ(sortState(g.grid.get()), QStringList({"NOME"}));
}

// Errors of a title click: access violations and typecasts are dropped; anything else reaches
// the user as a message with the same text (from the mouse) or the caller as a plain error.
TEST(GridSort, TitleClickErrors)
{
    struct Case {
        const char* message;
        bool shown;
    };
    const Case cases[] = {{"Access violation at address 00000000", false},
                          {"Invalid typecast", false},
                          {"Registro travado por outro usuário", true}};
    for (const Case& c : cases) {
        Grid g(fiveCustomers());
        g->setOrdenacao(true);
        vz::ui::ScriptedDialogs dialogs;
        g->OnTitleClick = [&](TVZDBGrid*, TVZColumn*) { throw EDatabaseError(QString::fromUtf8(c.message)); };
        g.clickTitle("NOME");
        EXPECT_EQ(dialogs.messages(), c.shown ? QStringList{QString::fromUtf8(c.message)} : QStringList{})
            << c.message;
        EXPECT_TRUE(g.table->indexName().isEmpty()) << "the click stopped at the error";
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_FALSE(g->Options() & dgTitleClick);
        if (c.shown) {
            try {
                g->TitleClick(g->GetColumn("NOME"));
                ADD_FAILURE() << "no error";
            } catch (const EDatabaseError&) {
                ADD_FAILURE() << "raised again as the plain kind";
            } catch (const vz::Exception& e) {
                EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
            }
        } else {
            EXPECT_NO_THROW(g->TitleClick(g->GetColumn("NOME")));
        }
    }
}
