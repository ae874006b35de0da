// The size-position back-fill on every server of the configuration database: a row whose update
// fails is skipped alone; the rows before and after it are committed with the unit.
#include "support/TestDataModule.h"

#include "datamodule/UntDMConfig.h"

#include <gtest/gtest.h>

using namespace vz;
using namespace vztest;

namespace {

// Empty fixture whose only parameter is a Server; VZ_INSTANTIATE_SERVERS at the end creates one
// instance of the test per server, and GetParam() places both test databases on that server.
class PosTamOnServer : public ::testing::TestWithParam<Server> {};

} // namespace

TEST_P(PosTamOnServer, AFailedRowIsSkippedAloneAndTheOthersAreCommitted)
{
    auto erp = createTestDatabase(GetParam(), 4096, QStringLiteral("erp"));
    auto config = createTestDatabase(GetParam(), 4096, QStringLiteral("cfg"));
    VZ_REQUIRE_DB(*erp);
    runScripts(erp->params, {}, QStringLiteral(R"(
        CREATE TABLE PRODUTO_001 (CODIGO VARCHAR(15) NOT NULL PRIMARY KEY, FAIXA VARCHAR(3));
        CREATE TABLE FAIXA_ITEN_001 (FAIXA VARCHAR(3) NOT NULL, POSICAO INTEGER NOT NULL, TAMANHO VARCHAR(4) NOT NULL,
                                     PRIMARY KEY (FAIXA, POSICAO));
        INSERT INTO PRODUTO_001 VALUES ('P1', '001');
        INSERT INTO PRODUTO_001 VALUES ('P2', '001');
        INSERT INTO FAIXA_ITEN_001 VALUES ('001', 1, 'P');
        INSERT INTO FAIXA_ITEN_001 VALUES ('001', 2, 'M');
        INSERT INTO FAIXA_ITEN_001 VALUES ('001', 3, 'G');
        COMMIT;
    )"));
    // Position 2 is refused by the configuration base: that row's update fails.
    runScripts(config->params, {}, QStringLiteral(R"(
        CREATE TABLE PA_ITEN (PAIT_CONFIG INTEGER NOT NULL, PAIT_CODI VARCHAR(15) NOT NULL, PAIT_COR VARCHAR(3) NOT NULL,
                              PAIT_TAM VARCHAR(4) NOT NULL, PAIT_POS_TAM INTEGER CHECK (PAIT_POS_TAM <> 2));
        INSERT INTO PA_ITEN VALUES (1, 'P1', 'AZ', 'G', NULL);
        INSERT INTO PA_ITEN VALUES (1, 'P1', 'AZ', 'M', NULL);
        INSERT INTO PA_ITEN VALUES (1, 'P1', 'AZ', 'P', NULL);
        INSERT INTO PA_ITEN VALUES (1, 'P2', 'AZ', 'G', NULL);
        INSERT INTO PA_ITEN VALUES (2, 'P2', 'VM', 'P', NULL);
        COMMIT;
    )"));
    {
        // The data module exists only inside this block, so it is destroyed before the
        // configuration base is read back through a new connection.
        auto dm = newDataModule(erp->params, config->params);
        dm->AlimentaPosTam();
    }
    auto leitura = config->connect();
    QStringList linhas;
    for (const auto& r :
         fetchAll(leitura->connection(), "SELECT PAIT_CONFIG, PAIT_CODI, PAIT_TAM, PAIT_POS_TAM FROM PA_ITEN "
                                         "ORDER BY PAIT_CONFIG, PAIT_CODI, PAIT_TAM"))
        linhas << QStringLiteral("%1 %2 %3 %4")
                      .arg(r[0].toString(), r[1].toString(), r[2].toString(),
                           r[3].isNull() ? QStringLiteral("-") : r[3].toString());
    // Worked trace: P1 and P2 are both in band 001 (P=1, M=2, G=3), so each G row gets 3 and each
    // P row gets 1 in both configurations. P1 M would get 2, which the CHECK refuses, so only that
    // row keeps NULL (printed as "-") while the rows before and after it are kept.
    EXPECT_EQ(linhas, QStringList({"1 P1 G 3", "1 P1 M -", "1 P1 P 1", "1 P2 G 3", "2 P2 P 1"}));
}

VZ_INSTANTIATE_SERVERS(Servers, PosTamOnServer);
