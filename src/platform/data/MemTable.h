#pragma once
// The in-memory table (client dataset / memory table): a DataSet whose rows are created in
// code or copied from another dataset, with field definitions declared up front.
#include "DataSet.h"

namespace vz::data {

class MemTable : public DataSet {
public:
    MemTable() = default;
    explicit MemTable(const QString& name) { setName(name); }

    // Adds a field definition (call createDataSet afterwards). The reference stays valid until
    // the next definition is added.
    FieldDef& addFieldDef(const QString& name, FieldType type, int size = 0, bool required = false);

    // Copies the structure and the rows of `source` (a query result, another table) and opens.
    void loadFrom(DataSet& source) { copyFrom(source, true); }

    // Change log of the client dataset: kept as a flag only (nothing is ever applied back).
    bool logChanges() const { return m_logChanges; }
    void setLogChanges(bool b) { m_logChanges = b; }
    void mergeChangeLog() {}

private:
    bool m_logChanges = true;
};

} // namespace vz::data
