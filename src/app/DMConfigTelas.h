#pragma once
// The screen opener of the data module: is a screen open (bring it to the front), open a screen by
// class name with its tab, and the creation of the window-tab manager. These touch widgets, so
// they live in the application layer beside the data module instead of inside it; callers use
// them as vz::app::TelaCarregada / Carrega_Form / SetFormPrincipal.
#include "ClasseSis.h"

#include <QPointer>
#include <QString>

namespace vz::app {

// The one window-tab manager (created by SetFormPrincipal; goes with the main form).
extern QPointer<TJanelasSistema> JanelasSistema;
// Report code handed to the last Carrega_Form; the report runner reads it while it is created.
extern QString sCodRelatorioAtual;

// Creates the window-tab manager for the main form (called once, by the main form's creation).
void SetFormPrincipal(TForm* ffForm);

// The main form, found by its name "fmMenu" among the application's windows (nullptr if none).
TForm* FormMenu();

// True when a child window of class sForm (ignoring case) is open, after bringing it to the
// front. For "TfmRelatorios" the window's caption must also begin with sCodRelatorio followed by
// "  -  ".
bool TelaCarregada(const QString& sForm, const QString& sCodRelatorio = QString());

// Creates the screen of class Form, gives it its tab and shows it. An unknown class shows "Não
// foi possível encontrar a classe da Tela!"; a screen that fails while being created or shown
// shows "Não foi possível carregar Tela!" with the error, is freed, and the error goes on to the
// caller.
void Carrega_Form(const QString& Form, const QString& Relatorio = QString());

// Opens a screen: brought to the front when open, else created (the menu's way of opening).
void AbreTela(const QString& sForm, const QString& sCodRelatorio = QString());

// The first control of a screen in Tab order that takes the focus (shown, enabled, a Tab stop,
// neither the tabs of a page control nor a scroll box); nullptr when it has none.
QWidget* PrimeiroControle(QWidget* tela);
// A screen just opened takes the keyboard: the focus goes to the control the screen chose for
// it, else to its first control.
void FocaPrimeiroControle(QWidget* tela);

} // namespace vz::app
