#pragma once
// The one door every message box, file chooser and prompt of the program goes through. The
// installed service decides how they are shown: QtDialogService opens real modal dialogs;
// ScriptedDialogs records every request and answers from a script without blocking (tests, and
// any path that must never wait for a user).
#include <QList>
#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QLineEdit;
class QWidget;

namespace vz::ui {

enum class DlgIcon { None, Information, Warning, Error, Question };

// Title of the application (plain messages and the default error display use it).
QString ApplicationTitle();
void SetApplicationTitle(const QString& title);

class DialogService {
public:
    virtual ~DialogService() = default;

    // A message box: title, text, icon and buttons; the button chosen (Escape/closing gives the
    // cancel-like button, or the default one when the box has none).
    virtual QMessageBox::StandardButton messageBox(QWidget* parent, const QString& title, const QString& text,
                                                   DlgIcon icon, QMessageBox::StandardButtons buttons,
                                                   QMessageBox::StandardButton defaultButton) = 0;

    // File choosers: an empty result (list) means cancelled.
    virtual QString openFileName(QWidget* parent, const QString& caption, const QString& dir,
                                 const QString& filter) = 0;
    virtual QStringList openFileNames(QWidget* parent, const QString& caption, const QString& dir,
                                      const QString& filter) = 0;
    virtual QString saveFileName(QWidget* parent, const QString& caption, const QString& dir,
                                 const QString& filter) = 0;
    virtual QString directoryName(QWidget* parent, const QString& caption, const QString& dir) = 0;

    // Date prompt: caption, prompt and a text value (DD/MM/YYYY or empty) that goes in and out.
    // True when the user confirmed; `value` then holds the text typed. Cancel leaves it unchanged.
    virtual bool inputDate(QWidget* parent, const QString& caption, const QString& prompt,
                           QString& value) = 0;
    // Text prompt with the same contract.
    virtual bool inputText(QWidget* parent, const QString& caption, const QString& prompt,
                           QString& value) = 0;

    // ---- the common forms -------------------------------------------------------------------
    // Information icon, OK.
    void information(const QString& title, const QString& text, QWidget* parent = nullptr);
    // Warning icon, OK.
    void warning(const QString& title, const QString& text, QWidget* parent = nullptr);
    // Error icon, OK.
    void error(const QString& title, const QString& text, QWidget* parent = nullptr);
    // Question icon, Yes and No (Yes the default); true for Yes.
    bool question(const QString& title, const QString& text, QWidget* parent = nullptr);
    // The plain message dialog: the application's title, no icon, OK.
    void showMessage(const QString& text, QWidget* parent = nullptr);
};

// The edit of the date prompt: the program installs its own date edit, so that a date is typed
// there as in every date edit of the program (a plain edit until one is installed).
using DateEditFactory = std::function<QLineEdit*(QWidget* parent)>;
void SetDateEditFactory(DateEditFactory factory);

// The installed service (never null; QtDialogService until another one is installed).
DialogService& Dialogs();
// Installs `service` (not owned); nullptr restores the Qt service. Returns the previous one
// (nullptr when it was the Qt service).
DialogService* SetDialogs(DialogService* service);

// Real modal dialogs.
class QtDialogService : public DialogService {
public:
    QMessageBox::StandardButton messageBox(QWidget* parent, const QString& title, const QString& text,
                                           DlgIcon icon, QMessageBox::StandardButtons buttons,
                                           QMessageBox::StandardButton defaultButton) override;
    QString openFileName(QWidget* parent, const QString& caption, const QString& dir,
                         const QString& filter) override;
    QStringList openFileNames(QWidget* parent, const QString& caption, const QString& dir,
                              const QString& filter) override;
    QString saveFileName(QWidget* parent, const QString& caption, const QString& dir,
                         const QString& filter) override;
    QString directoryName(QWidget* parent, const QString& caption, const QString& dir) override;
    bool inputDate(QWidget* parent, const QString& caption, const QString& prompt, QString& value) override;
    bool inputText(QWidget* parent, const QString& caption, const QString& prompt, QString& value) override;
};

// Records every request and answers from scripted queues, never blocking. Installs itself while
// it lives (the previous service comes back at destruction).
class ScriptedDialogs : public DialogService {
public:
    enum class Kind { Message, OpenFile, OpenFiles, SaveFile, Directory, Date, Text };
    struct Request {
        Kind kind = Kind::Message;
        QString title; // box title or chooser/prompt caption
        QString text;  // box text or prompt (choosers: the filter)
        DlgIcon icon = DlgIcon::None;
        QMessageBox::StandardButtons buttons;
        QString value; // prompts: the value passed in; choosers: the start folder
    };

    ScriptedDialogs();
    ~ScriptedDialogs() override;
    ScriptedDialogs(const ScriptedDialogs&) = delete;
    ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

    // Scripted answers, consumed in order by the requests of their kind.
    QList<QMessageBox::StandardButton> buttons; // message boxes; empty: the box's default
    QList<QStringList> files;                   // choosers ([0] for single-file ones); empty: cancelled
    QList<std::optional<QString>> prompts;      // date/text prompts; nullopt or empty queue: cancelled

    // Called after each request is recorded (before it is answered).
    std::function<void(const Request&)> onRequest;

    QList<Request> requests;
    // Texts of the message boxes shown, in order.
    QStringList messages() const;
    // Requests of message boxes only.
    QList<Request> messageRequests() const;
    void clear() { requests.clear(); }

    QMessageBox::StandardButton messageBox(QWidget* parent, const QString& title, const QString& text,
                                           DlgIcon icon, QMessageBox::StandardButtons buttons,
                                           QMessageBox::StandardButton defaultButton) override;
    QString openFileName(QWidget* parent, const QString& caption, const QString& dir,
                         const QString& filter) override;
    QStringList openFileNames(QWidget* parent, const QString& caption, const QString& dir,
                              const QString& filter) override;
    QString saveFileName(QWidget* parent, const QString& caption, const QString& dir,
                         const QString& filter) override;
    QString directoryName(QWidget* parent, const QString& caption, const QString& dir) override;
    bool inputDate(QWidget* parent, const QString& caption, const QString& prompt, QString& value) override;
    bool inputText(QWidget* parent, const QString& caption, const QString& prompt, QString& value) override;

private:
    QStringList nextFiles(Kind kind, const QString& caption, const QString& dir, const QString& filter);
    bool nextPrompt(Kind kind, const QString& caption, const QString& prompt, QString& value);
    DialogService* m_previous = nullptr;
};

} // namespace vz::ui
