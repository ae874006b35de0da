/*
 * Draws the application's icons and background in code with QPainter, instead of loading images.
 * DrawAppIcon gives each TAppIcon value its own drawing helper, painted in the given color on a
 * transparent square of the given side. ApplicationIcon renders an orange rounded square with
 * white text at six pixel sizes into one QIcon. BackgroundPicture paints a vertical gradient with
 * a centred translucent badge and caption. Every helper states its coordinates as fractions of the
 * side s, so each shape scales with the requested size.
 */
#include "AppIcons.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace vz::app {

namespace {

const QColor kOrange(255, 102, 0);

// Three bars at 0.3, 0.5 and 0.7 of the side; at size 32 they sit at y 9.6, 16 and 22.4 and run
// from x 7.04 to 24.96.
void drawMenu(QPainter& p, qreal s, const QColor& c)
{
    p.setPen(QPen(c, s * 0.09, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 3; ++i) {
        const qreal y = s * (0.3 + 0.2 * i);
        p.drawLine(QPointF(s * 0.22, y), QPointF(s * 0.78, y));
    }
}

// Two diagonals from 0.28 to 0.72 cross at the centre; round caps keep the ends from being cut
// square.
void drawFechar(QPainter& p, qreal s, const QColor& c)
{
    p.setPen(QPen(c, s * 0.1, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(s * 0.28, s * 0.28), QPointF(s * 0.72, s * 0.72));
    p.drawLine(QPointF(s * 0.72, s * 0.28), QPointF(s * 0.28, s * 0.72));
}

void drawEnvioCarga(QPainter& p, qreal s, const QColor& c)
{
    // A truck: cargo box, cab and two wheels.
    p.setPen(QPen(c, s * 0.05, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // The box spans x 0.12-0.58 and y 0.3-0.64. The cab starts on the box's right edge and shares
    // its bottom line at 0.64.
    p.drawRect(QRectF(s * 0.12, s * 0.3, s * 0.46, s * 0.34));
    QPainterPath cab;
    cab.moveTo(s * 0.58, s * 0.4);
    cab.lineTo(s * 0.75, s * 0.4);
    cab.lineTo(s * 0.88, s * 0.53);
    cab.lineTo(s * 0.88, s * 0.64);
    cab.lineTo(s * 0.58, s * 0.64);
    p.drawPath(cab);
    p.setBrush(c);
    // The wheels are centred at 0.7 with radius 0.07, so they reach up to 0.63, just above the
    // bottom line at 0.64.
    p.drawEllipse(QPointF(s * 0.28, s * 0.7), s * 0.07, s * 0.07);
    p.drawEllipse(QPointF(s * 0.74, s * 0.7), s * 0.07, s * 0.07);
    // An arrow on the box: the load goes out.
    p.setBrush(Qt::NoBrush);
    // The shaft and both head strokes meet at (0.46, 0.47), so the arrow points right.
    p.drawLine(QPointF(s * 0.22, s * 0.47), QPointF(s * 0.46, s * 0.47));
    p.drawLine(QPointF(s * 0.4, s * 0.41), QPointF(s * 0.46, s * 0.47));
    p.drawLine(QPointF(s * 0.4, s * 0.53), QPointF(s * 0.46, s * 0.47));
}

void drawPedidos(QPainter& p, qreal s, const QColor& c)
{
    // A clipboard with lines.
    p.setPen(QPen(c, s * 0.05, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // The board is 0.24-0.76 wide; the filled clip from 0.13 to 0.23 overlaps the board's top edge
    // at 0.18.
    p.drawRoundedRect(QRectF(s * 0.24, s * 0.18, s * 0.52, s * 0.66), s * 0.05, s * 0.05);
    p.setBrush(c);
    p.drawRoundedRect(QRectF(s * 0.38, s * 0.13, s * 0.24, s * 0.1), s * 0.03, s * 0.03);
    // Four rows 0.11 apart, at 0.36, 0.47, 0.58 and 0.69, each a dot followed by a line.
    for (int i = 0; i < 4; ++i) {
        const qreal y = s * (0.36 + 0.11 * i);
        p.drawEllipse(QPointF(s * 0.33, y), s * 0.02, s * 0.02);
        p.drawLine(QPointF(s * 0.4, y), QPointF(s * 0.67, y));
    }
}

void drawRepresentante(QPainter& p, qreal s, const QColor& c)
{
    // A person: head and shoulders.
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QPointF(s * 0.5, s * 0.34), s * 0.14, s * 0.14);
    QPainterPath body;
    body.moveTo(s * 0.2, s * 0.82);
    // Both control points at 0.52 pull the curve up into a dome between the ends at 0.82, and
    // closeSubpath closes it along the bottom.
    body.cubicTo(s * 0.2, s * 0.52, s * 0.8, s * 0.52, s * 0.8, s * 0.82);
    body.closeSubpath();
    p.drawPath(body);
}

void drawConfiguracoes(QPainter& p, qreal s, const QColor& c)
{
    // A gear: eight teeth round a ring.
    const QPointF ctr(s * 0.5, s * 0.5);
    QPainterPath gear;
    const int teeth = 8;
    const qreal rOut = s * 0.36, rIn = s * 0.27;
    // Four points per tooth, 11.25 degrees apart: positions 1 and 2 lie on the outer radius and 0
    // and 3 on the inner. Each tooth is therefore a raised step, and the step from 3 to the next 0
    // stays on the inner ring.
    for (int i = 0; i < teeth * 4; ++i) {
        const qreal a = (M_PI * 2.0) * i / (teeth * 4);
        const qreal r = (i % 4 == 1 || i % 4 == 2) ? rOut : rIn;
        const QPointF pt(ctr.x() + r * std::cos(a), ctr.y() + r * std::sin(a));
        if (i == 0) gear.moveTo(pt);
        else gear.lineTo(pt);
    }
    gear.closeSubpath();
    QPainterPath hole;
    hole.addEllipse(ctr, s * 0.11, s * 0.11);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    // Subtracting the hole, rather than painting over it, leaves the centre transparent on the
    // transparent pixmap.
    p.drawPath(gear.subtracted(hole));
}

void drawRelatorios(QPainter& p, qreal s, const QColor& c)
{
    // A sheet with a bar chart.
    p.setPen(QPen(c, s * 0.05, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath sheet;
    sheet.moveTo(s * 0.24, s * 0.14);
    sheet.lineTo(s * 0.6, s * 0.14);
    // The corner is cut from (0.6, 0.14) to (0.76, 0.3); the two lines below draw the fold inside
    // it.
    sheet.lineTo(s * 0.76, s * 0.3);
    sheet.lineTo(s * 0.76, s * 0.86);
    sheet.lineTo(s * 0.24, s * 0.86);
    sheet.closeSubpath();
    p.drawPath(sheet);
    p.drawLine(QPointF(s * 0.6, s * 0.14), QPointF(s * 0.6, s * 0.3));
    p.drawLine(QPointF(s * 0.6, s * 0.3), QPointF(s * 0.76, s * 0.3));
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    const qreal base = s * 0.76, w = s * 0.08;
    const qreal heights[] = {0.14, 0.26, 0.2};
    // The bars share the baseline 0.76 and start at x 0.33, 0.45 and 0.57. At s 100 the second bar
    // is 8 wide and runs from y 50 to 76.
    for (int i = 0; i < 3; ++i)
        p.drawRect(QRectF(s * (0.33 + 0.12 * i), base - s * heights[i], w, s * heights[i]));
}

} // namespace

QPixmap DrawAppIcon(TAppIcon icon, int size, const QColor& color)
{
    QPixmap pm(size, size);
    // Filled first because a new QPixmap's pixels are undefined; an enum value missing from the
    // switch returns this empty square.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // A qreal, so the fractional coordinates are not cut to whole pixels.
    const qreal s = size;
    switch (icon) {
    case TAppIcon::Menu: drawMenu(p, s, color); break;
    case TAppIcon::Fechar: drawFechar(p, s, color); break;
    case TAppIcon::EnvioCarga: drawEnvioCarga(p, s, color); break;
    case TAppIcon::Pedidos: drawPedidos(p, s, color); break;
    case TAppIcon::Representante: drawRepresentante(p, s, color); break;
    case TAppIcon::Configuracoes: drawConfiguracoes(p, s, color); break;
    case TAppIcon::Relatorios: drawRelatorios(p, s, color); break;
    }
    return pm;
}

QIcon ApplicationIcon()
{
    QIcon icon;
    for (int size : {16, 22, 32, 48, 64, 128}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(kOrange);
        // The half-pixel inset keeps the antialiased edge inside the pixmap.
        p.drawRoundedRect(QRectF(0.5, 0.5, size - 1.0, size - 1.0), size * 0.2, size * 0.2);
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setBold(true);
        // The text is half the side. The floor of 6 only matters below 12 pixels, so at 16 pixels
        // the text is 8.
        f.setPixelSize(qMax(6, int(size * 0.5)));
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, QStringLiteral("VZ"));
        // The painter must finish before the pixmap is added. Adding each size lets QIcon choose
        // the closest one.
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

QImage BackgroundPicture(const QSize& size)
{
    // expandedTo keeps the image from being null when a side is zero. RGB32 has no alpha channel,
    // so the translucent layers below blend into the gradient.
    QImage img(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, img.height());
    g.setColorAt(0, QColor(248, 248, 248));
    g.setColorAt(1, QColor(222, 224, 228));
    p.fillRect(img.rect(), g);
    // The logo, centred, scaled with the shorter side.
    const qreal unit = qMin(img.width(), img.height()) / 10.0;
    const QPointF ctr(img.width() / 2.0, img.height() / 2.0);
    QRadialGradient glow(ctr, unit * 4);
    glow.setColorAt(0, QColor(255, 255, 255, 200));
    glow.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillRect(img.rect(), glow);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 102, 0, 40));
    p.drawRoundedRect(QRectF(ctr.x() - unit * 1.5, ctr.y() - unit * 2.2, unit * 3, unit * 3), unit * 0.6,
                      unit * 0.6);
    QFont big(QStringLiteral("DejaVu Sans"));
    big.setBold(true);
    // Font sizes follow unit, giving 96 and 27 pixels for unit 60, with floors of 8 and 6 for
    // small images.
    big.setPixelSize(qMax(8, int(unit * 1.6)));
    p.setFont(big);
    p.setPen(QColor(255, 102, 0, 110));
    p.drawText(QRectF(ctr.x() - unit * 1.5, ctr.y() - unit * 2.2, unit * 3, unit * 3), Qt::AlignCenter,
               QStringLiteral("VZ"));
    QFont small(QStringLiteral("DejaVu Sans"));
    small.setPixelSize(qMax(6, int(unit * 0.45)));
    p.setFont(small);
    p.setPen(QColor(64, 64, 64, 120));
    p.drawText(QRectF(0, ctr.y() + unit * 1.0, img.width(), unit * 0.8), Qt::AlignCenter,
               QStringLiteral("Vevezuzozuze ORVEK ZEL"));
    return img;
}

} // namespace vz::app
