// The pattern tables: every symbol character is a valid 17-module pattern of its cluster.
#include "reports/pdf417/PDF417Tables.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

using namespace vz::pdf417;

namespace {

// Bar and space widths of a pattern of `modules` modules (first module in the highest bit).
std::vector<int> widths(std::uint32_t pattern, int modules)
{
    std::vector<int> w;
    int prev = -1;
    for (int m = modules - 1; m >= 0; --m) {
        const int bit = (pattern >> m) & 1;
        if (bit == prev) ++w.back();
        else w.push_back(1);
        prev = bit;
    }
    return w;
}

} // namespace

TEST(PDF417Tables, EverySymbolCharacterIsFourBarsFourSpacesOfItsCluster)
{
    std::set<std::uint32_t> seen;
    for (int k = 0; k < 3; ++k) {
        for (int cw = 0; cw < kCodewordCount; ++cw) {
            const std::uint32_t p = kClusterPatterns[k][cw];
            SCOPED_TRACE(testing::Message() << "cluster " << 3 * k << " codeword " << cw);
            ASSERT_EQ(p >> 17, 0u);
            ASSERT_TRUE(p & 0x10000u) << "starts with a bar";
            ASSERT_FALSE(p & 1u) << "ends with a space";
            const std::vector<int> w = widths(p, 17);
            ASSERT_EQ(w.size(), 8u);
            for (int e : w) {
                ASSERT_GE(e, 1);
                ASSERT_LE(e, 6);
            }
            // Cluster number from the bar widths.
            EXPECT_EQ((w[0] - w[2] + w[4] - w[6] + 9) % 9, 3 * k);
            seen.insert(p);
        }
    }
    EXPECT_EQ(seen.size(), 3u * kCodewordCount) << "no pattern is used twice";
}

TEST(PDF417Tables, KnownCodewordsAndStartStopPatterns)
{
    // Bar/space widths as the symbology lists them.
    struct Case {
        int cluster;
        int codeword;
        std::vector<int> widths;
    };
    const Case cases[] = {
        {0, 0, {3, 1, 1, 1, 1, 1, 3, 6}},
        {0, 1, {4, 1, 1, 1, 1, 1, 4, 4}},
        {0, 2, {5, 1, 1, 1, 1, 1, 5, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "cluster " << c.cluster << " codeword " << c.codeword);
        EXPECT_EQ(widths(kClusterPatterns[c.cluster / 3][c.codeword], 17), c.widths);
    }
    EXPECT_EQ(widths(kStartPattern, kStartModules), (std::vector<int>{8, 1, 1, 1, 1, 1, 1, 3}));
    EXPECT_EQ(widths(kStopPattern, kStopModules), (std::vector<int>{7, 1, 1, 3, 1, 1, 1, 2, 1}));
}
