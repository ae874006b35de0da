#include "PgStatement.h"

#include "platform/text/Win1252.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace vz::sql::postgres {

using namespace detail;

namespace {

// Windows-1252 byte -> UTF-16, built once from the text layer's codec.
const std::array<char16_t, 256>& win1252Table()
{
    static const std::array<char16_t, 256> table = [] {
        char bytes[256];
        for (int i = 0; i < 256; ++i) bytes[i] = char(i);
        const QString s = text::fromWin1252(bytes, 256);
        std::array<char16_t, 256> t{};
        for (int i = 0; i < 256; ++i) t[i] = s[i].unicode();
        return t;
    }();
    return table;
}

// Text into a row cell. When the cell already holds a string nobody else shares, its buffer is
// reused: no allocation per row when the caller reads rows one by one into the same vector.
inline void readText(Value& cell, const char* p, int len, const Codec& codec,
                     const std::array<char16_t, 256>& table)
{
    if (!codec.utf8 && cell.type() == ValueType::String) {
        // The cell is not a const object; stringRef() is only the read accessor.
        QString& s = const_cast<QString&>(cell.stringRef());
        if (s.isDetached()) {
            s.resize(len);
            char16_t* out = reinterpret_cast<char16_t*>(s.data());
            for (int i = 0; i < len; ++i) out[i] = table[static_cast<unsigned char>(p[i])];
            return;
        }
    }
    cell = Value(codec.decode(p, len));
}

bool identChar(char c)
{
    const unsigned char u = static_cast<unsigned char>(c);
    return std::isalnum(u) || u == '_' || u == '$' || u >= 0x80;
}

// Highest $n placeholder of a statement text, outside literals, quoted names and comments.
int placeholderCount(const QByteArray& sql)
{
    const char* s = sql.constData();
    const qsizetype n = sql.size();
    int highest = 0;
    qsizetype i = 0;
    while (i < n) {
        const char c = s[i];
        if (c == '\'') {
            // E'...' takes backslash escapes.
            const bool escapes =
                i > 0 && (s[i - 1] == 'E' || s[i - 1] == 'e') && (i < 2 || !identChar(s[i - 2]));
            ++i;
            while (i < n) {
                if (escapes && s[i] == '\\') i += 2;
                else if (s[i] == '\'' && i + 1 < n && s[i + 1] == '\'') i += 2;
                else if (s[i] == '\'') break;
                else ++i;
            }
            ++i;
        } else if (c == '"') {
            ++i;
            while (i < n && s[i] != '"') ++i;
            ++i;
        } else if (c == '-' && i + 1 < n && s[i + 1] == '-') {
            while (i < n && s[i] != '\n') ++i;
        } else if (c == '/' && i + 1 < n && s[i + 1] == '*') {
            int depth = 1;
            i += 2;
            while (i < n && depth > 0) {
                if (s[i] == '/' && i + 1 < n && s[i + 1] == '*') {
                    ++depth;
                    i += 2;
                } else if (s[i] == '*' && i + 1 < n && s[i + 1] == '/') {
                    --depth;
                    i += 2;
                } else {
                    ++i;
                }
            }
        } else if (c == '$' && !(i > 0 && identChar(s[i - 1]))) {
            qsizetype j = i + 1;
            if (j < n && std::isdigit(static_cast<unsigned char>(s[j]))) {
                int v = 0;
                for (; j < n && std::isdigit(static_cast<unsigned char>(s[j])); ++j)
                    v = std::min(v * 10 + (s[j] - '0'), 65535);
                highest = std::max(highest, v);
                i = j;
            } else {
                // A dollar-quoted string: $tag$ ... $tag$.
                while (j < n && s[j] != '$' && identChar(s[j])) ++j;
                if (j < n && s[j] == '$') {
                    const QByteArrayView tag(s + i, j - i + 1);
                    const qsizetype end = QByteArrayView(sql).indexOf(tag, j + 1);
                    i = end < 0 ? n : end + tag.size();
                } else {
                    i = j;
                }
            }
        } else {
            ++i;
        }
    }
    return highest;
}

// True unless the text begins with a keyword that cannot change parameter types of later
// statements (a query or a data change).
bool mayChangeTypes(const QByteArray& sql)
{
    qsizetype i = 0;
    const qsizetype n = sql.size();
    for (;;) {
        while (i < n && (std::isspace(static_cast<unsigned char>(sql[i])) || sql[i] == '(')) ++i;
        if (i + 1 < n && sql[i] == '-' && sql[i + 1] == '-') {
            while (i < n && sql[i] != '\n') ++i;
        } else if (i + 1 < n && sql[i] == '/' && sql[i + 1] == '*') {
            const qsizetype end = sql.indexOf("*/", i + 2);
            i = end < 0 ? n : end + 2;
        } else {
            break;
        }
    }
    qsizetype j = i;
    while (j < n && std::isalpha(static_cast<unsigned char>(sql[j]))) ++j;
    const QByteArray word = sql.mid(i, j - i).toUpper();
    return !(word == "SELECT" || word == "INSERT" || word == "UPDATE" || word == "DELETE" || word == "WITH" ||
             word == "VALUES");
}

} // namespace

PgStatement::PgStatement(std::shared_ptr<Session> session, QByteArray name, QByteArray text,
                         const PGresult* description)
    : m_session(std::move(session)), m_name(std::move(name)), m_text(std::move(text)),
      m_changesTypes(mayChangeTypes(m_text))
{
    const int n = PQnparams(description);
    std::vector<unsigned> types(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) types[std::size_t(i)] = PQparamtype(description, i);
    setParamTypes(types);
    describeColumns(description);
}

PgStatement::PgStatement(std::shared_ptr<Session> session, QByteArray text)
    : m_session(std::move(session)), m_text(std::move(text)), m_changesTypes(mayChangeTypes(m_text)),
      m_typed(false), m_described(false)
{
    const std::size_t n = std::size_t(placeholderCount(m_text));
    m_paramTypes.assign(n, 0);
    m_params.resize(n);
    m_untyped.resize(n);
    m_values.resize(n);
    m_lengths.resize(n);
    m_formats.resize(n);
}

PgStatement::~PgStatement()
{
    // An answer sent ahead is nobody's once its statement is gone (another may take its address).
    if (m_session->aheadOwner == this) m_session->aheadOwner = nullptr;
    m_result.reset();
    if (!m_name.isEmpty()) m_session->deallocate(m_name);
}

void PgStatement::describeColumns(const PGresult* res) const
{
    const int n = PQnfields(res);
    m_columns.clear();
    m_decode.clear();
    m_columns.reserve(n);
    m_decode.reserve(n);
    for (int i = 0; i < n; ++i) {
        const char* name = PQfname(res, i);
        const unsigned type = PQftype(res, i);
        m_columns.push_back(
            columnInfo(m_session->codec.decode(name, qsizetype(std::strlen(name))), type, PQfmod(res, i)));
        m_decode.push_back(decodeFor(type));
    }
    m_described = true;
}

void PgStatement::setParamTypes(const std::vector<unsigned>& types) const
{
    const std::size_t n = types.size();
    m_paramTypes = types;
    m_params.resize(n);
    m_untyped.resize(n);
    m_values.resize(n);
    m_lengths.resize(n);
    m_formats.resize(n);
    m_typed = true;
    // Values set before: converted now, as setParam() would have.
    for (std::size_t i = 0; i < n; ++i) {
        if (!m_untyped[i]) continue;
        const Value v = std::move(*m_untyped[i]);
        m_untyped[i].reset();
        encodeParam(m_paramTypes[i], v, int(i) + 1, m_session->codec, m_params[i]);
    }
}

void PgStatement::describeText() const
{
    Session& s = *m_session;
    const Result d = s.prepareAndDescribe(QByteArray(), m_text);
    const int n = PQnparams(d.get());
    std::vector<unsigned> types(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) types[std::size_t(i)] = PQparamtype(d.get(), i);
    s.rememberParamTypes(m_text, types);
    describeColumns(d.get());
    if (!m_typed) setParamTypes(types);
}

bool PgStatement::hasResultSet() const
{
    if (!m_described) describeText();
    return !m_columns.empty();
}

const std::vector<ColumnInfo>& PgStatement::columns() const
{
    if (!m_described) describeText();
    return m_columns;
}

std::vector<Oid> PgStatement::parseTypes() const
{
    std::vector<Oid> t(m_paramTypes.begin(), m_paramTypes.end());
    for (Oid& o : t)
        if (o == oid::Unknown) o = 0;
    return t;
}

void PgStatement::setParam(int index, const Value& value)
{
    if (index < 0 || index >= int(m_params.size()))
        throw SqlError(QStringLiteral("Parâmetro %1 inexistente: a instrução tem %2 parâmetro(s).")
                           .arg(index + 1)
                           .arg(m_params.size()));
    const std::size_t i = std::size_t(index);
    if (m_typed) encodeParam(m_paramTypes[i], value, index + 1, m_session->codec, m_params[i]);
    else m_untyped[i] = value; // converted when the server has given the types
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

void PgStatement::sendAhead()
{
    // Only reads whose columns and parameter types are known go ahead.
    if (!m_described || m_columns.empty() || !m_typed) return;
    Session& s = *m_session;
    closeCursor();
    s.ensureOpen();
    s.ensureTransaction();
    fillValues();
    const int n = int(m_params.size());
    int sent = 0;
    if (m_name.isEmpty()) {
        const std::vector<Oid> types = parseTypes();
        sent = PQsendQueryParams(s.conn, m_text.constData(), n, types.data(), m_values.data(),
                                 m_lengths.data(), m_formats.data(), 0);
    } else {
        sent = PQsendQueryPrepared(s.conn, m_name.constData(), n, m_values.data(), m_lengths.data(),
                                   m_formats.data(), 0);
    }
    if (!sent) return; // execute() runs it as usual
    s.aheadOwner = this;
    s.aheadPending = true;
    m_sentAhead.assign(std::size_t(n), std::nullopt);
    for (int i = 0; i < n; ++i)
        if (!m_params[i].isNull) m_sentAhead[std::size_t(i)] = m_params[i].data;
}

PGresult* PgStatement::runDeferred()
{
    Session& s = *m_session;
    const int n = int(m_params.size());
    if (!m_typed) {
        // The types the server gave this text before, else a description first.
        const std::vector<unsigned>* known = n == 0 ? nullptr : s.paramTypesOf(m_text);
        if (n == 0) setParamTypes({});
        else if (known && known->size() == std::size_t(n)) setParamTypes(*known);
        else describeText();
    }
    fillValues();
    const std::vector<Oid> types = parseTypes();
    if (m_runs == 0) {
        // Run once: the unnamed statement, parse to execution in one round trip.
        return PQexecParams(s.conn, m_text.constData(), n, types.data(), m_values.data(), m_lengths.data(),
                            m_formats.data(), 0);
    }
    // Executed again: prepared under a name from now on.
    const QByteArray name = "vz_" + QByteArray::number(++s.statementCounter);
    s.check(PQprepare(s.conn, name.constData(), m_text.constData(), n, types.data()), PGRES_COMMAND_OK);
    m_name = name;
    return PQexecPrepared(s.conn, m_name.constData(), n, m_values.data(), m_lengths.data(), m_formats.data(),
                          0);
}

void PgStatement::execute()
{
    Session& s = *m_session;
    closeCursor();
    m_rowsAffected = 0;
    const int n = int(m_params.size());
    // The answer sent ahead, when nothing else was sent since and the parameters are the same.
    Result ahead = s.aheadOwner == this ? s.takeAhead(this) : Result();
    if (ahead) {
        bool iguais = int(m_sentAhead.size()) == n;
        for (int i = 0; iguais && i < n; ++i) {
            const ParamSlot& p = m_params[i];
            const std::optional<QByteArray>& enviado = m_sentAhead[std::size_t(i)];
            iguais = p.isNull ? !enviado.has_value() : (enviado.has_value() && *enviado == p.data);
        }
        if (!iguais) ahead.reset();
    }
    m_sentAhead.clear();
    PGresult* r = ahead.release();
    if (!r) {
        s.ensureOpen();
        if (m_name.isEmpty()) {
            // A text not yet run on this session is described before a transaction is started
            // for it, so that its own errors (syntax, unknown table) leave no aborted transaction
            // behind, as a prepare did.
            if (!m_described && !s.paramTypesOf(m_text) && s.transactionStatus() == PQTRANS_IDLE)
                describeText();
            s.ensureTransaction();
            r = runDeferred();
        } else {
            s.ensureTransaction();
            fillValues();
            r = PQexecPrepared(s.conn, m_name.constData(), n, m_values.data(), m_lengths.data(),
                               m_formats.data(), 0);
        }
    }
    ++m_runs;
    const ExecStatusType st = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (st != PGRES_TUPLES_OK && st != PGRES_COMMAND_OK) {
        Result guard(r);
        s.raise(r);
    }
    if (m_changesTypes) s.knownParamTypes.clear();
    else if (m_name.isEmpty() && !s.paramTypesOf(m_text)) s.rememberParamTypes(m_text, m_paramTypes);
    m_rowsAffected = std::atoll(PQcmdTuples(r));
    if (st == PGRES_TUPLES_OK) {
        if (!m_described || PQnfields(r) != int(m_columns.size())) describeColumns(r);
        m_result.reset(r);
        m_rowCount = PQntuples(r);
    } else {
        if (!m_described) describeColumns(r); // no columns
        PQclear(r);
    }
}

bool PgStatement::fetch(std::vector<Value>& row)
{
    if (m_row >= m_rowCount) return false;
    row.resize(m_decode.size());
    return fetchInto(row.data());
}

bool PgStatement::fetchInto(Value* row)
{
    if (m_row >= m_rowCount) return false;
    const PGresult* r = m_result.get();
    const int n = int(m_decode.size());
    const Codec& codec = m_session->codec;
    const auto& table = win1252Table();
    for (int c = 0; c < n; ++c) {
        Value& cell = row[c];
        if (PQgetisnull(r, m_row, c)) cell = Value();
        else if (m_decode[c] == Decode::Text)
            readText(cell, PQgetvalue(r, m_row, c), PQgetlength(r, m_row, c), codec, table);
        else cell = decodeValue(m_decode[c], PQgetvalue(r, m_row, c), PQgetlength(r, m_row, c), codec);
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
