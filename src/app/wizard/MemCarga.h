#pragma once
// An in-memory table filled in bulk: rows appended without events, the view built once at the end.
#include "platform/data/MemTable.h"

#include <vector>

namespace vz::app {

class TMemCarga : public data::MemTable {
public:
    using MemTable::MemTable;
    // Opens the table empty (created when it is closed); filter and order stay.
    void iniciaCarga(std::size_t previstas = 0)
    {
        if (!active()) createDataSet();
        else emptyDataSet();
        if (previstas > 0) reserveRows(previstas);
    }
    // One row, values in field order.
    void carrega(std::vector<Value>&& valores) { appendLoadedRow(std::move(valores)); }
    // Builds the view over the rows loaded (cursor on the first) and tells the controls.
    void concluiCarga()
    {
        finishLoading();
        refreshView();
        first();
    }
};

} // namespace vz::app
