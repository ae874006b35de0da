#pragma once
// Step 9 of the configuration wizard: the configuration's final settings and the release of the
// load ("Confirmar"), run as one unit of work on the configuration database.
#include "UntPadrao.h"

#include <QDateTime>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace vz {
class TVZDateEdit;
}

namespace vz::app {

class TFmLiberacao : public TFmPadrao {
    Q_OBJECT
public:
    explicit TFmLiberacao(QWidget* parent = nullptr);
    ~TFmLiberacao() override;

    QGroupBox* gbFinais = nullptr; // "Configurações Finais"
    QCheckBox* DBCBBloqueio = nullptr;
    QCheckBox* DBCBDigPreco = nullptr;
    QCheckBox* DBCBDigColecao = nullptr;
    QCheckBox* cbPrazoMedio = nullptr;
    QGroupBox* gbValoresMinimos = nullptr;
    QLineEdit* DBEDVLRMINIMO = nullptr;
    QLineEdit* DBEDVLRMINIMOPED = nullptr;
    QLineEdit* DBEDQTDEMAXITEM = nullptr;
    QPlainTextEdit* mmOBSPedido = nullptr;
    QGroupBox* gbCadastroClientes = nullptr;
    QLineEdit* DBEDNRREFER = nullptr;
    QCheckBox* DBCBClieEmailObr = nullptr;
    QCheckBox* CBRecarregaClientes = nullptr;
    QCheckBox* DBCBIDRELESTOQUE = nullptr;
    QCheckBox* CbIDIMGPRODUTO = nullptr;
    TVZDateEdit* DTPLIBERACAO = nullptr;
    TVZDateEdit* DBEDDTVALIDADE = nullptr;
    QPushButton* BtnImgFundo = nullptr;
    TVZDateEdit* DTDEENTREGA = nullptr;
    TVZDateEdit* DTATEENTREGA = nullptr;
    QPushButton* btnConfirmar = nullptr;
    QLabel* LBProcesso = nullptr;
    QProgressBar* PBProcesso = nullptr;

    void FormShow(QObject* Sender);
    void btnConfirmarClick();
    void BtnImgFundoClick();
    void DTDEENTREGAExit();
    void DTATEENTREGAExit();
    // "Validar Prazo Médio do Cliente" as the configuration's conditions give it.
    void InitializePage() override;

    // The step of the last release that failed ("" after a successful one).
    QString EtapaFalha() const { return FEtapaFalha; }

private:
    // The builders of the constructor: the group boxes of "Configurações Finais" in their order,
    // the progress line under them, the links to the header record and the handlers.
    QWidget* CriaGrupoPedidos();
    QWidget* CriaGrupoValoresMinimos();
    QWidget* CriaGrupoQuantidade();
    QWidget* CriaGrupoObservacao();
    QWidget* CriaGrupoCadastroClientes();
    QWidget* CriaGrupoCarga();
    QWidget* CriaGrupoPeriodo();
    void CriaRodape();
    void LigaCampos();

    // The date typed in `e`: true with an invalid QDateTime for an empty edit; false (after a
    // message naming `nome`) when the text is not a date.
    bool LeData(TVZDateEdit* e, const QString& nome, QDateTime& data);
    QString FEtapaFalha;
};

void RegisterUntLiberacao();

} // namespace vz::app
