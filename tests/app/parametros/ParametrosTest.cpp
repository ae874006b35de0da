// The parameters screen on a real configuration database (Firebird embedded) and the real SMTP
// test server on loopback: load and save of every column, refusals, failed saves that keep the
// old row, the connection test, opening by class name and closing without saving.
#include "app/AppServices.h"
#include "app/DMConfigTelas.h"
#include "app/FormRegistry.h"
#include "app/Screens.h"
#include "app/parametros/UntParametros.h"
#include "components/enterkey/QKEnter.h"
#include "components/tabs/VZTabs.h"
#include "datamodule/UntDMConfig.h"
#include "dbaccess/VZQuery.h"
#include "platform/ui/Dialogs.h"

#include "support/TestDataModule.h"
#include "support/TestDatabases.h"
#include "support/TestEnv.h"
#include "support/shell/ShellTestUtil.h"
#include "support/transfer/TransferSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

using vz::app::TfmParametros;
using vz::ui::DlgIcon;
using vz::ui::ScriptedDialogs;
using vztest::Server;

namespace {

// This column order fixes the positions in the rows that linhas() returns: the password (3) comes
// before the sending address (4), the reverse of Tela's order, so a row cannot be compared with
// texto() of a Tela field by field.
const char* kSelect =
    "SELECT DSHOSTSERV, NRPORTASERV, NMEMAILUSUARIO, DSEMAILSENHA, DSEMAILENVIO, DSEMAILHOST, NREMAILPORTA, "
    "IDTIPOITEM, IDEMAILAUTENTICACAO, IDEMAILSEGURA, DSEMAILCORPO FROM PARAMETROS";

// What the screen shows, in its controls.
struct Tela {
    // The seven edits, in the order in which preenche and lida handle them.
    QString endServ, portaAcesso, nomeUsu, email, senha, provedor, porta;
    // -1 is the empty screen's "no item type chosen"; 0 and 1 are the screen's indices, and the
    // stored rows show them as P and M.
    int tipoItem = -1;
    bool aut = false, segura = false;
    QString corpo;
};

// processEvents alone does not run deleteLater requests, so they are sent explicitly. The three
// rounds let deletions posted while earlier ones are handled finish too.
void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// Writes every value through the controls themselves, the item type through the screen's
// setTipoItemIndex, as typing would leave them.
void preenche(TfmParametros& f, const Tela& t)
{
    f.edtEndServ->setText(t.endServ);
    f.EdtPortaAcesso->setText(t.portaAcesso);
    f.edtNomeUsu->setText(t.nomeUsu);
    f.edtEmail->setText(t.email);
    f.edtSenhaEmail->setText(t.senha);
    f.edtProvedor->setText(t.provedor);
    f.edtPorta->setText(t.porta);
    f.setTipoItemIndex(t.tipoItem);
    f.cbAut->setChecked(t.aut);
    f.cbConSegura->setChecked(t.segura);
    f.mmCorpoEmail->setPlainText(t.corpo);
}

// Reads the controls back into a Tela, in the same order as preenche.
Tela lida(const TfmParametros& f)
{
    return {
        f.edtEndServ->text(),    f.EdtPortaAcesso->text(),   f.edtNomeUsu->text(),         f.edtEmail->text(),
        f.edtSenhaEmail->text(), f.edtProvedor->text(),      f.edtPorta->text(),           f.TipoItemIndex(),
        f.cbAut->isChecked(),    f.cbConSegura->isChecked(), f.mmCorpoEmail->toPlainText()};
}

// One '|'-joined line, so a failed comparison prints every field at once; the booleans become S/N
// and the item type a number. Tela{} gives "|||||||-1|N|N|".
std::string texto(const Tela& t)
{
    return QStringList{t.endServ,         t.portaAcesso,        t.nomeUsu, t.email,
                       t.senha,           t.provedor,           t.porta,   QString::number(t.tipoItem),
                       t.aut ? "S" : "N", t.segura ? "S" : "N", t.corpo}
        .join(u'|')
        .toStdString();
}

// A screen with every required field filled and valid, item type 0 and both boxes checked; the
// tests start from it and change one field.
Tela completa()
{
    return {QStringLiteral("srv.tralvo.com.br"),
            QStringLiteral("3050"),
            QStringLiteral("instalacao"),
            QStringLiteral("instalacao@tralvo.com.br"),
            QStringLiteral("s3cr3t0"),
            QStringLiteral("smtp.tralvo.com.br"),
            QStringLiteral("587"),
            0,
            true,
            true,
            QStringLiteral("Prezado representante,\nsegue a instalação.")};
}

// A main form with client area and tab bar, the window-tab manager on it.
struct MainForm {
    // Registers itself as the main form with both TForm and the application, so AbreTela opens
    // screens in this area and the tab bar follows them.
    MainForm()
    {
        form = new vz::ui::TForm;
        form->setName(QStringLiteral("fmMenu"));
        auto* layout = new QVBoxLayout(form);
        bar = new vz::TVZTabs(form);
        bar->setObjectName(QStringLiteral("VZTabs1"));
        layout->addWidget(bar);
        area = new QMdiArea(form);
        layout->addWidget(area, 1);
        form->setClientArea(area);
        form->resize(1100, 760);
        vz::ui::TForm::SetMainForm(form);
        vz::app::SetFormPrincipal(form);
        form->show();
    }
    ~MainForm()
    {
        // The main form is cleared only if it is still this one, so one set in the meantime is
        // left in place.
        if (vz::ui::TForm::MainForm() == form) vz::ui::TForm::SetMainForm(nullptr);
        delete form;
        // Windows released with deleteLater when the form goes are gone before the next test
        // starts.
        settle();
    }
    vz::ui::TForm* form = nullptr;
    vz::TVZTabs* bar = nullptr;
    QMdiArea* area = nullptr;
};

class ParametrosTest : public ::testing::Test {
protected:
    // AbreTela finds the screen by its class name through this registration, made once per suite.
    static void SetUpTestSuite() { vz::app::RegisterScreens(); }
    static void TearDownTestSuite() { vz::app::UnregisterScreens(); }

    void SetUp() override
    {
        // The ERP database is shared. The configuration database is a fresh scratch file for each
        // test, copied from a template that the lambda builds with the base script and the upgrade
        // against the ERP database.
        const vztest::SharedDatabase& erp = vztest::erpFixture(Server::FirebirdEmbedded);
        VZ_REQUIRE_DB(erp);
        cfg = vztest::embeddedParams(vztest::scratchFile(QStringLiteral(".fdb")));
        vztest::copyOfTemplate(cfg.database, QStringLiteral("parametros-config"),
                               [&](const vztest::ConnectionParams& p) {
                                   vztest::runScripts(p, {QStringLiteral("config/config_base_firebird.sql")});
                                   vztest::upgradeConfig(p, erp.params);
                               });
        dm = vztest::newDataModule(erp.params, cfg);
        // The global points at this test's data module until TearDown clears it, before the module
        // is destroyed.
        vz::DMConfig = dm.get();
        // A second connection to the same configuration file, standing for another workstation: it
        // sees only committed data, which is how the tests tell saved from pending.
        outra = std::make_unique<vz::TVZDatabase>();
        vztest::configure(*outra, cfg);
        outra->setConnected(true);
        main = std::make_unique<MainForm>();
    }

    void TearDown() override
    {
        // The QPointer is null if the screen already freed itself. The order of teardown (screen,
        // main form, pending deletions, then the global and the databases) keeps widgets from
        // outliving the data module.
        if (tela) tela->Close();
        delete tela.data();
        main.reset();
        settle();
        vz::DMConfig = nullptr;
        outra.reset();
        dm.reset();
    }

    // Opens the screen the way the menu does.
    TfmParametros* abre()
    {
        // Opens the screen the way the menu does; the result is null when no sub-window is active
        // or its widget is of another class.
        vz::app::AbreTela(QStringLiteral("TfmParametros"));
        tela = qobject_cast<TfmParametros*>(
            main->area->activeSubWindow() ? main->area->activeSubWindow()->widget() : nullptr);
        return tela.data();
    }

    // Rows of PARAMETROS as another workstation sees them (committed data only).
    QStringList linhas() { return vztest::rows(*outra, QString::fromLatin1(kSelect)); }

    // Leaves PARAMETROS with exactly the one row given; valores is raw SQL in kSelect's column
    // order.
    void gravaLinha(const QString& valores)
    {
        vztest::exec(*outra, "DELETE FROM PARAMETROS");
        vztest::exec(
            *outra,
            "INSERT INTO PARAMETROS (DSHOSTSERV, NRPORTASERV, NMEMAILUSUARIO, DSEMAILSENHA, DSEMAILENVIO, "
            "DSEMAILHOST, NREMAILPORTA, IDTIPOITEM, IDEMAILAUTENTICACAO, IDEMAILSEGURA, DSEMAILCORPO) VALUES "
            "(" +
                valores + ")");
    }

    vztest::ConnectionParams cfg;
    std::unique_ptr<vz::TDMConfig> dm;
    std::unique_ptr<vz::TVZDatabase> outra;
    std::unique_ptr<MainForm> main;
    // Turns null when the screen deletes itself on closing, which is how the tests see that it
    // closed.
    QPointer<TfmParametros> tela;
    // Records each dialog the screen asks for and answers from `buttons`; the tests read requests
    // and messages().
    ScriptedDialogs dialogs;
};

TEST_F(ParametrosTest, OpensOnceByClassNameMaximisedAndFreesItselfWhenClosed)
{
    // The name is given in lower case, so the lookup has to ignore case.
    ASSERT_TRUE(vz::app::IsClassRegistered(QStringLiteral("tfmparametros")));
    TfmParametros* f = abre();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Name(), "fmParametros");
    EXPECT_EQ(f->Caption(), "Parâmetros");
    EXPECT_TRUE(f->MdiSubWindow()->isMaximized());
    EXPECT_EQ(main->bar->TabCount(), 1);
    EXPECT_EQ(main->bar->GetTabName(0), "Parâmetros");

    // A second open of the same class activates the existing window: still one tab and one
    // sub-window.
    vz::app::AbreTela(QStringLiteral("TfmParametros"));
    EXPECT_EQ(main->bar->TabCount(), 1);
    EXPECT_EQ(main->area->subWindowList().size(), 1);

    // Nothing was changed, so "Fechar" closes without a question; after settle the screen has
    // deleted itself and its tab is gone.
    f->btFechar->click();
    settle();
    EXPECT_TRUE(tela.isNull());
    EXPECT_EQ(main->bar->TabCount(), 0);
    EXPECT_TRUE(dialogs.requests.isEmpty());
}

// Rows as the representatives' application or an older version left them, shown and saved again
// without a change: the row comes back identical.
TEST_F(ParametrosTest, LoadsEveryColumnAndSavesItBackUnchanged)
{
    // One stored row, what the screen must show for it, and the row after saving it unchanged.
    struct Caso {
        const char* nome;
        QString valores; // SQL values in kSelect's column order
        Tela esperada;
        QString gravada; // the row after saving (empty: as given)
    };
    // The stored body has CR LF; the memo shows it with plain line breaks, and saving has to give
    // CR LF back.
    const QString corpoCrLf = QStringLiteral("Olá, João!\r\nLinha 2 com ç e ã\r\n\r\nFim");
    const std::vector<Caso> casos = {
        {"produto, ambos marcados, corpo de várias linhas",
         "'srv.tralvo.com.br', 3050, 'instalação', 's3nh@', 'envio@tralvo.com.br', 'smtp.tralvo.com.br', "
         "587, 'P', "
         "'S', 'S', '" +
             corpoCrLf + "'",
         {QStringLiteral("srv.tralvo.com.br"), "3050", QStringLiteral("instalação"), "envio@tralvo.com.br",
          "s3nh@", "smtp.tralvo.com.br", "587", 0, true, true,
          QStringLiteral("Olá, João!\nLinha 2 com ç e ã\n\nFim")},
         {}},
        {"material, nenhum marcado",
         "' 10.0.0.1 ', 211, 'u', 'p', 'e@x.com', 'mail', 25, 'M', 'N', 'N', ''",
         {" 10.0.0.1 ", "211", "u", "e@x.com", "p", "mail", "25", 1, false, false, ""},
         {}},
        {"tipo desconhecido mostra Material e grava M; marcas nulas ou minúsculas ficam desmarcadas",
         "'h', 1, 'u', 'p', 'e@x.com', 'm', 2, 'X', NULL, 's', NULL",
         {"h", "1", "u", "e@x.com", "p", "m", "2", 1, false, false, ""},
         "h|1|u|p|e@x.com|m|2|M|N|N|"},
        {"aspas nos textos",
         "'srv''s', 1, 'd''avila', 'a''b', 'o''brien@x.com', 'smtp', 2, 'P', 'S', 'N', 'It''s ''ok'''",
         {"srv's", "1", "d'avila", "o'brien@x.com", "a'b", "smtp", "2", 0, true, false, "It's 'ok'"},
         {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        gravaLinha(c.valores);
        // Read before the screen opens, so the comparison after saving covers anything the screen
        // itself writes.
        const QStringList antes = linhas();
        TfmParametros* f = abre();
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(texto(lida(*f)), texto(c.esperada));
        EXPECT_EQ(f->edtSenhaEmail->echoMode(), QLineEdit::Password);
        EXPECT_EQ(f->edtSenhaEmail->displayText(), QString(f->edtSenhaEmail->text().size(), u'*'));

        // Saved with no change at all: no message may appear, and the row must match what was
        // stored (or gravada).
        EXPECT_TRUE(f->SaveParameters());
        EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(" / ").toStdString();
        EXPECT_EQ(linhas(), c.gravada.isEmpty() ? antes : QStringList{c.gravada});
        f->Close();
        // Closed and cleared so that the next case opens a fresh screen that reads the next row.
        settle();
    }
    // Accented texts are stored as single Windows-1252 bytes, the line breaks as CR LF.
    gravaLinha("'x', 1, 'instalação', 'p', 'e@x.com', 'm', 2, 'P', 'S', 'S', '" + corpoCrLf + "'");
    // A row with accented text and a CR LF body, saved once more through the screen.
    TfmParametros* f = abre();
    ASSERT_TRUE(f->SaveParameters());
    // "instalação" has 10 characters and takes 10 bytes, one per character (UTF-8 would take 12);
    // the body's byte length equals its character count, CRs included.
    EXPECT_EQ(vztest::rows(*outra,
                           "SELECT OCTET_LENGTH(NMEMAILUSUARIO), OCTET_LENGTH(DSEMAILCORPO) FROM PARAMETROS"),
              QStringList{QStringLiteral("10|%1").arg(corpoCrLf.size())});
}

// Ending the program with values typed and not saved asks first: "Cancelar" keeps the program
// and the typed values, "Não" ends without saving, "Sim" saves as "Gravar" (refused, the program
// stays open on the refused field); nothing typed, or typed and saved, ends without a question.
TEST_F(ParametrosTest, EndingTheProgramWithUnsavedValuesAsksFirst)
{
    gravaLinha("'srv', 3050, 'u', 'p', 'e@x.com', 'smtp.x.com', 587, 'P', 'S', 'S', 'corpo'");
    const QStringList guardada = linhas();
    // \r is the line break of the screen's messages, so a blank line is "\r\r".
    const QString pergunta = QString::fromUtf8(
        "Os parâmetros foram alterados e não foram gravados.\r\rDeseja gravá-los antes de encerrar?\rSim: "
        "grava e encerra. Não: encerra sem gravar. Cancelar: continua nos parâmetros.");
    // encerra is what ProgramaPodeEncerrar must return, mensagens how many dialogs appear, and
    // grava whether the stored server changes. The cases run in turn on one screen.
    const struct {
        const char* nome;
        QString servidor; // typed into "Endereço do Servidor" (empty: nothing typed)
        QMessageBox::StandardButton resposta;
        bool encerra;
        int mensagens;
        bool grava;
    } casos[] = {
        {"nothing typed", {}, QMessageBox::Cancel, true, 0, false},
        {"Cancelar", "novo.servidor", QMessageBox::Cancel, false, 1, false},
        {"Não", "novo.servidor", QMessageBox::No, true, 1, false},
        {"Sim, refused", " ", QMessageBox::Yes, false, 2, false},
        {"Sim", "novo.servidor", QMessageBox::Yes, true, 1, true},
    };
    TfmParametros* f = abre();
    ASSERT_NE(f, nullptr);
    // The main form must be active for QApplication::focusWidget to report the refused edit.
    QApplication::setActiveWindow(main->form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(main->form));
    for (const auto& k : casos) {
        SCOPED_TRACE(k.nome);
        // Reloading the stored row drops what the previous case typed, so every case starts
        // unchanged.
        f->LoadParameters();
        if (!k.servidor.isEmpty()) {
            f->edtEndServ->setFocus();
            f->edtEndServ->selectAll();
            QTest::keyClicks(f->edtEndServ, k.servidor);
        }
        dialogs.clear();
        // The scripted answer to the question about unsaved values.
        dialogs.buttons = {k.resposta};
        EXPECT_EQ(main->form->ProgramaPodeEncerrar(), k.encerra);
        ASSERT_EQ(dialogs.messages().size(), k.mensagens) << dialogs.messages().join(" / ").toStdString();
        if (k.mensagens > 0) {
            EXPECT_EQ(dialogs.messages().first(), pergunta);
        }
        if (k.mensagens > 1) {
            EXPECT_EQ(QApplication::focusWidget(), f->edtEndServ) << "on the refused field";
        }
        if (!k.servidor.isEmpty() && !k.grava) {
            EXPECT_EQ(f->edtEndServ->text(), k.servidor) << "what was typed is still there";
        }
        // Only the "Sim" case, which saves, changes the first column of the stored row.
        EXPECT_EQ(linhas().value(0).section(u'|', 0, 0), k.grava ? "novo.servidor" : "srv");
        if (!k.grava) {
            EXPECT_EQ(linhas(), guardada);
        }
    }
    // Saved: nothing left to ask.
    dialogs.clear();
    // The last case saved, so ending the program now asks nothing.
    EXPECT_TRUE(main->form->ProgramaPodeEncerrar());
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

TEST_F(ParametrosTest, EmptyTableOpensEmptyAndSavesItemTypeMWhenNoneChosen)
{
    vztest::exec(*outra, "DELETE FROM PARAMETROS");
    TfmParametros* f = abre();
    ASSERT_NE(f, nullptr);
    // An empty table gives an empty screen: blank edits, no item type and both boxes unchecked.
    EXPECT_EQ(texto(lida(*f)), texto(Tela{}));

    Tela t = completa();
    // With no item type chosen, M is stored; aut false is stored as N and segura true as S.
    t.tipoItem = -1;
    t.aut = false;
    t.corpo = QStringLiteral("Linha 1\nLinha 2");
    preenche(*f, t);
    f->btGravar->click();
    EXPECT_TRUE(dialogs.requests.isEmpty());
    // The body's line break is stored as CR LF.
    EXPECT_EQ(linhas(), QStringList{"srv.tralvo.com.br|3050|instalacao|s3cr3t0|instalacao@tralvo.com.br|"
                                    "smtp.tralvo.com.br|587|M|N|S|Linha 1\r\nLinha 2"});

    // Saving again replaces the single row.
    f->setTipoItemIndex(0);
    f->edtEndServ->setText(QStringLiteral("outro"));
    // The second save replaces the one row rather than adding another; index 0 is stored as P.
    ASSERT_TRUE(f->SaveParameters());
    ASSERT_EQ(linhas().size(), 1);
    EXPECT_TRUE(linhas()[0].startsWith("outro|")) << linhas()[0].toStdString();
    EXPECT_TRUE(linhas()[0].contains("|P|N|S|")) << linhas()[0].toStdString();
}

// Each required edit blank (or only blanks): its message, the focus on it, the row untouched.
TEST_F(ParametrosTest, RefusesTheFirstBlankRequiredField)
{
    // A stored row that every refusal below must leave as it is.
    gravaLinha("'antigo', 1, 'u', 'p', 'e', 'm', 2, 'P', 'S', 'S', 'c'");
    const QStringList antes = linhas();
    TfmParametros* f = abre();
    ASSERT_NE(f, nullptr);
    main->form->activateWindow();
    QApplication::setActiveWindow(main->form);

    const struct {
        QLineEdit* TfmParametros::*edit;
        const char* mensagem;
    } casos[] = {
        {&TfmParametros::edtEndServ, "Endereço Servidor Inválido.Impossível Continuar."},
        {&TfmParametros::EdtPortaAcesso, "Porta de Acesso Inválida.Impossível Continuar."},
        {&TfmParametros::edtNomeUsu, "Nome do Usuário Inválido.Impossível Continuar."},
        {&TfmParametros::edtSenhaEmail, "Senha do E-Mail Inválido.Impossível Continuar."},
        {&TfmParametros::edtEmail, "E-Mail Inválido.Impossível Continuar."},
        {&TfmParametros::edtProvedor, "Provedor Inválido.Impossível Continuar."},
        {&TfmParametros::edtPorta, "Porta de Envio do E-Mail Inválida.Impossível Continuar."},
    };
    for (const auto& c : casos) {
        // An empty edit and one holding only blanks are refused alike.
        for (const char* vazio : {"", "   "}) {
            SCOPED_TRACE(std::string(c.mensagem) + " [" + vazio + "]");
            preenche(*f, completa());
            (f->*c.edit)->setText(QString::fromLatin1(vazio));
            // The focus is put on "Gravar" first, so the focus check below shows that the refusal
            // moved it to the edit.
            f->btGravar->setFocus();
            dialogs.clear();
            f->btGravar->click();
            ASSERT_EQ(dialogs.messageRequests().size(), 1);
            const auto r = dialogs.messageRequests()[0];
            EXPECT_EQ(r.text, QString::fromUtf8(c.mensagem));
            EXPECT_EQ(r.title, "Parâmetros");
            EXPECT_EQ(r.icon, DlgIcon::Information);
            // The focus lands on the blank edit itself.
            EXPECT_EQ(QApplication::focusWidget(), f->*c.edit);
            EXPECT_EQ(linhas(), antes);
        }
    }
    // Several blanks: only the first is reported; the memo is never required.
    preenche(*f, Tela{});
    dialogs.clear();
    // With every field blank, only the first checked field, the server address, is reported.
    EXPECT_FALSE(f->SaveParameters());
    EXPECT_EQ(dialogs.messages(), QStringList{"Endereço Servidor Inválido.Impossível Continuar."});
    Tela semCorpo = completa();
    semCorpo.corpo.clear();
    preenche(*f, semCorpo);
    // Everything filled but the body: the save succeeds.
    EXPECT_TRUE(f->SaveParameters());
    EXPECT_EQ(TfmParametros::FieldErrorText(7), QString());
}

// A value the row cannot keep or the e-mail account cannot use (a port the SMALLINT columns cannot
// hold or that is no number, an e-mail server that is no host name, a line break in a field) is
// refused at its edit by "Gravar" and by "Testar Conexão" alike: the same message, the focus on the
// edit, nothing written, no connection tried.
TEST_F(ParametrosTest, ValuesTheRowOrTheAccountCannotTakeAreRefusedAlikeAtTheEdit)
{
    gravaLinha("'antigo', 1, 'u', 'p', 'e', 'm', 2, 'P', 'S', 'S', 'c'");
    const QStringList antes = linhas();
    TfmParametros* f = abre();
    ASSERT_NE(f, nullptr);
    main->form->activateWindow();
    QApplication::setActiveWindow(main->form);

    // Each expected message is the field's own text followed by one of these reasons, for example
    // "Porta de Acesso Inválida." followed by porta. 32767 is the largest value a SMALLINT holds.
    const QString porta = QStringLiteral("\rInforme uma porta de 1 a 32767.\rImpossível Continuar.");
    const QString quebra =
        QStringLiteral("\rO valor não pode ter quebras de linha nem outros caracteres de controle.\r"
                       "Impossível Continuar.");
    const QString host =
        QStringLiteral("\rInforme o nome ou o endereço IP do servidor de e-mail, sem espaços.\rImpossível "
                       "Continuar.");
    const QString email = QStringLiteral("\rInforme um endereço de e-mail válido.\rImpossível Continuar.");
    const struct {
        QLineEdit* TfmParametros::*edit;
        const char* valor;
        QString esperado;
        // Only the fields that the connection test reads are also tried with "Testar Conexão".
        bool testaConexao; // the edit is one the connection test uses
    } casos[] = {
        {&TfmParametros::EdtPortaAcesso, "32768", "Porta de Acesso Inválida." + porta, false},
        {&TfmParametros::EdtPortaAcesso, "0", "Porta de Acesso Inválida." + porta, false},
        {&TfmParametros::EdtPortaAcesso, "abc", "Porta de Acesso Inválida." + porta, false},
        {&TfmParametros::edtPorta, "32768", "Porta de Envio do E-Mail Inválida." + porta, true},
        {&TfmParametros::edtPorta, " 40000 ", "Porta de Envio do E-Mail Inválida." + porta, true},
        {&TfmParametros::edtPorta, "70000", "Porta de Envio do E-Mail Inválida." + porta, true},
        {&TfmParametros::edtPorta, "0", "Porta de Envio do E-Mail Inválida." + porta, true},
        {&TfmParametros::edtPorta, "-25", "Porta de Envio do E-Mail Inválida." + porta, true},
        {&TfmParametros::edtPorta, "abc", "Porta de Envio do E-Mail Inválida." + porta, true},
        {&TfmParametros::edtPorta, "25a", "Porta de Envio do E-Mail Inválida." + porta, true},
        {&TfmParametros::edtProvedor, "smtp.tralvo.com.br\r\nRCPT TO:<x@y>", "Provedor Inválido." + quebra,
         true},
        {&TfmParametros::edtProvedor, "smtp tralvo", "Provedor Inválido." + host, true},
        {&TfmParametros::edtProvedor, "smtp://tralvo", "Provedor Inválido." + host, true},
        {&TfmParametros::edtNomeUsu, "instalacao\r\n", "Nome do Usuário Inválido." + quebra, true},
        {&TfmParametros::edtSenhaEmail, "s3\ncr3t", "Senha do E-Mail Inválido." + quebra, true},
        {&TfmParametros::edtEmail, "a@b.com\r\nBcc: c@d.com", "E-Mail Inválido." + quebra, false},
        {&TfmParametros::edtEmail, "a@b.com\r", "E-Mail Inválido." + quebra, false},
        {&TfmParametros::edtEmail, "vendas", "E-Mail Inválido." + email, false},
        {&TfmParametros::edtEmail, "vendas@tralvo", "E-Mail Inválido." + email, false},
        {&TfmParametros::edtEmail, "vendas@tralvo.com.br, outro@tralvo.com.br", "E-Mail Inválido." + email,
         false},
        {&TfmParametros::edtEndServ, "srv\r\n", "Endereço Servidor Inválido." + quebra, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.esperado.toStdString() + " [" + c.valor + "]");
        preenche(*f, completa());
        (f->*c.edit)->setText(QString::fromLatin1(c.valor));
        // The edit holds the raw value, control characters included, so the refusal comes from the
        // screen's check and not from the edit.
        ASSERT_EQ((f->*c.edit)->text(), QString::fromLatin1(c.valor));
        f->btGravar->setFocus();
        dialogs.clear();
        f->btGravar->click();
        ASSERT_EQ(dialogs.messageRequests().size(), 1);
        EXPECT_EQ(dialogs.messageRequests()[0].text, c.esperado);
        EXPECT_EQ(dialogs.messageRequests()[0].title, "Parâmetros");
        EXPECT_EQ(dialogs.messageRequests()[0].icon, DlgIcon::Information);
        EXPECT_EQ(QApplication::focusWidget(), f->*c.edit);
        EXPECT_EQ(linhas(), antes);
        if (!c.testaConexao) continue;
        f->btGravar->setFocus();
        dialogs.clear();
        f->btnConexao->click();
        ASSERT_EQ(dialogs.messageRequests().size(), 1);
        EXPECT_EQ(dialogs.messageRequests()[0].text, c.esperado);
        EXPECT_EQ(dialogs.messageRequests()[0].title, "Parâmetros");
        EXPECT_EQ(dialogs.messageRequests()[0].icon, DlgIcon::Information);
        EXPECT_EQ(QApplication::focusWidget(), f->*c.edit);
        // No override cursor is left behind after a refused connection test.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
    // The largest port the columns hold is saved.
    Tela t = completa();
    // 32767, the upper limit, is accepted for both ports.
    t.portaAcesso = "32767";
    t.porta = "32767";
    preenche(*f, t);
    dialogs.clear();
    EXPECT_TRUE(f->SaveParameters()) << dialogs.messages().join('\n').toStdString();
    ASSERT_EQ(linhas().size(), 1);
    EXPECT_TRUE(linhas()[0].contains("|32767|")) << linhas()[0].toStdString();
}

// An insert the database refuses: "Problema na Alteração dos Dados.", the delete undone, so the
// old row survives the next commit of the configuration connection; the typed values stay.
TEST_F(ParametrosTest, FailedInsertKeepsTheOldRowAndNeverLogsThePassword)
{
    gravaLinha("'antigo', 1, 'u', 'p', 'e', 'm', 2, 'P', 'S', 'S', 'c'");
    // Values the screen takes and the database refuses.
    vztest::exec(*outra, "ALTER TABLE PARAMETROS ADD CONSTRAINT CK_PARAMETROS_TESTE CHECK "
                         "(DSHOSTSERV <> 'recusado.srv' AND NMEMAILUSUARIO <> 'recusado')");
    // The constraint is in place before this snapshot; each failed save must leave these rows.
    const QStringList antes = linhas();
    QStringList log;
    const auto hookAntigo = vz::TVZQueryHooks::logError;
    // Every line the query layer logs is captured, so the test can look for the password in them;
    // the old hook is put back at the end.
    vz::TVZQueryHooks::logError = [&](const QString& linha, vz::TVZDatabase*) { log << linha; };

    const struct {
        const char* nome;
        std::function<void(Tela&)> muda;
    } casos[] = {
        {"endereço recusado", [](Tela& t) { t.endServ = "recusado.srv"; }},
        {"usuário recusado", [](Tela& t) { t.nomeUsu = "recusado"; }},
    };
    TfmParametros* f = abre();
    ASSERT_NE(f, nullptr);
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        Tela t = completa();
        // A password easy to search for in the log lines.
        t.senha = "Segredo#77";
        c.muda(t);
        preenche(*f, t);
        dialogs.clear();
        f->btGravar->click();
        ASSERT_EQ(dialogs.messageRequests().size(), 1);
        EXPECT_EQ(dialogs.messageRequests()[0].text, "Problema na Alteração dos Dados.");
        EXPECT_EQ(dialogs.messageRequests()[0].title, "Parâmetros");
        // After the failure the screen still shows exactly what was typed.
        EXPECT_EQ(texto(lida(*f)), texto(t));
        // Committing the configuration transaction would drop the old row if the delete had not
        // been undone; the other connection must still see it.
        dm->VZTransactionConfig.CommitRetaining();
        EXPECT_EQ(linhas(), antes);
        for (const QString& l : log) {
            EXPECT_FALSE(l.contains("Segredo#77")) << l.toStdString();
        }
    }
    vz::TVZQueryHooks::logError = hookAntigo;
    // A non-empty log shows the failures were logged, so the password check ran over real lines.
    EXPECT_FALSE(log.isEmpty());
}

// Each text edit takes no more characters than its PARAMETROS column holds: typing or pasting
// more keeps the first ones, and the row saved holds exactly what the edit shows.
TEST_F(ParametrosTest, TextEditsTakeNoMoreThanTheirColumnHolds)
{
    TfmParametros* f = abre();
    ASSERT_NE(f, nullptr);
    // largura is the edit's maxLength and coluna the edit's position in a split row, with the
    // password at 3 and the address at 4.
    const struct {
        QLineEdit* edit;
        int largura;
        int coluna;    // position in the row as linhas() gives it
        QString final; // what the pasted text ends with before its last kept character
    } casos[] = {{f->edtEndServ, 125, 0, {}},
                 {f->edtNomeUsu, 80, 2, {}},
                 {f->edtSenhaEmail, 20, 3, {}},
                 {f->edtEmail, 128, 4, QStringLiteral("@tralvo.com")}, // still an address
                 {f->edtProvedor, 128, 5, {}}};
    // largura-1 characters that end in `final`. With "XYZ" added, the edit keeps largura
    // characters, that is the string plus 'X'. For the password (20) that is 19 'z' and 'X'; for
    // the address (128) it is 116 'z', the 11-character ending and 'X'.
    const auto colado = [](const auto& c) { return QString(c.largura - 1 - c.final.size(), u'z') + c.final; };
    preenche(*f, completa());
    for (const auto& c : casos) {
        SCOPED_TRACE(c.edit->objectName().toStdString());
        EXPECT_EQ(c.edit->maxLength(), c.largura);
        c.edit->clear();
        c.edit->setFocus();
        // largura 'a' followed by five more keys: the five are dropped.
        QTest::keyClicks(c.edit, QString(c.largura, u'a') + QStringLiteral("bcdef"));
        EXPECT_EQ(c.edit->text(), QString(c.largura, u'a'));
        c.edit->setText(colado(c) + QStringLiteral("XYZ")); // a paste
        EXPECT_EQ(c.edit->text(), colado(c) + u'X');
    }
    // The edits now hold the texts cut to their limits; the save must accept them without a
    // message.
    ASSERT_TRUE(f->SaveParameters());
    EXPECT_TRUE(dialogs.requests.isEmpty()) << dialogs.messages().join(" / ").toStdString();
    ASSERT_EQ(linhas().size(), 1);
    const QStringList row = linhas()[0].split(u'|');
    // Each stored column equals what its edit shows.
    for (const auto& c : casos) EXPECT_EQ(row.value(c.coluna), colado(c) + u'X');
}

// The delete itself refused: the default error display, nothing written.
TEST_F(ParametrosTest, RefusedDeleteReachesTheDefaultErrorDisplay)
{
    gravaLinha("'antigo', 1, 'u', 'p', 'e', 'm', 2, 'P', 'S', 'S', 'c'");
    // A trigger that raises an exception before any delete, so the save fails at its delete step.
    vztest::runScripts(
        cfg, {},
        QStringLiteral("CREATE EXCEPTION E_PARAM_TRAVADO 'parametros travados';\n"
                       "SET TERM ^ ;\n"
                       "CREATE TRIGGER T_PARAM_DEL FOR PARAMETROS ACTIVE BEFORE DELETE POSITION 0 AS\n"
                       "BEGIN EXCEPTION E_PARAM_TRAVADO; END^\n"
                       "SET TERM ; ^\nCOMMIT;\n"));
    const QStringList antes = linhas();
    TfmParametros* f = abre();
    ASSERT_NE(f, nullptr);
    preenche(*f, completa());
    f->btGravar->click();
    ASSERT_EQ(dialogs.messageRequests().size(), 1);
    // The database's own message reaches the user with the error icon.
    EXPECT_EQ(dialogs.messageRequests()[0].icon, DlgIcon::Error);
    EXPECT_TRUE(dialogs.messageRequests()[0].text.contains("parametros travados"))
        << dialogs.messageRequests()[0].text.toStdString();
    // Even after a commit the old row is still there.
    dm->VZTransactionConfig.CommitRetaining();
    EXPECT_EQ(linhas(), antes);
}

// The e-mail body is stored as Windows-1252 bytes: an emoji or a CJK character typed into it is
// refused, naming the field and the character, and the body stored holds no "?".
TEST_F(ParametrosTest, BodyCharactersOutsideWindows1252AreRefusedAtTheMemo)
{
    TfmParametros* f = abre();
    ASSERT_NE(f, nullptr);
    Tela t = completa();
    t.corpo = QStringLiteral("Olá");
    preenche(*f, t);
    f->mmCorpoEmail->moveCursor(QTextCursor::End);
    // Typed one character at a time: the emoji and the CJK character are each refused with a
    // message and dropped, and the rest stays, the dash included, since the single-byte encoding
    // has one.
    shelltest::typeText(f->mmCorpoEmail, QString::fromUtf8(" 😀 mundo 密 – ok"));
    EXPECT_EQ(f->mmCorpoEmail->toPlainText(), QString::fromUtf8("Olá  mundo  – ok"));
    ASSERT_EQ(dialogs.messages().size(), 2);
    EXPECT_TRUE(dialogs.messages().at(0).contains(QString::fromUtf8("'😀'")));
    EXPECT_TRUE(dialogs.messages().at(0).contains(QString::fromUtf8("'Descrição do Corpo do E-Mail'")));
    EXPECT_TRUE(dialogs.messages().at(1).contains(QString::fromUtf8("'密'")));
    // The password edit refuses the same way and keeps its value, and the third message names its
    // field.
    shelltest::typeText(f->edtSenhaEmail, QString::fromUtf8("密"));
    EXPECT_EQ(f->edtSenhaEmail->text(), "s3cr3t0");
    ASSERT_EQ(dialogs.messages().size(), 3);
    EXPECT_TRUE(dialogs.messages().at(2).contains("'Senha'"));
    dialogs.clear();
    f->btGravar->click();
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(" / ").toStdString();
    // "Olá  mundo  – ok" has 16 characters and is stored in 16 bytes, one per character, and
    // POSITION 0 means no '?' was stored in place of a character.
    EXPECT_EQ(vztest::rows(*outra,
                           "SELECT DSEMAILCORPO, OCTET_LENGTH(DSEMAILCORPO), POSITION('?' IN DSEMAILCORPO) "
                           "FROM PARAMETROS"),
              QStringList{QString::fromUtf8("Olá  mundo  – ok|16|0")});
}

// Tab leaves the body memo as it leaves every other control (the program's keyboard rules), and
// Shift+Tab comes back; no tab character is typed.
TEST_F(ParametrosTest, TabLeavesTheBodyMemo)
{
    // The keyboard rules are installed on the main form for this test only and removed at the end.
    vz::TQKEnter* regras = vz::TQKEnter::Install(main->form);
    TfmParametros* f = abre();
    ASSERT_NE(f, nullptr);
    main->form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main->form));
    f->mmCorpoEmail->setFocus();
    ASSERT_TRUE(f->mmCorpoEmail->hasFocus());
    QTest::keyClicks(f->mmCorpoEmail, "Corpo");
    QTest::keyClick(f->mmCorpoEmail, Qt::Key_Tab);
    EXPECT_FALSE(f->mmCorpoEmail->hasFocus());
    EXPECT_EQ(f->mmCorpoEmail->toPlainText(), "Corpo");
    // Backtab goes to whichever widget Tab moved the focus to.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(f->mmCorpoEmail->hasFocus());
    EXPECT_FALSE(f->mmCorpoEmail->toPlainText().contains(QLatin1Char('\t')));
    delete regras;
}

// "Fechar" with values typed and not saved asks first, as ending the program does: "Não" closes and
// changes nothing, "Cancelar" keeps the screen with what was typed, "Sim" saves and closes.
// Nothing typed closes without a question.
TEST_F(ParametrosTest, ClosingWithoutSavingChangesNothing)
{
    gravaLinha("'antigo', 1, 'u', 'p', 'e', 'm', 2, 'P', 'S', 'S', 'c'");
    const QStringList antes = linhas();
    const QString pergunta =
        QString::fromUtf8("Os parâmetros foram alterados e não foram gravados.\r\rDeseja gravá-los antes de "
                          "fechar?\rSim: grava e "
                          "fecha. Não: fecha sem gravar. Cancelar: continua nos parâmetros.");
    const struct {
        const char* nome;
        bool digita;
        QMessageBox::StandardButton resposta;
        bool fecha;
        bool grava;
    } casos[] = {
        {"nothing typed", false, QMessageBox::Cancel, true, false},
        {"Cancelar", true, QMessageBox::Cancel, false, false},
        {"Nao", true, QMessageBox::No, true, false},
        {"Sim", true, QMessageBox::Yes, true, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // The screen is reopened only after a case closed it; after "Cancelar" the same screen
        // goes on.
        TfmParametros* f = tela ? tela.data() : abre();
        ASSERT_NE(f, nullptr);
        // Reloaded so every case starts from the stored row with nothing changed.
        f->LoadParameters();
        if (c.digita) preenche(*f, completa());
        dialogs.clear();
        dialogs.buttons = {c.resposta};
        // A real mouse click on "Fechar", then settle so that a closed screen is deleted and the
        // QPointer turns null.
        QTest::mouseClick(f->btFechar, Qt::LeftButton);
        settle();
        EXPECT_EQ(tela.isNull(), c.fecha);
        EXPECT_EQ(dialogs.messages(), c.digita ? QStringList{pergunta} : QStringList());
        // The commit makes any write visible to the other connection, so an unchanged row shows
        // that nothing was written.
        dm->VZTransactionConfig.CommitRetaining();
        if (c.grava) EXPECT_NE(linhas(), antes);
        else EXPECT_EQ(linhas(), antes);
        if (!c.fecha) EXPECT_EQ(f->edtEndServ->text(), completa().endServ) << "what was typed stays";
    }
}

// The connection test against the real SMTP server on loopback.
class ParametrosSmtpTest : public ParametrosTest {
protected:
    void SetUp() override
    {
        // The server settings are read and checked before the base SetUp builds the databases.
        smtp = vztest::smtpServer();
        VZ_REQUIRE_SERVER(smtp, "SMTP");
        ParametrosTest::SetUp();
    }
    vztest::SmtpServerSettings smtp;
};

// A free loopback port the PARAMETROS columns can hold (1..32767; the system's own choice of a
// free port lies above), with its listening socket when `manter`.
int portaBaixa(int* socketAberto = nullptr)
{
    // Kept between calls. The start is offset by the process id, for example 20000 + 123456 % 5000
    // = 22456, so test processes running at the same time start at different ports.
    static int proxima = 20000 + int(QCoreApplication::applicationPid() % 5000);
    for (int tentativas = 0; tentativas < 2000; ++tentativas) {
        const int porta = proxima++;
        // Wraps back to 20000 after 32000, so every port tried stays within 1..32767.
        if (proxima > 32000) proxima = 20000;
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        const int um = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &um, sizeof um);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(uint16_t(porta));
        // A port counts as free only if bind and listen both succeed. With socketAberto the
        // listening socket is handed over; otherwise it is closed and the port is returned with
        // nothing listening on it.
        if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd, 4) == 0) {
            if (socketAberto) *socketAberto = fd;
            else ::close(fd);
            return porta;
        }
        ::close(fd);
    }
    // 0 after 2000 failed tries; callers check for a port above 0.
    return 0;
}

int portaFechada()
{
    // Bound and closed at once, so nothing listens there and a connection to it is refused.
    return portaBaixa();
}

// Relays a low loopback port to the SMTP test server (whose port the screen refuses: it is above
// what the PARAMETROS column holds), byte for byte, TLS included.
class Repasse {
public:
    // Listens on a low free port and relays from a thread started as the object is built.
    Repasse(const QString& host, int porta) : m_destino(porta)
    {
        m_host = host.toStdString();
        m_porta = portaBaixa(&m_escuta);
        m_thread = std::thread([this] { roda(); });
    }
    ~Repasse()
    {
        // Both loops poll with a 50 ms timeout and check m_fim, so the join returns soon after
        // this is set.
        m_fim = true;
        m_thread.join();
        ::close(m_escuta);
    }
    int porta() const { return m_porta; }

private:
    void roda()
    {
        // Serves one client at a time: each accepted connection is relayed until a side closes,
        // and then the next one is accepted.
        while (!m_fim) {
            pollfd p{m_escuta, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            const int cliente = ::accept(m_escuta, nullptr, nullptr);
            if (cliente < 0) continue;
            const int servidor = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            // A host that is not a dotted IPv4 address, such as a name, falls back to loopback.
            if (::inet_pton(AF_INET, m_host.c_str(), &a.sin_addr) != 1)
                a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            a.sin_port = htons(uint16_t(m_destino));
            // When the connection to the server fails, the client's socket is closed at once.
            if (::connect(servidor, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) liga(cliente, servidor);
            ::close(servidor);
            ::close(cliente);
        }
    }
    void liga(int a, int b)
    {
        char buf[16384];
        while (!m_fim) {
            pollfd p[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
            if (::poll(p, 2, 50) <= 0) continue;
            for (int i = 0; i < 2; ++i) {
                // POLLHUP and POLLERR are read as well, so a closed side gives 0 or an error and
                // ends the relay.
                if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                const ssize_t n = ::read(p[i].fd, buf, sizeof buf);
                if (n <= 0) return;
                // A short write also ends the relay.
                if (::write(i == 0 ? b : a, buf, size_t(n)) != n) return;
            }
        }
    }

    std::string m_host;
    int m_destino = 0;
    int m_porta = 0;
    int m_escuta = -1;
    std::atomic<bool> m_fim{false};
    std::thread m_thread;
};

TEST_F(ParametrosSmtpTest, TestsTheTypedAccount)
{
    const QString conectado = QStringLiteral("CONECTADO> Teste de conexão realizado com sucesso!");
    const struct {
        const char* nome;
        std::function<void(Tela&, const vztest::SmtpServerSettings&)> muda;
        // When empty, only a non-empty text is required.
        QString esperado; // plain message, or the start of the error's text
        DlgIcon icone;
    } casos[] = {
        {"STARTTLS com autenticação", [](Tela&, const auto&) {}, conectado, DlgIcon::None},
        {"provedor e usuário com brancos em volta",
         [](Tela& t, const auto&) {
             // Blanks around the provider and the user must still connect, so the screen trims
             // them before connecting.
             t.provedor = "  " + t.provedor + " ";
             t.nomeUsu = " " + t.nomeUsu + "  ";
         },
         conectado, DlgIcon::None},
        {"senha errada", [](Tela& t, const auto&) { t.senha = "SenhaErrada#1"; }, {}, DlgIcon::Error},
        {"porta fechada",
         [](Tela& t, const auto&) { t.porta = QString::number(portaFechada()); },
         {},
         DlgIcon::Error},
        {"porta não numérica", [](Tela& t, const auto&) { t.porta = "abc"; },
         QStringLiteral(
             "Porta de Envio do E-Mail Inválida.\rInforme uma porta de 1 a 32767.\rImpossível Continuar."),
         DlgIcon::Information},
        {"autenticação exigida sem conexão segura",
         [](Tela& t, const auto&) { t.segura = false; },
         {},
         DlgIcon::Error},
    };
    TfmParametros* f = abre();
    ASSERT_NE(f, nullptr);
    // The test server's CA file, so the TLS handshake through the relay can be verified.
    f->CaFile = smtp.caFile;
    // The relay's low port stands in for the server's own port, which the screen would refuse.
    Repasse repasse(smtp.host, smtp.port);
    ASSERT_GT(repasse.porta(), 0);
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        Tela t = completa();
        t.provedor = smtp.host;
        // The screen is given the relay's port, not the server's.
        t.porta = QString::number(repasse.porta());
        t.nomeUsu = smtp.user;
        t.senha = smtp.password;
        t.aut = true;
        t.segura = true;
        c.muda(t, smtp);
        preenche(*f, t);
        dialogs.clear();
        f->btnConexao->click();
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        ASSERT_EQ(dialogs.messageRequests().size(), 1);
        const auto r = dialogs.messageRequests()[0];
        EXPECT_EQ(r.icon, c.icone) << r.text.toStdString();
        if (!c.esperado.isEmpty()) EXPECT_EQ(r.text, c.esperado);
        else EXPECT_FALSE(r.text.isEmpty());
        if (c.icone == DlgIcon::None) {
            // The success message is titled with the application's title and not "Parâmetros".
            EXPECT_EQ(r.title, vz::ui::ApplicationTitle());
        }
        // No message repeats either password.
        EXPECT_FALSE(r.text.contains(smtp.password));
        EXPECT_FALSE(r.text.contains("SenhaErrada#1"));
    }
    // Nothing is saved by the test.
    EXPECT_TRUE(linhas().isEmpty() || !linhas()[0].contains(smtp.host));
}

// A blank field of the account is refused by "Testar Conexão" as "Gravar" refuses it: the same
// message, the focus on the field, no connection tried.
TEST_F(ParametrosSmtpTest, RefusesABlankAccountFieldAsGravarDoes)
{
    TfmParametros* f = abre();
    ASSERT_NE(f, nullptr);
    main->form->activateWindow();
    QApplication::setActiveWindow(main->form);
    const struct {
        QLineEdit* TfmParametros::*edit;
        const char* mensagem;
    } casos[] = {
        {&TfmParametros::edtProvedor, "Provedor Inválido.Impossível Continuar."},
        {&TfmParametros::edtNomeUsu, "Nome do Usuário Inválido.Impossível Continuar."},
        {&TfmParametros::edtSenhaEmail, "Senha do E-Mail Inválido.Impossível Continuar."},
        {&TfmParametros::edtPorta, "Porta de Envio do E-Mail Inválida.Impossível Continuar."},
    };
    for (const auto& c : casos) {
        for (const char* vazio : {"", "  "}) {
            SCOPED_TRACE(std::string(c.mensagem) + " [" + vazio + "]");
            Tela t = completa();
            // The provider is the real server, so only the blanked field is wrong.
            t.provedor = smtp.host;
            preenche(*f, t);
            (f->*c.edit)->setText(QString::fromLatin1(vazio));
            f->btGravar->setFocus();
            dialogs.clear();
            f->btnConexao->click();
            ASSERT_EQ(dialogs.messageRequests().size(), 1);
            EXPECT_EQ(dialogs.messageRequests()[0].text, QString::fromUtf8(c.mensagem));
            EXPECT_EQ(dialogs.messageRequests()[0].title, "Parâmetros");
            EXPECT_EQ(QApplication::focusWidget(), f->*c.edit);
            // The refusal happens before any connection, and no wait cursor is left behind.
            EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        }
    }
}

// The CA file comes from VZ_SMTP_CAFILE, else from Config.ini in the program folder.
// The configuration base on the Firebird server shut down under the open screen and brought back:
// the save fails with one message while it is away and the next save, once it is back, writes the
// row (the lost connection is made again, as the order screen does).
class ParametrosPerdaConfigTest : public ParametrosTest {
protected:
    void SetUp() override
    {
        const vztest::SharedDatabase& erp = vztest::erpFixture(Server::FirebirdEmbedded);
        VZ_REQUIRE_DB(erp);
        // An own database on the Firebird server, so gfix can shut it down under the screen's open
        // connection.
        proprio = vztest::createTestDatabase(Server::FirebirdServer, 8192, QStringLiteral("parperda"));
        VZ_REQUIRE_DB(*proprio);
        cfg = proprio->params;
        vztest::runScripts(cfg, {QStringLiteral("config/config_base_firebird.sql")});
        vztest::upgradeConfig(cfg, erp.params);
        dm = vztest::newDataModule(erp.params, cfg);
        vz::DMConfig = dm.get();
        // Unlike the base fixture, no second connection is made here; linhasNoServidor opens its
        // own.
        main = std::make_unique<MainForm>();
    }
    void TearDown() override
    {
        // A test that ended with the database shut down brings it back online before the base
        // TearDown closes the connections.
        if (desligado) EXPECT_EQ(transfer::gfix(cfg, {"-online"}), "");
        ParametrosTest::TearDown();
        proprio.reset();
    }
    // Rows of PARAMETROS on a connection of the test's own.
    QStringList linhasNoServidor()
    {
        // A new connection made after the database came back, so it reads what is committed now.
        vz::TVZDatabase db;
        vztest::configure(db, cfg);
        db.setConnected(true);
        return vztest::rows(db, QString::fromLatin1(kSelect));
    }

    std::unique_ptr<vztest::TestDatabase> proprio;
    bool desligado = false;
};

TEST_F(ParametrosPerdaConfigTest, SaveAfterTheBaseCameBackWritesTheRow)
{
    TfmParametros* f = abre();
    ASSERT_NE(f, nullptr);
    preenche(*f, completa());
    // "-shut full -force 0" shuts the database down at once and drops the open connections.
    ASSERT_EQ(transfer::gfix(cfg, {"-shut", "full", "-force", "0"}), "");
    desligado = true;
    f->btGravar->click();
    ASSERT_EQ(dialogs.messageRequests().size(), 1);
    // While the database is away, the save gives exactly one error message.
    EXPECT_EQ(dialogs.messageRequests()[0].icon, DlgIcon::Error);

    ASSERT_EQ(transfer::gfix(cfg, {"-online"}), "");
    desligado = false;
    dialogs.requests.clear();
    f->btGravar->click();
    // Once the database is back, the next save must show no error; other messages are allowed.
    EXPECT_TRUE(dialogs.messageRequests().isEmpty() || dialogs.messageRequests()[0].icon != DlgIcon::Error)
        << dialogs.messageRequests()[0].text.toStdString();
    const QStringList rows = linhasNoServidor();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows[0].startsWith("srv.tralvo.com.br|3050|instalacao|")) << rows[0].toStdString();
}

TEST(SmtpCaFileTest, EnvironmentThenConfigIni)
{
    // Both variables are saved here and put back at the end of the test.
    const QByteArray envAntigo = qgetenv("VZ_SMTP_CAFILE");
    const QByteArray dirAntigo = qgetenv("VZ_PROGRAM_DIR");
    const QString dir = vztest::scratchDir() + QStringLiteral("/prog-cafile");
    QDir().mkpath(dir);
    qputenv("VZ_PROGRAM_DIR", dir.toLocal8Bit());
    qunsetenv("VZ_SMTP_CAFILE");
    // With no Config.ini and no variable, the result is empty.
    QFile::remove(dir + "/Config.ini");
    EXPECT_EQ(vz::app::SmtpCaFile(), QString());

    // The file named "config.INI" is still found, and the relative "certs\ca.pem" is resolved
    // against the program folder with '/'.
    vztest::writeIniFile(dir + "/config.INI",
                         "[Banco]\r\nBanco=Firebird\r\n[Email]\r\nCAFile=certs\\ca.pem\r\n");
    EXPECT_EQ(vz::app::SmtpCaFile(), dir + "/certs/ca.pem");
    vztest::writeIniFile(dir + "/config.INI", "[Email]\r\nCAFile=/etc/ssl/empresa.pem\r\n");
    // An absolute path comes back as it is written.
    EXPECT_EQ(vz::app::SmtpCaFile(), "/etc/ssl/empresa.pem");

    qputenv("VZ_SMTP_CAFILE", "/tmp/outro.pem");
    // The environment variable wins over the ini file.
    EXPECT_EQ(vz::app::SmtpCaFile(), "/tmp/outro.pem");

    // An old value that was empty is restored as unset.
    if (envAntigo.isEmpty()) qunsetenv("VZ_SMTP_CAFILE");
    else qputenv("VZ_SMTP_CAFILE", envAntigo);
    if (dirAntigo.isEmpty()) qunsetenv("VZ_PROGRAM_DIR");
    else qputenv("VZ_PROGRAM_DIR", dirAntigo);
}

} // namespace
