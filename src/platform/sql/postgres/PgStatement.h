#pragma once
// A named prepared statement: parameters go as text (bytea as binary), results come back as
// text and are read straight from the PGresult into Values.
#include "PgSession.h"

#include <optional>

namespace vz::sql::postgres {

class PgStatement final : public Statement {
public:
    // `description` is the PQdescribePrepared result of the statement called `name`.
    PgStatement(std::shared_ptr<detail::Session> session, QByteArray name, const PGresult* description);
    ~PgStatement() override;

    int paramCount() const override { return int(m_paramTypes.size()); }
    void setParam(int index, const Value& value) override;
    void execute() override;
    void sendAhead() override;
    bool hasResultSet() const override { return !m_columns.empty(); }
    const std::vector<ColumnInfo>& columns() const override { return m_columns; }
    bool fetch(std::vector<Value>& row) override;
    bool fetchInto(Value* row) override;
    qint64 rowsAffected() const override { return m_rowsAffected; }
    void closeCursor() override;

private:
    void describeColumns(const PGresult* res);
    // m_values, m_lengths and m_formats from the parameters set.
    void fillValues();

    std::shared_ptr<detail::Session> m_session;
    QByteArray m_name;
    std::vector<unsigned> m_paramTypes;
    std::vector<detail::ParamSlot> m_params;
    std::vector<const char*> m_values;
    std::vector<int> m_lengths;
    std::vector<int> m_formats;
    std::vector<ColumnInfo> m_columns;
    std::vector<detail::Decode> m_decode;
    detail::Result m_result;
    int m_row = 0;
    int m_rowCount = 0;
    qint64 m_rowsAffected = 0;
    // The parameters as sent ahead (their text, or null), to tell whether execute() has the same.
    std::vector<std::optional<QByteArray>> m_sentAhead;
};

} // namespace vz::sql::postgres
