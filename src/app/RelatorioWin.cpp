/*
 * Opens report previews as child windows. Chama_RelatorioWin picks the target screen (the one
 * given, else FormAtivo), frees that screen's earlier preview, builds and fills a new TFmSReport,
 * runs CriaReport, and only after that gives the window its tab and shows it. TReportWindows
 * serves the data module's IReportWindows by casting the QObject it receives to a form; anything
 * that is not a form becomes null, which means the active screen.
 */
#include "RelatorioWin.h"

#include "AppServices.h"
#include "DMConfigTelas.h"
#include "platform/text/Exceptions.h"
#include "reports/viewer/SReport.h"

#include <QApplication>
#include <QMdiSubWindow>

namespace vz::app {

ui::TForm* FormAtivo()
{
    if (ui::TForm* menu = FormMenu())
        if (QMdiArea* area = menu->ClientArea())
            if (QMdiSubWindow* sw = area->activeSubWindow())
                if (auto* f = qobject_cast<ui::TForm*>(sw->widget())) return f;
    return qobject_cast<ui::TForm*>(QApplication::activeWindow());
}

void Chama_RelatorioWin(report::TprReport* Report, const QString& Arquivo, ui::TForm* Tela)
{
    if (!Tela) Tela = FormAtivo();
    if (Tela) {
        for (ui::TForm* old : Tela->OwnedForms()) {
            if (old->Name() != QLatin1String("FmSReport")) continue;
            // Close can itself free the form, so the QPointer tells whether it still exists before
            // it is deleted here.
            QPointer<ui::TForm> guard(old);
            old->Close();
            if (guard) {
                // A child form lives inside its QMdiSubWindow; deleting the subwindow takes the
                // form with it, while a form without one is deleted directly.
                if (QMdiSubWindow* sw = guard->MdiSubWindow()) delete sw;
                else delete guard.data();
            }
        }
    }
    auto* fm = new TFmSReport();
    fm->setName(QStringLiteral("FmSReport"));
    fm->setClassName(QStringLiteral("TFmSReport"));
    fm->setOwnerForm(Tela);
    fm->vForm = Tela;
    fm->vReport = Report;
    fm->vLayout = Arquivo;
    fm->vTitulo = QStringLiteral("Visualização ") + (Tela ? Tela->Caption() : QString());
    fm->setCaption(fm->vTitulo);
    fm->AttachToClientArea();
    try {
        fm->CriaReport();
    } catch (...) {
        // Nothing to preview: the window goes before it gets a tab, and the error is said once.
        const std::exception_ptr erro = std::current_exception();
        if (QMdiSubWindow* sw = fm->MdiSubWindow()) delete sw;
        else delete fm;
        try {
            std::rethrow_exception(erro);
        } catch (const EAbort&) {
            // EAbort ends the attempt silently, with no error box.
            return;
        } catch (...) {
        }
        ShowException(QStringLiteral("Relatório não foi criado.\n") + ExceptionMessage(erro));
        return;
    }
    if (JanelasSistema) JanelasSistema->AddWindowBar(fm, QString());
    fm->Show();
    FocaPrimeiroControle(fm);
}

void TReportWindows::Chama_RelatorioWin(report::TprReport* Report, const QString& Arquivo, QObject* Tela)
{
    app::Chama_RelatorioWin(Report, Arquivo, qobject_cast<ui::TForm*>(Tela));
}

} // namespace vz::app
