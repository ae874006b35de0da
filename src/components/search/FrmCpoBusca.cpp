/*
 * A search dialog that runs a SQL statement, shows its rows in a grid and lets the user narrow
 * them by one field, then moves the caller's table (FTable) to the chosen row's key. FormShow
 * calls LoadSearchDefinition, which takes the statement either from FSQL or from the PESQUISA row
 * for vTabela, fills three parallel combos (CbChave for field names, CbCaption for titles,
 * CbDataTypes for types and lengths) and runs RunSearch. RunSearch appends a WHERE and a LIKE
 * condition, opens m_qryBusca and rebuilds the grid columns. Typing is polled by Timer1 every
 * second. With FMultiCel set, rows are copied into the memory table m_tbBusca, which is filtered
 * locally and carries a "Sel" mark read back by ListaSelecao.
 */
#include "FrmCpoBusca.h"

#include "Pesquisa.h"
#include "components/grid/VZDBGrid.h"
#include "components/janela/AjusteJanela.h"
#include "platform/text/DelphiConv.h"
#include "platform/text/Exceptions.h"
#include "platform/text/ProgramDir.h"
#include "platform/text/TColor.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/EditGuards.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFocusEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLibrary>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace vz {

using data::FieldType;

namespace {

constexpr text::TColor kFontColor = 4210752; // dark grey of the program's screens
// Second colour of the grid's alternating row stripes; the first is white.
constexpr text::TColor kZebra2 = 15790320;
// Name of the SQL parameter that receives the LIKE pattern in every search condition.
const QString kTexto = QStringLiteral("TEXTO_BUSCA");

QColor fontColor()
{
    return text::toQColor(kFontColor);
}

// Prefers the program's own Exception message and falls back to what() decoded as UTF-8.
QString errorText(const std::exception& e)
{
    if (auto* x = dynamic_cast<const Exception*>(&e)) return x->message();
    return QString::fromUtf8(e.what());
}

// Splits on any mix of CRLF, LF and CR and drops one empty tail, so "A\r\nB\r\n" gives ["A", "B"]
// and not three lines.
QStringList linesOf(const QString& text)
{
    static const QRegularExpression eol(QStringLiteral("\r\n|\n|\r"));
    QStringList lines = text.split(eol);
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

// The name must have at least one character, so an empty table name fails too; it also rules out
// spaces, quotes and braces.
bool isPlainSqlName(const QString& name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_]+$"));
    return re.match(name).hasMatch();
}

bool isDateTypeName(const QString& type)
{
    // The type name is compared through the field type it converts to, so every spelling that maps
    // to date, date-time or time stamp counts.
    const FieldType t = data::fieldTypeFromName(type);
    return t == FieldType::ftDate || t == FieldType::ftDateTime || t == FieldType::ftTimeStamp;
}

void setFontColor(QWidget* w, const QColor& c)
{
    // Window, plain and button text roles are all set so labels, edits and buttons take the same
    // colour.
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, c);
    p.setColor(QPalette::Text, c);
    p.setColor(QPalette::ButtonText, c);
    w->setPalette(p);
}

void setFontName(QWidget* w, const QString& family)
{
    QFont f = w->font();
    f.setFamily(family);
    w->setFont(f);
}

// Class name of a widget as the restyling table names it.
QString restyleClass(const QWidget* w)
{
    // A widget can name its own class through the "vclClass" property, which wins over the lookup
    // by Qt class name.
    const QVariant own = w->property("vclClass");
    if (own.isValid()) return own.toString();
    static const QHash<QString, QString> names = {
        {QStringLiteral("QPushButton"), QStringLiteral("TBitBtn")},
        {QStringLiteral("QToolButton"), QStringLiteral("TSpeedButton")},
        {QStringLiteral("vz::TPesquisa"), QStringLiteral("TPesquisa")},
        {QStringLiteral("QLabel"), QStringLiteral("TLabel")},
        {QStringLiteral("QLineEdit"), QStringLiteral("TEdit")},
        {QStringLiteral("QComboBox"), QStringLiteral("TComboBox")},
        {QStringLiteral("QPlainTextEdit"), QStringLiteral("TMemo")},
        {QStringLiteral("QTextEdit"), QStringLiteral("TMemo")},
        {QStringLiteral("QCheckBox"), QStringLiteral("TCheckBox")},
        {QStringLiteral("QGroupBox"), QStringLiteral("TGroupBox")},
        {QStringLiteral("QTabWidget"), QStringLiteral("TPageControl")},
        {QStringLiteral("QTableWidget"), QStringLiteral("TStringGrid")},
        {QStringLiteral("QTableView"), QStringLiteral("TDBGrid")},
        {QStringLiteral("vz::TVZDBGrid"), QStringLiteral("TVZDBGrid")},
        {QStringLiteral("vz::TVZEditGridPesquisa"), QStringLiteral("TVZEditGridPesquisa")},
    };
    // A class missing from the table gives an empty string, and RestyleForm then leaves that
    // widget alone.
    return names.value(QString::fromLatin1(w->metaObject()->className()));
}

} // namespace

// Reads the user name from the native settings under user scope "Venda", key "Parametros/Usuario";
// it is a replaceable hook, and LoadSearchDefinition checks that it is set before calling it.
std::function<QString()> TfrmCpoBusca::UserNameReader = [] {
    QSettings reg(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Venda"));
    return reg.value(QStringLiteral("Parametros/Usuario")).toString();
};

// On failure throws Exception carrying QLibrary's error text; OpenRegistrationForm shows that text
// and gives up opening the form.
std::function<void(const QString&)> TfrmCpoBusca::PackageLoader = [](const QString& fileName) {
    // A bare name is looked for in the program folder first, as packages are installed there.
    QString path = fileName;
    if (QFileInfo(fileName).isRelative()) {
        const QString beside = QDir(text::programDir()).filePath(fileName);
        if (QFileInfo::exists(beside)) path = beside;
    }
    auto* lib = new QLibrary(path); // stays loaded, as a run-time package does
    // A relative name not found beside the program is passed on as given, leaving the search to
    // QLibrary.
    if (!lib->load()) {
        const QString msg = lib->errorString();
        delete lib;
        throw Exception(msg);
    }
};

// Creates a form from its class name; left empty, OpenRegistrationForm gets no widget and reports
// that the class was not found.
std::function<QWidget*(const QString&)> TfrmCpoBusca::FormFactory;

// All four queries start without a database; setDatabase must be called before the dialog is
// shown, since FormShow opens them.
TfrmCpoBusca::TfrmCpoBusca(QWidget* parent)
    : QDialog(parent), m_qryBusca(std::make_unique<TVZQuery>()), m_qryAux(std::make_unique<TVZQuery>()),
      m_qryDbLocal(std::make_unique<TVZQuery>()), m_qryAcesso(std::make_unique<TVZQuery>()),
      m_tbBusca(std::make_unique<data::MemTable>(QStringLiteral("TbBusca")))
{
    // What is typed here is searched for in SQL.
    ui::GuardTextForDatabase(this);
    // The dialog deletes itself when closed, so a caller must not use its pointer after accept()
    // or reject() has closed it.
    setAttribute(Qt::WA_DeleteOnClose);
    m_qryBusca->setName(QStringLiteral("QryBusca"));
    m_qryAux->setName(QStringLiteral("QryAux"));
    m_qryDbLocal->setName(QStringLiteral("QryDbLocal"));
    m_qryAcesso->setName(QStringLiteral("QryAcesso"));
    // Every query runs in its own automatic transaction and under a time limit.
    for (TVZQuery* q : {m_qryBusca.get(), m_qryAux.get(), m_qryDbLocal.get(), m_qryAcesso.get()}) {
        q->setAutoTransacao(true);
        q->setTempoLimite(true);
    }
    buildWidgets();
}

TfrmCpoBusca::~TfrmCpoBusca()
{
    // The grid goes before the data sets it shows.
    if (DBGrid1) DBGrid1->setDataSet(nullptr);
}

// Gives the same database to the search, definition, local-table and access queries.
void TfrmCpoBusca::setDatabase(TVZDatabase* db)
{
    m_qryBusca->setDatabase(db);
    m_qryAux->setDatabase(db);
    m_qryDbLocal->setDatabase(db);
    m_qryAcesso->setDatabase(db);
}

void TfrmCpoBusca::buildWidgets()
{
    setObjectName(QStringLiteral("frmCpoBusca"));
    setWindowTitle(QStringLiteral("Pesquisa Padrão"));
    // Only a system menu, maximize and close button are offered; there is no minimize button.
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    resize(820, 471);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(8);
    setFont(f);
    setFontColor(this, fontColor());

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(CriaTopo());
    // The grid alone takes the stretch, so the search line and the button row keep their fixed
    // heights.
    root->addWidget(CriaGrade(), 1);
    root->addWidget(CriaBotoes());

    // Started in FormShow and stopped by each way out (confirm, cancel, "Incluir novo").
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    LigaEventos();
}

// The search line: field, kind of search, the text and the buttons beside it.
QWidget* TfrmCpoBusca::CriaTopo()
{
    PnTopo = new QWidget(this);
    PnTopo->setObjectName(QStringLiteral("PnTopo"));
    PnTopo->setFixedHeight(63);
    auto* top = new QHBoxLayout(PnTopo);
    top->setContentsMargins(8, 4, 8, 4);
    LbPor = new QLabel(QStringLiteral("Por"), PnTopo);
    LbPor->setObjectName(QStringLiteral("LbPor"));
    CbCaption = new QComboBox(PnTopo);
    CbCaption->setObjectName(QStringLiteral("CbCaption"));
    CbCaption->setMinimumWidth(160);
    CbTipo = new QComboBox(PnTopo);
    CbTipo->setObjectName(QStringLiteral("CbTipo"));
    CbTipo->addItems({QStringLiteral("Iniciando"), QStringLiteral("Contendo")});
    CbTipo->setCurrentIndex(0);
    LbProcurar = new QLabel(QStringLiteral("Procurar"), PnTopo);
    LbProcurar->setObjectName(QStringLiteral("LbProcurar"));
    EdtBusca = new QLineEdit(PnTopo);
    EdtBusca->setObjectName(QStringLiteral("EdtBusca"));
    LbProcurar->setBuddy(EdtBusca); // refusals name the edit as the user reads it
    EdtBusca->setFrame(false);
    EdtBusca->setStyleSheet(
        QStringLiteral("QLineEdit { border: 1px solid #c0c0c0; border-radius: 6px; padding: 2px 6px; }"));
    imgConsulta = new QToolButton(PnTopo);
    imgConsulta->setObjectName(QStringLiteral("imgConsulta"));
    imgConsulta->setToolTip(QStringLiteral("Consultar"));
    imgConsulta->setText(QStringLiteral("Consultar"));
    imgConsulta->setAutoRaise(true);
    ImgCadastra = new QToolButton(PnTopo);
    ImgCadastra->setObjectName(QStringLiteral("ImgCadastra"));
    ImgCadastra->setToolTip(QStringLiteral("Incluir novo"));
    ImgCadastra->setText(QStringLiteral("Incluir novo"));
    ImgCadastra->setAutoRaise(true);
    // Shown again only by LoadSearchDefinition, when the search names a form and the user may edit
    // it.
    ImgCadastra->hide();
    // These two combos are never shown: they hold the field name and type for each caption at the
    // same index, and CbCaptionChange keeps the three indexes together.
    CbChave = new QComboBox(PnTopo);
    CbChave->setObjectName(QStringLiteral("CbChave"));
    CbChave->hide();
    CbDataTypes = new QComboBox(PnTopo);
    CbDataTypes->setObjectName(QStringLiteral("CbDataTypes"));
    CbDataTypes->hide();
    top->addWidget(LbPor);
    top->addWidget(CbCaption);
    top->addWidget(CbTipo);
    top->addSpacing(12);
    top->addWidget(LbProcurar);
    top->addWidget(EdtBusca, 1);
    top->addWidget(imgConsulta);
    top->addWidget(ImgCadastra);
    return PnTopo;
}

QWidget* TfrmCpoBusca::CriaGrade()
{
    DBGrid1 = new TVZDBGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    // Row selection is left out here; FormShow adds or removes dgRowSelect according to FMultiCel.
    DBGrid1->setOptions(dgTitles | dgIndicator | dgColumnResize | dgColLines | dgTabs | dgConfirmDelete |
                        dgCancelOnExit);
    DBGrid1->setZebrado(true);
    DBGrid1->setZeb_Cor1(text::clWhite);
    DBGrid1->setZeb_Cor2(kZebra2);
    DBGrid1->setExporta(true);
    DBGrid1->setOrdenacao(true);
    DBGrid1->setDestacarLinha(false);
    DBGrid1->setTituloAutomatico(false);
    return DBGrid1;
}

// "Confirmar" and "Cancelar".
QWidget* TfrmCpoBusca::CriaBotoes()
{
    PnBotoes = new QWidget(this);
    PnBotoes->setObjectName(QStringLiteral("PnBotoes"));
    PnBotoes->setFixedHeight(32);
    auto* bottom = new QHBoxLayout(PnBotoes);
    bottom->setContentsMargins(4, 2, 4, 2);
    bottom->addStretch(1);
    BitBtn2 = new QPushButton(QStringLiteral("Confirmar"), PnBotoes);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setToolTip(QStringLiteral("Confirmar Consulta"));
    BitBtn2->setAutoDefault(false);
    BitBtn3 = new QPushButton(QStringLiteral("Cancelar"), PnBotoes);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    BitBtn3->setToolTip(QStringLiteral("Cancelar Consulta"));
    BitBtn3->setAutoDefault(false);
    bottom->addWidget(BitBtn2);
    bottom->addWidget(BitBtn3);
    return PnBotoes;
}

void TfrmCpoBusca::LigaEventos()
{
    // Letters forced to upper case as they are typed.
    connect(EdtBusca, &QLineEdit::textEdited, this, [this](const QString& t) {
        // Only user edits arrive here; the text is rewritten in upper case and the cursor put
        // back, since setText moves it to the end.
        const QString up = t.toUpper();
        if (up == t) return;
        const int pos = EdtBusca->cursorPosition();
        EdtBusca->setText(up);
        EdtBusca->setCursorPosition(pos);
    });
    connect(Timer1, &QTimer::timeout, this, &TfrmCpoBusca::Timer1Timer);
    // activated fires only on a user's choice, so the setCurrentIndex calls in
    // LoadSearchDefinition do not start a search.
    connect(CbCaption, qOverload<int>(&QComboBox::activated), this, [this](int) { CbCaptionChange(); });
    connect(imgConsulta, &QToolButton::clicked, this, &TfrmCpoBusca::imgConsultaClick);
    connect(ImgCadastra, &QToolButton::clicked, this, &TfrmCpoBusca::ImgCadastraClick);
    connect(BitBtn2, &QPushButton::clicked, this, &TfrmCpoBusca::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TfrmCpoBusca::BitBtn3Click);
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex&) { DBGrid1DblClick(); });
    // Title clicks come through the grid's own callback and not a Qt signal.
    DBGrid1->OnTitleClick = [this](TVZDBGrid*, TVZColumn* c) { DBGrid1TitleClick(c); };
    // The filter on the grid handles Return, Ctrl+Delete and Escape; the one on the edit handles
    // leaving it.
    DBGrid1->installEventFilter(this);
    // Return in the grid chooses the row, also where the program's Enter-as-Tab rules run
    // (TQKEnter::KeepReturnProperty; this layer sits below those rules).
    DBGrid1->setProperty("vzKeepReturn", true);
    EdtBusca->installEventFilter(this);
}

// ---- events -------------------------------------------------------------------------------------

void TfrmCpoBusca::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Placed as it shows: whole on the screen, "Confirmar" and "Cancelar" in view.
    if (!e->spontaneous()) TAjusteJanela::Ajusta(this);
    // Spontaneous shows (from the window system) skip the placement, and the definition is loaded
    // only on the first show.
    if (m_shown) return;
    m_shown = true;
    FormShow();
}

bool TfrmCpoBusca::eventFilter(QObject* o, QEvent* e)
{
    if (o == DBGrid1 && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        // Return or Enter in the grid acts as a double click: it marks the row in multi-select
        // mode and confirms.
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            DBGrid1DblClick();
            return true;
        }
        // Ctrl+Delete is swallowed so the grid never gets it, and no row of the result can be
        // deleted from here.
        if (k->key() == Qt::Key_Delete && (k->modifiers() & Qt::ControlModifier)) return true;
        if (k->key() == Qt::Key_Escape) {
            BitBtn3Click();
            return true;
        }
    }
    if (o == EdtBusca && e->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(e)->reason();
        // Only Tab, Backtab, mouse and other focus moves count; losing focus to a popup or another
        // window leaves it where it is.
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
            reason == Qt::MouseFocusReason || reason == Qt::OtherFocusReason) {
            QWidget* next = QApplication::focusWidget();
            // Focus moving to anything other than the field combo jumps to the grid; the jump is
            // queued so it runs after Qt finishes the current focus change.
            if (next != CbCaption && next != EdtBusca && DBGrid1->isVisible())
                QTimer::singleShot(0, DBGrid1, [g = DBGrid1] { g->setFocus(); });
        }
    }
    return QDialog::eventFilter(o, e);
}

void TfrmCpoBusca::FormShow()
{
    // Grid filtering is enabled before the first search.
    DBGrid1->setFiltrar(true);
    // Typing is checked once a second by Timer1Timer rather than on each key.
    Timer1->setInterval(1000);
    Timer1->start();
    // In multi-select mode single cells are selectable so the Sel check box can be clicked;
    // otherwise whole rows are selected.
    if (FMultiCel) DBGrid1->setOptions(DBGrid1->Options() & ~TGridOptions(dgRowSelect));
    else DBGrid1->setOptions(DBGrid1->Options() | dgRowSelect);
    if (EdtBusca->isVisible() && EdtBusca->isEnabled()) EdtBusca->setFocus();

    // Fills the combos and runs the first search with no text typed yet.
    LoadSearchDefinition();

    // With no key given, the first field of the statement becomes the key; CbChave has been filled
    // by this point.
    if (vChave.isEmpty()) vChave = CbChave->itemText(0);
    if (FTable && FTable->active() && m_qryBusca->active() && !vChave.isEmpty()) {
        try {
            // Moves the result to the row matching the caller's current key value; a failure is
            // shown and the dialog stays open.
            m_qryBusca->locate(vChave, FTable->fieldByName(vChave)->value());
        } catch (const std::exception& e) {
            showSearchError(errorText(e));
        }
    }
}

// ---- definition -------------------------------------------------------------------------------------

void TfrmCpoBusca::LoadSearchDefinition()
{
    // The button starts hidden on every load and only the access check below can show it.
    ImgCadastra->hide();
    try {
        // Adds each field of the open m_qryAux to the hidden key and type combos, with the length
        // limit as the type entry's data; captions are filled from field names only when the
        // statement has no caption list of its own.
        auto listColumns = [this](bool captions) {
            for (int i = 0; i < m_qryAux->fieldCount(); ++i) {
                const data::Field* f = m_qryAux->field(i);
                CbChave->addItem(f->fieldName());
                if (captions) CbCaption->addItem(f->fieldName());
                CbDataTypes->addItem(data::fieldTypeName(f->dataType()), tamanhoDaBusca(*f));
            }
        };
        // A statement given in FSQL wins over the PESQUISA table, and its field names double as
        // captions.
        if (!FSQL.join(QString()).trimmed().isEmpty()) {
            CbChave->clear();
            CbCaption->clear();
            CbDataTypes->clear();
            m_qryAux->close();
            m_qryAux->sql().clear();
            for (const QString& l : FSQL) m_qryAux->sql().add(l);
            m_qryAux->open();
            listColumns(true);
            m_qryAux->close();
        } else {
            // The user name is read before m_qryAux is reused, so it is ready for the access check
            // below.
            const QString user = UserNameReader ? UserNameReader() : QString();
            m_qryAux->close();
            m_qryAux->setSqlText(QStringLiteral("SELECT * FROM PESQUISA WHERE PESQ_TAB = :PESQ_TAB"));
            m_qryAux->paramByName(QStringLiteral("PESQ_TAB")).setAsString(vTabela);
            m_qryAux->open();
            // With no PESQUISA row for vTabela the combos keep whatever they held, FSQL stays
            // empty and the search at the end returns at once.
            if (!m_qryAux->eof()) {
                CbChave->clear();
                CbCaption->clear();
                CbDataTypes->clear();
                setWindowTitle(m_qryAux->fieldByName(QStringLiteral("PESQ_DESC"))->asString());
                vForm = m_qryAux->fieldByName(QStringLiteral("PESQ_FORM"))->asString();
                vbpl = m_qryAux->fieldByName(QStringLiteral("PESQ_BPL"))->asString();
                const QString captions = m_qryAux->fieldByName(QStringLiteral("PESQ_CAPT"))->asString();
                const QString statement = m_qryAux->fieldByName(QStringLiteral("PESQ_SQL"))->asString();
                // Every value needed from the row is copied out before the query is closed and
                // reused for the stored statement.
                m_qryAux->close();
                if (!vForm.isEmpty() && UserMayEdit(vForm, user)) ImgCadastra->show();
                // Captions are stored one per line, in the same order as the statement's fields;
                // rebuildColumns fails if there are fewer captions than fields.
                CbCaption->addItems(linesOf(captions));
                // Table names in braces are replaced before the statement is opened for its field
                // list.
                const QString resolved = ResolveTableNames(statement);
                m_qryAux->setSqlText(resolved);
                m_qryAux->open();
                listColumns(false);
                m_qryAux->close();
                // FSQL keeps the resolved statement, so later searches reuse it without looking
                // the names up again.
                FSQL = linesOf(resolved);
            } else {
                m_qryAux->close();
            }
        }
        // The first field that is not masked becomes the initial choice in all three combos, so
        // the search never starts on a password column.
        const int primeiro = ocultaMascarados();
        if (CbChave->count() > primeiro) CbChave->setCurrentIndex(primeiro);
        if (CbCaption->count() > primeiro) CbCaption->setCurrentIndex(primeiro);
        if (CbDataTypes->count() > primeiro) CbDataTypes->setCurrentIndex(primeiro);
        limitaBusca();
    } catch (const EAbort&) {
        return;
    } catch (const std::exception& e) {
        if (m_qryAux->active()) m_qryAux->close();
        showSearchError(errorText(e));
        return;
    }
    // The first search sorts by the key field and passes no text.
    RunSearch(FSQL, CbChave->currentText(), QString());
}

QString TfrmCpoBusca::resolveName(const QString& name)
{
    m_qryDbLocal->close();
    m_qryDbLocal->sql().clear();
    // For "CLIENTE" the pattern is "CLIENTE_%" and the length 11, so names of exactly four more
    // characters, such as "CLIENTE_001", match, as does the bare name itself.
    const QString pattern = name.toUpper() + QStringLiteral("_%");
    m_qryDbLocal->sql().add(
        QStringLiteral("SELECT ARQUIVO FROM ARQLOCAL WHERE (ARQUIVO LIKE ") +
        LikeParam(m_qryDbLocal->Database(), QStringLiteral("PADRAO"), int(pattern.size())));
    m_qryDbLocal->sql().add(QStringLiteral("AND UDF_LEN(ARQUIVO) = :TAMANHO) "));
    m_qryDbLocal->sql().add(QStringLiteral("OR (ARQUIVO = :NOME) "));
    // Descending order puts the highest such name first, and that first row is the one taken.
    m_qryDbLocal->sql().add(QStringLiteral("ORDER BY ARQUIVO DESCENDING "));
    m_qryDbLocal->paramByName(QStringLiteral("PADRAO")).setAsString(pattern);
    m_qryDbLocal->paramByName(QStringLiteral("TAMANHO")).setAsInteger(name.size() + 4);
    m_qryDbLocal->paramByName(QStringLiteral("NOME")).setAsString(name);
    m_qryDbLocal->open();
    QString table;
    // With no row in ARQLOCAL the name gets the company suffix VEmpresa appended.
    if (!m_qryDbLocal->eof())
        table = m_qryDbLocal->fieldByName(QStringLiteral("ARQUIVO"))->asString().trimmed();
    else table = name.trimmed() + VEmpresa.trimmed();
    m_qryDbLocal->close();
    // The result goes into SQL text as is, so anything but letters, digits and underscore is
    // refused with an EDatabaseError.
    if (!isPlainSqlName(table))
        throw EDatabaseError(QStringLiteral("Nome de tabela inválido na pesquisa: \"%1\".").arg(table));
    return table;
}

QString TfrmCpoBusca::ResolveTableNames(const QString& statement)
{
    QString s = statement;
    // Each pass replaces the first "{...}" left; the loop ends when no opening brace or no closing
    // brace after it remains.
    for (;;) {
        const int open = s.indexOf(QLatin1Char('{'));
        if (open < 0) break;
        const int close = s.indexOf(QLatin1Char('}'), open + 1);
        if (close < 0) break;
        const QString name = s.mid(open + 1, close - open - 1).trimmed();
        // Empty braces "{}" take the name resolved last, and a checked name has no braces, so a
        // replacement never adds a new placeholder.
        if (!name.isEmpty()) m_lastResolved = resolveName(name);
        s.replace(open, close - open + 1, m_lastResolved);
    }
    return s;
}

// True only if the user has an access row on a menu entry for this form with ALTERA set to 'Sim';
// the form name is compared in upper case on both sides.
bool TfrmCpoBusca::UserMayEdit(const QString& form, const QString& user)
{
    m_qryAcesso->close();
    m_qryAcesso->sql().clear();
    m_qryAcesso->sql().add(
        QStringLiteral("SELECT ACESSO_USUARIOS.NOME, ACESSO_USUARIOS.TIPO, ACESSO_MENU.DESCRICAO "));
    m_qryAcesso->sql().add(QStringLiteral("FROM ACESSO "));
    m_qryAcesso->sql().add(
        QStringLiteral("INNER JOIN ACESSO_USUARIOS ON (ACESSO.USUARIO = ACESSO_USUARIOS.CODIGO) "));
    m_qryAcesso->sql().add(QStringLiteral("INNER JOIN ACESSO_MENU ON (ACESSO.LOCAL = ACESSO_MENU.NIVEL) "));
    m_qryAcesso->sql().add(QStringLiteral("WHERE ACESSO_USUARIOS.NOME = :USUARIO"));
    m_qryAcesso->sql().add(QStringLiteral("AND UPPER(ACESSO_MENU.NOME_FORM) = :FORMULARIO"));
    m_qryAcesso->sql().add(QStringLiteral("AND ACESSO.ALTERA  = 'Sim'"));
    m_qryAcesso->paramByName(QStringLiteral("USUARIO")).setAsString(user);
    m_qryAcesso->paramByName(QStringLiteral("FORMULARIO")).setAsString(form.toUpper());
    m_qryAcesso->open();
    const bool allowed = !m_qryAcesso->eof();
    m_qryAcesso->close();
    return allowed;
}

// ---- search --------------------------------------------------------------------------------------------

QStringList TfrmCpoBusca::SplitByDelimiter(const QString& text, const QString& delimiter)
{
    QStringList parts;
    // An empty delimiter gives the whole text as one part.
    if (delimiter.isEmpty()) return {text};
    int from = 0;
    for (;;) {
        const int at = text.indexOf(delimiter, from);
        if (at < 0) break;
        // Empty parts between two delimiters are kept, but an empty tail is dropped: "A UNION B
        // UNION " splits into "A " and " B ".
        parts << text.mid(from, at - from);
        from = at + delimiter.size();
    }
    const QString rest = text.mid(from);
    if (!rest.isEmpty()) parts << rest;
    return parts;
}

QString TfrmCpoBusca::whereFor(const QString& part) const
{
    // A part that already has "WHERE " (case and trailing space as written) gets nothing more, and
    // the condition is joined to its own WHERE by AND.
    if (part.contains(QStringLiteral("WHERE "))) return QString();
    if (!FWhere.isEmpty()) return QStringLiteral("WHERE ") + FWhere.join(QStringLiteral("\r\n"));
    // "WHERE 1 = 1" lets the condition, which always starts with AND, follow even when there is no
    // other filter.
    return QStringLiteral("WHERE 1 = 1");
}

QString TfrmCpoBusca::LikeParam(const TVZDatabase* db, const QString& name, int length)
{
    // Without a database the parameter is written as ":NAME"; with one, the server decides how a
    // text parameter of that length is written.
    return db ? db->server().textParam(name, length) : QLatin1Char(':') + name;
}

QString TfrmCpoBusca::conditionFor(bool* hasCondition, int patternLength) const
{
    // There is a condition only when the edit holds non-blank text and the key is not a masked
    // field; the caller passes the pattern length, not the text.
    const QString k = CbChave->currentText();
    *hasCondition = !EdtBusca->text().trimmed().isEmpty() && !campoMascarado(k);
    if (!*hasCondition) return QString();
    TVZDatabase* db = m_qryBusca->Database();
    const QString p = LikeParam(db, kTexto, patternLength) + QStringLiteral(" ESCAPE '") +
                      QChar(text::kLikeEscape) + QLatin1Char('\'');
    // Servers that allow LIKE on any type compare UPPER(field) directly; the rest below convert
    // the field to text first.
    if (!db || !db->server().likeTextOnly) return QStringLiteral("AND UPPER(%1) LIKE %2").arg(k, p);
    const QString type = CbDataTypes->currentText();
    const FieldType t = data::fieldTypeFromName(type);
    if (data::isStringType(t) || data::isMemoType(t))
        return QStringLiteral("AND UPPER(%1) LIKE %2").arg(k, p);
    // A date field is compared as DD/MM/YYYY text, so typing "05/03" under Iniciando matches every
    // date of that day and month whose text starts that way.
    if (isDateTypeName(type)) return QStringLiteral("AND to_char(%1,'DD/MM/YYYY') LIKE %2").arg(k, p);
    return QStringLiteral("AND UPPER(CAST(%1 AS TEXT)) LIKE %2").arg(k, p);
}

void TfrmCpoBusca::RunSearch(const QStringList& statement, const QString& sortField,
                             const QString& searchText)
{
    TVZQuery& q = *m_qryBusca;
    try {
        q.setFiltered(false);
        q.setFilter(QString());
        // What was typed is searched for as typed: its "%" and "_" are no wildcards.
        const QString literal = text::likeLiteral(searchText);
        // CbTipo index 1 is "Contendo" and wraps the text in %; index 0, "Iniciando", only adds a
        // trailing %: "ANA" gives "ANA%" or "%ANA%".
        const QString pattern = CbTipo->currentIndex() == 1 ? QLatin1Char('%') + literal + QLatin1Char('%')
                                                            : literal + QLatin1Char('%');
        const QString text = statement.join(QStringLiteral("\r\n"));
        // An empty statement ends the search before the grid is touched.
        if (text.trimmed().isEmpty()) return;

        bool hasCondition = false;
        const QString condition = conditionFor(&hasCondition, int(pattern.size()));

        // Re-enables the query's controls if anything below throws after they were disabled; the
        // normal path clears the flag after opening.
        struct Controls {
            TVZQuery& q;
            bool disabled = false;
            ~Controls()
            {
                if (disabled) q.enableControls();
            }
        } controls{q};

        // "UNION" is looked for with this exact case; a statement without it gets its WHERE,
        // condition and ORDER BY appended as separate lines.
        if (!text.contains(QStringLiteral("UNION"))) {
            q.close();
            q.disableControls();
            controls.disabled = true;
            q.sql().clear();
            for (const QString& l : statement) q.sql().add(l);
            const QString where = whereFor(text);
            if (!where.isEmpty()) q.sql().add(where);
            if (hasCondition) q.sql().add(condition);
            // Rows ordered by a password would tell the passwords apart.
            if (!sortField.isEmpty() && !campoMascarado(sortField))
                q.sql().add(QStringLiteral(" ORDER BY ") + sortField);
        } else {
            // A statement holding "UNION ALL" is split on "UNION ALL" only; otherwise on "UNION".
            const QString separator = text.trimmed().contains(QStringLiteral("UNION ALL"))
                                          ? QStringLiteral("UNION ALL")
                                          : QStringLiteral("UNION");
            const QStringList parts = SplitByDelimiter(text, separator);
            QStringList lines;
            for (int i = 0; i < parts.size(); ++i) {
                const QString& part = parts.at(i);
                // Each non-empty part gets its own WHERE and condition, and the separator goes
                // back between parts; no ORDER BY is added to a union.
                if (part.trimmed().isEmpty()) continue;
                lines << part;
                const QString where = whereFor(part);
                if (!where.isEmpty()) lines << where;
                if (hasCondition) lines << condition;
                if (i < parts.size() - 1) lines << separator;
            }
            q.close();
            q.setSqlText(lines.join(QStringLiteral("\r\n")));
        }
        // The pattern is bound once by parameter name after the SQL text is complete.
        if (hasCondition) q.paramByName(kTexto).setAsString(pattern);
        // Keeps the statement as sent, lines joined by LF.
        m_lastSql = q.sql().lines().join(QStringLiteral("\n"));
        q.open();
        // Controls are enabled here before the grid is rebuilt, and the flag is cleared so the
        // guard does not enable them a second time.
        if (controls.disabled) {
            controls.disabled = false;
            q.enableControls();
        }

        // The selection table is rebuilt after every search, in single and multi-select mode
        // alike.
        PrepareSelectionTable();
        rebuildColumns();
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        showSearchError(errorText(e));
    }
}

void TfrmCpoBusca::rebuildColumns()
{
    TVZQuery& q = *m_qryBusca;
    // Masks password fields before any column is made, so the grid never shows their values.
    mascaraCampos();
    // The grid is detached before its columns are cleared, then attached to the query or the
    // selection table at the end.
    DBGrid1->setDataSet(nullptr);
    DBGrid1->ClearColumns();
    const int base = FMultiCel ? 1 : 0;
    if (FMultiCel) {
        // In multi-select mode column 0 is the "Sel" check box, so data columns start at index 1.
        TVZColumn* sel = DBGrid1->AddColumn(QStringLiteral("Sel"), QStringLiteral("Sel"));
        sel->setWidth(20);
        sel->setCheckBox(true);
        sel->setValueChecked(QStringLiteral("True"));
        sel->setValueUnChecked(QStringLiteral("False"));
        sel->setCheckAll(true);
    }
    for (int i = 0; i < q.fieldCount(); ++i) {
        if (i >= CbCaption->count())
            throw EDatabaseError(QStringLiteral("Índice de lista fora dos limites (%1)").arg(i));
        // Column i takes field i's name and caption i, relying on the captions being in field
        // order.
        DBGrid1->AddColumn(q.field(i)->fieldName(), CbCaption->itemText(i));
    }
    // The key field's column trades places with the first data column.
    const QString key = CbChave->currentText();
    for (int i = base; i < DBGrid1->ColumnCount(); ++i) {
        TVZColumn* c = DBGrid1->Column(i);
        // With fields A, B, C and key C, the first data column ends up showing C and the third
        // shows A.
        if (i == base || c->FieldName().compare(key, Qt::CaseInsensitive) != 0) continue;
        TVZColumn* first = DBGrid1->Column(base);
        const QString field = first->FieldName();
        const QString title = first->TitleCaption();
        first->setFieldName(c->FieldName());
        first->setTitleCaption(c->TitleCaption());
        c->setFieldName(field);
        c->setTitleCaption(title);
        break;
    }
    if (FMultiCel) {
        // The selection table is filled before it is attached to the grid.
        FillSelectionTable();
        DBGrid1->setDataSet(m_tbBusca.get());
    } else {
        DBGrid1->setDataSet(&q);
    }
}

int TfrmCpoBusca::tamanhoDaBusca(const data::Field& f)
{
    // A text longer than the column never matches; dates and numbers are short as text. The
    // bound pattern (escapes included) then stays well inside what a text parameter takes.
    constexpr int kCurto = 40, kLongo = 1000;
    // A text field of size 60 allows 60 characters, one of size 5000 or of unknown size 0 allows
    // 1000, memos allow 1000 and every other type 40.
    if (data::isStringType(f.dataType())) return f.size() > 0 ? std::min(f.size(), kLongo) : kLongo;
    if (data::isMemoType(f.dataType())) return kLongo;
    return kCurto;
}

void TfrmCpoBusca::limitaBusca()
{
    const QVariant tamanho = CbDataTypes->currentData();
    // The length was stored as the item data of the type combo; an entry without it allows 1000
    // characters.
    EdtBusca->setMaxLength(tamanho.isValid() ? tamanho.toInt() : 1000);
}

bool TfrmCpoBusca::campoMascarado(const QString& campo) const
{
    // A password column is masked also where the caller did not name it (a search over a whole
    // table, such as a report parameter's "SELECT * FROM REPRESEN").
    const QString nome = campo.trimmed();
    // The name is compared trimmed; an explicit entry in FMascarados matches whole and case-blind,
    // while "SENHA" and "PASSWORD" match anywhere in it, so "USU_SENHA" is masked too.
    return FMascarados.contains(nome, Qt::CaseInsensitive) ||
           nome.contains(QLatin1String("SENHA"), Qt::CaseInsensitive) ||
           nome.contains(QLatin1String("PASSWORD"), Qt::CaseInsensitive);
}

// A masked field (a password) is never searched by: a prefix search would give it away letter by
// letter. Its entry stays, since the three lists run parallel to the fields, but cannot be chosen.
int TfrmCpoBusca::ocultaMascarados()
{
    // Masked entries are disabled in the model and hidden in the popup list; either step is
    // skipped if the combo uses another model or view.
    auto* modelo = qobject_cast<QStandardItemModel*>(CbCaption->model());
    auto* lista = qobject_cast<QListView*>(CbCaption->view());
    int primeiro = -1;
    for (int i = 0; i < CbCaption->count(); ++i) {
        // Masking is judged by the field name in CbChave, as CbCaption holds display titles.
        const bool mascarado = i < CbChave->count() && campoMascarado(CbChave->itemText(i));
        if (QStandardItem* item = modelo ? modelo->item(i) : nullptr) item->setEnabled(!mascarado);
        if (lista) lista->setRowHidden(i, mascarado);
        if (!mascarado && primeiro < 0) primeiro = i;
    }
    // Gives the first selectable index, or 0 when every field is masked or there are none.
    return std::max(primeiro, 0);
}

void TfrmCpoBusca::mascaraCampos()
{
    for (int i = 0; i < m_qryBusca->fieldCount(); ++i) {
        data::Field* f = m_qryBusca->field(i);
        // A field is only ever marked, never unmarked, here.
        if (campoMascarado(f->fieldName())) f->setMasked(true);
    }
}

void TfrmCpoBusca::PrepareSelectionTable()
{
    TVZQuery& q = *m_qryBusca;
    // Opens the search query if it is closed, since its fields give the table's layout.
    if (!q.active()) q.open();
    mascaraCampos(); // the selection table's fields copy the mark
    data::MemTable& tb = *m_tbBusca;
    // Rows, fields and definitions are all dropped, so the table takes the new statement's layout
    // each time.
    if (tb.active()) tb.emptyDataSet();
    tb.close();
    tb.clearFields();
    tb.fieldDefs().clear();
    tb.addFieldDef(QStringLiteral("Sel"), FieldType::ftBoolean);
    for (int i = 0; i < q.fieldCount(); ++i) {
        const data::Field* f = q.field(i);
        // The copies are made writable and optional, as plain data fields, so rows can be appended
        // and "Sel" edited in memory.
        data::FieldDef def = f->toDef();
        def.required = false;
        def.readOnly = false;
        def.kind = data::FieldKind::fkData;
        // Money fields become floats shown with two decimals.
        if (def.dataType == FieldType::ftCurrency || f->currency()) {
            def.dataType = FieldType::ftFloat;
            def.displayFormat = QStringLiteral("#,0.00");
        }
        tb.fieldDefs().push_back(def);
    }
    tb.createDataSet();
}

void TfrmCpoBusca::FillSelectionTable()
{
    TVZQuery& q = *m_qryBusca;
    data::MemTable& tb = *m_tbBusca;
    // Display updates are held while rows are copied; the guard turns them back on even if a copy
    // throws.
    tb.disableControls();
    struct Enable {
        data::MemTable& t;
        ~Enable() { t.enableControls(); }
    } enable{tb};
    const int n = q.fieldCount();
    for (q.first(); !q.eof(); q.next()) {
        std::vector<Value> row;
        row.reserve(std::size_t(n) + 1);
        // Every row starts unselected: "Sel" is false, followed by the query's values in field
        // order.
        row.emplace_back(false);
        for (int i = 0; i < n; ++i) row.push_back(q.field(i)->value());
        tb.appendRecord(row);
    }
    // Both data sets are rewound so the grid opens on the first row.
    q.first();
    tb.first();
}

// ---- typing, columns and titles -------------------------------------------------------------------------

void TfrmCpoBusca::Timer1Timer()
{
    // Compared trimmed, so adding or removing only spaces does not start a new search; the text is
    // stored as typed.
    if (EdtBusca->text().trimmed() == sTexto.trimmed()) return;
    sTexto = EdtBusca->text();
    // Multi-select mode filters the rows already in memory, while single mode queries the database
    // again.
    if (FMultiCel) filterSelection();
    else RunSearch(FSQL, CbChave->currentText(), EdtBusca->text());
}

void TfrmCpoBusca::CbCaptionChange()
{
    const int i = CbCaption->currentIndex();
    // The hidden key and type combos follow the chosen caption by index, and the edit's length
    // limit follows the type.
    CbChave->setCurrentIndex(i);
    CbDataTypes->setCurrentIndex(i);
    limitaBusca();
    if (FMultiCel) {
        // In multi-select mode the chosen field's column moves to index 1, right after "Sel".
        if (TVZColumn* c = DBGrid1->GetColumn(CbCaption->currentText())) c->setIndex(1);
    }
    // A new field choice searches again at once.
    imgConsultaClick();
}

void TfrmCpoBusca::imgConsultaClick()
{
    if (FMultiCel) filterSelection();
    else RunSearch(FSQL, CbChave->currentText(), EdtBusca->text());
}

void TfrmCpoBusca::DBGrid1TitleClick(TVZColumn* column)
{
    // In multi-select mode a title click only refilters, and the rows keep their order.
    if (!column) return;
    if (FMultiCel) {
        filterSelection();
        return;
    }
    // The grid still uses the clicked column after this handler: the columns are rebuilt after.
    const QString field = column->FieldName();
    if (campoMascarado(field)) return; // the order of the rows would tell passwords apart
    QTimer::singleShot(0, this, [this, field] { RunSearch(FSQL, field, EdtBusca->text()); });
}

void TfrmCpoBusca::filterSelection()
{
    data::MemTable& tb = *m_tbBusca;
    // Does nothing before the selection table exists.
    if (!tb.active()) return;
    const QString k = CbChave->currentText();
    try {
        // A masked key, or one the table lacks, gives no field; the typed text is then cleared and
        // no filter is applied.
        const data::Field* f = campoMascarado(k) ? nullptr : tb.findField(k);
        // The table is ordered by the key field.
        if (f) tb.setIndexFieldNames(k);
        tb.setFiltered(false);
        tb.setFilter(QString());
        const QString text = EdtBusca->text();
        // With an empty edit the filter is empty, so every row shows.
        if (!text.isEmpty()) {
            if (f) {
                const FieldType t = f->dataType();
                QString expr;
                if (t == FieldType::ftDate || t == FieldType::ftDateTime || t == FieldType::ftTimeStamp) {
                    QDate d;
                    // A text that does not parse as a date gives "1 = 0", which hides every row
                    // rather than failing.
                    expr = text::tryStrToDate(text.trimmed(), d)
                               ? QStringLiteral("%1 = '%2'").arg(k, text::dateToStr(d))
                               : QStringLiteral("1 = 0");
                } else if (data::isIntegerType(t) || data::isFloatType(t)) {
                    double v = 0;
                    // A number that parses is put into the filter as typed and trimmed; anything
                    // else hides every row.
                    expr = text::tryStrToFloat(text.trimmed(), v) ? k + QStringLiteral(" = ") + text.trimmed()
                                                                  : QStringLiteral("1 = 0");
                } else {
                    const QString literal = text::likeLiteral(text);
                    QString pattern = CbTipo->currentIndex() == 1
                                          ? QLatin1Char('%') + literal + QLatin1Char('%')
                                          : literal + QLatin1Char('%');
                    // Quotes are doubled so the pattern stays one literal inside the filter
                    // expression.
                    pattern.replace(QLatin1Char('\''), QStringLiteral("''"));
                    expr = QStringLiteral("UPPER(%1) LIKE '%2' ESCAPE '%3'")
                               .arg(k, pattern, QChar(text::kLikeEscape));
                }
                tb.setFilter(expr);
            } else {
                tb.setFilter(QString());
                EdtBusca->clear();
            }
        }
        tb.setFiltered(true);
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        showSearchError(errorText(e));
    }
}

// ---- choosing ------------------------------------------------------------------------------------------------

void TfrmCpoBusca::DBGrid1DblClick()
{
    // In multi-select mode the current row is marked before confirming, so a double click both
    // selects and closes.
    if (FMultiCel) {
        data::MemTable& tb = *m_tbBusca;
        try {
            if (tb.active() && !tb.isEmpty()) {
                tb.edit();
                tb.fieldByName(QStringLiteral("Sel"))->setAsBoolean(true);
                tb.post();
            }
        } catch (const std::exception& e) {
            // On failure the edit is undone, the error shown, and the dialog stays open.
            if (tb.state() != data::DataSetState::dsBrowse) tb.cancel();
            ui::Dialogs().error(ui::ApplicationTitle(), errorText(e), this);
            return;
        }
    }
    BitBtn2Click();
}

void TfrmCpoBusca::BitBtn2Click()
{
    try {
        data::DataSet* ds = DBGrid1->DataSet();
        // The key value is read from whatever the grid shows, the query or the selection table,
        // and looked up in the caller's table by vChave.
        if (FTable && ds && ds->active()) FTable->locate(vChave, ds->fieldByName(vChave)->value());
    } catch (const std::exception& e) {
        ui::Dialogs().error(ui::ApplicationTitle(), errorText(e), this);
        return;
    }
    // The close callback runs before the timer stops and the dialog is accepted.
    if (EOnFecha) EOnFecha(fPesquisa);
    Timer1->stop();
    accept();
}

void TfrmCpoBusca::BitBtn3Click()
{
    // The timer is stopped first so no search fires while the dialog closes.
    Timer1->stop();
    reject();
}

QString TfrmCpoBusca::ListaSelecao(const QString& Campo)
{
    data::MemTable& tb = *m_tbBusca;
    // The filter is turned off so rows marked and then hidden by a filter are still listed.
    tb.setFiltered(false);
    const int sel = tb.fieldByName(QStringLiteral("Sel"))->index();
    const int fi = tb.fieldByName(Campo)->index();
    QStringList quoted;
    for (const data::Bookmark b : tb.viewSnapshot()) {
        if (!tb.valueAt(b, sel).toBool()) continue;
        // Values are taken as text from each bookmark, in the table's view order.
        QString v = tb.textAt(b, fi, false);
        // Quotes inside a value are doubled: the list goes into the caller's statement.
        v.replace(QLatin1Char('\''), QStringLiteral("''"));
        quoted << QLatin1Char('\'') + v + QLatin1Char('\'');
    }
    QString s = quoted.join(QLatin1Char(','));
    // The outer quotes are left off: values A and B'C give A','B''C, and a single value X gives
    // just X.
    if (s.size() >= 2) s = s.mid(1, s.size() - 2);
    return s;
}

// ---- "Incluir novo" ---------------------------------------------------------------------------------------------

void TfrmCpoBusca::ImgCadastraClick()
{
    // The dialog is rejected once the form has been opened, or after its error message has been
    // shown.
    OpenRegistrationForm(vbpl, vForm);
    Timer1->stop();
    reject();
}

void TfrmCpoBusca::OpenRegistrationForm(const QString& bpl, const QString& form)
{
    // A blank package name skips loading; a failed load is shown and no form is created.
    if (!bpl.trimmed().isEmpty()) {
        try {
            if (PackageLoader) PackageLoader(bpl);
        } catch (const std::exception& e) {
            ui::Dialogs().error(ui::ApplicationTitle(), errorText(e), this);
            return;
        }
    }
    QWidget* w = nullptr;
    try {
        // A missing factory, or one that finds no class, leaves the widget null and leads to the
        // not-found message below.
        w = FormFactory ? FormFactory(form) : nullptr;
    } catch (const std::exception& e) {
        ui::Dialogs().error(QStringLiteral("Erro"),
                            QStringLiteral("Não foi possível carregar Tela!\n") + errorText(e), this);
        return;
    }
    if (!w) {
        ui::Dialogs().error(QStringLiteral("Erro"),
                            QStringLiteral("Não foi possível encontrar a classe da Tela!"), this);
        return;
    }
    try {
        // The new form stays above other windows and takes the dialog's place and size.
        w->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        w->setGeometry(geometry());
        RestyleForm(w);
        w->show();
    } catch (const std::exception& e) {
        // A form that fails while being styled or shown is deleted here.
        delete w;
        ui::Dialogs().error(QStringLiteral("Erro"),
                            QStringLiteral("Não foi possível carregar Tela!\n") + errorText(e), this);
    }
}

void TfrmCpoBusca::RestyleForm(QWidget* form)
{
    // A null form is ignored.
    if (!form) return;
    QPalette pal = form->palette();
    pal.setColor(QPalette::Window, Qt::white);
    form->setPalette(pal);
    form->setAutoFillBackground(true);

    const QString tahoma = QStringLiteral("Tahoma");
    const QColor color = fontColor();
    // Icon index 0, a negative index or one past the image list means no icon, and any old icon is
    // removed first.
    auto glyph = [this](QAbstractButton* b, int index) {
        b->setIcon(QIcon());
        if (index != 0 && index >= 0 && index < ImageListIcones.size()) b->setIcon(ImageListIcones.at(index));
    };
    // Buttons are enabled only for tags 1, 2, 5, 7, 10 and 11; every other tag disables them.
    auto enabledByTag = [](int tag) {
        return tag == 1 || tag == 2 || tag == 5 || tag == 7 || tag == 10 || tag == 11;
    };
    // Drops bold, italic, underline and strike-out and sets the shared family and colour.
    auto plainFont = [&](QWidget* w) {
        QFont f = w->font();
        f.setBold(false);
        f.setItalic(false);
        f.setUnderline(false);
        f.setStrikeOut(false);
        f.setFamily(tahoma);
        w->setFont(f);
        setFontColor(w, color);
    };

    static const QStringList fontOnly = {
        QStringLiteral("TLabel"),       QStringLiteral("TEdit"),
        QStringLiteral("TDBEdit"),      QStringLiteral("TDBText"),
        QStringLiteral("TComboBox"),    QStringLiteral("TDBComboBox"),
        QStringLiteral("TMemo"),        QStringLiteral("TDBMemo"),
        QStringLiteral("TRadioGroup"),  QStringLiteral("TDBRadioGroup"),
        QStringLiteral("TCheckBox"),    QStringLiteral("TDBCheckBox"),
        QStringLiteral("TGroupBox"),    QStringLiteral("TTabSheet"),
        QStringLiteral("TPageControl"), QStringLiteral("TVZEditGridPesquisa")};

    // Every descendant widget is visited, not only direct children.
    for (QWidget* w : form->findChildren<QWidget*>()) {
        const QString cls = restyleClass(w);
        if (cls.isEmpty()) continue;
        // The tag comes from the "tag" property and is 0 when it is not set.
        const int tag = w->property("tag").toInt();
        if (cls == QLatin1String("TBitBtn")) {
            auto* b = qobject_cast<QAbstractButton*>(w);
            plainFont(w);
            if (b) glyph(b, tag);
            w->setEnabled(enabledByTag(tag));
        } else if (cls == QLatin1String("TSpeedButton") || cls == QLatin1String("TPesquisa")) {
            auto* b = qobject_cast<QAbstractButton*>(w);
            // Only tool buttons narrower than 30 pixels are made flat.
            if (auto* tb = qobject_cast<QToolButton*>(w); tb && w->width() < 30) tb->setAutoRaise(true);
            plainFont(w);
            if (cls == QLatin1String("TPesquisa")) {
                // TPesquisa buttons always get icon 40 and keep their enabled state; other speed
                // buttons take the icon and enabled state from their tag.
                if (b) glyph(b, 40);
            } else {
                if (b) glyph(b, tag);
                w->setEnabled(enabledByTag(tag));
            }
        } else if (fontOnly.contains(cls)) {
            setFontName(w, tahoma);
            setFontColor(w, color);
        } else if (cls == QLatin1String("TStringGrid")) {
            setFontName(w, tahoma);
            setFontColor(w, color);
            if (auto* fr = qobject_cast<QFrame*>(w)) fr->setFrameShadow(QFrame::Plain);
        } else if (cls == QLatin1String("TDBGrid") || cls == QLatin1String("TVZDBGrid")) {
            setFontName(w, tahoma);
            setFontColor(w, color);
            if (auto* fr = qobject_cast<QFrame*>(w)) {
                fr->setFrameShadow(QFrame::Plain);
                fr->setFrameShape(QFrame::NoFrame);
            }
            if (cls == QLatin1String("TVZDBGrid")) {
                if (auto* v = qobject_cast<QTableView*>(w)) {
                    // The VZ grid's header is restyled as well, as it is its own widget.
                    setFontName(v->horizontalHeader(), tahoma);
                    setFontColor(v->horizontalHeader(), color);
                }
            }
        }
    }
    // Pending events are processed so the restyled form is drawn before control returns.
    QCoreApplication::processEvents();
}

// ---- errors --------------------------------------------------------------------------------------------------------

void TfrmCpoBusca::showSearchError(const QString& message)
{
    // The error is shown under the dialog's current title, which may come from PESQUISA_DESC.
    ui::Dialogs().messageBox(this, windowTitle(),
                             QStringLiteral("A Consulta não pode ser executada.\r\r") + message +
                                 QStringLiteral("\n") + message,
                             ui::DlgIcon::Error, QMessageBox::Ok, QMessageBox::Ok);
}

} // namespace vz
