#pragma once
// PDF417 encoding core: bytes -> codewords (text, byte and numeric compaction) -> Reed-Solomon
// error correction over GF(929) -> rows of modules with start/stop patterns and row indicators.
#include <QByteArray>

#include <vector>

namespace vz::pdf417 {

// Result codes of encode().
enum EncodeError { eeOk = 0, eeTextTooBig = 1, eeInvalidParameters = 2 };

// How rows and columns are chosen.
enum class Shape {
    AspectRatio,    // columns from the aspect ratio, rows from the columns
    FixedColumns,   // given columns, rows derived
    FixedRows,      // given rows, columns derived
    FixedRectangle, // given columns x rows (derived from the columns when too small)
};

struct EncodeParams {
    bool autoErrorLevel = true; // level from the number of data codewords
    int errorLevel = 3;         // 0..8, the minimum when not automatic
    Shape shape = Shape::AspectRatio;
    int columns = 0; // data columns (1..30 once limited)
    int rows = 0;    // rows (3..90 once limited)
    double aspectRatio = 0.5;
    int rowHeight = 3; // module row height used by the aspect-ratio rule
};

// Longest text accepted before compaction.
constexpr int kMaxTextBytes = 5420;
// Codewords of the largest symbol (length descriptor, data, padding and error correction).
constexpr int kMaxCodewords = 928;
constexpr int kMaxColumns = 30;
constexpr int kMinRows = 3;
constexpr int kMaxRows = 90;
constexpr int kPadCodeword = 900;

struct Symbol {
    int error = eeOk;
    int rows = 0;               // symbol rows
    int columns = 0;            // data columns
    int errorLevel = 0;         // level actually used
    int moduleColumns = 0;      // modules per row: 17 * columns + 69
    int bytesPerRow = 0;        // moduleColumns rounded up to whole bytes
    QByteArray bits;            // rows * bytesPerRow, most significant bit first, set = bar
    std::vector<int> codewords; // length descriptor, data, padding, then error correction

    bool module(int row, int col) const
    {
        return (static_cast<unsigned char>(bits[row * bytesPerRow + col / 8]) >> (7 - col % 8)) & 1;
    }
};

// Data codewords for the bytes (no length descriptor).
std::vector<int> compact(const QByteArray& data);

// Number of error-correction codewords of a level: 2^(level + 1).
inline int errorCodewordCount(int level)
{
    return 2 << level;
}

// Error-correction codewords for the codewords (length descriptor included), in symbol order.
std::vector<int> errorCorrection(const std::vector<int>& codewords, int level);

// Recommended minimum level for a number of data codewords (length descriptor included).
int recommendedErrorLevel(int dataCodewords);

// Encodes the bytes; Symbol::error tells whether it worked (the other fields are empty then).
Symbol encode(const QByteArray& text, const EncodeParams& params);

} // namespace vz::pdf417
