// Row locks between two connections, and cancelling a blocked statement from another thread.
#include "FbTestSupport.h"

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

using namespace fbtest;
using namespace std::chrono_literals;
using Kind = SqlError::Kind;

class FbConcurrency : public FbFixture {
protected:
    void SetUp() override
    {
        FbFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ddl("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, V INTEGER)");
        run("INSERT INTO T VALUES (1, 0)");
        run("INSERT INTO T VALUES (2, 0)");
        db->commit();
        other = connectAgain();
    }
    void TearDown() override
    {
        other.reset();
        FbFixture::TearDown();
    }

    // Cancels `c` every 50 ms (marking a time-out first when asked) until stop() is called.
    class Canceller {
    public:
        Canceller(Connection& c, bool timeout)
            : m_thread([this, &c, timeout] {
                  while (!m_stop.load()) {
                      std::this_thread::sleep_for(50ms);
                      if (m_stop.load()) break;
                      if (timeout) c.markTimeout();
                      c.cancel();
                  }
              })
        {}
        ~Canceller() { stop(); }
        void stop()
        {
            m_stop.store(true);
            if (m_thread.joinable()) m_thread.join();
        }

    private:
        std::atomic<bool> m_stop{false};
        std::thread m_thread;
    };

    // Waits until some other attachment has a statement running (blocked on our lock).
    void waitUntilBlocked()
    {
        auto watcher = connectAgain();
        for (int i = 0; i < 200; ++i) {
            const Value n = scalar(*watcher, "SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$STATE = 1 "
                                             "AND MON$ATTACHMENT_ID <> CURRENT_CONNECTION");
            watcher->commit(); // a new monitoring snapshot per look
            if (n.toInt() > 0) return;
            std::this_thread::sleep_for(25ms);
        }
        FAIL() << "the other connection never blocked";
    }

    std::unique_ptr<Connection> other;
};
FB_INSTANTIATE(FbConcurrency);

TEST_P(FbConcurrency, UpdateOfARowChangedByACommittedTransactionIsALockConflict)
{
    run("UPDATE T SET V = 1 WHERE ID = 1");
    // The other connection waits for our lock; our commit makes its update conflict.
    auto blocked = std::async(std::launch::async, [&] {
        return expectSqlError([&] { run(*other, "UPDATE T SET V = 2 WHERE ID = 1"); });
    });
    waitUntilBlocked();
    EXPECT_EQ(blocked.wait_for(100ms), std::future_status::timeout);
    db->commit();
    const SqlError e = blocked.get();
    EXPECT_EQ(e.kind(), Kind::LockConflict);
    EXPECT_EQ(e.code(), 335544336); // isc_deadlock
    EXPECT_TRUE(e.message().contains("update conflicts with concurrent update")) << e.message().toStdString();
    // Its transaction is still usable.
    run(*other, "UPDATE T SET V = 3 WHERE ID = 2");
    other->commit();
    EXPECT_EQ(scalar("SELECT V FROM T WHERE ID = 2"), Value(3));
}

TEST_P(FbConcurrency, TimedOutStatementIsCancelledAndTheConnectionGoesOn)
{
    run("UPDATE T SET V = 1 WHERE ID = 1"); // holds the row lock
    run(*other, "UPDATE T SET V = 5 WHERE ID = 2");
    SqlError e(QString{});
    {
        Canceller canceller(*other, true);
        e = expectSqlError([&] { run(*other, "UPDATE T SET V = 2 WHERE ID = 1"); });
    }
    EXPECT_EQ(e.kind(), Kind::Timeout);
    EXPECT_TRUE(e.message().startsWith(QString::fromLatin1(vz::sql::kTimeoutText) + "\n"))
        << e.message().toStdString();
    EXPECT_TRUE(e.message().contains("operation was cancelled")) << e.message().toStdString();
    EXPECT_FALSE(other->takeTimeout());

    // Same attachment and transaction: earlier work survives, new statements run.
    EXPECT_TRUE(other->inTransaction());
    EXPECT_EQ(scalar(*other, "SELECT V FROM T WHERE ID = 2"), Value(5));
    other->commit();
    db->rollback();
    EXPECT_EQ(scalar("SELECT V FROM T WHERE ID = 2"), Value(5));
    EXPECT_EQ(scalar("SELECT V FROM T WHERE ID = 1"), Value(0));
}

TEST_P(FbConcurrency, CancelWithoutTimeoutMarkIsCancelled)
{
    run("UPDATE T SET V = 1 WHERE ID = 1");
    SqlError e(QString{});
    {
        Canceller canceller(*other, false);
        e = expectSqlError([&] { run(*other, "UPDATE T SET V = 2 WHERE ID = 1"); });
    }
    EXPECT_EQ(e.kind(), Kind::Cancelled);
    EXPECT_FALSE(e.message().contains(QString::fromLatin1(vz::sql::kTimeoutText)));
    EXPECT_EQ(scalar(*other, "SELECT COUNT(*) FROM T"), Value(2));
}

TEST_P(FbConcurrency, CancelWithNothingRunningHasNoEffect)
{
    other->markTimeout();
    other->cancel();
    EXPECT_FALSE(other->takeTimeout()); // the mark does not stick to a later statement
    EXPECT_EQ(scalar(*other, "SELECT COUNT(*) FROM T"), Value(2));
}
