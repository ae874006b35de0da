#pragma once
// Window-tab manager: every child window of the main form has exactly one tab on the main form's
// tab bar "VZTabs1". The manager takes over each child window's activation and close-query
// events (calling the window's own handlers from its own), activates the tab of the window in
// front, shows the window of the clicked tab, and closes the window (and the forms it owns) when
// its tab's close button is clicked; the tab goes once the window agrees to close.
#include "components/tabs/VZTabs.h"
#include "platform/ui/Form.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QObject>
#include <QPointer>
#include <QString>

namespace vz::app {

using ui::TForm;

// Record of one tab (the tab's object).
class TDadosJanela : public QObject {
    Q_OBJECT
public:
    explicit TDadosJanela(QObject* parent = nullptr) : QObject(parent) {}

    QPointer<TForm> Form;                  // the child window (not owned)
    QString Relatorio;                     // report code the window was opened with
    ui::TNotifyEvent EventoActivate;       // the window's own activation handler
    ui::TCloseQueryEvent EventoCloseQuery; // the window's own close-query handler
};

class TJanelasSistema : public QObject {
    Q_OBJECT
public:
    explicit TJanelasSistema(QObject* parent = nullptr);
    ~TJanelasSistema() override;

    void SetFormPrincipal(TForm* ffForm);
    TForm* FormPrincipal() const { return FFormPrincipal; }
    // The main form's tab bar, looked up by its name at each use (nullptr when absent).
    TVZTabs* FBar() const;

    // Gives a child window of the main form its tab (no tab for other windows, nor before the
    // main form is set, nor a second one).
    void AddWindowBar(TForm* ffForm, const QString& sRel);
    // The tab of the window Sender: its record and index (nullptr and -1 when none).
    void GetDadosJanela(QObject* Sender, TDadosJanela*& Dados, int& xIndex) const;

    // Handlers the manager installs.
    void OnAtivaJanela(QObject* Sender);
    void OnCloseQueryJanela(QObject* Sender, bool& CanClose);
    void VZTabsTabChange(TVZTabs* Sender);
    void VZTabsCloseTab(TVZTabs* Sender, int Index, bool& Close);

private:
    // Tab text of a report window: "<CODIGO> - <NOME>" from RELATORIO, empty when none.
    static QString TextoRelatorio(const QString& sRel);
    void RemoveTabOf(TDadosJanela* dados);
    // After a close: the window of the active tab comes to the front when no window is active.
    void SyncFront();

    // Gives the tab of the sub-window that came to the front the highlight.
    void AtivaAbaDe(QMdiSubWindow* sw);

    QPointer<TForm> FFormPrincipal;
    QPointer<QMdiArea> FArea;
};

} // namespace vz::app
