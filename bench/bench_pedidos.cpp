// The order screen on Firebird embedded files (an ERP with the test fixture and a configuration
// database with n orders of 10 items each):
//   open      creating the screen: table catalogue, companies, the first list (one ERP look-up of
//             the ERP order number per listed order)
//   reload    "Consultar" on the same list
//   tick one  ticking one row (the totals are summed again over the whole list)
//   tick all  the title check box over every row (totals summed at every row)
// Opening and reloading run side by side with the bare replay of the statements they send
// (recorded in an untimed run): each prepared once on bare connections, executed with the
// recorded values, rows read and kept (alternating after a warm-up; median ratio and spread). The
// ticks send no statement (sums over the loaded list): they run side by side with the same sums
// over a plain vector of the list's flags and values, the totals written into line edits.
// Usage: bench_pedidos [orders]   (QT_QPA_PLATFORM=offscreen)
#include "BareReplay.h"
#include "BenchCompare.h"
#include "app/pedidos/untEnvioPedERP.h"
#include "datamodule/UntDMConfig.h"
#include "platform/sql/SqlScript.h"
#include "platform/sql/firebird/FirebirdAdmin.h"
#include "support/TestDataModule.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QLocale>

#include <cstdio>
#include <functional>

using namespace vz;

namespace {

const char* kSeed = R"(
INSERT INTO REPRESEN (CODREP, NMUSUARIO, DSSENHA, NMREPRESENTANTE, IDATIVO) VALUES ('00001', 'joao', 'x', 'João Carlos Pereira', 'S');
INSERT INTO CONFIG (CONF_CODIGO, CONF_DESCRICAO, CONF_EMPPAT, CONF_IDTPITEM, CONF_IDCONVERTE, CONF_DTDEENTREGA, CONF_DTATEENTREGA)
  VALUES (901, 'Verão 2025', '_001', 'P', 'N', '2000-01-01', '2050-12-31');
INSERT INTO COLECAO (COL_CONFIG, COL_COLECAO, COL_DESCRICAO) VALUES (901, '0001', 'Verão 2025');
INSERT INTO PRODUTO (PROD_CONF, PROD_CODI, PROD_PESO, PROD_COLECAO, PROD_LINHA, PROD_MARCA, PROD_GRUPO) VALUES (901, '1001', 0.18, '0001', '00002', '0001', '001');
INSERT INTO PRODUTO (PROD_CONF, PROD_CODI, PROD_PESO, PROD_COLECAO, PROD_LINHA, PROD_MARCA, PROD_GRUPO) VALUES (901, '1002', 0.17, '0001', '00002', '0001', '001');
INSERT INTO CLIENTE (CLI_CODI, CLI_NOME, CLI_CNPJ, CLI_CODREP, CLI_CODCLIERP) VALUES ('00001', 'Confecções Ação', '12.345.678/0001-95', '00001', '00001');
COMMIT;
)";

void criaConfig(const sql::ConnectionParams& cfg, const sql::ConnectionParams& erp, int n)
{
    vztest::createConfigDatabase(cfg, erp);
    auto c = sql::Connection::connect(cfg);
    sql::runScript(*c, QString::fromUtf8(kSeed));
    auto ped = c->prepare(
        "INSERT INTO PEDIDO (PED_CODREP, PED_NUME, PED_CCLI, PED_CONFIG, PED_DTCA, PED_DTEM, PED_DTEN, "
        "PED_DTFAT, PED_CONP, PED_CIF, PED_OBSE, PED_TABPRE, PED_PDESC) VALUES "
        "('00001', ?, '00001', 901, '2026-11-03', '2026-11-02', '2026-12-20', '2026-12-01', '2', 1, "
        "'Observação do pedido', '001', 3)");
    auto item = c->prepare(
        "INSERT INTO PED_ITEN (PEDIT_CODREP, PEDIT_NUME, PEDIT_ITEM, PEDIT_CODI, PEDIT_COR, PEDIT_TAM, "
        "PEDIT_TIPO, PEDIT_QTDE, PEDIT_PREC, PEDIT_PREC_ORI) VALUES ('00001', ?, ?, ?, '001', 'M', 'P', ?, "
        "19.9, 19.9)");
    for (int i = 0; i < n; ++i) {
        const QString num = QString::number(10001 + i);
        ped->setParam(0, Value(num));
        ped->execute();
        for (int k = 0; k < 10; ++k) {
            item->setParam(0, Value(num));
            item->setParam(1, Value(k + 1));
            item->setParam(2, Value(QString::fromLatin1(k % 2 ? "1001" : "1002")));
            item->setParam(3, Value(double(1 + k)));
            item->execute();
        }
    }
    c->commit();
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int n = argc > 1 ? std::atoi(argv[1]) : 1000;
    SetDMUserInterface(nullptr);
    const QString tmp =
        QDir::tempPath() + QStringLiteral("/bench_pedidos_%1").arg(QCoreApplication::applicationPid());
    QDir().mkpath(tmp);
    try {
        const sql::ConnectionParams erp = vztest::embeddedParams(tmp + "/erp.fdb");
        vztest::createDatabase(erp);
        vztest::loadErpFixture(erp);
        const sql::ConnectionParams cfg = vztest::embeddedParams(tmp + "/config.fdb");
        criaConfig(cfg, erp, n);
        {
            const auto modulo = vztest::newDataModule(erp, cfg);
            DMConfig = modulo.get();
            app::TfmEnvioPedERP* tela = nullptr;
            const auto abertura = vzbench::record([&] { tela = new app::TfmEnvioPedERP(); });
            if (tela->CDSPedidos.recordCount() != n)
                throw Exception(QStringLiteral("lista com %1 pedidos").arg(tela->CDSPedidos.recordCount()));
            vzbench::BareDb bareErp(erp);
            vzbench::BareDb bareCfg(cfg);
            const std::map<const sql::Connection*, vzbench::BareDb*> bare{
                {&modulo->VZDtERP.connection(), &bareErp}, {&modulo->VZDtConfig.connection(), &bareCfg}};
            vzbench::Rows linhas;
            const vzbench::Comparison abre = vzbench::compare(
                "  open, " + QByteArray::number(vzbench::executions(abertura)) + " statements",
                vzbench::Side{[&] {
                                  delete tela;
                                  tela = nullptr;
                              },
                              [&] { tela = new app::TfmEnvioPedERP(); }},
                vzbench::Side{nullptr, [&] { linhas = vzbench::replay(abertura, bare); }});
            tela->resize(1200, 700);
            tela->show();
            QApplication::processEvents();
            const auto consulta = vzbench::record([&] { tela->BtConsultaPedClick(); });
            const vzbench::Comparison recarrega = vzbench::compare(
                "  reload, " + QByteArray::number(vzbench::executions(consulta)) + " statements",
                vzbench::Side{nullptr, [&] { tela->BtConsultaPedClick(); }},
                vzbench::Side{nullptr, [&] { linhas = vzbench::replay(consulta, bare); }});
            TVZColumn* sel = tela->DBGPadrao->GetColumn(QStringLiteral("IdSelecionado"));
            // The bare ticks: the list's flags and values in a vector, every tick summing the ticked
            // rows again and writing the three totals into line edits, as the screen does.
            struct Linha {
                QString sel;
                double qtd, liq, bru;
            };
            std::vector<Linha> lista;
            for (tela->CDSPedidos.first(); !tela->CDSPedidos.eof(); tela->CDSPedidos.next())
                lista.push_back({tela->CDSPedidos.fieldByName(QStringLiteral("IdSelecionado"))->asString(),
                                 tela->CDSPedidos.fieldByName(QStringLiteral("QTDTOTAL"))->asFloat(),
                                 tela->CDSPedidos.fieldByName(QStringLiteral("VLLIQUIDO"))->asFloat(),
                                 tela->CDSPedidos.fieldByName(QStringLiteral("VLBRUTO"))->asFloat()});
            QLineEdit totQtde, totBruto, totLiquido;
            const QLocale br(QLocale::Portuguese, QLocale::Brazil);
            double somaBare = 0;
            auto marcaBare = [&](Linha& l) {
                l.sel = l.sel == QLatin1String("S") ? QString() : QStringLiteral("S");
                double q = 0, b = 0, v = 0;
                for (const Linha& x : lista) {
                    if (x.sel != QLatin1String("S")) continue;
                    q += x.qtd;
                    v += x.liq;
                    b += x.bru;
                }
                totQtde.setText(br.toString(q, 'f', 2));
                totBruto.setText(br.toString(b, 'f', 2));
                totLiquido.setText(br.toString(v, 'f', 2));
                somaBare = q;
            };
            const vzbench::Comparison umaLinha =
                vzbench::compare("  tick one (sums over the list) / bare vector",
                                 vzbench::Side{[&] { tela->CDSPedidos.setRecNo(n / 2); },
                                               [&] { tela->DBGPadrao->CellClick(sel); }},
                                 vzbench::Side{nullptr, [&] { marcaBare(lista[std::size_t(n / 2)]); }});
            const vzbench::Comparison todas =
                vzbench::compare("  tick all (sums at every row) / bare vector",
                                 vzbench::Side{nullptr, [&] { tela->DBGPadrao->TitleClick(sel); }},
                                 vzbench::Side{nullptr,
                                               [&] {
                                                   for (Linha& l : lista) marcaBare(l);
                                               }},
                                 5);
            std::printf("%d orders (10 items each), Firebird embedded\n", n);
            std::printf("  open      %9.1f ms (ratio %.2f)\n", abre.project, abre.ratio);
            std::printf("  reload    %9.1f ms (ratio %.2f)\n", recarrega.project, recarrega.ratio);
            std::printf("  tick one  %9.1f ms (ratio %.2f)\n", umaLinha.project, umaLinha.ratio);
            std::printf("  tick all  %9.1f ms (ratio %.2f)  (totals: %.0f pieces, bare %.0f)\n",
                        todas.project, todas.ratio, tela->TotalQtde(), somaBare);
            delete tela;
            DMConfig = nullptr;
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
