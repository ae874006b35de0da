#pragma once
// Step 3 of the configuration wizard: the configuration's collections (material groups for a
// material configuration).
#include "MemCarga.h"
#include "UntPadrao.h"

namespace vz::app {

class TFmColecao : public TFmPadraoGrid {
    Q_OBJECT
public:
    explicit TFmColecao(QWidget* parent = nullptr);

    TMemCarga CDSColecao;

    void FormShow(QObject* Sender);
    // At least one row ticked, then the ticked rows saved.
    bool ValidatePage() override;
    void CarregaColecoes();
};

void RegisterUntColecao();

} // namespace vz::app
