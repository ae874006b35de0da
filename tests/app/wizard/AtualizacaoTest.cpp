// Step 1's maintenance actions on every ERP server the refresh reads (Firebird embedded, the
// Firebird server and PostgreSQL): "Atualizar Clientes" and "Atualizar Preços" against a
// configuration database made for each test, their edge cases, refusals that write nothing, and a
// failure in the middle that leaves the configuration database exactly as it was.
#include "WizardFixture.h"

#include <QAction>
#include <QMenu>

using namespace wizardtest;
using vz::app::TFmConfigInicial;

namespace {

// Refuses client inserts after the first new one, and every price insert.
const char* kRecusa = R"(
CREATE EXCEPTION E_TESTE_RECUSA 'Gravação recusada pelo teste';
SET TERM ^ ;
CREATE TRIGGER T_RECUSA_CLIENTE FOR CLIENTE ACTIVE BEFORE INSERT POSITION 10 AS
BEGIN
  IF (NEW.CLI_CODI > '00042') THEN EXCEPTION E_TESTE_RECUSA;
END^
CREATE TRIGGER T_RECUSA_PRECO FOR TABPRE_PRODUTO ACTIVE BEFORE INSERT POSITION 10 AS
BEGIN
  IF (NEW.PREC_PRODUTO <> 'NAOFALHA') THEN EXCEPTION E_TESTE_RECUSA;
END^
SET TERM ; ^
COMMIT;
)";

// Runs once per ERP server in the parameter; WizardBase supplies the configuration-database
// helpers the tests call.
class AtualizacaoTest : public ::testing::TestWithParam<Server>, public WizardBase {
public:
    // Screens are registered once for the whole suite and unregistered after its last test.
    static void SetUpTestSuite() { vz::app::RegisterScreens(); }
    static void TearDownTestSuite() { vz::app::UnregisterScreens(); }

    void SetUp() override
    {
        // The embedded Firebird ERP must be available even when the parameter names another
        // server; the parameter's own fixture is required next.
        const vztest::SharedDatabase& erpFb = vztest::erpFixture(Server::FirebirdEmbedded);
        VZ_REQUIRE_DB(erpFb);
        erp = &vztest::erpFixture(GetParam());
        VZ_REQUIRE_DB(*erp);
    }
    void TearDown() override
    {
        // The bases are closed before the ERP changes are undone; desfazErp is filled by prepend,
        // so the undo statements run newest first.
        fechaBases();
        for (const QString& s : desfazErp) vztest::execute(*erp, s);
    }

    // Opens the wizard on step 1 with configuration `codigo` selected.
    TFmConfigInicial* abre(int codigo, const QString& script = {})
    {
        (void)script;
        // Null when the wizard does not reach step 1 or VZQConfigs has no row with that
        // CONF_CODIGO; otherwise step 1 with that row current.
        if (!abreWizard() || !passo1()) return nullptr;
        if (!dm->VZQConfigs.locate(QStringLiteral("CONF_CODIGO"), Value(codigo))) return nullptr;
        return passo1();
    }
    void aciona(TFmConfigInicial* p, const char* acao)
    {
        // Messages are cleared first, so what a test reads afterwards comes only from this action;
        // the action is looked up by object name among PMenu's children, and a missing one fails
        // the test here.
        dialogs.clear();
        QAction* a = p->PMenu->findChild<QAction*>(QLatin1String(acao));
        ASSERT_NE(a, nullptr);
        a->trigger();
    }
    // A change in the ERP undone after the test.
    void erpMuda(const QString& faz, const QString& desfaz)
    {
        vztest::execute(*erp, faz);
        // Applied to the ERP at once; the undo runs in TearDown or when a case clears the list
        // itself.
        desfazErp.prepend(desfaz);
    }
    void reps(int c, std::initializer_list<const char*> codigos)
    {
        for (const char* r : codigos)
            exec("INSERT INTO CONFIG_REPRES (CONF_CODIGO, CODREP) VALUES (:C, :R)",
                 {{"C", Value(c)}, {"R", Value(QString::fromLatin1(r))}});
    }
    // Band 1 covers quantities 0 to 500 and any other band 501 to 999999; both prices get valor
    // and the colour group is always 'UU'. preco(c, "1001", "001", "NORM", 2, 10.0) reads back as
    // "1001|001|NORM|UU|2|501|999999|10|10".
    void preco(int c, const char* prod, const char* tab, const char* faixaTam, int faixa, double valor)
    {
        exec("INSERT INTO TABPRE_PRODUTO (PREC_CONFIG, PREC_PRODUTO, PREC_TABELA, PREC_FAIXA_TAM, "
             "PREC_GRUPO_COR, "
             "PREC_FAIXA, PREC_QTDMINIMA, PREC_QTDMAXIMA, PREC_PRECO, PREC_PRECO_ORI) VALUES (:C, :P, :T, "
             ":F, 'UU', :N, "
             ":MI, :MA, :V, :V)",
             {{"C", Value(c)},
              {"P", Value(QString::fromLatin1(prod))},
              {"T", Value(QString::fromLatin1(tab))},
              {"F", Value(QString::fromLatin1(faixaTam))},
              {"N", Value(faixa)},
              {"MI", Value(faixa == 1 ? 0 : 501)},
              {"MA", Value(faixa == 1 ? 500 : 999999)},
              {"V", Value(valor)}});
    }
    QStringList precos(int c)
    {
        // Rows of one configuration, fields joined with '|', ordered by product, table, size band
        // and quantity band, in the form the expected lists use.
        return linhas(
            "SELECT PREC_PRODUTO, PREC_TABELA, PREC_FAIXA_TAM, PREC_GRUPO_COR, PREC_FAIXA, PREC_QTDMINIMA, "
            "PREC_QTDMAXIMA, PREC_PRECO, PREC_PRECO_ORI FROM TABPRE_PRODUTO WHERE PREC_CONFIG = :C "
            "ORDER BY 1, 2, 3, 5",
            {{"C", Value(c)}});
    }

    // Set in SetUp to the fixture for this test's server.
    const vztest::SharedDatabase* erp = nullptr;
    QStringList desfazErp;
};

const char* const kCnpj00001 = "12.345.678/0001-95";

} // namespace

// ---- "Atualizar Clientes" -------------------------------------------------------------------------------

TEST_P(AtualizacaoTest, RefreshClients)
{
    // The configuration database is opened against the ERP of the current parameter.
    abreBases(erp->params);
    const int c = configuracao("Clientes");
    reps(c, {"00001", "00002", "00005"});
    // A client the configuration has, inactive in the ERP (00006 of 00002), and the highest code.
    exec("INSERT INTO CLIENTE (CLI_CODI, CLI_CODREP, CLI_CNPJ, CLI_NOME, CLI_IDSTATUS, CLI_IDENVIADO) VALUES "
         "('00041', '00002', '56.789.012/0001-00', 'Nome antigo', 'S', 'N')");
    TFmConfigInicial* p = abre(c);
    ASSERT_NE(p, nullptr);
    // The object name is that of the client refresh's menu item.
    aciona(p, "AtualizarClientes1");
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(" / ").toStdString();

    // All rows for one representative and document, as '|'-joined fields.
    const auto cliente = [&](const char* rep, const char* cnpj) {
        return linhas(
            "SELECT CLI_CODI, CLI_NOME, CLI_IDSTATUS, CLI_IDENVIADO, CLI_CODCLIERP, CLI_NRDIAS, CLI_UF, "
            "CLI_NOMCID FROM CLIENTE WHERE CLI_CODREP = :R AND CLI_CNPJ = :C",
            {{"R", Value(QString::fromLatin1(rep))}, {"C", Value(QString::fromLatin1(cnpj))}});
    };
    // The inactive client the configuration had: rewritten with status "N", sent flag "S".
    EXPECT_EQ(cliente("00002", "56.789.012/0001-00").value(0).section(u'|', 0, 4),
              "00041|Moda Jovem Curitiba Eireli|N|S|00006");
    EXPECT_TRUE(TFmConfigInicial::ClientExists("00002", "56.789.012/0001-00"));
    EXPECT_FALSE(TFmConfigInicial::ClientExists("00001", "56.789.012/0001-00"));
    // The quote and OR text are compared as part of the document, so no row matches.
    EXPECT_FALSE(TFmConfigInicial::ClientExists("00002", "56.789.012/0001-00' OR '1'='1"));
    // Blocked active clients (BLOQUEIO "S", or none at all): "B"; new clients get "N" as sent flag.
    EXPECT_EQ(cliente("00002", "34.567.890/0001-30").value(0).section(u'|', 2, 3), "B|N");
    EXPECT_EQ(cliente("00002", "45.678.901/0001-75").value(0).section(u'|', 2, 3), "B|N");
    // Active and not blocked gives status "S"; like every new client, its sent flag is "N".
    EXPECT_EQ(cliente("00001", "123.456.789-09").value(0).section(u'|', 2, 3), "S|N");
    // The accented name with '&' reaches the configuration database unchanged.
    EXPECT_EQ(cliente("00001", kCnpj00001).value(0).section(u'|', 1, 4),
              "Confecções Ação & Cia Ltda|S|N|00001");
    // 00012 comes back twice for 00005 (its own and through CLI_COM): inserted once.
    EXPECT_EQ(cliente("00005", "11.223.344/0001-86").size(), 1);
    // 00007 through CLI_COM for 00001 and 00005.
    EXPECT_EQ(cliente("00001", "67.890.123/0001-16").size(), 1);
    // The same ERP client is added once for each representative it comes through.
    EXPECT_EQ(cliente("00005", "67.890.123/0001-16").size(), 1);
    // Suppliers (F) are not clients.
    EXPECT_TRUE(cliente("00001", "90.123.456/0001-31").isEmpty());

    // New codes continue from the highest one, one per client, without gaps.
    const QStringList codigos = linhas("SELECT CLI_CODI FROM CLIENTE ORDER BY 1");
    // 00001: 00001 00002 00003 00015, 00007 (CLI_COM); 00002: 00004 00005 00016, 00001 (CLI_COM);
    // 00005: 00010 00012, 00007 (CLI_COM); 00006 is inactive and was there already.
    ASSERT_EQ(codigos.size(), 13);
    // Codes run without gaps from the existing 00041: i = 0 gives "00041" and i = 12 gives
    // "00053".
    for (int i = 0; i < codigos.size(); ++i)
        EXPECT_EQ(codigos[i], QStringLiteral("%1").arg(41 + i, 5, 10, QLatin1Char('0')));

    // Contacts of a new client numbered from 1 in the ERP's order.
    const QString codi = cliente("00001", kCnpj00001).value(0).section(u'|', 0, 0);
    // Contacts get items 1 and 2 in the order the ERP returned them.
    EXPECT_EQ(linhas("SELECT CONT_ITEM, CONT_NOME, CONT_FONE, CONT_TIPO FROM CONTATO_CLI WHERE CONT_CCLI = "
                     ":C ORDER BY 1",
                     {{"C", Value(codi)}}),
              QStringList({"1|Ana Paula Ramos|(51) 99801-2233|1", "2|Roberto Sá|(51) 3221-4456|2"}));
    // 26 characters stored in 26 bytes, so each accented letter takes one byte in that column.
    EXPECT_EQ(linhas("SELECT OCTET_LENGTH(CLI_NOME), CHAR_LENGTH(CLI_NOME) FROM CLIENTE WHERE CLI_CODI = :C",
                     {{"C", Value(codi)}}),
              QStringList{"26|26"});

    // A second run inserts nothing more and rewrites what it finds.
    const QStringList contatos = linhas("SELECT CONT_CCLI, CONT_ITEM FROM CONTATO_CLI ORDER BY 1, 2");
    // The second run finds every client already there, so the count stays 13, every sent flag
    // becomes "S" and no contact is added or renumbered.
    aciona(p, "AtualizarClientes1");
    EXPECT_TRUE(dialogs.messages().isEmpty());
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM CLIENTE"), QStringList{"13"});
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM CLIENTE WHERE CLI_IDENVIADO = 'S'"), QStringList{"13"});
    EXPECT_EQ(linhas("SELECT CONT_CCLI, CONT_ITEM FROM CONTATO_CLI ORDER BY 1, 2"), contatos);
}

TEST_P(AtualizacaoTest, RefreshClientsRefusals)
{
    abreBases(erp->params);
    // This configuration has no representatives, so the refresh stops before writing anything.
    const int semReps = configuracao("Sem representantes");
    const QStringList antes = retrato();
    TFmConfigInicial* p = abre(semReps);
    ASSERT_NE(p, nullptr);
    aciona(p, "AtualizarClientes1");
    EXPECT_EQ(dialogs.messages(),
              QStringList{"Nenhum Representante selecionado na carga. Impossível Continuar."});
    // The refusal carries the wizard's title.
    EXPECT_EQ(dialogs.messageRequests().value(0).title, "Configuração Inicial");
    // The before-and-after snapshots match, so the refusal wrote nothing.
    EXPECT_EQ(retrato(), antes);
    EXPECT_FALSE(vz::app::FmMensagem->isVisible());
}

TEST_P(AtualizacaoTest, RefreshClientsFailureLeavesEverythingAsBefore)
{
    // kRecusa adds the refusal triggers: a client code above 00042 is refused, so with 00041
    // present the first new client (00042) is accepted and the second (00043) makes the refresh
    // fail partway.
    abreBases(erp->params, QString::fromUtf8(kRecusa));
    const int c = configuracao("Falha");
    reps(c, {"00001", "00002"});
    exec("INSERT INTO CLIENTE (CLI_CODI, CLI_CODREP, CLI_CNPJ, CLI_NOME, CLI_IDSTATUS, CLI_IDENVIADO) VALUES "
         "('00041', '00002', '56.789.012/0001-00', 'Nome antigo', 'S', 'N')");
    const QStringList antes = retrato();
    TFmConfigInicial* p = abre(c);
    ASSERT_NE(p, nullptr);
    aciona(p, "AtualizarClientes1");
    ASSERT_EQ(dialogs.messages().size(), 1);
    // The message starts with the action's own text and keeps the database's reason.
    EXPECT_TRUE(dialogs.messages()[0].startsWith("Não foi possível atualizar os clientes\r\n"));
    EXPECT_TRUE(dialogs.messages()[0].contains("Gravação recusada pelo teste"))
        << dialogs.messages()[0].toStdString();
    // The insert of 00042 that went through before the failure is gone as well.
    EXPECT_EQ(retrato(), antes);
    // A later commit of the same connection persists nothing of it.
    dm->VZTransactionConfig.CommitRetaining();
    EXPECT_EQ(retrato(), antes);
    EXPECT_FALSE(vz::app::FmMensagem->isVisible());
}

// ---- "Atualizar Preços" -------------------------------------------------------------------------------------

TEST_P(AtualizacaoTest, RefreshPrices)
{
    abreBases(erp->params);
    // One case per price rule; each builds its own configuration and states its prices afterwards.
    struct Caso {
        const char* nome;
        std::function<int(AtualizacaoTest&)> prepara; // the configuration
        QStringList esperado;                         // its prices afterwards
    };
    const std::vector<Caso> casos = {
        {"one price in every band: the ERP's price in every band; another band differing: kept; a new ERP "
         "size band: one band-1 row with the blank colour group",
         [](AtualizacaoTest& t) {
             const int c = t.configuracao("Faixas");
             t.exec("INSERT INTO TABPRECO (TABP_CONFIG, TABP_REGIAO) VALUES (:C, '001')", {{"C", Value(c)}});
             t.exec("INSERT INTO COLECAO (COL_CONFIG, COL_COLECAO) VALUES (:C, '0001')", {{"C", Value(c)}});
             t.exec("INSERT INTO PRODUTO (PROD_CONF, PROD_CODI, PROD_DESC) VALUES (:C, '1001', 'antiga')",
                    {{"C", Value(c)}});
             // Both quantity bands of 1001/NORM share one price, so the ERP's price replaces it in
             // both; 1002's bands differ (10 and 9.5) and keep their prices.
             t.preco(c, "1001", "001", "NORM", 1, 10.0);
             t.preco(c, "1001", "001", "NORM", 2, 10.0);
             t.preco(c, "1002", "001", "NORM", 1, 10.0);
             t.preco(c, "1002", "001", "NORM", 2, 9.5);
             return c;
         },
         {"1001|001|ESP|UU|1|0|99999999|43.89|43.89", "1001|001|NORM|UU|1|0|500|39.9|39.9",
          "1001|001|NORM|UU|2|501|999999|39.9|39.9", "1002|001|NORM|UU|1|0|500|10|10",
          "1002|001|NORM|UU|2|501|999999|9.5|9.5"}},
        {"a size band whose quantity bands differ keeps its prices, no band-1 row over its key; the "
         "other band of the product takes the ERP's price",
         [](AtualizacaoTest& t) {
             const int c = t.configuracao("Faixa com preços diferentes");
             t.exec("INSERT INTO TABPRECO (TABP_CONFIG, TABP_REGIAO) VALUES (:C, '001')", {{"C", Value(c)}});
             t.exec("INSERT INTO COLECAO (COL_CONFIG, COL_COLECAO) VALUES (:C, '0001')", {{"C", Value(c)}});
             // NORM's equal bands take the ERP's 39.9; ESP's bands differ (10 and 9.5), so ESP
             // stays as it was and no new band-1 row is added for it.
             t.preco(c, "1001", "001", "NORM", 1, 10.0);
             t.preco(c, "1001", "001", "NORM", 2, 10.0);
             t.preco(c, "1001", "001", "ESP", 1, 10.0);
             t.preco(c, "1001", "001", "ESP", 2, 9.5);
             return c;
         },
         {"1001|001|ESP|UU|1|0|500|10|10", "1001|001|ESP|UU|2|501|999999|9.5|9.5",
          "1001|001|NORM|UU|1|0|500|39.9|39.9", "1001|001|NORM|UU|2|501|999999|39.9|39.9"}},
        {"prices per size band off: only the blank band, on both sides",
         [](AtualizacaoTest& t) {
             // EMP_PARAM VEN 180 set to 'N' turns prices per size band off for company 001.
             t.erpMuda(
                 "UPDATE EMP_PARAM SET VALOR = 'N' WHERE TIPO = 'VEN' AND CODIGO = 180 AND EMPRESA = '001'",
                 "UPDATE EMP_PARAM SET VALOR = 'S' WHERE TIPO = 'VEN' AND CODIGO = 180 AND EMPRESA = '001'");
             // A price row with no size band (FAIXA_PRECO NULL) for product 1003, so there is a
             // blank-band ERP price to read.
             t.erpMuda(
                 "INSERT INTO TABPRECO_001 (CODIGO, REGIAO, TIPO, FAIXA_PRECO, GRUPO_COR, PRECO_00) VALUES "
                 "('1003', '001', 'P', NULL, NULL, 77)",
                 "DELETE FROM TABPRECO_001 WHERE CODIGO = '1003' AND REGIAO = '001' AND FAIXA_PRECO IS NULL");
             const int c = t.configuracao("Sem faixa");
             t.exec("INSERT INTO TABPRECO (TABP_CONFIG, TABP_REGIAO) VALUES (:C, '001')", {{"C", Value(c)}});
             t.exec("INSERT INTO COLECAO (COL_CONFIG, COL_COLECAO) VALUES (:C, '0001')", {{"C", Value(c)}});
             t.preco(c, "1003", "001", "UU", 1, 50.0);
             t.preco(c, "1001", "001", "NORM", 1, 30.0);
             return c;
         },
         {"1001|001|NORM|UU|1|0|500|30|30", "1003|001|UU|UU|1|0|500|77|77"}},
        {"materials converted by weight",
         [](AtualizacaoTest& t) {
             // Weight 2.5 and ERP price 10 give the expected M0001 row: price 25 (10 × 2.5),
             // original price 10.
             t.erpMuda("UPDATE MATERIAL_001 SET PESO = 2.5 WHERE CODIGO = 'M0001'",
                       "UPDATE MATERIAL_001 SET PESO = 0.25 WHERE CODIGO = 'M0001'");
             t.erpMuda("UPDATE TABPRECO_001 SET PRECO_00 = 10 WHERE CODIGO = 'M0001' AND REGIAO = '001'",
                       "UPDATE TABPRECO_001 SET PRECO_00 = 18.5 WHERE CODIGO = 'M0001' AND REGIAO = '001'");
             const int c = t.configuracao("Materiais", "_001", "M", "S");
             t.exec("INSERT INTO TABPRECO (TABP_CONFIG, TABP_REGIAO) VALUES (:C, '001')", {{"C", Value(c)}});
             t.exec("INSERT INTO COLECAO (COL_CONFIG, COL_COLECAO) VALUES (:C, '0101')", {{"C", Value(c)}});
             t.preco(c, "M0001", "001", "UU", 1, 1.0);
             t.preco(c, "M0002", "001", "UU", 1, 1.0);
             return c;
         },
         {"M0001|001|UU|UU|1|0|500|25|10", "M0002|001|UU|UU|1|0|500|0|0.45"}},
        {"materials not converted",
         [](AtualizacaoTest& t) {
             // Case 4's changes are undone before this case runs, so the ERP price is back to 18.5
             // and, unconverted, both prices are 18.5.
             const int c = t.configuracao("Materiais sem conversão", "_001", "M", "N");
             t.exec("INSERT INTO TABPRECO (TABP_CONFIG, TABP_REGIAO) VALUES (:C, '001')", {{"C", Value(c)}});
             t.exec("INSERT INTO COLECAO (COL_CONFIG, COL_COLECAO) VALUES (:C, '0101')", {{"C", Value(c)}});
             t.preco(c, "M0001", "001", "UU", 1, 1.0);
             return c;
         },
         {"M0001|001|UU|UU|1|0|500|18.5|18.5"}},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        const int c = caso.prepara(*this);
        TFmConfigInicial* p = abre(c);
        ASSERT_NE(p, nullptr);
        aciona(p, "AtualizarPreos1");
        EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(" / ").toStdString();
        EXPECT_EQ(precos(c), caso.esperado);
        // Closing the wizard and settling lets the next case's abre open it afresh.
        wizard->Close();
        shelltest::settle();
        // This case's ERP changes are undone at once, so the next case sees the original ERP;
        // clearing the list keeps TearDown from running them again.
        for (const QString& s : desfazErp) vztest::execute(*erp, s);
        desfazErp.clear();
    }
    // The description of a priced product follows the ERP.
    EXPECT_EQ(linhas("SELECT PROD_DESC FROM PRODUTO WHERE PROD_CODI = '1001'"),
              QStringList{"Camiseta Básica Algodão Pima"});
}

TEST_P(AtualizacaoTest, RefreshPricesRefusals)
{
    abreBases(erp->params);
    // Without price tables, and without collections: nothing is written.
    const int semTabela = configuracao("Sem tabela");
    // This configuration has a collection but no price table.
    exec("INSERT INTO COLECAO (COL_CONFIG, COL_COLECAO) VALUES (:C, '0001')", {{"C", Value(semTabela)}});
    const int semColecao = configuracao("Sem coleção");
    // This one has a price table but no collection.
    exec("INSERT INTO TABPRECO (TABP_CONFIG, TABP_REGIAO) VALUES (:C, '001')", {{"C", Value(semColecao)}});
    const QStringList antes = retrato();
    for (int c : {semTabela, semColecao}) {
        TFmConfigInicial* p = abre(c);
        ASSERT_NE(p, nullptr);
        aciona(p, "AtualizarPreos1");
        // Both configurations get the same refusal, and nothing is written.
        EXPECT_EQ(dialogs.messages(), QStringList{"Nenhuma Tabela de preço/Coleção selecionada na carga."});
        EXPECT_EQ(retrato(), antes);
        wizard->Close();
        shelltest::settle();
    }
}

TEST_P(AtualizacaoTest, RefreshPricesFailureLeavesEverythingAsBefore)
{
    abreBases(erp->params, QString::fromUtf8(kRecusa));
    const int c = configuracao("Falha");
    exec("INSERT INTO TABPRECO (TABP_CONFIG, TABP_REGIAO) VALUES (:C, '001')", {{"C", Value(c)}});
    exec("INSERT INTO COLECAO (COL_CONFIG, COL_COLECAO) VALUES (:C, '0001')", {{"C", Value(c)}});
    exec("INSERT INTO PRODUTO (PROD_CONF, PROD_CODI, PROD_DESC) VALUES (:C, '1001', 'antiga')",
         {{"C", Value(c)}});
    // T_RECUSA_PRECO refuses every insert except product 'NAOFALHA', so it is off while this setup
    // row goes in and back on for the refresh.
    exec("ALTER TRIGGER T_RECUSA_PRECO INACTIVE");
    preco(c, "1001", "001", "NORM", 1, 10.0);
    exec("ALTER TRIGGER T_RECUSA_PRECO ACTIVE");
    const QStringList antes = retrato();
    TFmConfigInicial* p = abre(c);
    ASSERT_NE(p, nullptr);
    // The description and the price updates run before the refused insert of band ESP.
    aciona(p, "AtualizarPreos1");
    // The message keeps the database's reason.
    ASSERT_EQ(dialogs.messages().size(), 1);
    const QString m = dialogs.messages().at(0);
    // The message starts with the action's own text.
    EXPECT_TRUE(m.startsWith("Não foi possível atualizar os produtos da tabela de preços.\r\n"))
        << m.toStdString();
    EXPECT_TRUE(m.contains("Gravação recusada pelo teste")) << m.toStdString();
    // The description and price updates that ran before the refused insert are rolled back too.
    EXPECT_EQ(retrato(), antes);
    // Committing the same transaction afterwards still leaves the snapshot as before.
    dm->VZTransactionConfig.CommitRetaining();
    EXPECT_EQ(retrato(), antes);
}

TEST(AtualizacaoRotinas, PadZerosAndClientStatus)
{
    EXPECT_EQ(TFmConfigInicial::PadZeros(42, 5), "00042");
    // The width is a minimum: a longer number is not cut down.
    EXPECT_EQ(TFmConfigInicial::PadZeros(123456, 5), "123456");
    EXPECT_EQ(TFmConfigInicial::PadZeros(12345, 5), "12345");
    EXPECT_EQ(TFmConfigInicial::PadZeros(0, 3), "000");
    const struct {
        const char *ativo, *bloqueio, *status;
    } casos[] = {{"S", "N", "S"}, {"S", "S", "B"}, {"S", "", "B"},
                 {"N", "N", "N"}, {"", "N", "N"},  {"N", "S", "N"}};
    for (const auto& c : casos)
        EXPECT_EQ(TFmConfigInicial::ClientStatus(c.ativo, c.bloqueio), QString::fromLatin1(c.status))
            << c.ativo << "/" << c.bloqueio;
}

// Instantiates the suite for each ERP server.
VZ_INSTANTIATE_SERVERS(Erp, AtualizacaoTest);
