#pragma once
// The data module: owns the ERP and configuration connections, their transactions and queries,
// and the business operations the screens call. One instance, the global DMConfig.
//
// The operations are implemented by topic in several files (UntDMConfig*.cpp); each topic keeps
// its declarations in its own block below.
#include "DMServices.h"
#include "EstoqueConfig.h"
#include "LeiturasConfig.h"
#include "LiberacaoClientes.h"
#include "LiberacaoProdutos.h"
#include "ParametrosERP.h"
#include "PrecosConfig.h"
#include "dbaccess/VZDatabase.h"
#include "dbaccess/VZQuery.h"
#include "dbaccess/VZTransaction.h"
#include "dbaccess/VZTransactionGuard.h"
#include "platform/data/DataSet.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

namespace vz {

class TRegrasComissao;
class TRegrasFinanceiras;
class TTransferenciaPedidos;

// Operation chosen in the configuration wizard.
enum TCfgOperacao { coNova, coCopia, coAltera, coVisualiza, coElimina };

// A report definition as the definition editor writes it (RELATORIO).
struct TRelatorioDef {
    QString Codigo, Nome, Descricao, Arquivo, CodigoSQL, CodigoSQL2;
    bool Ativo = true;
};
// What the definition editor read of a definition: its row (Existe false: the code had none).
struct TRelatorioLido {
    bool Existe = false;
    TRelatorioDef Def;
};
// One REL_PARAM row.
struct TRelParametro {
    QString CodCampo, Edit, Label, Campo, TabBusca, CpoCod, CpoDesc;
    int Tipo = 0;
    QString Acesso, Multi, Chave, Requerido;
};
// One REL_PARAM_OP row.
struct TRelOpcao {
    QString Codigo, Campo, Valor, Itens;
};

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
    TVZQuery VZQArquivo;
    TVZQuery VZQEmpresas;
    TClientDataSet CDSArquivo; // cached ERP table catalogue (rows of VZQArquivo)
    TVZQuery VZQCfgPedAbertos;
    TVZQuery VZQCfgItensEsgotados;
    TVZQuery VZQPAITENSPROD;
    TVZQuery VZCfgParametros;
    TVZQuery VZQCfgImagem;
    TVZQuery VZQRepres;
    TVZTransaction VZTransactionERP;
    TVZTransaction VZTransactionConfig;
    TVZQuery VZQPrazos;
    TClientDataSet CDSCfgPreco; // price buffer
    TVZQuery VZQCfgContato;
    TVZQuery VZQCfgItensBloqEst;
    TVZQuery VZQEntregaProd;
    TVZQuery VZQCfgPrazos;

    // Every query of the module (for FechaTabelasConfig and the like).
    QList<TVZQuery*> Queries();

    // ---- start-up and connections ---------------------------------------------------------------
    // (implemented in UntDMConfig.cpp)
    void DataModuleCreate();
    void DataModuleDestroy();
    void DesconectaBases();
    // Configures and connects VZDtERP (pBase "E") or VZDtConfig (any other pBase) from the INI
    // file pNmAplicacao, section "Banco" (keys "Banco", "versao", "Servidor", "Base", "usuario",
    // "senha"). True when the connection is open. A missing file: false and pErro "base do ERP" /
    // "base do Vevezuzozuze"; any other failure has shown one message and leaves pErro empty.
    // The configuration connection runs AtualizaBaseConfig right after it connects.
    bool ConectaBaseINI(const QString& pNmAplicacao, const QString& pBase, QString& pErro);
    // After a lost connection: connects the ERP again, and the configuration database when its
    // connection is gone (not open, or a trivial statement fails for a lost connection). True
    // when both are connected; nothing shown.
    bool ReconectaBases();
    // True while the last ReconectaBases could not connect both databases: the screens' next
    // action tries again before it runs.
    bool ReconexaoPendente() const { return FReconexaoPendente; }
    // True when `e` is a lost connection, or either database is no longer open.
    bool ConexaoPerdida(const Exception& e) const;

    // ---- ERP table names, parameters and lookups -------------------------------------------------
    // (implemented in UntDMConfigLookups.cpp)
    //
    // Names of tables and columns given to these operations (and EmpresaPat, and the catalogue's
    // entries) must be plain SQL names, [A-Za-z0-9_]; anything else raises EDatabaseError with
    // "Nome de tabela inválido"/"Nome de coluna inválido" (Existe shows it in its error box).
    // Variant results are QVariants: an unassigned value is an invalid QVariant (it reads as "");
    // the several-field results are QVariantLists. Value::fromVariant gives the Delphi
    // conversions.

    // Physical ERP table of a base name: Tab + EmpresaPat, or the ERP catalogue's entry for Tab
    // while CDSArquivo is open. Ret is not used.
    QString DBLocal(const QString& Tab, bool Ret = false);
    // True when CDSArquivo is open and lists a table for sTabela.
    bool ExisteTabArqLocalERP(const QString& sTabela);
    // Loads the ERP table catalogue ARQLOCAL into CDSArquivo (left as it is when already open).
    void SelectVZQArqLocal();
    // (Re)opens VZQEmpresas on the ERP companies (EMP_NOME, EMP_PAT).
    void SelectVZQEmpresas();
    // Company parameter of EMP_PARAM for the current company; one blank when missing. While a send
    // batch runs each parameter is read once (FCacheEnvio).
    QString BuscaParametro(const QString& pTipo, int pCodigo, bool pbMostraMsg = false);
    // The same for one of the named parameters (ParametrosERP.h).
    QString BuscaParametro(const TParametroERP& p, bool pbMostraMsg = false)
    {
        return BuscaParametro(QString::fromLatin1(p.Tipo), p.Codigo, pbMostraMsg);
    }

    // Generic lookups: the value of sCampoBusca (several fields separated by ';' give a
    // QVariantList) in the first row whose fields sCampoNome (';'-separated) are "like" the values
    // sCampoValor (';'-separated, each written as Aspas makes it). The values are bound as
    // parameters: a quote inside a value neither breaks nor changes the statement. No row: ""
    // for one field, a list of two invalid QVariants for several. bRecria is not used.
    QVariant BuscaValorERP(const QString& sTab, const QString& sCampoNome, const QString& sCampoBusca,
                           const QString& sCampoValor, bool bRecria = false, bool bUsaDBLocal = true);
    QVariant BuscaValorConfig(const QString& sTab, const QString& sCampoNome, const QString& sCampoBusca,
                              const QString& sCampoValor);
    // The same with the values given apart (not quoted), one per field of sCampoNome.
    QVariant BuscaValorERPPar(const QString& sTab, const QString& sCampoNome, const QString& sCampoBusca,
                              const QList<Value>& pValores, bool bUsaDBLocal = true);
    QVariant BuscaValorConfigPar(const QString& sTab, const QString& sCampoNome, const QString& sCampoBusca,
                                 const QList<Value>& pValores);
    // " 1=1 " followed by " and <field> like <value>" per field (text; values as given).
    static QString CriaWhere(const QString& sCampo, const QString& sValor);
    static QString Cria_Where(const QString& sCampo, const QString& sValor)
    {
        return CriaWhere(sCampo, sValor);
    }
    // True when the ERP table (through DBLocal) has a row whose fields are like the values
    // (',' or ';' separated, quoted as Aspas makes them; bound as parameters). An error is shown
    // in a box titled "Vevezuzozuze Orvek ZEL" and gives false.
    bool Existe(const QString& sTabela, const QString& sCampoNome, const QString& sCampoValor);
    bool ExistePar(const QString& sTabela, const QString& sCampoNome, const QList<Value>& pValores);

    // "'" + sValue + "'" without doubling quotes inside (quoted lists of codes and flags).
    static QString Aspas(const QString& sValue);
    // An SQL text literal: quotes inside doubled.
    static QString QuotedStr(const QString& sValue);
    // The number as text with "." as decimal point, whatever the process locale.
    static QString PermanecePonto(double vValor);
    // The highest pCampo of pTabela (as given, not through DBLocal) on pBase, compared as numbers
    // over the codes that are numbers (0 for none), plus one, zero-padded to pTam.
    QString Proximo(TVZDatabase* pBase, const QString& pTabela, const QString& pCampo, int pTam);
    // The number in decimal with "0" in front up to the width.
    static QString CompletaZeros(qint64 pNumero, int pTamanho);
    // Each line followed by one blank, joined.
    static QString MontaString(const QStringList& pLista);
    // The query's SQL text with ":NAME" replaced by each parameter's value as a quoted literal.
    static QString GetSQLInfo(TVZQuery& Qry);
    // CURRENT_DATE of the configuration server (the computer's date when no row comes back).
    QDate DataServidor();
    // Current value of the configuration code generator.
    int BuscaUltCodigo();
    // Quoted, ", "-separated price regions of the configuration open in VZQCadConfig; 'ZZZZZ' when none.
    QString ListaRegioesConfig();
    // Search texts of the order screen.
    QString SelectConsultaRepres();
    QString SelectConsultaClientes(const QString& pCodRep);
    QString SelectConsultaColecoes();
    // Busy cursor on or off.
    void Ocupado(bool bValue, const void* Sender = nullptr);
    // Closes every open query of the module on VZDtConfig.
    void FechaTabelasConfig();
    // Deletes the rows of the configuration open in VZQCadConfig from pTabela (key column
    // pCampoChave) and commits; an error is shown and gives false. pQuery is closed first.
    bool DeletaDados(int pCodigo, const QString& pTabela, const QString& pCampoChave, TVZQuery* pQuery);
    // The same delete without the commit, for rewrites that delete and insert in one transaction;
    // errors go to the caller (who rolls back).
    void DeletaDadosSemCommit(int pCodigo, const QString& pTabela, const QString& pCampoChave,
                              TVZQuery* pQuery);
    // `nome` when it is a plain SQL name ([A-Za-z0-9_], blanks around it ignored), else
    // EDatabaseError "Nome de <oQue> inválido: ...".
    static QString NomeSQL(const QString& nome, const QString& oQue = QStringLiteral("tabela"));
    // ":nome" for a text parameter compared with a column; on Firebird a CAST to VARCHAR(4000), so
    // that a value longer than the column compares as unequal instead of failing.
    static QString ParametroTexto(const TVZDatabase& db, const QString& nome);

    // ---- configuration header ----------------------------------------------------------------------
    // (implemented in UntDMConfigConfiguracao.cpp)
    // Writes run on VZDtConfig as one unit of work each: committed (CommitRetaining on
    // VZTransactionConfig) when every statement succeeded, rolled back (RollbackRetaining) before
    // the error is reported or raised otherwise. Values are bound. Dates: an invalid QDateTime
    // writes NULL.

    // (Re)opens VZQConfigs on every CONFIG row by CONF_CODIGO and moves to the last one.
    void SelectVZQConfigs();
    // (Re)opens VZQCadConfig on configuration pCodigo (a pending edit or insert is cancelled; -9
    // gives an empty row set); date fields get the edit mask "!99/99/9900;1;_", the minimum
    // values show as currency. True when the row exists.
    bool SelectVZQCadConfig(int pCodigo);
    // Updates the header of VZQCadConfig when it has a CONF_CODIGO, else inserts a new one (its
    // code from the database, returned by the insert) and reopens VZQCadConfig on it. True;
    // errors raise (after the rollback).
    bool GravaConfiguracao(const QString& pDescricao, const QDateTime& pDtValidade, double pVlrMinimo,
                           double pVlrMinimoPed, double pQtdeMaxItem, const QString& pEmpresa,
                           const QString& pBloqueia, int pRefer, const QString& pTpItem,
                           const QString& pIdConverte, const QString& pIdDigPreco,
                           const QString& pIdCliEmailObr, const QString& pIdRelEstoque,
                           const QString& pIdImgProduto, const QString& pObservacao,
                           const QString& pIdDigColecao, const QDateTime& pDtDeEntrega,
                           const QDateTime& pDtAteEntrega);
    // Saves the header from VZQCadConfig's current values and rewrites the configuration's
    // representatives from pCDSRepres, both in one unit of work. A header error raises; a
    // representatives error is shown and gives false. On failure nothing is saved and VZQCadConfig
    // keeps what the user typed; on success it is reopened on the saved header.
    bool GravaCfgRepres(TClientDataSet& pCDSRepres);
    // Release date and the three dates of the load of the configuration in VZQCadConfig; an error
    // is shown and gives false.
    bool GravaDtLiberacao(const QDateTime& pData, const QDateTime& pDtValidade, const QDateTime& pDtDeEntrega,
                          const QDateTime& pDtAteEntrega);
    // True when a representative already downloaded the configuration.
    bool VerificaHouveSincr(int piCodConfig);
    // True when the configuration exists and is not released.
    bool OkElimina(int pCodigo);
    // Deletes the configuration with every row that depends on it (delivery dates, stock blocks,
    // sold-out items, quotas, prices, item grid, price tables, items, conditions, collections,
    // representatives, picture, delivery periods, item order) and the header. An error is shown
    // and gives false with nothing deleted.
    bool EliminaConfig(int pCodigo);
    // True when any client of the configuration database has an average payment term.
    bool VerificaCheckBoxPrzMedio();

    // ---- per-configuration selections ---------------------------------------------------------------
    // (implemented in UntDMConfigSelecoes.cpp)
    // Candidates come from the ERP (tables through DBLocal); while OpcaoSel is coVisualiza the
    // representatives, collections, conditions and quotas come from the configuration's own rows
    // under the same column names. Queries are left open for the caller. A save (Grava*) rewrites
    // the configuration's rows of its table (configuration: CONF_CODIGO of VZQCadConfig) from the
    // chosen rows of the screen's dataset in one unit of work: on an error the earlier rows stay,
    // the error is shown and the result is false. The dataset's controls are disabled meanwhile.

    // VZQRepres: CODREP, NOME, EMAIL of the active ERP representatives by CODREP (view: the
    // configuration's CONFIG_REPRES rows, configuration of VZQConfigs).
    void SelectVZQRepres();
    // VZQCfgRepres: CONF_CODIGO, CODREP, DTSINCRONIZACAO, HRSINCRONIZACAO. True when rows came.
    bool SelectVZQCfgRepres(int pCodigo);
    // Rows with IDSELECIONADO "S": CONFIG_REPRES (CODREP) and REPRESEN.NMREPRESENTANTE := NOMREP.
    bool GravaRepresentantes(TClientDataSet& pCDSRepres);
    // VZQColecao: CODIGO, DESCRICAO of the ERP collections (material groups when CONF_IDTPITEM of
    // VZQCadConfig is not "P") by CODIGO.
    void SelectVZQColecao();
    // VZQCfgColecao: COL_CONFIG, COL_COLECAO. True when rows came.
    bool SelectVZQCfgColecao(int pCodigo);
    // Rows with IDSELECIONADO "S": COLECAO (CODIGO, DESCRICAO).
    bool GravaCfgColecao(TClientDataSet& pCDSColecao);
    // VZQCondicao: CODCOND, DESCRICAO, NRPAR, DIAVE, NRDIA, ENTRADA, DESCMAX, PRAZOINI, TAXA,
    // TABELA by DESCRICAO.
    void SelectVZQCondicao();
    // VZQCfgCondicao: COND_CONF, COND_CODCOND, COND_TAXA, COND_TABELA. True when rows came.
    bool SelectVZQCfgCondicao(int pCodigo);
    // The dataset filtered by IDSELECIONADO = 'S' (filter switched off at the end): CONDICAO.
    bool GravaCfgCondicao(TClientDataSet& pCDSCondicao);
    // VZQPrazos: PRAZO, DESCRICAO, DT_INICIO, DT_FIM of the ERP periods of type "V" or none, active
    // or without the flag (always the ERP).
    void SelectVZPrazos();
    // VZQCfgPrazos: TABP_CONFIG, TABP_PRAZO, TABP_DESCRICAO. True when rows came.
    bool SelectVZQCfgPrazos(int pCodigo);
    // Rows with IDSELECIONADO "S": TABPRZ (CODIGO, DESCRICAO).
    bool GravaCfgPrazos(TClientDataSet& pCDSPrazos);
    // VZQCotas: CODIGO, DESCRICAO, NMCOLECAO of the active ERP items (products or materials) of the
    // configuration's collections that have a price in one of its price tables (view: the
    // configuration's COTAS items present in its PRODUTO and COLECAO).
    void SelectVZQCotas();
    // VZQCfgCotas: COTAS_CONFIG, COTAS_CODREP, COTAS_PRODUTO, COTAS_QTDCOTA. True when rows came.
    bool SelectVZQCfgCotas(int pCodigo);
    // The dataset filtered by QTDCOTA <> 0 (left so): COTAS (CODREP, CODIGO, QTDCOTA).
    bool GravaCfgCotas(TClientDataSet& pCDSCotas);
    // The configuration's collection codes quoted (quotes doubled), ", "-separated; 'zz' when none.
    QString ListaColecoesConfig();
    // VZCfgParametros on the PARAMETROS row.
    void SelectVZQCfgParametros();
    // SQL texts of the ERP's active representatives and of the configuration database's.
    QString BuscaRepresenERP();
    QString BuscaRepresentantes();
    // Lines of a select of CODREP of the active representatives of REPRESEN.
    QStringList SelectVZQCfgRepresAtivo();
    // True when the representative is in no released configuration valid today or later.
    bool SelectValidaInativacao(const QString& psCodRep);
    // VZQCfgImagem: CNFIMG_CONFIG, CNFIMG_IMAGEM. True when a row came.
    bool SelectVZQCfgImagem(int pCodigo);
    // The background picture of configuration pCodigo: CONFIG_IMAGEM updated or inserted with the
    // bytes as they are, in one unit of work. Errors raise after the rollback.
    void GravaImagemConfig(int pCodigo, const QByteArray& pImagem);
    // Runs `etapas` (data-module writes that are units of work of their own) as one unit of work on
    // the configuration database: committed when it returns true, rolled back entirely when it
    // returns false or raises (the error goes on). True when committed. With `poProgresso` its bar
    // pulses while the commit runs.
    bool ExecutaUnidadeConfig(const std::function<bool()>& etapas, IProgressSink* poProgresso = nullptr);

    // The release of the configuration in VZQCadConfig ("Confirmar" of the release step), refused
    // while the wizard only views it (OpcaoSel coVisualiza), once a representative has downloaded
    // it, without a validity date, with the delivery period reversed or with a product delivery date
    // outside it. Otherwise one unit of work: the header (when VZQCadConfig is being edited, with
    // the validity and the period given), the products, the item grid, the item order, the clients
    // and the release dates, all committed or none.
    struct TLiberacao {
        QDateTime Liberacao;  // invalid: the server's date
        QDateTime Validade;   // invalid: refused
        QDateTime DeEntrega;  // invalid: 01/01/2000
        QDateTime AteEntrega; // invalid: 31/12/2050
        bool RecarregaClientes = false;
        bool PrazoMedio = false;
    };
    struct TResultadoLiberacao {
        bool Liberada = false;
        QString Recusa;     // why nothing was tried (the release step shows it as information)
        QString EtapaFalha; // the part that failed, when the release was tried and rolled back
        QString Erro;       // the error raised on the way (empty when the failing part showed its own)
    };
    TResultadoLiberacao LiberaConfiguracao(const TLiberacao& pLiberacao, IProgressSink* poProgresso);

    // ---- price tables and quantity bands ------------------------------------------------------------
    // (implemented by TPrecosConfig, PrecosConfig.h; UntDMConfigPrecos.cpp forwards to it)
    // Prices are split by size band only when sParamVEN180 is "S" and by colour group only when
    // sParamVEN190 is "S"; otherwise the rows carry "UU" ("Sem Faixa Tamanho", "Sem Grupo Cor").
    // While OpcaoSel is coVisualiza the region and price lists read the configuration's own rows.

    // VZQRegiao: REGIAO, DESCRICAO, PADRAO of the released ERP regions (pRegiao: that one only;
    // empty: all). CdTabRegiao takes the first row's REGIAO when a row came.
    void SelectVZQRegiao(const QString& pRegiao);
    // VZQTabPreco: CODIGO, DESCRICAO, NMCOLECAO, REGIAO, PESO, FAIXA_TAM, DS_FAIXA_TAM, GRUPO_COR,
    // DS_GRUPO_COR, PRECO_00 of the active items of the configuration's collections in region
    // pTabela (highest price of the rows a line stands for), the rows of one item together.
    void SelectVZQTabPreco(const QString& pTabela);
    // VZQFaixas: FAIX_NRFAIXA, FAIX_QTDMINIMA, FAIX_QTDMAXIMA in band order.
    void SelectVZQFaixas();
    // VZQCfgPreco: the configuration's TABPRE_PRODUTO rows (of region psTabela unless empty); a
    // blank size band or colour group reads "UU". True when rows came.
    bool SelectVZQCfgPreco(int pCodigo, const QString& psTabela);
    // VZQCfgTabPreco: TABP_CONFIG, TABP_REGIAO, TABP_DESCRICAO. True when rows came.
    bool SelectVZQCfgTabPreco(int pCodigo);
    // TABP_VLRMINIMO of the configuration's region; 0 when it has no such region.
    double BuscaVlrMinimoConfig(int iConfig, const QString& sRegiao);
    // "S" when the configuration has the region, else "N".
    QString BuscaCfgTabela(int pCodigo, const QString& psRegiao);
    // Inserts a quantity band and commits; true (errors raise after the rollback).
    bool GravaFaixa(int pFaixa, int pQtdMinima, int pQtdMaxima);
    // One quantity band as the band editor holds it.
    using TFaixa = TFaixaQuantidade;
    // Replaces every band by pFaixas (in that order) in one unit of work: on an error the old bands
    // stay and the error raises. pSoPreenchidas drops the bands whose minimum and maximum are 0.
    void RegravaFaixas(const QList<TFaixa>& pFaixas, bool pSoPreenchidas);
    // Rewrites the price tables and prices of the configuration in VZQCadConfig from the price
    // step's datasets in one unit of work: pCDSValores (TABELA, CODIGO, CODFAIXATAM, NRFAIXA,
    // QTDMINIMA, QTDMAXIMA, PRECO, PRECO_ORI, CODGRUPOCOR; its filter is switched off meanwhile and
    // on again, its order left "TABELA;CODIGO") and pCDSTabelas (REGIAO, VLRMINIMO, optional
    // DESCRICAO). One TABPRECO row per table with values: description from the ERP's released
    // region (30 characters), else from pCDSTabelas. On an error the earlier tables and prices
    // stay, the error is shown and the result is false.
    bool GravaCfgTabPreco(TClientDataSet& pCDSValores, TClientDataSet& pCDSTabelas);
    // The ERP price of item sCodigo in region sRegiao, of size band sFaixaPreco when it is neither
    // blank nor "UU" and the ERP knows it; 0 when none.
    double SelectVZQPreco(const QString& sCodigo, const QString& sRegiao, const QString& sFaixaPreco);

private:
    TPrecosConfig FPrecos{*this};

public:
    // What the screens read of the configuration's rows (LeiturasConfig.h): a save writes only
    // what the user changed since, or is refused naming another user's change of the same rows.
    TLeiturasConfig& Leituras() { return FLeituras; }

private:
    TLeiturasConfig FLeituras{*this};

public:
    // ---- stock balance, sold-out and stock-blocked items ----------------------------------------------
    // (implemented by TEstoqueConfig, EstoqueConfig.h; UntDMConfigEstoque.cpp forwards to it)
    // A row's presence is the flag: CONFIG_ITENS_ESGOTADOS (sold out), CONFIG_ITENS_BLOQ_EST
    // (blocked without stock), ENTREGA_PROD (delivery date of a product). Errors raise.

    // (Re)opens VZQProdutos on the item variants of the configuration in VZQCadConfig: CODIGO,
    // DESCRICAO, COR_COD, COR_DESC, TAM, SALDO, MARCA, DESC_MARCA, by code, colour and size order.
    // Products (CONF_IDTPITEM "P"), on VZDtERP: the active items of the configuration's
    // collections with a price of type P in one of its regions, listed only with a stock row in a
    // location of priority '1' or '7'; SALDO = stock (once per proportion-order row of type V of
    // the code and colour) + positive PEDIDO3 + positive OF_ITEN under an active term - positive
    // ERP order items. Materials: CODIGO, DESCRICAO, COR_COD, COR_DESC, MARCA, DESC_MARCA (no
    // size, no balance). View mode (coVisualiza): on VZDtConfig, the configuration's own released
    // item grid with SALDO null; VZQProdutos then stays on VZDtConfig.
    void SelectVZQProdutosEsgotar();
    // VZQCfgItensEsgotados: CIE_CONFIG, CIE_CODI, CIE_COR, CIE_TAM. True when rows came.
    bool SelectVZQCfgItensEsgotados(int pCodigo);
    // VZQCfgItensBloqEst: CIB_CONFIG, CIB_CODI, CIB_COR, CIB_TAM. True when rows came.
    bool SelectVZQCfgItensBloqEst(int pCodigo);
    // VZQEntregaProd: ENPR_CONFIG, ENPR_CODIGO, ENPR_DATA.
    void SelectVZQEntregaProd(int pCodigo);
    // Statement texts: 'D' the delete of one row, any other character the insert. Parameters
    // CONFIG (integer), CODIGO, COR, TAM (text), DATA (date; delivery dates); the caller executes
    // the text on VZDtConfig and commits.
    static QString InsertDeleteItensEsgotados(QChar pOperacao);
    static QString InsertDeleteItensBloqEst(QChar pOperacao);
    static QString InsertDeleteEntregaProd(QChar pOperacao);
    // Sold-out (pTipo 'E') or stock-blocked (any other) mark of variant (pCodigo, pCor, pTam) of
    // configuration pConfig: the row inserted when pMarcado and missing, deleted when not pMarcado
    // and present, in one unit of work (the open VZQCfgItensEsgotados / VZQCfgItensBloqEst are read
    // again). True when a row was written. Errors raise after the rollback.
    bool MarcaItemConfig(QChar pTipo, int pConfig, const QString& pCodigo, const QString& pCor,
                         const QString& pTam, bool pMarcado);
    // Delivery date of products pCodigos of configuration pConfig: each product's ENTREGA_PROD row
    // deleted and, with a valid pData, written again, all in one unit of work. Errors raise after
    // the rollback.
    void GravaEntregaProd(int pConfig, const QStringList& pCodigos, const QDateTime& pData);

private:
    TEstoqueConfig FEstoque{*this};

public:
    // ---- configuration copy ---------------------------------------------------------------------------
    // (implemented in UntDMConfigCopia.cpp)

    // Copies the configuration under the current row of VZQConfigs to a new one: a new header with
    // its 18 settings (VZQCadConfig is emptied first, so the save always inserts; it is left on
    // the new header), then, under the new code, its representatives (never synchronised),
    // collections, payment conditions, price tables, prices (bDuplicaPrecoCarga: as they are;
    // otherwise rebuilt at the ERP's current prices, GravaPrecoCfg), delivery periods, quotas,
    // sold-out and blocked items and delivery dates, each table with the columns its list query
    // reads. Neither the release date, the release copies nor the picture are copied. The tables
    // are committed together; on any failure the new configuration is deleted again and
    // VZQCadConfig is left empty: an insert error raises, a price insert or commit error is shown
    // and gives false. True when everything was copied.
    bool CopiaConfiguracao(bool bDuplicaPrecoCarga);
    // Rebuilds the price rows of oQuery (PREC_PRODUTO, PREC_TABELA, PREC_FAIXA_TAM, PREC_FAIXA,
    // PREC_QTDMINIMA, PREC_QTDMAXIMA, PREC_GRUPO_COR) under configuration iConfig with PREC_PRECO =
    // PREC_PRECO_ORI = the ERP's price of the item in that region and size band (SelectVZQPreco; 0
    // when none), through the buffer CDSCfgPreco, in one array insert and one commit. ERP lookup
    // errors raise; an insert error is rolled back, shown and gives false. The buffer is closed.
    bool GravaPrecoCfg(TVZQuery& oQuery, int iConfig);
    // "Insert into <pTabela> ( <field>, ... ) values ( :<field>, ...)" for the fields of pQuery,
    // lines joined by MontaString. Table and field names must be plain SQL names.
    static QString MontaInsertCampos(const QString& pTabela, TVZQuery& pQuery);

    // ---- release: products, item grids and item order ----------------------------------------------
    // (implemented by TLiberacaoProdutos, LiberacaoProdutos.h; UntDMConfigLiberacaoProdutos.cpp
    // forwards to it)
    // The three writes act on the configuration in VZQCadConfig (saved just before) and copy from the
    // company's ERP what the representatives' application loads: PRODUTO (the products, or
    // materials when CONF_IDTPITEM is not "P", of the configuration's collections that are active
    // and priced in one of its regions; products also need an item with ATIVO 'S'), PA_ITEN (their
    // item variants, with size band by "VEN" 180, colour group by "VEN" 190, sold-out and
    // stock-blocked flags) and PRODUTO_ORDEM (every ERP proportion-order row of type 'V'). Each one
    // deletes the configuration's rows of its table and inserts the new ones as one unit of work:
    // on any error the earlier rows stay, the text is shown in the plain message dialog and the
    // result is false. poProgresso (may be null) gets the caption and one step per ERP row.
    bool GravaCfgProdutos(IProgressSink* poProgresso);
    bool GravaCfgPAITEN(IProgressSink* poProgresso);
    bool GravaCfgOrdemProdutos(IProgressSink* poProgresso);
    // True when configuration pConfig has no product delivery date, or when its earliest and latest
    // lie within pDataDe .. pDataAte (bounds included). Errors raise.
    bool ValidaDataEntregaItensCarga(int pConfig, const QDateTime& pDataDe, const QDateTime& pDataAte);
    // (Re)open on VZDtERP: VZQProdutos on the products (CODIGO, DESCRICAO, COLECAO, PESO, UNIDADE,
    // LINHA, DESCLINHA, MARCA, DESC_MARCA, GRUPO, DESC_GRUPO), VZQPAITENS on the item variants
    // (CODIGO, COR, TAM, DESCRICAO, POSICAO), VZQOrdemProdutos on the proportion order (CODIGO, COR,
    // TAM, ORDEM), VZQTabTam on the sizes (TAM, FAIXA_PRECO), VZQGrupoCor on the colours (GRUPO, COR).
    // All but VZQProdutos are the release's own queries.
    void SelectVZQProdutos();
    void SelectVZPAITENS();
    void SelectVZQOrdemProdutos();
    void SelectVZQTabTam();
    void SelectVZQGrupoCor();

private:
    TLiberacaoProdutos FLiberacaoProdutos{*this};

public:
    // ---- release: clients and contacts ------------------------------------------------------------
    // (implemented by TLiberacaoClientes, LiberacaoClientes.h; UntDMConfigLiberacaoClientes.cpp
    // forwards to it; VZQClientes, VZQCfgClientes and VZQContatos are the release's own queries)
    // Brings the clients (CLIENTE) and contacts (CONTATO_CLI) of the configuration's representatives
    // (CONFIG_REPRES of the configuration in VZQCadConfig) up to date with the company's ERP
    // clients, including those linked to a representative in CLI_COM. A client is keyed by
    // (CLI_CODREP, CLI_CNPJ) and never deleted: a new active ERP client is inserted (CLI_IDENVIADO
    // "N", next free CLI_CODI, its named ERP contacts numbered 1, 2, ...); a stored one is rewritten
    // when pbRecarrega ("S") or when its status changed ("R"), keeping its code, CLI_CODCLIREP and
    // contacts. CLI_PRZMEDIO is CalculaPrzMedioCliente of the ERP CONDICAO when bPrazoMedio, else
    // 0. One unit of work: on any error nothing is kept, the text is shown in the plain message
    // dialog and the result is false. poProgresso (may be null) gets "Gravando os Clientes" and
    // one step per ERP row.
    bool GravaCfgClientes(bool pbRecarrega, IProgressSink* poProgresso, bool bPrazoMedio);
    // VZQClientes (ERP): the clients of the configuration's representatives, CLI_COM links included,
    // ordered by CODCLI, CODREP.
    void SelectVZClientes();
    // True when CLIENTE has no row for (pCodRep, pCNPJ); otherwise false with its CLI_IDSTATUS in
    // psStatus. VZQCfgClientes is closed again.
    bool SelectVZCfgClientes(const QString& pCodRep, const QString& pCNPJ, QString& psStatus);
    // VZQContatos (ERP): the contacts with a name of ERP client pCodcli. pPrimeira builds the
    // statement; later calls only rebind the client.
    void SelectVZContatos(bool pPrimeira, const QString& pCodcli);
    // Average of the 3-character day slots of an ERP payment condition ("030060090" gives 60), the
    // sum divided by the slot count, truncated; a slot that is not a number counts as 0; blank: 0.
    static int CalculaPrzMedioCliente(const QString& sCondicao);
    // Client status from the ERP flags: "N" unless pAtivo is exactly "S", then "B" unless
    // pBloqueio is exactly "N", else "S".
    static QString StatusCliente(const QString& pAtivo, const QString& pBloqueio);

private:
    TLiberacaoClientes FLiberacaoClientes{*this};

public:
    // ---- reports ----------------------------------------------------------------------------------------
    // (forwarded to TRelatoriosConfig, RelatoriosConfig.h)
    // Opens the preview of `Report` prepared from the template "layout/<Arquivo>.prt": an older
    // preview of the same screen `Tela` (the active window when null) is closed first, the new one
    // is owned by that screen and gets its tab. The window itself belongs to the user interface,
    // which installs it (IReportWindows); without one a message says so.
    void Chama_RelatorioWin(report::TprReport* Report, const QString& Arquivo, QObject* Tela = nullptr);

    // Report definitions of the definition editor. Every value is bound; each rewrite (delete then
    // insert) is one unit of work: a failure rolls it back, the stored definition stays whole and
    // the error goes on to the caller.
    // The RELATORIO row of the code (CODIGOSQL and CODIGOSQL2 as given). A main or auxiliary SQL
    // that is not a query is refused (Exception with RecusaSQLRelatorio's text), nothing written.
    // With `pLido` (what the editor read) two users on one definition keep each other's saved
    // changes: the row is locked, only the fields this user changed are written, and the same
    // field changed by both, a definition another user deleted or one another user created with
    // the code refuses the save (EConflitoConfig), writing nothing; `pLido` then takes what is
    // stored, so that pressing again writes this user's values. After a save it holds what was
    // written.
    void GravaRelatorio(const TRelatorioDef& pRel, TRelatorioLido* pLido = nullptr);
    // Why a report's stored SQL (single quotes written as double ones) cannot be a report: a
    // report only reads, so it must be one query, a SELECT or WITH ... SELECT (after blanks,
    // comments and opening parentheses). Empty when it is one, or when it is empty. `pQual` names
    // the SQL in the message ("principal", "auxiliar").
    static QString RecusaSQLRelatorio(const QString& pSql, const QString& pQual);
    // The REL_PARAM rows and the REL_PARAM_OP rows of the code, both replaced together.
    // With `pLido`, against the rows GuardaLeituraRelatorio recorded: only the parameters this user
    // changed are written, the same parameter changed by both, options another user changed, or a
    // definition another user deleted refuse the save (EConflitoConfig), writing nothing.
    void GravaParametrosRelatorio(const QString& pCodigo, const QList<TRelParametro>& pParametros,
                                  const QList<TRelOpcao>& pOpcoes, TRelatorioLido* pLido = nullptr);
    // The definition, its parameters and its options. With `pLido`, a definition another user
    // changed, deleted or created since it was read is not deleted (EConflitoConfig); `pLido` then
    // takes what is stored, so that pressing again deletes it.
    void ExcluiRelatorio(const QString& pCodigo, TRelatorioLido* pLido = nullptr);
    // Records the definition's parameter and option rows as read: called before the editor reads
    // them.
    void GuardaLeituraRelatorio(const QString& pCodigo);

    // ---- ERP key counters ---------------------------------------------------------------------------
    // (implemented in UntDMConfigCounters.cpp)
    // Next free key of column pCampo of the ERP table pTabela from the ERP counter table CODIGOS,
    // zero-padded to the counter's width (pTamanho for a new counter). Locks the counter row
    // first (on Firebird and PostgreSQL the lock also reads the row), so concurrent workstations
    // never draw the same key; ends with CommitRetaining on VZTransactionERP (a failure rolls the
    // ERP transaction back, releasing the lock, and raises). Statements stay prepared in a batch.
    QString ProximoERP(const QString& pTabela, const QString& pCampo, int pTamanho);

    // ---- configuration database schema upgrade --------------------------------------------------
    // (implemented in UntDMConfigUpgrade.cpp; steps and scripts in UntScriptsCfg)
    // Brings the configuration database (VZDtConfig) up to the current schema. Each script runs
    // only while the catalogue says its change is missing and is committed by itself; a failing
    // script shows "Erro na Atualização da Base: " + CR + the server's text and ends its step, the
    // next steps still run and the next start retries it. Called right after connecting.
    void AtualizaBaseConfig();
    // Fills PA_ITEN.PAIT_POS_TAM with the position of each size in its item's ERP size range
    // (DBLocal("PRODUTO"), DBLocal("FAIXA_ITEN") on VZDtERP); commits on VZTransactionConfig.
    // Errors of single updates are skipped; other errors roll back and raise.
    void AlimentaPosTam();

    // ---- orders into the ERP ----------------------------------------------------------------------
    // (implemented in UntDMConfigPedidos.cpp and neighbours)

    // -- financial block rules and commission rules --
    // (forwarded in UntDMConfigFinanceiro.cpp and UntDMConfigComissao.cpp to the services
    // TRegrasFinanceiras, RegrasFinanceiras.h, and TRegrasComissao, RegrasComissao.h)
    // None of these commits or rolls back: reads run on the connection's transaction as it is, and
    // the PED_COM rows written by GravaComissoesPedCOM stay pending in the caller's ERP unit of
    // work. Database errors raise (EDatabaseError and the like). Client, representative, product
    // and CNPJ values reach SQL as bound parameters; CNPJs are compared with blanks removed on both
    // sides, and a client without CNPJ is identified by its code in the current company only.

    // Financial block of an order of ERP client sCliente (code) with net value vValorPedido. Tests
    // every rule, in this order, whatever the earlier ones found:
    //   "1" credit analysis DT_ANALISE older than "VEN" 60 days;  "2" overdue open receivables
    //   ("VEN" 30 = "S");  "3" no receivable at all ("VEN" 40 = "S");  "4" credit limit exceeded
    //   ("VEN" 50 = "S", LimiteCreditoERP("P", ...));  "5" more than "VEN" 240 days since the
    //   last receivable of status N was issued ("VEN" 240 > 0).
    // True when at least one applies. sObsBloq is emptied first and gets the CODMEN of the
    // company's MENSAGEM row of the first applying rule that has one (PADRAO = rule number).
    // Every failing read raises (rule 3's existence test too). sPedido is not used.
    bool BloqueioPedidoFinanceiroERP(const QString& sPedido, const QString& sCliente, double vValorPedido,
                                     QString& sObsBloq);
    // The same on the client's CNPJ, DT_ANALISE and CREDITO as the caller has already read them
    // from the client's ENTIDADE row (the order transfer reads them with the client).
    bool BloqueioPedidoFinanceiroERP(const QString& sPedido, const QString& sCliente, double vValorPedido,
                                     QString& sObsBloq, const Value& vCNPJ, const Value& vDtAnalise,
                                     const Value& vCredito);
    // True when the client (code) has a receivable of status N with an open amount, due before today.
    bool DuplicatasAtrasoERP(const QString& sCliente);
    // Open amount of the client's receivables (VALOR2 + JUROS - VALOR_PAGO - VAL_DEV - DESCONTO of
    // the unpaid ones; "FIN" 130 "N": status N only, else N, CH, CD); with "FIN" 90 "S" (and
    // RECEBER not in the table catalogue) summed over every company of EMPRESA by CNPJ. 0 when none.
    double ValorEmAbertoERP(const QString& sCodCli);
    // Value of the client's ERP orders with a positive quantity: items plus IPI, less the order's
    // PER_DESC per cent; with "FIN" 90 "S" (and PEDIDO not in the catalogue) over every company
    // (the other companies' orders of clients with the same CNPJ). 0 when none.
    double ValorPedidosERP(const QString& sCodCli);
    // True when the client's CREDITO covers the amount: open receivables + ValorPedidosERP +
    // vValorPedido for sTipo "P"; open receivables + vValorPedido for "F"; open alone otherwise.
    bool LimiteCreditoERP(const QString& sTipo, const QString& sCodCli, double vValorPedido);
    // Average term in days of payment condition sCodCond (code text; not a number reads as 0) of
    // configuration iConfig (configuration database CONDICAO): the mean of the instalment days
    // COND_PRAZOINI + k * COND_NRDIA, k = 0 .. COND_NRPAR - 1, integer part; 0 when there is no
    // such condition, COND_NRPAR < 1 or the days add up to less than 1.
    int PrazoMedioPagamento(int iConfig, const QString& sCodCond);

    // Order rates: COM1 and COM2 of the company's REGIAO row of price table sTabPre; each rate that
    // is 0 becomes the client's (vComissaoCli1/vComissaoCli2: COMISSAO1/COMISSAO2 of the ERP client
    // select, already falling back to the representative). No REGIAO row: EDatabaseError
    // "Tabela de preço <x> não encontrada no ERP (REGIAO)."; a null rate reads as 0.
    void ComissoesPedidoERP(const QString& sTabPre, double vComissaoCli1, double vComissaoCli2,
                            double& vComissao1, double& vComissao2);
    // Item rate from the company's GRUPO_COMISSAO, searched in eleven levels (region+product,
    // region+group+line, region+group, region+line, region+brand, region, product, group+line,
    // group, line, brand) for representative sCodRep or "*", within the discount and average-term
    // windows; the first row (smallest DESC_DE) of the first level whose rate is not 0. 0 when none.
    double BuscaComissaoGrupoERP(const QString& sCodRep, const QString& sRegiao, const QString& sProduto,
                                 const QString& sGrupo, const QString& sLinha, const QString& sMarca,
                                 double vDesconto, int iPrazoMedio);
    // Item discount per cent: 100 - vPreco / vPrecoOri * 100 rounded to two decimals (half to
    // even); 0 when vPrecoOri is not above 0.
    static double DescontoItemComissao(double vPreco, double vPrecoOri);
    // Running totals of one order's product items.
    struct TTotaisComissao {
        double vValor = 0.0;    // sum of quantity x price
        double vComissao = 0.0; // sum of quantity x price / 100 x rate (positive rates)
    };
    // Rate of one item of a product configuration ("P"), the PERC_COMISSAO to write:
    // BuscaComissaoGrupoERP(sCodRep, sTabPre, product, group, line, brand,
    // DescontoItemComissao(vPreco, vPrecoOri), iPrazoMedio); exactly 0 becomes vComissao2 (the
    // order's current COM2); not above 0 becomes 0. Adds the item's value and commission to totais.
    double ComissaoItemPedidoERP(const QString& sCodRep, const QString& sTabPre, const QString& sProduto,
                                 const QString& sGrupo, const QString& sLinha, const QString& sMarca,
                                 double vQtde, double vPreco, double vPrecoOri, int iPrazoMedio,
                                 double vComissao2, TTotaisComissao& totais);
    // After the last item: with a commission total above 0 the value-weighted average goes to COM1
    // ("FIN" 10 "1"), COM2 ("2") or both ("3"); then "1" sets COM2 to 0 and "2" sets COM1 to 0.
    // sFin10 is compared trimmed.
    static void AplicaComissaoMedia(const QString& sFin10, const TTotaisComissao& totais, double& vComissao1,
                                    double& vComissao2);
    // PED_COM rows of ERP order sNumero: one for sCodRep with vComissao1/vComissao2, one per CLI_COM
    // row of client sCodCli for another representative with a rate other than 0 (read once per
    // send batch). Their statements stay prepared while their text is the same; does not commit.
    // bPreposto is not used. True.
    bool GravaComissoesPedCOM(bool bPreposto, const QString& sNumero, const QString& sCodCli,
                              const QString& sCodRep, double vComissao1, double vComissao2);
    // The rates of client sCodCli for representative sCodRep in CLI_COM; left as they are when none.
    void BuscaComissaoCLICOM(const QString& sCodCli, const QString& sCodRep, double& vComissao1,
                             double& vComissao2);

    // -- order list, order and client transfer, send batch --
    // (the orders' operations forwarded in UntDMConfigPedidos.cpp to the service
    // TTransferenciaPedidos, TransferenciaPedidos.h; the clients' in UntDMConfigClientes.cpp; the
    // headless send batch that drives them is TEnvioPedidosERP, EnvioPedidos.h)
    // Every value read from the configuration database or typed by the user reaches SQL as a bound
    // parameter. The transfers of one order and of one client are each one unit of work on the ERP:
    // a failure rolls back (RollbackRetaining) everything they wrote there before the error goes
    // on; the key drawn from CODIGOS stays used (ProximoERP commits its counter itself).

    // Next send-batch number: MAX(COALESCE(PED_NRLOTEERP,0))+1 of the configuration PEDIDO; 0 when
    // PEDIDO has no row. Read, not reserved.
    int ProximoLoteERP();
    // Opens VZQCfgPedAbertos on the orders received (pTrans false: PED_NRLOTEERP null or 0) or
    // sent (pTrans true: PED_NRLOTEERP > 0), not excluded, entered between pDTINI and pDTFIM,
    // optionally of one client (configuration code) and one representative, and holding an item of
    // one of the collections of sCodColecoes (quoted codes separated by ", ", as the screen
    // builds it; each code is bound). Columns: IDSELECIONADO, REP_NOME, PED_NUME, CLICONFIG,
    // CODREP, PED_DTCA, PED_DTEM, PED_DTFAT, PED_DTEN, PED_CONP, CLI_NOME, CLI_CNPJ,
    // CLI_CODCLIERP, VLBRUTO, QTDTOTAL, PED_OBSE, PED_PDESC, CODCLI ("NOVO" without ERP code),
    // VLLIQUIDO, DSCOLECAO.
    void SelectPedidosAbertos(const QString& pCodRep, const QString& pCliente, const QDateTime& pDTINI,
                              const QDateTime& pDTFIM, bool pTrans, const QString& sCodColecoes);
    // Sets pQuery (left closed) to the ERP order of a listed order: NUMERO, PED_CLI, CODCLI, CODREP
    // of the company's PEDIDO with PED_CLI = sPedido, CODCLI = sCodCliERP, CODREP = sCodRep (bound).
    void BuscaPedidoERP(TVZQuery& pQuery, const QString& sPedido, const QString& sCodCliERP,
                        const QString& sCodRep);
    // NUMERO of that ERP order, "" when the ERP has none.
    QString NumeroPedidoERP(const QString& sPedido, const QString& sCodCliERP, const QString& sCodRep);
    // True when the ERP does NOT hold the order: no header of representative psCodRep with RIS
    // "R:" + psNumPed.
    bool SelectVerificaPedERP(const QString& psCodRep, const QString& psNumPed);
    // Marks an order sent: PED_NRLOTEERP, PED_NRPEDERP (the ERP number or "REMOVIDO"),
    // PED_DTENVIOERP today; commits the configuration transaction (a failure rolls it back, raises).
    // "REMOVIDO" is written only over an order not marked sent (MarcaPedidoRemovido); over a sent
    // one it is refused with an error.
    void UpdatePedido(const QString& pCodRep, const QString& pNumPed, const QString& pNumPedERP, int pNrLote);
    // Locks the order's row in the configuration transaction for the length of its transfer when
    // it is still unsent (no batch number above 0, not excluded). Another workstation sending
    // the same order waits for the lock and then finds it sent (a lock conflict is tried once
    // more in a fresh transaction; any other error goes on at once). The reservation is one unit
    // of work, committed by the mark (UpdatePedido) or rolled back by LiberaPedidoConfig. Otherwise whether it was sent (or excluded) or is
    // not in the configuration database at all.
    enum class TReservaPedido { Reservado, JaEnviado, Inexistente };
    TReservaPedido ReservaPedidoConfig(const QString& pCodRep, const QString& pNumPed);
    // Releases a reservation: its unit of work on the configuration database is rolled back.
    void LiberaPedidoConfig();
    // Marks an order that the ERP already held "REMOVIDO" with batch pNrLote, under its
    // reservation: false, and nothing written, when it is marked sent (or excluded) by then, as
    // when another workstation sent it meanwhile.
    bool MarcaPedidoRemovido(const QString& pCodRep, const QString& pNumPed, int pNrLote);
    // Excludes an order from transfer (PED_IDEXCLUIDO "S", PED_DTENVIOERP today) and commits. An
    // error is rolled back and shown (plain message dialog); false then. Only an order still
    // unsent and not excluded: one another workstation is sending is waited for, and one sent,
    // excluded or gone meanwhile is refused with a message saying which.
    bool EliminaPedido(const QString& pCodRep, const QString& pNumPed);
    // After a send batch: reconnects VZDtERP and checks that the ERP order of every entry
    // ("representative-order-ERP number", as TransPedidoERP appends them) exists; each missing one
    // is reopened in the configuration database (ReabrePedidoConfig). Raises one error listing the
    // reopened orders ("Problema no Pedido: ...").
    void VerificaGravacaoERP(const QStringList& poLstPedidos);
    // The same check without raising: the entries reopened, the report text in sRelatorio.
    QStringList ReabrePedidosAusentesERP(const QStringList& poLstPedidos, QString& sRelatorio);
    // Puts an order back among the orders not sent (PED_NRLOTEERP, PED_DTENVIOERP, PED_NRPEDERP
    // NULL) and commits.
    void ReabrePedidoConfig(const QString& pCodRep, const QString& pNumPed);

    // Copies order pNumPedido of representative pCodRep from the configuration database into the
    // ERP with block code psBloqueio, marks it sent with batch pNrLote (UpdatePedido) and appends
    // "rep-order-ERP number" to poLstPedERP. False when the configuration database has no such
    // order (nothing written). Refused with an error, before an ERP key is drawn, when the
    // order's configuration client or its ERP client (by CNPJ digits) is missing, when several ERP
    // clients have those digits and none is the one recorded (EscolheClienteERP), when an item's
    // product is not in the order's configuration, when the order's price table has no ERP region,
    // or when a lookup inside the rules failed and was only reported. Everything the order writes
    // in the ERP (items, header, commission rows, log row) is committed together or rolled back.
    // When the mark fails after the ERP commit the entry is appended all the same and the error
    // raised.
    bool TransPedidoERP(const QString& pCodRep, const QString& pNumPedido, int pNrLote,
                        const QString& psBloqueio, QStringList& poLstPedERP);
    // TransPedidoERP for the send batch, which holds the order's reservation: with pVerificaERP
    // the ERP is asked whether it already holds the order (SelectVerificaPedERP) along with the
    // client's read; such an order answers JaNoERP and nothing is written.
    enum class TTransPedido { Transferido, Inexistente, JaNoERP };
    TTransPedido TransPedidoReservado(const QString& pCodRep, const QString& pNumPedido, int pNrLote,
                                      const QString& psBloqueio, QStringList& poLstPedERP, bool pVerificaERP);
    // Statement builders (lines joined by MontaString). SelectPedidos, SelectItensPedidos: the
    // configuration order (:CODREP, :PEDIDO) and its items with the weight conversion;
    // SelectClienteERP: the ERP client by CNPJ digits (:CNPJ, :CODREP); InsertPedidoERP,
    // InsertItPedidoERP: the ERP header (29 parameters) and item (17) inserts.
    QString SelectPedidos();
    QString SelectItensPedidos();
    QString SelectClienteERP();
    QString InsertPedidoERP();
    QString InsertItPedidoERP();
    // CONF_IDTPITEM of configuration pConfig; "P" when there is no such configuration.
    QString BuscaTipoItemConfig(int pConfig);
    // Collection of an order: COLECAO of the company's PRODUTO pCdProduto for item type "P" (""
    // when none), the ERP parameter "VEN" 230 for any other type.
    QString PegaColecaoItem(const QString& pCdProduto, const QString& psTpItem);
    // MARCA of the company's PRODUTO sCodProduto ("" when none).
    QString PegaMarcaItem(const QString& sCodProduto);
    // IPI per cent of an item (MATERIAL for sTipo "M", else PRODUTO); 0 when none or not above 0.
    double BuscaPercIPI(const QString& sTipo, const QString& sCodigo);
    // Net total of a configuration order: items' quantity x price less PED_PDESC per cent.
    double BuscaPrecoTotalPedido(const QString& sNumero, const QString& sCodRep);
    // The discount as the ERP keeps it: "5,00 0,00 0,00 0,00 " (first slot at least 5 characters).
    static QString FormataDescontoERP(double vDesconto);
    // Instalment days of payment condition pCondicao of configuration pConfig, each left-aligned
    // in 3 characters ("30 60 90 "); "" when there is no such condition.
    QString MontaPrazosCondicao(int pConfig, const QString& pCondicao);
    // ERP audit row of a transferred order (LOG, values bound).
    void GravaLogPedidoERP(const QString& pCodRep, const QString& pNumPedido, const QString& pNumPedERP);

    // Gives configuration client pCodCliConfig an ERP code: the ERP client with the same CNPJ
    // digits (EscolheClienteERP), or a new ENTIDADE row (code from CODIGOS) with its contacts;
    // writes the code into CLI_CODCLIERP. False when there is no such configuration client
    // (nothing written). A new ERP client is copied under the lock of the configuration clients
    // with those digits, and the ERP is asked again under it: another workstation copying the
    // same client waits and then uses the ERP client the first one wrote. A client without a CNPJ
    // is copied with an ERP audit row (LOG) naming the configuration client, by which it is found
    // again when the configuration lost the record of its code (a crash between the two commits).
    bool TransClienteERP(const QString& pCodCliConfig);
    // An ERP client row found by the digits of its CNPJ.
    struct TClienteERPCNPJ {
        QString CodCli;
        QString Nome;
        QString CNPJ; // as the ERP keeps it
    };
    // The clients of ERP table pTabela (the company's ENTIDADE when empty) whose CNPJ without ".",
    // "-", "/" and blanks is pDigitos, in code order; none for empty digits. While a send batch
    // runs, the first question reads the clients of every CNPJ of the batch (IniciaCacheEnvio) at
    // once and later ones are answered from that read, unless pReler.
    QList<TClienteERPCNPJ> ClientesERPPorCNPJ(const QString& pDigitos, bool pReler = false,
                                              const QString& pTabela = QString());
    // The one of `clientes` (same CNPJ digits) that an order or client goes to: the ERP client the
    // configuration recorded (pCodCliERP) when it is among them, else the only one; "" for none.
    // Several without the recorded one: refused with an error naming them; pQuem says whose CNPJ
    // it is and pConsequencia what was not done ("o pedido não foi enviado").
    static QString EscolheClienteERP(const QList<TClienteERPCNPJ>& clientes, const QString& pCodCliERP,
                                     const QString& pCNPJ, const QString& pQuem,
                                     const QString& pConsequencia);
    // True when the ERP client exists (by code when pCodcli is not blank, else by CNPJ digits;
    // neither: never found); its CODCLI in pCodRetorno. By CNPJ it takes the first row the server
    // returns: choosing among several is EscolheClienteERP's.
    bool LeClienteERP(const QString& pCodcli, const QString& pCNPJ, QString& pCodRetorno);
    // CLI_CODCLIERP := pCodCliERP for configuration client pCodCliConfig; commits.
    void UpdateClienteConfig(const QString& pCodCliConfig, const QString& pCodCliERP);
    // A CNPJ or CPF re-punctuated: with "." in it, 18 characters as 99.999.999/9999-99 and 14 as
    // 999.999.999-99; digits only, 14 as a CNPJ and 11 as a CPF; anything else as given.
    static QString FormataCNPJ(const QString& sCNPJ);
    QString SelectClientesConfig();
    QString SelectContatosConfig();
    QString InsertClienteERP();
    QString InsertContatoERP();
    // True when the company's CADCEP has the postal code.
    bool LeCEPERP(const QString& pCEP);
    // True when the configuration database has a contact of client sCodCli.
    bool ExisteCFGContato(const QString& sCodCli);
    // PGTO of an order imported from a text file: the days of payment condition pCdPagto of the
    // company's CONDICAO (PedidoTXT.cpp, with the rest of the text import).
    QString MontaDiasPagamentoTXT(const QString& pCdPagto);

    // While a send batch runs (TEnvioPedidosERP), the company parameters, the region rates, the
    // item IPI, collections and commission rates, the configurations' item types and terms, the
    // ERP's companies, the financial block's message codes and the clients' further
    // representatives (CLI_COM) are read once per batch, and the statements of the transfer, its
    // rules and its key draw are kept prepared. The client's receivables and orders are read for
    // every order. Started and ended by the batch; nothing is kept between batches. pCNPJs: the
    // CNPJs of the batch's clients, whose ERP clients are read together (ClientesERPPorCNPJ).
    struct TCacheEnvio;
    void IniciaCacheEnvio(const QStringList& pCNPJs = {});
    void EncerraCacheEnvio();
    TCacheEnvio* FCacheEnvio = nullptr;

private:
    // The services behind the orders' operations: the financial and commission rules and the
    // transfer (RegrasFinanceiras.h, RegrasComissao.h, TransferenciaPedidos.h).
    std::unique_ptr<TRegrasFinanceiras> FRegrasFinanceiras;
    std::unique_ptr<TRegrasComissao> FRegrasComissao;
    std::unique_ptr<TTransferenciaPedidos> FTransferencia;

private:
    // The copy's pieces, without commit (errors raise): the rows of pQuery inserted into pTabela
    // with pCampoChave = pDestino; the price buffer filled from the ERP; the buffer inserted.
    void InsereLinhasCopia(TVZQuery& pQuery, const QString& pTabela, const QString& pCampoChave,
                           int pDestino);
    void PreencheBufferPreco(TVZQuery& oQuery, int iConfig);
    void InsereBufferPreco();
    // The representatives rewrite of configuration pCodigo without commit (errors raise).
    void ReescreveRepresentantes(const Value& pCodigo, TClientDataSet& pCDSRepres);
    bool TestaConexao(TVZDatabase& db);
    static QString DriverBanco(const QString& pBanco, const QString& pVersao);

    TCfgOperacao FOpcaoSel = coNova;
    bool FbRetorno = false;
    QString FEmpresaPat;
    bool FReconexaoPendente = false;
    QString FCdTabRegiao;
};

// The one instance (created by the program before the main window).
extern TDMConfig* DMConfig;
// The way screens reach it: DMConfig, or an error when the program has not created it.
TDMConfig& DM();

} // namespace vz
