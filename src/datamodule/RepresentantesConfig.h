#pragma once
// The representatives of the configuration database (REPRESEN) as the representatives screen
// writes them. Each call is one unit of work on VZTransactionConfig, the values bound (a password
// never reaches the SQL text or its log); on failure it is rolled back and the error goes on.
#include <QList>
#include <QString>

namespace vz {

class TDMConfig;

struct TRepresentanteConfig {
    QString CODREP;
    QString NMUSUARIO;
    QString DSSENHA;
    QString NMREPRESENTANTE;
    QString IDATIVO;
    QString DSEMAIL;
};

// The fields of a representative that the screen checks before writing, in its order.
enum class TCampoRepresentante { Usuario, Senha, Email };

// Why pValor cannot be kept in field pCampo; empty when it can. No field holds a line break or
// another control character (an e-mail address with one would reach the message's headers), and
// the e-mail is an address the installation e-mail accepts (empty is allowed).
QString ConfereRepresentante(TCampoRepresentante pCampo, const QString& pValor);

// Inserts the representatives (without DSEMAIL) in one array execution: a refused row leaves none.
void InsereRepresentantesConfig(TDMConfig& dm, const QList<TRepresentanteConfig>& lista);
// Changes NMUSUARIO, DSSENHA, IDATIVO and DSEMAIL of r.CODREP when pAlterando, else inserts r.
// Refuses (nothing written) what ConfereRepresentante refuses.
// With `pLido` (the row as the screen read it) a change writes only the fields changed since: the
// others keep what another user saved meanwhile, and a field both changed raises EConflitoConfig
// (LeiturasConfig.h) naming the stored value; `pLido` then takes it. A row no longer stored is
// refused.
void GravaRepresentanteConfig(TDMConfig& dm, const TRepresentanteConfig& r, bool pAlterando,
                              TRepresentanteConfig* pLido = nullptr);
// Marks the installation e-mail of pCodRep as sent (IDINSTALACAO 'S').
void MarcaInstalacaoRepresentante(TDMConfig& dm, const QString& pCodRep);

} // namespace vz
