/*
 * The release step of the configuration wizard. It lays out its settings in two columns inside a
 * scroll area, binds most controls to fields of the header record `VZQCadConfig`, and on
 * "Confirmar" reads the four dates before calling `LiberaConfiguracao`, while `Progresso` repaints
 * the label and bar under the settings. `FormShow` refills the controls from the record each time
 * the step is shown and enables them by mode: view only, or editing with a code for which
 * `VerificaHouveSincr` answers true. A refusal moves focus to the field it names, a failed step is
 * kept in `FEtapaFalha`, and a success clicks the wizard's "Avançar". The "Imagem" button stores a
 * picture file for the configuration code.
 */
#include "UntLiberacao.h"

#include "UntItEsgotados.h"
#include "UntPrincipal.h"
#include "app/AppServices.h"
#include "app/FormRegistry.h"
#include "components/dateedit/VZDateEdit.h"
#include "datamodule/UntDMConfig.h"
#include "platform/text/ProgramDir.h"
#include "platform/text/RegularFile.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/EditGuards.h"
#include "platform/ui/FieldLinks.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace vz::app {

namespace {

const QString kS = QStringLiteral("S");
// The largest picture file a configuration takes.
constexpr qint64 kMaxImagemBytes = 64 * 1024 * 1024;

// The label and bar of the step, repainted while the release runs on the main thread.
class Progresso : public IProgressSink {
public:
    // Walks up from the bar's parent and keeps the first `QScrollArea` met; the search stops there
    // or at the top window, where `m_rolagem` stays null and `emVista` does nothing.
    Progresso(QLabel* l, QProgressBar* b) : m_label(l), m_barra(b)
    {
        // The clock measures the time since the last repaint in `SetPosition`, which is the only
        // place that reads or restarts it.
        m_relogio.start();
        for (QWidget* w = b->parentWidget(); w && !m_rolagem; w = w->parentWidget())
            m_rolagem = qobject_cast<QScrollArea*>(w);
    }
    void SetCaption(const QString& text) override
    {
        // `repaint()` paints at once instead of waiting for the event loop, which does not run
        // while the release works.
        m_label->setText(text);
        emVista();
        m_label->repaint();
    }
    void SetMax(int max) override
    {
        // A maximum of 0 would leave both ends at 0, which a `QProgressBar` shows as a busy
        // indicator; `SetMax(0)` therefore sets 1 and the bar stays a plain fill.
        m_barra->setMaximum(qMax(1, max));
        emVista();
        m_barra->repaint();
    }
    void SetPosition(int position) override
    {
        m_barra->setValue(position);
        // A repaint costs more than a row: a few times a second is enough to be seen moving.
        if (position == 0 || position >= m_barra->maximum() || m_relogio.elapsed() >= 100) {
            m_barra->repaint();
            m_relogio.restart();
        }
    }
    // A statement before its rows: the bar fills again and again, so that it is seen working
    // (painted here at once; no events are processed while the statement runs).
    void Pulse() override
    {
        m_barra->setMaximum(kPassosPulso);
        // Counts 0..10 and wraps: after 10, (10 + 1) % 11 is 0, so the bar empties and fills again
        // on each pulse.
        m_pulso = (m_pulso + 1) % (kPassosPulso + 1);
        m_barra->setValue(m_pulso);
        emVista();
        m_barra->repaint();
    }

private:
    // In a window too small for the whole step, the bar is scrolled into view: a bar out of
    // sight is never painted.
    void emVista()
    {
        // Margins of 0 scroll only as far as needed to bring the whole bar inside the viewport.
        if (m_rolagem) m_rolagem->ensureWidgetVisible(m_barra, 0, 0);
    }

    static constexpr int kPassosPulso = 10;
    // The position of the last pulse; it carries over between statements, so consecutive pulses
    // keep moving the bar forward.
    int m_pulso = 0;
    QLabel* m_label;
    QProgressBar* m_barra;
    QElapsedTimer m_relogio;
    QScrollArea* m_rolagem = nullptr;
};

QCheckBox* novaCaixa(QWidget* pai, const char* texto, const char* nome)
{
    // The captions carry accented text, so they are read as UTF-8; object names are plain ASCII.
    auto* c = new QCheckBox(QString::fromUtf8(texto), pai);
    c->setObjectName(QLatin1String(nome));
    return c;
}

QLineEdit* novoEdit(QWidget* pai, const char* nome, int largura)
{
    auto* e = new QLineEdit(pai);
    e->setObjectName(QLatin1String(nome));
    // The minimum is capped at 100 so a narrow window can shrink the field: width 120 gives
    // 100..120, while width 80 gives a fixed 80.
    e->setMinimumWidth(qMin(largura, 100));
    e->setMaximumWidth(largura);
    return e;
}

TVZDateEdit* novaData(QWidget* pai, const char* nome)
{
    auto* e = new TVZDateEdit(pai);
    e->setObjectName(QLatin1String(nome));
    // Every date field has the same fixed width, sized for a DD/MM/YYYY date.
    e->setFixedWidth(110);
    return e;
}

// The label in column 0 of the row, the control in column 1.
void rotulado(QGridLayout* l, int linha, const char* texto, QWidget* w)
{
    // The label is placed in the control's parent, and `setBuddy` makes the label's mnemonic move
    // focus to the control.
    auto* r = new QLabel(QString::fromUtf8(texto), w->parentWidget());
    r->setBuddy(w);
    l->addWidget(r, linha, 0);
    l->addWidget(w, linha, 1);
}

} // namespace

TFmLiberacao::TFmLiberacao(QWidget* parent) : TFmPadrao(parent)
{
    setName(QStringLiteral("FmLiberacao"));
    setCaption(QStringLiteral("Liberação da Configuração"));
    // Created first because each `CriaGrupo*` parents its box to `gbFinais`; the group builders
    // also fill the member pointers that the tab order and `LigaCampos` use.
    gbFinais = new QGroupBox(QStringLiteral("Configurações Finais"), this);
    gbFinais->setObjectName(QStringLiteral("gbFinais"));
    QWidget* gbPedidos = CriaGrupoPedidos();
    QWidget* gbMinimos = CriaGrupoValoresMinimos();
    QWidget* gbQtde = CriaGrupoQuantidade();
    QWidget* gbObs = CriaGrupoObservacao();
    QWidget* gbClientes = CriaGrupoCadastroClientes();
    QWidget* gbCarga = CriaGrupoCarga();
    QWidget* gbPeriodo = CriaGrupoPeriodo();
    // Two columns read top to bottom, left one first: the order the keyboard goes through them.
    auto* colunas = new QHBoxLayout(gbFinais);
    auto* esquerda = new QVBoxLayout;
    auto* direita = new QVBoxLayout;
    for (QWidget* w : {gbPedidos, gbMinimos, gbQtde, gbObs}) esquerda->addWidget(w);
    for (QWidget* w : {gbClientes, gbCarga, gbPeriodo}) direita->addWidget(w);
    esquerda->addStretch(1);
    direita->addStretch(1);
    // The stretch factors 3 and 2 give the left column three fifths of any extra width.
    colunas->addLayout(esquerda, 3);
    colunas->addLayout(direita, 2);
    // The settings scroll in a window too low for them; "Confirmar" and the progress under them
    // stay in sight.
    auto* rolagem = new QScrollArea(this);
    rolagem->setObjectName(QStringLiteral("sbFinais"));
    rolagem->setFrameShape(QFrame::NoFrame);
    rolagem->setFocusPolicy(Qt::NoFocus);
    rolagem->setWidgetResizable(true);
    // Down to 60 pixels the scroll area can shrink, so the footer added below still fits in a very
    // low window.
    rolagem->setMinimumHeight(60);
    // The box keeps its own height in a taller window; the room left stays below it.
    auto* conteudo = new QWidget(rolagem);
    conteudo->setObjectName(QStringLiteral("pnlFinais"));
    auto* lc = new QVBoxLayout(conteudo);
    lc->setContentsMargins(0, 0, 0, 0);
    lc->addWidget(gbFinais);
    lc->addStretch(1);
    rolagem->setWidget(conteudo);
    // Stretch 1 gives the scroll area all the spare height; the footer added next takes only its
    // own.
    Corpo()->addWidget(rolagem, 1);
    // The footer must exist before the tab chain, because `btnConfirmar` is its last member.
    CriaRodape();
    // The keyboard goes through the fields in the order they are seen, "Confirmar" last.
    QWidget* anterior = nullptr;
    // Each pair links the previous widget to the next, so every widget in the list must already be
    // created; a null entry would break the chain.
    for (QWidget* w : std::initializer_list<QWidget*>{
             DBCBBloqueio, DBCBDigPreco, DBCBDigColecao, cbPrazoMedio, DBEDVLRMINIMO, DBEDVLRMINIMOPED,
             DBEDQTDEMAXITEM, mmOBSPedido, DBEDNRREFER, DBCBClieEmailObr, CBRecarregaClientes,
             DBCBIDRELESTOQUE, CbIDIMGPRODUTO, DTPLIBERACAO, DBEDDTVALIDADE, BtnImgFundo, DTDEENTREGA,
             DTATEENTREGA, btnConfirmar}) {
        if (anterior) setTabOrder(anterior, w);
        anterior = w;
    }
    // Connections are made only after every control exists, since `LigaCampos` uses all of them.
    LigaCampos();
    OnShow = [this](QObject* s) { FormShow(s); };
}

QWidget* TFmLiberacao::CriaGrupoPedidos()
{
    auto* gbPedidos = new QGroupBox(QStringLiteral("Pedidos"), gbFinais);
    auto* lp = new QVBoxLayout(gbPedidos);
    DBCBBloqueio =
        novaCaixa(gbPedidos, "Bloquear Pedidos novos com data superior a data Validade", "DBCBBloqueio");
    DBCBDigPreco = novaCaixa(gbPedidos, "Liberar digitação de preços para o Representante", "DBCBDigPreco");
    DBCBDigColecao = novaCaixa(gbPedidos, "Validar a digitação de somente uma coleção", "DBCBDigColecao");
    cbPrazoMedio = novaCaixa(gbPedidos, "Validar Prazo Médio do Cliente", "cbPrazoMedio");
    for (QWidget* w : {static_cast<QWidget*>(DBCBBloqueio), static_cast<QWidget*>(DBCBDigPreco),
                       static_cast<QWidget*>(DBCBDigColecao), static_cast<QWidget*>(cbPrazoMedio)})
        lp->addWidget(w);
    // The stretch keeps the four boxes at the top when the group is taller than they need.
    lp->addStretch(1);
    return gbPedidos;
}

QWidget* TFmLiberacao::CriaGrupoValoresMinimos()
{
    // Kept as a member because `FormShow` disables this box and all its children together once the
    // configuration has been synchronized.
    gbValoresMinimos = new QGroupBox(QStringLiteral("Valores Mínimos"), gbFinais);
    gbValoresMinimos->setObjectName(QStringLiteral("gbValoresMinimos"));
    auto* lv = new QGridLayout(gbValoresMinimos);
    DBEDVLRMINIMO = novoEdit(gbValoresMinimos, "DBEDVLRMINIMO", 120);
    DBEDVLRMINIMOPED = novoEdit(gbValoresMinimos, "DBEDVLRMINIMOPED", 120);
    rotulado(lv, 0, "Por Duplicata", DBEDVLRMINIMO);
    rotulado(lv, 1, "Por Pedido", DBEDVLRMINIMOPED);
    return gbValoresMinimos;
}

QWidget* TFmLiberacao::CriaGrupoQuantidade()
{
    auto* gbQtde = new QGroupBox(QStringLiteral("Quantidades Máxima"), gbFinais);
    auto* lq = new QGridLayout(gbQtde);
    DBEDQTDEMAXITEM = novoEdit(gbQtde, "DBEDQTDEMAXITEM", 120);
    rotulado(lq, 0, "Por Cor e Tam", DBEDQTDEMAXITEM);
    return gbQtde;
}

QWidget* TFmLiberacao::CriaGrupoObservacao()
{
    auto* gbObs = new QGroupBox(QStringLiteral("Observação"), gbFinais);
    auto* lo = new QVBoxLayout(gbObs);
    mmOBSPedido = new QPlainTextEdit(gbObs);
    mmOBSPedido->setObjectName(QStringLiteral("mmOBSPedido"));
    ui::RefuseNonWin1252(mmOBSPedido);
    // Roughly three lines of text; longer observations scroll inside the field.
    mmOBSPedido->setMaximumHeight(56);
    // Tab leaves the observation for the next field, as from every other field of the step.
    mmOBSPedido->setTabChangesFocus(true);
    lo->addWidget(mmOBSPedido);
    return gbObs;
}

QWidget* TFmLiberacao::CriaGrupoCadastroClientes()
{
    // Kept as a member for the same enabling in `FormShow` as `gbValoresMinimos`.
    gbCadastroClientes = new QGroupBox(QStringLiteral("Cadastro de Clientes (no Representante)"), gbFinais);
    gbCadastroClientes->setObjectName(QStringLiteral("gbCadastroClientes"));
    auto* lc = new QGridLayout(gbCadastroClientes);
    DBEDNRREFER = novoEdit(gbCadastroClientes, "DBEDNRREFER", 80);
    rotulado(lc, 0, "Nr. Mínimo Contatos", DBEDNRREFER);
    DBCBClieEmailObr = novaCaixa(gbCadastroClientes, "Solicitar E-mail do Cliente", "DBCBClieEmailObr");
    // Without a label, the check box spans both columns of the grid.
    lc->addWidget(DBCBClieEmailObr, 1, 0, 1, 2);
    return gbCadastroClientes;
}

QWidget* TFmLiberacao::CriaGrupoCarga()
{
    auto* gbCarga = new QGroupBox(QStringLiteral("Parâmetros da Carga"), gbFinais);
    auto* la = new QGridLayout(gbCarga);
    CBRecarregaClientes = novaCaixa(gbCarga, "Recarregar Clientes", "CBRecarregaClientes");
    DBCBIDRELESTOQUE = novaCaixa(gbCarga, "Liberar a Consulta dos Relatórios", "DBCBIDRELESTOQUE");
    CbIDIMGPRODUTO = novaCaixa(gbCarga, "Imagens dos Produtos", "CbIDIMGPRODUTO");
    // Only the image option and the report option below are bound to fields; "Recarregar Clientes"
    // is read from the control when the release starts.
    la->addWidget(CBRecarregaClientes, 0, 0, 1, 2);
    la->addWidget(DBCBIDRELESTOQUE, 1, 0, 1, 2);
    la->addWidget(CbIDIMGPRODUTO, 2, 0, 1, 2);
    DTPLIBERACAO = novaData(gbCarga, "DTPLIBERACAO");
    DBEDDTVALIDADE = novaData(gbCarga, "DBEDDTVALIDADE");
    rotulado(la, 3, "Data Liberação", DTPLIBERACAO);
    rotulado(la, 4, "Data de Validade", DBEDDTVALIDADE);
    // Clicking it runs `BtnImgFundoClick`, which stores the chosen file against the configuration
    // code.
    BtnImgFundo = new QPushButton(QStringLiteral("Imagem"), gbCarga);
    BtnImgFundo->setObjectName(QStringLiteral("BtnImgFundo"));
    BtnImgFundo->setToolTip(QStringLiteral("Selecionar Imagem de Fundo do Sistema do Representante"));
    la->addWidget(BtnImgFundo, 5, 0, 1, 2);
    return gbCarga;
}

QWidget* TFmLiberacao::CriaGrupoPeriodo()
{
    auto* gbPeriodo = new QGroupBox(QStringLiteral("Período Entrega"), gbFinais);
    auto* le = new QGridLayout(gbPeriodo);
    // These two are not bound to fields: `FormShow` fills them and `btnConfirmarClick` reads them
    // through `LeData`.
    DTDEENTREGA = novaData(gbPeriodo, "DTDEENTREGA");
    DTATEENTREGA = novaData(gbPeriodo, "DTATEENTREGA");
    rotulado(le, 0, "De", DTDEENTREGA);
    rotulado(le, 1, "Até", DTATEENTREGA);
    return gbPeriodo;
}

void TFmLiberacao::CriaRodape()
{
    // The progress text beside "Confirmar", the bar under both, below the settings.
    auto* rodape = new QHBoxLayout;
    LBProcesso = new QLabel(this);
    LBProcesso->setObjectName(QStringLiteral("LBProcesso"));
    rodape->addWidget(LBProcesso, 1);
    btnConfirmar = new QPushButton(QStringLiteral("Confirmar"), this);
    btnConfirmar->setObjectName(QStringLiteral("btnConfirmar"));
    btnConfirmar->setMinimumWidth(110);
    rodape->addWidget(btnConfirmar);
    Corpo()->addLayout(rodape);
    PBProcesso = new QProgressBar(this);
    PBProcesso->setObjectName(QStringLiteral("PBProcesso"));
    // A thin bar with no percentage text, under both the label and the button.
    PBProcesso->setMaximumHeight(12);
    PBProcesso->setTextVisible(false);
    PBProcesso->setValue(0);
    Corpo()->addWidget(PBProcesso);
}

void TFmLiberacao::LigaCampos()
{
    // Each link ties a control to the named field of the header record. Without `DMConfig` no
    // links are made, while the observation handler below still goes through `DM()`.
    if (DMConfig) {
        data::DataSet* cad = &DMConfig->VZQCadConfig;
        new ui::CheckBoxLink(DBCBBloqueio, cad, QStringLiteral("CONF_IDBLOQPEDDTSUP"));
        new ui::CheckBoxLink(DBCBDigPreco, cad, QStringLiteral("CONF_IDDIGPRECO"));
        new ui::CheckBoxLink(DBCBDigColecao, cad, QStringLiteral("CONF_IDDIGCOLECAO"));
        new ui::LineEditLink(DBEDVLRMINIMO, cad, QStringLiteral("CONF_VLRMINIMO"));
        new ui::LineEditLink(DBEDVLRMINIMOPED, cad, QStringLiteral("CONF_VLRMINIMOPED"));
        new ui::LineEditLink(DBEDQTDEMAXITEM, cad, QStringLiteral("CONF_QTDEMAXITEM"));
        new ui::LineEditLink(DBEDNRREFER, cad, QStringLiteral("CONF_NRREFER"));
        new ui::CheckBoxLink(DBCBClieEmailObr, cad, QStringLiteral("CONF_IDCLIEMAILOBR"));
        new ui::CheckBoxLink(DBCBIDRELESTOQUE, cad, QStringLiteral("CONF_IDRELESTOQUE"));
        new ui::CheckBoxLink(CbIDIMGPRODUTO, cad, QStringLiteral("CONF_IDIMGPRODUTO"));
    }
    // The observation is copied into the record only when the record is open and holds a row, and
    // only when the text differs from the field, so an unchanged text never puts the record into
    // edit.
    connect(mmOBSPedido, &QPlainTextEdit::textChanged, this, [this] {
        TVZQuery& cad = DM().VZQCadConfig;
        if (!cad.active() || cad.isEmpty()) return;
        data::Field* f = cad.fieldByName(QStringLiteral("CONF_OBSERVACAO"));
        if (f->asString() == mmOBSPedido->toPlainText()) return;
        // The edit is entered only from browse; a record already in edit or insert just takes the
        // new value.
        if (cad.state() == data::DataSetState::dsBrowse) cad.edit();
        f->setAsString(mmOBSPedido->toPlainText());
    });
    connect(btnConfirmar, &QPushButton::clicked, this,
            [this] { GuardedCall([this] { btnConfirmarClick(); }); });
    connect(BtnImgFundo, &QPushButton::clicked, this,
            [this] { GuardedCall([this] { BtnImgFundoClick(); }); });
    // Leaving a delivery date empty refills it with its default at once.
    connect(DTDEENTREGA, &QLineEdit::editingFinished, this, [this] { DTDEENTREGAExit(); });
    connect(DTATEENTREGA, &QLineEdit::editingFinished, this, [this] { DTATEENTREGAExit(); });
}

TFmLiberacao::~TFmLiberacao() = default;

void TFmLiberacao::FormShow(QObject*)
{
    TDMConfig& dm = DM();
    TFmPadrao::FormShow(this);
    const bool visualiza = Visualizando();
    // Every input control of the step; the two buttons are hidden in view mode instead of
    // disabled.
    QList<QWidget*> ajustes{DBCBBloqueio,   DBCBDigPreco,     DBCBDigColecao,      cbPrazoMedio,
                            DBEDVLRMINIMO,  DBEDVLRMINIMOPED, DBEDQTDEMAXITEM,     mmOBSPedido,
                            DBEDNRREFER,    DBCBClieEmailObr, CBRecarregaClientes, DBCBIDRELESTOQUE,
                            CbIDIMGPRODUTO, DTPLIBERACAO,     DBEDDTVALIDADE,      DTDEENTREGA,
                            DTATEENTREGA};
    if (visualiza) {
        Habilita(DBRGTipoItem, false);
        for (QWidget* w : ajustes) Habilita(w, false);
    } else {
        // In edit mode the header fields of the wizard are locked before the step's own controls
        // are enabled.
        if (Alterando()) DesabilitaCabecalho();
        for (QWidget* w : ajustes) Habilita(w, true);
    }
    btnConfirmar->setVisible(!visualiza);
    BtnImgFundo->setVisible(!visualiza);

    TVZQuery& cad = dm.VZQCadConfig;
    // A null field gives an invalid `QDateTime`, so the code below can tell "no date" from a
    // stored one.
    const auto dataDe = [&](const char* campo) {
        data::Field* f = cad.fieldByName(QLatin1String(campo));
        return f->isNull() ? QDateTime() : f->asDateTime();
    };
    const QDateTime liberacao = dataDe("CONF_DTLIBERACAO");
    // With no stored release date, the field shows today's server date at midnight.
    DTPLIBERACAO->SetDate(liberacao.isValid() ? liberacao : QDateTime(dm.DataServidor(), QTime(0, 0)));
    const QDateTime validade = dataDe("CONF_DTVALIDADE");
    if (validade.isValid()) DBEDDTVALIDADE->SetDate(validade);
    else DBEDDTVALIDADE->clear();
    const QDateTime de = dataDe("CONF_DTDEENTREGA");
    const QDateTime ate = dataDe("CONF_DTATEENTREGA");
    // Dates on or before 30/12/1899 count as empty, and the field takes the same default that
    // `DTDEENTREGAExit` writes (01/01/2000; 31/12/2050 for the end).
    if (de.isValid() && de.date() > QDate(1899, 12, 30)) DTDEENTREGA->SetDate(de);
    else DTDEENTREGA->setText(QStringLiteral("01/01/2000"));
    if (ate.isValid() && ate.date() > QDate(1899, 12, 30)) DTATEENTREGA->SetDate(ate);
    else DTATEENTREGA->setText(QStringLiteral("31/12/2050"));
    {
        // Blocking the signal keeps the handler in `LigaCampos` from writing back while the
        // record's own text is loaded.
        const QSignalBlocker b(mmOBSPedido);
        mmOBSPedido->setPlainText(cad.fieldByName(QStringLiteral("CONF_OBSERVACAO"))->asString());
    }
    // Clears whatever an earlier release left in the label and bar.
    LBProcesso->clear();
    PBProcesso->setValue(0);

    if (!visualiza) {
        const Value codigo = CodigoConfig();
        // A null code counts as not synchronized, so every listed control stays enabled for a new
        // configuration.
        const bool sincronizada = !codigo.isNull() && dm.VerificaHouveSincr(int(codigo.toInt64()));
        for (QWidget* w : std::initializer_list<QWidget*>{DBCBBloqueio, DBCBDigPreco, gbValoresMinimos,
                                                          gbCadastroClientes, CBRecarregaClientes,
                                                          CbIDIMGPRODUTO, DBCBIDRELESTOQUE, cbPrazoMedio}) {
            if (w == gbValoresMinimos || w == gbCadastroClientes) {
                // For the two group boxes, each child (edits, labels, check box) is switched one
                // by one, and then the box itself.
                for (QWidget* filho : w->findChildren<QWidget*>()) Habilita(filho, !sincronizada);
                w->setEnabled(!sincronizada);
            } else {
                Habilita(w, !sincronizada);
            }
        }
    }
}

void TFmLiberacao::InitializePage()
{
    // The average-term option is not bound to a field, so this call is the only place that sets
    // it.
    cbPrazoMedio->setChecked(DM().VerificaCheckBoxPrzMedio());
}

void TFmLiberacao::DTDEENTREGAExit()
{
    // `SemData` decides when the field counts as empty; the default leaves the start of the period
    // open.
    if (DTDEENTREGA->SemData()) DTDEENTREGA->setText(QStringLiteral("01/01/2000"));
}

void TFmLiberacao::DTATEENTREGAExit()
{
    if (DTATEENTREGA->SemData()) DTATEENTREGA->setText(QStringLiteral("31/12/2050"));
}

bool TFmLiberacao::LeData(TVZDateEdit* e, const QString& nome, QDateTime& data)
{
    // `ConverteData` accepts an empty field (no date, returns true), so a missing validity date
    // passes here and is refused later by the release itself.
    if (TFmItensEsgotados::ConverteData(e->text(), data)) return true;
    ui::Dialogs().information(Caption(),
                              QStringLiteral("%1 inválida: \"%2\". Informe a data no formato DD/MM/AAAA.")
                                  .arg(nome, e->text().trimmed()),
                              this);
    // Whatever is typed next goes where the message points.
    e->setFocus(Qt::OtherFocusReason);
    // With the text selected, the next keystrokes replace the rejected date.
    e->selectAll();
    return false;
}

void TFmLiberacao::btnConfirmarClick()
{
    TDMConfig& dm = DM();
    const QString titulo = Caption();
    auto informa = [&](const QString& t) { ui::Dialogs().information(titulo, t, this); };
    // Cleared on every attempt, so it only names the step that failed in the latest release.
    FEtapaFalha.clear();
    // Values typed and not yet left go into the header record first: a refused one releases
    // nothing (neither it nor the value the record held before).
    if (!GravaPendentes()) return;
    TDMConfig::TLiberacao l;
    // `||` stops at the first bad date, so only one message is shown; the order checked is
    // validity, release, delivery start, delivery end.
    if (!LeData(DBEDDTVALIDADE, QStringLiteral("Data de Validade"), l.Validade) ||
        !LeData(DTPLIBERACAO, QStringLiteral("Data Liberação"), l.Liberacao) ||
        !LeData(DTDEENTREGA, QStringLiteral("Data de entrega inicial"), l.DeEntrega) ||
        !LeData(DTATEENTREGA, QStringLiteral("Data de entrega final"), l.AteEntrega))
        return;
    l.RecarregaClientes = CBRecarregaClientes->isChecked();
    l.PrazoMedio = cbPrazoMedio->isChecked();

    Progresso progresso(LBProcesso, PBProcesso);
    TDMConfig::TResultadoLiberacao r;
    // The release repaints while it runs: nothing else of the wizard may be clicked meanwhile.
    QPointer<QWidget> tela = FmPrincipal ? static_cast<QWidget*>(FmPrincipal.data()) : this;
    // The guard re-enables the locked window on every exit, including an exception thrown from
    // `LiberaConfiguracao`.
    struct Trava {
        QPointer<QWidget>& w;
        ~Trava()
        {
            if (w) w->setEnabled(true);
        }
    } trava{tela};
    tela->setEnabled(false);
    {
        // Scoped so that it ends before any message below is shown.
        TAguarde aguarde(QStringLiteral("Gerando e Gravando informações finais"));
        r = dm.LiberaConfiguracao(l, &progresso);
    }
    // Re-enabled before any message, so the dialogs and the focus moves below work on an enabled
    // window.
    tela->setEnabled(true);
    if (!r.Recusa.isEmpty()) {
        informa(r.Recusa);
        // The field a refusal names takes the focus.
        QWidget* campo = nullptr;
        // The field is matched from the message text. Example: a refusal containing "fora do
        // período de entrega" focuses the start date; any other text moves no focus, and a
        // disabled field is not focused either.
        if (r.Recusa == QLatin1String("Informar Data de Validade.")) campo = DBEDDTVALIDADE;
        else if (r.Recusa.startsWith(QLatin1String("Data de entrega inicial")) ||
                 r.Recusa.contains(QLatin1String("fora do período de entrega")))
            campo = DTDEENTREGA;
        if (campo && campo->isEnabled()) campo->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (!r.Liberada) {
        // An empty step name with no release means there was nothing to release, so no message is
        // shown.
        if (r.EtapaFalha.isEmpty()) return; // no configuration to release
        FEtapaFalha = r.EtapaFalha;
        // The error text, when present, comes first; the summary naming the failed step follows.
        if (!r.Erro.isEmpty()) ui::Dialogs().error(titulo, r.Erro, this);
        LBProcesso->clear();
        PBProcesso->setValue(0);
        informa(QStringLiteral("A liberação não foi concluída: falhou %1. Nada foi gravado; a base de "
                               "configuração está como antes de \"Confirmar\".")
                    .arg(FEtapaFalha));
        return;
    }
    // The release is over: the text of its last operation no longer says what is running.
    LBProcesso->clear();
    informa(QStringLiteral("Liberação da Configuração Efetuada!"));
    PBProcesso->setValue(0);
    // Moves the wizard on to its next step, exactly as a click on "Avançar" would.
    if (FmPrincipal) FmPrincipal->btnAvancar->click();
}

void TFmLiberacao::BtnImgFundoClick()
{
    const Value codigo = CodigoConfig();
    // Without a configuration code there is nothing to store the picture under, so the file
    // chooser is not even opened.
    if (codigo.isNull()) return;
    const QString arquivo =
        ui::Dialogs().openFileName(this, QStringLiteral("Imagem"), text::programDir(),
                                   QStringLiteral("Imagens (*.jpg *.jpeg *.png *.bmp);;Todos (*.*)"));
    // Cancelling the chooser keeps the stored picture.
    if (arquivo.isEmpty()) return;
    // Only a regular file of a bounded size: a FIFO or a device would never end.
    QByteArray bytes;
    QString problema;
    // Reads at most `kMaxImagemBytes` (64 MiB); on failure `problema` holds the reason shown to
    // the user.
    if (!text::readRegularFile(arquivo, kMaxImagemBytes, bytes, &problema)) {
        ui::Dialogs().information(
            Caption(), QStringLiteral("Não foi possível ler o arquivo \"%1\": %2.").arg(arquivo, problema),
            this);
        BtnImgFundo->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The representatives' application shows it as a picture: anything else is refused here.
    if (QImage::fromData(bytes).isNull()) {
        ui::Dialogs().information(
            Caption(),
            QStringLiteral("O arquivo \"%1\" não é uma imagem que possa ser lida (JPG, PNG "
                           "ou BMP). A imagem não foi gravada.")
                .arg(QDir::toNativeSeparators(arquivo)),
            this);
        BtnImgFundo->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The bytes are stored exactly as read from the file, not re-encoded.
    DM().GravaImagemConfig(int(codigo.toInt64()), bytes);
}

void RegisterUntLiberacao()
{
    // The step is registered under its class name, so the form registry can create it from that
    // text.
    RegisterFormClass<TFmLiberacao>(QStringLiteral("TFmLiberacao"));
}

} // namespace vz::app
