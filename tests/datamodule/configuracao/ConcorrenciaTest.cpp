// Two workstations change the same configuration at the same moment: two data modules on one
// configuration database (Firebird embedded and the Firebird server; the configuration database
// is always Firebird), the first one's save still open while the second one saves. The second one
// is told in Portuguese what happened and what to do, loses nothing, and saves on its next try.
#include "support/configuracao/ConfiguracaoSupport.h"

#include "dbaccess/VZQuery.h"
#include "dbaccess/VZTransactionGuard.h"

#include <QDateTime>
#include <QThread>

#include <atomic>
#include <functional>
#include <thread>

using namespace configuracao;
using vz::Value;

namespace {

const QString kTitulo = QStringLiteral("Vevezuzozuze Orvek ZEL");
const QString kConflito = QStringLiteral(
    "Outro usuário alterou esta configuração ao mesmo tempo que você, e a sua alteração não pôde ser "
    "gravada agora. Nada foi perdido: o que você informou continua na tela.\r"
    "Pressione \"Avançar\" novamente para gravar (na Liberação, \"Confirmar\").");

class ConcorrenciaTest : public ::testing::TestWithParam<Server> {
public:
    void SetUp() override
    {
        const vztest::SharedDatabase& erp = vztest::erpFixture(Server::FirebirdEmbedded);
        VZ_REQUIRE_DB(erp);
        if (!vztest::configured(GetParam())) {
            if (vztest::serversRequired()) FAIL() << vztest::serverName(GetParam()) << " is not configured";
            GTEST_SKIP() << vztest::serverName(GetParam()) << " is not configured";
        }
        cfg = vztest::newDatabaseParams(GetParam(), QStringLiteral("concorrencia"));
        criada = true;
        vztest::createConfigDatabase(cfg, erp.params);
        vz::SetDMUserInterface(&ui);
        a = vztest::newDataModule(erp.params, cfg);
        b = vztest::newDataModule(erp.params, cfg);
    }
    void TearDown() override
    {
        a.reset();
        b.reset();
        vz::SetDMUserInterface(nullptr);
        if (criada) vztest::dropDatabase(cfg);
    }

    // Runs `escritaA` on A inside a unit of work left open, then `salvaB` on B, which waits for
    // A's row locks; A commits once B's statement is seen waiting (in the monitoring tables,
    // from a connection of its own). What `salvaB` returned.
    bool aoMesmoTempo(const std::function<void(vz::TDMConfig&)>& escritaA,
                      const std::function<bool(vz::TDMConfig&)>& salvaB, const QString& inicioB)
    {
        vz::TVZTransactionGuard unidade(a->VZTransactionConfig);
        escritaA(*a);
        std::atomic<bool> fim{false};
        std::thread vigia([&] {
            auto mon = conexao();
            while (!fim) {
                const int esperando =
                    vztest::scalar(
                        *mon,
                        "SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$STATE = 1 AND "
                        "MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND MON$SQL_TEXT STARTING WITH :T",
                        {{"T", Value(inicioB)}})
                        .toInt();
                if (esperando > 0) break;
                QThread::msleep(20);
            }
            unidade.Commit();
            mon->setConnected(false);
        });
        bool ok = false;
        try {
            ok = salvaB(*b);
        } catch (...) {
            fim = true;
            vigia.join();
            throw;
        }
        fim = true;
        vigia.join();
        return ok;
    }

    // A connection of its own: what another workstation sees (committed rows).
    std::unique_ptr<vz::TVZDatabase> conexao()
    {
        auto db = std::make_unique<vz::TVZDatabase>();
        vztest::configure(*db, cfg);
        db->setConnected(true);
        return db;
    }

    vztest::ConnectionParams cfg;
    bool criada = false;
    vz::RecordingUserInterface ui;
    std::unique_ptr<vz::TDMConfig> a, b;
};

std::unique_ptr<vz::data::MemTable> colecoes(std::initializer_list<const char*> codigos)
{
    std::vector<std::vector<Value>> linhas;
    for (const char* c : codigos)
        linhas.push_back({Value("S"), Value(QString::fromLatin1(c)), Value(QString::fromLatin1(c))});
    return tabela({"IDSELECIONADO:s:1", "CODIGO:s:4", "DESCRICAO:s:50"}, linhas);
}

void executa(vz::TDMConfig& dm, const QString& sql, std::initializer_list<vztest::Bind> binds)
{
    vz::TVZQuery q;
    q.setDatabase(&dm.VZDtConfig);
    q.sql().add(sql);
    for (const auto& [nome, valor] : binds) q.paramByName(QString::fromLatin1(nome)).setValue(valor);
    q.ExecSQL();
}

} // namespace

// The collections of a configuration: A rewrites them, B saves its own choice meanwhile. B is told
// that another user changed the configuration at the same time (no engine text), A's rows stay,
// and B's next "Avançar" saves B's choice.
TEST_P(ConcorrenciaTest, TheSecondSaveOfTheSameSelectionIsToldToTryAgainAndLosesNothing)
{
    const int c = gravaConfig(a->VZDtConfig, {.colecoes = {"0001", "0002"}});
    ASSERT_TRUE(a->SelectVZQCadConfig(c));
    ASSERT_TRUE(b->SelectVZQCadConfig(c));
    auto escolhaB = colecoes({"0003"});
    const bool ok = aoMesmoTempo(
        [&](vz::TDMConfig& dm) {
            executa(dm, "DELETE FROM COLECAO WHERE COL_CONFIG = :C", {{"C", Value(c)}});
            executa(dm,
                    "INSERT INTO COLECAO (COL_CONFIG, COL_COLECAO, COL_DESCRICAO) VALUES (:C, '0004', 'A')",
                    {{"C", Value(c)}});
        },
        [&](vz::TDMConfig& dm) { return dm.GravaCfgColecao(*escolhaB); },
        QStringLiteral("DELETE FROM COLECAO"));
    EXPECT_FALSE(ok);
    ASSERT_EQ(ui.messages, QStringList{kConflito});
    EXPECT_EQ(ui.titles, QStringList{kTitulo});
    auto outra = conexao();
    EXPECT_EQ(
        rows(*outra, "SELECT COL_COLECAO FROM COLECAO WHERE COL_CONFIG = :C ORDER BY 1", {{"C", Value(c)}}),
        QStringList{"0004"});
    // B's choice is still on its screen: the next "Avançar" saves it.
    ui.messages.clear();
    ui.titles.clear();
    EXPECT_TRUE(b->GravaCfgColecao(*escolhaB));
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join('\n').toStdString();
    EXPECT_EQ(
        rows(*outra, "SELECT COL_COLECAO FROM COLECAO WHERE COL_CONFIG = :C ORDER BY 1", {{"C", Value(c)}}),
        QStringList{"0003"});
}

// The header: A changes it, B saves it with the representatives meanwhile. The header's conflict
// is said the same way and stops the save silently afterwards; B's next try saves.
TEST_P(ConcorrenciaTest, TheSecondSaveOfTheSameHeaderIsToldToTryAgain)
{
    const int c = gravaConfig(a->VZDtConfig, {});
    ASSERT_TRUE(a->SelectVZQCadConfig(c));
    ASSERT_TRUE(b->SelectVZQCadConfig(c));
    b->VZQCadConfig.edit();
    b->VZQCadConfig.fieldByName("CONF_DESCRICAO")->setAsString(QStringLiteral("Descrição de B"));
    b->VZQCadConfig.post();
    auto repres = tabela({"IDSELECIONADO:s:1", "CODREP:s:5", "NOMREP:s:50"},
                         {{Value("S"), Value("00005"), Value("S")}});
    bool ok = true;
    bool abortou = false;
    try {
        ok = aoMesmoTempo(
            [&](vz::TDMConfig& dm) {
                executa(dm, "UPDATE CONFIG SET CONF_DESCRICAO = 'Descrição de A' WHERE CONF_CODIGO = :C",
                        {{"C", Value(c)}});
            },
            [&](vz::TDMConfig& dm) { return dm.GravaCfgRepres(*repres); }, QStringLiteral("UPDATE CONFIG"));
    } catch (const vz::EAbort&) {
        abortou = true;
    }
    EXPECT_TRUE(abortou || !ok);
    ASSERT_EQ(ui.messages, QStringList{kConflito});
    EXPECT_EQ(ui.titles, QStringList{kTitulo});
    auto outra = conexao();
    EXPECT_EQ(rows(*outra, "SELECT CONF_DESCRICAO FROM CONFIG WHERE CONF_CODIGO = :C", {{"C", Value(c)}}),
              QStringList{"Descrição de A"});
    // What B typed is still in its header record.
    EXPECT_EQ(b->VZQCadConfig.fieldByName("CONF_DESCRICAO")->asString(), "Descrição de B");
    ui.messages.clear();
    ui.titles.clear();
    EXPECT_TRUE(b->GravaCfgRepres(*repres));
    EXPECT_EQ(rows(*outra, "SELECT CONF_DESCRICAO FROM CONFIG WHERE CONF_CODIGO = :C", {{"C", Value(c)}}),
              QStringList{"Descrição de B"});
}

// The configuration database is Firebird on every installation: embedded and the server.
INSTANTIATE_TEST_SUITE_P(Config, ConcorrenciaTest,
                         ::testing::Values(Server::FirebirdEmbedded, Server::FirebirdServer),
                         vztest::serverParamName);
