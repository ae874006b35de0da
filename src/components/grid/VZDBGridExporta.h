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
// A write failure (`EInOutError`) is shown with its own text, naming the file and the cause.
// `aviso`, when not empty after `produz`, follows the success text.
void exporta(TVZDBGrid* grid, const QString& filtro, const QString& falha,
             const std::function<void(data::DataSet& ds, const QString& arquivo)>& produz,
             const QString* aviso = nullptr);

// The field's text as the records walk gives it (display text: the formats applied).
QString textoExibido(const data::Field* f);

// The screen's caption: the nearest form's; the grid's top window's title when on no form.
QString tituloTela(const QWidget* grid);

// A value of the text file format, which separates values by ";" and keeps a record on one line:
// "*13*" stands for CR LF, "*10*" for LF, "*013*" for a lone CR, "*59*" for ";" and "*42*" for a
// "*" that would otherwise be read as the start of one of these. `decodificaValorTXT` reads them
// back, left to right; any other "*" is itself.
QString codificaValorTXT(const QString& s);
QString decodificaValorTXT(const QString& s);

} // namespace vz::grid_export
