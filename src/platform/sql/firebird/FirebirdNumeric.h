#pragma once
// Exact conversions between numbers and Firebird's scaled integers (NUMERIC/DECIMAL).
// No Firebird headers here: the helpers are plain arithmetic on text and 64-bit integers.
#include <QString>
#include <QStringView>

#include <cstdint>

namespace vz::sql::firebird {

enum class NumberStatus { Ok, Overflow, Invalid };

// Text with an optional sign, digits and at most one decimal point ('.' or ','), blanks around
// it allowed, to an unscaled integer with `scale` digits after the point. Extra digits round
// half away from zero.
NumberStatus scaledFromText(QStringView text, int scale, qint64& out);
// The same for a plain ASCII buffer (used for doubles written in fixed notation).
NumberStatus scaledFromAscii(const char* text, std::size_t size, int scale, qint64& out);
// A double to an unscaled integer: the shortest decimal text of the double, rounded half away
// from zero at `scale` digits (1.005 at scale 2 gives 101, not 100).
NumberStatus scaledFromDouble(double value, int scale, qint64& out);
// Rescales an unscaled integer, rounding half away from zero when digits are dropped.
NumberStatus rescale(qint64 unscaled, int fromScale, int toScale, qint64& out);

// Text with '.' or ',' as decimal point (and an optional exponent) to a double.
bool doubleFromText(QStringView text, double& out);
// A float read from the server widened to double through its shortest text (1.1f -> 1.1).
double widenFloat(float value);

} // namespace vz::sql::firebird
