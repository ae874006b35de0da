/*
 * Wraps one libpq connection and runs everything the PostgreSQL driver sends on it. Transaction
 * commands go through runCommands as simple queries, while describing, one-off execution and
 * direct reads go through Pipeline, which queues several extended-protocol messages and reads
 * their results back in one round trip. The session caches descriptions by encoded text and
 * forgets them when a text may have changed types. It sends DEALLOCATE without waiting: drain()
 * later reads those results (and any result sent ahead), and names refused inside an aborted
 * transaction wait in m_pendingDeallocate until endTransaction flushes them. shapeOf classifies a
 * text by scanning it as the server's lexer would, and raise turns libpq errors into SqlError
 * kinds by SQLSTATE.
 */
#include "PgSession.h"

#include <QCoreApplication>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <cstring>

namespace vz::sql::postgres::detail {

namespace {

const char* const kBegin = "BEGIN ISOLATION LEVEL READ COMMITTED";
// The retaining forms send both commands in one simple query, so the next transaction begins in
// the same round trip.
const char* const kCommitBegin = "COMMIT; BEGIN ISOLATION LEVEL READ COMMITTED";
const char* const kRollbackBegin = "ROLLBACK; BEGIN ISOLATION LEVEL READ COMMITTED";
// Sent by drain() when a guarded DEALLOCATE failed, to bring the transaction back from the aborted
// state.
const char* const kUndoFree = "ROLLBACK TO SAVEPOINT vz_libera; RELEASE SAVEPOINT vz_libera";
// Used by readAtOnce when a transaction is already open, so a failed read can be undone without
// losing the transaction.
const char* const kReadSavepoint = "SAVEPOINT vz_leitura_direta";
const char* const kReleaseRead = "RELEASE SAVEPOINT vz_leitura_direta";
const char* const kUndoRead = "ROLLBACK TO SAVEPOINT vz_leitura_direta; RELEASE SAVEPOINT vz_leitura_direta";

// libpq's own texts (and start-up errors) are UTF-8 or plain ASCII; anything else is taken as
// Windows-1252, the connection's character set.
QString libpqText(const char* s)
{
    if (!s) return {};
    // Stateless, so hasError reflects only this string; on an invalid byte the text is decoded
    // again with a default Codec.
    QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString t = dec.decode(QByteArrayView(s, qsizetype(std::strlen(s))));
    if (dec.hasError()) t = Codec{}.decode(s, qsizetype(std::strlen(s)));
    return t.trimmed();
}

// Installed at connect so server notices are discarded instead of being printed by libpq.
void ignoreNotice(void*, const char*) {}

// ASCII classes, without the locale's tables (SQL words and numbers are ASCII).
constexpr bool asciiAlpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
constexpr bool asciiDigit(char c)
{
    return c >= '0' && c <= '9';
}
constexpr bool asciiSpace(char c)
{
    // Space plus the range tab to carriage return: tab, line feed, vertical tab, form feed and
    // carriage return.
    return c == ' ' || (c >= '\t' && c <= '\r');
}
// As the server's scanner: a "--" comment ends at either.
constexpr bool lineEnd(char c)
{
    return c == '\n' || c == '\r';
}
// As the server's scanner: any byte with the high bit set is a letter of a name.
constexpr bool nameLetter(char c)
{
    return asciiAlpha(c) || static_cast<unsigned char>(c) >= 0x80;
}

// Bytes that go on a word once begun: letters of a name, digits, "_" and "$".
constexpr std::array<bool, 256> kWordChar = [] {
    // Built at compile time and indexed by the byte as unsigned char, so the scan costs one lookup
    // per byte.
    std::array<bool, 256> t{};
    for (int c = 0; c < 256; ++c) {
        const char ch = static_cast<char>(c);
        t[std::size_t(c)] = nameLetter(ch) || asciiDigit(ch) || ch == '_' || ch == '$';
    }
    return t;
}();

bool isWin1252Name(const QString& cs)
{
    // An empty character set counts as WIN1252, the default encoding.
    return cs.isEmpty() || cs == "WIN1252" || cs == "WINDOWS-1252" || cs == "WINDOWS1252" || cs == "CP1252";
}

} // namespace

// The cancel object is made once here and freed in close; cancelRunning uses only it.
Session::Session(PGconn* conn, bool utf8) : m_conn(conn), m_cancel(PQgetCancel(conn))
{
    m_codec.utf8 = utf8;
}

Session::~Session()
{
    close();
}

void Session::close()
{
    // Pending state is reset before PQfinish so nothing later tries to read results from a
    // finished connection.
    m_freeing = Freeing::None;
    m_aheadPending = false;
    m_aheadOwner = nullptr;
    m_aheadResult.reset();
    if (m_cancel) {
        PQfreeCancel(m_cancel);
        m_cancel = nullptr;
    }
    if (m_conn) {
        PQfinish(m_conn); // the server rolls back an open transaction
        m_conn = nullptr;
    }
    // Queued names are dropped because prepared statements end with the server session.
    m_pendingDeallocate.clear();
}

void Session::cancelRunning()
{
    char err[256];
    // The error text is not used: a cancel that fails leaves the running command as it is.
    if (m_cancel) PQcancel(m_cancel, err, int(sizeof err));
}

void Session::drain()
{
    if (m_aheadPending) {
        m_aheadPending = false;
        // Every result is read until null, which frees the connection for the next command; only
        // the first is kept.
        while (PGresult* r = PQgetResult(m_conn)) {
            if (!m_aheadResult) m_aheadResult.reset(r);
            else PQclear(r);
        }
    }
    if (m_freeing == Freeing::None) return;
    // Guarded means the DEALLOCATE was wrapped in a savepoint inside an open transaction.
    const bool guarded = m_freeing == Freeing::Guarded;
    m_freeing = Freeing::None;
    bool failed = false;
    while (PGresult* r = PQgetResult(m_conn)) {
        const ExecStatusType st = PQresultStatus(r);
        failed = failed || (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK);
        PQclear(r);
    }
    // The server no longer had the name (a DISCARD the driver did not see): back to the savepoint,
    // and the transaction goes on.
    if (failed && guarded && good()) {
        Result r(PQexec(m_conn, kUndoFree));
        (void)r;
    }
}

void Session::ensureOpen()
{
    if (!m_conn)
        throw SqlError(QStringLiteral("A conexão com o banco de dados PostgreSQL está fechada."),
                       SqlError::Kind::Connection);
    dropAhead();
    // Both checks raise with Kind::Connection, and the second adds libpq's own message.
    if (PQstatus(m_conn) != CONNECTION_OK)
        throw SqlError(QStringLiteral("A conexão com o servidor PostgreSQL foi perdida: %1")
                           .arg(libpqText(PQerrorMessage(m_conn))),
                       SqlError::Kind::Connection);
}

void Session::ensureTransaction()
{
    // BEGIN only from idle; an aborted or running transaction is left as it is.
    if (transactionStatus() == PQTRANS_IDLE) runCommands(kBegin);
}

std::vector<QByteArray> Session::runCommands(const char* sql)
{
    ensureOpen();
    if (!PQsendQuery(m_conn, sql)) raise(nullptr);
    std::vector<QByteArray> tags;
    Result failed;
    // All results are read even after a failure so the connection ends idle; tags of successful
    // commands keep their order, e.g. kCommitBegin gives {"COMMIT", "BEGIN"}, or {"ROLLBACK",
    // "BEGIN"} when the transaction was aborted.
    while (PGresult* r = PQgetResult(m_conn)) {
        Result res(r);
        const ExecStatusType st = PQresultStatus(r);
        if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK) tags.emplace_back(PQcmdStatus(r));
        else if (!failed) failed = std::move(res);
    }
    // Only the first failure is raised.
    if (failed) raise(failed.get());
    return tags;
}

QByteArray Session::endTransaction(bool commit, bool retaining)
{
    const std::vector<QByteArray> tags =
        runCommands(retaining ? (commit ? kCommitBegin : kRollbackBegin) : (commit ? "COMMIT" : "ROLLBACK"));
    transactionEnded();
    // Names refused inside the aborted transaction can now be sent.
    flushDeallocations();
    return tags.empty() ? QByteArray() : tags.front();
}

void Session::execImmediate(const QByteArray& text)
{
    ensureOpen();
    ensureTransaction();
    // Sent through the extended protocol with no parameters, so the server accepts a single
    // command; blank text gives PGRES_EMPTY_QUERY and is accepted.
    Result r(PQexecParams(m_conn, text.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0));
    const ExecStatusType st = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK && st != PGRES_EMPTY_QUERY) raise(r.get());
    // After the command has run, its shape decides whether cached descriptions or named statements
    // may now be stale.
    const TextShape shape = shapeOf(text);
    if (shape.changesTypes) typesChanged();
    if (shape.dropsPrepared) preparedDropped();
}

void Session::prepareNamed(const QByteArray& name, const QByteArray& text, const std::vector<unsigned>& types)
{
    ensureOpen();
    Result r(PQprepare(m_conn, name.constData(), text.constData(), int(types.size()), types.data()));
    if (!r || PQresultStatus(r.get()) != PGRES_COMMAND_OK) raise(r.get());
}

Result Session::execText(const QByteArray& text, const std::vector<unsigned>& types, const Values& v)
{
    // The result is returned unchecked; callers read its status. The final 0 asks for text-format
    // results.
    return Result(
        PQexecParams(m_conn, text.constData(), v.count, types.data(), v.values, v.lengths, v.formats, 0));
}

Result Session::execNamed(const QByteArray& name, const Values& v)
{
    return Result(PQexecPrepared(m_conn, name.constData(), v.count, v.values, v.lengths, v.formats, 0));
}

bool Session::sendText(const QByteArray& text, const std::vector<unsigned>& types, const Values& v)
{
    // True only when libpq queued the command; its results must then be read with PQgetResult.
    return PQsendQueryParams(m_conn, text.constData(), v.count, types.data(), v.values, v.lengths, v.formats,
                             0) == 1;
}

bool Session::sendNamed(const QByteArray& name, const Values& v)
{
    return PQsendQueryPrepared(m_conn, name.constData(), v.count, v.values, v.lengths, v.formats, 0) == 1;
}

void Session::keep(const QByteArray& text, std::shared_ptr<const PGresult> d)
{
    // The cache is cleared whole at 2000 entries.
    if (m_described.size() >= 2000) m_described.clear(); // texts built with values: no end to them
    m_described.insert(text, std::move(d));
}

bool Session::readBefore(const QByteArray& text)
{
    // Each text hashes to one slot; the low bit is forced to 1 so a stored hash never equals the
    // empty mark. Two texts sharing a slot evict each other, and a different text with the same
    // hash also reads as seen before.
    const std::size_t h = qHash(text) | 1; // 0 marks an empty slot
    std::size_t& slot = m_readOnce[h % m_readOnce.size()];
    if (slot == h) return true;
    slot = h;
    return false;
}

Pipeline::Pipeline(Session& session) : m_session(session)
{
    // If pipeline mode cannot be entered, raise throws before m_open is set.
    if (!PQenterPipelineMode(session.m_conn)) session.raise(nullptr);
    m_open = true;
}

Pipeline::~Pipeline()
{
    finish();
}

bool Pipeline::add(Step step, int sent)
{
    if (m_refused) return false;
    // After one refused send, later adds return false and are not recorded, so the callers' &&
    // chains stop at the first refusal.
    if (sent != 1) {
        m_refused = true;
        m_sendError = PQerrorMessage(m_session.m_conn);
        return false;
    }
    m_order[std::size_t(m_count++)] = step;
    // m_order maps the command's position to its step; m_queued is a bitmask with one bit per
    // step.
    m_queued |= 1u << unsigned(step);
    return true;
}

bool Pipeline::finish()
{
    if (!m_open) return !m_refused;
    m_open = false;
    PGconn* conn = m_session.m_conn;
    // Without a sync the server sends no PGRES_PIPELINE_SYNC, so the loop below ends by counting
    // null results instead.
    if (!PQpipelineSync(conn)) {
        if (!m_refused) m_sendError = PQerrorMessage(conn);
        m_refused = true;
    }
    int current = 0; // the command whose results come now; a null result ends each one
    for (;;) {
        PGresult* r = PQgetResult(conn);
        if (!r) {
            // Each command's results end with a null. For two commands: result, null (current 1),
            // result, null (current 2), then the sync result ends the loop; without a sync, a
            // third null makes current 3, which exceeds m_count.
            if (++current > m_count || !m_session.good()) break;
            continue;
        }
        if (PQresultStatus(r) == PGRES_PIPELINE_SYNC) {
            PQclear(r);
            break;
        }
        if (current < m_count) {
            Result& slot = m_results[std::size_t(m_order[std::size_t(current)])];
            // Only the first result of each command is kept; extra ones and those past m_count are
            // freed.
            if (!slot) {
                slot.reset(r);
                continue;
            }
        }
        PQclear(r);
    }
    // Pipeline mode is left only after all results are read.
    PQexitPipelineMode(conn);
    return !m_refused;
}

bool Pipeline::succeeded(Step step) const
{
    const PGresult* r = result(step);
    // A step never sent, or one that got no answer, counts as failed.
    if (!r) return false;
    const ExecStatusType st = PQresultStatus(r);
    return st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK;
}

std::shared_ptr<const PGresult> Session::describeText(const QByteArray& text, const TextShape& shape)
{
    ensureOpen();
    Pipeline p(*this);
    // The unnamed statement is parsed and described in one round trip; nothing named is left on
    // the server.
    p.add(Step::Parse, PQsendPrepare(m_conn, "", text.constData(), 0, nullptr)) &&
        p.add(Step::Describe, PQsendDescribePrepared(m_conn, ""));
    if (!p.finish()) raiseUnsent(p);
    // Parse is checked first because a failed Parse makes the Describe fail as well.
    if (!p.succeeded(Step::Parse)) raise(p.result(Step::Parse));
    if (!p.succeeded(Step::Describe)) raise(p.result(Step::Describe));
    // Ownership moves to a shared_ptr that frees the result with PQclear when the last holder lets
    // go.
    std::shared_ptr<const PGresult> d(p.take(Step::Describe).release(), PQclear);
    if (!shape.changesTypes) keep(text, d);
    return d;
}

Result Session::runOnce(const QByteArray& text)
{
    ensureOpen();
    // From idle, BEGIN goes in the same pipeline, so the text runs in a transaction without an
    // extra round trip.
    const bool begin = transactionStatus() == PQTRANS_IDLE;
    Pipeline p(*this);
    (!begin ||
     p.add(Step::Begin, PQsendQueryParams(m_conn, kBegin, 0, nullptr, nullptr, nullptr, nullptr, 0))) &&
        p.add(Step::Parse, PQsendPrepare(m_conn, "", text.constData(), 0, nullptr)) &&
        p.add(Step::Execute, PQsendQueryPrepared(m_conn, "", 0, nullptr, nullptr, nullptr, 0));
    if (!p.finish()) raiseUnsent(p);
    if (begin && !p.succeeded(Step::Begin)) raise(p.result(Step::Begin));
    if (!p.succeeded(Step::Parse)) raiseRefusedText(p.result(Step::Parse), begin);
    // The Execute result is returned unchecked; the caller reads its status.
    return p.take(Step::Execute);
}

Session::ReadAtOnce Session::readAtOnce(const QByteArray& text, const Values& v)
{
    ensureOpen();
    ReadAtOnce out;
    // Inside an open transaction the read goes behind a savepoint instead of a BEGIN; began tells
    // undoReadAtOnce which one to undo.
    out.began = transactionStatus() == PQTRANS_IDLE;
    // The savepoint and its release go as text: nothing the server may have dropped (DEALLOCATE,
    // DISCARD) is needed.
    const auto sendText = [&](const char* sql) {
        return PQsendQueryParams(m_conn, sql, 0, nullptr, nullptr, nullptr, nullptr, 0);
    };
    Pipeline p(*this);
    p.add(out.began ? Step::Begin : Step::Savepoint, sendText(out.began ? kBegin : kReadSavepoint)) &&
        p.add(Step::Parse, PQsendPrepare(m_conn, "", text.constData(), 0, nullptr)) &&
        p.add(Step::Describe, PQsendDescribePrepared(m_conn, "")) &&
        p.add(Step::Execute, PQsendQueryPrepared(m_conn, "", v.count, v.values, v.lengths, v.formats, 0)) &&
        (out.began || p.add(Step::Release, sendText(kReleaseRead)));
    if (!p.finish()) raiseUnsent(p);
    // Only one of Begin and Savepoint was queued; the queued check stops the other from counting
    // as a failure.
    for (Step step : {Step::Begin, Step::Savepoint})
        if (p.queued(step) && !p.succeeded(step)) raise(p.result(step));
    for (Step step : {Step::Parse, Step::Describe})
        if (!p.succeeded(step)) raiseRefusedText(p.result(step), out.began);
    // Execute's result is handed back unchecked, like in runOnce.
    out.description = p.take(Step::Describe);
    out.execution = p.take(Step::Execute);
    return out;
}

void Session::undoReadAtOnce(bool began)
{
    if (began) rollback();
    else runCommands(kUndoRead);
}

void Session::raiseUnsent(const Pipeline& p)
{
    // What was queued before the refused send ran: the transaction begun for it, or a savepoint
    // left open, goes.
    try {
        // Errors from this cleanup are swallowed so the send error is the one reported.
        if (p.succeeded(Step::Begin)) rollback();
        else if (p.succeeded(Step::Savepoint) && !p.succeeded(Step::Release)) runCommands(kUndoRead);
    } catch (const SqlError&) {
        // The reason the sends stopped is the error to show.
    }
    // A lost connection is raised as Kind::Connection through raise; otherwise libpq's send error
    // is shown.
    if (!good()) raise(nullptr);
    throw SqlError(QStringLiteral("O comando não pôde ser enviado ao servidor PostgreSQL: %1")
                       .arg(libpqText(p.sendError().constData())));
}

void Session::preparedDropped()
{
    ++m_preparedGeneration;
    // After DEALLOCATE or DISCARD the server may no longer have the queued names, so they are not
    // sent.
    m_pendingDeallocate.clear();
}

void Session::raiseRefusedText(const PGresult* res, bool began)
{
    // The transaction begun for the text is not kept.
    if (began && good()) {
        try {
            rollback();
        } catch (const SqlError&) {
            // The refusal is the error to show.
        }
    }
    raise(res);
}

void Session::typesChanged()
{
    m_described.clear();
    // Descriptions cached later in the same transaction may describe a schema that a rollback
    // undoes, so transactionEnded clears them again.
    m_typesChangedInTransaction = transactionStatus() != PQTRANS_IDLE;
}

void Session::transactionEnded()
{
    if (m_typesChangedInTransaction) m_described.clear();
    m_typesChangedInTransaction = false;
}

namespace {

// The text's first word, past blanks, opening parentheses and comments (nested as the server
// nests them).
QByteArrayView firstWord(const QByteArray& sql)
{
    qsizetype i = 0;
    const qsizetype n = sql.size();
    const char* p = sql.constData();
    for (;;) {
        while (i < n && (asciiSpace(p[i]) || p[i] == '(')) ++i;
        if (i + 1 < n && p[i] == '-' && p[i + 1] == '-') {
            while (i < n && !lineEnd(p[i])) ++i;
        } else if (i + 1 < n && p[i] == '/' && p[i + 1] == '*') {
            int depth = 1;
            for (i += 2; i < n && depth > 0; ++i) {
                if (p[i] == '/' && i + 1 < n && p[i + 1] == '*') ++depth, ++i;
                else if (p[i] == '*' && i + 1 < n && p[i + 1] == '/') --depth, ++i;
            }
        } else {
            break;
        }
    }
    qsizetype j = i;
    while (j < n && asciiAlpha(p[j])) ++j;
    return QByteArrayView(p + i, j - i);
}

// `keyword` in capitals; only an ASCII letter matches a letter of it whatever its case.
bool isWord(QByteArrayView word, const char* keyword)
{
    qsizetype i = 0;
    for (; i < word.size(); ++i)
        if (keyword[i] == 0 || (word[i] & ~0x20) != keyword[i]) return false;
    return keyword[i] == 0;
}

// False when the text certainly has no parameter: no "$" followed by a digit anywhere in it.
bool mayHaveParameters(const QByteArray& sql)
{
    // Quotes and comments are not skipped, so "'$1'" counts too: the answer errs toward true.
    for (qsizetype i = sql.indexOf('$'); i >= 0; i = sql.indexOf('$', i + 1))
        if (i + 1 < sql.size() && sql[i + 1] >= '0' && sql[i + 1] <= '9') return true;
    return false;
}

} // namespace

TextShape shapeOf(const QByteArray& sql)
{
    TextShape shape;
    const QByteArrayView first = firstWord(sql);
    // Only texts starting with one of these words are marked as not changing types.
    for (const char* dml : {"SELECT", "INSERT", "UPDATE", "DELETE", "WITH", "VALUES"})
        if (isWord(first, dml)) shape.changesTypes = false;
    shape.dropsPrepared = isWord(first, "DEALLOCATE") || isWord(first, "DISCARD");
    shape.mayHaveParams = mayHaveParameters(sql);
    // With no possible parameter the scan below is skipped.
    if (!shape.mayHaveParams) return shape;
    const char* p = sql.constData();
    const qsizetype n = sql.size();
    const auto isWordStart = [](char c) { return nameLetter(c) || c == '_'; };
    const auto isWordChar = [](char c) { return kWordChar[static_cast<unsigned char>(c)]; };
    QByteArrayView previous;
    bool locksOrMakes = false;
    qsizetype i = 0;
    while (i < n) {
        const char c = p[i];
        if (c == '-' && i + 1 < n && p[i + 1] == '-') {
            while (i < n && !lineEnd(p[i])) ++i;
        } else if (c == '/' && i + 1 < n && p[i + 1] == '*') {
            int depth = 1;
            for (i += 2; i < n && depth > 0; ++i) {
                if (p[i] == '/' && i + 1 < n && p[i + 1] == '*') ++depth, ++i;
                else if (p[i] == '*' && i + 1 < n && p[i + 1] == '/') --depth, ++i;
            }
        } else if (c == '\'' || c == '"') {
            // E'...' takes backslash escapes; '' and "" are the quote itself.
            const bool escapes = c == '\'' && i > 0 && (p[i - 1] == 'E' || p[i - 1] == 'e') &&
                                 (i < 2 || !isWordChar(p[i - 2]));
            for (++i; i < n; ++i) {
                if (escapes && p[i] == '\\') ++i;
                else if (p[i] == c) {
                    if (i + 1 < n && p[i + 1] == c) ++i;
                    else break;
                }
            }
            // Steps past the closing quote, or past the end when it is missing.
            ++i;
        } else if (c == '$' && i + 1 < n && asciiDigit(p[i + 1])) {
            int number = 0;
            // The cap keeps a long run of digits from overflowing int; e.g. "$2 ... $10" gives
            // params 10.
            for (++i; i < n && asciiDigit(p[i]); ++i) number = std::min(number * 10 + (p[i] - '0'), 1000000);
            shape.params = std::max(shape.params, number);
        } else if (c == '$') {
            // $tag$ ... $tag$ (or $$ ... $$)
            qsizetype j = i + 1;
            if (j < n && isWordStart(p[j]))
                while (j < n && (nameLetter(p[j]) || asciiDigit(p[j]) || p[j] == '_')) ++j;
            // A "$tag$" or "$$" opener skips to the same tag; with no closing tag the rest of the
            // text is skipped. A lone "$" is passed over.
            if (j < n && p[j] == '$') {
                const QByteArrayView tag(p + i, j + 1 - i);
                const qsizetype end = sql.indexOf(tag, j + 1);
                i = end < 0 ? n : end + tag.size();
            } else {
                ++i;
            }
        } else if (isWordStart(c)) {
            const qsizetype from = i;
            while (i < n && isWordChar(p[i])) ++i;
            const QByteArrayView word(p + from, i - from);
            if (isWord(word, "INTO")) locksOrMakes = true;
            if (isWord(previous, "FOR") && (isWord(word, "UPDATE") || isWord(word, "SHARE") ||
                                            isWord(word, "NO") || isWord(word, "KEY")))
                locksOrMakes = true;
            previous = word;
        } else if (asciiDigit(c)) {
            while (i < n && isWordChar(p[i])) ++i; // a number (or 1e5): not a word
        } else {
            ++i;
        }
    }
    // INTO or a locking clause rules out a plain read, e.g. "SELECT ... FOR UPDATE" gives false.
    shape.plainRead = !locksOrMakes && (isWord(first, "SELECT") || isWord(first, "VALUES"));
    return shape;
}

void Session::flushDeallocations()
{
    std::vector<QByteArray> names;
    // Swapped out first so deallocate can queue names again for an aborted transaction without the
    // loop seeing them.
    names.swap(m_pendingDeallocate);
    for (const QByteArray& n : names) deallocate(n);
}

void Session::deallocate(const QByteArray& name)
{
    // With a lost connection there is nothing to free.
    if (!good()) return;
    dropAhead();
    switch (PQtransactionStatus(m_conn)) {
    case PQTRANS_IDLE:
        if (PQsendQuery(m_conn, QByteArray("DEALLOCATE " + name).constData()) == 1)
            m_freeing = Freeing::Plain;
        break;
    case PQTRANS_INTRANS:
        // Behind a savepoint: a name the server dropped unseen must not abort the transaction.
        if (PQsendQuery(m_conn, QByteArray("SAVEPOINT vz_libera; DEALLOCATE " + name +
                                           "; RELEASE SAVEPOINT vz_libera")
                                    .constData()) == 1)
            m_freeing = Freeing::Guarded;
        break;
    // Aborted and any other status queue the name for flushDeallocations after the transaction
    // ends.
    default: m_pendingDeallocate.push_back(name); // refused inside an aborted transaction
    }
}

void Session::raise(const PGresult* res) const
{
    QString text;
    QString state;
    if (res) {
        if (const char* s = PQresultErrorField(res, PG_DIAG_SQLSTATE)) state = QString::fromLatin1(s);
        if (const char* primary = PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY)) {
            // Server texts are decoded with the session's codec; libpq's own texts go through
            // libpqText.
            text = m_codec.decode(primary, qsizetype(std::strlen(primary)));
            const char* detail = PQresultErrorField(res, PG_DIAG_MESSAGE_DETAIL);
            if (detail && *detail) text += '\n' + m_codec.decode(detail, qsizetype(std::strlen(detail)));
        } else {
            text = libpqText(PQresultErrorMessage(res));
        }
    }
    if (text.isEmpty() && m_conn) text = libpqText(PQerrorMessage(m_conn));
    // A lost connection is raised as Kind::Connection, keeping the SQLSTATE.
    if (!good())
        throw SqlError(QStringLiteral("A conexão com o servidor PostgreSQL foi perdida: %1").arg(text),
                       SqlError::Kind::Connection, 0, state);
    SqlError::Kind kind = SqlError::Kind::General;
    // 57014 is query_canceled; 40P01 (deadlock) and 55P03 (lock not available) are lock conflicts;
    // other class 23 states are integrity constraints.
    if (state == QLatin1String("57014")) {
        // A cancel asked for by a time-out, or the server's own statement_timeout.
        const bool timeout =
            (m_owner && m_owner->takeTimeout()) || text.contains(QLatin1String("statement timeout"));
        kind = timeout ? SqlError::Kind::Timeout : SqlError::Kind::Cancelled;
        if (timeout) text = QString::fromLatin1(kTimeoutText) + ": " + text;
    } else if (state == QLatin1String("40P01") || state == QLatin1String("55P03")) {
        kind = SqlError::Kind::LockConflict;
    } else if (state == QLatin1String("23505")) {
        kind = SqlError::Kind::UniqueViolation;
    } else if (state.startsWith(QLatin1String("23"))) {
        kind = SqlError::Kind::Constraint;
    }
    throw SqlError(text, kind, 0, state);
}

PGconn* openConnection(const ConnectionParams& p, const QString& database)
{
    const QString cs = p.characterSet.trimmed().toUpper();
    QByteArray encoding;
    if (isWin1252Name(cs)) encoding = "WIN1252";
    else if (cs == "UTF8" || cs == "UTF-8") encoding = "UTF8";
    else
        throw SqlError(
            QStringLiteral("O conjunto de caracteres \"%1\" não é suportado nas conexões PostgreSQL "
                           "(use WIN1252).")
                .arg(p.characterSet),
            SqlError::Kind::Unsupported);

    const QByteArray host = p.host.trimmed().toUtf8();
    // Port 0 or less selects PostgreSQL's default port.
    const QByteArray port = QByteArray::number(p.port > 0 ? p.port : 5432);
    const QByteArray db = database.toUtf8();
    const QByteArray user = p.user.toUtf8();
    const QByteArray password = p.password.toUtf8();
    QString appName = QCoreApplication::applicationName();
    if (appName.isEmpty()) appName = QStringLiteral("VZConfig");
    const QByteArray app = appName.toUtf8();
    // ISO dates on output (the driver parses them) and month-first input for 'MM/DD/YYYY'
    // literals; shortest exact float text.
    const char* options = "-c DateStyle=ISO,MDY -c extra_float_digits=3";

    const char* keys[] = {"host",
                          "port",
                          "dbname",
                          "user",
                          "password",
                          "client_encoding",
                          "application_name",
                          "connect_timeout",
                          "options",
                          nullptr};
    // connect_timeout is in seconds.
    const char* values[] = {
        host.constData(),     port.constData(), db.constData(), user.constData(), password.constData(),
        encoding.constData(), app.constData(),  "15",           options,          nullptr};
    // expand_dbname = 0: the database name is never read as a connection string.
    PGconn* conn = PQconnectdbParams(keys, values, 0);
    if (conn && PQstatus(conn) == CONNECTION_OK) {
        PQsetNoticeProcessor(conn, ignoreNotice, nullptr);
        return conn;
    }
    QString reason = conn ? libpqText(PQerrorMessage(conn)) : QStringLiteral("memória insuficiente");
    if (conn) PQfinish(conn);
    // A password is masked only from three characters up, so a one- or two-character password does
    // not mask unrelated text in the message.
    if (p.password.size() >= 3) reason.replace(p.password, QStringLiteral("****"));
    const QString where =
        p.host.trimmed().isEmpty()
            ? QStringLiteral("no servidor local")
            : QStringLiteral("em %1:%2").arg(p.host.trimmed()).arg(p.port > 0 ? p.port : 5432);
    // SQLSTATE 08001 marks that the client could not establish the connection.
    throw SqlError(
        QStringLiteral(
            "Não foi possível conectar ao banco de dados PostgreSQL \"%1\" %2 (usuário \"%3\"): %4")
            .arg(database, where, p.user, reason),
        SqlError::Kind::Connection, 0, QStringLiteral("08001"));
}

} // namespace vz::sql::postgres::detail
