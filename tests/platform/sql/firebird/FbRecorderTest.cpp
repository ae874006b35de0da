// The statement recorder sees what reaches the server, with the bound values, and the commits.
#include "FbTestSupport.h"
#include "platform/sql/Command.h"
#include "platform/sql/Database.h"
#include "platform/sql/Query.h"

using namespace fbtest;

// Each test reaches the database through vz::sql::Database and Query instead of the fixture's
// Connection.
class FbRecorder : public FbFixture {
protected:
    // The fixture's database through the platform's connection component (the recorder's level).
    void openPlatformDatabase(vz::sql::Database& d) const
    {
        // Parameters are "Key=value" strings. Server and Port are added only when a host is set;
        // otherwise the database path opens the file directly.
        d.setDriverName(QStringLiteral("FB"));
        d.params() << "Database=" + params.database << "User_name=" + params.user
                   << "Password=" + params.password;
        if (!params.host.isEmpty())
            d.params() << "Server=" + params.host << "Port=" + QString::number(params.port);
        d.open();
    }
};
FB_INSTANTIATE(FbRecorder);

TEST_P(FbRecorder, RecordsEachExecutionArrayRowAndCommit)
{
    ddl("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(20))");
    // The fixture's own connection is released, so every statement recorded comes through d.
    db.reset();
    vz::sql::Database d;
    openPlatformDatabase(d);
    vz::sql::Query q;
    q.setConnection(&d);

    struct Event {
        QString sql;
        std::vector<Value> values;
        bool rows;
    };
    std::vector<Event> seen;
    // The recorder is a process-wide callback. It is installed for the block below and cleared
    // with nullptr before the final commit, so exactly four events are expected.
    vz::sql::setStatementRecorder(
        [&](const Connection& c, const QString& sql, const std::vector<Value>& v, bool rows) {
            // Each event must name the connection that d owns.
            EXPECT_EQ(&c, &d.connection());
            seen.push_back({sql, v, rows});
        });
    q.setSqlText(QStringLiteral("INSERT INTO T (ID, NOME) VALUES (:ID, :NOME)"));
    // With an array size of 2, execSql(2) runs one INSERT text for two rows, and the recorder sees
    // one event per row with that row's values.
    q.params().setArraySize(2);
    q.paramByName(QStringLiteral("ID")).setValueAt(0, Value(1));
    q.paramByName(QStringLiteral("ID")).setValueAt(1, Value(2));
    q.paramByName(QStringLiteral("NOME")).setValueAt(0, Value("ação"));
    // An empty Value makes the second row's NOME null, and the null is recorded as such.
    q.paramByName(QStringLiteral("NOME")).setValueAt(1, Value());
    q.execSql(2);
    d.commitRetaining();
    q.setSqlText(QStringLiteral("SELECT NOME FROM T WHERE ID = :ID"));
    q.paramByName(QStringLiteral("ID")).setValue(Value(1));
    q.open();
    vz::sql::setStatementRecorder(nullptr);
    d.commit(); // no longer recorded

    // Named parameters reach the server as positional "?" marks in order. The text is compared
    // trimmed because it may carry surrounding blanks.
    const QString ins = QStringLiteral("INSERT INTO T (ID, NOME) VALUES (?, ?)");
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].sql.trimmed(), ins);
    EXPECT_EQ(seen[0].values, (std::vector<Value>{Value(1), Value("ação")}));
    EXPECT_FALSE(seen[0].rows);
    EXPECT_EQ(seen[1].values, (std::vector<Value>{Value(2), Value()}));
    // commitRetaining is recorded as the text "COMMIT RETAINING" with no bound values.
    EXPECT_EQ(seen[2].sql, QStringLiteral("COMMIT RETAINING"));
    EXPECT_TRUE(seen[2].values.empty());
    EXPECT_EQ(seen[3].sql.trimmed(), QStringLiteral("SELECT NOME FROM T WHERE ID = ?"));
    EXPECT_EQ(seen[3].values, std::vector<Value>{Value(1)});
    // rows is true only for the statement that opens a cursor.
    EXPECT_TRUE(seen[3].rows);
    EXPECT_EQ(q.recordCount(), 1);
}

// The same text executed again binds its parameters as the list stands at that execution: new
// values, a list cleared and filled again, a list copied back over it.
TEST_P(FbRecorder, RepeatedExecutionsBindTheParametersAsTheyStandNow)
{
    // No DDL is needed here; the fixture connection is released so that only d is in use.
    db.reset();
    vz::sql::Database d;
    openPlatformDatabase(d);
    vz::sql::Query q;
    q.setConnection(&d);
    q.setSqlText(QStringLiteral("SELECT CAST(:A AS INTEGER) + CAST(:B AS INTEGER) AS S FROM RDB$DATABASE"));
    // Opens, reads S and closes, so each call executes the text again with the current parameters.
    const auto soma = [&] {
        q.open();
        const int s = q.fieldByName(QStringLiteral("S"))->asInteger();
        q.close();
        return s;
    };
    q.paramByName(QStringLiteral("A")).setValue(Value(1));
    q.paramByName(QStringLiteral("B")).setValue(Value(2));
    EXPECT_EQ(soma(), 3);
    q.paramByName(QStringLiteral("B")).setValue(Value(20));
    EXPECT_EQ(soma(), 21);
    // A copy of the list as it stands now, holding A=1 and B=20.
    const vz::sql::Params guardados = q.params();
    q.params().clear();
    // The parameters are added in reverse order. The sum of 300 shows they are bound by name, not
    // by their position in the list.
    q.params().add(QStringLiteral("B")).setValue(Value(200));
    q.params().add(QStringLiteral("A")).setValue(Value(100));
    EXPECT_EQ(soma(), 300);
    // Assigning the saved copy back restores A=1 and B=20, giving 21.
    q.params() = guardados;
    EXPECT_EQ(soma(), 21);
    // Changing A after the copy was restored gives 5 + 20 = 25.
    q.paramByName(QStringLiteral("A")).setValue(Value(5));
    EXPECT_EQ(soma(), 25);
}
