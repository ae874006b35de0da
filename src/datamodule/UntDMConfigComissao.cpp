// Commission rules of an order transferred into the ERP: the operations of the module, carried out
// by TRegrasComissao (RegrasComissao.h).
#include "UntDMConfig.h"

#include "RegrasComissao.h"

namespace vz {

// Passes the table and both client commissions to FRegrasComissao and hands back the two
// commissions it writes into vComissao1 and vComissao2; this method adds no logic of its own.
void TDMConfig::ComissoesPedidoERP(const QString& sTabPre, double vComissaoCli1, double vComissaoCli2,
                                   double& vComissao1, double& vComissao2)
{
    FRegrasComissao->ComissoesPedidoERP(sTabPre, vComissaoCli1, vComissaoCli2, vComissao1, vComissao2);
}

double TDMConfig::BuscaComissaoGrupoERP(const QString& sCodRep, const QString& sRegiao,
                                        const QString& sProduto, const QString& sGrupo, const QString& sLinha,
                                        const QString& sMarca, double vDesconto, int iPrazoMedio)
{
    // The rules object looks up the commission for this representative, region and product
    // hierarchy (product, group, line, brand), with the item discount and the average term as
    // inputs.
    return FRegrasComissao->BuscaComissaoGrupoERP(sCodRep, sRegiao, sProduto, sGrupo, sLinha, sMarca,
                                                  vDesconto, iPrazoMedio);
}

// The call is static, so it works even before FRegrasComissao exists; vPrecoOri is the price the
// discount is measured against.
double TDMConfig::DescontoItemComissao(double vPreco, double vPrecoOri)
{
    return TRegrasComissao::DescontoItemComissao(vPreco, vPrecoOri);
}

double TDMConfig::ComissaoItemPedidoERP(const QString& sCodRep, const QString& sTabPre,
                                        const QString& sProduto, const QString& sGrupo, const QString& sLinha,
                                        const QString& sMarca, double vQtde, double vPreco, double vPrecoOri,
                                        int iPrazoMedio, double vComissao2, TTotaisComissao& totais)
{
    // totais is a non-const reference, so the rules object may update it item by item;
    // AplicaComissaoMedia later takes it read-only.
    return FRegrasComissao->ComissaoItemPedidoERP(sCodRep, sTabPre, sProduto, sGrupo, sLinha, sMarca, vQtde,
                                                  vPreco, vPrecoOri, iPrazoMedio, vComissao2, totais);
}

void TDMConfig::AplicaComissaoMedia(const QString& sFin10, const TTotaisComissao& totais, double& vComissao1,
                                    double& vComissao2)
{
    // Also static. It adjusts vComissao1 and vComissao2 in place from the totals, depending on
    // sFin10.
    TRegrasComissao::AplicaComissaoMedia(sFin10, totais, vComissao1, vComissao2);
}

bool TDMConfig::GravaComissoesPedCOM(bool /*bPreposto*/, const QString& sNumero, const QString& sCodCli,
                                     const QString& sCodRep, double vComissao1, double vComissao2)
{
    // bPreposto is not forwarded, so both values of it save the same way; the bool returned is the
    // rules object's own result.
    return FRegrasComissao->GravaComissoesPedCOM(sNumero, sCodCli, sCodRep, vComissao1, vComissao2);
}

void TDMConfig::BuscaComissaoCLICOM(const QString& sCodCli, const QString& sCodRep, double& vComissao1,
                                    double& vComissao2)
{
    FRegrasComissao->BuscaComissaoCLICOM(sCodCli, sCodRep, vComissao1, vComissao2);
}

} // namespace vz
