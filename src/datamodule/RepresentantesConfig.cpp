#include "RepresentantesConfig.h"

#include "LoteSQL.h"
#include "UntDMConfig.h"
#include "dbaccess/VZTransactionGuard.h"
#include "platform/mail/SmtpAccount.h"
#include "platform/text/Exceptions.h"

namespace vz {

QString ConfereRepresentante(TCampoRepresentante pCampo, const QString& pValor)
{
    static const char* const kNomes[] = {"Usuário", "Senha", "E-Mail"};
    const QString nome = QString::fromUtf8(kNomes[int(pCampo)]);
    for (const QChar c : pValor)
        if (c.category() == QChar::Other_Control)
            return QStringLiteral(
                       "O campo \"%1\" não pode ter quebras de linha nem outros caracteres de controle.")
                .arg(nome);
    if (pCampo == TCampoRepresentante::Email && !mail::enderecoValido(pValor.trimmed()))
        return QStringLiteral("O E-Mail \"%1\" não é um endereço válido.").arg(pValor.trimmed());
    return QString();
}

void InsereRepresentantesConfig(TDMConfig& dm, const QList<TRepresentanteConfig>& lista)
{
    QStringList sql;
    for (const char* l :
         {"INSERT INTO REPRESEN", "(CODREP,", "NMUSUARIO,", "DSSENHA,", "NMREPRESENTANTE,", "IDATIVO)",
          "VALUES ", "(:CODREP,", ":NMUSUARIO,", ":DSSENHA,", ":NMREPRESENTANTE,", ":IDATIVO)"})
        sql << QString::fromLatin1(l);
    const auto texto = data::FieldType::ftString;
    TLoteSQL ins(dm.VZDtConfig, sql,
                 {{"CODREP", texto},
                  {"NMUSUARIO", texto},
                  {"DSSENHA", texto},
                  {"NMREPRESENTANTE", texto},
                  {"IDATIVO", texto}});
    TVZTransactionGuard unidade(dm.VZTransactionConfig);
    for (const TRepresentanteConfig& r : lista)
        ins.Adiciona({Value(r.CODREP), Value(r.NMUSUARIO), Value(r.DSSENHA), Value(r.NMREPRESENTANTE),
                      Value(r.IDATIVO)});
    ins.Executa();
    unidade.Commit();
}

void GravaRepresentanteConfig(TDMConfig& dm, const TRepresentanteConfig& r, bool pAlterando)
{
    for (const auto& [campo, valor] : {std::pair{TCampoRepresentante::Usuario, &r.NMUSUARIO},
                                       std::pair{TCampoRepresentante::Senha, &r.DSSENHA},
                                       std::pair{TCampoRepresentante::Email, &r.DSEMAIL}})
        if (const QString motivo = ConfereRepresentante(campo, *valor); !motivo.isEmpty())
            throw Exception(motivo);
    TVZQuery qry;
    qry.setDatabase(&dm.VZDtConfig);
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
    qry.paramByName(QStringLiteral("CODREP")).setAsString(r.CODREP);
    qry.paramByName(QStringLiteral("NMUSUARIO")).setAsString(r.NMUSUARIO);
    qry.paramByName(QStringLiteral("DSSENHA")).setAsString(r.DSSENHA);
    qry.paramByName(QStringLiteral("IDATIVO")).setAsString(r.IDATIVO);
    qry.paramByName(QStringLiteral("DSEMAIL")).setAsString(r.DSEMAIL);
    TVZTransactionGuard unidade(dm.VZTransactionConfig);
    qry.ExecSQL();
    unidade.Commit();
}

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
