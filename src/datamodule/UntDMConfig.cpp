#include "UntDMConfig.h"

namespace vz {

TDMConfig* DMConfig = nullptr;

TDMConfig::TDMConfig()
{
    VZDtERP.setName("VZDtERP");
    VZDtConfig.setName("VZDtConfig");
    VZTransactionERP.setConnection(&VZDtERP);
    VZTransactionConfig.setConnection(&VZDtConfig);

    struct Q { TVZQuery* q; const char* name; TVZDatabase* db; bool databaseSet; };
    const Q queries[] = {
        {&VZQConfigs, "VZQConfigs", &VZDtConfig, false},
        {&VZQCadConfig, "VZQCadConfig", &VZDtConfig, true},
        {&VZQCfgRepres, "VZQCfgRepres", &VZDtConfig, false},
        {&VZQCfgColecao, "VZQCfgColecao", &VZDtConfig, false},
        {&VZQColecao, "VZQColecao", &VZDtERP, false},
        {&VZQCondicao, "VZQCondicao", &VZDtERP, false},
        {&VZQCfgCondicao, "VZQCfgCondicao", &VZDtConfig, false},
        {&VZQRegiao, "VZQRegiao", &VZDtERP, false},
        {&VZQTabPreco, "VZQTabPreco", &VZDtERP, false},
        {&VZQFaixas, "VZQFaixas", &VZDtConfig, false},
        {&VZQCfgPreco, "VZQCfgPreco", &VZDtConfig, false},
        {&VZQCotas, "VZQCotas", &VZDtERP, false},
        {&VZQCfgCotas, "VZQCfgCotas", &VZDtConfig, false},
        {&VZQCfgTabPreco, "VZQCfgTabPreco", &VZDtConfig, false},
        {&VZQProdutos, "VZQProdutos", &VZDtERP, false},
        {&VZQClientes, "VZQClientes", &VZDtERP, false},
        {&VZQCfgClientes, "VZQCfgClientes", &VZDtConfig, false},
        {&VZQContatos, "VZQContatos", &VZDtERP, false},
        {&VZQPAITENS, "VZQPAITENS", &VZDtERP, false},
        {&VZQArquivo, "VZQArquivo", &VZDtERP, false},
        {&VZQEmpresas, "VZQEmpresas", &VZDtERP, false},
        {&VZQCfgPedAbertos, "VZQCfgPedAbertos", &VZDtConfig, false},
        {&VZQCfgItensEsgotados, "VZQCfgItensEsgotados", &VZDtConfig, false},
        {&VZQPAITENSPROD, "VZQPAITENSPROD", &VZDtERP, false},
        {&VZCfgParametros, "VZCfgParametros", &VZDtConfig, false},
        {&VZQTabTam, "VZQTabTam", &VZDtERP, false},
        {&VZQCfgImagem, "VZQCfgImagem", &VZDtConfig, true},
        {&VZQRepres, "VZQRepres", &VZDtERP, false},
        {&VZQPrazos, "VZQPrazos", &VZDtERP, false},
        {&VZQPedCom, "VZQPedCom", &VZDtERP, false},
        {&VZQEPedCom, "VZQEPedCom", &VZDtERP, false},
        {&VZQOrdemProdutos, "VZQOrdemProdutos", &VZDtERP, false},
        {&VZQCfgContato, "VZQCfgContato", &VZDtConfig, false},
        {&VZQCfgItensBloqEst, "VZQCfgItensBloqEst", &VZDtConfig, true},
        {&VZQEntregaProd, "VZQEntregaProd", &VZDtConfig, true},
        {&VZQCfgPrazos, "VZQCfgPrazos", &VZDtConfig, true},
        {&VZQGrupoCor, "VZQGrupoCor", &VZDtERP, false},
    };
    // Queries whose form declares only the platform connection get their Database at the first
    // activation (TVZCustomQuery::setActive); the ones declared with Database have it now.
    for (const Q& q : queries) {
        q.q->setName(q.name);
        if (q.databaseSet) q.q->setDatabase(q.db);
        else q.q->setConnection(q.db);
    }
    CDSArquivo.setName("CDSArquivo");
    CDSCfgPreco.setName("CDSCfgPreco");
    DataModuleCreate();
}

TDMConfig::~TDMConfig()
{
    DataModuleDestroy();
}

QList<TVZQuery*> TDMConfig::Queries()
{
    return {&VZQConfigs, &VZQCadConfig, &VZQCfgRepres, &VZQCfgColecao, &VZQColecao, &VZQCondicao,
            &VZQCfgCondicao, &VZQRegiao, &VZQTabPreco, &VZQFaixas, &VZQCfgPreco, &VZQCotas,
            &VZQCfgCotas, &VZQCfgTabPreco, &VZQProdutos, &VZQClientes, &VZQCfgClientes, &VZQContatos,
            &VZQPAITENS, &VZQArquivo, &VZQEmpresas, &VZQCfgPedAbertos, &VZQCfgItensEsgotados,
            &VZQPAITENSPROD, &VZCfgParametros, &VZQTabTam, &VZQCfgImagem, &VZQRepres, &VZQPrazos,
            &VZQPedCom, &VZQEPedCom, &VZQOrdemProdutos, &VZQCfgContato, &VZQCfgItensBloqEst,
            &VZQEntregaProd, &VZQCfgPrazos, &VZQGrupoCor};
}

void TDMConfig::DataModuleCreate()
{
    FEmpresaPat = QStringLiteral("_001");
    FCdTabRegiao = QStringLiteral("-1");
}

void TDMConfig::DataModuleDestroy()
{
    DesconectaBases();
}

void TDMConfig::DesconectaBases()
{
    for (TVZDatabase* db : {&VZDtERP, &VZDtConfig}) {
        try {
            if (db->Connected()) db->setConnected(false);
        } catch (...) {
            // Shutting down: nothing to report to.
        }
    }
}

} // namespace vz
