#pragma once
// State shared by a PostgreSQL connection and its statements (statements may outlive the
// connection object; they then find the session closed). Internal to the driver: includes libpq.
#include "PgTypes.h"
#include "platform/sql/Driver.h"

#include <libpq-fe.h>

#include <QHash>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace vz::sql::postgres::detail {

struct ResultDeleter {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

class Session;

// The commands a pipeline may hold, each at most once; their results are read by these tags.
enum class Step : std::uint8_t {
    Begin,
    Savepoint,
    Parse,
    Describe,
    Execute,
    Release,
};

// Commands queued in pipeline mode and read after one sync: the first result of each under its
// step (the error of the one that failed, PGRES_PIPELINE_ABORTED for those skipped after it). A
// send libpq refuses ends the queue: what was queued before it still runs and is read, so every
// later answer belongs to its own command.
class Pipeline {
public:
    explicit Pipeline(Session& session); // enters pipeline mode (raises when libpq refuses)
    ~Pipeline();                         // reads what is still pending
    Pipeline(const Pipeline&) = delete;
    Pipeline& operator=(const Pipeline&) = delete;

    // Queues `step`, which libpq took when `sent` is 1; nothing after a refused send.
    bool add(Step step, int sent);
    // Sends the sync and reads every answer; false when a send was refused (sendError() says why).
    bool finish();

    bool queued(Step step) const { return m_queued & (1u << unsigned(step)); }
    // The step ran and the server accepted it.
    bool succeeded(Step step) const;
    const PGresult* result(Step step) const { return m_results[std::size_t(step)].get(); }
    Result take(Step step) { return std::move(m_results[std::size_t(step)]); }
    const QByteArray& sendError() const { return m_sendError; }

private:
    Session& m_session;
    std::array<Result, 6> m_results;
    std::array<Step, 6> m_order{};
    int m_count = 0;
    unsigned m_queued = 0;
    bool m_open = false;
    bool m_refused = false;
    QByteArray m_sendError;
};

// What one scan of a text finds: its first word (past comments) and, when it may have parameters,
// the rest outside its literals, quoted names and comments.
struct TextShape {
    // Not a query or a data change (DDL, SET...): what the session learnt of other texts may change.
    bool changesTypes = true;
    bool dropsPrepared = false; // DEALLOCATE, DISCARD: the session's prepared statements may be gone
    bool mayHaveParams = false; // a "$" followed by a digit somewhere (the rest is read only then)
    int params = 0;             // the highest $n: the server counts its parameters so
    bool plainRead = false;     // a SELECT or VALUES that neither locks rows nor makes a table (INTO)
};
TextShape shapeOf(const QByteArray& sql);

// The values of one execution, as libpq sends them.
struct Values {
    int count = 0;
    const char* const* values = nullptr;
    const int* lengths = nullptr;
    const int* formats = nullptr;
};

// The server session: the libpq connection and what the driver knows of it. Its state changes only
// through its own functions; statements reach the server through them.
class Session {
public:
    // Takes `conn`, open.
    Session(PGconn* conn, bool utf8);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    void close();

    const Codec& codec() const { return m_codec; }
    // The connection object that owns the session (a time-out is asked of it); cleared when it goes.
    void setOwner(Connection* owner) { m_owner = owner; }
    // Asks the server to cancel what the session runs; safe from any thread.
    void cancelRunning();
    int backendPid() const { return m_conn ? PQbackendPID(m_conn) : 0; }
    // The libpq connection, for a benchmark's bare side on the same server process.
    PGconn* libpqConnection() const { return m_conn; }

    // A new name for a statement prepared on the session.
    QByteArray newStatementName() { return "vz_" + QByteArray::number(++m_statementCounter); }
    quint64 preparedGenerationNow() const { return m_preparedGeneration; }
    // Forgets what the server said of a text (it failed, or gave other columns).
    void forget(const QByteArray& text) { m_described.remove(text); }
    // `owner` sent its statement ahead (sendText/sendNamed without waiting).
    void sentAhead(const void* owner)
    {
        m_aheadOwner = owner;
        m_aheadPending = true;
    }
    bool holdsAheadOf(const void* owner) const { return m_aheadOwner == owner; }
    // `owner` goes: its answer sent ahead is nobody's (another may take its address).
    void disown(const void* owner)
    {
        if (m_aheadOwner == owner) m_aheadOwner = nullptr;
    }

    bool good() const { return m_conn && PQstatus(m_conn) == CONNECTION_OK; }
    // The answer sent ahead by `owner`, read; null when there is none for it. Any other
    // statement's command drops it first (dropAhead).
    Result takeAhead(const void* owner)
    {
        drain();
        Result r;
        if (m_aheadOwner == owner) r = std::move(m_aheadResult);
        dropAhead();
        return r;
    }
    PGTransactionStatusType transactionStatus()
    {
        if (!m_conn) return PQTRANS_UNKNOWN;
        drain();
        return PQtransactionStatus(m_conn);
    }
    // Raises when the connection is closed or lost. Before any command: drops an answer sent
    // ahead (the command may change what it read).
    void ensureOpen();
    // Starts the transaction when none is active (auto-start).
    void ensureTransaction();
    // Runs transaction-control commands in one round trip; returns their command tags.
    std::vector<QByteArray> runCommands(const char* sql);
    // Ends the transaction: COMMIT or ROLLBACK, followed by a new one when `retaining`. The
    // first command's tag (COMMIT of an aborted transaction says ROLLBACK).
    QByteArray endTransaction(bool commit, bool retaining);
    // Rolls the transaction back (every rollback of the driver goes here).
    void rollback() { endTransaction(false, false); }

    // What the server said of a text, when it was prepared on this session before.
    std::shared_ptr<const PGresult> description(const QByteArray& text) const
    {
        const auto it = m_described.constFind(text);
        return it == m_described.cend() ? nullptr : *it;
    }
    // Keeps what the server said of a text that changes no types.
    void keep(const QByteArray& text, std::shared_ptr<const PGresult> description);
    // Whether `text` was read in one round trip before (a hash collision may say yes); notes it.
    bool readBefore(const QByteArray& text);
    // Parses and describes `text` as the unnamed statement in one round trip, without starting a
    // transaction (nothing is left to free); raises what the server said of the text.
    std::shared_ptr<const PGresult> describeText(const QByteArray& text, const TextShape& shape);
    // Prepares `text` under `name` with the parameter types given (0: the server's choice).
    void prepareNamed(const QByteArray& name, const QByteArray& text, const std::vector<unsigned>& types);
    // Runs a text (its parameter types given) or a named statement with `values`; the result,
    // success or not (null when libpq could not send).
    Result execText(const QByteArray& text, const std::vector<unsigned>& types, const Values& values);
    Result execNamed(const QByteArray& name, const Values& values);
    // The same without waiting for the answer (sentAhead); false when libpq refused to send.
    bool sendText(const QByteArray& text, const std::vector<unsigned>& types, const Values& values);
    bool sendNamed(const QByteArray& name, const Values& values);
    // Runs one command without parameters (executeImmediate), behind the auto-start BEGIN;
    // raises what the server said of it.
    void execImmediate(const QByteArray& text);
    // Runs `text`, which has no parameters, as the unnamed statement: parse, bind and execute in
    // one round trip, with the auto-start BEGIN ahead of them when no transaction is open. A text
    // the server refuses raises here and leaves no transaction begun for it; the result of the
    // execution (success or not) is returned.
    Result runOnce(const QByteArray& text);
    // Runs a read of a text not described yet in one round trip: parse, describe, bind (the
    // values as they are given, their types left to the server) and execute; behind the
    // auto-start BEGIN when no transaction is open, else between a savepoint and its release.
    // A text the server refuses raises here (leaving no transaction begun for it); otherwise the
    // description and the execution's result (success or not) are returned.
    struct ReadAtOnce {
        Result description;
        Result execution;
        bool began = false; // the BEGIN went with it
    };
    ReadAtOnce readAtOnce(const QByteArray& text, const Values& values);
    // Undoes what readAtOnce ran: the transaction it began, or back to its savepoint.
    void undoReadAtOnce(bool began);
    // Undoes what ran of a pipeline whose sends stopped part-way, and raises libpq's reason.
    [[noreturn]] void raiseUnsent(const Pipeline& pipeline);
    // The server may have dropped the session's prepared statements.
    void preparedDropped();
    // A command that may change parameter types or columns ran.
    void typesChanged();
    // Frees a prepared statement without waiting for the answer; inside a transaction behind a
    // savepoint (a name the server dropped unseen must not abort it), inside an aborted one once
    // it ends.
    void deallocate(const QByteArray& name);

    // Raises what the server said of a text it refused, after rolling back the transaction begun
    // (`began`) in the same round trip to run it.
    [[noreturn]] void raiseRefusedText(const PGresult* res, bool began);
    // Raises the SqlError for a failed result (or the connection's error when res is null).
    [[noreturn]] void raise(const PGresult* res) const;

private:
    friend class Pipeline;
    // Reads the answers of commands sent without waiting.
    void drain();
    void dropAhead()
    {
        drain();
        m_aheadOwner = nullptr;
        m_aheadResult.reset();
    }
    // The transaction ended (commit or rollback).
    void transactionEnded();
    // Frees the statements left for after an aborted transaction.
    void flushDeallocations();

    PGconn* m_conn = nullptr;
    PGcancel* m_cancel = nullptr;
    Connection* m_owner = nullptr;
    Codec m_codec;
    quint64 m_statementCounter = 0;
    // What the server said of each text prepared on this session (parameter types, columns):
    // the same text prepared again needs no round trip of its own. Forgotten when a command that
    // may change them runs (DDL, SET) or a statement of the text fails.
    QHash<QByteArray, std::shared_ptr<const PGresult>> m_described;
    // Hashes of texts read once in one round trip (readAtOnce): such a text's description is
    // kept from its second read on, so texts built with their values, each read once, are not.
    std::array<std::size_t, 1024> m_readOnce{};
    // A command that may change them ran in the open transaction: its end (a rollback undoes it)
    // forgets them again.
    bool m_typesChangedInTransaction = false;
    // Changes when the server may have dropped the session's prepared statements (DEALLOCATE,
    // DISCARD): a statement prepared under an older one is prepared again, never freed.
    quint64 m_preparedGeneration = 0;
    // Prepared statements whose DEALLOCATE waits for the aborted transaction to end.
    std::vector<QByteArray> m_pendingDeallocate;
    // A DEALLOCATE was sent without waiting for its answer (Guarded: behind a savepoint); read
    // before the next command.
    enum class Freeing : std::uint8_t { None, Plain, Guarded };
    Freeing m_freeing = Freeing::None;
    // A statement sent ahead of its execute() (PgStatement::sendAhead): its answer, read before
    // the next command; only that statement's next execute() may take it.
    const void* m_aheadOwner = nullptr;
    bool m_aheadPending = false;
    Result m_aheadResult;
};

// Opens a libpq connection to `database` with the parameters' host, port, user, password and
// character set; raises SqlError(Kind::Connection) with a Portuguese text on failure.
PGconn* openConnection(const ConnectionParams& params, const QString& database);

} // namespace vz::sql::postgres::detail
