// ERP key counters: the next free key of an ERP table from the counter table CODIGOS.
#include "UntDMConfig.h"

#include "CacheEnvio.h"

#include "platform/sql/Driver.h"
#include "platform/text/DelphiConv.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QThread>

#include <memory>
#include <optional>
#include <utility>

namespace vz {

namespace {

// The counter's row as read under its lock.
struct LinhaContador {
    QString proximo;      // PROXIMO as text
    QString tamanhoTexto; // TAMANHO as text
    int tamanho = 0;      // TAMANHO as a number
    // The key the lock's statement tested in the target table, and whether it is used there.
    QString testada;
    bool testadaEmUso = false;
    // The lock's statement advanced the counter itself (PROXIMO was the value expected): the
    // value it wrote.
    bool avancou = false;
    QString gravado;
};

// The counter's next value after handing out `codigo` (AtualizaProximo).
QString seguinte(const QString& codigo)
{
    return text::floatToStr(text::strToFloat(codigo.trimmed()) + 1);
}

// The counter of (tabela, campo) in `codigos` for the keys of table `alvo`: statements with the
// names bound, kept prepared in the send batch's cache while a batch runs. In a batch the key the
// counter will give next is known from the previous draw (unless another workstation or the ERP
// drew meanwhile): the lock's statement tests it in the target table as well, and the separate
// test runs only when the counter turns out to hold another number. Where the statement answers
// the row's values before the change (Firebird; PostgreSQL through a locking read of the row in the
// same statement), it also advances the counter when it holds the number expected and that key is
// free (the one change of the row in the transaction: a second UPDATE of it costs Firebird a walk
// over all the row's back versions, which grow with every draw of a long-lived connection, and
// PostgreSQL a round trip); whatever it did is checked against the row it answers.
class Contador {
public:
    Contador(TDMConfig::TCacheEnvio* cache, TVZDatabase& db, QString codigos, QString tabela, QString campo,
             QString alvo)
        : m_cache(cache), m_db(db), m_codigos(std::move(codigos)), m_tabela(std::move(tabela)),
          m_campo(std::move(campo)), m_alvo(std::move(alvo))
    {
        if (m_cache) m_esperada = &m_cache->proximasChaves[m_codigos + u'|' + m_tabela + u'|' + m_campo];
    }

    // Takes the counter row's write lock until the ERP transaction ends, so that no other
    // workstation reads PROXIMO before this one has advanced it, and reads the row; nothing when
    // the row is missing. On Firebird and PostgreSQL the lock and the read are one statement
    // (UPDATE ... RETURNING). Firebird reports a row changed by a transaction that committed
    // while this one waited as an update conflict: the statement is tried again (read committed
    // then sees the new row).
    std::optional<LinhaContador> trava()
    {
        const sql::ServerTraits& servidor = m_db.server();
        const bool retorna = servidor.returning;
        const bool testa = retorna && m_esperada && !m_esperada->codigo.isEmpty();
        // PostgreSQL answers only the changed row: there the row as it was comes from a locking
        // read of it in the same statement (nothing else can change it after that lock).
        const bool antes = !servidor.returningOld && servidor.id == sql::DriverId::PG;
        const bool avanca = testa && (servidor.returningOld || antes);
        const QString emUso = QStringLiteral("(SELECT COUNT(*) FROM ") + m_alvo + QStringLiteral(" WHERE ") +
                              m_campo + QStringLiteral(" = ") + texto("CODIGO") + u')';
        QStringList linhas{QStringLiteral("UPDATE ") + m_codigos + QStringLiteral(" SET PROXIMO = PROXIMO"),
                           QStringLiteral("WHERE TABELA = ") + texto("TABELA") +
                               QStringLiteral(" AND CAMPO = ") + texto("CAMPO")};
        if (avanca && antes) {
            const QString chave = QStringLiteral("WHERE TABELA = ") + texto("TABELA") +
                                  QStringLiteral(" AND CAMPO = ") + texto("CAMPO");
            linhas = QStringList{
                QStringLiteral("WITH ANTES AS MATERIALIZED (SELECT PROXIMO FROM ") + m_codigos + u' ' +
                    chave + QStringLiteral(" FOR UPDATE)"),
                QStringLiteral("UPDATE ") + m_codigos +
                    QStringLiteral(" SET PROXIMO = CASE WHEN ANTES.PROXIMO = ") + texto("GRAVADO") +
                    QStringLiteral(" AND ") + emUso + QStringLiteral(" = 0 THEN ") + texto("SEGUINTE") +
                    QStringLiteral(" ELSE ") + m_codigos + QStringLiteral(".PROXIMO END"),
                QStringLiteral("FROM ANTES ") + chave,
                QStringLiteral("RETURNING TABELA, ANTES.PROXIMO AS PROXIMO, TAMANHO, ") + m_codigos +
                    QStringLiteral(".PROXIMO AS GRAVADO, ") + emUso + QStringLiteral(" AS EMUSO")};
        } else if (avanca) {
            linhas[0] = QStringLiteral("UPDATE ") + m_codigos +
                        QStringLiteral(" SET PROXIMO = CASE WHEN PROXIMO = ") + texto("GRAVADO") +
                        QStringLiteral(" AND ") + emUso + QStringLiteral(" = 0 THEN ") + texto("SEGUINTE") +
                        QStringLiteral(" ELSE PROXIMO END");
            linhas << QStringLiteral(
                          "RETURNING TABELA, OLD.PROXIMO AS PROXIMO, TAMANHO, NEW.PROXIMO AS GRAVADO, ") +
                          emUso + QStringLiteral(" AS EMUSO");
        } else if (retorna) {
            linhas << QStringLiteral("RETURNING TABELA, PROXIMO, TAMANHO");
            if (testa) linhas.last() += QStringLiteral(", ") + emUso + QStringLiteral(" AS EMUSO");
        }
        envio::Consulta q(m_cache, m_db, linhas);
        q->paramByName(QStringLiteral("TABELA")).setAsString(m_tabela);
        q->paramByName(QStringLiteral("CAMPO")).setAsString(m_campo);
        if (testa) q->paramByName(QStringLiteral("CODIGO")).setAsString(m_esperada->codigo);
        if (avanca) {
            q->paramByName(QStringLiteral("GRAVADO")).setAsString(m_esperada->gravado);
            q->paramByName(QStringLiteral("SEGUINTE")).setAsString(seguinte(m_esperada->codigo));
        }
        const int limite =
            servidor.watchdogTimeout ? TVZQueryHooks::firebirdTimeoutMs : TVZQueryHooks::otherTimeoutMs;
        q->setCommandTimeout(limite);
        // Waits for the lock count from the first try of the draw, across its new starts.
        if (!m_desde.isValid()) m_desde.start();
        for (;;) {
            try {
                if (!m_db.inTransaction()) m_db.startTransaction();
                if (!retorna) {
                    q->execSql();
                    if (q->rowsAffected() <= 0) return std::nullopt;
                    return le();
                }
                q->open();
                // Firebird answers a row of nulls when nothing was updated.
                if (q->isEmpty() || q->fieldByName(QStringLiteral("TABELA"))->isNull()) return std::nullopt;
                LinhaContador l = linha(*q);
                if (testa) {
                    l.testada = m_esperada->codigo;
                    l.testadaEmUso = q->fieldByName(QStringLiteral("EMUSO"))->asInteger() > 0;
                }
                if (avanca) {
                    l.gravado = q->fieldByName(QStringLiteral("GRAVADO"))->asString();
                    l.avancou = l.gravado != l.proximo;
                }
                return l;
            } catch (const sql::SqlError& e) {
                if (e.kind() != sql::SqlError::Kind::LockConflict || m_desde.elapsed() > limite) throw;
                // PostgreSQL aborts the transaction on an error: the draw's unit of work is rolled
                // back and starts again (ProximoERP). Firebird keeps it: the statement is tried again.
                if (servidor.errorAbortsTransaction) {
                    m_recomeca = true;
                    throw;
                }
                pausa();
            }
        }
    }

    // True once after trava gave up a lock conflict whose unit of work must start again.
    bool recomeca() { return std::exchange(m_recomeca, false); }

    static void pausa() { QThread::msleep(5 + QRandomGenerator::global()->bounded(20)); }

    void cria(int tamanho)
    {
        envio::Consulta q(m_cache, m_db,
                          {QStringLiteral("INSERT INTO ") + m_codigos +
                               QStringLiteral(" (TABELA,CAMPO,PROXIMO,TAMANHO) VALUES ("),
                           QStringLiteral(":TABELA,"), QStringLiteral(":CAMPO,"), QStringLiteral("'1',"),
                           QStringLiteral(":TAMANHO)")});
        q->paramByName(QStringLiteral("TABELA")).setAsString(m_tabela);
        q->paramByName(QStringLiteral("CAMPO")).setAsString(m_campo);
        q->paramByName(QStringLiteral("TAMANHO")).setAsInteger(tamanho);
        q->ExecSQL();
    }

    // PegaProximoLivre: the counter's number, past the numbers already used in the target table;
    // the counter ends one past the number handed out. `lida` is the row as the lock read it.
    QString pegaProximoLivre(std::optional<LinhaContador> lida)
    {
        for (;;) {
            const LinhaContador l = lida ? *lida : le();
            lida.reset();
            QString codigo = l.proximo;
            const int tamanho = text::strToInt(l.tamanhoTexto.trimmed());
            while (codigo.size() < tamanho) codigo.prepend(u'0');
            const bool testada = !l.testada.isEmpty() && l.testada == codigo;
            QString proximo;
            bool emUso = false;
            if (l.avancou && testada && l.gravado == seguinte(codigo)) {
                // The lock's statement did what the steps below do: the counter is past the key.
                proximo = l.gravado;
                emUso = l.testadaEmUso; // used by now: the next number, as below
            } else {
                emUso = testada ? l.testadaEmUso : codigoEmUso(codigo);
                proximo = atualizaProximo(codigo);
            }
            if (!emUso) {
                if (m_esperada) {
                    m_esperada->gravado = proximo;
                    while (proximo.size() < tamanho) proximo.prepend(u'0');
                    m_esperada->codigo = proximo;
                }
                return text::floatToStr(text::strToFloat(codigo));
            }
        }
    }

private:
    QString texto(const char* nome) const { return TDMConfig::ParametroTexto(m_db, QLatin1String(nome)); }

    static LinhaContador linha(TVZQuery& q)
    {
        LinhaContador l;
        l.proximo = q.fieldByName(QStringLiteral("PROXIMO"))->asString();
        data::Field* tamanho = q.fieldByName(QStringLiteral("TAMANHO"));
        l.tamanhoTexto = tamanho->asString();
        l.tamanho = tamanho->asInteger();
        return l;
    }

    // The counter's row (already locked by this transaction).
    LinhaContador le()
    {
        envio::Consulta q(m_cache, m_db,
                          {QStringLiteral("SELECT PROXIMO,TAMANHO,CAMPO "),
                           QStringLiteral("FROM ") + m_codigos,
                           QStringLiteral("WHERE TABELA = ") + texto("TABELA"),
                           QStringLiteral("AND CAMPO = ") + texto("CAMPO")});
        q->paramByName(QStringLiteral("TABELA")).setAsString(m_tabela);
        q->paramByName(QStringLiteral("CAMPO")).setAsString(m_campo);
        q->Open();
        if (q->isEmpty())
            throw EDatabaseError(
                QStringLiteral("Contador %1.%2 não encontrado em %3.").arg(m_tabela, m_campo, m_codigos));
        return linha(*q);
    }

    // CodigoEmUso: the target table already has a row with this key.
    bool codigoEmUso(const QString& codigo)
    {
        envio::Consulta q(m_cache, m_db,
                          {QStringLiteral("SELECT ") + m_campo + QStringLiteral(" FROM ") + m_alvo +
                           QStringLiteral(" WHERE ") + m_campo + QStringLiteral(" = ") + texto("CODIGO")});
        q->paramByName(QStringLiteral("CODIGO")).setAsString(codigo);
        q->Open();
        return !q->isEmpty();
    }

    // AtualizaProximo: the counter := the code plus one (returned as written).
    QString atualizaProximo(const QString& codigo)
    {
        const QString novo = seguinte(codigo);
        envio::Consulta q(m_cache, m_db,
                          {QStringLiteral("UPDATE ") + m_codigos, QStringLiteral("SET PROXIMO = :PROXIMO"),
                           QStringLiteral("WHERE TABELA = ") + texto("TABELA"),
                           QStringLiteral("AND CAMPO = ") + texto("CAMPO")});
        q->paramByName(QStringLiteral("PROXIMO")).setAsString(novo);
        q->paramByName(QStringLiteral("TABELA")).setAsString(m_tabela);
        q->paramByName(QStringLiteral("CAMPO")).setAsString(m_campo);
        q->ExecSQL();
        return novo;
    }

    TDMConfig::TCacheEnvio* m_cache;
    TVZDatabase& m_db;
    QString m_codigos;
    QString m_tabela;
    QString m_campo;
    QString m_alvo;
    TDMConfig::TCacheEnvio::ChaveEsperada* m_esperada = nullptr; // after the batch's last draw
    QElapsedTimer m_desde;
    bool m_recomeca = false;
};

// One draw of the counter as one unit of work on `transacao`.
QString sorteia(TVZTransaction& transacao, Contador& contador, int pTamanho)
{
    // A failed draw releases the counter's lock: nothing of it may reach a later commit.
    TVZTransactionGuard unidade(transacao);
    {
        int tamanho = pTamanho;
        std::optional<LinhaContador> linha = contador.trava();
        if (!linha) {
            try {
                // Undone alone when it fails, so that the unit goes on to read the other's row.
                PassoIsolado(*transacao.connection(), [&] { contador.cria(pTamanho); });
            } catch (const Exception&) {
                // Another workstation created the counter meanwhile: use its row.
                linha = contador.trava();
                if (!linha) throw;
            }
        }
        if (linha) tamanho = linha->tamanho;
        QString codigo = contador.pegaProximoLivre(linha);
        while (codigo.size() < tamanho) codigo.prepend(u'0');
        unidade.Commit();
        return codigo;
    }
}

} // namespace

QString TDMConfig::ProximoERP(const QString& pTabela, const QString& pCampo, int pTamanho)
{
    const QString tabela = NomeSQL(pTabela);
    const QString campo = NomeSQL(pCampo, QStringLiteral("coluna"));
    const QString codigos = DBLocal(QStringLiteral("CODIGOS"));
    const QString alvo = DBLocal(tabela);
    Contador contador(FCacheEnvio, VZDtERP, codigos, tabela, campo, alvo);

    for (;;) {
        try {
            return sorteia(VZTransactionERP, contador, pTamanho);
        } catch (const sql::SqlError&) {
            if (!contador.recomeca()) throw;
            Contador::pausa();
        }
    }
}

} // namespace vz
