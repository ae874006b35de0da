#pragma once
// TForm: a screen of the program. Carries a name, a caption and a class name, the activation and
// close events screens and the window-tab manager hook into, and window ownership: forms owned
// by another form are closed and freed with it.
//
// A form whose FormStyle is fsMDIChild lives inside the main form's client area (a QMdiArea) in
// its own QMdiSubWindow: Show() puts it there, Close() closes the sub-window. Such a form frees
// itself when it closes (close action caFree), unless its OnClose says otherwise.
#include <QList>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <exception>
#include <functional>

namespace vz::ui {

enum class TFormStyle { fsNormal, fsMDIChild };
enum class TCloseAction { caNone, caHide, caFree, caMinimize };

using TNotifyEvent = std::function<void(QObject* Sender)>;
using TCloseQueryEvent = std::function<void(QObject* Sender, bool& CanClose)>;
using TCloseEvent = std::function<void(QObject* Sender, TCloseAction& Action)>;

class TForm : public QWidget {
    Q_OBJECT
public:
    explicit TForm(QWidget* parent = nullptr, TFormStyle style = TFormStyle::fsNormal);
    ~TForm() override;

    // Form name (the object name), e.g. "fmMenu".
    QString Name() const { return objectName(); }
    void setName(const QString& name) { setObjectName(name); }
    // Caption (the window title; the sub-window of a child form follows it).
    QString Caption() const { return windowTitle(); }
    void setCaption(const QString& caption) { setWindowTitle(caption); }
    // Class name the form was created under (set by the class registry), else the C++ class
    // name without its namespace.
    QString ClassName() const;
    void setClassName(const QString& name) { m_className = name; }

    TFormStyle FormStyle() const { return m_style; }
    void setFormStyle(TFormStyle style) { m_style = style; }

    // ---- ownership ----------------------------------------------------------------------------
    TForm* OwnerForm() const { return m_owner; }
    // Makes `owner` this form's owner (nullptr: none). An owner closes its owned forms in its
    // close query (the window-tab manager does it) and frees the ones left when it is freed.
    void setOwnerForm(TForm* owner);
    QList<TForm*> OwnedForms() const;

    // ---- the main form and its client area ---------------------------------------------------
    // The application's main form (the first form made main); child forms show in its area.
    static TForm* MainForm();
    static void SetMainForm(TForm* form);
    // Client area for child forms (main form only).
    QMdiArea* ClientArea() const { return m_clientArea; }
    void setClientArea(QMdiArea* area) { m_clientArea = area; }
    // Child forms of this form's client area, in creation order (closing ones left out).
    QList<TForm*> MDIChildren() const;

    // ---- child forms ------------------------------------------------------------------------
    // The sub-window of a child form placed in a client area (nullptr otherwise).
    QMdiSubWindow* MdiSubWindow() const;
    // Puts a child form into `area` (the main form's when nullptr) without showing it.
    // Returns false when there is no client area.
    bool AttachToClientArea(QMdiArea* area = nullptr);

    // Shows the form: a child form inside the client area, activated and in front. An exception
    // of OnShow reaches the caller of Show().
    void Show();
    // Brings the form (its sub-window) to the front and activates it.
    void BringToFront();
    // Runs the close query and OnClose; true when the form closed (or hid).
    bool Close();
    // Runs the close query: the child forms' first (main form), then OnCloseQuery.
    bool CloseQuery();
    // Before the program ends (the main form closing, "Sair"): each child form's
    // OnEncerraPrograma, in order, until one keeps the program open; true when none did.
    bool ProgramaPodeEncerrar();
    // True while the main form closes after its screens were asked (ProgramaPodeEncerrar): a
    // screen's close query then asks nothing more.
    static bool EncerrandoPrograma();
    // True once the form has accepted to close and is about to be freed.
    bool Closing() const { return m_closing; }
    // The form is the active child form of its area, or the active window.
    bool Active() const;

    // ---- events (published handlers) --------------------------------------------------------
    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;
    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    TCloseQueryEvent OnCloseQuery;
    TCloseEvent OnClose;
    // Asked only when the whole program is about to end: a screen holding edits not yet saved
    // asks the user, and sets CanClose to false to keep the program (and itself) open.
    TCloseQueryEvent OnEncerraPrograma;

signals:
    // Emitted once the form has closed with caFree (before it is deleted).
    void formClosed(vz::ui::TForm* form);
    // Emitted when the form's destruction begins (its widgets still exist).
    void destroying(vz::ui::TForm* form);

protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void watchSubWindow();
    void doActivate(bool active);
    void freeForm();

    QString m_className;
    TFormStyle m_style;
    QPointer<TForm> m_owner;
    QList<QPointer<TForm>> m_owned;
    QPointer<QMdiArea> m_clientArea;
    QPointer<QMdiSubWindow> m_watched;
    bool m_closing = false;
    bool m_active = false;
    bool m_subWindowDying = false;
    int m_inShow = 0;
    std::exception_ptr m_showError;
    friend class FormSubWindow;
};

} // namespace vz::ui
