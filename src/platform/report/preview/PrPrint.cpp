/*
 * Sets up and runs the printing of a report's prepared pages. SetupPrintParams clears the
 * printer's page range and then either calls PrintDialogHook or shows a Qt print dialog limited to
 * pages 1 to the page count; a filter keeps that dialog's frame on screen as it grows.
 * PrintPreparedReport turns the printer's 1-based range into 0-based page indices and sets one
 * zero-margin layout from the first printed page. It then draws through RenderPages, either into a
 * PDF written through ArquivoSeguro or onto the printer itself.
 */
#include "PrPrint.h"

#include "platform/report/core/PrRender.h"
#include "platform/text/ArquivoSeguro.h"
#include "platform/text/Exceptions.h"

#include <QEvent>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>

namespace vz::report {

namespace {

// Its options shown ("Opções >>"), the print dialog grows downwards, past the bottom of a small
// screen: moved up, its buttons stay in reach.
class KeepOnScreen : public QObject {
public:
    using QObject::QObject;

protected:
    // Handles each resize of a visible dialog that has a screen. It clamps the frame's top so the
    // frame's bottom stays inside the available area, and never moves the top above the area's
    // top. Returning false lets the dialog handle the resize as usual.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* w = qobject_cast<QWidget*>(watched);
        if (event->type() == QEvent::Resize && w && w->isVisible() && w->screen()) {
            const QRect area = w->screen()->availableGeometry();
            const QRect frame = w->frameGeometry();
            // Example: area top 0 and bottom 767, with a frame 600 high at top 300. min(300, 767 -
            // 600 + 1 = 168) is 168 and max(0, 168) is 168, so the dialog moves up 132 px. A frame
            // taller than the area ends at top 0.
            const int top = std::max(area.top(), std::min(frame.top(), area.bottom() - frame.height() + 1));
            if (top != frame.top()) w->move(frame.left(), top);
        }
        return false;
    }
};

} // namespace

// Empty by default; once it is set, SetupPrintParams never opens a dialog.
std::function<bool(QPrinter& printer, QWidget* parent)> PrintDialogHook;

bool SetupPrintParams(TprReport& report, QPrinter& printer, QWidget* parent)
{
    const int pages = int(report.PreparedPages().size());
    // A range of 0 to 0 drops any range left from an earlier print, so PrintPreparedReport's
    // fromPage() > 0 test fails unless a range is chosen again.
    printer.setFromTo(0, 0);
    if (PrintDialogHook) return PrintDialogHook(printer, parent);
    QPrintDialog dlg(&printer, parent);
    dlg.setWindowTitle(QStringLiteral("Imprimir"));
    // The maximum is at least 1, so a report without pages still gives the dialog a valid range.
    dlg.setMinMax(1, std::max(1, pages));
    dlg.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dlg.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    // The filter is parented to the dialog and is destroyed with it.
    dlg.installEventFilter(new KeepOnScreen(&dlg));
    return dlg.exec() == QDialog::Accepted;
}

void PrintPreparedReport(TprReport& report, QPrinter& printer)
{
    const TprPreparedPages& pages = report.PreparedPages();
    if (pages.empty()) return;
    int from = 0;
    int to = int(pages.size()) - 1;
    // Qt page numbers are 1-based. Example: pages 2 to 5 of a 4-page report give from 1 and to
    // min(3, 3) = 3. A toPage of 0 keeps the last page.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = printer.fromPage() - 1;
        to = std::min(to, printer.toPage() > 0 ? printer.toPage() - 1 : to);
    }
    // A start past the last page, such as fromPage 9 of 4 pages, leaves from > to and prints
    // nothing.
    if (from > to) return;
    const TprPreparedPage& first = pages[size_t(from)];
    // The layout is built once, in millimetres, from the first printed page's size.
    const QPageLayout layout(QPageSize(QSizeF(first.width, first.height), QPageSize::Millimeter),
                             QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
        // Printed to a file: written beside it and moved over it only when complete, a failure
        // named with its cause.
        text::ArquivoSeguro destino(printer.outputFileName());
        destino.abre();
        {
            // The block ends the painter and destroys the writer before conclui() runs on the
            // file.
            QPdfWriter writer(&destino);
            writer.setResolution(printer.resolution());
            writer.setCreator(printer.creator());
            writer.setTitle(printer.docName());
            writer.setPageLayout(layout);
            QPainter p;
            if (!p.begin(&writer)) throw Exception(QStringLiteral("Não foi possível iniciar a impressão."));
            // Each copy is rendered in full, with a new page between copies.
            for (int c = 0; c < std::max(1, printer.copyCount()); ++c) {
                if (c > 0) writer.newPage();
                RenderPages(writer, p, pages, from, to);
            }
            p.end();
        }
        destino.conclui();
        return;
    }
    printer.setFullPage(true);
    printer.setPageLayout(layout);
    QPainter p;
    if (!p.begin(&printer)) throw Exception(QStringLiteral("Não foi possível iniciar a impressão."));
    // When the printer makes copies itself, one pass is drawn; otherwise the pages are drawn
    // copyCount times, at least once.
    const int copies = printer.supportsMultipleCopies() ? 1 : std::max(1, printer.copyCount());
    for (int c = 0; c < copies; ++c) {
        if (c > 0) printer.newPage();
        RenderPages(printer, p, pages, from, to);
    }
    p.end();
}

} // namespace vz::report
