#pragma once
// QR code (model 2) encoding core: one data segment, versions 1 to 40, four error correction
// levels, Reed-Solomon over GF(256), block interleaving, mask choice by penalty score.
#include <QByteArray>

#include <cstdint>
#include <vector>

namespace vz::qr {

enum class EccLevel { L, M, Q, H };
enum class Mode { Numeric, Alphanumeric, Byte };

constexpr int MinVersion = 1;
constexpr int MaxVersion = 40;

// The 45 characters of the alphanumeric mode, in value order.
extern const char AlphanumericChars[];
bool isAlphanumericChar(char c);

// Side of a symbol in modules.
inline int symbolSize(int version)
{
    return 17 + 4 * version;
}
// Codewords of a symbol (data plus error correction).
int totalCodewords(int version);
// Data codewords at a level.
int dataCodewordCount(int version, EccLevel ecc);
// Error correction codewords per block and number of blocks.
int eccCodewordsPerBlock(int version, EccLevel ecc);
int blockCount(int version, EccLevel ecc);
// Width of the character count field.
int charCountBits(Mode mode, int version);
// Bits taken by the mode indicator, the count and the data of `count` characters at a version.
int segmentBits(Mode mode, int count, int version);

// Smallest version in [minVersion, maxVersion] that holds `count` characters of `mode`; 0 if none.
int smallestVersion(Mode mode, int count, EccLevel ecc, int minVersion = MinVersion,
                    int maxVersion = MaxVersion);

// Data codewords: mode, count, data, terminator, bit padding and pad bytes. `content` holds digits,
// alphanumeric characters or raw bytes, already valid for the mode. Throws std::invalid_argument when
// it does not fit the version.
std::vector<uint8_t> dataCodewords(Mode mode, const QByteArray& content, int version, EccLevel ecc);

// The error correction codewords of `data` for a generator of degree `eccLength`.
std::vector<uint8_t> reedSolomonRemainder(const std::vector<uint8_t>& data, int eccLength);
// Multiplication in GF(256) with the polynomial x^8 + x^4 + x^3 + x^2 + 1.
uint8_t gfMultiply(uint8_t a, uint8_t b);

// Splits data codewords into blocks, adds each block's error correction and interleaves.
std::vector<uint8_t> finalCodewords(const std::vector<uint8_t>& data, int version, EccLevel ecc);

// Format information (15 bits, masked) and version information (18 bits).
uint32_t formatBits(EccLevel ecc, int mask);
uint32_t versionBits(int version);

// Whether mask `mask` (0 to 7) inverts the module at (row, col).
constexpr bool maskApplies(int mask, int row, int col)
{
    const int i = row, j = col;
    switch (mask) {
    case 0: return (i + j) % 2 == 0;
    case 1: return i % 2 == 0;
    case 2: return j % 3 == 0;
    case 3: return (i + j) % 3 == 0;
    case 4: return (i / 2 + j / 3) % 2 == 0;
    case 5: return (i * j) % 2 + (i * j) % 3 == 0;
    case 6: return ((i * j) % 2 + (i * j) % 3) % 2 == 0;
    case 7: return ((i + j) % 2 + (i * j) % 3) % 2 == 0;
    default: return false;
    }
}

// A square module matrix; true = dark.
struct Symbol {
    int version = 0;
    EccLevel ecc = EccLevel::L;
    Mode mode = Mode::Byte;
    int mask = -1;
    int size = 0;
    std::vector<uint8_t> modules; // row-major, size * size

    bool isEmpty() const { return size == 0; }
    bool module(int row, int col) const { return modules[size_t(row) * size + col] != 0; }
};

// Builds the matrix of a version from its final codewords with the given mask (0 to 7).
Symbol buildSymbol(int version, EccLevel ecc, const std::vector<uint8_t>& codewords, int mask);

// Penalty score of a finished matrix (adjacent runs, 2x2 blocks, finder-like patterns, dark balance).
int penaltyScore(const Symbol& symbol);

// Encodes one segment. The smallest fitting version in [minVersion, maxVersion] is used; mask -1
// picks the lowest-scoring mask (the lower number on a tie). Returns an empty symbol when the
// content does not fit.
Symbol encodeSegment(Mode mode, const QByteArray& content, EccLevel ecc, int mask = -1,
                     int minVersion = MinVersion, int maxVersion = MaxVersion);

} // namespace vz::qr
