/*
 * Holds the data module's two process-wide hooks, a user interface and a report-window opener, as
 * unowned raw pointers. DMUI falls back to a recording interface when none is installed, and that
 * fallback also echoes ShowMessage and MessageBox texts to the debug log.
 */
#include "DMServices.h"

#include <QDebug>

namespace vz {

void RecordingUserInterface::ShowMessage(const QString& text)
{
    messages << text;
    titles << QString();
    if (echo) qWarning().noquote() << text;
}

void RecordingUserInterface::MessageBox(const QString& title, const QString& text, MsgIcon)
{
    messages << text;
    titles << title;
    if (echo) qWarning().noquote() << title << ":" << text;
}

bool RecordingUserInterface::Question(const QString& title, const QString& text)
{
    messages << text;
    titles << title;
    // Scripted answers are used first, oldest first; once they run out, every question gets
    // defaultAnswer.
    if (!answers.isEmpty()) return answers.takeFirst();
    return defaultAnswer;
}

namespace {
RecordingUserInterface& defaultUi()
{
    static RecordingUserInterface ui;
    ui.echo = true;
    return ui;
}
IDMUserInterface* g_ui = nullptr;
IReportWindows* g_reportWindows = nullptr;
} // namespace

IReportWindows* ReportWindows()
{
    return g_reportWindows;
}

void SetReportWindows(IReportWindows* windows)
{
    g_reportWindows = windows;
}

IDMUserInterface& DMUI()
{
    return g_ui ? *g_ui : defaultUi();
}

void SetDMUserInterface(IDMUserInterface* ui)
{
    g_ui = ui;
}

} // namespace vz
