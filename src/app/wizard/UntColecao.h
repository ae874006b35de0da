#pragma once
// Step 3 of the configuration wizard: the configuration's collections (material groups for a
// material configuration).
#include "UntSelecao.h"

namespace vz::app {

class TFmColecao : public TFmSelecao {
    Q_OBJECT
public:
    explicit TFmColecao(QWidget* parent = nullptr);

    TMemCarga& CDSColecao;

    void CarregaColecoes() { CarregaSelecao(); }
};

void RegisterUntColecao();

} // namespace vz::app
