// Order text-file import on every server set up here (Firebird embedded, and the Firebird server
// and PostgreSQL of scripts/test-servers.sh: source /tmp/vz-test-servers/servers.env first), each
// on a fresh ERP test database:
//   read      parsing the files alone (no database)
//   import    every file through TImportaPedidoTXT: product and client lookups, the keys drawn from
//             the ERP's counters (each draw commits), the reservation and the lookups under it, new
//             client and contact, header, items, one commit per order
//   again     the same files once more: every order is recognised as already imported
// Both run side by side with the bare replay of the statements they send (recorded in an untimed
// run): each prepared once on a bare connection, executed with the recorded values, rows read and
// kept, the same commits (alternating after a warm-up; median ratio and spread); the project's side
// also reads the files. Before every run of "import" the rows an import adds (clients, contacts,
// orders and their items past the codes the database started with) are deleted, untimed, so both
// sides import into the same starting state.
// Usage: bench_pedtextos [orders] [items] [rounds]   (default 500 orders of 10 items, 9 rounds)
#include "BareReplay.h"
#include "BenchCompare.h"
#include "datamodule/PedidoTXT.h"
#include "datamodule/UntDMConfig.h"
#include "support/TestDataModule.h"
#include "support/pedidotxt/OrderFileBuilder.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

using namespace vz;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int pedidos = argc > 1 ? std::atoi(argv[1]) : 500;
    const int itens = argc > 2 ? std::atoi(argv[2]) : 10;
    const int rodadas = argc > 3 ? std::atoi(argv[3]) : 9;

    QTemporaryDir dir;
    QStringList arquivos;
    const char* produtos[] = {"1001", "1002", "1003", "1004", "2001", "2002"};
    for (int i = 0; i < pedidos; ++i) {
        pedtxt::Arquivo a;
        a.cliente.cnpj = pedtxt::cnpjCom(QString::number(100000000000LL + i).right(12));
        a.cliente.nome = QStringLiteral("Cliente Ação %1").arg(i);
        a.pedido.numero = QString::number(i % 1000).rightJustified(3, u'0');
        a.itens.clear();
        for (int k = 0; k < itens; ++k)
            a.itens << pedtxt::ItemLinha{QString::fromLatin1(produtos[k % 6]),
                                         QStringLiteral("%1").arg(k % 3 + 1, 3, 10, QLatin1Char('0')),
                                         QStringLiteral("M"), QString::number(k + 1),
                                         QStringLiteral("%1,5").arg(10 + k)};
        const QString f = dir.filePath(QStringLiteral("p%1.txt").arg(i, 5, 10, QLatin1Char('0')));
        if (!a.grava(f)) return 1;
        arquivos << f;
    }

    // Parsing alone: the file format is the system's own, so there is no bare counterpart; the
    // median of the rounds after a warm-up.
    int validos = 0;
    std::vector<double> leituras;
    for (int r = 0; r <= rodadas; ++r) {
        validos = 0;
        QElapsedTimer t;
        t.start();
        for (const QString& f : arquivos)
            if (TArquivoPedidoTXT::Le(f).Situacao == TArquivoPedidoTXT::TSituacao::Valido) ++validos;
        if (r > 0) leituras.push_back(t.nsecsElapsed() / 1e6);
    }
    std::printf("read     %d files of %d items: %.1f ms (%d valid; median of %d, no bare counterpart)\n",
                pedidos, itens, vzbench::median(leituras), validos, rodadas);

    vztest::forEachServerErp(
        QStringLiteral("pedtxt"), [](const vztest::ConnectionParams& p) { vztest::loadErpFixture(p); },
        [&](const char* titulo, TDMConfig& dm) {
            DMConfig = &dm;
            TImportaPedidoTXT importa(dm);
            vzbench::BareDb erp(vzbench::paramsOf(dm.VZDtERP));
            const std::map<const sql::Connection*, vzbench::BareDb*> bare{{&dm.VZDtERP.connection(), &erp}};
            const auto soErp = [&](const std::vector<vzbench::Recorded>& passos) {
                for (const auto& p : passos)
                    if (p.connection != &dm.VZDtERP.connection())
                        throw Exception("statements outside the ERP");
            };

            // The codes the database starts with: what an import adds lies past them.
            const auto maior = [&](const char* tabela, const char* campo) {
                return vztest::scalar(dm.VZDtERP,
                                      QStringLiteral("SELECT MAX(%1) FROM %2")
                                          .arg(QLatin1String(campo), dm.DBLocal(QLatin1String(tabela))))
                    .toString();
            };
            const QString cliente0 = maior("ENTIDADE", "CODCLI");
            const QString pedido0 = maior("PEDIDO", "NUMERO");
            const auto limpa = [&] {
                const auto apaga = [&](const char* tabela, const char* campo, const QString& acima) {
                    vztest::exec(dm.VZDtERP,
                                 QStringLiteral("DELETE FROM %1 WHERE %2 > :ACIMA")
                                     .arg(dm.DBLocal(QLatin1String(tabela)), QLatin1String(campo)),
                                 {{"ACIMA", Value(acima)}});
                };
                apaga("PED_ITEN", "NUMERO", pedido0);
                apaga("PEDIDO", "NUMERO", pedido0);
                apaga("CONTATO", "CODCLI", cliente0);
                apaga("ENTIDADE", "CODCLI", cliente0);
            };
            int ok = 0;
            auto importaTudo = [&] {
                ok = 0;
                for (const QString& f : arquivos)
                    if (importa.Importa(f).Situacao == TResultadoTXT::TSituacao::Importado) ++ok;
            };
            const auto primeira = vzbench::record(importaTudo);
            soErp(primeira);
            vzbench::Rows linhas;
            const vzbench::Comparison c1 = vzbench::compare(
                QByteArray(titulo) + " import, " + QByteArray::number(vzbench::executions(primeira)) +
                    " statements",
                vzbench::Side{limpa, importaTudo},
                vzbench::Side{limpa, [&] { linhas = vzbench::replay(primeira, bare); }}, rodadas);
            std::printf("%-18s import %d orders: %.0f ms (%.2f ms/order, %d imported)\n", titulo, pedidos,
                        c1.project, c1.project / pedidos, ok);
            // Both sides add the same orders and items; then the state the project's import leaves,
            // for the repeated import.
            const auto novos = [&] {
                return vztest::scalar(dm.VZDtERP,
                                      QStringLiteral("SELECT COUNT(*) FROM %1 WHERE NUMERO > :ACIMA")
                                          .arg(dm.DBLocal(QStringLiteral("PED_ITEN"))),
                                      {{"ACIMA", Value(pedido0)}})
                    .toInt();
            };
            limpa();
            vzbench::replay(primeira, bare);
            const int itensBare = novos();
            limpa();
            importaTudo();
            std::printf("%-18s items added: project %d, bare %d\n", titulo, novos(), itensBare);
            int repetidos = 0;
            auto denovo = [&] {
                repetidos = 0;
                for (const QString& f : arquivos)
                    if (importa.Importa(f).Situacao == TResultadoTXT::TSituacao::JaImportado) ++repetidos;
            };
            const auto passos = vzbench::record(denovo);
            soErp(passos);
            vzbench::compare(QByteArray(titulo) + " again, " +
                                 QByteArray::number(vzbench::executions(passos)) + " statements",
                             vzbench::Side{nullptr, denovo},
                             vzbench::Side{nullptr, [&] { linhas = vzbench::replay(passos, bare); }},
                             rodadas);
            std::printf("%-18s again: %d recognised\n", titulo, repetidos);
            DMConfig = nullptr;
        });
    return 0;
}
