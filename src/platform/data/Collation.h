#pragma once
// Text order of dataset indexes: alphabetical for Portuguese names, independent of the process
// locale. Letters compare by their base letter first ("Álvaro" next to "Alvaro", "ç" as "c"),
// then by accent, then lower case before upper case; digits come before letters and
// punctuation before digits.
#include <QString>

namespace vz::data {

// <0, 0, >0. With caseInsensitive, texts differing only in case compare equal.
int collateCompare(const QString& a, const QString& b, bool caseInsensitive);

} // namespace vz::data
