#include "ParametrosConfig.h"

#include "UntDMConfig.h"
#include "dbaccess/VZTransactionGuard.h"
#include "platform/mail/SmtpAccount.h"
#include "platform/text/Exceptions.h"

namespace vz {

QString ConfereParametro(TCampoParametro pCampo, const QString& pValor)
{
    constexpr qint64 kMaiorPorta = 32767;
    const QString valor = pValor.trimmed();
    for (const QChar c : pValor)
        if (c.category() == QChar::Other_Control)
            return QStringLiteral("O valor não pode ter quebras de linha nem outros caracteres de controle.");
    switch (pCampo) {
    case TCampoParametro::PortaAcesso:
    case TCampoParametro::Porta: {
        bool numero = false;
        const qint64 porta = valor.toLongLong(&numero);
        if (!numero || porta < 1 || porta > kMaiorPorta)
            return QStringLiteral("Informe uma porta de 1 a %1.").arg(kMaiorPorta);
        return QString();
    }
    case TCampoParametro::Email:
        if (!mail::enderecoValido(valor)) return QStringLiteral("Informe um endereço de e-mail válido.");
        return QString();
    case TCampoParametro::Provedor:
        if (!mail::hostValido(valor))
            return QStringLiteral("Informe o nome ou o endereço IP do servidor de e-mail, sem espaços.");
        return QString();
    default: return QString();
    }
}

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
