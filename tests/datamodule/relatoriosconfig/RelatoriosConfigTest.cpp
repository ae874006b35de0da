// The report service of the data module without widgets, on a real configuration database
// (Firebird embedded): a definition written, rewritten and deleted with its parameters and
// options, values with quotes and colons stored as given, and the preview without an opener.
#include "datamodule/RelatoriosConfig.h"

#include "support/TestDataModule.h"
#include "support/TestDatabases.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

using namespace vz;
using vztest::Server;

namespace {

// Each test gets its own Firebird embedded configuration database. It is a scratch .fdb copied
// from a template, built by running the base config script and upgrading it against the ERP
// fixture. dm is the data module over both databases. outra is a second connection to the same
// configuration database, so checks read the rows from outside the data module's own connection.
class RelatoriosConfigTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const vztest::SharedDatabase& erp = vztest::erpFixture(Server::FirebirdEmbedded);
        VZ_REQUIRE_DB(erp);
        cfg = vztest::embeddedParams(vztest::scratchFile(QStringLiteral(".fdb")));
        vztest::copyOfTemplate(cfg.database, QStringLiteral("relatorios-config"),
                               [&](const vztest::ConnectionParams& p) {
                                   vztest::runScripts(p, {QStringLiteral("config/config_base_firebird.sql")});
                                   vztest::upgradeConfig(p, erp.params);
                               });
        dm = vztest::newDataModule(erp.params, cfg);
        outra = std::make_unique<TVZDatabase>();
        vztest::configure(*outra, cfg);
        outra->setConnected(true);
    }
    void TearDown() override
    {
        // The preview test installs a RecordingUserInterface that lives on its stack. Clearing it
        // here keeps later code from reaching it after it is gone. outra is closed before dm is
        // destroyed.
        SetDMUserInterface(nullptr);
        outra.reset();
        dm.reset();
    }

    // What another connection sees of a definition: its row, its parameters, its options.
    QStringList definicao(const QString& codigo)
    {
        const vztest::CellStyle aparado{true};
        QStringList out =
            vztest::rows(*outra,
                         "SELECT CODIGO, NOME, DESCRICAO, ARQUIVO, CODIGOSQL, CODIGOSQL2, ATIVO "
                         "FROM RELATORIO WHERE CODIGO = :C",
                         {{"C", Value(codigo)}}, aparado);
        out += vztest::rows(
            *outra,
            "SELECT COD_CAMPO, \"EDIT\", LABEL, CAMPO, TAB_BUSCA, CPO_COD, CPO_DESC, TIPO, "
            "ACESSO, MULTI, CHAVE, REQUERIDO FROM REL_PARAM WHERE COD_REL = :C ORDER BY COD_CAMPO",
            {{"C", Value(codigo)}}, aparado);
        out += vztest::rows(*outra,
                            "SELECT CODIGO, CAMPO, COP_OP, DESC_OP FROM REL_PARAM_OP WHERE COD_REL = :C "
                            "ORDER BY CODIGO, CAMPO",
                            {{"C", Value(codigo)}}, aparado);
        // Rows come in a fixed order: the definition first, then parameters by COD_CAMPO, then
        // options by CODIGO and CAMPO. For a code with nothing stored the list is empty.
        return out;
    }

    vztest::ConnectionParams cfg;
    std::unique_ptr<TDMConfig> dm;
    std::unique_ptr<TVZDatabase> outra;
};

} // namespace

TEST_F(RelatoriosConfigTest, WritesRewritesAndDeletesADefinition)
{
    TRelatoriosConfig relatorios(*dm);
    // A neighbour that no write of 0802 may touch.
    relatorios.GravaRelatorio({"0801", "Vizinho", "", "", "SELECT 1 FROM RDB$DATABASE", "", true});
    relatorios.GravaParametrosRelatorio("0801",
                                        {TRelParametro{"0", "", "V", "V", "", "", "", 0, "", "N", "", ""}},
                                        {TRelOpcao{"01", "V", "X", "Xis"}});
    // Snapshot taken before any write of 0802, compared again after the delete.
    const QStringList vizinho = definicao("0801");

    // The apostrophe in the name, ":REGIAO" in the description, and ":A" and the double quotes in
    // the SQL must come back unchanged. Colons are not taken as parameters here, and quotes are
    // stored as given. false is stored as "N" and true as "S".
    relatorios.GravaRelatorio({"0802", "Vendas d'Oeste", "Por :REGIAO", "LAY",
                               "SELECT * FROM X WHERE A = :A AND B = \"b\"", "SELECT 2 FROM Y", false});
    relatorios.GravaParametrosRelatorio(
        "0802",
        {TRelParametro{"0", "x'y", "A", "A", "CLIENTE", "CODCLI", "NOME", 0, "S", "N", "S", "N"},
         TRelParametro{"1", "", "Sit", "SIT", "", "", "", 7, "", "N", "", ""}},
        {TRelOpcao{"01", "SIT", "AT", "Ativos"}, TRelOpcao{"02", "SIT", "IN", "Inativos"}});
    EXPECT_EQ(definicao("0802"),
              QStringList({"0802|Vendas d'Oeste|Por :REGIAO|LAY|SELECT * FROM X WHERE A = :A AND B = \"b\"|"
                           "SELECT 2 FROM Y|N",
                           "0|x'y|A|A|CLIENTE|CODCLI|NOME|0|S|N|S|N", "1||Sit|SIT||||7||N||",
                           "01|SIT|AT|Ativos", "02|SIT|IN|Inativos"}));

    // A rewrite replaces the row, and the parameters and options together.
    relatorios.GravaRelatorio({"0802", "Novo", "", "", "SELECT 3 FROM Z", "", true});
    // The rewrite passes no options, and the check shows both earlier options gone and only the
    // new parameter left. Parameters and options are replaced as a whole, not merged.
    relatorios.GravaParametrosRelatorio(
        "0802", {TRelParametro{"0", "", "B", "B", "", "", "", 2, "", "N", "", ""}}, {});
    EXPECT_EQ(definicao("0802"), QStringList({"0802|Novo|||SELECT 3 FROM Z||S", "0||B|B||||2||N||"}));

    // Deleting removes the row, its parameters and its options together.
    relatorios.ExcluiRelatorio("0802");
    EXPECT_EQ(definicao("0802"), QStringList());
    EXPECT_EQ(definicao("0801"), vizinho);
}

TEST_F(RelatoriosConfigTest, APreviewWithoutAnOpenerSaysItIsNotAvailable)
{
    RecordingUserInterface ui;
    SetDMUserInterface(&ui);
    SetReportWindows(nullptr);
    // With no report windows set, the preview opens nothing and reports through the installed
    // interface: one message, titled "Erro".
    TRelatoriosConfig(*dm).Chama_RelatorioWin(nullptr, QStringLiteral("LAY"), nullptr);
    EXPECT_EQ(ui.titles, QStringList({"Erro"}));
    EXPECT_EQ(ui.messages,
              QStringList({QStringLiteral("A visualização de relatórios não está disponível.")}));
}
