#pragma once
// A Firebird attachment with its one transaction (read committed, rec_version, wait).
#include "FirebirdApi.h"
#include "platform/sql/ServerTraits.h"

#include <mutex>
#include <vector>

namespace vz::sql::firebird {

class FbStatement;

class FbConnection final : public Connection {
public:
    explicit FbConnection(const ConnectionParams& params);
    ~FbConnection() override;

    QString driverId() const override { return driverIdText(DriverId::FB); }
    PlaceholderStyle placeholderStyle() const override { return PlaceholderStyle::QuestionMark; }

    // While a read-only transaction runs (beginReadOnly) it is the current one: statements and
    // the calls below act on it, and the default transaction waits in m_defaultTra.
    bool inTransaction() const override { return m_tra != nullptr; }
    void startTransaction() override;
    void commit() override;
    void commitRetaining() override;
    void rollback() override;
    void rollbackRetaining() override;
    void beginReadOnly() override;
    void endReadOnly() noexcept override;

    std::unique_ptr<Statement> prepare(const QString& sql) override;
    void cancel() override;
    // Closes the client side of an attachment the server took away (once): later calls on it
    // fail at once instead of waiting for an answer.
    void abandona();

    // --- for statements ---
    Firebird::IAttachment* attachment() const { return m_att; }
    Firebird::ITransaction* transaction() const { return m_tra; }
    Firebird::ITransaction* ensureTransaction()
    {
        if (!m_tra) startTransaction();
        return m_tra;
    }
    detail::Status& status() { return m_status; }
    // Counts the transactions begun on this attachment (a retaining commit or rollback begins one).
    quint64 transactionNumber() const { return m_transactionNumber; }
    // What the schema's relations are now, read at most once per transaction: another
    // attachment's DDL (a column renamed) changes it, and a statement prepared before then may
    // read and write under names the server no longer gives its columns.
    struct SchemaStamp {
        ISC_INT64 sum = 0;
        ISC_INT64 count = 0;
        ISC_INT64 newest = 0;
        bool operator==(const SchemaStamp&) const = default;
    };
    const SchemaStamp& schemaStamp();
    // The stamp when it was read in the current transaction (before any statement prepared now).
    const SchemaStamp* stampOfThisTransaction() const
    {
        return m_stampRead && m_stampTransaction == m_transactionNumber ? &m_stamp : nullptr;
    }
    const detail::TextCodec& codec() const { return m_codec; }
    // Raises the error held by status().
    [[noreturn]] void raise();
    void attachStatement(FbStatement* s) { m_statements.push_back(s); }
    void detachStatement(FbStatement* s);

private:
    void closeCursors();

    Firebird::IAttachment* m_att = nullptr;
    Firebird::ITransaction* m_tra = nullptr;
    Firebird::ITransaction* m_defaultTra = nullptr;
    bool m_readOnly = false;
    detail::Status m_status;
    detail::TextCodec m_codec;
    std::vector<FbStatement*> m_statements;
    // Guards m_att between cancel() (any thread) and the detach of the destructor.
    std::mutex m_cancelMutex;
    bool m_abandonada = false;
    quint64 m_transactionNumber = 0;
    Firebird::IStatement* m_stampStatement = nullptr;
    Firebird::IMessageMetadata* m_stampMeta = nullptr;
    SchemaStamp m_stamp;
    quint64 m_stampTransaction = 0;
    bool m_stampRead = false;
};

} // namespace vz::sql::firebird
