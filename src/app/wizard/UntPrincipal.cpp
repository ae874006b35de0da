/*
 * Runs the configuration wizard as one MDI window: a tab bar the user cannot click, a scrolling
 * panel holding the step forms, and a row of buttons. The steps are the forms named in kPassos,
 * made on first visit from their registered class and found again afterwards by form name. Only
 * the current one, oFormAtual, is shown. NrPasso, the number of the shown step, decides which form
 * Avançar and Voltar bring in, which tab is marked and what closing asks. A shared wait panel,
 * TAguarde, covers long work of the steps.
 */
#include "UntPrincipal.h"

#include "UntConfigInicial.h"
#include "app/AppServices.h"
#include "app/FormRegistry.h"
#include "app/UntMensagem.h"
#include "datamodule/UntDMConfig.h"
#include "platform/text/Exceptions.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FieldLinks.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QTabBar>
#include <QVBoxLayout>

namespace vz::app {

QPointer<TFmPrincipal> FmPrincipal;

namespace {

const QString kTitulo = QString::fromUtf8(TFmPrincipal::Titulo);

// Both arrays run in step order: entry i of kPassos is step i + 1, and kAbas[i] is the caption of
// its tab.
const char* const kPassos[] = {"TFmConfigInicial", "TFmCadConfigRep",   "TFmColecao",
                               "TFmCondicao",      "TFmTabPreco",       "TFmPrazos",
                               "TFmCotas",         "TFmItensEsgotados", "TFmLiberacao"};
const char* const kAbas[] = {
    "Configuração Inicial", "Representantes", "Coleções", "Condições", "Tabela de Preços", "Prazos", "Cotas",
    "Itens Esgotados",      "Liberação"};

// Swallows what would let the user change the tab.
class TravaAbas : public QObject {
public:
    using QObject::QObject;

protected:
    // Returning true eats mouse, key and wheel events on the tab bar, so the marked tab changes
    // only when the code sets it.
    bool eventFilter(QObject*, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease:
        case QEvent::KeyPress:
        case QEvent::Wheel: return true;
        default: return false;
        }
    }
};

// The step tabs: 150 pixels wide (or their text's width, when wider) when the window has room for
// all nine, narrower (texts elided) when it has not, so that every step stays in sight.
class AbasPassos : public QTabBar {
public:
    using QTabBar::QTabBar;

protected:
    // Worked sizes for nine tabs: with 1400 pixels free and natural widths under 150, each tab is
    // 150. With 998 pixels and texts summing 800, each grows by (998 - 800) / 9 = 22. With texts
    // summing 1200, each is max(60, 998 / 9) = 110 and its text is elided.
    QSize tabSizeHint(int index) const override
    {
        const int n = qMax(1, count());
        const int largura = width() - 2;
        QSize s = QTabBar::tabSizeHint(index);
        s.setHeight(23);
        int naturais = 0;
        for (int i = 0; i < n; ++i) naturais += qMax(150, QTabBar::tabSizeHint(i).width());
        if (naturais <= largura) {
            s.setWidth(qMax(150, s.width()));
            return s;
        }
        // Each tab its text's width and an even share of what is left, while the texts fit.
        int soma = 0;
        for (int i = 0; i < n; ++i) soma += QTabBar::tabSizeHint(i).width();
        if (soma <= largura) s.setWidth(s.width() + (largura - soma) / n);
        else s.setWidth(qMax(60, largura / n));
        return s;
    }
    // The minimum is the same size, so the bar does not squeeze tabs below what tabSizeHint gave.
    QSize minimumTabSizeHint(int index) const override { return tabSizeHint(index); }
};

void informa(QWidget* parent, const QString& texto)
{
    ui::Dialogs().information(kTitulo, texto, parent);
}

} // namespace

// ---- wait panel -------------------------------------------------------------------------------------

TAguarde::TAguarde(const QString& texto)
{
    TFmPrincipal::MostraMensagem(texto);
}

TAguarde::~TAguarde()
{
    TFmPrincipal::EscondeMensagem();
}

// The panel form is made on first use and reused; repaint paints the new text at once, before the
// caller's long work keeps the event loop busy.
void TFmPrincipal::MostraMensagem(const QString& pMensagem)
{
    if (!FmMensagem) FmMensagem = new TFmMensagem;
    FmMensagem->LMensagem->setText(pMensagem);
    FmMensagem->show();
    FmMensagem->repaint();
}

void TFmPrincipal::EscondeMensagem()
{
    if (FmMensagem) FmMensagem->hide();
}

// ---- the frame ----------------------------------------------------------------------------------------

TFmPrincipal::TFmPrincipal(QWidget* parent) : TForm(parent, ui::TFormStyle::fsMDIChild)
{
    setName(QStringLiteral("FmPrincipal"));
    setCaption(kTitulo);

    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(4, 4, 4, 4);
    raiz->setSpacing(0);
    TCPrincipal = new AbasPassos(this);
    TCPrincipal->setObjectName(QStringLiteral("TCPrincipal"));
    TCPrincipal->setExpanding(false);
    TCPrincipal->setDrawBase(true);
    TCPrincipal->setUsesScrollButtons(false);
    TCPrincipal->setElideMode(Qt::ElideRight);
    for (const char* a : kAbas) {
        // A tab too narrow for its text shows it elided; the tooltip gives it whole.
        const int i = TCPrincipal->addTab(QString::fromUtf8(a));
        TCPrincipal->setTabToolTip(i, QString::fromUtf8(a));
    }
    TCPrincipal->installEventFilter(new TravaAbas(TCPrincipal));
    TCPrincipal->setFocusPolicy(Qt::NoFocus);
    raiz->addWidget(TCPrincipal);

    // A step that does not fit the window scrolls instead of squeezing its controls together.
    auto* rolagem = new QScrollArea(this);
    rolagem->setObjectName(QStringLiteral("sbPassos"));
    rolagem->setFrameShape(QFrame::NoFrame);
    // Not a stop of its own for Tab: the step's controls are (focusing one scrolls it into view).
    rolagem->setFocusPolicy(Qt::NoFocus);
    rolagem->setWidgetResizable(true);
    pnPassos = new QWidget;
    pnPassos->setObjectName(QStringLiteral("pnPassos"));
    auto* lp = new QVBoxLayout(pnPassos);
    lp->setContentsMargins(0, 0, 0, 0);
    rolagem->setWidget(pnPassos);
    raiz->addWidget(rolagem, 1);

    PnBotoes = new QWidget(this);
    PnBotoes->setObjectName(QStringLiteral("PnBotoes"));
    auto* hb = new QHBoxLayout(PnBotoes);
    hb->setContentsMargins(4, 6, 4, 2);
    auto botao = [&](const char* texto, const char* nome) {
        auto* b = new QPushButton(QString::fromUtf8(texto), PnBotoes);
        b->setObjectName(QString::fromLatin1(nome));
        b->setMinimumWidth(90);
        return b;
    };
    btnSair = botao("Fechar", "btnSair");
    BtnExcluir = botao("Excluir", "BtnExcluir");
    btnVoltar = botao("Voltar", "btnVoltar");
    btnAvancar = botao("Avançar", "btnAvancar");
    btnAvancar->setLayoutDirection(Qt::RightToLeft); // glyph to the right of the caption
    btnAvancar->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
    btnVoltar->setIcon(style()->standardIcon(QStyle::SP_ArrowLeft));
    hb->addWidget(btnSair);
    hb->addWidget(BtnExcluir);
    hb->addStretch(1);
    hb->addWidget(btnVoltar);
    hb->addWidget(btnAvancar);
    // Excluir and Voltar start hidden; UpdateBackButton shows Voltar from the step its operation
    // allows.
    BtnExcluir->setVisible(false);
    btnVoltar->setVisible(false);
    raiz->addWidget(PnBotoes);

    connect(btnAvancar, &QPushButton::clicked, this, Guarded([this] { btnAvancarClick(); }));
    connect(btnVoltar, &QPushButton::clicked, this, Guarded([this] { btnVoltarClick(); }));
    connect(BtnExcluir, &QPushButton::clicked, this, Guarded([this] { BtnExcluirClick(); }));
    connect(btnSair, &QPushButton::clicked, this, Guarded([this] { btnSairClick(); }));
    OnShow = [this](QObject* s) { FormShow(s); };
    OnClose = [this](QObject* s, ui::TCloseAction& a) { FormClose(s, a); };
    OnEncerraPrograma = [this](QObject*, bool& pode) { pode = PodeEncerrarPrograma(); };
    // "Fechar", the window's and its tab's close ask the same (not again while the program ends,
    // nor after "Concluir").
    OnCloseQuery = [this](QObject*, bool& pode) {
        if (!EncerrandoPrograma() && !m_concluindo) pode = PodeEncerrarPrograma(false);
    };

    FormCreate();
}

TFmPrincipal::~TFmPrincipal()
{
    // The global is cleared only when it points at this frame, so another frame registered there
    // is left alone.
    if (FmPrincipal == this) FmPrincipal = nullptr;
}

void TFmPrincipal::FormCreate()
{
    LForms.clear();
    // LForms keeps kPassos's order, and both navigation methods index it by NrPasso.
    for (const char* p : kPassos) LForms << QString::fromLatin1(p);
    oFormAtual = nullptr;
    if (DMConfig && !DMConfig->VZCfgParametros.active()) DMConfig->SelectVZQCfgParametros();
}

void TFmPrincipal::FormShow(QObject*)
{
    if (QMdiSubWindow* sw = MdiSubWindow()) sw->showMaximized();
    if (oFormAtual) return; // shown again (restored): the wizard stays where it was
    FmPrincipal = this;
    DM().SelectVZQArqLocal();
    VisualizaTela(LForms.at(0));
    // NrPasso becomes 1 after step 1 is shown, the index Avançar then uses for step 2.
    NrPasso = 1;
}

void TFmPrincipal::FormClose(QObject*, ui::TCloseAction& Action)
{
    if (DMConfig) DMConfig->VZQArquivo.close();
    FreeStepForms();
    if (DMConfig) DMConfig->FechaTabelasConfig();
    if (FmPrincipal == this) FmPrincipal = nullptr;
    // caFree deletes the frame once closed, after its step forms are gone.
    Action = ui::TCloseAction::caFree;
}

// True lets the window close, false keeps it. Before the last step, Yes saves the step as Avançar
// does, No closes without saving, and Cancel, the default, keeps the wizard. On step 5, for
// example, the message names passo 5, "Tabela de Preços".
bool TFmPrincipal::PodeEncerrarPrograma(bool encerrando)
{
    // Step 1 changes nothing yet, and viewing changes nothing at all.
    if (!DMConfig || !oFormAtual || NrPasso <= 1 || DMConfig->OpcaoSel() == coVisualiza) return true;
    BringToFront();
    using Botao = QMessageBox::StandardButton;
    if (NrPasso >= 9) {
        // The last step saves only by releasing.
        return ui::Dialogs().messageBox(
                   this, kTitulo,
                   QStringLiteral("A configuração está sendo alterada no assistente e não foi liberada: os "
                                  "ajustes do passo \"Liberação\" só são gravados por \"Confirmar\".\r\r"
                                  "Deseja %1 assim mesmo?")
                       .arg(encerrando ? QStringLiteral("encerrar") : QStringLiteral("fechar")),
                   ui::DlgIcon::Question, Botao::Yes | Botao::No, Botao::No) == Botao::Yes;
    }
    // The step number maps to its tab as NrPasso - 1, clamped to the tab range.
    const QString aba = TCPrincipal->tabText(qBound(0, NrPasso - 1, int(TCPrincipal->count()) - 1));
    const auto resposta = ui::Dialogs().messageBox(
        this, kTitulo,
        (encerrando ? QStringLiteral("A configuração está sendo alterada no assistente (passo %1, \"%2\")."
                                     "\r\rDeseja gravar este passo antes de encerrar?\rSim: grava o passo e "
                                     "encerra. Não: encerra sem gravá-lo. Cancelar: continua no assistente.")
                    : QStringLiteral("A configuração está sendo alterada no assistente (passo %1, \"%2\")."
                                     "\r\rDeseja gravar este passo antes de fechar?\rSim: grava o passo e "
                                     "fecha. Não: fecha sem gravá-lo. Cancelar: continua no assistente."))
            .arg(NrPasso)
            .arg(aba),
        ui::DlgIcon::Question, Botao::Yes | Botao::No | Botao::Cancel, Botao::Cancel);
    if (resposta == Botao::No) return true;
    if (resposta != Botao::Yes) return false;
    // Saved as "Avançar" saves it; a refusal keeps everything open, on the refused field.
    bool gravado = false;
    // gravado turns true only when the pending edits are written and the step's own check accepts
    // them.
    GuardedCall([&] { gravado = ui::WritePendingEdits(oFormAtual) && oFormAtual->ValidatePage(); });
    return gravado;
}

ui::TForm* TFmPrincipal::VerificaFormCriado(const QString& pNmTela)
{
    // Everything up to the first 'T' is dropped: "TFmPrazos" is looked up as "FmPrazos" among all
    // application widgets, skipping forms that are closing.
    const int t = pNmTela.indexOf(QLatin1Char('T'));
    const QString nome = t >= 0 ? pNmTela.mid(t + 1) : pNmTela;
    for (QWidget* w : QApplication::allWidgets()) {
        auto* f = qobject_cast<ui::TForm*>(w);
        if (f && !f->Closing() && f->Name() == nome) return f;
    }
    return nullptr;
}

TFmPasso* TFmPrincipal::CriaPasso(const QString& pNmTela)
{
    // An unregistered step is reported by its tab caption and ended with EAbort, which
    // btnAvancarClick catches to stay on the current step.
    if (!IsClassRegistered(pNmTela)) {
        const int i = LForms.indexOf(pNmTela);
        const QString aba = i >= 0 ? TCPrincipal->tabText(i) : pNmTela;
        informa(this, QStringLiteral("A etapa \"%1\" ainda não está disponível nesta versão. "
                                     "Impossível Continuar.")
                          .arg(aba));
        throw EAbort();
    }
    ui::TForm* form = CreateForm(pNmTela);
    auto* passo = qobject_cast<TFmPasso*>(form);
    // A registered class that is not a step is deleted and reported as an error.
    if (!passo) {
        delete form;
        throw Exception(QStringLiteral("Não foi possível criar a tela %1.").arg(pNmTela));
    }
    // The new step lives in the scrolling panel, owned by this frame, and stays hidden until
    // VisualizaTela shows it.
    passo->setParent(pnPassos);
    passo->setOwnerForm(this);
    passo->setVisible(false);
    pnPassos->layout()->addWidget(passo);
    return passo;
}

void TFmPrincipal::VisualizaTela(const QString& pNmTela)
{
    auto* passo = qobject_cast<TFmPasso*>(VerificaFormCriado(pNmTela));
    if (!passo) passo = CriaPasso(pNmTela);
    if (oFormAtual && oFormAtual != passo) oFormAtual->hide();
    // Shown anew: its show handler runs at every visit.
    if (passo->isVisible()) passo->hide();
    passo->Show();
    oFormAtual = passo;
    // The tab is set before the callers advance NrPasso: on Avançar from step 1, NrPasso 1 marks
    // tab 1, "Representantes".
    TCPrincipal->setCurrentIndex(qBound(0, NrPasso, 8));
    OrdemTab();
}

void TFmPrincipal::OrdemTab()
{
    // The step's controls come first, the wizard's buttons after them: a wizard just opened has
    // the focus on the step, and Tab goes from its last control to "Fechar".
    if (!oFormAtual) return;
    QWidget* ultimo = nullptr;
    // Walks the focus chain from the step form and keeps the last descendant that takes Tab; a
    // step with none leaves the order alone.
    for (QWidget* w = oFormAtual->nextInFocusChain(); w && w != oFormAtual; w = w->nextInFocusChain())
        if (oFormAtual->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus) ultimo = w;
    if (!ultimo) return;
    QWidget::setTabOrder(ultimo, btnSair);
    QWidget::setTabOrder(btnSair, BtnExcluir);
    QWidget::setTabOrder(BtnExcluir, btnVoltar);
    QWidget::setTabOrder(btnVoltar, btnAvancar);
}

void TFmPrincipal::UpdateBackButton()
{
    // Called while NrPasso still holds the new step's 0-based index: Voltar shows from step 2 when
    // changing, and from step 3 otherwise.
    const int minimo = DM().OpcaoSel() == coAltera ? 1 : 2;
    btnVoltar->setVisible(NrPasso >= minimo);
}

void TFmPrincipal::FreeStepForms()
{
    // Each step form still alive is found by name and deleted; the guarded pointer oFormAtual then
    // reads null.
    for (const QString& nome : LForms)
        if (ui::TForm* f = VerificaFormCriado(nome)) delete f;
    if (oFormAtual.isNull()) oFormAtual = nullptr;
}

void TFmPrincipal::btnAvancarClick()
{
    // On step 9 Avançar reads Concluir and ends the wizard. m_concluindo makes OnCloseQuery skip
    // its question, and the scope guard clears it whether Close returns or throws.
    if (NrPasso >= 9) {
        informa(this, QStringLiteral("Configuração concluída. O Programa será fechado."));
        m_concluindo = true;
        const auto volta = qScopeGuard([this] { m_concluindo = false; });
        Close();
        return;
    }
    // A refused text in one of the step's edits stops here, with that edit focused.
    if (oFormAtual && !ui::WritePendingEdits(oFormAtual)) return;
    // The step's check runs only after its edits are written, so it sees what was typed.
    if (oFormAtual && !oFormAtual->ValidatePage()) return;
    // The caption is set before the move, so step 9 comes up with Concluir; a failed move resets
    // it.
    btnAvancar->setText(NrPasso == 8 ? QStringLiteral("Concluir") : QStringLiteral("Avançar"));
    try {
        VisualizaTela(LForms.at(NrPasso));
    } catch (const EAbort&) {
        // The next step cannot be shown: the wizard stays where it was.
        btnAvancar->setText(QStringLiteral("Avançar"));
        return;
    }
    UpdateBackButton();
    // NrPasso catches up with the shown step before its InitializePage runs.
    ++NrPasso;
    if (oFormAtual) oFormAtual->InitializePage();
}

void TFmPrincipal::btnVoltarClick()
{
    // On step 3, NrPasso 3 becomes 1, LForms[1] (step 2) is shown with tab 1 marked, then NrPasso
    // returns to 2.
    NrPasso = qMax(1, NrPasso - 2);
    VisualizaTela(LForms.at(NrPasso));
    UpdateBackButton();
    btnAvancar->setText(QStringLiteral("Avançar"));
    ++NrPasso;
}

void TFmPrincipal::BtnExcluirClick()
{
    if (ui::Dialogs().messageBox(this, kTitulo, QStringLiteral("Confirma a Exclusão?"), ui::DlgIcon::Question,
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    TDMConfig& dm = DM();
    // The code comes from step 1's selection; a refusal by OkElimina is reported as a load already
    // released.
    const int codigo = TFmConfigInicial::CodigoSelecionado();
    if (!dm.OkElimina(codigo)) {
        informa(this, QStringLiteral("Carga já Liberada! Não pode excluir."));
        return;
    }
    if (dm.EliminaConfig(codigo)) {
        informa(this, QStringLiteral("Carga excluída"));
        // After deleting, the list is closed and the shown step's show handler runs again.
        dm.VZQConfigs.close();
        if (oFormAtual && oFormAtual->OnShow) oFormAtual->OnShow(oFormAtual.data());
    } else {
        informa(this, QStringLiteral("Carga não pode ser excluída"));
    }
}

void TFmPrincipal::btnSairClick()
{
    Close();
}

void RegisterUntPrincipal()
{
    RegisterFormClass<TFmPrincipal>(QStringLiteral("TFmPrincipal"));
}

} // namespace vz::app
