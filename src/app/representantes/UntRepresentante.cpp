/*
 * The representative registration screen: an MDI child that lists the representatives stored in
 * the configuration database, edits one at a time in the panel above the list, and e-mails a
 * representative the data needed to install the system. The first show copies QryRepresen into the
 * in-memory CDSRepresen. When that table is empty, the rows are first imported from the ERP and
 * then copied in again. Incluir and Alterar put CDSRepresen into insert or edit mode and swap the
 * button panels. Confirmar validates the fields, writes the row through GravaRepresentanteConfig
 * and only then posts it to the list. The after-scroll hook copies the current row into the edits;
 * it is unhooked while the list is reloaded or closed.
 */
#include "UntRepresentante.h"

#include "app/AppServices.h"
#include "app/FormRegistry.h"
#include "app/parametros/UntParametros.h"
#include "datamodule/RepresentantesConfig.h"
#include "datamodule/UntDMConfig.h"
#include "platform/mail/SmtpClient.h"
#include "platform/text/Exceptions.h"
#include "platform/text/IniFile.h"
#include "platform/text/ProgramDir.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/EditGuards.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QVBoxLayout>

namespace vz::app {

namespace {

// Title of every message box of the screen, taken from the class's Titulo constant.
const QString kTitulo = QString::fromUtf8(TfmRepresentante::Titulo);
// Subject of the installation e-mail that BtnEnvioClick sends.
const QString kSubject = QStringLiteral("Instalação do Sistema de Tralvo");

// Hourglass and a disabled button for the scope, both restored however it ends.
struct EnvioOcupado {
    // The override cursor is a stack, so each construction must meet exactly one
    // restoreOverrideCursor; the destructor gives it even when the send throws.
    explicit EnvioOcupado(QPushButton* b) : botao(b)
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        botao->setEnabled(false);
    }
    ~EnvioOcupado()
    {
        QApplication::restoreOverrideCursor();
        botao->setEnabled(true);
    }
    // Copying is refused so that no second destructor could pop the cursor and re-enable the
    // button again.
    EnvioOcupado(const EnvioOcupado&) = delete;
    EnvioOcupado& operator=(const EnvioOcupado&) = delete;
    QPushButton* botao;
};

// Opens Config.ini in the program folder anew on each call, with the file name matched ignoring
// case. DefaultPassword and DownloadLink treat an empty result as not set.
QString configIni(const QString& section, const QString& key)
{
    const QString dir = text::programDir();
    const text::IniFile ini(text::resolveFileIgnoringCase(dir + QStringLiteral("/Config.ini")));
    return ini.readString(section, key);
}

// The new edit is owned by parent. A maxLength of zero or less keeps the default limit of
// QLineEdit.
QLineEdit* novoEdit(QWidget* parent, const char* name, int maxLength)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    if (maxLength > 0) e->setMaxLength(maxLength);
    return e;
}

// A named button owned by parent, so the object name matches the member it is stored in.
QPushButton* novoBotao(QWidget* parent, const QString& caption, const char* name)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// Copies every row of the query into the dataset, field by field by name.
void copiaLinhas(TVZQuery& origem, data::DataSet& destino)
{
    // Controls stay disabled during the copy, so the grid does not redraw on every append. The
    // catch enables them again before rethrowing, so an error never leaves the grid frozen.
    destino.disableControls();
    try {
        // Emptied first, so a reload replaces the rows instead of adding to them.
        destino.emptyDataSet();
        for (origem.first(); !origem.eof(); origem.next()) {
            destino.append();
            // Fields are matched by name. A destination field the query lacks keeps the value it
            // has after append, and query columns with no field here are ignored.
            for (int i = 0; i < destino.fieldCount(); ++i) {
                data::Field* f = destino.field(i);
                if (data::Field* o = origem.findField(f->fieldName())) f->setValue(o->value());
            }
            destino.post();
        }
        // Leaves the cursor on the first row, or at the end when the query returned nothing.
        destino.first();
    } catch (...) {
        // A row left open by the failing field or post is cancelled, so the dataset is back in
        // browse mode when the error leaves.
        if (destino.state() != data::DataSetState::dsBrowse) destino.cancel();
        destino.enableControls();
        throw;
    }
    destino.enableControls();
}

} // namespace

// Builds three areas stacked top to bottom: the edit panel, the grid, and the two button panels,
// of which SetBrowseMode shows one at a time.
TfmRepresentante::TfmRepresentante(QWidget* parent) : TForm(parent, ui::TFormStyle::fsMDIChild)
{
    setName(QStringLiteral("fmRepresentante"));
    setCaption(kTitulo);
    // Read once at creation; BtnEnvioClick gives it to every SMTP account it builds.
    CaFile = SmtpCaFile();

    auto* raiz = new QVBoxLayout(this);

    // Fields of the row being added or changed.
    pnInf = new QWidget(this);
    pnInf->setObjectName(QStringLiteral("pnInf"));
    auto* g = new QGridLayout(pnInf);
    // Code, user, password and e-mail edits take the same maximum lengths as their CDSRepresen
    // fields (5, 20, 12, 128).
    edtCodRepresen = novoEdit(pnInf, "edtCodRepresen", 5);
    edtCodRepresen->setFixedWidth(70);
    // With no context menu, no drops and the key filter in eventFilter, the code can only arrive
    // from PqRepresenERP.
    edtCodRepresen->setContextMenuPolicy(Qt::NoContextMenu);
    edtCodRepresen->setAcceptDrops(false);
    edtCodRepresen->installEventFilter(this);
    PqRepresenERP = new TPesquisa(pnInf);
    PqRepresenERP->setObjectName(QStringLiteral("PqRepresenERP"));
    PqRepresenERP->setBuscaTipo(1);
    edtDescRepresen = novoEdit(pnInf, "edtDescRepresen", 80);
    // Read-only display: it holds the ERP name found by edtCodRepresenChange, and
    // SaveRepresentative takes NMREPRESENTANTE from it.
    edtDescRepresen->setEnabled(false);
    edtUsuario = novoEdit(pnInf, "edtUsuario", 20);
    edtUsuario->installEventFilter(this);
    edtSenha = novoEdit(pnInf, "edtSenha", 12);
    edtSenha->setEchoMode(QLineEdit::Password);
    edtSenha->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }")); // '*'
    // Asks input methods not to predict or keep what is typed as the password.
    edtSenha->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText | Qt::ImhSensitiveData);
    edtEmail = novoEdit(pnInf, "edtEmail", 128);
    cbAtivo = new QCheckBox(QStringLiteral("Ativo"), pnInf);
    cbAtivo->setObjectName(QStringLiteral("cbAtivo"));
    BtnEnvio = novoBotao(pnInf, QStringLiteral("Enviar E-Mail"), "BtnEnvio");

    auto* lCod = new QLabel(QStringLiteral("Código"), pnInf);
    lCod->setBuddy(edtCodRepresen);
    g->addWidget(lCod, 0, 0);
    auto* hCod = new QHBoxLayout;
    hCod->addWidget(edtCodRepresen);
    hCod->addWidget(PqRepresenERP);
    hCod->addWidget(edtDescRepresen, 1);
    g->addLayout(hCod, 0, 1, 1, 3);
    // Puts a label in column col and the field it names in col+1 of the same row, giving four
    // columns: label, field, label, field.
    auto rotulo = [&](const QString& t, QWidget* buddy, int row, int col) {
        auto* l = new QLabel(t, pnInf);
        l->setBuddy(buddy);
        g->addWidget(l, row, col);
        g->addWidget(buddy, row, col + 1);
    };
    rotulo(QStringLiteral("Usuário"), edtUsuario, 1, 0);
    rotulo(QStringLiteral("Senha"), edtSenha, 1, 2);
    rotulo(QStringLiteral("E-Mail"), edtEmail, 2, 0);
    g->addWidget(cbAtivo, 2, 2);
    g->addWidget(BtnEnvio, 2, 3);
    // Only the two field columns take the spare width; the label columns keep their natural size.
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    raiz->addWidget(pnInf);

    // The list.
    CDSRepresen.setName(QStringLiteral("CDSRepresen"));
    DBGrid2 = new TVZDBGrid(this);
    DBGrid2->setObjectName(QStringLiteral("DBGrid2"));
    DBGrid2->setTituloAutomatico(false);
    // Stretch factor 1 gives the list all the spare height.
    raiz->addWidget(DBGrid2, 1);

    // Browse-mode buttons.
    pnIncCliente = new QWidget(this);
    pnIncCliente->setObjectName(QStringLiteral("pnIncCliente"));
    auto* hInc = new QHBoxLayout(pnIncCliente);
    hInc->setContentsMargins(0, 0, 0, 0);
    hInc->addStretch(1);
    btnIncluir = novoBotao(pnIncCliente, QStringLiteral("&Incluir"), "btnIncluir");
    btAlterar = novoBotao(pnIncCliente, QStringLiteral("&Alterar"), "btAlterar");
    btnConsultar = novoBotao(pnIncCliente, QStringLiteral("C&onsultar"), "btnConsultar");
    btFechar = novoBotao(pnIncCliente, QStringLiteral("&Fechar"), "btFechar");
    PqRepresenConfig = new TPesquisa(pnIncCliente);
    PqRepresenConfig->setObjectName(QStringLiteral("PqRepresenConfig"));
    PqRepresenConfig->setBuscaTipo(1);
    // The password column is masked in the search results, as it is in the list.
    PqRepresenConfig->setCamposMascarados({QStringLiteral("DSSENHA")});
    // Kept out of sight; btnConsultarClick opens it.
    PqRepresenConfig->setVisible(false);
    for (QWidget* w :
         std::initializer_list<QWidget*>{btnIncluir, btAlterar, btnConsultar, btFechar, PqRepresenConfig})
        hInc->addWidget(w);
    raiz->addWidget(pnIncCliente);

    // Edit-mode buttons.
    pnConf = new QWidget(this);
    pnConf->setObjectName(QStringLiteral("pnConf"));
    auto* hConf = new QHBoxLayout(pnConf);
    hConf->setContentsMargins(0, 0, 0, 0);
    hConf->addStretch(1);
    btGravar = novoBotao(pnConf, QStringLiteral("&Confirmar"), "btGravar");
    btCancelar = novoBotao(pnConf, QStringLiteral("&Desistir"), "btCancelar");
    hConf->addWidget(btGravar);
    hConf->addWidget(btCancelar);
    raiz->addWidget(pnConf);

    QryRepresen.setName(QStringLiteral("QryRepresen"));
    QryRepresenERP.setName(QStringLiteral("QryRepresenERP"));
    // The search components get their databases only here, when the data module exists. LoadRows
    // and ImportFromErp bind the queries again on every call through DM().
    if (DMConfig) {
        QryRepresen.setDatabase(&DMConfig->VZDtConfig);
        QryRepresenERP.setDatabase(&DMConfig->VZDtERP);
        PqRepresenERP->setBaseDados(&DMConfig->VZDtERP);
        PqRepresenConfig->setBaseDados(&DMConfig->VZDtConfig);
    }

    connect(btnIncluir, &QPushButton::clicked, this, Guarded([this] { btnIncluirClick(); }));
    connect(btAlterar, &QPushButton::clicked, this, Guarded([this] { btAlterarClick(); }));
    connect(btnConsultar, &QPushButton::clicked, this, Guarded([this] { btnConsultarClick(); }));
    connect(btFechar, &QPushButton::clicked, this, Guarded([this] { btFecharClick(); }));
    connect(btGravar, &QPushButton::clicked, this, Guarded([this] { btGravarClick(); }));
    connect(btCancelar, &QPushButton::clicked, this, Guarded([this] { btCancelarClick(); }));
    connect(BtnEnvio, &QPushButton::clicked, this, Guarded([this] { BtnEnvioClick(); }));
    // textChanged also fires for setText from ShowRepresentative and from the ERP search, so the
    // ERP name is looked up for every code shown, not only for typed ones.
    connect(edtCodRepresen, &QLineEdit::textChanged, this, Guarded([this] { edtCodRepresenChange(); }));
    PqRepresenERP->OnFechaPesquisa = [this](QObject* s) { PqRepresenERPFechaPesquisa(s); };
    PqRepresenConfig->OnFechaPesquisa = [this](QObject* s) { PqRepresenConfigFechaPesquisa(s); };
    OnShow = [this](QObject* s) { FormShow(s); };
    OnClose = [this](QObject* s, ui::TCloseAction& a) { FormClose(s, a); };
    // The program's shutdown calls PodeEncerrarPrograma without an argument. The close query
    // passes false, which picks the wording about closing the screen.
    OnEncerraPrograma = [this](QObject*, bool& pode) { pode = PodeEncerrarPrograma(); };
    // "Fechar", the window's and its tab's close ask the same (not again while the program ends).
    OnCloseQuery = [this](QObject*, bool& pode) {
        if (!EncerrandoPrograma()) pode = PodeEncerrarPrograma(false);
    };

    // Run last, because it adds columns to DBGrid2 and switches panels that must already exist.
    FormCreate();
    // Every text typed here is stored as Windows-1252 bytes.
    ui::RefuseNonWin1252(this);
}

TfmRepresentante::~TfmRepresentante()
{
    // Unhooked first, so no scroll during teardown reaches ShowRepresentative.
    CDSRepresen.afterScroll = nullptr;
    if (QryRepresen.active()) QryRepresen.close();
    if (QryRepresenERP.active()) QryRepresenERP.close();
}

// Defines eight string fields of CDSRepresen. IDATIVO and IDINSTALACAO get no label and no grid
// column. The six columns are read-only, and a width of 0 keeps the grid's default width.
void TfmRepresentante::FormCreate()
{
    struct Def {
        const char* nome;
        const char* rotulo;
        int tamanho;
    };
    const Def defs[] = {
        {"CODREP", "Código", 5},    {"NMUSUARIO", "Usuário", 20},
        {"DSSENHA", "Senha", 12},   {"NMREPRESENTANTE", "Representante", 80},
        {"IDATIVO", "", 1},         {"IDINSTALACAO", "", 1},
        {"DSEMAIL", "E-Mail", 128}, {"VERSAO_REP", "Versão Rep.", 10},
    };
    for (const Def& d : defs) {
        data::FieldDef& f =
            CDSRepresen.addFieldDef(QString::fromLatin1(d.nome), data::FieldType::ftString, d.tamanho);
        f.displayLabel = QString::fromUtf8(d.rotulo);
        // The password never shows: not in the list, nor in any export or print of it.
        f.masked = qstrcmp(d.nome, "DSSENHA") == 0;
    }
    // Creates the dataset only after every field definition has been added.
    CDSRepresen.createDataSet();

    const struct {
        const char* campo;
        const char* titulo;
        int largura;
    } colunas[] = {{"CODREP", "Código", 0},     {"NMREPRESENTANTE", "Representante", 350},
                   {"NMUSUARIO", "Usuário", 0}, {"DSSENHA", "Senha", 0},
                   {"DSEMAIL", "E-Mail", 350},  {"VERSAO_REP", "Versão Rep.", 0}};
    for (const auto& c : colunas) {
        TVZColumn* col = DBGrid2->AddColumn(QString::fromLatin1(c.campo), QString::fromUtf8(c.titulo));
        col->setReadOnly(true);
        if (c.largura > 0) col->setWidth(c.largura);
    }
    DBGrid2->setDataSet(&CDSRepresen);
    SetBrowseMode(true);
}

// Binds the query to the configuration database and runs the BuscaRepresentantes SQL again each
// time. afterScroll is unhooked before the copy, so emptying and appending do not refill the edits
// row by row. The callers hook it again afterwards.
void TfmRepresentante::LoadRows()
{
    TDMConfig& d = DM();
    QryRepresen.setDatabase(&d.VZDtConfig);
    if (QryRepresen.active()) QryRepresen.close();
    QryRepresen.sql().clear();
    QryRepresen.sql().add(d.BuscaRepresentantes());
    QryRepresen.Open();
    CDSRepresen.afterScroll = nullptr;
    copiaLinhas(QryRepresen, CDSRepresen);
}

void TfmRepresentante::FormShow(QObject*)
{
    // Maximized on every show, including a restore.
    if (QMdiSubWindow* sw = MdiSubWindow()) sw->showMaximized();
    if (FShowing) return; // shown again (restored): the list and any edit stay
    FShowing = true;
    TDMConfig& d = DM();
    LoadRows();
    CDSRepresen.afterScroll = [this](data::DataSet& ds) { CDSRepresenAfterScroll(ds); };
    PqRepresenConfig->setBuscaSQL({d.BuscaRepresentantes()});
    PqRepresenERP->setBuscaSQL({d.BuscaRepresenERP()});
    // The query is still open after LoadRows, so an empty result means the configuration table has
    // no representatives yet. If the import stores nothing, the list stays empty after the reload.
    if (QryRepresen.isEmpty()) {
        ImportFromErp();
        LoadRows();
        // Hooked again, because the second LoadRows unhooked it.
        CDSRepresen.afterScroll = [this](data::DataSet& ds) { CDSRepresenAfterScroll(ds); };
    }
    // No scroll has fired since the hook was set, so the edits are filled from the current row
    // here.
    ShowRepresentative();
    SetBrowseMode(true);
}

// Each ERP row becomes a configuration row: the user is the first word of NOME, every row shares
// the default password, IDATIVO is "S" and the e-mail is empty. For example, the NOME "Norte
// Vendas" gives the user "Norte".
void TfmRepresentante::ImportFromErp()
{
    TDMConfig& d = DM();
    QryRepresenERP.setDatabase(&d.VZDtERP);
    if (QryRepresenERP.active()) QryRepresenERP.close();
    QryRepresenERP.sql().clear();
    QryRepresenERP.sql().add(d.BuscaRepresenERP());
    QryRepresenERP.Open();

    QList<TRepresentanteConfig> lista;
    const QString senha = DefaultPassword();
    for (QryRepresenERP.first(); !QryRepresenERP.eof(); QryRepresenERP.next()) {
        const QString nome = QryRepresenERP.fieldByName(QStringLiteral("NOME"))->asString();
        lista << TRepresentanteConfig{.CODREP =
                                          QryRepresenERP.fieldByName(QStringLiteral("CODREP"))->asString(),
                                      .NMUSUARIO = FirstWord(nome),
                                      .DSSENHA = senha,
                                      .NMREPRESENTANTE = nome,
                                      .IDATIVO = QStringLiteral("S"),
                                      .DSEMAIL = QString()};
    }
    // The ERP query is closed before the insert, so it is not held open while the rows are
    // written.
    QryRepresenERP.close();
    // All or nothing: a refused row leaves the table empty.
    InsereRepresentantesConfig(d, lista);
}

// Closes the list and the data module's VZQRepres, and clears its index field names. caFree then
// frees the window.
void TfmRepresentante::FormClose(QObject*, ui::TCloseAction& Action)
{
    CDSRepresen.afterScroll = nullptr;
    CDSRepresen.close();
    if (DMConfig) {
        DMConfig->VZQRepres.close();
        DMConfig->VZQRepres.setIndexFieldNames(QString());
    }
    Action = ui::TCloseAction::caFree;
}

// Browse mode disables the edit panel, makes the grid read-only, shows Incluir, Alterar, Consultar
// and Fechar, and hides Confirmar and Desistir; edit mode does the reverse. The grid's enabled
// state is set apart, by the click handlers.
void TfmRepresentante::SetBrowseMode(bool browse)
{
    pnInf->setEnabled(!browse);
    DBGrid2->setReadOnly(browse);
    pnConf->setVisible(!browse);
    pnIncCliente->setVisible(browse);
}

void TfmRepresentante::ClearFields()
{
    edtCodRepresen->clear();
    edtDescRepresen->clear();
    edtUsuario->clear();
    edtSenha->clear();
    edtEmail->clear();
}

// Returns early once the list is closed, for example after FormClose. The name edit is not set
// here: setting the code fires edtCodRepresenChange, which looks the name up in the ERP. Any
// IDATIVO other than "S", including an empty one, unchecks Ativo.
void TfmRepresentante::ShowRepresentative()
{
    if (!CDSRepresen.active()) return;
    auto campo = [this](const char* n) {
        return CDSRepresen.fieldByName(QString::fromLatin1(n))->asString();
    };
    edtCodRepresen->setText(campo("CODREP"));
    edtUsuario->setText(campo("NMUSUARIO"));
    edtSenha->setText(campo("DSSENHA"));
    edtEmail->setText(campo("DSEMAIL"));
    cbAtivo->setChecked(campo("IDATIVO") == QLatin1String("S"));
}

void TfmRepresentante::CDSRepresenAfterScroll(data::DataSet&)
{
    ShowRepresentative();
}

void TfmRepresentante::edtCodRepresenChange()
{
    const QString codigo = edtCodRepresen->text();
    // A blank code, or no data module, clears the name without asking the ERP.
    if (codigo.trimmed().isEmpty() || !DMConfig) {
        edtDescRepresen->clear();
        return;
    }
    // Reads NOME from REPRESEN for the row whose CODREP equals the quoted code, and shows the
    // result as text.
    const QVariant nome = DMConfig->BuscaValorERP(QStringLiteral("REPRESEN"), QStringLiteral("CODREP"),
                                                  QStringLiteral("NOME"), TDMConfig::Aspas(codigo));
    edtDescRepresen->setText(nome.toString());
}

void TfmRepresentante::edtCodRepresenExit()
{
    // Checked only while adding, because the code of an existing row is never written again.
    if (CDSRepresen.state() != data::DataSetState::dsInsert) return;
    const QString codigo = edtCodRepresen->text();
    if (codigo.trimmed().isEmpty()) return;
    // The new row is not posted yet: a clone sees only the stored ones.
    data::MemTable clone;
    clone.cloneCursor(CDSRepresen);
    // locate matches the whole code exactly. When no stored row has it, the code is accepted.
    if (!clone.locate(QStringLiteral("CODREP"), Value(codigo))) return;
    ui::Dialogs().information(kTitulo, QStringLiteral("Representante já existe. Impossível Continuar."),
                              this);
    edtCodRepresen->clear();
    edtCodRepresen->setFocus(Qt::OtherFocusReason);
}

// Runs on leaving the user edit, in both insert and edit mode. For example, a stored "vendas1" and
// a typed "VENDAS1" both become "VENDAS1" and clash.
void TfmRepresentante::edtUsuarioExit()
{
    const QString nome = edtUsuario->text();
    if (nome.trimmed().isEmpty()) return;
    // Compared ignoring case: a name that differs from a stored one only in case would give two
    // representatives the same login.
    const QString maiusculo = nome.toUpper();
    // The row being changed is left out: keeping one's own name is no clash.
    QString proprio;
    const bool alterando = CDSRepresen.state() == data::DataSetState::dsEdit;
    // The code before the edit identifies the row being changed, so the loop can skip it.
    if (alterando) proprio = CDSRepresen.fieldByName(QStringLiteral("CODREP"))->oldValue().toString();
    data::MemTable clone;
    clone.cloneCursor(CDSRepresen);
    bool existe = false;
    // Stops at the first clash found.
    for (clone.first(); !clone.eof() && !existe; clone.next()) {
        if (alterando && clone.fieldByName(QStringLiteral("CODREP"))->asString() == proprio) continue;
        existe = clone.fieldByName(QStringLiteral("NMUSUARIO"))->asString().toUpper() == maiusculo;
    }
    if (!existe) return;
    ui::Dialogs().information(kTitulo, QStringLiteral("Usuário já existe. Impossível Continuar."), this);
    edtUsuario->clear();
    edtUsuario->setFocus(Qt::OtherFocusReason);
}

bool TfmRepresentante::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edtCodRepresen) {
        // The code comes only from the ERP search: typing, pasting and deleting are refused.
        if (event->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(event);
            const int key = k->key();
            // Only the focus and caret keys reach the edit. Every other key is swallowed, among
            // them letters, Delete, Backspace and the paste shortcut.
            if (key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Left || key == Qt::Key_Right ||
                key == Qt::Key_Home || key == Qt::Key_End)
                return false;
            return true;
        }
        // Input-method text is swallowed as well, so composed characters cannot get in either.
        if (event->type() == QEvent::InputMethod) return true;
        // Focus-out is not swallowed: after the check runs, control falls through to the base
        // filter, so the edit still loses focus normally.
        if (event->type() == QEvent::FocusOut) GuardedCall([this] { edtCodRepresenExit(); });
    } else if (watched == edtUsuario && event->type() == QEvent::FocusOut) {
        GuardedCall([this] { edtUsuarioExit(); });
    }
    return TForm::eventFilter(watched, event);
}

void TfmRepresentante::btnIncluirClick()
{
    // Clears the edits before append. The grid is then disabled, so the cursor cannot leave the
    // row that is not yet posted.
    ClearFields();
    SetBrowseMode(false);
    CDSRepresen.append();
    DBGrid2->setEnabled(false);
    edtCodRepresen->setFocus(Qt::OtherFocusReason);
}

void TfmRepresentante::btAlterarClick()
{
    // The edits keep the values already shown for the current row, which is the starting point of
    // the change.
    CDSRepresen.edit();
    SetBrowseMode(false);
    DBGrid2->setEnabled(false);
}

bool TfmRepresentante::PodeEncerrarPrograma(bool encerrando)
{
    const auto editando = [this] {
        return CDSRepresen.active() && (CDSRepresen.state() == data::DataSetState::dsInsert ||
                                        CDSRepresen.state() == data::DataSetState::dsEdit);
    };
    // Nothing is pending, so closing or shutting down goes ahead without a question.
    if (!editando()) return true;
    // Brought to the front, so the question appears over the row it is about.
    BringToFront();
    using Botao = QMessageBox::StandardButton;
    const auto resposta = ui::Dialogs().messageBox(
        this, kTitulo,
        encerrando
            ? QStringLiteral("O representante está sendo incluído ou alterado e não foi gravado.\r\rDeseja "
                             "gravá-lo antes de encerrar?\rSim: grava e encerra. Não: encerra sem gravar. "
                             "Cancelar: continua no cadastro.")
            : QStringLiteral("O representante está sendo incluído ou alterado e não foi gravado.\r\rDeseja "
                             "gravá-lo antes de fechar?\rSim: grava e fecha. Não: fecha sem gravar. "
                             "Cancelar: continua no cadastro."),
        ui::DlgIcon::Question, Botao::Yes | Botao::No | Botao::Cancel, Botao::Cancel);
    // "No" allows the close without cancelling the row. Cancel, or closing the box, keeps the
    // window open.
    if (resposta == Botao::No) return true;
    if (resposta != Botao::Yes) return false;
    // Saved as "Confirmar" saves it: a refusal keeps everything open, on the refused field.
    GuardedCall([this] { btGravarClick(); });
    // A save refused by btGravarClick leaves the dataset in insert or edit mode, so false keeps
    // everything open.
    return !editando();
}

void TfmRepresentante::btGravarClick()
{
    // Checks run in order: code first, then user, password and e-mail. The first failure shows its
    // message, focuses its field and stops.
    if (edtCodRepresen->text().trimmed().isEmpty()) {
        ui::Dialogs().information(kTitulo, QStringLiteral("Representante inválido. Impossível continuar."),
                                  this);
        edtCodRepresen->setFocus(Qt::OtherFocusReason);
        return;
    }
    // What the data module would refuse is refused here, at the field it names.
    const std::pair<TCampoRepresentante, QLineEdit*> campos[] = {{TCampoRepresentante::Usuario, edtUsuario},
                                                                 {TCampoRepresentante::Senha, edtSenha},
                                                                 {TCampoRepresentante::Email, edtEmail}};
    for (const auto& [campo, edit] : campos)
        if (const QString motivo = ConfereRepresentante(campo, edit->text()); !motivo.isEmpty()) {
            ui::Dialogs().information(kTitulo, motivo, this);
            ui::FocusControl(edit);
            return;
        }
    // The list row is posted and the panels go back to browse mode only when the database write
    // succeeded. On false, the user stays in edit mode.
    if (!SaveRepresentative()) return;
    CDSRepresen.post();
    SetBrowseMode(true);
    DBGrid2->setEnabled(true);
}

void TfmRepresentante::btCancelarClick()
{
    // Discards the open row, then refills the edits from the row the cursor is back on.
    CDSRepresen.cancel();
    SetBrowseMode(true);
    DBGrid2->setEnabled(true);
    ShowRepresentative();
}

void TfmRepresentante::btnConsultarClick()
{
    PqRepresenConfig->AbrePesquisa();
}

void TfmRepresentante::btFecharClick()
{
    Close();
}

void TfmRepresentante::PqRepresenConfigFechaPesquisa(QObject*)
{
    const QString codigo = PqRepresenConfig->RetornoPesquisa(QStringLiteral("CODREP")).toString();
    // The result of locate is ignored. A code not in the list leaves the cursor where it was; a
    // move fires afterScroll, which refreshes the edits.
    CDSRepresen.locate(QStringLiteral("CODREP"), Value(codigo));
}

void TfmRepresentante::PqRepresenERPFechaPesquisa(QObject*)
{
    // setText is not a key event, so the filter lets it in. It fires the name lookup; the
    // duplicate check waits until the code edit loses focus.
    edtCodRepresen->setText(PqRepresenERP->RetornoPesquisa(QStringLiteral("CODREP")).toString());
}

bool TfmRepresentante::SaveRepresentative()
{
    TDMConfig& d = DM();
    const QString ativo = cbAtivo->isChecked() ? QStringLiteral("S") : QStringLiteral("N");
    // Decides between update and insert. Only for an update does the call get lidos, the values
    // the list row held when read.
    const bool alterando = CDSRepresen.state() == data::DataSetState::dsEdit;
    const QString codigo = edtCodRepresen->text(), usuario = edtUsuario->text(), senha = edtSenha->text(),
                  email = edtEmail->text(), nome = edtDescRepresen->text();

    try {
        const TRepresentanteConfig r{.CODREP = codigo,
                                     .NMUSUARIO = usuario,
                                     .DSSENHA = senha,
                                     .NMREPRESENTANTE = nome,
                                     .IDATIVO = ativo,
                                     .DSEMAIL = email};
        // What the list holds of the row is what this user read: only the fields changed since
        // are written.
        const auto lido = [this](const char* n) {
            return CDSRepresen.fieldByName(QString::fromLatin1(n))->asString();
        };
        // Code and name are taken from the edits, as in r, so these two never differ between the
        // two records.
        TRepresentanteConfig lidos{.CODREP = codigo,
                                   .NMUSUARIO = lido("NMUSUARIO"),
                                   .DSSENHA = lido("DSSENHA"),
                                   .NMREPRESENTANTE = nome,
                                   .IDATIVO = lido("IDATIVO"),
                                   .DSEMAIL = lido("DSEMAIL")};
        try {
            // lidos is passed by a non-const pointer; its fields as the call leaves them are what
            // the conflict handler copies back into the row.
            GravaRepresentanteConfig(d, r, alterando, alterando ? &lidos : nullptr);
        } catch (const EConflitoConfig& e) {
            // Shown the stored values, the user's next "Gravar" writes theirs.
            CDSRepresen.fieldByName(QStringLiteral("NMUSUARIO"))->setAsString(lidos.NMUSUARIO);
            CDSRepresen.fieldByName(QStringLiteral("DSSENHA"))->setAsString(lidos.DSSENHA);
            CDSRepresen.fieldByName(QStringLiteral("IDATIVO"))->setAsString(lidos.IDATIVO);
            CDSRepresen.fieldByName(QStringLiteral("DSEMAIL"))->setAsString(lidos.DSEMAIL);
            ui::Dialogs().information(kTitulo, e.message(), this);
            return false;
        }
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception&) {
        ui::Dialogs().information(kTitulo, QStringLiteral("Problema na gravação do representante."), this);
        return false;
    }
    auto poe = [this](const char* n, const QString& v) {
        CDSRepresen.fieldByName(QString::fromLatin1(n))->setAsString(v);
    };
    // Code and name go into the row only when it is new; an update keeps the stored ones.
    if (!alterando) {
        poe("CODREP", codigo);
        poe("NMREPRESENTANTE", nome);
    }
    // Written into the row that is still open; btGravarClick posts it.
    poe("NMUSUARIO", usuario);
    poe("DSSENHA", senha);
    poe("IDATIVO", ativo);
    poe("DSEMAIL", email);
    return true;
}

bool TfmRepresentante::IsValidEMail(const QString& address)
{
    return mail::enderecoValido(address);
}

// For example, "  Norte Vendas " is trimmed to "Norte Vendas", the space is found at 5, and
// "Norte" is returned. A name with no space is returned whole, and only the space character counts
// as a break.
QString TfmRepresentante::FirstWord(const QString& text)
{
    // Leading blanks are dropped first, so a name typed with one still gives its first word.
    const QString s = text.trimmed();
    const qsizetype p = s.indexOf(QLatin1Char(' '));
    return p < 0 ? s : s.left(p).trimmed();
}

QString TfmRepresentante::DefaultPassword()
{
    const QString v = configIni(QStringLiteral("Representante"), QStringLiteral("SenhaPadrao"));
    // A missing or empty SenhaPadrao gives "A".
    return v.isEmpty() ? QStringLiteral("A") : v;
}

QString TfmRepresentante::DownloadLink()
{
    const QString v = configIni(QStringLiteral("Email"), QStringLiteral("LinkDownload"));
    // A missing or empty LinkDownload gives a fixed default line.
    return v.isEmpty()
               ? QStringLiteral(
                     "Instalador de atualização: https://www.tralvo.com.br/download/AtualizaTralvo.exe")
               : v;
}

// Starts from fromParameters, then sets the security by host when the secure flag, trimmed, is
// "S". "365" is tested before "gmail", both case-sensitively, and any other host keeps what
// fromParameters chose. For example, a gmail host gives implicit TLS on port 465 and STARTTLS on
// 587. Any other flag gives no encryption at all.
mail::SmtpAccount TfmRepresentante::MailAccount(const QString& host, int port, const QString& user,
                                                const QString& password, const QString& authFlag,
                                                const QString& secureFlag, const QString& sender)
{
    mail::SmtpAccount conta =
        mail::SmtpAccount::fromParameters(host, port, user, password, authFlag, secureFlag, sender);
    if (secureFlag.trimmed() == QLatin1String("S")) {
        if (host.contains(QLatin1String("365"))) conta.security = mail::SmtpSecurity::StartTls;
        else if (host.contains(QLatin1String("gmail")))
            conta.security = port == 465 ? mail::SmtpSecurity::ImplicitTls : mail::SmtpSecurity::StartTls;
        // Any other host: TLS as its port asks, never plain text once a secure connection was chosen.
    } else {
        conta.security = mail::SmtpSecurity::None;
    }
    // 60000 ms, a one-minute limit for the connection.
    conta.connectTimeoutMs = 60000;
    return conta;
}

QStringList TfmRepresentante::MailBody(const QString& corpo, const QString& hostServ,
                                       const QString& portaServ, const QString& codRep,
                                       const QString& usuario, const QString& senha)
{
    QString texto = corpo;
    // "\r\n" is replaced before lone "\r", so "a\r\nb" gives two lines, not three with an empty
    // one between.
    texto.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    texto.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList linhas;
    if (!texto.isEmpty()) {
        linhas = texto.split(QLatin1Char('\n'));
        // A trailing newline adds no empty last line, and an empty body gives no lines before the
        // fixed block.
        if (texto.endsWith(QLatin1Char('\n'))) linhas.removeLast();
    }
    // Appends the download block and the five installation values, with labels padded with dots so
    // the values line up.
    linhas << QString() << QStringLiteral("Link para download:") << QString() << DownloadLink() << QString()
           << QStringLiteral("Na instalação, quando solicitado, preencher com as seguintes informações:")
           << QStringLiteral("Endereço do Servidor...: ") + hostServ
           << QStringLiteral("Porta de Comunicação...: ") + portaServ
           << QStringLiteral("Código do Representante: ") + codRep
           << QStringLiteral("Nome do Usuário........: ") + usuario
           << QStringLiteral("Senha..................: ") + senha;
    return linhas;
}

void TfmRepresentante::BtnEnvioClick()
{
    TDMConfig& d = DM();
    auto linha = [this](const char* n) {
        return CDSRepresen.fieldByName(QString::fromLatin1(n))->asString();
    };
    // The address, like everything else sent, comes from the current list row and not from the
    // edits, so changes not yet confirmed are not sent.
    const QString endereco = linha("DSEMAIL").trimmed();
    if (!IsValidEMail(endereco)) {
        ui::Dialogs().showMessage(QStringLiteral("E-mail do representante inválido!"), this);
        edtEmail->setFocus(Qt::OtherFocusReason);
        return;
    }

    d.SelectVZQCfgParametros();
    TVZQuery& par = d.VZCfgParametros;
    struct Fecha {
        TVZQuery& q;
        ~Fecha()
        {
            if (q.active()) q.close();
        }
    } fecha{par};
    auto p = [&par](const char* n) { return par.fieldByName(QString::fromLatin1(n))->asString(); };
    auto num = [&par](const char* n) { return par.fieldByName(QString::fromLatin1(n))->value().toInt(); };
    // The port numbers go through QVariant::toInt, so a null port reads as 0 and counts as
    // missing.
    if (par.isEmpty() || p("NMEMAILUSUARIO").trimmed().isEmpty() || p("DSEMAILSENHA").trimmed().isEmpty() ||
        p("DSEMAILHOST").trimmed().isEmpty() || p("DSEMAILENVIO").trimmed().isEmpty() ||
        num("NREMAILPORTA") == 0 || p("DSHOSTSERV").trimmed().isEmpty() || num("NRPORTASERV") == 0) {
        ui::Dialogs().showMessage(QStringLiteral("Falta informações nos parâmetros! Verifique"), this);
        edtEmail->setFocus(Qt::OtherFocusReason);
        return;
    }

    const QString host = p("DSEMAILHOST");
    mail::SmtpAccount conta = MailAccount(host, num("NREMAILPORTA"), p("NMEMAILUSUARIO"), p("DSEMAILSENHA"),
                                          p("IDEMAILAUTENTICACAO"), p("IDEMAILSEGURA"), p("DSEMAILENVIO"));
    conta.caFile = CaFile;

    mail::MailMessage msg;
    msg.subject = kSubject;
    msg.from = p("DSEMAILENVIO");
    // Recipients come from the row's e-mail field as splitAddresses divides it.
    msg.to = mail::MailMessage::splitAddresses(linha("DSEMAIL"));
    msg.body = MailBody(p("DSEMAILCORPO"), p("DSHOSTSERV"), p("NRPORTASERV"), linha("CODREP"),
                        linha("NMUSUARIO"), linha("DSSENHA"))
                   .join(QLatin1Char('\n'));
    msg.charset = QStringLiteral("ISO-8859-1");

    try {
        // The wait cursor and the disabled button last only for the send and are restored before
        // any error message.
        EnvioOcupado ocupado(BtnEnvio);
        mail::SmtpClient(conta).send(msg);
    } catch (const mail::MailError& e) {
        // beforeSending tells a failure to connect, reported with the host, apart from a failure
        // while sending.
        if (e.beforeSending())
            ui::Dialogs().information(kTitulo,
                                      QStringLiteral("Erro na Conexão do Servidor do E-Mail : ") + host +
                                          QStringLiteral(" - ") + e.message(),
                                      this);
        else
            ui::Dialogs().information(
                kTitulo, QStringLiteral("Erro na formação de envio do E-Mail: ") + e.message(), this);
        return;
    }
    ui::Dialogs().information(kTitulo, QStringLiteral("E-mail para o Representante enviado."), this);

    try {
        // Uses the code shown in the edit, which in browse mode is the current row's, to mark the
        // installation as done in the database.
        MarcaInstalacaoRepresentante(d, edtCodRepresen->text());
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception&) {
        ui::Dialogs().information(kTitulo,
                                  QStringLiteral("Erro na formação de envio do E-Mail: ") +
                                      ExceptionMessage(std::current_exception()),
                                  this);
        return;
    }
    // The row is posted here only when it was in browse mode; an open insert or edit keeps the
    // flag until Confirmar or Desistir.
    const bool emEdicao = CDSRepresen.state() != data::DataSetState::dsBrowse;
    if (!emEdicao) CDSRepresen.edit();
    CDSRepresen.fieldByName(QStringLiteral("IDINSTALACAO"))->setAsString(QStringLiteral("S"));
    if (!emEdicao) CDSRepresen.post();
}

void RegisterUntRepresentante()
{
    // Registers the window by its class name, so the program can open it by that name.
    RegisterFormClass<TfmRepresentante>(QStringLiteral("TfmRepresentante"));
}

} // namespace vz::app
