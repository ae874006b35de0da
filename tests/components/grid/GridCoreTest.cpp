/*
 * Tests the grid's core behaviour on in-memory tables: caption tidying, how grid columns map to
 * fields and to model columns, the vertical scroll bar, the per-column colour scale, and the
 * limits of the cell's own text editor. Most tests build a `Grid` helper over a `MemTable` and
 * then check the widget, its model and the table's cursor together. The colour-scale cases compare
 * the computed colour and the painted pixel in the same loop, so the formula and the drawing must
 * agree.
 */
#include "GridTestUtil.h"

#include <QLineEdit>

#include <gtest/gtest.h>

using namespace gridtest;

TEST(GridCore, AjustaTitulo)
{
    // Underscores become spaces and each word becomes capitalised, with leading and trailing
    // underscores dropped. A doubled underscore gives two spaces. A caption that already holds a
    // space, or is blank, stays as it is.
    const std::pair<QString, QString> cases[] = {
        {"", ""},
        {"   ", "   "},
        {"COD CLIENTE", "COD CLIENTE"},
        {"CLIENTE", "Cliente"},
        {"cLIENTE", "Cliente"},
        {"COD_CLIENTE", "Cod Cliente"},
        {"COD__CLIENTE", "Cod  Cliente"},
        {"PRECO_", "Preco"},
        {"_PRECO", "Preco"},
        {"DT_ULT_COMPRA", "Dt Ult Compra"},
        {"X", "X"},
        {"VALOR_Á_VISTA", QString::fromUtf8("Valor Á Vista")},
    };
    // Streaming the input makes a failure name the caption that broke.
    for (const auto& [in, out] : cases) EXPECT_EQ(TVZDBGrid::AjustaTitulo(in), out) << in.toStdString();
}

TEST(GridCore, ColumnsFromFieldsAndAutomaticTitles)
{
    // Four fields, of which OCULTO is invisible. DT_ULT__COMPRA has a display label equal to its
    // own name, so automatic titles must rewrite a label too.
    auto t = std::make_unique<MemTable>("T");
    t->addFieldDef("COD_CLIENTE", FieldType::ftInteger);
    t->addFieldDef("NOME", FieldType::ftString, 20);
    t->addFieldDef("OCULTO", FieldType::ftString, 20).visible = false;
    t->addFieldDef("DT_ULT__COMPRA", FieldType::ftDate).displayLabel = "DT_ULT__COMPRA";
    t->createDataSet();
    t->appendRecord({Value(1), Value("Ana"), Value("x"), Value(QDate(2024, 1, 2))});

    {
        // Without declared columns the grid shows the visible fields; captions stay as they are.
        Grid g(std::make_unique<MemTable>(), false);
        g.table->cloneCursor(*t, false, true);
        // The dataset is cleared and then set again after the clone is made, so the columns
        // checked below are built from the clone's fields.
        g->setDataSet(nullptr);
        g->setDataSet(g.table.get());
        // Three columns, because the invisible OCULTO gets none.
        ASSERT_EQ(g->ColumnCount(), 3);
        EXPECT_TRUE(g->Column(0)->DefaultColumn());
        EXPECT_EQ(g->Column(2)->FieldName(), "DT_ULT__COMPRA");
        EXPECT_EQ(g->Column(0)->TitleCaption(), "COD_CLIENTE");
        // The lookup ignores case: "nome" finds NOME.
        EXPECT_EQ(g->GetColumn("nome"), g->Column(1));
        EXPECT_EQ(g->GetColumn("OCULTO"), nullptr);
        EXPECT_EQ(g->model()->columnCount(), 3);
    }
    {
        TVZDBGrid grid;
        grid.setTituloAutomatico(true);
        MemTable view;
        view.cloneCursor(*t, false, true);
        grid.setDataSet(&view);
        // The titles are checked only after the grid has been shown and pending events have run.
        grid.show();
        QApplication::processEvents();
        EXPECT_EQ(grid.Column(0)->TitleCaption(), "Cod Cliente");
        EXPECT_EQ(grid.Column(1)->TitleCaption(), "Nome");
        // The double underscore survives as two spaces.
        EXPECT_EQ(grid.Column(2)->TitleCaption(), "Dt Ult  Compra");
        EXPECT_EQ(grid.model()->headerData(0, Qt::Horizontal).toString(), "Cod Cliente");
        // Declared captions are rewritten too, while the cursor is on the first record.
        grid.AddColumn("COD_CLIENTE", "CODIGO_DO_CLIENTE");
        // Moving to the first record is what makes the new column's declared caption get
        // rewritten.
        view.first();
        EXPECT_EQ(grid.Column(0)->TitleCaption(), "Codigo Do Cliente");
    }
}

TEST(GridCore, ColumnsVisibleIndexAndModelMapping)
{
    Grid g(fiveCustomers());
    TVZColumn* nome = g->GetColumn("NOME");
    EXPECT_EQ(nome->Index(), 1);
    // Moving NOME to index 3 shifts the later columns down. The model's section 3 then shows
    // NOME's header and data, and row 0 holds "Eva".
    nome->setIndex(3);
    EXPECT_EQ(g->Column(3), nome);
    EXPECT_EQ(g->model()->headerData(3, Qt::Horizontal).toString(), "Nome");
    EXPECT_EQ(g->model()->index(0, 3).data().toString(), "Eva");
    nome->setVisible(false);
    EXPECT_TRUE(g->isColumnHidden(3));
    nome->setVisible(true);
    EXPECT_FALSE(g->isColumnHidden(3));
    // A column whose field the dataset lacks is kept but not shown.
    g->AddColumn("NAO_EXISTE", "X");
    EXPECT_EQ(g->ColumnCount(), 6);
    // Six grid columns but five model columns: the column without a field is never mapped.
    EXPECT_EQ(g->model()->columnCount(), 5);
    EXPECT_EQ(g->ModelColumnOf(g->GetColumn("NAO_EXISTE")), -1);
    g->setCurrentIndex(g.index(2, "VALOR"));
    EXPECT_EQ(g->SelectedColumn(), g->GetColumn("VALOR"));
    // The record number is one-based. Model row 2 is record 3.
    EXPECT_EQ(g.table->recNo(), 3);
}

TEST(GridCore, ScrollBarFollowsRecordCountAndPosition)
{
    std::vector<std::tuple<int, QString, QString, double>> rows;
    // Forty rows whose VALOR equals their ID, enough to need more than one page.
    for (int i = 1; i <= 40; ++i) rows.emplace_back(i, QString("C%1").arg(i), "N", i);
    Grid g(makeTable(rows));
    auto si = g->ScrollBarInfo();
    EXPECT_TRUE(si.shown);
    EXPECT_EQ(si.min, 1);
    EXPECT_GT(si.page, 1);
    // The range runs past the record count by one page less one. With a page of 10, max is 49.
    EXPECT_EQ(si.max, 40 + si.page - 1);
    EXPECT_EQ(si.pos, 1);
    g.table->setRecNo(25);
    EXPECT_EQ(g->ScrollBarInfo().pos, 25);
    // The scroll position counts records from 1, while the view's row counts from 0.
    EXPECT_EQ(g->currentIndex().row(), 24);
    // While inserting, the position stays.
    g.table->insert();
    EXPECT_EQ(g->ScrollBarInfo().pos, 25);
    g.table->cancel();
    EXPECT_EQ(g->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);

    // Filtering down to a single row hides the scroll bar and switches its policy off.
    g.table->setFilter("ID = 7");
    g.table->setFiltered(true);
    EXPECT_FALSE(g->ScrollBarInfo().shown);
    EXPECT_EQ(g->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

// Colour scale: with N rows and r the row number of a value's first row in ascending order,
// l = 255 - r * 510 / N rounded half to even; white through yellow to red.
TEST(GridCore, ColourScaleValues)
{
    struct Case {
        std::vector<double> values;
        double probe;
        QColor colour;
        bool whiteText = false;
    };
    // Positive l keeps green at 255 and sets blue to l. Negative l keeps blue at 0 and lowers
    // green by |l|. For example, {1, 2, 3} with probe 2 gives r = 2, l = 255 - 340 = -85, so the
    // colour is (255, 170, 0).
    const Case cases[] = {
        {{7}, 7, QColor(255, 0, 0)},
        {{3, 9}, 3, QColor(255, 255, 0)},
        {{3, 9}, 9, QColor(255, 0, 0)},
        {{1, 2, 3}, 1, QColor(255, 255, 85)},
        {{1, 2, 3}, 2, QColor(255, 170, 0)},
        {{1, 2, 3}, 3, QColor(255, 0, 0)},
        {{4, 3, 2, 1}, 1, QColor(255, 255, 128)}, // 127.5 -> 128
        {{4, 3, 2, 1}, 2, QColor(255, 255, 0)},
        {{4, 3, 2, 1}, 3, QColor(255, 127, 0)}, // -127.5 -> -128
        {{5, 5, 7}, 5, QColor(255, 255, 85)},   // equal values share the first one's colour
        {{5, 5, 7}, 7, QColor(255, 0, 0)},
        {{0.1, 0.1000000000000001, 0.2}, 0.1000000000000001, QColor(255, 170, 0)}, // not 0.1's colour
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 1, QColor(255, 255, 204)},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 5, QColor(255, 255, 0)},
    };
    for (const Case& c : cases) {
        std::vector<std::tuple<int, QString, QString, double>> rows;
        for (std::size_t i = 0; i < c.values.size(); ++i) rows.emplace_back(int(i), "x", "N", c.values[i]);
        Grid g(makeTable(rows));
        // EscalaCor acts on the current column, so VALOR must be made current first.
        g->setColumnIndex(g->GetColumn("VALOR")->Index());
        g->EscalaCor();
        ASSERT_TRUE(g->GetColumn("VALOR")->EscalaCorLigada());
        // Starting from true shows that EscalaCorDe itself clears the white-text flag.
        bool white = true;
        EXPECT_EQ(g->EscalaCorDe(g->GetColumn("VALOR"), Value(c.probe), &white), c.colour)
            << c.values.size() << " rows, value " << c.probe;
        EXPECT_FALSE(white);
        // Painted.
        int row = 0;
        while (c.values[std::size_t(row)] != c.probe) ++row;
        // Putting the current cell on ID keeps the sampled VALOR cell from being the current cell.
        g->setCurrentIndex(g.index(row, "ID"));
        EXPECT_EQ(g.shot().pixelColor(g.cellPixel(row, "VALOR")), c.colour) << "painted, value " << c.probe;
    }
}

TEST(GridCore, ColourScaleSwitchesPerColumnAndFollowsTheData)
{
    Grid g(fiveCustomers());
    TVZColumn* valor = g->GetColumn("VALOR");
    g->setColumnIndex(valor->Index());
    g->EscalaCor();
    // 50 is the largest of the five values, so its r equals N and the colour is pure red.
    EXPECT_EQ(g->EscalaCorDe(valor, Value(50.0)), QColor(255, 0, 0));
    EXPECT_EQ(g->EscalaCorDe(valor, Value(30.0)), QColor(255, 204, 0)); // r = 3: 255 - 306 = -51
    // The data changes: the scale follows (the clone shares the rows).
    g.table->first();
    g.table->edit();
    g.table->fieldByName("VALOR")->setAsFloat(5);
    g.table->post();
    EXPECT_EQ(g->EscalaCorDe(valor, Value(5.0)), QColor(255, 255, 153)); // r = 1: 255 - 102
    EXPECT_EQ(g->EscalaCorDe(valor, Value(40.0)), QColor(255, 0, 0));
    // A filter on the grid's dataset does not change the scale (the clone sees every row).
    g.table->setFilter("ID > 3");
    g.table->setFiltered(true);
    EXPECT_EQ(g->EscalaCorDe(valor, Value(40.0)), QColor(255, 0, 0));
    // Second use on the same column: off.
    g->EscalaCor();
    EXPECT_FALSE(valor->EscalaCorLigada());
    // With the scale off, no colour is given (an invalid QColor).
    EXPECT_FALSE(g->EscalaCorDe(valor, Value(40.0)).isValid());

    // Check-box and memo columns get no scale.
    for (const char* f : {"MARCA", "OBS"}) {
        g->setColumnIndex(g->GetColumn(f)->Index());
        g->EscalaCor();
        EXPECT_FALSE(g->GetColumn(f)->EscalaCorLigada()) << f;
    }
    // Nor an inactive dataset.
    g.table->close();
    g->setColumnIndex(valor->Index());
    g->EscalaCor();
    EXPECT_FALSE(valor->EscalaCorLigada());
}

// The grid's own text editor takes no more characters than the cell's text field holds, and
// hides what is typed into a masked field.
TEST(GridCore, CellEditorKeepsToTheFieldSizeAndHidesAMaskedField)
{
    Grid g(fiveCustomers()); // NOME: 30 characters
    // MARCA is masked and its check box is turned off, so a text editor opens on it.
    g.table->fieldByName("MARCA")->setMasked(true);
    g.grid->GetColumn("MARCA")->setCheckBox(false);
    const struct {
        const char* campo;
        int largura;
        QLineEdit::EchoMode eco;
    } casos[] = {{"NOME", 30, QLineEdit::Normal}, {"MARCA", 1, QLineEdit::Password}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.campo);
        g.grid->setFocus();
        g.grid->setCurrentIndex(g.index(0, c.campo));
        // Going through QAbstractItemView calls its edit(const QModelIndex&), whatever edit
        // members the grid class declares.
        static_cast<QAbstractItemView*>(g.grid.get())->edit(g.index(0, c.campo));
        QApplication::processEvents();
        QLineEdit* editor = nullptr;
        // The last visible line edit inside the viewport is taken as the open cell editor.
        for (QLineEdit* e : g.grid->viewport()->findChildren<QLineEdit*>())
            if (e->isVisible()) editor = e;
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->maxLength(), c.largura);
        EXPECT_EQ(editor->echoMode(), c.eco);
        editor->selectAll();
        // Five more characters than the limit are typed, and only the limit's worth must remain.
        QTest::keyClicks(editor, QString(c.largura + 5, u'x'));
        EXPECT_EQ(editor->text(), QString(c.largura, u'x'));
        // Esc closes the editor before the next case opens one.
        QTest::keyClick(editor, Qt::Key_Escape);
        QApplication::processEvents();
    }
}
