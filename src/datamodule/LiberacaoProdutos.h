#pragma once
// The release of products, item grids and item order, without widgets: the configuration's
// products (or materials), their item variants and the ERP proportion order copied into the
// configuration database, and the check of the products' delivery dates. TDMConfig forwards its
// release operations here; the ERP statements only the release reads are its own.
#include "DMServices.h"
#include "dbaccess/VZQuery.h"

#include <QDateTime>
#include <QStringList>

namespace vz {

class TDMConfig;

class TLiberacaoProdutos {
public:
    // The module gives the connections, the configuration being edited (VZQCadConfig), its
    // collections and regions, the ERP table names and the flag queries of the sold-out step.
    explicit TLiberacaoProdutos(TDMConfig& dm);
    TLiberacaoProdutos(const TLiberacaoProdutos&) = delete;
    TLiberacaoProdutos& operator=(const TLiberacaoProdutos&) = delete;

    // The three writes of the release (TDMConfig::GravaCfgProdutos and the like).
    bool GravaCfgProdutos(IProgressSink* poProgresso);
    bool GravaCfgPAITEN(IProgressSink* poProgresso);
    bool GravaCfgOrdemProdutos(IProgressSink* poProgresso);
    bool ValidaDataEntregaItensCarga(int pConfig, const QDateTime& pDataDe, const QDateTime& pDataAte);

    // The ERP reads: the products into the module's VZQProdutos (the sold-out step shows it too),
    // the rest into the release's own queries; each gives the number of rows read.
    int SelectVZQProdutos();
    int SelectVZPAITENS();
    int SelectVZQOrdemProdutos();
    int SelectVZQTabTam();
    int SelectVZQGrupoCor();

    // The statements of those reads, as they are opened (benchmarks replay them).
    QStringList SQLProdutos();
    QStringList SQLItens();
    QStringList SQLOrdem();

private:
    bool Produtos();
    int Abre(TVZQuery& q, const QStringList& linhas);

    TDMConfig& m_dm;
    TVZQuery VZQPAITENS;
    TVZQuery VZQTabTam;
    TVZQuery VZQOrdemProdutos;
    TVZQuery VZQGrupoCor;
};

} // namespace vz
