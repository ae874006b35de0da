// Screen opener and window tabs: screens registered by class name open as child windows with one
// tab each; activation, tab clicks, close requests and owned windows keep tabs and windows in step.
#include "support/shell/ShellTestUtil.h"

#include "app/DMConfigTelas.h"
#include "app/FormRegistry.h"
#include "datamodule/UntDMConfig.h"
#include "platform/text/Exceptions.h"
#include "platform/ui/Dialogs.h"

#include <QMdiSubWindow>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

using namespace shelltest;
using vz::app::AbreTela;
using vz::app::Carrega_Form;
using vz::app::TelaCarregada;
using vz::ui::ScriptedDialogs;
using vz::ui::TForm;
using vz::ui::TFormStyle;

namespace {

// What the test screens saw.
struct Trace {
    // Counts constructions of TTelaTeste screens, so a reopen that only brings an existing window
    // forward leaves it unchanged (two opens of A plus one of B give 2, not 3).
    int created = 0;
    int ownActivations = 0;
    int ownCloseQueries = 0;
    // Copied into canClose by every OnCloseQuery call, so setting it to false makes each later
    // close request of A or B refuse.
    bool allowClose = true;
    // Captures vz::app::sCodRelatorioAtual inside the TRunner constructor, which shows whether the
    // opener set the report code before constructing the window.
    QString relatorioAtCreation;
};
// A global rather than a fixture member because the handlers below are captureless lambdas; SetUp
// resets it so counts never leak between tests.
Trace g_trace;

class TTelaTeste : public TForm {
public:
    // No parent and the MDI child style: the test relies on the opener and its window bar, not a
    // parent widget, to place and track the window.
    explicit TTelaTeste(const QString& caption) : TForm(nullptr, TFormStyle::fsMDIChild)
    {
        ++g_trace.created;
        setCaption(caption);
        resize(300, 200);
        // The screen's own handlers: the manager must keep calling them.
        OnActivate = [](QObject*) { ++g_trace.ownActivations; };
        OnCloseQuery = [](QObject*, bool& canClose) {
            ++g_trace.ownCloseQueries;
            canClose = g_trace.allowClose;
        };
    }
};

class TTelaA : public TTelaTeste {
public:
    TTelaA() : TTelaTeste(QStringLiteral("Tela A")) {}
};
class TTelaB : public TTelaTeste {
public:
    TTelaB() : TTelaTeste(QStringLiteral("Tela B")) {}
};

// A report runner: titles itself "<code>  -  <name>" from the code handed to the opener.
class TRunner : public TForm {
public:
    // Caption is "<code>  -  Relatório <code>" with two spaces around the dash; for code "007" the
    // caption is "007  -  Relatório 007".
    TRunner() : TForm(nullptr, TFormStyle::fsMDIChild)
    {
        g_trace.relatorioAtCreation = vz::app::sCodRelatorioAtual;
        setCaption(vz::app::sCodRelatorioAtual + QStringLiteral("  -  Relatório ") +
                   vz::app::sCodRelatorioAtual);
    }
};

class TQuebraNaCriacao : public TForm {
public:
    TQuebraNaCriacao() : TForm(nullptr, TFormStyle::fsMDIChild)
    {
        // Fails before the window exists, so the opener has nothing to show and must only report
        // the error and let it propagate.
        throw vz::EDatabaseError(QStringLiteral("tabela XYZ desconhecida"));
    }
};

class TQuebraNoShow : public TForm {
public:
    TQuebraNoShow() : TForm(nullptr, TFormStyle::fsMDIChild)
    {
        setCaption(QStringLiteral("Quebra no show"));
        // Fails after construction succeeded, during showing, so the opener must free an
        // already-built window and leave no tab or sub-window behind.
        OnShow = [](QObject*) { throw vz::EDatabaseError(QStringLiteral("falha ao abrir a consulta")); };
    }
};

class ScreenOpenerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_trace = Trace{};
        vz::app::RegisterFormClass<TTelaA>(QStringLiteral("TTelaA"));
        vz::app::RegisterFormClass<TTelaB>(QStringLiteral("TTelaB"));
        // Registered under "TFmRelatorios" while tests open "TfmRelatorios"; they pass only
        // because class lookup ignores case, as the "TTELAA" reopen also shows.
        vz::app::RegisterFormClass<TRunner>(QStringLiteral("TFmRelatorios"));
        vz::app::RegisterFormClass<TQuebraNaCriacao>(QStringLiteral("TQuebraNaCriacao"));
        vz::app::RegisterFormClass<TQuebraNoShow>(QStringLiteral("TQuebraNoShow"));
        // Created after the registrations and torn down before unregistering, so no window
        // outlives its registered class.
        main = std::make_unique<BareMainForm>();
    }
    void TearDown() override
    {
        main.reset();
        for (const char* n : {"TTelaA", "TTelaB", "TFmRelatorios", "TQuebraNaCriacao", "TQuebraNoShow"})
            vz::app::UnRegisterClass(QString::fromLatin1(n));
    }

    // Counts only visible sub-windows that still hold a widget, so hidden or emptied frames do not
    // count as open windows.
    int openWindows() const
    {
        int n = 0;
        for (QMdiSubWindow* sw : main->area->subWindowList())
            if (sw->isVisible() && sw->widget()) ++n;
        return n;
    }
    // Every open child window has exactly one tab, and the active tab is the window in front.
    void expectInvariant()
    {
        // Walks every tab's record and collects its window, so a tab whose window was freed or a
        // window with two tabs fails here.
        QList<TForm*> seen;
        for (int i = 0; i < main->bar->TabCount(); ++i) {
            auto* d = qobject_cast<vz::app::TDadosJanela*>(main->bar->TabObject(i));
            ASSERT_NE(d, nullptr) << "tab " << i << " has no record";
            ASSERT_FALSE(d->Form.isNull()) << "tab " << i << " has lost its window";
            EXPECT_FALSE(seen.contains(d->Form.data())) << "two tabs for one window";
            seen << d->Form.data();
        }
        // Equal sizes, together with the duplicate check, make tabs and visible windows match one
        // to one.
        EXPECT_EQ(seen.size(), openWindows());
        // With no tabs there is no active tab to compare, so an empty bar passes without a front
        // window.
        if (main->bar->TabCount() > 0) {
            auto* d = qobject_cast<vz::app::TDadosJanela*>(main->bar->TabObject(main->bar->ActiveTab()));
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(frontForm(main->area), d->Form.data()) << "active tab is not the window in front";
        }
    }

    // Records every dialog request instead of showing it; tests read it to assert that no dialog,
    // or exactly one message, appeared.
    ScriptedDialogs dialogs;
    std::unique_ptr<BareMainForm> main;
};

TEST_F(ScreenOpenerTest, OpeningTwiceGivesOneTabAndBringsTheFirstToTheFront)
{
    AbreTela(QStringLiteral("TTelaA"));
    AbreTela(QStringLiteral("TTelaB"));
    settle();
    ASSERT_EQ(tabTexts(main->bar), QStringList({"Tela A", "Tela B"}));
    EXPECT_EQ(frontForm(main->area)->Caption(), "Tela B");

    // The same class again, in another case: no new window, no new tab, A comes to the front.
    EXPECT_TRUE(TelaCarregada(QStringLiteral("ttelaa")));
    // A different case from the registration, and TelaCarregada already reports the screen as
    // loaded, so this must reuse A rather than build a third window.
    AbreTela(QStringLiteral("TTELAA"));
    settle();
    EXPECT_EQ(g_trace.created, 2);
    EXPECT_EQ(main->bar->TabCount(), 2);
    EXPECT_EQ(frontForm(main->area)->Caption(), "Tela A");
    // Tab 0 is A's tab because tabs keep their opening order.
    EXPECT_EQ(main->bar->ActiveTab(), 0);
    EXPECT_GT(g_trace.ownActivations, 0) << "the screen's own activation handler is still called";
    expectInvariant();
    EXPECT_TRUE(dialogs.requests.isEmpty());
}

TEST_F(ScreenOpenerTest, ClickingTabsSwitchesWindows)
{
    AbreTela(QStringLiteral("TTelaA"));
    AbreTela(QStringLiteral("TTelaB"));
    settle();
    // A real click on the first tab.
    const QRect r = main->bar->TabPolygon(0).boundingRect();
    // Clicks inside tab 0's bounding rectangle, 40 pixels in from its left edge and just below its
    // vertical centre, so the bar sees a real mouse event.
    QTest::mouseClick(main->bar, Qt::LeftButton, {}, QPoint(r.left() + 40, r.center().y() + 2));
    settle();
    EXPECT_EQ(main->bar->ActiveTab(), 0);
    EXPECT_EQ(frontForm(main->area)->Caption(), "Tela A");
    // Activating a window by itself moves the tab.
    auto* b = qobject_cast<TForm*>(main->area->subWindowList().at(1)->widget());
    // Activates B through the window itself, not the bar, to prove activation flows back into the
    // tab selection.
    b->BringToFront();
    settle();
    EXPECT_EQ(main->bar->ActiveTab(), 1);
    expectInvariant();
}

TEST_F(ScreenOpenerTest, CloseButtonClosesWindowThenTab)
{
    AbreTela(QStringLiteral("TTelaA"));
    AbreTela(QStringLiteral("TTelaB"));
    settle();
    // The QPointer becomes null once B is destroyed, which is how the test observes that closing
    // frees the window.
    QPointer<TForm> b = frontForm(main->area);
    ASSERT_EQ(b->Caption(), "Tela B");
    // Press and release on the active tab's close button.
    const QPoint p = main->bar->CloseButtonRect(1).center();
    // Both press and release are sent at the same point because the close button acts on the full
    // click.
    QTest::mousePress(main->bar, Qt::LeftButton, {}, p);
    QTest::mouseRelease(main->bar, Qt::LeftButton, {}, p);
    settle();
    EXPECT_TRUE(b.isNull()) << "the window frees itself when it closes";
    EXPECT_EQ(tabTexts(main->bar), QStringList({"Tela A"}));
    // Exactly one close query: the click must not ask the screen twice.
    EXPECT_EQ(g_trace.ownCloseQueries, 1);
    expectInvariant();
}

TEST_F(ScreenOpenerTest, RefusedCloseKeepsTabAndTabsStillSwitch)
{
    AbreTela(QStringLiteral("TTelaA"));
    AbreTela(QStringLiteral("TTelaB"));
    settle();
    g_trace.allowClose = false;
    // Starts true so the assertion below proves the handler cleared it; the tab leaves only when
    // its window actually closes.
    bool close = true;
    main->bar->OnCloseTab(main->bar, 1, close);
    settle();
    EXPECT_FALSE(close) << "the bar must not delete the tab itself";
    EXPECT_EQ(g_trace.ownCloseQueries, 1);
    EXPECT_EQ(main->bar->TabCount(), 2);
    EXPECT_EQ(openWindows(), 2);
    // Closing the window directly is refused the same way.
    EXPECT_FALSE(frontForm(main->area)->Close());
    EXPECT_EQ(main->bar->TabCount(), 2);
    // The tab bar still drives the windows.
    main->bar->SetActiveTab(0);
    settle();
    EXPECT_EQ(frontForm(main->area)->Caption(), "Tela A");
    main->bar->SetActiveTab(1);
    settle();
    EXPECT_EQ(frontForm(main->area)->Caption(), "Tela B");
    expectInvariant();
}

TEST_F(ScreenOpenerTest, ClosingTheActiveWindowLeavesAnotherInFrontWithItsTab)
{
    AbreTela(QStringLiteral("TTelaA"));
    AbreTela(QStringLiteral("TTelaB"));
    // The second argument is the report code, which TRunner reads while it is built.
    AbreTela(QStringLiteral("TFmRelatorios"), QStringLiteral("007"));
    settle();
    ASSERT_EQ(main->bar->TabCount(), 3);
    main->bar->SetActiveTab(1);
    settle();
    ASSERT_EQ(frontForm(main->area)->Caption(), "Tela B");
    // Which window comes forward next is not fixed here; the invariant only requires that some
    // window is in front and that its tab is the active one.
    ASSERT_TRUE(frontForm(main->area)->Close());
    settle();
    EXPECT_EQ(main->bar->TabCount(), 2);
    ASSERT_NE(frontForm(main->area), nullptr);
    expectInvariant();
}

TEST_F(ScreenOpenerTest, OwnedWindowsCloseWithTheirOwner)
{
    AbreTela(QStringLiteral("TFmRelatorios"), QStringLiteral("001"));
    settle();
    TForm* runner = frontForm(main->area);
    ASSERT_NE(runner, nullptr);
    // A preview owned by the runner, with its own tab.
    auto* preview = new TForm(nullptr, TFormStyle::fsMDIChild);
    preview->setCaption(QStringLiteral("Visualização"));
    // Owning the preview through the runner ties their lifetimes, so closing the runner must free
    // both windows and both tabs.
    preview->setOwnerForm(runner);
    preview->AttachToClientArea();
    vz::app::JanelasSistema->AddWindowBar(preview, QString());
    preview->Show();
    settle();
    ASSERT_EQ(main->bar->TabCount(), 2);
    QPointer<TForm> pRunner = runner, pPreview = preview;

    ASSERT_TRUE(runner->Close());
    settle();
    EXPECT_TRUE(pPreview.isNull());
    EXPECT_TRUE(pRunner.isNull());
    EXPECT_EQ(main->bar->TabCount(), 0);
    EXPECT_EQ(openWindows(), 0);
}

TEST_F(ScreenOpenerTest, ReportRunnersOnePerCode)
{
    // Checked before settle: the code must already be in place when the constructor runs, not set
    // afterwards.
    AbreTela(QStringLiteral("TfmRelatorios"), QStringLiteral("001"));
    EXPECT_EQ(g_trace.relatorioAtCreation, "001");
    AbreTela(QStringLiteral("TfmRelatorios"), QStringLiteral("002"));
    settle();
    EXPECT_EQ(main->bar->TabCount(), 2);
    // Without a RELATORIO row (no configuration database here) the tab shows the caption.
    EXPECT_EQ(tabTexts(main->bar), QStringList({"001  -  Relatório 001", "002  -  Relatório 002"}));
    // Same class and code 001 again: the existing runner comes forward and no third tab appears,
    // while code 002 got its own window.
    AbreTela(QStringLiteral("TfmRelatorios"), QStringLiteral("001"));
    settle();
    EXPECT_EQ(main->bar->TabCount(), 2);
    EXPECT_EQ(frontForm(main->area)->Caption(), "001  -  Relatório 001");
    EXPECT_EQ(main->bar->ActiveTab(), 0);
    // A runner for 003 was never opened, so TelaCarregada matches on class and code together.
    EXPECT_FALSE(TelaCarregada(QStringLiteral("TfmRelatorios"), QStringLiteral("003")));
    expectInvariant();
}

TEST_F(ScreenOpenerTest, UnknownClassShowsTheMessageAndOpensNothing)
{
    // No class is registered under this name, so the opener shows one error message and creates
    // nothing.
    Carrega_Form(QStringLiteral("TfmParametros"));
    settle();
    ASSERT_EQ(dialogs.messageRequests().size(), 1);
    const auto r = dialogs.messageRequests().first();
    EXPECT_EQ(r.title, "Erro");
    EXPECT_EQ(r.text, "Não foi possível encontrar a classe da Tela!");
    EXPECT_EQ(r.icon, vz::ui::DlgIcon::Error);
    EXPECT_EQ(main->bar->TabCount(), 0);
    EXPECT_EQ(openWindows(), 0);
    EXPECT_FALSE(TelaCarregada(QStringLiteral("TfmParametros")));
}

TEST_F(ScreenOpenerTest, ScreenFailingToLoadIsFreedAndTheErrorGoesOn)
{
    struct Case {
        const char* cls;
        const char* error;
    };
    const Case cases[] = {{"TQuebraNaCriacao", "tabela XYZ desconhecida"},
                          {"TQuebraNoShow", "falha ao abrir a consulta"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cls);
        dialogs.clear();
        // The failure is reported in a message and then rethrown, so the caller still sees the
        // exception type.
        EXPECT_THROW(Carrega_Form(QString::fromLatin1(c.cls)), vz::EDatabaseError);
        settle();
        ASSERT_EQ(dialogs.messages().size(), 1);
        EXPECT_EQ(dialogs.messages().first(),
                  QStringLiteral("Não foi possível carregar Tela!\n") + QString::fromUtf8(c.error));
        EXPECT_EQ(dialogs.messageRequests().first().title, "Erro");
        EXPECT_EQ(main->bar->TabCount(), 0);
        // Stricter than openWindows: not even a hidden or empty frame may remain after a failed
        // load.
        EXPECT_TRUE(main->area->subWindowList().isEmpty());
    }
}

TEST_F(ScreenOpenerTest, WindowFreedWithoutCloseLosesItsTab)
{
    AbreTela(QStringLiteral("TTelaA"));
    AbreTela(QStringLiteral("TTelaB"));
    settle();
    // Deleted without Close, so no close query runs and the tab must go away in response to the
    // window's destruction.
    delete frontForm(main->area);
    settle();
    EXPECT_EQ(tabTexts(main->bar), QStringList({"Tela A"}));
    expectInvariant();
}

TEST_F(ScreenOpenerTest, TabTextOfAReportComesFromRelatorio)
{
    // A configuration database with report definitions.
    const QString db = newConfigDatabase(false);
    // One active row for code 001 only, so 009 has no definition and falls back to the caption.
    vztest::runScripts(
        vztest::embeddedParams(db), {},
        "CREATE TABLE RELATORIO (CODIGO VARCHAR(3) NOT NULL, NOME VARCHAR(60), ATIVO CHAR(1));\n"
        "INSERT INTO RELATORIO VALUES ('001', 'Vendas por Região', 'S');\n");
    vz::TDMConfig dm;
    // The global points at a stack object, so it must be cleared before dm goes out of scope.
    vz::DMConfig = &dm;
    vztest::configure(dm.VZDtConfig, vztest::embeddedParams(db));
    dm.VZDtConfig.setConnected(true);

    AbreTela(QStringLiteral("TfmRelatorios"), QStringLiteral("001"));
    AbreTela(QStringLiteral("TfmRelatorios"), QStringLiteral("009"));
    settle();
    // A RELATORIO row gives "<code> - <NOME>" with single spaces, while the caption fallback for
    // 009 keeps its double spaces.
    EXPECT_EQ(tabTexts(main->bar), QStringList({"001 - Vendas por Região", "009  -  Relatório 009"}));
    // Windows are destroyed first, while DMConfig still points at a live dm, and only then is the
    // global cleared.
    main.reset();
    vz::DMConfig = nullptr;
}

} // namespace
