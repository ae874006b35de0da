// Operations on the configuration database (a Firebird embedded file with the few tables they use).
#include "support/TestDataModule.h"

#include "datamodule/UntDMConfig.h"
#include "platform/sql/firebird/FirebirdAdmin.h"

#include <gtest/gtest.h>

using vz::TDMConfig;
using vz::Value;

namespace {

class ConfigDb : public ::testing::Test {
protected:
    void SetUp() override
    {
        vz::SetDMUserInterface(&ui);
        file = vztest::newEmbeddedDatabase("config");
        vz::TVZDatabase& db = dm.VZDtConfig;
        db.setDriverID("FB");
        db.setDatabaseName(":" + file);
        db.setUser("SYSDBA");
        db.setPassword("masterkey");
        db.setConnected(true);
        for (const char* sql :
             {"CREATE TABLE CONFIG (CONF_CODIGO INTEGER NOT NULL PRIMARY KEY, CONF_DESCRICAO VARCHAR(40))",
              "CREATE TABLE TABPRECO (TABP_CONFIG INTEGER NOT NULL, TABP_REGIAO VARCHAR(5) NOT NULL)",
              "CREATE GENERATOR CONFIG_CONF_CODIGO_GEN"})
            exec(sql);
        for (const char* sql :
             {"INSERT INTO CONFIG VALUES (5, 'Verão')", "INSERT INTO CONFIG VALUES (6, 'Inverno')",
              "INSERT INTO TABPRECO VALUES (5, '001')", "INSERT INTO TABPRECO VALUES (5, '0''2')",
              "INSERT INTO TABPRECO VALUES (6, '003')", "SET GENERATOR CONFIG_CONF_CODIGO_GEN TO 41"})
            exec(sql);
    }
    void TearDown() override
    {
        vz::SetDMUserInterface(nullptr);
        dm.DesconectaBases();
    }
    void exec(const QString& sql)
    {
        vz::TVZQuery q;
        q.setDatabase(&dm.VZDtConfig);
        q.sql().add(sql);
        q.ExecSQL();
        dm.VZTransactionConfig.CommitRetaining();
    }
    // Rows seen by a second attachment (committed data only).
    int committedRows(const QString& where)
    {
        vz::TVZDatabase other;
        other.setDriverID("FB");
        other.setDatabaseName(":" + file);
        other.setUser("SYSDBA");
        other.setConnected(true);
        vz::TVZQuery q;
        q.setDatabase(&other);
        q.sql().add("SELECT COUNT(*) FROM TABPRECO WHERE " + where);
        q.Open();
        return q.field(0)->asInteger();
    }
    void openHeader(int code)
    {
        dm.VZQCadConfig.close();
        dm.VZQCadConfig.sql().clear();
        dm.VZQCadConfig.sql().add("SELECT CONF_CODIGO FROM CONFIG WHERE CONF_CODIGO = :C");
        dm.VZQCadConfig.paramByName("C").setAsInteger(code);
        dm.VZQCadConfig.Open();
    }

    vz::RecordingUserInterface ui;
    TDMConfig dm;
    QString file;
};

TEST_F(ConfigDb, ServerDateAndLastConfigurationCode)
{
    EXPECT_EQ(dm.DataServidor(), QDate::currentDate());
    EXPECT_EQ(dm.BuscaUltCodigo(), 41);
}

TEST_F(ConfigDb, ListaRegioesConfigQuotesEachRegion)
{
    openHeader(5);
    const QString lista = dm.ListaRegioesConfig();
    EXPECT_TRUE(lista == "'001', '0''2'" || lista == "'0''2', '001'") << lista.toStdString();
    exec("DELETE FROM TABPRECO WHERE TABP_CONFIG = 6");
    openHeader(6);
    EXPECT_EQ(dm.ListaRegioesConfig(), "'ZZZZZ'");
}

TEST_F(ConfigDb, BuscaValorConfigBindsTheValue)
{
    EXPECT_EQ(dm.BuscaValorConfig("TABPRECO", "TABP_REGIAO", "TABP_CONFIG", TDMConfig::Aspas("0'2")).toInt(),
              5);
    EXPECT_EQ(dm.BuscaValorConfig("CONFIG", "CONF_CODIGO", "CONF_DESCRICAO", "'6'").toString(), "Inverno");
    EXPECT_EQ(
        dm.BuscaValorConfigPar("CONFIG", "CONF_DESCRICAO", "CONF_CODIGO", {Value(QString::fromUtf8("Verão"))})
            .toInt(),
        5);
    EXPECT_EQ(dm.BuscaValorConfig("CONFIG", "CONF_CODIGO", "CONF_DESCRICAO", "'9'").toString(), "");
}

TEST_F(ConfigDb, DeletaDadosDeletesTheOpenConfigurationAndCommits)
{
    openHeader(5);
    dm.VZQCfgTabPreco.sql().add("SELECT * FROM TABPRECO");
    dm.VZQCfgTabPreco.Open();
    EXPECT_TRUE(dm.DeletaDados(5, "TABPRECO", "TABP_CONFIG", &dm.VZQCfgTabPreco));
    EXPECT_FALSE(dm.VZQCfgTabPreco.active());
    EXPECT_EQ(committedRows("TABP_CONFIG = 5"), 0);
    EXPECT_EQ(committedRows("TABP_CONFIG = 6"), 1);
    EXPECT_TRUE(ui.messages.isEmpty());
}

TEST_F(ConfigDb, DeletaDadosSemCommitLeavesTheCommitToTheCaller)
{
    openHeader(6);
    dm.DeletaDadosSemCommit(6, "TABPRECO", "TABP_CONFIG", nullptr);
    EXPECT_EQ(committedRows("TABP_CONFIG = 6"), 1);
    dm.VZTransactionConfig.RollbackRetaining();
    EXPECT_EQ(committedRows("TABP_CONFIG = 6"), 1);
    openHeader(6);
    dm.DeletaDadosSemCommit(6, "TABPRECO", "TABP_CONFIG", nullptr);
    dm.VZTransactionConfig.CommitRetaining();
    EXPECT_EQ(committedRows("TABP_CONFIG = 6"), 0);
}

TEST_F(ConfigDb, DeletaDadosShowsTheErrorAndAnswersFalse)
{
    openHeader(5);
    EXPECT_FALSE(dm.DeletaDados(5, "NAO_EXISTE", "TABP_CONFIG", nullptr));
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.titles[0], ""); // the plain message dialog
    EXPECT_FALSE(dm.DeletaDados(5, "TABPRECO WHERE 1=1 --", "TABP_CONFIG", nullptr));
    ASSERT_EQ(ui.messages.size(), 2);
    EXPECT_TRUE(ui.messages[1].contains(QString::fromUtf8("Nome de tabela inválido")));
    EXPECT_EQ(committedRows("1=1"), 3);
}

TEST_F(ConfigDb, FechaTabelasConfigClosesOnlyConfigurationQueries)
{
    VZ_REQUIRE_DB(vztest::erpFixture(vztest::Server::FirebirdEmbedded));
    vztest::connectErpIni(dm, vztest::erpFixture(vztest::Server::FirebirdEmbedded).params);
    dm.VZQConfigs.sql().add("SELECT * FROM CONFIG");
    dm.VZQConfigs.Open();
    openHeader(5);
    dm.VZQEmpresas.sql().add("SELECT * FROM EMPRESA");
    dm.VZQEmpresas.Open();
    dm.FechaTabelasConfig();
    EXPECT_FALSE(dm.VZQConfigs.active());
    EXPECT_FALSE(dm.VZQCadConfig.active());
    EXPECT_TRUE(dm.VZQEmpresas.active());
}

} // namespace
