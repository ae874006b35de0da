#pragma once
// The quantity-band editor: the bands shared by every configuration, written all at once.
#include "components/grid/VZDBGrid.h"
#include "datamodule/UntDMConfig.h"
#include "platform/data/MemTable.h"

#include <QDialog>

class QPushButton;

namespace vz::app {

class TFmCadFaixas : public QDialog {
    Q_OBJECT
public:
    explicit TFmCadFaixas(QWidget* parent = nullptr);
    ~TFmCadFaixas() override;

    static constexpr const char* Titulo = "Cadastro de Faixas";

    TVZDBGrid* VZDBGrid = nullptr;
    data::MemTable CDSFaixas;
    QPushButton* btnConfirmar = nullptr;
    QPushButton* btnExcluir = nullptr;
    QPushButton* btnFechar = nullptr;
    // mrOk after "Gravar", else 0.
    int ModalResultConfirmar = 0;

    // Copies the data module's bands as last read.
    void FormShow();
    void CDSFaixasNewRecord();
    void btnConfirmarClick();
    void btnExcluirClick();
    void btnFecharClick();

    // Fits the three columns into the grid at the dialog's fixed size, with room for the
    // indicator and the vertical scroll bar, so that no horizontal scroll bar is needed.
    void AjustaColunas();

protected:
    void showEvent(QShowEvent* e) override;

private:
    // The rows in NRFAIXA order; a row left blank (both quantities empty) is none.
    QList<TDMConfig::TFaixa> Linhas();
    // Refuses, naming the band, bands that would lose or double a quantity: a maximum not above
    // zero, a minimum below zero or above its maximum, two bands sharing a quantity, no band at
    // all; the band's cell then gets the focus. `excluida`: a band about to be deleted.
    bool ValidaFaixas(int excluida = -1);
    void FocaFaixa(int nr, const QString& campo);
};

} // namespace vz::app
