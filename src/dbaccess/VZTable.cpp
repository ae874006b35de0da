/*
 * Binds the table to a TVZDatabase, in the user's schema when the server has user schemas and the
 * user name is not blank. The first cursor open drops a trailing " ASC" from the index fields,
 * flags those fields as key fields when no persistent field is one, and turns an automatic cursor
 * dynamic; FbCarregado keeps this to the first open.
 */
#include "VZTable.h"

namespace vz {

TVZCustomTable::TVZCustomTable()
{
    setLiveWindowParanoic(true);
    setSilentMode(true);
    setStrsTrim(false);
}

void TVZCustomTable::setDatabase(TVZDatabase* value)
{
    FDatabase = value;
    // Null only clears the pointer; the connection and schema stay as they were.
    if (!value) return;
    setConnection(value);
    setSchemaName(!value->User().trimmed().isEmpty() && value->server().userSchema ? value->User()
                                                                                   : QString());
}

void TVZCustomTable::Append()
{
    last();
    insert();
}

void TVZCustomTable::openCursor()
{
    const QString idx = indexFieldNames().trimmed();
    // "NOME ASC" (8 characters) keeps its first 4 and becomes "NOME".
    if (idx.size() > 4 && idx.toUpper().endsWith(QLatin1String(" ASC")))
        setIndexFieldNames(idx.left(idx.size() - 4));
    if (!FbCarregado) {
        const QString list = indexFieldNames();
        if (!list.trimmed().isEmpty() && hasPersistentFields()) {
            bool anyKey = false;
            for (int i = 0; i < fieldCount(); ++i)
                anyKey = anyKey || (field(i)->providerFlags() & data::pfInKey);
            if (!anyKey)
                for (const QString& name : list.split(';')) {
                    data::Field* f = fieldByName(name); // an unknown name raises here
                    f->setProviderFlags(f->providerFlags() | data::pfInKey);
                }
        }
        if (cursorKind() == sql::CursorKind::Automatic) setCursorKind(sql::CursorKind::Dynamic);
        FbCarregado = true;
    }
    sql::Table::openCursor();
}

} // namespace vz
