#pragma once
// Commission rules of an order transferred into the ERP, without widgets: the order rates from the
// price region, the item rates from the ERP's commission rules, their value-weighted average and
// the commission rows PED_COM. Nothing here commits.
#include "CacheEnvio.h"
#include "UntDMConfig.h"

#include <QList>
#include <QString>

namespace vz {

class TRegrasComissao {
public:
    // A CLI_COM row of a further representative of the client.
    using ComissaoCliente = TDMConfig::TCacheEnvio::ComissaoCliente;

    // `dm` names the company's tables (DBLocal); `erp` is the ERP connection the rules read and
    // write; `cache` is the send batch's cache while one runs (null otherwise).
    TRegrasComissao(TDMConfig& dm, TVZDatabase& erp, TDMConfig::TCacheEnvio* const& cache);
    TRegrasComissao(const TRegrasComissao&) = delete;
    TRegrasComissao& operator=(const TRegrasComissao&) = delete;

    // The operations of the same names of TDMConfig (UntDMConfig.h says what each one does).
    void ComissoesPedidoERP(const QString& sTabPre, double vComissaoCli1, double vComissaoCli2,
                            double& vComissao1, double& vComissao2);
    double BuscaComissaoGrupoERP(const QString& sCodRep, const QString& sRegiao, const QString& sProduto,
                                 const QString& sGrupo, const QString& sLinha, const QString& sMarca,
                                 double vDesconto, int iPrazoMedio);
    static double DescontoItemComissao(double vPreco, double vPrecoOri);
    double ComissaoItemPedidoERP(const QString& sCodRep, const QString& sTabPre, const QString& sProduto,
                                 const QString& sGrupo, const QString& sLinha, const QString& sMarca,
                                 double vQtde, double vPreco, double vPrecoOri, int iPrazoMedio,
                                 double vComissao2, TDMConfig::TTotaisComissao& totais);
    static void AplicaComissaoMedia(const QString& sFin10, const TDMConfig::TTotaisComissao& totais,
                                    double& vComissao1, double& vComissao2);
    bool GravaComissoesPedCOM(const QString& sNumero, const QString& sCodCli, const QString& sCodRep,
                              double vComissao1, double vComissao2);
    void BuscaComissaoCLICOM(const QString& sCodCli, const QString& sCodRep, double& vComissao1,
                             double& vComissao2);

    // The client's further representatives with a commission (CLI_COM, other than `sCodRep`), read
    // once per send batch.
    QList<ComissaoCliente> ComissoesCliente(const QString& sCodCli, const QString& sCodRep);

private:
    TDMConfig& m_dm;
    TVZDatabase& m_erp;
    TDMConfig::TCacheEnvio* const& m_cache;
    // Their statements stay prepared while their text is the same.
    TVZQuery m_comissoesCliente; // CLI_COM rows
    TVZQuery m_insereComissao;   // the PED_COM row, one at a time
};

} // namespace vz
