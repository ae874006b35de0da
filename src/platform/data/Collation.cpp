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

struct Table {
    std::array<Weights, kTableSize> w{};
    Table()
    {
        for (int c = 0; c < kTableSize; ++c) w[std::size_t(c)] = compute(QChar(char16_t(c)));
    }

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
    // Primary weights (3 bytes, never 0), then a 0 terminator: a prefix sorts first. Same
    // primaries imply the same length from there on: no more terminators needed. Then the
    // accents (the combining mark of the decomposition, U+0300 onwards, 0 for none), the case
    // unless ignored, and for texts beyond ASCII the code units, which decide what the weights
    // do not tell apart (as in collateCompare). One pass writes the three weight sections.
    char* prim = out;
    char* sec = out + 3 * n + 3;
    char* ter = sec + n;
    bool plain = true; // ASCII only
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = p[i];
        const Weights w = weightsOf(QChar(u), t);
        prim[0] = char((w.primary >> 16) & 0xFF);
        prim[1] = char((w.primary >> 8) & 0xFF);
        prim[2] = char(w.primary & 0xFF);
        prim += 3;
        if (u < 0x80) {
            sec[i] = 0;
        } else {
            plain = false;
            sec[i] = char(w.secondary == 0 ? 0 : std::min(w.secondary - 0x2FF, 0xFF));
        }
        if (!caseInsensitive) ter[i] = char(w.tertiary);
    }
    prim[0] = prim[1] = prim[2] = 0;
    if (caseInsensitive) return sec + n;
    char* o = ter + n;
    if (!plain) {
        for (qsizetype i = 0; i < n; ++i) {
            *o++ = char(p[i] >> 8);
            *o++ = char(p[i] & 0xFF);
        }
    }
    return o;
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
