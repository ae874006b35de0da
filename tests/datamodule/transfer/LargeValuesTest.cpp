// Orders whose values pass what 64-bit scaled integers hold once NUMERICs are multiplied in SQL
// (quantity 3 decimals x price 5 x discount 4; ERP quantity 4 x price 5 x IPI 3): listed, totalled
// and sent exact at the cent up to R$ 10 billion, with the configuration base on Firebird embedded
// and on the Firebird server and the ERP on each server.
#include "support/transfer/TransferSupport.h"

#include "datamodule/DMServices.h"
#include "dbaccess/VZQuery.h"

#include <gtest/gtest.h>

using namespace vz;
using transfer::Server;

namespace {

// A NUMERIC read exactly, without trailing zeros ("900000", "0.225").
QString exato(const Value& v)
{
    if (v.isNull()) return QStringLiteral("<null>");
    QString t = v.toSqlText();
    if (t.contains(u'.')) {
        while (t.endsWith(u'0')) t.chop(1);
        if (t.endsWith(u'.')) t.chop(1);
    }
    return t;
}

class ValoresGrandes : public ::testing::TestWithParam<Server> {
public:
    void SetUp() override
    {
        VZ_REQUIRE_DB(vztest::erpFixture(GetParam()));
        // On the Firebird server the configuration base is there too.
        const vztest::SharedDatabase& cfgBase =
            GetParam() == Server::FirebirdServer ? transfer::configBaseNoServidor() : transfer::configBase();
        ASSERT_TRUE(cfgBase.error.isEmpty()) << cfgBase.error.toStdString();
        SetDMUserInterface(&ui);
        dm = vztest::newDataModule(vztest::erpFixture(GetParam()).params, cfgBase.params);
        parametro("VEN", 210, "1");
        parametro("VEN", 30, "N");
        parametro("VEN", 40, "N");
        parametro("VEN", 240, "0");
    }
    void TearDown() override
    {
        if (dm) {
            parametro("VEN", 210, "0");
            for (int c : {30, 40}) parametro("VEN", c, "S");
            parametro("VEN", 240, "120");
        }
        dm.reset();
        SetDMUserInterface(nullptr);
    }

    void parametro(const QString& tipo, int codigo, const QString& valor)
    {
        transfer::exec(dm->VZDtERP,
                       "UPDATE EMP_PARAM SET VALOR = :V WHERE TIPO = :T AND CODIGO = :C AND EMPRESA = '001'",
                       {{"V", Value(valor)}, {"T", Value(tipo)}, {"C", Value(codigo)}});
    }

    // A client of its own in both databases, with the ERP credit given.
    QString cliente(const QString& credito)
    {
        const QString cod = transfer::novoNumero();
        const QString cnpj = "82.333." + cod.left(3) + "/0001-" + cod.right(2);
        transfer::exec(
            dm->VZDtERP,
            "INSERT INTO ENTIDADE_001 (CODCLI, CODREP, NOME, TIPO_ENTIDADE, CNPJ, ATIVO, DT_ANALISE, "
            "CREDITO) VALUES (:C, '00001', 'Cliente de valores altos', 'C', :CNPJ, 'S', :DT, :CR)",
            {{"C", Value(cod)},
             {"CNPJ", Value(cnpj)},
             {"DT", Value(QDate::currentDate())},
             {"CR", Value(credito)}});
        transfer::exec(dm->VZDtConfig,
                       "INSERT INTO CLIENTE (CLI_CODI, CLI_NOME, CLI_CNPJ, CLI_CODREP, CLI_CODCLIERP) "
                       "VALUES (:C, 'Cliente de valores altos', :CNPJ, '00001', :C)",
                       {{"C", Value(cod)}, {"CNPJ", Value(cnpj)}});
        return cod;
    }

    // An order of 2037 (no other test lists that year).
    QString pedido(const QString& cli, std::vector<transfer::ItemCfg> itens, double pdesc)
    {
        transfer::PedidoCfg p;
        p.cliente = cli;
        p.cadastro = QDate(2037, 5, 6);
        p.pdesc = pdesc;
        p.itens = std::move(itens);
        return transfer::gravaPedido(dm->VZDtConfig, p);
    }

    RecordingUserInterface ui;
    std::unique_ptr<TDMConfig> dm;
};

// The list, the net total of the transfer and the transfer itself, at the old limits, one past
// them and at R$ 10 billion.
TEST_P(ValoresGrandes, OrderIsListedTotalledAndSentExactAtTheCent)
{
    struct Caso {
        double qtde;
        double preco;
        double pdesc;
        const char* bruto;
        const char* liquido;
    };
    const Caso casos[] = {
        {1, 9223372.04, 0, "9223372.04", "9223372.04"}, // the old limit without a discount
        {1, 9223372.05, 0, "9223372.05", "9223372.05"},
        {1, 1000000, 10, "1000000", "900000"}, // the old limit of gross x discount
        {1, 400000, 25, "400000", "300000"},
        {100000, 100000, 10, "10000000000", "9000000000"},
        {100000, 99999.99999, 12.3456, "9999999999", "8765439999.123456"},
        {3.333, 0.12345, 12.3456, "0.41145885", "0.36066179"}, // exact 0.3606617862144
        {1, 0.25, 10, "0.25", "0.225"},
    };
    const QString cli = cliente("99999999999.99");
    QList<TPedidoEnvio> envio;
    QStringList esperados;
    for (const Caso& c : casos) {
        const QString num = pedido(cli, {{"1003", "001", "M", c.qtde, c.preco}}, c.pdesc);
        envio << TPedidoEnvio{"00001", num, cli, cli, "1"};
        esperados << num + '|' + c.bruto + '|' + c.liquido;
        EXPECT_NEAR(dm->BuscaPrecoTotalPedido(num, "00001"), QString(c.liquido).toDouble(), 1e-6)
            << c.liquido;
    }

    dm->SelectPedidosAbertos("00001", cli, QDateTime(QDate(2037, 1, 1), QTime()),
                             QDateTime(QDate(2037, 12, 31), QTime()), false, "");
    TVZQuery& q = dm->VZQCfgPedAbertos;
    QStringList listados;
    for (q.first(); !q.eof(); q.next())
        listados << q.fieldByName("PED_NUME")->asString() + '|' + exato(q.fieldByName("VLBRUTO")->value()) +
                        '|' + exato(q.fieldByName("VLLIQUIDO")->value());
    q.close();
    esperados.sort();
    listados.sort();
    EXPECT_EQ(listados, esperados);

    // Sent with the financial rules on, which read the client's ERP orders (the earlier ones of
    // this batch too) with their IPI.
    TEnvioPedidosERP envia(*dm);
    const TResultadoEnvio res = envia.Envia(envio, dm->ProximoLoteERP());
    ASSERT_EQ(res.Pedidos.size(), qsizetype(std::size(casos)));
    for (int i = 0; i < res.Pedidos.size(); ++i) {
        const TResultadoPedido& r = res.Pedidos[i];
        ASSERT_EQ(r.Situacao, TSituacaoEnvio::Enviado) << casos[i].liquido << ": " << r.Motivo.toStdString();
        TVZQuery q;
        q.setDatabase(&dm->VZDtERP);
        q.sql().add("SELECT I.QTDE, I.PRECO, P.PER_DESC, P.FINANCEIRO FROM PED_ITEN_001 I INNER JOIN "
                    "PEDIDO_001 P ON P.NUMERO = I.NUMERO WHERE I.NUMERO = :N");
        q.paramByName("N").setAsString(r.NumeroERP);
        q.Open();
        QStringList itens;
        for (; !q.eof(); q.next())
            itens << exato(q.fieldByName("QTDE")->value()) + '|' + exato(q.fieldByName("PRECO")->value()) +
                         '|' + exato(q.fieldByName("PER_DESC")->value()) + '|' +
                         q.fieldByName("FINANCEIRO")->asString();
        q.close();
        EXPECT_EQ(itens, QStringList{QString::number(casos[i].qtde, 'g', 12) + '|' +
                                     QString::number(casos[i].preco, 'g', 12) + '|' +
                                     QString::number(casos[i].pdesc, 'g', 12) + "|1"})
            << casos[i].liquido;
    }
    EXPECT_TRUE(res.ErroVerificacao.isEmpty()) << res.ErroVerificacao.toStdString();
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join("\n").toStdString();
}

// The credit rule over a client whose ERP order carries more than R$ 9.22 million of IPI: every
// new order of the client is sent, blocked or not by the sum.
TEST_P(ValoresGrandes, ClientWithAnErpOrderOfLargeIpiGetsItsNewOrdersSent)
{
    const auto anterior = [&](const QString& cli) {
        const QString numero = dm->ProximoERP("PEDIDO", "NUMERO", 5);
        transfer::exec(dm->VZDtERP,
                       "INSERT INTO PEDIDO_001 (NUMERO, CODCLI, CODREP, PER_DESC, RIS) VALUES (:N, :C, "
                       "'00001', 0, 'R:X')",
                       {{"N", Value(numero)}, {"C", Value(cli)}});
        // R$ 100 million with 10 % IPI.
        transfer::exec(dm->VZDtERP,
                       "INSERT INTO PED_ITEN_001 (NUMERO, CODIGO, QTDE, PRECO, IPI) VALUES (:N, '1004', "
                       "1000, 100000, 10)",
                       {{"N", Value(numero)}});
    };
    // Credit above the R$ 110 million of the earlier order and the new one, and below it.
    const QString livre = cliente("110000100");
    const QString curto = cliente("109999000");
    anterior(livre);
    anterior(curto);
    const QString n1 = pedido(livre, {{"1001", "001", "M", 1, 50}}, 0);
    const QString n2 = pedido(curto, {{"1001", "001", "M", 1, 50}}, 0);

    TEnvioPedidosERP envia(*dm);
    const TResultadoEnvio res = envia.Envia(
        {TPedidoEnvio{"00001", n1, livre, livre, "1"}, TPedidoEnvio{"00001", n2, curto, curto, "1"}},
        dm->ProximoLoteERP());
    ASSERT_EQ(res.Pedidos.size(), 2);
    for (const TResultadoPedido& r : res.Pedidos)
        ASSERT_EQ(r.Situacao, TSituacaoEnvio::Enviado) << r.Motivo.toStdString();
    const auto financeiro = [&](const QString& numero) {
        return transfer::rows(dm->VZDtERP,
                              "SELECT FINANCEIRO, COALESCE(MOTIVO, '') FROM PEDIDO_001 WHERE NUMERO = :N",
                              {{"N", Value(numero)}});
    };
    EXPECT_EQ(financeiro(res.Pedidos[0].NumeroERP), QStringList{"1|"});
    EXPECT_EQ(financeiro(res.Pedidos[1].NumeroERP), QStringList{"0|0004"});
    EXPECT_DOUBLE_EQ(dm->ValorPedidosERP(livre), 110000050.0);
}

// Orders past what is computed exact (R$ 90 billion): listed without their values beside the
// others, refused by the transfer with the reason before anything is written.
TEST_P(ValoresGrandes, OrderPastTheExactReachIsListedWithoutValuesAndRefused)
{
    const QString cli = cliente("99999999999.99");
    const QString comum = pedido(cli, {{"1001", "001", "M", 1, 100}}, 0);
    const QString passa = pedido(cli, {{"1001", "001", "M", 1000000, 100000}}, 10); // R$ 100 billion
    const QString muito = pedido(cli, {{"1001", "001", "M", 999999999.999, 99999999.99999}}, 0); // ~R$ 10^17
    dm->SelectPedidosAbertos("00001", cli, QDateTime(QDate(2037, 1, 1), QTime()),
                             QDateTime(QDate(2037, 12, 31), QTime()), false, "");
    TVZQuery& q = dm->VZQCfgPedAbertos;
    QStringList listados;
    for (q.first(); !q.eof(); q.next())
        listados << q.fieldByName("PED_NUME")->asString() + '|' + exato(q.fieldByName("VLBRUTO")->value()) +
                        '|' + exato(q.fieldByName("VLLIQUIDO")->value()) + '|' +
                        exato(q.fieldByName("QTDTOTAL")->value());
    q.close();
    listados.sort();
    QStringList esperados{comum + "|100|100|1", passa + "|<null>|<null>|1000000",
                          muito + "|<null>|<null>|999999999.999"};
    esperados.sort();
    EXPECT_EQ(listados, esperados);

    try {
        dm->BuscaPrecoTotalPedido(passa, "00001");
        ADD_FAILURE() << "o total devia ser recusado";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.message().startsWith("O valor do pedido " + passa)) << e.message().toStdString();
    }

    const QString contador = dm->ProximoERP("PEDIDO", "NUMERO", 5);
    TEnvioPedidosERP envia(*dm);
    const TResultadoEnvio res =
        envia.Envia({TPedidoEnvio{"00001", passa, cli, cli, "1"}, TPedidoEnvio{"00001", muito, cli, cli, "1"},
                     TPedidoEnvio{"00001", comum, cli, cli, "1"}},
                    dm->ProximoLoteERP());
    ASSERT_EQ(res.Pedidos.size(), 3);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(res.Pedidos[i].Situacao, TSituacaoEnvio::Falhou);
        EXPECT_TRUE(res.Pedidos[i].Motivo.startsWith("O valor do pedido " + res.Pedidos[i].Pedido.NumPedido +
                                                     " do representante 00001 passa de R$ 90.000.000.000,00"))
            << res.Pedidos[i].Motivo.toStdString();
        EXPECT_EQ(transfer::scalar(dm->VZDtERP, "SELECT COUNT(*) FROM PEDIDO_001 WHERE RIS = :R",
                                   {{"R", Value("R:" + res.Pedidos[i].Pedido.NumPedido)}})
                      .toInt(),
                  0);
    }
    EXPECT_EQ(res.Pedidos[2].Situacao, TSituacaoEnvio::Enviado) << res.Pedidos[2].Motivo.toStdString();
    // Refused before a key was drawn: the one sent took the next.
    EXPECT_EQ(res.Pedidos[2].NumeroERP.toInt(), contador.toInt() + 1);
}

VZ_INSTANTIATE_SERVERS(Servidores, ValoresGrandes);

} // namespace
