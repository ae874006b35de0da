/*
 * Turns a MailMessage into the bytes of an Internet message and its SMTP envelope. encodeMail
 * picks one charset, checks sender and recipients, and writes the header and a quoted-printable
 * text part. When there are attachments it wraps them as base64 parts in multipart/mixed. The mime
 * helpers do the pieces: charset choice, encoded header words, quoted-printable, base64 lines and
 * address parsing. The envelope gathers every bare address, Bcc included, while Bcc never reaches
 * the header. Bad addresses raise MailError InvalidAddress, and an unreadable attachment file
 * raises InvalidSettings.
 */
#include "MailMessage.h"

#include "MailError.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QUuid>

namespace vz::mail {

namespace {

const QByteArray kCrlf("\r\n");

bool isPrintableAscii(QStringView s)
{
    for (QChar c : s)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E) return false;
    return true;
}

bool isUtf8(const QByteArray& cs)
{
    return cs.compare("UTF-8", Qt::CaseInsensitive) == 0;
}

// Line breaks of any kind become CRLF.
QString toCrlf(const QString& text)
{
    // CRLF is collapsed first so it is not doubled, then a lone CR becomes LF, then every LF
    // becomes CRLF: "a\r\nb\rc" ends as "a\r\nb\r\nc".
    QString s = text;
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    s.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return s;
}

// Header values never carry line breaks or other control characters.
QString oneLine(const QString& text)
{
    QString s = text;
    for (QChar& c : s)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = QLatin1Char(' ');
    return s;
}

QByteArray quoteParam(const QString& ascii)
{
    // Callers pass only printable ASCII, so each QChar fits in one byte; a quote or backslash gets
    // a backslash before it.
    QByteArray out = "\"";
    for (QChar c : ascii) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\')) out += '\\';
        out += char(c.unicode());
    }
    return out + "\"";
}

QByteArray rfc5322Date(const QDateTime& dt)
{
    // The C locale keeps day and month names in English. The offset is written as sign, hours and
    // minutes, so -180 minutes gives "-0300".
    const QLocale c = QLocale::c();
    const int off = dt.offsetFromUtc() / 60;
    const int a = off < 0 ? -off : off;
    return (c.toString(dt, QStringLiteral("ddd, d MMM yyyy HH:mm:ss ")) +
            QString::asprintf("%c%02d%02d", off < 0 ? '-' : '+', a / 60, a % 60))
        .toLatin1();
}

QByteArray formatAddress(const QString& entry, const QByteArray& charset, int used, QByteArray* bare)
{
    QString name, address;
    // `used` is the number of columns already on the line and keeps an encoded name within line
    // limits; `bare` receives the address alone for the envelope.
    if (!mime::parseAddress(entry, name, address))
        throw MailError(MailErrorKind::InvalidAddress,
                        QStringLiteral("Endereço de e-mail inválido: \"%1\".").arg(oneLine(entry)));
    if (bare) *bare = address.toLatin1();
    if (name.isEmpty()) return address.toLatin1();
    QByteArray shown;
    // A printable ASCII name is quoted; any other name becomes encoded words in a charset that can
    // hold it.
    if (isPrintableAscii(name)) shown = quoteParam(name);
    else shown = mime::encodeHeaderText(name, mime::charsetFor(name, QString::fromLatin1(charset)), used);
    return shown + " <" + address.toLatin1() + ">";
}

// "Name: a, b" folded after each comma.
QByteArray addressHeader(const char* name, const QStringList& entries, const QByteArray& charset,
                         QList<QByteArray>& envelope)
{
    QByteArray line = QByteArray(name) + ": ";
    bool first = true;
    for (const QString& e : entries) {
        QByteArray bare;
        // The first entry shares its line with "To: " (4 columns). Later entries start a
        // continuation line after one space, hence 1.
        const QByteArray formatted = formatAddress(e, charset, first ? int(line.size()) : 1, &bare);
        if (!first) line += ",\r\n ";
        line += formatted;
        envelope << bare;
        first = false;
    }
    return line + kCrlf;
}

} // namespace

// --- building blocks -----------------------------------------------------------------------------

namespace mime {

QByteArray charsetFor(const QString& text, const QString& wanted)
{
    // An empty request means UTF-8, and UTF-8 is also the fallback whenever the requested charset
    // cannot hold the text.
    const QByteArray cs = wanted.trimmed().isEmpty() ? QByteArray("UTF-8") : wanted.trimmed().toLatin1();
    if (isUtf8(cs)) return "UTF-8";
    if (cs.compare("ISO-8859-1", Qt::CaseInsensitive) == 0 ||
        cs.compare("latin1", Qt::CaseInsensitive) == 0) {
        // Latin-1 is kept only when every character is at most U+00FF, so one euro sign switches
        // the message to UTF-8.
        for (QChar c : text)
            if (c.unicode() > 0xFF) return "UTF-8";
        return "ISO-8859-1";
    }
    // Other charsets must be known to Qt and survive an encode and decode round trip unchanged.
    QStringEncoder enc(cs.constData());
    QStringDecoder dec(cs.constData());
    if (!enc.isValid() || !dec.isValid()) return "UTF-8";
    const QByteArray bytes = enc.encode(text);
    if (enc.hasError()) return "UTF-8";
    const QString back = dec.decode(bytes);
    if (dec.hasError() || back != text) return "UTF-8";
    return cs;
}

QByteArray encodeText(const QString& text, const QByteArray& charset)
{
    if (isUtf8(charset)) return text.toUtf8();
    if (charset.compare("ISO-8859-1", Qt::CaseInsensitive) == 0) return text.toLatin1();
    QStringEncoder enc(charset.constData());
    return enc.isValid() ? QByteArray(enc.encode(text)) : text.toUtf8();
}

QByteArray encodeHeaderText(const QString& text, const QByteArray& charset, int used)
{
    const QString t = oneLine(text);
    // Printable ASCII that fits in 78 columns with what precedes it is written as is.
    if (isPrintableAscii(t) && used + t.size() <= 78) return t.toLatin1();
    const QByteArray prefix = "=?" + charset + "?B?";
    // Bytes whose base64 fits in a word of `width` characters.
    auto bytesFor = [&](int width) { return qMax(3, (width - int(prefix.size()) - 2) / 4 * 3); };
    // Each word at most 75 characters and each line at most 76 (the first one shares its line).
    int maxBytes = bytesFor(qMin(75, 76 - used));
    // With UTF-8 the prefix has 10 characters, so a 75-character word holds (75 - 10 - 2) / 4 * 3
    // = 45 bytes. After "Subject: " (used 9) the first word gets width 67 and 39 bytes.
    QByteArray out;
    QByteArray chunk;
    auto flush = [&] {
        if (chunk.isEmpty()) return;
        if (!out.isEmpty()) out += "\r\n ";
        out += prefix + chunk.toBase64() + "?=";
        chunk.clear();
        // Later words start their own continuation line behind one space, so they get the full
        // width.
        maxBytes = bytesFor(75);
    };
    // Whole characters (surrogate pairs kept together) per word.
    for (qsizetype i = 0; i < t.size();) {
        // A surrogate pair is encoded as one character, so its bytes never split across words.
        const qsizetype n = (t.at(i).isHighSurrogate() && i + 1 < t.size()) ? 2 : 1;
        const QByteArray bytes = encodeText(t.mid(i, n), charset);
        // Only a non-empty chunk is flushed, so a character wider than the limit still gets a word
        // of its own.
        if (!chunk.isEmpty() && chunk.size() + bytes.size() > maxBytes) flush();
        chunk += bytes;
        i += n;
    }
    flush();
    return out;
}

QByteArray quotedPrintable(const QByteArray& text)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    out.reserve(text.size() * 3 / 2);
    const QList<QByteArray> lines = text.split('\n');
    for (qsizetype li = 0; li < lines.size(); ++li) {
        // Each LF-separated line is encoded alone, without its CR, and the lines are rejoined with
        // CRLF.
        QByteArray line = lines[li];
        if (line.endsWith('\r')) line.chop(1);
        int col = 0;
        for (qsizetype i = 0; i < line.size(); ++i) {
            const unsigned char b = static_cast<unsigned char>(line[i]);
            const bool last = i + 1 == line.size();
            QByteArray piece;
            // Spaces and tabs stay literal except at a line's end, where "a " becomes "a=20"; '='
            // and non-printable bytes become uppercase =XX.
            if ((b >= 33 && b <= 126 && b != '=') || ((b == ' ' || b == '\t') && !last))
                piece = QByteArray(1, char(b));
            else piece = QByteArray("=") + hex[b >> 4] + hex[b & 15];
            // Room for a soft break "=" after the piece (or none needed on the line's last piece).
            const int limit = last ? 76 : 75;
            // The soft break goes before a whole piece, so an =XX triplet is never split.
            if (col + piece.size() > limit) {
                out += "=\r\n";
                col = 0;
            }
            out += piece;
            col += int(piece.size());
        }
        if (li + 1 < lines.size()) out += kCrlf;
    }
    return out;
}

QByteArray base64Lines(const QByteArray& data)
{
    static const char table[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // 57 input bytes make one line of 76 characters.
    const qsizetype n = data.size();
    // Each 3 bytes make 4 characters, rounded up, and each line adds CRLF. Example: 100 bytes make
    // 2 lines, 136 + 4 = 140 bytes. Empty data gives empty output.
    const qsizetype lines = (n + 56) / 57;
    QByteArray out(((n + 2) / 3) * 4 + lines * 2, Qt::Uninitialized);
    const auto* in = reinterpret_cast<const unsigned char*>(data.constData());
    char* o = out.data();
    for (qsizetype start = 0; start < n; start += 57) {
        const qsizetype end = qMin(n, start + 57);
        qsizetype i = start;
        for (; i + 3 <= end; i += 3) {
            const unsigned v = unsigned(in[i]) << 16 | unsigned(in[i + 1]) << 8 | in[i + 2];
            *o++ = table[v >> 18];
            *o++ = table[(v >> 12) & 63];
            *o++ = table[(v >> 6) & 63];
            *o++ = table[v & 63];
        }
        if (i < end) { // the last 1 or 2 bytes
            // One leftover byte gets two '=' of padding, and two leftover bytes get one.
            const unsigned v = unsigned(in[i]) << 16 | (i + 1 < end ? unsigned(in[i + 1]) << 8 : 0u);
            *o++ = table[v >> 18];
            *o++ = table[(v >> 12) & 63];
            *o++ = i + 1 < end ? table[(v >> 6) & 63] : '=';
            *o++ = '=';
        }
        *o++ = '\r';
        *o++ = '\n';
    }
    return out;
}

bool parseAddress(const QString& entry, QString& name, QString& address)
{
    const QString e = entry.trimmed();
    name.clear();
    address.clear();
    const qsizetype lt = e.lastIndexOf(QLatin1Char('<'));
    if (lt >= 0) {
        if (!e.endsWith(QLatin1Char('>'))) return false;
        address = e.mid(lt + 1, e.size() - lt - 2).trimmed();
        name = e.left(lt).trimmed();
        if (name.size() >= 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')))
            name = name.mid(1, name.size() - 2);
        name = oneLine(name);
    } else {
        // Without '<' the whole trimmed entry is the address and the name stays empty.
        address = e;
    }
    // Printable ASCII, no blanks or separators, one "@" with text on both sides.
    static const QRegularExpression re(QStringLiteral("^[!#-'*+\\-/-9=?A-Z^-~.]+@[A-Za-z0-9.\\-\\[\\]:_]+$"));
    return re.match(address).hasMatch() && !address.startsWith(QLatin1Char('@'));
}

} // namespace mime

// --- message ---------------------------------------------------------------------------------

MailAttachment MailAttachment::fromFile(const QString& path, const QString& contentType)
{
    QFile f(path);
    // The message carries Qt's error string; the content type is replaced only when one is given.
    if (!f.open(QIODevice::ReadOnly))
        throw MailError(MailErrorKind::InvalidSettings,
                        QStringLiteral("Não foi possível ler o anexo \"%1\": %2").arg(path, f.errorString()));
    MailAttachment a;
    a.fileName = QFileInfo(path).fileName();
    a.data = f.readAll();
    if (!contentType.isEmpty()) a.contentType = contentType;
    return a;
}

QStringList MailMessage::splitAddresses(const QString& list)
{
    static const QRegularExpression sep(QStringLiteral("[,;]"));
    QStringList out;
    for (const QString& part : list.split(sep)) {
        const QString t = part.trimmed();
        if (!t.isEmpty()) out << t;
    }
    return out;
}

EncodedMail encodeMail(const MailMessage& m)
{
    EncodedMail out;
    // Bcc is left out because it is never written; attachment names are always encoded as UTF-8.
    QString all = m.subject + m.body + m.from;
    for (const QString& s : m.to) all += s;
    for (const QString& s : m.cc) all += s;
    const QByteArray charset = mime::charsetFor(all, m.charset);
    out.charset = charset;

    // These checks only test for emptiness; each address is checked as it is formatted below.
    if (m.from.trimmed().isEmpty())
        throw MailError(MailErrorKind::InvalidAddress, QStringLiteral("Remetente do e-mail não informado."));
    if (m.to.isEmpty() && m.cc.isEmpty() && m.bcc.isEmpty())
        throw MailError(MailErrorKind::InvalidAddress,
                        QStringLiteral("Nenhum destinatário do e-mail informado."));

    QByteArray head;
    // Without a valid date the current local time and offset are used.
    const QDateTime date = m.date.isValid() ? m.date : QDateTime::currentDateTime();
    head += "Date: " + rfc5322Date(date) + kCrlf;
    // 6 is the width of "From: ", and the bare sender becomes the envelope sender.
    head += "From: " + formatAddress(m.from, charset, 6, &out.sender) + kCrlf;
    if (!m.to.isEmpty()) head += addressHeader("To", m.to, charset, out.recipients);
    if (!m.cc.isEmpty()) head += addressHeader("Cc", m.cc, charset, out.recipients);
    // Bcc addresses are validated and added to the envelope, but their formatted text is
    // discarded.
    for (const QString& b : m.bcc) {
        QByteArray bare;
        formatAddress(b, charset, 0, &bare);
        out.recipients << bare;
    }
    head += "Subject: " + mime::encodeHeaderText(m.subject, charset, 9) + kCrlf;

    QString id = oneLine(m.messageId).trimmed();
    if (id.isEmpty()) {
        const qsizetype at = out.sender.lastIndexOf('@');
        const QByteArray domain = at >= 0 ? out.sender.mid(at + 1) : QByteArray("localhost");
        id = QUuid::createUuid().toString(QUuid::Id128) + QLatin1Char('@') + QString::fromLatin1(domain);
    }
    out.messageId = id.toLatin1();
    head += "Message-ID: <" + out.messageId + ">" + kCrlf;
    head += "MIME-Version: 1.0" + kCrlf;

    // The body's line breaks become CRLF before it is encoded into the charset.
    const QByteArray textPart = "Content-Type: text/plain; charset=" + charset + kCrlf +
                                "Content-Transfer-Encoding: quoted-printable" + kCrlf + kCrlf +
                                mime::quotedPrintable(mime::encodeText(toCrlf(m.body), charset)) + kCrlf;

    // Without attachments the message is single-part, and the text part's headers continue the
    // header.
    if (m.attachments.isEmpty()) {
        out.data = head + textPart;
        return out;
    }

    // "=_" never occurs in quoted-printable or base64 text; the same message gives the same bytes.
    const QByteArray boundary =
        "=_vz_" + QCryptographicHash::hash(out.messageId, QCryptographicHash::Md5).toHex();
    // This is only a capacity estimate: each 57 bytes of data make 78 bytes of base64 with CRLF.
    qsizetype size = head.size() + textPart.size() + 512;
    for (const MailAttachment& a : m.attachments) size += a.data.size() / 57 * 78 + 600;
    QByteArray body;
    body.reserve(size);
    body += head + "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"" + kCrlf + kCrlf;
    body += "This is a multi-part message in MIME format." + kCrlf;
    // The line break before a boundary belongs to the boundary: one more keeps the text's last line
    // break, as in a message without attachments.
    body += "--" + boundary + kCrlf + textPart + kCrlf;
    for (const MailAttachment& a : m.attachments) {
        const QString fileName = oneLine(a.fileName).trimmed();
        QByteArray type = oneLine(a.contentType).trimmed().toLatin1();
        // A missing or non-ASCII content type becomes application/octet-stream.
        if (type.isEmpty() || !isPrintableAscii(QString::fromLatin1(type))) type = "application/octet-stream";
        body += "--" + boundary + kCrlf;
        QByteArray nameParam, fileParam;
        // Non-ASCII names use encoded words, with folds turned into spaces, in name= and
        // percent-encoded UTF-8 in filename*, so ç.txt becomes %C3%A7.txt.
        if (isPrintableAscii(fileName)) {
            nameParam = "name=" + quoteParam(fileName);
            fileParam = "filename=" + quoteParam(fileName);
        } else {
            nameParam = "name=\"" + mime::encodeHeaderText(fileName, "UTF-8", 0).replace("\r\n ", " ") + "\"";
            fileParam = "filename*=UTF-8''" + fileName.toUtf8().toPercentEncoding();
        }
        body += "Content-Type: " + type + ";" + kCrlf + " " + nameParam + kCrlf;
        body += "Content-Transfer-Encoding: base64" + kCrlf;
        body += "Content-Disposition: attachment;" + kCrlf + " " + fileParam + kCrlf + kCrlf;
        body += mime::base64Lines(a.data);
    }
    // The closing delimiter adds "--" after the boundary.
    body += "--" + boundary + "--" + kCrlf;
    out.data = body;
    return out;
}

} // namespace vz::mail
