#pragma once
// Text measuring shared by preparation and drawing: fonts of the kit's font descriptions,
// metrics at a fixed reference resolution (72 dpi: one pixel per point, unhinted) and the breaking
// of a memo's text into lines of a width.
#include "PrTypes.h"

#include <QFont>
#include <QFontMetricsF>
#include <QStringList>

namespace vz::report {

// Padding inside a memo's rectangle, mm.
inline constexpr double kMemoPadX = 0.5;
inline constexpr double kMemoPadY = 0.3;

// A font of the description at `pointSize` (unhinted, so widths scale with the resolution).
QFont MakeFont(const TprFont& f, double pointSize);
// Metrics at 72 dpi (values in points), cached per description.
const QFontMetricsF& ReferenceMetrics(const TprFont& f);
// Line spacing in mm.
double LineHeightMm(const TprFont& f);
// The text broken into lines no wider than `widthMm` (at words, or inside a word longer than the
// width); without word wrap, only at line feeds.
QStringList BreakLines(const QString& text, const TprFont& f, double widthMm, bool wordWrap);
// Cuts a word wider than `maxPt` points into pieces, each the longest that fits (at least one
// character), appending all but the last to `out`; returns the last, which fits.
QStringView CutWord(QStringView w, const QFontMetricsF& fm, double maxPt, QStringList& out);

} // namespace vz::report
