// Per-configuration selections: candidates from the ERP on every server, the view-mode candidates
// from the configuration itself, the rewrite of a configuration's rows from a screen's dataset
// (saved and read back, refused halfway, emptied), and the other lookups of the configuration
// database.
#include "support/configuracao/ConfiguracaoSupport.h"

#include <algorithm>
#include <functional>

using namespace configuracao;
using vz::Value;
using vz::data::DataSet;
using vz::data::MemTable;

namespace {

// Takes the list by value and returns a sorted copy, for results whose order the query does not
// fix.
QStringList ordenadas(QStringList l)
{
    l.sort();
    return l;
}

} // namespace

// ---- candidates from the ERP -------------------------------------------------------------------------------

TEST_P(CandidatosERP, RepresentativesCollectionsConditionsAndPeriods)
{
    abre({.tipo = "P"});
    dm->SelectVZQRepres();
    EXPECT_EQ(dm->VZQRepres.Database(), &dm->VZDtERP);
    // Compared without sorting, so this also checks that the ERP query returns representatives in
    // code order.
    EXPECT_EQ(rows(dm->VZQRepres, {"CODREP"}), (QStringList{"00001", "00002", "00003", "00005", "00006"}));
    dm->VZQRepres.first();
    EXPECT_EQ(rows(dm->VZQRepres, {"CODREP", "NOME", "EMAIL"}).first(),
              "00001|João Carlos Pereira|joao.pereira@serragaucha.com.br");

    dm->SelectVZQColecao();
    EXPECT_EQ(rows(dm->VZQColecao, {"CODIGO", "DESCRICAO"}),
              (QStringList{"0001|Verão 2025", "0002|Inverno 2025", "0003|Alto Verão 2026 – Praia",
                           "0099|Materiais e Aviamentos"}));
    // Switching the configuration type to "M" makes the collection list show the material groups
    // instead.
    abre({.tipo = "M"});
    dm->SelectVZQColecao();
    EXPECT_EQ(rows(dm->VZQColecao, {"CODIGO"}), (QStringList{"0101", "0102", "0103"}));

    dm->SelectVZQCondicao();
    // A null TABELA prints as "<null>", as the second contains() check shows.
    const QStringList condicoes = rows(dm->VZQCondicao, {"CODCOND", "DESCRICAO", "NRPAR", "DIAVE", "NRDIA",
                                                         "ENTRADA", "DESCMAX", "PRAZOINI", "TAXA", "TABELA"});
    EXPECT_EQ(condicoes.size(), 7);
    EXPECT_TRUE(condicoes.contains("2|30/60/90 DIAS|3|0|30|0|3|30|1.5|001"));
    EXPECT_TRUE(condicoes.contains("3|28 DIAS|1|0|0|0|2|28|0.8|<null>"));

    // Sale periods (type "V" or none) that are active or carry no flag; the server's order.
    dm->SelectVZPrazos();
    // Sorted before comparing, because each server returns the periods in its own order.
    EXPECT_EQ(ordenadas(rows(dm->VZQPrazos, {"PRAZO", "DT_INICIO"})),
              (QStringList{"0001|01/01/2025", "0002|01/10/2026", "0003|01/03/2027", "0004|01/12/2026"}));
}

// Quota items: the active items of the configuration's collections with a price in one of its
// price tables; an empty list of collections or tables matches nothing.
TEST_P(CandidatosERP, QuotaItems)
{
    struct Caso {
        const char* nome;
        ConfigCfg config;
        QStringList itens;
    };
    // An item needs a listed collection and a price in a listed table: the "no collections" and
    // "no price tables" cases both give an empty list.
    const Caso casos[] = {
        {"products, one table", {.tipo = "P", .colecoes = {"0001", "0003"}, .regioes = {"004"}}, {"1001"}},
        {"inactive product left out",
         {.tipo = "P", .colecoes = {"0002"}, .regioes = {"003"}},
         {"2001", "2002", "2003", "2004"}},
        {"product without price left out",
         {.tipo = "P", .colecoes = {"0003"}, .regioes = {"001", "002"}},
         {"3001"}},
        {"no collections", {.tipo = "P", .regioes = {"001"}}, {}},
        {"no price tables", {.tipo = "P", .colecoes = {"0001"}}, {}},
        {"materials of a group",
         {.tipo = "M", .colecoes = {"0101"}, .regioes = {"002"}},
         {"M0001", "M0002", "M0003"}},
        {"inactive material left out", {.tipo = "M", .colecoes = {"0103"}, .regioes = {"001"}}, {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        abre(c.config);
        dm->SelectVZQCotas();
        EXPECT_EQ(dm->VZQCotas.Database(), &dm->VZDtERP);
        EXPECT_EQ(ordenadas(rows(dm->VZQCotas, {"CODIGO"})), c.itens);
    }
    // Checks the description and collection-name columns of the one quota item.
    abre({.tipo = "P", .colecoes = {"0001"}, .regioes = {"004"}});
    dm->SelectVZQCotas();
    EXPECT_EQ(rows(dm->VZQCotas, {"CODIGO", "DESCRICAO", "NMCOLECAO"}),
              QStringList{"1001|Camiseta Básica Algodão Pima|Verão 2025"});
}

VZ_INSTANTIATE_SERVERS(Servidores, CandidatosERP);

// ---- candidates when viewing -----------------------------------------------------------------------------------

// Viewing reads the configuration's own rows under the candidates' column names; the delivery
// periods still come from the ERP.
TEST_F(ConfiguracaoTest, ViewModeReadsTheConfigurationsOwnRows)
{
    vz::TVZDatabase& cfg = dm->VZDtConfig;
    const int codigo = gravaConfig(cfg, {.tipo = "P", .colecoes = {"0001"}});
    exec(cfg, "INSERT INTO CONFIG_REPRES (CONF_CODIGO, CODREP) VALUES (:C, '00002')", {{"C", Value(codigo)}});
    exec(cfg,
         "INSERT INTO CONDICAO (COND_CONF, COND_CODCOND, COND_DESCRICAO, COND_NRPAR, COND_TAXA, COND_TABELA) "
         "VALUES (:C, 4, '30/60 DIAS', 2, 2.5, '002')",
         {{"C", Value(codigo)}});
    exec(cfg,
         "INSERT INTO PRODUTO (PROD_CONF, PROD_CODI, PROD_DESC, PROD_COLECAO) VALUES (:C, '1001', "
         "'Camiseta', '0001')",
         {{"C", Value(codigo)}});
    // Item 1002 has no PRODUTO row. The view-mode quota list below shows only 1001, so quotas are
    // listed only through the configuration's items.
    for (const char* item : {"1001", "1002"}) // 1002 is not among the configuration's items
        exec(cfg,
             "INSERT INTO COTAS (COTAS_CONFIG, COTAS_CODREP, COTAS_PRODUTO, COTAS_QTDCOTA) VALUES (:C, "
             "'00002', :P, 5)",
             {{"C", Value(codigo)}, {"P", Value(item)}});

    // The mode is set before the configuration is opened, which is the order the view path is
    // exercised in here.
    dm->setOpcaoSel(vz::coVisualiza);
    dm->SelectVZQConfigs();
    ASSERT_TRUE(dm->VZQConfigs.locate("CONF_CODIGO", Value(codigo)));
    ASSERT_TRUE(dm->SelectVZQCadConfig(codigo));

    dm->SelectVZQRepres();
    EXPECT_EQ(dm->VZQRepres.Database(), &cfg);
    // The saved rows hold only codes, so the name and e-mail are null and the collection
    // description repeats its code.
    EXPECT_EQ(rows(dm->VZQRepres, {"CODREP", "NOME", "EMAIL"}), QStringList{"00002|<null>|<null>"});
    dm->SelectVZQColecao();
    EXPECT_EQ(rows(dm->VZQColecao, {"CODIGO", "DESCRICAO"}), QStringList{"0001|0001"});
    dm->SelectVZQCondicao();
    EXPECT_EQ(rows(dm->VZQCondicao, {"CODCOND", "DESCRICAO", "NRPAR", "TAXA", "TABELA"}),
              QStringList{"4|30/60 DIAS|2|2.5|002"});
    dm->SelectVZQCotas();
    EXPECT_EQ(rows(dm->VZQCotas, {"CODIGO", "DESCRICAO", "NMCOLECAO"}), QStringList{"1001|Camiseta|0001"});
    dm->SelectVZPrazos();
    // Delivery periods still come from the ERP, with the same four rows the ERP test finds.
    EXPECT_EQ(dm->VZQPrazos.Database(), &dm->VZDtERP);
    EXPECT_EQ(dm->VZQPrazos.recordCount(), 4);

    // Leaving view mode goes back to the ERP.
    dm->setOpcaoSel(vz::coAltera);
    dm->SelectVZQRepres();
    EXPECT_EQ(dm->VZQRepres.Database(), &dm->VZDtERP);
}

// ---- saves -------------------------------------------------------------------------------------------------------

namespace {

using Linha = std::vector<Value>;

// One selection type in table-driven form: the screen dataset to save, its variants, and how to
// check what was saved.
struct Selecao {
    const char* nome;
    QStringList campos;        // the screen dataset's fields
    std::vector<Linha> linhas; // the screen's rows
    Linha recusada;            // a chosen row the database refuses
    Linha nenhuma;             // the only row of a save that chooses nothing
    // grava runs the selection's save. salvos runs its configuration lookup, which returns whether
    // any saved row exists.
    std::function<bool(vz::TDMConfig&, DataSet&)> grava;
    std::function<bool(vz::TDMConfig&, int)> salvos;
    const char* sql; // the configuration's saved rows (:C), in order
    QStringList esperado;
};

// A default-constructed Value, used where a cell must be null.
const Value nulo;

// SaveFiltersAndTheHeaderBeingEdited uses indexes 2 and 4, so reordering breaks that test. For
// quotas, rows with QTDCOTA 0 are not saved (00001/1002 is missing from the expected rows). For
// conditions, the screen's TAXA of 2.5 is saved.
const Selecao kSelecoes[] = {
    {"representatives",
     {"IDSELECIONADO:s:1", "CODREP:s:5", "NOMREP:s:100"},
     {{"S", "00005", "Sérgio Müller"}, {"N", "00002", "Maria"}, {"S", "00009", "Nove"}},
     {"S", "ERRO", "Recusado"},
     {"N", "00005", "Sérgio Müller"},
     [](vz::TDMConfig& dm, DataSet& ds) { return dm.GravaRepresentantes(ds); },
     [](vz::TDMConfig& dm, int c) { return dm.SelectVZQCfgRepres(c); },
     "SELECT CODREP, DTSINCRONIZACAO FROM CONFIG_REPRES WHERE CONF_CODIGO = :C ORDER BY CODREP",
     {"00005|<null>", "00009|<null>"}},
    {"collections",
     {"IDSELECIONADO:s:1", "CODIGO:s:4", "DESCRICAO:s:50"},
     {{"S", "0001", "Verão 2025"}, {"N", "0002", "Inverno 2025"}, {"S", "0003", "Alto Verão 2026 – Praia"}},
     {"S", "ERRO", "Recusada"},
     {"N", "0001", "Verão 2025"},
     [](vz::TDMConfig& dm, DataSet& ds) { return dm.GravaCfgColecao(ds); },
     [](vz::TDMConfig& dm, int c) { return dm.SelectVZQCfgColecao(c); },
     "SELECT COL_COLECAO, COL_DESCRICAO FROM COLECAO WHERE COL_CONFIG = :C ORDER BY COL_COLECAO",
     {"0001|Verão 2025", "0003|Alto Verão 2026 – Praia"}},
    {"payment conditions",
     {"IDSELECIONADO:s:1", "CODCOND:i", "DESCRICAO:s:50", "TAXA:f", "NRPAR:i", "DIAVE:i", "NRDIA:i",
      "ENTRADA:i", "DESCMAX:f", "PRAZOINI:i", "TABELA:s:5"},
     {{"S", 1, "À VISTA", 0.0, 1, 0, 0, 1, 5.0, 0, "001"},
      {"N", 3, "28 DIAS", 0.8, 1, 0, 0, 0, 2.0, 28, nulo},
      {"S", 2, "30/60/90 DIAS", 2.5, 3, 0, 30, 0, 3.0, 30, nulo}},
     {"S", 999, "Recusada", 0.0, 1, 0, 0, 0, 0.0, 0, nulo},
     {"N", 1, "À VISTA", 0.0, 1, 0, 0, 1, 5.0, 0, "001"},
     [](vz::TDMConfig& dm, DataSet& ds) { return dm.GravaCfgCondicao(ds); },
     [](vz::TDMConfig& dm, int c) { return dm.SelectVZQCfgCondicao(c); },
     "SELECT COND_CODCOND, COND_DESCRICAO, COND_NRPAR, COND_DIAVE, COND_NRDIA, COND_ENTRADA, COND_DESCMAX, "
     "COND_PRAZOINI, COND_TAXA, COND_TABELA FROM CONDICAO WHERE COND_CONF = :C ORDER BY COND_CODCOND",
     {"1|À VISTA|1|0|0|1|5|0|0|001", "2|30/60/90 DIAS|3|0|30|0|3|30|2.5|<null>"}},
    {"delivery periods",
     {"IDSELECIONADO:s:1", "CODIGO:s:4", "DESCRICAO:s:50", "DT_INICIO:d", "DT_FIM:d"},
     {{"S", "0001", "Pronta Entrega", QDate(2025, 1, 1), QDate(2030, 12, 31)},
      {"N", "0002", "Programado Verão", QDate(2026, 10, 1), QDate(2026, 10, 31)},
      {"S", "0004", "Programado Alto Verão – Dezembro/2026", nulo, nulo}},
     {"S", "ERRO", "Recusado", nulo, nulo},
     {"N", "0001", "Pronta Entrega", nulo, nulo},
     [](vz::TDMConfig& dm, DataSet& ds) { return dm.GravaCfgPrazos(ds); },
     [](vz::TDMConfig& dm, int c) { return dm.SelectVZQCfgPrazos(c); },
     "SELECT TABP_PRAZO, TABP_DESCRICAO FROM TABPRZ WHERE TABP_CONFIG = :C ORDER BY TABP_PRAZO",
     {"0001|Pronta Entrega", "0004|Programado Alto Verão – Dezembro/2026"}},
    {"quotas",
     {"CODREP:s:5", "CODIGO:s:15", "QTDCOTA:f"},
     {{"00001", "1001", 10.0}, {"00001", "1002", 0.0}, {"00002", "1001", 2.5}},
     {"00002", "ERRO", 1.0},
     {"00001", "1001", 0.0},
     [](vz::TDMConfig& dm, DataSet& ds) { return dm.GravaCfgCotas(ds); },
     [](vz::TDMConfig& dm, int c) { return dm.SelectVZQCfgCotas(c); },
     "SELECT COTAS_CODREP, COTAS_PRODUTO, COTAS_QTDCOTA FROM COTAS WHERE COTAS_CONFIG = :C "
     "ORDER BY COTAS_CODREP, COTAS_PRODUTO",
     {"00001|1001|10", "00002|1001|2.5"}},
};

} // namespace

// Each selection is saved and read back as chosen; a save the database refuses halfway keeps the
// rows saved before it (nothing half saved); a save that chooses nothing empties the selection.
TEST_F(ConfiguracaoTest, SelectionsSavedReadBackAndNeverHalfSaved)
{
    auto outra = outraConexao();
    for (const Selecao& s : kSelecoes) {
        SCOPED_TRACE(s.nome);
        // Cleared for each selection, so the one-message check counts only this selection's
        // refusal.
        ui.messages.clear();
        // A fresh configuration per selection, so no saved rows carry over between types.
        const int codigo = gravaConfig(dm->VZDtConfig, {});
        ASSERT_TRUE(dm->SelectVZQCadConfig(codigo));
        const auto salvas = [&] { return rows(*outra, s.sql, {{"C", Value(codigo)}}); };

        auto tela = tabela(s.campos, s.linhas);
        ASSERT_TRUE(s.grava(*dm, *tela)) << ui.messages.join(" | ").toStdString();
        EXPECT_EQ(salvas(), s.esperado);
        EXPECT_TRUE(s.salvos(*dm, codigo));
        EXPECT_FALSE(tela->controlsDisabled());

        std::vector<Linha> comRecusa = s.linhas;
        // Placed second so that a chosen row is written before the refused one. The rollback must
        // undo that earlier write too.
        comRecusa.insert(comRecusa.begin() + 1, s.recusada); // between chosen rows
        auto recusa = tabela(s.campos, comRecusa);
        EXPECT_FALSE(s.grava(*dm, *recusa));
        ASSERT_EQ(ui.messages.size(), 1);
        EXPECT_TRUE(ui.messages[0].contains("recusada")) << ui.messages[0].toStdString();
        EXPECT_FALSE(recusa->controlsDisabled());
        dm->VZTransactionConfig.CommitRetaining(); // nothing may be pending
        EXPECT_EQ(salvas(), s.esperado);

        // The only row is unchosen ("N", or quota 0), so the save succeeds and deletes everything.
        auto nada = tabela(s.campos, {s.nenhuma});
        EXPECT_TRUE(s.grava(*dm, *nada));
        EXPECT_EQ(salvas(), QStringList{});
        EXPECT_FALSE(s.salvos(*dm, codigo));
    }
}

// The conditions save leaves the screen's dataset unfiltered, the quota save filtered by
// QTDCOTA <> 0; a save reads the configuration code of the header being edited.
TEST_F(ConfiguracaoTest, SaveFiltersAndTheHeaderBeingEdited)
{
    const int primeira = gravaConfig(dm->VZDtConfig, {});
    const int segunda = gravaConfig(dm->VZDtConfig, {});
    const Selecao& condicoes = kSelecoes[2];
    const Selecao& cotas = kSelecoes[4];

    // The header being edited is segunda, so the save must go there and leave primeira without
    // conditions.
    ASSERT_TRUE(dm->SelectVZQCadConfig(segunda));
    auto tela = tabela(condicoes.campos, condicoes.linhas);
    // The filter hides both chosen rows, yet both are saved. Afterwards the filter is removed and
    // all 3 rows are visible.
    tela->setFilter("CODCOND = 3");
    tela->setFiltered(true);
    ASSERT_TRUE(dm->GravaCfgCondicao(*tela));
    EXPECT_FALSE(tela->filtered());
    EXPECT_EQ(tela->recordCount(), 3);
    EXPECT_FALSE(dm->SelectVZQCfgCondicao(primeira));
    EXPECT_TRUE(dm->SelectVZQCfgCondicao(segunda));
    EXPECT_EQ(rows(dm->VZQCfgCondicao, {"COND_CODCOND", "COND_TAXA", "COND_TABELA"}).size(), 2);

    // The quota save leaves the QTDCOTA <> 0 filter on, so 2 of the 3 rows stay visible.
    auto quotas = tabela(cotas.campos, cotas.linhas);
    ASSERT_TRUE(dm->GravaCfgCotas(*quotas));
    EXPECT_TRUE(quotas->filtered());
    EXPECT_EQ(quotas->recordCount(), 2);
}

// ---- other lookups -------------------------------------------------------------------------------------------

TEST_F(ConfiguracaoTest, CollectionListForSql)
{
    vz::TVZDatabase& cfg = dm->VZDtConfig;
    ASSERT_TRUE(dm->SelectVZQCadConfig(gravaConfig(cfg, {})));
    // With no collections the text is "'zz'", so an IN list built from it is never empty and
    // matches nothing.
    EXPECT_EQ(dm->ListaColecoesConfig(), "'zz'");

    // "A'B" comes back as 'A''B', with the quote doubled as SQL requires.
    const int codigo = gravaConfig(cfg, {.colecoes = {"0001", "A'B", "0003"}});
    ASSERT_TRUE(dm->SelectVZQCadConfig(codigo));
    const QString lista = dm->ListaColecoesConfig();
    EXPECT_EQ(ordenadas(lista.split(", ")), (QStringList{"'0001'", "'0003'", "'A''B'"}));
    // The text is usable as an IN list: it matches the configuration's own collections.
    EXPECT_EQ(scalar(cfg,
                     "SELECT COUNT(*) FROM COLECAO WHERE COL_CONFIG = :C AND COL_COLECAO IN (" + lista + ")",
                     {{"C", Value(codigo)}})
                  .toInt(),
              3);
}

TEST_F(ConfiguracaoTest, RepresentativeInactivationCheck)
{
    vz::TVZDatabase& cfg = dm->VZDtConfig;
    // Four configurations: a valid one, one whose validity ends today, an expired one, and one
    // never released.
    const int valida = gravaConfig(cfg, {.liberacao = QDate(2026, 1, 5), .validade = QDate(2099, 1, 1)});
    const int hoje = gravaConfig(cfg, {.liberacao = QDate(2026, 1, 5), .validade = QDate::currentDate()});
    const int vencida = gravaConfig(cfg, {.liberacao = QDate(2020, 1, 5), .validade = QDate(2020, 6, 30)});
    const int naoLiberada = gravaConfig(cfg, {.validade = QDate(2099, 1, 1)});
    const std::pair<int, const char*> vinculos[] = {{valida, "V0001"},  {hoje, "V0002"},
                                                    {vencida, "V0003"}, {naoLiberada, "V0004"},
                                                    {vencida, "V0005"}, {valida, "V0005"}};
    for (const auto& [c, rep] : vinculos)
        exec(cfg, "INSERT INTO CONFIG_REPRES (CONF_CODIGO, CODREP) VALUES (:C, :R)",
             {{"C", Value(c)}, {"R", Value(rep)}});
    struct Caso {
        const char* rep;
        bool inativavel;
    };
    // A representative can be inactivated only if linked to no released configuration that is
    // still valid on the current day. V0005 is linked to both an expired and a valid
    // configuration, so it gives false. Unknown, quoted or over-long codes give true and produce
    // no message.
    const Caso casos[] = {{"V0001", false}, {"V0002", false}, {"V0003", true}, {"V0004", true},
                          {"V0005", false}, {"V0006", true},  {"O'K", true},   {"V00010000", true}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.rep);
        EXPECT_EQ(dm->SelectValidaInativacao(c.rep), c.inativavel);
    }
    EXPECT_TRUE(ui.messages.isEmpty());
}

// The SQL texts given to the representatives screen run and list what they say.
TEST_F(ConfiguracaoTest, RepresentativeListTexts)
{
    // The text is appended to with no added space, so each text must end with whitespace for the
    // appended clause to parse.
    EXPECT_EQ(rows(dm->VZDtERP, dm->BuscaRepresenERP() + "ORDER BY CODREP").size(), 5);
    EXPECT_EQ(rows(dm->VZDtConfig, dm->BuscaRepresentantes() + "WHERE CODREP = '00003'"),
              QStringList{"00003|antonio|x|Antônio|N|<null>|<null>|<null>"});
    // The active-representatives query is a list of lines joined here with spaces; RP is its alias
    // for the representatives.
    EXPECT_EQ(rows(dm->VZDtConfig, dm->SelectVZQCfgRepresAtivo().join(" ") + " ORDER BY RP.CODREP"),
              (QStringList{"00001", "00002"}));
}

TEST_F(ConfiguracaoTest, ParametersAndPicture)
{
    dm->SelectVZQCfgParametros();
    // Both the field names and their order are fixed.
    EXPECT_EQ(dm->VZCfgParametros.fieldNames(),
              (QStringList{"DSHOSTSERV", "NRPORTASERV", "NMEMAILUSUARIO", "DSEMAILSENHA", "DSEMAILHOST",
                           "NREMAILPORTA", "DSEMAILENVIO", "IDEMAILAUTENTICACAO", "IDEMAILSEGURA",
                           "DSEMAILCORPO", "IDTIPOITEM"}));

    vz::TVZDatabase& cfg = dm->VZDtConfig;
    const int comImagem = gravaConfig(cfg, {});
    // The size is passed explicitly, so every byte of the literal is kept rather than stopping at
    // an embedded terminator.
    const QByteArray imagem("\x89PNG\r\n\x1a\n\x00\x01\xff", 11);
    exec(cfg, "INSERT INTO CONFIG_IMAGEM (CNFIMG_CONFIG, CNFIMG_IMAGEM) VALUES (:C, :I)",
         {{"C", Value(comImagem)}, {"I", Value::bytes(imagem)}});
    // A configuration without an image row returns false.
    EXPECT_FALSE(dm->SelectVZQCfgImagem(gravaConfig(cfg, {})));
    ASSERT_TRUE(dm->SelectVZQCfgImagem(comImagem));
    // The bytes must round-trip exactly.
    EXPECT_EQ(dm->VZQCfgImagem.fieldByName("CNFIMG_IMAGEM")->asBytes(), imagem);
}
