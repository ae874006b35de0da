/*
 * Compares the per-server trait records with a table that has one row per driver id. A record is
 * reached by its id text or by its DriverId, and both lookups must give the same object, while any
 * other text gives the Unknown record. The file also checks how each server writes a text
 * parameter, and how a Database picks its record from the driver name and its connection
 * parameters.
 */
#include "platform/sql/ServerTraits.h"
#include "platform/sql/Database.h"

#include <gtest/gtest.h>

using namespace vz::sql;

namespace {

// One row of expected traits, with the flags in the order of the table's header comment.
struct ServerCase {
    const char* id;
    DriverId driver;
    bool available, explicitStart, errorAborts, timeoutOnOpen, watchdog, returning, castText;
    int port;
    bool embedded, toolCommands, userSchema, hostInName;
};

const ServerCase kServers[] = {
    // id     driver          avail  start  abort  open   watch  ret    cast   port  emb    tool   schema host
    {"FB", DriverId::FB, true, false, false, true, true, true, true, 3050, true, true, false, true},
    {"PG", DriverId::PG, true, true, true, false, false, true, false, 5432, false, false, false, true},
    {"Ora", DriverId::Ora, false, false, false, true, false, false, false, 1521, false, false, true, true},
    {"SQLite", DriverId::SQLite, false, false, false, true, false, false, false, 0, false, false, false,
     false},
};

} // namespace

TEST(ServerTraits, EachServerIsDescribedOnce)
{
    for (const ServerCase& c : kServers) {
        SCOPED_TRACE(c.id);
        // The record is looked up by text and then by enum, and comparing the two addresses shows
        // there is one record per server.
        const ServerTraits& t = serverTraits(QString::fromLatin1(c.id));
        EXPECT_EQ(&t, &serverTraits(c.driver));
        EXPECT_EQ(t.id, c.driver);
        EXPECT_EQ(driverIdText(c.driver), QString::fromLatin1(c.id));
        EXPECT_STREQ(t.dialect, c.id); // the translator is told the driver id
        EXPECT_EQ(t.available, c.available);
        EXPECT_EQ(t.explicitTransactionStart, c.explicitStart);
        EXPECT_EQ(t.errorAbortsTransaction, c.errorAborts);
        EXPECT_EQ(t.timeoutOnOpen, c.timeoutOnOpen);
        EXPECT_EQ(t.watchdogTimeout, c.watchdog);
        EXPECT_EQ(t.returning, c.returning);
        EXPECT_EQ(t.castTextParams, c.castText);
        // Only PG has likeTextOnly, so that flag is checked apart from the table.
        EXPECT_EQ(t.likeTextOnly, c.driver == DriverId::PG);
        EXPECT_EQ(t.defaultPort, c.port);
        EXPECT_EQ(t.embeddedWithoutHost, c.embedded);
        EXPECT_EQ(t.scriptToolCommands, c.toolCommands);
        EXPECT_EQ(t.userSchema, c.userSchema);
        EXPECT_EQ(t.hostInDatabaseName, c.hostInName);
    }
}

TEST(ServerTraits, IdsAreComparedAsWritten)
{
    // Ids match exactly as written: lower case, a full server name, a leading space and the empty
    // text all miss.
    for (const char* id : {"", "fb", "pg", "ORA", "Firebird", " FB"}) {
        SCOPED_TRACE(id);
        const ServerTraits& t = serverTraits(QString::fromLatin1(id));
        EXPECT_EQ(t.id, DriverId::Unknown);
        EXPECT_FALSE(t.available);
        EXPECT_FALSE(t.explicitTransactionStart);
        EXPECT_STREQ(t.dialect, "");
    }
}

TEST(ServerTraits, TextParametersAreCastOnlyWhereTheServerNeedsIt)
{
    // Firebird casts the parameter to VARCHAR of the given length; a length of 0 becomes
    // VARCHAR(1).
    EXPECT_EQ(serverTraits(DriverId::FB).textParam("PADRAO", 12), "CAST(:PADRAO AS VARCHAR(12))");
    EXPECT_EQ(serverTraits(DriverId::FB).textParam("PADRAO", 0), "CAST(:PADRAO AS VARCHAR(1))");
    // Servers without castTextParams get the bare placeholder.
    EXPECT_EQ(serverTraits(DriverId::PG).textParam("PADRAO", 12), ":PADRAO");
    EXPECT_EQ(serverTraits(DriverId::Ora).textParam("PADRAO", 12), ":PADRAO");
}

// Shows the driver parameters a connection would connect with.
struct ParamsProbe : Database {
    using Database::connectionParams;
};

TEST(ServerTraits, AConnectionFollowsItsDriverId)
{
    ParamsProbe db;
    // A new connection with no driver name gets the Unknown record.
    EXPECT_EQ(db.server().id, DriverId::Unknown);
    db.setDriverName("PG");
    EXPECT_EQ(db.server().id, DriverId::PG);
    db.setDriverName("FB");
    // A Firebird database without a host opens through the embedded engine; with one, it does not.
    db.params() << "Database=/tmp/x.fdb";
    // A Database parameter with no Server parameter makes the connection embedded.
    EXPECT_TRUE(db.connectionParams().forceEmbedded);
    db.params() << "Server=127.0.0.1";
    EXPECT_FALSE(db.connectionParams().forceEmbedded);
    // After clearParams the connection reports the Unknown record again.
    db.clearParams();
    EXPECT_EQ(db.server().id, DriverId::Unknown);
}
