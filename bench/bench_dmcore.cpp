// Data module lookups and key counters: DBLocal over a loaded table catalogue, BuscaParametro,
// BuscaValorERP and ProximoERP on Firebird embedded, and on the loopback Firebird server and
// PostgreSQL when their settings are in the environment (scripts/test-servers.sh).
#include "datamodule/UntDMConfig.h"
#include "support/TestDataModule.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <functional>

using vz::TDMConfig;
using vz::Value;
using vztest::exec;

namespace {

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
    for (const char* sql :
         {"CREATE TABLE EMP_PARAM (TIPO CHAR(3) NOT NULL, CODIGO INTEGER NOT NULL, EMPRESA VARCHAR(3) NOT "
          "NULL, "
          "VALOR VARCHAR(60), PRIMARY KEY (TIPO, CODIGO, EMPRESA))",
          "CREATE TABLE CODIGOS_001 (TABELA VARCHAR(31) NOT NULL, CAMPO VARCHAR(31) NOT NULL, PROXIMO "
          "INTEGER, "
          "TAMANHO INTEGER, PRIMARY KEY (TABELA, CAMPO))",
          "CREATE TABLE PEDIDO_001 (NUMERO VARCHAR(6) NOT NULL PRIMARY KEY, CODREP VARCHAR(5))",
          "CREATE TABLE REPRESEN_001 (CODREP VARCHAR(5) NOT NULL PRIMARY KEY, NOME VARCHAR(80))"})
        exec(db, sql);
    for (int i = 1; i <= 300; ++i)
        exec(db, QString("INSERT INTO EMP_PARAM VALUES ('VEN', %1, '001', 'S')").arg(i * 10));
    for (int i = 1; i <= 200; ++i)
        exec(db,
             QString("INSERT INTO REPRESEN_001 VALUES ('%1', 'Representante %1')").arg(i, 5, 10, QChar('0')));

    // A catalogue of 2000 entries, the one asked for near the end.
    QStringList catalogue;
    for (int i = 0; i < 2000; ++i) catalogue << QString("TAB%1_001").arg(i, 4, 10, QChar('0'));
    vztest::fillCatalogue(dm, catalogue);
    const double dblocal = perCallUs(2000, [&] { dm.DBLocal("TAB1990"); });
    dm.CDSArquivo.close();
    const double dblocalClosed = perCallUs(20000, [&] { dm.DBLocal("PEDIDO"); });

    const double param = perCallUs(500, [&] { dm.BuscaParametro("VEN", 1500, false); });
    int n = 0;
    const double valor = perCallUs(500, [&] {
        dm.BuscaValorERP("REPRESEN", "CODREP", "NOME",
                         TDMConfig::Aspas(QString("%1").arg(++n % 200 + 1, 5, 10, QChar('0'))));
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
    vztest::forEachServerErp("bench-dmcore", {}, [](const char* title, TDMConfig& dm) {
        run(title, dm);
        dm.DesconectaBases();
    });
    return 0;
}
