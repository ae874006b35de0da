#pragma once
// The driver interface: one Connection per attachment, prepared Statements with positional
// parameters. Drivers: firebird/ (libfbclient OO API) and postgres/ (libpq). Text crosses this
// interface as QString; the drivers convert to and from Windows-1252 bytes.
#include "platform/data/Value.h"

#include <QMap>
#include <QString>

#include <atomic>
#include <memory>
#include <vector>

namespace vz::sql {

// Column data types with the data-access platform's names (dt*), as drivers report them.
enum class DataType {
    Unknown,
    Boolean,
    Int16,
    Int32,
    Int64,
    Single,
    Double,
    BCD,
    FmtBCD,
    Currency,
    Date,
    Time,
    DateTime,
    DateTimeStamp,
    AnsiString,
    WideString,
    Memo,
    WideMemo,
    HMemo,
    WideHMemo,
    Blob,
    ByteString,
    Guid,
};
QString dataTypeName(DataType t); // "dtBCD"

struct ColumnInfo {
    QString name; // alias as the server reports it (PostgreSQL: lower case)
    DataType type = DataType::Unknown;
    int size = 0;      // strings: characters; binary: bytes
    int precision = 0; // numeric precision
    int scale = 0;     // numeric scale (digits after the point)
    bool nullable = true;
    bool fixedLength = false; // CHAR(n)
};

// A database error. Messages never contain the password.
class SqlError : public vz::EDatabaseError {
public:
    // UniqueViolation: a primary or unique key; Constraint: any other integrity rule (foreign
    // key, check, not null).
    enum class Kind {
        General,
        Connection,
        Timeout,
        Cancelled,
        LockConflict,
        Unsupported,
        UniqueViolation,
        Constraint
    };
    explicit SqlError(const QString& message, Kind kind = Kind::General, int code = 0,
                      const QString& sqlState = {})
        : EDatabaseError(message), m_kind(kind), m_code(code), m_sqlState(sqlState)
    {}
    Kind kind() const { return m_kind; }
    int code() const { return m_code; } // Firebird: first isc code; PostgreSQL: 0
    const QString& sqlState() const { return m_sqlState; }

    // `cause` reported with the text `message`: its kind, code and SQLSTATE when it is a
    // SqlError, a General error otherwise.
    static SqlError from(const vz::Exception& cause, const QString& message)
    {
        if (const auto* e = dynamic_cast<const SqlError*>(&cause)) {
            SqlError out(message, e->m_kind, e->m_code, e->m_sqlState);
            out.m_paramIndex = e->m_paramIndex;
            out.m_paramName = e->m_paramName;
            out.m_outOfRange = e->m_outOfRange;
            return out;
        }
        return SqlError(message);
    }

    // A parameter's value the driver refused before sending the statement: its 0-based position
    // and whether the value lies outside what the parameter's type holds.
    static SqlError paramValue(int index, const QString& message, bool outOfRange)
    {
        SqlError e(message);
        e.m_paramIndex = index;
        e.m_outOfRange = outOfRange;
        return e;
    }
    int paramIndex() const { return m_paramIndex; } // -1: no parameter's value
    bool outOfRange() const { return m_outOfRange; }
    // The refused parameter's name (upper-cased), where the statement's text named it.
    const QString& paramName() const { return m_paramName; }
    void setParamName(const QString& name) { m_paramName = name; }

private:
    Kind m_kind;
    int m_code;
    QString m_sqlState;
    int m_paramIndex = -1;
    QString m_paramName;
    bool m_outOfRange = false;
};

// The text every time-out error carries (the SQL error log shows it).
inline const char* kTimeoutText = "Timeout expired";

struct ConnectionParams {
    QString driverId; // "FB", "PG", "Ora"
    QString host;     // empty: Firebird embedded (local file)
    QString database; // Firebird: file path or alias; PostgreSQL: database name
    QString user;
    QString password;
    int port = 0; // 0: the driver's default
    QString characterSet = QStringLiteral("WIN1252");
    QString role;
    // Firebird: force the embedded engine for an empty host (Providers=Engine12).
    bool forceEmbedded = false;
    // Other "Name=Value" settings of the platform's parameter list (PageSize, Protocol, ...).
    QMap<QString, QString> extra;
};

// Placeholder style a driver's prepare() expects.
enum class PlaceholderStyle { QuestionMark, DollarNumber };

class Statement {
public:
    virtual ~Statement();
    virtual int paramCount() const = 0;
    // 0-based positional parameter; the driver converts the value to the parameter's type.
    virtual void setParam(int index, const Value& value) = 0;
    // Parameters 0..n-1 for the next execute() only (later executions need them set again); the
    // values must stay alive until it has run. A driver may read them in place instead of copying.
    virtual void setParamsFrom(const Value* const* values, int n)
    {
        for (int i = 0; i < n; ++i) setParam(i, *values[i]);
    }
    // Runs the statement with the current parameters. A statement that returns rows opens its
    // cursor; fetch() then reads them.
    virtual void execute() = 0;
    // Where the driver can, starts running the statement with the current parameters and returns
    // at once: the next execute() with the same parameters takes its answer, unless anything else
    // is sent on the connection first (then execute() runs it again, as it would have). By
    // default nothing happens.
    virtual void sendAhead() {}
    virtual bool hasResultSet() const = 0;
    virtual const std::vector<ColumnInfo>& columns() const = 0;
    // Reads the next row into `row` (resized to the column count); false at the end.
    virtual bool fetch(std::vector<Value>& row) = 0;
    // The same into columns().size() values in place (a row of a dataset's store being loaded),
    // each replaced by its column's value.
    virtual bool fetchInto(Value* row) = 0;
    virtual qint64 rowsAffected() const = 0;
    virtual void closeCursor() = 0;
};

class Connection {
public:
    virtual ~Connection();

    // Connects with the driver of params.driverId ("FB", "PG"); "Ora" and unknown ids raise
    // SqlError(Kind::Unsupported). Connection failures raise SqlError(Kind::Connection).
    static std::unique_ptr<Connection> connect(const ConnectionParams& params);

    virtual QString driverId() const = 0;
    virtual PlaceholderStyle placeholderStyle() const = 0;

    // Transactions: READ COMMITTED (Firebird: rec_version, wait). Statements start one when
    // none is active (auto-start); it stays open until the caller ends it.
    virtual bool inTransaction() const = 0;
    // The server refuses every statement of the transaction until it is rolled back (a failed
    // statement aborted it); false where a failed statement is undone alone.
    virtual bool transactionAborted() const { return false; }
    virtual void startTransaction() = 0; // no-op when one is active
    virtual void commit() = 0;           // no-op when none is active
    virtual void commitRetaining() = 0;  // commits and keeps a transaction open
    virtual void rollback() = 0;
    virtual void rollbackRetaining() = 0;

    // A read that must change nothing: from beginReadOnly() to endReadOnly() statements run in a
    // read-only transaction of their own; the default transaction is set aside untouched (its
    // pending work neither committed nor rolled back) and is current again afterwards. A driver
    // without one raises SqlError(Kind::Unsupported) (ServerTraits::readOnlyInSavepoint says how
    // such a server reads instead).
    virtual void beginReadOnly();
    virtual void endReadOnly() noexcept {}

    // Prepares a statement written with the driver's placeholders (see placeholderStyle()); errors
    // of the text are raised here.
    virtual std::unique_ptr<Statement> prepare(const QString& sql) = 0;
    // The same for a statement about to run (perhaps only once): a driver may leave the text to
    // the server until its parameters, its columns or its execution are first asked for, and
    // raise the errors of the text then. By default prepare().
    virtual std::unique_ptr<Statement> prepareDeferred(const QString& sql) { return prepare(sql); }
    // Runs a statement without parameters or result.
    virtual void executeImmediate(const QString& sql);

    // Cancels the statement running now on this connection. Safe to call from another thread;
    // the statement fails with SqlError(Kind::Cancelled), or Kind::Timeout and a message
    // containing kTimeoutText when markTimeout() was called first.
    virtual void cancel() = 0;
    void markTimeout() { m_timeoutPending.store(true); }
    // True when text crosses this connection as Windows-1252 bytes (a character set other than
    // UTF-8): a character without such a byte cannot reach the server.
    bool win1252Only() const { return m_win1252Only; }
    // Drivers call this when a statement was cancelled: true (and cleared) after markTimeout().
    bool takeTimeout() { return m_timeoutPending.exchange(false); }
    void clearTimeout() { m_timeoutPending.store(false); }

private:
    std::atomic<bool> m_timeoutPending{false};
    bool m_win1252Only = true;
};

// Driver factories (each driver's folder defines its own).
namespace firebird {
std::unique_ptr<Connection> connect(const ConnectionParams& params);
}
namespace postgres {
std::unique_ptr<Connection> connect(const ConnectionParams& params);
}

} // namespace vz::sql
