// Text goes to the server as Windows-1252 bytes and comes back decoded from them, whatever the
// database's own encoding is: checked by the server's character and byte counts.
#include "PgTestSupport.h"

#include "platform/sql/postgres/PostgresAdmin.h"

using namespace vz;
using namespace vz::sql;
using pgtest::exec;
using pgtest::query;
using pgtest::scalar;

class PgEncoding : public pgtest::PgSuite {
protected:
    PG_SUITE_DATABASE(PgEncoding, "UTF8")
};

TEST_F(PgEncoding, AccentedTextInUtf8AndWin1252Databases)
{
    // A second database in WIN1252, for this test only.
    const QString winDb = pgtest::createSuiteDatabase("PgEncodingWin", "WIN1252");
    struct Cleanup {
        QString name;
        ~Cleanup() { pgtest::dropSuiteDatabase(name); }
    } cleanup{winDb};

    struct Case {
        QString database;
        const char* encoding;
        int euroBytes;
        int acaoBytes; // 'A', 'ç', 'ã', 'o': two bytes each for the accented ones in UTF-8
    };
    const Case cases[] = {{database(), "UTF8", 3, 6}, {winDb, "WIN1252", 1, 4}};
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.encoding);
        auto c = Connection::connect(pgtest::params(tc.database));
        EXPECT_EQ(scalar(*c, "SELECT current_setting('server_encoding')"), Value(tc.encoding));
        EXPECT_EQ(scalar(*c, "SELECT current_setting('client_encoding')"), Value("WIN1252"));
        c->executeImmediate("CREATE TABLE enc (k integer, v varchar(20))");
        exec(*c, "INSERT INTO enc VALUES (1, $1), (2, $2), (3, 'Ação'), (4, $3)",
             {Value("Ação"), Value("€"), Value(QStringLiteral("Ω"))});
        const auto rows = query(*c, "SELECT v, char_length(v), octet_length(v) FROM enc ORDER BY k");
        ASSERT_EQ(rows.size(), 4u);
        // Bound parameter and literal in the statement text store the same characters.
        for (int i : {0, 2}) {
            EXPECT_EQ(rows[i][0], Value("Ação"));
            EXPECT_EQ(rows[i][1], Value(4));
            EXPECT_EQ(rows[i][2], Value(tc.acaoBytes));
        }
        EXPECT_EQ(rows[1][0], Value("€"));
        EXPECT_EQ(rows[1][1], Value(1));
        EXPECT_EQ(rows[1][2], Value(tc.euroBytes));
        // Without a Windows-1252 byte a character becomes '?'.
        EXPECT_EQ(rows[3][0], Value("?"));
        // The server compares and upper-cases the real characters.
        EXPECT_EQ(scalar(*c, "SELECT count(*) FROM enc WHERE v = $1", {Value("Ação")}), Value(2));
        // Column aliases and server error texts are decoded too.
        auto st = c->prepare(QStringLiteral("SELECT 1 AS \"Preço\""));
        EXPECT_EQ(st->columns()[0].name, QStringLiteral("Preço"));
        const SqlError e = pgtest::expectSqlError(
            [&] { c->executeImmediate("DO $$ BEGIN RAISE EXCEPTION 'Falha na operação'; END $$"); });
        EXPECT_EQ(e.message(), QStringLiteral("Falha na operação"));
        EXPECT_EQ(e.sqlState(), "P0001");
        c->rollback();
    }
}

TEST_F(PgEncoding, RowsReadIntoTheSameCellsKeepEachText)
{
    // Rows read one by one into the same cells (a cell's text buffer is reused when nobody else
    // holds it): longer and shorter texts, accents, Windows-1252's 0x80..0x9F at the start, in the
    // middle and past the first 16 bytes, empty and NULL, on a Windows-1252 and a UTF-8
    // connection; a copy taken of a row keeps its text.
    struct Case {
        const char* characterSet;
        QString omega; // what comes back of 'Ω'
    };
    const Case cases[] = {{"WIN1252", QStringLiteral("?")}, {"UTF8", QStringLiteral("Ω")}};
    const QString texts[] = {QStringLiteral("Ação"),
                             QStringLiteral("x"),
                             QStringLiteral("“€” Œuvre ™ —"),
                             QString(300, QChar('y')) + QStringLiteral("é"),
                             QStringLiteral(""),
                             QStringLiteral("ab"),
                             QStringLiteral("Preço de tabela em R$ — 12 €"),
                             QStringLiteral("0123456789abcdefghij€ ok"),
                             QStringLiteral("abc€defghijklmnopqrstu")};
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.characterSet);
        ConnectionParams p = pgtest::params(database());
        p.characterSet = QString::fromLatin1(tc.characterSet);
        auto c = Connection::connect(p);
        c->executeImmediate("CREATE TEMP TABLE mesmas (k integer, v varchar(400), n integer)");
        for (int i = 0; i < int(std::size(texts)); ++i)
            exec(*c, "INSERT INTO mesmas VALUES ($1, $2, $1)", {Value(i), Value(texts[i])});
        exec(*c, "INSERT INTO mesmas VALUES (10, NULL, NULL), (11, 'Ω', 11), (12, 'zz', 12)");
        auto st = c->prepare("SELECT v, n FROM mesmas ORDER BY k");
        st->execute();
        std::vector<Value> row, copia;
        for (int i = 0; i < int(std::size(texts)); ++i) {
            SCOPED_TRACE(i);
            ASSERT_TRUE(st->fetch(row));
            EXPECT_EQ(row[0], Value(texts[i]));
            EXPECT_EQ(row[1], Value(i));
            if (i == 2) copia = row;
        }
        ASSERT_TRUE(st->fetch(row));
        EXPECT_TRUE(row[0].isNull());
        EXPECT_TRUE(row[1].isNull());
        ASSERT_TRUE(st->fetch(row));
        EXPECT_EQ(row[0], Value(tc.omega));
        ASSERT_TRUE(st->fetch(row));
        EXPECT_EQ(row[0], Value("zz"));
        EXPECT_EQ(row[1], Value(12));
        EXPECT_FALSE(st->fetch(row));
        EXPECT_EQ(copia[0], Value(texts[2]));
        c->rollback();
    }
}

TEST_F(PgEncoding, AdminChecksNames)
{
    for (const char* bad : {"x; DROP DATABASE postgres", "a-b", "", "nome\"x"}) {
        SCOPED_TRACE(bad);
        const SqlError e = pgtest::expectSqlError([&] { postgres::createDatabase(pgtest::params(), bad); });
        EXPECT_TRUE(e.message().contains("inválido")) << e.message().toStdString();
        EXPECT_THROW(postgres::dropDatabase(pgtest::params(), bad), SqlError);
    }
    EXPECT_THROW(postgres::createDatabase(pgtest::params(), "vzok", "UTF8'"), SqlError);
    EXPECT_TRUE(postgres::databaseExists(pgtest::params(), database()));
    EXPECT_FALSE(postgres::databaseExists(pgtest::params(), "vz_no_such_database"));
    // Creating an existing database reports the server's text.
    const SqlError e =
        pgtest::expectSqlError([&] { postgres::createDatabase(pgtest::params(), database()); });
    EXPECT_TRUE(e.message().contains("already exists")) << e.message().toStdString();
    EXPECT_EQ(e.sqlState(), "42P04");
}
