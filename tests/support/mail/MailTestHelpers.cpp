/*
 * Reads back mail the test server stored: it finds Maildir files by Message-ID and hands raw
 * message bytes to a Python script for parsing, returning the script's JSON.
 */
#include "MailTestHelpers.h"

#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

namespace mailtest {

// Parses raw message bytes; the JSON object read_mail.py prints (empty on failure).
QJsonObject parseMessage(const QByteArray& raw)
{
    QProcess p;
    // The script reads the message from standard input ("-"), and closing the write channel gives
    // it end of input. Output that is not a JSON object yields an empty object.
    p.start(QStringLiteral("/usr/bin/python3"),
            {vztest::sourceDir() + QStringLiteral("/tests/support/mail/read_mail.py"), QStringLiteral("-")});
    if (!p.waitForStarted()) return {};
    p.write(raw);
    p.closeWriteChannel();
    p.waitForFinished(30000);
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// Files of the Maildir holding the Message-ID.
QStringList findStored(const QString& maildir, const QByteArray& messageId)
{
    QStringList found;
    const QByteArray needle = "Message-ID: <" + messageId + ">";
    // Only the new subfolder is searched, and the header must appear byte for byte as "Message-ID:
    // <id>".
    QDir dir(maildir + QStringLiteral("/new"));
    for (const QString& name : dir.entryList(QDir::Files)) {
        QFile f(dir.filePath(name));
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains(needle)) found << f.fileName();
    }
    return found;
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    // An unreadable file and an empty one both give empty bytes.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList strings(const QJsonValue& v)
{
    QStringList out;
    // A value that is not an array gives an empty list; non-string elements become empty strings.
    for (const auto& x : v.toArray()) out << x.toString();
    return out;
}

} // namespace mailtest
