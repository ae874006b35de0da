// Orders of the representatives into the ERP: the operations of the module, carried out by
// TTransferenciaPedidos (TransferenciaPedidos.h), and the send batch's cache.
#include "UntDMConfig.h"

#include "TransferenciaPedidos.h"

#include <QSet>

namespace vz {

// Starts a send batch's cache and replaces any earlier one, since EncerraCacheEnvio frees the
// previous object first. While FCacheEnvio is set, BuscaParametro keeps company parameters in its
// parametros member and hands it to envio::Consulta, so parameters read during the batch are kept
// until EncerraCacheEnvio.
void TDMConfig::IniciaCacheEnvio(const QStringList& pCNPJs)
{
    EncerraCacheEnvio();
    FCacheEnvio = new TCacheEnvio;
    QSet<QString> vistos;
    for (const QString& c : pCNPJs) {
        // Entries are kept by their envio::digitosCNPJ form. An empty form is skipped and a
        // repeated one is kept once, in first-seen order, so two inputs giving the same form count
        // once.
        const QString d = envio::digitosCNPJ(c);
        if (!d.isEmpty() && !vistos.contains(d)) {
            vistos.insert(d);
            FCacheEnvio->cnpjsDoLote << d;
        }
    }
}

void TDMConfig::EncerraCacheEnvio()
{
    // Deleting a null pointer does nothing, so calling this with no cache open, or twice, has no
    // effect. The reset pointer is what BuscaParametro checks before using the cache.
    delete FCacheEnvio;
    FCacheEnvio = nullptr;
}

// The order operations below go to the object behind FTransferencia, which must be set before any
// of them is called.
int TDMConfig::ProximoLoteERP()
{
    return FTransferencia->ProximoLoteERP();
}

void TDMConfig::SelectPedidosAbertos(const QString& pCodRep, const QString& pCliente, const QDateTime& pDTINI,
                                     const QDateTime& pDTFIM, bool pTrans, const QString& sCodColecoes)
{
    FTransferencia->SelectPedidosAbertos(pCodRep, pCliente, pDTINI, pDTFIM, pTrans, sCodColecoes);
}

void TDMConfig::BuscaPedidoERP(TVZQuery& pQuery, const QString& sPedido, const QString& sCodCliERP,
                               const QString& sCodRep)
{
    FTransferencia->BuscaPedidoERP(pQuery, sPedido, sCodCliERP, sCodRep);
}

QString TDMConfig::NumeroPedidoERP(const QString& sPedido, const QString& sCodCliERP, const QString& sCodRep)
{
    return FTransferencia->NumeroPedidoERP(sPedido, sCodCliERP, sCodRep);
}

bool TDMConfig::SelectVerificaPedERP(const QString& psCodRep, const QString& psNumPed)
{
    return FTransferencia->SelectVerificaPedERP(psCodRep, psNumPed);
}

void TDMConfig::UpdatePedido(const QString& pCodRep, const QString& pNumPed, const QString& pNumPedERP,
                             int pNrLote)
{
    FTransferencia->UpdatePedido(pCodRep, pNumPed, pNumPedERP, pNrLote);
}

// Reservation and the later calls return TDMConfig's nested result types exactly as the service
// builds them.
TDMConfig::TReservaPedido TDMConfig::ReservaPedidoConfig(const QString& pCodRep, const QString& pNumPed)
{
    return FTransferencia->ReservaPedidoConfig(pCodRep, pNumPed);
}

void TDMConfig::LiberaPedidoConfig()
{
    FTransferencia->LiberaPedidoConfig();
}

bool TDMConfig::MarcaPedidoRemovido(const QString& pCodRep, const QString& pNumPed, int pNrLote)
{
    return FTransferencia->MarcaPedidoRemovido(pCodRep, pNumPed, pNrLote);
}

bool TDMConfig::EliminaPedido(const QString& pCodRep, const QString& pNumPed)
{
    return FTransferencia->EliminaPedido(pCodRep, pNumPed);
}

void TDMConfig::ReabrePedidoConfig(const QString& pCodRep, const QString& pNumPed)
{
    FTransferencia->ReabrePedidoConfig(pCodRep, pNumPed);
}

// The report text is passed by reference alongside the list, and the returned list is the
// service's.
QStringList TDMConfig::ReabrePedidosAusentesERP(const QStringList& poLstPedidos, QString& sRelatorio)
{
    return FTransferencia->ReabrePedidosAusentesERP(poLstPedidos, sRelatorio);
}

void TDMConfig::VerificaGravacaoERP(const QStringList& poLstPedidos)
{
    FTransferencia->VerificaGravacaoERP(poLstPedidos);
}

// SelectPedidos, SelectItensPedidos and FormataDescontoERP are called on TTransferenciaPedidos
// itself and need no FTransferencia instance.
QString TDMConfig::SelectPedidos()
{
    return TTransferenciaPedidos::SelectPedidos();
}

QString TDMConfig::SelectItensPedidos()
{
    return TTransferenciaPedidos::SelectItensPedidos();
}

QString TDMConfig::SelectClienteERP()
{
    return FTransferencia->SelectClienteERP();
}

QString TDMConfig::InsertPedidoERP()
{
    return FTransferencia->InsertPedidoERP();
}

QString TDMConfig::InsertItPedidoERP()
{
    return FTransferencia->InsertItPedidoERP();
}

QString TDMConfig::BuscaTipoItemConfig(int pConfig)
{
    return FTransferencia->BuscaTipoItemConfig(pConfig);
}

QString TDMConfig::PegaColecaoItem(const QString& pCdProduto, const QString& psTpItem)
{
    return FTransferencia->PegaColecaoItem(pCdProduto, psTpItem);
}

QString TDMConfig::PegaMarcaItem(const QString& sCodProduto)
{
    return FTransferencia->PegaMarcaItem(sCodProduto);
}

double TDMConfig::BuscaPercIPI(const QString& sTipo, const QString& sCodigo)
{
    return FTransferencia->BuscaPercIPI(sTipo, sCodigo);
}

double TDMConfig::BuscaPrecoTotalPedido(const QString& sNumero, const QString& sCodRep)
{
    return FTransferencia->BuscaPrecoTotalPedido(sNumero, sCodRep);
}

QString TDMConfig::FormataDescontoERP(double vDesconto)
{
    return TTransferenciaPedidos::FormataDescontoERP(vDesconto);
}

QString TDMConfig::MontaPrazosCondicao(int pConfig, const QString& pCondicao)
{
    return FTransferencia->MontaPrazosCondicao(pConfig, pCondicao);
}

void TDMConfig::GravaLogPedidoERP(const QString& pCodRep, const QString& pNumPedido,
                                  const QString& pNumPedERP)
{
    FTransferencia->GravaLogPedidoERP(pCodRep, pNumPedido, pNumPedERP);
}

// The list of ERP order numbers is passed by reference, so the service works on the caller's own
// list.
bool TDMConfig::TransPedidoERP(const QString& pCodRep, const QString& pNumPedido, int pNrLote,
                               const QString& psBloqueio, QStringList& poLstPedERP)
{
    return FTransferencia->TransPedidoERP(pCodRep, pNumPedido, pNrLote, psBloqueio, poLstPedERP);
}

// Same as TransPedidoERP, but pVerificaERP is passed on and a TTransPedido is returned instead of
// a bool.
TDMConfig::TTransPedido TDMConfig::TransPedidoReservado(const QString& pCodRep, const QString& pNumPedido,
                                                        int pNrLote, const QString& psBloqueio,
                                                        QStringList& poLstPedERP, bool pVerificaERP)
{
    return FTransferencia->TransPedidoReservado(pCodRep, pNumPedido, pNrLote, psBloqueio, poLstPedERP,
                                                pVerificaERP);
}

} // namespace vz
