#include "Collation.h"

#include <algorithm>
#include <array>

namespace vz::data {

namespace {

constexpr int kTableSize = 0x250; // Latin-1 and Latin Extended-A/B

struct Weights {
    quint32 primary;
    quint16 secondary; // accent (combining mark), 0 when none
    quint8 tertiary;   // 1 for upper case
};

// Primary weights that take one byte in a collation key: those of printable ASCII (space,
// punctuation, digits, a..z), in their order.
constexpr std::size_t kSingles = 69;

struct Table {
    std::array<Weights, kTableSize> w{};
    std::array<quint32, kSingles> singles{};
    // Per character of the table: its one-byte primary code, or the lead byte of its four.
    std::array<unsigned char, kTableSize> code{};
    std::array<bool, kTableSize> single{};
    Table()
    {
        for (int c = 0; c < kTableSize; ++c) w[std::size_t(c)] = compute(QChar(char16_t(c)));
        std::size_t k = 0;
        std::array<quint32, 95> ascii{};
        for (int c = 0x20; c < 0x7F; ++c) ascii[std::size_t(c - 0x20)] = w[std::size_t(c)].primary;
        std::sort(ascii.begin(), ascii.end());
        for (std::size_t i = 0; i < ascii.size(); ++i)
            if (i == 0 || ascii[i] != ascii[i - 1]) singles[k++] = ascii[i];
        Q_ASSERT(k == kSingles);
        for (int c = 0; c < kTableSize; ++c) {
            const quint32 p = w[std::size_t(c)].primary;
            const std::size_t i =
                std::size_t(std::lower_bound(singles.begin(), singles.end(), p) - singles.begin());
            single[std::size_t(c)] = i < kSingles && singles[i] == p;
            code[std::size_t(c)] = single[std::size_t(c)] ? singleCode(i) : leadBefore(i);
        }
    }

    // Key bytes: 0 is left for Null and 1 ends the primaries; a primary between singles i-1 and i
    // takes the lead 2 + 2i, single i the byte 3 + 2i.
    static unsigned char singleCode(std::size_t i) { return (unsigned char)(3 + 2 * i); }
    static unsigned char leadBefore(std::size_t i) { return (unsigned char)(2 + 2 * i); }

    static Weights compute(QChar ch)
    {
        Weights out{0, 0, 0};
        if (ch.isDigit()) {
            out.primary = 0x8000u + quint32(ch.digitValue());
            return out;
        }
        if (!ch.isLetter()) {
            out.primary = 0x100u + ch.unicode();
            return out;
        }
        QChar base = ch;
        const QString dec = ch.decomposition();
        if (!dec.isEmpty() && ch.decompositionTag() == QChar::Canonical) {
            base = dec[0];
            if (dec.size() > 1) out.secondary = dec[1].unicode();
        }
        out.tertiary = base.isUpper() ? 1 : 0;
        const QChar lower = base.toLower();
        // Plain Latin letters in alphabetical order; other letters after them.
        if (lower.unicode() >= 'a' && lower.unicode() <= 'z')
            out.primary = 0x10000u + (lower.unicode() - 'a') * 16u;
        else out.primary = 0x20000u + lower.unicode();
        return out;
    }
};

const Table& table()
{
    static const Table t;
    return t;
}

inline Weights weightsOf(QChar c, const Table& t)
{
    const char16_t u = c.unicode();
    if (u < kTableSize) return t.w[u];
    if (c.isLetter()) return Weights{0x40000u + u, 0, quint8(c.isUpper() ? 1 : 0)};
    if (c.isDigit()) return Weights{0x8000u + quint32(c.digitValue()), 0, 0};
    return Weights{0x100u + u, 0, 0};
}

unsigned char* writeRarePrimary(unsigned char* o, unsigned char lead, quint32 primary)
{
    o[0] = lead;
    o[1] = (unsigned char)((primary >> 16) & 0xFF);
    o[2] = (unsigned char)((primary >> 8) & 0xFF);
    o[3] = (unsigned char)(primary & 0xFF);
    return o + 4;
}

unsigned char* writePrimary(unsigned char* o, quint32 primary, const Table& t)
{
    const std::size_t i =
        std::size_t(std::lower_bound(t.singles.begin(), t.singles.end(), primary) - t.singles.begin());
    if (i < kSingles && t.singles[i] == primary) {
        *o = Table::singleCode(i);
        return o + 1;
    }
    return writeRarePrimary(o, Table::leadBefore(i), primary);
}

// Primary weights squeezed into 12 bits, keeping their order (ties allowed).
quint32 compressPrimary(quint32 p)
{
    if (p < 0x8000u) {
        const quint32 cp = p - 0x100u;
        if (cp < 0x80u) return 1u + cp;
        if (cp < 0x100u) return 0x81u + (cp - 0x80u);
        return 0x101u + std::min<quint32>((cp - 0x100u) >> 7, 0xFEu);
    }
    if (p < 0x10000u) return 0x200u + (p - 0x8000u);         // digits
    if (p < 0x20000u) return 0x300u + ((p - 0x10000u) >> 4); // a..z
    if (p < 0x40000u) return 0x400u + std::min<quint32>(p - 0x20000u, 0x2FFu);
    return 0x700u + std::min<quint32>((p - 0x40000u) >> 4, 0x8FFu);
}

} // namespace

quint64 collateAbbreviation(const QString& s, bool caseInsensitive, bool& exact)
{
    const Table& t = table();
    const QChar* p = s.constData();
    const qsizetype n = s.size();
    bool ascii = n <= 4;
    quint64 primaries = 0;
    quint64 tertiary = 0;
    for (int i = 0; i < 4; ++i) {
        primaries <<= 12;
        tertiary <<= 1;
        if (i < n) {
            const Weights w = weightsOf(p[i], t);
            primaries |= compressPrimary(w.primary);
            tertiary |= w.tertiary;
            if (p[i].unicode() >= 0x80) ascii = false;
        }
    }
    exact = ascii;
    // Longer or non-ASCII texts take the highest case bits so that a shorter text whose
    // primaries are a prefix of theirs still sorts first.
    if (!ascii) tertiary = 0xF;
    else if (caseInsensitive) tertiary = 0;
    return (primaries << 4) | tertiary; // 52 bits
}

char* writeCollationKey(const QString& s, bool caseInsensitive, char* out)
{
    const Table& t = table();
    const char16_t* p = reinterpret_cast<const char16_t*>(s.constData());
    const qsizetype n = s.size();
    // Primaries (one byte for ASCII ones, else a lead byte and three), then 1: a prefix sorts
    // first. Same primaries imply the same length from there on. Then the accents (a 0 when there
    // are none, else 1 and the combining mark of each character, 0 for none), the case unless
    // ignored (one bit per character), and 0 for ASCII texts or 1 and the code units, which
    // decide what the weights do not tell apart (as in collateCompare).
    auto* o = reinterpret_cast<unsigned char*>(out);
    bool plain = true, accents = false;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = p[i];
        if (u < 0x80) {
            const unsigned char c = t.code[u];
            if (t.single[u]) {
                *o++ = c;
                continue;
            }
            o = writeRarePrimary(o, c, t.w[u].primary);
            continue;
        }
        plain = false;
        const Weights w = weightsOf(QChar(u), t);
        accents = accents || w.secondary != 0;
        if (u < kTableSize) {
            if (t.single[u]) *o++ = t.code[u];
            else o = writeRarePrimary(o, t.code[u], w.primary);
        } else {
            o = writePrimary(o, w.primary, t);
        }
    }
    *o++ = 1;
    *o++ = accents ? 1 : 0;
    if (accents)
        for (qsizetype i = 0; i < n; ++i) {
            const Weights w = weightsOf(QChar(p[i]), t);
            *o++ =
                (p[i] < 0x80 || w.secondary == 0) ? 0 : (unsigned char)(std::min(w.secondary - 0x2FF, 0xFF));
        }
    if (caseInsensitive) return reinterpret_cast<char*>(o);
    for (qsizetype i = 0; i < n; i += 8) {
        unsigned bits = 0;
        for (qsizetype j = 0; j < 8; ++j) {
            bits <<= 1;
            if (i + j < n) bits |= weightsOf(QChar(p[i + j]), t).tertiary;
        }
        *o++ = (unsigned char)bits;
    }
    *o++ = plain ? 0 : 1;
    if (!plain) {
        for (qsizetype i = 0; i < n; ++i) {
            *o++ = (unsigned char)(p[i] >> 8);
            *o++ = (unsigned char)(p[i] & 0xFF);
        }
    }
    return reinterpret_cast<char*>(o);
}

void appendCollationKey(const QString& s, bool caseInsensitive, std::string& out)
{
    const std::size_t start = out.size();
    out.resize(start + collationKeyBound(s.size()));
    char* end = writeCollationKey(s, caseInsensitive, out.data() + start);
    out.resize(std::size_t(end - out.data()));
}

int collateCompare(const QString& a, const QString& b, bool caseInsensitive)
{
    const Table& t = table();
    const QChar* pa = a.constData();
    const QChar* pb = b.constData();
    const qsizetype na = a.size(), nb = b.size();
    const qsizetype n = na < nb ? na : nb;
    int secondary = 0, tertiary = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (pa[i] == pb[i]) continue;
        const Weights wa = weightsOf(pa[i], t), wb = weightsOf(pb[i], t);
        if (wa.primary != wb.primary) return wa.primary < wb.primary ? -1 : 1;
        if (secondary == 0 && wa.secondary != wb.secondary) secondary = wa.secondary < wb.secondary ? -1 : 1;
        if (tertiary == 0 && wa.tertiary != wb.tertiary) tertiary = wa.tertiary < wb.tertiary ? -1 : 1;
    }
    if (na != nb) return na < nb ? -1 : 1;
    if (secondary != 0) return secondary;
    if (caseInsensitive) return 0;
    if (tertiary != 0) return tertiary;
    const int c = QString::compare(a, b); // total order for what the weights do not tell apart
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

} // namespace vz::data
