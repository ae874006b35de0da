#pragma once
// Class registry of the screens: each screen's unit registers its form class under its class
// name (RegisterScreens, called at start-up), and forms are then created from that name. Names are
// looked up ignoring case ("TfmRelatorios" finds "TFmRelatorios").
#include "platform/ui/Form.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace vz::app {

using ui::TForm;

// Makes a new, not yet shown form (owned by nobody; parent nullptr).
using TFormFactory = std::function<TForm*()>;

// Registers `factory` under `className` (a second registration of the same name, in any case,
// replaces the first).
void RegisterClass(const QString& className, TFormFactory factory);
// Registers the form class T, created with `new T()`.
template <class T>
void RegisterFormClass(const QString& className)
{
    RegisterClass(className, [] { return static_cast<TForm*>(new T()); });
}
void UnRegisterClass(const QString& className);
// True when a class of that name (ignoring case) is registered.
bool IsClassRegistered(const QString& className);
// The registered spelling of the name, empty when unknown.
QString RegisteredClassName(const QString& className);
QStringList RegisteredClasses();

// Creates a form of the class (nullptr when the class is unknown). The form's ClassName is the
// registered spelling; a child form (fsMDIChild) is placed in the main form's client area, as
// the application creates its child windows, but not shown.
TForm* CreateForm(const QString& className);

} // namespace vz::app
