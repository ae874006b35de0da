#pragma once
// The PostgreSQL driver over libpq: one PgConnection per server session; a PgStatement run more
// than once is a named prepared statement. Create through vz::sql::postgres::connect() (Driver.h).
#include "platform/sql/Driver.h"
#include "platform/sql/ServerTraits.h"

#include <memory>

struct pg_conn; // libpq's PGconn

namespace vz::sql::postgres {

namespace detail {
class Session;
}

class PgConnection final : public Connection {
public:
    explicit PgConnection(std::shared_ptr<detail::Session> session);
    ~PgConnection() override;

    QString driverId() const override { return driverIdText(DriverId::PG); }
    PlaceholderStyle placeholderStyle() const override { return PlaceholderStyle::DollarNumber; }

    // True also while the server's transaction is aborted by a failed statement: only a
    // rollback ends it.
    bool inTransaction() const override;
    bool transactionAborted() const override;
    void startTransaction() override;
    // Raises (SQLSTATE 25P02) when the transaction was aborted: the server rolled it back.
    void commit() override;
    void commitRetaining() override;
    void rollback() override;
    void rollbackRetaining() override;

    // A text not seen before: parsed and described now (one round trip, nothing left to free).
    std::unique_ptr<Statement> prepare(const QString& sql) override;
    // A text not seen before is described when its parameters or columns are asked for; without
    // parameters it is parsed, bound and run in the one round trip of its execution.
    std::unique_ptr<Statement> prepareDeferred(const QString& sql) override;
    // One round trip, no named statement; a single command without parameters.
    void executeImmediate(const QString& sql) override;
    void cancel() override;

    // The server's process id for this session (pg_backend_pid()).
    int backendPid() const;
    // The session's libpq connection (null once closed), for benchmarks whose bare libpq side
    // must run on the same server process as the driver.
    pg_conn* libpqConnection() const;

private:
    std::shared_ptr<detail::Session> m_session;
};

} // namespace vz::sql::postgres
