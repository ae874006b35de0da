/*
 * Saves, deletes and vets report definitions in the configuration database: the RELATORIO header,
 * its REL_PARAM parameters and its REL_PARAM_OP options. Each write runs under one transaction
 * guard on VZTransactionConfig. When the caller passes a TRelatorioLido (what the editor read),
 * the header row is first held by a no-op UPDATE and compared with what was read, so another
 * user's insert, delete or edit raises EConflitoConfig instead of being overwritten. Header fields
 * go through TLeiturasConfig::MesclaCampos, parameters through Leituras().Regrava, and options are
 * compared as whole lists per CAMPO. Without a TRelatorioLido, rows are just deleted and inserted
 * again.
 */
#include "RelatoriosConfig.h"

#include "LeiturasConfig.h"
#include "UnidadeConfig.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <utility>

namespace vz {

namespace {

// A bound text: an empty one goes in as an empty text, as the edits give it.
void texto(TVZQuery& q, const char* nome, const QString& valor)
{
    q.paramByName(QString::fromLatin1(nome)).setAsString(valor);
}

// Deletes every row of `tabela` whose `chave` equals `codigo`: CODIGO for the header, COD_REL for
// the child tables. It closes and clears the shared query first, so it can follow any earlier
// statement run on the same TVZQuery.
void apagaDoRelatorio(TVZQuery& q, const QString& tabela, const QString& chave, const QString& codigo)
{
    q.close();
    q.sql().clear();
    q.sql().add(QStringLiteral("DELETE FROM ") + tabela + QStringLiteral(" WHERE ") + chave +
                QStringLiteral(" = :CODIGO"));
    texto(q, "CODIGO", codigo);
    q.ExecSQL();
}

// The first word of `sql` after blanks, comments and opening parentheses, in capitals; whether
// anything but blanks and comments follows a ";" outside texts and comments.
struct LeituraSQL {
    QString primeiraPalavra;
    bool outroComando = false;
};

// A single pass with a small state machine. Example: "  (select 1); -- fim" gives "SELECT" and
// outroComando false; "select 1; delete from x" sets outroComando at the 'd'; "select ';'" ignores
// the ';' because it is inside a text.
LeituraSQL leSQL(const QString& sql)
{
    LeituraSQL l;
    // Inside Texto or Identificador only the closing quote is looked for. A doubled '' closes
    // Texto and, on the next character, opens it again, so the text still reads as one.
    enum { Normal, Texto, Identificador, Linha, Bloco } estado = Normal;
    bool inicio = true;     // still before the first word
    bool aposPonto = false; // a ";" was seen
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        const QChar prox = i + 1 < sql.size() ? sql[i + 1] : QChar();
        switch (estado) {
        case Texto:
            if (c == u'\'') estado = Normal;
            continue;
        case Identificador:
            if (c == u'"') estado = Normal;
            continue;
        case Linha:
            if (c == u'\n') estado = Normal;
            continue;
        case Bloco:
            if (c == u'*' && prox == u'/') {
                estado = Normal;
                ++i;
            }
            continue;
        case Normal: break;
        }
        // Comments are recognised before the blank and ';' tests, so a comment after the final ';'
        // does not count as a second command.
        if (c == u'-' && prox == u'-') {
            estado = Linha;
            ++i;
            continue;
        }
        if (c == u'/' && prox == u'*') {
            estado = Bloco;
            ++i;
            continue;
        }
        if (c.isSpace()) continue;
        // After a ';', any further character that is not blank, a comment or another ';' means a
        // second statement, and the scan stops there. This applies to quotes too.
        if (aposPonto && c != u';') {
            l.outroComando = true;
            return l;
        }
        if (c == u';') {
            aposPonto = true;
            // A ';' before any word ends the search for the first word. primeiraPalavra then stays
            // empty, and the SQL is later refused as not being a query.
            inicio = false;
            continue;
        }
        // Opening parentheses before the first word are skipped, so "((SELECT ...))" reads as
        // SELECT.
        if (inicio && c == u'(') continue;
        if (inicio) {
            // The word is made of letters, digits and '_', and i jumps to its last character. If
            // the character is none of these (for example a quote), the word is empty, inicio
            // becomes false, and the character falls through to the quote tests below.
            qsizetype fim = i;
            while (fim < sql.size() && (sql[fim].isLetterOrNumber() || sql[fim] == u'_')) ++fim;
            l.primeiraPalavra = sql.mid(i, fim - i).toUpper();
            inicio = false;
            if (fim > i) {
                i = fim - 1;
                continue;
            }
        }
        if (c == u'\'') estado = Texto;
        else if (c == u'"') estado = Identificador;
    }
    return l;
}

// The captions of the parameter's columns after COD_CAMPO, as the editor shows them.
const QStringList kRotulosParametro = {
    QStringLiteral("Texto"),  QStringLiteral("Label"),    QStringLiteral("Campo"),
    QStringLiteral("Tabela"), QStringLiteral("Código"),   QStringLiteral("Descrição"),
    QStringLiteral("Tipo"),   QStringLiteral("Acesso"),   QStringLiteral("Multiseleção"),
    QStringLiteral("Chave"),  QStringLiteral("Requerido")};

// The parameter rows by COD_CAMPO, merged row by row as the wizard's steps are.
const TConjuntoConfig kParametros{QStringLiteral("REL_PARAM"),
                                  QStringLiteral("COD_REL"),
                                  {QStringLiteral("COD_CAMPO")},
                                  {QStringLiteral("\"EDIT\""), QStringLiteral("LABEL"),
                                   QStringLiteral("CAMPO"), QStringLiteral("TAB_BUSCA"),
                                   QStringLiteral("CPO_COD"), QStringLiteral("CPO_DESC"),
                                   QStringLiteral("TIPO"), QStringLiteral("ACESSO"), QStringLiteral("MULTI"),
                                   QStringLiteral("CHAVE"), QStringLiteral("REQUERIDO")},
                                  QStringLiteral("Parâmetro"),
                                  {},
                                  false,
                                  QStringLiteral("Gravar"),
                                  QStringLiteral("neste relatório depois que você o abriu"),
                                  kRotulosParametro};
// The option rows have no key (codes repeat, or are empty): they are compared as the list of one
// parameter (CAMPO), every column a key.
const TConjuntoConfig kOpcoes{
    QStringLiteral("REL_PARAM_OP"),
    QStringLiteral("COD_REL"),
    {QStringLiteral("CAMPO"), QStringLiteral("CODIGO"), QStringLiteral("COP_OP"), QStringLiteral("DESC_OP")},
    {},
    QStringLiteral("Opções")};

// Completes the conflict messages of MesclaCampos and Conflito with where the other user's change
// happened.
const QString kNesteRelatorio = QStringLiteral("neste relatório depois que você o abriu");

// A null reads as empty, and blanks around values are trimmed, so neither counts as a difference
// when values are compared.
QString txt(const Value& v)
{
    return v.isNull() ? QString() : v.toString().trimmed();
}

// The header's fields as compared and named in a refusal.
const QStringList kRotulos = {QStringLiteral("Nome"),         QStringLiteral("Descrição"),
                              QStringLiteral("Arquivo"),      QStringLiteral("SQL principal"),
                              QStringLiteral("SQL auxiliar"), QStringLiteral("Ativo")};

// The header's fields in kRotulos order, with Ativo as "S" or "N", so that the list can go through
// MesclaCampos and come back through poeCampos.
QStringList camposDe(const TRelatorioDef& r)
{
    return {r.Nome.trimmed(),       r.Descricao.trimmed(),
            r.Arquivo.trimmed(),    r.CodigoSQL.trimmed(),
            r.CodigoSQL2.trimmed(), r.Ativo ? QStringLiteral("S") : QStringLiteral("N")};
}

// The inverse of camposDe. It needs six entries in that order and leaves Codigo untouched.
void poeCampos(TRelatorioDef& r, const QStringList& c)
{
    r.Nome = c[0];
    r.Descricao = c[1];
    r.Arquivo = c[2];
    r.CodigoSQL = c[3];
    r.CodigoSQL2 = c[4];
    r.Ativo = c[5] == QLatin1String("S");
}

// Holds the definition's row for the caller's unit of work (another save of it waits) and reads
// it; none when the code has no row.
std::optional<TRelatorioDef> travaRelatorio(TDMConfig& dm, const QString& codigo)
{
    TVZQuery q;
    q.setDatabase(&dm.VZDtConfig);
    // The no-op UPDATE takes the row's write lock inside the caller's transaction. rowsAffected of
    // 0 means the code has no row, and nothing is read.
    q.sql().add(QStringLiteral("UPDATE RELATORIO SET CODIGO = CODIGO WHERE CODIGO = :CODIGO"));
    texto(q, "CODIGO", codigo);
    TLeiturasConfig::ExecutaTravando(q);
    if (q.rowsAffected() == 0) return std::nullopt;
    q.sql().clear();
    q.sql().add(QStringLiteral("SELECT NOME, DESCRICAO, ARQUIVO, CODIGOSQL, CODIGOSQL2, ATIVO FROM RELATORIO "
                               "WHERE CODIGO = :CODIGO"));
    texto(q, "CODIGO", codigo);
    // The read comes after the lock, so the values returned stay as they are until this unit of
    // work ends.
    q.Open();
    TRelatorioDef r;
    r.Codigo = codigo;
    r.Nome = txt(q.field(0)->value());
    r.Descricao = txt(q.field(1)->value());
    r.Arquivo = txt(q.field(2)->value());
    r.CodigoSQL = txt(q.field(3)->value());
    r.CodigoSQL2 = txt(q.field(4)->value());
    // Any value other than "S", null included, reads as inactive.
    r.Ativo = txt(q.field(5)->value()) == QLatin1String("S");
    q.close();
    return r;
}

// `fim` tells what happened to this operation and what the user can do next. It is appended after
// the standard sentence.
EConflitoConfig excluidoPorOutro(const QString& codigo, const QString& fim)
{
    return EConflitoConfig(
        QStringLiteral("O relatório %1 foi excluído por outro usuário depois que você o abriu. %2")
            .arg(codigo, fim));
}

EConflitoConfig incluidoPorOutro(const QString& codigo, const TRelatorioDef& atual, const QString& fim)
{
    return EConflitoConfig(
        QStringLiteral("O relatório %1 (\"%2\") foi gravado por outro usuário depois que você "
                       "abriu este código. %3")
            .arg(codigo, atual.Nome, fim));
}

// The options of each parameter (CAMPO), as compared: "code value caption" lines, sorted.
using OpcoesPorCampo = std::map<QString, std::set<QString>>;

// One option as one comparable line. For example, code "1 ", value "A" and caption "Sim" give "1 A
// Sim".
QString linhaOpcao(const QString& codigo, const QString& valor, const QString& itens)
{
    return QStringLiteral("%1 %2 %3").arg(codigo.trimmed(), valor.trimmed(), itens.trimmed());
}

// Stored rows hold CAMPO, CODIGO, COP_OP and DESC_OP in kOpcoes' key order. Because a set is used,
// order and repeats are dropped, so the same options listed in another order or twice compare
// equal.
OpcoesPorCampo porCampo(const TLinhasConfig& linhas)
{
    OpcoesPorCampo m;
    for (const auto& [k, l] : linhas) m[txt(l[0])].insert(linhaOpcao(txt(l[1]), txt(l[2]), txt(l[3])));
    return m;
}

// The same lines built from the editor's options, so that both sides produce identical strings for
// identical options.
OpcoesPorCampo porCampo(const QList<TRelOpcao>& opcoes)
{
    OpcoesPorCampo m;
    for (const TRelOpcao& o : opcoes) m[o.Campo.trimmed()].insert(linhaOpcao(o.Codigo, o.Valor, o.Itens));
    return m;
}

// A CAMPO missing from one side yields an empty set, so a list added or removed entirely still
// compares as different.
std::set<QString> doCampo(const OpcoesPorCampo& m, const QString& campo)
{
    const auto it = m.find(campo);
    return it == m.end() ? std::set<QString>() : it->second;
}

QString mostraOpcoes(const std::set<QString>& s)
{
    if (s.empty()) return QStringLiteral("(nenhuma)");
    return QStringList(s.begin(), s.end()).join(QStringLiteral("; "));
}

// Rows keyed on all four columns, as kOpcoes is, for GuardaGravadas. Identical options collapse
// into one row.
TLinhasConfig linhasDe(const QList<TRelOpcao>& opcoes)
{
    TLinhasConfig m;
    for (const TRelOpcao& o : opcoes) {
        std::vector<Value> l{Value(o.Campo), Value(o.Codigo), Value(o.Valor), Value(o.Itens)};
        QString k = TLeiturasConfig::Chave(l, 4);
        m.insert_or_assign(std::move(k), std::move(l));
    }
    return m;
}

// The CODIGO column takes the option's own code, and COD_REL takes the report's code.
void insereOpcao(TVZQuery& q, const QString& codigo, const TRelOpcao& o)
{
    q.close();
    q.sql().clear();
    q.sql().add(QStringLiteral("INSERT INTO REL_PARAM_OP "));
    q.sql().add(QStringLiteral("(CODIGO, COD_REL, CAMPO, COP_OP, DESC_OP) "));
    q.sql().add(QStringLiteral(" VALUES "));
    q.sql().add(QStringLiteral("(:CODIGO, :COD_REL, :CAMPO, :COP_OP, :DESC_OP)"));
    texto(q, "CODIGO", o.Codigo);
    texto(q, "COD_REL", codigo);
    texto(q, "CAMPO", o.Campo);
    texto(q, "COP_OP", o.Valor);
    texto(q, "DESC_OP", o.Itens);
    q.ExecSQL();
}

} // namespace

// An empty result means the SQL is accepted. "UPDATE X ..." is refused as not a query, "SELECT 1;
// SELECT 2" as more than one command, and `pQual` names which SQL the message is about.
QString TRelatoriosConfig::RecusaSQLRelatorio(const QString& pSql, const QString& pQual)
{
    // Read as the runner runs it: the stored double quotes are single quotes.
    QString sql = pSql;
    // After this replace, a ';' inside stored double quotes sits in a text and does not count as a
    // second command.
    sql.replace(u'"', u'\'');
    // A blank SQL is accepted, so a report may have no auxiliary SQL.
    if (sql.trimmed().isEmpty()) return QString();
    const LeituraSQL l = leSQL(sql);
    if (l.primeiraPalavra == QLatin1String("SELECT") || l.primeiraPalavra == QLatin1String("WITH")) {
        if (!l.outroComando) return QString();
        return QStringLiteral("O SQL %1 do relatório tem mais de um comando: um relatório só pode ter uma "
                              "consulta (SELECT).\rImpossível Continuar.")
            .arg(pQual);
    }
    return QStringLiteral("O SQL %1 do relatório não é uma consulta: um relatório só lê os dados, com SELECT "
                          "(ou WITH ... SELECT), e não pode alterar nem apagar nada.\rImpossível Continuar.")
        .arg(pQual);
}

void TRelatoriosConfig::Chama_RelatorioWin(report::TprReport* Report, const QString& Arquivo, QObject* Tela)
{
    // Without a registered report window service, the user only gets an error box and nothing is
    // shown.
    if (IReportWindows* w = ReportWindows()) {
        w->Chama_RelatorioWin(Report, Arquivo, Tela);
        return;
    }
    DMUI().MessageBox(QStringLiteral("Erro"),
                      QStringLiteral("A visualização de relatórios não está disponível."), MsgIcon::Error);
}

void TRelatoriosConfig::GravaRelatorio(const TRelatorioDef& pRel, TRelatorioLido* pLido)
{
    // Both SQLs are vetted before any transaction opens. The first refusal is thrown as Exception,
    // and nothing is written.
    for (const auto& [sql, qual] : {std::pair{pRel.CodigoSQL, QStringLiteral("principal")},
                                    std::pair{pRel.CodigoSQL2, QStringLiteral("auxiliar")}}) {
        const QString recusa = RecusaSQLRelatorio(sql, qual);
        if (!recusa.isEmpty()) throw Exception(recusa);
    }
    TVZQuery q;
    q.setDatabase(&m_dm.VZDtConfig);
    // The guard covers lock, read and write together. Commit is reached only when nothing has
    // thrown before it.
    TVZTransactionGuard unidade(m_dm.VZTransactionConfig);
    TRelatorioDef r = pRel;
    bool existe = false;
    if (pLido) {
        const std::optional<TRelatorioDef> atual = travaRelatorio(m_dm, pRel.Codigo);
        existe = atual.has_value();
        // The report was read as existing but is now gone. The read state is reset to "not
        // existing", so pressing Gravar again inserts it.
        if (pLido->Existe && !atual) {
            pLido->Existe = false;
            pLido->Def = TRelatorioDef{};
            throw excluidoPorOutro(
                pRel.Codigo, QStringLiteral("Nada foi gravado.\rPara incluí-lo de novo com o que está na "
                                            "tela, pressione \"Gravar\" novamente."));
        }
        // Another user inserted this code. Their row becomes the read state, so the next save
        // merges against it.
        if (!pLido->Existe && atual) {
            pLido->Existe = true;
            pLido->Def = *atual;
            throw incluidoPorOutro(
                pRel.Codigo, *atual,
                QStringLiteral("Nada foi gravado.\rConfira-o; para substituí-lo pelo que está "
                               "na tela, pressione \"Gravar\" novamente, ou informe outro "
                               "código."));
        }
        // Three-way merge per field between the values as read, the screen's values (pRel) and the
        // stored ones (*atual). The result replaces r's fields, and Codigo is kept.
        if (atual) {
            QStringList lidos = camposDe(pLido->Def);
            try {
                poeCampos(r, TLeiturasConfig::MesclaCampos(
                                 QStringLiteral("Relatório %1,").arg(pRel.Codigo), QStringLiteral("Gravar"),
                                 kRotulos, lidos, camposDe(pRel), camposDe(*atual), {}, kNesteRelatorio));
            } catch (const EConflitoConfig&) {
                // On a conflict, whatever `lidos` holds after the merge attempt becomes the read
                // state before the exception propagates.
                poeCampos(pLido->Def, lidos);
                throw;
            }
        }
    } else {
        // Without a read state, the old row is deleted and `existe` stays false, so the row is
        // inserted again.
        apagaDoRelatorio(q, QStringLiteral("RELATORIO"), QStringLiteral("CODIGO"), pRel.Codigo);
    }
    q.sql().clear();
    // UPDATE is used only when a locked row exists; otherwise the code is inserted.
    if (existe) {
        // The row stays (held by this unit): only its fields change.
        for (const char* l :
             {"UPDATE RELATORIO SET NOME = :NOME, DESCRICAO = :DESCRICAO, CODIGOSQL = :CODIGOSQL,",
              "CODIGOSQL2 = :CODIGOSQL2, ARQUIVO = :ARQUIVO, ATIVO = :ATIVO WHERE CODIGO = :CODIGO"})
            q.sql().add(QString::fromLatin1(l));
    } else {
        q.sql().add(QStringLiteral("INSERT INTO RELATORIO "));
        q.sql().add(QStringLiteral("(CODIGO,NOME,DESCRICAO,CODIGOSQL,CODIGOSQL2,ARQUIVO,ATIVO) "));
        q.sql().add(QStringLiteral(" VALUES "));
        q.sql().add(QStringLiteral("(:CODIGO,:NOME,:DESCRICAO,:CODIGOSQL,:CODIGOSQL2,:ARQUIVO,:ATIVO) "));
    }
    texto(q, "CODIGO", r.Codigo);
    texto(q, "NOME", r.Nome);
    texto(q, "DESCRICAO", r.Descricao);
    // Both SQL texts are bound as memos rather than as plain strings.
    q.paramByName(QStringLiteral("CODIGOSQL")).setAsMemo(r.CodigoSQL);
    q.paramByName(QStringLiteral("CODIGOSQL2")).setAsMemo(r.CodigoSQL2);
    texto(q, "ARQUIVO", r.Arquivo);
    texto(q, "ATIVO", r.Ativo ? QStringLiteral("S") : QStringLiteral("N"));
    q.ExecSQL();
    unidade.Commit();
    if (pLido) {
        // The fields this user left alone keep what was read: a later save keeps another user's.
        pLido->Existe = true;
        pLido->Def = pRel;
    }
}

// Keeps, through Leituras().Guarda, the parameter and option sets of the code as read now. Lidas
// later returns them to GravaParametrosRelatorio and ExcluiRelatorio for comparison.
void TRelatoriosConfig::GuardaLeituraRelatorio(const QString& pCodigo)
{
    m_dm.Leituras().Guarda(kParametros, Value(pCodigo));
    m_dm.Leituras().Guarda(kOpcoes, Value(pCodigo));
}

// Without pLido, it replaces all parameters and options of the code. With pLido, the parameters
// are merged by COD_CAMPO and the options are merged per CAMPO list against what was read.
void TRelatoriosConfig::GravaParametrosRelatorio(const QString& pCodigo,
                                                 const QList<TRelParametro>& pParametros,
                                                 const QList<TRelOpcao>& pOpcoes, TRelatorioLido* pLido)
{
    TVZQuery q;
    q.setDatabase(&m_dm.VZDtConfig);
    // Plain replace: delete all rows, then insert all rows, in one committed unit of work.
    if (!pLido) {
        TVZTransactionGuard unidade(m_dm.VZTransactionConfig);
        apagaDoRelatorio(q, QStringLiteral("REL_PARAM"), QStringLiteral("COD_REL"), pCodigo);
        for (const TRelParametro& p : pParametros) {
            q.close();
            q.sql().clear();
            q.sql().add(QStringLiteral("INSERT INTO REL_PARAM "));
            q.sql().add(
                QStringLiteral("(COD_REL, COD_CAMPO, \"EDIT\", LABEL, CAMPO, TAB_BUSCA, CPO_COD, CPO_DESC, "
                               "TIPO, ACESSO, MULTI, CHAVE, REQUERIDO)"));
            q.sql().add(QStringLiteral(" VALUES "));
            q.sql().add(QStringLiteral("(:COD_REL, :COD_CAMPO, :EDIT, :LABEL, :CAMPO, :TAB_BUSCA, :CPO_COD, "
                                       ":CPO_DESC, :TIPO, :ACESSO, :MULTI, :CHAVE, :REQUERIDO)"));
            texto(q, "COD_REL", pCodigo);
            texto(q, "COD_CAMPO", p.CodCampo);
            texto(q, "EDIT", p.Edit);
            texto(q, "LABEL", p.Label);
            texto(q, "CAMPO", p.Campo);
            texto(q, "TAB_BUSCA", p.TabBusca);
            texto(q, "CPO_COD", p.CpoCod);
            texto(q, "CPO_DESC", p.CpoDesc);
            // Tipo is the only parameter column bound as an integer.
            q.paramByName(QStringLiteral("TIPO")).setAsInteger(p.Tipo);
            texto(q, "ACESSO", p.Acesso);
            texto(q, "MULTI", p.Multi);
            texto(q, "CHAVE", p.Chave);
            texto(q, "REQUERIDO", p.Requerido);
            q.ExecSQL();
        }
        apagaDoRelatorio(q, QStringLiteral("REL_PARAM_OP"), QStringLiteral("COD_REL"), pCodigo);
        for (const TRelOpcao& o : pOpcoes) insereOpcao(q, pCodigo, o);
        unidade.Commit();
        return;
    }

    // Two parameters under one number: the key would keep one of them only.
    std::set<QString> numeros;
    // Checked before any transaction. For example, "1" and " 1" both trim to "1" and are refused.
    for (const TRelParametro& p : pParametros)
        if (!numeros.insert(p.CodCampo.trimmed()).second)
            throw Exception(QStringLiteral("O número %1 está em mais de um campo; cada campo precisa de um "
                                           "número próprio. Nada foi gravado.")
                                .arg(p.CodCampo.trimmed()));

    const Value codigo(pCodigo);
    TLeiturasConfig& leituras = m_dm.Leituras();
    bool gravou = false;
    // Declared before the guard, so it is destroyed after it: encerraLeituras runs once the unit
    // of work has ended, with gravou telling whether it committed.
    struct Encerra {
        TDMConfig& dm;
        bool& gravou;
        ~Encerra() { unidade::encerraLeituras(dm, gravou); }
    } encerra{m_dm, gravou};
    TVZTransactionGuard unidade(m_dm.VZTransactionConfig);
    // Only a deletion by another user stops here. A report read as missing but now stored goes on.
    if (!travaRelatorio(m_dm, pCodigo) && pLido->Existe) {
        pLido->Existe = false;
        pLido->Def = TRelatorioDef{};
        throw excluidoPorOutro(pCodigo,
                               QStringLiteral("Nada foi gravado.\rPara gravá-lo de novo, pressione o "
                                              "\"Gravar\" do relatório e depois o dos campos."));
    }

    // The parameters: a value left empty where the row read had none stays without one, so that
    // an untouched row does not count as this user's change.
    const TLinhasConfig* lidos = leituras.Lidas(kParametros, codigo);
    TLinhasConfig novas;
    for (const TRelParametro& p : pParametros) {
        std::vector<Value> l{Value(p.CodCampo), Value(p.Edit),   Value(p.Label),   Value(p.Campo),
                             Value(p.TabBusca), Value(p.CpoCod), Value(p.CpoDesc), Value(p.Tipo),
                             Value(p.Acesso),   Value(p.Multi),  Value(p.Chave),   Value(p.Requerido)};
        // Parameter rows are keyed on their first column, COD_CAMPO.
        QString k = TLeiturasConfig::Chave(l, 1);
        if (lidos) {
            // Example: the read row had LABEL null and the screen gives "", so the value goes back
            // to null. A Tipo of 0 against a null read value also stays null.
            if (const auto it = lidos->find(k); it != lidos->end())
                for (std::size_t j = 1; j < l.size() && j < it->second.size(); ++j)
                    if (it->second[j].isNull() &&
                        (l[j].isNumeric() ? l[j].toDouble() == 0 : l[j].toString().trimmed().isEmpty()))
                        l[j] = Value();
        }
        novas.emplace(std::move(k), std::move(l));
    }
    leituras.Regrava(kParametros, codigo, novas);

    // The options, the list of each parameter as one: the lists only this user changed are
    // written, the others keep what is stored; a list changed by both refuses the save.
    const TLinhasConfig atuais = leituras.Le(kOpcoes, codigo);
    // When nothing was read for the options, the read lists are taken to equal the stored ones, so
    // every list the screen changed is written.
    TLinhasConfig* lidas = leituras.Lidas(kOpcoes, codigo);
    const OpcoesPorCampo a = porCampo(atuais), u = porCampo(pOpcoes);
    const OpcoesPorCampo o = lidas ? porCampo(*lidas) : a;
    std::set<QString> campos;
    for (const auto* m : {&a, &u, &o})
        for (const auto& [c, l] : *m) campos.insert(c);
    QStringList conflitos, gravar;
    std::vector<QString> emConflito;
    for (const QString& c : campos) {
        const auto oc = doCampo(o, c), uc = doCampo(u, c), ac = doCampo(a, c);
        // Rule per CAMPO, with o as read, u on screen and a stored. It is skipped when the user
        // changed nothing or already matches storage, and written when storage is unchanged since
        // the read. Example: read {1 A x}, stored {1 A x}, screen {1 A y} writes; stored {1 B z}
        // conflicts.
        if (oc == uc || ac == uc) continue;
        if (ac == oc) {
            gravar << c;
            continue;
        }
        emConflito.push_back(c);
        conflitos << QStringLiteral("Opções do campo %1: %2 (você informou: %3)")
                         .arg(c, mostraOpcoes(ac), mostraOpcoes(uc));
    }
    // Nothing of the options is written on a conflict, and the throw keeps Commit from running, so
    // the Regrava above is not committed either.
    if (!conflitos.isEmpty()) {
        // Shown now as stored: the next save writes this user's lists.
        if (lidas) {
            // The read lists of the fields in conflict are replaced by the stored ones, so on the
            // next press o equals a and this user's lists are written.
            for (auto it = lidas->begin(); it != lidas->end();)
                it = std::find(emConflito.begin(), emConflito.end(), txt(it->second[0])) != emConflito.end()
                         ? lidas->erase(it)
                         : std::next(it);
            for (const auto& [k, l] : atuais)
                if (std::find(emConflito.begin(), emConflito.end(), txt(l[0])) != emConflito.end())
                    lidas->insert_or_assign(k, l);
        }
        throw TLeiturasConfig::Conflito(
            conflitos, QStringLiteral("Para gravar os seus mesmo assim, pressione \"Gravar\" novamente."),
            kNesteRelatorio);
    }
    for (const QString& c : gravar) {
        q.close();
        q.sql().clear();
        // COALESCE and TRIM let an empty or null CAMPO match the "" key that txt() gives for it.
        q.sql().add(QStringLiteral("DELETE FROM REL_PARAM_OP WHERE COD_REL = :CODIGO AND "
                                   "COALESCE(TRIM(CAMPO), '') = :CAMPO"));
        texto(q, "CODIGO", pCodigo);
        texto(q, "CAMPO", c);
        q.ExecSQL();
        for (const TRelOpcao& op : pOpcoes)
            if (op.Campo.trimmed() == c) insereOpcao(q, pCodigo, op);
    }
    // After writing, the screen's options are passed to GuardaGravadas as linhasDe(pOpcoes).
    leituras.GuardaGravadas(kOpcoes, codigo, linhasDe(pOpcoes));
    unidade.Commit();
    // Set only after Commit, so Encerra sees false whenever anything above has thrown.
    gravou = true;
}

void TRelatoriosConfig::ExcluiRelatorio(const QString& pCodigo, TRelatorioLido* pLido)
{
    TVZQuery q;
    q.setDatabase(&m_dm.VZDtConfig);
    TVZTransactionGuard unidade(m_dm.VZTransactionConfig);
    if (pLido) {
        const std::optional<TRelatorioDef> atual = travaRelatorio(m_dm, pCodigo);
        const QString denovo = QStringLiteral("Nada foi excluído.\rConfira-o; para excluí-lo mesmo assim, "
                                              "pressione \"Excluir\" novamente.");
        // The row is gone, so there is nothing to delete. The read state is reset and the user is
        // told.
        if (pLido->Existe && !atual) {
            pLido->Existe = false;
            pLido->Def = TRelatorioDef{};
            throw excluidoPorOutro(pCodigo, QStringLiteral("Nada foi excluído."));
        }
        // Another user inserted this code. Their header becomes the read state, and a second
        // Excluir deletes it.
        if (!pLido->Existe && atual) {
            pLido->Existe = true;
            pLido->Def = *atual;
            throw incluidoPorOutro(pCodigo, *atual, denovo);
        }
        // What another user changed since it was read, in the header, the parameters or the
        // options, is named; it then counts as read.
        QStringList mudou;
        // Each header field that differs from what was read is named with its stored value, and
        // the stored header then becomes the read state.
        if (atual) {
            const QStringList lidos = camposDe(pLido->Def), agora = camposDe(*atual);
            for (int j = 0; j < kRotulos.size(); ++j)
                if (lidos[j] != agora[j])
                    mudou << QStringLiteral("Relatório %1, \"%2\": %3").arg(pCodigo, kRotulos[j], agora[j]);
            pLido->Def = *atual;
        }
        TLeiturasConfig& leituras = m_dm.Leituras();
        for (const TConjuntoConfig* c : {&kParametros, &kOpcoes}) {
            const TLinhasConfig agora = leituras.Le(*c, Value(pCodigo));
            TLinhasConfig* lidas = leituras.Lidas(*c, Value(pCodigo));
            // A set never read for this code is not compared.
            if (!lidas) continue;
            if (c == &kParametros) {
                std::set<QString> chaves;
                // Keys from both the read rows and the stored rows, so rows that were added and
                // rows that were removed both show.
                for (const TLinhasConfig* m : {static_cast<const TLinhasConfig*>(lidas), &agora})
                    for (const auto& [k, l] : *m) chaves.insert(k);
                for (const QString& k : chaves) {
                    const auto x = std::as_const(*lidas).find(k);
                    const auto y = agora.find(k);
                    QStringList vx, vy;
                    if (x != lidas->end())
                        for (const Value& v : x->second) vx << txt(v);
                    if (y != agora.end())
                        for (const Value& v : y->second) vy << txt(v);
                    if (vx == vy) continue;
                    QStringList valores;
                    // Starts at 1 to skip COD_CAMPO; kRotulosParametro is offset by one. For
                    // example, ["3","E","Nome"] gives "Texto: E, Label: Nome".
                    for (int v = 1; v < vy.size(); ++v)
                        if (!vy[v].isEmpty())
                            valores << kRotulosParametro.value(v - 1) + QStringLiteral(": ") + vy[v];
                    mudou << QStringLiteral("Parâmetro %1: %2")
                                 .arg(vx.value(0, vy.value(0)), vy.isEmpty() ? QStringLiteral("(excluído)")
                                                                : valores.isEmpty()
                                                                    ? QStringLiteral("(vazio)")
                                                                    : valores.join(QStringLiteral(", ")));
                }
            } else {
                const OpcoesPorCampo x = porCampo(*lidas), y = porCampo(agora);
                std::set<QString> campos;
                for (const auto* m : {&x, &y})
                    for (const auto& [k, l] : *m) campos.insert(k);
                for (const QString& k : campos)
                    if (doCampo(x, k) != doCampo(y, k))
                        mudou << QStringLiteral("Opções do campo %1: %2").arg(k, mostraOpcoes(doCampo(y, k)));
            }
            *lidas = agora;
        }
        if (!mudou.isEmpty()) {
            QString t =
                QStringLiteral("Outro usuário gravou alterações neste relatório depois que você o abriu. "
                               "Nada foi excluído.\r\rValores gravados agora pelo outro usuário:\r");
            // At most ten changes are listed. With 13, ten lines are shown followed by "... e mais
            // 3."
            const int mostradas = std::min<int>(int(mudou.size()), 10);
            for (int i = 0; i < mostradas; ++i) t += mudou[i] + QLatin1Char('\r');
            if (mudou.size() > mostradas)
                t += QStringLiteral("... e mais %1.\r").arg(mudou.size() - mostradas);
            throw EConflitoConfig(t + QStringLiteral("\rConfira esses valores. Para excluí-lo mesmo assim, "
                                                     "pressione \"Excluir\" novamente."));
        }
    }
    // Header, parameters and options are deleted in one unit of work. Without pLido, this is all
    // the method does.
    apagaDoRelatorio(q, QStringLiteral("RELATORIO"), QStringLiteral("CODIGO"), pCodigo);
    apagaDoRelatorio(q, QStringLiteral("REL_PARAM"), QStringLiteral("COD_REL"), pCodigo);
    apagaDoRelatorio(q, QStringLiteral("REL_PARAM_OP"), QStringLiteral("COD_REL"), pCodigo);
    unidade.Commit();
    // After the delete, the read state describes a missing report that keeps its code, and the
    // stored sets of this code are forgotten.
    if (pLido) {
        pLido->Existe = false;
        pLido->Def = TRelatorioDef{};
        pLido->Def.Codigo = pCodigo;
        m_dm.Leituras().Esquece(kParametros, Value(pCodigo));
        m_dm.Leituras().Esquece(kOpcoes, Value(pCodigo));
    }
}

} // namespace vz
