#include "FirebirdConnection.h"

#include "FirebirdStatement.h"

#include <algorithm>
#include <cstring>

namespace vz::sql::firebird {

using namespace Firebird;
using detail::Status;

namespace {
// Read committed, record versions, wait for locks: a long-lived transaction that sees other
// connections' commits.
const unsigned char kTpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version,
                              isc_tpb_wait};
// A read that must change nothing: the engine refuses every write in it, also one made by a
// procedure or trigger that the read calls.
const unsigned char kTpbLeitura[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed,
                                     isc_tpb_rec_version, isc_tpb_nowait};
// Every DDL on a table or view rewrites its RDB$RELATIONS row (a column renamed included, though
// the table's format stays): the versions of those rows change with it. A singleton select: one
// round trip.
const char kSchemaStamp[] =
    "SELECT SUM(RDB$RECORD_VERSION), COUNT(*), MAX(RDB$RECORD_VERSION) FROM RDB$RELATIONS";
} // namespace

std::unique_ptr<Connection> connect(const ConnectionParams& params)
{
    return std::make_unique<FbConnection>(params);
}

FbConnection::FbConnection(const ConnectionParams& params)
    : m_codec(detail::TextCodec::forCharacterSet(params.characterSet))
{
    m_att = detail::attach(params, false);
}

FbConnection::~FbConnection()
{
    // Statements outlive nothing: free them while the attachment exists.
    const auto statements = m_statements;
    for (FbStatement* s : statements) s->release();
    m_statements.clear();
    Status quiet;
    if (m_stampMeta) m_stampMeta->release();
    if (m_stampStatement) {
        m_stampStatement->free(quiet.get());
        if (quiet.failed()) m_stampStatement->release();
    }
    endReadOnly();
    if (m_tra) {
        m_status.clear();
        m_tra->rollback(m_status.get());
        if (m_status.failed()) m_tra->release();
        m_tra = nullptr;
    }
    std::lock_guard lock(m_cancelMutex);
    if (m_att) {
        m_status.clear();
        m_att->detach(m_status.get());
        if (m_status.failed()) m_att->release();
        m_att = nullptr;
    }
}

void FbConnection::raise()
{
    throw detail::makeError(m_status, this);
}

void FbConnection::detachStatement(FbStatement* s)
{
    m_statements.erase(std::remove(m_statements.begin(), m_statements.end(), s), m_statements.end());
}

void FbConnection::closeCursors()
{
    for (FbStatement* s : m_statements) s->closeServerCursor();
}

void FbConnection::startTransaction()
{
    if (m_tra) return;
    m_status.clear();
    ITransaction* tra = m_readOnly ? m_att->startTransaction(m_status.get(), sizeof kTpbLeitura, kTpbLeitura)
                                   : m_att->startTransaction(m_status.get(), sizeof kTpb, kTpb);
    if (m_status.failed()) raise();
    m_tra = tra;
    ++m_transactionNumber;
}

void FbConnection::commit()
{
    if (!m_tra) return;
    closeCursors();
    m_status.clear();
    m_tra->commit(m_status.get()); // releases the interface on success
    if (m_status.failed()) raise();
    m_tra = nullptr;
}

void FbConnection::commitRetaining()
{
    if (!m_tra) return;
    m_status.clear();
    m_tra->commitRetaining(m_status.get());
    if (m_status.failed()) raise();
    ++m_transactionNumber;
}

void FbConnection::rollback()
{
    if (!m_tra) return;
    closeCursors();
    m_status.clear();
    m_tra->rollback(m_status.get());
    if (m_status.failed()) {
        // A transaction that cannot be rolled back is gone (lost connection): drop the handle.
        const SqlError error = detail::makeError(m_status, this);
        m_tra->release();
        m_tra = nullptr;
        throw error;
    }
    m_tra = nullptr;
}

void FbConnection::rollbackRetaining()
{
    if (!m_tra) return;
    m_status.clear();
    m_tra->rollbackRetaining(m_status.get());
    if (m_status.failed()) raise();
    ++m_transactionNumber;
}

void FbConnection::beginReadOnly()
{
    if (m_readOnly) throw SqlError(QStringLiteral("Já há uma leitura somente leitura em andamento."));
    m_defaultTra = m_tra;
    m_tra = nullptr;
    m_readOnly = true;
    try {
        startTransaction();
    } catch (...) {
        m_tra = m_defaultTra;
        m_defaultTra = nullptr;
        m_readOnly = false;
        throw;
    }
}

void FbConnection::endReadOnly() noexcept
{
    if (!m_readOnly) return;
    if (m_tra) {
        // Rolled back: a read-only transaction has nothing to keep.
        closeCursors();
        Status st;
        m_tra->rollback(st.get());
        if (st.failed()) m_tra->release();
    }
    m_tra = m_defaultTra;
    m_defaultTra = nullptr;
    m_readOnly = false;
    ++m_transactionNumber;
}

const FbConnection::SchemaStamp& FbConnection::schemaStamp()
{
    ITransaction* tra = ensureTransaction();
    if (stampOfThisTransaction()) return m_stamp;
    m_status.clear();
    if (!m_stampStatement) {
        IStatement* stmt =
            m_att->prepare(m_status.get(), tra, 0, kSchemaStamp, 3, IStatement::PREPARE_PREFETCH_METADATA);
        if (m_status.failed()) raise();
        IMessageMetadata* meta = stmt->getOutputMetadata(m_status.get());
        if (m_status.failed()) {
            const SqlError error = detail::makeError(m_status, this);
            Status quiet;
            stmt->free(quiet.get());
            if (quiet.failed()) stmt->release();
            throw error;
        }
        m_stampStatement = stmt;
        m_stampMeta = meta;
    }
    alignas(8) unsigned char buf[64] = {};
    if (m_stampMeta->getMessageLength(m_status.get()) > sizeof buf || m_status.failed()) raise();
    m_stampStatement->execute(m_status.get(), tra, nullptr, nullptr, m_stampMeta, buf);
    if (m_status.failed()) raise();
    ISC_INT64* fields[] = {&m_stamp.sum, &m_stamp.count, &m_stamp.newest};
    for (unsigned i = 0; i < 3; ++i) {
        const unsigned at = m_stampMeta->getOffset(m_status.get(), i);
        const unsigned nullAt = m_stampMeta->getNullOffset(m_status.get(), i);
        short isNull = 0;
        std::memcpy(&isNull, buf + nullAt, sizeof isNull);
        *fields[i] = 0;
        if (!isNull) std::memcpy(fields[i], buf + at, sizeof(ISC_INT64));
    }
    if (m_status.failed()) raise();
    m_stampRead = true;
    m_stampTransaction = m_transactionNumber;
    return m_stamp;
}

std::unique_ptr<Statement> FbConnection::prepare(const QString& sql)
{
    return std::make_unique<FbStatement>(this, sql);
}

void FbConnection::abandona()
{
    std::lock_guard lock(m_cancelMutex);
    if (!m_att || m_abandonada) return;
    m_abandonada = true;
    Status st;
    m_att->cancelOperation(st.get(), fb_cancel_abort);
}

void FbConnection::cancel()
{
    std::lock_guard lock(m_cancelMutex);
    if (!m_att) return;
    Status st;
    m_att->cancelOperation(st.get(), fb_cancel_raise);
    // Nothing was running: a time-out mark set for this cancel must not stick to a later statement.
    if (st.has(isc_nothing_to_cancel)) clearTimeout();
}

} // namespace vz::sql::firebird
