#pragma once
// A prepared Firebird statement. The message buffers and their layouts are built once at
// prepare; each execution only converts the parameter values into the input buffer, and each
// fetch only decodes the output buffer.
#include "FirebirdApi.h"
#include "FirebirdConnection.h"

#include <cstdint>
#include <vector>

namespace vz::sql::firebird {

class FbConnection;

// An 8-byte aligned message buffer.
class MessageBuffer {
public:
    void resize(unsigned bytes) { m_words.assign((bytes + 7) / 8, 0); }
    unsigned char* data() { return reinterpret_cast<unsigned char*>(m_words.data()); }
    const unsigned char* data() const { return reinterpret_cast<const unsigned char*>(m_words.data()); }

private:
    std::vector<std::uint64_t> m_words;
};

class FbStatement final : public Statement {
public:
    FbStatement(FbConnection* conn, const QString& sql);
    ~FbStatement() override;

    int paramCount() const override { return int(m_in.size()); }
    void setParam(int index, const Value& value) override;
    void setParamsFrom(const Value* const* values, int n) override;
    void execute() override;
    bool hasResultSet() const override { return !m_out.empty(); }
    const std::vector<ColumnInfo>& columns() const override { return m_columns; }
    bool fetch(std::vector<Value>& row) override;
    bool fetchInto(Value* row) override;
    qint64 rowsAffected() const override;
    void closeCursor() override;

    // Called by the connection when it goes away: frees the server objects.
    void release();
    // Called by the connection before a commit or rollback: the server cursor dies with the
    // transaction (a row already returned by EXECUTE PROCEDURE stays readable).
    void closeServerCursor();

    enum class Kind : std::uint8_t {
        Text,
        Varying,
        TextBytes,
        VaryingBytes,
        Short,
        Long,
        Int64,
        Float,
        Double,
        Date,
        Time,
        Timestamp,
        TextBlob,
        BinaryBlob,
        Boolean,
        Null,
        Unsupported,
    };
    struct Slot {
        Kind kind = Kind::Unsupported;
        unsigned type = 0;
        unsigned length = 0; // bytes
        int scale = 0;       // digits after the point (0 or more)
        unsigned offset = 0;
        unsigned nullOffset = 0;
    };

private:
    FbConnection& conn() const;
    // Prepares m_text and builds the messages (the constructor, and again after a schema change).
    void prepareText();
    void freeServerObjects();
    // Before the first execution in a transaction after the one of the prepare: prepares again
    // when the schema changed since (or may have: its stamp before the prepare is unknown).
    void checkSchema(FbConnection& c);
    void readLayout(Firebird::IMessageMetadata* meta, std::vector<Slot>& layout, bool input);
    void buildInput();
    // Gives the text parameters with a length in `lengths` (0: unchanged) that room in the message.
    void resizeText(const std::vector<unsigned>& lengths);
    void marshal(Firebird::ITransaction* tra);
    const Value& paramValue(unsigned i) const { return i < m_lent.size() ? *m_lent[i] : m_values[i]; }
    void keepLent(); // copies lent values into m_values
    void writeParam(unsigned i, const Value& v, Firebird::ITransaction* tra);
    void writeConverted(unsigned i, const Value& v, Firebird::ITransaction* tra); // any other pair
    // Steps of writeConverted: the value as the parameter's scaled integer (within [lowest, highest]),
    // double, milliseconds or bytes; each raises the parameter's error when it cannot be.
    qint64 scaledParam(unsigned i, const Value& v, int scale) const;
    qint64 scaledParamWithin(unsigned i, const Value& v, int scale, qint64 lowest, qint64 highest) const;
    double realParam(unsigned i, const Value& v) const;
    qint64 msecsParam(unsigned i, const Value& v) const;
    QByteArray bytesParam(const Value& v) const;
    void writeVarying(unsigned i, const Value& v, const Slot& s, unsigned char* dst);
    void writeBlob(const Slot& s, const QByteArray& bytes, Firebird::ITransaction* tra, unsigned char* dst);
    bool fetchNext(); // true with a row in the output buffer
    void decodeRow(Value* row);
    QByteArray readBlob(const ISC_QUAD& id);
    [[noreturn]] void paramError(unsigned i, const QString& what, bool outOfRange = false) const;
    [[noreturn]] void rangeError(unsigned i, const Value& v) const;

    FbConnection* m_conn;
    QByteArray m_text;
    Firebird::IStatement* m_stmt = nullptr;
    // The transaction where the statement was prepared or last found current, and the schema
    // stamp read before its prepare (when known).
    quint64 m_checkedIn = 0;
    bool m_stampKnown = false;
    FbConnection::SchemaStamp m_stamp;
    unsigned m_stmtType = 0;
    bool m_hasCursor = false;
    bool m_retaining = false; // COMMIT RETAIN / ROLLBACK RETAIN

    // Input: the server's metadata with text parameters turned into VARCHAR of growing length.
    Firebird::IMessageMetadata* m_inMeta = nullptr;
    Firebird::IMetadataBuilder* m_inBuilder = nullptr;
    std::vector<Slot> m_in;
    std::vector<Value> m_values;
    // Values lent by setParamsFrom for the next execution (the first ones; the rest from m_values).
    std::vector<const Value*> m_lent;
    std::vector<unsigned> m_textParams; // indexes of VARCHAR parameters
    MessageBuffer m_inBuf;

    // Output.
    Firebird::IMessageMetadata* m_outMeta = nullptr;
    std::vector<Slot> m_out;
    std::vector<ColumnInfo> m_columns;
    MessageBuffer m_outBuf;
    Firebird::IResultSet* m_rs = nullptr;
    bool m_singletonPending = false;
    mutable qint64 m_rowsAffected = -1;
    bool m_executed = false;
};

} // namespace vz::sql::firebird
