// The wizard list's two maintenance actions: clients and contacts, prices and product descriptions
// of a configuration, read from the ERP and written into the configuration database.
#include "AtualizacaoConfig.h"

#include "LoteSQL.h"
#include "UnidadeConfig.h"
#include "platform/text/DelphiConv.h"

#include <QHash>
#include <QSet>

namespace vz {

namespace {

using data::FieldType;

// ":P0, :P1, ..." for the values, bound on `q` (called after the statement text is complete).
QString marcadores(const QString& prefixo, int n)
{
    // Builds the placeholder list for an IN clause from the prefix and a 0-based index. For
    // example, prefixo "RA" and n 3 give ":RA0, :RA1, :RA2". Both public actions return before any
    // list reaches here empty.
    QStringList l;
    for (int i = 0; i < n; ++i) l << QLatin1Char(':') + prefixo + QString::number(i);
    return l.join(QStringLiteral(", "));
}
// Binds each value to the parameter with the same prefix and index that marcadores produced, so
// both calls must use one prefix. Parameters are found by name, so the statement text must already
// hold the placeholders.
void ligaLista(TVZQuery& q, const QString& prefixo, const QStringList& valores)
{
    for (int i = 0; i < valores.size(); ++i)
        q.paramByName(prefixo + QString::number(i)).setAsString(valores.at(i));
}

// A text key that ignores the trailing blanks CHAR columns and Firebird's comparison ignore.
QString chave(const QString& s)
{
    // Strips only trailing spaces; leading blanks and other whitespace stay. For example, "C01  "
    // and "C01" give the same key "C01".
    int n = int(s.size());
    while (n > 0 && s.at(n - 1) == QLatin1Char(' ')) --n;
    return s.left(n);
}
// The unit separator 0x1f between the parts keeps pairs apart that plain concatenation would
// merge, such as ("A", "BC") and ("AB", "C").
QString par(const QString& a, const QString& b)
{
    return chave(a) + QChar(0x1f) + chave(b);
}
// Same scheme as par, with a third trimmed part; used as the (product, table, size band) key of a
// price row.
QString trio(const QString& a, const QString& b, const QString& c)
{
    return par(a, b) + QChar(0x1f) + chave(c);
}

// A null field gives an empty Value, so the batched statement receives NULL rather than a
// converted default date.
Value dataHora(data::Field* f)
{
    return f->isNull() ? Value() : Value(f->asDateTime());
}
// Text counterpart of dataHora: a null field stays NULL instead of becoming an empty string.
Value texto(data::Field* f)
{
    return f->isNull() ? Value() : Value(f->asString());
}

// The codes of one configuration column, in the order the database returns them.
QStringList codigos(TDMConfig& dm, const char* sql, const char* coluna, int codigo)
{
    // Runs the statement on the configuration database with :CODIGO bound and reads one column as
    // text. Duplicates are kept, and a configuration without rows gives an empty list. The field
    // pointer is taken once after Open and read again on each row as the cursor moves.
    TVZQuery q;
    q.setDatabase(&dm.VZDtConfig);
    q.sql().add(QString::fromLatin1(sql));
    q.paramByName(QStringLiteral("CODIGO")).setAsInteger(codigo);
    q.Open();
    QStringList out;
    data::Field* f = q.fieldByName(QLatin1String(coluna));
    for (q.first(); !q.eof(); q.next()) out << f->asString();
    q.close();
    return out;
}

// ---- clients ------------------------------------------------------------------------------------

void abreClientesERP(TDMConfig& d, TVZQuery& erp, const QStringList& reps)
{
    // The ERP's clients of those representatives: their own and, through CLI_COM, the others'.
    const QString entidade = d.DBLocal(QStringLiteral("ENTIDADE"));
    // Both join clauses are reused in the two halves of the UNION ALL. The LEFT JOINs keep a
    // client whose CEP or city is not found; COD_EST and NOME_CID then come back NULL.
    const QString cep = QStringLiteral("LEFT JOIN  ") + d.DBLocal(QStringLiteral("CADCEP")) +
                        QStringLiteral(" CEPS ON (CLI.CEP = CEPS.CEP)");
    const QString cidade = QStringLiteral("LEFT JOIN ") + d.DBLocal(QStringLiteral("CIDADE")) +
                           QStringLiteral(" CID ON (CEPS.COD_CID = CID.COD_CID)");
    // Gives both halves the same column list, differing only in where CODREP comes from, so the
    // UNION ALL columns line up and gravaClientes reads a single CODREP field.
    auto colunas = [](const char* codrep) {
        return QStringLiteral(
                   "SELECT CLI.CODCLI, CLI.NOME, CLI.INSCRICAO, CLI.CNPJ, CLI.ENDERECO, CLI.BAIRRO, "
                   "CLI.FANTASIA, CLI.TELEFONE, CLI.EMAIL, CLI.NUM_END, CLI.COMPLEMENTO, CLI.TIPO, "
                   "CLI.CEP, CID.COD_EST, CLI.DATA_CAD, CID.NOME_CID, ") +
               QLatin1String(codrep) +
               QStringLiteral(" AS CODREP, CLI.OBS, CLI.DIAS, CLI.ATIVO, CLI.BLOQUEIO");
    };
    // The query is only prepared and opened here; gravaClientes walks its rows and closes it.
    erp.setDatabase(&d.VZDtERP);
    erp.sql().add(colunas("CLI.CODREP"));
    erp.sql().add(QStringLiteral("FROM ") + entidade + QStringLiteral(" CLI"));
    erp.sql().add(cep);
    erp.sql().add(cidade);
    erp.sql().add(QStringLiteral("WHERE (CLI.TIPO_ENTIDADE IN ('C','CF'))"));
    // Direct ownership: the representative list is bound under the prefix RA.
    erp.sql().add(QStringLiteral("AND (CLI.CODREP IN (") +
                  marcadores(QStringLiteral("RA"), int(reps.size())) + QStringLiteral("))"));
    // UNION ALL keeps duplicates, so a client owned by a representative and also linked to that
    // representative in CLI_COM arrives twice; gravaClientes inserts such a client once.
    erp.sql().add(QStringLiteral("UNION ALL"));
    erp.sql().add(colunas("COM.CODREP"));
    erp.sql().add(QStringLiteral("FROM ") + d.DBLocal(QStringLiteral("CLI_COM")) + QStringLiteral(" COM"));
    erp.sql().add(QStringLiteral("INNER JOIN ") + entidade +
                  QStringLiteral(" CLI ON (CLI.CODCLI = COM.CODCLI)"));
    erp.sql().add(cep);
    erp.sql().add(cidade);
    erp.sql().add(QStringLiteral("WHERE (CLI.TIPO_ENTIDADE IN ('C','CF'))"));
    // The same representatives again under a separate prefix, RB, so each placeholder has its own
    // parameter name.
    erp.sql().add(QStringLiteral("AND (COM.CODREP IN (") +
                  marcadores(QStringLiteral("RB"), int(reps.size())) + QStringLiteral("))"));
    // Binding happens after all SQL lines are added, since the RA and RB parameters exist only
    // once the text holds them.
    ligaLista(erp, QStringLiteral("RA"), reps);
    ligaLista(erp, QStringLiteral("RB"), reps);
    erp.Open();
}

// Clients the configuration database has, by representative and CNPJ (what ClienteExiste asks row
// by row).
QSet<QString> clientesConfig(TDMConfig& d, const QStringList& reps)
{
    // One query loads every (representative, CNPJ) pair of these representatives, so gravaClientes
    // decides between update and insert in memory instead of running ClienteExiste once per ERP
    // row. Keys go through par, so trailing blanks do not matter.
    QSet<QString> existentes;
    TVZQuery q;
    q.setDatabase(&d.VZDtConfig);
    q.sql().add(QStringLiteral("SELECT CLI_CODREP, CLI_CNPJ FROM CLIENTE WHERE CLI_CODREP IN (") +
                marcadores(QStringLiteral("R"), int(reps.size())) + QStringLiteral(")"));
    ligaLista(q, QStringLiteral("R"), reps);
    q.Open();
    data::Field* r = q.fieldByName(QStringLiteral("CLI_CODREP"));
    data::Field* c = q.fieldByName(QStringLiteral("CLI_CNPJ"));
    for (q.first(); !q.eof(); q.next()) existentes.insert(par(r->asString(), c->asString()));
    return existentes;
}

// Holds one ERP contact already converted to Values, with NULLs kept, ready to bind. The field
// order follows the ERP select, not the CONTATO_CLI parameter list, which puts texto before obs.
struct Contato {
    Value nome, fone, email, nasc, tipo, obs, texto;
};

// The contacts with a name of every client listed, by client.
QHash<QString, QList<Contato>> contatosERP(TDMConfig& d, const QStringList& reps)
{
    // The subquery takes the clients of the representatives both directly and through CLI_COM.
    // UNION drops duplicates, so a client reached both ways has its contacts read only once.
    const QString entidade = d.DBLocal(QStringLiteral("ENTIDADE"));
    QHash<QString, QList<Contato>> contatos;
    TVZQuery q;
    q.setDatabase(&d.VZDtERP);
    q.sql().add(QStringLiteral("SELECT CT.CODCLI, CT.NOME, CT.FONE, CT.EMAIL, CT.DT_NASC, CT.TIPO, CT.OBS, "
                               "CT.TEXTO"));
    q.sql().add(QStringLiteral("FROM ") + d.DBLocal(QStringLiteral("CONTATO")) + QStringLiteral(" CT "));
    q.sql().add(QStringLiteral("WHERE CT.CODCLI IN (SELECT CLI.CODCLI FROM ") + entidade +
                QStringLiteral(" CLI WHERE CLI.CODREP IN (") +
                marcadores(QStringLiteral("RC"), int(reps.size())) +
                QStringLiteral(") UNION SELECT COM.CODCLI FROM ") + d.DBLocal(QStringLiteral("CLI_COM")) +
                QStringLiteral(" COM WHERE COM.CODREP IN (") +
                marcadores(QStringLiteral("RD"), int(reps.size())) + QStringLiteral("))"));
    // Contacts without a name are not loaded, so they are never copied.
    q.sql().add(QStringLiteral("AND (CT.NOME IS NOT NULL)"));
    ligaLista(q, QStringLiteral("RC"), reps);
    ligaLista(q, QStringLiteral("RD"), reps);
    q.Open();
    auto f = [&](const char* n) { return q.fieldByName(QLatin1String(n)); };
    data::Field *cod = f("CODCLI"), *nome = f("NOME"), *fone = f("FONE"), *email = f("EMAIL"),
                *nasc = f("DT_NASC"), *tipo = f("TIPO"), *obs = f("OBS"), *txt = f("TEXTO");
    // Grouped by the trimmed client code. Appending keeps the database order, which becomes the
    // CONT_ITEM numbering 1, 2, ... in gravaClientes.
    for (q.first(); !q.eof(); q.next())
        contatos[chave(cod->asString())].append(Contato{texto(nome), texto(fone), texto(email),
                                                        dataHora(nasc), texto(tipo), texto(obs), texto(txt)});
    return contatos;
}

void gravaClientes(TDMConfig& d, TVZQuery& erp, const QStringList& reps)
{
    // The first code to insert is the text d.Proximo returns for CLIENTE.CLI_CODI. When that text
    // is not an integer, numbering starts at 1.
    qint64 proximo = 1;
    if (!text::tryStrToInt64(
            d.Proximo(&d.VZDtConfig, QStringLiteral("CLIENTE"), QStringLiteral("CLI_CODI"), 5), proximo))
        proximo = 1;
    // Not const: each inserted client is added to the set so later duplicates of it are skipped.
    QSet<QString> existentes = clientesConfig(d, reps);
    // Loaded once for all representatives before any row is written.
    const QHash<QString, QList<Contato>> contatos = contatosERP(d, reps);

    TVZDatabase& cfg = d.VZDtConfig;
    // Values passed to Adiciona follow this parameter list by position, not the order in the SQL
    // text. For example, CLI_CNPJ is third here, so texto(cnpj) is the third value. Rows are
    // matched by CNPJ and representative, and the update sets CLI_IDENVIADO to "S".
    TLoteSQL atualiza(cfg,
                      QStringLiteral("UPDATE CLIENTE SET CLI_NOME = :CLI_NOME, CLI_FANT = :CLI_FANT, "
                                     "CLI_IEST = :CLI_IEST, CLI_TELE = :CLI_TELE, CLI_MAIL = :CLI_MAIL, "
                                     "CLI_ENDE = :CLI_ENDE, CLI_NEND = :CLI_NEND, CLI_COMP = :CLI_COMP, "
                                     "CLI_BAIR = :CLI_BAIR, CLI_TIPO = :CLI_TIPO, CLI_CEP = :CLI_CEP, "
                                     "CLI_UF = :CLI_UF, CLI_DTCA = :CLI_DTCA, CLI_CODREP = :CLI_CODREP, "
                                     "CLI_CODCLIERP = :CLI_CODCLIERP, CLI_NOMCID = :CLI_NOMCID, "
                                     "CLI_OBSERVACAO = :CLI_OBSERVACAO, CLI_NRDIAS = :CLI_NRDIAS, "
                                     "CLI_IDSTATUS = :CLI_IDSTATUS, CLI_IDENVIADO = :CLI_IDENVIADO "
                                     "WHERE CLI_CNPJ = :CLI_CNPJ AND CLI_CODREP = :CLI_CODREP"),
                      {{"CLI_NOME", FieldType::ftString},     {"CLI_FANT", FieldType::ftString},
                       {"CLI_CNPJ", FieldType::ftString},     {"CLI_IEST", FieldType::ftString},
                       {"CLI_TELE", FieldType::ftString},     {"CLI_MAIL", FieldType::ftString},
                       {"CLI_ENDE", FieldType::ftString},     {"CLI_NEND", FieldType::ftString},
                       {"CLI_COMP", FieldType::ftString},     {"CLI_BAIR", FieldType::ftString},
                       {"CLI_TIPO", FieldType::ftString},     {"CLI_CEP", FieldType::ftString},
                       {"CLI_UF", FieldType::ftString},       {"CLI_DTCA", FieldType::ftDateTime},
                       {"CLI_CODREP", FieldType::ftString},   {"CLI_CODCLIERP", FieldType::ftString},
                       {"CLI_NOMCID", FieldType::ftString},   {"CLI_OBSERVACAO", FieldType::ftMemo},
                       {"CLI_NRDIAS", FieldType::ftInteger},  {"CLI_IDSTATUS", FieldType::ftString},
                       {"CLI_IDENVIADO", FieldType::ftString}});
    // New clients get the next zero-padded CLI_CODI, an empty CLI_CODCLIREP and CLI_IDENVIADO "N".
    // The value list in the loop follows this parameter order.
    TLoteSQL insere(
        cfg,
        QStringLiteral("INSERT INTO CLIENTE (CLI_CODI, CLI_NOME, CLI_FANT, CLI_CNPJ, CLI_IEST, CLI_TELE, "
                       "CLI_MAIL, CLI_ENDE, CLI_NEND, CLI_COMP, CLI_BAIR, CLI_TIPO, CLI_CEP, CLI_UF, "
                       "CLI_DTCA, CLI_CODCLIREP, CLI_CODREP, CLI_IDENVIADO, CLI_CODCLIERP, CLI_NOMCID, "
                       "CLI_OBSERVACAO, CLI_NRDIAS, CLI_IDSTATUS) VALUES (:CLI_CODI, :CLI_NOME, "
                       ":CLI_FANT, :CLI_CNPJ, :CLI_IEST, :CLI_TELE, :CLI_MAIL, :CLI_ENDE, :CLI_NEND, "
                       ":CLI_COMP, :CLI_BAIR, :CLI_TIPO, :CLI_CEP, :CLI_UF, :CLI_DTCA, :CLI_CODCLIREP, "
                       ":CLI_CODREP, :CLI_IDENVIADO, :CLI_CODCLIERP, :CLI_NOMCID, :CLI_OBSERVACAO, "
                       ":CLI_NRDIAS, :CLI_IDSTATUS)"),
        {{"CLI_CODI", FieldType::ftString},      {"CLI_NOME", FieldType::ftString},
         {"CLI_FANT", FieldType::ftString},      {"CLI_CNPJ", FieldType::ftString},
         {"CLI_IEST", FieldType::ftString},      {"CLI_TELE", FieldType::ftString},
         {"CLI_MAIL", FieldType::ftString},      {"CLI_ENDE", FieldType::ftString},
         {"CLI_NEND", FieldType::ftString},      {"CLI_COMP", FieldType::ftString},
         {"CLI_BAIR", FieldType::ftString},      {"CLI_TIPO", FieldType::ftString},
         {"CLI_CEP", FieldType::ftString},       {"CLI_UF", FieldType::ftString},
         {"CLI_DTCA", FieldType::ftDateTime},    {"CLI_CODCLIREP", FieldType::ftString},
         {"CLI_CODREP", FieldType::ftString},    {"CLI_IDENVIADO", FieldType::ftString},
         {"CLI_CODCLIERP", FieldType::ftString}, {"CLI_NOMCID", FieldType::ftString},
         {"CLI_OBSERVACAO", FieldType::ftMemo},  {"CLI_NRDIAS", FieldType::ftInteger},
         {"CLI_IDSTATUS", FieldType::ftString}});
    // CONT_CCLI is the new client's CLI_CODI. CONT_ITEM counts from 1 per client, and CONT_TEXT
    // precedes CONT_OBS in this list.
    TLoteSQL contato(
        cfg,
        QStringLiteral("INSERT INTO CONTATO_CLI (CONT_CCLI, CONT_ITEM, CONT_NOME, CONT_FONE, CONT_MAIL, "
                       "CONT_NASC, CONT_TIPO, CONT_TEXT, CONT_OBS) VALUES (:CONT_CCLI, :CONT_ITEM, "
                       ":CONT_NOME, :CONT_FONE, :CONT_MAIL, :CONT_NASC, :CONT_TIPO, :CONT_TEXT, "
                       ":CONT_OBS)"),
        {{"CONT_CCLI", FieldType::ftString},
         {"CONT_ITEM", FieldType::ftInteger},
         {"CONT_NOME", FieldType::ftString},
         {"CONT_FONE", FieldType::ftString},
         {"CONT_MAIL", FieldType::ftString},
         {"CONT_NASC", FieldType::ftDateTime},
         {"CONT_TIPO", FieldType::ftString},
         {"CONT_TEXT", FieldType::ftString},
         {"CONT_OBS", FieldType::ftString}});

    // Field pointers are looked up once and then read on every row as the cursor advances.
    auto f = [&](const char* n) { return erp.fieldByName(QLatin1String(n)); };
    data::Field *codcli = f("CODCLI"), *nome = f("NOME"), *inscricao = f("INSCRICAO"), *cnpj = f("CNPJ"),
                *endereco = f("ENDERECO"), *bairro = f("BAIRRO"), *fantasia = f("FANTASIA"),
                *telefone = f("TELEFONE"), *email = f("EMAIL"), *numEnd = f("NUM_END"),
                *complemento = f("COMPLEMENTO"), *tipo = f("TIPO"), *cepF = f("CEP"), *uf = f("COD_EST"),
                *dataCad = f("DATA_CAD"), *nomeCid = f("NOME_CID"), *codrep = f("CODREP"), *obs = f("OBS"),
                *dias = f("DIAS"), *ativo = f("ATIVO"), *bloqueio = f("BLOQUEIO");
    // An ERP row whose (representative, CNPJ) is already in the configuration is updated whatever
    // its ATIVO value. Any other row is inserted only when ATIVO is "S"; inactive new clients are
    // skipped.
    for (erp.first(); !erp.eof(); erp.next()) {
        const QString rep = codrep->asString();
        const QString doc = cnpj->asString();
        // ATIVO other than "S" gives "N"; otherwise BLOQUEIO other than "N" gives "B"; otherwise
        // "S". For example, ATIVO "S" with BLOQUEIO "S" gives "B".
        const QString status = TAtualizacaoConfig::ClientStatus(ativo->asString(), bloqueio->asString());
        // A NULL DIAS stays NULL instead of becoming 0.
        const Value nrDias = dias->isNull() ? Value() : Value(qint64(dias->asLargeInt()));
        // The raw representative code is passed in, but par trims it, so "R1 " matches a stored
        // "R1".
        const QString k = par(rep, doc);
        if (existentes.contains(k)) {
            atualiza.Adiciona({texto(nome),      texto(fantasia),   texto(cnpj),
                               texto(inscricao), texto(telefone),   texto(email),
                               texto(endereco),  texto(numEnd),     texto(complemento),
                               texto(bairro),    texto(tipo),       texto(cepF),
                               texto(uf),        dataHora(dataCad), Value(rep),
                               texto(codcli),    texto(nomeCid),    texto(obs),
                               nrDias,           Value(status),     Value(QStringLiteral("S"))});
        } else if (ativo->asString() == QLatin1String("S")) {
            // A client listed twice for the same representative is inserted once.
            existentes.insert(k);
            // For example, proximo 7 gives "00007". A value with more than five digits, such as
            // 123456, is kept whole and not cut.
            const QString novo = TAtualizacaoConfig::PadZeros(proximo, 5);
            insere.Adiciona({Value(novo),       texto(nome),
                             texto(fantasia),   texto(cnpj),
                             texto(inscricao),  texto(telefone),
                             texto(email),      texto(endereco),
                             texto(numEnd),     texto(complemento),
                             texto(bairro),     texto(tipo),
                             texto(cepF),       texto(uf),
                             dataHora(dataCad), Value(QString()),
                             Value(rep),        Value(QStringLiteral("N")),
                             texto(codcli),     texto(nomeCid),
                             texto(obs),        nrDias,
                             Value(status)});
            // The counter restarts for each new client, so its contacts are numbered 1, 2, .... A
            // client without contacts gets an empty list and no rows. Only newly inserted clients
            // receive contacts; existing ones keep theirs.
            qint64 item = 0;
            for (const Contato& c : contatos.value(chave(codcli->asString())))
                contato.Adiciona(
                    {Value(novo), Value(++item), c.nome, c.fone, c.email, c.nasc, c.tipo, c.texto, c.obs});
            // Advances only after an insert, so new clients get consecutive codes.
            ++proximo;
        }
    }
    // The ERP cursor is closed before anything is written. Contacts run last, after the inserts,
    // so every CONT_CCLI names a client row already written.
    erp.close();
    atualiza.Executa();
    insere.Executa();
    contato.Executa();
}

// ---- prices -------------------------------------------------------------------------------------

// The (product, table, size band) combinations the configuration prices, and among them those
// whose price rows all carry one price (no row priced differently from another).
struct Combinacoes {
    // Every (product, table, band) key the configuration holds, whatever its prices.
    QSet<QString> existentes;
    // Keys whose price rows all share one price; these are the ones gravaPrecos updates.
    QSet<QString> combinacoes;
    // (product, table) pairs with at least one such key; only these get new size bands.
    QSet<QString> produtosTabela;
};

// The inner query counts, for each row, the rows of the same configuration, table, product and
// band with a different price. A key gets 0 on all its rows or on none. For example, prices 10 and
// 10 give 0 and 0, while 10 and 12 give 1 and 1. DISTINCT then leaves one line per key and count.
Combinacoes combinacoesConfig(TDMConfig& d, int codigo, const QStringList& tabelas, bool porFaixa)
{
    Combinacoes r;
    QSet<QString>& existentes = r.existentes;
    QSet<QString>& combinacoes = r.combinacoes;
    QSet<QString>& produtosTabela = r.produtosTabela;
    TVZQuery q;
    q.setDatabase(&d.VZDtConfig);
    q.sql().add(QStringLiteral("SELECT DISTINCT CODIGO, TABELA, FAIXA_TAM, QTDE_ALT_PROD"));
    q.sql().add(QStringLiteral("FROM ("));
    q.sql().add(
        QStringLiteral("  SELECT TABPRE_PROD.PREC_PRODUTO AS CODIGO, TABPRE_PROD.PREC_TABELA AS TABELA,"));
    q.sql().add(QStringLiteral("  TABPRE_PROD.PREC_FAIXA_TAM AS FAIXA_TAM,"));
    q.sql().add(QStringLiteral("  (SELECT COUNT(TABPROD.PREC_PRODUTO) AS COD"));
    q.sql().add(QStringLiteral("   FROM TABPRE_PRODUTO TABPROD"));
    q.sql().add(QStringLiteral("   WHERE TABPROD.PREC_CONFIG = TABPRE_PROD.PREC_CONFIG"));
    q.sql().add(QStringLiteral("   AND TABPROD.PREC_TABELA = TABPRE_PROD.PREC_TABELA"));
    q.sql().add(QStringLiteral("   AND TABPROD.PREC_PRODUTO = TABPRE_PROD.PREC_PRODUTO"));
    q.sql().add(QStringLiteral("   AND TABPROD.PREC_FAIXA_TAM = TABPRE_PROD.PREC_FAIXA_TAM"));
    q.sql().add(QStringLiteral("   AND TABPROD.PREC_PRECO <> TABPRE_PROD.PREC_PRECO) AS QTDE_ALT_PROD"));
    q.sql().add(QStringLiteral("  FROM TABPRE_PRODUTO TABPRE_PROD"));
    q.sql().add(QStringLiteral("  WHERE TABPRE_PROD.PREC_CONFIG = :CODIGO"));
    q.sql().add(QStringLiteral("  AND TABPRE_PROD.PREC_TABELA IN (") +
                marcadores(QStringLiteral("T"), int(tabelas.size())) + QStringLiteral(")"));
    // Without size bands, only the "UU" band is read, matching the ERP query, which then also
    // yields only "UU".
    if (!porFaixa) q.sql().add(QStringLiteral("  AND TABPRE_PROD.PREC_FAIXA_TAM = 'UU'"));
    // Every combination is read: one with differing prices is kept as it is, and no band-1 row
    // may be inserted over its key.
    q.sql().add(QStringLiteral(") X"));
    // :CODIGO and the T list are bound only after the closing ") X" completes the statement text.
    q.paramByName(QStringLiteral("CODIGO")).setAsInteger(codigo);
    ligaLista(q, QStringLiteral("T"), tabelas);
    q.Open();
    data::Field* cod = q.fieldByName(QStringLiteral("CODIGO"));
    data::Field* tab = q.fieldByName(QStringLiteral("TABELA"));
    data::Field* fx = q.fieldByName(QStringLiteral("FAIXA_TAM"));
    data::Field* alt = q.fieldByName(QStringLiteral("QTDE_ALT_PROD"));
    for (q.first(); !q.eof(); q.next()) {
        const QString t = trio(cod->asString(), tab->asString(), fx->asString());
        existentes.insert(t);
        // A key with differing prices stays only in existentes, so it is neither updated nor
        // inserted over.
        if (alt->asInteger() != 0) continue;
        combinacoes.insert(t);
        produtosTabela.insert(par(cod->asString(), tab->asString()));
    }
    return r;
}

// The ERP's prices of the configuration's tables and collections.
void abrePrecosERP(TDMConfig& d, TVZQuery& erp, const QStringList& tabelas, const QStringList& colecoes,
                   bool produtos, bool porFaixa)
{
    // Builds one of two shapes with the same column names, so gravaPrecos reads either. Products
    // come from PRODUTO and COLECAO with weight 1.00, a blank or NULL band mapped to "UU", and
    // price type 'P'. Materials come from MATERIAL and GRUPO_MA with MATERIAL.PESO, band always
    // "UU", and type 'M'. In the material case, colecoes are matched against material groups.
    erp.setDatabase(&d.VZDtERP);
    const QString listaTabelas = marcadores(QStringLiteral("T"), int(tabelas.size()));
    const QString listaColecoes = marcadores(QStringLiteral("C"), int(colecoes.size()));
    const QString precos = d.DBLocal(QStringLiteral("TABPRECO"));
    if (produtos) {
        for (const QString& l :
             {QStringLiteral("SELECT DISTINCT TABPRECO.CODIGO, PRODUTO.DESCRICAO, TABPRECO.PRECO_00, "
                             "TABPRECO.REGIAO, "
                             "1.00 AS PESO,"),
              QStringLiteral("CASE WHEN ((TRIM(FAIXA_PRECO.CODIGO) IS NULL) OR "
                             "(TRIM(FAIXA_PRECO.CODIGO) = ''))"),
              QStringLiteral("  THEN 'UU'"), QStringLiteral("  ELSE FAIXA_PRECO.CODIGO END AS FAIXA_TAM"),
              QStringLiteral("FROM ") + precos + QStringLiteral(" TABPRECO"),
              QStringLiteral("INNER JOIN ") + d.DBLocal(QStringLiteral("PRODUTO")) +
                  QStringLiteral(" PRODUTO ON (TABPRECO.CODIGO = PRODUTO.CODIGO) "),
              QStringLiteral("INNER JOIN ") + d.DBLocal(QStringLiteral("COLECAO")) +
                  QStringLiteral(" COLECAO ON (PRODUTO.COLECAO = COLECAO.CODIGO) "),
              QStringLiteral("LEFT JOIN ") + d.DBLocal(QStringLiteral("FAIXA_PRECO")) +
                  QStringLiteral(" FAIXA_PRECO ON (TABPRECO.FAIXA_PRECO = FAIXA_PRECO.CODIGO)"),
              QStringLiteral("WHERE TABPRECO.REGIAO IN (") + listaTabelas + QStringLiteral(")"),
              QStringLiteral("AND PRODUTO.COLECAO IN (") + listaColecoes + QStringLiteral(")"),
              QStringLiteral("AND PRODUTO.ATIVO = 'S'"), QStringLiteral("AND TABPRECO.TIPO = 'P'")})
            erp.sql().add(l);
        // Without size bands, only prices with no band are read; the CASE above reports them as
        // "UU".
        if (!porFaixa)
            erp.sql().add(QStringLiteral("AND (FAIXA_PRECO.CODIGO IS NULL OR FAIXA_PRECO.CODIGO = '')"));
    } else {
        for (const QString& l :
             {QStringLiteral("SELECT DISTINCT TABPRECO.CODIGO, MATERIAL.DESCRICAO, "
                             "TABPRECO.PRECO_00, TABPRECO.REGIAO, "
                             "MATERIAL.PESO,"),
              QStringLiteral("'UU' AS FAIXA_TAM"),
              QStringLiteral("FROM ") + precos + QStringLiteral(" TABPRECO"),
              QStringLiteral("INNER JOIN ") + d.DBLocal(QStringLiteral("MATERIAL")) +
                  QStringLiteral(" MATERIAL ON (TABPRECO.CODIGO = MATERIAL.CODIGO) "),
              QStringLiteral("INNER JOIN ") + d.DBLocal(QStringLiteral("GRUPO_MA")) +
                  QStringLiteral(" GRUPO_MA ON (GRUPO_MA.CODIGO = MATERIAL.GRUPO) "),
              QStringLiteral("WHERE TABPRECO.REGIAO IN (") + listaTabelas + QStringLiteral(")"),
              QStringLiteral("AND MATERIAL.GRUPO IN (") + listaColecoes + QStringLiteral(")"),
              QStringLiteral("AND MATERIAL.ATIVO = 'S'"), QStringLiteral("AND TABPRECO.TIPO = 'M'")})
            erp.sql().add(l);
    }
    // Both lists are bound after the whole text is built, under the same T and C prefixes used for
    // the placeholders.
    ligaLista(erp, QStringLiteral("T"), tabelas);
    ligaLista(erp, QStringLiteral("C"), colecoes);
    erp.Open();
}

// Per ERP row: a key whose configuration prices agree is updated. A key absent from the
// configuration, for a product and table that already have an agreeing key, gets one band-1 row. A
// key present with differing prices, or a product and table pair unknown to the configuration, is
// left alone.
void gravaPrecos(TDMConfig& d, TVZQuery& erp, int codigo, bool converte, const Combinacoes& r)
{
    const QSet<QString>& existentes = r.existentes;
    const QSet<QString>& combinacoes = r.combinacoes;
    const QSet<QString>& produtosTabela = r.produtosTabela;
    TVZDatabase& cfg = d.VZDtConfig;
    // Values follow this list's order. PREC_PRECO takes the converted price and PREC_PRECO_ORI the
    // ERP price.
    TLoteSQL atualiza(cfg,
                      QStringLiteral("UPDATE TABPRE_PRODUTO SET PREC_PRECO = :PREC_PRECO, "
                                     "PREC_PRECO_ORI = :PREC_PRECO_ORI WHERE PREC_CONFIG = :PREC_CONFIG "
                                     "AND PREC_PRODUTO = :PREC_PRODUTO AND PREC_TABELA = :PREC_TABELA "
                                     "AND PREC_FAIXA_TAM = :PREC_FAIXA_TAM"),
                      {{"PREC_PRECO", FieldType::ftFloat},
                       {"PREC_PRECO_ORI", FieldType::ftFloat},
                       {"PREC_CONFIG", FieldType::ftInteger},
                       {"PREC_PRODUTO", FieldType::ftString},
                       {"PREC_TABELA", FieldType::ftString},
                       {"PREC_FAIXA_TAM", FieldType::ftString}});
    // The blank colour group "UU": the column is part of the key and takes no NULL.
    TLoteSQL insere(
        cfg,
        QStringLiteral("INSERT INTO TABPRE_PRODUTO (PREC_CONFIG, PREC_PRODUTO, PREC_TABELA, "
                       "PREC_FAIXA_TAM, PREC_FAIXA, PREC_QTDMINIMA, PREC_QTDMAXIMA, PREC_PRECO, "
                       "PREC_PRECO_ORI, PREC_GRUPO_COR) VALUES (:CODIGO, :PRODUTO, :TABELA, :FAIXA_TAM, "
                       ":FAIXA, :QTDMINIMA, :QTDMAXIMA, :PRECO, :PRECO_ORI, :GRUPO_COR)"),
        {{"CODIGO", FieldType::ftInteger},
         {"PRODUTO", FieldType::ftString},
         {"TABELA", FieldType::ftString},
         {"FAIXA_TAM", FieldType::ftString},
         {"FAIXA", FieldType::ftInteger},
         {"QTDMINIMA", FieldType::ftInteger},
         {"QTDMAXIMA", FieldType::ftInteger},
         {"PRECO", FieldType::ftFloat},
         {"PRECO_ORI", FieldType::ftFloat},
         {"GRUPO_COR", FieldType::ftString}});
    // Rewrites the product description of this configuration; it runs for products whether or not
    // their prices were written.
    TLoteSQL descricao(
        cfg,
        QStringLiteral("UPDATE PRODUTO SET PROD_DESC = :PROD_DESC WHERE PROD_CONF = :PROD_CONF "
                       "AND PROD_CODI = :PROD_CODI"),
        {{"PROD_DESC", FieldType::ftString},
         {"PROD_CONF", FieldType::ftInteger},
         {"PROD_CODI", FieldType::ftString}});
    // Looked up once; the same names exist in both shapes that abrePrecosERP can open.
    data::Field* cod = erp.fieldByName(QStringLiteral("CODIGO"));
    data::Field* desc = erp.fieldByName(QStringLiteral("DESCRICAO"));
    data::Field* preco = erp.fieldByName(QStringLiteral("PRECO_00"));
    data::Field* regiao = erp.fieldByName(QStringLiteral("REGIAO"));
    data::Field* peso = erp.fieldByName(QStringLiteral("PESO"));
    data::Field* faixa = erp.fieldByName(QStringLiteral("FAIXA_TAM"));
    QSet<QString> inseridas, descritos;
    // The configuration code as a Value, shared by all three batches.
    const Value config{qint64(codigo)};
    for (erp.first(); !erp.eof(); erp.next()) {
        const QString produto = cod->asString();
        const QString tabela = regiao->asString();
        const QString faixaTam = faixa->asString();
        // PESO is 1.00 for products and MATERIAL.PESO for materials; ConvertePreco gets it
        // together with the converte flag and the ERP price.
        const double original = preco->asFloat();
        const double convertido = TAtualizacaoConfig::ConvertePreco(converte, peso->asFloat(), original);
        // Same key form as combinacoesConfig, so trailing blanks on either side still match.
        const QString t = trio(produto, tabela, faixaTam);
        if (combinacoes.contains(t)) {
            atualiza.Adiciona(
                {Value(convertido), Value(original), config, Value(produto), Value(tabela), Value(faixaTam)});
        } else if (produtosTabela.contains(par(produto, tabela)) && !existentes.contains(t) &&
                   !inseridas.contains(t)) {
            // One band-1 row per new size band, however many ERP rows name it.
            inseridas.insert(t);
            // Band 1, quantity range 0 to 99999999, colour group "UU", and both the converted and
            // original prices.
            insere.Adiciona({config, Value(produto), Value(tabela), Value(faixaTam), Value(qint64(1)),
                             Value(qint64(0)), Value(qint64(99999999)), Value(convertido), Value(original),
                             Value(QStringLiteral("UU"))});
        }
        // One description per product (the rows of its tables and bands carry the same one).
        if (!descritos.contains(chave(produto))) {
            // Keyed by the trimmed code, so one product spread over many tables and bands is
            // described once.
            descritos.insert(chave(produto));
            descricao.Adiciona({texto(desc), config, Value(produto)});
        }
    }
    // The ERP cursor closes first. The batches then run in this order: descriptions, price
    // updates, inserts.
    erp.close();
    descricao.Executa();
    atualiza.Executa();
    insere.Executa();
}

} // namespace

// Collection codes of the configuration; the select returns more columns, but only COL_COLECAO is
// read.
QStringList TAtualizacaoConfig::CodigosColecoes(int codigo)
{
    return codigos(m_dm,
                   "SELECT COL_CONFIG, COL_COLECAO, COL_DESCRICAO FROM COLECAO WHERE COL_CONFIG = :CODIGO",
                   "COL_COLECAO", codigo);
}

// Representative codes of the configuration; only CODREP is read from the row.
QStringList TAtualizacaoConfig::CodigosRepresentantes(int codigo)
{
    return codigos(m_dm,
                   "SELECT CONF_CODIGO, CODREP, DTSINCRONIZACAO, HRSINCRONIZACAO FROM CONFIG_REPRES "
                   "WHERE CONF_CODIGO = :CODIGO",
                   "CODREP", codigo);
}

// Price table (region) codes of the configuration; only TABP_REGIAO is read.
QStringList TAtualizacaoConfig::CodigosTabelasPreco(int codigo)
{
    return codigos(
        m_dm, "SELECT TABP_CONFIG, TABP_REGIAO, TABP_DESCRICAO FROM TABPRECO WHERE TABP_CONFIG = :CODIGO",
        "TABP_REGIAO", codigo);
}

// Runs one query per call on the configuration database. It returns true when any row matches the
// representative and CNPJ, whatever CLI_IDSTATUS holds.
bool TAtualizacaoConfig::ClienteExiste(const QString& codRep, const QString& cnpj)
{
    TVZQuery q;
    q.setDatabase(&m_dm.VZDtConfig);
    q.sql().add(QStringLiteral("SELECT CLI_IDSTATUS "));
    q.sql().add(QStringLiteral("FROM CLIENTE CLI"));
    // A value longer than the column compares as unequal instead of failing.
    q.sql().add(QStringLiteral("WHERE CLI_CODREP = ") +
                TDMConfig::ParametroTexto(m_dm.VZDtConfig, QStringLiteral("CODREP")));
    q.sql().add(QStringLiteral("AND CLI_CNPJ  = ") +
                TDMConfig::ParametroTexto(m_dm.VZDtConfig, QStringLiteral("CNPJ")));
    q.paramByName(QStringLiteral("CODREP")).setAsString(codRep);
    q.paramByName(QStringLiteral("CNPJ")).setAsString(cnpj);
    q.Open();
    return !q.isEmpty();
}

// Left-pads the decimal text with zeros up to largura and never truncates. For example, 42 with
// width 5 gives "00042".
QString TAtualizacaoConfig::PadZeros(qint64 valor, int largura)
{
    const QString s = QString::number(valor);
    return s.size() >= largura ? s : QString(largura - s.size(), QLatin1Char('0')) + s;
}

// Only an exact "S" counts as active, and only an exact "N" as not blocked. Any other value,
// including lower case, falls into "N" or "B" respectively.
QString TAtualizacaoConfig::ClientStatus(const QString& ativo, const QString& bloqueio)
{
    if (ativo != QLatin1String("S")) return QStringLiteral("N");
    if (bloqueio != QLatin1String("N")) return QStringLiteral("B");
    return QStringLiteral("S");
}

namespace {

// A refresh that lost the ERP on the way: said as such (a lost connection can show as another
// error), nothing written.
QString erpPerdidoTexto(const QString& falha)
{
    // Puts the operation's failure text in front of the lost-connection explanation.
    return falha +
           QStringLiteral(": a conexão com o ERP foi perdida. Nada foi gravado; verifique o servidor do "
                          "ERP e tente novamente.");
}

} // namespace

// Returns an empty string on success and a message otherwise. Opening the ERP query happens before
// the transaction; there, a lost ERP gives a message and any other error is rethrown. Writing runs
// under the transaction guard and reaches Commit only when gravaClientes finishes. Because
// gravaClientes still fetches ERP rows, the lost-ERP check is repeated there.
QString TAtualizacaoConfig::AtualizaClientes(int codigo)
{
    const QStringList reps = CodigosRepresentantes(codigo);
    // Without representatives there is nothing to select, and the IN lists would have no
    // placeholders.
    if (reps.isEmpty())
        return QStringLiteral("Nenhum Representante selecionado na carga. Impossível Continuar.");
    const QString falha = QStringLiteral("Não foi possível atualizar os clientes");
    TVZQuery erp;
    try {
        abreClientesERP(m_dm, erp, reps);
    } catch (const Exception&) {
        if (unidade::erpPerdido(m_dm)) return erpPerdidoTexto(falha);
        throw;
    }
    try {
        TVZTransactionGuard unidade(m_dm.VZTransactionConfig);
        gravaClientes(m_dm, erp, reps);
        unidade.Commit();
    } catch (const EAbort&) {
        throw;
    } catch (...) {
        if (unidade::erpPerdido(m_dm)) return erpPerdidoTexto(falha);
        // Any other error becomes the failure text, a CR LF and the exception's message.
        return falha + QStringLiteral("\r\n") + ExceptionMessage(std::current_exception());
    }
    return {};
}

// Same two-phase scheme as AtualizaClientes. The configuration's combinations are read before the
// ERP query opens and before the transaction starts, so they describe the table as it was before
// this run writes anything.
QString TAtualizacaoConfig::AtualizaPrecos(int codigo, bool porFaixa, bool produtos, bool converte)
{
    const QStringList tabelas = CodigosTabelasPreco(codigo);
    const QStringList colecoes = CodigosColecoes(codigo);
    // Both lists feed IN clauses, so either one empty ends the action with a message.
    if (tabelas.isEmpty() || colecoes.isEmpty())
        return QStringLiteral("Nenhuma Tabela de preço/Coleção selecionada na carga.");
    const Combinacoes combinacoes = combinacoesConfig(m_dm, codigo, tabelas, porFaixa);
    const QString falha = QStringLiteral("Não foi possível atualizar os produtos da tabela de preços");
    TVZQuery erp;
    try {
        abrePrecosERP(m_dm, erp, tabelas, colecoes, produtos, porFaixa);
    } catch (const Exception&) {
        if (unidade::erpPerdido(m_dm)) return erpPerdidoTexto(falha);
        throw;
    }
    try {
        TVZTransactionGuard unidade(m_dm.VZTransactionConfig);
        gravaPrecos(m_dm, erp, codigo, converte, combinacoes);
        unidade.Commit();
    } catch (const EAbort&) {
        throw;
    } catch (...) {
        if (unidade::erpPerdido(m_dm)) return erpPerdidoTexto(falha);
        // Unlike the clients action, the failure text here gets a period before the line break.
        return falha + QStringLiteral(".\r\n") + ExceptionMessage(std::current_exception());
    }
    return {};
}

} // namespace vz
