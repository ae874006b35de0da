// Importing order files into the ERP of every server: the client among several with the same CNPJ
// digits, key draws past codes that are not numbers, unknown products and values past the ERP's
// columns refused with nothing written, and two workstations importing the same file at once
// (two processes released together) writing it once.
#include "datamodule/PedidoTXT.h"
#include "datamodule/UntDMConfig.h"
#include "support/TestDataModule.h"
#include "support/pedidotxt/OrderFileBuilder.h"
#include "support/transfer/TransferSupport.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

using namespace vz;
using vztest::Server;
using Sit = TResultadoTXT::TSituacao;

namespace {

// Values no earlier run of the shared ERP file has used.
qint64 semente()
{
    static const qint64 s = QDateTime::currentMSecsSinceEpoch() % 10000000000LL;
    return s;
}

QString novoCNPJ()
{
    static int n = 0;
    return pedtxt::cnpjCom(QString::number(semente() * 100 + 50 + ++n).rightJustified(12, u'0').right(12));
}

QString novaData()
{
    static int n = 0;
    return QDate(2040, 1, 1)
        .addDays(int((semente() / 7) % 20000) + ++n)
        .toString(QStringLiteral("dd/MM/yyyy"));
}

pedtxt::Arquivo novo(const QString& numero)
{
    pedtxt::Arquivo a;
    a.cliente.cnpj = novoCNPJ();
    a.cliente.contato = QStringLiteral("Contato ") + a.cliente.cnpj;
    a.pedido.numero = numero;
    a.pedido.emissao = novaData();
    return a;
}

QString digitos(const QString& cnpj)
{
    QString d = cnpj;
    for (const QChar c : {u'.', u'-', u'/'}) d.remove(c);
    return d;
}

class ImportaTXT : public ::testing::TestWithParam<Server> {
public:
    void SetUp() override
    {
        const vztest::SharedDatabase& erp = vztest::erpFixture(GetParam());
        VZ_REQUIRE_DB(erp);
        SetDMUserInterface(&ui);
        dm = std::make_unique<TDMConfig>();
        vztest::configure(dm->VZDtERP, erp.params);
        dm->VZDtERP.setConnected(true);
        DMConfig = dm.get();
    }
    void TearDown() override
    {
        DMConfig = nullptr;
        dm.reset();
        SetDMUserInterface(nullptr);
    }

    TResultadoTXT importa(const pedtxt::Arquivo& a)
    {
        TImportaPedidoTXT i(*dm);
        return i.Importa(TArquivoPedidoTXT::LeConteudo(a.bytes()), QStringLiteral("pedido.txt"));
    }
    int conta(const QString& sql, std::initializer_list<vztest::Bind> binds = {})
    {
        return vztest::scalar(dm->VZDtERP, sql, binds).toInt();
    }
    int pedidosDe(const pedtxt::Arquivo& a)
    {
        return conta("SELECT COUNT(*) FROM PEDIDO_001 WHERE PED_CLI = :P AND CODREP = :R AND DT_EMISSAO = :E",
                     {{"P", Value(a.pedido.numero)},
                      {"R", Value(a.pedido.codrep)},
                      {"E", Value(QDate::fromString(a.pedido.emissao, QStringLiteral("dd/MM/yyyy")))}});
    }

    RecordingUserInterface ui;
    std::unique_ptr<TDMConfig> dm;
};

// Two ERP clients with the digits of the file's CNPJ: none is the file's, as the send batch sees
// it, so the order is refused naming both, and stays refused whichever row the server returns first.
TEST_P(ImportaTXT, AmongClientsWithTheSameDigitsTheOrderIsRefused)
{
    const pedtxt::Arquivo a = novo(QStringLiteral("301"));
    const QString d = digitos(a.cliente.cnpj);
    const QString sufixo = QString::number(semente() % 100000).rightJustified(5, u'0');
    const QString cod1 = u'A' + sufixo;
    const QString cod2 = u'B' + sufixo;
    vztest::exec(dm->VZDtERP, "INSERT INTO ENTIDADE_001 (CODCLI, NOME, CNPJ) VALUES (:C, 'Primeiro', :J)",
                 {{"C", Value(cod1)}, {"J", Value(a.cliente.cnpj)}});
    vztest::exec(dm->VZDtERP, "INSERT INTO ENTIDADE_001 (CODCLI, NOME, CNPJ) VALUES (:C, 'Segundo', :J)",
                 {{"C", Value(cod2)}, {"J", Value(d)}});
    for (int vez = 0; vez < 2; ++vez) {
        SCOPED_TRACE(vez);
        const TResultadoTXT r = importa(a);
        EXPECT_EQ(r.Situacao, Sit::Erro) << r.Mensagem.toStdString();
        EXPECT_TRUE(r.Mensagem.contains("corresponde a 2 clientes do ERP")) << r.Mensagem.toStdString();
        EXPECT_TRUE(r.Mensagem.contains(cod1) && r.Mensagem.contains(cod2)) << r.Mensagem.toStdString();
        EXPECT_FALSE(r.Move());
        EXPECT_EQ(pedidosDe(a), 0);
        // An unrelated change of the first row moves it in the server's order of rows.
        vztest::exec(dm->VZDtERP, "UPDATE ENTIDADE_001 SET NOME = NOME WHERE CODCLI = :C",
                     {{"C", Value(cod1)}});
    }
    // With one of them left, the order goes to it.
    vztest::exec(dm->VZDtERP, "UPDATE ENTIDADE_001 SET CNPJ = NULL WHERE CODCLI = :C", {{"C", Value(cod1)}});
    const TResultadoTXT r = importa(a);
    ASSERT_EQ(r.Situacao, Sit::Importado) << r.Mensagem.toStdString();
    EXPECT_EQ(vztest::scalar(dm->VZDtERP, "SELECT CODCLI FROM PEDIDO_001 WHERE NUMERO = :N",
                             {{"N", Value(r.Numero)}})
                  .toString(),
              cod2);
}

// The ERP holds an order "99999" and a client "X0001": every later import still gets keys of its
// own, as the send batch draws them.
TEST_P(ImportaTXT, KeysAreDrawnPastCodesThatAreNotTheCountersOwn)
{
    if (conta("SELECT COUNT(*) FROM PEDIDO_001 WHERE NUMERO = '99999'") == 0)
        vztest::exec(dm->VZDtERP, "INSERT INTO PEDIDO_001 (NUMERO, CODCLI, CODREP) VALUES ('99999', '00001', "
                                  "'00001')");
    if (conta("SELECT COUNT(*) FROM ENTIDADE_001 WHERE CODCLI = 'X0001'") == 0)
        vztest::exec(dm->VZDtERP,
                     "INSERT INTO ENTIDADE_001 (CODCLI, NOME) VALUES ('X0001', 'Codigo com letra')");
    QStringList numeros;
    QStringList clientes;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const pedtxt::Arquivo a = novo(QStringLiteral("40%1").arg(i));
        const TResultadoTXT r = importa(a);
        ASSERT_EQ(r.Situacao, Sit::Importado) << r.Mensagem.toStdString();
        EXPECT_FALSE(numeros.contains(r.Numero));
        numeros << r.Numero;
        clientes << vztest::scalar(dm->VZDtERP, "SELECT CODCLI FROM PEDIDO_001 WHERE NUMERO = :N",
                                   {{"N", Value(r.Numero)}})
                        .toString();
        EXPECT_EQ(clientes.last().size(), 5);
        EXPECT_EQ(clientes.count(clientes.last()), 1);
    }
}

// Refused before anything is written: unknown products (each named by line and value) and a price
// past the ERP's column, which PostgreSQL would refuse in English.
TEST_P(ImportaTXT, UnknownProductsAndValuesPastTheColumnsAreRefusedWithNothingWritten)
{
    struct Caso {
        const char* nome;
        QList<pedtxt::ItemLinha> itens;
        const char* mensagem;
    };
    const Caso casos[] = {
        {"unknown products",
         {{"1001", "001", "M", "1", "10"}, {"9X9X9", "001", "M", "1", "10"}, {"ZZZ", "001", "G", "1", "10"}},
         "Linha 6: produto desconhecido no ERP (posição 4): \"9X9X9\".\rLinha 7: produto desconhecido no ERP "
         "(posição 4): \"ZZZ\"."},
        {"price of 15 digits",
         {{"1001", "001", "M", "1", "123456789012345"}},
         "Linha 5: preço acima do que o ERP guarda (posição 157): \"123456789012345\""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        pedtxt::Arquivo a = novo(QStringLiteral("501"));
        a.itens = c.itens;
        const int pedidos = conta("SELECT COUNT(*) FROM PEDIDO_001");
        const TResultadoTXT r = importa(a);
        EXPECT_EQ(r.Situacao, Sit::Invalido) << r.Mensagem.toStdString();
        EXPECT_TRUE(r.Mensagem.contains(QString::fromUtf8(c.mensagem))) << r.Mensagem.toStdString();
        EXPECT_EQ(conta("SELECT COUNT(*) FROM PEDIDO_001"), pedidos);
        EXPECT_EQ(conta("SELECT COUNT(*) FROM ENTIDADE_001 WHERE CNPJ = :C", {{"C", Value(a.cliente.cnpj)}}),
                  0);
    }
}

VZ_INSTANTIATE_SERVERS(Servidores, ImportaTXT);

// ---- two workstations importing the same file at once ---------------------------------------------------

// Two processes, each a workstation with its own data module, import the same file at the same
// moment, both past the already-imported test before either reserves the order: one writes the
// order (and its new client), the other finds it imported. Then the same for a client the ERP knows.
class DuasEstacoesTXT : public ImportaTXT {};

TEST_P(DuasEstacoesTXT, TheSameFileIsImportedOnceAndTheOtherStationSaysSo)
{
    const QString pasta = vztest::scratchFile("-estacoes-txt");
    ASSERT_TRUE(QDir().mkpath(pasta));
    transfer::TrabalhoEstacao t;
    t.erp = vztest::erpFixture(GetParam()).params;
    transfer::gravaTrabalho(pasta + "/trabalho", t);
    for (int rodada = 0; rodada < 2; ++rodada) {
        SCOPED_TRACE(rodada);
        pedtxt::Arquivo a = novo(QStringLiteral("60%1").arg(rodada));
        if (rodada == 1) a.cliente.cnpj = QStringLiteral("12.345.678/0001-95"); // the ERP's client 00001
        const QString r = pasta + "/r" + QString::number(rodada) + "-";
        ASSERT_TRUE(a.grava(r + "pedido.txt"));
        QProcess estacoes[2];
        for (int e = 0; e < 2; ++e) {
            const QString n = QString::number(e);
            estacoes[e].setProcessChannelMode(QProcess::MergedChannels);
            estacoes[e].start(QStringLiteral(VZ_ESTACAO_TXT),
                              {pasta + "/trabalho", r + "pedido.txt", r + "pronto" + n, r + "partida",
                               r + "aqui" + n, r + "aqui" + QString::number(1 - e), r + "resultado" + n});
        }
        QElapsedTimer espera;
        espera.start();
        while (!(QFile::exists(r + "pronto0") && QFile::exists(r + "pronto1")) && espera.elapsed() < 120000)
            QThread::msleep(5);
        ASSERT_TRUE(QFile::exists(r + "pronto0") && QFile::exists(r + "pronto1"));
        QFile(r + "partida").open(QIODevice::WriteOnly);
        QStringList resultados[2];
        for (int e = 0; e < 2; ++e) {
            ASSERT_TRUE(estacoes[e].waitForFinished(120000));
            ASSERT_EQ(estacoes[e].exitCode(), 0) << estacoes[e].readAll().toStdString();
            QFile f(r + "resultado" + QString::number(e));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            resultados[e] = QString::fromUtf8(f.readAll()).split(u'\n');
        }
        // Both came to the reservation together.
        EXPECT_TRUE(QFile::exists(r + "aqui0") && QFile::exists(r + "aqui1"));

        EXPECT_EQ(pedidosDe(a), 1);
        EXPECT_EQ(conta("SELECT COUNT(*) FROM ENTIDADE_001 WHERE CNPJ = :C", {{"C", Value(a.cliente.cnpj)}}),
                  1);
        int importados = 0;
        for (const QStringList& res : resultados) {
            ASSERT_GE(res.size(), 3);
            if (res[0].toInt() == int(Sit::Importado)) {
                ++importados;
            } else {
                EXPECT_EQ(res[0].toInt(), int(Sit::JaImportado)) << res.join(' ').toStdString();
                EXPECT_TRUE(res[2].contains("já foi importado no ERP")) << res[2].toStdString();
            }
        }
        EXPECT_EQ(importados, 1);
        EXPECT_EQ(resultados[0][1], resultados[1][1]); // both name the one ERP order
    }
}

// Two processes need a server: the embedded engine holds a file for one process only.
INSTANTIATE_TEST_SUITE_P(Servers, DuasEstacoesTXT,
                         ::testing::Values(Server::FirebirdServer, Server::Postgres),
                         vztest::serverParamName);

} // namespace
