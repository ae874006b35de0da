// Stock balance, sold-out and stock-blocked items: the operations of the sold-out step, forwarded
// to its service (TEstoqueConfig, EstoqueConfig.h).
#include "UntDMConfig.h"

namespace vz {

bool TDMConfig::SelectVZQCfgItensEsgotados(int pCodigo)
{
    // Forwards to the FEstoque member, and the bool it returns is the service's answer.
    return FEstoque.SelectVZQCfgItensEsgotados(pCodigo);
}

bool TDMConfig::SelectVZQCfgItensBloqEst(int pCodigo)
{
    return FEstoque.SelectVZQCfgItensBloqEst(pCodigo);
}

void TDMConfig::SelectVZQEntregaProd(int pCodigo)
{
    FEstoque.SelectVZQEntregaProd(pCodigo);
}

QString TDMConfig::InsertDeleteItensEsgotados(QChar pOperacao)
{
    // Static on the service, so it touches no FEstoque state. The operation character is passed on
    // unchanged.
    return TEstoqueConfig::InsertDeleteItensEsgotados(pOperacao);
}

QString TDMConfig::InsertDeleteItensBloqEst(QChar pOperacao)
{
    return TEstoqueConfig::InsertDeleteItensBloqEst(pOperacao);
}

QString TDMConfig::InsertDeleteEntregaProd(QChar pOperacao)
{
    return TEstoqueConfig::InsertDeleteEntregaProd(pOperacao);
}

// Selection of the products to be marked sold out is left entirely to the service.
void TDMConfig::SelectVZQProdutosEsgotar()
{
    FEstoque.SelectVZQProdutosEsgotar();
}

bool TDMConfig::MarcaItemConfig(QChar pTipo, int pConfig, const QString& pCodigo, const QString& pCor,
                                const QString& pTam, bool pMarcado)
{
    // All six arguments go to the service unchanged, and its bool is returned as given.
    return FEstoque.MarcaItemConfig(pTipo, pConfig, pCodigo, pCor, pTam, pMarcado);
}

void TDMConfig::GravaEntregaProd(int pConfig, const QStringList& pCodigos, const QDateTime& pData)
{
    // Every code in the list receives the same date.
    FEstoque.GravaEntregaProd(pConfig, pCodigos, pData);
}

} // namespace vz
