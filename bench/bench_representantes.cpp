// The representatives screen on Firebird embedded files (the ERP test fixture with n more active
// representatives, an empty configuration database):
//   first show   import of every active ERP representative (one array insert) and the list
//   show again   the list only
//   user check   leaving the user edit while adding (the list scanned for the name)
//   address      IsValidEMail over 100,000 addresses
// Baseline: the bare work with the same result — a window of a QTableView over a table model and
// the screen's edits; the same ERP read and the same INSERT prepared once and executed per row
// through the Firebird OO API, one commit, and the same list statement; the user check a scan of
// the kept rows' upper-cased user names; the address check one QRegularExpression match of the
// same address grammar (dot-atoms at both sides of "@").
// The first show of both sides starts from an emptied configuration table (untimed).
// Each pair runs alternately after a warm-up; prints the median ratio and its spread.
//   bench_representantes [representatives]   (QT_QPA_PLATFORM=offscreen)
#include "BareTable.h"
#include "BenchCompare.h"
#include "app/representantes/UntRepresentante.h"
#include "datamodule/UntDMConfig.h"
#include "platform/sql/firebird/FirebirdAdmin.h"
#include "platform/text/Win1252.h"
#include "support/TestDataModule.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTableView>
#include <QVBoxLayout>

#include <cstdio>
#include <functional>

using namespace vz;

namespace {

// The bare screen: the list and the edits of one representative.
struct BareTela {
    QWidget w;
    QTableView* view = new QTableView(&w);
    vzbench::RowsModel model{8};
    BareTela()
    {
        auto* l = new QVBoxLayout(&w);
        l->addWidget(view);
        for (int i = 0; i < 6; ++i) l->addWidget(new QLineEdit(&w));
        view->setModel(&model);
        w.resize(900, 600);
    }
};

const QByteArray kLista =
    "SELECT CODREP, NMUSUARIO, DSSENHA, NMREPRESENTANTE, IDATIVO, IDINSTALACAO, DSEMAIL, "
    "VERSAO_REP FROM REPRESEN";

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
            vzbench::BareFb bareErp(erp.database.toLocal8Bit(), "masterkey", true);
            vzbench::BareFb bareCfg(cfg.database.toLocal8Bit(), "masterkey", true);
            auto empty = [&] {
                bareCfg.exec("DELETE FROM REPRESEN");
                bareCfg.commit();
            };
            const QString senha = app::TfmRepresentante::DefaultPassword();
            auto bareShow = [&](bool import) {
                auto* b = new BareTela;
                if (import) {
                    std::vector<std::vector<QByteArray>> linhas;
                    for (const auto& r :
                         bareErp.query("SELECT CODREP, NOME, EMAIL FROM REPRESEN_001 WHERE ATIVO = 'S'")) {
                        const QString nome = r[1].toString();
                        linhas.push_back({text::toWin1252(r[0].toString()),
                                          text::toWin1252(nome.section(QLatin1Char(' '), 0, 0)),
                                          text::toWin1252(senha), text::toWin1252(nome), "S"});
                    }
                    bareCfg.execMany(
                        "INSERT INTO REPRESEN (CODREP, NMUSUARIO, DSSENHA, NMREPRESENTANTE, IDATIVO) "
                        "VALUES (?, ?, ?, ?, ?)",
                        linhas);
                    bareCfg.commit();
                }
                b->model.reset(bareCfg.query(kLista));
                b->w.show();
                return b;
            };
            using vzbench::compare;
            using vzbench::Side;
            int linhas = 0;
            compare("first show (import and list)",
                    Side{empty,
                         [&] {
                             app::TfmRepresentante* tela = mostra();
                             linhas = tela->CDSRepresen.recordCount();
                             delete tela;
                         }},
                    Side{empty, [&] { delete bareShow(true); }});
            compare("show again (list)", Side{nullptr, [&] { delete mostra(); }},
                    Side{nullptr, [&] { delete bareShow(false); }});

            app::TfmRepresentante* tela = mostra();
            tela->btnIncluirClick();
            tela->edtUsuario->setText(QStringLiteral("ninguem"));
            BareTela* b = bareShow(false);
            compare("user check x100",
                    Side{nullptr,
                         [&] {
                             for (int i = 0; i < 100; ++i) tela->edtUsuarioExit();
                         }},
                    Side{nullptr, [&] {
                             for (int i = 0; i < 100; ++i) {
                                 const QString nome = QStringLiteral("ninguem").toUpper();
                                 bool existe = false;
                                 for (const auto& r : b->model.rows)
                                     if (r[1].toString().toUpper() == nome) {
                                         existe = true;
                                         break;
                                     }
                                 if (existe) std::printf("user exists\n");
                             }
                         }});
            tela->btCancelarClick();
            delete tela;
            delete b;
            DMConfig = nullptr;
            int validos = 0, validosBare = 0;
            static const QRegularExpression email(QStringLiteral(
                "^[A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+(\\.[A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+)*@"
                "[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?(\\.[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?)+$"));
            compare("address check x100,000",
                    Side{nullptr,
                         [&] {
                             validos = 0;
                             for (int i = 0; i < 100000; ++i)
                                 validos += app::TfmRepresentante::IsValidEMail(
                                     QStringLiteral("representante.%1@empresa-%2.com.br").arg(i).arg(i % 97));
                         }},
                    Side{nullptr, [&] {
                             validosBare = 0;
                             for (int i = 0; i < 100000; ++i)
                                 validosBare +=
                                     email
                                         .match(QStringLiteral("representante.%1@empresa-%2.com.br")
                                                    .arg(i)
                                                    .arg(i % 97))
                                         .hasMatch();
                         }});
            std::printf("%d representatives listed (Firebird embedded); %d / %d addresses valid\n", linhas,
                        validos, validosBare);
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
