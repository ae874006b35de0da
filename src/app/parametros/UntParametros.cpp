/*
 * Parameters screen, a child window that edits the PARAMETROS row: the server address and port
 * given to the representatives, the item type, and the SMTP account and body of the installation
 * e-mail. Each show maximises the window, and LoadParameters fills the widgets and records both
 * the values read (FLidos) and a widget snapshot (m_gravados). "Gravar" checks every required
 * field, writes through GravaParametros together with the earlier reading, and refreshes both
 * records. Closing the window and ending the program compare the current snapshot with m_gravados
 * and offer to save. "Testar Conexão" checks only the account fields, then opens a test SMTP
 * session.
 */
#include "UntParametros.h"

#include "app/AppServices.h"
#include "app/FormRegistry.h"
#include "datamodule/ParametrosConfig.h"
#include "datamodule/UntDMConfig.h"
#include "platform/data/FieldType.h"
#include "platform/mail/SmtpClient.h"
#include "platform/text/DelphiConv.h"
#include "platform/text/Exceptions.h"
#include "platform/text/IniFile.h"
#include "platform/text/ProgramDir.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/EditGuards.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <initializer_list>
#include <utility>

namespace vz::app {

namespace {

// Converted once from the class's UTF-8 title; it serves as the window caption and as the title of
// every message box here.
const QString kTitulo = QString::fromUtf8(TfmParametros::Titulo);

// Hourglass for the scope, restored however the scope ends.
struct CursorOcupado {
    CursorOcupado() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CursorOcupado() { QApplication::restoreOverrideCursor(); }
    CursorOcupado(const CursorOcupado&) = delete;
    CursorOcupado& operator=(const CursorOcupado&) = delete;
};

// The memo keeps lines with LF; the row keeps them as the Windows program writes them (CR LF).
QString textoGravado(const QString& memo)
{
    // Example: "a\r\nb\nc" becomes "a\nb\nc" and then "a\r\nb\r\nc"; normalising first keeps an
    // existing CR LF from turning into CR CR LF.
    QString s = memo;
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    s.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return s;
}

QString textoMemo(const QString& gravado)
{
    QString s = gravado;
    // Only CR LF pairs change, so a lone CR stays in the text.
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return s;
}

QLineEdit* novoEdit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

QLabel* rotulo(const QString& text, QWidget* buddy, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setBuddy(buddy);
    return l;
}

} // namespace

TfmParametros::TfmParametros(QWidget* parent) : TForm(parent, ui::TFormStyle::fsMDIChild)
{
    setName(QStringLiteral("fmParametros"));
    setCaption(kTitulo);
    // Resolved once per opening; the connection test uses this path, so a change to Config.ini or
    // VZ_SMTP_CAFILE takes effect the next time the screen is opened.
    CaFile = SmtpCaFile();

    auto* principal = new QVBoxLayout(this);

    // Server given to the representatives' application, and the item type.
    auto* pnlServidor = new QWidget(this);
    auto* gridServ = new QGridLayout(pnlServidor);
    gridServ->setContentsMargins(0, 0, 0, 0);
    edtEndServ = novoEdit(pnlServidor, "edtEndServ");
    EdtPortaAcesso = novoEdit(pnlServidor, "EdtPortaAcesso");
    gridServ->addWidget(rotulo(QStringLiteral("Endereço do Servidor"), edtEndServ, pnlServidor), 0, 0);
    gridServ->addWidget(edtEndServ, 1, 0);
    gridServ->addWidget(rotulo(QStringLiteral("Porta"), EdtPortaAcesso, pnlServidor), 0, 1);
    gridServ->addWidget(EdtPortaAcesso, 1, 1);
    gridServ->setColumnStretch(0, 3);
    gridServ->setColumnStretch(1, 1);

    rgTipoItem = new QGroupBox(QStringLiteral("Tipo de Item"), pnlServidor);
    rgTipoItem->setObjectName(QStringLiteral("rgTipoItem"));
    auto* tipoLayout = new QHBoxLayout(rgTipoItem);
    rbProduto = new QRadioButton(QStringLiteral("Produto"), rgTipoItem);
    rbProduto->setObjectName(QStringLiteral("rbProduto"));
    rbMaterial = new QRadioButton(QStringLiteral("Material"), rgTipoItem);
    rbMaterial->setObjectName(QStringLiteral("rbMaterial"));
    // Own exclusive group, so that "nothing chosen" can be restored.
    auto* grupoTipo = new QButtonGroup(rgTipoItem);
    grupoTipo->setObjectName(QStringLiteral("grupoTipoItem"));
    // Ids 0 and 1 match the values TipoItemIndex returns and setTipoItemIndex takes.
    grupoTipo->addButton(rbProduto, 0);
    grupoTipo->addButton(rbMaterial, 1);
    tipoLayout->addWidget(rbProduto);
    tipoLayout->addWidget(rbMaterial);
    tipoLayout->addStretch(1);
    // Spans both grid rows in the third column, beside the address and the port.
    gridServ->addWidget(rgTipoItem, 0, 2, 2, 1);
    principal->addWidget(pnlServidor);

    // The account of the installation e-mail.
    gbEmail = new QGroupBox(
        QStringLiteral("Configuração do E-Mail de envio para instalação no Representante"), this);
    gbEmail->setObjectName(QStringLiteral("gbEmail"));
    auto* gridMail = new QGridLayout(gbEmail);
    edtNomeUsu = novoEdit(gbEmail, "edtNomeUsu");
    edtEmail = novoEdit(gbEmail, "edtEmail");
    edtSenhaEmail = novoEdit(gbEmail, "edtSenhaEmail");
    edtSenhaEmail->setEchoMode(QLineEdit::Password);
    edtSenhaEmail->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }")); // '*'
    // The hints ask on-screen keyboards and input methods not to predict or keep what is typed in
    // the password.
    edtSenhaEmail->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText | Qt::ImhSensitiveData);
    edtProvedor = novoEdit(gbEmail, "edtProvedor");
    edtPorta = novoEdit(gbEmail, "edtPorta");
    // Each text edit takes no more characters than its PARAMETROS column holds (the widths the
    // upgrade guarantees; LoadParameters takes them from the database itself).
    for (const auto& [edit, largura] : std::initializer_list<std::pair<QLineEdit*, int>>{
             {edtEndServ, 125}, {edtNomeUsu, 80}, {edtSenhaEmail, 20}, {edtEmail, 128}, {edtProvedor, 128}})
        edit->setMaxLength(largura);
    gridMail->addWidget(rotulo(QStringLiteral("Nome do Usuário"), edtNomeUsu, gbEmail), 0, 0);
    gridMail->addWidget(edtNomeUsu, 1, 0);
    gridMail->addWidget(rotulo(QStringLiteral("E-Mail"), edtEmail, gbEmail), 0, 1);
    gridMail->addWidget(edtEmail, 1, 1);
    gridMail->addWidget(rotulo(QStringLiteral("Senha"), edtSenhaEmail, gbEmail), 0, 2);
    gridMail->addWidget(edtSenhaEmail, 1, 2);
    gridMail->addWidget(rotulo(QStringLiteral("Provedor"), edtProvedor, gbEmail), 2, 0);
    gridMail->addWidget(edtProvedor, 3, 0, 1, 2);
    gridMail->addWidget(rotulo(QStringLiteral("Porta"), edtPorta, gbEmail), 2, 2);
    gridMail->addWidget(edtPorta, 3, 2);
    cbAut = new QCheckBox(QStringLiteral("Meu servidor requer autenticação"), gbEmail);
    cbAut->setObjectName(QStringLiteral("cbAut"));
    cbConSegura = new QCheckBox(QStringLiteral("Utilizar conexão segura SSL/TLS"), gbEmail);
    cbConSegura->setObjectName(QStringLiteral("cbConSegura"));
    btnConexao = new QPushButton(QStringLiteral("Testar Conexão"), gbEmail);
    btnConexao->setObjectName(QStringLiteral("btnConexao"));
    gridMail->addWidget(cbAut, 4, 0, 1, 2);
    gridMail->addWidget(cbConSegura, 5, 0, 1, 2);
    gridMail->addWidget(btnConexao, 5, 2);
    gridMail->setColumnStretch(0, 1);
    gridMail->setColumnStretch(1, 1);
    gridMail->setColumnStretch(2, 1);
    principal->addWidget(gbEmail);

    gbCorpo = new QGroupBox(QStringLiteral("Descrição do Corpo do E-Mail"), this);
    gbCorpo->setObjectName(QStringLiteral("gbCorpo"));
    auto* corpoLayout = new QVBoxLayout(gbCorpo);
    mmCorpoEmail = new QPlainTextEdit(gbCorpo);
    mmCorpoEmail->setObjectName(QStringLiteral("mmCorpoEmail"));
    // The body gives up height first, so "Gravar" and "Fechar" stay whole in the smallest window.
    mmCorpoEmail->setMinimumHeight(3 * mmCorpoEmail->fontMetrics().lineSpacing());
    corpoLayout->addWidget(mmCorpoEmail);
    // Stretch 1 goes to the body alone, so extra height goes to the memo while the other groups
    // keep their natural height.
    principal->addWidget(gbCorpo, 1);

    auto* pnlBotoes = new QWidget(this);
    pnlBotoes->setObjectName(QStringLiteral("pnlBotoes"));
    auto* botoes = new QHBoxLayout(pnlBotoes);
    botoes->setContentsMargins(0, 0, 0, 0);
    botoes->addStretch(1);
    btGravar = new QPushButton(QStringLiteral("&Gravar"), pnlBotoes);
    btGravar->setObjectName(QStringLiteral("btGravar"));
    btFechar = new QPushButton(QStringLiteral("&Fechar"), pnlBotoes);
    btFechar->setObjectName(QStringLiteral("btFechar"));
    botoes->addWidget(btGravar);
    botoes->addWidget(btFechar);
    principal->addWidget(pnlBotoes);

    // Bound here only when the data module exists; LoadParameters binds the query again to DM()
    // before each query.
    if (DMConfig) QryParametros.setDatabase(&DMConfig->VZDtConfig);

    connect(btGravar, &QPushButton::clicked, this, [this] { GuardedCall([this] { btGravarClick(); }); });
    connect(btnConexao, &QPushButton::clicked, this, [this] { GuardedCall([this] { btnConexaoClick(); }); });
    connect(btFechar, &QPushButton::clicked, this, [this] { GuardedCall([this] { btFecharClick(); }); });
    OnShow = [this](QObject* Sender) { FormShow(Sender); };
    // Program exit calls with the default argument, while the close query passes false, which
    // picks the "fechar" wording of the question.
    OnEncerraPrograma = [this](QObject*, bool& pode) { pode = PodeEncerrarPrograma(); };
    // "Fechar", the window's and its tab's close ask the same (not again while the program ends).
    OnCloseQuery = [this](QObject*, bool& pode) {
        if (!EncerrandoPrograma()) pode = PodeEncerrarPrograma(false);
    };
    // Closing frees the form (the child form's default close action).

    // Every text typed here is stored as Windows-1252 bytes.
    ui::RefuseNonWin1252(this);
}

TfmParametros::~TfmParametros()
{
    if (QryParametros.active()) QryParametros.close();
}

int TfmParametros::TipoItemIndex() const
{
    if (rbProduto->isChecked()) return 0;
    if (rbMaterial->isChecked()) return 1;
    // -1 when neither button is checked, as after setTipoItemIndex with any index other than 0 or
    // 1.
    return -1;
}

void TfmParametros::setTipoItemIndex(int index)
{
    // An exclusive group will not let its checked button be unchecked, so exclusivity is lifted
    // for the moment; turning it back on afterwards leaves both buttons clear.
    auto* grupo = rbProduto->group();
    if (index == 0) rbProduto->setChecked(true);
    else if (index == 1) rbMaterial->setChecked(true);
    else {
        grupo->setExclusive(false);
        rbProduto->setChecked(false);
        rbMaterial->setChecked(false);
        grupo->setExclusive(true);
    }
}

void TfmParametros::FormShow(QObject*)
{
    // Runs on every show: the window is maximised, then reloaded, which throws away unsaved typing
    // and resets the baseline for the unsaved-changes question.
    if (QMdiSubWindow* sw = MdiSubWindow()) sw->showMaximized();
    LoadParameters();
}

void TfmParametros::btGravarClick()
{
    SaveParameters();
}

void TfmParametros::btFecharClick()
{
    Close();
}

void TfmParametros::LoadParameters()
{
    // Bound again to DM() on each load, so the query uses the current data module even when none
    // existed at construction.
    QryParametros.setDatabase(&DM().VZDtConfig);
    if (QryParametros.active()) QryParametros.close();
    QryParametros.sql().clear();
    QryParametros.sql().add(QStringLiteral("SELECT DSHOSTSERV, NRPORTASERV, NMEMAILUSUARIO, DSEMAILSENHA, "
                                           "DSEMAILENVIO, DSEMAILHOST, NREMAILPORTA, IDTIPOITEM,"));
    QryParametros.sql().add(QStringLiteral("IDEMAILAUTENTICACAO, IDEMAILSEGURA, DSEMAILCORPO "));
    QryParametros.sql().add(QStringLiteral("FROM PARAMETROS"));
    QryParametros.Open();
    for (const auto& [edit, coluna] :
         std::initializer_list<std::pair<QLineEdit*, const char*>>{{edtEndServ, "DSHOSTSERV"},
                                                                   {edtNomeUsu, "NMEMAILUSUARIO"},
                                                                   {edtSenhaEmail, "DSEMAILSENHA"},
                                                                   {edtEmail, "DSEMAILENVIO"},
                                                                   {edtProvedor, "DSEMAILHOST"}}) {
        const data::Field* f = QryParametros.findField(QString::fromLatin1(coluna));
        // Each edit's limit follows its column's declared size when the column is a string with a
        // positive size; otherwise the limit set in the constructor stays.
        if (f && data::isStringType(f->dataType()) && f->size() > 0) edit->setMaxLength(f->size());
    }
    FTemLidos = false;
    if (QryParametros.isEmpty()) {
        // No row is a reading too: a save that finds another user's first row merges with it
        // (or is refused) instead of replacing it.
        FLidos = ParametrosDaTela();
        FTemLidos = true;
        // With no row, the baseline is whatever the widgets hold, so closing without typing asks
        // nothing.
        m_gravados = Valores();
        return;
    }
    // Only the first row is read.
    QryParametros.first();
    const auto campo = [this](const char* nome) {
        return QryParametros.fieldByName(QString::fromLatin1(nome))->asString();
    };
    edtEndServ->setText(campo("DSHOSTSERV"));
    EdtPortaAcesso->setText(campo("NRPORTASERV"));
    edtNomeUsu->setText(campo("NMEMAILUSUARIO"));
    edtEmail->setText(campo("DSEMAILENVIO"));
    edtSenhaEmail->setText(campo("DSEMAILSENHA"));
    edtProvedor->setText(campo("DSEMAILHOST"));
    edtPorta->setText(campo("NREMAILPORTA"));
    // Any value other than "P", including an empty one, selects Material.
    setTipoItemIndex(campo("IDTIPOITEM") == QLatin1String("P") ? 0 : 1);
    // Only an exact "S" checks the box; "s", "N" or an empty value leave it clear.
    cbAut->setChecked(campo("IDEMAILAUTENTICACAO") == QLatin1String("S"));
    cbConSegura->setChecked(campo("IDEMAILSEGURA") == QLatin1String("S"));
    mmCorpoEmail->setPlainText(textoMemo(campo("DSEMAILCORPO")));
    // FLidos is taken from the widgets rather than the raw row, so it holds the same trimmed ports
    // and CR LF lines that a save would write.
    FLidos = ParametrosDaTela();
    FTemLidos = true;
    m_gravados = Valores();
}

// The snapshot compared with m_gravados to detect unsaved changes: the raw text of all seven
// edits, the item-type index, both check states as 0 or 1, and the memo text. Because the text is
// untrimmed, adding a trailing space counts as a change.
QStringList TfmParametros::Valores() const
{
    QStringList v;
    for (const QLineEdit* e :
         {edtEndServ, EdtPortaAcesso, edtNomeUsu, edtEmail, edtSenhaEmail, edtProvedor, edtPorta})
        v << e->text();
    v << QString::number(TipoItemIndex()) << QString::number(cbAut->isChecked())
      << QString::number(cbConSegura->isChecked()) << mmCorpoEmail->toPlainText();
    return v;
}

// Returns true when the window may close or the program may end.
bool TfmParametros::PodeEncerrarPrograma(bool encerrando)
{
    // Nothing changed since the last load or save: no question is asked.
    if (Valores() == m_gravados) return true;
    // Brought to the front so the question shows beside the screen it is about.
    BringToFront();
    using Botao = QMessageBox::StandardButton;
    // Cancel is the default button, so pressing Enter keeps the screen open.
    const auto resposta = ui::Dialogs().messageBox(
        this, kTitulo,
        encerrando ? QStringLiteral(
                         "Os parâmetros foram alterados e não foram gravados.\r\rDeseja gravá-los antes de "
                         "encerrar?\rSim: grava e encerra. Não: encerra sem gravar. Cancelar: continua nos "
                         "parâmetros.")
                   : QStringLiteral(
                         "Os parâmetros foram alterados e não foram gravados.\r\rDeseja gravá-los antes de "
                         "fechar?\rSim: grava e fecha. Não: fecha sem gravar. Cancelar: continua nos "
                         "parâmetros."),
        ui::DlgIcon::Question, Botao::Yes | Botao::No | Botao::Cancel, Botao::Cancel);
    if (resposta == Botao::No) return true;
    // Anything other than Yes or No, such as Cancel, keeps the screen open.
    if (resposta != Botao::Yes) return false;
    // Saved as "Gravar" saves them: a refusal keeps everything open, on the refused field.
    bool gravado = false;
    GuardedCall([&] { gravado = SaveParameters(); });
    return gravado;
}

// The indices 0 to 6 must follow requiredEdit's order and the TCampoParametro values, because
// CampoValido casts the same index to that type.
QString TfmParametros::FieldErrorText(int index)
{
    switch (index) {
    case 0: return QStringLiteral("Endereço Servidor Inválido.");
    case 1: return QStringLiteral("Porta de Acesso Inválida.");
    case 2: return QStringLiteral("Nome do Usuário Inválido.");
    case 3: return QStringLiteral("Senha do E-Mail Inválido.");
    case 4: return QStringLiteral("E-Mail Inválido.");
    case 5: return QStringLiteral("Provedor Inválido.");
    case 6: return QStringLiteral("Porta de Envio do E-Mail Inválida.");
    default: return QString();
    }
}

QLineEdit* TfmParametros::requiredEdit(int index) const
{
    switch (index) {
    case 0: return edtEndServ;
    case 1: return EdtPortaAcesso;
    case 2: return edtNomeUsu;
    case 3: return edtSenhaEmail;
    case 4: return edtEmail;
    case 5: return edtProvedor;
    case 6: return edtPorta;
    default: return nullptr;
    }
}

// Every field is checked for blanks before any content check. Example: with an invalid access port
// and an empty provider, the provider's message comes first.
bool TfmParametros::ValidateParameters()
{
    for (int i = 0; i < 7; ++i)
        if (!CampoPreenchido(i)) return false;
    for (int i = 0; i < 7; ++i)
        if (!CampoValido(i)) return false;
    return true;
}

bool TfmParametros::CampoPreenchido(int index)
{
    QLineEdit* e = requiredEdit(index);
    // Blank means empty after trimming, so spaces alone count as blank.
    if (!e->text().trimmed().isEmpty()) return true;
    ui::Dialogs().information(kTitulo, FieldErrorText(index) + QStringLiteral("Impossível Continuar."), this);
    if (e->isVisible() && e->isEnabled()) e->setFocus(Qt::OtherFocusReason);
    return false;
}

bool TfmParametros::CampoValido(int index)
{
    QLineEdit* e = requiredEdit(index);
    // ConfereParametro returns an empty reason when the text is acceptable; it receives the
    // untrimmed text.
    const QString motivo = ConfereParametro(TCampoParametro(index), e->text());
    if (motivo.isEmpty()) return true;
    // The field's message, the reason and "Impossível Continuar." each go on their own line,
    // separated by CR.
    ui::Dialogs().information(kTitulo,
                              FieldErrorText(index) + QStringLiteral("\r") + motivo +
                                  QStringLiteral("\rImpossível Continuar."),
                              this);
    if (e->isVisible() && e->isEnabled()) e->setFocus(Qt::OtherFocusReason);
    return false;
}

bool TfmParametros::SaveParameters()
{
    if (!ValidateParameters()) return false;
    const TParametrosConfig p = ParametrosDaTela();
    // The earlier reading goes along whenever a load has finished, so GravaParametros can compare
    // with it; nullptr is passed when no load has completed.
    if (!GravaParametros(DM(), p, FTemLidos ? &FLidos : nullptr)) {
        // A refused write shows only this generic message; the widgets and m_gravados stay as they
        // were, so closing still asks.
        ui::Dialogs().information(kTitulo, QStringLiteral("Problema na Alteração dos Dados."), this);
        return false;
    }
    // After a save, the saved values become the new reading and the new baseline for unsaved
    // changes.
    FLidos = p;
    FTemLidos = true;
    m_gravados = Valores();
    return true;
}

TParametrosConfig TfmParametros::ParametrosDaTela()
{
    // The ports go in as text that the database converts (blanks around a number are accepted).
    TParametrosConfig p;
    p.DSHOSTSERV = edtEndServ->text();
    p.NRPORTASERV = EdtPortaAcesso->text().trimmed();
    p.NMEMAILUSUARIO = edtNomeUsu->text();
    p.DSEMAILSENHA = edtSenhaEmail->text();
    p.DSEMAILENVIO = edtEmail->text();
    p.DSEMAILHOST = edtProvedor->text();
    p.NREMAILPORTA = edtPorta->text().trimmed();
    p.DSEMAILCORPO = textoGravado(mmCorpoEmail->toPlainText());
    p.IDEMAILAUTENTICACAO = cbAut->isChecked() ? QStringLiteral("S") : QStringLiteral("N");
    p.IDEMAILSEGURA = cbConSegura->isChecked() ? QStringLiteral("S") : QStringLiteral("N");
    // "Nothing chosen" (-1) is stored as "M", the same as Material.
    p.IDTIPOITEM = TipoItemIndex() == 0 ? QStringLiteral("P") : QStringLiteral("M");
    return p;
}

void TfmParametros::btnConexaoClick()
{
    // The account's fields are refused as "Gravar" refuses them: a blank one, then a value the
    // account cannot use, each with the same message and the focus on the field.
    for (int i : {2, 3, 5, 6})
        if (!CampoPreenchido(i)) return;
    // Indices 2, 3, 5 and 6 are the user name, password, provider and e-mail port in
    // requiredEdit's order; the server address, its port and the sender address are not needed for
    // the test.
    for (int i : {2, 3, 5, 6})
        if (!CampoValido(i)) return;

    // The hourglass stays until the function returns or the test throws.
    CursorOcupado ocupado;
    // The e-mail port, already accepted by CampoValido above, is converted to a number for the
    // account.
    const int porta = text::strToInt(edtPorta->text());
    // Unlike the save, the test trims the user name and password, and passes the flags as the same
    // "S"/"N" strings the row stores.
    mail::SmtpAccount conta = mail::SmtpAccount::fromParameters(
        edtProvedor->text().trimmed(), porta, edtNomeUsu->text().trimmed(), edtSenhaEmail->text().trimmed(),
        cbAut->isChecked() ? QStringLiteral("S") : QStringLiteral("N"),
        cbConSegura->isChecked() ? QStringLiteral("S") : QStringLiteral("N"));
    conta.caFile = CaFile;
    // The connection may take up to a minute before the test fails.
    conta.connectTimeoutMs = 60000;
    // Connects, negotiates TLS, logs in and leaves; any failure raises with its own text.
    mail::SmtpClient(conta).testConnection();
    ui::Dialogs().showMessage(QStringLiteral("CONECTADO> Teste de conexão realizado com sucesso!"), this);
}

// The environment variable comes before Config.ini, and an empty variable counts as unset.
// Example: CAFile=certs\ca.pem becomes certs/ca.pem, then <program dir>/certs/ca.pem, and is then
// matched ignoring case.
QString SmtpCaFile()
{
    const QString env = qEnvironmentVariable("VZ_SMTP_CAFILE");
    if (!env.isEmpty()) return env;
    const QString dir = text::programDir();
    // Config.ini is looked up in the program directory, with the case of the file name ignored.
    const text::IniFile ini(text::resolveFileIgnoringCase(dir + QStringLiteral("/Config.ini")));
    const QString ca = ini.readString(QStringLiteral("Email"), QStringLiteral("CAFile"));
    // Without a CAFile entry the path is empty, and the connection test receives it as it is.
    if (ca.isEmpty()) return QString();
    QString caminho = ca;
    // Backslashes written for Windows become slashes before the relative check.
    caminho.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (QFileInfo(caminho).isRelative()) caminho = QDir(dir).filePath(caminho);
    return text::resolveFileIgnoringCase(caminho);
}

// Called by RegisterScreens, so the screen can be opened by the class name "TfmParametros".
void RegisterUntParametros()
{
    RegisterFormClass<TfmParametros>(QStringLiteral("TfmParametros"));
}

} // namespace vz::app
