/*
 * Appends one line per SQL event to a daily log file for each machine, kept in Log/SQL under the
 * program folder, or in the program folder itself when that subfolder cannot be made. Each line is
 * pipe-delimited: IP, active form name, user, pt-BR timestamp and text. It is encoded to
 * Windows-1252 and ends with CRLF. The form name comes from a per-thread override set by
 * TFormaAtivaDaThread, or else from a process-wide hook. One mutex guards the hook and serialises
 * the file writes, and write, append and WriteSQLLog report any failure as false.
 */
#include "SqlLog.h"

#include "platform/text/FormatSettings.h"
#include "platform/text/ProgramDir.h"
#include "platform/text/Win1252.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QNetworkInterface>
#include <QSysInfo>

namespace vz::dbaccess {

namespace {

// Shared by the hook and the file writes, so lines written from different threads do not
// interleave within one file.
QMutex& logMutex()
{
    static QMutex m;
    return m;
}

SqlLog::ActiveFormNameHook& formHook()
{
    static SqlLog::ActiveFormNameHook hook;
    return hook;
}

// Points at the name held by the innermost live TFormaAtivaDaThread of this thread; it takes
// precedence over the hook.
thread_local const QString* tFormaDaThread = nullptr;

QString activeFormName()
{
    if (tFormaDaThread) return *tFormaDaThread;
    // The hook is copied under the lock and called outside it, so a hook that logs or replaces the
    // hook does not try to take the non-recursive mutex again. A throwing hook yields an empty
    // name.
    SqlLog::ActiveFormNameHook hook;
    {
        QMutexLocker lock(&logMutex());
        hook = formHook();
    }
    if (!hook) return {};
    try {
        return hook();
    } catch (...) {
        return {};
    }
}

// Delphi's Trim: characters up to the blank go at both ends.
QString trimControl(const QString& s)
{
    // Every character with a code up to 0x20 counts, not only spaces: "\t ab \n" gives "ab".
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b).unicode() <= ' ') ++b;
    while (e > b && s.at(e - 1).unicode() <= ' ') --e;
    return s.mid(b, e - b);
}

} // namespace

QString ZeroPad(qint64 number, int width)
{
    // Wider numbers are not cut: ZeroPad(7, 2) gives "07", and ZeroPad(123, 2) gives "123".
    QString s = QString::number(number).trimmed();
    while (s.size() < width) s.prepend(QLatin1Char('0'));
    return s;
}

QString GetMachineName()
{
    // A host name "pc01.domain" becomes "pc01", which is then cut to at most 15 characters.
    QString name = QSysInfo::machineHostName().trimmed();
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0) name.truncate(dot);
    return name.left(15);
}

QString GetLocalIP()
{
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& iface : interfaces) {
        const auto flags = iface.flags();
        if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning) ||
            (flags & QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry& entry : iface.addressEntries()) {
            const QHostAddress a = entry.ip();
            if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback()) return a.toString();
        }
    }
    // This is the fallback when no up, running, non-loopback interface has an IPv4 address.
    for (const QHostAddress& a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback()) return a.toString();
    return QStringLiteral("127.0.0.1");
}

void SqlLog::setActiveFormNameHook(ActiveFormNameHook hook)
{
    QMutexLocker lock(&logMutex());
    formHook() = std::move(hook);
}

QString SqlLog::activeFormName()
{
    return vz::dbaccess::activeFormName();
}

SqlLog::TFormaAtivaDaThread::TFormaAtivaDaThread(const QString& formName)
    : m_anterior(tFormaDaThread), m_nome(formName)
{
    // Each guard restores the previous pointer, so nested guards must end in reverse order of
    // creation, as stack objects do.
    tFormaDaThread = &m_nome;
}

SqlLog::TFormaAtivaDaThread::~TFormaAtivaDaThread()
{
    tFormaDaThread = m_anterior;
}

QString SqlLog::folder()
{
    const QString program = vz::text::programDir();
    const QString logDir = program + QStringLiteral("/Log/SQL");
    // mkpath also succeeds when the folder already exists.
    if (QDir().mkpath(logDir) && QFileInfo(logDir).isDir()) return logDir;
    return program;
}

QString SqlLog::fileName(const QString& machineName, const QDate& day)
{
    // Machine "PC01" on day 5 of month 3 of year 987 gives "PC01-09870305.log".
    const QString machine = machineName.isEmpty() ? QStringLiteral("MaqDesconhecida") : machineName;
    return machine + QLatin1Char('-') + ZeroPad(day.year(), 4) + ZeroPad(day.month(), 2) +
           ZeroPad(day.day(), 2) + QStringLiteral(".log");
}

QString SqlLog::cleanText(const QString& text)
{
    QString s = text;
    s.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // The pipe separates the fields, so a pipe inside a field becomes ß to keep the fields apart.
    s.replace(QLatin1Char('|'), QChar(0x00DF));
    return trimControl(s);
}

QString SqlLog::formatLine(const QString& ip, const QString& formName, const QString& user,
                           const QDateTime& now, const QString& text)
{
    const auto& fs = vz::text::ptBR();
    const QDate d = now.date();
    const QTime t = now.time();
    // Only two year digits are kept (year % 100), so a year ending in 07 prints "07".
    const QString stamp = ZeroPad(d.day(), 2) + fs.dateSeparator + ZeroPad(d.month(), 2) + fs.dateSeparator +
                          ZeroPad(d.year() % 100, 2) + QLatin1Char(' ') + ZeroPad(t.hour(), 2) +
                          fs.timeSeparator + ZeroPad(t.minute(), 2) + fs.timeSeparator +
                          ZeroPad(t.second(), 2);
    const QChar sep = QLatin1Char('|');
    // The fields other than the text come from this program; they are kept on the line too.
    return sep + cleanText(ip) + sep + cleanText(formName) + sep + cleanText(user) + sep + stamp + sep +
           cleanText(text) + sep;
}

bool SqlLog::write(const QString& machineName, const QString& ip, const QString& user, const QString& text,
                   const QDateTime& now) noexcept
{
    try {
        // This is read before taking the lock because activeFormName may lock the same mutex.
        const QString form = activeFormName();
        QMutexLocker lock(&logMutex());
        const QString path = folder() + QLatin1Char('/') + fileName(machineName, now.date());
        const QByteArray line =
            vz::text::toWin1252(formatLine(ip, form, user, now, text) + QStringLiteral("\r\n"));
        QFile f(path);
        // The file is opened, appended to and closed on every call, so no handle stays open
        // between lines.
        if (!f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
            qWarning("SQL log: cannot open %s: %s", qPrintable(path), qPrintable(f.errorString()));
            return false;
        }
        const qint64 written = f.write(line);
        f.close();
        // A short write leaves a partial line in the file and is reported as false.
        if (written != line.size()) {
            qWarning("SQL log: cannot write %s: %s", qPrintable(path), qPrintable(f.errorString()));
            return false;
        }
        return true;
    } catch (...) {
        return false;
    }
}

bool SqlLog::append(const QString& text, const QString& user) noexcept
{
    try {
        // The machine name and IP are looked up again on every call.
        return write(GetMachineName(), GetLocalIP(), user, text, QDateTime::currentDateTime());
    } catch (...) {
        return false;
    }
}

bool WriteSQLLog(const QString& machineName, const QString& ip, const QString& user,
                 const QString& text) noexcept
{
    try {
        return SqlLog::write(machineName, ip, user, text, QDateTime::currentDateTime());
    } catch (...) {
        return false;
    }
}

} // namespace vz::dbaccess
