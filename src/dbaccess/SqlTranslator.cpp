#include "SqlTranslator.h"

#include "SqlLog.h"
#include "platform/text/Exceptions.h"

#include <QHash>

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <type_traits>
#include <vector>

namespace vz::dbaccess {

namespace {

using L = QLatin1String;

// --- Text helpers -------------------------------------------------------------------------------
//
// Searches run on 8-bit images of the statement with the same indexes: every character above
// 0xFF becomes 0x1A, and the upper-case image folds the letters a to z only. Patterns are ASCII,
// so a match in an image is a match in the text.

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

void narrow(QStringView s, QByteArray* orig, QByteArray* upper)
{
    const qsizetype n = s.size();
    QByteArray scratch;
    if (!orig) orig = &scratch;
    if (!upper) upper = &scratch;
    orig->resize(n);
    if (upper != orig) upper->resize(n);
    narrowInto(s.utf16(), n, orig->data(), upper->data());
}

QByteArray upper8(QStringView s)
{
    QByteArray u;
    narrow(s, nullptr, &u);
    return u;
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

qsizetype find8(const QByteArray& hay, const char* pattern, qsizetype plen, qsizetype from = 0)
{
    if (from < 0) from = 0;
    if (plen == 0 || from + plen > hay.size()) return -1;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overread"
    const void* p = memmem(hay.constData() + from, size_t(hay.size() - from), pattern, size_t(plen));
#pragma GCC diagnostic pop
    return p ? static_cast<const char*>(p) - hay.constData() : -1;
}
inline qsizetype find8(const QByteArray& hay, QLatin1String pattern, qsizetype from = 0)
{
    return find8(hay, pattern.data(), pattern.size(), from);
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

// End of the single-quoted literal opening at `open` (index of its closing quote, a doubled quote
// being part of the literal), or -1 when it is not closed.
template <typename S>
qsizetype literalEnd(const S& s, qsizetype open)
{
    using Ch = std::remove_cvref_t<decltype(s.at(0))>;
    qsizetype k = open + 1;
    const qsizetype n = s.size();
    while (true) {
        k = s.indexOf(Ch('\''), k);
        if (k < 0) return -1;
        if (k + 1 < n && s.at(k + 1) == Ch('\'')) {
            k += 2;
            continue;
        }
        return k;
    }
}

// The parenthesis closing the one at `open`; nested pairs and quoted literals are skipped.
qsizetype matchParen(const QString& s, qsizetype open)
{
    const qsizetype n = s.size();
    int depth = 0;
    for (qsizetype i = open; i < n; ++i) {
        const char16_t c = s.at(i).unicode();
        if (c == '\'') {
            const qsizetype e = literalEnd(s, i);
            if (e < 0) return -1;
            i = e;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            if (--depth == 0) return i;
        }
    }
    return -1;
}

// First occurrence of `pattern` (upper case) in the upper image `u` within [from, to), outside
// parentheses opened in that range and outside quoted literals; -1 when none.
qsizetype findTopLevel(const QByteArray& u, QLatin1String pattern, qsizetype from, qsizetype to)
{
    int depth = 0;
    const qsizetype plen = pattern.size();
    const char* d = u.constData();
    for (qsizetype i = from; i < to; ++i) {
        const char c = d[i];
        if (depth == 0 && c == pattern.at(0).toLatin1() && i + plen <= to &&
            memcmp(d + i, pattern.data(), size_t(plen)) == 0)
            return i;
        if (c == '\'') {
            const qsizetype e = literalEnd(u, i);
            if (e < 0 || e >= to) return -1;
            i = e;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            if (depth > 0) --depth;
        }
    }
    return -1;
}

// The statement being rewritten, with its search images kept in step.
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

    void set(QString s)
    {
        if (s.isSharedWith(m_s) || s == m_s) return;
        m_s = std::move(s);
        m_valid = false;
    }
    void replace(qsizetype pos, qsizetype len, const QString& with)
    {
        m_s.replace(pos, len, with);
        if (!m_valid) return;
        QByteArray o, u;
        narrow(with, &o, &u);
        m_o8.replace(pos, len, o);
        m_u8.replace(pos, len, u);
    }
    bool hasCI(QLatin1String upperPattern) const { return findCI(upperPattern) >= 0; }
    qsizetype findCI(QLatin1String upperPattern, qsizetype from = 0) const
    {
        return find8(upper(), upperPattern, from);
    }
    qsizetype find(QLatin1String pattern, qsizetype from = 0) const { return find8(orig(), pattern, from); }
    bool has(QLatin1String pattern) const { return find(pattern) >= 0; }

    // Replace-all ignoring case; `upperPattern` is written in capitals.
    bool replaceAllCI(QLatin1String upperPattern, QStringView with)
    {
        return replaceAllAt(upperPattern.data(), upperPattern.size(), with);
    }
    // Replace-all ignoring case of a text that is not known in advance.
    void replaceAllCI(const QString& what, const QString& with)
    {
        if (what.isEmpty()) return;
        const QByteArray uw = upper8(what);
        replaceAllAt(uw.constData(), uw.size(), with);
    }

private:
    void ensure() const
    {
        if (m_valid) return;
        narrow(m_s, &m_o8, &m_u8);
        m_valid = true;
    }
    bool replaceAllAt(const char* pat, qsizetype plen, QStringView with)
    {
        const QByteArray& u = upper();
        qsizetype i = find8(u, pat, plen);
        if (i < 0) return false;
        QByteArray wo, wu;
        narrow(with, &wo, &wu);
        QString out;
        QByteArray oo, ou;
        out.reserve(m_s.size() + 16);
        oo.reserve(m_s.size() + 16);
        ou.reserve(m_s.size() + 16);
        qsizetype from = 0;
        while (i >= 0) {
            out.append(QStringView(m_s).mid(from, i - from));
            oo.append(m_o8.constData() + from, i - from);
            ou.append(u.constData() + from, i - from);
            out.append(with);
            oo.append(wo);
            ou.append(wu);
            from = i + plen;
            i = find8(u, pat, plen, from);
        }
        out.append(QStringView(m_s).mid(from));
        oo.append(m_o8.constData() + from, m_o8.size() - from);
        ou.append(u.constData() + from, u.size() - from);
        m_s = std::move(out);
        m_o8 = std::move(oo);
        m_u8 = std::move(ou);
        return true;
    }

    QString m_s;
    mutable QByteArray m_o8;
    mutable QByteArray m_u8;
    mutable bool m_valid = false;
};

QString quoted(const QString& s)
{
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

// Each single-quoted literal 'x' of `s` becomes CAST('x' AS DATE).
QString castLiterals(const QString& s)
{
    if (!s.contains(QLatin1Char('\''))) return s;
    QString out;
    qsizetype from = 0;
    qsizetype q = s.indexOf(QLatin1Char('\''));
    while (q >= 0) {
        const qsizetype e = literalEnd(s, q);
        if (e < 0) break;
        out += QStringView(s).mid(from, q - from);
        out += L("CAST(");
        out += QStringView(s).mid(q, e - q + 1);
        out += L(" AS DATE)");
        from = e + 1;
        q = s.indexOf(QLatin1Char('\''), from);
    }
    out += QStringView(s).mid(from);
    return out;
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

// --- Pseudo-functions with arguments ---------------------------------------------------------------

// UDF_MINUTESBETWEEN(a, b), every occurrence.
void minutesBetween(Text& t, const QString& driver)
{
    static const L name("UDF_MINUTESBETWEEN(");
    qsizetype from = 0;
    while (true) {
        const qsizetype idx = t.findCI(name, from);
        if (idx < 0) return;
        const QString& s = t.str();
        const qsizetype open = idx + name.size() - 1;
        const qsizetype close = matchParen(s, open);
        const qsizetype comma = close < 0 ? -1 : findTopLevel(t.upper(), L(","), open + 1, close);
        if (comma < 0) {
            from = idx + 1;
            continue;
        } // malformed: left for the refusal
        const QString a = s.mid(open + 1, comma - open - 1);
        const QString b = s.mid(comma + 1, close - comma - 1);
        QString repl;
        if (driver == L("FB")) // whole minutes for TIME and TIMESTAMP arguments alike
            repl = L("ABS(TRUNC(DATEDIFF(MILLISECOND FROM ") + b + L(" TO ") + a + L(") / 60000))");
        else if (driver == L("Ora"))
            repl = L("ABS(TRUNC((CAST(") + a + L(" AS DATE)-CAST(") + b + L(" AS DATE))*1440))");
        else repl = L("ABS(TRUNC(EXTRACT(EPOCH FROM ") + a + L(" - ") + b + L(") / 60)) ");
        t.replace(idx, close - idx + 1, repl);
        from = idx; // nested calls in the arguments come next
    }
}

// First UDF_NVL(x): fn(x,0).
void firstNvl(Text& t, QLatin1String fn)
{
    static const L name("UDF_NVL(");
    const qsizetype idx = t.findCI(name);
    if (idx < 0) return;
    const qsizetype open = idx + name.size() - 1;
    const qsizetype close = matchParen(t.str(), open);
    if (close < 0) return;
    const QString x = t.str().mid(open + 1, close - open - 1);
    t.replace(idx, close - idx + 1, fn + L("(") + x + L(",0)"));
}

// First NAME(x): (TO_CHAR((x),'fmt')).
void firstToChar(Text& t, QLatin1String nameParen, QLatin1String fmt)
{
    const qsizetype idx = t.findCI(nameParen);
    if (idx < 0) return;
    const qsizetype open = idx + nameParen.size() - 1;
    const qsizetype close = matchParen(t.str(), open);
    if (close < 0) return;
    const QString x = t.str().mid(open, close - open + 1);
    t.replace(idx, close - idx + 1, L("(TO_CHAR(") + x + L(",'") + fmt + L("'))"));
}

// POSITION(a IN b) / POSITION(a, b) written in capitals; the call ends at its own closing
// parenthesis and its arguments are split at the first comma or " IN " outside nested calls.
QString rewritePositions(const QString& s, bool oracle)
{
    static const L name("POSITION(");
    qsizetype idx = s.indexOf(name);
    if (idx < 0) return s;
    const QByteArray u = upper8(s);
    QString out;
    qsizetype from = 0;
    while (idx >= 0) {
        const qsizetype open = idx + name.size() - 1;
        const qsizetype close = matchParen(s, open);
        qsizetype sep = close < 0 ? -1 : findTopLevel(u, L(","), open + 1, close);
        qsizetype sepLen = 1;
        if (close >= 0 && sep < 0) {
            sep = findTopLevel(u, L(" IN "), open + 1, close);
            sepLen = 4;
        }
        if (sep < 0) { // not a call this rewrite understands: left as written
            idx = s.indexOf(name, idx + 1);
            continue;
        }
        const QString a = rewritePositions(s.mid(open + 1, sep - open - 1), oracle);
        const QString b = rewritePositions(s.mid(sep + sepLen, close - sep - sepLen), oracle);
        out += QStringView(s).mid(from, idx - from);
        if (oracle) out += L("INSTR(") + b + L(",") + a + L(")");
        else out += L("POSITION(") + a + L(" IN ") + b + L(")");
        from = close + 1;
        idx = s.indexOf(name, from);
    }
    out += QStringView(s).mid(from);
    return out;
}

void position(Text& t, bool oracle)
{
    t.replaceAllCI(L("POSITION ("), u"POSITION(");
    if (!t.has(L("POSITION("))) return;
    t.set(rewritePositions(t.str(), oracle));
}

// SUBSTRING(x FROM a FOR b) -> SUBSTR(x,a,b), any letter case.
void substring(Text& t)
{
    static const L name("SUBSTRING");
    qsizetype from = 0;
    while (true) {
        const qsizetype idx = t.findCI(name, from);
        if (idx < 0) return;
        const QString& s = t.str();
        qsizetype open = idx + name.size();
        while (open < s.size() && isBlank(s.at(open))) ++open;
        const qsizetype close =
            (open < s.size() && s.at(open) == QLatin1Char('(')) ? matchParen(s, open) : -1;
        const qsizetype fromKw = close < 0 ? -1 : findTopLevel(t.upper(), L(" FROM "), open + 1, close);
        const qsizetype forKw = fromKw < 0 ? -1 : findTopLevel(t.upper(), L(" FOR "), fromKw + 6, close);
        if (forKw < 0) {
            from = idx + name.size();
            continue;
        }
        const QString x = s.mid(idx + name.size(), fromKw - idx - name.size());
        const QString a = s.mid(fromKw + 6, forKw - fromKw - 6);
        const QString b = s.mid(forKw + 5, close - forKw - 5);
        t.replace(idx, close - idx + 1, L("SUBSTR") + x + L(",") + a + L(",") + b + L(")"));
        from = idx; // a SUBSTRING inside the first argument comes next
    }
}

// --- Bracketed pseudo-functions -------------------------------------------------------------------

// Calls `rewrite(inner)` for each NAME[inner] written in capitals; a null result leaves the form.
template <typename F>
void bracketed(Text& t, QLatin1String nameBracket, F rewrite)
{
    qsizetype idx = t.find(nameBracket);
    while (idx >= 0) {
        const QString& s = t.str();
        const qsizetype end = s.indexOf(QLatin1Char(']'), idx);
        if (end < 0) return;
        const qsizetype innerStart = idx + nameBracket.size();
        const QString repl = rewrite(s.mid(innerStart, end - innerStart));
        if (repl.isNull()) {
            idx = t.find(nameBracket, idx + 1);
            continue;
        }
        t.replace(idx, end - idx + 1, repl);
        idx = t.find(nameBracket, idx + repl.size());
    }
}

QString listForm(const QString& inner, const QString& driver)
{
    const qsizetype comma = findTopLevel(upper8(inner), L(","), 0, inner.size());
    if (comma < 0) return {};
    QString expr = inner.left(comma);
    const qsizetype q1 = inner.indexOf(QLatin1Char('\''), comma + 1);
    const qsizetype q2 = q1 < 0 ? -1 : inner.indexOf(QLatin1Char('\''), q1 + 1);
    if (q2 < 0) return {};
    const QString sep = inner.mid(q1 + 1, q2 - q1 - 1);
    const qsizetype c2 = inner.indexOf(QLatin1Char(','), q2 + 1);
    const QString order = c2 < 0 ? QString() : inner.mid(c2 + 1);
    if (driver == L("FB")) return L("LIST(") + expr + L(", ") + quoted(sep) + L(")");
    if (driver == L("PG")) return L("STRING_AGG(") + expr + L(", ") + quoted(sep) + L(")");
    if (driver == L("Ora")) {
        Text e(expr);
        e.replaceAllCI(L("DISTINCT"), u"");
        expr = e.str();
        return L("REGEXP_REPLACE( REGEXP_REPLACE( XMLAGG(XMLELEMENT(E,") + expr + L(",") + quoted(sep) +
               L(").EXTRACT(") + quoted(L("//text()")) + L(") ORDER BY ") + order + L(").GETCLOBVAL() ,") +
               quoted(L("([^") + sep + L("]+)(") + sep + L("\\1)*(") + sep + L("|$)")) + L(", ") +
               quoted(L("\\1\\3")) + L(") ,") + quoted(L("(") + sep + sep + L(")")) + L(",") +
               quoted(QString()) + L(") ");
    }
    return {};
}

QString horaForm(const QString& inner, const QString& driver)
{
    const qsizetype comma = findTopLevel(upper8(inner), L(","), 0, inner.size());
    if (comma < 0) return {};
    const QString expr = inner.left(comma);
    const bool flag = strToBool(inner.mid(comma + 1));
    if (driver == L("FB") && !flag) return expr.mid(10).trimmed();
    return expr.isNull() ? QStringLiteral("") : expr;
}

QString weekNumberForm(const QString& inner, const QString& driver)
{
    const QString e = inner.trimmed();
    if (driver == L("FB")) return L("EXTRACT(WEEK FROM ") + e + L(")");
    return L("TO_CHAR(") + e + L(",'IW')");
}

QString firstForm(QString inner, const QString& driver)
{
    inner.replace(QLatin1Char('\r'), QLatin1Char(' '));
    inner.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const qsizetype open = inner.indexOf(QLatin1Char('('));
    const qsizetype close = open < 0 ? -1 : matchParen(inner, open);
    if (close < 0) return {};
    const QString select = inner.mid(open + 1, close - open - 1).trimmed();
    const QString rest = inner.mid(close + 1); // alias, 'mode', n
    const bool external = rest.contains(L("'E'"));
    const qsizetype modePos = rest.indexOf(external ? L("'E'") : L("'I'"));
    if (modePos < 0) return {};
    const qsizetype countComma = rest.indexOf(QLatin1Char(','), modePos + 3);
    if (countComma < 0) return {};
    const QString n = rest.mid(countComma + 1).trimmed();
    const QString alias = rest.left(rest.indexOf(QLatin1Char(','))).trimmed();
    const QString u = asciiUpper(select);

    if (driver == L("FB")) return L("SELECT FIRST ") + n + L(" ") + select.mid(6);
    if (driver == L("Ora")) {
        if (external) return L("SELECT * FROM (") + select + L(") WHERE ROWNUM <= ") + n;
        const QString lim = L("ROWNUM <= ") + n;
        const qsizetype w = u.indexOf(L("WHERE"));
        if (w >= 0) return select.left(w + 5) + L(" ") + lim + L(" AND ") + select.mid(w + 5);
        qsizetype g = u.indexOf(L("GROUP BY"));
        if (g < 0) g = u.indexOf(L("ORDER BY"));
        if (g >= 0) return select.left(g) + L(" WHERE  ") + lim + L(" ") + select.mid(g);
        return select + L(" WHERE ") + lim;
    }
    if (driver == L("PG")) {
        if (external) return L("SELECT * FROM (") + select + L(" LIMIT ") + n + L(") ") + alias;
        const QString lim = L("LIMIT ") + n;
        const qsizetype w = u.indexOf(L("WHERE"));
        if (w >= 0) return select.left(w) + L(" WHERE ") + select.mid(w + 5) + L(" ") + lim;
        qsizetype g = u.indexOf(L("GROUP BY"));
        if (g < 0) g = u.indexOf(L("ORDER BY"));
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

// The server's form of a literal written 'MM/DD/YYYY' or 'MM/DD/YYYY HH:NN:SS'; null when the
// text is not such a literal or not a valid date.
QString serverDate(QStringView txt, bool oracle)
{
    const qsizetype len = txt.size();
    if (len != 10 && len != 19) return {};
    if (txt.count(QLatin1Char('/')) != 2) return {};
    if (len == 19 && !txt.contains(QLatin1Char(':'))) return {};
    int m, d, y, h = 0, n = 0, s = 0;
    if (!datePart(txt, 0, 2, m) || !datePart(txt, 3, 2, d) || !datePart(txt, 6, 4, y)) return {};
    if (!validDate(y, m, d)) return {};
    if (len == 19) {
        if (!datePart(txt, 11, 2, h) || !datePart(txt, 14, 2, n) || !datePart(txt, 17, 2, s)) return {};
        if (!validTime(h, n, s)) return {};
    }
    QString out = oracle ? ZeroPad(d, 2) + L("/") + ZeroPad(m, 2) + L("/") + ZeroPad(y, 4)
                         : ZeroPad(y, 4) + L("-") + QString::number(m) + L("-") + QString::number(d);
    if (len == 19)
        out += L(" ") + QString::number(h) + L(":") + QString::number(n) + L(":") + QString::number(s);
    return out;
}

// Each literal is rewritten where it stands (never a replace-all that could reach other text).
QString convertLiterals(const QString& s, bool oracle)
{
    qsizetype q = s.indexOf(QLatin1Char('\''));
    if (q < 0) return s;
    bool changed = false;
    QString out;
    qsizetype from = 0;
    while (q >= 0) {
        const qsizetype e = literalEnd(s, q);
        if (e < 0) break;
        qsizetype b = q + 1;
        while (b < e &&
               (s.at(b) == QLatin1Char(' ') || s.at(b) == QLatin1Char('\r') || s.at(b) == QLatin1Char('\n')))
            ++b;
        const QString repl = serverDate(QStringView(s).mid(b, e - b), oracle);
        if (!repl.isNull()) {
            out += QStringView(s).mid(from, b - from);
            out += repl;
            from = e;
            changed = true;
        }
        q = s.indexOf(QLatin1Char('\''), e + 1);
    }
    if (!changed) return s;
    out += QStringView(s).mid(from);
    return out;
}

// NAME(args) up to the first ")" -> form(x), x being args without parentheses; all occurrences.
template <typename F>
void callToFirstParen(Text& t, QLatin1String name, F form)
{
    while (true) {
        const qsizetype idx = t.find(name);
        if (idx < 0) return;
        const qsizetype close = t.str().indexOf(QLatin1Char(')'), idx);
        if (close < 0) return;
        const QString call = t.str().mid(idx, close - idx + 1);
        QString x = call;
        x.remove(name);
        x.remove(QLatin1Char(')'));
        x.remove(QLatin1Char('('));
        t.replaceAllCI(call, form(x));
    }
}

void diferencaEntreDatas(Text& t)
{
    t.replaceAllCI(L("UDF_DAYSPAN"), u"DIFERENCAENTREDATAS");
    t.replaceAllCI(L("UDF_DAYSBETWEEN"), u"DIFERENCAENTREDATAS");
    callToFirstParen(t, L("DIFERENCAENTREDATAS"), [](QString x) {
        x.replace(QLatin1Char(','), QLatin1Char('-'));
        return L("ABS(CAST(") + castLiterals(x) + L(" AS INTEGER))");
    });
}

void weekday(Text& t, const QString& driver)
{
    const bool fb = driver == L("FB");
    callToFirstParen(t, L("UDF_WEEKDAY"), [fb](const QString& args) {
        const QString x = castLiterals(args);
        return fb ? L("EXTRACT(WEEKDAY FROM ") + x + L(")")
                  : L("CAST(TO_CHAR(") + x + L(", 'D') AS INTEGER)-1");
    });
}

void blob(Text& t, const QString& driver)
{
    t.replaceAllCI(L("DBMS_LOB.SUBSTR"), u"VZ_BLOB");
    const bool oracle = driver == L("Ora");
    callToFirstParen(t, L("VZ_BLOB"),
                     [oracle](const QString& x) { return oracle ? L("dbms_lob.substr(") + x + L(") ") : x; });
}

void convertDates(Text& t, const QString& driver)
{
    if (driver == L("Ora") || driver == L("PG")) t.set(convertLiterals(t.str(), driver == L("Ora")));
    if (t.hasCI(L("UDF_"))) {
        diferencaEntreDatas(t);
        weekday(t, driver);
    }
    blob(t, driver);
}

// --- Oracle ---------------------------------------------------------------------------------------

void emptyStringTests(Text& t)
{
    t.replaceAllCI(L("<> ''"), u" IS NOT NULL ");
    t.replaceAllCI(L("<>''"), u" IS NOT NULL ");
    if (!t.has(L("''"))) return;

    const QByteArray& u = t.upper();
    const bool update = find8(u, L("UPDATE")) >= 0 && find8(u, L("SET")) >= 0;
    const bool del = find8(u, L("DELETE")) >= 0 && find8(u, L("FROM")) >= 0;
    const qsizetype where = find8(u, L("WHERE"));
    QString head;
    QString body = t.str();
    if ((update || del) && where >= 0) {
        head = body.left(where);
        body = body.mid(where);
        if (body.endsWith(L("\r\n"))) body.chop(2);
    } else if (update) {
        return; // no WHERE: all of it is the SET part, whose '' assigns NULL as written
    }

    // Each "= ''" / "=''" that is a whole empty literal.
    QString out;
    qsizetype from = 0;
    qsizetype eq = body.indexOf(QLatin1Char('='));
    while (eq >= 0) {
        qsizetype q = eq + 1;
        if (q < body.size() && body.at(q) == QLatin1Char(' ')) ++q;
        const bool empty = QStringView(body).mid(q, 2) == L("''") &&
                           !(q + 2 < body.size() && body.at(q + 2) == QLatin1Char('\''));
        if (empty) {
            const QChar before = eq > 0 ? body.at(eq - 1) : QChar();
            const bool negated =
                before == QLatin1Char('<') || before == QLatin1Char('>') || before == QLatin1Char('!');
            const qsizetype start = negated ? eq - 1 : eq;
            out += QStringView(body).mid(from, start - from);
            out += negated ? L(" IS NOT NULL ") : L(" IS NULL ");
            from = q + 2;
            eq = body.indexOf(QLatin1Char('='), from);
        } else {
            eq = body.indexOf(QLatin1Char('='), eq + 1);
        }
    }
    out += QStringView(body).mid(from);
    t.set(head + out);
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

    // Parenthesis context up to `idx`: for each open "(", whether it is CAST's; quoted literals skipped.
    std::vector<bool> stack;
    qsizetype scan = 0;
    bool inLiteral = false;
    const char* d = u.constData();
    auto advance = [&](qsizetype to) {
        for (; scan < to; ++scan) {
            const char c = d[scan];
            if (c == '\'') {
                inLiteral = !inLiteral;
                continue;
            }
            if (inLiteral) continue;
            if (c == '(') {
                qsizetype k = scan - 1;
                while (k >= 0 && isBlank8(d[k])) --k;
                const bool cast = k >= 3 && memcmp(d + k - 3, "CAST", 4) == 0 &&
                                  (k < 4 || !isIdentChar(QLatin1Char(d[k - 4])));
                stack.push_back(cast);
            } else if (c == ')') {
                if (!stack.empty()) stack.pop_back();
            }
        }
    };

    QString out;
    out.reserve(n);
    qsizetype copied = 0;
    bool changed = false;
    while (idx >= 0) {
        if (idx == 0 || idx >= n - 3) break;
        out += QStringView(s).mid(copied, idx - copied);
        copied = idx;
        advance(idx);

        qsizetype k = out.size() - 1;
        while (k >= 0 && isBlank(out.at(k))) --k;
        const bool afterParen = k >= 0 && out.at(k) == QLatin1Char(')');
        const QChar next = s.at(idx + 2);
        const bool separated = isBlank(next) || next == QLatin1Char('(');
        const bool inCast = !stack.empty() && stack.back();
        if (afterParen && separated && !inLiteral && !inCast && !typeNameFollows(u, idx + 2)) {
            copied = idx + 2; // dropped
            changed = true;
        } else {
            out += QStringView(s).mid(idx, 2); // kept with its own letters
            copied = idx + 2;
        }
        idx = find8(u, L("AS"), idx + 2);
    }
    if (!changed) return;
    out += QStringView(s).mid(copied);
    t.set(std::move(out));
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

    // Alias -> table from "FROM t a", "JOIN t a" and "FROM t a, u b"; a table is also its own alias.
    QString flat = asciiUpper(t.str());
    flat.replace(QLatin1Char('\r'), QLatin1Char(' '));
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
    flat.replace(QLatin1Char('\t'), QLatin1Char(' '));
    flat = flat.trimmed();
    QHash<QString, QString> aliases;
    QHash<QString, QString> tables;
    qsizetype pos = 0;
    while (true) {
        const qsizetype f = flat.indexOf(L(" FROM "), pos);
        const qsizetype j = flat.indexOf(L(" JOIN "), pos);
        qsizetype k = (f < 0) ? j : (j < 0 ? f : qMin(f, j));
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

    QString s = t.str();
    qsizetype from = 0;
    while (true) {
        const qsizetype d = s.indexOf(L(".*"), from);
        if (d < 0) break;
        qsizetype b = d;
        while (b > 0 && !isBlank(s.at(b - 1)) && s.at(b - 1) != QLatin1Char(',') &&
               s.at(b - 1) != QLatin1Char('('))
            --b;
        const QString word = asciiUpper(s.mid(b, d - b));
        from = d + 2;
        if (word.isEmpty() || word.contains(QLatin1Char(')'))) continue;
        QString table = aliases.value(word);
        if (table.isEmpty()) table = tables.value(word);
        if (table.isEmpty() || !lister) continue; // unknown alias: left as written
        const QString cols = ListTableColumnsText(lister(table), word);
        if (cols.isEmpty()) continue; // no columns listed: left as written
        s.replace(d, 2, cols);
        from = d + cols.size();
    }
    t.set(std::move(s));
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
    convertDates(t, driverId);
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
    const bool fb = driverId == L("FB");
    const bool ora = driverId == L("Ora");
    const bool pg = driverId == L("PG");
    Text t(statement);

    t.replaceAllCI(L("DESCENDING"), u"DESC");

    if (t.hasCI(L("UDF_"))) {
        static const std::pair<L, const char16_t*> renames[] = {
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
        for (const auto& [from, to] : renames) t.replaceAllCI(from, QStringView(to));
    }

    if (fb) {
        minutesBetween(t, driverId);
        t.replaceAllCI(L("UDF_HOUR("), u"EXTRACT(HOUR FROM ");
        t.replaceAllCI(L("UDF_MINUTE("), u"EXTRACT(MINUTE FROM ");
    }

    if (ora) {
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
        minutesBetween(t, driverId);
    }

    if (pg) {
        if (t.hasCI(L("UDF_"))) {
            firstNvl(t, L("COALESCE"));
            t.replaceAllCI(L("UDF_COPY"), u"SUBSTR");
        }
        position(t, false);
        minutesBetween(t, driverId);
    }

    if (!fb) {
        t.replaceAllCI(L("ASCII_CHAR"), u"CHR");
        substring(t);
        firstToChar(t, L("UDF_HOUR("), L("HH24"));
        firstToChar(t, L("UDF_MINUTE("), L("MI"));
        firstToChar(t, L("UDF_DAYNAME("), L("DAY"));
    }

    bracketed(t, L("LIST["), [&](const QString& in) { return listForm(in, driverId); });
    bracketed(t, L("HORA["), [&](const QString& in) { return horaForm(in, driverId); });
    bracketed(t, L("WEEK_NUMBER["), [&](const QString& in) { return weekNumberForm(in, driverId); });
    bracketed(t, L("FIRST["), [&](const QString& in) { return firstForm(in, driverId); });

    convertDates(t, driverId);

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
