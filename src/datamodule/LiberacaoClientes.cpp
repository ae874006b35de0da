// Release of clients and contacts: the ERP clients of the configuration's representatives are
// inserted into or rewritten in the configuration database's CLIENTE, new ones with their contacts.
#include "LiberacaoClientes.h"

#include "LiberacaoComum.h"
#include "LoteSQL.h"
#include "UnidadeConfig.h"
#include "UntDMConfig.h"

#include <QHash>
#include <QSet>

#include <functional>
#include <vector>

namespace vz {

namespace {

using liberacao::Escrita;
using liberacao::Progresso;
using liberacao::texto;
using unidade::codigoConfig;
using unidade::prepara;

// Appends each UTF-8 literal as its own line of the query's SQL text, in the order given, so the
// list reads as the statement.
void poeLinhas(TVZQuery& q, std::initializer_list<const char*> linhas)
{
    for (const char* l : linhas) q.sql().add(QString::fromUtf8(l));
}

// The columns of the client list, in statement order; the second branch takes CODREP from CLI_COM.
QStringList colunasClientes(const char* codrep)
{
    // Every entry but the last carries its own trailing comma, so the lines join into one select
    // list. The caller passes "CLI.CODREP," or "COM.CODREP,", which gives both branches of the
    // UNION ALL the same column count and order.
    QStringList l;
    for (const char* c : {"CLI.CODCLI,",   codrep,          "CLI.NOME,",    "CLI.INSCRICAO,",
                          "CLI.CNPJ,",     "CLI.ENDERECO,", "CLI.BAIRRO,",  "CLI.FANTASIA,",
                          "CLI.TELEFONE,", "CLI.EMAIL,",    "CLI.NUM_END,", "CLI.COMPLEMENTO,",
                          "CLI.TIPO,",     "CLI.CEP,",      "CID.COD_EST,", "CLI.DATA_CAD,",
                          "CID.NOME_CID,", "CLI.OBS,",      "CLI.DIAS,",    "CLI.ATIVO,",
                          "CLI.BLOQUEIO,", "CLI.CONDICAO"})
        l << QString::fromUtf8(c);
    return l;
}

// The columns written alike by the client insert and the update, by parameter.
const QList<liberacao::Coluna> kColunasCliente{{"CLI_CODI", "CLI_CODI"},
                                               {"CLI_NOME", "CLI_NOME"},
                                               {"CLI_FANT", "CLI_FANT"},
                                               {"CLI_CNPJ", "CLI_CNPJ"},
                                               {"CLI_IEST", "CLI_IEST"},
                                               {"CLI_TELE", "CLI_TELE"},
                                               {"CLI_MAIL", "CLI_MAIL"},
                                               {"CLI_ENDE", "CLI_ENDE"},
                                               {"CLI_NEND", "CLI_NEND"},
                                               {"CLI_COMP", "CLI_COMP"},
                                               {"CLI_BAIR", "CLI_BAIR"},
                                               {"CLI_TIPO", "CLI_TIPO"},
                                               {"CLI_CEP", "CLI_CEP"},
                                               {"CLI_UF", "CLI_UF"},
                                               {"CLI_DTCA", "CLI_DTCA"},
                                               {"CLI_CODCLIREP", "CLI_CODCLIREP"},
                                               {"CLI_CODREP", "CLI_CODREP"},
                                               {"CLI_IDENVIADO", "CLI_IDENVIADO"},
                                               {"CLI_CODCLIERP", "CLI_CODCLIERP"},
                                               {"CLI_NOMCID", "CLI_NOMCID"},
                                               {"CLI_OBSERVACAO", "CLI_OBSERVACAO"},
                                               {"CLI_NRDIAS", "CLI_NRDIAS"},
                                               {"CLI_IDSTATUS", "CLI_IDSTATUS"},
                                               {"CLI_PRZMEDIO", "CLI_PRZMEDIO"}};

// A client is named by its ERP code and its representative.
const QList<liberacao::Rotulo> kRotulosCliente{{"Cliente: ", {"CLI_CODCLIERP"}},
                                               {"Representante: ", {"CLI_CODREP"}}};

// Differs from kAtualizacaoClientes only in its message and in the fourth list, which holds
// CLI_CODI here and is empty for the update. Both name a failing client by its ERP code and
// representative.
const Escrita kInsercaoClientes{"Erro ao gravar os clientes da carga.",
                                "CLIENTE",
                                kColunasCliente,
                                {QStringLiteral("CLI_CODI")},
                                kRotulosCliente};

const Escrita kAtualizacaoClientes{
    "Erro ao atualizar os clientes da carga.", "CLIENTE", kColunasCliente, {}, kRotulosCliente};

// The contact batch lists CONT_CCLI and CONT_ITEM in its fourth argument, and it names a refused
// contact by its item number and name.
const Escrita kContatos{"Erro ao gravar os contatos dos clientes da carga.",
                        "CONTATO_CLI",
                        {{"CONT_CCLI", "CONT_CCLI"},
                         {"CONT_ITEM", "CONT_ITEM"},
                         {"CONT_NOME", "CONT_NOME"},
                         {"CONT_FONE", "CONT_FONE"},
                         {"CONT_MAIL", "CONT_MAIL"},
                         {"CONT_NASC", "CONT_NASC"},
                         {"CONT_TIPO", "CONT_TIPO"},
                         {"CONT_TEXT", "CONT_TEXT"},
                         {"CONT_OBS", "CONT_OBS"}},
                        {QStringLiteral("CONT_CCLI"), QStringLiteral("CONT_ITEM")},
                        {{"Contato: ", {"CONT_ITEM", "CONT_NOME"}}}};

// A date-time field; Null stays Null (no 1899 date for an unknown day).
Value dataHora(data::Field* f)
{
    // The Null check must come first, because asDateTime on a Null field would yield a real date
    // instead of an empty value.
    return f->isNull() ? Value() : Value(f->asDateTime());
}

} // namespace

// The clients' query and the per-client contacts query read the ERP connection, and the lookup of
// stored clients reads the configuration connection. m_contatosLote is not bound here; LeContatos
// prepares it on first use.
TLiberacaoClientes::TLiberacaoClientes(TDMConfig& dm) : m_dm(dm)
{
    VZQClientes.setName(QStringLiteral("VZQClientes"));
    VZQClientes.setConnection(&m_dm.VZDtERP);
    VZQCfgClientes.setName(QStringLiteral("VZQCfgClientes"));
    VZQCfgClientes.setConnection(&m_dm.VZDtConfig);
    VZQContatos.setName(QStringLiteral("VZQContatos"));
    VZQContatos.setConnection(&m_dm.VZDtERP);
}

namespace {

// A client code as the servers compare it: without its trailing blanks.
QString semBrancosFinais(QString t)
{
    while (t.endsWith(u' ')) t.chop(1);
    // Only spaces are chopped. Tabs or other trailing whitespace stay, and leading blanks are
    // kept.
    return t;
}

} // namespace

// ---- helpers --------------------------------------------------------------------------------------------

int TLiberacaoClientes::CalculaPrzMedioCliente(const QString& sCondicao)
{
    // The condition is read as a row of fixed three-character day fields. For example, "30 60 90"
    // gives "30 " = 30, then "60 " = 60, then "90" = 90, so 180 / 3 = 60. The text is trimmed
    // before each field is taken, so blanks between fields shift where the next field starts.
    QString resto = sCondicao.trimmed();
    // Returning early here ensures the loop runs at least once whenever the division is reached,
    // so parcelas is never zero.
    if (resto.isEmpty()) return 0;
    qint64 soma = 0;
    int parcelas = 0;
    while (!resto.trimmed().isEmpty()) {
        resto = resto.trimmed();
        bool ok = false;
        // A field that does not parse adds 0 but still counts as an instalment. "30 XX" therefore
        // averages (30 + 0) / 2 = 15.
        const int dias = resto.left(3).trimmed().toInt(&ok);
        soma += ok ? dias : 0;
        ++parcelas;
        resto.remove(0, 3);
    }
    // Integer division truncates: "30 45" gives 75 / 2 = 37.
    return int(soma / parcelas);
}

QString TLiberacaoClientes::StatusCliente(const QString& pAtivo, const QString& pBloqueio)
{
    // The comparisons are exact and case-sensitive. Any ATIVO other than "S" (including "s" or
    // empty) is "N" whatever the block flag says. An active client is "B" unless BLOQUEIO is
    // exactly "N", and only "S" with "N" gives "S".
    if (pAtivo != QLatin1String("S")) return QStringLiteral("N");
    if (pBloqueio != QLatin1String("N")) return QStringLiteral("B");
    return QStringLiteral("S");
}

// Builds the quoted, comma-separated codes of the configuration's representatives for the IN
// clauses of SQLClientes and LeGravados. When the select fails, a single quoted code is returned
// instead, so the IN list is never empty SQL.
QString TLiberacaoClientes::ListaRepresConfig()
{
    if (!m_dm.SelectVZQCfgRepres(int(codigoConfig(m_dm).toInt64())))
        return TDMConfig::QuotedStr(QStringLiteral("zz"));
    TVZQuery& repres = m_dm.VZQCfgRepres;
    // The current row of VZQCfgRepres is saved and restored at the end, so a caller walking that
    // query keeps its position after this scan.
    const int linha = repres.recNo();
    QStringList lista;
    data::Field* codrep = repres.fieldByName(QStringLiteral("CODREP"));
    for (repres.first(); !repres.eof(); repres.next()) lista << TDMConfig::QuotedStr(codrep->asString());
    repres.setRecNo(linha);
    return lista.join(QStringLiteral(", "));
}

// ---- reads ----------------------------------------------------------------------------------------------

QStringList TLiberacaoClientes::SQLClientes()
{
    // The two branches of the UNION ALL collect the clients whose own CODREP is in the list, plus
    // the clients linked to a listed representative through CLI_COM. One client can therefore come
    // back several times, once per representative and branch; Trata handles each (client,
    // representative) pair once.
    const QString reps = ListaRepresConfig();
    const QString cep = QStringLiteral("LEFT JOIN ") + m_dm.DBLocal(QStringLiteral("CADCEP")) +
                        QStringLiteral(" CEPS ON (CLI.CEP = CEPS.CEP)");
    const QString cidade = QStringLiteral("LEFT JOIN ") + m_dm.DBLocal(QStringLiteral("CIDADE")) +
                           QStringLiteral(" CID ON (CEPS.COD_CID = CID.COD_CID)");
    const QString entidade = m_dm.DBLocal(QStringLiteral("ENTIDADE"));
    // The entity-type filter and both LEFT JOINs are repeated in each branch, because every SELECT
    // of a UNION carries its own FROM and WHERE.
    const QString tipo = QStringLiteral("WHERE (CLI.TIPO_ENTIDADE IN ('C','CF'))");

    QStringList sql;
    sql << QStringLiteral("SELECT") << colunasClientes("CLI.CODREP,");
    sql << QStringLiteral("FROM ") + entidade + QStringLiteral(" CLI") << cep << cidade << tipo;
    sql << QStringLiteral("AND (CLI.CODREP IN (") + reps + QStringLiteral("))");
    sql << QStringLiteral("UNION ALL");
    sql << QStringLiteral("SELECT") << colunasClientes("COM.CODREP,");
    sql << QStringLiteral("FROM ") + m_dm.DBLocal(QStringLiteral("CLI_COM")) + QStringLiteral(" COM");
    sql << QStringLiteral("INNER JOIN ") + entidade + QStringLiteral(" CLI ON (CLI.CODCLI = COM.CODCLI)");
    sql << cep << cidade << tipo;
    sql << QStringLiteral("AND (COM.CODREP IN (") + reps + QStringLiteral("))");
    // Ordinal sort on CODCLI, then CODREP, so all rows of one client come together.
    sql << QStringLiteral("ORDER BY 1,2");
    return sql;
}

// The statement is rebuilt on every call, so the representative list is read again each time. The
// returned count is what GravaCfgClientes uses as the progress maximum.
int TLiberacaoClientes::SelectVZClientes()
{
    const QStringList sql = SQLClientes();
    prepara(VZQClientes, m_dm.VZDtERP);
    for (const QString& l : sql) VZQClientes.sql().add(l);
    VZQClientes.Open();
    return VZQClientes.recordCount();
}

// Returns true when CLIENTE has no row for the (representative, CNPJ) pair. psStatus is written
// only when a row exists, and then from the first row found.
bool TLiberacaoClientes::SelectVZCfgClientes(const QString& pCodRep, const QString& pCNPJ, QString& psStatus)
{
    // The statement stays prepared from one client to the next.
    const QStringList texto{QStringLiteral("SELECT CLI_IDSTATUS "), QStringLiteral("FROM CLIENTE CLI"),
                            QStringLiteral("WHERE CLI_CODREP = ") +
                                TDMConfig::ParametroTexto(m_dm.VZDtConfig, QStringLiteral("CODREP")),
                            QStringLiteral("AND CLI_CNPJ  = ") +
                                TDMConfig::ParametroTexto(m_dm.VZDtConfig, QStringLiteral("CNPJ"))};
    if (VZQCfgClientes.active()) VZQCfgClientes.close();
    // The text is rebuilt only when the connection or the lines differ, so repeated calls just
    // rebind CODREP and CNPJ on the already prepared statement.
    if (VZQCfgClientes.Database() != &m_dm.VZDtConfig || VZQCfgClientes.sql().lines() != texto) {
        prepara(VZQCfgClientes, m_dm.VZDtConfig);
        for (const QString& l : texto) VZQCfgClientes.sql().add(l);
    }
    VZQCfgClientes.paramByName(QStringLiteral("CODREP")).setAsString(pCodRep);
    VZQCfgClientes.paramByName(QStringLiteral("CNPJ")).setAsString(pCNPJ);
    VZQCfgClientes.Open();
    const bool novo = VZQCfgClientes.isEmpty();
    if (!novo) psStatus = VZQCfgClientes.fieldByName(QStringLiteral("CLI_IDSTATUS"))->asString();
    VZQCfgClientes.close();
    return novo;
}

// The first call must pass pPrimeira true, because only then is the text with the CODCLI parameter
// built. Later calls close, rebind CODCLI and reopen, leaving the cursor on that client's named
// contacts.
void TLiberacaoClientes::SelectVZContatos(bool pPrimeira, const QString& pCodcli)
{
    if (VZQContatos.active()) VZQContatos.close();
    if (pPrimeira) {
        prepara(VZQContatos, m_dm.VZDtERP);
        poeLinhas(VZQContatos, {"SELECT", "CT.CODCLI,", "CT.NOME,", "CT.FONE,", "CT.EMAIL,", "CT.DT_NASC,",
                                "CT.TIPO,", "CT.OBS,", "CT.TEXTO"});
        VZQContatos.sql().add(QStringLiteral("FROM ") + m_dm.DBLocal(QStringLiteral("CONTATO")) +
                              QStringLiteral(" CT"));
        VZQContatos.sql().add(QStringLiteral("WHERE CT.CODCLI = ") +
                              TDMConfig::ParametroTexto(m_dm.VZDtERP, QStringLiteral("CODCLI")));
        VZQContatos.sql().add(QStringLiteral("AND (CT.NOME IS NOT NULL)"));
    }
    VZQContatos.paramByName(QStringLiteral("CODCLI")).setAsString(pCodcli);
    VZQContatos.Open();
}

// The result maps each client code, without trailing blanks, to its named contacts. A client with
// no contact whose NOME is filled is simply absent from the map. An empty list returns at once
// without touching the query.
QHash<QString, QList<TLiberacaoClientes::ContatoERP>>
TLiberacaoClientes::LeContatos(const QStringList& codigos)
{
    QHash<QString, QList<ContatoERP>> contatos;
    if (codigos.isEmpty()) return contatos;
    // One text for every read, prepared once: a shorter list repeats its last code. Within one
    // client the rows come in the order its own read (WHERE CT.CODCLI = :CODCLI) gives them.
    if (m_contatosLote.active()) m_contatosLote.close();
    // An empty SQL text means the batch statement was never built. Once it is built, later calls
    // only close the query and rebind its parameters.
    if (m_contatosLote.Database() != &m_dm.VZDtERP || m_contatosLote.sql().count() == 0) {
        prepara(m_contatosLote, m_dm.VZDtERP);
        QStringList marcas;
        // One parameter, C1 to Cn, is made for each slot of kContatosPorLeitura, so every read
        // binds the same fixed number of values.
        for (int i = 1; i <= kContatosPorLeitura; ++i)
            marcas << TDMConfig::ParametroTexto(m_dm.VZDtERP, QStringLiteral("C%1").arg(i));
        poeLinhas(m_contatosLote, {"SELECT", "CT.CODCLI,", "CT.NOME,", "CT.FONE,", "CT.EMAIL,", "CT.DT_NASC,",
                                   "CT.TIPO,", "CT.OBS,", "CT.TEXTO"});
        m_contatosLote.sql().add(QStringLiteral("FROM ") + m_dm.DBLocal(QStringLiteral("CONTATO")) +
                                 QStringLiteral(" CT"));
        m_contatosLote.sql().add(QStringLiteral("WHERE CT.CODCLI IN (") + marcas.join(QStringLiteral(", ")) +
                                 u')');
        m_contatosLote.sql().add(QStringLiteral("AND (CT.NOME IS NOT NULL)"));
    }
    // Every slot gets a value: with codes A and B and four slots, C3 and C4 would also get B.
    // Repeating a value inside IN returns no extra rows. The index size() - 1 is valid because an
    // empty list returned earlier.
    for (int i = 0; i < kContatosPorLeitura; ++i)
        m_contatosLote.paramByName(QStringLiteral("C%1").arg(i + 1))
            .setAsString(codigos.at(std::min<qsizetype>(i, codigos.size() - 1)));
    m_contatosLote.Open();
    const auto f = [this](const char* nome) { return m_contatosLote.fieldByName(QLatin1String(nome)); };
    data::Field *codcli = f("CODCLI"), *nome = f("NOME"), *fone = f("FONE"), *email = f("EMAIL"),
                *nasc = f("DT_NASC"), *tipo = f("TIPO"), *obs = f("OBS"), *txt = f("TEXTO");
    // Keys are trimmed so a code padded with blanks in CONTATO matches the pending code trimmed by
    // GravaContatos. Rows are appended in read order within each client.
    for (m_contatosLote.first(); !m_contatosLote.eof(); m_contatosLote.next())
        contatos[semBrancosFinais(codcli->asString())].append(ContatoERP{
            texto(nome), texto(fone), texto(email), dataHora(nasc), texto(tipo), texto(txt), texto(obs)});
    m_contatosLote.close();
    return contatos;
}

// ---- the release of clients -------------------------------------------------------------------------------

namespace {

// Same conversion as poeLinhas, but it returns the lines for a TLoteSQL statement instead of
// adding them to a query.
QStringList linhas(std::initializer_list<const char*> l)
{
    QStringList out;
    for (const char* t : l) out << QString::fromUtf8(t);
    return out;
}

// The columns the insert and the update write alike, in the order of Comuns' values.
const char* const kComuns[] = {"CLI_NOME",      "CLI_FANT",   "CLI_CNPJ",       "CLI_IEST",   "CLI_TELE",
                               "CLI_MAIL",      "CLI_ENDE",   "CLI_NEND",       "CLI_COMP",   "CLI_BAIR",
                               "CLI_TIPO",      "CLI_CEP",    "CLI_UF",         "CLI_DTCA",   "CLI_CODREP",
                               "CLI_CODCLIERP", "CLI_NOMCID", "CLI_OBSERVACAO", "CLI_NRDIAS", "CLI_IDSTATUS",
                               "CLI_PRZMEDIO"};

// `proprias` followed by the common columns.
std::vector<TLoteSQL::Coluna> colunas(std::initializer_list<const char*> proprias)
{
    // The caller's own columns come first, then the 21 of kComuns. Insere and Atualiza build their
    // value rows in that same order: own values first, then Comuns. That gives 24 values for an
    // insert and 23 for an update.
    std::vector<TLoteSQL::Coluna> c(proprias.begin(), proprias.end());
    for (const char* n : kComuns) c.emplace_back(n);
    return c;
}

// The rows of one (representative, CNPJ) pair the configuration database held before the run.
struct Gravado {
    QString status; // of the first row read, as the lookup gives it
    // The CLI_CODI of every stored row holding this pair; Atualiza writes one update for each.
    QList<Value> codigos;
};

// Firebird compares texts without their trailing blanks; so does the key.
QString chaveGravado(const QString& rep, const QString& cnpj)
{
    // Trailing blanks are removed from the representative before the separator is added, and from
    // the CNPJ at the end. "12  " with "123 " gives "12", separator, "123". The separator keeps
    // ("1", "23") apart from ("12", "3").
    QString k = rep;
    while (k.endsWith(u' ')) k.chop(1);
    k += QChar(u'\x1f') + cnpj;
    while (k.endsWith(u' ')) k.chop(1);
    return k;
}

// One run of the release of clients: the ERP rows of the clients' query inserted into or rewritten
// in CLIENTE, each step named.
class GravacaoClientes {
public:
    // All three batches write to the configuration database, and each column list names the
    // parameters of its statement in value order. The update's SET leaves CLI_CODCLIREP and
    // CLI_CNPJ untouched. CLI_CODREP is bound once and serves both its SET and its WHERE.
    GravacaoClientes(TDMConfig& dm, TVZQuery& clientes, bool recarrega, bool prazoMedio)
        : m_dm(dm), m_clientes(clientes), m_recarrega(recarrega), m_prazoMedio(prazoMedio),
          m_insCliente(dm.VZDtConfig,
                       linhas({"INSERT INTO CLIENTE (", "CLI_CODI, CLI_NOME, CLI_FANT, CLI_CNPJ, CLI_IEST,",
                               "CLI_TELE, CLI_MAIL, CLI_ENDE, CLI_NEND, CLI_COMP,",
                               "CLI_BAIR, CLI_TIPO, CLI_CEP, CLI_UF, CLI_DTCA,",
                               "CLI_CODCLIREP, CLI_CODREP, CLI_IDENVIADO, CLI_CODCLIERP,",
                               "CLI_NOMCID, CLI_OBSERVACAO, CLI_NRDIAS, CLI_IDSTATUS, CLI_PRZMEDIO",
                               ") VALUES (", ":CLI_CODI, :CLI_NOME, :CLI_FANT, :CLI_CNPJ, :CLI_IEST,",
                               ":CLI_TELE, :CLI_MAIL, :CLI_ENDE, :CLI_NEND, :CLI_COMP,",
                               ":CLI_BAIR, :CLI_TIPO, :CLI_CEP, :CLI_UF, :CLI_DTCA,",
                               ":CLI_CODCLIREP, :CLI_CODREP, :CLI_IDENVIADO, :CLI_CODCLIERP,",
                               ":CLI_NOMCID, :CLI_OBSERVACAO, :CLI_NRDIAS, :CLI_IDSTATUS, :CLI_PRZMEDIO)"}),
                       colunas({"CLI_CODI", "CLI_CODCLIREP", "CLI_IDENVIADO"})),
          m_insContato(
              dm.VZDtConfig,
              linhas({"INSERT INTO CONTATO_CLI (", "CONT_CCLI, CONT_ITEM, CONT_NOME, CONT_FONE, CONT_MAIL,",
                      "CONT_NASC, CONT_TIPO, CONT_TEXT, CONT_OBS", ") VALUES (",
                      ":CONT_CCLI, :CONT_ITEM, :CONT_NOME, :CONT_FONE, ",
                      ":CONT_MAIL, :CONT_NASC, :CONT_TIPO, :CONT_TEXT, :CONT_OBS)"}),
              {"CONT_CCLI", "CONT_ITEM", "CONT_NOME", "CONT_FONE", "CONT_MAIL", "CONT_NASC", "CONT_TIPO",
               "CONT_TEXT", "CONT_OBS"}),
          m_updCliente(
              dm.VZDtConfig,
              linhas(
                  {"UPDATE CLIENTE SET ",
                   "CLI_NOME = :CLI_NOME, CLI_FANT = :CLI_FANT, CLI_IEST = :CLI_IEST, CLI_TELE = :CLI_TELE,",
                   "CLI_MAIL = :CLI_MAIL, CLI_ENDE = :CLI_ENDE, CLI_NEND = :CLI_NEND, CLI_COMP = :CLI_COMP,",
                   "CLI_BAIR = :CLI_BAIR, CLI_TIPO = :CLI_TIPO, CLI_CEP = :CLI_CEP, CLI_UF = :CLI_UF,",
                   "CLI_DTCA = :CLI_DTCA, CLI_CODREP = :CLI_CODREP,",
                   "CLI_CODCLIERP = :CLI_CODCLIERP, CLI_NOMCID = :CLI_NOMCID,",
                   "CLI_OBSERVACAO = :CLI_OBSERVACAO, CLI_NRDIAS = :CLI_NRDIAS, CLI_IDSTATUS = "
                   ":CLI_IDSTATUS,",
                   "CLI_IDENVIADO = :CLI_IDENVIADO, CLI_PRZMEDIO = :CLI_PRZMEDIO",
                   // Keyed on the stored row's code (no index serves representative and CNPJ).
                   "WHERE CLI_CODI = :CLI_CODI", "AND CLI_CNPJ = :CLI_CNPJ", "AND CLI_CODREP = :CLI_CODREP"}),
              colunas({"CLI_CODI", "CLI_IDENVIADO"}))
    {}

    // The first free client code: MAX(CLI_CODI) + 1, or 1 when that is not a number.
    void ProximoCodigo()
    {
        // Must run before the first Trata, because Insere takes its codes from m_proximo. If the
        // text Proximo returns does not parse as a number, codes start at 1.
        bool numero = false;
        m_proximo = m_dm.Proximo(&m_dm.VZDtConfig, QStringLiteral("CLIENTE"), QStringLiteral("CLI_CODI"), 5)
                        .toLongLong(&numero);
        if (!numero) m_proximo = 1;
    }

    // The fields of the clients' query, once it is open.
    void Campos()
    {
        const auto f = [this](const char* nome) { return m_clientes.fieldByName(QLatin1String(nome)); };
        // The pointers are valid only while m_clientes stays open, so this call comes after
        // SelectVZClientes and before the loop.
        m_codcli = f("CODCLI");
        m_codrep = f("CODREP");
        m_cnpj = f("CNPJ");
        m_ativo = f("ATIVO");
        m_bloqueio = f("BLOQUEIO");
        m_dias = f("DIAS");
        m_condicao = f("CONDICAO");
    }

    // What the configuration database held before the run, read once: the lookups of the loop see
    // the same rows SelectVZCfgClientes would (the run's own inserts come after the loop), and the
    // update reaches every stored row of the pair through its code.
    void LeGravados(const QString& representantes)
    {
        // Rows whose representative or CNPJ is Null are skipped. Rows sharing a pair are grouped:
        // the status comes from the first one read, and each row adds its code.
        TVZQuery q;
        q.setDatabase(&m_dm.VZDtConfig);
        q.sql().add(QStringLiteral("SELECT CLI_CODI, CLI_CODREP, CLI_CNPJ, CLI_IDSTATUS FROM CLIENTE"));
        q.sql().add(QStringLiteral("WHERE CLI_CODREP IN (") + representantes + QStringLiteral(")"));
        q.Open();
        data::Field* codi = q.fieldByName(QStringLiteral("CLI_CODI"));
        data::Field* rep = q.fieldByName(QStringLiteral("CLI_CODREP"));
        data::Field* cnpj = q.fieldByName(QStringLiteral("CLI_CNPJ"));
        data::Field* st = q.fieldByName(QStringLiteral("CLI_IDSTATUS"));
        for (q.first(); !q.eof(); q.next()) {
            if (rep->isNull() || cnpj->isNull()) continue; // no equality matches a Null
            const QString k = chaveGravado(rep->asString(), cnpj->asString());
            auto g = m_gravados.find(k);
            // Only the first row of a pair sets the status; later rows of the same key only append
            // their CLI_CODI.
            if (g == m_gravados.end()) g = m_gravados.insert(k, Gravado{st->asString(), {}});
            g->codigos << codi->value();
        }
    }

    // The current ERP row, once per (client, representative): a new active client is inserted
    // (its contacts wait for GravaContatos), a stored one rewritten when reloading or when its
    // status changed.
    void Trata()
    {
        const QString codcli = m_codcli->asString();
        const QString codrep = m_codrep->asString();
        const QString par = codcli + QLatin1Char('-') + codrep;
        // The same pair can arrive from both UNION branches or several CLI_COM rows; any repeat is
        // ignored.
        if (m_tratados.contains(par)) return;
        m_tratados.insert(par);
        const QString status = TLiberacaoClientes::StatusCliente(m_ativo->asString(), m_bloqueio->asString());
        // Stored rows are matched by representative and CNPJ, not by ERP code. m_gravados is not
        // updated by Insere, so a second new ERP client in this run with the same pair is inserted
        // too, under the next code.
        const auto achado = m_gravados.constFind(chaveGravado(codrep, m_cnpj->asString()));
        if (achado == m_gravados.cend()) {
            // An unknown pair is inserted only when ATIVO is exactly "S"; an active but blocked
            // client goes in with status "B".
            if (m_ativo->asString() == QLatin1String("S")) Insere(codcli, status);
        } else if (m_recarrega || status != achado->status) {
            Atualiza(*achado, status);
        }
    }

    // ERP clients inserted whose contacts are not written yet.
    int ContatosPendentes() const { return int(m_codigosPendentes.size()); }

    // The contacts of the clients inserted since the last call, read together (`le`: one read of
    // at most TLiberacaoClientes::kContatosPorLeitura codes), then written client by client, each
    // named in the error of a refused contact.
    void GravaContatos(
        const std::function<QHash<QString, QList<TLiberacaoClientes::ContatoERP>>(const QStringList&)>& le)
    {
        // Pending codes are read in slices of kContatosPorLeitura, and the slices' maps are merged
        // into one. No code repeats across slices, because Insere lists each trimmed code once.
        QHash<QString, QList<TLiberacaoClientes::ContatoERP>> contatos;
        for (qsizetype i = 0; i < m_codigosPendentes.size(); i += TLiberacaoClientes::kContatosPorLeitura)
            contatos.insert(le(m_codigosPendentes.mid(i, TLiberacaoClientes::kContatosPorLeitura)));
        // Numbering restarts at 1 for each new client, since Tamanho() is 0 after Limpa. Two new
        // clients sharing one ERP code each get the same contacts under their own new codes.
        for (const Pendente& p : m_pendentes) {
            m_insContato.Limpa();
            for (const TLiberacaoClientes::ContatoERP& c : contatos.value(semBrancosFinais(p.codcli)))
                m_insContato.Adiciona({Value(p.codigo), Value(m_insContato.Tamanho() + 1), c.nome, c.fone,
                                       c.email, c.nasc, c.tipo, c.texto, c.obs});
            // One execution per client, so an error names the client whose contact was refused; a
            // client without contacts sends nothing.
            if (m_insContato.Tamanho() > 0)
                liberacao::executa(m_dm, m_insContato.Query(), m_insContato.Tamanho(), kContatos,
                                   {QStringLiteral("Cliente: ") + p.codcli});
        }
        // All three are cleared together, so the next call handles only clients inserted after
        // this one.
        m_pendentes.clear();
        m_codigosPendentes.clear();
        m_chavesPendentes.clear();
    }

    // The new clients, then the rewritten ones.
    void Executa()
    {
        // Runs once, after the loop and after every call of GravaContatos. Inserts are sent before
        // updates, and an empty batch is skipped.
        if (m_insCliente.Tamanho() > 0)
            liberacao::executa(m_dm, m_insCliente.Query(), m_insCliente.Tamanho(), kInsercaoClientes);
        if (m_updCliente.Tamanho() > 0)
            liberacao::executa(m_dm, m_updCliente.Query(), m_updCliente.Tamanho(), kAtualizacaoClientes);
    }

private:
    // The values of the common columns (kComuns) of the current ERP row.
    std::vector<Value> Comuns(const QString& status) const
    {
        // The order of the returned values must match kComuns, because colunas pairs them by
        // position. A Null DIAS becomes 0, and the average term is computed only when m_prazoMedio
        // is set, otherwise 0.
        const auto t = [this](const char* nome) {
            return texto(m_clientes.fieldByName(QLatin1String(nome)));
        };
        return {t("NOME"),
                t("FANTASIA"),
                texto(m_cnpj),
                t("INSCRICAO"),
                t("TELEFONE"),
                t("EMAIL"),
                t("ENDERECO"),
                t("NUM_END"),
                t("COMPLEMENTO"),
                t("BAIRRO"),
                t("TIPO"),
                t("CEP"),
                t("COD_EST"),
                dataHora(m_clientes.fieldByName(QStringLiteral("DATA_CAD"))),
                texto(m_codrep),
                texto(m_codcli),
                t("NOME_CID"),
                t("OBS"),
                Value(m_dias->isNull() ? 0 : m_dias->asInteger()),
                Value(status),
                Value(m_prazoMedio ? TLiberacaoClientes::CalculaPrzMedioCliente(m_condicao->asString()) : 0)};
    }

    // Moves the values onto the end of linha, after the row's own leading values.
    static void Acrescenta(std::vector<Value>& linha, std::vector<Value>&& resto)
    {
        for (Value& v : resto) linha.push_back(std::move(v));
    }

    // A new client under the next free code; its named ERP contacts, numbered 1, 2, ..., follow
    // in GravaContatos.
    void Insere(const QString& codcli, const QString& status)
    {
        // The new row starts with its code, an empty CLI_CODCLIREP and CLI_IDENVIADO "N", followed
        // by the common values.
        const QString codigo = TDMConfig::CompletaZeros(m_proximo, 5);
        std::vector<Value> linha{Value(codigo), Value(QString()), Value(QStringLiteral("N"))};
        Acrescenta(linha, Comuns(status));
        m_insCliente.Adiciona(std::move(linha));
        m_pendentes.push_back(Pendente{codcli, codigo});
        // Several inserts can share one ERP code (one per representative); it is queued for
        // reading only once, compared without trailing blanks.
        const QString chave = semBrancosFinais(codcli);
        if (!m_chavesPendentes.contains(chave)) {
            m_chavesPendentes.insert(chave);
            m_codigosPendentes << codcli;
        }
        // Advanced after each insert, so no two new rows of this run share a code.
        ++m_proximo;
    }

    // One update per stored row of the pair, as the pair's WHERE would reach them.
    void Atualiza(const Gravado& gravado, const QString& status)
    {
        // CLI_IDENVIADO becomes "S" on a reload and "R" on a status change. Every stored code of
        // the pair gets an identical row apart from its CLI_CODI.
        const Value enviado(m_recarrega ? QStringLiteral("S") : QStringLiteral("R"));
        for (const Value& codi : gravado.codigos) {
            std::vector<Value> linha{codi, enviado};
            Acrescenta(linha, Comuns(status));
            m_updCliente.Adiciona(std::move(linha));
        }
    }

    TDMConfig& m_dm;
    TVZQuery& m_clientes;
    const bool m_recarrega;
    const bool m_prazoMedio;
    TLoteSQL m_insCliente;
    TLoteSQL m_insContato;
    TLoteSQL m_updCliente;
    // The next code to assign; set by ProximoCodigo and advanced by Insere.
    qint64 m_proximo = 0;
    // Keyed by chaveGravado. It is read once before the loop and not changed afterwards.
    QHash<QString, Gravado> m_gravados;
    // "codcli-codrep" pairs already handled in this run.
    QSet<QString> m_tratados;
    // The inserted clients waiting for their contacts (ERP code, new code), and the ERP codes
    // to read, each once.
    struct Pendente {
        QString codcli;
        QString codigo;
    };
    // In insert order, so contacts are written client by client in the order the clients were
    // inserted.
    std::vector<Pendente> m_pendentes;
    QStringList m_codigosPendentes;
    // Trimmed codes already queued in m_codigosPendentes.
    QSet<QString> m_chavesPendentes;
    data::Field* m_codcli = nullptr;
    data::Field* m_codrep = nullptr;
    data::Field* m_cnpj = nullptr;
    data::Field* m_ativo = nullptr;
    data::Field* m_bloqueio = nullptr;
    data::Field* m_dias = nullptr;
    data::Field* m_condicao = nullptr;
};

} // namespace

// The order is fixed: next code, open the ERP clients, bind fields, read stored rows, walk the
// rows while flushing contacts, then send clients. The result is what unidade::grava returns for
// that work.
bool TLiberacaoClientes::GravaCfgClientes(bool pbRecarrega, IProgressSink* poProgresso, bool bPrazoMedio)
{
    const Progresso barra{poProgresso};
    barra.legenda(QStringLiteral("Gravando os Clientes"));
    GravacaoClientes gravacao(m_dm, VZQClientes, pbRecarrega, bPrazoMedio);
    const liberacao::Fecha fecha{{&VZQClientes, &VZQContatos, &m_contatosLote}};

    return unidade::grava(m_dm, [&] {
        barra.espera([&] { gravacao.ProximoCodigo(); });
        barra.espera([&] { SelectVZClientes(); });
        // Each ERP row, repeats included, advances the bar by one.
        barra.maximo(VZQClientes.recordCount());
        gravacao.Campos();
        // Read after the clients' query, so the lookups of the loop see CLIENTE as it was before
        // any write of this run.
        barra.espera([&] { gravacao.LeGravados(ListaRepresConfig()); });

        // The contacts of the new clients are read a batch of clients at a time, not one by one.
        const auto contatos = [this](const QStringList& codigos) { return LeContatos(codigos); };
        int linha = 0;
        for (VZQClientes.first(); !VZQClientes.eof(); VZQClientes.next()) {
            gravacao.Trata();
            // Flushing once the pending count reaches the slice size keeps each read full and the
            // pending lists small.
            if (gravacao.ContatosPendentes() >= kContatosPorLeitura) gravacao.GravaContatos(contatos);
            barra.posicao(++linha);
        }
        // Sends the remainder; with nothing pending no read happens and nothing is written.
        gravacao.GravaContatos(contatos);
        // Closed before the client batches are sent; the field pointers held by gravacao are not
        // used after this.
        VZQClientes.close();
        barra.espera([&] { gravacao.Executa(); });
    });
}

} // namespace vz
