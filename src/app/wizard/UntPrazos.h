#pragma once
// Step 6 of the configuration wizard: the configuration's delivery periods. The wizard makes a
// new form at every visit, so the saved periods are read again each time.
#include "MemCarga.h"
#include "UntPadrao.h"

namespace vz::app {

class TFmPrazos : public TFmPadraoGrid {
    Q_OBJECT
public:
    explicit TFmPrazos(QWidget* parent = nullptr);

    TMemCarga CDSPrazos;

    void FormShow(QObject* Sender);
    // At least one row ticked, then the ticked rows saved.
    bool ValidatePage() override;
    void CarregaPrazos();
};

void RegisterUntPrazos();

} // namespace vz::app
