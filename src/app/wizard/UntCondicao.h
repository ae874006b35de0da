#pragma once
// Step 4 of the configuration wizard: the configuration's payment conditions and their interest
// rates.
#include "MemCarga.h"
#include "UntPadrao.h"

namespace vz::app {

class TFmCondicao : public TFmPadraoGrid {
    Q_OBJECT
public:
    explicit TFmCondicao(QWidget* parent = nullptr);

    TMemCarga CDSCondicao;

    void FormShow(QObject* Sender);
    // At least one row ticked, then the ticked rows saved.
    bool ValidatePage() override;
    void CarregaCondicoes();
};

void RegisterUntCondicao();

} // namespace vz::app
