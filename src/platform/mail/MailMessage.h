#pragma once
// A plain-text e-mail with optional attachments and its MIME form (RFC 5322 / 2045-2047 / 2231).
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace vz::mail {

struct MailAttachment {
    QString fileName; // name shown to the recipient (no folder)
    QByteArray data;
    QString contentType = QStringLiteral("application/octet-stream");

    // Reads a file; raises MailError (InvalidSettings) when it cannot be read.
    static MailAttachment fromFile(const QString& path, const QString& contentType = {});
};

struct MailMessage {
    QString from;   // "addr@host" or "Name <addr@host>"
    QStringList to; // each entry one address (see splitAddresses for a comma list)
    QStringList cc;
    QStringList bcc; // envelope only, never in the headers
    QString subject;
    QString body; // lines separated by \n, \r\n or \r
    QList<MailAttachment> attachments;
    // Character set of the body and of encoded header words. Text with a character this set
    // cannot hold goes out in UTF-8 instead, so nothing typed is lost.
    QString charset = QStringLiteral("ISO-8859-1");
    QString messageId; // without <>; generated when empty
    QDateTime date;    // now when invalid

    // "a@x, b@y;c@z" -> {"a@x", "b@y", "c@z"} (trimmed, empty entries dropped).
    static QStringList splitAddresses(const QString& list);
};

// The message ready for SMTP: the bytes (CRLF line ends, no dot stuffing), the envelope.
struct EncodedMail {
    QByteArray data;
    QByteArray sender;            // bare address for MAIL FROM
    QList<QByteArray> recipients; // bare addresses for RCPT TO (to, cc, bcc)
    QByteArray messageId;         // without <>
    QByteArray charset;           // character set used for text
};

// Raises MailError (InvalidAddress) for a missing or malformed sender or recipient.
EncodedMail encodeMail(const MailMessage& message);

// Building blocks, public for the tests.
namespace mime {
// Charset actually used for a text: the wanted one when it holds every character, else UTF-8.
QByteArray charsetFor(const QString& text, const QString& wanted);
QByteArray encodeText(const QString& text, const QByteArray& charset);
// A header value: plain when printable ASCII, else RFC 2047 "B" words of at most 75 characters
// separated by CRLF + space (folded). `used` is the length already on the first line.
QByteArray encodeHeaderText(const QString& text, const QByteArray& charset, int used);
// Quoted-printable with CRLF line ends and lines of at most 76 characters.
QByteArray quotedPrintable(const QByteArray& textWithCrlf);
// Base64 in lines of 76 characters, each ended by CRLF.
QByteArray base64Lines(const QByteArray& data);
// Splits "Name <addr>" / "addr" into display name and bare address; false when malformed.
bool parseAddress(const QString& entry, QString& name, QString& address);
} // namespace mime

} // namespace vz::mail
