#pragma once
// The platform's table: a whole table opened by name; inserts, updates and deletes made through
// the dataset are written to the database at once (in the connection's open transaction).
#include "Query.h"

namespace vz::sql {

enum class CursorKind { Automatic, Default, Static, Dynamic, ForwardOnly };

class Table : public Query {
public:
    QString tableName() const { return m_tableName; }
    void setTableName(const QString& name);
    QString schemaName() const { return m_schemaName; }
    void setSchemaName(const QString& name) { m_schemaName = name; }

    // Fetch and format options the table component sets.
    bool liveWindowParanoic() const { return m_liveWindowParanoic; }
    void setLiveWindowParanoic(bool b) { m_liveWindowParanoic = b; }
    bool silentMode() const { return m_silentMode; }
    void setSilentMode(bool b) { m_silentMode = b; }
    CursorKind cursorKind() const { return m_cursorKind; }
    void setCursorKind(CursorKind k) { m_cursorKind = k; }

    // The SELECT the table opens with (for tests and diagnostics).
    QString selectText() const;

protected:
    void openCursor() override;
    void internalPost() override;
    void internalDelete() override;

private:
    QString qualifiedName() const;
    std::vector<int> whereFields() const;
    void runWrite(const QString& text, const std::vector<Value>& values);

    QString m_tableName;
    QString m_schemaName;
    bool m_liveWindowParanoic = false;
    bool m_silentMode = false;
    CursorKind m_cursorKind = CursorKind::Automatic;
};

} // namespace vz::sql
