#pragma once
// The two maintenance actions of the wizard's configuration list, without widgets: the clients and
// contacts of a configuration's representatives, and its prices and product descriptions, brought
// from the ERP straight into the configuration database, each as one unit of work.
#include "UntDMConfig.h"

#include <QString>
#include <QStringList>

namespace vz {

class TAtualizacaoConfig {
public:
    explicit TAtualizacaoConfig(TDMConfig& dm) : m_dm(dm) {}

    // The configuration's codes, in the order the database returns them.
    QStringList CodigosColecoes(int codigo);
    QStringList CodigosRepresentantes(int codigo);
    QStringList CodigosTabelasPreco(int codigo);
    // True when the configuration database has the client (representative, CNPJ).
    bool ClienteExiste(const QString& codRep, const QString& cnpj);

    // Each returns the text the screen shows (empty when done): why nothing was done, or the
    // error that rolled the writes back. Errors while reading the ERP go on; an abort goes on.
    QString AtualizaClientes(int codigo);
    // porFaixa: prices per size band (ERP "VEN" 180); produtos: CONF_IDTPITEM "P"; converte:
    // CONF_IDCONVERTE "S" (prices times the weight).
    QString AtualizaPrecos(int codigo, bool porFaixa, bool produtos, bool converte);

    static QString PadZeros(qint64 valor, int largura);
    // CLI_IDSTATUS from the ERP's ATIVO and BLOQUEIO.
    static QString ClientStatus(const QString& ativo, const QString& bloqueio);
    static double ConvertePreco(bool converte, double peso, double preco)
    {
        return converte ? preco * peso : preco;
    }

private:
    TDMConfig& m_dm;
};

} // namespace vz
