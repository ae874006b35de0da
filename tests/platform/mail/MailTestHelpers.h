#pragma once
// Reading what the test SMTP server stored, through Python's email package (an independent parser).
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace mailtest {

// Parses raw message bytes; the JSON object read_mail.py prints (empty on failure).
inline QJsonObject parseMessage(const QByteArray& raw)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {vztest::sourceDir() + QStringLiteral("/tests/platform/mail/read_mail.py"), QStringLiteral("-")});
    if (!p.waitForStarted()) return {};
    p.write(raw);
    p.closeWriteChannel();
    p.waitForFinished(30000);
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// Files of the Maildir holding the Message-ID.
inline QStringList findStored(const QString& maildir, const QByteArray& messageId)
{
    QStringList found;
    const QByteArray needle = "Message-ID: <" + messageId + ">";
    QDir dir(maildir + QStringLiteral("/new"));
    for (const QString& name : dir.entryList(QDir::Files)) {
        QFile f(dir.filePath(name));
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains(needle)) found << f.fileName();
    }
    return found;
}

inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline QStringList strings(const QJsonValue& v)
{
    QStringList out;
    for (const auto& x : v.toArray()) out << x.toString();
    return out;
}

} // namespace mailtest
