#pragma once
// Data-type map rules of a connection and the column -> field type mapping of queries.
#include "Driver.h"
#include "platform/data/Field.h"

#include <vector>

namespace vz::sql {

struct MapRule {
    DataType source = DataType::Unknown;
    int scaleMin = -1, scaleMax = -1; // -1: no bound
    int precisionMin = -1, precisionMax = -1;
    int sizeMin = -1, sizeMax = -1;
    DataType target = DataType::Unknown;

    bool matches(const ColumnInfo& c) const;
};

// The column's data type after the first matching rule (the type itself when none matches).
DataType mapDataType(const ColumnInfo& column, const std::vector<MapRule>& rules);
// The platform's field type for a data type.
data::FieldType fieldTypeFor(DataType t, bool fixedLength = false);

// How a fetched value is turned into the field's storage after mapping.
enum class ValueMapping { None, ToTime, ToDate, ToInteger, ToFloat, TrimRight };
ValueMapping valueMappingFor(DataType source, DataType target, bool fixedLength, bool strsTrim);
// Changes `v` as `m` says (applyValueMapping). The tests run inline for every mapped value of
// every fetched row, with the date-like retagging; most values need no change and never reach
// convertMappedValue, which holds the conversions that build a new value.
void convertMappedValue(ValueMapping m, Value& v);
inline void applyValueMapping(ValueMapping m, Value& v)
{
    switch (m) {
    case ValueMapping::None: return;
    case ValueMapping::ToTime: // keeps the date (nothing is lost)
        if (v.isDateLike()) v.setDateKind(ValueType::Time);
        return;
    case ValueMapping::ToDate: // keeps the time of day too
        if (v.isDateLike()) v.setDateKind(ValueType::Date);
        return;
    case ValueMapping::ToInteger:
        if (!v.isNull() && v.type() != ValueType::Integer) convertMappedValue(m, v);
        return;
    case ValueMapping::ToFloat:
        // Exact decimals stay exact; the field reads them as doubles.
        if (v.type() == ValueType::Integer) convertMappedValue(m, v);
        return;
    case ValueMapping::TrimRight:
        if (v.type() == ValueType::String && !v.stringRef().isEmpty() && v.stringRef().back() == u' ')
            convertMappedValue(m, v);
        return;
    }
}

} // namespace vz::sql
