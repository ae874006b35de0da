// The translator's rewrites as text, one table of cases per server.
#include "dbaccess/SqlTranslator.h"
#include "platform/text/Exceptions.h"

#include <gtest/gtest.h>

#include <ostream>

// Readable QString values in failure messages.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

#include <QMap>

using namespace vz::dbaccess;

namespace {

// One row of a runTable table: input is translated with clienteColumns and must equal expected
// exactly, or, when expected is null, be refused with a message that carries refused.
struct Case {
    const char* input;
    const char* expected;          // nullptr: refused
    const char* refused = nullptr; // the name the refusal must carry
};

// A refusal message is this head, then the function name exactly as written in the statement
// (udf_copy stays lower-case, and of UDF_FOO and UDF_BAR the first one), then the tail.
const QString kRefusalHead = QString::fromUtf8("Função não reconhecida.\r\n\r\n");
const QString kRefusalTail = QString::fromUtf8("\r\n\r\nImpossível continuar.");

// Tables not in the map get an empty list from QMap::value, the same as VAZIA; PEDIDO's padded "
// CLIENTE " comes out as P.CLIENTE in the Oracle expectations.
QStringList clienteColumns(const QString& table)
{
    static const QMap<QString, QStringList> cols = {
        {"CLIENTE", {"CODIGO", "NOME"}},
        {"PEDIDO", {"NUMERO", " CLIENTE ", "DATA"}},
        {"VAZIA", {}},
    };
    return cols.value(table);
}

void runTable(const char* driver, const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        const QString in = QString::fromUtf8(c.input);
        SCOPED_TRACE(std::string(driver) + ": " + c.input);
        // The match is exact, doubled spaces and line ends included, since several rewrites leave
        // extra blanks where text was removed.
        if (c.expected) {
            EXPECT_EQ(TranslateSQL(in, driver, clienteColumns), QString::fromUtf8(c.expected));
        } else {
            try {
                // Refusal cases must throw; a normal return is a failure.
                TranslateSQL(in, driver, clienteColumns);
                ADD_FAILURE() << "not refused";
            } catch (const vz::EDatabaseError&) {
                ADD_FAILURE() << "refused as a database error";
            } catch (const vz::Exception& e) {
                // The whole message is compared, so both the name and the fixed head and tail must
                // match.
                EXPECT_EQ(e.message(), kRefusalHead + QString::fromUtf8(c.refused) + kRefusalTail);
            }
        }
    }
}

} // namespace

TEST(TranslatorText, Firebird)
{
    // UDF_MINUTESBETWEEN(a, b) becomes a DATEDIFF from b to a in milliseconds, divided by 60000,
    // truncated and made absolute; with one argument it is refused. UDF_NVL, UDF_DAYNAME and
    // udf_copy are refused on this server though the other two accept them. LIST[e, s, o] becomes
    // LIST(e, s) without its ordering, HORA[x, flag] becomes x with any TIMESTAMP keyword dropped,
    // and FIRST[(select), mode, n] becomes SELECT FIRST n, dropping an 'E' alias.
    runTable(
        "FB",
        {
            // No pseudo-function, nothing Firebird does not read itself: unchanged.
            {"SELECT COALESCE(A, '') AS X, CURRENT_DATE FROM T WHERE D = '03/05/2024' AND B = ''\r\n",
             "SELECT COALESCE(A, '') AS X, CURRENT_DATE FROM T WHERE D = '03/05/2024' AND B = ''\r\n"},
            {"SELECT NOME FROM CLIENTE ORDER BY NOME DESCENDING, COD descending",
             "SELECT NOME FROM CLIENTE ORDER BY NOME DESC, COD DESC"},
            {"SELECT UDF_LEN(NOME) FROM CLIENTE", "SELECT CHAR_LENGTH(NOME) FROM CLIENTE"},
            {"SELECT udf_trim(A), UDF_Replace(A,'x','y'), UDF_DAY(D), UDF_MONTH(D), UDF_YEAR(D), "
             "UDF_TRUNC(V), "
             "UDF_UPPER(A), UDF_STRIP(A,'.',''), UDF_ROUNDDEC(V,2) FROM T",
             "SELECT TRIM(A), REPLACE(A,'x','y'), EXTRACT(DAY FROM D), EXTRACT(MONTH FROM D), EXTRACT(YEAR "
             "FROM D), "
             "TRUNC(V), UPPER(A), REPLACE(A,'.',''), ROUND(V,2) FROM T"},
            {"SELECT UDF_HOUR(H), udf_hour(H2), UDF_MINUTE(H) FROM T",
             "SELECT EXTRACT(HOUR FROM H), EXTRACT(HOUR FROM H2), EXTRACT(MINUTE FROM H) FROM T"},
            {"SELECT UDF_MINUTESBETWEEN(A.FIM, A.INICIO), UDF_MINUTESBETWEEN(B, C) FROM T A",
             "SELECT ABS(TRUNC(DATEDIFF(MILLISECOND FROM  A.INICIO TO A.FIM) / 60000)), "
             "ABS(TRUNC(DATEDIFF(MILLISECOND FROM  C TO B) / 60000)) FROM T A"},
            {"SELECT UDF_NVL(SUM(VALOR)) FROM T", nullptr, "UDF_NVL"},
            {"SELECT UDF_DAYNAME(D) FROM T", nullptr, "UDF_DAYNAME"},
            {"SELECT udf_copy(NOME, 1, 3) FROM T", nullptr, "udf_copy"},
            {"SELECT UDF_FOO(X), UDF_BAR(Y) FROM T", nullptr, "UDF_FOO"},
            {"SELECT UDF_MINUTESBETWEEN(A) FROM T", nullptr, "UDF_MINUTESBETWEEN"},
            {"SELECT POSITION('-' IN CODIGO), SUBSTRING(NOME FROM 1 FOR 10), ASCII_CHAR(13) FROM T",
             "SELECT POSITION('-' IN CODIGO), SUBSTRING(NOME FROM 1 FOR 10), ASCII_CHAR(13) FROM T"},
            {"SELECT LIST[NOME, ', ', NOME] FROM T GROUP BY A", "SELECT LIST(NOME, ', ') FROM T GROUP BY A"},
            {"SELECT LIST[DISTINCT COALESCE(A, B), ';', A] FROM T",
             "SELECT LIST(DISTINCT COALESCE(A, B), ';') FROM T"},
            {"SELECT HORA[TIMESTAMP '10:30:00', False], HORA[H, True], HORA[H, 1] FROM T",
             "SELECT '10:30:00', H, H FROM T"},
            {"SELECT WEEK_NUMBER[ DATA ] FROM T", "SELECT EXTRACT(WEEK FROM DATA) FROM T"},
            {"FIRST[(SELECT NOME FROM CLIENTE ORDER BY NOME), 'I', 1]",
             "SELECT FIRST 1  NOME FROM CLIENTE ORDER BY NOME"},
            {"FIRST[(SELECT A FROM T) X, 'E', 5]", "SELECT FIRST 5  A FROM T"},
            {"SELECT UDF_DAYSBETWEEN(A.DT1, A.DT2), UDF_DAYSPAN('03/05/2024', A.DT) FROM T A",
             "SELECT ABS(CAST(A.DT1- A.DT2 AS INTEGER)), ABS(CAST(CAST('03/05/2024' AS DATE)- A.DT AS "
             "INTEGER)) FROM T A"},
            {"SELECT UDF_WEEKDAY(A.DATA), UDF_WEEKDAY('03/05/2024') FROM T A",
             "SELECT EXTRACT(WEEKDAY FROM A.DATA), EXTRACT(WEEKDAY FROM CAST('03/05/2024' AS DATE)) FROM T "
             "A"},
            {"SELECT VZ_BLOB(P.OBS), dbms_lob.substr(P.OBS2) FROM P", "SELECT P.OBS, P.OBS2 FROM P"},
            // Lower-case bracketed forms are not part of the dialect; malformed ones are left to the server.
            {"SELECT list[NOME, ', ', NOME], first[(SELECT 1 FROM T), 'I', 1] FROM T",
             "SELECT list[NOME, ', ', NOME], first[(SELECT 1 FROM T), 'I', 1] FROM T"},
            {"SELECT LIST[NOME FROM T", "SELECT LIST[NOME FROM T"},
            {"SELECT LIST[NOME] FROM T", "SELECT LIST[NOME] FROM T"},
        });
}

// A LIKE pattern bound as a parameter gets a type of its own on Firebird (which would otherwise
// give it the column's length); what is typed already, literals, comments and other servers stay.
TEST(TranslatorText, BoundLikePatternsAreTypedOnFirebird)
{
    // A bound parameter right after LIKE, also inside UPPER(...), is wrapped in a cast; the one
    // after ESCAPE and those outside LIKE (:B, :X) are not. Unchanged: a parameter already in a
    // CAST of either letter case, ':P' as a literal, LIKE inside comments, a pattern followed by
    // COLLATE, a subquery pattern, words that merely contain LIKE, and a trigger body.
    const std::vector<Case> firebird = {
        {"SELECT * FROM T WHERE A LIKE :P", "SELECT * FROM T WHERE A LIKE CAST(:P AS VARCHAR(8191))"},
        {"SELECT * FROM T WHERE UPPER(A) like upper(:Padrao) AND B = :B ORDER BY A",
         "SELECT * FROM T WHERE UPPER(A) like upper(CAST(:Padrao AS VARCHAR(8191))) AND B = :B ORDER BY A"},
        {"WHERE (UPPER(A) LIKE UPPER(:W1_FIM)) OR\r\n (A NOT LIKE :W1_INI)\r\nAND C IN (:X)",
         "WHERE (UPPER(A) LIKE UPPER(CAST(:W1_FIM AS VARCHAR(8191)))) OR\r\n (A NOT LIKE CAST(:W1_INI AS "
         "VARCHAR(8191)))\r\nAND C IN (:X)"},
        {"WHERE A LIKE '%' || :P || '%' ESCAPE :E, B LIKE :Q",
         "WHERE A LIKE '%' || CAST(:P AS VARCHAR(8191)) || '%' ESCAPE :E, B LIKE CAST(:Q AS VARCHAR(8191))"},
        {"WHERE A LIKE CAST(:P AS VARCHAR(10)) AND B LIKE cast ( :Q AS VARCHAR(3))",
         "WHERE A LIKE CAST(:P AS VARCHAR(10)) AND B LIKE cast ( :Q AS VARCHAR(3))"},
        {"WHERE A LIKE ':P' AND B LIKE C AND D LIKE 'x%' -- LIKE :Q\r\n/* LIKE :R */",
         "WHERE A LIKE ':P' AND B LIKE C AND D LIKE 'x%' -- LIKE :Q\r\n/* LIKE :R */"},
        {"WHERE A LIKE :P COLLATE PT_BR", "WHERE A LIKE :P COLLATE PT_BR"},
        {"WHERE A LIKE (SELECT B FROM T WHERE C = :C)", "WHERE A LIKE (SELECT B FROM T WHERE C = :C)"},
        {"SELECT UNLIKE, LIKED FROM T WHERE X = :P", "SELECT UNLIKE, LIKED FROM T WHERE X = :P"},
        {"CREATE TRIGGER TG FOR T BEFORE INSERT AS BEGIN IF (NEW.A LIKE :V) THEN EXIT; END",
         "CREATE TRIGGER TG FOR T BEFORE INSERT AS BEGIN IF (NEW.A LIKE :V) THEN EXIT; END"},
    };
    runTable("FB", firebird);
    // PostgreSQL and Oracle leave the same two statements as written.
    for (const char* driver : {"PG", "Ora"}) {
        SCOPED_TRACE(driver);
        for (const char* sql :
             {"SELECT * FROM T WHERE A LIKE :P", "SELECT * FROM T WHERE UPPER(A) LIKE UPPER(:P)"})
            EXPECT_EQ(TranslateSQL(QString::fromUtf8(sql), driver), QString::fromUtf8(sql));
    }
}

// A comment before the first word, of either kind, never changes the translation: a PSQL body
// keeps its LIKE variables as written, a query's LIKE pattern is typed, a FIRST form keeps its select.
TEST(TranslatorText, ALeadingCommentChangesNothing)
{
    // Two procedure-language bodies, a plain query and a statement holding a FIRST form; each is
    // translated bare once and then with each comment in front.
    const char* const statements[] = {
        "CREATE OR ALTER PROCEDURE BUSCA (P VARCHAR(10)) RETURNS (NOME VARCHAR(30)) AS\nBEGIN\n  FOR SELECT "
        "NOME FROM CLIENTE WHERE NOME LIKE :P INTO :NOME DO SUSPEND;\nEND",
        "EXECUTE BLOCK (P VARCHAR(10) = :P) RETURNS (N INTEGER) AS BEGIN SELECT COUNT(*) FROM T WHERE A "
        "LIKE :P INTO :N; SUSPEND; END",
        "SELECT * FROM T WHERE A LIKE :P",
        "SELECT A FROM T WHERE B = FIRST[(SELECT B FROM U ORDER BY B), 'I', 1]",
    };
    // A line comment, a block comment, and both kinds over CRLF; the line comments end in a
    // newline so the statement starts on the next line.
    const char* const comments[] = {"-- busca por prefixo\n", "/* busca por prefixo */ ",
                                    "/* a */\r\n-- b\r\n"};
    for (const char* driver : {"FB", "PG", "Ora"}) {
        for (const char* st : statements) {
            const QString sql = QString::fromUtf8(st);
            // The bare translation is the reference: with a comment in front, the output must be
            // that same comment followed by it, byte for byte, on every driver.
            const QString semComentario = TranslateSQL(sql, driver);
            for (const char* c : comments) {
                const QString comentario = QString::fromUtf8(c);
                SCOPED_TRACE(std::string(driver) + ": " + (comentario + sql).toStdString());
                EXPECT_EQ(TranslateSQL(comentario + sql, driver), comentario + semComentario);
            }
        }
    }
    // Inside the FIRST form: the comment before its select stays before it.
    EXPECT_EQ(TranslateSQL("FIRST[(-- o menor\nSELECT B FROM U ORDER BY B), 'I', 1]", "FB"),
              "-- o menor\nSELECT FIRST 1  B FROM U ORDER BY B");
}

// Texts without quotes or brackets whose only rewrite is a word written in small or mixed letters.
TEST(TranslatorText, WordsOfTheRewritesAreFoundInAnyLetterCase)
{
    // On PostgreSQL, mixed-case DESCENDING, UDF_LEN, POSITION (with a blank before the
    // parenthesis), SUBSTRING, ASCII_CHAR and DBMS_LOB.SUBSTR are all rewritten; the replacement
    // comes in its own fixed letters while the rest of the text keeps the letters it had.
    runTable("PG", {
                       {"select nome from cliente order by nome Descending",
                        "select nome from cliente order by nome DESC"},
                       {"select Udf_Len(nome) from t", "select CHAR_LENGTH(nome) from t"},
                       {"select position (a in b) from t", "select POSITION(a IN b) from t"},
                       {"select Substring(nome from 2 for 3) from t", "select SUBSTR(nome,2,3) from t"},
                       {"select Ascii_Char(13) from t", "select CHR(13) from t"},
                       {"select Dbms_Lob.Substr(p.obs) from p", "select p.obs from p"},
                   });
    // On Firebird a mixed-case LIKE before a parameter still gets the cast, and a lower-case
    // udf_year still becomes EXTRACT.
    runTable("FB", {
                       {"select a from t where a Like :p",
                        "select a from t where a Like CAST(:p AS VARCHAR(8191))"},
                       {"select udf_year(d) from t", "select EXTRACT(YEAR FROM d) from t"},
                   });
}

// UDF_NVL(x) becomes COALESCE(x,0), udf_copy becomes SUBSTR, POSITION(a, b) gains IN, and
// SUBSTRING(x FROM f FOR n) becomes SUBSTR(x,f,n), nested ones too, while SUBSTRING with only FROM
// stays. Dates lose zero padding: '03/05/2024' gives '2024-3-5' and '12/31/2024 08:05:09' gives
// '2024-12-31 8:5:9', even with a leading space inside the quotes. A second UDF_NVL or UDF_HOUR in
// one statement is refused with that name.
TEST(TranslatorText, PostgreSQL)
{
    // FIRST with 'I' appends LIMIT n after the select's ORDER BY, with its line breaks turned into
    // spaces; with 'E' the select plus LIMIT is wrapped in SELECT * FROM (...) and its alias.
    // UDF_WEEKDAY becomes TO_CHAR 'D' minus 1, so Sunday is 0, and UDF_HOUR, UDF_MINUTE and
    // UDF_DAYNAME become TO_CHAR with HH24, MI and DAY.
    runTable(
        "PG",
        {
            {"SELECT COALESCE(A, '') AS X, CURRENT_DATE FROM T WHERE B = ''\r\n",
             "SELECT COALESCE(A, '') AS X, CURRENT_DATE FROM T WHERE B = ''\r\n"},
            {"SELECT NOME FROM CLIENTE ORDER BY NOME DESCENDING",
             "SELECT NOME FROM CLIENTE ORDER BY NOME DESC"},
            {"SELECT UDF_LEN(NOME), UDF_YEAR(D) FROM CLIENTE",
             "SELECT CHAR_LENGTH(NOME), EXTRACT(YEAR FROM D) FROM CLIENTE"},
            {"SELECT UDF_NVL(SUM(VALOR)) FROM T", "SELECT COALESCE(SUM(VALOR),0) FROM T"},
            {"SELECT UDF_NVL(A), UDF_NVL(B) FROM T", nullptr, "UDF_NVL"},
            {"SELECT udf_copy(NOME, 1, 3), UDF_COPY(X, 2, 1) FROM T",
             "SELECT SUBSTR(NOME, 1, 3), SUBSTR(X, 2, 1) FROM T"},
            {"SELECT POSITION('-', CODIGO) FROM T", "SELECT POSITION('-' IN  CODIGO) FROM T"},
            {"SELECT POSITION('-' IN CODIGO), NOME FROM T", "SELECT POSITION('-' IN CODIGO), NOME FROM T"},
            {"SELECT position ('-' in CODIGO) FROM T", "SELECT POSITION('-' IN CODIGO) FROM T"},
            {"SELECT POSITION(',' IN NOME), POSITION('x', COALESCE(A, B)) FROM T",
             "SELECT POSITION(',' IN NOME), POSITION('x' IN  COALESCE(A, B)) FROM T"},
            {"SELECT SUBSTRING(NOME FROM 1 FOR 10), substring(nome from 2 for 3) FROM T",
             "SELECT SUBSTR(NOME,1,10), SUBSTR(nome,2,3) FROM T"},
            {"SELECT SUBSTRING(SUBSTRING(NOME FROM 1 FOR 5) FROM 2 FOR 2) FROM T",
             "SELECT SUBSTR(SUBSTR(NOME,1,5),2,2) FROM T"},
            {"SELECT SUBSTRING(NOME FROM 2), SUBSTRING_X(A) FROM T",
             "SELECT SUBSTRING(NOME FROM 2), SUBSTRING_X(A) FROM T"},
            {"SELECT ASCII_CHAR(13) || ascii_char(10) FROM T", "SELECT CHR(13) || CHR(10) FROM T"},
            {"SELECT UDF_MINUTESBETWEEN(A.FIM, A.INICIO) FROM T A",
             "SELECT ABS(TRUNC(EXTRACT(EPOCH FROM A.FIM -  A.INICIO) / 60))  FROM T A"},
            {"SELECT UDF_HOUR(H), UDF_MINUTE(H), UDF_DAYNAME(D) FROM T",
             "SELECT (TO_CHAR((H),'HH24')), (TO_CHAR((H),'MI')), (TO_CHAR((D),'DAY')) FROM T"},
            {"SELECT UDF_HOUR(H), UDF_HOUR(H2) FROM T", nullptr, "UDF_HOUR"},
            {"SELECT LIST[NOME, ', ', NOME] FROM T", "SELECT STRING_AGG(NOME, ', ') FROM T"},
            {"SELECT WEEK_NUMBER[DATA] FROM T", "SELECT TO_CHAR(DATA,'IW') FROM T"},
            {"SELECT HORA[TIMESTAMP '10:30:00', False] FROM T", "SELECT TIMESTAMP '10:30:00' FROM T"},
            {"FIRST[(SELECT A FROM T) X, 'E', 5]", "SELECT * FROM (SELECT A FROM T LIMIT 5) X"},
            {"FIRST[(SELECT NOME FROM CLIENTE ORDER BY NOME), 'I', 1]",
             "SELECT NOME FROM CLIENTE  ORDER BY NOME LIMIT 1"},
            {"FIRST[(SELECT A FROM T), 'I', 3]", "SELECT A FROM T LIMIT 3"},
            {"FIRST[(SELECT A\r\nFROM T\r\nWHERE B = 1 ORDER BY A), 'I', 2]",
             "SELECT A  FROM T   WHERE  B = 1 ORDER BY A LIMIT 2"},
            // The mode is read after the select: an 'E' inside it does not count.
            {"FIRST[(SELECT A FROM T WHERE K = 'E'), 'I', 2]", "SELECT A FROM T  WHERE  K = 'E' LIMIT 2"},
            {"SELECT * FROM T WHERE D = '03/05/2024' OR H = '12/31/2024 08:05:09' OR X = ' 01/02/2024'",
             "SELECT * FROM T WHERE D = '2024-3-5' OR H = '2024-12-31 8:5:9' OR X = ' 2024-1-2'"},
            {"SELECT UDF_DAYSBETWEEN(A.DT1, A.DT2), UDF_DAYSPAN('03/05/2024', '01/01/2024') FROM T A",
             "SELECT ABS(CAST(A.DT1- A.DT2 AS INTEGER)), "
             "ABS(CAST(CAST('2024-3-5' AS DATE)- CAST('2024-1-1' AS DATE) AS INTEGER)) FROM T A"},
            {"SELECT UDF_WEEKDAY(A.DATA) FROM T A",
             "SELECT CAST(TO_CHAR(A.DATA, 'D') AS INTEGER)-1 FROM T A"},
            {"SELECT VZ_BLOB(P.OBS) AS OBS FROM P", "SELECT P.OBS AS OBS FROM P"},
            {"SELECT UDF_FOO (X) FROM T", nullptr, "UDF_FOO"},
        });
}

// CURRENT_DATE becomes sysdate, CURRENT_TIME current_timestamp, COALESCE nvl with any number of
// arguments, and both POSITION forms INSTR(b,a). LIST builds XMLAGG inside two REGEXP_REPLACE
// calls whose patterns carry the separator. FIRST puts ROWNUM <= n into the select's WHERE, before
// an ORDER BY or GROUP BY, joined with AND to an existing condition. A second UDF_NVL or
// UDF_MINUTE is refused with that name. Dates swap day and month: '03/05/2024' gives '05/03/2024';
// a literal that is not a valid full date, or has text before it, stays as written.
TEST(TranslatorText, Oracle)
{
    // An empty literal compared with = in a condition becomes IS NULL, and with <>, != or >= it
    // becomes IS NOT NULL; after SET it stays, so a statement without WHERE is unchanged, and a
    // rewritten statement loses its trailing CRLF. AS is dropped after ")" outside CAST. DISTINCT
    // alias.* is expanded from the lister, keeping the alias as written for the first column and
    // upper-case for the rest; a select without DISTINCT, an unknown alias, a table with no listed
    // columns or a word holding ")" stays.
    runTable(
        "Ora",
        {
            {"SELECT NOME FROM CLIENTE ORDER BY NOME DESCENDING",
             "SELECT NOME FROM CLIENTE ORDER BY NOME DESC"},
            {"SELECT UDF_LEN(NOME) FROM CLIENTE", "SELECT length(NOME) FROM CLIENTE"},
            {"SELECT current_date, CURRENT_TIMESTAMP, Current_Time, COALESCE(A, B, C) FROM T",
             "SELECT sysdate, current_timestamp, current_timestamp, nvl(A, B, C) FROM T"},
            {"SELECT UDF_NVL(SUM(VALOR)) FROM T", "SELECT NVL(SUM(VALOR),0) FROM T"},
            {"SELECT UDF_NVL(A), UDF_NVL(B) FROM T", nullptr, "UDF_NVL"},
            {"SELECT udf_copy(NOME,1,3) FROM T", "SELECT substr(NOME,1,3) FROM T"},
            {"SELECT UDF_HOUR(H), UDF_MINUTE(H), UDF_DAYNAME(D) FROM T",
             "SELECT (TO_CHAR((H),'HH24')), (TO_CHAR((H),'MI')), (TO_CHAR((D),'DAY')) FROM T"},
            {"SELECT UDF_MINUTE(H), UDF_MINUTE(H2) FROM T", nullptr, "UDF_MINUTE"},
            {"SELECT POSITION('-' IN CODIGO), POSITION ('-', CODIGO) FROM T",
             "SELECT INSTR(CODIGO,'-'), INSTR( CODIGO,'-') FROM T"},
            {"SELECT POSITION(',' IN TRIM(NOME)) FROM T", "SELECT INSTR(TRIM(NOME),',') FROM T"},
            {"SELECT SUBSTRING(NOME FROM 1 FOR 10), ASCII_CHAR(13) FROM T",
             "SELECT SUBSTR(NOME,1,10), CHR(13) FROM T"},
            {"SELECT UDF_MINUTESBETWEEN(A.FIM, A.INICIO) FROM T A",
             "SELECT ABS(TRUNC((CAST(A.FIM AS DATE)-CAST( A.INICIO AS DATE))*1440)) FROM T A"},
            {"SELECT LIST[NOME, ', ', NOME] FROM T",
             "SELECT REGEXP_REPLACE( REGEXP_REPLACE( XMLAGG(XMLELEMENT(E,NOME,', ').EXTRACT('//text()') "
             "ORDER BY  NOME)"
             ".GETCLOBVAL() ,'([^, ]+)(, \\1)*(, |$)', '\\1\\3') ,'(, , )','')  FROM T"},
            {"SELECT LIST[DISTINCT NOME, ';', NOME DESC] FROM T",
             "SELECT REGEXP_REPLACE( REGEXP_REPLACE( XMLAGG(XMLELEMENT(E, NOME,';').EXTRACT('//text()') "
             "ORDER BY  NOME DESC)"
             ".GETCLOBVAL() ,'([^;]+)(;\\1)*(;|$)', '\\1\\3') ,'(;;)','')  FROM T"},
            {"SELECT WEEK_NUMBER[DATA] FROM T", "SELECT TO_CHAR(DATA,'IW') FROM T"},
            {"FIRST[(SELECT A FROM T) X, 'E', 5]", "SELECT * FROM (SELECT A FROM T) WHERE ROWNUM <= 5"},
            {"FIRST[(SELECT NOME FROM CLIENTE ORDER BY NOME), 'I', 1]",
             "SELECT NOME FROM CLIENTE  WHERE  ROWNUM <= 1 ORDER BY NOME"},
            {"FIRST[(SELECT A FROM T GROUP BY A), 'I', 1]", "SELECT A FROM T  WHERE  ROWNUM <= 1 GROUP BY A"},
            {"FIRST[(SELECT A FROM T), 'I', 3]", "SELECT A FROM T WHERE ROWNUM <= 3"},
            {"FIRST[(SELECT A FROM T WHERE B = 1), 'I', 2]", "SELECT A FROM T WHERE ROWNUM <= 2 AND  B = 1"},
            // Date literals: each literal once, where it stands.
            {"SELECT * FROM T WHERE D = '03/05/2024' OR H = '12/31/2024 08:05:09'",
             "SELECT * FROM T WHERE D = '05/03/2024' OR H = '31/12/2024 8:5:9'"},
            {"SELECT * FROM T WHERE D IN ('01/02/2024', '02/01/2024')",
             "SELECT * FROM T WHERE D IN ('02/01/2024', '01/02/2024')"},
            {"SELECT * FROM T WHERE D IN ('02/30/2024', '13/01/2024', 'ab/cd/efgh', '01/01/2024 25:00:00', "
             "'01/01/2024 24:00:00', '1/5/2024')",
             "SELECT * FROM T WHERE D IN ('02/30/2024', '13/01/2024', 'ab/cd/efgh', '01/01/2024 25:00:00', "
             "'01/01/2024 24:0:0', '1/5/2024')"},
            {"SELECT * FROM T WHERE OBS = 'Pedido de 03/05/2024' OR D = '03/05/2024'",
             "SELECT * FROM T WHERE OBS = 'Pedido de 03/05/2024' OR D = '05/03/2024'"},
            {"SELECT UDF_DAYSBETWEEN(A.DT1, A.DT2) FROM T A",
             "SELECT ABS(CAST(A.DT1- A.DT2 AS INTEGER)) FROM T A"},
            {"SELECT UDF_WEEKDAY(A.DATA) FROM T A",
             "SELECT CAST(TO_CHAR(A.DATA, 'D') AS INTEGER)-1 FROM T A"},
            {"SELECT VZ_BLOB(P.OBS), dbms_lob.substr(P.OBS2) FROM P",
             "SELECT dbms_lob.substr(P.OBS) , dbms_lob.substr(P.OBS2)  FROM P"},
            // Empty-string tests.
            {"SELECT * FROM T WHERE NOME = '' AND X=''",
             "SELECT * FROM T WHERE NOME  IS NULL  AND X IS NULL "},
            {"SELECT * FROM T WHERE NOME <> '' AND X<>'' AND Y >= '' AND Z != ''",
             "SELECT * FROM T WHERE NOME  IS NOT NULL  AND X IS NOT NULL  AND Y  IS NOT NULL  AND Z  IS NOT "
             "NULL "},
            {"UPDATE T SET OBS = '' WHERE COD = ''\r\n", "UPDATE T SET OBS = '' WHERE COD  IS NULL "},
            {"UPDATE T SET OBS = ''\r\n", "UPDATE T SET OBS = ''\r\n"},
            {"DELETE FROM T WHERE COD = ''\r\n", "DELETE FROM T WHERE COD  IS NULL "},
            {"SELECT * FROM T WHERE A = '''X'''", "SELECT * FROM T WHERE A = '''X'''"},
            // AS: dropped after ")" except before a type name or inside CAST; kept ones keep their letters.
            {"SELECT SUM(VALOR) AS TOTAL, COUNT(*) as Qtd FROM T",
             "SELECT SUM(VALOR)  TOTAL, COUNT(*)  Qtd FROM T"},
            {"SELECT X.A FROM (SELECT A FROM T) AS X", "SELECT X.A FROM (SELECT A FROM T)  X"},
            {"SELECT X.A FROM (SELECT A FROM T) AS\r\nX", "SELECT X.A FROM (SELECT A FROM T) \r\nX"},
            {"SELECT CAST(SUBSTR(X,1,2) AS INTEGER), CAST(X AS DATE), NOME AS N, NOME As M, CASE WHEN A THEN "
             "B END Cs FROM T",
             "SELECT CAST(SUBSTR(X,1,2) AS INTEGER), CAST(X AS DATE), NOME AS N, NOME As M, CASE WHEN A THEN "
             "B END Cs FROM T"},
            {"SELECT CAST(SUM(V) AS NUMBER(15,2)), CAST((A) AS DOUBLE PRECISION) FROM T",
             "SELECT CAST(SUM(V) AS NUMBER(15,2)), CAST((A) AS DOUBLE PRECISION) FROM T"},
            // alias.* in DISTINCT / GROUP BY selects.
            {"SELECT DISTINCT C.* FROM CLIENTE C", "SELECT DISTINCT C.CODIGO, C.NOME  FROM CLIENTE C"},
            {"SELECT C.* FROM CLIENTE C", "SELECT C.* FROM CLIENTE C"},
            {"SELECT DISTINCT c.*,\r\np.* FROM CLIENTE c\r\nJOIN PEDIDO p ON p.CLIENTE = c.CODIGO",
             "SELECT DISTINCT c.CODIGO, C.NOME ,\r\np.NUMERO, P.CLIENTE, P.DATA  FROM CLIENTE c\r\nJOIN "
             "PEDIDO p ON p.CLIENTE = c.CODIGO"},
            {"SELECT DISTINCT C.*, P.* FROM CLIENTE C, PEDIDO P WHERE P.CLIENTE = C.CODIGO",
             "SELECT DISTINCT C.CODIGO, C.NOME , P.NUMERO, P.CLIENTE, P.DATA  FROM CLIENTE C, PEDIDO P WHERE "
             "P.CLIENTE = C.CODIGO"},
            {"SELECT DISTINCT CLIENTE.* FROM CLIENTE WHERE 1 = 1",
             "SELECT DISTINCT CLIENTE.CODIGO, CLIENTE.NOME  FROM CLIENTE WHERE 1 = 1"},
            // Unknown alias, a table without listed columns, or a word holding ")": left as written.
            {"SELECT DISTINCT X.*, V.*, F(A).* FROM CLIENTE C, VAZIA V",
             "SELECT DISTINCT X.*, V.*, F(A).* FROM CLIENTE C, VAZIA V"},
            {"SELECT UDF_FOO(X) FROM T", nullptr, "UDF_FOO"},
        });
}

TEST(TranslatorText, HoraFlagMustBeBoolean)
{
    for (const char* driver : {"FB", "PG", "Ora"}) {
        SCOPED_TRACE(driver);
        // A word other than a boolean as the flag throws EConvertError on every server, not a
        // refusal; the Firebird table shows True, False and 1 accepted.
        EXPECT_THROW(TranslateSQL("SELECT HORA[H, talvez] FROM T", driver), vz::EConvertError);
    }
}

TEST(TranslatorText, AliasListerErrorsReachTheCaller)
{
    // The lister throws for any table, standing for a column lookup that fails.
    const ColumnLister failing = [](const QString&) -> QStringList {
        throw vz::EDatabaseError("Erro VZQuery.Open: tabela inexistente");
    };
    // The lister's exception reaches the caller as it was thrown, not turned into a refusal.
    EXPECT_THROW(TranslateSQL("SELECT DISTINCT C.* FROM CLIENTE C", "Ora", failing), vz::EDatabaseError);
    // Without a lister the column list stays as written.
    EXPECT_EQ(TranslateSQL("SELECT DISTINCT C.* FROM CLIENTE C", "Ora"),
              "SELECT DISTINCT C.* FROM CLIENTE C");
}

TEST(TranslatorText, DictionaryStatementBindsTheTableName)
{
    // The statement binds its table as :TABELA and holds no empty literal, which the Oracle
    // rewrite would otherwise turn into IS NULL.
    const QString sql = ListTableColumnsSql();
    EXPECT_TRUE(sql.contains(":TABELA"));
    EXPECT_FALSE(sql.contains("''"));
    // It passes through the Oracle rewrite untouched (its AS follows a column).
    EXPECT_EQ(TranslateSQL(sql, "Ora"), sql);
    // The text continues an alias already written: the first column has no "A" because the
    // caller's "A." stands before it, as C.* becomes C.CODIGO, C.NOME in the Oracle table; the
    // text ends in a space, and an empty list gives an empty text.
    EXPECT_EQ(ListTableColumnsText({"CODIGO", "NOME"}, "A"), ".CODIGO, A.NOME ");
    EXPECT_EQ(ListTableColumnsText({}, "A"), "");
}

// Malformed and unusual pseudo-functions end, with a text or a refusal, on every server.
TEST(TranslatorText, ArbitraryTokenSoupTerminates)
{
    // Fragments of every rewrite: keywords with and without blanks, unbalanced brackets and
    // quotes, bare pseudo-function openings, date and empty literals, mode letters and a non-ASCII
    // word; ")" is listed twice, so closings are drawn twice as often.
    static const char* tokens[] = {
        "SELECT ",
        "FROM ",
        "WHERE ",
        "UPDATE ",
        "SET ",
        "DELETE ",
        "DISTINCT ",
        "GROUP BY ",
        "ORDER BY ",
        "AS ",
        " AS",
        "CAST(",
        "(",
        ")",
        ")",
        ",",
        ", ",
        "'",
        "''",
        "'03/05/2024'",
        "= ''",
        "<>''",
        "C.*",
        ".*",
        "UDF_",
        "UDF_NVL(",
        "UDF_HOUR(",
        "UDF_MINUTESBETWEEN(",
        "UDF_WEEKDAY(",
        "UDF_DAYSPAN(",
        "udf_copy",
        "POSITION(",
        "POSITION (",
        " IN ",
        "SUBSTRING(",
        " FROM ",
        " FOR ",
        "LIST[",
        "HORA[",
        "WEEK_NUMBER[",
        "FIRST[",
        "]",
        "'E'",
        "'I'",
        "VZ_BLOB(",
        "dbms_lob.substr(",
        "DIFERENCAENTREDATAS",
        "X",
        "1",
        "\r\n",
        "DESCENDING",
        "ASCII_CHAR",
        "True",
        "ção",
    };
    const int count = int(sizeof(tokens) / sizeof(tokens[0]));
    // A fixed seed builds the same 3000 statements on each run, so a failing one can be rebuilt.
    quint32 seed = 12345;
    auto next = [&] {
        // A linear congruential step that wraps modulo 2^32 through unsigned overflow; the shift
        // drops the 8 low bits before they pick a length or a token.
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    const ColumnLister lister = [](const QString&) { return QStringList{"A", "B"}; };
    for (int i = 0; i < 3000; ++i) {
        QString sql;
        // Each statement has 1 to 24 tokens.
        const int n = 1 + int(next() % 24);
        for (int k = 0; k < n; ++k) sql += QString::fromUtf8(tokens[next() % count]);
        for (const char* driver : {"FB", "PG", "Ora"}) {
            try {
                // Only vz::Exception is tolerated; any other exception fails the test, and a
                // translation that never ends keeps it from finishing.
                TranslateSQL(sql, driver, lister);
            } catch (const vz::Exception&) {
                // refusals and conversion errors are fine
            }
        }
    }
    // Reached only when every translation on every driver returned or threw a vz::Exception.
    SUCCEED();
}

// --- Literals and comments ------------------------------------------------------------------------

namespace {

// The quoted literals, quoted names and comments of a statement, in order (an unclosed one runs to
// the end); the empty literal '' is left out, since the Oracle empty-string tests replace it.
QStringList protectedTexts(const QString& s)
{
    QStringList out;
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n) {
        const QChar c = s.at(i);
        qsizetype end = -1;
        // Quoted text: a doubled quote inside is skipped as a pair, so 'it''s' is one literal; k
        // stops on a quote that no other quote follows.
        if (c == '\'' || c == '"') {
            qsizetype k = i + 1;
            while (k < n && !(s.at(k) == c && !(k + 1 < n && s.at(k + 1) == c))) k += s.at(k) == c ? 2 : 1;
            // qMin makes an unclosed literal end at the end of the text.
            end = qMin(k + 1, n);
        } else if (s.mid(i, 2) == "--") {
            // A line comment stops before the CR or LF, which stays outside it.
            qsizetype k = i;
            while (k < n && s.at(k) != '\r' && s.at(k) != '\n') ++k;
            end = k;
        } else if (s.mid(i, 2) == "/*") {
            const qsizetype k = s.indexOf("*/", i + 2);
            end = k < 0 ? n : k + 2;
        }
        if (end < 0) {
            // Any other character is passed one at a time; a comment is taken whole first, so a
            // quote inside it never opens a literal.
            ++i;
            continue;
        }
        const QString text = s.mid(i, end - i);
        if (text != "''") out << text;
        i = end;
    }
    return out;
}

// Each literal and comment of `in` stands in `out` byte for byte, in the same order, but those
// `consumed` by design (a FIRST's mode, a date literal in the server's form), each taken once.
void expectProtectedKept(const QString& in, const QString& out, QStringList consumed)
{
    // from moves past each match, so the texts must appear in the output in order and without
    // overlapping.
    qsizetype from = 0;
    for (const QString& p : protectedTexts(in)) {
        // removeOne takes one occurrence only: with '03/05/2024' consumed once, a second identical
        // literal must still be found.
        if (consumed.removeOne(p)) continue;
        const qsizetype at = out.indexOf(p, from);
        EXPECT_GE(at, 0) << "lost or changed: " << p.toStdString();
        if (at >= 0) from = at + p.size();
    }
}

struct Adversarial {
    const char* input;
    const char* expected;          // nullptr: refused
    const char* refused = nullptr; // the name the refusal must carry
    const char* consumed = "";     // literals the rewrite replaces by design, separated by "|"
};

// Adversarial statements: pseudo-function names, keywords and date-like texts inside literals,
// quoted names and comments, calls whose arguments hold parentheses.
void runAdversarial(const char* driver, const std::vector<Adversarial>& cases)
{
    std::vector<Case> table;
    // The same cases go through runTable first for exact output and refusal checks.
    for (const Adversarial& a : cases) table.push_back({a.input, a.expected, a.refused});
    runTable(driver, table);
    for (const Adversarial& c : cases) {
        // A refused case has no output to search.
        if (!c.expected) continue;
        SCOPED_TRACE(std::string(driver) + ": " + c.input);
        const QString in = QString::fromUtf8(c.input);
        const QStringList consumed = QString::fromUtf8(c.consumed).split('|', Qt::SkipEmptyParts);
        // Example: in the FIRST cases "'I'" is consumed because the mode literal disappears from
        // the output, while every other literal, such as 'WHERE' or ']', must still stand there in
        // order.
        expectProtectedKept(in, TranslateSQL(in, driver, clienteColumns), consumed);
    }
}

} // namespace

TEST(TranslatorLiterals, Firebird)
{
    // Names and keywords inside literals, quoted names and comments stay as written, while the
    // same names outside them are rewritten. UDF_DAYSBETWEEN and UDF_MINUTESBETWEEN split their
    // arguments at a top-level comma only, so COALESCE(A.DT, B.DT) stays whole and the comma in
    // '1,2' separates nothing. VZ_BLOB drops the parenthesis that really closes it, not the one
    // inside 'x)'. A LIST separator or a FIRST select holding quotes, ']' or a line comment keeps
    // them.
    runAdversarial(
        "FB",
        {
            {"SELECT 'UDF_LEN(' AS X, 'DESCENDING', UDF_LEN(NOME) FROM T ORDER BY 1 DESCENDING",
             "SELECT 'UDF_LEN(' AS X, 'DESCENDING', CHAR_LENGTH(NOME) FROM T ORDER BY 1 DESC"},
            {"SELECT \"DESCENDING\", 'it''s UDF_TRIM(' FROM T ORDER BY 1 DESCENDING",
             "SELECT \"DESCENDING\", 'it''s UDF_TRIM(' FROM T ORDER BY 1 DESC"},
            {"SELECT 'UDF_X', 'udf_copy(A, 1, 2)' FROM T -- UDF_Y(\r\n/* UDF_Z */",
             "SELECT 'UDF_X', 'udf_copy(A, 1, 2)' FROM T -- UDF_Y(\r\n/* UDF_Z */"},
            {"SELECT UDF_FOO(A), 'UDF_LEN' FROM T", nullptr, "UDF_FOO"},
            {"SELECT /* UDF_HOUR(X) */ UDF_HOUR(H) -- UDF_MINUTE(Y)\r\nFROM T",
             "SELECT /* UDF_HOUR(X) */ EXTRACT(HOUR FROM H) -- UDF_MINUTE(Y)\r\nFROM T"},
            {"SELECT 'FIRST[(SELECT A FROM T), ''I'', 1]', 'LIST[A, '','', A]', 'WEEK_NUMBER[D]' FROM T",
             "SELECT 'FIRST[(SELECT A FROM T), ''I'', 1]', 'LIST[A, '','', A]', 'WEEK_NUMBER[D]' FROM T"},
            {"SELECT VZ_BLOB(TRIM(P.OBS)), VZ_BLOB(COALESCE(P.A, 'x)')), 'VZ_BLOB(Y)' FROM P",
             "SELECT TRIM(P.OBS), COALESCE(P.A, 'x)'), 'VZ_BLOB(Y)' FROM P"},
            {"SELECT UDF_MINUTESBETWEEN(A, CAST('1,2' AS TIMESTAMP)) FROM T",
             "SELECT ABS(TRUNC(DATEDIFF(MILLISECOND FROM  CAST('1,2' AS TIMESTAMP) TO A) / 60000)) FROM T"},
            {"SELECT UDF_DAYSBETWEEN(COALESCE(A.DT, B.DT), '03/05/2024') /* UDF_DAYSPAN(X, Y) */ FROM T",
             "SELECT ABS(CAST(COALESCE(A.DT, B.DT)- CAST('03/05/2024' AS DATE) AS INTEGER)) "
             "/* UDF_DAYSPAN(X, Y) */ FROM T"},
            {"SELECT UDF_DAYSBETWEEN(A.DT,-B.N), UDF_WEEKDAY(COALESCE(A.DT, '03/05/2024')) FROM T",
             "SELECT ABS(CAST(A.DT- -B.N AS INTEGER)), EXTRACT(WEEKDAY FROM COALESCE(A.DT, '03/05/2024')) "
             "FROM T"},
            {"SELECT LIST[NOME, ''', ''', NOME], HORA[H /* , x */, True] FROM T",
             "SELECT LIST(NOME, ''', '''), H /* , x */ FROM T"},
            {"FIRST[(SELECT A -- primeiro\r\nFROM T WHERE B = ']'), 'I', 1]",
             "SELECT FIRST 1  A -- primeiro\r\nFROM T WHERE B = ']'", nullptr, "'I'"},
            // An unclosed literal hides the rest of the statement; the server refuses it.
            {"SELECT UDF_LEN(A) FROM T WHERE B = 'UDF_LEN(",
             "SELECT CHAR_LENGTH(A) FROM T WHERE B = 'UDF_LEN("},
        });
}

TEST(TranslatorLiterals, PostgreSQL)
{
    // SUBSTRING finds its own FROM and FOR, not the ' FROM ' inside a literal; POSITION(')' IN
    // NOME) is not cut at the quoted parenthesis, and only the unquoted POSITION with a comma
    // gains IN. A date inside a comment, after a quote inside that comment, is not converted.
    runAdversarial(
        "PG",
        {
            {"SELECT 'UDF_LEN(', 'DESCENDING', 'udf_copy', 'ASCII_CHAR', UDF_LEN(NOME) FROM T ORDER BY 1 "
             "DESCENDING",
             "SELECT 'UDF_LEN(', 'DESCENDING', 'udf_copy', 'ASCII_CHAR', CHAR_LENGTH(NOME) FROM T ORDER BY 1 "
             "DESC"},
            {"SELECT 'UDF_X' FROM T -- UDF_Y\r\n", "SELECT 'UDF_X' FROM T -- UDF_Y\r\n"},
            {"SELECT /* UDF_HOUR(X) */ UDF_HOUR(H) -- UDF_HOUR(Y)\r\nFROM T",
             "SELECT /* UDF_HOUR(X) */ (TO_CHAR((H),'HH24')) -- UDF_HOUR(Y)\r\nFROM T"},
            {"SELECT 'UDF_NVL(X)', UDF_NVL(SUM(V)), '''UDF_NVL(Y)' FROM T",
             "SELECT 'UDF_NVL(X)', COALESCE(SUM(V),0), '''UDF_NVL(Y)' FROM T"},
            {"SELECT 'FIRST[(SELECT A FROM T), ''I'', 1]' FROM T",
             "SELECT 'FIRST[(SELECT A FROM T), ''I'', 1]' FROM T"},
            {"SELECT VZ_BLOB(TRIM(P.OBS)) FROM P", "SELECT TRIM(P.OBS) FROM P"},
            {"SELECT SUBSTRING(NOME || ' FROM ' FROM 1 FOR 10) || 'SUBSTRING(X FROM 1 FOR 2)' FROM T",
             "SELECT SUBSTR(NOME || ' FROM ',1,10) || 'SUBSTRING(X FROM 1 FOR 2)' FROM T"},
            {"SELECT POSITION(')' IN NOME), 'POSITION (A, B)', POSITION(',', NOME) FROM T",
             "SELECT POSITION(')' IN NOME), 'POSITION (A, B)', POSITION(',' IN  NOME) FROM T"},
            {"SELECT UDF_MINUTESBETWEEN(A, COALESCE(B, C)) /* UDF_MINUTESBETWEEN(X, Y) */ FROM T",
             "SELECT ABS(TRUNC(EXTRACT(EPOCH FROM A -  COALESCE(B, C)) / 60))  /* UDF_MINUTESBETWEEN(X, Y) "
             "*/ "
             "FROM T"},
            // Date literals: a quote or a date inside a comment is not a literal.
            {"SELECT A FROM T /* it's '03/05/2024' */ WHERE D = '03/05/2024' -- '04/05/2024'\r\n",
             "SELECT A FROM T /* it's '03/05/2024' */ WHERE D = '2024-3-5' -- '04/05/2024'\r\n", nullptr,
             "'03/05/2024'"},
            {"SELECT LIST[NOME, ''', ''', NOME] FROM T", "SELECT STRING_AGG(NOME, ''', ''') FROM T"},
            {"FIRST[(SELECT A -- primeiro\r\nFROM T), 'I', 1]", "SELECT A -- primeiro\r\nFROM T LIMIT 1",
             nullptr, "'I'"},
            {"FIRST[(SELECT A, 'ORDER BY' FROM T /* WHERE */ ORDER BY A), 'I', 2]",
             "SELECT A, 'ORDER BY' FROM T /* WHERE */  ORDER BY A LIMIT 2", nullptr, "'I'"},
        });
}

TEST(TranslatorLiterals, Oracle)
{
    // The ROWNUM condition goes into the select's own WHERE, skipping 'WHERE' in literals, a
    // nested subquery's WHERE, WHERE in comments and the word NOWHERE; a condition holding OR is
    // wrapped in parentheses, while an OR only inside a nested subquery is left alone. The
    // empty-string, AS and alias.* rewrites read the code only: an '' or ') AS' inside literals
    // and comments stays.
    runAdversarial(
        "Ora",
        {
            {"SELECT 'UDF_LEN(', 'coalesce', 'current_date', UDF_LEN(NOME), COALESCE(A, B) FROM T",
             "SELECT 'UDF_LEN(', 'coalesce', 'current_date', length(NOME), nvl(A, B) FROM T"},
            {"SELECT DISTINCT C.*, 'Lista: C.*' /* C.* */ FROM CLIENTE C",
             "SELECT DISTINCT C.CODIGO, C.NOME , 'Lista: C.*' /* C.* */ FROM CLIENTE C"},
            {"SELECT DISTINCT C.* FROM CLIENTE C WHERE C.NOME <> ' FROM PEDIDO P'",
             "SELECT DISTINCT C.CODIGO, C.NOME  FROM CLIENTE C WHERE C.NOME <> ' FROM PEDIDO P'"},
            {"SELECT 'UDF_X' FROM T", "SELECT 'UDF_X' FROM T"},
            {"SELECT /* UDF_HOUR(X) */ UDF_HOUR(H) FROM T",
             "SELECT /* UDF_HOUR(X) */ (TO_CHAR((H),'HH24')) FROM T"},
            {"SELECT 'FIRST[(SELECT A FROM T), ''I'', 1]' FROM T",
             "SELECT 'FIRST[(SELECT A FROM T), ''I'', 1]' FROM T"},
            {"SELECT VZ_BLOB(TRIM(P.OBS)) FROM P", "SELECT dbms_lob.substr(TRIM(P.OBS))  FROM P"},
            // The row limit of a FIRST goes into the select's own clauses.
            {"FIRST[(SELECT A, 'WHERE' FROM T ORDER BY A), 'I', 1]",
             "SELECT A, 'WHERE' FROM T  WHERE  ROWNUM <= 1 ORDER BY A", nullptr, "'I'"},
            {"FIRST[(SELECT A, (SELECT MAX(B) FROM U WHERE U.K = T.K) FROM T ORDER BY A), 'I', 1]",
             "SELECT A, (SELECT MAX(B) FROM U WHERE U.K = T.K) FROM T  WHERE  ROWNUM <= 1 ORDER BY A",
             nullptr, "'I'"},
            {"FIRST[(SELECT A FROM T /* WHERE */ -- GROUP BY\r\nORDER BY A), 'I', 3]",
             "SELECT A FROM T /* WHERE */ -- GROUP BY\r\n WHERE  ROWNUM <= 3 ORDER BY A", nullptr, "'I'"},
            {"FIRST[(SELECT A, NOWHERE FROM T), 'I', 3]", "SELECT A, NOWHERE FROM T WHERE ROWNUM <= 3",
             nullptr, "'I'"},
            // A condition with an OR keeps the limit on all of it.
            {"FIRST[(SELECT A FROM T WHERE B = 1 OR C = 'OR' ORDER BY A), 'I', 2]",
             "SELECT A FROM T WHERE ROWNUM <= 2 AND ( B = 1 OR C = 'OR' ) ORDER BY A", nullptr, "'I'"},
            {"FIRST[(SELECT A FROM T WHERE B IN (SELECT X FROM U WHERE Y = 1 OR Z = 2)), 'I', 2]",
             "SELECT A FROM T WHERE ROWNUM <= 2 AND  B IN (SELECT X FROM U WHERE Y = 1 OR Z = 2)", nullptr,
             "'I'"},
            // Empty-string tests read the code only.
            {"SELECT * FROM T WHERE OBS = 'x <> '''' y' AND NOME <> ''",
             "SELECT * FROM T WHERE OBS = 'x <> '''' y' AND NOME  IS NOT NULL "},
            {"UPDATE T SET NOTA = 'WHERE', OBS = '' WHERE COD = ''\r\n",
             "UPDATE T SET NOTA = 'WHERE', OBS = '' WHERE COD  IS NULL "},
            {"SELECT SUM(V) AS TOTAL, '(X) AS Y' FROM T -- (Z) AS W\r\n",
             "SELECT SUM(V)  TOTAL, '(X) AS Y' FROM T -- (Z) AS W\r\n"},
            {"SELECT A -- (Z)\r\nAS W FROM T", "SELECT A -- (Z)\r\nAS W FROM T"},
            {"SELECT * FROM T -- it's '03/05/2024'\r\nWHERE D = '03/05/2024'",
             "SELECT * FROM T -- it's '03/05/2024'\r\nWHERE D = '05/03/2024'", nullptr, "'03/05/2024'"},
            {"SELECT POSITION('-' IN CODIGO), 'POSITION(A, B)' FROM T",
             "SELECT INSTR(CODIGO,'-'), 'POSITION(A, B)' FROM T"},
        });
}

// Calls nested thousands deep are rewritten whole (no recursion, no rescans).
TEST(TranslatorLiterals, DeeplyNestedCalls)
{
    // Every call is nested 10000 levels deep.
    const int depth = 10000;
    QString blob, blobOra, sub, subPg;
    for (int i = 0; i < depth; ++i) {
        blob += "VZ_BLOB(";
        blobOra += "dbms_lob.substr(";
        sub += "SUBSTRING(";
        subPg += "SUBSTR(";
    }
    blob += "X";
    blobOra += "X";
    sub += "X";
    subPg += "X";
    for (int i = 0; i < depth; ++i) {
        blob += ")";
        // On Oracle each closing parenthesis is followed by a space, as in the single VZ_BLOB
        // case.
        blobOra += ") ";
        sub += " FROM 1 FOR 2)";
        subPg += ",1,2)";
    }
    // Firebird drops every VZ_BLOB wrapper, leaving the bare X.
    EXPECT_EQ(TranslateSQL("SELECT " + blob + " FROM T", "FB"), "SELECT X FROM T");
    EXPECT_EQ(TranslateSQL("SELECT " + blob + " FROM T", "Ora"), "SELECT " + blobOra + " FROM T");
    // PostgreSQL rewrites each SUBSTRING(x FROM 1 FOR 2) level into SUBSTR(x,1,2).
    EXPECT_EQ(TranslateSQL("SELECT " + sub + " FROM T", "PG"), "SELECT " + subPg + " FROM T");
    // Unclosed calls are left as written (and a pseudo-function left over is refused).
    QString open, udf;
    for (int i = 0; i < depth; ++i) {
        open += "POSITION(A, SUBSTRING(B FROM ";
        udf += "UDF_MINUTESBETWEEN(A, ";
    }
    // Calls that never close stay as written on PostgreSQL and on Oracle.
    EXPECT_EQ(TranslateSQL("SELECT " + open, "PG"), "SELECT " + open);
    EXPECT_EQ(TranslateSQL("SELECT " + open, "Ora"), "SELECT " + open);
    // The unclosed UDF_MINUTESBETWEEN calls are never rewritten, so Firebird refuses the
    // statement.
    EXPECT_THROW(TranslateSQL("SELECT " + udf, "FB"), vz::Exception);
}
