/*
 * Converts between text, numbers and date-times using the pt-BR settings from ptBR(). Date-times
 * are carried as qint64 milliseconds from 30/12/1899 (dateZero), in UTC; both the Delphi double
 * form (days plus a fraction of a day) and QDateTime convert to and from it. The parsers split on
 * the locale's separators, and each throwing variant raises EConvertError when its try variant
 * returns false. Number output goes through Digits, a decimal digit string rounded to 15
 * significant digits. floatToStr lays Digits out directly, while formatFloat picks a format
 * section, analyses its placeholders, rounds and pads the digits and writes them back into the
 * section's text.
 */
#include "DelphiConv.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vz::text {

namespace {
constexpr qint64 kMsecsPerDay = 86400000;

QString invalidFloat(const QString& s)
{
    return QStringLiteral("'%1' não é um valor de ponto flutuante válido").arg(s);
}
QString invalidInt(const QString& s)
{
    return QStringLiteral("'%1' não é um valor inteiro válido").arg(s);
}
QString invalidDate(const QString& s)
{
    return QStringLiteral("'%1' não é uma data válida").arg(s);
}
QString invalidTime(const QString& s)
{
    return QStringLiteral("'%1' não é uma hora válida").arg(s);
}
QString invalidDateTime(const QString& s)
{
    return QStringLiteral("'%1' não é uma data e hora válida").arg(s);
}

// Division rounding toward minus infinity, so a time before dateZero falls on the previous day
// with a non-negative remainder: floorDiv(-1, 86400000) is -1, not 0.
qint64 floorDiv(qint64 a, qint64 b)
{
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}
} // namespace

// ---------------------------------------------------------------------------------------------
QDate dateZero()
{
    return QDate(1899, 12, 30);
}

qint64 msecsFromDate(const QDate& d)
{
    // An invalid date gives 0, the same value as dateZero itself; invalid times and date-times
    // below also give 0.
    return d.isValid() ? dateZero().daysTo(d) * kMsecsPerDay : 0;
}
qint64 msecsFromTime(const QTime& t)
{
    return t.isValid() ? t.msecsSinceStartOfDay() : 0;
}
qint64 msecsFromDateTime(const QDateTime& dt)
{
    if (!dt.isValid()) return 0;
    return msecsFromDate(dt.date()) + msecsFromTime(dt.time());
}

QDateTime dateTimeFromMsecs(qint64 msecs)
{
    const qint64 days = floorDiv(msecs, kMsecsPerDay);
    const qint64 rest = msecs - days * kMsecsPerDay;
    // Because days was floored, rest lies in [0, 86400000), so it fits an int and always makes a
    // valid QTime.
    return QDateTime(dateZero().addDays(days), QTime::fromMSecsSinceStartOfDay(int(rest)), Qt::UTC);
}

double delphiFromMsecs(qint64 msecs)
{
    const qint64 days = floorDiv(msecs, kMsecsPerDay);
    // e.g. -129600000 ms (-36 h) floors to day -2 with a rest of 12 h, so frac is 0.5 and the
    // result is -2.5, noon of 28/12/1899.
    const double frac = double(msecs - days * kMsecsPerDay) / double(kMsecsPerDay);
    // Delphi: a negative value keeps its time of day as a positive fraction away from zero.
    return days >= 0 ? double(days) + frac : double(days) - frac;
}

qint64 msecsFromDelphi(double dt)
{
    // The inverse of delphiFromMsecs: the integer part is the day and the magnitude of the
    // fraction is the time of day, so -2.5 gives d = -2 and ms = 43200000.
    const double days = std::trunc(dt);
    const double frac = std::fabs(dt - days);
    qint64 ms = qint64(std::llround(frac * double(kMsecsPerDay)));
    qint64 d = qint64(days);
    // Rounding to whole milliseconds can reach a full day for a fraction such as 0.9999999999; the
    // day then carries away from zero, the same way as the day's own sign.
    if (ms >= kMsecsPerDay) {
        ms -= kMsecsPerDay;
        d += dt >= 0 ? 1 : -1;
    }
    return d * kMsecsPerDay + ms;
}

double toDelphiDateTime(const QDateTime& dt)
{
    return delphiFromMsecs(msecsFromDateTime(dt));
}
QDateTime fromDelphiDateTime(double dt)
{
    return dateTimeFromMsecs(msecsFromDelphi(dt));
}

// ---------------------------------------------------------------------------------------------
QString dateToStr(const QDate& d)
{
    return formatDateTime(ptBR().shortDateFormat, QDateTime(d, QTime(0, 0), Qt::UTC));
}
QString timeToStr(const QTime& t)
{
    return formatDateTime(ptBR().longTimeFormat, QDateTime(dateZero(), t, Qt::UTC));
}
QString dateTimeToStr(const QDateTime& dt)
{
    // A time of exactly 00:00:00.000 prints as the date alone.
    if (dt.time() == QTime(0, 0)) return dateToStr(dt.date());
    return dateToStr(dt.date()) + ' ' + timeToStr(dt.time());
}

QString formatDateTime(const QString& format, const QDateTime& dt)
{
    const FormatSettings& fs = ptBR();
    const QDate d = dt.date();
    const QTime t = dt.time();
    QString out;
    const int n = format.size();
    // Only the 'd', 'm', 'y', 'n' and 's' tokens clear this flag; separators, literals, 'z' and
    // am/pm keep it. So 'hh:mm' reads minutes while 'dd/mm' reads the month.
    bool lastWasHour = false;
    // Length of the run of letter c, in either case, starting at i; each token below consumes its
    // whole run.
    auto count = [&](int i, QChar c) {
        int k = 0;
        while (i + k < n && format[i + k].toLower() == c) ++k;
        return k;
    };
    for (int i = 0; i < n;) {
        const QChar c = format[i];
        const QChar lc = c.toLower();
        // Quoted text is copied without its quotes; an unclosed quote runs to the end of the
        // format.
        if (c == '"' || c == '\'') {
            int j = i + 1;
            while (j < n && format[j] != c) out += format[j++];
            i = j + 1;
            continue;
        }
        if (lc == 'd') {
            int k = count(i, 'd');
            if (k == 1) out += QString::number(d.day());
            else if (k == 2) out += QString::number(d.day()).rightJustified(2, '0');
            else if (k == 3) out += fs.shortDayNames[d.dayOfWeek() % 7];
            else if (k == 4) out += fs.longDayNames[d.dayOfWeek() % 7];
            else if (k == 5) out += dateToStr(d);
            else out += dateToStr(d);
            i += k;
            lastWasHour = false;
            continue;
        }
        if (lc == 'm') {
            int k = count(i, 'm');
            if (lastWasHour && k <= 2) { // 'm' after an hour means minutes
                out +=
                    k == 1 ? QString::number(t.minute()) : QString::number(t.minute()).rightJustified(2, '0');
            } else if (k == 1) out += QString::number(d.month());
            else if (k == 2) out += QString::number(d.month()).rightJustified(2, '0');
            else if (k == 3) out += fs.shortMonthNames[d.month() - 1];
            else out += fs.longMonthNames[d.month() - 1];
            i += k;
            lastWasHour = false;
            continue;
        }
        if (lc == 'y') {
            int k = count(i, 'y');
            // One or two y print the last two digits; three or more print the year padded to four
            // digits.
            out += k <= 2 ? QString::number(d.year() % 100).rightJustified(2, '0')
                          : QString::number(d.year()).rightJustified(4, '0');
            i += k;
            lastWasHour = false;
            continue;
        }
        if (lc == 'h') {
            int k = count(i, 'h');
            int h = t.hour();
            // An 'am/pm' anywhere later in the format switches the hour to a 12-hour clock, where
            // hours 0 and 12 both print as 12.
            if (format.mid(i).contains(QLatin1String("am/pm"), Qt::CaseInsensitive)) {
                h %= 12;
                if (h == 0) h = 12;
            }
            out += k == 1 ? QString::number(h) : QString::number(h).rightJustified(2, '0');
            i += k;
            lastWasHour = true;
            continue;
        }
        if (lc == 'n') {
            int k = count(i, 'n');
            out += k == 1 ? QString::number(t.minute()) : QString::number(t.minute()).rightJustified(2, '0');
            i += k;
            lastWasHour = false;
            continue;
        }
        if (lc == 's') {
            int k = count(i, 's');
            out += k == 1 ? QString::number(t.second()) : QString::number(t.second()).rightJustified(2, '0');
            i += k;
            lastWasHour = false;
            continue;
        }
        if (lc == 'z') {
            int k = count(i, 'z');
            // One or two z print the milliseconds unpadded; three or more pad them to three
            // digits.
            out += k >= 3 ? QString::number(t.msec()).rightJustified(3, '0') : QString::number(t.msec());
            i += k;
            continue;
        }
        // Only the full five-letter 'am/pm' is a token; the case of its first letter chooses
        // 'AM'/'PM' or 'am'/'pm'.
        if (lc == 'a' && format.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
            const bool upper = format[i].isUpper();
            QString s = t.hour() < 12 ? "am" : "pm";
            out += upper ? s.toUpper() : s;
            i += 5;
            continue;
        }
        // '/' and ':' stand for the locale's separators, not for themselves.
        if (c == '/') {
            out += fs.dateSeparator;
            ++i;
            continue;
        }
        if (c == ':') {
            out += fs.timeSeparator;
            ++i;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

namespace {
// A year of up to two digits lands in the hundred years that start at the current year minus the
// window. With a threshold of 1975, 74 becomes 2074 and 75 becomes 1975; years with more digits
// are kept as typed.
int expandYear(int y, int digits)
{
    if (digits > 2) return y;
    const int cur = QDate::currentDate().year();
    const int window = ptBR().twoDigitYearCenturyWindow;
    int threshold = cur - window;
    int century = threshold / 100 * 100;
    int full = century + y;
    if (full < threshold) full += 100;
    return full;
}

bool parseDateParts(const QString& s, QDate& out)
{
    const QString t = s.trimmed();
    if (t.isEmpty()) return false;
    const QStringList parts = t.split(ptBR().dateSeparator);
    // The order is always day, month and then the year; with only two parts the current year is
    // used. Each part must be 1 to 4 digits.
    if (parts.size() < 2 || parts.size() > 3) return false;
    int nums[3] = {0, 0, QDate::currentDate().year()};
    int yearDigits = 4;
    for (int i = 0; i < parts.size(); ++i) {
        const QString p = parts[i].trimmed();
        if (p.isEmpty() || p.size() > 4) return false;
        for (QChar c : p)
            if (!c.isDigit()) return false;
        nums[i] = p.toInt();
        // Only the year's digit count matters here: '05' goes through expandYear, while '0005'
        // stays year 5.
        if (i == 2) yearDigits = int(p.size());
    }
    int y = parts.size() == 3 ? expandYear(nums[2], yearDigits) : nums[2];
    QDate d(y, nums[1], nums[0]);
    // Out-of-range values such as 31/02 make an invalid QDate and fail instead of rolling over.
    if (!d.isValid()) return false;
    out = d;
    return true;
}

bool parseTimeParts(const QString& s, QTime& out)
{
    QString t = s.trimmed();
    if (t.isEmpty()) return false;
    int pm = -1;
    // An am/pm suffix is removed first and remembered; a space before it is trimmed below.
    if (t.endsWith(QLatin1String("am"), Qt::CaseInsensitive)) {
        pm = 0;
        t.chop(2);
    } else if (t.endsWith(QLatin1String("pm"), Qt::CaseInsensitive)) {
        pm = 1;
        t.chop(2);
    }
    t = t.trimmed();
    const QStringList parts = t.split(ptBR().timeSeparator);
    if (parts.isEmpty() || parts.size() > 3) return false;
    int v[3] = {0, 0, 0};
    int ms = 0;
    for (int i = 0; i < parts.size(); ++i) {
        QString p = parts[i].trimmed();
        // Milliseconds after a '.' are read only in a third part and taken as a plain number:
        // '10:20:30.5' gives 5 ms.
        if (i == parts.size() - 1 && i == 2) {
            const int dot = p.indexOf('.');
            if (dot >= 0) {
                QString z = p.mid(dot + 1);
                p = p.left(dot);
                bool okz = false;
                ms = z.toInt(&okz);
                if (!okz) return false;
            }
        }
        if (p.isEmpty()) return false;
        for (QChar c : p)
            if (!c.isDigit()) return false;
        v[i] = p.toInt();
    }
    // A lone number is a time only with am/pm: '3pm' gives 15:00, while '3' fails.
    if (parts.size() == 1 && pm < 0) return false;
    if (pm >= 0) {
        if (v[0] < 1 || v[0] > 12) return false;
        // 12 am becomes hour 0 and 12 pm stays 12 (12 % 12 + 12).
        v[0] = v[0] % 12 + (pm ? 12 : 0);
    }
    QTime tm(v[0], v[1], v[2], ms);
    if (!tm.isValid()) return false;
    out = tm;
    return true;
}
} // namespace

bool tryStrToDate(const QString& s, QDate& out)
{
    return parseDateParts(s, out);
}
QDate strToDate(const QString& s)
{
    QDate d;
    if (!parseDateParts(s, d)) throw EConvertError(invalidDate(s));
    return d;
}

bool tryStrToTime(const QString& s, QTime& out)
{
    return parseTimeParts(s, out);
}
QTime strToTime(const QString& s)
{
    QTime t;
    if (!parseTimeParts(s, t)) throw EConvertError(invalidTime(s));
    return t;
}

bool tryStrToDateTime(const QString& s, QDateTime& out)
{
    const QString t = s.trimmed();
    // The first space separates the date from the time. Without a space the text is tried as a
    // date, then as a time, and a time alone gets dateZero as its date.
    const int sp = t.indexOf(' ');
    QDate d;
    QTime tm(0, 0);
    if (sp < 0) {
        if (parseDateParts(t, d)) {
            out = QDateTime(d, tm, Qt::UTC);
            return true;
        }
        if (parseTimeParts(t, tm)) {
            out = QDateTime(dateZero(), tm, Qt::UTC);
            return true;
        }
        return false;
    }
    if (!parseDateParts(t.left(sp), d) || !parseTimeParts(t.mid(sp + 1), tm)) return false;
    out = QDateTime(d, tm, Qt::UTC);
    return true;
}

QDateTime strToDateTime(const QString& s)
{
    QDateTime dt;
    if (!tryStrToDateTime(s, dt)) throw EConvertError(invalidDateTime(s));
    return dt;
}

// ---------------------------------------------------------------------------------------------
bool tryStrToFloat(const QString& s, double& out)
{
    const QString t = s.trimmed();
    if (t.isEmpty()) return false;
    const QChar dec = ptBR().decimalSeparator;
    QByteArray buf;
    buf.reserve(t.size());
    int i = 0;
    const int n = int(t.size());
    // The number is rebuilt in C-locale form for strtod: an optional sign, ASCII digits, the
    // locale's decimal separator as '.', and an optional exponent. Anything left over, such as a
    // thousands separator, fails the parse.
    if (t[i] == '+' || t[i] == '-') buf += char(t[i++].unicode());
    int digits = 0;
    while (i < n && t[i].isDigit() && t[i].unicode() < 128) {
        buf += char(t[i++].unicode());
        ++digits;
    }
    if (i < n && t[i] == dec) {
        buf += '.';
        ++i;
        while (i < n && t[i].isDigit() && t[i].unicode() < 128) {
            buf += char(t[i++].unicode());
            ++digits;
        }
    }
    // A digit is needed on at least one side of the separator, so the separator or a sign alone
    // fails.
    if (digits == 0) return false;
    if (i < n && (t[i] == 'e' || t[i] == 'E')) {
        buf += 'e';
        ++i;
        if (i < n && (t[i] == '+' || t[i] == '-')) buf += char(t[i++].unicode());
        int ed = 0;
        while (i < n && t[i].isDigit() && t[i].unicode() < 128) {
            buf += char(t[i++].unicode());
            ++ed;
        }
        if (ed == 0) return false;
    }
    if (i != n) return false;
    char* end = nullptr;
    out = std::strtod(buf.constData(), &end);
    // A number too large for a double ("1e309") is no number, as in Delphi: never infinity.
    return end && *end == '\0' && std::isfinite(out);
}

double strToFloat(const QString& s)
{
    double v = 0;
    if (!tryStrToFloat(s, v)) throw EConvertError(invalidFloat(s));
    return v;
}

double strToFloatDef(const QString& s, double def)
{
    double v = 0;
    return tryStrToFloat(s, v) ? v : def;
}

bool tryStrToInt64(const QString& s, qint64& out)
{
    const QString t = s.trimmed();
    if (t.isEmpty()) return false;
    bool ok = false;
    // A leading '$' or '0x' selects base 16; toLongLong fails on anything else, including values
    // beyond qint64.
    if (t.startsWith('$')) out = t.mid(1).toLongLong(&ok, 16);
    else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) out = t.mid(2).toLongLong(&ok, 16);
    else out = t.toLongLong(&ok, 10);
    return ok;
}

qint64 strToInt64(const QString& s)
{
    qint64 v = 0;
    if (!tryStrToInt64(s, v)) throw EConvertError(invalidInt(s));
    return v;
}

int strToInt(const QString& s)
{
    qint64 v = 0;
    // Values that parse as 64-bit but fall outside int's range are a conversion error, never
    // truncated.
    if (!tryStrToInt64(s, v) || v < INT_MIN || v > INT_MAX) throw EConvertError(invalidInt(s));
    return int(v);
}

int strToIntDef(const QString& s, int def)
{
    qint64 v = 0;
    if (!tryStrToInt64(s, v) || v < INT_MIN || v > INT_MAX) return def;
    return int(v);
}

QString intToStr(qint64 v)
{
    return QString::number(v);
}

namespace {
// Decimal digits and exponent of v rounded to `precision` significant digits: v = 0.d1d2... * 10^exp.
struct Digits {
    QByteArray digits; // without leading/trailing zeros (empty for 0)
    int exponent = 0;  // position of the decimal point relative to the first digit
    bool negative = false;
};

// '%.*e' with precision - 1 prints exactly `precision` significant digits, rounded: 1234.5 gives
// 1.23450000000000e+03, so digits '12345' and exponent 4.
Digits toDigits(double v, int precision)
{
    Digits r;
    // -0.0 has its sign bit set but is not marked negative, so it prints as plain 0.
    r.negative = std::signbit(v) && v != 0;
    if (v == 0) return r;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*e", precision - 1, std::fabs(v));
    // buf: d.ddddde[+-]XX
    const char* p = buf;
    QByteArray ds;
    while (*p && *p != 'e') {
        if (*p != '.') ds += *p;
        ++p;
    }
    const int e = std::atoi(p + 1);
    while (ds.endsWith('0')) ds.chop(1);
    r.digits = ds;
    r.exponent = e + 1;
    return r;
}

// Round the decimal digit string half away from zero to `decimals` places after the point.
Digits roundDigits(Digits d, int decimals)
{
    // keep counts the digits from the first one through the wanted decimal place. With digits
    // '12345' and exponent 4 (1234.5) at 0 decimals, 4 digits are kept and the fifth, '5', rounds
    // them up to '1235'.
    const int keep = d.exponent + decimals; // number of digits to keep
    // With keep below 0 the first digit lies two or more places past the last decimal, so the
    // result is zero. keep == 0 continues and can round 0.006 at 2 decimals up to '1' with
    // exponent -1, that is 0.01.
    if (keep < 0) {
        d.digits.clear();
        d.exponent = 0;
        return d;
    }
    if (keep >= d.digits.size()) return d;
    const bool up = d.digits[keep] >= '5';
    QByteArray ds = d.digits.left(keep);
    if (up) {
        int i = int(ds.size()) - 1;
        while (i >= 0 && ds[i] == '9') {
            ds[i] = '0';
            --i;
        }
        // All nines carry into a new leading digit: 999.6 at 0 decimals gives '000', then '1' with
        // the exponent raised to 4, which is 1000.
        if (i < 0) {
            ds.prepend('1');
            d.exponent += 1;
        } else ds[i] = char(ds[i] + 1);
    }
    while (ds.endsWith('0')) ds.chop(1);
    d.digits = ds;
    if (ds.isEmpty()) d.exponent = 0;
    return d;
}
} // namespace

QString floatToStr(double v)
{
    if (std::isnan(v)) return QStringLiteral("NAN");
    if (std::isinf(v)) return v > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    const Digits d = toDigits(v, 15);
    if (d.digits.isEmpty()) return QStringLiteral("0");
    const QChar dec = ptBR().decimalSeparator;
    QString out;
    if (d.negative) out += '-';
    const int e = d.exponent;
    // Scientific form from 1e15 upward and below 1e-5: 1e15 prints as 1E15, 0.00001 positionally,
    // and 0.000001 as 1E-6.
    if (e > 15 || e < -4) {
        // Scientific: d,ddddE[-]x
        out += QChar(d.digits[0]);
        if (d.digits.size() > 1) {
            out += dec;
            out += QString::fromLatin1(d.digits.mid(1));
        }
        out += 'E';
        out += QString::number(e - 1);
        return out;
    }
    // Below 1, the digits follow '0', the separator and -e zeros: 0.05 has digits '5' and exponent
    // -1, giving 0, the separator, then 05.
    if (e <= 0) {
        out += '0';
        out += dec;
        out += QString(-e, '0');
        out += QString::fromLatin1(d.digits);
        return out;
    }
    const QString ds = QString::fromLatin1(d.digits);
    // Integers get back the trailing zeros toDigits removed: 1500 is digits '15' with exponent 4,
    // padded with two zeros.
    if (ds.size() <= e) {
        out += ds;
        out += QString(e - ds.size(), '0');
    } else {
        out += ds.left(e);
        out += dec;
        out += ds.mid(e);
    }
    return out;
}

QString floatToSqlText(double v)
{
    // NaN and infinities are written as 0.
    if (!std::isfinite(v)) return QStringLiteral("0");
    QString s = QString::number(v, 'g', 17);
    // Prefer the 15-digit form when it reads back the same value.
    const QString s15 = QString::number(v, 'g', 15);
    if (s15.toDouble() == v) s = s15;
    // The SQL text is kept free of exponents. Such values are rewritten with 15 fixed decimals,
    // then trailing zeros and a bare point are removed, so 1e-7 becomes 0.0000001.
    if (s.contains('e')) {
        s = QString::number(v, 'f', 15);
        if (s.contains('.')) {
            while (s.endsWith('0')) s.chop(1);
            if (s.endsWith('.')) s.chop(1);
        }
    }
    return s;
}

namespace {

// The sections of a format ("positive;negative;zero"), split at the semicolons outside quotes.
QStringList formatSections(const QString& format)
{
    QStringList sections;
    QString cur;
    QChar quote;
    // Quote characters stay in the section text so the later passes can still tell literals from
    // placeholders.
    for (QChar c : format) {
        if (!quote.isNull()) {
            cur += c;
            if (c == quote) quote = QChar();
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
            cur += c;
            continue;
        }
        if (c == ';') {
            sections << cur;
            cur.clear();
            continue;
        }
        cur += c;
    }
    sections << cur;
    return sections;
}

// What the placeholders of one section ask for.
struct SectionLayout {
    int intZeros = 0;
    int intPlaces = 0;
    int decZeros = 0;
    int decHashes = 0;
    bool thousands = false;
    bool hasPoint = false;
    bool sci = false;
    char sciSign = '+';
    int sciDigits = 0;
};

bool isExponentAt(const QString& fmt, int i)
{
    const QChar c = fmt[i];
    return (c == 'E' || c == 'e') && i + 1 < fmt.size() && (fmt[i + 1] == '+' || fmt[i + 1] == '-');
}

SectionLayout analyseSection(const QString& fmt)
{
    SectionLayout l;
    QChar quote;
    bool afterPoint = false;
    for (int i = 0; i < fmt.size(); ++i) {
        const QChar c = fmt[i];
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
            continue;
        }
        // Everything after the exponent marker is left out of the layout.
        if (l.sci) continue;
        if (isExponentAt(fmt, i)) {
            l.sci = true;
            l.sciSign = char(fmt[i + 1].unicode());
            int k = i + 2;
            while (k < fmt.size() && fmt[k] == '0') {
                ++l.sciDigits;
                ++k;
            }
            continue;
        }
        if (c == '.') {
            if (!afterPoint) {
                afterPoint = true;
                l.hasPoint = true;
            }
            continue;
        }
        if (c == ',') {
            // A comma anywhere before the point turns on thousands grouping; commas after the
            // point have no effect.
            if (!afterPoint) l.thousands = true;
            continue;
        }
        if (c == '0') {
            if (afterPoint) {
                // A '0' after decimal '#' marks makes those places required as well: '.#0' counts
                // as two zeros, while '.0#' is one zero and one optional place.
                l.decZeros += 1 + l.decHashes;
                l.decHashes = 0;
            } else {
                ++l.intZeros;
                ++l.intPlaces;
            }
            continue;
        }
        if (c == '#') {
            if (afterPoint) ++l.decHashes;
            else ++l.intPlaces;
            continue;
        }
    }
    return l;
}

// A section without placeholders: its text without the quotes.
QString literalSection(const QString& fmt)
{
    QString out;
    QChar quote;
    for (QChar c : fmt) {
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
            else out += c;
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
            continue;
        }
        out += c;
    }
    return out;
}

// The rounded digits of |v| for the section; `exp10` gets the exponent shown by a scientific one.
Digits sectionDigits(const SectionLayout& l, double v, int maxDec, int& exp10)
{
    const double av = std::fabs(v);
    exp10 = 0;
    if (!l.sci) return roundDigits(toDigits(av, 15), maxDec);
    Digits d = toDigits(av, 15);
    if (!d.digits.isEmpty()) {
        // The scientific form puts intPlaces digits (at least one) before the point and moves the
        // rest of the magnitude into exp10. With 12345 and '0.00E+00' the exponent is 5, so exp10
        // = 4, and the output is 1, the separator, 23, then E+04.
        const int intDigits = std::max(l.intPlaces, 1);
        exp10 = d.exponent - intDigits;
        d.exponent = intDigits;
    }
    return roundDigits(d, maxDec);
}

// The integer and decimal digits to show, padded to the '0' places ('#' decimals drop trailing
// zeros beyond them).
void splitDigits(const Digits& d, const SectionLayout& l, int maxDec, QString& intDigits, QString& decDigits)
{
    if (!d.digits.isEmpty()) {
        const QString ds = QString::fromLatin1(d.digits);
        if (d.exponent > 0) {
            intDigits = ds.left(d.exponent);
            // Digits short of the exponent are filled with zeros: '15' with exponent 4 gives 1500.
            if (intDigits.size() < d.exponent) intDigits += QString(d.exponent - intDigits.size(), '0');
            decDigits = ds.mid(d.exponent);
        } else {
            decDigits = QString(-d.exponent, '0') + ds;
        }
    }
    if (intDigits.size() < l.intZeros) intDigits = QString(l.intZeros - intDigits.size(), '0') + intDigits;
    if (decDigits.size() < maxDec) decDigits += QString(maxDec - decDigits.size(), '0');
    while (decDigits.size() > l.decZeros && decDigits.endsWith('0')) decDigits.chop(1);
}

// Writes the section with its digits in place of the placeholders; `out` may hold the sign.
void writeSection(const QString& fmt, const SectionLayout& l, const QString& intDigits,
                  const QString& decDigits, int exp10, QString& out)
{
    const FormatSettings& fs = ptBR();
    const int nInt = int(intDigits.size());
    int placeholderIdx = 0;
    int intPos = 0; // next digit of intDigits to emit
    int decPos = 0;
    bool afterPoint = false;
    QChar quote;
    bool sciDone = false;
    auto emitInt = [&](int count) {
        for (int k = 0; k < count && intPos < nInt; ++k) {
            out += intDigits[intPos++];
            const int remaining = nInt - intPos;
            // A separator follows a digit whenever a positive multiple of three digits remains, so
            // 1234567 gets one after the 1 and one after the 4.
            if (l.thousands && remaining > 0 && remaining % 3 == 0) out += fs.thousandSeparator;
        }
    };
    for (int i = 0; i < fmt.size(); ++i) {
        const QChar c = fmt[i];
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
            else out += c;
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
            continue;
        }
        if (sciDone) {
            out += c;
            continue;
        }
        if (isExponentAt(fmt, i)) {
            out += c;
            if (exp10 < 0) out += '-';
            else if (l.sciSign == '+') out += '+';
            out += QString::number(std::abs(exp10)).rightJustified(l.sciDigits, '0');
            i += 1 + l.sciDigits;
            sciDone = true;
            continue;
        }
        if (!afterPoint && (c == '0' || c == '#')) {
            // The first placeholder takes every digit beyond the placeholders' count.
            const int slotsLeft = l.intPlaces - placeholderIdx;
            const int digitsLeft = nInt - intPos;
            // e.g. 12345 into '#,##0' has four slots, so the first placeholder prints '12' and the
            // others one digit each, giving 12, the separator, then 345. With fewer digits than
            // slots, a placeholder prints only once the digits left fill the slots left, so 5
            // prints at the last one.
            if (placeholderIdx == 0)
                emitInt(std::max(0, digitsLeft - slotsLeft) + (digitsLeft >= slotsLeft ? 1 : 0));
            else if (digitsLeft >= slotsLeft) emitInt(1);
            ++placeholderIdx;
            continue;
        }
        if (c == ',') continue;
        if (c == '.') {
            if (!afterPoint) {
                afterPoint = true;
                emitInt(nInt - intPos);
                // No separator is written when no decimal digits remain, so 2 with '0.##' prints
                // as 2.
                if (!decDigits.isEmpty()) out += fs.decimalSeparator;
            }
            continue;
        }
        if (afterPoint && (c == '0' || c == '#')) {
            if (decPos < decDigits.size()) out += decDigits[decPos++];
            continue;
        }
        out += c;
    }
    if (!afterPoint) emitInt(nInt - intPos);
}

} // namespace

QString formatFloat(const QString& format, double v)
{
    const QStringList sections = formatSections(format);
    // An empty format prints as floatToStr does.
    if (format.isEmpty()) return floatToStr(v);
    QString fmt = sections[0];
    bool negSection = false;
    // A non-empty second section formats negative values without an automatic minus sign; the
    // section itself must show one.
    if (v < 0 && sections.size() >= 2 && !sections[1].isEmpty()) {
        fmt = sections[1];
        negSection = true;
    }

    const SectionLayout l = analyseSection(fmt);
    // A section without digit placeholders prints as its literal text, whatever the value.
    if (l.intPlaces == 0 && l.decZeros == 0 && l.decHashes == 0 && !l.sci) return literalSection(fmt);
    const int maxDec = l.hasPoint ? l.decZeros + l.decHashes : 0;

    int exp10 = 0;
    const Digits d = sectionDigits(l, v, maxDec, exp10);
    const bool isZero = d.digits.isEmpty();
    // A value that rounds to zero uses the third section when one is given: 0.001 with
    // '0.0;-0.0;"nil"' prints nil.
    if (isZero && sections.size() >= 3 && !sections[2].isEmpty()) return formatFloat(sections[2], 0);

    QString intDigits, decDigits;
    splitDigits(d, l, maxDec, intDigits, decDigits);

    QString out;
    // The minus sign is added only with the first section and only when the rounded value is not
    // zero, so -0.001 with '0.0' prints with no sign.
    if (v < 0 && !negSection && !isZero) out += '-';
    writeSection(fmt, l, intDigits, decDigits, exp10, out);
    return out;
}

QString ansiUpperCase(const QString& s)
{
    return s.toUpper();
}

QString likeLiteral(QStringView s)
{
    QString out;
    out.reserve(s.size());
    for (const QChar c : s) {
        // Each '%', '_' and kLikeEscape itself is preceded by kLikeEscape, so in a LIKE pattern
        // using that escape the text matches only itself.
        if (c == u'%' || c == u'_' || c == kLikeEscape) out += QChar(kLikeEscape);
        out += c;
    }
    return out;
}

} // namespace vz::text
