// Values through the PostgreSQL driver: every column type there and back, column descriptions,
// parameter conversions and re-execution of a prepared statement.
#include "PgTestSupport.h"

#include "platform/text/DelphiConv.h"

#include <QRandomGenerator>

#include <cmath>
#include <limits>

using namespace vz;
using namespace vz::sql;
using pgtest::exec;
using pgtest::query;
using pgtest::scalar;

namespace {

// Builds a Date value, so a case table can list dates by year, month and day.
Value date(int y, int m, int d)
{
    return Value(QDate(y, m, d));
}
// Every timestamp in this file is built in UTC, including the one sent to a timestamptz column,
// which the case table expects back with the same clock time.
Value dateTime(int y, int m, int d, int h, int mi, int s, int ms)
{
    return Value(QDateTime(QDate(y, m, d), QTime(h, mi, s, ms), Qt::UTC));
}
Value time(int h, int mi, int s, int ms)
{
    return Value(QTime(h, mi, s, ms));
}

// Fills n bytes with values 0 to 255 from the global generator, so the content differs on each
// run. The buffer starts uninitialized, and the loop then writes every byte.
QByteArray randomBytes(int n)
{
    QByteArray b(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i) b[i] = char(QRandomGenerator::global()->bounded(256));
    return b;
}

// One row of the round-trip table: the SQL column type, the value bound as a parameter, and the
// value expected back when the server or driver changes it.
struct RoundTrip {
    const char* what;
    const char* columnType;
    Value sent;
    Value expected; // Null: the same as sent
};

} // namespace

class PgTypes : public pgtest::PgSuite {
protected:
    PG_SUITE_DATABASE(PgTypes, "UTF8")
};

TEST_F(PgTypes, EveryTypeRoundTrips)
{
    // 100,000 ASCII characters followed by accented ones, so multi-byte UTF-8 at the very end of a
    // long text is also checked.
    const QString longText = QString(100000, QChar('x')) + QStringLiteral("ção");
    // 1024 * 1024 = 1,048,576 random bytes for the large bytea case.
    const QByteArray megabyte = randomBytes(1024 * 1024);
    // Cases whose expected value is left as {} must read back equal to what was sent. The others
    // show a change: decimal(123, 1) is 12.3 and is stored in numeric(15,2) as 12.30, read as
    // decimal(1230, 2). Integer 7 reads as 7.00, char(5) pads "ab" with three spaces, and a
    // numeric past 18 digits reads as the nearest double.
    const RoundTrip cases[] = {
        {"boolean true", "boolean", Value(true), {}},
        {"boolean false", "boolean", Value(false), {}},
        {"smallint max", "smallint", Value(32767), {}},
        {"smallint min", "smallint", Value(-32768), {}},
        {"integer max", "integer", Value(2147483647), {}},
        {"bigint max", "bigint", Value(std::numeric_limits<qint64>::max()), {}},
        {"bigint min", "bigint", Value(std::numeric_limits<qint64>::min()), {}},
        {"real", "real", Value(1.5), {}},
        {"double 0.1", "double precision", Value(0.1), {}},
        {"double huge", "double precision", Value(1.7976931348623157e308), {}},
        {"double tiny negative", "double precision", Value(-2.5e-300), {}},
        {"double infinity", "double precision", Value(std::numeric_limits<double>::infinity()), {}},
        {"numeric(15,2)", "numeric(15,2)", Value::decimal(123456789012345LL, 2), {}},
        {"numeric(15,2) negative cent", "numeric(15,2)", Value::decimal(-1, 2), {}},
        {"numeric(15,2) keeps its scale", "numeric(15,2)", Value::decimal(123, 1), Value::decimal(1230, 2)},
        {"numeric(18,4) max", "numeric(18,4)", Value::decimal(999999999999999999LL, 4), {}},
        {"numeric(18,0) max", "numeric(18,0)", Value::decimal(999999999999999999LL, 0), {}},
        {"numeric(30,10) small", "numeric(30,10)", Value::decimal(-12345, 3),
         Value::decimal(-123450000000LL, 10)},
        {"numeric(38,0) beyond 18 digits", "numeric(38,0)", Value("12345678901234567890123"),
         Value(1.2345678901234568e22)},
        {"numeric(38,20) tiny", "numeric(38,20)", Value("0.00000000000000000001"), Value(1e-20)},
        {"numeric unconstrained", "numeric", Value::decimal(1, 1), {}},
        {"numeric from Integer", "numeric(15,2)", Value(7), Value::decimal(700, 2)},
        {"numeric from Float", "numeric(15,3)", Value(2.125), Value::decimal(2125, 3)},
        {"money", "money", Value::decimal(-123456, 2), {}},
        {"char(5) pads", "char(5)", Value("ab"), Value("ab   ")},
        {"varchar accents", "varchar(60)", Value(QStringLiteral("Ação São João ç€")), {}},
        {"varchar empty is not null", "varchar(10)", Value(QString()), {}},
        {"text 100k", "text", Value(longText), {}},
        {"date before 1899", "date", date(1850, 3, 1), {}},
        {"date zero", "date", date(1899, 12, 30), {}},
        {"date year 1", "date", date(1, 1, 1), {}},
        {"date leap day", "date", date(2024, 2, 29), {}},
        {"date 9999", "date", date(9999, 12, 31), {}},
        {"time with ms", "time", time(13, 45, 30, 123), {}},
        {"time midnight", "time", time(0, 0, 0, 0), {}},
        {"time last ms", "time", time(23, 59, 59, 999), {}},
        {"timestamp before 1899", "timestamp", dateTime(1800, 1, 1, 0, 0, 0, 1), {}},
        {"timestamp end of year", "timestamp", dateTime(2024, 12, 31, 23, 59, 59, 999), {}},
        {"timestamptz keeps wall clock", "timestamptz", dateTime(2024, 6, 1, 12, 0, 0, 0), {}},
        {"timestamp from Date", "timestamp", date(2020, 5, 4), dateTime(2020, 5, 4, 0, 0, 0, 0)},
        {"date from DateTime drops the time", "date", dateTime(2020, 5, 4, 10, 0, 0, 0), date(2020, 5, 4)},
        {"bytea empty", "bytea", Value::bytes(QByteArray()), {}},
        {"bytea with zeros", "bytea", Value::bytes(QByteArray("\0\1\2\xff\\x", 6)), {}},
        {"bytea 1 MB", "bytea", Value::bytes(megabyte), {}},
    };
    auto c = open();
    int n = 0;
    for (const RoundTrip& tc : cases) {
        SCOPED_TRACE(tc.what);
        // Each case gets its own table rtN, because the column type differs per case; N counts up
        // from 1.
        const QString table = QStringLiteral("rt%1").arg(++n);
        c->executeImmediate(QStringLiteral("CREATE TABLE %1 (k integer, v %2)").arg(table, tc.columnType));
        // Row k=1 binds the case's value and row k=2 binds a Null, so every type is also checked
        // for reading Null back. The insert must report two rows.
        EXPECT_EQ(
            exec(*c, QStringLiteral("INSERT INTO %1 VALUES (1, $1), (2, $2)").arg(table), {tc.sent, Value()}),
            2);
        // ORDER BY k puts the sent value in rows[0] and the Null in rows[1].
        const auto rows = query(*c, QStringLiteral("SELECT v FROM %1 ORDER BY k").arg(table));
        ASSERT_EQ(rows.size(), 2u);
        const Value& expected = tc.expected.isNull() ? tc.sent : tc.expected;
        // The failure message prints both values through debugText.
        EXPECT_EQ(rows[0][0], expected)
            << debugText(rows[0][0]).toStdString() << " != " << debugText(expected).toStdString();
        EXPECT_TRUE(rows[1][0].isNull()) << "Null of " << tc.columnType;
    }
    c->commit();
}

TEST_F(PgTypes, SpecialAndBcValuesAreRead)
{
    auto c = open();
    // Each of these server values has no ordinary Qt form: NaN, BC dates, the 24:00:00 time, the
    // infinity date, and a time finer than a millisecond.
    const auto row = query(*c, "SELECT 'NaN'::float8, 'NaN'::numeric, '0044-03-15 BC'::date, "
                               "'0001-01-01 10:00:00 BC'::timestamp, '24:00:00'::time, 'infinity'::date, "
                               "'12:30:00.9999'::time, 1e-3::float8")[0];
    EXPECT_TRUE(std::isnan(row[0].toDouble()));
    EXPECT_TRUE(std::isnan(row[1].toDouble()));
    // Astronomical year -43 is 44 BC; the day count matches the proleptic calendar.
    EXPECT_EQ(row[2].type(), ValueType::Date);
    // Date values count milliseconds from text::dateZero(). A midnight is a whole number of days,
    // so the division is exact even for this negative count.
    EXPECT_EQ(row[2].toMsecs() / 86400000, text::dateZero().daysTo(QDate(-44, 3, 15)));
    // Year 1 BC is year -1 in QDate, which has no year zero.
    EXPECT_EQ(row[3].toDateTime(), QDateTime(QDate(-1, 1, 1), QTime(10, 0), Qt::UTC));
    // 24:00:00 is one whole day, past QTime's last value 23:59:59.999, so it is read as a time of
    // 86,400,000 ms.
    EXPECT_EQ(row[4], Value::timeFromMsecs(86400000));
    EXPECT_EQ(row[5], Value("infinity"));    // no date value for it: kept as text
    // .9999 s gives 999 ms; it does not carry to 12:30:01.000.
    EXPECT_EQ(row[6], time(12, 30, 0, 999)); // truncated to milliseconds
    EXPECT_EQ(row[7], Value(0.001));
    // A BC date goes back the same way.
    EXPECT_EQ(scalar(*c, "SELECT $1::date::text", {row[2]}), Value("0044-03-15 BC"));
}

// Numbers and dates are read by a short path in their usual form (at most 18 digits, a year of
// four digits) and by the general one otherwise: both sides of each boundary read exactly.
TEST_F(PgTypes, NumbersAndDatesReadExactlyOnBothSidesOfTheirShortForm)
{
    auto c = open();
    // Each literal sits just inside or just outside a short form: 18 against 19 digits, and years
    // of three, four and five digits.
    const auto row = query(*c, "SELECT 123456789012345678::numeric(18,0), '0.50'::numeric(15,2), "
                               "'-0.00'::numeric(15,2), '12345678901234567.80'::numeric(19,2), "
                               "'1234567890123456789'::numeric(19,0), '-000042'::numeric, "
                               "'0999-12-31'::date, '12345-06-07'::date, "
                               "'2024-02-29 23:59:59.999'::timestamp, '10000-01-01 00:00:01'::timestamp")[0];
    struct Expected {
        qint64 unscaled;
        int scale;
    };
    // '12345678901234567.80' has 19 digits at scale 2. Dropping its trailing zero leaves 18 digits
    // at scale 1, so it still reads as a Decimal with unscaled 123456789012345678. '-0.00' reads
    // as unscaled 0 at scale 2.
    const Expected decimals[] = {{123456789012345678LL, 0}, {50, 2}, {0, 2}, {123456789012345678LL, 1}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(row[i].type(), ValueType::Decimal);
        EXPECT_EQ(row[i].decimalUnscaled(), decimals[i].unscaled);
        EXPECT_EQ(row[i].decimalScale(), decimals[i].scale);
    }
    // 1234567890123456789 has 19 significant digits and no trailing zero to drop, so it falls back
    // to Float.
    EXPECT_EQ(row[4].type(), ValueType::Float); // past 18 digits
    EXPECT_EQ(row[4].toDouble(), 1234567890123456789.0);
    // The leading zeros of '-000042' do not count against the 18-digit form.
    EXPECT_EQ(row[5].decimalUnscaled(), -42);
    // Year 999 has fewer than four digits, and 12345 and 10000 have more, so these dates take the
    // general path.
    EXPECT_EQ(row[6], date(999, 12, 31));
    EXPECT_EQ(row[7], date(12345, 6, 7));
    EXPECT_EQ(row[8], dateTime(2024, 2, 29, 23, 59, 59, 999));
    EXPECT_EQ(row[9], dateTime(10000, 1, 1, 0, 0, 1, 0));
}

TEST_F(PgTypes, ColumnsDescribeTheServerTypes)
{
    auto c = open();
    // One column per server type, plus a quoted mixed-case name that must keep its case.
    c->executeImmediate("CREATE TABLE cols (b boolean, i2 smallint, i4 integer, i8 bigint, f4 real, "
                        "f8 double precision, n184 numeric(18,4), n185 numeric(18,5), n192 numeric(19,2), "
                        "n numeric, m money, ch char(3), vc varchar(60), tx text, d date, t time, "
                        "ts timestamp, tz timestamptz, bin bytea, u uuid, \"MixedCase\" integer)");
    // The column descriptions come from the prepared statement before any execute.
    auto st = c->prepare("SELECT * FROM cols");
    EXPECT_TRUE(st->hasResultSet());
    struct Expect {
        const char* name;
        DataType type;
        int size, precision, scale;
        bool fixed;
    };
    // numeric(18,4) is the only numeric here that maps to BCD. A scale of 5, a precision of 19 or
    // no precision gives FmtBCD, and money reports precision 19, scale 2. Only char(n) is fixed
    // length, and text and uuid report size 0.
    const Expect expected[] = {
        {"b", DataType::Boolean, 0, 0, 0, false},        {"i2", DataType::Int16, 0, 0, 0, false},
        {"i4", DataType::Int32, 0, 0, 0, false},         {"i8", DataType::Int64, 0, 0, 0, false},
        {"f4", DataType::Single, 0, 0, 0, false},        {"f8", DataType::Double, 0, 0, 0, false},
        {"n184", DataType::BCD, 0, 18, 4, false},        {"n185", DataType::FmtBCD, 0, 18, 5, false},
        {"n192", DataType::FmtBCD, 0, 19, 2, false},     {"n", DataType::FmtBCD, 0, 0, 0, false},
        {"m", DataType::Currency, 0, 19, 2, false},      {"ch", DataType::AnsiString, 3, 0, 0, true},
        {"vc", DataType::WideString, 60, 0, 0, false},   {"tx", DataType::WideMemo, 0, 0, 0, false},
        {"d", DataType::Date, 0, 0, 0, false},           {"t", DataType::Time, 0, 0, 0, false},
        {"ts", DataType::DateTimeStamp, 0, 0, 0, false}, {"tz", DataType::DateTimeStamp, 0, 0, 0, false},
        {"bin", DataType::Blob, 0, 0, 0, false},         {"u", DataType::WideString, 0, 0, 0, false},
        {"MixedCase", DataType::Int32, 0, 0, 0, false},
    };
    const auto& cols = st->columns();
    ASSERT_EQ(cols.size(), std::size(expected));
    for (size_t i = 0; i < cols.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(cols[i].name, QString::fromLatin1(expected[i].name));
        // Types are compared through dataTypeName, so a mismatch prints names.
        EXPECT_EQ(dataTypeName(cols[i].type), dataTypeName(expected[i].type));
        EXPECT_EQ(cols[i].size, expected[i].size);
        EXPECT_EQ(cols[i].precision, expected[i].precision);
        EXPECT_EQ(cols[i].scale, expected[i].scale);
        EXPECT_EQ(cols[i].fixedLength, expected[i].fixed);
    }
    // Unquoted aliases come back in lower case; a uuid reads as text.
    auto st2 =
        c->prepare("SELECT 1 AS Codigo, 'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11'::uuid AS Id, 1.5 AS Valor");
    // The server folds the unquoted alias Codigo to lower case.
    EXPECT_EQ(st2->columns()[0].name, "codigo");
    st2->execute();
    std::vector<Value> row;
    ASSERT_TRUE(st2->fetch(row));
    EXPECT_EQ(row[0], Value(1));
    EXPECT_EQ(row[1], Value("a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11"));
    // The literal 1.5 is numeric to the server and reads as a Decimal with unscaled 15, scale 1.
    EXPECT_EQ(row[2], Value::decimal(15, 1));
    // The select yields a single row, so the second fetch reports the end.
    EXPECT_FALSE(st2->fetch(row));
    c->rollback();
}

TEST_F(PgTypes, RowsAffectedAndStatementsWithoutRows)
{
    auto c = open();
    c->executeImmediate("CREATE TABLE ra (id integer primary key, v integer)");
    // generate_series gives g = 1..10 with v = g % 3, so v is 0 for g = 3, 6 and 9.
    auto ins = c->prepare("INSERT INTO ra SELECT g, g % 3 FROM generate_series(1, 10) g");
    // A plain INSERT has no result set and no parameters. After execute its count is 10, and fetch
    // yields no row.
    EXPECT_FALSE(ins->hasResultSet());
    EXPECT_EQ(ins->paramCount(), 0);
    ins->execute();
    EXPECT_EQ(ins->rowsAffected(), 10);
    std::vector<Value> row;
    EXPECT_FALSE(ins->fetch(row));
    // v = 0 matches the three rows 3, 6 and 9. id > 8 deletes 9 and 10, and id = -1 matches
    // nothing.
    EXPECT_EQ(exec(*c, "UPDATE ra SET v = 9 WHERE v = $1", {Value(0)}), 3);
    EXPECT_EQ(exec(*c, "DELETE FROM ra WHERE id > $1", {Value(8)}), 2);
    EXPECT_EQ(exec(*c, "UPDATE ra SET v = 1 WHERE id = -1"), 0);
    // INSERT ... RETURNING gives rows and a count.
    auto ret = c->prepare("INSERT INTO ra VALUES ($1, $2) RETURNING id * 10");
    EXPECT_TRUE(ret->hasResultSet());
    EXPECT_EQ(ret->paramCount(), 2);
    ret->setParam(0, Value(50));
    ret->setParam(1, Value(5));
    ret->execute();
    // With RETURNING, the statement both counts one affected row and yields 50 * 10 = 500.
    EXPECT_EQ(ret->rowsAffected(), 1);
    ASSERT_TRUE(ret->fetch(row));
    EXPECT_EQ(row[0], Value(500));
    c->rollback();
}

TEST_F(PgTypes, ReexecutionWithNewParameters)
{
    auto c = open();
    c->executeImmediate("CREATE TABLE rx (id integer primary key, name varchar(20), price numeric(15,2))");
    auto ins = c->prepare("INSERT INTO rx (id, name, price) VALUES ($1, $2, $3)");
    // The same prepared insert runs 2000 times. Parameters set before each execute replace the
    // previous ones, and every tenth price is Null.
    for (int i = 1; i <= 2000; ++i) {
        ins->setParam(0, Value(i));
        ins->setParam(1, Value(QStringLiteral("Item %1 ç").arg(i)));
        // The price is i * 101 at scale 2; for example, i = 3 gives 3.03.
        ins->setParam(2, i % 10 == 0 ? Value() : Value::decimal(i * 101LL, 2));
        ins->execute();
        ASSERT_EQ(ins->rowsAffected(), 1);
    }
    EXPECT_EQ(scalar(*c, "SELECT count(*) FROM rx"), Value(2000));
    // i % 10 == 0 holds for 10, 20, ..., 2000, which is 200 rows.
    EXPECT_EQ(scalar(*c, "SELECT count(*) FROM rx WHERE price IS NULL"), Value(200));
    // The sum of i * 101 over 1..2000, minus the Null rows 10k for k = 1..200, is 101 * (2001000 -
    // 201000) = 181800000, that is 1818000.00 at scale 2.
    EXPECT_EQ(scalar(*c, "SELECT sum(price) FROM rx"),
              Value::decimal(101LL * (2000 * 2001 / 2 - 10 * (200 * 201 / 2)), 2));

    // One prepared select, opened again and again with other parameters.
    auto sel = c->prepare("SELECT name FROM rx WHERE id = $1");
    std::vector<Value> row;
    // 3000 lies past the last id, so its execute opens an empty result.
    for (int id : {5, 1999, 42, 3000}) {
        sel->setParam(0, Value(id));
        sel->execute();
        if (id > 2000) {
            EXPECT_FALSE(sel->fetch(row));
            continue;
        }
        ASSERT_TRUE(sel->fetch(row));
        EXPECT_EQ(row[0], Value(QStringLiteral("Item %1 ç").arg(id)));
        // id is the primary key, so each match is a single row.
        EXPECT_FALSE(sel->fetch(row));
    }
    // Executing while rows are still unread starts over.
    sel->setParam(0, Value(7));
    sel->execute();
    // The first result is dropped unread, and the fetch below returns the first row of the second
    // execute.
    sel->execute();
    ASSERT_TRUE(sel->fetch(row));
    EXPECT_EQ(row[0], Value(QStringLiteral("Item 7 ç")));
    // After closeCursor, fetch reports no row rather than failing.
    sel->closeCursor();
    EXPECT_FALSE(sel->fetch(row));
    c->rollback();
}

TEST_F(PgTypes, ParametersFollowTheTypeTheServerInfers)
{
    auto c = open();
    c->executeImmediate("CREATE TABLE pv (id integer, code varchar(10), flag boolean, d date)");
    // Row 2's code keeps its leading zeros as text, and its date lies before 1899.
    exec(*c, "INSERT INTO pv VALUES (1, '10', true, '2024-01-31'), (2, '007', false, '1850-12-01')");

    // A varchar column compared with a parameter given as Integer: the value goes as text.
    EXPECT_EQ(scalar(*c, "SELECT id FROM pv WHERE code = $1", {Value(10)}), Value(1));
    EXPECT_TRUE(query(*c, "SELECT id FROM pv WHERE code = $1", {Value(7)}).empty()); // '7' <> '007'
    // An integer parameter accepts integer text, and refuses other text with a clear message.
    EXPECT_EQ(scalar(*c, "SELECT code FROM pv WHERE id = $1", {Value(" 2 ")}), Value("007"));
    auto st = c->prepare("SELECT code FROM pv WHERE id = $1");
    for (const char* bad : {"abc", "", "1.5", "1,5"}) {
        SCOPED_TRACE(bad);
        // The conversion error comes from setParam itself, before any execute. The message is in
        // Portuguese and must name the parameter as $1 and the integer type.
        const SqlError e = pgtest::expectSqlError([&] { st->setParam(0, Value(bad)); });
        EXPECT_TRUE(e.message().contains("parâmetro $1")) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains("número inteiro")) << e.message().toStdString();
    }
    // Float rounds for an integer parameter (Delphi's Round); Boolean reads as 1/0.
    EXPECT_EQ(scalar(*c, "SELECT $1::integer + 0", {Value(2.5)}), Value(2));
    // Integer 1 against the boolean column means true, which only row 1 has.
    EXPECT_EQ(scalar(*c, "SELECT count(*) FROM pv WHERE flag = $1", {Value(1)}), Value(1));
    EXPECT_EQ(scalar(*c, "SELECT id FROM pv WHERE flag = $1", {Value(false)}), Value(2));
    // Dates: a DateTime for a date parameter, text in ISO form, and MM/DD/YYYY literals.
    EXPECT_EQ(scalar(*c, "SELECT id FROM pv WHERE d = $1", {dateTime(2024, 1, 31, 15, 0, 0, 0)}), Value(1));
    EXPECT_EQ(scalar(*c, "SELECT id FROM pv WHERE d = $1", {Value("1850-12-01")}), Value(2));
    // Here the date text sits inside the SQL rather than in a parameter, so the server parses it.
    EXPECT_EQ(scalar(*c, "SELECT id FROM pv WHERE d = '01/31/2024'"), Value(1));
    // Unknown parameter index.
    const SqlError e = pgtest::expectSqlError([&] { st->setParam(1, Value(1)); });
    EXPECT_TRUE(e.message().contains("inexistente")) << e.message().toStdString();
    c->rollback();
}
