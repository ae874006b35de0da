#pragma once
// The configuration database upgrade as data: its steps, in order, and for each step its scripts,
// each with the catalogue test that tells whether its change is still missing. Every script has a
// test of its own, so a step that failed halfway picks up at the failed script at the next start
// and a database that already has every change runs nothing.
//
// The scripts' texts are built by the routines below (lines joined by MontaScript).
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

namespace vz {

// The lines, each followed by one blank, joined (the data module's MontaString).
QString MontaScript(const QStringList& linhas);

// What a script asks of the catalogue before it runs (names in upper case, as stored).
enum class TTesteCfg {
    TabelaNaoExiste,    // table `tabela` missing
    CampoNaoExiste,     // column `tabela`.`campo` missing
    TamanhoCampoMenor,  // column exists and holds fewer than `tamanho` characters
    CampoAceitaNulo,    // column exists and accepts NULL
    IndiceNaoExiste,    // index `nome` missing
    RestricaoNaoExiste, // constraint `nome` missing
    SemChavePrimaria,   // `tabela` has no primary key
    ChaveSemCampo,      // `tabela` has a primary key that does not hold `campo`
    ChaveCampoMenor,    // `tabela` has a primary key and `campo` is shorter than `tamanho`
    ChaveDiferente,     // `tabela` has no primary key, or one whose columns are not `campos`
    ColunasPendentes,   // some column action of the script applies
    ColunasNovas,       // this run added some column that the script's assignments fill
};

enum class TTipoScriptCfg {
    Texto,          // `texto` as it stands
    AlteraColunas,  // ALTER TABLE `tabela` with the actions that apply (add missing, drop present)
    AtualizaNovas,  // UPDATE `tabela` SET the assignments whose column this run added
    RemoveChave,    // ALTER TABLE `tabela` DROP CONSTRAINT <its primary key, by its stored name>
    AlimentaPosTam, // the size-position back-fill from the ERP
};

struct TAcaoColunaCfg {
    bool remove = false; // false: ADD campo tipo; true: DROP campo
    QString campo;
    QString tipo;
};

struct TAtribuicaoCfg {
    QString campo;
    QString valor; // SQL expression (literals single-quoted)
};

struct TScriptCfg {
    TTipoScriptCfg tipo = TTipoScriptCfg::Texto;
    TTesteCfg teste = TTesteCfg::TabelaNaoExiste;
    QString tabela;
    QString campo;
    QString nome; // index or constraint of the test
    int tamanho = 0;
    QStringList campos;                  // key columns of ChaveDiferente
    QString texto;                       // Texto
    QVector<TAcaoColunaCfg> acoes;       // AlteraColunas
    QVector<TAtribuicaoCfg> atribuicoes; // AtualizaNovas
    bool semTempoLimite = false;         // from this script on, the run executes without time-out
};

struct TPassoCfg {
    int numero = 0;
    QString descricao; // the change the step brings (for messages and logs)
    QVector<TScriptCfg> scripts;
};

// The steps of the upgrade, in order.
const QVector<TPassoCfg>& PassosAtualizaBaseCfg();
// The tables every configuration database has before its first upgrade.
const QStringList& TabelasBaseCfg();

// Statement texts of the scripts whose text depends on the database.
QString ScriptAlteraColunas(const QString& tabela, const QVector<TAcaoColunaCfg>& acoes);
QString ScriptAtualizaColunas(const QString& tabela, const QVector<TAtribuicaoCfg>& atribuicoes);
QString ScriptRemoveRestricao(const QString& tabela, const QString& restricao);

// Fixed scripts, one routine each.
QString ScriptCriaParametros();
QString ScriptPrecFaixaTamUU();
QString ScriptPrecFaixaTamNotNull();
QString ScriptPkTabpreProduto();
QString ScriptPkTabpreProdutoGrupoCor();
QString ScriptPrecGrupoCorUU();
QString ScriptPrecGrupoCorNotNull();
QString ScriptAlteraTipo(const QString& tabela, const QString& campo, const QString& tipo, bool column);
QString ScriptPkCliente();
QString ScriptPkContatoCli();
QString ScriptAdicionaColuna(const QString& tabela, const QString& campo, const QString& tipo);
QString ScriptRemoveDuplicadosPaIten();
QString ScriptPkPaIten();
QString ScriptRemoveDuplicadosEsgotados();
QString ScriptPkEsgotados();
QString ScriptCriaConfigImagem();
QString ScriptPkConfigImagem();
QString ScriptFkConfigImagem();
QString ScriptDataEntrega(const QString& campo, int ano, int mes, int dia);
QString ScriptNotNull(const QString& tabela, const QString& campo);
QString ScriptCriaTabPrz();
QString ScriptPkTabPrz();
QString ScriptCriaProdutoOrdem();
QString ScriptCriaIndice(const QString& indice, const QString& tabela, const QString& campos);
QString ScriptCriaItensBloqEst();
QString ScriptPkItensBloqEst();
QString ScriptFkItensBloqEst();
QString ScriptCriaEntregaProd();
QString ScriptPkEntregaProd();
QString ScriptFkEntregaProd();
QString ScriptCriaRelatorio();
QString ScriptPkRelatorio();
QString ScriptCriaRelParam();
QString ScriptPkRelParam();
QString ScriptCriaRelParamOp();

// Test hooks: antesDeExecutar is called with each statement text the upgrade is about to execute
// (scripts and the back-fill's updates). Empty by default.
struct TAtualizaBaseHooks {
    static std::function<void(const QString&)> antesDeExecutar;
    // Called before each read of the catalogue; an exception thrown here counts as a failing read.
    static std::function<void()> antesDeLerCatalogo;
    // Called when a group of scripts could not be committed and runs again one script per commit.
    static std::function<void()> grupoDesfeito;
    // Called after each commit of scripts (a group or a script by itself; not the back-fill's).
    static std::function<void()> depoisDoCommit;
    // Scripts committed together at most (0: as many as Firebird allows; 1: each by itself, the way
    // every script was once committed).
    static int scriptsPorCommit;
};

} // namespace vz
