// Two workstations change the same configuration at the same moment: two data modules on one
// configuration database (Firebird embedded and the Firebird server; the configuration database
// is always Firebird; the ERP Firebird or PostgreSQL), both having read before either saves. Each
// keeps the other's saved change; the same rows changed by both are refused, in Portuguese, with
// the values stored now, and the next try writes; a configuration another user deleted is neither
// saved nor released.
#include "support/configuracao/ConfiguracaoSupport.h"

#include "datamodule/ParametrosConfig.h"
#include "datamodule/RepresentantesConfig.h"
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
const QString kOutroGravou = QStringLiteral(
    "Outro usuário gravou alterações nesta configuração depois que você a abriu, nos mesmos dados que você "
    "alterou. Nada foi gravado.");

// The configuration database's server and the ERP's.
struct Bases {
    Server config;
    Server erp;
};

std::string nomeBases(const ::testing::TestParamInfo<Bases>& info)
{
    return std::string("Config") + vztest::serverName(info.param.config) + "_Erp" +
           vztest::serverName(info.param.erp);
}

class ConcorrenciaTest : public ::testing::TestWithParam<Bases> {
public:
    void SetUp() override
    {
        const vztest::SharedDatabase& erp = vztest::erpFixture(GetParam().erp);
        VZ_REQUIRE_DB(erp);
        if (!vztest::configured(GetParam().config)) {
            if (vztest::serversRequired())
                FAIL() << vztest::serverName(GetParam().config) << " is not configured";
            GTEST_SKIP() << vztest::serverName(GetParam().config) << " is not configured";
        }
        cfg = vztest::newDatabaseParams(GetParam().config, QStringLiteral("concorrencia"));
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
            while (!fim) {
                // A connection per look: the monitoring tables are a snapshot of the transaction
                // that first reads them.
                auto mon = conexao();
                const int esperando =
                    vztest::scalar(
                        *mon,
                        "SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$STATE = 1 AND "
                        "MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND MON$SQL_TEXT STARTING WITH :T",
                        {{"T", Value(inicioB)}})
                        .toInt();
                mon->setConnected(false);
                if (esperando > 0) break;
                QThread::msleep(20);
            }
            unidade.Commit();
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

// The header: A changes it, B saves it with the representatives meanwhile. B is shown A's value
// of the field both changed and the save stops silently afterwards; B's next try saves.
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
    // Both changed the description: B is shown the one A saved.
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_TRUE(ui.messages[0].startsWith(kOutroGravou)) << ui.messages[0].toStdString();
    EXPECT_TRUE(ui.messages[0].contains(
        QStringLiteral("Configuração, campo \"Descrição\": Descrição de A (você informou: Descrição de B)")))
        << ui.messages[0].toStdString();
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

namespace {

// The price step's values of region 001: one NORM line per item at its price.
std::unique_ptr<vz::data::MemTable> precos(const std::vector<std::pair<const char*, double>>& itens)
{
    std::vector<std::vector<Value>> linhas;
    for (const auto& [item, preco] : itens)
        linhas.push_back({Value("001"), Value(item), Value("NORM"), Value(1), Value(0), Value(99999999),
                          Value(preco), Value(preco), Value("UU")});
    return tabela({"TABELA:s:5", "CODIGO:s:15", "CODFAIXATAM:s:4", "NRFAIXA:i", "QTDMINIMA:i", "QTDMAXIMA:i",
                   "PRECO:f", "PRECO_ORI:f", "CODGRUPOCOR:s:2"},
                  linhas);
}

std::unique_ptr<vz::data::MemTable> tabelasDoPasso()
{
    return tabela({"REGIAO:s:5", "VLRMINIMO:f", "DESCRICAO:s:60", "IDSEL:s:1"},
                  {{Value("001"), Value(0.0), Value("Sul"), Value("S")}});
}

std::unique_ptr<vz::data::MemTable> cotas(const std::vector<std::pair<const char*, double>>& itens)
{
    std::vector<std::vector<Value>> linhas;
    for (const auto& [item, qtd] : itens) linhas.push_back({Value("00005"), Value(item), Value(qtd)});
    return tabela({"CODREP:s:5", "CODIGO:s:15", "QTDCOTA:f"}, linhas);
}

// One save of a step by each user: what both read, what each changes (A's and B's screens), the
// stored rows afterwards.
struct Passo {
    const char* nome;
    // The configuration's rows before either user reads them (committed).
    std::function<void(vz::TVZDatabase&, int)> prepara;
    // What the step's screen reads.
    std::function<void(vz::TDMConfig&, int)> le;
    // Each user's save of the screen after their change; `round` makes every round's values new.
    std::function<bool(vz::TDMConfig&, int round)> salvaA, salvaB;
    const char* consulta; // :C is the configuration
    std::function<QStringList(int round)> esperado;
};

// Committed at once, as another workstation's.
void executaOutra(vz::TVZDatabase& db, const QString& sql, int c)
{
    vztest::exec(db, sql, {{"C", Value(c)}});
}

const std::vector<Passo>& passos()
{
    static const std::vector<Passo> p{
        {"preços (passo 5)",
         [](vz::TVZDatabase& db, int c) {
             executaOutra(db, "DELETE FROM TABPRE_PRODUTO WHERE PREC_CONFIG = :C", c);
             for (const char* item : {"S0001", "S0002"})
                 executaOutra(
                     db,
                     QStringLiteral("INSERT INTO TABPRE_PRODUTO (PREC_CONFIG, PREC_PRODUTO, PREC_TABELA, "
                                    "PREC_FAIXA_TAM, PREC_FAIXA, PREC_QTDMINIMA, PREC_QTDMAXIMA, "
                                    "PREC_PRECO, PREC_PRECO_ORI, PREC_GRUPO_COR) VALUES (:C, '%1', "
                                    "'001', 'NORM', 1, 0, 99999999, 25, 25, 'UU')")
                         .arg(QLatin1String(item)),
                     c);
         },
         [](vz::TDMConfig& dm, int c) {
             dm.SelectVZQRegiao(QString());
             dm.SelectVZQCfgPreco(c, "001");
         },
         [](vz::TDMConfig& dm, int r) {
             auto v = precos({{"S0001", 111.0 + r}, {"S0002", 25.0}});
             return dm.GravaCfgTabPreco(*v, *tabelasDoPasso());
         },
         [](vz::TDMConfig& dm, int r) {
             auto v = precos({{"S0001", 25.0}, {"S0002", 222.0 + r}});
             return dm.GravaCfgTabPreco(*v, *tabelasDoPasso());
         },
         "SELECT PREC_PRODUTO, PREC_PRECO FROM TABPRE_PRODUTO WHERE PREC_CONFIG = :C ORDER BY 1",
         [](int r) {
             return QStringList{QStringLiteral("S0001|%1").arg(111 + r),
                                QStringLiteral("S0002|%1").arg(222 + r)};
         }},
        {"coleções (passo 3)",
         [](vz::TVZDatabase& db, int c) {
             executaOutra(db, "DELETE FROM COLECAO WHERE COL_CONFIG = :C", c);
             executaOutra(
                 db,
                 "INSERT INTO COLECAO (COL_CONFIG, COL_COLECAO, COL_DESCRICAO) VALUES (:C, '0003', '0003')",
                 c);
         },
         [](vz::TDMConfig& dm, int c) { dm.SelectVZQCfgColecao(c); },
         [](vz::TDMConfig& dm, int) {
             return dm.GravaCfgColecao(*colecoes({"0001", "0003"}));
         },
         [](vz::TDMConfig& dm, int) {
             return dm.GravaCfgColecao(*colecoes({"0002", "0003"}));
         },
         "SELECT COL_COLECAO FROM COLECAO WHERE COL_CONFIG = :C ORDER BY 1",
         [](int) {
             return QStringList{"0001", "0002", "0003"};
         }},
        {"cotas (passo 7)",
         [](vz::TVZDatabase& db, int c) { executaOutra(db, "DELETE FROM COTAS WHERE COTAS_CONFIG = :C", c); },
         [](vz::TDMConfig& dm, int c) { dm.SelectVZQCfgCotas(c); },
         [](vz::TDMConfig& dm, int r) {
             return dm.GravaCfgCotas(*cotas({{"P1", 5.0 + r}, {"P2", 0.0}}));
         },
         [](vz::TDMConfig& dm, int r) {
             return dm.GravaCfgCotas(*cotas({{"P1", 0.0}, {"P2", 7.0 + r}}));
         },
         "SELECT COTAS_PRODUTO, COTAS_QTDCOTA FROM COTAS WHERE COTAS_CONFIG = :C ORDER BY 1",
         [](int r) {
             return QStringList{QStringLiteral("P1|%1").arg(5 + r), QStringLiteral("P2|%1").arg(7 + r)};
         }},
        {"cabeçalho (passo 2)",
         [](vz::TVZDatabase& db, int c) {
             executaOutra(
                 db, "UPDATE CONFIG SET CONF_DESCRICAO = 'Antes', CONF_VLRMINIMO = 0 WHERE CONF_CODIGO = :C",
                 c);
         },
         [](vz::TDMConfig& dm, int c) { dm.SelectVZQCadConfig(c); },
         [](vz::TDMConfig& dm, int r) {
             dm.VZQCadConfig.edit();
             dm.VZQCadConfig.fieldByName("CONF_DESCRICAO")->setAsString(QStringLiteral("De A %1").arg(r));
             dm.VZQCadConfig.post();
             auto repres = tabela({"IDSELECIONADO:s:1", "CODREP:s:5", "NOMREP:s:50"},
                                  {{Value("S"), Value("00005"), Value("S")}});
             return dm.GravaCfgRepres(*repres);
         },
         [](vz::TDMConfig& dm, int r) {
             dm.VZQCadConfig.edit();
             dm.VZQCadConfig.fieldByName("CONF_VLRMINIMO")->setAsFloat(100.0 + r);
             dm.VZQCadConfig.post();
             auto repres = tabela({"IDSELECIONADO:s:1", "CODREP:s:5", "NOMREP:s:50"},
                                  {{Value("S"), Value("00005"), Value("S")}});
             return dm.GravaCfgRepres(*repres);
         },
         "SELECT CONF_DESCRICAO, CONF_VLRMINIMO FROM CONFIG WHERE CONF_CODIGO = :C",
         [](int r) { return QStringList{QStringLiteral("De A %1|%2").arg(r).arg(100 + r)}; }},
    };
    return p;
}

} // namespace

// Two users change different rows (or fields) of the same step, both having read before either
// saves: pressed together (B's save waits for A's) and one after the other. Each keeps the
// other's change and neither is told anything; A's saved value is never written over with B's
// stale copy. Several rounds of each.
TEST_P(ConcorrenciaTest, TwoUsersChangingDifferentRowsOfOneStepKeepBothChanges)
{
    const int c = gravaConfig(a->VZDtConfig, {.colecoes = {"0003"}, .regioes = {"001"}});
    auto outra = conexao();
    for (const Passo& passo : passos()) {
        for (const bool juntos : {true, false}) {
            for (int round = 1; round <= 3; ++round) {
                SCOPED_TRACE(std::string(passo.nome) + (juntos ? ", juntos" : ", um depois do outro") +
                             ", rodada " + std::to_string(round));
                passo.prepara(*outra, c);
                for (vz::TDMConfig* dm : {a.get(), b.get()}) {
                    ASSERT_TRUE(dm->SelectVZQCadConfig(c));
                    passo.le(*dm, c);
                }
                ui.messages.clear();
                bool okA = false, okB = false;
                if (juntos) {
                    okB = aoMesmoTempo([&](vz::TDMConfig& dm) { okA = passo.salvaA(dm, round); },
                                       [&](vz::TDMConfig& dm) { return passo.salvaB(dm, round); },
                                       QStringLiteral("UPDATE CONFIG"));
                    a->Leituras().Confirma();
                } else {
                    okA = passo.salvaA(*a, round);
                    okB = passo.salvaB(*b, round);
                }
                EXPECT_TRUE(okA);
                EXPECT_TRUE(okB);
                EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join('\n').toStdString();
                EXPECT_EQ(rows(*outra, passo.consulta, {{"C", Value(c)}}), passo.esperado(round));
            }
        }
    }
}

// Both users change the same price: the second save is refused, writes nothing and shows the
// price the first one saved; pressed again, it writes its own.
TEST_P(ConcorrenciaTest, TheSameRowChangedByBothIsRefusedShowingTheStoredValue)
{
    const int c = gravaConfig(a->VZDtConfig, {.regioes = {"001"}});
    auto outra = conexao();
    passos()[0].prepara(*outra, c);
    for (vz::TDMConfig* dm : {a.get(), b.get()}) {
        ASSERT_TRUE(dm->SelectVZQCadConfig(c));
        passos()[0].le(*dm, c);
    }
    auto deA = precos({{"S0001", 111.0}, {"S0002", 25.0}});
    auto deB = precos({{"S0001", 222.0}, {"S0002", 25.0}});
    ASSERT_TRUE(a->GravaCfgTabPreco(*deA, *tabelasDoPasso()));
    EXPECT_FALSE(b->GravaCfgTabPreco(*deB, *tabelasDoPasso()));
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_TRUE(ui.messages[0].startsWith(kOutroGravou)) << ui.messages[0].toStdString();
    EXPECT_TRUE(ui.messages[0].contains("001 / S0001 / NORM / UU / 1: 0 / 99999999 / 111 / 111 (você "
                                        "informou: 0 / 99999999 / 222 / 222)"))
        << ui.messages[0].toStdString();
    EXPECT_EQ(ui.titles, QStringList{kTitulo});
    const char* sql = "SELECT PREC_PRODUTO, PREC_PRECO FROM TABPRE_PRODUTO WHERE PREC_CONFIG = :C ORDER BY 1";
    EXPECT_EQ(rows(*outra, sql, {{"C", Value(c)}}), (QStringList{"S0001|111", "S0002|25"}));
    // Told, B keeps its price: the next "Avançar" writes it.
    ui.messages.clear();
    EXPECT_TRUE(b->GravaCfgTabPreco(*deB, *tabelasDoPasso()));
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join('\n').toStdString();
    EXPECT_EQ(rows(*outra, sql, {{"C", Value(c)}}), (QStringList{"S0001|222", "S0002|25"}));
}

// A configuration another user deleted: every save and the release are refused, nothing is
// written, and the user is told why.
TEST_P(ConcorrenciaTest, AConfigurationDeletedByAnotherUserIsNeitherSavedNorReleased)
{
    const int c = gravaConfig(a->VZDtConfig, {.colecoes = {"0001"}, .regioes = {"001"}});
    ASSERT_TRUE(a->SelectVZQCadConfig(c));
    a->SelectVZQCfgColecao(c);
    ASSERT_TRUE(b->SelectVZQCadConfig(c));
    ASSERT_TRUE(b->EliminaConfig(c));
    const QString excluida = QStringLiteral("A configuração %1 foi excluída por outro usuário. ").arg(c);
    ui.messages.clear();
    EXPECT_FALSE(a->GravaCfgColecao(*colecoes({"0001", "0002"})));
    EXPECT_EQ(ui.messages, QStringList{excluida + "Nada foi gravado."});

    vz::TDMConfig::TLiberacao l;
    l.Validade = QDateTime(QDate(2099, 12, 31), QTime(0, 0));
    l.Liberacao = QDateTime(QDate(2026, 1, 5), QTime(0, 0));
    const vz::TDMConfig::TResultadoLiberacao r = a->LiberaConfiguracao(l, nullptr);
    EXPECT_FALSE(r.Liberada);
    EXPECT_EQ(r.Recusa, excluida + "Nada foi liberado.");
    auto outra = conexao();
    for (const char* sql : {"SELECT COUNT(*) FROM CONFIG WHERE CONF_CODIGO = :C",
                            "SELECT COUNT(*) FROM COLECAO WHERE COL_CONFIG = :C",
                            "SELECT COUNT(*) FROM PRODUTO WHERE PROD_CONF = :C",
                            "SELECT COUNT(*) FROM PRODUTO_ORDEM WHERE COD_CONFIG = :C",
                            "SELECT COUNT(*) FROM PA_ITEN WHERE PAIT_CONFIG = :C"})
        EXPECT_EQ(rows(*outra, sql, {{"C", Value(c)}}), QStringList{"0"}) << sql;
}

// A release under way holds the configuration: another user's deletion waits for it, then is
// refused (the configuration is released), and the release is whole.
TEST_P(ConcorrenciaTest, ADeletionDuringTheReleaseWaitsAndDeletesNothing)
{
    const int c = gravaConfig(a->VZDtConfig, {.colecoes = {"0001"}, .regioes = {"001"}});
    ASSERT_TRUE(a->SelectVZQCadConfig(c));
    vz::TDMConfig::TLiberacao l;
    l.Validade = QDateTime(QDate(2099, 12, 31), QTime(0, 0));
    l.Liberacao = QDateTime(QDate(2026, 1, 5), QTime(0, 0));
    vz::TDMConfig::TResultadoLiberacao r;
    const bool apagou =
        aoMesmoTempo([&](vz::TDMConfig& dm) { r = dm.LiberaConfiguracao(l, nullptr); },
                     [&](vz::TDMConfig& dm) { return dm.EliminaConfig(c); }, QStringLiteral("UPDATE CONFIG"));
    EXPECT_TRUE(r.Liberada) << r.Erro.toStdString() << r.Recusa.toStdString();
    EXPECT_FALSE(apagou);
    auto outra = conexao();
    EXPECT_EQ(rows(*outra,
                   "SELECT COUNT(*) FROM CONFIG WHERE CONF_CODIGO = :C AND CONF_DTLIBERACAO IS NOT NULL",
                   {{"C", Value(c)}}),
              QStringList{"1"});
}

// The quantity bands make one whole: a band editor's save after another user's is refused
// (pressed together or one after the other), names the bands stored now and writes nothing;
// pressed again, it writes its own.
TEST_P(ConcorrenciaTest, TheBandsSavedByAnotherUserRefuseTheSecondSave)
{
    auto outra = conexao();
    using F = vz::TDMConfig::TFaixa;
    const QList<F> deA{F{1, 0, 400}, F{2, 401, 99999999}}, deB{F{1, 0, 600}, F{2, 601, 99999999}};
    const char* sql = "SELECT FAIX_NRFAIXA, FAIX_QTDMINIMA, FAIX_QTDMAXIMA FROM FAIXAS ORDER BY 1";
    for (const bool juntos : {true, false}) {
        SCOPED_TRACE(juntos ? "juntos" : "um depois do outro");
        vztest::exec(*outra, "DELETE FROM FAIXAS");
        vztest::exec(*outra,
                     "INSERT INTO FAIXAS (FAIX_NRFAIXA, FAIX_QTDMINIMA, FAIX_QTDMAXIMA) VALUES (1, 0, 500)");
        vztest::exec(
            *outra,
            "INSERT INTO FAIXAS (FAIX_NRFAIXA, FAIX_QTDMINIMA, FAIX_QTDMAXIMA) VALUES (2, 501, 99999999)");
        a->SelectVZQFaixas();
        b->SelectVZQFaixas();
        ui.messages.clear();
        bool recusada = false;
        const auto salvaB = [&](vz::TDMConfig& dm) {
            try {
                dm.RegravaFaixas(deB, true);
            } catch (const vz::EConflitoConfig& e) {
                recusada = true;
                EXPECT_TRUE(e.message().startsWith(kOutroGravou)) << e.message().toStdString();
                EXPECT_TRUE(e.message().contains("Faixa 1: 0 / 400 (você informou: 0 / 600)"))
                    << e.message().toStdString();
                EXPECT_TRUE(e.message().contains("pressione \"Gravar\" novamente"))
                    << e.message().toStdString();
            }
            return !recusada;
        };
        if (juntos) {
            aoMesmoTempo([&](vz::TDMConfig& dm) { dm.RegravaFaixas(deA, true); }, salvaB,
                         QStringLiteral("UPDATE FAIXAS"));
            a->Leituras().Confirma();
        } else {
            a->RegravaFaixas(deA, true);
            salvaB(*b);
        }
        EXPECT_TRUE(recusada);
        EXPECT_EQ(rows(*outra, sql), (QStringList{"1|0|400", "2|401|99999999"}));
        b->RegravaFaixas(deB, true);
        EXPECT_EQ(rows(*outra, sql), (QStringList{"1|0|600", "2|601|99999999"}));
    }
}

// Two first saves of the parameters at once, on an empty table (no row to hold): the second waits
// for the first and finds its row, so the table keeps one row; different fields are merged, the
// same field typed differently is refused as a later save is, and the next try writes.
TEST_P(ConcorrenciaTest, TwoFirstSavesOfTheParametersLeaveOneRow)
{
    const struct {
        const char* nome;
        const char* servidorB; // nullptr: B leaves the server as read (empty)
        bool recusada;
        const char* gravado; // after both saves
    } casos[] = {
        {"different fields", nullptr, false, "servidor-de-A|b@x.com"},
        {"the same field", "servidor-de-B", true, "servidor-de-A|"},
    };
    auto outra = conexao();
    const char* sql = "SELECT DSHOSTSERV, DSEMAILENVIO FROM PARAMETROS";
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        vztest::exec(*outra, "DELETE FROM PARAMETROS");
        // Both screens read the empty table.
        const vz::TParametrosConfig vazio{"", "", "", "", "", "", "", "", "N", "N", "M"};
        vz::TParametrosConfig lidoA = vazio, lidoB = vazio, deA = vazio, deB = vazio;
        for (vz::TParametrosConfig* p : {&deA, &deB}) {
            p->NRPORTASERV = "3050";
            p->NREMAILPORTA = "587";
        }
        deA.DSHOSTSERV = "servidor-de-A";
        if (c.servidorB) deB.DSHOSTSERV = QString::fromLatin1(c.servidorB);
        else deB.DSEMAILENVIO = "b@x.com";
        bool recusada = false;
        const bool gravouB = aoMesmoTempo(
            [&](vz::TDMConfig& dm) { EXPECT_TRUE(vz::GravaParametros(dm, deA, &lidoA)); },
            [&](vz::TDMConfig& dm) {
                try {
                    return vz::GravaParametros(dm, deB, &lidoB);
                } catch (const vz::EConflitoConfig& e) {
                    recusada = true;
                    EXPECT_TRUE(e.message().contains("Parâmetro \"Endereço Servidor\": servidor-de-A (você "
                                                     "informou: servidor-de-B)"))
                        << e.message().toStdString();
                    return false;
                }
            },
            QStringLiteral("INSERT INTO PARAMETROS"));
        EXPECT_EQ(recusada, c.recusada);
        EXPECT_EQ(gravouB, !c.recusada);
        EXPECT_EQ(rows(*outra, sql), QStringList{QString::fromLatin1(c.gravado)});
        if (c.recusada) {
            EXPECT_TRUE(vz::GravaParametros(*b, deB, &lidoB));
            EXPECT_EQ(rows(*outra, sql), QStringList{"servidor-de-B|"});
        }
    }
}

// The parameters' row and a representative's row: two users changing different fields both keep
// theirs; the same field changed by both refuses the second save, naming the stored value (never
// the password's) and the button; pressed again, it writes its own.
TEST_P(ConcorrenciaTest, ParametersAndRepresentativesKeepBothUsersFields)
{
    auto outra = conexao();
    vztest::exec(*outra, "DELETE FROM PARAMETROS");
    vztest::exec(*outra, "INSERT INTO PARAMETROS (DSHOSTSERV, NRPORTASERV, NMEMAILUSUARIO, DSEMAILSENHA, "
                         "DSEMAILENVIO, DSEMAILHOST, NREMAILPORTA, DSEMAILCORPO, IDEMAILAUTENTICACAO, "
                         "IDEMAILSEGURA, IDTIPOITEM) VALUES ('servidor', 3050, 'usuario', 'segredo-lido', "
                         "'envio@x.com', 'smtp.x.com', 587, 'Corpo', 'S', 'S', 'P')");
    const vz::TParametrosConfig lido{"servidor",    "3050",       "usuario", "segredo-lido",
                                     "envio@x.com", "smtp.x.com", "587",     "Corpo",
                                     "S",           "S",          "P"};
    vz::TParametrosConfig lidoA = lido, lidoB = lido;
    vz::TParametrosConfig deA = lido, deB = lido;
    deA.DSHOSTSERV = "servidor-de-A";
    deB.DSEMAILENVIO = "b@x.com";
    EXPECT_TRUE(vz::GravaParametros(*a, deA, &lidoA));
    EXPECT_TRUE(vz::GravaParametros(*b, deB, &lidoB));
    const char* sql = "SELECT DSHOSTSERV, DSEMAILENVIO, DSEMAILSENHA FROM PARAMETROS";
    EXPECT_EQ(rows(*outra, sql), QStringList{"servidor-de-A|b@x.com|segredo-lido"});
    // Both change the password, then the host.
    deA.DSEMAILSENHA = "segredo-de-A";
    deB.DSEMAILSENHA = "segredo-de-B";
    deB.DSHOSTSERV = "servidor-de-B";
    EXPECT_TRUE(vz::GravaParametros(*a, deA, &lidoA));
    try {
        vz::GravaParametros(*b, deB, &lidoB);
        ADD_FAILURE() << "B's save was not refused";
    } catch (const vz::EConflitoConfig& e) {
        EXPECT_TRUE(e.message().contains("Parâmetro \"Senha do E-Mail\": alterado pelo outro usuário"))
            << e.message().toStdString();
        EXPECT_TRUE(e.message().contains("Parâmetro \"Endereço Servidor\": servidor-de-A (você informou: "
                                         "servidor-de-B)"))
            << e.message().toStdString();
        EXPECT_FALSE(e.message().contains("segredo")) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains("pressione \"Gravar\" novamente")) << e.message().toStdString();
    }
    EXPECT_EQ(rows(*outra, sql), QStringList{"servidor-de-A|b@x.com|segredo-de-A"});
    EXPECT_TRUE(vz::GravaParametros(*b, deB, &lidoB));
    EXPECT_EQ(rows(*outra, sql), QStringList{"servidor-de-B|b@x.com|segredo-de-B"});

    vztest::exec(*outra, "DELETE FROM REPRESEN WHERE CODREP = '77777'");
    vztest::exec(*outra,
                 "INSERT INTO REPRESEN (CODREP, NMUSUARIO, DSSENHA, NMREPRESENTANTE, IDATIVO, DSEMAIL) "
                 "VALUES ('77777', 'rep', 'senha-lida', 'Representante', 'S', 'rep@x.com')");
    const vz::TRepresentanteConfig rep{"77777", "rep", "senha-lida", "Representante", "S", "rep@x.com"};
    vz::TRepresentanteConfig repA = rep, repB = rep, lidoRepA = rep, lidoRepB = rep;
    repA.NMUSUARIO = "usuario-de-A";
    repB.IDATIVO = "N";
    vz::GravaRepresentanteConfig(*a, repA, true, &lidoRepA);
    vz::GravaRepresentanteConfig(*b, repB, true, &lidoRepB);
    const char* sqlRep = "SELECT NMUSUARIO, IDATIVO, DSEMAIL FROM REPRESEN WHERE CODREP = '77777'";
    EXPECT_EQ(rows(*outra, sqlRep), QStringList{"usuario-de-A|N|rep@x.com"});
    repA.DSEMAIL = "a@x.com";
    repB.DSEMAIL = "b@x.com";
    vz::GravaRepresentanteConfig(*a, repA, true, &lidoRepA);
    EXPECT_THROW(vz::GravaRepresentanteConfig(*b, repB, true, &lidoRepB), vz::EConflitoConfig);
    EXPECT_EQ(rows(*outra, sqlRep), QStringList{"usuario-de-A|N|a@x.com"});
    vz::GravaRepresentanteConfig(*b, repB, true, &lidoRepB);
    EXPECT_EQ(rows(*outra, sqlRep), QStringList{"usuario-de-A|N|b@x.com"});
    vztest::exec(*outra, "DELETE FROM REPRESEN WHERE CODREP = '77777'");
}

// Step 8 writes each mark at once: two users marking the same item at the same moment write it
// once, and a configuration another user deleted takes no mark, delivery date or picture.
TEST_P(ConcorrenciaTest, MarksOfTheSoldOutStepAreWrittenOnceAndNeverUnderADeletedConfiguration)
{
    const int c = gravaConfig(a->VZDtConfig, {});
    auto outra = conexao();
    bool marcouB = true;
    const bool marcouA = [&] {
        bool ok = false;
        marcouB = aoMesmoTempo(
            [&](vz::TDMConfig& dm) { ok = dm.MarcaItemConfig(u'E', c, "1001", "001", "M", true); },
            [&](vz::TDMConfig& dm) { return dm.MarcaItemConfig(u'E', c, "1001", "001", "M", true); },
            QStringLiteral("UPDATE CONFIG"));
        return ok;
    }();
    EXPECT_TRUE(marcouA);
    EXPECT_FALSE(marcouB); // already marked when its turn came
    EXPECT_EQ(
        rows(*outra, "SELECT COUNT(*) FROM CONFIG_ITENS_ESGOTADOS WHERE CIE_CONFIG = :C", {{"C", Value(c)}}),
        QStringList{"1"});

    ASSERT_TRUE(b->EliminaConfig(c));
    const QString excluida =
        QStringLiteral("A configuração %1 foi excluída por outro usuário. Nada foi gravado.").arg(c);
    for (const auto& [nome, escrita] : std::initializer_list<std::pair<const char*, std::function<void()>>>{
             {"marca", [&] { a->MarcaItemConfig(u'B', c, "1001", "001", "G", true); }},
             {"entrega",
              [&] { a->GravaEntregaProd(c, {"1001"}, QDateTime(QDate(2030, 1, 1), QTime(0, 0))); }},
             {"imagem", [&] { a->GravaImagemConfig(c, QByteArray("imagem")); }}}) {
        SCOPED_TRACE(nome);
        try {
            escrita();
            ADD_FAILURE() << "not refused";
        } catch (const vz::Exception& e) {
            EXPECT_EQ(e.message(), excluida);
        }
    }
    for (const char* sql : {"SELECT COUNT(*) FROM CONFIG_ITENS_BLOQ_EST WHERE CIB_CONFIG = :C",
                            "SELECT COUNT(*) FROM ENTREGA_PROD WHERE ENPR_CONFIG = :C",
                            "SELECT COUNT(*) FROM CONFIG_IMAGEM WHERE CNFIMG_CONFIG = :C"})
        EXPECT_EQ(rows(*outra, sql, {{"C", Value(c)}}), QStringList{"0"}) << sql;
}

// The configuration database is Firebird on every installation: embedded and the server; the ERP
// Firebird or PostgreSQL.
INSTANTIATE_TEST_SUITE_P(Config, ConcorrenciaTest,
                         ::testing::Values(Bases{Server::FirebirdEmbedded, Server::FirebirdEmbedded},
                                           Bases{Server::FirebirdServer, Server::FirebirdServer},
                                           Bases{Server::FirebirdServer, Server::Postgres}),
                         nomeBases);
