/*
 * Holds the platform's connection settings and at most one driver Connection. connectionParams()
 * turns the "Name=Value" list into driver parameters. setConnected() connects or disconnects, and
 * each does a bump of the generation (prepared statements of the older one become stale) and of
 * the rollback count. Disconnect listeners are called with false before a disconnect and once with
 * true from the destructor. Transaction calls go through connection(), which raises when not
 * connected, and are reported to the statement recorder before they run.
 */
#include "Database.h"

#include "Command.h"

namespace vz::sql {

Database::Database() = default;

Database::~Database()
{
    // Datasets that outlive the database close and drop their pointer to it.
    const auto listeners = std::move(m_listeners);
    m_listeners.clear();
    for (const auto& [owner, f] : listeners) {
        try {
            f(true);
        } catch (...) {
        }
    }
    try {
        setConnected(false);
    } catch (...) {
    }
}

QString Database::paramValue(const QString& name) const
{
    for (const QString& p : m_params) {
        // Entries without '=' or with an empty name are skipped. The first matching entry wins,
        // and its value is returned untrimmed.
        const int eq = int(p.indexOf('='));
        if (eq > 0 && p.left(eq).trimmed().compare(name, Qt::CaseInsensitive) == 0) return p.mid(eq + 1);
    }
    return QString();
}

ConnectionParams Database::connectionParams() const
{
    ConnectionParams cp;
    cp.driverId = m_driverName;
    for (const QString& p : m_params) {
        const int eq = int(p.indexOf('='));
        if (eq <= 0) continue;
        const QString key = p.left(eq).trimmed();
        const QString value = p.mid(eq + 1);
        if (key.compare(QLatin1String("Server"), Qt::CaseInsensitive) == 0) cp.host = value;
        else if (key.compare(QLatin1String("Database"), Qt::CaseInsensitive) == 0) cp.database = value;
        else if (key.compare(QLatin1String("User_name"), Qt::CaseInsensitive) == 0) cp.user = value;
        else if (key.compare(QLatin1String("Password"), Qt::CaseInsensitive) == 0) cp.password = value;
        else if (key.compare(QLatin1String("Port"), Qt::CaseInsensitive) == 0) cp.port = value.toInt();
        else if (key.compare(QLatin1String("CharacterSet"), Qt::CaseInsensitive) == 0)
            cp.characterSet = value;
        else if (key.compare(QLatin1String("RoleName"), Qt::CaseInsensitive) == 0) cp.role = value;
        else cp.extra.insert(key, value);
    }
    // A Firebird database without a server is a local file opened by the embedded engine.
    if (server().embeddedWithoutHost && cp.host.trimmed().isEmpty()) cp.forceEmbedded = true;
    return cp;
}

void Database::doConnect()
{
    m_connection = Connection::connect(connectionParams());
    // A new connection makes earlier prepared statements stale and counts as thrown-away work.
    ++m_generation;
    ++m_rollbacks;
}

void Database::doDisconnect()
{
    if (!m_connection) return;
    // Copied so that a listener can remove itself while it is called; listeners run while the
    // connection still exists.
    auto listeners = m_listeners;
    for (auto& [owner, f] : listeners) f(false);
    try {
        if (m_connection->inTransaction()) {
            if (m_txOptions.disconnectAction == DisconnectAction::Commit) m_connection->commit();
            else m_connection->rollback();
        }
    } catch (...) {
        // The connection goes away regardless.
    }
    // The connection is dropped even when the commit or rollback failed.
    m_connection.reset();
    ++m_generation;
    ++m_rollbacks;
}

void Database::setConnected(bool value)
{
    if (value == connected()) return;
    if (value) doConnect();
    else doDisconnect();
}

Connection& Database::connection() const
{
    if (!m_connection)
        throw EDatabaseError(QStringLiteral("Conexão %1 não está ativa")
                                 .arg(m_name.isEmpty() ? QString() : "'" + m_name + "'")
                                 .simplified());
    return *m_connection;
}

bool Database::inTransaction() const
{
    return m_connection && m_connection->inTransaction();
}
void Database::startTransaction()
{
    connection().startTransaction();
}
void Database::commit()
{
    Connection& c = connection();
    if (g_statementRecorder) g_statementRecorder(c, QStringLiteral("COMMIT"), {}, false);
    c.commit();
}
void Database::commitRetaining()
{
    Connection& c = connection();
    if (g_statementRecorder) g_statementRecorder(c, QStringLiteral("COMMIT RETAINING"), {}, false);
    c.commitRetaining();
}
void Database::rollback()
{
    // Counted before connection(), so a rollback that fails, or that is refused for lack of a
    // connection, still counts.
    ++m_rollbacks;
    Connection& c = connection();
    if (g_statementRecorder) g_statementRecorder(c, QStringLiteral("ROLLBACK"), {}, false);
    c.rollback();
}
void Database::rollbackRetaining()
{
    ++m_rollbacks;
    Connection& c = connection();
    if (g_statementRecorder) g_statementRecorder(c, QStringLiteral("ROLLBACK RETAINING"), {}, false);
    c.rollbackRetaining();
}

void Database::addDisconnectListener(void* owner, std::function<void(bool gone)> f)
{
    // One listener per owner: adding again replaces the earlier one.
    removeDisconnectListener(owner);
    m_listeners.emplace_back(owner, std::move(f));
}

void Database::removeDisconnectListener(void* owner)
{
    std::erase_if(m_listeners, [owner](const auto& p) { return p.first == owner; });
}

Database& Transaction::db() const
{
    if (!m_connection) throw EDatabaseError(QStringLiteral("Transação sem conexão"));
    return *m_connection;
}

} // namespace vz::sql
