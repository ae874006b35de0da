// Exact scaled-integer conversions used for NUMERIC parameters.
#include "platform/sql/firebird/FirebirdNumeric.h"

#include <gtest/gtest.h>

#include <limits>

using namespace vz::sql::firebird;

TEST(FbNumeric, ScaledFromTextAndDouble)
{
    // The expected value is checked only when the expected status is Ok.
    struct Case {
        const char* text;
        int scale;
        NumberStatus status;
        qint64 value;
    };
    // "12,345" at scale 2 is 1234.5, which rounds to 1235, so a comma serves as the decimal point.
    // "-12.345" gives -1235, so halves round away from zero. "922337203685477.58075" at scale 4
    // becomes 9223372036854775807.5, which rounds past the qint64 maximum and overflows. Exponents
    // are refused.
    const Case cases[] = {
        {"0", 2, NumberStatus::Ok, 0},
        {"12,345", 2, NumberStatus::Ok, 1235},
        {"-12.345", 2, NumberStatus::Ok, -1235},
        {"12.344999", 2, NumberStatus::Ok, 1234},
        {"  +7 ", 3, NumberStatus::Ok, 7000},
        {".5", 0, NumberStatus::Ok, 1},
        {"-0.5", 0, NumberStatus::Ok, -1},
        {"9223372036854775807", 0, NumberStatus::Ok, std::numeric_limits<qint64>::max()},
        {"-9223372036854775808", 0, NumberStatus::Ok, std::numeric_limits<qint64>::min()},
        {"9223372036854775808", 0, NumberStatus::Overflow, 0},
        {"922337203685477.58075", 4, NumberStatus::Overflow, 0},
        {"99999999999999999999999999", 0, NumberStatus::Overflow, 0},
        {"", 2, NumberStatus::Invalid, 0},
        {"-", 2, NumberStatus::Invalid, 0},
        {"1.2.3", 2, NumberStatus::Invalid, 0},
        {"1 2", 2, NumberStatus::Invalid, 0},
        {"1e3", 2, NumberStatus::Invalid, 0},
    };
    for (const auto& c : cases) {
        qint64 out = 0;
        EXPECT_EQ(scaledFromText(QString::fromLatin1(c.text), c.scale, out), c.status) << c.text;
        if (c.status == NumberStatus::Ok) {
            EXPECT_EQ(out, c.value) << c.text;
        }
    }

    qint64 out = 0;
    // The result is 29, so the conversion does not simply round that binary product.
    ASSERT_EQ(scaledFromDouble(0.285, 2, out), NumberStatus::Ok); // 28.499999... as a product
    EXPECT_EQ(out, 29);
    ASSERT_EQ(scaledFromDouble(-1e-30, 4, out), NumberStatus::Ok);
    // A tiny negative value rounds to plain zero at scale 4.
    EXPECT_EQ(out, 0);
    // 1e19 exceeds the qint64 maximum of about 9.22e18.
    EXPECT_EQ(scaledFromDouble(1e19, 0, out), NumberStatus::Overflow);
    EXPECT_EQ(scaledFromDouble(std::numeric_limits<double>::quiet_NaN(), 0, out), NumberStatus::Invalid);
}

TEST(FbNumeric, Rescale)
{
    qint64 out = 0;
    // 125 at scale 2 is 1.25, which at scale 1 is 12.5 and rounds away from zero to 13, or -13 for
    // -125. 124 gives 12.4, which becomes 12.
    ASSERT_EQ(rescale(125, 2, 1, out), NumberStatus::Ok);
    EXPECT_EQ(out, 13);
    ASSERT_EQ(rescale(-125, 2, 1, out), NumberStatus::Ok);
    EXPECT_EQ(out, -13);
    ASSERT_EQ(rescale(124, 2, 1, out), NumberStatus::Ok);
    EXPECT_EQ(out, 12);
    // The qint64 minimum divided by 10^4 is ...477.5808, which rounds to ...478 without
    // overflowing.
    ASSERT_EQ(rescale(std::numeric_limits<qint64>::min(), 4, 0, out), NumberStatus::Ok);
    EXPECT_EQ(out, -922337203685478LL);
    // Going from scale 0 to scale 1 multiplies by 10, which pushes this value past the maximum.
    EXPECT_EQ(rescale(std::numeric_limits<qint64>::max() / 10 + 1, 0, 1, out), NumberStatus::Overflow);
}

TEST(FbNumeric, DoublesFromTextAndFloats)
{
    double d = 0;
    // Unlike scaledFromText, an exponent is accepted here. The comma counts as the decimal point,
    // so a thousands separator as in "1.000,5" makes the text invalid.
    EXPECT_TRUE(doubleFromText(u" 2,5 ", d));
    EXPECT_EQ(d, 2.5);
    EXPECT_TRUE(doubleFromText(u"-1.5E2", d));
    EXPECT_EQ(d, -150.0);
    EXPECT_FALSE(doubleFromText(u"1.000,5", d));
    EXPECT_FALSE(doubleFromText(u"abc", d));
    EXPECT_FALSE(doubleFromText(u"", d));
    // The float widens to the double of its shortest decimal text, giving exactly 1.1 rather than
    // the float's binary value.
    EXPECT_EQ(widenFloat(1.1f), 1.1);
    EXPECT_EQ(widenFloat(0.1f), 0.1);
}
