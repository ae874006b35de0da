#pragma once
// The configuration wizard: nine step screens shown one at a time inside the step panel; on
// "Avançar" the step shown checks and saves itself; "Voltar", "Excluir" and "Fechar".
#include "UntPasso.h"
#include "platform/ui/Form.h"

#include <QPointer>
#include <QStringList>

class QPushButton;
class QTabBar;

namespace vz::app {

// Shows the wait panel with the text for the scope (hidden however the scope ends).
class TAguarde {
public:
    explicit TAguarde(const QString& texto);
    ~TAguarde();
    TAguarde(const TAguarde&) = delete;
    TAguarde& operator=(const TAguarde&) = delete;
};

class TFmPrincipal : public ui::TForm {
    Q_OBJECT
public:
    explicit TFmPrincipal(QWidget* parent = nullptr);
    ~TFmPrincipal() override;

    static constexpr const char* Titulo = "Vevezuzozuze Orvek ZEL";

    QStringList LForms;
    int NrPasso = 0;
    QPointer<TFmPasso> oFormAtual;

    QTabBar* TCPrincipal = nullptr; // the nine step tabs; the user cannot change them
    QWidget* pnPassos = nullptr;    // where the step forms are embedded
    QWidget* PnBotoes = nullptr;
    QPushButton* btnSair = nullptr;
    QPushButton* BtnExcluir = nullptr;
    QPushButton* btnVoltar = nullptr;
    QPushButton* btnAvancar = nullptr;

    // ---- handlers (the buttons run them guarded; called directly they raise) ---------------------
    void FormCreate();
    void FormShow(QObject* Sender);
    void FormClose(QObject* Sender, ui::TCloseAction& Action);
    void btnAvancarClick();
    void btnVoltarClick();
    void BtnExcluirClick();
    void btnSairClick();

    // ---- routines ----------------------------------------------------------------------------------
    void VisualizaTela(const QString& pNmTela);
    // The open form named as the class name without everything up to its first "T" (exact
    // comparison); nullptr when none.
    static ui::TForm* VerificaFormCriado(const QString& pNmTela);
    // Shows the wait panel with the text and repaints it at once; the caller hides it.
    static void MostraMensagem(const QString& pMensagem);
    static void EscondeMensagem();
    void UpdateBackButton();
    void FreeStepForms();
    // The program is ending (or, `encerrando` false, the wizard is closing) while a configuration
    // is being changed: asks whether to save the step shown as "Avançar" does; false keeps the
    // program (the wizard) open (cancelled, or the save refused).
    bool PodeEncerrarPrograma(bool encerrando = true);

    // The step form shown.
    TFmPasso* PassoAtual() const { return oFormAtual.data(); }

private:
    // "Concluir" is closing the wizard: nothing left to ask.
    bool m_concluindo = false;
    // The step form of that class made through the class registry and embedded in the step panel.
    TFmPasso* CriaPasso(const QString& pNmTela);
    // Tab order: the controls of the step shown, then the wizard's buttons.
    void OrdemTab();
};

// The open wizard (set when it is shown), through which the step screens reach it.
extern QPointer<TFmPrincipal> FmPrincipal;

void RegisterUntPrincipal();

} // namespace vz::app
