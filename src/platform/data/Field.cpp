/*
 * Field holds one column's definition and reads or writes that column in the current record of its
 * owning DataSet, found through m_dataSet and m_index. Only DataSet, a friend, can set these two,
 * since no setter is shown; while they are unset, reads give null and writes throw. Every write
 * passes through convert, which coerces a Value to the field's type, and then
 * DataSet::checkFieldWritable and writeField. Text typed in goes from setText or setFieldTextAs to
 * onSetText or assignText, which parses it by type and calls setValue. Text shown goes from
 * formatText to onGetText and then to masking.
 */
#include "Field.h"

#include "FieldText.h"

#include "DataSet.h"
#include "platform/text/DelphiConv.h"
#include "platform/text/TypedNumber.h"
#include "platform/text/Win1252.h"

#include <cmath>
#include <limits>

namespace vz::data {

using namespace vz::text;

namespace {
// Milliseconds in a day, used to cut the time of day off a timestamp.
constexpr qint64 kMsecsPerDay = 86400000LL;

// Rounds toward negative infinity, where plain integer division would round toward zero. Example:
// -1 ms gives q = 0, the remainder is nonzero and msecs is negative, so q becomes -1 and the
// result is -86400000, the start of the previous day.
qint64 floorDay(qint64 msecs)
{
    qint64 q = msecs / kMsecsPerDay;
    if (msecs % kMsecsPerDay != 0 && msecs < 0) --q;
    return q * kMsecsPerDay;
}

// Exact decimal from pt-BR text ("-12,345"); false when the text is not a plain decimal.
bool parseExactDecimal(const QString& text, Value& out)
{
    // Given "-12<sep>345", where <sep> is ptBR().decimalSeparator, the code yields mag 12345,
    // scale 3 and Value::decimal(-12345, 3). Only the first separator is taken; a second one is
    // not a digit, so the function refuses.
    const QString t = text.trimmed();
    if (t.isEmpty()) return false;
    int i = 0;
    bool neg = false;
    if (t[0] == '+' || t[0] == '-') {
        neg = t[0] == '-';
        ++i;
    }
    quint64 mag = 0;
    int digits = 0, scale = 0;
    bool inFraction = false;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c == ptBR().decimalSeparator && !inFraction) {
            inFraction = true;
            continue;
        }
        if (c.unicode() < '0' || c.unicode() > '9') return false;
        // Eighteen digits at most, so mag stays below 10^18 and fits in qint64 before the sign is
        // applied.
        if (++digits > 18) return false;
        mag = mag * 10 + quint64(c.unicode() - '0');
        if (inFraction) ++scale;
    }
    // A lone sign or a lone separator has no digits and is refused; the caller then falls back to
    // a double.
    if (digits == 0 || scale > 18) return false;
    const qint64 v = neg ? -qint64(mag) : qint64(mag);
    out = Value::decimal(v, scale);
    return true;
}

// Inclusive bounds checked by convert before an integer is stored.
struct IntRange {
    qint64 lo, hi;
};

IntRange rangeOf(FieldType t)
{
    switch (t) {
    case FieldType::ftSmallint: return {-32768, 32767};
    case FieldType::ftInteger:
    // ftLargeint falls to the default and accepts the whole qint64 range.
    case FieldType::ftAutoInc: return {std::numeric_limits<int>::min(), std::numeric_limits<int>::max()};
    case FieldType::ftWord: return {0, 65535};
    case FieldType::ftShortint: return {-128, 127};
    case FieldType::ftByte: return {0, 255};
    case FieldType::ftLongWord: return {0, 4294967295LL};
    default: return {std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()};
    }
}

QString currencyText(double v, bool withSymbol)
{
    // The pattern has as many '0' decimals as ptBR().currencyDecimals. The absolute value is
    // formatted, and the sign is added below by hand.
    const QString digits =
        formatFloat(QStringLiteral("#,##0.") + QString(ptBR().currencyDecimals, '0'), std::fabs(v));
    bool neg = false;
    if (v < 0)
        for (QChar c : digits) neg = neg || (c >= '1' && c <= '9');
    // The currency symbol goes only into display text; edit text stays a bare number that can be
    // parsed back.
    QString s = withSymbol ? ptBR().currencyString + ' ' + digits : digits;
    return neg ? '-' + s : s;
}
} // namespace

Field::Field(const FieldDef& def)
    : m_name(def.name), m_dataType(def.dataType), m_size(def.size), m_precision(def.precision),
      m_scale(def.scale), m_displayLabel(def.displayLabel), m_displayFormat(def.displayFormat),
      m_editFormat(def.editFormat), m_origin(def.origin), m_readOnly(def.readOnly), m_visible(def.visible),
      m_required(def.required), m_currency(def.dataType == FieldType::ftCurrency), m_masked(def.masked),
      m_kind(def.kind)
{}

Field::~Field() = default;

void Field::setSize(int size)
{
    // A size of zero is accepted; convert and displayWidth read 0 as "no limit" and "default
    // width".
    if (size < 0)
        throw EDatabaseError(
            QStringLiteral("Tamanho de campo inválido: %1 (campo '%2')").arg(size).arg(m_name));
    m_size = size;
}

int Field::displayWidth() const
{
    // A width set by setDisplayWidth (zero or more) wins; -1, the initial value, means it is
    // derived from the type.
    if (m_displayWidth >= 0) return m_displayWidth;
    // String fields are as wide as their character size, or 20 when the size is 0.
    if (isStringType(m_dataType)) return m_size > 0 ? m_size : 20;
    switch (m_dataType) {
    case FieldType::ftSmallint: return 6;
    case FieldType::ftBoolean: return 5;
    case FieldType::ftDate: return 10;
    case FieldType::ftTime: return 10;
    case FieldType::ftDateTime:
    case FieldType::ftTimeStamp: return 18;
    case FieldType::ftLargeint: return 15;
    default: break;
    }
    if (isIntegerType(m_dataType)) return 11;
    if (isFloatType(m_dataType)) return 10;
    return 10;
}

Qt::Alignment Field::alignment() const
{
    // An alignment set once by setAlignment stays; otherwise numeric fields go right and all
    // others left.
    if (m_alignmentSet) return m_alignment;
    if (isNumeric()) return Qt::AlignRight | Qt::AlignVCenter;
    return Qt::AlignLeft | Qt::AlignVCenter;
}

FieldDef Field::toDef() const
{
    FieldDef d;
    d.name = m_name;
    d.dataType = m_dataType;
    d.size = m_size;
    d.precision = m_precision;
    d.scale = m_scale;
    d.required = m_required;
    d.readOnly = m_readOnly;
    d.origin = m_origin;
    d.displayLabel = m_displayLabel;
    d.displayFormat = m_displayFormat;
    d.editFormat = m_editFormat;
    d.visible = m_visible;
    d.masked = m_masked;
    d.kind = m_kind;
    return d;
}

// --- value --------------------------------------------------------------------------------------
Value Field::value() const
{
    // A field outside a dataset reads as null instead of throwing, so isNull() and the as* readers
    // work on it.
    if (!m_dataSet || m_index < 0) return Value();
    return m_dataSet->fieldValue(m_index);
}

void Field::setValue(const Value& v)
{
    if (!m_dataSet || m_index < 0)
        throw EDatabaseError(QStringLiteral("O campo '%1' não pertence a um conjunto de dados").arg(m_name));
    // Writability is checked before conversion runs, so a read-only field refuses even a value
    // that would not convert.
    m_dataSet->checkFieldWritable(*this);
    // convert can throw EConvertError, in which case nothing is written.
    m_dataSet->writeField(*this, convert(v));
}

Value Field::oldValue() const
{
    if (!m_dataSet || m_index < 0) return Value();
    return m_dataSet->oldFieldValue(m_index);
}

QString Field::asString() const
{
    return value().toString();
}

namespace {

// setAsString naming the field by `label` in a refusal.
void assignText(Field& field, const QString& s, const QString& label)
{
    const FieldType t = field.dataType();
    // Memo types are also blob types, so this branch must come before the blob test for memos to
    // keep their text rather than bytes.
    if (isStringType(t) || isMemoType(t) || t == FieldType::ftUnknown) {
        field.setValue(Value(s));
        return;
    }
    if (isBlobType(t) || t == FieldType::ftBytes || t == FieldType::ftVarBytes) {
        // Blob and byte fields store the text encoded to Windows-1252 bytes by toWin1252.
        field.setValue(Value::bytes(toWin1252(s)));
        return;
    }
    const QString trimmed = s.trimmed();
    if (trimmed.isEmpty()) {
        // Non-text fields: an empty text clears the value.
        field.setValue(Value());
        return;
    }
    // A number as the field shows it: thousands separators and currency symbol go first.
    QString number = trimmed;
    // ungroupTypedNumber writes the plain number into `number`; a non-numeric field keeps the
    // trimmed text.
    if (field.isNumeric()) ungroupTypedNumber(trimmed, number);
    if (isIntegerType(t)) {
        qint64 v = 0;
        if (!tryStrToInt64(number, v))
            throw EConvertError(
                QStringLiteral("'%1' não é um valor inteiro válido para o campo '%2'").arg(s, label));
        field.setValue(Value(v));
        return;
    }
    if (isFloatType(t)) {
        Value exact;
        // BCD fields first try the exact decimal parse, so "0,1" is not stored as the nearest
        // double. Other text falls through to tryStrToFloat.
        if ((t == FieldType::ftBCD || t == FieldType::ftFMTBcd) && parseExactDecimal(number, exact)) {
            field.setValue(exact);
            return;
        }
        double d = 0;
        if (!tryStrToFloat(number, d))
            throw EConvertError(
                QStringLiteral("'%1' não é um valor numérico válido para o campo '%2'").arg(s, label));
        field.setValue(Value(d));
        return;
    }
    if (t == FieldType::ftBoolean) {
        // Any case-insensitive prefix is accepted: "t", "TR" and "true" give true; "f" and "fals"
        // give false. Empty text was already handled above.
        const int n = int(trimmed.size());
        if (QStringLiteral("True").left(n).compare(trimmed, Qt::CaseInsensitive) == 0)
            field.setValue(Value(true));
        else if (QStringLiteral("False").left(n).compare(trimmed, Qt::CaseInsensitive) == 0)
            field.setValue(Value(false));
        else
            throw EConvertError(
                QStringLiteral("'%1' não é um valor lógico válido para o campo '%2'").arg(s, label));
        return;
    }
    if (isDateTimeType(t)) {
        QDateTime dt;
        bool ok = false;
        if (t == FieldType::ftDate) {
            QDate d;
            ok = tryStrToDate(trimmed, d);
            // A date-only field still accepts date-and-time text as a fallback; convert later
            // drops the time through floorDay.
            if (ok) dt = QDateTime(d, QTime(0, 0), Qt::UTC);
            else ok = tryStrToDateTime(trimmed, dt);
        } else if (t == FieldType::ftTime) {
            QTime tm;
            ok = tryStrToTime(trimmed, tm);
            // A time alone is put on dateZero(), the date that formatText reads as "no date" and
            // then shows the time only.
            if (ok) dt = QDateTime(dateZero(), tm, Qt::UTC);
            else ok = tryStrToDateTime(trimmed, dt);
        } else {
            ok = tryStrToDateTime(trimmed, dt);
        }
        if (!ok)
            throw EConvertError(QStringLiteral("'%1' não é uma data válida para o campo '%2'").arg(s, label));
        // Every date type is stored as a date-time here; setValue's convert then narrows it to
        // ftDate, ftTime or ftDateTime.
        field.setValue(Value::dateTimeFromMsecs(msecsFromDateTime(dt)));
        return;
    }
    // Types in no group above, such as ftBoolean's neighbours that are unlisted, take the raw
    // text.
    field.setValue(Value(s));
}

} // namespace

void Field::setAsString(const QString& s)
{
    // The refusal message names the field by displayLabel(), which falls back to the field name.
    assignText(*this, s, displayLabel());
}

void setFieldTextAs(Field& field, const QString& text, const QString& label)
{
    // Text is stored as Windows-1252 bytes: a character without one would be stored as '?'.
    const FieldType t = field.dataType();
    if (isStringType(t) || isMemoType(t)) {
        // Accents typed as separate combining marks are composed first.
        const QString composto = composeForWin1252(text);
        const QString recusa = win1252Refusal(composto, label);
        // win1252Refusal returns a non-empty message when something cannot be stored; text is
        // never written with a substitute.
        if (!recusa.isEmpty()) throw EConvertError(recusa);
        // onSetText receives the composed text, not the original.
        if (field.onSetText) field.onSetText(field, composto);
        else assignText(field, composto, label);
        return;
    }
    // Non-text fields skip the encoding check and hand the raw text on.
    if (field.onSetText) field.onSetText(field, text);
    else assignText(field, text, label);
}

QString Field::displayText() const
{
    // formatText applies the display format, onGetText may rewrite the text, and masking comes
    // last, so even the handler's output is hidden.
    QString text = formatText(value(), true);
    if (onGetText) onGetText(const_cast<Field&>(*this), text, true);
    // maskOf keeps only the length: "secret" becomes "******".
    return m_masked ? maskOf(text) : text;
}

QString Field::text() const
{
    // Edit text is never masked, so a masked field can still be edited.
    if (onGetText) {
        QString text = formatText(value(), false);
        onGetText(const_cast<Field&>(*this), text, false);
        return text;
    }
    return formatText(value(), false);
}

void Field::setText(const QString& s)
{
    // The plain setText path uses displayLabel in refusals; setFieldTextAs lets the caller name
    // the field differently.
    if (onSetText) onSetText(*this, s);
    else setAsString(s);
}

// --- conversion ------------------------------------------------------------------------------------
Value Field::convert(const Value& v) const
{
    // Null passes through for every type; clearing a field never converts.
    if (v.isNull()) return v;
    const FieldType t = m_dataType;
    if (isStringType(t)) {
        QString s = v.type() == ValueType::String ? v.stringRef() : v.toString();
        // A size of 0 means no limit. With size 5, "abcdefg" is stored as "abcde" without error.
        if (m_size > 0 && s.size() > m_size) s.truncate(m_size);
        return Value(std::move(s));
    }
    if (isMemoType(t)) return v.type() == ValueType::String ? v : Value(v.toString());
    if (isBlobType(t) || t == FieldType::ftBytes || t == FieldType::ftVarBytes)
        return v.type() == ValueType::Bytes ? v : Value::bytes(v.toBytes());
    if (isIntegerType(t)) {
        const qint64 i = v.type() == ValueType::Integer ? v.toInt64() : Value(v).toInt64();
        const IntRange r = rangeOf(t);
        // Out-of-range integers throw instead of wrapping. Example: 40000 on ftSmallint fails
        // against 32767.
        if (i < r.lo || i > r.hi)
            throw EConvertError(
                QStringLiteral("O valor %1 está fora do intervalo do campo '%2'").arg(i).arg(displayLabel()));
        return Value(i);
    }
    if (isFloatType(t)) {
        switch (v.type()) {
        case ValueType::Decimal:
        case ValueType::Float: return v;
        case ValueType::Integer:
            // An integer written to a BCD field becomes an exact decimal with scale 0, not a
            // double.
            if (t == FieldType::ftBCD || t == FieldType::ftFMTBcd) return Value::decimal(v.toInt64(), 0);
            return Value(v.toDouble());
        case ValueType::String: {
            Value exact;
            if ((t == FieldType::ftBCD || t == FieldType::ftFMTBcd) &&
                parseExactDecimal(v.stringRef(), exact))
                return exact;
            return Value(v.toDouble());
        }
        default: return Value(v.toDouble());
        }
    }
    switch (t) {
    case FieldType::ftBoolean: return v.type() == ValueType::Boolean ? v : Value(v.toBool());
    // ftDate keeps only the day: 1.5 days in ms floors to 86400000, and negative times floor back
    // to the day before.
    case FieldType::ftDate: return Value::dateFromMsecs(floorDay(v.toMsecs()));
    case FieldType::ftTime: {
        // A string in time-only format is stored as that time with no date part.
        if (v.type() == ValueType::String) {
            QTime tm;
            if (tryStrToTime(v.stringRef(), tm)) return Value::timeFromMsecs(msecsFromTime(tm));
        }
        // A time that still carries its date keeps it.
        return Value::timeFromMsecs(v.toMsecs());
    }
    case FieldType::ftDateTime:
    case FieldType::ftTimeStamp: return Value::dateTimeFromMsecs(v.toMsecs());
    // ftUnknown, ftBytes-like types not caught above and any other type are stored unconverted.
    default: return v;
    }
}

QString Field::formatText(const Value& v, bool displayText) const
{
    if (v.isNull()) return QString();
    const FieldType t = m_dataType;
    if (isStringType(t) || isMemoType(t)) return v.toString();
    // Edit text uses the edit format, or falls back to the display format when the edit format is
    // empty; display text always uses the display format.
    const QString& numFormat = (displayText || m_editFormat.isEmpty()) ? m_displayFormat : m_editFormat;
    if (isIntegerType(t)) {
        if (numFormat.isEmpty())
            return v.type() == ValueType::Integer ? QString::number(v.toInt64()) : v.toString();
        // A format on an integer field goes through formatFloat, so "#,##0" groups integers as
        // well.
        return formatFloat(numFormat, v.toDouble());
    }
    if (isFloatType(t)) {
        if (!numFormat.isEmpty()) return formatFloat(numFormat, v.toDouble());
        // Without a format, currency fields show the symbol only in display text, as currencyText
        // is called with displayText.
        if (m_currency) return currencyText(v.toDouble(), displayText);
        return v.toString(); // exact for decimals, 15 significant digits for floats
    }
    if (isDateTimeType(t)) {
        const QDateTime dt = v.toDateTime();
        // The display format applies to dates only in display text; edit text always uses the
        // standard conversions below.
        if (displayText && !m_displayFormat.isEmpty()) return formatDateTime(m_displayFormat, dt);
        if (t == FieldType::ftDate) return dateToStr(dt.date());
        // A time whose date is not dateZero() still carries a date and is shown with it, matching
        // how convert keeps such dates.
        if (t == FieldType::ftTime) return dt.date() == dateZero() ? timeToStr(dt.time()) : dateTimeToStr(dt);
        return dateTimeToStr(dt);
    }
    if (t == FieldType::ftBoolean) return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    // Blobs show the placeholder "(BLOB)" in display text; memos were handled above, so this
    // branch sees only non-memo blobs.
    if (isBlobType(t)) return displayText ? QStringLiteral("(BLOB)") : v.toString();
    return v.toString();
}

} // namespace vz::data
