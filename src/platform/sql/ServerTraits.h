#pragma once
// One description per database server: everything the program does differently on Firebird,
// Oracle and PostgreSQL is read from here, never from a comparison of driver-id texts.
#include <QString>

namespace vz::sql {

// The driver ids a connection names ("FB", "Ora", "PG"). "SQLite" is recognised only so that its
// file names keep their drive letters; Unknown stands for an empty or unknown id.
enum class DriverId { Unknown, FB, Ora, PG, SQLite };

struct ServerTraits {
    DriverId id = DriverId::Unknown;
    // The id as connections and INI files write it ("FB", "Ora", "PG"; empty for Unknown).
    const char* driverId = "";
    // A driver for it is built into this program.
    bool available = false;
    // Statements run only inside a transaction started explicitly.
    bool explicitTransactionStart = false;
    // A failed statement leaves the transaction unusable until it is rolled back.
    bool errorAbortsTransaction = false;
    // A read may have an execution time-out (TimeOutOpen).
    bool timeoutOnOpen = true;
    // Executions are watched by the program's own watchdog (no server-side statement time-out),
    // and get the longer default time-out.
    bool watchdogTimeout = false;
    // UPDATE ... RETURNING answers the changed row.
    bool returning = false;
    // ... and names the row's values before the change (RETURNING OLD.c, NEW.c).
    bool returningOld = false;
    // INSERT ... VALUES (...), (...) writes several rows in one statement.
    bool multiRowValues = false;
    // EXECUTE BLOCK runs several statements in one execution, its inputs declared with the
    // columns' own types ("P TYPE OF COLUMN T.C = :P").
    bool executeBlock = false;
    // A text parameter compared with a column (LIKE, =) needs a type of its own:
    // CAST(:p AS VARCHAR(n)).
    bool castTextParams = false;
    // LIKE compares texts only: other columns are converted to text first.
    bool likeTextOnly = false;
    // The table of exactly one row a SELECT of expressions alone names ("" where the server
    // takes a SELECT without FROM).
    const char* oneRowTable = "";
    // Default TCP port.
    int defaultPort = 0;
    // The dialect the SQL translator writes for this server (its driver-id text).
    const char* dialect = "";
    // A database without a host is a local file opened by the embedded engine.
    bool embeddedWithoutHost = false;
    // Scripts may hold the command-line tool's own commands (SET ..., SHOW, QUIT), skipped.
    bool scriptToolCommands = false;
    // Tables are read from the schema named after the connecting user.
    bool userSchema = false;
    // "host:database" in a database name splits off the host (not so for drive letters).
    bool hostInDatabaseName = true;
    // A read that must change nothing runs in a savepoint of the default transaction switched to
    // read only ("SET TRANSACTION READ ONLY") and rolled back after the read; otherwise in the
    // driver's own read-only transaction beside the default one (Connection::beginReadOnly).
    bool readOnlyInSavepoint = false;
    // How the server reports a write refused by a read-only transaction: its error code
    // (SqlError::code(), 0 for none) or its SQLSTATE (empty for none).
    int readOnlyErrorCode = 0;
    const char* readOnlyErrorState = "";

    // A named text parameter written as this server needs it: ":name", or
    // "CAST(:name AS VARCHAR(length))" where castTextParams (length at least 1).
    QString textParam(const QString& name, int length) const;
};

// The description of a server.
const ServerTraits& serverTraits(DriverId id);
// The description of a driver id as written ("FB", "Ora", "PG", compared as written); the
// Unknown description for any other text.
const ServerTraits& serverTraits(const QString& driverId);
// The driver id text of a server ("FB", "Ora", "PG").
QString driverIdText(DriverId id);

} // namespace vz::sql
