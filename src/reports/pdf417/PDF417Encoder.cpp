#include "reports/pdf417/PDF417Encoder.h"

#include "reports/pdf417/PDF417Tables.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace vz::pdf417 {

namespace {

constexpr int kGF = 929;

// Mode latches.
constexpr int kLatchText = 900;
constexpr int kLatchByte = 901;
constexpr int kLatchNumeric = 902;
constexpr int kLatchByte6 = 924;
constexpr int kShiftByte = 913; // one byte inside text compaction

// A run of this many digits goes to numeric compaction.
constexpr int kMinNumericRun = 13;
// A shorter run of text characters between bytes stays in byte compaction.
constexpr int kMinTextRun = 5;

// ---- text compaction ------------------------------------------------------------------------

enum SubMode { Alpha, Lower, Mixed, Punct };

// Sub-mode switches (values inside a sub-mode).
constexpr int kAlphaLatchLower = 27, kAlphaLatchMixed = 28, kShiftPunct = 29;
constexpr int kLowerShiftAlpha = 27, kLowerLatchMixed = 28;
constexpr int kMixedLatchPunct = 25, kMixedLatchLower = 27, kMixedLatchAlpha = 28;
constexpr int kPunctLatchAlpha = 29;
constexpr int kSpace = 26;

// Value of each byte in the mixed and punctuation sub-modes, -1 when absent.
struct TextTables {
    std::array<signed char, 128> mixed{};
    std::array<signed char, 128> punct{};
    TextTables()
    {
        mixed.fill(-1);
        punct.fill(-1);
        static const char mixedChars[] = "0123456789&\r\t,:#-.$/+%*=^";
        static const char punctChars[] = ";<>@[\\]_`~!\r\t,:\n-.$/\"|*()?{}'";
        for (int i = 0; mixedChars[i]; ++i)
            mixed[static_cast<unsigned char>(mixedChars[i])] = static_cast<signed char>(i);
        for (int i = 0; punctChars[i]; ++i)
            punct[static_cast<unsigned char>(punctChars[i])] = static_cast<signed char>(i);
    }
};

const TextTables& textTables()
{
    static const TextTables t;
    return t;
}

inline bool isUpper(int c)
{
    return c >= 'A' && c <= 'Z';
}
inline bool isLowerCh(int c)
{
    return c >= 'a' && c <= 'z';
}
inline bool isDigit(int c)
{
    return c >= '0' && c <= '9';
}
inline int mixedValue(int c)
{
    return c >= 0 && c < 128 ? textTables().mixed[c] : -1;
}
inline int punctValue(int c)
{
    return c >= 0 && c < 128 ? textTables().punct[c] : -1;
}
inline bool isText(int c)
{
    return isUpper(c) || isLowerCh(c) || c == ' ' || mixedValue(c) >= 0 || punctValue(c) >= 0;
}

// Appends the sub-mode values of one text segment; `sub` carries the sub-mode across segments
// that follow each other without a mode latch.
void textValues(const unsigned char* s, int n, SubMode& sub, std::vector<int>& out)
{
    for (int i = 0; i < n; ++i) {
        const int c = s[i];
        const int next = i + 1 < n ? s[i + 1] : -1;
        if (isUpper(c)) {
            if (sub == Alpha) {
                out.push_back(c - 'A');
                continue;
            }
            if (sub == Lower && !isUpper(next)) { // one capital inside lower case
                out.push_back(kLowerShiftAlpha);
                out.push_back(c - 'A');
                continue;
            }
            if (sub == Lower) {
                out.push_back(kLowerLatchMixed);
                out.push_back(kMixedLatchAlpha);
            } else if (sub == Mixed) {
                out.push_back(kMixedLatchAlpha);
            } else {
                out.push_back(kPunctLatchAlpha);
            }
            sub = Alpha;
            out.push_back(c - 'A');
        } else if (isLowerCh(c)) {
            if (sub == Alpha) out.push_back(kAlphaLatchLower);
            else if (sub == Mixed) out.push_back(kMixedLatchLower);
            else if (sub == Punct) {
                out.push_back(kPunctLatchAlpha);
                out.push_back(kAlphaLatchLower);
            }
            sub = Lower;
            out.push_back(c - 'a');
        } else if (c == ' ') {
            if (sub == Punct) {
                out.push_back(kPunctLatchAlpha);
                sub = Alpha;
            }
            out.push_back(kSpace);
        } else {
            const int mv = mixedValue(c);
            const int pv = punctValue(c);
            if (sub == Mixed && mv >= 0) {
                out.push_back(mv);
            } else if (sub == Punct && pv >= 0) {
                out.push_back(pv);
            } else if (mv >= 0 && (pv < 0 || mixedValue(next) >= 0)) {
                // Into mixed: from punctuation through alpha.
                if (sub == Punct) {
                    out.push_back(kPunctLatchAlpha);
                    out.push_back(kAlphaLatchMixed);
                } else {
                    out.push_back(sub == Alpha ? kAlphaLatchMixed : kLowerLatchMixed);
                }
                sub = Mixed;
                out.push_back(mv);
            } else if (punctValue(next) >= 0 && mixedValue(next) < 0) {
                // Two or more punctuation characters: latch.
                if (sub != Mixed) out.push_back(sub == Alpha ? kAlphaLatchMixed : kLowerLatchMixed);
                out.push_back(kMixedLatchPunct);
                sub = Punct;
                out.push_back(pv);
            } else {
                out.push_back(kShiftPunct); // one punctuation character; the sub-mode stays
                out.push_back(pv);
            }
        }
    }
}

void appendText(const unsigned char* s, int n, SubMode& sub, std::vector<int>& out)
{
    std::vector<int> v;
    v.reserve(static_cast<size_t>(n) * 2);
    textValues(s, n, sub, v);
    if (v.size() % 2) v.push_back(kShiftPunct); // pad of an odd count at the end of the text
    for (size_t i = 0; i < v.size(); i += 2) out.push_back(30 * v[i] + v[i + 1]);
}

// Text, one byte shifted in (913), then text again in the same sub-mode. An odd count before the
// shift is padded with a latch rather than a dangling punctuation shift; `next` is the text
// character after the byte (-1 when none), whose sub-mode the latch goes to when it can.
void appendTextWithByte(const unsigned char* s, int n, unsigned char byte, int next, SubMode& sub,
                        std::vector<int>& out)
{
    std::vector<int> v;
    v.reserve(static_cast<size_t>(n) * 2 + 1);
    textValues(s, n, sub, v);
    if (v.size() % 2) {
        const SubMode want = isUpper(next) ? Alpha : isLowerCh(next) ? Lower : Mixed;
        switch (sub) {
        case Alpha:
            v.push_back(want == Lower ? kAlphaLatchLower : kAlphaLatchMixed);
            sub = want == Lower ? Lower : Mixed;
            break;
        case Lower:
            v.push_back(kLowerLatchMixed);
            sub = Mixed;
            break;
        case Mixed:
            v.push_back(want == Lower ? kMixedLatchLower : kMixedLatchAlpha);
            sub = want == Lower ? Lower : Alpha;
            break;
        case Punct:
            v.push_back(kPunctLatchAlpha);
            sub = Alpha;
            break;
        }
    }
    for (size_t i = 0; i < v.size(); i += 2) out.push_back(30 * v[i] + v[i + 1]);
    out.push_back(kShiftByte);
    out.push_back(byte);
}

// ---- byte and numeric compaction ----------------------------------------------------------

void appendBytes(const unsigned char* s, int n, std::vector<int>& out)
{
    out.push_back(n % 6 == 0 ? kLatchByte6 : kLatchByte);
    int i = 0;
    for (; i + 6 <= n; i += 6) {
        std::uint64_t t = 0;
        for (int j = 0; j < 6; ++j) t = (t << 8) | s[i + j];
        int cw[5];
        for (int j = 4; j >= 0; --j) {
            cw[j] = static_cast<int>(t % 900);
            t /= 900;
        }
        out.insert(out.end(), cw, cw + 5);
    }
    for (; i < n; ++i) out.push_back(s[i]);
}

void appendNumeric(const unsigned char* s, int n, std::vector<int>& out)
{
    out.push_back(kLatchNumeric);
    for (int start = 0; start < n; start += 44) {
        const int len = std::min(44, n - start);
        // "1" followed by the digits, as decimal digits, divided repeatedly by 900.
        std::vector<int> dec;
        dec.reserve(static_cast<size_t>(len) + 1);
        dec.push_back(1);
        for (int i = 0; i < len; ++i) dec.push_back(s[start + i] - '0');
        std::vector<int> base900;
        while (!dec.empty()) {
            int carry = 0;
            std::vector<int> quotient;
            quotient.reserve(dec.size());
            for (int d : dec) {
                carry = carry * 10 + d;
                const int q = carry / 900;
                carry %= 900;
                if (!quotient.empty() || q != 0) quotient.push_back(q);
            }
            base900.push_back(carry);
            dec.swap(quotient);
        }
        out.insert(out.end(), base900.rbegin(), base900.rend());
    }
}

// ---- Reed-Solomon over GF(929) --------------------------------------------------------------

// Coefficients a[0..k-1] of g(x) = (x - 3)(x - 3^2)...(x - 3^k) = x^k + a[k-1]x^(k-1) + ... + a[0].
const std::vector<int>& generator(int level)
{
    static const std::array<std::vector<int>, 9> polys = [] {
        std::array<std::vector<int>, 9> r;
        for (int level = 0; level <= 8; ++level) {
            const int k = errorCodewordCount(level);
            std::vector<int> p{1}; // index = power of x
            int root = 1;
            for (int i = 1; i <= k; ++i) {
                root = root * 3 % kGF;
                std::vector<int> q(p.size() + 1, 0);
                for (size_t j = 0; j < p.size(); ++j) {
                    q[j + 1] = (q[j + 1] + p[j]) % kGF;
                    q[j] = (q[j] + kGF - root * p[j] % kGF) % kGF;
                }
                p.swap(q);
            }
            p.pop_back(); // the leading 1
            r[static_cast<size_t>(level)] = std::move(p);
        }
        return r;
    }();
    return polys[static_cast<size_t>(level)];
}

} // namespace

std::vector<int> compact(const QByteArray& data)
{
    const auto* s = reinterpret_cast<const unsigned char*>(data.constData());
    const int n = static_cast<int>(data.size());
    // Digits and text characters that follow each position.
    std::vector<int> digitRun(static_cast<size_t>(n) + 1, 0), textRun(static_cast<size_t>(n) + 1, 0);
    for (int i = n - 1; i >= 0; --i) {
        digitRun[i] = isDigit(s[i]) ? digitRun[i + 1] + 1 : 0;
        textRun[i] = isText(s[i]) && digitRun[i] < kMinNumericRun ? textRun[i + 1] + 1 : 0;
    }

    enum Mode { Text, Byte, Numeric } mode = Text; // a symbol starts in text compaction
    SubMode sub = Alpha;
    std::vector<int> out;
    out.reserve(static_cast<size_t>(n));
    int pos = 0;
    while (pos < n) {
        if (digitRun[pos] >= kMinNumericRun) {
            appendNumeric(s + pos, digitRun[pos], out);
            pos += digitRun[pos];
            mode = Numeric;
            continue;
        }
        const int t = textRun[pos];
        if (t >= kMinTextRun || (t > 0 && mode == Text)) {
            if (mode != Text) {
                out.push_back(kLatchText);
                sub = Alpha;
            }
            mode = Text;
            // One lone byte between text goes in by a shift; the text carries on.
            const int b = pos + t;
            if (b < n && textRun[b] == 0 && digitRun[b] < kMinNumericRun && b + 1 < n && textRun[b + 1] > 0) {
                appendTextWithByte(s + pos, t, s[b], s[b + 1], sub, out);
                pos = b + 1;
            } else {
                appendText(s + pos, t, sub, out);
                pos += t;
            }
            continue;
        }
        int end = pos + 1;
        while (end < n && textRun[end] < kMinTextRun && digitRun[end] < kMinNumericRun) ++end;
        appendBytes(s + pos, end - pos, out);
        pos = end;
        mode = Byte;
    }
    return out;
}

std::vector<int> errorCorrection(const std::vector<int>& codewords, int level)
{
    const std::vector<int>& a = generator(level);
    const int k = static_cast<int>(a.size());
    std::vector<int> ec(static_cast<size_t>(k), 0);
    for (int d : codewords) {
        const int t = (d + ec[k - 1]) % kGF;
        for (int j = k - 1; j > 0; --j) ec[j] = (ec[j - 1] + kGF - t * a[j] % kGF) % kGF;
        ec[0] = (kGF - t * a[0] % kGF) % kGF;
    }
    std::vector<int> out(static_cast<size_t>(k));
    for (int j = 0; j < k; ++j) out[static_cast<size_t>(j)] = (kGF - ec[k - 1 - j]) % kGF;
    return out;
}

int recommendedErrorLevel(int dataCodewords)
{
    if (dataCodewords <= 40) return 2;
    if (dataCodewords <= 160) return 3;
    if (dataCodewords <= 320) return 4;
    return 5;
}

namespace {

// Rows and data columns of a symbol.
struct SymbolSize {
    int cols = 0;
    int rows = 0;
};

// `c` columns and the rows `n` codewords need; past the row limit, the columns that many rows need.
SymbolSize fromColumns(int c, int n)
{
    SymbolSize s{c, std::max(kMinRows, (n - 1) / c + 1)};
    if (s.rows > kMaxRows) {
        s.rows = kMaxRows;
        s.cols = (n - 1) / kMaxRows + 1;
    }
    return s;
}

// `r` rows and the columns `n` codewords need; past the column limit, the rows that many columns need.
SymbolSize fromRows(int r, int n)
{
    SymbolSize s{(n - 1) / r + 1, r};
    if (s.cols > kMaxColumns) {
        s.cols = kMaxColumns;
        s.rows = (n - 1) / kMaxColumns + 1;
    }
    return s;
}

// A shape holding more codewords than a symbol can becomes the largest one of its kind.
void limitToLargest(SymbolSize& s)
{
    if (s.rows * s.cols > kMaxCodewords) {
        if (s.cols < 22) s = {16, 58};
        else s = {29, 32};
    }
}

// The shape the parameters ask for, for `n` codewords.
SymbolSize symbolShape(const EncodeParams& params, int n)
{
    SymbolSize s;
    const int givenCols = std::clamp(params.columns, 1, kMaxColumns);
    const int givenRows = std::clamp(params.rows, kMinRows, kMaxRows);
    switch (params.shape) {
    case Shape::FixedRectangle:
        s = {givenCols, givenRows};
        limitToLargest(s);
        if (s.rows * s.cols < n) s = fromColumns(givenCols, n);
        break;
    case Shape::FixedColumns: s = fromColumns(givenCols, n); break;
    case Shape::FixedRows: s = fromRows(givenRows, n); break;
    case Shape::AspectRatio: {
        const double h = params.aspectRatio;
        const double b = 73.0 * h - 4.0;
        const double c = (std::sqrt(b * b + 68.0 * h * n * params.rowHeight) - b) / (34.0 * h);
        s = fromColumns(std::clamp(static_cast<int>(std::nearbyint(c)), 1, kMaxColumns), n);
        break;
    }
    }
    limitToLargest(s);
    return s;
}

// The modules of every row: start, left indicator, the row's codewords, right indicator, stop.
void drawRows(Symbol& sym)
{
    const int rows = sym.rows;
    const int cols = sym.columns;
    const int level = sym.errorLevel;
    const std::vector<int>& cw = sym.codewords;
    auto* bits = reinterpret_cast<unsigned char*>(sym.bits.data());
    for (int r = 0; r < rows; ++r) {
        unsigned char* line = bits + r * sym.bytesPerRow;
        int x = 0;
        auto put = [&](std::uint32_t pattern, int modules) {
            for (int m = modules - 1; m >= 0; --m, ++x)
                if ((pattern >> m) & 1u) line[x >> 3] |= static_cast<unsigned char>(0x80u >> (x & 7));
        };
        const int cluster = r % 3;
        const auto& patterns = kClusterPatterns[static_cast<size_t>(cluster)];
        const int base = 30 * (r / 3);
        int left = 0, right = 0;
        switch (cluster) {
        case 0:
            left = base + (rows - 1) / 3;
            right = base + cols - 1;
            break;
        case 1:
            left = base + level * 3 + (rows - 1) % 3;
            right = base + (rows - 1) / 3;
            break;
        default:
            left = base + cols - 1;
            right = base + level * 3 + (rows - 1) % 3;
            break;
        }
        put(kStartPattern, kStartModules);
        put(patterns[static_cast<size_t>(left)], kModulesPerCodeword);
        for (int c = 0; c < cols; ++c)
            put(patterns[static_cast<size_t>(cw[static_cast<size_t>(r * cols + c)])], kModulesPerCodeword);
        put(patterns[static_cast<size_t>(right)], kModulesPerCodeword);
        put(kStopPattern, kStopModules);
    }
}

} // namespace

Symbol encode(const QByteArray& text, const EncodeParams& params)
{
    Symbol sym;
    if (text.size() > kMaxTextBytes) {
        sym.error = eeTextTooBig;
        return sym;
    }
    if ((!params.autoErrorLevel && (params.errorLevel < 0 || params.errorLevel > 8)) ||
        !(params.aspectRatio > 0) || params.rowHeight <= 0) {
        sym.error = eeInvalidParameters;
        return sym;
    }

    std::vector<int> data = compact(text);
    const int dataCount = static_cast<int>(data.size()) + 1; // with the length descriptor
    if (dataCount + errorCodewordCount(0) > kMaxCodewords) {
        sym.error = eeTextTooBig;
        return sym;
    }

    int level = params.autoErrorLevel ? recommendedErrorLevel(dataCount) : params.errorLevel;
    while (level > 0 && dataCount + errorCodewordCount(level) > kMaxCodewords) --level;
    const SymbolSize shape = symbolShape(params, dataCount + errorCodewordCount(level));
    const int capacity = shape.rows * shape.cols;

    while (level < 8 && dataCount + errorCodewordCount(level + 1) <= capacity) ++level;
    const int ecCount = errorCodewordCount(level);

    std::vector<int>& cw = sym.codewords;
    cw.reserve(static_cast<size_t>(capacity));
    cw.push_back(capacity - ecCount); // length descriptor: itself, data and padding
    cw.insert(cw.end(), data.begin(), data.end());
    cw.resize(static_cast<size_t>(capacity - ecCount), kPadCodeword);
    const std::vector<int> ec = errorCorrection(cw, level);
    cw.insert(cw.end(), ec.begin(), ec.end());

    sym.rows = shape.rows;
    sym.columns = shape.cols;
    sym.errorLevel = level;
    sym.moduleColumns = kModulesPerCodeword * shape.cols + 69;
    sym.bytesPerRow = (sym.moduleColumns + 7) / 8;
    sym.bits = QByteArray(shape.rows * sym.bytesPerRow, '\0');
    drawRows(sym);
    return sym;
}

} // namespace vz::pdf417
