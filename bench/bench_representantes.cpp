// The representatives screen on Firebird embedded files (the ERP test fixture with n more active
// representatives, an empty configuration database):
//   first show   import of every active ERP representative (one array insert) and the list
//   show again   the list only
//   user check   leaving the user edit while adding (the list scanned for the name)
//   address      IsValidEMail over 100,000 addresses
// Usage: bench_representantes [representatives]   (QT_QPA_PLATFORM=offscreen)
#include "app/representantes/UntRepresentante.h"
#include "datamodule/UntDMConfig.h"
#include "platform/sql/firebird/FirebirdAdmin.h"
#include "support/TestDataModule.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>

#include <cstdio>
#include <functional>

using namespace vz;

namespace {

double ms(const std::function<void()>& f)
{
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int n = argc > 1 ? std::atoi(argv[1]) : 2000;
    SetDMUserInterface(nullptr);
    const QString tmp =
        QDir::tempPath() + QStringLiteral("/bench_representantes_%1").arg(QCoreApplication::applicationPid());
    QDir().mkpath(tmp);
    try {
        const sql::ConnectionParams erp = vztest::embeddedParams(tmp + "/erp.fdb");
        vztest::createDatabase(erp);
        vztest::loadErpFixture(erp);
        {
            auto c = sql::Connection::connect(erp);
            auto ins =
                c->prepare("INSERT INTO REPRESEN_001 (CODREP, NOME, EMAIL, ATIVO, COMISSAO, COMISSAO2) "
                           "VALUES (?, ?, NULL, 'S', 1, 0)");
            for (int i = 0; i < n; ++i) {
                ins->setParam(0, Value(QStringLiteral("9%1").arg(i, 4, 10, QLatin1Char('0'))));
                ins->setParam(1, Value(QStringLiteral("Representante Número %1 Ltda").arg(i)));
                ins->execute();
            }
            c->commit();
        }
        const sql::ConnectionParams cfg = vztest::embeddedParams(tmp + "/config.fdb");
        vztest::createConfigDatabase(cfg, erp);
        {
            const auto modulo = vztest::newDataModule(erp, cfg);
            DMConfig = modulo.get();
            auto mostra = [] {
                auto* tela = new app::TfmRepresentante();
                tela->FormShow(tela);
                return tela;
            };
            app::TfmRepresentante* tela = nullptr;
            const double primeira = ms([&] { tela = mostra(); });
            const int linhas = tela->CDSRepresen.recordCount();
            delete tela;
            const double segunda = ms([&] { tela = mostra(); });
            tela->btnIncluirClick();
            tela->edtUsuario->setText(QStringLiteral("ninguem"));
            const double usuario = ms([&] { tela->edtUsuarioExit(); });
            tela->btCancelarClick();
            delete tela;
            DMConfig = nullptr;
            int validos = 0;
            const double enderecos = ms([&] {
                for (int i = 0; i < 100000; ++i)
                    validos += app::TfmRepresentante::IsValidEMail(
                        QStringLiteral("representante.%1@empresa-%2.com.br").arg(i).arg(i % 97));
            });
            std::printf("%d representatives listed (Firebird embedded)\n", linhas);
            std::printf("  first show  %9.1f ms (import)\n", primeira);
            std::printf("  show again  %9.1f ms\n", segunda);
            std::printf("  user check  %9.3f ms\n", usuario);
            std::printf("  address     %9.1f ms for 100,000 (%d valid)\n", enderecos, validos);
        }
        sql::firebird::dropDatabase(cfg);
        sql::firebird::dropDatabase(erp);
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", e.message().toUtf8().constData());
        return 1;
    }
    QDir(tmp).removeRecursively();
    return 0;
}
