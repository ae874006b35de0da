#include "SqlTranslator.h"

#include "SqlLog.h"
#include "platform/sql/NamedParams.h"
#include "platform/sql/ServerTraits.h"
#include "platform/text/Exceptions.h"

#include <QHash>

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <type_traits>
#include <vector>

namespace vz::dbaccess {

namespace {

using L = QLatin1String;

// --- Text helpers -------------------------------------------------------------------------------
//
// Searches run on 8-bit images of the statement with the same indexes: every character above
// 0xFF becomes a byte that is never ASCII, and the upper-case image folds the letters a to z only.
// In both images the contents of quoted literals and quoted names are masked (their quotes stay)
// and comments are masked whole, so a search only ever finds statement code. Patterns are ASCII,
// so a match in an image is a match in the text.

constexpr char kLiteral = '\x01'; // inside '...' or "..."
constexpr char kBlock = '\x02';   // a /* */ comment
constexpr char kLine = '\x03';    // a -- comment (its line break stays code)

// Characters above 0x7FFF become 0x00, other characters above 0xFF become 0xFF: never ASCII.
void narrowInto(const char16_t* in, qsizetype n, char* po, char* pu)
{
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i a1 = _mm_set1_epi8('a' - 1);
    const __m128i z1 = _mm_set1_epi8('z' + 1);
    const __m128i caseBit = _mm_set1_epi8(0x20);
    for (; i + 16 <= n; i += 16) {
        const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 8));
        const __m128i b = _mm_packus_epi16(lo, hi);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(po + i), b);
        const __m128i lower = _mm_and_si128(_mm_cmpgt_epi8(b, a1), _mm_cmplt_epi8(b, z1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pu + i), _mm_sub_epi8(b, _mm_and_si128(lower, caseBit)));
    }
#endif
    for (; i < n; ++i) {
        const char16_t c = in[i];
        const unsigned char b = c >= 0x8000 ? 0 : (c > 0xFF ? 0xFF : (unsigned char)c);
        po[i] = char(b);
        pu[i] = char((b >= 'a' && b <= 'z') ? b - 32 : b);
    }
}

// First index >= i of `p` (of size n) holding a, b, c or d; n when none.
qsizetype findAny(const char* p, qsizetype i, qsizetype n, char a, char b, char c, char d)
{
#if defined(__SSE2__)
    const __m128i va = _mm_set1_epi8(a), vb = _mm_set1_epi8(b), vc = _mm_set1_epi8(c), vd = _mm_set1_epi8(d);
    for (; i + 16 <= n; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, va), _mm_cmpeq_epi8(x, vb)),
                                         _mm_or_si128(_mm_cmpeq_epi8(x, vc), _mm_cmpeq_epi8(x, vd)));
        const int m = _mm_movemask_epi8(hit);
        if (m) return i + __builtin_ctz(unsigned(m));
    }
#endif
    for (; i < n; ++i)
        if (p[i] == a || p[i] == b || p[i] == c || p[i] == d) return i;
    return n;
}

// Masks literal contents and comments in both images (read from `po`); an unclosed literal or
// comment runs to the end.
void maskInto(char* po, char* pu, qsizetype n)
{
    auto mask = [&](qsizetype from, qsizetype to, char with) {
        if (to <= from) return;
        memset(po + from, with, size_t(to - from));
        memset(pu + from, with, size_t(to - from));
    };
    qsizetype i = 0;
    while ((i = findAny(po, i, n, '\'', '"', '-', '/')) < n) {
        const char c = po[i];
        if (c == '\'' || c == '"') {
            qsizetype k = i + 1;
            while (true) {
                const void* q = memchr(po + k, c, size_t(n - k));
                k = q ? static_cast<const char*>(q) - po : n;
                if (k + 1 < n && po[k + 1] == c) { // a doubled quote belongs to the literal
                    k += 2;
                    continue;
                }
                break;
            }
            mask(i + 1, k, kLiteral);
            i = k + 1;
        } else if (c == '-' && i + 1 < n && po[i + 1] == '-') {
            const qsizetype k = findAny(po, i + 2, n, '\n', '\r', '\n', '\r');
            mask(i, k, kLine);
            i = k;
        } else if (c == '/' && i + 1 < n && po[i + 1] == '*') {
            qsizetype k = i + 2;
            while (k + 1 < n && !(po[k] == '*' && po[k + 1] == '/')) ++k;
            k = k + 1 < n ? k + 2 : n;
            mask(i, k, kBlock);
            i = k;
        } else {
            ++i;
        }
    }
}

void narrow(QStringView s, QByteArray* orig, QByteArray* upper)
{
    const qsizetype n = s.size();
    orig->resize(n);
    upper->resize(n);
    narrowInto(s.utf16(), n, orig->data(), upper->data());
    maskInto(orig->data(), upper->data(), n);
}

// A text that holds nothing a lexer reads (quotes, comment marks): its images need no masking.
bool plainCode(QStringView s)
{
    for (QChar ch : s) {
        const char16_t c = ch.unicode();
        if (c == '\'' || c == '"' || c == '-' || c == '/' || c == '*') return false;
    }
    return !s.isEmpty();
}

// Upper case of the letters a to z only.
QString asciiUpper(const QString& s)
{
    QString r = s;
    char16_t* p = reinterpret_cast<char16_t*>(r.data());
    for (qsizetype i = 0, n = r.size(); i < n; ++i)
        if (p[i] >= 'a' && p[i] <= 'z') p[i] = char16_t(p[i] - 32);
    return r;
}

// First `pattern` in hay[from, to); -1 when none. Candidates are the places where both the
// first and the last byte of the pattern match, sixteen places at a time.
qsizetype find8(const QByteArray& hay, const char* pattern, qsizetype plen, qsizetype from = 0,
                qsizetype to = -1)
{
    if (to < 0 || to > hay.size()) to = hay.size();
    if (from < 0) from = 0;
    if (plen == 0 || from + plen > to) return -1;
    const char* h = hay.constData();
    if (plen == 1) {
        const void* p = memchr(h + from, pattern[0], size_t(to - from));
        return p ? static_cast<const char*>(p) - h : -1;
    }
    const char first = pattern[0], last = pattern[plen - 1];
    const size_t inner = size_t(plen - 2);
    const qsizetype lastStart = to - plen;
    qsizetype i = from;
#if defined(__SSE2__)
    const __m128i vf = _mm_set1_epi8(first), vl = _mm_set1_epi8(last);
    for (; i + 16 <= lastStart + 1; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + i + plen - 1));
        unsigned m = unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, vf), _mm_cmpeq_epi8(b, vl))));
        for (; m; m &= m - 1) {
            const qsizetype k = i + __builtin_ctz(m);
            if (memcmp(h + k + 1, pattern + 1, inner) == 0) return k;
        }
    }
#endif
    for (; i <= lastStart; ++i)
        if (h[i] == first && h[i + plen - 1] == last && memcmp(h + i + 1, pattern + 1, inner) == 0) return i;
    return -1;
}
inline qsizetype find8(const QByteArray& hay, QLatin1String pattern, qsizetype from = 0, qsizetype to = -1)
{
    return find8(hay, pattern.data(), pattern.size(), from, to);
}

// First `c` in `img` from `from` on; -1 when none.
inline qsizetype indexOf8(const QByteArray& img, char c, qsizetype from = 0)
{
    if (from < 0) from = 0;
    if (from >= img.size()) return -1;
    const void* p = memchr(img.constData() + from, c, size_t(img.size() - from));
    return p ? static_cast<const char*>(p) - img.constData() : -1;
}

inline bool isBlank(QChar c)
{
    const char16_t u = c.unicode();
    return u == ' ' || u == '\r' || u == '\n' || u == '\t';
}
inline bool isBlank8(char c)
{
    return c == ' ' || c == '\r' || c == '\n' || c == '\t';
}

inline bool isIdentChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_';
}
inline bool isIdent8(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// A text and its two images written together into buffers grown by doubling (those of an earlier
// text when it gave them back), so that a rebuild costs plain copies. `joined()` tells whether two
// appended pieces meet where a lexer would read them as one token (a comment mark, a doubled
// quote), or a piece was marked as not plain code: the images must then be made again.
class Builder {
public:
    struct Seg {
        qsizetype dst, src, len;
    };
    Builder(qsizetype capacity, QString s = {}, QByteArray o = {}, QByteArray u = {},
            std::vector<Seg> segs = {})
        : m_s(std::move(s)), m_o(std::move(o)), m_u(std::move(u)), m_segs(std::move(segs))
    {
        m_segs.clear();
        if (!m_s.isDetached()) m_s = QString();
        if (!m_o.isDetached()) m_o = QByteArray();
        if (!m_u.isDetached()) m_u = QByteArray();
        grow(capacity);
    }
    void append(const QChar* s, const char* o, const char* u, qsizetype n)
    {
        if (n <= 0) return;
        if (m_len > 0) {
            const char a = m_po[m_len - 1], c = *o;
            m_joined |= (a == '-' && c == '-') || (a == '/' && c == '*') || (a == '\'' && c == '\'') ||
                        (a == '"' && c == '"');
        }
        if (m_len + n > m_cap) grow(2 * (m_len + n));
        memcpy(m_ps + m_len, s, size_t(n) * sizeof(QChar));
        memcpy(m_po + m_len, o, size_t(n));
        memcpy(m_pu + m_len, u, size_t(n));
        m_len += n;
    }
    // Plain code (see plainCode()): its images are its characters, folded as narrowInto() does.
    void appendPlain(QStringView w)
    {
        const qsizetype n = w.size();
        if (n <= 0) return;
        if (m_len + n > m_cap) grow(2 * (m_len + n));
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t c = w.utf16()[i];
            const unsigned char x = c >= 0x8000 ? 0 : (c > 0xFF ? 0xFF : (unsigned char)c);
            m_ps[m_len + i] = QChar(c);
            m_po[m_len + i] = char(x);
            m_pu[m_len + i] = char((x >= 'a' && x <= 'z') ? x - 32 : x);
        }
        m_len += n;
    }
    // A copy of [from, from + n) of the text `s` with its images, recorded so that the places
    // known in that text can move with it.
    void appendFrom(const QString& s, const QByteArray& o, const QByteArray& u, qsizetype from, qsizetype n)
    {
        if (n <= 0) return;
        m_segs.push_back({m_len, from, n});
        append(s.constData() + from, o.constData() + from, u.constData() + from, n);
    }
    std::vector<Seg>& segs() { return m_segs; }
    void markJoined() { m_joined = true; }
    bool joined() const { return m_joined; }
    qsizetype size() const { return m_len; }
    QString& str()
    {
        m_s.resize(m_len);
        return m_s;
    }
    QByteArray& orig()
    {
        m_o.resize(m_len);
        return m_o;
    }
    QByteArray& upper()
    {
        m_u.resize(m_len);
        return m_u;
    }

private:
    void grow(qsizetype cap)
    {
        m_cap = cap;
        m_s.resize(cap);
        m_o.resize(cap);
        m_u.resize(cap);
        m_ps = m_s.data();
        m_po = m_o.data();
        m_pu = m_u.data();
    }
    QString m_s;
    QByteArray m_o, m_u;
    QChar* m_ps = nullptr;
    char* m_po = nullptr;
    char* m_pu = nullptr;
    qsizetype m_len = 0, m_cap = 0;
    bool m_joined = false;
    std::vector<Seg> m_segs;
};

// The statement being rewritten, with its search images and parenthesis matches kept in step.
class Text {
public:
    explicit Text(QString s) : m_s(std::move(s)) {}
    const QString& str() const { return m_s; }
    const QByteArray& upper() const
    {
        ensure();
        return m_u8;
    }
    const QByteArray& orig() const
    {
        ensure();
        return m_o8;
    }
    // The code parenthesis closing the one at `open`, or -1 (not a code "(", or never closed).
    qsizetype close(qsizetype open) const
    {
        const QByteArray& o = orig();
        if (open < 0 || open >= o.size() || o.at(open) != '(') return -1;
        if (!m_parens) {
            // Short calls are matched where they stand; once these scans have read as much as
            // the whole text, all parentheses are matched in one pass.
            const char* d = o.constData();
            const qsizetype n = o.size();
            const qsizetype stop = std::min(n, open + 1 + (n - m_scanned));
            int depth = 1;
            qsizetype i = open + 1;
            for (; i < stop; ++i) {
                if (d[i] == '(') ++depth;
                else if (d[i] == ')' && --depth == 0) break;
            }
            m_scanned += i - open;
            if (i < stop) return i;
            if (stop == n) return -1;
            ensureParens();
        }
        return m_close[size_t(open)];
    }

    void set(QString s)
    {
        if (s.isSharedWith(m_s) || s == m_s) return;
        m_s = std::move(s);
        m_valid = false;
        m_parens = false;
        m_scanned = 0;
        m_udfValid = false;
    }
    // A builder for a new text, on the buffers of the text before (given back by take()).
    Builder builder(qsizetype capacity)
    {
        return Builder(capacity, std::move(m_spareS), std::move(m_spareO), std::move(m_spareU),
                       std::move(m_spareSegs));
    }
    // The built text becomes the statement; its images are kept unless pieces joined.
    void take(Builder& b)
    {
        if (b.joined()) {
            set(std::move(b.str()));
            return;
        }
        m_spareS = std::move(m_s);
        m_spareO = std::move(m_o8);
        m_spareU = std::move(m_u8);
        const bool keepPlaces = m_udfValid;
        m_udfOld.swap(m_udf);
        set(std::move(b.str()), std::move(b.orig()), std::move(b.upper()));
        if (keepPlaces) movePlaces(b.segs());
        m_spareSegs = std::move(b.segs());
    }
    // The places of "UDF_" after a rebuild: those inside a copied piece move with it, every
    // other one is looked for.
    void movePlaces(const std::vector<Builder::Seg>& segs)
    {
        const std::vector<qint32>& old = m_udfOld;
        m_udf.clear();
        const qsizetype n = m_u8.size();
        qsizetype gap = 0;
        auto scan = [&](qsizetype to) {
            const qsizetype end = std::min(n, to + 3);
            for (qsizetype i = find8(m_u8, L("UDF_"), gap, end); i >= 0;
                 i = find8(m_u8, L("UDF_"), i + 1, end))
                m_udf.push_back(qint32(i));
        };
        bool sorted = true;
        for (const Builder::Seg& g : segs) {
            if (g.len < 4) continue;
            if (g.dst < gap) sorted = false;
            scan(g.dst);
            auto it = std::lower_bound(old.begin(), old.end(), qint32(g.src));
            for (; it != old.end() && *it + 4 <= g.src + g.len; ++it)
                m_udf.push_back(qint32(*it - g.src + g.dst));
            gap = std::max(gap, g.dst + g.len - 3);
        }
        scan(n);
        if (!sorted || !std::is_sorted(m_udf.begin(), m_udf.end())) {
            std::sort(m_udf.begin(), m_udf.end());
            m_udf.erase(std::unique(m_udf.begin(), m_udf.end()), m_udf.end());
        }
        m_udfValid = true;
    }
    // A new text with its images, built by the caller.
    void set(QString s, QByteArray orig, QByteArray upper)
    {
        m_s = std::move(s);
        m_o8 = std::move(orig);
        m_u8 = std::move(upper);
        m_valid = true;
        m_parens = false;
        m_scanned = 0;
        m_udfValid = false;
    }
    bool hasCI(QLatin1String upperPattern) const { return findCI(upperPattern) >= 0; }
    qsizetype findCI(QLatin1String upperPattern, qsizetype from = 0, qsizetype to = -1) const
    {
        if (isUdf(upperPattern)) return findAtUdf(upper(), upperPattern, from, to);
        return find8(upper(), upperPattern, from, to);
    }
    qsizetype find(QLatin1String pattern, qsizetype from = 0, qsizetype to = -1) const
    {
        if (isUdf(pattern)) return findAtUdf(orig(), pattern, from, to);
        return find8(orig(), pattern, from, to);
    }
    bool has(QLatin1String pattern) const { return find(pattern) >= 0; }
    // Places of "UDF_" in the code (upper image), in order.
    const std::vector<qint32>& udfPlaces() const
    {
        if (!m_udfValid) {
            const QByteArray& u = upper();
            m_udf.clear();
            for (qsizetype i = find8(u, L("UDF_")); i >= 0; i = find8(u, L("UDF_"), i + 4))
                m_udf.push_back(qint32(i));
            m_udfValid = true;
        }
        return m_udf;
    }
    // Replaces the ranges [i, i + len) of the text, in order and not overlapping, by `with`.
    void replaceRanges(const std::vector<std::pair<qint32, qint32>>& ranges,
                       const std::vector<QStringView>& with)
    {
        const QByteArray& o = orig();
        const QByteArray& u = upper();
        Builder b = builder(m_s.size() + 64);
        QByteArray wo, wu;
        qsizetype from = 0;
        for (size_t k = 0; k < ranges.size(); ++k) {
            const qsizetype i = ranges[k].first;
            b.appendFrom(m_s, o, u, from, i - from);
            if (plainCode(with[k])) {
                b.appendPlain(with[k]);
            } else if (!with[k].isEmpty()) {
                b.markJoined();
                narrow(with[k], &wo, &wu);
                b.append(with[k].data(), wo.constData(), wu.constData(), with[k].size());
            }
            from = i + ranges[k].second;
        }
        b.appendFrom(m_s, o, u, from, m_s.size() - from);
        take(b);
    }

    // Replace-all in the code, ignoring case; `upperPattern` is written in capitals.
    bool replaceAllCI(QLatin1String upperPattern, QStringView with)
    {
        const qsizetype plen = upperPattern.size();
        qsizetype i = findCI(upperPattern);
        if (i < 0) return false;
        // A replacement a lexer reads differently, or one that joins its neighbours, is
        // re-read once at the end.
        if (!plainCode(with)) {
            const QByteArray& u = upper();
            QString out;
            out.reserve(m_s.size() + 16);
            qsizetype from = 0;
            while (i >= 0) {
                out.append(QStringView(m_s).mid(from, i - from));
                out.append(with);
                from = i + plen;
                i = find8(u, upperPattern, from);
            }
            out.append(QStringView(m_s).mid(from));
            m_s = std::move(out);
            m_parens = false;
            m_scanned = 0;
            m_valid = false;
            m_udfValid = false;
            return true;
        }
        std::vector<std::pair<qint32, qint32>> ranges;
        for (; i >= 0; i = findCI(upperPattern, i + plen)) ranges.emplace_back(qint32(i), qint32(plen));
        replaceRanges(ranges, std::vector<QStringView>(ranges.size(), with));
        return true;
    }

private:
    void ensure() const
    {
        if (m_valid) return;
        narrow(m_s, &m_o8, &m_u8);
        m_valid = true;
        m_udfValid = false;
    }
    static bool isUdf(QLatin1String p) { return p.size() >= 4 && memcmp(p.data(), "UDF_", 4) == 0; }
    // A pattern beginning with "UDF_" can only stand at a place of "UDF_".
    qsizetype findAtUdf(const QByteArray& img, QLatin1String p, qsizetype from, qsizetype to) const
    {
        if (to < 0 || to > img.size()) to = img.size();
        const std::vector<qint32>& places = udfPlaces();
        for (auto it = std::lower_bound(places.begin(), places.end(), qint32(from)); it != places.end();
             ++it) {
            const qint32 i = *it;
            if (i + p.size() > to) break;
            if (memcmp(img.constData() + i, p.data(), size_t(p.size())) == 0) return i;
        }
        return -1;
    }
    void ensureParens() const
    {
        if (m_parens) return;
        const QByteArray& o = orig();
        const qsizetype n = o.size();
        if (qsizetype(m_close.size()) < n) m_close.resize(size_t(n));
        m_open.clear();
        const char* d = o.constData();
        auto paren = [&](qsizetype i) {
            if (d[i] == '(') {
                m_close[size_t(i)] = -1; // until closed
                m_open.push_back(qint32(i));
            } else if (!m_open.empty()) {
                m_close[size_t(m_open.back())] = qint32(i);
                m_open.pop_back();
            }
        };
        qsizetype i = 0;
#if defined(__SSE2__)
        const __m128i lp = _mm_set1_epi8('('), rp = _mm_set1_epi8(')');
        for (; i + 16 <= n; i += 16) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
            unsigned m =
                unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(x, lp), _mm_cmpeq_epi8(x, rp))));
            for (; m; m &= m - 1) paren(i + __builtin_ctz(m));
        }
#endif
        for (; i < n; ++i)
            if (d[i] == '(' || d[i] == ')') paren(i);
        m_parens = true;
    }

    QString m_s;
    mutable QByteArray m_o8;
    mutable QByteArray m_u8;
    mutable bool m_valid = false;
    mutable std::vector<qint32> m_close; // meaningful at code "(" only
    mutable std::vector<qint32> m_open;
    mutable bool m_parens = false;
    mutable qsizetype m_scanned = 0; // read by the scans of close() since the text changed
    mutable std::vector<qint32> m_udf;
    mutable bool m_udfValid = false;
    QString m_spareS; // buffers of an earlier text, for the next builder
    QByteArray m_spareO, m_spareU;
    std::vector<Builder::Seg> m_spareSegs;
    std::vector<qint32> m_udfOld;
};

// First `pattern` (upper case) of the code in [from, to) outside the parentheses opened in that
// range; -1 when none, or when a parenthesis opened there is not closed before `to`.
qsizetype findTopLevel(const Text& t, QLatin1String pattern, qsizetype from, qsizetype to)
{
    const QByteArray& u = t.upper();
    const qsizetype plen = pattern.size();
    const char first = pattern.at(0).toLatin1();
    const char* d = u.constData();
    for (qsizetype i = from; i < to; ++i) {
        const char c = d[i];
        if (c == first && i + plen <= to && memcmp(d + i, pattern.data(), size_t(plen)) == 0) return i;
        if (c == '(') {
            const qsizetype e = t.close(i);
            if (e < 0 || e >= to) return -1;
            i = e;
        }
    }
    return -1;
}

// As findTopLevel, for a keyword standing as a word of its own.
qsizetype findKeywordTop(const Text& t, QLatin1String keyword, qsizetype from, qsizetype to)
{
    const QByteArray& u = t.upper();
    while (from < to) {
        const qsizetype k = findTopLevel(t, keyword, from, to);
        if (k < 0) return -1;
        const qsizetype e = k + keyword.size();
        if ((k == 0 || !isIdent8(u.at(k - 1))) && (e >= u.size() || !isIdent8(u.at(e)))) return k;
        from = k + 1;
    }
    return -1;
}

// Index of the quote closing the literal whose opening quote is at `open` (code image), or -1.
qsizetype literalEnd(const QByteArray& img, qsizetype open)
{
    return indexOf8(img, img.at(open), open + 1);
}

QString quoted(const QString& s)
{
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

// The text-to-Boolean conversion: "True"/"False" in any case, or a number (not 0 is true).
bool strToBool(const QString& text)
{
    const QString t = text.trimmed();
    if (t.compare(L("true"), Qt::CaseInsensitive) == 0) return true;
    if (t.compare(L("false"), Qt::CaseInsensitive) == 0) return false;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (ok) return v != 0.0;
    throw vz::EConvertError(QStringLiteral("'%1' não é um valor booleano válido").arg(text));
}

// --- Calls rewritten in one pass ------------------------------------------------------------------
//
// A rewrite gives, for a call found at `idx`, the pieces of its replacement: fixed texts and
// ranges of the statement, which are rewritten in turn (calls nested in the arguments). Every
// range is read once, so nested or unclosed calls cost no rescans, and no recursion is needed.

struct Piece {
    QLatin1String text;  // a fixed text, when `from` < 0
    qsizetype from = -1; // else the statement range [from, to), itself rewritten
    qsizetype to = -1;
};
using Pieces = std::vector<Piece>;

inline Piece fixed(QLatin1String s)
{
    return Piece{s, -1, -1};
}
inline Piece range(qsizetype from, qsizetype to)
{
    return Piece{QLatin1String(), from, to};
}

// `find(from, to)` gives the next candidate name in [from, to) or -1; `rewrite(idx, to, pieces,
// end)` returns false to leave the name as written, else fills the pieces and the end of the call
// (at most `to`). Returns whether anything changed.
template <typename Find, typename Rewrite>
bool rewriteCalls(Text& t, qsizetype nameLen, Find find, Rewrite rewrite)
{
    const QString& s = t.str();
    const QByteArray& so = t.orig();
    const QByteArray& su = t.upper();
    if (find(0, s.size()) < 0) return false;
    // The result and its images, built together.
    Builder b = t.builder(s.size() + 64);
    QByteArray fo, fu;
    QString fs;
    auto append = [&](const QChar* text, const char* o, const char* u, qsizetype n) {
        b.append(text, o, u, n);
    };
    auto appendRange = [&](qsizetype from, qsizetype to) { b.appendFrom(s, so, su, from, to - from); };
    bool changed = false;
    std::vector<Piece> stack;
    stack.reserve(32);
    stack.push_back(range(0, s.size()));
    Pieces pieces;
    while (!stack.empty()) {
        Piece p = std::move(stack.back());
        stack.pop_back();
        if (p.from < 0) { // fixed texts are whole tokens
            const qsizetype n = p.text.size();
            fo.resize(n);
            fu.resize(n);
            fs.resize(n);
            for (qsizetype i = 0; i < n; ++i) {
                const char c = p.text.data()[i];
                fs[i] = QLatin1Char(c);
                fo[i] = c;
                fu[i] = (c >= 'a' && c <= 'z') ? char(c - 32) : c;
            }
            maskInto(fo.data(), fu.data(), n);
            append(fs.constData(), fo.constData(), fu.constData(), n);
            continue;
        }
        const qsizetype idx = find(p.from, p.to);
        if (idx < 0) {
            appendRange(p.from, p.to);
            continue;
        }
        appendRange(p.from, idx);
        pieces.clear();
        qsizetype end = -1;
        if (rewrite(idx, p.to, pieces, end)) {
            changed = true;
            stack.push_back(range(end, p.to));
            for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) stack.push_back(std::move(*it));
        } else {
            appendRange(idx, idx + nameLen);
            stack.push_back(range(idx + nameLen, p.to));
        }
    }
    if (!changed) return false;
    t.take(b);
    return true;
}

// --- Pseudo-functions with arguments ---------------------------------------------------------------

// UDF_MINUTESBETWEEN(a, b), every occurrence.
void minutesBetween(Text& t, sql::DriverId dialect)
{
    static const L name("UDF_MINUTESBETWEEN(");
    int kind = 2;
    switch (dialect) {
    case sql::DriverId::FB: kind = 0; break;
    case sql::DriverId::Ora: kind = 1; break;
    default: break;
    }
    rewriteCalls(
        t, name.size(), [&](qsizetype from, qsizetype to) { return t.findCI(name, from, to); },
        [&](qsizetype idx, qsizetype to, Pieces& p, qsizetype& end) {
            const qsizetype open = idx + name.size() - 1;
            const qsizetype close = t.close(open);
            if (close < 0 || close >= to) return false;
            const qsizetype comma = findTopLevel(t, L(","), open + 1, close);
            if (comma < 0) return false; // malformed: left for the refusal
            const Piece a = range(open + 1, comma);
            const Piece b = range(comma + 1, close);
            if (kind == 0) // whole minutes for TIME and TIMESTAMP arguments alike
                p = {fixed(L("ABS(TRUNC(DATEDIFF(MILLISECOND FROM ")), b, fixed(L(" TO ")), a,
                     fixed(L(") / 60000))"))};
            else if (kind == 1)
                p = {fixed(L("ABS(TRUNC((CAST(")), a, fixed(L(" AS DATE)-CAST(")), b,
                     fixed(L(" AS DATE))*1440))"))};
            else
                p = {fixed(L("ABS(TRUNC(EXTRACT(EPOCH FROM ")), a, fixed(L(" - ")), b, fixed(L(") / 60)) "))};
            end = close + 1;
            return true;
        });
}

// First UDF_NVL(x): fn(x,0).
void firstNvl(Text& t, QLatin1String fn)
{
    static const L name("UDF_NVL(");
    const qsizetype idx = t.findCI(name);
    if (idx < 0) return;
    const qsizetype open = idx + name.size() - 1;
    const qsizetype close = t.close(open);
    if (close < 0) return;
    const QString& s = t.str();
    t.set(s.left(idx) + fn + L("(") + s.mid(open + 1, close - open - 1) + L(",0)") + s.mid(close + 1));
}

// First NAME(x): (TO_CHAR((x),'fmt')).
void firstToChar(Text& t, QLatin1String nameParen, QLatin1String fmt)
{
    const qsizetype idx = t.findCI(nameParen);
    if (idx < 0) return;
    const qsizetype open = idx + nameParen.size() - 1;
    const qsizetype close = t.close(open);
    if (close < 0) return;
    const QString& s = t.str();
    t.set(s.left(idx) + L("(TO_CHAR(") + s.mid(open, close - open + 1) + L(",'") + fmt + L("'))") +
          s.mid(close + 1));
}

// POSITION(a IN b) / POSITION(a, b) written in capitals; the call ends at its own closing
// parenthesis and its arguments are split at the first comma or " IN " outside nested calls.
void position(Text& t, bool oracle)
{
    static const L name("POSITION(");
    t.replaceAllCI(L("POSITION ("), u"POSITION(");
    if (!t.has(name)) return;
    rewriteCalls(
        t, name.size(), [&](qsizetype from, qsizetype to) { return t.find(name, from, to); },
        [&](qsizetype idx, qsizetype to, Pieces& p, qsizetype& end) {
            const qsizetype open = idx + name.size() - 1;
            const qsizetype close = t.close(open);
            if (close < 0 || close >= to) return false;
            qsizetype sep = findTopLevel(t, L(","), open + 1, close);
            qsizetype sepLen = 1;
            if (sep < 0) {
                sep = findTopLevel(t, L(" IN "), open + 1, close);
                sepLen = 4;
            }
            if (sep < 0) return false; // not a call this rewrite understands: left as written
            const Piece a = range(open + 1, sep);
            const Piece b = range(sep + sepLen, close);
            if (oracle) p = {fixed(L("INSTR(")), b, fixed(L(",")), a, fixed(L(")"))};
            else p = {fixed(L("POSITION(")), a, fixed(L(" IN ")), b, fixed(L(")"))};
            end = close + 1;
            return true;
        });
}

// SUBSTRING(x FROM a FOR b) -> SUBSTR(x,a,b), any letter case.
void substring(Text& t)
{
    static const L name("SUBSTRING");
    rewriteCalls(
        t, name.size(), [&](qsizetype from, qsizetype to) { return find8(t.upper(), name, from, to); },
        [&](qsizetype idx, qsizetype to, Pieces& p, qsizetype& end) {
            const QByteArray& u = t.upper();
            qsizetype open = idx + name.size();
            while (open < to && isBlank8(u.at(open))) ++open;
            if (open >= to || u.at(open) != '(') return false;
            const qsizetype close = t.close(open);
            if (close < 0 || close >= to) return false;
            const qsizetype fromKw = findTopLevel(t, L(" FROM "), open + 1, close);
            const qsizetype forKw = fromKw < 0 ? -1 : findTopLevel(t, L(" FOR "), fromKw + 6, close);
            if (forKw < 0) return false;
            p = {
                fixed(L("SUBSTR")), range(idx + name.size(), fromKw), fixed(L(",")), range(fromKw + 6, forKw),
                fixed(L(",")),      range(forKw + 5, close),          fixed(L(")"))};
            end = close + 1;
            return true;
        });
}

// --- Bracketed pseudo-functions -------------------------------------------------------------------

// Calls `rewrite(inner)` for each NAME[inner] of the code written in capitals; the form ends at
// the first "]" of the code after it. A null result leaves the form as written.
template <typename F>
void bracketed(Text& t, QLatin1String nameBracket, F rewrite)
{
    qsizetype idx = t.find(nameBracket);
    if (idx < 0) return;
    const QString& s = t.str();
    const QByteArray& o = t.orig();
    QString out;
    qsizetype copied = 0;
    bool changed = false;
    while (idx >= 0) {
        const qsizetype end = indexOf8(o, ']', idx);
        if (end < 0) break;
        const qsizetype innerStart = idx + nameBracket.size();
        const QString repl = rewrite(s.mid(innerStart, end - innerStart));
        if (!repl.isNull()) {
            out += QStringView(s).mid(copied, idx - copied);
            out += repl;
            copied = end + 1;
            changed = true;
        }
        // A form holds no "]": one left as written is passed over whole.
        idx = t.find(nameBracket, end + 1);
    }
    if (!changed) return;
    out += QStringView(s).mid(copied);
    t.set(std::move(out));
}

// The first literal of `t` in [from, to) whose text (quotes included) is `lit`; -1 when none.
qsizetype findLiteral(const Text& t, QLatin1String lit, qsizetype from, qsizetype to)
{
    const QByteArray& o = t.orig();
    while (from < to) {
        const qsizetype q = indexOf8(o, '\'', from);
        if (q < 0 || q >= to) return -1;
        const qsizetype e = literalEnd(o, q);
        if (e < 0) return -1;
        if (QStringView(t.str()).mid(q, e - q + 1) == lit) return q;
        from = e + 1;
    }
    return -1;
}

QString listForm(const QString& inner, sql::DriverId dialect)
{
    const Text in(inner);
    const qsizetype comma = findTopLevel(in, L(","), 0, inner.size());
    if (comma < 0) return {};
    QString expr = inner.left(comma);
    const QByteArray& o = in.orig();
    const qsizetype q1 = indexOf8(o, '\'', comma + 1);
    const qsizetype q2 = q1 < 0 ? -1 : literalEnd(o, q1);
    if (q2 < 0) return {};
    const QString sep = inner.mid(q1 + 1, q2 - q1 - 1);
    const qsizetype c2 = indexOf8(o, ',', q2 + 1);
    const QString order = c2 < 0 ? QString() : inner.mid(c2 + 1);
    switch (dialect) {
    case sql::DriverId::FB: return L("LIST(") + expr + L(", ") + quoted(sep) + L(")");
    case sql::DriverId::PG: return L("STRING_AGG(") + expr + L(", ") + quoted(sep) + L(")");
    case sql::DriverId::Ora: {
        Text e(expr);
        e.replaceAllCI(L("DISTINCT"), u"");
        expr = e.str();
        return L("REGEXP_REPLACE( REGEXP_REPLACE( XMLAGG(XMLELEMENT(E,") + expr + L(",") + quoted(sep) +
               L(").EXTRACT(") + quoted(L("//text()")) + L(") ORDER BY ") + order + L(").GETCLOBVAL() ,") +
               quoted(L("([^") + sep + L("]+)(") + sep + L("\\1)*(") + sep + L("|$)")) + L(", ") +
               quoted(L("\\1\\3")) + L(") ,") + quoted(L("(") + sep + sep + L(")")) + L(",") +
               quoted(QString()) + L(") ");
    }
    default: return {};
    }
}

QString horaForm(const QString& inner, sql::DriverId dialect)
{
    const Text in(inner);
    const qsizetype comma = findTopLevel(in, L(","), 0, inner.size());
    if (comma < 0) return {};
    const QString expr = inner.left(comma);
    const bool flag = strToBool(inner.mid(comma + 1));
    if (dialect == sql::DriverId::FB && !flag) return expr.mid(10).trimmed();
    return expr.isNull() ? QStringLiteral("") : expr;
}

QString weekNumberForm(const QString& inner, sql::DriverId dialect)
{
    const QString e = inner.trimmed();
    if (dialect == sql::DriverId::FB) return L("EXTRACT(WEEK FROM ") + e + L(")");
    return L("TO_CHAR(") + e + L(",'IW')");
}

// Line breaks of the code become blanks; the one ending a "--" comment stays.
QString blankLineBreaks(const QString& s)
{
    const QByteArray o = Text(s).orig();
    QString r = s;
    for (qsizetype i = 0; i < r.size(); ++i) {
        const char c = o.at(i);
        if (c != '\r' && c != '\n') continue;
        qsizetype k = i - 1;
        if (c == '\n' && k >= 0 && o.at(k) == '\r') --k;
        if (k >= 0 && o.at(k) == kLine) continue;
        r[i] = QLatin1Char(' ');
    }
    return r;
}

QString firstForm(const QString& written, sql::DriverId dialect)
{
    const QString inner = blankLineBreaks(written);
    const Text in(inner);
    const qsizetype open = indexOf8(in.orig(), '(');
    const qsizetype close = open < 0 ? -1 : in.close(open);
    if (close < 0) return {};
    const QString select = inner.mid(open + 1, close - open - 1).trimmed();
    // After the select: alias, 'mode', n.
    const qsizetype restFrom = close + 1;
    const qsizetype restTo = inner.size();
    const qsizetype modeE = findLiteral(in, L("'E'"), restFrom, restTo);
    const bool external = modeE >= 0;
    const qsizetype modePos = external ? modeE : findLiteral(in, L("'I'"), restFrom, restTo);
    if (modePos < 0) return {};
    const qsizetype countComma = indexOf8(in.orig(), ',', modePos + 3);
    if (countComma < 0) return {};
    const QString n = inner.mid(countComma + 1).trimmed();
    const qsizetype aliasEnd = indexOf8(in.orig(), ',', restFrom);
    const QString alias = inner.mid(restFrom, aliasEnd - restFrom).trimmed();

    if (dialect == sql::DriverId::FB) {
        // After a comment that comes before the select's first word.
        const qsizetype code = sql::codeStart(select);
        return select.left(code) + L("SELECT FIRST ") + n + L(" ") + select.mid(code + 6);
    }
    // The row limit goes into the select's own clauses: not into a literal, a comment or a subquery.
    const Text sel(select);
    const qsizetype len = select.size();
    const qsizetype w = findKeywordTop(sel, L("WHERE"), 0, len);
    qsizetype g = w >= 0 ? -1 : findKeywordTop(sel, L("GROUP BY"), 0, len);
    if (w < 0 && g < 0) g = findKeywordTop(sel, L("ORDER BY"), 0, len);
    if (dialect == sql::DriverId::Ora) {
        if (external) return L("SELECT * FROM (") + select + L(") WHERE ROWNUM <= ") + n;
        const QString lim = L("ROWNUM <= ") + n;
        if (w >= 0) {
            // A condition with an OR of its own is bracketed, so that the limit holds for all of it.
            qsizetype condEnd = len;
            for (QLatin1String kw : {L("GROUP BY"), L("HAVING"), L("ORDER BY"), L("UNION")}) {
                const qsizetype k = findKeywordTop(sel, kw, w + 5, condEnd);
                if (k >= 0) condEnd = k;
            }
            if (findKeywordTop(sel, L("OR"), w + 5, condEnd) >= 0)
                return select.left(w + 5) + L(" ") + lim + L(" AND (") + select.mid(w + 5, condEnd - w - 5) +
                       L(") ") + select.mid(condEnd);
            return select.left(w + 5) + L(" ") + lim + L(" AND ") + select.mid(w + 5);
        }
        if (g >= 0) return select.left(g) + L(" WHERE  ") + lim + L(" ") + select.mid(g);
        return select + L(" WHERE ") + lim;
    }
    if (dialect == sql::DriverId::PG) {
        if (external) return L("SELECT * FROM (") + select + L(" LIMIT ") + n + L(") ") + alias;
        const QString lim = L("LIMIT ") + n;
        if (w >= 0) return select.left(w) + L(" WHERE ") + select.mid(w + 5) + L(" ") + lim;
        if (g >= 0) return select.left(g) + L(" ") + select.mid(g) + L(" ") + lim;
        return select + L(" ") + lim;
    }
    return {};
}

// --- Date literals ---------------------------------------------------------------------------------

// A part of a date literal: trimmed, blanks read as 0, digits only.
bool datePart(QStringView text, qsizetype pos, qsizetype len, int& out)
{
    const QStringView p = text.mid(pos, len).trimmed();
    int v = 0;
    for (QChar c : p) {
        if (c.unicode() < '0' || c.unicode() > '9') return false;
        v = v * 10 + (c.unicode() - '0');
    }
    out = v;
    return true;
}

bool validDate(int y, int m, int d)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return d <= days[m - 1] + ((m == 2 && leap) ? 1 : 0);
}

bool validTime(int h, int n, int s)
{
    if (h == 24) return n == 0 && s == 0;
    return h >= 0 && h <= 23 && n >= 0 && n <= 59 && s >= 0 && s <= 59;
}

// The decimal digits of 0 <= v <= 9999, at least `width` of them (zeros in front), from `o` on.
char16_t* putNumber(char16_t* o, int v, int width)
{
    char16_t digits[8];
    int k = 0;
    do {
        digits[k++] = char16_t(u'0' + v % 10);
        v /= 10;
    } while (v > 0 && k < 8);
    while (k < width) digits[k++] = u'0';
    while (k > 0) *o++ = digits[--k];
    return o;
}

// The server's form of a literal written 'MM/DD/YYYY' or 'MM/DD/YYYY HH:NN:SS', written to `buf`
// (at most 4 + 1 + 2 + 1 + 2 + 1 + 2 + 1 + 2 + 1 + 2 characters); its length, or -1 when the text
// is not such a literal or not a valid date.
qsizetype serverDate(QStringView txt, bool oracle, char16_t (&buf)[24])
{
    const qsizetype len = txt.size();
    if (len != 10 && len != 19) return -1;
    if (txt.count(QLatin1Char('/')) != 2) return -1;
    if (len == 19 && !txt.contains(QLatin1Char(':'))) return -1;
    int m, d, y, h = 0, n = 0, s = 0;
    if (!datePart(txt, 0, 2, m) || !datePart(txt, 3, 2, d) || !datePart(txt, 6, 4, y)) return -1;
    if (!validDate(y, m, d)) return -1;
    if (len == 19) {
        if (!datePart(txt, 11, 2, h) || !datePart(txt, 14, 2, n) || !datePart(txt, 17, 2, s)) return -1;
        if (!validTime(h, n, s)) return -1;
    }
    char16_t* o = buf;
    if (oracle) {
        o = putNumber(o, d, 2);
        *o++ = u'/';
        o = putNumber(o, m, 2);
        *o++ = u'/';
        o = putNumber(o, y, 4);
    } else {
        o = putNumber(o, y, 4);
        *o++ = u'-';
        o = putNumber(o, m, 1);
        *o++ = u'-';
        o = putNumber(o, d, 1);
    }
    if (len == 19) {
        *o++ = u' ';
        o = putNumber(o, h, 1);
        *o++ = u':';
        o = putNumber(o, n, 1);
        *o++ = u':';
        o = putNumber(o, s, 1);
    }
    return o - buf;
}

// Each literal of the code is rewritten where it stands (never a replace-all that could reach
// other text); literals in comments are not read.
void convertLiterals(Text& t, bool oracle)
{
    const QString& s = t.str();
    const QByteArray& o = t.orig();
    const QByteArray& u = t.upper();
    qsizetype q = indexOf8(o, '\'');
    std::optional<Builder> out;
    // The new text stands inside a literal, which both images mask whole.
    static const QByteArray masked(24, kLiteral);
    char16_t repl[24];
    qsizetype from = 0;
    while (q >= 0) {
        const qsizetype e = literalEnd(o, q);
        if (e < 0) break;
        qsizetype b = q + 1;
        while (b < e &&
               (s.at(b) == QLatin1Char(' ') || s.at(b) == QLatin1Char('\r') || s.at(b) == QLatin1Char('\n')))
            ++b;
        const qsizetype n = serverDate(QStringView(s).mid(b, e - b), oracle, repl);
        if (n >= 0) {
            if (!out) out.emplace(t.builder(s.size() + 16));
            out->appendFrom(s, o, u, from, b - from);
            out->append(reinterpret_cast<const QChar*>(repl), masked.constData(), masked.constData(), n);
            from = e;
        }
        q = indexOf8(o, '\'', e + 1);
    }
    if (!out) return;
    out->appendFrom(s, o, u, from, s.size() - from);
    t.take(*out);
}

// NAME(args) of the code, NAME written in capitals, each call to its own closing parenthesis:
// `form` receives the blanks before "(" and the argument text as pieces (commas becoming "-" when
// `commasToMinus`, each literal standing as an argument wrapped in CAST( AS DATE) when
// `castLiterals`) and returns the replacement around them.
template <typename F>
void callArguments(Text& t, QLatin1String name, bool commasToMinus, bool castLiterals, F form)
{
    if (!t.has(name)) return;
    rewriteCalls(
        t, name.size(), [&](qsizetype from, qsizetype to) { return t.find(name, from, to); },
        [&](qsizetype idx, qsizetype to, Pieces& p, qsizetype& end) {
            const QByteArray& o = t.orig();
            qsizetype open = idx + name.size();
            while (open < to && isBlank8(o.at(open))) ++open;
            if (open >= to || o.at(open) != '(') return false;
            const qsizetype close = t.close(open);
            if (close < 0 || close >= to) return false;
            Pieces args;
            args.reserve(16);
            args.push_back(range(idx + name.size(), open));
            qsizetype seg = open + 1;
            for (qsizetype i = open + 1; i < close; ++i) {
                const char c = o.at(i);
                if (c == '(') {
                    i = t.close(i);
                } else if (c == '\'' && castLiterals) {
                    const qsizetype e = literalEnd(o, i);
                    args.push_back(range(seg, i));
                    args.push_back(fixed(L("CAST(")));
                    args.push_back(range(i, e + 1));
                    args.push_back(fixed(L(" AS DATE)")));
                    seg = e + 1;
                    i = e;
                } else if (c == ',' && commasToMinus) {
                    args.push_back(range(seg, i));
                    // "-" before a "-" would open a comment
                    args.push_back(fixed(i + 1 < close && o.at(i + 1) == '-' ? L("- ") : L("-")));
                    seg = i + 1;
                }
            }
            args.push_back(range(seg, close));
            p = form(std::move(args));
            end = close + 1;
            return true;
        });
}

Pieces around(QLatin1String before, Pieces args, QLatin1String after)
{
    Pieces p;
    p.reserve(args.size() + 2);
    p.push_back(fixed(before));
    for (Piece& a : args) p.push_back(std::move(a));
    p.push_back(fixed(after));
    return p;
}

void convertDates(Text& t, sql::DriverId dialect)
{
    const bool fb = dialect == sql::DriverId::FB;
    const bool oracle = dialect == sql::DriverId::Ora;
    if (oracle || dialect == sql::DriverId::PG) convertLiterals(t, oracle);
    if (t.hasCI(L("UDF_"))) {
        t.replaceAllCI(L("UDF_DAYSPAN"), u"DIFERENCAENTREDATAS");
        t.replaceAllCI(L("UDF_DAYSBETWEEN"), u"DIFERENCAENTREDATAS");
        callArguments(t, L("DIFERENCAENTREDATAS"), true, true,
                      [](Pieces x) { return around(L("ABS(CAST("), std::move(x), L(" AS INTEGER))")); });
        callArguments(t, L("UDF_WEEKDAY"), false, true, [fb](Pieces x) {
            return fb ? around(L("EXTRACT(WEEKDAY FROM "), std::move(x), L(")"))
                      : around(L("CAST(TO_CHAR("), std::move(x), L(", 'D') AS INTEGER)-1"));
        });
    }
    t.replaceAllCI(L("DBMS_LOB.SUBSTR"), u"VZ_BLOB");
    callArguments(t, L("VZ_BLOB"), false, false, [oracle](Pieces x) {
        return oracle ? around(L("dbms_lob.substr("), std::move(x), L(") ")) : std::move(x);
    });
}

// --- Oracle ---------------------------------------------------------------------------------------

void emptyStringTests(Text& t)
{
    t.replaceAllCI(L("<> ''"), u" IS NOT NULL ");
    t.replaceAllCI(L("<>''"), u" IS NOT NULL ");
    if (!t.has(L("''"))) return;

    const QString& s = t.str();
    const QByteArray& u = t.upper();
    const bool update = find8(u, L("UPDATE")) >= 0 && find8(u, L("SET")) >= 0;
    const bool del = find8(u, L("DELETE")) >= 0 && find8(u, L("FROM")) >= 0;
    const qsizetype where = find8(u, L("WHERE"));
    qsizetype begin = 0;
    qsizetype stop = s.size();
    if ((update || del) && where >= 0) {
        begin = where; // the text before it (the SET part) stays as written
        if (s.endsWith(L("\r\n")) && stop - 2 >= begin) stop -= 2;
    } else if (update) {
        return; // no WHERE: all of it is the SET part, whose '' assigns NULL as written
    }

    // Each "= ''" / "=''" of the code whose quotes are a whole empty literal.
    std::vector<std::pair<qint32, qint32>> ranges;
    std::vector<QStringView> with;
    qsizetype eq = indexOf8(u, '=', begin);
    while (eq >= 0 && eq < stop) {
        qsizetype q = eq + 1;
        if (q < stop && u.at(q) == ' ') ++q;
        const bool empty = q + 1 < stop && u.at(q) == '\'' && u.at(q + 1) == '\'';
        if (empty) {
            const char before = eq > begin ? u.at(eq - 1) : '\0';
            const bool negated = before == '<' || before == '>' || before == '!';
            const qsizetype start = negated ? eq - 1 : eq;
            ranges.emplace_back(qint32(start), qint32(q + 2 - start));
            with.push_back(negated ? QStringView(u" IS NOT NULL ") : QStringView(u" IS NULL "));
            eq = indexOf8(u, '=', q + 2);
        } else {
            eq = indexOf8(u, '=', eq + 1);
        }
    }
    if (stop < s.size()) {
        ranges.emplace_back(qint32(stop), qint32(s.size() - stop));
        with.push_back(QStringView());
    }
    if (!ranges.empty()) t.replaceRanges(ranges, with);
}

// Letters of a type name right after an AS (CAST's target).
bool typeNameFollows(const QByteArray& u, qsizetype pos)
{
    while (pos < u.size() && isBlank8(u.at(pos))) ++pos;
    const char* r = u.constData() + pos;
    const qsizetype left = u.size() - pos;
    for (const char* t7 : {"DECIMAL", "INTEGER", "VARCHAR", "NUMERIC"})
        if (left >= 7 && memcmp(r, t7, 7) == 0) return true;
    return left >= 4 && (memcmp(r, "DATE", 4) == 0 || memcmp(r, "TIME", 4) == 0);
}

void removeAliasAs(Text& t)
{
    const QString& s = t.str();
    const QByteArray& u = t.upper();
    const qsizetype n = s.size();
    qsizetype idx = find8(u, L("AS"));
    if (idx < 0) return;

    // Parenthesis context up to `idx`: for each open "(", whether it is CAST's.
    std::vector<bool> stack;
    qsizetype scan = 0;
    const char* d = u.constData();
    auto advance = [&](qsizetype to) {
        for (; (scan = findAny(d, scan, to, '(', ')', '(', ')')) < to; ++scan) {
            const char c = d[scan];
            if (c == '(') {
                qsizetype k = scan - 1;
                while (k >= 0 && isBlank8(d[k])) --k;
                const bool cast =
                    k >= 3 && memcmp(d + k - 3, "CAST", 4) == 0 && (k < 4 || !isIdent8(d[k - 4]));
                stack.push_back(cast);
            } else if (c == ')') {
                if (!stack.empty()) stack.pop_back();
            }
        }
    };

    // The pairs dropped so far; looking back, blanks and dropped pairs are passed over.
    std::vector<std::pair<qint32, qint32>> dropped;
    bool changed = false;
    while (idx >= 0) {
        if (idx == 0 || idx >= n - 3) break;
        advance(idx);

        qsizetype k = idx - 1;
        for (size_t j = dropped.size();;) {
            while (k >= 0 && isBlank8(d[k])) --k;
            if (j > 0 && dropped[j - 1].first == k - 1) {
                k -= 2;
                --j;
                continue;
            }
            break;
        }
        const bool afterParen = k >= 0 && d[k] == ')';
        const char next = d[idx + 2];
        const bool separated = isBlank8(next) || next == '(';
        const bool inCast = !stack.empty() && stack.back();
        if (afterParen && separated && !inCast && !typeNameFollows(u, idx + 2)) {
            dropped.emplace_back(qint32(idx), 2);
            changed = true;
        }
        idx = find8(u, L("AS"), idx + 2);
    }
    if (!changed) return;
    t.replaceRanges(dropped, std::vector<QStringView>(dropped.size()));
}

// Next word of `u` from `pos` (blanks skipped); ends at a blank, ",", ")" or ";".
QString nextWord(const QString& u, qsizetype& pos)
{
    while (pos < u.size() && u.at(pos) == QLatin1Char(' ')) ++pos;
    const qsizetype start = pos;
    while (pos < u.size()) {
        const QChar c = u.at(pos);
        if (c == QLatin1Char(' ') || c == QLatin1Char(',') || c == QLatin1Char(')') || c == QLatin1Char(';'))
            break;
        ++pos;
    }
    return u.mid(start, pos - start);
}

void expandAliasStar(Text& t, const ColumnLister& lister)
{
    if (!t.hasCI(L("DISTINCT")) && !t.hasCI(L("GROUP BY"))) return;
    if (!t.has(L(".*"))) return;

    // Alias -> table from "FROM t a", "JOIN t a" and "FROM t a, u b" of the code; a table is also
    // its own alias.
    QString flat = QString::fromLatin1(t.upper());
    flat.replace(QLatin1Char('\r'), QLatin1Char(' '));
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
    flat.replace(QLatin1Char('\t'), QLatin1Char(' '));
    flat = flat.trimmed();
    QHash<QString, QString> aliases;
    QHash<QString, QString> tables;
    qsizetype pos = 0;
    qsizetype nextFrom = flat.indexOf(L(" FROM "));
    qsizetype nextJoin = flat.indexOf(L(" JOIN "));
    while (true) {
        if (nextFrom >= 0 && nextFrom < pos) nextFrom = flat.indexOf(L(" FROM "), pos);
        if (nextJoin >= 0 && nextJoin < pos) nextJoin = flat.indexOf(L(" JOIN "), pos);
        const qsizetype k = (nextFrom < 0) ? nextJoin : (nextJoin < 0 ? nextFrom : qMin(nextFrom, nextJoin));
        if (k < 0) break;
        pos = k + 6;
        while (true) {
            const QString table = nextWord(flat, pos);
            if (table.isEmpty()) break;
            tables.insert(table, table);
            qsizetype p = pos;
            while (p < flat.size() && flat.at(p) == QLatin1Char(' ')) ++p;
            if (p < flat.size() && flat.at(p) == QLatin1Char(',')) {
                pos = p + 1;
                continue;
            }
            QString alias = nextWord(flat, pos);
            if (alias == L("AS")) alias = nextWord(flat, pos);
            if (!alias.isEmpty() && !aliases.contains(alias)) aliases.insert(alias, table);
            p = pos;
            while (p < flat.size() && flat.at(p) == QLatin1Char(' ')) ++p;
            if (p < flat.size() && flat.at(p) == QLatin1Char(',')) {
                pos = p + 1;
                continue;
            }
            break;
        }
    }

    // Each ".*" of the code; the word before it runs back to a blank, "," or "(". A word longer
    // than every alias and table name is no alias.
    qsizetype longest = 0;
    for (auto it = aliases.cbegin(); it != aliases.cend(); ++it) longest = qMax(longest, it.key().size());
    for (auto it = tables.cbegin(); it != tables.cend(); ++it) longest = qMax(longest, it.key().size());
    const QString& s = t.str();
    const QByteArray& o = t.orig();
    QHash<QString, QStringList> listed; // one dictionary read per table
    QString out;
    qsizetype copied = 0;
    qsizetype wordStart = 0; // just after the last separator met so far
    qsizetype scanned = 0;
    bool changed = false;
    for (qsizetype d = find8(o, L(".*")); d >= 0; d = find8(o, L(".*"), d + 2)) {
        for (; scanned < d; ++scanned) {
            const QChar c = s.at(scanned);
            if (isBlank(c) || c == QLatin1Char(',') || c == QLatin1Char('(')) wordStart = scanned + 1;
        }
        if (d - wordStart > longest) continue;
        const QString word = asciiUpper(s.mid(wordStart, d - wordStart));
        if (word.isEmpty() || word.contains(QLatin1Char(')'))) continue;
        QString table = aliases.value(word);
        if (table.isEmpty()) table = tables.value(word);
        if (table.isEmpty() || !lister) continue; // unknown alias: left as written
        auto it = listed.find(table);
        if (it == listed.end()) it = listed.insert(table, lister(table));
        const QString cols = ListTableColumnsText(it.value(), word);
        if (cols.isEmpty()) continue; // no columns listed: left as written
        out += QStringView(s).mid(copied, d - copied);
        out += cols;
        copied = d + 2;
        wordStart = d + 2; // the column list ends with a blank
        scanned = d + 2;
        changed = true;
    }
    if (!changed) return;
    out += QStringView(s).mid(copied);
    t.set(std::move(out));
}

// --- LIKE patterns bound as parameters ----------------------------------------------------------------

// Characters of the type a bound LIKE pattern gets: the longest VARCHAR every character set allows
// (4 bytes a character within 32765).
constexpr int kLikePatternChars = 8191;

// Whether the code before `at` ends with "CAST(" (blanks allowed): the parameter has its type.
bool castBefore(const QByteArray& u, qsizetype at)
{
    qsizetype i = at - 1;
    while (i >= 0 && isBlank8(u.at(i))) --i;
    if (i < 0 || u.at(i) != '(') return false;
    --i;
    while (i >= 0 && isBlank8(u.at(i))) --i;
    return i >= 3 && memcmp(u.constData() + i - 3, "CAST", 4) == 0 && (i < 4 || !isIdent8(u.at(i - 4)));
}

// Words that end a LIKE pattern even when a parenthesis follows them.
bool endsPattern(const QByteArray& word)
{
    static const char* const words[] = {"AND",  "OR",      "NOT",   "ESCAPE", "THEN",  "ELSE",     "WHEN",
                                        "END",  "ORDER",   "GROUP", "HAVING", "UNION", "ROWS",     "PLAN",
                                        "FOR",  "INTO",    "FROM",  "WHERE",  "IS",    "BETWEEN",  "IN",
                                        "LIKE", "COLLATE", "DO",    "ASC",    "DESC",  "RETURNING"};
    for (const char* w : words)
        if (word == w) return true;
    return false;
}

// A server that types a parameter by what it is compared with (Firebird) gives the pattern of
// "C LIKE :P" the length of C, and refuses a longer pattern ("%0000%" for a VARCHAR(5)) with
// "string right truncation" instead of searching. Each bare parameter of a LIKE pattern gets a
// type of its own; a pattern with COLLATE or a subquery, and PSQL bodies (whose ":X" are
// variables), stay as written.
void typeLikePatterns(Text& t, const sql::ServerTraits& server)
{
    if (!t.hasCI(L("LIKE"))) return;
    const QByteArray& u = t.upper();
    const qsizetype n = u.size();
    std::vector<std::pair<qsizetype, qsizetype>> params; // [begin, end) of ":NAME"
    qsizetype from = 0;
    while ((from = find8(u, L("LIKE"), from)) >= 0) {
        const qsizetype k = from;
        from += 4;
        if ((k > 0 && isIdent8(u.at(k - 1))) || (from < n && isIdent8(u.at(from)))) continue;
        std::vector<std::pair<qsizetype, qsizetype>> found;
        bool leave = false; // COLLATE names the pattern's own character set; a subquery is its own
        int depth = 0;
        qsizetype i = from;
        while (i < n) {
            const char c = u.at(i);
            if (c == '(') {
                ++depth;
            } else if (c == ')') {
                if (depth == 0) break;
                --depth;
            } else if (depth == 0 && (c == ',' || c == ';' || c == '=' || c == '<' || c == '>' || c == '!')) {
                break;
            } else if (c == ':' && i + 1 < n && isIdent8(u.at(i + 1)) &&
                       (i == 0 || (!isIdent8(u.at(i - 1)) && u.at(i - 1) != ':'))) {
                qsizetype e = i + 1;
                while (e < n && isIdent8(u.at(e))) ++e;
                if (!castBefore(u, i)) found.emplace_back(i, e);
                i = e;
                continue;
            } else if (isIdent8(c)) {
                qsizetype e = i;
                while (e < n && isIdent8(u.at(e))) ++e;
                const QByteArray word = u.mid(i, e - i);
                if (word == "SELECT") {
                    leave = true;
                    break;
                }
                if (depth == 0) {
                    if (endsPattern(word)) {
                        leave = word == "COLLATE";
                        break;
                    }
                    qsizetype after = e;
                    while (after < n && isBlank8(u.at(after))) ++after;
                    if (after >= n || u.at(after) != '(') break; // a column: the pattern ends with it
                }
                i = e;
                continue;
            }
            ++i;
        }
        if (!leave) params.insert(params.end(), found.begin(), found.end());
        from = std::max(from, i);
    }
    if (params.empty() || sql::isPsqlDefinition(t.str())) return;
    const QString& s = t.str();
    QString out;
    out.reserve(s.size() + qsizetype(params.size()) * 32);
    qsizetype at = 0;
    for (const auto& [b, e] : params) {
        out.append(QStringView(s).mid(at, b - at));
        out.append(server.textParam(s.mid(b + 1, e - b - 1), kLikePatternChars));
        at = e;
    }
    out.append(QStringView(s).mid(at));
    t.set(std::move(out));
}

// The refusal of a "UDF_" name no rewrite knows.
[[noreturn]] void refuse(const Text& t)
{
    const qsizetype p = t.findCI(L("UDF_"));
    qsizetype e = p + 4;
    while (e < t.str().size() && isIdentChar(t.str().at(e))) ++e;
    const QString name = t.str().mid(p, e - p);
    throw vz::Exception(QStringLiteral("Função não reconhecida.\r\n\r\n") + name +
                        QStringLiteral("\r\n\r\nImpossível continuar."));
}

// Whether a rewrite for a server other than Oracle may touch `s`: it holds a quote (date
// literals), a bracket (LIST[ ...) or, in any letter case, a word one of the rewrites below looks
// for. Literals and comments are read too, so this errs only towards the full translation.
bool mayRewrite(QStringView s)
{
    const char16_t* p = s.utf16();
    const qsizetype n = s.size();
    auto upper = [](char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; };
    // `w` (in capitals) at i, its first letter already seen there.
    auto at = [&](qsizetype i, QLatin1StringView w) {
        if (i + w.size() > n) return false;
        for (qsizetype k = 1; k < w.size(); ++k)
            if (upper(p[i + k]) != char16_t(w[k].unicode())) return false;
        return true;
    };
    static constexpr std::array<bool, 0x80> kMayStart = [] {
        std::array<bool, 0x80> t{};
        for (const char c : std::string_view("'[ADLPSUVadlpsuv")) t[std::size_t(c)] = true;
        return t;
    }();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i];
        if (c >= 0x80 || !kMayStart[c]) continue;
        switch (upper(c)) {
        case u'\'':
        case u'[': return true;
        case u'A':
            if (at(i, QLatin1StringView("ASCII_CHAR"))) return true;
            break;
        case u'D':
            if (at(i, QLatin1StringView("DESCENDING")) || at(i, QLatin1StringView("DBMS_LOB"))) return true;
            break;
        case u'L':
            if (at(i, QLatin1StringView("LIKE"))) return true;
            break;
        case u'P':
            if (at(i, QLatin1StringView("POSITION"))) return true;
            break;
        case u'S':
            if (at(i, QLatin1StringView("SUBSTRING"))) return true;
            break;
        case u'U':
            if (at(i, QLatin1StringView("UDF_"))) return true;
            break;
        case u'V':
            if (at(i, QLatin1StringView("VZ_BLOB"))) return true;
            break;
        default: break;
        }
    }
    return false;
}

} // namespace

// --- Public ----------------------------------------------------------------------------------------

QString ConvertEmptyStringTests(const QString& sql)
{
    Text t(sql);
    emptyStringTests(t);
    return t.str();
}

QString RemoveAliasAs(const QString& sql)
{
    Text t(sql);
    removeAliasAs(t);
    return t.str();
}

QString ExpandAliasStar(const QString& sql, const ColumnLister& lister)
{
    Text t(sql);
    expandAliasStar(t, lister);
    return t.str();
}

QString ConvertDateLiterals(const QString& sql, const QString& driverId)
{
    Text t(sql);
    convertDates(t, vz::sql::serverTraits(driverId).id);
    return t.str();
}

QString ListTableColumnsSql()
{
    return QStringLiteral("SELECT T.COLUMN_NAME AS NmCampo FROM USER_TAB_COLUMNS t\r\n"
                          "WHERE t.TABLE_NAME = :TABELA\r\n"
                          "AND Ltrim(Rtrim(T.DATA_TYPE)) NOT IN ('BLOB', 'CLOB')\r\n"
                          "ORDER BY T.COLUMN_ID\r\n");
}

QString ListTableColumnsText(const QStringList& columns, const QString& alias)
{
    QString out;
    for (const QString& c : columns) {
        const QString name = c.trimmed();
        if (name.isEmpty()) continue;
        out += out.isEmpty() ? L(".") + name : L(", ") + alias + L(".") + name;
    }
    if (!out.isEmpty()) out += QLatin1Char(' ');
    return out;
}

QString TranslateSQL(const QString& statement, const QString& driverId, const ColumnLister& lister)
{
    const sql::ServerTraits& server = sql::serverTraits(driverId);
    const sql::DriverId dialect = server.id;
    if (dialect != sql::DriverId::Ora && !mayRewrite(statement)) return statement;
    Text t(statement);

    t.replaceAllCI(L("DESCENDING"), u"DESC");

    if (t.hasCI(L("UDF_"))) {
        static const std::pair<L, QStringView> renames[] = {
            {L("UDF_LEN"), u"CHAR_LENGTH"},
            {L("UDF_TRIM"), u"TRIM"},
            {L("UDF_REPLACE"), u"REPLACE"},
            {L("UDF_DAY("), u"EXTRACT(DAY FROM "},
            {L("UDF_MONTH("), u"EXTRACT(MONTH FROM "},
            {L("UDF_YEAR("), u"EXTRACT(YEAR FROM "},
            {L("UDF_TRUNC"), u"TRUNC"},
            {L("UDF_UPPER"), u"UPPER"},
            {L("UDF_STRIP"), u"REPLACE"},
            {L("UDF_ROUNDDEC"), u"ROUND"},
        };
        // All renames in one pass over the places of "UDF_": no name is a prefix of another or
        // holds "UDF_" past its start, and no new name makes a "UDF_", so this is the same as
        // renaming all occurrences of each in table order.
        std::vector<std::pair<qint32, qint32>> ranges;
        std::vector<QStringView> with;
        const QByteArray& u = t.upper();
        qsizetype next = 0;
        for (const qint32 i : t.udfPlaces()) {
            if (i < next) continue;
            for (const auto& [from, to] : renames) {
                if (i + from.size() <= u.size() &&
                    memcmp(u.constData() + i, from.data(), size_t(from.size())) == 0) {
                    ranges.emplace_back(i, qint32(from.size()));
                    with.push_back(to);
                    next = i + from.size();
                    break;
                }
            }
        }
        if (!ranges.empty()) t.replaceRanges(ranges, with);
    }

    switch (dialect) {
    case sql::DriverId::FB:
        minutesBetween(t, dialect);
        t.replaceAllCI(L("UDF_HOUR("), u"EXTRACT(HOUR FROM ");
        t.replaceAllCI(L("UDF_MINUTE("), u"EXTRACT(MINUTE FROM ");
        break;
    case sql::DriverId::Ora:
        emptyStringTests(t);
        t.replaceAllCI(L("CURRENT_DATE"), u"sysdate");
        t.replaceAllCI(L("CURRENT_TIMESTAMP"), u"current_time");
        t.replaceAllCI(L("CURRENT_TIME"), u"current_timestamp");
        t.replaceAllCI(L("CHAR_LENGTH"), u"length");
        t.replaceAllCI(L("COALESCE"), u"nvl");
        if (t.hasCI(L("UDF_"))) {
            firstNvl(t, L("NVL"));
            t.replaceAllCI(L("UDF_COPY"), u"substr");
        }
        if (t.hasCI(L("SELECT"))) {
            removeAliasAs(t);
            expandAliasStar(t, lister);
        }
        position(t, true);
        minutesBetween(t, dialect);
        break;
    case sql::DriverId::PG:
        if (t.hasCI(L("UDF_"))) {
            firstNvl(t, L("COALESCE"));
            t.replaceAllCI(L("UDF_COPY"), u"SUBSTR");
        }
        position(t, false);
        minutesBetween(t, dialect);
        break;
    default: break;
    }

    if (dialect != sql::DriverId::FB) {
        t.replaceAllCI(L("ASCII_CHAR"), u"CHR");
        substring(t);
        firstToChar(t, L("UDF_HOUR("), L("HH24"));
        firstToChar(t, L("UDF_MINUTE("), L("MI"));
        firstToChar(t, L("UDF_DAYNAME("), L("DAY"));
    }

    bracketed(t, L("LIST["), [&](const QString& in) { return listForm(in, dialect); });
    bracketed(t, L("HORA["), [&](const QString& in) { return horaForm(in, dialect); });
    bracketed(t, L("WEEK_NUMBER["), [&](const QString& in) { return weekNumberForm(in, dialect); });
    bracketed(t, L("FIRST["), [&](const QString& in) { return firstForm(in, dialect); });

    convertDates(t, dialect);

    if (server.castTextParams) typeLikePatterns(t, server);

    if (t.hasCI(L("UDF_"))) refuse(t);
    return t.str();
}

// --- Cache -----------------------------------------------------------------------------------------

bool SqlTranslationCache::lookup(const QString& statement, const QString& driverId, QString& translated) const
{
    if (FSQLOriginal.isNull() || driverId != m_driverId || statement != FSQLOriginal) return false;
    translated = FSQLAnterior;
    return true;
}

QString SqlTranslationCache::translate(const QString& statement, const QString& driverId,
                                       const ColumnLister& lister, const StatementLogHook& statementLog)
{
    QString result;
    if (!lookup(statement, driverId, result)) {
        result = TranslateSQL(statement, driverId, lister); // throws: cache unchanged
        FSQLOriginal = statement.isNull() ? QStringLiteral("") : statement;
        FSQLAnterior = result;
        m_driverId = driverId;
    }
    if (statementLog) {
        try {
            statementLog(result);
        } catch (...) {
            // The statement log never stops a statement.
        }
    }
    return result;
}

void SqlTranslationCache::clear()
{
    FSQLOriginal = QString();
    FSQLAnterior = QString();
    m_driverId.clear();
}

} // namespace vz::dbaccess
