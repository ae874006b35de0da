// Errors: server texts with their SQLSTATE, connection failures in Portuguese without the
// password, lock conflicts, and statements cancelled from another thread.
#include "PgTestSupport.h"

#include <chrono>
#include <functional>
#include <future>
#include <thread>

using namespace vz;
using namespace vz::sql;
using pgtest::exec;
using pgtest::scalar;

class PgErrors : public pgtest::PgSuite {
protected:
    PG_SUITE_DATABASE(PgErrors, "UTF8")

    void SetUp() override
    {
        PgSuite::SetUp();
        // Stops early when the base SetUp skipped the test or already failed, so the table is only
        // touched when there is a working database.
        if (IsSkipped() || HasFailure()) return;
        auto c = open();
        // Dropping first makes every test start from the same two rows, even if an earlier run
        // left the table behind.
        c->executeImmediate("DROP TABLE IF EXISTS er");
        c->executeImmediate("CREATE TABLE er (id integer primary key, v integer)");
        c->executeImmediate("INSERT INTO er VALUES (1, 10), (2, 20)");
        // Committed so that the other connections the tests open (holder, other, killer, watch)
        // see the table and its rows.
        c->commit();
    }
};

TEST_F(PgErrors, StatementErrorsCarryServerTextAndSqlState)
{
    auto c = open();
    // prepare sends the text to the server, so a syntax error surfaces at prepare time and not at
    // execute.
    const SqlError syntax = pgtest::expectSqlError([&] { c->prepare("SELEC * FROM er"); });
    EXPECT_TRUE(syntax.message().contains("syntax error at or near \"SELEC\""))
        << syntax.message().toStdString();
    EXPECT_EQ(syntax.sqlState(), "42601");
    // A syntax error maps to no special kind and carries no numeric code. The SQLSTATE is the only
    // machine-readable part.
    EXPECT_EQ(syntax.kind(), SqlError::Kind::General);
    EXPECT_EQ(syntax.code(), 0);

    const SqlError dup =
        pgtest::expectSqlError([&] { exec(*c, "INSERT INTO er VALUES ($1, 0)", {Value(1)}); });
    // The message joins the server's primary text and its detail line with a newline.
    EXPECT_EQ(dup.message(),
              "duplicate key value violates unique constraint \"er_pkey\"\nKey (id)=(1) already exists.");
    EXPECT_EQ(dup.sqlState(), "23505");
    EXPECT_EQ(dup.kind(), SqlError::Kind::UniqueViolation);
    // The failed insert leaves the transaction aborted, so it is rolled back before the next
    // statement is prepared.
    c->rollback();

    const SqlError missing = pgtest::expectSqlError([&] { c->prepare("SELECT * FROM nao_existe"); });
    EXPECT_TRUE(missing.message().contains("relation \"nao_existe\" does not exist"))
        << missing.message().toStdString();
    EXPECT_EQ(missing.sqlState(), "42P01");

    // The server refuses comparing a varchar with a bare number in the statement text.
    c->executeImmediate("CREATE TEMP TABLE vc (code varchar(5))");
    // The server resolves operators while parsing, so this error also comes from prepare.
    const SqlError op = pgtest::expectSqlError([&] { c->prepare("SELECT * FROM vc WHERE code = 5"); });
    EXPECT_EQ(op.sqlState(), "42883");
    c->rollback();
    // Runtime errors of executeImmediate too.
    const SqlError div = pgtest::expectSqlError([&] { c->executeImmediate("SELECT 1/0"); });
    EXPECT_EQ(div.sqlState(), "22012");
    EXPECT_EQ(div.message(), "division by zero");
    c->rollback();
}

TEST_F(PgErrors, ConnectionFailuresSayWhatFailed)
{
    // Each case differs only in its connection parameters. Each must fail in connect with the
    // Connection kind, the Portuguese prefix naming the database, and the server's or socket's own
    // text.
    struct Case {
        const char* what;
        ConnectionParams params;
        const char* serverText;
    };
    ConnectionParams wrongPassword = pgtest::params(database());
    wrongPassword.password = "Segredo#Muito$Forte123";
    ConnectionParams missingDb = pgtest::params("vz_banco_inexistente");
    ConnectionParams closedPort = pgtest::params(database());
    closedPort.port = 1; // nothing listens there
    const Case cases[] = {
        {"wrong password", wrongPassword, "password authentication failed"},
        {"missing database", missingDb, "database \"vz_banco_inexistente\" does not exist"},
        {"closed port", closedPort, "Connection refused"},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.what);
        const SqlError e = pgtest::expectSqlError([&] { Connection::connect(tc.params); });
        EXPECT_EQ(e.kind(), SqlError::Kind::Connection);
        EXPECT_TRUE(e.message().startsWith("Não foi possível conectar ao banco de dados PostgreSQL \"" +
                                           tc.params.database + "\""))
            << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(tc.serverText)) << e.message().toStdString();
        // Checks both the wrong password that was tried and the suite's real password from
        // pgtest::params.
        EXPECT_FALSE(e.message().contains(wrongPassword.password));
        EXPECT_FALSE(e.message().contains(pgtest::params().password));
    }
    // A character set the driver does not accept is reported as Unsupported, not as a connection
    // failure.
    ConnectionParams badCharset = pgtest::params(database());
    badCharset.characterSet = "LATIN2";
    EXPECT_EQ(pgtest::expectSqlError([&] { Connection::connect(badCharset); }).kind(),
              SqlError::Kind::Unsupported);
}

TEST_F(PgErrors, LostConnectionIsAConnectionError)
{
    // The statement that meets the loss: prepared at once, or deferred and sent whole when it runs
    // (with or without a parameter, inside a transaction or not).
    struct Case {
        const char* what;
        std::function<void(Connection&)> statement;
        bool inTransaction;
    };
    // The returned lambda captures sql and a copy of values, so each case's callable stays valid
    // after deferred returns. The statement's text and parameters go out only in execute.
    const auto deferred = [](const char* sql, std::vector<Value> values) {
        return [sql, values](Connection& c) {
            auto st = c.prepareDeferred(sql);
            for (std::size_t i = 0; i < values.size(); ++i) st->setParam(int(i), values[i]);
            st->execute();
        };
    };
    const Case cases[] = {
        {"prepared", [](Connection& c) { scalar(c, "SELECT 1"); }, false},
        {"deferred, no parameter", deferred("SELECT 2", {}), false},
        {"deferred, no parameter, in a transaction", deferred("SELECT 3", {}), true},
        {"deferred, a parameter", deferred("SELECT $1::int", {Value(4)}), false},
        {"deferred, a parameter, in a transaction", deferred("SELECT $1::int + 1", {Value(5)}), true},
    };
    // One killer connection is shared by all cases, and each case gets a fresh victim.
    auto killer = open();
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.what);
        auto victim = open();
        // Starting a transaction first shows that the loss also ends the connection's transaction
        // state, checked by inTransaction below.
        if (tc.inTransaction) victim->startTransaction();
        // The pid comes from the victim's own backend, so pg_terminate_backend ends exactly that
        // session before the statement is tried.
        const int pid = pgtest::backendPid(*victim);
        ASSERT_GT(pid, 0);
        scalar(*killer, "SELECT pg_terminate_backend($1)", {Value(pid)});
        const SqlError e = pgtest::expectSqlError([&] { tc.statement(*victim); });
        EXPECT_EQ(e.kind(), SqlError::Kind::Connection);
        EXPECT_TRUE(e.message().startsWith("A conexão com o servidor PostgreSQL foi perdida"))
            << e.message().toStdString();
        // After the loss, later prepare calls fail as Connection errors too. rollback does not
        // throw, so cleanup code can still call it.
        EXPECT_FALSE(victim->inTransaction());
        EXPECT_EQ(pgtest::expectSqlError([&] { victim->prepare("SELECT 1"); }).kind(),
                  SqlError::Kind::Connection);
        EXPECT_EQ(pgtest::expectSqlError([&] { victim->prepareDeferred("SELECT 1"); }).kind(),
                  SqlError::Kind::Connection);
        EXPECT_NO_THROW(victim->rollback());
    }
}

TEST_F(PgErrors, LockConflicts)
{
    auto holder = open();
    auto other = open();
    // exec leaves holder's transaction open, so the row lock on id 1 stays held until
    // holder->rollback.
    exec(*holder, "UPDATE er SET v = 11 WHERE id = 1"); // row lock until the end of the transaction

    const SqlError nowait =
        pgtest::expectSqlError([&] { exec(*other, "SELECT * FROM er WHERE id = 1 FOR UPDATE NOWAIT"); });
    EXPECT_EQ(nowait.kind(), SqlError::Kind::LockConflict);
    EXPECT_EQ(nowait.sqlState(), "55P03");
    // Ends the aborted transaction but keeps one open, so the SET below runs inside it.
    other->rollbackRetaining();

    other->executeImmediate("SET lock_timeout = '100ms'");
    const SqlError lockTimeout =
        pgtest::expectSqlError([&] { exec(*other, "UPDATE er SET v = 12 WHERE id = 1"); });
    EXPECT_EQ(lockTimeout.kind(), SqlError::Kind::LockConflict);
    EXPECT_TRUE(lockTimeout.message().contains("lock timeout")) << lockTimeout.message().toStdString();
    // The SET was made inside this transaction, so the rollback undoes the lock_timeout along with
    // it.
    other->rollback();
    holder->rollback();

    // A deadlock: each holds a row the other wants.
    other->executeImmediate("SET deadlock_timeout = '100ms'");
    // Committed, so deadlock_timeout stays set for other's session in the deadlock below.
    other->commit();
    // holder locks row 1 and other locks row 2. Each then asks for the row the other holds.
    exec(*holder, "UPDATE er SET v = 0 WHERE id = 1");
    exec(*other, "UPDATE er SET v = 0 WHERE id = 2");
    // holder's update on row 2 blocks, so it runs on its own thread. The future yields the
    // SqlError caught, or one with an empty message if the update succeeded.
    auto waiting = std::async(std::launch::async, [&] {
        try {
            exec(*holder, "UPDATE er SET v = 0 WHERE id = 2");
        } catch (const SqlError& e) {
            return e;
        }
        return SqlError(QString());
    });
    auto watch = open();
    // Waiting until holder's backend is blocked makes the cycle form in a known order before other
    // asks for row 1.
    EXPECT_TRUE(pgtest::waitUntilBlocked(*watch, pgtest::backendPid(*holder))); // holder waits on `other`
    std::optional<SqlError> deadlock;
    try {
        // other, whose deadlock_timeout is 100ms, is expected to be the one whose statement fails
        // with the deadlock.
        exec(*other, "UPDATE er SET v = 0 WHERE id = 1");
    } catch (const SqlError& e) {
        deadlock = e;
    }
    ASSERT_TRUE(deadlock.has_value());
    EXPECT_EQ(deadlock->kind(), SqlError::Kind::LockConflict);
    EXPECT_EQ(deadlock->sqlState(), "40P01");
    EXPECT_TRUE(deadlock->message().contains("deadlock detected")) << deadlock->message().toStdString();
    other->rollback(); // releases row 2: holder goes on
    // Once other's rollback frees row 2, holder's update completes, so the future carries the
    // empty-message error.
    EXPECT_TRUE(waiting.get().message().isEmpty());
    holder->rollback();
}

TEST_F(PgErrors, CancelFromAnotherThread)
{
    struct Case {
        const char* what;
        bool markTimeout;
        SqlError::Kind kind;
        bool deferred; // the text left to the server until it runs (one pipelined round trip)
    };
    const Case cases[] = {
        {"time-out", true, SqlError::Kind::Timeout, false},
        {"plain cancel", false, SqlError::Kind::Cancelled, false},
        {"time-out, deferred", true, SqlError::Kind::Timeout, true},
        {"plain cancel, deferred", false, SqlError::Kind::Cancelled, true},
    };
    auto holder = open();
    auto c = open();
    // A separate connection is needed because c is busy inside execute while the watchdog checks
    // its backend.
    auto watch = open(); // used by the watchdog thread only
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.what);
        // Each round holder takes row 2's lock again, and holder->rollback below releases it.
        exec(*holder, "UPDATE er SET v = 99 WHERE id = 2");
        const QString sql = "UPDATE er SET v = 98 WHERE id = 2"; // blocks on the row lock
        auto update = tc.deferred ? c->prepareDeferred(sql) : c->prepare(sql);
        // The pid is read on the main thread before execute, while c is still free. markTimeout
        // comes before cancel so the resulting error is reported as a Timeout.
        std::thread watchdog([&, pid = pgtest::backendPid(*c)] {
            EXPECT_TRUE(pgtest::waitUntilBlocked(*watch, pid));
            if (tc.markTimeout) c->markTimeout();
            c->cancel();
        });
        const auto started = std::chrono::steady_clock::now();
        const SqlError e = pgtest::expectSqlError([&] { update->execute(); });
        watchdog.join();
        // Finishing well under 5 seconds shows the cancel ended the wait on the lock.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
        EXPECT_EQ(e.kind(), tc.kind);
        // Both kinds share the server's query-cancel SQLSTATE. Only the kind and the timeout
        // prefix differ.
        EXPECT_EQ(e.sqlState(), "57014");
        EXPECT_TRUE(e.message().contains("canceling statement due to user request"))
            << e.message().toStdString();
        if (tc.markTimeout)
            EXPECT_TRUE(e.message().startsWith(QString(kTimeoutText) + ": ")) << e.message().toStdString();
        else EXPECT_FALSE(e.message().contains(kTimeoutText, Qt::CaseInsensitive));
        EXPECT_FALSE(c->takeTimeout()); // consumed by the error
        // The connection stays usable after rolling back.
        EXPECT_TRUE(c->inTransaction());
        c->rollbackRetaining();
        EXPECT_EQ(scalar(*c, "SELECT v FROM er WHERE id = 1"), Value(10));
        holder->rollback();
        // The same statement object runs again after the rollback, now that holder no longer holds
        // the row.
        update->execute(); // the lock is gone now
        EXPECT_EQ(update->rowsAffected(), 1);
        c->rollback();
    }
    // The server's own statement_timeout is a time-out too.
    c->executeImmediate("SET statement_timeout = '100ms'");
    const SqlError st = pgtest::expectSqlError([&] { c->executeImmediate("SELECT pg_sleep(5)"); });
    // A time-out raised by the server's statement_timeout gets the same kind and kTimeoutText
    // prefix as one marked with markTimeout.
    EXPECT_EQ(st.kind(), SqlError::Kind::Timeout);
    EXPECT_TRUE(st.message().startsWith(kTimeoutText)) << st.message().toStdString();
    c->rollback();
}
