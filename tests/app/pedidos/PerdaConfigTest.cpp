// The order screen when the configuration database goes away in the middle of a send and comes
// back (a configuration base of the test's own on the Firebird server, shut down with gfix): one
// message counting every order that reached the ERP, the list without the orders that left it,
// "Consultar" and a new screen connecting the base again once it is back, the order written into
// the ERP but not marked marked then, and no order of this screen's said to be another
// workstation's.
#include "app/AppServices.h"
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

const QString kInterrompido =
    QStringLiteral("O envio foi interrompido: a conexão com o banco de dados foi perdida.");
const QString kSemConfig = QStringLiteral("Sem conexão com a base de configuração");

class PerdaConfig : public ::testing::TestWithParam<Server> {
public:
    void SetUp() override
    {
        VZ_REQUIRE_DB(vztest::erpFixture(GetParam()));
        VZ_REQUIRE_DB(vztest::erpFixture(Server::FirebirdServer));
        // gfix shuts down a configuration base of the test's own.
        proprio = vztest::createTestDatabase(Server::FirebirdServer, 8192, QStringLiteral("cfgperda"));
        VZ_REQUIRE_DB(*proprio);
        transfer::semeiaConfigBase(proprio->params, vztest::erpFixture(Server::FirebirdServer).params);
        SetDMUserInterface(&ui);
        dm = vztest::newDataModule(vztest::erpFixture(GetParam()).params, proprio->params);
        DMConfig = dm.get();
        for (const auto& [codigo, valor] : {std::pair{210, "0"}, std::pair{160, "1"}})
            transfer::exec(
                dm->VZDtERP,
                "UPDATE EMP_PARAM SET VALOR = :V WHERE TIPO = 'VEN' AND CODIGO = :C AND EMPRESA = '001'",
                {{"V", Value(valor)}, {"C", Value(codigo)}});
    }
    void TearDown() override
    {
        sql::setStatementRecorder(nullptr);
        delete tela;
        shelltest::settle();
        religa();
        DMConfig = nullptr;
        dm.reset();
        SetDMUserInterface(nullptr);
        proprio.reset();
    }

    TVZDatabase& erp() { return dm->VZDtERP; }
    TVZDatabase& cfg() { return dm->VZDtConfig; }

    QString pedido()
    {
        transfer::PedidoCfg p;
        p.cadastro = QDate(2036, 2, 3);
        p.itens = {{"1001", "001", "M", 10, 20}, {"1003", "001", "M", 2, 50}};
        return transfer::gravaPedido(cfg(), p);
    }
    TfmEnvioPedERP* abre()
    {
        tela = new TfmEnvioPedERP();
        tela->EdtEmiIni->SetDate(QDate(2036, 2, 3));
        tela->EdtEmiFim->SetDate(QDate(2036, 2, 3));
        tela->BtConsultaPedClick();
        return tela;
    }
    QStringList listados()
    {
        QStringList out;
        data::DataSet& ds = tela->CDSPedidos;
        for (ds.first(); !ds.eof(); ds.next()) out << ds.fieldByName("PED_NUME")->asString();
        return out;
    }
    void marca(const QString& num)
    {
        ASSERT_TRUE(tela->CDSPedidos.locate("PED_NUME", Value(num)));
        tela->DBGPadrao->CellClick(tela->DBGPadrao->GetColumn("IdSelecionado"));
    }
    // ERP headers of the order, read on a connection of the test's own.
    int cabecalhos(const QString& num)
    {
        auto c = sql::Connection::connect(vztest::erpFixture(GetParam()).params);
        return vztest::fetchAll(
                   *c, "SELECT COUNT(*) FROM PEDIDO_001 WHERE CODREP = '00001' AND RIS = 'R:" + num + "'")
            .at(0)
            .at(0)
            .toInt();
    }
    // PED_NRPEDERP of the order, read on a connection of the test's own.
    QString numeroERP(const QString& num)
    {
        auto c = sql::Connection::connect(proprio->params);
        return vztest::fetchAll(*c, "SELECT PED_NRPEDERP FROM PEDIDO WHERE PED_NUME = '" + num + "'")
            .at(0)
            .at(0)
            .toString();
    }

    // Takes the configuration base away right before the module executes, for the `vez`-th
    // time, a statement of the configuration connection holding `trecho`.
    void derrubaEm(const QString& trecho, int vez)
    {
        contagem = 0;
        sql::setStatementRecorder([this, trecho, vez](const sql::Connection& c, const QString& texto,
                                                      const std::vector<Value>&, bool) {
            if (&c != cfg().connectionOrNull() || !texto.contains(trecho)) return;
            if (++contagem == vez) derruba();
        });
    }
    void derruba()
    {
        desligado = true;
        ASSERT_EQ(transfer::gfix(proprio->params, {"-shut", "full", "-force", "0"}), "");
    }
    void religa()
    {
        if (!desligado) return;
        desligado = false;
        EXPECT_EQ(transfer::gfix(proprio->params, {"-online"}), "");
    }

    RecordingUserInterface ui;
    std::unique_ptr<vztest::TestDatabase> proprio;
    std::unique_ptr<TDMConfig> dm;
    QPointer<TfmEnvioPedERP> tela;
    int contagem = 0;
    bool desligado = false;
};

// Lost at the mark of the second order (in the ERP, not marked), back after "Consultar" failed:
// two orders counted, two listed; back, the second one is marked and the rest sent.
TEST_P(PerdaConfig, SendByHandLostAtAMarkCountsItListsTheRestAndReconnects)
{
    QStringList nums;
    for (int i = 0; i < 4; ++i) nums << pedido();
    abre();
    ASSERT_EQ(listados(), nums);
    for (const QString& n : nums) marca(n);
    derrubaEm("PED_DTENVIOERP = CURRENT_DATE", 2);

    ScriptedDialogs dlg;
    dlg.buttons = {Btn::Yes};
    tela->btnSincronizarClick();
    sql::setStatementRecorder(nullptr);

    const QStringList msgs = dlg.messages();
    ASSERT_EQ(msgs.size(), 2) << msgs.join("\n---\n").toStdString();
    EXPECT_TRUE(msgs[1].startsWith(
        kInterrompido + "\r\r2 pedidos foram enviados para o ERP antes da interrupção.\rOs 2 pedidos "
                        "restantes continuam na lista para serem enviados depois de conectar de novo."
                        "\r\rErro: "))
        << msgs[1].toStdString();
    EXPECT_FALSE(msgs[1].contains("outra estação")) << msgs[1].toStdString();
    EXPECT_EQ(listados(), nums.mid(2));
    EXPECT_EQ(cabecalhos(nums[1]), 1);

    // Still away: "Consultar" says so and the list stays; so does a new screen.
    try {
        tela->BtConsultaPedClick();
        ADD_FAILURE() << "a consulta devia dizer que a base de configuração não responde";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.message().startsWith(kSemConfig)) << e.message().toStdString();
    }
    EXPECT_EQ(listados(), nums.mid(2));

    religa();
    // Back: "Consultar" connects it again; the order written into the ERP is marked with its number.
    tela->BtConsultaPedClick();
    EXPECT_EQ(listados(), nums.mid(2));
    EXPECT_FALSE(numeroERP(nums[1]).isEmpty());

    for (const QString& n : nums.mid(2)) marca(n);
    ScriptedDialogs dlg2;
    dlg2.buttons = {Btn::Yes};
    tela->btnSincronizarClick();
    EXPECT_EQ(dlg2.messages(), QStringList({"Confirma o Envio para o ERP dos Pedidos Selecionados?",
                                            "Transferência de Pedidos Concluída!"}));
    EXPECT_TRUE(listados().isEmpty());
    for (const QString& n : nums) EXPECT_EQ(cabecalhos(n), 1) << n.toStdString();
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join("\n").toStdString();
}

// Lost at the reservation of the third order, back before anything else: a new screen opens and
// lists what is left; "Enviar" on the old screen's list says nothing of another workstation.
TEST_P(PerdaConfig, ScreenOpensAgainAndOwnSendsAreNotAnotherWorkstations)
{
    QStringList nums;
    for (int i = 0; i < 4; ++i) nums << pedido();
    abre();
    for (const QString& n : nums) marca(n);
    derrubaEm("SET PED_NRLOTEERP = PED_NRLOTEERP", 3);

    ScriptedDialogs dlg;
    dlg.buttons = {Btn::Yes};
    tela->btnSincronizarClick();
    sql::setStatementRecorder(nullptr);
    ASSERT_EQ(dlg.messages().size(), 2) << dlg.messages().join("\n---\n").toStdString();
    EXPECT_TRUE(dlg.messages()[1].startsWith(kInterrompido + "\r\r2 pedidos foram enviados"))
        << dlg.messages()[1].toStdString();
    EXPECT_EQ(listados(), nums.mid(2));

    // A new screen while the base is away: refused with the reason.
    try {
        TfmEnvioPedERP outra;
        ADD_FAILURE() << "a tela devia dizer que a base de configuração não responde";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.message().startsWith(kSemConfig)) << e.message().toStdString();
    }

    religa();
    {
        TfmEnvioPedERP outra;
        outra.EdtEmiIni->SetDate(QDate(2036, 2, 3));
        outra.EdtEmiFim->SetDate(QDate(2036, 2, 3));
        outra.BtConsultaPedClick();
        QStringList n2;
        for (outra.CDSPedidos.first(); !outra.CDSPedidos.eof(); outra.CDSPedidos.next())
            n2 << outra.CDSPedidos.fieldByName("PED_NUME")->asString();
        EXPECT_EQ(n2, nums.mid(2));
    }

    // The old screen's list, still ticked, sent as it stands.
    ScriptedDialogs dlg2;
    dlg2.buttons = {Btn::Yes};
    tela->btnSincronizarClick();
    EXPECT_EQ(dlg2.messages(), QStringList({"Confirma o Envio para o ERP dos Pedidos Selecionados?",
                                            "Transferência de Pedidos Concluída!"}));
    for (const QString& n : nums) EXPECT_EQ(cabecalhos(n), 1) << n.toStdString();
}

// The monitor: one balloon at the stop and no box; while the base is away each run says so in a
// balloon and the list keeps what is left; back, the rest is sent.
TEST_P(PerdaConfig, MonitorStopsWithOneBalloonAndSendsTheRestOnceBack)
{
    shelltest::BareMainForm principal;
    auto* tray = new app::TTrayNotifier(QIcon(), "teste", principal.form);
    tray->setObjectName("TrayIcon1");
    QStringList nums;
    for (int i = 0; i < 3; ++i) nums << pedido();
    abre();
    ScriptedDialogs dlg;
    dlg.onRequest = [](const ScriptedDialogs::Request& r) {
        ADD_FAILURE() << "caixa: " << r.text.toStdString();
    };
    QStringList baloes;
    QObject::connect(tela, &TfmEnvioPedERP::balloonShown, [&](const QString& t) { baloes << t; });
    derrubaEm("SET PED_NRLOTEERP = PED_NRLOTEERP", 2);

    tela->tmMonitoraTimer();
    sql::setStatementRecorder(nullptr);
    ASSERT_EQ(baloes.size(), 1) << baloes.join("\n---\n").toStdString();
    EXPECT_TRUE(
        baloes[0].startsWith(kInterrompido + "\r\r1 pedido foi enviado para o ERP antes da interrupção."))
        << baloes[0].toStdString();
    EXPECT_EQ(listados(), nums.mid(1));

    baloes.clear();
    tela->tmMonitoraTimer();
    ASSERT_EQ(baloes.size(), 1) << baloes.join("\n---\n").toStdString();
    EXPECT_TRUE(baloes[0].startsWith(kSemConfig)) << baloes[0].toStdString();
    EXPECT_EQ(listados(), nums.mid(1));

    religa();
    baloes.clear();
    tela->tmMonitoraTimer();
    EXPECT_EQ(baloes, QStringList{"Transferência de pedidos concluída"});
    EXPECT_TRUE(listados().isEmpty());
    for (const QString& n : nums) EXPECT_EQ(cabecalhos(n), 1) << n.toStdString();
    EXPECT_TRUE(dlg.requests.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Servers, PerdaConfig, ::testing::Values(Server::FirebirdServer, Server::Postgres),
                         vztest::serverParamName);

} // namespace
