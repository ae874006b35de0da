#include "FirebirdConnection.h"

#include "FirebirdStatement.h"

#include <algorithm>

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
