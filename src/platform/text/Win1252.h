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
// The same into `dst` (room for `size` UTF-16 units).
void fromWin1252Into(const char* data, qsizetype size, char16_t* dst);
inline QString fromWin1252(const QByteArray& b)
{
    return fromWin1252(b.constData(), b.size());
}

// True when every character of s has a Windows-1252 byte.
bool isWin1252(QStringView s);
// Position of the first character of s that has no Windows-1252 byte, -1 when none; `length`
// gets its length in UTF-16 units (2 for a character outside the basic plane, such as an emoji).
qsizetype firstNonWin1252(QStringView s, qsizetype* length = nullptr);
// The refusal of a text typed into the field the user knows as `label` when it holds a character
// without a Windows-1252 byte (naming that character, an invisible one by its code, "U+200B");
// empty when every character has one.
QString win1252Refusal(QStringView s, const QString& label);
// `s` with accents typed as separate combining marks composed ("e" + U+0301 becomes "é", which
// Windows-1252 holds); `s` itself when it holds no character outside Windows-1252.
QString composeForWin1252(const QString& s);
// How a refusal names character `c` (one or two UTF-16 units): between quotes when it shows, by
// its code ("U+FEFF") when it is invisible (a format, control, spacing or combining character).
QString nameOfCharacter(QStringView c);

// The name of an encoding no text file of the program is read in ("UTF-16 LE", "UTF-32 BE", ...),
// known by its byte-order mark or, without one, by the zero bytes beside the ASCII letters of its
// first bytes; empty for any other content.
QString codificacaoNaoLida(const QByteArray& bytes);

} // namespace vz::text
