#pragma once
// Step 6 of the configuration wizard: the configuration's delivery periods. The wizard makes a
// new form at every visit, so the saved periods are read again each time.
#include "UntSelecao.h"

namespace vz::app {

class TFmPrazos : public TFmSelecao {
    Q_OBJECT
public:
    explicit TFmPrazos(QWidget* parent = nullptr);

    TMemCarga& CDSPrazos;

    void CarregaPrazos() { CarregaSelecao(); }
};

void RegisterUntPrazos();

} // namespace vz::app
