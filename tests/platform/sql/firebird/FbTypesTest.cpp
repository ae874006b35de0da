// Values to and from every column type, column descriptions and the connection character set.
#include "FbTestSupport.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <limits>
#include <map>

using namespace fbtest;
using vz::sql::DataType;
using vz::sql::dataTypeName;

namespace {

Value dec(qint64 unscaled, int scale)
{
    return Value::decimal(unscaled, scale);
}
Value date(int y, int m, int d)
{
    return Value(QDate(y, m, d));
}
Value time(int h, int mi, int s, int ms = 0)
{
    return Value(QTime(h, mi, s, ms));
}
Value stamp(int y, int m, int d, int h, int mi, int s, int ms = 0)
{
    // Every date-time is built with Qt::UTC, and the round-trip expectations are built the same
    // way.
    return Value(QDateTime(QDate(y, m, d), QTime(h, mi, s, ms), Qt::UTC));
}
Value str(const char* utf8)
{
    return Value(QString::fromUtf8(utf8));
}

QString bigText()
{
    QString s;
    const QString piece = QString::fromUtf8("Linha de teste com acentuação: ÁÉÍÓÚ ç ã õ € — ");
    while (s.size() < 1024 * 1024) s += piece;
    s.truncate(1024 * 1024);
    return s;
}

QByteArray bigBytes()
{
    QByteArray b(1024 * 1024, Qt::Uninitialized);
    // Byte i is (7i + i/256) & 0xFF; for example, i = 300 gives 2100 + 1 = 2101, and 2101 & 0xFF =
    // 53. Because 7 × 256 ≡ 0 mod 256, block k of 256 bytes is block 0 shifted by k.
    for (int i = 0; i < b.size(); ++i) b[i] = char((i * 7 + i / 256) & 0xFF);
    return b;
}

// label names the case in traces, sqlType is the column type, in is the bound value and expected
// is what must be read back.
struct RoundTrip {
    const char* label;
    const char* sqlType;
    Value in;
    Value expected;
};

std::vector<RoundTrip> roundTrips()
{
    // These serve as unscaled values for NUMERIC(18,4); for example, i64max with scale 4 means
    // 922337203685477.5807.
    constexpr qint64 i64max = std::numeric_limits<qint64>::max();
    constexpr qint64 i64min = std::numeric_limits<qint64>::min();
    // The expectations round halves away from zero. INTEGER takes 2.5 as 3, and NUMERIC(9,2) takes
    // 12.345 as 12.35 and −12.345 as −12.35. The text "12,345" is read with a comma as the decimal
    // mark, also giving 12.35. NUMERIC(18,0) reads back as a plain integer. CHAR(5) pads "ab" to
    // five characters. VARCHAR(5) accepts "abc" plus six blanks and keeps five characters.
    return {
        {"smallint max", "SMALLINT", Value(32767), Value(32767)},
        {"smallint min", "SMALLINT", Value(-32768), Value(-32768)},
        {"integer min", "INTEGER", Value(qint64(std::numeric_limits<int>::min())),
         Value(std::numeric_limits<int>::min())},
        {"integer from text", "INTEGER", str(" 42 "), Value(42)},
        {"integer rounds float", "INTEGER", Value(2.5), Value(3)},
        {"smallint from boolean", "SMALLINT", Value(true), Value(1)},
        {"bigint max", "BIGINT", Value(i64max), Value(i64max)},
        {"bigint min", "BIGINT", Value(i64min), Value(i64min)},
        {"numeric(18,4) exact", "NUMERIC(18,4)", dec(123456789012345678LL, 4), dec(123456789012345678LL, 4)},
        {"numeric(18,4) max", "NUMERIC(18,4)", dec(i64max, 4), dec(i64max, 4)},
        {"numeric(18,4) min", "NUMERIC(18,4)", dec(i64min, 4), dec(i64min, 4)},
        {"numeric(18,4) from integer", "NUMERIC(18,4)", Value(5), dec(50000, 4)},
        {"numeric(18,4) from text", "NUMERIC(18,4)", str("12345678901234.5678"),
         dec(123456789012345678LL, 4)},
        {"numeric(9,2) float half up", "NUMERIC(9,2)", Value(1.005), dec(101, 2)},
        {"numeric(9,2) float half away", "NUMERIC(9,2)", Value(-1.005), dec(-101, 2)},
        {"numeric(9,2) float 2.675", "NUMERIC(9,2)", Value(2.675), dec(268, 2)},
        {"numeric(9,2) decimal rounds", "NUMERIC(9,2)", dec(12345, 3), dec(1235, 2)},
        {"numeric(9,2) decimal rounds negative", "NUMERIC(9,2)", dec(-12345, 3), dec(-1235, 2)},
        {"numeric(9,2) text comma", "NUMERIC(9,2)", str("12,345"), dec(1235, 2)},
        {"numeric(9,2) text point", "NUMERIC(9,2)", str(" -3.5 "), dec(-350, 2)},
        {"numeric(4,1) smallint based", "NUMERIC(4,1)", dec(-32768, 1), dec(-32768, 1)},
        {"numeric(18,0) is an integer", "NUMERIC(18,0)", dec(-5, 0), Value(-5)},
        {"float", "FLOAT", Value(0.1), Value(0.1)},
        {"double huge", "DOUBLE PRECISION", Value(1e300), Value(1e300)},
        {"double from text comma", "DOUBLE PRECISION", str("2,5"), Value(2.5)},
        {"double from text exponent", "DOUBLE PRECISION", str("1.5e3"), Value(1500.0)},
        {"double from decimal", "DOUBLE PRECISION", dec(15, 1), Value(1.5)},
        {"date before 1899", "DATE", date(1850, 3, 4), date(1850, 3, 4)},
        {"date first", "DATE", date(1, 1, 1), date(1, 1, 1)},
        {"date last", "DATE", date(9999, 12, 31), date(9999, 12, 31)},
        {"date from date-time", "DATE", stamp(2024, 5, 6, 13, 14, 15), date(2024, 5, 6)},
        {"date from pt-BR text", "DATE", str("31/12/2020"), date(2020, 12, 31)},
        {"date from ISO text", "DATE", str("2020-12-31"), date(2020, 12, 31)},
        {"time", "TIME", time(23, 59, 59, 999), time(23, 59, 59, 999)},
        {"time from date-time", "TIME", stamp(1850, 1, 2, 8, 30, 0), time(8, 30, 0)},
        {"timestamp date zero", "TIMESTAMP", stamp(1899, 12, 30, 0, 0, 0), stamp(1899, 12, 30, 0, 0, 0)},
        {"timestamp before 1899", "TIMESTAMP", stamp(1700, 1, 1, 12, 0, 0, 123),
         stamp(1700, 1, 1, 12, 0, 0, 123)},
        {"timestamp last", "TIMESTAMP", stamp(9999, 12, 31, 23, 59, 59, 999),
         stamp(9999, 12, 31, 23, 59, 59, 999)},
        {"timestamp from date", "TIMESTAMP", date(2001, 2, 3), stamp(2001, 2, 3, 0, 0, 0)},
        {"timestamp from ISO text", "TIMESTAMP", str("2020-12-31 10:11:12.5"),
         stamp(2020, 12, 31, 10, 11, 12, 500)},
        {"char pads", "CHAR(5)", str("ab"), str("ab   ")},
        {"varchar accents", "VARCHAR(20)", str("Ação € “x”"), str("Ação € “x”")},
        {"varchar trailing blanks beyond size", "VARCHAR(5)", str("abc      "), str("abc  ")},
        {"varchar from integer", "VARCHAR(20)", Value(42), str("42")},
        {"varchar from decimal", "VARCHAR(20)", dec(-12345, 2), str("-123.45")},
        {"varchar none", "VARCHAR(10) CHARACTER SET NONE", str("Ação"), str("Ação")},
        {"char octets", "CHAR(4) CHARACTER SET OCTETS", Value::bytes(QByteArray("\x00\x01\xff\x80", 4)),
         Value::bytes(QByteArray("\x00\x01\xff\x80", 4))},
        {"boolean true", "BOOLEAN", Value(true), Value(true)},
        {"boolean from text", "BOOLEAN", str("False"), Value(false)},
        {"boolean from integer", "BOOLEAN", Value(1), Value(true)},
        {"text blob empty", "BLOB SUB_TYPE 1", str(""), str("")},
        {"text blob accents", "BLOB SUB_TYPE 1", str("Ação"), str("Ação")},
        {"text blob 1 MB", "BLOB SUB_TYPE 1", Value(bigText()), Value(bigText())},
        {"binary blob empty", "BLOB SUB_TYPE 0", Value::bytes(QByteArray()), Value::bytes(QByteArray())},
        {"binary blob 1 MB", "BLOB SUB_TYPE 0", Value::bytes(bigBytes()), Value::bytes(bigBytes())},
        {"binary blob from text", "BLOB SUB_TYPE 0", str("ção"), Value::bytes(QByteArray("\xe7\xe3o"))},
        {"null smallint", "SMALLINT", Value(), Value()},
        {"null numeric", "NUMERIC(18,4)", Value(), Value()},
        {"null double", "DOUBLE PRECISION", Value(), Value()},
        {"null date", "DATE", Value(), Value()},
        {"null timestamp", "TIMESTAMP", Value(), Value()},
        {"null varchar", "VARCHAR(20)", Value(), Value()},
        {"null boolean", "BOOLEAN", Value(), Value()},
        {"null text blob", "BLOB SUB_TYPE 1", Value(), Value()},
        {"null binary blob", "BLOB SUB_TYPE 0", Value(), Value()},
    };
}

// One column per distinct type: C0, C1, ...
std::map<std::string, QString> createTypeTable(FbFixture& f, const std::vector<std::string>& types,
                                               const std::function<void(const QString&)>& ddl)
{
    // Maps each column type text to its column name, so cases with the same type share one column.
    std::map<std::string, QString> columns;
    QString sql = QStringLiteral("CREATE TABLE RT (ID INTEGER NOT NULL PRIMARY KEY");
    for (const auto& t : types) {
        // For example, {INTEGER, SMALLINT, INTEGER} gives INTEGER → C0 and SMALLINT → C1, and the
        // second INTEGER adds nothing.
        if (columns.count(t)) continue;
        // The size is read before the insertion, so the first column is C0.
        const QString name = QStringLiteral("C%1").arg(columns.size());
        columns[t] = name;
        sql += QStringLiteral(", %1 %2").arg(name, QString::fromStdString(t));
    }
    // The DDL goes through the callback because FbFixture::ddl is protected and cannot be called
    // from this free function.
    ddl(sql + ")");
    return columns;
}

} // namespace

class FbTypes : public FbFixture {
protected:
    std::map<std::string, QString> makeTable(const std::vector<std::string>& types)
    {
        // The lambda reaches the protected ddl, which executes and commits the CREATE TABLE.
        return createTypeTable(*this, types, [this](const QString& s) { ddl(s); });
    }
};
FB_INSTANTIATE(FbTypes);

TEST_P(FbTypes, RoundTripOfEveryType)
{
    const auto cases = roundTrips();
    std::vector<std::string> types;
    for (const auto& c : cases) types.push_back(c.sqlType);
    // Cases with the same type, such as every SMALLINT case, write to one shared column.
    const auto columns = makeTable(types);

    int id = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case inserts its own row with ID 1, 2 and so on. The other typed columns of that
        // row stay null.
        ++id;
        const QString col = columns.at(c.sqlType);
        try {
            run(QStringLiteral("INSERT INTO RT (ID, %1) VALUES (?, ?)").arg(col), {Value(id), c.in});
            const Value got = scalar(QStringLiteral("SELECT %1 FROM RT WHERE ID = ?").arg(col), {Value(id)});
            // The value kind must match too; for example, NUMERIC(18,0) must read back as an
            // integer. The message shows at most 80 characters of what was read.
            EXPECT_EQ(got.type(), c.expected.type()) << vz::debugText(got).left(80).toStdString();
            // For strings and bytes, EXPECT_TRUE keeps gtest from printing both operands, which
            // can be 1 MB each; only their sizes are reported.
            if (got.type() == vz::ValueType::String || got.type() == vz::ValueType::Bytes)
                EXPECT_TRUE(got == c.expected)
                    << "size " << got.toBytes().size() << " vs " << c.expected.toBytes().size();
            else EXPECT_EQ(got, c.expected);
        } catch (const SqlError& e) {
            // Catching the error here records the failing case and lets the remaining cases run.
            ADD_FAILURE() << e.message().toStdString();
        }
    }
    // Ends the transaction that the inserts started.
    db->commit();
}

TEST_P(FbTypes, ParameterConversionErrorsAreClearAndLeaveTheStatementUsable)
{
    struct Bad {
        const char* sqlType;
        Value value;
        const char* message;
    };
    // "Parâmetro 2" is the placeholder bound at index 1, because the messages count from one.
    // 40000 exceeds SMALLINT's 32767. 999.99 exceeds NUMERIC(4,2)'s 99.99. The qint64 maximum as
    // an integer cannot fit NUMERIC(18,4), whose unscaled form would need it times 10000.
    const std::vector<Bad> cases = {
        {"INTEGER", str("abc"), "Parâmetro 2: 'abc' não é um valor numérico válido."},
        {"INTEGER", str("1.234,5"), "Parâmetro 2: '1.234,5' não é um valor numérico válido."},
        {"INTEGER", str(""), "Parâmetro 2: '' não é um valor numérico válido."},
        {"SMALLINT", Value(40000), "Parâmetro 2: o valor 40000 está fora do intervalo do parâmetro."},
        {"NUMERIC(4,2)", dec(99999, 2), "Parâmetro 2: o valor 999.99 está fora do intervalo do parâmetro."},
        {"NUMERIC(18,4)", Value(std::numeric_limits<qint64>::max()),
         "Parâmetro 2: o valor 9223372036854775807 está fora do intervalo do parâmetro."},
        {"DOUBLE PRECISION", str("x"), "Parâmetro 2: 'x' não é um valor numérico válido."},
        {"DATE", str("32/13/2020"), "Parâmetro 2: '32/13/2020' não é uma data ou hora válida."},
        {"BOOLEAN", str("talvez"), "Parâmetro 2: 'talvez' não é um valor booleano válido."},
        {"INTEGER", Value::bytes("ab"),
         "Parâmetro 2: um valor do tipo Bytes não pode ser convertido para o tipo do parâmetro."},
    };
    std::vector<std::string> types;
    for (const auto& c : cases) types.push_back(c.sqlType);
    // INTEGER appears in four cases but gets a single column.
    const auto columns = makeTable(types);

    for (const auto& c : cases) {
        SCOPED_TRACE(c.sqlType);
        auto st =
            db->prepare(QStringLiteral("INSERT INTO RT (ID, %1) VALUES (?, ?)").arg(columns.at(c.sqlType)));
        st->setParam(0, Value(1));
        st->setParam(1, c.value);
        // The conversion error is raised by execute, not by setParam.
        const SqlError e = expectSqlError([&] { st->execute(); });
        EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
        // With the bad value replaced by null, the same statement executes successfully.
        st->setParam(1, Value());
        EXPECT_NO_THROW(st->execute());
        // Emptying RT lets the next case reuse ID 1 without a key clash.
        run("DELETE FROM RT");
    }
}

TEST_P(FbTypes, TooLongTextIsRefusedByTheServer)
{
    ddl("CREATE TABLE T (V VARCHAR(5))");
    // Eight characters are bound for a VARCHAR(5), and the message comes from the server.
    const SqlError e = expectSqlError([&] { run("INSERT INTO T (V) VALUES (?)", {str("abcdefgh")}); });
    EXPECT_TRUE(e.message().contains("string right truncation")) << e.message().toStdString();
    // The refused insert left no row.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM T"), Value(0));
}

TEST_P(FbTypes, ColumnDescriptions)
{
    ddl("CREATE TABLE CI (A CHAR(10), B VARCHAR(20) NOT NULL, C SMALLINT, D INTEGER, E BIGINT, F "
        "NUMERIC(4,2), "
        "G NUMERIC(9,3), H NUMERIC(18,4), I NUMERIC(18,6), J FLOAT, K DOUBLE PRECISION, L DATE, M TIME, "
        "N TIMESTAMP, O BLOB SUB_TYPE 1, P BLOB SUB_TYPE 0, Q BOOLEAN, R VARCHAR(10) CHARACTER SET NONE, "
        "S DECIMAL(15,2), U VARCHAR(10) CHARACTER SET UTF8)");
    struct Expected {
        const char* name;
        DataType type;
        int size, precision, scale;
        bool fixed, nullable;
    };
    // The expectations follow select-list order. Only text columns carry a size, counted in
    // characters; U is UTF8 and still reports 10. CHAR is fixed-length and VARCHAR is not. The NOT
    // NULL column B is not nullable. NUMERIC(18,4) maps to BCD and NUMERIC(18,6) to FmtBCD.
    // DECIMAL(15,2) is reported with precision 18.
    const std::vector<Expected> expected = {
        {"A", DataType::AnsiString, 10, 0, 0, true, true},
        {"B", DataType::AnsiString, 20, 0, 0, false, false},
        {"C", DataType::Int16, 0, 0, 0, false, true},
        {"D", DataType::Int32, 0, 0, 0, false, true},
        {"E", DataType::Int64, 0, 0, 0, false, true},
        {"F", DataType::BCD, 0, 4, 2, false, true},
        {"G", DataType::BCD, 0, 9, 3, false, true},
        {"H", DataType::BCD, 0, 18, 4, false, true},
        {"I", DataType::FmtBCD, 0, 18, 6, false, true},
        {"J", DataType::Single, 0, 0, 0, false, true},
        {"K", DataType::Double, 0, 0, 0, false, true},
        {"L", DataType::Date, 0, 0, 0, false, true},
        {"M", DataType::Time, 0, 0, 0, false, true},
        {"N", DataType::DateTimeStamp, 0, 0, 0, false, true},
        {"O", DataType::Memo, 0, 0, 0, false, true},
        {"P", DataType::Blob, 0, 0, 0, false, true},
        {"Q", DataType::Boolean, 0, 0, 0, false, true},
        {"R", DataType::AnsiString, 10, 0, 0, false, true},
        {"S", DataType::BCD, 0, 18, 2, false, true},
        {"U", DataType::AnsiString, 10, 0, 0, false, true},
        {"APELIDO", DataType::Int32, 0, 0, 0, false, true},
    };
    // The alias APELIDO names a 21st column after the star columns.
    auto st = db->prepare("SELECT CI.*, D AS APELIDO FROM CI");
    // The result-set shape is available before any execute.
    ASSERT_TRUE(st->hasResultSet()); // known right after prepare
    const auto& cols = st->columns();
    ASSERT_EQ(cols.size(), expected.size());
    for (size_t i = 0; i < cols.size(); ++i) {
        const auto& e = expected[i];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(cols[i].name, QString::fromLatin1(e.name));
        // Types are compared by name, so a mismatch prints readable text.
        EXPECT_EQ(dataTypeName(cols[i].type), dataTypeName(e.type));
        EXPECT_EQ(cols[i].size, e.size);
        EXPECT_EQ(cols[i].precision, e.precision);
        EXPECT_EQ(cols[i].scale, e.scale);
        EXPECT_EQ(cols[i].fixedLength, e.fixed);
        EXPECT_EQ(cols[i].nullable, e.nullable);
    }
}

// Text travels as Windows-1252 bytes: one byte per accented character, also in a column
// without character set, and literals in the statement text are encoded the same way.
TEST_P(FbTypes, ConnectionCharacterSetIsWin1252)
{
    // The database's default character set is read from the system table and trimmed.
    EXPECT_EQ(scalar("SELECT TRIM(RDB$CHARACTER_SET_NAME) FROM RDB$DATABASE"), str("WIN1252"));
    ddl("CREATE TABLE CS (ID INTEGER, W VARCHAR(10), N VARCHAR(10) CHARACTER SET NONE, "
        "U VARCHAR(10) CHARACTER SET UTF8)");
    const Value acao = str("Ação");
    // Row 1 binds the same text to all three columns; row 2 below uses literals in the statement
    // text.
    run("INSERT INTO CS VALUES (1, ?, ?, ?)", {acao, acao, acao});
    run(QString::fromUtf8("INSERT INTO CS VALUES (2, 'Ação', 'Ação', 'Ação')"));
    for (int id : {1, 2}) {
        SCOPED_TRACE(id);
        const auto rows =
            run("SELECT CHAR_LENGTH(W), OCTET_LENGTH(W), CHAR_LENGTH(N), OCTET_LENGTH(N), "
                "CHAR_LENGTH(U), OCTET_LENGTH(U), W, N, U, CAST(N AS VARCHAR(10) CHARACTER SET OCTETS) "
                "FROM CS WHERE ID = ?",
                {Value(id)});
        ASSERT_EQ(rows.size(), 1u);
        const Row& r = rows[0];
        // "Ação" has 4 characters. W and N hold 4 bytes, while U holds 6 because ç and ã take two
        // bytes each in UTF-8.
        EXPECT_EQ(r[0], Value(4));
        EXPECT_EQ(r[1], Value(4));
        EXPECT_EQ(r[2], Value(4));
        EXPECT_EQ(r[3], Value(4));
        EXPECT_EQ(r[4], Value(4));
        EXPECT_EQ(r[5], Value(6)); // the server converts to UTF-8 itself
        EXPECT_EQ(r[6], acao);
        EXPECT_EQ(r[7], acao);
        EXPECT_EQ(r[8], acao);
        // The cast to OCTETS exposes the bytes stored in N: four, one per character.
        EXPECT_EQ(r[9], Value::bytes(QByteArray("A\xe7\xe3o")));
    }
}
