// Configuration database upgrade: brings the schema of the configuration database up to date at
// every connection. The steps and their scripts are data (UntScriptsCfg); each script runs only
// while its own catalogue test says that its change is missing, and is committed by itself.
#include "UntDMConfig.h"
#include "UntScriptsCfg.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <memory>

namespace vz {

namespace {

const QString kPrefixoErro = QStringLiteral("Erro na Atualização da Base: ") + QLatin1Char('\r');

// What the catalogue says about the user tables, read with one statement.
struct TCatalogoCfg {
    struct Campo {
        int tamanho = 0; // characters for text columns, bytes otherwise
        bool aceitaNulo = true;
    };
    struct Chave {
        QString nome;
        QStringList campos; // in key order
    };
    QSet<QString> tabelas;
    QHash<QString, Campo> campos; // "TABELA.CAMPO"
    QSet<QString> indices;
    QSet<QString> restricoes;
    QHash<QString, Chave> chaves; // primary key per table

    void carrega(TVZDatabase& db);
};

void TCatalogoCfg::carrega(TVZDatabase& db)
{
    TVZQuery q;
    q.setDatabase(&db);
    q.sql().add(QStringLiteral(
        "SELECT CAST('T' AS CHAR(1)) AS K, TRIM(R.RDB$RELATION_NAME) AS A, CAST(NULL AS VARCHAR(63)) AS B,"));
    q.sql().add(QStringLiteral("  CAST(0 AS INTEGER) AS N1, CAST(0 AS INTEGER) AS N2"));
    q.sql().add(QStringLiteral(
        "FROM RDB$RELATIONS R WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0 AND R.RDB$VIEW_BLR IS NULL"));
    q.sql().add(QStringLiteral("UNION ALL"));
    q.sql().add(QStringLiteral("SELECT 'C', TRIM(RF.RDB$RELATION_NAME), TRIM(RF.RDB$FIELD_NAME),"));
    q.sql().add(QStringLiteral("  COALESCE(F.RDB$CHARACTER_LENGTH, F.RDB$FIELD_LENGTH),"));
    q.sql().add(
        QStringLiteral("  IIF(COALESCE(RF.RDB$NULL_FLAG, 0) = 1 OR COALESCE(F.RDB$NULL_FLAG, 0) = 1, 1, 0)"));
    q.sql().add(QStringLiteral("FROM RDB$RELATION_FIELDS RF"));
    q.sql().add(QStringLiteral("JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = RF.RDB$RELATION_NAME"));
    q.sql().add(QStringLiteral("LEFT JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE"));
    q.sql().add(QStringLiteral("WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0 AND R.RDB$VIEW_BLR IS NULL"));
    q.sql().add(QStringLiteral("UNION ALL"));
    q.sql().add(QStringLiteral("SELECT 'I', TRIM(I.RDB$RELATION_NAME), TRIM(I.RDB$INDEX_NAME), 0, 0"));
    q.sql().add(QStringLiteral("FROM RDB$INDICES I WHERE COALESCE(I.RDB$SYSTEM_FLAG, 0) = 0"));
    q.sql().add(QStringLiteral("UNION ALL"));
    q.sql().add(QStringLiteral("SELECT 'R', TRIM(RC.RDB$RELATION_NAME), TRIM(RC.RDB$CONSTRAINT_NAME), 0, 0"));
    q.sql().add(QStringLiteral("FROM RDB$RELATION_CONSTRAINTS RC"));
    q.sql().add(QStringLiteral("UNION ALL"));
    q.sql().add(QStringLiteral("SELECT 'P', TRIM(RC.RDB$RELATION_NAME), TRIM(RC.RDB$CONSTRAINT_NAME) || '.' "
                               "|| TRIM(S.RDB$FIELD_NAME),"));
    q.sql().add(QStringLiteral("  S.RDB$FIELD_POSITION, 0"));
    q.sql().add(QStringLiteral("FROM RDB$RELATION_CONSTRAINTS RC"));
    q.sql().add(QStringLiteral("JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = RC.RDB$INDEX_NAME"));
    q.sql().add(QStringLiteral("WHERE RC.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'"));
    q.Open();

    tabelas.clear();
    campos.clear();
    indices.clear();
    restricoes.clear();
    chaves.clear();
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
            tabelas.insert(a);
        } else if (k == QLatin1String("C")) {
            campos.insert(a + QLatin1Char('.') + b, Campo{fN1->asInteger(), fN2->asInteger() == 0});
        } else if (k == QLatin1String("I")) {
            indices.insert(b);
        } else if (k == QLatin1String("R")) {
            restricoes.insert(b);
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
        Chave& c = chaves[s.tabela];
        c.nome = s.restricao;
        c.campos << s.campo;
    }
}

// One run of the upgrade.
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
    void ExecutaScript(const TScriptCfg& s);
    void AtualizaCatalogo();
    void MostraErro(const QString& texto);

    TDMConfig& FDM;
    std::unique_ptr<TVZQuery> FQuery;
    TCatalogoCfg FCatalogo;
    bool FCatalogoValido = false;
    QSet<QString> FColunasNovas;  // "TABELA.CAMPO" added by this run
    QSet<QString> FErrosCatalogo; // catalogue errors already shown in this run
};

bool TAtualizaBaseCfg::CampoNaoExiste(const QString& tabela, const QString& campo) const
{
    return !FCatalogo.campos.contains(tabela + QLatin1Char('.') + campo);
}

bool TAtualizaBaseCfg::IndiceNaoExiste(const QString& indice) const
{
    return !FCatalogo.indices.contains(indice);
}

bool TAtualizaBaseCfg::TamanhoCampoMenor(const QString& tabela, const QString& campo, int tamanho) const
{
    const auto it = FCatalogo.campos.constFind(tabela + QLatin1Char('.') + campo);
    return it != FCatalogo.campos.constEnd() && it->tamanho < tamanho;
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
    const auto chave = FCatalogo.chaves.constFind(s.tabela);
    const bool temChave = chave != FCatalogo.chaves.constEnd();
    bool r = false;
    switch (s.teste) {
    case TTesteCfg::TabelaNaoExiste: r = !FCatalogo.tabelas.contains(s.tabela); break;
    case TTesteCfg::CampoNaoExiste: r = CampoNaoExiste(s.tabela, s.campo); break;
    case TTesteCfg::TamanhoCampoMenor: r = TamanhoCampoMenor(s.tabela, s.campo, s.tamanho); break;
    case TTesteCfg::CampoAceitaNulo: {
        const auto it = FCatalogo.campos.constFind(s.tabela + QLatin1Char('.') + s.campo);
        r = it != FCatalogo.campos.constEnd() && it->aceitaNulo;
        break;
    }
    case TTesteCfg::IndiceNaoExiste: r = IndiceNaoExiste(s.nome); break;
    case TTesteCfg::RestricaoNaoExiste: r = !FCatalogo.restricoes.contains(s.nome); break;
    case TTesteCfg::SemChavePrimaria: r = !temChave; break;
    case TTesteCfg::ChaveSemCampo: r = temChave && !chave->campos.contains(s.campo); break;
    case TTesteCfg::ChaveCampoMenor: r = temChave && TamanhoCampoMenor(s.tabela, s.campo, s.tamanho); break;
    case TTesteCfg::ChaveDiferente: r = !temChave || chave->campos != s.campos; break;
    case TTesteCfg::ColunasPendentes: r = !AcoesPendentes(s).isEmpty(); break;
    case TTesteCfg::ColunasNovas:
        r = s.atribuicoes.isEmpty() ? FColunasNovas.contains(s.tabela + QLatin1Char('.') + s.campo)
                                    : !AtribuicoesPendentes(s).isEmpty();
        break;
    }
    // A key is dropped only when there is one.
    if (s.tipo == TTipoScriptCfg::RemoveChave) r = r && temChave;
    return r;
}

QString TAtualizaBaseCfg::TextoScript(const TScriptCfg& s) const
{
    switch (s.tipo) {
    case TTipoScriptCfg::Texto: return s.texto;
    case TTipoScriptCfg::AlteraColunas: return ScriptAlteraColunas(s.tabela, AcoesPendentes(s));
    case TTipoScriptCfg::AtualizaNovas: return ScriptAtualizaColunas(s.tabela, AtribuicoesPendentes(s));
    // The key's name as the server stored it (a key declared without a name gets INTEG_nn).
    case TTipoScriptCfg::RemoveChave:
        return ScriptRemoveRestricao(s.tabela, FCatalogo.chaves.value(s.tabela).nome);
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

void TAtualizaBaseCfg::ExecutaScript(const TScriptCfg& s)
{
    // Whatever a failed step left pending (Firebird checks some DDL only at commit) goes, so that
    // the next commit does not fail again.
    TVZTransactionGuard unidade(FDM.VZTransactionConfig, TVZTransactionGuard::Fim::Hard);
    const QVector<TAcaoColunaCfg> adicoes =
        s.tipo == TTipoScriptCfg::AlteraColunas ? AcoesPendentes(s) : QVector<TAcaoColunaCfg>();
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
    if (!AlteraSoLinhas(s, sql)) FCatalogoValido = false;
    FQuery->ExecSQL();
    // A hard commit: while a retained transaction keeps the rows' older versions alive, Firebird
    // refuses a key on a column that was added and filled just before ("validation error ...
    // null"), because the older versions lack the column.
    unidade.Commit();
    if (s.tipo == TTipoScriptCfg::Texto && s.teste == TTesteCfg::CampoNaoExiste)
        FColunasNovas.insert(s.tabela + QLatin1Char('.') + s.campo);
    for (const TAcaoColunaCfg& a : adicoes)
        if (!a.remove) FColunasNovas.insert(s.tabela + QLatin1Char('.') + a.campo);
}

void TAtualizaBaseCfg::AtualizaCatalogo()
{
    if (FCatalogoValido) return;
    if (TAtualizaBaseHooks::antesDeLerCatalogo) TAtualizaBaseHooks::antesDeLerCatalogo();
    FCatalogo.carrega(FDM.VZDtConfig);
    FCatalogoValido = true;
}

void TAtualizaBaseCfg::MostraErro(const QString& texto)
{
    DMUI().ShowMessage(kPrefixoErro + texto);
}

void TAtualizaBaseCfg::Executa()
{
    // Table list and schema, read once; read again only after a script changed something.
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
    for (const TPassoCfg& passo : PassosAtualizaBaseCfg()) {
        for (const TScriptCfg& s : passo.scripts) {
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
                break;
            }
            if (!Pendente(s)) continue;
            try {
                ExecutaScript(s);
            } catch (const Exception& e) {
                FCatalogoValido = false;
                MostraErro(e.message());
                break;
            }
        }
    }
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
            try {
                qUpd.paramByName(QStringLiteral("TAM")).setAsString(tam);
                qUpd.paramByName(QStringLiteral("CODIGO")).setAsString(codigo);
                qUpd.paramByName(QStringLiteral("POSICAO")).setAsInteger(posicao);
                if (TAtualizaBaseHooks::antesDeExecutar) TAtualizaBaseHooks::antesDeExecutar(qUpd.sqlText());
                qUpd.ExecSQL();
            } catch (const Exception&) {
                // One row that cannot be updated does not stop the others.
            }
        }
        qERP.close();
        qItens.close();
        unidade.Commit();
    }
}

} // namespace vz
