/*
 * Builds one fixed description per known server and hands it out by enum value or by driver-id
 * text. Each builder starts from default traits and sets only what differs for its server.
 * serverTraits(DriverId) keeps every description in a function-local static, built on the first
 * call and returned by reference after that. The text lookup builds, once, a four-entry table of
 * names that point at those statics. Any id it does not know gets the default Unknown description.
 */
#include "ServerTraits.h"

#include <algorithm>
#include <array>

namespace vz::sql {

namespace {

ServerTraits firebird()
{
    ServerTraits t;
    t.id = DriverId::FB;
    t.driverId = "FB";
    t.available = true;
    t.watchdogTimeout = true;
    t.returning = true;
    t.returningOld = true;
    t.castTextParams = true;
    t.executeBlock = true;
    t.oneRowTable = "RDB$DATABASE";
    t.defaultPort = 3050;
    t.dialect = "FB";
    t.embeddedWithoutHost = true;
    t.scriptToolCommands = true;
    t.readOnlyErrorCode = 335544361; // isc_read_only_trans (its SQLSTATE is the general 42000)
    return t;
}

ServerTraits oracle()
{
    ServerTraits t;
    t.id = DriverId::Ora;
    t.driverId = "Ora";
    t.oneRowTable = "DUAL";
    t.defaultPort = 1521;
    t.dialect = "Ora";
    t.userSchema = true;
    return t;
}

ServerTraits postgres()
{
    ServerTraits t;
    t.id = DriverId::PG;
    t.driverId = "PG";
    t.available = true;
    t.explicitTransactionStart = true;
    t.errorAbortsTransaction = true;
    t.timeoutOnOpen = false;
    t.returning = true;
    t.multiRowValues = true;
    t.likeTextOnly = true;
    t.readOnlyInSavepoint = true;
    t.readOnlyErrorState = "25006";
    t.defaultPort = 5432;
    t.dialect = "PG";
    return t;
}

ServerTraits sqlite()
{
    ServerTraits t;
    t.id = DriverId::SQLite;
    t.driverId = "SQLite";
    t.dialect = "SQLite";
    // With the host split off, a file name such as "C:\\data.db" keeps its drive letter.
    t.hostInDatabaseName = false;
    return t;
}

} // namespace

const ServerTraits& serverTraits(DriverId id)
{
    // The statics are built on the first call and live for the rest of the program, so the
    // references handed out stay valid.
    static const ServerTraits unknown;
    static const ServerTraits fb = firebird();
    static const ServerTraits ora = oracle();
    static const ServerTraits pg = postgres();
    static const ServerTraits lite = sqlite();
    switch (id) {
    case DriverId::FB: return fb;
    case DriverId::Ora: return ora;
    case DriverId::PG: return pg;
    case DriverId::SQLite: return lite;
    case DriverId::Unknown: break;
    }
    return unknown;
}

const ServerTraits& serverTraits(const QString& driverId)
{
    // Asked at every statement: the names and their traits looked up once.
    struct Known {
        QLatin1StringView name;
        const ServerTraits* traits;
    };
    // The name views point into the driverId literals of the static descriptions, which outlive
    // this table.
    static const std::array<Known, 4> known = [] {
        std::array<Known, 4> k;
        int i = 0;
        for (DriverId id : {DriverId::FB, DriverId::Ora, DriverId::PG, DriverId::SQLite}) {
            const ServerTraits& t = serverTraits(id);
            k[std::size_t(i++)] = {QLatin1StringView(t.driverId), &t};
        }
        return k;
    }();
    for (const Known& k : known)
        if (driverId == k.name) return *k.traits;
    return serverTraits(DriverId::Unknown);
}

QString ServerTraits::textParam(const QString& name, int length) const
{
    // textParam("NOME", 30) gives "CAST(:NOME AS VARCHAR(30))" on Firebird and ":NOME" on servers
    // without the flag.
    if (castTextParams) return QStringLiteral("CAST(:%1 AS VARCHAR(%2))").arg(name).arg(std::max(length, 1));
    return QLatin1Char(':') + name;
}

QString driverIdText(DriverId id)
{
    // The Unknown id gives an empty text.
    return QString::fromLatin1(serverTraits(id).driverId);
}

} // namespace vz::sql
