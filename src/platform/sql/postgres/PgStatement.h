#pragma once
// A PostgreSQL statement: parameters go as text (bytea as binary), results come back as text and
// are read straight from the PGresult into Values. Prepared under a name from the start
// (PgConnection::prepare), or deferred: each execution runs the text as the unnamed statement in
// one round trip until the statement is executed again, when it is prepared under a name.
#include "PgSession.h"

#include <optional>

namespace vz::sql::postgres {

class PgStatement final : public Statement {
public:
    // `description` is the PQdescribePrepared result of the statement called `name`, prepared
    // from `text`.
    PgStatement(std::shared_ptr<detail::Session> session, QByteArray name, QByteArray text,
                const PGresult* description);
    // Deferred: nothing is sent yet; `text` is in the connection's encoding.
    PgStatement(std::shared_ptr<detail::Session> session, QByteArray text);
    ~PgStatement() override;

    int paramCount() const override { return int(m_params.size()); }
    void setParam(int index, const Value& value) override;
    void execute() override;
    void sendAhead() override;
    bool hasResultSet() const override;
    const std::vector<ColumnInfo>& columns() const override;
    bool fetch(std::vector<Value>& row) override;
    bool fetchInto(Value* row) override;
    qint64 rowsAffected() const override { return m_rowsAffected; }
    void closeCursor() override;

private:
    void describeColumns(const PGresult* res) const;
    void setParamTypes(const std::vector<unsigned>& types) const;
    // m_values, m_lengths and m_formats from the parameters set.
    void fillValues();
    // Deferred statements: the parameter types and columns from a description of the text (one
    // round trip, the unnamed statement); parameters set before are converted then.
    void describeText() const;
    // Types for Parse: those the server inferred, unknown left for it to infer again.
    std::vector<Oid> parseTypes() const;
    PGresult* runDeferred();

    std::shared_ptr<detail::Session> m_session;
    QByteArray m_name; // empty while deferred
    QByteArray m_text;
    bool m_changesTypes = false;     // DDL or SET: parameter types learnt before may be stale after it
    mutable bool m_typed = true;     // m_paramTypes are the server's
    mutable bool m_described = true; // m_columns are known
    int m_runs = 0;
    mutable std::vector<unsigned> m_paramTypes;
    mutable std::vector<detail::ParamSlot> m_params;
    // Values set before the types were known (deferred statements), converted once they are.
    mutable std::vector<std::optional<Value>> m_untyped;
    mutable std::vector<const char*> m_values;
    mutable std::vector<int> m_lengths;
    mutable std::vector<int> m_formats;
    mutable std::vector<ColumnInfo> m_columns;
    mutable std::vector<detail::Decode> m_decode;
    detail::Result m_result;
    int m_row = 0;
    int m_rowCount = 0;
    qint64 m_rowsAffected = 0;
    // The parameters as sent ahead (their text, or null), to tell whether execute() has the same.
    std::vector<std::optional<QByteArray>> m_sentAhead;
};

} // namespace vz::sql::postgres
