#pragma once
// Delphi-style conversions with the pt-BR settings: dates as TDateTime (days since 30/12/1899),
// numbers with a decimal comma, FloatToStr with 15 significant digits.
#include "Exceptions.h"
#include "FormatSettings.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

namespace vz::text {

// --- TDateTime --------------------------------------------------------------------------------
// Date zero of Delphi: 30/12/1899.
QDate dateZero();
// Milliseconds since 30/12/1899 00:00 (exact, no time zone) <-> Qt types.
qint64 msecsFromDateTime(const QDateTime& dt);
qint64 msecsFromDate(const QDate& d);
qint64 msecsFromTime(const QTime& t);
QDateTime dateTimeFromMsecs(qint64 msecs); // UTC time: no DST gaps
double delphiFromMsecs(qint64 msecs);      // TDateTime value (fraction = time of day)
qint64 msecsFromDelphi(double dt);
double toDelphiDateTime(const QDateTime& dt);
QDateTime fromDelphiDateTime(double dt);

// --- Dates to and from text ---------------------------------------------------------------------
QString dateToStr(const QDate& d);          // DD/MM/YYYY
QString timeToStr(const QTime& t);          // hh:nn:ss
QString dateTimeToStr(const QDateTime& dt); // date, plus time when not midnight
// Delphi FormatDateTime: d dd ddd dddd m mm mmm mmmm yy yyyy h hh n nn s ss z zzz am/pm "/" ":" 'text' "text"
QString formatDateTime(const QString& format, const QDateTime& dt);

QDate strToDate(const QString& s); // raises EConvertError
bool tryStrToDate(const QString& s, QDate& out);
QTime strToTime(const QString& s);
bool tryStrToTime(const QString& s, QTime& out);
QDateTime strToDateTime(const QString& s);
bool tryStrToDateTime(const QString& s, QDateTime& out);

// --- Numbers -------------------------------------------------------------------------------------
double strToFloat(const QString& s); // decimal comma; raises EConvertError
bool tryStrToFloat(const QString& s, double& out);
double strToFloatDef(const QString& s, double def);
qint64 strToInt64(const QString& s); // raises EConvertError
int strToInt(const QString& s);
bool tryStrToInt64(const QString& s, qint64& out);
int strToIntDef(const QString& s, int def);
QString intToStr(qint64 v);
QString floatToStr(double v); // 15 significant digits, general format
// Delphi FormatFloat: sections ';', '0', '#', '.', ',', 'E+'/'E-', quoted literals.
QString formatFloat(const QString& format, double v);
// Text of a value in SQL: "." as decimal point, no thousands separator, shortest exact form.
QString floatToSqlText(double v);

// Delphi UpperCase/LowerCase/Trim equivalents (AnsiUpperCase folds accents' case too).
QString ansiUpperCase(const QString& s);

// --- LIKE patterns -------------------------------------------------------------------------------
// The escape character of the program's LIKE patterns, written after them as ESCAPE '\\'.
constexpr char16_t kLikeEscape = u'\\';
// `s` to be matched as typed inside a LIKE pattern: "%", "_" and the escape character itself
// preceded by kLikeEscape, so that they stand for themselves (a search for "50%" finds "50%" only).
QString likeLiteral(QStringView s);

} // namespace vz::text
