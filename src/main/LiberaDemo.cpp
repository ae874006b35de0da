// Releases a configuration of the demo folder (VZ_PROGRAM_DIR) as a user does it in the wizard:
// "Alterar a Configuração Selecionada", "Avançar" through the steps (each saves what it shows),
// "Confirmar" on the last. Offscreen, the questions answered Yes; the demo then holds what a real
// release writes (saved prices, item grid, item order, clients). Used by scripts/demo-setup.sh.
//
//   vzconfig-liberademo [configuration code]        default: the last configuration
#include "TravaFirebird.h"
#include "app/AppServices.h"
#include "app/DMConfigTelas.h"
#include "app/Screens.h"
#include "app/UntMensagem.h"
#include "app/untMenu.h"
#include "app/wizard/UntConfigInicial.h"
#include "app/wizard/UntLiberacao.h"
#include "app/wizard/UntPrincipal.h"
#include "datamodule/UntDMConfig.h"
#include "platform/ui/Dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QPushButton>

#include <cstdio>

namespace {

void erro(const QString& texto)
{
    std::fprintf(stderr, "vzconfig-liberademo: %s\n", texto.toLocal8Bit().constData());
}

void processa()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// Walks the wizard on configuration pCodigo (<= 0: the last one) and releases it; true when the
// release said it was done.
bool libera(int pCodigo, vz::ui::ScriptedDialogs& dialogs)
{
    using namespace vz::app;
    AbreTela(QStringLiteral("TFmPrincipal"));
    processa();
    QPointer<TFmPrincipal> wizard = FmPrincipal;
    if (!wizard) {
        erro(QStringLiteral("o assistente de configuração não abriu"));
        return false;
    }
    auto* passo1 = qobject_cast<TFmConfigInicial*>(wizard->PassoAtual());
    vz::TDMConfig& dm = vz::DM();
    if (!passo1 || !dm.VZQConfigs.active() || dm.VZQConfigs.isEmpty()) {
        erro(QStringLiteral("não há configuração a liberar"));
        return false;
    }
    if (pCodigo > 0 && !dm.VZQConfigs.locate(QStringLiteral("CONF_CODIGO"), vz::Value(pCodigo))) {
        erro(QStringLiteral("a configuração %1 não existe").arg(pCodigo));
        return false;
    }
    passo1->rgOpcoesConfig->button(vz::coAltera)->click();
    for (int passo = 1; passo < 9; ++passo) {
        dialogs.clear();
        wizard->btnAvancar->click();
        processa();
        if (!wizard || wizard->NrPasso != passo + 1) {
            erro(QStringLiteral("o assistente parou no passo %1: %2")
                     .arg(passo)
                     .arg(dialogs.messages().join(QStringLiteral(" | "))));
            return false;
        }
    }
    auto* passo9 = qobject_cast<TFmLiberacao*>(wizard->PassoAtual());
    if (!passo9) return false;
    dialogs.clear();
    passo9->btnConfirmar->click();
    processa();
    const QStringList mensagens = dialogs.messages();
    if (!mensagens.contains(QStringLiteral("Liberação da Configuração Efetuada!"))) {
        erro(QStringLiteral("a liberação não foi feita: %1").arg(mensagens.join(QStringLiteral(" | "))));
        if (wizard) wizard->Close();
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    vz::app::PreparaTravaFirebird();
    vz::app::TApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("vzconfig"));
    vz::ui::SetApplicationTitle(QStringLiteral("VZ Vevezuzozuze Tralvo"));
    vz::app::InstallApplicationServices();
    vz::app::RegisterScreens();
    const int codigo = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 0;

    int rc = 1;
    {
        vz::ui::ScriptedDialogs dialogs;
        // Every question of the walk is answered Yes, as the user who releases does.
        dialogs.onRequest = [&dialogs](const vz::ui::ScriptedDialogs::Request& r) {
            if (r.kind == vz::ui::ScriptedDialogs::Kind::Message && r.buttons.testFlag(QMessageBox::Yes))
                dialogs.buttons.prepend(QMessageBox::Yes);
        };
        try {
            vz::DMConfig = new vz::TDMConfig;
            vz::app::FmMensagem = new vz::app::TFmMensagem;
            {
                vz::app::TfmMenu menu;
                if (!menu.bLogin()) {
                    erro(QStringLiteral("não foi possível abrir as bases: %1")
                             .arg(dialogs.messages().join(QStringLiteral(" | "))));
                } else {
                    menu.Show();
                    processa();
                    rc = libera(codigo, dialogs) ? 0 : 1;
                }
                processa();
            }
            processa();
            delete vz::app::FmMensagem.data();
        } catch (...) {
            vz::app::HandleException(std::current_exception());
            erro(dialogs.messages().join(QStringLiteral(" | ")));
            rc = 1;
        }
    }
    delete vz::DMConfig;
    vz::DMConfig = nullptr;
    vz::app::UnregisterScreens();
    return rc;
}
