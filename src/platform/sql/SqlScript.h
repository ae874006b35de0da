#pragma once
// SQL scripts: splitting a script into statements and running it on a connection.
//
// A script is a sequence of statements ended by a terminator, ";" unless isql's
// "SET TERM <new> <current>" changes it (triggers and procedures with inner ";").
// Terminators inside string literals, quoted identifiers, comments and PostgreSQL
// dollar-quoted bodies do not end a statement.
#include "Driver.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace vz::sql {

struct ScriptStatement {
    QString sql;  // the statement without its terminator, leading comments and blanks
    int line = 0; // 1-based line of the script where the statement text starts
};

// The statements of a script in order. Empty statements and SET TERM commands are dropped.
std::vector<ScriptStatement> parseScript(const QString& script);
// The same, text only.
QStringList splitScript(const QString& script);

// Runs every statement of the script with executeImmediate and commits at the end.
// - "COMMIT [WORK]" and "ROLLBACK [WORK]" statements commit or roll back the connection's
//   transaction;
// - a DDL statement (CREATE, ALTER, DROP, RECREATE, ...) is committed at once, as isql does,
//   so that later statements of the script can use what it created (Firebird needs this);
// - on Firebird, isql's own client commands (SET NAMES, SET SQL DIALECT, SET AUTODDL, ...)
//   are skipped.
// On an error the open transaction is rolled back and an SqlError is raised whose message
// names the statement's number, line and first line, followed by the server's message.
void runScript(Connection& connection, const QString& script);

// Reads a UTF-8 script file and runs it (runScript). A missing or unreadable file raises
// SqlError with a message naming the file.
void runScriptFile(Connection& connection, const QString& path);

} // namespace vz::sql
