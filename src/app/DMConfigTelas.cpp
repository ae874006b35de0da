#include "DMConfigTelas.h"

#include "AppServices.h"
#include "FormRegistry.h"
#include "platform/text/Exceptions.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QScrollArea>
#include <QTabBar>

namespace vz::app {

QPointer<TJanelasSistema> JanelasSistema;
QString sCodRelatorioAtual;

namespace {

// A control of the screen a user can be left on: shown, enabled, a Tab stop, and neither the
// tabs of a page control nor a box that scrolls other controls (the first control inside them is).
bool controleDaTela(const QWidget* tela, QWidget* w)
{
    if (!w || !tela->isAncestorOf(w) || !w->isVisible() || !w->isEnabled()) return false;
    if ((w->focusPolicy() & Qt::TabFocus) != Qt::TabFocus) return false;
    while (w->focusProxy()) w = w->focusProxy();
    return !qobject_cast<QTabBar*>(w) && !qobject_cast<QScrollArea*>(w);
}

} // namespace

void SetFormPrincipal(TForm* ffForm)
{
    delete JanelasSistema.data();
    // Lives as long as the main form.
    JanelasSistema = new TJanelasSistema(ffForm);
    JanelasSistema->SetFormPrincipal(ffForm);
}

TForm* FormMenu()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* f = qobject_cast<TForm*>(w);
        if (f && f->Name() == QLatin1String("fmMenu")) return f;
    }
    return nullptr;
}

bool TelaCarregada(const QString& sForm, const QString& sCodRelatorio)
{
    TForm* menu = FormMenu();
    if (!menu) return false;
    const bool relatorio = sForm.compare(QLatin1String("TfmRelatorios"), Qt::CaseInsensitive) == 0;
    for (TForm* child : menu->MDIChildren()) {
        if (child->ClassName().compare(sForm, Qt::CaseInsensitive) != 0) continue;
        if (relatorio) {
            const QString caption = child->Caption();
            const int sep = caption.indexOf(QLatin1String("  -  "));
            const QString codigo = sep >= 0 ? caption.left(sep) : QString();
            if (codigo != sCodRelatorio) continue;
        }
        child->BringToFront();
        return true;
    }
    return false;
}

void Carrega_Form(const QString& Form, const QString& Relatorio)
{
    if (!IsClassRegistered(Form)) {
        ui::Dialogs().error(QStringLiteral("Erro"),
                            QStringLiteral("Não foi possível encontrar a classe da Tela!"));
        return;
    }
    TForm* form = nullptr;
    try {
        sCodRelatorioAtual = Relatorio;
        form = CreateForm(Form);
        if (!form) throw vz::Exception(QStringLiteral("Não foi possível criar a tela %1.").arg(Form));
        if (JanelasSistema) JanelasSistema->AddWindowBar(form, sCodRelatorioAtual);
        form->Show();
        FocaPrimeiroControle(form);
    } catch (...) {
        const QString message = ExceptionMessage(std::current_exception());
        ui::Dialogs().error(QStringLiteral("Erro"),
                            QStringLiteral("Não foi possível carregar Tela!\n") + message);
        if (form) {
            if (QMdiSubWindow* sw = form->MdiSubWindow()) delete sw;
            else delete form;
        }
        throw;
    }
}

void AbreTela(const QString& sForm, const QString& sCodRelatorio)
{
    if (!TelaCarregada(sForm, sCodRelatorio)) Carrega_Form(sForm, sCodRelatorio);
}

QWidget* PrimeiroControle(QWidget* tela)
{
    if (!tela) return nullptr;
    // The focus chain of the window the screen sits in, from the screen on: its controls come in
    // their Tab order among those of the other screens.
    for (QWidget* w = tela->nextInFocusChain(); w && w != tela; w = w->nextInFocusChain())
        if (controleDaTela(tela, w)) return w;
    return nullptr;
}

void FocaPrimeiroControle(QWidget* tela)
{
    if (!tela) return;
    // Without it the focus stays on the screen behind, where Tab would go on. A control the screen
    // chose while it was being shown, before it could take the focus, gets it.
    if (controleDaTela(tela, QApplication::focusWidget())) return;
    QWidget* escolhido = tela->focusWidget();
    if (!controleDaTela(tela, escolhido)) escolhido = PrimeiroControle(tela);
    if (escolhido) escolhido->setFocus(Qt::TabFocusReason);
}

} // namespace vz::app
