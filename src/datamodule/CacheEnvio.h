#pragma once
// The send batch's cache, shared by the data module's sources (not part of its interface): the
// values read once per batch and the statements kept prepared from one order to the next.
#include "UntDMConfig.h"

#include "platform/sql/Driver.h"

#include <QDate>
#include <QElapsedTimer>
#include <QHash>
#include <QPair>
#include <QRandomGenerator>
#include <QStringList>
#include <QThread>

#include <map>
#include <memory>
#include <optional>

namespace vz {

struct TDMConfig::TCacheEnvio {
    struct ComissaoCliente { // a CLI_COM row of a further representative
        QString codRep;
        double com1 = 0.0;
        double com2 = 0.0;
    };
    QHash<QString, std::optional<QString>> parametros;       // company parameters (nullopt: missing)
    QHash<QString, QString> textos;                          // item types, collections, PGTO, message codes
    QHash<QString, double> numeros;                          // IPI, commission rates
    QHash<QString, int> prazos;                              // average terms
    QHash<QString, QPair<double, double>> regioes;           // order rates by price table and client rates
    QHash<QString, QStringList> listas;                      // the ERP's companies
    QHash<QString, QList<ComissaoCliente>> comissoesCliente; // CLI_COM rows by client and representative
    struct ChaveEsperada {                                   // a key counter after this batch's last draw
        QString gravado;                                     // PROXIMO as written
        QString codigo;                                      // the key it gives, padded
    };
    QHash<QString, ChaveEsperada> proximasChaves;
    struct LeituraCliente {                    // the order's ERP client read, as built
        QString sql;                           // its text
        QList<QPair<QString, QDate>> datas;    // its date parameters
        QList<QPair<QString, QString>> textos; // its text parameters (client codes)
        bool regras = false;                   // it carries the financial rules' columns
        qint64 desde = 0;                      // the day it was built on: from (ms since the epoch)
        qint64 ate = 0;                        // up to (excluded)
    };
    QHash<QString, LeituraCliente> leiturasCliente; // by its shape
    struct PedidosCliente {                         // a client's ERP orders as the credit rule sums them
        QString codCli;                             // the ERP client they were read for
        double valor = 0.0;                         // read once, then carried as the batch commits
    };
    QHash<QString, PedidosCliente> pedidosCliente;          // by company and client (CNPJ digits or code)
    std::map<QString, std::unique_ptr<TVZQuery>> consultas; // prepared statements by connection and text
    struct ClientesDaTabela {                               // ERP clients by CNPJ digits, of one table
        QHash<QString, QList<TDMConfig::TClienteERPCNPJ>> porDigitos;
        bool lote = false; // the batch's CNPJs were read
    };
    QStringList cnpjsDoLote;                      // digits of the batch's clients' CNPJs
    QHash<QString, ClientesDaTabela> clientesERP; // by ERP table
};

namespace envio {

// INSERT INTO `tabela` with a named parameter per column (":COLUNA").
inline QString insertCom(const QString& tabela, const QStringList& colunas)
{
    QStringList marcas;
    for (const QString& c : colunas) marcas << QLatin1Char(':') + c;
    return TDMConfig::MontaString({QStringLiteral("INSERT INTO ") + tabela + QStringLiteral(" ("),
                                   colunas.join(QStringLiteral(", ")), QStringLiteral(") VALUES ("),
                                   marcas.join(QStringLiteral(", ")), QStringLiteral(")")});
}

// CNPJ digits as the ERP lookups compare them: no ".", "-", "/" nor blanks.
inline QString digitosCNPJ(QString cnpj)
{
    cnpj.remove(u'.');
    cnpj.remove(u'-');
    cnpj.remove(u'/');
    cnpj.remove(u' ');
    return cnpj;
}

// A query on `db` with the given lines.
template <class Linhas>
std::unique_ptr<TVZQuery> novaConsulta(TVZDatabase& db, const Linhas& linhas)
{
    auto q = std::make_unique<TVZQuery>();
    q->setDatabase(&db);
    for (const QString& l : linhas) q->sql().add(l);
    return q;
}
inline std::unique_ptr<TVZQuery> novaConsulta(TVZDatabase& db, std::initializer_list<QString> linhas)
{
    return novaConsulta<std::initializer_list<QString>>(db, linhas);
}

// A statement: kept prepared in the batch's cache while a batch runs (the same text on the same
// connection reuses it, with new parameter values), else a query of its own. Closed when it goes
// out of scope. The same text must not be open twice at once.
class Consulta {
public:
    Consulta(TDMConfig::TCacheEnvio* cache, TVZDatabase& db, std::initializer_list<QString> linhas)
    {
        inicia(cache, db, linhas);
    }
    Consulta(TDMConfig::TCacheEnvio* cache, TVZDatabase& db, const QStringList& linhas)
    {
        inicia(cache, db, linhas);
    }
    ~Consulta()
    {
        try {
            if (m_q->active()) m_q->close();
        } catch (...) {
        }
    }
    Consulta(const Consulta&) = delete;
    Consulta& operator=(const Consulta&) = delete;
    TVZQuery* operator->() const { return m_q; }
    TVZQuery& operator*() const { return *m_q; }

private:
    template <class Linhas>
    void inicia(TDMConfig::TCacheEnvio* cache, TVZDatabase& db, const Linhas& linhas)
    {
        if (cache) {
            qsizetype tamanho = db.name().size();
            for (const QString& l : linhas) tamanho += 1 + l.size();
            QString chave;
            chave.reserve(tamanho);
            chave += db.name();
            for (const QString& l : linhas) {
                chave += u'\n';
                chave += l;
            }
            std::unique_ptr<TVZQuery>& slot = cache->consultas[chave];
            if (!slot) slot = novaConsulta(db, linhas);
            m_q = slot.get();
            if (m_q->active()) m_q->close();
        } else {
            m_local = novaConsulta(db, linhas);
            m_q = m_local.get();
        }
    }

    std::unique_ptr<TVZQuery> m_local;
    TVZQuery* m_q = nullptr;
};

// Runs `q`, a write that may meet another workstation's lock, as the unit of work `unidade`
// opens on `transacao`: on a lock conflict (on Firebird the other workstation committed the row
// while this one waited for it) the unit starts again in a fresh transaction, which sees what
// the other one committed, for as long as a statement may wait; any other error goes on at once.
inline void executaEsperando(std::optional<TVZTransactionGuard>& unidade, TVZTransaction& transacao,
                             TVZQuery& q)
{
    QElapsedTimer desde;
    desde.start();
    for (;;) {
        unidade.emplace(transacao);
        try {
            q.ExecSQL();
            return;
        } catch (const sql::SqlError& e) {
            unidade.reset();
            if (e.kind() != sql::SqlError::Kind::LockConflict ||
                desde.elapsed() > TVZQueryHooks::firebirdTimeoutMs)
                throw;
        } catch (...) {
            unidade.reset();
            throw;
        }
        QThread::msleep(5 + QRandomGenerator::global()->bounded(20));
    }
}

// The reservation of an order (or of whatever stands for it): `trava`, an UPDATE that changes
// nothing, holds its rows in the unit of work `unidade` opens on `transacao` until that unit ends;
// another workstation holding them is waited for (executaEsperando). False, with the unit ended,
// when there was nothing to hold. Whoever reserves asks again, under the reservation, whether
// the work is still to be done: the send batch and the text import reserve through here.
inline bool reserva(std::optional<TVZTransactionGuard>& unidade, TVZTransaction& transacao, TVZQuery& trava)
{
    executaEsperando(unidade, transacao, trava);
    if (trava.rowsAffected() > 0) return true;
    unidade.reset();
    return false;
}

// A value looked up once per batch (every time without a batch).
template <class T, class F>
T lembra(QHash<QString, T>* memo, const QString& chave, F busca)
{
    if (!memo) return busca();
    const auto it = memo->constFind(chave);
    if (it != memo->constEnd()) return *it;
    T v = busca();
    memo->insert(chave, v);
    return v;
}

} // namespace envio

} // namespace vz
