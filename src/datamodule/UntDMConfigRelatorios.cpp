// Report previews and report definitions of the data module: the work is TRelatoriosConfig's.
#include "UntDMConfig.h"

#include "RelatoriosConfig.h"

namespace vz {

void TDMConfig::Chama_RelatorioWin(report::TprReport* Report, const QString& Arquivo, QObject* Tela)
{
    TRelatoriosConfig(*this).Chama_RelatorioWin(Report, Arquivo, Tela);
}

void TDMConfig::GravaRelatorio(const TRelatorioDef& pRel)
{
    TRelatoriosConfig(*this).GravaRelatorio(pRel);
}

QString TDMConfig::RecusaSQLRelatorio(const QString& pSql, const QString& pQual)
{
    return TRelatoriosConfig::RecusaSQLRelatorio(pSql, pQual);
}

void TDMConfig::GravaParametrosRelatorio(const QString& pCodigo, const QList<TRelParametro>& pParametros,
                                         const QList<TRelOpcao>& pOpcoes)
{
    TRelatoriosConfig(*this).GravaParametrosRelatorio(pCodigo, pParametros, pOpcoes);
}

void TDMConfig::ExcluiRelatorio(const QString& pCodigo)
{
    TRelatoriosConfig(*this).ExcluiRelatorio(pCodigo);
}

} // namespace vz
