#pragma once
// The order screen: lists the orders the representatives sent back, filters and ticks them, sends
// the ticked ones into the ERP (new clients first), excludes an order from the transfer and,
// while "Monitorar" is ticked, sends every listed order every five minutes and reports through
// balloons on the main window's tray icon. The sending itself is TEnvioPedidosERP's.
#include "components/dateedit/VZDateEdit.h"
#include "components/grid/VZDBGrid.h"
#include "components/search/Pesquisa.h"
#include "datamodule/EnvioPedidos.h"
#include "dbaccess/VZQuery.h"
#include "platform/data/MemTable.h"
#include "platform/ui/Form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <QToolButton>

#include <memory>

class QGridLayout;

namespace vz::app {

class TTrayNotifier;

// One ERP company of the company list.
class TEmpresas {
public:
    QString NmEmpresa; // EMP_NOME, at most 80 characters
    QString CodPath;   // EMP_PAT, at most 4 characters ("_001")
};

// Fills the company combo and its list (freed and rebuilt) from the data module's company query.
void CarregaEmpresas(TDMConfig& d, QComboBox& combo, QList<TEmpresas*>& lista);

class TfmEnvioPedERP : public ui::TForm {
    Q_OBJECT
public:
    explicit TfmEnvioPedERP(QWidget* parent = nullptr);
    ~TfmEnvioPedERP() override;

    static constexpr int IntervaloMonitor = 300000; // ms between two monitor runs

    // Send batch number of the current list.
    int NrLote = 0;
    // The ERP companies, in the order of CBEmpresa (owned).
    QList<TEmpresas*> oLstEmpresas;

    // ---- components ------------------------------------------------------------------------------
    QGroupBox* GbRecebimento = nullptr;
    TVZDateEdit* EdtEmiIni = nullptr;
    TVZDateEdit* EdtEmiFim = nullptr;
    QLineEdit* edtCodRepres = nullptr;
    TPesquisa* PqRepres = nullptr;
    QLineEdit* edtDescRepres = nullptr;
    QLineEdit* edtCodCliente = nullptr;
    TPesquisa* PqCliente = nullptr;
    QLineEdit* edtDescCliente = nullptr;
    QLineEdit* edtCodColecoes = nullptr;
    TPesquisa* PqColecoes = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QComboBox* CBEmpresa = nullptr;
    QLabel* LbLote = nullptr;
    QCheckBox* CbMonitora = nullptr;
    QCheckBox* cbTransmitido = nullptr;
    QPushButton* BtConsultaPed = nullptr;
    QPushButton* btnSincronizar = nullptr;
    QPushButton* BtnExcluir = nullptr;
    QPushButton* btnFechar = nullptr;
    QProgressBar* ProgressBar = nullptr;
    TVZDBGrid* DBGPadrao = nullptr;
    QLineEdit* EdtTotQtde = nullptr;
    QLineEdit* EdtValBruto = nullptr;
    QLineEdit* EdtTotVal = nullptr;
    QTimer* tmMonitora = nullptr;
    data::MemTable CDSPedidos;
    TVZQuery QryPedidoERP;

    // The totals as last summed (what the three total edits show).
    double TotalQtde() const { return FTotQtde; }
    double TotalBruto() const { return FTotBruto; }
    double TotalLiquido() const { return FTotLiquido; }

    // ---- handlers ------------------------------------------------------------------------------
    // Errors of the handlers reach the caller; the widgets' signals run them guarded (the
    // program's error display), except the monitor's, which never shows a box.
    void FormCreate();
    void FormClose(QObject* Sender, ui::TCloseAction& Action);
    void btnSincronizarClick();
    void btnFecharClick();
    void BtConsultaPedClick();
    void BtnExcluirClick();
    void CbMonitoraClick();
    void tmMonitoraTimer();
    void CBEmpresaCloseUp(int index);
    void SpeedButton1Click();
    void edtCodRepresChange();
    void edtCodClienteChange();
    void PqRepresFechaPesquisa(QObject* Sender);
    void PqClienteFechaPesquisa(QObject* Sender);
    void PqColecoesFechaPesquisa(QObject* Sender);
    void DBGPadraoEnter();
    void DBGPadraoExit();
    void CDSPedidosIdSelecionadoChange(data::Field& Sender);

    // ---- operations ----------------------------------------------------------------------------
    void LoadOrders();
    void FillCompanies();
    void SelectCompany(int index);
    void UpdateTotals();

    // Start and end of the order-date range as the date edits read (an empty edit is date zero).
    QDateTime DataInicial() const;
    QDateTime DataFinal() const;

signals:
    // Every balloon the monitor shows, also when there is no tray icon to show it on.
    void balloonShown(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void CriaComponentes();
    // Steps of CriaComponentes, in the order the components are made.
    void CriaRecebimento(QWidget* topo, QGridLayout* g);
    void CriaLinhasDeBusca(QWidget* topo, QGridLayout* g);
    void CriaEmpresaEAcoes(QWidget* topo, QGridLayout* g);
    void CriaCDSPedidos();
    void CriaGradePedidos();
    QWidget* CriaTotais();
    void LigaEventos();
    // The main window's tray icon (nullptr when there is none).
    TTrayNotifier* TrayIcon() const;
    void Balao(const QString& text);
    // The orders of the list rows that pass `filtro` (empty: every row), in list order.
    QList<TPedidoEnvio> PedidosDaGrade(const QString& filtro);
    void MostraTotais();
    void GuardaEnviados(const TResultadoEnvio& res);
    bool EnviadoAqui(const TPedidoEnvio& p) const;
    void TiraEnviados(const TResultadoEnvio& res);
    // Both dates blank or dates; else the refusal is shown on the first mistyped one: false.
    bool DatasConferem();

    double FTotQtde = 0;
    double FTotBruto = 0;
    double FTotLiquido = 0;
    bool FMonitorando = false;
    // The refusal of a mistyped date the monitor last told in a balloon (empty: none).
    QString m_recusaMonitor;
    // Block code of the orders as last read ("VEN" 160), kept while the ERP does not answer.
    QString m_bloqueio = QStringLiteral("0");
    // "rep|order" of the orders this screen sent.
    QSet<QString> m_enviadosAqui;
    // Orders of the last batch in the ERP but not yet marked sent, and that batch's number.
    QList<TResultadoPedido> m_naoMarcados;
    int m_loteNaoMarcados = 0;
};

// Registers TfmEnvioPedERP in the screen registry (the program's start-up).
void RegisterUntEnvioPedERP();

} // namespace vz::app
