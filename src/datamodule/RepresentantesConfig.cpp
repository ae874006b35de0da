/*
 * Writes the representatives of the configuration database: it checks field text, inserts a list
 * in one batched execution, inserts or changes one row, and marks the installation e-mail as sent.
 * A change the screen read earlier first locks the stored row, then merges field by field through
 * TLeiturasConfig::MesclaCampos. Only fields the screen changed overwrite what is stored. Every
 * write runs in a TVZTransactionGuard on VZTransactionConfig, and Commit runs only after the
 * statement succeeds.
 */
#include "RepresentantesConfig.h"

#include "LeiturasConfig.h"
#include "LoteSQL.h"
#include "UntDMConfig.h"
#include "dbaccess/VZTransactionGuard.h"
#include "platform/mail/SmtpAccount.h"
#include "platform/text/Exceptions.h"

namespace vz {

QString ConfereRepresentante(TCampoRepresentante pCampo, const QString& pValor)
{
    // The array is indexed by the enum's value, so its order must follow TCampoRepresentante
    // (Usuario 0, Senha 1, Email 2).
    static const char* const kNomes[] = {"Usuário", "Senha", "E-Mail"};
    const QString nome = QString::fromUtf8(kNomes[int(pCampo)]);
    // Control characters are checked first, so an e-mail with a line break gets this message
    // rather than the address message.
    for (const QChar c : pValor)
        if (c.category() == QChar::Other_Control)
            return QStringLiteral(
                       "O campo \"%1\" não pode ter quebras de linha nem outros caracteres de controle.")
                .arg(nome);
    // Only the e-mail field is checked as an address, and on its trimmed text.
    if (pCampo == TCampoRepresentante::Email && !mail::enderecoValido(pValor.trimmed()))
        return QStringLiteral("O E-Mail \"%1\" não é um endereço válido.").arg(pValor.trimmed());
    return QString();
}

void InsereRepresentantesConfig(TDMConfig& dm, const QList<TRepresentanteConfig>& lista)
{
    QStringList sql;
    // The parameter names in this text must match the names given to TLoteSQL below.
    for (const char* l :
         {"INSERT INTO REPRESEN", "(CODREP,", "NMUSUARIO,", "DSSENHA,", "NMREPRESENTANTE,", "IDATIVO)",
          "VALUES ", "(:CODREP,", ":NMUSUARIO,", ":DSSENHA,", ":NMREPRESENTANTE,", ":IDATIVO)"})
        sql << QString::fromLatin1(l);
    const auto texto = data::FieldType::ftString;
    // All five parameters are text, and each Adiciona passes values in this same order.
    TLoteSQL ins(dm.VZDtConfig, sql,
                 {{"CODREP", texto},
                  {"NMUSUARIO", texto},
                  {"DSSENHA", texto},
                  {"NMREPRESENTANTE", texto},
                  {"IDATIVO", texto}});
    // A throw from Executa leaves the guard uncommitted, so no row of the list is kept.
    TVZTransactionGuard unidade(dm.VZTransactionConfig);
    for (const TRepresentanteConfig& r : lista)
        ins.Adiciona({Value(r.CODREP), Value(r.NMUSUARIO), Value(r.DSSENHA), Value(r.NMREPRESENTANTE),
                      Value(r.IDATIVO)});
    ins.Executa();
    unidade.Commit();
}

namespace {

// NMUSUARIO, DSSENHA, IDATIVO and DSEMAIL, the fields a change writes.
QStringList campos(const TRepresentanteConfig& r)
{
    // This order is shared by poeCampos, the labels given to MesclaCampos and the SELECT in
    // travaRepresentante.
    return {r.NMUSUARIO, r.DSSENHA, r.IDATIVO, r.DSEMAIL};
}

void poeCampos(TRepresentanteConfig& r, const QStringList& c)
{
    r.NMUSUARIO = c[0];
    r.DSSENHA = c[1];
    r.IDATIVO = c[2];
    r.DSEMAIL = c[3];
}

// The stored row of `codigo`, held for the caller's unit of work; refused when it is gone.
QStringList travaRepresentante(TDMConfig& dm, const QString& codigo)
{
    TVZQuery q;
    q.setDatabase(&dm.VZDtConfig);
    // Setting CODREP to itself changes no data but locks the row in the caller's transaction, so
    // another save of it waits; rowsAffected then tells whether the row still exists.
    q.sql().add(QStringLiteral("UPDATE REPRESEN SET CODREP = CODREP WHERE CODREP = :CODREP"));
    q.paramByName(QStringLiteral("CODREP")).setAsString(codigo);
    TLeiturasConfig::ExecutaTravando(q);
    if (q.rowsAffected() == 0)
        throw Exception(QStringLiteral("O representante %1 foi excluído por outro usuário. Nada foi gravado.")
                            .arg(codigo));
    q.sql().clear();
    q.sql().add(
        QStringLiteral("SELECT NMUSUARIO, DSSENHA, IDATIVO, DSEMAIL FROM REPRESEN WHERE CODREP = :CODREP"));
    q.paramByName(QStringLiteral("CODREP")).setAsString(codigo);
    q.Open();
    QStringList c;
    // Columns are read by position, so the select list must follow the campos order; trimming
    // makes the comparison ignore padding.
    for (int i = 0; i < q.fieldCount(); ++i) c << q.field(i)->asString().trimmed();
    q.close();
    return c;
}

} // namespace

void GravaRepresentanteConfig(TDMConfig& dm, const TRepresentanteConfig& pTela, bool pAlterando,
                              TRepresentanteConfig* pLido)
{
    // Every check runs before the transaction opens, and the first refusal throws. NMREPRESENTANTE
    // and IDATIVO are not checked.
    for (const auto& [campo, valor] : {std::pair{TCampoRepresentante::Usuario, &pTela.NMUSUARIO},
                                       std::pair{TCampoRepresentante::Senha, &pTela.DSSENHA},
                                       std::pair{TCampoRepresentante::Email, &pTela.DSEMAIL}})
        if (const QString motivo = ConfereRepresentante(campo, *valor); !motivo.isEmpty())
            throw Exception(motivo);
    TVZQuery qry;
    qry.setDatabase(&dm.VZDtConfig);
    TVZTransactionGuard unidade(dm.VZTransactionConfig);
    TRepresentanteConfig r = pTela;
    // Without pLido, a change writes the screen's values as they are, with no lock and no merge.
    if (pAlterando && pLido) {
        const QStringList agora = travaRepresentante(dm, pTela.CODREP);
        QStringList lidos = campos(*pLido);
        for (QString& l : lidos) l = l.trimmed();
        QStringList novos = campos(pTela);
        for (QString& n : novos) n = n.trimmed();
        try {
            // Example: if the screen read Usuário "ana", kept it, and the stored value is now
            // "bia", then only fields the screen changed replace stored ones.
            poeCampos(r, TLeiturasConfig::MesclaCampos(QStringLiteral("Representante %1,").arg(pTela.CODREP),
                                                       QStringLiteral("Gravar"),
                                                       {QStringLiteral("Usuário"), QStringLiteral("Senha"),
                                                        QStringLiteral("Ativo"), QStringLiteral("E-Mail")},
                                                       lidos, novos, agora, {1}));
        } catch (const EConflitoConfig&) {
            // pLido is rewritten from lidos before the conflict goes on to the caller.
            poeCampos(*pLido, lidos);
            throw;
        }
    }
    // The UPDATE never touches NMREPRESENTANTE; only the INSERT binds it.
    if (pAlterando) {
        for (const char* l : {"UPDATE REPRESEN SET", "NMUSUARIO = :NMUSUARIO,", "DSSENHA = :DSSENHA,",
                              "IDATIVO = :IDATIVO,", "DSEMAIL = :DSEMAIL", "WHERE CODREP = :CODREP"})
            qry.sql().add(QString::fromLatin1(l));
    } else {
        qry.sql().add(QStringLiteral("INSERT INTO REPRESEN "));
        qry.sql().add(QStringLiteral("(CODREP, NMUSUARIO, DSSENHA, NMREPRESENTANTE, IDATIVO, DSEMAIL)"));
        qry.sql().add(QStringLiteral("VALUES"));
        qry.sql().add(
            QStringLiteral("(:CODREP, :NMUSUARIO, :DSSENHA, :NMREPRESENTANTE, :IDATIVO, :DSEMAIL)"));
        qry.paramByName(QStringLiteral("NMREPRESENTANTE")).setAsString(r.NMREPRESENTANTE);
    }
    // Both statement texts carry these five parameters, so they are bound once, whichever text was
    // built.
    qry.paramByName(QStringLiteral("CODREP")).setAsString(r.CODREP);
    qry.paramByName(QStringLiteral("NMUSUARIO")).setAsString(r.NMUSUARIO);
    qry.paramByName(QStringLiteral("DSSENHA")).setAsString(r.DSSENHA);
    qry.paramByName(QStringLiteral("IDATIVO")).setAsString(r.IDATIVO);
    qry.paramByName(QStringLiteral("DSEMAIL")).setAsString(r.DSEMAIL);
    qry.ExecSQL();
    // The commit also releases the row lock that travaRepresentante took.
    unidade.Commit();
}

// rowsAffected is not checked, so an unknown code updates nothing and raises no error.
void MarcaInstalacaoRepresentante(TDMConfig& dm, const QString& pCodRep)
{
    TVZQuery upd;
    upd.setDatabase(&dm.VZDtConfig);
    upd.sql().add(QStringLiteral("UPDATE REPRESEN SET"));
    upd.sql().add(QStringLiteral("IDINSTALACAO = 'S'"));
    upd.sql().add(QStringLiteral("WHERE CODREP = :CODREP"));
    upd.paramByName(QStringLiteral("CODREP")).setAsString(pCodRep);
    TVZTransactionGuard unidade(dm.VZTransactionConfig);
    upd.ExecSQL();
    unidade.Commit();
}

} // namespace vz
