/*
 * Maps each FieldType to and from its name through the kNames table. It also sorts the types into
 * the families that Field and the filter code branch on. The families overlap: the four memo types
 * are also blob types, so code that treats memos as text must test isMemoType before isBlobType.
 * ftBoolean, ftBytes and ftVarBytes belong to no family and are handled by name where needed.
 */
#include "FieldType.h"

#include <array>

namespace vz::data {

namespace {
struct TypeName {
    FieldType type;
    const char* name;
};

// One entry for each of the 33 enumerators. A new FieldType needs an entry here and a larger array
// size, or fieldTypeName would report it as "ftUnknown" and fieldTypeFromName would never return
// it.
constexpr std::array<TypeName, 33> kNames{{
    {FieldType::ftUnknown, "ftUnknown"},
    {FieldType::ftString, "ftString"},
    {FieldType::ftSmallint, "ftSmallint"},
    {FieldType::ftInteger, "ftInteger"},
    {FieldType::ftWord, "ftWord"},
    {FieldType::ftBoolean, "ftBoolean"},
    {FieldType::ftFloat, "ftFloat"},
    {FieldType::ftCurrency, "ftCurrency"},
    {FieldType::ftBCD, "ftBCD"},
    {FieldType::ftDate, "ftDate"},
    {FieldType::ftTime, "ftTime"},
    {FieldType::ftDateTime, "ftDateTime"},
    {FieldType::ftBytes, "ftBytes"},
    {FieldType::ftVarBytes, "ftVarBytes"},
    {FieldType::ftAutoInc, "ftAutoInc"},
    {FieldType::ftBlob, "ftBlob"},
    {FieldType::ftMemo, "ftMemo"},
    {FieldType::ftGraphic, "ftGraphic"},
    {FieldType::ftFmtMemo, "ftFmtMemo"},
    {FieldType::ftFixedChar, "ftFixedChar"},
    {FieldType::ftWideString, "ftWideString"},
    {FieldType::ftLargeint, "ftLargeint"},
    {FieldType::ftTimeStamp, "ftTimeStamp"},
    {FieldType::ftFMTBcd, "ftFMTBcd"},
    {FieldType::ftFixedWideChar, "ftFixedWideChar"},
    {FieldType::ftWideMemo, "ftWideMemo"},
    {FieldType::ftOraBlob, "ftOraBlob"},
    {FieldType::ftOraClob, "ftOraClob"},
    {FieldType::ftShortint, "ftShortint"},
    {FieldType::ftByte, "ftByte"},
    {FieldType::ftExtended, "ftExtended"},
    {FieldType::ftLongWord, "ftLongWord"},
    {FieldType::ftSingle, "ftSingle"},
}};
} // namespace

QString fieldTypeName(FieldType t)
{
    // A linear search, since the table is small. A value missing from the table falls through to
    // "ftUnknown".
    for (const TypeName& n : kNames)
        if (n.type == t) return QString::fromLatin1(n.name);
    return QStringLiteral("ftUnknown");
}

FieldType fieldTypeFromName(const QString& name)
{
    // Surrounding blanks and letter case are ignored, so " FTSTRING " gives ftString; unknown
    // names give ftUnknown, like the ftUnknown entry itself.
    const QString s = name.trimmed();
    for (const TypeName& n : kNames)
        if (s.compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0) return n.type;
    return FieldType::ftUnknown;
}

bool isStringType(FieldType t)
{
    return t == FieldType::ftString || t == FieldType::ftFixedChar || t == FieldType::ftWideString ||
           t == FieldType::ftFixedWideChar;
}

// ftBoolean is not an integer type, so convert and formatText handle it in their own branches.
bool isIntegerType(FieldType t)
{
    switch (t) {
    case FieldType::ftSmallint:
    case FieldType::ftInteger:
    case FieldType::ftWord:
    case FieldType::ftLargeint:
    case FieldType::ftAutoInc:
    case FieldType::ftShortint:
    case FieldType::ftByte:
    case FieldType::ftLongWord: return true;
    default: return false;
    }
}

// ftCurrency belongs here, so currency values convert like floats; only Field's m_currency changes
// how they are formatted.
bool isFloatType(FieldType t)
{
    switch (t) {
    case FieldType::ftFloat:
    case FieldType::ftCurrency:
    case FieldType::ftBCD:
    case FieldType::ftFMTBcd:
    case FieldType::ftExtended:
    case FieldType::ftSingle: return true;
    default: return false;
    }
}

bool isDateTimeType(FieldType t)
{
    return t == FieldType::ftDate || t == FieldType::ftTime || t == FieldType::ftDateTime ||
           t == FieldType::ftTimeStamp;
}

// Includes the memo types; ftBytes and ftVarBytes are not blobs and are tested separately by
// callers.
bool isBlobType(FieldType t)
{
    switch (t) {
    case FieldType::ftBlob:
    case FieldType::ftMemo:
    case FieldType::ftGraphic:
    case FieldType::ftFmtMemo:
    case FieldType::ftWideMemo:
    case FieldType::ftOraBlob:
    case FieldType::ftOraClob: return true;
    default: return false;
    }
}

bool isMemoType(FieldType t)
{
    return t == FieldType::ftMemo || t == FieldType::ftFmtMemo || t == FieldType::ftWideMemo ||
           t == FieldType::ftOraClob;
}

} // namespace vz::data
