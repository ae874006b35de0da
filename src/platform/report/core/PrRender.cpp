/*
 * Turns prepared pages into painter calls. Each primitive is dispatched by kind to a helper that
 * converts its millimetre rectangle to device pixels with one scale and origin, then fills, draws
 * and frames it. Fonts come from a TprFontCache made per DrawPage call, or once per
 * TprPrimitivePainter. RenderPageImage, RenderPages and ExportToPdf only set up an image, a paged
 * device or a PDF writer and then draw through DrawPage.
 */
#include "PrRender.h"

#include "PrText.h"
#include "platform/text/ArquivoSeguro.h"
#include "platform/text/Exceptions.h"

#include <QFile>
#include <QHash>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPdfWriter>

namespace vz::report {

// Fonts sized for one device and scale, made once per description during a page.
class TprFontCache {
public:
    // The ratio of the requested pixels per inch to the device's dpi rescales point sizes: 4 px/mm
    // on a 96 dpi device gives 4 × 25.4 / 96 ≈ 1.06, so a 10 pt font is made at about 10.6 pt.
    TprFontCache(double pxPerMm, double deviceDpi) : m_scale(pxPerMm * 25.4 / deviceDpi) {}
    const QFont& font(const TprFont& f)
    {
        for (auto& e : m_fonts)
            if (e.first == f) return e.second;
        m_fonts.emplace_back(f, MakeFont(f, f.Size * m_scale));
        return m_fonts.back().second;
    }

private:
    double m_scale;
    std::vector<std::pair<TprFont, QFont>> m_fonts;
};

namespace {

// Example: (10, 20, 50, 5) mm at s = 4 with o = (100, 0) becomes (140, 80, 200, 20) px.
QRectF toPx(const QRectF& r, double s, QPointF o)
{
    return QRectF(o.x() + r.left() * s, o.y() + r.top() * s, r.width() * s, r.height() * s);
}

void drawFrame(QPainter& p, const TprFrame& f, const QRectF& r, double s)
{
    if (!f.any()) return;
    QPen pen(f.Color.isValid() ? f.Color : QColor(Qt::black));
    // At least one device pixel, so a thin frame still shows at small scales.
    pen.setWidthF(std::max(1.0, f.Width * s));
    pen.setCapStyle(Qt::SquareCap);
    p.setPen(pen);
    if (f.Left) p.drawLine(r.topLeft(), r.bottomLeft());
    if (f.Top) p.drawLine(r.topLeft(), r.topRight());
    if (f.Right) p.drawLine(r.topRight(), r.bottomRight());
    if (f.Bottom) p.drawLine(r.bottomLeft(), r.bottomRight());
}

void drawText(QPainter& p, const TprPrimitive& t, double s, QPointF o, TprFontCache& fonts)
{
    const QRectF r = toPx(t.rect, s, o);
    if (t.fill.isValid()) p.fillRect(r, t.fill);
    if (!t.lines.isEmpty()) {
        const QFont& font = fonts.font(t.font);
        p.setFont(font);
        p.setPen(t.textColor.isValid() ? t.textColor : QColor(Qt::black));
        const double lh = t.lineHeight * s;
        const double textH = lh * t.lines.size();
        const double padX = kMemoPadX * s;
        const double padY = kMemoPadY * s;
        // Top and Bottom keep the vertical padding; Center ignores it. Example: a 20 px box with
        // two 5 px lines starts its text 5 px below its top.
        double top = r.top() + padY;
        if (t.vAlign == TprVAlign::Center) top = r.top() + (r.height() - textH) / 2;
        else if (t.vAlign == TprVAlign::Bottom) top = r.bottom() - padY - textH;
        // The baseline offset comes from reference metrics, in points converted to mm and then to
        // px, so it does not depend on the device font.
        const double ascent = ReferenceMetrics(t.font).ascent() * kMmPerPoint * s;
        p.save();
        // Lines are clipped to the object; restore drops the clip before later primitives.
        p.setClipRect(r);
        for (int i = 0; i < t.lines.size(); ++i) {
            const double lineTop = top + i * lh;
            if (t.hAlign == TprHAlign::Left) {
                p.drawText(QPointF(r.left() + padX, lineTop + ascent), t.lines[i]);
            } else {
                const Qt::Alignment a =
                    (t.hAlign == TprHAlign::Center ? Qt::AlignHCenter : Qt::AlignRight) | Qt::AlignTop;
                // TextDontClip leaves clipping to the object's clip rectangle set above.
                p.drawText(QRectF(r.left() + padX, lineTop, r.width() - 2 * padX, lh + 1),
                           int(a) | Qt::TextSingleLine | Qt::TextDontClip, t.lines[i]);
            }
        }
        p.restore();
    }
    drawFrame(p, t.frame, r, s);
}

void drawImage(QPainter& p, const TprPrimitive& t, double s, QPointF o)
{
    const QRectF r = toPx(t.rect, s, o);
    if (t.fill.isValid() && t.fill != QColor(Qt::white)) p.fillRect(r, t.fill);
    if (t.image.isNull()) {
        // No picture: a white box crossed in red keeps the place visible.
        p.save();
        QPen pen(QColor(255, 0, 0));
        pen.setWidthF(1);
        p.setPen(pen);
        p.setBrush(Qt::white);
        p.drawRect(r);
        p.drawLine(r.topLeft(), r.bottomRight());
        p.drawLine(r.bottomLeft(), r.topRight());
        p.restore();
        drawFrame(p, t.frame, r, s);
        return;
    }
    // Barcodes are scaled without smoothing so module edges stay hard.
    const bool barcode = t.bar2D != isNormal;
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform, !barcode);
    switch (t.drawMode) {
    case TprImageDrawMode::prdmCenter: {
        // Natural size from the picture's resolution.
        const double dpmX = t.image.dotsPerMeterX() > 0 ? t.image.dotsPerMeterX() : 96 / 0.0254;
        const double dpmY = t.image.dotsPerMeterY() > 0 ? t.image.dotsPerMeterY() : 96 / 0.0254;
        const QSizeF size(t.image.width() / dpmX * 1000 * s, t.image.height() / dpmY * 1000 * s);
        const QRectF target(r.center().x() - size.width() / 2, r.center().y() - size.height() / 2,
                            size.width(), size.height());
        p.setClipRect(r);
        p.drawImage(target, t.image);
        break;
    }
    case TprImageDrawMode::prdmStretch:
    // Both modes fill the box and may distort the picture.
    case TprImageDrawMode::prdmResizeHeightWidth: p.drawImage(r, t.image); break;
    case TprImageDrawMode::prdmStretchProp: {
        // Example: a 100 × 50 picture in a 40 × 40 box becomes 40 × 20, centred with 10 units
        // above and below.
        QSizeF size = QSizeF(t.image.size()).scaled(r.size(), Qt::KeepAspectRatio);
        const QRectF target(r.center().x() - size.width() / 2, r.center().y() - size.height() / 2,
                            size.width(), size.height());
        // On PDF the symbol stays one pixel per module and is scaled without smoothing by the viewer.
        const bool pdf = p.paintEngine() && p.paintEngine()->type() == QPaintEngine::Pdf;
        if (t.bar2D == isQrCode && !pdf) {
            // Scaled to the device pixels first, module edges stay sharp.
            const QSize px(std::max(1, int(size.width())), std::max(1, int(size.height())));
            const QImage scaled = t.image.convertToFormat(QImage::Format_RGB32)
                                      .scaled(px, Qt::IgnoreAspectRatio, Qt::FastTransformation);
            p.drawImage(QRectF(target.topLeft(), QSizeF(px)), scaled);
        } else {
            p.drawImage(target, t.image);
        }
        break;
    }
    }
    p.restore();
    drawFrame(p, t.frame, r, s);
}

void drawPrimitive(QPainter& p, const TprPrimitive& t, double s, QPointF o, TprFontCache& fonts)
{
    switch (t.kind) {
    case TprPrimitive::Kind::Text: drawText(p, t, s, o, fonts); break;
    case TprPrimitive::Kind::Image: drawImage(p, t, s, o); break;
    case TprPrimitive::Kind::Line: {
        QPen pen(t.pen.isValid() ? t.pen : QColor(Qt::black));
        // As with frames, never thinner than one device pixel.
        pen.setWidthF(std::max(1.0, t.penWidth * s));
        p.setPen(pen);
        const QRectF r = toPx(t.rect, s, o);
        p.drawLine(r.topLeft(), r.bottomRight());
        break;
    }
    case TprPrimitive::Kind::Rect: {
        const QRectF r = toPx(t.rect, s, o);
        if (t.fill.isValid()) p.fillRect(r, t.fill);
        // No outline without a valid colour; NoBrush keeps drawRect from filling with whatever
        // brush the painter holds.
        if (t.pen.isValid()) {
            QPen pen(t.pen);
            pen.setWidthF(std::max(1.0, t.penWidth * s));
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            p.drawRect(r);
        }
        drawFrame(p, t.frame, r, s);
        break;
    }
    }
}

double deviceDpi(const QPainter& p)
{
    // 96 dpi when the painter has no device.
    return p.device() ? p.device()->logicalDpiY() : 96;
}

} // namespace

void DrawPage(QPainter& p, const TprPreparedPage& page, double pxPerMm, QPointF origin,
              const QList<QRectF>& highlights)
{
    TprFontCache fonts(pxPerMm, deviceDpi(p));
    for (const TprPrimitive& t : page.primitives) drawPrimitive(p, t, pxPerMm, origin, fonts);
    // Highlights come after every primitive so they lie on top; an alpha of 110 out of 255 keeps
    // what is under them readable.
    for (const QRectF& h : highlights) p.fillRect(toPx(h, pxPerMm, origin), QColor(255, 255, 0, 110));
}

// The fonts are sized once, for the device the painter has at construction.
TprPrimitivePainter::TprPrimitivePainter(QPainter& p, double pxPerMm)
    : m_painter(p), m_scale(pxPerMm), m_fonts(std::make_unique<TprFontCache>(pxPerMm, deviceDpi(p)))
{}

TprPrimitivePainter::~TprPrimitivePainter() = default;

void TprPrimitivePainter::Draw(const std::vector<TprPrimitive>& primitives, QPointF origin)
{
    for (const TprPrimitive& t : primitives) drawPrimitive(m_painter, t, m_scale, origin, *m_fonts);
}

QImage RenderPageImage(const TprPreparedPage& page, double dpi, const QList<QRectF>& highlights)
{
    // Pixels per mm. Example: at 96 dpi, A4 is 210 × 3.78 ≈ 794 by 297 × 3.78 ≈ 1123 px; the image
    // records its dpi in dots per metre and is filled white because a new image's pixels are
    // uninitialised.
    const double s = dpi / 25.4;
    QImage img(std::max(1, qRound(page.width * s)), std::max(1, qRound(page.height * s)),
               QImage::Format_RGB32);
    img.setDotsPerMeterX(qRound(dpi / 0.0254));
    img.setDotsPerMeterY(qRound(dpi / 0.0254));
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::TextAntialiasing);
    DrawPage(p, page, s, QPointF(), highlights);
    p.end();
    return img;
}

void RenderPages(QPagedPaintDevice& device, QPainter& p, const TprPreparedPages& pages, int from, int to)
{
    const double s = device.logicalDpiX() / 25.4;
    // Full-page mode: the device's origin is the paper's corner.
    const QRectF paper = device.pageLayout().fullRectPixels(device.logicalDpiX());
    const QRectF paint = device.pageLayout().paintRectPixels(device.logicalDpiX());
    // The painter draws from the paint rectangle's corner; shifting by the paper corner minus the
    // paint corner puts page mm 0 at the paper edge. With zero margins, as ExportToPdf sets, the
    // origin is (0, 0).
    const QPointF origin = paper.topLeft() - paint.topLeft();
    // to is limited to the pages that exist and from to 0; each page after from starts a new
    // device page.
    for (int i = std::max(0, from); i <= to && i < int(pages.size()); ++i) {
        if (i > from) device.newPage();
        DrawPage(p, pages[size_t(i)], s, origin);
    }
}

void ExportToPdf(const TprPreparedPages& pages, const QString& fileName, const QString& title, int dpi)
{
    // Written beside the chosen file and moved over it only when complete.
    text::ArquivoSeguro destino(fileName);
    destino.abre();
    {
        // The writer is scoped so it is destroyed before conclui moves the file into place.
        QPdfWriter writer(&destino);
        writer.setResolution(dpi);
        writer.setCreator(QStringLiteral("VZ Config"));
        if (!title.isEmpty()) writer.setTitle(title);
        // With no pages, the default 210 × 297 mm size is used and nothing is drawn, since to is
        // then -1.
        const TprPreparedPage first = pages.empty() ? TprPreparedPage() : pages.front();
        writer.setPageLayout(QPageLayout(QPageSize(QSizeF(first.width, first.height), QPageSize::Millimeter),
                                         QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        QPainter p;
        if (!p.begin(&writer))
            throw Exception(QStringLiteral("Não foi possível gravar o arquivo PDF %1").arg(fileName));
        RenderPages(writer, p, pages, 0, int(pages.size()) - 1);
        // end() completes the PDF output; its failure is reported like a failed begin.
        if (!p.end())
            throw Exception(QStringLiteral("Não foi possível gravar o arquivo PDF %1").arg(fileName));
    }
    destino.conclui();
}

} // namespace vz::report
