#pragma once
// Helpers of the shell tests: a bare main form with client area and tab bar, test databases
// (Firebird embedded files), INI files and the program folder.
#include "app/ClasseSis.h"
#include "app/DMConfigTelas.h"
#include "components/tabs/VZTabs.h"
#include "platform/ui/Form.h"
#include "support/TestDatabases.h"

#include <QByteArray>
#include <QMdiArea>
#include <QString>
#include <QVBoxLayout>

#include <memory>

namespace shelltest {

// A main form named "fmMenu" with a client area and the tab bar "VZTabs1", the window-tab manager
// installed on it.
class BareMainForm {
public:
    BareMainForm();
    ~BareMainForm();
    vz::ui::TForm* form = nullptr;
    QMdiArea* area = nullptr;
    vz::TVZTabs* bar = nullptr;
};

// Lets posted events (deferred deletes, queued calls) run.
void settle();

// Types `text` into `w` as a keyboard does: one key press and release per character, an emoji or
// a CJK character included (QTest::keyClicks sends Latin-1 only, and emoji halves apart).
void typeText(QWidget* w, const QString& text);

// Tab texts in order.
QStringList tabTexts(vz::TVZTabs* bar);

// The form of the active sub-window (nullptr when none).
vz::ui::TForm* frontForm(QMdiArea* area);

// The Firebird embedded ERP test database (schema and demo data), made once per test process.
// Empty when it cannot be made (the error in *error).
QString erpDatabase(QString* error);
// A new Firebird embedded configuration database (with the base schema when the fixture exists).
QString newConfigDatabase(bool withBaseSchema);

// Writes an INI file of section "Banco" pointing at a Firebird embedded database.
void writeIni(const QString& path, const QString& database);

// Sets VZ_PROGRAM_DIR for the scope.
class ProgramDir {
public:
    explicit ProgramDir(const QString& dir);
    ~ProgramDir();

private:
    QByteArray m_old;
    bool m_had = false;
};

} // namespace shelltest
