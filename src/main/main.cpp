// Program start: the application object, the data module, the main form (which connects both
// databases), the wait panel and the hidden delivery-periods screen; then the message loop.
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

#include <QDir>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <unistd.h>

namespace {

// Timed start: the end is the first paint of the main window or of a widget on it, as a user sees
// it. The mark is made, and the program stopped, once the paint in progress is done.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(QWidget* window) : QObject(window), m_window(window) {}
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && !m_seen && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == m_window) {
            m_seen = true;
            QTimer::singleShot(0, qApp, [] {
                vz::text::startMark("painted");
                QCoreApplication::quit();
            });
        }
        return false;
    }

private:
    QWidget* m_window;
    bool m_seen = false;
};

} // namespace

int main(int argc, char** argv)
{
    vz::text::startMark("main");
    // The embedded Firebird engine needs a lock folder of its own for a user other than root
    // (the same one the demo set-up uses).
    if (::geteuid() != 0 && qEnvironmentVariableIsEmpty("FIREBIRD_LOCK")) {
        const QString lock = QStringLiteral("/tmp/firebird-%1").arg(::geteuid());
        QDir().mkpath(lock);
        qputenv("FIREBIRD_LOCK", lock.toLocal8Bit());
    }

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
        if (vz::text::startTimingOn()) app.installEventFilter(new FirstPaint(menu));
        menu->Show();
        vz::text::startMark("shown");
        // The delivery-periods step keeps one hidden instance (the wizard makes its own), made
        // once the main window is up.
        QPointer<vz::ui::TForm> fmPrazos;
        QTimer::singleShot(0, &app, [&fmPrazos] {
            try {
                if (!vz::app::IsClassRegistered(QStringLiteral("TFmPrazos"))) return;
                fmPrazos = vz::app::CreateForm(QStringLiteral("TFmPrazos"));
                if (fmPrazos) fmPrazos->hide();
            } catch (...) {
                vz::app::HandleException(std::current_exception());
            }
        });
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
