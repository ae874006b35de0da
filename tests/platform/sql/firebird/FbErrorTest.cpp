// Server errors reach the caller with the server's text and a kind.
#include "FbTestSupport.h"

using namespace fbtest;
using Kind = SqlError::Kind;

// Adds nothing to FbFixture; each test uses its db, params, isServer and error helpers.
class FbErrors : public FbFixture {};
FB_INSTANTIATE(FbErrors);

TEST_P(FbErrors, SyntaxErrorCarriesTheServerText)
{
    // prepare alone is enough to raise the error; nothing is executed.
    const SqlError e = expectSqlError([&] { db->prepare("SELEC 1 FROM RDB$DATABASE"); });
    EXPECT_EQ(e.kind(), Kind::General);
    // The server's status lines are joined with newlines, each line after the first starting with
    // "-". The comparison is exact, so any added prefix or suffix fails it.
    EXPECT_EQ(
        e.message(),
        QString("Dynamic SQL Error\n-SQL error code = -104\n-Token unknown - line 1, column 1\n-SELEC"));
    EXPECT_EQ(e.code(), 335544569); // isc_dsql_error
    EXPECT_EQ(e.sqlState(), QString("42000"));
}

TEST_P(FbErrors, UniqueViolationNamesTableAndKey)
{
    ddl("CREATE TABLE U (ID INTEGER NOT NULL, CONSTRAINT PK_U PRIMARY KEY (ID))");
    run("INSERT INTO U VALUES (1)");
    // The duplicate key goes in through a bound parameter, so the violation comes from an executed
    // prepared statement.
    const SqlError e = expectSqlError([&] { run("INSERT INTO U VALUES (?)", {Value(1)}); });
    EXPECT_EQ(e.kind(), Kind::UniqueViolation);
    EXPECT_EQ(e.message(), QString("violation of PRIMARY or UNIQUE KEY constraint \"PK_U\" on table \"U\"\n"
                                   "-Problematic key value is (\"ID\" = 1)"));
    EXPECT_EQ(e.sqlState(), QString("23000"));
    // The connection goes on.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM U"), Value(1));
}

TEST_P(FbErrors, WrongPasswordIsAConnectionErrorWithoutThePassword)
{
    if (!isServer()) GTEST_SKIP() << "the embedded engine does not check passwords";
    ConnectionParams p = params;
    p.password = QStringLiteral("Senha#Errada-123");
    const SqlError e = expectSqlError([&] { Connection::connect(p); });
    EXPECT_EQ(e.kind(), Kind::Connection);
    EXPECT_TRUE(e.message().startsWith("Your user name and password are not defined"))
        << e.message().toStdString();
    // The password given must not be echoed anywhere in the error text.
    EXPECT_FALSE(e.message().contains(p.password));
}

TEST_P(FbErrors, MissingDatabaseIsAConnectionErrorNamingTheFile)
{
    ConnectionParams p = params;
    // The path is resolved where the engine runs: the server's directory for a server connection,
    // the local scratch directory for the embedded engine. The name's non-ASCII character must
    // come back intact in the message.
    p.database = (isServer() ? vztest::firebirdServer().dir : vztest::scratchDir()) + "/não-existe.fdb";
    const SqlError e = expectSqlError([&] { Connection::connect(p); });
    EXPECT_EQ(e.kind(), Kind::Connection);
    EXPECT_TRUE(e.message().contains(p.database)) << e.message().toStdString();
    EXPECT_TRUE(e.message().contains("No such file or directory")) << e.message().toStdString();
}

TEST_P(FbErrors, CreatingAnExistingDatabaseFails)
{
    // The fixture's connection to the file is released before createDatabase is tried on that same
    // path.
    db.reset();
    const SqlError e = expectSqlError([&] { vz::sql::firebird::createDatabase(params); });
    EXPECT_EQ(e.kind(), Kind::Connection);
    EXPECT_TRUE(e.message().contains(params.database)) << e.message().toStdString();
}

TEST_P(FbErrors, ExplicitPortAndRoleAreUsed)
{
    ddl("CREATE ROLE VENDAS");
    ddl("GRANT VENDAS TO SYSDBA");
    ConnectionParams p = params;
    // 3050 is the usual Firebird server port, so an explicit port must reach the same server.
    if (isServer()) p.port = 3050;
    p.role = QStringLiteral("VENDAS");
    auto c = Connection::connect(p);
    EXPECT_EQ(scalar(*c, "SELECT TRIM(CURRENT_ROLE) FROM RDB$DATABASE"), Value("VENDAS"));
    if (isServer()) {
        p.port = 3; // nothing listens there
        EXPECT_EQ(expectSqlError([&] { Connection::connect(p); }).kind(), Kind::Connection);
    }
}

TEST_P(FbErrors, UnknownDriverIdsAreRefused)
{
    // Each id gets its own copy of params, so only driverId differs from a working connection.
    for (const char* id : {"Ora", "XX"}) {
        ConnectionParams p = params;
        p.driverId = id;
        EXPECT_EQ(expectSqlError([&] { Connection::connect(p); }).kind(), Kind::Unsupported) << id;
    }
}
