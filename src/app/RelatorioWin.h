#pragma once
// The data module's report previews as windows: TFmSReport child windows with their tabs.
#include "datamodule/DMServices.h"
#include "platform/ui/Form.h"

namespace vz::app {

// The active screen: the active child window of the main form, else the active window.
ui::TForm* FormAtivo();

// Opens the preview of `Report` for the screen `Tela` (the active screen when null):
//   1. an older preview owned by that screen (named "FmSReport") is closed and freed;
//   2. a new TFmSReport owned by the screen, named "FmSReport", with vForm, vReport, vLayout and
//      the caption and vTitulo "Visualização " + the screen's caption;
//   3. CriaReport; 4. the window's tab (without report code) and the window shown.
// When CriaReport fails (a damaged template, a data set error) the window is freed before it gets a
// tab, and the error box says "Relatório não foi criado." with the error's text.
void Chama_RelatorioWin(report::TprReport* Report, const QString& Arquivo, ui::TForm* Tela = nullptr);

class TReportWindows : public IReportWindows {
public:
    void Chama_RelatorioWin(report::TprReport* Report, const QString& Arquivo, QObject* Tela) override;
};

} // namespace vz::app
