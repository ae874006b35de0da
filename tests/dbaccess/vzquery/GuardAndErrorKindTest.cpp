// The transaction guard and the error kinds a caller sees through the query component, on every
// server.
#include "dbaccess/VZTransaction.h"
#include "dbaccess/VZTransactionGuard.h"
#include "support/TestDatabases.h"

#include <gtest/gtest.h>

#include <QThread>

#include <thread>

using namespace vz;
using namespace vztest;
using Kind = sql::SqlError::Kind;

namespace {

// Short execution time-outs and no SQL log file for one test.
struct QuietShortTimeouts {
    explicit QuietShortTimeouts(int ms)
    {
        TVZQueryHooks::firebirdTimeoutMs = ms;
        TVZQueryHooks::otherTimeoutMs = ms;
        TVZQueryHooks::retryPauseMs = 10;
        TVZQueryHooks::logError = [](const QString&, TVZDatabase*) {};
    }
    ~QuietShortTimeouts()
    {
        TVZQueryHooks::firebirdTimeoutMs = 60000;
        TVZQueryHooks::otherTimeoutMs = 30000;
        TVZQueryHooks::retryPauseMs = 1000;
        TVZQueryHooks::logError = nullptr;
    }
};

class OnServer : public ::testing::TestWithParam<Server> {
protected:
    void SetUp() override
    {
        tdb = createTestDatabase(GetParam());
        if (!tdb->available()) return;
        db = tdb->connect();
        other = tdb->connect();
        transacao.setConnection(db.get());
    }
    void TearDown() override
    {
        other.reset();
        db.reset();
        tdb.reset();
    }
    // The server's own functions, error codes and lock reports: no trait describes them.
    bool pg() const { return GetParam() == Server::Postgres; }
    int count(const char* table)
    {
        return scalar(*other, QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt();
    }

    // The failure `f` raises through the query component (fails the test when none).
    static sql::SqlError failure(const std::function<void()>& f)
    {
        try {
            f();
        } catch (const sql::SqlError& e) {
            return e;
        } catch (const Exception& e) {
            ADD_FAILURE() << "not a typed error: " << e.message().toStdString();
            return sql::SqlError(e.message());
        }
        ADD_FAILURE() << "no error";
        return sql::SqlError(QString());
    }

    std::unique_ptr<TestDatabase> tdb;
    std::unique_ptr<TVZDatabase> db;
    std::unique_ptr<TVZDatabase> other;
    TVZTransaction transacao;
};

using GuardOnServer = OnServer;
using ErrorKindOnServer = OnServer;

} // namespace

TEST_P(GuardOnServer, RollsBackOnAnExceptionButNotAfterCommit)
{
    VZ_REQUIRE_DB(*tdb);
    exec(*db, "CREATE TABLE G (ID INTEGER)");
    for (const auto fim : {TVZTransactionGuard::Fim::Retaining, TVZTransactionGuard::Fim::Hard}) {
        SCOPED_TRACE(fim == TVZTransactionGuard::Fim::Hard ? "hard" : "retaining");
        exec(*db, "DELETE FROM G");
        // Two rows, then a failure: neither row is left for a later commit.
        try {
            TVZTransactionGuard unidade(transacao, fim);
            run(*db, "INSERT INTO G (ID) VALUES (1)");
            run(*db, "INSERT INTO G (ID) VALUES (2)");
            throw EDatabaseError(QStringLiteral("falhou"));
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("falhou"));
        }
        exec(*db, "INSERT INTO G (ID) VALUES (3)");
        EXPECT_EQ(count("G"), 1);

        // Committed: the rows stay, whatever rolls back afterwards.
        {
            TVZTransactionGuard unidade(transacao, fim);
            run(*db, "INSERT INTO G (ID) VALUES (4)");
            unidade.Commit();
            EXPECT_FALSE(unidade.Armed());
        }
        run(*db, "INSERT INTO G (ID) VALUES (5)");
        db->rollbackRetaining();
        EXPECT_EQ(count("G"), 2);
    }
}

TEST_P(GuardOnServer, DismissLeavesTheTransactionToTheCaller)
{
    VZ_REQUIRE_DB(*tdb);
    exec(*db, "CREATE TABLE G (ID INTEGER)");
    {
        TVZTransactionGuard unidade(transacao);
        run(*db, "INSERT INTO G (ID) VALUES (1)");
        unidade.Dismiss();
    }
    EXPECT_TRUE(db->inTransaction());
    db->commitRetaining();
    EXPECT_EQ(count("G"), 1);
}

TEST_P(GuardOnServer, ALostConnectionRollsBackQuietlyAndTheOriginalErrorGoesOn)
{
    VZ_REQUIRE_DB(*tdb);
    exec(*db, "CREATE TABLE G (ID INTEGER)");
    const Value id =
        scalar(*db, pg() ? "SELECT pg_backend_pid()" : "SELECT CURRENT_CONNECTION FROM RDB$DATABASE");
    bool chegouAoFim = false;
    try {
        TVZTransactionGuard unidade(transacao);
        run(*db, "INSERT INTO G (ID) VALUES (1)");
        // Another attachment ends this one while its work is pending.
        exec(*other,
             pg() ? "SELECT pg_terminate_backend(:ID)"
                  : "DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = :ID",
             {{"ID", id}});
        // The connection is really gone: a statement on it fails.
        EXPECT_ANY_THROW(run(*db, "INSERT INTO G (ID) VALUES (2)"));
        chegouAoFim = true;
        throw EDatabaseError(QStringLiteral("erro original"));
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("erro original"));
    }
    EXPECT_TRUE(chegouAoFim);
    EXPECT_EQ(count("G"), 0);
}

// A unit opened inside another is a piece of it: its commit writes nothing yet, its failure
// leaves the outer unit unable to commit; called alone it is a unit of its own again.
TEST_P(GuardOnServer, InnerUnitsArePiecesOfTheOuterOne)
{
    VZ_REQUIRE_DB(*tdb);
    exec(*db, "CREATE TABLE G (ID INTEGER)");
    const auto peca = [&](int id, bool falha) {
        TVZTransactionGuard unidade(transacao);
        run(*db, QStringLiteral("INSERT INTO G (ID) VALUES (%1)").arg(id));
        if (falha) throw EDatabaseError(QStringLiteral("peça falhou"));
        unidade.Commit();
    };
    // Every piece committed: nothing is seen before the outer commit, everything after it.
    {
        TVZTransactionGuard externa(transacao);
        peca(1, false);
        EXPECT_FALSE(externa.Interna());
        peca(2, false);
        EXPECT_EQ(count("G"), 0);
        EXPECT_EQ(transacao.UnidadesAbertas(), 1);
        externa.Commit();
    }
    EXPECT_EQ(count("G"), 2);
    EXPECT_EQ(transacao.UnidadesAbertas(), 0);

    // A piece fails and the caller swallows the error: the outer commit refuses and undoes all.
    {
        TVZTransactionGuard externa(transacao);
        peca(3, false);
        try {
            peca(4, true);
        } catch (const EDatabaseError&) {
        }
        peca(5, false);
        EXPECT_THROW(externa.Commit(), EDatabaseError);
        EXPECT_FALSE(externa.Armed());
    }
    EXPECT_EQ(count("G"), 2);
    exec(*db, "INSERT INTO G (ID) VALUES (6)");
    EXPECT_EQ(scalar(*other, "SELECT COUNT(*) FROM G WHERE ID IN (3, 5)").toInt(), 0);

    // The outer unit left by an error: every piece is rolled back.
    try {
        TVZTransactionGuard externa(transacao);
        peca(7, false);
        throw EDatabaseError(QStringLiteral("externa"));
    } catch (const EDatabaseError&) {
    }
    // Alone again, a piece commits by itself (an earlier failure does not stick).
    peca(8, false);
    EXPECT_EQ(rows(*other, "SELECT ID FROM G ORDER BY ID"), QStringList({"1", "2", "6", "8"}));
}

TEST_P(GuardOnServer, ARefusalKeepsTheTransactionAndAUnitDecidesWhatAServerErrorUndoes)
{
    VZ_REQUIRE_DB(*tdb);
    exec(*db, "CREATE TABLE R (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(20))");
    QuietShortTimeouts quiet(60000);
    // Refused before anything was sent (a character the base cannot keep; text that is no
    // integer): the row written before it in the same transaction stays.
    struct Recusa {
        const char* what;
        const char* sql;
        const char* param;
        QString value;
        bool open;
    };
    const Recusa recusas[] = {
        {"character outside Windows-1252, ExecSQL", "INSERT INTO R (ID, NOME) VALUES (2, :NOME)", "NOME",
         QStringLiteral("a\u4e2d"), false},
        {"character outside Windows-1252, Open", "SELECT ID FROM R WHERE NOME = :NOME", "NOME",
         QStringLiteral("a\u4e2d"), true},
        {"1.0 for an integer, Open", "SELECT ID FROM R WHERE ID = :ID", "ID", QStringLiteral("1.0"), true},
    };
    int id = 0;
    for (const Recusa& r : recusas) {
        SCOPED_TRACE(r.what);
        run(*db, QStringLiteral("INSERT INTO R (ID) VALUES (%1)").arg(++id * 10));
        TVZQuery q;
        q.setDatabase(db.get());
        q.sql().add(r.sql);
        q.paramByName(r.param).setAsString(r.value);
        try {
            if (r.open) q.Open();
            else q.ExecSQL();
        } catch (const Exception&) {
        }
        db->commitRetaining();
        EXPECT_EQ(count("R"), id);
    }

    // A server error inside a unit of work whose caller goes on: the unit fails whole where the
    // server aborted its transaction, and otherwise commits without the failed statement; never
    // half of it.
    const int antes = count("R");
    bool falhou = false;
    try {
        TVZTransactionGuard unidade(transacao);
        run(*db, "INSERT INTO R (ID) VALUES (1000)");
        TVZQuery q;
        q.setDatabase(db.get());
        q.sql().add("INSERT INTO R (ID) VALUES (10)");
        EXPECT_EQ(failure([&] { q.ExecSQL(); }).kind(), Kind::UniqueViolation);
        unidade.Commit();
    } catch (const EDatabaseError&) {
        falhou = true;
    }
    EXPECT_EQ(falhou, traits(GetParam()).errorAbortsTransaction);
    EXPECT_EQ(count("R"), falhou ? antes : antes + 1);
}

VZ_INSTANTIATE_SERVERS(Servers, GuardOnServer);

TEST_P(ErrorKindOnServer, UniqueViolationKeepsItsKindAndTheServersCodes)
{
    VZ_REQUIRE_DB(*tdb);
    exec(*db, "CREATE TABLE U (ID INTEGER NOT NULL PRIMARY KEY)");
    exec(*db, "INSERT INTO U (ID) VALUES (1)");
    QuietShortTimeouts quiet(60000);
    TVZQuery q;
    q.setDatabase(db.get());
    q.sql().add("INSERT INTO U (ID) VALUES (1)");

    const sql::SqlError viaExec = failure([&] { q.ExecSQL(); });
    EXPECT_EQ(viaExec.kind(), Kind::UniqueViolation);
    EXPECT_EQ(viaExec.sqlState(), pg() ? "23505" : "23000");
    EXPECT_EQ(viaExec.code(), pg() ? 0 : 335544665); // isc_unique_key_violation
    // The text is the server's own.
    EXPECT_TRUE(viaExec.message().contains(pg() ? "duplicate key" : "violation of PRIMARY or UNIQUE KEY"))
        << viaExec.message().toStdString();
    if (traits(GetParam()).errorAbortsTransaction) db->rollbackRetaining();

    const sql::SqlError viaOpen = failure([&] { q.Open(); });
    EXPECT_EQ(viaOpen.kind(), Kind::UniqueViolation);
    EXPECT_EQ(viaOpen.message(), "Erro VZQuery.Open: " + viaExec.message());
    EXPECT_EQ(viaOpen.sqlState(), viaExec.sqlState());

    // Not retried: one attempt, and the kind still there.
    const sql::SqlError viaTry = failure([&] { q.TryExecSQL(); });
    EXPECT_EQ(viaTry.kind(), Kind::UniqueViolation);
    EXPECT_EQ(viaTry.message(), viaExec.message());
}

TEST_P(ErrorKindOnServer, ATimeOutKeepsItsKindUnderTheDeadlockText)
{
    VZ_REQUIRE_DB(*tdb);
    exec(*db, "CREATE TABLE L (ID INTEGER NOT NULL PRIMARY KEY, V INTEGER)");
    exec(*db, "INSERT INTO L (ID, V) VALUES (1, 0)");
    run(*other, "UPDATE L SET V = 1 WHERE ID = 1"); // the row stays locked
    QuietShortTimeouts fast(300);
    TVZQuery q;
    q.setDatabase(db.get());
    q.sql().add("UPDATE L SET V = 2 WHERE ID = 1");
    const sql::SqlError e = failure([&] { q.ExecSQL(); });
    EXPECT_EQ(e.kind(), Kind::Timeout);
    EXPECT_EQ(e.message(),
              QString::fromUtf8("ERRO PROVÁVEL DE DEADLOCK :\r\r") + "UPDATE L SET V = 2 WHERE ID = 1\r\n");
    if (pg()) EXPECT_EQ(e.sqlState(), "57014");
    else EXPECT_EQ(e.code(), 335544794); // isc_cancelled
    other->rollback();
}

TEST_P(ErrorKindOnServer, ALockConflictKeepsItsKind)
{
    VZ_REQUIRE_DB(*tdb);
    exec(*db, "CREATE TABLE L (ID INTEGER NOT NULL PRIMARY KEY, V INTEGER)");
    exec(*db, "INSERT INTO L (ID, V) VALUES (1, 0)");
    run(*other, "UPDATE L SET V = 1 WHERE ID = 1");
    QuietShortTimeouts quiet(20000);
    TVZQuery q;
    q.setDatabase(db.get());
    sql::SqlError e(QString{});
    if (pg()) {
        // PostgreSQL reports a lock that cannot be had at once.
        q.sql().add("SELECT ID FROM L WHERE ID = 1 FOR UPDATE NOWAIT");
        e = failure([&] { q.Open(); });
        EXPECT_EQ(e.sqlState(), "55P03");
        EXPECT_TRUE(e.message().startsWith("Erro VZQuery.Open: ")) << e.message().toStdString();
        other->rollback();
    } else {
        // Firebird: the holder commits while this update waits for the row.
        std::thread holder([&] {
            QThread::msleep(300);
            other->commit();
        });
        q.sql().add("UPDATE L SET V = 2 WHERE ID = 1");
        e = failure([&] { q.ExecSQL(); });
        holder.join();
        EXPECT_TRUE(e.message().contains("update conflicts with concurrent update"))
            << e.message().toStdString();
    }
    EXPECT_EQ(e.kind(), Kind::LockConflict);
}

// A value its parameter's type cannot hold is refused before the statement is sent, naming the
// parameter (a screen names the field it came from): the transaction goes on; at the limit it runs.
TEST_P(ErrorKindOnServer, AValueItsParameterCannotHoldIsRefusedBeforeItIsSentNamingIt)
{
    VZ_REQUIRE_DB(*tdb);
    exec(*db, "CREATE TABLE N (ID INTEGER NOT NULL)");
    exec(*db, "INSERT INTO N (ID) VALUES (1)");
    QuietShortTimeouts quiet(60000);
    const struct {
        const char* nome;
        Value valor;
        bool recusado;
    } casos[] = {
        {"a number past an INTEGER", Value(3000000000.0), true},
        {"a number below an INTEGER", Value(-2147483649.0), true},
        {"a text past an INTEGER", Value(QStringLiteral("3000000000")), true},
        {"far past any integer", Value(1e300), true},
        {"at the limit", Value(2147483647.0), false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TVZQuery q;
        q.setDatabase(db.get());
        q.sql().add("SELECT ID FROM N WHERE ID <= :LIMITE");
        q.paramByName("LIMITE").setValue(c.valor);
        if (!c.recusado) {
            q.Open();
            EXPECT_EQ(q.recordCount(), 1);
            q.close();
            continue;
        }
        const sql::SqlError e = failure([&] { q.Open(); });
        EXPECT_TRUE(e.outOfRange()) << e.message().toStdString();
        EXPECT_EQ(e.paramName(), "LIMITE") << e.message().toStdString();
        EXPECT_TRUE(e.sqlState().isEmpty()) << "refused by the server: " << e.message().toStdString();
        // Nothing was sent: the transaction is still usable.
        EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM N").toInt(), 1);
    }
}

VZ_INSTANTIATE_SERVERS(Servers, ErrorKindOnServer);
