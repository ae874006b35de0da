// Program start: the main form connects the ERP from "VZ.ini" (program folder, else its parent)
// and only then the configuration database from "Config.ini" (which upgrades it), reads the ERP
// parameters, and ends when the start failed. The argument "S" gives a borderless whole-screen
// window.
#include "support/shell/ShellTestUtil.h"

#include "app/AppServices.h"
#include "app/untMenu.h"
#include "datamodule/UntDMConfig.h"
#include "dbaccess/VZQuery.h"
#include "platform/ui/Dialogs.h"
#include "support/TestDatabases.h"

#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace shelltest;
using vz::app::TfmMenu;
using vz::ui::ScriptedDialogs;

namespace {

const QString kMsgErp = QStringLiteral("Arquivo de configuração de base do ERP não encontrado!");
const QString kMsgConfig = QStringLiteral("Arquivo de configuração de base do Vevezuzozuze não encontrado!");

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        program = root.path() + QStringLiteral("/programa");
        ASSERT_TRUE(QDir().mkpath(program));
        programDir = std::make_unique<ProgramDir>(program);
        // The data module's messages go through the dialog service, as in the program.
        vz::app::InstallApplicationServices();
        vz::DMConfig = new vz::TDMConfig;
    }
    void TearDown() override
    {
        menu.reset();
        settle();
        delete vz::DMConfig;
        vz::DMConfig = nullptr;
        programDir.reset();
        vz::SetDMUserInterface(nullptr);
    }

    TfmMenu* start(const QStringList& args = {})
    {
        menu = std::make_unique<TfmMenu>(args);
        return menu.get();
    }

    QString erp()
    {
        QString error;
        const QString path = erpDatabase(&error);
        if (path.isEmpty()) ADD_FAILURE() << "ERP database: " << error.toStdString();
        return path;
    }

    QTemporaryDir root;
    QString program;
    std::unique_ptr<ProgramDir> programDir;
    ScriptedDialogs dialogs;
    std::unique_ptr<TfmMenu> menu;
};

TEST_F(StartupTest, ArgumentSAloneGivesABorderlessWholeScreenWindow)
{
    struct Case {
        QStringList args;
        bool fullScreen;
    };
    const Case cases[] = {{{"S"}, true}, {{"s"}, false},     {{"X"}, false},
                          {{}, false},   {{"S", "x"}, true}, {{"SS"}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        TfmMenu* m = start(c.args);
        EXPECT_EQ(m->TelaCheia(), c.fullScreen);
        EXPECT_EQ(m->windowFlags().testFlag(Qt::FramelessWindowHint), c.fullScreen);
        EXPECT_TRUE(m->windowState().testFlag(Qt::WindowMaximized));
        menu.reset();
        settle();
    }
}

TEST_F(StartupTest, MissingIniEndsTheProgramWithItsMessage)
{
    TfmMenu* m = start();
    EXPECT_FALSE(m->bLogin());
    // The message names the files looked for.
    EXPECT_EQ(dialogs.messages(),
              QStringList({kMsgErp + QStringLiteral("\rProcurado em: ") + program +
                           QStringLiteral("/VZ.ini e ") + root.path() + QStringLiteral("/VZ.ini")}));
    EXPECT_EQ(dialogs.messageRequests().first().title, vz::ui::ApplicationTitle());
    EXPECT_FALSE(vz::DMConfig->VZDtERP.Connected());
    EXPECT_EQ(m->StatusText(2), QString::fromUtf8(TfmMenu::MakerText));
    // First show: the program ends; the caption still gets the version.
    m->Show();
    settle();
    EXPECT_TRUE(m->TerminateRequested());
    EXPECT_EQ(m->Caption(), QStringLiteral("Vevezuzozuze Orvek ZEL (") + TfmMenu::GetExeVersion() + ")");
}

TEST_F(StartupTest, ErpIniFoundInTheParentFolder)
{
    writeIni(root.path() + QStringLiteral("/VZ.ini"), erp());
    TfmMenu* m = start();
    EXPECT_TRUE(vz::DMConfig->VZDtERP.Connected());
    EXPECT_EQ(vz::DMConfig->VZDtERP.Database(), erp());
    // No Config.ini: its message, and the program ends.
    EXPECT_EQ(dialogs.messages(), QStringList({kMsgConfig + QStringLiteral("\rProcurado em: ") + program +
                                               QStringLiteral("/Config.ini")}));
    EXPECT_FALSE(m->bLogin());
    EXPECT_FALSE(vz::DMConfig->VZDtConfig.Connected());
    // The parameters come from the connected ERP (company 001).
    EXPECT_EQ(vz::DMConfig->sParamVEN180, "S");
    EXPECT_EQ(vz::DMConfig->sParamVEN190, "N");
}

TEST_F(StartupTest, ProgramFolderIniWinsOverTheParentOne)
{
    writeIni(root.path() + QStringLiteral("/VZ.ini"), QStringLiteral("/nao/existe/erp.fdb"));
    writeIni(program + QStringLiteral("/vz.INI"), erp()); // Windows names: any case
    start();
    EXPECT_TRUE(vz::DMConfig->VZDtERP.Connected());
    EXPECT_EQ(vz::DMConfig->VZDtERP.Database(), erp());
}

TEST_F(StartupTest, UnreachableOrBrokenErpLeavesTheConfigurationDatabaseUntouched)
{
    const QString config = newConfigDatabase(true);
    const QString before = vztest::filesDigest({config});
    const QDateTime stamp = QFileInfo(config).lastModified();
    writeIni(program + QStringLiteral("/Config.ini"), config);

    struct Case {
        const char* what;
        QByteArray iniText;
    };
    const Case cases[] = {
        {"unreachable",
         "[Banco]\r\nBanco=FIREBIRD\r\nServidor=\r\nBase=" + (root.path() + "/nao-existe/erp.fdb").toUtf8() +
             "\r\nusuario=SYSDBA\r\nsenha=segredo123\r\n"},
        {"no section", "Banco=FIREBIRD\r\n"},
        {"no database", "[Banco]\r\nBanco=FIREBIRD\r\nServidor=\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile f(program + QStringLiteral("/VZ.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.iniText);
        f.close();
        dialogs.clear();
        TfmMenu* m = start();
        EXPECT_FALSE(m->bLogin());
        EXPECT_FALSE(vz::DMConfig->VZDtConfig.Connected());
        // One message, the connection's own (not the missing-file one), and no password in it.
        ASSERT_EQ(dialogs.messages().size(), 1);
        EXPECT_FALSE(dialogs.messages().first().startsWith(kMsgErp));
        EXPECT_FALSE(dialogs.messages().first().contains("segredo123"));
        m->Show();
        settle();
        EXPECT_TRUE(m->TerminateRequested());
        menu.reset();
        settle();
        EXPECT_EQ(vztest::filesDigest({config}), before) << "the configuration database was opened";
        EXPECT_EQ(QFileInfo(config).lastModified(), stamp);
    }
}

TEST_F(StartupTest, FullStartConnectsBothUpgradesAndShowsTheVersion)
{
    const QString config = newConfigDatabase(true);
    writeIni(program + QStringLiteral("/VZ.ini"), erp());
    writeIni(program + QStringLiteral("/Config.ini"), config);
    TfmMenu* m = start();
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(" | ").toStdString();
    EXPECT_TRUE(m->bLogin());
    EXPECT_TRUE(vz::DMConfig->VZDtERP.Connected());
    EXPECT_TRUE(vz::DMConfig->VZDtConfig.Connected());
    EXPECT_EQ(vz::DMConfig->sParamVEN180, "S");
    EXPECT_EQ(vz::DMConfig->sParamVEN190, "N");
    // The upgrade ran: the report definitions table exists.
    vz::TVZQuery q;
    q.setDatabase(&vz::DMConfig->VZDtConfig);
    q.sql().add("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'RELATORIO'");
    q.Open();
    EXPECT_EQ(q.field(0)->asString(), "1");
    q.close();

    m->Show();
    settle();
    EXPECT_FALSE(m->TerminateRequested());
    EXPECT_EQ(m->Caption(), "Vevezuzozuze Orvek ZEL (1.0.0.0)");
    // A second show (back from the tray) leaves the caption alone.
    m->hide();
    m->Show();
    EXPECT_EQ(m->Caption(), "Vevezuzozuze Orvek ZEL (1.0.0.0)");
}

// A database user that may connect but not read the tables the start reads: one message (the
// database's refusal), and the program ends as after a failed connection; the main window does
// not go on to fail on every screen.
TEST_F(StartupTest, DatabaseUserWithoutRightsIsAFailedStartWithOneMessage)
{
    const QString config = newConfigDatabase(true);
    writeIni(program + QStringLiteral("/VZ.ini"), erp());
    writeIni(program + QStringLiteral("/Config.ini"), config);
    // A first start as the owner brings the configuration database up to date.
    ASSERT_TRUE(start()->bLogin()) << dialogs.messages().join(" | ").toStdString();
    menu.reset();
    settle();

    struct Case {
        const char* what;
        const char* ini;
        QString database;
        const char* table;
    };
    const Case cases[] = {{"ERP", "/VZ.ini", erp(), "EMP_PARAM"},
                          {"configuration", "/Config.ini", config, "PARAMETROS"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeIni(program + QStringLiteral("/VZ.ini"), erp());
        writeIni(program + QStringLiteral("/Config.ini"), config);
        vz::sql::ConnectionParams semAcesso = vztest::embeddedParams(c.database);
        semAcesso.user = QStringLiteral("NINGUEM");
        vztest::writeIniFile(program + QString::fromLatin1(c.ini), vztest::iniBanco(semAcesso));
        dialogs.clear();
        TfmMenu* m = start();
        EXPECT_FALSE(m->bLogin());
        ASSERT_EQ(dialogs.messages().size(), 1) << dialogs.messages().join(" | ").toStdString();
        EXPECT_TRUE(dialogs.messages().first().contains(QString::fromLatin1(c.table)))
            << dialogs.messages().first().toStdString();
        m->Show();
        settle();
        EXPECT_TRUE(m->TerminateRequested());
        EXPECT_EQ(dialogs.messages().size(), 1);
        menu.reset();
        settle();
    }
}

// Qt's own texts (standard buttons, file and print dialogs) come in Portuguese once the program
// has loaded Qt's translations at start.
TEST(QtTranslationsTest, StandardButtonsReadInPortuguese)
{
    ASSERT_TRUE(vz::app::InstallQtTranslations()) << "qtbase_pt_BR.qm (qt6-translations-l10n) not found";
    QDialogButtonBox box(QDialogButtonBox::Save | QDialogButtonBox::Cancel | QDialogButtonBox::Open);
    EXPECT_EQ(box.button(QDialogButtonBox::Save)->text().remove('&'), "Salvar");
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text().remove('&'), "Cancelar");
    EXPECT_EQ(box.button(QDialogButtonBox::Open)->text().remove('&'), "Abrir");
    // Texts Qt's translation lacks: the file chooser's "Folder", a box's details button.
    EXPECT_EQ(QCoreApplication::translate("QAbstractFileIconProvider", "Folder", "All other platforms"),
              "Pasta");
    EXPECT_EQ(QCoreApplication::translate("QMessageBox", "Show Details..."), "Mostrar detalhes...");
    // A second call keeps the one translator.
    EXPECT_TRUE(vz::app::InstallQtTranslations());
}

// Every date widget reads Portuguese: the program's default locale is Brazilian Portuguese, so a
// calendar made anywhere names its months and days in Portuguese.
TEST(QtTranslationsTest, CalendarsAreInPortuguese)
{
    QLocale::setDefault(QLocale::c());
    vz::app::InstallQtTranslations();
    EXPECT_EQ(QLocale().language(), QLocale::Portuguese);
    EXPECT_EQ(QLocale().territory(), QLocale::Brazil);
    QCalendarWidget cal;
    cal.setCurrentPage(2025, 12);
    EXPECT_EQ(cal.locale().standaloneMonthName(12), "dezembro");
    EXPECT_EQ(cal.locale().dayName(1, QLocale::ShortFormat), "seg.");
}

} // namespace
