#pragma once
// A database value with Null and the Delphi conversions: Null reads as "" / 0 / date zero,
// "" converted to a number raises EConvertError. Decimals are exact (scaled 64-bit integers);
// date-times are exact milliseconds since 30/12/1899 (no time zone).
#include "platform/text/Exceptions.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QVariant>

#include <array>
#include <cstdint>
#include <cstring>

namespace vz {

// 10^0 .. 10^18: the scales of exact NUMERIC values.
inline constexpr std::array<qint64, 19> kPow10 = [] {
    std::array<qint64, 19> p{};
    p[0] = 1;
    for (std::size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] * 10;
    return p;
}();

enum class ValueType : std::uint8_t {
    Null,
    Boolean,
    Integer, // 64-bit
    Float,   // double
    Decimal, // exact: unscaled 64-bit integer and a scale 0..18
    String,
    Date,
    Time,
    DateTime,
    Bytes, // binary data (binary BLOBs)
};

class Value {
public:
    Value() noexcept : m_type(ValueType::Null) { m_u.i = 0; }
    Value(bool b) noexcept : m_type(ValueType::Boolean) { m_u.i = b ? 1 : 0; }
    Value(int v) noexcept : m_type(ValueType::Integer) { m_u.i = v; }
    Value(qint64 v) noexcept : m_type(ValueType::Integer) { m_u.i = v; }
    Value(long v) noexcept : m_type(ValueType::Integer) { m_u.i = qint64(v); }
    Value(double v) noexcept : m_type(ValueType::Float) { m_u.d = v; }
    Value(const QString& s) : m_type(ValueType::String) { new (&m_u.s) QString(s); }
    Value(QString&& s) noexcept : m_type(ValueType::String) { new (&m_u.s) QString(std::move(s)); }
    Value(const char* s) : m_type(ValueType::String) { new (&m_u.s) QString(QString::fromUtf8(s)); }
    Value(const Value& o) : m_type(ValueType::Null) { copyFrom(o); }
    Value(Value&& o) noexcept : m_type(ValueType::Null) { moveFrom(std::move(o)); }
    Value& operator=(const Value& o)
    {
        if (this != &o) {
            reset();
            copyFrom(o);
        }
        return *this;
    }
    Value& operator=(Value&& o) noexcept
    {
        if (this != &o) {
            reset();
            moveFrom(std::move(o));
        }
        return *this;
    }
    ~Value()
    {
        if (ownsMemory()) destroyOwned();
    }
    Value(const QDate& d);
    Value(const QTime& t);
    Value(const QDateTime& dt);

    static Value null() { return Value(); }
    static Value decimal(qint64 unscaled, int scale)
    {
        if (scale < 0 || scale > 18) badScale(scale);
        return Value(ValueType::Decimal, unscaled, std::int8_t(scale));
    }
    static Value bytes(const QByteArray& b);
    static Value fromDelphiDateTime(double dt); // a DateTime value
    static Value dateFromMsecs(qint64 msecs) noexcept
    {
        return Value(ValueType::Date, msecs);
    } // since 30/12/1899
    static Value timeFromMsecs(qint64 msecs) noexcept { return Value(ValueType::Time, msecs); }
    static Value dateTimeFromMsecs(qint64 msecs) noexcept { return Value(ValueType::DateTime, msecs); }
    // From QVariant (test and UI convenience). Invalid/null variants give Null.
    static Value fromVariant(const QVariant& v);

    ValueType type() const noexcept { return m_type; }
    bool isNull() const noexcept { return m_type == ValueType::Null; }
    bool isNumeric() const noexcept
    {
        return m_type == ValueType::Integer || m_type == ValueType::Float || m_type == ValueType::Decimal;
    }
    bool isDateLike() const noexcept
    {
        return m_type == ValueType::Date || m_type == ValueType::Time || m_type == ValueType::DateTime;
    }
    // In-place replacement for decoders filling rows: no temporary is built and moved.
    void assign(ValueType t, qint64 bits, int scale = 0) noexcept
    {
        Q_ASSERT(t != ValueType::String && t != ValueType::Bytes && scale >= 0 && scale <= 18);
        if (ownsMemory()) destroyOwned();
        m_type = t;
        m_scale = std::int8_t(scale);
        m_u.i = bits;
    }
    void assign(double d) noexcept
    {
        if (ownsMemory()) destroyOwned();
        m_type = ValueType::Float;
        m_scale = 0;
        m_u.d = d;
    }
    void assign(QString&& s) noexcept
    {
        if (ownsMemory()) destroyOwned();
        new (&m_u.s) QString(std::move(s));
        m_type = ValueType::String;
        m_scale = 0;
    }
    // A date-like value read as another date-like type keeps its instant (a time keeps its date).
    void setDateKind(ValueType t) noexcept
    {
        Q_ASSERT(isDateLike() && (t == ValueType::Date || t == ValueType::Time || t == ValueType::DateTime));
        m_type = t;
    }

    // Delphi conversions (raise EConvertError where Delphi does).
    QString toString() const; // numbers with the pt-BR decimal comma, dates DD/MM/YYYY
    qint64 toInt64() const;   // floats round half to even (Delphi's Round)
    int toInt() const;
    double toDouble() const;
    bool toBool() const;
    QDateTime toDateTime() const; // UTC time, exact
    QDate toDate() const;
    QTime toTime() const;
    double toDelphiDateTime() const;
    qint64 toMsecs() const // date-time as ms since 30/12/1899
    {
        return isDateLike() ? m_u.i : otherToMsecs();
    }
    QByteArray toBytes() const; // strings as Windows-1252 bytes
    QVariant toVariant() const;

    // Exact decimal access (Integer reads as scale 0; others raise).
    qint64 decimalUnscaled() const
    {
        if (m_type != ValueType::Decimal && m_type != ValueType::Integer) notDecimal();
        return m_u.i;
    }
    int decimalScale() const
    {
        if (m_type != ValueType::Decimal && m_type != ValueType::Integer) notDecimal();
        return m_type == ValueType::Decimal ? m_scale : 0;
    }
    // Exact text with "." as decimal point (Decimal and Integer), for SQL parameters and tests.
    QString toSqlText() const;

    // Raw accessors: valid only for the matching type.
    const QString& stringRef() const { return m_u.s; }
    const QByteArray& bytesRef() const { return m_u.b; }

    // Equality of type and content (Null == Null).
    bool operator==(const Value& o) const;
    bool operator!=(const Value& o) const { return !(*this == o); }

    // Ordering used by indexes and sorting: Null first, numbers by value, texts by code point
    // (or ignoring case), dates by time. Returns <0, 0, >0.
    static int compare(const Value& a, const Value& b, bool caseInsensitive = false);

private:
    Value(ValueType t, qint64 bits, std::int8_t scale = 0) noexcept : m_type(t), m_scale(scale)
    {
        m_u.i = bits;
    }
    [[noreturn]] static void badScale(int scale);
    [[noreturn]] void notDecimal() const;
    qint64 otherToMsecs() const;

    // Strings and bytes own memory; every other type is its bits. The common cases stay inline.
    bool ownsMemory() const noexcept { return m_type == ValueType::String || m_type == ValueType::Bytes; }
    void reset() noexcept
    {
        if (ownsMemory()) destroyOwned();
        m_type = ValueType::Null;
        m_scale = 0;
        m_u.i = 0;
    }
    void copyFrom(const Value& o)
    {
        if (o.ownsMemory()) copyOwned(o);
        else m_u.i = o.m_u.i;
        m_type = o.m_type;
        m_scale = o.m_scale;
    }
    // QString and QByteArray are relocatable (Qt's containers move them as bytes): the bits
    // are taken and the source becomes Null without running a destructor.
    void moveFrom(Value&& o) noexcept
    {
        static_assert(QTypeInfo<QString>::isRelocatable && QTypeInfo<QByteArray>::isRelocatable);
        std::memcpy(static_cast<void*>(&m_u), static_cast<const void*>(&o.m_u), sizeof m_u);
        m_type = o.m_type;
        m_scale = o.m_scale;
        o.m_type = ValueType::Null;
        o.m_scale = 0;
        o.m_u.i = 0;
    }
    // Inline: rows of values are moved and destroyed in bulk (loading, sorting, closing).
    void destroyOwned() noexcept
    {
        if (m_type == ValueType::String) m_u.s.~QString();
        else m_u.b.~QByteArray();
    }
    void copyOwned(const Value& o)
    {
        if (o.m_type == ValueType::String) new (&m_u.s) QString(o.m_u.s);
        else new (&m_u.b) QByteArray(o.m_u.b);
    }

    ValueType m_type;
    std::int8_t m_scale = 0;
    union U {
        U() : i(0) {}
        ~U() {}
        qint64 i;
        double d;
        QString s;
        QByteArray b;
    } m_u;
};

// Debug/test printing.
QString debugText(const Value& v);

} // namespace vz
