// What the screens read of a configuration's rows and the saves that write only this user's
// changes: the three-way comparison of what was read, what the screen holds and what is stored.
#include "LeiturasConfig.h"

#include "LoteSQL.h"
#include "UntDMConfig.h"

#include <cmath>
#include <set>

namespace vz {

namespace {

// A value as compared: numbers to four decimals (a price stored as NUMERIC compares equal to the
// double typed), dates as instants, texts without the blanks a CHAR column pads them with.
QString comparavel(const Value& v)
{
    // Null gets its own marker, so a null never compares equal to an empty text or to zero.
    if (v.isNull()) return QStringLiteral("\x01");
    // Scaled and rounded: 12.5 and 12.50001 both give 125000 and compare equal, while 12.5 and
    // 12.5001 give 125000 and 125001 and differ.
    if (v.isNumeric()) return QString::number(std::llround(v.toDouble() * 10000.0));
    // A date and a timestamp holding the same instant give the same milliseconds and compare
    // equal.
    if (v.isDateLike()) return QString::number(v.toMsecs());
    QString s = v.toString();
    while (s.endsWith(QLatin1Char(' '))) s.chop(1);
    return s;
}

using Linha = const std::vector<Value>*;

// Points into `m`, valid while that row stays in the map; nullptr means no row under `k`.
Linha acha(const TLinhasConfig& m, const QString& k)
{
    const auto it = m.find(k);
    return it == m.end() ? nullptr : &it->second;
}

// Two missing rows are equal and one missing row differs from any present one; present rows must
// match in size and in every column as comparavel sees it.
bool iguais(Linha a, Linha b)
{
    if (!a || !b) return !a && !b;
    if (a->size() != b->size()) return false;
    for (std::size_t i = 0; i < a->size(); ++i)
        if (comparavel((*a)[i]) != comparavel((*b)[i])) return false;
    return true;
}

// The form a value takes in a refusal message, trimmed for display.
QString mostra(const Value& v)
{
    if (v.isNull()) return QStringLiteral("(vazio)");
    return v.toString().trimmed();
}

// The shown values of a row (its columns after the key); "(excluído)" for no row.
QString valoresDe(Linha l, int nChaves, const QStringList& rotulos = {})
{
    // Without captions every value column is joined by " / ", and a row holding only key columns
    // shows "(incluído)". With captions, null or blank values are skipped: captions
    // {"Preço","Desc"} on values 10 and null give "Preço: 10".
    if (!l) return QStringLiteral("(excluído)");
    QStringList s;
    for (std::size_t i = std::size_t(nChaves); i < l->size(); ++i) {
        // A column past the captions gets an empty caption from value().
        if (rotulos.isEmpty()) s << mostra((*l)[i]);
        else if (!(*l)[i].isNull() && !(*l)[i].toString().trimmed().isEmpty())
            s << rotulos.value(int(i) - nChaves) + QStringLiteral(": ") + mostra((*l)[i]);
    }
    if (!rotulos.isEmpty()) return s.isEmpty() ? QStringLiteral("(vazio)") : s.join(QStringLiteral(", "));
    return s.isEmpty() ? QStringLiteral("(incluído)") : s.join(QStringLiteral(" / "));
}

// `l` must not be null; callers pass the first present row among stored, typed and read.
QString chaveDe(Linha l, int nChaves)
{
    QStringList s;
    for (int i = 0; i < nChaves; ++i) s << mostra((*l)[std::size_t(i)]);
    return s.join(QStringLiteral(" / "));
}

// Default ending of a refusal when the set names no saving button.
const QString kFimAvancar = QStringLiteral(
    "Para gravar os seus mesmo assim, pressione \"Avançar\" novamente (na Liberação, \"Confirmar\").");

const QString kNestaConfiguracao = QStringLiteral("nesta configuração depois que você a abriu");

// Builds the refusal text with '\r' line breaks and lists at most ten rows: with 13 rows, ten are
// listed followed by "... e mais 3.".
EConflitoConfig conflito(const QStringList& linhas, const QString& fim = kFimAvancar,
                         const QString& assunto = kNestaConfiguracao)
{
    QString t = QStringLiteral("Outro usuário gravou alterações %1, nos mesmos dados que você alterou. "
                               "Nada foi gravado.\r\rValores gravados agora pelo outro usuário:\r")
                    .arg(assunto);
    const int mostradas = std::min<int>(int(linhas.size()), 10);
    for (int i = 0; i < mostradas; ++i) t += linhas[i] + QLatin1Char('\r');
    if (linhas.size() > mostradas) t += QStringLiteral("... e mais %1.\r").arg(linhas.size() - mostradas);
    t += QStringLiteral("\rConfira esses valores. ") + fim;
    return EConflitoConfig(t);
}

// A field's value in a refusal: on one line, a long one (an SQL text) cut with "...".
QString curto(const QString& v)
{
    QString s = v.trimmed();
    s.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (s.size() > 120) s = s.left(117) + QStringLiteral("...");
    return s;
}

} // namespace

EConflitoConfig TLeiturasConfig::Conflito(const QStringList& linhas, const QString& fim,
                                          const QString& assunto)
{
    return conflito(linhas, fim, assunto);
}

// A code never recorded, or recorded without a reading, gives nullptr; the pointer lets a caller
// edit the reading in place.
TLinhasConfig* TLeiturasConfig::Lidas(const TConjuntoConfig& c, const Value& codigo)
{
    const auto it = m_lidas.find(id(c, codigo));
    return it == m_lidas.end() || !it->second ? nullptr : &*it->second;
}

// Held apart until Confirma moves it into the readings; Descarta drops it.
void TLeiturasConfig::GuardaGravadas(const TConjuntoConfig& c, const Value& codigo, TLinhasConfig gravadas)
{
    m_pendentes[id(c, codigo)] = std::move(gravadas);
}

// Key columns in comparable form joined by the 0x1f separator: keys 7 and "AZ " give "70000", the
// separator, then "AZ". The map therefore orders keys as text, not as numbers.
QString TLeiturasConfig::Chave(const std::vector<Value>& linha, int nChaves)
{
    QString k;
    for (int i = 0; i < nChaves; ++i) {
        if (i) k += QChar(u'\x1f');
        k += comparavel(linha[std::size_t(i)]);
    }
    return k;
}

// A table with no configuration column gets one id whatever the code, so all configurations share
// its reading.
QString TLeiturasConfig::id(const TConjuntoConfig& c, const Value& codigo) const
{
    return c.tabela + QChar(u'\x1f') + (c.campoConfig.isEmpty() ? QString() : comparavel(codigo));
}

// Selects the key columns first and then the others, the layout every TLinhasConfig row has. If
// two stored rows give the same key, emplace keeps the first fetched.
TLinhasConfig TLeiturasConfig::Le(const TConjuntoConfig& c, const Value& codigo,
                                  const std::optional<Value>& primeiraChave) const
{
    TVZQuery q;
    q.setDatabase(&m_dm.VZDtConfig);
    q.sql().add(QStringLiteral("SELECT ") + (c.chaves + c.valores).join(QStringLiteral(", ")));
    q.sql().add(QStringLiteral("FROM ") + c.tabela);
    QStringList onde;
    if (!c.campoConfig.isEmpty()) onde << c.campoConfig + QStringLiteral(" = :CODIGO");
    if (primeiraChave) onde << c.chaves.first() + QStringLiteral(" = :CHAVE");
    if (!onde.isEmpty()) q.sql().add(QStringLiteral("WHERE ") + onde.join(QStringLiteral(" AND ")));
    if (!c.campoConfig.isEmpty()) q.paramByName(QStringLiteral("CODIGO")).setValue(codigo);
    if (primeiraChave) q.paramByName(QStringLiteral("CHAVE")).setValue(*primeiraChave);
    q.Open();
    TLinhasConfig linhas;
    const int n = q.fieldCount();
    for (q.first(); !q.eof(); q.next()) {
        std::vector<Value> l;
        l.reserve(std::size_t(n));
        for (int i = 0; i < n; ++i) l.push_back(q.field(i)->value());
        QString k = Chave(l, int(c.chaves.size()));
        linhas.emplace(std::move(k), std::move(l));
    }
    q.close();
    return linhas;
}

// Dropping the pending reading keeps a later Confirma from replacing the reading taken here with
// an older one.
void TLeiturasConfig::Guarda(const TConjuntoConfig& c, const Value& codigo,
                             const std::optional<Value>& primeiraChave)
{
    TLinhasConfig lidas = Le(c, codigo, primeiraChave);
    m_pendentes.erase(id(c, codigo));
    Leitura& atual = m_lidas[id(c, codigo)];
    // A full read, or a part read with nothing recorded yet, replaces the reading outright.
    if (!primeiraChave || !atual) {
        atual = std::move(lidas);
        return;
    }
    // The separator stops key 1 from matching key 10: their forms are "10000" and "100000", and
    // "100000" plus the separator does not start with "10000" plus the separator.
    const QString prefixo = comparavel(*primeiraChave) + QChar(u'\x1f');
    for (auto it = atual->begin(); it != atual->end();)
        it = it->first.startsWith(prefixo) ? atual->erase(it) : std::next(it);
    // The part's old rows were erased just above, so the fresh rows of that part take their place
    // in the reading.
    atual->merge(lidas);
}

// Records an empty reading, not an absent one. A later Regrava then inserts the rows not yet
// stored, refuses a row stored with other values, and leaves alone the stored rows the screen
// lacks.
void TLeiturasConfig::Esquece(const TConjuntoConfig& c, const Value& codigo)
{
    m_pendentes.erase(id(c, codigo));
    m_lidas[id(c, codigo)] = TLinhasConfig();
}

// Only what the committed unit recorded as pending replaces the readings; unrelated readings stay.
void TLeiturasConfig::Confirma()
{
    for (auto& [k, v] : m_pendentes) m_lidas[k] = std::move(v);
    m_pendentes.clear();
}

void TLeiturasConfig::ExecutaTravando(TVZQuery& q)
{
    // Tries 0 to 4 run again at once; a fifth lock conflict, or any other error, is rethrown.
    for (int tentativa = 0;; ++tentativa) {
        try {
            q.ExecSQL();
            return;
        } catch (const Exception& e) {
            if (tentativa >= 4 || ErrorKind(e) != sql::SqlError::Kind::LockConflict) throw;
        }
    }
}

void TLeiturasConfig::TravaConfig(TDMConfig& dm, const Value& codigo, const QString& oQue)
{
    TVZQuery q;
    q.setDatabase(&dm.VZDtConfig);
    // An update that changes nothing but takes the header row's lock until the caller's unit ends.
    q.sql().add(QStringLiteral("UPDATE CONFIG SET CONF_CODIGO = CONF_CODIGO WHERE CONF_CODIGO = :CODIGO"));
    q.paramByName(QStringLiteral("CODIGO")).setValue(codigo);
    // A save of the same configuration that held the row ends with an update conflict once it
    // commits: the row is free then.
    TLeiturasConfig::ExecutaTravando(q);
    // No row updated means the configuration is no longer stored; `oQue` ends the message.
    if (q.rowsAffected() == 0)
        throw Exception(QStringLiteral("A configuração %1 foi excluída por outro usuário. %2")
                            .arg(codigo.toString(), oQue));
}

void TLeiturasConfig::Regrava(const TConjuntoConfig& c, const Value& codigo, const TLinhasConfig& novas)
{
    const int n = int(c.chaves.size());
    const QString i = id(c, codigo);
    // Without a recorded reading the stored rows stand in for it, so every row that differs from
    // `novas` counts as changed by this user only, and `novas` replaces the stored rows.
    const TLinhasConfig atual = Le(c, codigo);
    const auto registro = m_lidas.find(i);
    const bool temLeitura = registro != m_lidas.end() && registro->second.has_value();
    const TLinhasConfig& lidas = temLeitura ? *registro->second : atual;

    // The union of read and new keys: a row read but missing from `novas` is compared as deleted
    // by this user.
    std::set<QString> chaves;
    for (const auto& [k, v] : lidas) chaves.insert(k);
    for (const auto& [k, v] : novas) chaves.insert(k);
    QStringList conflitos;
    std::vector<QString> emConflito, aplicadas;
    std::vector<Linha> apagar, inserir;
    bool mudouOutro = false;
    // For a whole set, the stored keys also count; any difference between read and stored, on any
    // key, refuses the set as a whole.
    if (c.inteiro && temLeitura) {
        for (const auto& [k, v] : atual) chaves.insert(k);
        for (const QString& k : chaves) mudouOutro = mudouOutro || !iguais(acha(lidas, k), acha(atual, k));
    }
    for (const QString& k : chaves) {
        const Linha o = acha(lidas, k), u = acha(novas, k);
        if (mudouOutro) {
            // The whole is refused: every row that differs from what this user saves is named.
            const Linha a = acha(atual, k);
            if (!iguais(a, u)) {
                emConflito.push_back(k);
                conflitos << QStringLiteral("%1 %2: %3 (você informou: %4)")
                                 .arg(c.nome, chaveDe(a ? a : u, n), valoresDe(a, n, c.rotulosLinha),
                                      valoresDe(u, n, c.rotulosLinha));
            }
            continue;
        }
        // Three-way per row. Read price 10, typed 12, stored 10: the stored row is deleted and 12
        // inserted. Stored 12: applied with nothing written. Stored 11: a conflict.
        if (iguais(o, u)) continue; // not changed by this user: what is stored stays
        const Linha a = acha(atual, k);
        if (iguais(a, o) || iguais(a, u)) {
            aplicadas.push_back(k);
            if (iguais(a, u)) continue;
            // A changed row is rewritten as a delete of the stored row followed by an insert of
            // the new one.
            if (a) apagar.push_back(a);
            if (u) inserir.push_back(u);
            continue;
        }
        // The key is shown from the stored row, else the typed one, else the read one, whichever
        // exists.
        emConflito.push_back(k);
        conflitos << QStringLiteral("%1 %2: %3 (você informou: %4)")
                         .arg(c.nome,
                              chaveDe(a   ? a
                                      : u ? u
                                          : o,
                                      n),
                              valoresDe(a, n, c.rotulosLinha), valoresDe(u, n, c.rotulosLinha));
    }
    // Every stored row already equals this user's: nothing is written, and the stored rows become
    // the reading on commit.
    if (mudouOutro && conflitos.isEmpty()) {
        // Another user saved exactly what this one saves.
        m_pendentes[i] = atual;
        return;
    }
    // mudouOutro needs a reading, so `registro` points at one whenever a conflict is raised; the
    // whole set takes every stored row, and otherwise only the conflicting keys take theirs or are
    // dropped.
    if (!conflitos.isEmpty()) {
        // The user has now been shown these rows as stored: the next save writes theirs.
        if (mudouOutro) *registro->second = atual;
        else if (temLeitura)
            for (const QString& k : emConflito) {
                const Linha a = acha(atual, k);
                if (a) (*registro->second)[k] = *a;
                else registro->second->erase(k);
            }
        // Thrown before any delete or insert runs.
        throw conflito(
            conflitos,
            c.botao.isEmpty()
                ? kFimAvancar
                : QStringLiteral("Para gravar os seus mesmo assim, pressione \"%1\" novamente.").arg(c.botao),
            c.assunto.isEmpty() ? kNestaConfiguracao : c.assunto);
    }

    // Deletes run before inserts, so a rewritten row's old version is gone before its new one goes
    // in. Each delete matches the code and every key column.
    if (!apagar.empty()) {
        TVZQuery apaga;
        apaga.setDatabase(&m_dm.VZDtConfig);
        QStringList onde;
        if (!c.campoConfig.isEmpty()) onde << c.campoConfig + QStringLiteral(" = :CODIGO");
        for (int j = 0; j < n; ++j) onde << c.chaves[j] + QStringLiteral(" = :K%1").arg(j);
        apaga.sql().add(QStringLiteral("DELETE FROM ") + c.tabela);
        apaga.sql().add(QStringLiteral("WHERE ") + onde.join(QStringLiteral(" AND ")));
        for (Linha l : apagar) {
            if (!c.campoConfig.isEmpty()) apaga.paramByName(QStringLiteral("CODIGO")).setValue(codigo);
            for (int j = 0; j < n; ++j) apaga.paramByName(QStringLiteral("K%1").arg(j)).setValue((*l)[j]);
            apaga.ExecSQL();
        }
    }
    if (!inserir.empty()) {
        // The columns run as code, keys, values, matching the parameters P0, P1… in order and the
        // layout of each row added below.
        QStringList colunas = c.chaves + c.valores, parametros;
        std::vector<TLoteSQL::Coluna> nomes;
        std::vector<QByteArray> guardados;
        if (!c.campoConfig.isEmpty()) colunas.prepend(c.campoConfig);
        for (int j = 0; j < colunas.size(); ++j) {
            parametros << QStringLiteral(":P%1").arg(j);
            guardados.push_back(QStringLiteral("P%1").arg(j).toLatin1());
        }
        for (const QByteArray& g : guardados) nomes.emplace_back(g.constData());
        TLoteSQL insere(
            m_dm.VZDtConfig,
            {QStringLiteral("INSERT INTO %1 (%2)").arg(c.tabela, colunas.join(QStringLiteral(", "))),
             QStringLiteral("VALUES (%1)").arg(parametros.join(QStringLiteral(", ")))},
            nomes);
        // Each row gets the code first when the table has that column, then its keys and values as
        // Le laid them out.
        for (Linha l : inserir) {
            std::vector<Value> linha;
            if (!c.campoConfig.isEmpty()) linha.push_back(codigo);
            linha.insert(linha.end(), l->begin(), l->end());
            insere.Adiciona(std::move(linha));
        }
        insere.Executa();
    }
    // What this save wrote, as stored, becomes what was read once the unit commits; the rows it
    // left alone keep what the screen read. Without a reading the screen holds what was written.
    if (!temLeitura) {
        m_pendentes[i] = Le(c, codigo);
        return;
    }
    // Only applied keys are reread: a deleted row leaves the reading, and a written row takes its
    // stored form. Rows another user changed keep the screen's old values, so a next save still
    // sees them as untouched by this user.
    TLinhasConfig depois = aplicadas.empty() ? TLinhasConfig() : Le(c, codigo);
    TLinhasConfig proximas = *registro->second;
    for (const QString& k : aplicadas) {
        const auto d = depois.find(k);
        if (d != depois.end()) proximas[k] = d->second;
        else proximas.erase(k);
    }
    m_pendentes[i] = std::move(proximas);
}

// The same three-way rule as Regrava, per field, on exact text with no trimming or rounding; a
// field missing from `lidos` or `atuais` counts as empty.
QStringList TLeiturasConfig::MesclaCampos(const QString& nome, const QString& botao,
                                          const QStringList& rotulos, QStringList& lidos,
                                          const QStringList& novos, const QStringList& atuais,
                                          const QList<int>& ocultos, const QString& assunto)
{
    QStringList resultado, conflitos;
    QList<int> emConflito;
    for (int j = 0; j < novos.size(); ++j) {
        const QString& o = lidos.value(j);
        const QString& u = novos[j];
        const QString& a = atuais.value(j);
        // Read "A", typed "B", stored "C": a conflict. The result keeps "C", and `lidos` takes
        // "C", so a second save with "B" writes "B".
        if (o == u) resultado << a;
        else if (a == o || a == u) resultado << u;
        else {
            resultado << a;
            emConflito << j;
            conflitos
                << (ocultos.contains(j)
                        ? QStringLiteral("%1 \"%2\": alterado pelo outro usuário").arg(nome, rotulos.value(j))
                        : QStringLiteral("%1 \"%2\": %3 (você informou: %4)")
                              .arg(nome, rotulos.value(j), curto(a), curto(u)));
        }
    }
    if (!conflitos.isEmpty()) {
        for (int j : emConflito) lidos[j] = atuais.value(j);
        throw conflito(
            conflitos,
            QStringLiteral("Para gravar os seus mesmo assim, pressione \"%1\" novamente.").arg(botao),
            assunto.isEmpty() ? kNestaConfiguracao : assunto);
    }
    return resultado;
}

std::vector<Value> TLeiturasConfig::MesclaColunas(const TConjuntoConfig& c, const Value& codigo,
                                                  const QString& chave, const std::vector<Value>& novos)
{
    const int n = int(c.chaves.size());
    const QString i = id(c, codigo);
    const TLinhasConfig atual = Le(c, codigo);
    const auto registro = m_lidas.find(i);
    const bool temLeitura = registro != m_lidas.end() && registro->second.has_value();
    const Linha a = acha(atual, chave);
    const Linha o = temLeitura ? acha(*registro->second, chave) : a;
    // A row missing from the store or from the reading (no key recorded) is saved with `novos` as
    // they are.
    if (!a || !o) return novos;
    std::vector<Value> resultado;
    QStringList conflitos;
    std::vector<std::size_t> emConflito;
    for (std::size_t j = 0; j < novos.size(); ++j) {
        // Value columns follow the `n` key columns in each row, while `novos` holds values only.
        const Value& vo = (*o)[std::size_t(n) + j];
        const Value& va = (*a)[std::size_t(n) + j];
        const Value& vu = novos[j];
        const QString co = comparavel(vo), ca = comparavel(va), cu = comparavel(vu);
        if (co == cu) resultado.push_back(va);
        else if (ca == co || ca == cu) resultado.push_back(vu);
        else {
            resultado.push_back(va);
            emConflito.push_back(j);
            conflitos << QStringLiteral("%1 \"%2\": %3 (você informou: %4)")
                             .arg(c.nome, c.rotulos.value(int(j), c.valores[int(j)]), mostra(va), mostra(vu));
        }
    }
    if (!conflitos.isEmpty()) {
        if (temLeitura) {
            // The key exists here because `o` was found in the reading.
            std::vector<Value>& lida = (*registro->second)[chave];
            for (std::size_t j : emConflito) lida[std::size_t(n) + j] = (*a)[std::size_t(n) + j];
        }
        throw conflito(conflitos);
    }
    // The pending reading takes `novos` only in the columns this user changed; the others keep
    // what the screen read.
    if (temLeitura) {
        TLinhasConfig proximas = *registro->second;
        std::vector<Value>& l = proximas[chave];
        for (std::size_t j = 0; j < novos.size(); ++j)
            if (comparavel((*o)[std::size_t(n) + j]) != comparavel(novos[j]))
                l[std::size_t(n) + j] = novos[j];
        m_pendentes[i] = std::move(proximas);
    }
    return resultado;
}

} // namespace vz
