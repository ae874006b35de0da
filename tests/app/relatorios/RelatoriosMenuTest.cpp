// The report screens from the main window on the demo data (base tables, the demo report and its
// clients, the program's own start and upgrade): the report menu lists the demo definition, its
// runner shows the rows and "Imprimir" shows the preview; the editor opens from its shortcut and
// "Testar" opens another runner of the stored definition.
#include "support/shell/ShellTestUtil.h"

#include "app/AppServices.h"
#include "app/FormRegistry.h"
#include "app/Screens.h"
#include "app/untMenu.h"
#include "components/grid/VZDBGrid.h"
#include "datamodule/UntDMConfig.h"
#include "platform/ui/Dialogs.h"
#include "reports/editor/UGeraRel.h"
#include "reports/runner/URelatorio.h"
#include "reports/viewer/SReport.h"
#include "support/TestDataModule.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace shelltest;
using vz::ui::ScriptedDialogs;

namespace {

// Collects the MDI children whose widget is a T, in the area's subwindow order. Windows whose
// Closing() is true are skipped, so a window already closing but not yet deleted is not counted.
template <class T>
QList<T*> janelas(QMdiArea* area)
{
    QList<T*> out;
    for (QMdiSubWindow* sw : area->subWindowList())
        if (auto* f = qobject_cast<T*>(sw->widget()))
            if (!f->Closing()) out << f;
    return out;
}

// Each test logs in through a real TfmMenu, working on the ERP database and a fresh configuration
// database that holds the demo report, inside a temporary program folder.
class RelatoriosMenu : public ::testing::Test {
protected:
    // Screen registration is done once for the whole suite and undone after its last test.
    static void SetUpTestSuite() { vz::app::RegisterScreens(); }
    static void TearDownTestSuite() { vz::app::UnregisterScreens(); }

    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        QString error;
        const QString erp = erpDatabase(&error);
        ASSERT_FALSE(erp.isEmpty()) << error.toStdString();
        // The configuration database is made anew for each test. The two scripts add the demo
        // report and its clients on top of it.
        const QString config = newConfigDatabase(true);
        vztest::runScripts(vztest::embeddedParams(config),
                           {QStringLiteral("config/config_demo_reports.sql"),
                            QStringLiteral("config/config_report_clients.sql")});
        // The two ini files point the program at the ERP and configuration databases. The layout
        // folder receives CLIENTES_QR.prt, the layout that the demo definition names.
        writeIni(root.filePath(QStringLiteral("VZ.ini")), erp);
        writeIni(root.filePath(QStringLiteral("Config.ini")), config);
        QDir().mkpath(root.filePath(QStringLiteral("layout")));
        ASSERT_TRUE(QFile::copy(vztest::fixturePath(QStringLiteral("config/layout/CLIENTES_QR.prt")),
                                root.filePath(QStringLiteral("layout/CLIENTES_QR.prt"))));
        programDir = std::make_unique<ProgramDir>(root.path());
        vz::app::InstallApplicationServices();
        // Every registry read of the runner answers an empty string, so each test starts from the
        // same empty values.
        vz::TFmRelatorios::LeRegistro = [](const QString&) { return QString(); };
        vz::DMConfig = new vz::TDMConfig;
        menu = std::make_unique<vz::app::TfmMenu>();
        // Login must succeed; when it does not, the messages it showed are printed with the
        // failure.
        ASSERT_TRUE(menu->bLogin()) << dialogs.messages().join(" | ").toStdString();
        menu->Show();
        settle();
        // Messages from login and start-up are dropped, so each test's checks on dialogs see only
        // what the test itself caused.
        dialogs.clear();
    }
    void TearDown() override
    {
        // The menu and its windows go first, with settle running their pending deletions. Only
        // then is the global data module deleted and the globals set to null, so no later test
        // sees a freed pointer.
        menu.reset();
        settle();
        delete vz::DMConfig;
        vz::DMConfig = nullptr;
        vz::SetDMUserInterface(nullptr);
        vz::SetReportWindows(nullptr);
        programDir.reset();
    }

    QTemporaryDir root;
    std::unique_ptr<ProgramDir> programDir;
    ScriptedDialogs dialogs;
    std::unique_ptr<vz::app::TfmMenu> menu;
};

} // namespace

TEST_F(RelatoriosMenu, DemoReportFromTheMenuShowsItsRowsAndItsPreview)
{
    // Image1Click fills PMenuRelatorio. Each action's object name is "Item_" plus the definition's
    // code, and its text is the code and title joined by " - ".
    menu->Image1Click();
    QStringList itens;
    for (QAction* a : menu->PMenuRelatorio->actions()) itens << a->objectName() + "=" + a->text();
    EXPECT_EQ(itens, QStringList({"Item_0001=0001 - Clientes com CNPJ em QR Code"}));
    // The popup is hidden, and its action is fired with trigger() rather than through a click on
    // the popup.
    menu->PMenuRelatorio->hide();

    menu->PMenuRelatorio->actions().at(0)->trigger();
    settle();
    const QList<vz::TFmRelatorios*> runners = janelas<vz::TFmRelatorios>(menu->ClientArea());
    ASSERT_EQ(runners.size(), 1) << dialogs.messages().join(" | ").toStdString();
    vz::TFmRelatorios* runner = runners[0];
    // The runner's caption puts two spaces around the dash, while the tab's text has one.
    EXPECT_EQ(runner->Caption(), "0001  -  Clientes com CNPJ em QR Code");
    EXPECT_EQ(menu->VZTabs1->GetTabName(0), "0001 - Clientes com CNPJ em QR Code");

    // BitBtn1 opens the definition's query. The demo data holds 12 clients, and the grid shows one
    // row for each of them.
    runner->BitBtn1->click();
    EXPECT_EQ(runner->QryRelatorio.recordCount(), 12);
    EXPECT_EQ(runner->DBGrid1->model()->rowCount(), 12);
    runner->QryRelatorio.first();
    EXPECT_EQ(runner->QryRelatorio.fieldByName("CLI_NOME")->asString(), "Armarinho Müller");

    // BitBtn2 asks for the preview. The preview must belong to the runner that asked and must be
    // laid out on the two pages the 12 clients need.
    runner->BitBtn2->click();
    settle();
    const QList<vz::TFmSReport*> previews = janelas<vz::TFmSReport>(menu->ClientArea());
    ASSERT_EQ(previews.size(), 1);
    EXPECT_EQ(previews[0]->OwnerForm(), runner);
    EXPECT_EQ(previews[0]->Caption(), "Visualização 0001  -  Clientes com CNPJ em QR Code");
    EXPECT_EQ(previews[0]->prPreviewPanel->PageCount(), 2);
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(" | ").toStdString();

    // The same report again: its window comes to the front, no second one.
    menu->Image1Click();
    menu->PMenuRelatorio->hide();
    // The menu item is triggered a second time; the check below counts the runners afterwards.
    menu->PMenuRelatorio->actions().at(0)->trigger();
    settle();
    EXPECT_EQ(janelas<vz::TFmRelatorios>(menu->ClientArea()).size(), 1);
}

TEST_F(RelatoriosMenu, EditorOpensFromItsShortcutAndTestarRunsTheStoredDefinition)
{
    // The shortcut action opens the editor, whose tab "Gerador de Telas" is then the only one.
    menu->AEditorTelas->trigger();
    settle();
    const QList<vz::TFmGeraRel*> editores = janelas<vz::TFmGeraRel>(menu->ClientArea());
    ASSERT_EQ(editores.size(), 1) << dialogs.messages().join(" | ").toStdString();
    EXPECT_EQ(menu->VZTabs1->GetTabName(0), "Gerador de Telas");
    vz::TFmGeraRel* editor = editores[0];
    // Leaving the code edit loads the stored definition 0001, which fills in its layout name.
    editor->EdtCodigo->setText("0001");
    editor->EdtCodigoExit();
    EXPECT_EQ(editor->EdtLayout->text(), "CLIENTES_QR");

    // "Testar" opens a new runner even when one of the code is open.
    editor->BitBtn1->click();
    // Two clicks must give two runners; settle runs only after both clicks.
    editor->BitBtn1->click();
    settle();
    EXPECT_EQ(janelas<vz::TFmRelatorios>(menu->ClientArea()).size(), 2);
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(" | ").toStdString();
}

// The report screens open maximised inside the main window, at its usual and at its smallest size:
// the runner with its buttons in sight, the preview with the page filling the panel's width (also
// when the preview was asked for by a runner), the runner still maximised once the preview is
// closed, and the editor no taller than the client area.
TEST_F(RelatoriosMenu, ReportScreensOpenMaximisedInTheMainWindow)
{
    // Each size is checked from a normal window state, so that resize applies and the client area
    // takes the matching size.
    for (const QSize tamanho : {QSize(1280, 800), QSize(950, 498)}) {
        SCOPED_TRACE(tamanho.width());
        menu->setWindowState(Qt::WindowNoState);
        menu->resize(tamanho);
        settle();
        ASSERT_EQ(menu->size(), tamanho);
        QMdiArea* area = menu->ClientArea();
        // This viewport size is what every maximised subwindow must fill exactly.
        const QSize cheia = area->viewport()->size();
        auto maximizada = [&](vz::ui::TForm* f) {
            QMdiSubWindow* sw = f->MdiSubWindow();
            ASSERT_NE(sw, nullptr);
            EXPECT_TRUE(sw->isMaximized());
            EXPECT_EQ(sw->size(), cheia);
        };

        menu->Image1Click();
        menu->PMenuRelatorio->hide();
        menu->PMenuRelatorio->actions().at(0)->trigger();
        settle();
        const QList<vz::TFmRelatorios*> runners = janelas<vz::TFmRelatorios>(area);
        ASSERT_EQ(runners.size(), 1);
        vz::TFmRelatorios* runner = runners[0];
        maximizada(runner);
        // Each button's rectangle, mapped to the viewport, must lie wholly inside it, so no runner
        // button needs scrolling.
        for (QPushButton* b : {runner->BitBtn1, runner->BitBtn2, runner->BitBtn3}) {
            const QRect r(b->mapTo(area->viewport(), QPoint(0, 0)), b->size());
            EXPECT_TRUE(area->viewport()->rect().contains(r)) << b->text().toStdString();
        }

        // The query must be open before the runner asks for the preview.
        runner->BitBtn1->click();
        runner->BitBtn2->click();
        settle();
        const QList<vz::TFmSReport*> previews = janelas<vz::TFmSReport>(area);
        ASSERT_EQ(previews.size(), 1);
        vz::TFmSReport* preview = previews[0];
        maximizada(preview);
        vz::report::TprPreviewPanel* painel = preview->prPreviewPanel;
        // The panel must use its fit-width scale: the page image is wider than three quarters of
        // the viewport but no wider than the viewport. For example, on a 1000-pixel viewport the
        // page is 751 to 1000 pixels wide.
        EXPECT_EQ(painel->ScalePercent(), painel->FitWidthPercent());
        EXPECT_GT(painel->PageImage().width(), painel->viewport()->width() * 3 / 4);
        EXPECT_LE(painel->PageImage().width(), painel->viewport()->width());

        // Closing the preview must leave the runner maximised. The runner is then closed so that
        // the editor opens alone.
        preview->Close();
        settle();
        EXPECT_TRUE(janelas<vz::TFmSReport>(area).isEmpty());
        maximizada(runner);
        runner->Close();
        settle();

        menu->AEditorTelas->trigger();
        settle();
        const QList<vz::TFmGeraRel*> editores = janelas<vz::TFmGeraRel>(area);
        ASSERT_EQ(editores.size(), 1);
        maximizada(editores[0]);
        // Every button whole in sight, with no scrolling, on each page (page "Campos" too).
        vz::TFmGeraRel* ed = editores[0];
        auto emVista = [&](QPushButton* b) {
            const QRect r(b->mapTo(area->viewport(), QPoint(0, 0)), b->size());
            EXPECT_TRUE(b->isVisible()) << b->text().toStdString();
            EXPECT_TRUE(area->viewport()->rect().contains(r)) << b->text().toStdString();
            // Not covered by a frame or a scroll area around it.
            QWidget* w = b->parentWidget();
            // Each ancestor up to the editor, but not the editor itself, is checked in its own
            // coordinates.
            for (; w && w != ed; w = w->parentWidget())
                EXPECT_TRUE(w->rect().contains(QRect(b->mapTo(w, QPoint(0, 0)), b->size())))
                    << b->text().toStdString() << " in " << w->objectName().toStdString();
        };
        for (QPushButton* b : {ed->BitBtn2, ed->BitBtn1, ed->BitBtn4, ed->BitBtn6, ed->BitBtn3}) emVista(b);
        // Page index 1 of PageControl2 adds Button2 and Button1 to the buttons checked.
        ed->PageControl2->setCurrentIndex(1);
        settle();
        for (QPushButton* b :
             {ed->BitBtn2, ed->BitBtn1, ed->BitBtn4, ed->BitBtn6, ed->BitBtn3, ed->Button2, ed->Button1})
            emVista(b);
        // The access tab has its own buttons, BitBtn5 and BitBtn7.
        ed->PageControl1->setCurrentWidget(ed->TabAcesso);
        settle();
        for (QPushButton* b : {ed->BitBtn5, ed->BitBtn7}) emVista(b);
        editores[0]->Close();
        settle();
        // Neither size may have raised any message in any of the three screens.
        EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(" | ").toStdString();
    }
}
