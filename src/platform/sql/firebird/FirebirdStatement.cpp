/*
 * Wraps one prepared Firebird statement of an FbConnection. The statement text is prepared inside
 * the connection's transaction, and the input and output message metadata become Slot layouts.
 * Value parameters are written into the input buffer, and each fetched row is decoded back into
 * Values, with blobs read and written on the way. Before executing in a new transaction, the
 * statement is prepared again if the schema stamp differs from the one seen at prepare time.
 * Parameters are either owned in m_values or lent as pointers for a single execution. After
 * release(), every call through conn() throws.
 */
#include "FirebirdStatement.h"

#include "FirebirdConnection.h"
#include "FirebirdNumeric.h"

#include <QDate>
#include <QTime>

#include <cstring>
#include <limits>

namespace vz::sql::firebird {

using namespace Firebird;
using detail::Status;

namespace {

constexpr qint64 kMsecsPerDay = 86400000LL;
// ISC_DATE counts days from 17/11/1858; Value counts from 30/12/1899.
constexpr qint64 kIscDateOfDateZero = 15018;
// Longest VARCHAR parameter a message can carry.
constexpr unsigned kMaxVarying = 32765;
// A text parameter declared wider than this goes in the message with the room its value needs
// (at least this much): read over the network, the rows of a cursor whose message declared a
// LIKE pattern cast to VARCHAR(8191) came many times slower than with the value's own length.
constexpr unsigned kCompactText = 256;
// Segment size for blob writes (the engine takes 16-bit lengths).
constexpr unsigned kSegment = 65535;
// Buffer of blob reads.
constexpr unsigned kLeitura = 16384;
// Character set 1 marks raw octets: CHAR and VARCHAR columns in it are read and written as bytes,
// never passed through the codec.
constexpr unsigned kCharsetOctets = 1;

inline qint64 floorDiv(qint64 a, qint64 b)
{
    qint64 q = a / b;
    // Floors instead of truncating toward zero. floorDiv(-1, 86400000) is -1, so an instant just
    // before the Value epoch belongs to the day before it.
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// A Value's milliseconds since 30/12/1899 as the server's date and timestamp.
inline ISC_DATE iscDate(qint64 ms)
{
    // ms = 0 gives 15018, the server's number for the Value epoch, and ms = -1 gives 15017.
    return ISC_DATE(floorDiv(ms, kMsecsPerDay) + kIscDateOfDateZero);
}
inline ISC_TIMESTAMP iscTimestamp(qint64 ms)
{
    const qint64 days = floorDiv(ms, kMsecsPerDay);
    ISC_TIMESTAMP ts;
    ts.timestamp_date = ISC_DATE(days + kIscDateOfDateZero);
    // The time of day is stored in ten-thousandths of a second: 1.5 s after midnight is 1500 ms,
    // stored as 15000.
    ts.timestamp_time = ISC_TIME((ms - days * kMsecsPerDay) * 10);
    return ts;
}

template <typename T>
inline T load(const unsigned char* p)
{
    T v;
    // memcpy lets any message offset be used whatever its alignment for T, without breaking
    // aliasing rules.
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename T>
inline void store(unsigned char* p, T v)
{
    std::memcpy(p, &v, sizeof v);
}

// Turns a column's byte length into characters for ColumnInfo::size: a VARCHAR of 40 bytes in set
// 4 reports 10. A set that is not listed counts one byte per character.
int bytesPerChar(unsigned charset)
{
    switch (charset) {
    case 3: return 3; // UNICODE_FSS
    case 4:
    case 69: return 4; // UTF8, GB18030
    case 5:
    case 6:
    case 44:
    case 56:
    case 57:
    case 67:
    case 68: return 2; // double-byte sets
    default: return 1;
    }
}

QString typeText(ValueType t)
{
    // Names a Value type inside parameter error messages.
    switch (t) {
    case ValueType::Null: return QStringLiteral("Null");
    case ValueType::Boolean: return QStringLiteral("Boolean");
    case ValueType::Integer: return QStringLiteral("Integer");
    case ValueType::Float: return QStringLiteral("Float");
    case ValueType::Decimal: return QStringLiteral("Decimal");
    case ValueType::String: return QStringLiteral("String");
    case ValueType::Date: return QStringLiteral("Date");
    case ValueType::Time: return QStringLiteral("Time");
    case ValueType::DateTime: return QStringLiteral("DateTime");
    case ValueType::Bytes: return QStringLiteral("Bytes");
    }
    return QStringLiteral("?");
}

// Text of a non-text value sent to a text parameter: "." as decimal point and ISO dates, so the
// server can cast it back.
QString paramText(const Value& v)
{
    switch (v.type()) {
    case ValueType::String: return v.stringRef();
    case ValueType::Boolean: return v.toString();
    default: return v.toSqlText();
    }
}

// "yyyy-MM-dd[( |T)HH:mm[:ss[.zzz]]]"; false when the text is not in that form.
bool isoMsecs(const QString& text, qint64& out)
{
    const QString s = text.trimmed();
    // A quick shape test: at least ten characters, with '-' at positions 4 and 7. Other date forms
    // fail here and are left to Value's own conversion.
    if (s.size() < 10 || s[4] != QLatin1Char('-') || s[7] != QLatin1Char('-')) return false;
    const QDate d = QDate::fromString(s.left(10), Qt::ISODate);
    if (!d.isValid()) return false;
    // Days from the Value epoch times the milliseconds of a day, so a date alone stands for its
    // midnight.
    qint64 ms = QDate(1899, 12, 30).daysTo(d) * kMsecsPerDay;
    QString rest = s.mid(10).trimmed();
    // Either separator is accepted: a blank disappeared with trimmed(), and a leading 'T' is
    // removed here.
    if (rest.startsWith(QLatin1Char('T'))) rest.remove(0, 1);
    if (!rest.isEmpty()) {
        // Qt::ISODateWithMs takes HH:mm, HH:mm:ss and HH:mm:ss.zzz. Any other rest makes the whole
        // text fail.
        const QTime t = QTime::fromString(rest, Qt::ISODateWithMs);
        if (!t.isValid()) return false;
        ms += t.msecsSinceStartOfDay();
    }
    out = ms;
    return true;
}

} // namespace

// --- life cycle ------------------------------------------------------------------------------

FbStatement::FbStatement(FbConnection* conn, const QString& sql)
    : m_conn(conn), m_text(conn->codec().encode(sql))
{
    // The text is only searched, not parsed. m_retaining is read only when the prepared statement
    // turns out to be a COMMIT or ROLLBACK.
    m_retaining = sql.contains(QLatin1String("RETAIN"), Qt::CaseInsensitive);
    prepareText();
    // The connection keeps a list of its statements; the destructor takes this one out again.
    conn->attachStatement(this);
}

void FbStatement::prepareText()
{
    FbConnection* conn = m_conn;
    ITransaction* tra = conn->ensureTransaction(); // the engine prepares inside a transaction
    // The transaction this preparation belongs to. execute compares it with the connection's
    // current number to decide when checkSchema must run.
    m_checkedIn = conn->transactionNumber();
    // Taken before preparing, and only if this transaction already read the stamp. A later stamp
    // that differs then shows DDL after the columns this prepare may have seen.
    const FbConnection::SchemaStamp* stamp = conn->stampOfThisTransaction();
    m_stampKnown = stamp != nullptr;
    if (stamp) m_stamp = *stamp;
    Status& st = conn->status();
    st.clear();
    // SQL dialect 3. PREPARE_PREFETCH_METADATA asks for the statement's metadata together with the
    // prepare.
    m_stmt = conn->attachment()->prepare(st.get(), tra, unsigned(m_text.size()), m_text.constData(), 3,
                                         IStatement::PREPARE_PREFETCH_METADATA);
    if (st.failed()) {
        // Left null so that freeServerObjects and later calls never touch a statement that does
        // not exist.
        m_stmt = nullptr;
        conn->raise();
    }
    try {
        m_stmtType = m_stmt->getType(st.get());
        m_hasCursor = (m_stmt->getFlags(st.get()) & IStatement::FLAG_HAS_CURSOR) != 0;
        if (st.failed()) conn->raise();
        buildInput();

        m_outMeta = m_stmt->getOutputMetadata(st.get());
        if (st.failed()) conn->raise();
        readLayout(m_outMeta, m_out, false);
        m_outBuf.resize(m_outMeta->getMessageLength(st.get()));
        if (st.failed()) conn->raise();
    } catch (...) {
        // Any failure after a successful prepare frees the statement and its metadata before
        // rethrowing, so no half-built layout stays behind.
        freeServerObjects();
        throw;
    }
}

// Runs from execute when the transaction changed or no statement is held. The connection reads the
// stamp at most once per transaction.
void FbStatement::checkSchema(FbConnection& c)
{
    if (m_stmt) {
        const FbConnection::SchemaStamp& now = c.schemaStamp();
        if (m_stampKnown && now == m_stamp) {
            m_checkedIn = c.transactionNumber();
            return;
        }
    }
    // Prepared again; the parameter values given (and those lent to this execution) stay.
    std::vector<Value> values = std::move(m_values);
    std::vector<const Value*> lent = std::move(m_lent);
    // m_values and m_lent were moved out first because buildInput, run by prepareText, resets
    // m_values to nulls and clears m_lent.
    freeServerObjects();
    m_out.clear();
    m_columns.clear();
    try {
        prepareText();
    } catch (...) {
        // On failure the old values come back and m_stmt stays null, so the next execute tries to
        // prepare again.
        m_values = std::move(values);
        m_lent = std::move(lent);
        throw;
    }
    // Given values survive only if the new statement has the same number of parameters, and lent
    // pointers only if they still fit. Otherwise the nulls from buildInput remain.
    if (values.size() == m_values.size()) m_values = std::move(values);
    if (lent.size() <= m_values.size()) m_lent = std::move(lent);
}

FbStatement::~FbStatement()
{
    // m_conn is null once release() has run, and then there is nothing left to detach or free.
    if (m_conn) {
        m_conn->detachStatement(this);
        release();
    }
}

// Frees everything held on the server and drops the connection; from then on conn() throws a
// Connection error.
void FbStatement::release()
{
    freeServerObjects();
    m_conn = nullptr;
}

void FbStatement::freeServerObjects()
{
    // A private Status, so cleanup never overwrites the connection's error. Each close or free
    // releases the interface on success; on failure only the interface is released.
    Status st;
    // The result set goes before the statement it was opened from.
    if (m_rs) {
        m_rs->close(st.get());
        if (st.failed()) m_rs->release();
        m_rs = nullptr;
        st.clear();
    }
    if (m_inBuilder) {
        m_inBuilder->release();
        m_inBuilder = nullptr;
    }
    if (m_inMeta) {
        m_inMeta->release();
        m_inMeta = nullptr;
    }
    if (m_outMeta) {
        m_outMeta->release();
        m_outMeta = nullptr;
    }
    if (m_stmt) {
        m_stmt->free(st.get()); // releases the interface on success
        if (st.failed()) m_stmt->release();
        m_stmt = nullptr;
    }
    // A singleton row waiting in m_outBuf belonged to the freed statement.
    m_singletonPending = false;
}

FbConnection& FbStatement::conn() const
{
    if (!m_conn)
        throw SqlError(
            QStringLiteral("O comando não pode ser usado: a conexão com o banco de dados foi fechada."),
            SqlError::Kind::Connection);
    return *m_conn;
}

// --- metadata --------------------------------------------------------------------------------

void FbStatement::readLayout(IMessageMetadata* meta, std::vector<Slot>& layout, bool input)
{
    // The getters below leave their errors in the connection's status, which is checked once after
    // the loop.
    Status& st = m_conn->status();
    st.clear();
    const unsigned n = meta->getCount(st.get());
    layout.assign(n, Slot{});
    if (!input) m_columns.assign(n, ColumnInfo{});
    for (unsigned i = 0; i < n; ++i) {
        Slot& s = layout[i];
        // The low bit of a Firebird SQL type flags a nullable value; clearing it leaves the plain
        // type.
        s.type = meta->getType(st.get(), i) & ~1u;
        const int subType = meta->getSubType(st.get(), i);
        s.length = meta->getLength(st.get(), i);
        // Firebird reports decimals with a negative scale: NUMERIC(9,2) gives -2, kept here as 2.
        // A positive server scale is clamped to 0 below.
        s.scale = -meta->getScale(st.get(), i);
        const unsigned charset = meta->getCharSet(st.get(), i);
        s.offset = meta->getOffset(st.get(), i);
        s.nullOffset = meta->getNullOffset(st.get(), i);
        if (s.scale < 0) s.scale = 0;
        switch (s.type) {
        case SQL_TEXT: s.kind = charset == kCharsetOctets ? Kind::TextBytes : Kind::Text; break;
        case SQL_VARYING: s.kind = charset == kCharsetOctets ? Kind::VaryingBytes : Kind::Varying; break;
        case SQL_SHORT: s.kind = Kind::Short; break;
        case SQL_LONG: s.kind = Kind::Long; break;
        case SQL_INT64: s.kind = Kind::Int64; break;
        case SQL_FLOAT: s.kind = Kind::Float; break;
        case SQL_DOUBLE:
        case SQL_D_FLOAT: s.kind = Kind::Double; break;
        case SQL_TYPE_DATE: s.kind = Kind::Date; break;
        case SQL_TYPE_TIME: s.kind = Kind::Time; break;
        case SQL_TIMESTAMP: s.kind = Kind::Timestamp; break;
        // Sub-type 1 is text, decoded through the codec; every other sub-type is read as bytes.
        case SQL_BLOB: s.kind = subType == 1 ? Kind::TextBlob : Kind::BinaryBlob; break;
        case SQL_BOOLEAN: s.kind = Kind::Boolean; break;
        case SQL_NULL: s.kind = Kind::Null; break;
        default: s.kind = Kind::Unsupported; break;
        }
        // Input layouts need no ColumnInfo, so they stop once the kind is known.
        if (input) continue;

        ColumnInfo& c = m_columns[i];
        const char* alias = meta->getAlias(st.get(), i);
        c.name = alias ? m_conn->codec().decode(alias, qsizetype(std::strlen(alias))) : QString();
        c.nullable = meta->isNullable(st.get(), i);
        switch (s.kind) {
        case Kind::Text:
            c.type = DataType::AnsiString;
            c.fixedLength = true;
            // Sizes are in characters for text kinds and in bytes for octet kinds.
            c.size = int(s.length) / bytesPerChar(charset);
            break;
        case Kind::Varying:
            c.type = DataType::AnsiString;
            c.size = int(s.length) / bytesPerChar(charset);
            break;
        case Kind::TextBytes:
            c.type = DataType::ByteString;
            c.fixedLength = true;
            c.size = int(s.length);
            break;
        case Kind::VaryingBytes:
            c.type = DataType::ByteString;
            c.size = int(s.length);
            break;
        case Kind::Short:
        case Kind::Long:
        case Kind::Int64:
            if (s.scale == 0) {
                c.type = s.kind == Kind::Short  ? DataType::Int16
                         : s.kind == Kind::Long ? DataType::Int32
                                                : DataType::Int64;
            } else {
                // Precision follows the storage: 4, 9 or 18 digits. NUMERIC(15,2) in an INT64
                // gives precision 18, scale 2 and BCD; a scale of 6 gives FmtBCD.
                c.precision = s.kind == Kind::Short ? 4 : s.kind == Kind::Long ? 9 : 18;
                c.scale = s.scale;
                c.type = (c.precision <= 18 && c.scale <= 4) ? DataType::BCD : DataType::FmtBCD;
            }
            break;
        case Kind::Float: c.type = DataType::Single; break;
        case Kind::Double: c.type = DataType::Double; break;
        case Kind::Date: c.type = DataType::Date; break;
        case Kind::Time: c.type = DataType::Time; break;
        case Kind::Timestamp: c.type = DataType::DateTimeStamp; break;
        case Kind::TextBlob: c.type = DataType::Memo; break;
        case Kind::BinaryBlob: c.type = DataType::Blob; break;
        case Kind::Boolean: c.type = DataType::Boolean; break;
        case Kind::Null:
        case Kind::Unsupported: c.type = DataType::Unknown; break;
        }
    }
    if (st.failed()) m_conn->raise();
}

void FbStatement::buildInput()
{
    Status& st = m_conn->status();
    st.clear();
    IMessageMetadata* meta = m_stmt->getInputMetadata(st.get());
    if (st.failed()) m_conn->raise();
    m_inMeta = meta;
    const unsigned n = meta->getCount(st.get());
    bool anyText = false;
    // This loop only looks for text parameters, and it stops at the first failing getter.
    for (unsigned i = 0; i < n && !st.failed(); ++i) {
        const unsigned t = meta->getType(st.get(), i) & ~1u;
        anyText = anyText || t == SQL_TEXT || t == SQL_VARYING;
    }
    if (st.failed()) m_conn->raise();
    if (anyText) {
        // Text goes as VARCHAR: no padding, and a longer value widens the parameter so that the
        // server itself judges truncation (trailing blanks are accepted there).
        m_inBuilder = meta->getBuilder(st.get());
        if (st.failed()) m_conn->raise();
        for (unsigned i = 0; i < n; ++i) {
            const unsigned t = meta->getType(st.get(), i) & ~1u;
            // CHAR becomes VARCHAR of the same length. The builder stays in m_inBuilder so
            // resizeText can change lengths later.
            if (t == SQL_TEXT) m_inBuilder->setType(st.get(), i, SQL_VARYING);
        }
        IMessageMetadata* built = m_inBuilder->getMetadata(st.get());
        if (st.failed()) m_conn->raise();
        // The built metadata replaces the original, which is released. Without text parameters no
        // builder exists and m_textParams stays empty, so resizeText is never reached.
        m_inMeta = built;
        meta->release();
    }
    readLayout(m_inMeta, m_in, true);
    m_inBuf.resize(m_inMeta->getMessageLength(st.get()));
    if (st.failed()) m_conn->raise();
    // Fresh null values, one per parameter; anything lent for an earlier layout is dropped.
    m_values.assign(n, Value());
    m_lent.clear();
    m_textParams.clear();
    // Lists the VARCHAR parameters, former CHARs included, whose lengths marshal may change.
    for (unsigned i = 0; i < n; ++i)
        if (m_in[i].kind == Kind::Varying || m_in[i].kind == Kind::VaryingBytes) m_textParams.push_back(i);
}

void FbStatement::resizeText(const std::vector<unsigned>& lengths)
{
    Status& st = m_conn->status();
    st.clear();
    // A zero entry means the parameter keeps its length.
    for (unsigned i : m_textParams)
        if (lengths[i] != 0 && lengths[i] != m_in[i].length) m_inBuilder->setLength(st.get(), i, lengths[i]);
    IMessageMetadata* built = m_inBuilder->getMetadata(st.get());
    if (st.failed()) m_conn->raise();
    m_inMeta->release();
    m_inMeta = built;
    // Offsets move when a length changes, so the layout and buffer size are read again from the
    // new metadata.
    readLayout(m_inMeta, m_in, true);
    m_inBuf.resize(m_inMeta->getMessageLength(st.get()));
    if (st.failed()) m_conn->raise();
}

// --- parameters ----------------------------------------------------------------------------------

void FbStatement::setParam(int index, const Value& value)
{
    // Indexes are zero-based; the message counts from 1.
    if (index < 0 || index >= int(m_values.size()))
        throw SqlError(QStringLiteral("Parâmetro %1 inexistente: o comando tem %2 parâmetro(s).")
                           .arg(index + 1)
                           .arg(m_values.size()));
    // Lent values are copied into m_values first, so the other parameters keep their values once
    // the lent pointers are dropped.
    keepLent();
    m_values[size_t(index)] = value;
}

void FbStatement::setParamsFrom(const Value* const* values, int n)
{
    // With more values than parameters, setParam on the last index throws the usual error.
    if (n > int(m_values.size())) setParam(n - 1, *values[n - 1]); // raises
    // Only the pointers are kept, so they must stay valid until execute, which clears them when it
    // returns or throws. A negative n lends none.
    m_lent.assign(values, values + std::max(n, 0));
}

void FbStatement::keepLent()
{
    // m_lent never has more entries than m_values: setParamsFrom throws first, and checkSchema
    // keeps lent pointers only when they fit.
    for (std::size_t i = 0; i < m_lent.size(); ++i) m_values[i] = *m_lent[i];
    m_lent.clear();
}

void FbStatement::paramError(unsigned i, const QString& what, bool outOfRange) const
{
    throw SqlError::paramValue(int(i), QStringLiteral("Parâmetro %1: %2").arg(i + 1).arg(what), outOfRange);
}

void FbStatement::marshal(ITransaction* tra)
{
    if (!m_textParams.empty()) {
        bool resize = false;
        std::vector<unsigned> lengths;
        // Bytes each text parameter needs: the codec's upper bound for strings, the raw size for
        // bytes, and the character count of paramText for other values.
        for (unsigned i : m_textParams) {
            const Value& v = paramValue(i);
            qsizetype need = 0;
            switch (v.type()) {
            case ValueType::Null: break;
            case ValueType::String: need = m_conn->codec().maxEncodedSize(v.stringRef()); break;
            case ValueType::Bytes: need = v.bytesRef().size(); break;
            default: need = paramText(v).size(); break;
            }
            const unsigned length = m_in[i].length;
            unsigned wanted = length;
            // Grows a parameter that is too short, capped at kMaxVarying: a VARCHAR(10) given 25
            // bytes becomes 25. Shrinks one wider than kCompactText given a value under half its
            // length, never below kCompactText: VARCHAR(8191) with a 10-byte value becomes 256. At
            // 256 the shrink test no longer holds, so later short values leave it there.
            if (qsizetype(length) < need && length < kMaxVarying)
                wanted = unsigned(std::min<qsizetype>(need, kMaxVarying));
            else if (length > kCompactText && 2 * need < qsizetype(length)) // not again for each value
                wanted = unsigned(std::max<qsizetype>(need, kCompactText));
            if (wanted != length) {
                if (!resize) {
                    // The length list is built only once some parameter changes, and its zeros
                    // mean unchanged.
                    lengths.assign(m_in.size(), 0);
                    resize = true;
                }
                lengths[i] = wanted;
            }
        }
        if (resize) resizeText(lengths);
    }
    // Values are written only after the layout is final, since a resize moves the offsets.
    for (unsigned i = 0; i < m_in.size(); ++i) writeParam(i, paramValue(i), tra);
}

void FbStatement::writeParam(unsigned i, const Value& v, ITransaction* tra)
{
    // The common pairs of parameter and value types, written without conversions.
    const Slot& s = m_in[i];
    unsigned char* buf = m_inBuf.data();
    unsigned char* dst = buf + s.offset;
    const ValueType t = v.type();
    // Each fast path writes the null flag and the data itself. Any other pair, a null value
    // included, goes on to writeConverted, which converts or raises.
    switch (s.kind) {
    case Kind::Varying:
        // maxEncodedSize is an upper bound, so encodeInto cannot write past the slot. The two
        // bytes before the text hold its length.
        if (t == ValueType::String && m_conn->codec().maxEncodedSize(v.stringRef()) <= qsizetype(s.length)) {
            store<short>(buf + s.nullOffset, 0);
            const qsizetype n = m_conn->codec().encodeInto(v.stringRef(), reinterpret_cast<char*>(dst + 2));
            store<unsigned short>(dst, static_cast<unsigned short>(n));
            return;
        }
        break;
    case Kind::Long:
        if (t == ValueType::Integer && s.scale == 0) {
            const qint64 x = v.decimalUnscaled();
            // An integer outside 32 bits leaves the fast path, and writeConverted then raises the
            // range error.
            if (x < std::numeric_limits<ISC_LONG>::min() || x > std::numeric_limits<ISC_LONG>::max()) break;
            store<short>(buf + s.nullOffset, 0);
            store<ISC_LONG>(dst, ISC_LONG(x));
            return;
        }
        break;
    case Kind::Int64:
        // Stored as is only when the scales match; otherwise writeConverted rescales with
        // rounding.
        if ((t == ValueType::Integer || t == ValueType::Decimal) && v.decimalScale() == s.scale) {
            store<short>(buf + s.nullOffset, 0);
            store<ISC_INT64>(dst, v.decimalUnscaled());
            return;
        }
        break;
    case Kind::Date:
        if (v.isDateLike()) {
            store<short>(buf + s.nullOffset, 0);
            store<ISC_DATE>(dst, iscDate(v.toMsecs()));
            return;
        }
        break;
    case Kind::Timestamp:
        if (v.isDateLike()) {
            store<short>(buf + s.nullOffset, 0);
            store<ISC_TIMESTAMP>(dst, iscTimestamp(v.toMsecs()));
            return;
        }
        break;
    default: break;
    }
    writeConverted(i, v, tra);
}

namespace {

QString badTypeText(const Value& v)
{
    return QStringLiteral("um valor do tipo %1 não pode ser convertido para o tipo do parâmetro.")
        .arg(typeText(v.type()));
}

} // namespace

// Integer 7 at scale 2 gives 700, and Decimal 1.235 (1235, scale 3) at scale 2 gives 124. Floats
// and dates go through their shortest decimal text. Text that is not a number raises its own
// message, and any Overflow raises a range error.
qint64 FbStatement::scaledParam(unsigned i, const Value& v, int scale) const
{
    qint64 out = 0;
    NumberStatus r = NumberStatus::Ok;
    switch (v.type()) {
    case ValueType::Integer: r = rescale(v.decimalUnscaled(), 0, scale, out); break;
    case ValueType::Decimal: r = rescale(v.decimalUnscaled(), v.decimalScale(), scale, out); break;
    case ValueType::Boolean: r = rescale(v.toBool() ? 1 : 0, 0, scale, out); break; // flags: 1/0
    case ValueType::Float:
    case ValueType::Date:
    case ValueType::Time:
    case ValueType::DateTime: r = scaledFromDouble(v.toDouble(), scale, out); break;
    case ValueType::String:
        r = scaledFromText(v.stringRef(), scale, out);
        if (r == NumberStatus::Invalid)
            paramError(i, QStringLiteral("'%1' não é um valor numérico válido.").arg(v.stringRef()));
        break;
    default: paramError(i, badTypeText(v));
    }
    if (r != NumberStatus::Ok) rangeError(i, v);
    return out;
}

qint64 FbStatement::scaledParamWithin(unsigned i, const Value& v, int scale, qint64 lowest,
                                      qint64 highest) const
{
    const qint64 x = scaledParam(i, v, scale);
    // The bounds apply to the unscaled value: a SMALLINT slot with scale 2 accepts 327.67 but not
    // 327.68.
    if (x < lowest || x > highest) rangeError(i, v);
    return x;
}

void FbStatement::rangeError(unsigned i, const Value& v) const
{
    paramError(i, QStringLiteral("o valor %1 está fora do intervalo do parâmetro.").arg(paramText(v)), true);
}

double FbStatement::realParam(unsigned i, const Value& v) const
{
    switch (v.type()) {
    case ValueType::Float: return v.toDouble();
    // Text may use '.' or ',' as its decimal point.
    case ValueType::String: {
        double d = 0;
        if (!doubleFromText(v.stringRef(), d))
            paramError(i, QStringLiteral("'%1' não é um valor numérico válido.").arg(v.stringRef()));
        return d;
    }
    case ValueType::Boolean: return v.toBool() ? 1.0 : 0.0;
    case ValueType::Bytes: paramError(i, badTypeText(v));
    default: return v.toDouble();
    }
}

qint64 FbStatement::msecsParam(unsigned i, const Value& v) const
{
    switch (v.type()) {
    case ValueType::Date:
    case ValueType::Time:
    case ValueType::DateTime:
    case ValueType::Integer:
    case ValueType::Float:
    case ValueType::Decimal: return v.toMsecs();
    // ISO text is tried first. Other text goes to Value's own conversion, and a failure there
    // becomes a parameter error.
    case ValueType::String: {
        qint64 ms = 0;
        if (isoMsecs(v.stringRef(), ms)) return ms;
        try {
            return v.toMsecs();
        } catch (const vz::Exception&) {
            paramError(i, QStringLiteral("'%1' não é uma data ou hora válida.").arg(v.stringRef()));
        }
    }
        [[fallthrough]];
    default: paramError(i, badTypeText(v));
    }
}

QByteArray FbStatement::bytesParam(const Value& v) const
{
    const detail::TextCodec& codec = m_conn->codec();
    // Feeds both VARCHAR and blob parameters, so a number sent to a text blob arrives as its text
    // with '.' as decimal point.
    if (v.type() == ValueType::Bytes) return v.bytesRef();
    if (v.type() == ValueType::String) return codec.encode(v.stringRef());
    return codec.encode(paramText(v));
}

void FbStatement::writeVarying(unsigned i, const Value& v, const Slot& s, unsigned char* dst)
{
    const detail::TextCodec& codec = m_conn->codec();
    qsizetype n = 0;
    // A string that surely fits is encoded straight into the slot. Anything else is encoded into a
    // buffer first, so its real size can be checked against the slot.
    if (v.type() == ValueType::String && codec.maxEncodedSize(v.stringRef()) <= qsizetype(s.length)) {
        n = codec.encodeInto(v.stringRef(), reinterpret_cast<char*>(dst + 2));
    } else {
        const QByteArray b = bytesParam(v);
        if (b.size() > qsizetype(s.length))
            paramError(i, QStringLiteral("um texto de %1 bytes excede o limite de %2 bytes de um parâmetro.")
                              .arg(b.size())
                              .arg(s.length));
        n = b.size();
        if (n) std::memcpy(dst + 2, b.constData(), size_t(n));
    }
    store<unsigned short>(dst, static_cast<unsigned short>(n));
}

void FbStatement::writeConverted(unsigned i, const Value& v, ITransaction* tra)
{
    const Slot& s = m_in[i];
    unsigned char* buf = m_inBuf.data();
    // The null flag is written for every value; a null needs nothing more.
    store<short>(buf + s.nullOffset, v.isNull() ? short(-1) : short(0));
    if (v.isNull()) return;
    unsigned char* dst = buf + s.offset;

    switch (s.kind) {
    case Kind::Varying:
    case Kind::VaryingBytes: writeVarying(i, v, s, dst); break;
    case Kind::Short:
        store<short>(dst, short(scaledParamWithin(i, v, s.scale, std::numeric_limits<short>::min(),
                                                  std::numeric_limits<short>::max())));
        break;
    case Kind::Long:
        store<ISC_LONG>(dst, ISC_LONG(scaledParamWithin(i, v, s.scale, std::numeric_limits<ISC_LONG>::min(),
                                                        std::numeric_limits<ISC_LONG>::max())));
        break;
    case Kind::Int64: store<ISC_INT64>(dst, scaledParam(i, v, s.scale)); break;
    case Kind::Float: store<float>(dst, float(realParam(i, v))); break;
    case Kind::Double: store<double>(dst, realParam(i, v)); break;
    case Kind::Date: store<ISC_DATE>(dst, iscDate(msecsParam(i, v))); break;
    case Kind::Time: {
        const qint64 ms = msecsParam(i, v);
        // Only the time of day is kept, floored, so -1 ms becomes 86399999 ms, stored as
        // 863999990.
        store<ISC_TIME>(dst, ISC_TIME((ms - floorDiv(ms, kMsecsPerDay) * kMsecsPerDay) * 10));
        break;
    }
    case Kind::Timestamp: store<ISC_TIMESTAMP>(dst, iscTimestamp(msecsParam(i, v))); break;
    case Kind::Boolean: {
        bool b = false;
        try {
            b = v.toBool();
        } catch (const vz::Exception&) {
            paramError(i, QStringLiteral("'%1' não é um valor booleano válido.").arg(paramText(v)));
        }
        store<FB_BOOLEAN>(dst, b ? FB_TRUE : FB_FALSE);
        break;
    }
    case Kind::TextBlob:
    // Each blob parameter gets a new blob in the execution's transaction, and the slot receives
    // its id.
    case Kind::BinaryBlob: writeBlob(s, bytesParam(v), tra, dst); break;
    case Kind::Null: break; // only the null flag matters
    case Kind::Text:
    case Kind::TextBytes:
    case Kind::Unsupported:
        // Kinds with no writer raise with the server's type number.
        paramError(i, QStringLiteral("tipo de parâmetro não suportado (%1).").arg(s.type));
    }
}

void FbStatement::writeBlob(const Slot&, const QByteArray& bytes, ITransaction* tra, unsigned char* dst)
{
    Status& st = m_conn->status();
    st.clear();
    ISC_QUAD id;
    IBlob* blob = m_conn->attachment()->createBlob(st.get(), tra, &id, 0, nullptr);
    if (st.failed()) m_conn->raise();
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0 && !st.failed()) {
        // Segments of at most 65535 bytes: 150000 bytes go as 65535, 65535 and 18930. Empty bytes
        // still create an empty blob.
        const unsigned n = unsigned(std::min<qsizetype>(left, kSegment));
        blob->putSegment(st.get(), n, p);
        p += n;
        left -= n;
    }
    if (!st.failed()) blob->close(st.get()); // releases the interface on success
    if (st.failed()) {
        // The error is built before cancel, which reports into its own status. The interface is
        // released only if cancel fails.
        const SqlError error = detail::makeError(st, m_conn);
        Status quiet;
        blob->cancel(quiet.get());
        if (quiet.failed()) blob->release();
        throw error;
    }
    store<ISC_QUAD>(dst, id);
}

// --- execution -------------------------------------------------------------------------------------

void FbStatement::execute()
{
    // Lent values serve this execution only, whatever happens to it.
    struct GiveBack {
        // Clears m_lent when execute returns or throws, so lent pointers never outlive the call
        // that received them.
        std::vector<const Value*>& lent;
        ~GiveBack() { lent.clear(); }
    } giveBack{m_lent};
    FbConnection& c = conn();
    // A cursor or singleton row left from an earlier execution is dropped first.
    closeCursor();
    // -1 makes rowsAffected ask the server.
    m_rowsAffected = -1;
    m_executed = true;
    switch (m_stmtType) {
    // COMMIT and ROLLBACK are not run on the prepared statement: the connection's own calls end
    // the transaction or keep it retained.
    case isc_info_sql_stmt_commit:
        m_rowsAffected = 0;
        if (m_retaining) c.commitRetaining();
        else c.commit();
        return;
    case isc_info_sql_stmt_rollback:
        m_rowsAffected = 0;
        if (m_retaining) c.rollbackRetaining();
        else c.rollback();
        return;
    case isc_info_sql_stmt_start_trans:
        throw SqlError(
            QStringLiteral("SET TRANSACTION não é aceito aqui: a conexão inicia a sua própria transação."),
            SqlError::Kind::Unsupported);
    default: break;
    }
    ITransaction* tra = c.ensureTransaction();
    // The schema is checked once per transaction, and also whenever an earlier re-prepare failed
    // and left no statement.
    if (m_checkedIn != c.transactionNumber() || !m_stmt) checkSchema(c);
    const bool hasInput = !m_in.empty();
    if (hasInput) marshal(tra);
    Status& st = c.status();
    st.clear();
    // A statement without parameters passes null metadata and a null buffer.
    IMessageMetadata* inMeta = hasInput ? m_inMeta : nullptr;
    void* inBuf = hasInput ? m_inBuf.data() : nullptr;
    if (m_hasCursor) {
        IResultSet* rs = m_stmt->openCursor(st.get(), tra, inMeta, inBuf, m_outMeta, 0);
        if (st.failed()) c.raise();
        m_rs = rs;
    } else {
        const bool hasOutput = !m_out.empty();
        // Without a cursor, at most one row comes back, straight into m_outBuf; the first fetch
        // then hands it out.
        m_stmt->execute(st.get(), tra, inMeta, inBuf, hasOutput ? m_outMeta : nullptr,
                        hasOutput ? m_outBuf.data() : nullptr);
        if (st.failed()) c.raise();
        m_singletonPending = hasOutput;
    }
}

bool FbStatement::fetch(std::vector<Value>& row)
{
    if (!fetchNext()) return false;
    // fetch sizes the row itself; fetchInto expects room for one Value per output column.
    row.resize(m_out.size());
    decodeRow(row.data());
    return true;
}

bool FbStatement::fetchInto(Value* row)
{
    if (!fetchNext()) return false;
    decodeRow(row);
    return true;
}

bool FbStatement::fetchNext()
{
    // The singleton row is handed out once; the next call falls through and returns false.
    if (m_singletonPending) {
        m_singletonPending = false;
        return true;
    }
    // No cursor: either none was opened or it was closed at the end of the rows.
    if (!m_rs) return false;
    Status& st = m_conn->status();
    st.clear();
    const int r = m_rs->fetchNext(st.get(), m_outBuf.data());
    // The status first: a call cut short by an engine shutdown reports its error with a result
    // of 0, the value of RESULT_OK (taken for a row, the same row would be read forever).
    if (st.failed()) {
        // The error is taken from the status before the cursor is closed.
        const SqlError error = detail::makeError(st, m_conn);
        closeCursor();
        throw error;
    }
    if (r == IStatus::RESULT_OK) return true;
    closeCursor(); // end of the rows: free the server cursor now
    return false;
}

void FbStatement::closeCursor()
{
    // Unlike closeServerCursor, this also forgets a pending singleton row.
    m_singletonPending = false;
    closeServerCursor();
}

void FbStatement::closeServerCursor()
{
    if (!m_rs) return;
    Status st;
    m_rs->close(st.get()); // releases the interface on success
    if (st.failed()) m_rs->release();
    m_rs = nullptr;
}

qint64 FbStatement::rowsAffected() const
{
    if (m_rowsAffected >= 0) return m_rowsAffected;
    // Before any execution, or after release, the count is 0; a failing server call also gives 0.
    if (!m_executed || !m_stmt || !m_conn) return 0;
    Status& st = m_conn->status();
    st.clear();
    const ISC_UINT64 n = m_stmt->getAffectedRecords(st.get());
    const qint64 result = st.failed() ? 0 : qint64(n);
    // A cursor's count grows while it is read; anything else is final.
    if (!m_hasCursor) m_rowsAffected = result;
    return result;
}

// --- fetching ----------------------------------------------------------------------------------

namespace {

// An exact number with `scale` decimals (an integer without); scales over 18 raise as Value does.
inline void assignScaled(Value& out, qint64 x, int scale)
{
    if (scale == 0) out.assign(ValueType::Integer, x);
    else if (scale <= 18) out.assign(ValueType::Decimal, x, scale);
    else out = Value::decimal(x, scale);
}

} // namespace

void FbStatement::decodeRow(Value* row)
{
    const unsigned char* buf = m_outBuf.data();
    const size_t n = m_out.size();
    const detail::TextCodec& codec = m_conn->codec();
    for (size_t i = 0; i < n; ++i) {
        const Slot& s = m_out[i];
        Value& out = row[i];
        // Any nonzero null indicator means NULL.
        if (load<short>(buf + s.nullOffset)) {
            out.assign(ValueType::Null, 0);
            continue;
        }
        const unsigned char* p = buf + s.offset;
        switch (s.kind) {
        // CHAR is decoded at its full declared length, trailing padding included.
        case Kind::Text: out.assign(codec.decode(reinterpret_cast<const char*>(p), s.length)); break;
        case Kind::Varying:
            out.assign(codec.decode(reinterpret_cast<const char*>(p + 2), load<unsigned short>(p)));
            break;
        case Kind::TextBytes:
            out = Value::bytes(QByteArray(reinterpret_cast<const char*>(p), s.length));
            break;
        case Kind::VaryingBytes:
            out = Value::bytes(QByteArray(reinterpret_cast<const char*>(p + 2), load<unsigned short>(p)));
            break;
        case Kind::Short: assignScaled(out, load<short>(p), s.scale); break;
        case Kind::Long: assignScaled(out, load<ISC_LONG>(p), s.scale); break;
        case Kind::Int64: assignScaled(out, load<ISC_INT64>(p), s.scale); break;
        case Kind::Float: out.assign(widenFloat(load<float>(p))); break;
        case Kind::Double: out.assign(load<double>(p)); break;
        case Kind::Date:
            // Moves the server's day number to the Value epoch: 15018 becomes day 0.
            out.assign(ValueType::Date, (qint64(load<ISC_DATE>(p)) - kIscDateOfDateZero) * kMsecsPerDay);
            break;
        // Ten-thousandths of a second become milliseconds, dropping the last digit.
        case Kind::Time: out.assign(ValueType::Time, qint64(load<ISC_TIME>(p)) / 10); break;
        case Kind::Timestamp: {
            const ISC_TIMESTAMP ts = load<ISC_TIMESTAMP>(p);
            out.assign(ValueType::DateTime, (qint64(ts.timestamp_date) - kIscDateOfDateZero) * kMsecsPerDay +
                                                qint64(ts.timestamp_time) / 10);
            break;
        }
        case Kind::TextBlob: {
            // Blobs are read whole while the row is decoded, in the connection's current
            // transaction.
            const QByteArray b = readBlob(load<ISC_QUAD>(p));
            out.assign(codec.decode(b.constData(), b.size()));
            break;
        }
        case Kind::BinaryBlob: out = Value::bytes(readBlob(load<ISC_QUAD>(p))); break;
        case Kind::Boolean: out = Value(load<FB_BOOLEAN>(p) != FB_FALSE); break;
        case Kind::Null:
        case Kind::Unsupported: out = Value(); break;
        }
    }
}

QByteArray FbStatement::readBlob(const ISC_QUAD& idRef)
{
    Status& st = m_conn->status();
    st.clear();
    ISC_QUAD id = idRef;
    IBlob* blob = m_conn->attachment()->openBlob(st.get(), m_conn->transaction(), &id, 0, nullptr);
    if (st.failed()) m_conn->raise();
    // A small buffer on the stack, appended to the result: a segment buffer as large as the
    // largest segment costs the client library a mapping per blob, and most blobs are short.
    QByteArray out;
    char segmento[kLeitura];
    for (;;) {
        unsigned got = 0;
        // A segment larger than the buffer arrives over several calls, each one appended.
        // RESULT_NO_DATA or a failure ends the loop.
        const int r = blob->getSegment(st.get(), sizeof segmento, segmento, &got);
        if (r == IStatus::RESULT_NO_DATA || st.failed()) break;
        out.append(segmento, got);
    }
    if (!st.failed()) blob->close(st.get()); // releases the interface on success
    if (st.failed()) {
        // The error is taken before the blob interface is released.
        const SqlError error = detail::makeError(st, m_conn);
        blob->release();
        throw error;
    }
    return out;
}

} // namespace vz::sql::firebird
