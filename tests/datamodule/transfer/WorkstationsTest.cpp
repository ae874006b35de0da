// Two workstations sending the same orders, a database that goes away in the middle of a batch,
// and an ERP client among several with the same CNPJ digits, on Firebird embedded, the Firebird
// server and PostgreSQL: a representative's new client copied once, the orders another
// workstation sent kept as it marked them, the batch stopped at a lost connection with its data
// whole, the client the configuration recorded preferred.
#include "support/transfer/TransferSupport.h"

#include "datamodule/CacheEnvio.h"
#include "datamodule/DMServices.h"
#include "platform/sql/Command.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

using namespace vz;
using transfer::Server;

namespace {

// Squeezes another workstation's step in: `acao` runs once, right before the next statement a
// connection of `dm` executes after the `vez`-th one whose text contains `depoisDe`.
class Intercala {
public:
    Intercala(TDMConfig& dm, QString depoisDe, std::function<void()> acao, int vez = 1)
        : m_dm(dm), m_depoisDe(std::move(depoisDe)), m_acao(std::move(acao)), m_faltam(vez)
    {
        sql::setStatementRecorder([this](const sql::Connection& c, const QString& texto,
                                         const std::vector<Value>&, bool) { visto(c, texto); });
    }
    ~Intercala() { sql::setStatementRecorder(nullptr); }
    Intercala(const Intercala&) = delete;
    Intercala& operator=(const Intercala&) = delete;

    bool feito() const { return m_feito; }

private:
    void visto(const sql::Connection& c, const QString& texto)
    {
        if (m_feito || m_dentro) return;
        if (&c != m_dm.VZDtERP.connectionOrNull() && &c != m_dm.VZDtConfig.connectionOrNull()) return;
        if (m_faltam > 0) {
            if (texto.contains(m_depoisDe, Qt::CaseInsensitive)) --m_faltam;
            return;
        }
        m_dentro = true;
        m_acao();
        m_dentro = false;
        m_feito = true;
    }

    TDMConfig& m_dm;
    QString m_depoisDe;
    std::function<void()> m_acao;
    int m_faltam;
    bool m_dentro = false;
    bool m_feito = false;
};

// A CNPJ no other test of the process uses, punctuated.
QString novoCNPJ()
{
    const QString n = transfer::novoNumero();
    return "61." + n.left(3) + "." + n.right(2) + "1/0001-" + n.right(2);
}

// The configuration's send mark of an order: PED_NRLOTEERP|PED_NRPEDERP.
QString marca(TVZDatabase& cfg, const QString& num)
{
    return transfer::rows(cfg,
                          "SELECT PED_NRLOTEERP, PED_NRPEDERP FROM PEDIDO WHERE PED_CODREP = '00001' AND "
                          "PED_NUME = :N",
                          {{"N", Value(num)}})
        .value(0);
}

// ERP order numbers of a representative's order (00001), by its reference.
QStringList numerosERP(TVZDatabase& erp, const QString& num)
{
    return transfer::rows(erp, "SELECT NUMERO FROM PEDIDO_001 WHERE CODREP = '00001' AND RIS = :RIS",
                          {{"RIS", Value("R:" + num)}});
}

// ERP clients with the digits of `cnpj`, as code|name.
QStringList clientesERP(TVZDatabase& erp, const QString& cnpj)
{
    return transfer::rows(erp,
                          "SELECT CODCLI, NOME FROM ENTIDADE_001 WHERE "
                          "REPLACE(REPLACE(REPLACE(REPLACE(CNPJ,'.',''),'-',''),'/',''),' ','') = :D",
                          {{"D", Value(envio::digitosCNPJ(cnpj))}});
}

QString codigoERPDoCliente(TVZDatabase& cfg, const QString& cli)
{
    return transfer::scalar(cfg, "SELECT CLI_CODCLIERP FROM CLIENTE WHERE CLI_CODI = :C", {{"C", Value(cli)}})
        .toString();
}

class Workstations : public ::testing::TestWithParam<Server> {
public:
    void SetUp() override
    {
        VZ_REQUIRE_DB(vztest::erpFixture(GetParam()));
        ASSERT_TRUE(transfer::configBase().error.isEmpty()) << transfer::configBase().error.toStdString();
        SetDMUserInterface(&ui);
        dm = transfer::newDataModule(GetParam());
        outra = transfer::newDataModule(GetParam());
        transfer::exec(
            erp(),
            "UPDATE EMP_PARAM SET VALOR = '0' WHERE TIPO = 'VEN' AND CODIGO = 210 AND EMPRESA = '001'");
    }
    void TearDown() override
    {
        outra.reset();
        dm.reset();
        SetDMUserInterface(nullptr);
    }

    TVZDatabase& erp() { return dm->VZDtERP; }
    TVZDatabase& cfg() { return dm->VZDtConfig; }
    int contador(const QString& tabela)
    {
        return transfer::scalar(erp(), "SELECT PROXIMO FROM CODIGOS_001 WHERE TABELA = :T",
                                {{"T", Value(tabela)}})
            .toInt();
    }
    QString pedido(const QString& cliente = "00001")
    {
        transfer::PedidoCfg p;
        p.cliente = cliente;
        p.itens = {{"1001", "001", "M", 2, 15}, {"1003", "001", "G", 1, 40}};
        return transfer::gravaPedido(cfg(), p);
    }

    RecordingUserInterface ui;
    std::unique_ptr<TDMConfig> dm;
    std::unique_ptr<TDMConfig> outra; // the other workstation
};

// ---- a new client, two workstations -----------------------------------------------------------------

// The other workstation copies the client (the same configuration client, or another
// representative's with the same CNPJ) after this one found it missing from the ERP and before
// this one copied it: it is copied once, and this workstation takes the ERP client written.
TEST_P(Workstations, NewClientIsCopiedOnceWhileAnotherWorkstationCopiesIt)
{
    for (const bool mesmo : {true, false}) {
        SCOPED_TRACE(mesmo ? "o mesmo cliente" : "outro cliente com o mesmo CNPJ");
        const QString cnpj = novoCNPJ();
        const QString cli = transfer::gravaClienteNovo(cfg(), cnpj, "Bazar Aurora Ltda");
        const QString daOutra =
            mesmo ? cli : transfer::gravaClienteNovo(cfg(), envio::digitosCNPJ(cnpj), "Bazar Aurora");
        const int antes = contador("ENTIDADE");
        {
            // Right after this workstation asked the ERP for the client's CNPJ.
            Intercala outraCopia(*dm, "REPLACE(REPLACE(REPLACE(REPLACE(",
                                 [&] { EXPECT_TRUE(outra->TransClienteERP(daOutra)); });
            EXPECT_TRUE(dm->TransClienteERP(cli));
            EXPECT_TRUE(outraCopia.feito());
        }
        const QStringList clientes = clientesERP(erp(), cnpj);
        ASSERT_EQ(clientes.size(), 1) << clientes.join(", ").toStdString();
        const QString codigo = clientes[0].section('|', 0, 0);
        EXPECT_EQ(codigoERPDoCliente(cfg(), cli), codigo);
        EXPECT_EQ(codigoERPDoCliente(cfg(), daOutra), codigo);
        EXPECT_EQ(contador("ENTIDADE"), antes + 1);
    }
}

// ---- orders another workstation sent ---------------------------------------------------------------------

// An order the other workstation sent is in the ERP when this one comes to it: marked sent, it is
// neither asked about nor overwritten, and joins the orders another workstation took. Marked
// sent while the user was being asked, it is not marked "REMOVIDO" either. An order in the ERP
// but not marked sent is still asked about and marked.
TEST_P(Workstations, OrderAnotherWorkstationSentKeepsItsErpNumber)
{
    const QString a = pedido();
    const QString b = pedido();
    const QString c = pedido();
    // b and c reached the ERP (another workstation's send whose mark is still to come).
    for (const QString& n : {b, c})
        transfer::exec(erp(),
                       "INSERT INTO PEDIDO_001 (NUMERO, CODREP, RIS) VALUES ('W' || :N, '00001', :RIS)",
                       {{"N", Value(n)}, {"RIS", Value("R:" + n)}});
    const QList<TPedidoEnvio> lista = {{"00001", a, "00001", "00001", "1"},
                                       {"00001", b, "00001", "00001", "1"},
                                       {"00001", c, "00001", "00001", "1"}};
    // The other workstation sends a from the same list.
    TEnvioPedidosERP daOutra(*outra);
    const TResultadoEnvio r1 = daOutra.Envia({lista[0]}, 901);
    ASSERT_EQ(r1.Pedidos[0].Situacao, TSituacaoEnvio::Enviado) << r1.Pedidos[0].Motivo.toStdString();
    const QString marcaA = marca(cfg(), a);
    EXPECT_EQ(marcaA, "901|" + r1.Pedidos[0].NumeroERP);

    QStringList perguntas;
    TEnvioPedidosERP esta(*dm);
    esta.OnJaImportado = [&](const TPedidoEnvio& p) {
        perguntas << p.NumPedido;
        // While c's question is open the other workstation marks c sent.
        if (p.NumPedido == c) outra->UpdatePedido("00001", c, "W" + c, 902);
        return true;
    };
    const TResultadoEnvio r2 = esta.Envia(lista, 903);
    ASSERT_EQ(r2.Pedidos.size(), 3);
    EXPECT_EQ(r2.Pedidos[0].Situacao, TSituacaoEnvio::OutraEstacao);
    EXPECT_EQ(r2.Pedidos[1].Situacao, TSituacaoEnvio::JaNoERP);
    EXPECT_TRUE(r2.Pedidos[1].MarcadoRemovido);
    EXPECT_EQ(r2.Pedidos[2].Situacao, TSituacaoEnvio::OutraEstacao);
    EXPECT_FALSE(r2.Pedidos[2].MarcadoRemovido);
    EXPECT_EQ(perguntas, QStringList({b, c}));
    EXPECT_EQ(marca(cfg(), a), marcaA);
    EXPECT_EQ(marca(cfg(), b), "903|REMOVIDO");
    EXPECT_EQ(marca(cfg(), c), "902|W" + c);
    EXPECT_EQ(numerosERP(erp(), a), QStringList{r1.Pedidos[0].NumeroERP});

    // "REMOVIDO" asked for directly over a sent order is refused and writes nothing.
    EXPECT_THROW(dm->UpdatePedido("00001", a, "REMOVIDO", 904), Exception);
    EXPECT_EQ(marca(cfg(), a), marcaA);
}

VZ_INSTANTIATE_SERVERS(Servers, Workstations);

// ---- two workstations sending the same batch at once ------------------------------------------------

// Two processes, each a workstation with its own data module, send the same batch at the same
// moment (released together by a go file), answering "Sim" to every question; the configuration
// database is on the Firebird server, as the workstations of a company share it. The batch
// begins with orders of three new clients.
class TwoWorkstationsAtOnce : public ::testing::TestWithParam<Server> {
public:
    void SetUp() override
    {
        VZ_REQUIRE_DB(vztest::erpFixture(GetParam()));
        VZ_REQUIRE_DB(transfer::configBaseNoServidor());
        SetDMUserInterface(&ui);
        dm = vztest::newDataModule(vztest::erpFixture(GetParam()).params,
                                   transfer::configBaseNoServidor().params);
        transfer::exec(
            dm->VZDtERP,
            "UPDATE EMP_PARAM SET VALOR = '1' WHERE TIPO = 'VEN' AND CODIGO = 210 AND EMPRESA = '001'");
    }
    void TearDown() override
    {
        dm.reset();
        SetDMUserInterface(nullptr);
    }

    RecordingUserInterface ui;
    std::unique_ptr<TDMConfig> dm;
};

TEST_P(TwoWorkstationsAtOnce, EachClientAndOrderOnceInTheErpAndNoErpNumberOverwritten)
{
    TVZDatabase& cfg = dm->VZDtConfig;
    TVZDatabase& erp = dm->VZDtERP;
    QStringList cnpjs;
    QStringList novos;
    for (int i = 0; i < 3; ++i) {
        cnpjs << novoCNPJ();
        novos << transfer::gravaClienteNovo(cfg, cnpjs.last(), QStringLiteral("Cliente novo %1").arg(i));
    }
    QList<TPedidoEnvio> lote;
    for (int i = 0; i < 24; ++i) {
        transfer::PedidoCfg p;
        const bool novo = i % 4 != 3;
        p.cliente = novo ? novos[i % 4] : QStringLiteral("00001");
        p.itens = {{"1001", "001", "M", 2, 15}, {"1002", "001", "G", 1, 25}};
        const QString num = transfer::gravaPedido(cfg, p);
        lote << TPedidoEnvio{"00001",   num,
                             p.cliente, novo ? "NOVO" : "00001",
                             "1",       novo ? cnpjs[i % 4] : QStringLiteral("12.345.678/0001-95")};
    }
    const int nrLote = dm->ProximoLoteERP();

    const QString pasta = vztest::scratchFile("-estacoes");
    ASSERT_TRUE(QDir().mkpath(pasta));
    const QString partida = pasta + "/partida";
    QProcess estacoes[2];
    for (int e = 0; e < 2; ++e) {
        transfer::TrabalhoEstacao t;
        t.erp = vztest::erpFixture(GetParam()).params;
        t.config = transfer::configBaseNoServidor().params;
        t.lote = nrLote;
        t.pedidos = lote;
        const QString n = QString::number(e);
        transfer::gravaTrabalho(pasta + "/trabalho" + n, t);
        estacoes[e].setProcessChannelMode(QProcess::MergedChannels);
        estacoes[e].start(QStringLiteral(VZ_ESTACAO_ENVIO), {pasta + "/trabalho" + n, pasta + "/pronto" + n,
                                                             partida, pasta + "/resultado" + n});
    }
    QElapsedTimer espera;
    espera.start();
    while (!(QFile::exists(pasta + "/pronto0") && QFile::exists(pasta + "/pronto1")) &&
           espera.elapsed() < 120000)
        QThread::msleep(5);
    ASSERT_TRUE(QFile::exists(pasta + "/pronto0") && QFile::exists(pasta + "/pronto1"));
    QFile(partida).open(QIODevice::WriteOnly);
    QList<transfer::ResultadoEstacao> resultados[2];
    for (int e = 0; e < 2; ++e) {
        ASSERT_TRUE(estacoes[e].waitForFinished(600000));
        ASSERT_EQ(estacoes[e].exitCode(), 0) << estacoes[e].readAll().toStdString();
        resultados[e] = transfer::leResultados(pasta + "/resultado" + QString::number(e));
        ASSERT_EQ(resultados[e].size(), lote.size());
    }

    // Each new client once in the ERP, recorded in the configuration.
    for (int i = 0; i < 3; ++i) {
        const QStringList c = clientesERP(erp, cnpjs[i]);
        ASSERT_EQ(c.size(), 1) << cnpjs[i].toStdString() << ": " << c.join(", ").toStdString();
        EXPECT_EQ(codigoERPDoCliente(cfg, novos[i]), c[0].section('|', 0, 0));
    }
    // Each order once in the ERP, sent by one workstation and taken by the other, marked with the
    // number of its ERP order.
    for (int i = 0; i < lote.size(); ++i) {
        const QString num = lote[i].NumPedido;
        SCOPED_TRACE(num.toStdString());
        const QStringList numeros = numerosERP(erp, num);
        ASSERT_EQ(numeros.size(), 1);
        EXPECT_EQ(marca(cfg, num), QString::number(nrLote) + "|" + numeros[0]);
        int enviados = 0;
        for (const auto& r : resultados) {
            EXPECT_EQ(r[i].numPedido, num);
            if (r[i].situacao == TSituacaoEnvio::Enviado) {
                ++enviados;
                EXPECT_EQ(r[i].numeroERP, numeros[0]);
            } else {
                EXPECT_EQ(r[i].situacao, TSituacaoEnvio::OutraEstacao) << r[i].motivo.toStdString();
            }
        }
        EXPECT_EQ(enviados, 1);
    }
}

// ---- a crash between the ERP's commit and the configuration's ------------------------------------------

// A workstation copying a new client without a CNPJ is killed (SIGKILL under gdb) right after the
// ERP committed the client and before the configuration recorded its code; sent again, the order
// goes to that client and no second one is copied.
TEST_P(TwoWorkstationsAtOnce, ANewClientWithoutCnpjIsCopiedOnceAfterACrashBetweenTheCommits)
{
    QProcess gdb;
    gdb.start(QStringLiteral("gdb"), {QStringLiteral("--version")});
    if (!gdb.waitForFinished(60000) || gdb.exitCode() != 0)
        GTEST_SKIP() << "gdb is not installed: the crash at an exact point needs it";
    TVZDatabase& cfg = dm->VZDtConfig;
    TVZDatabase& erp = dm->VZDtERP;
    const QString nome = "SEM CNPJ LTDA " + transfer::novoNumero();
    const QString cli = transfer::gravaClienteNovo(cfg, QString(), nome);
    transfer::PedidoCfg p;
    p.cliente = cli;
    p.itens = {{"1001", "001", "M", 2, 15}};
    const QString num = transfer::gravaPedido(cfg, p);
    const QString pasta = vztest::scratchFile("-queda");
    ASSERT_TRUE(QDir().mkpath(pasta));
    transfer::TrabalhoEstacao t;
    t.erp = vztest::erpFixture(GetParam()).params;
    t.config = transfer::configBaseNoServidor().params;
    t.lote = dm->ProximoLoteERP();
    t.pedidos = {TPedidoEnvio{"00001", num, cli, "NOVO", "1", QString()}};
    transfer::gravaTrabalho(pasta + "/trabalho", t);
    QFile(pasta + "/partida").open(QIODevice::WriteOnly);
    const QStringList args{pasta + "/trabalho", pasta + "/pronto", pasta + "/partida", pasta + "/resultado"};
    const auto clientes = [&] {
        return transfer::rows(erp, "SELECT CODCLI FROM ENTIDADE_001 WHERE NOME = :N", {{"N", Value(nome)}});
    };

    QProcess queda;
    queda.setProcessChannelMode(QProcess::MergedChannels);
    queda.start(QStringLiteral("gdb"),
                QStringList{"-batch", "-ex", "break vz::TDMConfig::UpdateClienteConfig", "-ex", "run", "-ex",
                            "signal SIGKILL", "--args", QStringLiteral(VZ_ESTACAO_ENVIO)} +
                    args);
    ASSERT_TRUE(queda.waitForFinished(300000));
    const QString saida = QString::fromLocal8Bit(queda.readAll());
    ASSERT_TRUE(saida.contains("hit Breakpoint 1")) << saida.toStdString();
    EXPECT_FALSE(QFile::exists(pasta + "/resultado"));
    // Killed between the commits: the ERP holds the client, the configuration does not know it.
    ASSERT_EQ(clientes().size(), 1) << saida.toStdString();
    EXPECT_EQ(codigoERPDoCliente(cfg, cli), "");

    QProcess denovo;
    denovo.setProcessChannelMode(QProcess::MergedChannels);
    denovo.start(QStringLiteral(VZ_ESTACAO_ENVIO), args);
    ASSERT_TRUE(denovo.waitForFinished(300000));
    ASSERT_EQ(denovo.exitCode(), 0) << denovo.readAll().toStdString();
    const QList<transfer::ResultadoEstacao> r = transfer::leResultados(pasta + "/resultado");
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r[0].situacao, TSituacaoEnvio::Enviado) << r[0].motivo.toStdString();
    const QStringList depois = clientes();
    ASSERT_EQ(depois.size(), 1) << depois.join(", ").toStdString();
    EXPECT_EQ(codigoERPDoCliente(cfg, cli), depois[0]);
    EXPECT_EQ(transfer::rows(erp, "SELECT CODCLI FROM PEDIDO_001 WHERE CODREP = '00001' AND RIS = :RIS",
                             {{"RIS", Value("R:" + num)}}),
              depois);
}

// Two processes need a server: the embedded engine holds a file for one process only.
INSTANTIATE_TEST_SUITE_P(Servers, TwoWorkstationsAtOnce,
                         ::testing::Values(Server::FirebirdServer, Server::Postgres),
                         vztest::serverParamName);

} // namespace
