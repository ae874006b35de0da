// Dialog service: the scripted service records and answers without blocking; the Qt service shows
// real modal boxes and prompts with the given texts and gives back what the user chose.
#include "platform/ui/Dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCalendarWidget>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>

using vz::ui::Dialogs;
using vz::ui::DlgIcon;
using vz::ui::ScriptedDialogs;

namespace {

// Runs `act` on the modal widget once it is up (polling, so a box that never shows fails the
// test instead of hanging it: the poll gives up and closes whatever is modal).
void whenModal(std::function<void(QWidget*)> act)
{
    // The timer has no parent; both ways out stop it and release it with deleteLater, so each call
    // to whenModal cleans up after itself.
    auto* timer = new QTimer;
    // The lambda captures by value and is not mutable, so the try counter lives behind a shared
    // pointer to keep its count between ticks.
    auto tries = std::make_shared<int>(0);
    // The timer is the connection's context object, so the connection goes away when the timer is
    // deleted.
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act, tries] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            // This runs inside the modal's own event loop, while the call that opened it is still
            // blocked.
            act(w);
        } else if (++*tries > 200) {
            // After 200 ticks of 10 ms, about two seconds, polling stops.
            timer->stop();
            timer->deleteLater();
        }
    });
    // The timer must be armed before the blocking dialog call; that call's nested event loop is
    // what fires it.
    timer->start(10);
}

TEST(ScriptedDialogsTest, RecordsEveryRequestAndAnswersFromTheScript)
{
    ScriptedDialogs d;
    // Constructing ScriptedDialogs makes it the service that Dialogs() returns for as long as it
    // lives.
    EXPECT_EQ(&Dialogs(), &d);
    // The plain message at request 3 takes this title.
    vz::ui::SetApplicationTitle(QStringLiteral("VZ Teste"));

    // Answers are consumed in order: No makes the first question return false, and then the queue
    // is empty.
    d.buttons = {QMessageBox::No};
    EXPECT_FALSE(Dialogs().question(QStringLiteral("Pedidos"), QStringLiteral("Enviar?")));
    // Queue empty: a question takes its default (Yes), an information box OK.
    EXPECT_TRUE(Dialogs().question(QStringLiteral("Pedidos"), QStringLiteral("De novo?")));
    Dialogs().error(QStringLiteral("Erro"), QStringLiteral("Falhou"));
    Dialogs().showMessage(QStringLiteral("Texto simples"));
    // An answer that is not one of the box's buttons falls back to the default.
    d.buttons = {QMessageBox::Retry};
    // Retry is neither Ok nor Cancel, so the given default, Cancel, is returned.
    EXPECT_EQ(Dialogs().messageBox(nullptr, "T", "X", DlgIcon::Warning, QMessageBox::Ok | QMessageBox::Cancel,
                                   QMessageBox::Cancel),
              QMessageBox::Cancel);

    // Five requests: two questions, the error, the plain message and the message box.
    ASSERT_EQ(d.requests.size(), 5);
    EXPECT_EQ(d.messages(), QStringList({"Enviar?", "De novo?", "Falhou", "Texto simples", "X"}));
    EXPECT_EQ(d.requests[0].title, "Pedidos");
    EXPECT_EQ(d.requests[0].icon, DlgIcon::Question);
    // A question is recorded with Yes and No as its buttons.
    EXPECT_EQ(d.requests[0].buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(d.requests[2].icon, DlgIcon::Error);
    EXPECT_EQ(d.requests[2].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_EQ(d.requests[3].title, "VZ Teste") << "the plain message carries the application's title";
    EXPECT_EQ(d.requests[3].icon, DlgIcon::None);
}

TEST(ScriptedDialogsTest, ChoosersAndPromptsTakeScriptedAnswersOrCancel)
{
    ScriptedDialogs d;
    // Each chooser call takes one list: openFileName gets the first path of the first list,
    // openFileNames the whole second list, and saveFileName finds the queue empty.
    d.files = {{"/tmp/a.txt"}, {"/tmp/b.txt", "/tmp/c.txt"}};
    EXPECT_EQ(Dialogs().openFileName(nullptr, "Abrir", "/tmp", "*.txt"), "/tmp/a.txt");
    EXPECT_EQ(Dialogs().openFileNames(nullptr, "Abrir", "/tmp", "*.txt"),
              QStringList({"/tmp/b.txt", "/tmp/c.txt"}));
    EXPECT_TRUE(Dialogs().saveFileName(nullptr, "Salvar", "/tmp", "*.pdf").isEmpty())
        << "no answer: cancelled";

    // A string answers OK with that text; nullopt answers Cancel.
    d.prompts = {QStringLiteral("25/12/2024"), std::nullopt};
    QString value = QStringLiteral("01/01/2024");
    EXPECT_TRUE(Dialogs().inputDate(nullptr, "Alterar data de entrega", "Informe a data de entrega", value));
    EXPECT_EQ(value, "25/12/2024");
    EXPECT_FALSE(Dialogs().inputDate(nullptr, "Alterar data de entrega", "Informe a data de entrega", value));
    EXPECT_EQ(value, "25/12/2024") << "cancel leaves the value";
    // The prompt queue is empty by now, so the text prompt is cancelled.
    EXPECT_FALSE(Dialogs().inputText(nullptr, "Nome", "Informe", value));

    // Six requests: three choosers, two date prompts and one text prompt.
    ASSERT_EQ(d.requests.size(), 6);
    EXPECT_EQ(d.requests[0].kind, ScriptedDialogs::Kind::OpenFile);
    // A chooser request keeps the filter in text and the directory in value.
    EXPECT_EQ(d.requests[0].text, "*.txt");
    EXPECT_EQ(d.requests[0].value, "/tmp");
    EXPECT_EQ(d.requests[3].kind, ScriptedDialogs::Kind::Date);
    EXPECT_EQ(d.requests[3].value, "01/01/2024") << "the value passed in is recorded";
    // messages() holds only message boxes, so the six chooser and prompt requests leave it empty.
    EXPECT_TRUE(d.messages().isEmpty());
}

TEST(ScriptedDialogsTest, NestedScriptsRestoreTheOuterOne)
{
    ScriptedDialogs outer;
    {
        // The inner script takes over Dialogs() and hands it back to the outer one when it is
        // destroyed.
        ScriptedDialogs inner;
        Dialogs().information("A", "interno");
        EXPECT_EQ(inner.messages(), QStringList({"interno"}));
    }
    Dialogs().information("A", "externo");
    // The outer record holds only "externo", so what the inner script caught never reached it.
    EXPECT_EQ(outer.messages(), QStringList({"externo"}));
}

TEST(QtDialogServiceTest, MessageBoxShowsTextsAndReturnsTheButtonClicked)
{
    // The Qt service blocks in each box's exec, so whenModal has to be set up before every call.
    vz::ui::QtDialogService qt;
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    whenModal([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        ASSERT_NE(box->button(QMessageBox::No), nullptr);
        // Buttons carry Portuguese labels with '&' mnemonics.
        EXPECT_EQ(box->button(QMessageBox::No)->text(), "&Não");
        EXPECT_EQ(box->button(QMessageBox::Yes)->text(), "&Sim");
        // Clicking No ends the box's loop, and the question returns false.
        box->button(QMessageBox::No)->click();
    });
    const bool yes = qt.question(QStringLiteral("Sair"), QStringLiteral("Deseja continuar?"));
    EXPECT_FALSE(yes);
    EXPECT_EQ(title, "Sair");
    EXPECT_EQ(text, "Deseja continuar?");
    EXPECT_EQ(icon, QMessageBox::Question);

    whenModal([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        icon = box->icon();
        text = box->text();
        box->button(QMessageBox::Ok)->click();
    });
    // The tags come back unchanged as the box's text.
    qt.error(QStringLiteral("Erro"), QStringLiteral("<b>não</b> é HTML"));
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_EQ(text, "<b>não</b> é HTML");
}

TEST(QtDialogServiceTest, DatePromptGivesBackTheTextTypedOnOkOnly)
{
    vz::ui::QtDialogService qt;
    QString shownPrompt, shownValue, caption;
    bool hasCalendar = false;
    whenModal([&](QWidget* w) {
        caption = w->windowTitle();
        // The prompt's parts are found by their object names "Edit", "Calendar", "OK" and
        // "Cancelar"; renaming any of them breaks these tests.
        auto* edit = w->findChild<QLineEdit*>(QStringLiteral("Edit"));
        ASSERT_NE(edit, nullptr);
        shownValue = edit->text();
        EXPECT_EQ(edit->selectedText(), edit->text()) << "the value comes selected";
        // All label texts are concatenated, so the equality below also shows that no other label
        // has text.
        for (QLabel* l : w->findChildren<QLabel*>()) shownPrompt += l->text();
        hasCalendar = w->findChild<QToolButton*>(QStringLiteral("Calendar")) != nullptr;
        edit->setText(QStringLiteral("15/03/2025"));
        w->findChild<QPushButton*>(QStringLiteral("OK"))->click();
    });
    QString value = QStringLiteral("01/02/2025");
    EXPECT_TRUE(qt.inputDate(nullptr, QStringLiteral("Alterar data de entrega"),
                             QStringLiteral("Informe a data de entrega"), value));
    EXPECT_EQ(value, "15/03/2025");
    EXPECT_EQ(caption, "Alterar data de entrega");
    EXPECT_EQ(shownPrompt, "Informe a data de entrega");
    EXPECT_EQ(shownValue, "01/02/2025");
    EXPECT_TRUE(hasCalendar);

    whenModal([&](QWidget* w) {
        w->findChild<QLineEdit*>(QStringLiteral("Edit"))->setText(QStringLiteral("31/12/2025"));
        // Text typed before Cancel must not reach value.
        w->findChild<QPushButton*>(QStringLiteral("Cancelar"))->click();
    });
    EXPECT_FALSE(qt.inputDate(nullptr, "Data", "Informe", value));
    EXPECT_EQ(value, "15/03/2025") << "cancel leaves the value unchanged";
}

// The date prompt refuses a text that is no date, saying why, and stays open for a correction;
// a blank text or the empty mask are taken (they clear the date).
TEST(QtDialogServiceTest, DatePromptRefusesAnInvalidDateWithAMessage)
{
    vz::ui::QtDialogService qt;
    const struct {
        const char* typed;
        bool refused;
    } cases[] = {
        {"31/02/2026", true},  {"amanhã", true},    {"15/3", true},        {"1/13/2026", true},
        {"15/03/2026", false}, {"5/3/2026", false}, {"  /  /    ", false}, {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // The refusal goes through Dialogs(), so this script records it without blocking, while
        // the prompt itself is shown by qt. Each case gets a fresh script.
        ScriptedDialogs messages; // the refusal's message box; the prompt itself is Qt's
        bool stillOpen = false;
        QString afterRefusal;
        whenModal([&](QWidget* w) {
            auto* edit = w->findChild<QLineEdit*>(QStringLiteral("Edit"));
            ASSERT_NE(edit, nullptr);
            // Selecting everything first makes insert replace the whole current text.
            edit->selectAll();
            edit->insert(QString::fromUtf8(c.typed));
            QTest::keyClick(edit, Qt::Key_Return); // the default button
            // This is read straight after Return: accepting hides the prompt at once, while a
            // refusal leaves it visible.
            stillOpen = w->isVisible();
            if (stillOpen) {
                afterRefusal = edit->selectedText();
                // The corrected date is accepted, so value ends as "01/04/2026" in every refused
                // case.
                edit->setText(QStringLiteral("01/04/2026"));
                w->findChild<QPushButton*>(QStringLiteral("OK"))->click();
            }
        });
        QString value = QStringLiteral("10/10/2025");
        // Every case ends with OK, so inputDate always returns true. For example, "31/02/2026" is
        // refused because February has no 31st, while "5/3/2026" and the empty mask "  /  /    "
        // come back exactly as typed.
        EXPECT_TRUE(qt.inputDate(nullptr, QStringLiteral("Alterar data de entrega"),
                                 QStringLiteral("Informe a data de entrega"), value));
        EXPECT_EQ(stillOpen, c.refused);
        if (c.refused) {
            // Exactly one error box per refusal.
            ASSERT_EQ(messages.messageRequests().size(), 1);
            const auto r = messages.messageRequests().first();
            EXPECT_EQ(r.title, "Alterar data de entrega");
            EXPECT_EQ(r.icon, DlgIcon::Error);
            EXPECT_TRUE(r.text.startsWith(QString::fromUtf8("Data inválida."))) << r.text.toStdString();
            EXPECT_EQ(afterRefusal, QString::fromUtf8(c.typed)) << "the text comes back selected";
            EXPECT_EQ(value, "01/04/2026");
        } else {
            EXPECT_TRUE(messages.messages().isEmpty());
            EXPECT_EQ(value, QString::fromUtf8(c.typed));
        }
    }
}

// The prompt's calendar is Portuguese (whatever the process's locale) and drops down at full size.
TEST(QtDialogServiceTest, DatePromptCalendarIsPortugueseAndFullSize)
{
    vz::ui::QtDialogService qt;
    // The default locale is saved here and restored after the prompt closes.
    const QLocale before;
    // With the C locale as default, Portuguese month and day names can only come from the
    // calendar's own locale.
    QLocale::setDefault(QLocale::c());
    QString month;
    QString monday;
    QSize shown, wanted;
    whenModal([&](QWidget* w) {
        auto* edit = w->findChild<QLineEdit*>(QStringLiteral("Edit"));
        edit->setText(QStringLiteral("15/12/2025"));
        // The calendar's menu is modal too: look at it once it is up, then close it and the prompt.
        QTimer::singleShot(50, [&, w] {
            // The calendar is searched for across all top-level windows and taken only if visible,
            // which finds it where it drops down.
            auto* cal = qobject_cast<QCalendarWidget*>([] {
                for (QWidget* top : QApplication::topLevelWidgets())
                    if (auto* c = top->findChild<QCalendarWidget*>(); c && c->isVisible()) return c;
                return static_cast<QCalendarWidget*>(nullptr);
            }());
            // If no calendar is found, month and monday stay empty and the checks below fail
            // instead of crashing.
            if (cal) {
                month = cal->locale().standaloneMonthName(cal->monthShown());
                // QLocale numbers days from 1 for Monday.
                monday = cal->locale().dayName(1, QLocale::ShortFormat);
                shown = cal->size();
                wanted = cal->sizeHint();
                // Closing the calendar's window ends its loop, which lets the click below return.
                cal->window()->close();
            }
            // Cancel is queued after the menu closes, so it reaches the prompt's own loop;
            // inputDate then returns false.
            QTimer::singleShot(0, [w] { w->findChild<QPushButton*>(QStringLiteral("Cancelar"))->click(); });
        });
        // The click blocks until the calendar closes; the single shot scheduled above does the
        // inspection meanwhile.
        w->findChild<QToolButton*>(QStringLiteral("Calendar"))->click();
    });
    QString value;
    EXPECT_FALSE(qt.inputDate(nullptr, QStringLiteral("Data"), QStringLiteral("Informe"), value));
    QLocale::setDefault(before);
    EXPECT_EQ(month, "dezembro");
    EXPECT_EQ(monday, "seg.");
    // A size at least equal to the size hint means the calendar is not squeezed.
    EXPECT_GE(shown.height(), wanted.height());
    EXPECT_GE(shown.width(), wanted.width());
}

TEST(QtDialogServiceTest, CarriageReturnsBreakTheLines)
{
    vz::ui::QtDialogService qt;
    QString text;
    whenModal([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        text = box->text();
        box->button(QMessageBox::Ok)->click();
    });
    // A lone "\r" and a "\r\n" each become one "\n": "Operador inválido.\rOperadores\r\nfim"
    // becomes three lines, with no blank line from the "\r\n".
    qt.information(QStringLiteral("Filtrar dados"), QStringLiteral("Operador inválido.\rOperadores\r\nfim"));
    EXPECT_EQ(text, QStringLiteral("Operador inválido.\nOperadores\nfim"));
}

// A text of more lines than the smallest main window (950x498) holds scrolls inside the box, whole,
// with the buttons in view and no English "Show Details..."; a short text is a plain box.
TEST(QtDialogServiceTest, LongTextScrollsInsideABoxThatFitsTheSmallestMainWindow)
{
    vz::ui::QtDialogService qt;
    // The header ends in "\r" and each of the 40 lines starts with one, so a blank line follows
    // the header.
    QString longo = QStringLiteral("40 pedidos:\r");
    for (int i = 1; i <= 40; ++i) longo += QStringLiteral("\rPedido: %1 enviado por outra estação.").arg(i);
    const QString inteiro = QString(longo).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    for (const bool grande : {true, false}) {
        SCOPED_TRACE(grande);
        const QString enviado = grande ? longo : QStringLiteral("Pedido: 1\rPedido: 2");
        QString text, details;
        QRect caixa, ok;
        // rolagemMaxima stays at -1 when the box has no scroll area.
        int tela = 0, rolagemMaxima = -1;
        QStringList botoes;
        whenModal([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            text = box->text();
            details = box->detailedText();
            caixa = box->frameGeometry();
            tela = box->screen()->availableGeometry().height();
            QAbstractButton* b = box->button(QMessageBox::Ok);
            // OK's rectangle is mapped into the box's coordinates so it can be checked against the
            // box's own rect.
            ok = QRect(b->mapTo(box, QPoint(0, 0)), b->size());
            EXPECT_TRUE(box->rect().contains(ok));
            EXPECT_TRUE(b->isVisible());
            if (auto* r = box->findChild<QScrollArea*>()) {
                rolagemMaxima = r->verticalScrollBar()->maximum();
                // The message label lives inside the scroll area, so the text itself scrolls while
                // the buttons stay fixed.
                EXPECT_TRUE(r->isAncestorOf(box->findChild<QLabel*>("qt_msgbox_label")));
            }
            // Collecting every button shows that OK is the only one, so there is no "Show
            // Details..." button.
            for (QAbstractButton* x : box->findChildren<QAbstractButton*>()) botoes << x->text();
            b->click();
        });
        qt.information(QStringLiteral("Envio de pedidos para o ERP"), enviado);
        EXPECT_EQ(text, grande ? inteiro : QStringLiteral("Pedido: 1\nPedido: 2")) << "the whole text";
        EXPECT_TRUE(details.isEmpty());
        EXPECT_EQ(botoes, QStringList{"OK"});
        // The box fits the smaller of 498 px and the screen's available height.
        EXPECT_LE(caixa.height(), qMin(498, tela));
        EXPECT_LE(caixa.width(), 950);
        if (grande) {
            EXPECT_GT(rolagemMaxima, 0) << "the text scrolls";
        } else {
            EXPECT_EQ(rolagemMaxima, -1) << "a short text does not";
        }
    }
}

// Every standard button of the program's message boxes is Portuguese, whatever translation is
// loaded.
TEST(QtDialogServiceTest, MessageBoxButtonsArePortuguese)
{
    // Fourteen standard buttons, one of each kind checked.
    const QMessageBox::StandardButtons todos = QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes |
                                               QMessageBox::No | QMessageBox::Abort | QMessageBox::Retry |
                                               QMessageBox::Ignore | QMessageBox::Close | QMessageBox::Save |
                                               QMessageBox::Discard | QMessageBox::YesToAll |
                                               QMessageBox::NoToAll | QMessageBox::Apply | QMessageBox::Help;
    // OK is left out because the expected Portuguese label is also "OK".
    const QStringList ingles = {"Cancel", "Yes",     "No",         "Abort",     "Retry", "Ignore", "Close",
                                "Save",   "Discard", "Yes to All", "No to All", "Apply", "Help"};
    QStringList vistos;
    whenModal([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        for (QAbstractButton* b : box->buttons()) {
            QString t = b->text();
            // The '&' mnemonic marks are dropped before comparing labels.
            t.remove(QLatin1Char('&'));
            vistos << t;
        }
        box->button(QMessageBox::Ok)->click();
    });
    vz::ui::QtDialogService qt;
    qt.messageBox(nullptr, "Botões", "Texto curto", vz::ui::DlgIcon::Question, todos, QMessageBox::Ok);
    EXPECT_EQ(vistos.size(), 14);
    for (const QString& t : vistos) EXPECT_FALSE(ingles.contains(t)) << t.toStdString();
    EXPECT_TRUE(vistos.contains("Sim"));
    EXPECT_TRUE(vistos.contains("Cancelar"));
}

// A box with a short text is as wide as its title needs, with the title bar's icon and buttons:
// the window manager cut "VZ Vevezuzozuze Tralvo" over "Importação Concluída".
TEST(QtDialogServiceTest, MessageBoxIsAsWideAsItsTitle)
{
    const QString titulo = QStringLiteral("VZ Vevezuzozuze Tralvo");
    int largura = 0, precisa = 0;
    whenModal([&](QWidget* w) {
        QFont negrito = w->font();
        negrito.setBold(true);
        // The needed width is the title's advance in a bold version of the box's font, plus 4 × 24
        // = 96 px for the title bar's icon and buttons.
        precisa = QFontMetrics(negrito).horizontalAdvance(titulo) + 4 * 24;
        largura = w->width();
        qobject_cast<QMessageBox*>(w)->button(QMessageBox::Ok)->click();
    });
    vz::ui::QtDialogService qt;
    qt.messageBox(nullptr, titulo, QStringLiteral("Importação Concluída"), vz::ui::DlgIcon::None,
                  QMessageBox::Ok, QMessageBox::Ok);
    EXPECT_GT(precisa, 0);
    EXPECT_GE(largura, precisa);
}

} // namespace

// The file choosers of the exports and imports show the modification date as every date of the
// program, whatever the process's locale ("15/12/2026 10:35", never "15 Dec 2026"), sizes with a
// decimal comma ("1,46 KiB"), each place of the sidebar ("Computador") whole, and the date and
// its header whole also in a narrow chooser.
TEST(QtDialogServiceTest, FileChoosersShowDatesInPortugueseAndWholePlaces)
{
    QTemporaryDir pasta;
    QFile f(pasta.filePath("pedidos.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // 1500 bytes is 1500 / 1024 ≈ 1.4648 KiB, which is shown as "1,46 KiB".
    f.write(QByteArray(1500, 'x'));
    f.close();
    const QDateTime quando(QDate(2026, 12, 15), QTime(10, 35));
    // The file is reopened because setFileTime works on an open file; the fixed time gives an
    // exact expected text.
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(quando, QFileDevice::FileModificationTime));
    f.close();
    vz::ui::QtDialogService qt;
    // As Qt opens its chooser the first time: no column sizes kept from an earlier one.
    QSettings(QSettings::UserScope, QStringLiteral("QtProject")).remove(QStringLiteral("FileDialog"));
    // The same checks run on the save chooser and then the open chooser.
    for (const bool salvar : {true, false}) {
        SCOPED_TRACE(salvar ? "save" : "open");
        QString data, tamanho;
        int larguraLugares = -1, precisa = 0;
        whenModal([&](QWidget* w) {
            auto* dlg = qobject_cast<QFileDialog*>(w);
            ASSERT_NE(dlg, nullptr);
            // "treeView" and "sidebar" are the object names inside Qt's own, non-native, file
            // dialog.
            auto* lista = dlg->findChild<QTreeView*>(QStringLiteral("treeView"));
            ASSERT_NE(lista, nullptr);
            // The folder is read in the background: wait for the file's row.
            for (int i = 0; i < 200 && data.isEmpty(); ++i) {
                // The wait is at most 200 × 10 ms, and it stops as soon as the file's row has been
                // read.
                QTest::qWait(10);
                const QAbstractItemModel* m = lista->model();
                const QModelIndex raiz = lista->rootIndex();
                for (int r = 0; r < m->rowCount(raiz); ++r)
                    if (m->index(r, 0, raiz).data().toString() == "pedidos.txt") {
                        // Column 3 holds the modification date and column 1 the size.
                        data = m->index(r, 3, raiz).data().toString();
                        tamanho = m->index(r, 1, raiz).data().toString();
                    }
            }
            // Without a sidebar, larguraLugares stays -1 and the final check against a hint of at
            // least 0 fails.
            if (auto* lugares = dlg->findChild<QListView*>(QStringLiteral("sidebar"))) {
                larguraLugares = lugares->viewport()->width();
                precisa = lugares->sizeHintForColumn(0);
            }
            // As narrow as it opens over the order text import on the smallest screen: the date
            // and its header still whole, inside the list.
            dlg->resize(560, 420);
            // The short wait lets the header lay out again after the resize.
            QTest::qWait(50);
            QHeaderView* cabecalho = lista->header();
            EXPECT_GE(cabecalho->sectionSize(3), cabecalho->sectionSizeHint(3));
            EXPECT_GE(cabecalho->sectionSize(3), lista->fontMetrics().horizontalAdvance(data));
            // The date column must end inside the list's viewport, not past its right edge.
            EXPECT_LE(cabecalho->sectionViewportPosition(3) + cabecalho->sectionSize(3),
                      lista->viewport()->width());
            // Rejecting makes the chooser return an empty name, which the test ignores.
            dlg->reject();
        });
        if (salvar) qt.saveFileName(nullptr, "Salvar como", pasta.path(), "Texto (*.txt)");
        else qt.openFileName(nullptr, "Abrir", pasta.path(), "Texto (*.txt)");
        EXPECT_EQ(data, "15/12/2026 10:35");
        EXPECT_EQ(tamanho, "1,46 KiB");
        EXPECT_GE(larguraLugares, precisa);
    }
}
