/*
 * Implements the PostgreSQL Connection by handing each call to one shared Session. connect() opens
 * the libpq connection and wraps it, and the constructor and destructor register and clear this
 * object as the session's owner. Transaction calls map onto Session::endTransaction or
 * Session::rollback; commit and commitRetaining read the first command tag the server returns to
 * detect a transaction it had already aborted. Statements get the same shared session, together
 * with the encoded text and any description the session has kept for it.
 */
#include "PgConnection.h"

#include "PgSession.h"
#include "PgStatement.h"

namespace vz::sql::postgres {

using namespace detail;

namespace {

// Thrown after the server answered COMMIT with a ROLLBACK tag; the SQLSTATE 25P02 lets callers
// tell this apart from other general errors.
[[noreturn]] void raiseAborted()
{
    throw SqlError(QStringLiteral("A transação foi desfeita pelo servidor porque um comando anterior falhou; "
                                  "nada foi gravado."),
                   SqlError::Kind::General, 0, QStringLiteral("25P02"));
}

} // namespace

std::unique_ptr<Connection> connect(const ConnectionParams& params)
{
    // Any character set that starts with "UTF" after trimming and upper-casing selects UTF-8
    // decoding, e.g. " utf-8 " gives true; openConnection still refuses names other than the
    // WIN1252 forms, UTF8 and UTF-8.
    const bool utf8 = params.characterSet.trimmed().toUpper().startsWith(QLatin1String("UTF"));
    auto session = std::make_shared<Session>(openConnection(params, params.database), utf8);
    return std::make_unique<PgConnection>(std::move(session));
}

PgConnection::PgConnection(std::shared_ptr<Session> session) : m_session(std::move(session))
{
    m_session->setOwner(this);
}

PgConnection::~PgConnection()
{
    // The owner is cleared before close, so nothing the session raises while closing calls back
    // into a half-destroyed connection.
    m_session->setOwner(nullptr);
    m_session->close();
}

bool PgConnection::inTransaction() const
{
    const PGTransactionStatusType st = m_session->transactionStatus();
    // PQTRANS_ACTIVE also counts, since a command is still running inside the session.
    return st == PQTRANS_INTRANS || st == PQTRANS_INERROR || st == PQTRANS_ACTIVE;
}

bool PgConnection::transactionAborted() const
{
    return m_session->transactionStatus() == PQTRANS_INERROR;
}

void PgConnection::startTransaction()
{
    m_session->ensureOpen();
    m_session->ensureTransaction();
}

void PgConnection::commit()
{
    if (!inTransaction()) return;
    // COMMIT of an aborted transaction rolls back and still reports success.
    if (m_session->endTransaction(true, false) == "ROLLBACK") raiseAborted();
}

void PgConnection::commitRetaining()
{
    // Outside a transaction there is nothing to commit, and the retaining form only has to leave
    // one open.
    if (!inTransaction()) {
        startTransaction();
        return;
    }
    // endTransaction returns only the first tag, so this checks the COMMIT's answer and not the
    // BEGIN that follows it.
    if (m_session->endTransaction(true, true) == "ROLLBACK") raiseAborted();
}

void PgConnection::rollback()
{
    if (!inTransaction()) return;
    m_session->rollback();
}

void PgConnection::rollbackRetaining()
{
    if (!inTransaction()) {
        startTransaction();
        return;
    }
    // The tag is not checked: rolling back an aborted transaction is the normal way out of it.
    m_session->endTransaction(false, true);
}

std::unique_ptr<Statement> PgConnection::prepare(const QString& sql)
{
    Session& s = *m_session;
    // Checked without touching the connection: an answer sent ahead stays there to be taken.
    if (!s.good()) s.ensureOpen();
    // The encoded bytes are also the key of the session's description cache, so prepare and
    // prepareDeferred share entries.
    const QByteArray text = s.codec().encode(sql);
    // A text described before runs without a round trip of its own until it runs again.
    const TextShape shape = shapeOf(text);
    std::shared_ptr<const PGresult> d = s.description(text);
    // A round trip happens only when the text was not described before; describeText keeps the
    // result unless the text may change types.
    if (!d) d = s.describeText(text, shape);
    return std::make_unique<PgStatement>(m_session, text, std::move(d), shape);
}

std::unique_ptr<Statement> PgConnection::prepareDeferred(const QString& sql)
{
    Session& s = *m_session;
    if (!s.good()) s.ensureOpen();
    const QByteArray text = s.codec().encode(sql);
    // The description may be null here; the statement then describes the text later.
    return std::make_unique<PgStatement>(m_session, text, s.description(text), shapeOf(text));
}

void PgConnection::executeImmediate(const QString& sql)
{
    m_session->execImmediate(m_session->codec().encode(sql));
}

void PgConnection::cancel()
{
    m_session->cancelRunning();
}

int PgConnection::backendPid() const
{
    return m_session->backendPid();
}

pg_conn* PgConnection::libpqConnection() const
{
    return m_session->libpqConnection();
}

} // namespace vz::sql::postgres
