#pragma once
// TVZDBFilterDialog: the filter dialog component every data grid owns. Execute opens the form
// "Filtrar dados"; a confirmation filters the grid's data set by the conditions written there,
// added to the filter the data set already had. Colunas and Campos tell the grid which titles
// carry the filter mark.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

namespace vz {

namespace data {
class DataSet;
}
class TVZDBGrid;
class TFmDBFilterDialog;

class TVZDBFilterDialog : public QObject {
    Q_OBJECT
public:
    // `owner`: the QObject parent (the grid).
    explicit TVZDBFilterDialog(QObject* owner = nullptr);
    ~TVZDBFilterDialog() override;

    // The grid whose data set is filtered and whose columns are offered; cleared when that grid
    // is destroyed.
    TVZDBGrid* DBGrid() const;
    void setDBGrid(TVZDBGrid* grid);

    // The complete filter text last applied by a confirmation that added conditions.
    QString Colunas() const { return FColunas; }
    void setColunas(const QString& v) { FColunas = v; }
    // "*" + field name + "*" per condition of the last confirmation.
    QStringList Campos() const { return FCampos; }
    void setCampos(const QStringList& v) { FCampos = v; }

    // Opens the form modally; true when it was confirmed.
    bool Execute();
    // Removes every condition and the data set's whole filter (its own earlier filter included).
    void EmptyFilter();

    // The form (owned by the component).
    TFmDBFilterDialog* Form() const { return FmFiltro; }
    // The data set of DBGrid (nullptr without grid or data set).
    data::DataSet* DataSet() const;

    // Runs the form instead of its modal loop when set (tests fill and confirm the form from
    // here without blocking); returns the form's result code.
    static std::function<int(TFmDBFilterDialog& form)> ModalRunner;

private:
    QPointer<QObject> FDBGrid;
    QString FColunas;
    QStringList FCampos;
    TFmDBFilterDialog* FmFiltro = nullptr;
};

} // namespace vz
