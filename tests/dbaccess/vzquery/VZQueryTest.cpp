/*
 * Checks the query, table and connection components against each configured server, and checks the
 * connection and field classes with no server at all. ComponentsOnServer is parameterised over
 * Server: SetUp creates a fresh database and connection, and each test calls VZ_REQUIRE_DB before
 * touching them. Server differences come from traits(GetParam()) (an error aborting the
 * transaction, the watchdog time-out, explicit transaction start, time-out on open, a one-row
 * table) and from pg() for column types and name folding. ShortTimeouts and LogCapture replace
 * static TVZQueryHooks for the span of one test, and their destructors put the hooks back.
 */
#include "dbaccess/VZTable.h"
#include "dbaccess/VZTransaction.h"
#include "platform/sql/Watchdog.h"
#include "support/TestDatabases.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <thread>

using namespace vz;
using namespace vztest;

namespace {

// Shortens the execution time-outs and retry pause for one test; restores the defaults after.
struct ShortTimeouts {
    // The destructor writes fixed values back instead of the earlier ones. Those values are the
    // defaults the time-out checks expect: 60000 ms with the watchdog and 30000 ms otherwise.
    ShortTimeouts(int ms, int pauseMs = 10)
    {
        TVZQueryHooks::firebirdTimeoutMs = ms;
        TVZQueryHooks::otherTimeoutMs = ms;
        TVZQueryHooks::retryPauseMs = pauseMs;
    }
    ~ShortTimeouts()
    {
        TVZQueryHooks::firebirdTimeoutMs = 60000;
        TVZQueryHooks::otherTimeoutMs = 30000;
        TVZQueryHooks::retryPauseMs = 1000;
    }
};

// Captures SQL error log lines for one test.
struct LogCapture {
    QStringList lines;
    LogCapture()
    {
        // The hook captures this, so a LogCapture must outlive every query that may log while it
        // is installed; its destructor clears the hook.
        TVZQueryHooks::logError = [this](const QString& line, TVZDatabase*) { lines << line; };
    }
    ~LogCapture() { TVZQueryHooks::logError = nullptr; }
};

class ComponentsOnServer : public ::testing::TestWithParam<Server> {
protected:
    // When the server is unavailable, db stays null. Tests must check VZ_REQUIRE_DB before using
    // it.
    void SetUp() override
    {
        tdb = createTestDatabase(GetParam());
        if (!tdb->available()) return;
        db = tdb->connect();
    }
    // The connection is released before tdb, whose destructor drops the database.
    void TearDown() override
    {
        db.reset();
        tdb.reset();
    }
    // Column types, driver field classes and name folding of the server: no trait describes them.
    bool pg() const { return GetParam() == Server::Postgres; }
    QString varchar(int n) const { return QString("VARCHAR(%1)").arg(n); }

    std::unique_ptr<TestDatabase> tdb;
    std::unique_ptr<TVZDatabase> db;
};

} // namespace

// Each of the 13 characters takes one byte. In UTF-8 the four accented letters would take two
// bytes each, giving 17.
TEST_P(ComponentsOnServer, AccentedTextKeepsOneBytePerCharacter)
{
    VZ_REQUIRE_DB(*tdb);
    exec(*db, "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(40))");
    TVZQuery q;
    q.setDatabase(db.get());
    q.sql().add("INSERT INTO T (ID, NOME) VALUES (:ID, :NOME)");
    q.paramByName("ID").setAsInteger(1);
    q.paramByName("NOME").setAsString(QString::fromUtf8("Ação São José"));
    q.ExecSQL();
    db->commitRetaining();
    EXPECT_EQ(scalar(*db, "SELECT NOME FROM T").toString(), QString::fromUtf8("Ação São José"));
    EXPECT_EQ(scalar(*db, "SELECT CHAR_LENGTH(NOME) FROM T").toInt(), 13);
    EXPECT_EQ(scalar(*db, "SELECT OCTET_LENGTH(NOME) FROM T").toInt(), 13); // Windows-1252 database
}

// A LIKE pattern bound as a parameter searches whatever its length: a pattern longer than the
// column (wildcards around a text that nearly fills it) matches or not, it is never refused.
TEST_P(ComponentsOnServer, BoundLikePatternsLongerThanTheColumnSearch)
{
    VZ_REQUIRE_DB(*tdb);
    exec(*db, "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, COD VARCHAR(5), NOME VARCHAR(10))");
    exec(*db, "INSERT INTO T (ID, COD, NOME) VALUES (1, '00001', 'Ação')");
    exec(*db, "INSERT INTO T (ID, COD, NOME) VALUES (2, '10000', 'CORAÇÃO')");
    exec(*db, "INSERT INTO T (ID, COD, NOME) VALUES (3, '12', 'Ana')");
    db->commitRetaining();
    struct Caso {
        const char* where;
        const char* padrao;
        QStringList ids;
    };
    // COD holds 5 characters. '%000001%' has 8, so it can match nothing, yet it must not be
    // refused. '%0000%' matches '00001' and '10000', while '0000%' matches only '00001'.
    // '%cora%%%%%%%' has 12 characters against NOME's 10 and still finds 'CORAÇÃO'.
    const Caso casos[] = {
        {"COD LIKE :P", "%0000%", {"1", "2"}},
        {"COD LIKE :P", "0000%", {"1"}},
        {"COD LIKE :P", "%000001%", {}},
        {"UPPER(COD) LIKE UPPER(:P)", "%0000%", {"1", "2"}},
        {"COD LIKE '%' || :P || '%'", "0000", {"1", "2"}},
        {"NOME LIKE :P", "%ção%", {"1"}}, // accents reach the server as they are
        {"UPPER(NOME) LIKE UPPER(:P)", "%cora%%%%%%%", {"2"}},
        {"NOME NOT LIKE :P", "%Ana e mais texto%", {"1", "2", "3"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.where) + " " + c.padrao);
        TVZQuery q;
        q.setDatabase(db.get());
        q.sql().add(QStringLiteral("SELECT ID FROM T WHERE ") + c.where + QStringLiteral(" ORDER BY ID"));
        q.paramByName("P").setAsString(QString::fromUtf8(c.padrao));
        QStringList ids;
        // A refused pattern is recorded as a failure of this case only, so the loop goes on to the
        // remaining cases.
        try {
            q.Open();
            for (q.first(); !q.eof(); q.next()) ids << q.field(0)->asString();
        } catch (const Exception& e) {
            ADD_FAILURE() << e.message().toStdString();
        }
        EXPECT_EQ(ids, c.ids);
    }
    // Many bound patterns in one statement (the lookup edit binds three a word) still run.
    TVZQuery q;
    q.setDatabase(db.get());
    q.sql().add("SELECT ID FROM T WHERE 1 = 1");
    // Forty-five conditions, P0 to P44, each with its own parameter. Every NOME upper-cased
    // contains an 'A', so all 3 rows match.
    for (int i = 0; i < 45; ++i) q.sql().add(QStringLiteral("AND UPPER(NOME) LIKE UPPER(:P%1)").arg(i));
    q.sql().add("ORDER BY ID");
    for (int i = 0; i < 45; ++i) q.paramByName(QStringLiteral("P%1").arg(i)).setAsString("%A%");
    try {
        q.Open();
        EXPECT_EQ(q.recordCount(), 3);
    } catch (const Exception& e) {
        ADD_FAILURE() << e.message().toStdString();
    }
}

// A query and a table that outlive their database close, forget it, and refuse to open again with
// the component's message instead of touching the freed connection.
TEST_P(ComponentsOnServer, DatasetsOutlivingTheirDatabaseForgetIt)
{
    VZ_REQUIRE_DB(*tdb);
    exec(*db, "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(40))");
    exec(*db, "INSERT INTO T (ID, NOME) VALUES (1, 'um')");
    db->commitRetaining();
    // q and t are declared outside the block so they outlive own; when own is destroyed at the
    // block's end, they must let go of it.
    TVZQuery q;
    TVZTable t;
    {
        auto own = tdb->connect();
        q.setDatabase(own.get());
        q.sql().add("SELECT ID, NOME FROM T");
        q.Open();
        ASSERT_EQ(q.recordCount(), 1);
        t.setDatabase(own.get());
        t.setTableName("T");
        t.open();
        ASSERT_FALSE(t.eof());
    }
    EXPECT_FALSE(q.active());
    EXPECT_FALSE(t.active());
    EXPECT_EQ(q.Database(), nullptr);
    EXPECT_EQ(q.connection(), nullptr);
    EXPECT_EQ(t.Database(), nullptr);
    EXPECT_EQ(t.connection(), nullptr);
    EXPECT_THROW(q.Open(), EDatabaseError);
    // Set on a live database again, it works as before.
    q.setDatabase(db.get());
    q.Open();
    EXPECT_EQ(q.fieldByName("NOME")->asString(), "um");
}

TEST_P(ComponentsOnServer, NumericIsReadExactlyAndTimestampsKeepTheirDate)
{
    VZ_REQUIRE_DB(*tdb);
    // The memo column is TEXT on PostgreSQL and a text BLOB on Firebird.
    exec(*db, QString("CREATE TABLE N (V NUMERIC(18,4), P NUMERIC(15,2), TS TIMESTAMP, D DATE, M %1)")
                  .arg(pg() ? "TEXT" : "BLOB SUB_TYPE 1"));
    exec(*db, "INSERT INTO N (V, P, TS, D, M) VALUES (12345678901234.5678, 10.50, '2024-03-05 14:30:15', "
              "'2024-03-05', 'memo')");
    TVZQuery q;
    q.setDatabase(db.get());
    q.sql().add("SELECT V, P, TS, D, M FROM N");
    q.Open();
    const Value v = q.fieldByName("V")->value();
    ASSERT_EQ(v.type(), ValueType::Decimal);
    // 12345678901234.5678 has 18 significant digits, more than a double holds exactly, so the
    // value must arrive as a Decimal and print back digit for digit.
    EXPECT_EQ(v.toSqlText(), "12345678901234.5678");
    EXPECT_EQ(q.fieldByName("P")->asFloat(), 10.5);
    // Timestamps map to a time field but keep their date.
    EXPECT_EQ(q.fieldByName("TS")->dataType(), data::FieldType::ftTime);
    EXPECT_EQ(q.fieldByName("TS")->value().type(), ValueType::Time);
    EXPECT_EQ(q.fieldByName("TS")->asDateTime(), QDateTime(QDate(2024, 3, 5), QTime(14, 30, 15), Qt::UTC));
    EXPECT_EQ(q.fieldByName("D")->asDate(), QDate(2024, 3, 5));
    EXPECT_EQ(q.fieldByName("M")->asString(), "memo");
    EXPECT_NE(dynamic_cast<TVZBlobField*>(q.fieldByName("M")), nullptr);
    if (pg()) {
        // PostgreSQL: decimals become currency fields shown as plain numbers.
        auto* f = dynamic_cast<TVZFloatField*>(q.fieldByName("P"));
        ASSERT_NE(f, nullptr);
        EXPECT_FALSE(f->currency());
        EXPECT_EQ(q.fieldByName("V")->dataType(), data::FieldType::ftCurrency);
    } else {
        EXPECT_EQ(q.fieldByName("V")->dataType(), data::FieldType::ftFloat);
        EXPECT_EQ(q.fieldByName("P")->dataType(), data::FieldType::ftFloat);
    }
}

TEST_P(ComponentsOnServer, FixedLengthTextIsTrimmedByQueriesAndKeptByTables)
{
    VZ_REQUIRE_DB(*tdb);
    exec(*db, "CREATE TABLE C (ID INTEGER NOT NULL PRIMARY KEY, F CHAR(4), V VARCHAR(4))");
    struct Case {
        int id;
        const char* stored; // NULL for a null
        const char* query;  // as a query reads F
        const char* table;  // as a table reads F (padded)
    };
    // CHAR(4) pads to 4 characters. The query strips trailing blanks only, so " a" stays " a", and
    // the table keeps the padding, so "" reads as four blanks. Row 6 stores a null.
    const Case cases[] = {
        {1, "ab", "ab", "ab  "},     {2, "", "", "    "},       {3, " a", " a", " a  "},
        {4, "abcd", "abcd", "abcd"}, {5, "a b", "a b", "a b "}, {6, nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        TVZQuery ins;
        ins.setDatabase(db.get());
        ins.sql().add("INSERT INTO C (ID, F, V) VALUES (:ID, :F, :V)");
        ins.paramByName("ID").setAsInteger(c.id);
        if (c.stored) ins.paramByName("F").setAsString(QString::fromUtf8(c.stored));
        else ins.paramByName("F").clear();
        // Each row's V gets "x ", to show that VARCHAR keeps its trailing blank.
        ins.paramByName("V").setAsString("x ");
        ins.ExecSQL();
    }
    TVZQuery q;
    q.setDatabase(db.get());
    q.sql().add("SELECT ID, F, V FROM C ORDER BY ID");
    q.Open();
    TVZTable t;
    t.setDatabase(db.get());
    t.setTableName("C");
    t.open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ASSERT_FALSE(q.eof());
        ASSERT_EQ(q.fieldByName("ID")->asInteger(), c.id);
        if (!c.stored) {
            EXPECT_TRUE(q.fieldByName("F")->isNull());
        } else {
            EXPECT_EQ(q.fieldByName("F")->value(), Value(c.query));
            // The table is positioned with locate by ID, so its row order does not have to follow
            // the query's.
            ASSERT_TRUE(t.locate("ID", Value(c.id)));
            EXPECT_EQ(t.fieldByName("F")->value(), Value(c.table));
        }
        // Variable-length text keeps its trailing blanks.
        EXPECT_EQ(q.fieldByName("V")->asString(), "x ");
        // The query is ordered by ID, so it advances in step with the cases.
        q.next();
    }
}

TEST_P(ComponentsOnServer, CommitRetainingShowsRowsToASecondConnection)
{
    VZ_REQUIRE_DB(*tdb);
    exec(*db, "CREATE TABLE C (ID INTEGER)");
    auto other = tdb->connect();
    TVZQuery ins;
    ins.setDatabase(db.get());
    ins.sql().add("INSERT INTO C (ID) VALUES (1)");
    ins.ExecSQL();
    // Before the commit, the second connection sees none of the insert; after commitRetaining it
    // sees one row.
    EXPECT_EQ(scalar(*other, "SELECT COUNT(*) FROM C").toInt(), 0);
    db->commitRetaining();
    // Passes when db stays in a transaction after commitRetaining, or when the server does not
    // start its transactions explicitly.
    EXPECT_TRUE(db->inTransaction() || !traits(GetParam()).explicitTransactionStart);
    EXPECT_EQ(scalar(*other, "SELECT COUNT(*) FROM C").toInt(), 1);
    ins.ExecSQL();
    db->commitRetaining();
    EXPECT_EQ(scalar(*other, "SELECT COUNT(*) FROM C").toInt(), 2);
}

TEST_P(ComponentsOnServer, FailureAfterTwoInsertsFollowsTheServersTransactionRules)
{
    VZ_REQUIRE_DB(*tdb);
    exec(*db, "CREATE TABLE F (ID INTEGER NOT NULL PRIMARY KEY)");
    LogCapture log;
    TVZQuery q;
    q.setDatabase(db.get());
    q.sql().add("INSERT INTO F (ID) VALUES (:ID)");
    q.paramByName("ID").setAsInteger(1);
    q.ExecSQL();
    q.paramByName("ID").setAsInteger(2);
    q.ExecSQL();
    q.paramByName("ID").setAsInteger(1);
    // The third insert repeats ID 1 and breaks the key. It writes exactly one log line, which
    // begins with "ExecSQL (" and ends with the statement text and CRLF.
    EXPECT_THROW(q.ExecSQL(), EDatabaseError);
    ASSERT_EQ(log.lines.size(), 1);
    EXPECT_TRUE(log.lines[0].startsWith("ExecSQL (")) << log.lines[0].toStdString();
    EXPECT_TRUE(log.lines[0].endsWith("): INSERT INTO F (ID) VALUES (:ID)\r\n"))
        << log.lines[0].toStdString();
    // The next statement runs in both cases.
    q.paramByName("ID").setAsInteger(3);
    q.ExecSQL();
    db->commitRetaining();
    // Firebird keeps the two earlier inserts pending (committed now); PostgreSQL rolled them back.
    EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM F").toInt(),
              traits(GetParam()).errorAbortsTransaction ? 1 : 3);
}

TEST_P(ComponentsOnServer, ExecutionTimeoutsFollowTheDriver)
{
    VZ_REQUIRE_DB(*tdb);
    exec(*db, "CREATE TABLE X (ID INTEGER)");
    TVZQuery q;
    q.setDatabase(db.get());
    q.sql().add("INSERT INTO X (ID) VALUES (1)");
    q.ExecSQL();
    // ExecSQL sets the default time-out of the driver. setTempoLimite(false) removes it, giving 0,
    // and it is switched back on after the check.
    EXPECT_EQ(q.commandTimeout(), traits(GetParam()).watchdogTimeout ? 60000 : 30000);
    q.setTempoLimite(false);
    q.ExecSQL();
    EXPECT_EQ(q.commandTimeout(), 0);
    q.setTempoLimite(true);
    // Open keeps no time-out unless TimeOutOpen is on (never on PostgreSQL).
    TVZQuery s;
    s.setDatabase(db.get());
    s.setCommandTimeout(1234);
    s.sql().add("SELECT ID FROM X");
    s.Open();
    // Open leaves no time-out even after setCommandTimeout(1234). The 1234 is kept only with
    // TimeOutOpen on and a server whose trait allows a time-out on open.
    EXPECT_EQ(s.commandTimeout(), 0);
    s.close();
    s.setTimeOutOpen(true);
    s.setCommandTimeout(1234);
    s.Open();
    EXPECT_EQ(s.commandTimeout(), traits(GetParam()).timeoutOnOpen ? 1234 : 0);
}

TEST_P(ComponentsOnServer, OpenRoutesNonSelectsToExecSQL)
{
    VZ_REQUIRE_DB(*tdb);
    exec(*db, "CREATE TABLE U (ID INTEGER, V INTEGER)");
    exec(*db, "INSERT INTO U (ID, V) VALUES (1, 0)");
    TVZQuery q;
    q.setDatabase(db.get());
    q.sql().add("UPDATE U SET V = 5 WHERE ID = 1");
    // Open on an UPDATE runs it as ExecSQL: the query stays inactive and gets ExecSQL's time-out.
    q.Open();
    EXPECT_FALSE(q.active());
    EXPECT_EQ(q.commandTimeout(), traits(GetParam()).watchdogTimeout ? 60000 : 30000);
    db->commitRetaining();
    EXPECT_EQ(scalar(*db, "SELECT V FROM U").toInt(), 5);

    TVZQuery w;
    w.setDatabase(db.get());
    // A statement that begins with WITH and ends in a SELECT opens as a dataset with its one row.
    w.sql().add("WITH R AS (SELECT ID FROM U) SELECT ID FROM R");
    w.Open();
    EXPECT_TRUE(w.active());
    EXPECT_EQ(w.recordCount(), 1);

    EXPECT_TRUE(TVZQuery::IsSelectStatement(" UPDATE U SET V = 1"));
    EXPECT_FALSE(TVZQuery::IsSelectStatement("delete from U"));
    EXPECT_FALSE(TVZQuery::IsSelectStatement("INSERT INTO U VALUES (1, 1)"));
    // A comment before the first word is not read as the statement.
    EXPECT_FALSE(TVZQuery::IsSelectStatement("-- muda\nUPDATE U SET V = 1"));
    EXPECT_FALSE(TVZQuery::IsSelectStatement("/* apaga */ delete from U"));
    EXPECT_TRUE(TVZQuery::IsSelectStatement("-- lê\n/* tudo */\nSELECT * FROM U"));

    // A failed open carries the component's prefix and is not logged.
    LogCapture log;
    // LogCapture starts here, so only the failures below are counted. A failed SELECT throws with
    // the "Erro VZQuery.Open: " prefix and writes no log line.
    TVZQuery bad;
    bad.setDatabase(db.get());
    bad.sql().add("SELECT NOPE FROM U");
    try {
        bad.Open();
        FAIL() << "open should fail";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.message().startsWith("Erro VZQuery.Open: ")) << e.message().toStdString();
    }
    EXPECT_TRUE(log.lines.isEmpty());
    // The connection stays usable (PostgreSQL rolled the failed transaction back).
    EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM U").toInt(), 1);
    // A failed UPDATE routed through Open is logged once and reported with both texts.
    TVZQuery badUpdate;
    badUpdate.setDatabase(db.get());
    badUpdate.sql().add("UPDATE U SET NOPE = 1");
    try {
        badUpdate.Open();
        FAIL() << "open should fail";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.message().startsWith("Erro VZQuery.Open: ")) << e.message().toStdString();
    }
    EXPECT_EQ(log.lines.size(), 1);
}

TEST_P(ComponentsOnServer, ALockHeldElsewhereEndsWithTheDeadlockText)
{
    VZ_REQUIRE_DB(*tdb);
    exec(*db, "CREATE TABLE L (ID INTEGER NOT NULL PRIMARY KEY, V INTEGER)");
    exec(*db, "INSERT INTO L (ID, V) VALUES (1, 0)");
    auto other = tdb->connect();
    TVZQuery hold;
    hold.setDatabase(other.get());
    hold.sql().add("UPDATE L SET V = 1 WHERE ID = 1");
    hold.ExecSQL(); // the row stays locked: no commit

    // The 400 ms deadline is set only after the other connection's UPDATE has locked the row.
    ShortTimeouts fast(400);
    LogCapture log;
    TVZQuery q;
    q.setDatabase(db.get());
    q.sql().add("UPDATE L SET V = 2 WHERE ID = 1");
    QElapsedTimer t;
    t.start();
    try {
        q.ExecSQL();
        FAIL() << "the update should time out";
    } catch (const EDatabaseError& e) {
        // The exception carries the component's deadlock text with the statement, while the log
        // line carries the driver's time-out text.
        EXPECT_EQ(e.message(), QString::fromUtf8("ERRO PROVÁVEL DE DEADLOCK :\r\r") +
                                   "UPDATE L SET V = 2 WHERE ID = 1\r\n");
    }
    // At least 300 ms of the 400 ms deadline has passed.
    EXPECT_GE(t.elapsed(), 300);
    // The short deadline counts also right after the hold's statement armed a long one.
    EXPECT_LT(t.elapsed(), 10000);
    ASSERT_EQ(log.lines.size(), 1);
    EXPECT_TRUE(log.lines[0].toUpper().contains("TIMEOUT EXPIRED")) << log.lines[0].toStdString();
    // Both connections go on working.
    other->rollback();
    if (!traits(GetParam()).errorAbortsTransaction) db->rollbackRetaining();
    q.ExecSQL();
    db->commitRetaining();
    EXPECT_EQ(scalar(*other, "SELECT V FROM L").toInt(), 2);
}

TEST_P(ComponentsOnServer, TryExecSQLRetriesOnlyTimeouts)
{
    VZ_REQUIRE_DB(*tdb);
    exec(*db, "CREATE TABLE R (ID INTEGER NOT NULL PRIMARY KEY, V INTEGER)");
    exec(*db, "INSERT INTO R (ID, V) VALUES (1, 0)");
    // Uses a 200 ms deadline and a 20 ms pause between attempts.
    ShortTimeouts fast(200, 20);
    {
        LogCapture log;
        TVZQuery dup;
        dup.setDatabase(db.get());
        dup.sql().add("INSERT INTO R (ID, V) VALUES (1, 0)");
        // A duplicate key is not a time-out, so TryExecSQL gives up after its first attempt, and
        // the log line says attempt 1.
        EXPECT_THROW(dup.TryExecSQL(), EDatabaseError);
        ASSERT_EQ(log.lines.size(), 1);
        EXPECT_TRUE(log.lines[0].startsWith("TryExecSQL (Tentativa: 1) (")) << log.lines[0].toStdString();
        if (traits(GetParam()).errorAbortsTransaction) db->rollbackRetaining();
    }
    auto other = tdb->connect();
    TVZQuery hold;
    hold.setDatabase(other.get());
    hold.sql().add("UPDATE R SET V = 1 WHERE ID = 1");
    hold.ExecSQL();
    LogCapture log;
    // The watchdog's count is global, so the test compares against a snapshot. Four firings mean
    // four timed-out attempts, and only the last one, attempt 4, is logged.
    const int firedBefore = sql::Watchdog::instance().firedCount();
    TVZQuery q;
    q.setDatabase(db.get());
    q.sql().add("UPDATE R SET V = 2 WHERE ID = 1");
    try {
        q.TryExecSQL();
        FAIL() << "should give up";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.message().toUpper().contains("TIMEOUT EXPIRED")) << e.message().toStdString();
    }
    EXPECT_EQ(sql::Watchdog::instance().firedCount() - firedBefore, 4);
    ASSERT_EQ(log.lines.size(), 1);
    EXPECT_TRUE(log.lines[0].startsWith("TryExecSQL (Tentativa: 4) (")) << log.lines[0].toStdString();
    other->rollback();
}

TEST_P(ComponentsOnServer, RowsAreNeverDeletedThroughAQuery)
{
    VZ_REQUIRE_DB(*tdb);
    exec(*db, "CREATE TABLE D (ID INTEGER)");
    exec(*db, "INSERT INTO D (ID) VALUES (1)");
    TVZQuery q;
    q.setDatabase(db.get());
    q.sql().add("SELECT ID FROM D");
    q.Open();
    // Deleting through a query throws EAbort, and the row stays both in the dataset and in the
    // table.
    EXPECT_THROW(q.deleteRecord(), EAbort);
    EXPECT_EQ(q.recordCount(), 1);
    EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM D").toInt(), 1);
}

TEST_P(ComponentsOnServer, AQueryWithOnlyThePlatformConnectionAdoptsIt)
{
    VZ_REQUIRE_DB(*tdb);
    TVZQuery q;
    // Only the platform connection is set, so Database() stays null until Open takes the
    // connection over.
    q.setConnection(db.get());
    EXPECT_EQ(q.Database(), nullptr);
    const QString umaLinha = QLatin1String(traits(GetParam()).oneRowTable);
    // Where the server needs no table for a one-row SELECT, the trait's name is empty and no FROM
    // is added.
    q.sql().add(umaLinha.isEmpty() ? QStringLiteral("SELECT 1 AS UM") : "SELECT 1 AS UM FROM " + umaLinha);
    q.Open();
    EXPECT_EQ(q.Database(), db.get());
    EXPECT_EQ(q.fieldByName("um")->asInteger(), 1);
}

TEST_P(ComponentsOnServer, ArrayExecutionInsertsEveryRow)
{
    VZ_REQUIRE_DB(*tdb);
    exec(*db, "CREATE TABLE A (ID INTEGER, NOME VARCHAR(20), PRECO NUMERIC(15,2), DT DATE)");
    TVZQuery q;
    q.setDatabase(db.get());
    q.sql().add("INSERT INTO A (ID, NOME, PRECO, DT) VALUES (:ID, :NOME, :PRECO, :DT)");
    // The array holds 50 rows, and each parameter gets its value per row through setValueAt.
    q.params().setArraySize(50);
    for (int i = 0; i < 50; ++i) {
        q.paramByName("ID").setValueAt(i, Value(i));
        q.paramByName("NOME").setValueAt(i, Value(QString::fromUtf8("Ítem %1").arg(i)));
        q.paramByName("PRECO").setValueAt(i, Value(i * 1.25));
        q.paramByName("DT").setValueAt(i, Value(QDate(2024, 1, 1).addDays(i)));
    }
    q.ExecSQL();
    db->commitRetaining();
    EXPECT_EQ(q.rowsAffected(), -1); // not counted for arrays (a round trip per row)
    EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM A").toInt(), 50);
    // PRECO holds 1.25 times 0 to 49, and their sum is 1225, so the total is 1531.25.
    EXPECT_EQ(scalar(*db, "SELECT SUM(PRECO) FROM A").toDouble(), 1.25 * 49 * 50 / 2);
    EXPECT_EQ(scalar(*db, "SELECT NOME FROM A WHERE ID = 49").toString(), QString::fromUtf8("Ítem 49"));
}

// The row an array execution stopped at: refused by the server, or a value that cannot be bound.
TEST_P(ComponentsOnServer, ArrayExecutionTellsTheRowItFailedAt)
{
    VZ_REQUIRE_DB(*tdb);
    exec(*db, "CREATE TABLE AF (ID INTEGER, NOME VARCHAR(3))");
    struct Caso {
        const char* oQue;
        int linha;
        Value id;
        Value nome;
    };
    // In row 2, "quatro" has 6 characters, too long for VARCHAR(3), and the server refuses it. In
    // row 1, empty text for an INTEGER cannot be bound. failedArrayRow counts rows from 0.
    const Caso casos[] = {
        {"text longer than its column", 2, Value(3), Value(QStringLiteral("quatro"))},
        {"empty text for a number", 1, Value(QString()), Value(QStringLiteral("b"))},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.oQue);
        TVZQuery q;
        q.setDatabase(db.get());
        q.sql().add("INSERT INTO AF (ID, NOME) VALUES (:ID, :NOME)");
        q.params().setArraySize(4);
        for (int i = 0; i < 4; ++i) {
            q.paramByName("ID").setValueAt(i, i == c.linha ? c.id : Value(i));
            q.paramByName("NOME").setValueAt(i, i == c.linha ? c.nome : Value(QStringLiteral("a")));
        }
        EXPECT_THROW(q.ExecSQL(), vz::EDatabaseError);
        EXPECT_EQ(q.failedArrayRow(), c.linha);
        // Where an error aborts the transaction, the query has rolled it back already.
        if (!traits(GetParam()).errorAbortsTransaction) db->rollbackRetaining();
        // A later execution that goes through clears it.
        q.paramByName("ID").setValueAt(c.linha, Value(9));
        q.paramByName("NOME").setValueAt(c.linha, Value(QStringLiteral("c")));
        q.ExecSQL();
        EXPECT_EQ(q.failedArrayRow(), -1);
        db->rollbackRetaining();
    }
}

// Text crosses the connection as Windows-1252 bytes: a character without one (in a bound value,
// in any row of an array, or in the statement's own text) is refused before anything is sent,
// naming the parameter and the character, instead of reaching the table as '?'. Latin text, the
// euro sign and the typographic quotes go through, and reading is as before.
TEST_P(ComponentsOnServer, CharactersWithoutAWindows1252ByteAreRefusedBeforeSending)
{
    VZ_REQUIRE_DB(*tdb);
    exec(*db, "CREATE TABLE W (ID INTEGER, NOME VARCHAR(40))");
    db->commitRetaining();
    const auto conta = [&] { return scalar(*db, "SELECT COUNT(*) FROM W").toInt(); };
    struct Caso {
        const char* oQue;
        QString sql;
        QString nome; // the value of row 1 (the others are plain)
        int linhas;   // 0: a single execution
        QString naMensagem;
    };
    const QString senha = QString::fromUtf8("密码");
    const QString emoji = QString::fromUtf8("Olá 😀");
    // Each case puts characters that have no Windows-1252 byte into a different place: a single
    // bound value, row 1 of a 3-row array, or the SQL text itself.
    const Caso casos[] = {
        {"a bound value", "INSERT INTO W (ID, NOME) VALUES (:ID, :NOME)", senha, 0,
         QString::fromUtf8("parâmetro NOME tem o caractere '密'")},
        {"one row of an array", "INSERT INTO W (ID, NOME) VALUES (:ID, :NOME)", emoji, 3,
         QString::fromUtf8("parâmetro NOME tem o caractere '😀'")},
        {"the statement text", QString::fromUtf8("INSERT INTO W (ID, NOME) VALUES (:ID, 'Ω')"), QString(), 0,
         QString::fromUtf8("comando SQL tem o caractere 'Ω'")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.oQue);
        TVZQuery q;
        q.setDatabase(db.get());
        q.sql().add(c.sql);
        if (c.linhas > 0) {
            q.params().setArraySize(c.linhas);
            for (int i = 0; i < c.linhas; ++i) {
                q.paramByName("ID").setValueAt(i, Value(i));
                q.paramByName("NOME").setValueAt(i, Value(i == 1 ? c.nome : QStringLiteral("a")));
            }
        } else {
            q.paramByName("ID").setAsInteger(1);
            if (c.sql.contains(":NOME")) q.paramByName("NOME").setAsString(c.nome);
        }
        try {
            q.ExecSQL();
            ADD_FAILURE() << "sent";
        } catch (const vz::EDatabaseError& e) {
            // The message names where the character sits (the parameter or the statement) and the
            // character itself, and it names the Windows-1252 encoding.
            EXPECT_TRUE(e.message().contains(c.naMensagem)) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains("Windows-1252")) << e.message().toStdString();
        }
        if (c.linhas > 0) EXPECT_EQ(q.failedArrayRow(), 1);
        if (!traits(GetParam()).errorAbortsTransaction) db->rollbackRetaining();
        // The count is 0 after every case. Even the array rows before and after row 1 were never
        // sent.
        EXPECT_EQ(conta(), 0) << "no row of the execution reached the table";
    }
    // What Windows-1252 holds goes through as before, and reads back the same.
    const QString latino = QString::fromUtf8("Ação “€” — Ñandú");
    TVZQuery q;
    q.setDatabase(db.get());
    q.sql().add("INSERT INTO W (ID, NOME) VALUES (:ID, :NOME)");
    q.paramByName("ID").setAsInteger(7);
    q.paramByName("NOME").setAsString(latino);
    q.ExecSQL();
    db->commitRetaining();
    EXPECT_EQ(scalar(*db, "SELECT NOME FROM W WHERE ID = 7").toString(), latino);
    TVZQuery busca;
    busca.setDatabase(db.get());
    // Searching with the same text as a bound value finds the row, so a compared parameter is
    // encoded the same way as an inserted one.
    busca.sql().add("SELECT COUNT(*) AS N FROM W WHERE NOME = :NOME");
    busca.paramByName("NOME").setAsString(latino);
    busca.Open();
    EXPECT_EQ(busca.fieldByName("N")->asInteger(), 1);
}

TEST_P(ComponentsOnServer, TablesOpenOrderedAndWriteThrough)
{
    VZ_REQUIRE_DB(*tdb);
    exec(*db, "CREATE TABLE TB (CODIGO INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(20))");
    exec(*db, "INSERT INTO TB (CODIGO, NOME) VALUES (2, 'B')");
    exec(*db, "INSERT INTO TB (CODIGO, NOME) VALUES (1, 'A')");
    TVZTable t;
    t.setDatabase(db.get());
    // PostgreSQL gets the table name in lower case, as its unquoted names are folded that way.
    t.setTableName(pg() ? "tb" : "TB");
    t.setIndexFieldNames("CODIGO ASC");
    t.open();
    // The ASC suffix is dropped from the index field names, and the rows come in CODIGO order, so
    // row 1 comes first although it was inserted second.
    EXPECT_EQ(t.indexFieldNames(), "CODIGO");
    EXPECT_EQ(t.cursorKind(), sql::CursorKind::Dynamic);
    EXPECT_EQ(t.fieldByName("CODIGO")->asInteger(), 1);
    t.Append();
    t.fieldByName("CODIGO")->setAsInteger(3);
    t.fieldByName("NOME")->setAsString("C");
    t.post();
    // The appended CODIGO 3 lands at position 3 of the index order.
    EXPECT_EQ(t.recNo(), 3);
    t.first();
    t.edit();
    t.fieldByName("NOME")->setAsString("AA");
    t.post();
    db->commitRetaining();
    EXPECT_EQ(scalar(*db, "SELECT NOME FROM TB WHERE CODIGO = 1").toString(), "AA");
    EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM TB").toInt(), 3);
    // A key violation reaches the caller as a database error with the server's text.
    t.Append();
    t.fieldByName("CODIGO")->setAsInteger(1);
    EXPECT_THROW(t.post(), EDatabaseError);
    // cancel discards the refused append. Where the error aborted the transaction, it is rolled
    // back before the table is used again.
    t.cancel();
    if (traits(GetParam()).errorAbortsTransaction) db->rollbackRetaining();
    t.first();
    // Deleting CODIGO 1 takes the count from 3 to 2.
    t.deleteRecord();
    db->commitRetaining();
    EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM TB").toInt(), 2);
}

VZ_INSTANTIATE_SERVERS(Servers, ComponentsOnServer);

// --- connection component without a server ---------------------------------------------------------

TEST(VZDatabase, AddressSplit)
{
    struct Case {
        const char* driver;
        const char* value;
        const char* host;
        const char* database;
    };
    // FB splits at the first colon: a leading colon gives an empty host, and a drive letter is
    // read as a host. A value with no colon is all database. SQLite is never split. PG trims the
    // blanks around both parts. Each split replaces the old host, and DatabaseName keeps the raw
    // text.
    const Case cases[] = {
        {"FB", "srv:/data/erp.fdb", "srv", "/data/erp.fdb"},
        {"FB", ":C:\\base.fdb", "", "C:\\base.fdb"},
        {"FB", "C:\\base.fdb", "C", "\\base.fdb"},
        {"FB", "erp", "", "erp"},
        {"SQLite", "C:\\x.db", "", "C:\\x.db"},
        {"PG", "srv: vendas ", "srv", "vendas"},
    };
    for (const Case& c : cases) {
        TVZDatabase db;
        db.setDriverID(c.driver);
        db.setHostName("old");
        db.setDatabaseName(c.value);
        EXPECT_EQ(db.HostName(), QString(c.host)) << c.value;
        EXPECT_EQ(db.Database(), QString(c.database)) << c.value;
        EXPECT_EQ(db.DatabaseName(), QString(c.value));
    }
    TVZDatabase db;
    db.setHostName("h");
    db.setDatabase("d");
    // A value of blanks only leaves host and database as they were.
    db.setDatabaseName("   ");
    EXPECT_EQ(db.HostName(), "h");
    EXPECT_EQ(db.Database(), "d");
}

TEST(VZDatabase, ParameterListAndMapRulesAreRebuiltAtEveryConnect)
{
    struct Case {
        const char* driver;
        const char* host;
        int port;
        QStringList params;
        std::size_t rules;
    };
    // Embedded FB gets four entries and 3 map rules. The FB server adds Server, Port and Protocol.
    // Oracle adds AuthMode and has 6 rules.
    const Case cases[] = {
        {"FB",
         "",
         0,
         {"Database=" + vztest::scratchDir() + "/missing.fdb", "User_name=SYSDBA", "Password=pw",
          "PageSize=4096"},
         3},
        {"FB",
         "127.0.0.1",
         3050,
         {"Server=127.0.0.1", "Database=" + vztest::scratchDir() + "/missing.fdb", "User_name=SYSDBA",
          "Password=pw", "Port=3050", "Protocol=TCPIP", "PageSize=4096"},
         3},
        {"Ora",
         "orasrv",
         1521,
         {"Server=orasrv", "Database=" + vztest::scratchDir() + "/missing.fdb", "User_name=SYSDBA",
          "Password=pw", "Port=1521", "AuthMode=NORMAL"},
         6},
    };
    for (const Case& c : cases) {
        TVZDatabase db;
        db.setDriverID(c.driver);
        db.setHostName(c.host);
        db.setPort(c.port);
        db.setDatabase(vztest::scratchDir() + "/missing.fdb");
        db.setUser("SYSDBA");
        db.setPassword("pw");
        // Two connect attempts give the same list, so the list is built anew each time and not
        // appended to.
        for (int round = 0; round < 2; ++round) {
            // The embedded file does not exist, the server is closed or Oracle is missing: the
            // connect fails after the list was built.
            if (QString(c.host) == "127.0.0.1") db.setPort(1); // nothing listens there
            EXPECT_THROW(db.setConnected(true), EDatabaseError) << c.driver;
            if (QString(c.host) == "127.0.0.1") {
                QStringList expected = c.params;
                expected.replace(4, "Port=1");
                EXPECT_EQ(db.params(), expected);
            } else {
                EXPECT_EQ(db.params(), c.params) << c.driver;
            }
            EXPECT_EQ(db.mapRules().size(), c.rules);
            EXPECT_TRUE(db.ownMapRules());
            EXPECT_EQ(db.driverName(), QString(c.driver));
        }
    }
    TVZDatabase pg;
    pg.setDriverID("PG");
    pg.setDatabase("");
    EXPECT_THROW(pg.setConnected(true), EDatabaseError);
    // With an empty database name, PostgreSQL gets the single entry "Database=" and 7 map rules.
    EXPECT_EQ(pg.params(), QStringList{"Database="});
    EXPECT_EQ(pg.mapRules().size(), 7u);
}

TEST(VZDatabase, OracleIsRecognisedButNotAvailable)
{
    TVZDatabase db;
    db.setDriverID("Ora");
    db.setDatabaseName("orasrv:XE");
    try {
        db.setConnected(true);
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.message().contains("Oracle")) << e.message().toStdString();
    }
}

TEST(VZDatabase, GetDatabaseAndLogIdentity)
{
    TVZDatabase db;
    try {
        // A null parent is refused before anything is copied.
        db.GetDatabase(nullptr);
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.message(), QString::fromUtf8("Conexão pai não existe."));
    }
    TVZDatabase parent;
    parent.setDriverID("FB");
    parent.setDatabaseName(":" + vztest::scratchDir() + "/none.fdb");
    parent.setUser("SYSDBA");
    try {
        db.GetDatabase(&parent);
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.message().startsWith("Erro ao abrir a base \r")) << e.message().toStdString();
    }
    // The parent's address is copied and split before its connect fails. The leading colon gives
    // an empty host and a database path without the colon.
    EXPECT_EQ(db.Database(), vztest::scratchDir() + "/none.fdb");
    EXPECT_EQ(db.HostName(), "");

    // Turning on the log field alone creates no log data. SetGravaLog(true) creates it with a
    // machine name of 1 to 15 characters, and SetGravaLog(false) removes it.
    db.setGravaLogField(true);
    EXPECT_EQ(db.DadosGravaLog(), nullptr);
    db.SetGravaLog(true);
    ASSERT_NE(db.DadosGravaLog(), nullptr);
    EXPECT_FALSE(db.DadosGravaLog()->NmMaquina.isEmpty());
    EXPECT_LE(db.DadosGravaLog()->NmMaquina.size(), 15);
    db.SetGravaLog(false);
    EXPECT_EQ(db.DadosGravaLog(), nullptr);
}

TEST(VZDatabase, FloatFieldRefusesSizesAbove32)
{
    data::FieldDef d;
    d.name = "V";
    d.dataType = data::FieldType::ftCurrency;
    TVZFloatField f(d);
    // A currency definition still yields a field whose currency() is false. Sizes 0 to 32 are
    // accepted, and 33 throws.
    EXPECT_FALSE(f.currency());
    f.setSize(0);
    f.setSize(32);
    try {
        f.setSize(33);
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.message(), "Invalid field size");
    }
    d.dataType = data::FieldType::ftOraClob;
    TVZBlobField b(d);
    // An Oracle CLOB definition becomes a memo, and SetFieldType can change it to a formatted
    // memo.
    EXPECT_EQ(b.dataType(), data::FieldType::ftMemo);
    b.SetFieldType(data::FieldType::ftFmtMemo);
    EXPECT_EQ(b.dataType(), data::FieldType::ftFmtMemo);
}

TEST(VZTable, OracleTablesAreReadFromTheUsersSchema)
{
    TVZDatabase ora;
    ora.setDriverID("Ora");
    ora.setUser("VENDAS");
    TVZTable t;
    t.setDatabase(&ora);
    // The schema is the user name only for Oracle. It is worked out again after the table is moved
    // to a Firebird database, where it is empty.
    EXPECT_EQ(t.schemaName(), "VENDAS");
    TVZDatabase fb;
    fb.setDriverID("FB");
    fb.setUser("SYSDBA");
    t.setDatabase(&fb);
    EXPECT_EQ(t.schemaName(), "");
}

TEST_P(ComponentsOnServer, WrongPasswordIsReportedWithoutThePassword)
{
    VZ_REQUIRE_DB(*tdb);
    // Harness: only the embedded engine runs without a server that checks the password.
    if (GetParam() == Server::FirebirdEmbedded)
        GTEST_SKIP() << "the embedded engine does not check passwords";
    // An unconnected component is taken so the password can be changed before the connect.
    auto bad = tdb->newConnection();
    bad->setPassword("Segredo#4711");
    try {
        bad->setConnected(true);
        FAIL() << "connect should fail";
    } catch (const EDatabaseError& e) {
        EXPECT_FALSE(e.message().contains("Segredo#4711")) << e.message().toStdString();
        EXPECT_FALSE(e.message().trimmed().isEmpty());
    }
    EXPECT_FALSE(bad->Connected());
    EXPECT_FALSE(bad->params().join(";").isEmpty());
}

TEST_P(ComponentsOnServer, PostgresExecSQLStartsItsTransaction)
{
    VZ_REQUIRE_DB(*tdb);
    if (!traits(GetParam()).explicitTransactionStart)
        GTEST_SKIP() << "servers that start transactions explicitly only";
    exec(*db, "CREATE TABLE S (ID INTEGER)");
    // A full commit ends the transaction. ExecSQL must start a new one itself, which the rollback
    // then discards, leaving 0 rows.
    db->commit();
    EXPECT_FALSE(db->inTransaction());
    TVZQuery q;
    q.setDatabase(db.get());
    q.sql().add("INSERT INTO S (ID) VALUES (1)");
    q.ExecSQL();
    EXPECT_TRUE(db->inTransaction());
    db->rollback();
    EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM S").toInt(), 0);
}

TEST_P(ComponentsOnServer, TablePersistentIndexFieldsBecomeKeys)
{
    VZ_REQUIRE_DB(*tdb);
    exec(*db, "CREATE TABLE K (CODIGO INTEGER, NOME VARCHAR(20), OBS VARCHAR(20))");
    exec(*db, "INSERT INTO K (CODIGO, NOME, OBS) VALUES (1, 'A', 'x')");
    TVZTable t;
    t.setDatabase(db.get());
    t.setTableName("K");
    // Persistent fields are added before open. Those named in the index fields get pfInKey, and
    // OBS does not, even after its flags are set to pfInUpdate alone.
    for (const char* n : {"CODIGO", "NOME", "OBS"}) {
        data::FieldDef d;
        d.name = n;
        d.dataType = QString(n) == "CODIGO" ? data::FieldType::ftInteger : data::FieldType::ftString;
        d.size = 20;
        t.addField(d);
    }
    t.setIndexFieldNames("NOME;CODIGO");
    t.open();
    EXPECT_TRUE(t.fieldByName("NOME")->providerFlags() & data::pfInKey);
    EXPECT_TRUE(t.fieldByName("CODIGO")->providerFlags() & data::pfInKey);
    EXPECT_FALSE(t.fieldByName("OBS")->providerFlags() & data::pfInKey);
    t.close();
    t.fieldByName("OBS")->setProviderFlags(data::pfInUpdate);
    t.open();
    EXPECT_FALSE(t.fieldByName("OBS")->providerFlags() & data::pfInKey);
    // Updates find the row by its key fields only.
    t.edit();
    t.fieldByName("OBS")->setAsString("y");
    t.post();
    db->commitRetaining();
    EXPECT_EQ(scalar(*db, "SELECT OBS FROM K").toString(), "y");
}

TEST_P(ComponentsOnServer, AFailedExecutionAppendsOneLineToTheDailyLog)
{
    VZ_REQUIRE_DB(*tdb);
    // Each server gets its own program directory, so the parameters never share a log file.
    // VZ_PROGRAM_DIR sends the log to Log/SQL under it.
    const QString dir = vztest::scratchDir() + "/prog-" + serverName(GetParam());
    QDir().mkpath(dir);
    qputenv("VZ_PROGRAM_DIR", dir.toLocal8Bit());
    TVZQuery q;
    q.setDatabase(db.get());
    q.sql().add("INSERT INTO NO_SUCH_TABLE (ID)");
    q.sql().add("VALUES (1)");
    EXPECT_THROW(q.ExecSQL(), EDatabaseError);
    EXPECT_THROW(q.ExecSQL(), EDatabaseError);
    qunsetenv("VZ_PROGRAM_DIR");
    const QStringList files = QDir(dir + "/Log/SQL").entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    QFile f(dir + "/Log/SQL/" + files[0]);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    // Two failures, two lines (each ends with a line break).
    ASSERT_EQ(lines.size(), 3);
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(lines[i].contains("ExecSQL (")) << lines[i].toStdString();
        EXPECT_TRUE(lines[i].contains("NO_SUCH_TABLE")) << lines[i].toStdString();
    }
    EXPECT_TRUE(lines[2].isEmpty());
}

// Another connection swaps the names of two columns and commits while queries keep their
// statements across Close/Open and ExecSQL: the next transaction reads and writes the columns
// under the names they have now, with field definitions and with persistent fields.
TEST_P(ComponentsOnServer, KeptQueriesFollowColumnsAnotherConnectionRenamed)
{
    VZ_REQUIRE_DB(*tdb);
    // Row 1 starts with PRECO 100 and QTD 7.
    exec(*db, "CREATE TABLE TROCA (ID INTEGER, PRECO INTEGER, QTD INTEGER)");
    exec(*db, "INSERT INTO TROCA (ID, PRECO, QTD) VALUES (1, 100, 7)");
    TVZQuery defs, fixos, ins;
    for (TVZQuery* q : {&defs, &fixos, &ins}) q->setDatabase(db.get());
    defs.sql().add("SELECT * FROM TROCA WHERE ID = 1");
    fixos.sql().add("SELECT PRECO, QTD FROM TROCA WHERE ID = 1");
    for (const char* n : {"PRECO", "QTD"}) {
        data::FieldDef d;
        d.name = n;
        d.dataType = data::FieldType::ftInteger;
        fixos.addField(d);
    }
    ins.sql().add("INSERT INTO TROCA (ID, PRECO, QTD) VALUES (:ID, :PRECO, :QTD)");
    const auto inserir = [&](int id) {
        ins.paramByName("ID").setAsInteger(id);
        ins.paramByName("PRECO").setAsInteger(id * 100);
        ins.paramByName("QTD").setAsInteger(id);
        ins.ExecSQL();
    };
    const auto ler = [&](TVZQuery& q, const char* campo) {
        q.Open();
        const int v = int(q.fieldByName(campo)->asInteger());
        q.close();
        return v;
    };
    // Row 2 is inserted with PRECO 200 and QTD 2 before the rename.
    inserir(2);
    EXPECT_EQ(ler(defs, "PRECO"), 100);
    EXPECT_EQ(ler(fixos, "PRECO"), 100);
    db->commitRetaining();

    auto other = tdb->connect();
    const char* alter =
        pg() ? "ALTER TABLE TROCA RENAME COLUMN %1 TO %2" : "ALTER TABLE TROCA ALTER COLUMN %1 TO %2";
    // PRECO and QTD swap names in three steps through TMP. Firebird uses ALTER COLUMN TO, and
    // PostgreSQL uses RENAME COLUMN.
    for (const auto& [de, para] : {std::pair{"PRECO", "TMP"}, {"QTD", "PRECO"}, {"TMP", "QTD"}})
        run(*other, QString::fromLatin1(alter).arg(de, para));
    other->commitRetaining();
    // db's commit ends the transaction that still saw the old names.
    db->commitRetaining();

    // After the swap, column PRECO holds row 1's old quantity, 7, and QTD holds its old price,
    // 100. Both the field-definition query and the persistent-field query must follow the new
    // names.
    EXPECT_EQ(ler(defs, "PRECO"), 7);
    EXPECT_EQ(ler(defs, "QTD"), 100);
    EXPECT_EQ(ler(fixos, "PRECO"), 7);
    EXPECT_EQ(ler(fixos, "QTD"), 100);
    inserir(3);
    db->commitRetaining();
    // Row 2's old price, 200, now sits under QTD. Row 3, inserted after the swap, lands under the
    // current names: PRECO 300 and QTD 3.
    EXPECT_EQ(scalar(*db, "SELECT QTD FROM TROCA WHERE ID = 2").toInt(), 200);
    EXPECT_EQ(scalar(*db, "SELECT PRECO FROM TROCA WHERE ID = 3").toInt(), 300);
    EXPECT_EQ(scalar(*db, "SELECT QTD FROM TROCA WHERE ID = 3").toInt(), 3);
}
