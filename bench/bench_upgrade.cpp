// Configuration database upgrade at program start (embedded Firebird).
//   first    the old base with rows brought up to date (once)
//   nothing  a start on an up-to-date database: the catalogue read and the tests only; this is
//            paid at every program start
//
//   bench_upgrade [config.fdb]   an existing configuration database instead of a new one (it is
//                                upgraded in place; the ERP back-fill then finds no ERP)
#include "datamodule/DMServices.h"
#include "datamodule/UntDMConfig.h"
#include "datamodule/UntScriptsCfg.h"
#include "support/TestDatabases.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace vz;
using Clock = std::chrono::steady_clock;

namespace {

void configure(TVZDatabase& db, const QString& path)
{
    vztest::configure(db, vztest::embeddedParams(path));
}

double ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    RecordingUserInterface ui;
    SetDMUserInterface(&ui);
    int statements = 0;
    TAtualizaBaseHooks::antesDeExecutar = [&](const QString&) { ++statements; };

    try {
        QString config;
        QString erp;
        if (argc > 1) {
            config = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
        } else {
            config = vztest::newEmbeddedDatabase(QStringLiteral("config"));
            vztest::runScripts(vztest::embeddedParams(config),
                               {QStringLiteral("config/config_base_firebird.sql"),
                                QStringLiteral("config/config_old_data.sql")});
            erp = vztest::newEmbeddedDatabase(QStringLiteral("erp"));
            vztest::runScripts(
                vztest::embeddedParams(erp), {},
                QStringLiteral(
                    "CREATE TABLE PRODUTO_001 (CODIGO VARCHAR(15) NOT NULL PRIMARY KEY, FAIXA VARCHAR(3));"
                    "CREATE TABLE FAIXA_ITEN_001 (FAIXA VARCHAR(3) NOT NULL, POSICAO INTEGER NOT NULL, "
                    "TAMANHO VARCHAR(4) NOT NULL,"
                    " PRIMARY KEY (FAIXA, POSICAO));"
                    "INSERT INTO PRODUTO_001 VALUES ('P1', '001'); INSERT INTO FAIXA_ITEN_001 VALUES ('001', "
                    "1, 'P'); COMMIT;"));
        }

        TDMConfig dm;
        configure(dm.VZDtConfig, config);
        dm.VZDtConfig.setConnected(true);
        if (!erp.isEmpty()) {
            configure(dm.VZDtERP, erp);
            dm.VZDtERP.setConnected(true);
        }

        auto t0 = Clock::now();
        dm.AtualizaBaseConfig();
        const double first = ms(Clock::now() - t0);
        std::printf("first start (upgrade):      %8.1f ms, %d statements, %lld messages\n", first, statements,
                    static_cast<long long>(ui.messages.size()));
        for (const QString& m : ui.messages) std::printf("  message: %s\n", qPrintable(m.simplified()));

        ui.messages.clear();
        statements = 0;
        std::vector<double> runs;
        for (int i = 0; i < 50; ++i) {
            t0 = Clock::now();
            dm.AtualizaBaseConfig();
            runs.push_back(ms(Clock::now() - t0));
        }
        std::sort(runs.begin(), runs.end());
        std::printf("next start (nothing to do): median %6.2f ms, min %6.2f ms, max %6.2f ms over %zu runs; "
                    "%d statements, %lld messages\n",
                    runs[runs.size() / 2], runs.front(), runs.back(), runs.size(), statements,
                    static_cast<long long>(ui.messages.size()));

        // A real start also connects first: connection plus upgrade, as the program pays it.
        std::vector<double> withConnect;
        for (int i = 0; i < 10; ++i) {
            dm.VZDtConfig.setConnected(false);
            t0 = Clock::now();
            dm.VZDtConfig.setConnected(true);
            dm.AtualizaBaseConfig();
            withConnect.push_back(ms(Clock::now() - t0));
        }
        std::sort(withConnect.begin(), withConnect.end());
        std::printf("connect + next start:       median %6.2f ms over %zu runs\n",
                    withConnect[withConnect.size() / 2], withConnect.size());
    } catch (const Exception& e) {
        std::fprintf(stderr, "bench_upgrade: %s\n", qPrintable(e.message()));
        return 1;
    }
    SetDMUserInterface(nullptr);
    return 0;
}
