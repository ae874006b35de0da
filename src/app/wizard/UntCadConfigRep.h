#pragma once
// Step 2 of the configuration wizard: the configuration's header and its representatives.
#include "MemCarga.h"
#include "UntPadrao.h"

namespace vz::app {

class TFmCadConfigRep : public TFmPadraoGrid {
    Q_OBJECT
public:
    explicit TFmCadConfigRep(QWidget* parent = nullptr);

    TMemCarga CDSRepres;

    void FormShow(QObject* Sender);
    void CarregaRepresentantes();
    void DBLCBNomeEmpresaCloseUp();

    // The header and at least one active representative ticked, then both saved; the save makes a
    // new configuration a changed one.
    bool ValidatePage() override;
    // Description, company and item type of the header record are given.
    bool CheckConfigHeader();

private:
    // Every ticked representative, in the grid's order, is active in the configuration database.
    bool RepresentantesAtivos();
};

void RegisterUntCadConfigRep();

} // namespace vz::app
