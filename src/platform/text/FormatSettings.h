/*
 * Declares the pt-BR conversion settings as one struct whose values all come from default member
 * initializers, and the accessor that hands out its single shared, read-only instance.
 */
#pragma once
// The fixed pt-BR format settings every conversion uses (never the process locale).
#include <QChar>
#include <QString>

namespace vz::text {

struct FormatSettings {
    QChar decimalSeparator = ',';
    QChar thousandSeparator = '.';
    QChar dateSeparator = '/';
    QChar timeSeparator = ':';
    QString shortDateFormat = QStringLiteral("dd/mm/yyyy");
    // In these format strings "nn" is minutes and "mm" is month, following the FormatDateTime
    // letters.
    QString longTimeFormat = QStringLiteral("hh:nn:ss");
    QString shortTimeFormat = QStringLiteral("hh:nn");
    QString currencyString = QStringLiteral("R$");
    int currencyDecimals = 2;
    // Index 0 is January and index 11 is December; the long names follow the same order.
    QString shortMonthNames[12] = {"jan", "fev", "mar", "abr", "mai", "jun",
                                   "jul", "ago", "set", "out", "nov", "dez"};
    QString longMonthNames[12] = {"janeiro", "fevereiro", "março",    "abril",   "maio",     "junho",
                                  "julho",   "agosto",    "setembro", "outubro", "novembro", "dezembro"};
    // Index 0 is Sunday and index 6 is Saturday.
    QString shortDayNames[7] = {"dom", "seg", "ter", "qua", "qui", "sex", "sáb"};
    QString longDayNames[7] = {"domingo",      "segunda-feira", "terça-feira", "quarta-feira",
                               "quinta-feira", "sexta-feira",   "sábado"};
    int twoDigitYearCenturyWindow = 50;
};

// The one settings object of the program.
const FormatSettings& ptBR();

} // namespace vz::text
