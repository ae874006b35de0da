// ERP table names, company parameters, generic lookups and the small text helpers.
#include "support/TestDataModule.h"

#include "datamodule/UntDMConfig.h"

#include <QLocale>

#include <clocale>
#include <functional>
#include <gtest/gtest.h>
#include <set>

using vz::TDMConfig;
using vz::Value;
using vztest::Server;

namespace {

// ---- DBLocal and the catalogue (in memory) ------------------------------------------------------

struct CatalogueCase {
    const char* name;
    // An empty list means the catalogue is not opened at all.
    QStringList catalogue; // empty: CDSArquivo closed
    QString empresa;
    // Logical table name handed to DBLocal.
    QString tab;
    QString expected;
};

class DBLocalCases : public ::testing::TestWithParam<CatalogueCase> {};

// DBLocal uses the first catalogue entry that begins with the name and is either equal to it or
// exactly four characters longer; otherwise it appends the company suffix, e.g. PEDIDO with
// PEDIDO_001 listed gives PEDIDO_001, while PEDIDO_ITEM_01 alone gives PEDIDO_002.
TEST_P(DBLocalCases, GivesThePhysicalTable)
{
    const CatalogueCase& c = GetParam();
    TDMConfig dm;
    dm.setEmpresaPat(c.empresa);
    if (!c.catalogue.isEmpty()) vztest::fillCatalogue(dm, c.catalogue);
    EXPECT_EQ(dm.DBLocal(c.tab), c.expected);
    if (!c.catalogue.isEmpty()) {
        EXPECT_TRUE(dm.CDSArquivo.filtered()); // the filter stays set
        // The filter is a case-sensitive LIKE on the name as given, which is why "pedido_001" does
        // not match PEDIDO.
        EXPECT_EQ(dm.CDSArquivo.filter(), "(ARQUIVO LIKE '" + c.tab + "%')");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DBLocalCases,
    ::testing::Values(
        CatalogueCase{"ClosedCatalogueUsesTheSuffix", {}, "_002", "PEDIDO", "PEDIDO_002"},
        CatalogueCase{
            "CatalogueEntryWinsOverTheCompany", {"CADCEP_001", "PEDIDO_001"}, "_002", "PEDIDO", "PEDIDO_001"},
        CatalogueCase{"EntryNotFourLongerIsIgnored", {"PEDIDO_ITEM_01"}, "_002", "PEDIDO", "PEDIDO_002"},
        CatalogueCase{"EntryWithoutSuffix", {"CADCEP"}, "_002", "CADCEP", "CADCEP"},
        CatalogueCase{"FirstMatchInCatalogueOrder",
                      {"PEDIDO_ITEM_01", "PEDIDO_003", "PEDIDO_001"},
                      "_002",
                      "PEDIDO",
                      "PEDIDO_003"},
        CatalogueCase{"CaseAsWrittenInTheFilter", {"pedido_001"}, "_002", "PEDIDO", "PEDIDO_002"},
        CatalogueCase{"OtherTablesKeepTheSuffix", {"CADCEP_001"}, "_002", "ENTIDADE", "ENTIDADE_002"}),
    [](const ::testing::TestParamInfo<CatalogueCase>& i) { return std::string(i.param.name); });

// Both the table name and the company suffix must be plain SQL names; a bad catalogue entry is
// refused too.
TEST(DBLocal, RefusesNamesThatAreNotPlainSqlNames)
{
    TDMConfig dm;
    // Passes only when f throws EDatabaseError whose message contains part; returning normally is
    // a failure, and other exception types propagate.
    const auto refused = [&](const std::function<void()>& f, const QString& part) {
        try {
            f();
            ADD_FAILURE() << "accepted";
        } catch (const vz::EDatabaseError& e) {
            EXPECT_TRUE(e.message().contains(part)) << e.message().toStdString();
        }
    };
    refused([&] { dm.DBLocal("PEDIDO WHERE 1=1 --"); }, QString::fromUtf8("Nome de tabela inválido"));
    refused([&] { dm.DBLocal("PED'IDO"); }, QString::fromUtf8("Nome de tabela inválido"));
    for (const char* nome : {"", "   ", "PEDIDÇ", "PED\nIDO", "PED-IDO", "PED IDO", "PEDIDO;"})
        refused([&] { dm.DBLocal(QString::fromUtf8(nome)); }, QString::fromUtf8("Nome de tabela inválido"));
    // Blanks around a plain name are dropped; letters of either case, digits and "_" pass.
    EXPECT_EQ(dm.DBLocal(" \tped_Iten9\n"), "ped_Iten9_001");
    // A quote in the company suffix is refused as soon as DBLocal combines it with a table name.
    dm.setEmpresaPat("_0'1");
    refused([&] { dm.DBLocal("PEDIDO"); }, QString::fromUtf8("Nome de empresa inválido"));
    dm.setEmpresaPat("_001");
    // The catalogue entry is checked before it is returned, so a matching but unusable entry still
    // fails.
    vztest::fillCatalogue(dm, {"PEDIDO-X;1"});
    refused([&] { dm.DBLocal("PEDIDO"); }, QString::fromUtf8("Nome de tabela inválido"));
}

// Only an entry exactly four characters longer counts: RECEBER_001 does, RECEBER_ANTIGO_1 alone
// does not.
TEST(DBLocal, ExisteTabArqLocalERPWalksTheCatalogueAndSwitchesTheFilterOff)
{
    TDMConfig dm;
    EXPECT_FALSE(dm.ExisteTabArqLocalERP("RECEBER")); // closed catalogue
    vztest::fillCatalogue(dm, {"RECEBER_001", "RECEBER_ANTIGO_1"});
    EXPECT_TRUE(dm.ExisteTabArqLocalERP("RECEBER"));
    EXPECT_FALSE(dm.CDSArquivo.filtered());
    EXPECT_FALSE(dm.ExisteTabArqLocalERP("PEDIDO"));
    vztest::fillCatalogue(dm, {"RECEBER_ANTIGO_1"});
    EXPECT_FALSE(dm.ExisteTabArqLocalERP("RECEBER"));
}

// ---- text helpers -----------------------------------------------------------------------------------

TEST(TextHelpers, QuotingJoiningAndConditions)
{
    EXPECT_EQ(TDMConfig::Aspas("O'BRIEN"), "'O'BRIEN'"); // no doubling
    EXPECT_EQ(TDMConfig::QuotedStr("O'BRIEN"), "'O''BRIEN'");
    // MontaString joins with a space after every piece, including the last; an empty list gives
    // "".
    EXPECT_EQ(TDMConfig::MontaString({"SELECT", "A", "FROM T"}), "SELECT A FROM T ");
    EXPECT_EQ(TDMConfig::MontaString({}), "");
    // Fields and values are split on ';' and paired in order, each pair adding " and FIELD like
    // VALUE" after " 1=1 ".
    EXPECT_EQ(TDMConfig::CriaWhere("CODREP;ATIVO", "'00001';'S'"),
              " 1=1  and CODREP like '00001' and ATIVO like 'S'");
    EXPECT_EQ(TDMConfig::Cria_Where("A", "'x';"), " 1=1  and A like 'x';"); // a final ';' stays in the piece
    EXPECT_EQ(TDMConfig::CompletaZeros(42, 5), "00042");
    // A number wider than the width is returned whole, not cut.
    EXPECT_EQ(TDMConfig::CompletaZeros(123456, 5), "123456");
}

// Both Qt's default locale and the C locale are switched to Brazilian Portuguese, which writes a
// decimal comma, and restored at the end; e.g. 1234567.25 must still read "1234567.25" with no
// grouping, and 100000 with no exponent.
TEST(TextHelpers, PermanecePontoIgnoresTheProcessLocale)
{
    const QLocale before;
    const std::string cBefore = std::setlocale(LC_ALL, nullptr);
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    // cLocale is false when neither pt_BR name is installed; the check then runs under Qt's
    // default alone.
    const bool cLocale = std::setlocale(LC_ALL, "pt_BR.UTF-8") || std::setlocale(LC_ALL, "pt_BR");
    struct Case {
        double v;
        const char* text;
    };
    for (const Case& c : {Case{12.5, "12.5"}, Case{0.1, "0.1"}, Case{-3, "-3"},
                          Case{1234567.25, "1234567.25"}, Case{100000, "100000"}})
        EXPECT_EQ(TDMConfig::PermanecePonto(c.v), c.text) << c.v;
    // Restored so later tests in this process see the original locales.
    std::setlocale(LC_ALL, cBefore.c_str());
    QLocale::setDefault(before);
    if (!cLocale)
        std::fprintf(stderr, "note: no pt_BR C locale installed; checked under Qt's pt_BR default only\n");
}

TEST(TextHelpers, SearchTextsOfTheOrderScreen)
{
    TDMConfig dm;
    dm.setEmpresaPat("_002");
    EXPECT_EQ(dm.SelectConsultaRepres(), "SELECT NOME, CODREP FROM REPRESEN_002 WHERE ATIVO = 'S' ");
    // An empty representative code drops the WHERE clause; CLIENTE gets no company suffix while
    // REPRESEN and COLECAO do.
    EXPECT_EQ(dm.SelectConsultaClientes(""), "SELECT CLI_NOME, CLI_CODI FROM CLIENTE ");
    EXPECT_EQ(dm.SelectConsultaClientes("00001"),
              "SELECT CLI_NOME, CLI_CODI FROM CLIENTE WHERE CLI_CODREP =  '00001' ");
    // Typed text stays a literal.
    EXPECT_EQ(dm.SelectConsultaClientes("0' OR '1'='1"),
              "SELECT CLI_NOME, CLI_CODI FROM CLIENTE WHERE CLI_CODREP =  '0'' OR ''1''=''1' ");
    EXPECT_EQ(dm.SelectConsultaColecoes(), "SELECT CODIGO, DESCRICAO FROM COLECAO_002 ");
}

TEST(TextHelpers, GetSQLInfoWritesTheParameterValues)
{
    vz::TVZQuery q;
    q.sql().add("SELECT * FROM T WHERE A = :a AND B = :B AND C = :CODIGO");
    q.paramByName("A").setAsString("x'y");
    q.paramByName("B").setAsInteger(7);
    q.paramByName("CODIGO").setAsString("001");
    // Parameter names match regardless of case (":a" is set through "A"), every value is written
    // quoted with quotes doubled, the integer 7 included, and the text ends in CRLF.
    EXPECT_EQ(TDMConfig::GetSQLInfo(q), "SELECT * FROM T WHERE A = 'x''y' AND B = '7' AND C = '001'\r\n");
}

TEST(TextHelpers, OcupadoSwitchesTheBusyCursor)
{
    vz::RecordingUserInterface ui;
    vz::SetDMUserInterface(&ui);
    TDMConfig dm;
    // Ocupado reaches the installed user interface; the recording one just keeps the flag in
    // busy_.
    dm.Ocupado(true, nullptr);
    EXPECT_TRUE(ui.busy_);
    dm.Ocupado(false, nullptr);
    EXPECT_FALSE(ui.busy_);
    vz::SetDMUserInterface(nullptr);
}

// ---- lookups on the ERP, per server --------------------------------------------------------------------

class ErpLookups : public ::testing::TestWithParam<Server> {
protected:
    void SetUp() override
    {
        // Setting DM_ECHO in the environment turns on the recording interface's echo.
        ui.echo = qEnvironmentVariableIsSet("DM_ECHO");
        vz::SetDMUserInterface(&ui);
    }
    void TearDown() override { vz::SetDMUserInterface(nullptr); }
    // A representative of company _002 whose code holds a quote.
    static void ensureQuotedCode(Server s)
    {
        if (vztest::scalar(vztest::erpFixture(s), "SELECT COUNT(*) FROM REPRESEN_002 WHERE CODREP = 'Q''01'")
                .toInt() == 0)
            vztest::execute(vztest::erpFixture(s),
                            "INSERT INTO REPRESEN_002 (CODREP, NOME, ATIVO) VALUES ('Q''01', 'Aspas', 'S')");
    }
    vz::RecordingUserInterface ui;
};

TEST_P(ErpLookups, CatalogueFromTheErp)
{
    VZ_REQUIRE_DB(vztest::erpFixture(GetParam()));
    TDMConfig dm;
    vztest::connectErpIni(dm, vztest::erpFixture(GetParam()).params);
    dm.setEmpresaPat("_002");
    // Before the catalogue is loaded DBLocal falls back to the company suffix.
    EXPECT_EQ(dm.DBLocal("CADCEP"), "CADCEP_002");
    dm.SelectVZQArqLocal();
    ASSERT_TRUE(dm.CDSArquivo.active());
    // The demo catalogue holds two entries, mapping CADCEP and CIDADE to the _001 tables for every
    // company.
    EXPECT_EQ(dm.CDSArquivo.recordCount(), 2);
    EXPECT_EQ(dm.DBLocal("CADCEP"), "CADCEP_001");
    EXPECT_EQ(dm.DBLocal("CIDADE"), "CIDADE_001");
    EXPECT_EQ(dm.DBLocal("ENTIDADE"), "ENTIDADE_002");
    EXPECT_TRUE(dm.ExisteTabArqLocalERP("CADCEP"));
    EXPECT_FALSE(dm.ExisteTabArqLocalERP("RECEBER"));
    // An open catalogue is not reloaded.
    dm.CDSArquivo.setFiltered(false);
    dm.CDSArquivo.appendRecord({Value("PEDIDO_009")});
    // A second call with the catalogue already open keeps the locally appended row instead of
    // reading the ERP again, so the count is 3 and PEDIDO maps to PEDIDO_009.
    dm.SelectVZQArqLocal();
    EXPECT_EQ(dm.CDSArquivo.recordCount(), 3);
    EXPECT_EQ(dm.DBLocal("PEDIDO"), "PEDIDO_009");

    dm.SelectVZQEmpresas();
    ASSERT_TRUE(dm.VZQEmpresas.active());
    EXPECT_EQ(dm.VZQEmpresas.recordCount(), 2);
    // The demo data holds two companies; locate finds the _002 row.
    EXPECT_TRUE(dm.VZQEmpresas.locate("EMP_PAT", Value("_002")));
}

TEST_P(ErpLookups, BuscaParametroOfTheCurrentCompany)
{
    VZ_REQUIRE_DB(vztest::erpFixture(GetParam()));
    TDMConfig dm;
    vztest::connectErpIni(dm, vztest::erpFixture(GetParam()).params);
    // Parameters are read for the current company: VEN 180 is "S" for _001 and "N" after switching
    // to _002.
    EXPECT_EQ(dm.BuscaParametro("VEN", 180, false), "S");
    EXPECT_EQ(dm.BuscaParametro("VEN", 230, false), "0099");
    dm.setEmpresaPat("_002");
    EXPECT_EQ(dm.BuscaParametro("VEN", 180, false), "N");
    // A missing parameter, or a type containing a quote, yields a single space; with the last
    // argument false nothing is shown.
    EXPECT_EQ(dm.BuscaParametro("VEN", 999, false), " ");
    EXPECT_EQ(dm.BuscaParametro("VEN' OR '1'='1", 180, false), " ");
    EXPECT_TRUE(ui.messages.isEmpty());

    // With the last argument true a missing parameter also raises one message box with a fixed
    // title and the type and number in its text.
    EXPECT_EQ(dm.BuscaParametro("FIN", 999, true), " ");
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.titles[0], "Vevezuzozuze");
    EXPECT_EQ(ui.messages[0],
              QString::fromUtf8("ATENÇÃO!!!  Necessário fazer a conversão dos parâmetros de empresa!\r"
                                "Parâmetro tipo: FIN número: 999 não existe."));
}

TEST_P(ErpLookups, BuscaValorERPAndItsResults)
{
    VZ_REQUIRE_DB(vztest::erpFixture(GetParam()));
    TDMConfig dm;
    vztest::connectErpIni(dm, vztest::erpFixture(GetParam()).params);

    // One field: the value, "" without a row, unassigned for NULL.
    EXPECT_EQ(
        dm.BuscaValorERP("REPRESEN", "CODREP", "NOME", TDMConfig::Aspas("00006"), false, true).toString(),
        vztest::scalar(vztest::erpFixture(GetParam()), "SELECT NOME FROM REPRESEN_001 WHERE CODREP = '00006'")
            .toString());
    const QVariant none =
        dm.BuscaValorERP("REPRESEN", "CODREP", "NOME", TDMConfig::Aspas("99999"), false, true);
    EXPECT_TRUE(none.isValid());
    EXPECT_EQ(none.toString(), "");
    // This NULL stays in the shared database for later tests on the same server.
    vztest::execute(vztest::erpFixture(GetParam()),
                    "UPDATE REPRESEN_001 SET EMAIL = NULL WHERE CODREP = '00006'");
    EXPECT_FALSE(dm.BuscaValorERP("REPRESEN", "CODREP", "EMAIL", "'00006'", false, true).isValid());

    // Several fields: a list; no row: two unassigned elements.
    const QVariant two =
        dm.BuscaValorERP("REPRESEN", "CODREP;ATIVO", "CODREP;ATIVO", "'00004';'N'", false, true);
    ASSERT_EQ(two.toList().size(), 2);
    EXPECT_EQ(two.toList()[0].toString(), "00004");
    EXPECT_EQ(two.toList()[1].toString(), "N");
    const QVariant noRow = dm.BuscaValorERP("REPRESEN", "CODREP", "NOME;ATIVO", "'99999'", false, true);
    ASSERT_EQ(noRow.typeId(), QMetaType::QVariantList);
    ASSERT_EQ(noRow.toList().size(), 2);
    EXPECT_FALSE(noRow.toList()[0].isValid());
    EXPECT_FALSE(noRow.toList()[1].isValid());

    // A table that is not a company table, named as it is.
    EXPECT_EQ(
        dm.BuscaValorERP("EMPRESA", "EMP_PAT", "EMP_NOME", "'_001'", false, false).toString(),
        vztest::scalar(vztest::erpFixture(GetParam()), "SELECT EMP_NOME FROM EMPRESA WHERE EMP_PAT = '_001'")
            .toString());
    // Bound form.
    EXPECT_EQ(dm.BuscaValorERPPar("REPRESEN", "CODREP", "ATIVO", {Value("00004")}).toString(), "N");
    // "like" keeps its wildcards.
    EXPECT_EQ(dm.BuscaValorERP("MENSAGEM", "PADRAO", "CODMEN", "'3'", false, true).toString(), "0003");
}

TEST_P(ErpLookups, AQuoteInsideACodeNeitherBreaksNorChangesTheStatement)
{
    VZ_REQUIRE_DB(vztest::erpFixture(GetParam()));
    // The row with the quoted code lives in company _002, hence the switch below.
    ensureQuotedCode(GetParam());
    TDMConfig dm;
    vztest::connectErpIni(dm, vztest::erpFixture(GetParam()).params);
    dm.setEmpresaPat("_002");
    // The code as Aspas writes it (lone quote) and as an SQL literal (doubled) finds the row.
    EXPECT_EQ(
        dm.BuscaValorERP("REPRESEN", "CODREP", "NOME", TDMConfig::Aspas("Q'01"), false, true).toString(),
        "Aspas");
    EXPECT_EQ(
        dm.BuscaValorERP("REPRESEN", "CODREP", "NOME", TDMConfig::QuotedStr("Q'01"), false, true).toString(),
        "Aspas");
    EXPECT_EQ(dm.BuscaValorERPPar("REPRESEN", "CODREP", "NOME", {Value("Q'01")}).toString(), "Aspas");
    EXPECT_TRUE(dm.Existe("REPRESEN", "CODREP", TDMConfig::Aspas("Q'01")));
    // Text that would widen the condition matches nothing and raises nothing.
    const QString widen = TDMConfig::Aspas("x' OR '1'='1");
    // The whole text is compared as one value, so no row matches and an empty string comes back
    // with no error.
    EXPECT_EQ(dm.BuscaValorERP("REPRESEN", "CODREP", "NOME", widen, false, true).toString(), "");
    EXPECT_FALSE(dm.Existe("REPRESEN", "CODREP", widen));
    // A code that does not exist gives false without a message box.
    EXPECT_FALSE(dm.Existe("REPRESEN", "CODREP", TDMConfig::Aspas("0'1")));
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join(" | ").toStdString();
    // Names are never taken from values.
    EXPECT_THROW(dm.BuscaValorERP("REPRESEN", "CODREP", "NOME FROM EMPRESA --", "'1'", false, true),
                 vz::EDatabaseError);
}

TEST_P(ErpLookups, ExisteReportsErrorsInABoxAndAnswersFalse)
{
    VZ_REQUIRE_DB(vztest::erpFixture(GetParam()));
    TDMConfig dm;
    vztest::connectErpIni(dm, vztest::erpFixture(GetParam()).params);
    EXPECT_TRUE(dm.Existe("RECEBER", "CODCLI", "'00001'"));
    // Existe takes ','-separated fields and values here, while ExistePar pairs ';'-separated
    // fields with bound values.
    EXPECT_TRUE(dm.Existe("REPRESEN", "CODREP,ATIVO", "'00004','N'"));
    EXPECT_FALSE(dm.Existe("REPRESEN", "CODREP,ATIVO", "'00004','S'"));
    EXPECT_TRUE(dm.ExistePar("REPRESEN", "CODREP;ATIVO", {Value("00004"), Value("N")}));
    EXPECT_TRUE(ui.messages.isEmpty());

    // A failing statement is reported in a message box titled as below with text starting "Erro:
    // ", and Existe answers false instead of throwing.
    EXPECT_FALSE(dm.Existe("TABELA_QUE_NAO_EXISTE", "CODIGO", "'1'"));
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.titles[0], "Vevezuzozuze Orvek ZEL");
    EXPECT_TRUE(ui.messages[0].startsWith("Erro: "));
    // The ERP connection stays usable after the failed statement.
    EXPECT_TRUE(dm.Existe("RECEBER", "CODCLI", "'00001'"));
}

// Proximo takes the largest numeric code, adds one and pads to the width, e.g. 007, 041 and 040
// with width 3 give "042"; a result wider than the width, such as "100", is kept whole.
TEST_P(ErpLookups, ProximoPadsTheNextCodeByNumericMaximum)
{
    VZ_REQUIRE_DB(vztest::erpFixture(GetParam()));
    // Same once-per-server creation as in Counters: the table survives between tests in the
    // process.
    static std::set<Server> created;
    if (created.insert(GetParam()).second)
        vztest::execute(vztest::erpFixture(GetParam()), "CREATE TABLE VZ_PROXIMO (COD VARCHAR(10))");
    TDMConfig dm;
    vztest::connectErpIni(dm, vztest::erpFixture(GetParam()).params);

    struct Case {
        QStringList rows;
        int width;
        const char* expected;
    };
    const Case cases[] = {
        {{}, 5, "00001"},
        {{"007", "041", "040"}, 3, "042"},
        {{"99"}, 1, "100"},
        {{"ABC"}, 4, "0001"}, // not a number: counts as 0
        // Compared as numbers, codes that are not numbers left aside: the next code is never one
        // already there.
        {{"99999", "100000"}, 5, "100001"},
        {{"00003", "X0001", " 00002"}, 5, "00004"},
        {{"1E5", "00008"}, 5, "00009"},
    };
    for (const Case& c : cases) {
        // Emptied before each case so only that case's rows count.
        vztest::execute(vztest::erpFixture(GetParam()), "DELETE FROM VZ_PROXIMO");
        for (const QString& r : c.rows)
            vztest::execute(vztest::erpFixture(GetParam()),
                            "INSERT INTO VZ_PROXIMO (COD) VALUES ('" + r + "')");
        EXPECT_EQ(dm.Proximo(&dm.VZDtERP, "VZ_PROXIMO", "COD", c.width), c.expected)
            << c.rows.join(",").toStdString();
    }
    // The demo representatives of company _001 go up to 00006.
    EXPECT_EQ(dm.Proximo(&dm.VZDtERP, "REPRESEN_001", "CODREP", 5), "00007");
    // A column name carrying extra SQL is refused before any statement runs.
    EXPECT_THROW(dm.Proximo(&dm.VZDtERP, "VZ_PROXIMO", "COD) FROM EMPRESA --", 5), vz::EDatabaseError);
}

VZ_INSTANTIATE_SERVERS(Servers, ErpLookups);

} // namespace
