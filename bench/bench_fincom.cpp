// Financial block and commission rules of the order transfer on the ERP demo database grown with a
// busy client (3000 receivables, 300 orders of 5 items) and 1000 further commission rules:
// BloqueioPedidoFinanceiroERP with every rule on (one company and all companies),
// BuscaComissaoGrupoERP found at the first level and missed at all eleven, GravaComissoesPedCOM.
// Firebird embedded always; the loopback Firebird server and PostgreSQL when their settings are in
// the environment (scripts/test-servers.sh).
#include "datamodule/UntDMConfig.h"
#include "platform/sql/SqlScript.h"
#include "platform/sql/firebird/FirebirdAdmin.h"
#include "platform/sql/postgres/PostgresAdmin.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

using vz::TDMConfig;
using vz::Value;

namespace {

// The fixture beside this source file's folder.
QString fixture(const QString& name)
{
    return QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/../tests/fixtures/erp/") + name;
}

void exec(vz::TVZDatabase& db, const QString& sql, const QList<QPair<QString, Value>>& binds = {})
{
    vz::TVZQuery q;
    q.setDatabase(&db);
    q.sql().add(sql);
    for (const auto& [n, v] : binds) {
        if (v.type() == vz::ValueType::String) q.paramByName(n).setAsString(v.stringRef());
        else if (v.type() == vz::ValueType::Date) q.paramByName(n).setAsDate(v.toDate());
        else q.paramByName(n).setValue(v);
    }
    q.ExecSQL();
}

double perCallMs(int n, const std::function<void()>& f)
{
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < n; ++i) f();
    return double(t.nsecsElapsed()) / 1e6 / n;
}

void carrega(vz::TVZDatabase& db, bool pg)
{
    vz::sql::runScriptFile(db.connection(), fixture(pg ? "erp_postgres.sql" : "erp_firebird.sql"));
    vz::sql::runScriptFile(db.connection(), fixture("erp_demo_data.sql"));
    const QDate hoje = QDate::currentDate();
    for (int i = 0; i < 3000; ++i) {
        const bool pago = i % 3 != 0;
        exec(db,
             "INSERT INTO RECEBER_001 (NUMERO, CODCLI, DT_EMISSAO, DT_VENCTO, VALOR2, VALOR_PAGO, STATUS, SITUACAO) "
             "VALUES (:N, '00001', :E, :V, 100, :P, 'N', :S)",
             {{"N", Value(QString("B%1").arg(i))},
              {"E", Value(hoje.addDays(-(i % 400)))},
              {"V", Value(hoje.addDays(30 - (i % 400)))},
              {"P", Value(pago ? 100.0 : 0.0)},
              {"S", Value(pago ? "P" : "A")}});
    }
    for (int i = 0; i < 300; ++i) {
        const QString num = QString("B%1").arg(i, 5, 10, QChar('0'));
        exec(db, "INSERT INTO PEDIDO_001 (NUMERO, CODCLI, CODREP, PER_DESC) VALUES (:N, '00001', '00001', 2.5)",
             {{"N", Value(num)}});
        for (int k = 1; k <= 5; ++k)
            exec(db, "INSERT INTO PED_ITEN_001 (NUMERO, ORDEM, CODIGO, QTDE, PRECO, IPI) VALUES (:N, :O, '1001', 3, 39.9, 5)",
                 {{"N", Value(num)}, {"O", Value(k)}});
    }
    for (int i = 0; i < 1000; ++i)
        exec(db,
             "INSERT INTO GRUPO_COMISSAO_001 (CODREP, REGIAO, PRODUTO, GRUPO, LINHA, MARCA, DESC_DE, DESC_ATE, PRAZO_DE, "
             "PRAZO_ATE, COMISSAO) VALUES ('*', :R, :P, NULL, NULL, NULL, 0, 100, 0, 0, 2)",
             {{"R", Value(QString("Z%1").arg(i % 50, 2, 10, QChar('0')))}, {"P", Value(QString("P%1").arg(i))}});
    db.commitRetaining();
}

void mede(const char* rotulo, TDMConfig& dm)
{
    carrega(dm.VZDtERP, dm.VZDtERP.driverName() == "PG");
    for (int cod : {30, 40, 50})
        exec(dm.VZDtERP, "UPDATE EMP_PARAM SET VALOR = 'S' WHERE TIPO = 'VEN' AND CODIGO = :C AND EMPRESA = '001'",
             {{"C", Value(cod)}});
    exec(dm.VZDtERP, "UPDATE EMP_PARAM SET VALOR = '30' WHERE TIPO = 'VEN' AND CODIGO = 240 AND EMPRESA = '001'");
    QString motivo;
    const double bloqueio = perCallMs(20, [&] { dm.BloqueioPedidoFinanceiroERP("1", "00001", 100, motivo); });
    exec(dm.VZDtERP, "UPDATE EMP_PARAM SET VALOR = 'S' WHERE TIPO = 'FIN' AND CODIGO = 90 AND EMPRESA = '001'");
    const double bloqueioTodas = perCallMs(20, [&] { dm.BloqueioPedidoFinanceiroERP("1", "00001", 100, motivo); });
    const double nivel1 = perCallMs(200, [&] { dm.BuscaComissaoGrupoERP("00001", "001", "1001", "001", "00001", "0001", 5, 30); });
    const double nenhum = perCallMs(100, [&] { dm.BuscaComissaoGrupoERP("00001", "X9", "X9", "X9", "X9", "X9", 5, 30); });
    int n = 0;
    const double pedCom = perCallMs(200, [&] {
        dm.GravaComissoesPedCOM(false, QString("C%1").arg(++n), "00001", "00001", 5, 0);
    });
    dm.VZDtERP.rollbackRetaining();
    std::printf("%-18s Bloqueio (5 regras) %7.2f ms  todas as empresas %7.2f ms  ComissaoGrupo nivel 1 %6.2f ms  "
                "11 niveis %6.2f ms  GravaComissoesPedCOM %6.2f ms\n",
                rotulo, bloqueio, bloqueioTodas, nivel1, nenhum, pedCom);
}

void conecta(TDMConfig& dm, const vz::sql::ConnectionParams& p)
{
    dm.VZDtERP.setDriverID(p.driverId);
    dm.VZDtERP.setHostName(p.host);
    dm.VZDtERP.setPort(p.port);
    dm.VZDtERP.setDatabase(p.database);
    dm.VZDtERP.setUser(p.user);
    dm.VZDtERP.setPassword(p.password);
    dm.VZDtERP.setConnected(true);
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
        p.database = dir.path() + "/bench-fincom.fdb";
        p.user = "SYSDBA";
        p.password = "masterkey";
        p.forceEmbedded = true;
        vz::sql::firebird::createDatabase(p, 8192);
        {
            TDMConfig dm;
            conecta(dm, p);
            mede("Firebird embedded", dm);
        }
        vz::sql::firebird::dropDatabase(p);
    }

    const QString fbHost = qEnvironmentVariable("VZ_TEST_FB_HOST"), fbDir = qEnvironmentVariable("VZ_TEST_FB_DIR");
    if (!fbHost.isEmpty() && !fbDir.isEmpty()) {
        vz::sql::ConnectionParams p;
        p.driverId = "FB";
        p.host = fbHost;
        p.database = fbDir + "/bench-fincom-" + QString::number(QCoreApplication::applicationPid()) + ".fdb";
        p.user = qEnvironmentVariable("VZ_TEST_FB_USER", "SYSDBA");
        p.password = qEnvironmentVariable("VZ_TEST_FB_PASSWORD");
        vz::sql::firebird::createDatabase(p, 8192);
        {
            TDMConfig dm;
            conecta(dm, p);
            mede("Firebird server", dm);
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
        const QString name = "bench_fincom_" + QString::number(QCoreApplication::applicationPid());
        vz::sql::postgres::createDatabase(admin, name, "WIN1252");
        {
            TDMConfig dm;
            vz::sql::ConnectionParams p = admin;
            p.database = name;
            conecta(dm, p);
            mede("PostgreSQL", dm);
        }
        vz::sql::postgres::dropDatabase(admin, name);
    }
    return 0;
}
