#pragma once
// Shared pieces of the grid's exports: the frame every file export runs in, file names and the
// texts of the boxes.
#include "VZDBGrid.h"

#include <QString>

#include <functional>

namespace vz::grid_export {

// Title of every box of the exports and the import.
QString titulo();
// The name with `ext` (".doc") appended unless it already holds it (ignoring case).
QString comExtensao(const QString& nome, const QString& ext);

// Runs a file export of the grid's dataset: nothing without records; the save chooser (cancel:
// nothing); then, with the wait cursor and the dataset's controls off, `produz(dataSet, file)`
// (which walks the records itself); the record the user was on comes back, then the success box.
// A failure shows `falha` (error icon) or, when empty, the error's own text; the cursor and the
// controls always come back.
void exporta(TVZDBGrid* grid, const QString& filtro, const QString& falha,
             const std::function<void(data::DataSet& ds, const QString& arquivo)>& produz);

// The field's text as the records walk gives it (display text: the formats applied).
QString textoExibido(const data::Field* f);

} // namespace vz::grid_export
