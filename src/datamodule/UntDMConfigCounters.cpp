// ERP key counters: the next free key of an ERP table from the counter table CODIGOS.
#include "UntDMConfig.h"

#include "platform/sql/Driver.h"
#include "platform/text/DelphiConv.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QThread>

#include <memory>

namespace vz {

namespace {

// The counter of (tabela, campo) in `codigos`: statements with the names bound.
class Contador {
public:
    Contador(TVZDatabase& db, QString codigos, QString tabela, QString campo)
        : m_db(db), m_codigos(std::move(codigos)), m_tabela(std::move(tabela)), m_campo(std::move(campo))
    {
    }

    // Takes the counter row's write lock until the ERP transaction ends, so that no other
    // workstation reads PROXIMO before this one has advanced it. False when the row is missing.
    // Firebird reports a row changed by a transaction that committed while this one waited as an
    // update conflict: the statement is tried again (read committed then sees the new row).
    bool trava()
    {
        TVZQuery q;
        q.setDatabase(&m_db);
        q.sql().add(QStringLiteral("UPDATE ") + m_codigos + QStringLiteral(" SET PROXIMO = PROXIMO"));
        q.sql().add(QStringLiteral("WHERE TABELA = ") + texto("TABELA") + QStringLiteral(" AND CAMPO = ") + texto("CAMPO"));
        q.paramByName(QStringLiteral("TABELA")).setAsString(m_tabela);
        q.paramByName(QStringLiteral("CAMPO")).setAsString(m_campo);
        const bool fb = m_db.DriverID() == QLatin1String("FB");
        const int limite = fb ? TVZQueryHooks::firebirdTimeoutMs : TVZQueryHooks::otherTimeoutMs;
        q.setCommandTimeout(limite);
        QElapsedTimer desde;
        desde.start();
        for (;;) {
            try {
                if (!m_db.inTransaction()) m_db.startTransaction();
                q.execSql();
                return q.rowsAffected() > 0;
            } catch (const sql::SqlError& e) {
                if (e.kind() != sql::SqlError::Kind::LockConflict || desde.elapsed() > limite) throw;
                // PostgreSQL aborts the transaction on an error; Firebird keeps it.
                if (!fb) m_db.rollbackRetaining();
                QThread::msleep(5 + QRandomGenerator::global()->bounded(20));
            }
        }
    }

    // TABELA, CAMPO, TAMANHO of the counter; false when there is no row.
    bool le(int& tamanho)
    {
        const auto q = consulta(QStringLiteral("SELECT TABELA, CAMPO, TAMANHO FROM ") + m_codigos,
                                  QStringLiteral("WHERE TABELA = ") + texto("TABELA") + QStringLiteral(" AND CAMPO = ")
                                    + texto("CAMPO"));
        if (q->isEmpty()) return false;
        tamanho = q->fieldByName(QStringLiteral("TAMANHO"))->asInteger();
        return true;
    }

    void cria(int tamanho)
    {
        TVZQuery q;
        q.setDatabase(&m_db);
        q.sql().add(QStringLiteral("INSERT INTO ") + m_codigos + QStringLiteral(" (TABELA,CAMPO,PROXIMO,TAMANHO) VALUES ("));
        q.sql().add(QStringLiteral(":TABELA,"));
        q.sql().add(QStringLiteral(":CAMPO,"));
        q.sql().add(QStringLiteral("'1',"));
        q.sql().add(QStringLiteral(":TAMANHO)"));
        q.paramByName(QStringLiteral("TABELA")).setAsString(m_tabela);
        q.paramByName(QStringLiteral("CAMPO")).setAsString(m_campo);
        q.paramByName(QStringLiteral("TAMANHO")).setAsInteger(tamanho);
        q.ExecSQL();
    }

    // PegaProximoLivre: the counter's number, past the numbers already used in the target table;
    // the counter ends one past the number handed out.
    QString pegaProximoLivre(const QString& alvo)
    {
        for (;;) {
            const auto q = consulta(QStringLiteral("SELECT PROXIMO,TAMANHO,CAMPO "),
                                    QStringLiteral("FROM ") + m_codigos,
                                    QStringLiteral("WHERE TABELA = ") + texto("TABELA"),
                                    QStringLiteral("AND CAMPO = ") + texto("CAMPO"));
            QString codigo = q->fieldByName(QStringLiteral("PROXIMO"))->asString();
            const int tamanho = text::strToInt(q->fieldByName(QStringLiteral("TAMANHO"))->asString().trimmed());
            while (codigo.size() < tamanho) codigo.prepend(u'0');
            const bool emUso = codigoEmUso(alvo, codigo);
            atualizaProximo(codigo);
            if (!emUso) return text::floatToStr(text::strToFloat(codigo));
        }
    }

private:
    QString texto(const char* nome) const { return TDMConfig::ParametroTexto(m_db, QLatin1String(nome)); }

    std::unique_ptr<TVZQuery> consulta(const QString& l1, const QString& l2, const QString& l3 = {},
                                       const QString& l4 = {})
    {
        auto q = std::make_unique<TVZQuery>();
        q->setDatabase(&m_db);
        for (const QString& l : {l1, l2, l3, l4})
            if (!l.isEmpty()) q->sql().add(l);
        q->paramByName(QStringLiteral("TABELA")).setAsString(m_tabela);
        q->paramByName(QStringLiteral("CAMPO")).setAsString(m_campo);
        q->Open();
        return q;
    }

    // CodigoEmUso: the target table already has a row with this key.
    bool codigoEmUso(const QString& alvo, const QString& codigo)
    {
        TVZQuery q;
        q.setDatabase(&m_db);
        q.sql().add(QStringLiteral("SELECT ") + m_campo + QStringLiteral(" FROM ") + alvo + QStringLiteral(" WHERE ")
                    + m_campo + QStringLiteral(" = ") + texto("CODIGO"));
        q.paramByName(QStringLiteral("CODIGO")).setAsString(codigo);
        q.Open();
        return !q.isEmpty();
    }

    // AtualizaProximo: the counter := the code plus one.
    void atualizaProximo(const QString& codigo)
    {
        const QString novo = text::floatToStr(text::strToFloat(codigo.trimmed()) + 1);
        TVZQuery q;
        q.setDatabase(&m_db);
        q.sql().add(QStringLiteral("UPDATE ") + m_codigos);
        q.sql().add(QStringLiteral("SET PROXIMO = :PROXIMO"));
        q.sql().add(QStringLiteral("WHERE TABELA = ") + texto("TABELA"));
        q.sql().add(QStringLiteral("AND CAMPO = ") + texto("CAMPO"));
        q.paramByName(QStringLiteral("PROXIMO")).setAsString(novo);
        q.paramByName(QStringLiteral("TABELA")).setAsString(m_tabela);
        q.paramByName(QStringLiteral("CAMPO")).setAsString(m_campo);
        q.ExecSQL();
    }

    TVZDatabase& m_db;
    QString m_codigos;
    QString m_tabela;
    QString m_campo;
};

} // namespace

QString TDMConfig::ProximoERP(const QString& pTabela, const QString& pCampo, int pTamanho)
{
    const QString tabela = NomeSQL(pTabela);
    const QString campo = NomeSQL(pCampo, QStringLiteral("coluna"));
    const QString codigos = DBLocal(QStringLiteral("CODIGOS"));
    const QString alvo = DBLocal(tabela);
    Contador contador(VZDtERP, codigos, tabela, campo);

    try {
        int tamanho = pTamanho;
        if (!contador.trava() || !contador.le(tamanho)) {
            try {
                contador.cria(pTamanho);
            } catch (const Exception&) {
                // Another workstation created the counter meanwhile: use its row.
                if (!contador.trava() || !contador.le(tamanho)) throw;
            }
        }
        QString codigo = contador.pegaProximoLivre(alvo);
        while (codigo.size() < tamanho) codigo.prepend(u'0');
        VZTransactionERP.CommitRetaining();
        return codigo;
    } catch (...) {
        // Release the counter's lock: nothing of a failed draw may reach a later commit.
        try {
            VZTransactionERP.RollbackRetaining();
        } catch (...) {
        }
        throw;
    }
}

} // namespace vz
