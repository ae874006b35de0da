#pragma once
// The reports of the configuration database, without widgets: the definitions the definition
// editor writes (RELATORIO, REL_PARAM, REL_PARAM_OP) and the preview of a prepared report, opened
// through the installed window opener.
#include "UntDMConfig.h"

#include <QList>
#include <QString>

class QObject;

namespace vz {

class TRelatoriosConfig {
public:
    explicit TRelatoriosConfig(TDMConfig& dm) : m_dm(dm) {}

    // See TDMConfig::Chama_RelatorioWin.
    void Chama_RelatorioWin(report::TprReport* Report, const QString& Arquivo, QObject* Tela);

    // Every value is bound; each rewrite (delete then insert) is one unit of work on
    // VZTransactionConfig: a failure rolls it back, the stored definition stays whole and the
    // error goes on to the caller.
    // The RELATORIO row of the code (CODIGOSQL and CODIGOSQL2 as given); see TDMConfig.
    void GravaRelatorio(const TRelatorioDef& pRel, TRelatorioLido* pLido = nullptr);
    static QString RecusaSQLRelatorio(const QString& pSql, const QString& pQual);
    // The REL_PARAM rows and the REL_PARAM_OP rows of the code, both replaced together.
    void GravaParametrosRelatorio(const QString& pCodigo, const QList<TRelParametro>& pParametros,
                                  const QList<TRelOpcao>& pOpcoes, TRelatorioLido* pLido = nullptr);
    // The definition, its parameters and its options.
    void ExcluiRelatorio(const QString& pCodigo, TRelatorioLido* pLido = nullptr);
    void GuardaLeituraRelatorio(const QString& pCodigo);

private:
    TDMConfig& m_dm;
};

} // namespace vz
