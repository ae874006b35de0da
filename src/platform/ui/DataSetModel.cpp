/*
 * Presents a DataSet as a Qt table model. The dataset's visible display rows are captured as
 * bookmarks, and its fields are mapped to columns. The model is registered as a DataLink, so
 * dataset notifications become resets, single-row inserts and removals, or repaints. Cells are
 * read by bookmark and field index. Edits first move the dataset cursor to the row, then write
 * through the field, and report failures through errorOccurred. Check-box columns map a field's
 * text to a checked or unchecked state.
 */
#include "DataSetModel.h"

#include "platform/data/FieldText.h"

#include "platform/text/Exceptions.h"

namespace vz::ui {

using vz::data::Bookmark;
using vz::data::DataSet;
using vz::data::Field;

DataSetModel::DataSetModel(DataSet* dataSet, QObject* parent) : QAbstractTableModel(parent)
{
    // Registers the link and fills rows and columns even when it is constructed with a dataset.
    setDataSet(dataSet);
}

DataSetModel::~DataSetModel() = default;

void DataSetModel::setDataSet(DataSet* dataSet)
{
    // Passing the current dataset again does nothing; passing null detaches and empties the model.
    if (m_ds == dataSet) return;
    // The model unlinks from the old dataset before switching, so it stops receiving that
    // dataset's notifications.
    if (m_ds) m_ds->removeDataLink(this);
    m_ds = dataSet;
    if (m_ds) m_ds->addDataLink(this);
    reload();
}

void DataSetModel::setColumns(const QStringList& fieldNames)
{
    m_columnNames = fieldNames;
    reload();
}

void DataSetModel::setCheckField(const QString& fieldName, const QString& checked, const QString& unchecked)
{
    // Names match without regard to case. Updating an existing entry changes the stored strings
    // but emits no dataChanged, unlike adding a new one.
    for (CheckField& c : m_checkFields)
        if (c.name.compare(fieldName, Qt::CaseInsensitive) == 0) {
            c.checked = checked;
            c.unchecked = unchecked;
            return;
        }
    m_checkFields.push_back({fieldName, checked, unchecked});
    if (!m_fieldIndex.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

Field* DataSetModel::fieldAt(int column) const
{
    if (!m_ds || column < 0 || column >= int(m_fieldIndex.size())) return nullptr;
    const int fi = m_fieldIndex[std::size_t(column)];
    // A stored index past the current field count yields null rather than a stale field.
    return fi < m_ds->fieldCount() ? m_ds->field(fi) : nullptr;
}

int DataSetModel::columnOf(const QString& fieldName) const
{
    for (int c = 0; c < int(m_fieldIndex.size()); ++c) {
        const Field* f = fieldAt(c);
        if (f && f->fieldName().compare(fieldName, Qt::CaseInsensitive) == 0) return c;
    }
    return -1;
}

Bookmark DataSetModel::bookmarkAt(int row) const
{
    // An out-of-range row gives bookmark 0.
    return row >= 0 && row < int(m_rows.size()) ? m_rows[std::size_t(row)] : 0;
}

bool DataSetModel::isCheckColumn(int column) const
{
    const Field* f = fieldAt(column);
    if (!f) return false;
    for (const CheckField& c : m_checkFields)
        if (c.name.compare(f->fieldName(), Qt::CaseInsensitive) == 0) return true;
    return false;
}

void DataSetModel::rebuildColumns()
{
    m_fieldIndex.clear();
    if (!m_ds) return;
    // With no names set, every visible field is shown in dataset order. Names that match no field
    // are skipped, so there may be fewer columns than names.
    if (m_columnNames.isEmpty()) {
        for (int i = 0; i < m_ds->fieldCount(); ++i)
            if (m_ds->field(i)->visible()) m_fieldIndex.push_back(i);
        return;
    }
    for (const QString& n : m_columnNames) {
        const int i = m_ds->fieldIndex(n);
        if (i >= 0) m_fieldIndex.push_back(i);
    }
}

void DataSetModel::reload()
{
    // This is a full reset. Columns are rebuilt even when the dataset is inactive, but the rows
    // then stay empty.
    beginResetModel();
    rebuildColumns();
    m_rows.clear();
    if (m_ds && m_ds->active()) {
        const int n = m_ds->displayRowCount();
        m_rows.reserve(std::size_t(n));
        for (int r = 0; r < n; ++r) m_rows.push_back(m_ds->displayBookmark(r));
    }
    endResetModel();
    // After a reset, views must re-read the dataset's current row.
    emit cursorChanged();
}

int DataSetModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int DataSetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_fieldIndex.size());
}

QVariant DataSetModel::data(const QModelIndex& idx, int role) const
{
    if (!idx.isValid() || !m_ds || idx.row() >= int(m_rows.size()) ||
        idx.column() >= int(m_fieldIndex.size()))
        return QVariant();
    const Bookmark b = m_rows[std::size_t(idx.row())];
    const int fi = m_fieldIndex[std::size_t(idx.column())];
    switch (role) {
    case Qt::DisplayRole:
        // A check column shows no text; its state comes through CheckStateRole.
        if (isCheckColumn(idx.column())) return QVariant();
        return m_ds->textAt(b, fi, true);
    case Qt::EditRole: return m_ds->textAt(b, fi, false);
    case Qt::TextAlignmentRole: {
        const Field* f = fieldAt(idx.column());
        if (isCheckColumn(idx.column())) return QVariant(int(Qt::AlignCenter));
        return f ? QVariant(int(f->alignment())) : QVariant();
    }
    case Qt::CheckStateRole: {
        if (!isCheckColumn(idx.column())) return QVariant();
        const Field* f = fieldAt(idx.column());
        for (const CheckField& c : m_checkFields)
            if (c.name.compare(f->fieldName(), Qt::CaseInsensitive) == 0)
                return m_ds->textAt(b, fi, false) == c.checked ? Qt::Checked : Qt::Unchecked;
        return QVariant();
    }
    case ValueRole: return m_ds->valueAt(b, fi).toVariant();
    default: return QVariant();
    }
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        const Field* f = fieldAt(section);
        if (!f) return QVariant();
        if (role == Qt::DisplayRole) return f->displayLabel();
        if (role == Qt::TextAlignmentRole) return QVariant(int(f->alignment()));
        return QVariant();
    }
    if (role == Qt::DisplayRole && section >= 0 && section < int(m_rows.size())) {
        // The pending row of an insert is labelled "*", and the others are numbered from 1.
        if (m_rows[std::size_t(section)] == DataSet::kPendingRecord) return QStringLiteral("*");
        return QString::number(section + 1);
    }
    return QVariant();
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex& idx) const
{
    if (!idx.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const Field* field = fieldAt(idx.column());
    const bool writable = !m_readOnly && field && m_ds && m_ds->canModify() && !field->readOnly() &&
                          field->fieldKind() == vz::data::FieldKind::fkData;
    // A writable check column becomes user-checkable instead of editable.
    if (writable) f |= isCheckColumn(idx.column()) ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
    return f;
}

bool DataSetModel::setData(const QModelIndex& idx, const QVariant& value, int role)
{
    // Going through flags applies the same writability rules as the view.
    if (!idx.isValid() || !m_ds || !m_ds->active() ||
        !(flags(idx) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)))
        return false;
    const bool check = isCheckColumn(idx.column());
    // A check column accepts only CheckStateRole, and any other column only EditRole.
    if (check ? role != Qt::CheckStateRole : role != Qt::EditRole) return false;
    Field* field = fieldAt(idx.column());
    try {
        m_ds->gotoDisplayRow(idx.row());
        // If the dataset did not land on the requested row, nothing is written.
        if (m_ds->displayCurrentRow() != idx.row()) return false;
        m_ds->edit();
        if (check) {
            for (const CheckField& c : m_checkFields)
                if (c.name.compare(field->fieldName(), Qt::CaseInsensitive) == 0)
                    field->setAsString(value.toInt() == Qt::Checked ? c.checked : c.unchecked);
            // A click in a check column posts at once, while a text edit leaves the record in edit
            // state.
            m_ds->post();
        } else if (value.typeId() == QMetaType::QString || !value.isValid()) {
            // A refusal names the column by the title the user sees.
            QString title = headerData(idx.column(), Qt::Horizontal, Qt::DisplayRole).toString().trimmed();
            if (title.isEmpty()) title = field->displayLabel();
            // Strings, and invalid values used to clear a cell, go through text conversion; other
            // types set the value directly.
            vz::data::setFieldTextAs(*field, value.toString(), title);
        } else {
            field->setValue(Value::fromVariant(value));
        }
        return true;
    } catch (const EAbort&) {
        // EAbort fails without a message, while any other Exception reaches the view through
        // errorOccurred.
        return false;
    } catch (const Exception& e) {
        emit errorOccurred(e.message());
        return false;
    }
}

void DataSetModel::sort(int column, Qt::SortOrder order)
{
    const Field* f = fieldAt(column);
    // Blob fields cannot be ordered. A descending sort appends ":D" to the field name.
    if (!f || !m_ds || !m_ds->active() || vz::data::isBlobType(f->dataType())) return;
    try {
        m_ds->setIndexFieldNames(f->fieldName() +
                                 (order == Qt::DescendingOrder ? QStringLiteral(":D") : QString()));
    } catch (const EAbort&) {
    } catch (const Exception& e) {
        emit errorOccurred(e.message());
    }
}

// --- dataset notifications --------------------------------------------------------------------------------
void DataSetModel::activeChanged(DataSet&)
{
    reload();
}
void DataSetModel::dataSetChanged(DataSet&)
{
    reload();
}
void DataSetModel::layoutChanged(DataSet&)
{
    reload();
}

void DataSetModel::dataSetScrolled(DataSet&, int)
{
    emit cursorChanged();
}

void DataSetModel::editingChanged(DataSet&)
{
    const int row = m_ds ? m_ds->displayCurrentRow() : -1;
    // The current row's vertical header is refreshed, because its "*" label depends on the pending
    // record.
    if (row >= 0 && row < int(m_rows.size())) emit headerDataChanged(Qt::Vertical, row, row);
    emit cursorChanged();
}

void DataSetModel::rowInserted(DataSet& ds, int row)
{
    // The change is applied as one insert only when the new row count is exactly one more. For
    // example, with 5 rows, a dataset of 6 rows and row 5, the row is appended; otherwise the
    // model reloads.
    if (row < 0 || row > int(m_rows.size()) || int(m_rows.size()) + 1 != ds.displayRowCount()) {
        reload();
        return;
    }
    // The counter stays raised between begin and end, so changingRows() is true during the view's
    // own current-row adjustments.
    ++m_changingRows;
    beginInsertRows(QModelIndex(), row, row);
    m_rows.insert(m_rows.begin() + row, ds.displayBookmark(row));
    endInsertRows();
    --m_changingRows;
    emit cursorChanged();
}

void DataSetModel::rowRemoved(DataSet& ds, int row)
{
    // Removal follows the same rule: the dataset must now hold exactly one row fewer, or the model
    // reloads.
    if (row < 0 || row >= int(m_rows.size()) || int(m_rows.size()) - 1 != ds.displayRowCount()) {
        reload();
        return;
    }
    ++m_changingRows;
    beginRemoveRows(QModelIndex(), row, row);
    m_rows.erase(m_rows.begin() + row);
    endRemoveRows();
    --m_changingRows;
    emit cursorChanged();
}

void DataSetModel::rowChanged(DataSet&, int row)
{
    // Only the changed row's cells are repainted.
    if (row < 0 || row >= int(m_rows.size()) || m_fieldIndex.empty()) return;
    emit dataChanged(index(row, 0), index(row, int(m_fieldIndex.size()) - 1));
}

void DataSetModel::dataSetDestroyed(DataSet&)
{
    // The pointer is cleared before reload so that neither it nor rebuildColumns touches the dead
    // dataset.
    m_ds = nullptr;
    reload();
}

} // namespace vz::ui
