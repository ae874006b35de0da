#pragma once
// Base forms of the wizard's step screens. TFmPadrao shows the header of the configuration being
// edited (the data module's VZQCadConfig, the company list VZQEmpresas); TFmPadraoGrid adds the
// selection grid DBGPadrao and prepares the header record for the chosen operation.
#include "UntPasso.h"
#include "components/grid/VZDBGrid.h"
#include "platform/data/MemTable.h"

#include <QString>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QVBoxLayout;

namespace vz::app {

class TFmPadrao : public TFmPasso {
    Q_OBJECT
public:
    explicit TFmPadrao(QWidget* parent = nullptr);
    ~TFmPadrao() override;

    QWidget* pnlConfig = nullptr;
    QGroupBox* gbConfig = nullptr; // "Dados da Configuração"
    QLineEdit* DBEdit1 = nullptr;  // CONF_CODIGO
    QLineEdit* DBEDDESCRICAO = nullptr;
    QLineEdit* DBDateEdit1 = nullptr; // CONF_DTULTALTER
    QComboBox* DBLCBNomeEmpresa = nullptr;
    QLineEdit* DBDateEdit2 = nullptr; // CONF_DTLIBERACAO
    QCheckBox* DBCheckBox1 = nullptr; // "Converte Itens", hidden
    QGroupBox* DBRGTipoItem = nullptr;
    QButtonGroup* rgTipoItem = nullptr;

    // Base show handler: description and company are editable on the representatives step only.
    void FormShow(QObject* Sender);
    // Enables or disables a header control; a disabled one stays so whatever the record's state.
    static void Habilita(QWidget* controle, bool habilitado);
    // Enables or disables the header controls the steps switch (code, description, company, both
    // dates, "Converte Itens", item type).
    void DesabilitaCabecalho();

    // The check of a step's grid on "Avançar": true when viewing; otherwise at least one row of
    // the dataset must pass `filtro` (read on a clone: the step's own filter and position stay).
    // Refused with "Favor selecionar pelo menos um" + `pNome` + " na grade", or with `semLinhas`
    // when given and the open dataset has no such row.
    bool ValidateStep(data::DataSet& pDataSet, const QString& pNome,
                      const QString& filtro = QStringLiteral("IDSELECIONADO = 'S'"),
                      const QString& semLinhas = QString());

    // Writes what was typed into the step's bound edits and not yet left; false when refused.
    bool GravaPendentes();

    // CONF_CODIGO of the header record; Null when there is none.
    static Value CodigoConfig();
    // The operation chosen on step 1.
    static bool Visualizando();
    static bool Alterando();

protected:
    // The layout under the header box.
    QVBoxLayout* Corpo() const { return FCorpo; }

private:
    QVBoxLayout* FCorpo = nullptr;
};

class TFmPadraoGrid : public TFmPadrao {
    Q_OBJECT
public:
    explicit TFmPadraoGrid(QWidget* parent = nullptr);

    TVZDBGrid* DBGPadrao = nullptr;

    // Puts the header record in the state the chosen operation needs (new, copy, change, view).
    void PrepareConfigRecord();

protected:
    // A selection dataset: the tick column IDSELECIONADO first, then the given fields.
    static void CriaSelecao(data::MemTable& ds, const QString& nome);
    // The tick column of the grid.
    void ColunaSelecao();
};

} // namespace vz::app
