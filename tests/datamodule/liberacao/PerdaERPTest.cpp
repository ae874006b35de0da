// The ERP taken away in the middle of a release (the Firebird server: a database of the test
// shut down with gfix; PostgreSQL: the module's ERP session ended), early, halfway and late: the
// user is told that the ERP connection was lost and that nothing was released, and nothing was.
#include "LiberacaoSupport.h"

#include "support/transfer/TransferSupport.h"

#include "datamodule/AtualizacaoConfig.h"
#include "platform/sql/Command.h"

#include <atomic>
#include <functional>

namespace liberacao {
namespace {

using vz::Value;

const QString kPerdida = QStringLiteral(
    "A conexão com o ERP foi perdida durante a liberação. Nada foi liberado: a base de configuração está "
    "como antes de \"Confirmar\". Verifique o servidor do ERP e pressione \"Confirmar\" novamente.");

class PerdaERP : public ::testing::TestWithParam<Server> {
public:
    void SetUp() override
    {
        if (GetParam() == Server::FirebirdServer) {
            // gfix shuts down a database of the test's own.
            proprio = vztest::createTestDatabase(Server::FirebirdServer, 8192, QStringLiteral("liberaperda"));
            VZ_REQUIRE_DB(*proprio);
            vztest::loadErpFixture(proprio->params);
            params = proprio->params;
        } else {
            VZ_REQUIRE_DB(vztest::erpFixture(GetParam()));
            params = vztest::erpFixture(GetParam()).params;
        }
        ASSERT_TRUE(configBase(GetParam()).error.isEmpty());
        vz::SetDMUserInterface(&ui);
    }
    void TearDown() override
    {
        vz::sql::setStatementRecorder(nullptr);
        religa();
        dm.reset();
        vz::SetDMUserInterface(nullptr);
        proprio.reset();
    }
    void novoModulo() { dm = vztest::newDataModule(params, configBase(GetParam()).params); }
    void religa()
    {
        if (!desligado) return;
        desligado = false;
        EXPECT_EQ(transfer::gfix(params, {"-online"}), "");
    }
    Value sessaoERP()
    {
        return scalar(dm->VZDtERP, GetParam() == Server::Postgres
                                       ? "SELECT pg_backend_pid()"
                                       : "SELECT CURRENT_CONNECTION FROM RDB$DATABASE");
    }

    vz::RecordingUserInterface ui;
    std::unique_ptr<vztest::TestDatabase> proprio;
    vz::sql::ConnectionParams params;
    std::unique_ptr<vz::TDMConfig> dm;
    bool desligado = false;
};

const ConfigCfg kConfig{
    .colecoes = {"0001", "0002", "0003"}, .regioes = {"001"}, .repres = {"00001", "00002"}};

// Label and bar that count the release's parts as they start, and call `aoAvancar` with the
// part and the fraction of its bar at every step.
struct ProgressoPorParte : ProgressoGravado {
    std::atomic<int> parte{-1};
    std::function<void(int parte, double fracao)> aoAvancar;
    void SetCaption(const QString& t) override
    {
        ProgressoGravado::SetCaption(t);
        ++parte;
    }
    void SetPosition(int p) override
    {
        ProgressoGravado::SetPosition(p);
        if (aoAvancar && maximo > 0) aoAvancar(parte, double(p) / maximo);
    }
};

// The ERP goes away inside each part of the release (products, items, item order, clients): as
// an ERP statement of the part starts, or while the part reads its rows (10, 40, 70 % of its bar).
TEST_P(PerdaERP, TheLostErpIsSaidAndNothingIsReleased)
{
    struct Ponto {
        int parte;
        int comando;   // the ERP statement of the part (0: none)
        double fracao; // the part's bar (0: none)
    };
    std::vector<Ponto> pontos{{0, 1, 0}, {1, 1, 0}, {2, 1, 0}, {3, 1, 0}};
    for (int parte = 0; parte < 4; ++parte)
        for (const double f : {0.1, 0.4, 0.7}) pontos.push_back({parte, 0, f});
    for (const Ponto p : pontos) {
        SCOPED_TRACE("parte " + std::to_string(p.parte) + ", comando " + std::to_string(p.comando) +
                     ", barra " + std::to_string(p.fracao));
        novoModulo();
        ui.messages.clear();
        const int conf = gravaConfig(dm->VZDtConfig, kConfig);
        ASSERT_TRUE(dm->SelectVZQCadConfig(conf));
        const Value sessao = sessaoERP();
        ProgressoPorParte progresso;
        std::atomic<int> n{0};
        std::atomic<bool> feito{false};
        const auto derruba = [&] {
            feito = true;
            desligado = GetParam() == Server::FirebirdServer;
            EXPECT_EQ(transfer::derrubaERP(GetParam(), params, sessao), "");
        };
        if (p.comando > 0)
            vz::sql::setStatementRecorder(
                [&](const vz::sql::Connection& c, const QString&, const std::vector<Value>&, bool) {
                    if (feito || &c != dm->VZDtERP.connectionOrNull() || progresso.parte != p.parte ||
                        ++n < p.comando)
                        return;
                    derruba();
                });
        else
            progresso.aoAvancar = [&](int parte, double fracao) {
                if (!feito && parte == p.parte && fracao >= p.fracao) derruba();
            };
        vz::TDMConfig::TLiberacao l;
        l.Validade = QDateTime(QDate(2099, 12, 31), QTime(0, 0));
        l.Liberacao = QDateTime(QDate(2026, 1, 5), QTime(0, 0));
        l.RecarregaClientes = true;
        const auto r = dm->LiberaConfiguracao(l, &progresso);
        vz::sql::setStatementRecorder(nullptr);
        if (!feito && p.comando == 0) continue; // a part whose bar does not move while it reads
        EXPECT_TRUE(feito);
        EXPECT_FALSE(r.Liberada);
        EXPECT_EQ(r.Erro, kPerdida);
        // Nothing else was shown on the way.
        EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join('\n').toStdString();
        religa();
        auto outra = vztest::newDataModule(vztest::erpFixture(Server::FirebirdEmbedded).params,
                                           configBase(GetParam()).params);
        for (const char* sql :
             {"SELECT COUNT(*) FROM PRODUTO WHERE PROD_CONF = :C",
              "SELECT COUNT(*) FROM PA_ITEN WHERE PAIT_CONFIG = :C",
              "SELECT COUNT(*) FROM PRODUTO_ORDEM WHERE COD_CONFIG = :C",
              "SELECT COUNT(*) FROM CONFIG WHERE CONF_CODIGO = :C AND CONF_DTLIBERACAO IS NOT NULL"})
            EXPECT_EQ(rows(outra->VZDtConfig, sql, {{"C", Value(conf)}}), QStringList{"0"}) << sql;
    }
}

// The other reads of the ERP that write the configuration database, "Atualizar Clientes" and
// "Atualizar Preços" of step 1: the ERP lost as they read it is said as such, nothing written.
TEST_P(PerdaERP, TheRefreshesOfStepOneSayTheLostErp)
{
    struct Caso {
        const char* nome;
        std::function<QString(vz::TAtualizacaoConfig&, int)> atualiza;
        QString texto;
    };
    const Caso casos[] = {
        {"clientes", [](vz::TAtualizacaoConfig& a, int c) { return a.AtualizaClientes(c); },
         "Não foi possível atualizar os clientes: a conexão com o ERP foi perdida. Nada foi gravado; "
         "verifique "
         "o servidor do ERP e tente novamente."},
        {"preços", [](vz::TAtualizacaoConfig& a, int c) { return a.AtualizaPrecos(c, false, true, false); },
         "Não foi possível atualizar os produtos da tabela de preços: a conexão com o ERP foi perdida. Nada "
         "foi "
         "gravado; verifique o servidor do ERP e tente novamente."},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        novoModulo();
        const int conf = gravaConfig(dm->VZDtConfig, kConfig);
        ASSERT_TRUE(dm->SelectVZQCadConfig(conf));
        const Value sessao = sessaoERP();
        std::atomic<bool> feito{false};
        vz::sql::setStatementRecorder(
            [&](const vz::sql::Connection& c, const QString&, const std::vector<Value>&, bool) {
                if (feito || &c != dm->VZDtERP.connectionOrNull()) return;
                feito = true;
                desligado = GetParam() == Server::FirebirdServer;
                EXPECT_EQ(transfer::derrubaERP(GetParam(), params, sessao), "");
            });
        vz::TAtualizacaoConfig atualizacao(*dm);
        QString texto;
        try {
            texto = caso.atualiza(atualizacao, conf);
        } catch (const vz::Exception& e) {
            texto = e.message();
        }
        vz::sql::setStatementRecorder(nullptr);
        EXPECT_TRUE(feito);
        EXPECT_EQ(texto, caso.texto);
        religa();
    }
}

INSTANTIATE_TEST_SUITE_P(Servidores, PerdaERP, ::testing::Values(Server::FirebirdServer, Server::Postgres),
                         vztest::serverParamName);

} // namespace
} // namespace liberacao
