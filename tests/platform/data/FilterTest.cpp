/*
 * Builds small people tables through the shared helpers, switches filtering on and checks which
 * CODIGO values stay visible, in view order, after each setFilter call. Cases cover LIKE with
 * UPPER/LOWER and ESCAPE, comparisons that meet Null, dates and decimal commas, IN and arithmetic,
 * per-case filter options, refused expressions, the onFilterRecord handler, and rows that enter or
 * leave the view when posted. A refused expression throws EDatabaseError and leaves the previous
 * filter text and rows in force.
 */
#include "DataTestUtil.h"
#include "platform/text/DelphiConv.h"

#include <gtest/gtest.h>

using namespace vz;
using namespace vz::data;
using namespace vz::data::test;

namespace {

// Five rows shared by the filter cases. Row 3 has a Null VALOR, row 4 an empty name and a Null
// date, and rows 1, 3 and 5 have IDSELECIONADO 'S'. Most expected code lists below follow from
// these values.
std::unique_ptr<MemTable> makeFilterSample()
{
    auto t = makePeople();
    addPerson(*t, 1, "Ana Maria", Value(10.5), Value(QDate(2024, 3, 5)), "S");
    addPerson(*t, 2, QString::fromUtf8("JOÃO"), Value(2.0), Value(QDate(2024, 1, 1)), "N");
    addPerson(*t, 3, "D'Avila", Value(), Value(QDate(2024, 3, 5)), "S");
    addPerson(*t, 4, QString(), Value(100.0), Value(), "N");
    addPerson(*t, 5, "mariana", Value(10.0), Value(QDate(2023, 12, 31)), "S");
    return t;
}

// Reads CODIGO of every row in the current view, in view order, joined by commas. An empty view
// gives an empty string, which the cases use for "no row".
QString codesOf(DataSet& t)
{
    return column(t, "CODIGO").join(',');
}

} // namespace

// UPPER / LOWER before LIKE map the text as QString does: accented letters, "ß" to "SS", letters
// whose case partner lies beyond Latin-1, and letters beyond Latin-1.
TEST(Filter, CaseFunctionsBeforeLike)
{
    auto t = makePeople();
    addPerson(*t, 1, QString::fromUtf8("joão da silva"), Value(1.0), Value(), "S");
    addPerson(*t, 2, QString::fromUtf8("Rua Straße 5"), Value(1.0), Value(), "S");
    addPerson(*t, 3, QString::fromUtf8("Ωmega ÿ"), Value(1.0), Value(), "S");
    addPerson(*t, 4, QString::fromUtf8("ÁRVORE"), Value(1.0), Value(), "S");
    // Row 5 has an empty name, so the NOT LIKE case below must leave it out.
    addPerson(*t, 5, QString(), Value(1.0), Value(), "S");
    const struct {
        const char* expr;
        const char* codes;
    } cases[] = {
        {"UPPER(NOME) LIKE '%JOÃO%'", "1"},
        {"UPPER(NOME) LIKE '%STRASSE%'", "2"},
        {"UPPER(NOME) LIKE '%Ÿ'", "3"},
        {"LOWER(NOME) LIKE 'ωmega%'", "3"},
        {"LOWER(NOME) LIKE 'árvore'", "4"},
        {"UPPER(NOME) LIKE 'J_ÃO%'", "1"},
        {"UPPER(NOME) NOT LIKE '%A%'", "4"}, // "Á" is no "A"; no Null row
        {"IDSELECIONADO = 'S' AND UPPER(NOME) LIKE '%ARV%'", ""},
        {"UPPER(NOME) LIKE UPPER('%silva')", "1"},
    };
    // Filtering is switched on once. Each later setFilter refilters the live view, so the codes
    // are read right after it.
    t->setFiltered(true);
    for (const auto& c : cases) {
        t->setFilter(QString::fromUtf8(c.expr));
        EXPECT_EQ(codesOf(*t), QString::fromUtf8(c.codes)) << c.expr;
    }
}

// "%" and "_" after the ESCAPE character stand for themselves: a search for "50%" finds "50%" and
// not "Desconto 500"; the escape character escapes itself; without ESCAPE they stay wildcards.
TEST(Filter, LikeEscapedWildcardsStandForThemselves)
{
    auto t = makePeople();
    addPerson(*t, 1, QStringLiteral("Desconto 500"), Value(1.0), Value(), "S");
    addPerson(*t, 2, QStringLiteral("Desconto 50%"), Value(1.0), Value(), "S");
    addPerson(*t, 3, QStringLiteral("COD_A"), Value(1.0), Value(), "S");
    addPerson(*t, 4, QStringLiteral("CODXA"), Value(1.0), Value(), "S");
    addPerson(*t, 5, QStringLiteral("C:\\PASTA"), Value(1.0), Value(), "S");
    // Without ESCAPE, '%50%%' matches both discount rows. The pattern built from NOME itself
    // leaves out row 5, because that row's backslash acts as the escape character in its own
    // pattern.
    const struct {
        QString expr;
        const char* codes;
    } cases[] = {
        {"NOME LIKE '%50%%'", "1,2"},
        {"NOME LIKE '%50\\%%' ESCAPE '\\'", "2"},
        {"NOME LIKE '%' || '50\\%' || '%' ESCAPE '\\'", "2"},
        {"UPPER(NOME) LIKE '%COD_A%'", "3,4"},
        {"UPPER(NOME) LIKE '%COD\\_A%' ESCAPE '\\'", "3"},
        {"UPPER(NOME) LIKE 'COD\\_%' ESCAPE '\\'", "3"},
        {"NOME NOT LIKE '%\\_%' ESCAPE '\\'", "1,2,4,5"},
        {"NOME LIKE '%\\\\%' ESCAPE '\\'", "5"},
        {"NOME LIKE 'C:\\\\P_STA' ESCAPE '\\'", "5"},
        {"NOME LIKE '%#%%' ESCAPE '#'", "2"},
        {"NOME LIKE 'Desconto 50\\' ESCAPE '\\'", ""}, // ends in the escape character
        {"NOME LIKE '%' + NOME + '%' ESCAPE '\\'", "1,2,3,4"},
    };
    t->setFiltered(true);
    for (const auto& c : cases) {
        t->setFilter(c.expr);
        EXPECT_EQ(codesOf(*t), QString::fromUtf8(c.codes)) << c.expr.toStdString();
    }
    // likeLiteral puts a backslash before each %, _ and backslash. Its result then matches the
    // text literally in a LIKE with ESCAPE '\'.
    EXPECT_EQ(vz::text::likeLiteral(u"50%_a\\b"), QStringLiteral("50\\%\\_a\\\\b"));
}

TEST(Filter, ExpressionsOfTheScreens)
{
    auto t = makeFilterSample();
    struct Case {
        const char* expr;
        const char* codes;
        unsigned options;
    };
    // Dates are written dd/mm/yyyy and numbers may use a decimal comma. 'Ana*' is a prefix compare
    // unless foNoPartialCompare is set. LIKE minds case unless foCaseInsensitive is set. A blank
    // filter keeps every row.
    const Case cases[] = {
        {"IDSELECIONADO = 'S'", "1,3,5", 0},
        {"(IDSELECIONADO = 'S')", "1,3,5", 0},
        {"UPPER(NOME) LIKE '%ANA%'", "1,5", 0},
        {"NOME LIKE '%ana%'", "5", 0},
        {"NOME LIKE 'Ana%'", "1", 0},
        {"NOME LIKE '%a'", "1,3,5", 0},
        {"NOME LIKE '_OÃO'", "2", 0},
        {"NOME LIKE 'J_Ã%'", "2", 0},
        {"NOT NOME LIKE '%ana%'", "1,2,3,4", 0}, // Null compares false, NOT makes it true
        {"NOME = 'D''Avila'", "3", 0},           // quote inside a literal
        {"DATA = '05/03/2024'", "1,3", 0},
        {"DATA >= '01/01/2024' AND DATA < '05/03/2024'", "2", 0},
        {"VALOR >= '10' OR VALOR < '2'", "1,4,5", 0},
        {"(1=1) AND (3=3) AND   (UPPER(NOME) LIKE UPPER('%ana%')) AND (VALOR >= '10' OR VALOR < '2')", "1,5",
         0},
        {"VALOR <> 0", "1,2,4,5", 0}, // Null is never different either
        {"VALOR IS NULL", "3", 0},
        {"NOME IS NOT NULL AND NOT (VALOR > 5)", "2,3", 0}, // NOT of a Null comparison is true
        {"VALOR = 10,5", "1", 0},                           // number typed with the decimal comma
        {"VALOR = 10.5", "1", 0},
        {"CODIGO  = '3'", "3", 0},
        {"CODIGO IN (1,3, 9)", "1,3", 0},
        {"CODIGO NOT IN (1, 3)", "2,4,5", 0},
        {"CODIGO * 2 > 6 AND CODIGO - 1 < 4", "4", 0},
        {"NOME = 'Ana*'", "1", 0}, // partial compare
        {"NOME = 'Ana*'", "", foNoPartialCompare},
        {"NOME = 'ana maria'", "1", foCaseInsensitive},
        {"NOME LIKE '%ANA%'", "1,5", foCaseInsensitive},
        {"TRIM(LOWER(NOME)) = 'joão'", "2", 0},
        {"1=1", "1,2,3,4,5", 0},
        {"  ", "1,2,3,4,5", 0},
        {"[NOME] = 'mariana' OR \"CODIGO\" = 2", "2,5", 0},
    };
    t->setFiltered(true);
    for (const Case& c : cases) {
        // Options are set before the expression in each case, so a case with 0 also clears the
        // options of the one before.
        t->setFilterOptions(c.options);
        t->setFilter(QString::fromUtf8(c.expr));
        EXPECT_EQ(codesOf(*t), QString::fromUtf8(c.codes)) << c.expr;
        // The count must agree with the code list. "1,3,5" has two commas, so three rows; an empty
        // list means zero rows.
        EXPECT_EQ(t->recordCount(), QString(c.codes).isEmpty() ? 0 : int(QString(c.codes).count(',')) + 1)
            << c.expr;
    }
}

TEST(Filter, RefusedExpressionsRaiseAndKeepThePreviousFilter)
{
    auto t = makeFilterSample();
    // Later checks expect this text, and rows 1, 3 and 5, to survive every refused expression.
    t->setFilter("IDSELECIONADO = 'S'");
    t->setFiltered(true);
    struct Case {
        const char* expr;
        const char* says;
    };
    const Case cases[] = {
        {"NOME = 'abc", "aspas"},
        {"(NOME = 'a'", "parêntese"},
        {"NOME = ", "fim inesperado"},
        {"NOME LIKE", "fim inesperado"},
        {"NOME = 'a')", "parêntese"},
        {"CODIGO = 1 2", "inesperado"},
        {"FOO(NOME) = 'a'", "função desconhecida"},
        {"NOME = 'a' AND", "fim inesperado"},
        {"NOME # 'a'", "caractere inesperado"},
        {"XPTO = 1", "campo 'XPTO' não encontrado"},
        {"DATA = 'abc'", "não é válido para o campo 'DATA'"},
        {"VALOR > 'dez'", "não é válido para o campo 'VALOR'"},
    };
    for (const Case& c : cases) {
        try {
            // Each case must throw; if it does not, ADD_FAILURE records the accepted expression.
            t->setFilter(QString::fromUtf8(c.expr));
            ADD_FAILURE() << "accepted: " << c.expr;
        } catch (const EDatabaseError& e) {
            // Every message starts with the same fixed prefix and must also contain the fragment
            // listed for its case.
            EXPECT_TRUE(e.message().startsWith(QString::fromUtf8("Expressão de filtro inválida")))
                << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.says)))
                << c.expr << ": " << e.message().toStdString();
        }
        // A refused expression changes neither the stored filter text nor the visible rows.
        EXPECT_EQ(t->filter(), "IDSELECIONADO = 'S'");
        EXPECT_EQ(codesOf(*t), "1,3,5") << c.expr;
    }
    try {
        t->setFilter("NOME = 'a' AND X =");
    } catch (const EDatabaseError& e) {
        // The expression has 18 characters and stops after '=', so the reported position 19 lies
        // just past its end.
        EXPECT_TRUE(e.message().contains(QString::fromUtf8("posição 19"))) << e.message().toStdString();
    }
    // An unknown field is found when the filter is switched on.
    t->setFiltered(false);
    // With filtering off, the unknown field XPTO is accepted here. setFiltered(true) then throws,
    // and the table stays unfiltered with all five rows.
    t->setFilter("XPTO = 1");
    EXPECT_THROW(t->setFiltered(true), EDatabaseError);
    EXPECT_FALSE(t->filtered());
    EXPECT_EQ(t->recordCount(), 5);
}

TEST(Filter, OnFilterRecordRunsWithTheExpression)
{
    auto t = makeFilterSample();
    QString search = "ana";
    // The handler runs for each row, together with the expression. It keeps rows whose lowercased
    // name contains the captured search text, or every row when the search is empty.
    t->onFilterRecord = [&](DataSet& ds) {
        EXPECT_EQ(ds.state(), DataSetState::dsFilter);
        return search.isEmpty() || ds.fieldByName("NOME")->asString().toLower().contains(search);
    };
    // "1=1" keeps every row, so the handler alone decides: "ana" matches "Ana Maria" and
    // "mariana".
    t->setFilter("1=1");
    t->setFiltered(true);
    EXPECT_EQ(codesOf(*t), "1,5");
    // The screens switch the filter off and on to re-run the handler.
    search = QString::fromUtf8("joão");
    // Changing the captured search does not refilter by itself. Toggling filtered off and on runs
    // the handler again, and "JOÃO" lowercased contains "joão".
    t->setFiltered(false);
    t->setFiltered(true);
    EXPECT_EQ(codesOf(*t), "2");
    search.clear();
    // With the search empty the handler accepts every row, so only the new expression filters.
    // Afterwards the state is back to dsBrowse.
    t->setFilter("CODIGO > 2");
    EXPECT_EQ(codesOf(*t), "3,4,5");
    EXPECT_EQ(t->state(), DataSetState::dsBrowse);
}

TEST(Filter, PostedRowsEnterAndLeaveTheFilteredView)
{
    auto t = makeFilterSample();
    t->setFilter("IDSELECIONADO = 'S'");
    t->setFiltered(true);
    t->first(); // row 1
    t->edit();
    t->fieldByName("IDSELECIONADO")->setAsString("N");
    // Posting 'N' on row 1 takes it out of the 'S' view at once. Rows 3 and 5 remain, with the
    // cursor on row 3.
    t->post();
    EXPECT_EQ(t->recordCount(), 2);
    EXPECT_EQ(t->fieldByName("CODIGO")->asInteger(), 3); // the next row takes its place
    t->append();
    t->fieldByName("CODIGO")->setAsInteger(6);
    t->fieldByName("IDSELECIONADO")->setAsString("S");
    // An appended row enters the view only when its posted values pass the filter. Row 7, posted
    // with 'N', stays out of the view but is kept in the table.
    t->post();
    EXPECT_EQ(codesOf(*t), "3,5,6");
    t->append();
    t->fieldByName("CODIGO")->setAsInteger(7);
    t->fieldByName("IDSELECIONADO")->setAsString("N");
    t->post();
    EXPECT_EQ(codesOf(*t), "3,5,6");
    t->setFiltered(false);
    EXPECT_EQ(codesOf(*t), "1,2,3,4,5,6,7");
}

TEST(Filter, CheckAllOverAFilterOnTheTickedColumnSetsEveryRow)
{
    auto t = makeFilterSample();
    // Rows 6 to 12 are added unticked, so together with rows 2 and 4 the 'N' view holds nine rows.
    for (int i = 6; i <= 12; ++i) addPerson(*t, i, "X", Value(), Value(), "N");
    t->setFilter("IDSELECIONADO = 'N'");
    t->setFiltered(true);
    const int unticked = t->recordCount();
    ASSERT_EQ(unticked, 9);

    // Walking the live cursor skips rows: each ticked row leaves the view under the cursor.
    t->first();
    int visited = 0;
    while (!t->eof()) {
        t->edit();
        t->fieldByName("IDSELECIONADO")->setAsString("S");
        t->post();
        // After post, the edited row leaves the view and the next row moves under the cursor, so
        // next() jumps over that row. visited ends below nine and some rows keep 'N'.
        t->next();
        ++visited;
    }
    EXPECT_LT(visited, unticked);
    EXPECT_GT(t->recordCount(), 0);

    // A walk over a snapshot of the view sets every row.
    t->disableControls();
    // viewSnapshot fixes the bookmarks of the visible rows before any of them changes. Each row is
    // then reached by gotoBookmark, even though it leaves the view when posted.
    for (Bookmark b : t->viewSnapshot()) {
        t->gotoBookmark(b);
        t->edit();
        t->fieldByName("IDSELECIONADO")->setAsString("S");
        t->post();
    }
    t->enableControls();
    EXPECT_EQ(t->recordCount(), 0);
    t->setFiltered(false);
    // With the filter off, all twelve rows read 'S'.
    EXPECT_EQ(column(*t, "IDSELECIONADO").join(""), QString(12, 'S'));
}
