// The grid over the database components: a query (no update object) and a live table, on
// Firebird embedded.
#include "GridTestUtil.h"

#include "dbaccess/VZQuery.h"
#include "dbaccess/VZTable.h"
#include "support/TestDatabases.h"

#include <gtest/gtest.h>

using namespace gridtest;

namespace {
// Each test gets a fresh Firebird embedded database with a CLIENTE table of four rows, all with
// MARCA 'N'.
class GridOnDatabase : public ::testing::Test {
protected:
    void SetUp() override
    {
        tdb = vztest::createTestDatabase(vztest::Server::FirebirdEmbedded, 4096, QStringLiteral("grade"));
        db = tdb->connect();
        vztest::exec(
            *db, QStringLiteral("CREATE TABLE CLIENTE (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(40), "
                                "MARCA CHAR(1))"));
        // The names are out of alphabetical order, so a sort on NOME would show in the row order.
        const char* names[] = {"Eva", "Ana", "Caio", "Bia"};
        for (int i = 0; i < 4; ++i)
            vztest::exec(*db,
                         QStringLiteral("INSERT INTO CLIENTE (ID, NOME, MARCA) VALUES (:ID, :NOME, 'N')"),
                         {{"ID", Value(i + 1)}, {"NOME", Value(names[i])}});
    }
    // MARCA is read through a separate query ordered by ID, so the test sees what reached the
    // database rather than what the grid's dataset shows.
    QStringList marksInDatabase()
    {
        TVZQuery r;
        r.setDatabase(db.get());
        r.sql().add(QStringLiteral("SELECT MARCA FROM CLIENTE ORDER BY ID"));
        r.Open();
        QStringList out;
        for (r.first(); !r.eof(); r.next()) out << r.fieldByName("MARCA")->asString();
        return out;
    }
    // The columns are declared, so the grid does not build default ones. MARCA is a check box
    // storing "S" when checked and "N" when unchecked.
    void declare(TVZDBGrid& g)
    {
        g.resize(400, 200);
        g.AddColumn("ID");
        g.AddColumn("NOME");
        TVZColumn* m = g.AddColumn("MARCA");
        m->setCheckBox(true);
        m->setValueChecked("S");
        m->setValueUnChecked("N");
    }
    std::unique_ptr<vztest::TestDatabase> tdb;
    // Members are destroyed in reverse order, so the connection goes before the test database
    // object.
    std::unique_ptr<vz::TVZDatabase> db;
};
} // namespace

// A query has no update object: its check-all title does nothing, and it is never sorted.
TEST_F(GridOnDatabase, QueryTitleClicksNeitherCheckNorSort)
{
    TVZQuery q;
    q.setDatabase(db.get());
    q.sql().add(QStringLiteral("SELECT ID, NOME, MARCA FROM CLIENTE ORDER BY ID"));
    q.Open();
    TVZDBGrid g;
    declare(g);
    g.setOrdenacao(true);
    int events = 0;
    // Counts how often the check-all hook fires. A query must give zero.
    g.BeforeCheckAllClick = [&](TVZDBGrid*) { ++events; };
    g.setDataSet(&q);
    g.show();
    QApplication::processEvents();
    const QHeaderView* h = g.horizontalHeader();
    const int s = g.ModelColumnOf(g.GetColumn("MARCA"));
    // Clicks the middle of MARCA's header section, where a check-all title would react.
    QTest::mouseClick(h->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(h->sectionViewportPosition(s) + h->sectionSize(s) / 2, h->height() / 2));
    QApplication::processEvents();
    EXPECT_EQ(events, 0);
    EXPECT_FALSE(g.GetColumn("MARCA")->CheckTodos());
    EXPECT_EQ(shown(q, "MARCA"), QStringList({"N", "N", "N", "N"}));
    // Ordering is on, yet a title click on a query must set no index and leave the rows in ID
    // order.
    g.TitleClick(g.GetColumn("NOME"));
    EXPECT_TRUE(q.indexName().isEmpty());
    EXPECT_EQ(shown(q, "NOME"), QStringList({"Eva", "Ana", "Caio", "Bia"}));
    EXPECT_EQ(marksInDatabase(), QStringList({"N", "N", "N", "N"}));
}

// A live table gets no alternate row colours; its check boxes write through to the database.
TEST_F(GridOnDatabase, TableHasNoZebraAndItsCheckBoxesWriteThrough)
{
    TVZTable t;
    t.setDatabase(db.get());
    t.setTableName(QStringLiteral("CLIENTE"));
    t.open();
    TVZDBGrid g;
    declare(g);
    g.setZebrado(true);
    // Zebra colours are set, yet both sampled rows must keep the window colour.
    g.setZeb_Cor1(text::rgbColor(255, 255, 200));
    g.setZeb_Cor2(text::rgbColor(200, 230, 255));
    g.setDataSet(&t);
    g.show();
    QApplication::processEvents();
    const QModelIndex nome0 = g.model()->index(0, g.ModelColumnOf(g.GetColumn("NOME")));
    const QModelIndex nome1 = g.model()->index(1, nome0.column());
    // Making row 3 current keeps rows 0 and 1 from being drawn as selected.
    g.setCurrentIndex(g.model()->index(3, 0));
    const QImage img = g.grab().toImage();
    auto at = [&](const QModelIndex& i) {
        // Cell rectangles are in viewport coordinates but the image is of the whole grid, hence
        // the mapping. The one-pixel offset skips the grid line.
        return img.pixelColor(g.viewport()->mapTo(&g, g.visualRect(i).topLeft() + QPoint(1, 1)));
    };
    EXPECT_EQ(at(nome0), text::toQColor(text::clWindow));
    EXPECT_EQ(at(nome1), text::toQColor(text::clWindow));

    const QModelIndex marca1 = g.model()->index(1, g.ModelColumnOf(g.GetColumn("MARCA")));
    // A click on row 1's check box must post "S" to ID 2 in the database, leaving the other rows
    // unchanged.
    QTest::mouseClick(g.viewport(), Qt::LeftButton, Qt::NoModifier, g.visualRect(marca1).center());
    QApplication::processEvents();
    EXPECT_EQ(marksInDatabase(), QStringList({"N", "S", "N", "N"}));
}
