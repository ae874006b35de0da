// Release of products, item grids and item order: the operations of the release, forwarded to its
// service (TLiberacaoProdutos, LiberacaoProdutos.h).
#include "UntDMConfig.h"

namespace vz {

// Every operation below goes to the FLiberacaoProdutos member, so the selects and the saves that
// follow share its state.
void TDMConfig::SelectVZQProdutos()
{
    FLiberacaoProdutos.SelectVZQProdutos();
}

void TDMConfig::SelectVZPAITENS()
{
    FLiberacaoProdutos.SelectVZPAITENS();
}

void TDMConfig::SelectVZQOrdemProdutos()
{
    FLiberacaoProdutos.SelectVZQOrdemProdutos();
}

void TDMConfig::SelectVZQTabTam()
{
    FLiberacaoProdutos.SelectVZQTabTam();
}

void TDMConfig::SelectVZQGrupoCor()
{
    FLiberacaoProdutos.SelectVZQGrupoCor();
}

// The three saves return the service's result and hand the progress sink on unchanged.
bool TDMConfig::GravaCfgProdutos(IProgressSink* poProgresso)
{
    return FLiberacaoProdutos.GravaCfgProdutos(poProgresso);
}

bool TDMConfig::GravaCfgPAITEN(IProgressSink* poProgresso)
{
    return FLiberacaoProdutos.GravaCfgPAITEN(poProgresso);
}

bool TDMConfig::GravaCfgOrdemProdutos(IProgressSink* poProgresso)
{
    return FLiberacaoProdutos.GravaCfgOrdemProdutos(poProgresso);
}

// pConfig and the date range pass through unchanged; the boolean is the service's answer.
bool TDMConfig::ValidaDataEntregaItensCarga(int pConfig, const QDateTime& pDataDe, const QDateTime& pDataAte)
{
    return FLiberacaoProdutos.ValidaDataEntregaItensCarga(pConfig, pDataDe, pDataAte);
}

} // namespace vz
