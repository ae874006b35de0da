#pragma once
// Step 8 of the configuration wizard: the item variants the release would copy, with their ERP
// stock balance; sold-out and stock-blocked marks and delivery dates written the moment they change.
#include "MemCarga.h"
#include "UntPadrao.h"

#include <QDateTime>

class QAction;
class QLineEdit;
class QMenu;

namespace vz::app {

class TFmItensEsgotados : public TFmPadrao {
    Q_OBJECT
public:
    explicit TFmItensEsgotados(QWidget* parent = nullptr);
    ~TFmItensEsgotados() override;

    QLineEdit* EdtPesquisa = nullptr;
    QLineEdit* EdtMarca = nullptr;
    TVZDBGrid* VZDBGrid = nullptr;
    TMemCarga CDSPRODUTOS;
    QMenu* pmEsgotar = nullptr;
    QAction* EsgotarItem = nullptr;
    QAction* EsgotarItemCor = nullptr;
    QAction* AlterarDatadeEntrega1 = nullptr;
    QAction* AlterarDataDeEntregaTodos1 = nullptr;

    void FormShow(QObject* Sender);
    void CDSPRODUTOSAfterPost();
    bool CDSPRODUTOSFilterRecord(data::DataSet& ds) const;
    void CDSPRODUTOSIdRetiraChange();
    void EdtPesquisaChange();
    void EsgotarItemClick();
    void EsgotarItemCorClick();
    void AlterarDatadeEntrega1Click();
    void AlterarDataDeEntregaTodos1Click();

    // ValidaItens; the marks and dates are written when they change.
    bool ValidatePage() override;
    // The check of a sold-out step on "Avançar": at least one item not taken out (IdRetira "N").
    static bool ValidaItens(TFmPadrao& passo, data::DataSet& produtos);

    // The text of the date prompt as a date: empty (or the blank mask) is no date (valid, true);
    // anything else must be a calendar date written DD/MM/YYYY.
    static bool ConverteData(const QString& texto, QDateTime& data);

private:
    // Writes one mark of the current row (`tipo` 'E' sold out, 'B' blocked); a failure is shown
    // with its message and the list keeps the new mark (a later post tries again).
    void GravaMarca(QChar tipo);
    // Asks the date; false when cancelled or refused.
    bool PerguntaData(QDateTime& data);
    void Esgota(bool porCor);
    void AlteraData(bool todos);
    int Config() const;

    bool bCarregando = false;
};

void RegisterUntItEsgotados();

} // namespace vz::app
