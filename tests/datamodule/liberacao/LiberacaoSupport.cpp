/*
 * Sets up the shared ground of the release tests: a seeded configuration database for each server,
 * configuration headers written with fresh codes, and a data module for each test. The seed script
 * adds representatives, the table TESTE_RECUSA and triggers that raise E_TESTE_RECUSA when a row's
 * key is listed in it. gravaConfig takes its codes from a process-wide atomic counter, so headers
 * written in one run never share a code. SetUp must run before cfg(), erp() or abre, because they
 * all go through dm. TearDown empties TESTE_RECUSA, so a refusal that recusa added does not carry
 * over into the next test on the same database.
 */
#include "LiberacaoSupport.h"

#include <atomic>

namespace liberacao {

namespace {

// SET TERM makes ^ the terminator, so each trigger body, with its own semicolons, runs as one
// statement; the terminator is put back afterwards. TESTE_RECUSA is committed before the exception
// and the triggers that read it are created. Each key joins its fields with '/'; for example,
// product 1001 of configuration 9001 is refused by the row ('PRODUTO', '9001/1001').
const char* kSemente = R"(
INSERT INTO REPRESEN (CODREP, NMUSUARIO, DSSENHA, NMREPRESENTANTE, IDATIVO) VALUES ('00001', 'joao', 'x', 'João', 'S');
INSERT INTO REPRESEN (CODREP, NMUSUARIO, DSSENHA, NMREPRESENTANTE, IDATIVO) VALUES ('00002', 'maria', 'x', 'Maria', 'S');
INSERT INTO REPRESEN (CODREP, NMUSUARIO, DSSENHA, NMREPRESENTANTE, IDATIVO) VALUES ('00003', 'pedro', 'x', 'Pedro', 'S');
INSERT INTO REPRESEN (CODREP, NMUSUARIO, DSSENHA, NMREPRESENTANTE, IDATIVO) VALUES ('00005', 'ana', 'x', 'Ana', 'S');
CREATE TABLE TESTE_RECUSA (TABELA VARCHAR(20) NOT NULL, CHAVE VARCHAR(60) NOT NULL);
COMMIT;
CREATE EXCEPTION E_TESTE_RECUSA 'Linha recusada pelo teste';
SET TERM ^ ;
CREATE TRIGGER T_RECUSA_CLIENTE FOR CLIENTE ACTIVE BEFORE INSERT OR UPDATE POSITION 10 AS
BEGIN
  IF (EXISTS (SELECT 1 FROM TESTE_RECUSA WHERE TABELA = 'CLIENTE'
              AND CHAVE = NEW.CLI_CODREP || '/' || NEW.CLI_CODCLIERP)) THEN EXCEPTION E_TESTE_RECUSA;
END^
CREATE TRIGGER T_RECUSA_PRODUTO FOR PRODUTO ACTIVE BEFORE INSERT POSITION 10 AS
BEGIN
  IF (EXISTS (SELECT 1 FROM TESTE_RECUSA WHERE TABELA = 'PRODUTO'
              AND CHAVE = NEW.PROD_CONF || '/' || NEW.PROD_CODI)) THEN EXCEPTION E_TESTE_RECUSA;
END^
CREATE TRIGGER T_RECUSA_PA_ITEN FOR PA_ITEN ACTIVE BEFORE INSERT POSITION 10 AS
BEGIN
  IF (EXISTS (SELECT 1 FROM TESTE_RECUSA WHERE TABELA = 'PA_ITEN'
              AND CHAVE = NEW.PAIT_CONFIG || '/' || NEW.PAIT_CODI || '/' || NEW.PAIT_COR || '/' || NEW.PAIT_TAM))
  THEN EXCEPTION E_TESTE_RECUSA;
END^
CREATE TRIGGER T_RECUSA_PRODUTO_ORDEM FOR PRODUTO_ORDEM ACTIVE BEFORE INSERT POSITION 10 AS
BEGIN
  IF (EXISTS (SELECT 1 FROM TESTE_RECUSA WHERE TABELA = 'PRODUTO_ORDEM'
              AND CHAVE = NEW.COD_CONFIG || '/' || NEW.COD_PAITEM)) THEN EXCEPTION E_TESTE_RECUSA;
END^
SET TERM ; ^
COMMIT;
)";

// Incremented before use, so the first code handed out is 9001. Being atomic, each caller gets a
// distinct value.
std::atomic<int> gCodigo{9000};

} // namespace

const vztest::SharedDatabase& configBase(Server s)
{
    // The database name includes the server's name, so the tests of each server get a
    // configuration database of their own.
    return vztest::seededConfigDatabase(
        QStringLiteral("liberacao-config-") + QString::fromLatin1(vztest::serverName(s)),
        QString::fromUtf8(kSemente), QStringLiteral("Base de configuração da liberação"));
}

QStringList rows(vz::TVZDatabase& db, const QString& sql, std::initializer_list<Bind> binds)
{
    // Texts are trimmed and dates formatted, so padded CHAR columns compare equal to the plain
    // strings that the tests expect.
    return vztest::rows(db, sql, binds, {.trimText = true, .dates = true});
}

int gravaConfig(vz::TVZDatabase& cfg, const ConfigCfg& c)
{
    // A fresh code for each call, so repeated headers in one database never collide on
    // CONF_CODIGO.
    const int codigo = ++gCodigo;
    // CONF_EMPPAT '_001' selects the ERP tables with that suffix (PRODUTO_001, TABPRECO_001 and so
    // on). The validity and delivery window are fixed, wide dates.
    exec(cfg,
         "INSERT INTO CONFIG (CONF_CODIGO, CONF_DESCRICAO, CONF_EMPPAT, CONF_IDTPITEM, CONF_DTVALIDADE, "
         "CONF_DTDEENTREGA, CONF_DTATEENTREGA) VALUES (:C, 'Liberação de teste', '_001', :T, '2099-12-31', "
         "'2000-01-01', '2050-12-31')",
         {{"C", vz::Value(codigo)}, {"T", vz::Value(c.tipo)}});
    // Each collection code also serves as its own description, so :K is bound once and used twice.
    for (const QString& col : c.colecoes)
        exec(cfg, "INSERT INTO COLECAO (COL_CONFIG, COL_COLECAO, COL_DESCRICAO) VALUES (:C, :K, :K)",
             {{"C", vz::Value(codigo)}, {"K", vz::Value(col)}});
    for (const QString& r : c.regioes)
        exec(cfg, "INSERT INTO TABPRECO (TABP_CONFIG, TABP_REGIAO, TABP_DESCRICAO) VALUES (:C, :R, :R)",
             {{"C", vz::Value(codigo)}, {"R", vz::Value(r)}});
    for (const QString& r : c.repres)
        exec(cfg, "INSERT INTO CONFIG_REPRES (CONF_CODIGO, CODREP) VALUES (:C, :R)",
             {{"C", vz::Value(codigo)}, {"R", vz::Value(r)}});
    return codigo;
}

void LiberacaoTest::SetUp()
{
    // The ERP fixture of the parameter's server is required before the configuration base is
    // touched.
    VZ_REQUIRE_DB(vztest::erpFixture(GetParam()));
    const vztest::SharedDatabase& base = configBase(GetParam());
    // A failed seed stops the test here and reports the database's error text.
    ASSERT_TRUE(base.error.isEmpty()) << base.error.toStdString();
    // The recording UI is installed before the module is created, so every message the module
    // shows ends up in ui.messages.
    vz::SetDMUserInterface(&ui);
    dm = vztest::newDataModule(vztest::erpFixture(GetParam()).params, base.params);
}

void LiberacaoTest::TearDown()
{
    // dm is null when SetUp stopped early. Any error while clearing the refusals is swallowed so
    // the rest of the teardown still runs.
    if (dm) {
        try {
            exec(cfg(), "DELETE FROM TESTE_RECUSA");
        } catch (...) {
        }
    }
    // The module is destroyed while the recording UI is still installed; the UI is detached only
    // afterwards.
    dm.reset();
    vz::SetDMUserInterface(nullptr);
}

int LiberacaoTest::abre(const ConfigCfg& c)
{
    const int codigo = gravaConfig(cfg(), c);
    // EXPECT rather than ASSERT: the code is returned even when the select fails, so the caller's
    // later checks still run.
    EXPECT_TRUE(dm->SelectVZQCadConfig(codigo));
    return codigo;
}

void LiberacaoTest::recusa(const QString& tabela, const QString& chave)
{
    // The key must be built the way the trigger concatenates it (see configBase), or the row is
    // never matched.
    exec(cfg(), "INSERT INTO TESTE_RECUSA (TABELA, CHAVE) VALUES (:T, :C)",
         {{"T", vz::Value(tabela)}, {"C", vz::Value(chave)}});
}

} // namespace liberacao
