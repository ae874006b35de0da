#pragma once
// What the data module needs from the user interface, without linking widgets: the application
// layer installs an implementation; tests install one that records and scripts the answers.
#include <QString>
#include <QStringList>

class QObject;

namespace vz::report {
class TprReport;
}

namespace vz {

enum class MsgIcon { None, Information, Warning, Error, Question };

class IDMUserInterface {
public:
    virtual ~IDMUserInterface() = default;
    // The platform's plain message dialog (the text only).
    virtual void ShowMessage(const QString& text) = 0;
    // A message box with a title and an icon.
    virtual void MessageBox(const QString& title, const QString& text, MsgIcon icon) = 0;
    // A Yes/No question; true for Yes.
    virtual bool Question(const QString& title, const QString& text) = 0;
    // Busy cursor on or off.
    virtual void SetBusy(bool busy) = 0;
    // Lets the interface repaint during long operations.
    virtual void ProcessEvents() = 0;
};

// Label and progress bar a screen passes into a long operation.
class IProgressSink {
public:
    virtual ~IProgressSink() = default;
    virtual void SetCaption(const QString& text) = 0;
    virtual void SetMax(int max) = 0;
    virtual void SetPosition(int position) = 0;
    // Work goes on whose amount is not known (a statement before its rows): called on the
    // operation's thread a few times a second while it lasts; the next SetMax or SetPosition
    // shows the counted progress again. The default does nothing.
    virtual void Pulse() {}
};

// Records every call and answers questions from a script (default Yes). Used when no interface is
// installed (messages then also go to the debug log) and by tests.
class RecordingUserInterface : public IDMUserInterface {
public:
    void ShowMessage(const QString& text) override;
    void MessageBox(const QString& title, const QString& text, MsgIcon icon) override;
    bool Question(const QString& title, const QString& text) override;
    void SetBusy(bool busy) override { busy_ = busy; }
    void ProcessEvents() override {}

    QStringList messages; // every text shown, in order
    QStringList titles;   // the title of each MessageBox/Question ("" for ShowMessage)
    QList<bool> answers;  // scripted answers to questions, consumed in order
    bool defaultAnswer = true;
    bool busy_ = false;
    bool echo = false; // also print to the debug log
};

// Opens report previews (a window of the user interface). The application layer installs it.
class IReportWindows {
public:
    virtual ~IReportWindows() = default;
    // Shows the report prepared from the layout in a preview owned by `Tela` (the active window
    // when null); see TDMConfig::Chama_RelatorioWin.
    virtual void Chama_RelatorioWin(report::TprReport* Report, const QString& Arquivo, QObject* Tela) = 0;
};
// The installed opener (nullptr when none); installing nullptr removes it.
IReportWindows* ReportWindows();
void SetReportWindows(IReportWindows* windows);

// The installed interface (never null).
IDMUserInterface& DMUI();
// Installs `ui` (not owned); nullptr restores the default recorder.
void SetDMUserInterface(IDMUserInterface* ui);

} // namespace vz
