// The error of a refused release row: which row, which column and why.
#include "LiberacaoComum.h"

#include "dbaccess/SqlLog.h"

#include <QHash>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace vz::liberacao {

namespace {

// Strips only trailing spaces and keeps leading ones, so a length matches what a CHAR or VARCHAR
// column keeps; "AB  " becomes "AB".
QString semBrancosFinais(QString t)
{
    while (t.endsWith(u' ')) t.chop(1);
    return t;
}

// True when the text parses as a number as written or with commas turned into points: " 1,5 "
// fails the first parse and passes the second, while "abc" fails both.
bool numero(const QString& t)
{
    bool ok = false;
    t.trimmed().toDouble(&ok);
    if (!ok) QString(t.trimmed()).replace(u',', u'.').toDouble(&ok);
    return ok;
}

// Why the database refused row `r` of `ins`: the column (or key columns) at fault and the reason,
// found from the row's values and the table's columns; empty when the values explain nothing.
QString colunaRecusada(TDMConfig& dm, TVZQuery& ins, const Escrita& def, int r)
{
    struct Def {
        int tipo = 0;
        int largura = 0;
        bool obrigatoria = false;
    };
    // Type, width and whether nulls are refused, for each column of def.tabela, read from the
    // database's system tables; the width is the character length when there is one, otherwise the
    // byte length.
    QHash<QString, Def> defs;
    TVZQuery q;
    q.setDatabase(&dm.VZDtConfig);
    q.sql().add(QStringLiteral("SELECT TRIM(RF.RDB$FIELD_NAME) AS COLUNA, F.RDB$FIELD_TYPE AS TIPO,"));
    q.sql().add(QStringLiteral("COALESCE(F.RDB$CHARACTER_LENGTH, F.RDB$FIELD_LENGTH) AS LARGURA,"));
    q.sql().add(QStringLiteral("COALESCE(RF.RDB$NULL_FLAG, F.RDB$NULL_FLAG, 0) AS OBRIGATORIA"));
    q.sql().add(QStringLiteral("FROM RDB$RELATION_FIELDS RF"));
    q.sql().add(QStringLiteral("JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE"));
    q.sql().add(QStringLiteral("WHERE RF.RDB$RELATION_NAME = :TABELA"));
    q.paramByName(QStringLiteral("TABELA")).setAsString(QLatin1String(def.tabela));
    q.Open();
    for (q.first(); !q.eof(); q.next())
        defs.insert(q.fieldByName(QStringLiteral("COLUNA"))->asString(),
                    Def{int(q.fieldByName(QStringLiteral("TIPO"))->asInteger()),
                        int(q.fieldByName(QStringLiteral("LARGURA"))->asInteger()),
                        q.fieldByName(QStringLiteral("OBRIGATORIA"))->asInteger() != 0});
    q.close();

    const auto valor = [&](const char* parametro, int linha) {
        return ins.paramByName(QLatin1String(parametro)).valueAt(linha);
    };
    // Columns are checked in def.colunas order and the first one that explains the refusal is
    // returned; a column the table does not list is skipped.
    for (const Coluna& c : def.colunas) {
        const auto d = defs.constFind(QLatin1String(c.coluna));
        if (d == defs.cend()) continue;
        const Value v = valor(c.parametro, r);
        const QString coluna = QStringLiteral("Coluna: ") + QLatin1String(c.coluna);
        const bool texto = d->tipo == 14 || d->tipo == 37; // CHAR, VARCHAR
        const bool numerica = d->tipo == 7 || d->tipo == 8 || d->tipo == 16 || d->tipo == 10 || d->tipo == 27;
        if (v.isNull()) {
            if (d->obrigatoria) return coluna + QStringLiteral(" (não aceita valor vazio)");
            continue;
        }
        if (texto && v.type() == ValueType::String) {
            // Trailing blanks do not count toward the width, so "ABC   " fits a column of width 3.
            const int tamanho = int(semBrancosFinais(v.toString()).size());
            if (tamanho > d->largura)
                return coluna + QStringLiteral(" (comporta %1 caracteres; o valor \"%2\" tem %3)")
                                    .arg(d->largura)
                                    .arg(v.toString())
                                    .arg(tamanho);
        }
        // A string in a numeric column must parse; an empty or all-blank one gets its own message.
        if (numerica && v.type() == ValueType::String && !numero(v.toString())) {
            if (v.toString().trimmed().isEmpty())
                return coluna + QStringLiteral(" (vazia no ERP; a coluna pede um número)");
            return coluna + QStringLiteral(" (a coluna pede um número; o valor é \"%1\")").arg(v.toString());
        }
    }
    // The same key as an earlier row of the array.
    const auto chave = [&](int linha) {
        QStringList k;
        for (const QString& p : def.chave)
            k << semBrancosFinais(ins.paramByName(p).valueAt(linha).toString());
        return k;
    };
    // When no column explains the refusal, row r's key values (trailing blanks dropped) are
    // compared with each earlier row. The first match reports the key's column names, found by
    // mapping each key parameter through def.colunas. An empty def.chave skips this check.
    const QStringList propria = chave(r);
    for (int i = 0; i < r && !def.chave.isEmpty(); ++i)
        if (chave(i) == propria) {
            QStringList nomes;
            for (const QString& p : def.chave)
                for (const Coluna& c : def.colunas)
                    if (p == QLatin1String(c.parametro)) nomes << QLatin1String(c.coluna);
            return QStringLiteral("Colunas: ") + nomes.join(QStringLiteral(", ")) +
                   QStringLiteral(" (a mesma chave vem mais de uma vez do ERP)");
        }
    return {};
}

} // namespace

void Progresso::espera(const std::function<void()>& trabalho) const
{
    if (!p) {
        trabalho();
        return;
    }
    // A failed statement's log entry names the screen, as it would have on this thread.
    const QString forma = dbaccess::SqlLog::activeFormName();
    // pronto, guarded by m, tells the waiting loop that the work ended; erro carries the work's
    // exception across threads and is read only after join.
    std::mutex m;
    std::condition_variable feito;
    bool pronto = false;
    std::exception_ptr erro;
    std::thread t([&] {
        {
            // The screen name is set for the worker thread only while the work runs, and that
            // scope closes before pronto is set.
            const dbaccess::SqlLog::TFormaAtivaDaThread daTela(forma);
            try {
                trabalho();
            } catch (...) {
                erro = std::current_exception();
            }
        }
        const std::lock_guard<std::mutex> trava(m);
        pronto = true;
        feito.notify_one();
    });
    {
        std::unique_lock<std::mutex> trava(m);
        // Pulses at least once, then about every 100 ms until pronto is set. The lock is released
        // around Pulse so the worker can set pronto meanwhile, and wait_for's predicate catches a
        // notify that came before the wait.
        do {
            trava.unlock();
            try {
                p->Pulse();
            } catch (...) {
                // A bar that cannot be drawn does not stop the work.
            }
            trava.lock();
        } while (!feito.wait_for(trava, std::chrono::milliseconds(100), [&] { return pronto; }));
    }
    // After the join, the maximum and position stored in this Progresso are sent to the sink
    // again, and any exception from the work is rethrown on this thread.
    t.join();
    maximo(m_maximo);
    posicao(m_posicao);
    if (erro) std::rethrow_exception(erro);
}

// When a row is refused, the error names the operation, the row and the column at fault.
void executa(TDMConfig& dm, TVZQuery& q, int n, const Escrita& def, const QStringList& antes)
{
    try {
        q.ExecSQL(n);
    } catch (const EDatabaseError& e) {
        // failedArrayRow is negative when the error is not tied to one row, and the original
        // exception then propagates unchanged.
        const int r = q.failedArrayRow();
        if (r < 0) throw;
        // The lines are the operation, the caller's context, one line per rotulo with row r's
        // values joined by " - " (kItens gives "Produto: X", "Cor: Y", "Tamanho: Z"), and then the
        // column at fault when one is found.
        QStringList linhas{QString::fromUtf8(def.operacao)};
        linhas << antes;
        for (const Rotulo& rotulo : def.rotulos) {
            QStringList valores;
            for (const char* p : rotulo.parametros)
                valores << q.paramByName(QLatin1String(p)).valueAt(r).toString();
            linhas << QString::fromUtf8(rotulo.legenda) + valores.join(QStringLiteral(" - "));
        }
        QString coluna;
        try {
            coluna = colunaRecusada(dm, q, def, r);
        } catch (const EDatabaseError&) {
            // The database's own text still goes on.
        }
        if (!coluna.isEmpty()) linhas << coluna;
        throw EDatabaseError(linhas.join(u'\n') + QStringLiteral("\n\n") + e.message());
    }
}

} // namespace vz::liberacao
