#include "UGeraRel.h"

#include "components/grid/VZDBGrid.h"
#include "datamodule/LeiturasConfig.h"
#include "datamodule/UntDMConfig.h"
#include "platform/report/designer/PrDesigner.h"
#include "platform/report/designer/PrDesignerForm.h"
#include "platform/sql/NamedParams.h"
#include "platform/text/DelphiConv.h"
#include "platform/text/Exceptions.h"
#include "platform/text/TypedNumber.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FieldLinks.h"
#include "reports/runner/URelatorio.h"
#include "reports/viewer/SReport.h"
#include "reports/viewer/TelaRelatorio.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace vz {

namespace {

const QString kTitulo = QString::fromUtf8(TFmGeraRel::Titulo);

// Columns the list may be ordered by (the list grid's fields).
const QStringList kColunasLista = {QStringLiteral("CODIGO"), QStringLiteral("NOME"),
                                   QStringLiteral("DESCRICAO"), QStringLiteral("ARQUIVO"),
                                   QStringLiteral("CODIGOSQL")};

QLineEdit* edit(QWidget* parent, const char* nome)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(nome));
    return e;
}

QPushButton* botao(QWidget* parent, const char* nome, const char* texto)
{
    auto* b = new QPushButton(QString::fromUtf8(texto), parent);
    b->setObjectName(QString::fromLatin1(nome));
    return b;
}

QWidget* rotulado(QWidget* parent, const QString& texto, QWidget* w)
{
    auto* box = new QWidget(parent);
    auto* l = new QVBoxLayout(box);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(2);
    auto* r = new QLabel(texto, box);
    r->setBuddy(w);
    l->addWidget(r);
    w->setParent(box);
    l->addWidget(w);
    return box;
}

QString campoTexto(data::DataSet& ds, const char* nome)
{
    return ds.fieldByName(QString::fromLatin1(nome))->asString();
}

// Restores what the parameter save detached, however it ends.
template <class F>
struct AoSair {
    F f;
    ~AoSair() { f(); }
};
template <class F>
AoSair(F) -> AoSair<F>;

} // namespace

std::function<void(const QString&, const QString&)> TFmGeraRel::AbreTela;
std::function<void(report::TprReport&, const QString&, ui::TForm*)> TFmGeraRel::AbreDesigner =
    [](report::TprReport& r, const QString& layout, ui::TForm* dono) {
        // The folder the preview reads; the designer's own file commands open and save others.
        const QString pasta = TFmSReport::PastaLayout();
        QDir().mkpath(pasta);
        report::OpenReportDesigner(pasta, layout, dono, &r);
    };

TFmGeraRel::TFmGeraRel(QWidget* parent) : ui::TForm(parent, ui::TFormStyle::fsMDIChild)
{
    setName(QStringLiteral("FmGeraRel"));
    setCaption(kTitulo);
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(13);
    setFont(f);

    // The buttons stay in sight at every size: what does not fit scrolls inside the pages (the
    // memos, the grids, the page "Campos").
    auto* raiz = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    raiz->addWidget(PageControl1);

    MontaPaginaAcesso();
    MontaPaginaManutencao();
    LigaDados();
    LigaHandlers();

    // Maximised inside the main window, as it was designed.
    OnShow = [this](QObject*) {
        if (QMdiSubWindow* sw = MdiSubWindow(); sw && !sw->isMaximized()) sw->showMaximized();
    };

    // FormCreate: the page "Manutenção" and its page "SQL".
    PageControl1->setCurrentWidget(TabManutencao);
    PageControl2->setCurrentIndex(0);
    MarcaCabecalhoGravado();
    MarcaParametrosGravados();
}

// "Acesso": the list of definitions.
void TFmGeraRel::MontaPaginaAcesso()
{
    TabAcesso = new QWidget;
    TabAcesso->setObjectName(QStringLiteral("TabAcesso"));
    PageControl1->addTab(TabAcesso, QStringLiteral("Acesso"));
    auto* acesso = new QVBoxLayout(TabAcesso);
    auto* filtro = new QHBoxLayout;
    EdtCCodigo = edit(TabAcesso, "EdtCCodigo");
    EdtCNome = edit(TabAcesso, "EdtCNome");
    filtro->addWidget(rotulado(TabAcesso, QStringLiteral("Código"), EdtCCodigo));
    filtro->addWidget(rotulado(TabAcesso, QStringLiteral("Nome"), EdtCNome), 1);
    BitBtn5 = botao(TabAcesso, "BitBtn5", "Consultar");
    BitBtn7 = botao(TabAcesso, "BitBtn7", "Fechar");
    filtro->addWidget(BitBtn5, 0, Qt::AlignBottom);
    filtro->addWidget(BitBtn7, 0, Qt::AlignBottom);
    acesso->addLayout(filtro);
    VZDBGrid1 = new TVZDBGrid(TabAcesso);
    VZDBGrid1->setObjectName(QStringLiteral("VZDBGrid1"));
    VZDBGrid1->setReadOnly(true);
    VZDBGrid1->setZebrado(true);
    VZDBGrid1->setZeb_Cor1(16447733);
    VZDBGrid1->setZeb_Cor2(16250098);
    VZDBGrid1->setExporta(true);
    VZDBGrid1->setOrdenacao(false);
    VZDBGrid1->AddColumn(QStringLiteral("CODIGO"), QStringLiteral("Codigo"));
    VZDBGrid1->AddColumn(QStringLiteral("NOME"), QStringLiteral("Nome"))->setWidth(307);
    VZDBGrid1->AddColumn(QStringLiteral("DESCRICAO"), QStringLiteral("Descrição"))->setWidth(495);
    VZDBGrid1->AddColumn(QStringLiteral("ARQUIVO"), QStringLiteral("Arquivo"));
    VZDBGrid1->AddColumn(QStringLiteral("CODIGOSQL"), QStringLiteral("CodigoSQL"));
    acesso->addWidget(VZDBGrid1, 1);
}

// "Manutenção": one definition; its page "Campos" apart.
void TFmGeraRel::MontaPaginaManutencao()
{
    TabManutencao = new QWidget;
    TabManutencao->setObjectName(QStringLiteral("TabManutencao"));
    PageControl1->addTab(TabManutencao, QStringLiteral("Manutenção"));
    auto* manut = new QVBoxLayout(TabManutencao);
    auto* cabecalho = new QHBoxLayout;
    EdtCodigo = edit(TabManutencao, "EdtCodigo");
    EdtCodigo->setMaxLength(4);
    EdtNome = edit(TabManutencao, "EdtNome");
    EdtDescricao = edit(TabManutencao, "EdtDescricao");
    // The edits in line with the layout's edit in the group beside them.
    cabecalho->addWidget(rotulado(TabManutencao, QStringLiteral("Código"), EdtCodigo), 0, Qt::AlignBottom);
    cabecalho->addWidget(rotulado(TabManutencao, QStringLiteral("Nome"), EdtNome), 1, Qt::AlignBottom);
    cabecalho->addWidget(rotulado(TabManutencao, QStringLiteral("Descrição"), EdtDescricao), 2,
                         Qt::AlignBottom);
    auto* gbRelatorio = new QGroupBox(QStringLiteral("Relatório"), TabManutencao);
    auto* lRel = new QHBoxLayout(gbRelatorio);
    EdtLayout = edit(gbRelatorio, "EdtLayout");
    lRel->addWidget(rotulado(gbRelatorio, QStringLiteral("Arquivo"), EdtLayout));
    cbAtivo = new QCheckBox(QStringLiteral("Ativo"), gbRelatorio);
    cbAtivo->setObjectName(QStringLiteral("cbAtivo"));
    lRel->addWidget(cbAtivo, 0, Qt::AlignBottom);
    cabecalho->addWidget(gbRelatorio);
    manut->addLayout(cabecalho);

    PageControl2 = new QTabWidget(TabManutencao);
    PageControl2->setObjectName(QStringLiteral("PageControl2"));
    manut->addWidget(PageControl2, 1);
    PageControl3 = new QTabWidget;
    PageControl3->setObjectName(QStringLiteral("PageControl3"));
    PageControl2->addTab(PageControl3, QStringLiteral("SQL"));
    MMSelect = new QPlainTextEdit;
    MMSelect->setObjectName(QStringLiteral("MMSelect"));
    MMSelectAux = new QPlainTextEdit;
    MMSelectAux->setObjectName(QStringLiteral("MMSelectAux"));
    PageControl3->addTab(MMSelect, QStringLiteral("Principal"));
    PageControl3->addTab(MMSelectAux, QStringLiteral("Auxiliar"));

    MontaPaginaCampos();

    auto* rodape = new QHBoxLayout;
    BitBtn2 = botao(TabManutencao, "BitBtn2", "Gravar");
    BitBtn1 = botao(TabManutencao, "BitBtn1", "Testar");
    BitBtn4 = botao(TabManutencao, "BitBtn4", "Designer");
    BitBtn6 = botao(TabManutencao, "BitBtn6", "Excluir");
    BitBtn3 = botao(TabManutencao, "BitBtn3", "Fechar");
    for (QPushButton* b : {BitBtn2, BitBtn1, BitBtn4, BitBtn6, BitBtn3}) rodape->addWidget(b);
    rodape->addStretch(1);
    manut->addLayout(rodape);
}

// "Campos": the parameter rows, the selected one's settings and its options; they scroll above
// the page's buttons when the window is too low for them.
void TFmGeraRel::MontaPaginaCampos()
{
    auto* pagina = new QWidget;
    pagina->setObjectName(QStringLiteral("TabCampos"));
    PageControl2->addTab(pagina, QStringLiteral("Campos"));
    auto* lPagina = new QVBoxLayout(pagina);
    lPagina->setContentsMargins(0, 0, 0, 0);
    auto* rolagem = new QScrollArea(pagina);
    rolagem->setObjectName(QStringLiteral("ScrollBoxCampos"));
    rolagem->setFrameShape(QFrame::NoFrame);
    rolagem->setWidgetResizable(true);
    lPagina->addWidget(rolagem, 1);
    auto* campos = new QWidget;
    campos->setObjectName(QStringLiteral("PanelCampos"));
    rolagem->setWidget(campos);
    auto* lCampos = new QHBoxLayout(campos);
    VZDBGrid2 = new TVZDBGrid(campos);
    VZDBGrid2->setObjectName(QStringLiteral("VZDBGrid2"));
    lCampos->addWidget(VZDBGrid2, 3);
    auto* lado = new QVBoxLayout;
    lCampos->addLayout(lado, 2);
    auto* gbConfig = new QGroupBox(QStringLiteral("Configurações do Campo"), campos);
    auto* lConfig = new QHBoxLayout(gbConfig);
    edtCampo = edit(gbConfig, "edtCampo");
    edtCampo->setEnabled(false);
    edtLabel = edit(gbConfig, "edtLabel");
    edtEdit = edit(gbConfig, "edtEdit");
    lConfig->addWidget(rotulado(gbConfig, QStringLiteral("Campo"), edtCampo));
    lConfig->addWidget(rotulado(gbConfig, QStringLiteral("Label"), edtLabel));
    lConfig->addWidget(rotulado(gbConfig, QStringLiteral("Texto"), edtEdit));
    lado->addWidget(gbConfig);
    auto* gbPesquisa = new QGroupBox(QStringLiteral("Pesquisa"), campos);
    auto* lPesq = new QHBoxLayout(gbPesquisa);
    edtTabBusca = edit(gbPesquisa, "edtTabBusca");
    edtCpoCod = edit(gbPesquisa, "edtCpoCod");
    edtCpoDesc = edit(gbPesquisa, "edtCpoDesc");
    lPesq->addWidget(rotulado(gbPesquisa, QStringLiteral("Tabela"), edtTabBusca));
    lPesq->addWidget(rotulado(gbPesquisa, QStringLiteral("Código"), edtCpoCod));
    lPesq->addWidget(rotulado(gbPesquisa, QStringLiteral("Descrição"), edtCpoDesc));
    lado->addWidget(gbPesquisa);
    rgTipo = new QGroupBox(QStringLiteral("Tipo Informação"), campos);
    rgTipo->setObjectName(QStringLiteral("rgTipo"));
    auto* lTipo = new QGridLayout(rgTipo);
    grupoTipo = new QButtonGroup(rgTipo);
    const QStringList tipos = {QStringLiteral("Texto"), QStringLiteral("Numérico"), QStringLiteral("Data"),
                               QStringLiteral("Moeda"), QStringLiteral("Memo"),     QStringLiteral("Arquivo"),
                               QStringLiteral("Hora"),  QStringLiteral("Opções")};
    for (int i = 0; i < tipos.size(); ++i) {
        auto* rb = new QRadioButton(tipos[i], rgTipo);
        grupoTipo->addButton(rb, i);
        lTipo->addWidget(rb, i / 2, i % 2);
    }
    lado->addWidget(rgTipo);
    auto* marcas = new QHBoxLayout;
    auto marca = [campos, marcas](const char* nome, const char* texto) {
        auto* c = new QCheckBox(QString::fromUtf8(texto), campos);
        c->setObjectName(QString::fromLatin1(nome));
        marcas->addWidget(c);
        return c;
    };
    cbAcesso = marca("cbAcesso", "Acesso");
    cbMulti = marca("cbMulti", "Multiseleção");
    cbChave = marca("cbChave", "Chave");
    cbRequerido = marca("cbRequerido", "Requerido");
    lado->addLayout(marcas);
    auto* gbOpcoes = new QGroupBox(QStringLiteral("Opções"), campos);
    auto* lOp = new QVBoxLayout(gbOpcoes);
    VZDBGrid5 = new TVZDBGrid(gbOpcoes);
    VZDBGrid5->setObjectName(QStringLiteral("VZDBGrid5"));
    VZDBGrid5->AddColumn(QStringLiteral("Codigo"), QStringLiteral("Código"));
    VZDBGrid5->AddColumn(QStringLiteral("Itens"), QStringLiteral("Itens"))->setWidth(130);
    VZDBGrid5->AddColumn(QStringLiteral("Valor"), QStringLiteral("Valor"))->setWidth(30);
    lOp->addWidget(VZDBGrid5);
    lado->addWidget(gbOpcoes, 1);
    auto* botoesCampos = new QHBoxLayout;
    botoesCampos->setContentsMargins(9, 0, 9, 6);
    botoesCampos->addStretch(1);
    Button2 = botao(pagina, "Button2", "Gravar");
    Button1 = botao(pagina, "Button1", "Buscar");
    botoesCampos->addWidget(Button2);
    botoesCampos->addWidget(Button1);
    lPagina->addLayout(botoesCampos);
}

// The data sets, the report, the tables and the edits bound to the parameter rows.
void TFmGeraRel::LigaDados()
{
    for (TVZQuery* q : {&QryConsulta, &QryGrava}) {
        if (DMConfig) q->setDatabase(&DMConfig->VZDtConfig);
        q->setMacroCreate(false);
        q->setMacroExpand(false);
    }
    QryConsulta.setName(QStringLiteral("QryConsulta"));
    QryGrava.setName(QStringLiteral("QryGrava"));
    VZDBGrid1->setDataSet(&QryConsulta);
    prReport = new report::TprReport(this);
    prReport->setObjectName(QStringLiteral("prReport"));
    for (auto [q, nome] :
         {std::pair{&QryRelatorio, "QryRelatorio"}, std::pair{&QryRelatorio2, "QryRelatorio2"}}) {
        q->setName(QString::fromLatin1(nome));
        q->setAutoTransacao(true);
        q->setTempoLimite(true);
        if (DMConfig) q->setDatabase(&DMConfig->VZDtConfig);
        prReport->AddDataSet(q);
    }
    ConfiguraTabelas();

    new ui::LineEditLink(edtCampo, &TbParam, QStringLiteral("Campo"));
    new ui::LineEditLink(edtLabel, &TbParam, QStringLiteral("Label"));
    new ui::LineEditLink(edtEdit, &TbParam, QStringLiteral("Edit"));
    new ui::LineEditLink(edtTabBusca, &TbParam, QStringLiteral("Tab_Busca"));
    new ui::LineEditLink(edtCpoCod, &TbParam, QStringLiteral("Cpo_Cod"));
    new ui::LineEditLink(edtCpoDesc, &TbParam, QStringLiteral("Cpo_Desc"));
    new ui::RadioGroupLink(rgTipo, grupoTipo, &TbParam, QStringLiteral("Tipo"),
                           {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"),
                            QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5"),
                            QStringLiteral("6"), QStringLiteral("7")});
    new ui::CheckBoxLink(cbAcesso, &TbParam, QStringLiteral("Acesso"));
    new ui::CheckBoxLink(cbMulti, &TbParam, QStringLiteral("Multi"));
    new ui::CheckBoxLink(cbChave, &TbParam, QStringLiteral("Chave"));
    new ui::CheckBoxLink(cbRequerido, &TbParam, QStringLiteral("Requerido"));
    VZDBGrid2->setDataSet(&TbParam);
    VZDBGrid5->setDataSet(&TbOpcoes);
}

void TFmGeraRel::LigaHandlers()
{
    auto liga = [this](QPushButton* b, void (TFmGeraRel::*h)()) {
        connect(b, &QPushButton::clicked, this, [this, h] { ExecutaTela([this, h] { (this->*h)(); }); });
    };
    liga(BitBtn5, &TFmGeraRel::BitBtn5Click);
    liga(BitBtn7, &TFmGeraRel::BitBtn3Click);
    liga(BitBtn2, &TFmGeraRel::BitBtn2Click);
    liga(BitBtn1, &TFmGeraRel::BitBtn1Click);
    liga(BitBtn4, &TFmGeraRel::BitBtn4Click);
    liga(BitBtn6, &TFmGeraRel::BitBtn6Click);
    liga(BitBtn3, &TFmGeraRel::BitBtn3Click);
    liga(Button2, &TFmGeraRel::Button2Click);
    liga(Button1, &TFmGeraRel::Button1Click);
    VZDBGrid1->OnTitleClick = [this](TVZDBGrid*, TVZColumn* c) {
        ExecutaTela([this, c] { VZDBGrid1TitleClick(c); });
    };
    connect(VZDBGrid1, &QAbstractItemView::doubleClicked, this,
            [this] { ExecutaTela([this] { VZDBGrid1DblClick(); }); });
    EdtCodigo->installEventFilter(this);
    // The designer is the editor's and goes with it: it closes first, asking for its unsaved layout.
    OnCloseQuery = [this](QObject*, bool& CanClose) {
        for (auto* d : findChildren<report::TprDesignerForm*>(Qt::FindDirectChildrenOnly))
            if (d->isVisible() && !d->close()) CanClose = false;
        if (CanClose && !ui::TForm::EncerrandoPrograma() && !PodeDescartar(false)) CanClose = false;
    };
    OnEncerraPrograma = [this](QObject*, bool& pode) { pode = PodeDescartar(true); };
}

TFmGeraRel::~TFmGeraRel()
{
    VZDBGrid1->setDataSet(nullptr);
    VZDBGrid2->setDataSet(nullptr);
    VZDBGrid5->setDataSet(nullptr);
    TbParam.afterScroll = nullptr;
    TbOpcoes.beforePost = nullptr;
    if (QryConsulta.active()) QryConsulta.close();
    if (QryGrava.active()) QryGrava.close();
}

void TFmGeraRel::ConfiguraTabelas()
{
    using data::FieldType;
    TbParam.setName(QStringLiteral("TbParam"));
    TbParam.addFieldDef(QStringLiteral("Codigo"), FieldType::ftString, 2);
    TbParam.addFieldDef(QStringLiteral("Codigo1"), FieldType::ftInteger);
    TbParam.addFieldDef(QStringLiteral("Campo"), FieldType::ftString, 30);
    TbParam.addFieldDef(QStringLiteral("Edit"), FieldType::ftString, 15);
    TbParam.addFieldDef(QStringLiteral("Label"), FieldType::ftString, 30);
    TbParam.addFieldDef(QStringLiteral("Tipo"), FieldType::ftInteger);
    for (const char* n : {"Tab_Busca", "Cpo_Cod", "Cpo_Desc"})
        TbParam.addFieldDef(QString::fromLatin1(n), FieldType::ftString, 15);
    for (const char* n : {"Chave", "Requerido", "Acesso", "Multi"})
        TbParam.addFieldDef(QString::fromLatin1(n), FieldType::ftString, 1);
    TbParam.createDataSet();
    TbParam.setIndexFieldNames(QStringLiteral("Codigo1"));
    TbParam.beforePost = [](data::DataSet& ds) {
        ds.fieldByName(QStringLiteral("Codigo1"))
            ->setAsInteger(text::strToIntDef(campoTexto(ds, "Codigo").trimmed(), 0));
    };
    TbParam.afterScroll = [this](data::DataSet&) {
        if (m_paramScroll) TbParamAfterScroll();
    };

    TbOpcoes.setName(QStringLiteral("TbOpcoes"));
    TbOpcoes.addFieldDef(QStringLiteral("Codigo"), FieldType::ftString, 2);
    TbOpcoes.addFieldDef(QStringLiteral("CodRel"), FieldType::ftString, 4);
    TbOpcoes.addFieldDef(QStringLiteral("Campo"), FieldType::ftString, 30);
    TbOpcoes.addFieldDef(QStringLiteral("Itens"), FieldType::ftString, 15);
    TbOpcoes.addFieldDef(QStringLiteral("Valor"), FieldType::ftString, 2);
    TbOpcoes.createDataSet();
    TbOpcoes.beforePost = [this](data::DataSet& ds) {
        if (!m_opcoesPost) return;
        ds.fieldByName(QStringLiteral("CodRel"))->setAsString(EdtCodigo->text());
        ds.fieldByName(QStringLiteral("Campo"))->setAsString(campoTexto(TbParam, "Campo"));
    };
}

// Only the options of the current parameter are shown (compared as values, not as a filter text).
void TFmGeraRel::FiltraOpcoes(bool ligado)
{
    if (ligado) {
        const QString campo = TbParam.isEmpty() ? QString() : campoTexto(TbParam, "Campo");
        TbOpcoes.onFilterRecord = [campo](data::DataSet& ds) { return campoTexto(ds, "Campo") == campo; };
        if (TbOpcoes.filtered()) TbOpcoes.refreshView();
        else TbOpcoes.setFiltered(true);
    } else {
        TbOpcoes.setFiltered(false);
        TbOpcoes.onFilterRecord = nullptr;
    }
}

void TFmGeraRel::TbParamAfterScroll()
{
    TbOpcoes.checkBrowseMode();
    FiltraOpcoes(true);
}

bool TFmGeraRel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == EdtCodigo && event->type() == QEvent::FocusOut) ExecutaTela([this] { EdtCodigoExit(); });
    return ui::TForm::eventFilter(watched, event);
}

// ---- list ----------------------------------------------------------------------------------------

void TFmGeraRel::ConsultaRelatorios(const QString& coluna)
{
    const TVZDatabase& db = *QryConsulta.Database();
    QryConsulta.close();
    QryConsulta.sql().clear();
    QryConsulta.sql().add(
        QStringLiteral("SELECT CODIGO, NOME, DESCRICAO, ARQUIVO, CODIGOSQL FROM RELATORIO WHERE 1 = 1 "));
    const QString codigo = EdtCCodigo->text().trimmed();
    const QString nome = EdtCNome->text().trimmed();
    if (!codigo.isEmpty())
        QryConsulta.sql().add(QStringLiteral("AND CODIGO LIKE ") +
                              TDMConfig::ParametroTexto(db, QStringLiteral("CODIGO")));
    if (!nome.isEmpty())
        QryConsulta.sql().add(QStringLiteral("AND NOME   LIKE ") +
                              TDMConfig::ParametroTexto(db, QStringLiteral("NOME")));
    QString ordem;
    if (!coluna.isEmpty()) {
        const int i = kColunasLista.indexOf(coluna.toUpper());
        if (i >= 0) ordem = kColunasLista[i] + QLatin1Char(',');
    }
    QryConsulta.sql().add(QStringLiteral("ORDER BY ") + ordem + QStringLiteral(" CODIGO "));
    if (!codigo.isEmpty())
        QryConsulta.paramByName(QStringLiteral("CODIGO"))
            .setAsString(QLatin1Char('%') + codigo + QLatin1Char('%'));
    if (!nome.isEmpty())
        QryConsulta.paramByName(QStringLiteral("NOME"))
            .setAsString(QLatin1Char('%') + nome + QLatin1Char('%'));
    QryConsulta.Open();
}

void TFmGeraRel::BitBtn5Click()
{
    ConsultaRelatorios(QString());
}

void TFmGeraRel::VZDBGrid1TitleClick(TVZColumn* Column)
{
    if (Column) ConsultaRelatorios(Column->FieldName());
}

void TFmGeraRel::VZDBGrid1DblClick()
{
    if (!QryConsulta.active() || QryConsulta.isEmpty()) return;
    EdtCodigo->setText(campoTexto(QryConsulta, "CODIGO"));
    EdtCodigoExit();
    PageControl1->setCurrentWidget(TabManutencao);
}

// ---- loading -------------------------------------------------------------------------------------

void TFmGeraRel::EdtCodigoExit()
{
    if (!EdtCodigo->text().isEmpty()) {
        CarregaRelatorio();
    } else {
        EdtCodigo->setText(
            DM().Proximo(&DM().VZDtConfig, QStringLiteral("RELATORIO"), QStringLiteral("CODIGO"), 4));
        cbAtivo->setChecked(true);
        // A new definition: none read under the code; the grids' rows are this user's.
        m_lido = TRelatorioLido{};
        m_lido.Def.Codigo = EdtCodigo->text();
        DM().GuardaLeituraRelatorio(EdtCodigo->text());
        MarcaCabecalhoGravado();
    }
}

void TFmGeraRel::CarregaRelatorio()
{
    QryGrava.close();
    QryGrava.sql().clear();
    QryGrava.sql().add(QStringLiteral("SELECT * FROM RELATORIO WHERE CODIGO = :CODIGO"));
    QryGrava.paramByName(QStringLiteral("CODIGO")).setAsString(EdtCodigo->text());
    QryGrava.Open();
    QryGrava.first();
    const bool achou = !QryGrava.isEmpty();
    auto valor = [&](const char* nome) { return achou ? campoTexto(QryGrava, nome) : QString(); };
    EdtNome->setText(valor("NOME"));
    EdtDescricao->setText(valor("DESCRICAO"));
    EdtLayout->setText(valor("ARQUIVO"));
    // Texts longer than their edits show from their start.
    for (QLineEdit* e : {EdtNome, EdtDescricao, EdtLayout}) e->setCursorPosition(0);
    MMSelect->setPlainText(valor("CODIGOSQL"));
    MMSelectAux->setPlainText(valor("CODIGOSQL2"));
    cbAtivo->setChecked(valor("ATIVO") == QLatin1String("S"));
    QryGrava.close();
    // What was read, to which a save compares what another user stored meanwhile.
    m_lido = TRelatorioLido{};
    m_lido.Existe = achou;
    m_lido.Def.Codigo = EdtCodigo->text();
    m_lido.Def.Nome = EdtNome->text();
    m_lido.Def.Descricao = EdtDescricao->text();
    m_lido.Def.Arquivo = EdtLayout->text();
    m_lido.Def.CodigoSQL = MMSelect->toPlainText();
    m_lido.Def.CodigoSQL2 = MMSelectAux->toPlainText();
    m_lido.Def.Ativo = cbAtivo->isChecked();
    DM().GuardaLeituraRelatorio(EdtCodigo->text());
    CarregaParametros();
    CarregaOpcoes();
    MarcaCabecalhoGravado();
    MarcaParametrosGravados();
}

void TFmGeraRel::CarregaParametros()
{
    m_paramScroll = false;
    AoSair religa{[this] { m_paramScroll = true; }};
    TbParam.emptyDataSet();
    QryGrava.close();
    QryGrava.sql().clear();
    QryGrava.sql().add(
        QStringLiteral("SELECT RP.COD_CAMPO, RP.CAMPO, RP.\"EDIT\", RP.LABEL, RP.TIPO, RP.TAB_BUSCA,"));
    QryGrava.sql().add(
        QStringLiteral("RP.CPO_COD, RP.CPO_DESC, RP.ACESSO, RP.MULTI, RP.CHAVE, RP.REQUERIDO"));
    QryGrava.sql().add(QStringLiteral("FROM REL_PARAM RP "));
    QryGrava.sql().add(QStringLiteral("WHERE RP.COD_REL = :COD_REL"));
    QryGrava.sql().add(QStringLiteral("ORDER BY RP.COD_CAMPO"));
    QryGrava.paramByName(QStringLiteral("COD_REL")).setAsString(EdtCodigo->text());
    QryGrava.Open();
    for (QryGrava.first(); !QryGrava.eof(); QryGrava.next()) {
        TbParam.append();
        auto copia = [this](const char* destino, const char* origem) {
            TbParam.fieldByName(QString::fromLatin1(destino))->setAsString(campoTexto(QryGrava, origem));
        };
        copia("Codigo", "COD_CAMPO");
        copia("Campo", "CAMPO");
        copia("Edit", "EDIT");
        copia("Label", "LABEL");
        TbParam.fieldByName(QStringLiteral("Tipo"))
            ->setValue(QryGrava.fieldByName(QStringLiteral("TIPO"))->value());
        copia("Tab_Busca", "TAB_BUSCA");
        copia("Cpo_Cod", "CPO_COD");
        copia("Cpo_Desc", "CPO_DESC");
        copia("Acesso", "ACESSO");
        copia("Multi", "MULTI");
        copia("Chave", "CHAVE");
        copia("Requerido", "REQUERIDO");
        TbParam.post();
    }
    QryGrava.close();
}

void TFmGeraRel::CarregaOpcoes()
{
    FiltraOpcoes(false);
    {
        m_opcoesPost = false;
        AoSair religa{[this] { m_opcoesPost = true; }};
        TbOpcoes.emptyDataSet();
        QryGrava.close();
        QryGrava.sql().clear();
        QryGrava.sql().add(QStringLiteral("SELECT * FROM REL_PARAM_OP WHERE COD_REL = :COD_REL"));
        QryGrava.paramByName(QStringLiteral("COD_REL")).setAsString(EdtCodigo->text());
        QryGrava.Open();
        for (QryGrava.first(); !QryGrava.eof(); QryGrava.next())
            TbOpcoes.appendRecord(
                {Value(campoTexto(QryGrava, "CODIGO")), Value(campoTexto(QryGrava, "COD_REL")),
                 Value(campoTexto(QryGrava, "CAMPO")), Value(campoTexto(QryGrava, "DESC_OP")),
                 Value(campoTexto(QryGrava, "COP_OP"))});
        QryGrava.close();
    }
    TbParam.last();
    TbParamAfterScroll();
}

void TFmGeraRel::LimpaCampos()
{
    EdtLayout->clear();
    EdtNome->clear();
    EdtDescricao->clear();
    MMSelect->clear();
    MMSelectAux->clear();
    if (EdtCodigo->isVisible() && EdtCodigo->isEnabled()) EdtCodigo->setFocus();
}

void TFmGeraRel::AdicionaParametro(const QString& codigo, const QString& campo, int tipo,
                                   const QString& multi)
{
    TbParam.append();
    TbParam.fieldByName(QStringLiteral("Codigo"))->setAsString(codigo);
    TbParam.fieldByName(QStringLiteral("Campo"))->setAsString(campo);
    TbParam.fieldByName(QStringLiteral("Label"))->setAsString(campo);
    TbParam.fieldByName(QStringLiteral("Tipo"))->setAsInteger(tipo);
    TbParam.fieldByName(QStringLiteral("Multi"))->setAsString(multi);
    TbParam.post();
}

void TFmGeraRel::AdicionaOpcao(const QString& codigo, const QString& itens, const QString& valor)
{
    TbOpcoes.append();
    TbOpcoes.fieldByName(QStringLiteral("Codigo"))->setAsString(codigo);
    TbOpcoes.fieldByName(QStringLiteral("Itens"))->setAsString(itens);
    TbOpcoes.fieldByName(QStringLiteral("Valor"))->setAsString(valor);
    TbOpcoes.post();
}

// ---- saving --------------------------------------------------------------------------------------

void TFmGeraRel::BitBtn2Click()
{
    if (EdtCodigo->text().trimmed().isEmpty()) {
        ui::Dialogs().information(Caption(), QStringLiteral("Informe o código do relatório."), this);
        EdtCodigo->setFocus(Qt::OtherFocusReason);
        return;
    }
    // A report only reads: a statement that would change data is not saved.
    for (const auto& [memo, qual] : {std::pair{MMSelect, QStringLiteral("principal")},
                                     std::pair{MMSelectAux, QStringLiteral("auxiliar")}}) {
        const QString recusa = TDMConfig::RecusaSQLRelatorio(memo->toPlainText(), qual);
        if (recusa.isEmpty()) continue;
        PageControl2->setCurrentIndex(0);
        PageControl3->setCurrentWidget(memo);
        ui::Dialogs().information(Caption(), recusa, this);
        memo->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (!NomesParametrosCabem({MMSelect->toPlainText(), MMSelectAux->toPlainText()})) return;
    // Stored definitions keep every single quote as a double quote; the runner turns them back.
    QString sql = MMSelect->toPlainText();
    QString sql2 = MMSelectAux->toPlainText();
    sql.replace(QLatin1Char('\''), QLatin1Char('"'));
    sql2.replace(QLatin1Char('\''), QLatin1Char('"'));
    MMSelect->setPlainText(sql);
    MMSelectAux->setPlainText(sql2);
    TRelatorioDef rel;
    rel.Codigo = EdtCodigo->text();
    rel.Nome = EdtNome->text();
    rel.Descricao = EdtDescricao->text();
    rel.Arquivo = EdtLayout->text();
    rel.CodigoSQL = sql;
    rel.CodigoSQL2 = sql2;
    rel.Ativo = cbAtivo->isChecked();
    if (!SemConflito([&] { DM().GravaRelatorio(rel, Lido()); })) return;
    LimpaCampos();
    MarcaCabecalhoGravado();
}

TRelatorioLido* TFmGeraRel::Lido()
{
    if (m_lido.Def.Codigo != EdtCodigo->text()) {
        m_lido = TRelatorioLido{};
        m_lido.Def.Codigo = EdtCodigo->text();
    }
    return &m_lido;
}

bool TFmGeraRel::SemConflito(const std::function<void()>& fn)
{
    try {
        fn();
        return true;
    } catch (const EConflitoConfig& e) {
        ui::Dialogs().information(Caption(), e.message(), this);
        return false;
    }
}

void TFmGeraRel::Button2Click()
{
    if (GravaParametros()) MarcaParametrosGravados();
}

bool TFmGeraRel::GravaParametros()
{
    // A refused text in a parameter's edit saves nothing; that edit keeps the focus.
    if (!ui::WritePendingEdits(this)) return false;
    TbParam.checkBrowseMode();
    TbOpcoes.checkBrowseMode();
    m_paramScroll = false;
    int registro = TbParam.recNo();
    FiltraOpcoes(false);
    TbParam.disableControls();
    AoSair restaura{[this, &registro] {
        TbParam.enableControls();
        m_paramScroll = true;
        if (registro > 0) TbParam.setRecNo(registro);
        TbParamAfterScroll();
    }};

    QList<TRelParametro> parametros;
    for (TbParam.first(); !TbParam.eof(); TbParam.next()) {
        TRelParametro p;
        p.CodCampo = campoTexto(TbParam, "Codigo");
        p.Edit = campoTexto(TbParam, "Edit");
        p.Label = campoTexto(TbParam, "Label");
        p.Campo = campoTexto(TbParam, "Campo");
        p.TabBusca = campoTexto(TbParam, "Tab_Busca");
        p.CpoCod = campoTexto(TbParam, "Cpo_Cod");
        p.CpoDesc = campoTexto(TbParam, "Cpo_Desc");
        p.Tipo = TbParam.fieldByName(QStringLiteral("Tipo"))->asInteger();
        p.Acesso = campoTexto(TbParam, "Acesso");
        p.Multi = campoTexto(TbParam, "Multi");
        p.Chave = campoTexto(TbParam, "Chave");
        p.Requerido = campoTexto(TbParam, "Requerido");
        parametros << p;
    }
    QList<TRelOpcao> opcoes;
    for (TbOpcoes.first(); !TbOpcoes.eof(); TbOpcoes.next())
        opcoes << TRelOpcao{campoTexto(TbOpcoes, "Codigo"), campoTexto(TbOpcoes, "Campo"),
                            campoTexto(TbOpcoes, "Valor"), campoTexto(TbOpcoes, "Itens")};

    // A list parameter needs its items.
    for (const TRelParametro& p : parametros) {
        if (p.Tipo != 7) continue;
        const bool temItens =
            std::any_of(opcoes.begin(), opcoes.end(), [&](const TRelOpcao& o) { return o.Campo == p.Campo; });
        if (!temItens) {
            ui::Dialogs().information(
                Caption(), QStringLiteral("Necessário incluir itens no grid quando marcado tipo - opções."),
                this);
            // Back on that parameter, in the grid of its items.
            if (TbParam.locate(QStringLiteral("Campo"), Value(p.Campo))) registro = TbParam.recNo();
            VZDBGrid5->setFocus(Qt::OtherFocusReason);
            return false;
        }
    }
    if (!SemConflito([&] { DM().GravaParametrosRelatorio(EdtCodigo->text(), parametros, opcoes, Lido()); }))
        return false;
    TbOpcoes.setIndexFieldNames(QStringLiteral("Codigo"));
    return true;
}

// ---- deriving the parameters ---------------------------------------------------------------------

void TFmGeraRel::Button1Click()
{
    if (!ui::Dialogs().question(Caption(), QStringLiteral("Deseja realmente buscar os parâmetros iniciais?"),
                                this))
        return;
    if (!NomesParametrosCabem({MMSelect->toPlainText()})) return;
    TbParam.emptyDataSet();
    QString sql = MMSelect->toPlainText();
    sql.replace(QLatin1Char('"'), QLatin1Char('\''));
    sql::ParseOptions opcoes;
    opcoes.macros = true;
    const sql::ParsedSql lido = sql::parseSql(sql, opcoes);
    for (const QString& nome : lido.names)
        AdicionaParametro(QString::number(TbParam.recordCount()), nome, 0, QStringLiteral("N"));
    for (const QString& nome : lido.macros)
        AdicionaParametro(QString::number(TbParam.recordCount()), nome, 0, QStringLiteral("S"));
}

bool TFmGeraRel::NomesParametrosCabem(const QStringList& sqls)
{
    const int maximo = TbParam.fieldByName(QStringLiteral("Campo"))->size();
    sql::ParseOptions opcoes;
    opcoes.macros = true;
    for (int i = 0; i < sqls.size(); ++i) {
        QString sql = sqls[i];
        // Stored texts hold double quotes for single ones: read as the runner will run them.
        sql.replace(QLatin1Char('"'), QLatin1Char('\''));
        const sql::ParsedSql lido = sql::parseSql(sql, opcoes);
        for (const QString& nome : lido.names + lido.macros) {
            if (nome.size() <= maximo) continue;
            ui::Dialogs().information(Caption(),
                                      QStringLiteral("O nome do parâmetro \"%1\" tem %2 caracteres; o máximo "
                                                     "é %3.\rImpossível Continuar.")
                                          .arg(nome)
                                          .arg(nome.size())
                                          .arg(maximo),
                                      this);
            QPlainTextEdit* memo = i == 0 ? MMSelect : MMSelectAux;
            PageControl2->setCurrentIndex(0);
            PageControl3->setCurrentWidget(memo);
            memo->setFocus(Qt::OtherFocusReason);
            return false;
        }
    }
    return true;
}

// ---- other buttons -------------------------------------------------------------------------------

void TFmGeraRel::BitBtn1Click()
{
    const QString codigo = EdtCodigo->text();
    if (codigo.trimmed().isEmpty()) {
        ui::Dialogs().information(Caption(), QStringLiteral("Informe o código do relatório."), this);
        EdtCodigo->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The runner runs what is stored: without a stored definition it would open empty.
    QryGrava.close();
    QryGrava.sql().clear();
    QryGrava.sql().add(QStringLiteral("SELECT COUNT(*) FROM RELATORIO WHERE CODIGO = :CODIGO"));
    QryGrava.paramByName(QStringLiteral("CODIGO")).setAsString(codigo);
    QryGrava.Open();
    const bool gravado = QryGrava.field(0)->asInteger() > 0;
    QryGrava.close();
    if (!gravado) {
        ui::Dialogs().information(
            Caption(),
            QStringLiteral(
                "O relatório %1 não está gravado: grave-o antes de testá-lo.\rImpossível Continuar.")
                .arg(codigo),
            this);
        return;
    }
    if (AbreTela) AbreTela(QStringLiteral("TfmRelatorios"), codigo);
}

void TFmGeraRel::BitBtn4Click()
{
    if (!prReport->CanUserEdit) return;
    if (!AbreDesigner) {
        ui::Dialogs().information(Caption(), QStringLiteral("O designer de relatórios não está disponível."),
                                  this);
        return;
    }
    AbreDadosDesigner();
    AbreDesigner(*prReport, EdtLayout->text().trimmed(), this);
}

void TFmGeraRel::AbreDadosDesigner()
{
    QryRelatorio.close();
    QryRelatorio2.close();
    // The parameter rows, read without moving the edits bound to them.
    struct Linha {
        QString campo, edit, multi;
        int tipo;
    };
    QList<Linha> linhas;
    TbParam.checkBrowseMode();
    m_paramScroll = false;
    const int registro = TbParam.recNo();
    TbParam.disableControls();
    {
        AoSair restaura{[this, registro] {
            if (registro > 0) TbParam.setRecNo(registro);
            TbParam.enableControls();
            m_paramScroll = true;
        }};
        for (TbParam.first(); !TbParam.eof(); TbParam.next())
            linhas << Linha{campoTexto(TbParam, "Campo").trimmed(), campoTexto(TbParam, "Edit"),
                            campoTexto(TbParam, "Multi"),
                            TbParam.fieldByName(QStringLiteral("Tipo"))->asInteger()};
    }
    const struct {
        TVZQuery* q;
        QString sql;
        const char* qual;
    } consultas[] = {{&QryRelatorio, MMSelect->toPlainText(), "principal"},
                     {&QryRelatorio2, MMSelectAux->toPlainText(), "auxiliar"}};
    for (const auto& c : consultas) {
        if (c.sql.trimmed().isEmpty()) continue;
        try {
            const QString recusa = TDMConfig::RecusaSQLRelatorio(c.sql, QString::fromLatin1(c.qual));
            if (!recusa.isEmpty()) throw Exception(recusa);
            TFmRelatorios::MontaConsulta(*c.q, c.sql, QString());
            for (const Linha& l : linhas) {
                if (l.campo.isEmpty()) continue;
                if (l.tipo == 0 && l.multi == QLatin1String("S")) {
                    if (sql::Param* m = c.q->macros().find(l.campo))
                        m->setValue(Value(TFmRelatorios::TextoLista(
                            l.edit.trimmed().isEmpty() ? QStringList()
                                                       : TFmRelatorios::ValoresDaLista(l.edit))));
                    continue;
                }
                sql::Param* p = c.q->params().find(l.campo);
                if (!p) continue;
                double numero = 0;
                QDate data;
                switch (l.tipo) {
                case 0: p->setAsString(l.edit); break;
                case 1: p->setAsFloat(text::tryTypedToFloat(l.edit, numero) ? numero : 0); break;
                case 3: p->setAsCurrency(text::tryTypedToFloat(l.edit, numero) ? numero : 0); break;
                case 2: p->setAsDate(text::tryStrToDate(l.edit, data) ? data : QDate::currentDate()); break;
                case 7: p->setAsString(QStringLiteral("**")); break;
                default: break;
                }
            }
            c.q->OpenSomenteLeitura();
        } catch (const EAbort&) {
            c.q->close();
            throw;
        } catch (...) {
            c.q->close();
            ui::Dialogs().error(
                Caption(),
                QStringLiteral("A consulta %1 não foi aberta para a visualização do designer:\n%2")
                    .arg(QString::fromLatin1(c.qual), ExceptionMessage(std::current_exception())),
                this);
        }
    }
}

void TFmGeraRel::BitBtn6Click()
{
    if (!ui::Dialogs().question(Caption(), QStringLiteral("Tem certeza que deseja excluir a Tela?"), this))
        return;
    if (!SemConflito([this] { DM().ExcluiRelatorio(EdtCodigo->text(), Lido()); })) return;
    LimpaCampos();
    MarcaCabecalhoGravado();
    MarcaParametrosGravados();
}

void TFmGeraRel::BitBtn3Click()
{
    Close();
}

// ---- edits not saved -----------------------------------------------------------------------------

QStringList TFmGeraRel::EstadoCabecalho() const
{
    return {EdtNome->text(),
            EdtDescricao->text(),
            EdtLayout->text(),
            MMSelect->toPlainText(),
            MMSelectAux->toPlainText(),
            cbAtivo->isChecked() ? QStringLiteral("S") : QStringLiteral("N")};
}

QStringList TFmGeraRel::EstadoParametros()
{
    using data::DataSetState;
    const auto editando = [](data::DataSet& ds) {
        return ds.state() == DataSetState::dsEdit || ds.state() == DataSetState::dsInsert;
    };
    // A row being typed counts as changed (it is not read without posting it).
    if (editando(TbParam) || editando(TbOpcoes)) return {QStringLiteral("\x01")};
    QStringList s;
    const auto linha = [](data::DataSet& ds) {
        QStringList l;
        for (int i = 0; i < ds.fieldCount(); ++i) l << ds.field(i)->asString();
        return l.join(QChar(u'\x1f'));
    };
    m_paramScroll = false;
    const int registro = TbParam.recNo();
    const int opcao = TbOpcoes.recNo();
    TbParam.disableControls();
    TbOpcoes.disableControls();
    FiltraOpcoes(false);
    AoSair restaura{[this, registro, opcao] {
        if (registro > 0) TbParam.setRecNo(registro);
        m_paramScroll = true;
        FiltraOpcoes(true);
        if (opcao > 0 && opcao <= TbOpcoes.recordCount()) TbOpcoes.setRecNo(opcao);
        TbOpcoes.enableControls();
        TbParam.enableControls();
    }};
    for (TbParam.first(); !TbParam.eof(); TbParam.next()) s << linha(TbParam);
    s << QStringLiteral("\x02");
    for (TbOpcoes.first(); !TbOpcoes.eof(); TbOpcoes.next()) s << linha(TbOpcoes);
    return s;
}

bool TFmGeraRel::TemAlteracoes()
{
    return EstadoCabecalho() != m_cabecalhoGravado || EstadoParametros() != m_parametrosGravados;
}

bool TFmGeraRel::PodeDescartar(bool encerrando)
{
    const bool cabecalho = EstadoCabecalho() != m_cabecalhoGravado;
    const bool parametros = EstadoParametros() != m_parametrosGravados;
    if (!cabecalho && !parametros) return true;
    BringToFront();
    const QString codigo = EdtCodigo->text().trimmed();
    const QString qual =
        codigo.isEmpty() ? QStringLiteral("O relatório") : QStringLiteral("O relatório %1").arg(codigo);
    using Botao = QMessageBox::StandardButton;
    const auto resposta = ui::Dialogs().messageBox(
        this, Caption(),
        (encerrando
             ? QStringLiteral("%1 foi alterado e não foi gravado.\r\rDeseja gravá-lo antes de encerrar?\r"
                              "Sim: grava e encerra. Não: encerra sem gravar. Cancelar: continua no "
                              "gerador de telas.")
             : QStringLiteral("%1 foi alterado e não foi gravado.\r\rDeseja gravá-lo antes de fechar?\r"
                              "Sim: grava e fecha. Não: fecha sem gravar. Cancelar: continua no gerador "
                              "de telas."))
            .arg(qual),
        ui::DlgIcon::Question, Botao::Yes | Botao::No | Botao::Cancel, Botao::Cancel);
    if (resposta == Botao::No) return true;
    if (resposta != Botao::Yes) return false;
    // Saved as its "Gravar" buttons save: a refusal keeps the window (and the program) open.
    if (cabecalho) ExecutaTela([this] { BitBtn2Click(); });
    if (parametros && EstadoCabecalho() == m_cabecalhoGravado) ExecutaTela([this] { Button2Click(); });
    return !TemAlteracoes();
}

} // namespace vz
