#pragma once
// Settings of the loopback test servers (see scripts/test-servers.sh) and small test helpers.
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace vztest {

struct ServerSettings {
    QString host;
    int port = 0;
    QString user;
    QString password;
    QString dir; // Firebird: a folder the server may create databases in
};

// Firebird server on loopback; nullopt-like (host empty) when not configured.
ServerSettings firebirdServer();
// PostgreSQL server on loopback.
ServerSettings postgresServer();
// SMTP server on loopback: STARTTLS on port, implicit TLS on tlsPort, AUTH with user/password,
// its self-signed certificate in caFile, the messages it accepts in the Maildir maildir.
struct SmtpServerSettings {
    QString host;
    int port = 0;
    int tlsPort = 0;
    QString user;
    QString password;
    QString caFile;
    QString maildir;
};
SmtpServerSettings smtpServer();
// True when VZ_TEST_REQUIRE_SERVERS=1: a missing server fails the test instead of skipping it.
bool serversRequired();

// A temporary folder that lives for the whole test process (embedded Firebird files and the like).
QString scratchDir();
// A new unique file path inside scratchDir().
QString scratchFile(const QString& suffix);

QString sourceDir();
QString fixturePath(const QString& relative);

} // namespace vztest

// Skips (or fails when servers are required) when a server is not configured.
#define VZ_REQUIRE_SERVER(settings, what)                                                                    \
    do {                                                                                                     \
        if ((settings).host.isEmpty()) {                                                                     \
            if (vztest::serversRequired()) FAIL() << what << " server is not configured";                    \
            GTEST_SKIP() << what << " server is not configured (run scripts/test-servers.sh)";               \
        }                                                                                                    \
    } while (0)
