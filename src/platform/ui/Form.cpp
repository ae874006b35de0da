/*
 * Puts screens either on their own or inside a QMdiSubWindow of the main form's client area, and
 * keeps the ownership links between forms. Closing goes from Close() to the sub-window or the
 * widget, then to closeEvent. For the main form, closeEvent first calls ProgramaPodeEncerrar, then
 * CloseQuery on the children before the form itself, then OnClose, and finally applies the close
 * action. FormSubWindow and m_subWindowDying keep a form and its sub-window from deleting each
 * other twice. Show() wraps the show in the m_inShow count, so that an OnShow exception caught in
 * showEvent is rethrown to the caller of Show().
 */
#include "Form.h"

#include "EditGuards.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMetaObject>
#include <QStyle>

namespace vz::ui {

// The sub-window of a child form; tells the form when it is being destroyed, so that the form
// does not try to free it a second time.
class FormSubWindow : public QMdiSubWindow {
public:
    explicit FormSubWindow(TForm* form) : m_form(form) {}
    // Setting the flag makes the form's MdiSubWindow() return nullptr, so the form's destructor
    // neither deletes nor hides a sub-window that is already being destroyed. The QPointer is null
    // if the form went first.
    ~FormSubWindow() override
    {
        if (m_form) m_form->m_subWindowDying = true;
    }

private:
    QPointer<TForm> m_form;
};

namespace {
// A function-local QPointer, so MainForm() gives nullptr once the main form is deleted rather than
// a dangling pointer.
QPointer<TForm>& mainFormRef()
{
    static QPointer<TForm> f;
    return f;
}
} // namespace

TForm::TForm(QWidget* parent, TFormStyle style) : QWidget(parent), m_style(style)
{
    // What a screen's edits hold is stored or sent in SQL, as Windows-1252 bytes.
    GuardTextForDatabase(this);
}

TForm::~TForm()
{
    // Emitted before any owned form is freed, while this form's widgets still exist.
    emit destroying(this);
    // Owned forms go with their owner.
    const QList<QPointer<TForm>> owned = m_owned;
    m_owned.clear();
    for (const QPointer<TForm>& f : owned) {
        if (!f || f == this) continue;
        f->m_owner = nullptr;
        // Deleting the sub-window also deletes the form it holds. When that sub-window is already
        // dying, the form is deleted directly.
        if (QMdiSubWindow* sw = f->MdiSubWindow(); sw && !f->m_subWindowDying) {
            delete sw;
        } else {
            delete f.data();
        }
    }
    if (m_owner) m_owner->m_owned.removeAll(QPointer<TForm>(this));
    // A child form deleted on its own leaves no empty sub-window behind.
    if (m_watched && !m_subWindowDying) {
        QMdiSubWindow* sw = m_watched;
        m_watched = nullptr;
        sw->hide();
        sw->deleteLater();
    }
}

// For example, a metaObject class name "vz::ui::TFmMenu" gives "TFmMenu".
QString TForm::ClassName() const
{
    if (!m_className.isEmpty()) return m_className;
    QString n = QString::fromLatin1(metaObject()->className());
    const int colons = n.lastIndexOf(QStringLiteral("::"));
    return colons >= 0 ? n.mid(colons + 2) : n;
}

void TForm::setOwnerForm(TForm* owner)
{
    if (owner == m_owner) return;
    if (m_owner) m_owner->m_owned.removeAll(QPointer<TForm>(this));
    m_owner = owner;
    // A form made its own owner is recorded as such but never added to its own owned list, and the
    // destructor also skips it.
    if (owner && owner != this) owner->m_owned.append(this);
}

QList<TForm*> TForm::OwnedForms() const
{
    QList<TForm*> out;
    for (const QPointer<TForm>& f : m_owned)
        if (f) out << f.data();
    return out;
}

TForm* TForm::MainForm()
{
    return mainFormRef().data();
}

namespace {
// Set only through the Encerrando guard in closeEvent.
bool encerrando = false;
}

bool TForm::EncerrandoPrograma()
{
    return encerrando;
}

void TForm::SetMainForm(TForm* form)
{
    mainFormRef() = form;
}

QList<TForm*> TForm::MDIChildren() const
{
    QList<TForm*> out;
    if (!m_clientArea) return out;
    for (QMdiSubWindow* sw : m_clientArea->subWindowList(QMdiArea::CreationOrder)) {
        auto* f = qobject_cast<TForm*>(sw->widget());
        if (f && !f->Closing()) out << f;
    }
    return out;
}

QMdiSubWindow* TForm::MdiSubWindow() const
{
    if (m_subWindowDying) return nullptr;
    return m_watched.data();
}

// With no area given, it uses the main form's area; it fails when there is no main form or this
// form is the main form. An already attached form returns true only if it is in the same area.
bool TForm::AttachToClientArea(QMdiArea* area)
{
    if (!area) {
        TForm* main = MainForm();
        if (!main || main == this) return false;
        area = main->ClientArea();
    }
    if (!area) return false;
    if (QMdiSubWindow* sw = MdiSubWindow()) {
        if (sw->mdiArea() == area) return true;
        return false;
    }
    // The form's own size (as designed) becomes the sub-window's client size.
    const QSize clientSize = testAttribute(Qt::WA_Resized) ? size() : sizeHint();
    auto* sw = new FormSubWindow(this);
    sw->setWidget(this);
    // The sub-window must not free itself on close: closeEvent decides through the close action,
    // and caFree deletes it in freeForm.
    sw->setAttribute(Qt::WA_DeleteOnClose, false);
    sw->setWindowIcon(windowIcon());
    area->addSubWindow(sw);
    if (clientSize.isValid()) {
        const int frame = sw->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, sw);
        const int title = sw->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, sw);
        // Adds two side frames and the title bar plus the bottom frame. With frame 4 and title 22,
        // a 400x300 form gives a 408x326 sub-window.
        sw->resize(clientSize + QSize(2 * frame, title + frame));
    }
    m_watched = sw;
    watchSubWindow();
    return true;
}

void TForm::watchSubWindow()
{
    QMdiSubWindow* sw = m_watched;
    if (!sw) return;
    // doActivate fires OnActivate or OnDeactivate only when the active state really changes.
    connect(sw, &QMdiSubWindow::windowStateChanged, this,
            [this](Qt::WindowStates, Qt::WindowStates now) { doActivate(now.testFlag(Qt::WindowActive)); });
}

void TForm::Show()
{
    if (m_style == TFormStyle::fsMDIChild && !MdiSubWindow()) AttachToClientArea();
    // While m_inShow is above zero, showEvent stores an OnShow exception instead of letting it
    // pass through Qt's event dispatch.
    ++m_inShow;
    if (QMdiSubWindow* sw = MdiSubWindow()) {
        QWidget::show();
        if (!sw->isVisible()) sw->show();
        BringToFront();
    } else {
        QWidget::show();
        if (isWindow()) {
            raise();
            activateWindow();
        }
    }
    --m_inShow;
    // Rethrown only after m_inShow is restored, so a throw leaves the count balanced.
    if (m_showError) {
        std::exception_ptr error = m_showError;
        m_showError = nullptr;
        std::rethrow_exception(error);
    }
}

void TForm::BringToFront()
{
    if (QMdiSubWindow* sw = MdiSubWindow()) {
        if (sw->isMinimized()) sw->showNormal();
        if (!sw->isVisible()) sw->show();
        if (QMdiArea* area = sw->mdiArea()) area->setActiveSubWindow(sw);
        sw->raise();
        return;
    }
    if (isWindow()) {
        if (isMinimized()) showNormal();
        raise();
        activateWindow();
    } else {
        raise();
    }
}

bool TForm::Close()
{
    if (m_closing) return true;
    if (QMdiSubWindow* sw = MdiSubWindow()) return sw->close();
    return QWidget::close();
}

bool TForm::CloseQuery()
{
    // Children are asked first, in creation order, and the first refusal stops the query. The
    // handler is copied before the call so it stays alive even if it reassigns OnCloseQuery.
    for (TForm* child : MDIChildren()) {
        if (!child->CloseQuery()) return false;
    }
    bool canClose = true;
    if (OnCloseQuery) {
        const TCloseQueryEvent h = OnCloseQuery;
        h(this, canClose);
    }
    return canClose;
}

bool TForm::ProgramaPodeEncerrar()
{
    // Children without OnEncerraPrograma are skipped. The first child that refuses is brought to
    // the front so the user sees which screen holds the program open.
    for (TForm* child : MDIChildren()) {
        if (!child->OnEncerraPrograma) continue;
        bool pode = true;
        const TCloseQueryEvent h = child->OnEncerraPrograma;
        h(child, pode);
        if (!pode) {
            child->BringToFront();
            return false;
        }
    }
    return true;
}

bool TForm::Active() const
{
    if (QMdiSubWindow* sw = MdiSubWindow()) {
        QMdiArea* area = sw->mdiArea();
        return area && area->activeSubWindow() == sw;
    }
    return isActiveWindow();
}

void TForm::closeEvent(QCloseEvent* e)
{
    // Once a form has accepted caFree, any later close event is accepted without asking again.
    if (m_closing) {
        e->accept();
        return;
    }
    // The program ends with its main form: a screen with unsaved edits is asked first, and only
    // then (its close query below asks no more).
    if (this == MainForm() && !ProgramaPodeEncerrar()) {
        e->ignore();
        return;
    }
    // The RAII guard keeps encerrando true during the main form's CloseQuery and OnClose, and
    // restores the earlier value on every exit, exceptions included.
    struct Encerrando {
        bool antes = encerrando;
        explicit Encerrando(bool agora) { encerrando = encerrando || agora; }
        ~Encerrando() { encerrando = antes; }
    } marca(this == MainForm());
    if (!CloseQuery()) {
        e->ignore();
        return;
    }
    TCloseAction action = m_style == TFormStyle::fsMDIChild ? TCloseAction::caFree : TCloseAction::caHide;
    if (OnClose) {
        const TCloseEvent h = OnClose;
        h(this, action);
    }
    // The exit is queued so it runs after this event returns. The main form is not freed here.
    if (this == MainForm() && action != TCloseAction::caNone) {
        // Closing the main form ends the program.
        e->accept();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
        return;
    }
    switch (action) {
    case TCloseAction::caNone: e->ignore(); return;
    case TCloseAction::caMinimize:
        e->ignore();
        if (QMdiSubWindow* sw = MdiSubWindow()) sw->showMinimized();
        else showMinimized();
        return;
    case TCloseAction::caHide: e->accept(); return;
    case TCloseAction::caFree:
        e->accept();
        // m_closing is set before formClosed, so handlers already see Closing() as true and
        // MDIChildren leaves the form out.
        m_closing = true;
        emit formClosed(this);
        freeForm();
        return;
    }
}

void TForm::freeForm()
{
    if (QMdiSubWindow* sw = MdiSubWindow()) sw->deleteLater();
    else deleteLater();
}

void TForm::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Show events from the window system (for example a restore) do not run OnShow.
    if (e->spontaneous()) return;
    if (OnShow) {
        const TNotifyEvent h = OnShow;
        if (m_inShow == 0) {
            h(this);
            return;
        }
        // Inside Show(): the error goes to Show()'s caller rather than through the toolkit.
        try {
            h(this);
        } catch (...) {
            // Only the first exception is kept when several are thrown within one Show().
            if (!m_showError) m_showError = std::current_exception();
        }
    }
}

void TForm::hideEvent(QHideEvent* e)
{
    QWidget::hideEvent(e);
    if (e->spontaneous()) return;
    if (OnHide) {
        const TNotifyEvent h = OnHide;
        h(this);
    }
}

void TForm::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    // Only top-level forms outside a sub-window use this path; sub-window forms get activation
    // from watchSubWindow.
    if (e->type() == QEvent::ActivationChange && isWindow() && !MdiSubWindow()) doActivate(isActiveWindow());
}

void TForm::doActivate(bool active)
{
    if (active == m_active) return;
    m_active = active;
    const TNotifyEvent h = active ? OnActivate : OnDeactivate;
    if (h) h(this);
}

} // namespace vz::ui
