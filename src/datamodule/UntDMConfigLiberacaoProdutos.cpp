// Release of products, item grids and item order: the configuration's products (or materials),
// their item variants and the ERP proportion order copied into the configuration database, and the
// check of the products' delivery dates against the load's delivery period.
#include "UntDMConfig.h"

#include "LiberacaoComum.h"
#include "UnidadeConfig.h"

#include <QHash>
#include <QSet>

#include <functional>

namespace vz {

namespace {

using liberacao::Fecha;
using liberacao::Progresso;
using liberacao::texto;
using unidade::codigoConfig;
using unidade::prepara;

bool produtos(TDMConfig& dm)
{
    return dm.VZQCadConfig.fieldByName(QStringLiteral("CONF_IDTPITEM"))->asString() == QLatin1String("P");
}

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
    Progresso{poProgresso}.legenda(legenda);
    Fecha fecha{consultas};
    return unidade::grava(dm, [&] {
        const Value codigo = codigoConfig(dm);
        dm.DeletaDadosSemCommit(int(codigo.toInt64()), QLatin1String(tabela), QLatin1String(chave), nullptr);
        escreve(codigo);
    });
}

QString chaveItem(const QString& codigo, const QString& cor, const QString& tam)
{
    return codigo + QChar(u'\x1f') + cor + QChar(u'\x1f') + tam;
}

// The (code, colour, size) keys of one of the configuration's flag queries.
QSet<QString> chaves(TVZQuery& q, const char* codi, const char* cor, const char* tam)
{
    QSet<QString> s;
    data::Field* fc = q.fieldByName(QLatin1String(codi));
    data::Field* fr = q.fieldByName(QLatin1String(cor));
    data::Field* ft = q.fieldByName(QLatin1String(tam));
    for (q.first(); !q.eof(); q.next()) s.insert(chaveItem(fc->asString(), fr->asString(), ft->asString()));
    return s;
}

// A column of a release insert and the parameter that fills it.
struct Coluna {
    const char* parametro;
    const char* coluna;
};

// A release insert: what its error messages name.
struct Insercao {
    const char* operacao;  // "Erro ao gravar ..."
    const char* tabela;    // configuration-database table
    QList<Coluna> colunas; // every column written
    QStringList chave;     // parameters of the row's key within the configuration
    const char* produto;   // parameters naming the row: product, colour and size (may be null)
    const char* cor = nullptr;
    const char* tam = nullptr;
};

QString semBrancosFinais(QString t)
{
    while (t.endsWith(u' ')) t.chop(1);
    return t;
}

bool numero(const QString& t)
{
    bool ok = false;
    t.trimmed().toDouble(&ok);
    if (!ok) QString(t.trimmed()).replace(u',', u'.').toDouble(&ok);
    return ok;
}

// Why the database refused row `r` of `ins`: the column (or key columns) at fault and the reason,
// found from the row's values and the table's columns; empty when the values explain nothing.
QString colunaRecusada(TDMConfig& dm, TVZQuery& ins, const Insercao& def, int r)
{
    struct Def {
        int tipo = 0;
        int largura = 0;
        bool obrigatoria = false;
    };
    QHash<QString, Def> defs;
    TVZQuery q;
    q.setDatabase(&dm.VZDtConfig);
    q.sql().add(QStringLiteral("SELECT TRIM(RF.RDB$FIELD_NAME) AS COLUNA, F.RDB$FIELD_TYPE AS TIPO,"));
    q.sql().add(QStringLiteral("COALESCE(F.RDB$CHARACTER_LENGTH, F.RDB$FIELD_LENGTH) AS LARGURA,"));
    q.sql().add(QStringLiteral("COALESCE(RF.RDB$NULL_FLAG, F.RDB$NULL_FLAG, 0) AS OBRIGATORIA"));
    q.sql().add(QStringLiteral("FROM RDB$RELATION_FIELDS RF"));
    q.sql().add(QStringLiteral("JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE"));
    q.sql().add(QStringLiteral("WHERE RF.RDB$RELATION_NAME = :TABELA"));
    q.paramByName(QStringLiteral("TABELA")).setAsString(QLatin1String(def.tabela));
    q.Open();
    for (q.first(); !q.eof(); q.next())
        defs.insert(q.fieldByName(QStringLiteral("COLUNA"))->asString(),
                    Def{int(q.fieldByName(QStringLiteral("TIPO"))->asInteger()),
                        int(q.fieldByName(QStringLiteral("LARGURA"))->asInteger()),
                        q.fieldByName(QStringLiteral("OBRIGATORIA"))->asInteger() != 0});
    q.close();

    const auto valor = [&](const char* parametro, int linha) {
        return ins.paramByName(QLatin1String(parametro)).valueAt(linha);
    };
    for (const Coluna& c : def.colunas) {
        const auto d = defs.constFind(QLatin1String(c.coluna));
        if (d == defs.cend()) continue;
        const Value v = valor(c.parametro, r);
        const QString coluna = QStringLiteral("Coluna: ") + QLatin1String(c.coluna);
        const bool texto = d->tipo == 14 || d->tipo == 37; // CHAR, VARCHAR
        const bool numerica = d->tipo == 7 || d->tipo == 8 || d->tipo == 16 || d->tipo == 10 || d->tipo == 27;
        if (v.isNull()) {
            if (d->obrigatoria) return coluna + QStringLiteral(" (não aceita valor vazio)");
            continue;
        }
        if (texto && v.type() == ValueType::String) {
            const int tamanho = int(semBrancosFinais(v.toString()).size());
            if (tamanho > d->largura)
                return coluna + QStringLiteral(" (comporta %1 caracteres; o valor \"%2\" tem %3)")
                                    .arg(d->largura)
                                    .arg(v.toString())
                                    .arg(tamanho);
        }
        if (numerica && v.type() == ValueType::String && !numero(v.toString())) {
            if (v.toString().trimmed().isEmpty())
                return coluna + QStringLiteral(" (vazia no ERP; a coluna pede um número)");
            return coluna + QStringLiteral(" (a coluna pede um número; o valor é \"%1\")").arg(v.toString());
        }
    }
    // The same key as an earlier row of the array.
    const auto chave = [&](int linha) {
        QStringList k;
        for (const QString& p : def.chave)
            k << semBrancosFinais(ins.paramByName(p).valueAt(linha).toString());
        return k;
    };
    const QStringList propria = chave(r);
    for (int i = 0; i < r; ++i)
        if (chave(i) == propria) {
            QStringList nomes;
            for (const QString& p : def.chave)
                for (const Coluna& c : def.colunas)
                    if (p == QLatin1String(c.parametro)) nomes << QLatin1String(c.coluna);
            return QStringLiteral("Colunas: ") + nomes.join(QStringLiteral(", ")) +
                   QStringLiteral(" (a mesma chave vem mais de uma vez do ERP)");
        }
    return {};
}

// Executes the first `n` rows of `ins`; when a row is refused, the error names the operation,
// the row's product (colour and size) and the column at fault, with the database's text below.
void executa(TDMConfig& dm, TVZQuery& ins, int n, const Insercao& def)
{
    try {
        ins.ExecSQL(n);
    } catch (const EDatabaseError& e) {
        const int r = ins.failedArrayRow();
        if (r < 0) throw;
        const auto valor = [&](const char* parametro) {
            return ins.paramByName(QLatin1String(parametro)).valueAt(r).toString();
        };
        QStringList linhas{QString::fromUtf8(def.operacao)};
        linhas << QStringLiteral("Produto: ") + valor(def.produto);
        if (def.cor) linhas << QStringLiteral("Cor: ") + valor(def.cor);
        if (def.tam) linhas << QStringLiteral("Tamanho: ") + valor(def.tam);
        QString coluna;
        try {
            coluna = colunaRecusada(dm, ins, def, r);
        } catch (const EDatabaseError&) {
            // The database's own text still goes on.
        }
        if (!coluna.isEmpty()) linhas << coluna;
        throw EDatabaseError(linhas.join(u'\n') + QStringLiteral("\n\n") + e.message());
    }
}

// The three inserts of the release, their parameters by column.
const Insercao kProdutos{"Erro ao gravar os produtos da carga.",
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
                         "PRODUTO"};

const Insercao kItens{"Erro ao gravar os dados adicionais dos produtos (itens) da carga.",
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
                      "PAIT_CODI",
                      "PAIT_COR",
                      "PAIT_TAM"};

const Insercao kOrdem{
    "Erro ao gravar a ordem de proporções de produtos da carga.",
    "PRODUTO_ORDEM",
    {{"CONFIGURACAO", "COD_CONFIG"},
     {"ITEM", "COD_PAITEM"},
     {"COR", "COR"},
     {"TAMANHO", "TAM"},
     {"ORDEM", "ORDEM"}},
    {QStringLiteral("ITEM"), QStringLiteral("COR"), QStringLiteral("TAMANHO"), QStringLiteral("ORDEM")},
    "ITEM",
    "COR",
    "TAMANHO"};

} // namespace

// ---- ERP reads ------------------------------------------------------------------------------------------

void TDMConfig::SelectVZQProdutos()
{
    const QString colecoes = ListaColecoesConfig();
    const QString regioes = ListaRegioesConfig();
    const QString precos = DBLocal(QStringLiteral("TABPRECO"));
    QStringList l;
    if (produtos(*this)) {
        l << QStringLiteral("SELECT")
          << QStringLiteral("PRODUTO.CODIGO, PRODUTO.DESCRICAO, PRODUTO.COLECAO, PRODUTO.PESO, "
                            "PRODUTO.UNIDADE, PRODUTO.LINHA,")
          << QStringLiteral(
                 "LINHA.DESCRICAO AS DESCLINHA, PRODUTO.MARCA, MARCA.DESCRICAO AS DESC_MARCA, PRODUTO.GRUPO,")
          << QStringLiteral("GRUPO_PA.DESCRICAO AS DESC_GRUPO")
          << QStringLiteral("FROM ") + DBLocal(QStringLiteral("PRODUTO")) + QStringLiteral(" PRODUTO")
          << QStringLiteral("LEFT JOIN ") + DBLocal(QStringLiteral("TABLIN")) +
                 QStringLiteral(" LINHA ON (PRODUTO.LINHA = LINHA.CODIGO)")
          << QStringLiteral("LEFT JOIN ") + DBLocal(QStringLiteral("MARCA")) +
                 QStringLiteral(" MARCA ON (PRODUTO.MARCA = MARCA.CODIGO)")
          << QStringLiteral("LEFT JOIN ") + DBLocal(QStringLiteral("GRUPO_PA")) +
                 QStringLiteral(" GRUPO_PA ON (PRODUTO.GRUPO = GRUPO_PA.CODIGO)")
          << QStringLiteral("WHERE PRODUTO.COLECAO IN (") + colecoes + QStringLiteral(")")
          << QStringLiteral("AND PRODUTO.CODIGO IS NOT NULL") << QStringLiteral("AND PRODUTO.ATIVO = 'S'")
          << QStringLiteral("AND EXISTS (SELECT DISTINCT 1 FROM ") + precos + QStringLiteral(" TP")
          << QStringLiteral("WHERE TP.REGIAO IN (") + regioes +
                 QStringLiteral(") AND TP.CODIGO = PRODUTO.CODIGO")
          << QStringLiteral("AND TP.TIPO = 'P')")
          << QStringLiteral("AND EXISTS (SELECT DISTINCT 1 FROM ") + DBLocal(QStringLiteral("PA_ITEN")) +
                 QStringLiteral(" PI ")
          << QStringLiteral("WHERE PRODUTO.CODIGO = PI.CODIGO AND PI.ATIVO = 'S')");
    } else {
        l << QStringLiteral("SELECT")
          << QStringLiteral("MATERIAL.CODIGO, MATERIAL.DESCRICAO, MATERIAL.GRUPO AS COLECAO, MATERIAL.PESO,")
          << QStringLiteral("MATERIAL.UNIDADE,") << QStringLiteral("'' AS LINHA,")
          << QStringLiteral("'' AS DESCLINHA,") << QStringLiteral("'' AS MARCA,")
          << QStringLiteral("'' AS DESC_MARCA,") << QStringLiteral("'' AS GRUPO,")
          << QStringLiteral("'' AS DESC_GRUPO")
          << QStringLiteral("FROM ") + DBLocal(QStringLiteral("MATERIAL")) + QStringLiteral(" MATERIAL")
          << QStringLiteral("WHERE MATERIAL.GRUPO IN (") + colecoes + QStringLiteral(")")
          << QStringLiteral("AND MATERIAL.CODIGO IS NOT NULL") << QStringLiteral("AND MATERIAL.ATIVO = 'S'")
          << QStringLiteral("AND EXISTS (SELECT DISTINCT 1 FROM ") + precos + QStringLiteral(" TP")
          << QStringLiteral("WHERE TP.REGIAO IN (") + regioes +
                 QStringLiteral(") AND TP.CODIGO = MATERIAL.CODIGO")
          << QStringLiteral("AND TP.TIPO = 'M')");
    }
    prepara(VZQProdutos, VZDtERP);
    poeLinhas(VZQProdutos, l);
    VZQProdutos.Open();
}

void TDMConfig::SelectVZPAITENS()
{
    const QString colecoes = ListaColecoesConfig();
    const QString regioes = ListaRegioesConfig();
    const QString precos = DBLocal(QStringLiteral("TABPRECO"));
    QStringList l;
    if (produtos(*this)) {
        const QString produto = DBLocal(QStringLiteral("PRODUTO"));
        l << QStringLiteral("SELECT DISTINCT") << QStringLiteral("PI.CODIGO,") << QStringLiteral("PI.COR,")
          << QStringLiteral("PI.TAM,") << QStringLiteral("CR.DESCRICAO,")
          << QStringLiteral("FI.POSICAO AS POSICAO")
          << QStringLiteral("FROM ") + DBLocal(QStringLiteral("PA_ITEN")) + QStringLiteral(" PI")
          << QStringLiteral("LEFT JOIN ") + DBLocal(QStringLiteral("CADCOR")) + QStringLiteral(" CR ")
          << QStringLiteral("ON (CR.COR = PI.COR)")
          << QStringLiteral("LEFT JOIN ") + DBLocal(QStringLiteral("PRODUTO_ORDEM")) +
                 QStringLiteral(" PRODUTO_ORDEM ON (PI.CODIGO = PRODUTO_ORDEM.CODIGO")
          << QStringLiteral("AND PI.COR = PRODUTO_ORDEM.COR")
          << QStringLiteral("AND PRODUTO_ORDEM.TIPO = 'V')")
          << QStringLiteral("LEFT JOIN (SELECT DISTINCT PR1.CODIGO, FI1.POSICAO, FI1.TAMANHO FROM ") +
                 DBLocal(QStringLiteral("FAIXA_ITEN")) + QStringLiteral(" FI1")
          << QStringLiteral("INNER JOIN ") + produto +
                 QStringLiteral(" PR1 ON (PR1.FAIXA = FI1.FAIXA)) AS FI")
          << QStringLiteral("ON (PI.CODIGO = FI.CODIGO) AND (PI.TAM = FI.TAMANHO)")
          << QStringLiteral("WHERE EXISTS")
          << QStringLiteral("(SELECT DISTINCT 1 FROM ") + produto + QStringLiteral(" PR ")
          << QStringLiteral("INNER JOIN ") + precos + QStringLiteral(" TP")
          << QStringLiteral("ON (TP.REGIAO IN (") + regioes + QStringLiteral(")) AND (TP.CODIGO = PR.CODIGO)")
          << QStringLiteral("WHERE PR.CODIGO = PI.CODIGO")
          << QStringLiteral("AND PR.COLECAO IN (") + colecoes + QStringLiteral(")")
          << QStringLiteral("AND TP.TIPO = 'P'") << QStringLiteral("AND PR.ATIVO = 'S')")
          << QStringLiteral("AND (((PI.ATIVO <> 'N' OR PI.ATIVO IS NULL) AND")
          << QStringLiteral(
                 "(PRODUTO_ORDEM.ATIVO = 'S' OR PRODUTO_ORDEM.ATIVO = '' OR PRODUTO_ORDEM.ATIVO IS NULL))")
          << QStringLiteral("OR (((PI.ATIVO = 'N') AND") << QStringLiteral("(PRODUTO_ORDEM.ATIVO = 'S'))))");
    } else {
        l << QStringLiteral("SELECT DISTINCT") << QStringLiteral("MI.CODIGO,") << QStringLiteral("MI.COR,")
          << QStringLiteral("'0' AS TAM,") << QStringLiteral("CR.DESCRICAO,")
          << QStringLiteral("1 AS POSICAO")
          << QStringLiteral("FROM ") + DBLocal(QStringLiteral("MAT_ITEN")) + QStringLiteral(" MI")
          << QStringLiteral("LEFT JOIN ") + DBLocal(QStringLiteral("CADCOR")) +
                 QStringLiteral(" CR ON (CR.COR = MI.COR)")
          << QStringLiteral("WHERE EXISTS")
          << QStringLiteral("(SELECT DISTINCT 1 FROM ") + DBLocal(QStringLiteral("MATERIAL")) +
                 QStringLiteral(" MT ")
          << QStringLiteral("INNER JOIN ") + precos + QStringLiteral(" TP")
          << QStringLiteral("ON (TP.REGIAO IN (") + regioes + QStringLiteral(")) AND (TP.CODIGO = MT.CODIGO)")
          << QStringLiteral("WHERE MT.CODIGO = MI.CODIGO")
          << QStringLiteral("AND MT.GRUPO IN (") + colecoes + QStringLiteral(")")
          << QStringLiteral("AND TP.TIPO = 'M'") << QStringLiteral("AND MT.ATIVO = 'S')");
    }
    prepara(VZQPAITENS, VZDtERP);
    poeLinhas(VZQPAITENS, l);
    VZQPAITENS.Open();
}

void TDMConfig::SelectVZQOrdemProdutos()
{
    prepara(VZQOrdemProdutos, VZDtERP);
    poeLinhas(VZQOrdemProdutos, {QStringLiteral("SELECT PRORD.CODIGO, PRORD.COR, PRORD.TAM, PRORD.ORDEM"),
                                 QStringLiteral("FROM ") + DBLocal(QStringLiteral("PRODUTO_ORDEM")) +
                                     QStringLiteral(" PRORD WHERE PRORD.TIPO = 'V'")});
    VZQOrdemProdutos.Open();
}

void TDMConfig::SelectVZQTabTam()
{
    prepara(VZQTabTam, VZDtERP);
    poeLinhas(VZQTabTam,
              {QStringLiteral("SELECT"), QStringLiteral("TT.TAM,"), QStringLiteral("TT.FAIXA_PRECO"),
               QStringLiteral("FROM ") + DBLocal(QStringLiteral("TABTAM")) + QStringLiteral(" TT")});
    VZQTabTam.Open();
}

void TDMConfig::SelectVZQGrupoCor()
{
    prepara(VZQGrupoCor, VZDtERP);
    poeLinhas(VZQGrupoCor,
              {QStringLiteral("SELECT CADCOR.GRUPO, CADCOR.COR"),
               QStringLiteral("FROM ") + DBLocal(QStringLiteral("CADCOR")) + QStringLiteral(" CADCOR"),
               QStringLiteral("ORDER BY CADCOR.GRUPO, CADCOR.COR")});
    VZQGrupoCor.Open();
}

// ---- writes ------------------------------------------------------------------------------------------------

bool TDMConfig::GravaCfgProdutos(IProgressSink* poProgresso)
{
    TVZQuery ins;
    ins.setDatabase(&VZDtConfig);
    poeLinhas(
        ins,
        {QStringLiteral("INSERT INTO PRODUTO ("),
         QStringLiteral("PROD_CONF, PROD_CODI, PROD_DESC, PROD_UNID, PROD_PESO, PROD_COLECAO, PROD_LINHA, "
                        "PROD_DESCLINHA,"),
         QStringLiteral("PROD_DT_ENTREGA, PROD_MARCA, PROD_DESCMARCA, PROD_GRUPO, PROD_DESCGRUPO) VALUES ("),
         QStringLiteral(":CODIGO, :PRODUTO, :DESCRICAO, :UNIDADE, :PESO, :COLECAO, :LINHA, :DESCLINHA,"),
         QStringLiteral(":DTENTREGA, :MARCA, :DESCMARCA, :GRUPO, :DESCGRUPO)")});
    const Progresso barra{poProgresso};
    return reescreve(*this, poProgresso, QStringLiteral("Gravando os Produtos"), "PRODUTO", "PROD_CONF",
                     {&VZQProdutos}, [&](const Value& codigo) {
                         SelectVZQProdutos();
                         SelectVZQEntregaProd(int(codigo.toInt64()));
                         // Delivery dates of the configuration's products, looked up by product code.
                         QHash<QString, Value> entregas;
                         {
                             data::Field* produto = VZQEntregaProd.fieldByName(QStringLiteral("ENPR_CODIGO"));
                             data::Field* data = VZQEntregaProd.fieldByName(QStringLiteral("ENPR_DATA"));
                             for (VZQEntregaProd.first(); !VZQEntregaProd.eof(); VZQEntregaProd.next())
                                 if (!entregas.contains(produto->asString()))
                                     entregas.insert(produto->asString(), data->value());
                         }
                         const int linhas = VZQProdutos.recordCount();
                         barra.maximo(linhas);
                         ins.params().setArraySize(linhas);
                         const auto f = [this](const char* nome) {
                             return VZQProdutos.fieldByName(QLatin1String(nome));
                         };
                         int i = 0;
                         for (VZQProdutos.first(); !VZQProdutos.eof(); VZQProdutos.next()) {
                             const auto poe = [&](const char* nome, const Value& v) {
                                 ins.paramByName(QLatin1String(nome)).setValueAt(i, v);
                             };
                             const QString produto = f("CODIGO")->asString();
                             poe("CODIGO", codigo);
                             poe("PRODUTO", Value(produto));
                             poe("DESCRICAO", texto(f("DESCRICAO")));
                             poe("UNIDADE", texto(f("UNIDADE")));
                             poe("PESO", Value(f("PESO")->asFloat()));
                             poe("COLECAO", texto(f("COLECAO")));
                             poe("LINHA", texto(f("LINHA")));
                             poe("DESCLINHA", texto(f("DESCLINHA")));
                             poe("DTENTREGA", entregas.value(produto));
                             poe("MARCA", texto(f("MARCA")));
                             poe("DESCMARCA", texto(f("DESC_MARCA")));
                             poe("GRUPO", texto(f("GRUPO")));
                             poe("DESCGRUPO", texto(f("DESC_GRUPO")));
                             ++i;
                             barra.posicao(i);
                         }
                         if (i > 0) executa(*this, ins, i, kProdutos);
                     });
}

bool TDMConfig::GravaCfgPAITEN(IProgressSink* poProgresso)
{
    TVZQuery ins;
    ins.setDatabase(&VZDtConfig);
    poeLinhas(
        ins,
        {QStringLiteral("INSERT INTO PA_ITEN ("),
         QStringLiteral("PAIT_CONFIG, PAIT_CODI, PAIT_COR, PAIT_TAM,"),
         QStringLiteral(
             "PAIT_DSCOR, PAIT_IDESGOTADO, PAIT_BLOQUEIA_EST, PAIT_FAIXA_TAM, PAIT_POS_TAM, PAIT_GRUPO_COR"),
         QStringLiteral(") VALUES ("), QStringLiteral(":PAIT_CONFIG, :PAIT_CODI, :PAIT_COR, :PAIT_TAM,"),
         QStringLiteral(":PAIT_DSCOR, :PAIT_IDESGOTADO, :PAIT_BLOQUEIA_EST, :PAIT_FAIXA_TAM, :PAIT_POS_TAM, "
                        ":PAIT_GRUPO_COR)")});
    const Progresso barra{poProgresso};
    return reescreve(*this, poProgresso, QStringLiteral("Gravando os Dados Adicionais dos Produtos"),
                     "PA_ITEN", "PAIT_CONFIG", {&VZQPAITENS, &VZQTabTam}, [&](const Value& codigo) {
                         const int conf = int(codigo.toInt64());
                         SelectVZQCfgItensEsgotados(conf);
                         SelectVZQCfgItensBloqEst(conf);
                         SelectVZPAITENS();
                         SelectVZQTabTam();
                         SelectVZQGrupoCor();

                         const QSet<QString> esgotados =
                             chaves(VZQCfgItensEsgotados, "CIE_CODI", "CIE_COR", "CIE_TAM");
                         const QSet<QString> bloqueados =
                             chaves(VZQCfgItensBloqEst, "CIB_CODI", "CIB_COR", "CIB_TAM");
                         // Size bands by size and colour groups by colour; the first row of each wins.
                         const bool porFaixa = sParamVEN180 == QLatin1String("S") && produtos(*this);
                         const bool porGrupo = sParamVEN190 == QLatin1String("S");
                         QHash<QString, QString> faixas;
                         QHash<QString, QString> grupos;
                         if (porFaixa) {
                             data::Field* tam = VZQTabTam.fieldByName(QStringLiteral("TAM"));
                             data::Field* faixa = VZQTabTam.fieldByName(QStringLiteral("FAIXA_PRECO"));
                             for (VZQTabTam.first(); !VZQTabTam.eof(); VZQTabTam.next())
                                 if (!faixas.contains(tam->asString()))
                                     faixas.insert(tam->asString(), faixa->asString());
                         }
                         if (porGrupo) {
                             data::Field* cor = VZQGrupoCor.fieldByName(QStringLiteral("COR"));
                             data::Field* grupo = VZQGrupoCor.fieldByName(QStringLiteral("GRUPO"));
                             for (VZQGrupoCor.first(); !VZQGrupoCor.eof(); VZQGrupoCor.next())
                                 if (!grupos.contains(cor->asString()))
                                     grupos.insert(cor->asString(), grupo->asString());
                         }
                         const QString uu = QStringLiteral("UU");
                         const Value sim(QStringLiteral("S"));
                         const Value nao(QStringLiteral("N"));

                         const int linhas = VZQPAITENS.recordCount();
                         barra.maximo(linhas);
                         ins.params().setArraySize(linhas);
                         data::Field* fCodigo = VZQPAITENS.fieldByName(QStringLiteral("CODIGO"));
                         data::Field* fCor = VZQPAITENS.fieldByName(QStringLiteral("COR"));
                         data::Field* fTam = VZQPAITENS.fieldByName(QStringLiteral("TAM"));
                         data::Field* fDescricao = VZQPAITENS.fieldByName(QStringLiteral("DESCRICAO"));
                         data::Field* fPosicao = VZQPAITENS.fieldByName(QStringLiteral("POSICAO"));
                         int i = 0;
                         for (VZQPAITENS.first(); !VZQPAITENS.eof(); VZQPAITENS.next()) {
                             const auto poe = [&](const char* nome, const Value& v) {
                                 ins.paramByName(QLatin1String(nome)).setValueAt(i, v);
                             };
                             const QString item = fCodigo->asString();
                             const QString cor = fCor->asString();
                             const QString tam = fTam->asString();
                             const QString chave = chaveItem(item, cor, tam);
                             poe("PAIT_CONFIG", codigo);
                             poe("PAIT_CODI", Value(item));
                             poe("PAIT_COR", Value(cor));
                             poe("PAIT_TAM", Value(tam));
                             poe("PAIT_DSCOR", texto(fDescricao));
                             poe("PAIT_IDESGOTADO", esgotados.contains(chave) ? sim : nao);
                             poe("PAIT_BLOQUEIA_EST", bloqueados.contains(chave) ? sim : nao);
                             poe("PAIT_FAIXA_TAM", Value(porFaixa ? faixas.value(tam, uu) : uu));
                             poe("PAIT_POS_TAM", Value(fPosicao->asInteger()));
                             poe("PAIT_GRUPO_COR", Value(porGrupo ? grupos.value(cor, uu) : uu));
                             ++i;
                             barra.posicao(i);
                         }
                         if (i > 0) executa(*this, ins, i, kItens);
                     });
}

bool TDMConfig::GravaCfgOrdemProdutos(IProgressSink* poProgresso)
{
    TVZQuery ins;
    ins.setDatabase(&VZDtConfig);
    poeLinhas(ins, {QStringLiteral("INSERT INTO PRODUTO_ORDEM (COD_CONFIG, COD_PAITEM, COR, TAM, ORDEM)"),
                    QStringLiteral("VALUES (:CONFIGURACAO, :ITEM, :COR, :TAMANHO, :ORDEM)")});
    const Progresso barra{poProgresso};
    return reescreve(*this, poProgresso, QStringLiteral("Gravando a Ordem de Proporções de Produtos"),
                     "PRODUTO_ORDEM", "COD_CONFIG", {&VZQOrdemProdutos}, [&](const Value& codigo) {
                         SelectVZQOrdemProdutos();
                         const int linhas = VZQOrdemProdutos.recordCount();
                         barra.maximo(linhas);
                         ins.params().setArraySize(linhas);
                         data::Field* fCodigo = VZQOrdemProdutos.fieldByName(QStringLiteral("CODIGO"));
                         data::Field* fCor = VZQOrdemProdutos.fieldByName(QStringLiteral("COR"));
                         data::Field* fTam = VZQOrdemProdutos.fieldByName(QStringLiteral("TAM"));
                         data::Field* fOrdem = VZQOrdemProdutos.fieldByName(QStringLiteral("ORDEM"));
                         int i = 0;
                         for (VZQOrdemProdutos.first(); !VZQOrdemProdutos.eof(); VZQOrdemProdutos.next()) {
                             const auto poe = [&](const char* nome, const Value& v) {
                                 ins.paramByName(QLatin1String(nome)).setValueAt(i, v);
                             };
                             poe("CONFIGURACAO", Value(codigo.toInt64()));
                             poe("ITEM", texto(fCodigo));
                             poe("COR", texto(fCor));
                             poe("TAMANHO", texto(fTam));
                             poe("ORDEM", texto(fOrdem));
                             ++i;
                             barra.posicao(i);
                         }
                         if (i > 0) executa(*this, ins, i, kOrdem);
                     });
}

// ---- delivery dates -------------------------------------------------------------------------------------------

bool TDMConfig::ValidaDataEntregaItensCarga(int pConfig, const QDateTime& pDataDe, const QDateTime& pDataAte)
{
    TVZQuery q;
    q.setDatabase(&VZDtConfig);
    q.sql().add(QStringLiteral("SELECT MIN(EP.ENPR_DATA) AS MENOR_DATA, MAX(EP.ENPR_DATA) AS MAIOR_DATA"));
    q.sql().add(QStringLiteral("FROM ENTREGA_PROD EP"));
    q.sql().add(QStringLiteral("WHERE EP.ENPR_CONFIG = :CONFIG"));
    q.paramByName(QStringLiteral("CONFIG")).setAsInteger(pConfig);
    q.Open();
    data::Field* menorCampo = q.fieldByName(QStringLiteral("MENOR_DATA"));
    data::Field* maiorCampo = q.fieldByName(QStringLiteral("MAIOR_DATA"));
    if (q.isEmpty() || (menorCampo->isNull() && maiorCampo->isNull())) return true;
    const QDateTime menor = menorCampo->asDateTime();
    const QDateTime maior = maiorCampo->asDateTime();
    return pDataDe <= menor && menor <= pDataAte && pDataDe <= maior && maior <= pDataAte;
}

} // namespace vz
