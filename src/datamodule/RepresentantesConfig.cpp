#include "RepresentantesConfig.h"

#include "LoteSQL.h"
#include "UntDMConfig.h"
#include "dbaccess/VZTransactionGuard.h"

namespace vz {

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
