// The data module's array statement on every server: rows bound column by column with their types,
// nothing executed without rows, and a refused row leaving none of its unit of work.
#include "datamodule/LoteSQL.h"
#include "dbaccess/VZTransaction.h"
#include "dbaccess/VZTransactionGuard.h"
#include "support/TestDatabases.h"

#include <gtest/gtest.h>

using namespace vz;
using namespace vztest;
using data::FieldType;

namespace {

class LoteSQLTest : public ::testing::TestWithParam<Server> {
protected:
    void SetUp() override
    {
        tdb = createTestDatabase(GetParam());
        // Returning here leaves db null and LOTE_T uncreated; each test starts with VZ_REQUIRE_DB
        // on tdb before it touches db, so nothing here may assume a connection.
        if (!tdb->available()) return;
        db = tdb->connect();
        // The transaction is bound to this connection so the tests can commit with CommitRetaining
        // and wrap Executa in a TVZTransactionGuard.
        transacao.setConnection(db.get());
        // NOME, QTD and VALOR accept nulls so a row can bind empty Values, and the primary key on
        // COD is what lets the second test provoke a refused row by repeating a key.
        exec(*db, "CREATE TABLE LOTE_T (COD VARCHAR(5) NOT NULL PRIMARY KEY, NOME VARCHAR(20), QTD INTEGER, "
                  "VALOR NUMERIC(15,2))");
    }
    void TearDown() override
    {
        // The connection is released before the test database that produced it, the reverse of the
        // order SetUp made them in.
        db.reset();
        tdb.reset();
    }
    std::unique_ptr<TestDatabase> tdb;
    std::unique_ptr<TVZDatabase> db;
    TVZTransaction transacao;
};

} // namespace

TEST_P(LoteSQLTest, ExecutesTheRowsAddedWithTheirValues)
{
    VZ_REQUIRE_DB(*tdb);
    // The statement text is given as two lines, and VALOR is named without a type, so its
    // parameter is expected to stay ftUnknown while QTD takes the declared ftInteger.
    TLoteSQL ins(*db, {"INSERT INTO LOTE_T (COD, NOME, QTD, VALOR)", "VALUES (:COD, :NOME, :QTD, :VALOR)"},
                 {{"COD", FieldType::ftString},
                  {"NOME", FieldType::ftString},
                  {"QTD", FieldType::ftInteger},
                  "VALOR"});
    // With no rows added, Executa must run nothing and leave the row count at zero.
    ins.Executa(); // no rows: nothing runs
    EXPECT_EQ(ins.Tamanho(), 0);
    ins.Adiciona({Value(QStringLiteral("A")), Value(QStringLiteral("Ação")), Value(qint64(1)), Value(2.5)});
    // A default Value binds null, which the read-back shows as <null> for the column and for both
    // length functions.
    ins.Adiciona({Value(QStringLiteral("B")), Value(), Value(qint64(2)), Value()});
    // An empty string stays distinct from null: the lengths read back as 0, not <null>.
    ins.Adiciona({Value(QStringLiteral("C")), Value(QStringLiteral("")), Value(qint64(3)), Value(10.0)});
    EXPECT_EQ(ins.Tamanho(), 3);
    EXPECT_EQ(ins.Query().paramByName(QStringLiteral("QTD")).dataType(), FieldType::ftInteger);
    EXPECT_EQ(ins.Query().paramByName(QStringLiteral("VALOR")).dataType(), FieldType::ftUnknown);
    ins.Executa();
    // CommitRetaining makes the three rows visible to the read-back while keeping the transaction
    // open for later statements.
    transacao.CommitRetaining();
    EXPECT_EQ(
        rows(*db,
             "SELECT COD, NOME, QTD, VALOR, CHAR_LENGTH(NOME), OCTET_LENGTH(NOME) FROM LOTE_T ORDER BY COD"),
        QStringList({"A|Ação|1|2.5|4|4", "B|<null>|2|<null>|<null>|<null>", "C||3|10|0|0"}));
}

TEST_P(LoteSQLTest, ARefusedRowLeavesNoneOfItsUnitOfWork)
{
    VZ_REQUIRE_DB(*tdb);
    TLoteSQL ins(*db, {"INSERT INTO LOTE_T (COD, QTD)", "VALUES (:COD, :QTD)"},
                 {{"COD", FieldType::ftString}, {"QTD", FieldType::ftInteger}});
    // The third row repeats key A, so it is the row the server refuses; it has zero-based index 2.
    for (const char* cod : {"A", "B", "A"}) ins.Adiciona({Value(QString::fromLatin1(cod)), Value(qint64(1))});
    try {
        // No rows may remain afterwards, so leaving this scope through the exception without
        // Commit must also undo rows A and B, which were sent before the refused one.
        TVZTransactionGuard unidade(transacao);
        ins.Executa();
        unidade.Commit();
        ADD_FAILURE() << "the repeated key was accepted";
    } catch (const EDatabaseError&) {
    }
    // The failing row is reported by its zero-based position in the array, so the repeated third
    // row gives 2.
    EXPECT_EQ(ins.Query().failedArrayRow(), 2);
    EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM LOTE_T").toInt(), 0);
}

VZ_INSTANTIATE_SERVERS(Servidores, LoteSQLTest);
