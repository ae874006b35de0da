/*
 * Checks single parameter values and replaces the one PARAMETROS row. GravaParametros retries
 * gravaUmaVez, which runs in one unit of work on VZTransactionConfig. With a read row it first
 * locks the stored row and merges the screen's changes into it through
 * TLeiturasConfig::MesclaCampos. It then deletes and reinserts the row with bound values. campos,
 * deCampos, kRotulos, kSenha, comoNaTela and atuais all share one order of eleven fields, so the
 * merge compares like with like.
 */
#include "ParametrosConfig.h"

#include "LeiturasConfig.h"
#include "UntDMConfig.h"
#include "dbaccess/VZTransactionGuard.h"
#include "platform/mail/SmtpAccount.h"
#include "platform/text/Exceptions.h"

namespace vz {

QString ConfereParametro(TCampoParametro pCampo, const QString& pValor)
{
    // 32767 is the largest value a SMALLINT holds, the ports' column type.
    constexpr qint64 kMaiorPorta = 32767;
    const QString valor = pValor.trimmed();
    // The control-character scan runs over the untrimmed value, so a trailing line break that
    // trimmed() would drop is still refused.
    for (const QChar c : pValor)
        if (c.category() == QChar::Other_Control)
            return QStringLiteral("O valor não pode ter quebras de linha nem outros caracteres de controle.");
    switch (pCampo) {
    case TCampoParametro::PortaAcesso:
    case TCampoParametro::Porta: {
        bool numero = false;
        // Example: "80" passes; "0" is below 1, "40000" is above 32767 and "8a" is not a number,
        // so all three are refused.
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
    // The server address, user name and password get no check beyond the control characters.
    default: return QString();
    }
}

namespace {

// The fields in the row's order, with their captions on the screen.
QStringList campos(const TParametrosConfig& p)
{
    return {p.DSHOSTSERV,          p.NRPORTASERV,   p.NMEMAILUSUARIO, p.DSEMAILSENHA,
            p.DSEMAILENVIO,        p.DSEMAILHOST,   p.NREMAILPORTA,   p.DSEMAILCORPO,
            p.IDEMAILAUTENTICACAO, p.IDEMAILSEGURA, p.IDTIPOITEM};
}

TParametrosConfig deCampos(const QStringList& c)
{
    // c must hold at least eleven entries, in campos' order.
    return {c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8], c[9], c[10]};
}

const QStringList kRotulos{QStringLiteral("Endereço Servidor"),
                           QStringLiteral("Porta de Acesso"),
                           QStringLiteral("Nome do Usuário"),
                           QStringLiteral("Senha do E-Mail"),
                           QStringLiteral("E-Mail"),
                           QStringLiteral("Provedor"),
                           QStringLiteral("Porta de Envio do E-Mail"),
                           QStringLiteral("Corpo do E-Mail"),
                           QStringLiteral("Autenticação"),
                           QStringLiteral("Conexão Segura"),
                           QStringLiteral("Tipo do Item")};
// Position of "Senha do E-Mail" in kRotulos and campos; it is the only index passed in
// MesclaCampos' last argument.
constexpr int kSenha = 3;

// The fields as the screen shows and writes them: ports without blanks, the body's line breaks as
// CR LF, the switches as "S"/"N", the item type as "P"/"M".
QStringList comoNaTela(QStringList c)
{
    c[1] = c[1].trimmed();
    c[6] = c[6].trimmed();
    // CR LF is first folded to LF and every LF then widened to CR LF, so "a\r\nb\nc" becomes
    // "a\r\nb\r\nc" without a doubled CR.
    c[7].replace(QLatin1String("\r\n"), QLatin1String("\n"));
    c[7].replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    // Anything but exactly "S" becomes "N", and below anything but "P" becomes "M". A blank or
    // lower-case stored value therefore compares equal to the screen's "N" or "M".
    c[8] = c[8] == QLatin1String("S") ? QStringLiteral("S") : QStringLiteral("N");
    c[9] = c[9] == QLatin1String("S") ? QStringLiteral("S") : QStringLiteral("N");
    c[10] = c[10] == QLatin1String("P") ? QStringLiteral("P") : QStringLiteral("M");
    return c;
}

// The stored row as the screen would show it; empty when there is none.
QStringList atuais(TDMConfig& dm)
{
    TVZQuery q;
    q.setDatabase(&dm.VZDtConfig);
    q.sql().add(QStringLiteral("SELECT DSHOSTSERV, NRPORTASERV, NMEMAILUSUARIO, DSEMAILSENHA, DSEMAILENVIO, "
                               "DSEMAILHOST, NREMAILPORTA, DSEMAILCORPO, IDEMAILAUTENTICACAO, IDEMAILSEGURA, "
                               "IDTIPOITEM FROM PARAMETROS"));
    q.Open();
    // With no stored row the empty list makes gravaUmaVez skip the merge and write the screen's
    // values as they are.
    if (q.isEmpty()) return {};
    QStringList c;
    // comoNaTela indexes by position, so this relies on the SELECT listing the columns in campos'
    // order.
    for (int i = 0; i < q.fieldCount(); ++i) c << q.field(i)->asString();
    q.close();
    return comoNaTela(c);
}

} // namespace

namespace {

bool gravaUmaVez(TDMConfig& dm, const TParametrosConfig& pTela, TParametrosConfig* pLido)
{
    TVZQuery qry;
    qry.setDatabase(&dm.VZDtConfig);
    // The guard undoes the lock, the delete and the insert unless Commit runs, whether the exit is
    // a throw or an early return.
    TVZTransactionGuard unidade(dm.VZTransactionConfig);
    TParametrosConfig p = pTela;
    if (pLido) {
        // The row is held first: two screens' saves never interleave.
        qry.sql().add(QStringLiteral("UPDATE PARAMETROS SET IDTIPOITEM = IDTIPOITEM"));
        TLeiturasConfig::ExecutaTravando(qry);
        qry.sql().clear();
        const QStringList agora = atuais(dm);
        if (!agora.isEmpty()) {
            // The read row is put in the screen's form so that the read, edited and stored rows
            // reach MesclaCampos in the same form.
            QStringList lidos = comoNaTela(campos(*pLido));
            try {
                p = deCampos(TLeiturasConfig::MesclaCampos(QStringLiteral("Parâmetro"),
                                                           QStringLiteral("Gravar"), kRotulos, lidos,
                                                           comoNaTela(campos(pTela)), agora, {kSenha}));
            } catch (const EConflitoConfig&) {
                *pLido = deCampos(lidos);
                throw;
            }
        }
    }
    // Delete then insert replaces the row whether or not one existed. A refused insert is rolled
    // back along with the delete.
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
    // The body is bound as a memo and the other ten fields as strings, so no value enters the SQL
    // text.
    qry.paramByName(QStringLiteral("DSEMAILCORPO")).setAsMemo(p.DSEMAILCORPO);
    qry.paramByName(QStringLiteral("IDEMAILAUTENTICACAO")).setAsString(p.IDEMAILAUTENTICACAO);
    qry.paramByName(QStringLiteral("IDEMAILSEGURA")).setAsString(p.IDEMAILSEGURA);
    qry.paramByName(QStringLiteral("IDTIPOITEM")).setAsString(p.IDTIPOITEM);
    try {
        qry.ExecSQL();
        unidade.Commit();
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        // Another first save inserted the row meanwhile: the save is made again over it.
        if (ErrorKind(e) == sql::SqlError::Kind::UniqueViolation) throw;
        // Any other database error gives false, and the guard rolls back.
        return false;
    } catch (const std::exception&) {
        // The guard takes the delete back with it: the old row stays.
        return false;
    }
    // After a save the screen's row becomes the read row, so the next save from the same screen
    // merges against what it just wrote.
    if (pLido) *pLido = pTela;
    return true;
}

} // namespace

bool GravaParametros(TDMConfig& dm, const TParametrosConfig& pTela, TParametrosConfig* pLido)
{
    // Only unique-key violations are retried, five attempts in all (tentativa 0 to 4); the fifth
    // rethrows. A retry finds the row the other save inserted, and with pLido it merges against
    // that row.
    for (int tentativa = 0;; ++tentativa) {
        try {
            return gravaUmaVez(dm, pTela, pLido);
        } catch (const Exception& e) {
            if (tentativa >= 4 || ErrorKind(e) != sql::SqlError::Kind::UniqueViolation) throw;
        }
    }
}

} // namespace vz
