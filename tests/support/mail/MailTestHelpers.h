#pragma once
// Reading what the test SMTP server stored, through Python's email package (an independent parser).
#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

namespace mailtest {

// Parses raw message bytes; the JSON object read_mail.py prints (empty on failure).
QJsonObject parseMessage(const QByteArray& raw);

// Files of the Maildir holding the Message-ID.
QStringList findStored(const QString& maildir, const QByteArray& messageId);

QByteArray readFile(const QString& path);

QStringList strings(const QJsonValue& v);

} // namespace mailtest
