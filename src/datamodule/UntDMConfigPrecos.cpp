// Price tables and quantity bands: the operations of the price step, forwarded to its service
// (TPrecosConfig, PrecosConfig.h).
#include "UntDMConfig.h"

namespace vz {

// Each call goes to the FPrecos member, so the region, table and band selects and the later saves
// share its state.
void TDMConfig::SelectVZQRegiao(const QString& pRegiao)
{
    FPrecos.SelectVZQRegiao(pRegiao);
}

void TDMConfig::SelectVZQTabPreco(const QString& pTabela)
{
    FPrecos.SelectVZQTabPreco(pTabela);
}

void TDMConfig::SelectVZQFaixas()
{
    FPrecos.SelectVZQFaixas();
}

bool TDMConfig::SelectVZQCfgPreco(int pCodigo, const QString& psTabela)
{
    return FPrecos.SelectVZQCfgPreco(pCodigo, psTabela);
}

bool TDMConfig::SelectVZQCfgTabPreco(int pCodigo)
{
    return FPrecos.SelectVZQCfgTabPreco(pCodigo);
}

double TDMConfig::BuscaVlrMinimoConfig(int iConfig, const QString& sRegiao)
{
    return FPrecos.BuscaVlrMinimoConfig(iConfig, sRegiao);
}

QString TDMConfig::BuscaCfgTabela(int pCodigo, const QString& psRegiao)
{
    return FPrecos.BuscaCfgTabela(pCodigo, psRegiao);
}

bool TDMConfig::GravaFaixa(int pFaixa, int pQtdMinima, int pQtdMaxima)
{
    return FPrecos.GravaFaixa(pFaixa, pQtdMinima, pQtdMaxima);
}

// The band list is passed by const reference and pSoPreenchidas unchanged; the rewriting itself is
// the service's.
void TDMConfig::RegravaFaixas(const QList<TFaixa>& pFaixas, bool pSoPreenchidas)
{
    FPrecos.RegravaFaixas(pFaixas, pSoPreenchidas);
}

// Both client datasets are passed by reference, so the service works on the caller's datasets, not
// on copies.
bool TDMConfig::GravaCfgTabPreco(TClientDataSet& pCDSValores, TClientDataSet& pCDSTabelas)
{
    return FPrecos.GravaCfgTabPreco(pCDSValores, pCDSTabelas);
}

// Returns the price as FPrecos computes it for the code, region and band text given.
double TDMConfig::SelectVZQPreco(const QString& sCodigo, const QString& sRegiao, const QString& sFaixaPreco)
{
    return FPrecos.SelectVZQPreco(sCodigo, sRegiao, sFaixaPreco);
}

} // namespace vz
