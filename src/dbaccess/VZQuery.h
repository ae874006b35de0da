#pragma once
// Query component: every statement of the program runs here. The statement is rewritten for
// the connected server, executed statements get a time-out, PostgreSQL transactions are started
// and rolled back explicitly, and failed executions are logged and reported with the program's
// own wording. Failures reach the caller as sql::SqlError: the driver's kind, GDS code and
// SQLSTATE are kept under the program's wording.
#include "SqlTranslator.h"
#include "VZDatabase.h"
#include "platform/sql/Query.h"

#include <functional>

namespace vz {

class TVZCustomQuery : public sql::Query {
public:
    TVZCustomQuery();
    ~TVZCustomQuery() override;

    TVZDatabase* Database() const { return FDatabase; }
    void setDatabase(TVZDatabase* value);
    bool AutoTransacao() const { return FAutoTransacao; }
    void setAutoTransacao(bool v) { FAutoTransacao = v; }
    bool TempoLimite() const { return FTempoLimite; }
    void setTempoLimite(bool v) { FTempoLimite = v; }
    bool BloqueiaDelete() const { return FBloqueiaDelete; }
    void setBloqueiaDelete(bool v) { FBloqueiaDelete = v; }
    bool TimeOutOpen() const { return FTimeOutOpen; }
    void setTimeOutOpen(bool v) { FTimeOutOpen = v; }

    void setActive(bool value) override;
    void setConnection(sql::Database* db) override;

protected:
    void connectionDestroyed() override { FDatabase = nullptr; }

    TVZDatabase* FDatabase = nullptr;
    bool FAutoTransacao = true;
    bool FTempoLimite = true;
    bool FBloqueiaDelete = true;
    bool FTimeOutOpen = false;
};

// The kind of a failure (General for anything that is not a database error with a kind).
sql::SqlError::Kind ErrorKind(const Exception& e);

// Runs `passo` inside a unit of work whose caller goes on when it fails: its failure undoes only
// what it did, as Firebird undoes a failed statement. Where a failed statement aborts the whole
// transaction (PostgreSQL) it runs behind a savepoint rolled back to on failure. The error goes on.
void PassoIsolado(sql::Database& db, const std::function<void()>& passo);

// Hooks the tests and the application set.
struct TVZQueryHooks {
    // Execution time-outs in ms (defaults 60000 on Firebird, 30000 elsewhere).
    static int firebirdTimeoutMs;
    static int otherTimeoutMs;
    // Pause between the retries of TryExecSQL (default 1000 ms).
    static int retryPauseMs;
    // SQL error log: (line text, connection) -> appends; must not throw. Empty: the daily log
    // file of this computer.
    static std::function<void(const QString&, TVZDatabase*)> logError;
};

class TVZQuery : public TVZCustomQuery {
public:
    TVZQuery();

    // Reads (a statement that is not a SELECT is executed instead).
    void Open();
    // Reads in a read-only transaction, whatever the statement: one that would write (also
    // through a procedure or function it calls) fails and changes nothing. The default
    // transaction keeps its pending work and stays usable after a failure. For SQL written by
    // users (report definitions).
    void OpenSomenteLeitura();
    // Executes; arraySize < 0 uses the parameters' array size.
    void ExecSQL(int arraySize = -1);
    // Executes, retrying time-outs and lock conflicts (deadlocks) up to three times.
    void TryExecSQL();

    static bool IsSelectStatement(const QString& statement);

    // The text the last translation produced (the caller's SQL is never overwritten).
    QString TranslatedSQL() const { return FTranslated; }
    // One-entry cache of the translation.
    const dbaccess::SqlTranslationCache& TranslationCache() const { return FCache; }

protected:
    QString commandText() override; // the translated statement (every open path passes here)
    void doBeforeDelete() override;
    std::unique_ptr<data::Field> createField(const data::FieldDef& def) override;

private:
    QString TranslateSQL();
    int executionTimeout() const;
    const sql::ServerTraits& server() const;
    // Rolls back, quietly, where a failed statement leaves the transaction unusable.
    void rollbackAbortedTransaction() noexcept;
    void logFailure(const QString& text);
    QStringList listColumns(const QString& table);
    dbaccess::SqlTranslationCache FCache;
    QString FTranslated;
};

} // namespace vz
