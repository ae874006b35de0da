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
// Inline: it runs for every mapped value of every fetched row, and mostly changes nothing.
inline void applyValueMapping(ValueMapping m, Value& v)
{
    if (v.isNull()) return;
    switch (m) {
    case ValueMapping::None: return;
    case ValueMapping::ToTime:
        if (v.isDateLike()) v = Value::timeFromMsecs(v.toMsecs());
        return;
    case ValueMapping::ToDate:
        if (v.isDateLike()) v = Value::dateFromMsecs(v.toMsecs());
        return;
    case ValueMapping::ToInteger:
        if (v.type() != ValueType::Integer) v = Value(v.toInt64());
        return;
    case ValueMapping::ToFloat:
        // Exact decimals stay exact; the field reads them as doubles.
        if (v.type() == ValueType::Integer) v = Value(double(v.toInt64()));
        return;
    case ValueMapping::TrimRight: {
        if (v.type() != ValueType::String) return;
        const QString& s = v.stringRef();
        qsizetype n = s.size();
        while (n > 0 && s.at(n - 1) == ' ') --n;
        if (n != s.size()) v = Value(s.left(n));
        return;
    }
    }
}

} // namespace vz::sql
