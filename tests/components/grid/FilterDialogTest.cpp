// The grid's filter dialog: conditions typed into the form "Filtrar dados" become the filter of
// the grid's data set, added to the filter it already had; refusals, cancelling, EmptyFilter.
#include "components/grid/FmDBFilterDialog.h"
#include "components/grid/VZDBFilterDialog.h"
#include "components/grid/VZDBGrid.h"
#include "platform/data/MemTable.h"
#include "platform/ui/Dialogs.h"
#include "support/TestDatabases.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

using namespace vz;
using vz::data::FieldType;

namespace {

// Types a text into an edit key by key (accented letters too), as a user does.
void typeKeys(QLineEdit* edit, const QString& text)
{
    // Each character goes in as a key press and release whose event text is that character. The
    // key code is Key_A for all of them because the edit inserts the event's text, so accented
    // letters arrive exactly as typed. sendEvent delivers both events before the call returns.
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QString(ch));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(edit, &press);
        QApplication::sendEvent(edit, &release);
    }
}

// One condition as a user sets it in a panel: the connector (used from the second panel on), the
// column caption to pick (an empty one keeps the panel's column), the operator and the value text.
struct Cond {
    QString connector; // "E" / "Ou"
    QString column;    // column caption
    // Index into TFmDBFilterDialog::OperatorCaptions(), in the order the operator box lists them:
    // 0 Igual, 1 Diferente, 2 Contém, 3 Não contém, 4 Começa com, 5 Termina com, 6 Maior ou igual,
    // 7 Maior, 8 Menor ou igual, 9 Menor.
    int op;
    QString value;
};

// A grid over a small table of people, with captions that differ from the field names.
class FilterDialogFixture : public ::testing::Test {
protected:
    // Five records chosen for the cases below: two Ana names that differ in case and length, an
    // apostrophe in O'Brien, two records on 05/03/2024, and numbers on both sides of the limits
    // the cases use. The grid's captions differ from the field names, so the expectations can tell
    // the caption the form shows from the field name the filter uses.
    void SetUp() override
    {
        ds.setName(QStringLiteral("TbPessoas"));
        ds.addFieldDef(QStringLiteral("NOME"), FieldType::ftString, 40);
        ds.addFieldDef(QStringLiteral("VALOR"), FieldType::ftFloat);
        ds.addFieldDef(QStringLiteral("QTD"), FieldType::ftInteger);
        ds.addFieldDef(QStringLiteral("DATA"), FieldType::ftDate);
        ds.addFieldDef(QStringLiteral("COD"), FieldType::ftSmallint);
        ds.createDataSet();
        // Values go in the order the fields were defined: NOME, VALOR, QTD, DATA, COD.
        auto row = [&](const char* nome, double valor, int qtd, QDate data, int cod) {
            ds.appendRecord(
                {Value(QString::fromUtf8(nome)), Value(valor), Value(qtd), Value(data), Value(cod)});
        };
        row("Ana Maria", 10.5, 3, QDate(2024, 3, 5), 1);
        row("Bruno", 2, 10, QDate(2024, 1, 10), 2);
        row("Mariana", 0.5, 7, QDate(2023, 12, 20), 3);
        row("O'Brien", 15, 1, QDate(2024, 3, 5), 4);
        row("ANA", 1, 2, QDate(2024, 6, 1), 5);
        ds.first();

        // The dialog's column list is taken from these grid columns in this order;
        // ColumnListFollowsTheGridAndEmptyFilterClearsEverything checks both the names and the
        // captions.
        grid = std::make_unique<TVZDBGrid>();
        grid->AddColumn(QStringLiteral("NOME"), QStringLiteral("Nome"));
        grid->AddColumn(QStringLiteral("VALOR"), QStringLiteral("Valor total"));
        grid->AddColumn(QStringLiteral("QTD"), QStringLiteral("Quantidade"));
        grid->AddColumn(QStringLiteral("DATA"), QStringLiteral("Data"));
        grid->AddColumn(QStringLiteral("COD"), QStringLiteral("Código"));
        grid->setDataSet(&ds);
        // With Filtrar off, no column title is marked as filtered, as
        // TitleMarksFollowTheDialogsFilter checks.
        grid->setFiltrar(true);
        // The dialog is the grid's child, so dlg needs no deleting. If it is null, this fatal
        // failure in SetUp makes gtest skip the test body.
        dlg = grid->FilterDialog();
        ASSERT_NE(dlg, nullptr);
    }

    // ModalRunner is static. If it stayed set, the next test's Execute would call this test's
    // lambda, whose captured locals no longer exist.
    void TearDown() override { TVZDBFilterDialog::ModalRunner = nullptr; }

    // Picks a combo item by its text. When the text is missing, the failed assertion returns
    // before the index changes, so the box keeps its old item.
    static void choose(QComboBox* box, const QString& text)
    {
        const int i = box->findText(text);
        ASSERT_GE(i, 0) << text.toStdString();
        box->setCurrentIndex(i);
    }

    // Replaces the edit's text through key events, so the form sees a user's edit. With text, the
    // first typed key overwrites the selection. With an empty value, Backspace deletes the
    // selection.
    static void type(QLineEdit* edit, const QString& text)
    {
        edit->selectAll();
        if (text.isEmpty()) QTest::keyClick(edit, Qt::Key_Backspace);
        else typeKeys(edit, text);
    }

    // Writes the conditions into the form's panels the way a user does (adding panels first).
    static void fill(TFmDBFilterDialog& f, const std::vector<Cond>& conds)
    {
        // The form keeps one TbColunas record per condition panel. Missing panels are added by
        // clicking the add button of the last panel; max keeps the index at 0 when there are no
        // records. Each click must add exactly one record, so asking for more conditions than the
        // form allows (three) fails here.
        data::MemTable* t = f.TbColunas();
        while (t->displayRowCount() < int(conds.size())) {
            const int before = t->displayRowCount();
            QTest::mouseClick(f.ConditionPanel(std::max(0, before - 1)).Image1, Qt::LeftButton);
            ASSERT_EQ(t->displayRowCount(), before + 1);
        }
        for (std::size_t i = 0; i < conds.size(); ++i) {
            const auto& p = f.ConditionPanel(int(i));
            // The first panel's connector box is disabled, so only later panels get one chosen.
            if (i > 0) choose(p.CbCondicao, conds[i].connector);
            if (!conds[i].column.isEmpty()) choose(p.CbColuna, conds[i].column);
            // Operators are chosen by caption; the caption's index is the code the condition
            // stores.
            choose(p.CbOperador, TFmDBFilterDialog::OperatorCaptions()[conds[i].op]);
            type(p.EdValor, conds[i].value);
        }
    }

    // Opens the dialog through Execute, fills it and presses confirm; the form's state and
    // the dialog's result come back. `confirm` false presses cancel instead.
    bool run(const std::vector<Cond>& conds, bool confirm = true, bool* stillOpen = nullptr)
    {
        // The runner takes the place of the modal loop: Execute hands it the form and uses its
        // return value. A refused condition leaves the form open after confirm, so the runner
        // records that state and presses cancel to close the form; f.result() then reports the
        // rejection. The lambda captures run's arguments by reference, which holds because Execute
        // calls it before run returns.
        TVZDBFilterDialog::ModalRunner = [&](TFmDBFilterDialog& f) {
            f.show();
            fill(f, conds);
            QTest::mouseClick(confirm ? f.BitBtn2 : f.BitBtn3, Qt::LeftButton);
            if (stillOpen) *stillOpen = f.isVisible();
            if (f.isVisible()) QTest::mouseClick(f.BitBtn3, Qt::LeftButton);
            return f.result();
        };
        // True after an accepted confirm, false after cancel or a refused condition; every test
        // below reads it that way.
        return dlg->Execute();
    }

    // viewSnapshot lists the bookmarks the current filter lets through, in table order. Field 0 is
    // NOME, so the names identify the rows.
    QStringList visibleNames()
    {
        QStringList out;
        for (const data::Bookmark b : ds.viewSnapshot()) out << ds.valueAt(b, 0).toString();
        return out;
    }

    // Each condition record becomes its field values joined by '|': connector, COLUNA caption,
    // OPERADOR code, VALOR as typed and FIELDNAME, e.g. "E|Nome|2|ana|NOME".
    QStringList conditionRows()
    {
        data::MemTable* t = dlg->Form()->TbColunas();
        QStringList out;
        for (const data::Bookmark b : t->viewSnapshot()) {
            QStringList cells;
            for (int k = 0; k < t->fieldCount(); ++k) cells << t->valueAt(b, k).toString();
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }

    // The data set under the grid; SetUp gives it the five records and no filter.
    data::MemTable ds;
    // The dialog is the grid's Qt child, so it is destroyed with the grid.
    std::unique_ptr<TVZDBGrid> grid;
    // Not owned; set from the grid in SetUp.
    TVZDBFilterDialog* dlg = nullptr;
    // Records every message the code under test asks to show; tests read the text, title and icon
    // from it.
    ui::ScriptedDialogs dialogs;
};

// Prefix of every filter the dialog builds when the data set has no filter of its own. "(1=1)"
// takes the place of that own part, and "(3=3)" sits between it and the dialog's conditions. With
// an own filter such as "VALOR > 1", that text replaces "(1=1)".
const QString kBase = QStringLiteral("(1=1) AND (3=3) AND   ");

// The refusal of a value that is not a number: the dialog's own message, whatever was typed.
const QString kNaoNumero = QStringLiteral("Valor inválido.");

} // namespace

TEST_F(FilterDialogFixture, ConditionsBecomeFilterTextAndRows)
{
    // campos holds one "*FIELD*" entry per condition, repeats included, as Campos() returns them.
    struct Case {
        const char* what;
        std::vector<Cond> conds;
        QString filter; // after the data set's own part
        QStringList rows;
        QStringList campos;
    };
    const QStringList all = {QStringLiteral("Ana Maria"), QStringLiteral("Bruno"), QStringLiteral("Mariana"),
                             QStringLiteral("O'Brien"), QStringLiteral("ANA")};
    // Traced for "E e Ou": Ana Maria passes on ana and 10.5 ≥ 10. Mariana and ANA pass on ana and
    // a value below 2. Bruno fails ana, and so does O'Brien, even though 15 ≥ 10.
    const Case cases[] = {
        {"igual, texto ignora caixa",
         {{"E", "Nome", 0, "ana"}},
         "(UPPER(NOME) = UPPER('ana'))",
         {"ANA"},
         {"*NOME*"}},
        {"diferente",
         {{"E", "Nome", 1, "ANA"}},
         "(UPPER(NOME) <> UPPER('ANA'))",
         {"Ana Maria", "Bruno", "Mariana", "O'Brien"},
         {"*NOME*"}},
        {"contém",
         {{"E", "Nome", 2, "ana"}},
         "(UPPER(NOME) LIKE UPPER('%ana%') ESCAPE '\\')",
         {"Ana Maria", "Mariana", "ANA"},
         {"*NOME*"}},
        {"não contém",
         {{"E", "Nome", 3, "ana"}},
         "(NOT UPPER(NOME) LIKE UPPER('%ana%') ESCAPE '\\')",
         {"Bruno", "O'Brien"},
         {"*NOME*"}},
        {"começa com",
         {{"E", "Nome", 4, "ana"}},
         "(UPPER(NOME) LIKE UPPER('ana%') ESCAPE '\\')",
         {"Ana Maria", "ANA"},
         {"*NOME*"}},
        {"termina com",
         {{"E", "Nome", 5, "ana"}},
         "(UPPER(NOME) LIKE UPPER('%ana') ESCAPE '\\')",
         {"Mariana", "ANA"},
         {"*NOME*"}},
        {"maior ou igual, número",
         {{"E", "Valor total", 6, "10"}},
         "(VALOR >= '10')",
         {"Ana Maria", "O'Brien"},
         {"*VALOR*"}},
        {"maior, decimal com vírgula",
         {{"E", "Valor total", 7, "10,5"}},
         "(VALOR > '10,5')",
         {"O'Brien"},
         {"*VALOR*"}},
        {"menor ou igual, data",
         {{"E", "Data", 8, "10/01/2024"}},
         "(DATA <= '10/01/2024')",
         {"Bruno", "Mariana"},
         {"*DATA*"}},
        {"menor, inteiro", {{"E", "Quantidade", 9, "3"}}, "(QTD < '3')", {"O'Brien", "ANA"}, {"*QTD*"}},
        {"igual, data",
         {{"E", "Data", 0, "05/03/2024"}},
         "(DATA = '05/03/2024')",
         {"Ana Maria", "O'Brien"},
         {"*DATA*"}},
        {"aspa no valor",
         {{"E", "Nome", 0, "o'brien"}},
         "(UPPER(NOME) = UPPER('o''brien'))",
         {"O'Brien"},
         {"*NOME*"}},
        {"valor vazio em texto", {{"E", "Nome", 0, ""}}, "(UPPER(NOME) = UPPER(''))", {}, {"*NOME*"}},
        {"contém vazio",
         {{"E", "Nome", 2, ""}},
         "(UPPER(NOME) LIKE UPPER('%%') ESCAPE '\\')",
         all,
         {"*NOME*"}},
        {"curinga digitado é procurado como digitado",
         {{"E", "Nome", 2, "n_"}},
         "(UPPER(NOME) LIKE UPPER('%n\\_%') ESCAPE '\\')",
         {},
         {"*NOME*"}},
        {"porcentagem digitada",
         {{"E", "Nome", 4, "%"}},
         "(UPPER(NOME) LIKE UPPER('\\%%') ESCAPE '\\')",
         {},
         {"*NOME*"}},
        {"barra invertida digitada",
         {{"E", "Nome", 5, "\\"}},
         "(UPPER(NOME) LIKE UPPER('%\\\\') ESCAPE '\\')",
         {},
         {"*NOME*"}},
        {"') OR (' dentro do valor fica intacto",
         {{"E", "Nome", 2, "a) OR (b"}},
         "(UPPER(NOME) LIKE UPPER('%a) OR (b%') ESCAPE '\\')",
         {},
         {"*NOME*"}},
        {"E e Ou: Ou agrupa",
         {{"E", "Nome", 2, "ana"}, {"E", "Valor total", 6, "10"}, {"Ou", "Valor total", 9, "2"}},
         "(UPPER(NOME) LIKE UPPER('%ana%') ESCAPE '\\') AND (VALOR >= '10' OR VALOR < '2')",
         {"Ana Maria", "Mariana", "ANA"},
         {"*NOME*", "*VALOR*", "*VALOR*"}},
        {"Ou na segunda, E na terceira",
         {{"E", "Nome", 0, "bruno"}, {"Ou", "Quantidade", 0, "7"}, {"E", "Data", 9, "01/01/2024"}},
         "(UPPER(NOME) = UPPER('bruno') OR QTD = '7') AND (DATA < '01/01/2024')",
         {"Mariana"},
         {"*NOME*", "*QTD*", "*DATA*"}},
        {"conector da primeira não conta",
         {{"E", "Código", 6, "4"}},
         "(COD >= '4')",
         {"O'Brien", "ANA"},
         {"*COD*"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // EmptyFilter drops the own filter and the previous conditions, so each case starts alone
        // from kBase.
        dlg->EmptyFilter();
        // ASSERT stops the whole test at the first refused case, since every check after it would
        // fail.
        ASSERT_TRUE(run(c.conds));
        const QString expected = kBase + c.filter;
        EXPECT_EQ(ds.filter(), expected);
        EXPECT_TRUE(ds.filtered());
        // Colunas holds the whole filter text the dialog last applied, own part included.
        EXPECT_EQ(dlg->Colunas(), expected);
        EXPECT_EQ(dlg->Campos(), c.campos);
        EXPECT_EQ(visibleNames(), c.rows);
        EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(" / ").toStdString();
    }
}

// A refused confirm shows one Information box titled "Filtrar dados", keeps the form open and
// changes nothing. For a date, the value is checked before the operator: "2024" with Termina com
// gets the date message, while a valid date with Contém gets the operator one. "10.5" is refused
// because a period is not the decimal mark.
TEST_F(FilterDialogFixture, RefusedConditionsLeaveEverythingAsItWas)
{
    const QString opData = QStringLiteral("Operador inválido.\rOperadores \"Contém\", \"Não contém\", "
                                          "\"Começa com\" e \"Termina com\" inválidos para "
                                          "campos do tipo Data.");
    const QString opNum = QStringLiteral("Operador inválido.\rOperadores \"Contém\", \"Não contém\", "
                                         "\"Começa com\" e \"Termina com\" inválidos para "
                                         "campos Numéricos.");
    struct Case {
        std::vector<Cond> conds;
        QString message;
    };
    const Case cases[] = {
        {{{"E", "Data", 0, "31/02/2024"}}, QStringLiteral("Data inválida.")},
        {{{"E", "Data", 0, ""}}, QStringLiteral("Data inválida.")},
        {{{"E", "Data", 2, "05/03/2024"}}, opData},
        {{{"E", "Data", 5, "2024"}}, QStringLiteral("Data inválida.")},
        {{{"E", "Valor total", 0, "abc"}}, kNaoNumero},
        {{{"E", "Valor total", 0, ""}}, kNaoNumero},
        {{{"E", "Valor total", 0, "10.5"}}, kNaoNumero},
        {{{"E", "Quantidade", 3, "1"}}, opNum},
        {{{"E", "Valor total", 4, "1"}}, opNum},
        // the first refusal stops: the second condition's message never shows
        {{{"E", "Nome", 0, "x"}, {"E", "Quantidade", 0, "x"}, {"E", "Data", 0, "x"}}, kNaoNumero},
    };
    // A filter applied before, by the data set's owner and by the dialog.
    ds.setFilter(QStringLiteral("VALOR > 1"));
    ds.setFiltered(true);
    // With "VALOR > 1" as the own filter and Contém r: Ana Maria (10.5), Bruno (2) and O'Brien
    // (15) pass. Mariana (0.5) and ANA (1) are not above 1.
    ASSERT_TRUE(run({{"E", "Nome", 2, "r"}}));
    // The accepted filter that every refusal below must leave in place.
    const QString before = ds.filter();
    ASSERT_EQ(before,
              QStringLiteral("VALOR > 1 AND (3=3) AND   (UPPER(NOME) LIKE UPPER('%r%') ESCAPE '\\')"));
    const QStringList rowsBefore = visibleNames();
    ASSERT_EQ(rowsBefore, QStringList({"Ana Maria", "Bruno", "O'Brien"}));

    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString() + " " + c.conds[0].column.toStdString());
        // Cleared per case, so the single expected message belongs to this case.
        dialogs.clear();
        bool open = false;
        // False because the runner pressed cancel after the refusal left the form open.
        EXPECT_FALSE(run(c.conds, true, &open));
        EXPECT_TRUE(open); // the form stayed open after the message
        ASSERT_EQ(dialogs.messageRequests().size(), 1);
        EXPECT_EQ(dialogs.messageRequests()[0].text, c.message);
        EXPECT_EQ(dialogs.messageRequests()[0].title, QStringLiteral("Filtrar dados"));
        EXPECT_EQ(dialogs.messageRequests()[0].icon, ui::DlgIcon::Information);
        EXPECT_EQ(ds.filter(), before);
        EXPECT_TRUE(ds.filtered());
        EXPECT_EQ(dlg->Colunas(), before);
        // Campos still names the field of the earlier accepted condition.
        EXPECT_EQ(dlg->Campos(), QStringList{"*NOME*"});
        EXPECT_EQ(visibleNames(), rowsBefore);
    }
}

namespace {

// Prices, amounts and quantities the grid shows with thousands separators ("R$ 1.500,00").
class TypedNumberFixture : public FilterDialogFixture {
protected:
    // Builds a fresh data set with a currency column; the base SetUp is not called. The name
    // "1.500,00" puts a number's characters in a text column, and the price -10 gives a negative
    // value.
    void SetUp() override
    {
        ds.setName(QStringLiteral("TbPrecos"));
        ds.addFieldDef(QStringLiteral("NOME"), FieldType::ftString, 40);
        ds.addFieldDef(QStringLiteral("PRECO"), FieldType::ftCurrency);
        ds.addFieldDef(QStringLiteral("VALOR"), FieldType::ftFloat);
        ds.addFieldDef(QStringLiteral("QTD"), FieldType::ftInteger);
        ds.addFieldDef(QStringLiteral("DATA"), FieldType::ftDate);
        ds.addFieldDef(QStringLiteral("COD"), FieldType::ftSmallint);
        ds.createDataSet();
        auto row = [&](const char* nome, double preco, double valor, int qtd, QDate data, int cod) {
            ds.appendRecord({Value(QString::fromUtf8(nome)), Value(preco), Value(valor), Value(qtd),
                             Value(data), Value(cod)});
        };
        row("A", 1500, 1500.5, 1500, QDate(2024, 3, 5), 1500);
        row("B", 1.5, 12.5, 15, QDate(2024, 1, 10), 15);
        row("C", 150000, 1.5, 1234567, QDate(2023, 12, 20), 2);
        row("1.500,00", -10, 0.5, 0, QDate(2024, 3, 5), 3);
        ds.first();

        grid = std::make_unique<TVZDBGrid>();
        grid->AddColumn(QStringLiteral("NOME"), QStringLiteral("Nome"));
        // The caption is longer than 30 characters, yet choose() still finds it by its full text
        // in the column box.
        grid->AddColumn(QStringLiteral("PRECO"), QString::fromUtf8(kPreco));
        grid->AddColumn(QStringLiteral("VALOR"), QStringLiteral("Valor total"));
        grid->AddColumn(QStringLiteral("QTD"), QStringLiteral("Quantidade"));
        grid->AddColumn(QStringLiteral("DATA"), QStringLiteral("Data"));
        grid->AddColumn(QStringLiteral("COD"), QStringLiteral("Código"));
        grid->setDataSet(&ds);
        grid->setFiltrar(true);
        dlg = grid->FilterDialog();
        ASSERT_NE(dlg, nullptr);
    }
    // Longer than the 30 characters the condition keeps of a caption.
    static constexpr const char* kPreco = "Preço unitário de venda em reais";
};

} // namespace

// A number typed the way the grid shows it is reduced to its value before it goes into the filter.
// An R$ prefix and the thousands dots are dropped, and the comma stays the decimal mark. For
// example, "R$ 1.500,00" becomes '1500,00', and "-R$ 1,00" becomes '-1,00', which only the price
// -10 is below. The same text in a text or date column stays as typed.
TEST_F(TypedNumberFixture, NumbersTypedAsShownFilterByTheirValue)
{
    struct Case {
        const char* column;
        int op;
        const char* typed;
        const char* filter; // after the data set's own part
        QStringList rows;
    };
    const QString preco = QString::fromUtf8(kPreco);
    const Case cases[] = {
        {kPreco, 0, "1.500,00", "(PRECO = '1500,00')", {"A"}},
        {kPreco, 0, "R$ 1.500,00", "(PRECO = '1500,00')", {"A"}},
        {kPreco, 6, "R$1.500", "(PRECO >= '1500')", {"A", "C"}},
        {kPreco, 0, "150.000", "(PRECO = '150000')", {"C"}},
        {kPreco, 9, "-R$ 1,00", "(PRECO < '-1,00')", {"1.500,00"}},
        {kPreco, 0, "1500,00", "(PRECO = '1500,00')", {"A"}},
        {kPreco, 0, "1,5", "(PRECO = '1,5')", {"B"}},
        {"Valor total", 0, "1500,5", "(VALOR = '1500,5')", {"A"}},
        {"Valor total", 0, "1.500,5", "(VALOR = '1500,5')", {"A"}},
        {"Valor total", 0, "12,5", "(VALOR = '12,5')", {"B"}},
        {"Valor total", 6, "1500", "(VALOR >= '1500')", {"A"}},
        {"Quantidade", 0, "1.500", "(QTD = '1500')", {"A"}},
        {"Quantidade", 0, "1.234.567", "(QTD = '1234567')", {"C"}},
        {"Quantidade", 1, "1500", "(QTD <> '1500')", {"B", "C", "1.500,00"}},
        {"Código", 0, "1.500", "(COD = '1500')", {"A"}},
        // text and dates go in as typed
        {"Nome", 0, "1.500,00", "(UPPER(NOME) = UPPER('1.500,00'))", {"1.500,00"}},
        {"Nome", 2, "1.5", "(UPPER(NOME) LIKE UPPER('%1.5%') ESCAPE '\\')", {"1.500,00"}},
        {"Data", 0, "05/03/2024", "(DATA = '05/03/2024')", {"A", "1.500,00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " " + c.typed);
        dialogs.clear();
        dlg->EmptyFilter();
        // The messages are streamed into the failure, so a refused case shows why.
        ASSERT_TRUE(run({{"E", QString::fromUtf8(c.column), c.op, QString::fromUtf8(c.typed)}}))
            << dialogs.messages().join(" / ").toStdString();
        EXPECT_EQ(ds.filter(), kBase + QString::fromUtf8(c.filter));
        EXPECT_EQ(visibleNames(), c.rows);
        // The condition keeps the value as typed.
        EXPECT_EQ(dlg->Form()->TbColunas()->fieldByName(QStringLiteral("VALOR"))->asString(),
                  QString::fromUtf8(c.typed));
        EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(" / ").toStdString();
    }

    // Malformed grouping is not a number: the message names the column; nothing changes.
    ASSERT_TRUE(run({{"E", "Quantidade", 6, "15"}}));
    const QString before = ds.filter();
    const QStringList rowsBefore = visibleNames();
    ASSERT_EQ(rowsBefore, QStringList({"A", "B", "C"}));
    struct Refused {
        QString column;
        QString typed;
        QString message;
    };
    // Each text breaks the grouping or has no digits: a dot not followed by three digits, commas
    // used as grouping, a group starting with 0, R$ alone, a space as separator, or blanks.
    const Refused refused[] = {
        {preco, "1.50,0", kNaoNumero},       {preco, "R$ 1,500,00", kNaoNumero},
        {preco, "0.500", kNaoNumero},        {preco, "R$", kNaoNumero},
        {"Valor total", "1.5", kNaoNumero},  {"Valor total", "1.500.00", kNaoNumero},
        {"Quantidade", "1 500", kNaoNumero}, {"Quantidade", "  ", kNaoNumero},
    };
    for (const Refused& c : refused) {
        SCOPED_TRACE((c.column + " " + c.typed).toStdString());
        dialogs.clear();
        bool open = false;
        EXPECT_FALSE(run({{"E", c.column, 0, c.typed}}, true, &open));
        EXPECT_TRUE(open);
        ASSERT_EQ(dialogs.messageRequests().size(), 1);
        EXPECT_EQ(dialogs.messageRequests()[0].text, c.message);
        EXPECT_EQ(dialogs.messageRequests()[0].title, QStringLiteral("Filtrar dados"));
        EXPECT_EQ(dialogs.messageRequests()[0].icon, ui::DlgIcon::Information);
        EXPECT_EQ(ds.filter(), before);
        EXPECT_EQ(visibleNames(), rowsBefore);
        // Campos still names QTD from the accepted condition.
        EXPECT_EQ(dlg->Campos(), QStringList{"*QTD*"});
    }
}

// COD is a smallint the form passes unchecked. The data set refuses 'abc' when the filter is
// applied, and the dialog reports it while the form stays open.
TEST_F(FilterDialogFixture, ValueTheDataSetCannotConvertIsReportedAndChangesNothing)
{
    // Small integers are not checked by the form: the data set refuses the literal.
    ASSERT_TRUE(run({{"E", "Quantidade", 6, "3"}}));
    const QString before = ds.filter();
    const QStringList rows = visibleNames();
    // Quantidade ≥ 3: Ana Maria 3, Bruno 10, Mariana 7.
    ASSERT_EQ(rows, QStringList({"Ana Maria", "Bruno", "Mariana"}));
    dialogs.clear();
    bool open = false;
    EXPECT_FALSE(run({{"E", "Código", 0, "abc"}}, true, &open));
    EXPECT_TRUE(open);
    ASSERT_EQ(dialogs.messageRequests().size(), 1);
    EXPECT_TRUE(
        dialogs.messageRequests()[0].text.startsWith(QStringLiteral("Não foi possível aplicar o filtro.")))
        << dialogs.messageRequests()[0].text.toStdString();
    EXPECT_EQ(ds.filter(), before);
    EXPECT_TRUE(ds.filtered());
    EXPECT_EQ(visibleNames(), rows);
    EXPECT_EQ(dlg->Campos(), QStringList{"*QTD*"});
    EXPECT_EQ(dlg->Colunas(), before);
}

// sFiltrosOriginais keeps the data set's own filter across confirmations, so a second confirm
// replaces only the dialog's conditions.
TEST_F(FilterDialogFixture, SecondConfirmationReplacesTheDialogsPartAndKeepsTheOwnFilter)
{
    ds.setFilter(QStringLiteral("QTD >= 2"));
    ds.setFiltered(true);
    ASSERT_EQ(visibleNames(), QStringList({"Ana Maria", "Bruno", "Mariana", "ANA"}));

    ASSERT_TRUE(run({{"E", "Nome", 2, "ana"}}));
    EXPECT_EQ(ds.filter(),
              QStringLiteral("QTD >= 2 AND (3=3) AND   (UPPER(NOME) LIKE UPPER('%ana%') ESCAPE '\\')"));
    EXPECT_EQ(visibleNames(), QStringList({"Ana Maria", "Mariana", "ANA"}));
    EXPECT_EQ(dlg->Campos(), QStringList{"*NOME*"});
    EXPECT_EQ(dlg->Form()->sFiltrosOriginais, QStringLiteral("QTD >= 2"));

    // The same first condition, changed to a number column.
    ASSERT_TRUE(run({{"E", "Valor total", 6, "1"}}));
    // The own part is cut from the previous filter before the (3=3) join and keeps the space in
    // front of it. That gives two spaces before AND, and "QTD >= 2 " in sFiltrosOriginais.
    const QString second = QStringLiteral("QTD >= 2  AND (3=3) AND   (VALOR >= '1')");
    EXPECT_EQ(ds.filter(), second);
    EXPECT_EQ(dlg->Colunas(), second);
    EXPECT_EQ(dlg->Campos(), QStringList{"*VALOR*"});
    EXPECT_EQ(dlg->Form()->sFiltrosOriginais, QStringLiteral("QTD >= 2 "));
    // VALOR ≥ 1 with QTD ≥ 2 drops Mariana (0.5) and O'Brien (QTD 1).
    EXPECT_EQ(visibleNames(), QStringList({"Ana Maria", "Bruno", "ANA"}));

    // A confirmation without usable conditions: the data set's own filter alone; Colunas stays.
    TVZDBFilterDialog::ModalRunner = [](TFmDBFilterDialog& f) {
        f.show();
        QTest::mouseClick(f.ConditionPanel(0).Image2, Qt::LeftButton);
        EXPECT_TRUE(f.TbColunas()->isEmpty());
        QTest::mouseClick(f.BitBtn2, Qt::LeftButton);
        return f.result();
    };
    ASSERT_TRUE(dlg->Execute());
    // Only the own part remains, with its trailing spaces, and the data set stays filtered.
    EXPECT_EQ(ds.filter(), QStringLiteral("QTD >= 2  "));
    EXPECT_TRUE(ds.filtered());
    EXPECT_EQ(visibleNames(), QStringList({"Ana Maria", "Bruno", "Mariana", "ANA"}));
    EXPECT_TRUE(dlg->Campos().isEmpty());
    EXPECT_FALSE(dlg->Colunas().isEmpty());
}

// Image1Click adds a panel with no column chosen. Such a condition is skipped, so the filter is
// "(1=1)" alone, all five records show, and Campos and Colunas stay empty.
TEST_F(FilterDialogFixture, WithoutUsableConditionsTheFilterIsTheNeutralOne)
{
    TVZDBFilterDialog::ModalRunner = [](TFmDBFilterDialog& f) {
        f.show();
        f.Image1Click(); // a condition without a column is skipped
        QTest::mouseClick(f.BitBtn2, Qt::LeftButton);
        return f.result();
    };
    ASSERT_TRUE(dlg->Execute());
    EXPECT_EQ(ds.filter(), QStringLiteral("(1=1)"));
    EXPECT_TRUE(ds.filtered());
    EXPECT_EQ(visibleNames().size(), 5);
    EXPECT_TRUE(dlg->Campos().isEmpty());
    EXPECT_TRUE(dlg->Colunas().isEmpty());
}

TEST_F(FilterDialogFixture, OwnFilterWithTopLevelOrKeepsItsMeaning)
{
    // (Bruno and VALOR > 1) or QTD = 7: Bruno and Mariana.
    ds.setFilter(QStringLiteral("(NOME = 'Bruno') AND (VALOR > 1) OR (QTD = 7)"));
    ds.setFiltered(true);
    ASSERT_EQ(visibleNames(), QStringList({"Bruno", "Mariana"}));
    ASSERT_TRUE(run({{"E", "Nome", 2, "r"}}));
    // An own filter with a top-level OR is wrapped in parentheses before the dialog's part is
    // added. Because SQL applies AND before OR, this makes the new conditions apply to the whole
    // own filter.
    EXPECT_EQ(ds.filter(), QStringLiteral("((NOME = 'Bruno') AND (VALOR > 1) OR (QTD = 7)) AND (3=3) AND   "
                                          "(UPPER(NOME) LIKE UPPER('%r%') ESCAPE '\\')"));
    EXPECT_EQ(visibleNames(), QStringList({"Bruno", "Mariana"}));
    // The next confirmation finds the same own part.
    ASSERT_TRUE(run({{"E", "Nome", 2, "u"}}));
    // The own part is recognized in its wrapped form and is not wrapped again; only a space is
    // added before AND.
    EXPECT_EQ(ds.filter(), QStringLiteral("((NOME = 'Bruno') AND (VALOR > 1) OR (QTD = 7))  AND (3=3) AND   "
                                          "(UPPER(NOME) LIKE UPPER('%u%') ESCAPE '\\')"));
    EXPECT_EQ(visibleNames(), QStringList({"Bruno"}));
}

TEST_F(FilterDialogFixture, CancelBringsBackTheConditionsAndLeavesTheFilter)
{
    // Contém ana OR Quantidade = 10 shows Ana Maria, Mariana and ANA, plus Bruno through QTD 10.
    ASSERT_TRUE(run({{"E", "Nome", 2, "ana"}, {"Ou", "Quantidade", 0, "10"}}));
    const QString filter = ds.filter();
    const QStringList rows = visibleNames();
    const QStringList conds = conditionRows();
    ASSERT_EQ(conds, QStringList({"E|Nome|2|ana|NOME", "Ou|Quantidade|0|10|QTD"}));
    ASSERT_EQ(rows, QStringList({"Ana Maria", "Bruno", "Mariana", "ANA"}));

    // Cancel button, Escape and the window's close button after editing, adding and deleting.
    enum How { Button, Escape, CloseWindow };
    for (How how : {Button, Escape, CloseWindow}) {
        // Prints 0, 1 or 2 for the three ways of closing.
        SCOPED_TRACE(int(how));
        TVZDBFilterDialog::ModalRunner = [&](TFmDBFilterDialog& f) {
            f.show();
            // fill adds a third panel to the two restored ones; deleting the first then changes
            // the records before the form closes.
            fill(f, {{"E", "Data", 8, "01/01/2020"}, {"E", "Nome", 1, "x"}, {"Ou", "Nome", 0, "y"}});
            QTest::mouseClick(f.ConditionPanel(0).Image2, Qt::LeftButton);
            switch (how) {
            case Button: QTest::mouseClick(f.BitBtn3, Qt::LeftButton); break;
            case Escape: QTest::keyClick(f.ConditionPanel(0).EdValor, Qt::Key_Escape); break;
            case CloseWindow: f.close(); break;
            }
            // Each way must close the form by itself; this runner never presses cancel afterwards.
            EXPECT_FALSE(f.isVisible());
            return f.result();
        };
        // False for all three ways. The records, filter, Colunas and Campos stay those of the last
        // confirm.
        EXPECT_FALSE(dlg->Execute());
        EXPECT_EQ(conditionRows(), conds);
        EXPECT_EQ(ds.filter(), filter);
        EXPECT_EQ(visibleNames(), rows);
        EXPECT_EQ(dlg->Colunas(), filter);
        EXPECT_EQ(dlg->Campos(), QStringList({"*NOME*", "*QTD*"}));
        // The panels show the restored conditions.
        EXPECT_EQ(dlg->Form()->VisiblePanelCount(), 2);
        EXPECT_EQ(dlg->Form()->ConditionPanel(1).CbCondicao->currentText(), QStringLiteral("Ou"));
        EXPECT_EQ(dlg->Form()->ConditionPanel(1).EdValor->text(), QStringLiteral("10"));
    }
}

TEST_F(FilterDialogFixture, AtMostThreeConditionsAndTheFirstConnectorIsAlwaysE)
{
    TFmDBFilterDialog& f = *dlg->Form();
    // Set by hand because the form is shown here without Execute; the menu test sees oDBFilter
    // already pointing at the dialog inside the runner.
    f.oDBFilter = dlg;
    f.show();
    data::MemTable& t = *f.TbColunas();
    // Three clicks on the first panel's add button give three empty conditions, so fill adds none.
    for (int i = 0; i < 3; ++i) QTest::mouseClick(f.ConditionPanel(0).Image1, Qt::LeftButton);
    fill(f, {{"E", "Nome", 0, "a"}, {"Ou", "Nome", 0, "b"}, {"Ou", "Nome", 0, "c"}});
    ASSERT_EQ(conditionRows(), QStringList({"E|Nome|0|a|NOME", "Ou|Nome|0|b|NOME", "Ou|Nome|0|c|NOME"}));
    // New conditions start with "E" and "Igual"; the connector of the first panel is disabled.
    EXPECT_FALSE(f.ConditionPanel(0).CbCondicao->isEnabled());
    EXPECT_TRUE(f.ConditionPanel(1).CbCondicao->isEnabled());

    // The add button does nothing with three conditions.
    QTest::mouseClick(f.ConditionPanel(2).Image1, Qt::LeftButton);
    EXPECT_EQ(t.recordCount(), 3);
    EXPECT_EQ(t.state(), data::DataSetState::dsBrowse);

    // Any other insertion deletes the current condition first.
    t.setRecNo(2);
    t.insert();
    t.post();
    QStringList rows = conditionRows();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_FALSE(rows.contains(QStringLiteral("Ou|Nome|0|b|NOME")));
    EXPECT_TRUE(rows.contains(QStringLiteral("E||0||")));

    // Deleting the first makes the next one first, with "E".
    t.emptyDataSet();
    // emptyDataSet left no records, so fill adds both panels again through panel 0's button.
    fill(f, {{"E", "Nome", 0, "a"}, {"Ou", "Quantidade", 7, "1"}});
    QTest::mouseClick(f.ConditionPanel(0).Image2, Qt::LeftButton);
    EXPECT_EQ(conditionRows(), QStringList({"E|Quantidade|7|1|QTD"}));
    EXPECT_EQ(f.VisiblePanelCount(), 1);
    EXPECT_FALSE(f.ConditionPanel(0).CbCondicao->isEnabled());
    // The remaining condition keeps operator 7, shown as "Maior", and its connector becomes E.
    EXPECT_EQ(f.ConditionPanel(0).CbOperador->currentText(), QStringLiteral("Maior"));
    // Closes the form that was shown without Execute.
    f.reject();
}

TEST_F(FilterDialogFixture, OperatorFieldShowsAndTakesCaptions)
{
    data::MemTable& t = *dlg->Form()->TbColunas();
    t.append();
    // OPERADOR stores an integer code; its text and display text are the operator's caption.
    data::Field* op = t.fieldByName(QStringLiteral("OPERADOR"));
    for (int code = 0; code <= 9; ++code) {
        op->setAsInteger(code);
        EXPECT_EQ(op->text(), TFmDBFilterDialog::OperatorCaptions()[code]);
        EXPECT_EQ(op->displayText(), TFmDBFilterDialog::OperatorCaptions()[code]);
    }
    // A code above 9 shows the caption of its first digit: 75 reads as 7, "Maior".
    op->setAsInteger(75); // first digit 7
    EXPECT_EQ(op->text(), QStringLiteral("Maior"));
    op->clear();
    EXPECT_EQ(op->text(), QString());
    const struct {
        const char* text;
        int expected;
    } sets[] = {{"Menor", 9}, {"Não contém", 3}, {"menor", 3},      {"Igual", 0},
                {"", 0},      {"3", 0},          {"Termina com", 5}};
    // Starting from 3, each exact caption sets its code. "menor" in lower case, the empty text and
    // "3" are not captions, and the expected value for each is the code already there: 3 after
    // "menor", 0 after "" and "3".
    op->setAsInteger(3);
    for (const auto& s : sets) {
        op->setText(QString::fromUtf8(s.text));
        EXPECT_EQ(op->asInteger(), s.expected) << s.text;
    }
    // Discards the appended record.
    t.cancel();
}

TEST_F(FilterDialogFixture, ColumnListFollowsTheGridAndEmptyFilterClearsEverything)
{
    ds.setFilter(QStringLiteral("QTD > 1"));
    ds.setFiltered(true);
    // oListColumns holds the field names and ColumnItems the captions, both in grid column order.
    // The own filter QTD > 1 with Código < 4 keeps Ana Maria, Bruno and Mariana.
    ASSERT_TRUE(run({{"E", "Código", 9, "4"}}));
    TFmDBFilterDialog& f = *dlg->Form();
    EXPECT_EQ(f.oListColumns, QStringList({"NOME", "VALOR", "QTD", "DATA", "COD"}));
    EXPECT_EQ(f.ColumnItems(), QStringList({"Nome", "Valor total", "Quantidade", "Data", "Código"}));
    EXPECT_EQ(visibleNames(), QStringList({"Ana Maria", "Bruno", "Mariana"}));

    // The list is kept while the grid's columns change...
    grid->AddColumn(QStringLiteral("NOME"), QStringLiteral("Outro nome"));
    // A sixth column, a second caption for NOME, was added; the form keeps its five-item list for
    // this confirm.
    ASSERT_TRUE(run({{"E", "Código", 9, "3"}}));
    EXPECT_EQ(f.ColumnItems().size(), 5);

    // ...until EmptyFilter, which also drops the data set's own filter.
    dlg->EmptyFilter();
    EXPECT_FALSE(ds.filtered());
    EXPECT_EQ(ds.filter(), QString());
    EXPECT_EQ(ds.recordCount(), 5);
    EXPECT_EQ(f.TbColunas()->recordCount(), 0);
    EXPECT_TRUE(f.ColumnItems().isEmpty());
    EXPECT_EQ(f.ConditionPanel(0).CbColuna->count(), 0);
    EXPECT_TRUE(dlg->Colunas().isEmpty());
    EXPECT_TRUE(dlg->Campos().isEmpty());

    // After EmptyFilter the list is rebuilt with six items, and the new caption filters NOME.
    ASSERT_TRUE(run({{"E", "Outro nome", 0, "bruno"}}));
    EXPECT_EQ(f.ColumnItems().size(), 6);
    EXPECT_EQ(ds.filter(), kBase + QStringLiteral("(UPPER(NOME) = UPPER('bruno'))"));
    EXPECT_EQ(conditionRows(), QStringList({"E|Outro nome|0|bruno|NOME"}));
}

TEST_F(FilterDialogFixture, FormLayoutAndTexts)
{
    TFmDBFilterDialog& f = *dlg->Form();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Filtrar dados"));
    EXPECT_EQ(f.size(), QSize(576, 192));
    EXPECT_EQ(f.BitBtn2->toolTip(), QStringLiteral("Confirmar Consulta"));
    EXPECT_EQ(f.BitBtn3->toolTip(), QStringLiteral("Cancelar Consulta"));
    EXPECT_EQ(f.PnBotoes->height(), 31);
    const auto& p = f.ConditionPanel(0);
    EXPECT_EQ(p.LbCondicao->text(), QStringLiteral("Condição"));
    EXPECT_EQ(p.LbColuna->text(), QStringLiteral("Coluna"));
    EXPECT_EQ(p.LbOperador->text(), QStringLiteral("Operador"));
    EXPECT_EQ(p.LbValor->text(), QStringLiteral("Valor"));
    // Each condition panel is 53 pixels high; the DBCtrlGrid height check below relies on it.
    EXPECT_EQ(p.Panel->size(), QSize(559, 53));
    EXPECT_EQ(p.CbCondicao->width(), 51);
    EXPECT_EQ(p.CbColuna->width(), 153);
    EXPECT_EQ(p.CbOperador->width(), 118);
    EXPECT_EQ(p.EdValor->width(), 150);
    QStringList ops;
    for (int i = 0; i < p.CbOperador->count(); ++i) ops << p.CbOperador->itemText(i);
    EXPECT_EQ(ops, QStringList({"Igual", "Diferente", "Contém", "Não contém", "Começa com", "Termina com",
                                "Maior ou igual", "Maior", "Menor ou igual", "Menor"}));
    EXPECT_EQ(p.Image1->cursor().shape(), Qt::PointingHandCursor);
    // Three panels fit above the bottom panel.
    EXPECT_GE(f.DBCtrlGrid1->height(), 3 * 53);
}

TEST_F(FilterDialogFixture, GridOwnsTheDialogAndTheMenuActionOpensIt)
{
    // The dialog is the grid's child and points back at it.
    EXPECT_EQ(dlg->DBGrid(), grid.get());
    EXPECT_EQ(dlg->parent(), grid.get());
    int opened = 0;
    TVZDBFilterDialog::ModalRunner = [&](TFmDBFilterDialog& f) {
        ++opened;
        EXPECT_EQ(f.oDBFilter, dlg);
        return int(QDialog::Rejected);
    };
    // The menu action goes through Execute and so through ModalRunner, which here rejects without
    // touching the form.
    grid->FilterMenuClick();
    EXPECT_EQ(opened, 1);

    // A dialog whose grid went away forgets it.
    auto other = std::make_unique<TVZDBGrid>();
    TVZDBFilterDialog lone;
    lone.setDBGrid(other.get());
    // Destroying the grid clears the dialog's reference, so DBGrid and DataSet read null
    // afterwards.
    other.reset();
    EXPECT_EQ(lone.DBGrid(), nullptr);
    EXPECT_EQ(lone.DataSet(), nullptr);
    lone.EmptyFilter(); // nothing to filter: no crash
}

// A masked column (a password) is not offered: filtering by its first letters would give it away.
TEST(FilterDialogColumns, MaskedColumnsAreNotOffered)
{
    ui::ScriptedDialogs dialogs;
    data::MemTable ds;
    ds.addFieldDef(QStringLiteral("NOME"), FieldType::ftString, 10);
    ds.addFieldDef(QStringLiteral("SENHA"), FieldType::ftString, 10);
    ds.addFieldDef(QStringLiteral("CODIGO"), FieldType::ftString, 10);
    ds.createDataSet();
    ds.fieldByName(QStringLiteral("SENHA"))->setMasked(true);
    ds.appendRecord({Value("Ana"), Value("abc"), Value("1")});
    TVZDBGrid grid;
    grid.AddColumn(QStringLiteral("NOME"), QStringLiteral("Nome"));
    grid.AddColumn(QStringLiteral("SENHA"), QStringLiteral("Senha"));
    grid.AddColumn(QStringLiteral("CODIGO"), QStringLiteral("Código"));
    grid.setDataSet(&ds);
    TVZDBFilterDialog* dlg = grid.FilterDialog();
    TFmDBFilterDialog& f = *dlg->Form();
    f.oDBFilter = dlg;
    f.show();
    const auto& p0 = f.ConditionPanel(0);
    QStringList itens;
    for (int i = 0; i < p0.CbColuna->count(); ++i) itens << p0.CbColuna->itemText(i);
    // SENHA is left out, so the box has two items and index 1 is Código, not the grid's second
    // column.
    EXPECT_EQ(itens, QStringList({"Nome", QString::fromUtf8("Código")}));
    // The column after the masked one still filters its own field.
    p0.CbColuna->setCurrentIndex(1);
    // Types "1" into the value. CODIGO is a string field, so the filter compares it through UPPER.
    QTest::keyClick(p0.EdValor, Qt::Key_1);
    QTest::mouseClick(f.BitBtn2, Qt::LeftButton);
    EXPECT_TRUE(ds.filter().contains(QStringLiteral("UPPER(CODIGO)"))) << ds.filter().toStdString();
    EXPECT_FALSE(ds.filter().contains(QStringLiteral("SENHA"))) << ds.filter().toStdString();
}

TEST(FilterDialogColumns, RepeatedAndLongCaptionsKeepTheirField)
{
    ui::ScriptedDialogs dialogs;
    data::MemTable ds;
    ds.addFieldDef(QStringLiteral("A"), FieldType::ftString, 10);
    ds.addFieldDef(QStringLiteral("B"), FieldType::ftString, 10);
    ds.addFieldDef(QStringLiteral("C"), FieldType::ftString, 10);
    ds.createDataSet();
    ds.appendRecord({Value("x"), Value("y"), Value("z")});
    ds.appendRecord({Value("y"), Value("x"), Value("x")});
    TVZDBGrid grid;
    const QString longCaption = QStringLiteral("Uma legenda de coluna com mais de trinta letras");
    grid.AddColumn(QStringLiteral("A"), QStringLiteral("Texto"));
    grid.AddColumn(QStringLiteral("B"), QStringLiteral("Texto"));
    grid.AddColumn(QStringLiteral("C"), longCaption);
    grid.setDataSet(&ds);
    TVZDBFilterDialog* dlg = grid.FilterDialog();
    TFmDBFilterDialog& f = *dlg->Form();
    f.oDBFilter = dlg;
    f.show();
    // Each Image1Click adds one panel, giving two conditions.
    f.Image1Click();
    f.Image1Click();
    const auto& p0 = f.ConditionPanel(0);
    const auto& p1 = f.ConditionPanel(1);
    p0.CbColuna->setCurrentIndex(1); // the second "Texto"
    p0.EdValor->setText(QString());
    // The edit was cleared first, so the value is exactly the "x" Key_X types.
    QTest::keyClick(p0.EdValor, Qt::Key_X);
    p1.CbColuna->setCurrentIndex(2);
    QTest::keyClick(p1.EdValor, Qt::Key_X);
    data::MemTable& t = *f.TbColunas();
    t.first();
    // The field follows the chosen item's position: the second "Texto" is B, not A.
    EXPECT_EQ(t.fieldByName(QStringLiteral("FIELDNAME"))->asString(), QStringLiteral("B"));
    EXPECT_EQ(t.fieldByName(QStringLiteral("COLUNA"))->asString(), QStringLiteral("Texto"));
    t.next();
    EXPECT_EQ(t.fieldByName(QStringLiteral("FIELDNAME"))->asString(), QStringLiteral("C"));
    // COLUNA keeps only the first 30 characters of a long caption, while FIELDNAME still says C.
    EXPECT_EQ(t.fieldByName(QStringLiteral("COLUNA"))->asString(), longCaption.left(30));
    // The panels show the chosen items after the records were posted again.
    EXPECT_EQ(p0.CbColuna->currentIndex(), 1);
    EXPECT_EQ(p1.CbColuna->currentIndex(), 2);
    QTest::mouseClick(f.BitBtn2, Qt::LeftButton);
    EXPECT_EQ(ds.filter(),
              QStringLiteral("(1=1) AND (3=3) AND   (UPPER(B) = UPPER('x')) AND (UPPER(C) = UPPER('x'))"));
    // Only the second record has x in both B and C.
    EXPECT_EQ(ds.recordCount(), 1);
    EXPECT_EQ(dlg->Campos(), QStringList({"*B*", "*C*"}));
}

TEST_F(FilterDialogFixture, TitleMarksFollowTheDialogsFilter)
{
    // The grid marks a column only while Filtrar is on, the data set is filtered, its filter is
    // the one the dialog applied and Campos names that column's field; each step below breaks one
    // of these.
    auto marked = [&] {
        QStringList out;
        for (int i = 0; i < grid->ColumnCount(); ++i)
            if (grid->ColunaFiltrada(grid->Column(i))) out << grid->Column(i)->FieldName();
        return out;
    };
    ASSERT_TRUE(run({{"E", "Nome", 2, "a"}, {"Ou", "Data", 8, "01/01/2024"}}));
    EXPECT_EQ(marked(), QStringList({"NOME", "DATA"}));
    // Without Filtrar, or with filtering off, no column is marked.
    grid->setFiltrar(false);
    EXPECT_TRUE(marked().isEmpty());
    grid->setFiltrar(true);
    ds.setFiltered(false);
    EXPECT_TRUE(marked().isEmpty());
    ds.setFiltered(true);
    EXPECT_EQ(marked().size(), 2);
    // Someone else's filter replaces the dialog's.
    const QString mine = ds.filter();
    ds.setFilter(QStringLiteral("QTD > 0"));
    EXPECT_TRUE(marked().isEmpty());
    ds.setFilter(mine);
    // A confirmation without conditions keeps Colunas but empties Campos.
    TVZDBFilterDialog::ModalRunner = [](TFmDBFilterDialog& f) {
        f.show();
        // Panel 1 is deleted before panel 0, leaving no conditions at all.
        QTest::mouseClick(f.ConditionPanel(1).Image2, Qt::LeftButton);
        QTest::mouseClick(f.ConditionPanel(0).Image2, Qt::LeftButton);
        QTest::mouseClick(f.BitBtn2, Qt::LeftButton);
        return f.result();
    };
    ASSERT_TRUE(dlg->Execute());
    EXPECT_TRUE(marked().isEmpty());
    ASSERT_TRUE(run({{"E", "Valor total", 7, "1"}}));
    EXPECT_EQ(marked(), QStringList({"VALOR"}));
    // EmptyFilter clears Campos and the filter, so no mark remains.
    dlg->EmptyFilter();
    EXPECT_TRUE(marked().isEmpty());
}

TEST_F(FilterDialogFixture, ExecuteRunsTheModalLoop)
{
    // The real modal loop, driven from a timer while it runs.
    int shown = 0;
    // Execute blocks in the form's modal loop, so the test acts from a timer. Until the form is
    // the active modal widget, drive posts itself again every 10 ms.
    std::function<void()> drive = [&] {
        auto* f = qobject_cast<TFmDBFilterDialog*>(QApplication::activeModalWidget());
        if (!f) {
            QTimer::singleShot(10, drive);
            return;
        }
        ++shown;
        EXPECT_TRUE(f->isModal());
        // Quantidade ≥ 7 keeps Bruno (10) and Mariana (7).
        fill(*f, {{"E", "Quantidade", 6, "7"}});
        QTest::mouseClick(f->BitBtn2, Qt::LeftButton);
    };
    // A zero timeout fires once the modal loop starts processing events.
    QTimer::singleShot(0, drive);
    EXPECT_TRUE(grid->FilterDialog()->Execute());
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(visibleNames(), QStringList({"Bruno", "Mariana"}));

    // Escape inside the loop cancels and brings the condition back.
    shown = 0;
    // drive is reassigned, and the pending timer calls reach it through the captured reference, so
    // the second phase runs the new body.
    drive = [&] {
        auto* f = qobject_cast<TFmDBFilterDialog*>(QApplication::activeModalWidget());
        if (!f) {
            QTimer::singleShot(10, drive);
            return;
        }
        ++shown;
        fill(*f, {{"E", "Nome", 0, "x"}});
        QTest::keyClick(f->ConditionPanel(0).EdValor, Qt::Key_Escape);
    };
    QTimer::singleShot(0, drive);
    // Escape cancels inside the real loop; the condition and rows of the first confirm come back.
    EXPECT_FALSE(grid->FilterDialog()->Execute());
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(conditionRows(), QStringList({"E|Quantidade|6|7|QTD"}));
    EXPECT_EQ(visibleNames(), QStringList({"Bruno", "Mariana"}));
}

namespace {

using vztest::Server;

// The dialog over a query's result on each server: the fields' own types decide the checks and
// the case folding.
class FilterDialogOnServer : public ::testing::TestWithParam<Server> {
protected:
    // Each server gets a new database. When it is unavailable, SetUp returns before using it and
    // leaves the check to the test's VZ_REQUIRE_DB.
    void SetUp() override
    {
        tdb = vztest::createTestDatabase(GetParam(), 4096, QStringLiteral("filtro"));
        if (!tdb->available()) return;
        db = tdb->connect();
        const bool pg = GetParam() == Server::Postgres;
        // OBS is a text column whose type differs per server: TEXT on PostgreSQL, a text blob on
        // Firebird.
        vztest::exec(
            *db, QStringLiteral("CREATE TABLE CLIENTE (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(40), "
                                "LIMITE NUMERIC(15,2), CADASTRO DATE, OBS %1, ALTERADO TIMESTAMP, "
                                "TIPO SMALLINT)")
                     .arg(pg ? "TEXT" : "BLOB SUB_TYPE 1"));
        const struct {
            int id;
            const char* nome;
            const char* limite;
            const char* cadastro;
            const char* obs;
            const char* alterado;
            int tipo;
        } rows[] = {
            {1, "José da Silva", "1000.50", "2024-03-05", "cliente antigo", "2024-03-05 10:00:00", 1},
            {2, "MARIA SILVA", "250.00", "2023-11-30", "novo", "2024-01-02 08:30:00", 2},
            {3, "João Souza", "5000.00", "2024-03-05", "ANTIGO e bom", "2024-03-05 23:59:00", 1},
            {4, "Ana d'Ávila", "0.00", "2022-01-01", "", "2022-01-01 00:00:00", 3},
        };
        for (const auto& r : rows) {
            vztest::exec(
                *db,
                QStringLiteral("INSERT INTO CLIENTE (ID, NOME, LIMITE, CADASTRO, OBS, ALTERADO, TIPO) "
                               "VALUES (:ID, :NOME, :LIMITE, :CADASTRO, :OBS, :ALTERADO, :TIPO)"),
                {{"ID", Value(r.id)},
                 {"NOME", Value(QString::fromUtf8(r.nome))},
                 {"LIMITE", Value(QString::fromLatin1(r.limite).toDouble())},
                 {"CADASTRO", Value(QDate::fromString(QString::fromLatin1(r.cadastro), Qt::ISODate))},
                 {"OBS", Value(QString::fromUtf8(r.obs))},
                 {"ALTERADO", Value(QDateTime::fromString(QString::fromLatin1(r.alterado),
                                                          QStringLiteral("yyyy-MM-dd HH:mm:ss")))},
                 {"TIPO", Value(r.tipo)}});
        }
        // Rows are ordered by ID, so ids() compares in a fixed order.
        q = std::make_unique<TVZQuery>();
        q->setDatabase(db.get());
        q->sql().add(QStringLiteral(
            "SELECT ID, NOME, LIMITE, CADASTRO, OBS, ALTERADO, TIPO FROM CLIENTE ORDER BY ID"));
        q->Open();
        grid = std::make_unique<TVZDBGrid>();
        // No columns are added by hand; confirm finds them in oListColumns by field name.
        grid->setDataSet(q.get());
        grid->setFiltrar(true);
    }
    void TearDown() override
    {
        // Resets the static runner, then frees in dependency order: the grid uses the query, the
        // query the connection, and the connection the test database.
        TVZDBFilterDialog::ModalRunner = nullptr;
        grid.reset();
        q.reset();
        db.reset();
        tdb.reset();
    }

    // Confirms one condition on the column of `field`; the ids shown after it.
    bool confirm(const QString& field, int op, const QString& value)
    {
        // The runner picks the column by its position in oListColumns, picks the operator by index
        // and types the value. A refusal leaves the form visible, so it is rejected to let Execute
        // return.
        TVZDBFilterDialog::ModalRunner = [&](TFmDBFilterDialog& f) {
            f.show();
            const auto& p = f.ConditionPanel(0);
            // PostgreSQL gives the names in lower case.
            const int col =
                f.oListColumns.indexOf(QRegularExpression(field, QRegularExpression::CaseInsensitiveOption));
            EXPECT_GE(col, 0) << f.oListColumns.join(",").toStdString() << " grid columns "
                              << grid->ColumnCount();
            p.CbColuna->setCurrentIndex(col);
            p.CbOperador->setCurrentIndex(op);
            p.EdValor->selectAll();
            typeKeys(p.EdValor, value);
            QTest::mouseClick(f.BitBtn2, Qt::LeftButton);
            if (f.isVisible()) f.reject();
            return f.result();
        };
        return grid->FilterDialog()->Execute();
    }
    QList<int> ids()
    {
        QList<int> out;
        // Column 0 is ID, listed in query order under the current filter.
        for (const data::Bookmark b : q->viewSnapshot()) out << q->valueAt(b, 0).toInt();
        return out;
    }

    std::unique_ptr<vztest::TestDatabase> tdb;
    std::unique_ptr<TVZDatabase> db;
    std::unique_ptr<TVZQuery> q;
    std::unique_ptr<TVZDBGrid> grid;
    ui::ScriptedDialogs dialogs;
};

} // namespace

TEST_P(FilterDialogOnServer, QueryFieldsFilterByTheirTypes)
{
    VZ_REQUIRE_DB(*tdb);
    struct Case {
        const char* field;
        int op;
        const char* value;
        QList<int> ids; // empty with a message: refused
        const char* message;
    };
    // Traced: LIMITE ≥ 1000,5 keeps 1 (1000.50) and 3 (5000). CADASTRO > 30/11/2023 keeps 1 and 3,
    // since 2 falls on that day. NOME = ana d'ávila matches Ana d'Ávila, so the case folding
    // covers accented letters on both servers. Dates are typed day first; the ISO form is refused.
    const Case cases[] = {
        {"NOME", 2, "silva", {1, 2}, nullptr},
        {"NOME", 4, "jo", {1, 3}, nullptr},
        {"NOME", 0, "ana d'ávila", {4}, nullptr},
        {"NOME", 3, "silva", {3, 4}, nullptr},
        {"OBS", 2, "antigo", {1, 3}, nullptr},
        {"LIMITE", 6, "1000,5", {1, 3}, nullptr},
        {"LIMITE", 9, "250", {4}, nullptr},
        {"LIMITE", 6, "1.000,50", {1, 3}, nullptr},
        {"LIMITE", 0, "R$ 5.000,00", {3}, nullptr},
        {"LIMITE",
         2,
         "1",
         {},
         "Operador inválido.\rOperadores \"Contém\", \"Não contém\", \"Começa com\" e \"Termina com\" "
         "inválidos para campos Numéricos."},
        {"ID", 1, "2", {1, 3, 4}, nullptr},
        {"ID", 0, "dois", {}, "Valor inválido."},
        {"CADASTRO", 0, "05/03/2024", {1, 3}, nullptr},
        {"CADASTRO", 7, "30/11/2023", {1, 3}, nullptr},
        {"CADASTRO", 0, "2024-03-05", {}, "Data inválida."},
        {"TIPO", 0, "1", {1, 3}, nullptr},
        {"ALTERADO", 6, "05/03/2024", {1, 3}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.value);
        dialogs.clear();
        // Emptying first means a refused case finds the query unfiltered.
        grid->FilterDialog()->EmptyFilter();
        const bool ok = confirm(QString::fromLatin1(c.field), c.op, QString::fromUtf8(c.value));
        if (c.message || c.ids.isEmpty()) {
            EXPECT_FALSE(ok);
            // A refused condition: the dialog's message, nothing filtered.
            const TFmDBFilterDialog& f = *grid->FilterDialog()->Form();
            const int col = f.oListColumns.indexOf(
                QRegularExpression(QString::fromLatin1(c.field), QRegularExpression::CaseInsensitiveOption));
            ASSERT_GE(col, 0);
            // A case without a message falls back to the not-a-number text.
            const QString message = c.message ? QString::fromUtf8(c.message) : kNaoNumero;
            EXPECT_EQ(dialogs.messages(), QStringList{message});
            EXPECT_EQ(ids(), QList<int>({1, 2, 3, 4}));
            EXPECT_FALSE(q->filtered());
        } else {
            EXPECT_TRUE(ok) << dialogs.messages().join(" / ").toStdString();
            EXPECT_EQ(ids(), c.ids);
            // The title of the filtered column carries the mark, the others do not.
            for (int i = 0; i < grid->ColumnCount(); ++i)
                EXPECT_EQ(grid->ColunaFiltrada(grid->Column(i)),
                          grid->Column(i)->FieldName().toUpper() == c.field)
                    << grid->Column(i)->FieldName().toStdString();
        }
    }
    // A text that is not a value of a field the form does not check (timestamps, small
    // integers): reported, the query stays as it was.
    dialogs.clear();
    grid->FilterDialog()->EmptyFilter();
    // TIPO = 1 first, so the refused "um" can be seen to leave ids 1 and 3.
    ASSERT_TRUE(confirm(QStringLiteral("TIPO"), 0, QStringLiteral("1")));
    const QString before = q->filter();
    EXPECT_FALSE(confirm(QStringLiteral("TIPO"), 0, QStringLiteral("um")));
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages()[0].startsWith(QStringLiteral("Não foi possível aplicar o filtro.")));
    EXPECT_EQ(q->filter(), before);
    EXPECT_EQ(ids(), QList<int>({1, 3}));
}

// Runs each test of the suite on Firebird embedded and PostgreSQL, with serverParamName naming
// each instance.
INSTANTIATE_TEST_SUITE_P(Servers, FilterDialogOnServer,
                         ::testing::Values(Server::FirebirdEmbedded, Server::Postgres),
                         vztest::serverParamName);
