// Financial block of an order transferred into the ERP: the operations of the module, carried out
// by TRegrasFinanceiras (RegrasFinanceiras.h).
#include "UntDMConfig.h"

#include "RegrasFinanceiras.h"

namespace vz {

// Forwards to the FRegrasFinanceiras object. The order number is accepted but never passed on, so
// the rule sees only the client, the order value and the same sObsBloq reference.
bool TDMConfig::BloqueioPedidoFinanceiroERP(const QString& /*sPedido*/, const QString& sCliente,
                                            double vValorPedido, QString& sObsBloq)
{
    return FRegrasFinanceiras->BloqueioPedidoFinanceiroERP(sCliente, vValorPedido, sObsBloq);
}

// Same forwarding, with the CNPJ, analysis date and credit given as Value arguments. The order
// number is dropped here as well.
bool TDMConfig::BloqueioPedidoFinanceiroERP(const QString& /*sPedido*/, const QString& sCliente,
                                            double vValorPedido, QString& sObsBloq, const Value& vCNPJ,
                                            const Value& vDtAnalise, const Value& vCredito)
{
    return FRegrasFinanceiras->BloqueioPedidoFinanceiroERP(sCliente, vValorPedido, sObsBloq, vCNPJ,
                                                           vDtAnalise, vCredito);
}

bool TDMConfig::DuplicatasAtrasoERP(const QString& sCliente)
{
    return FRegrasFinanceiras->DuplicatasAtrasoERP(sCliente);
}

// Both totals below come back from the rules object unchanged; nothing is added or rounded here.
double TDMConfig::ValorEmAbertoERP(const QString& sCodCli)
{
    return FRegrasFinanceiras->ValorEmAbertoERP(sCodCli);
}

double TDMConfig::ValorPedidosERP(const QString& sCodCli)
{
    return FRegrasFinanceiras->ValorPedidosERP(sCodCli);
}

bool TDMConfig::LimiteCreditoERP(const QString& sTipo, const QString& sCodCli, double vValorPedido)
{
    return FRegrasFinanceiras->LimiteCreditoERP(sTipo, sCodCli, vValorPedido);
}

// iConfig and sCodCond pass through as they are, and the int comes straight from the rules object.
int TDMConfig::PrazoMedioPagamento(int iConfig, const QString& sCodCond)
{
    return FRegrasFinanceiras->PrazoMedioPagamento(iConfig, sCodCond);
}

} // namespace vz
