// Program start: the application object, the data module, the main form (which connects both
// databases), the wait panel and the hidden delivery-periods screen; then the message loop.
#include "TravaFirebird.h"
#include "app/AppIcons.h"
#include "app/AppServices.h"
#include "app/FormRegistry.h"
#include "app/Screens.h"
#include "app/ShutdownSignals.h"
#include "app/UntMensagem.h"
#include "app/untMenu.h"
#include "datamodule/UntDMConfig.h"
#include "platform/text/StartTiming.h"
#include "platform/ui/Dialogs.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace {

// Runs `done` once the first paint of the main window (or of a widget on it) is over.
class AfterFirstPaint : public QObject {
public:
    AfterFirstPaint(QWidget* window, std::function<void()> done)
        : QObject(window), m_window(window), m_done(std::move(done))
    {}
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == m_window) {
            qApp->removeEventFilter(this);
            QTimer::singleShot(0, this, m_done);
        }
        return false;
    }

private:
    QWidget* m_window;
    std::function<void()> m_done;
};

} // namespace

int main(int argc, char** argv)
{
    vz::text::startMark("main");
    vz::app::PreparaTravaFirebird();

    vz::app::TApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("vzconfig"));
    app.setWindowIcon(vz::app::ApplicationIcon());
    // Standard buttons, file choosers and print dialogs in Portuguese.
    vz::app::InstallQtTranslations();
    // Hiding the main form in the notification area must not end the program.
    app.setQuitOnLastWindowClosed(false);
    vz::ui::SetApplicationTitle(QStringLiteral("VZ Vevezuzozuze Tralvo"));
    vz::app::InstallApplicationServices();
    vz::app::RegisterScreens();
    // SIGTERM and SIGINT end the program through its event loop (installed again by the main
    // form once the databases are attached).
    vz::app::InstallShutdownSignals([](int) { QCoreApplication::exit(0); });
    vz::text::startMark("application");

    int rc = 1;
    try {
        vz::DMConfig = new vz::TDMConfig;
        vz::text::startMark("datamodule");
        auto* menu = new vz::app::TfmMenu(QCoreApplication::arguments().mid(1));
        vz::text::startMark("main-form");
        vz::app::FmMensagem = new vz::app::TFmMensagem;
        vz::text::startMark("forms-created");
        // The delivery-periods step keeps one hidden instance (the wizard makes its own), made
        // once the main window has been painted, so that it does not hold up that first paint (or
        // after a second, should no paint come).
        QPointer<vz::ui::TForm> fmPrazos;
        bool prazosCriado = false;
        auto criaPrazos = [&fmPrazos, &prazosCriado] {
            if (prazosCriado) return;
            prazosCriado = true;
            try {
                if (!vz::app::IsClassRegistered(QStringLiteral("TFmPrazos"))) return;
                fmPrazos = vz::app::CreateForm(QStringLiteral("TFmPrazos"));
                if (fmPrazos) fmPrazos->hide();
            } catch (...) {
                vz::app::HandleException(std::current_exception());
            }
        };
        // Timed start: the end is the first paint, as a user sees it; the program then stops.
        app.installEventFilter(new AfterFirstPaint(menu, [criaPrazos] {
            vz::text::startMark("painted");
            criaPrazos();
            if (vz::text::startTimingOn()) QCoreApplication::quit();
        }));
        QTimer::singleShot(1000, &app, criaPrazos);
        menu->Show();
        vz::text::startMark("shown");
        rc = app.exec();
        delete fmPrazos.data();
        delete vz::app::FmMensagem.data();
        delete menu;
    } catch (...) {
        vz::app::HandleException(std::current_exception());
        rc = 1;
    }
    // The data module closes both databases (uncommitted work rolls back).
    delete vz::DMConfig;
    vz::DMConfig = nullptr;
    vz::app::UnregisterScreens();
    return rc;
}
