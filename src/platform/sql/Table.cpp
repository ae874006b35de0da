/*
 * Opens a named table as SELECT * with an optional ORDER BY built from indexFieldNames. Posts and
 * deletes made through the dataset are written at once as parameterized INSERT, UPDATE or DELETE
 * before the base Query updates its own state. Table, schema and field names are spliced into the
 * SQL text, so each is first checked against a plain-identifier pattern.
 */
#include "Table.h"

#include <QRegularExpression>

namespace vz::sql {

namespace {
bool isPlainName(const QString& s)
{
    // Compiled once: a letter or underscore, then letters, digits, underscores or dollar signs, so
    // "ITEM_1" passes while "a.b" or "my table" does not.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*$"));
    return re.match(s).hasMatch();
}
} // namespace

void Table::setTableName(const QString& name)
{
    if (name == m_tableName) return;
    // An open dataset is closed before the name changes, so its rows never stand for another
    // table.
    if (active()) close();
    m_tableName = name;
}

QString Table::qualifiedName() const
{
    // Checked on every call, so a bad name raises EDatabaseError before any SQL is built; the
    // schema is checked only when set, and schema "S" with table "T" gives "S.T".
    if (!isPlainName(m_tableName))
        throw EDatabaseError(QStringLiteral("Nome de tabela inválido: '%1'").arg(m_tableName));
    if (m_schemaName.isEmpty()) return m_tableName;
    if (!isPlainName(m_schemaName))
        throw EDatabaseError(QStringLiteral("Nome de esquema inválido: '%1'").arg(m_schemaName));
    return m_schemaName + '.' + m_tableName;
}

QString Table::selectText() const
{
    QString text = QStringLiteral("SELECT * FROM ") + qualifiedName();
    const QString idx = indexFieldNames().trimmed();
    if (!idx.isEmpty()) {
        QStringList order;
        // Parts are split on ";" and trimmed, and a trailing ":D" in any case means descending:
        // "NOME; DATA:d" gives "ORDER BY NOME, DATA DESC".
        for (const QString& part : idx.split(';', Qt::SkipEmptyParts)) {
            QString f = part.trimmed();
            bool desc = false;
            if (f.endsWith(QLatin1String(":D"), Qt::CaseInsensitive)) {
                f.chop(2);
                desc = true;
            }
            if (!isPlainName(f))
                throw EDatabaseError(QStringLiteral("Campo de índice inválido: '%1'").arg(f));
            order << (desc ? f + " DESC" : f);
        }
        text += QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", "));
    }
    return text;
}

void Table::openCursor()
{
    loadRows(selectText());
}

std::vector<int> Table::whereFields() const
{
    // Data fields flagged pfInKey locate the row; only when there are none are the data fields
    // flagged pfInWhere used, blobs left out. Non-data fields never take part.
    std::vector<int> keys;
    for (int i = 0; i < fieldCount(); ++i)
        if (field(i)->fieldKind() == data::FieldKind::fkData && (field(i)->providerFlags() & data::pfInKey))
            keys.push_back(i);
    if (!keys.empty()) return keys;
    for (int i = 0; i < fieldCount(); ++i) {
        const data::Field* f = field(i);
        if (f->fieldKind() == data::FieldKind::fkData && (f->providerFlags() & data::pfInWhere) &&
            !data::isBlobType(f->dataType()))
            keys.push_back(i);
    }
    return keys;
}

void Table::runWrite(const QString& text, const std::vector<Value>& values)
{
    Database* db = connection();
    if (!db) throw EDatabaseError(QStringLiteral("Tabela '%1' sem conexão").arg(m_tableName));
    Connection& c = db->connection();
    Command cmd;
    Params ps;
    // Parameters are named P0, P1, ... in the order of values, matching the ":P<n>" markers that
    // callers number by values.size() as they push each value.
    for (std::size_t i = 0; i < values.size(); ++i) ps.add(QStringLiteral("P%1").arg(i)).setValue(values[i]);
    cmd.prepare(&c, db->generation(), text, ParseOptions{});
    cmd.execute(ps, 0, commandTimeout());
}

void Table::internalPost()
{
    const std::vector<Value>& buf = editBuffer();
    std::vector<Value> values;
    if (isInserting()) {
        QStringList cols, marks;
        for (int i = 0; i < fieldCount(); ++i) {
            const data::Field* f = field(i);
            if (f->fieldKind() != data::FieldKind::fkData || !(f->providerFlags() & data::pfInUpdate))
                continue;
            cols << f->fieldName();
            marks << QStringLiteral(":P%1").arg(values.size());
            values.push_back(buf[std::size_t(i)]);
        }
        runWrite(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                     .arg(qualifiedName(), cols.join(", "), marks.join(", ")),
                 values);
    } else {
        QStringList sets, where;
        for (int i = 0; i < fieldCount(); ++i) {
            const data::Field* f = field(i);
            if (f->fieldKind() != data::FieldKind::fkData || !(f->providerFlags() & data::pfInUpdate))
                continue;
            sets << QStringLiteral("%1 = :P%2").arg(f->fieldName()).arg(values.size());
            values.push_back(buf[std::size_t(i)]);
        }
        // WHERE markers continue the numbering after the SET ones and use the values the row had
        // when read. A null old value becomes IS NULL with no parameter, since "= NULL" never
        // matches. Two set fields and key ID give "SET A = :P0, B = :P1 WHERE ID = :P2".
        for (int i : whereFields()) {
            const Value old = oldFieldValue(i);
            if (old.isNull()) where << field(i)->fieldName() + QStringLiteral(" IS NULL");
            else {
                where << QStringLiteral("%1 = :P%2").arg(field(i)->fieldName()).arg(values.size());
                values.push_back(old);
            }
        }
        // With no updatable field no UPDATE is sent, yet the base post still runs.
        if (!sets.isEmpty())
            runWrite(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                         .arg(qualifiedName(), sets.join(", "), where.join(" AND ")),
                     values);
    }
    // Reached only after the write succeeded; a failing write throws first and the base post is
    // skipped.
    Query::internalPost();
}

void Table::internalDelete()
{
    std::vector<Value> values;
    QStringList where;
    for (int i : whereFields()) {
        // Delete locates the row by its current field values, not the old ones that update uses.
        const Value v = fieldValue(i);
        if (v.isNull()) where << field(i)->fieldName() + QStringLiteral(" IS NULL");
        else {
            where << QStringLiteral("%1 = :P%2").arg(field(i)->fieldName()).arg(values.size());
            values.push_back(v);
        }
    }
    runWrite(QStringLiteral("DELETE FROM %1 WHERE %2").arg(qualifiedName(), where.join(" AND ")), values);
    Query::internalDelete();
}

} // namespace vz::sql
