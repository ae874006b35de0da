/*
 * Widget test helpers for the program shell. BareMainForm builds and registers a minimal main form
 * with a tab bar over an MDI area, settle flushes pending deletions, and typeText sends text as
 * key events. The database helpers give file paths of the shared ERP and of fresh embedded
 * configuration databases, and ProgramDir sets VZ_PROGRAM_DIR for its lifetime and restores it
 * afterward.
 */
#include "ShellTestUtil.h"

#include "support/TestDatabases.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>

namespace shelltest {

BareMainForm::BareMainForm()
{
    form = new vz::ui::TForm;
    form->setName(QStringLiteral("fmMenu"));
    form->setCaption(QStringLiteral("Principal"));
    auto* layout = new QVBoxLayout(form);
    bar = new vz::TVZTabs(form);
    bar->setObjectName(QStringLiteral("VZTabs1"));
    layout->addWidget(bar);
    area = new QMdiArea(form);
    // The MDI area takes the stretch, so the tab bar keeps its own height above it.
    layout->addWidget(area, 1);
    form->setClientArea(area);
    form->resize(1000, 700);
    // Registered as both the forms' main form and the program's principal form before it is shown.
    vz::ui::TForm::SetMainForm(form);
    vz::app::SetFormPrincipal(form);
    form->show();
}

BareMainForm::~BareMainForm()
{
    // Unregisters only if no other form has taken the main-form place meanwhile; deleting the form
    // also deletes the bar and area it parents.
    if (vz::ui::TForm::MainForm() == form) vz::ui::TForm::SetMainForm(nullptr);
    delete form;
    settle();
}

void settle()
{
    // Three rounds are run because objects deleted in one round may post further deferred
    // deletions.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

void typeText(QWidget* w, const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A surrogate pair is sent as one two-unit event so a character outside the BMP arrives
        // whole; every event carries key 0 and only text.
        const qsizetype n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString c = text.mid(i, n);
        i += n - 1;
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, c);
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, c);
        QApplication::sendEvent(w, &release);
    }
}

QStringList tabTexts(vz::TVZTabs* bar)
{
    QStringList out;
    for (int i = 0; i < bar->TabCount(); ++i) out << bar->GetTabName(i);
    return out;
}

vz::ui::TForm* frontForm(QMdiArea* area)
{
    QMdiSubWindow* sw = area->activeSubWindow();
    // Null when no subwindow is active or its widget is not a TForm.
    return sw ? qobject_cast<vz::ui::TForm*>(sw->widget()) : nullptr;
}

QString erpDatabase(QString* error)
{
    const vztest::SharedDatabase& erp = vztest::erpFixture(vztest::Server::FirebirdEmbedded);
    if (error) *error = erp.error;
    // Gives an empty path when the shared ERP failed; the reason goes to error when a pointer is
    // given.
    return erp.error.isEmpty() ? erp.params.database : QString();
}

QString newConfigDatabase(bool withBaseSchema)
{
    const QString file = vztest::newEmbeddedDatabase(QStringLiteral("config"));
    const QString base = QStringLiteral("config/config_base_firebird.sql");
    // The base schema is applied only when asked for and its fixture exists; otherwise the
    // database stays empty.
    if (withBaseSchema && QFile::exists(vztest::fixturePath(base)))
        vztest::runScripts(vztest::embeddedParams(file), {base});
    return file;
}

void writeIni(const QString& path, const QString& database)
{
    vztest::writeIniFile(path, vztest::iniBanco(vztest::embeddedParams(database)));
}

ProgramDir::ProgramDir(const QString& dir)
{
    // Remembers whether the variable was set at all, so that an empty value is restored rather
    // than unset.
    m_had = qEnvironmentVariableIsSet("VZ_PROGRAM_DIR");
    m_old = qgetenv("VZ_PROGRAM_DIR");
    qputenv("VZ_PROGRAM_DIR", dir.toLocal8Bit());
}

ProgramDir::~ProgramDir()
{
    if (m_had) qputenv("VZ_PROGRAM_DIR", m_old);
    else qunsetenv("VZ_PROGRAM_DIR");
}

} // namespace shelltest
