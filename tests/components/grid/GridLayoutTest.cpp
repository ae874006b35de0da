// The grid's saved column layout in the ERP fixture's OPCOES_USUARIO (table name through the
// catalogue ARQLOCAL), on every server; and the date editor over a query, which writes nothing.
#include "GridTestUtil.h"

#include "components/grid/VZDBGridEditors.h"
#include "dbaccess/VZQuery.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Form.h"
#include "support/TestDatabases.h"

#include <QLineEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace gridtest;
using namespace vztest;

namespace {

class GridLayoutOnErp : public ::testing::TestWithParam<Server> {
protected:
    void SetUp() override
    {
        VZ_REQUIRE_DB(erpFixture(GetParam()));
        db = std::make_unique<TVZDatabase>();
        configure(*db, erpFixture(GetParam()).params);
        db->setConnected(true);
        savedUser = TVZDBGrid::UserNameReader;
        TVZDBGrid::UserNameReader = [this] { return user; };
        exec(*db, "DELETE FROM OPCOES_USUARIO");
    }
    void TearDown() override
    {
        TVZDBGrid::UserNameReader = savedUser;
        if (!db) return;
        form.reset();
        try {
            exec(*db, "DELETE FROM OPCOES_USUARIO");
            for (const QString& n : catalogue)
                exec(*db, "DELETE FROM ARQLOCAL WHERE ARQUIVO = :A", {{"A", Value(n)}});
        } catch (...) {
        }
    }
    void addCatalogue(const QString& name)
    {
        exec(*db, "INSERT INTO ARQLOCAL (ARQUIVO) VALUES (:A)", {{"A", Value(name)}});
        catalogue << name;
    }
    // A screen of class TfmEnvioPedERP holding grid "GrdPedidos" over five customers.
    TVZDBGrid* makeGrid(bool withDatabase = true)
    {
        form = std::make_unique<ui::TForm>();
        form->setClassName("TfmEnvioPedERP");
        form->resize(600, 300);
        auto* lay = new QVBoxLayout(form.get());
        auto* g = new TVZDBGrid(form.get());
        g->setObjectName("GrdPedidos");
        lay->addWidget(g);
        g->AddColumn("ID");
        g->AddColumn("NOME");
        g->AddColumn("MARCA");
        g->AddColumn("VALOR");
        g->AddColumn("OBS");
        if (withDatabase) g->setBaseDados(db.get());
        g->setDataSet(table.get());
        form->show();
        QApplication::processEvents();
        return g;
    }
    QStringList saved(const QString& tabela = QStringLiteral("OPCOES_USUARIO"))
    {
        return rows(*db, "SELECT TELA, USUARIO, COMPONENTE, VALOR FROM " + tabela +
                             " ORDER BY TELA, USUARIO, COMPONENTE");
    }
    std::unique_ptr<TVZDatabase> db;
    std::unique_ptr<MemTable> table = fiveCustomers();
    std::unique_ptr<ui::TForm> form;
    std::function<QString()> savedUser;
    QString user = QStringLiteral("O'HARA");
    QStringList catalogue;
};

} // namespace

// Hiding, showing and dragging a column rewrite the one row of this screen, user and grid with
// the visible fields in order (the user's quote bound as it is); other rows stay.
TEST_P(GridLayoutOnErp, HideShowAndMoveRewriteTheRow)
{
    addCatalogue("OPCOES_USUARIO");
    exec(*db, "INSERT INTO OPCOES_USUARIO (TELA, USUARIO, COMPONENTE, VALOR) VALUES ('TfmOutra', 'O''HARA', "
              "'GrdPedidos', 'X,')");
    TVZDBGrid* g = makeGrid();
    int moved = 0;
    g->OnColumnMoved = [&](TVZDBGrid*) { ++moved; };

    g->setColumnIndex(1);
    g->HideColumnClick();
    EXPECT_EQ(saved(), QStringList({"TfmEnvioPedERP|O'HARA|GrdPedidos|ID,MARCA,VALOR,OBS,",
                                    "TfmOutra|O'HARA|GrdPedidos|X,"}));

    // Shown again at the place of the column right-clicked.
    g->setColumnIndex(0);
    QMenu* menu = g->MontaMenu(nullptr, QPoint());
    QAction* show = nullptr;
    for (QAction* a : menu->actions())
        if (a->menu() && a->text() == "Exibir coluna") show = a->menu()->actions().value(0);
    ASSERT_NE(show, nullptr);
    g->ShowColumnClick(show);
    EXPECT_EQ(saved().value(0), "TfmEnvioPedERP|O'HARA|GrdPedidos|NOME,ID,MARCA,VALOR,OBS,");

    // A title dragged to a new place.
    g->horizontalHeader()->moveSection(
        g->horizontalHeader()->visualIndex(g->ModelColumnOf(g->GetColumn("OBS"))), 0);
    QApplication::processEvents();
    EXPECT_EQ(saved().value(0), "TfmEnvioPedERP|O'HARA|GrdPedidos|OBS,NOME,ID,MARCA,VALOR,");
    EXPECT_EQ(saved().size(), 2);
    EXPECT_EQ(moved, 3);

    // What was saved puts the columns back in a new grid.
    TVZDBGrid other;
    const QStringList fields = saved().value(0).section('|', 3).split(',', Qt::SkipEmptyParts);
    for (const QString& f : fields) other.AddColumn(f);
    other.setDataSet(table.get());
    QStringList order;
    for (int i = 0; i < other.ColumnCount(); ++i) order << other.Column(i)->FieldName();
    EXPECT_EQ(order, QStringList({"OBS", "NOME", "ID", "MARCA", "VALOR"}));
}

// The physical name is the catalogue's: a company table (base + 4 characters) before the base
// name; without a catalogue entry, a connection or a user nothing is written.
TEST_P(GridLayoutOnErp, WrittenOnlyWithConnectionUserAndCatalogueEntry)
{
    struct Case {
        const char* name;
        QStringList catalogueRows;
        bool withDatabase;
        const char* user;
        const char* table; // where the row lands (nullptr: nowhere)
    };
    const Case cases[] = {
        {"no catalogue entry", {}, true, "ANA", nullptr},
        {"no connection", {"OPCOES_USUARIO"}, false, "ANA", nullptr},
        {"no user", {"OPCOES_USUARIO"}, true, "", nullptr},
        {"base name", {"OPCOES_USUARIO"}, true, "ANA", "OPCOES_USUARIO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& n : c.catalogueRows) addCatalogue(n);
        user = QString::fromUtf8(c.user);
        TVZDBGrid* g = makeGrid(c.withDatabase);
        g->setColumnIndex(4);
        g->HideColumnClick();
        const QStringList got = saved();
        if (c.table) EXPECT_EQ(got, QStringList({"TfmEnvioPedERP|ANA|GrdPedidos|ID,NOME,MARCA,VALOR,"}));
        else EXPECT_TRUE(got.isEmpty()) << got.join('\n').toStdString();
        exec(*db, "DELETE FROM OPCOES_USUARIO");
        for (const QString& n : catalogue)
            exec(*db, "DELETE FROM ARQLOCAL WHERE ARQUIVO = :A", {{"A", Value(n)}});
        catalogue.clear();
    }
}

// Placeholders are replaced by the catalogue's names; an unknown name gives the empty name, an
// empty placeholder repeats the last name found and a "}" before the "{" is left as it stands.
TEST_P(GridLayoutOnErp, ResolveTableNames)
{
    addCatalogue("CADCEP_002"); // the fixture has CADCEP_001: the highest wins
    TVZDBGrid* g = makeGrid();
    const std::pair<const char*, const char*> cases[] = {
        {"SELECT * FROM {CADCEP}", "SELECT * FROM CADCEP_002"},
        {"SELECT * FROM { cidade }", "SELECT * FROM CIDADE_001"},
        {"{NADA}", ""},
        {"{CADCEP} JOIN {}", "CADCEP_002 JOIN CADCEP_002"},
        {"a } b {CIDADE}", "a } b CIDADE_001"},
        {"sem nomes", "sem nomes"},
        {"{CADCEP", "{CADCEP"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(g->ResolveTableNames(in), QString(out)) << in;
}

// The list is cut to its first 1024 characters.
TEST_P(GridLayoutOnErp, LongListIsCut)
{
    addCatalogue("OPCOES_USUARIO");
    TVZDBGrid* g = makeGrid();
    QString expected = "ID,NOME,MARCA,VALOR,OBS,";
    for (int i = 0; i < 40; ++i) {
        const QString name = QStringLiteral("CAMPO_COM_UM_NOME_BEM_LONGO_%1").arg(i, 2, 10, QLatin1Char('0'));
        g->AddColumn(name);
        expected += name + ',';
    }
    g->setColumnIndex(0);
    g->HideColumnClick();
    expected.remove(0, 3);
    expected += "ID,";
    ASSERT_GT(expected.size(), 1024);
    EXPECT_EQ(scalar(*db, "SELECT VALOR FROM OPCOES_USUARIO").toString(), expected.left(1024));
}

// A refused insert is reported and leaves the row saved before (its delete is undone).
TEST_P(GridLayoutOnErp, RefusedInsertKeepsTheEarlierRow)
{
    addCatalogue("OPCOES_USUARIO");
    TVZDBGrid* g = makeGrid();
    g->setColumnIndex(4);
    g->HideColumnClick();
    const QStringList before = saved();
    ASSERT_EQ(before, QStringList({"TfmEnvioPedERP|O'HARA|GrdPedidos|ID,NOME,MARCA,VALOR,"}));
    exec(*db,
         "ALTER TABLE OPCOES_USUARIO ADD CONSTRAINT CK_OPCOES_TESTE CHECK (VALOR <> 'NOME,MARCA,VALOR,')");
    struct Drop {
        TVZDatabase& db;
        ~Drop()
        {
            try {
                exec(db, "ALTER TABLE OPCOES_USUARIO DROP CONSTRAINT CK_OPCOES_TESTE");
            } catch (...) {
            }
        }
    } drop{*db};
    ui::ScriptedDialogs dialogs;
    g->setColumnIndex(0);
    g->HideColumnClick(); // ID hidden too: "NOME,MARCA,VALOR,"
    EXPECT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(g->Column(4)->FieldName(), "ID"); // the column is hidden all the same
    // A later commit on the connection does not drop the earlier row.
    if (db->inTransaction()) db->commitRetaining();
    EXPECT_EQ(saved(), before);
}

VZ_INSTANTIATE_SERVERS(Servers, GridLayoutOnErp);

// Over a query the date editor writes nothing when left; Esc still puts back the cell's date.
TEST(GridDateEditorOnQuery, LeavingWritesNothingEscPutsBack)
{
    auto tdb = createTestDatabase(Server::FirebirdEmbedded, 4096, QStringLiteral("gradedata"));
    auto db = tdb->connect();
    exec(*db, "CREATE TABLE AGENDA (ID INTEGER NOT NULL PRIMARY KEY, DIA DATE)");
    exec(*db, "INSERT INTO AGENDA (ID, DIA) VALUES (1, :D)", {{"D", Value(QDate(2024, 3, 15))}});
    TVZQuery q;
    q.setDatabase(db.get());
    q.sql().add("SELECT ID, DIA FROM AGENDA");
    q.Open();
    QWidget w;
    auto* lay = new QVBoxLayout(&w);
    auto* g = new TVZDBGrid(&w);
    auto* other = new QLineEdit(&w);
    lay->addWidget(g);
    lay->addWidget(other);
    g->setDataSet(&q);
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    g->setCurrentIndex(g->model()->index(0, g->ModelColumnOf(g->GetColumn("DIA"))));
    ASSERT_TRUE(g->OpenCellEditor());
    g->DateEditor()->setText("01/01/2030");
    other->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(g->DateEditor()->isVisible());
    EXPECT_EQ(q.fieldByName("DIA")->asDate(), QDate(2024, 3, 15));

    ASSERT_TRUE(g->OpenCellEditor());
    g->DateEditor()->setText("01/01/2030");
    QTest::keyClick(g->DateEditor(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(q.fieldByName("DIA")->asDate(), QDate(2024, 3, 15));
    EXPECT_EQ(g->DateEditor()->Tag(), 1);
    g->setDataSet(nullptr);
}
