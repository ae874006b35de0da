#pragma once
// Basic types of the report kit. Geometry is in millimetres (QRectF/QPointF of doubles), font
// sizes in points; drawing converts to device pixels.
#include <QColor>
#include <QString>

namespace vz::report {

// Image source of an image object.
enum class TprImageSource { isPicture, isFileName, isDBFieldName };
// How a picture fills its rectangle.
enum class TprImageDrawMode { prdmCenter, prdmStretch, prdmStretchProp, prdmResizeHeightWidth };
// 2D barcode an image object prints from its field (isNormal: an ordinary picture).
enum TprBar2D { isNormal = 0, isPDF417 = 1, isQrCode = 2, isDataMatrix = 3 };

enum class TprHAlign { Left, Center, Right };
enum class TprVAlign { Top, Center, Bottom };

// Kinds of bands, in the order a page is filled.
enum class TprBandType { Title, PageHeader, MasterData, DetailData, Summary, PageFooter };

struct TprFont {
    QString Name = QStringLiteral("Arial");
    double Size = 10; // points
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    QColor Color = Qt::black;
    bool operator==(const TprFont&) const = default;
};

// Lines around an object's rectangle.
struct TprFrame {
    bool Left = false;
    bool Top = false;
    bool Right = false;
    bool Bottom = false;
    QColor Color = Qt::black;
    double Width = 0.2; // mm
    bool any() const { return Left || Top || Right || Bottom; }
    bool operator==(const TprFrame&) const = default;
};

inline constexpr double kMmPerPoint = 25.4 / 72.0;

// The text the kit's evaluator gives for a field its data set lacks, and the mark that makes a
// memo red.
inline constexpr const char* kUnknownPropertyMessage = "Unknown property [%1] class [%2]";
inline constexpr const char* kUnknownFieldMark = "[ZORur]";

} // namespace vz::report
