// Release of products, item grids and item order: the configuration's products (or materials),
// their item variants and the ERP proportion order copied into the configuration database, and the
// check of the products' delivery dates against the load's delivery period.
#include "LiberacaoProdutos.h"

#include "LiberacaoComum.h"
#include "LoteSQL.h"
#include "UnidadeConfig.h"
#include "UntDMConfig.h"

#include <QHash>
#include <QSet>

#include <functional>

namespace vz {

namespace {

using liberacao::Escrita;
using liberacao::Fecha;
using liberacao::Progresso;
using liberacao::texto;
using unidade::codigoConfig;
using unidade::prepara;

// Appends each line to the query's SQL, in order.
void poeLinhas(TVZQuery& q, const QStringList& linhas)
{
    for (const QString& l : linhas) q.sql().add(l);
}

// The common frame of the three writes: caption, then in one unit of work the delete of the
// configuration's rows of `tabela` and `escreve` (which fills and executes the insert).
bool reescreve(TDMConfig& dm, IProgressSink* poProgresso, const QString& legenda, const char* tabela,
               const char* chave, const QList<TVZQuery*>& consultas,
               const std::function<void(const Value&)>& escreve)
{
    // This Progresso's stored maximum and position start at 0, so after the delete's wait the bar
    // gets maximum 0 and position 0 again. Each writer sets its own maximum afterwards.
    const Progresso barra{poProgresso};
    barra.legenda(legenda);
    // Fecha is declared before the unit of work, so the listed queries are closed after that unit
    // ends, on success or on exception.
    Fecha fecha{consultas};
    return unidade::grava(dm, [&] {
        // The configuration code is read once and passed to escreve; the delete takes it as an int
        // and removes the rows whose chave column equals it.
        const Value codigo = codigoConfig(dm);
        barra.espera([&] {
            dm.DeletaDadosSemCommit(int(codigo.toInt64()), QLatin1String(tabela), QLatin1String(chave),
                                    nullptr);
        });
        // escreve runs after the delete in the same unit, so the inserts replace the
        // configuration's earlier rows instead of adding to them.
        escreve(codigo);
    });
}

// Joins the three parts with a separator character, so ("A", "BC", "1") and ("AB", "C", "1") give
// different keys as long as that character does not occur in the values.
QString chaveItem(const QString& codigo, const QString& cor, const QString& tam)
{
    return codigo + QChar(u'\x1f') + cor + QChar(u'\x1f') + tam;
}

// The (code, colour, size) keys of one of the configuration's flag queries.
QSet<QString> chaves(TVZQuery& q, const char* codi, const char* cor, const char* tam)
{
    // The fields are looked up once before the loop. Each row adds its key as read, so repeated
    // rows collapse and an empty result gives an empty set. The query must already be open.
    QSet<QString> s;
    data::Field* fc = q.fieldByName(QLatin1String(codi));
    data::Field* fr = q.fieldByName(QLatin1String(cor));
    data::Field* ft = q.fieldByName(QLatin1String(tam));
    for (q.first(); !q.eof(); q.next()) s.insert(chaveItem(fc->asString(), fr->asString(), ft->asString()));
    return s;
}

// The three inserts of the release, their parameters by column.
const Escrita kProdutos{"Erro ao gravar os produtos da carga.",
                        "PRODUTO",
                        {{"CODIGO", "PROD_CONF"},
                         {"PRODUTO", "PROD_CODI"},
                         {"DESCRICAO", "PROD_DESC"},
                         {"UNIDADE", "PROD_UNID"},
                         {"PESO", "PROD_PESO"},
                         {"COLECAO", "PROD_COLECAO"},
                         {"LINHA", "PROD_LINHA"},
                         {"DESCLINHA", "PROD_DESCLINHA"},
                         {"DTENTREGA", "PROD_DT_ENTREGA"},
                         {"MARCA", "PROD_MARCA"},
                         {"DESCMARCA", "PROD_DESCMARCA"},
                         {"GRUPO", "PROD_GRUPO"},
                         {"DESCGRUPO", "PROD_DESCGRUPO"}},
                        {QStringLiteral("PRODUTO")},
                        {{"Produto: ", {"PRODUTO"}}}};

// Each Coluna pairs an insert parameter with the column it fills. The key is code, colour and
// size, so a repeat of all three within one batch is reported as a repeated key; in kProdutos the
// key is the product code alone.
const Escrita kItens{"Erro ao gravar os dados adicionais dos produtos (itens) da carga.",
                     "PA_ITEN",
                     {{"PAIT_CONFIG", "PAIT_CONFIG"},
                      {"PAIT_CODI", "PAIT_CODI"},
                      {"PAIT_COR", "PAIT_COR"},
                      {"PAIT_TAM", "PAIT_TAM"},
                      {"PAIT_DSCOR", "PAIT_DSCOR"},
                      {"PAIT_IDESGOTADO", "PAIT_IDESGOTADO"},
                      {"PAIT_BLOQUEIA_EST", "PAIT_BLOQUEIA_EST"},
                      {"PAIT_FAIXA_TAM", "PAIT_FAIXA_TAM"},
                      {"PAIT_POS_TAM", "PAIT_POS_TAM"},
                      {"PAIT_GRUPO_COR", "PAIT_GRUPO_COR"}},
                     {QStringLiteral("PAIT_CODI"), QStringLiteral("PAIT_COR"), QStringLiteral("PAIT_TAM")},
                     {{"Produto: ", {"PAIT_CODI"}}, {"Cor: ", {"PAIT_COR"}}, {"Tamanho: ", {"PAIT_TAM"}}}};

// ORDEM is part of the key, so the same item, colour and size with two different orders is not
// reported as a repeat.
const Escrita kOrdem{
    "Erro ao gravar a ordem de proporções de produtos da carga.",
    "PRODUTO_ORDEM",
    {{"CONFIGURACAO", "COD_CONFIG"},
     {"ITEM", "COD_PAITEM"},
     {"COR", "COR"},
     {"TAMANHO", "TAM"},
     {"ORDEM", "ORDEM"}},
    {QStringLiteral("ITEM"), QStringLiteral("COR"), QStringLiteral("TAMANHO"), QStringLiteral("ORDEM")},
    {{"Produto: ", {"ITEM"}}, {"Cor: ", {"COR"}}, {"Tamanho: ", {"TAMANHO"}}}};

} // namespace

TLiberacaoProdutos::TLiberacaoProdutos(TDMConfig& dm) : m_dm(dm)
{
    // Names the four ERP read queries owned here and binds them to the ERP connection; VZQProdutos
    // belongs to the data module and is not set up here.
    for (const auto& [q, nome] :
         {std::pair{&VZQPAITENS, "VZQPAITENS"}, std::pair{&VZQTabTam, "VZQTabTam"},
          std::pair{&VZQOrdemProdutos, "VZQOrdemProdutos"}, std::pair{&VZQGrupoCor, "VZQGrupoCor"}}) {
        q->setName(QLatin1String(nome));
        q->setConnection(&m_dm.VZDtERP);
    }
}

bool TLiberacaoProdutos::Produtos()
{
    // Product mode when the configuration's item type is "P". Any other value, empty included,
    // selects the material statements and turns off the size-band lookup.
    return m_dm.VZQCadConfig.fieldByName(QStringLiteral("CONF_IDTPITEM"))->asString() == QLatin1String("P");
}

int TLiberacaoProdutos::Abre(TVZQuery& q, const QStringList& linhas)
{
    // The query is prepared on the ERP connection before its lines are added; the result is the
    // open query's recordCount.
    prepara(q, m_dm.VZDtERP);
    poeLinhas(q, linhas);
    q.Open();
    return q.recordCount();
}

// ---- ERP reads ------------------------------------------------------------------------------------------

QStringList TLiberacaoProdutos::SQLProdutos()
{
    // The collection and region lists go into IN (...) clauses exactly as the data module returns
    // them.
    const QString colecoes = m_dm.ListaColecoesConfig();
    const QString regioes = m_dm.ListaRegioesConfig();
    const QString precos = m_dm.DBLocal(QStringLiteral("TABPRECO"));
    QStringList l;
    if (Produtos()) {
        // Product mode reads the active products of the configuration's collections that have a
        // type 'P' price row in one of its regions and at least one active PA_ITEN item.
        l << QStringLiteral("SELECT")
          << QStringLiteral("PRODUTO.CODIGO, PRODUTO.DESCRICAO, PRODUTO.COLECAO, PRODUTO.PESO, "
                            "PRODUTO.UNIDADE, PRODUTO.LINHA,")
          << QStringLiteral(
                 "LINHA.DESCRICAO AS DESCLINHA, PRODUTO.MARCA, MARCA.DESCRICAO AS DESC_MARCA, PRODUTO.GRUPO,")
          << QStringLiteral("GRUPO_PA.DESCRICAO AS DESC_GRUPO")
          << QStringLiteral("FROM ") + m_dm.DBLocal(QStringLiteral("PRODUTO")) + QStringLiteral(" PRODUTO")
          << QStringLiteral("LEFT JOIN ") + m_dm.DBLocal(QStringLiteral("TABLIN")) +
                 QStringLiteral(" LINHA ON (PRODUTO.LINHA = LINHA.CODIGO)")
          << QStringLiteral("LEFT JOIN ") + m_dm.DBLocal(QStringLiteral("MARCA")) +
                 QStringLiteral(" MARCA ON (PRODUTO.MARCA = MARCA.CODIGO)")
          << QStringLiteral("LEFT JOIN ") + m_dm.DBLocal(QStringLiteral("GRUPO_PA")) +
                 QStringLiteral(" GRUPO_PA ON (PRODUTO.GRUPO = GRUPO_PA.CODIGO)")
          << QStringLiteral("WHERE PRODUTO.COLECAO IN (") + colecoes + QStringLiteral(")")
          << QStringLiteral("AND PRODUTO.CODIGO IS NOT NULL") << QStringLiteral("AND PRODUTO.ATIVO = 'S'")
          << QStringLiteral("AND EXISTS (SELECT DISTINCT 1 FROM ") + precos + QStringLiteral(" TP")
          << QStringLiteral("WHERE TP.REGIAO IN (") + regioes +
                 QStringLiteral(") AND TP.CODIGO = PRODUTO.CODIGO")
          << QStringLiteral("AND TP.TIPO = 'P')")
          << QStringLiteral("AND EXISTS (SELECT DISTINCT 1 FROM ") + m_dm.DBLocal(QStringLiteral("PA_ITEN")) +
                 QStringLiteral(" PI ")
          << QStringLiteral("WHERE PRODUTO.CODIGO = PI.CODIGO AND PI.ATIVO = 'S')");
    } else {
        // Material mode reads active materials whose GRUPO is in the collections, returned as
        // COLECAO, with type 'M' price rows. The line, brand and group columns come back as empty
        // strings, so the write reads the same field names in both modes.
        l << QStringLiteral("SELECT")
          << QStringLiteral("MATERIAL.CODIGO, MATERIAL.DESCRICAO, MATERIAL.GRUPO AS COLECAO, MATERIAL.PESO,")
          << QStringLiteral("MATERIAL.UNIDADE,") << QStringLiteral("'' AS LINHA,")
          << QStringLiteral("'' AS DESCLINHA,") << QStringLiteral("'' AS MARCA,")
          << QStringLiteral("'' AS DESC_MARCA,") << QStringLiteral("'' AS GRUPO,")
          << QStringLiteral("'' AS DESC_GRUPO")
          << QStringLiteral("FROM ") + m_dm.DBLocal(QStringLiteral("MATERIAL")) + QStringLiteral(" MATERIAL")
          << QStringLiteral("WHERE MATERIAL.GRUPO IN (") + colecoes + QStringLiteral(")")
          << QStringLiteral("AND MATERIAL.CODIGO IS NOT NULL") << QStringLiteral("AND MATERIAL.ATIVO = 'S'")
          << QStringLiteral("AND EXISTS (SELECT DISTINCT 1 FROM ") + precos + QStringLiteral(" TP")
          << QStringLiteral("WHERE TP.REGIAO IN (") + regioes +
                 QStringLiteral(") AND TP.CODIGO = MATERIAL.CODIGO")
          << QStringLiteral("AND TP.TIPO = 'M')");
    }
    return l;
}

QStringList TLiberacaoProdutos::SQLItens()
{
    const QString colecoes = m_dm.ListaColecoesConfig();
    const QString regioes = m_dm.ListaRegioesConfig();
    const QString precos = m_dm.DBLocal(QStringLiteral("TABPRECO"));
    QStringList l;
    if (Produtos()) {
        // An item not marked 'N' is kept when its order row, if any, is 'S', empty or null; a
        // missing order row reads as null through the LEFT JOIN. An item marked 'N' is kept only
        // with an 'S' order row, so an 'N' item with no order row is dropped. POSICAO is the
        // size's position in the product's band, and is null when the band lacks that size.
        const QString produto = m_dm.DBLocal(QStringLiteral("PRODUTO"));
        // Driven by the qualifying products, so that their price-row test runs once per product and
        // not once per joined item row; the size positions are joined without a sort of their own.
        // Both leave the rows unchanged: the outer DISTINCT removes the repeats either way.
        l << QStringLiteral("SELECT DISTINCT") << QStringLiteral("PI.CODIGO,") << QStringLiteral("PI.COR,")
          << QStringLiteral("PI.TAM,") << QStringLiteral("CR.DESCRICAO,")
          << QStringLiteral("FI.POSICAO AS POSICAO")
          << QStringLiteral("FROM (SELECT PR.CODIGO FROM ") + produto + QStringLiteral(" PR")
          << QStringLiteral("WHERE PR.COLECAO IN (") + colecoes + QStringLiteral(")")
          << QStringLiteral("AND PR.ATIVO = 'S'")
          << QStringLiteral("AND EXISTS (SELECT 1 FROM ") + precos + QStringLiteral(" TP")
          << QStringLiteral("WHERE TP.REGIAO IN (") + regioes + QStringLiteral(") AND TP.CODIGO = PR.CODIGO")
          << QStringLiteral("AND TP.TIPO = 'P')) AS PR")
          << QStringLiteral("INNER JOIN ") + m_dm.DBLocal(QStringLiteral("PA_ITEN")) +
                 QStringLiteral(" PI ON (PI.CODIGO = PR.CODIGO)")
          << QStringLiteral("LEFT JOIN ") + m_dm.DBLocal(QStringLiteral("CADCOR")) + QStringLiteral(" CR ")
          << QStringLiteral("ON (CR.COR = PI.COR)")
          << QStringLiteral("LEFT JOIN ") + m_dm.DBLocal(QStringLiteral("PRODUTO_ORDEM")) +
                 QStringLiteral(" PRODUTO_ORDEM ON (PI.CODIGO = PRODUTO_ORDEM.CODIGO")
          << QStringLiteral("AND PI.COR = PRODUTO_ORDEM.COR")
          << QStringLiteral("AND PRODUTO_ORDEM.TIPO = 'V')")
          << QStringLiteral("LEFT JOIN (SELECT PR1.CODIGO, FI1.POSICAO, FI1.TAMANHO FROM ") +
                 m_dm.DBLocal(QStringLiteral("FAIXA_ITEN")) + QStringLiteral(" FI1")
          << QStringLiteral("INNER JOIN ") + produto +
                 QStringLiteral(" PR1 ON (PR1.FAIXA = FI1.FAIXA)) AS FI")
          << QStringLiteral("ON (PI.CODIGO = FI.CODIGO) AND (PI.TAM = FI.TAMANHO)")
          << QStringLiteral("WHERE (((PI.ATIVO <> 'N' OR PI.ATIVO IS NULL) AND")
          << QStringLiteral(
                 "(PRODUTO_ORDEM.ATIVO = 'S' OR PRODUTO_ORDEM.ATIVO = '' OR PRODUTO_ORDEM.ATIVO IS NULL))")
          << QStringLiteral("OR (((PI.ATIVO = 'N') AND") << QStringLiteral("(PRODUTO_ORDEM.ATIVO = 'S'))))");
    } else {
        // Material items have no size grid, so every row gets size '0' and position 1. Only items
        // of active materials in the collections with a type 'M' price row in the regions are
        // read.
        l << QStringLiteral("SELECT DISTINCT") << QStringLiteral("MI.CODIGO,") << QStringLiteral("MI.COR,")
          << QStringLiteral("'0' AS TAM,") << QStringLiteral("CR.DESCRICAO,")
          << QStringLiteral("1 AS POSICAO")
          << QStringLiteral("FROM ") + m_dm.DBLocal(QStringLiteral("MAT_ITEN")) + QStringLiteral(" MI")
          << QStringLiteral("LEFT JOIN ") + m_dm.DBLocal(QStringLiteral("CADCOR")) +
                 QStringLiteral(" CR ON (CR.COR = MI.COR)")
          << QStringLiteral("WHERE EXISTS")
          << QStringLiteral("(SELECT DISTINCT 1 FROM ") + m_dm.DBLocal(QStringLiteral("MATERIAL")) +
                 QStringLiteral(" MT ")
          << QStringLiteral("INNER JOIN ") + precos + QStringLiteral(" TP")
          << QStringLiteral("ON (TP.REGIAO IN (") + regioes + QStringLiteral(")) AND (TP.CODIGO = MT.CODIGO)")
          << QStringLiteral("WHERE MT.CODIGO = MI.CODIGO")
          << QStringLiteral("AND MT.GRUPO IN (") + colecoes + QStringLiteral(")")
          << QStringLiteral("AND TP.TIPO = 'M'") << QStringLiteral("AND MT.ATIVO = 'S')");
    }
    return l;
}

QStringList TLiberacaoProdutos::SQLOrdem()
{
    // Every type 'V' row of the ERP proportion order, with no filter by collection, region or
    // item.
    return {QStringLiteral("SELECT PRORD.CODIGO, PRORD.COR, PRORD.TAM, PRORD.ORDEM"),
            QStringLiteral("FROM ") + m_dm.DBLocal(QStringLiteral("PRODUTO_ORDEM")) +
                QStringLiteral(" PRORD WHERE PRORD.TIPO = 'V'")};
}

int TLiberacaoProdutos::SelectVZQProdutos()
{
    // Opens the data module's VZQProdutos, which GravaCfgProdutos then walks.
    return Abre(m_dm.VZQProdutos, SQLProdutos());
}

int TLiberacaoProdutos::SelectVZPAITENS()
{
    return Abre(VZQPAITENS, SQLItens());
}

int TLiberacaoProdutos::SelectVZQOrdemProdutos()
{
    return Abre(VZQOrdemProdutos, SQLOrdem());
}

int TLiberacaoProdutos::SelectVZQTabTam()
{
    // All ERP size rows, in the database's order; GravaCfgPAITEN keeps the first band it finds for
    // each size.
    return Abre(VZQTabTam,
                {QStringLiteral("SELECT"), QStringLiteral("TT.TAM,"), QStringLiteral("TT.FAIXA_PRECO"),
                 QStringLiteral("FROM ") + m_dm.DBLocal(QStringLiteral("TABTAM")) + QStringLiteral(" TT")});
}

int TLiberacaoProdutos::SelectVZQGrupoCor()
{
    // Ordered by group and then colour, so when a colour sits in several groups the first-row rule
    // in GravaCfgPAITEN picks the lowest group: colour "01" in groups "A" and "B" gets "A".
    return Abre(VZQGrupoCor,
                {QStringLiteral("SELECT CADCOR.GRUPO, CADCOR.COR"),
                 QStringLiteral("FROM ") + m_dm.DBLocal(QStringLiteral("CADCOR")) + QStringLiteral(" CADCOR"),
                 QStringLiteral("ORDER BY CADCOR.GRUPO, CADCOR.COR")});
}

// ---- writes ------------------------------------------------------------------------------------------------

bool TLiberacaoProdutos::GravaCfgProdutos(IProgressSink* poProgresso)
{
    // The parameter names are listed in the same order as the values of each Adiciona call, with
    // the configuration code first.
    TLoteSQL lote(
        m_dm.VZDtConfig,
        {QStringLiteral("INSERT INTO PRODUTO ("),
         QStringLiteral("PROD_CONF, PROD_CODI, PROD_DESC, PROD_UNID, PROD_PESO, PROD_COLECAO, PROD_LINHA, "
                        "PROD_DESCLINHA,"),
         QStringLiteral("PROD_DT_ENTREGA, PROD_MARCA, PROD_DESCMARCA, PROD_GRUPO, PROD_DESCGRUPO) VALUES ("),
         QStringLiteral(":CODIGO, :PRODUTO, :DESCRICAO, :UNIDADE, :PESO, :COLECAO, :LINHA, :DESCLINHA,"),
         QStringLiteral(":DTENTREGA, :MARCA, :DESCMARCA, :GRUPO, :DESCGRUPO)")},
        {"CODIGO", "PRODUTO", "DESCRICAO", "UNIDADE", "PESO", "COLECAO", "LINHA", "DESCLINHA", "DTENTREGA",
         "MARCA", "DESCMARCA", "GRUPO", "DESCGRUPO"});
    // ins is the batch's query; executa runs its first i rows as one array.
    TVZQuery& ins = lote.Query();
    // A second Progresso on the same sink, so its own stored maximum and position are what espera
    // sends again after the ERP read and after the insert.
    const Progresso barra{poProgresso};
    return reescreve(
        m_dm, poProgresso, QStringLiteral("Gravando os Produtos"), "PRODUTO", "PROD_CONF",
        {&m_dm.VZQProdutos}, [&](const Value& codigo) {
            // Only the ERP product read runs on the worker thread; the configuration's
            // delivery-date read runs here.
            barra.espera([&] { SelectVZQProdutos(); });
            m_dm.SelectVZQEntregaProd(int(codigo.toInt64()));
            // Delivery dates of the configuration's products, looked up by product code.
            QHash<QString, Value> entregas;
            {
                data::Field* produto = m_dm.VZQEntregaProd.fieldByName(QStringLiteral("ENPR_CODIGO"));
                data::Field* data = m_dm.VZQEntregaProd.fieldByName(QStringLiteral("ENPR_DATA"));
                // The first delivery row of each product code wins, and later rows with the same
                // code are ignored.
                for (m_dm.VZQEntregaProd.first(); !m_dm.VZQEntregaProd.eof(); m_dm.VZQEntregaProd.next())
                    if (!entregas.contains(produto->asString()))
                        entregas.insert(produto->asString(), data->value());
            }
            // The bar's maximum is the product count, and each row added moves it on by one.
            const int linhas = m_dm.VZQProdutos.recordCount();
            barra.maximo(linhas);
            const auto f = [this](const char* nome) {
                return m_dm.VZQProdutos.fieldByName(QLatin1String(nome));
            };
            const auto t = [&f](const char* nome) { return texto(f(nome)); };
            int i = 0;
            for (m_dm.VZQProdutos.first(); !m_dm.VZQProdutos.eof(); m_dm.VZQProdutos.next()) {
                const QString produto = f("CODIGO")->asString();
                // A product with no delivery row gets the default Value from entregas.value. PESO
                // is passed as a float and the other ERP columns as text.
                lote.Adiciona({codigo, Value(produto), t("DESCRICAO"), t("UNIDADE"),
                               Value(f("PESO")->asFloat()), t("COLECAO"), t("LINHA"), t("DESCLINHA"),
                               entregas.value(produto), t("MARCA"), t("DESC_MARCA"), t("GRUPO"),
                               t("DESC_GRUPO")});
                ++i;
                barra.posicao(i);
            }
            // With no product rows the insert is not executed, and the unit holds only the delete.
            if (i > 0) barra.espera([&] { liberacao::executa(m_dm, ins, i, kProdutos); });
        });
}

bool TLiberacaoProdutos::GravaCfgPAITEN(IProgressSink* poProgresso)
{
    TLoteSQL lote(
        m_dm.VZDtConfig,
        {QStringLiteral("INSERT INTO PA_ITEN ("),
         QStringLiteral("PAIT_CONFIG, PAIT_CODI, PAIT_COR, PAIT_TAM,"),
         QStringLiteral(
             "PAIT_DSCOR, PAIT_IDESGOTADO, PAIT_BLOQUEIA_EST, PAIT_FAIXA_TAM, PAIT_POS_TAM, PAIT_GRUPO_COR"),
         QStringLiteral(") VALUES ("), QStringLiteral(":PAIT_CONFIG, :PAIT_CODI, :PAIT_COR, :PAIT_TAM,"),
         QStringLiteral(":PAIT_DSCOR, :PAIT_IDESGOTADO, :PAIT_BLOQUEIA_EST, :PAIT_FAIXA_TAM, :PAIT_POS_TAM, "
                        ":PAIT_GRUPO_COR)")},
        {"PAIT_CONFIG", "PAIT_CODI", "PAIT_COR", "PAIT_TAM", "PAIT_DSCOR", "PAIT_IDESGOTADO",
         "PAIT_BLOQUEIA_EST", "PAIT_FAIXA_TAM", "PAIT_POS_TAM", "PAIT_GRUPO_COR"});
    TVZQuery& ins = lote.Query();
    const Progresso barra{poProgresso};
    return reescreve(
        m_dm, poProgresso, QStringLiteral("Gravando os Dados Adicionais dos Produtos"), "PA_ITEN",
        "PAIT_CONFIG", {&VZQPAITENS, &VZQTabTam}, [&](const Value& codigo) {
            // All reads for the items run in one wait: the configuration's sold-out and
            // stock-block flags, then the ERP item rows, sizes and colour groups.
            const int conf = int(codigo.toInt64());
            barra.espera([&] {
                m_dm.SelectVZQCfgItensEsgotados(conf);
                m_dm.SelectVZQCfgItensBloqEst(conf);
                SelectVZPAITENS();
                SelectVZQTabTam();
                SelectVZQGrupoCor();
            });

            // Keys of the items the configuration marks sold out or stock-blocked; an item whose
            // code, colour and size all match gets "S", otherwise "N".
            const QSet<QString> esgotados =
                chaves(m_dm.VZQCfgItensEsgotados, "CIE_CODI", "CIE_COR", "CIE_TAM");
            const QSet<QString> bloqueados =
                chaves(m_dm.VZQCfgItensBloqEst, "CIB_CODI", "CIB_COR", "CIB_TAM");
            // Size bands by size and colour groups by colour; the first row of each wins.
            const bool porFaixa = m_dm.sParamVEN180 == QLatin1String("S") && Produtos();
            const bool porGrupo = m_dm.sParamVEN190 == QLatin1String("S");
            // Size bands need VEN180 "S" and product mode, while colour groups need only VEN190
            // "S"; a lookup that is off leaves its map empty.
            QHash<QString, QString> faixas;
            QHash<QString, QString> grupos;
            if (porFaixa) {
                data::Field* tam = VZQTabTam.fieldByName(QStringLiteral("TAM"));
                data::Field* faixa = VZQTabTam.fieldByName(QStringLiteral("FAIXA_PRECO"));
                for (VZQTabTam.first(); !VZQTabTam.eof(); VZQTabTam.next())
                    if (!faixas.contains(tam->asString())) faixas.insert(tam->asString(), faixa->asString());
            }
            if (porGrupo) {
                data::Field* cor = VZQGrupoCor.fieldByName(QStringLiteral("COR"));
                data::Field* grupo = VZQGrupoCor.fieldByName(QStringLiteral("GRUPO"));
                for (VZQGrupoCor.first(); !VZQGrupoCor.eof(); VZQGrupoCor.next())
                    if (!grupos.contains(cor->asString())) grupos.insert(cor->asString(), grupo->asString());
            }
            // UU is written as the band or group when the lookup is off or has no entry for that
            // size or colour.
            const QString uu = QStringLiteral("UU");
            const Value sim(QStringLiteral("S"));
            const Value nao(QStringLiteral("N"));

            const int linhas = VZQPAITENS.recordCount();
            barra.maximo(linhas);
            data::Field* fCodigo = VZQPAITENS.fieldByName(QStringLiteral("CODIGO"));
            data::Field* fCor = VZQPAITENS.fieldByName(QStringLiteral("COR"));
            data::Field* fTam = VZQPAITENS.fieldByName(QStringLiteral("TAM"));
            data::Field* fDescricao = VZQPAITENS.fieldByName(QStringLiteral("DESCRICAO"));
            data::Field* fPosicao = VZQPAITENS.fieldByName(QStringLiteral("POSICAO"));
            int i = 0;
            // Each item row becomes one insert row, and its flags are looked up by the same joined
            // key used for the configuration's flag sets.
            for (VZQPAITENS.first(); !VZQPAITENS.eof(); VZQPAITENS.next()) {
                const QString item = fCodigo->asString();
                const QString cor = fCor->asString();
                const QString tam = fTam->asString();
                const QString chave = chaveItem(item, cor, tam);
                // The values follow the PAIT_ parameter order. POSICAO is taken as an integer, and
                // the material statement always supplies 1.
                lote.Adiciona({codigo, Value(item), Value(cor), Value(tam), texto(fDescricao),
                               esgotados.contains(chave) ? sim : nao, bloqueados.contains(chave) ? sim : nao,
                               Value(porFaixa ? faixas.value(tam, uu) : uu), Value(fPosicao->asInteger()),
                               Value(porGrupo ? grupos.value(cor, uu) : uu)});
                ++i;
                barra.posicao(i);
            }
            if (i > 0) barra.espera([&] { liberacao::executa(m_dm, ins, i, kItens); });
        });
}

bool TLiberacaoProdutos::GravaCfgOrdemProdutos(IProgressSink* poProgresso)
{
    TLoteSQL lote(m_dm.VZDtConfig,
                  {QStringLiteral("INSERT INTO PRODUTO_ORDEM (COD_CONFIG, COD_PAITEM, COR, TAM, ORDEM)"),
                   QStringLiteral("VALUES (:CONFIGURACAO, :ITEM, :COR, :TAMANHO, :ORDEM)")},
                  {"CONFIGURACAO", "ITEM", "COR", "TAMANHO", "ORDEM"});
    TVZQuery& ins = lote.Query();
    const Progresso barra{poProgresso};
    return reescreve(m_dm, poProgresso, QStringLiteral("Gravando a Ordem de Proporções de Produtos"),
                     "PRODUTO_ORDEM", "COD_CONFIG", {&VZQOrdemProdutos}, [&](const Value& codigo) {
                         barra.espera([&] { SelectVZQOrdemProdutos(); });
                         const int linhas = VZQOrdemProdutos.recordCount();
                         barra.maximo(linhas);
                         data::Field* fCodigo = VZQOrdemProdutos.fieldByName(QStringLiteral("CODIGO"));
                         data::Field* fCor = VZQOrdemProdutos.fieldByName(QStringLiteral("COR"));
                         data::Field* fTam = VZQOrdemProdutos.fieldByName(QStringLiteral("TAM"));
                         data::Field* fOrdem = VZQOrdemProdutos.fieldByName(QStringLiteral("ORDEM"));
                         int i = 0;
                         for (VZQOrdemProdutos.first(); !VZQOrdemProdutos.eof(); VZQOrdemProdutos.next()) {
                             // The configuration code goes in as a 64-bit integer Value; every ERP
                             // column, ORDEM included, goes in as text.
                             lote.Adiciona({Value(codigo.toInt64()), texto(fCodigo), texto(fCor), texto(fTam),
                                            texto(fOrdem)});
                             ++i;
                             barra.posicao(i);
                         }
                         if (i > 0) barra.espera([&] { liberacao::executa(m_dm, ins, i, kOrdem); });
                     });
}

// ---- delivery dates -------------------------------------------------------------------------------------------

bool TLiberacaoProdutos::ValidaDataEntregaItensCarga(int pConfig, const QDateTime& pDataDe,
                                                     const QDateTime& pDataAte)
{
    // An aggregate over pConfig's delivery rows in the configuration database, so it returns one
    // row, with nulls when there are no such rows.
    TVZQuery q;
    q.setDatabase(&m_dm.VZDtConfig);
    q.sql().add(QStringLiteral("SELECT MIN(EP.ENPR_DATA) AS MENOR_DATA, MAX(EP.ENPR_DATA) AS MAIOR_DATA"));
    q.sql().add(QStringLiteral("FROM ENTREGA_PROD EP"));
    q.sql().add(QStringLiteral("WHERE EP.ENPR_CONFIG = :CONFIG"));
    q.paramByName(QStringLiteral("CONFIG")).setAsInteger(pConfig);
    q.Open();
    data::Field* menorCampo = q.fieldByName(QStringLiteral("MENOR_DATA"));
    data::Field* maiorCampo = q.fieldByName(QStringLiteral("MAIOR_DATA"));
    // No row, or both aggregates null, means there are no dates to check, and the check passes.
    if (q.isEmpty() || (menorCampo->isNull() && maiorCampo->isNull())) return true;
    const QDateTime menor = menorCampo->asDateTime();
    const QDateTime maior = maiorCampo->asDateTime();
    // Both the earliest and the latest date must fall inside the closed period: for a period from
    // day 1 to day 30, dates on days 5 and 30 pass, while days 5 and 31 fail.
    return pDataDe <= menor && menor <= pDataAte && pDataDe <= maior && maior <= pDataAte;
}

} // namespace vz
