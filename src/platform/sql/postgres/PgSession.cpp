#include "PgSession.h"

#include <QCoreApplication>
#include <QStringDecoder>

#include <algorithm>
#include <cstring>

namespace vz::sql::postgres::detail {

namespace {

const char* const kBegin = "BEGIN ISOLATION LEVEL READ COMMITTED";
const char* const kReadSavepoint = "SAVEPOINT vz_leitura_direta";
const char* const kReadSavepointName = "vz_leitura_sp";
const char* const kReleaseReadName = "vz_leitura_rl";
const char* const kReleaseRead = "RELEASE SAVEPOINT vz_leitura_direta";
const char* const kUndoRead = "ROLLBACK TO SAVEPOINT vz_leitura_direta; RELEASE SAVEPOINT vz_leitura_direta";

// libpq's own texts (and start-up errors) are UTF-8 or plain ASCII; anything else is taken as
// Windows-1252, the connection's character set.
QString libpqText(const char* s)
{
    if (!s) return {};
    QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString t = dec.decode(QByteArrayView(s, qsizetype(std::strlen(s))));
    if (dec.hasError()) t = Codec{}.decode(s, qsizetype(std::strlen(s)));
    return t.trimmed();
}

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
    return c == ' ' || (c >= '\t' && c <= '\r');
}
// As the server's scanner: any byte with the high bit set is a letter of a name.
constexpr bool nameLetter(char c)
{
    return asciiAlpha(c) || static_cast<unsigned char>(c) >= 0x80;
}

bool isWin1252Name(const QString& cs)
{
    return cs.isEmpty() || cs == "WIN1252" || cs == "WINDOWS-1252" || cs == "WINDOWS1252" || cs == "CP1252";
}

} // namespace

Session::~Session()
{
    close();
}

void Session::close()
{
    answerPending = false;
    aheadPending = false;
    aheadOwner = nullptr;
    aheadResult.reset();
    if (cancel) {
        PQfreeCancel(cancel);
        cancel = nullptr;
    }
    if (conn) {
        PQfinish(conn); // the server rolls back an open transaction
        conn = nullptr;
    }
    pendingDeallocate.clear();
}

void Session::ensureOpen() const
{
    if (!conn)
        throw SqlError(QStringLiteral("A conexão com o banco de dados PostgreSQL está fechada."),
                       SqlError::Kind::Connection);
    dropAhead();
    if (PQstatus(conn) != CONNECTION_OK)
        throw SqlError(QStringLiteral("A conexão com o servidor PostgreSQL foi perdida: %1")
                           .arg(libpqText(PQerrorMessage(conn))),
                       SqlError::Kind::Connection);
}

void Session::ensureTransaction()
{
    if (transactionStatus() == PQTRANS_IDLE) runCommands(kBegin);
}

std::vector<QByteArray> Session::runCommands(const char* sql)
{
    ensureOpen();
    if (!PQsendQuery(conn, sql)) raise(nullptr);
    std::vector<QByteArray> tags;
    Result failed;
    while (PGresult* r = PQgetResult(conn)) {
        Result res(r);
        const ExecStatusType st = PQresultStatus(r);
        if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK) tags.emplace_back(PQcmdStatus(r));
        else if (!failed) failed = std::move(res);
    }
    if (failed) raise(failed.get());
    return tags;
}

void Session::remember(const QByteArray& text, std::shared_ptr<const PGresult> d)
{
    if (mayChangeTypes(text)) return;
    keep(text, std::move(d));
}

void Session::keep(const QByteArray& text, std::shared_ptr<const PGresult> d)
{
    if (described.size() >= 2000) described.clear(); // texts built with values: no end to them
    described.insert(text, std::move(d));
}

bool Session::readBefore(const QByteArray& text)
{
    const std::size_t h = qHash(text) | 1; // 0 marks an empty slot
    std::size_t& slot = readOnce[h % readOnce.size()];
    if (slot == h) return true;
    slot = h;
    return false;
}

std::shared_ptr<const PGresult> Session::describeText(const QByteArray& text)
{
    ensureOpen();
    if (!PQenterPipelineMode(conn)) raise(nullptr);
    if (!PQsendPrepare(conn, "", text.constData(), 0, nullptr) || !PQsendDescribePrepared(conn, "") ||
        !PQpipelineSync(conn)) {
        PQexitPipelineMode(conn);
        raise(nullptr);
    }
    Results r = endPipeline(2);
    if (!r[0] || PQresultStatus(r[0].get()) != PGRES_COMMAND_OK) raise(r[0].get());
    if (!r[1] || PQresultStatus(r[1].get()) != PGRES_COMMAND_OK) raise(r[1].get());
    std::shared_ptr<const PGresult> d(r[1].release(), PQclear);
    remember(text, d);
    return d;
}

Result Session::runOnce(const QByteArray& text)
{
    ensureOpen();
    const bool begin = transactionStatus() == PQTRANS_IDLE;
    if (!PQenterPipelineMode(conn)) raise(nullptr);
    if ((begin && !PQsendQueryParams(conn, kBegin, 0, nullptr, nullptr, nullptr, nullptr, 0)) ||
        !PQsendPrepare(conn, "", text.constData(), 0, nullptr) ||
        !PQsendQueryPrepared(conn, "", 0, nullptr, nullptr, nullptr, 0) || !PQpipelineSync(conn)) {
        PQexitPipelineMode(conn);
        raise(nullptr);
    }
    Results r = endPipeline(begin ? 3 : 2);
    const std::size_t parse = begin ? 1 : 0;
    if (begin && (!r[0] || PQresultStatus(r[0].get()) != PGRES_COMMAND_OK)) raise(r[0].get());
    if (!r[parse] || PQresultStatus(r[parse].get()) != PGRES_COMMAND_OK)
        raiseRefusedText(r[parse].get(), begin);
    return std::move(r[parse + 1]);
}

Session::ReadAtOnce Session::readAtOnce(const QByteArray& text, int n, const char* const* values,
                                        const int* lengths, const int* formats)
{
    ensureOpen();
    ReadAtOnce out;
    out.began = transactionStatus() == PQTRANS_IDLE;
    // The savepoint and its release are prepared once per session (not undone by a rollback).
    const bool prepare = !out.began && !readSavepointPrepared;
    if (!PQenterPipelineMode(conn)) raise(nullptr);
    const auto sendNamed = [&](const char* name) {
        return PQsendQueryPrepared(conn, name, 0, nullptr, nullptr, nullptr, 0) == 1;
    };
    const bool sent =
        (!prepare || (PQsendPrepare(conn, kReadSavepointName, kReadSavepoint, 0, nullptr) &&
                      PQsendPrepare(conn, kReleaseReadName, kReleaseRead, 0, nullptr))) &&
        (out.began ? PQsendQueryParams(conn, kBegin, 0, nullptr, nullptr, nullptr, nullptr, 0) == 1
                   : sendNamed(kReadSavepointName)) &&
        PQsendPrepare(conn, "", text.constData(), 0, nullptr) && PQsendDescribePrepared(conn, "") &&
        PQsendQueryPrepared(conn, "", n, values, lengths, formats, 0) &&
        (out.began || sendNamed(kReleaseReadName)) && PQpipelineSync(conn);
    if (!sent) {
        PQexitPipelineMode(conn);
        raise(nullptr);
    }
    const std::size_t first = prepare ? 2 : 0;
    Results r = endPipeline(int(first) + (out.began ? 4 : 5));
    for (std::size_t k = 0; k <= first; ++k)
        if (!r[k] || PQresultStatus(r[k].get()) != PGRES_COMMAND_OK) raise(r[k].get());
    if (prepare) readSavepointPrepared = true;
    for (std::size_t k : {first + 1, first + 2})
        if (!r[k] || PQresultStatus(r[k].get()) != PGRES_COMMAND_OK) raiseRefusedText(r[k].get(), out.began);
    out.description = std::move(r[first + 2]);
    out.execution = std::move(r[first + 3]);
    return out;
}

void Session::undoReadAtOnce(bool began)
{
    if (began) {
        runCommands("ROLLBACK");
        transactionEnded();
    } else {
        runCommands(kUndoRead);
    }
}

void Session::raiseRefusedText(const PGresult* res, bool began)
{
    // The transaction begun for the text is not kept.
    if (began && good()) {
        PQclear(PQexec(conn, "ROLLBACK"));
        transactionEnded();
    }
    raise(res);
}

Results Session::endPipeline(int commands)
{
    Results out;
    Q_ASSERT(commands <= int(out.size()));
    int current = 0; // the command whose results come now; a null result ends each one
    for (;;) {
        PGresult* r = PQgetResult(conn);
        if (!r) {
            if (++current > commands || !good()) break;
            continue;
        }
        if (PQresultStatus(r) == PGRES_PIPELINE_SYNC) {
            PQclear(r);
            break;
        }
        if (current < commands && !out[std::size_t(current)]) out[std::size_t(current)].reset(r);
        else PQclear(r);
    }
    PQexitPipelineMode(conn);
    return out;
}

void Session::typesChanged()
{
    described.clear();
    typesChangedInTransaction = transactionStatus() != PQTRANS_IDLE;
}

void Session::transactionEnded()
{
    if (typesChangedInTransaction) described.clear();
    typesChangedInTransaction = false;
}

bool mayChangeTypes(const QByteArray& sql)
{
    qsizetype i = 0;
    const qsizetype n = sql.size();
    for (;;) {
        while (i < n && (asciiSpace(sql[i]) || sql[i] == '(')) ++i;
        if (i + 1 < n && sql[i] == '-' && sql[i + 1] == '-') {
            while (i < n && sql[i] != '\n') ++i;
        } else if (i + 1 < n && sql[i] == '/' && sql[i + 1] == '*') {
            const qsizetype end = sql.indexOf("*/", i + 2);
            i = end < 0 ? n : end + 2;
        } else {
            break;
        }
    }
    qsizetype j = i;
    while (j < n && asciiAlpha(sql[j])) ++j;
    const QByteArrayView word(sql.constData() + i, j - i);
    for (const char* dml : {"SELECT", "INSERT", "UPDATE", "DELETE", "WITH", "VALUES"})
        if (word.compare(QByteArrayView(dml), Qt::CaseInsensitive) == 0) return false;
    return true;
}

bool mayHaveParameters(const QByteArray& sql)
{
    for (qsizetype i = sql.indexOf('$'); i >= 0; i = sql.indexOf('$', i + 1))
        if (i + 1 < sql.size() && sql[i + 1] >= '0' && sql[i + 1] <= '9') return true;
    return false;
}

TextShape shapeOf(const QByteArray& sql)
{
    TextShape shape;
    const char* p = sql.constData();
    const qsizetype n = sql.size();
    const auto isWordStart = [](char c) { return nameLetter(c) || c == '_'; };
    const auto isWordChar = [](char c) { return nameLetter(c) || asciiDigit(c) || c == '_' || c == '$'; };
    const auto is = [](QByteArrayView w, QByteArrayView k) {
        return w.size() == k.size() && w.compare(k, Qt::CaseInsensitive) == 0;
    };
    QByteArrayView first, previous;
    bool locksOrMakes = false;
    qsizetype i = 0;
    while (i < n) {
        const char c = p[i];
        if (c == '-' && i + 1 < n && p[i + 1] == '-') {
            while (i < n && p[i] != '\n') ++i;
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
            ++i;
        } else if (c == '$' && i + 1 < n && asciiDigit(p[i + 1])) {
            int number = 0;
            for (++i; i < n && asciiDigit(p[i]); ++i) number = std::min(number * 10 + (p[i] - '0'), 1000000);
            shape.params = std::max(shape.params, number);
        } else if (c == '$') {
            // $tag$ ... $tag$ (or $$ ... $$)
            qsizetype j = i + 1;
            if (j < n && isWordStart(p[j]))
                while (j < n && (nameLetter(p[j]) || asciiDigit(p[j]) || p[j] == '_')) ++j;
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
            if (first.isNull()) first = word;
            if (is(word, "INTO")) locksOrMakes = true;
            if (is(previous, "FOR") &&
                (is(word, "UPDATE") || is(word, "SHARE") || is(word, "NO") || is(word, "KEY")))
                locksOrMakes = true;
            previous = word;
        } else if (asciiDigit(c)) {
            while (i < n && isWordChar(p[i])) ++i; // a number (or 1e5): not a word
        } else {
            ++i;
        }
    }
    shape.plainRead = !locksOrMakes && (is(first, "SELECT") || is(first, "VALUES"));
    return shape;
}

void Session::flushDeallocations()
{
    if (pendingDeallocate.empty() || !good()) return;
    const PGTransactionStatusType st = transactionStatus();
    if (st != PQTRANS_IDLE && st != PQTRANS_INTRANS) return;
    dropAhead();
    std::vector<QByteArray> names;
    names.swap(pendingDeallocate);
    for (const QByteArray& n : names) PQclear(PQexec(conn, QByteArray("DEALLOCATE " + n).constData()));
}

void Session::deallocate(const QByteArray& name)
{
    if (!good()) return;
    dropAhead();
    const PGTransactionStatusType st = transactionStatus();
    if (st == PQTRANS_IDLE || st == PQTRANS_INTRANS)
        answerPending = PQsendQuery(conn, QByteArray("DEALLOCATE " + name).constData()) == 1;
    else pendingDeallocate.push_back(name); // refused inside an aborted transaction
}

void Session::raise(const PGresult* res) const
{
    QString text;
    QString state;
    if (res) {
        if (const char* s = PQresultErrorField(res, PG_DIAG_SQLSTATE)) state = QString::fromLatin1(s);
        if (const char* primary = PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY)) {
            text = codec.decode(primary, qsizetype(std::strlen(primary)));
            const char* detail = PQresultErrorField(res, PG_DIAG_MESSAGE_DETAIL);
            if (detail && *detail) text += '\n' + codec.decode(detail, qsizetype(std::strlen(detail)));
        } else {
            text = libpqText(PQresultErrorMessage(res));
        }
    }
    if (text.isEmpty() && conn) text = libpqText(PQerrorMessage(conn));
    if (!good())
        throw SqlError(QStringLiteral("A conexão com o servidor PostgreSQL foi perdida: %1").arg(text),
                       SqlError::Kind::Connection, 0, state);
    SqlError::Kind kind = SqlError::Kind::General;
    if (state == QLatin1String("57014")) {
        // A cancel asked for by a time-out, or the server's own statement_timeout.
        const bool timeout =
            (owner && owner->takeTimeout()) || text.contains(QLatin1String("statement timeout"));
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

Result Session::check(PGresult* res, ExecStatusType expected) const
{
    Result r(res);
    if (!res || PQresultStatus(res) != expected) raise(res);
    return r;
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
    if (p.password.size() >= 3) reason.replace(p.password, QStringLiteral("****"));
    const QString where =
        p.host.trimmed().isEmpty()
            ? QStringLiteral("no servidor local")
            : QStringLiteral("em %1:%2").arg(p.host.trimmed()).arg(p.port > 0 ? p.port : 5432);
    throw SqlError(
        QStringLiteral(
            "Não foi possível conectar ao banco de dados PostgreSQL \"%1\" %2 (usuário \"%3\"): %4")
            .arg(database, where, p.user, reason),
        SqlError::Kind::Connection, 0, QStringLiteral("08001"));
}

} // namespace vz::sql::postgres::detail
