/*
 * Checks the named-parameter parser and the parameter list it feeds. parseSql rewrites ":name"
 * placeholders into a driver's native form. It reports each occurrence upper-cased and each
 * distinct name once, in its first spelling, while leaving literals, comments, "::" casts and PSQL
 * bodies alone. codeStart and isPsqlDefinition decide where a statement's code begins and whether
 * it is such a body. Params holds the values by name, matched without regard to case, and rebuild
 * reshapes it to a new list of names.
 */
#include "platform/sql/NamedParams.h"
#include "platform/sql/Params.h"

#include <gtest/gtest.h>

using namespace vz;
using namespace vz::sql;

TEST(NamedParams, PlaceholdersSkipLiteralsCommentsAndCasts)
{
    struct Case {
        const char* sql;
        const char* question; // QuestionMark style
        const char* dollar;   // DollarNumber style
        // Every placeholder in order of appearance, upper-cased, repeats included.
        QStringList occurrences;
        // Distinct names, compared without case, each spelled as it first appears.
        QStringList names;
    };
    // In the "$n" style each occurrence gets its own number, so ":V" twice gives $1 and $2 and the
    // eleventh gives $11. A doubled quote stays inside its literal ('it''s :X'), "- -2" is no
    // comment, and a quoted name such as :"Cód" is reported without its quotes.
    const Case cases[] = {
        {"SELECT * FROM T WHERE A = :A AND B = :b",
         "SELECT * FROM T WHERE A = ? AND B = ?",
         "SELECT * FROM T WHERE A = $1 AND B = $2",
         {"A", "B"},
         {"A", "b"}},
        {"UPDATE T SET X = :V WHERE Y = :V",
         "UPDATE T SET X = ? WHERE Y = ?",
         "UPDATE T SET X = $1 WHERE Y = $2",
         {"V", "V"},
         {"V"}},
        {"SELECT ':A', \":B\" FROM T WHERE C = :C",
         "SELECT ':A', \":B\" FROM T WHERE C = ?",
         "SELECT ':A', \":B\" FROM T WHERE C = $1",
         {"C"},
         {"C"}},
        {"SELECT 'it''s :X' FROM T -- :Y\r\nWHERE Z=:Z /* :W */",
         "SELECT 'it''s :X' FROM T -- :Y\r\nWHERE Z=? /* :W */",
         "SELECT 'it''s :X' FROM T -- :Y\r\nWHERE Z=$1 /* :W */",
         {"Z"},
         {"Z"}},
        {"SELECT x::text, '12:30' FROM t",
         "SELECT x::text, '12:30' FROM t",
         "SELECT x::text, '12:30' FROM t",
         {},
         {}},
        {"INSERT INTO T (A) VALUES (:P_1)",
         "INSERT INTO T (A) VALUES (?)",
         "INSERT INTO T (A) VALUES ($1)",
         {"P_1"},
         {"P_1"}},
        {":A,:B,:C,:D,:E,:F,:G,:H,:I,:J,:K",
         "?,?,?,?,?,?,?,?,?,?,?",
         "$1,$2,$3,$4,$5,$6,$7,$8,$9,$10,$11",
         {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K"},
         {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K"}},
        {"SELECT 'ação:X' || :Descrição, \"Preço\" FROM T WHERE :\"Cód\" = 1 - -2 / 3",
         "SELECT 'ação:X' || ?, \"Preço\" FROM T WHERE ? = 1 - -2 / 3",
         "SELECT 'ação:X' || $1, \"Preço\" FROM T WHERE $2 = 1 - -2 / 3",
         {"DESCRIÇÃO", "CÓD"},
         {"Descrição", "Cód"}},
    };
    for (const Case& c : cases) {
        const ParsedSql q = parseSql(c.sql, {PlaceholderStyle::QuestionMark});
        EXPECT_EQ(q.nativeSql, QString(c.question)) << c.sql;
        EXPECT_EQ(q.occurrences, c.occurrences) << c.sql;
        EXPECT_EQ(q.names, c.names) << c.sql;
        EXPECT_EQ(parseSql(c.sql, {PlaceholderStyle::DollarNumber}).nativeSql, QString(c.dollar)) << c.sql;
        ParseOptions namesOnly;
        // With nativeSql off only the names are gathered, and they must equal those of the full
        // parse.
        namesOnly.nativeSql = false;
        EXPECT_EQ(parseSql(c.sql, namesOnly).names, c.names) << c.sql;
    }
}

TEST(NamedParams, PsqlBodiesKeepTheirVariables)
{
    // The trigger's ":X" is a PSQL variable, not a parameter, so the text comes back unchanged.
    const QString trigger = "CREATE TRIGGER T_BI FOR T BEFORE INSERT AS BEGIN NEW.ID = :X; END";
    EXPECT_TRUE(isPsqlDefinition(trigger));
    EXPECT_EQ(parseSql(trigger).nativeSql, trigger);
    EXPECT_TRUE(isPsqlDefinition("  execute block as declare v int; begin v = :v; end"));
    EXPECT_FALSE(isPsqlDefinition("SELECT * FROM PROCEDURES"));
    // Recognition ignores case and any leading ASCII whitespace, \v and \f included.
    for (const char* psql : {"\r\n\t\v\fRecreate Procedure P AS BEGIN END", "alter function f",
                             "create or alter package p", "Create Procedure P"})
        EXPECT_TRUE(isPsqlDefinition(psql)) << psql;
    // Empty or blank text, plain DDL, EXECUTE PROCEDURE, a keyword inside a line comment with no
    // code after it, and a keyword after a no-break space are all not PSQL.
    for (const char* plain : {"", " \n ", "ALTER TABLE T ADD X INTEGER", "CREATE TABLE T (X INTEGER)",
                              "EXECUTE PROCEDURE P", "-- CREATE TRIGGER", "\u00a0CREATE TRIGGER T"})
        EXPECT_FALSE(isPsqlDefinition(plain)) << plain;
    // An EXECUTE BLOCK takes named parameters in its input list only.
    const ParsedSql b =
        parseSql("EXECUTE BLOCK (A_1 TYPE OF COLUMN T.A = :A_1, B VARCHAR(5) = :b, C NUMERIC(9,2) = :A_1) "
                 "AS DECLARE V INTEGER = 0; BEGIN INSERT INTO T (A, B) VALUES (:A_1, ':x' || :B); END",
                 {PlaceholderStyle::QuestionMark});
    // Only the three defaults before AS become placeholders; the body's :A_1, :B and ':x' stay as
    // written.
    EXPECT_EQ(b.nativeSql,
              "EXECUTE BLOCK (A_1 TYPE OF COLUMN T.A = ?, B VARCHAR(5) = ?, C NUMERIC(9,2) = ?) "
              "AS DECLARE V INTEGER = 0; BEGIN INSERT INTO T (A, B) VALUES (:A_1, ':x' || :B); END");
    EXPECT_EQ(b.occurrences, (QStringList{"A_1", "B", "A_1"}));
    // ":B" and ":b" are one name, kept as "b", its first spelling.
    EXPECT_EQ(b.names, (QStringList{"A_1", "b"}));
}

// A comment before the first word, of either kind, never changes how a statement is read: a PSQL
// body keeps its variables, an EXECUTE BLOCK takes its inputs, a query its parameters.
TEST(NamedParams, ALeadingCommentChangesNothing)
{
    const char* const statements[] = {
        "CREATE OR ALTER PROCEDURE BUSCA (P VARCHAR(10)) RETURNS (NOME VARCHAR(30)) AS BEGIN FOR SELECT "
        "NOME FROM T WHERE NOME LIKE :P INTO :NOME DO SUSPEND; END",
        "EXECUTE BLOCK (A INTEGER = :A) AS DECLARE V INTEGER; BEGIN V = :A; END",
        "recreate trigger T_BI for T before insert as begin new.ID = :X; end",
        "SELECT * FROM T WHERE A = :A AND B LIKE :B",
        "UPDATE T SET A = :A",
    };
    // The second comment holds ";" and ":", and the third mixes both kinds over several lines,
    // with a block comment that itself spans a line break.
    const char* const comments[] = {"-- busca por prefixo\n", "/* busca; por: prefixo */ ",
                                    "  /* um */\r\n-- dois\r\n\t/* tr\nês */\n"};
    for (const char* st : statements) {
        const QString sql = QString::fromUtf8(st);
        const ParsedSql semComentario = parseSql(sql);
        for (const char* c : comments) {
            const QString comentario = QString::fromUtf8(c);
            SCOPED_TRACE((comentario + sql).toStdString());
            // codeStart skips the whole comment prefix, so it returns exactly the prefix length.
            EXPECT_EQ(codeStart(comentario + sql), comentario.size());
            EXPECT_EQ(isPsqlDefinition(comentario + sql), isPsqlDefinition(sql));
            const ParsedSql comComentario = parseSql(comentario + sql);
            // The prefix is copied verbatim, and the rest is rewritten just as it is without it.
            EXPECT_EQ(comComentario.nativeSql, comentario + semComentario.nativeSql);
            EXPECT_EQ(comComentario.occurrences, semComentario.occurrences);
        }
    }
    // Text that is only a comment, or an unclosed block comment, has no code, so codeStart returns
    // its full length: 19 and 10 characters.
    EXPECT_EQ(codeStart(QStringLiteral("-- só um comentário")), 19);
    EXPECT_EQ(codeStart(QStringLiteral("/* sem fim")), 10);
    EXPECT_EQ(codeStart(QStringLiteral("SELECT 1")), 0);
}

TEST(NamedParams, MacrosAreFoundAndExpanded)
{
    ParseOptions o;
    // Macros are looked for only when this option is set.
    o.macros = true;
    // "&NOT" lies inside a literal, so it is not reported as a macro.
    const ParsedSql q = parseSql("SELECT * FROM T WHERE A IN (&LISTA) AND B = :COD AND C = '&NOT'", o);
    EXPECT_EQ(q.macros, QStringList{"LISTA"});
    EXPECT_EQ(q.names, QStringList{"COD"});
    // Macro names are matched without case ("lista" fills &LISTA), and the copy inside quotes is
    // not expanded.
    EXPECT_EQ(expandMacros("A IN (&LISTA) AND '&LISTA'", {{"lista", "'1','2'"}}),
              "A IN ('1','2') AND '&LISTA'");
}

// Long lists (multi-row statements) are found by name as short ones, also after they change.
TEST(Params, LongListsFindEveryNameIgnoringCase)
{
    QStringList nomes;
    for (int i = 1; i <= 40; ++i) nomes << QString("Col_%1").arg(i);
    Params ps;
    // rebuild creates one entry per name, in the order given.
    ps.rebuild(nomes);
    for (int i = 1; i <= 40; ++i) ps.byName(QString("COL_%1").arg(i)).setAsInteger(i);
    for (int i = 1; i <= 40; ++i) EXPECT_EQ(ps.byName(QString("col_%1").arg(i)).asInteger(), i);
    // find returns null for an absent name, where byName throws.
    EXPECT_EQ(ps.find("COL_41"), nullptr);
    ps.add("Extra").setAsString("x");
    EXPECT_EQ(ps.byName("EXTRA").asString(), "x");
    EXPECT_EQ(ps.count(), 41);
    nomes.removeFirst();
    ps.rebuild(nomes);
    // rebuild drops every entry not named in the new list, including the one added by add.
    EXPECT_EQ(ps.find("Col_1"), nullptr);
    EXPECT_EQ(ps.find("EXTRA"), nullptr);
    EXPECT_EQ(ps.byName("col_40").asInteger(), 40);
    // A copy is independent: setting 99 in it leaves the original's value at 2.
    Params copia = ps;
    copia.byName("COL_2").setAsInteger(99);
    EXPECT_EQ(ps.byName("COL_2").asInteger(), 2);
    EXPECT_EQ(copia.byName("COL_2").asInteger(), 99);
    ps.clear();
    EXPECT_EQ(ps.find("COL_2"), nullptr);
}

TEST(Params, RebuildKeepsValuesOfNamesThatStay)
{
    Params ps;
    ps.rebuild({"A", "B"});
    ps.byName("a").setAsInteger(7);
    ps.byName("B").setAsString("x");
    // A leaves, B keeps "x" and C comes in null.
    ps.rebuild({"B", "C"});
    EXPECT_EQ(ps.count(), 2);
    EXPECT_EQ(ps.byName("B").asString(), "x");
    EXPECT_TRUE(ps.byName("C").isNull());
    EXPECT_THROW(ps.byName("A"), EDatabaseError);
    // The array size applies to every parameter, as B's size shows.
    ps.setArraySize(3);
    ps.byName("C").setValueAt(2, Value(5));
    EXPECT_EQ(ps.byName("C").valueAt(2).toInt(), 5);
    EXPECT_EQ(ps.byName("B").arraySize(), 3);
}

TEST(Params, LongListsFindNamesIgnoringCaseAfterEveryChange)
{
    // A multi-row INSERT binds hundreds of names: the search must stay exact after each change.
    QStringList nomes;
    for (int r = 1; r <= 20; ++r) nomes << QStringLiteral("Qtde_%1").arg(r);
    Params ps;
    ps.rebuild(nomes);
    ps.byName("QTDE_7").setAsInteger(7);
    EXPECT_EQ(ps.byName("qtde_7").asInteger(), 7);
    EXPECT_EQ(ps.find("QTDE_21"), nullptr);

    ps.add("Preco_1").setAsInteger(3);
    EXPECT_EQ(ps.byName("PRECO_1").asInteger(), 3);
    // The first ten names leave, and Qtde_11 becomes the first entry, as the address comparison
    // checks.
    ps.rebuild(nomes.mid(10));
    EXPECT_EQ(ps.find("QTDE_7"), nullptr);
    EXPECT_EQ(ps.find("PRECO_1"), nullptr);
    EXPECT_EQ(&ps.byName("qtde_11"), &ps.at(0));
    ps.clear();
    EXPECT_EQ(ps.find("QTDE_11"), nullptr);

    // Names beyond ASCII compare as before: case-insensitive, accents kept.
    nomes << QStringLiteral("Ação") << QString(QChar(0x212A)); // KELVIN SIGN folds to "k"
    ps.rebuild(nomes);
    ps.byName("AÇÃO").setAsInteger(1);
    EXPECT_EQ(ps.byName("ação").asInteger(), 1);
    // Case folding keeps accents, so "ACAO" is a different name from "Ação".
    EXPECT_EQ(ps.find("ACAO"), nullptr);
    // U+212A case-folds to "k", so "k" finds the last entry.
    EXPECT_EQ(ps.find("k"), &ps.at(int(nomes.size()) - 1));
}
