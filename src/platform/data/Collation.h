#pragma once
// Text order of dataset indexes: alphabetical for Portuguese names, independent of the process
// locale. Letters compare by their base letter first ("Álvaro" next to "Alvaro", "ç" as "c"),
// then by accent, then lower case before upper case; digits come before letters and
// punctuation before digits.
#include <QString>

#include <string>

namespace vz::data {

// <0, 0, >0. With caseInsensitive, texts differing only in case compare equal.
int collateCompare(const QString& a, const QString& b, bool caseInsensitive);

// A 63-bit prefix of the order above, for sorting: a < b implies abbreviation(a) <=
// abbreviation(b). `exact` is set when the abbreviation decides the order by itself (texts of
// at most four ASCII characters).
quint64 collateAbbreviation(const QString& s, bool caseInsensitive, bool& exact);

// Byte key whose memcmp order is the order above (texts of the same caseInsensitive setting
// compare as collateCompare does). The encoding is prefix-free, so keys of several fields can be
// concatenated, and never starts with a 0 byte (left for Null). writeCollationKey writes at most
// collationKeyBound(s.size()) bytes and returns the end of what it wrote.
constexpr std::size_t collationKeyBound(qsizetype length)
{
    return std::size_t(length) * 8 + 4;
}
char* writeCollationKey(const QString& s, bool caseInsensitive, char* out);
void appendCollationKey(const QString& s, bool caseInsensitive, std::string& out);

} // namespace vz::data
