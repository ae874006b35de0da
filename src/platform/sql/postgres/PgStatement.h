#pragma once
// A statement: run once, it goes unnamed (parse, bind and execute in one round trip); run again,
// it is prepared under a name. A text the session has not described is described when its
// parameters or columns are first asked for; one without parameters may run without that (its
// columns then come with its rows), and so may a plain read with parameters (see readAtOnce).
// Parameters go as text (bytea as binary), typed as the server described them; results come back
// as text and are read straight from the PGresult into Values.
#include "PgSession.h"

#include <QVarLengthArray>

#include <cstdint>
#include <optional>

namespace vz::sql::postgres {

class PgStatement final : public Statement {
public:
    // `description` is the PQdescribePrepared result of `text`, or null when the text is to be
    // described when needed.
    PgStatement(std::shared_ptr<detail::Session> session, QByteArray text,
                std::shared_ptr<const PGresult> description, const detail::TextShape& shape);
    ~PgStatement() override;

    int paramCount() const override;
    void setParam(int index, const Value& value) override;
    void execute() override;
    void sendAhead() override;
    bool hasResultSet() const override { return !columns().empty(); }
    const std::vector<ColumnInfo>& columns() const override;
    bool fetch(std::vector<Value>& row) override;
    bool fetchInto(Value* row) override;
    qint64 rowsAffected() const override { return m_rowsAffected; }
    void closeCursor() override;

private:
    // What the server says of the text (the session's, or asked now): parameters and columns.
    void describe();
    void adopt(std::shared_ptr<const PGresult> description);
    void describeColumns(const PGresult* res);
    // m_values, m_lengths and m_formats from the parameters set.
    void fillValues();
    detail::Values values() const
    {
        return {int(m_params.size()), m_values.data(), m_lengths.data(), m_formats.data()};
    }
    // Prepares the text under a name of its own (before a second run).
    void prepareNamed();
    // Forgets the name when the server may have dropped it since it was prepared.
    void forgetDroppedName();
    // Sends the execution without waiting; false when libpq refused to send.
    bool send();
    // The text's parameter types as given to the server (unknown left to it).
    const std::vector<unsigned>& parseTypes();
    // A plain read not described yet, run for the first time: its values wait in m_early (never
    // a text without parameters).
    bool early() const { return !m_description && m_runs == 0 && m_shape.plainRead; }
    // Values set before the description, typed now (a value the type refuses raises).
    void takeEarly();
    // Runs the early read with its values in their own text form and the description in the same
    // round trip. Its answer stands where the server read each value as the described statement
    // sends it (readsAlike), and whenever it ran: it never runs twice. When the server refused a
    // value (nothing ran) what it began is undone and null is returned: the statement then runs as
    // any described one, refusing or converting as it does.
    PGresult* readAtOnce();
    // How an execution runs, decided once before anything is sent.
    enum class Plan : std::uint8_t {
        ReadAtOnce, // a plain read not described yet: described and run in one round trip
        Ahead,      // the answer sent ahead with these same parameters
        RunOnce,    // not described yet, without parameters: parsed and run in one round trip
        Unnamed,    // described, first run: parse, bind and execute
        Named,      // described, run before: prepared under a name of its own
    };
    Plan plan();
    // Whether the early values may go before their types are known (see readAtOnce).
    bool valuesGoEarly();
    // Takes the answer sent ahead when it was sent with the parameters now set.
    bool takeAnswerSentAhead();
    // Runs the described statement; the result, success or not.
    PGresult* runDescribed();

    std::shared_ptr<detail::Session> m_session;
    QByteArray m_name;
    quint64 m_nameGeneration = 0; // the session's preparedGeneration when m_name was prepared
    QByteArray m_text;
    std::shared_ptr<const PGresult> m_description;
    detail::TextShape m_shape; // the one scan of the text
    QVarLengthArray<Value, 4> m_early;
    bool m_columnsKnown = false; // described, or run without a description
    std::vector<unsigned> m_parseTypes;
    int m_runs = 0;
    // Statements mostly have a few parameters: their arrays stay inside the object.
    QVarLengthArray<unsigned, 8> m_paramTypes;
    QVarLengthArray<detail::ParamSlot, 4> m_params;
    QVarLengthArray<const char*, 8> m_values;
    QVarLengthArray<int, 8> m_lengths;
    QVarLengthArray<int, 8> m_formats;
    std::vector<ColumnInfo> m_columns;
    // The columns as the server named and typed them, to tell when a result no longer matches.
    struct ColumnSource {
        QByteArray name;
        unsigned type = 0;
        int typmod = -1;
    };
    QVarLengthArray<ColumnSource, 16> m_columnSource;
    // Whether the result's columns are those described (a schema changed since gives others).
    bool sameColumns(const PGresult* res) const;
    QVarLengthArray<detail::DecodeFn, 16> m_decode;
    detail::Result m_result;
    detail::Result m_ahead; // the answer sent ahead, taken by plan()
    int m_row = 0;
    int m_rowCount = 0;
    qint64 m_rowsAffected = 0;
    // The parameters as sent ahead (their text, or null), to tell whether execute() has the same.
    std::vector<std::optional<QByteArray>> m_sentAhead;
};

} // namespace vz::sql::postgres
