// The ERP taken away in the middle of a send batch (the Firebird server: a database of the test
// shut down with gfix; PostgreSQL: the ERP session ended; Firebird embedded: the attachment
// ended): the batch stops at once with one report, the orders sent are whole, the others not
// written at all, and they are sent once the ERP is back.
#include "support/transfer/TransferSupport.h"

#include "datamodule/DMServices.h"
#include "platform/sql/Command.h"

#include <gtest/gtest.h>

using namespace vz;
using transfer::Server;

namespace {

// Each instance runs against one server; on the Firebird server the module works on a database
// created for this fixture, so shutting it down with gfix never touches the shared ERP fixture,
// and desligado records whether that database must be brought back online.
class LostConnection : public ::testing::TestWithParam<Server> {
public:
    void SetUp() override
    {
        if (GetParam() == Server::FirebirdServer) {
            // gfix shuts down a database of the test's own.
            proprio = vztest::createTestDatabase(Server::FirebirdServer, 8192, QStringLiteral("perda"));
            VZ_REQUIRE_DB(*proprio);
            vztest::loadErpFixture(proprio->params);
            // params is what both the module and derrubaERP/gfix use, so on the Firebird server
            // they all point at the fixture's own database.
            params = proprio->params;
        } else {
            VZ_REQUIRE_DB(vztest::erpFixture(GetParam()));
            params = vztest::erpFixture(GetParam()).params;
        }
        ASSERT_TRUE(transfer::configBase().error.isEmpty()) << transfer::configBase().error.toStdString();
        SetDMUserInterface(&ui);
        dm = vztest::newDataModule(params, transfer::configBase().params);
        // Run through the module's own ERP connection after it is created, so every send of this
        // fixture sees VEN parameter 210 as '0'.
        transfer::exec(
            erp(),
            "UPDATE EMP_PARAM SET VALOR = '0' WHERE TIPO = 'VEN' AND CODIGO = 210 AND EMPRESA = '001'");
    }
    void TearDown() override
    {
        // religa comes before dm.reset so a database a failing test left shut down is put back
        // online; on PostgreSQL and Firebird embedded it does nothing, since desligado stays false
        // there.
        religa();
        dm.reset();
        SetDMUserInterface(nullptr);
        // Released after the module, so the module's connections are dropped before its database
        // goes.
        proprio.reset();
    }

    TVZDatabase& erp() { return dm->VZDtERP; }
    TVZDatabase& cfg() { return dm->VZDtConfig; }

    // Takes the ERP away from the module.
    void derruba()
    {
        // Only the Firebird server case leaves something to undo; the other servers end the
        // session or attachment named by sessao, and derrubaERP returns an empty string on
        // success.
        desligado = GetParam() == Server::FirebirdServer;
        ASSERT_EQ(transfer::derrubaERP(GetParam(), params, sessao), "");
    }
    void religa()
    {
        if (!desligado) return;
        desligado = false;
        EXPECT_EQ(transfer::gfix(params, {"-online"}), "");
    }
    // The module's ERP session (PostgreSQL) or attachment (Firebird).
    Value sessaoERP()
    {
        // The id must be read while the connection is alive and before the batch starts, because
        // derrubaERP ends exactly this session.
        return transfer::scalar(erp(), GetParam() == Server::Postgres
                                           ? "SELECT pg_backend_pid()"
                                           : "SELECT CURRENT_CONNECTION FROM RDB$DATABASE");
    }

    RecordingUserInterface ui;
    std::unique_ptr<vztest::TestDatabase> proprio;
    sql::ConnectionParams params;
    std::unique_ptr<TDMConfig> dm;
    Value sessao;
    bool desligado = false;
};

TEST_P(LostConnection, BatchStopsAtTheLostErpWithOneReportAndItsDataWhole)
{
    struct Caso {
        const char* nome;
        bool noMeio; // before the fourth order's commit, its rows written; else between the third and fourth
    };
    // Both cases run on the same module and ERP, each with six fresh orders, which is why antes is
    // read again for each case.
    for (const Caso caso : {Caso{"entre pedidos", false}, Caso{"no meio de um pedido", true}}) {
        SCOPED_TRACE(caso.nome);
        QList<TPedidoEnvio> lote;
        for (int i = 0; i < 6; ++i) {
            transfer::PedidoCfg p;
            p.itens = {{"1001", "001", "M", 2, 15}, {"1003", "001", "G", 1, 40}};
            lote << TPedidoEnvio{"00001", transfer::gravaPedido(cfg(), p), "00001", "00001", "1"};
        }
        // Every key drawn during the batch lies between antes and depois; they are checked later
        // so that no key of an interrupted order can leave rows behind.
        const int antes =
            transfer::scalar(erp(), "SELECT PROXIMO FROM CODIGOS_001 WHERE TABELA = 'PEDIDO'").toInt();
        sessao = sessaoERP();
        TEnvioPedidosERP envio(*dm);
        int avisos = 0;
        // In the between-orders case the ERP is taken away right after the third report, so the
        // fourth order is the first to meet the lost connection; avisos staying 3 proves
        // interrupted orders are not reported.
        envio.OnProgresso = [&](int posicao, int, const TResultadoPedido&) {
            ++avisos;
            if (!caso.noMeio && posicao == 3) derruba();
        };
        TResultadoEnvio res;
        {
            // The fourth order's proof read, its commit next.
            int provas = 0;
            bool feito = false;
            // The recorder sees statements of every connection, so only the module's ERP
            // connection counts; the statement making provas 4 is let through, the next one on
            // that connection takes the ERP away, and feito keeps it to once.
            sql::setStatementRecorder(
                [&](const sql::Connection& c, const QString& texto, const std::vector<Value>&, bool) {
                    if (!caso.noMeio || feito || &c != erp().connectionOrNull()) return;
                    if (provas == 4) {
                        feito = true;
                        derruba();
                        return;
                    }
                    if (texto.contains(QLatin1String("CABECALHOS"))) ++provas;
                });
            res = envio.Envia(lote, 950);
            // Cleared inside the block because the recorder captures provas and feito by reference
            // and they end with it.
            sql::setStatementRecorder(nullptr);
        }

        // One report; the fourth order and those after it are not sent.
        EXPECT_EQ(avisos, 3);
        // All six orders stay in the result, in batch order: the first three sent, the others
        // Interrompido.
        ASSERT_EQ(res.Pedidos.size(), 6);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(res.Pedidos[i].Situacao, i < 3 ? TSituacaoEnvio::Enviado : TSituacaoEnvio::Interrompido)
                << i << ": " << res.Pedidos[i].Motivo.toStdString();
        EXPECT_FALSE(res.ErroConexao.isEmpty());
        EXPECT_TRUE(res.ErroVerificacao.isEmpty()) << res.ErroVerificacao.toStdString();
        // Built from res: three sent, three left, lines split by "\r", ErroConexao at the end.
        EXPECT_EQ(TEnvioPedidosERP::MensagemInterrupcao(res),
                  "O envio foi interrompido: a conexão com o banco de dados foi perdida.\r\r"
                  "3 pedidos foram enviados para o ERP antes da interrupção.\r"
                  "Os 3 pedidos restantes continuam na lista para serem enviados depois de conectar de novo."
                  "\r\rErro: " +
                      res.ErroConexao);
        // The loss reaches the caller only through the result; no message is shown.
        EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join("\n").toStdString();

        // Back: the orders sent whole and marked, nothing of the others.
        religa();
        // A new connection, apart from the module's lost one, reads the ERP after it is back.
        TVZDatabase confere;
        vztest::configure(confere, params);
        confere.setConnected(true);
        const int depois =
            transfer::scalar(confere, "SELECT PROXIMO FROM CODIGOS_001 WHERE TABELA = 'PEDIDO'").toInt();
        QStringList enviados;
        for (int i = 0; i < 3; ++i) enviados << res.Pedidos[i].NumeroERP;
        // For example, with antes 100 and three orders sent as 00100 to 00102, a key 00103 drawn
        // by the fourth order would have to own no header, items or commission rows.
        for (int k = antes; k < depois; ++k) {
            // Keys are five digits with leading zeros, e.g. 42 becomes "00042", matching how
            // NUMERO is stored.
            const QString numero = QString::number(k).rightJustified(5, '0');
            const bool enviado = enviados.contains(numero);
            EXPECT_EQ(transfer::scalar(confere, "SELECT COUNT(*) FROM PEDIDO_001 WHERE NUMERO = :N",
                                       {{"N", Value(numero)}})
                          .toInt(),
                      enviado ? 1 : 0)
                << numero.toStdString();
            // Two item rows, as each order of lote has two items.
            EXPECT_EQ(transfer::scalar(confere, "SELECT COUNT(*) FROM PED_ITEN_001 WHERE NUMERO = :N",
                                       {{"N", Value(numero)}})
                          .toInt(),
                      enviado ? 2 : 0)
                << numero.toStdString();
            EXPECT_EQ(transfer::scalar(confere, "SELECT COUNT(*) FROM PED_COM_001 WHERE NUMERO = :N",
                                       {{"N", Value(numero)}})
                              .toInt() > 0,
                      enviado)
                << numero.toStdString();
        }
        for (int i = 0; i < 6; ++i) {
            const QString num = lote[i].NumPedido;
            // RIS "R:" plus the configuration number ties an ERP order to its source: one for each
            // sent order, none for the others.
            EXPECT_EQ(transfer::scalar(confere, "SELECT COUNT(*) FROM PEDIDO_001 WHERE RIS = :R",
                                       {{"R", Value("R:" + num)}})
                          .toInt(),
                      i < 3 ? 1 : 0);
            // Read through the module's configuration connection, which was never cut: sent orders
            // carry batch 950 and their ERP number, the rest stay null and so remain in the list.
            EXPECT_EQ(transfer::rows(cfg(),
                                     "SELECT PED_NRLOTEERP, PED_NRPEDERP FROM PEDIDO WHERE PED_NUME = :N",
                                     {{"N", Value(num)}})
                          .value(0),
                      i < 3 ? "950|" + res.Pedidos[i].NumeroERP : QString("<null>|<null>"));
        }
        confere.setConnected(false);

        // Connected again, the rest go.
        envio.OnProgresso = nullptr;
        // OnProgresso was cleared first because in the between-orders case its callback could take
        // the ERP away again at this batch's third report; no reconnect call is made, so Envia
        // must reach the ERP again by itself.
        const TResultadoEnvio resto = envio.Envia(lote.mid(3), 951);
        EXPECT_TRUE(resto.ErroConexao.isEmpty()) << resto.ErroConexao.toStdString();
        EXPECT_TRUE(resto.ErroVerificacao.isEmpty()) << resto.ErroVerificacao.toStdString();
        EXPECT_EQ(resto.Conta(TSituacaoEnvio::Enviado), 3);
    }
}

VZ_INSTANTIATE_SERVERS(Servers, LostConnection);

} // namespace
