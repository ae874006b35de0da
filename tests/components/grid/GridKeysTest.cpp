#include "GridTestUtil.h"

#include "platform/ui/Dialogs.h"

#include <QDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace gridtest;

// The data keys of the grid: Insert, Esc, Down past the last record, Up from an untouched new
// record, Ctrl+Delete with its question.
TEST(GridKeys, InsertAppendCancelAndDelete)
{
    Grid g(fiveCustomers());
    g->setFocus();
    g->setCurrentIndex(g.index(1, "NOME"));
    QTest::keyClick(g.grid.get(), Qt::Key_Insert);
    EXPECT_EQ(g.table->state(), DataSetState::dsInsert);
    EXPECT_EQ(g->model()->rowCount(), 6);
    QTest::keyClick(g.grid.get(), Qt::Key_Escape);
    EXPECT_EQ(g.table->state(), DataSetState::dsBrowse);
    EXPECT_EQ(g->model()->rowCount(), 5);

    // Down on the last record appends; Down again on the untouched new record does nothing;
    // Up drops it.
    g.table->last();
    QApplication::processEvents();
    QTest::keyClick(g.grid.get(), Qt::Key_Down);
    EXPECT_EQ(g.table->state(), DataSetState::dsInsert);
    EXPECT_EQ(g->model()->rowCount(), 6);
    QTest::keyClick(g.grid.get(), Qt::Key_Down);
    EXPECT_EQ(g->model()->rowCount(), 6);
    QTest::keyClick(g.grid.get(), Qt::Key_Up);
    EXPECT_EQ(g.table->state(), DataSetState::dsBrowse);
    EXPECT_EQ(g.table->recordCount(), 5);
    // Down in the middle only moves.
    g.table->first();
    QApplication::processEvents();
    QTest::keyClick(g.grid.get(), Qt::Key_Down);
    EXPECT_EQ(g.table->recNo(), 2);
    EXPECT_EQ(g.table->state(), DataSetState::dsBrowse);

    // Ctrl+Delete asks first; Cancel keeps the record, OK deletes it.
    vz::ui::ScriptedDialogs dialogs;
    dialogs.buttons = {QMessageBox::Cancel, QMessageBox::Ok};
    QTest::keyClick(g.grid.get(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(g.table->recordCount(), 5);
    QTest::keyClick(g.grid.get(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(g.table->recordCount(), 4);
    EXPECT_EQ(column(*g.table, "NOME"), QStringList({"Eva", "Caio", "Bia", "Davi"}));
    EXPECT_EQ(dialogs.messages(), QStringList({"Excluir registro?", "Excluir registro?"}));
    // Without the confirmation option it deletes at once.
    g->setOptions(g->Options() & ~TGridOptions(dgConfirmDelete));
    QTest::keyClick(g.grid.get(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(g.table->recordCount(), 3);
    EXPECT_EQ(dialogs.messages().size(), 2);
}

TEST(GridKeys, ReadOnlyGridOrDatasetWritesNothing)
{
    for (int variant = 0; variant < 3; ++variant) {
        Grid g(fiveCustomers());
        if (variant == 0) g->setReadOnly(true);
        if (variant == 1) g.table->setReadOnly(true);
        if (variant == 2) g->setOptions(g->Options() & ~TGridOptions(dgEditing));
        vz::ui::ScriptedDialogs dialogs;
        dialogs.buttons = {QMessageBox::Ok};
        g->setFocus();
        g.table->last();
        QApplication::processEvents();
        QTest::keyClick(g.grid.get(), Qt::Key_Insert);
        QTest::keyClick(g.grid.get(), Qt::Key_Down);
        EXPECT_EQ(g.table->state(), DataSetState::dsBrowse) << variant;
        EXPECT_EQ(g.table->recordCount(), 5) << variant;
        QTest::keyClick(g.grid.get(), Qt::Key_Delete, Qt::ControlModifier);
        EXPECT_EQ(g.table->recordCount(), variant == 2 ? 4 : 5) << variant;
    }
}

namespace {

// A window with an edit before the grid and two buttons after it, shown and active.
struct Window {
    QDialog w;
    QLineEdit* before;
    Grid g;
    QPushButton* avancar;
    QPushButton* fechar;
    explicit Window(std::unique_ptr<MemTable> t) : g(std::move(t))
    {
        auto* layout = new QVBoxLayout(&w);
        before = new QLineEdit(&w);
        before->setObjectName("edtAntes");
        layout->addWidget(before);
        g.grid->setParent(&w);
        g.grid->setObjectName("DBGrid");
        layout->addWidget(g.grid.get());
        avancar = new QPushButton("Avançar", &w);
        avancar->setObjectName("btnAvancar");
        avancar->setAutoDefault(false);
        fechar = new QPushButton("Fechar", &w);
        fechar->setObjectName("btnFechar");
        fechar->setAutoDefault(false);
        layout->addWidget(avancar);
        layout->addWidget(fechar);
        w.resize(600, 400);
        w.show();
        w.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
    }
    QString focus() const
    {
        return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : "-";
    }
    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier) const
    {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(k), mods);
        QApplication::processEvents();
    }
};

} // namespace

// The keyboard can leave the grid: Ctrl+Tab forward and Shift+Tab (or Ctrl+Shift+Tab) back from
// any cell, Tab from the last cell; inside, Tab goes from cell to cell; Esc with nothing to give
// up goes on to the window.
TEST(GridKeys, FocusLeavesTheGridByKeyboard)
{
    const struct {
        const char* what;
        int row;
        const char* field;
        int key;
        Qt::KeyboardModifiers mods;
        const char* focus;
    } cases[] = {
        {"Tab moves to the next cell", 0, "ID", Qt::Key_Tab, Qt::NoModifier, "DBGrid"},
        {"Tab on the last cell leaves", 4, "OBS", Qt::Key_Tab, Qt::NoModifier, "btnAvancar"},
        {"Ctrl+Tab leaves forward", 1, "NOME", Qt::Key_Tab, Qt::ControlModifier, "btnAvancar"},
        {"Shift+Tab leaves back", 2, "VALOR", Qt::Key_Backtab, Qt::ShiftModifier, "edtAntes"},
        {"Ctrl+Shift+Tab leaves back", 2, "VALOR", Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier,
         "edtAntes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Window win(fiveCustomers());
        win.g->setFocus();
        win.g->setCurrentIndex(win.g.index(c.row, c.field));
        win.key(c.key, c.mods);
        EXPECT_EQ(win.focus(), c.focus);
    }
    { // Tab walks the cells; from the grid the buttons are reached and Enter presses them.
        Window win(fiveCustomers());
        win.g->setFocus();
        win.g->setCurrentIndex(win.g.index(0, "ID"));
        win.key(Qt::Key_Tab);
        EXPECT_EQ(win.g->currentIndex(), win.g.index(0, "NOME"));
        win.key(Qt::Key_Tab, Qt::ControlModifier);
        win.key(Qt::Key_Tab);
        EXPECT_EQ(win.focus(), "btnFechar");
    }
    { // Esc with nothing pending reaches the window (a dialog closes).
        Window win(fiveCustomers());
        win.g->setFocus();
        win.g->setCurrentIndex(win.g.index(1, "NOME"));
        win.key(Qt::Key_Escape);
        EXPECT_FALSE(win.w.isVisible());
    }
    { // Esc on a pending change gives it up and stays.
        Window win(fiveCustomers());
        win.g->setFocus();
        win.g->setCurrentIndex(win.g.index(1, "NOME"));
        win.g.table->edit();
        win.g.table->fieldByName("NOME")->setAsString("Outra");
        win.key(Qt::Key_Escape);
        EXPECT_TRUE(win.w.isVisible());
        EXPECT_EQ(win.g.table->state(), DataSetState::dsBrowse);
        EXPECT_EQ(win.focus(), "DBGrid");
    }
    { // From an open cell editor Ctrl+Tab keeps the typed text and leaves.
        Window win(fiveCustomers());
        win.g->setFocus();
        win.g->setCurrentIndex(win.g.index(1, "NOME"));
        win.key(Qt::Key_F2);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, "Bianca");
        win.key(Qt::Key_Tab, Qt::ControlModifier);
        EXPECT_EQ(win.focus(), "btnAvancar");
        EXPECT_EQ(win.g.table->fieldByName("NOME")->asString(), "Bianca");
    }
    { // Window shortcuts on Ctrl+Tab and Ctrl+Shift+Tab (the main window's way between screens)
        // take neither key from the grid nor from its open editor.
        Window win(fiveCustomers());
        int atalhos = 0;
        for (const QKeySequence s :
             {QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab)})
            QObject::connect(new QShortcut(s, &win.w), &QShortcut::activated, [&atalhos] { ++atalhos; });
        win.g->setFocus();
        win.g->setCurrentIndex(win.g.index(1, "NOME"));
        win.key(Qt::Key_Tab, Qt::ControlModifier);
        EXPECT_EQ(win.focus(), "btnAvancar");
        win.g->setFocus();
        win.key(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(win.focus(), "edtAntes");
        win.g->setFocus();
        win.key(Qt::Key_F2);
        ASSERT_NE(qobject_cast<QLineEdit*>(QApplication::focusWidget()), nullptr);
        win.key(Qt::Key_Tab, Qt::ControlModifier);
        EXPECT_EQ(win.focus(), "btnAvancar");
        EXPECT_EQ(atalhos, 0);
    }
}

// A currency cell takes back the text it shows ("1.500,00"); a refusal names the column by its
// title.
TEST(GridKeys, CurrencyCellTakesItsShownTextAndRefusalsNameTheTitle)
{
    auto t = std::make_unique<MemTable>("CDSValores");
    t->addFieldDef("Codigo", FieldType::ftString, 10);
    t->addFieldDef("Preco", FieldType::ftCurrency);
    t->createDataSet();
    t->appendRecord({Value("001"), Value(1500.0)});
    t->first();
    Grid g(std::move(t), false);
    g->AddColumn("Codigo", "Código");
    g->AddColumn("Preco", "Preço");
    g->setDataSet(g.table.get());
    QApplication::processEvents();
    vz::ui::ScriptedDialogs dialogs;
    const QModelIndex cell = g.index(0, "Preco");
    EXPECT_EQ(cell.data(Qt::EditRole).toString(), "1.500,00");
    for (const char* typed : {"1.500,00", "R$ 2.500,50", "3.000", "3000,25"}) {
        SCOPED_TRACE(typed);
        EXPECT_TRUE(g->model()->setData(cell, QString::fromUtf8(typed)));
    }
    g.table->post();
    EXPECT_DOUBLE_EQ(g.table->fieldByName("Preco")->asFloat(), 3000.25);
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(" / ").toStdString();

    EXPECT_FALSE(g->model()->setData(cell, QStringLiteral("1.50,0")));
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(
        dialogs.messages().first().contains(QString::fromUtf8("'1.50,0' não é um valor numérico válido")));
    EXPECT_TRUE(dialogs.messages().first().contains(QString::fromUtf8("'Preço'")))
        << dialogs.messages().first().toStdString();
    EXPECT_FALSE(dialogs.messages().first().contains("'Preco'"));
}

// A refused cell in a child window of the main window: after the real message box the focus is in
// that grid and its child window stays active; the next keys never reach another child window
// (the order screen's "Até" behind the wizard).
TEST(GridKeys, AfterARefusalTheFocusStaysInTheGridsChildWindow)
{
    QMdiArea area;
    area.resize(900, 500);
    auto* pedidos = new QWidget;
    auto* ate = new QLineEdit(pedidos);
    ate->setObjectName("Ate");
    (new QVBoxLayout(pedidos))->addWidget(ate);
    QMdiSubWindow* swPedidos = area.addSubWindow(pedidos);

    auto t = std::make_unique<MemTable>("CDSValores");
    t->addFieldDef("NRFAIXA", FieldType::ftInteger);
    t->addFieldDef("VLRMIN", FieldType::ftCurrency);
    t->createDataSet();
    t->appendRecord({Value(1), Value(10.0)});
    t->first();
    auto* assistente = new QWidget;
    auto* grade = new TVZDBGrid(assistente);
    grade->AddColumn("NRFAIXA", "Faixa");
    grade->AddColumn("VLRMIN", "Valor Min.");
    grade->setDataSet(t.get());
    (new QVBoxLayout(assistente))->addWidget(grade);
    QMdiSubWindow* swAssistente = area.addSubWindow(assistente);
    area.show();
    area.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&area));
    swPedidos->show();
    swAssistente->show();
    area.setActiveSubWindow(swAssistente);
    grade->setFocus();
    grade->setCurrentIndex(grade->model()->index(0, grade->ModelColumnOf(grade->GetColumn("VLRMIN"))));
    QTest::keyClick(grade, Qt::Key_F2);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, "1,500,00");

    vz::ui::QtDialogService qt;
    vz::ui::DialogService* antes = vz::ui::SetDialogs(&qt);
    QString mensagem;
    QTimer fecha;
    fecha.setInterval(10);
    QObject::connect(&fecha, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        mensagem = box->text();
        box->button(QMessageBox::Ok)->click();
    });
    fecha.start();
    QTest::keyClick(editor, Qt::Key_Return);
    for (int i = 0; i < 50 && mensagem.isEmpty(); ++i) QTest::qWait(10);
    fecha.stop();
    vz::ui::SetDialogs(antes);
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    EXPECT_TRUE(mensagem.contains(QString::fromUtf8("'Valor Min.'"))) << mensagem.toStdString();
    EXPECT_EQ(area.activeSubWindow(), swAssistente);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_TRUE(QApplication::focusWidget() == grade || grade->isAncestorOf(QApplication::focusWidget()))
        << QApplication::focusWidget()->objectName().toStdString();
    QTest::keyClicks(QApplication::focusWidget(), "R$ 2.345,67");
    EXPECT_EQ(ate->text(), "");
    EXPECT_DOUBLE_EQ(t->fieldByName("VLRMIN")->asFloat(), 10.0);
}
