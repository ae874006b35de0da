// Commission rates of a transferred order: the eleven levels of the ERP's commission rules with
// their discount and term windows, the item rates and their value-weighted average, the order rates
// from the price region, the PED_COM rows, values that never change a statement, and the unit of
// work (nothing committed); on Firebird embedded, the Firebird server and PostgreSQL.
#include "FincomFixture.h"

#include "datamodule/RegrasComissao.h"

#include <vector>

using fincom::FincomTest;
using vz::Value;

namespace {

// Fixture for the commission tests; `dm` and `erp()` come from FincomTest, and GetParam() selects
// the ERP database the TEST_P cases run on. regra adds a row to GRUPO_COMISSAO_001 inside the
// test's open unit of work.
class Comissao : public FincomTest {
public:
    // A commission rule of company _001 (empty texts are written as NULL unless `vazio`).
    void regra(const QString& rep, const QString& reg, const QString& prod, const QString& grp,
               const QString& lin, const QString& mar, double descDe, double descAte, const Value& prazoDe,
               const Value& prazoAte, double comissao)
    {
        // Only the marker "-" becomes a NULL column; any other text, the empty string included, is
        // bound as text. This is how the R03 row gets real empty strings. CODREP, the discount
        // window and the rate never pass through txt, so they are always written as given.
        const auto txt = [](const QString& s) { return s == "-" ? Value() : Value(s); };
        // Every value goes as a named parameter. The term bounds are passed through untouched, so
        // a caller can write NULL with Value() or a number with Value(0), which the rules treat
        // differently.
        vztest::run(erp(),
                    "INSERT INTO GRUPO_COMISSAO_001 (CODREP, REGIAO, PRODUTO, GRUPO, LINHA, MARCA, DESC_DE, "
                    "DESC_ATE, "
                    "PRAZO_DE, PRAZO_ATE, COMISSAO) VALUES (:R, :RG, :P, :G, :L, :M, :DD, :DA, :PD, :PA, :C)",
                    {{"R", Value(rep)},
                     {"RG", txt(reg)},
                     {"P", txt(prod)},
                     {"G", txt(grp)},
                     {"L", txt(lin)},
                     {"M", txt(mar)},
                     {"DD", Value(descDe)},
                     {"DA", Value(descAte)},
                     {"PD", prazoDe},
                     {"PA", prazoAte},
                     {"C", Value(comissao)}});
    }
};

} // namespace

// DescontoItemComissao gives the item's discount as a percentage of the original price, kept to
// two decimals. Traced: 90 of 100 is 10, 89.99 is 10.01. An original price of 0 or below gives 0,
// and a price above the original gives a negative discount, -10. The half-cent pair 99.875 and
// 99.625 comes back as 0.12 and 0.38, and 33.33 of 99.99 gives 66.67.
TEST(ComissaoDesconto, DescontoDoItemComDuasCasas)
{
    struct Caso {
        double preco;
        double precoOri;
        double desconto;
    };
    // Each row is price, original price and the expected discount.
    const Caso casos[] = {
        {90.00, 100.00, 10.00}, {89.99, 100.00, 10.01}, {100.00, 100.00, 0.00},
        {50.00, 0.00, 0.00},    {50.00, -1.00, 0.00},   {110.00, 100.00, -10.00},
        {99.875, 100.00, 0.12}, {99.625, 100.00, 0.38}, {33.33, 99.99, 66.67},
    };
    for (const Caso& c : casos) {
        // SCOPED_TRACE labels a failure with the price pair that produced it.
        SCOPED_TRACE(std::to_string(c.preco) + " / " + std::to_string(c.precoOri));
        EXPECT_DOUBLE_EQ(vz::TDMConfig::DescontoItemComissao(c.preco, c.precoOri), c.desconto);
    }
}

// AplicaComissaoMedia replaces the order rates with the value-weighted average vComissao / vValor
// × 100, and FIN 10 picks which rates take it. With "1" only com1 takes it and com2 becomes 0.
// With "2" it is the other way round. With "3" both take it. A blank, or any other code such as
// "4", leaves both rates untouched. The code is trimmed, so " 1 " acts as "1".
TEST(ComissaoMedia, MediaPonderadaConformeFin10)
{
    // Two items of values 100 and 300 with rates 10 and 2: commission 16 of 400, average 4.
    vz::TDMConfig::TTotaisComissao t;
    // 400 of value and 16 of commission give the average 16 / 400 × 100 = 4.
    t.vValor = 400;
    t.vComissao = 16;
    struct Caso {
        const char* fin10;
        double com1;
        double com2;
    };
    // Each row is the FIN 10 value and the expected com1 and com2, starting from 5 and 1.5.
    const Caso casos[] = {{"1", 4, 0}, {"2", 0, 4}, {"3", 4, 4}, {" ", 5, 1.5}, {" 1 ", 4, 0}, {"4", 5, 1.5}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.fin10);
        // The rates are reset on every pass because AplicaComissaoMedia writes through the
        // references.
        double com1 = 5, com2 = 1.5;
        vz::TDMConfig::AplicaComissaoMedia(c.fin10, t, com1, com2);
        EXPECT_DOUBLE_EQ(com1, c.com1);
        EXPECT_DOUBLE_EQ(com2, c.com2);
    }
    // Without commission the rates stay, but "1" and "2" still zero the other one.
    const vz::TDMConfig::TTotaisComissao vazio;
    // With no commission, "3" keeps both rates, while "1" and "2" still zero the rate they do not
    // pick.
    const Caso semComissao[] = {{"1", 5, 0}, {"2", 0, 1.5}, {"3", 5, 1.5}};
    for (const Caso& c : semComissao) {
        SCOPED_TRACE(std::string("sem comissão ") + c.fin10);
        double com1 = 5, com2 = 1.5;
        vz::TDMConfig::AplicaComissaoMedia(c.fin10, vazio, com1, com2);
        EXPECT_DOUBLE_EQ(com1, c.com1);
        EXPECT_DOUBLE_EQ(com2, c.com2);
    }
}

// Reads the rules already present in the fixture database. The discount and term bounds are
// inclusive: 10.00 still gets 6 and a term of 60 still gets 5.5. One step past a bound drops to
// the next matching level, so 15.01 or a term of 61 gives the brand's 4.5. When no level matches,
// the result is 0, as for representative 00002's product at term 61.
TEST_P(Comissao, NiveisDasRegrasDaDemonstracao)
{
    // The demonstration rules of _001 (all for "*" unless said): 001+1001 discount 0-10 -> 6,
    // 10.01-100 -> 3; 002+group 002+line 00003 discount 0-15 term 0-60 -> 5.5; 001+group 001 -> 4;
    // 002+brand 0002 -> 4.5; 003 -> 3; representative 00002 + product 2002 term 30-60 -> 7;
    // group 004 -> 0; line 00001 (region and brand '') -> 4; brand 0003 discount 0-20 -> 5;
    // representative 00099 + brand 0001 -> 9.
    struct Caso {
        const char* nome;
        const char* rep;
        const char* reg;
        const char* prod;
        const char* grp;
        const char* lin;
        const char* mar;
        double desconto;
        int prazo;
        double taxa;
    };
    // Each row gives representative, region, product, group, line, brand, discount and term, with
    // the rate expected from BuscaComissaoGrupoERP.
    const Caso casos[] = {
        {"regiao_produto_vence_regiao_grupo", "00001", "001", "1001", "001", "00002", "0001", 10.00, 30, 6},
        {"regiao_produto_segunda_faixa", "00001", "001", "1001", "001", "00002", "0001", 10.01, 30, 3},
        {"regiao_grupo", "00001", "001", "1002", "001", "00002", "0001", 0, 30, 4},
        {"regiao_grupo_linha", "00001", "002", "2001", "002", "00003", "0002", 15, 60, 5.5},
        {"prazo_fora_cai_na_marca", "00001", "002", "2001", "002", "00003", "0002", 15, 61, 4.5},
        {"desconto_fora_cai_na_marca", "00001", "002", "2001", "002", "00003", "0002", 15.01, 30, 4.5},
        {"so_regiao", "00001", "003", "9999", "009", "00009", "0009", 50, 999, 3},
        {"produto_do_representante", "00002", "009", "2002", "005", "00005", "0005", 0, 30, 7},
        {"produto_do_representante_prazo_60", "00002", "009", "2002", "005", "00005", "0005", 0, 60, 7},
        {"produto_do_representante_prazo_61", "00002", "009", "2002", "005", "00005", "0005", 0, 61, 0},
        {"produto_de_outro_representante", "00001", "009", "2002", "005", "00005", "0005", 0, 30, 0},
        {"grupo_com_taxa_zero", "00001", "009", "9999", "004", "00009", "0009", 0, 30, 0},
        {"linha_com_textos_vazios", "00001", "009", "9999", "005", "00001", "0009", 0, 30, 4},
        {"marca_no_limite_do_desconto", "00001", "009", "9999", "005", "00009", "0003", 20, 30, 5},
        {"marca_fora_do_desconto", "00001", "009", "9999", "005", "00009", "0003", 20.01, 30, 0},
        {"marca_do_representante_00099", "00099", "009", "9999", "005", "00009", "0001", 0, 30, 9},
        {"marca_de_outro_representante", "00001", "009", "9999", "005", "00009", "0001", 0, 30, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_DOUBLE_EQ(
            dm->BuscaComissaoGrupoERP(c.rep, c.reg, c.prod, c.grp, c.lin, c.mar, c.desconto, c.prazo),
            c.taxa);
    }
}

// Rules written by regra on top of the demonstration ones. The results show how rows compete. A
// level-1 row with rate 0 lets level 2 answer with 5. Inside a level, the row with the smallest
// DESC_DE decides even at 0, so R08 gives 0 and never 8. A negative rate is returned as it stands.
TEST_P(Comissao, NiveisPrimeiraLinhaEJanelas)
{
    // Level 1 matches with rate 0 only, level 2 with 5.
    regra("*", "R07", "Z1", "-", "-", "-", 0, 100, Value(0), Value(0), 0);
    regra("*", "R07", "-", "G7", "L7", "-", 0, 100, Value(0), Value(0), 5);
    // Level 6: the row with the smallest DESC_DE has rate 0, another matching row 8.
    regra("*", "R08", "-", "-", "-", "-", 0, 100, Value(0), Value(0), 0);
    regra("*", "R08", "-", "-", "-", "-", 5, 100, Value(0), Value(0), 8);
    // Term windows: 0/null is any term; 30-60.
    regra("*", "R06", "-", "-", "-", "-", 0, 100, Value(0), Value(), 2.5);
    // A 30–60 window keeps both ends: terms 30 and 60 get 7.5, while 29 and 61 get 0.
    regra("*", "R05", "-", "-", "-", "-", 0, 100, Value(30), Value(60), 7.5);
    // A negative rate counts.
    regra("*", "R04", "-", "-", "-", "-", 0, 100, Value(), Value(), -1);
    // Empty strings count as empty, like nulls.
    regra("*", "R03", "", "", "", "", 0, 100, Value(0), Value(0), 1.25);

    struct Caso {
        const char* nome;
        const char* reg;
        const char* prod;
        double desconto;
        int prazo;
        double taxa;
    };
    const Caso casos[] = {
        {"nivel1_zero_nivel2_cinco", "R07", "Z1", 0, 0, 5},
        {"primeira_linha_zero", "R08", "Z9", 10, 0, 0},
        {"prazo_nulo_qualquer", "R06", "Z9", 0, 999, 2.5},
        {"prazo_30", "R05", "Z9", 0, 30, 7.5},
        {"prazo_60", "R05", "Z9", 0, 60, 7.5},
        {"prazo_61", "R05", "Z9", 0, 61, 0},
        {"prazo_29", "R05", "Z9", 0, 29, 0},
        {"taxa_negativa", "R04", "Z9", 0, 0, -1},
        {"textos_vazios", "R03", "Z9", 0, 0, 1.25},
    };
    // Representative, group, line and brand are fixed at 00001, G7, L7 and M7, so only the region,
    // the product, the discount and the term vary between cases.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_DOUBLE_EQ(
            dm->BuscaComissaoGrupoERP("00001", c.reg, c.prod, "G7", "L7", "M7", c.desconto, c.prazo), c.taxa);
    }
}

// ComissaoItemPedidoERP returns each item's rate and adds the item to the running totals. Traced
// for the last case: PD at 95 of 100 is a 5% discount, so it falls in the 0–5 window and gets 9.
// At 94.99 the discount is 5.01, which gets 1. The value is then 95 + 94.99 = 189.99 and the
// commission 8.55 + 0.9499 = 9.4999.
TEST_P(Comissao, TaxasDosItensEMediaDoPedido)
{
    regra("*", "R10", "PA", "-", "-", "-", 0, 100, Value(0), Value(0), 10);
    regra("*", "R10", "PB", "-", "-", "-", 0, 100, Value(0), Value(0), 2);
    regra("*", "R10", "PN", "-", "-", "-", 0, 100, Value(0), Value(0), -2);
    // Two PD rows split the discount at 5 and 5.01, so the item's own discount picks the rate.
    regra("*", "R10", "PD", "-", "-", "-", 0, 5, Value(0), Value(0), 9);
    regra("*", "R10", "PD", "-", "-", "-", 5.01, 100, Value(0), Value(0), 1);

    struct Item {
        const char* produto;
        double qtde;
        double preco;
        double precoOri;
        double taxa; // PERC_COMISSAO expected
    };
    // In the sem_regra_usa_com2 case, PC has no rule, so it takes COM2 = 3: 2 × 50 × 3% = 3, plus
    // PA's 100 × 10% = 10, gives 13. A negative rule rate or a negative COM2 becomes 0; the
    // negative rule rate does not fall back to COM2.
    struct Caso {
        const char* nome;
        std::vector<Item> itens;
        double com2;     // the order's COM2 when the items are computed
        double valor;    // expected value total
        double comissao; // expected commission total
    };
    const std::vector<Caso> casos = {
        {"dois_itens_media_4", {{"PA", 1, 100, 100, 10}, {"PB", 3, 100, 100, 2}}, 0, 400, 16},
        {"sem_regra_usa_com2", {{"PC", 2, 50, 0, 3}, {"PA", 1, 100, 0, 10}}, 3, 200, 13},
        {"sem_regra_sem_com2", {{"PC", 2, 50, 0, 0}, {"PA", 1, 100, 0, 10}}, 0, 200, 10},
        {"taxa_negativa_vira_zero", {{"PN", 1, 100, 0, 0}, {"PA", 1, 100, 0, 10}}, 3, 200, 10},
        {"com2_negativo_vira_zero", {{"PC", 1, 100, 0, 0}}, -1, 100, 0},
        {"desconto_do_item_escolhe_faixa",
         {{"PD", 1, 95, 100, 9}, {"PD", 1, 94.99, 100, 1}},
         0,
         189.99,
         9.4999},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Fresh totals for each case, so sums never carry over from one order to the next.
        vz::TDMConfig::TTotaisComissao totais;
        for (const Item& i : c.itens) {
            SCOPED_TRACE(i.produto);
            EXPECT_DOUBLE_EQ(dm->ComissaoItemPedidoERP("00001", "R10", i.produto, "G9", "L9", "M9", i.qtde,
                                                       i.preco, i.precoOri, 0, c.com2, totais),
                             i.taxa);
        }
        EXPECT_NEAR(totais.vValor, c.valor, 1e-9);
        // The commission is compared within 1e-4, against totals such as 9.4999 that come from
        // fractional prices times rates.
        EXPECT_NEAR(totais.vComissao, c.comissao, 1e-4);
    }
}

// ComissoesPedidoERP takes the price region's two rates. A region rate of 0 leaves the client's
// rate in its place. Region 001 (5 / 0) turns 2 / 1.5 into 5 / 1.5, and region 003 (0 / 0) keeps 2
// / 1.5.
TEST_P(Comissao, TaxasDoPedidoPelaRegiao)
{
    struct Caso {
        const char* regiao;
        double cli1;
        double cli2;
        double com1;
        double com2;
    };
    // Region 001: 5 / 0; 003: 0 / 0 (the client's rates then).
    const Caso casos[] = {{"001", 2, 1.5, 5, 1.5}, {"003", 2, 1.5, 2, 1.5}, {"002", 0, 0, 4.5, 0}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.regiao);
        // -9 on input proves that both outputs are written.
        double com1 = -9, com2 = -9;
        dm->ComissoesPedidoERP(c.regiao, c.cli1, c.cli2, com1, com2);
        EXPECT_DOUBLE_EQ(com1, c.com1);
        EXPECT_DOUBLE_EQ(com2, c.com2);
    }
    // A region row inserted with only code and description: the client's 2.5 and 0.5 come back.
    vztest::run(erp(), "INSERT INTO REGIAO_001 (REGIAO, DESCRICAO) VALUES ('R99', 'Sem taxas')");
    double com1 = 0, com2 = 0;
    dm->ComissoesPedidoERP("R99", 2.5, 0.5, com1, com2);
    EXPECT_DOUBLE_EQ(com1, 2.5);
    EXPECT_DOUBLE_EQ(com2, 0.5);

    // A region code missing from REGIAO must throw vz::EDatabaseError, and the message must quote
    // the code. Reaching ADD_FAILURE means nothing was thrown.
    try {
        dm->ComissoesPedidoERP("777", 1, 1, com1, com2);
        ADD_FAILURE() << "a price table without region must stop the transfer";
    } catch (const vz::EDatabaseError& e) {
        EXPECT_TRUE(e.message().contains("\"777\"")) << e.message().toStdString();
    }
}

// GravaComissoesPedCOM writes one PED_COM row for the order's representative with the order's
// rates. It adds one row for each other CLI_COM representative of the client that has a nonzero
// rate. Client 00007's 00005 row (0 / 0) is left out. Client 00012's own representative gets a
// single row with the order's rates. A COM1 of 4.33333333 comes back as 4.3333 in the row text.
TEST_P(Comissao, LinhasPedCom)
{
    struct Caso {
        const char* nome;
        const char* numero;
        const char* cliente;
        const char* rep;
        double com1;
        double com2;
        QStringList linhas;
    };
    // CLI_COM of _001: 00007 -> 00001 (2/0) and 00005 (0/0); 00012 -> 00005 (its own
    // representative); 00001 -> 00002 (1.5/0.5).
    const Caso casos[] = {
        {"outro_representante_e_um_zerado", "T90001", "00007", "00003", 3.6, 0, {"00001|2|0", "00003|3.6|0"}},
        {"cli_com_do_proprio_representante", "T90002", "00012", "00005", 3.5, 0.5, {"00005|3.5|0.5"}},
        {"cliente_sem_cli_com", "T90003", "00002", "00001", 4.33333333, 0, {"00001|4.3333|0"}},
        {"cliente_00001", "T90004", "00001", "00001", 5, 0, {"00001|5|0", "00002|1.5|0.5"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The boolean argument stays false throughout these cases.
        EXPECT_TRUE(dm->GravaComissoesPedCOM(false, c.numero, c.cliente, c.rep, c.com1, c.com2));
        EXPECT_EQ(linhas(erp(),
                         "SELECT CODREP, COM1, COM2 FROM PED_COM_001 WHERE NUMERO = :N ORDER BY CODREP",
                         {{"N", Value(c.numero)}}),
                  c.linhas);
    }
    // Inside a send batch (a client's CLI_COM rows read once), each case for two more orders: the
    // same rows; the order's own representative is part of what was read.
    dm->IniciaCacheEnvio();
    for (const Caso& c : casos)
        for (const char* numero : {"T8", "T7"}) {
            // "T90001" becomes "T80001" and "T70001": mid(2) keeps the digits after "T9".
            const QString n = numero + QString(c.numero).mid(2);
            SCOPED_TRACE(QString("lote " + n).toStdString());
            EXPECT_TRUE(dm->GravaComissoesPedCOM(false, n, c.cliente, c.rep, c.com1, c.com2));
            EXPECT_EQ(linhas(erp(),
                             "SELECT CODREP, COM1, COM2 FROM PED_COM_001 WHERE NUMERO = :N ORDER BY CODREP",
                             {{"N", Value(n)}}),
                      c.linhas);
        }
    // The order's representative 00001 is also in client 00007's CLI_COM (2 / 0). Only one row is
    // written, and it carries the order's 1 / 0.
    EXPECT_TRUE(dm->GravaComissoesPedCOM(false, "T80005", "00007", "00001", 1, 0));
    EXPECT_EQ(linhas(erp(), "SELECT CODREP, COM1, COM2 FROM PED_COM_001 WHERE NUMERO = 'T80005'"),
              QStringList{"00001|1|0"});
    dm->EncerraCacheEnvio();
    double c1 = -1, c2 = -1;
    // BuscaComissaoCLICOM fills both rates when a CLI_COM row exists. For 00099 there is none, and
    // the -1 values stay untouched.
    dm->BuscaComissaoCLICOM("00007", "00001", c1, c2);
    EXPECT_DOUBLE_EQ(c1, 2);
    EXPECT_DOUBLE_EQ(c2, 0);
    c1 = -1;
    c2 = -1;
    dm->BuscaComissaoCLICOM("00007", "00099", c1, c2);
    EXPECT_DOUBLE_EQ(c1, -1);
    EXPECT_DOUBLE_EQ(c2, -1);
}

// The rules work on the ERP connection they are given, without a send batch: a service of its own
// on a second connection reads the rules as the module's does and writes its PED_COM rows there,
// in that connection's unit of work.
TEST_P(Comissao, ServicoNaConexaoQueRecebe)
{
    // A second connection to the same ERP database; the rules service works on it instead of on
    // the module's connection.
    vz::TVZDatabase outra;
    vztest::configure(outra, vztest::erpFixture(GetParam()).params);
    outra.setConnected(true);
    {
        // A null cache pointer means the service runs outside any send batch.
        vz::TDMConfig::TCacheEnvio* const semLote = nullptr;
        vz::TRegrasComissao regras(*dm, outra, semLote);
        // The same rule lookup must give the module's result.
        EXPECT_DOUBLE_EQ(regras.BuscaComissaoGrupoERP("00001", "001", "1001", "001", "00001", "0001", 0, 30),
                         dm->BuscaComissaoGrupoERP("00001", "001", "1001", "001", "00001", "0001", 0, 30));
        EXPECT_TRUE(regras.GravaComissoesPedCOM("T90010", "00007", "00003", 3.6, 0));
        EXPECT_EQ(
            linhas(outra,
                   "SELECT CODREP, COM1, COM2 FROM PED_COM_001 WHERE NUMERO = 'T90010' ORDER BY CODREP"),
            (QStringList{"00001|2|0", "00003|3.6|0"}));
        // The module's connection sees no rows for T90010, since they exist only in outra's
        // uncommitted unit of work.
        EXPECT_EQ(vztest::scalar(erp(), "SELECT COUNT(*) FROM PED_COM_001 WHERE NUMERO = 'T90010'").toInt(),
                  0);
    }
    // Roll back before disconnecting so the PED_COM rows never stay in the shared database.
    if (outra.inTransaction()) outra.rollbackRetaining();
    outra.setConnected(false);
}

// Codes come from the representatives' database and typed text: a quote in them is data.
TEST_P(Comissao, ValoresNuncaMudamOComando)
{
    // A quote-bearing suffix appended to codes. Each lookup must treat it as part of the code, so
    // no rule and no receivable match and the results are 0 or false.
    const QString injetado = "' OR '1'='1";
    EXPECT_DOUBLE_EQ(
        dm->BuscaComissaoGrupoERP("00099" + injetado, "009", "9999", "005", "00009", "0001", 0, 30), 0.0);
    EXPECT_DOUBLE_EQ(
        dm->BuscaComissaoGrupoERP("00001", "009" + injetado, "9999", "005", "00009", "0001", 0, 30), 0.0);
    EXPECT_DOUBLE_EQ(dm->ValorEmAbertoERP("00001" + injetado), 0.0);
    EXPECT_DOUBLE_EQ(dm->ValorPedidosERP("00001" + injetado), 0.0);
    EXPECT_FALSE(dm->DuplicatasAtrasoERP("00004" + injetado));

    // Every rule on: an unknown client has no receivable (rule 3) and never bought (rule 5).
    for (int cod : {30, 40, 50}) parametro("VEN", cod, "S");
    parametro("VEN", 240, "30");
    QString motivo;
    // The client code "0'1" exists nowhere, so the call blocks with reason "0003".
    EXPECT_TRUE(dm->BloqueioPedidoFinanceiroERP("1", "0'1", 0, motivo));
    EXPECT_EQ(motivo, "0003");

    // The quotes are stored literally in NUMERO and CODREP. Client "Y'2" has no CLI_COM, so only
    // the order's representative row appears.
    EXPECT_TRUE(dm->GravaComissoesPedCOM(false, "X'1", "Y'2", "Z'3", 1, 2));
    EXPECT_EQ(
        linhas(erp(), "SELECT CODREP, COM1, COM2 FROM PED_COM_001 WHERE NUMERO = :N", {{"N", Value("X'1")}}),
        QStringList{"Z'3|1|2"});
    double c1 = 7, c2 = 7;
    // The quoted client matches no CLI_COM row, so c1 keeps its 7.
    dm->BuscaComissaoCLICOM("00007' OR '1'='1", "00001", c1, c2);
    EXPECT_DOUBLE_EQ(c1, 7);
}

// The rows written stay in the caller's unit of work: nothing here commits.
TEST_P(Comissao, NadaEhConfirmado)
{
    // Parameters, PED_COM rows and every read run in the test's open unit of work.
    const vztest::SharedDatabase& base = vztest::erpFixture(GetParam());
    for (int cod : {30, 40, 50}) parametro("VEN", cod, "S");
    parametro("VEN", 240, "30");
    EXPECT_TRUE(dm->GravaComissoesPedCOM(false, "T90009", "00007", "00003", 3, 0));
    QString motivo;
    dm->BloqueioPedidoFinanceiroERP("T90009", "00002", 10, motivo);
    dm->ValorEmAbertoERP("00001");
    dm->ValorPedidosERP("00001");
    dm->BuscaComissaoGrupoERP("00001", "001", "1001", "001", "00001", "0001", 0, 30);
    // Two rows on this connection: 00001 from client 00007's CLI_COM and the order's 00003.
    EXPECT_EQ(vztest::scalar(erp(), "SELECT COUNT(*) FROM PED_COM_001 WHERE NUMERO = 'T90009'").toInt(), 2);

    vz::TVZDatabase outra;
    vztest::configure(outra, base.params);
    outra.setConnected(true);
    // A fresh connection sees neither the PED_COM rows nor the parameter change. VEN 240 still
    // reads "120" there although parametro set "30", so none of the calls above committed.
    EXPECT_EQ(vztest::scalar(outra, "SELECT COUNT(*) FROM PED_COM_001 WHERE NUMERO = 'T90009'").toInt(), 0);
    EXPECT_EQ(
        vztest::scalar(outra,
                       "SELECT VALOR FROM EMP_PARAM WHERE TIPO = 'VEN' AND CODIGO = 240 AND EMPRESA = '001'")
            .toString(),
        "120");
    outra.setConnected(false);

    // desfaz rolls the unit of work back, and the rows are gone on the module's connection too.
    desfaz();
    EXPECT_EQ(vztest::scalar(erp(), "SELECT COUNT(*) FROM PED_COM_001 WHERE NUMERO = 'T90009'").toInt(), 0);
}

// Instantiates each TEST_P of Comissao under the prefix Servidores, once for each server
// parameter.
VZ_INSTANTIATE_SERVERS(Servidores, Comissao);
