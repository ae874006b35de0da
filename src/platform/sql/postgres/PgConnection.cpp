#include "PgConnection.h"

#include "PgSession.h"
#include "PgStatement.h"

namespace vz::sql::postgres {

using namespace detail;

namespace {

[[noreturn]] void raiseAborted()
{
    throw SqlError(QStringLiteral("A transação foi desfeita pelo servidor porque um comando anterior falhou; "
                                  "nada foi gravado."),
                   SqlError::Kind::General, 0, QStringLiteral("25P02"));
}

} // namespace

std::unique_ptr<Connection> connect(const ConnectionParams& params)
{
    auto session = std::make_shared<Session>();
    session->codec.utf8 = params.characterSet.trimmed().toUpper().startsWith(QLatin1String("UTF"));
    session->conn = openConnection(params, params.database);
    session->cancel = PQgetCancel(session->conn);
    return std::make_unique<PgConnection>(std::move(session));
}

PgConnection::PgConnection(std::shared_ptr<Session> session) : m_session(std::move(session))
{
    m_session->owner = this;
}

PgConnection::~PgConnection()
{
    m_session->owner = nullptr;
    m_session->close();
}

bool PgConnection::inTransaction() const
{
    const PGTransactionStatusType st = m_session->transactionStatus();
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
    const std::vector<QByteArray> tags = m_session->runCommands("COMMIT");
    m_session->transactionEnded();
    m_session->flushDeallocations();
    // COMMIT of an aborted transaction rolls back and still reports success.
    if (!tags.empty() && tags.front() == "ROLLBACK") raiseAborted();
}

void PgConnection::commitRetaining()
{
    if (!inTransaction()) {
        startTransaction();
        return;
    }
    const std::vector<QByteArray> tags =
        m_session->runCommands("COMMIT; BEGIN ISOLATION LEVEL READ COMMITTED");
    m_session->transactionEnded();
    m_session->flushDeallocations();
    if (!tags.empty() && tags.front() == "ROLLBACK") raiseAborted();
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
    m_session->runCommands("ROLLBACK; BEGIN ISOLATION LEVEL READ COMMITTED");
    m_session->transactionEnded();
    m_session->flushDeallocations();
}

std::unique_ptr<Statement> PgConnection::prepare(const QString& sql)
{
    Session& s = *m_session;
    // Checked without touching the connection: an answer sent ahead stays there to be taken.
    if (!s.conn || PQstatus(s.conn) != CONNECTION_OK) s.ensureOpen();
    const QByteArray text = s.codec.encode(sql);
    // A text described before runs without a round trip of its own until it runs again.
    const TextShape shape = shapeOf(text);
    std::shared_ptr<const PGresult> d = s.description(text);
    if (!d) d = s.describeText(text, shape);
    return std::make_unique<PgStatement>(m_session, text, std::move(d), shape);
}

std::unique_ptr<Statement> PgConnection::prepareDeferred(const QString& sql)
{
    Session& s = *m_session;
    if (!s.conn || PQstatus(s.conn) != CONNECTION_OK) s.ensureOpen();
    const QByteArray text = s.codec.encode(sql);
    return std::make_unique<PgStatement>(m_session, text, s.description(text), shapeOf(text));
}

void PgConnection::executeImmediate(const QString& sql)
{
    Session& s = *m_session;
    s.ensureOpen();
    s.ensureTransaction();
    const QByteArray text = s.codec.encode(sql);
    Result r(PQexecParams(s.conn, text.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0));
    const ExecStatusType st = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK && st != PGRES_EMPTY_QUERY) s.raise(r.get());
    const TextShape shape = shapeOf(text);
    if (shape.changesTypes) s.typesChanged();
    if (shape.dropsPrepared) s.preparedDropped();
}

void PgConnection::cancel()
{
    // PQcancel is safe from any thread; it asks the server to cancel whatever this session runs.
    char err[256];
    if (m_session->cancel) PQcancel(m_session->cancel, err, int(sizeof err));
}

int PgConnection::backendPid() const
{
    return m_session->conn ? PQbackendPID(m_session->conn) : 0;
}

pg_conn* PgConnection::libpqConnection() const
{
    return m_session->conn;
}

} // namespace vz::sql::postgres
