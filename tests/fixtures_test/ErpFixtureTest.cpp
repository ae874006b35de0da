// The ERP test database: the schema and demo data load on Firebird embedded, the Firebird server and
// PostgreSQL, give the same tables, columns and rows everywhere, keep accented text single-byte,
// and serve the statements the system runs (numeric columns compared with bare numbers, the
// release, stock, price and financial statements).
#include "platform/sql/SqlScript.h"
#include "support/TestDatabases.h"

#include <QDir>
#include <QMap>
#include <QSet>

#include <gtest/gtest.h>

#include <memory>

using vz::Value;
using vz::sql::Connection;
using vz::sql::ConnectionParams;
using vz::sql::SqlError;
using vztest::Server;

namespace {

// ---- the tables the system's statements name ---------------------------------------------------

const QStringList kGlobalTables = {"EMPRESA", "ARQLOCAL",        "EMP_PARAM",   "LOG",           "PESQUISA",
                                   "ACESSO",  "ACESSO_USUARIOS", "ACESSO_MENU", "OPCOES_USUARIO"};
// Each name here exists once per company: expectedTables adds the suffixes _001 and _002, so
// PEDIDO stands for PEDIDO_001 and PEDIDO_002, while the names in kGlobalTables appear once
// without a suffix.
const QStringList kCompanyTables = {
    "CODIGOS",        "REPRESEN",      "ENTIDADE", "CONTATO",   "CADCEP",      "CIDADE",
    "CLI_COM",        "PEDIDO",        "PED_ITEN", "PED_COM",   "RECEBER",     "MENSAGEM",
    "GRUPO_COMISSAO", "REGIAO",        "TABPRECO", "PRODUTO",   "MATERIAL",    "PA_ITEN",
    "MAT_ITEN",       "PRODUTO_ORDEM", "CADCOR",   "GRUPO_COR", "FAIXA_PRECO", "TABTAM",
    "FAIXA_ITEN",     "COLECAO",       "GRUPO_MA", "MARCA",     "TABLIN",      "GRUPO_PA",
    "CONDICAO",       "TABPRZ",        "DEPOSITO", "PEDIDO3",   "OF1",         "OF_ITEN",
};

// Builds the full set of user tables a loaded fixture must have: the 9 global names plus 36
// company names times two suffixes, 81 in all. Both the table test and the cross-server row count
// loop use this set.
QSet<QString> expectedTables()
{
    QSet<QString> s(kGlobalTables.begin(), kGlobalTables.end());
    for (const QString& t : kCompanyTables) {
        s.insert(t + "_001");
        s.insert(t + "_002");
    }
    return s;
}

// ---- small query helpers -----------------------------------------------------------------------

std::vector<std::vector<Value>> rows(Connection& c, const QString& sql)
{
    // Every query in this file goes through vztest::fetchAll here and comes back as rows of Value.
    return vztest::fetchAll(c, sql);
}

// Returns the first column of the first row; used for COUNT(*), lengths and single text values.
Value scalar(Connection& c, const QString& sql)
{
    const auto r = rows(c, sql);
    // An empty result throws SqlError carrying the statement, so a missing row fails the test with
    // a readable message instead of indexing past the end of the vector.
    if (r.empty() || r[0].empty()) throw SqlError("no row: " + sql);
    return r[0][0];
}

// Rows as text, numbers with up to 4 decimals and no trailing zeros, so that both servers compare.
QStringList asText(const std::vector<std::vector<Value>>& rs)
{
    QStringList out;
    // Text is trimmed and fields are joined with " | ", which is the form of every expected string
    // in this file, e.g. "1001 | Malharia | Serra Gaúcha | Camisetas e Regatas".
    for (const auto& r : rs)
        out << vztest::rowText(r, {.trimText = true, .dates = false, .separator = " | "});
    return out;
}

// ---- the loaded databases, one per server, shared by the tests of this program ----------------

// The ERP fixture loaded from its scripts on every server (Firebird embedded too).
const vztest::SharedDatabase& erp(Server s)
{
    // Returned by reference; callers check it with VZ_REQUIRE_DB before taking its connection, as
    // REQUIRE_ERP does.
    return vztest::erpFixture(s, true);
}

// Expands to two statements and declares connVar in the calling scope, so it must stand as a
// statement at the top of a test body; the require check comes before connection() is called.
#define REQUIRE_ERP(server, connVar)                                                                         \
    VZ_REQUIRE_DB(erp(server));                                                                              \
    Connection& connVar = erp(server).connection()

// ---- queries that read the catalogue of each server ---------------------------------------------

QSet<QString> userTables(Connection& c)
{
    // Names come back upper-case from both servers: PostgreSQL keeps unquoted names in lower case,
    // so UPPER is applied, and Firebird pads RDB$RELATION_NAME, so TRIM is applied. The Firebird
    // filter keeps non-system relations with no view BLR, so views never enter the comparison.
    const QString sql =
        c.driverId() == "PG"
            ? "SELECT UPPER(table_name) FROM information_schema.tables WHERE table_schema = 'public'"
            : "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
              "AND RDB$VIEW_BLR IS NULL";
    QSet<QString> out;
    // Trimmed again here, so both branches give the same keys whatever padding the value carries.
    for (const auto& r : rows(c, sql)) out.insert(r[0].toString().trimmed());
    return out;
}

// TABLE.COLUMN -> declared type in one notation for both servers.
QMap<QString, QString> columnTypes(Connection& c)
{
    // Both branches produce keys of the form "TABLE.COLUMN" and values in one notation such as
    // VARCHAR(n) or NUMERIC(p,s), so the cross-server test can compare the two maps with a single
    // equality.
    QMap<QString, QString> out;
    if (c.driverId() == "PG") {
        for (const auto& r :
             rows(c, "SELECT UPPER(table_name), UPPER(column_name), data_type, character_maximum_length, "
                     "numeric_precision, numeric_scale FROM information_schema.columns WHERE table_schema = "
                     "'public'")) {
            // PostgreSQL reports type names in words; each known name is rewritten to the short
            // form, and any other name is kept as it is, so an unmapped type shows up as a visible
            // difference in the map comparison.
            const QString t = r[2].toString();
            QString type;
            // The length comes from character_maximum_length, counted in characters, which matches
            // RDB$CHARACTER_LENGTH read in the Firebird branch.
            if (t == "character varying") type = QString("VARCHAR(%1)").arg(r[3].toInt());
            else if (t == "character") type = QString("CHAR(%1)").arg(r[3].toInt());
            else if (t == "integer") type = "INTEGER";
            else if (t == "numeric") type = QString("NUMERIC(%1,%2)").arg(r[4].toInt()).arg(r[5].toInt());
            else if (t == "date") type = "DATE";
            else if (t == "timestamp without time zone") type = "TIMESTAMP";
            else if (t == "text") type = "TEXT";
            else type = t;
            out.insert(r[0].toString().trimmed() + "." + r[1].toString().trimmed(), type);
        }
        return out;
    }
    // Joins each column to its domain in RDB$FIELDS to read the type code, subtype, character
    // length, precision and scale, for non-system relations only; COALESCE turns missing values
    // into 0 so toInt() always sees a number.
    for (const auto& r :
         rows(c, "SELECT TRIM(RF.RDB$RELATION_NAME), TRIM(RF.RDB$FIELD_NAME), F.RDB$FIELD_TYPE, "
                 "COALESCE(F.RDB$FIELD_SUB_TYPE, 0), COALESCE(F.RDB$CHARACTER_LENGTH, 0), "
                 "COALESCE(F.RDB$FIELD_PRECISION, 0), COALESCE(F.RDB$FIELD_SCALE, 0) "
                 "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                 "JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = RF.RDB$RELATION_NAME "
                 "WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0")) {
        // Type codes and subtypes are mapped to the same notation the PostgreSQL branch produces.
        const int ft = r[2].toInt(), sub = r[3].toInt();
        QString type;
        if (ft == 37) type = QString("VARCHAR(%1)").arg(r[4].toInt());
        else if (ft == 14) type = QString("CHAR(%1)").arg(r[4].toInt());
        else if ((ft == 7 || ft == 8 || ft == 16) && sub != 0)
            type = QString("NUMERIC(%1,%2)").arg(r[5].toInt()).arg(-r[6].toInt());
        else if (ft == 8) type = "INTEGER";
        else if (ft == 12) type = "DATE";
        else if (ft == 35) type = "TIMESTAMP";
        else if (ft == 261 && sub == 1) type = "TEXT";
        else type = QString("type %1/%2").arg(ft).arg(sub);
        // No trimmed() here: TRIM in the statement already removed the padding of both names.
        out.insert(r[0].toString() + "." + r[1].toString(), type);
    }
    return out;
}

// ---- tests run once per server --------------------------------------------------------------------

class ErpFixture : public ::testing::TestWithParam<Server> {};

TEST_P(ErpFixture, HasEveryTableTheStatementsName)
{
    REQUIRE_ERP(GetParam(), conn);
    // Set equality fails on tables missing from the database and on extra tables alike.
    EXPECT_EQ(userTables(conn), expectedTables());
}

TEST_P(ErpFixture, KeepsAccentedTextSingleByte)
{
    REQUIRE_ERP(GetParam(), conn);
    struct Case {
        QString sql;
        QString text;
        int chars;
    };
    // Each case reads a value with its CHAR_LENGTH and OCTET_LENGTH; both must equal the character
    // count, so every character takes one byte. "Confecções Ação & Cia Ltda" has 26 characters and
    // four accented letters: 26 bytes in a single-byte set, 30 if stored as UTF-8.
    const Case cases[] = {
        {"SELECT NOME, CHAR_LENGTH(NOME), OCTET_LENGTH(NOME) FROM ENTIDADE_001 WHERE CODCLI = '00001'",
         QStringLiteral("Confecções Ação & Cia Ltda"), 26},
        {"SELECT DESCRICAO, CHAR_LENGTH(DESCRICAO), OCTET_LENGTH(DESCRICAO) FROM COLECAO_001 WHERE CODIGO = "
         "'0003'",
         QStringLiteral("Alto Verão 2026 – Praia"), 23}, // en dash: one byte (0x96) in Windows-1252
        {"SELECT FANTASIA, CHAR_LENGTH(FANTASIA), OCTET_LENGTH(FANTASIA) FROM ENTIDADE_001 WHERE CODCLI = "
         "'00002'",
         QStringLiteral("Boutique D'Ávila"), 16},
        {"SELECT EMP_NOME, CHAR_LENGTH(EMP_NOME), OCTET_LENGTH(EMP_NOME) FROM EMPRESA WHERE EMP_PAT = '_002'",
         QStringLiteral("Tecelagem Vale do Itajaí S.A."), 29},
    };
    for (const Case& c : cases) {
        const auto r = rows(conn, c.sql);
        // Exactly one row is required before r[0] is read; ASSERT stops the test instead of
        // indexing an empty result.
        ASSERT_EQ(r.size(), 1u) << c.sql.toStdString();
        // The text itself is compared too, so a conversion that kept the length but changed a
        // letter still fails.
        EXPECT_EQ(r[0][0].toString(), c.text);
        EXPECT_EQ(r[0][1].toInt(), c.chars) << c.sql.toStdString();
        EXPECT_EQ(r[0][2].toInt(), c.chars) << c.sql.toStdString();
    }
    // A text blob with a line break and accents.
    EXPECT_EQ(scalar(conn, "SELECT OBS FROM ENTIDADE_001 WHERE CODCLI = '00001'").toString(),
              QStringLiteral("Cliente desde 2019.\nEntrega somente em horário comercial."));
    // 19 characters in the first sentence, 1 for the line break and 37 for the second give 57
    // bytes, which holds only if "á" is one byte and the break is a single LF.
    EXPECT_EQ(scalar(conn, "SELECT OCTET_LENGTH(OBS) FROM ENTIDADE_001 WHERE CODCLI = '00001'").toInt(), 57);
}

TEST_P(ErpFixture, NumericColumnsCompareWithBareNumbers)
{
    REQUIRE_ERP(GetParam(), conn);
    struct Case {
        const char* sql;
        int count;
    };
    // Each statement compares numeric columns with unquoted literals, integers or decimals like
    // 10.5 and 100.5, and the count checks both that the comparison is accepted and that it
    // matches the demo rows; e.g. the GRUPO_COMISSAO case counts rules whose discount range
    // contains 10.5 and that have no term set.
    const Case cases[] = {
        {"SELECT COUNT(*) FROM EMP_PARAM WHERE CODIGO = 180", 2},
        {"SELECT COUNT(*) FROM CODIGOS_001 WHERE PROXIMO > 1 AND TAMANHO = 5", 2},
        {"SELECT COUNT(*) FROM PED_ITEN_001 WHERE QTDE > 0 AND IPI >= 0 AND PERC_COMISSAO >= 0", 15},
        {"SELECT COUNT(*) FROM RECEBER_001 WHERE (VALOR2 - DESCONTO + JUROS - VAL_DEV - VALOR_PAGO) > 0", 11},
        {"SELECT COUNT(*) FROM GRUPO_COMISSAO_001 WHERE DESC_DE <= 10.5 AND DESC_ATE >= 10.5 AND "
         "COALESCE(PRAZO_DE, 0) = 0",
         9},
        {"SELECT COUNT(*) FROM CLI_COM_001 WHERE COM1 <> 0 OR COM2 <> 0", 3},
        {"SELECT COUNT(*) FROM CONDICAO_001 WHERE CODCOND = 2 AND NRPAR > 1 AND PRAZOINI = 30", 1},
        {"SELECT COUNT(*) FROM ENTIDADE_001 WHERE CREDITO >= 10000 AND CONSUMOS = 100 AND DIAS > 0", 5},
        {"SELECT COUNT(*) FROM TABPRECO_001 WHERE PRECO_00 > 100.5", 39},
        {"SELECT COUNT(*) FROM PA_ITEN_001 WHERE QUANTIDADE >= 30", 55},
        {"SELECT COUNT(*) FROM PEDIDO_001 WHERE FATURA = 100 AND COM1 > 3.5", 3},
        {"SELECT COUNT(*) FROM FAIXA_ITEN_001 WHERE POSICAO = 2", 3},
        {"SELECT COUNT(*) FROM TABTAM_001 WHERE ACRESCIMO < 10", 5},
        {"SELECT COUNT(*) FROM OF_ITEN_001 WHERE QTDE > 0", 5},
        {"SELECT COUNT(*) FROM PEDIDO3_001 WHERE QTDE > 0", 2},
        {"SELECT COUNT(*) FROM REGIAO_001 WHERE COM1 > 0", 3},
        {"SELECT COUNT(*) FROM MATERIAL_001 WHERE PESO < 0.5 AND IPI > 0", 2},
        {"SELECT COUNT(*) FROM PRODUTO_ORDEM_001 WHERE ORDEM = 1", 13},
    };
    // The statement is streamed with the failure, so a wrong count names the case that broke.
    for (const Case& c : cases) EXPECT_EQ(scalar(conn, c.sql).toInt(), c.count) << c.sql;
}

// Statements of the system (release, stock balance, price step, financial block), written with
// the company tables, give the expected rows.
TEST_P(ErpFixture, ServesTheSystemsStatements)
{
    REQUIRE_ERP(GetParam(), conn);
    struct Case {
        const char* name;
        QString sql;
        QStringList expected;
    };
    // Expected rows are asText output, so "350" and "41.9" carry no trailing zeros. The
    // receivables case sums each company separately, and ORDER BY 1 puts 350 before 2350.75; the
    // representatives case uses UNION ALL, which keeps duplicate rows, so 00012 appears twice.
    const Case cases[] = {
        {"products of the release",
         "SELECT PRODUTO.CODIGO, LINHA.DESCRICAO AS DESCLINHA, MARCA.DESCRICAO AS DESC_MARCA, "
         "GRUPO_PA.DESCRICAO AS DESC_GRUPO FROM PRODUTO_001 PRODUTO "
         "LEFT JOIN TABLIN_001 LINHA ON (PRODUTO.LINHA = LINHA.CODIGO) "
         "LEFT JOIN MARCA_001 MARCA ON (PRODUTO.MARCA = MARCA.CODIGO) "
         "LEFT JOIN GRUPO_PA_001 GRUPO_PA ON (PRODUTO.GRUPO = GRUPO_PA.CODIGO) "
         "WHERE PRODUTO.COLECAO IN ('0001', '0003') AND PRODUTO.CODIGO IS NOT NULL AND PRODUTO.ATIVO = 'S' "
         "AND EXISTS (SELECT DISTINCT 1 FROM TABPRECO_001 TP WHERE TP.REGIAO IN ('001') "
         "AND TP.CODIGO = PRODUTO.CODIGO AND TP.TIPO = 'P') "
         "AND EXISTS (SELECT DISTINCT 1 FROM PA_ITEN_001 PI WHERE PRODUTO.CODIGO = PI.CODIGO AND PI.ATIVO = "
         "'S') "
         "ORDER BY 1",
         {"1001 | Malharia | Serra Gaúcha | Camisetas e Regatas",
          "1002 | Malharia | Serra Gaúcha | Camisetas e Regatas",
          "1003 | Camisaria e Vestidos | Serra Gaúcha | Vestidos e Saídas",
          "1004 | Jeanswear | Urbano Jeans | Calças e Bermudas",
          "1005 | Infantil | Pequenos Passos | Camisetas e Regatas",
          "3001 | Camisaria e Vestidos | Serra Gaúcha | Vestidos e Saídas"}},
        {"item grid of product 1003 with size positions",
         "SELECT DISTINCT PI.CODIGO, PI.COR, PI.TAM, CR.DESCRICAO, FI.POSICAO AS POSICAO "
         "FROM PA_ITEN_001 PI LEFT JOIN CADCOR_001 CR ON (CR.COR = PI.COR) "
         "LEFT JOIN PRODUTO_ORDEM_001 PRODUTO_ORDEM ON (PI.CODIGO = PRODUTO_ORDEM.CODIGO "
         "AND PI.COR = PRODUTO_ORDEM.COR AND PRODUTO_ORDEM.TIPO = 'V') "
         "LEFT JOIN (SELECT DISTINCT PR1.CODIGO, FI1.POSICAO, FI1.TAMANHO FROM FAIXA_ITEN_001 FI1 "
         "INNER JOIN PRODUTO_001 PR1 ON (PR1.FAIXA = FI1.FAIXA)) AS FI "
         "ON (PI.CODIGO = FI.CODIGO) AND (PI.TAM = FI.TAMANHO) "
         "WHERE PI.CODIGO IN ('1003', '1004') AND PI.TAM IN ('38', '40') "
         "AND (((PI.ATIVO <> 'N' OR PI.ATIVO IS NULL) AND (PRODUTO_ORDEM.ATIVO = 'S' "
         "OR PRODUTO_ORDEM.ATIVO = '' OR PRODUTO_ORDEM.ATIVO IS NULL)) "
         "OR (((PI.ATIVO = 'N') AND (PRODUTO_ORDEM.ATIVO = 'S')))) ORDER BY 1, 2, 3",
         {"1003 | 006 | 38 | Amarelo Canário | 2", "1003 | 006 | 40 | Amarelo Canário | 3",
          "1003 | 010 | 38 | Estampado Floral | 2", "1003 | 010 | 40 | Estampado Floral | 3",
          "1004 | 003 | 38 | Azul Marinho | 2", "1004 | 003 | 40 | Azul Marinho | 3"}},
        {"stock balance of one variant",
         "SELECT CODIGO, COR_COD, TAM, SALDO FROM (SELECT CODIGO, COR_COD, TAM, "
         "(QTDE_PA+QTDE_P3+QTDE_OF1-QTDE_PED_ITEN) AS SALDO FROM ("
         "SELECT PA.CODIGO, PA.COR COR_COD, PA.TAM, (COALESCE(SUM(PA.QUANTIDADE),0)) AS QTDE_PA, "
         "(SELECT COALESCE(SUM(P3.QTDE),0) FROM PEDIDO3_001 P3 WHERE P3.CODIGO = PA.CODIGO "
         "AND P3.COR = PA.COR AND P3.TAM = PA.TAM AND P3.QTDE > 0) AS QTDE_P3, "
         "(SELECT COALESCE(SUM(OF_I.QTDE),0) FROM OF_ITEN_001 OF_I INNER JOIN OF1_001 OF1 ON (OF_I.NUMERO = "
         "OF1.NUMERO) "
         "LEFT JOIN TABPRZ_001 TABPRZ ON (OF1.PERIODO = TABPRZ.PRAZO) WHERE OF1.CODIGO = PA.CODIGO "
         "AND OF_I.COR = PA.COR AND OF_I.TAM = PA.TAM AND OF_I.QTDE > 0 AND TABPRZ.ATIVO = 'S') AS QTDE_OF1, "
         "(SELECT COALESCE(SUM(PED_ITEN.QTDE),0) FROM PED_ITEN_001 PED_ITEN WHERE PED_ITEN.CODIGO = "
         "PA.CODIGO "
         "AND PED_ITEN.COR = PA.COR AND PED_ITEN.TAM = PA.TAM AND PED_ITEN.QTDE > 0) AS QTDE_PED_ITEN "
         "FROM PA_ITEN_001 PA INNER JOIN TABTAM_001 TAM ON (TAM.TAM = PA.TAM) "
         "LEFT JOIN DEPOSITO_001 DEPOSITO ON (PA.DEPOSITO = DEPOSITO.CODIGO) "
         "WHERE PA.CODIGO = '2002' AND PA.COR = '002' AND DEPOSITO.PRIORIDADE IN ('1','7') "
         "GROUP BY PA.CODIGO, PA.COR, PA.TAM, TAM.ACRESCIMO) AS ITENS) AS X WHERE TAM = '38'",
         {"2002 | 002 | 38 | 28"}}, // 23 in locations 001 and 002, plus 5 of PEDIDO3
        {"price list with the one-row \"UU\" colour group source",
         "SELECT TABPRECO.CODIGO, FAIXA_PRECO.CODIGO AS FAIXA_TAM, GRUPO_COR.CODIGO AS GRUPO_COR, "
         "GRUPO_COR.DESCRICAO AS DS_GRUPO_COR, MAX(TABPRECO.PRECO_00) AS PRECO_00 "
         "FROM TABPRECO_001 TABPRECO INNER JOIN PRODUTO_001 PRODUTO ON (TABPRECO.CODIGO = PRODUTO.CODIGO) "
         "INNER JOIN FAIXA_PRECO_001 FAIXA_PRECO ON (TABPRECO.FAIXA_PRECO = FAIXA_PRECO.CODIGO) "
         "LEFT JOIN (SELECT DISTINCT 'UU' AS CODIGO, 'Sem Grupo Cor' AS DESCRICAO FROM EMPRESA) GRUPO_COR "
         "ON (GRUPO_COR.CODIGO = 'UU') WHERE TABPRECO.REGIAO = '002' AND PRODUTO.CODIGO IN ('1001', '1002') "
         "AND TABPRECO.TIPO = 'P' GROUP BY TABPRECO.CODIGO, FAIXA_PRECO.CODIGO, GRUPO_COR.CODIGO, "
         "GRUPO_COR.DESCRICAO ORDER BY 1, 2",
         {"1001 | ESP | UU | Sem Grupo Cor | 46.08", "1001 | NORM | UU | Sem Grupo Cor | 41.9",
          "1002 | ESP | UU | Sem Grupo Cor | 51.86", "1002 | NORM | UU | Sem Grupo Cor | 47.15"}},
        {"clients of representatives, own and through CLI_COM",
         "SELECT CLI.CODCLI, CLI.CODREP, CID.COD_EST, CID.NOME_CID FROM ENTIDADE_001 CLI "
         "LEFT JOIN CADCEP_001 CEPS ON (CLI.CEP = CEPS.CEP) LEFT JOIN CIDADE_001 CID ON (CEPS.COD_CID = "
         "CID.COD_CID) "
         "WHERE (CLI.TIPO_ENTIDADE IN ('C','CF')) AND (CLI.CODREP IN ('00005')) UNION ALL "
         "SELECT CLI.CODCLI, COM.CODREP, CID.COD_EST, CID.NOME_CID FROM CLI_COM_001 COM "
         "INNER JOIN ENTIDADE_001 CLI ON (CLI.CODCLI = COM.CODCLI) LEFT JOIN CADCEP_001 CEPS ON (CLI.CEP = "
         "CEPS.CEP) "
         "LEFT JOIN CIDADE_001 CID ON (CEPS.COD_CID = CID.COD_CID) "
         "WHERE (CLI.TIPO_ENTIDADE IN ('C','CF')) AND (COM.CODREP IN ('00005')) ORDER BY 1, 2",
         {"00007 | 00005 | MG | Belo Horizonte", "00010 | 00005 | CE | Fortaleza",
          "00012 | 00005 | AL | Maceió", "00012 | 00005 | AL | Maceió"}},
        {"first commission rule of a level",
         "SELECT COMISSAO FROM GRUPO_COMISSAO_001 WHERE (CODREP = '00001' OR CODREP = '*') "
         "AND (DESC_DE <= 12.5 AND DESC_ATE >= 12.5) "
         "AND ((COALESCE(PRAZO_DE, 0) = 0 AND COALESCE(PRAZO_ATE, 0) = 0) OR (PRAZO_DE <= 60 AND PRAZO_ATE "
         ">= 60)) "
         "AND REGIAO = '001' AND PRODUTO = '1001' AND COALESCE(GRUPO, '') = '' AND COALESCE(LINHA, '') = '' "
         "AND COALESCE(MARCA, '') = '' ORDER BY DESC_DE ASC",
         {"3"}},
        {"open receivables over all companies by CNPJ",
         "SELECT SUM(RECEBER.VALOR2 + RECEBER.JUROS - RECEBER.VALOR_PAGO - RECEBER.VAL_DEV - "
         "RECEBER.DESCONTO) AS ABERTO "
         "FROM RECEBER_001 RECEBER INNER JOIN ENTIDADE_001 ENTIDADE ON (RECEBER.CODCLI = ENTIDADE.CODCLI) "
         "WHERE ENTIDADE.CNPJ = '12.345.678/0001-95' AND RECEBER.SITUACAO <> 'P' "
         "AND ((RECEBER.VALOR2 + RECEBER.JUROS) > (RECEBER.VALOR_PAGO + RECEBER.DESCONTO + RECEBER.VAL_DEV)) "
         "AND RECEBER.STATUS IN ('N','CH','CD') UNION ALL "
         "SELECT SUM(RECEBER.VALOR2 + RECEBER.JUROS - RECEBER.VALOR_PAGO - RECEBER.VAL_DEV - "
         "RECEBER.DESCONTO) AS ABERTO "
         "FROM RECEBER_002 RECEBER INNER JOIN ENTIDADE_002 ENTIDADE ON (RECEBER.CODCLI = ENTIDADE.CODCLI) "
         "WHERE ENTIDADE.CNPJ = '12.345.678/0001-95' AND RECEBER.SITUACAO <> 'P' "
         "AND ((RECEBER.VALOR2 + RECEBER.JUROS) > (RECEBER.VALOR_PAGO + RECEBER.DESCONTO + RECEBER.VAL_DEV)) "
         "AND RECEBER.STATUS IN ('N','CH','CD') ORDER BY 1",
         {"350", "2350.75"}},
        {"overdue receivables (STATUS is CHAR(2))",
         "SELECT RECEBER.NUMERO FROM RECEBER_001 RECEBER INNER JOIN ENTIDADE_001 ENTIDADE "
         "ON (RECEBER.CODCLI = ENTIDADE.CODCLI) WHERE (RECEBER.VALOR2 - RECEBER.DESCONTO + RECEBER.JUROS "
         "- RECEBER.VAL_DEV - RECEBER.VALOR_PAGO) > 0 AND RECEBER.STATUS = 'N' "
         "AND RECEBER.DT_VENCTO < CAST('2027-01-01' AS DATE) ORDER BY 1",
         {"004390/2", "004520/1"}},
        {"value of a client's ERP orders with IPI",
         "SELECT PEDIDO.NUMERO, SUM(PED_ITEN.QTDE * PED_ITEN.PRECO) AS VALOR, "
         "SUM(((PED_ITEN.QTDE * PED_ITEN.PRECO)/100)*PED_ITEN.IPI) AS VAL_IPI FROM PEDIDO_001 PEDIDO "
         "INNER JOIN PED_ITEN_001 PED_ITEN ON (PEDIDO.NUMERO = PED_ITEN.NUMERO) WHERE PEDIDO.CODCLI = "
         "'00002' "
         "GROUP BY PEDIDO.PER_DESC, PEDIDO.NUMERO HAVING SUM(PED_ITEN.QTDE) > 0",
         {"00003 | 459.7 | 18.99"}},
        {"client found by the digits of its CNPJ",
         "SELECT CLI.CODCLI FROM ENTIDADE_001 CLI WHERE REPLACE(REPLACE(REPLACE(REPLACE(CLI.CNPJ, '.', ''), "
         "'-', ''), '/', ''), ' ', '') = '23456789000195'",
         {"00002"}},
        {"order already in the ERP",
         "SELECT DISTINCT 1 AS PEDIDO FROM PEDIDO_001 PED WHERE PED.CODREP = '00003' AND PED.RIS = 'R:00005'",
         {"1"}},
    };
    // Cases run one after another on the one shared connection, so a failed case must not leave it
    // unusable for the next.
    for (const Case& c : cases) {
        try {
            EXPECT_EQ(asText(rows(conn, c.sql)), c.expected) << c.name;
        } catch (const vz::Exception& e) {
            // ADD_FAILURE records the error with the case name and lets the loop go on to the next
            // case.
            ADD_FAILURE() << c.name << ": " << e.message().toStdString();
            // After a failed statement PostgreSQL rejects further statements in the same
            // transaction until a rollback, so without it every later case would fail too.
            conn.rollback();
        }
    }
}

VZ_INSTANTIATE_SERVERS(Servers, ErpFixture);

// ---- tests across servers ------------------------------------------------------------------------

TEST(ErpFixtureAcrossServers, SameColumnsAndRowCountsOnFirebirdAndPostgreSQL)
{
    // PostgreSQL goes through the usual require check, while Firebird embedded is checked by its
    // error field: a non-empty error fails the test and prints the message.
    REQUIRE_ERP(Server::Postgres, pg);
    ASSERT_TRUE(erp(Server::FirebirdEmbedded).error.isEmpty())
        << erp(Server::FirebirdEmbedded).error.toStdString();
    Connection& fb = erp(Server::FirebirdEmbedded).connection();

    // Compares every TABLE.COLUMN and its declared type at once; a column present on one server
    // only also makes the maps differ.
    EXPECT_EQ(columnTypes(fb), columnTypes(pg));

    int total = 0;
    // Counts each of the 81 tables on both servers; total sums the Firebird counts only, which
    // equal the PostgreSQL ones when the expectations hold.
    for (const QString& table : expectedTables()) {
        const int nFb = scalar(fb, "SELECT COUNT(*) FROM " + table).toInt();
        const int nPg = scalar(pg, "SELECT COUNT(*) FROM " + table).toInt();
        EXPECT_EQ(nFb, nPg) << table.toStdString();
        total += nFb;
    }
    // A few tables whose size the README describes.
    EXPECT_EQ(scalar(fb, "SELECT COUNT(*) FROM ENTIDADE_001").toInt(), 16);
    EXPECT_EQ(scalar(fb, "SELECT COUNT(*) FROM EMP_PARAM").toInt(), 26);
    EXPECT_EQ(scalar(fb, "SELECT COUNT(*) FROM EMPRESA").toInt(), 2);
    // A lower bound on all rows catches a load that creates every table but inserts little.
    EXPECT_GT(total, 600);
}

// ---- the script runner on real servers -------------------------------------------------------

class ScriptRunner : public ::testing::TestWithParam<Server> {
protected:
    void SetUp() override
    {
        // A fresh database per test, separate from the ERP fixture, so a script's tables never
        // meet those of another test.
        m_db = vztest::createTestDatabase(GetParam(), 8192, "script");
        // Checked before connecting; SetUp then opens a connection of its own from the database's
        // params.
        VZ_REQUIRE_DB(*m_db);
        m_conn = Connection::connect(m_db->params);
    }
    void TearDown() override
    {
        // The connection is released before the database it points to.
        m_conn.reset();
        m_db.reset();
    }

    // Trigger languages differ: no trait describes them.
    bool isFirebird() const { return GetParam() != Server::Postgres; }
    // Valid only between SetUp and TearDown, since m_conn is set in SetUp and reset in TearDown.
    Connection& conn() { return *m_conn; }

    std::unique_ptr<vztest::TestDatabase> m_db;
    std::unique_ptr<Connection> m_conn;
};

TEST_P(ScriptRunner, ErrorNamesTheStatementAndRollsBackItsTransaction)
{
    const QString script = QStringLiteral("CREATE TABLE T_A (X INTEGER, NOME VARCHAR(20));\n"
                                          "INSERT INTO T_A VALUES (1, 'antes do commit');\n"
                                          "COMMIT;\n"
                                          "INSERT INTO T_A VALUES (2, 'depois');\n"
                                          "\n"
                                          "-- a table that does not exist\n"
                                          "INSERT INTO NAO_EXISTE\n  VALUES (3);\n"
                                          "INSERT INTO T_A VALUES (4, 'nunca');\n");
    try {
        // runScript must throw; reaching the next line means the bad statement was accepted.
        vz::sql::runScript(conn(), script);
        FAIL() << "no error";
    } catch (const SqlError& e) {
        const QString msg = e.message();
        EXPECT_TRUE(msg.contains(QStringLiteral("comando 5"))) << msg.toStdString();
        EXPECT_TRUE(msg.contains(QStringLiteral("linha 7"))) << msg.toStdString();
        EXPECT_TRUE(msg.contains(QStringLiteral("INSERT INTO NAO_EXISTE"))) << msg.toStdString();
        EXPECT_FALSE(msg.contains(QStringLiteral("VALUES (3)"))) << "only the first line";
    }
    // The table and the committed row stay; the row after COMMIT is rolled back.
    EXPECT_EQ(asText(rows(conn(), "SELECT X, NOME FROM T_A ORDER BY X")), QStringList{"1 | antes do commit"});
}

TEST_P(ScriptRunner, RunsTriggersWithInnerTerminatorsAndUsesTablesCreatedEarlier)
{
    QString script;
    // isFirebird holds for every server but PostgreSQL. Firebird needs SET TERM to change the
    // terminator around the trigger body, while PostgreSQL wraps the function body in $$ quotes;
    // in both, the literal 'gatilho;' holds a semicolon that must not end a statement.
    if (isFirebird()) {
        script = QStringLiteral(
            "SET SQL DIALECT 3;\nSET NAMES WIN1252;\n"
            "CREATE TABLE T_B (X INTEGER, Y VARCHAR(10));\n"
            "SET TERM ^ ;\n"
            "CREATE TRIGGER T_B_BI FOR T_B BEFORE INSERT AS\nBEGIN\n  NEW.Y = 'gatilho;';\nEND^\n"
            "SET TERM ; ^\n"
            "INSERT INTO T_B (X) VALUES (7);\n");
    } else {
        script = QStringLiteral(
            "CREATE TABLE T_B (X INTEGER, Y VARCHAR(10));\n"
            "CREATE FUNCTION T_B_BI() RETURNS trigger AS $$\nBEGIN\n  NEW.Y := 'gatilho;';\n  RETURN "
            "NEW;\nEND;\n$$ LANGUAGE plpgsql;\n"
            "CREATE TRIGGER T_B_BI BEFORE INSERT ON T_B FOR EACH ROW EXECUTE FUNCTION T_B_BI();\n"
            "INSERT INTO T_B (X) VALUES (7);\n");
    }
    // The final INSERT relies on the table and trigger created earlier in the same run; Y is
    // filled only by the trigger, since the INSERT names X alone.
    vz::sql::runScript(conn(), script);
    EXPECT_EQ(asText(rows(conn(), "SELECT X, Y FROM T_B")), QStringList{"7 | gatilho;"});
}

TEST_P(ScriptRunner, MissingFileGivesAClearMessage)
{
    try {
        // A path under the system temp directory that the test expects not to exist.
        vz::sql::runScriptFile(conn(), QDir::tempPath() + "/nao-existe-vz.sql");
        FAIL() << "no error";
    } catch (const SqlError& e) {
        // The message must carry the file name, so the file that could not be read is identified.
        EXPECT_TRUE(e.message().contains(QStringLiteral("nao-existe-vz.sql"))) << e.message().toStdString();
    }
}

// Only Firebird embedded and PostgreSQL run these tests; serverParamName gives each instance its
// readable name.
INSTANTIATE_TEST_SUITE_P(Servers, ScriptRunner, ::testing::Values(Server::FirebirdEmbedded, Server::Postgres),
                         vztest::serverParamName);

} // namespace
