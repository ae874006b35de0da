// The representatives screen on a real configuration database (Firebird embedded) and the ERP
// fixture (Firebird embedded, PostgreSQL for the import): the first-use import, adding and changing
// a representative with its refusals, write failures that keep nothing, the masked password, and
// the installation e-mail through the real SMTP test server on loopback (read back from its Maildir).
#include "app/AppServices.h"
#include "app/DMConfigTelas.h"
#include "app/FormRegistry.h"
#include "app/Screens.h"
#include "app/representantes/UntRepresentante.h"
#include "components/grid/VZDBGrid.h"
#include "components/search/FrmCpoBusca.h"
#include "components/tabs/VZTabs.h"
#include "datamodule/RepresentantesConfig.h"
#include "datamodule/UntDMConfig.h"
#include "platform/ui/Dialogs.h"

#include "support/TestDataModule.h"
#include "support/TestDatabases.h"
#include "support/TestEnv.h"
#include "support/exports/ExportFiles.h"
#include "support/mail/MailTestHelpers.h"
#include "support/shell/ShellTestUtil.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using vz::TfrmCpoBusca;
using vz::TPesquisa;
using vz::Value;
using vz::app::TfmRepresentante;
using vz::ui::ScriptedDialogs;
using vztest::Server;

namespace {

// This is the screen's caption and the title of its own message boxes; the tests compare both with
// it.
const QString kTitulo = QStringLiteral("Configuração do Representante");
// The column order here is the order of the '|'-joined rows that linhas() returns. ORDER BY CODREP
// makes the expected lists deterministic.
const char* kSelect = "SELECT CODREP, NMUSUARIO, DSSENHA, NMREPRESENTANTE, IDATIVO, IDINSTALACAO, DSEMAIL "
                      "FROM REPRESEN ORDER BY CODREP";

using shelltest::settle;

// Chooses the row with that code in the next search form a search button opens.
struct Escolha {
    // Replaces the search form's modal run. The form is shown and events are processed, then the
    // row with the code is located and confirmed with BitBtn2Click. A failed locate ends the
    // runner without BitBtn2Click.
    explicit Escolha(const QString& codigo)
    {
        TPesquisa::ModalRunner = [codigo](TfrmCpoBusca& form) {
            form.show();
            QApplication::processEvents();
            ASSERT_TRUE(form.QryBusca()->locate(QStringLiteral("CODREP"), Value(codigo)))
                << codigo.toStdString();
            form.BitBtn2Click();
        };
    }
    // The runner is reset when the object goes out of scope. The tests put each Escolha in braces
    // so that it covers just one search click.
    ~Escolha() { TPesquisa::ModalRunner = nullptr; }
};

// The parameter is the ERP server the screen reads from. The configuration database is always a
// Firebird embedded file.
class RepresentanteTest : public ::testing::TestWithParam<Server> {
protected:
    static void SetUpTestSuite() { vz::app::RegisterScreens(); }
    static void TearDownTestSuite() { vz::app::UnregisterScreens(); }

    void SetUp() override
    {
        // The Firebird ERP is needed even when GetParam() is another server, because the
        // configuration template is upgraded against it.
        const vztest::SharedDatabase& erpFb = vztest::erpFixture(Server::FirebirdEmbedded);
        VZ_REQUIRE_DB(erpFb);
        const vztest::SharedDatabase& erp = vztest::erpFixture(GetParam());
        VZ_REQUIRE_DB(erp);
        // Each test gets its own scratch copy of a template that is built once from the base
        // script and the program's upgrade.
        cfg = vztest::embeddedParams(vztest::scratchFile(QStringLiteral(".fdb")));
        vztest::copyOfTemplate(cfg.database, QStringLiteral("representantes-config"),
                               [&](const vztest::ConnectionParams& p) {
                                   vztest::runScripts(p, {QStringLiteral("config/config_base_firebird.sql")});
                                   vztest::upgradeConfig(p, erpFb.params);
                               });
        // The data module works on the parameterised ERP and the scratch configuration; the global
        // DMConfig points at it while the test runs.
        dm = vztest::newDataModule(erp.params, cfg);
        vz::DMConfig = dm.get();
        // outra is a second connection to the same configuration file. It stands for another
        // workstation, both to insert fixture rows and to read back only what was committed.
        outra = std::make_unique<vz::TVZDatabase>();
        vztest::configure(*outra, cfg);
        outra->setConnected(true);
        main = std::make_unique<shelltest::BareMainForm>();
    }

    void TearDown() override
    {
        // The screen may already be gone, since several tests close it; QPointer then reads null
        // and both steps do nothing.
        if (tela) tela->Close();
        delete tela.data();
        main.reset();
        settle();
        // DMConfig is set to null before the data module it points at is destroyed.
        vz::DMConfig = nullptr;
        outra.reset();
        dm.reset();
    }

    // Opens the screen through the registry by class name and returns the active subwindow's
    // widget. The result is null when no subwindow is active or when the active one is not this
    // screen.
    TfmRepresentante* abre()
    {
        vz::app::AbreTela(QStringLiteral("TfmRepresentante"));
        tela = qobject_cast<TfmRepresentante*>(
            main->area->activeSubWindow() ? main->area->activeSubWindow()->widget() : nullptr);
        return tela.data();
    }

    // REPRESEN as another workstation sees it (committed rows only).
    QStringList linhas() { return vztest::rows(*outra, QString::fromLatin1(kSelect)); }

    // Inserts one active row through outra. A null email becomes a NULL DSEMAIL, which linhas()
    // shows as "<null>".
    void representante(const char* cod, const char* usuario, const char* senha, const char* nome,
                       const char* email)
    {
        vztest::exec(*outra,
                     "INSERT INTO REPRESEN (CODREP, NMUSUARIO, DSSENHA, NMREPRESENTANTE, IDATIVO, DSEMAIL) "
                     "VALUES (:C, :U, :S, :N, 'S', :E)",
                     {{"C", Value(QString::fromUtf8(cod))},
                      {"U", Value(QString::fromUtf8(usuario))},
                      {"S", Value(QString::fromUtf8(senha))},
                      {"N", Value(QString::fromUtf8(nome))},
                      {"E", email ? Value(QString::fromUtf8(email)) : Value()}});
    }

    // Reads the screen's list through a cloned cursor, so the screen's current row does not move.
    // The columns follow kSelect's order, and a NULL reads as an empty string.
    QStringList linhasDaLista()
    {
        QStringList out;
        vz::data::MemTable clone;
        clone.cloneCursor(tela->CDSRepresen);
        for (clone.first(); !clone.eof(); clone.next()) {
            QStringList r;
            for (const char* n :
                 {"CODREP", "NMUSUARIO", "DSSENHA", "NMREPRESENTANTE", "IDATIVO", "IDINSTALACAO", "DSEMAIL"})
                r << clone.fieldByName(QString::fromLatin1(n))->asString();
            out << r.join(u'|');
        }
        return out;
    }

    vztest::ConnectionParams cfg;
    std::unique_ptr<vz::TDMConfig> dm;
    std::unique_ptr<vz::TVZDatabase> outra;
    std::unique_ptr<shelltest::BareMainForm> main;
    QPointer<TfmRepresentante> tela;
    ScriptedDialogs dialogs;
};

// ---- routines without a database --------------------------------------------------------------------

TEST(RepresentanteRotinas, IsValidEMail)
{
    const struct {
        const char* endereco;
        bool valido;
    } casos[] = {
        {"", true},
        {"joao@tralvo.com.br", true},
        {"joao.pereira@serra-gaucha.com", true},
        {"a@b2.c3", true},
        {"\"joao silva\"@tralvo.com", true},
        {"\"a\\\"b\"@x.com", true},
        {"j#o!a~o@x.com", true},
        {"joao@tralvo", false},      // no "." after the "@"
        {"joao@-tralvo.com", false}, // label starting with "-"
        {"joao@1tralvo.com", false}, // label starting with a digit
        {"joao@tralvo.com.", false}, // ends expecting a label
        {"joao@tralvo-.com", false}, // hyphen before a "."
        {"joao@tralvo--x.com", true},
        {".joao@x.com", false},
        {"jo..ao@x.com", false},
        {"jo ao@x.com", false},
        {"joao", false},
        {"joao@x.com, maria@y.com", false},
        {"joao@tralvo.com.br ", false},
        {"\"aberto@x.com", false},
        {"a@b@c.com", false},
    };
    // The cases show that an empty address is valid. Quoted local parts may hold blanks and
    // escaped quotes, while a trailing space, a second "@" or a list of addresses fails.
    for (const auto& c : casos)
        EXPECT_EQ(TfmRepresentante::IsValidEMail(QString::fromUtf8(c.endereco)), c.valido) << c.endereco;
    // Latin-1 letters are atom characters; anything beyond them fails.
    EXPECT_TRUE(TfmRepresentante::IsValidEMail(QStringLiteral("joão@x.com")));
    // U+0107 lies just beyond Latin-1, so it fails, while "ã" in the line above passes.
    EXPECT_FALSE(TfmRepresentante::IsValidEMail(QStringLiteral("jo\u0107o@x.com")));
    // 0x7f is a control character and fails like any other.
    EXPECT_FALSE(TfmRepresentante::IsValidEMail(QStringLiteral("jo\x7f@x.com")));
}

TEST(RepresentanteRotinas, FirstWord)
{
    const struct {
        const char* texto;
        const char* palavra;
    } casos[] = {{"João Carlos Pereira", "João"},
                 {"Ivonete", "Ivonete"},
                 {"  Ivonete  ", "Ivonete"},
                 {" Maria  da Silva", "Maria"},
                 {"", ""}};
    // The result is the text up to the first blank, after leading blanks are skipped; an empty
    // text gives an empty word.
    for (const auto& c : casos)
        EXPECT_EQ(TfmRepresentante::FirstWord(QString::fromUtf8(c.texto)), QString::fromUtf8(c.palavra))
            << c.texto;
}

TEST(RepresentanteRotinas, MailAccountSecurityByHostAndPort)
{
    using vz::mail::SmtpSecurity;
    const struct {
        const char* host;
        int porta;
        const char* segura;
        SmtpSecurity esperada;
    } casos[] = {
        {"smtp.office365.com", 587, "S", SmtpSecurity::StartTls},
        {"smtp.office365.com", 465, "S", SmtpSecurity::StartTls},
        {"smtp.gmail.com", 465, "S", SmtpSecurity::ImplicitTls},
        {"smtp.gmail.com", 587, "S", SmtpSecurity::StartTls},
        {"smtp.GMAIL.com", 465, "S", SmtpSecurity::ImplicitTls}, // other host: by its port
        {"smtp.tralvo.com.br", 465, " S ", SmtpSecurity::ImplicitTls},
        {"smtp.tralvo.com.br", 587, "S", SmtpSecurity::StartTls},
        {"smtp.gmail.com", 465, "N", SmtpSecurity::None},
        {"smtp.office365.com", 587, "", SmtpSecurity::None},
    };
    for (const auto& c : casos) {
        // The arguments are host, port, user, password, authentication flag, secure flag and
        // sender. Only the host, port and secure flag vary here.
        const auto conta = TfmRepresentante::MailAccount(
            QString::fromLatin1(c.host), c.porta, QStringLiteral("u"), QStringLiteral("p"),
            QStringLiteral("S"), QString::fromLatin1(c.segura), QStringLiteral("e@x.com"));
        // Office 365 gets StartTls on both ports. Gmail gets implicit TLS on 465 and StartTls on
        // 587. The host is matched by case, so "smtp.GMAIL.com" is decided by its port alone. Any
        // flag other than a trimmed "S" gives None.
        EXPECT_EQ(int(conta.security), int(c.esperada)) << c.host << ":" << c.porta << " " << c.segura;
        // The connect timeout stays 60000 ms and the port passes through unchanged in every case.
        EXPECT_EQ(conta.connectTimeoutMs, 60000);
        EXPECT_EQ(conta.port, c.porta);
    }
    // The authentication flag is also trimmed: " S" turns authentication on, while "N" leaves it
    // off.
    EXPECT_TRUE(TfmRepresentante::MailAccount("h", 25, "u", "p", " S", "N", "e@x").authenticate);
    EXPECT_FALSE(TfmRepresentante::MailAccount("h", 25, "u", "p", "N", "N", "e@x").authenticate);
}

// ---- first use: the import ----------------------------------------------------------------------------

TEST_P(RepresentanteTest, FirstShowImportsTheActiveErpRepresentatives)
{
    TfmRepresentante* f = abre();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Caption(), kTitulo);
    EXPECT_TRUE(f->MdiSubWindow()->isMaximized());
    EXPECT_TRUE(dialogs.requests.isEmpty()) << dialogs.messages().join(" / ").toStdString();

    // The default password is one upper-case character. Every imported row gets it, so the
    // expected rows are built from it.
    const QString s = TfmRepresentante::DefaultPassword();
    ASSERT_EQ(s.size(), 1);
    EXPECT_TRUE(s.at(0).isUpper());
    // 00004 is inactive in the ERP; 00006 has a one-word name; the ERP's e-mail is not taken.
    const QStringList esperadas = {
        "00001|João|" + s + "|João Carlos Pereira|S|<null>|<null>",
        "00002|Maria|" + s + "|Maria da Conceição Araújo|S|<null>|<null>",
        "00003|Antônio|" + s + "|Antônio Gonçalves Filho|S|<null>|<null>",
        "00005|Sérgio|" + s + "|Sérgio Müller Representações|S|<null>|<null>",
        "00006|Ivonete|" + s + "|Ivonete|S|<null>|<null>",
    };
    // Read through outra, these rows prove the import was committed and not only held in the
    // screen.
    EXPECT_EQ(linhas(), esperadas);
    // "Antônio" has 7 characters. A length of 7 bytes shows "ô" is stored as one byte; a UTF-8
    // encoding would take 8.
    EXPECT_EQ(vztest::rows(*outra, "SELECT OCTET_LENGTH(NMUSUARIO) FROM REPRESEN WHERE CODREP = '00003'"),
              QStringList{"7"});
    EXPECT_EQ(f->CDSRepresen.recordCount(), 5);
    // The list is sorted because only its contents are compared, not the screen's order.
    QStringList lista = linhasDaLista();
    lista.sort();
    QStringList esperadasLista = esperadas;
    // The screen shows NULL columns as empty text, while linhas() shows them as "<null>".
    esperadasLista.replaceInStrings("<null>", "");
    EXPECT_EQ(lista, esperadasLista);

    // Browse mode, the current row shown; the password masked on screen and in the grid.
    EXPECT_FALSE(f->pnInf->isEnabled());
    EXPECT_TRUE(f->pnIncCliente->isVisible());
    EXPECT_FALSE(f->pnConf->isVisible());
    EXPECT_TRUE(f->DBGrid2->ReadOnly());
    EXPECT_EQ(f->edtSenha->echoMode(), QLineEdit::Password);
    EXPECT_EQ(f->edtSenha->text(), s);
    // The grid masks the stored one-character password as a single "*"; a two-character one shows
    // "**", as checked in a later test.
    EXPECT_EQ(f->CDSRepresen.fieldByName("DSSENHA")->displayText(), "*");
    EXPECT_EQ(f->edtCodRepresen->text(), f->CDSRepresen.fieldByName("CODREP")->asString());
    EXPECT_FALSE(f->edtDescRepresen->text().isEmpty());

    // Closing and opening again imports nothing more; closing also drops the wizard's ordering of
    // the ERP representatives.
    dm->SelectVZQRepres();
    // Ordering VZQRepres by NOME stands in for what the wizard leaves behind, so closing the
    // screen must undo it.
    dm->VZQRepres.setIndexFieldNames(QStringLiteral("NOME"));
    f->Close();
    EXPECT_FALSE(dm->VZQRepres.active());
    EXPECT_TRUE(dm->VZQRepres.indexFieldNames().isEmpty());
    settle();
    // Reopening the screen with rows already present must leave the same five rows, with none
    // imported twice.
    ASSERT_NE(abre(), nullptr);
    EXPECT_EQ(linhas(), esperadas);
}

// The import is one unit of work: a row the database refuses leaves the table empty and the error
// reaches the default display.
TEST_P(RepresentanteTest, RefusedImportLeavesTheTableEmpty)
{
    // The trigger refuses 00005, the fourth of the five rows to import, so earlier rows of the
    // same import would have been written first.
    vztest::exec(*outra, "CREATE EXCEPTION E_REPRESEN 'representante recusado'");
    vztest::exec(*outra, "CREATE TRIGGER T_REPRESEN FOR REPRESEN BEFORE INSERT AS BEGIN "
                         "IF (NEW.CODREP = '00005') THEN EXCEPTION E_REPRESEN; END");
    // GuardedCall returns false because the error escaped from opening the screen.
    EXPECT_FALSE(vz::app::GuardedCall([&] { abre(); }));
    EXPECT_TRUE(vztest::rows(*outra, "SELECT CODREP FROM REPRESEN").isEmpty());
    // Committing the data module's own transaction still shows no rows, so the earlier rows were
    // rolled back rather than left pending.
    dm->VZTransactionConfig.CommitRetaining();
    EXPECT_TRUE(vztest::rows(*outra, "SELECT CODREP FROM REPRESEN").isEmpty());
    // The database's exception text must reach the dialogs.
    ASSERT_FALSE(dialogs.messages().isEmpty());
    EXPECT_TRUE(dialogs.messages().join(" ").contains("representante recusado"))
        << dialogs.messages().join(" / ").toStdString();
}

TEST_P(RepresentanteTest, ExistingRowsAreListedWithoutImport)
{
    representante("00002", "maria", "x1", "Maria", "maria@tralvo.com.br");
    TfmRepresentante* f = abre();
    ASSERT_NE(f, nullptr);
    // The stored row is listed as it is, with no import adding the ERP's other representatives.
    EXPECT_EQ(linhasDaLista(), QStringList{"00002|maria|x1|Maria|S||maria@tralvo.com.br"});
    EXPECT_EQ(f->edtUsuario->text(), "maria");
    EXPECT_EQ(f->edtEmail->text(), "maria@tralvo.com.br");
    EXPECT_TRUE(f->cbAtivo->isChecked());
    // The description is read from the ERP, not from the stored NMREPRESENTANTE "Maria".
    EXPECT_EQ(f->edtDescRepresen->text(), "Maria da Conceição Araújo"); // the ERP's name
    EXPECT_EQ(f->CDSRepresen.fieldByName("DSSENHA")->displayText(), "**");
}

// The list's password column is masked in every export and print of the grid: no file holds a
// stored password. The XML export takes the grid's labels ("Versão Rep.", "E-Mail") as they are.
TEST_P(RepresentanteTest, ExportsAndPrintsOfTheListNeverHoldAPassword)
{
    // The passwords are distinctive strings, so finding one anywhere in a file is meaningful.
    representante("00002", "maria", "Qz8senha", "Maria", "maria@tralvo.com.br");
    representante("00003", "jose", "Kp4outra", "José", nullptr);
    TfmRepresentante* f = abre();
    ASSERT_NE(f, nullptr);
    QTemporaryDir dir;
    vz::TVZDBGrid::PdfPrinter() = nullptr;
    const struct {
        // Each entry is a grid export member called through a pointer, writing one file per
        // format.
        void (vz::TVZDBGrid::*exporta)(QObject*);
        const char* arquivo;
    } exportacoes[] = {{&vz::TVZDBGrid::ExpTXT, "r.txt"},        {&vz::TVZDBGrid::ExpXML, "r.xml"},
                       {&vz::TVZDBGrid::ExpHTML, "r.htm"},       {&vz::TVZDBGrid::ExpDOC, "r.doc"},
                       {&vz::TVZDBGrid::ExpXLS, "r.xlsx"},       {&vz::TVZDBGrid::ExpPDFRetrato, "r.pdf"},
                       {&vz::TVZDBGrid::ExpPDFPaisagem, "p.pdf"}};
    for (const auto& e : exportacoes) {
        SCOPED_TRACE(e.arquivo);
        const QString arquivo = dir.filePath(QString::fromLatin1(e.arquivo));
        dialogs.clear();
        // The scripted file dialog answers with this path, and one message reports the export.
        dialogs.files = {QStringList{arquivo}};
        (f->DBGrid2->*e.exporta)(nullptr);
        ASSERT_EQ(dialogs.messageRequests().size(), 1);
        EXPECT_NE(dialogs.messageRequests()[0].icon, vz::ui::DlgIcon::Error)
            << dialogs.messages()[0].toStdString();
        QFile file(arquivo);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // Text formats are searched in their raw bytes. Xlsx is searched in its first sheet's XML,
        // and pdf in the text pdftotext extracts, because both store their text in a form a plain
        // byte search would not find.
        QString conteudo = QString::fromLatin1(bytes);
        if (arquivo.endsWith(".xlsx"))
            conteudo = exporttest::programOutput("unzip", {"-p", arquivo, "xl/worksheets/sheet1.xml"});
        else if (arquivo.endsWith(".pdf")) conteudo = exporttest::programOutput("pdftotext", {arquivo, "-"});
        for (const char* senha : {"Qz8senha", "Kp4outra"}) {
            // Both the raw bytes and the extracted text must be free of each password.
            EXPECT_FALSE(bytes.contains(senha)) << senha;
            EXPECT_FALSE(conteudo.contains(QLatin1String(senha))) << senha;
        }
        // Finding "maria" shows the other columns were exported, so an empty file cannot pass.
        EXPECT_TRUE(conteudo.contains("maria")); // the other columns are there
        EXPECT_TRUE(conteudo.contains("********"));
    }
    QFile xml(dir.filePath("r.xml"));
    ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
    const QString x = QString::fromUtf8(xml.readAll());
    // The XML element takes the label with its blank replaced by "_", and the label itself goes
    // into the rotulo attribute.
    const QString rotulo = QString::fromUtf8("<Versão_Rep. rotulo=\"Versão Rep.\"");
    EXPECT_TRUE(x.contains(rotulo)) << x.toStdString();
    EXPECT_TRUE(x.contains("<Senha>********</Senha>")) << x.toStdString();

    // "Consultar" lists every column of REPRESEN: the password is masked there too, and in the
    // exports of the search form's grid.
    bool rodou = false;
    // This runner replaces the modal search for "Consultar". It checks that DSSENHA is masked in
    // the search form's own grid and exports that grid to xlsx.
    TPesquisa::ModalRunner = [&](TfrmCpoBusca& form) {
        form.show();
        QApplication::processEvents();
        const vz::data::Field* senha = form.DBGrid1->DataSet()->findField(QStringLiteral("DSSENHA"));
        ASSERT_NE(senha, nullptr);
        EXPECT_TRUE(senha->masked());
        const QString arquivo = dir.filePath(QStringLiteral("busca.xlsx"));
        dialogs.clear();
        dialogs.files = {QStringList{arquivo}};
        form.DBGrid1->ExpXLS();
        const QString planilha =
            exporttest::programOutput("unzip", {"-p", arquivo, "xl/worksheets/sheet1.xml"});
        EXPECT_TRUE(planilha.contains("maria"));
        EXPECT_FALSE(planilha.contains("Qz8senha"));
        EXPECT_FALSE(planilha.contains("Kp4outra"));
        // rodou shows below that the runner really ran, so its checks were not skipped.
        rodou = true;
        form.close();
    };
    f->btnConsultar->click();
    // The runner is reset by hand here, since no Escolha guards it.
    TPesquisa::ModalRunner = nullptr;
    EXPECT_TRUE(rodou);
}

// ---- maintenance -------------------------------------------------------------------------------------------

TEST_P(RepresentanteTest, AddAndChangeARepresentative)
{
    representante("00001", "joao", "j1", "João Carlos Pereira", nullptr);
    TfmRepresentante* f = abre();
    ASSERT_NE(f, nullptr);

    // The code edit refuses typing; only the ERP search fills it.
    f->btnIncluir->click();
    EXPECT_TRUE(f->pnInf->isEnabled());
    EXPECT_FALSE(f->DBGrid2->isEnabled());
    EXPECT_TRUE(f->pnConf->isVisible());
    EXPECT_EQ(f->CDSRepresen.state(), vz::data::DataSetState::dsInsert);
    EXPECT_TRUE(f->edtCodRepresen->text().isEmpty());
    // Neither typed keys nor Ctrl+V paste can put text into the code edit.
    QTest::keyClicks(f->edtCodRepresen, "00002");
    QTest::keyClick(f->edtCodRepresen, Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(f->edtCodRepresen->text().isEmpty());
    {
        // Choosing ERP code 00002 fills the code and the ERP's name for it.
        Escolha e(QStringLiteral("00002"));
        f->PqRepresenERP->click();
    }
    EXPECT_EQ(f->edtCodRepresen->text(), "00002");
    EXPECT_EQ(f->edtDescRepresen->text(), "Maria da Conceição Araújo");
    // Backspace is refused like typing.
    QTest::keyClick(f->edtCodRepresen, Qt::Key_Backspace);
    EXPECT_EQ(f->edtCodRepresen->text(), "00002");

    f->edtUsuario->setText(QStringLiteral("maria"));
    f->edtSenha->setText(QStringLiteral("m'1")); // a quote is stored as typed
    f->edtEmail->setText(QStringLiteral("maria@tralvo.com.br"));
    f->cbAtivo->setChecked(true);
    // "Confirmar" commits: outra sees the new row with the ERP name, IDINSTALACAO still NULL and
    // the e-mail typed.
    f->btGravar->click();
    EXPECT_TRUE(dialogs.requests.isEmpty()) << dialogs.messages().join(" / ").toStdString();
    EXPECT_EQ(linhas(),
              (QStringList{"00001|joao|j1|João Carlos Pereira|S|<null>|<null>",
                           "00002|maria|m'1|Maria da Conceição Araújo|S|<null>|maria@tralvo.com.br"}));
    EXPECT_EQ(f->CDSRepresen.state(), vz::data::DataSetState::dsBrowse);
    EXPECT_FALSE(f->pnInf->isEnabled());
    EXPECT_TRUE(f->DBGrid2->isEnabled());
    EXPECT_EQ(f->CDSRepresen.fieldByName("CODREP")->asString(), "00002");
    EXPECT_EQ(f->CDSRepresen.fieldByName("NMREPRESENTANTE")->asString(), "Maria da Conceição Araújo");

    // Change: user, password, e-mail and flag; the name stays. Keeping one's own user name is no clash.
    ASSERT_TRUE(f->CDSRepresen.locate("CODREP", Value(QStringLiteral("00001"))));
    EXPECT_EQ(f->edtUsuario->text(), "joao");
    f->btAlterar->click();
    EXPECT_EQ(f->CDSRepresen.state(), vz::data::DataSetState::dsEdit);
    // "JOAO" differs from the row's own "joao" only in case. It is accepted because the clash
    // check leaves out the row being changed.
    f->edtUsuario->setText(QStringLiteral("JOAO"));
    f->edtUsuarioExit();
    EXPECT_TRUE(dialogs.requests.isEmpty());
    EXPECT_EQ(f->edtUsuario->text(), "JOAO");
    f->edtSenha->setText(QStringLiteral("nova"));
    f->edtEmail->setText(QStringLiteral("joao@tralvo.com.br"));
    // The description edit is changed, but the stored name stays as it was, so this edit is not
    // saved.
    f->edtDescRepresen->setText(QStringLiteral("outro nome"));
    f->cbAtivo->setChecked(false);
    f->btGravar->click();
    EXPECT_TRUE(dialogs.requests.isEmpty()) << dialogs.messages().join(" / ").toStdString();
    // Unchecking the flag stores "N", and the list follows.
    EXPECT_EQ(linhas()[0], "00001|JOAO|nova|João Carlos Pereira|N|<null>|joao@tralvo.com.br");
    EXPECT_EQ(f->CDSRepresen.fieldByName("IDATIVO")->asString(), "N");
    EXPECT_EQ(f->CDSRepresen.fieldByName("NMREPRESENTANTE")->asString(), "João Carlos Pereira");

    // "Consultar" moves the list to the chosen representative.
    {
        Escolha e(QStringLiteral("00002"));
        // Choosing 00002 in the search moves the list and the edits to that row.
        f->btnConsultar->click();
    }
    EXPECT_EQ(f->CDSRepresen.fieldByName("CODREP")->asString(), "00002");
    EXPECT_EQ(f->edtUsuario->text(), "maria");
}

// Ending the program with a representative being changed asks first: "Cancelar" keeps the program
// and the change, "Não" ends without saving, "Sim" saves as "Confirmar"; nothing being changed ends
// without a question.
TEST_P(RepresentanteTest, EndingTheProgramWhileChangingARepresentativeAsksFirst)
{
    representante("00001", "joao", "j1", "João Carlos Pereira", nullptr);
    TfmRepresentante* f = abre();
    ASSERT_NE(f, nullptr);
    const QStringList antes = linhas();
    // The question uses "\r" line breaks, with a blank line between its two parts.
    const QString pergunta = QString::fromUtf8(
        "O representante está sendo incluído ou alterado e não foi gravado.\r\rDeseja gravá-lo antes de "
        "encerrar?\rSim: grava e encerra. Não: encerra sem gravar. Cancelar: continua no cadastro.");
    const struct {
        const char* nome;
        QMessageBox::StandardButton resposta;
        bool encerra;
        bool grava;
    } casos[] = {
        {"Cancelar", QMessageBox::Cancel, false, false},
        {"Não", QMessageBox::No, true, false},
        {"Sim", QMessageBox::Yes, true, true},
    };
    // Each case starts a new change of 00001. "Sim" comes last, since it is the only one that
    // stores "nova".
    for (const auto& k : casos) {
        SCOPED_TRACE(k.nome);
        ASSERT_TRUE(f->CDSRepresen.locate("CODREP", Value(QStringLiteral("00001"))));
        f->btAlterar->click();
        f->edtSenha->setText(QStringLiteral("nova"));
        dialogs.clear();
        dialogs.buttons = {k.resposta};
        // ProgramaPodeEncerrar answers whether the program may end; it asks exactly one question
        // while a change is pending.
        EXPECT_EQ(main->form->ProgramaPodeEncerrar(), k.encerra);
        EXPECT_EQ(dialogs.messages(), QStringList{pergunta});
        // Section 2 of a row is DSSENHA, the third column of kSelect.
        EXPECT_EQ(linhas()[0].section(u'|', 2, 2), k.grava ? "nova" : "j1");
        // An unsaved change leaves the screen editing, so it is cancelled before the next case
        // starts a new one.
        if (!k.grava) {
            EXPECT_EQ(linhas(), antes);
            EXPECT_EQ(f->edtSenha->text(), "nova") << "what was typed is still there";
            f->btCancelar->click();
        }
    }
    // Nothing being changed: no question.
    dialogs.clear();
    // After "Sim" the row is saved and the screen is browsing again, so no question is asked.
    EXPECT_TRUE(main->form->ProgramaPodeEncerrar());
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

// "Fechar" while a representative is being changed asks the same way, and once only when the main
// window's close ends the program: "Cancelar" keeps the screen and the change, "Não" closes without
// saving, "Sim" saves and closes.
TEST_P(RepresentanteTest, ClosingWhileChangingARepresentativeAsksFirst)
{
    representante("00001", "joao", "j1", "João Carlos Pereira", nullptr);
    const QStringList antes = linhas();
    const QString fechar = QString::fromUtf8(
        "O representante está sendo incluído ou alterado e não foi gravado.\r\rDeseja gravá-lo antes de "
        "fechar?\rSim: grava e fecha. Não: fecha sem gravar. Cancelar: continua no cadastro.");
    const QString encerrar = QString::fromUtf8(
        "O representante está sendo incluído ou alterado e não foi gravado.\r\rDeseja gravá-lo antes de "
        "encerrar?\rSim: grava e encerra. Não: encerra sem gravar. Cancelar: continua no cadastro.");
    const struct {
        const char* nome;
        bool principal; // the main window's close instead of "Fechar"
        QMessageBox::StandardButton resposta;
        bool fecha;
        bool grava;
    } casos[] = {
        {"Cancelar", false, QMessageBox::Cancel, false, false},
        {"Nao", false, QMessageBox::No, true, false},
        {"Sim", false, QMessageBox::Yes, true, true},
        {"main window, Nao", true, QMessageBox::No, true, false},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.nome);
        // "Cancelar" keeps the screen open, so it is reused; after a closing answer, the screen is
        // opened again.
        TfmRepresentante* f = tela ? tela.data() : abre();
        ASSERT_NE(f, nullptr);
        ASSERT_TRUE(f->CDSRepresen.locate("CODREP", Value(QStringLiteral("00001"))));
        // The change here is made with mouse and key events rather than setText.
        QTest::mouseClick(f->btAlterar, Qt::LeftButton);
        f->edtSenha->setFocus(Qt::OtherFocusReason);
        f->edtSenha->selectAll();
        QTest::keyClicks(f->edtSenha, "nova");
        dialogs.clear();
        dialogs.buttons = {k.resposta};
        // Closing the main window must ask only the "encerrar" question, not also the screen's own
        // "fechar" one.
        if (k.principal) main->form->close();
        else QTest::mouseClick(f->btFechar, Qt::LeftButton);
        settle();
        // For the main window, closing means it is hidden. For "Fechar", it means the screen was
        // deleted and the QPointer reads null.
        EXPECT_EQ(k.principal ? !main->form->isVisible() : tela.isNull(), k.fecha);
        EXPECT_EQ(dialogs.messages(), QStringList{k.principal ? encerrar : fechar}) << "asked once";
        EXPECT_EQ(linhas()[0].section(u'|', 2, 2), k.grava ? "nova" : "j1");
        if (!k.grava) EXPECT_EQ(linhas(), antes);
        if (!k.fecha) {
            EXPECT_EQ(f->edtSenha->text(), "nova") << "what was typed is still there";
            f->btCancelar->click();
        }
        // The saved password and e-mail are put back, so the next case again starts from "j1".
        if (k.grava)
            vztest::exec(*outra, "UPDATE REPRESEN SET DSSENHA = 'j1', DSEMAIL = NULL WHERE CODREP = '00001'");
    }
}

TEST_P(RepresentanteTest, RefusalsAndCancel)
{
    representante("00001", "joao", "j1", "João Carlos Pereira", nullptr);
    representante("00002", "Maria", "m1", "Maria", nullptr);
    TfmRepresentante* f = abre();
    ASSERT_NE(f, nullptr);
    const QStringList antes = linhas();

    // Blank code.
    f->btnIncluir->click();
    f->btGravar->click();
    EXPECT_EQ(dialogs.messages(), QStringList{"Representante inválido. Impossível continuar."});
    EXPECT_EQ(dialogs.messageRequests()[0].title, kTitulo);
    EXPECT_EQ(f->CDSRepresen.state(), vz::data::DataSetState::dsInsert);

    // A code already in the list, on leaving the code edit.
    dialogs.clear();
    {
        // The ERP search can pick a code already stored. Leaving the code edit then refuses it and
        // empties the edit.
        Escolha e(QStringLiteral("00001"));
        f->PqRepresenERP->click();
    }
    f->edtCodRepresenExit();
    EXPECT_EQ(dialogs.messages(), QStringList{"Representante já existe. Impossível Continuar."});
    EXPECT_TRUE(f->edtCodRepresen->text().isEmpty());

    // A user name equal to a stored one, in any case (compared ignoring case, so two logins never
    // differ only in case).
    const struct {
        const char* digitado;
        bool recusado;
    } usuarios[] = {{"JOAO", true},  {"joao", true},  {"maria", true},  {"MARIA", true},
                    {"Maria", true}, {"Mari", false}, {"joao2", false}, {"   ", false}};
    for (const auto& u : usuarios) {
        dialogs.clear();
        f->edtUsuario->setText(QString::fromLatin1(u.digitado));
        f->edtUsuarioExit();
        EXPECT_EQ(dialogs.messages(),
                  u.recusado ? QStringList{"Usuário já existe. Impossível Continuar."} : QStringList{})
            << u.digitado;
        // A refused name is cleared from the edit, while an accepted one stays.
        EXPECT_EQ(f->edtUsuario->text().isEmpty(), u.recusado) << u.digitado;
    }

    // "Desistir" drops the new row.
    dialogs.clear();
    // "Desistir" drops the unsaved new row, leaving the two stored ones, and writes nothing.
    f->btCancelar->click();
    EXPECT_EQ(f->CDSRepresen.recordCount(), 2);
    EXPECT_FALSE(f->pnInf->isEnabled());
    EXPECT_TRUE(f->DBGrid2->isEnabled());
    EXPECT_EQ(linhas(), antes);
    EXPECT_TRUE(dialogs.requests.isEmpty());
}

// A line break or another control character in the user, password or e-mail, or an e-mail that is
// no address, is refused at "Confirmar" naming the field, with the focus on it and nothing written:
// a pasted "joao@x.com<line break>Bcc: ..." would otherwise reach the installation e-mail's headers.
TEST_P(RepresentanteTest, ControlCharactersAndMalformedAddressesAreRefused)
{
    representante("00001", "joao", "j1", "João Carlos Pereira", nullptr);
    TfmRepresentante* f = abre();
    ASSERT_NE(f, nullptr);
    main->form->activateWindow();
    // The main window is made active so that QApplication::focusWidget reports the edits of the
    // screen inside it.
    QApplication::setActiveWindow(main->form);
    const QStringList antes = linhas();
    const QString controle =
        QStringLiteral("O campo \"%1\" não pode ter quebras de linha nem outros caracteres de controle.");
    const struct {
        // A member pointer names the edit, so both the value to set and the focus expected after
        // the refusal refer to the same field.
        QLineEdit* TfmRepresentante::*edit;
        QString valor;
        QString mensagem;
    } casos[] = {
        {&TfmRepresentante::edtEmail, "joao@x.com\nBcc: vitima@y.com", controle.arg("E-Mail")},
        {&TfmRepresentante::edtEmail, "joao@x.com\r", controle.arg("E-Mail")},
        {&TfmRepresentante::edtEmail, "\"joao\n\"@x.com", controle.arg("E-Mail")},
        {&TfmRepresentante::edtEmail, "joao", "O E-Mail \"joao\" não é um endereço válido."},
        {&TfmRepresentante::edtEmail, "joao@x", "O E-Mail \"joao@x\" não é um endereço válido."},
        {&TfmRepresentante::edtEmail, "joao@@x.com", "O E-Mail \"joao@@x.com\" não é um endereço válido."},
        {&TfmRepresentante::edtUsuario, "joao\t", controle.arg("Usuário")},
        {&TfmRepresentante::edtSenha, "s3\ncr3t", controle.arg("Senha")},
    };
    // One change serves every case. Each case first resets all three edits to valid values and
    // then spoils just one.
    f->btAlterar->click();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.valor.toStdString());
        f->edtUsuario->setText(QStringLiteral("joao"));
        f->edtSenha->setText(QStringLiteral("j1"));
        f->edtEmail->setText(QStringLiteral("joao@tralvo.com.br"));
        (f->*c.edit)->setText(c.valor);
        // Focus starts on the button, so focus found on the edit afterwards is the refusal's
        // doing.
        f->btGravar->setFocus();
        dialogs.clear();
        f->btGravar->click();
        EXPECT_EQ(dialogs.messages(), QStringList{c.mensagem});
        EXPECT_EQ(QApplication::focusWidget(), f->*c.edit);
        // The refusal keeps the row in edit state and writes nothing.
        EXPECT_EQ(f->CDSRepresen.state(), vz::data::DataSetState::dsEdit);
        EXPECT_EQ(linhas(), antes);
    }
    // The data module refuses the same, whoever calls it.
    vz::TRepresentanteConfig r{.CODREP = "00001",
                               .NMUSUARIO = "joao",
                               .DSSENHA = "j1",
                               .NMREPRESENTANTE = "",
                               .IDATIVO = "S",
                               .DSEMAIL = "joao@x.com\r\nBcc: vitima@y.com"};
    // The same carriage return and line feed sent straight to the data module's write must throw,
    // and nothing is written.
    EXPECT_THROW(vz::GravaRepresentanteConfig(*dm, r, true), vz::Exception);
    EXPECT_EQ(linhas(), antes);
    // An empty e-mail and an accented local part are kept.
    for (const char* valido : {"", "joão@tralvo.com.br"}) {
        dialogs.clear();
        f->edtSenha->setText(QStringLiteral("j1"));
        f->edtEmail->setText(QString::fromUtf8(valido));
        f->btGravar->click();
        EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(" / ").toStdString();
        f->btAlterar->click();
    }
}

// Text is stored as Windows-1252 bytes: a character without one ("密", "Ł", an emoji) is refused at
// the edit, naming the field and the character, and what is stored is exactly what stayed typed.
TEST_P(RepresentanteTest, CharactersOutsideWindows1252AreRefusedAndNeverStoredAsQuestionMarks)
{
    representante("00001", "joao", "j1", "João Carlos Pereira", nullptr);
    TfmRepresentante* f = abre();
    ASSERT_NE(f, nullptr);
    f->btAlterar->click();
    const struct {
        QLineEdit* edit;
        const char* digitado;
        const char* fica;
        QStringList recusas;
    } casos[] = {
        {f->edtSenha, "密码", "", {"'密'", "'码'"}},
        {f->edtUsuario, "Łukasz😀", "ukasz", {"'Ł'", "'😀'"}},
        {f->edtEmail, "joão@tralvo.com.br", "joão@tralvo.com.br", {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.digitado);
        dialogs.clear();
        c.edit->clear();
        // typeText types the text as key input, so the edit's filter sees each character.
        shelltest::typeText(c.edit, QString::fromUtf8(c.digitado));
        EXPECT_EQ(c.edit->text(), QString::fromUtf8(c.fica));
        ASSERT_EQ(dialogs.messages().size(), c.recusas.size());
        for (int i = 0; i < c.recusas.size(); ++i)
            EXPECT_TRUE(dialogs.messages().at(i).contains(c.recusas.at(i)))
                << dialogs.messages().at(i).toStdString();
    }
    // The last case raised no message, and dialogs is cleared at the start of each case.
    EXPECT_TRUE(dialogs.messages().isEmpty());
    f->edtSenha->setText(QStringLiteral("s3nha"));
    // "€" exists in Windows-1252, so typing it after "s3nha" is accepted.
    shelltest::typeText(f->edtSenha, QString::fromUtf8("€"));
    f->btGravar->click();
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(" / ").toStdString();
    EXPECT_EQ(linhas(), QStringList{QString::fromUtf8(
                            "00001|ukasz|s3nha€|João Carlos Pereira|S|<null>|joão@tralvo.com.br")});
    // The bytes a Windows client reads: "€" is one byte, and no "?" was stored.
    EXPECT_EQ(vztest::rows(*outra, "SELECT OCTET_LENGTH(DSSENHA), OCTET_LENGTH(NMUSUARIO), "
                                   "POSITION('?' IN DSSENHA || NMUSUARIO || DSEMAIL) FROM REPRESEN"),
              QStringList{"6|5|0"});
}

// A write the database refuses (the code was stored meanwhile by another workstation): the message,
// nothing committed, the row still being added.
TEST_P(RepresentanteTest, RefusedWriteKeepsNothing)
{
    representante("00001", "joao", "j1", "João", nullptr);
    TfmRepresentante* f = abre();
    ASSERT_NE(f, nullptr);
    f->btnIncluir->click();
    {
        // Code 00003 is chosen while free; the other workstation then stores 00003 before
        // "Confirmar".
        Escolha e(QStringLiteral("00003"));
        f->PqRepresenERP->click();
    }
    representante("00003", "outro", "o1", "Outro", nullptr);
    // The baseline already includes the other workstation's row, so it checks only what this
    // screen writes.
    const QStringList antes = linhas();
    f->edtUsuario->setText(QStringLiteral("antonio"));
    f->edtSenha->setText(QStringLiteral("segredo-unico"));
    f->btGravar->click();
    ASSERT_EQ(dialogs.messages(), QStringList{"Problema na gravação do representante."});
    EXPECT_EQ(dialogs.messageRequests()[0].title, kTitulo);
    // The row is still being added and the edits are still enabled, so what was typed can be
    // corrected and saved again.
    EXPECT_EQ(f->CDSRepresen.state(), vz::data::DataSetState::dsInsert);
    EXPECT_TRUE(f->pnInf->isEnabled());
    EXPECT_EQ(linhas(), antes);
    // Nothing pending in the shared transaction either.
    dm->VZTransactionConfig.CommitRetaining();
    EXPECT_EQ(linhas(), antes);
}

// ---- the installation e-mail -------------------------------------------------------------------------------

class RepresentanteEmailTest : public RepresentanteTest {
protected:
    void SetUp() override
    {
        RepresentanteTest::SetUp();
        // A skipped or failed base SetUp leaves nothing to mail with, so the server is not looked
        // up.
        if (IsSkipped() || HasFatalFailure()) return;
        smtp = vztest::smtpServer();
        // Without an SMTP test server the test is skipped.
        VZ_REQUIRE_SERVER(smtp, "SMTP");
    }

    void parametros(const QString& senha, const QString& segura = QStringLiteral("S"))
    {
        // The test server listens above 32767, beyond the SMALLINT column the real SMTP ports fit in.
        if (vztest::scalar(*outra, "SELECT F.RDB$FIELD_TYPE FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F "
                                   "ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE WHERE RF.RDB$RELATION_NAME = "
                                   "'PARAMETROS' AND RF.RDB$FIELD_NAME = 'NREMAILPORTA'")
                .toInt() == 7)
            vztest::exec(*outra, "ALTER TABLE PARAMETROS ALTER NREMAILPORTA TYPE INTEGER");
        // PARAMETROS holds a single row, replaced on each call. The database host and port appear
        // in the e-mail body, and the SMTP host, port and user come from the test server.
        vztest::exec(*outra, "DELETE FROM PARAMETROS");
        vztest::exec(
            *outra,
            "INSERT INTO PARAMETROS (DSHOSTSERV, NRPORTASERV, NMEMAILUSUARIO, DSEMAILSENHA, DSEMAILENVIO, "
            "DSEMAILHOST, NREMAILPORTA, IDTIPOITEM, IDEMAILAUTENTICACAO, IDEMAILSEGURA, DSEMAILCORPO) "
            "VALUES ('srv.tralvo.com.br', 3050, :U, :S, 'instalacao@tralvo.com.br', :H, :P, 'P', 'S', :SEG, "
            ":C)",
            {{"U", Value(smtp.user)},
             {"S", Value(senha)},
             {"H", Value(smtp.host)},
             {"P", Value(qint64(smtp.port))},
             {"SEG", Value(segura)},
             {"C", Value(QStringLiteral("Prezado representante,\r\nsegue a instalação.\r\n"))}});
    }

    // Returns full paths of the Maildir's new/ files that were not among the names listed before
    // the send.
    QStringList novos(const QStringList& antes) const
    {
        QStringList out;
        for (const QString& n : QDir(smtp.maildir + QStringLiteral("/new")).entryList(QDir::Files))
            if (!antes.contains(n)) out << smtp.maildir + QStringLiteral("/new/") + n;
        return out;
    }
    QStringList arquivos() const
    {
        return QDir(smtp.maildir + QStringLiteral("/new")).entryList(QDir::Files);
    }

    vztest::SmtpServerSettings smtp;
};

TEST_P(RepresentanteEmailTest, SendsTheInstallationEmailAndMarksTheRow)
{
    // A fresh UUID in the address picks this test's message out of those that other tests send to
    // the same server.
    const QString destino =
        QStringLiteral("rep-%1@tralvo.com.br").arg(QUuid::createUuid().toString(QUuid::Id128));
    representante("00002", "maria", "m1x", "Maria", destino.toUtf8().constData());
    parametros(smtp.password);
    TfmRepresentante* f = abre();
    ASSERT_NE(f, nullptr);
    // The screen is given the test server's CA file for its TLS connection.
    f->CaFile = smtp.caFile;
    // The sending is done while the row is being changed.
    f->btAlterar->click();
    const QStringList antes = arquivos();
    f->BtnEnvio->click();
    ASSERT_EQ(dialogs.messages(), QStringList{"E-mail para o Representante enviado."});
    EXPECT_EQ(dialogs.messageRequests()[0].title, kTitulo);
    // After sending, the button is enabled again and no override cursor is left set.
    EXPECT_TRUE(f->BtnEnvio->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // A successful send marks IDINSTALACAO as "S", both in the database and in the screen's list.
    EXPECT_EQ(vztest::rows(*outra, "SELECT IDINSTALACAO FROM REPRESEN WHERE CODREP = '00002'"),
              QStringList{"S"});
    EXPECT_EQ(f->CDSRepresen.fieldByName("IDINSTALACAO")->asString(), "S");

    QStringList chegaram;
    for (const QString& a : novos(antes))
        if (mailtest::readFile(a).contains(destino.toUtf8())) chegaram << a;
    // Exactly one new message may carry the address.
    ASSERT_EQ(chegaram.size(), 1);
    const QJsonObject m = mailtest::parseMessage(mailtest::readFile(chegaram[0]));
    EXPECT_EQ(m["subject"].toString(), "Instalação do Sistema de Tralvo");
    EXPECT_EQ(mailtest::strings(m["from"]), QStringList{"instalacao@tralvo.com.br"});
    EXPECT_EQ(mailtest::strings(m["to"]), QStringList{destino});
    EXPECT_EQ(m["content_type"].toString(), "text/plain");
    // The body is plain text in ISO-8859-1, with no attachment and no parsing defect.
    EXPECT_EQ(m["charset"].toString(), "iso-8859-1");
    EXPECT_TRUE(m["attachments"].toArray().isEmpty());
    EXPECT_TRUE(m["defects"].toArray().isEmpty());
    // The body is PARAMETROS' text, followed by the download link and the details an installation
    // asks for, including the stored password "m1x".
    const QStringList corpo = m["body"].toString().split(u'\n');
    const QStringList esperado = {"Prezado representante,",
                                  "segue a instalação.",
                                  "",
                                  "Link para download:",
                                  "",
                                  TfmRepresentante::DownloadLink(),
                                  "",
                                  "Na instalação, quando solicitado, preencher com as seguintes informações:",
                                  "Endereço do Servidor...: srv.tralvo.com.br",
                                  "Porta de Comunicação...: 3050",
                                  "Código do Representante: 00002",
                                  "Nome do Usuário........: maria",
                                  "Senha..................: m1x"};
    // Any lines after the expected ones may only be empty.
    ASSERT_GE(corpo.size(), esperado.size());
    EXPECT_EQ(corpo.mid(0, esperado.size()), esperado);
    for (const QString& resto : corpo.mid(esperado.size()))
        EXPECT_TRUE(resto.isEmpty()) << resto.toStdString();
}

TEST_P(RepresentanteEmailTest, RefusalsAndFailuresMarkNothing)
{
    // "joao@tralvo" has no "." after the "@", so the address is invalid.
    representante("00001", "joao", "j1", "João", "joao@tralvo");
    // Other tests mail the same server at the same time: this one looks only for its own address.
    const QString destino =
        QStringLiteral("rep-%1@tralvo.com.br").arg(QUuid::createUuid().toString(QUuid::Id128));
    representante("00002", "maria", "m1", "Maria", destino.toUtf8().constData());
    TfmRepresentante* f = abre();
    ASSERT_NE(f, nullptr);
    f->CaFile = smtp.caFile;

    // An address with no "." after the "@": the plain message dialog.
    ASSERT_TRUE(f->CDSRepresen.locate("CODREP", Value(QStringLiteral("00001"))));
    f->btAlterar->click();
    const QStringList antes = arquivos();
    f->BtnEnvio->click();
    ASSERT_EQ(dialogs.messages(), QStringList{"E-mail do representante inválido!"});
    // This refusal uses the application's title rather than kTitulo, unlike the screen's other
    // messages.
    EXPECT_EQ(dialogs.messageRequests()[0].title, vz::ui::ApplicationTitle());
    f->btCancelar->click();

    // Parameters missing or incomplete.
    ASSERT_TRUE(f->CDSRepresen.locate("CODREP", Value(QStringLiteral("00002"))));
    f->btAlterar->click();
    // No PARAMETROS row at all counts as missing parameters.
    vztest::exec(*outra, "DELETE FROM PARAMETROS");
    dialogs.clear();
    f->BtnEnvio->click();
    EXPECT_EQ(dialogs.messages(), QStringList{"Falta informações nos parâmetros! Verifique"});
    parametros(smtp.password);
    // A server port of 0 counts as incomplete parameters, with the same message.
    vztest::exec(*outra, "UPDATE PARAMETROS SET NRPORTASERV = 0");
    dialogs.clear();
    f->BtnEnvio->click();
    EXPECT_EQ(dialogs.messages(), QStringList{"Falta informações nos parâmetros! Verifique"});
    // The parameters data set is left closed after the refused check.
    EXPECT_FALSE(dm->VZCfgParametros.active());

    // A password the server refuses: the connection message, no password in it, nothing sent or marked.
    const QString errada =
        QStringLiteral("errada-%1").arg(QUuid::createUuid().toString(QUuid::Id128).left(10));
    parametros(errada);
    dialogs.clear();
    f->BtnEnvio->click();
    ASSERT_EQ(dialogs.messages().size(), 1);
    // The connection message names the SMTP host; what follows the " - " is not checked.
    const QString texto = dialogs.messages()[0];
    EXPECT_TRUE(texto.startsWith("Erro na Conexão do Servidor do E-Mail : " + smtp.host + " - "))
        << texto.toStdString();
    EXPECT_FALSE(texto.contains(errada));
    // A failed send re-enables the button and leaves no override cursor set.
    EXPECT_TRUE(f->BtnEnvio->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // Secure connection switched off: the server insists on TLS before login, so this fails too.
    parametros(smtp.password, QStringLiteral("N"));
    dialogs.clear();
    f->BtnEnvio->click();
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages()[0].startsWith("Erro na")) << dialogs.messages()[0].toStdString();

    // COALESCE turns NULL into "-", so both rows must still be unmarked after every failure above.
    EXPECT_EQ(vztest::rows(*outra, "SELECT COALESCE(IDINSTALACAO, '-') FROM REPRESEN ORDER BY CODREP"),
              (QStringList{"-", "-"}));
    EXPECT_TRUE(f->CDSRepresen.fieldByName("IDINSTALACAO")->asString().isEmpty());
    // No message that reached the server during this test may carry this test's address.
    for (const QString& a : novos(antes)) {
        QFile m(a);
        ASSERT_TRUE(m.open(QIODevice::ReadOnly));
        EXPECT_FALSE(m.readAll().contains(destino.toUtf8())) << a.toStdString();
    }
}

// The main suite runs once for each ERP server the macro instantiates.
VZ_INSTANTIATE_SERVERS(Erp, RepresentanteTest);
// The e-mail suite runs only with the Firebird embedded ERP.
INSTANTIATE_TEST_SUITE_P(Erp, RepresentanteEmailTest, ::testing::Values(Server::FirebirdEmbedded),
                         vztest::serverParamName);

} // namespace
