#pragma once
// The system's parameters (the one row of PARAMETROS in the configuration database) as the
// parameters screen writes them.
#include <QString>

namespace vz {

class TDMConfig;

// The row's columns, as text (the ports are converted by the database).
struct TParametrosConfig {
    QString DSHOSTSERV;
    QString NRPORTASERV;
    QString NMEMAILUSUARIO;
    QString DSEMAILSENHA;
    QString DSEMAILENVIO;
    QString DSEMAILHOST;
    QString NREMAILPORTA;
    QString DSEMAILCORPO;
    QString IDEMAILAUTENTICACAO;
    QString IDEMAILSEGURA;
    QString IDTIPOITEM;
};

// Replaces the row: delete and insert as one unit of work on VZTransactionConfig, the values bound
// (the password never reaches the SQL text or its log). Raises when the delete fails; false when
// the insert or its commit is refused. Either way it is rolled back and the old row stays.
bool GravaParametros(TDMConfig& dm, const TParametrosConfig& p);

} // namespace vz
