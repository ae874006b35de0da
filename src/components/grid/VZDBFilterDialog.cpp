#include "components/grid/VZDBFilterDialog.h"

#include "components/grid/FmDBFilterDialog.h"
#include "components/grid/VZDBGrid.h"
#include "platform/data/DataSet.h"

#include <QScreen>
#include <QWidget>

namespace vz {

std::function<int(TFmDBFilterDialog&)> TVZDBFilterDialog::ModalRunner;

TVZDBFilterDialog::TVZDBFilterDialog(QObject* owner) : QObject(owner)
{
    setObjectName(QStringLiteral("VZFilterDialog"));
    FmFiltro = new TFmDBFilterDialog(nullptr);
}

TVZDBFilterDialog::~TVZDBFilterDialog()
{
    delete FmFiltro;
}

TVZDBGrid* TVZDBFilterDialog::DBGrid() const
{
    return static_cast<TVZDBGrid*>(FDBGrid.data());
}

void TVZDBFilterDialog::setDBGrid(TVZDBGrid* grid)
{
    FDBGrid = grid;
}

data::DataSet* TVZDBFilterDialog::DataSet() const
{
    TVZDBGrid* grid = DBGrid();
    return grid ? grid->DataSet() : nullptr;
}

bool TVZDBFilterDialog::Execute()
{
    if (!FmFiltro) FmFiltro = new TFmDBFilterDialog(nullptr);
    FmFiltro->oDBFilter = this;
    FmFiltro->setResult(QDialog::Rejected);
    if (ModalRunner) return ModalRunner(*FmFiltro) == QDialog::Accepted;
    // Centred on the screen of the grid.
    if (TVZDBGrid* grid = DBGrid()) {
        if (QWidget* w = grid->window()) {
            const QRect r = w->screen() ? w->screen()->availableGeometry() : QRect();
            if (r.isValid())
                FmFiltro->move(r.center() - QPoint(FmFiltro->width() / 2, FmFiltro->height() / 2));
        }
    }
    return FmFiltro->exec() == QDialog::Accepted;
}

void TVZDBFilterDialog::EmptyFilter()
{
    if (FmFiltro) {
        data::MemTable* t = FmFiltro->TbColunas();
        if (t->state() == data::DataSetState::dsEdit || t->state() == data::DataSetState::dsInsert)
            t->cancel();
        t->emptyDataSet();
        FmFiltro->ClearColumnItems();
    }
    if (data::DataSet* ds = DataSet()) {
        ds->disableControls();
        try {
            ds->setFiltered(false);
            ds->setFilter(QString());
        } catch (...) {
            ds->enableControls();
            throw;
        }
        ds->enableControls();
    }
    FColunas.clear();
    FCampos.clear();
}

} // namespace vz
