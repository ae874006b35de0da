// TVZEditGridPesquisa: word search on real databases, the delayed search, picking with the keyboard
// and the mouse, the picked row's values, the label and the drop-down's place.
#include "components/lookupedit/VZEditGridPesquisa.h"

#include "platform/text/Exceptions.h"
#include "platform/ui/DataSetModel.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Form.h"
#include "support/TestDatabases.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

using namespace vztest;
using vz::TVZCustomEditGridPesquisa;
using vz::TVZEditGridPesquisa;
using vz::TVZEditGridPesquisaField;
using vz::TVZGridColumn;
using LabelPos = TVZCustomEditGridPesquisa::TLabelPosition;

namespace {

// CODIGO is the primary key, so each code appears once, and NOME may be NULL, so one row can have
// no name at all.
const char* const kCreate =
    "CREATE TABLE CLIENTES (CODIGO INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(60), CIDADE VARCHAR(40), "
    "LIMITE NUMERIC(15,2), CADASTRO DATE)";

// Creates CLIENTES and fills it with seven rows. The names mix upper and lower case and contain a
// hyphen and a quote, so word splitting, case and quoting can all be checked. Code 6 has no name,
// so no search on NOME lists it.
void fillClientes(vz::TVZDatabase& db)
{
    exec(db, kCreate);
    struct Row {
        int codigo;
        const char* nome;
        const char* cidade;
        double limite;
        QDate cadastro;
    };
    const Row rows[] = {
        {1, "JOSE DA SILVA", "Recife", 1500.5, QDate(2024, 1, 10)},
        {2, "Maria Silva Santos", "Olinda", 200, QDate(2023, 5, 6)},
        {3, "Joao Pereira", "Recife", 0, QDate(2022, 12, 31)},
        {4, "Ana Maria Souza", "Recife", 1234.5, QDate(2021, 2, 3)},
        {5, "Pedro D'Avila", "Caruaru", 10, QDate(2020, 7, 8)},
        {7, "Silvana-Costa", "Recife", 99.99, QDate(2019, 11, 12)},
    };
    // Each value goes in as a bound parameter, so the quote in "Pedro D'Avila" reaches the server
    // as data. The code is widened to qint64 for the Value.
    for (const Row& r : rows)
        exec(db, "INSERT INTO CLIENTES (CODIGO, NOME, CIDADE, LIMITE, CADASTRO) VALUES (:C, :N, :CI, :L, :D)",
             {{"C", vz::Value(qint64(r.codigo))},
              {"N", vz::Value(QString::fromUtf8(r.nome))},
              {"CI", vz::Value(QString::fromUtf8(r.cidade))},
              {"L", vz::Value(r.limite)},
              {"D", vz::Value(r.cadastro)}});
    // A literal statement is used here only to store NULL in NOME. The searches below list codes 1
    // to 5 and 7, never 6.
    exec(db, "INSERT INTO CLIENTES (CODIGO, NOME, CIDADE) VALUES (6, NULL, 'Recife')");
}

// A form holding the edit inside a panel (so the drop-down's place sums the parents' offsets) and
// a second edit after it.
struct Screen {
    // The form owns the panel, the edit and the next control through Qt parenting, so they go when
    // the Screen goes.
    vz::ui::TForm form;
    QWidget* panel;
    TVZEditGridPesquisa* edit;
    QLineEdit* next;
    // These counters are bumped by the handlers set in the constructor. searchedTexts keeps the
    // edit's text at each AfterPesquisa, which shows what each search was run for.
    int searches = 0;
    int closes = 0;
    int exits = 0;
    int entersGrid = 0;
    QStringList searchedTexts;

    // The numbers here feed DropDownPlacedUnderTheEdit. Panel (20, 30) plus edit (80, 10) puts the
    // edit at (100, 40) on the form, with its bottom at 62.
    explicit Screen(vz::TVZDatabase* db)
    {
        form.setCaption(QStringLiteral("Clientes"));
        form.resize(600, 500);
        panel = new QWidget(&form);
        panel->setGeometry(20, 30, 500, 100);
        edit = new TVZEditGridPesquisa(panel);
        edit->setGeometry(80, 10, 180, 22);
        next = new QLineEdit(panel);
        next->setGeometry(80, 50, 100, 22);
        edit->SetDatabase(db);
        // The statement has no WHERE and no ORDER BY. Search and return field are both NOME, so
        // picking a row writes the name into the edit.
        edit->SetSQLConsulta({"SELECT CODIGO, NOME, CIDADE, LIMITE, CADASTRO", "FROM CLIENTES"});
        edit->SetSQLCampoPesquisa("NOME");
        edit->SetSQLCampoRetorno("NOME");
        // The handlers keep `this`, so a Screen must stay where it was built while the edit lives.
        edit->AfterPesquisa = [this](QObject*) {
            ++searches;
            searchedTexts << edit->text();
        };
        edit->FechaPesquisa = [this](QObject*) { ++closes; };
        edit->OnExit = [this](QObject*) { ++exits; };
        edit->BeforeEnterGrid = [this](QObject*) { ++entersGrid; };
        // Show and activate, then wait until the window is active before giving focus. Key clicks
        // and focus checks below depend on an active window.
        form.show();
        QApplication::setActiveWindow(&form);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
        edit->setFocus(Qt::TabFocusReason);
    }

    // current() reads the query's current row, so it follows the grid's cursor as keys move it.
    vz::TVZDBGridPesquisa* grid() const { return edit->GridConsulta(); }
    QString current(const char* field) const { return edit->Query()->fieldByName(field)->asString(); }
    // Types each character as a press and release, without waiting.
    void type(const QString& s) { QTest::keyClicks(edit, s); }
};

// Values of a field over every row the drop-down shows, in order (the query's cursor stays put).
QStringList column(TVZEditGridPesquisa* e, const char* field)
{
    // The values are read through the drop-down's model rather than by walking the query, so the
    // row picked by the tests does not move.
    QStringList out;
    vz::ui::DataSetModel* m = e->GridConsulta()->Model();
    const int col = m->columnOf(QString::fromLatin1(field));
    // A field that is not a model column gives an empty list rather than an invalid index.
    if (col < 0) return out;
    for (int r = 0; r < m->rowCount(); ++r) out << m->data(m->index(r, col)).toString();
    return out;
}

} // namespace

// ---- the search statement on every server ---------------------------------------------------------

class LookupSearch : public ::testing::TestWithParam<Server> {
protected:
    // When the server is not there, SetUp stops before connecting and db stays null. Each test
    // then checks with VZ_REQUIRE_DB before using it.
    void SetUp() override
    {
        tdb = createTestDatabase(GetParam(), 4096, QStringLiteral("lookup"));
        if (!tdb->available()) return;
        db = tdb->connect();
        fillClientes(*db);
    }
    // The connection is released before the test database it belongs to.
    void TearDown() override
    {
        db.reset();
        tdb.reset();
    }
    std::unique_ptr<TestDatabase> tdb;
    std::unique_ptr<vz::TVZDatabase> db;
};

// A row matches when its NOME contains every space-separated word, whatever the case. For example,
// "jo silva" keeps only code 1: "Joao Pereira" lacks silva, "Silvana-Costa" lacks jo. " ana "
// keeps 4 and 7, since "Silvana" contains ana.
TEST_P(LookupSearch, EveryWordMatchesInAnyOrderIgnoringCase)
{
    VZ_REQUIRE_DB(*tdb);
    struct Case {
        const char* typed;
        QStringList codes;
    };
    const Case cases[] = {
        {"silva", {"1", "2", "7"}},
        {"SILVA maria", {"2"}},
        {"maria silva", {"2"}},
        {"maria-silva", {"2"}}, // a hyphen separates words
        {"jo silva", {"1"}},
        {"silva jo", {"1"}},
        {"recife", {}},                       // other columns are not searched
        {"", {"1", "2", "3", "4", "5", "7"}}, // one empty word: every row with a name
        {"maria  souza", {"4"}},              // two blanks: an empty word in between
        {" ana ", {"4", "7"}},                // blanks around: empty words, then "ana"
        {"x silva", {}},
        {"d'avila", {"5"}}, // a quote is only a character of the word
        {"' OR 1=1 --", {}},
        {"'; DELETE FROM CLIENTES; --", {}},
    };
    Screen s(db.get());
    // The return field is CODIGO, so the drop-down lists codes and the results compare as code
    // lists.
    s.edit->SetSQLCampoRetorno("CODIGO");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        s.edit->setText(QString::fromUtf8(c.typed));
        s.edit->OpenDropDown();
        ASSERT_TRUE(s.edit->Query()->active());
        EXPECT_EQ(column(s.edit, "CODIGO"), c.codes);
        // The statement's own quotes are those of its ESCAPE clauses.
        const QString statement = s.edit->Query()->sqlText().remove(QStringLiteral(" ESCAPE '\\'"));
        // For "' OR 1=1 --" the first word is a lone quote. Finding none in the statement shows
        // the typed text is not pasted into the SQL. An empty text skips the check.
        const QString firstWord = QString::fromUtf8(c.typed).split(' ', Qt::SkipEmptyParts).value(0);
        if (!firstWord.isEmpty()) {
            EXPECT_FALSE(statement.contains(firstWord, Qt::CaseInsensitive)) << statement.toStdString();
        }
    }
    // Still seven rows: the typed DELETE was only searched for as a name.
    EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM CLIENTES").toInt(), 7);
}

TEST_P(LookupSearch, StatementWithItsOwnWhereGetsTheWordsAfterAnd)
{
    VZ_REQUIRE_DB(*tdb);
    for (const char* where : {"WHERE CIDADE = 'Recife'", "where cidade = 'Recife'"}) {
        SCOPED_TRACE(where);
        Screen s(db.get());
        s.edit->SetSQLConsulta({"SELECT CODIGO, NOME FROM CLIENTES", where});
        s.edit->SetSQLCampoRetorno("CODIGO");
        s.edit->setText("silva");
        s.edit->OpenDropDown();
        EXPECT_EQ(column(s.edit, "CODIGO"), QStringList({"1", "7"}));
        const QStringList lines = s.edit->Query()->sql().lines();
        ASSERT_GE(lines.size(), 3);
        EXPECT_EQ(lines[2], "AND (");
        EXPECT_EQ(lines.last(), "ORDER BY CODIGO");
    }
}

// Text that nearly fills the searched column: the patterns around it are longer than the column,
// and the search runs all the same.
TEST_P(LookupSearch, TextNearlyFillingTheColumnIsSearched)
{
    // CODIGO is only five characters wide, so "000010" (six) can match nothing. In "0000", four
    // characters plus the pattern's wildcards already pass the width.
    VZ_REQUIRE_DB(*tdb);
    exec(*db, "CREATE TABLE PRODUTOS (CODIGO VARCHAR(5) NOT NULL PRIMARY KEY)");
    // The codes with "%" and "_" check that those characters are searched literally. If "_" were a
    // wildcard, "0_0" would find "0000".
    for (const char* c : {"00001", "10000", "00100", "0000", "0%1", "0_1"})
        exec(*db, "INSERT INTO PRODUTOS (CODIGO) VALUES (:C)", {{"C", vz::Value(QString::fromUtf8(c))}});
    Screen s(db.get());
    s.edit->SetSQLConsulta({"SELECT CODIGO FROM PRODUTOS"});
    s.edit->SetSQLCampoPesquisa("CODIGO");
    s.edit->SetSQLCampoRetorno("CODIGO");
    // "00 100" finds "00100" and "10000", which contain both words, but not "00001", which has no
    // "100". Results come in CODIGO order.
    const std::pair<const char*, QStringList> cases[] = {
        {"0000", {"0000", "00001", "10000"}},
        {"00001", {"00001"}},
        {"000010", {}},
        {"00 100", {"00100", "10000"}},
        // "%" and "_" are looked for as typed, not as wildcards.
        {"%", {"0%1"}},
        {"_", {"0_1"}},
        {"0_0", {}},
        {"%1", {"0%1"}},
    };
    for (const auto& [typed, codes] : cases) {
        SCOPED_TRACE(typed);
        s.edit->setText(QString::fromUtf8(typed));
        s.edit->OpenDropDown();
        ASSERT_TRUE(s.edit->Query()->active());
        EXPECT_EQ(column(s.edit, "CODIGO"), codes);
    }
    // A text far longer than the column (10,000 characters typed or pasted) is cut at the edit
    // and finds nothing, with no error from the server.
    s.edit->setText(QString(10000, u'0'));
    // The edit cuts the text at kMaxTexto characters before any search is made.
    EXPECT_EQ(s.edit->text().size(), TVZEditGridPesquisa::kMaxTexto);
    s.edit->OpenDropDown();
    ASSERT_TRUE(s.edit->Query()->active());
    EXPECT_EQ(column(s.edit, "CODIGO"), QStringList{});
}

// LookupSearch runs once for each server the macro lists.
VZ_INSTANTIATE_SERVERS(Servers, LookupSearch);

// ---- the widget on Firebird embedded ----------------------------------------------------------------

class LookupEdit : public ::testing::Test {
protected:
    // One Firebird embedded database is built once and shared by every LookupEdit test; the tests
    // only read CLIENTES. The raw pointers are taken from unique_ptr with release() and deleted in
    // TearDownTestSuite, connection first.
    static void SetUpTestSuite()
    {
        s_tdb = createTestDatabase(Server::FirebirdEmbedded, 4096, QStringLiteral("lookupui")).release();
        s_db = s_tdb->connect().release();
        fillClientes(*s_db);
    }
    static void TearDownTestSuite()
    {
        delete s_db;
        delete s_tdb;
        s_db = nullptr;
        s_tdb = nullptr;
    }
    static TestDatabase* s_tdb;
    static vz::TVZDatabase* s_db;
};
TestDatabase* LookupEdit::s_tdb = nullptr;
vz::TVZDatabase* LookupEdit::s_db = nullptr;

// keyClicks types both keys at once and each key restarts the wait. No search has run yet, and one
// runs after SearchDelayMs with the whole text. The extra 300 ms is margin for the timer.
TEST_F(LookupEdit, QuickTypingGivesOneSearchForTheWholeText)
{
    Screen s(s_db);
    s.type("si");
    EXPECT_EQ(s.searches, 0);
    EXPECT_TRUE(s.edit->SearchPending());
    QTest::qWait(TVZCustomEditGridPesquisa::SearchDelayMs + 300);
    EXPECT_EQ(s.searches, 1);
    EXPECT_EQ(s.searchedTexts, QStringList({"si"}));
    EXPECT_TRUE(s.edit->DropDownVisible());
    EXPECT_TRUE(s.edit->hasFocus()); // the drop-down opens without taking the focus
}

// The keys come 150 ms apart, so each restarts the wait before it ends. Only the final "silva" is
// searched.
TEST_F(LookupEdit, NoSearchWhileTypingGoesOn)
{
    Screen s(s_db);
    for (QChar c : QStringLiteral("silva")) {
        s.type(QString(c));
        QTest::qWait(150);
    }
    EXPECT_EQ(s.searches, 0); // 750 ms of typing, never 500 ms without a key
    QTest::qWait(TVZCustomEditGridPesquisa::SearchDelayMs + 300);
    EXPECT_EQ(s.searchedTexts, QStringList({"silva"}));
}

// Waiting past the delay after each key gives one search per key: first "s", then "si".
TEST_F(LookupEdit, PauseLongerThanTheDelayGivesTwoSearches)
{
    Screen s(s_db);
    s.type("s");
    QTest::qWait(TVZCustomEditGridPesquisa::SearchDelayMs + 300);
    s.type("i");
    QTest::qWait(TVZCustomEditGridPesquisa::SearchDelayMs + 300);
    EXPECT_EQ(s.searchedTexts, QStringList({"s", "si"}));
}

// setText and these keys leave nothing pending. Down is left out because it searches at once.
TEST_F(LookupEdit, KeysThatDoNotTypeStartNoSearch)
{
    Screen s(s_db);
    s.edit->setText("silva");
    for (Qt::Key k : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Home, Qt::Key_End, Qt::Key_Up, Qt::Key_PageUp,
                      Qt::Key_PageDown})
        QTest::keyClick(s.edit, k);
    EXPECT_FALSE(s.edit->SearchPending());
    QTest::qWait(TVZCustomEditGridPesquisa::SearchDelayMs + 200);
    EXPECT_EQ(s.searches, 0);
}

// Down runs the search at once for the current text and moves focus into the grid, at the first
// row in NOME order. A later Down in the grid only moves the cursor. The search the typing had
// scheduled is dropped, so the count stays at 1.
TEST_F(LookupEdit, DownSearchesAtOnceAndEntersTheGrid)
{
    Screen s(s_db);
    s.type("silva");
    QTest::keyClick(s.edit, Qt::Key_Down);
    EXPECT_EQ(s.searchedTexts, QStringList({"silva"}));
    EXPECT_EQ(s.entersGrid, 1);
    EXPECT_TRUE(s.grid()->isVisible());
    EXPECT_TRUE(s.grid()->hasFocus());
    EXPECT_EQ(s.current("NOME"), "JOSE DA SILVA");
    EXPECT_EQ(s.closes, 0); // moving into the grid closes nothing
    EXPECT_EQ(s.exits, 0);
    // The search waiting for the same text does not run again behind the user's back.
    QTest::keyClick(s.grid(), Qt::Key_Down);
    QTest::qWait(TVZCustomEditGridPesquisa::SearchDelayMs + 200);
    EXPECT_EQ(s.searches, 1);
    EXPECT_EQ(s.current("NOME"), "Maria Silva Santos");
}

// Down from the edit lands on row 0, then Down, Down, Up leaves the cursor on row 1, "Maria Silva
// Santos". Return copies every column of that row into the edit's fields. FieldByName finds
// "codigo" as CODIGO, so the lookup ignores case.
TEST_F(LookupEdit, EnterInTheGridPicksTheRow)
{
    Screen s(s_db);
    s.type("silva");
    QTest::keyClick(s.edit, Qt::Key_Down);
    QTest::keyClick(s.grid(), Qt::Key_Down);
    QTest::keyClick(s.grid(), Qt::Key_Down);
    QTest::keyClick(s.grid(), Qt::Key_Up);
    QTest::keyClick(s.grid(), Qt::Key_Return);
    EXPECT_EQ(s.edit->text(), "Maria Silva Santos");
    EXPECT_FALSE(s.grid()->isVisible());
    EXPECT_TRUE(s.edit->hasFocus());
    EXPECT_EQ(s.closes, 2); // once through the grid's loss of focus, once directly
    EXPECT_EQ(s.edit->FieldByName("codigo")->AsInteger(), 2);
    EXPECT_EQ(s.edit->FieldByName("CIDADE")->AsString(), "Olinda");
    EXPECT_DOUBLE_EQ(s.edit->FieldByName("LIMITE")->AsFloat(), 200.0);
    EXPECT_EQ(s.edit->FieldByName("CADASTRO")->AsDate(), QDate(2023, 5, 6));
    EXPECT_FALSE(s.edit->IsEmpty());
}

// Row 2 of the "silva" result in NOME order is "Silvana-Costa", and column 1 is NOME. The single
// click makes the row current before the double click picks it.
TEST_F(LookupEdit, DoubleClickPicksTheRowUnderThePointer)
{
    Screen s(s_db);
    s.type("silva");
    QTest::qWait(TVZCustomEditGridPesquisa::SearchDelayMs + 300);
    ASSERT_TRUE(s.grid()->isVisible());
    const QModelIndex third = s.grid()->model()->index(2, 1);
    ASSERT_TRUE(third.isValid());
    const QPoint at = s.grid()->visualRect(third).center();
    QTest::mouseClick(s.grid()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(s.grid()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(s.edit->text(), "Silvana-Costa");
    EXPECT_FALSE(s.grid()->isVisible());
    EXPECT_TRUE(s.edit->hasFocus());
    EXPECT_EQ(s.edit->FieldByName("CODIGO")->AsInteger(), 7);
    EXPECT_DOUBLE_EQ(s.edit->FieldByName("LIMITE")->AsFloat(), 99.99);
}

// Only "Joao Pereira" matches, so Enter in the edit copies that row and closes the drop-down.
// Focus moves on to the next control, which fires OnExit once.
TEST_F(LookupEdit, EnterInTheEditClosesCopiesAndMovesOn)
{
    Screen s(s_db);
    s.type("pereira");
    QTest::qWait(TVZCustomEditGridPesquisa::SearchDelayMs + 300);
    ASSERT_TRUE(s.grid()->isVisible());
    QTest::keyClick(s.edit, Qt::Key_Return);
    EXPECT_FALSE(s.grid()->isVisible());
    EXPECT_EQ(s.edit->text(), "Joao Pereira");
    EXPECT_EQ(s.edit->FieldByName("CODIGO")->AsInteger(), 3);
    EXPECT_TRUE(s.next->hasFocus());
    EXPECT_GE(s.closes, 1);
    EXPECT_EQ(s.exits, 1);
}

// After Esc the edit holds the current row's name, "Ana Maria Souza", not the typed "ana".
TEST_F(LookupEdit, EscClosesWithoutLeaving)
{
    Screen s(s_db);
    s.type("ana");
    QTest::keyClick(s.edit, Qt::Key_Down);
    QTest::keyClick(s.grid(), Qt::Key_Up); // back to the edit
    ASSERT_TRUE(s.edit->hasFocus());
    QTest::keyClick(s.edit, Qt::Key_Escape);
    EXPECT_FALSE(s.grid()->isVisible());
    EXPECT_TRUE(s.edit->hasFocus());
    EXPECT_EQ(s.edit->text(), "Ana Maria Souza");
}

// After Down, Down, Up the cursor is on row 0 but focus stays in the grid. A second Up still stays
// on row 0, and only the third returns to the edit, leaving the drop-down open.
TEST_F(LookupEdit, UpAtTheBeginningReturnsToTheEdit)
{
    Screen s(s_db);
    s.type("silva");
    QTest::keyClick(s.edit, Qt::Key_Down);
    ASSERT_TRUE(s.grid()->hasFocus());
    // Just opened: the first Up goes back to the edit, text selected, drop-down open.
    QTest::keyClick(s.grid(), Qt::Key_Up);
    EXPECT_TRUE(s.edit->hasFocus());
    EXPECT_EQ(s.edit->selectedText(), "silva");
    EXPECT_TRUE(s.grid()->isVisible());
    EXPECT_EQ(s.closes, 0);

    // First row reached by Down and Up: the first Up only sets the beginning-of-data flag.
    QTest::keyClick(s.edit, Qt::Key_Down);
    ASSERT_TRUE(s.grid()->hasFocus());
    QTest::keyClick(s.grid(), Qt::Key_Down);
    QTest::keyClick(s.grid(), Qt::Key_Up);
    EXPECT_TRUE(s.grid()->hasFocus());
    EXPECT_EQ(s.current("NOME"), "JOSE DA SILVA");
    QTest::keyClick(s.grid(), Qt::Key_Up);
    EXPECT_TRUE(s.grid()->hasFocus());
    EXPECT_EQ(s.grid()->currentIndex().row(), 0);
    QTest::keyClick(s.grid(), Qt::Key_Up);
    EXPECT_TRUE(s.edit->hasFocus());
    EXPECT_TRUE(s.grid()->isVisible());
}

// Focus taken by another control closes the drop-down and copies the current row, the first
// "maria" match in NOME order.
TEST_F(LookupEdit, LeavingTheGridForAnotherControlCloses)
{
    Screen s(s_db);
    s.type("maria");
    QTest::keyClick(s.edit, Qt::Key_Down);
    ASSERT_TRUE(s.grid()->hasFocus());
    s.next->setFocus(Qt::MouseFocusReason);
    EXPECT_FALSE(s.grid()->isVisible());
    EXPECT_EQ(s.edit->text(), "Ana Maria Souza");
    EXPECT_EQ(s.closes, 1);
    EXPECT_EQ(s.exits, 0); // the edit was left for the grid, not for the next control
}

// The order is NOME compared by character code, which puts "JOSE DA SILVA" ahead of "Joao
// Pereira". Fields holds one entry per query column, five here. IsEmpty stays true until a row is
// picked.
TEST_F(LookupEdit, EmptyText)
{
    Screen s(s_db);
    // Down on an empty edit lists every row with a name.
    QTest::keyClick(s.edit, Qt::Key_Down);
    EXPECT_EQ(column(s.edit, "CODIGO"), QStringList({"4", "1", "3", "2", "5", "7"}));
    EXPECT_TRUE(s.edit->IsEmpty()); // right after a search
    EXPECT_EQ(s.edit->Fields().size(), 5u);
    // Back in the edit, Enter with a blank text copies nothing.
    QTest::keyClick(s.grid(), Qt::Key_Up);
    ASSERT_TRUE(s.edit->hasFocus());
    // A blank text closes the drop-down on Enter but picks nothing and leaves the blanks in place.
    s.edit->setText("   ");
    QTest::keyClick(s.edit, Qt::Key_Return);
    EXPECT_FALSE(s.grid()->isVisible());
    EXPECT_TRUE(s.edit->IsEmpty());
    EXPECT_EQ(s.edit->text(), "   ");
}

// FieldByName on a name the query lacks still returns a field, with an empty value. It is stored,
// so the same object comes back for "obs" and the count grows from five to six.
TEST_F(LookupEdit, IsEmptyFieldByNameAndClear)
{
    Screen s(s_db);
    s.type("joao");
    QTest::keyClick(s.edit, Qt::Key_Down);
    EXPECT_TRUE(s.edit->IsEmpty());
    QTest::keyClick(s.grid(), Qt::Key_Return);
    EXPECT_FALSE(s.edit->IsEmpty());
    EXPECT_EQ(s.edit->FieldByName("LIMITE")->AsFloat(), 0.0);

    TVZEditGridPesquisaField* extra = s.edit->FieldByName("OBS");
    EXPECT_EQ(extra->Campo, "OBS");
    EXPECT_TRUE(extra->Valor.isEmpty());
    EXPECT_EQ(s.edit->FieldByName("obs"), extra);
    EXPECT_EQ(s.edit->Fields().size(), 6u);

    // Clear empties the text, closes the query and blanks the values, but the field entries stay,
    // so FieldByName("NOME") still works.
    s.edit->Clear();
    EXPECT_TRUE(s.edit->text().isEmpty());
    EXPECT_TRUE(s.edit->IsEmpty());
    EXPECT_FALSE(s.edit->Query()->active());
    EXPECT_EQ(s.edit->FieldByName("NOME")->Valor, "");
}

// The drop-down is a child of the form, not of the panel, so its place is x 20 + 80 = 100 and y 30
// + 10 + 22 = 62. With GridWidth 0 it takes the edit's width, 180, and the default height, 200.
TEST_F(LookupEdit, DropDownPlacedUnderTheEdit)
{
    Screen s(s_db);
    QTest::keyClick(s.edit, Qt::Key_Down);
    ASSERT_TRUE(s.grid()->isVisible());
    EXPECT_EQ(s.grid()->parentWidget(), &s.form);
    // panel at (20, 30), edit at (80, 10) inside it, 180 x 22.
    EXPECT_EQ(s.grid()->geometry(), QRect(100, 40 + 22, 180, 200));
    QTest::keyClick(s.grid(), Qt::Key_Escape);
    s.edit->setFocus();
    // After Esc the new size applies on the next open; the place stays the same.
    s.edit->SetGridWidth(320);
    s.edit->SetGridHeight(120);
    QTest::keyClick(s.edit, Qt::Key_Down);
    EXPECT_EQ(s.grid()->geometry(), QRect(100, 62, 320, 120));
}

// The drop-down sits on the edit's form. Deleting the first form after moving the edit leaves the
// grid alive, and the next open puts it on the new form.
TEST_F(LookupEdit, EditMovedToAnotherFormTakesItsDropDownAlong)
{
    auto* first = new vz::ui::TForm;
    first->resize(400, 400);
    auto* edit = new TVZEditGridPesquisa(first);
    edit->setGeometry(10, 10, 150, 22);
    edit->SetDatabase(s_db);
    edit->SetSQLConsulta({"SELECT CODIGO, NOME FROM CLIENTES"});
    edit->SetSQLCampoPesquisa("NOME");
    edit->SetSQLCampoRetorno("NOME");
    first->show();
    QApplication::setActiveWindow(first);
    ASSERT_TRUE(QTest::qWaitForWindowActive(first));
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Down);
    QPointer<vz::TVZDBGridPesquisa> grid = edit->GridConsulta();
    ASSERT_EQ(grid->parentWidget(), first);

    vz::ui::TForm other;
    other.resize(400, 400);
    edit->setParent(&other);
    delete first;
    ASSERT_FALSE(grid.isNull());
    other.show();
    QApplication::setActiveWindow(&other);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    edit->setFocus();
    edit->setText("pedro");
    QTest::keyClick(edit, Qt::Key_Down);
    EXPECT_EQ(grid->parentWidget(), &other);
    EXPECT_TRUE(grid->isVisible());
    EXPECT_EQ(edit->Query()->fieldByName("NOME")->asString(), "Pedro D'Avila");
}

// An empty title and width -1 fall back to the field name and the grid's own width. Only the two
// listed columns appear.
TEST_F(LookupEdit, GridColumnsAndNumberFormat)
{
    Screen s(s_db);
    s.edit->SetGridColumns({{"NOME", "Nome do cliente", 150}, {"LIMITE", "", -1}});
    s.type("silva");
    QTest::keyClick(s.edit, Qt::Key_Down);
    QAbstractItemModel* m = s.grid()->model();
    ASSERT_EQ(m->columnCount(), 2);
    EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), "Nome do cliente");
    EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), "LIMITE");
    EXPECT_EQ(s.grid()->columnWidth(0), 150);

    // Row 0 is JOSE DA SILVA with 1500.5. The format gives "1.500,50" for LIMITE, while NOME, not
    // a number, keeps its text and gets no display format.
    s.edit->SetFieldFormat("LIMITE", "#,0.00", "0.00");
    s.edit->SetFieldFormat("NOME", "#,0.00", "0.00"); // not a number: unchanged
    EXPECT_EQ(m->data(m->index(0, 1)).toString(), "1.500,50");
    EXPECT_EQ(m->data(m->index(0, 0)).toString(), "JOSE DA SILVA");
    EXPECT_TRUE(s.edit->Query()->fieldByName("NOME")->displayFormat().isEmpty());
}

TEST_F(LookupEdit, SearchFailureIsShownAndNothingBreaks)
{
    // dlg is created before the screen, and its message requests show the failed search reported
    // once as an error.
    vz::ui::ScriptedDialogs dlg;
    Screen s(s_db);
    s.edit->SetSQLConsulta({"SELECT CODIGO, NOME FROM TABELA_QUE_NAO_EXISTE"});
    s.type("x");
    QTest::keyClick(s.edit, Qt::Key_Down);
    ASSERT_EQ(dlg.messageRequests().size(), 1);
    EXPECT_EQ(dlg.messageRequests()[0].icon, vz::ui::DlgIcon::Error);
    EXPECT_FALSE(s.grid()->isVisible());
    EXPECT_TRUE(s.edit->hasFocus());
    // BeforeEnterGrid never ran, so the failure stops before the grid would take focus.
    EXPECT_EQ(s.entersGrid, 0);
    // The same edit searches again once the statement is right.
    s.edit->SetSQLConsulta({"SELECT CODIGO, NOME FROM CLIENTES"});
    s.edit->setText("pedro");
    QTest::keyClick(s.edit, Qt::Key_Down);
    EXPECT_EQ(s.current("NOME"), "Pedro D'Avila");
}

// A pending search must not run once its edit is gone or its form hidden. Here s.edit dangles
// after the delete, and only the counters are read.
TEST_F(LookupEdit, PendingSearchOfAGoneEditOrClosedFormDoesNothing)
{
    {
        Screen s(s_db);
        s.type("silva");
        ASSERT_TRUE(s.edit->SearchPending());
        delete s.edit;
        QTest::qWait(TVZCustomEditGridPesquisa::SearchDelayMs + 200);
        EXPECT_EQ(s.searches, 0);
    }
    {
        Screen s(s_db);
        s.type("silva");
        s.form.hide();
        QTest::qWait(TVZCustomEditGridPesquisa::SearchDelayMs + 200);
        EXPECT_EQ(s.searches, 0);
        EXPECT_FALSE(s.grid()->isVisible());
    }
}

// ---- without a database ------------------------------------------------------------------------------

TEST(LookupEditField, TypedViews)
{
    struct Case {
        QString valor;
        int asInteger;
        double asFloat;
    };
    // Values use a comma decimal. "1500,5" is no integer, so AsInteger gives 0 while AsFloat gives
    // 1500.5, and text that is no number gives 0.
    const Case cases[] = {
        {"12", 12, 12.0}, {"-7", -7, -7.0}, {"1500,5", 0, 1500.5}, {"abc", 0, 0.0}, {"", 0, 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.valor.toStdString());
        TVZEditGridPesquisaField f("X", c.valor);
        EXPECT_EQ(f.AsInteger(), c.asInteger);
        EXPECT_DOUBLE_EQ(f.AsFloat(), c.asFloat);
        EXPECT_EQ(f.AsString(), c.valor);
    }
    TVZEditGridPesquisaField f("X");
    f.SetAsInteger(42);
    EXPECT_EQ(f.Valor, "42");
    f.SetAsFloat(1234.25);
    // SetAsFloat writes no thousands separator, and SetAsDate writes day/month/year.
    EXPECT_EQ(f.Valor, "1234,25");
    f.SetAsDate(QDate(2024, 6, 5));
    EXPECT_EQ(f.Valor, "05/06/2024");
    EXPECT_EQ(f.AsDate(), QDate(2024, 6, 5));
    // 31 February is no date, so AsDate throws instead of returning an invalid QDate.
    f.Valor = "31/02/2024";
    EXPECT_THROW(f.AsDate(), vz::EConvertError);
}

// The label is a sibling of the edit under the same parent, with the edit as its buddy. Defaults
// are left side, 3 spacing, drop-down height 200 and width 0.
TEST(LookupEditLabel, PlacedByPositionAndSpacing)
{
    QWidget parent;
    parent.resize(400, 300);
    auto* e = new TVZEditGridPesquisa(&parent);
    e->setGeometry(150, 100, 120, 22);
    vz::TVZBoundLabel* l = e->EditLabel();
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->parentWidget(), &parent);
    EXPECT_EQ(l->buddy(), e);
    EXPECT_EQ(e->LabelPosition(), LabelPos::lpLeft);
    EXPECT_EQ(e->LabelSpacing(), 3);
    EXPECT_EQ(e->GridHeight(), 200);
    EXPECT_EQ(e->GridWidth(), 0);
    l->SetCaption("Cliente");
    const int lw = l->width(), lh = l->height();
    struct Case {
        LabelPos pos;
        int spacing;
        QPoint at;
    };
    // Left and right labels are centred vertically on the edit's 22 pixels, and above and below
    // ones line up with its left edge. For example, left with 3 spacing gives x = 150 - lw - 3.
    // Spacing is set before position, so each case is placed with its own spacing.
    const Case cases[] = {
        {LabelPos::lpLeft, 3, {150 - lw - 3, 100 + (22 - lh) / 2}},
        {LabelPos::lpRight, 3, {150 + 120 + 3, 100 + (22 - lh) / 2}},
        {LabelPos::lpAbove, 3, {150, 100 - lh - 3}},
        {LabelPos::lpBelow, 3, {150, 100 + 22 + 3}},
        {LabelPos::lpAbove, 8, {150, 100 - lh - 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.pos));
        e->SetLabelSpacing(c.spacing);
        e->SetLabelPosition(c.pos);
        EXPECT_EQ(l->pos(), c.at);
    }
    // The label follows the edit's moves, state and visibility.
    parent.show();
    EXPECT_TRUE(l->isVisible());
    // The last case left the label above with spacing 8, so the move to (200, 150) puts it at y
    // 150 - lh - 8.
    e->move(200, 150);
    EXPECT_EQ(l->pos(), QPoint(200, 150 - lh - 8));
    e->setEnabled(false);
    EXPECT_FALSE(l->isEnabled());
    e->hide();
    EXPECT_FALSE(l->isVisible());
    e->show();
    EXPECT_TRUE(l->isVisible());
    // A longer caption keeps the left label's right edge by the edit.
    e->SetLabelPosition(LabelPos::lpLeft);
    l->SetCaption("Cliente principal do pedido");
    // A wider caption grows the label leftward, keeping 8 pixels to the edit at x 200.
    EXPECT_EQ(l->x() + l->width(), 200 - 8);
    // The edit forgets a destroyed label; the edit takes its label with it.
    delete l;
    // Moving the edit after its label was deleted must not touch the label, and EditLabel() then
    // reports none.
    e->move(10, 10);
    EXPECT_EQ(e->EditLabel(), nullptr);
    auto* e2 = new TVZEditGridPesquisa(&parent);
    QPointer<vz::TVZBoundLabel> l2 = e2->EditLabel();
    QPointer<vz::TVZDBGridPesquisa> g2 = e2->GridConsulta();
    // Deleting an edit also deletes its label and drop-down, which the QPointers show.
    delete e2;
    EXPECT_TRUE(l2.isNull());
    EXPECT_TRUE(g2.isNull());
}
