#pragma once
// TFmSReport: the report preview window. Loads the template "layout/<vLayout>.prt" of the program
// folder into the caller's report component, prepares it and shows the pages in the preview panel;
// its toolbar prints, finds, zooms, pages and closes.
#include "platform/report/core/PrReport.h"
#include "platform/report/preview/PrPreviewPanel.h"
#include "platform/ui/Form.h"

#include <QPointer>
#include <QString>

#include <memory>

class QPrinter;
class QProgressBar;
class QToolBar;
class QToolButton;

namespace vz {

using report::TprPreviewPanel;
using report::TprReport;

class TFmSReport : public ui::TForm {
    Q_OBJECT
public:
    explicit TFmSReport(QWidget* parent = nullptr);
    ~TFmSReport() override;

    // Loads and prepares the report (see the header comment). A missing template shows "Relatório
    // não foi criado. Layout <vLayout>" and raises EAbort (no preview is left open); a layout name
    // holding a path is refused the same way. Errors of loading and preparing reach the caller.
    void CriaReport();

    // The folder of the templates (created by CriaReport when missing), and the template file of a
    // layout name found there ignoring case (the expected path when there is none; empty for a
    // name that is not a plain file name).
    static QString PastaLayout();
    static QString ArquivoLayout(const QString& layout);

    // ---- toolbar and keys ----
    void ToolButton1Click();  // "Imprimir"
    void ToolButton9Click();  // "Localizar"
    void ToolButton11Click(); // "Aumentar Fonte"
    void ToolButton13Click(); // "Reduzir Fonte"
    void ToolButton15Click(); // "Página Anterior"
    void ToolButton17Click(); // "Próxima Página"
    void ToolButton19Click(); // "Fechar"
    // "+", "-" and Esc.
    bool FormKeyPress(int key, const QString& text);

    QPrinter& Printer();

    // ---- published ----
    QPointer<TprReport> vReport;
    QString vLayout;
    QString vTitulo;
    QPointer<ui::TForm> vForm;

    TprPreviewPanel* prPreviewPanel = nullptr;
    QToolBar* ToolBar1 = nullptr;
    QToolButton* ToolButton1 = nullptr;
    QToolButton* ToolButton9 = nullptr;
    QToolButton* ToolButton11 = nullptr;
    QToolButton* ToolButton13 = nullptr;
    QToolButton* ToolButton15 = nullptr;
    QToolButton* ToolButton17 = nullptr;
    QToolButton* ToolButton19 = nullptr;
    QProgressBar* ProgressBar = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<QPrinter> FPrinter;
};

} // namespace vz
