// The main form once started: status clock, icons opening screens by class name, the report menu
// built from RELATORIO, minimising with the balloon, "Sair" and the icon bar.
#include "ShellTestUtil.h"

#include "app/AppServices.h"
#include "app/DMConfigTelas.h"
#include "app/FormRegistry.h"
#include "app/Screens.h"
#include "app/untMenu.h"
#include "datamodule/UntDMConfig.h"
#include "dbaccess/VZQuery.h"
#include "platform/text/Exceptions.h"
#include "platform/ui/Dialogs.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDate>
#include <QDir>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace shelltest;
using vz::app::TClickImage;
using vz::app::TfmMenu;
using vz::ui::ScriptedDialogs;
using vz::ui::TForm;

namespace {

const QString kClasseNaoEncontrada = QStringLiteral("Não foi possível encontrar a classe da Tela!");

class TParametrosTeste : public TForm {
public:
    TParametrosTeste() : TForm(nullptr, vz::ui::TFormStyle::fsMDIChild)
    {
        setName(QStringLiteral("fmParametros"));
        setCaption(QStringLiteral("Parâmetros"));
    }
};

class TRelatoriosTeste : public TForm {
public:
    TRelatoriosTeste() : TForm(nullptr, vz::ui::TFormStyle::fsMDIChild)
    {
        setName(QStringLiteral("fmRelatorios"));
        setCaption(vz::app::sCodRelatorioAtual + QStringLiteral("  -  Relatório"));
    }
};

// A screen whose creation fails (as a screen does when its queries are refused).
class TTelaRecusada : public TForm {
public:
    TTelaRecusada() : TForm(nullptr, vz::ui::TFormStyle::fsMDIChild)
    {
        throw vz::EDatabaseError(QStringLiteral("no permission for SELECT access to TABLE REPRESEN"));
    }
};

// One started program (both databases) for the whole suite; a new main form per test.
class MainFormTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        root = new QTemporaryDir;
        QString error;
        const QString erp = erpDatabase(&error);
        ASSERT_FALSE(erp.isEmpty()) << error.toStdString();
        config = new QString(newConfigDatabase(true));
        writeIni(root->path() + QStringLiteral("/VZ.ini"), erp);
        writeIni(root->path() + QStringLiteral("/Config.ini"), *config);
    }
    static void TearDownTestSuite()
    {
        delete root;
        delete config;
    }

    void SetUp() override
    {
        programDir = std::make_unique<ProgramDir>(root->path());
        vz::app::InstallApplicationServices();
        vz::DMConfig = new vz::TDMConfig;
        menu = std::make_unique<TfmMenu>();
        ASSERT_TRUE(menu->bLogin()) << dialogs.messages().join(" | ").toStdString();
        menu->Show();
        settle();
        dialogs.clear();
    }
    void TearDown() override
    {
        menu.reset();
        settle();
        delete vz::DMConfig;
        vz::DMConfig = nullptr;
        vz::SetDMUserInterface(nullptr);
        programDir.reset();
        for (const char* n : {"TfmParametros", "TFmRelatorios"})
            vz::app::UnRegisterClass(QString::fromLatin1(n));
    }

    void execConfig(const QString& sql)
    {
        vz::TVZQuery q;
        q.setDatabase(&vz::DMConfig->VZDtConfig);
        q.sql().add(sql);
        q.ExecSQL();
        vz::DMConfig->VZTransactionConfig.CommitRetaining();
    }
    QStringList reportItems() const
    {
        QStringList out;
        for (QAction* a : menu->PMenuRelatorio->actions()) out << a->objectName() + "=" + a->text();
        return out;
    }

    static QTemporaryDir* root;
    static QString* config;
    std::unique_ptr<ProgramDir> programDir;
    ScriptedDialogs dialogs;
    std::unique_ptr<TfmMenu> menu;
};
QTemporaryDir* MainFormTest::root = nullptr;
QString* MainFormTest::config = nullptr;

TEST_F(MainFormTest, StatusClockShowsDateAndTime)
{
    EXPECT_TRUE(menu->TimerBar->isActive());
    EXPECT_EQ(menu->TimerBar->interval(), 1000);
    menu->TimerBarTimer();
    EXPECT_EQ(menu->StatusText(0), "Data: " + QDate::currentDate().toString("dd/MM/yyyy"));
    EXPECT_TRUE(QRegularExpression("^Hora: \\d\\d:\\d\\d:\\d\\d$").match(menu->StatusText(1)).hasMatch())
        << menu->StatusText(1).toStdString();
    EXPECT_EQ(menu->StatusText(2), QString::fromUtf8(TfmMenu::MakerText));
}

TEST_F(MainFormTest, IconsOpenTheirScreensByClassName)
{
    // No screen registered yet: each entry gives the class message.
    menu->Image11Click();
    menu->Image9Click();
    menu->Image8Click();
    menu->Image12Click();
    menu->AEditorTelas->trigger();
    EXPECT_EQ(dialogs.messages(), QStringList(5, kClasseNaoEncontrada));
    EXPECT_EQ(menu->AEditorTelas->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+E")));

    // Registered: a click opens it once, with its tab.
    vz::app::RegisterFormClass<TParametrosTeste>(QStringLiteral("TfmParametros"));
    dialogs.clear();
    QTest::mouseClick(menu->Image12, Qt::LeftButton);
    QTest::mouseClick(menu->Image12, Qt::LeftButton);
    settle();
    EXPECT_TRUE(dialogs.messages().isEmpty());
    ASSERT_EQ(menu->VZTabs1->TabCount(), 1);
    EXPECT_EQ(menu->VZTabs1->GetTabName(0), QStringLiteral("Parâmetros"));
    EXPECT_EQ(menu->ClientArea()->subWindowList().size(), 1);
    // The SQL log names the active child window.
    EXPECT_EQ(vz::app::ActiveFormName(), "fmParametros");
}

TEST_F(MainFormTest, ReportMenuListsActiveReportsAndOpensOneWindowPerReport)
{
    execConfig("DELETE FROM RELATORIO");
    execConfig("INSERT INTO RELATORIO (CODIGO, NOME, ATIVO) VALUES ('001', 'Vendas', 'S')");
    execConfig("INSERT INTO RELATORIO (CODIGO, NOME, ATIVO) VALUES ('002', 'Estoque', 'N')");
    menu->Image1Click();
    EXPECT_EQ(reportItems(), QStringList({"Item_001=001 - Vendas"}));
    EXPECT_TRUE(menu->PMenuRelatorio->isVisible());
    menu->PMenuRelatorio->hide();

    // A report activated since: the next click shows it.
    execConfig("UPDATE RELATORIO SET ATIVO = 'S' WHERE CODIGO = '002'");
    menu->Image1Click();
    EXPECT_EQ(reportItems(), QStringList({"Item_001=001 - Vendas", "Item_002=002 - Estoque"}));
    menu->PMenuRelatorio->hide();

    // A right click shows the menu as last built.
    execConfig("UPDATE RELATORIO SET ATIVO = 'N' WHERE CODIGO = '001'");
    QContextMenuEvent ctx(QContextMenuEvent::Mouse, QPoint(5, 5), menu->Image1->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(menu->Image1, &ctx);
    EXPECT_TRUE(menu->PMenuRelatorio->isVisible());
    EXPECT_EQ(menu->PMenuRelatorio->actions().size(), 2);
    menu->PMenuRelatorio->hide();

    // Choosing a report opens the runner with its code; choosing it again brings it back.
    vz::app::RegisterFormClass<TRelatoriosTeste>(QStringLiteral("TFmRelatorios"));
    QAction* item2 = menu->PMenuRelatorio->findChild<QAction*>(QStringLiteral("Item_002"));
    ASSERT_NE(item2, nullptr);
    item2->trigger();
    settle();
    item2->trigger();
    settle();
    EXPECT_EQ(menu->ClientArea()->subWindowList().size(), 1);
    ASSERT_EQ(menu->VZTabs1->TabCount(), 1);
    EXPECT_EQ(menu->VZTabs1->GetTabName(0), "002 - Estoque");
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

TEST_F(MainFormTest, ReportCodeThatIsNoComponentNameStopsTheMenuWithAnError)
{
    execConfig("DELETE FROM RELATORIO");
    execConfig("INSERT INTO RELATORIO (CODIGO, NOME, ATIVO) VALUES ('001', 'Vendas', 'S')");
    execConfig("INSERT INTO RELATORIO (CODIGO, NOME, ATIVO) VALUES ('1 A', 'Ruim', 'S')");
    EXPECT_THROW(menu->BuildReportMenu(), vz::Exception);
    EXPECT_EQ(reportItems(), QStringList({"Item_001=001 - Vendas"})) << "the rows before it stay";
    // From the icon, the error reaches the default error display instead of ending the program.
    EXPECT_FALSE(vz::app::GuardedCall([&] { menu->Image1Click(); }));
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages().first(), "\"Item_1 A\" não é um nome de componente válido.");
    EXPECT_EQ(dialogs.messageRequests().first().icon, vz::ui::DlgIcon::Error);
    execConfig("DELETE FROM RELATORIO");
}

TEST_F(MainFormTest, MinimisingShowsTheBalloonOncePerMinimise)
{
    // Off-screen there is no notification area: the window stays minimised and the balloon is a note.
    ASSERT_FALSE(menu->TrayIcon1->Available());
    EXPECT_EQ(menu->TrayIcon1->Hint(), "Vevezuzozuze ORVEK ZEL");
    menu->showMinimized();
    settle();
    EXPECT_EQ(menu->TrayIcon1->BalloonCount(), 1);
    EXPECT_EQ(menu->TrayIcon1->BalloonTitle, "Vevezuzozuze ORVEK ZEL");
    EXPECT_EQ(menu->TrayIcon1->BalloonHint,
              "O Vevezuzozuze ORVEK ZEL está sendo executado em segundo plano.");
    EXPECT_TRUE(menu->isVisible());
    ASSERT_NE(menu->TrayIcon1->FallbackNote(), nullptr);
    EXPECT_TRUE(menu->TrayIcon1->FallbackNote()->isVisible());

    menu->Abrir1Click();
    settle();
    EXPECT_FALSE(menu->isMinimized());
    EXPECT_TRUE(menu->isMaximized());
    EXPECT_EQ(menu->TrayIcon1->BalloonCount(), 1);
    menu->showMinimized();
    settle();
    EXPECT_EQ(menu->TrayIcon1->BalloonCount(), 2);
    // The tray menu: "Abrir" (default), a separator, "Sair".
    QStringList entries;
    for (QAction* a : menu->pmTray->actions()) entries << (a->isSeparator() ? "-" : a->text());
    EXPECT_EQ(entries, QStringList({"Abrir", "-", "Sair"}));
}

TEST_F(MainFormTest, SairAsksBeforeEnding)
{
    dialogs.buttons = {QMessageBox::No};
    menu->Sair1Click();
    EXPECT_FALSE(menu->TerminateRequested());
    ASSERT_EQ(dialogs.messageRequests().size(), 1);
    const auto r = dialogs.messageRequests().first();
    EXPECT_EQ(r.text, "O Vevezuzozuze ORVEK ZEL será encerrado. Deseja continuar?");
    EXPECT_EQ(r.title, menu->Caption());
    EXPECT_EQ(r.icon, vz::ui::DlgIcon::Question);
    EXPECT_EQ(r.buttons, QMessageBox::Yes | QMessageBox::No);
    dialogs.buttons = {QMessageBox::Yes};
    menu->Sair1Click();
    EXPECT_TRUE(menu->TerminateRequested());
}

TEST_F(MainFormTest, MenuIconTogglesTheIconBarAndFecharClosesWithoutAsking)
{
    ASSERT_TRUE(menu->pnlLateral->isVisible());
    QTest::mouseClick(menu->Image4, Qt::LeftButton);
    EXPECT_FALSE(menu->pnlLateral->isVisible());
    menu->Image4Click();
    EXPECT_TRUE(menu->pnlLateral->isVisible());

    QTest::mouseClick(menu->Image3, Qt::LeftButton);
    settle();
    EXPECT_FALSE(menu->isVisible());
    EXPECT_TRUE(dialogs.requests.isEmpty());
}

// The central catch: an exception out of a handler becomes the default error display.
TEST(ExceptionGuardTest, HandlerExceptionsBecomeTheErrorDisplay)
{
    ScriptedDialogs dialogs;
    vz::ui::SetApplicationTitle(QStringLiteral("VZ Vevezuzozuze Tralvo"));
    EXPECT_FALSE(vz::app::TApplication::Deliver(
        []() -> bool { throw vz::EDatabaseError(QStringLiteral("conexão perdida")); }));
    EXPECT_FALSE(
        vz::app::TApplication::Deliver([]() -> bool { throw std::runtime_error("falha interna."); }));
    EXPECT_FALSE(vz::app::TApplication::Deliver([]() -> bool { throw 42; }));
    EXPECT_FALSE(vz::app::TApplication::Deliver([]() -> bool { throw vz::EAbort(); }));
    EXPECT_TRUE(vz::app::TApplication::Deliver([] { return true; }));
    EXPECT_EQ(dialogs.messages(), QStringList({"conexão perdida.", "falha interna.", "Erro desconhecido."}))
        << "EAbort stays silent";
    for (const auto& r : dialogs.messageRequests()) {
        EXPECT_EQ(r.title, "VZ Vevezuzozuze Tralvo");
        EXPECT_EQ(r.icon, vz::ui::DlgIcon::Error);
    }
}

TEST(ExceptionGuardTest, DataModuleMessagesGoThroughTheDialogService)
{
    ScriptedDialogs dialogs;
    vz::app::InstallApplicationServices();
    dialogs.buttons = {QMessageBox::No};
    EXPECT_FALSE(vz::DMUI().Question(QStringLiteral("Pedidos"), QStringLiteral("Remover?")));
    vz::DMUI().ShowMessage(QStringLiteral("texto"));
    vz::DMUI().MessageBox(QStringLiteral("Vevezuzozuze"), QStringLiteral("aviso"), vz::MsgIcon::Warning);
    ASSERT_EQ(dialogs.requests.size(), 3);
    EXPECT_EQ(dialogs.requests[0].icon, vz::ui::DlgIcon::Question);
    EXPECT_EQ(dialogs.requests[1].title, vz::ui::ApplicationTitle());
    EXPECT_EQ(dialogs.requests[2].icon, vz::ui::DlgIcon::Warning);
    EXPECT_EQ(dialogs.requests[2].title, "Vevezuzozuze");
    // The busy cursor follows the last call.
    vz::DMUI().SetBusy(true);
    vz::DMUI().SetBusy(true);
    EXPECT_NE(QApplication::overrideCursor(), nullptr);
    vz::DMUI().SetBusy(false);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    vz::SetDMUserInterface(nullptr);
}

// A screen that cannot be loaded from the icon bar: its error reaches the user once.
TEST_F(MainFormTest, ScreenThatFailsToLoadShowsItsErrorOnce)
{
    vz::app::RegisterFormClass<TTelaRecusada>(QStringLiteral("TfmParametros"));
    QTest::mouseClick(menu->Image12, Qt::LeftButton);
    settle();
    EXPECT_EQ(dialogs.messages(), QStringList({"Não foi possível carregar Tela!\nno permission for SELECT "
                                               "access to TABLE REPRESEN"}));
    EXPECT_EQ(menu->VZTabs1->TabCount(), 0);
    EXPECT_TRUE(menu->ClientArea()->subWindowList().isEmpty());
}

// Every screen, at the main window's smallest size: each of its controls lies whole inside the
// part of the client area that shows (nothing cut by the window's edge).
TEST_F(MainFormTest, NoControlIsCutAtTheSmallestWindow)
{
    vz::app::RegisterScreens();
    menu->setWindowState(Qt::WindowNoState);
    menu->resize(menu->minimumSize());
    settle();
    ASSERT_EQ(menu->size(), QSize(950, 498));
    for (const char* classe : {"TfmParametros", "TfmRepresentante", "TfmEnvioPedERP"}) {
        SCOPED_TRACE(classe);
        vz::app::AbreTela(QString::fromLatin1(classe));
        settle();
        TForm* tela = frontForm(menu->ClientArea());
        ASSERT_NE(tela, nullptr);
        ASSERT_EQ(tela->ClassName(), QString::fromLatin1(classe));
        QWidget* area = menu->ClientArea()->viewport();
        const QRect visivel = area->rect();
        int vistos = 0;
        for (QWidget* w : tela->findChildren<QWidget*>()) {
            if (!w->isVisibleTo(tela) || w->isWindow()) continue;
            if (!qobject_cast<QAbstractButton*>(w) && !qobject_cast<QLineEdit*>(w) &&
                !qobject_cast<QAbstractScrollArea*>(w) && !qobject_cast<QComboBox*>(w))
                continue;
            if (qobject_cast<QAbstractScrollArea*>(w->parentWidget())) continue; // a grid's own parts
            const QRect r(w->mapTo(area, QPoint(0, 0)), w->size());
            EXPECT_TRUE(visivel.contains(r))
                << w->objectName().toStdString() << " " << w->metaObject()->className() << " at (" << r.x()
                << "," << r.y() << " " << r.width() << "x" << r.height() << ") outside " << visivel.width()
                << "x" << visivel.height();
            ++vistos;
        }
        EXPECT_GT(vistos, 5);
    }
    menu.reset();
    settle();
    vz::app::UnregisterScreens();
}

// The real screens, opened one after the other from the icon bar: the tab of the window shown is
// the highlighted one each time, also when an open screen is asked for again.
TEST_F(MainFormTest, HighlightedTabFollowsTheWindowShown)
{
    vz::app::RegisterScreens();
    struct Passo {
        TClickImage* icone;
        const char* classe;
        int aba;
    };
    const Passo passos[] = {{menu->Image12, "TfmParametros", 0},
                            {menu->Image8, "TfmRepresentante", 1},
                            {menu->Image9, "TfmEnvioPedERP", 2},
                            {menu->Image12, "TfmParametros", 0},
                            {menu->Image9, "TfmEnvioPedERP", 2}};
    for (const Passo& p : passos) {
        SCOPED_TRACE(p.classe);
        QTest::mouseClick(p.icone, Qt::LeftButton);
        settle();
        EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(" | ").toStdString();
        TForm* front = frontForm(menu->ClientArea());
        ASSERT_NE(front, nullptr);
        EXPECT_EQ(front->ClassName(), QString::fromLatin1(p.classe));
        EXPECT_EQ(menu->VZTabs1->ActiveTab(), p.aba);
    }
    EXPECT_EQ(menu->VZTabs1->TabCount(), 3);
    menu.reset();
    settle();
    vz::app::UnregisterScreens();
}

} // namespace
