// The order screen when the ERP goes away in the middle of a send (the Firebird server: a
// database of the test shut down with gfix; PostgreSQL: the ERP session ended): by hand one
// message and no "Concluída", the list read again with what is left to send; the monitor one
// balloon and no box; once the ERP is back the rest is sent.
#include "app/DMConfigTelas.h"
#include "app/TrayNotifier.h"
#include "app/pedidos/untEnvioPedERP.h"
#include "platform/sql/Command.h"
#include "platform/ui/Dialogs.h"
#include "support/shell/ShellTestUtil.h"
#include "support/transfer/TransferSupport.h"

#include <QPointer>

#include <gtest/gtest.h>

using namespace vz;
using transfer::Server;
using vz::app::TfmEnvioPedERP;
using vz::ui::ScriptedDialogs;

namespace {

using Btn = QMessageBox::StandardButton;

// Common start of the interruption text; both the box sent by hand and the monitor's balloon begin
// with it, so the tests compare the counts that follow it with startsWith.
const QString kInterrompido =
    QStringLiteral("O envio foi interrompido: a conexão com o banco de dados foi perdida.");

// Each test writes orders dated `data`, opens the screen on them, and installs a statement
// recorder that takes the ERP away at a chosen reservation; TearDown removes the recorder and
// brings a shut Firebird database back online.
class EnvioPerdaConexao : public ::testing::TestWithParam<Server> {
public:
    void SetUp() override
    {
        // Only the Firebird server gets a database of its own, because gfix shuts down a whole
        // database; on PostgreSQL the shared fixture is used and only the screen's session is
        // ended.
        if (GetParam() == Server::FirebirdServer) {
            // gfix shuts down a database of the test's own.
            proprio = vztest::createTestDatabase(Server::FirebirdServer, 8192, QStringLiteral("telaperda"));
            VZ_REQUIRE_DB(*proprio);
            vztest::loadErpFixture(proprio->params);
            params = proprio->params;
        } else {
            VZ_REQUIRE_DB(vztest::erpFixture(GetParam()));
            params = vztest::erpFixture(GetParam()).params;
        }
        // The configuration base must have loaded without error, since its params are passed to
        // newDataModule below.
        ASSERT_TRUE(transfer::configBase().error.isEmpty()) << transfer::configBase().error.toStdString();
        // The user-interface recorder is installed before the data module is built, and DMConfig
        // points at the module so the screen finds it; TearDown undoes these steps in reverse
        // order.
        SetDMUserInterface(&ui);
        dm = vztest::newDataModule(params, transfer::configBase().params);
        DMConfig = dm.get();
        // Two EMP_PARAM values of company 001 are written on the ERP before any screen opens, so
        // both tests start from the same settings.
        for (const auto& [codigo, valor] : {std::pair{210, "0"}, std::pair{160, "1"}})
            transfer::exec(
                erp(),
                "UPDATE EMP_PARAM SET VALOR = :V WHERE TIPO = 'VEN' AND CODIGO = :C AND EMPRESA = '001'",
                {{"V", Value(valor)}, {"C", Value(codigo)}});
        // The static counter spans every test and parameter in the process, so each SetUp gets a
        // date three days after the last one: the first is 2033-01-04 and the second 2033-01-07.
        // Orders that earlier tests left in the shared base therefore fall outside the screen's
        // emission range.
        static int dia = 0;
        data = QDate(2033, 1, 1).addDays(++dia * 3);
    }
    // The recorder is removed first so that no cleanup statement can call derruba. The screen is
    // deleted and pending events are settled before religa brings the database online, and the
    // database of the test's own is released last.
    void TearDown() override
    {
        sql::setStatementRecorder(nullptr);
        // tela is a QPointer; if the screen is already gone it reads null and the delete does
        // nothing.
        delete tela;
        shelltest::settle();
        // religa acts only when derruba set desligado, which happens only on the Firebird server.
        religa();
        DMConfig = nullptr;
        dm.reset();
        SetDMUserInterface(nullptr);
        proprio.reset();
    }

    TVZDatabase& erp() { return dm->VZDtERP; }
    TVZDatabase& cfg() { return dm->VZDtConfig; }
    bool servidorDesligavel() const { return GetParam() == Server::FirebirdServer; }

    // Writes one order with two items into the configuration base, dated `data`, and returns the
    // number that listados later reads from PED_NUME.
    QString pedido()
    {
        transfer::PedidoCfg p;
        p.cadastro = data;
        p.itens = {{"1001", "001", "M", 10, 20}, {"1003", "001", "M", 2, 50}};
        return transfer::gravaPedido(cfg(), p);
    }
    // Both emission dates are set to `data` so that only this test's orders are listed; the screen
    // is kept in tela for TearDown.
    TfmEnvioPedERP* abre()
    {
        tela = new TfmEnvioPedERP();
        tela->EdtEmiIni->SetDate(data);
        tela->EdtEmiFim->SetDate(data);
        tela->BtConsultaPedClick();
        return tela;
    }
    // Moves the dataset's current record to the end, so a caller that needs a particular row must
    // locate it again afterwards.
    QStringList listados()
    {
        QStringList out;
        data::DataSet& ds = tela->CDSPedidos;
        for (ds.first(); !ds.eof(); ds.next()) out << ds.fieldByName("PED_NUME")->asString();
        return out;
    }
    // The ASSERT stops the helper, and marks nothing, when the order is not in the list.
    void marca(const QString& num)
    {
        ASSERT_TRUE(tela->CDSPedidos.locate("PED_NUME", Value(num)));
        tela->DBGPadrao->CellClick(tela->DBGPadrao->GetColumn("IdSelecionado"));
    }
    // Counts representative 00001's ERP headers whose RIS is "R:" plus the order number, which is
    // how many times that order arrived; the final checks expect exactly 1.
    int cabecalhos(TVZDatabase& db, const QString& num)
    {
        return transfer::scalar(db, "SELECT COUNT(*) FROM PEDIDO_001 WHERE CODREP = '00001' AND RIS = :RIS",
                                {{"RIS", Value("R:" + num)}})
            .toInt();
    }

    // Takes the ERP away right before the module reserves an order for the `vez`-th time.
    void derrubaNaReserva(int vez)
    {
        // Counting restarts from zero on each call. With four marked orders, derrubaNaReserva(3)
        // lets two reservations pass and takes the ERP away at the third, so two orders are sent
        // and two remain.
        reservas = 0;
        sql::setStatementRecorder(
            [this, vez](const sql::Connection& c, const QString& texto, const std::vector<Value>&, bool) {
                // Only the reservation update on the configuration connection is counted; every
                // statement on the ERP connection is ignored.
                if (&c != cfg().connectionOrNull() ||
                    !texto.contains(QLatin1String("SET PED_NRLOTEERP = PED_NRLOTEERP")))
                    return;
                if (++reservas == vez) derruba();
            });
    }
    void derruba()
    {
        // Only the Firebird server's shutdown has to be undone; an ended PostgreSQL session needs
        // nothing from religa.
        desligado = servidorDesligavel();
        // derrubaERP receives the session captured by guardaSessao; any text it returns fails the
        // test.
        ASSERT_EQ(transfer::derrubaERP(GetParam(), params, sessao), "");
    }
    void religa()
    {
        // Returning early lets TearDown call religa even after a test has already brought the
        // database back.
        if (!desligado) return;
        desligado = false;
        EXPECT_EQ(transfer::gfix(params, {"-online"}), "");
    }
    void guardaSessao()
    {
        // The backend pid of the screen's ERP connection is captured before the send, so that
        // derrubaERP ends exactly that session.
        if (GetParam() == Server::Postgres) sessao = transfer::scalar(erp(), "SELECT pg_backend_pid()");
    }

    RecordingUserInterface ui;
    std::unique_ptr<vztest::TestDatabase> proprio;
    sql::ConnectionParams params;
    std::unique_ptr<TDMConfig> dm;
    QDate data;
    QPointer<TfmEnvioPedERP> tela;
    Value sessao;
    // Number of reservation updates seen since the last derrubaNaReserva.
    int reservas = 0;
    // Set by derruba only on the Firebird server and cleared by religa, so the database is brought
    // online at most once.
    bool desligado = false;
};

TEST_P(EnvioPerdaConexao, SendByHandStopsWithOneMessageAndTheListAgain)
{
    QStringList nums;
    for (int i = 0; i < 4; ++i) nums << pedido();
    abre();
    for (const QString& n : nums) marca(n);
    guardaSessao();
    // The drop comes at the third of four reservations: two orders reach the ERP and two are left.
    derrubaNaReserva(3);

    ScriptedDialogs dlg;
    dlg.buttons = {Btn::Yes};
    tela->btnSincronizarClick();

    // Exactly two boxes are expected, the confirmation and the interruption, with no "Concluída"
    // among them.
    const QStringList msgs = dlg.messages();
    ASSERT_EQ(msgs.size(), 2) << msgs.join("\n---\n").toStdString();
    EXPECT_EQ(msgs[0], "Confirma o Envio para o ERP dos Pedidos Selecionados?");
    EXPECT_TRUE(msgs[1].startsWith(
        kInterrompido + "\r\r2 pedidos foram enviados para o ERP antes da interrupção.\rOs 2 pedidos "
                        "restantes continuam na lista para serem enviados depois de conectar de novo."
                        "\r\rErro: "))
        << msgs[1].toStdString();
    // The list is read again: what is left to send.
    EXPECT_EQ(listados(), nums.mid(2));
    // The data module's own user interface received nothing; the screen reported everything
    // itself.
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join("\n").toStdString();

    // Only the Firebird server stays down; on PostgreSQL only the session was ended, so the next
    // "Consultar" reconnects.
    if (servidorDesligavel()) {
        // Still away: "Consultar" lists the configuration's orders and says the ERP does not answer.
        try {
            tela->BtConsultaPedClick();
            ADD_FAILURE() << "a consulta devia dizer que o ERP não responde";
        } catch (const Exception& e) {
            EXPECT_TRUE(
                e.message().startsWith("Sem conexão com o banco de dados do ERP: a lista mostra os pedidos "
                                       "da base de configuração, sem o número do pedido no ERP."))
                << e.message().toStdString();
        }
        EXPECT_EQ(listados(), nums.mid(2));
        EXPECT_EQ(tela->CDSPedidos.fieldByName("DSBLOQUEIO")->asString(), "Liberado");
        religa();
    }

    // Back: the rest is sent.
    tela->BtConsultaPedClick();
    // ASSERT here keeps marca from ticking orders in a list that is wrong.
    ASSERT_EQ(listados(), nums.mid(2));
    for (const QString& n : nums.mid(2)) marca(n);
    ScriptedDialogs dlg2;
    dlg2.buttons = {Btn::Yes};
    tela->btnSincronizarClick();
    EXPECT_EQ(dlg2.messages(), QStringList({"Confirma o Envio para o ERP dos Pedidos Selecionados?",
                                            "Transferência de Pedidos Concluída!"}));
    EXPECT_TRUE(listados().isEmpty());
    // Every order, the two sent before the drop included, has exactly one ERP header, so nothing
    // was sent twice.
    for (const QString& n : nums) EXPECT_EQ(cabecalhos(erp(), n), 1) << n.toStdString();
}

TEST_P(EnvioPerdaConexao, MonitorStopsWithOneBalloonAndNoBox)
{
    shelltest::BareMainForm principal;
    // A tray notifier named TrayIcon1 is placed on the bare main form before the monitor runs.
    auto* tray = new app::TTrayNotifier(QIcon(), "teste", principal.form);
    tray->setObjectName("TrayIcon1");
    QStringList nums;
    for (int i = 0; i < 3; ++i) nums << pedido();
    abre();
    ScriptedDialogs dlg;
    // Any box fails the test; the monitor may report only through balloons.
    dlg.onRequest = [](const ScriptedDialogs::Request& r) {
        ADD_FAILURE() << "caixa: " << r.text.toStdString();
    };
    QStringList baloes;
    QObject::connect(tela, &TfmEnvioPedERP::balloonShown, [&](const QString& t) { baloes << t; });
    guardaSessao();
    // Drop at the second of three reservations: one order is sent and two remain.
    derrubaNaReserva(2);

    // Each direct call runs one monitor pass, with no timer.
    tela->tmMonitoraTimer();
    ASSERT_EQ(baloes.size(), 1) << baloes.join("\n---\n").toStdString();
    EXPECT_TRUE(baloes[0].startsWith(
        kInterrompido + "\r\r1 pedido foi enviado para o ERP antes da interrupção.\rOs 2 pedidos "
                        "restantes continuam na lista para serem enviados depois de conectar de novo."))
        << baloes[0].toStdString();
    EXPECT_EQ(listados(), nums.mid(1));

    if (servidorDesligavel()) {
        // The next run while the ERP is away: one balloon, nothing sent.
        baloes.clear();
        // A second pass while the database is still shut gives a single "Sem conexão" balloon and
        // leaves the list as it was.
        tela->tmMonitoraTimer();
        ASSERT_EQ(baloes.size(), 1) << baloes.join("\n---\n").toStdString();
        EXPECT_TRUE(baloes[0].startsWith("Sem conexão com o banco de dados do ERP"))
            << baloes[0].toStdString();
        EXPECT_EQ(listados(), nums.mid(1));
        religa();
    }
    baloes.clear();
    tela->tmMonitoraTimer();
    // Once the ERP is back, one pass sends the rest and shows only the completion balloon.
    EXPECT_EQ(baloes, QStringList{"Transferência de pedidos concluída"});
    EXPECT_TRUE(listados().isEmpty());
    for (const QString& n : nums) EXPECT_EQ(cabecalhos(erp(), n), 1) << n.toStdString();
    // Confirms that no box was requested during any pass.
    EXPECT_TRUE(dlg.requests.isEmpty());
}

// The embedded engine has no server to take away.
INSTANTIATE_TEST_SUITE_P(Servers, EnvioPerdaConexao,
                         ::testing::Values(Server::FirebirdServer, Server::Postgres),
                         vztest::serverParamName);

} // namespace
