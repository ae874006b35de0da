/*
 * Turns a column's reported type into what a query field uses. mapDataType takes the target of the
 * first matching connection rule, fieldTypeFor names the platform field type, and valueMappingFor
 * picks once per column how fetched values must change. applyValueMapping and convertMappedValue
 * then apply that choice to each value.
 */
#include "MapRules.h"

namespace vz::sql {

using data::FieldType;

// A negative bound means no limit on that side; e.g. lo 2, hi -1 accepts 2 and anything above it.
static bool within(int v, int lo, int hi)
{
    return (lo < 0 || v >= lo) && (hi < 0 || v <= hi);
}

// The source type must be equal and scale, precision and size must each lie within bounds; a rule
// with every bound at -1 matches any column of its source type.
bool MapRule::matches(const ColumnInfo& c) const
{
    return c.type == source && within(c.scale, scaleMin, scaleMax) &&
           within(c.precision, precisionMin, precisionMax) && within(c.size, sizeMin, sizeMax);
}

DataType mapDataType(const ColumnInfo& column, const std::vector<MapRule>& rules)
{
    // Rules are tried in list order, so an earlier, broader rule hides a later, narrower one for
    // the same source type.
    for (const MapRule& r : rules)
        if (r.matches(column)) return r.target;
    return column.type;
}

FieldType fieldTypeFor(DataType t, bool fixedLength)
{
    switch (t) {
    case DataType::Boolean: return FieldType::ftBoolean;
    case DataType::Int16: return FieldType::ftSmallint;
    case DataType::Int32: return FieldType::ftInteger;
    case DataType::Int64: return FieldType::ftLargeint;
    case DataType::Single: return FieldType::ftSingle;
    case DataType::Double: return FieldType::ftFloat;
    case DataType::BCD: return FieldType::ftBCD;
    case DataType::FmtBCD: return FieldType::ftFMTBcd;
    case DataType::Currency: return FieldType::ftCurrency;
    case DataType::Date: return FieldType::ftDate;
    case DataType::Time: return FieldType::ftTime;
    case DataType::DateTime: return FieldType::ftDateTime;
    case DataType::DateTimeStamp: return FieldType::ftTimeStamp;
    case DataType::AnsiString: return fixedLength ? FieldType::ftFixedChar : FieldType::ftString;
    case DataType::WideString: return fixedLength ? FieldType::ftFixedWideChar : FieldType::ftWideString;
    case DataType::Memo:
    case DataType::HMemo: return FieldType::ftMemo;
    case DataType::WideMemo:
    case DataType::WideHMemo: return FieldType::ftWideMemo;
    case DataType::Blob: return FieldType::ftBlob;
    case DataType::ByteString: return FieldType::ftVarBytes;
    case DataType::Guid: return FieldType::ftString;
    case DataType::Unknown: break;
    }
    return FieldType::ftUnknown;
}

ValueMapping valueMappingFor(DataType source, DataType target, bool fixedLength, bool strsTrim)
{
    const bool isString = target == DataType::AnsiString || target == DataType::WideString;
    // Checked before the equality test so that a fixed-length string mapped to itself is still
    // trimmed, e.g. AnsiString to AnsiString with both flags set gives TrimRight.
    if (isString && fixedLength && strsTrim) return ValueMapping::TrimRight;
    if (source == target) return ValueMapping::None;
    switch (target) {
    case DataType::Time: return ValueMapping::ToTime; // keeps the date (nothing is lost)
    case DataType::Date: return ValueMapping::ToDate; // keeps the time of day too
    case DataType::Int16:
    case DataType::Int32:
    case DataType::Int64: return ValueMapping::ToInteger;
    case DataType::Single:
    case DataType::Double:
    case DataType::Currency: return ValueMapping::ToFloat;
    default: return ValueMapping::None;
    }
}

void convertMappedValue(ValueMapping m, Value& v)
{
    switch (m) {
    case ValueMapping::None:
    case ValueMapping::ToTime: // date-like values are retagged inline; nothing else converts
    case ValueMapping::ToDate: return;
    case ValueMapping::ToInteger: v = Value(v.toInt64()); return;
    // Reached only for Integer values through applyValueMapping, so the value is read as a 64-bit
    // integer and then widened to double.
    case ValueMapping::ToFloat: v = Value(double(v.toInt64())); return;
    case ValueMapping::TrimRight: {
        const QString& s = v.stringRef();
        qsizetype n = s.size();
        while (n > 0 && s.at(n - 1) == ' ') --n;
        v = Value(s.left(n));
        return;
    }
    }
}

} // namespace vz::sql
