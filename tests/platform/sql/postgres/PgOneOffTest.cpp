// Statements run once or again with new values, types and NULLs; parameters typed by the server;
// failing one-off statements keep their error kind and leave the connection usable. Each case runs
// with the text prepared at once (prepare) and left to the server until needed (prepareDeferred).
#include "PgTestSupport.h"

using namespace vz;
using namespace vz::sql;
using pgtest::exec;
using pgtest::scalar;
using Kind = SqlError::Kind;
using Rows = std::vector<std::vector<Value>>;

enum class Prepare { Now, Deferred };
void PrintTo(Prepare p, std::ostream* os)
{
    *os << (p == Prepare::Now ? "Now" : "Deferred");
}

class PgOneOff : public pgtest::PgSuite, public ::testing::WithParamInterface<Prepare> {
protected:
    PG_SUITE_DATABASE(PgOneOff, "UTF8")

    void SetUp() override
    {
        PgSuite::SetUp();
        if (IsSkipped() || HasFailure()) return;
        c = open();
        c->executeImmediate("DROP TABLE IF EXISTS dk");
        c->executeImmediate("DROP TABLE IF EXISTS dp");
        c->executeImmediate("CREATE TABLE dp (id integer primary key, code varchar(10), price numeric(15,2), "
                            "d date, flag boolean)");
        c->executeImmediate("CREATE TABLE dk (id integer primary key, dp_id integer references dp(id), "
                            "qty integer check (qty > 0))");
        c->executeImmediate("INSERT INTO dp VALUES (1, '10', 1.50, '2024-01-31', true), "
                            "(2, '007', 2.25, '1850-12-01', false), (3, NULL, NULL, NULL, NULL)");
        c->commit();
    }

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
    std::unique_ptr<Statement> prepare(const QString& sql)
    {
        return GetParam() == Prepare::Now ? c->prepare(sql) : c->prepareDeferred(sql);
    }
    Rows once(const QString& sql, const std::vector<Value>& values = {})
    {
        auto st = prepare(sql);
        return run(*st, values);
    }
    // Prepared statements of the session whose text contains `like`.
    Value preparedCount(const QString& like)
    {
        return scalar(*c, "SELECT count(*) FROM pg_prepared_statements WHERE statement LIKE '%" + like +
                              "%' AND statement NOT LIKE '%pg_prepared%'");
    }

    std::unique_ptr<Connection> c;
};

TEST_P(PgOneOff, OneStatementRunAgainWithNewValuesTypesAndNulls)
{
    auto st = prepare("SELECT id, code FROM dp WHERE id = $1 OR code = $2 ORDER BY id");
    EXPECT_EQ(st->paramCount(), 2);
    struct Case {
        const char* what;
        std::vector<Value> values;
        std::vector<int> ids;
    };
    const Case cases[] = {
        {"first run", {Value(1), Value()}, {1}},
        {"again, new values", {Value(2), Value("10")}, {1, 2}},
        {"integer for the varchar, text for the integer", {Value(" 3 "), Value(7)}, {3}},
        {"decimal and a number as text", {Value::decimal(100, 2), Value("007")}, {1, 2}},
        {"nulls", {Value(), Value()}, {}},
        {"float rounds for the integer", {Value(2.5), Value()}, {2}},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.what);
        const Rows rows = run(*st, tc.values);
        std::vector<int> ids;
        for (const auto& r : rows) ids.push_back(r[0].toInt());
        EXPECT_EQ(ids, tc.ids);
    }
    ASSERT_EQ(st->columns().size(), 2u);
    EXPECT_EQ(st->columns()[1].name, "code");

    // Writes: run once, again and again (prepared by then), values of every kind and nulls.
    auto ins = prepare("INSERT INTO dp (id, code, price, d, flag) VALUES ($1, $2, $3, $4, $5)");
    const std::vector<std::vector<Value>> rows = {
        {Value(10), Value("Ação"), Value::decimal(1999, 2), Value("2024-02-29"), Value(true)},
        {Value(11), Value(), Value(), Value(), Value()},
        {Value("12"), Value(12), Value(3.5), Value::dateFromMsecs(0), Value(0)},
    };
    for (const auto& r : rows) {
        run(*ins, r);
        EXPECT_EQ(ins->rowsAffected(), 1);
    }
    EXPECT_FALSE(ins->hasResultSet());
    EXPECT_EQ(scalar(*c, "SELECT code || price || d || flag FROM dp WHERE id = 10"),
              Value("Ação19.992024-02-29true"));
    EXPECT_EQ(scalar(*c,
                     "SELECT count(*) FROM dp WHERE id = 11 AND code IS NULL AND price IS NULL AND d IS NULL "
                     "AND flag IS NULL"),
              Value(qint64(1)));
    EXPECT_EQ(scalar(*c, "SELECT code || price || d || flag FROM dp WHERE id = 12"),
              Value("123.501899-12-30false"));
    c->rollback();
}

TEST_P(PgOneOff, NewStatementsOfAKnownTextTypeTheirParametersAsTheServerDid)
{
    // The same text as new statement objects: the first one learns the types, later ones reuse them.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(once("SELECT id FROM dp WHERE code = $1", {Value(10)}), (Rows{{Value(1)}}));
        EXPECT_TRUE(once("SELECT id FROM dp WHERE code = $1", {Value(7)}).empty()); // '7' <> '007'
        EXPECT_EQ(once("SELECT id FROM dp WHERE flag = $1", {Value(false)}), (Rows{{Value(2)}}));
        EXPECT_EQ(once("SELECT id FROM dp WHERE d = $1", {Value("1850-12-01")}), (Rows{{Value(2)}}));
        // Text that is no integer for an integer parameter: refused before it is sent.
        for (const char* bad : {"abc", "1.5"}) {
            const SqlError e =
                pgtest::expectSqlError([&] { once("SELECT code FROM dp WHERE id = $1", {Value(bad)}); });
            EXPECT_TRUE(e.message().contains("parâmetro $1")) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains("número inteiro")) << e.message().toStdString();
        }
        EXPECT_EQ(scalar(*c, "SELECT 1"), Value(1)); // the transaction goes on
    }
    c->rollback();
    // A table changed under a known text: the types are learnt again.
    c->executeImmediate("DROP TABLE IF EXISTS dv");
    c->executeImmediate("CREATE TABLE dv (id integer)");
    c->commit();
    once("INSERT INTO dv VALUES ($1)", {Value(5)});
    EXPECT_EQ(once("SELECT count(*) FROM dv WHERE id = $1", {Value(5)}), (Rows{{Value(qint64(1))}}));
    c->commit();
    once("ALTER TABLE dv ALTER id TYPE varchar(10)");
    EXPECT_EQ(once("SELECT count(*) FROM dv WHERE id = $1", {Value("abc")}), (Rows{{Value(qint64(0))}}));
    EXPECT_EQ(once("INSERT INTO dv VALUES ($1)", {Value("abc")}).size(), 0u);
    EXPECT_EQ(scalar(*c, "SELECT count(*) FROM dv"), Value(qint64(2)));
    c->rollback();
    c->executeImmediate("DROP TABLE dv");
    c->commit();
}

TEST_P(PgOneOff, ANewReadGivesWhatTheDescribedStatementGivesAndKeepsTheTransaction)
{
    // A read of a new text goes with its values in one round trip; each value must still be
    // taken as the described statement takes it (converted, or refused before it reaches the
    // server) and the transaction's pending work kept. The same statement run again is typed
    // from its description: both runs must agree.
    struct Case {
        const char* what;
        const char* column;
        Value value;
    };
    // clang-format off
    const Case cases[] = {
        {"integer", "id", Value(2)},
        {"float for the integer", "id", Value(2.5)},
        {"decimal for the integer", "id", Value::decimal(150, 2)},
        {"boolean for the integer", "id", Value(true)},
        {"text with spaces for the integer", "id", Value(" 2 ")},
        {"text for the integer", "id", Value("abc")},
        {"bytes for the integer", "id", Value::bytes(QByteArray("\x01\x02\x03\x04", 4))},
        {"null", "id", Value()},
        {"5 for the boolean", "flag", Value(5)},
        {"0 for the boolean", "flag", Value(0)},
        {"integer for the varchar", "code", Value(7)},
        {"boolean for the numeric", "price", Value(true)},
        {"date", "d", Value(QDate(2024, 1, 31))},
        {"date as text", "d", Value("2024-01-31")},
        {"boolean for the date", "d", Value(false)},
    };
    // clang-format on
    const auto outcome = [&](Statement& st, const Value& v) -> std::string {
        try {
            std::string ids;
            for (const auto& r : run(st, {v})) ids += std::to_string(r[0].toInt()) + " ";
            return ids;
        } catch (const SqlError& e) {
            return "erro " + e.sqlState().toStdString() + ": " + e.message().toStdString();
        }
    };
    auto observer = open();
    int k = 0;
    for (const Case& tc : cases) {
        for (bool inTransaction : {false, true}) {
            SCOPED_TRACE(std::string(tc.what) + (inTransaction ? " in a transaction" : ""));
            if (inTransaction) exec(*c, "UPDATE dp SET price = 9 WHERE id = 3");
            auto st = prepare(
                QStringLiteral("SELECT id FROM dp WHERE %1 = $1 ORDER BY id -- %2").arg(tc.column).arg(++k));
            const std::string first = outcome(*st, tc.value);
            if (inTransaction && GetParam() == Prepare::Deferred && first.rfind("erro", 0) != 0) {
                // It went at once: its savepoint was the session's last command.
                EXPECT_EQ(scalar(*observer, "SELECT query FROM pg_stat_activity WHERE pid = $1",
                                 {Value(pgtest::backendPid(*c))}),
                          Value("RELEASE SAVEPOINT vz_leitura_direta"));
            }
            const std::string again = outcome(*st, tc.value);
            EXPECT_EQ(first, again);
            // Refused or converted, the transaction goes on with its work.
            EXPECT_EQ(scalar(*c, "SELECT count(*) FROM dp WHERE price = 9"),
                      Value(qint64(inTransaction ? 1 : 0)));
            c->rollback();
        }
    }
}

TEST_P(PgOneOff, FailingOneOffStatementsKeepTheirKindAndLeaveTheConnectionUsable)
{
    struct Case {
        const char* what;
        const char* sql;
        std::vector<Value> values;
        Kind kind;
        const char* state;
        bool ofTheText; // refused before it runs: starts no transaction
    };
    // clang-format off
    const Case cases[] = {
        {"syntax", "SELEC * FROM dp", {}, Kind::General, "42601", true},
        {"missing table", "SELECT * FROM nao_existe WHERE id = $1", {Value(1)}, Kind::General, "42P01", true},
        {"varchar against a bare number", "SELECT * FROM dp WHERE code = 5", {}, Kind::General, "42883", true},
        {"division by zero", "SELECT 10 / $1", {Value(0)}, Kind::General, "22012", false},
        {"unique key", "INSERT INTO dp (id) VALUES ($1)", {Value(1)}, Kind::UniqueViolation, "23505", false},
        {"foreign key", "INSERT INTO dk VALUES ($1, $2, 1)", {Value(1), Value(99)}, Kind::Constraint, "23503", false},
        {"check", "INSERT INTO dk VALUES (1, NULL, $1)", {Value(0)}, Kind::Constraint, "23514", false},
        {"division by zero, no parameter", "SELECT 10 / 0", {}, Kind::General, "22012", false},
        {"unique key, no parameter", "INSERT INTO dp (id) VALUES (1)", {}, Kind::UniqueViolation, "23505", false},
        {"missing table, no parameter", "DELETE FROM nao_existe", {}, Kind::General, "42P01", true},
    };
    // clang-format on
    for (const Case& tc : cases) {
        for (bool inTransaction : {false, true}) {
            SCOPED_TRACE(std::string(tc.what) + (inTransaction ? " in a transaction" : ""));
            if (inTransaction) exec(*c, "UPDATE dp SET price = 9 WHERE id = 3");
            const SqlError e = pgtest::expectSqlError([&] { once(tc.sql, tc.values); });
            EXPECT_EQ(e.kind(), tc.kind) << e.message().toStdString();
            EXPECT_EQ(e.sqlState(), tc.state) << e.message().toStdString();
            EXPECT_EQ(c->inTransaction(), inTransaction || !tc.ofTheText);
            if (!inTransaction && tc.ofTheText) {
                // Nothing to roll back: the next statement runs as it is.
                EXPECT_EQ(once("SELECT count(*) FROM dp"), (Rows{{Value(qint64(3))}}));
            }
            c->rollback();
            // The connection goes on, with nothing of the failed transaction kept.
            EXPECT_EQ(once("SELECT count(*) FROM dp WHERE price = $1", {Value(9)}),
                      (Rows{{Value(qint64(0))}}));
            c->rollback();
        }
    }

    // The statement's time-out of the server is a time-out; a row locked elsewhere a lock conflict.
    // With a parameter and without one (run whole in one round trip when deferred).
    for (const auto& [sql, values] : {std::pair{"SELECT pg_sleep($1)", std::vector<Value>{Value(5)}},
                                      std::pair{"SELECT pg_sleep(5)", std::vector<Value>{}}}) {
        SCOPED_TRACE(sql);
        c->executeImmediate("SET statement_timeout = 100");
        const SqlError timeout = pgtest::expectSqlError([&] { once(sql, values); });
        EXPECT_EQ(timeout.kind(), Kind::Timeout);
        EXPECT_TRUE(timeout.message().startsWith(QString::fromLatin1(kTimeoutText)))
            << timeout.message().toStdString();
        c->rollback();
    }
    c->executeImmediate("SET statement_timeout = 0");
    c->commit();
    auto holder = open();
    exec(*holder, "UPDATE dp SET price = 8 WHERE id = 1");
    const SqlError lock =
        pgtest::expectSqlError([&] { once("SELECT * FROM dp WHERE id = $1 FOR UPDATE NOWAIT", {Value(1)}); });
    EXPECT_EQ(lock.kind(), Kind::LockConflict);
    EXPECT_EQ(lock.sqlState(), "55P03");
    c->rollback();
    holder->rollback();

    // A statement that failed runs again once its cause is gone.
    auto st = prepare("INSERT INTO dp (id, code) VALUES ($1, $2)");
    EXPECT_EQ(pgtest::expectSqlError([&] {
                  run(*st, {Value(1), Value("x")});
              }).kind(),
              Kind::UniqueViolation);
    c->rollback();
    for (int id : {20, 21, 22}) {
        run(*st, {Value(id), Value("x")});
        EXPECT_EQ(st->rowsAffected(), 1);
    }
    EXPECT_EQ(scalar(*c, "SELECT count(*) FROM dp WHERE code = 'x'"), Value(qint64(3)));
    c->rollback();
}

TEST_P(PgOneOff, ColumnsBeforeTheFirstRunAndStatementsWithoutParameters)
{
    // No parameter in the text: none to set, and the columns are there before it runs.
    auto plain = prepare("SELECT id, code AS codigo FROM dp WHERE id = 2");
    EXPECT_EQ(plain->paramCount(), 0);
    EXPECT_EQ(pgtest::expectSqlError([&] { plain->setParam(0, Value(1)); }).message(),
              "Parâmetro 1 inexistente: a instrução tem 0 parâmetro(s).");
    ASSERT_TRUE(plain->hasResultSet());
    ASSERT_EQ(plain->columns().size(), 2u);
    EXPECT_EQ(plain->columns()[1].name, "codigo");
    EXPECT_EQ(run(*plain, {}), (Rows{{Value(2), Value("007")}}));

    auto st = prepare("SELECT id, price FROM dp WHERE id < $1 ORDER BY id");
    ASSERT_TRUE(st->hasResultSet());
    ASSERT_EQ(st->columns().size(), 2u);
    EXPECT_EQ(st->columns()[1].type, DataType::BCD);
    EXPECT_EQ(st->columns()[1].scale, 2);
    st->setParam(0, Value("3"));
    EXPECT_EQ(run(*st, {}).size(), 2u);
    EXPECT_EQ(once("SELECT '$1', $$ $2 $$, 1 -- $3\n /* $4 */"),
              (Rows{{Value("$1"), Value(" $2 "), Value(1)}}));
    EXPECT_EQ(prepare("SELECT $2::int, $1::text")->paramCount(), 2);
    EXPECT_EQ(pgtest::expectSqlError([&] { prepare("SELECT $1")->setParam(1, Value(1)); }).message(),
              "Parâmetro 2 inexistente: a instrução tem 1 parâmetro(s).");
    c->rollback();
}

TEST_P(PgOneOff, AKnownTextRunOnceIsNeverPreparedUnderANameAndRunAgainIsPreparedOnce)
{
    const QString count =
        "SELECT count(*) FROM pg_prepared_statements WHERE statement LIKE '%FROM dp WHERE id >%' "
        "AND statement NOT LIKE '%pg_prepared%'";
    const QString sql = "SELECT code FROM dp WHERE id > $1";
    EXPECT_EQ(once(sql, {Value(0)}).size(), 3u); // first sight: the unnamed statement, no name
    EXPECT_EQ(scalar(*c, count), Value(0));
    auto st = prepare(sql);
    EXPECT_EQ(scalar(*c, count), Value(0)); // known: nothing sent
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(run(*st, {Value(k)}).size(), std::size_t(3 - k));
        EXPECT_EQ(scalar(*c, count), Value(k == 0 ? 0 : 1)) << k;
    }
    st.reset();
    EXPECT_EQ(scalar(*c, count), Value(0));
    c->rollback();
}

TEST_P(PgOneOff, ANewTextRunOnceLeavesNoPreparedStatementBehind)
{
    // Reads and writes, with and without parameters, never seen by the session before: no named
    // statement on the server while the statement lives or after; run again, one, freed with it.
    struct Case {
        const char* sql;
        std::vector<Value> values;
        const char* like;
    };
    const Case cases[] = {
        {"SELECT code FROM dp WHERE id = 1 AND price > 0", {}, "AND price > 0"},
        {"SELECT code FROM dp WHERE id = $1 AND price > 0.5", {Value(1)}, "AND price > 0.5"},
        {"UPDATE dp SET price = price WHERE id = 2 AND flag IS NOT NULL", {}, "AND flag IS NOT NULL"},
        {"UPDATE dp SET price = price WHERE id = $1 AND d IS NOT NULL", {Value(2)}, "AND d IS NOT NULL"},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.sql);
        auto st = prepare(tc.sql);
        run(*st, tc.values);
        EXPECT_EQ(st->rowsAffected(), 1);
        EXPECT_EQ(preparedCount(tc.like), Value(0));
        run(*st, tc.values);
        EXPECT_EQ(preparedCount(tc.like), Value(1));
        st.reset();
        EXPECT_EQ(preparedCount(tc.like), Value(0));
    }
    c->rollback();
}

INSTANTIATE_TEST_SUITE_P(Modes, PgOneOff, ::testing::Values(Prepare::Now, Prepare::Deferred),
                         [](const ::testing::TestParamInfo<Prepare>& i) {
                             return std::string(i.param == Prepare::Now ? "Now" : "Deferred");
                         });
