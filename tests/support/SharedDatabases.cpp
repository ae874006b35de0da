// Databases made once per test process (kept apart from TestDatabases.cpp so that only programs
// that use them register the environment that drops them).
#include "TestDatabases.h"

#include <map>
#include <utility>

namespace vztest {

namespace {

std::map<std::pair<QString, Server>, SharedDatabase>& made()
{
    static std::map<std::pair<QString, Server>, SharedDatabase> m;
    return m;
}

class DropSharedDatabases : public ::testing::Environment {
public:
    void TearDown() override
    {
        for (auto& [key, d] : made()) {
            d.conn.reset();
            if (d.configured) dropDatabase(d.params);
        }
        made().clear();
    }
};

[[maybe_unused]] const auto* const kDropShared = ::testing::AddGlobalTestEnvironment(new DropSharedDatabases);

} // namespace

vz::sql::Connection& SharedDatabase::connection() const
{
    if (!conn) conn = vz::sql::Connection::connect(params);
    return *conn;
}

const SharedDatabase& sharedDatabase(const QString& key, Server s, const QString& what,
                                     const DatabaseMaker& make, bool creates)
{
    auto& m = made();
    if (auto it = m.find({key, s}); it != m.end()) return it->second;
    SharedDatabase& d = m[{key, s}];
    d.server = s;
    if (!configured(s)) return d;
    d.configured = true;
    d.params = newDatabaseParams(s, key);
    try {
        if (!creates) createDatabase(d.params);
        make(d.params);
    } catch (const vz::Exception& e) {
        d.error = what + QStringLiteral(": ") + e.message();
    }
    return d;
}

const SharedDatabase& erpFixture(Server s, bool loadScripts)
{
    if (s != Server::FirebirdEmbedded)
        return sharedDatabase(QStringLiteral("erp"), s, QStringLiteral("ERP de teste"), loadErpFixture);
    if (loadScripts)
        return sharedDatabase(QStringLiteral("erp-loaded"), s, QStringLiteral("ERP de teste"),
                              loadErpFixture);
    // Loading takes a second: a file loaded once per fixture version serves every process, each
    // working on its own copy.
    return sharedDatabase(
        QStringLiteral("erp"), s, QStringLiteral("ERP de teste"),
        [](const ConnectionParams& p) {
            const QString digest = filesDigest({fixturePath(QStringLiteral("erp/erp_firebird.sql")),
                                                fixturePath(QStringLiteral("erp/erp_demo_data.sql"))});
            copyOfTemplate(p.database, QStringLiteral("erp-") + digest, loadErpFixture);
        },
        true);
}

} // namespace vztest
