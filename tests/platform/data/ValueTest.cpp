// Value: Null as empty, zero and date zero; exact decimals; date-times keep date and time.
#include "platform/data/Value.h"
#include "platform/text/Exceptions.h"

#include <gtest/gtest.h>

using namespace vz;

TEST(ValueConversions, NullReadsAsEmptyZeroAndDateZero)
{
    Value n;
    EXPECT_EQ(n.toString(), "");
    EXPECT_EQ(n.toInt(), 0);
    EXPECT_EQ(n.toDouble(), 0.0);
    // A Null date reads as 30 December 1899.
    EXPECT_EQ(n.toDate(), QDate(1899, 12, 30));
    // An empty string, unlike Null, is not a number and throws EConvertError.
    EXPECT_THROW(Value("").toInt(), EConvertError);
    EXPECT_THROW(Value("").toDouble(), EConvertError);
    EXPECT_EQ(Value("1,5").toDouble(), 1.5);
    // Halves round to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    EXPECT_EQ(Value(2.5).toInt(), 2); // banker's rounding
    EXPECT_EQ(Value(3.5).toInt(), 4);
}

TEST(ValueConversions, DecimalsStayExact)
{
    // The scale counts decimal places: 123456789012345678 at scale 4 is 12345678901234.5678. It is
    // written with a dot for SQL and a comma for display.
    const Value d = Value::decimal(123456789012345678LL, 4);
    EXPECT_EQ(d.toSqlText(), "12345678901234.5678");
    EXPECT_EQ(d.toString(), "12345678901234,5678");
    // Display text drops trailing zeros, so 1050 at scale 2 shows as "10,5".
    EXPECT_EQ(Value::decimal(1050, 2).toString(), "10,5");
    EXPECT_EQ(Value::decimal(-5, 2).toSqlText(), "-0.05");
    // Decimals also round halves to even: 12.5 gives 12 and 13.5 gives 14.
    EXPECT_EQ(Value::decimal(125, 1).toInt(), 12); // 12.5 -> 12 (even)
    EXPECT_EQ(Value::decimal(135, 1).toInt(), 14);
    // The compare uses the numeric value, so 100 at scale 2 equals the integer 1.
    EXPECT_EQ(Value::compare(Value::decimal(100, 2), Value(1)), 0);
}

TEST(ValueConversions, DateTimesKeepTheirDateAndTime)
{
    const Value v(QDateTime(QDate(2024, 3, 5), QTime(14, 30), Qt::UTC));
    EXPECT_EQ(v.toString(), "05/03/2024 14:30:00");
    EXPECT_EQ(Value(QDate(2024, 3, 5)).toString(), "05/03/2024");
    // Going to milliseconds and back keeps both the date and the time of day.
    EXPECT_EQ(Value::timeFromMsecs(v.toMsecs()).toDate(), QDate(2024, 3, 5));
    EXPECT_EQ(Value::timeFromMsecs(v.toMsecs()).toString(), "05/03/2024 14:30:00");
    EXPECT_EQ(Value(QTime(8, 5)).toString(), "08:05:00");
}
