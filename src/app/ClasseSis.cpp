/*
 * Keeps one tab per child window of the main form, with the tab bar "VZTabs1" itself as the only
 * registry: each tab's object is a TDadosJanela record, and GetDadosJanela finds a window's tab by
 * a linear search. AddWindowBar saves the window's own activation and close-query handlers in the
 * record and replaces them, and the bar's tab-change and close-tab handlers, with lambdas that do
 * nothing once the manager is gone. Activation moves the highlighted tab, a tab click shows its
 * window, and a tab's close button asks the window to close. The tab is deleted only when the
 * close query agrees, and SyncFront then runs on a later event loop pass.
 */
#include "ClasseSis.h"

#include "datamodule/UntDMConfig.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>

namespace vz::app {

namespace {

// Restores the tab bar's OnTabChange when a scope ends, however it ends.
class TabChangeDetached {
public:
    // Clears OnTabChange for the scope, so that deleting a closing window's tab, which can move
    // the active tab, does not show a window through VZTabsTabChange; SyncFront settles the front
    // afterwards.
    explicit TabChangeDetached(TVZTabs* bar) : m_bar(bar)
    {
        if (m_bar) {
            m_saved = m_bar->OnTabChange;
            m_bar->OnTabChange = nullptr;
        }
    }
    ~TabChangeDetached()
    {
        if (m_bar) m_bar->OnTabChange = m_saved;
    }

private:
    // A QPointer, so a bar destroyed before the scope ends is not written to in the destructor.
    QPointer<TVZTabs> m_bar;
    TVZTabs::TNotifyEvent m_saved;
};

} // namespace

TJanelasSistema::TJanelasSistema(QObject* parent) : QObject(parent) {}

TJanelasSistema::~TJanelasSistema()
{
    // Windows that outlive the manager get their own handlers back.
    try {
        // The bar's handlers are cleared, and each window still recorded on a tab gets its saved
        // handlers back.
        if (TVZTabs* bar = FBar()) {
            bar->OnTabChange = nullptr;
            bar->OnCloseTab = nullptr;
            for (int i = 0; i < bar->TabCount(); ++i) {
                auto* dados = qobject_cast<TDadosJanela*>(bar->TabObject(i));
                if (dados && dados->Form) {
                    dados->Form->OnActivate = dados->EventoActivate;
                    dados->Form->OnCloseQuery = dados->EventoCloseQuery;
                }
            }
        }
    } catch (...) {
    }
}

void TJanelasSistema::SetFormPrincipal(TForm* ffForm)
{
    // Drops the previous form's and area's connections, so a second call leaves only the new main
    // form feeding this manager.
    if (FFormPrincipal) disconnect(FFormPrincipal, nullptr, this, nullptr);
    if (FArea) disconnect(FArea, nullptr, this, nullptr);
    FFormPrincipal = ffForm;
    FArea = ffForm ? ffForm->ClientArea() : nullptr;
    // While the main form is being destroyed its children are half gone: the manager lets go.
    if (ffForm) connect(ffForm, &TForm::destroying, this, [this] { FFormPrincipal = nullptr; });
    // The window in front decides the highlighted tab, however it came to the front.
    if (FArea)
        connect(FArea, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* sw) { AtivaAbaDe(sw); });
}

void TJanelasSistema::AtivaAbaDe(QMdiSubWindow* sw)
{
    try {
        // FFormPrincipal goes null once the main form starts being destroyed, and from then on
        // activations are ignored.
        if (!sw || !FFormPrincipal) return;
        TDadosJanela* dados = nullptr;
        int idx = -1;
        GetDadosJanela(sw->widget(), dados, idx);
        TVZTabs* bar = FBar();
        // Only a differing index is set, so a tab that already matches is not selected again.
        if (dados && bar && idx != bar->ActiveTab()) bar->SetActiveTab(idx);
    } catch (...) {
    }
}

TVZTabs* TJanelasSistema::FBar() const
{
    if (!FFormPrincipal) return nullptr;
    // Looked up by name at each call, so a bar that was removed or renamed yields nullptr.
    return FFormPrincipal->findChild<TVZTabs*>(QStringLiteral("VZTabs1"));
}

QString TJanelasSistema::TextoRelatorio(const QString& sRel)
{
    // Without a connected configuration database the empty result makes AddWindowBar fall back to
    // the window's caption.
    if (!DMConfig || !DMConfig->VZDtConfig.Connected()) return QString();
    try {
        TVZQuery q;
        q.setDatabase(&DMConfig->VZDtConfig);
        q.sql().add(QStringLiteral("SELECT CODIGO, NOME FROM RELATORIO WHERE CODIGO = :CODIGO"));
        q.paramByName(QStringLiteral("CODIGO")).setAsString(sRel);
        q.Open();
        if (q.isEmpty()) return QString();
        // For example, CODIGO "R01" with NOME "Vendas" gives "R01 - Vendas".
        return q.fieldByName(QStringLiteral("CODIGO"))->asString() + QStringLiteral(" - ") +
               q.fieldByName(QStringLiteral("NOME"))->asString();
    } catch (...) {
        // A report window keeps its caption as tab text rather than going without a tab.
        return QString();
    }
}

void TJanelasSistema::AddWindowBar(TForm* ffForm, const QString& sRel)
{
    try {
        if (!ffForm || !FFormPrincipal) return;
        QMdiSubWindow* sw = ffForm->MdiSubWindow();
        // Only sub-windows of the main form's own client area get a tab.
        if (!sw || !FFormPrincipal->ClientArea() || sw->mdiArea() != FFormPrincipal->ClientArea()) return;
        TVZTabs* bar = FBar();
        if (!bar) return;
        TDadosJanela* existing = nullptr;
        int idx = -1;
        GetDadosJanela(ffForm, existing, idx);
        // A second call for the same window stops here; otherwise the record would save the
        // manager's own lambdas as the window's handlers, and OnAtivaJanela would call itself.
        if (existing) return;

        QString texto;
        if (!sRel.isEmpty()) texto = TextoRelatorio(sRel);
        if (texto.isEmpty()) texto = ffForm->Caption();

        // Parented to the manager, so records still alive are freed with it.
        auto* dados = new TDadosJanela(this);
        dados->Form = ffForm;
        dados->Relatorio = sRel;
        dados->EventoActivate = ffForm->OnActivate;
        dados->EventoCloseQuery = ffForm->OnCloseQuery;
        // A window freed without a close query (its owner went, its creation failed) loses its
        // tab too.
        connect(ffForm, &QObject::destroyed, dados, [this, dados] {
            // The record is the connection's receiver, so once the record is deleted after a close
            // query, the window's later destruction triggers nothing here.
            RemoveTabOf(dados);
            dados->deleteLater();
        });

        bar->AddObject(texto, dados);

        // The bar's handlers are set again at each add; a handler fired after the manager is freed
        // does nothing.
        QPointer<TJanelasSistema> self(this);
        bar->OnTabChange = [self](TVZTabs* s) {
            if (self) self->VZTabsTabChange(s);
        };
        bar->OnCloseTab = [self](TVZTabs* s, int i, bool& close) {
            if (self) self->VZTabsCloseTab(s, i, close);
        };
        ffForm->OnActivate = [self](QObject* s) {
            if (self) self->OnAtivaJanela(s);
        };
        ffForm->OnCloseQuery = [self](QObject* s, bool& canClose) {
            if (self) self->OnCloseQueryJanela(s, canClose);
        };
    } catch (...) {
    }
}

void TJanelasSistema::GetDadosJanela(QObject* Sender, TDadosJanela*& Dados, int& xIndex) const
{
    // Outputs are reset first, so callers can test them after any early return.
    Dados = nullptr;
    xIndex = -1;
    try {
        TVZTabs* bar = FBar();
        if (!bar || !Sender) return;
        for (int i = 0; i < bar->TabCount(); ++i) {
            auto* d = qobject_cast<TDadosJanela*>(bar->TabObject(i));
            if (d && d->Form == Sender) {
                Dados = d;
                xIndex = i;
                return;
            }
        }
    } catch (...) {
        Dados = nullptr;
        xIndex = -1;
    }
}

void TJanelasSistema::OnAtivaJanela(QObject* Sender)
{
    try {
        TDadosJanela* dados = nullptr;
        int idx = -1;
        GetDadosJanela(Sender, dados, idx);
        TVZTabs* bar = FBar();
        // A sub-window may report itself active while another is in front (its state changed
        // along with the window that came to the front): only the window in front moves the tab.
        auto* form = qobject_cast<TForm*>(Sender);
        // Counts as in front when there is no area or the sender is not a sub-window, so such
        // windows still move the tab.
        const bool naFrente =
            !FArea || !form || !form->MdiSubWindow() || FArea->activeSubWindow() == form->MdiSubWindow();
        if (dados && bar && naFrente && idx != bar->ActiveTab()) bar->SetActiveTab(idx);
        // The window's own handler runs from a copy, after the tab has been updated.
        if (dados && dados->EventoActivate) {
            const ui::TNotifyEvent h = dados->EventoActivate;
            h(Sender);
        }
    } catch (...) {
    }
}

void TJanelasSistema::OnCloseQueryJanela(QObject* Sender, bool& CanClose)
{
    try {
        TDadosJanela* dados = nullptr;
        int idx = -1;
        GetDadosJanela(Sender, dados, idx);
        // Forms the window owns close first (a report's preview, with its own tab).
        if (auto* form = qobject_cast<TForm*>(Sender)) {
            // Owned forms go through their own close queries first, and removing their tabs can
            // shift this window's index, hence the second lookup below.
            for (TForm* owned : form->OwnedForms()) owned->Close();
        }
        TVZTabs* bar = FBar();
        TabChangeDetached detached(bar);
        if (dados && dados->EventoCloseQuery) {
            const ui::TCloseQueryEvent h = dados->EventoCloseQuery;
            h(Sender, CanClose);
        }
        // Tab removal happens only when the window's own handler left CanClose true.
        if (CanClose && dados) {
            // The owned forms' tabs may have moved this one.
            GetDadosJanela(Sender, dados, idx);
            if (bar && idx >= 0) bar->DeleteTab(idx);
            if (dados) {
                // The record lets go of the window and is freed on a later event loop pass.
                dados->Form = nullptr;
                dados->deleteLater();
            }
            QPointer<TJanelasSistema> self(this);
            // Deferred so the MDI area has picked its next active window before the tab and the
            // front are matched.
            QTimer::singleShot(0, this, [self] {
                if (self) self->SyncFront();
            });
        }
    } catch (...) {
    }
}

void TJanelasSistema::VZTabsTabChange(TVZTabs* Sender)
{
    try {
        TVZTabs* bar = Sender ? Sender : FBar();
        if (!bar) return;
        auto* dados = qobject_cast<TDadosJanela*>(bar->TabObject(bar->ActiveTab()));
        // A window already closing is not shown again.
        if (dados && dados->Form && !dados->Form->Closing()) dados->Form->Show();
    } catch (...) {
    }
}

void TJanelasSistema::VZTabsCloseTab(TVZTabs* Sender, int Index, bool& Close)
{
    // The bar never removes the tab itself; the window's close query decides.
    Close = false;
    try {
        TVZTabs* bar = Sender ? Sender : FBar();
        if (!bar) return;
        auto* dados = qobject_cast<TDadosJanela*>(bar->TabObject(Index));
        if (dados && dados->Form) dados->Form->Close();
    } catch (...) {
    }
}

void TJanelasSistema::RemoveTabOf(TDadosJanela* dados)
{
    try {
        TVZTabs* bar = FBar();
        if (!bar) return;
        // The record may already be off the bar after a close query, giving -1 and nothing to
        // delete.
        const int idx = bar->IndexOfObject(dados);
        if (idx >= 0) bar->DeleteTab(idx);
    } catch (...) {
    }
}

void TJanelasSistema::SyncFront()
{
    try {
        TVZTabs* bar = FBar();
        if (!bar || !FFormPrincipal || !FFormPrincipal->ClientArea()) return;
        QMdiSubWindow* active = FFormPrincipal->ClientArea()->activeSubWindow();
        // A visible active sub-window wins: only the tab is moved to match it.
        if (active && active->isVisible()) {
            // The window in front and the active tab agree.
            auto* form = qobject_cast<TForm*>(active->widget());
            TDadosJanela* dados = nullptr;
            int idx = -1;
            GetDadosJanela(form, dados, idx);
            if (idx >= 0 && idx != bar->ActiveTab()) bar->SetActiveTab(idx);
            return;
        }
        // With no visible active window, the window of the active tab is shown.
        if (bar->TabCount() > 0) VZTabsTabChange(bar);
    } catch (...) {
    }
}

} // namespace vz::app
