/*
 * Converts decimal text and doubles into Firebird's scaled 64-bit integers, moves integers between
 * scales, and reads doubles from text, always rounding exactly half away from zero. QStringView
 * text and ASCII buffers share one template parser. A double is first written as its shortest
 * round-trip text in fixed notation and then parsed the same way, so it rounds as it would print.
 */
#include "FirebirdNumeric.h"

#include "platform/data/Value.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace vz::sql::firebird {

namespace {

inline bool isBlank(char16_t c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Core parser over any character sequence: [blanks][sign]digits[sep digits][blanks].
template <typename Ch>
NumberStatus parseScaled(const Ch* p, std::size_t n, int scale, qint64& out)
{
    // Scales above 18 are refused before any digit is read, since a qint64 holds at most 18
    // decimal digits in every case.
    if (scale < 0 || scale > 18) return NumberStatus::Invalid;
    std::size_t i = 0;
    while (i < n && isBlank(char16_t(p[i]))) ++i;
    while (n > i && isBlank(char16_t(p[n - 1]))) --n;
    bool neg = false;
    if (i < n && (p[i] == Ch('-') || p[i] == Ch('+'))) {
        neg = p[i] == Ch('-');
        ++i;
    }
    // The magnitude is built in 128 bits so that overflow is seen, not wrapped.
    unsigned __int128 mag = 0;
    // Any magnitude of 2^64 or more is already beyond every qint64, so stopping there keeps mag *
    // 10 + d far from the 128-bit limit.
    constexpr unsigned __int128 kLimit = (unsigned __int128)1 << 64;
    int digits = 0;
    int fracTaken = 0;
    bool inFraction = false;
    bool roundUp = false;
    bool roundDecided = false;
    for (; i < n; ++i) {
        const Ch c = p[i];
        if (c >= Ch('0') && c <= Ch('9')) {
            ++digits;
            const unsigned d = unsigned(c - Ch('0'));
            // Worked case: "12.345" at scale 2 builds 1234, drops the 5 and sets roundUp, giving
            // 1235. A second '.' or ',' falls to the else branch and is Invalid.
            if (inFraction && fracTaken >= scale) {
                // The first dropped digit decides: the text is exact, so >= 5 means >= half.
                if (!roundDecided) {
                    roundUp = d >= 5;
                    roundDecided = true;
                }
                continue;
            }
            mag = mag * 10 + d;
            if (mag >= kLimit) return NumberStatus::Overflow;
            if (inFraction) ++fracTaken;
        } else if ((c == Ch('.') || c == Ch(',')) && !inFraction) {
            inFraction = true;
        } else {
            return NumberStatus::Invalid;
        }
    }
    // Empty or all-blank text, and a sign or separator with no digit such as "-" or ".", are
    // Invalid.
    if (digits == 0) return NumberStatus::Invalid;
    // Pads missing fraction digits, so "-5" at scale 3 becomes 5000. When digits were dropped,
    // fracTaken already equals scale and this loop adds nothing.
    for (; fracTaken < scale; ++fracTaken) {
        mag *= 10;
        if (mag >= kLimit) return NumberStatus::Overflow;
    }
    // Rounding acts on the magnitude, so "-2.5" at scale 0 gives -3.
    if (roundUp) ++mag;
    const unsigned __int128 maxPos = (unsigned __int128)std::numeric_limits<qint64>::max();
    if (neg) {
        if (mag > maxPos + 1) return NumberStatus::Overflow;
        // A magnitude of exactly 2^63 fits only as the negative minimum, which -qint64(mag) could
        // not produce.
        out = mag == maxPos + 1 ? std::numeric_limits<qint64>::min() : -qint64(mag);
    } else {
        if (mag > maxPos) return NumberStatus::Overflow;
        out = qint64(mag);
    }
    return NumberStatus::Ok;
}

} // namespace

NumberStatus scaledFromText(QStringView text, int scale, qint64& out)
{
    return parseScaled(text.utf16(), std::size_t(text.size()), scale, out);
}

NumberStatus scaledFromAscii(const char* text, std::size_t size, int scale, qint64& out)
{
    return parseScaled(text, size, scale, out);
}

NumberStatus scaledFromDouble(double value, int scale, qint64& out)
{
    if (!std::isfinite(value)) return NumberStatus::Invalid;
    // A magnitude of 1e19 or more fits no qint64 at any scale, so it is turned away before the
    // text is built.
    if (std::fabs(value) >= 1e19) return NumberStatus::Overflow;
    // Shortest round-trip text in fixed notation: at most 19 integer digits here, and the
    // fraction of the smallest doubles fits as well.
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    if (r.ec != std::errc()) return NumberStatus::Invalid;
    return parseScaled(buf, std::size_t(r.ptr - buf), scale, out);
}

NumberStatus rescale(qint64 unscaled, int fromScale, int toScale, qint64& out)
{
    if (fromScale < 0 || fromScale > 18 || toScale < 0 || toScale > 18) return NumberStatus::Invalid;
    if (fromScale == toScale) {
        out = unscaled;
        return NumberStatus::Ok;
    }
    if (fromScale < toScale) {
        qint64 r = 0;
        // Raising the scale multiplies by kPow10 at the difference: 7 from scale 0 to 2 gives 700.
        // An overflow reports Overflow instead of wrapping.
        if (__builtin_mul_overflow(unscaled, kPow10[toScale - fromScale], &r)) return NumberStatus::Overflow;
        out = r;
        return NumberStatus::Ok;
    }
    const qint64 p = kPow10[fromScale - toScale];
    qint64 q = unscaled / p;
    const qint64 rem = unscaled % p;
    // Half away from zero: |rem| * 2 >= p rounds the magnitude up (no overflow: |rem| < p <= 1e18).
    const qint64 absRem = rem < 0 ? -rem : rem;
    // Compares |rem| with p - |rem| rather than 2 * |rem| with p. From scale 3 to 1, 12345 gives
    // 123 (45 < 55), 12350 gives 124 and -12350 gives -124.
    if (absRem >= p - absRem) q += unscaled < 0 ? -1 : 1;
    out = q;
    return NumberStatus::Ok;
}

bool doubleFromText(QStringView text, double& out)
{
    const QStringView t = text.trimmed();
    // The 200-character cap keeps the copy inside the 256-byte buffer, since each character writes
    // at most one byte.
    if (t.isEmpty() || t.size() > 200) return false;
    char buf[256];
    std::size_t n = 0;
    int separators = 0;
    for (QChar qc : t) {
        const char16_t c = qc.unicode();
        if (c == ',' || c == '.') {
            if (++separators > 1) return false;
            buf[n++] = '.';
        } else if ((c >= '0' && c <= '9') || c == '-' || c == '+' || c == 'e' || c == 'E') {
            buf[n++] = char(c);
        } else {
            return false;
        }
    }
    const char* begin = buf;
    // std::from_chars rejects a leading '+', so it is skipped here. The whole buffer must still be
    // consumed, so trailing characters fail.
    if (*begin == '+') ++begin;
    double v = 0;
    const auto r = std::from_chars(begin, buf + n, v, std::chars_format::general);
    if (r.ec != std::errc() || r.ptr != buf + n) return false;
    out = v;
    return true;
}

double widenFloat(float value)
{
    if (!std::isfinite(value)) return double(value);
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    double d = double(value);
    if (r.ec == std::errc()) std::from_chars(buf, r.ptr, d);
    return d;
}

} // namespace vz::sql::firebird
