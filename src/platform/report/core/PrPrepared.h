#pragma once
// A prepared report: pages of drawing primitives. Preview, printing and PDF export all draw
// these same primitives (PrRender.h).
#include "PrTypes.h"

#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <vector>

namespace vz::report {

struct TprPrimitive {
    enum class Kind { Text, Rect, Line, Image };
    Kind kind = Kind::Text;
    QRectF rect; // mm on the page (a line: from top-left to bottom-right)

    // Text: the lines already broken to the rectangle's width, drawn top to bottom.
    QStringList lines;
    TprFont font;
    QColor textColor; // the font's colour, or red for a marked memo
    TprHAlign hAlign = TprHAlign::Left;
    TprVAlign vAlign = TprVAlign::Top;
    double lineHeight = 0; // mm

    // Rect, text and image background; invalid: none.
    QColor fill;
    // Rect: outline colour and width; line: colour and width.
    QColor pen;
    double penWidth = 0.2;
    TprFrame frame; // text and image objects

    // Image: a null picture draws the red-crossed box.
    QImage image;
    TprImageDrawMode drawMode = TprImageDrawMode::prdmCenter;
    TprBar2D bar2D = isNormal;
};

struct TprPreparedPage {
    double width = 210; // mm
    double height = 297;
    std::vector<TprPrimitive> primitives;
};

using TprPreparedPages = std::vector<TprPreparedPage>;

} // namespace vz::report
