/*
 * Builds the numbered schema-upgrade steps for a Firebird database, plus the SQL text those steps
 * carry. Fixed statements are spelled out as fragment lists joined by MontaScript. Small factories
 * wrap each statement in a TScriptCfg tagged with a test kind and the table, column, size, name or
 * key columns that go with it. Some script kinds (AlteraColunas, AtualizaNovas, RemoveChave,
 * AlimentaPosTam) store only data, and ScriptAlteraColunas, ScriptAtualizaColunas and
 * ScriptRemoveRestricao build SQL text from data of that kind. PassosAtualizaBaseCfg and
 * TabelasBaseCfg return lists that are built once, on their first call.
 */
#include "UntScriptsCfg.h"

#include <QDate>

namespace vz {

// The static hooks start as empty std::function objects; invoking an empty one throws
// std::bad_function_call, so any call site has to test it first.
std::function<void(const QString&)> TAtualizaBaseHooks::antesDeExecutar;
std::function<void()> TAtualizaBaseHooks::antesDeLerCatalogo;
std::function<void()> TAtualizaBaseHooks::grupoDesfeito;
std::function<void()> TAtualizaBaseHooks::depoisDoCommit;
// Starts at zero; nothing in this file changes it.
int TAtualizaBaseHooks::scriptsPorCommit = 0;

// Joins the fragments with one space after each, so a statement may be split anywhere between
// tokens and each fragment keeps its own punctuation. {"UPDATE T", "SET A = 1;"} gives "UPDATE T
// SET A = 1; " with a trailing space, and an empty list gives an empty string.
QString MontaScript(const QStringList& linhas)
{
    QString out;
    for (const QString& l : linhas) out += l + QLatin1Char(' ');
    return out;
}

// --- statements whose text depends on the database --------------------------------------------------

QString ScriptAlteraColunas(const QString& tabela, const QVector<TAcaoColunaCfg>& acoes)
{
    // Folds all actions into one ALTER TABLE statement. The first action carries the "ALTER TABLE"
    // prefix and later ones a leading space; each ends with a comma except the last, which ends
    // with a semicolon. For REPRESEN with add IDINSTALACAO VARCHAR(1) and add DSEMAIL VARCHAR(128)
    // the result is "ALTER TABLE REPRESEN ADD IDINSTALACAO VARCHAR(1),  ADD DSEMAIL VARCHAR(128);
    // ". An empty list yields an empty string.
    QStringList linhas;
    for (int i = 0; i < acoes.size(); ++i) {
        const TAcaoColunaCfg& a = acoes[i];
        // A drop uses only campo; its tipo is ignored.
        QString l = a.remove ? QStringLiteral("DROP ") + a.campo
                             : QStringLiteral("ADD ") + a.campo + QLatin1Char(' ') + a.tipo;
        l += i + 1 < acoes.size() ? QStringLiteral(",") : QStringLiteral(";");
        linhas << (i == 0 ? QStringLiteral("ALTER TABLE ") + tabela + QLatin1Char(' ') + l
                          : QStringLiteral(" ") + l);
    }
    return MontaScript(linhas);
}

// Sets every listed column in every row, as the statement has no WHERE. Each valor is pasted in as
// raw SQL, so text literals come quoted ('P') and a bare name copies another column (PREC_PRECO).
// With {IDTIPOITEM, 'P'} on PARAMETROS it gives "UPDATE PARAMETROS SET IDTIPOITEM = 'P' ", with no
// semicolon.
QString ScriptAtualizaColunas(const QString& tabela, const QVector<TAtribuicaoCfg>& atribuicoes)
{
    QStringList sets;
    for (const TAtribuicaoCfg& a : atribuicoes) sets << a.campo + QStringLiteral(" = ") + a.valor;
    return MontaScript(
        {QStringLiteral("UPDATE ") + tabela + QStringLiteral(" SET ") + sets.join(QStringLiteral(", "))});
}

// Takes the constraint name ready-made; the table and the name are inserted as given, without
// quoting.
QString ScriptRemoveRestricao(const QString& tabela, const QString& restricao)
{
    return MontaScript({QStringLiteral("ALTER TABLE ") + tabela + QStringLiteral(" DROP CONSTRAINT ") +
                        restricao + QLatin1Char(';')});
}

// --- fixed scripts --------------------------------------------------------------------------------------

QString ScriptCriaParametros()
{
    // The fragments form one CREATE TABLE; only the last fragment closes the column list and
    // carries the semicolon.
    return MontaScript({
        QStringLiteral("CREATE TABLE PARAMETROS ("),
        QStringLiteral("DSHOSTSERV VARCHAR(125),"),
        QStringLiteral("NRPORTASERV SMALLINT,"),
        QStringLiteral("DSPASTAINSTALACAO VARCHAR(128),"),
        QStringLiteral("NMEMAILUSUARIO VARCHAR(80),"),
        QStringLiteral("DSEMAILSENHA VARCHAR(20),"),
        QStringLiteral("DSEMAILHOST VARCHAR(128),"),
        QStringLiteral("NREMAILPORTA SMALLINT,"),
        QStringLiteral("DSEMAILENVIO VARCHAR(128),"),
        QStringLiteral("DSEMAILCORPO BLOB SUB_TYPE 1 SEGMENT SIZE 1024 CHARACTER SET NONE,"),
        QStringLiteral("IDEMAILAUTENTICACAO VARCHAR(1),"),
        QStringLiteral("IDEMAILSEGURA VARCHAR(1));"),
    });
}

QString ScriptPrecFaixaTamUU()
{
    // Gives 'UU' to every row whose PREC_FAIXA_TAM is null or only blanks, since TRIM of NULL is
    // NULL and TRIM of blanks is the empty string. Without this, the NOT NULL change and the
    // primary key that use the column would fail on those rows.
    return MontaScript({
        QStringLiteral("UPDATE TABPRE_PRODUTO SET PREC_FAIXA_TAM = 'UU'"),
        QStringLiteral("WHERE (TRIM(PREC_FAIXA_TAM) IS NULL) OR (TRIM(PREC_FAIXA_TAM) = '');"),
    });
}

QString ScriptNotNull(const QString& tabela, const QString& campo)
{
    // Produces, for example, "ALTER TABLE TABPRE_PRODUTO ALTER PREC_FAIXA_TAM SET NOT NULL; ". The
    // database rejects it while any row still holds NULL in the column, which is why each step
    // places a fill script before it.
    return MontaScript({QStringLiteral("ALTER TABLE ") + tabela + QStringLiteral(" ALTER ") + campo +
                        QStringLiteral(" SET NOT NULL;")});
}

QString ScriptPrecFaixaTamNotNull()
{
    return ScriptNotNull(QStringLiteral("TABPRE_PRODUTO"), QStringLiteral("PREC_FAIXA_TAM"));
}

QString ScriptPkTabpreProduto()
{
    // Rebuilds the five-column primary key and names its backing index IDX_TABPRE_PRODUTO through
    // USING INDEX. Every key column must already be NOT NULL, which step 2 ensures for
    // PREC_FAIXA_TAM before this runs.
    return MontaScript({
        QStringLiteral("ALTER TABLE TABPRE_PRODUTO ADD CONSTRAINT PK_TABPRE_PRODUTO"),
        QStringLiteral("PRIMARY KEY (PREC_CONFIG, PREC_PRODUTO,PREC_TABELA,PREC_FAIXA_TAM,PREC_FAIXA)"),
        QStringLiteral("USING INDEX IDX_TABPRE_PRODUTO;"),
    });
}

QString ScriptPkTabpreProdutoGrupoCor()
{
    // The same key with PREC_GRUPO_COR as a sixth column. Step 56 uses it after removing the old
    // key, since a table holds only one primary key.
    return MontaScript({
        QStringLiteral("ALTER TABLE TABPRE_PRODUTO ADD CONSTRAINT PK_TABPRE_PRODUTO"),
        QStringLiteral(
            "PRIMARY KEY (PREC_CONFIG, PREC_PRODUTO,PREC_TABELA,PREC_FAIXA_TAM,PREC_FAIXA,PREC_GRUPO_COR)"),
        QStringLiteral("USING INDEX IDX_TABPRE_PRODUTO;"),
    });
}

QString ScriptPrecGrupoCorUU()
{
    // Blank or null PREC_GRUPO_COR becomes 'UU', as for PREC_FAIXA_TAM, so the column can become
    // NOT NULL and join the key.
    return MontaScript({
        QStringLiteral("UPDATE TABPRE_PRODUTO SET PREC_GRUPO_COR = 'UU'"),
        QStringLiteral("WHERE (TRIM(PREC_GRUPO_COR) IS NULL) OR (TRIM(PREC_GRUPO_COR) = '');"),
    });
}

QString ScriptPrecGrupoCorNotNull()
{
    return ScriptNotNull(QStringLiteral("TABPRE_PRODUTO"), QStringLiteral("PREC_GRUPO_COR"));
}

QString ScriptAlteraTipo(const QString& tabela, const QString& campo, const QString& tipo, bool column)
{
    // column picks between "ALTER COLUMN" and a bare "ALTER" before the name; alarga passes true
    // unless told otherwise, and step 3 passes false. For TABPRE_PRODUTO, PREC_FAIXA_TAM,
    // VARCHAR(4) and false, the text is "ALTER TABLE TABPRE_PRODUTO ALTER PREC_FAIXA_TAM TYPE
    // VARCHAR(4); ".
    return MontaScript({QStringLiteral("ALTER TABLE ") + tabela +
                        (column ? QStringLiteral(" ALTER COLUMN ") : QStringLiteral(" ALTER ")) + campo +
                        QStringLiteral(" TYPE ") + tipo + QLatin1Char(';')});
}

QString ScriptPkCliente()
{
    // This statement carries no trailing semicolon, as in ScriptPkContatoCli.
    return MontaScript(
        {QStringLiteral("ALTER TABLE CLIENTE ADD CONSTRAINT PK_CLIENTE PRIMARY KEY (CLI_CODI)")});
}

QString ScriptPkContatoCli()
{
    return MontaScript({QStringLiteral(
        "ALTER TABLE CONTATO_CLI ADD CONSTRAINT PK_CONTATO_CLI PRIMARY KEY (CONT_CCLI, CONT_ITEM)")});
}

QString ScriptAdicionaColuna(const QString& tabela, const QString& campo, const QString& tipo)
{
    // Adds no semicolon itself: adiciona appends one to tipo and adicionaSemPontoVirgula does not,
    // so this one helper serves both forms.
    return MontaScript({QStringLiteral("ALTER TABLE ") + tabela + QStringLiteral(" ADD ") + campo +
                        QLatin1Char(' ') + tipo});
}

QString ScriptRemoveDuplicadosPaIten()
{
    // Keeps one row per (PAIT_CONFIG, PAIT_CODI, PAIT_COR, PAIT_TAM). A row is deleted when its
    // RDB$DB_KEY differs from the first DB key the subquery finds for the same four values. With
    // no ORDER BY, the surviving duplicate is whichever row the subquery returns first. A row with
    // NULL in any of the four never matches itself in the subquery, so the comparison is unknown
    // and that row is kept.
    return MontaScript({
        QStringLiteral("DELETE FROM PA_ITEN P"),
        QStringLiteral("WHERE P.RDB$DB_KEY <> (SELECT FIRST 1 P1.RDB$DB_KEY FROM PA_ITEN P1"),
        QStringLiteral("WHERE P1.PAIT_CONFIG = P.PAIT_CONFIG AND P1.PAIT_CODI = P.PAIT_CODI"),
        QStringLiteral("AND P1.PAIT_COR = P.PAIT_COR AND P1.PAIT_TAM = P.PAIT_TAM)"),
    });
}

QString ScriptPkPaIten()
{
    // Runs after the duplicate removal in step 14, because a primary key cannot be added while two
    // rows share the four key values.
    return MontaScript({
        QStringLiteral("ALTER TABLE PA_ITEN ADD CONSTRAINT PK_PA_ITEN"),
        QStringLiteral("PRIMARY KEY (PAIT_CONFIG, PAIT_CODI, PAIT_COR, PAIT_TAM)"),
        QStringLiteral("USING INDEX IDX_PA_ITEN;"),
    });
}

QString ScriptRemoveDuplicadosEsgotados()
{
    // The same de-duplication as for PA_ITEN, applied to the four CIE_ key columns of
    // CONFIG_ITENS_ESGOTADOS.
    return MontaScript({
        QStringLiteral("DELETE FROM CONFIG_ITENS_ESGOTADOS P"),
        QStringLiteral("WHERE P.RDB$DB_KEY <> (SELECT FIRST 1 P1.RDB$DB_KEY FROM CONFIG_ITENS_ESGOTADOS P1"),
        QStringLiteral("WHERE P1.CIE_CONFIG = P.CIE_CONFIG AND P1.CIE_CODI = P.CIE_CODI"),
        QStringLiteral("AND P1.CIE_COR = P.CIE_COR AND P1.CIE_TAM = P.CIE_TAM)"),
    });
}

QString ScriptPkEsgotados()
{
    // The backing index takes the same name as the constraint, PK_CONFIG_ITENS_ESGOTADOS.
    return MontaScript({
        QStringLiteral("ALTER TABLE CONFIG_ITENS_ESGOTADOS ADD CONSTRAINT PK_CONFIG_ITENS_ESGOTADOS"),
        QStringLiteral("PRIMARY KEY (CIE_CONFIG, CIE_CODI, CIE_COR, CIE_TAM)"),
        QStringLiteral("USING INDEX PK_CONFIG_ITENS_ESGOTADOS;"),
    });
}

QString ScriptCriaConfigImagem()
{
    // CNFIMG_CONFIG is declared NOT NULL here so the primary key from ScriptPkConfigImagem can use
    // it.
    return MontaScript({
        QStringLiteral("CREATE TABLE CONFIG_IMAGEM ("),
        QStringLiteral("CNFIMG_CONFIG INTEGER NOT NULL,"),
        QStringLiteral("CNFIMG_IMAGEM BLOB SUB_TYPE 0 SEGMENT SIZE 4096);"),
    });
}

QString ScriptPkConfigImagem()
{
    return MontaScript({QStringLiteral(
        "ALTER TABLE CONFIG_IMAGEM ADD CONSTRAINT PK_CONFIG_IMAGEM PRIMARY KEY (CNFIMG_CONFIG);")});
}

QString ScriptFkConfigImagem()
{
    // Ties each image row to an existing CONFIG row through CONF_CODIGO; step 15 adds this after
    // the table and its key.
    return MontaScript({QStringLiteral("ALTER TABLE CONFIG_IMAGEM ADD CONSTRAINT FK_CONFIG_IMAGEM_1 FOREIGN "
                                       "KEY (CNFIMG_CONFIG) REFERENCES CONFIG (CONF_CODIGO);")});
}

QString ScriptDataEntrega(const QString& campo, int ano, int mes, int dia)
{
    // The date travels as 'MM/DD/YYYY'.
    const QString data = QDate(ano, mes, dia).toString(QStringLiteral("MM/dd/yyyy"));
    // Only NULL cells are filled, so dates already set are kept. For 2000, 1, 1 the text is
    // "UPDATE CONFIG SET CONF_DTDEENTREGA = '01/01/2000' WHERE CONF_DTDEENTREGA IS NULL ". An
    // impossible date makes the QDate invalid, toString then returns an empty string, and the
    // literal becomes ''.
    return MontaScript(
        {QStringLiteral("UPDATE CONFIG SET ") + campo + QStringLiteral(" = '") + data + QStringLiteral("'"),
         QStringLiteral("WHERE ") + campo + QStringLiteral(" IS NULL")});
}

QString ScriptCriaTabPrz()
{
    // Both key columns are NOT NULL here so ScriptPkTabPrz can later key on them.
    return MontaScript({
        QStringLiteral("CREATE TABLE TABPRZ ("),
        QStringLiteral("TABP_CONFIG INTEGER NOT NULL,"),
        QStringLiteral("TABP_PRAZO VARCHAR(4) NOT NULL,"),
        QStringLiteral("TABP_DESCRICAO VARCHAR(60));"),
    });
}

QString ScriptPkTabPrz()
{
    return MontaScript({
        QStringLiteral("ALTER TABLE TABPRZ ADD CONSTRAINT PK_TABPRZ"),
        QStringLiteral("PRIMARY KEY (TABP_CONFIG, TABP_PRAZO)"),
        QStringLiteral("USING INDEX IDX_TABPRZ;"),
    });
}

QString ScriptCriaProdutoOrdem()
{
    // Declares the primary key inline, so step 25 needs no separate key script; CHARACTER SET NONE
    // and COLLATE NONE are spelled out on each text column.
    return MontaScript({
        QStringLiteral("CREATE TABLE PRODUTO_ORDEM ("),
        QStringLiteral("COD_CONFIG INTEGER NOT NULL,"),
        QStringLiteral("COD_PAITEM VARCHAR(15) CHARACTER SET NONE NOT NULL COLLATE NONE,"),
        QStringLiteral("COR VARCHAR(6) CHARACTER SET NONE NOT NULL COLLATE NONE,"),
        QStringLiteral("TAM VARCHAR(4) CHARACTER SET NONE NOT NULL COLLATE NONE,"),
        QStringLiteral("ORDEM INTEGER NOT NULL,"),
        QStringLiteral("CONSTRAINT PRODUTO_ORDEM_PK PRIMARY KEY (COD_CONFIG, COD_PAITEM, COR, TAM, ORDEM));"),
    });
}

QString ScriptCriaIndice(const QString& indice, const QString& tabela, const QString& campos)
{
    // campos is pasted in as written, so it can hold a comma list such as "COD_PAITEM, COR, TAM,
    // ORDEM". ("IDX_PEDIDO_A", "PEDIDO", "PED_NUME") gives "CREATE INDEX IDX_PEDIDO_A ON PEDIDO
    // (PED_NUME); ".
    return MontaScript({QStringLiteral("CREATE INDEX ") + indice + QStringLiteral(" ON ") + tabela +
                        QStringLiteral(" (") + campos + QStringLiteral(");")});
}

QString ScriptCriaItensBloqEst()
{
    // All four columns are NOT NULL, as the key from ScriptPkItensBloqEst spans every one of them.
    return MontaScript({
        QStringLiteral("CREATE TABLE CONFIG_ITENS_BLOQ_EST ("),
        QStringLiteral("CIB_CONFIG INTEGER NOT NULL,"),
        QStringLiteral("CIB_CODI VARCHAR(15) NOT NULL,"),
        QStringLiteral("CIB_COR VARCHAR(6) NOT NULL,"),
        QStringLiteral("CIB_TAM VARCHAR(4) NOT NULL);"),
    });
}

QString ScriptPkItensBloqEst()
{
    return MontaScript(
        {QStringLiteral("ALTER TABLE CONFIG_ITENS_BLOQ_EST ADD CONSTRAINT PK_CONFIG_ITENS_BLOQ_EST PRIMARY "
                        "KEY (CIB_CONFIG,CIB_CODI,CIB_COR,CIB_TAM);")});
}

QString ScriptFkItensBloqEst()
{
    return MontaScript(
        {QStringLiteral("ALTER TABLE CONFIG_ITENS_BLOQ_EST ADD CONSTRAINT FK_CONFIG_ITENS_BLOQ_EST FOREIGN "
                        "KEY (CIB_CONFIG) REFERENCES CONFIG(CONF_CODIGO);")});
}

QString ScriptCriaEntregaProd()
{
    // ENPR_DATA may be NULL; the other two columns form the key.
    return MontaScript({
        QStringLiteral("CREATE TABLE ENTREGA_PROD ("),
        QStringLiteral("ENPR_CONFIG INTEGER NOT NULL,"),
        QStringLiteral("ENPR_CODIGO VARCHAR(15) NOT NULL,"),
        QStringLiteral("ENPR_DATA DATE);"),
    });
}

QString ScriptPkEntregaProd()
{
    return MontaScript({QStringLiteral(
        "ALTER TABLE ENTREGA_PROD ADD CONSTRAINT PK_ENTREGA_PROD PRIMARY KEY (ENPR_CONFIG,ENPR_CODIGO);")});
}

QString ScriptFkEntregaProd()
{
    return MontaScript({QStringLiteral("ALTER TABLE ENTREGA_PROD ADD CONSTRAINT FK_ENTREGA_PROD FOREIGN KEY "
                                       "(ENPR_CONFIG) REFERENCES CONFIG(CONF_CODIGO);")});
}

QString ScriptCriaRelatorio()
{
    // The two BLOB SUB_TYPE 1 columns are text blobs.
    return MontaScript({
        QStringLiteral("CREATE TABLE RELATORIO ("),
        QStringLiteral("CODIGO VARCHAR(4) NOT NULL,"),
        QStringLiteral("NOME VARCHAR(50),"),
        QStringLiteral("DESCRICAO VARCHAR(100),"),
        QStringLiteral("ARQUIVO VARCHAR(20),"),
        QStringLiteral("CODIGOSQL BLOB SUB_TYPE 1 SEGMENT SIZE 1024,"),
        QStringLiteral("CODIGOSQL2 BLOB SUB_TYPE 1 SEGMENT SIZE 1024,"),
        QStringLiteral("ATIVO VARCHAR(1));"),
    });
}

QString ScriptPkRelatorio()
{
    // No constraint name is given, so the database names the key itself.
    return MontaScript({QStringLiteral("ALTER TABLE RELATORIO ADD PRIMARY KEY (CODIGO);")});
}

QString ScriptCriaRelParam()
{
    // EDIT is written in double quotes, making it a delimited identifier that the database matches
    // exactly as spelled.
    return MontaScript({
        QStringLiteral("CREATE TABLE REL_PARAM ("),
        QStringLiteral("COD_REL VARCHAR(4) NOT NULL,"),
        QStringLiteral("COD_CAMPO VARCHAR(2) NOT NULL,"),
        QStringLiteral("\"EDIT\" VARCHAR(15),"),
        QStringLiteral("LABEL VARCHAR(30),"),
        QStringLiteral("CAMPO VARCHAR(30),"),
        QStringLiteral("TIPO INTEGER,"),
        QStringLiteral("TAB_BUSCA VARCHAR(15),"),
        QStringLiteral("CPO_COD VARCHAR(15),"),
        QStringLiteral("CPO_DESC VARCHAR(15),"),
        QStringLiteral("CHAVE VARCHAR(1),"),
        QStringLiteral("REQUERIDO VARCHAR(1),"),
        QStringLiteral("ACESSO VARCHAR(1),"),
        QStringLiteral("MULTI VARCHAR(1));"),
    });
}

QString ScriptPkRelParam()
{
    return MontaScript({QStringLiteral("ALTER TABLE REL_PARAM ADD PRIMARY KEY (COD_REL,COD_CAMPO);")});
}

QString ScriptCriaRelParamOp()
{
    // This table gets no primary key; step 52 only creates it.
    return MontaScript({
        QStringLiteral("CREATE TABLE REL_PARAM_OP ("),
        QStringLiteral("COD_REL VARCHAR(4),"),
        QStringLiteral("CAMPO VARCHAR(15),"),
        QStringLiteral("COP_OP VARCHAR(2),"),
        QStringLiteral("DESC_OP VARCHAR(15),"),
        QStringLiteral("CODIGO VARCHAR(2));"),
    });
}

// --- the steps ------------------------------------------------------------------------------------------

namespace {

using T = TTesteCfg;

// Every text-based script goes through here: tipo is Texto, and the SQL is stored beside the test
// kind and the table, column and size that go with that test. tamanho defaults to 0 for tests that
// take no size.
TScriptCfg texto(T teste, const QString& tabela, const QString& campo, const QString& sql, int tamanho = 0)
{
    TScriptCfg s;
    s.tipo = TTipoScriptCfg::Texto;
    s.teste = teste;
    s.tabela = tabela;
    s.campo = campo;
    s.tamanho = tamanho;
    s.texto = sql;
    return s;
}

TScriptCfg criaTabela(const QString& tabela, const QString& sql)
{
    // A create script carries only the table name; campo stays empty.
    return texto(T::TabelaNaoExiste, tabela, {}, sql);
}

TScriptCfg adiciona(const QString& tabela, const QString& campo, const QString& tipo)
{
    // Appends the semicolon to the type, so ("CONFIG", "CONF_NRREFER", "INTEGER") yields "ALTER
    // TABLE CONFIG ADD CONF_NRREFER INTEGER; ".
    return texto(T::CampoNaoExiste, tabela, campo,
                 ScriptAdicionaColuna(tabela, campo, tipo + QLatin1Char(';')));
}

TScriptCfg adicionaSemPontoVirgula(const QString& tabela, const QString& campo, const QString& tipo)
{
    // The text ends with a space and no semicolon, for example "ALTER TABLE CONFIG ADD
    // CONF_DTDEENTREGA DATE ".
    return texto(T::CampoNaoExiste, tabela, campo, ScriptAdicionaColuna(tabela, campo, tipo));
}

TScriptCfg alarga(const QString& tabela, const QString& campo, int tamanho, bool column = true)
{
    // The target size goes both into the VARCHAR(n) text and into tamanho, stored with the
    // TamanhoCampoMenor test. alarga(CLIENTE, "CLI_CODI", 6) gives "ALTER TABLE CLIENTE ALTER
    // COLUMN CLI_CODI TYPE VARCHAR(6); " with tamanho 6.
    return texto(T::TamanhoCampoMenor, tabela, campo,
                 ScriptAlteraTipo(tabela, campo, QStringLiteral("VARCHAR(%1)").arg(tamanho), column),
                 tamanho);
}

TScriptCfg seAceitaNulo(const QString& tabela, const QString& campo, const QString& sql)
{
    // Used twice per column in steps 2, 18, 19 and 56: first to fill the nulls, then to set NOT
    // NULL. Both uses carry the same CampoAceitaNulo test on the same column.
    return texto(T::CampoAceitaNulo, tabela, campo, sql);
}

TScriptCfg semChave(const QString& tabela, const QString& sql)
{
    // Each primary key script in montaPassos is wrapped here, placed after the script that drops
    // an old key or creates the table.
    return texto(T::SemChavePrimaria, tabela, {}, sql);
}

TScriptCfg restricao(const QString& nome, const QString& tabela, const QString& sql)
{
    // The constraint name goes into nome as well as into the SQL.
    TScriptCfg s = texto(T::RestricaoNaoExiste, tabela, {}, sql);
    s.nome = nome;
    return s;
}

TScriptCfg indice(const QString& nome, const QString& tabela, const QString& campos)
{
    // The index name is kept in nome and also written into the SQL, so the two always agree.
    TScriptCfg s = texto(T::IndiceNaoExiste, tabela, {}, ScriptCriaIndice(nome, tabela, campos));
    s.nome = nome;
    return s;
}

TScriptCfg alteraColunas(const QString& tabela, const QVector<TAcaoColunaCfg>& acoes)
{
    // Stores the action list rather than SQL; ScriptAlteraColunas turns such a list into a single
    // ALTER TABLE. The test kind is ColunasPendentes.
    TScriptCfg s;
    s.tipo = TTipoScriptCfg::AlteraColunas;
    s.teste = T::ColunasPendentes;
    s.tabela = tabela;
    s.acoes = acoes;
    return s;
}

TAcaoColunaCfg add(const QString& campo, const QString& tipo)
{
    // A false first member marks an add; drop sets it true and leaves tipo empty.
    return {false, campo, tipo};
}
TAcaoColunaCfg drop(const QString& campo)
{
    return {true, campo, {}};
}

TScriptCfg atualizaNovas(const QString& tabela, const QVector<TAtribuicaoCfg>& atribuicoes)
{
    TScriptCfg s;
    // Each call in montaPassos follows a script in the same step that adds those columns. The
    // assignments are kept as data; ScriptAtualizaColunas turns such a list into an UPDATE over
    // all rows.
    s.tipo = TTipoScriptCfg::AtualizaNovas;
    s.teste = T::ColunasNovas;
    s.tabela = tabela;
    s.atribuicoes = atribuicoes;
    return s;
}

TScriptCfg removeChave(const QString& tabela, T teste, const QString& campo = {}, int tamanho = 0,
                       const QStringList& campos = {})
{
    // No SQL is stored; the key to drop is described by teste and the extra fields. ChaveSemCampo
    // and ChaveCampoMenor use campo, the latter together with tamanho. ChaveDiferente uses campos,
    // the full key list.
    TScriptCfg s;
    s.tipo = TTipoScriptCfg::RemoveChave;
    s.teste = teste;
    s.tabela = tabela;
    s.campo = campo;
    s.tamanho = tamanho;
    s.campos = campos;
    return s;
}

TScriptCfg chaveDiferente(const QString& tabela, const QStringList& campos, const QString& sql)
{
    // campos is the same list the following removeChave receives, so the de-duplication and the
    // key drop in step 14 refer to one key definition.
    TScriptCfg s = texto(T::ChaveDiferente, tabela, {}, sql);
    s.campos = campos;
    return s;
}

TScriptCfg semTempo(TScriptCfg s)
{
    // Takes the script by value and returns the copy with the flag set, so it can wrap any factory
    // call inline.
    s.semTempoLimite = true;
    return s;
}

TPassoCfg passo(int numero, const QString& descricao, QVector<TScriptCfg> scripts)
{
    // numero and descricao are copied as given; scripts is moved in, so the vector built at the
    // call site is not copied again.
    TPassoCfg p;
    p.numero = numero;
    p.descricao = descricao;
    p.scripts = std::move(scripts);
    return p;
}

QVector<TPassoCfg> montaPassos()
{
    const QString TABPRE = QStringLiteral("TABPRE_PRODUTO");
    const QString PAITEN = QStringLiteral("PA_ITEN");
    const QString CONFIG = QStringLiteral("CONFIG");
    const QString CLIENTE = QStringLiteral("CLIENTE");
    const QString PEDIDO = QStringLiteral("PEDIDO");
    const QString PRODUTO = QStringLiteral("PRODUTO");
    const QString ESGOT = QStringLiteral("CONFIG_ITENS_ESGOTADOS");
    const QString V1 = QStringLiteral("VARCHAR(1)");
    // chavePaIten and chaveEsgot each serve two scripts in step 14: the de-duplication and the key
    // drop.
    const QStringList chavePaIten{QStringLiteral("PAIT_CONFIG"), QStringLiteral("PAIT_CODI"),
                                  QStringLiteral("PAIT_COR"), QStringLiteral("PAIT_TAM")};
    const QStringList chaveEsgot{QStringLiteral("CIE_CONFIG"), QStringLiteral("CIE_CODI"),
                                 QStringLiteral("CIE_COR"), QStringLiteral("CIE_TAM")};

    // Steps are appended with numbers 1 to 59 in ascending order, so a step's index in the vector
    // is its number minus one.
    QVector<TPassoCfg> p;
    // Step 1 creates PARAMETROS and gives REPRESEN two columns in one ALTER TABLE.
    p << passo(1, QStringLiteral("PARAMETROS"),
               {
                   criaTabela(QStringLiteral("PARAMETROS"), ScriptCriaParametros()),
                   alteraColunas(QStringLiteral("REPRESEN"),
                                 {add(QStringLiteral("IDINSTALACAO"), V1),
                                  add(QStringLiteral("DSEMAIL"), QStringLiteral("VARCHAR(128)"))}),
               });
    // Order matters here. The old key is removed first (its test is ChaveSemCampo on
    // PREC_FAIXA_TAM), then the column is added and blanks and nulls get 'UU'. The column is then
    // made NOT NULL, and only after that is the five-column key rebuilt, because every key column
    // must be non-null.
    p << passo(2, QStringLiteral("TABPRE_PRODUTO.PREC_FAIXA_TAM"),
               {
                   removeChave(TABPRE, T::ChaveSemCampo, QStringLiteral("PREC_FAIXA_TAM")),
                   adiciona(TABPRE, QStringLiteral("PREC_FAIXA_TAM"), QStringLiteral("VARCHAR(4)")),
                   seAceitaNulo(TABPRE, QStringLiteral("PREC_FAIXA_TAM"), ScriptPrecFaixaTamUU()),
                   seAceitaNulo(TABPRE, QStringLiteral("PREC_FAIXA_TAM"), ScriptPrecFaixaTamNotNull()),
                   semChave(TABPRE, ScriptPkTabpreProduto()),
                   adiciona(PAITEN, QStringLiteral("PAIT_FAIXA_TAM"), QStringLiteral("VARCHAR(4)")),
               });
    // To widen PREC_FAIXA_TAM, the key that holds it is dropped, the column is altered with the
    // bare ALTER form (column=false), and the key is built again; the same size 4 goes to
    // removeChave and to alarga.
    p << passo(3, QStringLiteral("TABPRE_PRODUTO.PREC_FAIXA_TAM VARCHAR(4)"),
               {
                   removeChave(TABPRE, T::ChaveCampoMenor, QStringLiteral("PREC_FAIXA_TAM"), 4),
                   alarga(TABPRE, QStringLiteral("PREC_FAIXA_TAM"), 4, false),
                   semChave(TABPRE, ScriptPkTabpreProduto()),
                   alarga(PAITEN, QStringLiteral("PAIT_FAIXA_TAM"), 4, false),
               });
    // The same drop, widen and rebuild pattern, for CLIENTE.CLI_CODI at size 6.
    p << passo(4, QStringLiteral("CLIENTE.CLI_CODI VARCHAR(6)"),
               {
                   removeChave(CLIENTE, T::ChaveCampoMenor, QStringLiteral("CLI_CODI"), 6),
                   alarga(CLIENTE, QStringLiteral("CLI_CODI"), 6),
                   semChave(CLIENTE, ScriptPkCliente()),
               });
    p << passo(
        5, QStringLiteral("CONTATO_CLI.CONT_CCLI VARCHAR(6)"),
        {
            removeChave(QStringLiteral("CONTATO_CLI"), T::ChaveCampoMenor, QStringLiteral("CONT_CCLI"), 6),
            alarga(QStringLiteral("CONTATO_CLI"), QStringLiteral("CONT_CCLI"), 6),
            semChave(QStringLiteral("CONTATO_CLI"), ScriptPkContatoCli()),
        });
    // Steps 6 to 8 carry no key script, only the widening.
    p << passo(6, QStringLiteral("CLIENTE.CLI_CODCLIREP VARCHAR(6)"),
               {alarga(CLIENTE, QStringLiteral("CLI_CODCLIREP"), 6)});
    p << passo(7, QStringLiteral("CLIENTE.CLI_CODCLIERP VARCHAR(6)"),
               {alarga(CLIENTE, QStringLiteral("CLI_CODCLIERP"), 6)});
    p << passo(8, QStringLiteral("PEDIDO.PED_CCLI VARCHAR(6)"),
               {alarga(PEDIDO, QStringLiteral("PED_CCLI"), 6)});
    {
        // This second script has no SQL text: tipo AlimentaPosTam, teste ColunasNovas, on
        // PAIT_POS_TAM. It follows the script that adds that column.
        TScriptCfg posTam;
        posTam.tipo = TTipoScriptCfg::AlimentaPosTam;
        posTam.teste = T::ColunasNovas;
        posTam.tabela = PAITEN;
        posTam.campo = QStringLiteral("PAIT_POS_TAM");
        p << passo(9, QStringLiteral("PA_ITEN.PAIT_POS_TAM"),
                   {adiciona(PAITEN, QStringLiteral("PAIT_POS_TAM"), QStringLiteral("INTEGER")), posTam});
    }
    p << passo(10, QStringLiteral("CLIENTE.CLI_NRDIAS"),
               {
                   adiciona(CLIENTE, QStringLiteral("CLI_NRDIAS"), QStringLiteral("INTEGER")),
                   adiciona(PEDIDO, QStringLiteral("PED_IDEXCLUIDO"), V1),
               });
    p << passo(11, QStringLiteral("CONFIG.CONF_VLRMINIMOPED"),
               {
                   adicionaSemPontoVirgula(CONFIG, QStringLiteral("CONF_VLRMINIMOPED"),
                                           QStringLiteral("NUMERIC(12,2) DEFAULT 0.0")),
               });
    p << passo(12, QStringLiteral("CONFIG.CONF_NRREFER"),
               {adiciona(CONFIG, QStringLiteral("CONF_NRREFER"), QStringLiteral("INTEGER"))});
    p << passo(13, QStringLiteral("CLIENTE.CLI_IDSTATUS"),
               {adiciona(CLIENTE, QStringLiteral("CLI_IDSTATUS"), V1)});
    // Drops DSPASTAINSTALACAO and adds IDTIPOITEM to PARAMETROS in one statement, then fills the
    // new PARAMETROS and CONFIG flags. For PA_ITEN and CONFIG_ITENS_ESGOTADOS the order is: remove
    // duplicates, drop the old key, drop columns, add the four-column key. The duplicates must go
    // before the key, or creating it meets repeated rows.
    p << passo(
        14, QStringLiteral("PARAMETROS.IDTIPOITEM"),
        {
            alteraColunas(QStringLiteral("PARAMETROS"),
                          {add(QStringLiteral("IDTIPOITEM"), V1), drop(QStringLiteral("DSPASTAINSTALACAO"))}),
            atualizaNovas(QStringLiteral("PARAMETROS"),
                          {{QStringLiteral("IDTIPOITEM"), QStringLiteral("'P'")}}),
            alteraColunas(CONFIG, {add(QStringLiteral("CONF_IDTPITEM"), V1),
                                   add(QStringLiteral("CONF_IDCONVERTE"), V1),
                                   add(QStringLiteral("CONF_IDDIGPRECO"), V1)}),
            atualizaNovas(CONFIG, {{QStringLiteral("CONF_IDTPITEM"), QStringLiteral("'P'")},
                                   {QStringLiteral("CONF_IDCONVERTE"), QStringLiteral("'N'")},
                                   {QStringLiteral("CONF_IDDIGPRECO"), QStringLiteral("'N'")}}),
            // From here on the scripts run without the statement time-out.
            semTempo(chaveDiferente(PAITEN, chavePaIten, ScriptRemoveDuplicadosPaIten())),
            semTempo(removeChave(PAITEN, T::ChaveDiferente, {}, 0, chavePaIten)),
            semTempo(
                alteraColunas(PAITEN, {drop(QStringLiteral("PAIT_DEPO")), drop(QStringLiteral("PAIT_LOTE")),
                                       drop(QStringLiteral("PAIT_QTDE"))})),
            semTempo(semChave(PAITEN, ScriptPkPaIten())),
            semTempo(adiciona(TABPRE, QStringLiteral("PREC_PRECO_ORI"), QStringLiteral("NUMERIC(12,2)"))),
            semTempo(adiciona(QStringLiteral("PED_ITEN"), QStringLiteral("PEDIT_PREC_ORI"),
                              QStringLiteral("NUMERIC(13,5)"))),
            semTempo(
                atualizaNovas(TABPRE, {{QStringLiteral("PREC_PRECO_ORI"), QStringLiteral("PREC_PRECO")}})),
            semTempo(atualizaNovas(QStringLiteral("PED_ITEN"),
                                   {{QStringLiteral("PEDIT_PREC_ORI"), QStringLiteral("PEDIT_PREC")}})),
            semTempo(chaveDiferente(ESGOT, chaveEsgot, ScriptRemoveDuplicadosEsgotados())),
            semTempo(removeChave(ESGOT, T::ChaveDiferente, {}, 0, chaveEsgot)),
            semTempo(
                alteraColunas(ESGOT, {drop(QStringLiteral("CIE_DEPO")), drop(QStringLiteral("CIE_LOTE"))})),
            semTempo(semChave(ESGOT, ScriptPkEsgotados())),
        });
    // Table, then key, then foreign key; restricao stores FK_CONFIG_IMAGEM_1 in nome for the
    // RestricaoNaoExiste test.
    p << passo(15, QStringLiteral("CONFIG_IMAGEM"),
               {
                   criaTabela(QStringLiteral("CONFIG_IMAGEM"), ScriptCriaConfigImagem()),
                   semChave(QStringLiteral("CONFIG_IMAGEM"), ScriptPkConfigImagem()),
                   restricao(QStringLiteral("FK_CONFIG_IMAGEM_1"), QStringLiteral("CONFIG_IMAGEM"),
                             ScriptFkConfigImagem()),
               });
    p << passo(16, QStringLiteral("CONFIG.CONF_IDCLIEMAILOBR"),
               {
                   alteraColunas(CONFIG, {add(QStringLiteral("CONF_IDCLIEMAILOBR"), V1),
                                          add(QStringLiteral("CONF_IDRELESTOQUE"), V1),
                                          add(QStringLiteral("CONF_IDIMGPRODUTO"), V1)}),
                   atualizaNovas(CONFIG, {{QStringLiteral("CONF_IDCLIEMAILOBR"), QStringLiteral("'N'")},
                                          {QStringLiteral("CONF_IDRELESTOQUE"), QStringLiteral("'N'")},
                                          {QStringLiteral("CONF_IDIMGPRODUTO"), QStringLiteral("'N'")}}),
               });
    p << passo(
        17, QStringLiteral("CONFIG.CONF_OBSERVACAO"),
        {
            adicionaSemPontoVirgula(CONFIG, QStringLiteral("CONF_OBSERVACAO"),
                                    QStringLiteral("BLOB SUB_TYPE 0 SEGMENT SIZE 1024 CHARACTER SET NONE")),
        });
    // Firebird 3 refuses ADD ... NOT NULL on a table with rows: add, fill, then make NOT NULL.
    p << passo(
        18, QStringLiteral("CONFIG.CONF_DTDEENTREGA"),
        {
            adicionaSemPontoVirgula(CONFIG, QStringLiteral("CONF_DTDEENTREGA"), QStringLiteral("DATE")),
            seAceitaNulo(CONFIG, QStringLiteral("CONF_DTDEENTREGA"),
                         ScriptDataEntrega(QStringLiteral("CONF_DTDEENTREGA"), 2000, 1, 1)),
            seAceitaNulo(CONFIG, QStringLiteral("CONF_DTDEENTREGA"),
                         ScriptNotNull(CONFIG, QStringLiteral("CONF_DTDEENTREGA"))),
        });
    // The same add, fill and NOT NULL pattern as step 18, with 12/31/2050 as the fill date.
    p << passo(
        19, QStringLiteral("CONFIG.CONF_DTATEENTREGA"),
        {
            adicionaSemPontoVirgula(CONFIG, QStringLiteral("CONF_DTATEENTREGA"), QStringLiteral("DATE")),
            seAceitaNulo(CONFIG, QStringLiteral("CONF_DTATEENTREGA"),
                         ScriptDataEntrega(QStringLiteral("CONF_DTATEENTREGA"), 2050, 12, 31)),
            seAceitaNulo(CONFIG, QStringLiteral("CONF_DTATEENTREGA"),
                         ScriptNotNull(CONFIG, QStringLiteral("CONF_DTATEENTREGA"))),
        });
    // The column is added allowing NULL, then set to 'N' on every row.
    p << passo(20, QStringLiteral("CONFIG.CONF_IDDIGCOLECAO"),
               {
                   adicionaSemPontoVirgula(CONFIG, QStringLiteral("CONF_IDDIGCOLECAO"), V1),
                   atualizaNovas(CONFIG, {{QStringLiteral("CONF_IDDIGCOLECAO"), QStringLiteral("'N'")}}),
               });
    p << passo(21, QStringLiteral("TABPRZ"),
               {
                   criaTabela(QStringLiteral("TABPRZ"), ScriptCriaTabPrz()),
                   semChave(QStringLiteral("TABPRZ"), ScriptPkTabPrz()),
                   adiciona(PEDIDO, QStringLiteral("PED_TABPRZ"), QStringLiteral("VARCHAR(4)")),
                   adicionaSemPontoVirgula(CONFIG, QStringLiteral("CONF_QTDEMAXITEM"),
                                           QStringLiteral("NUMERIC(10,3) DEFAULT 0.0")),
               });
    // Besides the DEFAULT of the new column, every existing row gets 0 through an UPDATE with no
    // WHERE.
    p << passo(22, QStringLiteral("TABPRECO.TABP_VLRMINIMO"),
               {
                   adicionaSemPontoVirgula(QStringLiteral("TABPRECO"), QStringLiteral("TABP_VLRMINIMO"),
                                           QStringLiteral("NUMERIC(12,2) DEFAULT 0.0")),
                   atualizaNovas(QStringLiteral("TABPRECO"),
                                 {{QStringLiteral("TABP_VLRMINIMO"), QStringLiteral("0")}}),
               });
    p << passo(
        23, QStringLiteral("REPRESEN.VERSAO_REP"),
        {adiciona(QStringLiteral("REPRESEN"), QStringLiteral("VERSAO_REP"), QStringLiteral("VARCHAR(10)"))});
    p << passo(
        24, QStringLiteral("PRODUTO.PROD_LINHA"),
        {
            alteraColunas(PRODUTO, {add(QStringLiteral("PROD_LINHA"), QStringLiteral("VARCHAR(5)")),
                                    add(QStringLiteral("PROD_DESCLINHA"), QStringLiteral("VARCHAR(50)"))}),
        });
    // Step 25 creates PRODUTO_ORDEM with its key, so step 26 can index it.
    p << passo(25, QStringLiteral("PRODUTO_ORDEM"),
               {criaTabela(QStringLiteral("PRODUTO_ORDEM"), ScriptCriaProdutoOrdem())});
    // Each index gets its own step; indice stores the index name with the IndiceNaoExiste test.
    p << passo(26, QStringLiteral("IDX_PRODUTO_ORDEM_A_VARIOS"),
               {indice(QStringLiteral("IDX_PRODUTO_ORDEM_A_VARIOS"), QStringLiteral("PRODUTO_ORDEM"),
                       QStringLiteral("COD_PAITEM, COR, TAM, ORDEM"))});
    p << passo(27, QStringLiteral("PRODUTO_IDX_PROD_CODI"),
               {indice(QStringLiteral("PRODUTO_IDX_PROD_CODI"), PRODUTO, QStringLiteral("PROD_CODI"))});
    p << passo(28, QStringLiteral("PRODUTO_IDX_PROD_CONF"),
               {indice(QStringLiteral("PRODUTO_IDX_PROD_CONF"), PRODUTO, QStringLiteral("PROD_CONF"))});
    p << passo(29, QStringLiteral("IDX_PRODUTO_A"),
               {indice(QStringLiteral("IDX_PRODUTO_A"), PRODUTO, QStringLiteral("PROD_COLECAO"))});
    p << passo(30, QStringLiteral("PA_ITEN_IDX_PAIT_CODI"),
               {indice(QStringLiteral("PA_ITEN_IDX_PAIT_CODI"), PAITEN, QStringLiteral("PAIT_CODI"))});
    p << passo(31, QStringLiteral("PA_ITEN_IDX_PAIT_COR"),
               {indice(QStringLiteral("PA_ITEN_IDX_PAIT_COR"), PAITEN, QStringLiteral("PAIT_COR"))});
    p << passo(32, QStringLiteral("PA_ITEN_IDX_PAIT_TAM"),
               {indice(QStringLiteral("PA_ITEN_IDX_PAIT_TAM"), PAITEN, QStringLiteral("PAIT_TAM"))});
    p << passo(33, QStringLiteral("IDX_PEDIDO_A"),
               {indice(QStringLiteral("IDX_PEDIDO_A"), PEDIDO, QStringLiteral("PED_NUME"))});
    p << passo(34, QStringLiteral("IDX_PEDIDO_B"),
               {indice(QStringLiteral("IDX_PEDIDO_B"), PEDIDO, QStringLiteral("PED_CODREP"))});
    p << passo(35, QStringLiteral("IDX_PEDIDO_C"),
               {indice(QStringLiteral("IDX_PEDIDO_C"), PEDIDO, QStringLiteral("PED_DTEM"))});
    p << passo(36, QStringLiteral("IDX_PEDIDO_D"),
               {indice(QStringLiteral("IDX_PEDIDO_D"), PEDIDO, QStringLiteral("PED_DTCA"))});
    p << passo(
        37, QStringLiteral("IDX_PED_ITEN_A"),
        {indice(QStringLiteral("IDX_PED_ITEN_A"), QStringLiteral("PED_ITEN"), QStringLiteral("PEDIT_NUME"))});
    p << passo(
        38, QStringLiteral("IDX_PED_ITEN_B"),
        {indice(QStringLiteral("IDX_PED_ITEN_B"), QStringLiteral("PED_ITEN"), QStringLiteral("PEDIT_CODI"))});
    p << passo(39, QStringLiteral("PEDIDO.PED_MD5"),
               {adiciona(PEDIDO, QStringLiteral("PED_MD5"), QStringLiteral("VARCHAR(32)"))});
    // CLI_PRZMEDIO is added, then set to 0 on every row.
    p << passo(40, QStringLiteral("CLIENTE.CLI_PRZMEDIO"),
               {
                   adiciona(CLIENTE, QStringLiteral("CLI_PRZMEDIO"), QStringLiteral("INTEGER")),
                   atualizaNovas(CLIENTE, {{QStringLiteral("CLI_PRZMEDIO"), QStringLiteral("0")}}),
               });
    // The same create, key and foreign key order as step 15, with FK_CONFIG_ITENS_BLOQ_EST as
    // nome.
    p << passo(41, QStringLiteral("CONFIG_ITENS_BLOQ_EST"),
               {
                   criaTabela(QStringLiteral("CONFIG_ITENS_BLOQ_EST"), ScriptCriaItensBloqEst()),
                   semChave(QStringLiteral("CONFIG_ITENS_BLOQ_EST"), ScriptPkItensBloqEst()),
                   restricao(QStringLiteral("FK_CONFIG_ITENS_BLOQ_EST"),
                             QStringLiteral("CONFIG_ITENS_BLOQ_EST"), ScriptFkItensBloqEst()),
               });
    p << passo(42, QStringLiteral("PA_ITEN.PAIT_BLOQUEIA_EST"),
               {adiciona(PAITEN, QStringLiteral("PAIT_BLOQUEIA_EST"), V1)});
    // A drop alone, built through the same action-list form as the adds.
    p << passo(43, QStringLiteral("PRODUTO.PROD_IMAGEM"),
               {alteraColunas(PRODUTO, {drop(QStringLiteral("PROD_IMAGEM"))})});
    p << passo(44, QStringLiteral("ENTREGA_PROD"),
               {
                   criaTabela(QStringLiteral("ENTREGA_PROD"), ScriptCriaEntregaProd()),
                   semChave(QStringLiteral("ENTREGA_PROD"), ScriptPkEntregaProd()),
                   restricao(QStringLiteral("FK_ENTREGA_PROD"), QStringLiteral("ENTREGA_PROD"),
                             ScriptFkEntregaProd()),
               });
    p << passo(45, QStringLiteral("PRODUTO.PROD_DT_ENTREGA"),
               {adiciona(PRODUTO, QStringLiteral("PROD_DT_ENTREGA"), QStringLiteral("DATE"))});
    p << passo(
        46, QStringLiteral("PED_ITEN.PEDIT_DT_ENTREGA"),
        {adiciona(QStringLiteral("PED_ITEN"), QStringLiteral("PEDIT_DT_ENTREGA"), QStringLiteral("DATE"))});
    p << passo(
        47, QStringLiteral("CONDICAO.COND_TABELA"),
        {adiciona(QStringLiteral("CONDICAO"), QStringLiteral("COND_TABELA"), QStringLiteral("VARCHAR(5)"))});
    p << passo(48, QStringLiteral("PRODUTO.PROD_MARCA"),
               {adiciona(PRODUTO, QStringLiteral("PROD_MARCA"), QStringLiteral("VARCHAR(4)"))});
    p << passo(49, QStringLiteral("PRODUTO.PROD_DESCMARCA"),
               {adiciona(PRODUTO, QStringLiteral("PROD_DESCMARCA"), QStringLiteral("VARCHAR(50)"))});
    // RELATORIO gets its key in a second script; REL_PARAM follows the same pattern, while
    // REL_PARAM_OP gets no key.
    p << passo(50, QStringLiteral("RELATORIO"),
               {
                   criaTabela(QStringLiteral("RELATORIO"), ScriptCriaRelatorio()),
                   semChave(QStringLiteral("RELATORIO"), ScriptPkRelatorio()),
               });
    p << passo(51, QStringLiteral("REL_PARAM"),
               {
                   criaTabela(QStringLiteral("REL_PARAM"), ScriptCriaRelParam()),
                   semChave(QStringLiteral("REL_PARAM"), ScriptPkRelParam()),
               });
    p << passo(52, QStringLiteral("REL_PARAM_OP"),
               {criaTabela(QStringLiteral("REL_PARAM_OP"), ScriptCriaRelParamOp())});
    p << passo(53, QStringLiteral("PRODUTO.PROD_GRUPO"),
               {adiciona(PRODUTO, QStringLiteral("PROD_GRUPO"), QStringLiteral("VARCHAR(3)"))});
    p << passo(54, QStringLiteral("PRODUTO.PROD_DESCGRUPO"),
               {adiciona(PRODUTO, QStringLiteral("PROD_DESCGRUPO"), QStringLiteral("VARCHAR(50)"))});
    p << passo(55, QStringLiteral("PA_ITEN.PAIT_GRUPO_COR"),
               {adiciona(PAITEN, QStringLiteral("PAIT_GRUPO_COR"), QStringLiteral("VARCHAR(2)"))});
    // Here the key is removed after the column has become NOT NULL and before the six-column key
    // is built. removeChave gets PREC_GRUPO_COR with ChaveSemCampo, the same form as in step 2.
    p << passo(56, QStringLiteral("TABPRE_PRODUTO.PREC_GRUPO_COR"),
               {
                   adiciona(TABPRE, QStringLiteral("PREC_GRUPO_COR"), QStringLiteral("VARCHAR(2)")),
                   seAceitaNulo(TABPRE, QStringLiteral("PREC_GRUPO_COR"), ScriptPrecGrupoCorUU()),
                   seAceitaNulo(TABPRE, QStringLiteral("PREC_GRUPO_COR"), ScriptPrecGrupoCorNotNull()),
                   removeChave(TABPRE, T::ChaveSemCampo, QStringLiteral("PREC_GRUPO_COR")),
                   semChave(TABPRE, ScriptPkTabpreProdutoGrupoCor()),
               });
    // An order and its items are read and marked by representative and number: plain indexes, as
    // rows may repeat.
    p << passo(
        57, QStringLiteral("IDX_PEDIDO_REP_NUME"),
        {indice(QStringLiteral("IDX_PEDIDO_REP_NUME"), PEDIDO, QStringLiteral("PED_CODREP, PED_NUME"))});
    p << passo(58, QStringLiteral("IDX_PED_ITEN_REP_NUME"),
               {indice(QStringLiteral("IDX_PED_ITEN_REP_NUME"), QStringLiteral("PED_ITEN"),
                       QStringLiteral("PEDIT_CODREP, PEDIT_NUME"))});
    // The parameters are one row: a unique index on a constant makes a second first save wait for
    // the first and find its row (an empty table has no row to hold). Extra rows left by earlier
    // saves go first, keeping the one the screens read.
    {
        const QString nome = QStringLiteral("IDX_PARAMETROS_UNICA");
        // Both scripts carry IndiceNaoExiste and the same nome, so they are tied to the same
        // index. The delete comes first so the unique index on COMPUTED BY (0), where every row
        // has key 0, is built over at most one row.
        TScriptCfg sobras =
            texto(T::IndiceNaoExiste, QStringLiteral("PARAMETROS"), {},
                  MontaScript({QStringLiteral("DELETE FROM PARAMETROS WHERE RDB$DB_KEY <> "),
                               QStringLiteral("(SELECT FIRST 1 RDB$DB_KEY FROM PARAMETROS);")}));
        sobras.nome = nome;
        TScriptCfg unica = texto(
            T::IndiceNaoExiste, QStringLiteral("PARAMETROS"), {},
            MontaScript({QStringLiteral("CREATE UNIQUE INDEX ") + nome + QStringLiteral(" ON PARAMETROS"),
                         QStringLiteral("COMPUTED BY (0);")}));
        unica.nome = nome;
        // The step number is 59, and the index name doubles as its description.
        p << passo(59, nome, {sobras, unica});
    }
    return p;
}

} // namespace

const QVector<TPassoCfg>& PassosAtualizaBaseCfg()
{
    // Built on the first call only. C++ runs the initialisation of a function-local static once
    // even with concurrent callers, and the returned reference stays valid for the life of the
    // program.
    static const QVector<TPassoCfg> passos = montaPassos();
    return passos;
}

const QStringList& TabelasBaseCfg()
{
    // Sixteen table names, built once on the first call and returned by reference like the step
    // list.
    static const QStringList tabelas{
        QStringLiteral("CONFIG"),   QStringLiteral("CONFIG_REPRES"),
        QStringLiteral("COLECAO"),  QStringLiteral("CONDICAO"),
        QStringLiteral("TABPRECO"), QStringLiteral("TABPRE_PRODUTO"),
        QStringLiteral("COTAS"),    QStringLiteral("CONFIG_ITENS_ESGOTADOS"),
        QStringLiteral("PRODUTO"),  QStringLiteral("PA_ITEN"),
        QStringLiteral("CLIENTE"),  QStringLiteral("CONTATO_CLI"),
        QStringLiteral("PEDIDO"),   QStringLiteral("PED_ITEN"),
        QStringLiteral("REPRESEN"), QStringLiteral("FAIXAS"),
    };
    return tabelas;
}

} // namespace vz
