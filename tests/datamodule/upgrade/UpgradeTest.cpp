// Configuration database upgrade on embedded Firebird files: the old base schema with rows goes to
// exactly the current schema with its data migrations; a second start does nothing; failing
// scripts are reported, skipped and retried; catalogue failures and foreign databases.
#include "support/TestDataModule.h"

#include "datamodule/DMServices.h"
#include "datamodule/UntDMConfig.h"
#include "datamodule/UntScriptsCfg.h"
#include "platform/sql/SqlScript.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <memory>

using namespace vz;

namespace {

// Every message the upgrade shows starts with this prefix; the tests append the server's or hook's
// own text to it and compare the whole string.
const QString kPrefixo = QStringLiteral("Erro na Atualização da Base: \r");

// A raw connection to the file, separate from the data module's, used to inspect or alter the file
// between starts.
std::unique_ptr<sql::Connection> connectFb(const QString& path)
{
    return sql::Connection::connect(vztest::embeddedParams(path));
}

// A new embedded database file with the given scripts (files) and statements run in it.
QString createDb(const QStringList& scriptFiles, const QString& extraScript = {})
{
    const QString path = vztest::newEmbeddedDatabase(QStringLiteral("upgrade"));
    vztest::runScripts(vztest::embeddedParams(path), scriptFiles, extraScript);
    return path;
}

// The old base schema, with its old rows unless withRows is false, followed by the beforeUpgrade
// statements that shape each variant of that base.
QString createConfigDb(const QString& beforeUpgrade = {}, bool withRows = true)
{
    QStringList files{QStringLiteral("config/config_base_firebird.sql")};
    if (withRows) files << QStringLiteral("config/config_old_data.sql");
    return createDb(files, beforeUpgrade);
}

// The ERP tables the size-position back-fill reads (company "_001").
QString createErpDb()
{
    // Products P1 and P2 are in band 001, with positions 0 to 3 holding U, P, M and G, and P4 has
    // no band. The PA_ITEN expectations in the tests below are read against these rows.
    return createDb({}, QStringLiteral(R"(
        CREATE TABLE PRODUTO_001 (CODIGO VARCHAR(15) NOT NULL PRIMARY KEY, FAIXA VARCHAR(3));
        CREATE TABLE FAIXA_ITEN_001 (FAIXA VARCHAR(3) NOT NULL, POSICAO INTEGER NOT NULL, TAMANHO VARCHAR(4) NOT NULL,
                                     PRIMARY KEY (FAIXA, POSICAO));
        INSERT INTO PRODUTO_001 VALUES ('P1', '001');
        INSERT INTO PRODUTO_001 VALUES ('P2', '001');
        INSERT INTO PRODUTO_001 VALUES ('P4', NULL);
        INSERT INTO FAIXA_ITEN_001 VALUES ('001', 0, 'U');
        INSERT INTO FAIXA_ITEN_001 VALUES ('001', 1, 'P');
        INSERT INTO FAIXA_ITEN_001 VALUES ('001', 2, 'M');
        INSERT INTO FAIXA_ITEN_001 VALUES ('001', 3, 'G');
        COMMIT;
    )"));
}

// Every helper below reads through this function, so each query runs in a new transaction and sees
// everything the data module has committed since the previous query.
std::vector<std::vector<Value>> rows(sql::Connection& c, const QString& sql)
{
    auto out = vztest::fetchAll(c, sql);
    c.commit(); // a new transaction next time: a fresh monitoring snapshot
    return out;
}

// The first column of each row as text. NULL becomes "<null>" so it can be told apart from an
// empty string.
QStringList column(sql::Connection& c, const QString& sql)
{
    QStringList out;
    for (const auto& r : rows(c, sql)) out << (r[0].isNull() ? QStringLiteral("<null>") : r[0].toString());
    return out;
}

// Turns Firebird's RDB$FIELDS type codes into the DDL spelling used in kExpectedSchema. A charset
// of 0 appends " NONE" to CHAR, VARCHAR and text blobs; the -1 that COALESCE gives when there is
// no charset adds nothing.
QString typeName(int type, int subType, int length, int charLength, int precision, int scale, int charset)
{
    const auto withCharset = [&](QString t) { return charset == 0 ? t + QStringLiteral(" NONE") : t; };
    // Exact numerics are stored as integer types. Subtype 1 or 2, or a negative scale, selects
    // NUMERIC or DECIMAL. For example, type 8 with subtype 1, precision 9 and scale -4 gives
    // "NUMERIC(9,4)", and type 16 with subtype 2 gives "DECIMAL(...)".
    if ((type == 7 || type == 8 || type == 16) && (subType == 1 || subType == 2 || scale < 0))
        return QStringLiteral("%1(%2,%3)")
            .arg(subType == 2 ? "DECIMAL" : "NUMERIC")
            .arg(precision)
            .arg(-scale);
    switch (type) {
    case 7: return QStringLiteral("SMALLINT");
    case 8: return QStringLiteral("INTEGER");
    case 16: return QStringLiteral("BIGINT");
    case 10: return QStringLiteral("FLOAT");
    case 27: return QStringLiteral("DOUBLE PRECISION");
    case 12: return QStringLiteral("DATE");
    case 13: return QStringLiteral("TIME");
    case 35: return QStringLiteral("TIMESTAMP");
    // The character length is preferred and the byte length is used only when it is 0. A
    // multi-byte VARCHAR(5), which takes more bytes, therefore still prints as VARCHAR(5).
    case 14: return withCharset(QStringLiteral("CHAR(%1)").arg(charLength ? charLength : length));
    case 37: return withCharset(QStringLiteral("VARCHAR(%1)").arg(charLength ? charLength : length));
    case 261:
        // Only text blobs (subtype 1) carry the charset suffix. Any other blob subtype is printed
        // by number, for example "BLOB SUB_TYPE 0".
        return subType == 1 ? withCharset(QStringLiteral("BLOB SUB_TYPE 1"))
                            : QStringLiteral("BLOB SUB_TYPE %1").arg(subType);
    }
    // Any code not listed above still yields a line, so an unexpected type shows up in the schema
    // diff as an unexpected line.
    return QStringLiteral("TYPE%1").arg(type);
}

// Server-generated names differ from one database to another, so they are folded to wildcards
// before the comparison. For example, INTEG_92 becomes INTEG_* and RDB$PRIMARY7 becomes
// RDB$PRIMARY*.
QString normalizeName(QString n)
{
    static const QRegularExpression integ(QStringLiteral("^INTEG_\\d+$"));
    static const QRegularExpression primary(QStringLiteral("^RDB\\$PRIMARY\\d+$"));
    if (integ.match(n).hasMatch()) return QStringLiteral("INTEG_*");
    if (primary.match(n).hasMatch()) return QStringLiteral("RDB$PRIMARY*");
    return n;
}

// The user schema as sorted lines: "T.COLUMN TYPE [NOT NULL] [DEFAULT ...]", "KEY T NAME TYPE
// INDEX (COLUMNS) [-> REFERENCED]", "INDEX T NAME (COLUMNS)" for indexes no constraint owns.
QStringList describeSchema(sql::Connection& c)
{
    // First pass: the columns of user tables only, excluding system relations and views. NOT NULL
    // comes from either the column or its domain, and the column's default source takes precedence
    // over the domain's.
    QStringList out;
    for (const auto& r :
         rows(c, QStringLiteral(
                     "SELECT TRIM(RF.RDB$RELATION_NAME), TRIM(RF.RDB$FIELD_NAME), F.RDB$FIELD_TYPE, "
                     "COALESCE(F.RDB$FIELD_SUB_TYPE, 0),"
                     " F.RDB$FIELD_LENGTH, COALESCE(F.RDB$CHARACTER_LENGTH, 0), "
                     "COALESCE(F.RDB$FIELD_PRECISION, 0),"
                     " COALESCE(F.RDB$FIELD_SCALE, 0), COALESCE(F.RDB$CHARACTER_SET_ID, -1),"
                     " IIF(COALESCE(RF.RDB$NULL_FLAG, 0) = 1 OR COALESCE(F.RDB$NULL_FLAG, 0) = 1, 1, 0),"
                     " CAST(COALESCE(RF.RDB$DEFAULT_SOURCE, F.RDB$DEFAULT_SOURCE) AS VARCHAR(100))"
                     " FROM RDB$RELATION_FIELDS RF JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = "
                     "RF.RDB$RELATION_NAME"
                     " JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE"
                     " WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0 AND R.RDB$VIEW_BLR IS NULL"))) {
        // Example line: "CONFIG.CONF_QTDEMAXITEM NUMERIC(10,3) DEFAULT 0.0".
        QString line = r[0].toString() + QLatin1Char('.') + r[1].toString() + QLatin1Char(' ') +
                       typeName(r[2].toInt(), r[3].toInt(), r[4].toInt(), r[5].toInt(), r[6].toInt(),
                                r[7].toInt(), r[8].toInt());
        if (r[9].toInt() == 1) line += QStringLiteral(" NOT NULL");
        // The default source was cast to VARCHAR(100). simplified() collapses its whitespace so
        // that formatting differences between bases do not count.
        if (!r[10].isNull()) line += QLatin1Char(' ') + r[10].toString().simplified();
        out << line;
    }
    // Second pass: primary, foreign and unique constraints, with the columns of the backing index
    // listed in segment order. A foreign key also gets "-> " and the name of the unique constraint
    // it references.
    for (const auto& r :
         rows(c, QStringLiteral(
                     "SELECT TRIM(RC.RDB$RELATION_NAME), TRIM(RC.RDB$CONSTRAINT_NAME), "
                     "TRIM(RC.RDB$CONSTRAINT_TYPE),"
                     " TRIM(RC.RDB$INDEX_NAME), TRIM(REF.RDB$CONST_NAME_UQ),"
                     " (SELECT LIST(TRIM(S.RDB$FIELD_NAME), ',') FROM (SELECT S2.RDB$FIELD_NAME FROM "
                     "RDB$INDEX_SEGMENTS S2"
                     "   WHERE S2.RDB$INDEX_NAME = RC.RDB$INDEX_NAME ORDER BY S2.RDB$FIELD_POSITION) S)"
                     " FROM RDB$RELATION_CONSTRAINTS RC LEFT JOIN RDB$REF_CONSTRAINTS REF ON "
                     "REF.RDB$CONSTRAINT_NAME = RC.RDB$CONSTRAINT_NAME"
                     " JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = RC.RDB$RELATION_NAME"
                     " WHERE RC.RDB$CONSTRAINT_TYPE IN ('PRIMARY KEY', 'FOREIGN KEY', 'UNIQUE') AND "
                     "COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0"))) {
        // The constraint name and its index name can differ. For example, "KEY PA_ITEN PK_PA_ITEN
        // PRIMARY KEY IDX_PA_ITEN (...)" is a key named PK_PA_ITEN whose index is IDX_PA_ITEN.
        QString line = QStringLiteral("KEY %1 %2 %3 %4 (%5)")
                           .arg(r[0].toString(), normalizeName(r[1].toString()), r[2].toString(),
                                normalizeName(r[3].toString()), r[5].toString());
        if (!r[4].isNull()) line += QStringLiteral(" -> ") + r[4].toString();
        out << line;
    }
    // Third pass: user indexes that no constraint uses, so an index already listed as a KEY is not
    // listed twice.
    for (const auto& r :
         rows(c, QStringLiteral(
                     "SELECT TRIM(I.RDB$RELATION_NAME), TRIM(I.RDB$INDEX_NAME),"
                     " (SELECT LIST(TRIM(S.RDB$FIELD_NAME), ',') FROM (SELECT S2.RDB$FIELD_NAME FROM "
                     "RDB$INDEX_SEGMENTS S2"
                     "   WHERE S2.RDB$INDEX_NAME = I.RDB$INDEX_NAME ORDER BY S2.RDB$FIELD_POSITION) S)"
                     " FROM RDB$INDICES I WHERE COALESCE(I.RDB$SYSTEM_FLAG, 0) = 0"
                     " AND NOT EXISTS (SELECT 1 FROM RDB$RELATION_CONSTRAINTS RC WHERE RC.RDB$INDEX_NAME = "
                     "I.RDB$INDEX_NAME)")))
        out << QStringLiteral("INDEX %1 %2 (%3)").arg(r[0].toString(), r[1].toString(), r[2].toString());
    // Sorting makes the result independent of catalogue order. Duplicate lines are kept, so two
    // schema lists compared with EXPECT_EQ also differ in how many times a line appears.
    out.sort();
    return out;
}

// The schema every configuration database has after the upgrade.
const char* kExpectedSchema = R"(
CLIENTE.CLI_BAIR VARCHAR(40)
CLIENTE.CLI_CEP VARCHAR(9)
CLIENTE.CLI_CNPJ VARCHAR(18)
CLIENTE.CLI_CODCLIERP VARCHAR(6)
CLIENTE.CLI_CODCLIREP VARCHAR(6)
CLIENTE.CLI_CODI VARCHAR(6) NOT NULL
CLIENTE.CLI_CODREP VARCHAR(5)
CLIENTE.CLI_COMP VARCHAR(40)
CLIENTE.CLI_DTCA DATE
CLIENTE.CLI_ENDE VARCHAR(60)
CLIENTE.CLI_FANT VARCHAR(60)
CLIENTE.CLI_IDENVIADO VARCHAR(1)
CLIENTE.CLI_IDSTATUS VARCHAR(1)
CLIENTE.CLI_IEST VARCHAR(20)
CLIENTE.CLI_MAIL VARCHAR(100)
CLIENTE.CLI_NEND VARCHAR(10)
CLIENTE.CLI_NOMCID VARCHAR(60)
CLIENTE.CLI_NOME VARCHAR(100)
CLIENTE.CLI_NRDIAS INTEGER
CLIENTE.CLI_OBSERVACAO BLOB SUB_TYPE 1
CLIENTE.CLI_PRZMEDIO INTEGER
CLIENTE.CLI_TELE VARCHAR(20)
CLIENTE.CLI_TIPO VARCHAR(1)
CLIENTE.CLI_UF VARCHAR(2)
COLECAO.COL_COLECAO VARCHAR(4) NOT NULL
COLECAO.COL_CONFIG INTEGER NOT NULL
COLECAO.COL_DESCRICAO VARCHAR(50)
CONDICAO.COND_CODCOND INTEGER NOT NULL
CONDICAO.COND_CONF INTEGER NOT NULL
CONDICAO.COND_DESCMAX NUMERIC(9,4)
CONDICAO.COND_DESCRICAO VARCHAR(50)
CONDICAO.COND_DIAVE INTEGER
CONDICAO.COND_ENTRADA INTEGER
CONDICAO.COND_NRDIA INTEGER
CONDICAO.COND_NRPAR INTEGER
CONDICAO.COND_PRAZOINI INTEGER
CONDICAO.COND_TABELA VARCHAR(5)
CONDICAO.COND_TAXA NUMERIC(9,4)
CONFIG.CONF_ALTERACAO INTEGER
CONFIG.CONF_CODIGO INTEGER NOT NULL
CONFIG.CONF_DESCRICAO VARCHAR(60)
CONFIG.CONF_DTATEENTREGA DATE NOT NULL
CONFIG.CONF_DTCRIACAO DATE
CONFIG.CONF_DTDEENTREGA DATE NOT NULL
CONFIG.CONF_DTLIBERACAO DATE
CONFIG.CONF_DTULTALTER DATE
CONFIG.CONF_DTVALIDADE DATE
CONFIG.CONF_EMPPAT VARCHAR(4)
CONFIG.CONF_HRCRIACAO TIME
CONFIG.CONF_HRLIBERACAO TIME
CONFIG.CONF_HRULTALTER TIME
CONFIG.CONF_IDBLOQPEDDTSUP VARCHAR(1)
CONFIG.CONF_IDCLIEMAILOBR VARCHAR(1)
CONFIG.CONF_IDCONVERTE VARCHAR(1)
CONFIG.CONF_IDDIGCOLECAO VARCHAR(1)
CONFIG.CONF_IDDIGPRECO VARCHAR(1)
CONFIG.CONF_IDIMGPRODUTO VARCHAR(1)
CONFIG.CONF_IDRELESTOQUE VARCHAR(1)
CONFIG.CONF_IDTPITEM VARCHAR(1)
CONFIG.CONF_NRREFER INTEGER
CONFIG.CONF_OBSERVACAO BLOB SUB_TYPE 1 NONE
CONFIG.CONF_QTDEMAXITEM NUMERIC(10,3) DEFAULT 0.0
CONFIG.CONF_USUULTALT VARCHAR(30)
CONFIG.CONF_VLRMINIMO NUMERIC(12,2)
CONFIG.CONF_VLRMINIMOPED NUMERIC(12,2) DEFAULT 0.0
CONFIG_IMAGEM.CNFIMG_CONFIG INTEGER NOT NULL
CONFIG_IMAGEM.CNFIMG_IMAGEM BLOB SUB_TYPE 0
CONFIG_ITENS_BLOQ_EST.CIB_CODI VARCHAR(15) NOT NULL
CONFIG_ITENS_BLOQ_EST.CIB_CONFIG INTEGER NOT NULL
CONFIG_ITENS_BLOQ_EST.CIB_COR VARCHAR(6) NOT NULL
CONFIG_ITENS_BLOQ_EST.CIB_TAM VARCHAR(4) NOT NULL
CONFIG_ITENS_ESGOTADOS.CIE_CODI VARCHAR(15) NOT NULL
CONFIG_ITENS_ESGOTADOS.CIE_CONFIG INTEGER NOT NULL
CONFIG_ITENS_ESGOTADOS.CIE_COR VARCHAR(6) NOT NULL
CONFIG_ITENS_ESGOTADOS.CIE_TAM VARCHAR(4) NOT NULL
CONFIG_REPRES.CODREP VARCHAR(5) NOT NULL
CONFIG_REPRES.CONF_CODIGO INTEGER NOT NULL
CONFIG_REPRES.DTSINCRONIZACAO DATE
CONFIG_REPRES.HRSINCRONIZACAO TIME
CONTATO_CLI.CONT_CCLI VARCHAR(6) NOT NULL
CONTATO_CLI.CONT_FONE VARCHAR(20)
CONTATO_CLI.CONT_ITEM INTEGER NOT NULL
CONTATO_CLI.CONT_MAIL VARCHAR(100)
CONTATO_CLI.CONT_NASC DATE
CONTATO_CLI.CONT_NOME VARCHAR(60)
CONTATO_CLI.CONT_OBS VARCHAR(200)
CONTATO_CLI.CONT_TEXT VARCHAR(200)
CONTATO_CLI.CONT_TIPO VARCHAR(2)
COTAS.COTAS_CODREP VARCHAR(5) NOT NULL
COTAS.COTAS_CONFIG INTEGER NOT NULL
COTAS.COTAS_PRODUTO VARCHAR(15) NOT NULL
COTAS.COTAS_QTDCOTA NUMERIC(12,3)
ENTREGA_PROD.ENPR_CODIGO VARCHAR(15) NOT NULL
ENTREGA_PROD.ENPR_CONFIG INTEGER NOT NULL
ENTREGA_PROD.ENPR_DATA DATE
FAIXAS.FAIX_NRFAIXA INTEGER NOT NULL
FAIXAS.FAIX_QTDMAXIMA INTEGER
FAIXAS.FAIX_QTDMINIMA INTEGER
PARAMETROS.DSEMAILCORPO BLOB SUB_TYPE 1 NONE
PARAMETROS.DSEMAILENVIO VARCHAR(128)
PARAMETROS.DSEMAILHOST VARCHAR(128)
PARAMETROS.DSEMAILSENHA VARCHAR(20)
PARAMETROS.DSHOSTSERV VARCHAR(125)
PARAMETROS.IDEMAILAUTENTICACAO VARCHAR(1)
PARAMETROS.IDEMAILSEGURA VARCHAR(1)
PARAMETROS.IDTIPOITEM VARCHAR(1)
PARAMETROS.NMEMAILUSUARIO VARCHAR(80)
PARAMETROS.NREMAILPORTA SMALLINT
PARAMETROS.NRPORTASERV SMALLINT
PA_ITEN.PAIT_BLOQUEIA_EST VARCHAR(1)
PA_ITEN.PAIT_CODI VARCHAR(15) NOT NULL
PA_ITEN.PAIT_CONFIG INTEGER NOT NULL
PA_ITEN.PAIT_COR VARCHAR(6) NOT NULL
PA_ITEN.PAIT_DSCOR VARCHAR(40)
PA_ITEN.PAIT_FAIXA_TAM VARCHAR(4)
PA_ITEN.PAIT_GRUPO_COR VARCHAR(2)
PA_ITEN.PAIT_IDESGOTADO VARCHAR(1)
PA_ITEN.PAIT_POS_TAM INTEGER
PA_ITEN.PAIT_TAM VARCHAR(4) NOT NULL
PEDIDO.PED_CCLI VARCHAR(6)
PEDIDO.PED_CIF INTEGER
PEDIDO.PED_CODREP VARCHAR(5) NOT NULL
PEDIDO.PED_CONFIG INTEGER
PEDIDO.PED_CONP VARCHAR(36)
PEDIDO.PED_DTCA DATE
PEDIDO.PED_DTEM DATE
PEDIDO.PED_DTEN DATE
PEDIDO.PED_DTENVIOERP DATE
PEDIDO.PED_DTFAT DATE
PEDIDO.PED_DTSINCRONIZACAO DATE
PEDIDO.PED_HRSINCRONIZACAO TIME
PEDIDO.PED_IDEXCLUIDO VARCHAR(1)
PEDIDO.PED_MD5 VARCHAR(32)
PEDIDO.PED_NRLOTE INTEGER
PEDIDO.PED_NRLOTEERP INTEGER
PEDIDO.PED_NRPEDERP VARCHAR(10)
PEDIDO.PED_NUME VARCHAR(5) NOT NULL
PEDIDO.PED_OBSE VARCHAR(250)
PEDIDO.PED_PDESC NUMERIC(9,4)
PEDIDO.PED_TABPRE VARCHAR(5)
PEDIDO.PED_TABPRZ VARCHAR(4)
PED_ITEN.PEDIT_CODI VARCHAR(15)
PED_ITEN.PEDIT_CODREP VARCHAR(5) NOT NULL
PED_ITEN.PEDIT_COR VARCHAR(6)
PED_ITEN.PEDIT_DT_ENTREGA DATE
PED_ITEN.PEDIT_ITEM INTEGER NOT NULL
PED_ITEN.PEDIT_NUME VARCHAR(5) NOT NULL
PED_ITEN.PEDIT_PREC NUMERIC(13,5)
PED_ITEN.PEDIT_PREC_ORI NUMERIC(13,5)
PED_ITEN.PEDIT_QTDE NUMERIC(12,3)
PED_ITEN.PEDIT_TAM VARCHAR(4)
PED_ITEN.PEDIT_TIPO VARCHAR(1)
PRODUTO.PROD_CODI VARCHAR(15) NOT NULL
PRODUTO.PROD_COLECAO VARCHAR(4)
PRODUTO.PROD_CONF INTEGER NOT NULL
PRODUTO.PROD_DESC VARCHAR(60)
PRODUTO.PROD_DESCGRUPO VARCHAR(50)
PRODUTO.PROD_DESCLINHA VARCHAR(50)
PRODUTO.PROD_DESCMARCA VARCHAR(50)
PRODUTO.PROD_DT_ENTREGA DATE
PRODUTO.PROD_GRUPO VARCHAR(3)
PRODUTO.PROD_LINHA VARCHAR(5)
PRODUTO.PROD_MARCA VARCHAR(4)
PRODUTO.PROD_PESO NUMERIC(15,4)
PRODUTO.PROD_UNID VARCHAR(3)
PRODUTO_ORDEM.COD_CONFIG INTEGER NOT NULL
PRODUTO_ORDEM.COD_PAITEM VARCHAR(15) NONE NOT NULL
PRODUTO_ORDEM.COR VARCHAR(6) NONE NOT NULL
PRODUTO_ORDEM.ORDEM INTEGER NOT NULL
PRODUTO_ORDEM.TAM VARCHAR(4) NONE NOT NULL
RELATORIO.ATIVO VARCHAR(1)
RELATORIO.ARQUIVO VARCHAR(20)
RELATORIO.CODIGO VARCHAR(4) NOT NULL
RELATORIO.CODIGOSQL BLOB SUB_TYPE 1
RELATORIO.CODIGOSQL2 BLOB SUB_TYPE 1
RELATORIO.DESCRICAO VARCHAR(100)
RELATORIO.NOME VARCHAR(50)
REL_PARAM.ACESSO VARCHAR(1)
REL_PARAM.CAMPO VARCHAR(30)
REL_PARAM.CHAVE VARCHAR(1)
REL_PARAM.COD_CAMPO VARCHAR(2) NOT NULL
REL_PARAM.COD_REL VARCHAR(4) NOT NULL
REL_PARAM.CPO_COD VARCHAR(15)
REL_PARAM.CPO_DESC VARCHAR(15)
REL_PARAM.EDIT VARCHAR(15)
REL_PARAM.LABEL VARCHAR(30)
REL_PARAM.MULTI VARCHAR(1)
REL_PARAM.REQUERIDO VARCHAR(1)
REL_PARAM.TAB_BUSCA VARCHAR(15)
REL_PARAM.TIPO INTEGER
REL_PARAM_OP.CAMPO VARCHAR(15)
REL_PARAM_OP.CODIGO VARCHAR(2)
REL_PARAM_OP.COD_REL VARCHAR(4)
REL_PARAM_OP.COP_OP VARCHAR(2)
REL_PARAM_OP.DESC_OP VARCHAR(15)
REPRESEN.CODREP VARCHAR(5) NOT NULL
REPRESEN.DSEMAIL VARCHAR(128)
REPRESEN.DSSENHA VARCHAR(12)
REPRESEN.IDATIVO VARCHAR(1)
REPRESEN.IDINSTALACAO VARCHAR(1)
REPRESEN.NMREPRESENTANTE VARCHAR(80)
REPRESEN.NMUSUARIO VARCHAR(30)
REPRESEN.VERSAO_REP VARCHAR(10)
TABPRECO.TABP_CONFIG INTEGER NOT NULL
TABPRECO.TABP_DESCRICAO VARCHAR(60)
TABPRECO.TABP_REGIAO VARCHAR(5) NOT NULL
TABPRECO.TABP_VLRMINIMO NUMERIC(12,2) DEFAULT 0.0
TABPRE_PRODUTO.PREC_CONFIG INTEGER NOT NULL
TABPRE_PRODUTO.PREC_FAIXA INTEGER NOT NULL
TABPRE_PRODUTO.PREC_FAIXA_TAM VARCHAR(4) NOT NULL
TABPRE_PRODUTO.PREC_GRUPO_COR VARCHAR(2) NOT NULL
TABPRE_PRODUTO.PREC_PRECO NUMERIC(12,2)
TABPRE_PRODUTO.PREC_PRECO_ORI NUMERIC(12,2)
TABPRE_PRODUTO.PREC_PRODUTO VARCHAR(15) NOT NULL
TABPRE_PRODUTO.PREC_QTDMAXIMA INTEGER
TABPRE_PRODUTO.PREC_QTDMINIMA INTEGER
TABPRE_PRODUTO.PREC_TABELA VARCHAR(5) NOT NULL
TABPRZ.TABP_CONFIG INTEGER NOT NULL
TABPRZ.TABP_DESCRICAO VARCHAR(60)
TABPRZ.TABP_PRAZO VARCHAR(4) NOT NULL
KEY CLIENTE PK_CLIENTE PRIMARY KEY PK_CLIENTE (CLI_CODI)
KEY COLECAO PK_COLECAO PRIMARY KEY PK_COLECAO (COL_CONFIG,COL_COLECAO)
KEY CONDICAO PK_CONDICAO PRIMARY KEY PK_CONDICAO (COND_CONF,COND_CODCOND)
KEY CONFIG PK_CONFIG PRIMARY KEY PK_CONFIG (CONF_CODIGO)
KEY CONFIG_IMAGEM FK_CONFIG_IMAGEM_1 FOREIGN KEY FK_CONFIG_IMAGEM_1 (CNFIMG_CONFIG) -> PK_CONFIG
KEY CONFIG_IMAGEM PK_CONFIG_IMAGEM PRIMARY KEY PK_CONFIG_IMAGEM (CNFIMG_CONFIG)
KEY CONFIG_ITENS_BLOQ_EST FK_CONFIG_ITENS_BLOQ_EST FOREIGN KEY FK_CONFIG_ITENS_BLOQ_EST (CIB_CONFIG) -> PK_CONFIG
KEY CONFIG_ITENS_BLOQ_EST PK_CONFIG_ITENS_BLOQ_EST PRIMARY KEY PK_CONFIG_ITENS_BLOQ_EST (CIB_CONFIG,CIB_CODI,CIB_COR,CIB_TAM)
KEY CONFIG_ITENS_ESGOTADOS PK_CONFIG_ITENS_ESGOTADOS PRIMARY KEY PK_CONFIG_ITENS_ESGOTADOS (CIE_CONFIG,CIE_CODI,CIE_COR,CIE_TAM)
KEY CONFIG_REPRES PK_CONFIG_REPRES PRIMARY KEY PK_CONFIG_REPRES (CONF_CODIGO,CODREP)
KEY CONTATO_CLI PK_CONTATO_CLI PRIMARY KEY PK_CONTATO_CLI (CONT_CCLI,CONT_ITEM)
KEY COTAS PK_COTAS PRIMARY KEY PK_COTAS (COTAS_CONFIG,COTAS_CODREP,COTAS_PRODUTO)
KEY ENTREGA_PROD FK_ENTREGA_PROD FOREIGN KEY FK_ENTREGA_PROD (ENPR_CONFIG) -> PK_CONFIG
KEY ENTREGA_PROD PK_ENTREGA_PROD PRIMARY KEY PK_ENTREGA_PROD (ENPR_CONFIG,ENPR_CODIGO)
KEY FAIXAS PK_FAIXAS PRIMARY KEY PK_FAIXAS (FAIX_NRFAIXA)
KEY PA_ITEN PK_PA_ITEN PRIMARY KEY IDX_PA_ITEN (PAIT_CONFIG,PAIT_CODI,PAIT_COR,PAIT_TAM)
KEY PRODUTO_ORDEM PRODUTO_ORDEM_PK PRIMARY KEY PRODUTO_ORDEM_PK (COD_CONFIG,COD_PAITEM,COR,TAM,ORDEM)
KEY RELATORIO INTEG_* PRIMARY KEY RDB$PRIMARY* (CODIGO)
KEY REL_PARAM INTEG_* PRIMARY KEY RDB$PRIMARY* (COD_REL,COD_CAMPO)
KEY REPRESEN PK_REPRESEN PRIMARY KEY PK_REPRESEN (CODREP)
KEY TABPRECO PK_TABPRECO PRIMARY KEY PK_TABPRECO (TABP_CONFIG,TABP_REGIAO)
KEY TABPRE_PRODUTO PK_TABPRE_PRODUTO PRIMARY KEY IDX_TABPRE_PRODUTO (PREC_CONFIG,PREC_PRODUTO,PREC_TABELA,PREC_FAIXA_TAM,PREC_FAIXA,PREC_GRUPO_COR)
KEY TABPRZ PK_TABPRZ PRIMARY KEY IDX_TABPRZ (TABP_CONFIG,TABP_PRAZO)
INDEX PA_ITEN PA_ITEN_IDX_PAIT_CODI (PAIT_CODI)
INDEX PA_ITEN PA_ITEN_IDX_PAIT_COR (PAIT_COR)
INDEX PA_ITEN PA_ITEN_IDX_PAIT_TAM (PAIT_TAM)
INDEX PEDIDO IDX_PEDIDO_A (PED_NUME)
INDEX PEDIDO IDX_PEDIDO_B (PED_CODREP)
INDEX PEDIDO IDX_PEDIDO_C (PED_DTEM)
INDEX PEDIDO IDX_PEDIDO_D (PED_DTCA)
INDEX PEDIDO IDX_PEDIDO_REP_NUME (PED_CODREP,PED_NUME)
INDEX PED_ITEN IDX_PED_ITEN_A (PEDIT_NUME)
INDEX PED_ITEN IDX_PED_ITEN_B (PEDIT_CODI)
INDEX PED_ITEN IDX_PED_ITEN_REP_NUME (PEDIT_CODREP,PEDIT_NUME)
INDEX PARAMETROS IDX_PARAMETROS_UNICA ()
INDEX PRODUTO IDX_PRODUTO_A (PROD_COLECAO)
INDEX PRODUTO PRODUTO_IDX_PROD_CODI (PROD_CODI)
INDEX PRODUTO PRODUTO_IDX_PROD_CONF (PROD_CONF)
INDEX PRODUTO_ORDEM IDX_PRODUTO_ORDEM_A_VARIOS (COD_PAITEM,COR,TAM,ORDEM)
)";

// Splitting with SkipEmptyParts drops the blank lines that the raw literal's leading and trailing
// newlines would produce. Sorting matches describeSchema, so the two lists can be compared
// directly.
QStringList expectedSchema()
{
    QStringList l = QString::fromUtf8(kExpectedSchema).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    l.sort();
    return l;
}

// Lines only in a or only in b, for readable failures.
QString schemaDiff(const QStringList& actual, const QStringList& expected)
{
    // Membership is tested with contains, so order does not matter. The result is empty exactly
    // when each list holds every line of the other; differences in how many times a line appears
    // are not reported.
    QString out;
    for (const QString& l : actual)
        if (!expected.contains(l)) out += QStringLiteral("  unexpected: ") + l + QLatin1Char('\n');
    for (const QString& l : expected)
        if (!actual.contains(l)) out += QStringLiteral("  missing:    ") + l + QLatin1Char('\n');
    return out;
}

// The do/while(0) wrapper makes the macro a single statement. On failure it prints the unexpected
// and missing lines instead of two whole lists.
#define EXPECT_SCHEMA_IS_CURRENT(conn)                                                                       \
    do {                                                                                                     \
        const QStringList actual_ = describeSchema(conn);                                                    \
        const QString diff_ = schemaDiff(actual_, expectedSchema());                                         \
        EXPECT_TRUE(diff_.isEmpty()) << qPrintable(diff_);                                                   \
    } while (0)

// User tables only, without views, the same filter as describeSchema's column pass.
int tableCount(sql::Connection& c)
{
    return rows(c, QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
                                  "AND RDB$VIEW_BLR IS NULL"))[0][0]
        .toInt();
}

// Shared setup for the upgrade tests. SetUp installs static hooks that capture this fixture, and
// TearDown must clear them, otherwise a later test would call into a destroyed fixture.
class Upgrade : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The data module's messages go to ui, which records them instead of showing them.
        SetDMUserInterface(&ui);
        // Every query error the data module logs is appended to sqlLog.
        TVZQueryHooks::logError = [this](const QString& line, TVZDatabase*) { sqlLog << line; };
        // Each script's text is recorded before the upgrade runs it, which is how the tests tell
        // what a start executed.
        TAtualizaBaseHooks::antesDeExecutar = [this](const QString& s) { executed << s; };
    }
    void TearDown() override
    {
        // The data module is destroyed while the hooks and the user interface still point at this
        // fixture, and only then are they cleared.
        dm.reset();
        TAtualizaBaseHooks::antesDeExecutar = nullptr;
        TAtualizaBaseHooks::antesDeLerCatalogo = nullptr;
        TAtualizaBaseHooks::grupoDesfeito = nullptr;
        // 0 restores the normal grouping; the group tests set 1 for one script per commit or 3 for
        // groups of at most three.
        TAtualizaBaseHooks::scriptsPorCommit = 0;
        TVZQueryHooks::logError = nullptr;
        SetDMUserInterface(nullptr);
    }

    static void configure(TVZDatabase& db, const QString& path)
    {
        vztest::configure(db, vztest::embeddedParams(path));
    }

    // A data module connected to the configuration file (and the ERP file when given).
    void open(const QString& config, const QString& erp = {})
    {
        // Assigning a new module destroys the previous one, if any.
        dm = std::make_unique<TDMConfig>();
        configure(dm->VZDtConfig, config);
        dm->VZDtConfig.setConnected(true);
        // With an empty ERP path the ERP database is left unconnected, which the back-fill test
        // relies on.
        if (!erp.isEmpty()) {
            configure(dm->VZDtERP, erp);
            dm->VZDtERP.setConnected(true);
        }
    }

    // One program start: connect, upgrade, disconnect. Returns the messages it showed.
    QStringList start(const QString& config, const QString& erp)
    {
        // Both recorders are cleared first, so the return value and executed describe this start
        // alone.
        ui.messages.clear();
        executed.clear();
        open(config, erp);
        dm->AtualizaBaseConfig();
        // Destroying the module after the upgrade ends its attachment, so the next start or
        // inspection begins from a closed file.
        dm.reset();
        return ui.messages;
    }

    // Records the messages the data module shows.
    RecordingUserInterface ui;
    // The scripts of the latest start, filled by the antesDeExecutar hook.
    QStringList executed;
    // The query errors logged during the test.
    QStringList sqlLog;
    // The data module of the current start. It is empty between starts.
    std::unique_ptr<TDMConfig> dm;
};

TEST_F(Upgrade, OldPopulatedBaseBecomesTheCurrentSchemaWithItsData)
{
    const QString config = createConfigDb();
    const QString erp = createErpDb();
    {
        // The base's price key carries a name given by the server, not the historical INTEG_92.
        auto c = connectFb(config);
        // Before the upgrade: exactly one primary key on TABPRE_PRODUTO, with a server-generated
        // INTEG_ name.
        const QStringList pk = column(
            *c, QStringLiteral(
                    "SELECT TRIM(RDB$CONSTRAINT_NAME) FROM RDB$RELATION_CONSTRAINTS "
                    "WHERE RDB$RELATION_NAME = 'TABPRE_PRODUTO' AND RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'"));
        ASSERT_EQ(pk.size(), 1);
        EXPECT_TRUE(pk[0].startsWith(QStringLiteral("INTEG_")));
        EXPECT_NE(pk[0], QStringLiteral("INTEG_92"));
    }

    // A full upgrade of the populated old base shows no message and runs more than 60 scripts.
    EXPECT_EQ(start(config, erp), QStringList());
    EXPECT_GT(executed.size(), 60);

    auto c = connectFb(config);
    // 25 is the number of tables named in kExpectedSchema.
    EXPECT_EQ(tableCount(*c), 25);
    EXPECT_SCHEMA_IS_CURRENT(*c);

    // Configurations: delivery period, item type and flags on the rows that existed.
    EXPECT_EQ(
        column(*c, QStringLiteral(
                       "SELECT CONF_CODIGO || ' ' || CONF_DTDEENTREGA || ' ' || CONF_DTATEENTREGA || ' ' || "
                       "CONF_IDTPITEM"
                       " || CONF_IDCONVERTE || CONF_IDDIGPRECO || CONF_IDCLIEMAILOBR || CONF_IDRELESTOQUE"
                       " || CONF_IDIMGPRODUTO || CONF_IDDIGCOLECAO FROM CONFIG ORDER BY CONF_CODIGO")),
        QStringList({"1 2000-01-01 2050-12-31 PNNNNNN", "2 2000-01-01 2050-12-31 PNNNNNN"}));
    // Each TABPRECO row gets the 0.00 default for its minimum value.
    EXPECT_EQ(column(*c, QStringLiteral("SELECT TABP_VLRMINIMO || '' FROM TABPRECO")),
              QStringList({"0.00", "0.00"}));
    // CHAR_LENGTH and OCTET_LENGTH are both 19, so each character of the accented name takes one
    // byte.
    EXPECT_EQ(column(*c, QStringLiteral("SELECT CLI_CODI || ' ' || CLI_PRZMEDIO || ' ' || CLI_NOME || ' ' || "
                                        "CHAR_LENGTH(CLI_NOME) || ' '"
                                        " || OCTET_LENGTH(CLI_NOME) FROM CLIENTE")),
              QStringList({QStringLiteral("00012 0 Confecções São João 19 19")}));
    // Prices: size band and colour group "UU", the ERP price copied.
    EXPECT_EQ(
        column(*c,
               QStringLiteral(
                   "SELECT PREC_CONFIG || PREC_PRODUTO || ' ' || PREC_FAIXA || ' ' || PREC_FAIXA_TAM || ' '"
                   " || PREC_GRUPO_COR || ' ' || PREC_PRECO_ORI || ' ' || PREC_PRECO FROM TABPRE_PRODUTO"
                   " ORDER BY 1")),
        QStringList({"1P1 1 UU UU 12.50 12.50", "1P1 2 UU UU 11.75 11.75", "2P2 1 UU UU 20.00 20.00"}));
    // The original item price keeps all five decimals of NUMERIC(13,5).
    EXPECT_EQ(column(*c, QStringLiteral("SELECT PEDIT_PREC_ORI || '' FROM PED_ITEN")),
              QStringList({"12.34567"}));
    // Duplicates that differed only in the dropped columns: one row each is left.
    EXPECT_EQ(column(*c, QStringLiteral("SELECT PAIT_CONFIG || PAIT_CODI || PAIT_COR || PAIT_TAM || ' ' || "
                                        "COALESCE(PAIT_POS_TAM, '-')"
                                        " FROM PA_ITEN ORDER BY 1")),
              QStringList({"1P1AZM 2", "1P1AZP 1", "1P1AZU -", "1P1VMG 3", "2P1AZP 1", "2P2AZXX -",
                           "2P3AZP -", "2P4AZP -"}));
    // The sold-out items table ends with exactly these two rows.
    EXPECT_EQ(column(*c, QStringLiteral("SELECT CIE_CONFIG || CIE_CODI || CIE_COR || CIE_TAM FROM "
                                        "CONFIG_ITENS_ESGOTADOS ORDER BY 1")),
              QStringList({"1P1AZM", "1P1VMG"}));
    // The upgrade leaves PARAMETROS without rows.
    EXPECT_EQ(column(*c, QStringLiteral("SELECT COUNT(*) FROM PARAMETROS")), QStringList({"0"}));
    // The generator still numbers new configurations.
    rows(*c, QStringLiteral("INSERT INTO CONFIG (CONF_DESCRICAO, CONF_DTDEENTREGA, CONF_DTATEENTREGA) VALUES "
                            "('Nova', CURRENT_DATE, CURRENT_DATE)"));
    // The INSERT gave no CONF_CODIGO, and after configurations 1 and 2 the new row got 3.
    EXPECT_EQ(column(*c, QStringLiteral("SELECT MAX(CONF_CODIGO) FROM CONFIG")), QStringList({"3"}));
}

TEST_F(Upgrade, SecondStartExecutesNothingAndShowsNothing)
{
    const QString config = createConfigDb();
    const QString erp = createErpDb();
    ASSERT_EQ(start(config, erp), QStringList());

    // Connect without upgrading, so the module's attachment exists before its counters are read.
    open(config, erp);
    // The database's own counters of the upgrade's attachment, read from another attachment.
    auto watcher = connectFb(config);
    // CURRENT_CONNECTION, queried through the data module's own database, gives the id of the
    // attachment the upgrade will use.
    TVZQuery id;
    id.setDatabase(&dm->VZDtConfig);
    id.sql().add(QStringLiteral("SELECT CURRENT_CONNECTION AS ID FROM RDB$DATABASE"));
    id.Open();
    const QString att = id.fieldByName(QStringLiteral("ID"))->asString();
    id.close();
    // The insert, update and delete counts of that one attachment, read from the monitoring
    // tables.
    const QString counters =
        QStringLiteral(
            "SELECT R.MON$RECORD_INSERTS || ' ' || R.MON$RECORD_UPDATES || ' ' || R.MON$RECORD_DELETES"
            " FROM MON$ATTACHMENTS A JOIN MON$RECORD_STATS R ON R.MON$STAT_ID = A.MON$STAT_ID WHERE "
            "A.MON$ATTACHMENT_ID = ") +
        att;
    // Each reading happens in a fresh transaction (rows() commits), so before and after are
    // separate snapshots.
    const QStringList before = column(*watcher, counters);
    const QStringList schemaBefore = describeSchema(*watcher);

    ui.messages.clear();
    executed.clear();
    dm->AtualizaBaseConfig();

    EXPECT_EQ(ui.messages, QStringList());
    EXPECT_EQ(executed, QStringList());
    // Exactly one row means the attachment was found, so the equality below does not compare two
    // empty lists.
    ASSERT_EQ(before.size(), 1);
    EXPECT_EQ(column(*watcher, counters), before);
    EXPECT_EQ(describeSchema(*watcher), schemaBefore);

    // The counters do see a change made through the same attachment.
    TVZQuery ddl;
    ddl.setDatabase(&dm->VZDtConfig);
    ddl.sql().add(QStringLiteral("CREATE INDEX IDX_TESTE ON FAIXAS (FAIX_QTDMINIMA)"));
    ddl.ExecSQL();
    dm->VZTransactionConfig.Commit();
    EXPECT_NE(column(*watcher, counters), before);
}

TEST_F(Upgrade, FailingScriptIsReportedLaterStepsRunAndNextStartRetriesIt)
{
    // A view on a column the upgrade drops makes the server refuse that drop (at commit).
    const QString config = createConfigDb(
        QStringLiteral("CREATE VIEW V_QTDE AS SELECT PAIT_CODI, PAIT_QTDE FROM PA_ITEN; COMMIT;"));
    const QString erp = createErpDb();

    // The first start shows exactly one message, for the one failing script.
    const QStringList first = start(config, erp);
    ASSERT_EQ(first.size(), 1) << qPrintable(first.join("\n"));
    // The failing script is found by its start among the executed scripts and must have run
    // exactly once.
    const QStringList drops = executed.filter(QRegularExpression("^ALTER TABLE PA_ITEN DROP PAIT_DEPO"));
    ASSERT_EQ(drops.size(), 1) << qPrintable(executed.join("\n"));
    const QString failed = drops[0];
    // The message is the prefix and the server's own text for that statement.
    QString serverText;
    {
        // The same statement is replayed on a separate connection to get the server's own error
        // text. The commit is what raises the error, and the rollback leaves the file unchanged.
        TVZDatabase db;
        configure(db, config);
        db.setConnected(true);
        TVZQuery q;
        q.setDatabase(&db);
        q.sql().add(failed);
        try {
            q.ExecSQL();
            db.commitRetaining();
        } catch (const Exception& e) {
            serverText = e.message();
            db.rollbackRetaining();
        }
    }
    // An empty text would mean the replayed statement succeeded, and the comparison below would
    // then prove nothing.
    ASSERT_FALSE(serverText.isEmpty());
    EXPECT_EQ(first[0], kPrefixo + serverText);
    EXPECT_TRUE(serverText.contains(QStringLiteral("PAIT_QTDE"))) << qPrintable(serverText);

    {
        auto c = connectFb(config);
        const QStringList schema = describeSchema(*c);
        // The step stopped at the drop: its key is gone, its later scripts did not run ...
        EXPECT_TRUE(schema.contains("PA_ITEN.PAIT_QTDE NUMERIC(15,3)"));
        // No KEY line is left at all for PA_ITEN.
        EXPECT_FALSE(schema.filter(QRegularExpression("^KEY PA_ITEN ")).size());
        EXPECT_FALSE(schema.contains("TABPRE_PRODUTO.PREC_PRECO_ORI NUMERIC(12,2)"));
        // ... and the later steps did.
        EXPECT_TRUE(schema.contains("TABPRE_PRODUTO.PREC_GRUPO_COR VARCHAR(2) NOT NULL"));
        EXPECT_TRUE(schema.contains("RELATORIO.CODIGO VARCHAR(4) NOT NULL"));
        // The item type was still filled with "P" on both configurations by a later step.
        EXPECT_EQ(column(*c, QStringLiteral("SELECT COUNT(*) FROM CONFIG WHERE CONF_IDTPITEM = 'P'")),
                  QStringList({"2"}));
    }

    // Next start, view still there: the same script is tried again and fails the same way.
    EXPECT_EQ(start(config, erp), QStringList({kPrefixo + serverText}));
    // The retry runs only two scripts: the PA_ITEN duplicate removal, then the same drop. The
    // scripts of the step that had already succeeded are not run again.
    EXPECT_EQ(executed, QStringList({ScriptRemoveDuplicadosPaIten(), failed}));

    // Once the obstacle is gone, the following start finishes the step.
    {
        auto c = connectFb(config);
        // Dropping the view removes what blocked the column drop.
        sql::runScript(*c, QStringLiteral("DROP VIEW V_QTDE; COMMIT;"));
    }
    EXPECT_EQ(start(config, erp), QStringList());
    auto c = connectFb(config);
    EXPECT_SCHEMA_IS_CURRENT(*c);
    // The original prices are now filled, by the part of the step that had not run before.
    EXPECT_EQ(column(*c, QStringLiteral("SELECT PREC_PRECO_ORI || '' FROM TABPRE_PRODUTO ORDER BY 1")),
              QStringList({"11.75", "12.50", "20.00"}));
    // PA_ITEN holds 8 rows, as after an upgrade with no failure.
    EXPECT_EQ(column(*c, QStringLiteral("SELECT COUNT(*) FROM PA_ITEN")), QStringList({"8"}));

    // The fourth start finds nothing left to do.
    EXPECT_EQ(start(config, erp), QStringList());
    EXPECT_EQ(executed, QStringList());
}

// Databases that are not the plain old base: each ends with the current schema, no message.
struct Variant {
    const char* name;
    const char* beforeUpgrade;
};
// Google Test prints the parameter by its name in failure output instead of as raw bytes.
void PrintTo(const Variant& v, std::ostream* os)
{
    *os << v.name;
}

// Runs the Upgrade fixture once for each Variant listed below.
class UpgradeVariants : public Upgrade, public ::testing::WithParamInterface<Variant> {};

TEST_P(UpgradeVariants, EndsWithTheCurrentSchemaAndNoMessage)
{
    const QString config = createConfigDb(QString::fromUtf8(GetParam().beforeUpgrade));
    const QString erp = createErpDb();
    // A single start brings the variant to the current schema without any message, and a second
    // start executes nothing.
    EXPECT_EQ(start(config, erp), QStringList());
    auto c = connectFb(config);
    EXPECT_SCHEMA_IS_CURRENT(*c);
    EXPECT_EQ(start(config, erp), QStringList());
    EXPECT_EQ(executed, QStringList());
}

// The name generator gives each instance a readable test name taken from Variant::name.
INSTANTIATE_TEST_SUITE_P(
    Bases, UpgradeVariants,
    ::testing::Values(
        // A column that a step adds together with others is already there: the others are still
        // added.
        Variant{"ItemTypeColumnAlreadyThere", "ALTER TABLE CONFIG ADD CONF_IDTPITEM VARCHAR(1); COMMIT;"},
        // A database from between versions: 2-character size band, key with it already rebuilt.
        Variant{"NarrowSizeBand", "ALTER TABLE TABPRE_PRODUTO ADD PREC_FAIXA_TAM VARCHAR(2); COMMIT;"
                                  "UPDATE TABPRE_PRODUTO SET PREC_FAIXA_TAM = 'UU'; COMMIT;"
                                  "ALTER TABLE TABPRE_PRODUTO ALTER PREC_FAIXA_TAM SET NOT NULL; COMMIT;"
                                  "ALTER TABLE PA_ITEN ADD PAIT_FAIXA_TAM VARCHAR(2); COMMIT;"},
        // Widths are characters: a 5-character multi-byte column is still widened to 6.
        Variant{"MultiByteClientCode",
                "ALTER TABLE PEDIDO ALTER PED_CCLI TYPE VARCHAR(5) CHARACTER SET UTF8; COMMIT;"},
        // The item grid's old key carries another name.
        Variant{"ItemGridKeyWithOtherName",
                "ALTER TABLE PA_ITEN DROP CONSTRAINT PK_PA_ITEN; COMMIT;"
                "ALTER TABLE PA_ITEN ADD CONSTRAINT CHAVE_ANTIGA PRIMARY KEY (PAIT_CONFIG, PAIT_CODI, "
                "PAIT_COR, PAIT_TAM, PAIT_DEPO, PAIT_LOTE); COMMIT;"},
        // Configuration without rows.
        Variant{"Empty", "DELETE FROM PA_ITEN; DELETE FROM CONFIG_ITENS_ESGOTADOS; DELETE FROM "
                         "TABPRE_PRODUTO; DELETE FROM CONFIG; COMMIT;"}),
    [](const ::testing::TestParamInfo<Variant>& info) { return std::string(info.param.name); });

TEST_F(Upgrade, OrderIndexesTakeRepeatedRowsAndLeaveASameNamedIndexAlone)
{
    // Orders and items may repeat; an index of the same name on other columns is someone's own.
    const QString config = createConfigDb(QStringLiteral(
        "INSERT INTO PEDIDO SELECT * FROM PEDIDO; INSERT INTO PED_ITEN SELECT * FROM PED_ITEN; COMMIT;"
        "CREATE INDEX IDX_PED_ITEN_REP_NUME ON PED_ITEN (PEDIT_CODI); COMMIT;"));
    EXPECT_EQ(start(config, createErpDb()), QStringList());
    // IDX_PEDIDO_REP_NUME is created by exactly one script in ScriptCriaIndice's form. No script
    // touches IDX_PED_ITEN_REP_NUME, because an index with that name already exists on other
    // columns.
    EXPECT_EQ(executed.filter(QStringLiteral("IDX_PEDIDO_REP_NUME")),
              QStringList({ScriptCriaIndice("IDX_PEDIDO_REP_NUME", "PEDIDO", "PED_CODREP, PED_NUME")}));
    EXPECT_EQ(executed.filter(QStringLiteral("IDX_PED_ITEN_REP_NUME")), QStringList());
    {
        auto c = connectFb(config);
        const QStringList schema = describeSchema(*c);
        EXPECT_TRUE(schema.contains("INDEX PEDIDO IDX_PEDIDO_REP_NUME (PED_CODREP,PED_NUME)"));
        // The pre-existing index keeps its own column, PEDIT_CODI.
        EXPECT_TRUE(schema.contains("INDEX PED_ITEN IDX_PED_ITEN_REP_NUME (PEDIT_CODI)"));
        // Both doubled rows remain in each table, so the index built over them accepts repeated
        // keys.
        EXPECT_EQ(column(*c, QStringLiteral("SELECT COUNT(*) FROM PEDIDO")), QStringList({"2"}));
        EXPECT_EQ(column(*c, QStringLiteral("SELECT COUNT(*) FROM PED_ITEN")), QStringList({"2"}));
    }
    EXPECT_EQ(start(config, createErpDb()), QStringList());
    EXPECT_EQ(executed, QStringList());
}

// The parameters' table holds one row: rows repeated by earlier saves leave, the one the screens read
// stays, and a second row is refused from then on.
TEST_F(Upgrade, RepeatedParameterRowsLeaveTheFirstAndASecondIsRefused)
{
    // ScriptCriaParametros creates the table, then two rows are inserted: the first one and a
    // repeat.
    const QString config =
        createConfigDb(ScriptCriaParametros() +
                       QStringLiteral("COMMIT; INSERT INTO PARAMETROS (DSHOSTSERV) VALUES ('primeiro'); "
                                      "INSERT INTO PARAMETROS (DSHOSTSERV) VALUES ('segundo'); COMMIT;"));
    EXPECT_EQ(start(config, createErpDb()), QStringList());
    {
        auto c = connectFb(config);
        // Only the first row remains.
        EXPECT_EQ(column(*c, QStringLiteral("SELECT DSHOSTSERV FROM PARAMETROS")), QStringList({"primeiro"}));
        // After the upgrade a further row is refused by the server.
        EXPECT_THROW(
            c->executeImmediate(QStringLiteral("INSERT INTO PARAMETROS (DSHOSTSERV) VALUES ('terceiro')")),
            vz::Exception);
        // Ends the transaction of the failed insert.
        c->rollback();
    }
    EXPECT_EQ(start(config, createErpDb()), QStringList());
    EXPECT_EQ(executed, QStringList());
}

// Schema scripts committed in groups and the same scripts each committed by itself give the same
// database and the same messages, also when a script fails while it runs (a view already holds the
// name of a new table) or only at its commit (a key over duplicate rows, an index whose key is too
// long); a second start retries the failed script, and once the obstacle is gone a third finishes.
struct Obstacle {
    // Used as the instance's test name and in failure output.
    const char* name;
    // Statements that place the obstacle in the old base before it is upgraded.
    const char* beforeUpgrade;
    const char* removal;   // script that takes the obstacle away
    bool groupRolledBack;  // the grouped run has to run a group again one script per commit
    const char* keptLine;  // schema line made by a script that ran before the failing one
    const char* laterLine; // schema line made by a later step
};
void PrintTo(const Obstacle& o, std::ostream* os)
{
    *os << o.name;
}

// Runs the same upgrade with different numbers of scripts per commit and compares the resulting
// databases.
class UpgradeGroups : public Upgrade, public ::testing::WithParamInterface<Obstacle> {
protected:
    // One start with the given scripts per commit: its messages, and the schema and rows after it.
    struct Result {
        // The messages shown by the start.
        QStringList messages;
        // The sorted schema lines read after the start.
        QStringList schema;
        // The data snapshots, or a query's error text.
        QStringList rows;
        // The number of times the grouped run rolled back a group, counted through the
        // grupoDesfeito hook.
        int groupsRolledBack = 0;
    };
    // The hook captures the local r by reference, so both static settings are reset before r is
    // returned. Later starts in the same test then run with the default grouping and no counter.
    Result startWith(int scriptsPerCommit, const QString& config, const QString& erp)
    {
        Result r;
        TAtualizaBaseHooks::scriptsPorCommit = scriptsPerCommit;
        TAtualizaBaseHooks::grupoDesfeito = [&r] { ++r.groupsRolledBack; };
        r.messages = start(config, erp);
        TAtualizaBaseHooks::grupoDesfeito = nullptr;
        TAtualizaBaseHooks::scriptsPorCommit = 0;
        auto c = connectFb(config);
        r.schema = describeSchema(*c);
        // Four data snapshots: configurations, prices, item grid with size positions, and clients.
        for (const char* sql :
             {"SELECT CONF_CODIGO || ' ' || CONF_DTDEENTREGA || ' ' || CONF_DTATEENTREGA || ' ' || "
              "CONF_IDTPITEM || CONF_IDCONVERTE || CONF_IDDIGPRECO || CONF_IDCLIEMAILOBR || "
              "CONF_IDRELESTOQUE || CONF_IDIMGPRODUTO || CONF_IDDIGCOLECAO FROM CONFIG ORDER BY 1",
              "SELECT PREC_CONFIG || PREC_PRODUTO || ' ' || PREC_FAIXA || ' ' || PREC_FAIXA_TAM || ' ' || "
              "PREC_GRUPO_COR || ' ' || PREC_PRECO_ORI FROM TABPRE_PRODUTO ORDER BY 1",
              "SELECT PAIT_CONFIG || PAIT_CODI || PAIT_COR || PAIT_TAM || ' ' || COALESCE(PAIT_POS_TAM, '-') "
              "FROM PA_ITEN ORDER BY 1",
              "SELECT CLI_CODI || ' ' || CLI_PRZMEDIO FROM CLIENTE ORDER BY 1"}) {
            // A caught error keeps its place in the list, so two runs that fail the same way still
            // compare equal.
            try {
                r.rows << column(*c, QString::fromLatin1(sql));
            } catch (const Exception& e) {
                r.rows << e.message(); // a column a failed step did not add
            }
        }
        return r;
    }
};

TEST_P(UpgradeGroups, GroupedScriptsGiveTheSameDatabaseAndMessagesAsOnePerCommit)
{
    const Obstacle& o = GetParam();
    const QString erp = createErpDb();
    // Two identical files from the same obstacle: one upgraded one script per commit, the other
    // grouped. The ERP file is shared.
    const QString one = createConfigDb(QString::fromUtf8(o.beforeUpgrade));
    const QString grouped = createConfigDb(QString::fromUtf8(o.beforeUpgrade));

    const Result a = startWith(1, one, erp);
    const Result b = startWith(0, grouped, erp);
    EXPECT_EQ(b.messages, a.messages);
    EXPECT_EQ(b.schema, a.schema) << qPrintable(schemaDiff(b.schema, a.schema));
    EXPECT_EQ(b.rows, a.rows);
    // One script per commit never has a group to roll back.
    EXPECT_EQ(a.groupsRolledBack, 0);
    // The grouped run rolls back a group exactly when the obstacle fails only at commit.
    EXPECT_EQ(b.groupsRolledBack > 0, o.groupRolledBack);
    // An empty removal marks the case without an obstacle, where the grouped run must reach the
    // current schema with no message.
    if (!*o.removal) {
        EXPECT_EQ(b.messages, QStringList());
        EXPECT_TRUE(schemaDiff(b.schema, expectedSchema()).isEmpty())
            << qPrintable(schemaDiff(b.schema, expectedSchema()));
        // Groups of at most three scripts: the same again.
        const Result c = startWith(3, createConfigDb(QString::fromUtf8(o.beforeUpgrade)), erp);
        EXPECT_EQ(c.messages, QStringList());
        EXPECT_EQ(c.schema, a.schema) << qPrintable(schemaDiff(c.schema, a.schema));
        EXPECT_EQ(c.rows, a.rows);
        return;
    }
    // The failing script is reported once, with the server's text; what the scripts of its group
    // did before it stays, and the later steps ran.
    ASSERT_EQ(b.messages.size(), 1);
    // The single message carries the prefix followed by the server's text.
    EXPECT_TRUE(b.messages[0].startsWith(kPrefixo)) << qPrintable(b.messages[0]);
    // What ran before the failing script in its group is kept, and a later step still ran.
    EXPECT_TRUE(b.schema.contains(QString::fromUtf8(o.keptLine))) << o.keptLine;
    EXPECT_TRUE(b.schema.contains(QString::fromUtf8(o.laterLine))) << o.laterLine;

    // Second start, obstacle still there: the same failure, the same database.
    const Result a2 = startWith(1, one, erp);
    const Result b2 = startWith(0, grouped, erp);
    // The second start reports the same failure as the first, in both modes.
    EXPECT_EQ(b2.messages, a.messages);
    EXPECT_EQ(a2.messages, a.messages);
    EXPECT_EQ(b2.schema, a2.schema) << qPrintable(schemaDiff(b2.schema, a2.schema));

    // Obstacle gone: the next start finishes the work, the one after does nothing.
    for (const QString& db : {one, grouped}) {
        auto c = connectFb(db);
        sql::runScript(*c, QString::fromUtf8(o.removal));
    }
    const Result a3 = startWith(1, one, erp);
    const Result b3 = startWith(0, grouped, erp);
    EXPECT_EQ(b3.messages, QStringList());
    EXPECT_EQ(a3.messages, QStringList());
    EXPECT_EQ(b3.schema, a3.schema) << qPrintable(schemaDiff(b3.schema, a3.schema));
    EXPECT_EQ(b3.rows, a3.rows);
    // A fourth, grouped start shows nothing. Because startWith runs start, executed now holds that
    // fourth start's scripts, which must be none.
    EXPECT_EQ(startWith(0, grouped, erp).messages, QStringList());
    EXPECT_EQ(executed, QStringList());
}

INSTANTIATE_TEST_SUITE_P(
    Bases, UpgradeGroups,
    ::testing::Values(
        Obstacle{"OldBase", "", "", false, "", ""},
        // Refused while it runs: the scripts before it in its group (report tables) stay.
        Obstacle{"ViewWithANewTablesName",
                 "CREATE VIEW REL_PARAM_OP AS SELECT CONF_CODIGO AS COD_REL FROM CONFIG; COMMIT;",
                 "DROP VIEW REL_PARAM_OP; COMMIT;", false, "REL_PARAM.COD_REL VARCHAR(4) NOT NULL",
                 "PA_ITEN.PAIT_GRUPO_COR VARCHAR(2)"},
        // Refused at commit, a key over duplicate rows: its group is rolled back and runs again one
        // script per commit.
        Obstacle{"DuplicateRowsUnderANewKey",
                 "CREATE TABLE CONFIG_IMAGEM (CNFIMG_CONFIG INTEGER NOT NULL, CNFIMG_IMAGEM BLOB SUB_TYPE 0);"
                 "INSERT INTO CONFIG_IMAGEM (CNFIMG_CONFIG) VALUES (1);"
                 "INSERT INTO CONFIG_IMAGEM (CNFIMG_CONFIG) VALUES (1); COMMIT;",
                 "DELETE FROM CONFIG_IMAGEM; COMMIT;", true,
                 "KEY CONFIG_ITENS_ESGOTADOS PK_CONFIG_ITENS_ESGOTADOS PRIMARY KEY PK_CONFIG_ITENS_ESGOTADOS "
                 "(CIE_CONFIG,CIE_CODI,CIE_COR,CIE_TAM)",
                 "RELATORIO.CODIGO VARCHAR(4) NOT NULL"},
        // Refused at commit, a key too long on a table without rows, right after the sold-out
        // items' key is dropped and built again under the same index name. Had both been in the
        // rolled-back group, Firebird would leave that index "in use" for the rest of the
        // connection and the run again would fail on it.
        Obstacle{"KeyTooLongOnAnEmptyTable",
                 "DELETE FROM CONFIG_ITENS_ESGOTADOS; COMMIT;"
                 "CREATE TABLE CONFIG_IMAGEM (CNFIMG_CONFIG VARCHAR(3000) NOT NULL,"
                 " CNFIMG_IMAGEM BLOB SUB_TYPE 0); COMMIT;",
                 "DROP TABLE CONFIG_IMAGEM; COMMIT;", true,
                 "KEY CONFIG_ITENS_ESGOTADOS PK_CONFIG_ITENS_ESGOTADOS PRIMARY KEY PK_CONFIG_ITENS_ESGOTADOS "
                 "(CIE_CONFIG,CIE_CODI,CIE_COR,CIE_TAM)",
                 "RELATORIO.CODIGO VARCHAR(4) NOT NULL"},
        // Refused at commit, an index whose key is too long: its group is rolled back and runs
        // again one script per commit.
        Obstacle{"IndexKeyTooLong", "ALTER TABLE PRODUTO ALTER PROD_COLECAO TYPE VARCHAR(3000); COMMIT;",
                 "ALTER TABLE PRODUTO DROP PROD_COLECAO; COMMIT; ALTER TABLE PRODUTO ADD PROD_COLECAO "
                 "VARCHAR(4); COMMIT;",
                 true, "INDEX PRODUTO PRODUTO_IDX_PROD_CONF (PROD_CONF)",
                 "INDEX PEDIDO IDX_PEDIDO_A (PED_NUME)"}),
    [](const ::testing::TestParamInfo<Obstacle>& info) { return std::string(info.param.name); });

TEST_F(Upgrade, ItemTypeAlreadyThereKeepsItsValuesAndFillsTheNewFlags)
{
    // CONF_IDTPITEM already exists: configuration 2 holds "M" and configuration 1 holds NULL.
    const QString config =
        createConfigDb(QStringLiteral("ALTER TABLE CONFIG ADD CONF_IDTPITEM VARCHAR(1); COMMIT; UPDATE "
                                      "CONFIG SET CONF_IDTPITEM = 'M' WHERE CONF_CODIGO = 2; COMMIT;"));
    EXPECT_EQ(start(config, createErpDb()), QStringList());
    auto c = connectFb(config);
    // The existing values are kept (NULL shows as "-", 2 stays "M"), while the two new flags are
    // filled with "N" on both rows.
    EXPECT_EQ(column(*c, QStringLiteral("SELECT COALESCE(CONF_IDTPITEM, '-') || CONF_IDCONVERTE || "
                                        "CONF_IDDIGPRECO FROM CONFIG ORDER BY CONF_CODIGO")),
              QStringList({"-NN", "MNN"}));
}

TEST_F(Upgrade, DatabaseWithoutTheBaseTablesGetsOneMessageAndIsLeftAlone)
{
    // A file with no tables at all.
    const QString empty = createDb({});
    const QStringList messages = start(empty, createErpDb());
    ASSERT_EQ(messages.size(), 1);
    // The message names the missing base tables.
    EXPECT_TRUE(messages[0].startsWith(kPrefixo +
                                       "A base de configuração não contém as tabelas CONFIG, CONFIG_REPRES"))
        << qPrintable(messages[0]);
    // Nothing was executed.
    EXPECT_EQ(executed, QStringList());
    auto c = connectFb(empty);
    // The file is left without tables.
    EXPECT_EQ(tableCount(*c), 0);

    // One base table missing is named alone.
    const QString partial = createConfigDb(QStringLiteral("DROP TABLE FAIXAS; COMMIT;"));
    // When only FAIXAS is missing, the message names it alone and says that nothing was changed.
    EXPECT_EQ(
        start(partial, createErpDb()),
        QStringList({kPrefixo + "A base de configuração não contém as tabelas FAIXAS. "
                                "Verifique a base indicada em Config.ini; nenhuma alteração foi feita."}));
}

TEST_F(Upgrade, CatalogueErrorEndsOnlyItsStepAndIsShownOnce)
{
    const QString config = createConfigDb();
    const QString erp = createErpDb();

    // The read that follows step 42 fails once: step 43 (drop PROD_IMAGEM) stops, the run goes on.
    bool failNext = false;
    // Replaces the fixture's hook but still records each script. failNext is set once the
    // PAIT_BLOQUEIA_EST script runs.
    TAtualizaBaseHooks::antesDeExecutar = [&](const QString& s) {
        executed << s;
        if (s.startsWith(QStringLiteral("ALTER TABLE PA_ITEN ADD PAIT_BLOQUEIA_EST"))) failNext = true;
    };
    // The next catalogue read after that script throws once and then reads normally again.
    TAtualizaBaseHooks::antesDeLerCatalogo = [&] {
        if (failNext) {
            failNext = false;
            throw EDatabaseError(QStringLiteral("catálogo indisponível"));
        }
    };
    // The run continues past the error and shows only that one message.
    EXPECT_EQ(start(config, erp), QStringList({kPrefixo + "catálogo indisponível"}));
    {
        auto c = connectFb(config);
        const QStringList schema = describeSchema(*c);
        // PROD_IMAGEM is still present because the step that drops it ended, while the later steps
        // ran.
        EXPECT_TRUE(schema.contains("PRODUTO.PROD_IMAGEM BLOB SUB_TYPE 0"));
        EXPECT_TRUE(schema.contains("ENTREGA_PROD.ENPR_DATA DATE"));
        EXPECT_TRUE(schema.contains("TABPRE_PRODUTO.PREC_GRUPO_COR VARCHAR(2) NOT NULL"));
    }

    // From some point on every read fails: one message for the whole run.
    const QString config2 = createConfigDb();
    // The tenth catalogue read and every later one throw.
    int reads = 0;
    TAtualizaBaseHooks::antesDeLerCatalogo = [&] {
        if (++reads >= 10) throw EDatabaseError(QStringLiteral("conexão perdida"));
    };
    // Although every read from the tenth on fails, the run shows one message.
    EXPECT_EQ(start(config2, erp), QStringList({kPrefixo + "conexão perdida"}));

    // The first read fails: one message, nothing runs.
    const QString config3 = createConfigDb();
    // The very first catalogue read fails.
    TAtualizaBaseHooks::antesDeLerCatalogo = [] { throw EDatabaseError(QStringLiteral("sem acesso")); };
    EXPECT_EQ(start(config3, erp), QStringList({kPrefixo + "sem acesso"}));
    // No script runs after that first failure.
    EXPECT_EQ(executed, QStringList());

    // The next starts finish the work.
    TAtualizaBaseHooks::antesDeLerCatalogo = nullptr;
    // Without the hook, one more start brings both partly upgraded files to the current schema.
    for (const QString& db : {config, config2}) {
        EXPECT_EQ(start(db, erp), QStringList());
        auto c = connectFb(db);
        EXPECT_SCHEMA_IS_CURRENT(*c);
    }
}

TEST_F(Upgrade, SizePositionBackFillWithoutTheErpEndsItsStepOnly)
{
    const QString config = createConfigDb();
    // No ERP connection: the back-fill's ERP query fails.
    const QStringList messages = start(config, QString());
    // The missing ERP costs one message only.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(kPrefixo)) << qPrintable(messages[0]);
    auto c = connectFb(config);
    // The schema still reaches the current state.
    EXPECT_SCHEMA_IS_CURRENT(*c);
    // No size position is filled.
    EXPECT_EQ(column(*c, QStringLiteral("SELECT COUNT(*) FROM PA_ITEN WHERE PAIT_POS_TAM IS NOT NULL")),
              QStringList({"0"}));
}

TEST_F(Upgrade, ScriptsHaveTheirSqlText)
{
    // Statements are lines each followed by one blank; dates travel as MM/DD/YYYY.
    EXPECT_EQ(ScriptDataEntrega("CONF_DTATEENTREGA", 2050, 12, 31),
              QStringLiteral(
                  "UPDATE CONFIG SET CONF_DTATEENTREGA = '12/31/2050' WHERE CONF_DTATEENTREGA IS NULL "));
    // The column clauses are joined by a comma and two spaces, and the statement ends with "; ".
    EXPECT_EQ(
        ScriptAlteraColunas(
            "CONFIG", {{false, "CONF_IDTPITEM", "VARCHAR(1)"}, {false, "CONF_IDCONVERTE", "VARCHAR(1)"}}),
        QStringLiteral("ALTER TABLE CONFIG ADD CONF_IDTPITEM VARCHAR(1),  ADD CONF_IDCONVERTE VARCHAR(1); "));
    // A drop entry takes no type.
    EXPECT_EQ(ScriptAlteraColunas("PARAMETROS", {{true, "DSPASTAINSTALACAO", {}}}),
              QStringLiteral("ALTER TABLE PARAMETROS DROP DSPASTAINSTALACAO; "));
    // 59 steps in order, every script with a test.
    const auto& passos = PassosAtualizaBaseCfg();
    // There are 59 steps, numbered 1 to 59 in list order with no gaps.
    ASSERT_EQ(passos.size(), 59);
    for (int i = 0; i < passos.size(); ++i) EXPECT_EQ(passos[i].numero, i + 1);
}

} // namespace
