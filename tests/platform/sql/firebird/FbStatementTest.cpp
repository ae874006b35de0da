// Prepared statements: parameters, re-execution, result sets of every statement kind.
#include "FbTestSupport.h"

using namespace fbtest;

class FbStatements : public FbFixture {
protected:
    void SetUp() override
    {
        FbFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The early return keeps the DDL from running when the base setup skipped or failed;
        // otherwise T starts empty on the fresh database.
        ddl("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(30), VALOR NUMERIC(15,2))");
    }
};
// Every TEST_P below runs twice, once for the embedded engine and once for the server.
FB_INSTANTIATE(FbStatements);

TEST_P(FbStatements, ReExecutionWithNewParameters)
{
    // One prepared insert is executed 500 times, with all three parameters rebound on each pass.
    auto ins = db->prepare("INSERT INTO T (ID, NOME, VALOR) VALUES (?, ?, ?)");
    ASSERT_EQ(ins->paramCount(), 3);
    EXPECT_FALSE(ins->hasResultSet());
    qint64 sum = 0;
    for (int i = 1; i <= 500; ++i) {
        ins->setParam(0, Value(i));
        // Growing texts widen the parameter on the way.
        ins->setParam(1, i % 7 == 0 ? Value() : Value(QString(i % 30, QChar(u'ç'))));
        // The unscaled value with scale 2: i = 3 gives 303, that is 3.03.
        ins->setParam(2, Value::decimal(i * 101, 2));
        ins->execute();
        EXPECT_EQ(ins->rowsAffected(), 1);
        // The sum stays unscaled: 101 × (1 + … + 500) = 101 × 125250 = 12650250, compared below as
        // 126502.50.
        sum += i * 101;
    }
    // scalar keeps only the first column, so this checks COUNT(*) alone.
    EXPECT_EQ(scalar("SELECT COUNT(*), SUM(VALOR) FROM T"), Value(500));
    EXPECT_EQ(run("SELECT SUM(VALOR) FROM T")[0][0], Value::decimal(sum, 2));
    // The multiples of 7 up to 500 are 7 through 497, which makes 71 null names. Multiples of 30
    // bind an empty string, and that is not null.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM T WHERE NOME IS NULL"), Value(71));
    // i % 30 never exceeds 29. An equal OCTET_LENGTH shows that each of these characters is stored
    // in one byte.
    EXPECT_EQ(scalar("SELECT MAX(CHAR_LENGTH(NOME)) FROM T"), Value(29));
    EXPECT_EQ(scalar("SELECT MAX(OCTET_LENGTH(NOME)) FROM T"), Value(29));

    // A select re-executed without closing its cursor first.
    auto sel = db->prepare("SELECT ID, NOME FROM T WHERE ID = ?");
    Row row;
    // 14 is a multiple of 7, so its name must be null. 500 % 30 = 20, so its name has twenty
    // characters.
    for (int i : {3, 14, 15, 500}) {
        sel->setParam(0, Value(i));
        sel->execute();
        ASSERT_TRUE(sel->fetch(row));
        EXPECT_EQ(row[0], Value(i));
        EXPECT_EQ(row[1], i % 7 == 0 ? Value() : Value(QString(i % 30, QChar(u'ç'))));
    }
}

// A text parameter declared wide (a cast to VARCHAR(8191)) carries values of every length, in
// any order, on one statement: the message gives each the room it needs, shrinking and growing.
TEST_P(FbStatements, WideTextParameterTakesShortAndLongValuesInAnyOrder)
{
    // Both placeholders receive the same text; the second one only feeds CHAR_LENGTH.
    auto sel = db->prepare("SELECT CAST(? AS VARCHAR(8191)), CHAR_LENGTH(CAST(? AS VARCHAR(8191))) "
                           "FROM RDB$DATABASE");
    Row row;
    // The lengths jump up and down, including 0, the declared maximum twice, and values on either
    // side of 256.
    for (int n : {3, 8191, 0, 300, 257, 5000, 1, 256, 600, 8191, 2}) {
        SCOPED_TRACE(n);
        const QString texto = QString(n, QChar(u'ç'));
        sel->setParam(0, Value(texto));
        // For n = 0 the first parameter is an empty string and the second is null, so row[0] is
        // empty and CHAR_LENGTH is null.
        sel->setParam(1, n == 0 ? Value() : Value(texto));
        sel->execute();
        ASSERT_TRUE(sel->fetch(row));
        EXPECT_EQ(row[0], Value(texto));
        EXPECT_EQ(row[1], n == 0 ? Value() : Value(n));
    }
    // Longer than the declared type: refused by the server (through a network, with the first
    // row), and the statement goes on.
    sel->setParam(0, Value(QString(8192, QChar(u'x'))));
    sel->setParam(1, Value(QStringLiteral("x")));
    // execute and fetch share one block because the refusal may come from either call.
    EXPECT_THROW(
        {
            sel->execute();
            sel->fetch(row);
        },
        vz::sql::SqlError);
    // The second parameter keeps its "x". The same statement then executes normally after the
    // error.
    sel->setParam(0, Value(QStringLiteral("ok")));
    sel->execute();
    ASSERT_TRUE(sel->fetch(row));
    EXPECT_EQ(row[0], Value(QStringLiteral("ok")));
}

TEST_P(FbStatements, LentParametersServeOneExecution)
{
    auto ins = db->prepare("INSERT INTO T (ID, NOME, VALOR) VALUES (?, ?, ?)");
    {
        // Texts growing past the parameter's width, read in place.
        const std::vector<Value> row1{Value(1), Value(QString(25, QChar(u'ã'))), Value::decimal(150, 2)};
        // Pointers in order map to placeholders 0, 1 and 2; the values are read from the vector,
        // which lives until the closing brace.
        const Value* lent[] = {&row1[0], &row1[1], &row1[2]};
        ins->setParamsFrom(lent, 3);
        ins->execute();
    }
    // Lent values set one by one afterwards are kept (the lender is gone by the execution).
    {
        std::vector<Value> row2{Value(2), Value("dois"), Value::decimal(250, 2)};
        const Value* lent[] = {&row2[0], &row2[1], &row2[2]};
        ins->setParamsFrom(lent, 3);
        // This overrides the lent ID 2 with 3, which is why the second stored row has ID 3.
        ins->setParam(0, Value(3));
        // The lender is overwritten before the execute, yet the expected rows hold "dois" and
        // 2.50, not "lixo".
        row2.assign(3, Value("lixo"));
    }
    ins->execute();
    // A shorter list leaves the rest as set before.
    const Value id(4);
    const Value* one[] = {&id};
    // Only placeholder 0 is rebound, to 4; NOME and VALOR stay "dois" and 2.50 from the previous
    // binding.
    ins->setParamsFrom(one, 1);
    ins->execute();
    EXPECT_EQ(run("SELECT ID, NOME, VALOR FROM T ORDER BY ID"),
              (std::vector<Row>{{Value(1), Value(QString(25, QChar(u'ã'))), Value::decimal(150, 2)},
                                {Value(3), Value("dois"), Value::decimal(250, 2)},
                                {Value(4), Value("dois"), Value::decimal(250, 2)}}));
    // More values than placeholders: the driver's own message, nothing run.
    const Value* four[] = {&id, &id, &id, &id};
    try {
        ins->setParamsFrom(four, 4);
        // Reached only if the four-value call was accepted.
        FAIL() << "four values for three placeholders";
    } catch (const SqlError& e) {
        EXPECT_EQ(e.message(), QString::fromUtf8("Parâmetro 4 inexistente: o comando tem 3 parâmetro(s)."));
    }
    // Still 3 rows, so the rejected call inserted nothing.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM T"), Value(3));
}

TEST_P(FbStatements, ARepeatedNameIsTwoPlaceholders)
{
    run("INSERT INTO T (ID, NOME) VALUES (1, 'a')");
    run("INSERT INTO T (ID, NOME) VALUES (2, 'b')");
    auto st = db->prepare("SELECT COUNT(*) FROM T WHERE ID = ? OR ID = ?");
    ASSERT_EQ(st->paramCount(), 2);
    st->setParam(0, Value(1));
    st->setParam(1, Value(2));
    st->execute();
    Row row;
    ASSERT_TRUE(st->fetch(row));
    EXPECT_EQ(row[0], Value(2));
    // Placeholders are numbered from zero, so index 2 lies past the two that exist.
    EXPECT_THROW(st->setParam(2, Value(3)), SqlError);
}

TEST_P(FbStatements, UntypedNullTestParameter)
{
    run("INSERT INTO T (ID, NOME) VALUES (1, 'a')");
    auto st = db->prepare("SELECT COUNT(*) FROM T WHERE ? IS NULL OR NOME = ?");
    Row row;
    const struct {
        Value first, second;
        int count;
    } cases[] = {{Value(), Value("zz"), 1}, {Value("x"), Value("zz"), 0}, {Value(5), Value("a"), 1}};
    for (const auto& c : cases) {
        st->setParam(0, c.first);
        st->setParam(1, c.second);
        st->execute();
        ASSERT_TRUE(st->fetch(row));
        EXPECT_EQ(row[0], Value(c.count));
    }
}

TEST_P(FbStatements, SelectWithoutRows)
{
    auto st = db->prepare("SELECT ID, NOME FROM T");
    st->execute();
    EXPECT_TRUE(st->hasResultSet());
    EXPECT_EQ(st->columns().size(), 2u);
    Row row;
    // Fetching again after the end still returns false instead of throwing.
    EXPECT_FALSE(st->fetch(row));
    EXPECT_FALSE(st->fetch(row));
    // A select reports zero affected rows.
    EXPECT_EQ(st->rowsAffected(), 0);
}

TEST_P(FbStatements, ProceduresReturningAndDdl)
{
    db->executeImmediate("CREATE PROCEDURE DOBRO (A INTEGER) RETURNS (B INTEGER, C VARCHAR(10)) AS "
                         "BEGIN B = A * 2; C = 'ação'; END");
    db->executeImmediate("CREATE PROCEDURE SERIE (N INTEGER) RETURNS (I INTEGER) AS "
                         "BEGIN I = 1; WHILE (I <= N) DO BEGIN SUSPEND; I = I + 1; END END");
    // The commit makes both procedures visible to the statements prepared below.
    db->commit();

    auto proc = db->prepare("EXECUTE PROCEDURE DOBRO(?)");
    // An EXECUTE PROCEDURE with outputs reports a result set right after prepare and yields one
    // row per execution.
    EXPECT_TRUE(proc->hasResultSet());
    Row row;
    for (int a : {21, 5}) {
        proc->setParam(0, Value(a));
        proc->execute();
        ASSERT_TRUE(proc->fetch(row));
        EXPECT_EQ(row[0], Value(a * 2));
        EXPECT_EQ(row[1], Value(QString::fromUtf8("ação")));
        // The single output row is followed by end of data.
        EXPECT_FALSE(proc->fetch(row));
    }
    // The output row survives a commit between execute and fetch.
    proc->execute();
    db->commit();
    ASSERT_TRUE(proc->fetch(row));
    EXPECT_EQ(row[0], Value(10));

    const auto serie = run("SELECT I FROM SERIE(?)", {Value(4)});
    ASSERT_EQ(serie.size(), 4u);
    EXPECT_EQ(serie[3][0], Value(4));

    // RETURNING lets an insert yield one row through run.
    const auto ret = run("INSERT INTO T (ID, NOME) VALUES (7, 'sete') RETURNING ID, NOME");
    ASSERT_EQ(ret.size(), 1u);
    EXPECT_EQ(ret[0][1], Value("sete"));

    auto noProc = db->prepare("EXECUTE PROCEDURE DOBRO(1)");
    noProc->execute();
    // The output columns take the names of the procedure's return parameters.
    EXPECT_EQ(noProc->columns()[0].name, QString("B"));
}

TEST_P(FbStatements, RowsAffected)
{
    // Inserts IDs 1, 2 and 3.
    for (int i = 1; i <= 3; ++i) run("INSERT INTO T (ID, NOME) VALUES (?, 'x')", {Value(i)});
    auto upd = db->prepare("UPDATE T SET NOME = ? WHERE ID <= ?");
    upd->setParam(0, Value("y"));
    upd->setParam(1, Value(3));
    upd->execute();
    // All three IDs are at most 3.
    EXPECT_EQ(upd->rowsAffected(), 3);
    upd->setParam(1, Value(1));
    upd->execute();
    // Only ID 1 satisfies ID <= 1.
    EXPECT_EQ(upd->rowsAffected(), 1);
    auto del = db->prepare("DELETE FROM T WHERE ID > 100");
    del->execute();
    EXPECT_EQ(del->rowsAffected(), 0);
}

TEST_P(FbStatements, StatementsOutlivingTheirConnectionFailCleanly)
{
    auto st = db->prepare("SELECT ID FROM T");
    // The connection is destroyed while the statement is still alive.
    db.reset();
    const SqlError e = expectSqlError([&] { st->execute(); });
    EXPECT_EQ(e.kind(), SqlError::Kind::Connection);
    Row row;
    // After the failure, fetch returns false, and closeCursor must return without throwing for the
    // test to pass.
    EXPECT_FALSE(st->fetch(row));
    st->closeCursor();
}
