#include "URelatorio.h"

#include "components/dateedit/VZDateEdit.h"
#include "components/enterkey/QKEnter.h"
#include "components/grid/VZDBGrid.h"
#include "components/search/Pesquisa.h"
#include "datamodule/UntDMConfig.h"
#include "platform/sql/Driver.h"
#include "platform/text/DelphiConv.h"
#include "platform/text/Exceptions.h"
#include "platform/text/TColor.h"
#include "platform/text/TypedNumber.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/NumberEdit.h"
#include "reports/viewer/TelaRelatorio.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace vz {

namespace {

constexpr int kLinha = 30; // height of one parameter row
constexpr int kCorFonte = 4210752;

QString campoDe(const QObject* o)
{
    if (const auto* w = qobject_cast<const QWidget*>(o)) return w->toolTip();
    return QString();
}

QIcon iconeLimpa()
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(192, 0, 0), 2.2));
    p.drawLine(QPointF(4, 4), QPointF(12, 12));
    p.drawLine(QPointF(12, 4), QPointF(4, 12));
    return QIcon(pm);
}

QLabel* rotulo(QWidget* parent, const QString& nome, const QString& texto, int y)
{
    auto* l = new QLabel(texto, parent);
    l->setObjectName(nome);
    l->setGeometry(10, y + 5, 110, 17);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->show();
    return l;
}

// A field of the current row of `q`, as text.
QString valorDe(TVZQuery& q, const char* nome)
{
    return q.fieldByName(QString::fromLatin1(nome))->asString();
}

void pinta(QWidget* w, QColor cor)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::Base, cor);
    pal.setColor(QPalette::Window, cor);
    w->setPalette(pal);
}

} // namespace

std::function<QString(const QString&)> TFmRelatorios::LeRegistro = [](const QString& nome) {
    QSettings reg(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Venda"));
    return reg.value(QStringLiteral("Parametros/") + nome).toString();
};

std::function<int()> TFmRelatorios::AlturaTela = [] {
    const QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->geometry().height() : 768;
};

TFmRelatorios::TFmRelatorios(const QString& codigo, QWidget* parent)
    : ui::TForm(parent, ui::TFormStyle::fsMDIChild)
{
    setName(QStringLiteral("FmRelatorios"));
    setCaption(QStringLiteral("Gerador de Relatórios"));
    setAutoFillBackground(true);

    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    raiz->addWidget(PageControl1);
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    PageControl1->addTab(TabSheet1, QStringLiteral("Relatório"));
    auto* pagina = new QVBoxLayout(TabSheet1);
    pagina->setContentsMargins(0, 0, 0, 0);
    pagina->setSpacing(0);

    MontaPainelParametros(pagina);
    MontaPainelResultado(pagina);
    LigaDados();
    LigaHandlers();

    // FormCreate: an error stops the creation (the screen opener reports it).
    BuildParameterControls(codigo);
    sCodRel0 = codigo;
    PageControl1->setCurrentIndex(0);
}

// The parameter rows' panel (filled by BuildParameterControls) with its buttons.
void TFmRelatorios::MontaPainelParametros(QVBoxLayout* pagina)
{
    ScrollBox1 = new QScrollArea(TabSheet1);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setFrameShape(QFrame::NoFrame);
    ScrollBox1->setWidgetResizable(true);
    ScrollBox1->setFixedHeight(145);
    Panel1 = new QWidget;
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setAutoFillBackground(true);
    Panel1->setMinimumWidth(830);
    ScrollBox1->setWidget(Panel1);
    pagina->addWidget(ScrollBox1);

    auto botao = [this](const char* nome, const char* texto) {
        auto* b = new QPushButton(QString::fromUtf8(texto), Panel1);
        b->setObjectName(QString::fromLatin1(nome));
        b->setGeometry(730, 0, 90, 30);
        return b;
    };
    BitBtn1 = botao("BitBtn1", "&Consultar");
    BitBtn2 = botao("BitBtn2", "&Imprimir");
    BitBtn3 = botao("BitBtn3", "&Fechar");
    Pesquisa1 = new TPesquisa(Panel1);
    Pesquisa1->setObjectName(QStringLiteral("Pesquisa1"));
    Pesquisa1->hide();
    SpeedButton1 = new QToolButton(Panel1);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setIcon(iconeLimpa());
    SpeedButton1->hide();
}

// The result grids: the main one, and below it the auxiliary one, hidden until it has a SQL.
void TFmRelatorios::MontaPainelResultado(QVBoxLayout* pagina)
{
    Panel3 = new QWidget(TabSheet1);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    auto* resultado = new QVBoxLayout(Panel3);
    resultado->setContentsMargins(0, 0, 0, 0);
    resultado->setSpacing(0);
    Panel4 = new QWidget(Panel3);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    auto* l4 = new QVBoxLayout(Panel4);
    l4->setContentsMargins(0, 0, 0, 0);
    Panel5 = new QWidget(Panel3);
    Panel5->setObjectName(QStringLiteral("Panel5"));
    auto* l5 = new QVBoxLayout(Panel5);
    l5->setContentsMargins(0, 0, 0, 0);
    Panel5->hide();
    resultado->addWidget(Panel4, 1);
    resultado->addWidget(Panel5);
    pagina->addWidget(Panel3, 1);
    Panel3->installEventFilter(this);

    auto grade = [](QWidget* pai, const char* nome) {
        auto* g = new TVZDBGrid(pai);
        g->setObjectName(QString::fromLatin1(nome));
        g->setReadOnly(true);
        g->setZebrado(true);
        g->setZeb_Cor1(16447733);
        g->setZeb_Cor2(16250098);
        g->setExporta(true);
        g->setOrdenacao(false);
        g->setDestacarLinha(true);
        g->setTituloAutomatico(false);
        pai->layout()->addWidget(g);
        return g;
    };
    DBGrid1 = grade(Panel4, "DBGrid1");
    DBGrid2 = grade(Panel5, "DBGrid2");
}

void TFmRelatorios::LigaDados()
{
    for (auto [q, nome] :
         {std::pair{&QryRelatorio, "QryRelatorio"}, std::pair{&QryRelatorio2, "QryRelatorio2"},
          std::pair{&QryBusca, "QryBusca"}, std::pair{&QryParam, "QryParam"}, std::pair{&QryOp, "QryOp"}}) {
        q->setName(QString::fromLatin1(nome));
        q->setAutoTransacao(true);
        q->setTempoLimite(true);
        q->setMacroCreate(false);
        q->setMacroExpand(false);
        if (DMConfig) q->setDatabase(&DMConfig->VZDtConfig);
    }
    DBGrid1->setDataSet(&QryRelatorio);
    DBGrid2->setDataSet(&QryRelatorio2);

    prReport = new report::TprReport(this);
    prReport->setObjectName(QStringLiteral("prReport"));
    prReport->AddDataSet(&QryRelatorio);
    prReport->AddDataSet(&QryRelatorio2);

    TbOpcoes.setName(QStringLiteral("TbOpcoes"));
    TbOpcoes.addFieldDef(QStringLiteral("CodRel"), data::FieldType::ftString, 4);
    TbOpcoes.addFieldDef(QStringLiteral("Campo"), data::FieldType::ftString, 30);
    TbOpcoes.addFieldDef(QStringLiteral("Itens"), data::FieldType::ftString, 15);
    TbOpcoes.addFieldDef(QStringLiteral("Valor"), data::FieldType::ftString, 2);
    TbOpcoes.createDataSet();
}

void TFmRelatorios::LigaHandlers()
{
    connect(BitBtn1, &QPushButton::clicked, this, [this] { ExecutaTela([this] { BitBtn1Click(); }); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { ExecutaTela([this] { BitBtn2Click(); }); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { ExecutaTela([this] { BitBtn3Click(); }); });
    DBGrid1->OnTitleClick = [this](TVZDBGrid*, TVZColumn* c) { DBGrid1TitleClick(c); };
    DBGrid2->OnTitleClick = [this](TVZDBGrid*, TVZColumn* c) { DBGrid2TitleClick(c); };
    OnShow = [this](QObject*) { FormShow(); };
    OnClose = [this](QObject*, ui::TCloseAction&) { FormClose(); };
}

TFmRelatorios::~TFmRelatorios()
{
    DBGrid1->setDataSet(nullptr);
    DBGrid2->setDataSet(nullptr);
    FormClose();
}

// ---- style -----------------------------------------------------------------------------------

void TFmRelatorios::AplicaEstilo()
{
    const QString resolucao = LeRegistro(QStringLiteral("Resolucao"));
    if (resolucao == QLatin1String("0") || resolucao == QLatin1String("Pequena")) m_tamanhoFonte = 8;
    else if (resolucao == QLatin1String("2") || resolucao == QLatin1String("Grande")) m_tamanhoFonte = 12;
    else m_tamanhoFonte = 10;

    const QString tema = LeRegistro(QStringLiteral("Tema"));
    m_tema = tema == QLatin1String("1") ? 1 : 0;
    QColor fundo, letra;
    text::TColor destaque;
    if (m_tema == 1) {
        m_nomeFonte = QStringLiteral("Arial");
        fundo = text::toQColor(text::clBtnFace);
        letra = text::toQColor(text::clBlack);
        destaque = text::clHighlight;
    } else {
        m_nomeFonte = QStringLiteral("Tahoma");
        fundo = text::toQColor(text::clWindow);
        letra = text::toQColor(kCorFonte);
        destaque = text::clSkyBlue;
    }
    QFont f(m_nomeFonte);
    f.setPointSize(m_tamanhoFonte);
    setFont(f);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, fundo);
    pal.setColor(QPalette::WindowText, letra);
    pal.setColor(QPalette::Text, letra);
    pal.setColor(QPalette::ButtonText, letra);
    setPalette(pal);
    QPalette p1 = Panel1->palette();
    p1.setColor(QPalette::Window, fundo);
    Panel1->setPalette(p1);
    DBGrid1->setDestL_Cor(destaque);
    DBGrid2->setDestL_Cor(destaque);
}

// ---- building the parameter rows --------------------------------------------------------------

void TFmRelatorios::BuildParameterControls(const QString& codigo)
{
    AplicaEstilo();
    CarregaOpcoes(codigo);
    sFoco.clear();
    CarregaCabecalho(codigo);

    // Parameter rows, in the text order of COD_CAMPO ("10" right after "1").
    QryBusca.close();
    QryBusca.sql().clear();
    QryBusca.sql().add(QStringLiteral("SELECT * FROM REL_PARAM"));
    QryBusca.sql().add(QStringLiteral("WHERE COD_REL = :COD_REL"));
    QryBusca.sql().add(QStringLiteral("ORDER BY COD_CAMPO"));
    QryBusca.paramByName(QStringLiteral("COD_REL")).setAsString(codigo);
    QryBusca.Open();

    QList<QWidget*> ordemTab;
    int y = 5;
    for (QryBusca.first(); !QryBusca.eof(); QryBusca.next(), y += kLinha) {
        LinhaTela l;
        l.campo = valorDe(QryBusca, "CAMPO");
        l.label = valorDe(QryBusca, "LABEL");
        l.edit = valorDe(QryBusca, "EDIT");
        l.tipo = QryBusca.fieldByName(QStringLiteral("TIPO"))->asInteger();
        l.codCampo = text::strToInt(valorDe(QryBusca, "COD_CAMPO").trimmed());
        l.y = y;
        switch (l.tipo) {
        case tpTexto: CriaLinhaTexto(l, ordemTab); break;
        case tpNumerico:
        case tpMoeda: CriaLinhaNumero(l, ordemTab); break;
        case tpData: CriaLinhaData(l, ordemTab); break;
        case tpOpcoes: CriaLinhaOpcoes(l, ordemTab); break;
        default: break; // memo, file and time rows stay empty
        }
    }
    AjustaPainelParametros(y, ordemTab);
}

// Options of the report's lists.
void TFmRelatorios::CarregaOpcoes(const QString& codigo)
{
    QryBusca.close();
    QryBusca.sql().clear();
    QryBusca.sql().add(QStringLiteral("SELECT * FROM REL_PARAM_OP"));
    QryBusca.sql().add(QStringLiteral("WHERE COD_REL = :COD_REL"));
    QryBusca.paramByName(QStringLiteral("COD_REL")).setAsString(codigo);
    QryBusca.Open();
    TbOpcoes.emptyDataSet();
    for (QryBusca.first(); !QryBusca.eof(); QryBusca.next())
        TbOpcoes.appendRecord({Value(QryBusca.fieldByName(QStringLiteral("COD_REL"))->asString()),
                               Value(QryBusca.fieldByName(QStringLiteral("CAMPO"))->asString()),
                               Value(QryBusca.fieldByName(QStringLiteral("DESC_OP"))->asString()),
                               Value(QryBusca.fieldByName(QStringLiteral("COP_OP"))->asString())});
}

// The caption from the definition; the results of an earlier definition are closed.
void TFmRelatorios::CarregaCabecalho(const QString& codigo)
{
    QryBusca.close();
    QryBusca.sql().clear();
    QryBusca.sql().add(QStringLiteral("SELECT * FROM RELATORIO "));
    QryBusca.sql().add(QStringLiteral("WHERE CODIGO = :CODIGO"));
    QryBusca.sql().add(QStringLiteral("ORDER BY CODIGO "));
    QryBusca.paramByName(QStringLiteral("CODIGO")).setAsString(codigo);
    QryBusca.Open();
    QryBusca.first();
    setCaption(QryBusca.fieldByName(QStringLiteral("CODIGO"))->asString() + QStringLiteral("  -  ") +
               QryBusca.fieldByName(QStringLiteral("NOME"))->asString());
    QryRelatorio.close();
    QryRelatorio2.close();
}

void TFmRelatorios::CriaLinhaTexto(const LinhaTela& l, QList<QWidget*>& ordemTab)
{
    QLabel* r = rotulo(Panel1, QStringLiteral("Lbl_") + l.campo, l.label, l.y);
    auto* e = new QLineEdit(l.edit, Panel1);
    r->setBuddy(e); // refusals name the parameter as the screen labels it
    e->setObjectName(l.campo);
    e->setGeometry(125, l.y, 120, 24);
    e->setProperty("Tag", l.codCampo);
    e->setToolTip(l.label);
    e->show();
    ordemTab << e;
    if (sFoco.isEmpty()) sFoco = QStringLiteral("E") + l.campo;
    connect(e, &QLineEdit::textChanged, this, [this, e] { ExecutaTela([this, e] { ParamEditChange(e); }); });
    if (!valorDe(QryBusca, "TAB_BUSCA").trimmed().isEmpty()) CriaPesquisa(l, e);
}

// The search button of a text row with a search table: beside it a description, or, for a
// multi-selection, the row's edit becomes the list of values chosen, with a button to clear it.
void TFmRelatorios::CriaPesquisa(const LinhaTela& l, QLineEdit* e)
{
    const QColor desabilitado = text::toQColor(kCorDesabilitado);
    const QString& campo = l.campo;
    const int y = l.y;
    auto* pq = new TPesquisa(Panel1);
    pq->setObjectName(QStringLiteral("PqPesquisa_") + campo);
    pq->setGeometry(245, y, 24, 24);
    pq->setAutoRaise(true);
    pq->setIcon(Pesquisa1->icon());
    pq->setBuscaTabela(valorDe(QryBusca, "TAB_BUSCA"));
    pq->setBuscaCampo(valorDe(QryBusca, "CPO_COD"));
    // The table name is part of the statement: only a plain SQL name is accepted.
    pq->setBuscaSQL({QStringLiteral("SELECT * FROM ") + TDMConfig::NomeSQL(pq->BuscaTabela())});
    if (DMConfig) pq->setBaseDados(&DMConfig->VZDtConfig);
    pq->setBuscaTipo(1);
    pq->setToolTip(campo);
    pq->OnFechaPesquisa = [this](QObject* s) { ExecutaTela([this, s] { PqPesquisaFechaPesquisa(s); }); };
    pq->show();
    if (valorDe(QryBusca, "MULTI") != QLatin1String("S")) {
        auto* d = new QLineEdit(Panel1);
        d->setObjectName(QStringLiteral("EdtDesc_") + campo);
        d->setGeometry(270, y, 440, 24);
        d->setEnabled(false);
        pinta(d, desabilitado);
        d->show();
        return;
    }
    disconnect(e, &QLineEdit::textChanged, this, nullptr);
    e->setEnabled(false);
    e->setGeometry(125, y, 540, 24);
    pinta(e, desabilitado);
    pq->move(665, y);
    pq->setMultiSelecao(true);
    pq->OnFechaPesquisa = [this](QObject* s) { ExecutaTela([this, s] { PqPesquisaMultiFechaPesquisa(s); }); };
    auto* limpa = new QToolButton(Panel1);
    limpa->setObjectName(QStringLiteral("Limpa_") + campo);
    limpa->setGeometry(686, y, 24, 24);
    limpa->setAutoRaise(true);
    limpa->setIcon(SpeedButton1->icon());
    limpa->setToolTip(campo);
    connect(limpa, &QToolButton::clicked, this,
            [this, limpa] { ExecutaTela([this, limpa] { ClearSelectionClick(limpa); }); });
    limpa->show();
    // The list shows what the runner holds; the definition's text only names values.
    m_selecoes.insert(campo.toUpper(), l.edit.isEmpty() ? QStringList() : ValoresDaLista(l.edit));
    MostraSelecao(campo);
}

void TFmRelatorios::CriaLinhaNumero(const LinhaTela& l, QList<QWidget*>& ordemTab)
{
    QLabel* r = rotulo(Panel1, QStringLiteral("Lbl_") + l.campo, l.label, l.y);
    // Both kinds show the thousands separator; what is not a number is refused, never cut.
    auto* n = new ui::NumberEdit(Panel1);
    r->setBuddy(n);
    n->setObjectName(l.campo);
    n->setGeometry(125, l.y, 120, 24);
    TQKEnter::SetControlClass(n, QStringLiteral("TCurrencyEdit"));
    double v = 0;
    n->setValue(text::tryTypedToFloat(l.edit, v) ? v : 0);
    n->show();
    ordemTab << n;
    if (sFoco.isEmpty()) sFoco = QStringLiteral("C") + l.campo;
}

void TFmRelatorios::CriaLinhaData(const LinhaTela& l, QList<QWidget*>& ordemTab)
{
    QLabel* r = rotulo(Panel1, QStringLiteral("Lbl_") + l.campo, l.label, l.y);
    auto* d = new TVZDateEdit(Panel1);
    r->setBuddy(d);
    d->setObjectName(l.campo);
    d->setGeometry(125, l.y, 120, 24);
    d->setText(l.edit);
    d->setToolTip(l.label);
    d->show();
    ordemTab << d;
    if (sFoco.isEmpty()) sFoco = QStringLiteral("D") + l.campo;
}

void TFmRelatorios::CriaLinhaOpcoes(const LinhaTela& l, QList<QWidget*>& ordemTab)
{
    rotulo(Panel1, QStringLiteral("LblA_") + l.campo, l.label, l.y);
    auto* c = new QComboBox(Panel1);
    c->setObjectName(QStringLiteral("cbA") + l.campo);
    c->setGeometry(125, l.y, 150, 24);
    c->setToolTip(l.campo);
    c->addItem(QStringLiteral("Todos"));
    for (TbOpcoes.first(); !TbOpcoes.eof(); TbOpcoes.next())
        if (TbOpcoes.fieldByName(QStringLiteral("Campo"))->asString() == l.campo)
            c->addItem(TbOpcoes.fieldByName(QStringLiteral("Itens"))->asString());
    c->setCurrentIndex(0);
    c->show();
    ordemTab << c;
}

// Buttons below the rows; the panel as high as its rows (`y` below the last), at least 100.
void TFmRelatorios::AjustaPainelParametros(int y, QList<QWidget*> ordemTab)
{
    y = std::max(y, 100);
    // Parameters, their buttons, then the results: the controls made here were created after the
    // grids, and the box that scrolls them takes no stop of its own.
    ordemTab << BitBtn1 << BitBtn2 << BitBtn3 << DBGrid1 << DBGrid2;
    for (int i = 1; i < ordemTab.size(); ++i) QWidget::setTabOrder(ordemTab[i - 1], ordemTab[i]);
    ScrollBox1->setFocusPolicy(Qt::NoFocus);
    const int altura = y + 5;
    Panel1->setFixedHeight(altura);
    Panel1->resize(std::max(Panel1->width(), Panel1->minimumWidth()), altura);
    BitBtn3->move(BitBtn3->x(), y - 30);
    BitBtn2->move(BitBtn2->x(), y - 59);
    BitBtn1->move(BitBtn1->x(), y - 88);
    setProperty("Tag", 1);

    const int limite = int(AlturaTela() / 100.0 * 65);
    if (altura < limite) {
        ScrollBox1->setFixedHeight(altura);
        ScrollBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    } else {
        ScrollBox1->setFixedHeight(limite);
        ScrollBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    }
}

void TFmRelatorios::FormShow()
{
    // Maximised inside the main window, as it was designed.
    if (QMdiSubWindow* sw = MdiSubWindow(); sw && !sw->isMaximized()) sw->showMaximized();
    if (sFoco.size() > 1 && QStringLiteral("ECD").contains(sFoco.at(0))) {
        if (auto* w = Panel1->findChild<QWidget*>(sFoco.mid(1), Qt::FindDirectChildrenOnly))
            if (w->isEnabled()) w->setFocus();
    }
    sFoco.clear();
}

// ---- controls ------------------------------------------------------------------------------------

QLineEdit* TFmRelatorios::Edit(const QString& nome) const
{
    auto* e = Panel1->findChild<QLineEdit*>(nome, Qt::FindDirectChildrenOnly);
    return qobject_cast<TVZDateEdit*>(e) ? nullptr : e;
}

ui::NumberEdit* TFmRelatorios::NumEdit(const QString& nome) const
{
    return Panel1->findChild<ui::NumberEdit*>(nome, Qt::FindDirectChildrenOnly);
}

TVZDateEdit* TFmRelatorios::DateEdit(const QString& nome) const
{
    return Panel1->findChild<TVZDateEdit*>(nome, Qt::FindDirectChildrenOnly);
}

QComboBox* TFmRelatorios::Combo(const QString& campo) const
{
    return Panel1->findChild<QComboBox*>(QStringLiteral("cbA") + campo, Qt::FindDirectChildrenOnly);
}

TPesquisa* TFmRelatorios::Pesquisa(const QString& campo) const
{
    return Panel1->findChild<TPesquisa*>(QStringLiteral("PqPesquisa_") + campo, Qt::FindDirectChildrenOnly);
}

QToolButton* TFmRelatorios::Limpa(const QString& campo) const
{
    return Panel1->findChild<QToolButton*>(QStringLiteral("Limpa_") + campo, Qt::FindDirectChildrenOnly);
}

void TFmRelatorios::ParamEditChange(QLineEdit* Sender)
{
    if (!Sender) return;
    QLineEdit* desc = Edit(QStringLiteral("EdtDesc_") + Sender->objectName());
    if (!desc) return;
    QryParam.close();
    QryParam.sql().clear();
    QryParam.sql().add(QStringLiteral("SELECT * FROM REL_PARAM WHERE COD_CAMPO = :COD_CAMPO"));
    QryParam.sql().add(QStringLiteral("AND COD_REL = :COD_REL"));
    QryParam.paramByName(QStringLiteral("COD_CAMPO"))
        .setAsString(QString::number(Sender->property("Tag").toInt()));
    QryParam.paramByName(QStringLiteral("COD_REL")).setAsString(sCodRel0);
    QryParam.Open();
    QryParam.first();
    // A code written with leading zeros is not found by its number: no look-up, no description.
    if (QryParam.isEmpty()) {
        desc->clear();
        return;
    }
    // The typed text is a bound value of the look-up.
    const QVariant v = DM().BuscaValorConfigPar(QryParam.fieldByName(QStringLiteral("TAB_BUSCA"))->asString(),
                                                QryParam.fieldByName(QStringLiteral("CPO_COD"))->asString(),
                                                QryParam.fieldByName(QStringLiteral("CPO_DESC"))->asString(),
                                                {Value(Sender->text())});
    desc->setText(v.toString());
}

void TFmRelatorios::PqPesquisaFechaPesquisa(QObject* Sender)
{
    auto* pq = qobject_cast<TPesquisa*>(Sender);
    if (!pq) return;
    if (QLineEdit* e = Edit(campoDe(pq))) e->setText(pq->RetornoPesquisa(pq->BuscaCampo()).toString());
}

void TFmRelatorios::PqPesquisaMultiFechaPesquisa(QObject* Sender)
{
    auto* pq = qobject_cast<TPesquisa*>(Sender);
    if (!pq) return;
    const QString campo = campoDe(pq);
    // The search gives A','B (quotes inside each value doubled): read back as values.
    const QString retorno = pq->RetornoPesquisa(pq->BuscaCampo()).toString();
    m_selecoes[campo.toUpper()] << ValoresDaLista(TDMConfig::Aspas(retorno));
    MostraSelecao(campo);
}

void TFmRelatorios::ClearSelectionClick(QObject* Sender)
{
    const QString campo = campoDe(Sender);
    m_selecoes[campo.toUpper()].clear();
    if (QLineEdit* e = Edit(campo)) e->clear();
}

void TFmRelatorios::MostraSelecao(const QString& campo)
{
    QLineEdit* e = Edit(campo);
    if (!e) return;
    const QStringList valores = m_selecoes.value(campo.toUpper());
    e->setText(valores.isEmpty() ? QString() : TextoLista(valores));
}

QString TFmRelatorios::TextoLista(const QStringList& valores)
{
    if (valores.isEmpty()) return QStringLiteral("'',' '");
    QStringList literais;
    for (const QString& v : valores) literais << TDMConfig::QuotedStr(v);
    return literais.join(QLatin1Char(','));
}

QStringList TFmRelatorios::ValoresDaLista(const QString& texto)
{
    QStringList valores;
    const QString t = texto.trimmed();
    int i = 0;
    while (i < t.size()) {
        if (t.at(i) != QLatin1Char('\'')) return {texto};
        QString v;
        ++i;
        bool fechado = false;
        while (i < t.size()) {
            if (t.at(i) == QLatin1Char('\'')) {
                if (i + 1 < t.size() && t.at(i + 1) == QLatin1Char('\'')) {
                    v += QLatin1Char('\'');
                    i += 2;
                    continue;
                }
                fechado = true;
                ++i;
                break;
            }
            v += t.at(i++);
        }
        if (!fechado) return {texto};
        valores << v;
        while (i < t.size() && t.at(i).isSpace()) ++i;
        if (i < t.size()) {
            if (t.at(i) != QLatin1Char(',')) return {texto};
            ++i;
            while (i < t.size() && t.at(i).isSpace()) ++i;
            if (i == t.size()) return {texto};
        }
    }
    return valores;
}

// ---- running ---------------------------------------------------------------------------------------

QString TFmRelatorios::CodigoTela() const
{
    return Caption().left(4).trimmed();
}

QList<TFmRelatorios::LinhaParam> TFmRelatorios::LeParametros(const QString& codigo, const QString& colunaSql,
                                                             QString* sql, QString* arquivo)
{
    QryBusca.close();
    QryBusca.sql().clear();
    QryBusca.sql().add(QStringLiteral("SELECT RELATORIO.") + colunaSql +
                       QStringLiteral(", RELATORIO.ARQUIVO, REL_PARAM.CAMPO, REL_PARAM.COD_CAMPO, ") +
                       QStringLiteral("REL_PARAM.TIPO AS TIPO_PARAM FROM RELATORIO "));
    QryBusca.sql().add(QStringLiteral("LEFT JOIN REL_PARAM ON (RELATORIO.CODIGO = REL_PARAM.COD_REL)"));
    QryBusca.sql().add(QStringLiteral("WHERE RELATORIO.CODIGO = :CODIGO"));
    QryBusca.sql().add(QStringLiteral("ORDER BY REL_PARAM.COD_CAMPO "));
    QryBusca.paramByName(QStringLiteral("CODIGO")).setAsString(codigo);
    QryBusca.Open();
    QryBusca.first();
    if (QryBusca.isEmpty()) {
        // Deleted meanwhile: its results are no longer the definition's.
        QryBusca.close();
        QryRelatorio.close();
        QryRelatorio2.close();
        ui::Dialogs().information(Caption(),
                                  QStringLiteral("O relatório %1 não foi encontrado: foi excluído depois que "
                                                 "esta tela foi aberta.\rImpossível Continuar.")
                                      .arg(codigo),
                                  this);
        throw EAbort();
    }
    *sql = QryBusca.fieldByName(colunaSql)->asString();
    if (arquivo) *arquivo = QryBusca.fieldByName(QStringLiteral("ARQUIVO"))->asString();
    QList<LinhaParam> linhas;
    for (; !QryBusca.eof(); QryBusca.next()) {
        data::Field* tipo = QryBusca.fieldByName(QStringLiteral("TIPO_PARAM"));
        if (tipo->isNull()) continue;
        linhas << LinhaParam{QryBusca.fieldByName(QStringLiteral("CAMPO"))->asString(), tipo->asInteger()};
    }
    QryBusca.close();
    return linhas;
}

void TFmRelatorios::RecusaEscrita(TVZQuery& qry, const QString& sql, const QString& qual)
{
    const QString recusa = TDMConfig::RecusaSQLRelatorio(sql, qual);
    if (recusa.isEmpty()) return;
    qry.close();
    ui::Dialogs().information(Caption(), recusa, this);
    throw EAbort();
}

void TFmRelatorios::MontaConsulta(TVZQuery& qry, QString sql, const QString& colunaOrdem)
{
    const QString coluna = colunaOrdem.isEmpty() ? QStringLiteral("1") : colunaOrdem;
    if (!sql.contains(QLatin1String("ORDER"))) sql += QStringLiteral(" ORDER BY ") + coluna;
    qry.close();
    qry.setMacroCreate(true);
    qry.setMacroExpand(true);
    // The editor stores every single quote as a double quote.
    sql.replace(QLatin1Char('"'), QLatin1Char('\''));
    sql.replace(QLatin1String("WHERE"), QLatin1String("WHERE 1 = 1 AND "));
    qry.sql().clear();
    qry.sql().add(sql);
}

void TFmRelatorios::AbreConsulta(TVZQuery& qry, QString sql, const QString& colunaOrdem,
                                 const QList<LinhaParam>& linhas)
{
    MontaConsulta(qry, sql, colunaOrdem);
    for (const LinhaParam& l : linhas) {
        const QString& campo = l.campo;
        switch (l.tipo) {
        case tpTexto:
        case tpNumerico:
        case tpData:
        case tpMoeda: {
            if (TVZDateEdit* d = DateEdit(campo)) {
                if (!d->isEnabled()) break;
                QDate data;
                if (!text::tryStrToDate(d->text(), data)) {
                    // Left blank it is today; typed and not a date it runs nothing (never today
                    // in its place), and the edit gets the focus.
                    if (!d->ConfereDigitada(d->toolTip())) throw EAbort();
                    data = QDate::currentDate();
                }
                qry.paramByName(campo).setAsDate(data);
            } else if (ui::NumberEdit* n = NumEdit(campo)) {
                if (!n->isEnabled()) break;
                // A refused number runs nothing (the refusal is on screen, the edit has the focus).
                if (!n->check()) throw EAbort();
                if (l.tipo == tpMoeda) qry.paramByName(campo).setAsCurrency(n->value());
                else qry.paramByName(campo).setAsFloat(n->value());
            } else if (QLineEdit* e = Edit(campo)) {
                if (e->isEnabled()) {
                    qry.paramByName(campo).setAsString(e->text());
                } else if (m_selecoes.contains(campo.toUpper())) {
                    // Spliced as written: the runner built this text from the chosen values.
                    qry.macroByName(campo).setValue(Value(TextoLista(m_selecoes.value(campo.toUpper()))));
                }
            }
            break;
        }
        case tpOpcoes: {
            QComboBox* c = Combo(campo);
            if (!c) break;
            const QString item = c->currentText();
            QString valorOp;
            for (TbOpcoes.first(); !TbOpcoes.eof(); TbOpcoes.next()) {
                if (TbOpcoes.fieldByName(QStringLiteral("Campo"))->asString() == c->toolTip() &&
                    TbOpcoes.fieldByName(QStringLiteral("Itens"))->asString() == item) {
                    valorOp = TbOpcoes.fieldByName(QStringLiteral("Valor"))->asString();
                    break;
                }
            }
            if (!valorOp.trimmed().isEmpty()) qry.paramByName(campo).setAsString(valorOp);
            else if (c->currentIndex() == 0) qry.paramByName(campo).setAsString(QStringLiteral("**"));
            break;
        }
        default: break;
        }
    }
    // Whatever the definition holds, running it changes nothing.
    try {
        qry.OpenSomenteLeitura();
    } catch (const sql::SqlError& e) {
        // A typed number its parameter's type cannot hold is refused naming the label (nothing ran).
        if (e.outOfRange())
            for (const LinhaParam& l : linhas)
                if (l.campo.compare(e.paramName(), Qt::CaseInsensitive) == 0)
                    if (ui::NumberEdit* n = NumEdit(l.campo); n && n->isEnabled()) {
                        n->refuseOutOfRange();
                        throw EAbort();
                    }
        throw;
    }
}

void TFmRelatorios::RunReportSQL(const QString& codigo, const QString& colunaOrdem)
{
    m_principalFalhou = true;
    QString sql;
    const QList<LinhaParam> linhas = LeParametros(codigo, QStringLiteral("CODIGOSQL"), &sql, &vArqPrt);
    RecusaEscrita(QryRelatorio, sql, QStringLiteral("principal"));
    AbreConsulta(QryRelatorio, sql, colunaOrdem, linhas);
    m_principalFalhou = false;
}

void TFmRelatorios::RunAuxReportSQL(const QString& codigo, const QString& colunaOrdem)
{
    Panel5->hide();
    m_auxiliarFalhou = true;
    QString sql;
    const QList<LinhaParam> linhas = LeParametros(codigo, QStringLiteral("CODIGOSQL2"), &sql, nullptr);
    if (sql.isEmpty()) {
        m_auxiliarFalhou = false;
        return;
    }
    RecusaEscrita(QryRelatorio2, sql, QStringLiteral("auxiliar"));
    Panel5->setFixedHeight(Panel3->height() / 2);
    Panel5->show();
    AbreConsulta(QryRelatorio2, sql, colunaOrdem, linhas);
    m_auxiliarFalhou = false;
}

// ---- buttons and events ---------------------------------------------------------------------------

void TFmRelatorios::BitBtn1Click()
{
    RunReportSQL(CodigoTela(), QString());
    RunAuxReportSQL(CodigoTela(), QString());
}

void TFmRelatorios::BitBtn2Click()
{
    // A report of a query that failed would show no rows as if there were none.
    if (m_principalFalhou || m_auxiliarFalhou) {
        ui::Dialogs().information(
            Caption(),
            QStringLiteral("Relatório não foi criado: a última consulta falhou e não há "
                           "dados para imprimir.\rImpossível Continuar."),
            this);
        return;
    }
    DM().Chama_RelatorioWin(prReport, vArqPrt, this);
}

void TFmRelatorios::BitBtn3Click()
{
    Close();
}

void TFmRelatorios::DBGrid1TitleClick(TVZColumn* Column)
{
    if (Column) RunReportSQL(CodigoTela(), Column->FieldName());
}

void TFmRelatorios::DBGrid2TitleClick(TVZColumn* Column)
{
    if (Column) RunAuxReportSQL(CodigoTela(), Column->FieldName());
}

void TFmRelatorios::FormResize()
{
    Panel5->setFixedHeight(Panel3->height() / 2);
}

void TFmRelatorios::FormClose()
{
    for (TVZQuery* q : {&QryRelatorio, &QryRelatorio2, &QryBusca, &QryParam, &QryOp})
        if (q->active()) q->close();
}

bool TFmRelatorios::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Panel3 && event->type() == QEvent::Resize) FormResize();
    return ui::TForm::eventFilter(watched, event);
}

} // namespace vz
