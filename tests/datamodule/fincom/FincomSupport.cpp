/*
 * Provides the fincom suite's test databases: for each server an ERP database built on first
 * request from the schema and demo-data scripts, and one embedded Firebird configuration database
 * holding the CONDICAO table. erpBase and configBase keep their TestBase records in function-local
 * statics, so the create-and-script work runs once per process and later calls return the same
 * record, with any failure kept in its error text instead of thrown. newDataModule points both
 * connections of a fresh data module at these bases, run and scalar execute bound SQL on them, and
 * a registered gtest environment drops every base after the whole run.
 */
#include "FincomSupport.h"

#include "platform/sql/SqlScript.h"
#include "platform/sql/firebird/FirebirdAdmin.h"
#include "platform/sql/postgres/PostgresAdmin.h"

#include <QCoreApplication>
#include <QFile>
#include <QUuid>

#include <gtest/gtest.h>

#include <map>

namespace fincom {

// Lets gtest print a Server parameter by its name in messages and test names.
std::ostream& operator<<(std::ostream& os, Server s) { return os << serverName(s); }

const char* serverName(Server s)
{
    switch (s) {
    case Server::FirebirdEmbedded: return "FirebirdEmbedded";
    case Server::FirebirdServer: return "FirebirdServer";
    case Server::Postgres: return "Postgres";
    }
    // Reached only for a value outside the three enumerators.
    return "?";
}

namespace {

vz::sql::ConnectionParams paramsOf(const TestBase& b)
{
    vz::sql::ConnectionParams p;
    p.driverId = b.driverId;
    p.host = b.host;
    p.port = b.port;
    p.database = b.database;
    p.user = b.user;
    p.password = b.password;
    // A Firebird base without a host is opened embedded; Postgres bases never are.
    p.forceEmbedded = b.driverId == "FB" && b.host.isEmpty();
    return p;
}

void dropBase(const TestBase& b)
{
    // Skips bases whose server was not available or that never got a name; drop errors are
    // swallowed so one failing base does not stop the others from being dropped.
    if (!b.configured || b.database.isEmpty()) return;
    try {
        if (b.driverId == "FB") {
            vz::sql::firebird::dropDatabase(paramsOf(b));
        } else {
            vz::sql::ConnectionParams admin = paramsOf(b);
            // The target database cannot be dropped over a connection to itself, so the drop runs
            // from the "postgres" maintenance database.
            admin.database = "postgres";
            vz::sql::postgres::dropDatabase(admin, b.database);
        }
    } catch (...) {
    }
}

std::map<Server, TestBase>& erpBases()
{
    // Function-local statics are built on first use, so they exist whenever kDropBases'
    // environment or a test reaches them.
    static std::map<Server, TestBase> m;
    return m;
}

TestBase& configSlot()
{
    static TestBase b;
    return b;
}

class DropBases : public ::testing::Environment {
public:
    void TearDown() override
    {
        for (auto& [s, b] : erpBases()) dropBase(b);
        dropBase(configSlot());
    }
};

// Registered during static initialisation, so gtest runs DropBases::TearDown once after all tests;
// gtest owns the environment object.
[[maybe_unused]] const auto* const kDropBases = ::testing::AddGlobalTestEnvironment(new DropBases);

// Takes the first ten of the UUID's 32 hex digits, lowercased, so concurrent runs get distinct
// file and database names.
QString unique() { return QUuid::createUuid().toString(QUuid::Id128).left(10).toLower(); }

// Creates the empty database described by `b` (which must have its settings filled).
void createBase(TestBase& b)
{
    if (b.driverId == "FB") {
        vz::sql::firebird::createDatabase(paramsOf(b), 8192);
    } else {
        vz::sql::ConnectionParams admin = paramsOf(b);
        admin.database = "postgres";
        vz::sql::postgres::createDatabase(admin, b.database, "WIN1252");
    }
}

} // namespace

const TestBase& erpBase(Server s)
{
    auto& m = erpBases();
    if (auto it = m.find(s); it != m.end()) return it->second;
    // The entry is inserted before the availability checks, so a missing server is remembered as
    // unconfigured and later calls return it at the find above without retrying.
    TestBase& b = m[s];
    switch (s) {
    case Server::FirebirdEmbedded:
        b.configured = true;
        b.driverId = "FB";
        b.user = "SYSDBA";
        b.password = "masterkey";
        b.database = vztest::scratchDir() + "/fincom-erp-" + unique() + ".fdb";
        break;
    case Server::FirebirdServer: {
        const auto st = vztest::firebirdServer();
        // No Firebird server set up: the base stays unconfigured with an empty error.
        if (st.host.isEmpty()) return b;
        b.configured = true;
        b.driverId = "FB";
        b.host = st.host;
        b.port = st.port;
        b.user = st.user;
        b.password = st.password;
        b.database = st.dir + "/fincom-erp-" + unique() + ".fdb";
        break;
    }
    case Server::Postgres: {
        const auto st = vztest::postgresServer();
        if (st.host.isEmpty()) return b;
        b.configured = true;
        b.driverId = "PG";
        b.host = st.host;
        b.port = st.port;
        b.user = st.user;
        b.password = st.password;
        b.database = "fincom_erp_" + unique();
        break;
    }
    }
    // Schema runs before demo data because the data needs its tables; a failure leaves the base
    // configured, so teardown still drops a partially built database.
    try {
        createBase(b);
        auto conn = vz::sql::Connection::connect(paramsOf(b));
        const QString schema = s == Server::Postgres ? "erp/erp_postgres.sql" : "erp/erp_firebird.sql";
        vz::sql::runScriptFile(*conn, vztest::fixturePath(schema));
        vz::sql::runScriptFile(*conn, vztest::fixturePath("erp/erp_demo_data.sql"));
    } catch (const vz::Exception& e) {
        b.error = "ERP de teste: " + e.message();
    }
    return b;
}

const TestBase& configBase()
{
    TestBase& b = configSlot();
    // The flag is set before creation, so a failed attempt is not retried and its error stays.
    if (b.configured) return b;
    b.configured = true;
    b.driverId = "FB";
    b.user = "SYSDBA";
    b.password = "masterkey";
    b.database = vztest::scratchDir() + "/fincom-config-" + unique() + ".fdb";
    try {
        createBase(b);
        auto conn = vz::sql::Connection::connect(paramsOf(b));
        vz::sql::runScript(*conn,
                           "CREATE TABLE CONDICAO (\n"
                           "  COND_CONF INTEGER NOT NULL,\n"
                           "  COND_CODCOND INTEGER NOT NULL,\n"
                           "  COND_DESCRICAO VARCHAR(60),\n"
                           "  COND_NRPAR INTEGER,\n"
                           "  COND_DIAVE INTEGER,\n"
                           "  COND_NRDIA INTEGER,\n"
                           "  COND_ENTRADA INTEGER,\n"
                           "  COND_DESCMAX NUMERIC(15,2),\n"
                           "  COND_PRAZOINI INTEGER,\n"
                           "  COND_TAXA NUMERIC(15,4),\n"
                           "  COND_TABELA VARCHAR(5),\n"
                           "  PRIMARY KEY (COND_CONF, COND_CODCOND));\n");
    } catch (const vz::Exception& e) {
        b.error = "Base de configuração de teste: " + e.message();
    }
    return b;
}

std::unique_ptr<vz::TDMConfig> newDataModule(Server s)
{
    auto dm = std::make_unique<vz::TDMConfig>();
    // All settings are applied before setConnected(true), which opens the connection with them.
    const auto connect = [](vz::TVZDatabase& db, const TestBase& b) {
        db.setDriverID(b.driverId);
        db.setHostName(b.host);
        db.setDatabase(b.database);
        db.setUser(b.user);
        db.setPassword(b.password);
        db.setPort(b.port);
        db.setConnected(true);
    };
    // Either base may be created here on first use; b.error is not checked at this point.
    connect(dm->VZDtERP, erpBase(s));
    connect(dm->VZDtConfig, configBase());
    return dm;
}

namespace {

void bindAll(vz::TVZQuery& q, std::initializer_list<Bind> binds)
{
    for (const auto& [name, v] : binds) {
        vz::sql::Param& p = q.paramByName(QString::fromLatin1(name));
        // Strings, dates, floats and integers go through their typed setters; any other type goes
        // through setValue.
        switch (v.type()) {
        case vz::ValueType::String: p.setAsString(v.stringRef()); break;
        case vz::ValueType::Date: p.setAsDate(v.toDate()); break;
        case vz::ValueType::Float: p.setAsFloat(v.toDouble()); break;
        case vz::ValueType::Integer: p.setAsInteger(v.toInt64()); break;
        default: p.setValue(v);
        }
    }
}

} // namespace

void run(vz::TVZDatabase& db, const QString& sql, std::initializer_list<Bind> binds)
{
    vz::TVZQuery q;
    q.setDatabase(&db);
    q.sql().add(sql);
    bindAll(q, binds);
    // Runs inside the connection's current transaction and commits nothing.
    q.ExecSQL();
}

vz::Value scalar(vz::TVZDatabase& db, const QString& sql, std::initializer_list<Bind> binds)
{
    vz::TVZQuery q;
    q.setDatabase(&db);
    q.sql().add(sql);
    bindAll(q, binds);
    q.Open();
    // No row yields a default vz::Value; otherwise only the first column of the first row is
    // returned.
    if (q.isEmpty()) return vz::Value();
    return q.field(0)->value();
}

} // namespace fincom
