/*
 * Sets up and tears down a fresh Firebird database for each parameterised test, either on the
 * embedded engine or on a configured server depending on the Target, and provides helpers that
 * prepare, bind, execute and collect rows. SetUp creates the database before connecting. TearDown
 * closes db before dropping the database. m_created limits the drop to databases that this fixture
 * created itself.
 */
#include "FbTestSupport.h"

#include <QUuid>

namespace fbtest {

std::string targetName(const testing::TestParamInfo<Target>& info)
{
    return info.param.name;
}

void FbFixture::SetUp()
{
    params.driverId = QStringLiteral("FB");
    if (isServer()) {
        const vztest::ServerSettings s = vztest::firebirdServer();
        VZ_REQUIRE_SERVER(s, "Firebird");
        params.host = s.host;
        params.port = s.port;
        params.user = s.user;
        params.password = s.password;
        // A new UUID file name in the server directory gives each test its own database.
        params.database = s.dir + "/" + QUuid::createUuid().toString(QUuid::WithoutBraces) + ".fdb";
    } else {
        params.database = vztest::scratchFile(".fdb");
        params.user = QStringLiteral("SYSDBA");
        params.forceEmbedded = true;
    }
    vz::sql::firebird::createDatabase(params);
    // Set only after createDatabase returns, so a creation that throws is never followed by a
    // drop.
    m_created = true;
    db = Connection::connect(params);
}

void FbFixture::TearDown()
{
    db.reset();
    if (m_created) {
        try {
            vz::sql::firebird::dropDatabase(params);
        } catch (const SqlError& e) {
            // The failure is recorded without a fatal stop, so the exception never escapes
            // TearDown.
            ADD_FAILURE() << "drop database: " << e.message().toStdString();
        }
    }
}

std::unique_ptr<Connection> FbFixture::connectAgain() const
{
    return Connection::connect(params);
}

std::vector<Row> FbFixture::run(Connection& c, const QString& sql, const std::vector<Value>& args)
{
    auto st = c.prepare(sql);
    for (size_t i = 0; i < args.size(); ++i) st->setParam(int(i), args[i]);
    st->execute();
    std::vector<Row> rows;
    Row row;
    // Statements without a result set, such as plain DML, return an empty vector.
    if (st->hasResultSet())
        while (st->fetch(row)) rows.push_back(row);
    return rows;
}

Value FbFixture::scalar(Connection& c, const QString& sql, const std::vector<Value>& args)
{
    const auto rows = run(c, sql, args);
    // Anything other than exactly one non-empty row is a test failure and yields a null Value; the
    // columns after the first are ignored.
    if (rows.size() != 1 || rows[0].empty()) {
        ADD_FAILURE() << "expected one row from " << sql.toStdString() << ", got " << rows.size();
        return Value();
    }
    return rows[0][0];
}

void FbFixture::ddl(const QString& sql)
{
    db->executeImmediate(sql);
    // The commit makes the new objects usable by the statements that follow.
    db->commit();
}

} // namespace fbtest
