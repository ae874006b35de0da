// Worked examples of the order transfer as one table of orders sent into the ERP (Firebird
// embedded), the text formats of the ERP, and the order list of the configuration database.
#include "support/transfer/TransferSupport.h"

#include "datamodule/DMServices.h"
#include "platform/sql/SqlScript.h"
#include "platform/sql/firebird/FirebirdAdmin.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vz;
using transfer::Server;

namespace {

// ---- texts -----------------------------------------------------------------------------------------

TEST(TransferTexts, FormataCNPJ)
{
    // Separators are put in their places when the value is all digits or carries every separator,
    // with 14 or 11 digits; for example, "123-456.789.01" becomes "123.456.789-01". A 14-digit
    // value with only some separators, "12345678/0001-90", comes back unchanged, as do shorter
    // values and "".
    const std::vector<std::pair<QString, QString>> casos = {
        {"12.345.678-0001/90", "12.345.678/0001-90"}, // separators put right
        {"12.345.678/0001-90", "12.345.678/0001-90"},
        {"123.456.789-01", "123.456.789-01"}, // CPF
        {"123-456.789.01", "123.456.789-01"},
        {"12345678000190", "12.345.678/0001-90"}, // digits only: a CNPJ
        {"12345678901", "123.456.789-01"},        // digits only: a CPF
        {"1234567", "1234567"},                   // anything else as given
        {"12.345", "12.345"},
        {"12345678/0001-90", "12345678/0001-90"},
        {"", ""},
    };
    for (const auto& [entrada, esperado] : casos)
        EXPECT_EQ(TDMConfig::FormataCNPJ(entrada), esperado) << entrada.toStdString();
}

TEST(TransferTexts, FormataDescontoERP)
{
    // The text holds four slots with two decimals each. Only the first carries the value, and the
    // others are "0,00 ". A short value is padded with a space to five characters, so 5 gives
    // "5,00 " and a total of 20. "12,50" fills its slot and is followed directly by the next.
    const std::vector<std::pair<double, QString>> casos = {
        {5, "5,00 0,00 0,00 0,00 "},
        {12.5, "12,500,00 0,00 0,00 "},
        {0, "0,00 0,00 0,00 0,00 "},
        {100, "100,000,00 0,00 0,00 "},
    };
    for (const auto& [valor, esperado] : casos)
        EXPECT_EQ(TDMConfig::FormataDescontoERP(valor), esperado) << valor;
    EXPECT_EQ(TDMConfig::FormataDescontoERP(5).size(), 20);
}

// ---- worked examples ----------------------------------------------------------------------------------

class TransferExamples : public transfer::EmbeddedTransferTest {
public:
    // After the base fixture, three EMP_PARAM values of company 001 are set. A skipped or failed
    // base setup returns before touching the ERP.
    void SetUp() override
    {
        EmbeddedTransferTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        for (const auto& [t, c, v] : std::vector<std::tuple<QString, int, QString>>{
                 {"VEN", 210, "0"}, {"FIN", 10, "1"}, {"VEN", 230, "0099"}})
            transfer::exec(
                dm->VZDtERP,
                "UPDATE EMP_PARAM SET VALOR = :V WHERE TIPO = :T AND CODIGO = :C AND EMPRESA = '001'",
                {{"V", Value(v)}, {"T", Value(t)}, {"C", Value(c)}});
    }
};

TEST_F(TransferExamples, ErpColumnsOfWorkedExamples)
{
    using transfer::ItemCfg;
    using transfer::PedidoCfg;
    // consulta runs on the ERP with :N bound to the ERP order number. Each expected row is its
    // columns joined by "|".
    struct Caso {
        const char* nome;
        std::function<void(PedidoCfg&)> pedido;
        QString consulta; // on the ERP, :N = the ERP order number
        QStringList esperado;
    };
    const std::vector<Caso> casos = {
        {"ORDEM sobe a cada produto",
         [](PedidoCfg& p) {
             // Items are given out of order, yet ORDEM follows the product codes: 1001 gets 1,
             // 1002 gets 2 and 1003 gets 3. Both colors of a product share the number.
             p.itens = {{"1003", "002"}, {"1001", "001"}, {"1002", "001"}, {"1001", "002"}, {"1003", "001"}};
         },
         "SELECT CODIGO, COR, ORDEM FROM PED_ITEN_001 WHERE NUMERO = :N ORDER BY CODIGO, COR",
         {"1001|001|1", "1001|002|1", "1002|001|2", "1003|001|3", "1003|002|3"}},
        {"CIF 1 dá 2",
         [](PedidoCfg& p) { p.cif = Value(1); },
         "SELECT CIF FROM PEDIDO_001 WHERE NUMERO = :N",
         {"2"}},
        {"CIF nulo dá 1",
         [](PedidoCfg& p) { p.cif = Value(); },
         "SELECT CIF FROM PEDIDO_001 WHERE NUMERO = :N",
         {"1"}},
        {"PERIODO vazio",
         [](PedidoCfg& p) { p.tabPrz = ""; },
         "SELECT PERIODO FROM PEDIDO_001 WHERE NUMERO = :N",
         {"0000"}},
        {"PERIODO informado",
         [](PedidoCfg& p) { p.tabPrz = "0003"; },
         "SELECT PERIODO FROM PEDIDO_001 WHERE NUMERO = :N",
         {"0003"}},
        {"FATURA de CONSUMOS 45,7",
         [](PedidoCfg& p) { p.cliente = "00002"; },
         "SELECT FATURA, COM1, COM2, SIT_DUP, TAB_TRANS FROM PEDIDO_001 WHERE NUMERO = :N",
         {"45|6|0|01|0001"}},
        {"FATURA de CONSUMOS 0",
         [](PedidoCfg& p) { p.cliente = "00003"; },
         "SELECT FATURA FROM PEDIDO_001 WHERE NUMERO = :N",
         {"100"}},
        {"DESCONTO 5",
         [](PedidoCfg& p) { p.pdesc = 5; },
         "SELECT PER_DESC, DESCONTO, CHAR_LENGTH(DESCONTO) FROM PEDIDO_001 WHERE NUMERO = :N",
         {"5|5,00 0,00 0,00 0,00 |20"}},
        {"DESCONTO 12,5",
         [](PedidoCfg& p) { p.pdesc = 12.5; },
         "SELECT DESCONTO, CHAR_LENGTH(DESCONTO) FROM PEDIDO_001 WHERE NUMERO = :N",
         {"12,500,00 0,00 0,00 |20"}},
        {"PGTO 30/60/90",
         [](PedidoCfg& p) { p.condicao = "2"; },
         "SELECT PGTO, CHAR_LENGTH(PGTO) FROM PEDIDO_001 WHERE NUMERO = :N",
         {"30 60 90 |9"}},
        {"PGTO uma parcela",
         [](PedidoCfg& p) { p.condicao = " 3 "; },
         "SELECT PGTO, CHAR_LENGTH(PGTO) FROM PEDIDO_001 WHERE NUMERO = :N",
         {"28 |3"}},
        {"PGTO sem parcelas",
         [](PedidoCfg& p) { p.condicao = "4"; },
         "SELECT PGTO, CHAR_LENGTH(PGTO) FROM PEDIDO_001 WHERE NUMERO = :N",
         {"28 |3"}},
        {"PGTO condição inexistente",
         [](PedidoCfg& p) { p.condicao = "abc"; },
         "SELECT COALESCE(PGTO, '') FROM PEDIDO_001 WHERE NUMERO = :N",
         {""}},
        {"material convertido pelo peso",
         [](PedidoCfg& p) {
             p.config = transfer::kConfMateriais;
             // Material M0004 at 10 × 50 is stored as 25 × 20, the same total of 500, with
             // QTDE_ORIG 25 and PRECO_ORIG 50. M0002 at 7 × 3 is stored unchanged.
             p.itens = {{"M0004", "001", "U", 10, 50, -1, "M"}, {"M0002", "001", "U", 7, 3, -1, "M"}};
         },
         "SELECT I.CODIGO, I.QTDE, I.PRECO, I.QTDE_ORIG, I.PRECO_ORIG, I.TIPO, I.IPI, I.PERC_COMISSAO, "
         "P.COLECAO, P.TIPO "
         "FROM PED_ITEN_001 I JOIN PEDIDO_001 P ON P.NUMERO = I.NUMERO WHERE I.NUMERO = :N ORDER BY I.CODIGO",
         {"M0002|7|3|7|3|M|5|0|0099|M", "M0004|25|20|25|50|M|0|0|0099|M"}},
        {"produto com conversão mantém a quantidade",
         [](PedidoCfg& p) {
             p.config = transfer::kConfProdPeso;
             // Unlike the materials, a product under kConfProdPeso keeps its quantity of 10, while
             // the price goes from 50 to 20 and 50 is kept in PRECO_ORIG.
             p.itens = {{"1001", "001", "M", 10, 50}};
         },
         "SELECT QTDE, PRECO, PRECO_ORIG FROM PED_ITEN_001 WHERE NUMERO = :N",
         {"10|20|50"}},
        {"apóstrofo da observação vira aspas",
         [](PedidoCfg& p) { p.obs = "Entregar na loja d'Ávila"; },
         "SELECT OBS FROM PEDIDO_001 WHERE NUMERO = :N",
         {"Entregar na loja d\"Ávila"}},
        {"entrega do item ou do pedido",
         [](PedidoCfg& p) {
             // The first item carries its own delivery date and keeps it. The second has none and
             // gets 20/12/2026, the date of the helper's default order.
             p.itens = {{"1001", "001", "M", 1, 20, -1, "P", QDate(2027, 1, 15)},
                        {"1002", "001", "M", 1, 20}};
         },
         "SELECT CODIGO, DT_ENTREGA FROM PED_ITEN_001 WHERE NUMERO = :N ORDER BY CODIGO",
         {"1001|15/01/2027", "1002|20/12/2026"}},
        {"número e cliente com apóstrofo",
         [](PedidoCfg& p) {
             // The number with an apostrophe is stored as given in PED_CLI, in RIS after "R:" and
             // in the log text. "{num}" in the expected rows is replaced with it.
             p.numero = "9'" + transfer::novoNumero().right(3);
             p.cliente = "00002";
         },
         "SELECT P.PED_CLI, P.RIS, L.DESCRICAO FROM PEDIDO_001 P JOIN LOG L ON L.CHAVE = P.NUMERO WHERE "
         "P.NUMERO = :N",
         {"{num}|R:{num}|Inclusão do Pedido no ERP: Repres: 00001 Pedido: {num}"}},
        {"pedido sem itens",
         [](PedidoCfg& p) { p.itens.clear(); },
         "SELECT COALESCE(COLECAO, ''), (SELECT COUNT(*) FROM PED_ITEN_001 I WHERE I.NUMERO = P.NUMERO) FROM "
         "PEDIDO_001 P "
         "WHERE NUMERO = :N",
         {"|0"}},
        {"desconto do item escolhe a regra",
         [](PedidoCfg& p) {
             // 1001 at 90 of 100 (discount 10: rule 0-10 gives 6) and at 89.99 (10.01: rule 10.01-100 gives 3).
             p.itens = {{"1001", "001", "M", 1, 90, 100}, {"1001", "002", "M", 1, 89.99, 100}};
         },
         "SELECT COR, PERC_COMISSAO FROM PED_ITEN_001 WHERE NUMERO = :N ORDER BY COR",
         {"001|6", "002|3"}},
    };

    // Every case starts from one item (1001, color 001, size M, quantity 2 at 20) and changes it.
    // The order is written to the configuration database, and TransPedidoERP must move it into the
    // ERP.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        PedidoCfg p;
        p.itens = {{"1001", "001", "M", 2, 20}};
        c.pedido(p);
        const QString num = transfer::gravaPedido(dm->VZDtConfig, p);
        QStringList lista;
        // An exception from the transfer becomes a test failure carrying its message, instead of
        // ending the run.
        try {
            ASSERT_TRUE(dm->TransPedidoERP(p.codRep, num, 3, "1", lista));
        } catch (const Exception& e) {
            FAIL() << e.message().toStdString();
        }
        // Exactly one entry comes back, and the ERP number is everything after its second "-".
        ASSERT_EQ(lista.size(), 1);
        const QString numero = lista[0].section('-', 2);
        QStringList esperado = c.esperado;
        esperado.replaceInStrings("{num}", num);
        EXPECT_EQ(transfer::rows(dm->VZDtERP, c.consulta, {{"N", Value(numero)}}), esperado);
    }
    // Across all cases, the transfer must not have shown any message to the user.
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join(" | ").toStdString();
}

} // namespace
