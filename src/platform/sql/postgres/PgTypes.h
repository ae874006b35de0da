#pragma once
// PostgreSQL type OIDs, column descriptions and the text forms of values (both directions).
#include "platform/sql/Driver.h"

#include <QByteArray>

#include <cstdint>

namespace vz::sql::postgres::detail {

// Built-in type OIDs (stable across server versions).
namespace oid {
constexpr unsigned Bool = 16, Bytea = 17, Char = 18, Name = 19, Int8 = 20, Int2 = 21, Int4 = 23, Text = 25,
                   Oid = 26, Float4 = 700, Float8 = 701, Unknown = 705, Money = 790, Bpchar = 1042,
                   Varchar = 1043, Date = 1082, Time = 1083, Timestamp = 1114, Timestamptz = 1184,
                   Numeric = 1700;
}

// How a column's text is turned into a Value.
enum class Decode : std::uint8_t { Text, Bool, Int, Float, Numeric, Money, Date, Time, Timestamp, Bytea };

Decode decodeFor(unsigned typeOid);
ColumnInfo columnInfo(QString name, unsigned typeOid, int typmod);

// Text codec of the connection: Windows-1252 (the default) or UTF-8.
struct Codec {
    bool utf8 = false;
    QByteArray encode(QStringView s) const;
    QString decode(const char* p, qsizetype n) const;
};

// Reads one non-null column value in the server's text format into `out` (in place: a string
// cell nobody else shares keeps its buffer).
void decodeInto(Decode d, const char* p, int len, const Codec& codec, Value& out);
// The same reader as a function of its own, chosen once per column (no dispatch per cell).
using DecodeFn = void (*)(const char* p, int len, const Codec& codec, Value& out);
DecodeFn decoderFor(Decode d);

// One parameter ready for PQexecPrepared.
struct ParamSlot {
    QByteArray data;
    bool isNull = true;
    bool binary = false;
};

// Converts `v` for a parameter of type `typeOid` (as the server inferred it); `number` is the
// 1-based placeholder number used in error texts. Raises SqlError for values the type refuses.
void encodeParam(unsigned typeOid, const Value& v, int number, const Codec& codec, ParamSlot& out);

// Whether `v`, sent before the server gave its parameter a type (as its own text form,
// encodeParam with type 0), is read by every type the server may give it either as it reads the
// value typed for that type (encodeParam) or not at all (refused before the statement runs).
bool readAlikeByEveryType(const Value& v);
// Whether the server reads `sent` (the own text form of `v`) as a parameter of type `t` just as it
// reads `typed` (encodeParam of `v` for `t`).
bool readsAlike(unsigned t, const Value& v, const ParamSlot& sent, const ParamSlot& typed);

// Text forms used for parameters (exposed for tests): 'YYYY-MM-DD', 'HH:MM:SS.mmm',
// 'YYYY-MM-DD HH:MM:SS.mmm' (" BC" appended for years before 1), from ms since 30/12/1899.
QByteArray dateText(qint64 msecs);
QByteArray timeText(qint64 msecs);
QByteArray timestampText(qint64 msecs);

} // namespace vz::sql::postgres::detail
