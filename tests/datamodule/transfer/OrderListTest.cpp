// The order list of the configuration database: received and sent orders, exclusion, the new-client
// mark, totals, collections (bound, whatever the list holds) and the send-batch number.
#include "support/transfer/TransferSupport.h"

#include "datamodule/DMServices.h"
#include "platform/sql/SqlScript.h"
#include "platform/sql/firebird/FirebirdAdmin.h"

#include <gtest/gtest.h>

using namespace vz;
using transfer::Server;

namespace {

// Every order of these tests is entered in 2031, so lista sees only them and sorts them to compare
// regardless of listing order.
class OrderList : public transfer::EmbeddedTransferTest {
public:
    // Orders entered in 2031 only (no other test uses that year).
    QStringList lista(bool enviados, const QString& rep = QString(), const QString& cliente = QString(),
                      const QString& colecoes = QString())
    {
        // Empty rep, client or collections apply no filter: lista(false) returns orders of both
        // representatives 00001 and 00077.
        dm->SelectPedidosAbertos(rep, cliente, QDateTime(QDate(2031, 1, 1), QTime()),
                                 QDateTime(QDate(2031, 12, 31), QTime()), enviados, colecoes);
        TVZQuery& q = dm->VZQCfgPedAbertos;
        QStringList out;
        for (q.first(); !q.eof(); q.next()) out << q.fieldByName("PED_NUME")->asString();
        out.sort();
        return out;
    }

    // The entry date 2031-03-04 keeps each order inside lista's range; the number comes from
    // gravaPedido.
    QString pedido(const QString& rep, const QString& cliente, std::vector<transfer::ItemCfg> itens,
                   double pdesc = 0)
    {
        transfer::PedidoCfg p;
        p.codRep = rep;
        p.cliente = cliente;
        p.cadastro = QDate(2031, 3, 4);
        p.pdesc = pdesc;
        p.itens = std::move(itens);
        return transfer::gravaPedido(dm->VZDtConfig, p);
    }
};

TEST_F(OrderList, ReceivedSentExcludedAndTheirColumns)
{
    // Gross 2×10 + 3×20 = 80, quantity 5, and 10 % off gives the net 72 checked in cols.
    const QString aberto =
        pedido("00001", "00001", {{"1001", "001", "M", 2, 10}, {"1002", "001", "M", 3, 20}}, 10);
    const QString loteZero = pedido("00001", "00005", {{"2001", "001", "M", 1, 10}});
    const QString enviado = pedido("00001", "00001", {{"1001"}});
    const QString removido = pedido("00001", "00001", {{"1001"}});
    const QString excluido = pedido("00001", "00001", {{"1001"}});
    const QString semRepres = pedido("00077", "00001", {{"1001"}});
    // Batch 0 is set straight in the table, since it must still count as not sent.
    transfer::exec(dm->VZDtConfig, "UPDATE PEDIDO SET PED_NRLOTEERP = 0 WHERE PED_NUME = :N",
                   {{"N", Value(loteZero)}});
    // Marked as sent with an ERP number and a batch; "REMOVIDO" as ERP number still lands among
    // the sent orders.
    dm->UpdatePedido("00001", enviado, "01234", 3);
    dm->UpdatePedido("00001", removido, "REMOVIDO", 4);
    // The excluded order appears in neither list, though it gets an ERP send date.
    EXPECT_TRUE(dm->EliminaPedido("00001", excluido));
    EXPECT_EQ(transfer::rows(dm->VZDtConfig,
                             "SELECT PED_IDEXCLUIDO, PED_DTENVIOERP FROM PEDIDO WHERE PED_NUME = :N",
                             {{"N", Value(excluido)}}),
              QStringList{"S|" + QDate::currentDate().toString("dd/MM/yyyy")});

    // Batch 0 is "not sent": listed among the received orders and never among the sent ones.
    EXPECT_EQ(lista(false), (QStringList{aberto, loteZero, semRepres}));
    EXPECT_EQ(lista(true), (QStringList{enviado, removido}));
    EXPECT_EQ(lista(false, "00001"), (QStringList{aberto, loteZero}));
    EXPECT_EQ(lista(false, "00001", "00005"), QStringList{loteZero});

    dm->SelectPedidosAbertos("00001", "", QDateTime(QDate(2031, 1, 1), QTime()),
                             QDateTime(QDate(2031, 12, 31), QTime()), false, "");
    TVZQuery& q = dm->VZQCfgPedAbertos;
    ASSERT_TRUE(q.locate("PED_NUME", Value(aberto)));
    QStringList cols;
    for (const char* c : {"IDSELECIONADO", "REP_NOME", "CLICONFIG", "CODREP", "CLI_NOME", "CLI_CODCLIERP",
                          "CODCLI", "VLBRUTO", "QTDTOTAL", "VLLIQUIDO", "DSCOLECAO"}) {
        const Value v = q.fieldByName(c)->value();
        cols << (v.isNumeric() ? QString::number(v.toDouble()) : v.toString());
    }
    EXPECT_EQ(cols.join('|'),
              "N|João Carlos Pereira|00001|00001|Confecções Ação & Cia Ltda|00001|00001|80|5|72|Verão 2025");
    ASSERT_TRUE(q.locate("PED_NUME", Value(loteZero)));
    EXPECT_EQ(q.fieldByName("CODCLI")->asString(), "NOVO");
    EXPECT_EQ(q.fieldByName("DSCOLECAO")->asString(), "SEM DESCRIÇÃO");

    // An order of a representative the configuration does not know: listed without name and code.
    dm->SelectPedidosAbertos("00077", "", QDateTime(QDate(2031, 1, 1), QTime()),
                             QDateTime(QDate(2031, 12, 31), QTime()), false, "");
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_TRUE(q.fieldByName("REP_NOME")->isNull());
    EXPECT_TRUE(q.fieldByName("CODREP")->isNull());

    // Collections: the screen's quoted list; each code is a value, never SQL.
    EXPECT_EQ(lista(false, "", "", "'0002'"), QStringList{loteZero});
    EXPECT_EQ(lista(false, "", "", "'0001', '0002'"), (QStringList{aberto, loteZero, semRepres}));
    // Text that would widen the condition if spliced into SQL matches no collection, so the list
    // comes back empty instead of holding every order.
    EXPECT_EQ(lista(false, "", "", "'0001') OR (1=1"), QStringList{});
    EXPECT_EQ(lista(false, "", "", "'x'' OR ''1''=''1'"), QStringList{});
    // The representative filter is bound the same way.
    EXPECT_EQ(lista(false, "0' OR '1'='1"), QStringList{});
    // Two reads give the same number because ProximoLoteERP only reads, never reserves.
    EXPECT_EQ(dm->ProximoLoteERP(), dm->ProximoLoteERP());
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join(" | ").toStdString();
}

TEST_F(OrderList, NextBatchNumber)
{
    // A configuration base of its own, with just the orders table.
    const QString caminho = vztest::scratchFile(".fdb");
    const sql::ConnectionParams p = vztest::embeddedParams(caminho);
    sql::firebird::createDatabase(p, 4096);
    {
        auto c = sql::Connection::connect(p);
        sql::runScript(
            *c, "CREATE TABLE PEDIDO (PED_CODREP VARCHAR(5), PED_NUME VARCHAR(5), PED_NRLOTEERP INTEGER, "
                "PED_NRPEDERP VARCHAR(10), PED_DTENVIOERP DATE);\n");
    }
    // The module's configuration connection is cut before being pointed at the new base and
    // reconnected.
    dm->VZDtConfig.setConnected(false);
    transfer::configure(dm->VZDtConfig, p);
    dm->VZDtConfig.setConnected(true);

    // An empty table gives 0, unsent orders give 1, and after batch 7 the next is 8: the highest
    // batch plus one.
    EXPECT_EQ(dm->ProximoLoteERP(), 0); // no order at all
    transfer::exec(dm->VZDtConfig, "INSERT INTO PEDIDO (PED_CODREP, PED_NUME) VALUES ('00001', '00001')");
    transfer::exec(dm->VZDtConfig, "INSERT INTO PEDIDO (PED_CODREP, PED_NUME) VALUES ('00001', '00002')");
    EXPECT_EQ(dm->ProximoLoteERP(), 1); // none sent
    EXPECT_EQ(dm->ProximoLoteERP(), 1); // read, not reserved
    dm->UpdatePedido("00001", "00001", "00100", 7);
    EXPECT_EQ(dm->ProximoLoteERP(), 8);
    // Reopening clears batch, ERP number and send date, so the next batch falls back to 1.
    dm->ReabrePedidoConfig("00001", "00001");
    EXPECT_EQ(transfer::rows(
                  dm->VZDtConfig,
                  "SELECT PED_NRLOTEERP, PED_NRPEDERP, PED_DTENVIOERP FROM PEDIDO WHERE PED_NUME = '00001'"),
              QStringList{"<null>|<null>|<null>"});
    EXPECT_EQ(dm->ProximoLoteERP(), 1);
    dm->VZDtConfig.setConnected(false);
    sql::firebird::dropDatabase(p);
}

TEST_F(OrderList, ExclusionErrorIsShownAndTheOrderStaysAsItWas)
{
    // Without the exclusion column the update fails: shown, false, nothing pending.
    const QString caminho = vztest::scratchFile(".fdb");
    const sql::ConnectionParams p = vztest::embeddedParams(caminho);
    sql::firebird::createDatabase(p, 4096);
    {
        auto c = sql::Connection::connect(p);
        sql::runScript(
            *c, "CREATE TABLE PEDIDO (PED_CODREP VARCHAR(5), PED_NUME VARCHAR(5), PED_DTENVIOERP DATE);\n"
                "INSERT INTO PEDIDO VALUES ('00001', '00001', NULL);\n");
    }
    dm->VZDtConfig.setConnected(false);
    transfer::configure(dm->VZDtConfig, p);
    dm->VZDtConfig.setConnected(true);
    // The base lacks PED_IDEXCLUIDO, so the update fails: false, one message naming the column,
    // and PED_DTENVIOERP still null.
    EXPECT_FALSE(dm->EliminaPedido("00001", "00001"));
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_TRUE(ui.messages[0].contains("PED_IDEXCLUIDO")) << ui.messages[0].toStdString();
    EXPECT_TRUE(transfer::scalar(dm->VZDtConfig, "SELECT PED_DTENVIOERP FROM PEDIDO").isNull());
    dm->VZDtConfig.setConnected(false);
    sql::firebird::dropDatabase(p);
}

} // namespace
