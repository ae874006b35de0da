/*
 * Two signal paths meet here: the model's cursorChanged and modelReset drive syncFromDataSet,
 * which copies the dataset's display row into the view's selection, and the view's currentChanged
 * drives onCurrentChanged, which moves the dataset to the clicked row. The m_syncing flag keeps
 * each path from feeding the other. After every user move a queued resync reads the cursor again,
 * so the view ends on the row the dataset actually holds.
 */
#include "DataSetViewBinder.h"

#include "DataSetModel.h"
#include "platform/text/Exceptions.h"

#include <QItemSelectionModel>
#include <QTableView>

namespace vz::ui {

DataSetViewBinder::DataSetViewBinder(QTableView* view, DataSetModel* model)
    : QObject(view), m_view(view), m_model(model)
{
    if (view->model() != model) view->setModel(model);
    connect(model, &DataSetModel::cursorChanged, this, &DataSetViewBinder::syncFromDataSet);
    connect(model, &QAbstractItemModel::modelReset, this, &DataSetViewBinder::syncFromDataSet);
    // Connected after setModel, because setModel gives the view a new selection model and a
    // connection to the old one would never fire.
    connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &DataSetViewBinder::onCurrentChanged);
    syncFromDataSet();
}

void DataSetViewBinder::syncFromDataSet()
{
    if (!m_view || !m_model || m_syncing) return;
    QItemSelectionModel* sel = m_view->selectionModel();
    if (!sel) return;
    vz::data::DataSet* ds = m_model->dataSet();
    const int row = ds ? ds->displayCurrentRow() : -1;
    // Set while the selection is changed, so the currentChanged it raises is not sent back into
    // the dataset.
    m_syncing = true;
    if (row < 0 || row >= m_model->rowCount()) {
        if (sel->currentIndex().isValid()) sel->clearCurrentIndex();
    } else if (sel->currentIndex().row() != row) {
        const int col = sel->currentIndex().isValid() ? sel->currentIndex().column() : 0;
        // The view's current column is kept and clamped into range: column 7 on a 5-column model
        // gives 4, and no current index gives column 0.
        const QModelIndex idx = m_model->index(row, std::max(0, std::min(col, m_model->columnCount() - 1)));
        sel->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        m_view->scrollTo(idx);
    }
    m_syncing = false;
}

void DataSetViewBinder::onCurrentChanged(const QModelIndex& current, const QModelIndex&)
{
    // Row inserts and deletes in progress move the current index by themselves, so those moves are
    // not treated as user moves.
    if (m_syncing || !m_model || !current.isValid() || m_model->changingRows()) return;
    vz::data::DataSet* ds = m_model->dataSet();
    if (!ds || !ds->active() || ds->displayCurrentRow() == current.row()) return;
    try {
        // An EAbort is dropped silently; any other Exception reports its message through
        // errorOccurred.
        ds->gotoDisplayRow(current.row());
    } catch (const EAbort&) {
    } catch (const Exception& e) {
        emit errorOccurred(e.message());
    }
    // The cursor may not be where the view is (refused move, row gone after a post).
    QMetaObject::invokeMethod(this, &DataSetViewBinder::syncFromDataSet, Qt::QueuedConnection);
}

DataSetViewBinder* bindTableView(QTableView* view, DataSetModel* model)
{
    // The binder is the view's QObject child, so the caller does not delete it.
    return new DataSetViewBinder(view, model);
}

} // namespace vz::ui
