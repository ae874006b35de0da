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

// The seven fields the parameters screen requires, in its order.
enum class TCampoParametro { EndServ, PortaAcesso, NomeUsu, SenhaEmail, Email, Provedor, Porta };

// Why pValor cannot be kept in field pCampo or used by the e-mail account; empty when it can.
// The ports are whole numbers the SMALLINT columns hold (1 to 32767), the e-mail server is a
// host name or IP address as the SMTP client takes it, and no field holds a line break or another
// control character. "Gravar" and "Testar Conexão" check through this one function.
QString ConfereParametro(TCampoParametro pCampo, const QString& pValor);

// Replaces the row: delete and insert as one unit of work on VZTransactionConfig, the values bound
// (the password never reaches the SQL text or its log). Raises when the delete fails; false when
// the insert or its commit is refused. Either way it is rolled back and the old row stays.
// With `pLido` (the row as the screen read it), only the fields changed since are written: the
// others keep what another user saved meanwhile, and a field both changed raises EConflitoConfig
// (LeiturasConfig.h) naming the stored value; `pLido` then takes it, and after a save `p`.
bool GravaParametros(TDMConfig& dm, const TParametrosConfig& p, TParametrosConfig* pLido = nullptr);

} // namespace vz
