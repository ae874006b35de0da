#pragma once
// The release of clients and contacts, without widgets: the ERP clients of the configuration's
// representatives inserted into or rewritten in the configuration database's CLIENTE, new ones
// with their contacts. TDMConfig forwards its release operations here; the statements only the
// release reads are its own.
#include "DMServices.h"
#include "dbaccess/VZQuery.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace vz {

class TDMConfig;

class TLiberacaoClientes {
public:
    // The module gives the connections, the configuration being edited (VZQCadConfig), its
    // representatives and the ERP table names.
    explicit TLiberacaoClientes(TDMConfig& dm);
    TLiberacaoClientes(const TLiberacaoClientes&) = delete;
    TLiberacaoClientes& operator=(const TLiberacaoClientes&) = delete;

    // The write of the release (TDMConfig::GravaCfgClientes).
    bool GravaCfgClientes(bool pbRecarrega, IProgressSink* poProgresso, bool bPrazoMedio);
    // The reads (the TDMConfig operations of the same names); SelectVZClientes gives the number of
    // rows read.
    int SelectVZClientes();
    bool SelectVZCfgClientes(const QString& pCodRep, const QString& pCNPJ, QString& psStatus);
    void SelectVZContatos(bool pPrimeira, const QString& pCodcli);
    // The statement of the clients' read, as it is opened (benchmarks replay it).
    QStringList SQLClientes();

    static int CalculaPrzMedioCliente(const QString& sCondicao);
    static QString StatusCliente(const QString& pAtivo, const QString& pBloqueio);

    // ERP clients whose contacts one read asks for.
    static constexpr int kContatosPorLeitura = 128;
    // A named ERP contact as the release writes it.
    struct ContatoERP {
        Value nome, fone, email, nasc, tipo, texto, obs;
    };

private:
    // The named contacts of the ERP clients `codigos` (at most kContatosPorLeitura), by client code
    // without trailing blanks, each client's in the order the ERP returns them.
    QHash<QString, QList<ContatoERP>> LeContatos(const QStringList& codigos);

    // The configuration's representative codes quoted (quotes doubled), ", "-separated; 'zz' when none.
    QString ListaRepresConfig();

    TDMConfig& m_dm;
    TVZQuery VZQClientes;
    TVZQuery VZQCfgClientes;
    TVZQuery VZQContatos;
    TVZQuery m_contatosLote;
};

} // namespace vz
