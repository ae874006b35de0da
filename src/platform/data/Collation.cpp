#include "Collation.h"

#include <array>

namespace vz::data {

namespace {

constexpr int kTableSize = 0x250;   // Latin-1 and Latin Extended-A/B

struct Weights {
    quint32 primary;
    quint16 secondary;   // accent (combining mark), 0 when none
    quint8 tertiary;     // 1 for upper case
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
        if (lower.unicode() >= 'a' && lower.unicode() <= 'z') out.primary = 0x10000u + (lower.unicode() - 'a') * 16u;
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

} // namespace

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
    const int c = QString::compare(a, b);   // total order for what the weights do not tell apart
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

} // namespace vz::data
