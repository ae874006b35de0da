// Price tables and quantity bands: the region and price lists on every server, a single ERP
// price, a configuration's saved tables and prices, the bands, and the rewrite of a
// configuration's tables and prices.
#include "support/configuracao/ConfiguracaoSupport.h"

#include <QRegularExpression>

#include <tuple>

using namespace configuracao;
using vz::Value;

namespace {

// Columns that PriceListOfARegion and the view-mode check compare for each price line: item, size
// band code and text, colour group code and text, and the price; the expected strings show rows()
// joining the fields with "|".
const QStringList kColunasPreco{"CODIGO",    "FAIXA_TAM",    "DS_FAIXA_TAM",
                                "GRUPO_COR", "DS_GRUPO_COR", "PRECO_00"};

} // namespace

// Reuses the CandidatosERP fixture, so every price test runs once per server when
// VZ_INSTANTIATE_SERVERS is applied below.
class PrecosERP : public CandidatosERP {};

TEST_P(PrecosERP, RegionList)
{
    // Opens with an empty configuration, because the region list does not depend on collections or
    // tables.
    abre({});
    // An empty code lists every released region from the ERP database with its PADRAO flag, and
    // exactly one region carries "S".
    dm->SelectVZQRegiao("");
    EXPECT_EQ(dm->VZQRegiao.Database(), &dm->VZDtERP);
    QStringList regioes = rows(dm->VZQRegiao, {"REGIAO", "PADRAO"});
    // Sorted first, because the query's own order is not what is being checked.
    regioes.sort();
    EXPECT_EQ(regioes, (QStringList{"001|S", "002|N", "003|N"}));

    struct Caso {
        const char* regiao;
        QStringList linhas;
        // Checked after each call, to show that a lookup which finds nothing leaves the previously
        // selected region in place.
        QString cdTabRegiao; // after the call
    };
    // Order matters: "004" and "O'K" expect "002" only because the "002" case runs first. The
    // quote in "O'K" checks that a quote in the code neither breaks the query nor matches
    // anything.
    const Caso casos[] = {
        {"002", {"002|Sudeste"}, "002"},
        {"004", {}, "002"}, // not released: empty, the last region stays
        {"O'K", {}, "002"},
        {"003", {"003|Nordeste, Norte e Centro-Oeste – Tabela Promocional"}, "003"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.regiao);
        dm->SelectVZQRegiao(c.regiao);
        EXPECT_EQ(rows(dm->VZQRegiao, {"REGIAO", "DESCRICAO"}), c.linhas);
        EXPECT_EQ(dm->CdTabRegiao(), c.cdTabRegiao);
    }
}

// The price list of one region: one line per item, size band and colour group when the company
// splits prices so, else "UU" lines at the highest of the item's prices; an item whose band or
// group the ERP does not know is left out while the split is on.
TEST_P(PrecosERP, PriceListOfARegion)
{
    struct Caso {
        const char* nome;
        QString empresa;
        ConfigCfg config;
        QString regiao;
        // As the cases show, ven180 = "S" splits the lines by size band and ven190 = "S" splits
        // them by colour group; with both "N" each item gets one "UU" line.
        QString ven180, ven190;
        int linhas;
        QStringList contem;
    };
    const Caso casos[] = {
        {"size bands",
         "_001",
         {.tipo = "P", .colecoes = {"0001"}},
         "002",
         "S",
         "N",
         11,
         {"1002|ESP|Tamanhos Especiais|UU|Sem Grupo Cor|51.86",
          "1002|NORM|Tamanhos Normais|UU|Sem Grupo Cor|47.15", "1005|INF|Infantil|UU|Sem Grupo Cor|83.9"}},
        {"no size bands: the highest price",
         "_001",
         {.tipo = "P", .colecoes = {"0001"}},
         "002",
         "N",
         "N",
         6,
         {"1002|UU|Sem Faixa Tamanho|UU|Sem Grupo Cor|59.9",
          "1005|UU|Sem Faixa Tamanho|UU|Sem Grupo Cor|83.9"}},
        {"item without size band left out",
         "_001",
         {.tipo = "P", .colecoes = {"0003"}},
         "001",
         "S",
         "N",
         0,
         {}},
        {"item without size band, bands off",
         "_001",
         {.tipo = "P", .colecoes = {"0003"}},
         "001",
         "N",
         "N",
         1,
         {"3001|UU|Sem Faixa Tamanho|UU|Sem Grupo Cor|99.9"}},
        {"colour groups",
         "_002",
         {.tipo = "P", .colecoes = {"0010"}},
         "010",
         "N",
         "S",
         4,
         {"T100|UU|Sem Faixa Tamanho|BA|Básicas|49.9", "T100|UU|Sem Faixa Tamanho|ES|Estação|54.9",
          "T200|UU|Sem Faixa Tamanho|ES|Estação|209.9"}},
        {"colour group the ERP does not know left out",
         "_001",
         {.tipo = "P", .colecoes = {"0001"}},
         "002",
         "N",
         "S",
         0,
         {}},
        {"materials",
         "_001",
         {.tipo = "M", .colecoes = {"0101"}},
         "001",
         "S",
         "N",
         3,
         {"M0001|UU|Sem Faixa Tamanho|UU|Sem Grupo Cor|18.5",
          "M0002|UU|Sem Faixa Tamanho|UU|Sem Grupo Cor|0.45"}},
        {"no collections", "_001", {.tipo = "P"}, "001", "N", "N", 0, {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Every case sets the company and both parameters itself, so no case inherits settings
        // from the one before.
        dm->setEmpresaPat(c.empresa);
        dm->sParamVEN180 = c.ven180;
        dm->sParamVEN190 = c.ven190;
        abre(c.config);
        dm->SelectVZQTabPreco(c.regiao);
        const QStringList linhas = rows(dm->VZQTabPreco, kColunasPreco);
        // On a count mismatch, all the lines are printed to make the failing case readable.
        EXPECT_EQ(linhas.size(), c.linhas) << linhas.join("\n").toStdString();
        for (const QString& l : c.contem) EXPECT_TRUE(linhas.contains(l)) << l.toStdString();
        // The lines of one item follow each other.
        QStringList codigos = rows(dm->VZQTabPreco, {"CODIGO"});
        QStringList ordenados = codigos;
        ordenados.sort();
        EXPECT_EQ(codigos, ordenados);
    }
    // After the loop, a materials configuration on region "002" checks the extra columns of the
    // first line: description, collection name, region and PESO.
    dm->setEmpresaPat("_001");
    abre({.tipo = "M", .colecoes = {"0101"}});
    dm->SelectVZQTabPreco("002");
    dm->VZQTabPreco.first();
    EXPECT_EQ(rows(dm->VZQTabPreco, {"CODIGO", "DESCRICAO", "NMCOLECAO", "REGIAO", "PESO"}).first(),
              "M0001|Linha de Costura Poliéster 120 – Cone 5.000 m|Aviamentos|002|0.25");
}

TEST_P(PrecosERP, SingleErpPrice)
{
    struct Caso {
        const char* codigo;
        const char* regiao;
        const char* faixa;
        double preco;
    };
    // Worked cases: in region 001 the ESP and NORM bands have different prices. In region 004, an
    // empty band, "UU" and the unknown "XX" all return 7.5, but ESP returns 0. An unknown item or
    // codes containing a quote return 0 rather than failing.
    const Caso casos[] = {
        {"1001", "001", "ESP", 43.89}, {"1001", "001", "NORM", 39.9},
        {"1001", "004", "XX", 7.5}, // a band the ERP does not know is ignored
        {"1001", "004", "", 7.5},      {"1001", "004", "UU", 7.5},
        {"1001", "004", "ESP", 0},     {"9999", "001", "NORM", 0},
        {"1'2", "001", "", 0},         {"1001", "0'1", "N'O", 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.codigo) + "/" + c.regiao + "/" + c.faixa);
        // EXPECT_DOUBLE_EQ allows only a 4-ULP difference, so a stored 43.89 must come back as the
        // same double.
        EXPECT_DOUBLE_EQ(dm->SelectVZQPreco(c.codigo, c.regiao, c.faixa), c.preco);
    }
}

// Creates one instance of PrecosERP for each entry in Servidores.
VZ_INSTANTIATE_SERVERS(Servidores, PrecosERP);

// ---- the configuration's own tables and prices -------------------------------------------------------------

namespace {

// Writes one TABPRE_PRODUTO row covering quantities 0 to 99999999. :PR is bound once and fills
// both PREC_PRECO and PREC_PRECO_ORI.
void gravaPreco(vz::TVZDatabase& cfg, int config, const char* produto, const char* tabela,
                const char* faixaTam, int faixa, const char* grupoCor, double preco)
{
    exec(cfg,
         "INSERT INTO TABPRE_PRODUTO (PREC_CONFIG, PREC_PRODUTO, PREC_TABELA, PREC_FAIXA_TAM, PREC_FAIXA, "
         "PREC_QTDMINIMA, PREC_QTDMAXIMA, PREC_PRECO, PREC_PRECO_ORI, PREC_GRUPO_COR) VALUES (:C, :P, :T, "
         ":FT, :F, 0, "
         "99999999, :PR, :PR, :GC)",
         {{"C", Value(config)},
          {"P", Value(produto)},
          {"T", Value(tabela)},
          {"FT", Value(faixaTam)},
          {"F", Value(faixa)},
          {"GC", Value(grupoCor)},
          {"PR", Value(preco)}});
}

} // namespace

TEST_F(ConfiguracaoTest, SavedTablesAndPricesOfAConfiguration)
{
    vz::TVZDatabase& cfg = dm->VZDtConfig;
    const int codigo = gravaConfig(cfg, {.colecoes = {"0001"}});
    // A configuration with no tables or prices, used to show that the lookups return false, 0 or
    // "N" when nothing is saved.
    const int vazia = gravaConfig(cfg, {});
    // Region 001 gets a minimum of 350.5. Region 002 is inserted without TABP_VLRMINIMO, so its
    // minimum must read back as 0.
    exec(cfg,
         "INSERT INTO TABPRECO (TABP_CONFIG, TABP_REGIAO, TABP_DESCRICAO, TABP_VLRMINIMO) VALUES (:C, '001', "
         "'Sul', 350.5)",
         {{"C", Value(codigo)}});
    exec(cfg, "INSERT INTO TABPRECO (TABP_CONFIG, TABP_REGIAO, TABP_DESCRICAO) VALUES (:C, '002', 'Sudeste')",
         {{"C", Value(codigo)}});
    // The blank colour group "  " here and the blank size band " " on the next row come back as
    // "UU" in the comparison below, so blanks are reported as "UU".
    gravaPreco(cfg, codigo, "1001", "001", "NORM", 1, "  ", 39.9);
    gravaPreco(cfg, codigo, "1001", "001", " ", 2, "01", 35);
    gravaPreco(cfg, codigo, "1002", "002", "UU", 1, "UU", 47.15);

    const QStringList campos{"PREC_PRODUTO",   "PREC_TABELA", "PREC_FAIXA_TAM",
                             "PREC_GRUPO_COR", "PREC_FAIXA",  "PREC_PRECO"};
    // Region "001" yields 2 of the 3 rows and an empty region yields all 3. An unsaved region or
    // the empty configuration returns false.
    ASSERT_TRUE(dm->SelectVZQCfgPreco(codigo, "001"));
    QStringList linhas = rows(dm->VZQCfgPreco, campos);
    linhas.sort();
    EXPECT_EQ(linhas, (QStringList{"1001|001|NORM|UU|1|39.9", "1001|001|UU|01|2|35"}));
    ASSERT_TRUE(dm->SelectVZQCfgPreco(codigo, ""));
    EXPECT_EQ(dm->VZQCfgPreco.recordCount(), 3);
    EXPECT_FALSE(dm->SelectVZQCfgPreco(codigo, "003"));
    EXPECT_FALSE(dm->SelectVZQCfgPreco(vazia, ""));

    ASSERT_TRUE(dm->SelectVZQCfgTabPreco(codigo));
    EXPECT_EQ(rows(dm->VZQCfgTabPreco, {"TABP_REGIAO", "TABP_DESCRICAO"}).size(), 2);
    EXPECT_FALSE(dm->SelectVZQCfgTabPreco(vazia));

    struct Caso {
        int config;
        const char* regiao;
        double minimo;
        const char* tem;
    };
    // A region containing a quote, or one longer than a stored code, must give 0 and "N" without
    // raising an error.
    const Caso casos[] = {{codigo, "001", 350.5, "S"}, {codigo, "002", 0, "S"}, {codigo, "003", 0, "N"},
                          {vazia, "001", 0, "N"},      {codigo, "0'1", 0, "N"}, {codigo, "0010000", 0, "N"}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.regiao);
        EXPECT_DOUBLE_EQ(dm->BuscaVlrMinimoConfig(c.config, c.regiao), c.minimo);
        EXPECT_EQ(dm->BuscaCfgTabela(c.config, c.regiao), c.tem);
    }

    // Viewing lists the configuration's own tables and prices.
    dm->setOpcaoSel(vz::coVisualiza);
    ASSERT_TRUE(dm->SelectVZQCadConfig(codigo));
    // Gives the configuration its item 1001 in collection 0001, whose saved prices the view-mode
    // price list below shows.
    exec(cfg,
         "INSERT INTO PRODUTO (PROD_CONF, PROD_CODI, PROD_DESC, PROD_COLECAO) VALUES (:C, '1001', "
         "'Camiseta', '0001')",
         {{"C", Value(codigo)}});
    dm->SelectVZQRegiao("");
    EXPECT_EQ(dm->VZQRegiao.Database(), &cfg);
    linhas = rows(dm->VZQRegiao, {"REGIAO", "DESCRICAO", "PADRAO"});
    linhas.sort();
    // Unlike the ERP list, view mode has no PADRAO value, so it comes back null.
    EXPECT_EQ(linhas, (QStringList{"001|Sul|<null>", "002|Sudeste|<null>"}));
    dm->SelectVZQRegiao("002");
    EXPECT_EQ(dm->VZQRegiao.recordCount(), 1);
    // View mode shows the saved band and group codes as they are: the blank band and blank group
    // come back empty, not "UU", and the descriptions are null.
    dm->SelectVZQTabPreco("001");
    EXPECT_EQ(rows(dm->VZQTabPreco, kColunasPreco),
              (QStringList{"1001||<null>|01|<null>|35", "1001|NORM|<null>||<null>|39.9"}));
}

TEST_F(ConfiguracaoTest, QuantityBands)
{
    vz::TVZDatabase& cfg = dm->VZDtConfig;
    // Removes bands 90 and above so that a rerun starts clean. The test ends with the same delete.
    exec(cfg, "DELETE FROM FAIXAS WHERE FAIX_NRFAIXA >= 90");
    // Saved out of order (93, 91, 92) and read back sorted through another connection, which also
    // shows that GravaFaixa committed.
    for (const auto& [faixa, minima, maxima] : {std::tuple{93, 500, 99999999}, {91, 0, 99}, {92, 100, 499}})
        EXPECT_TRUE(dm->GravaFaixa(faixa, minima, maxima));
    auto outra = outraConexao();
    EXPECT_EQ(rows(*outra,
                   "SELECT FAIX_NRFAIXA, FAIX_QTDMINIMA, FAIX_QTDMAXIMA FROM FAIXAS WHERE FAIX_NRFAIXA >= 90 "
                   "ORDER BY FAIX_NRFAIXA"),
              (QStringList{"91|0|99", "92|100|499", "93|500|99999999"}));
    dm->SelectVZQFaixas();
    QStringList faixas = rows(dm->VZQFaixas, {"FAIX_NRFAIXA"});
    // Keeps only the codes 90–99, so bands already in the database do not affect the check. The
    // unsorted comparison relies on SelectVZQFaixas listing bands in ascending order.
    faixas = faixas.filter(QRegularExpression("^9[0-9]$"));
    EXPECT_EQ(faixas, (QStringList{"91", "92", "93"}));
    exec(cfg, "DELETE FROM FAIXAS WHERE FAIX_NRFAIXA >= 90");
}

namespace {

// Builds an in-memory dataset shaped like the price step's values. Each spec reads
// name:type[:size], with s, i and f for string, integer and float.
std::unique_ptr<vz::data::MemTable> valores(const std::vector<std::vector<Value>>& linhas)
{
    return tabela({"TABELA:s:5", "CODIGO:s:15", "CODFAIXATAM:s:4", "NRFAIXA:i", "QTDMINIMA:i", "QTDMAXIMA:i",
                   "PRECO:f", "PRECO_ORI:f", "CODGRUPOCOR:s:2"},
                  linhas);
}

// Read through the second connection, so only committed rows are seen.
const char* kTabelasSql = "SELECT TABP_REGIAO, TABP_DESCRICAO, TABP_VLRMINIMO FROM TABPRECO WHERE "
                          "TABP_CONFIG = :C ORDER BY TABP_REGIAO";
const char* kPrecosSql = "SELECT PREC_TABELA, PREC_PRODUTO, PREC_FAIXA_TAM, PREC_FAIXA, PREC_QTDMINIMA, "
                         "PREC_QTDMAXIMA, PREC_PRECO, "
                         "PREC_PRECO_ORI, PREC_GRUPO_COR FROM TABPRE_PRODUTO WHERE PREC_CONFIG = :C "
                         "ORDER BY PREC_TABELA, PREC_PRODUTO, PREC_FAIXA_TAM, PREC_FAIXA";

} // namespace

// The price step's tables and values are saved and read back: one table row per table with
// values (ERP description cut to 30 characters, minimum value from the tables dataset, 0 when it
// lacks the table; a region the ERP no longer releases keeps its code and the screen's
// description); a save the database refuses halfway keeps the earlier tables and prices.
TEST_F(ConfiguracaoTest, PriceTablesSavedReadBackAndNeverHalfSaved)
{
    // A separate connection sees only committed data, which is how the test detects a
    // half-finished save.
    auto outra = outraConexao();
    const int codigo = gravaConfig(dm->VZDtConfig, {});
    ASSERT_TRUE(dm->SelectVZQCadConfig(codigo));
    // Table 002 is ticked but has no value rows, so no TABPRECO row may be written for it.
    const auto tabelas = tabela({"REGIAO:s:5", "VLRMINIMO:f", "DESCRICAO:s:60", "IDSEL:s:1"},
                                {{"001", 350.5, "Sul – Tabela Padrão", "S"},
                                 {"003", 0.0, "Nordeste", "S"},
                                 {"004", 120.0, "Exportação Mercosul", "S"},
                                 {"002", 99.0, "Sudeste", "S"}}); // ticked, no values: no row
    // The cursor is left on 003 so the test can check afterwards that the save restores it.
    tabelas->locate("REGIAO", Value("003"));
    auto tela = valores({{"003", "1002", "UU", 1, 0, 99999999, 40.41, 40.41, "UU"},
                         {"001", "1001", "NORM", 1, 0, 11, 39.9, 39.9, "UU"},
                         {"001", "1001", "NORM", 2, 12, 99999999, 37.5, 39.9, "UU"},
                         {"004", "1001", "NORM", 1, 0, 99999999, 7.5, 7.5, "UU"},
                         {"005", "1003", "UU", 1, 0, 99999999, 170.91, 170.91, "01"}});
    // The screen's filter shows only the two 001 rows. The save must still write every region and
    // then restore the filter.
    tela->setFilter("TABELA = '001'");
    tela->setFiltered(true);

    ASSERT_TRUE(dm->GravaCfgTabPreco(*tela, *tabelas)) << ui.messages.join(" | ").toStdString();
    // Worked example: the ERP text for 003, "Nordeste, Norte e Centro-Oeste – Tabela Promocional",
    // is cut to its first 30 characters. 004 is no longer released, so it keeps the screen's text
    // and minimum. 005 is missing from the tables dataset, so it gets an empty description and 0.
    const QStringList tabelasSalvas{"001|Sul – Tabela Padrão|350.5", "003|Nordeste, Norte e Centro-Oeste|0",
                                    "004|Exportação Mercosul|120", "005||0"};
    const QStringList precosSalvos{
        "001|1001|NORM|1|0|11|39.9|39.9|UU", "001|1001|NORM|2|12|99999999|37.5|39.9|UU",
        "003|1002|UU|1|0|99999999|40.41|40.41|UU", "004|1001|NORM|1|0|99999999|7.5|7.5|UU",
        "005|1003|UU|1|0|99999999|170.91|170.91|01"};
    EXPECT_EQ(rows(*outra, kTabelasSql, {{"C", Value(codigo)}}), tabelasSalvas);
    EXPECT_EQ(rows(*outra, kPrecosSql, {{"C", Value(codigo)}}), precosSalvos);
    // After the save, the filter, visible count and enabled controls are all as they were.
    EXPECT_TRUE(tela->filtered());
    EXPECT_EQ(tela->recordCount(), 2);
    EXPECT_FALSE(tela->controlsDisabled());
    EXPECT_EQ(tabelas->fieldByName("REGIAO")->asString(), "003");

    // The "ERRO" row is refused by the database after the first row has been written, so the whole
    // rewrite must be undone.
    auto recusa = valores({{"001", "1001", "NORM", 1, 0, 99999999, 41.0, 41.0, "UU"},
                           {"001", "ERRO", "NORM", 1, 0, 99999999, 1.0, 1.0, "UU"},
                           {"002", "1001", "NORM", 1, 0, 99999999, 41.9, 41.9, "UU"}});
    EXPECT_FALSE(dm->GravaCfgTabPreco(*recusa, *tabelas));
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_TRUE(ui.messages[0].contains("recusada")) << ui.messages[0].toStdString();
    EXPECT_FALSE(recusa->controlsDisabled());
    // If any part of the refused save were still pending, this commit would make it visible. The
    // unchanged rows show it was rolled back.
    dm->VZTransactionConfig.CommitRetaining(); // nothing may be pending
    EXPECT_EQ(rows(*outra, kTabelasSql, {{"C", Value(codigo)}}), tabelasSalvas);
    EXPECT_EQ(rows(*outra, kPrecosSql, {{"C", Value(codigo)}}), precosSalvos);

    auto nada = valores({});
    // An empty values dataset succeeds and deletes every table and price of the configuration.
    EXPECT_TRUE(dm->GravaCfgTabPreco(*nada, *tabelas));
    EXPECT_EQ(rows(*outra, kTabelasSql, {{"C", Value(codigo)}}), QStringList{});
    EXPECT_EQ(rows(*outra, kPrecosSql, {{"C", Value(codigo)}}), QStringList{});
}
