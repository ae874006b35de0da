#pragma once
// Application-wide services: the default error display, the guard that turns an exception
// escaping an event handler into that display instead of a crash, and what the data module and
// the database layer need from the user interface (messages, busy cursor, active form name).
#include "datamodule/DMServices.h"
#include "platform/text/Exceptions.h"

#include <QApplication>
#include <QString>

#include <exception>
#include <functional>

namespace vz::app {

// The default error display: the message (a full stop added when it ends in none) in an error
// box titled with the application's title.
void ShowException(const QString& message);
// Shows the exception with ShowException; EAbort stays silent.
void HandleException(std::exception_ptr error);
// Runs `fn`; an exception is handled by HandleException. False when one was raised.
bool GuardedCall(const std::function<void()>& fn);
// A slot that runs `fn` under GuardedCall: connect(button, &QPushButton::clicked, Guarded(...)).
inline auto Guarded(std::function<void()> fn)
{
    return [fn = std::move(fn)] { GuardedCall(fn); };
}

// Name of the active child window of the main form (else of the active window); "" when none.
QString ActiveFormName();

// The data module's user interface over the dialog service.
class TDMUserInterface : public IDMUserInterface {
public:
    ~TDMUserInterface() override;
    void ShowMessage(const QString& text) override;
    void MessageBox(const QString& title, const QString& text, MsgIcon icon) override;
    bool Question(const QString& title, const QString& text) override;
    void SetBusy(bool busy) override;
    void ProcessEvents() override;

private:
    int m_busy = 0;
};

// Installs the data module's user interface and the SQL log's active-form hook.
void InstallApplicationServices();

// Makes Brazilian Portuguese the program's default locale and loads Qt's own Brazilian Portuguese
// texts (standard buttons, file and print dialogs) from Qt's translations folder, else from
// `folder` when given. False when no translation could be loaded.
bool InstallQtTranslations(const QString& folder = QString());

// The application object: an exception that escapes an event handler becomes the default error
// display; the program goes on.
class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
    // What notify does around the delivery of one event: runs `deliver`, and an exception it
    // raises is handled (HandleException) and the event counts as not handled.
    static bool Deliver(const std::function<bool()>& deliver);
};

} // namespace vz::app
