// Connecting the ERP and configuration databases from their INI files.
#include "support/TestDataModule.h"

#include "datamodule/UntDMConfig.h"

#include <gtest/gtest.h>

using vz::TDMConfig;
using vztest::Server;

namespace {

class DmTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui.echo = qEnvironmentVariableIsSet("DM_ECHO");
        vz::SetDMUserInterface(&ui);
    }
    void TearDown() override { vz::SetDMUserInterface(nullptr); }
    vz::RecordingUserInterface ui;
};

TEST_F(DmTest, CreationSetsDefaultsAndLeavesConnectionsClosed)
{
    TDMConfig dm;
    EXPECT_EQ(dm.EmpresaPat(), "_001");
    EXPECT_EQ(dm.CdTabRegiao(), "-1");
    EXPECT_EQ(dm.OpcaoSel(), vz::coNova);
    EXPECT_FALSE(dm.bRetorno());
    EXPECT_FALSE(dm.VZDtERP.Connected());
    EXPECT_FALSE(dm.VZDtConfig.Connected());
    EXPECT_FALSE(dm.VZDtERP.GravaLog());
    EXPECT_EQ(dm.VZDtERP.Port(), 0);
}

// ---- INI files that cannot connect: settings and the one message --------------------------------

struct IniCase {
    const char* name;
    const char* base; // "E" or "C"
    QString body;     // INI text ("" with missingFile)
    bool missingFile;
    QString erro;   // expected pErro
    QString driver; // expected settings ("" = not checked)
    QString host;
    QString database;
    int port;
    int messages;        // messages shown
    QString messagePart; // text the message contains
};

class IniWithoutConnection : public DmTest, public ::testing::WithParamInterface<IniCase> {};

TEST_P(IniWithoutConnection, ReportsOnceAndConnectsNothing)
{
    const IniCase& c = GetParam();
    TDMConfig dm;
    const QString path = c.missingFile
                             ? vztest::scratchFile("-none") + "/VZ.ini"
                             : vztest::newIniFile(c.base == QString("E") ? "VZ.ini" : "Config.ini", c.body);
    QString erro = "antes";
    EXPECT_FALSE(dm.ConectaBaseINI(path, c.base, erro));
    EXPECT_EQ(erro, c.erro);
    EXPECT_FALSE(dm.VZDtERP.Connected());
    EXPECT_FALSE(dm.VZDtConfig.Connected());
    ASSERT_EQ(ui.messages.size(), c.messages) << ui.messages.join(" | ").toStdString();
    if (c.messages) {
        EXPECT_TRUE(ui.messages[0].contains(c.messagePart, Qt::CaseInsensitive))
            << ui.messages[0].toStdString();
        EXPECT_FALSE(ui.messages[0].contains("s3gr3d0")) << "password shown";
    }
    vz::TVZDatabase& db = c.base == QString("E") ? dm.VZDtERP : dm.VZDtConfig;
    if (!c.driver.isEmpty()) {
        EXPECT_EQ(db.DriverID(), c.driver);
        EXPECT_EQ(db.HostName(), c.host);
        EXPECT_EQ(db.Database(), c.database);
        EXPECT_EQ(db.Port(), c.port);
        EXPECT_EQ(db.Password(), "s3gr3d0");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IniWithoutConnection,
    ::testing::Values(
        IniCase{"MissingErpFile", "E", "", true, "base do ERP", "", "", "", 0, 0, ""},
        IniCase{"MissingConfigFile", "C", "", true, "base do Vevezuzozuze", "", "", "", 0, 0, ""},
        IniCase{
            "OracleWithPort", "E",
            "[Banco]\nBanco=oracle\nversao=11\nServidor=dbhost:1522\nBase=ORCL\nusuario=vz\nsenha=s3gr3d0\n",
            false, "", "Ora", "dbhost", "ORCL", 1522, 1, QString::fromUtf8("não está disponível")},
        IniCase{"OracleWithoutPort", "E",
                "[Banco]\nBanco=ORACLE\nServidor=dbhost\nBase= ORCL\nusuario=vz\nsenha=s3gr3d0\n", false, "",
                "Ora", "dbhost", "ORCL", 1521, 1, QString::fromUtf8("não está disponível")},
        IniCase{"PostgresWithoutPort", "E",
                "[Banco]\nBanco=Postgres\nServidor=127.0.0.1\nBase=erp\nusuario=vz\nsenha=s3gr3d0\n", false,
                "", "PG", "127.0.0.1", "erp", 5432, 1, "5432"},
        IniCase{"UnknownHost", "E",
                "[Banco]\nBanco=FIREBIRD\nServidor=host-inexistente.invalid:3051\nBase=/tmp/"
                "erp.fdb\nusuario=SYSDBA\n"
                "senha=s3gr3d0\n",
                false, "", "FB", "host-inexistente.invalid", "/tmp/erp.fdb", 0, 1, "host-inexistente"},
        IniCase{"MissingBase", "E", "[Banco]\nBanco=FIREBIRD\nServidor=\nusuario=SYSDBA\nsenha=s3gr3d0\n",
                false, "", "", "", "", 0, 1, "\"Base\""},
        IniCase{"MissingSection", "C", "[Outra]\nBase=/tmp/x.fdb\n", false, "", "", "", "", 0, 1, "[Banco]"},
        IniCase{
            "MissingEmbeddedFile", "C",
            "[Banco]\nBanco=\nServidor=\nBase=/tmp/nao-existe/config.fdb\nusuario=SYSDBA\nsenha=s3gr3d0\n",
            false, "", "FB", "", "/tmp/nao-existe/config.fdb", 0, 1, "config.fdb"}),
    [](const ::testing::TestParamInfo<IniCase>& i) { return std::string(i.param.name); });

// ---- INI files that reach a server ---------------------------------------------------------------------

class ErpIni : public DmTest, public ::testing::WithParamInterface<Server> {};

TEST_P(ErpIni, ConnectsAndReadsTheSettings)
{
    VZ_REQUIRE_DB(vztest::erpFixture(GetParam()));
    const auto& p = vztest::erpFixture(GetParam()).params;
    TDMConfig dm;
    QString erro = "antes";
    ASSERT_TRUE(dm.ConectaBaseINI(
        vztest::newIniFile("VZ.ini", vztest::iniBanco(vztest::erpFixture(GetParam()).params)), "E", erro))
        << ui.messages.join(" | ").toStdString();
    EXPECT_EQ(erro, "");
    EXPECT_TRUE(ui.messages.isEmpty());
    EXPECT_TRUE(dm.VZDtERP.Connected());
    EXPECT_FALSE(dm.VZDtConfig.Connected());
    // Harness: each server is reached its own way (a local file, a Firebird host, a host and port).
    switch (GetParam()) {
    case Server::FirebirdEmbedded:
        EXPECT_EQ(dm.VZDtERP.DriverID(), "FB");
        EXPECT_EQ(dm.VZDtERP.HostName(), "");
        EXPECT_EQ(dm.VZDtERP.Port(), 0);
        break;
    case Server::FirebirdServer:
        EXPECT_EQ(dm.VZDtERP.DriverID(), "FB");
        EXPECT_TRUE(dm.VZDtERP.HostName().startsWith(p.host));
        EXPECT_EQ(dm.VZDtERP.Port(), 0);
        break;
    case Server::Postgres:
        EXPECT_EQ(dm.VZDtERP.DriverID(), "PG");
        EXPECT_EQ(dm.VZDtERP.HostName(), p.host);
        EXPECT_EQ(dm.VZDtERP.Port(), p.port);
        break;
    }
    EXPECT_EQ(dm.VZDtERP.Database(), p.database);
    EXPECT_EQ(dm.BuscaParametro("VEN", 180, false), "S");
}

TEST_P(ErpIni, WrongPasswordShowsOneMessageWithoutThePassword)
{
    // Harness: only the embedded engine runs without a server that checks the password.
    if (GetParam() == Server::FirebirdEmbedded) GTEST_SKIP() << "the embedded engine trusts the local user";
    VZ_REQUIRE_DB(vztest::erpFixture(GetParam()));
    QString body = vztest::iniBanco(vztest::erpFixture(GetParam()).params);
    const QString right = vztest::erpFixture(GetParam()).params.password;
    body.replace("senha=" + right, "senha=Errada#Senha;1");
    TDMConfig dm;
    QString erro = "antes";
    EXPECT_FALSE(dm.ConectaBaseINI(vztest::newIniFile("VZ.ini", body), "E", erro));
    EXPECT_EQ(erro, "");
    EXPECT_FALSE(dm.VZDtERP.Connected());
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_FALSE(ui.messages[0].contains("Errada#Senha")) << ui.messages[0].toStdString();
    EXPECT_FALSE(ui.messages[0].trimmed().isEmpty());
}

TEST_P(ErpIni, KeysAndSectionInAnyCaseAndAnyServerTypeNameMeansFirebird)
{
    VZ_REQUIRE_DB(vztest::erpFixture(GetParam()));
    QString body = vztest::iniBanco(vztest::erpFixture(GetParam()).params);
    body.replace("[Banco]", "[BANCO]").replace("Servidor=", "SERVIDOR = ").replace("Base=", "base=");
    // Harness: the INI files written for the Firebird servers name "FIREBIRD" (and the server's host).
    if (GetParam() != Server::Postgres) {
        // An unlisted server type; the Firebird server's port written after a colon is not used.
        body.replace("Banco=FIREBIRD", "Banco=InterBase");
        if (GetParam() == Server::FirebirdServer && !body.contains("/"))
            body.replace("SERVIDOR = 127.0.0.1", "SERVIDOR = 127.0.0.1:3051");
    }
    TDMConfig dm;
    QString erro;
    ASSERT_TRUE(dm.ConectaBaseINI(vztest::newIniFile("VZ.ini", body), "E", erro))
        << ui.messages.join(" | ").toStdString();
    if (GetParam() != Server::Postgres) {
        EXPECT_EQ(dm.VZDtERP.DriverID(), "FB");
        EXPECT_EQ(dm.VZDtERP.Port(), 0);
    }
}

TEST_P(ErpIni, DestroyingTheModuleRollsBackUncommittedWork)
{
    VZ_REQUIRE_DB(vztest::erpFixture(GetParam()));
    {
        TDMConfig dm;
        vztest::connectErpIni(dm, vztest::erpFixture(GetParam()).params);
        vz::TVZQuery q;
        q.setDatabase(&dm.VZDtERP);
        q.sql().add("INSERT INTO LOG (USUARIO, TELA) VALUES ('dmcore', 'sem commit')");
        q.ExecSQL();
    }
    EXPECT_EQ(
        vztest::scalar(vztest::erpFixture(GetParam()), "SELECT COUNT(*) FROM LOG WHERE TELA = 'sem commit'")
            .toInt(),
        0);
}

VZ_INSTANTIATE_SERVERS(Servers, ErpIni);

TEST_F(DmTest, ConfigurationConnectsFromConfigIni)
{
    const QString file = vztest::newEmbeddedDatabase("config");
    TDMConfig dm;
    QString erro = "antes";
    ASSERT_TRUE(dm.ConectaBaseINI(
        vztest::newIniFile("Config.ini", "[Banco]\nBanco=FIREBIRD\nServidor=\nBase=" + file +
                                             "\nusuario=SYSDBA\nsenha=masterkey\n"),
        "C", erro))
        << ui.messages.join(" | ").toStdString();
    EXPECT_EQ(erro, "");
    EXPECT_TRUE(dm.VZDtConfig.Connected());
    EXPECT_FALSE(dm.VZDtERP.Connected());
    dm.DesconectaBases();
    EXPECT_FALSE(dm.VZDtConfig.Connected());
}

} // namespace
