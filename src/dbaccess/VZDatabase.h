#pragma once
// Connection component: keeps its own server settings and turns them into the platform's
// parameter list and data-type map rules at every connect. Also the two field classes the query
// component creates for currency and memo columns.
#include "platform/data/Field.h"
#include "platform/sql/Database.h"

#include <memory>

namespace vz {

// SQL-log identity of a connection.
struct TVZGravaLog {
    QString NmMaquina;
    QString NrIP;
};

class TVZCustomDatabase : public sql::Database {
public:
    TVZCustomDatabase();
    ~TVZCustomDatabase() override;

    QString DatabaseName() const { return FDatabaseName; }
    void setDatabaseName(const QString& value); // splits "host:database"
    QString HostName() const { return FHostName; }
    void setHostName(const QString& v) { FHostName = v; }
    QString Database() const { return FDatabase; }
    void setDatabase(const QString& v) { FDatabase = v; }
    QString User() const { return FUser; }
    void setUser(const QString& v) { FUser = v; }
    QString Password() const { return FPassword; }
    void setPassword(const QString& v) { FPassword = v; }
    QString NmUsuario() const { return FNmUsuario; }
    void setNmUsuario(const QString& v) { FNmUsuario = v; }
    QString NmMaquina() const { return FNmMaquina; }
    QString NrIP() const { return FNrIP; }
    bool GravaLog() const { return FGravaLog; }
    void setGravaLogField(bool v) { FGravaLog = v; } // the property alone: no log identity
    int Port() const { return FPort; }
    void setPort(int v) { FPort = v; }
    TVZGravaLog* DadosGravaLog() const { return FDadosGravaLog.get(); }

    // Driver id ("FB", "Ora", "PG").
    QString DriverID() const { return driverName(); }
    void setDriverID(const QString& id) { setDriverName(id); }

    bool Connected() const { return connected(); }
    void setConnected(bool value) override;

    // Makes this connection a copy of another one and connects it.
    void GetDatabase(TVZCustomDatabase* ADatabase);
    void SetGravaLog(bool Value);

private:
    void rebuildParams();
    void installMapRules(const std::vector<sql::MapRule>& rules);

    QString FDatabaseName;
    QString FHostName;
    QString FDatabase;
    QString FUser;
    QString FPassword;
    QString FNmUsuario;
    QString FNmMaquina;
    QString FNrIP;
    bool FGravaLog = false;
    int FPort = 0;
    std::unique_ptr<TVZGravaLog> FDadosGravaLog;
};

class TVZDatabase : public TVZCustomDatabase {};

// Map rule sets installed at connect, per driver id.
const std::vector<sql::MapRule>& firebirdMapRules();
const std::vector<sql::MapRule>& oracleMapRules();
const std::vector<sql::MapRule>& postgresMapRules();

// Currency columns: shown as plain numbers; a declared size above 32 is refused.
class TVZFloatField : public data::Field {
public:
    explicit TVZFloatField(const data::FieldDef& def);
    void setSize(int size) override;
};

// Memo columns (an Oracle CLOB reports itself as a memo).
class TVZBlobField : public data::Field {
public:
    explicit TVZBlobField(const data::FieldDef& def);
    void SetFieldType(data::FieldType value);
};

} // namespace vz
