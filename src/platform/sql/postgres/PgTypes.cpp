/*
 * Converts values both ways between the server's text forms and Value. For reading, decodeFor
 * picks a Decode kind from a column's type oid, and decoderFor turns that kind into a function
 * that parses the cell's text into a Value; when a form is not recognized, the function keeps the
 * text itself. For writing, encodeParam turns a Value into the text (or bytes) for a parameter of
 * a described type, refusing values the type cannot hold with an error that names the parameter;
 * ownText gives a value's own form when its type is not known. readAlikeByEveryType and readsAlike
 * tell whether that own form means to the server what the typed form means. Dates and times are
 * milliseconds from the Value type's day zero, split into days and time of day with floorDiv and
 * converted with civil-calendar arithmetic.
 */
#include "PgTypes.h"

#include "platform/text/Win1252.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace vz::sql::postgres::detail {

namespace {

// Dates, times and timestamps are all milliseconds from day zero; floorDiv by this splits them
// into a day number and a time of day.
constexpr qint64 kMsecsPerDay = 86400000LL;
// days_from_civil(1899, 12, 30): day zero of the Value type, counted from 1970-01-01.
constexpr qint64 kDayZero = -25569;

// Proleptic Gregorian calendar with astronomical years (1 BC is year 0), as the server counts.
constexpr qint64 daysFromCivil(qint64 y, int m, int d)
{
    // Years are taken to begin in March so the leap day ends the year; January and February count
    // with the year before (m=1 makes y drop by one).
    y -= m <= 2;
    // Each era is 400 years of 146097 days; for a negative y, subtracting 399 makes the division
    // round down, so y=-1 gives era -1, not 0.
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const qint64 yoe = y - era * 400;
    // Day of the year counted from March: m=3 gives 0, and m=1 gives (153*10+2)/5 = 306 plus d-1.
    const qint64 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    // 365 days a year, plus a leap day every 4 years, minus one every 100, within the era (the
    // 400-year rule is the era itself).
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // Moves the count from the era origin to the origin kDayZero's comment counts from, which the
    // static_assert below checks.
    return era * 146097 + doe - 719468;
}
// Ties the constant to the arithmetic at compile time, so a change to either fails the build.
static_assert(daysFromCivil(1899, 12, 30) == kDayZero);

// A date as civilFromDays returns it: astronomical year, month 1 to 12, day 1 to 31.
struct Civil {
    qint64 y;
    int m, d;
};

// Inverse of daysFromCivil on the same March-based 400-year eras; for instance z=0 traces back to
// y=1970, m=1, d=1.
constexpr Civil civilFromDays(qint64 z)
{
    z += 719468;
    // Rounds down for negative counts, as in daysFromCivil.
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const qint64 doe = z - era * 146097;
    // Year of the era, 0 to 399: the leap days before doe are taken out before dividing by 365.
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    const int d = int(doy - (153 * mp + 2) / 5 + 1);
    // mp counts months from March, so 10 and 11 are January and February; those belong to the next
    // year, hence the +1 on the year below.
    const int m = int(mp < 10 ? mp + 3 : mp - 9);
    return {yoe + era * 400 + (m <= 2), m, d};
}

// Division rounding toward minus infinity: floorDiv(-1, 86400000) is -1 where plain division gives
// 0, so a millisecond before day zero falls on the day before.
inline qint64 floorDiv(qint64 a, qint64 b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// ASCII digits only, whatever the locale.
inline bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Fixed-width unsigned decimal into `out` (no terminator).
inline char* putNumber(char* out, qint64 v, int width)
{
    // Writes right to left with leading zeros (7 at width 2 gives "07"); callers choose a width
    // that v fits in.
    for (int i = width - 1; i >= 0; --i) {
        out[i] = char('0' + v % 10);
        v /= 10;
    }
    return out + width;
}

// Formats a day number as YYYY-MM-DD; bc is set for astronomical years at or below 0, which are
// written as 1-y (0 gives 1, -1 gives 2), and the caller appends " BC".
void appendDate(QByteArray& out, qint64 days, bool& bc)
{
    const Civil c = civilFromDays(days + kDayZero);
    qint64 y = c.y;
    bc = y <= 0;
    if (bc) y = 1 - y;
    char buf[32];
    char* p = buf;
    int width = 4;
    // One more digit for each power of ten past four: year 12345 gets width 5.
    for (qint64 t = y; t >= 10000; t /= 10) ++width;
    p = putNumber(p, y, width);
    *p++ = '-';
    p = putNumber(p, c.m, 2);
    *p++ = '-';
    p = putNumber(p, c.d, 2);
    out.append(buf, p - buf);
}

// msOfDay is within one day (callers reduce it with floorDiv first); 45296789 gives
// "12:34:56.789".
void appendTime(QByteArray& out, qint64 msOfDay)
{
    char buf[16];
    char* p = buf;
    p = putNumber(p, msOfDay / 3600000, 2);
    *p++ = ':';
    p = putNumber(p, msOfDay / 60000 % 60, 2);
    *p++ = ':';
    p = putNumber(p, msOfDay / 1000 % 60, 2);
    *p++ = '.';
    p = putNumber(p, msOfDay % 1000, 3);
    out.append(buf, p - buf);
}

// --- reading the server's text forms ----------------------------------------------------------

bool parseInt(const char* p, const char* e, qint64& out)
{
    // Optional sign, then digits only: no blanks, and a lone sign or empty text is refused.
    bool neg = false;
    if (p < e && (*p == '-' || *p == '+')) {
        neg = *p == '-';
        ++p;
    }
    if (p == e) return false;
    quint64 acc = 0;
    for (; p < e; ++p) {
        if (!isDigit(*p)) return false;
        acc = acc * 10 + quint64(*p - '0');
    }
    // Negates in unsigned arithmetic, so the lowest qint64, whose magnitude does not fit in
    // qint64, still comes out right.
    out = neg ? qint64(quint64(0) - acc) : qint64(acc);
    return true;
}

// Text into `out` with one allocation at most: none when `out` already holds a string nobody
// else shares (rows read one by one into the same cells).
void textInto(const char* p, int len, const Codec& codec, Value& out)
{
    // UTF-8 text always builds a new string.
    if (codec.utf8) {
        out.assign(QString::fromUtf8(p, len));
        return;
    }
    // Windows-1252 gives one UTF-16 unit per byte, so the cell is resized to exactly len units and
    // filled in place.
    if (out.type() == ValueType::String) {
        // `out` is not a const object; stringRef() is only the read accessor.
        QString& s = const_cast<QString&>(out.stringRef());
        // Only a buffer no other Value shares may be overwritten; writing into a shared one would
        // change those copies too.
        if (s.isDetached()) {
            s.resize(len);
            text::fromWin1252Into(p, len, reinterpret_cast<char16_t*>(s.data()));
            return;
        }
    }
    // Not a string yet, or shared: a fresh string of len units, filled directly without zeroing
    // first.
    QString s(len, Qt::Uninitialized);
    if (len > 0) text::fromWin1252Into(p, len, reinterpret_cast<char16_t*>(s.data()));
    out.assign(std::move(s));
}

// from_chars takes no leading '+', so it is skipped; text it cannot read to the end (an unexpected
// form) is kept as a string.
void floatInto(const char* p, const char* e, const Codec& codec, Value& out)
{
    double d = 0;
    if (p < e && *p == '+') ++p;
    const auto r = std::from_chars(p, e, d);
    if (r.ec != std::errc() || r.ptr != e) out.assign(codec.decode(p, e - p));
    else out.assign(d);
}

// numeric: exact when the unscaled value has at most 18 digits, else a double.
void numericInto(const char* p, int len, const Codec& codec, Value& out)
{
    // Two passes: the first handles the usual digits[.digits] of at most 18 digits; the second
    // strips zeros to make a longer value fit, or gives up to a double.
    const char* s = p;
    const char* e = p + len;
    bool neg = false;
    if (s < e && (*s == '-' || *s == '+')) {
        neg = *s == '-';
        ++s;
    }
    // Most values: at most 18 digits in all, read in one pass.
    {
        const char* q = s;
        quint64 acc = 0;
        while (q < e && isDigit(*q)) acc = acc * 10 + quint64(*q++ - '0');
        qsizetype digits = q - s;
        int fracLen = 0;
        if (q < e && *q == '.') {
            for (++q; q < e && isDigit(*q); ++q, ++fracLen) acc = acc * 10 + quint64(*q - '0');
            digits += fracLen;
        }
        // 18 digits always fit in qint64. For example "-12.345" gives acc 12345, fracLen 3, so
        // Decimal(-12345, 3).
        if (q == e && digits > 0 && digits <= 18)
            return out.assign(ValueType::Decimal, neg ? -qint64(acc) : qint64(acc), fracLen);
    }
    const char* intBeg = s;
    while (s < e && isDigit(*s)) ++s;
    const char* intEnd = s;
    const char* fracBeg = s;
    const char* fracEnd = s;
    if (s < e && *s == '.') {
        fracBeg = ++s;
        while (s < e && isDigit(*s)) ++s;
        fracEnd = s;
    }
    // No digits on either side, or other characters such as letters, leave the value to floatInto.
    if (s != e || (intBeg == intEnd && fracBeg == fracEnd))
        return floatInto(p, e, codec, out); // NaN, Infinity
    while (intBeg < intEnd && *intBeg == '0') ++intBeg;
    qsizetype intLen = intEnd - intBeg;
    qsizetype fracLen = fracEnd - fracBeg;
    // Trailing fraction zeros are dropped only when needed: "1." with 19 zeros is 20 digits,
    // trimmed to Decimal(1, 0); twenty integer digits of which nineteen are leading zeros, plus
    // ".50", gives Decimal(150, 2).
    if (intLen + fracLen > 18)
        while (fracLen > 0 && fracBeg[fracLen - 1] == '0') --fracLen;
    // Still more than 18 significant digits: read as a double, losing exactness.
    if (intLen + fracLen > 18) return floatInto(p, e, codec, out);
    quint64 acc = 0;
    for (const char* q = intBeg; q < intEnd; ++q) acc = acc * 10 + quint64(*q - '0');
    for (qsizetype i = 0; i < fracLen; ++i) acc = acc * 10 + quint64(fracBeg[i] - '0');
    out.assign(ValueType::Decimal, neg ? -qint64(acc) : qint64(acc), int(fracLen));
}

// money: locale-formatted ("$1,234.56", "-$1,234.56"); the last separator followed by other
// than three digits is the decimal point.
void moneyInto(const char* p, int len, const Codec& codec, Value& out)
{
    // Only digits, separators and sign marks count; '$' and other symbols are skipped. "$1,234.56"
    // gives 123456, and the ".56" sets scale 2; "-$5.00" or "($5.00)" is negative. Beyond 18
    // digits the text itself is kept.
    bool neg = false;
    quint64 acc = 0;
    int digits = 0, afterSep = -1;
    for (int i = 0; i < len; ++i) {
        const char c = p[i];
        if (isDigit(c)) {
            if (++digits > 18) return out.assign(codec.decode(p, len));
            acc = acc * 10 + quint64(c - '0');
            if (afterSep >= 0) ++afterSep;
        } else if (c == '.' || c == ',') {
            afterSep = 0;
        } else if (c == '-' || c == '(') {
            neg = true;
        }
    }
    // A last separator followed by three digits is a thousands separator: "$1,234" gives scale 0,
    // so 1234.
    const int scale = afterSep > 0 && afterSep != 3 ? afterSep : 0;
    out.assign(ValueType::Decimal, neg ? -qint64(acc) : qint64(acc), scale);
}

// "YYYY-MM-DD" at p; advances p. Years may have more than four digits.
bool parseDatePart(const char*& p, const char* e, qint64& y, int& m, int& d)
{
    const char* s = p;
    // The four-digit year is read directly when a '-' follows it; otherwise every leading digit
    // counts, so "12345-06-07" reads year 12345.
    if (e - s >= 10 && s[4] == '-' && isDigit(s[0]) && isDigit(s[1]) && isDigit(s[2]) && isDigit(s[3])) {
        // The common four-digit year.
        y = (s[0] - '0') * 1000 + (s[1] - '0') * 100 + (s[2] - '0') * 10 + (s[3] - '0');
        s += 4;
    } else {
        y = 0;
        while (s < e && isDigit(*s)) y = y * 10 + (*s++ - '0');
    }
    // No year digits (for example "infinity") or a malformed -MM-DD: false, and p is left where it
    // was.
    if (s == p || e - s < 6 || s[0] != '-' || s[3] != '-' || !isDigit(s[1]) || !isDigit(s[2]) ||
        !isDigit(s[4]) || !isDigit(s[5]))
        return false;
    m = (s[1] - '0') * 10 + (s[2] - '0');
    d = (s[4] - '0') * 10 + (s[5] - '0');
    p = s + 6;
    return true;
}

// "HH:MM:SS[.ffffff]" at p, to milliseconds (truncated); advances p.
bool parseTimePart(const char*& p, const char* e, qint64& ms)
{
    const char* s = p;
    // Needs at least the full HH:MM:SS; only the first three fraction digits count and shorter
    // ones are padded: ".5" adds 500, ".123456" adds 123.
    if (e - s < 8 || s[2] != ':' || s[5] != ':') return false;
    for (int i : {0, 1, 3, 4, 6, 7})
        if (!isDigit(s[i])) return false;
    ms = (((s[0] - '0') * 10 + (s[1] - '0')) * 3600LL + ((s[3] - '0') * 10 + (s[4] - '0')) * 60LL +
          ((s[6] - '0') * 10 + (s[7] - '0'))) *
         1000LL;
    s += 8;
    if (s < e && *s == '.') {
        ++s;
        int n = 0, frac = 0;
        while (s < e && isDigit(*s)) {
            if (n < 3) {
                frac = frac * 10 + (*s - '0');
                ++n;
            }
            ++s;
        }
        while (n < 3) {
            frac *= 10;
            ++n;
        }
        ms += frac;
    }
    p = s;
    return true;
}

// The server writes " BC" at the very end, after the time in a timestamp.
inline bool endsWithBC(const char* p, int len)
{
    return len >= 3 && p[len - 3] == ' ' && p[len - 2] == 'B' && p[len - 1] == 'C';
}

// The year as written, made astronomical for BC (1 BC is 0), then turned into days from day zero.
inline qint64 dayNumber(qint64 y, int m, int d, bool bc)
{
    return daysFromCivil(bc ? 1 - y : y, m, d) - kDayZero;
}

// Text that is not a date, such as infinity, stays as text.
void dateInto(const char* p, int len, const Codec& codec, Value& out)
{
    const char* s = p;
    qint64 y;
    int m, d;
    if (!parseDatePart(s, p + len, y, m, d)) return out.assign(codec.decode(p, len)); // infinity
    out.assign(ValueType::Date, dayNumber(y, m, d, endsWithBC(p, len)) * kMsecsPerDay);
}

void timeInto(const char* p, int len, const Codec& codec, Value& out)
{
    const char* s = p;
    qint64 ms;
    if (!parseTimePart(s, p + len, ms)) return out.assign(codec.decode(p, len));
    out.assign(ValueType::Time, ms);
}

// timestamp and timestamptz (the wall-clock time in the session's zone; the offset is ignored).
void timestampInto(const char* p, int len, const Codec& codec, Value& out)
{
    // Needs the date, one space and the time; what follows the time (a zone offset, fraction
    // digits past the millisecond) is not read, except a " BC" suffix through endsWithBC.
    const char* s = p;
    const char* e = p + len;
    qint64 y, ms;
    int m, d;
    if (!parseDatePart(s, e, y, m, d) || s == e || *s != ' ' || !parseTimePart(++s, e, ms))
        return out.assign(codec.decode(p, len));
    out.assign(ValueType::DateTime, dayNumber(y, m, d, endsWithBC(p, len)) * kMsecsPerDay + ms);
}

// -1 for any character that is not a hex digit.
inline int hexNibble(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Hex form: "\x" then two digits per byte, so "\x4142" gives the bytes 0x41 0x42; n rounds down,
// so an odd last digit is ignored.
Value byteaValue(const char* p, int len)
{
    if (len >= 2 && p[0] == '\\' && p[1] == 'x') {
        const int n = (len - 2) / 2;
        QByteArray out(n, Qt::Uninitialized);
        char* o = out.data();
        const char* s = p + 2;
        for (int i = 0; i < n; ++i) {
            const int hi = hexNibble(s[2 * i]), lo = hexNibble(s[2 * i + 1]);
            if (hi < 0 || lo < 0) break; // never produced by the server
            o[i] = char((hi << 4) | lo);
        }
        return Value::bytes(out);
    }
    // Escape format (bytea_output = 'escape'): printable bytes as they are, others as \ooo.
    QByteArray out;
    out.reserve(len);
    for (int i = 0; i < len; ++i) {
        // In escape form a doubled backslash stands for one backslash.
        if (p[i] == '\\' && i + 1 < len && p[i + 1] == '\\') {
            out.append('\\');
            ++i;
        } else if (p[i] == '\\' && i + 3 < len) {
            out.append(char(((p[i + 1] - '0') << 6) | ((p[i + 2] - '0') << 3) | (p[i + 3] - '0')));
            i += 3;
        } else {
            out.append(p[i]);
        }
    }
    return Value::bytes(out);
}

QByteArray floatText(double d)
{
    // The spellings the server reads for these values, where to_chars would write its own.
    if (std::isnan(d)) return QByteArrayLiteral("NaN");
    if (std::isinf(d)) return d > 0 ? QByteArrayLiteral("Infinity") : QByteArrayLiteral("-Infinity");
    char buf[32];
    // The shortest text that reads back to the same double: 0.1 gives "0.1".
    const auto r = std::to_chars(buf, buf + sizeof buf, d); // shortest exact form
    return QByteArray(buf, r.ptr - buf);
}

// Optional sign and digits, surrounding blanks allowed.
bool isIntegerText(const QString& s)
{
    // " +42 " passes; "+", "" and "4.2" do not. The range is checked by integerWithin.
    const QString t = s.trimmed();
    qsizetype i = 0;
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
    if (i == t.size()) return false;
    for (; i < t.size(); ++i)
        if (t[i] < '0' || t[i] > '9') return false;
    return true;
}

[[noreturn]] void badParam(int number, const QString& why, bool outOfRange = false)
{
    // number is one-based, as the parameter appears in the SQL ($1); SqlError gets the zero-based
    // index. outOfRange marks values refused for their range.
    throw SqlError::paramValue(number - 1,
                               QStringLiteral("Valor inválido para o parâmetro $%1: %2").arg(number).arg(why),
                               outOfRange);
}

// An integer parameter's value within its type, refused before it is sent otherwise (the server
// would refuse it without naming the parameter).
void integerWithin(unsigned t, const QString& text, int number)
{
    // Int2 and Int4 use their own limits; any other type is held to qint64. "40000" for an Int2
    // exceeds 32767 and is refused, as is text toLongLong cannot read.
    const qint64 lowest = t == oid::Int2   ? std::numeric_limits<qint16>::min()
                          : t == oid::Int4 ? std::numeric_limits<qint32>::min()
                                           : std::numeric_limits<qint64>::min();
    const qint64 highest = t == oid::Int2   ? std::numeric_limits<qint16>::max()
                           : t == oid::Int4 ? std::numeric_limits<qint32>::max()
                                            : std::numeric_limits<qint64>::max();
    bool ok = false;
    const qint64 x = text.trimmed().toLongLong(&ok);
    if (!ok || x < lowest || x > highest)
        badParam(number,
                 QStringLiteral("o valor %1 está fora do intervalo do parâmetro.").arg(text.trimmed()), true);
}

// The value's own text form: what a parameter of a text type (or one typed by the server) gets.
void ownText(const Value& v, const Codec& codec, ParamSlot& out)
{
    // Null leaves the slot as it is, since encodeParam marks nulls before calling this. Bytes go
    // raw as binary; everything else goes as text.
    switch (v.type()) {
    case ValueType::Null: break;
    case ValueType::Boolean:
        out.data = v.toBool() ? QByteArrayLiteral("true") : QByteArrayLiteral("false");
        break;
    case ValueType::Integer:
    case ValueType::Decimal: out.data = v.toSqlText().toLatin1(); break;
    case ValueType::Float: out.data = floatText(v.toDouble()); break;
    case ValueType::String: out.data = codec.encode(v.stringRef()); break;
    case ValueType::Date: out.data = dateText(v.toMsecs()); break;
    case ValueType::Time: out.data = timeText(v.toMsecs()); break;
    case ValueType::DateTime: out.data = timestampText(v.toMsecs()); break;
    case ValueType::Bytes:
        out.binary = true;
        out.data = v.bytesRef();
        break;
    }
}

// The blanks the server's input functions skip around a value.
constexpr bool asciiBlank(char c)
{
    // Space plus tab, newline, vertical tab, form feed and carriage return (9 to 13).
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// A view into s: nothing is copied.
QByteArrayView asciiTrimmed(QByteArrayView s)
{
    qsizetype from = 0, to = s.size();
    while (from < to && asciiBlank(s[from])) ++from;
    while (to > from && asciiBlank(s[to - 1])) --to;
    return s.sliced(from, to - from);
}

// An integer as the server reads one: optional sign and digits.
bool integerOf(QByteArrayView s, qint64& out)
{
    // At most 18 digits, so v*10 cannot overflow; longer numbers return false, and readsAlike then
    // treats the two forms as different.
    qsizetype i = 0;
    const bool negative = !s.isEmpty() && s[0] == '-';
    if (!s.isEmpty() && (s[0] == '-' || s[0] == '+')) ++i;
    if (i == s.size() || s.size() - i > 18) return false;
    qint64 v = 0;
    for (; i < s.size(); ++i) {
        if (!isDigit(s[i])) return false;
        v = v * 10 + (s[i] - '0');
    }
    out = negative ? -v : v;
    return true;
}

// A boolean as the server reads one (a unique prefix of true, false, yes or no; on, off; 1, 0).
bool boolOf(QByteArrayView s, int& out)
{
    // Case-insensitive: "t" and "YES" give 1, "of" gives 0, and "o" is refused because it could
    // begin on or off; "on" must be whole.
    if (s.isEmpty()) return false;
    const QByteArray w = s.toByteArray().toLower();
    const auto prefixOf = [&](const char* word, qsizetype least) {
        return w.size() >= least && QByteArrayView(word).startsWith(w);
    };
    if (w == "1" || prefixOf("true", 1) || prefixOf("yes", 1) || w == "on") out = 1;
    else if (w == "0" || prefixOf("false", 1) || prefixOf("no", 1) || prefixOf("off", 2)) out = 0;
    else return false;
    return true;
}
} // namespace

// --- public helpers ----------------------------------------------------------------------------

QByteArray Codec::encode(QStringView s) const
{
    // Windows-1252 whenever the session is not UTF-8; decode below makes the same choice.
    return utf8 ? s.toUtf8() : text::toWin1252(s);
}

QString Codec::decode(const char* p, qsizetype n) const
{
    return utf8 ? QString::fromUtf8(p, n) : text::fromWin1252(p, n);
}

// Rounds down, so a negative msecs maps to the day before day zero, not the day itself.
QByteArray dateText(qint64 msecs)
{
    QByteArray out;
    bool bc;
    appendDate(out, floorDiv(msecs, kMsecsPerDay), bc);
    if (bc) out.append(" BC");
    return out;
}

// Only the time of day; the date part is dropped: -1 gives "23:59:59.999".
QByteArray timeText(qint64 msecs)
{
    QByteArray out;
    appendTime(out, msecs - floorDiv(msecs, kMsecsPerDay) * kMsecsPerDay);
    return out;
}

// Same split as dateText and timeText; " BC" goes after the time, where endsWithBC looks for it.
QByteArray timestampText(qint64 msecs)
{
    QByteArray out;
    out.reserve(32);
    bool bc;
    const qint64 days = floorDiv(msecs, kMsecsPerDay);
    appendDate(out, days, bc);
    out.append(' ');
    appendTime(out, msecs - days * kMsecsPerDay);
    if (bc) out.append(" BC");
    return out;
}

// Types not listed (text, varchar, bpchar and any other) are decoded as text.
Decode decodeFor(unsigned t)
{
    switch (t) {
    case oid::Bool: return Decode::Bool;
    case oid::Int2:
    case oid::Int4:
    case oid::Int8: return Decode::Int;
    case oid::Float4:
    case oid::Float8: return Decode::Float;
    case oid::Numeric: return Decode::Numeric;
    case oid::Money: return Decode::Money;
    case oid::Date: return Decode::Date;
    case oid::Time: return Decode::Time;
    case oid::Timestamp:
    case oid::Timestamptz: return Decode::Timestamp;
    case oid::Bytea: return Decode::Bytea;
    default: return Decode::Text;
    }
}

// Numeric typmod is ((precision << 16) | scale) + 4: numeric(10,2) gives precision 10, scale 2 and
// BCD; numeric(20,2) gives FmtBCD, as does an unconstrained numeric (typmod -1). A scale of -3
// sits in the low 11 bits as 2045, and 2045 ^ 1024 - 1024 is -3.
ColumnInfo columnInfo(QString name, unsigned t, int typmod)
{
    ColumnInfo c;
    c.name = std::move(name);
    switch (t) {
    case oid::Bool: c.type = DataType::Boolean; break;
    case oid::Int2: c.type = DataType::Int16; break;
    case oid::Int4: c.type = DataType::Int32; break;
    case oid::Int8: c.type = DataType::Int64; break;
    case oid::Float4: c.type = DataType::Single; break;
    case oid::Float8: c.type = DataType::Double; break;
    case oid::Numeric:
        if (typmod >= 4) {
            const int m = typmod - 4;
            c.precision = (m >> 16) & 0xffff;
            c.scale = ((m & 0x7ff) ^ 1024) - 1024; // 11-bit signed since PostgreSQL 15
            c.type = c.precision <= 18 && c.scale >= 0 && c.scale <= 4 ? DataType::BCD : DataType::FmtBCD;
        } else {
            c.type = DataType::FmtBCD;
        }
        break;
    case oid::Money:
        c.type = DataType::Currency;
        c.precision = 19;
        c.scale = 2;
        break;
    case oid::Bpchar:
        c.type = DataType::AnsiString;
        c.fixedLength = true;
        // The typmod is the declared length plus 4: char(10) has 14, giving size 10; with no
        // length, size is 0.
        c.size = typmod >= 4 ? typmod - 4 : 0;
        break;
    case oid::Varchar:
        c.type = DataType::WideString;
        c.size = typmod >= 4 ? typmod - 4 : 0;
        break;
    case oid::Text: c.type = DataType::WideMemo; break;
    case oid::Date: c.type = DataType::Date; break;
    case oid::Time: c.type = DataType::Time; break;
    case oid::Timestamp:
    case oid::Timestamptz: c.type = DataType::DateTimeStamp; break;
    case oid::Bytea: c.type = DataType::Blob; break;
    case oid::Char:
        c.type = DataType::WideString;
        c.size = 1;
        break;
    case oid::Name:
        c.type = DataType::WideString;
        c.size = 63;
        break;
    default: c.type = DataType::WideString; break;
    }
    return c;
}

namespace {

void decodeBool(const char* p, int len, const Codec&, Value& out)
{
    // The server writes a boolean as 't' or 'f'.
    out.assign(ValueType::Boolean, len > 0 && p[0] == 't' ? 1 : 0);
}

void decodeInt(const char* p, int len, const Codec& codec, Value& out)
{
    qint64 v;
    // Anything parseInt refuses is kept as text.
    if (parseInt(p, p + len, v)) return out.assign(ValueType::Integer, v);
    out.assign(codec.decode(p, len));
}

void decodeFloat(const char* p, int len, const Codec& codec, Value& out)
{
    floatInto(p, p + len, codec, out);
}

void decodeBytea(const char* p, int len, const Codec&, Value& out)
{
    out = byteaValue(p, len);
}

} // namespace

DecodeFn decoderFor(Decode d)
{
    switch (d) {
    case Decode::Text: return textInto;
    case Decode::Bool: return decodeBool;
    case Decode::Int: return decodeInt;
    case Decode::Float: return decodeFloat;
    case Decode::Numeric: return numericInto;
    case Decode::Money: return moneyInto;
    case Decode::Date: return dateInto;
    case Decode::Time: return timeInto;
    case Decode::Timestamp: return timestampInto;
    case Decode::Bytea: return decodeBytea;
    }
    // Reached only for a Decode value outside the listed ones.
    return textInto;
}

void decodeInto(Decode d, const char* p, int len, const Codec& codec, Value& out)
{
    decoderFor(d)(p, len, codec, out);
}

// t is the type the server described for the parameter, and number is one-based for messages.
// binary is cleared first; only the bytea paths set it again.
void encodeParam(unsigned t, const Value& v, int number, const Codec& codec, ParamSlot& out)
{
    out.binary = false;
    if (v.isNull()) {
        out.isNull = true;
        out.data.clear();
        return;
    }
    out.isNull = false;
    const ValueType vt = v.type();
    try {
        switch (t) {
        case oid::Bool:
            // Strings go trimmed for the server to parse with its own boolean rules.
            if (vt == ValueType::String) out.data = codec.encode(v.stringRef().trimmed());
            else out.data = v.toBool() ? QByteArrayLiteral("true") : QByteArrayLiteral("false");
            return;
        case oid::Int2:
        case oid::Int4:
        case oid::Int8:
            // Strings are checked here so that a refusal names the parameter.
            if (vt == ValueType::String) {
                if (!isIntegerText(v.stringRef()))
                    badParam(number,
                             QStringLiteral("o servidor espera um número inteiro e recebeu o texto '%1'.")
                                 .arg(v.stringRef()));
                integerWithin(t, v.stringRef(), number);
                out.data = v.stringRef().trimmed().toLatin1();
            } else if (vt == ValueType::Boolean) {
                out.data = v.toBool() ? QByteArrayLiteral("1") : QByteArrayLiteral("0");
            } else if (vt == ValueType::Bytes) {
                badParam(number,
                         QStringLiteral("o servidor espera um número inteiro e recebeu dados binários."));
            } else {
                // A number past what the integer holds is refused, not cut to another one.
                const double d = vt == ValueType::Float ? v.toDouble() : 0;
                // The negated comparison also refuses NaN; below this bound toInt64 stays within
                // qint64.
                if (vt == ValueType::Float && !(std::abs(d) < 9.2e18))
                    badParam(
                        number,
                        QStringLiteral("o valor %1 está fora do intervalo do parâmetro.").arg(v.toString()),
                        true);
                out.data = QByteArray::number(v.toInt64());
                // The same range check as for text, narrowing to Int2 or Int4.
                integerWithin(t, QString::fromLatin1(out.data), number);
            }
            return;
        case oid::Numeric:
        case oid::Float4:
        case oid::Float8:
        case oid::Money:
            switch (vt) {
            case ValueType::Integer:
            case ValueType::Decimal: out.data = v.toSqlText().toLatin1(); return;
            case ValueType::Float: out.data = floatText(v.toDouble()); return;
            case ValueType::Boolean: out.data = v.toBool() ? "1" : "0"; return;
            case ValueType::String: out.data = codec.encode(v.stringRef().trimmed()); return;
            case ValueType::Bytes:
                badParam(number, QStringLiteral("o servidor espera um número e recebeu dados binários."));
            default: out.data = floatText(v.toDouble()); return;
            }
        case oid::Date:
        case oid::Time:
        case oid::Timestamp:
        case oid::Timestamptz:
            if (vt == ValueType::String) {
                out.data = codec.encode(v.stringRef().trimmed());
                return;
            }
            if (vt == ValueType::Boolean || vt == ValueType::Bytes)
                badParam(number, QStringLiteral("o servidor espera uma data ou hora."));
            // Formatted for the exact type: a DateTime sent to a date parameter loses its time,
            // and one sent to a time parameter loses its date.
            out.data = t == oid::Date   ? dateText(v.toMsecs())
                       : t == oid::Time ? timeText(v.toMsecs())
                                        : timestampText(v.toMsecs());
            return;
        case oid::Bytea:
            // Other values go as their own text form: the bytes a parameter the server types
            // itself reads (a value sent before its type is known).
            ownText(v, codec, out);
            out.binary = true;
            return;
        default: break;
        }
        // Text and every other type: the value's own text form.
        ownText(v, codec, out);
    } catch (const EConvertError& e) {
        // Conversion errors from the Value accessors become errors that name the parameter.
        badParam(number, e.message());
    }
}

// True when ownText's form of v means to the server what encodeParam would send, whatever type the
// server reads it as.
bool readAlikeByEveryType(const Value& v)
{
    // A number of four digits or more may be a time (HHMM, HHMMSS) or a date (YYYYMMDD) to the
    // server, never to encodeParam; infinities are dates to the server.
    constexpr double kBelowDateLike = 1000;
    switch (v.type()) {
    case ValueType::Null:
    case ValueType::Boolean:
    case ValueType::Date:
    case ValueType::Time:
    case ValueType::DateTime: return true;
    // -999 to 999 pass; 1000 does not, as the comment above says.
    case ValueType::Integer: return v.toInt64() > -kBelowDateLike && v.toInt64() < kBelowDateLike;
    case ValueType::Float:
    case ValueType::Decimal: {
        const double d = v.toDouble();
        return std::isfinite(d) && std::fabs(d) < kBelowDateLike;
    }
    case ValueType::String: {
        // The server trims only ASCII blanks where encodeParam trims every blank; a backslash is
        // an escape to bytea.
        const QString& s = v.stringRef();
        if (s.contains(QLatin1Char('\\'))) return false;
        qsizetype from = 0, to = s.size();
        while (from < to && s[from].unicode() < 0x80 && asciiBlank(char(s[from].unicode()))) ++from;
        while (to > from && s[to - 1].unicode() < 0x80 && asciiBlank(char(s[to - 1].unicode()))) --to;
        // Blanks of other kinds decide it: a string that begins with a no-break space is trimmed
        // by QString::trimmed but kept by the server, so the two differ and the result is false.
        return QStringView(s).mid(from, to - from) == QStringView(s).trimmed();
    }
    case ValueType::Bytes: return false; // binary: four bytes are an integer to the server
    }
    return false;
}

bool readsAlike(unsigned t, const Value& v, const ParamSlot& sent, const ParamSlot& typed)
{
    // A null matches only a null.
    if (sent.isNull || typed.isNull) return sent.isNull == typed.isNull;
    // Identical bytes match, unless they hold a backslash and only one side is binary: a backslash
    // is an escape in text bytea but not in binary.
    if (sent.data == typed.data && (sent.binary == typed.binary || !sent.data.contains('\\'))) return true;
    const QByteArrayView trimmed = asciiTrimmed(sent.data);
    switch (t) {
    case oid::Int2:
    case oid::Int4:
    case oid::Int8: {
        qint64 a = 0, b = 0;
        // Compared as numbers: " 42" and "+42" match "42".
        return integerOf(trimmed, a) && integerOf(asciiTrimmed(typed.data), b) && a == b;
    }
    case oid::Bool: {
        int a = -1, b = -1;
        // "yes" and "true" both give 1, so they match.
        return boolOf(trimmed, a) && boolOf(asciiTrimmed(typed.data), b) && a == b;
    }
    case oid::Date:
        // The server drops the time of a date-time.
        if (v.type() == ValueType::DateTime) return true;
        return trimmed == typed.data;
    case oid::Time:
        // ... and the date of a date-time.
        if (v.type() == ValueType::DateTime) return true;
        return trimmed == typed.data;
    case oid::Timestamp:
    case oid::Timestamptz:
        // A date is its midnight.
        if (v.type() == ValueType::Date)
            return v.toMsecs() == floorDiv(v.toMsecs(), kMsecsPerDay) * kMsecsPerDay;
        return trimmed == typed.data;
    case oid::Numeric:
    case oid::Float4:
    case oid::Float8:
    case oid::Money: return trimmed == typed.data;
    // Other types match only on identical bytes, already handled above.
    default: return false;
    }
}

} // namespace vz::sql::postgres::detail
