#pragma once
// Drawing of prepared pages: the one renderer behind the preview panel, the printer and the PDF
// export. Coordinates are converted from millimetres to the device's pixels; fonts are sized for
// the device's resolution.
#include "PrPrepared.h"

#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <memory>
#include <vector>

class QPainter;
class QPagedPaintDevice;

namespace vz::report {

// Draws `page` with its top-left corner at `origin` (device pixels), `pxPerMm` device pixels per
// millimetre. `highlights` (mm rectangles) are painted over in translucent yellow.
void DrawPage(QPainter& p, const TprPreparedPage& page, double pxPerMm, QPointF origin = {},
              const QList<QRectF>& highlights = {});

class TprFontCache;

// Draws primitives as DrawPage draws a page's, on one painter at one scale with the fonts made once
// for all of them (the designer draws its objects with it).
class TprPrimitivePainter {
public:
    TprPrimitivePainter(QPainter& p, double pxPerMm);
    ~TprPrimitivePainter();
    // `origin`: device pixels of the point the primitives' rectangles start from.
    void Draw(const std::vector<TprPrimitive>& primitives, QPointF origin);

private:
    QPainter& m_painter;
    double m_scale;
    std::unique_ptr<TprFontCache> m_fonts;
};

// The page as a picture at `dpi` (white paper).
QImage RenderPageImage(const TprPreparedPage& page, double dpi, const QList<QRectF>& highlights = {});

// Draws pages [from, to] (0-based, inclusive) on a paged device already opened by `p`, one device
// page each (the device's page size follows each page's size).
void RenderPages(QPagedPaintDevice& device, QPainter& p, const TprPreparedPages& pages, int from, int to);

// Writes the pages to a PDF file; raises vz::Exception when the file cannot be written.
void ExportToPdf(const TprPreparedPages& pages, const QString& fileName, const QString& title = QString(),
                 int dpi = 600);

} // namespace vz::report
