#pragma once
// The order text-file import screen: lists the "*.txt" files of a folder, imports the ticked ones
// into the ERP of the chosen company (TImportaPedidoTXT) and moves each imported file into the
// folder's "Lidos" subfolder. A normal window centred on the main window, opened only by its
// registered class name.
#include "datamodule/PedidoTXT.h"

#include "components/grid/VZDBGrid.h"
#include "platform/data/MemTable.h"
#include "platform/ui/Form.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

namespace vz::app {

class TEmpresas;

class TfmPedTextos : public ui::TForm {
    Q_OBJECT
public:
    explicit TfmPedTextos(QWidget* parent = nullptr);
    ~TfmPedTextos() override;

    // True while the file list is being filled (the only time rows can be added).
    bool bCarrega = false;
    // The ERP companies, in the order of CBEmpresa (owned).
    QList<TEmpresas*> oLstEmpresas;

    // ---- components ------------------------------------------------------------------------------
    QGroupBox* GroupBox1 = nullptr;      // "Pasta dos Pedidos"
    QComboBox* DriveComboBox1 = nullptr; // roots of the file system
    QLineEdit* DLBPastaTxt = nullptr;    // the chosen folder
    QToolButton* btnPasta = nullptr;     // chooses the folder (dialog service)
    QGroupBox* GroupBox2 = nullptr;      // "Arquivos Txt de Pedidos"
    QComboBox* CBEmpresa = nullptr;
    TVZDBGrid* DBGPadrao = nullptr;
    QLabel* Label1 = nullptr; // "Processando os Arquivos Textos"
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* BtnFechar = nullptr;
    QPushButton* BtnCarregar = nullptr;
    QPushButton* BtnCarregarPed = nullptr;
    QPushButton* btnMarcar = nullptr;
    QPushButton* btnDesmarcar = nullptr;
    data::MemTable CDSArquivos;

    // The folder whose files are listed.
    QString Pasta() const { return DLBPastaTxt->text(); }
    void setPasta(const QString& pasta);

    // ---- handlers ------------------------------------------------------------------------------
    // Errors of the handlers reach the caller; the widgets' signals run them guarded.
    void FormCreate();
    void FormClose(QObject* Sender, ui::TCloseAction& Action);
    void BtnFecharClick();
    void BtnCarregarClick();
    void BtnCarregarPedClick();
    void btnMarcarClick();
    void btnDesmarcarClick();
    void CBEmpresaCloseUp(int index);
    void CDSArquivosBeforeInsert(data::DataSet& DataSet);
    void btnPastaClick();
    void DriveComboBox1Change(int index);

    // ---- operations ----------------------------------------------------------------------------
    // Imports one file; the text the list shows (ERP order number, "Inválido", "ERRO" or empty).
    // Messages for the user go through the dialog service.
    QString ImportOrderFile(const QString& pArquivo);
    // Names (without folder) of the files of pPasta matching the ';'-separated masks, ignoring
    // case, by name.
    static QStringList FindTextFiles(const QString& pPasta, const QString& pMascaras);
    // Moves an imported file into "Lidos" beside it (created when missing; a file of the same name
    // there is replaced). False, with a message shown, when it could not be moved.
    bool MoveParaLidos(const QString& pArquivoCompleto);
    void MarkAll(const QString& pFlag);
    void FillCompanies();
    void SelectCompany(int index);

protected:
    void showEvent(QShowEvent* e) override;

private:
    void CriaComponentes();
    void CriaCDSArquivos();
    void AtualizaBotoes();
    bool m_centrada = false;
    // What the last ImportOrderFile gave: whether its file moves into "Lidos".
    TResultadoTXT m_ultimoResultado;
};

// Registers TfmPedTextos in the screen registry (the program's start-up).
void RegisterUntPedTextos();

} // namespace vz::app
