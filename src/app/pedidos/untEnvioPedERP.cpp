/*
 * Lists the open orders of the configuration database in a grid, with a tick per row and totals of
 * the ticked rows, and sends them to the ERP either by hand or from a timer-driven monitor. The
 * constructor builds the widgets and the in-memory table CDSPedidos, whose tick field drives the
 * totals, then FormCreate loads the companies and the first list. LoadOrders reads the next batch
 * number, the default block code and the open orders, then looks up each row's ERP number,
 * connecting again once when a connection is lost. Both ways of sending gather rows with
 * PedidosDaGrade, pass them to TEnvioPedidosERP::Envia with NrLote, record the result with
 * GuardaEnviados and then read the list again. The state shared across runs is the unmarked orders
 * and their batch, the set of orders sent here, the last refusal told by the monitor and the
 * FMonitorando flag.
 */
#include "untEnvioPedERP.h"

#include "app/AppServices.h"
#include "app/DMConfigTelas.h"
#include "app/FormRegistry.h"
#include "app/TrayNotifier.h"
#include "datamodule/UntDMConfig.h"
#include "platform/text/DelphiConv.h"
#include "platform/text/Exceptions.h"
#include "platform/ui/Dialogs.h"

#include <QDebug>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMdiSubWindow>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace vz::app {

using data::Field;
using data::FieldType;

namespace {

// Title of the confirmation boxes for sending and deleting; the other boxes use the screen's
// caption.
const QString kTituloEnvio = QStringLiteral("Envio de Pedidos");

// While the monitor runs, what the data module would show in a box becomes a balloon and a
// question is answered No: nothing waits for a user.
class TMonitorUI : public IDMUserInterface {
public:
    // Installs itself as the data module's interface as soon as it is built, and the destructor
    // puts the previous one back, so its lifetime is exactly the span in which boxes become
    // balloons.
    TMonitorUI(IDMUserInterface& anterior, std::function<void(const QString&)> balao)
        : m_anterior(anterior), m_balao(std::move(balao))
    {
        SetDMUserInterface(this);
    }
    ~TMonitorUI() override { SetDMUserInterface(&m_anterior); }
    TMonitorUI(const TMonitorUI&) = delete;
    TMonitorUI& operator=(const TMonitorUI&) = delete;

    // A plain message and a message box both become the same balloon; the icon is ignored.
    void ShowMessage(const QString& text) override { m_balao(text); }
    void MessageBox(const QString&, const QString& text, MsgIcon) override { m_balao(text); }
    bool Question(const QString&, const QString& text) override
    {
        // The question is shown as a balloon and then answered No, so any step that asks before
        // going on is skipped.
        m_balao(text);
        return false;
    }
    // The busy cursor still goes to the previous interface, while event processing is skipped
    // during the run.
    void SetBusy(bool busy) override { m_anterior.SetBusy(busy); }
    void ProcessEvents() override {}

private:
    IDMUserInterface& m_anterior;
    std::function<void(const QString&)> m_balao;
};

// Used by the catch-all handlers, where only the exception_ptr is at hand.
QString textoDoErro(std::exception_ptr e)
{
    return ExceptionMessage(e);
}

// Reads the edit's text as dd/MM/yyyy at midnight, e.g. "05/03/2024" gives 5 March 2024 00:00. An
// unparsable text gives the zero date only when the edit reports SemData; otherwise the edit's
// refusal text is thrown.
QDateTime dataDoEdit(const TVZDateEdit* edit)
{
    const QString t = edit->text();
    const QDate d = QDate::fromString(t, QStringLiteral("dd/MM/yyyy"));
    if (d.isValid()) return QDateTime(d, QTime(0, 0));
    if (edit->SemData()) return QDateTime(text::dateZero(), QTime(0, 0));
    // Never today in place of a mistyped date: the list would show other orders than asked for.
    throw Exception(edit->RecusaDigitada());
}

// While it lives the grid's rows change without a total summed per tick and without a repaint per
// row; at its end a row left being added or changed is dropped and both come back.
class SemTotaisPorLinha {
public:
    // Members are initialised in declaration order, so m_sel exists before its handler is copied
    // into m_aoMudar; the handler is then cleared and the controls disabled.
    explicit SemTotaisPorLinha(data::MemTable& ds)
        : m_ds(ds), m_sel(ds.fieldByName(QStringLiteral("IdSelecionado"))), m_aoMudar(m_sel->onChange)
    {
        m_sel->onChange = nullptr;
        m_ds.disableControls();
    }
    ~SemTotaisPorLinha()
    {
        // A pending row is cancelled while the tick handler is still off, so dropping it sums no
        // totals.
        if (m_ds.state() == data::DataSetState::dsInsert || m_ds.state() == data::DataSetState::dsEdit)
            m_ds.cancel();
        m_sel->onChange = m_aoMudar;
        m_ds.enableControls();
    }
    SemTotaisPorLinha(const SemTotaisPorLinha&) = delete;
    SemTotaisPorLinha& operator=(const SemTotaisPorLinha&) = delete;

private:
    data::MemTable& m_ds;
    Field* m_sel;
    Field::NotifyEvent m_aoMudar;
};

} // namespace

// ---- construction ---------------------------------------------------------------------------------------

TfmEnvioPedERP::TfmEnvioPedERP(QWidget* parent) : TForm(parent, ui::TFormStyle::fsMDIChild)
{
    // The object name and caption are set before the components are built.
    setName(QStringLiteral("fmEnvioPedERP"));
    setCaption(QStringLiteral("Envio de pedidos para o ERP"));
    CriaComponentes();
    // On close the form asks to be freed (caFree), and on each show its MDI window is maximised.
    OnClose = [this](QObject* s, ui::TCloseAction& a) { FormClose(s, a); };
    OnShow = [this](QObject*) {
        if (QMdiSubWindow* sub = MdiSubWindow(); sub && !sub->isMaximized()) sub->showMaximized();
    };
    // If FormCreate throws, the destructor never runs and the grid would be deleted by QObject
    // only after the members, among them CDSPedidos, are gone; so it is deleted here, before them,
    // and the error goes on.
    try {
        FormCreate();
    } catch (...) {
        delete DBGPadrao;
        DBGPadrao = nullptr;
        throw;
    }
}

TfmEnvioPedERP::~TfmEnvioPedERP()
{
    // Stopping the timer first means no timeout can reach a half-destroyed screen.
    if (tmMonitora) tmMonitora->stop();
    // The grid goes before the list it shows.
    delete DBGPadrao;
    DBGPadrao = nullptr;
    // The list owns the TEmpresas that CarregaEmpresas allocates. FormClose may already have
    // emptied it, in which case this deletes nothing.
    qDeleteAll(oLstEmpresas);
    oLstEmpresas.clear();
}

void TfmEnvioPedERP::CriaComponentes()
{
    // The order matters. The table exists before the grid is bound to it, the total edits exist
    // before MostraTotais writes them, and LigaEventos runs last because it connects widgets and
    // the timer created above.
    auto* raiz = new QVBoxLayout(this);

    // Filters and actions.
    auto* topo = new QWidget(this);
    topo->setObjectName(QStringLiteral("pnlTopo"));
    auto* g = new QGridLayout(topo);
    CriaRecebimento(topo, g);
    CriaLinhasDeBusca(topo, g);
    CriaEmpresaEAcoes(topo, g);
    raiz->addWidget(topo);

    // The order list.
    CriaCDSPedidos();
    CriaGradePedidos();
    raiz->addWidget(DBGPadrao, 1);

    raiz->addWidget(CriaTotais());
    MostraTotais();

    QryPedidoERP.setName(QStringLiteral("QryPedidoERP"));
    tmMonitora = new QTimer(this);
    tmMonitora->setObjectName(QStringLiteral("tmMonitora"));
    // The monitor timer is only configured here; CbMonitoraClick starts and stops it.
    tmMonitora->setInterval(IntervaloMonitor);

    LigaEventos();
}

// The order-date range.
void TfmEnvioPedERP::CriaRecebimento(QWidget* topo, QGridLayout* g)
{
    GbRecebimento = new QGroupBox(QStringLiteral("Recebimento"), topo);
    auto* gr = new QGridLayout(GbRecebimento);
    EdtEmiIni = new TVZDateEdit(GbRecebimento);
    EdtEmiIni->setObjectName(QStringLiteral("EdtEmiIni"));
    // A wide default range (2000-01-01 to 2050-12-31), so the first list is not limited by date.
    EdtEmiIni->SetDate(QDate(2000, 1, 1));
    EdtEmiFim = new TVZDateEdit(GbRecebimento);
    EdtEmiFim->setObjectName(QStringLiteral("EdtEmiFim"));
    EdtEmiFim->SetDate(QDate(2050, 12, 31));
    auto* de = new QLabel(QStringLiteral("De"), GbRecebimento);
    de->setBuddy(EdtEmiIni);
    gr->addWidget(de, 0, 0);
    gr->addWidget(EdtEmiIni, 0, 1);
    auto* ate = new QLabel(QStringLiteral("Até"), GbRecebimento);
    ate->setBuddy(EdtEmiFim);
    gr->addWidget(ate, 0, 2);
    gr->addWidget(EdtEmiFim, 0, 3);
    // The date group takes rows 0 and 1 of column 0, beside the three search rows of column 1.
    g->addWidget(GbRecebimento, 0, 0, 2, 1);
}

// Representative, customer and collection: a label, the code (not for the collection), the search
// button and the description.
void TfmEnvioPedERP::CriaLinhasDeBusca(QWidget* topo, QGridLayout* g)
{
    // Builds one search row and returns its layout so the caller can add widgets to it. The code
    // edit is created and assigned only when nomeCod is not empty, so the collection row leaves
    // semCodigo null.
    auto linha = [&](int row, const QString& rotulo, QLineEdit*& codigo, TPesquisa*& botao,
                     QLineEdit*& descricao, const QString& nomeCod, const QString& nomeBotao,
                     const QString& nomeDesc) {
        auto* w = new QWidget(topo);
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(new QLabel(rotulo, w));
        if (!nomeCod.isEmpty()) {
            codigo = new QLineEdit(w);
            codigo->setObjectName(nomeCod);
            // Five characters, the width of the CODREP and CODCLI fields of CDSPedidos.
            codigo->setMaxLength(5);
            codigo->setFixedWidth(60);
            h->addWidget(codigo);
        }
        botao = new TPesquisa(w);
        botao->setObjectName(nomeBotao);
        botao->setBuscaTipo(1);
        h->addWidget(botao);
        descricao = new QLineEdit(w);
        descricao->setObjectName(nomeDesc);
        // The description edit is disabled: it is filled by the lookups or by the search, not
        // typed.
        descricao->setEnabled(false);
        h->addWidget(descricao, 1);
        g->addWidget(w, row, 1);
        return h;
    };
    linha(0, QStringLiteral("Representante"), edtCodRepres, PqRepres, edtDescRepres,
          QStringLiteral("edtCodRepres"), QStringLiteral("PqRepres"), QStringLiteral("edtDescRepres"));
    linha(1, QStringLiteral("Cliente"), edtCodCliente, PqCliente, edtDescCliente,
          QStringLiteral("edtCodCliente"), QStringLiteral("PqCliente"), QStringLiteral("edtDescCliente"));
    QLineEdit* semCodigo = nullptr;
    // For the collection, the disabled "description" edit edtCodColecoes holds the list of chosen
    // codes that the order query filters on; the search appends to it and SpeedButton1 clears it.
    QHBoxLayout* hCol = linha(2, QStringLiteral("Coleção"), semCodigo, PqColecoes, edtCodColecoes, QString(),
                              QStringLiteral("PqColecoes"), QStringLiteral("edtCodColecoes"));
    SpeedButton1 = new QToolButton(edtCodColecoes->parentWidget());
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("X"));
    hCol->addWidget(SpeedButton1);
}

// The company and batch, then the actions and the progress bar.
void TfmEnvioPedERP::CriaEmpresaEAcoes(QWidget* topo, QGridLayout* g)
{
    auto* wEmp = new QWidget(topo);
    auto* hEmp = new QHBoxLayout(wEmp);
    hEmp->setContentsMargins(0, 0, 0, 0);
    hEmp->addWidget(new QLabel(QStringLiteral("Empresa"), wEmp));
    CBEmpresa = new QComboBox(wEmp);
    CBEmpresa->setObjectName(QStringLiteral("CBEmpresa"));
    hEmp->addWidget(CBEmpresa, 1);
    LbLote = new QLabel(QStringLiteral("Lote: "), wEmp);
    LbLote->setObjectName(QStringLiteral("LbLote"));
    hEmp->addWidget(LbLote);
    g->addWidget(wEmp, 2, 0);

    auto* wAcoes = new QWidget(topo);
    auto* hAc = new QHBoxLayout(wAcoes);
    hAc->setContentsMargins(0, 0, 0, 0);
    CbMonitora = new QCheckBox(QStringLiteral("Monitorar"), wAcoes);
    CbMonitora->setObjectName(QStringLiteral("CbMonitora"));
    cbTransmitido = new QCheckBox(QStringLiteral("Transmitido"), wAcoes);
    cbTransmitido->setObjectName(QStringLiteral("cbTransmitido"));
    BtConsultaPed = new QPushButton(QStringLiteral("&Consultar"), wAcoes);
    BtConsultaPed->setObjectName(QStringLiteral("BtConsultaPed"));
    btnSincronizar = new QPushButton(QStringLiteral("&Enviar"), wAcoes);
    btnSincronizar->setObjectName(QStringLiteral("btnSincronizar"));
    BtnExcluir = new QPushButton(QStringLiteral("E&xcluir"), wAcoes);
    BtnExcluir->setObjectName(QStringLiteral("BtnExcluir"));
    btnFechar = new QPushButton(QStringLiteral("&Fechar"), wAcoes);
    btnFechar->setObjectName(QStringLiteral("btnFechar"));
    ProgressBar = new QProgressBar(wAcoes);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setValue(0);
    // The action widgets are added in this order, left to right, before the progress bar takes the
    // rest of the width.
    for (QWidget* w : std::initializer_list<QWidget*>{CbMonitora, cbTransmitido, BtConsultaPed,
                                                      btnSincronizar, BtnExcluir, btnFechar})
        hAc->addWidget(w);
    hAc->addWidget(ProgressBar, 1);
    // The action row spans both grid columns, below the company row.
    g->addWidget(wAcoes, 3, 0, 1, 2);
}

// The grid of CDSPedidos: read-only but for the tick column.
void TfmEnvioPedERP::CriaGradePedidos()
{
    DBGPadrao = new TVZDBGrid(this);
    DBGPadrao->setObjectName(QStringLiteral("DBGPadrao"));
    DBGPadrao->setTituloAutomatico(false);
    DBGPadrao->setZebrado(false);
    DBGPadrao->setDestacarLinha(false);
    DBGPadrao->setOrdenacao(false);
    DBGPadrao->setExporta(true);
    // dgEditing is added so that cells can be edited at all; each column is then made read-only
    // except the tick.
    DBGPadrao->setOptions(DBGPadrao->Options() | dgEditing);
    for (const char* nome : {"IdSelecionado", "PED_NUME", "PED_ERP", "PED_DTCA", "PED_DTEM", "PED_DTFAT",
                             "PED_DTEN", "REP_NOME", "CODCLI", "CLI_NOME", "PED_OBSE", "QTDTOTAL",
                             "VLLIQUIDO", "VLBRUTO", "DSBLOQUEIO", "PED_CONP", "DSCOLECAO"}) {
        TVZColumn* c = DBGPadrao->AddColumn(QString::fromLatin1(nome));
        c->setReadOnly(true);
    }
    TVZColumn* sel = DBGPadrao->GetColumn(QStringLiteral("IdSelecionado"));
    sel->setCheckBox(true);
    // The tick writes "S" or "N", the values UpdateTotals and the send filter compare against.
    sel->setValueChecked(QStringLiteral("S"));
    sel->setValueUnChecked(QStringLiteral("N"));
    sel->setReadOnly(false);
    DBGPadrao->GetColumn(QStringLiteral("PED_ERP"))->setTitleCaption(QStringLiteral("Pedido ERP"));
    DBGPadrao->GetColumn(QStringLiteral("DSCOLECAO"))->setTitleCaption(QStringLiteral("Coleção/Grupo"));
    TVZColumn* obs = DBGPadrao->GetColumn(QStringLiteral("PED_OBSE"));
    obs->setTitleCaption(QStringLiteral("Observação"));
    obs->setWidth(350);
    // The event filter routes the grid's focus in and out to DBGPadraoEnter and DBGPadraoExit.
    DBGPadrao->setDataSet(&CDSPedidos);
    DBGPadrao->installEventFilter(this);
}

// Totals of the ticked orders.
QWidget* TfmEnvioPedERP::CriaTotais()
{
    auto* totais = new QWidget(this);
    totais->setObjectName(QStringLiteral("pnlTotais"));
    auto* ht = new QHBoxLayout(totais);
    auto total = [&](const QString& rotulo, const QString& nome) {
        ht->addWidget(new QLabel(rotulo, totais));
        auto* e = new QLineEdit(totais);
        e->setObjectName(nome);
        e->setReadOnly(true);
        e->setAlignment(Qt::AlignRight);
        ht->addWidget(e);
        return e;
    };
    // The three totals shown left to right: quantity, gross value, net value.
    EdtTotQtde = total(QStringLiteral("Quantidade"), QStringLiteral("EdtTotQtde"));
    EdtValBruto = total(QStringLiteral("Valor Bruto"), QStringLiteral("EdtValBruto"));
    EdtTotVal = total(QStringLiteral("Valor Líquido"), QStringLiteral("EdtTotVal"));
    ht->addStretch(1);
    return totais;
}

void TfmEnvioPedERP::LigaEventos()
{
    // The buttons' handlers are wrapped in Guarded, while the timer's handler is left unwrapped.
    connect(btnSincronizar, &QPushButton::clicked, this, Guarded([this] { btnSincronizarClick(); }));
    connect(btnFechar, &QPushButton::clicked, this, Guarded([this] { btnFecharClick(); }));
    connect(BtConsultaPed, &QPushButton::clicked, this, Guarded([this] { BtConsultaPedClick(); }));
    connect(BtnExcluir, &QPushButton::clicked, this, Guarded([this] { BtnExcluirClick(); }));
    // toggled fires on setChecked from code as well, which is why CbMonitoraClick blocks the
    // signal when it unticks the box itself.
    connect(CbMonitora, &QCheckBox::toggled, this, Guarded([this] { CbMonitoraClick(); }));
    // The monitor guards itself.
    connect(tmMonitora, &QTimer::timeout, this, [this] { tmMonitoraTimer(); });
    // activated passes the combo index, and the index lines up with oLstEmpresas.
    connect(CBEmpresa, qOverload<int>(&QComboBox::activated), this,
            [this](int i) { GuardedCall([&] { CBEmpresaCloseUp(i); }); });
    connect(SpeedButton1, &QToolButton::clicked, this, Guarded([this] { SpeedButton1Click(); }));
    // textChanged fires on every keystroke and also on setText from a search, so each change looks
    // the description up again.
    connect(edtCodRepres, &QLineEdit::textChanged, this, Guarded([this] { edtCodRepresChange(); }));
    connect(edtCodCliente, &QLineEdit::textChanged, this, Guarded([this] { edtCodClienteChange(); }));
    PqRepres->OnFechaPesquisa = [this](QObject* s) { PqRepresFechaPesquisa(s); };
    PqCliente->OnFechaPesquisa = [this](QObject* s) { PqClienteFechaPesquisa(s); };
    PqColecoes->OnFechaPesquisa = [this](QObject* s) { PqColecoesFechaPesquisa(s); };
}

void TfmEnvioPedERP::CriaCDSPedidos()
{
    CDSPedidos.setName(QStringLiteral("CDSPedidos"));
    struct Def {
        const char* nome;
        const char* rotulo;
        FieldType tipo;
        int tamanho;
        bool visivel;
    };
    // Dates and floats take size 0. The hidden BLOQUEIO, CODREP, CLICONFIG and CLI_CNPJ are
    // carried only so that PedidosDaGrade can build each TPedidoEnvio.
    const Def defs[] = {
        {"IdSelecionado", "Sel.", FieldType::ftString, 1, true},
        {"PED_NUME", "Pedido", FieldType::ftString, 5, true},
        {"PED_DTCA", "Data", FieldType::ftDate, 0, true},
        {"PED_DTEM", "Emissão", FieldType::ftDate, 0, true},
        {"PED_DTFAT", "Pagamento", FieldType::ftDate, 0, true},
        {"PED_DTEN", "Entrega", FieldType::ftDate, 0, true},
        {"REP_NOME", "Representante", FieldType::ftString, 100, true},
        {"CODCLI", "Código", FieldType::ftString, 5, true},
        {"CLI_NOME", "Cliente", FieldType::ftString, 100, true},
        {"QTDTOTAL", "Qtd.", FieldType::ftFloat, 0, true},
        {"VLLIQUIDO", "Vlr. Líquido", FieldType::ftFloat, 0, true},
        {"VLBRUTO", "Vlr. Total", FieldType::ftCurrency, 0, true},
        {"DSBLOQUEIO", "Situação", FieldType::ftString, 31, true},
        {"PED_CONP", "Condição Pagto.", FieldType::ftString, 36, true},
        {"DSCOLECAO", "", FieldType::ftString, 50, true},
        {"BLOQUEIO", "", FieldType::ftString, 1, false},
        {"CODREP", "", FieldType::ftString, 5, false},
        {"CLICONFIG", "", FieldType::ftString, 5, false},
        {"CLI_CNPJ", "", FieldType::ftString, 18, false},
        {"PED_ERP", "", FieldType::ftString, 12, true},
        {"CLI_CODCLIERP", "", FieldType::ftString, 5, true},
        {"PED_OBSE", "", FieldType::ftString, 250, true},
        {"PED_PDESC", "", FieldType::ftFloat, 0, true},
    };
    for (const Def& d : defs) {
        data::FieldDef& f = CDSPedidos.addFieldDef(QString::fromLatin1(d.nome), d.tipo, d.tamanho);
        f.displayLabel = QString::fromUtf8(d.rotulo);
        f.visible = d.visivel;
    }
    // Fields exist only after createDataSet, so the currency flags and the tick handler are set
    // after it.
    CDSPedidos.createDataSet();
    CDSPedidos.fieldByName(QStringLiteral("VLLIQUIDO"))->setCurrency(true);
    CDSPedidos.fieldByName(QStringLiteral("VLBRUTO"))->setCurrency(true);
    // Every change of a tick sums the totals again, unless SemTotaisPorLinha or the monitor has
    // cleared this handler.
    CDSPedidos.fieldByName(QStringLiteral("IdSelecionado"))->onChange = [this](Field& f) {
        CDSPedidosIdSelecionadoChange(f);
    };
}

// ---- opening and closing --------------------------------------------------------------------------------

void TfmEnvioPedERP::FormCreate()
{
    // ERP names resolve through the table catalogue until the screen closes.
    TDMConfig& d = DM();
    d.SelectVZQArqLocal();
    PqRepres->setBaseDados(&d.VZDtERP);
    // Representatives and collections are searched in the ERP database, and clients in the
    // configuration database, the same bases their description lookups use.
    PqCliente->setBaseDados(&d.VZDtConfig);
    PqColecoes->setBaseDados(&d.VZDtERP);
    FillCompanies();
    // FormClose closes the table, so it is created again if it is not active.
    if (!CDSPedidos.active()) CDSPedidos.createDataSet();
    // An error from this first load leaves the constructor, which frees the grid and rethrows.
    LoadOrders();
}

void TfmEnvioPedERP::FormClose(QObject*, ui::TCloseAction& Action)
{
    // The timer stops, the companies are freed and both tables are closed before the form is
    // freed. Clearing the list keeps the destructor's qDeleteAll from freeing the same objects
    // twice.
    tmMonitora->stop();
    qDeleteAll(oLstEmpresas);
    oLstEmpresas.clear();
    CDSPedidos.close();
    if (DMConfig) DMConfig->CDSArquivo.close();
    Action = ui::TCloseAction::caFree;
}

void TfmEnvioPedERP::btnFecharClick()
{
    tmMonitora->stop();
    Close();
}

// ---- companies ------------------------------------------------------------------------------------------

void CarregaEmpresas(TDMConfig& d, QComboBox& combo, QList<TEmpresas*>& lista)
{
    // Combo and list are emptied first, so a second call does not duplicate entries. Item i of the
    // combo is entry i of the list; the list keeps the name cut to 80 characters and the path to
    // 4, while the combo shows the full name.
    combo.clear();
    qDeleteAll(lista);
    lista.clear();
    d.SelectVZQEmpresas();
    TVZQuery& q = d.VZQEmpresas;
    for (q.first(); !q.eof(); q.next()) {
        auto* e = new TEmpresas;
        e->NmEmpresa = q.fieldByName(QStringLiteral("EMP_NOME"))->asString().left(80);
        e->CodPath = q.fieldByName(QStringLiteral("EMP_PAT"))->asString().left(4);
        lista << e;
        combo.addItem(q.fieldByName(QStringLiteral("EMP_NOME"))->asString());
    }
    q.close();
}

void TfmEnvioPedERP::FillCompanies()
{
    CarregaEmpresas(DM(), *CBEmpresa, oLstEmpresas);
    // With no company, nothing is selected and the search statements are not set.
    if (!oLstEmpresas.isEmpty()) {
        CBEmpresa->setCurrentIndex(0);
        SelectCompany(0);
    }
}

void TfmEnvioPedERP::SelectCompany(int index)
{
    // An index outside the list, such as -1, changes nothing.
    if (index < 0 || index >= oLstEmpresas.size()) return;
    TDMConfig& d = DM();
    // The data module takes the chosen company's path, and the three search statements are then
    // built again; the client search is rebuilt without a representative, which drops the filter
    // set by PqRepresFechaPesquisa.
    d.setEmpresaPat(oLstEmpresas.at(index)->CodPath);
    PqRepres->setBuscaSQL({d.SelectConsultaRepres()});
    PqCliente->setBuscaSQL({d.SelectConsultaClientes(QString())});
    PqColecoes->setBuscaSQL({d.SelectConsultaColecoes()});
}

void TfmEnvioPedERP::CBEmpresaCloseUp(int index)
{
    SelectCompany(index);
}

// ---- the list -------------------------------------------------------------------------------------------

QDateTime TfmEnvioPedERP::DataInicial() const
{
    return dataDoEdit(EdtEmiIni);
}
QDateTime TfmEnvioPedERP::DataFinal() const
{
    return dataDoEdit(EdtEmiFim);
}

void TfmEnvioPedERP::LoadOrders()
{
    TDMConfig& d = DM();
    TVZColumn* sel = DBGPadrao->GetColumn(QStringLiteral("IdSelecionado"));
    // The tick column is editable again at each load and made read-only at the end only when
    // Transmitido is ticked.
    sel->setReadOnly(false);
    // The list is the configuration database's: while the ERP does not answer (its connection
    // lost and not to be had again) it is listed with the block code last read and without ERP
    // numbers, and the ERP's error is raised once the list is filled.
    QString erroERP;
    // Once erroERP is set, every later ERP step of this load is skipped, so a lost ERP costs one
    // reconnection attempt per load, not one per row. For example, if the link is lost at row 3 of
    // 50 and the reconnection fails, rows 3 to 50 keep an empty PED_ERP. Other errors, or a second
    // failure after reconnecting, propagate.
    const auto doERP = [&](const auto& le) {
        if (!erroERP.isEmpty()) return;
        try {
            le();
        } catch (const Exception& e) {
            if (!d.ConexaoPerdida(e)) throw;
            if (!d.ReconectaBases()) {
                erroERP = e.message();
                return;
            }
            le();
        }
    };
    // The configuration database lost (by this screen's send or elsewhere) is connected again, as
    // the ERP is; while it does not answer nothing can be listed.
    const auto doConfig = [&](const auto& le) {
        // Unlike doERP, a configuration failure that cannot be reconnected ends the load with a
        // message, because nothing can be listed without that database.
        try {
            le();
        } catch (const Exception& e) {
            if (!d.ConexaoPerdida(e)) throw;
            if (!d.ReconectaBases())
                throw EDatabaseError(QStringLiteral("Sem conexão com a base de configuração: a lista de "
                                                    "pedidos não pôde ser lida.\r\rErro: ") +
                                     e.message());
            le();
        }
    };
    doConfig([&] {
        // Orders of a stopped batch that reached the ERP unmarked are marked first.
        if (!m_naoMarcados.isEmpty()) {
            // After MarcaNaoMarcados, only the results still flagged NaoMarcado stay, to be tried
            // at the next load. After a reconnection, the whole lambda runs again, batch number
            // included.
            TEnvioPedidosERP(d).MarcaNaoMarcados(m_naoMarcados, m_loteNaoMarcados);
            m_naoMarcados.removeIf([](const TResultadoPedido& r) { return !r.NaoMarcado; });
        }
        // Every load takes a new batch number, so each send uses the one shown.
        NrLote = d.ProximoLoteERP();
    });
    doERP([&] { m_bloqueio = TEnvioPedidosERP(d).BloqueioPadrao(); });
    // The member keeps the last code read, which this load uses when the ERP step was skipped.
    const QString bloqueio = m_bloqueio;
    LbLote->setText(QStringLiteral("Lote: ") + QString::number(NrLote));
    doConfig([&] {
        d.SelectPedidosAbertos(edtCodRepres->text(), edtCodCliente->text(), DataInicial(), DataFinal(),
                               cbTransmitido->isChecked(), edtCodColecoes->text());
    });

    // No totals per copied row: the rows come in unticked and the totals are summed once at the end.
    const SemTotaisPorLinha semTotais(CDSPedidos);

    CDSPedidos.checkBrowseMode();
    CDSPedidos.emptyDataSet();
    TVZQuery& q = d.VZQCfgPedAbertos;
    Field* fObs = CDSPedidos.fieldByName(QStringLiteral("PED_OBSE"));
    // "0" shows as Bloqueado; any other code, the empty one included, shows as Liberado.
    const QString dsBloqueio =
        bloqueio == QLatin1String("0") ? QStringLiteral("Bloqueado") : QStringLiteral("Liberado");
    for (q.first(); !q.eof(); q.next()) {
        CDSPedidos.append();
        // Fields are copied by name: query fields without a namesake in CDSPedidos are skipped,
        // and the observation is cut to the 250 characters of its field.
        for (int i = 0; i < q.fieldCount(); ++i) {
            Field* origem = q.field(i);
            Field* destino = CDSPedidos.findField(origem->fieldName());
            if (!destino) continue;
            if (destino == fObs) destino->setAsString(origem->asString().left(250));
            else destino->setValue(origem->value());
        }
        CDSPedidos.fieldByName(QStringLiteral("BLOQUEIO"))->setAsString(bloqueio);
        CDSPedidos.fieldByName(QStringLiteral("DSBLOQUEIO"))->setAsString(dsBloqueio);
        // One ERP query per row, reusing QryPedidoERP. When the ERP has no such order, PED_ERP is
        // set empty.
        doERP([&] {
            d.BuscaPedidoERP(QryPedidoERP, q.fieldByName(QStringLiteral("PED_NUME"))->asString(),
                             q.fieldByName(QStringLiteral("CLI_CODCLIERP"))->asString(),
                             q.fieldByName(QStringLiteral("CODREP"))->asString());
            QryPedidoERP.Open();
            CDSPedidos.fieldByName(QStringLiteral("PED_ERP"))
                ->setAsString(QryPedidoERP.isEmpty()
                                  ? QString()
                                  : QryPedidoERP.fieldByName(QStringLiteral("NUMERO"))->asString());
            QryPedidoERP.close();
        });
        // Each row is posted before the next one, so the guard's cancel on exit can only drop a
        // row left open by an error.
        CDSPedidos.post();
    }
    // Sent orders cannot be ticked.
    if (cbTransmitido->isChecked()) sel->setReadOnly(true);
    q.close();
    CDSPedidos.first();
    // The totals are zeroed, not summed, after the copy, because the tick handler was off and the
    // rows arrive unticked.
    FTotQtde = FTotBruto = FTotLiquido = 0;
    MostraTotais();
    // The ERP error is raised only after the list, the batch label and the totals are shown; the
    // guard restores the handler and the controls as the exception leaves.
    if (!erroERP.isEmpty())
        throw EDatabaseError(
            QStringLiteral("Sem conexão com o banco de dados do ERP: a lista mostra os pedidos da "
                           "base de configuração, sem o número do pedido no ERP.\r\rErro: ") +
            erroERP);
}

void TfmEnvioPedERP::CDSPedidosIdSelecionadoChange(Field&)
{
    UpdateTotals();
}

void TfmEnvioPedERP::UpdateTotals()
{
    // The pending tick edit is posted first so the clone sees it. The clone walks the rows without
    // moving the grid's cursor. For example, two ticked rows with QTDTOTAL 10 and 5 and VLLIQUIDO
    // 90.00 and 45.50 give 15 and 135.50.
    CDSPedidos.checkBrowseMode();
    FTotQtde = FTotBruto = FTotLiquido = 0;
    data::MemTable clone;
    clone.cloneCursor(CDSPedidos, true);
    Field* sel = clone.fieldByName(QStringLiteral("IdSelecionado"));
    Field* qtd = clone.fieldByName(QStringLiteral("QTDTOTAL"));
    Field* liq = clone.fieldByName(QStringLiteral("VLLIQUIDO"));
    Field* bru = clone.fieldByName(QStringLiteral("VLBRUTO"));
    for (clone.first(); !clone.eof(); clone.next()) {
        if (sel->asString() != QLatin1String("S")) continue;
        FTotQtde += qtd->asFloat();
        FTotLiquido += liq->asFloat();
        FTotBruto += bru->asFloat();
    }
    MostraTotais();
}

void TfmEnvioPedERP::MostraTotais()
{
    // Thousands separator and two decimals for all three totals, the quantity included.
    const QString fmt = QStringLiteral(",0.00");
    EdtTotQtde->setText(text::formatFloat(fmt, FTotQtde));
    EdtValBruto->setText(text::formatFloat(fmt, FTotBruto));
    EdtTotVal->setText(text::formatFloat(fmt, FTotLiquido));
}

void TfmEnvioPedERP::DBGPadraoEnter()
{
    // An empty list stays empty (editing it would insert a blank row).
    if (CDSPedidos.active() && !CDSPedidos.isEmpty() && CDSPedidos.state() == data::DataSetState::dsBrowse)
        CDSPedidos.edit();
}

void TfmEnvioPedERP::DBGPadraoExit()
{
    // Leaving the grid posts any pending tick, which fires the totals.
    if (CDSPedidos.active()) CDSPedidos.checkBrowseMode();
}

bool TfmEnvioPedERP::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == DBGPadrao) {
        // Errors of the focus handlers are shown by GuardedCall and never escape the filter. The
        // base filter still runs, so the grid keeps its events.
        if (e->type() == QEvent::FocusIn) GuardedCall([this] { DBGPadraoEnter(); });
        else if (e->type() == QEvent::FocusOut) GuardedCall([this] { DBGPadraoExit(); });
    }
    return TForm::eventFilter(watched, e);
}

// Pending edits are posted, and the filter applies to the clone only, so the grid keeps every row.
// An empty filter returns every row, ticked or not, in list order.
QList<TPedidoEnvio> TfmEnvioPedERP::PedidosDaGrade(const QString& filtro)
{
    CDSPedidos.checkBrowseMode();
    data::MemTable clone;
    clone.cloneCursor(CDSPedidos, true);
    if (!filtro.isEmpty()) {
        clone.setFilter(filtro);
        clone.setFiltered(true);
    }
    QList<TPedidoEnvio> out;
    Field* rep = clone.fieldByName(QStringLiteral("CODREP"));
    Field* num = clone.fieldByName(QStringLiteral("PED_NUME"));
    Field* cli = clone.fieldByName(QStringLiteral("CLICONFIG"));
    Field* codCli = clone.fieldByName(QStringLiteral("CODCLI"));
    Field* bloq = clone.fieldByName(QStringLiteral("BLOQUEIO"));
    Field* cnpj = clone.fieldByName(QStringLiteral("CLI_CNPJ"));
    for (clone.first(); !clone.eof(); clone.next())
        out << TPedidoEnvio{rep->asString(),    num->asString(),  cli->asString(),
                            codCli->asString(), bloq->asString(), cnpj->asString()};
    return out;
}

// ---- filters --------------------------------------------------------------------------------------------

void TfmEnvioPedERP::edtCodRepresChange()
{
    // The code is quoted with Aspas before the lookup; the lookup's result is shown as text.
    edtDescRepres->setText(DM().BuscaValorERP(QStringLiteral("REPRESEN"), QStringLiteral("CODREP"),
                                              QStringLiteral("NOME"), TDMConfig::Aspas(edtCodRepres->text()))
                               .toString());
}

void TfmEnvioPedERP::edtCodClienteChange()
{
    edtDescCliente->setText(DM().BuscaValorConfig(QStringLiteral("CLIENTE"), QStringLiteral("CLI_CODI"),
                                                  QStringLiteral("CLI_NOME"),
                                                  TDMConfig::Aspas(edtCodCliente->text()))
                                .toString());
}

void TfmEnvioPedERP::PqRepresFechaPesquisa(QObject*)
{
    edtCodRepres->setText(PqRepres->RetornoPesquisa(QStringLiteral("CODREP")).toString());
    // After a representative is chosen, the client search is limited to that representative's
    // clients.
    PqCliente->setBuscaSQL({DM().SelectConsultaClientes(edtCodRepres->text())});
}

void TfmEnvioPedERP::PqClienteFechaPesquisa(QObject*)
{
    edtCodCliente->setText(PqCliente->RetornoPesquisa(QStringLiteral("CLI_CODI")).toString());
}

void TfmEnvioPedERP::PqColecoesFechaPesquisa(QObject*)
{
    // Each chosen collection is quoted and added to the list, separated by ", "; a second search
    // therefore appends, never replaces.
    const QString codigo = TDMConfig::Aspas(PqColecoes->RetornoPesquisa(QStringLiteral("CODIGO")).toString());
    if (edtCodColecoes->text().isEmpty()) edtCodColecoes->setText(codigo);
    else edtCodColecoes->setText(edtCodColecoes->text() + QStringLiteral(", ") + codigo);
}

void TfmEnvioPedERP::SpeedButton1Click()
{
    // Clearing the collection list removes that filter from the next load.
    edtCodColecoes->clear();
}

bool TfmEnvioPedERP::DatasConferem()
{
    // A mistyped date lists nothing (never from today instead); an empty one is no limit.
    for (TVZDateEdit* e : {EdtEmiIni, EdtEmiFim})
        if (!e->ConfereDigitada()) return false;
    return true;
}

void TfmEnvioPedERP::BtConsultaPedClick()
{
    if (!DatasConferem()) return;
    TDMConfig& d = DM();
    // The busy state is turned off on both paths, and an error still reaches the Guarded wrapper.
    d.Ocupado(true, this);
    try {
        LoadOrders();
    } catch (...) {
        d.Ocupado(false, this);
        throw;
    }
    d.Ocupado(false, this);
}

// ---- sending by hand ------------------------------------------------------------------------------------

void TfmEnvioPedERP::btnSincronizarClick()
{
    // The list is read again after the send: refused before anything is sent.
    if (!DatasConferem()) return;
    ui::DialogService& dlg = ui::Dialogs();
    // Only the ticked rows are sent: the filter matches IDSELECIONADO to the quoted "S".
    const QList<TPedidoEnvio> pedidos = PedidosDaGrade(QStringLiteral("(IDSELECIONADO = ") +
                                                       TDMConfig::QuotedStr(QStringLiteral("S")) + u')');
    if (pedidos.isEmpty()) {
        dlg.information(Caption(), QStringLiteral("Nenhum pedido selecionado. Impossível Continuar."), this);
        return;
    }
    if (!dlg.question(Caption(), QStringLiteral("Confirma o Envio para o ERP dos Pedidos Selecionados?"),
                      this))
        return;
    // The bar runs from 0 to the number of orders and advances only when an order is reported
    // sent.
    ProgressBar->setMaximum(int(pedidos.size()));
    ProgressBar->setValue(0);

    TEnvioPedidosERP envio(DM());
    // For an order already imported, the user's answer goes back to TEnvioPedidosERP.
    envio.OnJaImportado = [this, &dlg](const TPedidoEnvio& p) {
        return dlg.question(kTituloEnvio, TEnvioPedidosERP::MensagemJaImportado(p), this);
    };
    // Orders another workstation took are told once, at the end, not one box each.
    QList<TPedidoEnvio> outraEstacao;
    envio.OnProgresso = [this, &dlg, &outraEstacao](int posicao, int, const TResultadoPedido& r) {
        switch (r.Situacao) {
        case TSituacaoEnvio::Enviado: ProgressBar->setValue(posicao); break;
        case TSituacaoEnvio::Falhou:
            dlg.information(Caption(), TEnvioPedidosERP::MensagemErro(r), this);
            break;
        case TSituacaoEnvio::OutraEstacao:
            if (!EnviadoAqui(r.Pedido)) outraEstacao << r.Pedido;
            break;
        default: break;
        }
    };
    // The results are recorded before any message or reload, so the reload's MarcaNaoMarcados sees
    // the orders left unmarked.
    const TResultadoEnvio res = envio.Envia(pedidos, NrLote);
    GuardaEnviados(res);
    const QString outras = TEnvioPedidosERP::MensagemOutraEstacaoLote(outraEstacao);
    // A non-empty ErroConexao means the batch stopped partway.
    if (!res.ErroConexao.isEmpty()) {
        // Stopped: one message, the list as it now stands (what was not sent stays in it).
        QString texto = TEnvioPedidosERP::MensagemInterrupcao(res);
        if (!outras.isEmpty()) texto += QStringLiteral("\r\r") + outras;
        dlg.information(Caption(), texto, this);
        // If the reload fails because a database is still lost, the rows of the orders that left
        // are removed by hand; any other error still propagates.
        try {
            LoadOrders();
        } catch (const Exception& e) {
            // A database still does not answer: said above; the orders that left are taken out.
            if (!DM().ConexaoPerdida(e)) throw;
            TiraEnviados(res);
        }
        return;
    }
    // A completed batch tells, in this order, the orders taken elsewhere, the verification error
    // and the completion, then reads a list with a new batch number.
    if (!outras.isEmpty()) dlg.information(Caption(), outras, this);
    if (!res.ErroVerificacao.isEmpty()) dlg.information(Caption(), res.ErroVerificacao, this);
    dlg.information(Caption(), QStringLiteral("Transferência de Pedidos Concluída!"), this);
    LoadOrders();
}

// Orders this screen sent stay its own: a later batch that finds one sent does not say another
// workstation took it. One reopened by the check is to be sent again.
void TfmEnvioPedERP::GuardaEnviados(const TResultadoEnvio& res)
{
    // Each order is keyed by representative and number, e.g. "00012" and "00345" give
    // "00012|00345". m_loteNaoMarcados keeps the batch of the latest unmarked order.
    for (const TResultadoPedido& r : res.Pedidos) {
        if (r.NaoMarcado) {
            m_naoMarcados << r;
            m_loteNaoMarcados = NrLote;
        }
        const QString chave = r.Pedido.CodRep + u'|' + r.Pedido.NumPedido;
        if (r.Situacao == TSituacaoEnvio::Enviado) m_enviadosAqui.insert(chave);
        else if (r.Situacao == TSituacaoEnvio::Reaberto) m_enviadosAqui.remove(chave);
    }
}

bool TfmEnvioPedERP::EnviadoAqui(const TPedidoEnvio& p) const
{
    return m_enviadosAqui.contains(p.CodRep + u'|' + p.NumPedido);
}

// A stopped batch whose list cannot be read again: the rows of the orders that left the list
// (sent, taken by another workstation, marked "REMOVIDO") go; the rest stays as it was.
void TfmEnvioPedERP::TiraEnviados(const TResultadoEnvio& res)
{
    // Uses the same representative|number key as GuardaEnviados.
    QSet<QString> saem;
    for (const TResultadoPedido& r : res.Pedidos)
        if (r.Situacao == TSituacaoEnvio::Enviado || r.Situacao == TSituacaoEnvio::OutraEstacao ||
            (r.Situacao == TSituacaoEnvio::JaNoERP && r.MarcadoRemovido))
            saem.insert(r.Pedido.CodRep + u'|' + r.Pedido.NumPedido);
    // Nothing to remove, or a closed table, leaves the grid untouched.
    if (saem.isEmpty() || !CDSPedidos.active()) return;
    const SemTotaisPorLinha semTotais(CDSPedidos);
    CDSPedidos.checkBrowseMode();
    Field* rep = CDSPedidos.fieldByName(QStringLiteral("CODREP"));
    Field* num = CDSPedidos.fieldByName(QStringLiteral("PED_NUME"));
    CDSPedidos.first();
    // deleteRecord moves the cursor to the following row, so next() is called only for a row that
    // stays.
    while (!CDSPedidos.eof()) {
        if (saem.contains(rep->asString() + u'|' + num->asString())) CDSPedidos.deleteRecord();
        else CDSPedidos.next();
    }
    CDSPedidos.first();
    // The ticked rows that left are no longer counted.
    UpdateTotals();
}

// ---- deleting -------------------------------------------------------------------------------------------

void TfmEnvioPedERP::BtnExcluirClick()
{
    if (!DatasConferem()) return;
    ui::DialogService& dlg = ui::Dialogs();
    const QList<TPedidoEnvio> pedidos =
        PedidosDaGrade(QStringLiteral("IDSELECIONADO = ") + TDMConfig::QuotedStr(QStringLiteral("S")));
    // Exactly one ticked order: none, or two or more, get the same refusal.
    if (pedidos.size() != 1) {
        dlg.information(Caption(), QStringLiteral("Somente pode excluir um pedido por vez!"), this);
        return;
    }
    if (!dlg.question(kTituloEnvio, QStringLiteral("Confirma a Exclusão do Pedido!"), this)) return;
    if (!dlg.question(kTituloEnvio, QStringLiteral("Favor reconfirmar a Exclusão!"), this)) return;
    // A refused exclusion has shown its error: it is not reported as done.
    if (DM().EliminaPedido(pedidos.first().CodRep, pedidos.first().NumPedido))
        dlg.information(Caption(), QStringLiteral("Pedido Excluído!"), this);
    LoadOrders();
}

// ---- the monitor ----------------------------------------------------------------------------------------

void TfmEnvioPedERP::CbMonitoraClick()
{
    if (CbMonitora->isChecked()) {
        // The user is at the keyboard now: a mistyped date is refused here, not by every run.
        if (!DatasConferem()) {
            // The signal is blocked so that unticking here does not run CbMonitoraClick again and
            // reload the list.
            const QSignalBlocker semAviso(CbMonitora);
            CbMonitora->setChecked(false);
            return;
        }
        m_recusaMonitor.clear();
        // While the monitor runs, the list never includes sent orders, and the manual actions are
        // disabled.
        cbTransmitido->setChecked(false);
        cbTransmitido->setEnabled(false);
        BtConsultaPed->setEnabled(false);
        btnSincronizar->setEnabled(false);
        BtnExcluir->setEnabled(false);
        // The first run comes one interval after the box is ticked, not at once.
        tmMonitora->start();
    } else {
        cbTransmitido->setEnabled(true);
        BtConsultaPed->setEnabled(true);
        btnSincronizar->setEnabled(true);
        BtnExcluir->setEnabled(true);
        tmMonitora->stop();
        // Turning the monitor off reloads the list only when both dates pass the check.
        if (DatasConferem()) LoadOrders();
    }
}

TTrayNotifier* TfmEnvioPedERP::TrayIcon() const
{
    TForm* menu = FormMenu();
    // The tray icon is the child named TrayIcon1 of the menu form; without a menu form there is
    // none.
    return menu ? menu->findChild<TTrayNotifier*>(QStringLiteral("TrayIcon1")) : nullptr;
}

void TfmEnvioPedERP::Balao(const QString& text)
{
    if (TTrayNotifier* tray = TrayIcon()) {
        tray->BalloonHint = text;
        tray->ShowBalloonHint();
    } else {
        // Without a tray icon the text goes to the warning log. balloonShown is emitted in both
        // cases.
        qWarning().noquote() << text;
    }
    emit balloonShown(text);
}

void TfmEnvioPedERP::tmMonitoraTimer()
{
    // A run still going (its work lets events through) is not started again.
    if (FMonitorando) return;
    // The Fim guard clears the flag on every return and on any exception.
    FMonitorando = true;
    struct Fim {
        bool& flag;
        ~Fim() { flag = false; }
    } fim{FMonitorando};
    // Locals are destroyed in reverse order: restaura, then semCaixas and last fim, so the flag is
    // cleared only after the previous interface is back.
    TMonitorUI semCaixas(DMUI(), [this](const QString& t) { Balao(t); });

    // A date mistyped while the monitor runs stops each run until it is corrected (never today in
    // its place); the balloon says so once, not every five minutes.
    QString recusa;
    // The first refused edit wins, the start date before the end.
    for (TVZDateEdit* e : {EdtEmiIni, EdtEmiFim})
        if (recusa.isEmpty() && !e->DigitadaConfere()) recusa = e->RecusaDigitada();
    if (!recusa.isEmpty()) {
        // The same refusal in consecutive runs shows one balloon; m_recusaMonitor is cleared once
        // the dates pass, or when the monitor is ticked again.
        if (recusa != m_recusaMonitor)
            Balao(recusa +
                  QStringLiteral(". O monitor não envia pedidos enquanto a data não for corrigida."));
        m_recusaMonitor = recusa;
        return;
    }
    m_recusaMonitor.clear();

    // Nothing of the monitor may wait for a user: its errors are balloons too.
    try {
        LoadOrders();
    } catch (...) {
        Balao(textoDoErro(std::current_exception()));
        return;
    }
    // An empty list sends nothing and keeps the batch number just read.
    if (CDSPedidos.isEmpty()) return;

    Field* fSel = CDSPedidos.fieldByName(QStringLiteral("IdSelecionado"));
    // For the whole send the grid does not repaint and a tick change sums no totals. reativa runs
    // once only (feito), so the explicit call below and the destructor do not restore twice.
    CDSPedidos.disableControls();
    struct Restaura {
        data::MemTable& ds;
        Field* f;
        Field::NotifyEvent ev;
        bool feito = false;
        void reativa()
        {
            if (feito) return;
            feito = true;
            f->onChange = ev;
            ds.enableControls();
        }
        ~Restaura() { reativa(); }
    } restaura{CDSPedidos, fSel, fSel->onChange};
    fSel->onChange = nullptr;

    bool interrompido = false;
    TResultadoEnvio res;
    try {
        TEnvioPedidosERP envio(DM());
        // Orders another workstation took are told in one balloon at the end.
        QList<TPedidoEnvio> outraEstacao;
        envio.OnProgresso = [this, &outraEstacao](int, int, const TResultadoPedido& r) {
            switch (r.Situacao) {
            case TSituacaoEnvio::JaNoERP:
                Balao(TEnvioPedidosERP::MensagemJaImportadoMonitor(r.Pedido));
                break;
            case TSituacaoEnvio::Falhou: Balao(TEnvioPedidosERP::MensagemErroMonitor(r)); break;
            case TSituacaoEnvio::OutraEstacao:
                if (!EnviadoAqui(r.Pedido)) outraEstacao << r.Pedido;
                break;
            default: break;
            }
        };
        // The monitor sends every listed row, ticked or not.
        res = envio.Envia(PedidosDaGrade(QString()), NrLote);
        GuardaEnviados(res);
        const QString outras = TEnvioPedidosERP::MensagemOutraEstacaoLote(outraEstacao);
        if (!res.ErroConexao.isEmpty()) {
            // Stopped: one balloon; the next run tries again.
            interrompido = true;
            Balao(TEnvioPedidosERP::MensagemInterrupcao(res) +
                  (outras.isEmpty() ? QString() : QStringLiteral("\r\r") + outras));
        } else {
            if (!outras.isEmpty()) Balao(outras);
            if (!res.ErroVerificacao.isEmpty()) Balao(res.ErroVerificacao);
            Balao(QStringLiteral("Transferência de pedidos concluída"));
        }
    } catch (...) {
        // Any error of the send ends as a balloon. res then keeps its default value and
        // interrompido stays false.
        Balao(textoDoErro(std::current_exception()));
    }
    // The list shows what is left to send (and a new batch number), not the orders just sent.
    restaura.reativa();
    // The handler and the controls are back before the reload, so the SemTotaisPorLinha inside
    // LoadOrders saves and restores the real tick handler, not a null one.
    try {
        LoadOrders();
    } catch (const Exception& e) {
        // After a stop a database not answering is told already; the orders that left are taken out.
        if (!interrompido || !DM().ConexaoPerdida(e)) Balao(e.message());
        if (interrompido) TiraEnviados(res);
    } catch (...) {
        Balao(textoDoErro(std::current_exception()));
    }
}

// Registers the screen under its class name so that it can be created by that name.
void RegisterUntEnvioPedERP()
{
    RegisterFormClass<TfmEnvioPedERP>(QStringLiteral("TfmEnvioPedERP"));
}

} // namespace vz::app
