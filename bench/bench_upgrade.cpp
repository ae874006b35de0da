// Configuration database upgrade at program start (embedded Firebird), against bare OO API calls
// doing the same work:
//   first    the old base (config_base + config_old_data) brought up to date on a fresh copy,
//            connection included; bare: the same statements the upgrade executes (recorded in the
//            warm-up), committed where the upgrade commits, and the size back-fill's reads and updates
//   next     a new process starting on an already upgraded file: connections, catalogue read and
//            the tests; bare: a new process attaching both files and reading the same catalogue
//            statement into memory
// Prints the median ratio and its spread.
//   bench_upgrade [rounds (default 9)]
//   bench_upgrade --cost <configuration file> <ERP file>   the upgrade of a copy: statements,
//                catalogue reads, transactions and page writes
#include "BareFirebird.h"
#include "BenchCompare.h"
#include "datamodule/DMServices.h"
#include "datamodule/UntDMConfig.h"
#include "datamodule/UntScriptsCfg.h"
#include "support/TestDatabases.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <cstdio>
#include <cstdlib>

using namespace vz;

namespace {

// The upgrade's catalogue statement (one read of tables, columns, indexes, constraints and keys).
const char* kCatalogo =
    "SELECT CAST('T' AS CHAR(1)) AS K, TRIM(R.RDB$RELATION_NAME) AS A, CAST(NULL AS VARCHAR(63)) AS B, "
    "CAST(0 AS INTEGER) AS N1, CAST(0 AS INTEGER) AS N2 FROM RDB$RELATIONS R WHERE "
    "COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0 AND R.RDB$VIEW_BLR IS NULL UNION ALL "
    "SELECT 'C', TRIM(RF.RDB$RELATION_NAME), TRIM(RF.RDB$FIELD_NAME), "
    "COALESCE(F.RDB$CHARACTER_LENGTH, F.RDB$FIELD_LENGTH), "
    "IIF(COALESCE(RF.RDB$NULL_FLAG, 0) = 1 OR COALESCE(F.RDB$NULL_FLAG, 0) = 1, 1, 0) "
    "FROM RDB$RELATION_FIELDS RF JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = RF.RDB$RELATION_NAME "
    "LEFT JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
    "WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0 AND R.RDB$VIEW_BLR IS NULL UNION ALL "
    "SELECT 'I', TRIM(I.RDB$RELATION_NAME), TRIM(I.RDB$INDEX_NAME), 0, 0 FROM RDB$INDICES I "
    "WHERE COALESCE(I.RDB$SYSTEM_FLAG, 0) = 0 UNION ALL "
    "SELECT 'R', TRIM(RC.RDB$RELATION_NAME), TRIM(RC.RDB$CONSTRAINT_NAME), 0, 0 FROM "
    "RDB$RELATION_CONSTRAINTS RC "
    "UNION ALL SELECT 'P', TRIM(RC.RDB$RELATION_NAME), TRIM(RC.RDB$CONSTRAINT_NAME) || '.' || "
    "TRIM(S.RDB$FIELD_NAME), S.RDB$FIELD_POSITION, 0 FROM RDB$RELATION_CONSTRAINTS RC "
    "JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = RC.RDB$INDEX_NAME "
    "WHERE RC.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'";

void configure(TVZDatabase& db, const QString& path)
{
    vztest::configure(db, vztest::embeddedParams(path));
}

// The data module's two connections, as the program opens them.
void connectBoth(TDMConfig& dm, const QString& config, const QString& erp)
{
    configure(dm.VZDtERP, erp);
    dm.VZDtERP.setConnected(true);
    configure(dm.VZDtConfig, config);
    dm.VZDtConfig.setConnected(true);
}

// The program's start on `config` (with the ERP `erp`): connections and upgrade.
int projectStart(const QString& config, const QString& erp, int* messages = nullptr)
{
    RecordingUserInterface ui;
    SetDMUserInterface(&ui);
    {
        TDMConfig dm;
        connectBoth(dm, config, erp);
        dm.AtualizaBaseConfig();
    }
    SetDMUserInterface(nullptr);
    if (messages) *messages = int(ui.messages.size());
    for (const QString& m : ui.messages) std::fprintf(stderr, "message: %s\n", qPrintable(m.simplified()));
    return ui.messages.isEmpty() ? 0 : 1;
}

// What one upgrade of `config` costs the database: statements, catalogue reads, transactions
// started and pages written (the attachment's own counters), printed on one line.
void printUpgradeCost(const char* what, const QString& config, const QString& erp)
{
    int statements = 0, reads = 0;
    TAtualizaBaseHooks::antesDeExecutar = [&](const QString&) { ++statements; };
    TAtualizaBaseHooks::antesDeLerCatalogo = [&] { ++reads; };
    RecordingUserInterface ui;
    SetDMUserInterface(&ui);
    {
        TDMConfig dm;
        connectBoth(dm, config, erp);
        auto counters = [&dm] {
            TVZQuery q;
            q.setDatabase(&dm.VZDtConfig);
            q.sql().add(QStringLiteral("SELECT D.MON$NEXT_TRANSACTION AS T, IO.MON$PAGE_WRITES AS W"));
            q.sql().add(QStringLiteral("FROM MON$DATABASE D, MON$ATTACHMENTS A JOIN MON$IO_STATS IO"));
            q.sql().add(QStringLiteral("ON IO.MON$STAT_ID = A.MON$STAT_ID"));
            q.sql().add(QStringLiteral("WHERE A.MON$ATTACHMENT_ID = CURRENT_CONNECTION"));
            q.Open();
            const std::pair<qlonglong, qlonglong> r{q.field(0)->asInteger(), q.field(1)->asInteger()};
            q.close();
            dm.VZTransactionConfig.Commit(); // a fresh monitoring snapshot next time
            return r;
        };
        const auto before = counters();
        QElapsedTimer t;
        t.start();
        dm.AtualizaBaseConfig();
        const double ms = double(t.nsecsElapsed()) / 1e6;
        const auto after = counters();
        std::printf("%s: %.1f ms, %d statements, %d catalogue reads, %lld transactions, %lld page writes, "
                    "%d messages\n",
                    what, ms, statements, reads, after.first - before.first - 1, after.second - before.second,
                    int(ui.messages.size()));
    }
    SetDMUserInterface(nullptr);
    TAtualizaBaseHooks::antesDeExecutar = nullptr;
    TAtualizaBaseHooks::antesDeLerCatalogo = nullptr;
}

// The bare start: attach both files and read the catalogue statement into memory.
int bareStart(const QString& config, const QString& erp)
{
    vzbench::BareFb erpDb(erp.toLocal8Bit(), "masterkey", true);
    vzbench::BareFb fb(config.toLocal8Bit(), "masterkey", true);
    const auto rows = fb.query(kCatalogo);
    return rows.empty() ? 1 : 0;
}

// Marks a commit of the upgrade in the recorded statements.
const QString kCommit = QStringLiteral("<commit>");

// The bare upgrade: the recorded statements and commits, and the size back-fill.
void bareUpgrade(const QString& config, const QString& erp, const QStringList& statements)
{
    vzbench::BareFb cfg(config.toLocal8Bit(), "masterkey", true);
    vzbench::BareFb erpDb(erp.toLocal8Bit(), "masterkey", true);
    cfg.query(kCatalogo); // the tests' first read
    for (const QString& s : statements) {
        if (s == kCommit) cfg.commit();
        else if (!s.contains(QLatin1String(":POSICAO"))) cfg.exec(s.toUtf8()); // the back-fill: below
    }
    for (const auto& item : cfg.query("SELECT DISTINCT PAIT_CODI, PAIT_TAM FROM PA_ITEN")) {
        const QByteArray codigo = item[0].toString().toUtf8(), tam = item[1].toString().toUtf8();
        const auto pos = erpDb.query("SELECT FI.POSICAO FROM PRODUTO_001 PR LEFT JOIN FAIXA_ITEN_001 FI ON "
                                     "(PR.FAIXA = FI.FAIXA) AND (FI.TAMANHO = ?) WHERE PR.CODIGO = ?",
                                     {tam, codigo});
        const qlonglong p = pos.empty() ? 0 : pos.front()[0].toLongLong();
        if (p == 0) continue;
        cfg.exec("UPDATE PA_ITEN SET PAIT_POS_TAM = " + QByteArray::number(p) + " WHERE PAIT_CODI = '" +
                 codigo + "' AND PAIT_TAM = '" + tam + "'");
    }
    cfg.commit();
}

int runChild(const QString& self, const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(self, args);
    p.waitForFinished(120000);
    if (p.exitCode() != 0) std::fprintf(stderr, "bench_upgrade: %s failed\n", qPrintable(args.join(' ')));
    return p.exitCode();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    try {
        // Child processes: one start each.
        if (args.size() == 4 && args[1] == QLatin1String("--start")) return projectStart(args[2], args[3]);
        if (args.size() == 4 && args[1] == QLatin1String("--bare-start")) return bareStart(args[2], args[3]);
        // The cost of upgrading a copy of a given configuration database (the demo's, for one).
        if (args.size() == 4 && args[1] == QLatin1String("--cost")) {
            const QString copy = args[2] + QStringLiteral(".cost.fdb");
            for (int porCommit : {1, 0}) {
                TAtualizaBaseHooks::scriptsPorCommit = porCommit;
                QFile::remove(copy);
                QFile::copy(args[2], copy);
                printUpgradeCost(porCommit == 1 ? "upgrade, one script per commit"
                                                : "upgrade, scripts in groups",
                                 copy, args[3]);
            }
            printUpgradeCost("next check", copy, args[3]);
            QFile::remove(copy);
            return 0;
        }

        const int rounds = argc > 1 ? std::atoi(argv[1]) : 9;
        const QString old = vztest::newEmbeddedDatabase(QStringLiteral("config-old"));
        vztest::runScripts(vztest::embeddedParams(old), {QStringLiteral("config/config_base_firebird.sql"),
                                                         QStringLiteral("config/config_old_data.sql")});
        const QString erp = vztest::newEmbeddedDatabase(QStringLiteral("erp"));
        vztest::runScripts(
            vztest::embeddedParams(erp), {},
            QStringLiteral("CREATE TABLE PRODUTO_001 (CODIGO VARCHAR(15) NOT NULL PRIMARY KEY, "
                           "FAIXA VARCHAR(3));"
                           "CREATE TABLE FAIXA_ITEN_001 (FAIXA VARCHAR(3) NOT NULL, POSICAO "
                           "INTEGER NOT NULL, TAMANHO VARCHAR(4) NOT NULL,"
                           " PRIMARY KEY (FAIXA, POSICAO));"
                           "INSERT INTO PRODUTO_001 VALUES ('P1', '001'); INSERT INTO "
                           "FAIXA_ITEN_001 VALUES ('001', 1, 'P'); COMMIT;"));
        const QString work = old + QStringLiteral(".work.fdb");
        auto freshCopy = [&] {
            QFile::remove(work);
            QFile::copy(old, work);
        };

        // The statements the upgrade executes, recorded on a first copy.
        QStringList statements;
        int reads = 0;
        TAtualizaBaseHooks::antesDeExecutar = [&](const QString& s) { statements << s; };
        TAtualizaBaseHooks::depoisDoCommit = [&] { statements << kCommit; };
        TAtualizaBaseHooks::antesDeLerCatalogo = [&] { ++reads; };
        freshCopy();
        int messages = 0;
        projectStart(work, erp, &messages);
        TAtualizaBaseHooks::antesDeExecutar = nullptr;
        TAtualizaBaseHooks::antesDeLerCatalogo = nullptr;
        TAtualizaBaseHooks::depoisDoCommit = nullptr;
        const qsizetype commits = statements.count(kCommit);
        std::printf("first start executes %lld statements in %lld commits and reads the catalogue %d times "
                    "(%d messages)\n",
                    static_cast<long long>(statements.size() - commits), static_cast<long long>(commits),
                    reads, messages);
        freshCopy();
        printUpgradeCost("upgrade of the old base", work, erp);

        vzbench::compare("first start (upgrade of the old base): project vs bare",
                         vzbench::Side{freshCopy, [&] { projectStart(work, erp); }},
                         vzbench::Side{freshCopy, [&] { bareUpgrade(work, erp, statements); }}, rounds);

        // "upgraded" is the upgraded file every later start opens.
        const QString upgraded = old + QStringLiteral(".upgraded.fdb");
        QFile::remove(upgraded);
        freshCopy();
        projectStart(work, erp);
        QFile::copy(work, upgraded);
        const QString self = QCoreApplication::applicationFilePath();
        vzbench::compare("next start (new process, upgraded file): project vs bare",
                         vzbench::Side{nullptr,
                                       [&] {
                                           runChild(self, {"--start", upgraded, erp});
                                       }},
                         vzbench::Side{nullptr,
                                       [&] {
                                           runChild(self, {"--bare-start", upgraded, erp});
                                       }},
                         rounds);
        QFile::remove(work);
        QFile::remove(upgraded);
        vztest::dropDatabase(vztest::embeddedParams(old));
        vztest::dropDatabase(vztest::embeddedParams(erp));
    } catch (const Exception& e) {
        std::fprintf(stderr, "bench_upgrade: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
