#include "ParametrosConfig.h"

#include "UntDMConfig.h"
#include "dbaccess/VZTransactionGuard.h"
#include "platform/text/Exceptions.h"

namespace vz {

bool GravaParametros(TDMConfig& dm, const TParametrosConfig& p)
{
    TVZQuery qry;
    qry.setDatabase(&dm.VZDtConfig);
    TVZTransactionGuard unidade(dm.VZTransactionConfig);
    qry.sql().add(QStringLiteral("DELETE FROM PARAMETROS"));
    qry.ExecSQL();

    qry.sql().clear();
    qry.sql().add(QStringLiteral("INSERT INTO PARAMETROS "));
    qry.sql().add(QStringLiteral(
        "(DSHOSTSERV,NRPORTASERV,NMEMAILUSUARIO,DSEMAILSENHA,DSEMAILENVIO,DSEMAILHOST,NREMAILPORTA, "));
    qry.sql().add(QStringLiteral("DSEMAILCORPO, IDEMAILAUTENTICACAO,IDEMAILSEGURA,IDTIPOITEM)"));
    qry.sql().add(QStringLiteral("VALUES ("));
    qry.sql().add(QStringLiteral(":DSHOSTSERV, :NRPORTASERV, :NMEMAILUSUARIO, :DSEMAILSENHA, :DSEMAILENVIO, "
                                 ":DSEMAILHOST, :NREMAILPORTA,"));
    qry.sql().add(QStringLiteral(":DSEMAILCORPO, :IDEMAILAUTENTICACAO, :IDEMAILSEGURA, :IDTIPOITEM"));
    qry.sql().add(QStringLiteral(")"));
    qry.paramByName(QStringLiteral("DSHOSTSERV")).setAsString(p.DSHOSTSERV);
    qry.paramByName(QStringLiteral("NRPORTASERV")).setAsString(p.NRPORTASERV);
    qry.paramByName(QStringLiteral("NMEMAILUSUARIO")).setAsString(p.NMEMAILUSUARIO);
    qry.paramByName(QStringLiteral("DSEMAILSENHA")).setAsString(p.DSEMAILSENHA);
    qry.paramByName(QStringLiteral("DSEMAILENVIO")).setAsString(p.DSEMAILENVIO);
    qry.paramByName(QStringLiteral("DSEMAILHOST")).setAsString(p.DSEMAILHOST);
    qry.paramByName(QStringLiteral("NREMAILPORTA")).setAsString(p.NREMAILPORTA);
    qry.paramByName(QStringLiteral("DSEMAILCORPO")).setAsMemo(p.DSEMAILCORPO);
    qry.paramByName(QStringLiteral("IDEMAILAUTENTICACAO")).setAsString(p.IDEMAILAUTENTICACAO);
    qry.paramByName(QStringLiteral("IDEMAILSEGURA")).setAsString(p.IDEMAILSEGURA);
    qry.paramByName(QStringLiteral("IDTIPOITEM")).setAsString(p.IDTIPOITEM);
    try {
        qry.ExecSQL();
        unidade.Commit();
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception&) {
        // The guard takes the delete back with it: the old row stays.
        return false;
    }
    return true;
}

} // namespace vz
