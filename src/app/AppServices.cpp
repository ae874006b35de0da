#include "AppServices.h"

#include "RelatorioWin.h"
#include "reports/bar2d/PrBar2D.h"

#include "DMConfigTelas.h"
#include "components/dateedit/VZDateEdit.h"
#include "datamodule/UntDMConfig.h"
#include "dbaccess/SqlLog.h"
#include "platform/text/Exceptions.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Form.h"

#include <QHash>
#include <QLibraryInfo>
#include <QLocale>
#include <QThread>
#include <QTranslator>

namespace vz::app {

void ShowException(const QString& message)
{
    QString text = message;
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('.'))) text += QLatin1Char('.');
    ui::Dialogs().messageBox(nullptr, ui::ApplicationTitle(), text, ui::DlgIcon::Error, QMessageBox::Ok,
                             QMessageBox::Ok);
}

void HandleException(std::exception_ptr error)
{
    if (!error) return;
    try {
        std::rethrow_exception(error);
    } catch (const vz::EAbort&) {
        return;
    } catch (...) {
    }
    try {
        ShowException(ExceptionMessage(error));
    } catch (...) {
        // Showing failed too: nothing more can be done for this event.
    }
    // A database lost on the way is connected again for the next action, as the order screen
    // does (quietly: while it does not answer, that action tells it).
    try {
        std::rethrow_exception(error);
    } catch (const vz::Exception& e) {
        if (DMConfig && DMConfig->ConexaoPerdida(e)) {
            try {
                DMConfig->ReconectaBases();
            } catch (...) {
            }
        }
    } catch (...) {
    }
}

bool GuardedCall(const std::function<void()>& fn)
{
    try {
        // A database that could not be connected again after it was lost is tried again first.
        if (DMConfig && DMConfig->ReconexaoPendente()) {
            try {
                DMConfig->ReconectaBases();
            } catch (...) {
            }
        }
        fn();
        return true;
    } catch (...) {
        HandleException(std::current_exception());
        return false;
    }
}

QString ActiveFormName()
{
    if (QThread::currentThread() != qApp->thread()) return QString();
    if (ui::TForm* menu = FormMenu()) {
        if (QMdiArea* area = menu->ClientArea()) {
            if (QMdiSubWindow* sw = area->activeSubWindow()) {
                if (auto* f = qobject_cast<ui::TForm*>(sw->widget())) return f->Name();
            }
        }
    }
    if (auto* f = qobject_cast<ui::TForm*>(QApplication::activeWindow())) return f->Name();
    return QString();
}

// ---- data module user interface ------------------------------------------------------------

TDMUserInterface::~TDMUserInterface()
{
    while (m_busy > 0) {
        --m_busy;
        if (qApp) QApplication::restoreOverrideCursor();
    }
}

void TDMUserInterface::ShowMessage(const QString& text)
{
    ui::Dialogs().showMessage(text);
}

void TDMUserInterface::MessageBox(const QString& title, const QString& text, MsgIcon icon)
{
    ui::DlgIcon i = ui::DlgIcon::None;
    switch (icon) {
    case MsgIcon::Information: i = ui::DlgIcon::Information; break;
    case MsgIcon::Warning: i = ui::DlgIcon::Warning; break;
    case MsgIcon::Error: i = ui::DlgIcon::Error; break;
    case MsgIcon::Question: i = ui::DlgIcon::Question; break;
    case MsgIcon::None: break;
    }
    ui::Dialogs().messageBox(nullptr, title, text, i, QMessageBox::Ok, QMessageBox::Ok);
}

bool TDMUserInterface::Question(const QString& title, const QString& text)
{
    return ui::Dialogs().question(title, text);
}

void TDMUserInterface::SetBusy(bool busy)
{
    // The cursor follows the last call, as a screen cursor does.
    if (busy && m_busy == 0) {
        QApplication::setOverrideCursor(Qt::BusyCursor);
        m_busy = 1;
    } else if (!busy && m_busy > 0) {
        QApplication::restoreOverrideCursor();
        m_busy = 0;
    }
}

void TDMUserInterface::ProcessEvents()
{
    QCoreApplication::processEvents();
}

void InstallApplicationServices()
{
    static TDMUserInterface ui;
    SetDMUserInterface(&ui);
    static TReportWindows reportWindows;
    SetReportWindows(&reportWindows);
    InstallBar2D();
    dbaccess::SqlLog::setActiveFormNameHook([] { return ActiveFormName(); });
    // The date prompt types dates as every date edit of the program does.
    ui::SetDateEditFactory([](QWidget* parent) -> QLineEdit* { return new TVZDateEdit(parent); });
}

namespace {

// Texts of Qt's own dialogs that its Brazilian Portuguese translation lacks (the file chooser's
// kinds of file, a message box's details button).
class TraducoesQtFaltantes : public QTranslator {
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* sourceText, const char*, int) const override
    {
        static const QHash<QString, QString> textos = {
            {QStringLiteral("QAbstractFileIconProvider|Folder"), QStringLiteral("Pasta")},
            {QStringLiteral("QAbstractFileIconProvider|File"), QStringLiteral("Arquivo")},
            {QStringLiteral("QAbstractFileIconProvider|Drive"), QStringLiteral("Unidade")},
            {QStringLiteral("QAbstractFileIconProvider|%1 File"), QStringLiteral("Arquivo %1")},
            {QStringLiteral("QMessageBox|Show Details..."), QStringLiteral("Mostrar detalhes...")},
            {QStringLiteral("QMessageBox|Hide Details..."), QStringLiteral("Ocultar detalhes...")},
        };
        return textos.value(QString::fromLatin1(context) + QLatin1Char('|') + QString::fromUtf8(sourceText));
    }
};

} // namespace

bool InstallQtTranslations(const QString& folder)
{
    const QLocale ptBR(QLocale::Portuguese, QLocale::Brazil);
    // One locale for the whole program: calendars, month and day names follow it.
    QLocale::setDefault(ptBR);
    QStringList folders;
    if (!folder.isEmpty()) folders << folder;
    folders << QLibraryInfo::path(QLibraryInfo::TranslationsPath)
            << QStringLiteral("/usr/share/qt6/translations");
    // qtbase holds the standard buttons and dialogs; installed once per process.
    static QTranslator* translator = nullptr;
    if (translator) return true;
    auto* t = new QTranslator(qApp);
    for (const QString& f : folders) {
        if (t->load(ptBR, QStringLiteral("qtbase"), QStringLiteral("_"), f)) {
            QCoreApplication::installTranslator(t);
            QCoreApplication::installTranslator(new TraducoesQtFaltantes(qApp));
            translator = t;
            return true;
        }
    }
    delete t;
    return false;
}

// ---- application ---------------------------------------------------------------------------

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    return Deliver([&] { return QApplication::notify(receiver, event); });
}

bool TApplication::Deliver(const std::function<bool()>& deliver)
{
    try {
        return deliver();
    } catch (...) {
        HandleException(std::current_exception());
        return false;
    }
}

} // namespace vz::app
