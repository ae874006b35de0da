/*
 * Keeps a SQL statement as a list of lines with a cached joined text, and runs it as a dataset.
 * Every change to the lines clears that cache and, through a callback set by the query, closes the
 * query, unprepares its command and marks parameters and macros stale. syncParams reads them again
 * only when they are next needed. When the connection is known and macros are off, that reading is
 * kept so the command can reuse it instead of parsing the same text again. execSql and openCursor
 * both expand macros and prepare the command against the connection and its generation before
 * running it. loadRows then builds fields from the result columns and fetches every row into the
 * store, either straight into it or through a column-to-field map.
 */
#include "Query.h"

#include <QVarLengthArray>

namespace vz::sql {

// --- SqlStrings --------------------------------------------------------------------------------
void SqlStrings::add(const QString& line)
{
    // A line with breaks becomes several lines, as the platform's string lists do.
    if (line.contains('\n') || line.contains('\r')) {
        // "\r\n" is replaced before a lone '\r' so that a CR LF pair becomes one break, not two:
        // "a\r\nb\rc" becomes "a\nb\nc", then the lines "a", "b" and "c".
        QString t = line;
        t.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace('\r', '\n');
        m_lines += t.split('\n');
    } else {
        m_lines += line;
    }
    changed();
}

void SqlStrings::clear()
{
    // Clearing an empty list is no change, so the callback does not fire and an open query stays
    // open.
    if (m_lines.isEmpty()) return;
    m_lines.clear();
    changed();
}

QString SqlStrings::text() const
{
    // The joined text is cached until changed() drops it.
    if (m_haveText) return m_text;
    QString out;
    if (!m_lines.isEmpty()) {
        qsizetype total = 0;
        // Two extra characters per line make room for each CR LF: the lines "ab" and "c" reserve
        // 2+2+1+2 = 7 characters for "ab\r\nc\r\n".
        for (const QString& l : m_lines) total += l.size() + 2;
        out.reserve(total);
        for (const QString& l : m_lines) {
            out += l;
            out += QLatin1String("\r\n");
        }
    }
    m_text = out;
    m_haveText = true;
    return out;
}

void SqlStrings::setText(const QString& text)
{
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace('\r', '\n');
    // One trailing break is dropped so that text() fed back gives the same lines: "a\r\nb\r\n"
    // becomes "a\nb", then ["a","b"], with no extra empty line.
    if (t.endsWith('\n')) t.chop(1);
    // An empty text gives no lines, while a text of a single break gives one empty line, because t
    // is empty but text is not.
    m_lines = t.isEmpty() && text.isEmpty() ? QStringList() : t.split('\n');
    changed();
}

void SqlStrings::changed()
{
    m_haveText = false;
    m_text.clear();
    if (m_onChange) m_onChange();
}

// --- Query ---------------------------------------------------------------------------------------
Query::Query()
{
    // Every change to the statement's lines reaches sqlChanged through this callback.
    m_sql.m_onChange = [this] { sqlChanged(); };
}

Query::~Query()
{
    // The destructor swallows any error from close() so that it never throws.
    try {
        close();
    } catch (...) {
    }
    // The listener is removed so the database keeps no callback that holds this destroyed query.
    if (m_connection) m_connection->removeDisconnectListener(this);
}

void Query::setConnection(Database* db)
{
    if (db == m_connection) return;
    // The open rows and the prepared command belong to the old connection, so both are dropped
    // before switching.
    if (active()) close();
    m_command.unprepare();
    if (m_connection) m_connection->removeDisconnectListener(this);
    m_connection = db;
    if (m_connection)
        m_connection->addDisconnectListener(this, [this](bool gone) {
            if (active()) close();
            m_command.unprepare();
            if (gone) {
                m_connection = nullptr;
                connectionDestroyed();
            }
        });
}

ParseOptions Query::parseOptions() const
{
    ParseOptions o;
    o.createParams = m_paramCreate;
    o.macros = m_macroCreate;
    return o;
}

void Query::sqlChanged()
{
    if (active()) close();
    m_command.unprepare();
    // Only a flag is set here; syncParams reads the text on its next use.
    m_paramsStale = true;
}

void Query::readParams()
{
    m_paramsStale = false;
    ParseOptions o = parseOptions();
    // Read as the command will read it where the connection is known and no macro can change the
    // text, so that a statement that runs as written is read once.
    const Connection* c = m_connection ? m_connection->connectionOrNull() : nullptr;
    // Native reading needs a live connection, and it needs macros off, because macro expansion can
    // change the text before it runs.
    o.nativeSql = c && !m_macroCreate;
    if (o.nativeSql) o.style = c->placeholderStyle();
    m_read.parsed = parseSql(m_sql.text(), o);
    // The text is stored only for a native reading, because readAs compares it with the text about
    // to run.
    m_read.text = o.nativeSql ? m_sql.text() : QString();
    m_read.options = o;
    if (m_paramCreate) m_params.rebuild(m_read.parsed.names);
    if (m_macroCreate) m_macros.rebuild(m_read.parsed.macros);
}

const ParsedSql* Query::readAs(const QString& text, const Connection& c, const ParseOptions& o) const
{
    const ParseOptions& r = m_read.options;
    // The stored reading is reused only when it was native and everything else matches: the same
    // placeholder style, the same createParams, no macros on either side, and identical text.
    // Otherwise null is returned and no reading is handed on.
    if (!r.nativeSql || r.style != c.placeholderStyle() || r.createParams != o.createParams || r.macros ||
        o.macros || m_read.text != text)
        return nullptr;
    return &m_read.parsed;
}

void Query::setParamCreate(bool b)
{
    // Any pending text is read under the old setting before the new one takes effect.
    syncParams(); // the text already given is read as it was given
    m_paramCreate = b;
}

void Query::setMacroCreate(bool b)
{
    syncParams();
    m_macroCreate = b;
}

QString Query::expanded(const QString& text) const
{
    // When expansion is off or there are no macros, the text is returned unchanged.
    if (!m_macroExpand || m_macros.count() == 0) return text;
    std::vector<std::pair<QString, QString>> values;
    for (int i = 0; i < m_macros.count(); ++i)
        values.emplace_back(m_macros.at(i).name(), m_macros.at(i).asString());
    return expandMacros(text, values);
}

QString Query::commandText()
{
    return m_sql.text();
}

void Query::runCommand(const QString& text, int arraySize)
{
    if (!m_connection) throw EDatabaseError(QStringLiteral("Consulta '%1' sem conexão").arg(name()));
    Connection& c = m_connection->connection();
    syncParams();
    ParseOptions o = parseOptions();
    // Macros are off here because the text has already been expanded by expanded().
    o.macros = false;
    const QString sql = expanded(text);
    // The stored reading goes along only when readAs finds that it matches this sql, connection
    // and options.
    m_command.prepare(&c, m_connection->generation(), sql, o, readAs(sql, c, o));
    m_command.execute(m_params, arraySize, m_commandTimeout);
}

void Query::sendAhead()
{
    // Nothing is sent without a connection, while the query is open, or before the command has
    // been prepared.
    if (!m_connection || active() || !m_command.prepared()) return;
    Connection* c = m_connection->connectionOrNull();
    if (!c) return;
    syncParams();
    m_command.sendAhead(c, m_connection->generation(), expanded(commandText()), m_params);
}

void Query::execSql(int arraySize)
{
    syncParams();
    // An array size larger than the parameters hold is cut to their size: asking for 10 with 4
    // rows gives 4. When the parameters hold no array rows (size 0), the request is left as it is.
    if (arraySize > m_params.arraySize() && m_params.arraySize() > 0) arraySize = m_params.arraySize();
    runCommand(commandText(), arraySize);
}

void Query::internalOpen()
{
    openCursor();
}

// All rows are fetched and the cursor is closed inside loadRows, so closing has nothing of its own
// to release.
void Query::internalClose() {}

void Query::openCursor()
{
    loadRows(commandText());
}

void Query::loadRows(const QString& text)
{
    if (!m_connection) throw EDatabaseError(QStringLiteral("Consulta '%1' sem conexão").arg(name()));
    Connection& c = m_connection->connection();
    syncParams();
    ParseOptions o = parseOptions();
    o.macros = false;
    const QString sql = expanded(text);
    m_command.prepare(&c, m_connection->generation(), sql, o, readAs(sql, c, o));
    Statement& st = m_command.open(m_params, m_commandTimeout);
    // A statement that returns no rows cannot fill a dataset, so it is refused.
    if (!st.hasResultSet()) {
        throw EDatabaseError(QStringLiteral("O comando não retornou um conjunto de registros"));
    }
    const std::vector<ColumnInfo>& cols = st.columns();
    static const std::vector<MapRule> kNoRules;
    // Map rules apply only when the connection owns them; otherwise a shared empty list is used.
    const std::vector<MapRule>& rules = m_connection->ownMapRules() ? m_connection->mapRules() : kNoRules;

    // Field definitions from the columns, after the map rules.
    std::vector<data::FieldDef> defs;
    QVarLengthArray<ValueMapping, 32> mappings;
    defs.reserve(cols.size());
    for (const ColumnInfo& ci : cols) {
        const DataType dt = mapDataType(ci, rules);
        data::FieldDef d;
        d.name = ci.name;
        d.dataType = fieldTypeFor(dt, ci.fixedLength);
        d.precision = ci.precision;
        d.scale = ci.scale;
        // The size depends on the type: text and variable bytes take the column size, BCD types
        // take the scale, and all other types keep the default.
        if (data::isStringType(d.dataType)) d.size = ci.size;
        else if (d.dataType == data::FieldType::ftBCD || d.dataType == data::FieldType::ftFMTBcd)
            d.size = ci.scale;
        else if (d.dataType == data::FieldType::ftVarBytes) d.size = ci.size;
        d.required = !ci.nullable;
        d.origin = ci.name;
        defs.push_back(d);
        mappings.push_back(valueMappingFor(ci.type, dt, ci.fixedLength, m_strsTrim));
    }

    // Column -> field position.
    QVarLengthArray<int, 32> target(qsizetype(cols.size()), -1);
    int width = 0;
    // With persistent fields, columns are matched to them by name. Every data field must then have
    // a column, compared without regard to case, or the open fails.
    if (hasPersistentFields()) {
        width = fieldCount();
        for (std::size_t i = 0; i < cols.size(); ++i)
            if (data::Field* f = findField(cols[i].name)) target[i] = f->index();
        for (int i = 0; i < fieldCount(); ++i) {
            data::Field* f = field(i);
            if (f->fieldKind() != data::FieldKind::fkData) continue;
            bool found = false;
            for (const ColumnInfo& ci : cols)
                if (ci.name.compare(f->fieldName(), Qt::CaseInsensitive) == 0) {
                    found = true;
                    break;
                }
            if (!found) {
                // The cursor is closed before throwing so that the statement is not left open.
                st.closeCursor();
                throw EDatabaseError(
                    QStringLiteral("%1: Campo '%2' não encontrado").arg(name(), f->fieldName()));
            }
        }
    } else {
        // Without persistent fields, one field is created per column, so column i goes to field i.
        fieldDefs() = std::move(defs);
        createFieldsFromDefs();
        width = fieldCount();
        for (std::size_t i = 0; i < cols.size(); ++i) target[i] = int(i);
    }

    // Rows can be fetched straight into the store only when the fields were made from the columns
    // and their counts agree.
    bool identity = !hasPersistentFields() && width == int(cols.size());
    // Only the mapped columns are visited per row.
    QVarLengthArray<std::pair<std::size_t, ValueMapping>, 32> mapped;
    for (qsizetype i = 0; i < mappings.size(); ++i)
        if (mappings[i] != ValueMapping::None) mapped.append({std::size_t(i), mappings[i]});

    if (identity) {
        // Columns and fields match one to one: rows are decoded straight into the store.
        for (Value* row = loadingRow(); st.fetchInto(row); row = loadingRow()) {
            for (const auto& [i, m] : mapped) applyValueMapping(m, row[i]);
            keepLoadedRow();
        }
    } else {
        // One row buffer and one of the fields' width for every row: the store takes the values.
        std::vector<Value> row;
        row.reserve(cols.size());
        std::vector<Value> rec(static_cast<std::size_t>(width));
        while (st.fetch(row)) {
            for (const auto& [i, m] : mapped)
                if (i < row.size()) applyValueMapping(m, row[i]);
            for (std::size_t i = 0; i < row.size(); ++i)
                if (target[i] >= 0) rec[std::size_t(target[i])] = std::move(row[i]);
            takeLoadedRow(rec);
        }
    }
    // The cursor is closed before finishLoading, so the statement holds nothing once all rows are
    // in the store.
    st.closeCursor();
    finishLoading();
}

} // namespace vz::sql
