// The main form once started: status clock, icons opening screens by class name, the report menu
// built from RELATORIO, minimising with the balloon, "Sair" and the icon bar.
#include "KeyboardAudit.h"
#include "support/shell/ShellTestUtil.h"

#include "app/AppServices.h"
#include "app/DMConfigTelas.h"
#include "app/FormRegistry.h"
#include "app/Screens.h"
#include "app/pedidos/untEnvioPedERP.h"
#include "app/untMenu.h"
#include "app/wizard/UntCadFaixas.h"
#include "app/wizard/UntPadrao.h"
#include "app/wizard/UntPrincipal.h"
#include "components/grid/FmDBFilterDialog.h"
#include "components/grid/VZDBFilterDialog.h"
#include "components/grid/VZDBGrid.h"
#include "components/janela/AjusteJanela.h"
#include "components/search/FrmCpoBusca.h"
#include "components/search/Pesquisa.h"
#include "datamodule/UntDMConfig.h"
#include "dbaccess/VZQuery.h"
#include "platform/text/Exceptions.h"
#include "platform/ui/Dialogs.h"
#include "reports/runner/URelatorio.h"
#include "support/TestEnv.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDate>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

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
// Shows each step of the wizard in turn, as its step tabs do, and runs `confere` on the step shown.
void cadaPasso(vz::app::TFmPrincipal* wizard, const std::function<void()>& confere)
{
    for (int passo = 0; passo < wizard->LForms.size(); ++passo) {
        const QString classe = wizard->LForms.at(passo);
        SCOPED_TRACE(classe.toStdString());
        wizard->NrPasso = passo;
        vz::app::GuardedCall([&] { wizard->VisualizaTela(classe); });
        settle();
        ASSERT_NE(wizard->PassoAtual(), nullptr);
        ASSERT_EQ(wizard->PassoAtual()->ClassName(), classe);
        confere();
    }
}

// Runs the event loop as the program does until the exit it asked for ends it; its code, or -1
// when none comes. The exit is spent: left pending, it would end every later modal dialog at once.
int saidaPedida()
{
    QTimer limite;
    limite.setSingleShot(true);
    QObject::connect(&limite, &QTimer::timeout, [] { QCoreApplication::exit(-1); });
    limite.start(5000);
    return QCoreApplication::exec();
}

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
    // Report 0001 with a parameter of each kind (one option item).
    void relatorioComParametros()
    {
        execConfig("DELETE FROM REL_PARAM_OP");
        execConfig("DELETE FROM REL_PARAM");
        execConfig("DELETE FROM RELATORIO");
        execConfig("INSERT INTO RELATORIO (CODIGO, NOME, ARQUIVO, CODIGOSQL, ATIVO) VALUES ('0001', "
                   "'Clientes por representante', 'CLIENTES', 'SELECT * FROM CLIENTE', 'S')");
        const char* parametros[] = {
            "'0', 'Cliente', 'CLIENTE', 0, 'CLIENTE', 'CLI_CODI', 'CLI_NOME', 'N'",
            "'1', 'Representantes', 'LISTA', 0, 'REPRESEN', 'CODREP', 'NMREPRESENTANTE', 'S'",
            "'2', 'Valor mínimo', 'VALOR', 1, NULL, NULL, NULL, 'N'",
            "'3', 'Data inicial', 'DATAINI', 2, NULL, NULL, NULL, 'N'",
            "'4', 'Taxa', 'TAXA', 3, NULL, NULL, NULL, 'N'",
            "'5', 'Situação', 'SITUACAO', 7, NULL, NULL, NULL, 'N'",
        };
        for (const char* p : parametros)
            execConfig(
                QStringLiteral("INSERT INTO REL_PARAM (COD_REL, COD_CAMPO, LABEL, CAMPO, TIPO, TAB_BUSCA, "
                               "CPO_COD, CPO_DESC, MULTI) VALUES ('0001', %1)")
                    .arg(QString::fromUtf8(p)));
        execConfig("INSERT INTO REL_PARAM_OP (COD_REL, CAMPO, COP_OP, DESC_OP, CODIGO) VALUES ('0001', "
                   "'SITUACAO', 'A', 'Ativos', '01')");
        // Its layout, so that "Imprimir" opens the preview (a missing one opens none).
        const QDir pasta(root->filePath(QStringLiteral("layout")));
        QDir().mkpath(pasta.path());
        const QString layout = pasta.filePath(QStringLiteral("CLIENTES.prt"));
        if (!QFile::exists(layout))
            ASSERT_TRUE(
                QFile::copy(vztest::fixturePath(QStringLiteral("config/layout/CLIENTES_QR.prt")), layout));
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

// The five icons of the side bar are reached by keyboard, in their order, and Enter or Space
// opens each as a click does (the program's Enter-as-Tab rules leave them alone).
TEST_F(MainFormTest, SideBarIconsAreReachedAndOpenedByKeyboard)
{
    vz::app::RegisterFormClass<TParametrosTeste>(QStringLiteral("TfmParametros"));
    menu->activateWindow();
    QApplication::setActiveWindow(menu.get());
    TClickImage* const icones[] = {menu->Image11, menu->Image9, menu->Image8, menu->Image12, menu->Image1};
    for (TClickImage* i : icones) {
        EXPECT_NE(i->focusPolicy() & Qt::TabFocus, 0) << i->objectName().toStdString();
        EXPECT_FALSE(i->accessibleName().isEmpty());
    }
    icones[0]->setFocus();
    for (int k = 1; k < 5; ++k) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), icones[k]) << k;
    }
    for (const Qt::Key tecla : {Qt::Key_Return, Qt::Key_Space}) {
        SCOPED_TRACE(tecla);
        menu->Image12->setFocus();
        QTest::keyClick(menu->Image12, tecla);
        settle();
        EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(" | ").toStdString();
        ASSERT_EQ(menu->VZTabs1->TabCount(), 1);
        EXPECT_EQ(menu->VZTabs1->GetTabName(0), QStringLiteral("Parâmetros"));
    }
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
    EXPECT_EQ(saidaPedida(), 0);
}

// "Sair" and the main window's close (its X, the "Fechar" icon) ask each open screen first; one
// that keeps the program open (its edits not saved) ends nothing.
TEST_F(MainFormTest, EndingAsksTheOpenScreensFirst)
{
    auto* tela = new TForm(nullptr, vz::ui::TFormStyle::fsMDIChild);
    tela->setCaption(QStringLiteral("Tela com edições"));
    ASSERT_TRUE(tela->AttachToClientArea());
    tela->Show();
    int perguntas = 0;
    bool deixa = false;
    tela->OnEncerraPrograma = [&](QObject*, bool& pode) {
        ++perguntas;
        pode = deixa;
    };
    dialogs.buttons = {QMessageBox::Yes};
    menu->Sair1Click();
    EXPECT_EQ(perguntas, 1);
    EXPECT_FALSE(menu->TerminateRequested());
    EXPECT_FALSE(menu->close());
    EXPECT_EQ(perguntas, 2);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(saidaPedida(), -1) << "nothing ended";

    deixa = true;
    dialogs.buttons = {QMessageBox::Yes};
    menu->Sair1Click();
    EXPECT_EQ(perguntas, 3);
    EXPECT_TRUE(menu->TerminateRequested());
    EXPECT_EQ(saidaPedida(), 0);
    tela->OnEncerraPrograma = nullptr;
}

TEST_F(MainFormTest, MenuIconTogglesTheIconBarAndFecharClosesWithoutAsking)
{
    ASSERT_TRUE(menu->pnlLateral->isVisible());
    QTest::mouseClick(menu->Image4, Qt::LeftButton);
    EXPECT_FALSE(menu->pnlLateral->isVisible());
    menu->Image4Click();
    EXPECT_TRUE(menu->pnlLateral->isVisible());

    QTest::mouseClick(menu->Image3, Qt::LeftButton);
    EXPECT_EQ(saidaPedida(), 0);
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

// The controls a user meets on a screen: buttons, edits, lists, grids and the texts shown (not the
// inner parts of a grid or a list).
QList<QWidget*> controlesDa(QWidget* tela)
{
    QList<QWidget*> out;
    for (QWidget* w : tela->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(tela) || w->isWindow()) continue;
        const auto* rotulo = qobject_cast<QLabel*>(w);
        if (!(rotulo && !rotulo->text().isEmpty()) && !qobject_cast<QAbstractButton*>(w) &&
            !qobject_cast<QLineEdit*>(w) && !qobject_cast<QAbstractScrollArea*>(w) &&
            !qobject_cast<QComboBox*>(w))
            continue;
        if (qobject_cast<QAbstractScrollArea*>(w->parentWidget())) continue; // a grid's own parts
        out << w;
    }
    return out;
}

QString descreve(QWidget* w, const QRect& r)
{
    return QStringLiteral("%1 %2 \"%3\" at (%4,%5 %6x%7)")
        .arg(w->objectName(), QString::fromLatin1(w->metaObject()->className()),
             w->property("text").toString())
        .arg(r.x())
        .arg(r.y())
        .arg(r.width())
        .arg(r.height());
}

// The content of a scroll box (it scrolls into view) when `p` is one, else nullptr.
QScrollArea* rolagemDoConteudo(QWidget* p)
{
    QWidget* viewport = p->parentWidget();
    auto* sa = viewport ? qobject_cast<QScrollArea*>(viewport->parentWidget()) : nullptr;
    return sa && sa->widget() == p ? sa : nullptr;
}

// Every control of the screen in front lies whole inside each of its parents up to the screen, or
// up to the content of a scroll box, which scrolls it into view (so nothing is cut or collapsed),
// the screen whole inside the part of the client area that shows, and no control covers another
// where both show.
void confereTela(TForm* tela, QMdiArea* area, int minimo)
{
    QWidget* vista = area->viewport();
    const QList<QWidget*> controles = controlesDa(tela);
    EXPECT_GE(controles.size(), minimo);
    QList<QRect> visiveis;
    for (QWidget* w : controles) {
        QRect r = w->rect();
        QRect visivel = r;
        bool rola = false;
        QWidget* atual = w;
        for (QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
            r.translate(atual->pos());
            visivel.translate(atual->pos());
            visivel &= p->rect();
            if (!rola) {
                EXPECT_TRUE(p->rect().contains(r))
                    << descreve(w, r).toStdString() << " outside its parent " << p->objectName().toStdString()
                    << " " << p->metaObject()->className() << " " << p->width() << "x" << p->height();
                if (rolagemDoConteudo(p)) rola = true;
            }
            if (p == tela) break;
            atual = p;
        }
        const QRect naArea(w->mapTo(vista, QPoint(0, 0)), w->size());
        if (!rola) {
            EXPECT_TRUE(vista->rect().contains(naArea)) << descreve(w, naArea).toStdString() << " outside "
                                                        << vista->width() << "x" << vista->height();
        }
        visiveis << visivel;
    }
    for (int i = 0; i < controles.size(); ++i) {
        for (int j = i + 1; j < controles.size(); ++j) {
            QWidget* a = controles[i];
            QWidget* b = controles[j];
            if (a->isAncestorOf(b) || b->isAncestorOf(a)) continue;
            // The report runner puts its rows and buttons at the places its definition gives, where
            // neighbours touch by up to 3 pixels (buttons 30 high, 29 apart); that is no covering.
            const QRect comum = visiveis[i] & visiveis[j];
            EXPECT_FALSE(comum.width() > 3 && comum.height() > 3)
                << descreve(a, visiveis[i]).toStdString() << " covers "
                << descreve(b, visiveis[j]).toStdString();
        }
    }
}

// Every screen, at the main window's smallest size: each of its controls lies whole inside the
// part of the client area that shows (nothing cut by the window's edge) or in a scroll box that
// brings it into view, and none covers another: the icon bar's screens, every step of the wizard,
// the report runner (a parameter of each kind), its preview and the report-definition editor.
TEST_F(MainFormTest, NoControlIsCutAtTheSmallestWindow)
{
    vz::app::RegisterScreens();
    menu->setWindowState(Qt::WindowNoState);
    menu->resize(menu->minimumSize());
    settle();
    // The smallest window, its frame included, is 950 x 498: on such a screen nothing of it (the
    // status bar at its foot) is below the screen's edge.
    ASSERT_EQ(menu->frameGeometry().size(), QSize(950, 498));
    const QRect barra(menu->SBar->mapTo(menu.get(), QPoint(0, 0)), menu->SBar->size());
    EXPECT_TRUE(menu->rect().contains(barra));
    for (const char* classe : {"TfmParametros", "TfmRepresentante", "TfmEnvioPedERP"}) {
        SCOPED_TRACE(classe);
        vz::app::AbreTela(QString::fromLatin1(classe));
        settle();
        TForm* tela = frontForm(menu->ClientArea());
        ASSERT_NE(tela, nullptr);
        ASSERT_EQ(tela->ClassName(), QString::fromLatin1(classe));
        confereTela(tela, menu->ClientArea(), 6);
    }

    // The wizard, each step shown in turn.
    vz::app::AbreTela(QStringLiteral("TFmPrincipal"));
    settle();
    auto* wizard = qobject_cast<vz::app::TFmPrincipal*>(frontForm(menu->ClientArea()));
    ASSERT_NE(wizard, nullptr);
    // The step tabs are too narrow here for some texts: those end in "...", every tooltip is whole.
    QTabBar* abas = wizard->TCPrincipal;
    EXPECT_EQ(abas->elideMode(), Qt::ElideRight);
    int estreitas = 0;
    for (int i = 0; i < abas->count(); ++i) {
        EXPECT_EQ(abas->tabToolTip(i), abas->tabText(i));
        if (abas->fontMetrics().horizontalAdvance(abas->tabText(i)) > abas->tabRect(i).width() - 8)
            ++estreitas;
    }
    EXPECT_GT(estreitas, 0);
    ASSERT_NO_FATAL_FAILURE(cadaPasso(wizard, [&] { confereTela(wizard, menu->ClientArea(), 6); }));
    // Closed giving up the step shown when asked.
    dialogs.buttons = {QMessageBox::No};
    wizard->Close();
    settle();
    dialogs.buttons.clear();
    dialogs.clear();

    // A report with a parameter of each kind, its runner and its preview.
    relatorioComParametros();
    vz::app::AbreTela(QStringLiteral("TFmRelatorios"), QStringLiteral("0001"));
    settle();
    TForm* runner = frontForm(menu->ClientArea());
    ASSERT_NE(runner, nullptr);
    ASSERT_EQ(runner->ClassName(), "TFmRelatorios");
    {
        SCOPED_TRACE("TFmRelatorios");
        confereTela(runner, menu->ClientArea(), 15);
    }
    // The layout a "Consultar" reads from the definition (a preview without one opens none).
    ASSERT_NE(qobject_cast<vz::TFmRelatorios*>(runner), nullptr);
    qobject_cast<vz::TFmRelatorios*>(runner)->vArqPrt = QStringLiteral("CLIENTES");
    runner->findChild<QPushButton*>(QStringLiteral("BitBtn2"))->click();
    settle();
    TForm* preview = frontForm(menu->ClientArea());
    ASSERT_NE(preview, nullptr);
    ASSERT_EQ(preview->ClassName(), "TFmSReport");
    {
        SCOPED_TRACE("TFmSReport");
        confereTela(preview, menu->ClientArea(), 8);
    }
    runner->Close();
    settle();
    dialogs.clear();

    // The report-definition editor, each of its pages.
    vz::app::AbreTela(QStringLiteral("TFmGeraRel"));
    settle();
    TForm* editor = frontForm(menu->ClientArea());
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(editor->ClassName(), "TFmGeraRel");
    auto* paginas = editor->findChild<QTabWidget*>(QStringLiteral("PageControl1"));
    auto* paginasManutencao = editor->findChild<QTabWidget*>(QStringLiteral("PageControl2"));
    ASSERT_TRUE(paginas && paginasManutencao);
    for (int pagina : {0, 1, 2}) {
        SCOPED_TRACE(pagina);
        paginas->setCurrentIndex(pagina == 0 ? 0 : 1);
        paginasManutencao->setCurrentIndex(pagina == 2 ? 1 : 0);
        settle();
        confereTela(editor, menu->ClientArea(), 5);
    }
    menu.reset();
    settle();
    vz::app::UnregisterScreens();
}

// A keyboard user on every screen, at the smallest window and at full HD: each screen opens with
// the focus on its first control while the screens opened before stay behind it, Tab stays on the
// screen, focus leaves each grid, F4 opens each search, each calendar is Portuguese and whole.
// Every screen the main window and the screen opener open: the icon bar's, the wizard (each
// step), the order text import, the report runner, its preview and the definition editor.
TEST_F(MainFormTest, KeyboardReachesEveryScreen)
{
    vz::app::RegisterScreens();
    relatorioComParametros();
    const auto abre = [&](const QString& classe, const QString& codigo = QString()) -> TForm* {
        vz::app::AbreTela(classe, codigo);
        settle();
        TForm* tela = frontForm(menu->ClientArea());
        // The order text import is a window of its own.
        if (!tela || tela->ClassName().compare(classe, Qt::CaseInsensitive) != 0) {
            tela = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* f = qobject_cast<TForm*>(w);
                    f && f->isVisible() && f->ClassName().compare(classe, Qt::CaseInsensitive) == 0)
                    tela = f;
        }
        if (tela && tela->isWindow()) QTest::qWaitForWindowActive(tela);
        return tela;
    };
    for (const QSize tamanho : {QSize(950, 498), QSize(1920, 1080)}) {
        SCOPED_TRACE(tamanho.width());
        menu->setWindowState(Qt::WindowNoState);
        menu->resize(tamanho);
        settle();
        for (const char* classe : {"TfmParametros", "TfmRepresentante", "TfmEnvioPedERP", "TfmPedTextos"}) {
            SCOPED_TRACE(classe);
            TForm* tela = abre(QString::fromLatin1(classe));
            ASSERT_NE(tela, nullptr);
            EXPECT_EQ(shelltest::focusOnOpenAudit(tela).join('\n').toStdString(), "");
            EXPECT_EQ(auditScreen(tela), "");
            if (tela->isWindow()) {
                tela->Close();
                settle();
                // As the window manager does when a window closes.
                QApplication::setActiveWindow(menu.get());
                QTest::qWaitForWindowActive(menu.get());
            }
        }

        auto* wizard = qobject_cast<vz::app::TFmPrincipal*>(abre(QStringLiteral("TFmPrincipal")));
        ASSERT_NE(wizard, nullptr);
        EXPECT_EQ(shelltest::focusOnOpenAudit(wizard).join('\n').toStdString(), "");
        // The wizard opens on its first step's controls, before its own buttons.
        ASSERT_NE(wizard->PassoAtual(), nullptr);
        EXPECT_TRUE(wizard->PassoAtual()->isAncestorOf(QApplication::focusWidget()))
            << describe(QApplication::focusWidget()).toStdString();
        // The step's keys lead on to the wizard's own buttons.
        ASSERT_NO_FATAL_FAILURE(cadaPasso(wizard, [&] { EXPECT_EQ(auditScreen(wizard), ""); }));
        dialogs.clear();

        TForm* runner = abre(QStringLiteral("TFmRelatorios"), QStringLiteral("0001"));
        ASSERT_NE(runner, nullptr);
        // The runner gives it to its first parameter.
        EXPECT_EQ(
            shelltest::focusOnOpenAudit(runner, runner->findChild<QLineEdit*>(QStringLiteral("CLIENTE")))
                .join('\n')
                .toStdString(),
            "");
        EXPECT_EQ(auditScreen(runner), "");
        // The preview, asked for by the runner's "Imprimir" (which has the focus then).
        // The layout a "Consultar" reads from the definition (a preview without one opens none).
        ASSERT_NE(qobject_cast<vz::TFmRelatorios*>(runner), nullptr);
        qobject_cast<vz::TFmRelatorios*>(runner)->vArqPrt = QStringLiteral("CLIENTES");
        auto* imprimir = runner->findChild<QPushButton*>(QStringLiteral("BitBtn2"));
        ASSERT_NE(imprimir, nullptr);
        imprimir->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(imprimir, Qt::Key_Space);
        settle();
        TForm* preview = frontForm(menu->ClientArea());
        ASSERT_NE(preview, nullptr);
        ASSERT_EQ(preview->ClassName(), "TFmSReport");
        EXPECT_EQ(shelltest::focusOnOpenAudit(preview).join('\n').toStdString(), "");
        dialogs.clear();

        TForm* editor = abre(QStringLiteral("TFmGeraRel"));
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(shelltest::focusOnOpenAudit(editor).join('\n').toStdString(), "");
        EXPECT_EQ(auditScreen(editor), "");

        // The wizard is closed giving up the step shown when asked.
        dialogs.buttons = {QMessageBox::No};
        for (TForm* tela : menu->MDIChildren()) tela->Close();
        settle();
        dialogs.buttons.clear();
        dialogs.clear();
    }
    menu.reset();
    settle();
    vz::app::UnregisterScreens();
}

// A dialog on a screen of `area`: its whole frame on the screen, and each of its buttons whole
// inside it (none cut by the dialog's edge or by a parent).
void confereDialogo(QWidget* dialogo, const QRect& area)
{
    ASSERT_NE(dialogo, nullptr);
    SCOPED_TRACE(dialogo->metaObject()->className());
    EXPECT_TRUE(area.contains(dialogo->frameGeometry()))
        << dialogo->windowTitle().toStdString() << ": frame " << dialogo->frameGeometry().width() << "x"
        << dialogo->frameGeometry().height() << " at " << dialogo->frameGeometry().x() << ","
        << dialogo->frameGeometry().y();
    int botoes = 0;
    for (QPushButton* b : dialogo->findChildren<QPushButton*>()) {
        if (!b->isVisibleTo(dialogo)) continue;
        ++botoes;
        QRect r = b->rect();
        QWidget* atual = b;
        for (QWidget* p = b->parentWidget(); p; p = p->parentWidget()) {
            r.translate(atual->pos());
            EXPECT_TRUE(p->rect().contains(r))
                << b->text().toStdString() << " cut by " << p->metaObject()->className();
            if (p == dialogo) break;
            atual = p;
        }
    }
    EXPECT_GT(botoes, 0);
}

// Every dialog the main window leads to, at its smallest screen (950 x 498): the F4 search, the
// filter dialog, the quantity-band editor, the date prompt, the file dialogs of the exports and
// imports, and any larger dialog: each frame inside the screen, each button in view.
TEST_F(MainFormTest, DialogsFitTheSmallestScreen)
{
    const QRect tela(0, 0, 950, 498);
    vz::TAjusteJanela::AreaTela = [tela](const QWidget*) { return tela; };
    struct Restaura {
        ~Restaura()
        {
            vz::TAjusteJanela::AreaTela = nullptr;
            vz::TPesquisa::ModalRunner = nullptr;
            vz::TVZDBFilterDialog::ModalRunner = nullptr;
        }
    } restaura;
    vz::app::RegisterScreens();
    menu->setWindowState(Qt::WindowNoState);
    menu->resize(menu->minimumSize());
    menu->move(0, 0);
    settle();
    EXPECT_EQ(menu->frameGeometry().size(), tela.size());

    // The order text import, a window of its own designed at 640x480 plus its frame: centred on
    // the main window and inside the screen. On the smallest screen a window manager's title bar
    // (here 2 px high) leaves it too little height: it is made shorter, still centred across.
    struct Caso {
        QSize tela, principal;
    };
    for (const Caso& c :
         {Caso{{1280, 800}, {1280, 800}}, Caso{tela.size(), tela.size()}, Caso{{950, 470}, tela.size()}}) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(c.tela.width()).arg(c.tela.height()).toStdString());
        const QRect area(QPoint(0, 0), c.tela);
        vz::TAjusteJanela::AreaTela = [area](const QWidget*) { return area; };
        menu->resize(c.principal.shrunkBy(vz::TAjusteJanela::Moldura(menu.get())));
        menu->move(0, 0);
        settle();
        vz::app::AbreTela(QStringLiteral("TfmPedTextos"));
        settle();
        TForm* importa = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<TForm*>(w); f && f->isVisible() && f->ClassName() == "TfmPedTextos")
                importa = f;
        confereDialogo(importa, area);
        if (!importa) continue;
        const QPoint centro = importa->frameGeometry().center(), principal = menu->frameGeometry().center();
        EXPECT_LE(std::abs(centro.x() - principal.x()), 1) << centro.x() << " vs " << principal.x();
        if (c.tela == c.principal)
            EXPECT_LE(std::abs(centro.y() - principal.y()), 1) << centro.y() << " vs " << principal.y();
        else EXPECT_LT(importa->height(), 480);
        importa->Close();
        settle();
    }
    vz::TAjusteJanela::AreaTela = [tela](const QWidget*) { return tela; };
    menu->resize(menu->minimumSize());
    menu->move(0, 0);
    settle();

    // Runs `abre`, which opens a modal dialog, checks the dialog and closes it.
    const auto modal = [&](const char* nome, const std::function<void()>& abre) {
        SCOPED_TRACE(nome);
        bool visto = false;
        QTimer::singleShot(0, [&] {
            QWidget* d = QApplication::activeModalWidget();
            confereDialogo(d, tela);
            visto = true;
            if (auto* dlg = qobject_cast<QDialog*>(d)) dlg->reject();
            else if (d) d->close();
        });
        abre();
        EXPECT_TRUE(visto);
    };

    // The F4 search of the order screen.
    vz::app::AbreTela(QStringLiteral("TfmEnvioPedERP"));
    settle();
    auto* pedidos = qobject_cast<vz::app::TfmEnvioPedERP*>(frontForm(menu->ClientArea()));
    ASSERT_NE(pedidos, nullptr);
    bool pesquisa = false;
    vz::TPesquisa::ModalRunner = [&](vz::TfrmCpoBusca& form) {
        form.show();
        settle();
        confereDialogo(&form, tela);
        for (QPushButton* b : {form.BitBtn2, form.BitBtn3})
            EXPECT_TRUE(b->isVisible()) << b->text().toStdString();
        pesquisa = true;
        form.BitBtn3Click();
    };
    pedidos->PqRepres->AbrePesquisa();
    settle();
    EXPECT_TRUE(pesquisa);

    // The filter dialog of a grid.
    vz::data::MemTable dados(QStringLiteral("Dados"));
    dados.addFieldDef(QStringLiteral("NOME"), vz::data::FieldType::ftString, 30);
    dados.createDataSet();
    dados.appendRecord({vz::Value(QStringLiteral("Ana"))});
    vz::TVZDBGrid grade;
    grade.setDataSet(&dados);
    grade.setFiltrar(true);
    bool filtro = false;
    vz::TVZDBFilterDialog::ModalRunner = [&](vz::TFmDBFilterDialog& form) {
        form.show();
        settle();
        confereDialogo(&form, tela);
        filtro = true;
        form.hide();
        return int(QDialog::Rejected);
    };
    grade.FilterMenuClick(&grade);
    EXPECT_TRUE(filtro);

    // The quantity-band editor, the date prompt and the file dialogs, as the program shows them.
    modal("band editor", [&] {
        vz::app::TFmCadFaixas editor(menu.get());
        editor.exec();
    });
    vz::ui::QtDialogService qt;
    modal("date prompt", [&] {
        QString data;
        qt.inputDate(menu.get(), QStringLiteral("Data"), QStringLiteral("Informe a data"), data);
    });
    modal("save",
          [&] { qt.saveFileName(menu.get(), QString(), QDir::tempPath(), QStringLiteral("Texto (*.txt)")); });
    modal("open",
          [&] { qt.openFileName(menu.get(), QString(), QDir::tempPath(), QStringLiteral("Texto (*.txt)")); });
    // Any dialog made larger than the screen.
    modal("large dialog", [&] {
        QDialog grande(menu.get());
        auto* l = new QVBoxLayout(&grande);
        l->addWidget(new QLabel(QStringLiteral("Conteúdo")), 1);
        l->addWidget(new QPushButton(QStringLiteral("OK")));
        grande.resize(1200, 700);
        grande.exec();
    });

    menu.reset();
    settle();
    vz::app::UnregisterScreens();
}

// Ctrl+Tab still goes from screen to screen where the focused control does not take the key.
TEST_F(MainFormTest, CtrlTabGoesToTheOtherScreen)
{
    vz::app::RegisterScreens();
    vz::app::AbreTela(QStringLiteral("TfmRepresentante"));
    settle();
    vz::app::AbreTela(QStringLiteral("TfmParametros"));
    settle();
    TForm* frente = frontForm(menu->ClientArea());
    ASSERT_NE(frente, nullptr);
    QLineEdit* edit = nullptr;
    for (QLineEdit* e : frente->findChildren<QLineEdit*>())
        if (!edit && e->isVisible() && e->isEnabled()) edit = e;
    ASSERT_NE(edit, nullptr);
    edit->setFocus(Qt::OtherFocusReason);
    settle();
    QTest::keyPress(edit, Qt::Key_Control);
    QTest::keyClick(edit, Qt::Key_Tab, Qt::ControlModifier);
    QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Control);
    settle();
    ASSERT_NE(frontForm(menu->ClientArea()), nullptr);
    EXPECT_NE(frontForm(menu->ClientArea()), frente);
    menu.reset();
    settle();
    vz::app::UnregisterScreens();
}

// At the usual 1280x800 every step of the wizard shows whole: its panel needs no scrolling (the
// release step keeps its progress bar in sight while it runs).
TEST_F(MainFormTest, WizardStepsNeedNoScrollingAt1280x800)
{
    vz::app::RegisterScreens();
    menu->setWindowState(Qt::WindowNoState);
    menu->resize(1280, 800);
    settle();
    vz::app::AbreTela(QStringLiteral("TFmPrincipal"));
    settle();
    auto* wizard = qobject_cast<vz::app::TFmPrincipal*>(frontForm(menu->ClientArea()));
    ASSERT_NE(wizard, nullptr);
    auto* rolagem = wizard->findChild<QScrollArea*>(QStringLiteral("sbPassos"));
    ASSERT_NE(rolagem, nullptr);
    ASSERT_NO_FATAL_FAILURE(cadaPasso(wizard, [&] {
        const QSize precisa = wizard->pnPassos->minimumSizeHint();
        EXPECT_LE(precisa.height(), rolagem->viewport()->height());
        EXPECT_LE(precisa.width(), rolagem->viewport()->width());
    }));
    menu.reset();
    settle();
    vz::app::UnregisterScreens();
}

// The wizard's header at its narrowest: a company name wider than its list is drawn ending in "...",
// and the list's tooltip gives it whole.
TEST(StepHeaderTest, CompanyNameTooLongShowsWholeInTheTooltip)
{
    vz::app::TFmPadrao cabecalho;
    const QString nome = QStringLiteral("Malharia Serra Gaúcha Indústria e Comércio de Confecções Ltda");
    cabecalho.DBLCBNomeEmpresa->addItem(QStringLiteral("Curta"));
    cabecalho.DBLCBNomeEmpresa->addItem(nome);
    cabecalho.DBLCBNomeEmpresa->setCurrentIndex(1);
    EXPECT_EQ(cabecalho.DBLCBNomeEmpresa->toolTip(), nome);
    cabecalho.DBLCBNomeEmpresa->setCurrentIndex(0);
    EXPECT_EQ(cabecalho.DBLCBNomeEmpresa->toolTip(), "Curta");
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
