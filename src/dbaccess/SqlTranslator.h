#pragma once
// SQL dialect translator. Every statement of the program is written once, in Firebird SQL with a
// few pseudo-functions (UDF_..., LIST[ ], FIRST[ ], ...), and rewritten here for the server of the
// connection: "FB" (Firebird), "Ora" (Oracle) or "PG" (PostgreSQL).
#include <QString>
#include <QStringList>

#include <functional>

namespace vz::dbaccess {

// Non-LOB column names of a table in column order, for the Oracle expansion of "alias.*"
// (the query component runs the dictionary statement of ListTableColumnsSql()).
using ColumnLister = std::function<QStringList(const QString& table)>;

// Receives every translated statement, also on a cache hit (the statement log of a connection
// whose GravaLog is on and which has DadosGravaLog).
using StatementLogHook = std::function<void(const QString& translatedSql)>;

// Translates `statement` for `driverId` ("FB", "Ora", "PG"; compared as written).
// Every rewrite reads the statement's code only: quoted literals, quoted names and comments stay
// byte for byte (date literals and the tests against '' are rewritten as literals), and a call
// ends at its own closing parenthesis. The cost is linear in the text, also for malformed input.
// Throws:
//  - vz::Exception "Função não reconhecida.\r\n\r\n<name>\r\n\r\nImpossível continuar." when a
//    "UDF_" name is left after all rewrites;
//  - vz::EConvertError when the flag of HORA[ ] is not a Boolean text;
//  - whatever `lister` throws (the statement must then not run).
// A pure function: no state, no side effects.
QString TranslateSQL(const QString& statement, const QString& driverId, const ColumnLister& lister = {});

// The one-entry translation cache a query object holds: the text of its last successful
// translation and the result. A hit needs the very same text (exact compare, letter case and
// literals included) and the same driver.
class SqlTranslationCache {
public:
    // The translation of `statement` (from the cache when it matches), then the statement log
    // hook with it. A failed translation throws and leaves the cache as it was. The caller keeps
    // its own statement text: the result is what runs, never what is stored back.
    QString translate(const QString& statement, const QString& driverId, const ColumnLister& lister = {},
                      const StatementLogHook& statementLog = {});

    // True (and `translated` set) when `statement` for `driverId` is the remembered one.
    bool lookup(const QString& statement, const QString& driverId, QString& translated) const;

    const QString& sqlOriginal() const { return FSQLOriginal; } // text before translation
    const QString& sqlAnterior() const { return FSQLAnterior; } // its translation
    const QString& driverId() const { return m_driverId; }
    void clear();

private:
    QString FSQLOriginal;
    QString FSQLAnterior;
    QString m_driverId;
};

// --- Steps, public for the query component and the tests ----------------------------------------

// Oracle: tests against '' become IS NULL / IS NOT NULL (the SET part of an UPDATE stays as written).
QString ConvertEmptyStringTests(const QString& sql);
// Oracle: drops AS after ")" (a derived table's or an expression's alias), not inside CAST.
QString RemoveAliasAs(const QString& sql);
// Oracle: "alias.*" in DISTINCT / GROUP BY selects becomes the table's listed columns.
QString ExpandAliasStar(const QString& sql, const ColumnLister& lister);
// Date literals 'MM/DD/YYYY[ HH:NN:SS]' in the server's form, then DIFERENCAENTREDATAS
// (UDF_DAYSPAN, UDF_DAYSBETWEEN), UDF_WEEKDAY and VZ_BLOB (dbms_lob.substr).
QString ConvertDateLiterals(const QString& sql, const QString& driverId);

// The Oracle dictionary statement behind ColumnLister; the table name is bound to :TABELA.
QString ListTableColumnsSql();
// ".C1, A.C2, A.C3 " for alias A: the alias already written before ".*" completes the first column.
QString ListTableColumnsText(const QStringList& columns, const QString& alias);

} // namespace vz::dbaccess
