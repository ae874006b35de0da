// Stock balance of a configuration's item variants on every server's ERP (rows of their own added
// to the process's ERP copy), the material and view-mode lists, the sold-out, blocked and
// delivery-date reads, and the texts of the statements that write those rows.
#include "support/configuracao/ConfiguracaoSupport.h"

#include <set>

using namespace configuracao;
using vz::TDMConfig;
using vz::Value;

namespace {

// ERP rows of this suite, products of collection 'ES1' (E015: 'ES2'), priced in region 001.
// Locations: 001 priority 1, 002 priority 7, 003 priority 3, 004 priority 5; terms: 0001 active,
// 0005 inactive.
const char* const kSemente[] = {
    // E001: 5 + 3 in counting locations, PEDIDO3 2 and -4, order items 6, production order 4
    // under an inactive term, one proportion-order row.
    "INSERT INTO PA_ITEN_001 (CODIGO, COR, TAM, DEPOSITO, QUANTIDADE, ATIVO) VALUES ('E001', '001', 'P', "
    "'001', 5, 'S')",
    "INSERT INTO PA_ITEN_001 (CODIGO, COR, TAM, DEPOSITO, QUANTIDADE, ATIVO) VALUES ('E001', '001', 'P', "
    "'002', 3, 'S')",
    "INSERT INTO PEDIDO3_001 (NUMERO, CODIGO, COR, TAM, QTDE) VALUES ('E00031', 'E001', '001', 'P', 2)",
    "INSERT INTO PEDIDO3_001 (NUMERO, CODIGO, COR, TAM, QTDE) VALUES ('E00032', 'E001', '001', 'P', -4)",
    "INSERT INTO PED_ITEN_001 (NUMERO, ORDEM, CODIGO, COR, TAM, QTDE) VALUES ('E00001', 1, 'E001', '001', "
    "'P', 6)",
    "INSERT INTO OF1_001 (NUMERO, CODIGO, PERIODO) VALUES ('E00101', 'E001', '0005')",
    "INSERT INTO OF_ITEN_001 (NUMERO, COR, TAM, QTDE) VALUES ('E00101', '001', 'P', 4)",
    "INSERT INTO PRODUTO_ORDEM_001 (CODIGO, COR, TAM, TIPO, ORDEM, ATIVO) VALUES ('E001', '001', 'P', 'V', "
    "1, 'S')",
    // E002: the same without proportion-order rows.
    "INSERT INTO PA_ITEN_001 (CODIGO, COR, TAM, DEPOSITO, QUANTIDADE, ATIVO) VALUES ('E002', '001', 'P', "
    "'001', 5, 'S')",
    "INSERT INTO PA_ITEN_001 (CODIGO, COR, TAM, DEPOSITO, QUANTIDADE, ATIVO) VALUES ('E002', '001', 'P', "
    "'002', 3, 'S')",
    "INSERT INTO PEDIDO3_001 (NUMERO, CODIGO, COR, TAM, QTDE) VALUES ('E00031', 'E002', '001', 'P', 2)",
    "INSERT INTO PEDIDO3_001 (NUMERO, CODIGO, COR, TAM, QTDE) VALUES ('E00032', 'E002', '001', 'P', -4)",
    "INSERT INTO PED_ITEN_001 (NUMERO, ORDEM, CODIGO, COR, TAM, QTDE) VALUES ('E00001', 2, 'E002', '001', "
    "'P', 6)",
    "INSERT INTO OF1_001 (NUMERO, CODIGO, PERIODO) VALUES ('E00102', 'E002', '0005')",
    "INSERT INTO OF_ITEN_001 (NUMERO, COR, TAM, QTDE) VALUES ('E00102', '001', 'P', 4)",
    // E003: the same with two enabled proportion-order rows for the code and colour (sizes P and M).
    "INSERT INTO PA_ITEN_001 (CODIGO, COR, TAM, DEPOSITO, QUANTIDADE, ATIVO) VALUES ('E003', '001', 'P', "
    "'001', 5, 'S')",
    "INSERT INTO PA_ITEN_001 (CODIGO, COR, TAM, DEPOSITO, QUANTIDADE, ATIVO) VALUES ('E003', '001', 'P', "
    "'002', 3, 'S')",
    "INSERT INTO PEDIDO3_001 (NUMERO, CODIGO, COR, TAM, QTDE) VALUES ('E00031', 'E003', '001', 'P', 2)",
    "INSERT INTO PEDIDO3_001 (NUMERO, CODIGO, COR, TAM, QTDE) VALUES ('E00032', 'E003', '001', 'P', -4)",
    "INSERT INTO PED_ITEN_001 (NUMERO, ORDEM, CODIGO, COR, TAM, QTDE) VALUES ('E00001', 3, 'E003', '001', "
    "'P', 6)",
    "INSERT INTO OF1_001 (NUMERO, CODIGO, PERIODO) VALUES ('E00103', 'E003', '0005')",
    "INSERT INTO OF_ITEN_001 (NUMERO, COR, TAM, QTDE) VALUES ('E00103', '001', 'P', 4)",
    "INSERT INTO PRODUTO_ORDEM_001 (CODIGO, COR, TAM, TIPO, ORDEM, ATIVO) VALUES ('E003', '001', 'P', 'V', "
    "1, 'S')",
    "INSERT INTO PRODUTO_ORDEM_001 (CODIGO, COR, TAM, TIPO, ORDEM, ATIVO) VALUES ('E003', '001', 'M', 'V', "
    "2, 'S')",
    // E004: stock only in locations that do not count, with order quantities.
    "INSERT INTO PA_ITEN_001 (CODIGO, COR, TAM, DEPOSITO, QUANTIDADE, ATIVO) VALUES ('E004', '001', 'P', "
    "'003', 5, 'S')",
    "INSERT INTO PA_ITEN_001 (CODIGO, COR, TAM, DEPOSITO, QUANTIDADE, ATIVO) VALUES ('E004', '001', 'P', "
    "'004', 5, 'S')",
    "INSERT INTO PEDIDO3_001 (NUMERO, CODIGO, COR, TAM, QTDE) VALUES ('E00031', 'E004', '001', 'P', 10)",
    // E005: stock in a location the ERP does not know.
    "INSERT INTO PA_ITEN_001 (CODIGO, COR, TAM, DEPOSITO, QUANTIDADE, ATIVO) VALUES ('E005', '001', 'P', "
    "'999', 5, 'S')",
    // E006: production order under an active term; negative rows are left out.
    "INSERT INTO PA_ITEN_001 (CODIGO, COR, TAM, DEPOSITO, QUANTIDADE, ATIVO) VALUES ('E006', '001', 'P', "
    "'001', 10, 'S')",
    "INSERT INTO OF1_001 (NUMERO, CODIGO, PERIODO) VALUES ('E00106', 'E006', '0001')",
    "INSERT INTO OF_ITEN_001 (NUMERO, COR, TAM, QTDE) VALUES ('E00106', '001', 'P', 7)",
    "INSERT INTO OF1_001 (NUMERO, CODIGO, PERIODO) VALUES ('E00116', 'E006', '0001')",
    "INSERT INTO OF_ITEN_001 (NUMERO, COR, TAM, QTDE) VALUES ('E00116', '001', 'P', -3)",
    "INSERT INTO PED_ITEN_001 (NUMERO, ORDEM, CODIGO, COR, TAM, QTDE) VALUES ('E00001', 6, 'E006', '001', "
    "'P', -2)",
    // E007: sizes G, P, M (size order P, M, G), a size and a colour the ERP does not list.
    "INSERT INTO PA_ITEN_001 (CODIGO, COR, TAM, DEPOSITO, QUANTIDADE, ATIVO) VALUES ('E007', '001', 'G', "
    "'001', 3, 'S')",
    "INSERT INTO PA_ITEN_001 (CODIGO, COR, TAM, DEPOSITO, QUANTIDADE, ATIVO) VALUES ('E007', '001', 'P', "
    "'001', 1, 'S')",
    "INSERT INTO PA_ITEN_001 (CODIGO, COR, TAM, DEPOSITO, QUANTIDADE, ATIVO) VALUES ('E007', '001', 'M', "
    "'002', 2, 'S')",
    "INSERT INTO PA_ITEN_001 (CODIGO, COR, TAM, DEPOSITO, QUANTIDADE, ATIVO) VALUES ('E007', '001', 'XGG', "
    "'001', 9, 'S')",
    "INSERT INTO PA_ITEN_001 (CODIGO, COR, TAM, DEPOSITO, QUANTIDADE, ATIVO) VALUES ('E007', '098', 'P', "
    "'001', 9, 'S')",
    // E008: inactive product; E009: priced in another region only; E010: priced as a material.
    "INSERT INTO PA_ITEN_001 (CODIGO, COR, TAM, DEPOSITO, QUANTIDADE, ATIVO) VALUES ('E008', '001', 'P', "
    "'001', 5, 'S')",
    "INSERT INTO PA_ITEN_001 (CODIGO, COR, TAM, DEPOSITO, QUANTIDADE, ATIVO) VALUES ('E009', '001', 'P', "
    "'001', 5, 'S')",
    "INSERT INTO PA_ITEN_001 (CODIGO, COR, TAM, DEPOSITO, QUANTIDADE, ATIVO) VALUES ('E010', '001', 'P', "
    "'001', 5, 'S')",
    // E011: inactive item without proportion order; E012: inactive item enabled there; E013:
    // active item disabled there; E014: active item with an empty flag there.
    "INSERT INTO PA_ITEN_001 (CODIGO, COR, TAM, DEPOSITO, QUANTIDADE, ATIVO) VALUES ('E011', '001', 'P', "
    "'001', 5, 'N')",
    "INSERT INTO PA_ITEN_001 (CODIGO, COR, TAM, DEPOSITO, QUANTIDADE, ATIVO) VALUES ('E012', '001', 'P', "
    "'001', 6, 'N')",
    "INSERT INTO PRODUTO_ORDEM_001 (CODIGO, COR, TAM, TIPO, ORDEM, ATIVO) VALUES ('E012', '001', 'P', 'V', "
    "1, 'S')",
    "INSERT INTO PA_ITEN_001 (CODIGO, COR, TAM, DEPOSITO, QUANTIDADE, ATIVO) VALUES ('E013', '001', 'P', "
    "'001', 5, 'S')",
    "INSERT INTO PRODUTO_ORDEM_001 (CODIGO, COR, TAM, TIPO, ORDEM, ATIVO) VALUES ('E013', '001', 'P', 'V', "
    "1, 'N')",
    "INSERT INTO PA_ITEN_001 (CODIGO, COR, TAM, DEPOSITO, QUANTIDADE, ATIVO) VALUES ('E014', '001', 'P', "
    "'001', 8, NULL)",
    "INSERT INTO PRODUTO_ORDEM_001 (CODIGO, COR, TAM, TIPO, ORDEM, ATIVO) VALUES ('E014', '001', 'P', 'V', "
    "1, '')",
    // E015: another collection.
    "INSERT INTO PA_ITEN_001 (CODIGO, COR, TAM, DEPOSITO, QUANTIDADE, ATIVO) VALUES ('E015', '001', 'P', "
    "'001', 5, 'S')",
    // E016: sizes P, M, G and GG, each 5 + 3 in counting locations and 4 in order items, with one
    // proportion-order row per size as the ERP keeps them.
    "INSERT INTO PA_ITEN_001 (CODIGO, COR, TAM, DEPOSITO, QUANTIDADE, ATIVO) VALUES ('E016', '001', 'P', "
    "'001', 5, 'S')",
    "INSERT INTO PA_ITEN_001 (CODIGO, COR, TAM, DEPOSITO, QUANTIDADE, ATIVO) VALUES ('E016', '001', 'P', "
    "'002', 3, 'S')",
    "INSERT INTO PED_ITEN_001 (NUMERO, ORDEM, CODIGO, COR, TAM, QTDE) VALUES ('E00016', 1, 'E016', '001', "
    "'P', 4)",
    "INSERT INTO PRODUTO_ORDEM_001 (CODIGO, COR, TAM, TIPO, ORDEM, ATIVO) VALUES ('E016', '001', 'P', 'V', "
    "1, 'S')",
    "INSERT INTO PA_ITEN_001 (CODIGO, COR, TAM, DEPOSITO, QUANTIDADE, ATIVO) VALUES ('E016', '001', 'M', "
    "'001', 5, 'S')",
    "INSERT INTO PA_ITEN_001 (CODIGO, COR, TAM, DEPOSITO, QUANTIDADE, ATIVO) VALUES ('E016', '001', 'M', "
    "'002', 3, 'S')",
    "INSERT INTO PED_ITEN_001 (NUMERO, ORDEM, CODIGO, COR, TAM, QTDE) VALUES ('E00016', 2, 'E016', '001', "
    "'M', 4)",
    "INSERT INTO PRODUTO_ORDEM_001 (CODIGO, COR, TAM, TIPO, ORDEM, ATIVO) VALUES ('E016', '001', 'M', 'V', "
    "2, 'S')",
    "INSERT INTO PA_ITEN_001 (CODIGO, COR, TAM, DEPOSITO, QUANTIDADE, ATIVO) VALUES ('E016', '001', 'G', "
    "'001', 5, 'S')",
    "INSERT INTO PA_ITEN_001 (CODIGO, COR, TAM, DEPOSITO, QUANTIDADE, ATIVO) VALUES ('E016', '001', 'G', "
    "'002', 3, 'S')",
    "INSERT INTO PED_ITEN_001 (NUMERO, ORDEM, CODIGO, COR, TAM, QTDE) VALUES ('E00016', 3, 'E016', '001', "
    "'G', 4)",
    "INSERT INTO PRODUTO_ORDEM_001 (CODIGO, COR, TAM, TIPO, ORDEM, ATIVO) VALUES ('E016', '001', 'G', 'V', "
    "3, 'S')",
    "INSERT INTO PA_ITEN_001 (CODIGO, COR, TAM, DEPOSITO, QUANTIDADE, ATIVO) VALUES ('E016', '001', 'GG', "
    "'001', 5, 'S')",
    "INSERT INTO PA_ITEN_001 (CODIGO, COR, TAM, DEPOSITO, QUANTIDADE, ATIVO) VALUES ('E016', '001', 'GG', "
    "'002', 3, 'S')",
    "INSERT INTO PED_ITEN_001 (NUMERO, ORDEM, CODIGO, COR, TAM, QTDE) VALUES ('E00016', 4, 'E016', '001', "
    "'GG', 4)",
    "INSERT INTO PRODUTO_ORDEM_001 (CODIGO, COR, TAM, TIPO, ORDEM, ATIVO) VALUES ('E016', '001', 'GG', 'V', "
    "4, 'S')",
};

// Adds sixteen products, E001 to E016, with their prices, and then the kSemente rows, to the ERP
// copy reached through erp; every product gets brand 0001 and price 10.
void semeia(vz::TVZDatabase& erp, Server s)
{
    // The ERP copy is shared by the whole process, so each server is seeded once; set insert
    // reports false in second when the server is already present, and the function then returns
    // without inserting again.
    static std::set<Server> feitos;
    if (!feitos.insert(s).second) return;
    for (int i = 1; i <= 16; ++i) {
        // The number is padded to three digits with zeros, e.g. i = 7 gives E007 and i = 16 gives
        // E016.
        const QString codigo = QStringLiteral("E%1").arg(i, 3, 10, QLatin1Char('0'));
        // Product 15 is the only one in collection ES2, and product 8 is the only one marked
        // inactive.
        exec(erp,
             "INSERT INTO PRODUTO_001 (CODIGO, DESCRICAO, COLECAO, ATIVO, MARCA) VALUES (:C, :D, :K, :A, "
             "'0001')",
             {{"C", Value(codigo)},
              {"D", Value(QStringLiteral("Produto ") + codigo)},
              {"K", Value(i == 15 ? QStringLiteral("ES2") : QStringLiteral("ES1"))},
              {"A", Value(i == 8 ? QStringLiteral("N") : QStringLiteral("S"))}});
        // Product 9 is priced only in region 002 and product 10 only as type M; all others are
        // priced as type P in region 001.
        exec(erp,
             "INSERT INTO TABPRECO_001 (CODIGO, REGIAO, TIPO, FAIXA_PRECO, PRECO_00) VALUES (:C, :R, :T, "
             "'NORM', 10)",
             {{"C", Value(codigo)},
              {"R", Value(i == 9 ? QStringLiteral("002") : QStringLiteral("001"))},
              {"T", Value(i == 10 ? QStringLiteral("M") : QStringLiteral("P"))}});
    }
    // The stock, order and proportion-order rows come after the products and prices they refer to.
    for (const char* sql : kSemente) exec(erp, QString::fromLatin1(sql));
}

// Fixture for the balance tests: the ERP candidate setup followed by this suite's own rows.
class Estoque : public CandidatosERP {
public:
    void SetUp() override
    {
        CandidatosERP::SetUp();
        // When the base setup fails or skips, dm cannot be relied on, so seeding is left out.
        if (HasFatalFailure() || IsSkipped()) return;
        semeia(dm->VZDtERP, GetParam());
    }
};

// Field names as Firebird gives them (PostgreSQL folds unquoted names to lower case).
QStringList maiusculas(QStringList l)
{
    // Each name is upper-cased in place on the copy taken by value, so one expected list serves
    // both servers.
    for (QString& n : l) n = n.toUpper();
    return l;
}

// Keeps the pipe-joined rows whose first field is exactly codigo; the appended '|' stops a code
// from matching as the prefix of a longer one.
QStringList doProduto(const QStringList& linhas, const QString& codigo)
{
    QStringList out;
    for (const QString& l : linhas)
        if (l.startsWith(codigo + u'|')) out << l;
    return out;
}

} // namespace

TEST_P(Estoque, BalanceOfEachVariant)
{
    // Both collections and region 001 are saved, so every seeded product other than E009 and E010
    // passes the collection, region and price-type filters.
    abre({.colecoes = {"ES1", "ES2"}, .regioes = {"001"}});
    dm->SelectVZQProdutosEsgotar();
    // Outside view mode, the list is read from the ERP database.
    EXPECT_EQ(dm->VZQProdutos.Database(), &dm->VZDtERP);
    EXPECT_EQ(
        maiusculas(dm->VZQProdutos.fieldNames()),
        (QStringList{"CODIGO", "DESCRICAO", "COR_COD", "COR_DESC", "TAM", "SALDO", "MARCA", "DESC_MARCA"}));
    // Each row is reduced to code, colour, size and balance, joined with '|'.
    const QStringList lista = rows(dm->VZQProdutos, {"CODIGO", "COR_COD", "TAM", "SALDO"});

    struct Caso {
        const char* oQue;
        const char* codigo;
        QStringList esperado;
    };
    // Traces: E001 counts 5 + 3 from locations 001 and 002, adds PEDIDO3's 2 but not its -4,
    // ignores the order under inactive term 0005, and subtracts order items of 6, giving 4; E006
    // gives 10 + 7 from the active-term order, with the -3 and -2 rows left out, giving 17; E016
    // gives 5 + 3 - 4 = 4 for each of its four sizes.
    const Caso casos[] = {
        {"8 + 2 + 0 - 6 (negative PEDIDO3 and inactive term left out)", "E001", {"E001|001|P|4"}},
        {"no proportion-order row", "E002", {"E002|001|P|4"}},
        {"two proportion-order rows count the stock once", "E003", {"E003|001|P|4"}},
        {"stock only in locations of other priorities", "E004", {}},
        {"stock in an unknown location", "E005", {}},
        {"active term added, negative rows left out", "E006", {"E006|001|P|17"}},
        {"size order, unknown size and colour left out",
         "E007",
         {"E007|001|P|1", "E007|001|M|2", "E007|001|G|3"}},
        {"inactive product", "E008", {}},
        {"priced in another region only", "E009", {}},
        {"priced as a material only", "E010", {}},
        {"inactive item without proportion order", "E011", {}},
        {"inactive item enabled in the proportion order", "E012", {"E012|001|P|6"}},
        {"active item disabled in the proportion order", "E013", {}},
        {"active item with an empty proportion-order flag", "E014", {"E014|001|P|8"}},
        {"product of another collection of the configuration", "E015", {"E015|001|P|5"}},
        {"one proportion-order row per size: each size's stock once",
         "E016",
         {"E016|001|P|4", "E016|001|M|4", "E016|001|G|4", "E016|001|GG|4"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.oQue);
        // SCOPED_TRACE names the case, so a failure shows which rule broke.
        EXPECT_EQ(doProduto(lista, QLatin1String(c.codigo)), c.esperado);
    }
    // Code, colour and size order for the whole list.
    QStringList ordem;
    // The cases are written in code order with each product's rows in colour and size order, so
    // concatenating their expectations gives the order of the whole list; any row from a product
    // not listed here also fails this check.
    for (const Caso& c : casos) ordem << c.esperado;
    EXPECT_EQ(lista, ordem);

    // Colour description and brand description come from rows outside this suite's seed, so only
    // the first row's descriptive columns are compared.
    dm->VZQProdutos.first();
    EXPECT_EQ(
        rows(dm->VZQProdutos, {"CODIGO", "DESCRICAO", "COR_COD", "COR_DESC", "TAM", "MARCA", "DESC_MARCA"})
            .first(),
        "E001|Produto E001|001|Branco|P|0001|Serra Gaúcha");
}

TEST_P(Estoque, OnlyTheConfigurationsCollectionsAndRegions)
{
    // E015 is the only ES2 product and it is priced only in region 001, while E009, the only
    // product priced in 002, is in ES1, so nothing passes both filters.
    abre({.colecoes = {"ES2"}, .regioes = {"002"}});
    dm->SelectVZQProdutosEsgotar();
    EXPECT_TRUE(rows(dm->VZQProdutos, {"CODIGO"}).isEmpty());
    // No collection and no region saved: the lists match nothing.
    abre({});
    // With no collection and no region saved, the query still runs but returns no row.
    dm->SelectVZQProdutosEsgotar();
    EXPECT_TRUE(dm->VZQProdutos.isEmpty());
}

TEST_P(Estoque, MaterialsListCodeAndColour)
{
    // Type M selects materials, whose list drops the size and balance columns and carries empty
    // brand fields, as the expected rows show.
    abre({.tipo = "M", .colecoes = {"0101", "0102"}, .regioes = {"001"}});
    dm->SelectVZQProdutosEsgotar();
    EXPECT_EQ(maiusculas(dm->VZQProdutos.fieldNames()),
              (QStringList{"CODIGO", "DESCRICAO", "COR_COD", "COR_DESC", "MARCA", "DESC_MARCA"}));
    EXPECT_EQ(rows(dm->VZQProdutos, {"CODIGO", "COR_COD", "MARCA", "DESC_MARCA"}),
              (QStringList{"M0001|001||", "M0001|002||", "M0001|003||", "M0002|001||", "M0002|007||",
                           "M0003|002||", "M0003|003||", "M0003|004||", "M0004|001||", "M0004|002||",
                           "M0004|005||", "M0005|012||"}));
    dm->VZQProdutos.first();
    EXPECT_EQ(rows(dm->VZQProdutos, {"CODIGO", "DESCRICAO", "COR_DESC"}).first(),
              "M0001|Linha de Costura Poliéster 120 – Cone 5.000 m|Branco");
}

TEST_P(Estoque, ViewModeListsTheReleasedGridWithoutBalance)
{
    // The configuration is saved in the configuration database; its code keys the released rows
    // written below.
    const int codigo = gravaConfig(dm->VZDtConfig, {.colecoes = {"ES1"}, .regioes = {"001"}});
    // The description and brand differ from the ERP's so the test can tell which database
    // answered.
    exec(dm->VZDtConfig,
         "INSERT INTO PRODUTO (PROD_CONF, PROD_CODI, PROD_DESC, PROD_MARCA, PROD_DESCMARCA) "
         "VALUES (:C, 'E001', 'Como liberado', '0009', 'Marca antiga')",
         {{"C", Value(codigo)}});
    // The variants are inserted out of order; the expected list comes back by colour and then with
    // M before P, unlike the ERP size order.
    for (const char* v : {"'E001', '002', 'M'", "'E001', '001', 'P'", "'E001', '001', 'M'"})
        exec(dm->VZDtConfig,
             QStringLiteral("INSERT INTO PA_ITEN (PAIT_CONFIG, PAIT_CODI, PAIT_COR, PAIT_TAM, PAIT_DSCOR) "
                            "VALUES (:C, %1, 'Cor liberada')")
                 .arg(QLatin1String(v)),
             {{"C", Value(codigo)}});
    // The configuration must be selected first so view mode reads the rows saved under its code.
    ASSERT_TRUE(dm->SelectVZQCadConfig(codigo));
    // View mode switches the list to the configuration database, where there is no balance, so
    // SALDO reads as null.
    dm->setOpcaoSel(vz::coVisualiza);
    dm->SelectVZQProdutosEsgotar();
    EXPECT_EQ(dm->VZQProdutos.Database(), &dm->VZDtConfig);
    EXPECT_EQ(rows(dm->VZQProdutos,
                   {"CODIGO", "DESCRICAO", "COR_COD", "COR_DESC", "TAM", "SALDO", "MARCA", "DESC_MARCA"}),
              (QStringList{"E001|Como liberado|001|Cor liberada|M|<null>|0009|Marca antiga",
                           "E001|Como liberado|001|Cor liberada|P|<null>|0009|Marca antiga",
                           "E001|Como liberado|002|Cor liberada|M|<null>|0009|Marca antiga"}));
    // Leaving view mode puts the list back on the ERP.
    dm->setOpcaoSel(vz::coAltera);
    dm->SelectVZQProdutosEsgotar();
    EXPECT_EQ(dm->VZQProdutos.Database(), &dm->VZDtERP);
    EXPECT_EQ(rows(dm->VZQProdutos, {"CODIGO", "SALDO"}).first(), "E001|4");
}

// Runs the Estoque tests once for each server.
VZ_INSTANTIATE_SERVERS(Servidores, Estoque);

// ---- the configuration's rows and the statements that write them -----------------------------------------

TEST(EstoqueTextos, StatementTexts)
{
    // Each case pairs a static statement builder with the operation character it is given and the
    // exact text it must return.
    struct Caso {
        QString (*metodo)(QChar);
        char operacao;
        const char* texto;
    };
    // Texts are compared character for character, double and trailing spaces included; in these
    // cases only an upper-case 'D' gives a DELETE, while 'X' and a lower-case 'd' both give the
    // INSERT text. ENTREGA_PROD statements key only on configuration and code, with no colour or
    // size.
    const Caso casos[] = {
        {TDMConfig::InsertDeleteItensEsgotados, 'D',
         "DELETE FROM CONFIG_ITENS_ESGOTADOS WHERE  CIE_CONFIG = :CONFIG AND CIE_CODI = :CODIGO AND  "
         "CIE_COR = :COR AND CIE_TAM = :TAM "},
        {TDMConfig::InsertDeleteItensEsgotados, 'I',
         "INSERT INTO CONFIG_ITENS_ESGOTADOS ( CIE_CONFIG, CIE_CODI, CIE_COR, CIE_TAM ) VALUES ( "
         ":CONFIG, :CODIGO, :COR, :TAM ) "},
        {TDMConfig::InsertDeleteItensBloqEst, 'D',
         "DELETE FROM CONFIG_ITENS_BLOQ_EST WHERE  CIB_CONFIG = :CONFIG AND CIB_CODI = :CODIGO AND  "
         "CIB_COR = :COR AND CIB_TAM = :TAM "},
        {TDMConfig::InsertDeleteItensBloqEst, 'I',
         "INSERT INTO CONFIG_ITENS_BLOQ_EST ( CIB_CONFIG, CIB_CODI, CIB_COR, CIB_TAM ) VALUES ( "
         ":CONFIG, :CODIGO, :COR, :TAM ) "},
        {TDMConfig::InsertDeleteEntregaProd, 'D',
         "DELETE FROM ENTREGA_PROD   WHERE ENPR_CONFIG = :CONFIG AND ENPR_CODIGO = :CODIGO  "},
        {TDMConfig::InsertDeleteEntregaProd, 'I',
         "INSERT INTO ENTREGA_PROD ( ENPR_CONFIG, ENPR_CODIGO, ENPR_DATA ) VALUES ( :CONFIG, :CODIGO, :DATA "
         ") "},
        {TDMConfig::InsertDeleteEntregaProd, 'X',
         "INSERT INTO ENTREGA_PROD ( ENPR_CONFIG, ENPR_CODIGO, ENPR_DATA ) VALUES ( :CONFIG, :CODIGO, :DATA "
         ") "},
        {TDMConfig::InsertDeleteItensEsgotados, 'd',
         "INSERT INTO CONFIG_ITENS_ESGOTADOS ( CIE_CONFIG, CIE_CODI, CIE_COR, CIE_TAM ) VALUES ( "
         ":CONFIG, :CODIGO, :COR, :TAM ) "},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.operacao);
        // The trace shows the operation character, because the builder alone does not tell the
        // cases apart.
        EXPECT_EQ(c.metodo(QChar::fromLatin1(c.operacao)), QString::fromLatin1(c.texto));
    }
}

TEST_F(ConfiguracaoTest, MarksWrittenAndReadBack)
{
    // A configuration with no saved collections or regions, used only as the owner of the rows
    // written below.
    const int codigo = gravaConfig(dm->VZDtConfig, {});
    // The selections return false while the configuration has no sold-out or blocked rows.
    EXPECT_FALSE(dm->SelectVZQCfgItensEsgotados(codigo));
    EXPECT_FALSE(dm->SelectVZQCfgItensBloqEst(codigo));
    // The delivery selection returns nothing to check, so the query is inspected instead: it is
    // opened even when it finds no rows.
    dm->SelectVZQEntregaProd(codigo);
    EXPECT_TRUE(dm->VZQEntregaProd.active());
    EXPECT_TRUE(dm->VZQEntregaProd.isEmpty());

    // Executed as the step does: one statement with bound values, then a commit.
    const auto executa = [&](const QString& texto, const QString& item, const QString& cor,
                             const QString& tam, const QDate& data = {}) {
        vz::TVZQuery q;
        q.setDatabase(&dm->VZDtConfig);
        q.sql().add(texto);
        q.paramByName(QStringLiteral("CONFIG")).setAsInteger(codigo);
        q.paramByName(QStringLiteral("CODIGO")).setAsString(item);
        // Only the sold-out and blocked statements have colour and size parameters, so they are
        // bound only when the text names them.
        if (texto.contains(QLatin1String(":COR"))) {
            q.paramByName(QStringLiteral("COR")).setAsString(cor);
            q.paramByName(QStringLiteral("TAM")).setAsString(tam);
        }
        // Only the delivery insert has a date parameter; other calls pass the default-constructed
        // date, which goes unused.
        if (texto.contains(QLatin1String(":DATA"))) q.paramByName(QStringLiteral("DATA")).setAsDate(data);
        q.ExecSQL();
        // Each statement is committed with CommitRetaining before the next runs, so each later
        // select sees every earlier write.
        dm->VZTransactionConfig.CommitRetaining();
    };
    executa(TDMConfig::InsertDeleteItensEsgotados('I'), "1001", "001", "P");
    executa(TDMConfig::InsertDeleteItensEsgotados('I'), "1001", "002", "M");
    // A code containing an apostrophe is bound as a parameter and must read back unchanged.
    executa(TDMConfig::InsertDeleteItensBloqEst('I'), "O'Neil", "001", "G");
    // Colour and size are passed empty because the delivery statement has no parameters for them.
    executa(TDMConfig::InsertDeleteEntregaProd('I'), "1001", "", "", QDate(2027, 3, 15));
    executa(TDMConfig::InsertDeleteEntregaProd('I'), "1002", "", "", QDate(2027, 4, 1));

    ASSERT_TRUE(dm->SelectVZQCfgItensEsgotados(codigo));
    // Two colour and size variants of the same item are kept as two rows.
    EXPECT_EQ(rows(dm->VZQCfgItensEsgotados, {"CIE_CONFIG", "CIE_CODI", "CIE_COR", "CIE_TAM"}).size(), 2);
    ASSERT_TRUE(dm->SelectVZQCfgItensBloqEst(codigo));
    EXPECT_EQ(rows(dm->VZQCfgItensBloqEst, {"CIB_CONFIG", "CIB_CODI", "CIB_COR", "CIB_TAM"}),
              QStringList{QStringLiteral("%1|O'Neil|001|G").arg(codigo)});

    // Deleting one of the two sold-out variants must leave the other.
    executa(TDMConfig::InsertDeleteItensEsgotados('D'), "1001", "001", "P");
    executa(TDMConfig::InsertDeleteItensBloqEst('D'), "O'Neil", "001", "G");
    // The delivery delete keys only on configuration and code, so it removes item 1002's row and
    // leaves item 1001's.
    executa(TDMConfig::InsertDeleteEntregaProd('D'), "1002", "", "");
    ASSERT_TRUE(dm->SelectVZQCfgItensEsgotados(codigo));
    EXPECT_EQ(rows(dm->VZQCfgItensEsgotados, {"CIE_CODI", "CIE_COR", "CIE_TAM"}), QStringList{"1001|002|M"});
    // With its only row deleted, the blocked selection reports false again.
    EXPECT_FALSE(dm->SelectVZQCfgItensBloqEst(codigo));
    dm->SelectVZQEntregaProd(codigo);
    // The date column is rendered day first in the joined row.
    EXPECT_EQ(rows(dm->VZQEntregaProd, {"ENPR_CONFIG", "ENPR_CODIGO", "ENPR_DATA"}),
              QStringList{QStringLiteral("%1|1001|15/03/2027").arg(codigo)});
    // Another configuration's rows are not read.
    EXPECT_FALSE(dm->SelectVZQCfgItensEsgotados(gravaConfig(dm->VZDtConfig, {})));
}
