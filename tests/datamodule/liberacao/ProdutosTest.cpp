// Release of products, item grids and item order on the ERP fixture of every server.
#include "LiberacaoSupport.h"

#include "dbaccess/SqlLog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <mutex>
#include <set>
#include <thread>

namespace liberacao {
namespace {

using vz::Value;

// The helpers read PRODUTO, PA_ITEN and PRODUTO_ORDEM of the configuration in conf as "a|b|c"
// rows, and write the marks and delivery dates that a release reads. conf has to be set through
// abre first: codes from gravaConfig start at 9001, so the default 0 selects no rows.
class Produtos : public LiberacaoTest {
public:
    int conf = 0;
    QStringList produtos()
    {
        return rows(
            cfg(),
            "SELECT PROD_CODI, PROD_DESC, PROD_UNID, PROD_PESO, PROD_COLECAO, PROD_LINHA, PROD_DESCLINHA, "
            "PROD_DT_ENTREGA, PROD_MARCA, PROD_DESCMARCA, PROD_GRUPO, PROD_DESCGRUPO FROM PRODUTO "
            "WHERE PROD_CONF = :C ORDER BY PROD_CODI",
            {{"C", Value(conf)}});
    }
    // filtro is pasted into the SQL text rather than bound, so callers pass literal conditions.
    // Sorting by PAIT_POS_TAM before PAIT_TAM lists sizes in their grid position, not
    // alphabetically.
    QStringList itens(const char* filtro = "1=1")
    {
        return rows(
            cfg(),
            QStringLiteral(
                "SELECT PAIT_CODI, PAIT_COR, PAIT_TAM, PAIT_DSCOR, PAIT_IDESGOTADO, PAIT_BLOQUEIA_EST, "
                "PAIT_FAIXA_TAM, PAIT_POS_TAM, PAIT_GRUPO_COR FROM PA_ITEN WHERE PAIT_CONFIG = :C AND ") +
                QString::fromLatin1(filtro) +
                QStringLiteral(" ORDER BY PAIT_CODI, PAIT_COR, PAIT_POS_TAM, PAIT_TAM"),
            {{"C", Value(conf)}});
    }
    QStringList ordem()
    {
        return rows(cfg(),
                    "SELECT COD_PAITEM, COR, TAM, ORDEM FROM PRODUTO_ORDEM WHERE COD_CONFIG = :C "
                    "ORDER BY COD_PAITEM, COR, ORDEM",
                    {{"C", Value(conf)}});
    }
    // Builds the table and column names from both arguments. For example,
    // ("CONFIG_ITENS_BLOQ_EST", "CIB") gives INSERT INTO CONFIG_ITENS_BLOQ_EST (CIB_CONFIG,
    // CIB_CODI, CIB_COR, CIB_TAM). %2 is repeated four times, so every column takes the prefix.
    void marca(const char* tabela, const char* prefixo, const char* codigo, const char* cor, const char* tam)
    {
        exec(cfg(),
             QStringLiteral("INSERT INTO %1 (%2_CONFIG, %2_CODI, %2_COR, %2_TAM) VALUES (:C, :P, :R, :T)")
                 .arg(QLatin1String(tabela), QLatin1String(prefixo)),
             {{"C", Value(conf)}, {"P", Value(codigo)}, {"R", Value(cor)}, {"T", Value(tam)}});
    }
    // One delivery date per product of this configuration; the release copies it into
    // PROD_DT_ENTREGA, which is otherwise null.
    void entrega(const char* codigo, QDate data)
    {
        exec(cfg(), "INSERT INTO ENTREGA_PROD (ENPR_CONFIG, ENPR_CODIGO, ENPR_DATA) VALUES (:C, :P, :D)",
             {{"C", Value(conf)}, {"P", Value(codigo)}, {"D", Value(data)}});
    }
};

// The expected product rows of collections 0001 to 0003, in the column order of produtos(), sorted
// by code. Only 1001 carries a delivery date (the one written by entrega); the others show <null>.
const QStringList kProdutos{
    "1001|Camiseta Básica Algodão Pima|PC|0.18|0001|00002|Malharia|15/03/2026|0001|Serra "
    "Gaúcha|001|Camisetas e Regatas",
    "1002|Camiseta Gola V Estampa Praia|PC|0.17|0001|00002|Malharia|<null>|0001|Serra Gaúcha|001|Camisetas e "
    "Regatas",
    "1003|Vestido Midi Linho Açafrão|PC|0.35|0001|00001|Camisaria e Vestidos|<null>|0001|Serra "
    "Gaúcha|003|Vestidos e Saídas",
    "1004|Bermuda Jeans Masculina|PC|0.45|0001|00003|Jeanswear|<null>|0003|Urbano Jeans|002|Calças e "
    "Bermudas",
    "1005|Conjunto Infantil Praia|PC|0.2|0001|00004|Infantil|<null>|0002|Pequenos Passos|001|Camisetas e "
    "Regatas",
    "2001|Blusão de Moletom Flanelado|PC|0.6|0002|00002|Malharia|<null>|0001|Serra Gaúcha|004|Blusões, "
    "Jaquetas e Moletons",
    "2002|Calça Jeans Skinny Feminina|PC|0.55|0002|00003|Jeanswear|<null>|0003|Urbano Jeans|002|Calças e "
    "Bermudas",
    "2003|Camisa Social Xadrez Flanela|PC|0.3|0002|00001|Camisaria e Vestidos|<null>|0001|Serra "
    "Gaúcha|005|Camisas",
    "2004|Jaqueta Corta-Vento Infantil|PC|0.4|0002|00004|Infantil|<null>|0002|Pequenos Passos|004|Blusões, "
    "Jaquetas e Moletons",
    "3001|Saída de Praia Crochê|PC|0.25|0003|00001|Camisaria e Vestidos|<null>|0001|Serra "
    "Gaúcha|003|Vestidos e Saídas",
};

TEST_P(Produtos, ProductConfigurationCopiesProductsItemsAndOrder)
{
    // Both switches on: the size band fills PAIT_FAIXA_TAM and the colour group fills
    // PAIT_GRUPO_COR (see SizeBandAndColourGroupFollowTheCompanySwitches); otherwise both columns
    // get UU.
    dm->sParamVEN180 = "S";
    dm->sParamVEN190 = "S";
    conf = abre({.colecoes = {"0001", "0002", "0003"}, .regioes = {"001"}});
    entrega("1001", QDate(2026, 3, 15));
    // 1001/001/M is marked both sold out and stock-blocked, and 1001/002/M only blocked. The
    // expected item rows show S|S and N|S for these two, and N|N for unmarked items.
    marca("CONFIG_ITENS_ESGOTADOS", "CIE", "1001", "001", "M");
    marca("CONFIG_ITENS_BLOQ_EST", "CIB", "1001", "001", "M");
    marca("CONFIG_ITENS_BLOQ_EST", "CIB", "1001", "002", "M");
    ProgressoGravado barra;
    ASSERT_TRUE(dm->GravaCfgProdutos(&barra)) << ui.messages.join(" / ").toStdString();
    // The bar's maximum and final position equal the number of copied products, the ten rows of
    // kProdutos.
    EXPECT_EQ(barra.maximo, 10);
    EXPECT_EQ(barra.posicao, 10);
    ASSERT_TRUE(dm->GravaCfgPAITEN(&barra)) << ui.messages.join(" / ").toStdString();
    // 96 is the item total: the per-product counts below add up to 16+12+8+5+8+3+12+10+12+8+2 =
    // 96.
    EXPECT_EQ(barra.maximo, 96);
    ASSERT_TRUE(dm->GravaCfgOrdemProdutos(&barra)) << ui.messages.join(" / ").toStdString();
    // The same sink serves all three steps, so the captions pile up in call order, one per step.
    EXPECT_EQ(barra.legendas,
              (QStringList{"Gravando os Produtos", "Gravando os Dados Adicionais dos Produtos",
                           "Gravando a Ordem de Proporções de Produtos"}));
    EXPECT_TRUE(ui.messages.isEmpty());

    // 1006 (every item inactive), 2005 (inactive) and 3002 (no price) stay out; only 1001 has a
    // delivery date.
    EXPECT_EQ(produtos(), kProdutos);
    // Items per product: 1001 with its null-ATIVO colour 007, 1003 with its inactive colour 010
    // enabled in the proportion order, 1004 without colour 009 (disabled there), and the items of
    // 1006 enabled in the proportion order although the product itself is not copied.
    EXPECT_EQ(rows(cfg(), "SELECT PAIT_CODI, COUNT(*) FROM PA_ITEN WHERE PAIT_CONFIG = :C GROUP BY PAIT_CODI",
                   {{"C", Value(conf)}}),
              (QStringList{"1001|16", "1002|12", "1003|8", "1004|5", "1005|8", "1006|3", "2001|12", "2002|10",
                           "2003|12", "2004|8", "3001|2"}));
    // Limiting sizes to M, EXG and 40 shows both bands: M is NORM at position 2, while 1002's EXG
    // is ESP at position 5.
    EXPECT_EQ(itens("PAIT_CODI IN ('1001', '1002', '1003', '1006') AND PAIT_TAM IN ('M', 'EXG', '40')"),
              (QStringList{
                  "1001|001|M|Branco|S|S|NORM|2|01",
                  "1001|002|M|Preto|N|S|NORM|2|01",
                  "1001|003|M|Azul Marinho|N|N|NORM|2|02",
                  "1001|007|M|Cinza Mescla|N|N|NORM|2|01",
                  "1002|001|M|Branco|N|N|NORM|2|01",
                  "1002|001|EXG|Branco|N|N|ESP|5|01",
                  "1002|005|M|Verde Água|N|N|NORM|2|02",
                  "1002|005|EXG|Verde Água|N|N|ESP|5|02",
                  "1002|099|M|Estampa Praia|N|N|NORM|2|03",
                  "1002|099|EXG|Estampa Praia|N|N|ESP|5|03",
                  "1003|006|40|Amarelo Canário|N|N|NORM|3|03",
                  "1003|010|40|Estampado Floral|N|N|NORM|3|03",
                  "1006|002|M|Preto|N|N|NORM|2|01",
              }));
    // Every proportion-order row of type V, whatever the configuration's products.
    EXPECT_EQ(scalar(cfg(), "SELECT COUNT(*) FROM PRODUTO_ORDEM WHERE COD_CONFIG = :C", {{"C", Value(conf)}})
                  .toInt(),
              scalar(erp(), "SELECT COUNT(*) FROM PRODUTO_ORDEM_001 WHERE TIPO = 'V'").toInt());
    // Only 1004 has proportion-order rows of size 40, including colour 009, which is missing from
    // its PA_ITEN rows.
    EXPECT_EQ(rows(cfg(),
                   "SELECT COD_PAITEM, COR, TAM, ORDEM FROM PRODUTO_ORDEM WHERE COD_CONFIG = :C "
                   "AND COD_PAITEM IN ('1002', '1004') AND TAM = '40' ORDER BY COD_PAITEM, COR",
                   {{"C", Value(conf)}}),
              (QStringList{"1004|003|40|2", "1004|009|40|2"}));

    // A second release rewrites the rows: the new marks count, nothing doubles.
    exec(cfg(), "DELETE FROM CONFIG_ITENS_ESGOTADOS WHERE CIE_CONFIG = :C", {{"C", Value(conf)}});
    // The sold-out mark moves from 1001 to 1006/002/M; after the second run, only that item should
    // read S.
    marca("CONFIG_ITENS_ESGOTADOS", "CIE", "1006", "002", "M");
    // The null sink is accepted: the steps run without a progress bar.
    ASSERT_TRUE(dm->GravaCfgProdutos(nullptr));
    ASSERT_TRUE(dm->GravaCfgPAITEN(nullptr));
    ASSERT_TRUE(dm->GravaCfgOrdemProdutos(nullptr));
    EXPECT_EQ(produtos(), kProdutos);
    // Still 96 items: the second run replaced the configuration's rows instead of adding to them.
    EXPECT_EQ(
        scalar(cfg(), "SELECT COUNT(*) FROM PA_ITEN WHERE PAIT_CONFIG = :C", {{"C", Value(conf)}}).toInt(),
        96);
    EXPECT_EQ(itens("PAIT_IDESGOTADO = 'S'"), QStringList{"1006|002|M|Preto|S|N|NORM|2|01"});
}

// Rows of the ERP price table that the ERP connection of `dm` has read so far, from the engine's
// monitoring tables, seen by a connection of its own.
qint64 leiturasDePrecos(vz::TDMConfig& dm, const vztest::ConnectionParams& base)
{
    // CURRENT_CONNECTION of the module's ERP connection is the attachment id that MON$ATTACHMENTS
    // is filtered on.
    const Value conexao = scalar(dm.VZDtERP, "SELECT CURRENT_CONNECTION FROM RDB$DATABASE");
    // A fresh connection for each call. Firebird keeps a monitoring snapshot fixed for the length
    // of a transaction, so a new connection gives current counters.
    vz::TVZDatabase monitor;
    vztest::configure(monitor, base);
    monitor.setConnected(true);
    // Adds up the indexed and sequential record reads of TABPRECO_001 for that attachment.
    // COALESCE gives 0 when no statistics row exists yet.
    return scalar(monitor,
                  "SELECT COALESCE(SUM(R.MON$RECORD_IDX_READS + R.MON$RECORD_SEQ_READS), 0) "
                  "FROM MON$ATTACHMENTS A JOIN MON$TABLE_STATS T ON T.MON$STAT_ID = A.MON$STAT_ID "
                  "JOIN MON$RECORD_STATS R ON R.MON$STAT_ID = T.MON$RECORD_STAT_ID "
                  "WHERE A.MON$ATTACHMENT_ID = :A AND T.MON$TABLE_NAME = 'TABPRECO_001'",
                  {{"A", conexao}})
        .toInt64();
}

// The item statement asks for a product's price rows once per product, not once per joined item
// row (which kept a large release still for seconds before its first row).
TEST_P(Produtos, ItemStatementReadsThePriceTableOncePerProduct)
{
    // The MON$ tables exist only on Firebird.
    if (GetParam() == Server::Postgres) GTEST_SKIP() << "monitoring tables of Firebird";
    conf = abre({.colecoes = {"0001", "0002", "0003"}, .regioes = {"001"}});
    const qint64 precos = scalar(erp(), "SELECT COUNT(*) FROM TABPRECO_001").toInt64();
    // Reading the counters before and after isolates the reads of the single statement run between
    // the two calls.
    const qint64 antes = leiturasDePrecos(*dm, vztest::erpFixture(GetParam()).params);
    // The release's item statement, on a service of its own beside the module's.
    const int itens = vz::TLiberacaoProdutos(*dm).SelectVZPAITENS();
    const qint64 lidas = leiturasDePrecos(*dm, vztest::erpFixture(GetParam()).params) - antes;
    // The statement returns one row per item, the same 96 that the release copies.
    EXPECT_EQ(itens, 96);
    EXPECT_GT(lidas, 0);
    // At most one read per price row, in other words a single pass over TABPRECO_001. Reading it
    // once per joined item row would multiply the reads well past precos.
    EXPECT_LE(lidas, precos);
}

// The ERP statements of a release run on a thread of their own while the caller's thread pulses
// the bar (no call of the bar from elsewhere), and the counted progress comes back afterwards.
TEST_P(Produtos, BarPulsesOnTheCallersThreadWhileTheStatementsRun)
{
    conf = abre({.colecoes = {"0001", "0002", "0003"}, .regioes = {"001"}});
    std::set<std::thread::id> threadsDoItem;
    std::mutex m;
    // The recorder sees every statement from every thread, so it keeps only those that mention
    // FAIXA_ITEN, the item statement. The mutex guards the set against concurrent calls.
    vz::sql::setStatementRecorder(
        [&](const vz::sql::Connection&, const QString& sql, const std::vector<Value>&, bool) {
            if (!sql.contains(QStringLiteral("FAIXA_ITEN"))) return;
            const std::lock_guard<std::mutex> trava(m);
            threadsDoItem.insert(std::this_thread::get_id());
        });
    ProgressoGravado barra;
    const bool ok = dm->GravaCfgPAITEN(&barra);
    // The recorder is removed before any assertion, so it cannot run after the locals it captures
    // are gone.
    vz::sql::setStatementRecorder(nullptr);
    ASSERT_TRUE(ok) << ui.messages.join(" / ").toStdString();
    EXPECT_GT(barra.pulsos, 0);
    // Every call to the bar came from the thread that built barra, which is this test's thread.
    EXPECT_FALSE(barra.outraThread);
    EXPECT_EQ(barra.maximo, 96);
    EXPECT_EQ(barra.posicao, 96);
    // Exactly one thread ran the item statements, and it was not the test's thread.
    ASSERT_EQ(threadsDoItem.size(), 1u);
    EXPECT_NE(*threadsDoItem.begin(), std::this_thread::get_id());
    EXPECT_EQ(itens().size(), 96);
}

// The commit of a whole release, which can take a second, pulses the bar as well.
TEST_P(Produtos, CommitOfTheWholeReleasePulsesTheBar)
{
    conf = abre({.colecoes = {"0001", "0002", "0003"}, .regioes = {"001"}});
    ProgressoGravado barra;
    int pulsosAntes = -1;
    // The step inside runs without a sink, so pulsosAntes records the pulses seen before the unit
    // commits. It is 0, and any pulse counted after that comes from the commit.
    EXPECT_TRUE(dm->ExecutaUnidadeConfig(
        [&] {
            const bool ok = dm->GravaCfgProdutos(nullptr);
            pulsosAntes = barra.pulsos;
            return ok;
        },
        &barra));
    EXPECT_EQ(pulsosAntes, 0);
    EXPECT_GT(barra.pulsos, 0);
    EXPECT_FALSE(barra.outraThread);
    EXPECT_EQ(produtos().size(), kProdutos.size());
}

TEST_P(Produtos, SizeBandAndColourGroupFollowTheCompanySwitches)
{
    // One collection keeps the three checked items in view while the switches change.
    conf = abre({.colecoes = {"0001"}, .regioes = {"001"}});
    struct Caso {
        const char* ven180;
        const char* ven190;
        QStringList esperado;
    };
    // From the expected rows: a VEN180 of "S" fills the band from the ERP (ESP or NORM), and a
    // VEN190 of "S" fills the colour group (01 or 03); otherwise the column gets UU. Lower-case
    // "s" and an empty value count as off.
    const Caso casos[] = {
        {"S", "N", {"1001|001|GG|ESP|UU", "1002|001|EXG|ESP|UU", "1002|099|G|NORM|UU"}},
        {"N", "S", {"1001|001|GG|UU|01", "1002|001|EXG|UU|01", "1002|099|G|UU|03"}},
        {"N", "N", {"1001|001|GG|UU|UU", "1002|001|EXG|UU|UU", "1002|099|G|UU|UU"}},
        {"s", "", {"1001|001|GG|UU|UU", "1002|001|EXG|UU|UU", "1002|099|G|UU|UU"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.ven180) + "/" + c.ven190);
        dm->sParamVEN180 = QString::fromLatin1(c.ven180);
        dm->sParamVEN190 = QString::fromLatin1(c.ven190);
        // Each case rewrites the same configuration's items, so its rows replace those of the case
        // before.
        ASSERT_TRUE(dm->GravaCfgPAITEN(nullptr)) << ui.messages.join(" / ").toStdString();
        EXPECT_EQ(
            rows(cfg(),
                 "SELECT PAIT_CODI, PAIT_COR, PAIT_TAM, PAIT_FAIXA_TAM, PAIT_GRUPO_COR FROM PA_ITEN "
                 "WHERE PAIT_CONFIG = :C AND ((PAIT_CODI = '1001' AND PAIT_COR = '001' AND PAIT_TAM = 'GG') "
                 "OR (PAIT_CODI = '1002' AND PAIT_COR = '001' AND PAIT_TAM = 'EXG') "
                 "OR (PAIT_CODI = '1002' AND PAIT_COR = '099' AND PAIT_TAM = 'G')) ORDER BY 1, 2",
                 {{"C", Value(conf)}}),
            c.esperado);
    }
}

// A size missing from TABTAM and a colour missing from CADCOR (rows of this test, in a collection
// of their own): the item is copied with the blank size band, colour description and group.
TEST_P(Produtos, ASizeOrColourTheERPDoesNotListGivesTheBlankBandAndGroup)
{
    // The ERP rows outlive the test, so this static set inserts them only once per server in the
    // process; a repeated insert would double them.
    static std::set<Server> semeados;
    if (semeados.insert(GetParam()).second) {
        // Product L001 has its own collection LX1 and band L01 (positions 1 U and 2 XGG). Its two
        // items are size XGG, absent from TABTAM, and colour 098, absent from CADCOR.
        for (const char* sql : {
                 "INSERT INTO PRODUTO_001 (CODIGO, DESCRICAO, COLECAO, ATIVO, MARCA, FAIXA) VALUES ('L001', "
                 "'Produto L001', 'LX1', 'S', '0001', 'L01')",
                 "INSERT INTO TABPRECO_001 (CODIGO, REGIAO, TIPO, FAIXA_PRECO, PRECO_00) VALUES ('L001', "
                 "'001', "
                 "'P', 'NORM', 10)",
                 "INSERT INTO FAIXA_ITEN_001 (FAIXA, POSICAO, TAMANHO) VALUES ('L01', 1, 'U')",
                 "INSERT INTO FAIXA_ITEN_001 (FAIXA, POSICAO, TAMANHO) VALUES ('L01', 2, 'XGG')",
                 "INSERT INTO PA_ITEN_001 (CODIGO, COR, TAM, DEPOSITO, QUANTIDADE, ATIVO) VALUES ('L001', "
                 "'001', 'XGG', '001', 5, 'S')",
                 "INSERT INTO PA_ITEN_001 (CODIGO, COR, TAM, DEPOSITO, QUANTIDADE, ATIVO) VALUES ('L001', "
                 "'098', 'U', '001', 5, 'S')",
             })
            exec(erp(), QString::fromLatin1(sql));
    }
    dm->sParamVEN180 = "S";
    dm->sParamVEN190 = "S";
    conf = abre({.colecoes = {"LX1"}, .regioes = {"001"}});
    ASSERT_TRUE(dm->GravaCfgPAITEN(nullptr)) << ui.messages.join(" / ").toStdString();
    // The size missing from TABTAM gets band UU but keeps position 2; the missing colour gets an
    // empty description and group UU.
    EXPECT_EQ(itens(), (QStringList{
                           "L001|001|XGG|Branco|N|N|UU|2|01", // size missing from TABTAM
                           "L001|098|U||N|N|NORM|1|UU",       // colour missing from CADCOR
                       }));
}

// On the demo ERP every variant the release copies is one the sold-out step lists: their sizes are
// in TABTAM, their colours in CADCOR, and each has stock in a location that counts.
TEST_P(Produtos, TheSoldOutStepListsEveryVariantTheReleaseCopies)
{
    dm->sParamVEN180 = "S";
    dm->sParamVEN190 = "S";
    conf = abre({.colecoes = {"0001", "0002", "0003"}, .regioes = {"001"}});
    ASSERT_TRUE(dm->GravaCfgPAITEN(nullptr)) << ui.messages.join(" / ").toStdString();
    QStringList copiados;
    // section(0, 2) keeps code|colour|size, the fields that the sold-out query also lists.
    for (const QString& l : itens()) copiados << l.section(u'|', 0, 2);
    copiados.sort();
    dm->SelectVZQProdutosEsgotar();
    QStringList listados;
    vz::TVZQuery& q = dm->VZQProdutos;
    // Fields are trimmed to match the trimmed text of rows(), so padded CHAR values still compare
    // equal.
    for (q.first(); !q.eof(); q.next())
        listados << q.fieldByName(QStringLiteral("CODIGO"))->asString().trimmed() + u'|' +
                        q.fieldByName(QStringLiteral("COR_COD"))->asString().trimmed() + u'|' +
                        q.fieldByName(QStringLiteral("TAM"))->asString().trimmed();
    q.close();
    listados.sort();
    EXPECT_EQ(copiados.size(), 96);
    EXPECT_EQ(listados, copiados);
}

TEST_P(Produtos, MaterialConfigurationCopiesMaterialsWithoutSizes)
{
    dm->sParamVEN180 = "S";
    dm->sParamVEN190 = "S";
    // Type M, with the collections that hold materials.
    conf = abre({.tipo = "M", .colecoes = {"0101", "0102", "0103"}, .regioes = {"001"}});
    ASSERT_TRUE(dm->GravaCfgProdutos(nullptr)) << ui.messages.join(" / ").toStdString();
    ASSERT_TRUE(dm->GravaCfgPAITEN(nullptr)) << ui.messages.join(" / ").toStdString();
    // M0006 is inactive; materials carry no line, brand or group.
    EXPECT_EQ(produtos(), (QStringList{
                              "M0001|Linha de Costura Poliéster 120 – Cone 5.000 m|CN|0.25|0101|||<null>||||",
                              "M0002|Botão de Madrepérola 14 mm|UN|0.002|0101|||<null>||||",
                              "M0003|Zíper Invisível 20 cm|UN|0.01|0101|||<null>||||",
                              "M0004|Malha Piquet Algodão 100%|KG|1|0102|||<null>||||",
                              "M0005|Tecido Linho Misto Cru|MT|0.28|0102|||<null>||||",
                          }));
    // Every colour of a released material (its item flag is not looked at), size "0" at position
    // 1, no size band even with "VEN" 180; colour groups by "VEN" 190.
    EXPECT_EQ(itens("PAIT_CODI IN ('M0003', 'M0004')"), (QStringList{
                                                            "M0003|002|0|Preto|N|N|UU|1|01",
                                                            "M0003|003|0|Azul Marinho|N|N|UU|1|02",
                                                            "M0003|004|0|Vermelho Paixão|N|N|UU|1|02",
                                                            "M0004|001|0|Branco|N|N|UU|1|01",
                                                            "M0004|002|0|Preto|N|N|UU|1|01",
                                                            "M0004|005|0|Verde Água|N|N|UU|1|02",
                                                            "M0004|008|0|Rosa Chá|N|N|UU|1|03",
                                                        }));
    // 13 material items in all across the released materials.
    EXPECT_EQ(
        scalar(cfg(), "SELECT COUNT(*) FROM PA_ITEN WHERE PAIT_CONFIG = :C", {{"C", Value(conf)}}).toInt(),
        13);
    // The single-byte code page of the representatives' application: the en dash is one byte.
    EXPECT_EQ(rows(cfg(),
                   "SELECT CHAR_LENGTH(PROD_DESC), OCTET_LENGTH(PROD_DESC) FROM PRODUTO WHERE PROD_CONF = :C "
                   "AND PROD_CODI = 'M0001'",
                   {{"C", Value(conf)}}),
              QStringList{"45|45"});
}

TEST_P(Produtos, ConfigurationWithoutCollectionsOrRegionsEmptiesItsTables)
{
    // Starts with one collection and one region, so the first run fills the tables.
    conf = abre({.colecoes = {"0001"}, .regioes = {"001"}});
    ASSERT_TRUE(dm->GravaCfgProdutos(nullptr));
    ASSERT_TRUE(dm->GravaCfgPAITEN(nullptr));
    // The first pass deletes the configuration's COLECAO rows and the second its TABPRECO rows.
    // Each string ends in the key column, so "DELETE FROM %1 = :C" reads, for example, DELETE FROM
    // COLECAO WHERE COL_CONFIG = :C.
    for (const char* tabela : {"COLECAO WHERE COL_CONFIG", "TABPRECO WHERE TABP_CONFIG"}) {
        SCOPED_TRACE(tabela);
        ASSERT_TRUE(dm->GravaCfgProdutos(nullptr));
        ASSERT_TRUE(dm->GravaCfgPAITEN(nullptr));
        EXPECT_FALSE(produtos().isEmpty());
        exec(cfg(), QStringLiteral("DELETE FROM %1 = :C").arg(QLatin1String(tabela)), {{"C", Value(conf)}});
        ProgressoGravado barra;
        ASSERT_TRUE(dm->GravaCfgProdutos(&barra));
        // With no collection or no price region there is nothing to copy, so the bar's maximum is
        // 0, and the next step leaves both tables empty.
        EXPECT_EQ(barra.maximo, 0);
        ASSERT_TRUE(dm->GravaCfgPAITEN(&barra));
        EXPECT_EQ(produtos(), QStringList{});
        EXPECT_EQ(itens(), QStringList{});
        // Puts collection 0001 back only when the configuration has none, so the second pass
        // starts with products again. In that pass COLECAO already has its row and nothing is
        // inserted.
        exec(cfg(),
             "INSERT INTO COLECAO (COL_CONFIG, COL_COLECAO, COL_DESCRICAO) SELECT :C, '0001', 'x' FROM "
             "RDB$DATABASE "
             "WHERE NOT EXISTS (SELECT 1 FROM COLECAO WHERE COL_CONFIG = :C)",
             {{"C", Value(conf)}});
    }
    EXPECT_TRUE(ui.messages.isEmpty());
}

TEST_P(Produtos, RefusedRowLeavesThePreviousRelease)
{
    dm->sParamVEN180 = "S";
    conf = abre({.colecoes = {"0001", "0002"}, .regioes = {"001"}});
    ASSERT_TRUE(dm->GravaCfgProdutos(nullptr));
    ASSERT_TRUE(dm->GravaCfgPAITEN(nullptr));
    ASSERT_TRUE(dm->GravaCfgOrdemProdutos(nullptr));
    const QStringList produtosAntes = produtos();
    const QStringList itensAntes = itens();
    const QStringList ordemAntes = ordem();
    // What the next release would change, had it gone through.
    entrega("2002", QDate(2026, 5, 1));
    marca("CONFIG_ITENS_ESGOTADOS", "CIE", "1001", "001", "P");
    dm->sParamVEN180 = "N";

    // Keys follow the triggers' concatenation; for example, conf/2003/011/G refuses that one
    // PA_ITEN row.
    const QString c = QString::number(conf);
    struct Caso {
        const char* tabela;
        QString chave;
        std::function<bool()> grava;
    };
    const Caso casos[] = {
        {"PRODUTO", c + "/2002", [&] { return dm->GravaCfgProdutos(nullptr); }},
        {"PA_ITEN", c + "/2003/011/G", [&] { return dm->GravaCfgPAITEN(nullptr); }},
        {"PRODUTO_ORDEM", c + "/2001", [&] { return dm->GravaCfgOrdemProdutos(nullptr); }},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.tabela);
        ui.messages.clear();
        recusa(QString::fromLatin1(caso.tabela), caso.chave);
        EXPECT_FALSE(caso.grava());
        // Exactly one message, carrying the text of the trigger's exception.
        ASSERT_EQ(ui.messages.size(), 1);
        EXPECT_TRUE(ui.messages[0].contains(QStringLiteral("recusada"))) << ui.messages[0].toStdString();
        // Commits whatever the configuration transaction still holds, so a row that the failed
        // step left uncommitted would now become visible.
        dm->VZTransactionConfig.CommitRetaining();
        EXPECT_EQ(produtos(), produtosAntes);
        EXPECT_EQ(itens(), itensAntes);
        EXPECT_EQ(ordem(), ordemAntes);
        // Removes this case's refusal, so the next case's step is refused only by its own row.
        exec(cfg(), "DELETE FROM TESTE_RECUSA");
    }
}

TEST_P(Produtos, DeliveryDatesMustLieWithinTheLoadPeriod)
{
    conf = abre({});
    const auto dia = [](int d) { return QDateTime(QDate(2026, 3, d), QTime(0, 0)); };
    // With no delivery dates written, any period is accepted, even one given as two invalid
    // QDateTimes.
    EXPECT_TRUE(dm->ValidaDataEntregaItensCarga(conf, dia(10), dia(20)));
    EXPECT_TRUE(dm->ValidaDataEntregaItensCarga(conf, QDateTime(), QDateTime()));
    entrega("1001", QDate(2026, 3, 10));
    entrega("1002", QDate(2026, 3, 20));
    struct Caso {
        int de;
        int ate;
        bool ok;
    };
    // The dates 10 and 20 must both lie within [de, ate], bounds included: 10..20 and 1..31 pass,
    // 11..20 leaves out day 10, 10..19 leaves out day 20, and 21..31 leaves out both.
    for (const Caso& c : {Caso{10, 20, true}, Caso{1, 31, true}, Caso{11, 20, false}, Caso{10, 19, false},
                          Caso{21, 31, false}}) {
        SCOPED_TRACE(std::to_string(c.de) + ".." + std::to_string(c.ate));
        EXPECT_EQ(dm->ValidaDataEntregaItensCarga(conf, dia(c.de), dia(c.ate)), c.ok);
    }
    // Other configurations' dates do not count.
    EXPECT_TRUE(dm->ValidaDataEntregaItensCarga(conf + 100000, dia(10), dia(10)));
}

// A company of the ERP made by the test ("_909"), whose tables hold what the release refuses: a
// line and a brand wider than the configuration's columns, a colour register without a key, and a
// proportion order whose ORDEM may be missing. One product F001, colour 001, size P.
const char* const kEmpresaRecusada[] = {
    "CREATE TABLE PRODUTO_909 (CODIGO VARCHAR(15), DESCRICAO VARCHAR(60), COLECAO VARCHAR(4), PESO "
    "NUMERIC(15,4), UNIDADE VARCHAR(3), LINHA VARCHAR(10), MARCA VARCHAR(10), GRUPO VARCHAR(3), ATIVO "
    "VARCHAR(1), FAIXA VARCHAR(3))",
    "CREATE TABLE TABLIN_909 (CODIGO VARCHAR(10), DESCRICAO VARCHAR(50))",
    "CREATE TABLE MARCA_909 (CODIGO VARCHAR(10), DESCRICAO VARCHAR(50))",
    "CREATE TABLE GRUPO_PA_909 (CODIGO VARCHAR(3), DESCRICAO VARCHAR(50))",
    "CREATE TABLE TABPRECO_909 (CODIGO VARCHAR(15), REGIAO VARCHAR(3), TIPO VARCHAR(1))",
    "CREATE TABLE PA_ITEN_909 (CODIGO VARCHAR(15), COR VARCHAR(6), TAM VARCHAR(4), ATIVO VARCHAR(1))",
    "CREATE TABLE CADCOR_909 (COR VARCHAR(6), DESCRICAO VARCHAR(40), GRUPO VARCHAR(2))",
    "CREATE TABLE PRODUTO_ORDEM_909 (CODIGO VARCHAR(15), COR VARCHAR(6), TAM VARCHAR(4), TIPO VARCHAR(1), "
    "ORDEM INTEGER, ATIVO VARCHAR(1))",
    "CREATE TABLE FAIXA_ITEN_909 (FAIXA VARCHAR(3), POSICAO INTEGER, TAMANHO VARCHAR(4))",
    "CREATE TABLE TABTAM_909 (TAM VARCHAR(4), FAIXA_PRECO VARCHAR(4))",
};
// Rows that release cleanly: the baseline run copies F001/001/P before each case alters one ERP
// value.
const char* const kLinhasRecusada[] = {
    "INSERT INTO PRODUTO_909 VALUES ('F001', 'Camiseta Recusada', 'F909', 0.2, 'PC', '00001', '0001', "
    "'001', 'S', '001')",
    "INSERT INTO TABLIN_909 VALUES ('00001', 'Malharia')",
    "INSERT INTO MARCA_909 VALUES ('0001', 'Serra Gaúcha')",
    "INSERT INTO GRUPO_PA_909 VALUES ('001', 'Camisetas')",
    "INSERT INTO TABPRECO_909 VALUES ('F001', '001', 'P')",
    "INSERT INTO PA_ITEN_909 VALUES ('F001', '001', 'P', 'S')",
    "INSERT INTO CADCOR_909 VALUES ('001', 'Branco', '01')",
    "INSERT INTO PRODUTO_ORDEM_909 VALUES ('F001', '001', 'P', 'V', 1, 'S')",
    "INSERT INTO FAIXA_ITEN_909 VALUES ('001', 1, 'P')",
    "INSERT INTO TABTAM_909 VALUES ('P', 'NORM')",
};

class ProdutosRecusados : public Produtos {
public:
    void SetUp() override
    {
        Produtos::SetUp();
        // When the base SetUp stopped or skipped, dm may be null, so nothing else is done.
        if (HasFatalFailure() || IsSkipped()) return;
        // The _909 tables are created once per server in the process; their rows are deleted and
        // inserted again for every test.
        static std::set<Server> feitos;
        if (feitos.insert(GetParam()).second)
            for (const char* sql : kEmpresaRecusada) exec(erp(), QString::fromLatin1(sql));
        limpa();
        for (const char* sql : kLinhasRecusada) exec(erp(), QString::fromUtf8(sql));
        // Points the module at the tables with the _909 suffix instead of the configuration's
        // _001.
        dm->setEmpresaPat(QStringLiteral("_909"));
    }
    void limpa()
    {
        for (const char* t : {"PRODUTO", "TABLIN", "MARCA", "GRUPO_PA", "TABPRECO", "PA_ITEN", "CADCOR",
                              "PRODUTO_ORDEM", "FAIXA_ITEN", "TABTAM"})
            exec(erp(), QStringLiteral("DELETE FROM %1_909").arg(QLatin1String(t)));
    }
};

// A row the configuration database refuses stops the release step with a message that names the
// operation, the product (colour and size) and the column, with the database's own text below;
// the step's earlier rows stay as they were.
TEST_P(ProdutosRecusados, RefusalNamesTheOperationTheRowAndTheColumn)
{
    conf = abre({.colecoes = {"F909"}, .regioes = {"001"}});
    ASSERT_TRUE(dm->GravaCfgProdutos(nullptr)) << ui.messages.join(" / ").toStdString();
    ASSERT_TRUE(dm->GravaCfgPAITEN(nullptr)) << ui.messages.join(" / ").toStdString();
    ASSERT_TRUE(dm->GravaCfgOrdemProdutos(nullptr)) << ui.messages.join(" / ").toStdString();
    const QStringList produtosAntes = produtos();
    const QStringList itensAntes = itens();
    const QStringList ordemAntes = ordem();
    // The single item that the baseline release copied; every case compares against it afterwards.
    ASSERT_EQ(itensAntes, QStringList{"F001|001|P|Branco|N|N|UU|1|UU"});

    struct Caso {
        const char* oQue;
        const char* erp;    // what the ERP holds this time
        const char* desfaz; // and how it is put back
        std::function<bool()> grava;
        QStringList linhas;     // the message's lines, in order
        const char* doServidor; // part of the database's text
    };
    // Each case changes one ERP value, runs one step and puts the value back. The message must
    // start with the listed lines, joined by newlines and followed by a blank line, and must
    // contain the server's text somewhere.
    const Caso casos[] = {
        {"line longer than its column",
         "UPDATE PRODUTO_909 SET LINHA = '000011'",
         "UPDATE PRODUTO_909 SET LINHA = '00001'",
         [&] { return dm->GravaCfgProdutos(nullptr); },
         {"Erro ao gravar os produtos da carga.", "Produto: F001",
          "Coluna: PROD_LINHA (comporta 5 caracteres; o valor \"000011\" tem 6)"},
         "string right truncation"},
        {"brand longer than its column",
         "UPDATE PRODUTO_909 SET MARCA = '00011'",
         "UPDATE PRODUTO_909 SET MARCA = '0001'",
         [&] { return dm->GravaCfgProdutos(nullptr); },
         {"Erro ao gravar os produtos da carga.", "Produto: F001",
          "Coluna: PROD_MARCA (comporta 4 caracteres; o valor \"00011\" tem 5)"},
         "string right truncation"},
        {"repeated colour",
         "INSERT INTO CADCOR_909 VALUES ('001', 'Branco Gelo', '01')",
         "DELETE FROM CADCOR_909 WHERE DESCRICAO = 'Branco Gelo'",
         [&] { return dm->GravaCfgPAITEN(nullptr); },
         {"Erro ao gravar os dados adicionais dos produtos (itens) da carga.", "Produto: F001", "Cor: 001",
          "Tamanho: P", "Colunas: PAIT_CODI, PAIT_COR, PAIT_TAM (a mesma chave vem mais de uma vez do ERP)"},
         "PRIMARY or UNIQUE KEY"},
        {"proportion-order row without ORDEM",
         "UPDATE PRODUTO_ORDEM_909 SET ORDEM = NULL",
         "UPDATE PRODUTO_ORDEM_909 SET ORDEM = 1",
         [&] { return dm->GravaCfgOrdemProdutos(nullptr); },
         {"Erro ao gravar a ordem de proporções de produtos da carga.", "Produto: F001", "Cor: 001",
          "Tamanho: P", "Coluna: ORDEM (vazia no ERP; a coluna pede um número)"},
         "não é um valor numérico válido"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.oQue);
        ui.messages.clear();
        exec(erp(), QString::fromLatin1(c.erp));
        // The ERP is put back before the assertions, so a failing ASSERT does not leave the bad
        // value for the later cases.
        EXPECT_FALSE(c.grava());
        exec(erp(), QString::fromLatin1(c.desfaz));
        ASSERT_EQ(ui.messages.size(), 1);
        const QString& m = ui.messages[0];
        EXPECT_TRUE(m.startsWith(c.linhas.join(u'\n') + QStringLiteral("\n\n"))) << m.toStdString();
        EXPECT_TRUE(m.contains(QString::fromUtf8(c.doServidor), Qt::CaseInsensitive)) << m.toStdString();
        // Nothing of the failed step reaches the database, also after a later commit.
        dm->VZTransactionConfig.CommitRetaining();
        EXPECT_EQ(produtos(), produtosAntes);
        EXPECT_EQ(itens(), itensAntes);
        EXPECT_EQ(ordem(), ordemAntes);
    }
}

// A refused row of a statement run away from the screen's thread is logged under the screen's
// name, as it would have been on that thread.
TEST_P(ProdutosRecusados, RefusalRunAwayFromTheScreenIsLoggedUnderItsName)
{
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    // The variable's value and presence are saved, so it can be restored exactly, including when
    // it was unset.
    const QByteArray antes = qgetenv("VZ_PROGRAM_DIR");
    const bool tinha = qEnvironmentVariableIsSet("VZ_PROGRAM_DIR");
    // SQL logs are written under this temporary folder, in Log/SQL, where the test reads them
    // back.
    qputenv("VZ_PROGRAM_DIR", pasta.path().toLocal8Bit());
    // As the program's hook: only the screen's thread knows its active form.
    const std::thread::id tela = std::this_thread::get_id();
    // The hook names the form only on the test's thread. A statement run on another thread is
    // still expected in the log under FmLiberacao, so the name has to be carried across from the
    // screen's thread.
    vz::dbaccess::SqlLog::setActiveFormNameHook(
        [tela] { return std::this_thread::get_id() == tela ? QStringLiteral("FmLiberacao") : QString(); });
    conf = abre({.colecoes = {"F909"}, .regioes = {"001"}});
    exec(erp(), "UPDATE PRODUTO_909 SET LINHA = '000011'");
    ProgressoGravado barra;
    const bool ok = dm->GravaCfgProdutos(&barra);
    exec(erp(), "UPDATE PRODUTO_909 SET LINHA = '00001'");
    // The hook is cleared before the checks, so a failing assertion does not leave it set.
    vz::dbaccess::SqlLog::setActiveFormNameHook({});
    QByteArray log;
    // Reads every log file in the folder, since the test does not depend on a file name.
    for (const QFileInfo& f : QDir(pasta.path() + "/Log/SQL").entryInfoList(QDir::Files)) {
        QFile arquivo(f.filePath());
        if (arquivo.open(QIODevice::ReadOnly)) log += arquivo.readAll();
    }
    // Restores the environment as it was: the old value when the variable was set, removed
    // otherwise.
    if (tinha) qputenv("VZ_PROGRAM_DIR", antes);
    else qunsetenv("VZ_PROGRAM_DIR");

    EXPECT_FALSE(ok);
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_TRUE(ui.messages[0].startsWith("Erro ao gravar os produtos da carga.\nProduto: F001\n"))
        << ui.messages[0].toStdString();
    // The refusal still reaches the bar only from the test's thread.
    EXPECT_FALSE(barra.outraThread);
    // The form name appears as a field between | separators in the logged line.
    EXPECT_TRUE(log.contains("|FmLiberacao|")) << log.constData();
    EXPECT_TRUE(log.contains("INSERT INTO PRODUTO")) << log.constData();
}

// Both fixtures run once for each server.
VZ_INSTANTIATE_SERVERS(Servidores, Produtos);
VZ_INSTANTIATE_SERVERS(Servidores, ProdutosRecusados);

} // namespace
} // namespace liberacao
