#pragma once
// The price tables and quantity bands of a configuration, without widgets: the region and price
// lists of the price step, the configuration's saved tables and prices, the quantity bands, the
// rewrite of its tables and prices, and the single ERP price used when a copy is repriced.
// TDMConfig forwards its price operations here; the lists are the module's queries, which the
// price step's screen shows.
#include "platform/data/DataSet.h"

#include <QList>
#include <QString>

namespace vz {

class TDMConfig;

// One quantity band as the band editor holds it.
struct TFaixaQuantidade {
    int nr = 0;
    int minima = 0;
    int maxima = 0;
};

class TPrecosConfig {
public:
    // The module gives the connections, the configuration being edited (VZQCadConfig), its
    // collections, the ERP table names and the queries the price step shows.
    explicit TPrecosConfig(TDMConfig& dm) : m_dm(dm) {}
    TPrecosConfig(const TPrecosConfig&) = delete;
    TPrecosConfig& operator=(const TPrecosConfig&) = delete;

    // The TDMConfig operations of the same names.
    void SelectVZQRegiao(const QString& pRegiao);
    void SelectVZQTabPreco(const QString& pTabela);
    void SelectVZQFaixas();
    bool SelectVZQCfgPreco(int pCodigo, const QString& psTabela);
    bool SelectVZQCfgTabPreco(int pCodigo);
    double BuscaVlrMinimoConfig(int iConfig, const QString& sRegiao);
    QString BuscaCfgTabela(int pCodigo, const QString& psRegiao);
    bool GravaFaixa(int pFaixa, int pQtdMinima, int pQtdMaxima);
    void RegravaFaixas(const QList<TFaixaQuantidade>& pFaixas, bool pSoPreenchidas);
    bool GravaCfgTabPreco(data::DataSet& pCDSValores, data::DataSet& pCDSTabelas);
    double SelectVZQPreco(const QString& sCodigo, const QString& sRegiao, const QString& sFaixaPreco);

private:
    TDMConfig& m_dm;
};

} // namespace vz
