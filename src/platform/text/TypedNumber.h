#pragma once
// Numbers typed the way the program shows them (pt-BR): "1.500,00", "-R$ 1.500,00".
#include <QString>

namespace vz::text {

// The plain text the Delphi-style parsers take ("1500,00") for a number written with thousands
// separators between whole groups of three digits and an optional leading currency symbol.
// False for anything else ("1.50,0", "1,500,00", "1.5", "0.500").
bool ungroupTypedNumber(const QString& s, QString& plain);
// tryStrToFloat that also takes the thousands separators and the currency symbol as shown.
bool tryTypedToFloat(const QString& s, double& out);

} // namespace vz::text
