// A new read through the query component on PostgreSQL, whose driver sends it with its values in
// one round trip: a function it calls runs once, whatever text the values have.
#include "dbaccess/VZQuery.h"
#include "support/TestDatabases.h"

#include <gtest/gtest.h>

using namespace vz;
using namespace vztest;

TEST(PgReadOnce, AFunctionAReadCallsRunsOnceWhateverTheTextOfItsValue)
{
    auto tdb = createTestDatabase(Server::Postgres);
    VZ_REQUIRE_DB(*tdb);
    auto db = tdb->connect();
    exec(*db, "CREATE SEQUENCE CHAMADAS");
    exec(*db, "CREATE TABLE ESCRITAS (COD INTEGER)");
    exec(*db, "CREATE FUNCTION ESCREVE(X INTEGER) RETURNS INTEGER LANGUAGE plpgsql AS $$ BEGIN "
              "PERFORM nextval('chamadas'); INSERT INTO ESCRITAS VALUES (X); RETURN X; END $$");
    int k = 0;
    for (const QString& cod : {QStringLiteral("123   "), QStringLiteral(" 1"), QStringLiteral("7")}) {
        for (bool inTransaction : {false, true}) {
            SCOPED_TRACE(cod.toStdString() + (inTransaction ? " in a transaction" : ""));
            if (inTransaction) run(*db, "INSERT INTO ESCRITAS VALUES (0)");
            TVZQuery q;
            q.setDatabase(db.get());
            q.sql().add(QStringLiteral("SELECT ESCREVE(:COD) AS R FROM (SELECT %1 AS N) T").arg(++k));
            q.paramByName("COD").setAsString(cod);
            q.Open();
            EXPECT_EQ(q.fieldByName("R")->asInteger(), cod.trimmed().toInt());
            q.close();
            db->commitRetaining();
            EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM ESCRITAS WHERE COD <> 0").toInt(), 1);
            EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM ESCRITAS WHERE COD = 0").toInt(),
                      inTransaction ? 1 : 0);
            exec(*db, "DELETE FROM ESCRITAS");
        }
    }
    // Each call drew one number: 6 reads, 6 numbers.
    EXPECT_EQ(scalar(*db, "SELECT last_value FROM chamadas").toInt(), 6);
}
