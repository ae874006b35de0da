/*
 * Implements the conversions, ordering and equality declared for Value. Each method switches on
 * the stored type: integer-like kinds, decimals and date-likes read the 64-bit field, floats the
 * double, and strings and bytes the QString or QByteArray placed in the union. Text, date and
 * Windows-1252 conversions go through the vz::text helpers. Failures raise EConvertError through
 * badConversion, in Portuguese, naming the source type. compare orders mixed types, while
 * operator== treats any type difference as inequality.
 */
#include "Value.h"

#include "platform/text/DelphiConv.h"
#include "platform/text/Win1252.h"

#include <cmath>
#include <limits>

namespace vz {

using namespace vz::text;

namespace {
// Gives the type names for conversion errors and debugText; a value outside the enumeration gives
// "?".
QString typeName(ValueType t)
{
    switch (t) {
    case ValueType::Null: return "Null";
    case ValueType::Boolean: return "Boolean";
    case ValueType::Integer: return "Integer";
    case ValueType::Float: return "Float";
    case ValueType::Decimal: return "Decimal";
    case ValueType::String: return "String";
    case ValueType::Date: return "Date";
    case ValueType::Time: return "Time";
    case ValueType::DateTime: return "DateTime";
    case ValueType::Bytes: return "Bytes";
    }
    return "?";
}

// Never returns: callers rely on the throw to leave their switch without a return value.
[[noreturn]] void badConversion(ValueType from, const char* to)
{
    throw EConvertError(QStringLiteral("Não é possível converter um valor do tipo %1 para %2")
                            .arg(typeName(from), QString::fromLatin1(to)));
}

// Exact decimal text with the given separator; trailing zeros of the fraction dropped.
QString decimalText(qint64 unscaled, int scale, QChar sep, bool trimZeros)
{
    const bool neg = unscaled < 0;
    // Work on the magnitude as unsigned to survive INT64_MIN.
    quint64 mag = neg ? quint64(0) - quint64(unscaled) : quint64(unscaled);
    QString digits = QString::number(mag);
    if (scale > 0) {
        // Pads with zeros so at least one integer digit remains. Example: unscaled -5 at scale 2
        // gives digits "5", which becomes "005" and splits into "0" and "05", so the result is
        // "-0,05" with a comma separator.
        if (digits.size() <= scale) digits = QString(scale - digits.size() + 1, '0') + digits;
        QString ip = digits.left(digits.size() - scale);
        QString fp = digits.right(scale);
        if (trimZeros)
            while (fp.endsWith('0')) fp.chop(1);
        // When every fraction digit was trimmed the separator goes too: 1200 at scale 2 gives "12"
        // trimmed and "12.00" untrimmed.
        digits = fp.isEmpty() ? ip : ip + sep + fp;
    }
    return neg ? "-" + digits : digits;
}
} // namespace

// --- storage ---------------------------------------------------------------------------------
Value::Value(const QDate& d) : m_type(d.isValid() ? ValueType::Date : ValueType::Null)
{
    // An invalid QDate gives Null rather than Date; the QTime and QDateTime constructors below do
    // the same.
    m_u.i = d.isValid() ? msecsFromDate(d) : 0;
}

Value::Value(const QTime& t) : m_type(t.isValid() ? ValueType::Time : ValueType::Null)
{
    m_u.i = t.isValid() ? msecsFromTime(t) : 0;
}

Value::Value(const QDateTime& dt) : m_type(dt.isValid() ? ValueType::DateTime : ValueType::Null)
{
    m_u.i = dt.isValid() ? msecsFromDateTime(dt) : 0;
}

void Value::badScale(int scale)
{
    throw EConvertError(QStringLiteral("Escala decimal inválida: %1").arg(scale));
}

Value Value::bytes(const QByteArray& b)
{
    Value v;
    // The union member has no live object yet, so the QByteArray is built in place; the Bytes type
    // set next makes the destructor and copies treat it as owned.
    new (&v.m_u.b) QByteArray(b);
    v.m_type = ValueType::Bytes;
    return v;
}

Value Value::fromDelphiDateTime(double dt)
{
    // Unqualified, this finds the static Value::dateTimeFromMsecs and returns a DateTime value;
    // the conversions below write text::dateTimeFromMsecs to reach the helper that yields a
    // QDateTime.
    return dateTimeFromMsecs(msecsFromDelphi(dt));
}

Value Value::fromVariant(const QVariant& v)
{
    // Integer-like variants become Integer, floating ones Float, and any type not listed falls
    // back to its string form.
    if (!v.isValid() || v.isNull()) return Value();
    switch (v.typeId()) {
    case QMetaType::Bool: return Value(v.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar: return Value(v.toLongLong());
    case QMetaType::ULongLong:
    case QMetaType::ULong: return Value(qint64(v.toULongLong()));
    case QMetaType::Double:
    case QMetaType::Float: return Value(v.toDouble());
    case QMetaType::QDate: return Value(v.toDate());
    case QMetaType::QTime: return Value(v.toTime());
    case QMetaType::QDateTime: return Value(v.toDateTime());
    case QMetaType::QByteArray: return bytes(v.toByteArray());
    default: return Value(v.toString());
    }
}

// --- conversions -----------------------------------------------------------------------------
QString Value::toString() const
{
    switch (m_type) {
    case ValueType::Null: return QString();
    case ValueType::Boolean: return m_u.i ? QStringLiteral("True") : QStringLiteral("False");
    case ValueType::Integer: return QString::number(m_u.i);
    case ValueType::Float: return floatToStr(m_u.d);
    case ValueType::Decimal: return decimalText(m_u.i, m_scale, ptBR().decimalSeparator, true);
    case ValueType::String: return m_u.s;
    case ValueType::Date: return dateToStr(text::dateTimeFromMsecs(m_u.i).date());
    case ValueType::Time: {
        // A time value that still carries its date shows both.
        const QDateTime dt = text::dateTimeFromMsecs(m_u.i);
        return dt.date() == dateZero() ? timeToStr(dt.time()) : dateTimeToStr(dt);
    }
    case ValueType::DateTime: return dateTimeToStr(text::dateTimeFromMsecs(m_u.i));
    case ValueType::Bytes: return fromWin1252(m_u.b);
    }
    return QString();
}

qint64 Value::toInt64() const
{
    switch (m_type) {
    case ValueType::Null: return 0;
    case ValueType::Boolean: return m_u.i ? -1 : 0; // Delphi: True as integer is -1
    case ValueType::Integer: return m_u.i;
    case ValueType::Float: {
        // With the default rounding mode nearbyint rounds halves to even, so 2.5 gives 2 and 3.5
        // gives 4.
        const double r = std::nearbyint(m_u.d);
        // The bound is 2^63. NaN fails both comparisons and also raises, so the cast only sees
        // values that fit.
        if (!(r >= -9.2233720368547758e18 && r < 9.2233720368547758e18)) badConversion(m_type, "Integer");
        return qint64(r);
    }
    case ValueType::Decimal: {
        // Division truncates toward zero, so q and r share the sign of the unscaled value. Example
        // at scale 1: 25 gives q 2 and r 5, twice equals p and q is even, so 2; 35 gives 4; -35
        // gives q -3, which is odd, so -4.
        const qint64 p = kPow10[m_scale];
        qint64 q = m_u.i / p;
        const qint64 r = m_u.i % p;
        // Banker's rounding of the fraction.
        const qint64 twice = (r < 0 ? -r : r) * 2;
        if (twice > p || (twice == p && (q % 2) != 0)) q += m_u.i < 0 ? -1 : 1;
        return q;
    }
    case ValueType::String: return strToInt64(m_u.s);
    case ValueType::Date:
    case ValueType::Time:
    case ValueType::DateTime: return qint64(std::trunc(delphiFromMsecs(m_u.i)));
    case ValueType::Bytes: badConversion(m_type, "Integer");
    }
    return 0;
}

int Value::toInt() const
{
    // The int range is checked on the 64-bit result, so it applies to every source type.
    const qint64 v = toInt64();
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        badConversion(m_type, "Integer");
    return int(v);
}

double Value::toDouble() const
{
    switch (m_type) {
    case ValueType::Null: return 0.0;
    case ValueType::Boolean: return m_u.i ? -1.0 : 0.0;
    case ValueType::Integer: return double(m_u.i);
    case ValueType::Float: return m_u.d;
    case ValueType::Decimal: return double(m_u.i) / double(kPow10[m_scale]);
    case ValueType::String: return strToFloat(m_u.s);
    case ValueType::Date:
    case ValueType::Time:
    case ValueType::DateTime: return delphiFromMsecs(m_u.i);
    case ValueType::Bytes: badConversion(m_type, "Float");
    }
    return 0.0;
}

bool Value::toBool() const
{
    switch (m_type) {
    case ValueType::Null: return false;
    case ValueType::Boolean:
    case ValueType::Integer:
    case ValueType::Decimal: return m_u.i != 0;
    case ValueType::Float: return m_u.d != 0.0;
    // Accepts "True" or "False" in any case after trimming. Any other text must parse as a number,
    // and nonzero means true, so "0" is false.
    case ValueType::String: {
        const QString t = m_u.s.trimmed();
        if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return true;
        if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) return false;
        double d = 0;
        if (tryStrToFloat(t, d)) return d != 0;
        throw EConvertError(QStringLiteral("'%1' não é um valor booleano válido").arg(m_u.s));
    }
    // Date, Time, DateTime and Bytes have no Boolean reading and raise.
    default: badConversion(m_type, "Boolean");
    }
}

qint64 Value::otherToMsecs() const
{
    switch (m_type) {
    case ValueType::Null: return 0;
    case ValueType::Date:
    case ValueType::Time:
    case ValueType::DateTime: return m_u.i;
    // An Integer counts whole days, so 2 gives 172800000 ms, two days after 30/12/1899. Float and
    // Decimal are read as Delphi day numbers with a fraction. Boolean and Bytes raise.
    case ValueType::Integer: return m_u.i * 86400000LL;
    case ValueType::Float:
    case ValueType::Decimal: return msecsFromDelphi(toDouble());
    case ValueType::String: return msecsFromDateTime(strToDateTime(m_u.s));
    default: badConversion(m_type, "DateTime");
    }
}

QDateTime Value::toDateTime() const
{
    return text::dateTimeFromMsecs(toMsecs());
}
QDate Value::toDate() const
{
    return toDateTime().date();
}
QTime Value::toTime() const
{
    return toDateTime().time();
}
double Value::toDelphiDateTime() const
{
    return delphiFromMsecs(toMsecs());
}

QByteArray Value::toBytes() const
{
    // Null gives empty bytes; every other non-binary type is encoded from its toString text.
    if (m_type == ValueType::Bytes) return m_u.b;
    if (m_type == ValueType::Null) return QByteArray();
    return toWin1252(toString());
}

QVariant Value::toVariant() const
{
    switch (m_type) {
    case ValueType::Null: return QVariant();
    case ValueType::Boolean: return QVariant(m_u.i != 0);
    case ValueType::Integer: return QVariant(m_u.i);
    case ValueType::Float: return QVariant(m_u.d);
    // A Decimal leaves as a double, so its exact digits are not kept in the variant.
    case ValueType::Decimal: return QVariant(toDouble());
    case ValueType::String: return QVariant(m_u.s);
    case ValueType::Date: return QVariant(toDate());
    case ValueType::Time: return QVariant(toTime());
    case ValueType::DateTime: return QVariant(toDateTime());
    case ValueType::Bytes: return QVariant(m_u.b);
    }
    return QVariant();
}

void Value::notDecimal() const
{
    badConversion(m_type, "Decimal");
}

QString Value::toSqlText() const
{
    switch (m_type) {
    case ValueType::Null: return QString();
    // Unlike toString, this uses 1/0, "." as the decimal point, untrimmed decimal digits and
    // ISO-style dates; Bytes become hex.
    case ValueType::Boolean: return m_u.i ? "1" : "0";
    case ValueType::Integer: return QString::number(m_u.i);
    case ValueType::Float: return floatToSqlText(m_u.d);
    case ValueType::Decimal: return decimalText(m_u.i, m_scale, QChar('.'), false);
    case ValueType::String: return m_u.s;
    case ValueType::Date: return toDate().toString(Qt::ISODate);
    case ValueType::Time: return toTime().toString("HH:mm:ss.zzz");
    case ValueType::DateTime: return toDateTime().toString("yyyy-MM-dd HH:mm:ss.zzz");
    case ValueType::Bytes: return QString::fromLatin1(m_u.b.toHex());
    }
    return QString();
}

bool Value::operator==(const Value& o) const
{
    // Types must match, so Integer 1 differs from Float 1.0, and Decimal 10 at scale 1 differs
    // from 100 at scale 2. The default branch compares the bits of Boolean, Integer and the date
    // kinds.
    if (m_type != o.m_type) return false;
    switch (m_type) {
    case ValueType::Null: return true;
    case ValueType::Float: return m_u.d == o.m_u.d;
    case ValueType::Decimal: return m_u.i == o.m_u.i && m_scale == o.m_scale;
    case ValueType::String: return m_u.s == o.m_u.s;
    case ValueType::Bytes: return m_u.b == o.m_u.b;
    default: return m_u.i == o.m_u.i;
    }
}

int Value::compare(const Value& a, const Value& b, bool caseInsensitive)
{
    // Null sorts first: two Nulls give 0, Null against 5 gives 0 - 1 = -1, and 5 against Null
    // gives 1.
    if (a.isNull() || b.isNull()) return int(!a.isNull()) - int(!b.isNull());
    if (a.m_type == ValueType::String && b.m_type == ValueType::String)
        return QString::compare(a.m_u.s, b.m_u.s, caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
    // Any two date kinds compare by milliseconds, whatever kind each one is.
    if (a.isDateLike() && b.isDateLike()) return a.m_u.i < b.m_u.i ? -1 : (a.m_u.i > b.m_u.i ? 1 : 0);
    if (a.m_type == ValueType::Integer && b.m_type == ValueType::Integer)
        return a.m_u.i < b.m_u.i ? -1 : (a.m_u.i > b.m_u.i ? 1 : 0);
    // Only equal scales compare exactly; other Decimal and Integer mixes go through double below.
    if (a.m_type == ValueType::Decimal && b.m_type == ValueType::Decimal && a.m_scale == b.m_scale)
        return a.m_u.i < b.m_u.i ? -1 : (a.m_u.i > b.m_u.i ? 1 : 0);
    // Booleans count as -1 or 0 here, so True sorts before False.
    if ((a.isNumeric() || a.m_type == ValueType::Boolean) &&
        (b.isNumeric() || b.m_type == ValueType::Boolean)) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // Any other mix compares as text, so String "10" sorts before Integer 9.
    if (a.m_type == ValueType::Bytes && b.m_type == ValueType::Bytes)
        return a.m_u.b < b.m_u.b ? -1 : (a.m_u.b == b.m_u.b ? 0 : 1);
    // Mixed types: compare as text.
    return QString::compare(a.toString(), b.toString(),
                            caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
}

QString debugText(const Value& v)
{
    // Prints, for example, "Integer:5"; Null prints "<Null>" without a type.
    if (v.isNull()) return QStringLiteral("<Null>");
    return typeName(v.type()) + ":" + v.toString();
}

} // namespace vz
