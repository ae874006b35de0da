// Columns without a set width take the width of their title and content (up to a cap) once the
// data is in, also after a reload; a width set by the screen or by the user stays.
#include "GridTestUtil.h"

#include <QFontMetrics>

#include <gtest/gtest.h>

using namespace gridtest;

namespace {

int largura(const Grid& g, const QString& field)
{
    return g->columnWidth(g->ModelColumnOf(g->GetColumn(field)));
}
int texto(const Grid& g, const QString& s)
{
    return QFontMetrics(g->font()).horizontalAdvance(s);
}

TEST(GridWidth, ColumnsFitTitleAndContentUpToTheCap)
{
    Grid g(makeTable({{1, "Ana", "S", 10.0}, {2, "Confecções Ação & Cia Ltda", "N", 20.0}}));
    g->GetColumn("VALOR")->setWidth(77); // set by the screen
    QApplication::processEvents();

    // The whole name shows; the short code column is as wide as its title needs, not the default.
    EXPECT_GE(largura(g, "NOME"), texto(g, "Confecções Ação & Cia Ltda"));
    EXPECT_LE(largura(g, "NOME"), TVZDBGrid::LarguraMaximaAuto);
    EXPECT_GE(largura(g, "ID"), QFontMetrics(g->horizontalHeader()->font()).horizontalAdvance("Cód."));
    EXPECT_LT(largura(g, "ID"), g->horizontalHeader()->defaultSectionSize());
    EXPECT_EQ(largura(g, "VALOR"), 77);

    // A reload with a longer text widens the column, never past the cap.
    g.table->emptyDataSet();
    g.table->appendRecord({Value(3), Value(QString(30, u'W')), Value("S"), Value(1.0), Value("x")});
    QApplication::processEvents();
    EXPECT_GE(largura(g, "NOME"), std::min(texto(g, QString(30, u'W')), TVZDBGrid::LarguraMaximaAuto));
    EXPECT_LE(largura(g, "NOME"), TVZDBGrid::LarguraMaximaAuto);

    // Shorter rows later leave the width as it is (the columns do not jump from load to load).
    const int larga = largura(g, "NOME");
    g.table->emptyDataSet();
    g.table->appendRecord({Value(5), Value("Bia"), Value("N"), Value(2.0), Value("y")});
    QApplication::processEvents();
    EXPECT_EQ(largura(g, "NOME"), larga);

    // A column the user resized keeps its width through reloads.
    g->horizontalHeader()->resizeSection(g->ModelColumnOf(g->GetColumn("NOME")), 55);
    g.table->emptyDataSet();
    g.table->appendRecord({Value(4), Value("Bia"), Value("N"), Value(2.0), Value("y")});
    QApplication::processEvents();
    EXPECT_EQ(largura(g, "NOME"), 55);
    EXPECT_EQ(g->GetColumn("NOME")->Width(), 55);
}

// Columns the grid makes from the fields take the fields' labels as titles.
TEST(GridWidth, DefaultColumnsShowTheFieldLabels)
{
    auto t = makeTable({{1, "Ana", "S", 10.0}});
    t->fieldByName("NOME")->setDisplayLabel("Nome do cliente");
    Grid g(std::move(t), false);
    const int mc = g->ModelColumnOf(g->GetColumn("NOME"));
    EXPECT_EQ(g->model()->headerData(mc, Qt::Horizontal).toString(), "Nome do cliente");
    EXPECT_GE(largura(g, "NOME"),
              QFontMetrics(g->horizontalHeader()->font()).horizontalAdvance("Nome do cliente"));
}

} // namespace
