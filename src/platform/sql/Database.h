#pragma once
// The platform's connection: a driver id, a "Name=Value" parameter list, data-type map rules and
// transaction options; one driver Connection while connected, with one default transaction.
#include "Driver.h"
#include "MapRules.h"
#include "ServerTraits.h"

#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace vz::sql {

enum class DisconnectAction { Rollback, Commit };

struct TxOptions {
    bool autoStart = true;
    bool autoStop = false;
    bool autoCommit = false;
    DisconnectAction disconnectAction = DisconnectAction::Rollback;
};

class Database {
public:
    Database();
    virtual ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    QString name() const { return m_name; }
    void setName(const QString& n) { m_name = n; }

    // Driver id ("FB", "PG", "Ora"); clearing the parameter list clears it too.
    QString driverName() const { return m_driverName; }
    void setDriverName(const QString& id) { m_driverName = id; }
    // What the server of the driver id does differently.
    const ServerTraits& server() const { return serverTraits(m_driverName); }

    // "Name=Value" entries: Server, Database, User_name, Password, Port, Protocol, PageSize, ...
    QStringList& params() { return m_params; }
    const QStringList& params() const { return m_params; }
    void clearParams()
    {
        m_params.clear();
        m_driverName.clear();
    }
    QString paramValue(const QString& name) const;

    // Format options: map rules and whether the connection's own rules apply.
    std::vector<MapRule>& mapRules() { return m_mapRules; }
    const std::vector<MapRule>& mapRules() const { return m_mapRules; }
    bool ownMapRules() const { return m_ownMapRules; }
    void setOwnMapRules(bool b) { m_ownMapRules = b; }

    TxOptions& txOptions() { return m_txOptions; }

    bool connected() const { return bool(m_connection); }
    virtual void setConnected(bool value);
    void open() { setConnected(true); }
    void close() { setConnected(false); }

    // The driver connection; raises EDatabaseError when not connected.
    Connection& connection() const;
    Connection* connectionOrNull() const { return m_connection.get(); }
    // Changes at each connect: prepared statements of an older generation are stale.
    quint64 generation() const { return m_generation; }

    // Default transaction.
    bool inTransaction() const;
    // Units of work open on the default transaction (TVZTransactionGuard): above 0, a failed
    // statement leaves what it undoes to the unit.
    int openUnits() const { return m_openUnits; }
    void unitOpened() { ++m_openUnits; }
    void unitClosed() { --m_openUnits; }
    void startTransaction();
    void commit();
    void commitRetaining();
    void rollback();
    void rollbackRetaining();
    // Counts rollbacks of the default transaction and (re)connections: work done while the count
    // stayed the same has not been thrown away.
    quint64 rollbackCount() const { return m_rollbacks; }

    // Called before a disconnect (datasets close themselves) with `gone` false, and once more with
    // `gone` true when the database itself is destroyed (datasets forget it).
    void addDisconnectListener(void* owner, std::function<void(bool gone)> f);
    void removeDisconnectListener(void* owner);

protected:
    // Builds the driver parameters from the list and connects.
    virtual void doConnect();
    virtual void doDisconnect();
    ConnectionParams connectionParams() const;

private:
    QString m_name;
    QString m_driverName;
    QStringList m_params;
    std::vector<MapRule> m_mapRules;
    bool m_ownMapRules = false;
    TxOptions m_txOptions;
    std::unique_ptr<Connection> m_connection;
    quint64 m_generation = 0;
    quint64 m_rollbacks = 0;
    int m_openUnits = 0;
    std::vector<std::pair<void*, std::function<void(bool gone)>>> m_listeners;
};

// The platform's transaction object: a handle on the default transaction of a Database.
class Transaction {
public:
    Transaction() = default;
    virtual ~Transaction() = default;
    Database* connection() const { return m_connection; }
    void setConnection(Database* d) { m_connection = d; }
    TxOptions& options() { return m_options; }

    bool active() const { return m_connection && m_connection->inTransaction(); }
    void startTransaction() { db().startTransaction(); }
    void commit() { db().commit(); }
    void commitRetaining() { db().commitRetaining(); }
    void rollback() { db().rollback(); }
    void rollbackRetaining() { db().rollbackRetaining(); }

private:
    Database& db() const;
    Database* m_connection = nullptr;
    TxOptions m_options;
};

} // namespace vz::sql
