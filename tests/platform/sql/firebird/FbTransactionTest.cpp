// The connection's one transaction: auto-start, commit, commit retaining, rollbacks.
#include "FbTestSupport.h"

using namespace fbtest;

class FbTransactions : public FbFixture {
protected:
    void SetUp() override
    {
        FbFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ddl("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(20))");
        // Opened after the table's DDL is committed. It observes only what db has committed.
        other = connectAgain();
    }
    void TearDown() override
    {
        // The second connection is closed before the base TearDown drops the database.
        other.reset();
        FbFixture::TearDown();
    }
    Value countOn(Connection& c) { return scalar(c, "SELECT COUNT(*) FROM T"); }

    std::unique_ptr<Connection> other;
};
FB_INSTANTIATE(FbTransactions);

TEST_P(FbTransactions, StatementsStartOneThatStaysUntilCommit)
{
    EXPECT_FALSE(db->inTransaction());
    run("INSERT INTO T VALUES (1, 'a')");
    EXPECT_TRUE(db->inTransaction());
    run("SELECT * FROM T");
    EXPECT_TRUE(db->inTransaction());
    db->commit();
    EXPECT_FALSE(db->inTransaction());
    // With no active transaction, commit and rollback both return without throwing.
    EXPECT_NO_THROW(db->commit()); // nothing active: no-op
    EXPECT_NO_THROW(db->rollback());
    db->startTransaction();
    EXPECT_TRUE(db->inTransaction());
    // Row 1 was committed above, so the other connection counts it.
    EXPECT_EQ(countOn(*other), Value(1));
}

TEST_P(FbTransactions, CommitRetainingPublishesRowsAndKeepsTheTransaction)
{
    run("INSERT INTO T VALUES (1, 'a')");
    // The uncommitted insert is invisible to the other connection.
    EXPECT_EQ(countOn(*other), Value(0));
    db->commitRetaining();
    EXPECT_TRUE(db->inTransaction());
    EXPECT_EQ(countOn(*other), Value(1)); // read committed: the other side sees it at once

    // The retained transaction also sees what the other connection commits.
    run(*other, "INSERT INTO T VALUES (2, 'b')");
    other->commitRetaining();
    // db's retained transaction sees row 2, which other has committed, making 2.
    EXPECT_EQ(countOn(*db), Value(2));

    run("INSERT INTO T VALUES (3, 'c')");
    db->rollback();
    // The rollback discards only row 3, because rows 1 and 2 were already committed.
    EXPECT_EQ(countOn(*other), Value(2));
}

TEST_P(FbTransactions, AFailedStatementLeavesEarlierWorkPending)
{
    run("INSERT INTO T VALUES (1, 'a')");
    run("INSERT INTO T VALUES (2, 'b')");
    // The duplicate key 1 fails, while rows 1 and 2 stay pending in the same transaction.
    EXPECT_THROW(run("INSERT INTO T VALUES (1, 'duplicada')"), SqlError);
    EXPECT_TRUE(db->inTransaction());
    EXPECT_EQ(countOn(*other), Value(0));
    db->commitRetaining();
    EXPECT_EQ(countOn(*other), Value(2));
}

TEST_P(FbTransactions, RollbackRetainingUndoesAndKeepsTheTransaction)
{
    run("INSERT INTO T VALUES (1, 'a')");
    db->commitRetaining();
    run("INSERT INTO T VALUES (2, 'b')");
    db->rollbackRetaining();
    EXPECT_TRUE(db->inTransaction());
    // Row 2 is undone and row 1 was committed earlier, so 1 remains. After row 3 is committed, the
    // other side sees IDs 1 and 3.
    EXPECT_EQ(countOn(*db), Value(1));
    run("INSERT INTO T VALUES (3, 'c')");
    db->commit();
    EXPECT_EQ(countOn(*other), Value(2));
}

TEST_P(FbTransactions, CommitClosesCursorsAndCommitRetainingKeepsThem)
{
    for (int i = 1; i <= 3; ++i) run("INSERT INTO T VALUES (?, 'x')", {Value(i)});
    db->commitRetaining();
    auto st = db->prepare("SELECT ID FROM T ORDER BY ID");
    Row row;
    st->execute();
    ASSERT_TRUE(st->fetch(row));
    db->commitRetaining();
    // The cursor survived commitRetaining, so the second fetch gives ID 2.
    ASSERT_TRUE(st->fetch(row));
    EXPECT_EQ(row[0], Value(2));
    db->commit();
    // commit closes the cursor, so the third row is never reached.
    EXPECT_FALSE(st->fetch(row));
    st->execute(); // a new transaction starts for it
    EXPECT_TRUE(db->inTransaction());
    ASSERT_TRUE(st->fetch(row));
    EXPECT_EQ(row[0], Value(1));
}

TEST_P(FbTransactions, TransactionStatementsInTextUseTheConnection)
{
    run("INSERT INTO T VALUES (1, 'a')");
    db->executeImmediate("COMMIT RETAIN");
    EXPECT_TRUE(db->inTransaction());
    EXPECT_EQ(countOn(*other), Value(1));
    run("INSERT INTO T VALUES (2, 'b')");
    // ROLLBACK in the statement text ends the transaction and drops row 2. Row 3 is committed
    // next, so the other side counts IDs 1 and 3.
    db->executeImmediate("ROLLBACK");
    EXPECT_FALSE(db->inTransaction());
    run("INSERT INTO T VALUES (3, 'c')");
    db->executeImmediate("COMMIT");
    EXPECT_FALSE(db->inTransaction());
    EXPECT_EQ(countOn(*other), Value(2));
}

TEST_P(FbTransactions, ClosingTheConnectionRollsBack)
{
    run("INSERT INTO T VALUES (1, 'a')");
    auto st = db->prepare("SELECT ID FROM T");
    st->execute();
    db.reset(); // open statement and transaction: both go
    // A statement whose connection is gone throws on execute.
    EXPECT_THROW(st->execute(), SqlError);
    st.reset();
    // Row 1 was never committed, so the rollback on close leaves 0.
    EXPECT_EQ(countOn(*other), Value(0));
}
