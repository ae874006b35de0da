// Configuration database upgrade: brings the schema of the configuration database up to date at
// every connection. The steps and their scripts are data (UntScriptsCfg); each script runs only
// while its own catalogue test says that its change is missing. Scripts are committed in groups
// (see TAtualizaBaseCfg).
#include "UntDMConfig.h"
#include "UntScriptsCfg.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <memory>

namespace vz {

namespace {

const QString kPrefixoErro = QStringLiteral("Erro na Atualização da Base: ") + QLatin1Char('\r');

// What the catalogue says about the user tables: read whole once, then table by table after the
// scripts that changed them.
struct TCatalogoCfg {
    struct Campo {
        int tamanho = 0; // characters for text columns, bytes otherwise
        bool aceitaNulo = true;
    };
    struct Chave {
        QString nome;
        QStringList campos; // in key order
    };
    struct Tabela {
        QHash<QString, Campo> campos;
        bool temChave = false;
        Chave chave; // primary key
    };
    QHash<QString, Tabela> tabelas;
    QHash<QString, QString> indices;    // index -> its table
    QHash<QString, QString> restricoes; // constraint -> its table

    void carrega(TVZDatabase& db);
    // Reads `tabela` again (a table that no longer exists is removed).
    void recarrega(TVZQuery& q, const QString& tabela);

    const Campo* campo(const QString& tabela, const QString& nome) const
    {
        const auto t = tabelas.constFind(tabela);
        if (t == tabelas.constEnd()) return nullptr;
        const auto c = t->campos.constFind(nome);
        return c == t->campos.constEnd() ? nullptr : &*c;
    }
    const Chave* chave(const QString& tabela) const
    {
        const auto t = tabelas.constFind(tabela);
        return t != tabelas.constEnd() && t->temChave ? &t->chave : nullptr;
    }

    // The catalogue statement; with `umaTabela` each part is limited to the table in :T1..:T5.
    static QStringList sql(bool umaTabela);

private:
    void le(TVZQuery& q);
};

QStringList TCatalogoCfg::sql(bool umaTabela)
{
    const auto filtro = [umaTabela](const char* coluna, int n) {
        return umaTabela ? QStringLiteral(" AND %1 = :T%2").arg(QLatin1String(coluna)).arg(n) : QString();
    };
    return {
        QStringLiteral("SELECT CAST('T' AS CHAR(1)) AS K, TRIM(R.RDB$RELATION_NAME) AS A, "
                       "CAST(NULL AS VARCHAR(63)) AS B,"),
        QStringLiteral("  CAST(0 AS INTEGER) AS N1, CAST(0 AS INTEGER) AS N2"),
        QStringLiteral(
            "FROM RDB$RELATIONS R WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0 AND R.RDB$VIEW_BLR IS NULL") +
            filtro("R.RDB$RELATION_NAME", 1),
        QStringLiteral("UNION ALL"),
        QStringLiteral("SELECT 'C', TRIM(RF.RDB$RELATION_NAME), TRIM(RF.RDB$FIELD_NAME),"),
        QStringLiteral("  COALESCE(F.RDB$CHARACTER_LENGTH, F.RDB$FIELD_LENGTH),"),
        QStringLiteral("  IIF(COALESCE(RF.RDB$NULL_FLAG, 0) = 1 OR COALESCE(F.RDB$NULL_FLAG, 0) = 1, 1, 0)"),
        QStringLiteral("FROM RDB$RELATION_FIELDS RF"),
        QStringLiteral("JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = RF.RDB$RELATION_NAME"),
        QStringLiteral("LEFT JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE"),
        QStringLiteral("WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0 AND R.RDB$VIEW_BLR IS NULL") +
            filtro("RF.RDB$RELATION_NAME", 2),
        QStringLiteral("UNION ALL"),
        QStringLiteral("SELECT 'I', TRIM(I.RDB$RELATION_NAME), TRIM(I.RDB$INDEX_NAME), 0, 0"),
        QStringLiteral("FROM RDB$INDICES I WHERE COALESCE(I.RDB$SYSTEM_FLAG, 0) = 0") +
            filtro("I.RDB$RELATION_NAME", 3),
        QStringLiteral("UNION ALL"),
        QStringLiteral("SELECT 'R', TRIM(RC.RDB$RELATION_NAME), TRIM(RC.RDB$CONSTRAINT_NAME), 0, 0"),
        QStringLiteral("FROM RDB$RELATION_CONSTRAINTS RC") +
            (umaTabela ? QStringLiteral(" WHERE RC.RDB$RELATION_NAME = :T4") : QString()),
        QStringLiteral("UNION ALL"),
        QStringLiteral("SELECT 'P', TRIM(RC.RDB$RELATION_NAME), TRIM(RC.RDB$CONSTRAINT_NAME) || '.' "
                       "|| TRIM(S.RDB$FIELD_NAME),"),
        QStringLiteral("  S.RDB$FIELD_POSITION, 0"),
        QStringLiteral("FROM RDB$RELATION_CONSTRAINTS RC"),
        QStringLiteral("JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = RC.RDB$INDEX_NAME"),
        QStringLiteral("WHERE RC.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'") + filtro("RC.RDB$RELATION_NAME", 5),
    };
}

void TCatalogoCfg::carrega(TVZDatabase& db)
{
    TVZQuery q;
    q.setDatabase(&db);
    for (const QString& l : sql(false)) q.sql().add(l);
    tabelas.clear();
    indices.clear();
    restricoes.clear();
    le(q);
}

void TCatalogoCfg::recarrega(TVZQuery& q, const QString& tabela)
{
    tabelas.remove(tabela);
    for (QHash<QString, QString>* nomes : {&indices, &restricoes})
        for (auto it = nomes->begin(); it != nomes->end();)
            it = it.value() == tabela ? nomes->erase(it) : std::next(it);
    for (int i = 1; i <= 5; ++i) q.paramByName(QStringLiteral("T%1").arg(i)).setAsString(tabela);
    le(q);
}

void TCatalogoCfg::le(TVZQuery& q)
{
    q.Open();
    struct Segmento {
        QString tabela, restricao, campo;
        int posicao;
    };
    QVector<Segmento> segmentos;
    data::Field* fK = q.field(0);
    data::Field* fA = q.field(1);
    data::Field* fB = q.field(2);
    data::Field* fN1 = q.field(3);
    data::Field* fN2 = q.field(4);
    for (q.first(); !q.eof(); q.next()) {
        const QString k = fK->asString();
        const QString a = fA->asString().trimmed().toUpper();
        const QString b = fB->asString().trimmed().toUpper();
        if (k == QLatin1String("T")) {
            tabelas[a];
        } else if (k == QLatin1String("C")) {
            tabelas[a].campos.insert(b, Campo{fN1->asInteger(), fN2->asInteger() == 0});
        } else if (k == QLatin1String("I")) {
            indices.insert(b, a);
        } else if (k == QLatin1String("R")) {
            restricoes.insert(b, a);
        } else if (k == QLatin1String("P")) {
            const int ponto = b.indexOf(QLatin1Char('.'));
            segmentos.push_back({a, b.left(ponto), b.mid(ponto + 1), fN1->asInteger()});
        }
    }
    q.close();
    std::sort(segmentos.begin(), segmentos.end(), [](const Segmento& x, const Segmento& y) {
        return x.tabela != y.tabela ? x.tabela < y.tabela : x.posicao < y.posicao;
    });
    for (const Segmento& s : segmentos) {
        const auto t = tabelas.find(s.tabela);
        if (t == tabelas.end()) continue;
        t->temChave = true;
        t->chave.nome = s.restricao;
        t->chave.campos << s.campo;
    }
}

// Where a script stands in the run: its step and its place in the step.
struct TPosicaoCfg {
    int passo = 0;
    int script = 0;
    bool operator<=(const TPosicaoCfg& o) const
    {
        return passo != o.passo ? passo < o.passo : script <= o.script;
    }
};

// One run of the upgrade.
//
// Scripts run together in one transaction (a group) that is committed once. Firebird sees a column
// that a script adds only after its commit, and refuses NOT NULL or a key over rows changed in the
// same transaction: a script that changes rows starts a new group when the open one changed the
// schema, and a schema script starts a new group when the open one changed rows of its table.
// A script that the server refuses is undone alone (Firebird undoes a failed statement), the group
// before it is committed and the script is reported. Some changes (keys and NOT NULL over existing
// rows, index builds) are checked only at commit: when a group's commit fails, the group is rolled
// back and its scripts run again one per commit, so that the failure falls on its own script
// exactly as it would without groups.
class TAtualizaBaseCfg {
public:
    explicit TAtualizaBaseCfg(TDMConfig& dm) : FDM(dm) {}
    void Executa();

private:
    // The three schema tests, answered from the catalogue read.
    bool CampoNaoExiste(const QString& tabela, const QString& campo) const;
    bool IndiceNaoExiste(const QString& indice) const;
    bool TamanhoCampoMenor(const QString& tabela, const QString& campo, int tamanho) const;

    bool Pendente(const TScriptCfg& s) const;
    QVector<TAcaoColunaCfg> AcoesPendentes(const TScriptCfg& s) const;
    QVector<TAtribuicaoCfg> AtribuicoesPendentes(const TScriptCfg& s) const;
    QString TextoScript(const TScriptCfg& s) const;
    static bool AlteraSoLinhas(const TScriptCfg& s, const QString& sql);
    static QString TabelaAlterada(const TScriptCfg& s, const QString& sql);
    static QString TabelaDasLinhas(const QString& sql);
    bool Sozinho(const TScriptCfg& s) const;
    bool NovoGrupo(const TScriptCfg& s) const;
    static bool CriaChave(const TScriptCfg& s);
    void ExecutaScript(const TScriptCfg& s, bool noGrupo);
    bool FechaGrupo();
    void AtualizaCatalogo();
    void MostraErro(const QString& texto);

    TDMConfig& FDM;
    std::unique_ptr<TVZQuery> FQuery;
    std::unique_ptr<TVZQuery> FQueryTabela; // the catalogue of one table
    TCatalogoCfg FCatalogo;
    bool FCatalogoValido = false;
    QSet<QString> FTabelasAlteradas; // tables to read again before the next test
    QSet<QString> FColunasNovas;     // "TABELA.CAMPO" added by this run
    QSet<QString> FErrosCatalogo;    // catalogue errors already shown in this run

    // The open group: its guard, where it began, where it ends so far, the columns it added.
    std::unique_ptr<TVZTransactionGuard> FGrupo;
    TPosicaoCfg FInicioGrupo, FFimGrupo;
    QStringList FColunasDoGrupo;
    QSet<QString> FLinhasDoGrupo;   // tables whose rows the open group changed ("" : not known)
    bool FEsquemaNoGrupo = false;   // the open group changed the schema
    QSet<QString> FChavesRemovidas; // tables whose key the open group dropped
    int FScriptsNoGrupo = 0;
    // After a group's commit failed: up to this script, one script per commit.
    bool FUmPorCommit = false;
    TPosicaoCfg FUmPorCommitAte;
};

bool TAtualizaBaseCfg::CampoNaoExiste(const QString& tabela, const QString& campo) const
{
    return !FCatalogo.campo(tabela, campo);
}

bool TAtualizaBaseCfg::IndiceNaoExiste(const QString& indice) const
{
    return !FCatalogo.indices.contains(indice);
}

bool TAtualizaBaseCfg::TamanhoCampoMenor(const QString& tabela, const QString& campo, int tamanho) const
{
    const TCatalogoCfg::Campo* c = FCatalogo.campo(tabela, campo);
    return c && c->tamanho < tamanho;
}

QVector<TAcaoColunaCfg> TAtualizaBaseCfg::AcoesPendentes(const TScriptCfg& s) const
{
    QVector<TAcaoColunaCfg> out;
    for (const TAcaoColunaCfg& a : s.acoes)
        if (CampoNaoExiste(s.tabela, a.campo) != a.remove) out << a;
    return out;
}

QVector<TAtribuicaoCfg> TAtualizaBaseCfg::AtribuicoesPendentes(const TScriptCfg& s) const
{
    QVector<TAtribuicaoCfg> out;
    for (const TAtribuicaoCfg& a : s.atribuicoes)
        if (FColunasNovas.contains(s.tabela + QLatin1Char('.') + a.campo)) out << a;
    return out;
}

bool TAtualizaBaseCfg::Pendente(const TScriptCfg& s) const
{
    const TCatalogoCfg::Chave* chave = FCatalogo.chave(s.tabela);
    bool r = false;
    switch (s.teste) {
    case TTesteCfg::TabelaNaoExiste: r = !FCatalogo.tabelas.contains(s.tabela); break;
    case TTesteCfg::CampoNaoExiste: r = CampoNaoExiste(s.tabela, s.campo); break;
    case TTesteCfg::TamanhoCampoMenor: r = TamanhoCampoMenor(s.tabela, s.campo, s.tamanho); break;
    case TTesteCfg::CampoAceitaNulo: {
        const TCatalogoCfg::Campo* c = FCatalogo.campo(s.tabela, s.campo);
        r = c && c->aceitaNulo;
        break;
    }
    case TTesteCfg::IndiceNaoExiste: r = IndiceNaoExiste(s.nome); break;
    case TTesteCfg::RestricaoNaoExiste: r = !FCatalogo.restricoes.contains(s.nome); break;
    case TTesteCfg::SemChavePrimaria: r = !chave; break;
    case TTesteCfg::ChaveSemCampo: r = chave && !chave->campos.contains(s.campo); break;
    case TTesteCfg::ChaveCampoMenor: r = chave && TamanhoCampoMenor(s.tabela, s.campo, s.tamanho); break;
    case TTesteCfg::ChaveDiferente: r = !chave || chave->campos != s.campos; break;
    case TTesteCfg::ColunasPendentes: r = !AcoesPendentes(s).isEmpty(); break;
    case TTesteCfg::ColunasNovas:
        r = s.atribuicoes.isEmpty() ? FColunasNovas.contains(s.tabela + QLatin1Char('.') + s.campo)
                                    : !AtribuicoesPendentes(s).isEmpty();
        break;
    }
    // A key is dropped only when there is one.
    if (s.tipo == TTipoScriptCfg::RemoveChave) r = r && chave;
    return r;
}

QString TAtualizaBaseCfg::TextoScript(const TScriptCfg& s) const
{
    switch (s.tipo) {
    case TTipoScriptCfg::Texto: return s.texto;
    case TTipoScriptCfg::AlteraColunas: return ScriptAlteraColunas(s.tabela, AcoesPendentes(s));
    case TTipoScriptCfg::AtualizaNovas: return ScriptAtualizaColunas(s.tabela, AtribuicoesPendentes(s));
    // The key's name as the server stored it (a key declared without a name gets INTEG_nn).
    case TTipoScriptCfg::RemoveChave: {
        const TCatalogoCfg::Chave* chave = FCatalogo.chave(s.tabela);
        return ScriptRemoveRestricao(s.tabela, chave ? chave->nome : QString());
    }
    case TTipoScriptCfg::AlimentaPosTam: break;
    }
    return {};
}

bool TAtualizaBaseCfg::AlteraSoLinhas(const TScriptCfg& s, const QString& sql)
{
    if (s.tipo == TTipoScriptCfg::AtualizaNovas) return true;
    if (s.tipo != TTipoScriptCfg::Texto) return false;
    static const QRegularExpression dml(QStringLiteral("^\\s*(UPDATE|DELETE|INSERT)\\s"),
                                        QRegularExpression::CaseInsensitiveOption);
    return dml.match(sql).hasMatch();
}

// The one table whose catalogue a schema script changes; empty when the text does not say (then
// the whole catalogue is read again).
QString TAtualizaBaseCfg::TabelaAlterada(const TScriptCfg& s, const QString& sql)
{
    static const QRegularExpression ddl(
        QStringLiteral(
            "^\\s*(?:ALTER\\s+TABLE|CREATE\\s+TABLE|CREATE\\s+(?:UNIQUE\\s+)?(?:ASC\\w*\\s+|DESC\\w*\\s+)?"
            "INDEX\\s+\\w+\\s+ON)\\s+(\\w+)[\\s(]"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = ddl.match(sql);
    const QString tabela = m.hasMatch() ? m.captured(1).toUpper() : QString();
    return tabela == s.tabela ? tabela : QString();
}

// The table whose rows a row script changes; empty when the text does not say.
QString TAtualizaBaseCfg::TabelaDasLinhas(const QString& sql)
{
    static const QRegularExpression dml(
        QStringLiteral("^\\s*(?:UPDATE|DELETE\\s+FROM|INSERT\\s+INTO)\\s+(\\w+)\\s"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = dml.match(sql);
    return m.hasMatch() ? m.captured(1).toUpper() : QString();
}

bool TAtualizaBaseCfg::NovoGrupo(const TScriptCfg& s) const
{
    if (!FGrupo) return false;
    const QString sql = TextoScript(s);
    if (AlteraSoLinhas(s, sql)) return FEsquemaNoGrupo;
    const QString tabela = TabelaAlterada(s, sql);
    // Firebird leaves an index that a rolled-back group dropped and built again "in use" for the
    // rest of the connection: a key goes to a new group when the open one dropped its table's key.
    if (CriaChave(s) &&
        (tabela.isEmpty() || FChavesRemovidas.contains(tabela) || FChavesRemovidas.contains(QString())))
        return true;
    if (FLinhasDoGrupo.isEmpty()) return false;
    if (tabela.isEmpty() || FLinhasDoGrupo.contains(tabela) || FLinhasDoGrupo.contains(QString()))
        return true;
    // A foreign key checks the rows of the table it references.
    static const QRegularExpression referencia(QStringLiteral("\\bREFERENCES\\s+(\\w+)"),
                                               QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = referencia.match(sql);
    return m.hasMatch() && FLinhasDoGrupo.contains(m.captured(1).toUpper());
}

bool TAtualizaBaseCfg::CriaChave(const TScriptCfg& s)
{
    if (s.tipo != TTipoScriptCfg::Texto) return false;
    static const QRegularExpression chave(
        QStringLiteral(
            "\\bADD\\s+(?:CONSTRAINT\\s+\\S+\\s+)?(?:PRIMARY\\s+KEY|UNIQUE|FOREIGN\\s+KEY|CHECK)\\b|"
            "\\bUSING\\s+(?:\\w+\\s+)?INDEX\\b|^\\s*CREATE\\s+(?:UNIQUE\\s+)?(?:\\w+\\s+)?INDEX\\s"),
        QRegularExpression::CaseInsensitiveOption);
    return chave.match(s.texto).hasMatch();
}

bool TAtualizaBaseCfg::Sozinho(const TScriptCfg& s) const
{
    if (FUmPorCommit || TAtualizaBaseHooks::scriptsPorCommit == 1 ||
        FDM.VZDtConfig.server().errorAbortsTransaction)
        return true;
    return s.tipo == TTipoScriptCfg::AlimentaPosTam; // it commits its own unit of work
}

void TAtualizaBaseCfg::ExecutaScript(const TScriptCfg& s, bool noGrupo)
{
    const QVector<TAcaoColunaCfg> adicoes =
        s.tipo == TTipoScriptCfg::AlteraColunas ? AcoesPendentes(s) : QVector<TAcaoColunaCfg>();
    QStringList novas;
    if (s.tipo == TTipoScriptCfg::Texto && s.teste == TTesteCfg::CampoNaoExiste)
        novas << s.tabela + QLatin1Char('.') + s.campo;
    for (const TAcaoColunaCfg& a : adicoes)
        if (!a.remove) novas << s.tabela + QLatin1Char('.') + a.campo;

    if (noGrupo) {
        const QString sql = TextoScript(s);
        if (TAtualizaBaseHooks::antesDeExecutar) TAtualizaBaseHooks::antesDeExecutar(sql);
        FQuery->sql().clear();
        FQuery->sql().add(sql);
        if (AlteraSoLinhas(s, sql)) {
            FLinhasDoGrupo.insert(TabelaDasLinhas(sql));
        } else {
            FEsquemaNoGrupo = true;
            static const QRegularExpression remove(QStringLiteral("\\bDROP\\s+(?:CONSTRAINT|INDEX)\\b"),
                                                   QRegularExpression::CaseInsensitiveOption);
            const QString tabela = TabelaAlterada(s, sql);
            if (remove.match(sql).hasMatch()) FChavesRemovidas.insert(tabela);
            if (tabela.isEmpty()) FCatalogoValido = false;
            else FTabelasAlteradas.insert(tabela);
        }
        FQuery->ExecSQL(); // a refused statement is undone alone; the group stays
        for (const QString& c : novas) {
            FColunasNovas.insert(c);
            FColunasDoGrupo << c;
        }
        return;
    }

    // Whatever a failed step left pending (Firebird checks some DDL only at commit) goes, so that
    // the next commit does not fail again.
    TVZTransactionGuard unidade(FDM.VZTransactionConfig, TVZTransactionGuard::Fim::Hard);
    if (s.tipo == TTipoScriptCfg::AlimentaPosTam) {
        FDM.AlimentaPosTam(); // commits its own unit of work
        unidade.Dismiss();
        return;
    }
    const QString sql = TextoScript(s);
    if (TAtualizaBaseHooks::antesDeExecutar) TAtualizaBaseHooks::antesDeExecutar(sql);
    FQuery->sql().clear();
    FQuery->sql().add(sql);
    // Row changes leave the catalogue as it was read; schema changes make it read again.
    if (!AlteraSoLinhas(s, sql)) {
        const QString tabela = TabelaAlterada(s, sql);
        if (tabela.isEmpty()) FCatalogoValido = false;
        else FTabelasAlteradas.insert(tabela);
    }
    try {
        FQuery->ExecSQL();
        // A hard commit: while a retained transaction keeps the rows' older versions alive,
        // Firebird refuses a key on a column that was added and filled just before ("validation
        // error ... null"), because the older versions lack the column.
        unidade.Commit();
    } catch (const Exception&) {
        FCatalogoValido = false;
        throw;
    }
    if (TAtualizaBaseHooks::depoisDoCommit) TAtualizaBaseHooks::depoisDoCommit();
    for (const QString& c : novas) FColunasNovas.insert(c);
}

bool TAtualizaBaseCfg::FechaGrupo()
{
    if (!FGrupo) return true;
    bool ok = true;
    try {
        FGrupo->Commit();
        if (TAtualizaBaseHooks::depoisDoCommit) TAtualizaBaseHooks::depoisDoCommit();
    } catch (const Exception&) {
        ok = false;
    }
    if (!ok) {
        FGrupo->Rollback();
        for (const QString& c : FColunasDoGrupo) FColunasNovas.remove(c);
        FCatalogoValido = false;
        FUmPorCommit = true;
        FUmPorCommitAte = FFimGrupo;
        if (TAtualizaBaseHooks::grupoDesfeito) TAtualizaBaseHooks::grupoDesfeito();
    }
    FGrupo.reset();
    FColunasDoGrupo.clear();
    FLinhasDoGrupo.clear();
    FEsquemaNoGrupo = false;
    FChavesRemovidas.clear();
    FScriptsNoGrupo = 0;
    return ok;
}

void TAtualizaBaseCfg::AtualizaCatalogo()
{
    if (FCatalogoValido && FTabelasAlteradas.isEmpty()) return;
    if (TAtualizaBaseHooks::antesDeLerCatalogo) TAtualizaBaseHooks::antesDeLerCatalogo();
    if (!FCatalogoValido) {
        FCatalogo.carrega(FDM.VZDtConfig);
        FCatalogoValido = true;
        FTabelasAlteradas.clear();
        return;
    }
    if (!FQueryTabela) {
        FQueryTabela = std::make_unique<TVZQuery>();
        FQueryTabela->setDatabase(&FDM.VZDtConfig);
        for (const QString& l : TCatalogoCfg::sql(true)) FQueryTabela->sql().add(l);
    }
    for (const QString& t : FTabelasAlteradas.values()) {
        FCatalogo.recarrega(*FQueryTabela, t);
        FTabelasAlteradas.remove(t);
    }
}

void TAtualizaBaseCfg::MostraErro(const QString& texto)
{
    DMUI().ShowMessage(kPrefixoErro + texto);
}

void TAtualizaBaseCfg::Executa()
{
    // Table list and schema, read whole once; after a script changed a table, that table again.
    try {
        AtualizaCatalogo();
    } catch (const Exception& e) {
        MostraErro(e.message());
        return;
    }
    QStringList faltam;
    for (const QString& t : TabelasBaseCfg())
        if (!FCatalogo.tabelas.contains(t)) faltam << t;
    if (!faltam.isEmpty()) {
        MostraErro(QStringLiteral("A base de configuração não contém as tabelas ") +
                   faltam.join(QStringLiteral(", ")) +
                   QStringLiteral(". Verifique a base indicada em Config.ini; nenhuma alteração foi feita."));
        return;
    }

    FQuery = std::make_unique<TVZQuery>();
    FQuery->setDatabase(&FDM.VZDtConfig);
    const QVector<TPassoCfg>& passos = PassosAtualizaBaseCfg();
    TPosicaoCfg pos;
    // Goes back to the start of a group whose commit failed; false when there was none.
    const auto refazGrupo = [&] {
        const TPosicaoCfg inicio = FInicioGrupo;
        if (FechaGrupo()) return false;
        pos = inicio;
        return true;
    };
    for (;;) {
        if (pos.passo >= passos.size()) {
            if (refazGrupo()) continue;
            break;
        }
        const TPassoCfg& passo = passos[pos.passo];
        if (pos.script >= passo.scripts.size()) {
            pos = {pos.passo + 1, 0};
            continue;
        }
        if (FUmPorCommit && !(pos <= FUmPorCommitAte)) FUmPorCommit = false;
        const TScriptCfg& s = passo.scripts[pos.script];
        if (s.semTempoLimite) FQuery->setTempoLimite(false);
        try {
            AtualizaCatalogo();
        } catch (const Exception& e) {
            // A test that cannot be answered ends the step like a failing script; the same
            // error is shown once per run.
            if (!FErrosCatalogo.contains(e.message())) {
                FErrosCatalogo.insert(e.message());
                MostraErro(e.message());
            }
            pos = {pos.passo + 1, 0};
            continue;
        }
        if (!Pendente(s)) {
            ++pos.script;
            continue;
        }
        const bool sozinho = Sozinho(s);
        if ((sozinho || NovoGrupo(s)) && refazGrupo()) continue;
        try {
            if (!sozinho) {
                if (!FGrupo) {
                    FGrupo = std::make_unique<TVZTransactionGuard>(FDM.VZTransactionConfig,
                                                                   TVZTransactionGuard::Fim::Hard);
                    FInicioGrupo = pos;
                }
                FFimGrupo = pos;
                ++FScriptsNoGrupo;
            }
            ExecutaScript(s, !sozinho);
        } catch (const Exception& e) {
            // The scripts before it stay: the group is committed first (or run again one by one,
            // and then this script fails and is reported on its own).
            if (!sozinho && refazGrupo()) continue;
            MostraErro(e.message());
            pos = {pos.passo + 1, 0};
            continue;
        }
        ++pos.script;
        if (!sozinho && TAtualizaBaseHooks::scriptsPorCommit > 1 &&
            FScriptsNoGrupo >= TAtualizaBaseHooks::scriptsPorCommit && refazGrupo())
            continue;
    }
    FQueryTabela.reset();
    FQuery.reset();
}

} // namespace

void TDMConfig::AtualizaBaseConfig()
{
    TAtualizaBaseCfg atualizacao(*this);
    atualizacao.Executa();
}

void TDMConfig::AlimentaPosTam()
{
    TVZQuery qERP;
    qERP.setDatabase(&VZDtERP);
    qERP.sql().add(QStringLiteral("SELECT FI.POSICAO FROM ") + DBLocal(QStringLiteral("PRODUTO"), false) +
                   QStringLiteral(" PR"));
    qERP.sql().add(QStringLiteral("LEFT JOIN ") + DBLocal(QStringLiteral("FAIXA_ITEN"), false) +
                   QStringLiteral(" FI ON (PR.FAIXA = FI.FAIXA) AND (FI.TAMANHO = :TAM) "));
    qERP.sql().add(QStringLiteral("WHERE PR.CODIGO = :CODIGO "));

    TVZQuery qItens;
    qItens.setDatabase(&VZDtConfig);
    qItens.sql().add(QStringLiteral("SELECT DISTINCT PAIT_CODI, PAIT_TAM FROM PA_ITEN"));

    TVZQuery qUpd;
    qUpd.setDatabase(&VZDtConfig);
    qUpd.sql().add(QStringLiteral("UPDATE PA_ITEN SET PAIT_POS_TAM = :POSICAO"));
    qUpd.sql().add(QStringLiteral("WHERE PAIT_CODI = :CODIGO AND PAIT_TAM = :TAM"));

    TVZTransactionGuard unidade(VZTransactionConfig);
    {
        qItens.Open();
        for (qItens.first(); !qItens.eof(); qItens.next()) {
            const QString codigo = qItens.fieldByName(QStringLiteral("PAIT_CODI"))->asString();
            const QString tam = qItens.fieldByName(QStringLiteral("PAIT_TAM"))->asString();
            qERP.close();
            qERP.paramByName(QStringLiteral("TAM")).setAsString(tam);
            qERP.paramByName(QStringLiteral("CODIGO")).setAsString(codigo);
            qERP.Open();
            int posicao = 0;
            if (!qERP.isEmpty()) {
                qERP.first();
                posicao = qERP.fieldByName(QStringLiteral("POSICAO"))->asInteger();
            }
            if (posicao == 0) continue;
            // One row that cannot be updated does not stop the others: it is undone alone, and the
            // rows before and after it are committed with the unit.
            try {
                PassoIsolado(VZDtConfig, [&] {
                    qUpd.paramByName(QStringLiteral("TAM")).setAsString(tam);
                    qUpd.paramByName(QStringLiteral("CODIGO")).setAsString(codigo);
                    qUpd.paramByName(QStringLiteral("POSICAO")).setAsInteger(posicao);
                    if (TAtualizaBaseHooks::antesDeExecutar)
                        TAtualizaBaseHooks::antesDeExecutar(qUpd.sqlText());
                    qUpd.ExecSQL();
                });
            } catch (const EAbort&) {
                throw;
            } catch (const Exception&) {
            }
        }
        qERP.close();
        qItens.close();
        unidade.Commit();
    }
}

} // namespace vz
