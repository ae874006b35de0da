#pragma once
// Step 4 of the configuration wizard: the configuration's payment conditions and their interest
// rates.
#include "UntSelecao.h"

namespace vz::app {

class TFmCondicao : public TFmSelecao {
    Q_OBJECT
public:
    explicit TFmCondicao(QWidget* parent = nullptr);

    TMemCarga& CDSCondicao;

    void CarregaCondicoes() { CarregaSelecao(); }
};

void RegisterUntCondicao();

} // namespace vz::app
