#pragma once
// Table component: a whole table opened by name on a TVZDatabase, with live, ordered fetching.
#include "VZDatabase.h"
#include "platform/sql/Table.h"

namespace vz {

class TVZCustomTable : public sql::Table {
public:
    TVZCustomTable();

    TVZDatabase* Database() const { return FDatabase; }
    void setDatabase(TVZDatabase* value);
    // Moves to the last row and inserts the new row there.
    virtual void Append();
    bool Carregado() const { return FbCarregado; }

protected:
    void openCursor() override;
    void connectionDestroyed() override { FDatabase = nullptr; }

private:
    TVZDatabase* FDatabase = nullptr;
    bool FbCarregado = false;
};

class TVZTable : public TVZCustomTable {
public:
    void Append() override { TVZCustomTable::Append(); }
};

} // namespace vz
