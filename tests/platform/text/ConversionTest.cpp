/*
 * Checks the platform's text conversions against literal expected results. It covers Windows-1252
 * encoding in both directions and Delphi-style float and date text, which uses a decimal comma and
 * day/month/year order. It also covers Delphi date numbers counted from 1899-12-30, TColor values
 * held in blue-green-red order, and numbers typed with thousands separators and a currency symbol.
 * Each test stands alone and shares no state with the others.
 */
#include "platform/text/DelphiConv.h"
#include "platform/text/TColor.h"
#include "platform/text/TypedNumber.h"
#include "platform/text/Win1252.h"

#include <gtest/gtest.h>

using namespace vz;
using namespace vz::text;

TEST(Win1252, RoundTripsEveryByteAndMapsTheHighRange)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b) all.append(char(b));
    // Decoding and then encoding all 256 byte values gives back the same bytes, so no byte is
    // dropped or merged with another.
    EXPECT_EQ(toWin1252(fromWin1252(all)), all);
    EXPECT_EQ(fromWin1252(QByteArray("\x80\x93\x94\xE7\xE3", 5)), QString::fromUtf8("€“”çã"));
    // Plain ASCII runs before, between and after the bytes that differ from Latin-1.
    struct Case {
        QByteArray bytes;
        const char* text;
    };
    const Case cases[] = {
        {"Produto de teste 12345", "Produto de teste 12345"},
        {"Pre\xE7o unit\xE1rio em \x80", "Preço unitário em €"},
        {"12345678\x93"
         "aspas\x94",
         "12345678“aspas”"},
        {"abcdefghijklmnop\x9F", "abcdefghijklmnopŸ"},
        {"\x8A", "Š"},
    };
    for (const Case& tc : cases) EXPECT_EQ(fromWin1252(tc.bytes), QString::fromUtf8(tc.text)) << tc.text;
    // Empty input gives a QString that is empty but not null.
    EXPECT_FALSE(fromWin1252("", 0).isNull());
    EXPECT_TRUE(fromWin1252("", 0).isEmpty());
    EXPECT_EQ(toWin1252(QString::fromUtf8("Ação €")), QByteArray("A\xE7\xE3o \x80"));
    // No Windows-1252 byte: '?', one per character (surrogate pairs count once).
    EXPECT_EQ(toWin1252(QString::fromUtf8("a\u4E2Db\U0001F600c")), QByteArray("a?b?c"));
    EXPECT_FALSE(isWin1252(QString::fromUtf8("\u4E2D")));
    EXPECT_TRUE(isWin1252(QString::fromUtf8("São Paulo – ok")));
}

TEST(DelphiConv, FloatToStrUsesFifteenDigitsAndDecimalComma)
{
    struct Case {
        double v;
        const char* text;
    };
    // Output keeps fifteen significant digits, so 0.1 + 0.2 (0.30000000000000004) prints as 0,3
    // and 1/3 prints fifteen threes. 123456789012345 has 15 digits and stays plain, while 1e15
    // needs 16 and switches to exponent form. Small values stay plain down to 0.00001, and
    // 0.000001 switches to exponent form.
    const Case cases[] = {
        {0, "0"},
        {1.5, "1,5"},
        {-2.25, "-2,25"},
        {100, "100"},
        {0.1 + 0.2, "0,3"},
        {1.0 / 3.0, "0,333333333333333"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1E15"},
        {1e20, "1E20"},
        {0.0001, "0,0001"},
        {0.00001, "0,00001"},
        {0.000001, "1E-6"},
        {1.5e-7, "1,5E-7"},
        {12345678901234.5678, "12345678901234,6"},
    };
    for (const Case& c : cases) EXPECT_EQ(floatToStr(c.v), QString::fromUtf8(c.text)) << c.v;
}

TEST(DelphiConv, StrToFloatAcceptsOnlyTheDecimalComma)
{
    EXPECT_DOUBLE_EQ(strToFloat("1,5"), 1.5);
    EXPECT_DOUBLE_EQ(strToFloat(" -2,25 "), -2.25);
    EXPECT_DOUBLE_EQ(strToFloat("1,5E3"), 1500);
    EXPECT_DOUBLE_EQ(strToFloat("10"), 10);
    // The refused texts are a point as the decimal separator, grouping, trailing characters, a
    // lone comma and blank text. Spaces around the number are accepted, as the " -2,25 " case
    // shows.
    for (const char* bad : {"", " ", "1.5", "1.000,5", "abc", "1,5x", ","})
        EXPECT_THROW(strToFloat(bad), EConvertError) << bad;
    try {
        strToFloat("abc");
    } catch (const EConvertError& e) {
        EXPECT_TRUE(e.message().contains("'abc'"));
    }
}

TEST(DelphiConv, DatesUseDayMonthYearAndDateZero)
{
    EXPECT_EQ(strToDate("05/03/2024"), QDate(2024, 3, 5));
    EXPECT_EQ(strToDate("5/3/2024"), QDate(2024, 3, 5));
    EXPECT_EQ(strToDate("29/02/2024"), QDate(2024, 2, 29));
    // 31/02 is no real day, 13 is no month, and year-first ISO order is refused.
    for (const char* bad : {"", "31/02/2024", "2024-03-05", "05/13/2024", "aa/bb/cccc"})
        EXPECT_THROW(strToDate(bad), EConvertError) << bad;
    EXPECT_EQ(dateToStr(QDate(2024, 3, 5)), "05/03/2024");
    EXPECT_EQ(toDelphiDateTime(QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC)), 0.0);
    // 2000-01-01 is 36526 days after 1899-12-30, and noon adds 0.5.
    EXPECT_EQ(toDelphiDateTime(QDateTime(QDate(2000, 1, 1), QTime(12, 0), Qt::UTC)), 36526.5);
    // A negative value keeps its fraction as a forward time of day. -1.25 is day -1 (1899-12-29)
    // plus 0.25 of a day (06:00), not 1.25 days before day zero.
    EXPECT_EQ(fromDelphiDateTime(-1.25), QDateTime(QDate(1899, 12, 29), QTime(6, 0), Qt::UTC));
    EXPECT_EQ(toDelphiDateTime(QDateTime(QDate(1899, 12, 29), QTime(6, 0), Qt::UTC)), -1.25);
    EXPECT_EQ(strToDateTime("05/03/2024 14:30:15"), QDateTime(QDate(2024, 3, 5), QTime(14, 30, 15), Qt::UTC));
    // In these patterns "mm" is the month and "nn" is the minutes.
    EXPECT_EQ(formatDateTime("dd/mm/yyyy hh:nn:ss", QDateTime(QDate(2024, 3, 5), QTime(9, 7, 3), Qt::UTC)),
              "05/03/2024 09:07:03");
    EXPECT_EQ(formatDateTime("yyyymmdd", QDateTime(QDate(2024, 3, 5), QTime(), Qt::UTC)), "20240305");
    EXPECT_EQ(formatDateTime("mm/dd/yyyy", QDateTime(QDate(2024, 3, 5), QTime(), Qt::UTC)), "03/05/2024");
}

TEST(DelphiConv, FormatFloatPlacesDigitsAndSeparators)
{
    struct Case {
        const char* fmt;
        double v;
        const char* text;
    };
    // ';' separates the positive, negative and zero sections, and '#' shows nothing for zero while
    // '0' forces a digit. 2.675 is expected as 2,68 even though the double lies just below 2.675.
    // 0.5 under "0" gives 1.
    const Case cases[] = {
        {"#,##0.00", 1234567.891, "1.234.567,89"},
        {"#,##0.00", 0, "0,00"},
        {"#,##0.00", -1234.5, "-1.234,50"},
        {"0.00", 2.675, "2,68"},
        {"0.##", 1, "1"},
        {"0.##", 1.5, "1,5"},
        {"000", 7, "007"},
        {"00000-000", 1234567, "01234-567"},
        {"R$ #,##0.00", 10, "R$ 10,00"},
        {"#,##0.00;(#,##0.00)", -5, "(5,00)"},
        {"0.00;-0.00;zero", 0, "zero"},
        {"#", 0, ""},
        {"0", 0.5, "1"},
        {"0.0000", 12345678901234.5678, "12345678901234,6000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatFloat(c.fmt, c.v), QString::fromUtf8(c.text)) << c.fmt << " " << c.v;
}

TEST(DelphiConv, ColorsAreBlueGreenRed)
{
    EXPECT_EQ(toQColor(clRed), QColor(255, 0, 0));
    // A TColor holds 0x00BBGGRR, so 0x00336699 has blue 0x33, green 0x66 and red 0x99.
    EXPECT_EQ(toQColor(0x00336699), QColor(0x99, 0x66, 0x33));
    // clNone becomes a fully transparent color.
    EXPECT_EQ(toQColor(clNone).alpha(), 0);
    EXPECT_EQ(fromQColor(QColor(0x99, 0x66, 0x33)), 0x00336699);
}

// Numbers typed back the way they are shown: the thousands separator only between whole groups of
// three, the currency symbol in front; anything else stays refused.
TEST(TypedNumber, ThousandsSeparatorsAndCurrencyAsShown)
{
    // Each text goes through both ungroupTypedNumber and tryTypedToFloat, which must accept
    // exactly the same texts. The plain form drops the grouping points, outer spaces and "R$" but
    // keeps the sign. The refused cases show the rules: a group of other than three digits, a
    // first group longer than three digits or a lone 0, a doubled or trailing point, a point used
    // as decimal separator, and a space as separator.
    const struct {
        const char* text;
        bool ok;
        const char* plain;
        double value;
    } cases[] = {
        {"1.500,00", true, "1500,00", 1500},
        {"1.500", true, "1500", 1500},
        {"12.345.678,9", true, "12345678,9", 12345678.9},
        {"1500,00", true, "1500,00", 1500},
        {",5", true, ",5", 0.5},
        {"-1.500,25", true, "-1500,25", -1500.25},
        {"+1.500", true, "+1500", 1500},
        {"R$ 1.500,00", true, "1500,00", 1500},
        {"-R$ 1.500,00", true, "-1500,00", -1500},
        {"R$ -2,50", true, "-2,50", -2.5},
        {" 999,99 ", true, "999,99", 999.99},
        {"1.50,0", false, "", 0},
        {"1,500,00", false, "", 0},
        {"1.5", false, "", 0},
        {"1.5000", false, "", 0},
        {"1234.567", false, "", 0},
        {"0.500", false, "", 0},
        {".500", false, "", 0},
        {"1..500", false, "", 0},
        {"1.500.", false, "", 0},
        {"1500.00", false, "", 0},
        {"1 500,00", false, "", 0},
        {"--1", false, "", 0},
        {"R$", false, "", 0},
        {"", false, "", 0},
        {"abc", false, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        QString plain;
        EXPECT_EQ(ungroupTypedNumber(QString::fromUtf8(c.text), plain), c.ok);
        double v = 0;
        EXPECT_EQ(tryTypedToFloat(QString::fromUtf8(c.text), v), c.ok);
        if (c.ok) {
            EXPECT_EQ(plain, QString::fromUtf8(c.plain));
            EXPECT_DOUBLE_EQ(v, c.value);
        }
    }
    // The strict conversion of the data layer keeps refusing separators.
    double v = 0;
    // tryStrToFloat takes no grouping at all.
    EXPECT_FALSE(tryStrToFloat(QStringLiteral("1.500,00"), v));
    // Exponents still go through the plain parser.
    EXPECT_TRUE(tryTypedToFloat(QStringLiteral("1,5E3"), v));
    EXPECT_DOUBLE_EQ(v, 1500);
    // A number beyond a double is refused, never read as infinity.
    for (const char* grande : {"1e309", "-1E400", "2e308"}) {
        EXPECT_FALSE(tryStrToFloat(QString::fromLatin1(grande), v)) << grande;
        EXPECT_THROW(strToFloat(QString::fromLatin1(grande)), EConvertError) << grande;
    }
    EXPECT_TRUE(tryStrToFloat(QStringLiteral("1e308"), v));
}
