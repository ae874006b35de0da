#pragma once
// The data module: owns the ERP and configuration connections, their transactions and queries,
// and the business operations the screens call. One instance, the global DMConfig.
//
// The operations are implemented by topic in several files (UntDMConfig*.cpp); each topic keeps
// its declarations in its own block below.
#include "DMServices.h"
#include "dbaccess/VZDatabase.h"
#include "dbaccess/VZQuery.h"
#include "dbaccess/VZTransaction.h"
#include "platform/data/DataSet.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace vz {

// Operation chosen in the configuration wizard.
enum TCfgOperacao { coNova, coCopia, coAltera, coVisualiza, coElimina };

// A client dataset (in-memory table) of the data module.
using TClientDataSet = data::DataSet;

class TDMConfig {
public:
    TDMConfig();
    ~TDMConfig();
    TDMConfig(const TDMConfig&) = delete;
    TDMConfig& operator=(const TDMConfig&) = delete;

    // ---- state shared by the screens ------------------------------------------------------------
    TCfgOperacao OpcaoSel() const { return FOpcaoSel; }
    void setOpcaoSel(TCfgOperacao v) { FOpcaoSel = v; }
    bool bRetorno() const { return FbRetorno; }
    void setbRetorno(bool v) { FbRetorno = v; }
    QString EmpresaPat() const { return FEmpresaPat; }
    void setEmpresaPat(const QString& v) { FEmpresaPat = v; }
    QString CdTabRegiao() const { return FCdTabRegiao; }
    void setCdTabRegiao(const QString& v) { FCdTabRegiao = v; }
    QString sParamVEN180;
    QString sParamVEN190;

    // ---- components, in declaration order ------------------------------------------------------
    TVZDatabase VZDtERP;
    TVZDatabase VZDtConfig;
    TVZQuery VZQConfigs;
    TVZQuery VZQCadConfig;
    TVZQuery VZQCfgRepres;
    TVZQuery VZQCfgColecao;
    TVZQuery VZQColecao;
    TVZQuery VZQCondicao;
    TVZQuery VZQCfgCondicao;
    TVZQuery VZQRegiao;
    TVZQuery VZQTabPreco;
    TVZQuery VZQFaixas;
    TVZQuery VZQCfgPreco;
    TVZQuery VZQCotas;
    TVZQuery VZQCfgCotas;
    TVZQuery VZQCfgTabPreco;
    TVZQuery VZQProdutos;
    TVZQuery VZQClientes;
    TVZQuery VZQCfgClientes;
    TVZQuery VZQContatos;
    TVZQuery VZQPAITENS;
    TVZQuery VZQArquivo;
    TVZQuery VZQEmpresas;
    TClientDataSet CDSArquivo;      // cached ERP table catalogue (rows of VZQArquivo)
    TVZQuery VZQCfgPedAbertos;
    TVZQuery VZQCfgItensEsgotados;
    TVZQuery VZQPAITENSPROD;
    TVZQuery VZCfgParametros;
    TVZQuery VZQTabTam;
    TVZQuery VZQCfgImagem;
    TVZQuery VZQRepres;
    TVZTransaction VZTransactionERP;
    TVZTransaction VZTransactionConfig;
    TVZQuery VZQPrazos;
    TClientDataSet CDSCfgPreco;     // price buffer
    TVZQuery VZQPedCom;
    TVZQuery VZQEPedCom;
    TVZQuery VZQOrdemProdutos;
    TVZQuery VZQCfgContato;
    TVZQuery VZQCfgItensBloqEst;
    TVZQuery VZQEntregaProd;
    TVZQuery VZQCfgPrazos;
    TVZQuery VZQGrupoCor;

    // Every query of the module (for FechaTabelasConfig and the like).
    QList<TVZQuery*> Queries();

    // ---- start-up and connections ---------------------------------------------------------------
    void DataModuleCreate();
    void DataModuleDestroy();
    void DesconectaBases();
    bool ConectaBaseINI(const QString& pNmAplicacao, const QString& pBase, QString& pErro);

    // ---- ERP table names, parameters and lookups -------------------------------------------------
    // (implemented in UntDMConfigLookups.cpp)

    // ---- ERP key counters ---------------------------------------------------------------------------
    // (implemented in UntDMConfigCounters.cpp)

    // ---- configuration database schema upgrade --------------------------------------------------
    // (implemented in UntDMConfigUpgrade.cpp)
    void AtualizaBaseConfig();

    // ---- orders into the ERP ----------------------------------------------------------------------
    // (implemented in UntDMConfigPedidos.cpp and neighbours)

private:
    bool TestaConexao(TVZDatabase& db);
    static QString DriverBanco(const QString& pBanco, const QString& pVersao);

    TCfgOperacao FOpcaoSel = coNova;
    bool FbRetorno = false;
    QString FEmpresaPat;
    QString FCdTabRegiao;
};

// The one instance (created by the program before the main window).
extern TDMConfig* DMConfig;

} // namespace vz
