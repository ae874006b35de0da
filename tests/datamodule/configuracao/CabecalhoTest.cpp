// Configuration header: insert and update, header with representatives, release dates, the tests
// before a change or a deletion, and the deletion of a whole configuration.
#include "support/configuracao/ConfiguracaoSupport.h"

#include <QDateTime>

using namespace configuracao;
using vz::Value;

namespace {

// Builds a date at midnight, matching the dd/MM/yyyy values read back without a time part.
QDateTime dia(int a, int m, int d)
{
    return QDateTime(QDate(a, m, d), QTime(0, 0));
}

// Reads the columns in the order of Cabecalho's fields, then the release date and the byte length
// of the observation. The expected strings join the columns with "|" and show NULL as <null>.
const char* kCabecalhoSql =
    "SELECT CONF_DESCRICAO, CONF_DTVALIDADE, CONF_VLRMINIMO, CONF_VLRMINIMOPED, CONF_QTDEMAXITEM, "
    "CONF_EMPPAT, "
    "CONF_IDBLOQPEDDTSUP, CONF_NRREFER, CONF_IDTPITEM, CONF_IDCONVERTE, CONF_IDDIGPRECO, CONF_IDCLIEMAILOBR, "
    "CONF_IDRELESTOQUE, CONF_IDIMGPRODUTO, CONF_OBSERVACAO, CONF_IDDIGCOLECAO, CONF_DTDEENTREGA, "
    "CONF_DTATEENTREGA, "
    "CONF_DTLIBERACAO, OCTET_LENGTH(CONF_OBSERVACAO) FROM CONFIG WHERE CONF_CODIGO = :C";

// The fields follow GravaConfiguracao's argument order, so a test row can be written as one brace
// list.
struct Cabecalho {
    QString descricao;
    QDateTime validade;
    double minimo, minimoPed, qtdeMax;
    QString empresa, bloqueia;
    int refer;
    QString tpItem, converte, digPreco, emailObr, relEstoque, imgProduto, observacao, digColecao;
    QDateTime deEntrega, ateEntrega;
    // Example: "Observação: entrega só após a confirmação" has 41 letters, and its byte length
    // also reads 41. An empty observation reads back as empty with length 0, not as <null>.
    QString esperado; // the row read back
};

bool grava(vz::TDMConfig& dm, const Cabecalho& c)
{
    return dm.GravaConfiguracao(c.descricao, c.validade, c.minimo, c.minimoPed, c.qtdeMax, c.empresa,
                                c.bloqueia, c.refer, c.tpItem, c.converte, c.digPreco, c.emailObr,
                                c.relEstoque, c.imgProduto, c.observacao, c.digColecao, c.deEntrega,
                                c.ateEntrega);
}

// Reads the code of the current row of the header dataset, which the save fills in.
int codigoAberto(vz::TDMConfig& dm)
{
    return dm.VZQCadConfig.fieldByName("CONF_CODIGO")->asInteger();
}

} // namespace

// A new header is inserted, becomes the header being edited and the last of the list; the next
// save of the same run updates it. Every value reads back as written (accented texts as
// Windows-1252, one byte a letter).
TEST_F(ConfiguracaoTest, HeaderInsertedThenUpdated)
{
    const Cabecalho passos[] = {
        {"Verão 2027 – Coleção Praia", dia(2027, 3, 31), 1500.5, 300.25, 12.5, "_001", "S", 3, "P", "N", "S",
         "N", "S", "N", "Observação: entrega só após a confirmação", "S", dia(2027, 1, 10), dia(2027, 3, 31),
         "Verão 2027 – Coleção Praia|31/03/2027|1500.5|300.25|12.5|_001|S|3|P|N|S|N|S|N|Observação: entrega "
         "só após a "
         "confirmação|S|10/01/2027|31/03/2027|<null>|41"},
        {"Inverno 2027", dia(2027, 8, 31), 0, 0, 0, "_002", "N", 0, "M", "S", "N", "S", "N", "S", "", "N",
         dia(2027, 5, 1), dia(2027, 8, 31),
         "Inverno 2027|31/08/2027|0|0|0|_002|N|0|M|S|N|S|N|S||N|01/05/2027|31/08/2027|<null>|0"},
    };
    // Code −9 matches no row, so the select returns false but leaves the dataset open and empty;
    // this is how a new header is started.
    EXPECT_FALSE(dm->SelectVZQCadConfig(-9));
    ASSERT_TRUE(dm->VZQCadConfig.active());
    // Reading through a separate connection checks what the save left in the database rather than
    // what the dataset holds in memory.
    auto outra = outraConexao();
    int codigo = 0;
    for (const Cabecalho& c : passos) {
        SCOPED_TRACE(c.descricao.toStdString());
        ASSERT_TRUE(grava(*dm, c)) << ui.messages.join(" | ").toStdString();
        ASSERT_FALSE(dm->VZQCadConfig.isEmpty());
        // Only the first save supplies the code; the second save must keep it, which proves it
        // updated rather than inserted.
        if (codigo == 0) codigo = codigoAberto(*dm);
        EXPECT_EQ(codigoAberto(*dm), codigo);
        EXPECT_EQ(rows(*outra, kCabecalhoSql, {{"C", Value(codigo)}}), QStringList{c.esperado});
    }
    // Exactly one row with a code at or above the new one means the update added no second row.
    EXPECT_EQ(
        scalar(*outra, "SELECT COUNT(*) FROM CONFIG WHERE CONF_CODIGO >= :C", {{"C", Value(codigo)}}).toInt(),
        1);
    dm->SelectVZQConfigs();
    EXPECT_EQ(dm->VZQConfigs.fieldByName("CONF_CODIGO")->asInteger(), codigo);
    // recNo equal to recordCount puts the list on its last record, where the new header must
    // appear.
    EXPECT_EQ(dm->VZQConfigs.recNo(), dm->VZQConfigs.recordCount());
    EXPECT_EQ(dm->VZQCadConfig.fieldByName("CONF_DTVALIDADE")->editMask(), "!99/99/9900;1;_");
    EXPECT_TRUE(dm->VZQCadConfig.fieldByName("CONF_VLRMINIMOPED")->currency());
    EXPECT_TRUE(ui.messages.isEmpty());
}

// The new code comes from the insert itself: a configuration that another workstation inserts
// right after it (here the database itself) does not take its place.
TEST_F(ConfiguracaoTest, NewHeaderKeepsItsOwnCodeWhenAnotherIsInsertedMeanwhile)
{
    dm->SelectVZQCadConfig(-9);
    ASSERT_TRUE(grava(*dm, {"CONCORRENTE", dia(2027, 3, 31), 0, 0, 0, "_001", "N", 0, "P", "N", "N", "N", "N",
                            "N", "", "N", dia(2027, 1, 1), dia(2027, 3, 31), ""}));
    EXPECT_EQ(dm->VZQCadConfig.fieldByName("CONF_DESCRICAO")->asString(), "CONCORRENTE");
    // Per the test's comment, the database inserts an "Outra estação" row right after the insert,
    // so the latest code belongs to that row and must differ from the header's own code.
    const int outraEstacao = dm->BuscaUltCodigo();
    EXPECT_NE(codigoAberto(*dm), outraEstacao);
    auto outra = outraConexao();
    EXPECT_EQ(scalar(*outra, "SELECT CONF_DESCRICAO FROM CONFIG WHERE CONF_CODIGO = :C",
                     {{"C", Value(outraEstacao)}})
                  .toString(),
              "Outra estação");
}

// A header the database refuses raises and leaves the database and the open header as they were.
TEST_F(ConfiguracaoTest, RefusedHeaderRaisesAndChangesNothing)
{
    // Per the first case, the database refuses updates of this existing "Antes" header when the
    // description is "RECUSA".
    const int existente = gravaConfig(dm->VZDtConfig, {.descricao = "Antes"});
    struct Caso {
        const char* nome;
        int abrir; // header opened before the save (-9: a new one)
        QString descricao;
        QDateTime deEntrega; // invalid: NULL, which the column refuses
    };
    const Caso casos[] = {
        {"update refused by the database", existente, "RECUSA", dia(2027, 1, 1)},
        {"insert without delivery start", -9, "Sem entrega", QDateTime()},
    };
    auto outra = outraConexao();
    const int antes = scalar(*outra, "SELECT COUNT(*) FROM CONFIG").toInt();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        dm->SelectVZQCadConfig(c.abrir);
        // A refusal here surfaces as a thrown vz::Exception, not as a false return.
        EXPECT_THROW(grava(*dm, {c.descricao, dia(2027, 3, 31), 0, 0, 0, "_001", "N", 0, "P", "N", "N", "N",
                                 "N", "N", "", "N", c.deEntrega, dia(2027, 3, 31), ""}),
                     vz::Exception);
        // After a refused insert the open header is empty; after a refused update it still holds
        // the existing row.
        EXPECT_EQ(dm->VZQCadConfig.isEmpty(), c.abrir == -9);
        // Committing here would write any change left pending, so the counts read afterwards prove
        // the refusal wrote nothing.
        dm->VZTransactionConfig.CommitRetaining(); // nothing may be pending
        EXPECT_EQ(scalar(*outra, "SELECT COUNT(*) FROM CONFIG").toInt(), antes);
        EXPECT_EQ(scalar(*outra, "SELECT CONF_DESCRICAO FROM CONFIG WHERE CONF_CODIGO = :C",
                         {{"C", Value(existente)}})
                      .toString(),
                  "Antes");
    }
}

namespace {

// A new header typed into VZQCadConfig as the wizard's step does.
void digitaCabecalho(vz::TDMConfig& dm, const QString& descricao)
{
    dm.SelectVZQCadConfig(-9);
    // The appended row is left unposted, so CONF_CODIGO stays null until a save assigns it.
    dm.VZQCadConfig.append();
    dm.VZQCadConfig.fieldByName("CONF_DESCRICAO")->setAsString(descricao);
    dm.VZQCadConfig.fieldByName("CONF_EMPPAT")->setAsString("_001");
    dm.VZQCadConfig.fieldByName("CONF_IDTPITEM")->setAsString("P");
    dm.VZQCadConfig.fieldByName("CONF_DTVALIDADE")->setValue(Value(QDate(2027, 6, 30)));
    dm.VZQCadConfig.fieldByName("CONF_DTDEENTREGA")->setValue(Value(QDate(2027, 2, 1)));
    dm.VZQCadConfig.fieldByName("CONF_DTATEENTREGA")->setValue(Value(QDate(2027, 6, 30)));
    dm.VZQCadConfig.fieldByName("CONF_VLRMINIMO")->setAsFloat(250);
    dm.VZQCadConfig.fieldByName("CONF_NRREFER")->setAsInteger(2);
}

std::unique_ptr<vz::data::MemTable> representantes(const std::vector<std::vector<Value>>& linhas)
{
    // IDSELECIONADO holds "S" for a ticked row; only ticked rows are saved.
    return tabela({"IDSELECIONADO:s:1", "CODREP:s:5", "NOMREP:s:100"}, linhas);
}

} // namespace

// The representatives step saves the typed header and the ticked representatives together; a
// representative the database refuses leaves neither saved and the typed header on screen.
TEST_F(ConfiguracaoTest, HeaderWithRepresentativesIsOneUnitOfWork)
{
    auto outra = outraConexao();
    const QString descricao = QStringLiteral("Com representantes %1").arg(novoCodigo());

    digitaCabecalho(*dm, descricao);
    // The test database refuses the row with code "ERRO". The first row, which would rename
    // representative 00001, must be rolled back with it.
    auto recusada = representantes({{"S", "00001", "Nome novo do João"}, {"S", "ERRO", "Recusado"}});
    EXPECT_FALSE(dm->GravaCfgRepres(*recusada));
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_TRUE(ui.messages[0].contains("recusada")) << ui.messages[0].toStdString();
    // After the refusal the table's controls are enabled again, so the screen stays usable.
    EXPECT_FALSE(recusada->controlsDisabled());
    EXPECT_EQ(dm->VZQCadConfig.fieldByName("CONF_DESCRICAO")->asString(), descricao);
    EXPECT_TRUE(dm->VZQCadConfig.fieldByName("CONF_CODIGO")->isNull());
    dm->VZTransactionConfig.CommitRetaining(); // nothing may be pending
    EXPECT_EQ(
        scalar(*outra, "SELECT COUNT(*) FROM CONFIG WHERE CONF_DESCRICAO = :D", {{"D", Value(descricao)}})
            .toInt(),
        0);
    // "Nome antigo" is unchanged, showing that the name from the refused batch was not kept.
    EXPECT_EQ(scalar(*outra, "SELECT NMREPRESENTANTE FROM REPRESEN WHERE CODREP = '00001'").toString(),
              "Nome antigo");

    // The same screen saved again with good rows.
    auto boa = representantes({{"S", "00002", "Maria da Conceição Araújo"},
                               {"N", "00001", "Não marcado"},
                               {"S", "00009", "Sem cadastro no banco"}});
    // The same typed header, still unsaved, is now inserted along with the good rows.
    ASSERT_TRUE(dm->GravaCfgRepres(*boa)) << ui.messages.join(" | ").toStdString();
    const int codigo = codigoAberto(*dm);
    EXPECT_EQ(rows(*outra,
                   "SELECT CONF_DESCRICAO, CONF_DTVALIDADE, CONF_VLRMINIMO, CONF_NRREFER FROM CONFIG WHERE "
                   "CONF_CODIGO = :C",
                   {{"C", Value(codigo)}}),
              QStringList{descricao + "|30/06/2027|250|2"});
    // Only the ticked 00002 and 00009 are linked, with no synchronisation date. The unticked 00001
    // is left out.
    EXPECT_EQ(rows(*outra,
                   "SELECT CODREP, DTSINCRONIZACAO FROM CONFIG_REPRES WHERE CONF_CODIGO = :C ORDER BY CODREP",
                   {{"C", Value(codigo)}}),
              (QStringList{"00002|<null>", "00009|<null>"}));
    // 00002's name is written. 00009 gets no REPRESEN row, and 00001 keeps its old name because it
    // is unticked.
    EXPECT_EQ(rows(*outra, "SELECT CODREP, NMREPRESENTANTE FROM REPRESEN ORDER BY CODREP"),
              (QStringList{"00001|Nome antigo", "00002|Maria da Conceição Araújo", "00003|Antônio"}));
    exec(*outra, "UPDATE REPRESEN SET NMREPRESENTANTE = 'Maria' WHERE CODREP = '00002'");

    // A later refused save of the existing header keeps its representatives and header.
    dm->VZQCadConfig.edit();
    dm->VZQCadConfig.fieldByName("CONF_DESCRICAO")->setAsString("Outra descrição");
    // Saving the edited, existing header with the refused rows must keep both the stored
    // description and the links.
    EXPECT_FALSE(dm->GravaCfgRepres(*recusada));
    dm->VZTransactionConfig.CommitRetaining();
    EXPECT_EQ(
        scalar(*outra, "SELECT CONF_DESCRICAO FROM CONFIG WHERE CONF_CODIGO = :C", {{"C", Value(codigo)}})
            .toString(),
        descricao);
    EXPECT_EQ(rows(*outra, "SELECT CODREP FROM CONFIG_REPRES WHERE CONF_CODIGO = :C ORDER BY CODREP",
                   {{"C", Value(codigo)}}),
              (QStringList{"00002", "00009"}));
}

TEST_F(ConfiguracaoTest, ReleaseDatesWrittenOrRefusedWhole)
{
    auto outra = outraConexao();
    const int codigo = gravaConfig(dm->VZDtConfig, {.descricao = "Para liberar"});
    const int recusa = gravaConfig(dm->VZDtConfig, {.descricao = "RECUSA"});
    const char* sql =
        "SELECT CONF_DTLIBERACAO, CONF_DTVALIDADE, CONF_DTDEENTREGA, CONF_DTATEENTREGA FROM CONFIG "
        "WHERE CONF_CODIGO = :C";
    ASSERT_TRUE(dm->SelectVZQCadConfig(codigo));
    // OkElimina returns true before the header has a release date and false once the date is
    // written.
    EXPECT_TRUE(dm->OkElimina(codigo));
    // The arguments are the release date, validity, delivery start and delivery end, in the order
    // the query reads them back.
    EXPECT_TRUE(dm->GravaDtLiberacao(dia(2026, 12, 14), dia(2027, 4, 30), dia(2027, 1, 5), dia(2027, 4, 15)));
    EXPECT_EQ(rows(*outra, sql, {{"C", Value(codigo)}}),
              QStringList{"14/12/2026|30/04/2027|05/01/2027|15/04/2027"});
    EXPECT_FALSE(dm->OkElimina(codigo));

    ASSERT_TRUE(dm->SelectVZQCadConfig(recusa));
    EXPECT_FALSE(
        dm->GravaDtLiberacao(dia(2026, 12, 14), dia(2027, 4, 30), dia(2027, 1, 5), dia(2027, 4, 15)));
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_TRUE(ui.messages[0].contains("recusada"));
    // All four dates keep the values gravaConfig stored, so a refusal writes none of them.
    EXPECT_EQ(rows(*outra, sql, {{"C", Value(recusa)}}),
              QStringList{"<null>|31/12/2099|01/01/2000|31/12/2050"});
}

TEST_F(ConfiguracaoTest, SynchronisationAndDeletionChecks)
{
    vz::TVZDatabase& cfg = dm->VZDtConfig;
    const int semRepres = gravaConfig(cfg, {});
    const int naoBaixada = gravaConfig(cfg, {});
    const int liberadaNaoBaixada = gravaConfig(cfg, {.liberacao = QDate(2026, 1, 2)});
    const int baixada = gravaConfig(cfg, {.liberacao = QDate(2026, 1, 2)});
    for (int c : {naoBaixada, liberadaNaoBaixada, baixada})
        exec(cfg, "INSERT INTO CONFIG_REPRES (CONF_CODIGO, CODREP) VALUES (:C, '00001')", {{"C", Value(c)}});
    exec(
        cfg,
        "INSERT INTO CONFIG_REPRES (CONF_CODIGO, CODREP, DTSINCRONIZACAO) VALUES (:C, '00002', '2026-01-05')",
        {{"C", Value(baixada)}});
    struct Caso {
        const char* nome;
        int codigo;
        bool sincronizada;
        bool elimina;
    };
    // sincronizada is true only when a representative row has a synchronisation date. elimina is
    // true only for a header that exists and has no release date.
    const Caso casos[] = {
        {"no representatives", semRepres, false, true},
        {"representative not synchronised", naoBaixada, false, true},
        {"released, not synchronised", liberadaNaoBaixada, false, false},
        {"released and synchronised", baixada, true, false},
        {"no such configuration", novoCodigo(), false, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(dm->VerificaHouveSincr(c.codigo), c.sincronizada);
        EXPECT_EQ(dm->OkElimina(c.codigo), c.elimina);
    }
}

namespace {

// Every table holding rows of a configuration, with a row insert for configuration :C; `fica`:
// the deletion leaves the table's rows of the configuration in place.
struct Dependente {
    const char* tabela;
    const char* coluna;
    const char* insere;
    // True for tables whose rows must survive the deletion.
    bool fica = false;
};
// CONFIG has no insert because gravaConfig already created the row; it is still counted after the
// deletion.
const Dependente kDependentes[] = {
    {"ENTREGA_PROD", "ENPR_CONFIG",
     "INSERT INTO ENTREGA_PROD (ENPR_CONFIG, ENPR_CODIGO, ENPR_DATA) VALUES (:C, '1001', '2027-01-10')"},
    {"CONFIG_ITENS_BLOQ_EST", "CIB_CONFIG",
     "INSERT INTO CONFIG_ITENS_BLOQ_EST (CIB_CONFIG, CIB_CODI, CIB_COR, CIB_TAM) VALUES (:C, '1001', '001', "
     "'M')"},
    {"CONFIG_ITENS_ESGOTADOS", "CIE_CONFIG",
     "INSERT INTO CONFIG_ITENS_ESGOTADOS (CIE_CONFIG, CIE_CODI, CIE_COR, CIE_TAM) VALUES (:C, '1001', '001', "
     "'G')"},
    {"COTAS", "COTAS_CONFIG",
     "INSERT INTO COTAS (COTAS_CONFIG, COTAS_CODREP, COTAS_PRODUTO, COTAS_QTDCOTA) VALUES (:C, '00001', "
     "'1001', 10)"},
    {"TABPRE_PRODUTO", "PREC_CONFIG",
     "INSERT INTO TABPRE_PRODUTO (PREC_CONFIG, PREC_PRODUTO, PREC_TABELA, PREC_FAIXA_TAM, PREC_FAIXA, "
     "PREC_GRUPO_COR, PREC_PRECO) VALUES (:C, '1001', '001', 'UU', 1, 'UU', 39.9)"},
    {"PA_ITEN", "PAIT_CONFIG",
     "INSERT INTO PA_ITEN (PAIT_CONFIG, PAIT_CODI, PAIT_COR, PAIT_TAM) VALUES (:C, '1001', '001', 'M')"},
    {"TABPRECO", "TABP_CONFIG",
     "INSERT INTO TABPRECO (TABP_CONFIG, TABP_REGIAO, TABP_DESCRICAO) VALUES (:C, '001', 'Sul')"},
    {"PRODUTO", "PROD_CONF",
     "INSERT INTO PRODUTO (PROD_CONF, PROD_CODI, PROD_DESC) VALUES (:C, '1001', 'Camiseta')"},
    {"CONDICAO", "COND_CONF",
     "INSERT INTO CONDICAO (COND_CONF, COND_CODCOND, COND_DESCRICAO) VALUES (:C, 1, 'À vista')"},
    {"COLECAO", "COL_CONFIG",
     "INSERT INTO COLECAO (COL_CONFIG, COL_COLECAO, COL_DESCRICAO) VALUES (:C, '0001', 'Verão')"},
    {"CONFIG_REPRES", "CONF_CODIGO", "INSERT INTO CONFIG_REPRES (CONF_CODIGO, CODREP) VALUES (:C, '00001')"},
    {"CONFIG_IMAGEM", "CNFIMG_CONFIG",
     "INSERT INTO CONFIG_IMAGEM (CNFIMG_CONFIG, CNFIMG_IMAGEM) VALUES (:C, 'imagem')"},
    {"TABPRZ", "TABP_CONFIG",
     "INSERT INTO TABPRZ (TABP_CONFIG, TABP_PRAZO, TABP_DESCRICAO) VALUES (:C, '0001', 'Pronta entrega')",
     true},
    {"PRODUTO_ORDEM", "COD_CONFIG",
     "INSERT INTO PRODUTO_ORDEM (COD_CONFIG, COD_PAITEM, COR, TAM, ORDEM) VALUES (:C, '1001', '001', 'M', "
     "1)",
     true},
    {"CONFIG", "CONF_CODIGO", nullptr},
};

int conta(vz::TVZDatabase& db, const Dependente& d, int codigo)
{
    // The table and column names are substituted into the text, and only the code is bound as a
    // parameter.
    return scalar(db, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = :C").arg(d.tabela, d.coluna),
                  {{"C", Value(codigo)}})
        .toInt();
}

} // namespace

// The deletion removes the configuration from every table that holds its rows, except its
// delivery periods and item order, and nothing of another configuration; a deletion the database
// refuses deletes nothing at all.
TEST_F(ConfiguracaoTest, DeletionKeepsPeriodsAndItemOrderAndRemovesTheRestOrNothing)
{
    vz::TVZDatabase& cfg = dm->VZDtConfig;
    const int apagada = gravaConfig(cfg, {.descricao = "Apagar"});
    const int vizinha = gravaConfig(cfg, {.descricao = "Vizinha"});
    const int protegida = gravaConfig(cfg, {.descricao = "NAO APAGAR"});
    // Each of the three configurations gets one row in every dependent table, so each count below
    // is either 1 or 0.
    for (int c : {apagada, vizinha, protegida})
        for (const Dependente& d : kDependentes)
            if (d.insere) exec(cfg, d.insere, {{"C", Value(c)}});

    EXPECT_TRUE(dm->EliminaConfig(apagada));
    // Per the test's header comment, the database refuses this deletion, which must leave every
    // row of "NAO APAGAR" in place.
    EXPECT_FALSE(dm->EliminaConfig(protegida));
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_TRUE(ui.messages[0].contains("recusada"));
    dm->VZTransactionConfig.CommitRetaining(); // nothing may be pending

    auto outra = outraConexao();
    for (const Dependente& d : kDependentes) {
        SCOPED_TRACE(d.tabela);
        // The deleted configuration keeps only its TABPRZ and PRODUTO_ORDEM rows; its CONFIG row
        // is gone.
        EXPECT_EQ(conta(*outra, d, apagada), d.fica ? 1 : 0);
        EXPECT_EQ(conta(*outra, d, vizinha), 1);
        EXPECT_EQ(conta(*outra, d, protegida), 1);
    }
}

TEST_F(ConfiguracaoTest, AverageTermBoxFollowsTheClients)
{
    vz::TVZDatabase& cfg = dm->VZDtConfig;
    // The leftover clients are removed before and after the test, so each run starts from the same
    // state.
    exec(cfg, "DELETE FROM CLIENTE WHERE CLI_CODI IN ('90001', '90002')");
    exec(cfg, "INSERT INTO CLIENTE (CLI_CODI, CLI_NOME, CLI_CODREP, CLI_PRZMEDIO) VALUES ('90001', 'Sem "
              "prazo', '00001', 0)");
    // A client with an average term of 0 leaves the box off, and adding one with 45 turns it on.
    EXPECT_FALSE(dm->VerificaCheckBoxPrzMedio());
    exec(cfg, "INSERT INTO CLIENTE (CLI_CODI, CLI_NOME, CLI_CODREP, CLI_PRZMEDIO) VALUES ('90002', 'Com "
              "prazo', '00001', 45)");
    EXPECT_TRUE(dm->VerificaCheckBoxPrzMedio());
    exec(cfg, "DELETE FROM CLIENTE WHERE CLI_CODI IN ('90001', '90002')");
}
