#include "reports/qrcode/QREncoder.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace vz::qr {

const char AlphanumericChars[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:";

namespace {

// Error correction codewords per block, by level (L, M, Q, H) and version 1 to 40.
constexpr int8_t kEccPerBlock[4][40] = {
    {7,  10, 15, 20, 26, 18, 20, 24, 30, 18, 20, 24, 26, 30, 22, 24, 28, 30, 28, 28,
     28, 28, 30, 30, 26, 28, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},
    {10, 16, 26, 18, 24, 16, 18, 22, 22, 26, 30, 22, 22, 24, 24, 28, 28, 26, 26, 26,
     26, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28},
    {13, 22, 18, 26, 18, 24, 18, 22, 20, 24, 28, 26, 24, 20, 30, 24, 28, 28, 26, 30,
     28, 30, 30, 30, 30, 28, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},
    {17, 28, 22, 16, 22, 28, 26, 26, 24, 28, 24, 28, 22, 24, 24, 30, 28, 28, 26, 28,
     30, 24, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},
};

// Number of error correction blocks, same layout.
constexpr int8_t kBlocks[4][40] = {
    {1, 1, 1, 1,  1,  2,  2,  2,  2,  4,  4,  4,  4,  4,  6,  6,  6,  6,  7,  8,
     8, 9, 9, 10, 12, 12, 12, 13, 14, 15, 16, 17, 18, 19, 19, 20, 21, 22, 24, 25},
    {1,  1,  1,  2,  2,  4,  4,  4,  5,  5,  5,  8,  9,  9,  10, 10, 11, 13, 14, 16,
     17, 17, 18, 20, 21, 23, 25, 26, 28, 29, 31, 33, 35, 37, 38, 40, 43, 45, 47, 49},
    {1,  1,  2,  2,  4,  4,  6,  6,  8,  8,  8,  10, 12, 16, 12, 17, 16, 18, 21, 20,
     23, 23, 25, 27, 29, 34, 34, 35, 38, 40, 43, 45, 48, 51, 53, 56, 59, 62, 65, 68},
    {1,  1,  2,  4,  4,  4,  5,  6,  8,  8,  11, 11, 16, 16, 18, 16, 19, 21, 25, 25,
     25, 34, 30, 32, 35, 37, 40, 42, 45, 48, 51, 54, 57, 60, 63, 66, 70, 74, 77, 81},
};

void checkVersion(int version)
{
    if (version < MinVersion || version > MaxVersion) throw std::invalid_argument("QR version out of range");
}

// GF(256) exponent and logarithm tables.
struct GaloisField {
    std::array<uint8_t, 512> exp{};
    std::array<uint8_t, 256> log{};
    GaloisField()
    {
        int x = 1;
        for (int i = 0; i < 255; ++i) {
            exp[i] = uint8_t(x);
            log[x] = uint8_t(i);
            x <<= 1;
            if (x & 0x100) x ^= 0x11D;
        }
        for (int i = 255; i < 512; ++i) exp[i] = exp[i - 255];
    }
};
const GaloisField& gf()
{
    static const GaloisField field;
    return field;
}

// Generator polynomial (x - a^0)(x - a^1)...(x - a^(degree-1)), leading 1 left out, highest first.
std::vector<uint8_t> generator(int degree)
{
    std::vector<uint8_t> g(size_t(degree), 0);
    g[size_t(degree) - 1] = 1; // the polynomial "1" stored in the lowest place
    uint8_t root = 1;
    for (int i = 0; i < degree; ++i) {
        // multiply by (x - root)
        for (int j = 0; j < degree; ++j) {
            g[j] = gfMultiply(g[j], root);
            if (j + 1 < degree) g[j] ^= g[j + 1];
        }
        root = gfMultiply(root, 2);
    }
    return g;
}

class BitBuffer {
public:
    void append(uint32_t value, int bits)
    {
        for (int i = bits - 1; i >= 0; --i) m_bits.push_back(uint8_t((value >> i) & 1));
    }
    size_t size() const { return m_bits.size(); }
    std::vector<uint8_t> bytes() const
    {
        std::vector<uint8_t> out(m_bits.size() / 8, 0);
        for (size_t i = 0; i < out.size() * 8; ++i) out[i >> 3] |= uint8_t(m_bits[i] << (7 - (i & 7)));
        return out;
    }

private:
    std::vector<uint8_t> m_bits;
};

int modeIndex(Mode mode)
{
    switch (mode) {
    case Mode::Numeric: return 0;
    case Mode::Alphanumeric: return 1;
    case Mode::Byte: return 2;
    }
    return 2;
}

uint32_t modeIndicator(Mode mode)
{
    switch (mode) {
    case Mode::Numeric: return 0x1;
    case Mode::Alphanumeric: return 0x2;
    case Mode::Byte: return 0x4;
    }
    return 0x4;
}

int alphanumericValue(char c)
{
    const char* p = std::strchr(AlphanumericChars, c);
    return (c != 0 && p) ? int(p - AlphanumericChars) : -1;
}

std::vector<int> alignmentPositions(int version)
{
    if (version == 1) return {};
    const int count = version / 7 + 2;
    const int size = symbolSize(version);
    // Even spacing from the last position back to 6; version 32 is the one irregular step.
    const int step = version == 32 ? 26 : (version * 4 + count * 2 + 1) / (count * 2 - 2) * 2;
    std::vector<int> pos(static_cast<size_t>(count), 0);
    pos[0] = 6;
    for (int i = count - 1, p = size - 7; i >= 1; --i, p -= step) pos[size_t(i)] = p;
    return pos;
}

int eccIndex(EccLevel ecc)
{
    return int(ecc);
}

// Matrix under construction: modules plus a function-pattern flag per module.
struct Matrix {
    int n;
    std::vector<uint8_t> dark;
    std::vector<uint8_t> function;
    explicit Matrix(int size) : n(size), dark(size_t(size) * size, 0), function(size_t(size) * size, 0) {}
    void setFunction(int row, int col, bool isDark)
    {
        dark[size_t(row) * n + col] = isDark;
        function[size_t(row) * n + col] = 1;
    }
    bool isFunction(int row, int col) const { return function[size_t(row) * n + col] != 0; }
};

void drawFinder(Matrix& m, int centerRow, int centerCol)
{
    for (int dr = -4; dr <= 4; ++dr) {
        for (int dc = -4; dc <= 4; ++dc) {
            const int r = centerRow + dr, c = centerCol + dc;
            if (r < 0 || r >= m.n || c < 0 || c >= m.n) continue;
            const int dist = std::max(std::abs(dr), std::abs(dc));
            m.setFunction(r, c, dist != 2 && dist != 4);
        }
    }
}

// Calls f(row, col, bit) for each module of the two copies of the format information.
template <typename F>
void forEachFormatModule(int n, F f)
{
    // Around the top-left finder.
    for (int i = 0; i <= 5; ++i) f(i, 8, i);
    f(7, 8, 6);
    f(8, 8, 7);
    f(8, 7, 8);
    for (int i = 9; i < 15; ++i) f(8, 14 - i, i);
    // Second copy: below the top-right finder and beside the bottom-left one.
    for (int i = 0; i < 8; ++i) f(8, n - 1 - i, i);
    for (int i = 8; i < 15; ++i) f(n - 15 + i, 8, i);
}

void drawFormat(Matrix& m, uint32_t bits)
{
    forEachFormatModule(m.n,
                        [&](int row, int col, int i) { m.setFunction(row, col, ((bits >> i) & 1) != 0); });
    m.setFunction(m.n - 8, 8, true); // the dark module
}

void drawVersion(Matrix& m, int version)
{
    if (version < 7) return;
    const uint32_t bits = versionBits(version);
    for (int i = 0; i < 18; ++i) {
        const bool d = ((bits >> i) & 1) != 0;
        const int a = m.n - 11 + i % 3, b = i / 3;
        m.setFunction(b, a, d); // top right
        m.setFunction(a, b, d); // bottom left
    }
}

Matrix functionPatterns(int version, EccLevel ecc)
{
    Matrix m(symbolSize(version));
    const int n = m.n;
    for (int i = 0; i < n; ++i) { // timing
        m.setFunction(6, i, i % 2 == 0);
        m.setFunction(i, 6, i % 2 == 0);
    }
    drawFinder(m, 3, 3);
    drawFinder(m, 3, n - 4);
    drawFinder(m, n - 4, 3);
    const std::vector<int> align = alignmentPositions(version);
    const size_t k = align.size();
    for (size_t i = 0; i < k; ++i) {
        for (size_t j = 0; j < k; ++j) {
            if ((i == 0 && j == 0) || (i == 0 && j == k - 1) || (i == k - 1 && j == 0)) continue;
            for (int dr = -2; dr <= 2; ++dr)
                for (int dc = -2; dc <= 2; ++dc)
                    m.setFunction(align[i] + dr, align[j] + dc, std::max(std::abs(dr), std::abs(dc)) != 1);
        }
    }
    drawFormat(m, formatBits(ecc, 0)); // reserves the areas; redrawn with the chosen mask
    drawVersion(m, version);
    return m;
}

void placeData(Matrix& m, const std::vector<uint8_t>& codewords)
{
    const int n = m.n;
    const size_t totalBits = codewords.size() * 8;
    size_t i = 0;
    for (int right = n - 1; right >= 1; right -= 2) {
        if (right == 6) right = 5; // skip the vertical timing pattern
        const bool upward = ((right + 1) & 2) == 0;
        for (int v = 0; v < n; ++v) {
            const int row = upward ? n - 1 - v : v;
            for (int j = 0; j < 2; ++j) {
                const int col = right - j;
                if (m.isFunction(row, col)) continue;
                bool d = false;
                if (i < totalBits) d = ((codewords[i >> 3] >> (7 - (i & 7))) & 1) != 0;
                ++i;
                m.dark[size_t(row) * n + col] = d; // remainder bits stay light
            }
        }
    }
}

} // namespace

bool isAlphanumericChar(char c)
{
    return alphanumericValue(c) >= 0;
}

int totalCodewords(int version)
{
    checkVersion(version);
    int modules = (16 * version + 128) * version + 64;
    if (version >= 2) {
        const int a = version / 7 + 2;
        modules -= (25 * a - 10) * a - 55;
        if (version >= 7) modules -= 36;
    }
    return modules / 8;
}

int eccCodewordsPerBlock(int version, EccLevel ecc)
{
    checkVersion(version);
    return kEccPerBlock[eccIndex(ecc)][version - 1];
}

int blockCount(int version, EccLevel ecc)
{
    checkVersion(version);
    return kBlocks[eccIndex(ecc)][version - 1];
}

int dataCodewordCount(int version, EccLevel ecc)
{
    return totalCodewords(version) - eccCodewordsPerBlock(version, ecc) * blockCount(version, ecc);
}

int charCountBits(Mode mode, int version)
{
    checkVersion(version);
    static constexpr int bits[3][3] = {{10, 12, 14}, {9, 11, 13}, {8, 16, 16}};
    const int range = version <= 9 ? 0 : (version <= 26 ? 1 : 2);
    return bits[modeIndex(mode)][range];
}

int segmentBits(Mode mode, int count, int version)
{
    int data = 0;
    switch (mode) {
    case Mode::Numeric: data = 10 * (count / 3) + (count % 3 == 0 ? 0 : (count % 3 == 1 ? 4 : 7)); break;
    case Mode::Alphanumeric: data = 11 * (count / 2) + 6 * (count % 2); break;
    case Mode::Byte: data = 8 * count; break;
    }
    return 4 + charCountBits(mode, version) + data;
}

int smallestVersion(Mode mode, int count, EccLevel ecc, int minVersion, int maxVersion)
{
    minVersion = std::max(minVersion, MinVersion);
    maxVersion = std::min(maxVersion, MaxVersion);
    for (int v = minVersion; v <= maxVersion; ++v) {
        if (count >= (1 << charCountBits(mode, v))) continue;
        if (segmentBits(mode, count, v) <= dataCodewordCount(v, ecc) * 8) return v;
    }
    return 0;
}

std::vector<uint8_t> dataCodewords(Mode mode, const QByteArray& content, int version, EccLevel ecc)
{
    const int count = int(content.size());
    const int capacityBits = dataCodewordCount(version, ecc) * 8;
    if (count >= (1 << charCountBits(mode, version)) || segmentBits(mode, count, version) > capacityBits)
        throw std::invalid_argument("QR data does not fit the version");
    BitBuffer bb;
    bb.append(modeIndicator(mode), 4);
    bb.append(uint32_t(count), charCountBits(mode, version));
    switch (mode) {
    case Mode::Numeric:
        for (int i = 0; i < count; i += 3) {
            const int len = std::min(3, count - i);
            uint32_t v = 0;
            for (int j = 0; j < len; ++j) {
                const char c = content[i + j];
                if (c < '0' || c > '9') throw std::invalid_argument("not a digit");
                v = v * 10 + uint32_t(c - '0');
            }
            bb.append(v, len * 3 + 1);
        }
        break;
    case Mode::Alphanumeric:
        for (int i = 0; i < count; i += 2) {
            const int a = alphanumericValue(content[i]);
            if (a < 0) throw std::invalid_argument("not an alphanumeric character");
            if (i + 1 < count) {
                const int b = alphanumericValue(content[i + 1]);
                if (b < 0) throw std::invalid_argument("not an alphanumeric character");
                bb.append(uint32_t(a * 45 + b), 11);
            } else {
                bb.append(uint32_t(a), 6);
            }
        }
        break;
    case Mode::Byte:
        for (char c : content) bb.append(uint8_t(c), 8);
        break;
    }
    bb.append(0, std::min(4, capacityBits - int(bb.size()))); // terminator, shortened at the end
    bb.append(0, int((8 - bb.size() % 8) % 8));
    std::vector<uint8_t> out = bb.bytes();
    for (uint8_t pad = 0xEC; int(out.size()) < capacityBits / 8; pad ^= 0xEC ^ 0x11) out.push_back(pad);
    return out;
}

uint8_t gfMultiply(uint8_t a, uint8_t b)
{
    if (a == 0 || b == 0) return 0;
    const GaloisField& f = gf();
    return f.exp[size_t(f.log[a]) + f.log[b]];
}

std::vector<uint8_t> reedSolomonRemainder(const std::vector<uint8_t>& data, int eccLength)
{
    const std::vector<uint8_t> g = generator(eccLength);
    std::vector<uint8_t> rem(size_t(eccLength), 0);
    for (uint8_t b : data) {
        const uint8_t factor = b ^ rem[0];
        std::rotate(rem.begin(), rem.begin() + 1, rem.end());
        rem.back() = 0;
        for (size_t i = 0; i < rem.size(); ++i) rem[i] ^= gfMultiply(g[i], factor);
    }
    return rem;
}

std::vector<uint8_t> finalCodewords(const std::vector<uint8_t>& data, int version, EccLevel ecc)
{
    const int total = totalCodewords(version);
    const int blocks = blockCount(version, ecc);
    const int eccLen = eccCodewordsPerBlock(version, ecc);
    if (int(data.size()) != total - blocks * eccLen)
        throw std::invalid_argument("wrong number of data codewords");
    const int shortBlocks = blocks - total % blocks;
    const int shortData = total / blocks - eccLen;

    std::vector<std::vector<uint8_t>> dataBlocks, eccBlocks;
    size_t pos = 0;
    for (int b = 0; b < blocks; ++b) {
        const int len = shortData + (b < shortBlocks ? 0 : 1);
        dataBlocks.emplace_back(data.begin() + long(pos), data.begin() + long(pos + size_t(len)));
        pos += size_t(len);
        eccBlocks.push_back(reedSolomonRemainder(dataBlocks.back(), eccLen));
    }
    std::vector<uint8_t> out;
    out.reserve(size_t(total));
    for (int i = 0; i <= shortData; ++i)
        for (const auto& blk : dataBlocks)
            if (i < int(blk.size())) out.push_back(blk[size_t(i)]);
    for (int i = 0; i < eccLen; ++i)
        for (const auto& blk : eccBlocks) out.push_back(blk[size_t(i)]);
    return out;
}

uint32_t formatBits(EccLevel ecc, int mask)
{
    static constexpr uint32_t levelBits[4] = {1, 0, 3, 2}; // L, M, Q, H
    const uint32_t data = (levelBits[eccIndex(ecc)] << 3) | uint32_t(mask & 7);
    uint32_t rem = data;
    for (int i = 0; i < 10; ++i) rem = (rem << 1) ^ ((rem >> 9) * 0x537);
    return ((data << 10) | (rem & 0x3FF)) ^ 0x5412;
}

uint32_t versionBits(int version)
{
    checkVersion(version);
    uint32_t rem = uint32_t(version);
    for (int i = 0; i < 12; ++i) rem = (rem << 1) ^ ((rem >> 11) * 0x1F25);
    return (uint32_t(version) << 12) | (rem & 0xFFF);
}

namespace {

// One instance per mask so that the mask's condition is fixed inside the loops.
template <int Mask>
void applyMask(Matrix& m)
{
    const int n = m.n;
    for (int r = 0; r < n; ++r) {
        uint8_t* dark = m.dark.data() + size_t(r) * n;
        const uint8_t* function = m.function.data() + size_t(r) * n;
        for (int c = 0; c < n; ++c) dark[c] ^= uint8_t(!function[c] && maskApplies(Mask, r, c));
    }
}

Symbol finish(const Matrix& base, int version, EccLevel ecc, int mask)
{
    Matrix m = base;
    switch (mask) {
    case 0: applyMask<0>(m); break;
    case 1: applyMask<1>(m); break;
    case 2: applyMask<2>(m); break;
    case 3: applyMask<3>(m); break;
    case 4: applyMask<4>(m); break;
    case 5: applyMask<5>(m); break;
    case 6: applyMask<6>(m); break;
    case 7: applyMask<7>(m); break;
    default: throw std::invalid_argument("QR mask out of range");
    }
    drawFormat(m, formatBits(ecc, mask));
    Symbol s;
    s.version = version;
    s.ecc = ecc;
    s.mask = mask;
    s.size = m.n;
    s.modules = std::move(m.dark);
    return s;
}

} // namespace

Symbol buildSymbol(int version, EccLevel ecc, const std::vector<uint8_t>& codewords, int mask)
{
    if (mask < 0 || mask > 7) throw std::invalid_argument("QR mask out of range");
    if (int(codewords.size()) != totalCodewords(version))
        throw std::invalid_argument("wrong number of codewords");
    Matrix m = functionPatterns(version, ecc);
    placeData(m, codewords);
    return finish(m, version, ecc, mask);
}

namespace {

// --- Penalty scoring on bit rows ----------------------------------------------------------------
//
// Each line (row or column) is a bit set with four light modules of margin on either side: module k
// at bit k + 4, so that the finder-like patterns see the light area outside the symbol. The rules
// then run 64 modules at a time: rule 1 finds the uniform windows of five and the runs they start,
// rule 3 matches the eleven-module patterns, rule 2 compares neighbouring rows.

constexpr int kMargin = 4;
constexpr int kMaxWords = 3; // lines of up to 184 modules

template <int W>
struct Line {
    uint64_t w[W];
};

// Bit k of the result is bit k + t of x (0 <= t < 64).
template <int W>
inline Line<W> shr(const Line<W>& x, int t)
{
    Line<W> r;
    for (int i = 0; i < W; ++i) {
        uint64_t v = x.w[i] >> t;
        if (t && i + 1 < W) v |= x.w[i + 1] << (64 - t);
        r.w[i] = v;
    }
    return r;
}

inline int popcount(uint64_t v)
{
    return __builtin_popcountll(v);
}

template <int W>
Line<W> bitRange(int from, int to) // bits [from, to)
{
    Line<W> r{};
    for (int k = from; k < to; ++k) r.w[k >> 6] |= uint64_t(1) << (k & 63);
    return r;
}

// Rules 1 and 3 of one line; `windows` holds the starts of the windows of five inside the symbol.
template <int W>
int lineScore(const Line<W>& x, const Line<W>& windows)
{
    Line<W> s[15];
    for (int t = 0; t < 15; ++t) s[t] = shr(x, t);
    int uniform = 0, runs = 0, finders = 0;
    uint64_t carry = 0;
    for (int i = 0; i < W; ++i) {
        uint64_t a[15];
        for (int t = 0; t < 15; ++t) a[t] = s[t].w[i];
        const uint64_t u = ~(a[0] ^ a[1]) & ~(a[1] ^ a[2]) & ~(a[2] ^ a[3]) & ~(a[3] ^ a[4]) & windows.w[i];
        // A run starts where a uniform window follows a window that is not.
        const uint64_t starts = u & ~((u << 1) | carry);
        carry = u >> 63;
        uniform += popcount(u);
        runs += popcount(starts);
        // 0000 1011101 and 1011101 0000, less the 0000 1011101 0000 that both count.
        const uint64_t before =
            ~a[0] & ~a[1] & ~a[2] & ~a[3] & a[4] & ~a[5] & a[6] & a[7] & a[8] & ~a[9] & a[10];
        const uint64_t after =
            a[0] & ~a[1] & a[2] & a[3] & a[4] & ~a[5] & a[6] & ~a[7] & ~a[8] & ~a[9] & ~a[10];
        const uint64_t both = before & ~a[11] & ~a[12] & ~a[13] & ~a[14];
        finders += popcount(before) + popcount(after) - popcount(both);
    }
    return uniform + 2 * runs + 40 * finders;
}

// Scores a symbol given as padded rows and columns.
template <int W>
int scoreLines(const Line<W>* rows, const Line<W>* cols, int n)
{
    const Line<W> windows = bitRange<W>(kMargin, n); // window of five at k..k+4 inside the symbol
    const Line<W> pairs = bitRange<W>(kMargin, kMargin + n - 1);
    int score = 0;
    long dark = 0;
    for (int l = 0; l < n; ++l) {
        score += lineScore(rows[l], windows) + lineScore(cols[l], windows);
        for (int i = 0; i < W; ++i) dark += popcount(rows[l].w[i]);
    }
    // Rule 2: 2x2 blocks of one colour.
    int blocks = 0;
    for (int r = 0; r + 1 < n; ++r) {
        const Line<W>& a = rows[r];
        const Line<W>& b = rows[r + 1];
        const Line<W> a1 = shr(a, 1), b1 = shr(b, 1);
        for (int i = 0; i < W; ++i) {
            const uint64_t same = ~(a.w[i] ^ b.w[i]) & ~(a.w[i] ^ a1.w[i]) & ~(b.w[i] ^ b1.w[i]);
            blocks += popcount(same & pairs.w[i]);
        }
    }
    score += 3 * blocks;
    // Rule 4: 10 points per full 5 % that the dark share departs from 50 %.
    const long total = long(n) * n;
    score += int(std::labs(dark * 20 - total * 10) / total) * 10;
    return score;
}

template <int W>
inline void setBit(Line<W>& l, int k, bool v)
{
    const uint64_t b = uint64_t(1) << (k & 63);
    if (v) l.w[k >> 6] |= b;
    else l.w[k >> 6] &= ~b;
}

template <int W>
int scoreSymbol(const Symbol& s)
{
    const int n = s.size;
    std::vector<Line<W>> rows(size_t(n), Line<W>{}), cols(size_t(n), Line<W>{});
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            if (s.modules[size_t(r) * n + c]) {
                setBit(rows[size_t(r)], c + kMargin, true);
                setBit(cols[size_t(c)], r + kMargin, true);
            }
    return scoreLines<W>(rows.data(), cols.data(), n);
}

// Mask bits along a line: [mask][index mod 12] with module k at bit k + kMargin, for rows (index =
// row, bits = columns) and columns (index = column, bits = rows). Every mask repeats within 12.
struct MaskLines {
    uint64_t rows[8][12][kMaxWords]{};
    uint64_t cols[8][12][kMaxWords]{};
    MaskLines()
    {
        for (int m = 0; m < 8; ++m)
            for (int i = 0; i < 12; ++i)
                for (int k = 0; k + kMargin < 64 * kMaxWords; ++k) {
                    const int b = k + kMargin;
                    if (maskApplies(m, i, k)) rows[m][i][b >> 6] |= uint64_t(1) << (b & 63);
                    if (maskApplies(m, k, i)) cols[m][i][b >> 6] |= uint64_t(1) << (b & 63);
                }
    }
};
const MaskLines& maskLines()
{
    static const MaskLines lines;
    return lines;
}

// The mask with the lowest penalty (the lower number on a tie) for the unmasked matrix `base`,
// scoring each mask on bit rows and columns built from the base, without building its matrix.
template <int W>
int chooseMask(const Matrix& base, EccLevel ecc)
{
    const int n = base.n;
    const MaskLines& ml = maskLines();
    std::vector<Line<W>> baseRows(size_t(n), Line<W>{}), baseCols(size_t(n), Line<W>{});
    std::vector<Line<W>> dataRows(size_t(n), Line<W>{}), dataCols(size_t(n), Line<W>{});
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            const size_t i = size_t(r) * n + c;
            if (base.dark[i]) {
                setBit(baseRows[size_t(r)], c + kMargin, true);
                setBit(baseCols[size_t(c)], r + kMargin, true);
            }
            if (!base.function[i]) {
                setBit(dataRows[size_t(r)], c + kMargin, true);
                setBit(dataCols[size_t(c)], r + kMargin, true);
            }
        }
    std::vector<Line<W>> rows(size_t(n), Line<W>{}), cols(size_t(n), Line<W>{});
    int best = 0, bestScore = 0;
    for (int m = 0; m < 8; ++m) {
        for (int l = 0; l < n; ++l) {
            const uint64_t* mr = ml.rows[m][l % 12];
            const uint64_t* mc = ml.cols[m][l % 12];
            for (int i = 0; i < W; ++i) {
                rows[size_t(l)].w[i] = baseRows[size_t(l)].w[i] ^ (mr[i] & dataRows[size_t(l)].w[i]);
                cols[size_t(l)].w[i] = baseCols[size_t(l)].w[i] ^ (mc[i] & dataCols[size_t(l)].w[i]);
            }
        }
        const uint32_t bits = formatBits(ecc, m);
        forEachFormatModule(n, [&](int r, int c, int i) {
            const bool v = ((bits >> i) & 1) != 0;
            setBit(rows[size_t(r)], c + kMargin, v);
            setBit(cols[size_t(c)], r + kMargin, v);
        });
        const int sc = scoreLines<W>(rows.data(), cols.data(), n);
        if (m == 0 || sc < bestScore) {
            best = m;
            bestScore = sc;
        }
    }
    return best;
}

// Plain scoring for lines longer than the bit rows hold (no symbol is that large).
int penaltyScoreWide(const Symbol& s)
{
    const int n = s.size;
    int score = 0;
    std::vector<uint8_t> line(static_cast<size_t>(n), 0);
    for (int pass = 0; pass < 2; ++pass) {
        for (int l = 0; l < n; ++l) {
            for (int k = 0; k < n; ++k)
                line[size_t(k)] = pass == 0 ? s.modules[size_t(l) * n + k] : s.modules[size_t(k) * n + l];
            uint32_t w = 0;
            int uniform = 0, starts = 0;
            for (int k = 0; k < n; ++k) {
                w = ((w << 1) | line[size_t(k)]) & 0x3F;
                if (k >= 4) {
                    const uint32_t five = w & 0x1F;
                    const bool u = five == 0 || five == 0x1F;
                    uniform += u;
                    starts += u && (k == 4 || ((w >> 5) & 1) != (w & 1));
                }
            }
            score += uniform + 2 * starts;
            uint32_t p = 0;
            int before = 0, after = 0, both = 0;
            for (int k = 0; k < n + 8; ++k) {
                const uint32_t bit = (k >= 4 && k < n + 4) ? line[size_t(k - 4)] : 0;
                p = ((p << 1) | bit) & 0x7FFF;
                before += (p & 0x7FF) == 0x05D;
                after += (p & 0x7FF) == 0x5D0;
                both += p == 0x05D0;
            }
            score += 40 * (before + after - both);
        }
    }
    int blocks = 0;
    for (int r = 0; r + 1 < n; ++r) {
        const uint8_t* a = s.modules.data() + size_t(r) * n;
        const uint8_t* b = a + n;
        for (int c = 0; c + 1 < n; ++c)
            blocks += (a[c] | a[c + 1] | b[c] | b[c + 1]) == (a[c] & a[c + 1] & b[c] & b[c + 1]);
    }
    score += 3 * blocks;
    long dark = 0;
    for (uint8_t m : s.modules) dark += m;
    const long total = long(n) * n;
    score += int(std::labs(dark * 20 - total * 10) / total) * 10;
    return score;
}

int wordsFor(int n)
{
    return (n + 2 * kMargin + 63) / 64;
}

} // namespace

int penaltyScore(const Symbol& s)
{
    switch (wordsFor(s.size)) {
    case 1: return scoreSymbol<1>(s);
    case 2: return scoreSymbol<2>(s);
    case 3: return scoreSymbol<3>(s);
    default: return penaltyScoreWide(s);
    }
}

Symbol encodeSegment(Mode mode, const QByteArray& content, EccLevel ecc, int mask, int minVersion,
                     int maxVersion)
{
    const int version = smallestVersion(mode, int(content.size()), ecc, minVersion, maxVersion);
    if (version == 0) return {};
    const std::vector<uint8_t> codewords =
        finalCodewords(dataCodewords(mode, content, version, ecc), version, ecc);
    Matrix base = functionPatterns(version, ecc);
    placeData(base, codewords);

    if (mask < 0) {
        switch (wordsFor(base.n)) {
        case 1: mask = chooseMask<1>(base, ecc); break;
        case 2: mask = chooseMask<2>(base, ecc); break;
        default: mask = chooseMask<3>(base, ecc); break;
        }
    }
    Symbol best = finish(base, version, ecc, mask);
    best.mode = mode;
    return best;
}

} // namespace vz::qr
