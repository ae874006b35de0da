/*
 * Supports the shell tests: a bare main window with a tab bar and an MDI area, event draining,
 * readers for tab captions and the front MDI child, and embedded Firebird databases. erpDatabase
 * builds the ERP from the schema and demo-data scripts once into a shared temp-folder cache, then
 * hands each process its own copy. newConfigDatabase and execOn open embedded connections.
 * writeIni writes the "[Banco]" section the program reads. ProgramDir sets VZ_PROGRAM_DIR for its
 * lifetime and then puts back the earlier state.
 */
#include "ShellTestUtil.h"

#include "platform/sql/Driver.h"
#include "platform/sql/SqlScript.h"
#include "platform/sql/firebird/FirebirdAdmin.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTextStream>

namespace shelltest {

BareMainForm::BareMainForm()
{
    // The MDI area becomes the form's client area, so child forms open inside it; the form is
    // registered as both main and principal form before it is shown.
    form = new vz::ui::TForm;
    form->setName(QStringLiteral("fmMenu"));
    form->setCaption(QStringLiteral("Principal"));
    auto* layout = new QVBoxLayout(form);
    bar = new vz::TVZTabs(form);
    bar->setObjectName(QStringLiteral("VZTabs1"));
    layout->addWidget(bar);
    area = new QMdiArea(form);
    layout->addWidget(area, 1);
    form->setClientArea(area);
    form->resize(1000, 700);
    vz::ui::TForm::SetMainForm(form);
    vz::app::SetFormPrincipal(form);
    form->show();
}

BareMainForm::~BareMainForm()
{
    // Clears the main form only while it is still this one, so a form registered by someone else
    // stays registered; settling afterwards runs the deferred deletes the form's teardown posted.
    if (vz::ui::TForm::MainForm() == form) vz::ui::TForm::SetMainForm(nullptr);
    delete form;
    settle();
}

void settle()
{
    // Three rounds, because deleting one object or handling one event can post further deferred
    // deletes or events.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

QStringList tabTexts(vz::TVZTabs* bar)
{
    QStringList out;
    // Captions in tab order; an empty list when the bar has no tabs.
    for (int i = 0; i < bar->TabCount(); ++i) out << bar->GetTabName(i);
    return out;
}

vz::ui::TForm* frontForm(QMdiArea* area)
{
    QMdiSubWindow* sw = area->activeSubWindow();
    // Null when no sub-window is active or its widget is not a TForm.
    return sw ? qobject_cast<vz::ui::TForm*>(sw->widget()) : nullptr;
}

namespace {
vz::sql::ConnectionParams embedded(const QString& database)
{
    vz::sql::ConnectionParams p;
    p.driverId = QStringLiteral("FB");
    p.database = database;
    p.user = QStringLiteral("SYSDBA");
    p.password = QStringLiteral("masterkey");
    p.forceEmbedded = true;
    return p;
}
} // namespace

QString erpDatabase(QString* error)
{
    // Both statics are kept for the whole process, so the build or copy is tried once; after a
    // failure every later call returns an empty path with the same message.
    static QString path;
    static QString failure;
    if (path.isEmpty() && failure.isEmpty()) {
        try {
            // Loading the ERP takes seconds: a copy made once (per fixture version) serves every
            // test process; each process works on its own copy of it.
            const QString schema = vztest::fixturePath(QStringLiteral("erp/erp_firebird.sql"));
            const QString data = vztest::fixturePath(QStringLiteral("erp/erp_demo_data.sql"));
            // The cache file name carries 16 hex digits taken from the scripts' SHA-256 digests.
            const QString tag = QString::fromLatin1((fileHash(schema) + fileHash(data)).toHex().left(16));
            const QString cached = QDir::tempPath() + QStringLiteral("/vz-shell-erp-") + tag + QStringLiteral(".fdb");
            if (!QFile::exists(cached)) {
                const QString building = vztest::scratchFile(QStringLiteral("-erp-build.fdb"));
                vz::sql::firebird::createDatabase(embedded(building), 8192);
                {
                    // The block closes the connection before the built file is copied.
                    auto conn = vz::sql::Connection::connect(embedded(building));
                    vz::sql::runScriptFile(*conn, schema);
                    vz::sql::runScriptFile(*conn, data);
                }
                const QString partial = cached + QStringLiteral(".") +
                                        QString::number(QCoreApplication::applicationPid());
                // The copy goes to a name suffixed with this process's id and is then renamed, so
                // no process sees a half-written cache; QFile::rename fails when the target
                // already exists (another process finished first), and the leftover is then
                // removed.
                if (QFile::copy(building, partial) && !QFile::rename(partial, cached)) QFile::remove(partial);
                QFile::remove(building);
            }
            const QString file = vztest::scratchFile(QStringLiteral("-erp.fdb"));
            if (!QFile::copy(cached, file)) throw vz::Exception(QStringLiteral("cannot copy ") + cached);
            // Owner read/write, so this process can change its copy.
            QFile(file).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
            path = file;
        } catch (const vz::Exception& e) {
            failure = e.message();
        }
    }
    // The error is written on success too (as empty), overwriting whatever the caller held.
    if (error) *error = failure;
    return path;
}

// A new scratch file each call; with withBaseSchema false, or without the base script, the
// database stays empty.
QString newConfigDatabase(bool withBaseSchema)
{
    const QString file = vztest::scratchFile(QStringLiteral("-config.fdb"));
    vz::sql::firebird::createDatabase(embedded(file), 8192);
    const QString base = vztest::fixturePath(QStringLiteral("config/config_base_firebird.sql"));
    if (withBaseSchema && QFile::exists(base)) {
        auto conn = vz::sql::Connection::connect(embedded(file));
        vz::sql::runScriptFile(*conn, base);
    }
    return file;
}

void execOn(const QString& database, const QStringList& statements)
{
    auto conn = vz::sql::Connection::connect(embedded(database));
    // Each statement gets a terminator: {"A", "B"} becomes "A;\nB;\n".
    vz::sql::runScript(*conn, statements.join(QStringLiteral(";\n")) + QStringLiteral(";\n"));
}

void writeIni(const QString& path, const QString& database)
{
    QFile f(path);
    // If the file cannot be opened, nothing is written and no error is reported.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    QTextStream out(&f);
    out << "[Banco]\r\nBanco=FIREBIRD\r\nversao=3.0\r\nServidor=\r\nBase=" << database
        << "\r\nusuario=SYSDBA\r\nsenha=masterkey\r\n";
}

QByteArray fileHash(const QString& path)
{
    QFile f(path);
    // An unreadable file gives an empty result rather than a digest.
    if (!f.open(QIODevice::ReadOnly)) return {};
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(&f);
    return h.result();
}

ProgramDir::ProgramDir(const QString& dir)
{
    // Whether the variable existed is kept apart from its value, so the destructor can tell an
    // empty value from an unset one.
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
