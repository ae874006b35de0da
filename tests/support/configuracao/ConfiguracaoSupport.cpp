/*
 * Sets up the configuration tests: a shared Firebird embedded configuration base seeded with
 * representatives and refusing triggers, a process-wide code counter, helpers that write
 * configurations and render query or dataset rows as text, and the fixture that builds a data
 * module on the ERP and that base. gravaConfig draws its code from novoCodigo, so configurations
 * written by different tests never share a code.
 */
#include "ConfiguracaoSupport.h"

#include <atomic>

namespace configuracao {

namespace {

// Representatives of the configuration base and the triggers that refuse marked rows. The
// generator starts above the codes the tests give their own configurations.
const char* kConfigSeed = R"(
INSERT INTO REPRESEN (CODREP, NMUSUARIO, DSSENHA, NMREPRESENTANTE, IDATIVO) VALUES ('00001', 'joao', 'x', 'Nome antigo', 'S');
INSERT INTO REPRESEN (CODREP, NMUSUARIO, DSSENHA, NMREPRESENTANTE, IDATIVO) VALUES ('00002', 'maria', 'x', 'Maria', 'S');
INSERT INTO REPRESEN (CODREP, NMUSUARIO, DSSENHA, NMREPRESENTANTE, IDATIVO) VALUES ('00003', 'antonio', 'x', 'Antônio', 'N');
COMMIT;
CREATE EXCEPTION E_TESTE_RECUSA 'Linha recusada pelo teste';
SET TERM ^ ;
CREATE TRIGGER T_RECUSA_COLECAO FOR COLECAO ACTIVE BEFORE INSERT POSITION 10 AS
BEGIN
  IF (NEW.COL_COLECAO = 'ERRO') THEN EXCEPTION E_TESTE_RECUSA;
END^
CREATE TRIGGER T_RECUSA_CONFIG_REPRES FOR CONFIG_REPRES ACTIVE BEFORE INSERT POSITION 10 AS
BEGIN
  IF (NEW.CODREP = 'ERRO') THEN EXCEPTION E_TESTE_RECUSA;
END^
CREATE TRIGGER T_RECUSA_CONDICAO FOR CONDICAO ACTIVE BEFORE INSERT POSITION 10 AS
BEGIN
  IF (NEW.COND_CODCOND = 999) THEN EXCEPTION E_TESTE_RECUSA;
END^
CREATE TRIGGER T_RECUSA_TABPRZ FOR TABPRZ ACTIVE BEFORE INSERT POSITION 10 AS
BEGIN
  IF (NEW.TABP_PRAZO = 'ERRO') THEN EXCEPTION E_TESTE_RECUSA;
END^
CREATE TRIGGER T_RECUSA_COTAS FOR COTAS ACTIVE BEFORE INSERT POSITION 10 AS
BEGIN
  IF (NEW.COTAS_PRODUTO = 'ERRO') THEN EXCEPTION E_TESTE_RECUSA;
END^
CREATE TRIGGER T_RECUSA_TABPRE_PRODUTO FOR TABPRE_PRODUTO ACTIVE BEFORE INSERT POSITION 10 AS
BEGIN
  IF (NEW.PREC_PRODUTO = 'ERRO') THEN EXCEPTION E_TESTE_RECUSA;
END^
CREATE TRIGGER T_RECUSA_CONFIG_UPD FOR CONFIG ACTIVE BEFORE UPDATE POSITION 10 AS
BEGIN
  IF (NEW.CONF_DESCRICAO = 'RECUSA') THEN EXCEPTION E_TESTE_RECUSA;
END^
CREATE TRIGGER T_RECUSA_CONFIG_DEL FOR CONFIG ACTIVE BEFORE DELETE POSITION 10 AS
BEGIN
  IF (OLD.CONF_DESCRICAO = 'NAO APAGAR') THEN EXCEPTION E_TESTE_RECUSA;
END^
CREATE TRIGGER T_CONFIG_CONCORRENTE FOR CONFIG ACTIVE AFTER INSERT POSITION 10 AS
BEGIN
  IF (NEW.CONF_DESCRICAO = 'CONCORRENTE') THEN
    INSERT INTO CONFIG (CONF_DESCRICAO, CONF_DTDEENTREGA, CONF_DTATEENTREGA)
      VALUES ('Outra estação', '2000-01-01', '2050-12-31');
END^
SET TERM ; ^
COMMIT;
SET GENERATOR CONFIG_CONF_CODIGO_GEN TO 100000;
COMMIT;
)";

// Starts at 7000, so the first novoCodigo returns 7001. The seed moves the CONFIG generator to
// 100000, which keeps rows the database numbers itself, such as the one the CONCORRENTE trigger
// adds, clear of these codes. It is atomic so tests on parallel threads still get distinct values.
std::atomic<int> gCodigo{7000};

} // namespace

const vztest::SharedDatabase& configBase()
{
    // Returns the shared base built from the seed; its error text is empty when seeding worked,
    // which both fixtures assert before using it.
    return vztest::seededConfigDatabase(QStringLiteral("configuracao-config"),
                                        QString::fromUtf8(kConfigSeed));
}

std::unique_ptr<vz::TVZDatabase> outraConexao()
{
    // A separate attachment owned by the caller, configured with the same parameters the data
    // modules get for the configuration base.
    auto db = std::make_unique<vz::TVZDatabase>();
    vztest::configure(*db, configBase().params);
    db->setConnected(true);
    return db;
}

QStringList rows(vz::TVZDatabase& db, const QString& sql, std::initializer_list<Bind> binds)
{
    // Texts are trimmed and dates formatted as in the dataset overload below, so results from a
    // query and from a dataset compare against the same expected list.
    return vztest::rows(db, sql, binds, {.trimText = true, .dates = true});
}

QStringList rows(vz::data::DataSet& ds, const QStringList& campos)
{
    QStringList out;
    // Walks from the first row and leaves the cursor at eof; an empty dataset gives an empty list.
    for (ds.first(); !ds.eof(); ds.next()) {
        std::vector<vz::Value> linha;
        // Values are taken in the order of campos, not in the dataset's field order.
        for (const QString& c : campos) linha.push_back(ds.fieldByName(c)->value());
        out << vztest::rowText(linha, {.trimText = true, .dates = true});
    }
    return out;
}

int novoCodigo()
{
    // Pre-increment, so the starting 7000 is never returned and each call yields a new value.
    return ++gCodigo;
}

int gravaConfig(vz::TVZDatabase& cfg, const ConfigCfg& c)
{
    const int codigo = novoCodigo();
    // The header gets the fixed company '_001' and a delivery window from 2000-01-01 to
    // 2050-12-31; a null liberacao or validade is bound as SQL null.
    exec(cfg,
         "INSERT INTO CONFIG (CONF_CODIGO, CONF_DESCRICAO, CONF_EMPPAT, CONF_IDTPITEM, CONF_DTLIBERACAO, "
         "CONF_DTVALIDADE, CONF_DTDEENTREGA, CONF_DTATEENTREGA) VALUES (:C, :D, '_001', :T, :L, :V, "
         "'2000-01-01', "
         "'2050-12-31')",
         {{"C", vz::Value(codigo)},
          {"D", vz::Value(c.descricao)},
          {"T", vz::Value(c.tipo)},
          {"L", c.liberacao.isNull() ? vz::Value() : vz::Value(c.liberacao)},
          {"V", c.validade.isNull() ? vz::Value() : vz::Value(c.validade)}});
    // Child rows are inserted after the header so they carry its code; each collection uses its
    // text as both code and description, so "VER25" fills COL_COLECAO and COL_DESCRICAO with
    // "VER25".
    for (const QString& col : c.colecoes)
        exec(cfg, "INSERT INTO COLECAO (COL_CONFIG, COL_COLECAO, COL_DESCRICAO) VALUES (:C, :K, :K)",
             {{"C", vz::Value(codigo)}, {"K", vz::Value(col)}});
    for (const QString& r : c.regioes)
        exec(cfg, "INSERT INTO TABPRECO (TABP_CONFIG, TABP_REGIAO, TABP_DESCRICAO) VALUES (:C, :R, :R)",
             {{"C", vz::Value(codigo)}, {"R", vz::Value(r)}});
    return codigo;
}

std::unique_ptr<vz::data::MemTable> tabela(const QStringList& campos,
                                           const std::vector<std::vector<vz::Value>>& linhas)
{
    using vz::data::FieldType;
    auto t = std::make_unique<vz::data::MemTable>();
    for (const QString& c : campos) {
        const QStringList p = c.split(u':');
        // Parses "NAME:type:size": "QTDE:i" is an integer, "NOME" is a 60-character text and
        // "NOME:s:10" a 10-character text; an unknown type letter also falls back to text.
        const QString tipo = p.value(1, QStringLiteral("s"));
        const FieldType ft = tipo == u"i"   ? FieldType::ftInteger
                             : tipo == u"f" ? FieldType::ftFloat
                             : tipo == u"d" ? FieldType::ftDate
                                            : FieldType::ftString;
        // Only text fields take a size; numeric and date fields get 0.
        t->addFieldDef(p[0], ft, ft == FieldType::ftString ? p.value(2, QStringLiteral("60")).toInt() : 0);
    }
    t->createDataSet();
    for (const auto& l : linhas) t->appendRecord(l);
    // Left on the first row, ready for a screen to read.
    t->first();
    return t;
}

void ConfiguracaoTest::SetUp()
{
    VZ_REQUIRE_DB(vztest::erpFixture(Server::FirebirdEmbedded));
    // Stops the test before a data module is built on a base that failed to seed.
    ASSERT_TRUE(configBase().error.isEmpty()) << configBase().error.toStdString();
    vz::SetDMUserInterface(&ui);
    dm = newDataModule(Server::FirebirdEmbedded);
}

void ConfiguracaoTest::TearDown()
{
    // The data module is released before the user interface it reported to is unset.
    dm.reset();
    vz::SetDMUserInterface(nullptr);
}

} // namespace configuracao
