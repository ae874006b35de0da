// Report previews and report definitions of the data module: the work is TRelatoriosConfig's.
#include "UntDMConfig.h"

#include "RelatoriosConfig.h"

namespace vz {

// Each call builds a temporary TRelatoriosConfig over this data module and discards it on return,
// so the helper keeps nothing from one call to the next.
void TDMConfig::Chama_RelatorioWin(report::TprReport* Report, const QString& Arquivo, QObject* Tela)
{
    TRelatoriosConfig(*this).Chama_RelatorioWin(Report, Arquivo, Tela);
}

void TDMConfig::GravaRelatorio(const TRelatorioDef& pRel, TRelatorioLido* pLido)
{
    TRelatoriosConfig(*this).GravaRelatorio(pRel, pLido);
}

// Called on the class, so the check of the report SQL uses no data-module state.
QString TDMConfig::RecusaSQLRelatorio(const QString& pSql, const QString& pQual)
{
    return TRelatoriosConfig::RecusaSQLRelatorio(pSql, pQual);
}

void TDMConfig::GravaParametrosRelatorio(const QString& pCodigo, const QList<TRelParametro>& pParametros,
                                         const QList<TRelOpcao>& pOpcoes, TRelatorioLido* pLido)
{
    TRelatoriosConfig(*this).GravaParametrosRelatorio(pCodigo, pParametros, pOpcoes, pLido);
}

// The pLido pointer goes through unchanged, as in GravaRelatorio and GravaParametrosRelatorio.
void TDMConfig::ExcluiRelatorio(const QString& pCodigo, TRelatorioLido* pLido)
{
    TRelatoriosConfig(*this).ExcluiRelatorio(pCodigo, pLido);
}

void TDMConfig::GuardaLeituraRelatorio(const QString& pCodigo)
{
    TRelatoriosConfig(*this).GuardaLeituraRelatorio(pCodigo);
}

} // namespace vz
