// Stock balance, sold-out and stock-blocked items: the configuration's item variants with their
// ERP stock balance, the configuration's sold-out, blocked and delivery-date rows, and the texts
// of the statements that write those rows one at a time.
#include "EstoqueConfig.h"

#include "UnidadeConfig.h"
#include "UntDMConfig.h"

namespace vz {

namespace {

using unidade::codigoConfig;
using unidade::prepara;
using unidade::visualizando;

// Appends each text to the query's SQL in the order given, read as Latin-1, after whatever the SQL
// already holds.
void poeLinhas(TVZQuery& q, std::initializer_list<const char*> linhas)
{
    for (const char* l : linhas) q.sql().add(QLatin1String(l));
}

// Opens `q` on the configuration connection with `linhas`, parameter `parametro` = pCodigo.
bool abreDaConfig(TDMConfig& dm, TVZQuery& q, std::initializer_list<const char*> linhas,
                  const char* parametro, int pCodigo)
{
    // The parameter is set only after the SQL that names it has been added, and the query is
    // opened last.
    prepara(q, dm.VZDtConfig);
    poeLinhas(q, linhas);
    q.paramByName(QLatin1String(parametro)).setAsInteger(pCodigo);
    q.Open();
    // True when the opened query has at least one row; the query stays open either way, empty or
    // not.
    return !q.isEmpty();
}

} // namespace

// Opens VZQCfgItensEsgotados on the sold-out rows of configuration pCodigo and reports whether
// there are any.
bool TEstoqueConfig::SelectVZQCfgItensEsgotados(int pCodigo)
{
    return abreDaConfig(m_dm, m_dm.VZQCfgItensEsgotados,
                        {"SELECT ", "CIE_CONFIG,", "CIE_CODI,", "CIE_COR,", "CIE_TAM",
                         "FROM CONFIG_ITENS_ESGOTADOS ", "WHERE CIE_CONFIG = :CODIGO"},
                        "CODIGO", pCodigo);
}

// The same as the sold-out read, for the stock-blocked rows in VZQCfgItensBloqEst.
bool TEstoqueConfig::SelectVZQCfgItensBloqEst(int pCodigo)
{
    return abreDaConfig(m_dm, m_dm.VZQCfgItensBloqEst,
                        {"SELECT ", "CIB_CONFIG,", "CIB_CODI,", "CIB_COR,", "CIB_TAM",
                         "FROM CONFIG_ITENS_BLOQ_EST ", "WHERE CIB_CONFIG = :CODIGO"},
                        "CODIGO", pCodigo);
}

void TEstoqueConfig::SelectVZQEntregaProd(int pCodigo)
{
    // The row test is ignored here, and the parameter is named CONFIG rather than CODIGO;
    // VZQEntregaProd is left open even when empty.
    abreDaConfig(
        m_dm, m_dm.VZQEntregaProd,
        {"SELECT ENPR_CONFIG, ENPR_CODIGO, ENPR_DATA", "FROM ENTREGA_PROD", "WHERE ENPR_CONFIG = :CONFIG"},
        "CONFIG", pCodigo);
}

// Any pOperacao other than 'D' gives the INSERT. Both texts bind CONFIG, CODIGO, COR and TAM, so
// one binding step serves either, as MarcaItemConfig relies on.
QString TEstoqueConfig::InsertDeleteItensEsgotados(QChar pOperacao)
{
    if (pOperacao == u'D')
        return TDMConfig::MontaString({QStringLiteral("DELETE FROM CONFIG_ITENS_ESGOTADOS WHERE "),
                                       QStringLiteral("CIE_CONFIG = :CONFIG AND CIE_CODI = :CODIGO AND "),
                                       QStringLiteral("CIE_COR = :COR AND CIE_TAM = :TAM")});
    return TDMConfig::MontaString({QStringLiteral("INSERT INTO CONFIG_ITENS_ESGOTADOS ("),
                                   QStringLiteral("CIE_CONFIG, CIE_CODI, CIE_COR, CIE_TAM"),
                                   QStringLiteral(") VALUES ("),
                                   QStringLiteral(":CONFIG, :CODIGO, :COR, :TAM"), QStringLiteral(")")});
}

// Mirrors InsertDeleteItensEsgotados for CONFIG_ITENS_BLOQ_EST, with the same four parameters and
// the same 'D'-or-else choice.
QString TEstoqueConfig::InsertDeleteItensBloqEst(QChar pOperacao)
{
    if (pOperacao == u'D')
        return TDMConfig::MontaString({QStringLiteral("DELETE FROM CONFIG_ITENS_BLOQ_EST WHERE "),
                                       QStringLiteral("CIB_CONFIG = :CONFIG AND CIB_CODI = :CODIGO AND "),
                                       QStringLiteral("CIB_COR = :COR AND CIB_TAM = :TAM")});
    return TDMConfig::MontaString({QStringLiteral("INSERT INTO CONFIG_ITENS_BLOQ_EST ("),
                                   QStringLiteral("CIB_CONFIG, CIB_CODI, CIB_COR, CIB_TAM"),
                                   QStringLiteral(") VALUES ("),
                                   QStringLiteral(":CONFIG, :CODIGO, :COR, :TAM"), QStringLiteral(")")});
}

// The delete removes every row of the configuration and code whatever its date, so in
// GravaEntregaProd a code ends with only the row just inserted, or none.
QString TEstoqueConfig::InsertDeleteEntregaProd(QChar pOperacao)
{
    if (pOperacao == u'D')
        return TDMConfig::MontaString(
            {QStringLiteral("DELETE FROM ENTREGA_PROD  "),
             QStringLiteral("WHERE ENPR_CONFIG = :CONFIG AND ENPR_CODIGO = :CODIGO ")});
    return TDMConfig::MontaString(
        {QStringLiteral("INSERT INTO ENTREGA_PROD ("), QStringLiteral("ENPR_CONFIG, ENPR_CODIGO, ENPR_DATA"),
         QStringLiteral(") VALUES ("), QStringLiteral(":CONFIG, :CODIGO, :DATA"), QStringLiteral(")")});
}

// Fills VZQProdutos with the item variants the stock screens list. While visualizando holds, they
// come from the configuration with a NULL balance. Otherwise they come from the ERP, where
// products carry size and a computed SALDO, and materials give code and colour only, with no TAM
// or SALDO column.
void TEstoqueConfig::SelectVZQProdutosEsgotar()
{
    // Closed first so its SQL can be replaced; a query that is already closed is left as it is.
    if (m_dm.VZQProdutos.active()) m_dm.VZQProdutos.close();

    if (visualizando(m_dm)) {
        // The configuration's own released item grid, without balance.
        prepara(m_dm.VZQProdutos, m_dm.VZDtConfig);
        poeLinhas(m_dm.VZQProdutos,
                  {"SELECT PI.PAIT_CODI CODIGO, PR.PROD_DESC DESCRICAO, ",
                   "PI.PAIT_COR COR_COD, PI.PAIT_DSCOR COR_DESC, PI.PAIT_TAM TAM, NULL SALDO, ",
                   "PR.PROD_MARCA AS MARCA, PR.PROD_DESCMARCA AS DESC_MARCA ", "FROM PA_ITEN PI",
                   "INNER JOIN PRODUTO PR ON PI.PAIT_CONFIG = PR.PROD_CONF AND PI.PAIT_CODI = PR.PROD_CODI",
                   "WHERE PI.PAIT_CONFIG = :Conf",
                   "GROUP BY CODIGO, DESCRICAO, COR_COD, COR_DESC, TAM, PR.PROD_MARCA, PR.PROD_DESCMARCA",
                   "ORDER BY CODIGO, COR_COD, TAM"});
        // The single parameter Conf takes whatever codigoConfig returns for the current
        // configuration.
        m_dm.VZQProdutos.paramByName(QStringLiteral("Conf")).setValue(codigoConfig(m_dm));
        m_dm.VZQProdutos.Open();
        return;
    }

    // Both lists come from the configuration's saved rows, quoted with their quotes doubled.
    const QString colecoes = m_dm.ListaColecoesConfig();
    const QString regioes = m_dm.ListaRegioesConfig();
    // CONF_IDTPITEM chooses the branch: 'P' reads finished products, any other value reads
    // materials. VZQCadConfig must be open with that field present, because the field pointer is
    // used directly.
    const bool produtos =
        m_dm.VZQCadConfig.fieldByName(QStringLiteral("CONF_IDTPITEM"))->asString() == QLatin1String("P");
    // Every ERP table name passes through DBLocal, so the statement names each table as that call
    // returns it.
    const auto tab = [this](const char* base) { return m_dm.DBLocal(QLatin1String(base)); };
    // The materials branch selects the quoted empty text as MARCA and DESC_MARCA, so both branches
    // give the screen those two columns.
    const QString vazio = TDMConfig::QuotedStr(QString());
    QStringList l;
    if (!produtos) {
        // Materials: one row per code and colour of an active material in the configuration's
        // collections that has a material price (TIPO 'M') in one of its regions. Variants with
        // ATIVO 'N' are dropped, while a null ATIVO counts as active.
        l << QStringLiteral("SELECT MI.CODIGO, MT.DESCRICAO, MI.COR COR_COD, COR.DESCRICAO COR_DESC, ") +
                 vazio + QStringLiteral(" AS MARCA, ") + vazio + QStringLiteral(" AS DESC_MARCA")
          << QStringLiteral("FROM ") + tab("MAT_ITEN") + QStringLiteral(" MI ")
          << QStringLiteral("INNER JOIN ") + tab("MATERIAL") + QStringLiteral(" MT ON MT.CODIGO = MI.CODIGO")
          << QStringLiteral("INNER JOIN ") + tab("CADCOR") + QStringLiteral(" COR ON COR.COR = MI.COR")
          << QStringLiteral("WHERE MT.GRUPO IN (") + colecoes + QStringLiteral(")")
          << QStringLiteral("AND MT.CODIGO IS NOT NULL") << QStringLiteral("AND MT.ATIVO = 'S'")
          << QStringLiteral("AND EXISTS (SELECT DISTINCT 1 FROM ") + tab("TABPRECO") + QStringLiteral(" TP")
          << QStringLiteral("WHERE TP.REGIAO IN (") + regioes + QStringLiteral(") AND TP.CODIGO = MT.CODIGO")
          << QStringLiteral("AND TP.TIPO = 'M')")
          << QStringLiteral("AND (MI.ATIVO <> 'N' OR MI.ATIVO IS NULL)")
          << QStringLiteral("GROUP BY MI.CODIGO, MT.DESCRICAO, MI.COR, COR.DESCRICAO")
          << QStringLiteral("ORDER BY MI.CODIGO, MI.COR");
    } else {
        // A correlated test on PRODUTO_ORDEM (TIPO 'V') for the outer row's code and colour,
        // pasted three times below. An active stock row is kept when no such row exists or one has
        // ATIVO 'S', '' or null; a stock row with ATIVO 'N' is kept only when one has ATIVO 'S'.
        const QString ordem = QStringLiteral("SELECT 1 FROM ") + tab("PRODUTO_ORDEM") +
                              QStringLiteral(" PO WHERE PO.CODIGO = PA.CODIGO AND PO.COR = PA.COR "
                                             "AND PO.TIPO = 'V'");
        // The outer select derives SALDO = QTDE_PA + QTDE_P3 + QTDE_OF1 - QTDE_PED_ITEN per code,
        // colour and size. For example, stock 10, P3 2, production orders 5 and order items 4 give
        // 10+2+5-4 = 13. Each subquery sums positive quantities only, and COALESCE turns no rows
        // into 0. Stock is taken only from deposits of priority '1' or '7'.
        l << QStringLiteral("SELECT CODIGO, DESCRICAO, COR_COD, COR_DESC , TAM, "
                            "(QTDE_PA+QTDE_P3+QTDE_OF1-QTDE_PED_ITEN) AS SALDO, MARCA, DESC_MARCA FROM (")
          << QStringLiteral(
                 "SELECT PA.CODIGO, PR.DESCRICAO, PA.COR COR_COD, COR.DESCRICAO COR_DESC, PA.TAM, ")
          << QStringLiteral("PR.MARCA, MARCA.DESCRICAO AS DESC_MARCA,")
          << QStringLiteral("(COALESCE(SUM(PA.QUANTIDADE),0)) AS QTDE_PA, ")
          << QStringLiteral("(SELECT COALESCE(SUM(P3.QTDE),0) FROM ") + tab("PEDIDO3") + QStringLiteral(" P3")
          << QStringLiteral("WHERE P3.CODIGO = PA.CODIGO") << QStringLiteral("AND P3.COR = PA.COR")
          << QStringLiteral("AND P3.TAM = PA.TAM") << QStringLiteral("AND P3.QTDE > 0) AS QTDE_P3, ")
          << QStringLiteral("(SELECT COALESCE(SUM(OF_I.QTDE),0) FROM ") + tab("OF_ITEN") +
                 QStringLiteral(" OF_I")
          << QStringLiteral("INNER JOIN ") + tab("OF1") + QStringLiteral(" OF1 ON (OF_I.NUMERO = OF1.NUMERO)")
          << QStringLiteral("LEFT JOIN ") + tab("TABPRZ") +
                 QStringLiteral(" TABPRZ ON (OF1.PERIODO = TABPRZ.PRAZO)")
          << QStringLiteral("WHERE OF1.CODIGO = PA.CODIGO") << QStringLiteral("AND OF_I.COR = PA.COR")
          << QStringLiteral("AND OF_I.TAM = PA.TAM") << QStringLiteral("AND OF_I.QTDE > 0")
          << QStringLiteral("AND TABPRZ.ATIVO = 'S') AS QTDE_OF1, ")
          << QStringLiteral("(SELECT COALESCE(SUM(PED_ITEN.QTDE),0)")
          << QStringLiteral("FROM ") + tab("PED_ITEN") + QStringLiteral(" PED_ITEN")
          << QStringLiteral("WHERE PED_ITEN.CODIGO = PA.CODIGO")
          << QStringLiteral("AND PED_ITEN.COR = PA.COR") << QStringLiteral("AND PED_ITEN.TAM = PA.TAM")
          << QStringLiteral("AND PED_ITEN.QTDE > 0) AS QTDE_PED_ITEN")
          << QStringLiteral("FROM ") + tab("PA_ITEN") + QStringLiteral(" PA")
          << QStringLiteral("INNER JOIN ") + tab("PRODUTO") + QStringLiteral(" PR ON (PR.CODIGO = PA.CODIGO)")
          << QStringLiteral("LEFT JOIN ") + tab("MARCA") +
                 QStringLiteral(" MARCA ON (PR.MARCA = MARCA.CODIGO)")
          << QStringLiteral("INNER JOIN ") + tab("CADCOR") + QStringLiteral(" COR ON (COR.COR = PA.COR)")
          << QStringLiteral("INNER JOIN ") + tab("TABTAM") + QStringLiteral(" TAM ON (TAM.TAM = PA.TAM)")
          << QStringLiteral("LEFT JOIN ") + tab("DEPOSITO") +
                 QStringLiteral(" DEPOSITO ON (PA.DEPOSITO = DEPOSITO.CODIGO)")
          << QStringLiteral("WHERE PR.COLECAO IN (") + colecoes + QStringLiteral(")")
          << QStringLiteral("AND PR.CODIGO IS NOT NULL") << QStringLiteral("AND PR.ATIVO = 'S'")
          << QStringLiteral("AND DEPOSITO.PRIORIDADE IN ('1','7')")
          << QStringLiteral("AND EXISTS (SELECT DISTINCT 1 FROM ") + tab("TABPRECO") + QStringLiteral(" TP")
          << QStringLiteral("WHERE TP.REGIAO IN (") + regioes + QStringLiteral(") AND TP.CODIGO = PR.CODIGO")
          << QStringLiteral("AND TP.TIPO = 'P')")
          // The proportion order of the code and colour is tested for, not joined: joined, each stock
          // row would be summed once per proportion-order row (one per size in the ERP).
          << QStringLiteral("AND (((PA.ATIVO <> 'N' OR PA.ATIVO IS NULL) AND")
          << QStringLiteral("(NOT EXISTS (") + ordem + QStringLiteral(")")
          << QStringLiteral("OR EXISTS (") + ordem +
                 QStringLiteral(" AND (PO.ATIVO = 'S' OR PO.ATIVO = '' OR PO.ATIVO IS NULL))))")
          << QStringLiteral("OR ((PA.ATIVO = 'N') AND")
          << QStringLiteral("EXISTS (") + ordem + QStringLiteral(" AND PO.ATIVO = 'S')))")
          << QStringLiteral(
                 "GROUP BY PA.CODIGO, PR.DESCRICAO, PA.COR, COR.DESCRICAO, PA.TAM, TAM.ACRESCIMO, PR.MARCA, "
                 "MARCA.DESCRICAO")
          << QStringLiteral("ORDER BY PA.CODIGO, PA.COR, TAM.ACRESCIMO") << QStringLiteral(") AS ITENS");
    }
    // Both ERP branches are opened on the ERP connection, their lines added in the order built.
    prepara(m_dm.VZQProdutos, m_dm.VZDtERP);
    for (const QString& linha : l) m_dm.VZQProdutos.sql().add(linha);
    m_dm.VZQProdutos.Open();
}

} // namespace vz

namespace vz {

// ---- the step's writes ---------------------------------------------------------------------------------------

bool TEstoqueConfig::MarcaItemConfig(QChar pTipo, int pConfig, const QString& pCodigo, const QString& pCor,
                                     const QString& pTam, bool pMarcado)
{
    // pTipo 'E' works on the sold-out rows; any other character works on the stock-blocked rows.
    const bool esgotado = pTipo == u'E';
    TVZQuery consulta;
    consulta.setDatabase(&m_dm.VZDtConfig);
    // The existence check reads the very key that the insert or delete would write.
    consulta.sql().add(esgotado
                           ? QStringLiteral("SELECT 1 FROM CONFIG_ITENS_ESGOTADOS WHERE CIE_CONFIG = :CONFIG "
                                            "AND CIE_CODI = :CODIGO AND CIE_COR = :COR AND CIE_TAM = :TAM")
                           : QStringLiteral("SELECT 1 FROM CONFIG_ITENS_BLOQ_EST WHERE CIB_CONFIG = :CONFIG "
                                            "AND CIB_CODI = :CODIGO AND CIB_COR = :COR AND CIB_TAM = :TAM"));
    // Binds the four keys into either query, since the SELECT and both write statements share
    // these parameter names.
    const auto liga = [&](TVZQuery& q) {
        q.paramByName(QStringLiteral("CONFIG")).setAsInteger(pConfig);
        q.paramByName(QStringLiteral("CODIGO")).setAsString(pCodigo);
        q.paramByName(QStringLiteral("COR")).setAsString(pCor);
        q.paramByName(QStringLiteral("TAM")).setAsString(pTam);
    };
    // The configuration is held first: two users marking the same item write it once, and a
    // configuration another user deleted is refused.
    TVZTransactionGuard unidade(m_dm.VZTransactionConfig);
    // trava runs inside the transaction and before the existence check, so the check and the write
    // happen under the same hold. If anything throws, Commit is never reached.
    unidade::trava(m_dm, Value(pConfig));
    liga(consulta);
    consulta.Open();
    const bool guardado = !consulta.isEmpty();
    consulta.close();
    // Nothing is written when the row's presence already matches pMarcado: marking a marked item,
    // or clearing a clear one, returns false without Commit.
    if (guardado == pMarcado) return false;
    TVZQuery q;
    q.setDatabase(&m_dm.VZDtConfig);
    // Marking inserts the row ('I'); unmarking deletes it ('D').
    const QChar op = pMarcado ? u'I' : u'D';
    q.sql().add(esgotado ? InsertDeleteItensEsgotados(op) : InsertDeleteItensBloqEst(op));
    liga(q);
    q.ExecSQL();
    unidade.Commit();
    // The open list is re-read only after the commit, and only when it is already active; a closed
    // list stays closed.
    if (esgotado && m_dm.VZQCfgItensEsgotados.active()) SelectVZQCfgItensEsgotados(pConfig);
    if (!esgotado && m_dm.VZQCfgItensBloqEst.active()) SelectVZQCfgItensBloqEst(pConfig);
    // True only when a row was inserted or deleted.
    return true;
}

// For each code, deletes its delivery rows for pConfig and, when pData is valid, inserts one row
// with that date, so an invalid pData just clears the codes. Everything runs in one transaction
// with the configuration held, and Commit runs once after the last code; an empty list writes
// nothing.
void TEstoqueConfig::GravaEntregaProd(int pConfig, const QStringList& pCodigos, const QDateTime& pData)
{
    TVZTransactionGuard unidade(m_dm.VZTransactionConfig);
    unidade::trava(m_dm, Value(pConfig));
    TVZQuery apaga;
    apaga.setDatabase(&m_dm.VZDtConfig);
    apaga.sql().add(InsertDeleteEntregaProd(u'D'));
    TVZQuery insere;
    insere.setDatabase(&m_dm.VZDtConfig);
    // Both statements are built once and rebound with their parameters for each code.
    insere.sql().add(InsertDeleteEntregaProd(u'I'));
    for (const QString& codigo : pCodigos) {
        apaga.paramByName(QStringLiteral("CONFIG")).setAsInteger(pConfig);
        apaga.paramByName(QStringLiteral("CODIGO")).setAsString(codigo);
        apaga.ExecSQL();
        // An invalid date stops at the delete, leaving the code with no delivery date.
        if (!pData.isValid()) continue;
        insere.paramByName(QStringLiteral("CONFIG")).setAsInteger(pConfig);
        insere.paramByName(QStringLiteral("CODIGO")).setAsString(codigo);
        // The date is bound as a Value built from the QDateTime.
        insere.paramByName(QStringLiteral("DATA")).setValue(Value(pData));
        insere.ExecSQL();
    }
    unidade.Commit();
}

} // namespace vz
