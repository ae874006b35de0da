#pragma once
// What the screens read of a configuration's rows, and the saves that write only what this user
// changed since: a row another user changed meanwhile is kept, the same row changed by both
// refuses the save and names the values now stored, and a configuration another user deleted
// refuses every save.
#include "platform/data/Value.h"
#include "platform/text/Exceptions.h"

#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

namespace vz {

class TDMConfig;
class TVZQuery;

// The rows of one table of a configuration by key (the key columns as comparable text); each
// row holds the key columns' values followed by the other columns'.
using TLinhasConfig = std::map<QString, std::vector<Value>>;

// A set of rows a screen edits: the table, the column holding the configuration's code (empty:
// the table belongs to no configuration), the key columns, the other columns, and how a row is
// named in a refusal ("Preço").
struct TConjuntoConfig {
    QString tabela;
    QString campoConfig;
    QStringList chaves;
    QStringList valores;
    QString nome;
    // Captions of the value columns, where a refusal names columns (the header).
    QStringList rotulos = {};
    // The rows make one whole (the quantity bands, which must not overlap): any row another user
    // changed refuses the save.
    bool inteiro = false;
    // The button that saves, named in a refusal (empty: the wizard's "Avançar").
    QString botao = {};
    // Where the other user saved, in a refusal (empty: "nesta configuração depois que você a abriu").
    QString assunto = {};
    // Captions of the value columns: a refused row names each value that is not empty with its
    // caption (empty: the values one after the other).
    QStringList rotulosLinha = {};
};

// A save refused because another user changed the same rows first; the message names them with
// the values stored now.
class EConflitoConfig : public Exception {
public:
    using Exception::Exception;
};

class TLeiturasConfig {
public:
    explicit TLeiturasConfig(TDMConfig& dm) : m_dm(dm) {}
    TLeiturasConfig(const TLeiturasConfig&) = delete;
    TLeiturasConfig& operator=(const TLeiturasConfig&) = delete;

    // The rows stored now; with `primeiraChave`, only those whose first key column holds it.
    TLinhasConfig Le(const TConjuntoConfig& c, const Value& codigo,
                     const std::optional<Value>& primeiraChave = std::nullopt) const;
    // Records the rows stored now as read by the screen (with `primeiraChave`, only that part is
    // read again). Call it before the screen's own read: a change made between the two is then
    // taken for this user's and never written back over.
    void Guarda(const TConjuntoConfig& c, const Value& codigo,
                const std::optional<Value>& primeiraChave = std::nullopt);
    // Records that the screen holds none of the rows yet (it reads them part by part).
    void Esquece(const TConjuntoConfig& c, const Value& codigo);

    // Inside the caller's unit of work, after TravaConfig: writes the rows of `novas` that differ
    // from what was read (deleting the rows read that `novas` lacks), and only those. A row that
    // another user changed to something else meanwhile raises EConflitoConfig and writes nothing;
    // that row then counts as read with its current values, so the next save writes this user's.
    // Nothing read recorded: `novas` replaces the stored rows.
    void Regrava(const TConjuntoConfig& c, const Value& codigo, const TLinhasConfig& novas);
    // One row, column by column (the configuration header): the columns this user changed take
    // `novos`, the others keep what is stored now; the same column changed by both raises
    // EConflitoConfig. The row's values (without its key) to write.
    std::vector<Value> MesclaColunas(const TConjuntoConfig& c, const Value& codigo, const QString& chave,
                                     const std::vector<Value>& novos);

    // One row a screen read as `lidos` and saves as `novos`, stored now as `atuais` (all in the
    // order of `rotulos`, the fields' captions): the fields this user changed take `novos`, the
    // others keep `atuais`. A field changed by both raises EConflitoConfig naming the stored value
    // (a field of `ocultos` is named without it) and the button that saves (`botao`), after
    // `lidos` takes the stored values of those fields, so that the next save writes this user's.
    // `assunto` says where the other user saved (default: "nesta configuração depois que você a
    // abriu").
    static QStringList MesclaCampos(const QString& nome, const QString& botao, const QStringList& rotulos,
                                    QStringList& lidos, const QStringList& novos, const QStringList& atuais,
                                    const QList<int>& ocultos = {}, const QString& assunto = {});
    // The refusal of a save another user's changes stopped, naming `linhas` (at most ten), ended by
    // `fim` (what the user may do).
    static EConflitoConfig Conflito(const QStringList& linhas, const QString& fim, const QString& assunto);
    // The rows recorded as read by Guarda (nullptr: none recorded); a refusal may take some as
    // read with their stored values.
    TLinhasConfig* Lidas(const TConjuntoConfig& c, const Value& codigo);
    // A save that writes the rows itself: `gravadas` become what was read once the unit commits.
    void GuardaGravadas(const TConjuntoConfig& c, const Value& codigo, TLinhasConfig gravadas);

    // The unit of work that saved ended: what it wrote becomes what was read, or is forgotten.
    void Confirma();
    void Descarta() { m_pendentes.clear(); }

    // The key of a row as the maps hold it.
    static QString Chave(const std::vector<Value>& linha, int nChaves);
    // Locks the configuration's header row for the caller's unit of work: another user's save of
    // the same configuration waits for it. A configuration no longer stored raises the refusal.
    static void TravaConfig(TDMConfig& dm, const Value& codigo, const QString& oQue);
    // Runs `q`, an update that holds rows for the caller's unit of work, again while another save
    // that held them ends with an update conflict (five tries).
    static void ExecutaTravando(TVZQuery& q);

private:
    using Leitura = std::optional<TLinhasConfig>;
    QString id(const TConjuntoConfig& c, const Value& codigo) const;

    TDMConfig& m_dm;
    std::map<QString, Leitura> m_lidas;
    std::map<QString, Leitura> m_pendentes;
};

} // namespace vz
