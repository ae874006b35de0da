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
};

void RegisterUntCadConfigRep();

} // namespace vz::app
