#include "PgStatement.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace vz::sql::postgres {

using namespace detail;

namespace {

// The most parameters libpq sends with one statement.
constexpr int kMaxParams = 65535;

} // namespace

PgStatement::PgStatement(std::shared_ptr<Session> session, QByteArray text,
                         std::shared_ptr<const PGresult> description, const TextShape& shape)
    : m_session(std::move(session)), m_text(std::move(text)), m_shape(shape)
{
    if (description) adopt(std::move(description));
}

void PgStatement::adopt(std::shared_ptr<const PGresult> description)
{
    m_description = std::move(description);
    const PGresult* d = m_description.get();
    const int n = PQnparams(d);
    m_paramTypes.resize(n);
    for (int i = 0; i < n; ++i) m_paramTypes[i] = PQparamtype(d, i);
    m_parseTypes.clear();
    m_params.clear();
    m_params.resize(n);
    m_values.resize(n);
    m_lengths.resize(n);
    m_formats.resize(n);
    describeColumns(d);
    m_columnsKnown = true;
}

void PgStatement::describe()
{
    if (m_description) return;
    std::shared_ptr<const PGresult> d = m_session->description(m_text);
    adopt(d ? std::move(d) : m_session->describeText(m_text, m_shape));
}

int PgStatement::paramCount() const
{
    // Described on demand; the object is never const itself (statements are handed out mutable).
    if (m_shape.mayHaveParams && !m_description) {
        if (early()) return m_shape.params;
        const_cast<PgStatement*>(this)->describe();
    }
    return int(m_paramTypes.size());
}

const std::vector<ColumnInfo>& PgStatement::columns() const
{
    if (!m_columnsKnown) const_cast<PgStatement*>(this)->describe();
    return m_columns;
}

PgStatement::~PgStatement()
{
    // An answer sent ahead is nobody's once its statement is gone (another may take its address).
    m_session->disown(this);
    m_result.reset();
    if (!m_name.isEmpty() && m_nameGeneration == m_session->preparedGenerationNow())
        m_session->deallocate(m_name);
}

void PgStatement::describeColumns(const PGresult* res)
{
    const int n = PQnfields(res);
    m_columns.clear();
    m_decode.clear();
    m_columnSource.clear();
    m_columns.reserve(n);
    m_decode.reserve(n);
    for (int i = 0; i < n; ++i) {
        const char* name = PQfname(res, i);
        const unsigned type = PQftype(res, i);
        const qsizetype length = qsizetype(std::strlen(name));
        m_columns.push_back(columnInfo(m_session->codec().decode(name, length), type, PQfmod(res, i)));
        m_decode.push_back(decoderFor(decodeFor(type)));
        m_columnSource.push_back({QByteArray(name, length), type, PQfmod(res, i)});
    }
}

bool PgStatement::sameColumns(const PGresult* res) const
{
    const int n = PQnfields(res);
    if (n != int(m_columnSource.size())) return false;
    for (int i = 0; i < n; ++i) {
        const ColumnSource& c = m_columnSource[i];
        if (PQftype(res, i) != c.type || PQfmod(res, i) != c.typmod ||
            std::strcmp(PQfname(res, i), c.name.constData()) != 0)
            return false;
    }
    return true;
}

void PgStatement::setParam(int index, const Value& value)
{
    if (early() && index >= 0 && index < m_shape.params) {
        m_early.resize(m_shape.params);
        m_early[index] = value;
        return;
    }
    if (m_shape.mayHaveParams) describe();
    takeEarly();
    if (index < 0 || index >= int(m_params.size()))
        throw SqlError(QStringLiteral("Parâmetro %1 inexistente: a instrução tem %2 parâmetro(s).")
                           .arg(index + 1)
                           .arg(m_params.size()));
    encodeParam(m_paramTypes[index], value, index + 1, m_session->codec(), m_params[index]);
}

void PgStatement::takeEarly()
{
    if (m_early.empty()) return;
    const QVarLengthArray<Value, 4> early = std::move(m_early);
    m_early.clear();
    const int n = std::min(int(early.size()), int(m_params.size()));
    for (int i = 0; i < n; ++i)
        encodeParam(m_paramTypes[i], early[i], i + 1, m_session->codec(), m_params[i]);
}

bool PgStatement::valuesGoEarly()
{
    Session& s = *m_session;
    s.ensureOpen();
    const PGTransactionStatusType status = s.transactionStatus();
    if (status != PQTRANS_IDLE && status != PQTRANS_INTRANS) return false;
    const int n = m_shape.params;
    if (n > kMaxParams) return false; // libpq sends no more: the server says what it makes of the text
    m_early.resize(n);
    // Only values every type reads alike go before their types are known: the read then runs
    // once, as the described statement runs it, or is refused before it runs.
    for (int i = 0; i < n; ++i)
        if (!readAlikeByEveryType(m_early[i])) return false;
    return true;
}

PGresult* PgStatement::readAtOnce()
{
    Session& s = *m_session;
    const int n = m_shape.params;
    m_params.resize(n);
    try {
        for (int i = 0; i < n; ++i) encodeParam(0, m_early[i], i + 1, s.codec(), m_params[i]);
    } catch (const SqlError&) {
        return nullptr;
    }
    m_values.resize(n);
    m_lengths.resize(n);
    m_formats.resize(n);
    fillValues();
    Session::ReadAtOnce read = s.readAtOnce(m_text, values());
    const QVarLengthArray<ParamSlot, 4> sent = std::move(m_params);
    std::shared_ptr<const PGresult> d(read.description.release(), PQclear);
    if (s.readBefore(m_text)) s.keep(m_text, d); // a plain read changes no types
    adopt(std::move(d));

    // Whether the server read each value as the described statement sends it.
    bool alike = int(m_params.size()) == n;
    for (int i = 0; alike && i < n; ++i) {
        try {
            encodeParam(m_paramTypes[i], m_early[i], i + 1, s.codec(), m_params[i]);
        } catch (const SqlError&) {
            alike = false;
            break;
        }
        alike = readsAlike(m_paramTypes[i], m_early[i], sent[i], m_params[i]);
    }
    Result r = std::move(read.execution);
    const ExecStatusType st = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
    if (alike) {
        // Its answer (or error) is the described statement's.
        m_early.clear();
        return r.release();
    }
    const char* state = r ? PQresultErrorField(r.get(), PG_DIAG_SQLSTATE) : nullptr;
    // Ran (no value the server may read otherwise goes early, so this does not happen): it is not
    // run again.
    if (st == PGRES_TUPLES_OK || st == PGRES_COMMAND_OK) {
        m_early.clear();
        return r.release();
    }
    if (!s.good() || (state && std::strcmp(state, "57014") == 0)) return r.release();
    // Read otherwise than the described statement reads it: the server refused the value, so
    // nothing ran. What the read began is undone and the statement runs as any described one,
    // refusing or converting as it does.
    s.undoReadAtOnce(read.began);
    return nullptr;
}

void PgStatement::forgetDroppedName()
{
    if (!m_name.isEmpty() && m_nameGeneration != m_session->preparedGenerationNow()) m_name.clear();
}

void PgStatement::fillValues()
{
    const int n = int(m_params.size());
    for (int i = 0; i < n; ++i) {
        const ParamSlot& p = m_params[i];
        m_values[i] = p.isNull ? nullptr : p.data.constData();
        m_lengths[i] = int(p.data.size());
        m_formats[i] = p.binary ? 1 : 0;
    }
}

const std::vector<unsigned>& PgStatement::parseTypes()
{
    if (m_parseTypes.size() != std::size_t(m_paramTypes.size())) {
        m_parseTypes.assign(m_paramTypes.begin(), m_paramTypes.end());
        for (unsigned& t : m_parseTypes)
            if (t == oid::Unknown) t = 0;
    }
    return m_parseTypes;
}

void PgStatement::prepareNamed()
{
    Session& s = *m_session;
    const QByteArray name = s.newStatementName();
    s.prepareNamed(name, m_text, parseTypes());
    m_name = name;
    m_nameGeneration = s.preparedGenerationNow();
}

bool PgStatement::send()
{
    Session& s = *m_session;
    return m_name.isEmpty() ? s.sendText(m_text, parseTypes(), values()) : s.sendNamed(m_name, values());
}

void PgStatement::sendAhead()
{
    if (!m_columnsKnown || m_columns.empty()) return; // only reads go ahead
    Session& s = *m_session;
    closeCursor();
    takeEarly();
    forgetDroppedName();
    if (m_name.isEmpty() && m_runs > 0) prepareNamed();
    s.ensureOpen();
    s.ensureTransaction();
    fillValues();
    if (!send()) return; // execute() runs it as usual
    const int n = int(m_params.size());
    s.sentAhead(this);
    m_sentAhead.assign(std::size_t(n), std::nullopt);
    for (int i = 0; i < n; ++i)
        if (!m_params[i].isNull) m_sentAhead[std::size_t(i)] = m_params[i].data;
}

PgStatement::Plan PgStatement::plan()
{
    if (early() && valuesGoEarly()) return Plan::ReadAtOnce;
    if (m_shape.mayHaveParams) describe(); // parameters are typed by the server before they are sent
    takeEarly();
    if (takeAnswerSentAhead()) return Plan::Ahead;
    if (!m_description && m_runs == 0) return Plan::RunOnce;
    return m_runs > 0 ? Plan::Named : Plan::Unnamed;
}

bool PgStatement::takeAnswerSentAhead()
{
    Session& s = *m_session;
    m_ahead = s.holdsAheadOf(this) ? s.takeAhead(this) : Result();
    const int n = int(m_params.size());
    if (m_ahead) {
        // Only when nothing else was sent since and the parameters are the same.
        bool same = int(m_sentAhead.size()) == n;
        for (int i = 0; same && i < n; ++i) {
            const ParamSlot& p = m_params[i];
            const std::optional<QByteArray>& sent = m_sentAhead[std::size_t(i)];
            same = p.isNull ? !sent.has_value() : (sent.has_value() && *sent == p.data);
        }
        if (!same) m_ahead.reset();
    }
    m_sentAhead.clear();
    return bool(m_ahead);
}

PGresult* PgStatement::runDescribed()
{
    Session& s = *m_session;
    forgetDroppedName();
    if (m_name.isEmpty() && m_runs > 0) prepareNamed();
    s.ensureOpen();
    s.ensureTransaction();
    fillValues();
    return (m_name.isEmpty() ? s.execText(m_text, parseTypes(), values()) : s.execNamed(m_name, values()))
        .release();
}

void PgStatement::execute()
{
    Session& s = *m_session;
    closeCursor();
    m_rowsAffected = 0;
    PGresult* r = nullptr;
    switch (plan()) {
    case Plan::ReadAtOnce:
        r = readAtOnce();
        if (!r) {
            // Refused by the server (nothing ran) or not sent: as any described statement, which
            // refuses or converts its values itself.
            describe();
            takeEarly();
            r = runDescribed();
        }
        break;
    case Plan::Ahead: r = m_ahead.release(); break;
    case Plan::RunOnce: r = s.runOnce(m_text).release(); break;
    case Plan::Unnamed:
    case Plan::Named: r = runDescribed(); break;
    }
    ++m_runs;
    const ExecStatusType st = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (st != PGRES_TUPLES_OK && st != PGRES_COMMAND_OK) {
        Result guard(r);
        // What the server said of the text may be what failed: the next prepare asks again.
        s.forget(m_text);
        const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
        if (state && std::strcmp(state, "26000") == 0) {
            s.preparedDropped(); // the server no longer has it: prepared again next time
        } else if (state && std::strcmp(state, "0A000") == 0 && !m_name.isEmpty()) {
            // "cached plan must not change result type": a schema change; prepared again.
            s.deallocate(m_name);
            m_name.clear();
        }
        s.raise(r);
    }
    if (m_shape.changesTypes) s.typesChanged();
    if (m_shape.dropsPrepared) s.preparedDropped();
    m_rowsAffected = std::atoll(PQcmdTuples(r));
    if (!m_columnsKnown || (st == PGRES_TUPLES_OK && !sameColumns(r))) {
        // Columns other than those described (a schema changed since): the result's own, and the
        // session's description of the text goes.
        if (m_columnsKnown) s.forget(m_text);
        describeColumns(r);
        m_columnsKnown = true;
    }
    if (st == PGRES_TUPLES_OK) {
        m_result.reset(r);
        m_rowCount = PQntuples(r);
    } else {
        PQclear(r);
    }
}

bool PgStatement::fetch(std::vector<Value>& row)
{
    if (m_row >= m_rowCount) return false;
    row.resize(std::size_t(m_decode.size()));
    return fetchInto(row.data());
}

bool PgStatement::fetchInto(Value* row)
{
    if (m_row >= m_rowCount) return false;
    const PGresult* r = m_result.get();
    const int n = int(m_decode.size());
    const Codec& codec = m_session->codec();
    for (int c = 0; c < n; ++c) {
        // Only an empty value may be NULL (its length is 0): one call less for every other cell.
        const int len = PQgetlength(r, m_row, c);
        if (len == 0 && PQgetisnull(r, m_row, c)) row[c].assign(ValueType::Null, 0);
        else m_decode[c](PQgetvalue(r, m_row, c), len, codec, row[c]);
    }
    ++m_row;
    return true;
}

void PgStatement::closeCursor()
{
    m_result.reset();
    m_row = 0;
    m_rowCount = 0;
}

} // namespace vz::sql::postgres
