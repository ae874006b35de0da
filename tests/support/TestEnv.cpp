/*
 * Reads the loopback test servers' settings from VZ_TEST_* environment variables, each value
 * trimmed, and hands out per-process scratch paths and paths into the source tree. A server counts
 * as configured only while its host stays non-empty, which is what VZ_REQUIRE_SERVER checks.
 */
#include "TestEnv.h"

#include <QAtomicInt>
#include <QDir>
#include <QUuid>
#include <QtGlobal>

namespace vztest {

static QString env(const char* name)
{
    return qEnvironmentVariable(name).trimmed();
}

ServerSettings firebirdServer()
{
    ServerSettings s;
    s.host = env("VZ_TEST_FB_HOST");
    // An unset or non-numeric port becomes 0.
    s.port = env("VZ_TEST_FB_PORT").toInt();
    s.user = env("VZ_TEST_FB_USER");
    if (s.user.isEmpty()) s.user = "SYSDBA";
    s.password = env("VZ_TEST_FB_PASSWORD");
    s.dir = env("VZ_TEST_FB_DIR");
    // Without a folder to create databases in, the Firebird server is reported as not configured,
    // whatever host is set.
    if (s.dir.isEmpty()) s.host.clear();
    return s;
}

ServerSettings postgresServer()
{
    ServerSettings s;
    s.host = env("VZ_TEST_PG_HOST");
    s.port = env("VZ_TEST_PG_PORT").toInt();
    s.user = env("VZ_TEST_PG_USER");
    if (s.user.isEmpty()) s.user = "postgres";
    s.password = env("VZ_TEST_PG_PASSWORD");
    return s;
}

SmtpServerSettings smtpServer()
{
    SmtpServerSettings s;
    s.host = env("VZ_TEST_SMTP_HOST");
    s.port = env("VZ_TEST_SMTP_PORT").toInt();
    s.tlsPort = env("VZ_TEST_SMTPS_PORT").toInt();
    s.user = env("VZ_TEST_SMTP_USER");
    s.password = env("VZ_TEST_SMTP_PASSWORD");
    s.caFile = env("VZ_TEST_SMTP_CAFILE");
    s.maildir = env("VZ_TEST_SMTP_MAILDIR");
    // SMTP needs both a port and a maildir to read accepted messages back; if either is missing,
    // the host is emptied.
    if (s.port == 0 || s.maildir.isEmpty()) s.host.clear();
    return s;
}

bool serversRequired()
{
    return env("VZ_TEST_REQUIRE_SERVERS") == "1";
}

QString scratchDir()
{
    // A function-local static: made on the first call and removed with its contents when the
    // process exits.
    static QTemporaryDir dir(QDir::tempPath() + "/vztest-XXXXXX");
    return dir.path();
}

QString scratchFile(const QString& suffix)
{
    // Only the path is made; no file is created.
    return scratchDir() + "/" + QUuid::createUuid().toString(QUuid::WithoutBraces) + suffix;
}

QString sourceDir()
{
    return QStringLiteral(VZ_SOURCE_DIR);
}

QString fixturePath(const QString& relative)
{
    return sourceDir() + "/tests/fixtures/" + relative;
}

} // namespace vztest
