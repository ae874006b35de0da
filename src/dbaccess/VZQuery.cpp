/*
 * Runs the program's statements: before each run the text is translated for the connection's
 * dialect through a one-entry cache, with an optional statement log and, for Oracle, column
 * lookups on the same connection. Open sends select-like text to open and the rest to ExecSQL;
 * ExecSQL and TryExecSQL set the time-out, start a transaction where the server needs it, and on
 * failure roll back a transaction the server aborted and log the statement. OpenSomenteLeitura
 * reads inside a read-only transaction or savepoint, and PassoIsolado wraps a step in a savepoint.
 * The static hooks hold the time-outs, the retry pause and an optional error logger.
 */
#include "VZQuery.h"

#include "SqlLog.h"
#include "platform/sql/NamedParams.h"

#include <QThread>

#include <array>

namespace vz {

// Milliseconds; the Firebird value serves any server whose traits set watchdogTimeout.
int TVZQueryHooks::firebirdTimeoutMs = 60000;
int TVZQueryHooks::otherTimeoutMs = 30000;
int TVZQueryHooks::retryPauseMs = 1000;
// Empty by default, and then failures go to SqlLog::append.
std::function<void(const QString&, TVZDatabase*)> TVZQueryHooks::logError;

namespace {

// The translator's name of each server's dialect, made once.
const QString& dialectOf(sql::DriverId id)
{
    // One name per DriverId value from 0 to SQLite, filled on the first call.
    static const auto names = [] {
        std::array<QString, std::size_t(sql::DriverId::SQLite) + 1> n;
        for (std::size_t i = 0; i < n.size(); ++i)
            n[i] = QString::fromLatin1(sql::serverTraits(sql::DriverId(i)).dialect);
        return n;
    }();
    return names[std::size_t(id)];
}

} // namespace

// --- TVZCustomQuery ------------------------------------------------------------------------------
TVZCustomQuery::TVZCustomQuery()
{
    setEscapeExpand(false);
    setMacroCreate(false);
    setMacroExpand(false);
    setCheckReadOnly(false);
}

// Errors from close are swallowed because an exception must not leave a destructor.
TVZCustomQuery::~TVZCustomQuery()
{
    try {
        if (active()) close();
    } catch (...) {
    }
}

void TVZCustomQuery::setDatabase(TVZDatabase* value)
{
    FDatabase = value;
    if (value) sql::Query::setConnection(value);
}

void TVZCustomQuery::setConnection(sql::Database* db)
{
    sql::Query::setConnection(db);
}

void TVZCustomQuery::setActive(bool value)
{
    // A connection set through the base setConnection is adopted as FDatabase at activation when
    // it is a TVZDatabase, so server() and translation see its driver.
    if (!FDatabase && connection()) {
        if (auto* db = dynamic_cast<TVZDatabase*>(connection())) setDatabase(db);
    }
    sql::Query::setActive(value);
}

// --- TVZQuery --------------------------------------------------------------------------------------
TVZQuery::TVZQuery() = default;

const sql::ServerTraits& TVZQuery::server() const
{
    // Without a database the Unknown traits apply.
    return FDatabase ? FDatabase->server() : sql::serverTraits(sql::DriverId::Unknown);
}

bool TVZQuery::IsSelectStatement(const QString& statement)
{
    // A comment before the first word changes nothing: the six characters are read after it.
    qsizetype from = 0;
    if (const qsizetype code = sql::codeStart(statement); code < statement.size()) {
        const QStringView before = QStringView(statement).left(code);
        if (before.contains(QLatin1String("--")) || before.contains(QLatin1String("/*"))) from = code;
    }
    const QStringView first = QStringView(statement).mid(from, 6);
    bool ascii = true;
    for (QChar c : first) ascii = ascii && c.unicode() < 0x80;
    // On ASCII text only a first letter u, i or d can begin one of the words, so every other
    // letter, and empty text, counts as a select.
    if (ascii) {
        // Six letters contain one of the words only by being it.
        if (first.isEmpty()) return true;
        const char16_t c = first.front().unicode() | 0x20;
        if (c != u'u' && c != u'i' && c != u'd') return true;
        for (QLatin1StringView word :
             {QLatin1StringView("UPDATE"), QLatin1StringView("INSERT"), QLatin1StringView("DELETE")})
            if (first.compare(word, Qt::CaseInsensitive) == 0) return false;
        return true;
    }
    // Other text is uppercased and searched for the words anywhere in it.
    const QString head = first.toString().toUpper();
    return !head.contains(QLatin1String("UPDATE")) && !head.contains(QLatin1String("INSERT")) &&
           !head.contains(QLatin1String("DELETE"));
}

QStringList TVZQuery::listColumns(const QString& table)
{
    // Oracle dictionary lookup for the "alias.*" expansion, on the query's own connection.
    QStringList out;
    // Returns no columns when the connection is missing or closed.
    if (!FDatabase || !FDatabase->connected()) return out;
    TVZQuery q;
    q.setDatabase(FDatabase);
    q.sql().add(dbaccess::ListTableColumnsSql());
    // The name is uppercased to match how Oracle's dictionary stores unquoted names.
    q.paramByName("TABELA").setAsString(table.toUpper());
    q.open();
    for (q.first(); !q.eof(); q.next()) out << q.field(0)->asString();
    return out;
}

QString TVZQuery::TranslateSQL()
{
    dbaccess::StatementLogHook statementLog;
    if (FDatabase && FDatabase->GravaLog() && FDatabase->DadosGravaLog()) {
        TVZDatabase* db = FDatabase;
        // The identity is read again at each call, since SetGravaLog(false) can discard it after
        // the hook is made.
        statementLog = [db](const QString& s) {
            if (const TVZGravaLog* id = db->DadosGravaLog())
                dbaccess::WriteSQLLog(id->NmMaquina, id->NrIP, db->NmUsuario(), s);
        };
    }
    // On a cache hit the stored result comes back and listColumns is not called.
    FTranslated = FCache.translate(
        sqlText(), dialectOf(server().id), [this](const QString& t) { return listColumns(t); }, statementLog);
    return FTranslated;
}

QString TVZQuery::commandText()
{
    // The platform runs this text, so every execution path goes through translation and the log.
    return TranslateSQL();
}

int TVZQuery::executionTimeout() const
{
    // Without FTempoLimite the command gets a time-out of 0.
    if (!FTempoLimite) return 0;
    return server().watchdogTimeout ? TVZQueryHooks::firebirdTimeoutMs : TVZQueryHooks::otherTimeoutMs;
}

void TVZQuery::logFailure(const QString& text)
{
    try {
        // Any exception from the log is swallowed so the caller sees the database error.
        if (TVZQueryHooks::logError) TVZQueryHooks::logError(text, FDatabase);
        else dbaccess::SqlLog::append(text, FDatabase ? FDatabase->NmUsuario() : QString());
    } catch (...) {
        // The log never replaces the database error.
    }
}

void TVZQuery::rollbackAbortedTransaction() noexcept
{
    // Only a transaction the server aborted: a refusal that sent nothing leaves it usable. Inside
    // a unit of work the unit decides (it rolls back when it ends by the error; a caller that goes
    // on undoes the statement itself).
    if (!FDatabase || !server().errorAbortsTransaction || FDatabase->openUnits() > 0) return;
    try {
        const sql::Connection* c = FDatabase->connectionOrNull();
        if (c && c->transactionAborted()) FDatabase->rollbackRetaining();
    } catch (...) {
    }
}

void TVZQuery::ExecSQL(int arraySize)
{
    if (!FDatabase) throw EDatabaseError(QStringLiteral("VZQuery: propriedade Database não definida"));
    const QString statement = TranslateSQL(); // a refusal here reaches the caller unchanged
    setCommandTimeout(executionTimeout());
    // A negative size takes the parameters' array size when above 1, else 0: array size 5 gives 5,
    // array size 1 gives 0.
    if (arraySize < 0) arraySize = params().arraySize() > 1 ? params().arraySize() : 0;
    try {
        // Servers that need an explicit start get a transaction before the command.
        if (server().explicitTransactionStart && !FDatabase->inTransaction()) FDatabase->startTransaction();
        runCommand(statement, arraySize);
    } catch (const EDatabaseError& e) {
        rollbackAbortedTransaction();
        logFailure(QStringLiteral("ExecSQL (") + e.message() + QStringLiteral("): ") + statement);
        // A time-out is most likely a lock held elsewhere: the user is shown the statement.
        if (ErrorKind(e) == sql::SqlError::Kind::Timeout)
            throw sql::SqlError::from(e, QStringLiteral("ERRO PROVÁVEL DE DEADLOCK :\r\r") + statement);
        throw sql::SqlError::from(e, e.message());
    }
}

void TVZQuery::Open()
{
    // The time-out is set to 0 unless FTimeOutOpen is on and the server supports a time-out on
    // open; otherwise the current one stays.
    if (!FTimeOutOpen || !server().timeoutOnOpen) setCommandTimeout(0);
    try {
        // The test reads the untranslated text.
        if (IsSelectStatement(sqlText())) open();
        else ExecSQL();
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        rollbackAbortedTransaction();
        throw sql::SqlError::from(e, QStringLiteral("Erro VZQuery.Open: ") + e.message());
    }
}

namespace {

// The read-only transaction of one read, ended when the read ends however it ends.
class LeituraSomente {
public:
    // Servers whose traits say so read inside a savepoint of a transaction started when needed;
    // the others use the connection's own read-only mode.
    explicit LeituraSomente(TVZDatabase& db) : m_db(db), m_savepoint(db.server().readOnlyInSavepoint)
    {
        if (!m_savepoint) {
            db.connection().beginReadOnly();
            return;
        }
        if (!db.inTransaction()) db.startTransaction();
        sql::Connection& c = db.connection();
        c.executeImmediate(QStringLiteral("SAVEPOINT VZ_LEITURA"));
        try {
            c.executeImmediate(QStringLiteral("SET TRANSACTION READ ONLY"));
        } catch (...) {
            // A constructor that throws runs no destructor, so the savepoint is undone here before
            // the error goes on.
            termina();
            throw;
        }
    }
    ~LeituraSomente() { termina(); }

private:
    void termina() noexcept
    {
        sql::Connection* c = m_db.connectionOrNull();
        if (!c) return;
        if (!m_savepoint) {
            c->endReadOnly();
            return;
        }
        try {
            // Rolling back to the savepoint drops whatever the read did, and the release removes
            // the savepoint.
            c->executeImmediate(QStringLiteral("ROLLBACK TO SAVEPOINT VZ_LEITURA"));
            c->executeImmediate(QStringLiteral("RELEASE SAVEPOINT VZ_LEITURA"));
        } catch (...) {
            // The savepoint is gone with the transaction (the statement ended it): what is left of
            // it must not go on read only.
            try {
                m_db.rollbackRetaining();
            } catch (...) {
            }
        }
    }

    TVZDatabase& m_db;
    const bool m_savepoint;
};

} // namespace

void TVZQuery::OpenSomenteLeitura()
{
    if (!FDatabase) throw EDatabaseError(QStringLiteral("VZQuery: propriedade Database não definida"));
    if (!FTimeOutOpen || !server().timeoutOnOpen) setCommandTimeout(0);
    try {
        // The read's scope ends as the exception leaves the try block, so the transaction is
        // restored before the handler runs.
        LeituraSomente leitura(*FDatabase);
        open();
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        // The statement, or a procedure or function it called, tried to write.
        const sql::ServerTraits& t = server();
        const auto* se = dynamic_cast<const sql::SqlError*>(&e);
        // A write refusal is recognised by the server's error code when it is nonzero, or its
        // SQLSTATE when that is not empty.
        if (se && ((t.readOnlyErrorCode != 0 && se->code() == t.readOnlyErrorCode) ||
                   (*t.readOnlyErrorState && se->sqlState() == QLatin1String(t.readOnlyErrorState))))
            throw sql::SqlError::from(
                e, QStringLiteral("Erro VZQuery.Open: A consulta tentou alterar dados e foi "
                                  "interrompida: ela só pode ler. Nada foi alterado."));
        throw sql::SqlError::from(e, QStringLiteral("Erro VZQuery.Open: ") + e.message());
    }
}

void TVZQuery::TryExecSQL()
{
    if (!FDatabase) throw EDatabaseError(QStringLiteral("VZQuery: propriedade Database não definida"));
    const QString statement = TranslateSQL();
    setCommandTimeout(executionTimeout());
    int n = 0;
    // Four attempts at most: n counts failures, and the fourth failure makes n 4 and throws. Each
    // retry waits retryPauseMs first.
    while (n <= 3) {
        if (n > 0) QThread::msleep(TVZQueryHooks::retryPauseMs);
        try {
            if (server().explicitTransactionStart && !FDatabase->inTransaction())
                FDatabase->startTransaction();
            runCommand(statement, 0);
            return;
        } catch (const EDatabaseError& e) {
            ++n;
            const sql::SqlError::Kind kind = ErrorKind(e);
            const bool retry =
                kind == sql::SqlError::Kind::Timeout || kind == sql::SqlError::Kind::LockConflict;
            // Only a time-out or lock conflict is retried; any other error is logged with its
            // attempt number and thrown at once.
            if (!retry || n > 3) {
                logFailure(QStringLiteral("TryExecSQL (Tentativa: %1) (").arg(n) + e.message() +
                           QStringLiteral("): ") + statement);
                throw sql::SqlError::from(e, e.message());
            }
            // An aborted transaction is rolled back so the next attempt can run.
            rollbackAbortedTransaction();
        }
    }
}

// On servers where an error aborts the whole transaction, the savepoint lets a failed step be
// undone alone and the transaction go on; the other servers run the step directly.
void PassoIsolado(sql::Database& db, const std::function<void()>& passo)
{
    if (!db.server().errorAbortsTransaction) {
        passo();
        return;
    }
    if (!db.inTransaction()) db.startTransaction();
    sql::Connection& c = db.connection();
    c.executeImmediate(QStringLiteral("SAVEPOINT VZ_PASSO"));
    try {
        passo();
    } catch (...) {
        try {
            c.executeImmediate(QStringLiteral("ROLLBACK TO SAVEPOINT VZ_PASSO"));
            c.executeImmediate(QStringLiteral("RELEASE SAVEPOINT VZ_PASSO"));
        } catch (...) {
            // The connection is gone: the step's error is the one to show.
        }
        throw;
    }
    // A successful step releases its savepoint and keeps its changes.
    c.executeImmediate(QStringLiteral("RELEASE SAVEPOINT VZ_PASSO"));
}

sql::SqlError::Kind ErrorKind(const Exception& e)
{
    // Exceptions that are not SqlError count as General.
    const auto* se = dynamic_cast<const sql::SqlError*>(&e);
    return se ? se->kind() : sql::SqlError::Kind::General;
}

void TVZQuery::doBeforeDelete()
{
    // Rows are never deleted through a query dataset; the program deletes with SQL.
    if (FBloqueiaDelete) throw EAbort();
}

std::unique_ptr<data::Field> TVZQuery::createField(const data::FieldDef& def)
{
    using data::FieldType;
    // Currency columns get TVZFloatField, memo and CLOB columns TVZBlobField, all others the
    // platform's field.
    switch (def.dataType) {
    case FieldType::ftCurrency: return std::make_unique<TVZFloatField>(def);
    case FieldType::ftMemo:
    case FieldType::ftFmtMemo:
    case FieldType::ftOraClob: return std::make_unique<TVZBlobField>(def);
    default: return sql::Query::createField(def);
    }
}

} // namespace vz
