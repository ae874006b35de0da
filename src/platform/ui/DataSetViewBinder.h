#pragma once
// Keeps a QTableView's current row and its DataSetModel's dataset cursor in step, both ways:
// a click or key moving the view's current row moves the cursor (posting a pending edit, like
// the platform's grid); a cursor move in code (or a filter, order, insert or delete) moves the
// view's current row and scrolls it into sight.
#include <QObject>
#include <QPointer>

class QTableView;
class QModelIndex;

namespace vz::ui {

class DataSetModel;

class DataSetViewBinder : public QObject {
    Q_OBJECT
public:
    // The binder lives as long as the view (it is the view's child).
    DataSetViewBinder(QTableView* view, DataSetModel* model);

    // Moves the view's current row to the dataset's cursor now.
    void syncFromDataSet();

signals:
    // Moving the cursor was refused (a pending edit could not be posted).
    void errorOccurred(const QString& message);

private:
    void onCurrentChanged(const QModelIndex& current, const QModelIndex& previous);
    QPointer<QTableView> m_view;
    QPointer<DataSetModel> m_model;
    bool m_syncing = false;
};

// Sets `model` on `view` and binds them.
DataSetViewBinder* bindTableView(QTableView* view, DataSetModel* model);

} // namespace vz::ui
