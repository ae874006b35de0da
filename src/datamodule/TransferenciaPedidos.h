#pragma once
// The transfer of the representatives' orders into the ERP, without widgets: the order list, the
// send-batch number, the ERP order of a listed order, the already-imported test, the reservation
// and the send marks, the check after a batch, and the transfer of one order with its statement
// builders and item lookups.
#include "CacheEnvio.h"
#include "RegrasComissao.h"
#include "RegrasFinanceiras.h"
#include "UntDMConfig.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace vz {

class TTransferenciaPedidos {
public:
    // What a transfer works on: `dm` names the company's tables, reads its parameters and draws
    // the ERP keys (DBLocal, BuscaParametro, ProximoERP); the ERP and configuration connections
    // with their transactions; the send batch's cache while one runs (null otherwise); the order
    // list the screens show (VZQCfgPedAbertos); and the rules an order is priced by.
    struct TBases {
        TDMConfig& dm;
        TVZDatabase& erp;
        TVZTransaction& transacaoERP;
        TVZDatabase& config;
        TVZTransaction& transacaoConfig;
        TDMConfig::TCacheEnvio* const& cache;
        TVZQuery& pedidosAbertos;
    };
    TTransferenciaPedidos(const TBases& bases, TRegrasFinanceiras& financeiro, TRegrasComissao& comissao);
    TTransferenciaPedidos(const TTransferenciaPedidos&) = delete;
    TTransferenciaPedidos& operator=(const TTransferenciaPedidos&) = delete;

    // The operations of the same names of TDMConfig (UntDMConfig.h says what each one does).
    int ProximoLoteERP();
    void SelectPedidosAbertos(const QString& pCodRep, const QString& pCliente, const QDateTime& pDTINI,
                              const QDateTime& pDTFIM, bool pTrans, const QString& sCodColecoes);
    void BuscaPedidoERP(TVZQuery& pQuery, const QString& sPedido, const QString& sCodCliERP,
                        const QString& sCodRep);
    QString NumeroPedidoERP(const QString& sPedido, const QString& sCodCliERP, const QString& sCodRep);
    bool SelectVerificaPedERP(const QString& psCodRep, const QString& psNumPed);
    void UpdatePedido(const QString& pCodRep, const QString& pNumPed, const QString& pNumPedERP, int pNrLote);
    TDMConfig::TReservaPedido ReservaPedidoConfig(const QString& pCodRep, const QString& pNumPed);
    void LiberaPedidoConfig();
    bool MarcaPedidoRemovido(const QString& pCodRep, const QString& pNumPed, int pNrLote);
    bool EliminaPedido(const QString& pCodRep, const QString& pNumPed);
    void VerificaGravacaoERP(const QStringList& poLstPedidos);
    QStringList ReabrePedidosAusentesERP(const QStringList& poLstPedidos, QString& sRelatorio);
    void ReabrePedidoConfig(const QString& pCodRep, const QString& pNumPed);
    bool TransPedidoERP(const QString& pCodRep, const QString& pNumPedido, int pNrLote,
                        const QString& psBloqueio, QStringList& poLstPedERP);
    TDMConfig::TTransPedido TransPedidoReservado(const QString& pCodRep, const QString& pNumPedido,
                                                 int pNrLote, const QString& psBloqueio,
                                                 QStringList& poLstPedERP, bool pVerificaERP);
    static QString SelectPedidos();
    static QString SelectItensPedidos();
    QString SelectClienteERP();
    QString InsertPedidoERP();
    QString InsertItPedidoERP();
    QString BuscaTipoItemConfig(int pConfig);
    QString PegaColecaoItem(const QString& pCdProduto, const QString& psTpItem);
    QString PegaMarcaItem(const QString& sCodProduto);
    double BuscaPercIPI(const QString& sTipo, const QString& sCodigo);
    double BuscaPrecoTotalPedido(const QString& sNumero, const QString& sCodRep);
    static QString FormataDescontoERP(double vDesconto);
    QString MontaPrazosCondicao(int pConfig, const QString& pCondicao);
    void GravaLogPedidoERP(const QString& pCodRep, const QString& pNumPedido, const QString& pNumPedERP);

private:
    // One order on its way into the ERP (TransferenciaPedidos.cpp): its reads and the values
    // they give, from step to step.
    struct TPedidoEmTransferencia;

    TDMConfig& m_dm;
    TVZDatabase& m_erp;
    TVZTransaction& m_transacaoERP;
    TVZDatabase& m_config;
    TVZTransaction& m_transacaoConfig;
    TDMConfig::TCacheEnvio* const& m_cache;
    TVZQuery& m_pedidosAbertos;
    TRegrasFinanceiras& m_financeiro;
    TRegrasComissao& m_comissao;
    // The reserved order's unit of work on the configuration database, while one is reserved.
    std::optional<TVZTransactionGuard> m_reserva;
};

} // namespace vz
