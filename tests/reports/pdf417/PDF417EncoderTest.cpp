// Encoding core: compaction, error correction, sizing and the module rows.
#include "reports/pdf417/PDF417Encoder.h"
#include "reports/pdf417/PDF417Tables.h"

#include "PDF417TestUtil.h"

#include <gtest/gtest.h>

using namespace vz::pdf417;
using pdf417test::bytesOf;

namespace {

// Uppercase text of `dataCodewords` - 1 text codewords (two letters each).
QByteArray lettersFor(int dataCodewords)
{
    return QByteArray(2 * (dataCodewords - 1), 'Q');
}

int modPow3(int e)
{
    int r = 1;
    for (int i = 0; i < e; ++i) r = r * 3 % 929;
    return r;
}

} // namespace

TEST(PDF417ReedSolomon, HandComputedVector)
{
    // Data 2, 5 at level 0: C(x) = 2x^3 + 5x^2 + e1 x + e0 must vanish at x = 3 and x = 9 (mod 929):
    //   3 e1 + e0 = -99, 9 e1 + e0 = -5  =>  6 e1 = 94, 6^-1 = 155  =>  e1 = 635, e0 = 783.
    EXPECT_EQ(errorCorrection({2, 5}, 0), (std::vector<int>{635, 783}));

    // "PDF417": P D | F ml | 4 1 | 7 pad = 453 178 121 239 after the length descriptor 5; at level 1
    // the four codewords 452 327 657 619 make the polynomial vanish at 3, 9, 27 and 81.
    EXPECT_EQ(compact("PDF417"), (std::vector<int>{453, 178, 121, 239}));
    EXPECT_EQ(errorCorrection({5, 453, 178, 121, 239}, 1), (std::vector<int>{452, 327, 657, 619}));
}

TEST(PDF417ReedSolomon, CodewordPolynomialHasTheGeneratorRootsAtEveryLevel)
{
    std::vector<int> data;
    for (int i = 0; i < 40; ++i) data.push_back((i * 37 + 11) % 929);
    for (int level = 0; level <= 8; ++level) {
        SCOPED_TRACE(level);
        const std::vector<int> ec = errorCorrection(data, level);
        ASSERT_EQ(static_cast<int>(ec.size()), errorCodewordCount(level));
        std::vector<int> all = data;
        all.insert(all.end(), ec.begin(), ec.end());
        for (int i = 1; i <= errorCodewordCount(level); ++i) {
            const int x = modPow3(i);
            long long v = 0;
            for (int c : all) v = (v * x + c) % 929; // Horner, highest power first
            ASSERT_EQ(v, 0) << "root 3^" << i;
        }
    }
}

TEST(PDF417Compaction, CodewordsOfEachMode)
{
    struct Case {
        const char* name;
        QByteArray input;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"two capitals", "AB", {0 * 30 + 1}},
        {"latch to lower", "Ab", {0 * 30 + 27, 1 * 30 + 29}},
        {"lower from the start", "ab", {27 * 30 + 0, 1 * 30 + 29}},
        {"shift to capital", "aBc", {27 * 30 + 0, 27 * 30 + 1, 2 * 30 + 29}},
        {"digit through mixed", "A1", {0 * 30 + 28, 1 * 30 + 29}},
        {"punctuation shift", "A;", {0 * 30 + 29, 0 * 30 + 29}},
        {"punctuation latch", "A;<", {0 * 30 + 28, 25 * 30 + 0, 1 * 30 + 29}},
        {"space", "A B", {0 * 30 + 26, 1 * 30 + 29}},
        // CR and LF: punctuation latch through mixed, back to alpha for B.
        {"CR LF", "A\r\nB", {0 * 30 + 28, 25 * 30 + 11, 15 * 30 + 29, 1 * 30 + 29}},
        // "1" + digits in base 900.
        {"13 digits", "1234567890123", {902, 17, 110, 836, 811, 223}},
        {"45 digits in two groups",
         QByteArray("1234567890").repeated(4) + "12345",
         {902, 491, 81, 137, 450, 302, 67, 15, 174, 492, 862, 667, 475, 869, 12, 434, 15}},
        {"one byte", bytesOf({0x80}), {901, 128}},
        // 0x808182838485 in base 900, under the six-byte latch.
        {"six bytes", bytesOf({0x80, 0x81, 0x82, 0x83, 0x84, 0x85}), {924, 215, 318, 502, 193, 33}},
        {"seven bytes",
         bytesOf({0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x00}),
         {901, 215, 318, 502, 193, 33, 0}},
        {"byte then text",
         QByteArray("\xE9") + "ABCDE",
         {901, 0xE9, 900, 0 * 30 + 1, 2 * 30 + 3, 4 * 30 + 29}},
        {"short text between bytes stays bytes",
         QByteArray("\xE9") + "AB" + "\xE9",
         {901, 0xE9, 'A', 'B', 0xE9}},
        // A lone byte inside text is shifted in (913); an odd count before it is padded with a latch
        // towards the next character's sub-mode.
        {"shifted byte after an even count",
         QByteArray("AB") + "\x80" + "CD",
         {0 * 30 + 1, 913, 0x80, 2 * 30 + 3}},
        {"shifted byte, capitals around",
         QByteArray("ABC") + "\x80" + "DEF",
         {0 * 30 + 1, 2 * 30 + 28, 913, 0x80, 28 * 30 + 3, 4 * 30 + 5}},
        {"shifted byte, lower case around",
         QByteArray("ab") + "\x80" + "cd",
         {27 * 30 + 0, 1 * 30 + 28, 913, 0x80, 27 * 30 + 2, 3 * 30 + 29}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(compact(c.input), c.expected);
    }
}

TEST(PDF417Compaction, NumericOnlyFromThirteenDigits)
{
    const std::vector<int> twelve = compact("A123456789012");
    EXPECT_EQ(std::count(twelve.begin(), twelve.end(), 902), 0);
    const std::vector<int> thirteen = compact("A1234567890123");
    ASSERT_GE(thirteen.size(), 2u);
    EXPECT_EQ(thirteen[1], 902);
}

TEST(PDF417Sizing, RowsColumnsAndLevel)
{
    struct Case {
        const char* name;
        Shape shape;
        int columns, rows;
        bool autoLevel;
        int level;
        int dataCodewords;
        int expColumns, expRows, expLevel;
    };
    const Case cases[] = {
        {"fixed columns", Shape::FixedColumns, 3, 0, false, 0, 20, 3, 8, 1},
        {"fixed columns, rows above 90", Shape::FixedColumns, 1, 0, false, 0, 200, 3, 90, 5},
        {"fixed columns 0 becomes 1", Shape::FixedColumns, 0, 0, false, 0, 20, 1, 22, 0},
        {"fixed rows", Shape::FixedRows, 0, 5, false, 0, 20, 5, 5, 1},
        {"fixed rows, columns above 30", Shape::FixedRows, 0, 3, false, 0, 200, 30, 7, 2},
        {"fixed rows 100 becomes 90", Shape::FixedRows, 0, 100, false, 0, 20, 1, 90, 5},
        {"rectangle", Shape::FixedRectangle, 10, 10, false, 0, 20, 10, 10, 5},
        {"rectangle too small", Shape::FixedRectangle, 2, 3, false, 0, 20, 2, 11, 0},
        {"rectangle above 928, wide", Shape::FixedRectangle, 30, 90, false, 0, 20, 29, 32, 8},
        {"rectangle above 928, narrow", Shape::FixedRectangle, 20, 60, false, 0, 20, 16, 58, 8},
        {"aspect ratio", Shape::AspectRatio, 0, 0, true, 0, 20, 2, 14, 2},
        {"aspect ratio, level 5", Shape::AspectRatio, 0, 0, true, 0, 400, 11, 43, 5},
        {"automatic level limited by space", Shape::AspectRatio, 0, 0, true, 0, 900, 16, 58, 3},
        {"given level kept when nothing more fits", Shape::FixedColumns, 4, 0, false, 3, 20, 4, 9, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EncodeParams p;
        p.shape = c.shape;
        p.columns = c.columns;
        p.rows = c.rows;
        p.autoErrorLevel = c.autoLevel;
        p.errorLevel = c.level;
        const QByteArray text = lettersFor(c.dataCodewords);
        ASSERT_EQ(static_cast<int>(compact(text).size()) + 1, c.dataCodewords);
        const Symbol s = encode(text, p);
        ASSERT_EQ(s.error, eeOk);
        EXPECT_EQ(s.columns, c.expColumns);
        EXPECT_EQ(s.rows, c.expRows);
        EXPECT_EQ(s.errorLevel, c.expLevel);
        // Every cell is used: descriptor, data, padding, error correction.
        const int capacity = s.rows * s.columns;
        ASSERT_EQ(static_cast<int>(s.codewords.size()), capacity);
        const int ec = errorCodewordCount(s.errorLevel);
        EXPECT_EQ(s.codewords[0], capacity - ec);
        for (int i = c.dataCodewords; i < capacity - ec; ++i) ASSERT_EQ(s.codewords[i], kPadCodeword) << i;
        EXPECT_EQ(s.moduleColumns, 17 * s.columns + 69);
        EXPECT_EQ(s.bytesPerRow, (s.moduleColumns + 7) / 8);
        EXPECT_EQ(s.bits.size(), s.rows * s.bytesPerRow);
    }
}

TEST(PDF417Sizing, RecommendedLevels)
{
    const std::pair<int, int> cases[] = {{1, 2},   {40, 2},  {41, 3},  {160, 3},
                                         {161, 4}, {320, 4}, {321, 5}, {864, 5}};
    for (auto [count, level] : cases) EXPECT_EQ(recommendedErrorLevel(count), level) << count;
}

TEST(PDF417Layout, RowsCarryStartIndicatorsAndStop)
{
    EncodeParams p;
    p.autoErrorLevel = false;
    p.errorLevel = 1;
    p.shape = Shape::FixedRectangle;
    p.columns = 2;
    p.rows = 7;
    const Symbol s = encode("HELLO", p);
    ASSERT_EQ(s.error, eeOk);
    ASSERT_EQ(s.columns, 2);
    ASSERT_EQ(s.rows, 7);
    const int L = s.errorLevel;
    auto bitsAt = [&](int row, int start, int count) {
        std::uint32_t v = 0;
        for (int i = 0; i < count; ++i) v = (v << 1) | (s.module(row, start + i) ? 1u : 0u);
        return v;
    };
    for (int r = 0; r < s.rows; ++r) {
        SCOPED_TRACE(r);
        const auto& table = kClusterPatterns[r % 3];
        const int base = 30 * (r / 3);
        // Left and right indicators: rows, level and columns spread over the three clusters.
        const int left[3] = {base + (7 - 1) / 3, base + L * 3 + (7 - 1) % 3, base + 2 - 1};
        const int right[3] = {base + 2 - 1, base + (7 - 1) / 3, base + L * 3 + (7 - 1) % 3};
        EXPECT_EQ(bitsAt(r, 0, 17), kStartPattern);
        EXPECT_EQ(bitsAt(r, 17, 17), table[left[r % 3]]);
        for (int c = 0; c < 2; ++c) EXPECT_EQ(bitsAt(r, 34 + 17 * c, 17), table[s.codewords[r * 2 + c]]);
        EXPECT_EQ(bitsAt(r, 34 + 34, 17), table[right[r % 3]]);
        EXPECT_EQ(bitsAt(r, 85, 18), kStopPattern);
        // Padding bits of the last byte stay clear.
        for (int x = s.moduleColumns; x < s.bytesPerRow * 8; ++x) EXPECT_FALSE(s.module(r, x));
    }
}

TEST(PDF417Limits, TooBigAndInvalidParameters)
{
    EncodeParams p;
    // The byte limit comes before compaction, whatever the data.
    EXPECT_EQ(encode(QByteArray(5421, '1'), p).error, eeTextTooBig);
    // 1108 bytes: 184 six-byte groups (920 codewords) and 4 single bytes, with the latch and the
    // length descriptor 926 codewords, leaving 2 for error correction. One byte more does not fit.
    QByteArray bytes;
    for (int i = 0; i < 1109; ++i) bytes.append(static_cast<char>(0x80 + i % 128));
    EXPECT_EQ(encode(bytes.left(1108), p).error, eeOk);
    EXPECT_EQ(encode(bytes, p).error, eeTextTooBig);
    // Capitals: two per codeword, 925 codewords at most.
    EXPECT_EQ(encode(QByteArray(1850, 'Z'), p).error, eeOk);
    EXPECT_EQ(encode(QByteArray(1851, 'Z'), p).error, eeTextTooBig);
    // Digits: 61 groups of 44 (15 codewords each) and 26 more in 9 codewords.
    EXPECT_EQ(encode(QByteArray(2710, '7'), p).error, eeOk);
    EXPECT_EQ(encode(QByteArray(2711, '7'), p).error, eeTextTooBig);

    EncodeParams bad;
    bad.autoErrorLevel = false;
    bad.errorLevel = 9;
    EXPECT_EQ(encode("A", bad).error, eeInvalidParameters);
    bad.errorLevel = 2;
    bad.aspectRatio = 0;
    EXPECT_EQ(encode("A", bad).error, eeInvalidParameters);
}
