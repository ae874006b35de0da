#include "DMConfigTelas.h"

#include "AppServices.h"
#include "FormRegistry.h"
#include "platform/text/Exceptions.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>

namespace vz::app {

QPointer<TJanelasSistema> JanelasSistema;
QString sCodRelatorioAtual;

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

} // namespace vz::app
