/*
 * Turns a number typed the way the program displays it (optional sign, currency symbol, thousands
 * groups, decimal comma) into the plain form the Delphi-style parsers accept. It checks strictly
 * and passes anything it cannot prove well-formed back to tryStrToFloat unchanged.
 */
#include "TypedNumber.h"

#include "DelphiConv.h"
#include "FormatSettings.h"

#include <QStringList>

namespace vz::text {

bool ungroupTypedNumber(const QString& s, QString& plain)
{
    const FormatSettings& fs = ptBR();
    QString t = s.trimmed();
    QString sign;
    // One sign, before or after the currency symbol ("-R$ 1,00" is how a negative is shown).
    auto takeSign = [&] {
        if (sign.isEmpty() && !t.isEmpty() && (t[0] == QLatin1Char('-') || t[0] == QLatin1Char('+'))) {
            sign = t.left(1);
            t = t.mid(1).trimmed();
        }
    };
    takeSign();
    if (t.startsWith(fs.currencyString, Qt::CaseInsensitive)) {
        t = t.mid(fs.currencyString.size()).trimmed();
        takeSign();
    }
    // Only the first decimal separator splits. In "1,500,00" the fraction "500,00" holds a comma
    // and fails the digit test.
    const int comma = int(t.indexOf(fs.decimalSeparator));
    const QString whole = comma < 0 ? t : t.left(comma);
    const QString fraction = comma < 0 ? QString() : t.mid(comma + 1);
    auto allDigits = [](const QString& x) {
        for (QChar c : x)
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
        return true;
    };
    // A lone symbol or separator ("R$", ",") is refused, but ",5" passes with an empty whole part.
    if (!allDigits(fraction) || (whole.isEmpty() && fraction.isEmpty())) return false;
    QString digits;
    if (whole.contains(fs.thousandSeparator)) {
        // Groups: the first of one to three digits (not a lone leading zero), then threes.
        const QStringList groups = whole.split(fs.thousandSeparator);
        // "1.5" fails because its later group has one digit, and "0.500" fails because it has a
        // leading zero.
        if (groups[0].isEmpty() || groups[0].size() > 3 || !allDigits(groups[0]) || groups[0][0] == '0')
            return false;
        for (qsizetype i = 1; i < groups.size(); ++i)
            if (groups[i].size() != 3 || !allDigits(groups[i])) return false;
        // For example, "-R$ 1.500,00" yields plain "-1500,00".
        digits = groups.join(QString());
    } else {
        if (!allDigits(whole)) return false;
        digits = whole;
    }
    plain = sign + digits;
    if (comma >= 0) plain += fs.decimalSeparator + fraction;
    return true;
}

bool tryTypedToFloat(const QString& s, double& out)
{
    QString plain;
    // When ungrouping fails, the original text is parsed as it stands, so input already in plain
    // form still converts.
    return tryStrToFloat(ungroupTypedNumber(s, plain) ? plain : s, out);
}

} // namespace vz::text
