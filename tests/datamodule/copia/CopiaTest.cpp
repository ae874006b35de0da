// Configuration copy: every selection, price, quota, stock mark and delivery date of a source
// configuration reproduced under the new code (prices as they are, or rebuilt at the ERP's prices
// on every server), what is not copied, and failures that leave no half-copied configuration.
#include "support/configuracao/ConfiguracaoSupport.h"

using namespace configuracao;
using vz::TDMConfig;
using vz::Value;

namespace {

// Rows of a copy refused by the configuration base (copies get codes above 100000 from the
// generator; the tests' own configurations have lower codes).
const char* kGatilhos = R"(
CREATE EXCEPTION E_TESTE_RECUSA_COPIA 'Cópia recusada pelo teste';
SET TERM ^ ;
CREATE TRIGGER T_RECUSA_COPIA_ENTREGA FOR ENTREGA_PROD ACTIVE BEFORE INSERT POSITION 10 AS
BEGIN
  IF (NEW.ENPR_CODIGO = 'RECUSA' AND NEW.ENPR_CONFIG >= 100000) THEN EXCEPTION E_TESTE_RECUSA_COPIA;
END^
CREATE TRIGGER T_RECUSA_COPIA_PRECO FOR TABPRE_PRODUTO ACTIVE BEFORE INSERT POSITION 11 AS
BEGIN
  IF (NEW.PREC_PRODUTO = 'RECUSA' AND NEW.PREC_CONFIG >= 100000) THEN EXCEPTION E_TESTE_RECUSA_COPIA;
END^
SET TERM ; ^
COMMIT;
)";

void criaGatilhos()
{
    static bool feito = false;
    if (feito || !configBase().error.isEmpty() || !configBase().configured) return;
    feito = true;
    vztest::runScripts(configBase().params, {}, QString::fromUtf8(kGatilhos));
}

// The configuration's child tables: columns compared (the configuration column first) and order.
struct Filha {
    const char* tabela;
    const char* colunas;
    const char* ordem;
};
const Filha kFilhas[] = {
    {"CONFIG_REPRES", "CONF_CODIGO, CODREP, DTSINCRONIZACAO, HRSINCRONIZACAO", "CODREP"},
    {"COLECAO", "COL_CONFIG, COL_COLECAO, COL_DESCRICAO", "COL_COLECAO"},
    {"CONDICAO", "COND_CONF, COND_CODCOND, COND_DESCRICAO, COND_NRPAR, COND_TAXA, COND_TABELA",
     "COND_CODCOND"},
    {"TABPRECO", "TABP_CONFIG, TABP_REGIAO, TABP_DESCRICAO, TABP_VLRMINIMO", "TABP_REGIAO"},
    {"TABPRE_PRODUTO",
     "PREC_CONFIG, PREC_PRODUTO, PREC_TABELA, PREC_FAIXA_TAM, PREC_GRUPO_COR, PREC_FAIXA, PREC_QTDMINIMA, "
     "PREC_QTDMAXIMA, PREC_PRECO, PREC_PRECO_ORI",
     "PREC_PRODUTO, PREC_TABELA, PREC_FAIXA"},
    {"TABPRZ", "TABP_CONFIG, TABP_PRAZO, TABP_DESCRICAO", "TABP_PRAZO"},
    {"COTAS", "COTAS_CONFIG, COTAS_CODREP, COTAS_PRODUTO, COTAS_QTDCOTA", "COTAS_PRODUTO"},
    {"CONFIG_ITENS_ESGOTADOS", "CIE_CONFIG, CIE_CODI, CIE_COR, CIE_TAM", "CIE_CODI, CIE_COR, CIE_TAM"},
    {"CONFIG_ITENS_BLOQ_EST", "CIB_CONFIG, CIB_CODI, CIB_COR, CIB_TAM", "CIB_CODI, CIB_COR, CIB_TAM"},
    {"ENTREGA_PROD", "ENPR_CONFIG, ENPR_CODIGO, ENPR_DATA", "ENPR_CODIGO"},
    {"PRODUTO", "PROD_CONF, PROD_CODI", "PROD_CODI"},
    {"PA_ITEN", "PAIT_CONFIG, PAIT_CODI, PAIT_COR, PAIT_TAM", "PAIT_CODI, PAIT_COR, PAIT_TAM"},
};

const char* const kCabecalho =
    "CONF_DESCRICAO, CONF_DTVALIDADE, CONF_VLRMINIMO, CONF_VLRMINIMOPED, CONF_QTDEMAXITEM, "
    "CONF_IDBLOQPEDDTSUP, "
    "CONF_NRREFER, CONF_IDTPITEM, CONF_IDCONVERTE, CONF_IDDIGPRECO, CONF_IDCLIEMAILOBR, CONF_IDRELESTOQUE, "
    "CONF_IDIMGPRODUTO, CONF_OBSERVACAO, CONF_IDDIGCOLECAO, CONF_DTDEENTREGA, CONF_DTATEENTREGA, CONF_EMPPAT";

// The rows of a child table of configuration `codigo`, without the configuration column.
QStringList filhas(vz::TVZDatabase& db, const Filha& f, int codigo)
{
    const QString colunas = QString::fromLatin1(f.colunas);
    const QString chave = colunas.section(u',', 0, 0).trimmed();
    QStringList out;
    for (const QString& l : rows(db,
                                 QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :C ORDER BY %4")
                                     .arg(colunas, QLatin1String(f.tabela), chave, QLatin1String(f.ordem)),
                                 {{"C", Value(codigo)}}))
        out << l.section(u'|', 1);
    return out;
}

struct FonteCfg {
    bool vazia = false;        // header only
    QStringList produtosExtra; // further price rows (item codes) of region 001
    QString entregaExtra;      // a further delivery-date item
};

// A released, downloaded source configuration with a row in every child table.
int gravaFonte(vz::TVZDatabase& db, const FonteCfg& f = {})
{
    const int c = gravaConfig(db, {.descricao = "Fonte da cópia",
                                   .liberacao = QDate(2026, 12, 1),
                                   .colecoes = f.vazia ? QStringList{} : QStringList{"0001", "0002"},
                                   .regioes = f.vazia ? QStringList{} : QStringList{"001", "002"}});
    const auto x = [&](const char* sql) { exec(db, QString::fromUtf8(sql), {{"C", Value(c)}}); };
    x("UPDATE CONFIG SET CONF_VLRMINIMO = 150.5, CONF_VLRMINIMOPED = 80, CONF_QTDEMAXITEM = 24, "
      "CONF_IDBLOQPEDDTSUP = 'S', CONF_NRREFER = 3, CONF_IDCONVERTE = 'N', CONF_IDDIGPRECO = 'S', "
      "CONF_IDCLIEMAILOBR = 'S', CONF_IDRELESTOQUE = 'N', CONF_IDIMGPRODUTO = 'S', CONF_OBSERVACAO = 'Obs. "
      "da fonte', "
      "CONF_IDDIGCOLECAO = 'N', CONF_DTDEENTREGA = '2027-01-10', CONF_DTATEENTREGA = '2027-02-20' "
      "WHERE CONF_CODIGO = :C");
    if (f.vazia) return c;
    x("UPDATE TABPRECO SET TABP_VLRMINIMO = 300 WHERE TABP_CONFIG = :C AND TABP_REGIAO = '002'");
    x("INSERT INTO CONFIG_REPRES (CONF_CODIGO, CODREP, DTSINCRONIZACAO, HRSINCRONIZACAO) "
      "VALUES (:C, '00001', '2026-12-02', '10:30:00')");
    x("INSERT INTO CONFIG_REPRES (CONF_CODIGO, CODREP) VALUES (:C, '00002')");
    x("INSERT INTO CONDICAO (COND_CONF, COND_CODCOND, COND_DESCRICAO, COND_NRPAR, COND_TAXA, COND_TABELA) "
      "VALUES (:C, 2, '30/60/90 DIAS', 3, 1.5, '001')");
    x("INSERT INTO CONDICAO (COND_CONF, COND_CODCOND, COND_TAXA) VALUES (:C, 3, 0.8)");
    const char* precos =
        "INSERT INTO TABPRE_PRODUTO (PREC_CONFIG, PREC_PRODUTO, PREC_TABELA, PREC_FAIXA_TAM, PREC_GRUPO_COR, "
        "PREC_FAIXA, PREC_QTDMINIMA, PREC_QTDMAXIMA, PREC_PRECO, PREC_PRECO_ORI) VALUES ";
    for (const char* v : {"(:C, '1001', '001', 'NORM', 'UU', 1, 1, 5, 35, 39.9)",
                          "(:C, '1001', '001', 'NORM', 'UU', 2, 6, 999, 33, 39.9)",
                          "(:C, '1003', '002', 'ESP', '01', 1, 1, 999, 190, 190)",
                          "(:C, '3001', '001', '', ' ', 1, 1, 999, 95, 99.9)",
                          "(:C, '3002', '001', 'NORM', 'UU', 1, 1, 999, 20, 20)"})
        x((QByteArray(precos) + v).constData());
    for (const QString& p : f.produtosExtra)
        exec(db, QString::fromUtf8(precos) + QStringLiteral("(:C, :P, '001', 'NORM', 'UU', 1, 1, 999, 1, 1)"),
             {{"C", Value(c)}, {"P", Value(p)}});
    x("INSERT INTO TABPRZ (TABP_CONFIG, TABP_PRAZO, TABP_DESCRICAO) VALUES (:C, '0001', 'Pronta Entrega')");
    x("INSERT INTO COTAS (COTAS_CONFIG, COTAS_CODREP, COTAS_PRODUTO, COTAS_QTDCOTA) VALUES (:C, '00001', "
      "'1001', 10)");
    x("INSERT INTO COTAS (COTAS_CONFIG, COTAS_CODREP, COTAS_PRODUTO, COTAS_QTDCOTA) VALUES (:C, '00002', "
      "'1003', 2.5)");
    x("INSERT INTO CONFIG_ITENS_ESGOTADOS (CIE_CONFIG, CIE_CODI, CIE_COR, CIE_TAM) VALUES (:C, '1001', "
      "'001', 'P')");
    x("INSERT INTO CONFIG_ITENS_ESGOTADOS (CIE_CONFIG, CIE_CODI, CIE_COR, CIE_TAM) VALUES (:C, '1001', "
      "'002', 'GG')");
    x("INSERT INTO CONFIG_ITENS_BLOQ_EST (CIB_CONFIG, CIB_CODI, CIB_COR, CIB_TAM) VALUES (:C, '1003', '006', "
      "'38')");
    x("INSERT INTO ENTREGA_PROD (ENPR_CONFIG, ENPR_CODIGO, ENPR_DATA) VALUES (:C, '1001', '2027-03-15')");
    x("INSERT INTO ENTREGA_PROD (ENPR_CONFIG, ENPR_CODIGO, ENPR_DATA) VALUES (:C, '1003', NULL)");
    if (!f.entregaExtra.isEmpty())
        exec(db,
             "INSERT INTO ENTREGA_PROD (ENPR_CONFIG, ENPR_CODIGO, ENPR_DATA) VALUES (:C, :P, '2027-05-01')",
             {{"C", Value(c)}, {"P", Value(f.entregaExtra)}});
    // Release copies: never copied.
    x("INSERT INTO PRODUTO (PROD_CONF, PROD_CODI, PROD_DESC) VALUES (:C, '1001', 'Camiseta')");
    x("INSERT INTO PA_ITEN (PAIT_CONFIG, PAIT_CODI, PAIT_COR, PAIT_TAM) VALUES (:C, '1001', '001', 'P')");
    return c;
}

// Rows that a copy leaves in the source's child tables as the copy reads them.
QStringList esperadas(vz::TVZDatabase& db, const Filha& f, int fonte)
{
    const QString t = QLatin1String(f.tabela);
    QStringList l = filhas(db, f, fonte);
    if (t == u"PRODUTO" || t == u"PA_ITEN") return {};
    for (QString& r : l) {
        QStringList c = r.split(u'|');
        if (t == u"CONFIG_REPRES") c[1] = c[2] = QStringLiteral("<null>");
        if (t == u"COLECAO") c[1] = QStringLiteral("<null>");
        if (t == u"CONDICAO") c[1] = c[2] = QStringLiteral("<null>");
        if (t == u"TABPRECO") c[2] = QStringLiteral("0");
        if (t == u"TABPRE_PRODUTO") {
            for (int i : {2, 3})
                if (c[i].isEmpty() || c[i] == u"<null>") c[i] = QStringLiteral("UU");
        }
        r = c.join(u'|');
    }
    return l;
}

class Copia : public CandidatosERP {
public:
    void SetUp() override
    {
        criaGatilhos();
        CandidatosERP::SetUp();
    }

    // Chooses the source in the configuration list and copies it; the new code (0 when none).
    bool copia(int fonte, bool duplicaPrecos)
    {
        dm->SelectVZQConfigs();
        EXPECT_TRUE(dm->VZQConfigs.locate(QStringLiteral("CONF_CODIGO"), Value(fonte)));
        dm->SelectVZQCadConfig(-9);
        dm->setOpcaoSel(vz::coCopia);
        return dm->CopiaConfiguracao(duplicaPrecos);
    }
    int novo()
    {
        return dm->VZQCadConfig.isEmpty() ? 0
                                          : int(dm->VZQCadConfig.fieldByName("CONF_CODIGO")->asLargeInt());
    }
    int configs() { return int(scalar(dm->VZDtConfig, "SELECT COUNT(*) FROM CONFIG").toInt64()); }
};

} // namespace

TEST_P(Copia, EverySelectionUnderTheNewCode)
{
    const int fonte = gravaFonte(dm->VZDtConfig);
    ASSERT_TRUE(copia(fonte, true));
    const int destino = novo();
    ASSERT_GT(destino, fonte);
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join(u'\n').toStdString();

    const QString cab =
        QStringLiteral("SELECT %1 FROM CONFIG WHERE CONF_CODIGO = :C").arg(QLatin1String(kCabecalho));
    EXPECT_EQ(rows(dm->VZDtConfig, cab, {{"C", Value(destino)}}),
              rows(dm->VZDtConfig, cab, {{"C", Value(fonte)}}));
    EXPECT_TRUE(scalar(dm->VZDtConfig, "SELECT CONF_DTLIBERACAO FROM CONFIG WHERE CONF_CODIGO = :C",
                       {{"C", Value(destino)}})
                    .isNull());
    EXPECT_EQ(dm->VZQCadConfig.fieldByName("CONF_DESCRICAO")->asString(), "Fonte da cópia");

    for (const Filha& f : kFilhas) {
        SCOPED_TRACE(f.tabela);
        EXPECT_EQ(filhas(dm->VZDtConfig, f, destino), esperadas(dm->VZDtConfig, f, fonte));
    }
    // Committed: another attachment sees the copy.
    auto outra = outraConexao();
    EXPECT_EQ(filhas(*outra, kFilhas[9], destino).size(), 2);

    EXPECT_TRUE(dm->VerificaHouveSincr(fonte));
    EXPECT_FALSE(dm->VerificaHouveSincr(destino));
    EXPECT_FALSE(dm->OkElimina(fonte));
    EXPECT_TRUE(dm->OkElimina(destino));
}

TEST_P(Copia, PricesRebuiltAtTheErpPrices)
{
    const int fonte = gravaFonte(dm->VZDtConfig);
    ASSERT_TRUE(copia(fonte, false));
    const int destino = novo();
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join(u'\n').toStdString();
    // Every band and colour group of an item, region and size band gets the ERP's price; an item
    // the ERP has no price for gets 0; the source keeps its own.
    EXPECT_EQ(filhas(dm->VZDtConfig, kFilhas[4], destino),
              (QStringList{"1001|001|NORM|UU|1|1|5|39.9|39.9", "1001|001|NORM|UU|2|6|999|39.9|39.9",
                           "1003|002|ESP|01|1|1|999|219.33|219.33", "3001|001|UU|UU|1|1|999|99.9|99.9",
                           "3002|001|NORM|UU|1|1|999|0|0"}));
    EXPECT_EQ(filhas(dm->VZDtConfig, kFilhas[4], fonte).first(), "1001|001|NORM|UU|1|1|5|35|39.9");
    EXPECT_EQ(filhas(dm->VZDtConfig, kFilhas[9], destino), filhas(dm->VZDtConfig, kFilhas[9], fonte));
    EXPECT_FALSE(dm->CDSCfgPreco.active());
}

TEST_P(Copia, SourceWithoutChildRows)
{
    const int fonte = gravaFonte(dm->VZDtConfig, {.vazia = true});
    for (const bool duplica : {true, false}) {
        SCOPED_TRACE(duplica);
        ASSERT_TRUE(copia(fonte, duplica));
        const int destino = novo();
        ASSERT_GT(destino, 0);
        for (const Filha& f : kFilhas) EXPECT_TRUE(filhas(dm->VZDtConfig, f, destino).isEmpty()) << f.tabela;
    }
}

VZ_INSTANTIATE_SERVERS(Servidores, Copia);

// ---- failures: nothing of the copy is left ---------------------------------------------------------------------

// The refusals come from the configuration base: one run is enough.
class CopiaRecusada : public Copia {};

TEST_P(CopiaRecusada, RefusedRowLeavesNoCopy)
{
    struct Caso {
        const char* oQue;
        FonteCfg fonte;
        bool duplica;
        bool excecao; // insert errors raise; the rebuilt prices' insert is shown and gives false
    };
    const Caso casos[] = {
        {"last table refused", {.entregaExtra = "RECUSA"}, true, true},
        {"copied price refused", {.produtosExtra = {"RECUSA"}}, true, true},
        {"rebuilt price refused", {.produtosExtra = {"RECUSA"}}, false, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.oQue);
        ui.messages.clear();
        const int fonte = gravaFonte(dm->VZDtConfig, c.fonte);
        const QStringList antes = rows(dm->VZDtConfig, "SELECT CONF_CODIGO FROM CONFIG ORDER BY 1");
        bool ok = false;
        bool levantou = false;
        try {
            ok = copia(fonte, c.duplica);
        } catch (const vz::Exception& e) {
            levantou = true;
            EXPECT_TRUE(e.message().contains("recusada")) << e.message().toStdString();
        }
        EXPECT_EQ(levantou, c.excecao);
        EXPECT_FALSE(ok);
        if (!c.excecao) {
            ASSERT_EQ(ui.messages.size(), 1);
            EXPECT_TRUE(ui.messages[0].contains("recusada")) << ui.messages[0].toStdString();
        }
        // No new configuration and no orphan rows; the source is intact; the screen holds no header.
        auto outra = outraConexao();
        EXPECT_EQ(rows(*outra, "SELECT CONF_CODIGO FROM CONFIG ORDER BY 1"), antes);
        for (const Filha& f : kFilhas) {
            const QString colunas = QString::fromLatin1(f.colunas);
            const QString chave = colunas.section(u',', 0, 0).trimmed();
            EXPECT_EQ(
                scalar(*outra, QStringLiteral(
                                   "SELECT COUNT(*) FROM %1 WHERE %2 NOT IN (SELECT CONF_CODIGO FROM CONFIG)")
                                   .arg(QLatin1String(f.tabela), chave))
                    .toInt64(),
                0)
                << f.tabela;
        }
        EXPECT_EQ(filhas(*outra, kFilhas[4], fonte).size(), 5 + c.fonte.produtosExtra.size());
        EXPECT_TRUE(dm->VZQCadConfig.isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Embutido, CopiaRecusada, ::testing::Values(Server::FirebirdEmbedded),
                         vztest::serverParamName);

TEST(CopiaTexto, InsertOfTheListQueryFields)
{
    std::unique_ptr<vz::TDMConfig> dm;
    VZ_REQUIRE_DB(vztest::erpFixture(Server::FirebirdEmbedded));
    ASSERT_TRUE(configBase().error.isEmpty());
    dm = newDataModule(Server::FirebirdEmbedded);
    dm->SelectVZQCfgColecao(gravaConfig(dm->VZDtConfig, {.colecoes = {"0001"}}));
    EXPECT_EQ(TDMConfig::MontaInsertCampos("COLECAO", dm->VZQCfgColecao),
              "Insert into COLECAO ( COL_CONFIG, COL_COLECAO ) values ( :COL_CONFIG, :COL_COLECAO) ");
    dm->SelectVZQCfgItensBloqEst(1);
    EXPECT_EQ(
        TDMConfig::MontaInsertCampos("CONFIG_ITENS_BLOQ_EST", dm->VZQCfgItensBloqEst),
        "Insert into CONFIG_ITENS_BLOQ_EST ( CIB_CONFIG, CIB_CODI, CIB_COR, CIB_TAM ) values ( :CIB_CONFIG, "
        ":CIB_CODI, :CIB_COR, :CIB_TAM) ");
    EXPECT_THROW(TDMConfig::MontaInsertCampos("COLECAO; DROP TABLE CONFIG", dm->VZQCfgColecao),
                 vz::EDatabaseError);
}

TEST_F(ConfiguracaoTest, RebuiltPricesAllOrNothing)
{
    const int destino = gravaConfig(dm->VZDtConfig, {});
    const auto precos = [&](const char* segundo) {
        auto q = std::make_unique<vz::TVZQuery>();
        q->setDatabase(&dm->VZDtConfig);
        q->sql().add(
            QStringLiteral(
                "SELECT CAST('1001' AS VARCHAR(15)) AS PREC_PRODUTO, CAST('001' AS VARCHAR(5)) AS "
                "PREC_TABELA, "
                "CAST('NORM' AS VARCHAR(4)) AS PREC_FAIXA_TAM, CAST('UU' AS VARCHAR(2)) AS PREC_GRUPO_COR, "
                "1 AS PREC_FAIXA, 1 AS PREC_QTDMINIMA, 5 AS PREC_QTDMAXIMA FROM RDB$DATABASE UNION ALL "
                "SELECT CAST('%1' AS VARCHAR(15)), '001', 'NORM', '02', 2, 6, 999 FROM RDB$DATABASE")
                .arg(QLatin1String(segundo)));
        q->Open();
        return q;
    };
    const QString sql = QStringLiteral(
        "SELECT PREC_PRODUTO, PREC_TABELA, PREC_FAIXA_TAM, PREC_GRUPO_COR, PREC_FAIXA, PREC_QTDMINIMA, "
        "PREC_QTDMAXIMA, PREC_PRECO, PREC_PRECO_ORI FROM TABPRE_PRODUTO WHERE PREC_CONFIG = :C ORDER BY "
        "PREC_FAIXA");

    // A refused row takes the whole insert back; the error is shown.
    auto recusada = precos("ERRO");
    EXPECT_FALSE(dm->GravaPrecoCfg(*recusada, destino));
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_TRUE(ui.messages[0].contains("recusada"));
    EXPECT_FALSE(dm->CDSCfgPreco.active());
    EXPECT_TRUE(rows(*outraConexao(), sql, {{"C", Value(destino)}}).isEmpty());

    auto boa = precos("1003");
    EXPECT_TRUE(dm->GravaPrecoCfg(*boa, destino));
    EXPECT_FALSE(dm->CDSCfgPreco.active());
    EXPECT_EQ(rows(*outraConexao(), sql, {{"C", Value(destino)}}),
              (QStringList{"1001|001|NORM|UU|1|1|5|39.9|39.9", "1003|001|NORM|02|2|6|999|189.9|189.9"}));
}
