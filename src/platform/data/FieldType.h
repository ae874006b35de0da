#pragma once
// Field types with the data-access platform's names.
#include <QString>

namespace vz::data {

enum class FieldType {
    ftUnknown,
    ftString,
    ftSmallint,
    ftInteger,
    ftWord,
    ftBoolean,
    ftFloat,
    ftCurrency,
    ftBCD,
    ftDate,
    ftTime,
    ftDateTime,
    ftBytes,
    ftVarBytes,
    ftAutoInc,
    ftBlob,
    ftMemo,
    ftGraphic,
    ftFmtMemo,
    ftFixedChar,
    ftWideString,
    ftLargeint,
    ftTimeStamp,
    ftFMTBcd,
    ftFixedWideChar,
    ftWideMemo,
    ftOraBlob,
    ftOraClob,
    ftShortint,
    ftByte,
    ftExtended,
    ftLongWord,
    ftSingle,
};

QString fieldTypeName(FieldType t);               // "ftString"
FieldType fieldTypeFromName(const QString& name); // ftUnknown when not known

bool isStringType(FieldType t); // ftString, ftFixedChar, ftWideString, ftFixedWideChar
bool isIntegerType(
    FieldType t);              // ftSmallint .. ftLargeint, ftAutoInc, ftWord, ftShortint, ftByte, ftLongWord
bool isFloatType(FieldType t); // ftFloat, ftCurrency, ftBCD, ftFMTBcd, ftExtended, ftSingle
bool isDateTimeType(FieldType t); // ftDate, ftTime, ftDateTime, ftTimeStamp
bool isBlobType(FieldType t);     // ftBlob, ftMemo, ftGraphic, ftFmtMemo, ftWideMemo, ftOraBlob, ftOraClob
bool isMemoType(FieldType t);     // ftMemo, ftFmtMemo, ftWideMemo, ftOraClob

enum class FieldKind { fkData, fkCalculated, fkLookup, fkInternalCalc };

// Provider flags (bit set).
enum ProviderFlag : unsigned { pfInUpdate = 1, pfInWhere = 2, pfInKey = 4, pfHidden = 8 };

} // namespace vz::data
