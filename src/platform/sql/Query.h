#pragma once
// The platform's query: a dataset whose rows come from a SQL statement (all rows fetched at
// open), with named parameters, macros, array execution and a command time-out.
#include "Command.h"
#include "Database.h"
#include "Params.h"
#include "platform/data/DataSet.h"

#include <QStringList>
#include <functional>

namespace vz::sql {

// The statement's lines; text() joins them with CR LF and ends with a line break.
class SqlStrings {
public:
    void add(const QString& line);
    void clear();
    int count() const { return int(m_lines.size()); }
    const QString& operator[](int i) const { return m_lines.at(i); }
    QString text() const;
    void setText(const QString& text);
    const QStringList& lines() const { return m_lines; }

private:
    friend class Query;
    void changed();
    QStringList m_lines;
    mutable QString m_text; // text(), until the lines change
    mutable bool m_haveText = false;
    std::function<void()> m_onChange;
};

class Query : public data::DataSet {
public:
    Query();
    ~Query() override;

    Database* connection() const { return m_connection; }
    virtual void setConnection(Database* db);

    SqlStrings& sql() { return m_sql; }
    const SqlStrings& sql() const { return m_sql; }
    QString sqlText() const { return m_sql.text(); }
    void setSqlText(const QString& text) { m_sql.setText(text); }

    Params& params()
    {
        syncParams();
        return m_params;
    }
    Param& paramByName(const QString& name) { return params().byName(name); }
    Params& macros()
    {
        syncParams();
        return m_macros;
    }
    Param& macroByName(const QString& name) { return macros().byName(name); }

    // Resource options.
    bool paramCreate() const { return m_paramCreate; }
    void setParamCreate(bool b);
    bool macroCreate() const { return m_macroCreate; }
    void setMacroCreate(bool b);
    bool macroExpand() const { return m_macroExpand; }
    void setMacroExpand(bool b) { m_macroExpand = b; }
    bool escapeExpand() const { return m_escapeExpand; }
    void setEscapeExpand(bool b) { m_escapeExpand = b; }
    bool checkReadOnly() const { return m_checkReadOnly; }
    void setCheckReadOnly(bool b) { m_checkReadOnly = b; }
    // Format option: trailing blanks of fixed-length text are removed.
    bool strsTrim() const { return m_strsTrim; }
    void setStrsTrim(bool b) { m_strsTrim = b; }

    // Command execution time-out in milliseconds; 0 is none.
    int commandTimeout() const { return m_commandTimeout; }
    void setCommandTimeout(int ms) { m_commandTimeout = ms; }

    // Runs the statement (arraySize > 0: array execution of the parameters' first arraySize rows).
    void execSql(int arraySize = 0);
    // Rows affected by the last single execution (-1 after an array execution).
    qint64 rowsAffected() const { return m_command.rowsAffected(); }
    // Zero-based row at which the last array execution failed; -1 when it did not.
    int failedArrayRow() const { return m_command.failedArrayRow(); }
    void unprepare() { m_command.unprepare(); }
    // For a statement that only reads and is already prepared (it was opened before): sends it
    // with the parameters as they stand, so that the server runs it while the caller does other
    // work; the open() that follows takes its answer when nothing else went to the connection in
    // between and the parameters are the same (else it runs it again). Nothing happens where the
    // driver cannot, or the statement is not prepared or open.
    void sendAhead();

protected:
    void internalOpen() override;
    void internalClose() override;
    // Opens the cursor and loads the rows; subclasses may rewrite the statement first.
    virtual void openCursor();
    // The statement text that runs (subclasses return a rewritten form).
    virtual QString commandText();
    // The connection was destroyed while set here (it is already forgotten).
    virtual void connectionDestroyed() {}
    // Runs `text` through the command (used by execSql and openCursor).
    void runCommand(const QString& text, int arraySize);
    void loadRows(const QString& text);

private:
    void sqlChanged();
    // The parameters and macros of the text, read once after its lines changed (a text built line
    // by line is read once, not once per line).
    void syncParams()
    {
        if (m_paramsStale) readParams();
    }
    void readParams();
    // The text's reading by readParams() where it is the one `c` wants for `text` (else null).
    const ParsedSql* readAs(const QString& text, const Connection& c, const ParseOptions& o) const;
    ParseOptions parseOptions() const;
    QString expanded(const QString& text) const;

    Database* m_connection = nullptr;
    SqlStrings m_sql;
    Params m_params;
    Params m_macros;
    Command m_command;
    bool m_paramCreate = true;
    bool m_macroCreate = true;
    bool m_macroExpand = true;
    bool m_escapeExpand = true;
    bool m_checkReadOnly = true;
    bool m_strsTrim = true;
    bool m_paramsStale = false;
    struct {
        QString text; // set when `parsed` holds the driver's text too
        ParseOptions options;
        ParsedSql parsed;
    } m_read;
    int m_commandTimeout = 0;
};

} // namespace vz::sql
