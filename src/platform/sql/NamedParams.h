#pragma once
// Named parameters (":NAME") and macros ("&NAME", "!NAME") in SQL text. The scanner skips
// string literals, quoted identifiers and comments; the same name may repeat.
#include "Driver.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace vz::sql {

struct ParsedSql {
    QString nativeSql;       // placeholders in the driver's style
    QStringList occurrences; // parameter name per placeholder, in order (upper-cased)
    QStringList names;       // unique parameter names in order of first appearance (as written)
    QStringList macros;      // unique macro names (when macros were recognised)
};

struct ParseOptions {
    PlaceholderStyle style = PlaceholderStyle::QuestionMark;
    bool createParams = true; // false: ":X" is left as written
    bool macros = false;      // recognise "&NAME" and "!NAME"
    bool nativeSql = true;    // false: only the names are wanted (no text, no occurrences)
};

// Where the statement's code starts: the index of its first character that is neither an ASCII blank nor
// part of a comment ("--" to the end of the line, "/* */"), from `from` on; sql.size() when none.
// What a statement is, is read from there: a leading comment never changes it.
qsizetype codeStart(const QString& sql, qsizetype from = 0);

// Statements that define PSQL bodies (triggers, procedures, EXECUTE BLOCK) keep ":X" as written in
// the body; the input parameter list of an EXECUTE BLOCK ("EXECUTE BLOCK (P INTEGER = :P) AS ...")
// takes named parameters.
bool isPsqlDefinition(const QString& sql);

ParsedSql parseSql(const QString& sql, const ParseOptions& options = {});

// Replaces macros by their values (macro name -> raw text); unknown macros stay as written.
QString expandMacros(const QString& sql, const std::vector<std::pair<QString, QString>>& values);

} // namespace vz::sql
