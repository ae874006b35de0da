#pragma once
// Steps 3, 4 and 6 of the configuration wizard: selection screens of one pattern, told apart by a
// table of differences. A grid of candidates read from the ERP (or, when viewing, from the
// configuration itself) with a tick column IDSELECIONADO that starts "S" for what the configuration
// has saved; on "Avançar" at least one row must be ticked and the ticked rows are saved.
#include "MemCarga.h"
#include "UntPadrao.h"

namespace vz::app {

// The rows of the table of differences.
enum TPassoSelecao { psColecao, psCondicao, psPrazos };

class TFmSelecao : public TFmPadraoGrid {
    Q_OBJECT
public:
    struct TDiferencas;

    TFmSelecao(TPassoSelecao passo, QWidget* parent);

    void FormShow(QObject* Sender);
    // Fills the step's dataset while it is closed: a revisited step keeps the user's ticks.
    void CarregaSelecao();
    bool ValidatePage() override;

protected:
    // The step's dataset, named as the table says.
    TMemCarga FSelecao;

private:
    const TDiferencas& m_dif;
};

} // namespace vz::app
