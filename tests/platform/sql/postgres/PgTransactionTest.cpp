// Transactions: auto-start, commit and rollback with and without retaining, and the aborted
// state a failed statement leaves behind.
#include "PgTestSupport.h"

#include <functional>

using namespace vz;
using namespace vz::sql;
using pgtest::exec;
using pgtest::scalar;

class PgTransaction : public pgtest::PgSuite {
protected:
    PG_SUITE_DATABASE(PgTransaction, "UTF8")

    void SetUp() override
    {
        PgSuite::SetUp();
        if (IsSkipped() || HasFailure()) return;
        a = open();
        b = open();
        a->executeImmediate("DROP TABLE IF EXISTS tx");
        a->executeImmediate("CREATE TABLE tx (id integer primary key, name varchar(20))");
        a->commit();
    }
    qint64 countIn(Connection& c) { return scalar(c, "SELECT count(*) FROM tx").toInt64(); }

    std::unique_ptr<Connection> a, b;
};

TEST_F(PgTransaction, StatementsStartOneThatStaysUntilEnded)
{
    auto c = open();
    EXPECT_EQ(c->driverId(), "PG");
    EXPECT_EQ(c->placeholderStyle(), PlaceholderStyle::DollarNumber);
    EXPECT_FALSE(c->inTransaction());
    scalar(*c, "SELECT 1");
    EXPECT_TRUE(c->inTransaction());
    EXPECT_EQ(scalar(*c, "SELECT current_setting('transaction_isolation')"), Value("read committed"));
    const Value txid = scalar(*c, "SELECT txid_current()");
    scalar(*c, "SELECT 2");
    EXPECT_EQ(scalar(*c, "SELECT txid_current()"), txid); // still the same transaction
    c->startTransaction();                                // no-op when one is active
    EXPECT_EQ(scalar(*c, "SELECT txid_current()"), txid);
    c->commit();
    EXPECT_FALSE(c->inTransaction());
    c->commit();   // nothing to do
    c->rollback(); // nothing to do
    c->startTransaction();
    EXPECT_TRUE(c->inTransaction());
    c->executeImmediate("SELECT 1");
    c->rollback();
    EXPECT_FALSE(c->inTransaction());
}

TEST_F(PgTransaction, CommitRetainingMakesRowsVisibleToAnotherConnection)
{
    exec(*a, "INSERT INTO tx VALUES ($1, $2)", {Value(1), Value("um")});
    EXPECT_EQ(countIn(*b), 0);
    a->commitRetaining();
    EXPECT_TRUE(a->inTransaction());
    EXPECT_EQ(countIn(*b), 1); // b's open read-committed transaction sees the commit
    exec(*a, "INSERT INTO tx VALUES ($1, $2)", {Value(2), Value("dois")});
    a->rollbackRetaining();
    EXPECT_TRUE(a->inTransaction());
    EXPECT_EQ(countIn(*a), 1);
    EXPECT_EQ(countIn(*b), 1);
    a->commit();
    b->commit();
}

TEST_F(PgTransaction, FailureAbortsTheTransactionUntilRolledBack)
{
    exec(*a, "INSERT INTO tx VALUES (1, 'um')");
    exec(*a, "INSERT INTO tx VALUES (2, 'dois')");
    const SqlError dup = pgtest::expectSqlError([&] { exec(*a, "INSERT INTO tx VALUES (1, 'de novo')"); });
    EXPECT_EQ(dup.sqlState(), "23505");
    // Still in a (failed) transaction, so the layer above rolls it back.
    EXPECT_TRUE(a->inTransaction());
    const SqlError aborted = pgtest::expectSqlError([&] { scalar(*a, "SELECT 1"); });
    EXPECT_EQ(aborted.sqlState(), "25P02");
    a->rollbackRetaining();
    EXPECT_TRUE(a->inTransaction());
    // The next statement runs, and the earlier inserts of that transaction are gone.
    EXPECT_EQ(countIn(*a), 0);
    exec(*a, "INSERT INTO tx VALUES (3, 'três')");
    a->commit();
    EXPECT_EQ(countIn(*b), 1);
    EXPECT_EQ(scalar(*b, "SELECT name FROM tx"), Value("três"));
}

TEST_F(PgTransaction, CommitOfAnAbortedTransactionIsReportedNotSilent)
{
    for (bool retaining : {false, true}) {
        SCOPED_TRACE(retaining ? "commitRetaining" : "commit");
        exec(*a, "INSERT INTO tx VALUES (10, 'x')");
        EXPECT_THROW(exec(*a, "INSERT INTO tx VALUES (10, 'y')"), SqlError);
        const SqlError e = pgtest::expectSqlError([&] { retaining ? a->commitRetaining() : a->commit(); });
        EXPECT_EQ(e.sqlState(), "25P02");
        EXPECT_TRUE(e.message().contains("nada foi gravado")) << e.message().toStdString();
        EXPECT_EQ(a->inTransaction(), retaining);
        EXPECT_EQ(countIn(*a), 0);
        EXPECT_EQ(countIn(*b), 0);
        a->rollback();
    }
}

TEST_F(PgTransaction, StatementsSurviveTheTransactionsAroundThem)
{
    // A prepared statement belongs to the session: it runs again after commit and rollback,
    // and one dropped inside an aborted transaction is freed after the rollback.
    auto ins = a->prepare("INSERT INTO tx VALUES ($1, 'p')");
    for (int id = 1; id <= 3; ++id) {
        ins->setParam(0, Value(id));
        ins->execute();
        if (id == 1) a->commit();
        if (id == 2) a->rollback();
    }
    a->commit();
    EXPECT_EQ(countIn(*b), 2);
    {
        auto doomed = a->prepare("SELECT 1");
        doomed->execute(); // run twice: prepared under a name
        doomed->execute();
        EXPECT_THROW(exec(*a, "SELECT 1/0"), SqlError);
    } // destroyed while the transaction is aborted
    a->rollback();
    // `ins` alone (the counting statement, run once, is never prepared under a name).
    const char* const prepared =
        "SELECT count(*) FROM pg_prepared_statements WHERE statement NOT LIKE '%pg_prepared%'";
    EXPECT_EQ(scalar(*a, prepared), Value(1));
    ins.reset();
    EXPECT_EQ(scalar(*a, prepared), Value(0));
    a->rollback();
}

// A read sent ahead answers as run when it was sent, where nothing else went to the connection
// and the parameters stayed; otherwise its execution runs it again, as it would have run.
TEST_F(PgTransaction, AReadSentAheadAnswersAsSentOrRunsAgain)
{
    struct Case {
        const char* name;
        std::function<void()> between; // on the reading connection, after another one committed
        int desde;                     // the parameter at the execution (sent with 0)
        qint64 expected;
    };
    const Case cases[] = {
        {"nothing in between", [] {}, 0, 1},
        {"another statement", [&] { scalar(*a, "SELECT 1"); }, 0, 2},
        {"a commit", [&] { a->commit(); }, 0, 2},
        {"a rollback", [&] { a->rollback(); }, 0, 2},
        {"other parameters", [] {}, 1, 1},
    };
    auto st = a->prepare("SELECT count(*) FROM tx WHERE id > $1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        a->rollback();
        exec(*b, "DELETE FROM tx");
        exec(*b, "INSERT INTO tx VALUES (1, 'um')");
        b->commit();
        st->setParam(0, Value(0));
        st->sendAhead();
        EXPECT_TRUE(a->inTransaction()); // waits for the answer, which is kept
        exec(*b, "INSERT INTO tx VALUES (2, 'dois')");
        b->commit();
        c.between();
        st->setParam(0, Value(c.desde));
        st->execute();
        std::vector<Value> row;
        ASSERT_TRUE(st->fetch(row));
        EXPECT_EQ(row.at(0).toInt64(), c.expected);
        st->closeCursor();
    }
    // A failing read raises at its execution, and the connection goes on after the rollback.
    auto divide = a->prepare("SELECT 10 / $1");
    divide->setParam(0, Value(0));
    divide->sendAhead();
    const SqlError e = pgtest::expectSqlError([&] { divide->execute(); });
    EXPECT_EQ(e.sqlState(), "22012");
    a->rollback();
    EXPECT_EQ(scalar(*a, "SELECT 10 / $1", {Value(5)}), Value(2));
    // Statements that write are never sent ahead.
    auto insere = a->prepare("INSERT INTO tx VALUES (3, 'três')");
    insere->sendAhead();
    EXPECT_EQ(countIn(*a), 2);
    a->rollback();
}
