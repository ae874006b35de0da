/*
 * Tests that splitScript cuts a script into trimmed statement texts and that parseScript also
 * gives the 1-based line on which each statement starts. A statement ends at a terminator, or at
 * the end of the text when no terminator follows. Terminators inside literals, quoted identifiers,
 * dollar quotes and comments do not end a statement. Pieces that hold only blanks or comments
 * yield nothing. A table of named cases drives one parameterized test, and two plain tests cover
 * line numbers and a realistic fixture.
 */
#include "platform/sql/SqlScript.h"

#include <gtest/gtest.h>

using vz::sql::parseScript;
using vz::sql::splitScript;

namespace {

// One case: a label streamed on failure, the raw UTF-8 script, and the exact list of statements
// expected, with terminators and surrounding blanks removed.
struct SplitCase {
    const char* name;
    const char* script;
    QStringList expected;
};

class SplitScriptTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitScriptTest, SplitsIntoStatements)
{
    const SplitCase& c = GetParam();
    // The label is streamed because ValuesIn names each instance only by its index in kCases.
    EXPECT_EQ(splitScript(QString::fromUtf8(c.script)), c.expected) << c.name;
}

// A comment before a statement is dropped, but a comment after statement text stays in it up to
// the terminator. The SET TERM lines change the terminator and yield no statement of their own. A
// "$" followed by a digit, as in $1, opens no dollar quote. An unclosed literal swallows the rest
// of the text, terminators included.
const SplitCase kCases[] = {
    {"empty", "", {}},
    {"only terminators and blanks", "  ;  ;\n ; \n", {}},
    {"last statement without terminator",
     "SELECT 1 FROM RDB$DATABASE; SELECT 2",
     {"SELECT 1 FROM RDB$DATABASE", "SELECT 2"}},
    {"terminator inside a literal",
     "INSERT INTO T VALUES ('a;b'); X;",
     {"INSERT INTO T VALUES ('a;b')", "X"}},
    {"doubled quote inside a literal",
     "INSERT INTO T VALUES ('D''Ávila; Ltda'); Y",
     {"INSERT INTO T VALUES ('D''Ávila; Ltda')", "Y"}},
    {"quoted identifier", "SELECT \"a;\"\"b\" FROM T; Z", {"SELECT \"a;\"\"b\" FROM T", "Z"}},
    {"leading line comment with quote and terminator", "-- it's a comment; really\nSELECT 1;", {"SELECT 1"}},
    {"block comments", "SELECT /* ; ' */ 1; /* only a comment; */", {"SELECT /* ; ' */ 1"}},
    {"inner line comment kept", "SELECT 1 -- x; 'y\n+ 2;", {"SELECT 1 -- x; 'y\n+ 2"}},
    {"multi-line literal",
     "INSERT INTO T VALUES ('linha 1;\nlinha 2');",
     {"INSERT INTO T VALUES ('linha 1;\nlinha 2')"}},
    {"SET TERM block",
     "SET TERM ^ ;\nCREATE TRIGGER TR FOR X BEFORE INSERT AS\nBEGIN\n  NEW.A = 1;\nEND^\nSET TERM ; "
     "^\nSELECT 1;",
     {"CREATE TRIGGER TR FOR X BEFORE INSERT AS\nBEGIN\n  NEW.A = 1;\nEND", "SELECT 1"}},
    {"SET TERM in lower case, multi-character, no blank before terminator",
     "set term !! ;\nEXECUTE BLOCK AS BEGIN EXIT; END!!\nset term ;!!\nX;",
     {"EXECUTE BLOCK AS BEGIN EXIT; END", "X"}},
    {"new terminator inside a literal",
     "SET TERM ^ ;\nSELECT '^;' FROM R^\nSET TERM ; ^\n",
     {"SELECT '^;' FROM R"}},
    {"dollar-quoted body",
     "CREATE FUNCTION F() RETURNS INT AS $$ SELECT 1; $$ LANGUAGE SQL; SELECT 2;",
     {"CREATE FUNCTION F() RETURNS INT AS $$ SELECT 1; $$ LANGUAGE SQL", "SELECT 2"}},
    {"tagged dollar quote",
     "DO $corpo$ BEGIN PERFORM 1; END $corpo$; X",
     {"DO $corpo$ BEGIN PERFORM 1; END $corpo$", "X"}},
    {"positional parameter is not a dollar quote", "SELECT $1; SELECT 2", {"SELECT $1", "SELECT 2"}},
    {"unterminated literal runs to the end", "SELECT 'abc; def", {"SELECT 'abc; def"}},
    {"CRLF line ends", "SELECT 1;\r\nSELECT 2;\r\n", {"SELECT 1", "SELECT 2"}},
    {"trailing comment after the last statement", "SELECT 1;\n-- fim; acabou\n/* ; */\n", {"SELECT 1"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, SplitScriptTest, ::testing::ValuesIn(kCases));

TEST(ParseScript, GivesTheLineWhereEachStatementStarts)
{
    const auto st =
        parseScript(QStringLiteral("\n\n-- comentário\nSELECT 1;\nSELECT\n  2; /* x */ SELECT 3;"));
    ASSERT_EQ(st.size(), 3u);
    EXPECT_EQ(st[0].line, 4);
    EXPECT_EQ(st[1].line, 5);
    // The inner newline and indentation are kept; only the terminator and the blanks around the
    // statement go.
    EXPECT_EQ(st[1].sql, QStringLiteral("SELECT\n  2"));
    EXPECT_EQ(st[2].line, 6);
}

TEST(ParseScript, SplitsTheErpFixtureIntoItsStatements)
{
    // Every CREATE TABLE of the fixture is one statement and no statement is empty.
    const auto text = QStringLiteral(
        "-- ENTIDADE_001: Clients; release (GravaCfgClientes)\n"
        "CREATE TABLE ENTIDADE_001 (\n    CODCLI VARCHAR(6) NOT NULL,\n    OBS BLOB SUB_TYPE TEXT\n);\n"
        "INSERT INTO ENTIDADE_001 (CODCLI, OBS) VALUES ('00001', 'Cliente desde 2019.\nEntrega; manhã');\n"
        "COMMIT;\n");
    // The INSERT literal spans two lines and holds a semicolon, and the leading comment holds one
    // too. Neither splits anything, which leaves exactly three statements.
    const QStringList st = splitScript(text);
    ASSERT_EQ(st.size(), 3);
    EXPECT_TRUE(st[0].startsWith(QStringLiteral("CREATE TABLE ENTIDADE_001 (")));
    // The statement runs past the semicolon inside the literal to the closing quote and
    // parenthesis.
    EXPECT_TRUE(st[1].endsWith(QStringLiteral("manhã')")));
    EXPECT_EQ(st[2], QStringLiteral("COMMIT"));
}

} // namespace
