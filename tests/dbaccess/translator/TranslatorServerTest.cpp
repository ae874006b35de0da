// The translated forms executed on the real servers: Firebird and PostgreSQL must give the same
// results (and the right ones) for the rewrites whose meaning matters.
#include "dbaccess/SqlTranslator.h"
#include "platform/sql/Driver.h"
#include "support/TestDatabases.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>

#include <algorithm>
#include <memory>
#include <ostream>

using namespace vz;
using namespace vz::sql;
using vz::dbaccess::TranslateSQL;

namespace {

using Rows = std::vector<QStringList>;

// One test row of VENDA.
struct Venda {
    int id;
    int grupo;
    const char* nome;
    const char* codigo;
    // data and data2 feed the day differences, inicio and fim the timestamp minute differences,
    // hIni and hFim the TIME columns H_INI and H_FIM.
    QDate data;
    QDate data2;
    QDateTime inicio;
    QDateTime fim;
    QTime hIni;
    QTime hFim;
};

const std::vector<Venda>& vendas()
{
    // The rows cover edge cases: the leap day 02/29/2024 (row 5), 12/30/2024, which lies in ISO
    // week 1 of 2025, with a span across midnight (row 2), fim before inicio (row 3), codes
    // without '-' (XYZ, Z), and two rows named Ana in different groups (rows 1 and 5).
    static const std::vector<Venda> rows = {
        {1,
         1,
         "Ana",
         "AB-12",
         {2024, 3, 5},
         {2024, 1, 1},
         {{2024, 3, 5}, {8, 5, 0}},
         {{2024, 3, 5}, {10, 45, 30}},
         {8, 5, 0},
         {10, 45, 30}},
        {2,
         1,
         "Bruno",
         "XYZ",
         {2024, 12, 30},
         {2024, 12, 25},
         {{2024, 12, 30}, {23, 50, 0}},
         {{2024, 12, 31}, {0, 10, 59}},
         {23, 50, 0},
         {23, 59, 59}},
        {3,
         2,
         "Carla",
         "-9",
         {2024, 1, 7},
         {2024, 3, 1},
         {{2024, 1, 7}, {12, 0, 0}},
         {{2024, 1, 7}, {11, 0, 0}},
         {12, 0, 0},
         {11, 0, 0}},
        {4,
         2,
         "Davi",
         "A-B-C",
         {2023, 1, 1},
         {2023, 1, 1},
         {{2023, 1, 1}, {0, 0, 0}},
         {{2023, 1, 3}, {0, 0, 1}},
         {0, 0, 0},
         {0, 0, 1}},
        {5,
         2,
         "Ana",
         "Z",
         {2024, 2, 29},
         {2023, 2, 28},
         {{2024, 2, 29}, {7, 59, 59}},
         {{2024, 2, 29}, {8, 0, 58}},
         {7, 59, 59},
         {8, 0, 58}},
    };
    return rows;
}

// Dates as the program writes them in SQL: 'MM/DD/YYYY' and 'MM/DD/YYYY HH:NN:SS'.
QString sqlDate(const QDate& d)
{
    // Example: QDate(2024, 3, 5) gives '03/05/2024', month first and zero-padded; the servers only
    // ever see this form after TranslateSQL.
    return "'" + d.toString("MM/dd/yyyy") + "'";
}
QString sqlDateTime(const QDateTime& dt)
{
    return "'" + dt.toString("MM/dd/yyyy HH:mm:ss") + "'";
}

// Cells compared as text: numbers (also numeric texts such as TO_CHAR's '08') as plain integers.
QString cell(const Value& v)
{
    switch (v.type()) {
    case ValueType::Null: return "NULL";
    case ValueType::Integer:
    case ValueType::Float:
    case ValueType::Decimal:
    case ValueType::Boolean: {
        const double d = v.toDouble();
        // Whole values print as integers, so 3.0 from one server and 3 from the other compare
        // equal; 2.5 prints as 2.5, with at most 15 significant digits.
        if (d == double(qint64(d))) return QString::number(qint64(d));
        return QString::number(d, 'g', 15);
    }
    case ValueType::String: {
        // The text is trimmed and, when it parses as an integer, renumbered: TO_CHAR's '08'
        // becomes 8 and ' 9' becomes 9, while 'Ana' stays text.
        const QString s = v.toString().trimmed();
        bool ok = false;
        const qint64 n = s.toLongLong(&ok);
        return ok ? QString::number(n) : s;
    }
    // Dates, times and other types are compared through Value's own text.
    default: return v.toString();
    }
}

struct Server {
    const char* name;
    QString driverId;
    std::unique_ptr<vztest::TestDatabase> db; // dropped after the connection closes
    // Declared after db, so it is destroyed first when a Server goes away; keep this order.
    std::unique_ptr<Connection> conn;
};

Rows run(Server& s, const QString& sql)
{
    // Callers always pass program SQL; each server gets its own translation, chosen by its driver
    // id.
    const QString translated = TranslateSQL(sql, s.driverId);
    auto st = s.conn->prepare(translated);
    st->execute();
    Rows out;
    std::vector<Value> row;
    // fetch refills row with the next record's values and returns false after the last one.
    while (st->fetch(row)) {
        QStringList r;
        for (const Value& v : row) r << cell(v);
        out.push_back(r);
    }
    return out;
}

int weekday(const QDate& d)
{
    // QDate numbers Monday 1 to Sunday 7; the modulo maps Sunday to 0 and leaves the others, e.g.
    // Tuesday 03/05/2024 gives 2.
    return d.dayOfWeek() % 7;
} // Sunday 0 .. Saturday 6
qint64 minutes(qint64 msecs)
{
    // The absolute value is taken first, then integer division drops the seconds: row 1 runs from
    // 08:05:00 to 10:45:30, 9630000 ms, which gives 160 minutes.
    return std::llabs(msecs) / 60000;
}

class TranslatorServer : public ::testing::Test {
protected:
    static std::vector<Server>& servers()
    {
        // One list shared by every test of the suite: it is filled once by SetUpTestSuite and
        // emptied by TearDownTestSuite.
        static std::vector<Server> s;
        return s;
    }

    static void SetUpTestSuite()
    {
        for (const auto& [server, name] : {std::pair{vztest::Server::FirebirdServer, "Firebird"},
                                           std::pair{vztest::Server::Postgres, "PostgreSQL"}}) {
            auto db = vztest::createTestDatabase(server, 4096, "translator");
            // A server that is not available is left out of the list; SetUp then finds fewer than
            // two entries.
            if (!db->available()) continue;
            auto conn = Connection::connect(db->params);
            servers().push_back(Server{name, db->params.driverId, std::move(db), std::move(conn)});
        }
        // The table is created and filled only on the servers that made it into the list.
        for (Server& s : servers()) fill(s);
    }

    // Clearing destroys each Server, closing its connection before its test database goes.
    static void TearDownTestSuite() { servers().clear(); }

    static void fill(Server& s)
    {
        // OBS is a text blob on Firebird and TEXT on PostgreSQL, so VZ_BLOB(OBS) is read from each
        // server's own long-text type.
        const QString blob = s.driverId == "FB" ? "BLOB SUB_TYPE TEXT" : "TEXT";
        s.conn->executeImmediate(
            "CREATE TABLE VENDA (ID INTEGER NOT NULL PRIMARY KEY, GRUPO INTEGER, "
            "NOME VARCHAR(40), CODIGO VARCHAR(20), DATA DATE, DATA2 DATE, INICIO TIMESTAMP, "
            "FIM TIMESTAMP, H_INI TIME, H_FIM TIME, OBS " +
            blob + ")");
        // The table is committed before the inserts that use it.
        s.conn->commit();
        for (const Venda& v : vendas()) {
            // Written once with the program's date literals; the translator gives each server its form.
            const QString sql =
                QString("INSERT INTO VENDA VALUES (%1, %2, '%3', '%4', %5, %6, %7, %8, '%9', '%10', "
                        "'Observação %3')")
                    .arg(v.id)
                    .arg(v.grupo)
                    .arg(v.nome, v.codigo, sqlDate(v.data), sqlDate(v.data2), sqlDateTime(v.inicio),
                         sqlDateTime(v.fim))
                    .arg(v.hIni.toString("HH:mm:ss"), v.hFim.toString("HH:mm:ss"));
            // Every insert goes through TranslateSQL, so the same MM/DD/YYYY literals reach each
            // server in its own date form; a rewrite that swapped day and month would show up in
            // the later day and month checks.
            s.conn->executeImmediate(TranslateSQL(sql, s.driverId));
        }
        s.conn->commit();
    }

    void SetUp() override
    {
        const auto fb = vztest::firebirdServer();
        const auto pg = vztest::postgresServer();
        VZ_REQUIRE_SERVER(fb, "Firebird");
        VZ_REQUIRE_SERVER(pg, "PostgreSQL");
        // The tests compare both servers, so the suite needs exactly two live connections.
        ASSERT_EQ(servers().size(), 2u);
    }

    // Runs `sql` on every server and checks each result against `expected`.
    void expectRows(const QString& sql, const Rows& expected, bool sortCells = false)
    {
        for (Server& s : servers()) {
            // The trace shows the translated text that this server received.
            SCOPED_TRACE(std::string(s.name) + ": " + TranslateSQL(sql, s.driverId).toStdString());
            Rows got;
            try {
                got = run(s, sql);
            } catch (const vz::Exception& e) {
                // A server error fails the test for that server only; the loop goes on to the
                // other one.
                ADD_FAILURE() << e.message().toStdString();
                continue;
            }
            if (sortCells) // aggregated lists come in no fixed order: compare their sorted items
                for (QStringList& r : got)
                    for (QString& c : r) {
                        // The cell is split on ',' and each item trimmed, so "Bruno, Ana" becomes
                        // "Ana,Bruno"; a name holding a comma would be split too.
                        QStringList items = c.split(',');
                        for (QString& i : items) i = i.trimmed();
                        std::sort(items.begin(), items.end());
                        c = items.join(',');
                    }
            EXPECT_EQ(got, expected);
        }
    }
};

} // namespace

TEST_F(TranslatorServer, DateLiteralsReachEveryServerAsTheSameDay)
{
    Rows expected;
    // Each expected row follows the select list: day, month and year of DATA, then hour and minute
    // of INICIO.
    for (const Venda& v : vendas())
        expected.push_back({QString::number(v.id), QString::number(v.data.day()),
                            QString::number(v.data.month()), QString::number(v.data.year()),
                            QString::number(v.inicio.time().hour()),
                            QString::number(v.inicio.time().minute())});
    expectRows(
        "SELECT ID, UDF_DAY(DATA), UDF_MONTH(DATA), UDF_YEAR(DATA), UDF_HOUR(INICIO), UDF_MINUTE(INICIO) "
        "FROM VENDA ORDER BY ID",
        expected);
    // The 2024 dates keep rows 1, 2, 3 and 5; INICIO at or after 03/05/2024 08:05:00 keeps row 1
    // (equal to the bound) and row 2, and DESCENDING lists them as 2, 1.
    expectRows("SELECT ID FROM VENDA WHERE DATA BETWEEN '01/01/2024' AND '12/31/2024' "
               "AND INICIO >= '03/05/2024 08:05:00' ORDER BY ID DESCENDING",
               {{"2"}, {"1"}});
    // Row 5 matches DATA 02/29/2024 and row 4 matches FIM to the second, so the count is 2.
    expectRows("SELECT COUNT(*) FROM VENDA WHERE DATA = '02/29/2024' OR FIM = '01/03/2023 00:00:01'",
               {{"2"}});
}

TEST_F(TranslatorServer, WeekdayAndWeekNumber)
{
    Rows expected;
    for (const Venda& v : vendas())
        expected.push_back(
            {QString::number(v.id), QString::number(weekday(v.data)), QString::number(v.data.weekNumber())});
    // WEEK_NUMBER is compared with QDate::weekNumber, the ISO week, and UDF_WEEKDAY with weekday()
    // above.
    expectRows("SELECT ID, UDF_WEEKDAY(DATA), WEEK_NUMBER[DATA] FROM VENDA ORDER BY ID", expected);
    // 03/05/2024 is a Tuesday; 12/30/2024 lies in week 1 of 2025.
    expectRows("SELECT UDF_WEEKDAY('03/05/2024'), WEEK_NUMBER[DATA] FROM VENDA WHERE ID = 2", {{"2", "1"}});
}

TEST_F(TranslatorServer, DayAndMinuteDifferences)
{
    const QDate jan1(2024, 1, 1);
    Rows days, mins;
    for (const Venda& v : vendas()) {
        // Day counts are absolute: row 1 goes from 03/05/2024 to 01/01/2024, 31 + 29 + 4 = 64
        // days, and the span from 01/01/2024 is the same 64.
        days.push_back({QString::number(v.id), QString::number(std::llabs(v.data.daysTo(v.data2))),
                        QString::number(std::llabs(jan1.daysTo(v.data)))});
        // Row 2 crosses midnight, 23:50:00 to 00:10:59, which gives 20 minutes; row 3 runs
        // backwards, 12:00 to 11:00, and the absolute value gives 60.
        mins.push_back({QString::number(v.id), QString::number(minutes(v.inicio.msecsTo(v.fim))),
                        QString::number(minutes(v.hIni.msecsTo(v.hFim)))});
    }
    expectRows(
        "SELECT ID, UDF_DAYSBETWEEN(DATA, DATA2), UDF_DAYSPAN(DATA, '01/01/2024') FROM VENDA ORDER BY ID",
        days);
    // FIM is the first argument and INICIO the second; the expected values are absolute, so the
    // server results must be too.
    expectRows(
        "SELECT ID, UDF_MINUTESBETWEEN(FIM, INICIO), UDF_MINUTESBETWEEN(H_FIM, H_INI) FROM VENDA ORDER BY ID",
        mins);
}

TEST_F(TranslatorServer, PositionAndSubstring)
{
    Rows expected;
    for (const Venda& v : vendas()) {
        const QString code = v.codigo;
        // indexOf gives -1 when there is no '-', and the +1 turns that into SQL's 0: "AB-12" gives
        // 3, "-9" gives 1 and "XYZ" gives 0.
        const QString pos = QString::number(code.indexOf('-') + 1);
        // mid(1, 3) counts from zero, the same slice as SUBSTRING FROM 2 FOR 3: "Bruno" gives
        // "run".
        expected.push_back({QString::number(v.id), pos, pos, QString(v.nome).mid(1, 3)});
    }
    expectRows("SELECT ID, POSITION('-' IN CODIGO), POSITION('-', CODIGO), SUBSTRING(NOME FROM 2 FOR 3) "
               "FROM VENDA ORDER BY ID",
               expected);
}

TEST_F(TranslatorServer, FirstRows)
{
    // Mode 'I' with a limit of 2 keeps the first two IDs of the inner order.
    expectRows("FIRST[(SELECT ID FROM VENDA ORDER BY ID), 'I', 2]", {{"1"}, {"2"}});
    expectRows("FIRST[(SELECT ID FROM VENDA WHERE GRUPO = 2 ORDER BY ID DESCENDING), 'I', 1]", {{"5"}});
    // Mode 'E' with an alias and a CRLF inside the select; ordering by NOME then ID gives the two
    // Ana rows, 1 and 5.
    expectRows("FIRST[(SELECT ID, NOME FROM VENDA\r\nORDER BY NOME, ID) X, 'E', 2]",
               {{"1", "Ana"}, {"5", "Ana"}});
    // The inner FIRST picks the two highest IDs, 5 and 4; the outer ORDER BY ID lists Davi (4)
    // before Ana (5).
    expectRows("SELECT NOME FROM VENDA WHERE ID IN (FIRST[(SELECT ID FROM VENDA ORDER BY ID DESC), 'I', 2]) "
               "ORDER BY ID",
               {{"Davi"}, {"Ana"}});
}

TEST_F(TranslatorServer, AggregatedLists)
{
    // Group 1 holds Ana and Bruno, group 2 holds Carla, Davi and the second Ana (row 5); the third
    // LIST argument is the ordering, yet the cells are still sorted before comparing.
    expectRows("SELECT GRUPO, LIST[NOME, ', ', NOME] FROM VENDA GROUP BY GRUPO ORDER BY GRUPO",
               {{"1", "Ana,Bruno"}, {"2", "Ana,Carla,Davi"}}, true);
    // DISTINCT folds the two Ana rows, IDs 1 and 5, into one item.
    expectRows("SELECT LIST[DISTINCT NOME, ',', NOME] FROM VENDA WHERE GRUPO = 2 OR ID = 1",
               {{"Ana,Carla,Davi"}}, true);
}

TEST_F(TranslatorServer, RenamesAndBlobText)
{
    Rows expected;
    // The rows are walked in reverse to match ORDER BY ID DESCENDING.
    for (auto it = vendas().rbegin(); it != vendas().rend(); ++it) {
        const QString nome = it->nome;
        // ASCII_CHAR(65) is 'A', put before the trimmed name; OBS was written as 'Observação '
        // followed by the name.
        expected.push_back({QString::number(it->id), QString::number(nome.size()), nome.toUpper(), "A" + nome,
                            QString::fromUtf8("Observação ") + nome});
    }
    expectRows("SELECT ID, UDF_LEN(NOME), UDF_UPPER(NOME), ASCII_CHAR(65) || UDF_TRIM(NOME), VZ_BLOB(OBS) "
               "FROM VENDA ORDER BY ID DESCENDING",
               expected);
}

TEST_F(TranslatorServer, LiteralsAndCommentsReachTheServerUnchanged)
{
    // The quoted UDF_LEN(, DESCENDING and C.*, and the commented UDF_HOUR and UDF_Y(, must reach
    // the server as written; only the bare UDF_LEN(NOME) is rewritten, giving 3 for Ana.
    expectRows("SELECT 'UDF_LEN(' || 'DESCENDING' || ' C.* UDF_X', UDF_LEN(NOME) /* UDF_HOUR(FIM) */ "
               "-- UDF_Y(\r\nFROM VENDA WHERE ID = 1",
               {{"UDF_LEN(DESCENDING C.* UDF_X", "3"}});
    // Row 1 starts at 08:05, so the hour is 8; the doubled quotes inside the literal come back
    // from the server as single ones.
    expectRows("SELECT /* UDF_HOUR(FIM) */ UDF_HOUR(INICIO), 'FIRST[(SELECT 1), ''I'', 1]' "
               "FROM VENDA WHERE ID = 1",
               {{"8", "FIRST[(SELECT 1), 'I', 1]"}});
    expectRows("SELECT VZ_BLOB(TRIM(OBS)) FROM VENDA WHERE ID = 1", {{QString::fromUtf8("Observação Ana")}});
    // The apostrophe inside the comment must not open a literal, and 'WHERE' inside a literal must
    // not be taken as a clause; only row 1 has DATA 03/05/2024.
    expectRows("SELECT COUNT(*) FROM VENDA /* it's */ WHERE DATA = '03/05/2024' AND NOME <> 'WHERE'",
               {{"1"}});
    // The correlated subquery reads the outer VENDA row: the highest ID in group 1 is 2, so both
    // kept rows show 2.
    expectRows("FIRST[(SELECT ID, (SELECT MAX(V.ID) FROM VENDA V WHERE V.GRUPO = VENDA.GRUPO) "
               "FROM VENDA ORDER BY ID), 'I', 2]",
               {{"1", "2"}, {"2", "2"}});
}
