#pragma once
// Qt item model over any DataSet: one row per shown record (the pending row of an insert
// included), one column per visible field (or the fields named by setColumns). Text goes
// through the fields' formats and onGetText; edits go through Field::setText, putting the
// dataset in edit state on the row first. Filter, order, insert, delete and edit changes of the
// dataset (or of a clone sharing its rows) reach the view as row insertions, removals and
// data changes; a disabled-controls period ends in one reset.
#include "platform/data/DataSet.h"

#include <QAbstractTableModel>
#include <QStringList>

#include <vector>

namespace vz::ui {

class DataSetModel : public QAbstractTableModel, public vz::data::DataLink {
    Q_OBJECT
public:
    // Raw value of a cell (Value::toVariant), for sorting proxies and delegates.
    static constexpr int ValueRole = Qt::UserRole + 1;

    explicit DataSetModel(vz::data::DataSet* dataSet = nullptr, QObject* parent = nullptr);
    ~DataSetModel() override;

    vz::data::DataSet* dataSet() const { return m_ds; }
    void setDataSet(vz::data::DataSet* dataSet);

    // Field names shown as columns, in order; empty: every visible field.
    void setColumns(const QStringList& fieldNames);
    QStringList columns() const { return m_columnNames; }
    vz::data::Field* fieldAt(int column) const;
    int columnOf(const QString& fieldName) const; // -1 when not shown
    vz::data::Bookmark bookmarkAt(int row) const;
    // True while rows are being inserted or removed: a current-row move the view makes then is
    // its own adjustment, not a user's (the cursor is synced after the change).
    bool changingRows() const { return m_changingRows > 0; }

    // A column shown as a check box storing `checked` / `unchecked` (a click posts at once).
    void setCheckField(const QString& fieldName, const QString& checked = QStringLiteral("S"),
                       const QString& unchecked = QStringLiteral("N"));
    void setReadOnly(bool b) { m_readOnly = b; }
    bool readOnly() const { return m_readOnly; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    // Orders the dataset by the column's field (its IndexFieldNames), e.g. from a header click.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

signals:
    // The dataset's cursor may have moved (views follow it through DataSetViewBinder).
    void cursorChanged();
    // An edit was refused (conversion, validation, post); EAbort is silent.
    void errorOccurred(const QString& message);

private:
    void activeChanged(vz::data::DataSet&) override;
    void dataSetChanged(vz::data::DataSet&) override;
    void dataSetScrolled(vz::data::DataSet&, int) override;
    void editingChanged(vz::data::DataSet&) override;
    void rowInserted(vz::data::DataSet&, int row) override;
    void rowRemoved(vz::data::DataSet&, int row) override;
    void rowChanged(vz::data::DataSet&, int row) override;
    void layoutChanged(vz::data::DataSet&) override;
    void dataSetDestroyed(vz::data::DataSet&) override;

    void reload();
    void rebuildColumns();
    bool isCheckColumn(int column) const;

    vz::data::DataSet* m_ds = nullptr;
    QStringList m_columnNames;
    std::vector<int> m_fieldIndex;          // per column
    std::vector<vz::data::Bookmark> m_rows; // per row, mirrors the dataset's display rows
    struct CheckField {
        QString name;
        QString checked, unchecked;
    };
    std::vector<CheckField> m_checkFields;
    bool m_readOnly = false;
    int m_changingRows = 0;
};

} // namespace vz::ui
