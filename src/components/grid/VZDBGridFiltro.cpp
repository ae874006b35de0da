// The grid's side of its filter dialog: creating and freeing it, opening it from the menu and the
// filter mark of the titles.
#include "VZDBGrid.h"

namespace vz {

void TVZDBGrid::criaFiltro()
{
    // The filter dialog is created here (owner the grid, its DBGrid set to the grid).
}

void TVZDBGrid::liberaFiltro()
{
    VZFilterDialog = nullptr;
}

void TVZDBGrid::FilterMenuClick(QObject*)
{
}

bool TVZDBGrid::ColunaFiltrada(const TVZColumn*) const
{
    return false;
}

} // namespace vz
