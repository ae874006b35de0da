// Price tables and quantity bands: the region and price lists of the price step, a
// configuration's saved tables and prices, the quantity bands, the rewrite of a configuration's
// tables and prices, and the single ERP price used when a copy is repriced.
#include "PrecosConfig.h"

#include "UnidadeConfig.h"
#include "UntDMConfig.h"

#include "platform/data/MemTable.h"

#include <tuple>

namespace vz {

namespace {

// Quoted 'UU' spliced into the SQL text. The CASE expressions below label exactly this code as
// "Sem Faixa Tamanho" or "Sem Grupo Cor"; any other code gets a NULL description.
const QString kUU = QStringLiteral("'UU'");

using unidade::codigoConfig;
using unidade::prepara;
using unidade::visualizando;

// A text parameter compared with a column.
QString texto(const TVZDatabase& db, const char* nome)
{
    // The result is appended after "= " in a WHERE clause, and the caller then sets a parameter of
    // the same name with paramByName. It is built for the given database, which is why the config
    // and ERP queries each pass their own.
    return TDMConfig::ParametroTexto(db, QLatin1String(nome));
}

// The value of a field of the current row, Null kept.
Value valor(data::DataSet& ds, const char* campo, bool real = false)
{
    // Null is returned as an empty Value so the rewrite sees Null, not 0 or "". With real set, the
    // value is taken as a float (the prices). Otherwise numeric fields become large integers and
    // the rest strings. Example: QTDMINIMA 10 gives Value(10); PRECO 12.5 with real gives
    // Value(12.5).
    data::Field* f = ds.fieldByName(QLatin1String(campo));
    if (f->isNull()) return Value();
    if (real) return Value(f->asFloat());
    if (f->isNumeric()) return Value(f->asLargeInt());
    return Value(f->asString());
}

// The configuration's tables and prices, as the price step's save compares them with what it read.
const TConjuntoConfig kTabelas{QStringLiteral("TABPRECO"),
                               QStringLiteral("TABP_CONFIG"),
                               {QStringLiteral("TABP_REGIAO")},
                               {QStringLiteral("TABP_DESCRICAO"), QStringLiteral("TABP_VLRMINIMO")},
                               QStringLiteral("Tabela de Preço")};
// The five key columns here match the 5 passed to poe for the price rows in GravaCfgTabPreco. Each
// row there lists these keys first and then these four values, in this order.
const TConjuntoConfig kPrecos{QStringLiteral("TABPRE_PRODUTO"),
                              QStringLiteral("PREC_CONFIG"),
                              {QStringLiteral("PREC_TABELA"), QStringLiteral("PREC_PRODUTO"),
                               QStringLiteral("PREC_FAIXA_TAM"), QStringLiteral("PREC_GRUPO_COR"),
                               QStringLiteral("PREC_FAIXA")},
                              {QStringLiteral("PREC_QTDMINIMA"), QStringLiteral("PREC_QTDMAXIMA"),
                               QStringLiteral("PREC_PRECO"), QStringLiteral("PREC_PRECO_ORI")},
                              QStringLiteral("Preço (tabela / item / faixa tam. / grupo cor / faixa)")};
// The quantity bands, shared by every configuration.
const TConjuntoConfig kFaixas{QStringLiteral("FAIXAS"),
                              QString(),
                              {QStringLiteral("FAIX_NRFAIXA")},
                              {QStringLiteral("FAIX_QTDMINIMA"), QStringLiteral("FAIX_QTDMAXIMA")},
                              QStringLiteral("Faixa"),
                              {},
                              true,
                              QStringLiteral("Gravar")};

} // namespace

// ---- lists of the price step ------------------------------------------------------------------------------

void TPrecosConfig::SelectVZQRegiao(const QString& pRegiao)
{
    // A non-empty region reads only that region; an empty one reads the whole list.
    const bool uma = !pRegiao.isEmpty();
    // Readings are recorded only when a real configuration is being edited: not visualizing, the
    // configuration query open and a code present. Prices are forgotten here and recorded per
    // table by SelectVZQCfgPreco when it is given a table.
    if (!uma && !visualizando(m_dm) && m_dm.VZQCadConfig.active() && !codigoConfig(m_dm).isNull()) {
        // The whole list is the price step starting to read the configuration: its tables now,
        // its prices table by table as it shows them.
        m_dm.Leituras().Guarda(kTabelas, codigoConfig(m_dm));
        m_dm.Leituras().Esquece(kPrecos, codigoConfig(m_dm));
    }
    // When visualizing, regions come from the configuration's own TABPRECO, with PADRAO always
    // NULL. Otherwise they come from the ERP's REGIAO table, released rows only.
    if (visualizando(m_dm)) {
        prepara(m_dm.VZQRegiao, m_dm.VZDtConfig);
        for (const char* l : {"SELECT", "TABP_REGIAO REGIAO,", "TABP_DESCRICAO DESCRICAO,", "NULL PADRAO",
                              "FROM TABPRECO", "WHERE TABP_CONFIG = :Conf "})
            m_dm.VZQRegiao.sql().add(QLatin1String(l));
        // The single-region filter uses the REGIAO parameter, which is set at the end for both
        // branches.
        if (uma)
            m_dm.VZQRegiao.sql().add(QStringLiteral("AND TABP_REGIAO = ") + texto(m_dm.VZDtConfig, "REGIAO"));
        m_dm.VZQRegiao.paramByName(QStringLiteral("Conf")).setValue(codigoConfig(m_dm));
    } else {
        // DBLocal gives the ERP's name for the table, which is spliced into the FROM clause.
        const QString tabela = m_dm.DBLocal(QStringLiteral("REGIAO"));
        prepara(m_dm.VZQRegiao, m_dm.VZDtERP);
        for (const char* l : {"SELECT", "REGIAO,", "DESCRICAO,", "PADRAO"})
            m_dm.VZQRegiao.sql().add(QLatin1String(l));
        m_dm.VZQRegiao.sql().add(QStringLiteral("FROM ") + tabela);
        m_dm.VZQRegiao.sql().add(QStringLiteral("WHERE LIBERADO = 'S'"));
        if (uma) m_dm.VZQRegiao.sql().add(QStringLiteral("AND REGIAO = ") + texto(m_dm.VZDtERP, "REGIAO"));
    }
    if (uma) m_dm.VZQRegiao.paramByName(QStringLiteral("REGIAO")).setAsString(pRegiao);
    m_dm.VZQRegiao.Open();
    // The first row's region becomes the current one. With an empty result, the current region is
    // left as it was.
    if (!m_dm.VZQRegiao.isEmpty()) {
        m_dm.VZQRegiao.first();
        m_dm.setCdTabRegiao(m_dm.VZQRegiao.fieldByName(QStringLiteral("REGIAO"))->asString());
    }
}

// The rows come from the configuration database when visualizing. Otherwise they come from the
// ERP, where the query depends on whether the configuration holds products or materials and on
// VEN180 and VEN190.
void TPrecosConfig::SelectVZQTabPreco(const QString& pTabela)
{
    // The configuration's collection codes, quoted with their quotes doubled.
    const QString colecoes = m_dm.ListaColecoesConfig();
    QStringList l;
    // The database chosen here also decides, at the end, whether the CONF parameter exists and
    // must be set.
    TVZDatabase* db = &m_dm.VZDtERP;
    if (visualizando(m_dm)) {
        db = &m_dm.VZDtConfig;
        // Reads the configuration's saved prices for one region, limited to its collections. Rows
        // are ordered by product, size band and colour group so the rows of one product follow
        // each other.
        l << QStringLiteral(
                 "SELECT DISTINCT TABPRE_PRODUTO.PREC_PRODUTO CODIGO, PRODUTO.PROD_DESC DESCRICAO, "
                 "TABPRE_PRODUTO.PREC_PRECO PRECO_00,")
          << QStringLiteral("COLECAO.COL_DESCRICAO NMCOLECAO, TABPRE_PRODUTO.PREC_TABELA REGIAO, 1.00 PESO, ")
          << QStringLiteral("TABPRE_PRODUTO.PREC_FAIXA_TAM FAIXA_TAM,")
          << QStringLiteral("CASE WHEN TABPRE_PRODUTO.PREC_FAIXA_TAM = ") + kUU
          << QStringLiteral("THEN 'Sem Faixa Tamanho'") << QStringLiteral("ELSE NULL END DS_FAIXA_TAM,")
          << QStringLiteral("TABPRE_PRODUTO.PREC_GRUPO_COR AS GRUPO_COR,")
          << QStringLiteral("CASE WHEN TABPRE_PRODUTO.PREC_GRUPO_COR = ") + kUU
          << QStringLiteral("THEN 'Sem Grupo Cor'") << QStringLiteral("ELSE NULL END DS_GRUPO_COR")
          << QStringLiteral("FROM TABPRE_PRODUTO")
          << QStringLiteral("INNER JOIN PRODUTO ON (PRODUTO.PROD_CONF = TABPRE_PRODUTO.PREC_CONFIG")
          << QStringLiteral("AND TABPRE_PRODUTO.PREC_PRODUTO = PRODUTO.PROD_CODI)")
          << QStringLiteral("INNER JOIN COLECAO ON (COLECAO.COL_CONFIG = TABPRE_PRODUTO.PREC_CONFIG")
          << QStringLiteral("AND PRODUTO.PROD_COLECAO = COLECAO.COL_COLECAO)")
          << QStringLiteral("WHERE TABPRE_PRODUTO.PREC_TABELA = :REGIAO")
          << QStringLiteral("AND TABPRE_PRODUTO.PREC_CONFIG = :CONF")
          << QStringLiteral("AND PRODUTO.PROD_COLECAO IN (") + colecoes + QLatin1Char(')')
          << QStringLiteral("ORDER BY TABPRE_PRODUTO.PREC_PRODUTO, TABPRE_PRODUTO.PREC_FAIXA_TAM, "
                            "TABPRE_PRODUTO.PREC_GRUPO_COR");
    } else {
        // With VEN190 "S", the ERP's colour groups are inner-joined and rows without a matching
        // group drop out. Otherwise a one-row derived table (DISTINCT over EMPRESA) is joined on
        // the constant 'UU'. Every row then gets group 'UU', "Sem Grupo Cor", without being
        // multiplied.
        const QString grupoCor =
            m_dm.sParamVEN190 == QLatin1String("S")
                ? QStringLiteral("INNER JOIN ") + m_dm.DBLocal(QStringLiteral("GRUPO_COR")) +
                      QStringLiteral(" GRUPO_COR ON (TABPRECO.GRUPO_COR = GRUPO_COR.CODIGO)")
                : QStringLiteral("LEFT JOIN (SELECT DISTINCT 'UU' AS CODIGO, 'Sem Grupo Cor' AS DESCRICAO "
                                 "FROM EMPRESA) GRUPO_COR ON (GRUPO_COR.CODIGO = 'UU')");
        const QString precos = m_dm.DBLocal(QStringLiteral("TABPRECO"));
        // CONF_IDTPITEM "P" selects the product query; any other value selects the material query.
        const bool produtos =
            m_dm.VZQCadConfig.fieldByName(QStringLiteral("CONF_IDTPITEM"))->asString() == QLatin1String("P");
        // Grouping by item, size band and colour group with MAX(PRECO_00) gives one row per
        // combination, even when the ERP holds several price rows for it.
        if (produtos) {
            l << QStringLiteral("SELECT TABPRECO.CODIGO, PRODUTO.DESCRICAO, COLECAO.DESCRICAO AS NMCOLECAO, "
                                "TABPRECO.REGIAO,")
              << QStringLiteral(
                     "1.00 AS PESO, FAIXA_PRECO.CODIGO AS FAIXA_TAM, FAIXA_PRECO.DESCRICAO AS DS_FAIXA_TAM,")
              << QStringLiteral("GRUPO_COR.CODIGO AS GRUPO_COR, GRUPO_COR.DESCRICAO AS DS_GRUPO_COR, "
                                "MAX(TABPRECO.PRECO_00) AS PRECO_00")
              << QStringLiteral("FROM ") + precos + QStringLiteral(" TABPRECO")
              << QStringLiteral("INNER JOIN ") + m_dm.DBLocal(QStringLiteral("PRODUTO")) +
                     QStringLiteral(" PRODUTO ON (TABPRECO.CODIGO = PRODUTO.CODIGO) ")
              << QStringLiteral("INNER JOIN ") + m_dm.DBLocal(QStringLiteral("COLECAO")) +
                     QStringLiteral(" COLECAO ON (PRODUTO.COLECAO = COLECAO.CODIGO) ");
            // VEN180 works like VEN190 above, for size bands. "S" inner-joins the ERP's
            // FAIXA_PRECO; otherwise every row gets 'UU', "Sem Faixa Tamanho".
            if (m_dm.sParamVEN180 == QLatin1String("S"))
                l << QStringLiteral("INNER JOIN ") + m_dm.DBLocal(QStringLiteral("FAIXA_PRECO")) +
                         QStringLiteral(" FAIXA_PRECO ON (TABPRECO.FAIXA_PRECO = FAIXA_PRECO.CODIGO) ");
            else
                l << QStringLiteral(
                         "LEFT JOIN (SELECT DISTINCT 'UU' AS CODIGO, 'Sem Faixa Tamanho' AS DESCRICAO")
                  << QStringLiteral("FROM EMPRESA) FAIXA_PRECO ON (FAIXA_PRECO.CODIGO = 'UU')");
            // Only active products of the configuration's collections and price rows of type 'P'
            // for the requested region.
            l << grupoCor << QStringLiteral("WHERE TABPRECO.REGIAO = :REGIAO ")
              << QStringLiteral("AND PRODUTO.COLECAO IN (") + colecoes + QLatin1Char(')')
              << QStringLiteral("AND PRODUTO.ATIVO = 'S'") << QStringLiteral("AND TABPRECO.TIPO = 'P'")
              << QStringLiteral(
                     "GROUP BY TABPRECO.CODIGO, PRODUTO.DESCRICAO, COLECAO.DESCRICAO, TABPRECO.REGIAO,")
              << QStringLiteral(
                     "FAIXA_PRECO.CODIGO, FAIXA_PRECO.DESCRICAO, GRUPO_COR.CODIGO, GRUPO_COR.DESCRICAO")
              // The rows of one item follow each other on every server.
              << QStringLiteral("ORDER BY TABPRECO.CODIGO, FAIXA_PRECO.CODIGO, GRUPO_COR.CODIGO");
        } else {
            // Materials have no size band, so FAIXA_TAM is the constant 'UU'. PESO comes from the
            // material, the material group stands in the collection column, and only type 'M'
            // price rows are read.
            l << QStringLiteral("SELECT TABPRECO.CODIGO, MATERIAL.DESCRICAO, MATERIAL.PESO, "
                                "GRUPO_MA.DESCRICAO AS NMCOLECAO,")
              << QStringLiteral("TABPRECO.REGIAO, 'UU' AS FAIXA_TAM, 'Sem Faixa Tamanho' AS DS_FAIXA_TAM,")
              << QStringLiteral("GRUPO_COR.CODIGO AS GRUPO_COR, GRUPO_COR.DESCRICAO AS DS_GRUPO_COR, "
                                "MAX(TABPRECO.PRECO_00) AS PRECO_00")
              << QStringLiteral("FROM ") + precos + QStringLiteral(" TABPRECO")
              << QStringLiteral("INNER JOIN ") + m_dm.DBLocal(QStringLiteral("MATERIAL")) +
                     QStringLiteral(" MATERIAL ON (TABPRECO.CODIGO = MATERIAL.CODIGO) ")
              << QStringLiteral("INNER JOIN ") + m_dm.DBLocal(QStringLiteral("GRUPO_MA")) +
                     QStringLiteral(" GRUPO_MA ON (GRUPO_MA.CODIGO = MATERIAL.GRUPO) ")
              << grupoCor << QStringLiteral("WHERE TABPRECO.REGIAO = :REGIAO")
              << QStringLiteral("AND MATERIAL.GRUPO IN (") + colecoes + QLatin1Char(')')
              << QStringLiteral("AND MATERIAL.ATIVO = 'S'") << QStringLiteral("AND TABPRECO.TIPO = 'M'")
              << QStringLiteral(
                     "GROUP BY TABPRECO.CODIGO, MATERIAL.DESCRICAO, MATERIAL.PESO, GRUPO_MA.DESCRICAO,")
              << QStringLiteral("TABPRECO.REGIAO, GRUPO_COR.CODIGO, GRUPO_COR.DESCRICAO")
              << QStringLiteral("ORDER BY TABPRECO.CODIGO, GRUPO_COR.CODIGO");
        }
    }
    // The query is prepared on the database chosen above before its lines are added.
    prepara(m_dm.VZQTabPreco, *db);
    for (const QString& linha : l) m_dm.VZQTabPreco.sql().add(linha);
    // Every variant filters by the REGIAO parameter. Only the configuration query also has CONF.
    m_dm.VZQTabPreco.paramByName(QStringLiteral("REGIAO")).setAsString(pTabela);
    if (db == &m_dm.VZDtConfig)
        m_dm.VZQTabPreco.paramByName(QStringLiteral("CONF")).setValue(codigoConfig(m_dm));
    m_dm.VZQTabPreco.Open();
}

// Bands are shared by every configuration, so the reading is recorded without a configuration key.
// RegravaFaixas compares its save with what is read here.
void TPrecosConfig::SelectVZQFaixas()
{
    m_dm.Leituras().Guarda(kFaixas, Value());
    prepara(m_dm.VZQFaixas, m_dm.VZDtConfig);
    for (const char* l : {"SELECT", "FAIX_NRFAIXA,", "FAIX_QTDMINIMA,", "FAIX_QTDMAXIMA", "FROM FAIXAS ",
                          "ORDER BY FAIX_NRFAIXA"})
        m_dm.VZQFaixas.sql().add(QLatin1String(l));
    m_dm.VZQFaixas.Open();
}

// ---- a configuration's saved tables and prices ---------------------------------------------------------------

bool TPrecosConfig::SelectVZQCfgPreco(int pCodigo, const QString& psTabela)
{
    // With a table, only that table's prices are recorded as read, which is how the price step
    // records prices table by table. Without one, all of the configuration's prices are recorded.
    if (psTabela.isEmpty()) m_dm.Leituras().Guarda(kPrecos, Value(pCodigo));
    else m_dm.Leituras().Guarda(kPrecos, Value(pCodigo), Value(psTabela));
    prepara(m_dm.VZQCfgPreco, m_dm.VZDtConfig);
    // DISTINCT only when visualizing.
    m_dm.VZQCfgPreco.sql().add(visualizando(m_dm) ? QStringLiteral("SELECT DISTINCT PREC_CONFIG,")
                                                  : QStringLiteral("SELECT PREC_CONFIG,"));
    // A NULL or blank size band or colour group is read as 'UU', so keys match the 'UU' used by
    // the lists and the rewrite. Example: PREC_FAIXA_TAM "  " reads as "UU".
    for (const char* l :
         {"PREC_PRODUTO,", "PREC_TABELA,",
          "CASE WHEN ((TRIM(PREC_FAIXA_TAM) IS NOT NULL) AND (TRIM(PREC_FAIXA_TAM) <> '')) THEN",
          "PREC_FAIXA_TAM ELSE 'UU' END AS PREC_FAIXA_TAM,",
          "CASE WHEN ((TRIM(PREC_GRUPO_COR) IS NOT NULL) AND (TRIM(PREC_GRUPO_COR) <> '')) THEN",
          "PREC_GRUPO_COR ELSE 'UU' END AS PREC_GRUPO_COR,", "PREC_FAIXA,", "PREC_QTDMINIMA,",
          "PREC_QTDMAXIMA,", "PREC_PRECO,", "PREC_PRECO_ORI", "FROM TABPRE_PRODUTO ",
          " WHERE PREC_CONFIG = :CODIGO"})
        m_dm.VZQCfgPreco.sql().add(QLatin1String(l));
    if (!psTabela.isEmpty()) {
        m_dm.VZQCfgPreco.sql().add(QStringLiteral(" AND PREC_TABELA = ") + texto(m_dm.VZDtConfig, "TABELA"));
        m_dm.VZQCfgPreco.paramByName(QStringLiteral("TABELA")).setAsString(psTabela);
    }
    m_dm.VZQCfgPreco.paramByName(QStringLiteral("CODIGO")).setAsInteger(pCodigo);
    m_dm.VZQCfgPreco.Open();
    // True when the configuration has at least one price row (in the given table, when one is
    // given).
    return !m_dm.VZQCfgPreco.isEmpty();
}

// No reading is recorded here, unlike SelectVZQCfgPreco. The result is true when the configuration
// has at least one table.
bool TPrecosConfig::SelectVZQCfgTabPreco(int pCodigo)
{
    prepara(m_dm.VZQCfgTabPreco, m_dm.VZDtConfig);
    for (const char* l : {"SELECT", "TABP_CONFIG,", "TABP_REGIAO,", "TABP_DESCRICAO", "FROM TABPRECO ",
                          " WHERE TABP_CONFIG = :CODIGO"})
        m_dm.VZQCfgTabPreco.sql().add(QLatin1String(l));
    m_dm.VZQCfgTabPreco.paramByName(QStringLiteral("CODIGO")).setAsInteger(pCodigo);
    m_dm.VZQCfgTabPreco.Open();
    return !m_dm.VZQCfgTabPreco.isEmpty();
}

// The minimum value of one region's table in a configuration, or 0.0 when the configuration has no
// such table.
double TPrecosConfig::BuscaVlrMinimoConfig(int iConfig, const QString& sRegiao)
{
    TVZQuery q;
    q.setDatabase(&m_dm.VZDtConfig);
    q.sql().add(QStringLiteral("SELECT TABP_VLRMINIMO FROM TABPRECO"));
    q.sql().add(QStringLiteral("WHERE TABP_CONFIG = :CODIGO"));
    q.sql().add(QStringLiteral("AND TABP_REGIAO = ") + texto(m_dm.VZDtConfig, "REGIAO"));
    q.paramByName(QStringLiteral("CODIGO")).setAsInteger(iConfig);
    q.paramByName(QStringLiteral("REGIAO")).setAsString(sRegiao);
    q.Open();
    return q.isEmpty() ? 0.0 : q.field(0)->asFloat();
}

// "S" when the configuration has a table for the region, "N" otherwise. DISTINCT 1 only tests that
// a row exists.
QString TPrecosConfig::BuscaCfgTabela(int pCodigo, const QString& psRegiao)
{
    TVZQuery q;
    q.setDatabase(&m_dm.VZDtConfig);
    q.sql().add(QStringLiteral("SELECT DISTINCT 1 AS PRECO FROM TABPRECO WHERE TABP_CONFIG = :CODIGO"));
    q.sql().add(QStringLiteral("AND TABP_REGIAO = ") + texto(m_dm.VZDtConfig, "REGIAO"));
    q.paramByName(QStringLiteral("CODIGO")).setAsInteger(pCodigo);
    q.paramByName(QStringLiteral("REGIAO")).setAsString(psRegiao);
    q.Open();
    return q.isEmpty() ? QStringLiteral("N") : QStringLiteral("S");
}

// ---- writes ------------------------------------------------------------------------------------------------

bool TPrecosConfig::GravaFaixa(int pFaixa, int pQtdMinima, int pQtdMaxima)
{
    // Inserts one band in a unit of its own, committed before returning. It returns true whenever
    // it returns, since a failed insert raises before Commit.
    TVZQuery q;
    q.setDatabase(&m_dm.VZDtConfig);
    q.sql().add(QStringLiteral("INSERT INTO FAIXAS ("));
    q.sql().add(QStringLiteral("FAIX_NRFAIXA, FAIX_QTDMINIMA, FAIX_QTDMAXIMA) VALUES ("));
    q.sql().add(QStringLiteral(":FAIXA, :MINIMA, :MAXIMA)"));
    q.paramByName(QStringLiteral("FAIXA")).setAsInteger(pFaixa);
    q.paramByName(QStringLiteral("MINIMA")).setAsInteger(pQtdMinima);
    q.paramByName(QStringLiteral("MAXIMA")).setAsInteger(pQtdMaxima);
    TVZTransactionGuard unidade(m_dm.VZTransactionConfig);
    q.ExecSQL();
    unidade.Commit();
    return true;
}

// Replaces every band with pFaixas, compared against the reading recorded by SelectVZQFaixas.
void TPrecosConfig::RegravaFaixas(const QList<TFaixaQuantidade>& pFaixas, bool pSoPreenchidas)
{
    // One unit: the bands are never left empty or half written. Bands another user changed since
    // the editor read them refuse the save; holding every band keeps two editors' saves apart.
    try {
        TVZTransactionGuard unidade(m_dm.VZTransactionConfig);
        TVZQuery trava;
        trava.setDatabase(&m_dm.VZDtConfig);
        // Setting each band's number to itself changes no data but touches every row. Running it
        // before the rewrite is what holds every band.
        trava.sql().add(QStringLiteral("UPDATE FAIXAS SET FAIX_NRFAIXA = FAIX_NRFAIXA"));
        TLeiturasConfig::ExecutaTravando(trava);
        TLinhasConfig novas;
        for (const TFaixaQuantidade& f : pFaixas) {
            // With pSoPreenchidas, a band whose minimum and maximum are both zero or less is left
            // out, and so removed. Example: {3, 0, 0} is dropped; {4, 0, 10} is kept.
            if (pSoPreenchidas && f.minima <= 0 && f.maxima <= 0) continue;
            std::vector<Value> l{Value(f.nr), Value(f.minima), Value(f.maxima)};
            // The key is the band number alone. Two entries with the same number leave only the
            // later one.
            QString k = TLeiturasConfig::Chave(l, 1);
            novas.insert_or_assign(std::move(k), std::move(l));
        }
        // Without a configuration key, matching the reading recorded for kFaixas.
        m_dm.Leituras().Regrava(kFaixas, Value(), novas);
        // Readings are ended as successful only after the commit.
        unidade.Commit();
        unidade::encerraLeituras(m_dm, true);
    } catch (const EConflitoConfig&) {
        unidade::encerraLeituras(m_dm, false);
        // The editor opens next with the bands stored now, which the refusal counted as read.
        if (m_dm.VZQFaixas.active()) {
            m_dm.VZQFaixas.close();
            m_dm.VZQFaixas.Open();
        }
        throw;
    } catch (...) {
        unidade::encerraLeituras(m_dm, false);
        throw;
    }
    // The list is rebuilt by hand rather than through SelectVZQFaixas. That method would record a
    // new reading with Guarda.
    if (m_dm.VZQFaixas.active()) {
        // The list shown again is what the editor now holds: not a new reading.
        prepara(m_dm.VZQFaixas, m_dm.VZDtConfig);
        for (const char* l : {"SELECT", "FAIX_NRFAIXA,", "FAIX_QTDMINIMA,", "FAIX_QTDMAXIMA", "FROM FAIXAS ",
                              "ORDER BY FAIX_NRFAIXA"})
            m_dm.VZQFaixas.sql().add(QLatin1String(l));
        m_dm.VZQFaixas.Open();
    }
}

// Rewrites the configuration's tables and prices from the screen's prices (pCDSValores) and tables
// with their minimum values (pCDSTabelas). It returns what unidade::grava returns for the body
// below.
bool TPrecosConfig::GravaCfgTabPreco(data::DataSet& pCDSValores, data::DataSet& pCDSTabelas)
{
    // Whatever happens, the screen's dataset gets its controls and its filter back.
    struct Tela {
        data::DataSet& d;
        bool desligada = false;
        ~Tela()
        {
            try {
                if (desligada) d.enableControls();
                d.setFiltered(true);
            } catch (...) {
            }
        }
    } tela{pCDSValores};

    return unidade::grava(m_dm, [&] {
        const Value codigo = codigoConfig(m_dm);
        // SelectVZQRegiao below reopens VZQRegiao for each table, and it is closed again after the
        // loop.
        for (TVZQuery* consulta : {&m_dm.VZQRegiao, &m_dm.VZQTabPreco})
            if (consulta->active()) consulta->close();
        // The configuration is locked before any rows are built.
        unidade::trava(m_dm, codigo);

        TLinhasConfig tabelasNovas, precosNovos;
        // The key is built from the first nChaves values. A row with a key already present
        // replaces the earlier one.
        const auto poe = [](TLinhasConfig& m, std::vector<Value> l, int nChaves) {
            QString k = TLeiturasConfig::Chave(l, nChaves);
            m.insert_or_assign(std::move(k), std::move(l));
        };
        // The tables' minimum values are read through a cursor of their own: the screen keeps its row.
        data::MemTable tabelas;
        tabelas.cloneCursor(pCDSTabelas);
        // DESCRICAO may be absent, in which case the field pointer is null; it is tested before
        // use.
        data::Field* descricaoTela = tabelas.findField(QStringLiteral("DESCRICAO"));

        // Unfiltered so every price row is saved. Controls are disabled while the cursor moves,
        // and desligada tells the guard to re-enable them.
        pCDSValores.setFiltered(false);
        pCDSValores.disableControls();
        tela.desligada = true;
        // Sorting by table keeps each table's rows together, so each table is looked up once.
        // Example: rows A, A, B make two region lookups.
        pCDSValores.setIndexFieldNames(QStringLiteral("TABELA;CODIGO"));
        QString ultima;
        bool primeira = true;
        for (pCDSValores.first(); !pCDSValores.eof(); pCDSValores.next()) {
            const QString tabela = pCDSValores.fieldByName(QStringLiteral("TABELA"))->asString();
            // primeira is needed because ultima starts empty. Without it, a first table with an
            // empty code would never be looked up.
            if (primeira || tabela != ultima) {
                primeira = false;
                ultima = tabela;
                SelectVZQRegiao(tabela);
                const bool listada = !m_dm.VZQRegiao.isEmpty();
                const bool naTela = tabelas.locate(QStringLiteral("REGIAO"), Value(tabela));
                // A region the ERP no longer releases keeps its code (and the screen's description).
                QString descricao;
                if (listada) descricao = m_dm.VZQRegiao.fieldByName(QStringLiteral("DESCRICAO"))->asString();
                else if (naTela && descricaoTela) descricao = descricaoTela->asString();
                // The table row uses the ERP's code when the region is listed, else the screen's
                // code. The description is cut to 30 characters, and the minimum value is taken
                // from the screen's row, or 0.0 when the screen has none.
                poe(tabelasNovas,
                    {Value(listada ? m_dm.VZQRegiao.fieldByName(QStringLiteral("REGIAO"))->asString()
                                   : tabela),
                     Value(descricao.left(30)),
                     Value(naTela ? tabelas.fieldByName(QStringLiteral("VLRMINIMO"))->asFloat() : 0.0)},
                    1);
            }
            // Nine values: the five keys of kPrecos, then its four values, with both prices read
            // as floats.
            poe(precosNovos,
                {Value(tabela), valor(pCDSValores, "CODIGO"), valor(pCDSValores, "CODFAIXATAM"),
                 valor(pCDSValores, "CODGRUPOCOR"), valor(pCDSValores, "NRFAIXA"),
                 valor(pCDSValores, "QTDMINIMA"), valor(pCDSValores, "QTDMAXIMA"),
                 valor(pCDSValores, "PRECO", true), valor(pCDSValores, "PRECO_ORI", true)},
                5);
        }
        if (m_dm.VZQRegiao.active()) m_dm.VZQRegiao.close();
        // The prices go first: a table removed takes its prices with it.
        m_dm.Leituras().Regrava(kPrecos, codigo, precosNovos);
        m_dm.Leituras().Regrava(kTabelas, codigo, tabelasNovas);
    });
}

// ---- a single ERP price -----------------------------------------------------------------------------------------

double TPrecosConfig::SelectVZQPreco(const QString& sCodigo, const QString& sRegiao,
                                     const QString& sFaixaPreco)
{
    // The price is filtered by band only when the band, trimmed, is neither empty nor 'UU' and
    // exists in the ERP's FAIXA_PRECO. Example: "UU" or an unknown band reads the price without a
    // band filter.
    const QString faixa = sFaixaPreco.trimmed();
    bool porFaixa = false;
    if (!faixa.isEmpty() && faixa != QLatin1String("UU")) {
        TVZQuery f;
        f.setDatabase(&m_dm.VZDtERP);
        f.sql().add(QStringLiteral("SELECT FP.CODIGO"));
        f.sql().add(QStringLiteral("FROM ") + m_dm.DBLocal(QStringLiteral("FAIXA_PRECO")) +
                    QStringLiteral(" FP "));
        f.sql().add(QStringLiteral("WHERE FP.CODIGO = ") + texto(m_dm.VZDtERP, "FAIXA"));
        f.paramByName(QStringLiteral("FAIXA")).setAsString(sFaixaPreco);
        f.Open();
        porFaixa = !f.isEmpty();
    }
    // Without the band filter, several rows can match an item and region. The price of the first
    // row returned is used.
    TVZQuery q;
    q.setDatabase(&m_dm.VZDtERP);
    q.sql().add(QStringLiteral("SELECT TP.CODIGO, TP.REGIAO, TP.PRECO_00"));
    q.sql().add(QStringLiteral("FROM ") + m_dm.DBLocal(QStringLiteral("TABPRECO")) + QStringLiteral(" TP "));
    q.sql().add(QStringLiteral("WHERE TP.CODIGO = ") + texto(m_dm.VZDtERP, "CODIGO"));
    q.sql().add(QStringLiteral("AND TP.REGIAO = ") + texto(m_dm.VZDtERP, "REGIAO"));
    if (porFaixa) q.sql().add(QStringLiteral("AND TP.FAIXA_PRECO = ") + texto(m_dm.VZDtERP, "FAIXA"));
    q.paramByName(QStringLiteral("CODIGO")).setAsString(sCodigo);
    q.paramByName(QStringLiteral("REGIAO")).setAsString(sRegiao);
    if (porFaixa) q.paramByName(QStringLiteral("FAIXA")).setAsString(sFaixaPreco);
    q.Open();
    // 0.0 when the ERP has no price for the item in that region.
    return q.isEmpty() ? 0.0 : q.fieldByName(QStringLiteral("PRECO_00"))->asFloat();
}

} // namespace vz
