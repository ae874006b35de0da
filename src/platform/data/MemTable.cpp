/*
 * Builds a field definition from the given name, type, size and required flag and appends it to
 * the table's definitions.
 */
#include "MemTable.h"

namespace vz::data {

FieldDef& MemTable::addFieldDef(const QString& name, FieldType type, int size, bool required)
{
    FieldDef def;
    def.name = name;
    def.dataType = type;
    def.size = size;
    def.required = required;
    fieldDefs().push_back(def);
    return fieldDefs().back();
}

} // namespace vz::data
