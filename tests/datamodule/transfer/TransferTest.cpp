// Orders and clients into the ERP on Firebird embedded, the Firebird server and PostgreSQL: one
// order end to end, a batch in which one order fails in the middle, errors that a rule only
// reports, refusals before a key is drawn, orders already in the ERP, the check that reopens
// orders missing from the ERP, and the client transfer.
#include "support/transfer/TransferSupport.h"

#include "datamodule/DMServices.h"
#include "platform/sql/SqlScript.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <tuple>

using namespace vz;
using transfer::Server;

namespace {

// Each test runs once per server and gets its own data module, built in SetUp and dropped in
// TearDown. Tests that add ERP triggers or change parameters queue undo scripts in `limpeza`.
// TearDown runs those scripts only after the module is gone. A test that creates a trigger builds
// a new module so that the module's attachment sees the trigger.
class TransferTest : public ::testing::TestWithParam<Server> {
public:
    // The fixture for this server is checked first and the configuration base's error is asserted
    // empty, both before a module exists. The recording interface is installed before the module
    // is built, so anything the module reports while being created or used lands in `ui.messages`.
    void SetUp() override
    {
        VZ_REQUIRE_DB(vztest::erpFixture(GetParam()));
        ASSERT_TRUE(transfer::configBase().error.isEmpty()) << transfer::configBase().error.toStdString();
        SetDMUserInterface(&ui);
        dm = transfer::newDataModule(GetParam());
        // Parameters as the fixture seeds them, the financial check off unless a test turns it on.
        parametro("VEN", 210, "0");
        parametro("FIN", 10, "1");
        parametro("VEN", 230, "0099");
    }

    // The module is reset before the cleanup scripts run, so its attachment no longer holds the
    // triggers and exceptions being dropped. Each script gets a fresh connection. A failing script
    // is reported as a test failure, and the scripts after it still run. The interface is detached
    // last, after nothing can report to it.
    void TearDown() override
    {
        dm.reset();
        for (const QString& s : limpeza) {
            try {
                auto c = sql::Connection::connect(params());
                sql::runScript(*c, s);
            } catch (const Exception& e) {
                ADD_FAILURE() << "limpeza: " << e.message().toStdString();
            }
        }
        SetDMUserInterface(nullptr);
    }

    // These are the connection parameters of this server's ERP fixture. `script` and the cleanup
    // scripts use them to open connections separate from the module's.
    sql::ConnectionParams params() const { return vztest::erpFixture(GetParam()).params; }

    // Runs a script on a connection of its own (DDL stays out of the module's attachment).
    void script(const QString& s)
    {
        auto c = sql::Connection::connect(params());
        sql::runScript(*c, s);
    }

    bool pg() const { return GetParam() == Server::Postgres; }

    TVZDatabase& erp() { return dm->VZDtERP; }
    TVZDatabase& cfg() { return dm->VZDtConfig; }

    // Sets one `EMP_PARAM` value of company '001' through the module's ERP connection. Where no
    // row matches the type and code, the UPDATE changes nothing, and this helper raises nothing on
    // its own.
    void parametro(const QString& tipo, int codigo, const QString& valor)
    {
        transfer::exec(erp(),
                       "UPDATE EMP_PARAM SET VALOR = :V WHERE TIPO = :T AND CODIGO = :C AND EMPRESA = '001'",
                       {{"V", Value(valor)}, {"T", Value(tipo)}, {"C", Value(codigo)}});
    }

    // Reads the `PROXIMO` value the ERP keeps for a table. For "PEDIDO" this is the key the next
    // order will get. For example, a value of 42 means the next order is numbered "00042" and the
    // counter becomes 43. Tests compare it before and after a send to count the keys drawn.
    int contador(const QString& tabela = "PEDIDO")
    {
        return transfer::scalar(erp(), "SELECT PROXIMO FROM CODIGOS_001 WHERE TABELA = :T",
                                {{"T", Value(tabela)}})
            .toInt();
    }

    // ERP headers of a representative's order.
    int cabecalhos(const QString& rep, const QString& num)
    {
        return transfer::scalar(erp(), "SELECT COUNT(*) FROM PEDIDO_001 WHERE CODREP = :R AND RIS = :RIS",
                                {{"R", Value(rep)}, {"RIS", Value("R:" + num)}})
            .toInt();
    }

    // The table name is pasted into the SQL text. Only fixed table names from these tests are
    // passed. Only the `NUMERO` value is bound as a parameter.
    int linhasDoNumero(const QString& tabela, const QString& numero)
    {
        return transfer::scalar(erp(), "SELECT COUNT(*) FROM " + tabela + " WHERE NUMERO = :N",
                                {{"N", Value(numero)}})
            .toInt();
    }

    // PED_NRLOTEERP|PED_NRPEDERP of a configuration order.
    QString marca(const QString& rep, const QString& num)
    {
        return transfer::rows(
                   cfg(),
                   "SELECT PED_NRLOTEERP, PED_NRPEDERP FROM PEDIDO WHERE PED_CODREP = :R AND PED_NUME = :N",
                   {{"R", Value(rep)}, {"N", Value(num)}})
            .value(0);
    }

    // The default `codCli` "00001" is the client's ERP code as the send list would show it. Tests
    // pass "NOVO" for a client not yet in the ERP, or the code they expect the order to go to.
    TPedidoEnvio envio(const QString& num, const QString& rep = "00001", const QString& cliCfg = "00001",
                       const QString& codCli = "00001")
    {
        return TPedidoEnvio{rep, num, cliCfg, codCli, "1"};
    }

    // Collects whatever the module would have shown to a user. Several tests assert that it stays
    // empty, because a transfer must collect its errors rather than show them.
    RecordingUserInterface ui;
    std::unique_ptr<TDMConfig> dm;
    QStringList limpeza; // scripts run after the module is gone
};

// ---- one order, end to end ----------------------------------------------------------------------------

TEST_P(TransferTest, OrderArrivesWholeWithItemsCommissionsLogCounterAndMarks)
{
    // The total is 10×20 + 5×20 + 4×50 = 200 + 100 + 200 = 500, which the price lookup below must
    // return.
    transfer::PedidoCfg p;
    p.condicao = "2";
    p.obs = "Entregar pela manhã";
    p.itens = {{"1001", "001", "M", 10, 20}, {"1001", "002", "G", 5, 20}, {"1003", "001", "M", 4, 50}};
    const QString num = transfer::gravaPedido(cfg(), p);
    // The financial rules are switched on only after the order is saved. The expected block is
    // computed by calling the same rule the transfer uses, with the same client and total, so the
    // test does not fix the client's credit.
    parametro("VEN", 210, "1");
    const double total = dm->BuscaPrecoTotalPedido(num, "00001");
    EXPECT_DOUBLE_EQ(total, 500.0);
    QString motivo;
    const bool bloqueado = dm->BloqueioPedidoFinanceiroERP(QString(), "00001", total, motivo);
    // Read before the batch number is drawn and before the send. The order's ERP number must equal
    // this value padded to five digits, and the counter must end one higher.
    const int antes = contador();

    const int lote = dm->ProximoLoteERP();
    TEnvioPedidosERP envia(*dm);
    const TResultadoEnvio res = envia.Envia({envio(num)}, lote);
    ASSERT_EQ(res.Pedidos.size(), 1);
    ASSERT_EQ(res.Pedidos[0].Situacao, TSituacaoEnvio::Enviado) << res.Pedidos[0].Motivo.toStdString();
    EXPECT_TRUE(res.ErroVerificacao.isEmpty()) << res.ErroVerificacao.toStdString();
    const QString numero = res.Pedidos[0].NumeroERP;
    EXPECT_EQ(numero, QString::number(antes).rightJustified(5, '0'));
    EXPECT_EQ(contador(), antes + 1);
    // Each sent order adds one entry "rep-configuration number-ERP number" to the list that the
    // check after the batch walks.
    EXPECT_EQ(res.LstPedERP, QStringList{"00001-" + num + "-" + numero});

    // Header: region 001 gives COM1 5 and COM2 0 (then the representative's 1); the items' average
    // (200 and 100 at 6 %, 200 at 4 %: 26 of 500) goes to COM1 and COM2 becomes 0 ("FIN" 10 = 1).
    EXPECT_EQ(
        transfer::rows(
            erp(),
            "SELECT CODCLI, CODREP, FATURA, COM1, COM2, PER_DESC, DTDIGITA, DT_EMISSAO, DT_FATURA, BLOQUEIO, "
            "CIF, PERIODO, COLECAO, TAB_PRE, TAB_TRANS, TAB_REDES, TAB_PRE2, PED_CLI, PGTO, OBS, ENTREGA, "
            "MOEDA, SIT_DUP, TIPO, DESCONTO, RIS FROM PEDIDO_001 WHERE NUMERO = :N",
            {{"N", Value(numero)}}),
        QStringList{"00001|00001|100|5.2|0|0|" + QDate::currentDate().toString("dd/MM/yyyy") +
                    "|02/11/2026|01/12/2026|1|1|0000|0001|001|0001|0000|00|" + num +
                    "|30 60 90 |Entregar pela manhã|20/12/2026|0|01|P|0,00 0,00 0,00 0,00 |R:" + num});
    // The financial block as the rules decide it for this client and value.
    EXPECT_EQ(transfer::rows(erp(),
                             "SELECT FINANCEIRO, COALESCE(MOTIVO, '') FROM PEDIDO_001 WHERE NUMERO = :N",
                             {{"N", Value(numero)}}),
              QStringList{QString(bloqueado ? "0" : "1") + "|" + motivo});
    // `ORDEM` groups rows by product: both colours of 1001 share order 1, and 1003 gets 2.
    // `QTDE_ORIG` and `PRECO_ORIG` repeat the quantity and price. `IPI` and the commission
    // percentage come from the product, 0 and 6 for 1001 and 5 and 4 for 1003.
    EXPECT_EQ(
        transfer::rows(erp(),
                       "SELECT ORDEM, CODIGO, COR, TAM, QTDE, QTDE_F, PRECO, QTDE_CANC, QTDE_PACKS, "
                       "QUALIDADE, QTDE_ORIG, "
                       "PRECO_ORIG, TIPO, DT_ENTREGA, IPI, PERC_COMISSAO FROM PED_ITEN_001 WHERE NUMERO = :N "
                       "ORDER BY CODIGO, COR",
                       {{"N", Value(numero)}}),
        (QStringList{"1|1001|001|M|10|0|20|0|1|1|10|20|P|20/12/2026|0|6",
                     "1|1001|002|G|5|0|20|0|1|1|5|20|P|20/12/2026|0|6",
                     "2|1003|001|M|4|0|50|0|1|1|4|50|P|20/12/2026|5|4"}));
    // One commission row for the representative, one for the client's further representative.
    EXPECT_EQ(transfer::rows(erp(),
                             "SELECT CODREP, COM1, COM2 FROM PED_COM_001 WHERE NUMERO = :N ORDER BY CODREP",
                             {{"N", Value(numero)}}),
              (QStringList{"00001|5.2|0", "00002|1.5|0.5"}));
    // One audit row per order, keyed by the ERP number. It records the user, today's date, the
    // screen name, and a description naming the representative and the configuration order.
    EXPECT_EQ(transfer::rows(
                  erp(), "SELECT USUARIO, DATA, TELA, DESCRICAO, EMPRESA, OPERACAO FROM LOG WHERE CHAVE = :N",
                  {{"N", Value(numero)}}),
              QStringList{"TRALVO|" + QDate::currentDate().toString("dd/MM/yyyy") +
                          "|TfmEnvioPedERP|Inclusão do Pedido no ERP: Repres: 00001 Pedido: " + num +
                          "|_001|Inclusão"});
    // Accented text arrives as single bytes.
    EXPECT_EQ(transfer::scalar(erp(), "SELECT OCTET_LENGTH(DESCRICAO) FROM LOG WHERE CHAVE = :N",
                               {{"N", Value(numero)}})
                  .toInt(),
              QString("Inclusão do Pedido no ERP: Repres: 00001 Pedido: " + num).size());

    // The configuration's marks.
    EXPECT_EQ(marca("00001", num), QString::number(lote) + "|" + numero);
    // The send date is written into the configuration order next to the batch and ERP number
    // marks. It is compared as a date, so only the day counts.
    EXPECT_EQ(transfer::scalar(
                  cfg(), "SELECT PED_DTENVIOERP FROM PEDIDO WHERE PED_CODREP = '00001' AND PED_NUME = :N",
                  {{"N", Value(num)}})
                  .toDate(),
              QDate::currentDate());
    // The module's own lookup, by configuration number, representative and client, returns the
    // same ERP number as the send result.
    EXPECT_EQ(dm->NumeroPedidoERP(num, "00001", "00001"), numero);
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join(" | ").toStdString();
}

// A long order: every item row arrives with its own values, also past the rows one statement
// carries where the server takes several rows per INSERT.
TEST_P(TransferTest, LongOrderArrivesRowByRow)
{
    // The loop builds 103 items cycling through three products. The colour is the index padded to
    // three digits, so every row differs. The size alternates between G and M, the quantity is 1 +
    // i, and the price is 10 + i/4. Only item 77 gets its own delivery date.
    transfer::PedidoCfg p;
    const char* produtos[] = {"1001", "1002", "1003"};
    for (int i = 0; i < 103; ++i) {
        transfer::ItemCfg it;
        it.codigo = produtos[i % 3];
        it.cor = QString::number(i).rightJustified(3, '0');
        it.tam = i % 2 ? "M" : "G";
        it.qtde = 1 + i;
        it.preco = 10.0 + i / 4.0;
        if (i == 77) it.entrega = QDate(2027, 1, 15);
        p.itens.push_back(it);
    }
    const QString num = transfer::gravaPedido(cfg(), p);
    TEnvioPedidosERP envia(*dm);
    const TResultadoEnvio res = envia.Envia({envio(num)}, dm->ProximoLoteERP());
    ASSERT_EQ(res.Pedidos.size(), 1);
    ASSERT_EQ(res.Pedidos[0].Situacao, TSituacaoEnvio::Enviado) << res.Pedidos[0].Motivo.toStdString();
    QStringList esperado;
    for (int i = 0; i < 103; ++i) {
        const double preco = 10.0 + i / 4.0;
        // Products first appear in the order 1001, 1002, 1003, so `ORDEM` is i % 3 + 1. For
        // example, i = 4 gives product 1002, order 2, colour "004", size G, quantity 5 and price
        // 11.
        const QString ordem = QString::number(i % 3 + 1);
        esperado << ordem + "|" + produtos[i % 3] + "|" + QString::number(i).rightJustified(3, '0') + "|" +
                        (i % 2 ? "M" : "G") + "|" + QString::number(1 + i) + "|" + QString::number(preco) +
                        "|" + QString::number(1 + i) + "|" + QString::number(preco) + "|" +
                        (i == 77 ? "15/01/2027" : "20/12/2026");
    }
    // The query has no ORDER BY, so both lists are sorted before the comparison. Only the set of
    // rows is checked, not the order in which the server returns them.
    esperado.sort();
    QStringList linhas =
        transfer::rows(erp(),
                       "SELECT ORDEM, CODIGO, COR, TAM, QTDE, PRECO, QTDE_ORIG, PRECO_ORIG, DT_ENTREGA FROM "
                       "PED_ITEN_001 WHERE NUMERO = :N",
                       {{"N", Value(res.Pedidos[0].NumeroERP)}});
    linhas.sort();
    EXPECT_EQ(linhas, esperado);
    // Columns that are the same on every row are counted instead of listed. Exactly 103 rows must
    // carry them.
    EXPECT_EQ(transfer::scalar(erp(),
                               "SELECT COUNT(*) FROM PED_ITEN_001 WHERE NUMERO = :N AND QTDE_F = 0 AND "
                               "QTDE_CANC = 0 AND QTDE_PACKS = 1 AND QUALIDADE = '1' AND TIPO = 'P'",
                               {{"N", Value(res.Pedidos[0].NumeroERP)}})
                  .toInt(),
              103);
}

// ---- a batch in which one order fails -------------------------------------------------------------------

TEST_P(TransferTest, FailedOrderLeavesNoRowsAndStaysUnsentWhileTheOthersArriveWhole)
{
    // The ERP refuses the commission row of representative 00003.
    if (pg()) {
        // On PostgreSQL, a trigger function raises for any commission row of representative 00003,
        // so that order's transaction fails partway, after its header and items.
        script("CREATE FUNCTION f_transfer_recusa() RETURNS trigger AS $$ BEGIN "
               "IF NEW.codrep = '00003' THEN RAISE EXCEPTION 'Comissão recusada pelo teste'; END IF; RETURN "
               "NEW; END $$ "
               "LANGUAGE plpgsql;\n"
               "CREATE TRIGGER trg_transfer_recusa BEFORE INSERT ON ped_com_001 FOR EACH ROW EXECUTE "
               "FUNCTION f_transfer_recusa();\n");
        // The trigger is dropped before its function because the trigger depends on it.
        // `takeFirst` below relies on this being the only queued script.
        limpeza << "DROP TRIGGER trg_transfer_recusa ON ped_com_001;\nDROP FUNCTION f_transfer_recusa();\n";
    } else {
        // On Firebird, the trigger raises a named exception, which has to exist first. `SET TERM`
        // lets the trigger body hold semicolons. Cleanup drops the trigger before the exception it
        // uses.
        script("CREATE EXCEPTION E_TRANSFER_RECUSA 'Comissão recusada pelo teste';\n"
               "SET TERM ^ ;\n"
               "CREATE TRIGGER TRG_TRANSFER_RECUSA FOR PED_COM_001 BEFORE INSERT AS BEGIN "
               "IF (NEW.CODREP = '00003') THEN EXCEPTION E_TRANSFER_RECUSA; END^\n"
               "SET TERM ; ^\n");
        limpeza << "DROP TRIGGER TRG_TRANSFER_RECUSA;\nDROP EXCEPTION E_TRANSFER_RECUSA;\n";
    }
    // The trigger must be seen by the module's attachment.
    dm = transfer::newDataModule(GetParam());

    transfer::PedidoCfg a, b, c;
    a.itens = {{"1001", "001", "M", 3, 20}, {"1002", "001", "M", 2, 25}};
    b.codRep = "00003";
    b.itens = {{"1001", "001", "M", 7, 20}, {"1003", "001", "P", 1, 50}, {"2001", "001", "G", 2, 80}};
    c.itens = {{"1003", "002", "G", 6, 50}};
    const QString na = transfer::gravaPedido(cfg(), a);
    const QString nb = transfer::gravaPedido(cfg(), b);
    const QString nc = transfer::gravaPedido(cfg(), c);
    const int antes = contador();

    const int lote = dm->ProximoLoteERP();
    TEnvioPedidosERP envia(*dm);
    QStringList progresso;
    // Called once per order, in list order, with a 1-based position and the list size. The test
    // records the calls to show that the failed order is reported in its place and the batch goes
    // on.
    envia.OnProgresso = [&](int pos, int total, const TResultadoPedido& r) {
        progresso << QString("%1/%2 %3").arg(pos).arg(total).arg(r.Pedido.NumPedido);
    };
    const TResultadoEnvio res = envia.Envia({envio(na), envio(nb, "00003"), envio(nc)}, lote);
    ASSERT_EQ(res.Pedidos.size(), 3);
    EXPECT_EQ(progresso, (QStringList{"1/3 " + na, "2/3 " + nb, "3/3 " + nc}));
    EXPECT_EQ(res.Pedidos[0].Situacao, TSituacaoEnvio::Enviado) << res.Pedidos[0].Motivo.toStdString();
    EXPECT_EQ(res.Pedidos[1].Situacao, TSituacaoEnvio::Falhou);
    EXPECT_EQ(res.Pedidos[2].Situacao, TSituacaoEnvio::Enviado) << res.Pedidos[2].Motivo.toStdString();
    EXPECT_TRUE(res.Pedidos[1].Motivo.contains("Comissão recusada pelo teste"))
        << res.Pedidos[1].Motivo.toStdString();
    // The user-facing text begins with a fixed header naming the representative and the order,
    // with lines separated by "\r" and a blank line before the server's error.
    const QString erro = TEnvioPedidosERP::MensagemErro(res.Pedidos[1]);
    EXPECT_TRUE(
        erro.startsWith("Erro na gravação do pedido:\rRepresentante : 00003\rPedido : " + nb + "\r\rErro: "))
        << erro.toStdString();
    EXPECT_TRUE(res.ErroVerificacao.isEmpty()) << res.ErroVerificacao.toStdString();

    // Three keys drawn; the failed order's key stays used and has no rows at all.
    EXPECT_EQ(contador(), antes + 3);
    // Keys are drawn in list order and the failed order's key is not returned. With `antes` = 10,
    // order a gets "00010", b gets "00011" and leaves no rows, and c gets "00012".
    const QString chaveFalha = QString::number(antes + 1).rightJustified(5, '0');
    EXPECT_EQ(res.Pedidos[0].NumeroERP, QString::number(antes).rightJustified(5, '0'));
    EXPECT_EQ(res.Pedidos[2].NumeroERP, QString::number(antes + 2).rightJustified(5, '0'));
    EXPECT_EQ(cabecalhos("00003", nb), 0);
    for (const char* t : {"PEDIDO_001", "PED_ITEN_001", "PED_COM_001"})
        EXPECT_EQ(linhasDoNumero(t, chaveFalha), 0) << t;
    EXPECT_EQ(transfer::scalar(erp(), "SELECT COUNT(*) FROM LOG WHERE CHAVE = :N", {{"N", Value(chaveFalha)}})
                  .toInt(),
              0);
    // The failed order keeps no batch or ERP number marks, so it stays in the list of orders to
    // send.
    EXPECT_EQ(marca("00003", nb), "<null>|<null>");

    // The others whole.
    EXPECT_EQ(linhasDoNumero("PED_ITEN_001", res.Pedidos[0].NumeroERP), 2);
    EXPECT_EQ(linhasDoNumero("PED_COM_001", res.Pedidos[0].NumeroERP), 2);
    EXPECT_EQ(linhasDoNumero("PED_ITEN_001", res.Pedidos[2].NumeroERP), 1);
    EXPECT_EQ(cabecalhos("00001", na), 1);
    EXPECT_EQ(cabecalhos("00001", nc), 1);
    EXPECT_EQ(marca("00001", nc), QString::number(lote) + "|" + res.Pedidos[2].NumeroERP);

    // Sent again once the ERP accepts it: it arrives, once.
    dm.reset();
    script(limpeza.takeFirst());
    dm = transfer::newDataModule(GetParam());
    TEnvioPedidosERP denovo(*dm);
    const TResultadoEnvio res2 = denovo.Envia({envio(nb, "00003")}, dm->ProximoLoteERP());
    EXPECT_EQ(res2.Pedidos[0].Situacao, TSituacaoEnvio::Enviado) << res2.Pedidos[0].Motivo.toStdString();
    EXPECT_EQ(cabecalhos("00003", nb), 1);
    EXPECT_EQ(linhasDoNumero("PED_ITEN_001", res2.Pedidos[0].NumeroERP), 3);
}

// An ERP trigger that takes the order's header away after the audit row, without any error: the
// order is rolled back whole and told, outside a batch and inside one, and sent again it arrives
// whole under a new number while the numbers refused keep no rows at all.
TEST_P(TransferTest, OrderWhoseHeaderAnErpTriggerRemovedIsRolledBackWhole)
{
    // Read before anything is sent. The standalone transfer will draw this key and the batch will
    // draw the next one, so the trigger targets exactly those two numbers.
    const int primeiro = contador();
    const auto chave = [](int n) { return QString::number(n).rightJustified(5, '0'); };
    const QString chaves = "'" + chave(primeiro) + "', '" + chave(primeiro + 1) + "'";
    if (pg()) {
        // After the audit row of either targeted key is inserted, the trigger deletes that order's
        // header without raising. The transaction would commit without any error unless the
        // transfer checks what it wrote.
        script("CREATE FUNCTION f_transfer_sem_cabecalho() RETURNS trigger AS $$ BEGIN "
               "IF NEW.chave IN (" +
               chaves +
               ") THEN DELETE FROM pedido_001 WHERE numero = NEW.chave; END IF; RETURN NEW; END $$ "
               "LANGUAGE plpgsql;\n"
               "CREATE TRIGGER trg_transfer_sem_cabecalho AFTER INSERT ON log FOR EACH ROW EXECUTE "
               "FUNCTION f_transfer_sem_cabecalho();\n");
        limpeza
            << "DROP TRIGGER trg_transfer_sem_cabecalho ON log;\nDROP FUNCTION f_transfer_sem_cabecalho();\n";
    } else {
        script("SET TERM ^ ;\n"
               "CREATE TRIGGER TRG_TRANSFER_SEM_CABECALHO FOR LOG AFTER INSERT AS BEGIN "
               "IF (NEW.CHAVE IN (" +
               chaves +
               ")) THEN DELETE FROM PEDIDO_001 WHERE NUMERO = NEW.CHAVE; END^\n"
               "SET TERM ; ^\n");
        limpeza << "DROP TRIGGER TRG_TRANSFER_SEM_CABECALHO;\n";
    }
    dm = transfer::newDataModule(GetParam());

    transfer::PedidoCfg p;
    p.itens = {{"1001", "001", "M", 3, 20}, {"1002", "001", "M", 2, 25}};
    const QString num = transfer::gravaPedido(cfg(), p);
    // The reason counts what the transfer finds after writing: 0 of 1 header and 2 of 2 items for
    // this two-item order. It says that the write was undone.
    const QString motivo =
        "O pedido " + num +
        " do representante 00001 não foi gravado por inteiro no ERP (cabeçalho: 0 de 1; itens: 2 de 2); a "
        "gravação foi desfeita.";
    // Checks that a number left behind has no header, items, commissions or audit row. The first
    // two keys are checked this way after the batch attempt and again after the retry.
    const auto semLinhas = [&](const QString& numero) {
        for (const char* t : {"PEDIDO_001", "PED_ITEN_001", "PED_COM_001"})
            EXPECT_EQ(linhasDoNumero(t, numero), 0) << t << " " << numero.toStdString();
        EXPECT_EQ(transfer::scalar(erp(), "SELECT COUNT(*) FROM LOG WHERE CHAVE = :N", {{"N", Value(numero)}})
                      .toInt(),
                  0)
            << numero.toStdString();
    };

    // Outside a batch: the transfer raises.
    QStringList lista;
    // Outside a batch the failure is raised as an exception carrying the reason, and the list of
    // sent orders stays empty.
    try {
        dm->TransPedidoERP("00001", num, 5, "1", lista);
        ADD_FAILURE() << "a transferência devia falhar";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), motivo);
    }
    EXPECT_TRUE(lista.isEmpty());

    // Inside a batch: the order fails with the same reason and the check after the batch has
    // nothing to reopen.
    TEnvioPedidosERP envia(*dm);
    // The batch attempt draws the second targeted key and fails the same way. Since the order is
    // not listed as sent, the check after the batch has nothing to reopen.
    const TResultadoEnvio res = envia.Envia({envio(num)}, dm->ProximoLoteERP());
    ASSERT_EQ(res.Pedidos.size(), 1);
    EXPECT_EQ(res.Pedidos[0].Situacao, TSituacaoEnvio::Falhou);
    EXPECT_EQ(res.Pedidos[0].Motivo, motivo);
    EXPECT_TRUE(res.LstPedERP.isEmpty());
    EXPECT_TRUE(res.ErroVerificacao.isEmpty()) << res.ErroVerificacao.toStdString();
    EXPECT_EQ(cabecalhos("00001", num), 0);
    EXPECT_EQ(marca("00001", num), "<null>|<null>");
    semLinhas(chave(primeiro));
    semLinhas(chave(primeiro + 1));

    // Sent again: whole, once, under the next number.
    const TResultadoEnvio res2 = envia.Envia({envio(num)}, dm->ProximoLoteERP());
    ASSERT_EQ(res2.Pedidos.size(), 1);
    EXPECT_EQ(res2.Pedidos[0].Situacao, TSituacaoEnvio::Enviado) << res2.Pedidos[0].Motivo.toStdString();
    // The retry gets the third key, so the two refused keys are not reused.
    EXPECT_EQ(res2.Pedidos[0].NumeroERP, chave(primeiro + 2));
    EXPECT_TRUE(res2.ErroVerificacao.isEmpty()) << res2.ErroVerificacao.toStdString();
    EXPECT_EQ(cabecalhos("00001", num), 1);
    EXPECT_EQ(linhasDoNumero("PED_ITEN_001", chave(primeiro + 2)), 2);
    EXPECT_EQ(linhasDoNumero("PED_COM_001", chave(primeiro + 2)), 2);
    semLinhas(chave(primeiro));
    semLinhas(chave(primeiro + 1));
}

// The financial block inside one batch: the client's columns come with the ERP client row, and
// an order sent earlier in the batch counts in the next one's credit check.
TEST_P(TransferTest, BatchBlocksTheClientsSecondOrderOnceTheFirstUsedItsCredit)
{
    // The financial rules are switched on and three other sales parameters are set for this test.
    // `limpeza` puts 30 and 40 back to 'S' and 240 back to '120' afterwards, while 210 is reset by
    // each SetUp.
    parametro("VEN", 210, "1");
    parametro("VEN", 30, "N");
    parametro("VEN", 40, "N");
    parametro("VEN", 240, "0");
    limpeza
        << "UPDATE EMP_PARAM SET VALOR = 'S' WHERE TIPO = 'VEN' AND CODIGO IN (30, 40) AND EMPRESA = '001';\n"
           "UPDATE EMP_PARAM SET VALOR = '120' WHERE TIPO = 'VEN' AND CODIGO = 240 AND EMPRESA = '001';\n";
    // A client of its own: credit 800, analysed today, nothing open in the ERP.
    const QString cod = transfer::novoNumero();
    const QString cnpj = "81.222." + cod.left(3) + "/0001-" + cod.right(2);
    transfer::exec(
        erp(),
        "INSERT INTO ENTIDADE_001 (CODCLI, CODREP, NOME, TIPO_ENTIDADE, CNPJ, ATIVO, DT_ANALISE, CREDITO) "
        "VALUES (:C, '00001', 'Cliente do limite', 'C', :CNPJ, 'S', :DT, 800)",
        {{"C", Value(cod)}, {"CNPJ", Value(cnpj)}, {"DT", Value(QDate::currentDate())}});
    transfer::exec(cfg(),
                   "INSERT INTO CLIENTE (CLI_CODI, CLI_NOME, CLI_CNPJ, CLI_CODREP, CLI_CODCLIERP) "
                   "VALUES (:C, 'Cliente do limite', :CNPJ, '00001', :C)",
                   {{"C", Value(cod)}, {"CNPJ", Value(cnpj)}});
    transfer::PedidoCfg p;
    p.cliente = cod;
    // Each order is 10 × 50 = 500. With credit 800, the first passes, and the second brings the
    // client to 1000, above 800.
    p.itens = {{"1001", "001", "M", 10, 50}}; // 500 each
    const QString n1 = transfer::gravaPedido(cfg(), p);
    p.numero.clear();
    const QString n2 = transfer::gravaPedido(cfg(), p);

    TEnvioPedidosERP envia(*dm);
    const TResultadoEnvio res =
        envia.Envia({envio(n1, "00001", cod, cod), envio(n2, "00001", cod, cod)}, dm->ProximoLoteERP());
    ASSERT_EQ(res.Pedidos.size(), 2);
    for (const TResultadoPedido& r : res.Pedidos)
        ASSERT_EQ(r.Situacao, TSituacaoEnvio::Enviado) << r.Motivo.toStdString();
    const auto financeiro = [&](const QString& numero) {
        return transfer::rows(erp(),
                              "SELECT FINANCEIRO, COALESCE(MOTIVO, '') FROM PEDIDO_001 WHERE NUMERO = :N",
                              {{"N", Value(numero)}});
    };
    // A passing order has `FINANCEIRO` 1 and no `MOTIVO`. The second is blocked with `FINANCEIRO`
    // 0 and `MOTIVO` "0004", which shows that the first order's value counted within the same
    // batch.
    EXPECT_EQ(financeiro(res.Pedidos[0].NumeroERP), QStringList{"1|"});
    EXPECT_EQ(financeiro(res.Pedidos[1].NumeroERP), QStringList{"0|0004"});
}

// The credit rule inside one batch, where each client's ERP orders are read at its first order
// and carried on by what the batch commits: orders that pass the limit only together, an order
// rolled back in the middle of the batch (it does not count), a blocked order (it counts as any
// ERP order does) and a client with earlier ERP orders.
TEST_P(TransferTest, BatchCarriesEachClientsErpOrdersIntoTheCreditRule)
{
    parametro("VEN", 210, "1");
    parametro("VEN", 30, "N");
    parametro("VEN", 40, "N");
    parametro("VEN", 50, "S");
    parametro("VEN", 240, "0");
    limpeza
        << "UPDATE EMP_PARAM SET VALOR = 'S' WHERE TIPO = 'VEN' AND CODIGO IN (30, 40) AND EMPRESA = '001';\n"
           "UPDATE EMP_PARAM SET VALOR = '120' WHERE TIPO = 'VEN' AND CODIGO = 240 AND EMPRESA = '001';\n";
    // The ERP refuses the commission row of representative 00003: that order rolls back.
    if (pg()) {
        script("CREATE FUNCTION f_transfer_recusa_limite() RETURNS trigger AS $$ BEGIN "
               "IF NEW.codrep = '00003' THEN RAISE EXCEPTION 'Comissão recusada pelo teste'; END IF; RETURN "
               "NEW; END $$ LANGUAGE plpgsql;\n"
               "CREATE TRIGGER trg_transfer_recusa_limite BEFORE INSERT ON ped_com_001 FOR EACH ROW EXECUTE "
               "FUNCTION f_transfer_recusa_limite();\n");
        limpeza << "DROP TRIGGER trg_transfer_recusa_limite ON ped_com_001;\n"
                   "DROP FUNCTION f_transfer_recusa_limite();\n";
    } else {
        script("CREATE EXCEPTION E_TRANSFER_RECUSA_LIMITE 'Comissão recusada pelo teste';\n"
               "SET TERM ^ ;\n"
               "CREATE TRIGGER TRG_TRANSFER_RECUSA_LIMITE FOR PED_COM_001 BEFORE INSERT AS BEGIN "
               "IF (NEW.CODREP = '00003') THEN EXCEPTION E_TRANSFER_RECUSA_LIMITE; END^\n"
               "SET TERM ; ^\n");
        limpeza << "DROP TRIGGER TRG_TRANSFER_RECUSA_LIMITE;\nDROP EXCEPTION E_TRANSFER_RECUSA_LIMITE;\n";
    }
    dm = transfer::newDataModule(GetParam());

    // One order of a case: the representative, the order value, and either the expected
    // `FINANCEIRO|MOTIVO` or "falha" for an order the trigger rolls back.
    struct Pedido {
        const char* rep;
        double valor;
        const char* financeiro; // FINANCEIRO|MOTIVO, or "falha"
    };
    struct Caso {
        const char* nome;
        double credito;
        double anteriores; // value of the client's ERP orders before the batch
        std::vector<Pedido> pedidos;
    };
    // Traces: 500 passes and 500 + 500 = 1000 is blocked. 500 passes, the 250 rolls back, and 500
    // + 300 = 800 passes, which it would not if the 250 counted. 900 is blocked, then 100 is
    // blocked because 1000 > 800. 300 before plus 400 is 700 and passes, then 1100 is blocked.
    const std::vector<Caso> casos = {
        {"juntos passam do limite", 800, 0, {{"00001", 500, "1|"}, {"00001", 500, "0|0004"}}},
        {"pedido desfeito não conta",
         800,
         0,
         {{"00001", 500, "1|"}, {"00003", 250, "falha"}, {"00001", 300, "1|"}}},
        {"pedido bloqueado conta", 800, 0, {{"00001", 900, "0|0004"}, {"00001", 100, "0|0004"}}},
        {"pedidos anteriores no ERP", 1000, 300, {{"00001", 400, "1|"}, {"00001", 400, "0|0004"}}},
    };
    // Every case gets a new client, so no case sees another's orders in the client's ERP total.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // A client of its own: the case's credit, analysed today, nothing open in the ERP.
        const QString cod = transfer::novoNumero();
        const QString cnpj = "82.333." + cod.left(3) + "/0001-" + cod.right(2);
        transfer::exec(erp(),
                       "INSERT INTO ENTIDADE_001 (CODCLI, CODREP, NOME, TIPO_ENTIDADE, CNPJ, ATIVO, "
                       "DT_ANALISE, CREDITO) "
                       "VALUES (:C, '00001', 'Cliente do limite', 'C', :CNPJ, 'S', :DT, :CR)",
                       {{"C", Value(cod)},
                        {"CNPJ", Value(cnpj)},
                        {"DT", Value(QDate::currentDate())},
                        {"CR", Value(c.credito)}});
        // An earlier ERP order is a header numbered "H" plus the code, with one item of quantity 1
        // priced at the earlier value, so the rule reads exactly that value as already in the ERP.
        if (c.anteriores > 0) {
            transfer::exec(
                erp(),
                "INSERT INTO PEDIDO_001 (NUMERO, CODCLI, CODREP, PER_DESC) VALUES (:N, :C, '00001', 0)",
                {{"N", Value("H" + cod)}, {"C", Value(cod)}});
            transfer::exec(
                erp(),
                "INSERT INTO PED_ITEN_001 (NUMERO, CODIGO, QTDE, PRECO, IPI) VALUES (:N, '1001', 1, "
                ":V, 0)",
                {{"N", Value("H" + cod)}, {"V", Value(c.anteriores)}});
        }
        transfer::exec(cfg(),
                       "INSERT INTO CLIENTE (CLI_CODI, CLI_NOME, CLI_CNPJ, CLI_CODREP, CLI_CODCLIERP) "
                       "VALUES (:C, 'Cliente do limite', :CNPJ, '00001', :C)",
                       {{"C", Value(cod)}, {"CNPJ", Value(cnpj)}});
        QList<TPedidoEnvio> lote;
        for (const Pedido& ped : c.pedidos) {
            transfer::PedidoCfg p;
            p.codRep = ped.rep;
            p.cliente = cod;
            // Ten units at a tenth of the value make the order total exactly the case's value, for
            // example 10 × 50 = 500.
            p.itens = {{"1001", "001", "M", 10, ped.valor / 10}};
            lote << envio(transfer::gravaPedido(cfg(), p), ped.rep, cod, cod);
        }

        TEnvioPedidosERP envia(*dm);
        const TResultadoEnvio res = envia.Envia(lote, dm->ProximoLoteERP());
        ASSERT_EQ(res.Pedidos.size(), qsizetype(c.pedidos.size()));
        for (std::size_t i = 0; i < c.pedidos.size(); ++i) {
            SCOPED_TRACE(i);
            const TResultadoPedido& r = res.Pedidos[qsizetype(i)];
            // A rolled-back order must be reported as failed and leave no header. Its financial
            // columns are not checked because there is no row.
            if (QLatin1String(c.pedidos[i].financeiro) == QLatin1String("falha")) {
                EXPECT_EQ(r.Situacao, TSituacaoEnvio::Falhou);
                EXPECT_EQ(cabecalhos(c.pedidos[i].rep, r.Pedido.NumPedido), 0);
                continue;
            }
            ASSERT_EQ(r.Situacao, TSituacaoEnvio::Enviado) << r.Motivo.toStdString();
            EXPECT_EQ(transfer::rows(
                          erp(), "SELECT FINANCEIRO, COALESCE(MOTIVO, '') FROM PEDIDO_001 WHERE NUMERO = :N",
                          {{"N", Value(r.NumeroERP)}}),
                      QStringList{QString::fromLatin1(c.pedidos[i].financeiro)});
        }
    }
}

// A lookup that fails inside the financial rules (on PostgreSQL it has also rolled the transaction
// back): the transfer fails before a key is drawn and anything is written.
TEST_P(TransferTest, FailingLookupInsideTheRulesFailsTheTransferBeforeAKeyIsDrawn)
{
    parametro("VEN", 210, "1");
    parametro("VEN", 30, "N");
    parametro("VEN", 40, "S");
    parametro("VEN", 50, "N");
    parametro("VEN", 240, "0");
    // The catalogue names a receivables table that does not exist.
    transfer::exec(erp(), "INSERT INTO ARQLOCAL (ARQUIVO) VALUES ('RECEBER_009')");
    limpeza
        << "DELETE FROM ARQLOCAL WHERE ARQUIVO = 'RECEBER_009';\n"
           "UPDATE EMP_PARAM SET VALOR = 'S' WHERE TIPO = 'VEN' AND CODIGO IN (30, 50) AND EMPRESA = '001';\n"
           "UPDATE EMP_PARAM SET VALOR = '120' WHERE TIPO = 'VEN' AND CODIGO = 240 AND EMPRESA = '001';\n";
    // Called after the insert, so the module reads the catalogue with the new row before the
    // transfer.
    dm->SelectVZQArqLocal();

    transfer::PedidoCfg p;
    p.cliente = "00003";
    p.itens = {{"1001", "001", "M", 2, 20}};
    const QString num = transfer::gravaPedido(cfg(), p);
    const int antes = contador();
    QStringList lista;
    try {
        dm->TransPedidoERP("00001", num, 5, "1", lista);
        // `FAIL` ends the test here if no exception comes, so the checks below only run after the
        // expected failure.
        FAIL() << "a transferência devia falhar";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.message().contains("RECEBER_009", Qt::CaseInsensitive)) << e.message().toStdString();
    }
    EXPECT_TRUE(lista.isEmpty());
    // The counter is unchanged, which shows that the failure came before the order's key was
    // drawn.
    EXPECT_EQ(contador(), antes);
    EXPECT_EQ(cabecalhos("00001", num), 0);
    EXPECT_EQ(marca("00001", num), "<null>|<null>");
    // Collected, not shown: the monitor must never wait on a box.
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join(" | ").toStdString();
}

// Orders refused before an ERP key is drawn, each with its reason.
TEST_P(TransferTest, RefusalsBeforeAKeyIsDrawn)
{
    // One refused order: the order to save, whether to save it at all, the send entry built for
    // it, and a part of the reason the result must contain.
    struct Caso {
        const char* nome;
        transfer::PedidoCfg pedido;
        bool gravar;
        TPedidoEnvio envio;
        QString motivo;
    };
    transfer::PedidoCfg semCliente;
    semCliente.cliente = "00006"; // ERP code given, CNPJ unknown to the ERP
    // Items given by product code only, with the remaining item fields left at their defaults.
    semCliente.itens = {{"1001"}};
    transfer::PedidoCfg clienteCfgAusente;
    clienteCfgAusente.cliente = "09999";
    clienteCfgAusente.itens = {{"1001"}};
    transfer::PedidoCfg produtoAusente;
    produtoAusente.itens = {{"1001"}, {"7777"}};
    transfer::PedidoCfg regiaoAusente;
    regiaoAusente.tabPre = "077";
    regiaoAusente.itens = {{"1001"}};
    std::vector<Caso> casos = {
        {"cliente fora do ERP", semCliente, true, {}, "não encontrado no ERP"},
        {"cliente fora da configuração",
         clienteCfgAusente,
         true,
         {},
         "não encontrado na base de configuração"},
        {"produto fora da configuração", produtoAusente, true, {}, "7777"},
        {"tabela de preço sem região", regiaoAusente, true, {}, "077"},
        {"pedido inexistente",
         transfer::PedidoCfg{},
         false,
         {},
         "Pedido não encontrado na base de configuração."},
    };
    // Each case gets a fresh configuration number before it is saved. The "pedido inexistente"
    // case is not saved, so its number is unknown to the configuration. Every entry gives "00099"
    // as the ERP client code.
    for (Caso& c : casos) {
        c.pedido.numero = transfer::novoNumero();
        if (c.gravar) transfer::gravaPedido(cfg(), c.pedido);
        c.envio = envio(c.pedido.numero, "00001", c.pedido.cliente, "00099");
    }
    // Read after all the saves, just before the batch, so any key drawn by the batch would show.
    const int antes = contador();
    QList<TPedidoEnvio> lista;
    for (const Caso& c : casos) lista << c.envio;
    TEnvioPedidosERP envia(*dm);
    const TResultadoEnvio res = envia.Envia(lista, dm->ProximoLoteERP());
    ASSERT_EQ(res.Pedidos.size(), qsizetype(casos.size()));
    for (size_t i = 0; i < casos.size(); ++i) {
        SCOPED_TRACE(casos[i].nome);
        EXPECT_EQ(res.Pedidos[i].Situacao, TSituacaoEnvio::Falhou);
        EXPECT_TRUE(res.Pedidos[i].Motivo.contains(casos[i].motivo)) << res.Pedidos[i].Motivo.toStdString();
        EXPECT_EQ(cabecalhos("00001", casos[i].pedido.numero), 0);
    }
    // None of the five orders drew a key or added an entry to the list the check walks.
    EXPECT_EQ(contador(), antes);
    EXPECT_TRUE(res.LstPedERP.isEmpty());
}

// ---- orders already in the ERP; orders the ERP lost ---------------------------------------------------

TEST_P(TransferTest, OrderAlreadyInTheErpIsNotSentAgain)
{
    transfer::PedidoCfg p;
    p.itens = {{"1002", "001", "M", 1, 30}};
    const QString num = transfer::gravaPedido(cfg(), p);
    // The lookup returns true while the order can be sent and false once a header with its
    // reference is in the ERP. The same number of another representative still returns true.
    EXPECT_TRUE(dm->SelectVerificaPedERP("00001", num));
    TEnvioPedidosERP envia(*dm);
    const int lote1 = dm->ProximoLoteERP();
    ASSERT_EQ(envia.Envia({envio(num)}, lote1).Pedidos[0].Situacao, TSituacaoEnvio::Enviado);
    EXPECT_FALSE(dm->SelectVerificaPedERP("00001", num));
    EXPECT_TRUE(dm->SelectVerificaPedERP("00002", num)); // another representative's order of that number

    // Sent again from a list that still shows it: it is marked sent, so it is neither asked
    // about nor written again.
    const int antes = contador();
    const QString marcaEnvio = marca("00001", num);
    QStringList perguntas;
    // Returning true agrees to mark the order removed. The callback also records the question
    // text, so the test can see whether it was asked.
    envia.OnJaImportado = [&](const TPedidoEnvio& pe) {
        perguntas << TEnvioPedidosERP::MensagemJaImportado(pe);
        return true;
    };
    // The order is already marked sent here, so it is reported as handled by another workstation.
    // It is neither asked about nor written, and its marks stay as they were.
    TResultadoEnvio r = envia.Envia({envio(num)}, lote1 + 1);
    EXPECT_EQ(r.Pedidos[0].Situacao, TSituacaoEnvio::OutraEstacao);
    EXPECT_TRUE(perguntas.isEmpty());
    EXPECT_FALSE(r.Pedidos[0].MarcadoRemovido);
    EXPECT_EQ(marca("00001", num), marcaEnvio);

    // In the ERP but not marked sent here (the monitor: not marked).
    dm->ReabrePedidoConfig("00001", num);
    // With no callback, an order found in the ERP is reported with the fixed reason and left
    // unmarked.
    envia.OnJaImportado = nullptr;
    r = envia.Envia({envio(num)}, lote1 + 1);
    EXPECT_EQ(r.Pedidos[0].Situacao, TSituacaoEnvio::JaNoERP);
    EXPECT_EQ(r.Pedidos[0].Motivo,
              "Pedido: " + num + " do representante: 00001 já está importado. Impossível continuar.");
    EXPECT_FALSE(r.Pedidos[0].MarcadoRemovido);
    EXPECT_EQ(marca("00001", num), "<null>|<null>");
    EXPECT_EQ(cabecalhos("00001", num), 1);
    EXPECT_EQ(contador(), antes);

    // By hand, the user has it marked "REMOVIDO".
    envia.OnJaImportado = [&](const TPedidoEnvio& pe) {
        perguntas << TEnvioPedidosERP::MensagemJaImportado(pe);
        return true;
    };
    // When the callback agrees, the order is marked with the batch number given (77) and
    // "REMOVIDO", and its ERP header stays.
    r = envia.Envia({envio(num)}, 77);
    EXPECT_EQ(r.Pedidos[0].Situacao, TSituacaoEnvio::JaNoERP);
    EXPECT_TRUE(r.Pedidos[0].MarcadoRemovido);
    EXPECT_EQ(perguntas,
              QStringList{"Pedido: " + num +
                          " do Representante: 00001\rJá está importado! Deseja remove-lo da Grade?"});
    EXPECT_EQ(marca("00001", num), "77|REMOVIDO");
    EXPECT_EQ(cabecalhos("00001", num), 1);

    // An ERP header typed with the representative's reference, whatever its number, counts too.
    const QString outro = transfer::novoNumero();
    // The header's number has nothing to do with the configuration number. Only `RIS` = "R:" plus
    // the number matches, and that is enough for the lookup to report the order as in the ERP.
    transfer::exec(erp(), "INSERT INTO PEDIDO_001 (NUMERO, CODREP, RIS) VALUES ('X' || :N, '00001', :RIS)",
                   {{"N", Value(outro)}, {"RIS", Value("R:" + outro)}});
    EXPECT_FALSE(dm->SelectVerificaPedERP("00001", outro));
}

// Two workstations with the same list: the order is sent once.
TEST_P(TransferTest, SecondWorkstationWithTheSameListDoesNotSendTheOrderAgain)
{
    transfer::PedidoCfg p;
    p.itens = {{"1001", "001", "M", 2, 15}};
    const QString num = transfer::gravaPedido(cfg(), p);
    // A second module with its own attachments stands in for another workstation sharing the same
    // databases.
    auto outra = transfer::newDataModule(GetParam());
    const int antes = contador();

    // Both passed the already-imported test; the other one sends first, completely.
    TEnvioPedidosERP esta(*dm);
    TResultadoEnvio daOutra;
    // Runs after this workstation's already-imported check and before it reserves the row. The
    // other module sends the same order completely, under batch 501, inside that gap.
    esta.OnAntesDaReserva = [&](const TPedidoEnvio& pe) {
        TEnvioPedidosERP envia(*outra);
        daOutra = envia.Envia({pe}, 501);
    };
    const TResultadoEnvio res = esta.Envia({envio(num)}, 502);
    ASSERT_EQ(daOutra.Pedidos.size(), 1);
    EXPECT_EQ(daOutra.Pedidos[0].Situacao, TSituacaoEnvio::Enviado)
        << daOutra.Pedidos[0].Motivo.toStdString();
    ASSERT_EQ(res.Pedidos.size(), 1);
    EXPECT_EQ(res.Pedidos[0].Situacao, TSituacaoEnvio::OutraEstacao);
    EXPECT_EQ(res.Pedidos[0].Motivo,
              "Pedido: " + num +
                  " do representante: 00001 foi enviado ou excluído por outra estação durante este envio.");
    EXPECT_TRUE(res.LstPedERP.isEmpty());
    EXPECT_EQ(cabecalhos("00001", num), 1);
    // Only the other workstation drew a key, and only its marks are on the order.
    EXPECT_EQ(contador(), antes + 1);
    EXPECT_EQ(marca("00001", num), "501|" + daOutra.Pedidos[0].NumeroERP);
}

// The other workstation holds the order while this one asks for it: this one waits, then finds
// it sent. And an order that reached the ERP while this batch ran (its mark failed elsewhere) is
// found again under the lock.
TEST_P(TransferTest, OrderHeldByAnotherWorkstationIsWaitedForAndNotSentTwice)
{
    transfer::PedidoCfg p;
    p.itens = {{"1002", "001", "M", 1, 30}};
    const QString num = transfer::gravaPedido(cfg(), p);
    auto outra = transfer::newDataModule(GetParam());
    // The other module takes the order's row and keeps it, so this workstation's reservation has
    // to wait for it.
    ASSERT_EQ(outra->ReservaPedidoConfig("00001", num), TDMConfig::TReservaPedido::Reservado);

    std::atomic<bool> terminou{false};
    TResultadoEnvio res;
    std::thread esta([&] {
        TEnvioPedidosERP envia(*dm);
        res = envia.Envia({envio(num)}, 601);
        terminou = true;
    });
    // After 400 ms the sending thread must still be blocked on the held row. The check depends on
    // that wait being long enough for the thread to have reached the reservation.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_FALSE(terminou.load());                // waiting for the row
    outra->UpdatePedido("00001", num, "X1", 600); // the other one marks it sent and commits
    esta.join();
    ASSERT_EQ(res.Pedidos.size(), 1);
    EXPECT_EQ(res.Pedidos[0].Situacao, TSituacaoEnvio::OutraEstacao) << res.Pedidos[0].Motivo.toStdString();
    // The other module only marked the order "X1" under batch 600 without writing to the ERP, so
    // no header exists. This workstation found the marks and wrote nothing.
    EXPECT_EQ(cabecalhos("00001", num), 0);
    EXPECT_EQ(marca("00001", num), "600|X1");

    // Already in the ERP although still unsent here: not sent, and the row is free again.
    const QString outro = transfer::gravaPedido(cfg(), p);
    TEnvioPedidosERP envia(*dm);
    // The ERP header appears after the earlier check and before the reservation, so only a second
    // look under the lock can find it.
    envia.OnAntesDaReserva = [&](const TPedidoEnvio&) {
        transfer::exec(erp(),
                       "INSERT INTO PEDIDO_001 (NUMERO, CODREP, RIS) VALUES ('Y' || :N, '00001', :RIS)",
                       {{"N", Value(outro)}, {"RIS", Value("R:" + outro)}});
    };
    const int antes = contador();
    res = envia.Envia({envio(outro)}, 602);
    ASSERT_EQ(res.Pedidos.size(), 1);
    EXPECT_EQ(res.Pedidos[0].Situacao, TSituacaoEnvio::JaNoERP);
    EXPECT_EQ(contador(), antes);
    EXPECT_EQ(marca("00001", outro), "<null>|<null>");
    // A reservation from another module succeeds only if this workstation released the row after
    // finding the order in the ERP.
    EXPECT_EQ(outra->ReservaPedidoConfig("00001", outro),
              TDMConfig::TReservaPedido::Reservado); // waits for ever if still held
    outra->LiberaPedidoConfig();
}

// Sent orders whose ERP header disappears are reopened by the check after the batch, alone or when
// the check is called directly.
TEST_P(TransferTest, SentOrderWhoseErpHeaderIsGoneIsReopenedByTheCheck)
{
    transfer::PedidoCfg a, b;
    a.itens = {{"1001", "001", "M", 1, 20}};
    b.itens = {{"1002", "001", "M", 1, 20}};
    const QString na = transfer::gravaPedido(cfg(), a);
    const QString nb = transfer::gravaPedido(cfg(), b);
    const int lote = dm->ProximoLoteERP();
    TEnvioPedidosERP envia(*dm);
    // The ERP loses the first order's header as soon as it has arrived.
    envia.OnProgresso = [&](int pos, int, const TResultadoPedido& r) {
        // Position 1 is the first order. Its header is deleted after the order has been processed
        // and reported, so the send itself succeeds and only the check afterwards can notice.
        if (pos == 1)
            transfer::exec(erp(), "DELETE FROM PEDIDO_001 WHERE NUMERO = :N", {{"N", Value(r.NumeroERP)}});
    };
    const TResultadoEnvio res = envia.Envia({envio(na), envio(nb)}, lote);
    ASSERT_EQ(res.Pedidos.size(), 2);
    EXPECT_EQ(res.Pedidos[0].Situacao, TSituacaoEnvio::Reaberto);
    EXPECT_EQ(res.Pedidos[1].Situacao, TSituacaoEnvio::Enviado);
    // The report names the configuration order, the representative and the missing ERP number,
    // with lines separated by "\r" and ending in a blank line.
    EXPECT_EQ(res.ErroVerificacao, "Problema no Pedido: " + na +
                                       " Representante: 00001\rPedido não Encontrado no ERP: " +
                                       res.Pedidos[0].NumeroERP + " Ele será reaberto no Vevezuzozuze\r\r");
    EXPECT_EQ(marca("00001", na), "<null>|<null>");
    EXPECT_EQ(marca("00001", nb), QString::number(lote) + "|" + res.Pedidos[1].NumeroERP);

    // The check on its own raises the same report.
    dm->UpdatePedido("00001", na, res.Pedidos[0].NumeroERP, lote);
    try {
        dm->VerificaGravacaoERP(res.LstPedERP);
        FAIL() << "a verificação devia acusar o pedido";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), res.ErroVerificacao);
    }
    EXPECT_EQ(marca("00001", na), "<null>|<null>");
    // Entry 1 is the second order, whose header is still there, so checking it alone raises
    // nothing. The list still holds the first order's entry too.
    EXPECT_NO_THROW(dm->VerificaGravacaoERP({res.LstPedERP[1]}));
}

// ---- clients ---------------------------------------------------------------------------------------------

TEST_P(TransferTest, NewClientGoesFirstWithItsContactsThenTheOrder)
{
    const QString cod = transfer::novoNumero();
    const QString cnpj = "77.666." + cod.left(3) + "/0001-" + cod.right(2);
    // The doubled quote in the SQL stores "Loja Nova D'Oeste", which must reach the ERP with a
    // single quote.
    transfer::exec(
        cfg(),
        "INSERT INTO CLIENTE (CLI_CODI, CLI_NOME, CLI_FANT, CLI_CNPJ, CLI_IEST, CLI_TELE, CLI_MAIL, "
        "CLI_ENDE, "
        "CLI_NEND, CLI_COMP, CLI_BAIR, CLI_TIPO, CLI_CEP, CLI_CODREP, CLI_OBSERVACAO) VALUES (:C, 'Loja Nova "
        "D''Oeste', "
        "'Nova', :CNPJ, '123/456', '(51) 3333-4444', 'nova@loja.com.br', 'Rua Nova', '1234567890', 'Fundos', "
        "'Centro', '2', '90010150', '00001', 'Cliente novo')",
        {{"C", Value(cod)}, {"CNPJ", Value(cnpj)}});
    // Two contacts: the first with a birth date, and the second with NULL, which must stay NULL in
    // the ERP.
    for (int i = 1; i <= 2; ++i)
        transfer::exec(
            cfg(),
            "INSERT INTO CONTATO_CLI (CONT_CCLI, CONT_ITEM, CONT_NOME, CONT_FONE, CONT_MAIL, CONT_NASC, "
            "CONT_TIPO, "
            "CONT_TEXT, CONT_OBS) VALUES (:C, :I, :N, '555', 'c@x.com', :NASC, 'C', 'texto', 'obs')",
            {{"C", Value(cod)},
             {"I", Value(i)},
             {"N", Value(QString("Contato %1").arg(i))},
             {"NASC", i == 1 ? Value(QDate(1980, 5, 17)) : Value()}});
    EXPECT_TRUE(dm->ExisteCFGContato(cod));
    transfer::PedidoCfg p;
    p.cliente = cod;
    p.itens = {{"1001", "001", "M", 2, 20}};
    const QString num = transfer::gravaPedido(cfg(), p);
    const int antesCli = contador("ENTIDADE");

    TEnvioPedidosERP envia(*dm);
    // The ERP code "NOVO" marks a client not yet in the ERP, so the client and its contacts go
    // over first and the order then refers to the new code.
    const TResultadoEnvio res = envia.Envia({envio(num, "00001", cod, "NOVO")}, dm->ProximoLoteERP());
    ASSERT_EQ(res.Pedidos[0].Situacao, TSituacaoEnvio::Enviado) << res.Pedidos[0].Motivo.toStdString();
    // The client takes the `ENTIDADE` key read before the send. For example, 120 gives "00120",
    // and the counter ends at 121.
    const QString codErp = QString::number(antesCli).rightJustified(5, '0');
    EXPECT_EQ(contador("ENTIDADE"), antesCli + 1);
    // Billing and delivery columns repeat the main address, CNPJ, registration and postcode.
    // `NUM_END` keeps all ten characters, while `NUM_ENT` and `NUM_COB` hold only the first seven,
    // "1234567".
    EXPECT_EQ(
        transfer::rows(
            erp(),
            "SELECT NOME, INSCRICAO, CNPJ, ENDERECO, ATIVO, BAIRRO, BLOQUEIO, CNPJ_COB, CNPJ_ENT, CODREP, "
            "CONDICAO, CREDITO, EMAIL, END_COB, END_ENT, INSC_COB, INSC_ENT, TELEFONE, TIPO, OBS, FANTASIA, "
            "TIPO_ENTIDADE, BAIRRO_ENT, BAIRRO_COB, SIMPLES, FONE_COB, COD_PAIS, COMPLEMENTO, NUM_END, "
            "NUM_ENT, NUM_COB, CEP, CEP_COB, CEP_ENT FROM ENTIDADE_001 WHERE CODCLI = :C",
            {{"C", Value(codErp)}}),
        QStringList{
            "Loja Nova D'Oeste|123/456|" + cnpj + "|Rua Nova|S|Centro|N|" + cnpj + "|" + cnpj +
            "|00001|0|0|nova@loja.com.br|Rua Nova|Rua Nova|123/456|123/456|(51) 3333-4444|2|Cliente novo|"
            "Nova|C|Centro|Centro|N|(51) 3333-4444|1058|Fundos|1234567890|1234567|1234567|90010150|"
            "90010150|90010150"});
    EXPECT_EQ(
        transfer::scalar(erp(), "SELECT DATA_CAD FROM ENTIDADE_001 WHERE CODCLI = :C", {{"C", Value(codErp)}})
            .toDate(),
        QDate::currentDate());
    EXPECT_EQ(transfer::rows(
                  erp(),
                  "SELECT TIPO, NOME, FONE, EMAIL, DT_NASC, OBS, TEXTO FROM CONTATO_001 WHERE CODCLI = :C "
                  "ORDER BY NOME",
                  {{"C", Value(codErp)}}),
              (QStringList{"C|Contato 1|555|c@x.com|17/05/1980|obs|texto",
                           "C|Contato 2|555|c@x.com|<null>|obs|texto"}));
    // The configuration client records the new ERP code, so later orders of this client find it
    // without creating it again.
    EXPECT_EQ(
        transfer::scalar(cfg(), "SELECT CLI_CODCLIERP FROM CLIENTE WHERE CLI_CODI = :C", {{"C", Value(cod)}})
            .toString(),
        codErp);
    EXPECT_EQ(transfer::scalar(erp(), "SELECT CODCLI FROM PEDIDO_001 WHERE NUMERO = :N",
                               {{"N", Value(res.Pedidos[0].NumeroERP)}})
                  .toString(),
              codErp);
}

TEST_P(TransferTest, ExistingErpClientIsFoundByItsCnpjDigits)
{
    struct Caso {
        const char* nome;
        QString cliente;  // configuration client
        QString esperado; // ERP code
    };
    // 00002: punctuated here, digits only in the ERP; 00004: a blank inside the CNPJ.
    const std::vector<Caso> casos = {{"pontuado x só dígitos", "00002", "00002"},
                                     {"com espaço", "00004", "00001"}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // With the recorded ERP code cleared, the client can only be matched by its CNPJ.
        transfer::exec(cfg(), "UPDATE CLIENTE SET CLI_CODCLIERP = NULL WHERE CLI_CODI = :C",
                       {{"C", Value(c.cliente)}});
        const int antes = contador("ENTIDADE");
        const int entidades = transfer::scalar(erp(), "SELECT COUNT(*) FROM ENTIDADE_001").toInt();
        // The match is recorded in the configuration, and no ERP client is created and no
        // `ENTIDADE` key is drawn.
        EXPECT_TRUE(dm->TransClienteERP(c.cliente));
        EXPECT_EQ(transfer::scalar(cfg(), "SELECT CLI_CODCLIERP FROM CLIENTE WHERE CLI_CODI = :C",
                                   {{"C", Value(c.cliente)}})
                      .toString(),
                  c.esperado);
        EXPECT_EQ(contador("ENTIDADE"), antes);
        EXPECT_EQ(transfer::scalar(erp(), "SELECT COUNT(*) FROM ENTIDADE_001").toInt(), entidades);
    }
    // The order of a client whose CNPJ holds a blank finds it too.
    transfer::PedidoCfg p;
    p.cliente = "00004";
    p.itens = {{"1001"}};
    const QString num = transfer::gravaPedido(cfg(), p);
    QStringList lista;
    // An order of client 00004, whose CNPJ contains a blank, is transferred on its own, with batch
    // 1, through the same CNPJ match.
    EXPECT_TRUE(dm->TransPedidoERP("00001", num, 1, "1", lista));
    // No such configuration client: false, nothing drawn.
    const int antes = contador("ENTIDADE");
    EXPECT_FALSE(dm->TransClienteERP("98765"));
    EXPECT_EQ(contador("ENTIDADE"), antes);
    QString codigo;
    // The ERP client is found by code with an empty CNPJ and its code is returned. With both code
    // and CNPJ empty, nothing is found.
    EXPECT_TRUE(dm->LeClienteERP("00003", QString(), codigo));
    EXPECT_EQ(codigo, "00003");
    EXPECT_FALSE(dm->LeClienteERP(QString(), QString(), codigo));
    EXPECT_TRUE(dm->LeCEPERP("90010150"));
    // A postcode containing a quote is looked up without raising and is not found.
    EXPECT_FALSE(dm->LeCEPERP("00000'00"));
}

// Two ERP clients with the same CNPJ digits, written differently: the order goes to the one the
// configuration recorded for its client when it is one of them, whichever the server returns
// first; otherwise the order is refused naming both, before a key is drawn, and a new client of
// that CNPJ is not copied (there is no telling which one it is).
TEST_P(TransferTest, ErpClientAmongSeveralWithTheSameDigitsIsTheOneRecorded)
{
    // For a five-character n such as "12345", the digits are "62123450002345" and the formatted
    // CNPJ is "62.123.450/0023-45": the same 14 digits written two ways.
    const QString n = transfer::novoNumero();
    const QString digitos = "62" + n + "000" + n.right(4);
    const QString formatado = digitos.left(2) + "." + digitos.mid(2, 3) + "." + digitos.mid(5, 3) + "/" +
                              digitos.mid(8, 4) + "-" + digitos.mid(12, 2);
    // The one inserted first (returned first) is not the one recorded.
    const QString primeiro = "P" + n.right(4);
    const QString segundo = "S" + n.right(4);
    // `SIT_DUP` and `TRANSPORTE` are built from the code's first letter ("P1"/"P001" or
    // "S1"/"S001"), so the header's columns show which of the two clients an order went to.
    for (const auto& [cod, cnpj, nome] : {std::tuple{primeiro, formatado, QString("Bazar Aurora Ltda")},
                                          std::tuple{segundo, digitos, QString("Bazar Aurora")}})
        transfer::exec(
            erp(),
            "INSERT INTO ENTIDADE_001 (CODCLI, CODREP, NOME, TIPO_ENTIDADE, CNPJ, ATIVO, COM1, COM2, "
            "SIT_DUP, TRANSPORTE, REDESP, CONSUMOS) VALUES (:C, '00001', :N, 'C', :CNPJ, 'S', 0, 0, :S, "
            ":T, '0000', 100)",
            {{"C", Value(cod)},
             {"N", Value(nome)},
             {"CNPJ", Value(cnpj)},
             {"S", Value(cod.left(1) + "1")},
             {"T", Value(cod.left(1) + "001")}});
    const QString cli = transfer::gravaClienteNovo(cfg(), formatado, "Bazar Aurora");
    // An empty code writes NULL, which leaves the configuration client without any recorded ERP
    // client.
    const auto registra = [&](const QString& codigo) {
        transfer::exec(cfg(), "UPDATE CLIENTE SET CLI_CODCLIERP = :E WHERE CLI_CODI = :C",
                       {{"E", codigo.isEmpty() ? Value() : Value(codigo)}, {"C", Value(cli)}});
    };
    const auto pedidoDoCliente = [&] {
        transfer::PedidoCfg p;
        p.cliente = cli;
        p.itens = {{"1001", "001", "M", 1, 20}};
        return transfer::gravaPedido(cfg(), p);
    };
    // The refusal lists both ERP clients with code, name and CNPJ as stored, in the order the ERP
    // returns them.
    const QString recusa = "corresponde a 2 clientes do ERP: " + primeiro + " - Bazar Aurora Ltda (CNPJ \"" +
                           formatado + "\"); " + segundo + " - Bazar Aurora (CNPJ \"" + digitos + "\").";

    // Recorded: the order goes to it, in a batch and alone, with its carrier and status.
    registra(segundo);
    for (const bool lote : {true, false}) {
        SCOPED_TRACE(lote ? "lote" : "avulso");
        const QString num = pedidoDoCliente();
        QString numero;
        if (lote) {
            TEnvioPedidosERP envia(*dm);
            const TResultadoEnvio res = envia.Envia({envio(num, "00001", cli, segundo)}, 71);
            ASSERT_EQ(res.Pedidos[0].Situacao, TSituacaoEnvio::Enviado)
                << res.Pedidos[0].Motivo.toStdString();
            numero = res.Pedidos[0].NumeroERP;
        } else {
            QStringList lista;
            ASSERT_TRUE(dm->TransPedidoERP("00001", num, 72, "1", lista));
            // The list entry is "rep-number-ERP number", so the third dash-separated field is the
            // ERP number.
            numero = lista.value(0).section('-', 2);
        }
        EXPECT_EQ(transfer::rows(erp(), "SELECT CODCLI, SIT_DUP, TAB_TRANS FROM PEDIDO_001 WHERE NUMERO = :N",
                                 {{"N", Value(numero)}}),
                  QStringList{segundo + "|S1|S001"});
    }
    // An unrelated change of the rows does not move the order to the other one.
    transfer::exec(erp(), "UPDATE ENTIDADE_001 SET FANTASIA = 'Aurora' WHERE CODCLI IN (:A, :B)",
                   {{"A", Value(primeiro)}, {"B", Value(segundo)}});
    {
        const QString num = pedidoDoCliente();
        TEnvioPedidosERP envia(*dm);
        const TResultadoEnvio res = envia.Envia({envio(num, "00001", cli, segundo)}, 73);
        ASSERT_EQ(res.Pedidos[0].Situacao, TSituacaoEnvio::Enviado) << res.Pedidos[0].Motivo.toStdString();
        EXPECT_EQ(transfer::scalar(erp(), "SELECT CODCLI FROM PEDIDO_001 WHERE NUMERO = :N",
                                   {{"N", Value(res.Pedidos[0].NumeroERP)}})
                      .toString(),
                  segundo);
    }

    // Recorded as another client, or not at all: refused naming both, no key drawn, nothing written.
    for (const QString& registrado : {QString("00001"), QString()}) {
        SCOPED_TRACE(registrado.isEmpty() ? "sem registro" : "outro registrado");
        registra(registrado);
        const QString num = pedidoDoCliente();
        const int antes = contador();
        const int antesCli = contador("ENTIDADE");
        TEnvioPedidosERP envia(*dm);
        // With no recorded client, the send asks for a new ERP client ("NOVO"). That is refused
        // too, and no `ENTIDADE` key is drawn.
        const TResultadoEnvio res =
            envia.Envia({envio(num, "00001", cli, registrado.isEmpty() ? "NOVO" : registrado)}, 74);
        EXPECT_EQ(res.Pedidos[0].Situacao, TSituacaoEnvio::Falhou);
        EXPECT_TRUE(res.Pedidos[0].Motivo.contains(recusa)) << res.Pedidos[0].Motivo.toStdString();
        EXPECT_EQ(cabecalhos("00001", num), 0);
        EXPECT_EQ(contador(), antes);
        EXPECT_EQ(contador("ENTIDADE"), antesCli);
        // The recorded code is left as it was: still NULL in the case with no record, and still
        // 00001 in the other.
        EXPECT_EQ(transfer::scalar(
                      cfg(), "SELECT COUNT(*) FROM CLIENTE WHERE CLI_CODI = :C AND CLI_CODCLIERP IS NULL",
                      {{"C", Value(cli)}})
                      .toInt(),
                  registrado.isEmpty() ? 1 : 0);
        QStringList lista;
        // The standalone transfer raises the same refusal and leaves no header.
        try {
            dm->TransPedidoERP("00001", num, 75, "1", lista);
            ADD_FAILURE() << "o pedido devia ser recusado";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.message().contains(recusa)) << e.message().toStdString();
        }
        EXPECT_EQ(cabecalhos("00001", num), 0);
    }
}

TEST_P(TransferTest, FailedClientTransferLeavesNoErpRows)
{
    // The ERP refuses a contact named "RECUSAR".
    if (pg()) {
        // On PostgreSQL, a trigger function raises for any contact named "RECUSAR", so that
        // client's transfer fails after its ERP row is written.
        script("CREATE FUNCTION f_transfer_contato() RETURNS trigger AS $$ BEGIN "
               "IF NEW.nome = 'RECUSAR' THEN RAISE EXCEPTION 'Contato recusado pelo teste'; END IF; RETURN "
               "NEW; END $$ "
               "LANGUAGE plpgsql;\n"
               "CREATE TRIGGER trg_transfer_contato BEFORE INSERT ON contato_001 FOR EACH ROW EXECUTE "
               "FUNCTION f_transfer_contato();\n");
        limpeza << "DROP TRIGGER trg_transfer_contato ON contato_001;\nDROP FUNCTION f_transfer_contato();\n";
    } else {
        script("CREATE EXCEPTION E_TRANSFER_CONTATO 'Contato recusado pelo teste';\n"
               "SET TERM ^ ;\n"
               "CREATE TRIGGER TRG_TRANSFER_CONTATO FOR CONTATO_001 BEFORE INSERT AS BEGIN "
               "IF (NEW.NOME = 'RECUSAR') THEN EXCEPTION E_TRANSFER_CONTATO; END^\n"
               "SET TERM ; ^\n");
        limpeza << "DROP TRIGGER TRG_TRANSFER_CONTATO;\nDROP EXCEPTION E_TRANSFER_CONTATO;\n";
    }
    dm = transfer::newDataModule(GetParam());
    // Alone, and as a send batch runs it (statements prepared once, used again after the failure).
    for (const bool lote : {false, true}) {
        SCOPED_TRACE(lote ? "lote" : "avulso");
        // The second pass turns on the send cache, so the same prepared statements serve the
        // failed client and then the good one.
        if (lote) dm->IniciaCacheEnvio();
        const QString ruim = transfer::novoNumero();
        const QString bom = transfer::novoNumero();
        for (const QString& c : {ruim, bom}) {
            transfer::exec(cfg(),
                           "INSERT INTO CLIENTE (CLI_CODI, CLI_NOME, CLI_CNPJ, CLI_CODREP) VALUES (:C, :N, "
                           ":CNPJ, '00001')",
                           {{"C", Value(c)},
                            {"N", Value("Cliente " + c)},
                            {"CNPJ", Value("66.555.444/0001-" + c.right(2))}});
            transfer::exec(cfg(),
                           "INSERT INTO CONTATO_CLI (CONT_CCLI, CONT_ITEM, CONT_NOME) VALUES (:C, 1, :N)",
                           {{"C", Value(c)}, {"N", Value(c == ruim ? "RECUSAR" : "Aceito")}});
        }
        const int antes = contador("ENTIDADE");
        // The first client fails on its contact. The second must then be transferred with only its
        // own rows.
        EXPECT_THROW(dm->TransClienteERP(ruim), Exception);
        EXPECT_TRUE(dm->TransClienteERP(bom)); // its commit must not carry the failed client along
        // Both transfers draw an `ENTIDADE` key, and the failed one's key is not returned. With
        // `antes` = 50, the failed client takes 50 and leaves no row, the good one takes 51, and
        // the counter ends at 52.
        EXPECT_EQ(contador("ENTIDADE"), antes + 2);
        EXPECT_EQ(transfer::scalar(erp(), "SELECT COUNT(*) FROM ENTIDADE_001 WHERE NOME = :N",
                                   {{"N", Value("Cliente " + ruim)}})
                      .toInt(),
                  0);
        EXPECT_EQ(transfer::scalar(erp(), "SELECT COUNT(*) FROM ENTIDADE_001 WHERE NOME = :N",
                                   {{"N", Value("Cliente " + bom)}})
                      .toInt(),
                  1);
        EXPECT_EQ(
            transfer::scalar(erp(),
                             "SELECT COUNT(*) FROM CONTATO_001 C JOIN ENTIDADE_001 E ON E.CODCLI = C.CODCLI "
                             "WHERE E.NOME = :N",
                             {{"N", Value("Cliente " + bom)}})
                .toInt(),
            1);
        // The failed client keeps no ERP code in the configuration. The good one has its new code
        // recorded.
        EXPECT_TRUE(transfer::scalar(cfg(), "SELECT CLI_CODCLIERP FROM CLIENTE WHERE CLI_CODI = :C",
                                     {{"C", Value(ruim)}})
                        .isNull());
        EXPECT_FALSE(transfer::scalar(cfg(), "SELECT CLI_CODCLIERP FROM CLIENTE WHERE CLI_CODI = :C",
                                      {{"C", Value(bom)}})
                         .isNull());
    }
    // The cache turned on in the second pass is turned off once, after the loop.
    dm->EncerraCacheEnvio();
}

namespace {

// Runs only on Firebird embedded and uses the module `dm` that the embedded fixture provides.
class OrderReservation : public transfer::EmbeddedTransferTest {};

} // namespace

// A reservation refused for a reason other than another workstation's lock is tried once: its
// error goes on at once, and nothing of it stays held.
TEST_F(OrderReservation, ErrorOtherThanALockIsNotTriedAgain)
{
    QStringList falhas;
    // The query error hook is swapped for one that collects each logged line, and the previous
    // hook is put back right after the call.
    const auto anterior = TVZQueryHooks::logError;
    TVZQueryHooks::logError = [&](const QString& linha, TVZDatabase*) { falhas << linha; };
    // An order number longer than its column: the configuration database refuses the statement.
    EXPECT_THROW(dm->ReservaPedidoConfig("00001", "1234567"), Exception);
    TVZQueryHooks::logError = anterior;
    // Exactly one logged failure means the refused statement was tried once and not retried.
    EXPECT_EQ(falhas.size(), 1) << falhas.join("\n").toStdString();

    // The next order is reserved, marked and found sent by another workstation.
    transfer::PedidoCfg p;
    p.itens = {{"1002", "001", "M", 1, 30}};
    const QString num = transfer::gravaPedido(dm->VZDtConfig, p);
    ASSERT_EQ(dm->ReservaPedidoConfig("00001", num), TDMConfig::TReservaPedido::Reservado);
    // Marking the order sent and committing releases this module's hold, so the other module gets
    // an answer at once instead of waiting.
    dm->UpdatePedido("00001", num, "X2", 603);
    auto outra = transfer::newDataModule(Server::FirebirdEmbedded);
    EXPECT_EQ(outra->ReservaPedidoConfig("00001", num), TDMConfig::TReservaPedido::JaEnviado);
}

// Instantiates the parameterised tests once for each server the macro lists.
VZ_INSTANTIATE_SERVERS(Servers, TransferTest);

} // namespace
