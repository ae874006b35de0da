#include "TestEnv.h"

#include <QAtomicInt>
#include <QDir>
#include <QUuid>
#include <QtGlobal>

namespace vztest {

static QString env(const char* name) { return qEnvironmentVariable(name).trimmed(); }

ServerSettings firebirdServer()
{
    ServerSettings s;
    s.host = env("VZ_TEST_FB_HOST");
    s.port = env("VZ_TEST_FB_PORT").toInt();
    s.user = env("VZ_TEST_FB_USER");
    if (s.user.isEmpty()) s.user = "SYSDBA";
    s.password = env("VZ_TEST_FB_PASSWORD");
    s.dir = env("VZ_TEST_FB_DIR");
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

bool serversRequired() { return env("VZ_TEST_REQUIRE_SERVERS") == "1"; }

QString scratchDir()
{
    static QTemporaryDir dir(QDir::tempPath() + "/vztest-XXXXXX");
    return dir.path();
}

QString scratchFile(const QString& suffix)
{
    return scratchDir() + "/" + QUuid::createUuid().toString(QUuid::WithoutBraces) + suffix;
}

QString sourceDir() { return QStringLiteral(VZ_SOURCE_DIR); }

QString fixturePath(const QString& relative) { return sourceDir() + "/tests/fixtures/" + relative; }

} // namespace vztest
