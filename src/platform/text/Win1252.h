#pragma once
// Windows-1252 codec: every text that goes to or comes from a database passes here.
#include <QByteArray>
#include <QString>

namespace vz::text {

// Characters with no Windows-1252 byte become '?'.
QByteArray toWin1252(QStringView s);
// The same into `dst` (room for s.size() bytes); returns the bytes written.
qsizetype toWin1252Into(QStringView s, char* dst);
QString fromWin1252(const char* data, qsizetype size);
inline QString fromWin1252(const QByteArray& b)
{
    return fromWin1252(b.constData(), b.size());
}

// True when every character of s has a Windows-1252 byte.
bool isWin1252(QStringView s);

} // namespace vz::text
