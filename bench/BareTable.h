#pragma once
// A bare Qt table model over rows kept as QVariants, for the baselines of the grid screens.
#include "BareDb.h"

#include <QAbstractTableModel>

namespace vzbench {

class RowsModel : public QAbstractTableModel {
public:
    explicit RowsModel(int columns) : m_columns(columns) {}
    Rows rows;
    void reset(Rows r)
    {
        beginResetModel();
        rows = std::move(r);
        endResetModel();
    }
    int rowCount(const QModelIndex& = {}) const override { return int(rows.size()); }
    int columnCount(const QModelIndex& = {}) const override { return m_columns; }
    QVariant data(const QModelIndex& i, int role) const override
    {
        if (role != Qt::DisplayRole) return {};
        return rows[std::size_t(i.row())][std::size_t(i.column())];
    }

private:
    int m_columns;
};

} // namespace vzbench
