#pragma once
// Fixture of the Firebird driver tests: each suite runs once against the embedded engine (a
// scratch file) and once against the server on loopback, each test on a new database.
#include "platform/sql/Driver.h"
#include "platform/sql/firebird/FirebirdAdmin.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace fbtest {

using vz::Value;
using vz::sql::Connection;
using vz::sql::ConnectionParams;
using vz::sql::SqlError;
using Row = std::vector<Value>;

struct Target {
    const char* name;
    bool server;
};

std::string targetName(const testing::TestParamInfo<Target>& info);
inline void PrintTo(const Target& t, std::ostream* os)
{
    *os << t.name;
}

class FbFixture : public testing::TestWithParam<Target> {
protected:
    void SetUp() override;
    void TearDown() override;

    bool isServer() const { return GetParam().server; }
    // A second, independent connection to the same database.
    std::unique_ptr<Connection> connectAgain() const;

    // Prepares, binds and executes on `c` (db when null); returns all rows when there are any.
    static std::vector<Row> run(Connection& c, const QString& sql, const std::vector<Value>& args = {});
    std::vector<Row> run(const QString& sql, const std::vector<Value>& args = {})
    {
        return run(*db, sql, args);
    }
    static Value scalar(Connection& c, const QString& sql, const std::vector<Value>& args = {});
    Value scalar(const QString& sql, const std::vector<Value>& args = {}) { return scalar(*db, sql, args); }
    // Runs DDL and commits it.
    void ddl(const QString& sql);

    ConnectionParams params;
    std::unique_ptr<Connection> db;

private:
    bool m_created = false;
};

// Message of the SqlError thrown by f (fails the test when nothing is thrown).
template <typename F>
SqlError expectSqlError(F&& f)
{
    try {
        f();
    } catch (const SqlError& e) {
        return e;
    }
    ADD_FAILURE() << "no SqlError was raised";
    return SqlError(QString());
}

} // namespace fbtest

// Runs a suite derived from FbFixture against both targets.
#define FB_INSTANTIATE(Suite)                                                                                \
    INSTANTIATE_TEST_SUITE_P(                                                                                \
        Fb, Suite, testing::Values(fbtest::Target{"Embedded", false}, fbtest::Target{"Server", true}),       \
        fbtest::targetName)

// gtest printing of values and strings.
namespace vz {
inline void PrintTo(const Value& v, std::ostream* os)
{
    *os << debugText(v).toStdString();
}
} // namespace vz
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE
