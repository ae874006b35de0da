// Enter-key navigation on a window of mixed controls shown off-screen, keys sent as a user types
// them: Return moving on, controls it passes over, controls keeping their Return, numeric + and
// F4 opening the search button beside the edit, and the date letters.
#include "components/enterkey/QKEnter.h"
#include "components/dateedit/VZDateEdit.h"
#include "components/grid/VZDBGrid.h"
#include "components/lookupedit/VZEditGridPesquisa.h"
#include "components/search/FrmCpoBusca.h"
#include "components/search/Pesquisa.h"
#include "platform/data/MemTable.h"
#include "platform/ui/FieldLinks.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace vz;

namespace {

// Records the keys a widget receives.
struct KeyLog : QObject {
    // Key codes in arrival order, duplicates kept, so a test can tell a key that was replaced from
    // one that was sent in addition.
    QList<int> keys;
    // Only records KeyPress events; other event types pass without a trace.
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress) keys << static_cast<QKeyEvent*>(e)->key();
        // Returning false lets every event go on to the widget, so the filter watches the keys
        // without changing what the widget does with them.
        return false;
    }
};

// A QLineEdit of a class of its own: not in the list.
class TOtherEdit : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;
};

// Key clicks are sent to the focus widget, which needs an active window. A false result, when the
// window did not become active in time, lets the caller's ASSERT stop the test before any key is
// sent.
bool activate(QWidget& w)
{
    w.show();
    w.activateWindow();
    return QTest::qWaitForWindowActive(&w);
}

// Sends the key to whatever widget has the focus at that moment, as a typed key would arrive, so
// the focus moves made by earlier keys decide the target.
void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QWidget* f = QApplication::focusWidget();
    // A gtest ASSERT inside a void helper returns only from this function: the failure is recorded
    // and the key is skipped, but the test goes on.
    ASSERT_NE(f, nullptr);
    QTest::keyClick(f, Qt::Key(key), mods);
}

QString focusName()
{
    QWidget* f = QApplication::focusWidget();
    // The placeholder keeps focus-order lists comparable when nothing has the focus, instead of
    // dereferencing a null pointer.
    return f ? f->objectName() : QStringLiteral("<none>");
}

// Creates a child owned by its Qt parent, named for focusName() and findChild(), with a fixed
// geometry. The search-button tests depend on these exact positions.
template <class W>
W* add(QWidget* parent, const char* name, int x, int y, int w = 100, int h = 22)
{
    auto* c = new W(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setGeometry(x, y, w, h);
    return c;
}

// Each test runs with a component installed in SetUp. Because the fixture owns it through
// unique_ptr, reset() removes it in the middle of a test.
class EnterKey : public ::testing::Test {
protected:
    void SetUp() override { enter.reset(TQKEnter::Install(nullptr)); }
    // SearchScreen installs a ModalRunner lambda that captures the screen itself. Clearing it here
    // keeps a later test from calling into a destroyed screen.
    void TearDown() override { TPesquisa::ModalRunner = nullptr; }
    std::unique_ptr<TQKEnter> enter;
};

} // namespace

// For each widget, the test checks the class name derived from it and then whether that name is in
// the main-window list. A fresh TQKEnter is used per case, so no state carries over from one case
// to the next.
TEST(EnterKeyNames, ControlClassNamesAndTheMainWindowList)
{
    QWidget w;
    // A QLineEdit with an input mask is expected to report TMaskEdit rather than TEdit.
    auto* masked = new QLineEdit(&w);
    masked->setInputMask(QStringLiteral("99.999"));
    auto* declared = new QLineEdit(&w);
    // A name declared with SetControlClass takes the place of the one derived from the widget's
    // type.
    TQKEnter::SetControlClass(declared, QStringLiteral("TDBDateEdit"));
    auto* table = new QTableWidget(2, 2, &w);
    // A line edit shown inside a grid cell (as an item editor is).
    table->setCellWidget(1, 1, new QLineEdit);
    // The widget is read back from the table because the table reparents it. It is expected to be
    // named TInplaceEdit and to be unlisted, unlike a plain line edit.
    QWidget* inplace = table->cellWidget(1, 1);

    const struct {
        QWidget* widget;
        const char* name;
        bool listed;
    } cases[] = {
        {new QLineEdit(&w), "TEdit", true},
        {masked, "TMaskEdit", true},
        {new TVZDateEdit(&w), "TDateEdit", true},
        {declared, "TDBDateEdit", true},
        {new QComboBox(&w), "TComboBox", true},
        {new QCheckBox(&w), "TCheckBox", true},
        {new TVZDBGrid(&w), "TVZDBGrid", true},
        {new TVZEditGridPesquisa(&w), "TVZEditGridPesquisa", true},
        {new QPlainTextEdit(&w), "TMemo", false},
        {new QGroupBox(&w), "TGroupBox", false},
        {new TPesquisa(&w), "TPesquisa", false},
        {new TOtherEdit(&w), "TOtherEdit", false},
        {table, "TStringGrid", false},
        {inplace, "TInplaceEdit", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TQKEnter::ControlClassName(c.widget), QString::fromLatin1(c.name));
        TQKEnter k;
        // The list is set per instance, so ClassListed() depends on the list given to that object.
        k.setClassList(TQKEnter::MenuClassList());
        EXPECT_EQ(k.ClassListed(TQKEnter::ControlClassName(c.widget)), c.listed);
    }

    const QStringList list = TQKEnter::MenuClassList();
    // The count includes duplicates: TDBGrid appears twice, so 21 entries hold fewer distinct
    // names.
    EXPECT_EQ(list.size(), 21);
    EXPECT_EQ(list.count(QStringLiteral("TDBGrid")), 2);
    TQKEnter k;
    k.setClassList({QStringLiteral("TEdit")});
    // Matching ignores case but needs the whole name: "TEdit2" is not matched by a "TEdit" entry,
    // and an empty name is never listed.
    EXPECT_TRUE(k.ClassListed(QStringLiteral("tedit")));
    EXPECT_TRUE(k.ClassListed(QStringLiteral("TEDIT")));
    EXPECT_FALSE(k.ClassListed(QStringLiteral("TEdit2")));
    EXPECT_FALSE(k.ClassListed(QString()));
}

// LetterDate gives one day for H (today), I (first of the month) and F (last of the month), in
// either case. For a range letter such as M it gives an invalid QDate.
TEST(EnterKeyDates, LettersGiveTheDayOrTheRange)
{
    // The fixed day makes every expected date below exact; the S rows show that 2026-12-16 lies in
    // the Monday-to-Sunday week of 14 to 20 December.
    const QDate wednesday(2026, 12, 16);
    const struct {
        QDate today;
        char letter;
        QDate day;
    } days[] = {
        {wednesday, 'H', {2026, 12, 16}},    {wednesday, 'I', {2026, 12, 1}},
        {wednesday, 'F', {2026, 12, 31}},    {{2028, 2, 10}, 'F', {2028, 2, 29}}, // leap year
        {{2026, 2, 10}, 'f', {2026, 2, 28}}, {wednesday, 'M', {}},
    };
    for (const auto& c : days) {
        SCOPED_TRACE(std::string(1, c.letter) + " " + c.today.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(TQKEnter::LetterDate(QChar::fromLatin1(c.letter), c.today), c.day);
    }

    // LetterRange gives a pair: M for the month, S for the Monday-to-Sunday week, A for the year.
    // A day letter such as H gives two invalid dates.
    const struct {
        QDate today;
        char letter;
        QDate first, last;
    } ranges[] = {
        {wednesday, 'M', {2026, 12, 1}, {2026, 12, 31}},
        {{2026, 4, 30}, 'm', {2026, 4, 1}, {2026, 4, 30}},
        {wednesday, 'S', {2026, 12, 14}, {2026, 12, 20}},
        {{2026, 12, 14}, 'S', {2026, 12, 14}, {2026, 12, 20}}, // Monday
        {{2026, 12, 20}, 'S', {2026, 12, 14}, {2026, 12, 20}}, // Sunday
        {{2026, 12, 31}, 's', {2026, 12, 28}, {2027, 1, 3}},   // across the year
        {{2026, 7, 5}, 'A', {2026, 1, 1}, {2026, 12, 31}},
        {wednesday, 'H', {}, {}},
    };
    for (const auto& c : ranges) {
        SCOPED_TRACE(std::string(1, c.letter) + " " + c.today.toString(Qt::ISODate).toStdString());
        const auto [first, last] = TQKEnter::LetterRange(QChar::fromLatin1(c.letter), c.today);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(last, c.last);
    }
}

// Seven Returns from Edt1 are expected to pass over the disabled and the hidden edit but stop at
// the read-only one. The memo keeps its Return, so the last two entries are both MemoObs.
TEST_F(EnterKey, ReturnMovesOnPastDisabledAndHiddenControls)
{
    QWidget w;
    w.resize(600, 500);
    auto* e1 = add<QLineEdit>(&w, "Edt1", 10, 10);
    auto* off = add<QLineEdit>(&w, "EdtDesabilitado", 10, 40);
    off->setEnabled(false);
    auto* hidden = add<QLineEdit>(&w, "EdtOculto", 10, 70);
    auto* ro = add<QLineEdit>(&w, "EdtSomenteLeitura", 10, 100);
    ro->setReadOnly(true);
    add<QComboBox>(&w, "CbTipo", 10, 130);
    add<QCheckBox>(&w, "ChkAtivo", 10, 160);
    add<TVZDateEdit>(&w, "EdtData", 10, 190);
    add<TVZEditGridPesquisa>(&w, "EdtCliente", 10, 220);
    auto* memo = add<QPlainTextEdit>(&w, "MemoObs", 10, 250, 200, 60);
    ASSERT_TRUE(activate(w));
    // The edit is hidden only after the window is shown, so it is an invisible child of a visible
    // window when Return passes over it.
    hidden->hide();

    QStringList returned;
    QObject::connect(e1, &QLineEdit::returnPressed, [&] { returned << QStringLiteral("Edt1"); });
    e1->setFocus();
    QStringList order{focusName()};
    for (int i = 0; i < 7; ++i) {
        press(Qt::Key_Return);
        order << focusName();
    }
    EXPECT_EQ(order, (QStringList{"Edt1", "EdtSomenteLeitura", "CbTipo", "ChkAtivo", "EdtData", "EdtCliente",
                                  "MemoObs", "MemoObs"}));
    // returnPressed never fired because the edit received a different key instead of Return, as
    // the grid test below records.
    EXPECT_TRUE(returned.isEmpty()); // the edit never saw its Return
    // The memo keeps its Return: a line break.
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("\n"));

    // Shift+Return goes back like Shift+Tab; the keypad's Enter moves on like Return.
    ro->setFocus();
    // Going back from EdtSomenteLeitura also passes over the disabled and hidden edits and lands
    // on Edt1.
    press(Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(focusName(), QStringLiteral("Edt1"));
    press(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(focusName(), QStringLiteral("EdtSomenteLeitura"));
}

// TOtherEdit's class name is not in the list, so Return is expected to reach it unchanged:
// returnPressed fires once and the focus stays.
TEST_F(EnterKey, UnlistedControlsAndGridsGetTheirReturn)
{
    QWidget w;
    w.resize(600, 500);
    auto* other = add<TOtherEdit>(&w, "EdtOutro", 10, 10);
    auto* grid = add<TVZDBGrid>(&w, "DBGrid1", 10, 40, 300, 120);
    auto* table = add<QTableWidget>(&w, "Tabela", 10, 170, 300, 120);
    add<QLineEdit>(&w, "EdtFim", 10, 300);
    ASSERT_TRUE(activate(w));

    int returned = 0;
    QObject::connect(other, &QLineEdit::returnPressed, [&] { ++returned; });
    other->setFocus();
    press(Qt::Key_Return);
    EXPECT_EQ(returned, 1);
    EXPECT_EQ(focusName(), QStringLiteral("EdtOutro"));

    // The data grid is listed: Return reaches it as Tab, so it never confirms anything.
    KeyLog gridKeys, tableKeys;
    // The filters sit on the grid and the table themselves, which are the focus widgets there, so
    // they record the key after any conversion.
    grid->installEventFilter(&gridKeys);
    table->installEventFilter(&tableKeys);
    grid->setFocus();
    press(Qt::Key_Return);
    // Only Tab is recorded: Return was replaced, not sent alongside.
    EXPECT_EQ(gridKeys.keys, QList<int>{Qt::Key_Tab});
    // A plain table is not listed and gets Return itself.
    table->setFocus();
    press(Qt::Key_Return);
    EXPECT_EQ(tableKeys.keys, QList<int>{Qt::Key_Return});

    // Without the component every control has its Return again.
    enter.reset();
    auto* e = w.findChild<QLineEdit*>(QStringLiteral("EdtFim"));
    int fim = 0;
    QObject::connect(e, &QLineEdit::returnPressed, [&] { ++fim; });
    e->setFocus();
    press(Qt::Key_Return);
    EXPECT_EQ(fim, 1);
    EXPECT_EQ(focusName(), QStringLiteral("EdtFim"));
}

// OnMessage receives the receiver, the event and a handled flag; setting the flag is expected to
// stop the key from reaching the control.
TEST_F(EnterKey, OnMessageSeesTheChangedKeyAndMayHandleIt)
{
    QWidget w;
    w.resize(300, 200);
    auto* e1 = add<QLineEdit>(&w, "Edt1", 10, 10);
    add<QLineEdit>(&w, "Edt2", 10, 40);
    ASSERT_TRUE(activate(w));
    QList<int> seen;
    bool swallowX = true;
    enter->OnMessage = [&](QObject* r, QEvent* ev, bool& handled) {
        // The check on type and receiver keeps each key counted once, at the focused edit, and
        // ignores any other events passed to the callback.
        if (ev->type() != QEvent::KeyPress || r != QApplication::focusWidget()) return;
        const int key = static_cast<QKeyEvent*>(ev)->key();
        seen << key;
        if (key == Qt::Key_X && swallowX) handled = true;
    };
    e1->setFocus();
    press(Qt::Key_X);
    // The first X was swallowed, so nothing was typed.
    EXPECT_EQ(e1->text(), QString());
    swallowX = false;
    press(Qt::Key_X);
    EXPECT_EQ(e1->text(), QStringLiteral("x"));
    press(Qt::Key_Return);
    // The third key is seen as Tab: the callback gets the key after Return has been converted, and
    // leaving it unhandled still moves the focus to Edt2.
    EXPECT_EQ(seen, (QList<int>{Qt::Key_X, Qt::Key_X, Qt::Key_Tab}));
    EXPECT_EQ(focusName(), QStringLiteral("Edt2"));
}

namespace {

// A window with an edit at (100, 50), 120 x 22, and search buttons placed around it; records
// which button's search opened.
struct SearchScreen {
    // The parent window; the panel, the edits and the buttons are its children and die with it.
    QWidget w;
    QWidget* panel;
    QLineEdit* edit;
    // Object names of the buttons whose search was run, in order; an entry per F4 or keypad + that
    // opened one.
    QStringList opened;

    // The edit's right edge is at 220 and its top at 50 in panel coordinates. EdtNome, 100 pixels
    // lower, gives a second edit for buttons placed beside it.
    SearchScreen()
    {
        w.resize(600, 400);
        panel = add<QWidget>(&w, "PnlFiltro", 0, 0, 600, 300);
        edit = add<QLineEdit>(panel, "EdtCodigo", 100, 50, 120, 22);
        add<QLineEdit>(panel, "EdtNome", 100, 150, 120, 22);
        // The runner replaces the modal search form, so no dialog opens and the focus stays put.
        // It only records which button the form was made for, or "?" when there is none.
        TPesquisa::ModalRunner = [this](TfrmCpoBusca& form) {
            opened << (form.fPesquisa ? form.fPesquisa->objectName() : QStringLiteral("?"));
        };
    }
    // Buttons are 22 pixels high, and 22 wide unless a width is given.
    TPesquisa* button(QWidget* parent, const char* name, int x, int y, int width = 22)
    {
        return add<TPesquisa>(parent, name, x, y, width, 22);
    }
};

} // namespace

// Tracing the cases shows the tolerances. A vertical offset of up to 2 opens the search and 3 does
// not. A gap of up to 4 after the edit's right edge at 220 opens it and 5 does not. A button
// overlapping the edit opens it unless its right edge is exactly 5 past 220: x 203 gives an edge
// at 225 and nothing opens, while x 204 gives 226 and the search opens.
TEST_F(EnterKey, F4OpensTheSearchButtonBesideTheEdit)
{
    // Button placed relative to the edit's right edge (220) and top (50).
    const struct {
        const char* what;
        int dx, dy, width;
        bool opens;
    } cases[] = {
        {"2 lower, 3 right", 3, 2, 22, true},
        {"3 lower", 3, 3, 22, false},
        {"2 higher", 3, -2, 22, true},
        {"3 higher", 3, -3, 22, false},
        {"4 right", 4, 0, 22, true},
        {"5 right", 5, 0, 22, false},
        {"overlapping the edit", -10, 0, 22, true},
        {"right edge 5 past the edit", -17, 0, 22, false},
        {"right edge 6 past the edit", -16, 0, 22, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new screen per case, so buttons from earlier cases cannot qualify.
        SearchScreen s;
        s.button(s.panel, "BtnBusca", 220 + c.dx, 50 + c.dy, c.width);
        ASSERT_TRUE(activate(s.w));
        s.edit->setFocus();
        press(Qt::Key_F4);
        EXPECT_EQ(s.opened, c.opens ? QStringList{"BtnBusca"} : QStringList{});
        // The focus stays on the edit because the runner shows no form.
        EXPECT_EQ(focusName(), QStringLiteral("EdtCodigo"));
    }
}

TEST_F(EnterKey, F4ChoosesAmongButtonsByParentNameAndOrder)
{
    { // Another parent of the same name counts; the last qualifying button opens.
        SearchScreen s;
        // The twin panel has the same name as the edit's panel. Its button at (222, 50) is in the
        // twin's own coordinates, 300 pixels lower on the window, yet it qualifies. This shows
        // that parents are matched by name and positions compared within each parent.
        auto* twin = add<QWidget>(&s.w, "PnlFiltro", 0, 300, 600, 100);
        s.button(s.panel, "BtnPrimeiro", 222, 50);
        s.button(twin, "BtnGemeo", 222, 50);
        ASSERT_TRUE(activate(s.w));
        s.edit->setFocus();
        press(Qt::Key_F4);
        // Both buttons qualify; the one created last is the one expected to open.
        EXPECT_EQ(s.opened, QStringList{"BtnGemeo"});
    }
    { // A parent of another name does not; nor a button beside another edit.
        SearchScreen s;
        auto* other = add<QWidget>(&s.w, "PnlOutro", 0, 300, 600, 100);
        // Same offset from the edit as a qualifying button, but under a parent of another name.
        s.button(other, "BtnOutro", 222, 50);
        // BtnNome lines up with EdtNome at y 150, not with the focused EdtCodigo at y 50.
        s.button(s.panel, "BtnNome", 222, 150);
        ASSERT_TRUE(activate(s.w));
        s.edit->setFocus();
        press(Qt::Key_F4);
        EXPECT_TRUE(s.opened.isEmpty());
        // From the edit beside it, the button opens.
        s.panel->findChild<QLineEdit*>(QStringLiteral("EdtNome"))->setFocus();
        press(Qt::Key_F4);
        EXPECT_EQ(s.opened, QStringList{"BtnNome"});
    }
    { // An unlisted control opens nothing.
        SearchScreen s;
        // QPlainTextEdit maps to TMemo, which is unlisted, so even a button placed correctly
        // beside it is expected to stay shut.
        auto* memo = add<QPlainTextEdit>(s.panel, "MemoObs", 100, 200, 120, 22);
        s.button(s.panel, "BtnMemo", 222, 200);
        ASSERT_TRUE(activate(s.w));
        memo->setFocus();
        press(Qt::Key_F4);
        EXPECT_TRUE(s.opened.isEmpty());
    }
}

// Keypad + is expected to open the search only while the edit is empty, and to be typed otherwise.
// The main keyboard's + is always typed, and a non-edit control always opens its search.
TEST_F(EnterKey, KeypadPlusOpensTheSearchOnlyFromAnEmptyEdit)
{
    SearchScreen s;
    s.button(s.panel, "BtnBusca", 222, 50);
    // The combo at y 250 has BtnTipo at the qualifying offset (222, 250).
    auto* combo = add<QComboBox>(s.panel, "CbTipo", 100, 250, 120, 22);
    s.button(s.panel, "BtnTipo", 222, 250);
    ASSERT_TRUE(activate(s.w));

    s.edit->setFocus();
    press(Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(s.opened, QStringList{"BtnBusca"});
    // The + that opened the search was swallowed rather than typed.
    EXPECT_EQ(s.edit->text(), QString()); // nothing typed

    s.edit->setText(QStringLiteral("12"));
    press(Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(s.opened, QStringList{"BtnBusca"});
    EXPECT_EQ(s.edit->text(), QStringLiteral("12+"));

    // The main keyboard's + is typed even in an empty edit.
    s.edit->clear();
    press(Qt::Key_Plus);
    EXPECT_EQ(s.edit->text(), QStringLiteral("+"));
    // Still the single entry from the first keypad +.
    EXPECT_EQ(s.opened.size(), 1);

    // A control that is no edit always opens its search.
    combo->setFocus();
    press(Qt::Key_Plus, Qt::KeypadModifier);
    // The combo has text-like content of its own, yet its keypad + opens BtnTipo.
    EXPECT_EQ(s.opened, (QStringList{"BtnBusca", "BtnTipo"}));
}

TEST_F(EnterKey, LettersFillDateEdits)
{
    const QDate today(2026, 12, 16); // a Wednesday
    // Replacing the clock makes every expected date exact; the dates are written as dd/MM/yyyy.
    enter->Today = [today] { return today; };
    QWidget w;
    w.resize(600, 400);
    auto* data = add<TVZDateEdit>(&w, "EdtData", 10, 10);
    // A plain QLineEdit declared as TDBDateEdit is expected to take the day letters, but M, a
    // range letter, is typed as "m".
    auto* dbData = add<QLineEdit>(&w, "EdtDataCampo", 10, 40);
    TQKEnter::SetControlClass(dbData, QStringLiteral("TDBDateEdit"));
    auto* edit = add<QLineEdit>(&w, "EdtTexto", 10, 70);
    ASSERT_TRUE(activate(w));

    const struct {
        QLineEdit* target;
        int key;
        Qt::KeyboardModifiers mods;
        const char* text;
    } cases[] = {
        {data, Qt::Key_H, Qt::NoModifier, "16/12/2026"},
        {data, Qt::Key_I, Qt::ShiftModifier, "01/12/2026"},
        {data, Qt::Key_F, Qt::NoModifier, "31/12/2026"},
        {dbData, Qt::Key_H, Qt::NoModifier, "16/12/2026"},
        {dbData, Qt::Key_F, Qt::ShiftModifier, "31/12/2026"},
        {dbData, Qt::Key_M, Qt::NoModifier, "m"}, // ranges are for the plain date edit only
        {edit, Qt::Key_H, Qt::NoModifier, "h"},
        {edit, Qt::Key_M, Qt::NoModifier, "m"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target->objectName().toStdString() + " " +
                     QKeySequence(c.key).toString().toStdString());
        // Each case starts from an empty edit, so the text checked is exactly what the single key
        // produced.
        c.target->clear();
        c.target->setFocus();
        press(c.key, c.mods);
        EXPECT_EQ(c.target->text(), QString::fromLatin1(c.text));
    }
    // The real clock by default.
    enter->Today = nullptr;
    data->setFocus();
    press(Qt::Key_H);
    EXPECT_TRUE(data->text() == QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")) ||
                data->text() == QDate::currentDate().addDays(-1).toString(QStringLiteral("dd/MM/yyyy")));
}

// With today as 2026-12-16, each range letter fills both date edits of the group box whichever of
// them has the focus. The left edit gets the start and the right edit the end.
TEST_F(EnterKey, RangeLettersFillThePairOfDateEditsOfTheGroupBox)
{
    enter->Today = [] { return QDate(2026, 12, 16); };
    const struct {
        int key;
        const char* start;
        const char* end;
    } ranges[] = {
        {Qt::Key_M, "01/12/2026", "31/12/2026"},
        {Qt::Key_S, "14/12/2026", "20/12/2026"},
        {Qt::Key_A, "01/01/2026", "31/12/2026"},
    };
    for (const auto& r : ranges) {
        SCOPED_TRACE(QKeySequence(r.key).toString().toStdString());
        QWidget w;
        w.resize(600, 400);
        auto* box = add<QGroupBox>(&w, "GbPeriodo", 10, 10, 400, 60);
        auto* ini = add<TVZDateEdit>(box, "EdtIni", 10, 20);
        auto* fim = add<TVZDateEdit>(box, "EdtFim", 150, 20);
        ASSERT_TRUE(activate(w));
        // fim is tried first, so a filled pair cannot come from the previous pass; each pass
        // clears both edits.
        for (TVZDateEdit* from : {fim, ini}) {
            ini->clear();
            fim->clear();
            from->setFocus();
            press(r.key);
            EXPECT_EQ(ini->text(), QString::fromLatin1(r.start));
            EXPECT_EQ(fim->text(), QString::fromLatin1(r.end));
        }
    }

    { // Same left: the edit that does not have the focus starts the range.
        QWidget w;
        w.resize(600, 400);
        auto* box = add<QGroupBox>(&w, "GbPeriodo", 10, 10, 400, 100);
        auto* a = add<TVZDateEdit>(box, "EdtA", 10, 20);
        auto* b = add<TVZDateEdit>(box, "EdtB", 10, 50);
        ASSERT_TRUE(activate(w));
        b->setFocus();
        press(Qt::Key_M);
        EXPECT_EQ(a->text(), QStringLiteral("01/12/2026"));
        EXPECT_EQ(b->text(), QStringLiteral("31/12/2026"));
    }
    { // A third date edit in the box: nothing filled, the letter still swallowed; the same
        // outside a group box.
        QWidget w;
        w.resize(600, 400);
        auto* box = add<QGroupBox>(&w, "GbPeriodo", 10, 10, 500, 60);
        auto* a = add<TVZDateEdit>(box, "EdtA", 10, 20);
        auto* b = add<TVZDateEdit>(box, "EdtB", 150, 20);
        auto* c = add<TVZDateEdit>(box, "EdtC", 300, 20);
        auto* panel = add<QWidget>(&w, "PnlDatas", 10, 100, 500, 60);
        auto* p1 = add<TVZDateEdit>(panel, "EdtP1", 10, 20);
        auto* p2 = add<TVZDateEdit>(panel, "EdtP2", 150, 20);
        ASSERT_TRUE(activate(w));
        for (TVZDateEdit* e : {a, b, c, p1, p2}) e->setText(QStringLiteral("02/03/2020"));
        for (TVZDateEdit* from : {b, p1}) {
            from->setFocus();
            // With the cursor at the start, a letter typed into the edit would change its text, so
            // unchanged text shows that the letter was swallowed.
            from->setCursorPosition(0);
            press(Qt::Key_S);
            for (TVZDateEdit* e : {a, b, c, p1, p2}) EXPECT_EQ(e->text(), QStringLiteral("02/03/2020"));
        }
    }
}

// A date filled by a letter in an edit bound to a field is the user's input: the field takes it
// when the focus moves on; a read-only field keeps its value.
TEST_F(EnterKey, LetterDateReachesTheBoundField)
{
    // 2026-12-16, so F gives 31/12/2026 and H gives 16/12/2026.
    enter->Today = [] { return QDate(2026, 12, 16); };
    data::MemTable t(QStringLiteral("CDSPedido"));
    t.addFieldDef(QStringLiteral("DTEMISSAO"), data::FieldType::ftDate);
    t.addFieldDef(QStringLiteral("DTENTREGA"), data::FieldType::ftDate);
    t.createDataSet();
    // Values are given in field-definition order: DTEMISSAO, then DTENTREGA, both 2020-03-02.
    t.appendRecord({Value(QDate(2020, 3, 2)), Value(QDate(2020, 3, 2))});
    // Positions the table on the single record so that the links show its values.
    t.first();
    // A read-only field, used to show a letter date not being written back.
    t.fieldByName(QStringLiteral("DTENTREGA"))->setReadOnly(true);

    QWidget w;
    w.resize(400, 200);
    auto* emissao = add<QLineEdit>(&w, "EdtEmissao", 10, 10);
    auto* entrega = add<QLineEdit>(&w, "EdtEntrega", 10, 40);
    add<QLineEdit>(&w, "EdtFim", 10, 70);
    // Declared as TDBDateEdit so the date letters apply to these plain edits.
    for (QLineEdit* e : {emissao, entrega}) TQKEnter::SetControlClass(e, QStringLiteral("TDBDateEdit"));
    ui::LineEditLink l1(emissao, &t, QStringLiteral("DTEMISSAO"));
    ui::LineEditLink l2(entrega, &t, QStringLiteral("DTENTREGA"));
    ASSERT_TRUE(activate(w));

    emissao->setFocus();
    press(Qt::Key_F);
    EXPECT_EQ(emissao->text(), QStringLiteral("31/12/2026"));
    // Return both moves the focus on and lets the link store the letter date in the field.
    press(Qt::Key_Return);
    EXPECT_EQ(focusName(), QStringLiteral("EdtEntrega"));
    EXPECT_EQ(t.fieldByName(QStringLiteral("DTEMISSAO"))->asDate(), QDate(2026, 12, 31));
    EXPECT_EQ(emissao->text(), QStringLiteral("31/12/2026"));

    // H fills 16/12/2026 in the edit bound to the read-only field.
    press(Qt::Key_H);
    press(Qt::Key_Return);
    EXPECT_EQ(t.fieldByName(QStringLiteral("DTENTREGA"))->asDate(), QDate(2020, 3, 2));
    // The field kept its date and the edit shows the field's value again, not the letter date.
    EXPECT_EQ(entrega->text(), QStringLiteral("02/03/2020"));
}

#include "QKEnterTest.moc"

// Ctrl+A in a date edit selects its text (it is no date letter), and the date typed then replaces
// it; the other date edit of the group box keeps its date.
TEST_F(EnterKey, CtrlAInADateEditSelectsAndTypingReplaces)
{
    QWidget w;
    w.resize(600, 300);
    auto* box = add<QGroupBox>(&w, "GbRecebimento", 10, 10, 400, 60);
    auto* ini = add<TVZDateEdit>(box, "EdtEmiIni", 10, 20);
    auto* fim = add<TVZDateEdit>(box, "EdtEmiFim", 200, 20);
    ini->setText(QStringLiteral("01/01/2000"));
    fim->setText(QStringLiteral("31/12/2050"));
    ASSERT_TRUE(activate(w));
    // Focuses fim with a mouse click inside the field, as a user would; the point is 30 pixels
    // from its right edge, at mid-height.
    QTest::mouseClick(fim, Qt::LeftButton, Qt::NoModifier, QPoint(fim->width() - 30, fim->height() / 2));
    ASSERT_EQ(focusName(), QStringLiteral("EdtEmiFim"));
    // Ctrl+A is expected to select all of fim's text, not to act as the year letter.
    press(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(fim->selectedText(), QStringLiteral("31/12/2050"));
    // Qt::Key_0 to Qt::Key_9 are consecutive, so adding the digit value gives each digit's key.
    // The edit puts in the slashes itself: 31121999 becomes 31/12/1999.
    for (QChar c : QStringLiteral("31121999")) press(Qt::Key_0 + c.digitValue());
    EXPECT_EQ(fim->text(), QStringLiteral("31/12/1999"));
    // The other edit of the pair is untouched by Ctrl+A and by the typing.
    EXPECT_EQ(ini->text(), QStringLiteral("01/01/2000"));
    // The bare letter still fills the range.
    enter->Today = [] { return QDate(2026, 7, 5); };
    // A bare A with today 2026-07-05 fills the pair with the year 2026.
    press(Qt::Key_A);
    EXPECT_EQ(ini->text(), QStringLiteral("01/01/2026"));
    EXPECT_EQ(fim->text(), QStringLiteral("31/12/2026"));
}

// Return (or the keypad's Enter) on a focused push button presses it, as Space does; a disabled
// one does nothing.
TEST_F(EnterKey, ReturnOnAFocusedButtonPressesIt)
{
    QWidget w;
    w.resize(400, 200);
    auto* edit = add<QLineEdit>(&w, "Edt1", 10, 10);
    auto* avancar = add<QPushButton>(&w, "btnAvancar", 10, 40);
    auto* fechar = add<QPushButton>(&w, "btnFechar", 120, 40);
    ASSERT_TRUE(activate(w));
    QStringList clicked;
    QObject::connect(avancar, &QPushButton::clicked, [&] { clicked << "Avançar"; });
    QObject::connect(fechar, &QPushButton::clicked, [&] { clicked << "Fechar"; });

    edit->setFocus();
    // The push button follows the edit in focus order, so Return moves to it without clicking it.
    press(Qt::Key_Return); // moves on to the button
    EXPECT_EQ(focusName(), QStringLiteral("btnAvancar"));
    EXPECT_TRUE(clicked.isEmpty());
    press(Qt::Key_Return);
    EXPECT_EQ(clicked, QStringList{"Avançar"});
    fechar->setFocus();
    // Keypad Enter and Space each click btnFechar once, giving the two Fechar entries.
    press(Qt::Key_Enter, Qt::KeypadModifier);
    press(Qt::Key_Space);
    EXPECT_EQ(clicked, (QStringList{"Avançar", "Fechar", "Fechar"}));
    // Disabling avancar while it has the focus leaves no enabled button to receive Return, so the
    // count stays at 3.
    fechar->setEnabled(false);
    avancar->setFocus();
    avancar->setEnabled(false);
    press(Qt::Key_Return);
    EXPECT_EQ(clicked.size(), 3);
}

// F4 opens the search button a layout puts right after the edit, whatever spacing the style
// leaves between them; not one placed after another control, nor one on another line.
TEST_F(EnterKey, F4OpensTheSearchButtonALayoutPutsBesideTheEdit)
{
    TPesquisa* opened = nullptr;
    // Records the button the search form was made for, compared by pointer below.
    TPesquisa::ModalRunner = [&](TfrmCpoBusca& form) { opened = qobject_cast<TPesquisa*>(form.fPesquisa); };
    QWidget w;
    w.resize(700, 300);
    auto* grid = new QGridLayout(&w);
    // A row as the order screen builds it: label, code, button, description.
    auto* linha = new QWidget(&w);
    linha->setObjectName(QStringLiteral("pnlRepres"));
    auto* h = new QHBoxLayout(linha);
    // Spacing 10 plus an extra 4 pixels puts the button past the 4-pixel gap the geometry test
    // accepts. A match here therefore comes from the layout placing the button next to the edit,
    // not from distance.
    h->setSpacing(10);
    h->addWidget(new QLabel(QStringLiteral("Representante"), linha));
    auto* codigo = new QLineEdit(linha);
    codigo->setObjectName(QStringLiteral("edtCodRepres"));
    codigo->setFixedWidth(60);
    h->addWidget(codigo);
    h->addSpacing(4);
    auto* pqRepres = new TPesquisa(linha);
    pqRepres->setObjectName(QStringLiteral("PqRepres"));
    h->addWidget(pqRepres);
    auto* descricao = new QLineEdit(linha);
    descricao->setObjectName(QStringLiteral("edtDescRepres"));
    h->addWidget(descricao, 1);
    // The row spans three grid columns so its own horizontal layout decides the positions.
    grid->addWidget(linha, 0, 0, 1, 3);
    // Grid cells: an edit with its button in the next column, and one whose next cell holds
    // another edit before the button.
    auto* cliente = new QLineEdit(&w);
    cliente->setObjectName(QStringLiteral("edtCodCliente"));
    auto* pqCliente = new TPesquisa(&w);
    pqCliente->setObjectName(QStringLiteral("PqCliente"));
    grid->addWidget(cliente, 1, 0);
    grid->addWidget(pqCliente, 1, 1);
    auto* nome = new QLineEdit(&w);
    nome->setObjectName(QStringLiteral("edtNome"));
    auto* meio = new QLineEdit(&w);
    meio->setObjectName(QStringLiteral("edtMeio"));
    grid->addWidget(nome, 2, 0);
    grid->addWidget(meio, 2, 1);
    // An unnamed button placed after edtMeio; the edit two cells to its left, edtNome, is expected
    // not to reach it.
    grid->addWidget(new TPesquisa(&w), 2, 2);
    ASSERT_TRUE(activate(w));
    // Guards the premise of the test: if the style leaves a gap of 4 or less, the case would pass
    // on distance alone.
    ASSERT_GE(pqRepres->x() - (codigo->x() + codigo->width()), 5) << "the layout leaves a gap";

    const struct {
        QLineEdit* edit;
        TPesquisa* opens;
    } cases[] = {{codigo, pqRepres}, {cliente, pqCliente}, {nome, nullptr}, {descricao, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edit->objectName().toStdString());
        opened = nullptr;
        c.edit->setFocus();
        press(Qt::Key_F4);
        EXPECT_EQ(opened, c.opens);
        // SearchBeside is expected to find the same button that F4 opens, or null.
        EXPECT_EQ(TQKEnter::SearchBeside(c.edit), c.opens);
    }
}

// Enter keeps its meaning where it accepts a dialog: in Qt's save and open dialogs the file name
// typed is taken (Return does not move on to the type box), in a dialog with a default button
// that button is pressed; in a dialog without one, Return moves on as everywhere.
TEST_F(EnterKey, ReturnAcceptsTheDialogsWhereItMeansAccept)
{
    // A real folder holds the existing file that the open mode requires.
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    QFile existente(pasta.filePath(QStringLiteral("pedidos.txt")));
    ASSERT_TRUE(existente.open(QIODevice::WriteOnly));
    existente.close();
    const struct {
        const char* nome;
        QFileDialog::AcceptMode modo;
        const char* arquivo;
    } casos[] = {{"save", QFileDialog::AcceptSave, "exportado.txt"},
                 {"open", QFileDialog::AcceptOpen, "pedidos.txt"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        QFileDialog d(nullptr, QStringLiteral("Arquivo"), pasta.path(), QStringLiteral("Texto (*.txt)"));
        // Qt's own widget dialog is used, so its "fileNameEdit" child can be found and typed into.
        d.setOption(QFileDialog::DontUseNativeDialog);
        d.setAcceptMode(c.modo);
        // An open dialog accepts only an existing file, hence pedidos.txt; a save dialog takes any
        // name.
        d.setFileMode(c.modo == QFileDialog::AcceptSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        ASSERT_TRUE(activate(d));
        auto* nome = d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(nome, nullptr);
        nome->setFocus();
        QTest::keyClicks(nome, QString::fromLatin1(c.arquivo));
        press(Qt::Key_Return);
        // Lets the dialog finish handling the Return before result() is read.
        QApplication::processEvents();
        EXPECT_EQ(d.result(), int(QDialog::Accepted)) << "focus on " << focusName().toStdString();
        // Accepting returns the full path of the typed name inside the folder.
        EXPECT_EQ(d.selectedFiles(), QStringList{pasta.filePath(QString::fromLatin1(c.arquivo))});
    }

    for (const bool comPadrao : {true, false}) {
        SCOPED_TRACE(comPadrao ? "default button" : "no default button");
        QDialog d;
        d.resize(300, 120);
        auto* data = add<QLineEdit>(&d, "Edit", 10, 10);
        auto* outro = add<QLineEdit>(&d, "Outro", 10, 40);
        auto* ok = add<QPushButton>(&d, "OK", 10, 80);
        // With autoDefault off, only setDefault decides whether the dialog has a default button.
        ok->setAutoDefault(false);
        ok->setDefault(comPadrao);
        QObject::connect(ok, &QPushButton::clicked, &d, &QDialog::accept);
        ASSERT_TRUE(activate(d));
        data->setFocus();
        // The typed text only fills the edit; what matters is where Return goes next.
        QTest::keyClicks(data, QStringLiteral("31122026"));
        press(Qt::Key_Return);
        QApplication::processEvents();
        if (comPadrao) {
            EXPECT_EQ(d.result(), int(QDialog::Accepted));
        } else {
            // Without a default button the dialog keeps its initial Rejected result and Return
            // moves the focus to the next edit.
            EXPECT_EQ(d.result(), int(QDialog::Rejected));
            EXPECT_EQ(QApplication::focusWidget(), outro);
        }
    }
}
