// Data module lookups and key counters: DBLocal over a loaded table catalogue, BuscaParametro,
// BuscaValorERP and ProximoERP on Firebird embedded, and on the loopback Firebird server and
// PostgreSQL when their settings are in the environment (scripts/test-servers.sh).
// Baselines doing the same work with the bare libraries:
//   DBLocal          a scan of a QStringList holding the same 2000 entries for the first one that
//                    is the table with a company suffix; with the catalogue closed, the name and the
//                    suffix joined
//   BuscaParametro   the same SELECT with bound type, code and company through the bare client
//                    library (Firebird OO API / libpq), the value read
//   BuscaValorERP    the same SELECT of the name by the bound code
//   ProximoERP       the counter row locked (UPDATE ... RETURNING), the target table checked for
//                    the code, the counter moved on, a commit
// Each pair runs alternately after a warm-up; prints the median ratio and its spread.
#include "BareDb.h"
#include "BenchCompare.h"
#include "datamodule/UntDMConfig.h"
#include "support/TestDataModule.h"

#include <QApplication>

#include <cstdio>
#include <functional>

using vz::TDMConfig;
using vz::Value;
using vztest::exec;

namespace {

// Runs `f` n times.
vzbench::Side times(int n, const std::function<void()>& f)
{
    return vzbench::Side{nullptr, [n, f] {
                             for (int i = 0; i < n; ++i) f();
                         }};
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

    db.commitRetaining();
    vz::sql::ConnectionParams cp;
    cp.driverId = db.DriverID();
    cp.host = db.HostName();
    cp.database = db.Database();
    cp.user = db.User();
    cp.password = db.Password();
    cp.port = db.Port();
    vzbench::BareDb bare(cp);
    using vzbench::compare;
    const QByteArray tag = QByteArray(label) + " ";

    // A catalogue of 2000 entries, the one asked for near the end.
    QStringList catalogue;
    for (int i = 0; i < 2000; ++i) catalogue << QString("TAB%1_001").arg(i, 4, 10, QChar('0'));
    vztest::fillCatalogue(dm, catalogue);
    QString found;
    compare(tag + "DBLocal, catalogue of 2000 x2000", times(2000, [&] { found = dm.DBLocal("TAB1990"); }),
            times(2000, [&] {
                const QString tab = QStringLiteral("TAB1990");
                found = tab + QStringLiteral("_001");
                for (const QString& a : catalogue)
                    if (a.startsWith(tab, Qt::CaseInsensitive) && a.size() == tab.size() + 4) {
                        found = a;
                        break;
                    }
            }));
    dm.CDSArquivo.close();
    compare(tag + "DBLocal, catalogue closed x20,000", times(20000, [&] { found = dm.DBLocal("PEDIDO"); }),
            times(20000, [&] { found = QStringLiteral("PEDIDO") + QStringLiteral("_001"); }));

    QString valor;
    compare(tag + "BuscaParametro x500", times(500, [&] { valor = dm.BuscaParametro("VEN", 1500, false); }),
            times(500, [&] {
                const auto r =
                    bare.query("SELECT VALOR FROM EMP_PARAM WHERE CODIGO = ? AND TIPO = ? AND EMPRESA = ?",
                               {"1500", "VEN", "001"});
                valor = r.empty() ? QStringLiteral(" ") : r.front()[0].toString();
            }));
    int n = 0, m = 0;
    QVariant nome;
    compare(tag + "BuscaValorERP x500",
            times(500,
                  [&] {
                      nome = dm.BuscaValorERP(
                          "REPRESEN", "CODREP", "NOME",
                          TDMConfig::Aspas(QString("%1").arg(++n % 200 + 1, 5, 10, QChar('0'))));
                  }),
            times(500, [&] {
                const auto r = bare.query("select NOME from REPRESEN_001 where CODREP = ?",
                                          {QString("%1").arg(++m % 200 + 1, 5, 10, QChar('0')).toLatin1()});
                nome = r.empty() ? QVariant(QString()) : r.front()[0];
            }));
    compare(tag + "ProximoERP x300", times(300, [&] { valor = dm.ProximoERP("PEDIDO", "NUMERO", 5); }),
            times(300, [&] {
                const auto l =
                    bare.query("UPDATE CODIGOS_001 SET PROXIMO = PROXIMO WHERE TABELA = ? AND CAMPO = ? "
                               "RETURNING TABELA, PROXIMO, TAMANHO",
                               {"PEDIDO", "NUMERO"});
                QString codigo = l.front()[1].toString();
                while (codigo.size() < 5) codigo.prepend(u'0');
                bare.query("SELECT NUMERO FROM PEDIDO_001 WHERE NUMERO = ?", {codigo.toLatin1()});
                bare.query("UPDATE CODIGOS_001 SET PROXIMO = ? WHERE TABELA = ? AND CAMPO = ?",
                           {QByteArray::number(codigo.toInt() + 1), "PEDIDO", "NUMERO"});
                bare.commitRetaining();
                valor = codigo;
            }));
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
