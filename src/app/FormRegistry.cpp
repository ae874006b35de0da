/*
 * Keeps the screen classes in a function-local static list of name and factory pairs, searched one
 * by one ignoring case. A registration under a name already present, in any spelling, replaces
 * that entry in place. CreateForm finds the entry, builds the form through its factory, gives it
 * the registered spelling as its class name and attaches child forms to the main form's client
 * area.
 */
#include "FormRegistry.h"

#include <QList>

#include <memory>
#include <utility>

namespace vz::app {

namespace {

struct Entry {
    QString name;
    TFormFactory factory;
};

QList<Entry>& registry()
{
    static QList<Entry> r;
    return r;
}

int indexOf(const QString& className)
{
    const QList<Entry>& r = registry();
    for (int i = 0; i < r.size(); ++i)
        if (r[i].name.compare(className, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

} // namespace

void RegisterClass(const QString& className, TFormFactory factory)
{
    const int i = indexOf(className);
    // The replacement also takes the new spelling: registering "TFMX" after "TfmX" leaves a single
    // entry named "TFMX", in the old entry's position.
    if (i >= 0) registry()[i] = Entry{className, std::move(factory)};
    else registry().append(Entry{className, std::move(factory)});
}

void UnRegisterClass(const QString& className)
{
    const int i = indexOf(className);
    if (i >= 0) registry().removeAt(i);
}

bool IsClassRegistered(const QString& className)
{
    return indexOf(className) >= 0;
}

QString RegisteredClassName(const QString& className)
{
    const int i = indexOf(className);
    return i >= 0 ? registry()[i].name : QString();
}

QStringList RegisteredClasses()
{
    QStringList out;
    for (const Entry& e : registry()) out << e.name;
    return out;
}

TForm* CreateForm(const QString& className)
{
    const int i = indexOf(className);
    if (i < 0) return nullptr;
    // A copy of the entry, so its name and factory stay valid even if the factory changes the
    // registry while it runs.
    const Entry e = registry()[i];
    // The unique_ptr frees the form if setClassName or AttachToClientArea throws; release hands
    // ownership to the caller only once every step has passed.
    std::unique_ptr<TForm> form(e.factory());
    if (!form) return nullptr;
    form->setClassName(e.name);
    if (form->FormStyle() == ui::TFormStyle::fsMDIChild) form->AttachToClientArea();
    return form.release();
}

} // namespace vz::app
