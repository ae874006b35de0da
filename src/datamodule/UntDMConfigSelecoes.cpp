// Per-configuration selections: for representatives, collections, payment conditions, delivery
// periods and quotas, the candidates (ERP, or the configuration's own rows when viewing), the
// configuration's saved rows and the rewrite of those rows from the screen's dataset; and the
// other lookups of the configuration database the wizard and the representatives screen use.
#include "UntDMConfig.h"

#include "LiberacaoComum.h"
#include "UnidadeConfig.h"

#include <functional>

namespace vz {

namespace {

using unidade::grava;

using Linhas = std::initializer_list<const char*>;

// Appends each literal as one more line of the query's SQL text, read as UTF-8 so accented text
// survives; it only adds to what the query already holds.
void poeLinhas(TVZQuery& q, Linhas linhas)
{
    for (const char* l : linhas) q.sql().add(QString::fromUtf8(l));
}

using unidade::codigoConfig;
using unidade::prepara;
using unidade::visualizando;

// Opens the saved rows of a selection: `colunas` of `tabela` whose `campo` is pCodigo.
bool abreSalvos(TVZQuery& q, TVZDatabase& db, Linhas linhas, int pCodigo)
{
    // prepara runs first, then the lines are appended, then :CODIGO is bound by name, so every
    // statement passed here must declare a parameter with exactly that name.
    prepara(q, db);
    poeLinhas(q, linhas);
    q.paramByName(QStringLiteral("CODIGO")).setAsInteger(pCodigo);
    q.Open();
    // True when at least one saved row exists; the query stays open for the caller to read.
    return !q.isEmpty();
}

// A row value read from the dataset: Null stays Null; otherwise of the column's kind.
enum class Tipo { Texto, Inteiro, Real };
// Example: a field holding 12 read with Tipo::Inteiro gives a large-integer Value of 12, while a
// Null field gives an empty Value whatever tipo is, so a missing value is written back as Null
// rather than 0 or "". The column must exist in the dataset, because the field pointer is used
// directly.
Value valor(data::DataSet& ds, const char* campo, Tipo tipo)
{
    data::Field* f = ds.fieldByName(QLatin1String(campo));
    if (f->isNull()) return Value();
    switch (tipo) {
    case Tipo::Texto: return Value(f->asString());
    case Tipo::Inteiro: return Value(f->asLargeInt());
    case Tipo::Real: return Value(f->asFloat());
    }
    // Reached only when tipo holds a value outside the three enumerators.
    return Value();
}

// Row test used by the selection screens: a row counts as chosen only when IDSELECIONADO reads
// exactly "S", so any other text, lowercase "s" included, leaves it out.
bool marcada(data::DataSet& ds)
{
    return ds.fieldByName(QStringLiteral("IDSELECIONADO"))->asString() == QLatin1String("S");
}

// The saved rows of each selection, as a save compares them with what its screen read.
const TConjuntoConfig kRepresentantes{QStringLiteral("CONFIG_REPRES"),
                                      QStringLiteral("CONF_CODIGO"),
                                      {QStringLiteral("CODREP")},
                                      {},
                                      QStringLiteral("Representante")};
// Each descriptor gives the table, the column holding the configuration code, the key columns, the
// other compared columns and a label. reescreve takes the number of key columns from it to split
// each row into key and values.
const TConjuntoConfig kColecoes{QStringLiteral("COLECAO"),
                                QStringLiteral("COL_CONFIG"),
                                {QStringLiteral("COL_COLECAO")},
                                {QStringLiteral("COL_DESCRICAO")},
                                QStringLiteral("Coleção")};
// After the key COND_CODCOND, the nine value columns are in the same order as the vector that
// GravaCfgCondicao builds, so the two lists must change together.
const TConjuntoConfig kCondicoes{
    QStringLiteral("CONDICAO"),
    QStringLiteral("COND_CONF"),
    {QStringLiteral("COND_CODCOND")},
    {QStringLiteral("COND_DESCRICAO"), QStringLiteral("COND_NRPAR"), QStringLiteral("COND_DIAVE"),
     QStringLiteral("COND_NRDIA"), QStringLiteral("COND_ENTRADA"), QStringLiteral("COND_DESCMAX"),
     QStringLiteral("COND_PRAZOINI"), QStringLiteral("COND_TAXA"), QStringLiteral("COND_TABELA")},
    QStringLiteral("Condição de Pagamento")};
const TConjuntoConfig kPrazos{QStringLiteral("TABPRZ"),
                              QStringLiteral("TABP_CONFIG"),
                              {QStringLiteral("TABP_PRAZO")},
                              {QStringLiteral("TABP_DESCRICAO")},
                              QStringLiteral("Prazo")};
// Quotas have a two-column key, representative then product, so each row is keyed on both values
// and the quantity is the only compared column.
const TConjuntoConfig kCotas{QStringLiteral("COTAS"),
                             QStringLiteral("COTAS_CONFIG"),
                             {QStringLiteral("COTAS_CODREP"), QStringLiteral("COTAS_PRODUTO")},
                             {QStringLiteral("COTAS_QTDCOTA")},
                             QStringLiteral("Cota (representante / produto)")};

// Saves the configuration's rows of one selection without committing: the rows of the dataset's
// current view that `escolhida` accepts (every row without it), as `linha` gives them (key
// columns first), replace what the screen read, and only where the user changed it
// (TLeiturasConfig::Regrava). The dataset's controls are disabled meanwhile.
void reescreve(TDMConfig& dm, const Value& codigo, const TConjuntoConfig& conjunto, TVZQuery* candidatos,
               data::DataSet& ds, const std::function<bool(data::DataSet&)>& escolhida,
               const std::function<std::vector<Value>(data::DataSet&)>& linha)
{
    // A null or already closed candidate query is skipped.
    if (candidatos && candidatos->active()) candidatos->close();
    // Takes the configuration's lock before the dataset is walked, which is the same step
    // GravaImagemConfig takes before it writes.
    unidade::trava(dm, codigo);
    ds.disableControls();
    // The guard re-enables the controls on every exit, including when linha or Regrava throws.
    struct Reativa {
        data::DataSet& d;
        ~Reativa() { d.enableControls(); }
    } reativa{ds};
    TLinhasConfig novas;
    // nChaves tells TLeiturasConfig::Chave how many leading values of each row form its key. For
    // quotas that is 2: representative, then product.
    const int nChaves = int(conjunto.chaves.size());
    // Walks from the first row, so the dataset's current record moves and ends past the last row.
    for (ds.first(); !ds.eof(); ds.next()) {
        if (escolhida && !escolhida(ds)) continue;
        std::vector<Value> l = linha(ds);
        QString k = TLeiturasConfig::Chave(l, nChaves);
        // insert_or_assign keeps one row per key, so when two dataset rows give the same key the
        // later one wins.
        novas.insert_or_assign(std::move(k), std::move(l));
    }
    // Regrava receives the complete new set and compares it with what Guarda recorded when the
    // screen read the rows.
    dm.Leituras().Regrava(conjunto, codigo, novas);
}

// Opens the saved rows a screen shows, recording them as read first.
bool abreLidos(TDMConfig& dm, const TConjuntoConfig& conjunto, TVZQuery& q, Linhas linhas, int pCodigo)
{
    // Guarda runs before the read, so the recorded state is the one the screen is about to show
    // and a later Regrava compares against it.
    dm.Leituras().Guarda(conjunto, Value(pCodigo));
    return abreSalvos(q, dm.VZDtConfig, linhas, pCodigo);
}

} // namespace

// ---- representatives --------------------------------------------------------------------------------

void TDMConfig::SelectVZQRepres()
{
    // When viewing, the candidates are the configuration's own saved rows. NOME and EMAIL are
    // selected as NULL so the field list matches the ERP branch.
    if (visualizando(*this)) {
        prepara(VZQRepres, VZDtConfig);
        poeLinhas(VZQRepres, {"SELECT", "CODREP,", "NULL NOME,", "NULL EMAIL", "FROM CONFIG_REPRES",
                              "WHERE CONF_CODIGO = :Conf", "ORDER BY CODREP"});
        // Here the code comes from VZQConfigs' current record, whereas the other selections use
        // codigoConfig.
        VZQRepres.paramByName(QStringLiteral("Conf"))
            .setValue(VZQConfigs.fieldByName(QStringLiteral("CONF_CODIGO"))->value());
    } else {
        // DBLocal qualifies the ERP table name, and only representatives with ATIVO = 'S' are
        // offered.
        const QString tabela = DBLocal(QStringLiteral("REPRESEN"));
        prepara(VZQRepres, VZDtERP);
        poeLinhas(VZQRepres, {"SELECT", "CODREP,", "NOME,", "EMAIL"});
        VZQRepres.sql().add(QStringLiteral("FROM ") + tabela);
        VZQRepres.sql().add(QStringLiteral("WHERE ATIVO = 'S'"));
        VZQRepres.sql().add(QStringLiteral("ORDER BY CODREP"));
    }
    VZQRepres.Open();
}

// True when the configuration already has saved representatives. The read is recorded for a later
// GravaRepresentantes.
bool TDMConfig::SelectVZQCfgRepres(int pCodigo)
{
    return abreLidos(*this, kRepresentantes, VZQCfgRepres,
                     {"SELECT", "CONF_CODIGO,", "CODREP,", "DTSINCRONIZACAO,", "HRSINCRONIZACAO",
                      "FROM CONFIG_REPRES", "WHERE CONF_CODIGO = :CODIGO"},
                     pCodigo);
}

void TDMConfig::ReescreveRepresentantes(const Value& pCodigo, TClientDataSet& pCDSRepres)
{
    // A second query, on the configuration database, writes each chosen row's name while the rows
    // are walked.
    TVZQuery nome;
    nome.setDatabase(&VZDtConfig);
    poeLinhas(nome, {"UPDATE REPRESEN SET ", "NMREPRESENTANTE = :NMREPRESENTANTE", "WHERE CODREP = :CODREP"});
    // Only rows marked "S" are kept. For each of them the lambda runs the name UPDATE from NOMREP
    // and returns the single key, CODREP as text. The UPDATE runs even when the name is unchanged,
    // and it changes no row when CODREP is absent from REPRESEN.
    reescreve(*this, pCodigo, kRepresentantes, &VZQRepres, pCDSRepres, marcada, [&](data::DataSet& ds) {
        nome.paramByName(QStringLiteral("NMREPRESENTANTE")).setValue(valor(ds, "NOMREP", Tipo::Texto));
        nome.paramByName(QStringLiteral("CODREP")).setValue(valor(ds, "CODREP", Tipo::Texto));
        nome.ExecSQL();
        return std::vector<Value>{valor(ds, "CODREP", Tipo::Texto)};
    });
}

bool TDMConfig::GravaRepresentantes(TClientDataSet& pCDSRepres)
{
    // The configuration code is taken from codigoConfig when the save runs.
    return grava(*this, [&] { ReescreveRepresentantes(codigoConfig(*this), pCDSRepres); });
}

// ---- collections --------------------------------------------------------------------------------------

void TDMConfig::SelectVZQColecao()
{
    if (visualizando(*this)) {
        prepara(VZQColecao, VZDtConfig);
        // The columns are aliased CODIGO and DESCRICAO so that both branches give the screen the
        // same field names.
        poeLinhas(VZQColecao, {"SELECT", "COL_COLECAO CODIGO,", "COL_DESCRICAO DESCRICAO", "FROM COLECAO",
                               "WHERE COL_CONFIG = :Conf", "ORDER BY CODIGO"});
        VZQColecao.paramByName(QStringLiteral("Conf")).setValue(codigoConfig(*this));
    } else {
        // When CONF_IDTPITEM is 'P' the candidates come from the ERP's COLECAO table; any other
        // value reads GRUPO_MA.
        const bool produtos =
            VZQCadConfig.fieldByName(QStringLiteral("CONF_IDTPITEM"))->asString() == QLatin1String("P");
        const QString tabela = DBLocal(produtos ? QStringLiteral("COLECAO") : QStringLiteral("GRUPO_MA"));
        prepara(VZQColecao, VZDtERP);
        poeLinhas(VZQColecao, {"SELECT", "CODIGO,", "DESCRICAO"});
        VZQColecao.sql().add(QStringLiteral("FROM ") + tabela);
        VZQColecao.sql().add(QStringLiteral("ORDER BY CODIGO"));
    }
    VZQColecao.Open();
}

namespace {
// Shared by SelectVZQCfgColecao and ListaColecoesConfig, so both read the same saved rows.
const Linhas kSalvosColecao{"SELECT", "COL_CONFIG,", "COL_COLECAO", "FROM COLECAO",
                            "WHERE COL_CONFIG = :CODIGO"};
} // namespace

bool TDMConfig::SelectVZQCfgColecao(int pCodigo)
{
    return abreLidos(*this, kColecoes, VZQCfgColecao, kSalvosColecao, pCodigo);
}

bool TDMConfig::GravaCfgColecao(TClientDataSet& pCDSColecao)
{
    return grava(*this, [&] {
        // Each chosen row becomes (CODIGO, DESCRICAO): one key plus the description that kColecoes
        // compares.
        reescreve(*this, codigoConfig(*this), kColecoes, &VZQColecao, pCDSColecao, marcada,
                  [](data::DataSet& ds) {
                      return std::vector<Value>{valor(ds, "CODIGO", Tipo::Texto),
                                                valor(ds, "DESCRICAO", Tipo::Texto)};
                  });
    });
}

// Builds the IN list of the configuration's saved collection codes that SelectVZQCotas uses; for
// example, codes 10 and 20 give '10', '20'. With no saved row the list is 'zz', which keeps the IN
// clause from being empty. It reads through abreSalvos, so nothing is recorded as read.
QString TDMConfig::ListaColecoesConfig()
{
    // Not a screen's reading: the collections step may still show what it read before.
    if (!abreSalvos(VZQCfgColecao, VZDtConfig, kSalvosColecao, int(codigoConfig(*this).toInt64())))
        return QuotedStr(QStringLiteral("zz"));
    // The record position is saved and restored so that a screen bound to VZQCfgColecao stays on
    // its row after the walk.
    const int linha = VZQCfgColecao.recNo();
    QString lista;
    data::Field* colecao = VZQCfgColecao.fieldByName(QStringLiteral("COL_COLECAO"));
    for (VZQCfgColecao.first(); !VZQCfgColecao.eof(); VZQCfgColecao.next()) {
        if (!lista.isEmpty()) lista += QStringLiteral(", ");
        lista += QuotedStr(colecao->asString());
    }
    VZQCfgColecao.setRecNo(linha);
    return lista;
}

// ---- payment conditions ---------------------------------------------------------------------------------

void TDMConfig::SelectVZQCondicao()
{
    // Viewing aliases the saved COND_ columns to the ERP names so both branches expose the same
    // fields; both order by description.
    if (visualizando(*this)) {
        prepara(VZQCondicao, VZDtConfig);
        poeLinhas(VZQCondicao,
                  {"SELECT", "COND_CODCOND CODCOND,", "COND_DESCRICAO DESCRICAO,", "COND_NRPAR NRPAR,",
                   "COND_DIAVE DIAVE,", "COND_NRDIA NRDIA,", "COND_ENTRADA ENTRADA,", "COND_DESCMAX DESCMAX,",
                   "COND_PRAZOINI PRAZOINI,", "COND_TAXA TAXA,", "COND_TABELA TABELA", "FROM CONDICAO",
                   "WHERE COND_CONF = :CODIGO", "ORDER BY DESCRICAO"});
        VZQCondicao.paramByName(QStringLiteral("CODIGO")).setValue(codigoConfig(*this));
    } else {
        const QString tabela = DBLocal(QStringLiteral("CONDICAO"));
        prepara(VZQCondicao, VZDtERP);
        poeLinhas(VZQCondicao, {"SELECT", "CODCOND,", "DESCRICAO,", "NRPAR,", "DIAVE,", "NRDIA,", "ENTRADA,",
                                "DESCMAX,", "PRAZOINI,", "TAXA,", "TABELA"});
        VZQCondicao.sql().add(QStringLiteral("FROM ") + tabela);
        VZQCondicao.sql().add(QStringLiteral("ORDER BY DESCRICAO"));
    }
    VZQCondicao.Open();
}

bool TDMConfig::SelectVZQCfgCondicao(int pCodigo)
{
    // True when the configuration already has saved payment conditions, and the read is recorded
    // for GravaCfgCondicao.
    return abreLidos(*this, kCondicoes, VZQCfgCondicao,
                     {"SELECT", "COND_CONF,", "COND_CODCOND,", "COND_TAXA,", "COND_TABELA", "FROM CONDICAO",
                      "WHERE COND_CONF = :CODIGO"},
                     pCodigo);
}

bool TDMConfig::GravaCfgCondicao(TClientDataSet& pCDSCondicao)
{
    return grava(*this, [&] {
        // The guard clears the filter on every exit. A failure while clearing is swallowed,
        // because a destructor that throws during unwinding would end the program.
        struct TiraFiltro {
            data::DataSet& d;
            ~TiraFiltro()
            {
                try {
                    d.setFiltered(false);
                } catch (...) {
                }
            }
        } tiraFiltro{pCDSCondicao};
        // The filter is switched off before the new expression is set and on after it. With the
        // filter on, reescreve sees only chosen rows, which is why it gets nullptr as its row
        // test.
        pCDSCondicao.setFiltered(false);
        pCDSCondicao.setFilter(QStringLiteral("IDSELECIONADO = 'S'"));
        pCDSCondicao.setFiltered(true);
        // Row layout: CODCOND as an integer key, then nine values in kCondicoes order; DESCMAX and
        // TAXA are read as reals and TABELA as text.
        reescreve(*this, codigoConfig(*this), kCondicoes, &VZQCondicao, pCDSCondicao, nullptr,
                  [](data::DataSet& ds) {
                      return std::vector<Value>{
                          valor(ds, "CODCOND", Tipo::Inteiro), valor(ds, "DESCRICAO", Tipo::Texto),
                          valor(ds, "NRPAR", Tipo::Inteiro),   valor(ds, "DIAVE", Tipo::Inteiro),
                          valor(ds, "NRDIA", Tipo::Inteiro),   valor(ds, "ENTRADA", Tipo::Inteiro),
                          valor(ds, "DESCMAX", Tipo::Real),    valor(ds, "PRAZOINI", Tipo::Inteiro),
                          valor(ds, "TAXA", Tipo::Real),       valor(ds, "TABELA", Tipo::Texto)};
                  });
    });
}

// ---- delivery periods --------------------------------------------------------------------------------------

void TDMConfig::SelectVZPrazos()
{
    // Delivery periods always come from the ERP, even when viewing. Only rows whose TIPO is 'V' or
    // Null and whose ATIVO is 'S' or Null are offered, because COALESCE turns a Null ATIVO into
    // 'S'.
    const QString tabela = DBLocal(QStringLiteral("TABPRZ"));
    prepara(VZQPrazos, VZDtERP);
    VZQPrazos.sql().add(QStringLiteral("SELECT TABP.PRAZO, TABP.DESCRICAO, TABP.DT_INICIO, TABP.DT_FIM"));
    VZQPrazos.sql().add(QStringLiteral("FROM ") + tabela + QStringLiteral(" TABP "));
    VZQPrazos.sql().add(QStringLiteral("WHERE (TABP.TIPO = 'V' or TABP.TIPO IS NULL)"));
    VZQPrazos.sql().add(QStringLiteral("AND COALESCE(TABP.ATIVO,'S') = 'S'"));
    VZQPrazos.Open();
}

bool TDMConfig::SelectVZQCfgPrazos(int pCodigo)
{
    // True when the configuration already has saved periods, and the read is recorded for
    // GravaCfgPrazos.
    return abreLidos(*this, kPrazos, VZQCfgPrazos,
                     {"SELECT", "TABP_CONFIG,", "TABP_PRAZO,", "TABP_DESCRICAO", "FROM TABPRZ",
                      "WHERE TABP_CONFIG = :CODIGO"},
                     pCodigo);
}

bool TDMConfig::GravaCfgPrazos(TClientDataSet& pCDSPrazos)
{
    return grava(*this, [&] {
        // Each chosen row gives CODIGO and DESCRICAO as text: the key and the one compared column
        // of kPrazos.
        reescreve(*this, codigoConfig(*this), kPrazos, &VZQPrazos, pCDSPrazos, marcada,
                  [](data::DataSet& ds) {
                      return std::vector<Value>{valor(ds, "CODIGO", Tipo::Texto),
                                                valor(ds, "DESCRICAO", Tipo::Texto)};
                  });
    });
}

// ---- quotas -------------------------------------------------------------------------------------------------

void TDMConfig::SelectVZQCotas()
{
    // Viewing joins the saved quotas to the configuration's own PRODUTO and COLECAO rows, so the
    // inner joins drop a quota whose product or collection row is missing.
    if (visualizando(*this)) {
        prepara(VZQCotas, VZDtConfig);
        poeLinhas(
            VZQCotas,
            {"SELECT", "CT.COTAS_PRODUTO CODIGO,", "PR.PROD_DESC DESCRICAO,", "CL.COL_DESCRICAO NMCOLECAO",
             "FROM COTAS CT",
             "INNER JOIN PRODUTO PR ON PR.PROD_CONF = CT.COTAS_CONFIG AND PR.PROD_CODI = CT.COTAS_PRODUTO",
             "INNER JOIN COLECAO CL ON CL.COL_CONFIG = CT.COTAS_CONFIG AND CL.COL_COLECAO = PR.PROD_COLECAO",
             "WHERE CT.COTAS_CONFIG = :Conf"});
        VZQCotas.paramByName(QStringLiteral("Conf")).setValue(codigoConfig(*this));
        VZQCotas.Open();
        return;
    }
    // Both lists come from the configuration's saved rows, quoted with their quotes doubled.
    const QString colecoes = ListaColecoesConfig();
    // ListaColecoesConfig reopens VZQCfgColecao with a fresh read of the saved rows.
    const QString regioes = ListaRegioesConfig();
    // The same CONF_IDTPITEM switch as for collections: 'P' reads PRODUTO joined with COLECAO, and
    // any other value reads MATERIAL joined with GRUPO_MA. In both, an item is offered only when
    // it is active and has a price row in one of the listed regions.
    const bool produtos =
        VZQCadConfig.fieldByName(QStringLiteral("CONF_IDTPITEM"))->asString() == QLatin1String("P");
    const QString precos = DBLocal(QStringLiteral("TABPRECO"));
    // Both lists are spliced into the text instead of being bound, because a variable-length IN
    // list cannot be passed as one parameter.
    QStringList l;
    if (produtos) {
        l << QStringLiteral("SELECT") << QStringLiteral("PR.CODIGO,") << QStringLiteral("PR.DESCRICAO,")
          << QStringLiteral("CL.DESCRICAO AS NMCOLECAO")
          << QStringLiteral("FROM ") + DBLocal(QStringLiteral("PRODUTO")) + QStringLiteral(" PR")
          << QStringLiteral("INNER JOIN ") + DBLocal(QStringLiteral("COLECAO")) + QStringLiteral(" CL")
          << QStringLiteral(" ON (PR.COLECAO = CL.CODIGO) ")
          << QStringLiteral("WHERE PR.COLECAO IN (") + colecoes + QStringLiteral(")")
          << QStringLiteral("AND PR.CODIGO IS NOT NULL") << QStringLiteral("AND PR.ATIVO = 'S'")
          << QStringLiteral("AND EXISTS (SELECT DISTINCT 1 FROM ") + precos + QStringLiteral(" TP")
          << QStringLiteral("WHERE TP.REGIAO IN (") + regioes +
                 QStringLiteral(") AND TP.CODIGO = PR.CODIGO)");
    } else {
        l << QStringLiteral("SELECT") << QStringLiteral("MT.CODIGO,") << QStringLiteral("MT.DESCRICAO,")
          << QStringLiteral("GR.DESCRICAO AS NMCOLECAO")
          << QStringLiteral("FROM ") + DBLocal(QStringLiteral("MATERIAL")) + QStringLiteral(" MT")
          << QStringLiteral("INNER JOIN ") + DBLocal(QStringLiteral("GRUPO_MA")) + QStringLiteral(" GR")
          << QStringLiteral(" ON (MT.GRUPO = GR.CODIGO) ")
          << QStringLiteral("WHERE MT.GRUPO IN (") + colecoes + QStringLiteral(")")
          << QStringLiteral("AND MT.CODIGO IS NOT NULL") << QStringLiteral("AND MT.ATIVO = 'S'")
          << QStringLiteral("AND EXISTS (SELECT DISTINCT 1 FROM ") + precos + QStringLiteral(" TP")
          << QStringLiteral("WHERE TP.REGIAO IN (") + regioes +
                 QStringLiteral(") AND TP.CODIGO = MT.CODIGO)");
    }
    prepara(VZQCotas, VZDtERP);
    for (const QString& linha : l) VZQCotas.sql().add(linha);
    VZQCotas.Open();
}

bool TDMConfig::SelectVZQCfgCotas(int pCodigo)
{
    // True when the configuration already has saved quotas, and the read is recorded for
    // GravaCfgCotas.
    return abreLidos(*this, kCotas, VZQCfgCotas,
                     {"SELECT", "COTAS_CONFIG,", "COTAS_CODREP,", "COTAS_PRODUTO,", "COTAS_QTDCOTA",
                      "FROM COTAS", "WHERE COTAS_CONFIG = :CODIGO"},
                     pCodigo);
}

bool TDMConfig::GravaCfgCotas(TClientDataSet& pCDSCotas)
{
    return grava(*this, [&] {
        // Only rows with a non-zero quota are kept, so a quota edited to zero drops out of the new
        // rows.
        pCDSCotas.setFiltered(false);
        pCDSCotas.setFilter(QStringLiteral("QTDCOTA <> 0"));
        pCDSCotas.setFiltered(true);
        // The key is (CODREP, CODIGO), both as text, followed by QTDCOTA as a real; the
        // representative comes from each screen row.
        reescreve(*this, codigoConfig(*this), kCotas, &VZQCotas, pCDSCotas, nullptr, [](data::DataSet& ds) {
            return std::vector<Value>{valor(ds, "CODREP", Tipo::Texto), valor(ds, "CODIGO", Tipo::Texto),
                                      valor(ds, "QTDCOTA", Tipo::Real)};
        });
    });
}

// ---- other lookups of the configuration database ---------------------------------------------------------

void TDMConfig::SelectVZQCfgParametros()
{
    // There is no WHERE, so every PARAMETROS row is returned.
    prepara(VZCfgParametros, VZDtConfig);
    poeLinhas(VZCfgParametros,
              {"SELECT", "PR.DSHOSTSERV,", "PR.NRPORTASERV,", "PR.NMEMAILUSUARIO,", "PR.DSEMAILSENHA,",
               "PR.DSEMAILHOST,", "PR.NREMAILPORTA,", "PR.DSEMAILENVIO,", "PR.IDEMAILAUTENTICACAO,",
               "PR.IDEMAILSEGURA,", "PR.DSEMAILCORPO,", "PR.IDTIPOITEM", "FROM PARAMETROS PR"});
    VZCfgParametros.Open();
}

// Returns SQL text only. It is the ERP branch of SelectVZQRepres without the ORDER BY.
QString TDMConfig::BuscaRepresenERP()
{
    return MontaString({QStringLiteral("SELECT"), QStringLiteral("CODREP,"), QStringLiteral("NOME,"),
                        QStringLiteral("EMAIL"),
                        QStringLiteral("FROM ") + DBLocal(QStringLiteral("REPRESEN")),
                        QStringLiteral("WHERE ATIVO = 'S'")});
}

// Text over an unqualified REPRESEN (no DBLocal) covering every row, active or not.
QString TDMConfig::BuscaRepresentantes()
{
    return MontaString(
        {QStringLiteral("SELECT CODREP, NMUSUARIO, DSSENHA, NMREPRESENTANTE, IDATIVO, IDINSTALACAO, "
                        "DSEMAIL, VERSAO_REP"),
         QStringLiteral("FROM REPRESEN")});
}

// Returns the statement as a list of lines instead of running it; only rows with IDATIVO = 'S'
// match.
QStringList TDMConfig::SelectVZQCfgRepresAtivo()
{
    return {QStringLiteral("SELECT RP.CODREP"), QStringLiteral("FROM REPRESEN RP"),
            QStringLiteral("WHERE RP.IDATIVO = 'S'")};
}

// True when no released configuration (CONF_DTLIBERACAO set) that is still valid today or later
// lists psCodRep. For example, a configuration whose validity ended yesterday does not block.
bool TDMConfig::SelectValidaInativacao(const QString& psCodRep)
{
    TVZQuery q;
    q.setDatabase(&VZDtConfig);
    q.sql().add(QStringLiteral("SELECT DISTINCT 1 FROM CONFIG CF"));
    q.sql().add(QStringLiteral("INNER JOIN CONFIG_REPRES CR ON (CF.CONF_CODIGO = CR.CONF_CODIGO)"));
    q.sql().add(QStringLiteral("WHERE CF.CONF_DTLIBERACAO IS NOT NULL"));
    q.sql().add(QStringLiteral("AND CF.CONF_DTVALIDADE >= CURRENT_DATE"));
    // ParametroTexto gives the parameter marker for this database, and the code is bound by name
    // on the next line instead of being pasted in.
    q.sql().add(QStringLiteral("AND CR.CODREP = ") + ParametroTexto(VZDtConfig, QStringLiteral("CODREP")));
    q.paramByName(QStringLiteral("CODREP")).setAsString(psCodRep);
    q.Open();
    return q.isEmpty();
}

// Unlike the selections this read is not recorded with Guarda. True when the configuration already
// has a picture row.
bool TDMConfig::SelectVZQCfgImagem(int pCodigo)
{
    return abreSalvos(VZQCfgImagem, VZDtConfig,
                      {"SELECT", "CNFIMG_CONFIG,", "CNFIMG_IMAGEM", "FROM CONFIG_IMAGEM ",
                       " WHERE CNFIMG_CONFIG = :CODIGO"},
                      pCodigo);
}

void TDMConfig::GravaImagemConfig(int pCodigo, const QByteArray& pImagem)
{
    TVZTransactionGuard unidade(VZTransactionConfig);
    // Held first: two users' pictures never make two rows, and a deleted configuration is refused.
    unidade::trava(*this, Value(pCodigo));
    // The existence test only needs its answer, so the query is closed straight away and the write
    // then picks UPDATE or INSERT.
    const bool existe = SelectVZQCfgImagem(pCodigo);
    VZQCfgImagem.close();
    TVZQuery q;
    q.setDatabase(&VZDtConfig);
    if (existe) {
        q.sql().add(QStringLiteral("UPDATE CONFIG_IMAGEM SET "));
        q.sql().add(QStringLiteral("CNFIMG_IMAGEM = :IMAGEM"));
        q.sql().add(QStringLiteral("WHERE CNFIMG_CONFIG = :CODIGO"));
    } else {
        q.sql().add(QStringLiteral("INSERT INTO CONFIG_IMAGEM ("));
        q.sql().add(QStringLiteral("CNFIMG_CONFIG, CNFIMG_IMAGEM) VALUES ("));
        q.sql().add(QStringLiteral(":CODIGO, :IMAGEM)"));
    }
    q.paramByName(QStringLiteral("CODIGO")).setAsInteger(pCodigo);
    q.paramByName(QStringLiteral("IMAGEM")).setAsBlob(pImagem);
    q.ExecSQL();
    // If anything above throws, the guard rolls back, as ExecutaUnidadeConfig's comment states.
    unidade.Commit();
}

// Runs the steps in one transaction: when etapas returns false, or when it throws, the guard ends
// the transaction without a commit. The commit runs inside Progresso::espera so the sink can show
// waiting.
bool TDMConfig::ExecutaUnidadeConfig(const std::function<bool()>& etapas, IProgressSink* poProgresso)
{
    TVZTransactionGuard unidade(VZTransactionConfig);
    if (!etapas()) return false; // the guard rolls everything back
    // The commit of a whole release can take a second.
    liberacao::Progresso{poProgresso}.espera([&] { unidade.Commit(); });
    return true;
}

} // namespace vz
