#pragma once
// SQL error log: failed executions (and, when a connection asks for it, every translated
// statement) are appended to "Log/SQL/<computer>-<yyyymmdd>.log" under the program folder, one
// line per entry, Windows-1252 text, lines ending with CR LF:
//   |<IP>|<active form>|<user>|<dd/mm/yy hh:mm:ss>|<text on one line>|
#include <QDateTime>
#include <QString>

#include <functional>

namespace vz::dbaccess {

// The number in decimal with "0" in front up to `width` characters.
QString ZeroPad(qint64 number, int width);

// This computer's name: the host name without its domain, at most 15 characters.
QString GetMachineName();

// The first non-loopback IPv4 address of an interface that is up ("127.0.0.1" when none).
QString GetLocalIP();

// Appends one entry; `machineName` only decides the file name. Never throws: a failure to write
// is reported by the result (and a warning), so the caller still raises its own error.
bool WriteSQLLog(const QString& machineName, const QString& ip, const QString& user,
                 const QString& text) noexcept;

class SqlLog {
public:
    // Name of the program's active form; set by the application layer (the database layer links
    // no widgets). Without a hook the field is empty.
    using ActiveFormNameHook = std::function<QString()>;
    static void setActiveFormNameHook(ActiveFormNameHook hook);
    // The name the hook gives now (empty without one).
    static QString activeFormName();

    // While alive, entries appended by the thread that made it name `formName` without asking the
    // hook: for a statement run on a worker thread on behalf of a screen.
    class TFormaAtivaDaThread {
    public:
        explicit TFormaAtivaDaThread(const QString& formName);
        ~TFormaAtivaDaThread();
        TFormaAtivaDaThread(const TFormaAtivaDaThread&) = delete;
        TFormaAtivaDaThread& operator=(const TFormaAtivaDaThread&) = delete;

    private:
        const QString* m_anterior;
        QString m_nome;
    };

    // An entry for this computer (GetMachineName, GetLocalIP): what the query component calls
    // when an execution fails, e.g. append("ExecSQL (" + message + "): " + sql, db.NmUsuario()).
    // Never throws.
    static bool append(const QString& text, const QString& user) noexcept;

    // WriteSQLLog at a given moment (tests).
    static bool write(const QString& machineName, const QString& ip, const QString& user, const QString& text,
                      const QDateTime& now) noexcept;

    // The folder entries go to: "Log/SQL" under the program folder, created with its parents when
    // missing; the program folder itself when it cannot be created.
    static QString folder();
    // "<machine>-yyyymmdd.log" ("MaqDesconhecida-yyyymmdd.log" for an empty name).
    static QString fileName(const QString& machineName, const QDate& day);
    // One line: CR LF, lone CR and lone LF become a blank, "|" becomes "ß", then trimmed.
    static QString cleanText(const QString& text);
    // The whole line without its line break.
    static QString formatLine(const QString& ip, const QString& formName, const QString& user,
                              const QDateTime& now, const QString& text);
};

} // namespace vz::dbaccess
