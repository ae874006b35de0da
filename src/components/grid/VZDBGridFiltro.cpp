// The grid's side of its filter dialog: creating and freeing it, opening it from the menu and the
// filter mark of the titles.
#include "VZDBGrid.h"

#include "VZDBFilterDialog.h"

namespace vz {

void TVZDBGrid::criaFiltro()
{
    VZFilterDialog = new TVZDBFilterDialog(this);
    VZFilterDialog->setDBGrid(this);
}

void TVZDBGrid::liberaFiltro()
{
    delete VZFilterDialog;
    VZFilterDialog = nullptr;
}

void TVZDBGrid::FilterMenuClick(QObject*)
{
    if (VZFilterDialog) VZFilterDialog->Execute();
}

bool TVZDBGrid::ColunaFiltrada(const TVZColumn* column) const
{
    if (!column || !FFiltrar || !VZFilterDialog || !FDataSet || !FDataSet->filtered()) return false;
    const QString colunas = VZFilterDialog->Colunas();
    if (colunas.isEmpty() || !FDataSet->filter().contains(colunas)) return false;
    const QString field = column->FieldName();
    if (field.isEmpty() || !colunas.contains(field)) return false;
    return VZFilterDialog->Campos().contains(QLatin1Char('*') + field + QLatin1Char('*'),
                                             Qt::CaseInsensitive);
}

} // namespace vz
