// The attachment taken away in the middle of a fetch (killed by another connection, the database
// shut down, the client engine shut down as on SIGTERM): the fetch ends with a clear error and
// every later call returns.
#include "FbTestSupport.h"

#include <QProcess>

#include <ibase.h>

#include <cstdio>
#include <cstdlib>
#include <future>

using namespace fbtest;
using Kind = SqlError::Kind;

namespace {

const char* const kLost = "A conexão com o banco de dados Firebird foi encerrada";
// The database the engine-shutdown child opens (the parent's).
const char* const kChildDatabase = "VZ_TEST_FB_LOST_DATABASE";

} // namespace

class FbLostAttachment : public FbFixture {
protected:
    void SetUp() override
    {
        if (testing::internal::InDeathTestChild()) {
            // The child process uses the database its parent made.
            FbFixture::SetUp(); // a scratch database of its own, dropped below
            vz::sql::firebird::dropDatabase(params);
            db.reset();
            params.database = qEnvironmentVariable(kChildDatabase);
            return;
        }
        FbFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ddl("CREATE TABLE T (ID INTEGER NOT NULL, NOME VARCHAR(40))");
        db->executeImmediate("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 20000) DO BEGIN "
                             "INSERT INTO T VALUES (:I, 'Produto ' || :I); I = I + 1; END END");
        db->commit();
    }
    void TearDown() override
    {
        if (m_shut) gfix({"-online"});
        FbFixture::TearDown();
    }

    // Runs gfix on the test database through the server.
    void gfix(const QStringList& args)
    {
        const vztest::ServerSettings s = vztest::firebirdServer();
        const QString port = params.port ? "/" + QString::number(params.port) : QString();
        QProcess p;
        p.start("gfix", QStringList(args) << "-user" << s.user << "-password" << s.password
                                          << params.host + port + ":" + params.database);
        ASSERT_TRUE(p.waitForFinished(60000));
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    }
    void killAttachment(Connection& victim)
    {
        const Value id = scalar(victim, "SELECT CURRENT_CONNECTION FROM RDB$DATABASE");
        auto killer = connectAgain();
        run(*killer, "DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = ?", {id});
        killer->commit();
    }

    bool m_shut = false;
};
FB_INSTANTIATE(FbLostAttachment);

TEST_P(FbLostAttachment, FetchEndsWithAClearErrorAndLaterCallsReturn)
{
    struct Case {
        const char* what;
        bool shutdown;
    };
    for (const Case tc : {Case{"attachment killed", false}, Case{"database shut down", true}}) {
        if (tc.shutdown && !isServer()) continue;
        SCOPED_TRACE(tc.what);
        auto victim = connectAgain();
        auto st = victim->prepare("SELECT ID, NOME FROM T");
        st->execute();
        Row row;
        for (int i = 0; i < 10; ++i) ASSERT_TRUE(st->fetch(row));
        if (tc.shutdown) {
            m_shut = true;
            gfix({"-shut", "full", "-force", "0"});
        } else {
            killAttachment(*victim);
        }
        // Run elsewhere so that a call that never returns fails the test instead of hanging it.
        auto later = std::async(std::launch::async, [&] {
            const SqlError e = expectSqlError([&] {
                while (st->fetch(row)) {
                }
            });
            EXPECT_EQ(e.kind(), Kind::Connection) << e.message().toStdString();
            EXPECT_TRUE(e.message().startsWith(kLost)) << e.message().toStdString();
            EXPECT_FALSE(st->fetch(row));
            // Through the server the execution may be sent with the next fetch.
            EXPECT_EQ(expectSqlError([&] {
                          st->execute();
                          while (st->fetch(row)) {
                          }
                      }).kind(),
                      Kind::Connection);
            EXPECT_EQ(expectSqlError([&] { victim->prepare("SELECT 1 FROM RDB$DATABASE"); }).kind(),
                      Kind::Connection);
            try {
                victim->rollback();
            } catch (const SqlError& r) {
                EXPECT_EQ(r.kind(), Kind::Connection) << r.message().toStdString();
            }
            EXPECT_NO_THROW(victim->rollback());
            st.reset();
            victim.reset();
        });
        later.get();
        if (tc.shutdown) {
            gfix({"-online"});
            m_shut = false;
        }
    }
}

// The database shut down under an idle attachment with work pending: the write that meets the
// shutdown fails, and what a program does next on that attachment (roll back, release its
// statements, prepare, let it go) returns instead of waiting for an answer that never comes.
TEST_P(FbLostAttachment, CallsAfterTheShutdownErrorOfAnIdleAttachmentReturn)
{
    if (!isServer()) return;
    for (int vez = 0; vez < 3; ++vez) {
        SCOPED_TRACE(vez);
        auto victim = connectAgain();
        victim->startTransaction();
        auto ins = victim->prepare("INSERT INTO T (ID, NOME) VALUES (?, 'x')");
        ins->setParam(0, Value(-1 - vez));
        ins->execute();
        // Reads run and closed before (their cursors' closing travels with the next request).
        std::vector<std::unique_ptr<vz::sql::Statement>> leituras;
        for (int i = 0; i < 10; ++i) {
            leituras.push_back(victim->prepare(QString("SELECT COUNT(*) + %1 FROM T WHERE ID < 0").arg(i)));
            leituras.back()->execute();
            Row row;
            leituras.back()->fetch(row);
            leituras.back()->closeCursor();
        }
        m_shut = true;
        gfix({"-shut", "full", "-force", "0"});
        auto later = std::async(std::launch::async, [&] {
            ins->setParam(0, Value(-10 - vez));
            EXPECT_EQ(expectSqlError([&] { ins->execute(); }).kind(), Kind::Connection);
            try {
                victim->rollback();
            } catch (const SqlError& e) {
                EXPECT_EQ(e.kind(), Kind::Connection) << e.message().toStdString();
            }
            ins.reset();
            leituras.clear();
            EXPECT_EQ(expectSqlError([&] { victim->prepare("SELECT 1 FROM RDB$DATABASE"); }).kind(),
                      Kind::Connection);
            victim.reset();
        });
        const bool voltou = later.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
        gfix({"-online"});
        m_shut = false;
        if (!voltou) {
            // The call waits for ever: the process cannot end the test any other way.
            std::fprintf(stderr, "FbLostAttachment: a call on the shut down attachment did not return\n");
            std::_Exit(1);
        }
        later.get();
    }
}

// The embedded engine shuts down (as the client library's SIGINT/SIGTERM handler has it do) while
// a fetch is open; in a child process, which ends with 0 only when the fetch raised the connection
// error. (With a server connection the client library's own shutdown crashes while a cursor is
// open, so only the embedded engine is tried.)
TEST_P(FbLostAttachment, EngineShutdownDuringAFetchEndsTheFetch)
{
    if (isServer()) return;
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    if (!testing::internal::InDeathTestChild()) {
        db.reset(); // the child opens the database (an embedded file takes one process at a time)
        qputenv(kChildDatabase, params.database.toUtf8());
    }
    EXPECT_EXIT(
        {
            int code = 1;
            try {
                auto c = Connection::connect(params);
                auto st = c->prepare("SELECT ID, NOME FROM T");
                st->execute();
                Row row;
                for (int i = 0; i < 10; ++i) st->fetch(row);
                fb_shutdown(0, fb_shutrsn_signal);
                code = 2;
                while (st->fetch(row)) {
                }
            } catch (const SqlError& e) {
                code = e.kind() == Kind::Connection && e.message().startsWith(kLost) ? 0 : 3;
                if (code) std::fprintf(stderr, "%s\n", e.message().toUtf8().constData());
            }
            std::_Exit(code);
        },
        testing::ExitedWithCode(0), "");
}
