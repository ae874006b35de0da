// What a faster path must still guarantee: a statement never runs twice or before its values are
// accepted, a kept description never gives values under stale names, prepared statements the
// server dropped are prepared again, a send libpq refuses leaves every later answer to its own
// statement, and a comment ends where the server ends it.
#include "PgTestSupport.h"

#include "platform/sql/postgres/PgConnection.h"

#include <libpq-fe.h>

#include <QDate>
#include <QDateTime>

#include <map>

using namespace vz;
using namespace vz::sql;
using pgtest::exec;
using pgtest::scalar;
using Rows = std::vector<std::vector<Value>>;

// The suite's database is WIN1252. SetUp gives every test its own connection c.
class PgGuards : public pgtest::PgSuite {
protected:
    PG_SUITE_DATABASE(PgGuards, "WIN1252")

    void SetUp() override
    {
        PgSuite::SetUp();
        if (IsSkipped() || HasFailure()) return;
        c = open();
    }

    // Sets parameters by index, executes, and fetches every row only when there is a result set,
    // so statements without rows give an empty list.
    static Rows run(Statement& st, const std::vector<Value>& values)
    {
        for (std::size_t i = 0; i < values.size(); ++i) st.setParam(int(i), values[i]);
        st.execute();
        Rows rows;
        std::vector<Value> row;
        if (st.hasResultSet())
            while (st.fetch(row)) rows.push_back(row);
        return rows;
    }
    // The rows, or the error's SQLSTATE and text.
    static std::string outcome(Statement& st, const std::vector<Value>& values)
    {
        // Renders each value through debugText followed by a space, and each row followed by "| ".
        // Failures are rendered as "erro <sqlstate>: <message>". Two runs can then be compared as
        // one string whether they succeed or fail.
        try {
            std::string out;
            for (const auto& r : run(st, values)) {
                for (const Value& v : r) out += debugText(v).toStdString() + " ";
                out += "| ";
            }
            return out;
        } catch (const SqlError& e) {
            return "erro " + e.sqlState().toStdString() + ": " + e.message().toStdString();
        }
    }

    std::unique_ptr<Connection> c;
};

TEST_F(PgGuards, ANewReadRunsOnceOrNotAtAllWhateverItsValues)
{
    // conta_<type>(x) counts its calls on a sequence (a rollback does not give its values back):
    // a read of a new text runs once, as the described statement does, or is refused before it
    // runs; never twice.
    const char* types[] = {"int4",        "int2", "int8",    "numeric", "float8",
                           "money",       "bool", "date",    "time",    "timestamp",
                           "timestamptz", "text", "varchar", "bytea",   "interval"};
    // Sequence values are not given back by a rollback, so the count of conta_ calls survives the
    // rollbacks between cases.
    c->executeImmediate("DROP SEQUENCE IF EXISTS chamadas");
    c->executeImmediate("CREATE SEQUENCE chamadas");
    for (const char* t : types)
        c->executeImmediate(
            QStringLiteral("CREATE OR REPLACE FUNCTION conta_%1(x %1) RETURNS %1 LANGUAGE plpgsql "
                           "AS $$ BEGIN PERFORM nextval('chamadas'); RETURN x; END $$")
                .arg(QLatin1String(t)));
    c->commit();
    // calls itself draws one value, hence the "- 1" below. For example, with before = 5, one run
    // draws 6 and calls() draws 7, and 7 - 5 - 1 = 1.
    const auto calls = [&] { return scalar(*c, "SELECT nextval('chamadas')").toInt64(); };

    struct Case {
        const char* what;
        const char* type;
        Value value;
    };
    const QDateTime quando(QDate(2024, 1, 31), QTime(10, 30));
    // clang-format off
    const Case cases[] = {
        {"integer", "int4", Value(2)},
        {"blank before an integer", "int4", Value(" 1")},
        {"blanks after an integer", "int4", Value("123   ")},
        {"1.0 for an integer", "int4", Value("1.0")},
        {"+5 for an integer", "int4", Value("+5")},
        {"float 2.0 for an integer", "int4", Value(2.0)},
        {"float -0 for an integer", "int4", Value(-0.0)},
        {"float 2.5 for an integer", "int4", Value(2.5)},
        {"bytes for an integer", "int4", Value::bytes(QByteArray("\x01\x02\x03\x04", 4))},
        {"boolean for an integer", "int4", Value(true)},
        {"text for a smallint", "int2", Value(" 7 ")},
        {"text for a bigint", "int8", Value("7 ")},
        {"blank after a numeric", "numeric", Value("7 ")},
        {"blank before a numeric", "numeric", Value(" 2.5")},
        {"boolean for a numeric", "numeric", Value(true)},
        {"decimal", "numeric", Value::decimal(150, 2)},
        {"text for a float", "float8", Value(" 2.5 ")},
        {"integer for money", "money", Value(12)},
        {"integer 1 for a boolean", "bool", Value(1)},
        {"integer 0 for a boolean", "bool", Value(0)},
        {"integer 5 for a boolean", "bool", Value(5)},
        {"text t for a boolean", "bool", Value(" t")},
        {"date", "date", Value(QDate(2024, 1, 31))},
        {"date-time for a date", "date", Value(quando)},
        {"time for a date", "date", Value::timeFromMsecs(37800000)},
        {"date-like integer for a date", "date", Value(20240131)},
        {"integer for a date", "date", Value(45000)},
        {"time-like integer for a time", "time", Value(1234)},
        {"date-time for a time", "time", Value(quando)},
        {"date for a time", "time", Value(QDate(2024, 1, 31))},
        {"date for a timestamp", "timestamp", Value(QDate(2024, 1, 31))},
        {"date-time for a timestamp", "timestamp", Value(quando)},
        {"date for a timestamp with time zone", "timestamptz", Value(QDate(2024, 1, 31))},
        {"integer for a text", "text", Value(7)},
        {"blanks in a text", "text", Value(" a ")},
        {"boolean for a varchar", "varchar", Value(false)},
        {"date for a varchar", "varchar", Value(QDate(2024, 1, 31))},
        {"text for bytea", "bytea", Value("abc")},
        {"backslash text for bytea", "bytea", Value("\\x41")},
        {"date for bytea", "bytea", Value(QDate(2024, 1, 31))},
        {"decimal for bytea", "bytea", Value::decimal(150, 2)},
        {"integer for an interval", "interval", Value(5)},
        {"null", "int4", Value()},
    };
    // clang-format on
    int k = 0;
    // Every case runs out of a transaction and in one. Each time the described statement gives the
    // expected outcome and run count, and a fresh deferred text must match both.
    for (const Case& tc : cases) {
        for (bool inTransaction : {false, true}) {
            SCOPED_TRACE(std::string(tc.what) + (inTransaction ? " in a transaction" : ""));
            const QString sql = QStringLiteral("SELECT conta_%1($1)").arg(QLatin1String(tc.type));
            // The described statement: what must come out, and how often it runs.
            if (inTransaction) exec(*c, "SELECT nextval('chamadas')");
            qint64 before = calls();
            auto described = c->prepare(sql);
            const std::string expected = outcome(*described, {tc.value});
            const qint64 describedRuns = calls() - before - 1;
            c->rollback();
            // The described statement itself may run once or be refused, never more.
            ASSERT_LE(describedRuns, 1);

            if (inTransaction) exec(*c, "SELECT nextval('chamadas')");
            before = calls();
            // The trailing "-- k" comment with a rising k makes every text new to the session, so
            // nothing kept for an earlier text is reused.
            auto fresh = c->prepareDeferred(QStringLiteral("%1 -- %2").arg(sql).arg(++k));
            EXPECT_EQ(outcome(*fresh, {tc.value}), expected);
            EXPECT_EQ(calls() - before - 1, describedRuns);
            c->rollback();
        }
    }

    // A sequence drawn in the read itself, in a transaction and out of one.
    for (bool inTransaction : {false, true}) {
        SCOPED_TRACE(inTransaction ? "nextval in a transaction" : "nextval");
        if (inTransaction) exec(*c, "SELECT 1");
        const qint64 before = calls();
        // Here the read itself draws from the sequence. before was drawn by calls(), so the read
        // gets before + 1 and the later calls() gets before + 2, which shows the read ran exactly
        // once.
        auto st = c->prepareDeferred(QStringLiteral("SELECT nextval('chamadas'), $1::int -- %1").arg(++k));
        const Rows rows = run(*st, {Value(" 1")});
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0][0].toInt64(), before + 1);
        EXPECT_EQ(rows[0][1], Value(1));
        EXPECT_EQ(calls(), before + 2);
        c->rollback();
    }
}

TEST_F(PgGuards, AKeptDescriptionGivesWayToColumnsAnotherSessionRenamed)
{
    // Maps column names to the first row's values, so checks go by name rather than by position.
    const auto valores = [&](Statement& st) {
        const Rows rows = run(st, {});
        std::map<QString, Value> out;
        if (rows.empty()) return out;
        for (std::size_t i = 0; i < rows[0].size(); ++i) out[st.columns()[i].name] = rows[0][i];
        return out;
    };
    for (bool deferred : {false, true}) {
        SCOPED_TRACE(deferred ? "deferred" : "prepared");
        // The two texts differ by a trailing blank, so the prepared and deferred paths each have
        // their own text in the session.
        const QString sql = deferred ? "SELECT * FROM troca" : "SELECT * FROM troca ";
        auto prepare = [&] { return deferred ? c->prepareDeferred(sql) : c->prepare(sql); };
        c->executeImmediate("DROP TABLE IF EXISTS troca");
        c->executeImmediate("CREATE TABLE troca (preco integer, qtd integer)");
        c->executeImmediate("INSERT INTO troca VALUES (100, 7)");
        c->commit();
        {
            auto st = prepare();
            EXPECT_EQ(valores(*st)["preco"], Value(100));
            // A second prepare of the same text must give the same values.
            auto again = prepare(); // the session keeps the text's description
            EXPECT_EQ(valores(*again)["preco"], Value(100));
        }
        c->rollback();
        // Another session swaps the names preco and qtd through tmp. Both columns stay integer, so
        // a kept description would still fit the rows but name them wrongly.
        auto outra = open();
        outra->executeImmediate("ALTER TABLE troca RENAME COLUMN preco TO tmp");
        outra->executeImmediate("ALTER TABLE troca RENAME COLUMN qtd TO preco");
        outra->executeImmediate("ALTER TABLE troca RENAME COLUMN tmp TO qtd");
        outra->commit();
        // Two rounds check that neither the first prepare after the rename nor a repeated one
        // gives values under the old names.
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            auto st = prepare();
            const auto v = valores(*st);
            EXPECT_EQ(v.at("preco"), Value(7));
            EXPECT_EQ(v.at("qtd"), Value(100));
            // Column 0, the old preco column, is now named qtd and holds 100.
            EXPECT_EQ(st->columns()[0].name, "qtd");
        }
        c->rollback();
    }
}

TEST_F(PgGuards, PreparedStatementsTheServerDroppedArePreparedAgain)
{
    c->executeImmediate("DROP TABLE IF EXISTS registro");
    c->executeImmediate("CREATE TABLE registro (id integer)");
    c->commit();
    int k = 0;
    // Each call makes a new text with ++k, so each is a new deferred read returning 1 + k for the
    // value 1.
    const auto novaLeitura = [&] {
        auto st = c->prepareDeferred(QStringLiteral("SELECT $1::int + %1").arg(++k));
        return run(*st, {Value(1)});
    };
    // The statements the session holds under a name, and the one-round-trip reads in a
    // transaction, go on after DEALLOCATE ALL (seen by the driver) and DISCARD ALL (sent around it,
    // as a connection pool does); the transaction keeps its work.
    for (const char* drop : {"DEALLOCATE ALL", "DISCARD ALL"}) {
        SCOPED_TRACE(drop);
        auto named = c->prepare("SELECT count(*) FROM registro WHERE id > $1");
        run(*named, {Value(0)});
        run(*named, {Value(0)}); // prepared under a name by now
        // This insert opens the transaction whose work must survive the drop.
        exec(*c, "INSERT INTO registro VALUES (1)");
        novaLeitura();
        // DEALLOCATE ALL goes through the driver, which sees it. DISCARD ALL is sent through raw
        // libpq behind the driver's back, and only after a commit, because PostgreSQL refuses
        // DISCARD ALL inside a transaction block.
        if (QByteArray(drop) == "DEALLOCATE ALL") {
            c->executeImmediate(drop);
        } else {
            c->commit();
            auto* pg = dynamic_cast<postgres::PgConnection*>(c.get());
            PQclear(PQexec(pg->libpqConnection(), drop));
            exec(*c, "INSERT INTO registro VALUES (1)");
        }
        for (int i = 0; i < 3; ++i) {
            const Rows rows = novaLeitura();
            // novaLeitura has already incremented k, so the expected sum is 1 + k.
            EXPECT_EQ(rows.at(0).at(0), Value(1 + k)) << i;
        }
        if (QByteArray(drop) == "DEALLOCATE ALL") {
            // Counts rows with id > 0: only the row inserted above, not yet committed.
            EXPECT_EQ(run(*named, {Value(0)}).at(0).at(0), Value(qint64(1)));
            // Freeing the statement inside the transaction must not abort it; the commit below
            // keeps the insert.
            named.reset(); // freed, under its new name: the transaction goes on
        }
        c->commit();
        // For DISCARD ALL the statement is freed here, after the commit, although its server name
        // was already dropped.
        named.reset();
        // One row written before and one after (DISCARD ALL only runs outside a transaction).
        EXPECT_EQ(scalar(*c, "SELECT count(*) FROM registro"),
                  Value(qint64(QByteArray(drop) == "DEALLOCATE ALL" ? 1 : 2)));
        exec(*c, "DELETE FROM registro");
        c->commit();
    }
}

TEST_F(PgGuards, AStatementFreedInATransactionNeverAbortsIt)
{
    c->executeImmediate("DROP TABLE IF EXISTS registro");
    c->executeImmediate("CREATE TABLE registro (id integer)");
    c->commit();
    auto* pg = dynamic_cast<postgres::PgConnection*>(c.get());
    // Counts the names the server holds for this session in pg_prepared_statements.
    const auto prepared = [&] { return scalar(*c, "SELECT count(*) FROM pg_prepared_statements"); };
    // Freed inside the transaction (the name the server still has, or one a DISCARD ALL the driver
    // did not see dropped): the transaction keeps its work, and ended either way no name is left.
    for (bool droppedUnseen : {false, true}) {
        for (const char* end : {"commit", "commitRetaining", "rollback", "rollbackRetaining"}) {
            SCOPED_TRACE(std::string(end) + (droppedUnseen ? ", dropped unseen" : ""));
            const std::string how = end;
            auto named = c->prepare("SELECT count(*) FROM registro WHERE id > $1");
            run(*named, {Value(0)});
            run(*named, {Value(0)}); // prepared under a name by now
            // Committing first leaves the name on the server outside the transaction under test.
            c->commit();
            // DISCARD ALL through raw libpq drops the name without the driver knowing.
            if (droppedUnseen) PQclear(PQexec(pg->libpqConnection(), "DISCARD ALL"));
            exec(*c, "INSERT INTO registro VALUES (1)");
            // The statement is freed between two inserts of one transaction. The second insert and
            // transactionAborted() show that the free did not abort it, whether or not the server
            // still had the name.
            named.reset();
            exec(*c, "INSERT INTO registro VALUES (2)");
            EXPECT_FALSE(c->transactionAborted());
            if (how == "commit") c->commit();
            else if (how == "commitRetaining") c->commitRetaining();
            else if (how == "rollback") c->rollback();
            else c->rollbackRetaining();
            // Only the Retaining variants leave a new transaction open.
            EXPECT_EQ(c->inTransaction(), how.ends_with("Retaining"));
            EXPECT_EQ(prepared(), Value(qint64(0)));
            EXPECT_EQ(scalar(*c, "SELECT count(*) FROM registro"),
                      Value(qint64(how.starts_with("commit") ? 2 : 0)));
            exec(*c, "DELETE FROM registro");
            c->commit();
        }
    }
}

TEST_F(PgGuards, AStatementLibpqCannotSendLeavesEachLaterAnswerToItsOwnStatement)
{
    // Each text uses $65536, a statement libpq cannot send; the second text also has a $1.
    for (const char* sql : {"SELECT $65536::int", "SELECT $1::int + $65536::int"}) {
        for (bool inTransaction : {false, true}) {
            SCOPED_TRACE(std::string(sql) + (inTransaction ? " in a transaction" : ""));
            if (inTransaction) exec(*c, "SELECT 1");
            auto st = c->prepareDeferred(sql);
            // Only the failure is required here; its text is not checked.
            pgtest::expectSqlError([&] { run(*st, {Value(1)}); });
            c->rollback();
            // Three simple reads, each with its own number, must get back exactly that number.
            // This shows no answer from the refused send is left to shift onto later statements.
            for (int i = 0; i < 3; ++i) EXPECT_EQ(scalar(*c, QStringLiteral("SELECT %1").arg(i)), Value(i));
            c->rollback();
        }
    }
}

TEST_F(PgGuards, ACommentEndsAtACarriageReturnAsTheServerEndsIt)
{
    c->executeImmediate("DROP TABLE IF EXISTS trava");
    c->executeImmediate("CREATE TABLE trava (id integer primary key)");
    c->executeImmediate("INSERT INTO trava VALUES (1)");
    c->commit();
    for (bool deferred : {false, true}) {
        SCOPED_TRACE(deferred ? "deferred" : "prepared");
        // The carriage return ends the -- comment as the server ends it, so ", $2::int AS b" is
        // code: two parameters and two columns.
        const QString sql = "SELECT $1::int AS a -- nota\r, $2::int AS b";
        auto st = deferred ? c->prepareDeferred(sql) : c->prepare(sql);
        EXPECT_EQ(st->paramCount(), 2);
        EXPECT_EQ(run(*st, {Value(1), Value(2)}), (Rows{{Value(1), Value(2)}}));
        c->rollback();
    }
    // A FOR UPDATE after such a comment is a locking read: it never goes as a plain read.
    auto observer = open();
    // Opens a transaction on c, so the locking read below runs inside it.
    exec(*c, "SELECT 1");
    auto st = c->prepareDeferred("SELECT id FROM trava WHERE id = $1 -- nota\rFOR UPDATE");
    EXPECT_EQ(run(*st, {Value(1)}), (Rows{{Value(1)}}));
    // The last statement of c's backend must not be the release of the savepoint
    // vz_leitura_direta, so the locking read did not take that path.
    EXPECT_NE(scalar(*observer, "SELECT query FROM pg_stat_activity WHERE pid = $1",
                     {Value(pgtest::backendPid(*c))}),
              Value("RELEASE SAVEPOINT vz_leitura_direta"));
    // observer's NOWAIT lock on the row fails, which shows c still holds the lock taken by FOR
    // UPDATE.
    const SqlError e =
        pgtest::expectSqlError([&] { exec(*observer, "SELECT id FROM trava FOR UPDATE NOWAIT"); });
    EXPECT_EQ(e.kind(), SqlError::Kind::LockConflict);
    observer->rollback();
    c->rollback();
}
