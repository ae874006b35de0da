// Data module lookups and key counters: DBLocal over a loaded table catalogue, BuscaParametro,
// BuscaValorERP and ProximoERP on Firebird embedded, and on the loopback Firebird server and
// PostgreSQL when their settings are in the environment (scripts/test-servers.sh).
#include "datamodule/UntDMConfig.h"
#include "platform/sql/firebird/FirebirdAdmin.h"
#include "platform/sql/postgres/PostgresAdmin.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

using vz::TDMConfig;
using vz::Value;

namespace {

void exec(vz::TVZDatabase& db, const QString& sql)
{
    vz::TVZQuery q;
    q.setDatabase(&db);
    q.sql().add(sql);
    q.ExecSQL();
    db.commitRetaining();
}

double perCallUs(int n, const std::function<void()>& f)
{
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < n; ++i) f();
    return double(t.nsecsElapsed()) / 1000.0 / n;
}

void run(const char* label, TDMConfig& dm)
{
    vz::TVZDatabase& db = dm.VZDtERP;
    for (const char* sql : {"CREATE TABLE EMP_PARAM (TIPO CHAR(3) NOT NULL, CODIGO INTEGER NOT NULL, EMPRESA VARCHAR(3) NOT NULL, "
                            "VALOR VARCHAR(60), PRIMARY KEY (TIPO, CODIGO, EMPRESA))",
                            "CREATE TABLE CODIGOS_001 (TABELA VARCHAR(31) NOT NULL, CAMPO VARCHAR(31) NOT NULL, PROXIMO INTEGER, "
                            "TAMANHO INTEGER, PRIMARY KEY (TABELA, CAMPO))",
                            "CREATE TABLE PEDIDO_001 (NUMERO VARCHAR(6) NOT NULL PRIMARY KEY, CODREP VARCHAR(5))",
                            "CREATE TABLE REPRESEN_001 (CODREP VARCHAR(5) NOT NULL PRIMARY KEY, NOME VARCHAR(80))"})
        exec(db, sql);
    for (int i = 1; i <= 300; ++i)
        exec(db, QString("INSERT INTO EMP_PARAM VALUES ('VEN', %1, '001', 'S')").arg(i * 10));
    for (int i = 1; i <= 200; ++i)
        exec(db, QString("INSERT INTO REPRESEN_001 VALUES ('%1', 'Representante %1')").arg(i, 5, 10, QChar('0')));

    // A catalogue of 2000 entries, the one asked for near the end.
    vz::data::FieldDef d;
    d.name = "ARQUIVO";
    d.dataType = vz::data::FieldType::ftString;
    d.size = 31;
    dm.CDSArquivo.fieldDefs().push_back(d);
    dm.CDSArquivo.createDataSet();
    for (int i = 0; i < 2000; ++i) dm.CDSArquivo.appendRecord({Value(QString("TAB%1_001").arg(i, 4, 10, QChar('0')))});
    const double dblocal = perCallUs(2000, [&] { dm.DBLocal("TAB1990"); });
    dm.CDSArquivo.close();
    const double dblocalClosed = perCallUs(20000, [&] { dm.DBLocal("PEDIDO"); });

    const double param = perCallUs(500, [&] { dm.BuscaParametro("VEN", 1500, false); });
    int n = 0;
    const double valor = perCallUs(500, [&] {
        dm.BuscaValorERP("REPRESEN", "CODREP", "NOME", TDMConfig::Aspas(QString("%1").arg(++n % 200 + 1, 5, 10, QChar('0'))));
    });
    const double proximo = perCallUs(300, [&] { dm.ProximoERP("PEDIDO", "NUMERO", 5); });

    std::printf("%-18s DBLocal catalogue(2000) %8.1f us  closed %6.2f us  BuscaParametro %7.1f us  "
                "BuscaValorERP %7.1f us  ProximoERP %7.1f us\n",
                label, dblocal, dblocalClosed, param, valor, proximo);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;

    {
        vz::sql::ConnectionParams p;
        p.driverId = "FB";
        p.database = dir.path() + "/bench-erp.fdb";
        p.user = "SYSDBA";
        p.password = "masterkey";
        p.forceEmbedded = true;
        vz::sql::firebird::createDatabase(p, 8192);
        TDMConfig dm;
        dm.VZDtERP.setDriverID("FB");
        dm.VZDtERP.setDatabaseName(":" + p.database);
        dm.VZDtERP.setUser("SYSDBA");
        dm.VZDtERP.setPassword("masterkey");
        dm.VZDtERP.setConnected(true);
        run("Firebird embedded", dm);
        dm.DesconectaBases();
        vz::sql::firebird::dropDatabase(p);
    }

    const QString fbHost = qEnvironmentVariable("VZ_TEST_FB_HOST"), fbDir = qEnvironmentVariable("VZ_TEST_FB_DIR");
    if (!fbHost.isEmpty() && !fbDir.isEmpty()) {
        vz::sql::ConnectionParams p;
        p.driverId = "FB";
        p.host = fbHost;
        p.database = fbDir + "/bench-dmcore-" + QString::number(QCoreApplication::applicationPid()) + ".fdb";
        p.user = qEnvironmentVariable("VZ_TEST_FB_USER", "SYSDBA");
        p.password = qEnvironmentVariable("VZ_TEST_FB_PASSWORD");
        vz::sql::firebird::createDatabase(p, 8192);
        {
            TDMConfig dm;
            dm.VZDtERP.setDriverID("FB");
            dm.VZDtERP.setDatabaseName(p.host + ":" + p.database);
            dm.VZDtERP.setUser(p.user);
            dm.VZDtERP.setPassword(p.password);
            dm.VZDtERP.setConnected(true);
            run("Firebird server", dm);
        }
        vz::sql::firebird::dropDatabase(p);
    }

    const QString pgHost = qEnvironmentVariable("VZ_TEST_PG_HOST");
    if (!pgHost.isEmpty()) {
        vz::sql::ConnectionParams admin;
        admin.driverId = "PG";
        admin.host = pgHost;
        admin.port = qEnvironmentVariable("VZ_TEST_PG_PORT").toInt();
        admin.user = qEnvironmentVariable("VZ_TEST_PG_USER", "postgres");
        admin.password = qEnvironmentVariable("VZ_TEST_PG_PASSWORD");
        admin.database = "postgres";
        const QString name = "bench_dmcore_" + QString::number(QCoreApplication::applicationPid());
        vz::sql::postgres::createDatabase(admin, name, "WIN1252");
        {
            TDMConfig dm;
            dm.VZDtERP.setDriverID("PG");
            dm.VZDtERP.setHostName(admin.host);
            dm.VZDtERP.setPort(admin.port);
            dm.VZDtERP.setDatabase(name);
            dm.VZDtERP.setUser(admin.user);
            dm.VZDtERP.setPassword(admin.password);
            dm.VZDtERP.setConnected(true);
            run("PostgreSQL", dm);
        }
        vz::sql::postgres::dropDatabase(admin, name);
    }
    return 0;
}
