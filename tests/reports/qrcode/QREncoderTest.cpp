// QR encoding core: codewords, Reed-Solomon, capacities, masks and whole symbols read back by zxing-cpp.
#include "reports/qrcode/QREncoder.h"
#include "reports/qrcode/ZXingDecode.h"

#include <QImage>

#include <gtest/gtest.h>

#include <bit>
#include <random>

using namespace vz::qr;
using vz::test::decodeSymbol;

namespace {

// Indexes by the enum's value, so it assumes L, M, Q, H are 0 to 3 in that order. The names match
// the level strings the decoder reports.
const char* levelName(EccLevel e)
{
    static const char* names[] = {"L", "M", "Q", "H"};
    return names[int(e)];
}

// The four levels in the order levelName expects.
constexpr EccLevel kLevels[] = {EccLevel::L, EccLevel::M, EccLevel::Q, EccLevel::H};

// Paints one pixel per module, dark modules black, inside a white margin of `quiet` modules for
// the decoder to read.
QImage render(const Symbol& s, int quiet = 4)
{
    QImage img(s.size + 2 * quiet, s.size + 2 * quiet, QImage::Format_RGB32);
    img.fill(Qt::white);
    for (int r = 0; r < s.size; ++r)
        for (int c = 0; c < s.size; ++c)
            if (s.module(r, c)) img.setPixel(c + quiet, r + quiet, qRgb(0, 0, 0));
    return img;
}

// Content of `count` characters valid for the mode, varied by seed.
QByteArray content(Mode mode, int count, unsigned seed)
{
    // Seeded, so a given seed always yields the same text. The recorded hashes below depend on
    // this and on std::mt19937's sequence, which the C++ standard fixes.
    std::mt19937 rng(seed);
    QByteArray out;
    for (int i = 0; i < count; ++i) {
        switch (mode) {
        case Mode::Numeric: out.append(char('0' + rng() % 10)); break;
        // Picks from the 45 characters that alphanumeric mode can encode.
        case Mode::Alphanumeric: out.append(AlphanumericChars[rng() % 45]); break;
        case Mode::Byte: out.append(char(rng() % 256)); break;
        }
    }
    return out;
}

// Largest number of characters of a mode that a version holds at a level.
int capacity(Mode mode, int version, EccLevel ecc)
{
    // Grows n while n + 1 characters still fit with the version range pinned to this one version.
    // For example, byte mode at version 1, level L stops at 17 because 18 no longer gives version
    // 1.
    int n = 0;
    while (smallestVersion(mode, n + 1, ecc, version, version) == version) ++n;
    return n;
}

// The four penalty rules read plainly: runs of five or more (3 + 1 per module beyond five), 2x2
// blocks (3), 1:1:3:1:1 patterns with four light modules before or after, the symbol's edge
// reading as light (40), and 10 per full 5 % of dark share away from 50 %.
int plainPenalty(const Symbol& s)
{
    const int n = s.size;
    auto at = [&](int r, int c) { return s.module(r, c); };
    int score = 0;
    for (int pass = 0; pass < 2; ++pass) {
        // Both passes share one body: pass 0 reads rows, and pass 1 reads columns by swapping the
        // indices in get.
        auto get = [&](int l, int k) { return pass == 0 ? at(l, k) : at(k, l); };
        // Positions beyond the edge count as light, so a finder-like pattern touching the border
        // can still score.
        auto lightAt = [&](int l, int k) { return k < 0 || k >= n || !get(l, k); };
        for (int l = 0; l < n; ++l) {
            for (int k = 0; k < n;) { // runs
                int e = k;
                while (e < n && get(l, e) == get(l, k)) ++e;
                // A run of 7 equal modules scores 3 + 2 = 5.
                if (e - k >= 5) score += 3 + (e - k - 5);
                k = e;
            }
            // Dark, light, three dark, light, dark: the 1:1:3:1:1 ratio at one module per unit.
            const bool pattern[7] = {true, false, true, true, true, false, true};
            for (int k = 0; k + 7 <= n; ++k) {
                bool match = true;
                for (int t = 0; t < 7; ++t) match = match && get(l, k + t) == pattern[t];
                if (!match) continue;
                bool before = true, after = true;
                for (int t = 1; t <= 4; ++t) {
                    before = before && lightAt(l, k - t);
                    after = after && lightAt(l, k + 6 + t);
                }
                // A match with light on both sides still adds 40 only once.
                if (before || after) score += 40;
            }
        }
    }
    // Every 2x2 square of one colour counts, overlapping ones included, so a 3x3 single-colour
    // area gives 4 blocks.
    for (int r = 0; r + 1 < n; ++r)
        for (int c = 0; c + 1 < n; ++c)
            if (at(r, c) == at(r, c + 1) && at(r, c) == at(r + 1, c) && at(r, c) == at(r + 1, c + 1))
                score += 3;
    int dark = 0;
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) dark += at(r, c);
    const double percent = 100.0 * dark / (n * n);
    // Truncates toward zero: 57 % dark gives int(7 / 5) = 1 step, 10 points, while 54.9 % gives
    // none.
    score += int(std::abs(percent - 50.0) / 5.0) * 10;
    return score;
}

int gfPow2(int e)
{
    // Powers of the field generator by repeated multiplication; gfPow2(0) is 1 and gfPow2(1) is 2.
    uint8_t x = 1;
    for (int i = 0; i < e; ++i) x = gfMultiply(x, 2);
    return x;
}

} // namespace

// The standard's worked example: "01234567" in numeric mode, version 1, level M.
TEST(QREncoder, KnownSymbolCodewords)
{
    // Eight digits fit version 1 at level M, the smallest symbol.
    ASSERT_EQ(smallestVersion(Mode::Numeric, 8, EccLevel::M), 1);
    const std::vector<uint8_t> data = dataCodewords(Mode::Numeric, "01234567", 1, EccLevel::M);
    const std::vector<uint8_t> expectedData = {0x10, 0x20, 0x0C, 0x56, 0x61, 0x80, 0xEC, 0x11,
                                               0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11};
    EXPECT_EQ(data, expectedData);
    // finalCodewords appends 10 error correction codewords to the 16 data codewords, 26 in all.
    const std::vector<uint8_t> all = finalCodewords(data, 1, EccLevel::M);
    std::vector<uint8_t> expectedAll = expectedData;
    for (uint8_t b : {0xA5, 0x24, 0xD4, 0xC1, 0xED, 0x36, 0xC7, 0x87, 0x2C, 0x55}) expectedAll.push_back(b);
    EXPECT_EQ(all, expectedAll);

    const Symbol s = encodeSegment(Mode::Numeric, "01234567", EccLevel::M);
    ASSERT_EQ(s.size, 21);
    // A whole symbol built from the same input must decode to the same digits and report level M.
    const auto d = decodeSymbol(render(s), ZXing::BarcodeFormat::QRCode);
    ASSERT_TRUE(d.valid) << d.error;
    EXPECT_EQ(d.bytes, QByteArray("01234567"));
    EXPECT_EQ(d.ecLevel, "M");
}

TEST(QREncoder, FormatAndVersionInformation)
{
    struct Case {
        EccLevel ecc;
        int mask;
        uint32_t bits;
    };
    // formatBits takes the level and the mask number. The cases cover all four levels at mask 0
    // and one other mask.
    for (const Case& c :
         {Case{EccLevel::M, 0, 0x5412}, Case{EccLevel::L, 0, 0x77C4}, Case{EccLevel::Q, 0, 0x355F},
          Case{EccLevel::H, 0, 0x1689}, Case{EccLevel::M, 5, 0x40CE}})
        EXPECT_EQ(formatBits(c.ecc, c.mask), c.bits) << levelName(c.ecc) << c.mask;
    // versionBits is checked only from version 7 up, the first version that carries version
    // information.
    EXPECT_EQ(versionBits(7), 0x07C94u);
    EXPECT_EQ(versionBits(21), 0x15683u);
    EXPECT_EQ(versionBits(40), 0x28C69u);
}

// Every block of every version and level is a Reed-Solomon codeword: it vanishes at a^0 ... a^(n-1).
TEST(QREncoder, ErrorCorrectionBlocksAreCodewords)
{
    for (int v = MinVersion; v <= MaxVersion; ++v) {
        for (EccLevel ecc : kLevels) {
            std::vector<uint8_t> data(size_t(dataCodewordCount(v, ecc)));
            // Seeded per version and level, so every run checks the same data.
            std::mt19937 rng(unsigned(v * 7 + int(ecc)));
            for (auto& b : data) b = uint8_t(rng());
            const int blocks = blockCount(v, ecc), eccLen = eccCodewordsPerBlock(v, ecc);
            const std::vector<uint8_t> all = finalCodewords(data, v, ecc);
            ASSERT_EQ(int(all.size()), totalCodewords(v));
            // De-interleave and check the first (short) and last (long) block.
            const int total = totalCodewords(v), shortBlocks = blocks - total % blocks;
            // Data codewords of a short block: the even share of the total, less the ECC length.
            const int shortData = total / blocks - eccLen;
            for (int b : {0, blocks - 1}) {
                const int len = shortData + (b < shortBlocks ? 0 : 1);
                std::vector<uint8_t> word;
                for (int i = 0; i < len; ++i) {
                    // Codewords are interleaved block by block. The first shortData rounds take
                    // one codeword from each block, then the long blocks' extra codewords follow
                    // from shortData * blocks.
                    const int idx = i < shortData ? i * blocks + b : shortData * blocks + (b - shortBlocks);
                    word.push_back(all[size_t(idx)]);
                }
                for (int i = 0; i < eccLen; ++i)
                    word.push_back(all[size_t(total - blocks * eccLen + i * blocks + b)]);
                // Data codewords of block b are the b-th slice of the input.
                int start = 0;
                // Sums the lengths of the blocks before b to find where b's data starts in the
                // input.
                for (int k = 0; k < b; ++k) start += shortData + (k < shortBlocks ? 0 : 1);
                EXPECT_TRUE(std::equal(word.begin(), word.begin() + len, data.begin() + start))
                    << v << levelName(ecc);
                // Horner evaluation at a^root with the first codeword as the highest coefficient.
                // A valid block is zero at each of the eccLen roots.
                for (int root = 0; root < eccLen; ++root) {
                    const uint8_t x = uint8_t(gfPow2(root));
                    uint8_t acc = 0;
                    for (uint8_t w : word) acc = uint8_t(gfMultiply(acc, x) ^ w);
                    ASSERT_EQ(acc, 0) << "version " << v << " level " << levelName(ecc) << " block " << b;
                }
            }
        }
    }
}

// Capacities of the standard's table at a few corners (characters per version and level).
TEST(QREncoder, CapacityLimits)
{
    struct Case {
        Mode mode;
        int version;
        EccLevel ecc;
        int chars;
    };
    const Case cases[] = {
        {Mode::Numeric, 1, EccLevel::L, 41},      {Mode::Alphanumeric, 1, EccLevel::L, 25},
        {Mode::Byte, 1, EccLevel::L, 17},         {Mode::Numeric, 1, EccLevel::H, 17},
        {Mode::Alphanumeric, 1, EccLevel::H, 10}, {Mode::Byte, 1, EccLevel::H, 7},
        {Mode::Byte, 10, EccLevel::M, 213},       {Mode::Numeric, 10, EccLevel::Q, 364},
        {Mode::Byte, 40, EccLevel::L, 2953},      {Mode::Byte, 40, EccLevel::M, 2331},
        {Mode::Byte, 40, EccLevel::Q, 1663},      {Mode::Byte, 40, EccLevel::H, 1273},
        {Mode::Numeric, 40, EccLevel::L, 7089},   {Mode::Alphanumeric, 40, EccLevel::L, 4296},
    };
    for (const Case& c : cases) {
        // capacity finds the limit by search, and the next two checks show that smallestVersion
        // agrees on both sides of it.
        EXPECT_EQ(capacity(c.mode, c.version, c.ecc), c.chars) << c.version << levelName(c.ecc);
        EXPECT_EQ(smallestVersion(c.mode, c.chars, c.ecc), c.version);
        EXPECT_NE(smallestVersion(c.mode, c.chars + 1, c.ecc), c.version);
    }
    // 0 means no version fits: 2954 bytes is one beyond version 40 at level L.
    EXPECT_EQ(smallestVersion(Mode::Byte, 2954, EccLevel::L), 0);
    // encodeSegment gives an empty symbol rather than throwing.
    EXPECT_TRUE(encodeSegment(Mode::Byte, QByteArray(2954, 'a'), EccLevel::L).isEmpty());
    // dataCodewords with an explicit version throws when the data exceeds it: 18 bytes against 17
    // for version 1, level L.
    EXPECT_THROW(dataCodewords(Mode::Byte, QByteArray(18, 'a'), 1, EccLevel::L), std::invalid_argument);
}

// The fullest symbol of every version and level, in the three modes by turns, reads back byte for byte.
TEST(QREncoder, FullSymbolsOfEveryVersionAndLevelDecode)
{
    const Mode modes[] = {Mode::Byte, Mode::Numeric, Mode::Alphanumeric};
    for (int v = MinVersion; v <= MaxVersion; ++v) {
        for (EccLevel ecc : kLevels) {
            // (v + level) % 3 rotates the mode, so each version is tried in all three modes across
            // its four levels.
            const Mode mode = modes[(v + int(ecc)) % 3];
            // Filling to capacity makes the encoder choose exactly version v, which the next
            // assertion checks.
            const int cap = capacity(mode, v, ecc);
            const QByteArray text = content(mode, cap, unsigned(v * 4 + int(ecc)));
            const Symbol s = encodeSegment(mode, text, ecc);
            ASSERT_EQ(s.version, v) << levelName(ecc);
            // The side length is 17 + 4v: 21 for version 1, up to 177 for version 40.
            ASSERT_EQ(s.size, 17 + 4 * v);
            const auto d = decodeSymbol(render(s), ZXing::BarcodeFormat::QRCode, v > 25 ? 3 : 4);
            ASSERT_TRUE(d.valid) << "version " << v << " level " << levelName(ecc) << ": " << d.error;
            EXPECT_EQ(d.bytes, text) << "version " << v << " level " << levelName(ecc);
            EXPECT_EQ(d.ecLevel, levelName(ecc));
        }
    }
}

// Every byte value, Windows-1252's 0x80-0x9F included, survives byte mode.
TEST(QREncoder, AllByteValuesDecode)
{
    QByteArray all;
    for (int i = 0; i < 256; ++i) all.append(char(i));
    for (EccLevel ecc : kLevels) {
        const Symbol s = encodeSegment(Mode::Byte, all, ecc);
        const auto d = decodeSymbol(render(s), ZXing::BarcodeFormat::QRCode);
        ASSERT_TRUE(d.valid) << d.error;
        EXPECT_EQ(d.bytes, all) << levelName(ecc);
    }
}

// Each of the eight masks gives a readable symbol; the automatic choice takes the lowest penalty,
// the lower mask number on a tie.
TEST(QREncoder, MasksAndPenaltyChoice)
{
    const QByteArray texts[] = {"HELLO WORLD", "https://example.com/pedido?id=123456", QByteArray(300, '7')};
    const Mode modes[] = {Mode::Alphanumeric, Mode::Byte, Mode::Numeric};
    for (int t = 0; t < 3; ++t) {
        // bestScore is unused until bestMask leaves -1 at the first mask.
        int bestMask = -1, bestScore = 0;
        for (int mask = 0; mask < 8; ++mask) {
            const Symbol s = encodeSegment(modes[t], texts[t], EccLevel::Q, mask);
            ASSERT_EQ(s.mask, mask);
            const auto d = decodeSymbol(render(s), ZXing::BarcodeFormat::QRCode);
            ASSERT_TRUE(d.valid) << "mask " << mask << ": " << d.error;
            EXPECT_EQ(d.bytes, texts[t]);
            const int score = penaltyScore(s);
            // Only a strictly lower score replaces the best, so on a tie the lower-numbered mask
            // stays.
            if (bestMask < 0 || score < bestScore) {
                bestMask = mask;
                bestScore = score;
            }
        }
        const Symbol chosen = encodeSegment(modes[t], texts[t], EccLevel::Q);
        EXPECT_EQ(chosen.mask, bestMask) << texts[t].constData();
        // The automatic choice must yield the same modules as forcing that mask, not only the same
        // number.
        EXPECT_EQ(chosen.modules, encodeSegment(modes[t], texts[t], EccLevel::Q, bestMask).modules);
    }
}

// The automatic mask has the least penalty of the eight under the plain rules, and reads back.
// Inputs where other encoders choose differently are among them: the 115-byte order text picks
// mask 2 (1801 points) where libqrencode takes mask 4 (1802).
TEST(QREncoder, ChosenMaskHasTheLeastPlainPenalty)
{
    const QByteArray order =
        QByteArray("Pedido 123456 - Cliente: Jos\xe9 da Concei\xe7\xe3o Ltda., Av. Paulista 1000; ")
            .repeated(2)
            .left(115);
    struct Case {
        Mode mode;
        QByteArray data;
        EccLevel ecc;
    } cases[] = {
        {Mode::Byte, order, EccLevel::L},
        {Mode::Byte, order, EccLevel::H},
        {Mode::Numeric, "35201212345678000190550010000012341000012345", EccLevel::L},
        {Mode::Alphanumeric, "PEDIDO 000123 REPRES 0042", EccLevel::M},
        {Mode::Byte, content(Mode::Byte, 600, 11), EccLevel::L},
    };
    for (const Case& c : cases) {
        const Symbol chosen = encodeSegment(c.mode, c.data, c.ecc);
        ASSERT_FALSE(chosen.isEmpty());
        int least = -1;
        for (int mask = 0; mask < 8; ++mask) {
            // Forcing each mask in turn gives the eight candidates' plain penalties.
            const int p = plainPenalty(encodeSegment(c.mode, c.data, c.ecc, mask));
            if (least < 0 || p < least) least = p;
        }
        // Compares penalties, not mask numbers, since two masks may tie under the plain rules.
        EXPECT_EQ(plainPenalty(chosen), least) << c.data.size() << " characters, mask " << chosen.mask;
        const auto d = decodeSymbol(render(chosen), ZXing::BarcodeFormat::QRCode);
        ASSERT_TRUE(d.valid) << d.error;
        EXPECT_EQ(d.bytes, c.data);
    }
    EXPECT_EQ(encodeSegment(Mode::Byte, order, EccLevel::L).mask, 2);
}

// Small matrices with known penalties for each rule.
TEST(QREncoder, PenaltyRules)
{
    // Builds a square symbol from strings, with '#' dark and the size taken from the number of
    // rows.
    auto sym = [](const std::vector<const char*>& rows) {
        Symbol s;
        s.size = int(rows.size());
        for (const char* r : rows)
            for (int c = 0; c < s.size; ++c) s.modules.push_back(r[c] == '#');
        return s;
    };
    // Checkerboard: no runs, no blocks, no finder pattern, balanced.
    EXPECT_EQ(penaltyScore(sym({"#.#.#", ".#.#.", "#.#.#", ".#.#.", "#.#.#"})), 0 + 10 * 0);
    // All light 5x5: 5 rows + 5 columns of run 5 (3 each), 16 blocks (3 each), 100 % light (10 steps).
    EXPECT_EQ(penaltyScore(sym({".....", ".....", ".....", ".....", "....."})), 30 + 48 + 100);
    // A finder-like row with light beyond the edge counts 40 once per row.
    const Symbol f = sym({"#.###.#", ".#.#.#.", "#.#.#.#", ".#.#.#.", "#.#.#.#", ".#.#.#.", "#.#.#.#"});
    // 26 of 49 modules are dark, about 53 %, under one 5 % step from 50, so the balance rule adds
    // nothing.
    EXPECT_EQ(penaltyScore(f), 40 + 10 * 0);
}

// The scorer agrees with a plain reading of the four rules on random matrices and real symbols.
TEST(QREncoder, PenaltyMatchesPlainRules)
{
    std::mt19937 rng(5);
    for (int t = 0; t < 200; ++t) {
        Symbol s;
        // Sizes run from 5 to 44 and are not limited to valid QR sizes, since both scorers take
        // any square.
        s.size = 5 + int(rng() % 40);
        const unsigned density = 1 + rng() % 9; // dark with probability density / 10
        for (int i = 0; i < s.size * s.size; ++i) s.modules.push_back(rng() % 10 < density);
        ASSERT_EQ(penaltyScore(s), plainPenalty(s)) << "size " << s.size << " density " << density;
    }
    for (int v : {1, 7, 22, 40})
        for (int mask = 0; mask < 8; ++mask) {
            // Half of version v's byte capacity at level L, pinned to version v by equal minimum
            // and maximum, with each mask forced.
            const Symbol s = encodeSegment(
                Mode::Byte, content(Mode::Byte, capacity(Mode::Byte, v, EccLevel::L) / 2, unsigned(v)),
                EccLevel::L, mask, v, v);
            ASSERT_EQ(penaltyScore(s), plainPenalty(s)) << v << " mask " << mask;
        }
}

// The two copies of the format information and of the version information each suffice alone:
// one copy is overwritten with a value far from every valid one, and the symbol still reads.
TEST(QREncoder, EachInformationCopyReadsAlone)
{
    // Constant fills are far (distance > 3) from every format word and version word.
    for (EccLevel e : kLevels)
        for (int m = 0; m < 8; ++m) {
            // A 15-bit word with a weight from 4 to 11 differs in more than 3 bits from both an
            // all-light and an all-dark fill.
            const int w = std::popcount(formatBits(e, m));
            ASSERT_TRUE(w > 3 && w < 12);
        }
    for (int v = 7; v <= 40; ++v) {
        const int w = std::popcount(versionBits(v));
        // Version words have 18 bits, so the upper bound is 15 for the same margin.
        ASSERT_TRUE(w > 3 && w < 15);
    }
    const QByteArray text = content(Mode::Byte, 200, 99);
    // -1 leaves the mask to the encoder. Version 10 is asked for so that the symbol carries
    // version information.
    const Symbol s = encodeSegment(Mode::Byte, text, EccLevel::M, -1, 10);
    ASSERT_EQ(s.version, 10);
    const int n = s.size;
    auto overwrite = [&](Symbol x, const std::vector<std::pair<int, int>>& cells, bool dark) {
        for (auto [r, c] : cells) x.modules[size_t(r) * n + c] = dark;
        return x;
    };
    std::vector<std::pair<int, int>> format1, format2, version1, version2;
    // First copy: row 8 and column 8 up to index 8 beside the top-left finder, skipping index 6
    // where the timing patterns run. (8, 8) appears in both lists.
    for (int i = 0; i <= 8; ++i) {
        if (i == 6) continue;
        format1.push_back({8, i});
        format1.push_back({i, 8});
    }
    // Second copy: the last 8 modules of row 8 and the last 7 of column 8.
    for (int i = 0; i < 8; ++i) format2.push_back({8, n - 1 - i});
    for (int i = 0; i < 7; ++i) format2.push_back({n - 1 - i, 8});
    // Version information: a 6 x 3 block at rows 0 to 5, columns n-11 to n-9, and its transpose.
    for (int r = 0; r < 6; ++r)
        for (int c = n - 11; c < n - 8; ++c) {
            version1.push_back({r, c});
            version2.push_back({c, r});
        }
    // Each region alone is wiped all light, then all dark, leaving the other copy as the only
    // intact one.
    for (const auto* cells : {&format1, &format2, &version1, &version2}) {
        for (bool dark : {false, true}) {
            const auto d = decodeSymbol(render(overwrite(s, *cells, dark)), ZXing::BarcodeFormat::QRCode);
            ASSERT_TRUE(d.valid) << d.error;
            EXPECT_EQ(d.bytes, text);
        }
    }
}

// The mask chosen and every module of the symbol stay as recorded for a table of inputs in the
// three modes and four levels, versions 1 to 40 (FNV-1a hash of the modules, row by row).
TEST(QREncoder, ChosenMaskAndMatrixAsRecorded)
{
    struct Recorded {
        Mode mode;
        EccLevel ecc;
        int count;
        unsigned seed;
        int version;
        int mask;
        uint64_t hash;
    };
    static const Recorded table[] = {
        {Mode::Numeric, EccLevel::L, 1, 1u, 1, 4, 0x04754a4625bb1e01ull},
        {Mode::Numeric, EccLevel::L, 44, 2u, 2, 6, 0x8352b615c2b5d201ull},
        {Mode::Numeric, EccLevel::L, 200, 3u, 5, 3, 0xa837b0c406f71a19ull},
        {Mode::Numeric, EccLevel::L, 1000, 4u, 13, 1, 0xd34772802d50abfcull},
        {Mode::Numeric, EccLevel::M, 20, 5u, 1, 4, 0xd149bfb898d2f16dull},
        {Mode::Numeric, EccLevel::M, 115, 6u, 4, 4, 0x1e8e3ab2960959abull},
        {Mode::Numeric, EccLevel::M, 700, 7u, 13, 2, 0xfa4f99f24706983full},
        {Mode::Numeric, EccLevel::M, 2200, 8u, 25, 4, 0xa30e5885a26d87bfull},
        {Mode::Numeric, EccLevel::Q, 8, 9u, 1, 6, 0x544ed48380b8b125ull},
        {Mode::Numeric, EccLevel::Q, 60, 10u, 3, 1, 0xca00b1d56f44319dull},
        {Mode::Numeric, EccLevel::Q, 400, 11u, 11, 0, 0xe8b18f1ba4953bc9ull},
        {Mode::Numeric, EccLevel::Q, 1500, 12u, 24, 2, 0x5249b2cd057d5d05ull},
        {Mode::Numeric, EccLevel::H, 1, 13u, 1, 2, 0xb67738c934d0c22dull},
        {Mode::Numeric, EccLevel::H, 44, 14u, 3, 1, 0xe2c8a3bd44602249ull},
        {Mode::Numeric, EccLevel::H, 200, 15u, 8, 3, 0xc343f15f8c0e2b4full},
        {Mode::Numeric, EccLevel::H, 1000, 16u, 22, 5, 0x48073c93e338e385ull},
        {Mode::Alphanumeric, EccLevel::L, 20, 17u, 1, 7, 0x6f558384b0329961ull},
        {Mode::Alphanumeric, EccLevel::L, 115, 18u, 5, 7, 0x7597fb71df8bc165ull},
        {Mode::Alphanumeric, EccLevel::L, 700, 19u, 15, 5, 0xbbd3c2d068ea1ffcull},
        {Mode::Alphanumeric, EccLevel::L, 2200, 20u, 28, 5, 0xd13a97c714b25befull},
        {Mode::Alphanumeric, EccLevel::M, 8, 21u, 1, 1, 0xa91b07e460644a25ull},
        {Mode::Alphanumeric, EccLevel::M, 60, 22u, 3, 1, 0x82fe6014ec976193ull},
        {Mode::Alphanumeric, EccLevel::M, 400, 23u, 12, 7, 0x5cf93957a05bc562ull},
        {Mode::Alphanumeric, EccLevel::M, 1500, 24u, 26, 4, 0x9e5f43381a5f7477ull},
        {Mode::Alphanumeric, EccLevel::Q, 1, 25u, 1, 7, 0x24cc19eded6e624full},
        {Mode::Alphanumeric, EccLevel::Q, 44, 26u, 3, 0, 0x57d5804c235d4aa1ull},
        {Mode::Alphanumeric, EccLevel::Q, 200, 27u, 10, 1, 0x2076bddc983f91dcull},
        {Mode::Alphanumeric, EccLevel::Q, 1000, 28u, 25, 7, 0x655ac41492da1ac8ull},
        {Mode::Alphanumeric, EccLevel::H, 20, 29u, 2, 5, 0x1aa95ca0b487f560ull},
        {Mode::Alphanumeric, EccLevel::H, 115, 30u, 8, 7, 0xb2d8f0f42c73dcebull},
        {Mode::Alphanumeric, EccLevel::H, 700, 31u, 24, 6, 0x6030b45e9f1e4d33ull},
        {Mode::Byte, EccLevel::L, 8, 33u, 1, 2, 0xebf3c1322515ceafull},
        {Mode::Byte, EccLevel::L, 60, 34u, 4, 4, 0x99d4a54fb22643b3ull},
        {Mode::Byte, EccLevel::L, 400, 35u, 13, 6, 0x9cdb4475e424a8a9ull},
        {Mode::Byte, EccLevel::L, 1500, 36u, 28, 3, 0xda48d553000da742ull},
        {Mode::Byte, EccLevel::M, 1, 37u, 1, 0, 0xcd45d66ce3ac8203ull},
        {Mode::Byte, EccLevel::M, 44, 38u, 4, 3, 0x99884dc3433803ccull},
        {Mode::Byte, EccLevel::M, 200, 39u, 10, 2, 0x965cd53c8c023de1ull},
        {Mode::Byte, EccLevel::M, 1000, 40u, 26, 4, 0x4767c64131202027ull},
        {Mode::Byte, EccLevel::Q, 20, 41u, 2, 2, 0x416e6bcad5fac741ull},
        {Mode::Byte, EccLevel::Q, 115, 42u, 9, 5, 0xf605b6f241888ba6ull},
        {Mode::Byte, EccLevel::Q, 700, 43u, 25, 4, 0x8b4c5a9c8a0c956dull},
        {Mode::Byte, EccLevel::H, 8, 45u, 2, 3, 0x742b39e14411a1f3ull},
        {Mode::Byte, EccLevel::H, 60, 46u, 7, 5, 0xac56b7ab79c876b9ull},
        {Mode::Byte, EccLevel::H, 400, 47u, 21, 4, 0x7835f9d528e8047full},
        {Mode::Byte, EccLevel::L, 1800, 101u, 31, 0, 0x3a8ce3a47f6c81f5ull},
        {Mode::Numeric, EccLevel::M, 5000, 102u, 38, 2, 0x421734587579695full},
        {Mode::Alphanumeric, EccLevel::Q, 1900, 103u, 36, 6, 0x06c819925f93eabaull},
        {Mode::Byte, EccLevel::H, 1200, 104u, 39, 5, 0x5cb87979f8216e2eull},
        {Mode::Byte, EccLevel::L, 2953, 105u, 40, 6, 0x64eba68877817901ull},
        {Mode::Numeric, EccLevel::H, 3000, 106u, 40, 5, 0x665a34d9b84ee5b7ull},
    };
    auto fnv = [](const Symbol& s) {
        // The 64-bit FNV-1a offset basis and prime, one module per step in row order.
        uint64_t h = 1469598103934665603ull;
        for (uint8_t m : s.modules) {
            h ^= m;
            h *= 1099511628211ull;
        }
        return h;
    };
    for (const Recorded& r : table) {
        // content is seeded, so each row rebuilds identical input. Any change to the encoder, its
        // mask choice or the content helper alters the recorded values.
        const Symbol s = encodeSegment(r.mode, content(r.mode, r.count, r.seed), r.ecc);
        SCOPED_TRACE(std::to_string(r.count) + " characters, level " + levelName(r.ecc));
        // The version is asserted first, since with a different version the mask and hash checks
        // mean nothing.
        ASSERT_EQ(s.version, r.version);
        EXPECT_EQ(s.mask, r.mask);
        EXPECT_EQ(fnv(s), r.hash);
    }
}
