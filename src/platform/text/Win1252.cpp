/*
 * Converts between UTF-16 text and Windows-1252 bytes, detects and names characters the code page
 * cannot hold, and recognises UTF-16 and UTF-32 file contents. Encoding and checking share
 * encodeOne, so toWin1252, isWin1252, firstNonWin1252 and win1252Refusal agree on which characters
 * fit. Decoding widens bytes as Latin-1 and then repairs only the 0x80–0x9F range from kHigh.
 */
#include "Win1252.h"

#include <algorithm>
#include <array>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vz::text {

namespace {

// 0x80..0x9F; 0 where the code page leaves the byte undefined (mapped to the C1 control itself).
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Returns the byte, or -1 when there is none. Code points below 0x80 and from 0xA0 to 0xFF keep
// their value; the rest need a linear search of the 32-entry table.
inline int encodeOne(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return c;
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == c) return 0x80 + i;
    return -1;
}

} // namespace

qsizetype toWin1252Into(QStringView s, char* p)
{
    const QChar* in = s.data();
    const qsizetype n = s.size();
    qsizetype j = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = in[i].unicode();
        if (c < 0x80) {
            p[j++] = char(c);
            continue;
        }
        // A surrogate pair is consumed whole, so an emoji becomes a single '?', since a high
        // surrogate never encodes.
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(in[i + 1].unicode())) ++i;
        const int b = encodeOne(c);
        p[j++] = b < 0 ? '?' : char(b);
    }
    return j;
}

QByteArray toWin1252(QStringView s)
{
    // Each UTF-16 unit yields at most one byte, so s.size() bytes always suffice, and truncate
    // drops what surrogate pairs left unused.
    QByteArray out(s.size(), Qt::Uninitialized);
    out.truncate(toWin1252Into(s, out.data()));
    return out;
}

// Only whether any byte has its top bit set is gathered. For example, "Olá" sets it for 0xE1, so
// the repair pass runs but changes nothing, because 0xE1 is outside 0x80–0x9F.
void fromWin1252Into(const char* data, qsizetype size, char16_t* dst)
{
    // Widened as Latin-1, then 0x80..0x9F mended where there are any (plain ASCII, most database
    // text, has none).
    unsigned high = 0;
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= size; i += 16) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        high |= _mm_movemask_epi8(b) ? 0x80u : 0u;
        // Interleaving with zero bytes widens each byte to one 16-bit unit, which is the Latin-1
        // reading.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_unpacklo_epi8(b, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i + 8), _mm_unpackhi_epi8(b, zero));
    }
    // An 8-byte tail is widened the same way, and the last 0–7 bytes go to the scalar loop.
    if (i + 8 <= size) {
        const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(data + i));
        high |= _mm_movemask_epi8(b) ? 0x80u : 0u;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_unpacklo_epi8(b, zero));
        i += 8;
    }
#endif
    for (; i < size; ++i) {
        const unsigned char b = static_cast<unsigned char>(data[i]);
        dst[i] = b;
        high |= b;
    }
    // Input with no high byte, which includes all plain ASCII, skips the second pass.
    if (!(high & 0x80)) return;
    for (i = 0; i < size; ++i) {
        const unsigned char b = static_cast<unsigned char>(data[i]);
        if (b >= 0x80 && b < 0xA0) dst[i] = kHigh[b - 0x80];
    }
}

QString fromWin1252(const char* data, qsizetype size)
{
    // With nothing to convert, no buffer is filled.
    if (size <= 0) return QString(size, Qt::Uninitialized);
    QString out(size, Qt::Uninitialized);
    fromWin1252Into(data, size, reinterpret_cast<char16_t*>(out.data()));
    return out;
}

bool isWin1252(QStringView s)
{
    for (QChar c : s)
        if (encodeOne(c.unicode()) < 0) return false;
    return true;
}

qsizetype firstNonWin1252(QStringView s, qsizetype* length)
{
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i].unicode();
        if (encodeOne(c) >= 0) continue;
        if (length)
            *length =
                (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(s[i + 1].unicode())) ? 2 : 1;
        return i;
    }
    if (length) *length = 0;
    return -1;
}

QString win1252Refusal(QStringView s, const QString& label)
{
    qsizetype length = 0;
    const qsizetype at = firstNonWin1252(s, &length);
    if (at < 0) return QString();
    const QString motivo = QStringLiteral(" não pode ser gravado: a base de dados guarda somente os "
                                          "caracteres do alfabeto latino (Windows-1252).");
    // A blank label leaves the field name out of the message.
    if (label.trimmed().isEmpty())
        return QStringLiteral("O caractere %1").arg(nameOfCharacter(s.mid(at, length))) + motivo;
    return QStringLiteral("O caractere %1 do campo '%2'").arg(nameOfCharacter(s.mid(at, length)), label) +
           motivo;
}

QString composeForWin1252(const QString& s)
{
    // Encodable text is returned as is, without normalising. NFC composes a base letter with a
    // combining mark where a precomposed character exists; a mark with no such form still fails
    // the check.
    if (isWin1252(s)) return s;
    return s.normalized(QString::NormalizationForm_C);
}

QString nameOfCharacter(QStringView c)
{
    if (c.isEmpty()) return QString();
    // An unpaired surrogate is named by its own unit.
    const char32_t code = c.size() > 1 && QChar::isHighSurrogate(c[0].unicode())
                              ? QChar::surrogateToUcs4(c[0], c[1])
                              : char32_t(c[0].unicode());
    bool invisivel = false;
    switch (QChar::category(code)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned: invisivel = true; break;
    default: break;
    }
    if (!invisivel) return QLatin1Char('\'') + c.toString() + QLatin1Char('\'');
    // The code is in upper-case hex padded to four digits; a tab gives "invisível U+0009".
    return QStringLiteral("invisível U+") + QString::number(uint(code), 16).toUpper().rightJustified(4, u'0');
}

QString codificacaoNaoLida(const QByteArray& bytes)
{
    // The UTF-32 LE mark is tested before UTF-16 LE because it begins with the same two bytes.
    if (bytes.startsWith(QByteArray("\xFF\xFE\0\0", 4))) return QStringLiteral("UTF-32 LE");
    if (bytes.startsWith(QByteArray("\0\0\xFE\xFF", 4))) return QStringLiteral("UTF-32 BE");
    if (bytes.startsWith("\xFF\xFE")) return QStringLiteral("UTF-16 LE");
    if (bytes.startsWith("\xFE\xFF")) return QStringLiteral("UTF-16 BE");
    // Without a mark: in the first bytes, zeros at every other position (ASCII letters in UTF-16)
    // or three of every four; a stray zero in a text is not enough.
    const qsizetype n = std::min<qsizetype>(bytes.size(), 256) & ~qsizetype(3);
    if (n < 4) return QString();
    int zeros[4] = {0, 0, 0, 0};
    for (qsizetype i = 0; i < n; ++i)
        if (bytes[i] == '\0') ++zeros[i % 4];
    const qsizetype quartos = n / 4;
    auto todos = [quartos](int z) { return z * 10 >= quartos * 9; };
    auto nenhum = [quartos](int z) { return z * 10 <= quartos; };
    // In UTF-32 LE, ASCII letters leave bytes 1–3 of each group zero; in UTF-16 LE the odd
    // positions are zero.
    if (todos(zeros[1]) && todos(zeros[2]) && todos(zeros[3]) && nenhum(zeros[0]))
        return QStringLiteral("UTF-32 LE");
    if (todos(zeros[0]) && todos(zeros[1]) && todos(zeros[2]) && nenhum(zeros[3]))
        return QStringLiteral("UTF-32 BE");
    if (todos(zeros[1]) && todos(zeros[3]) && nenhum(zeros[0]) && nenhum(zeros[2]))
        return QStringLiteral("UTF-16 LE");
    if (todos(zeros[0]) && todos(zeros[2]) && nenhum(zeros[1]) && nenhum(zeros[3]))
        return QStringLiteral("UTF-16 BE");
    return QString();
}

} // namespace vz::text
