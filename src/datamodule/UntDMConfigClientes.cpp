// Clients registered by the representatives: their transfer into the ERP (ENTIDADE and CONTATO),
// the ERP client lookup, the CNPJ formatting and small existence tests.
#include "UntDMConfig.h"

#include "CacheEnvio.h"

#include <QDateTime>

#include <memory>

namespace vz {

namespace {

std::unique_ptr<TVZQuery> novaConsulta(TVZDatabase& db, const QString& texto)
{
    auto q = std::make_unique<TVZQuery>();
    q->setDatabase(&db);
    q->sql().add(texto);
    return q;
}

bool soDigitos(const QString& s)
{
    if (s.isEmpty()) return false;
    for (const QChar c : s)
        if (c < u'0' || c > u'9') return false;
    return true;
}

const QStringList& colunasCliente()
{
    static const QStringList c = {
        QStringLiteral("CODCLI"),     QStringLiteral("NOME"),       QStringLiteral("INSCRICAO"),
        QStringLiteral("CNPJ"),       QStringLiteral("ENDERECO"),   QStringLiteral("ATIVO"),
        QStringLiteral("BAIRRO"),     QStringLiteral("BLOQUEIO"),   QStringLiteral("CNPJ_COB"),
        QStringLiteral("CNPJ_ENT"),   QStringLiteral("CODREP"),     QStringLiteral("CONDICAO"),
        QStringLiteral("CREDITO"),    QStringLiteral("DATA_CAD"),   QStringLiteral("EMAIL"),
        QStringLiteral("END_COB"),    QStringLiteral("END_ENT"),    QStringLiteral("INSC_COB"),
        QStringLiteral("INSC_ENT"),   QStringLiteral("TELEFONE"),   QStringLiteral("TIPO"),
        QStringLiteral("OBS"),        QStringLiteral("FANTASIA"),   QStringLiteral("TIPO_ENTIDADE"),
        QStringLiteral("BAIRRO_ENT"), QStringLiteral("BAIRRO_COB"), QStringLiteral("SIMPLES"),
        QStringLiteral("FONE_COB"),   QStringLiteral("COD_PAIS"),   QStringLiteral("COMPLEMENTO"),
        QStringLiteral("NUM_END"),    QStringLiteral("NUM_ENT"),    QStringLiteral("NUM_COB"),
        QStringLiteral("CEP"),        QStringLiteral("CEP_COB"),    QStringLiteral("CEP_ENT")};
    return c;
}

} // namespace

QString TDMConfig::FormataCNPJ(const QString& sCNPJ)
{
    if (sCNPJ.contains(u'.')) {
        const QString s = sCNPJ;
        if (s.size() == 18)
            return s.mid(0, 2) + u'.' + s.mid(3, 3) + u'.' + s.mid(7, 3) + u'/' + s.mid(11, 4) + u'-' +
                   s.mid(16, 2);
        if (s.size() == 14)
            return s.mid(0, 3) + u'.' + s.mid(4, 3) + u'.' + s.mid(8, 3) + u'-' + s.mid(12, 2);
        return s;
    }
    // Digits only: punctuated by their count; anything else stays as it was given.
    const QString d = sCNPJ.trimmed();
    if (soDigitos(d) && d.size() == 14)
        return d.mid(0, 2) + u'.' + d.mid(2, 3) + u'.' + d.mid(5, 3) + u'/' + d.mid(8, 4) + u'-' +
               d.mid(12, 2);
    if (soDigitos(d) && d.size() == 11)
        return d.mid(0, 3) + u'.' + d.mid(3, 3) + u'.' + d.mid(6, 3) + u'-' + d.mid(9, 2);
    return sCNPJ;
}

QString TDMConfig::SelectClientesConfig()
{
    return MontaString(
        {QStringLiteral("SELECT"),
         QStringLiteral("CLI_CODI, CLI_NOME, CLI_FANT, CLI_CNPJ, CLI_IEST, CLI_TELE, CLI_MAIL, CLI_ENDE,"),
         QStringLiteral("CLI_NEND, CLI_COMP, CLI_BAIR, CLI_TIPO, CLI_CEP, CLI_UF, CLI_DTCA, CLI_CODREP,"),
         QStringLiteral("CLI_NOMCID, CLI_OBSERVACAO"), QStringLiteral("FROM CLIENTE"),
         QStringLiteral("WHERE CLI_CODI = :CODCLI ")});
}

QString TDMConfig::SelectContatosConfig()
{
    return MontaString(
        {QStringLiteral("SELECT"),
         QStringLiteral("CONT_NOME, CONT_FONE, CONT_MAIL, CONT_NASC, CONT_TIPO, CONT_TEXT, CONT_OBS"),
         QStringLiteral("FROM CONTATO_CLI"), QStringLiteral("WHERE CONT_CCLI = :CODCLI "),
         QStringLiteral("ORDER BY CONT_ITEM")});
}

QString TDMConfig::InsertClienteERP()
{
    return envio::insertCom(DBLocal(QStringLiteral("ENTIDADE")), colunasCliente());
}

QString TDMConfig::InsertContatoERP()
{
    return envio::insertCom(DBLocal(QStringLiteral("CONTATO")),
                            {QStringLiteral("CODCLI"), QStringLiteral("TIPO"), QStringLiteral("NOME"),
                             QStringLiteral("FONE"), QStringLiteral("EMAIL"), QStringLiteral("DT_NASC"),
                             QStringLiteral("OBS"), QStringLiteral("TEXTO")});
}

bool TDMConfig::LeClienteERP(const QString& pCodcli, const QString& pCNPJ, QString& pCodRetorno)
{
    QStringList linhas{QStringLiteral("SELECT"), QStringLiteral("CLI.CODCLI"),
                       QStringLiteral("FROM ") + DBLocal(QStringLiteral("ENTIDADE")) +
                           QStringLiteral(" CLI")};
    const bool porCodigo = !pCodcli.trimmed().isEmpty();
    const bool porCNPJ = !porCodigo && !pCNPJ.trimmed().isEmpty();
    if (porCodigo) linhas << QStringLiteral("WHERE CLI.CODCLI = :CODCLI");
    else if (porCNPJ)
        linhas << QStringLiteral(
            "WHERE REPLACE(REPLACE(REPLACE(REPLACE(CLI.CNPJ,'.',''),'-',''),'/',''),' ','') = :CNPJ");
    else linhas << QStringLiteral("WHERE 1 = 2 ");
    envio::Consulta q(FCacheEnvio, VZDtERP, linhas);
    if (porCodigo) q->paramByName(QStringLiteral("CODCLI")).setAsString(pCodcli);
    else if (porCNPJ) q->paramByName(QStringLiteral("CNPJ")).setAsString(envio::digitosCNPJ(pCNPJ));
    q->Open();
    if (q->isEmpty()) return false;
    pCodRetorno = q->fieldByName(QStringLiteral("CODCLI"))->asString();
    return true;
}

void TDMConfig::UpdateClienteConfig(const QString& pCodCliConfig, const QString& pCodCliERP)
{
    envio::Consulta q(FCacheEnvio, VZDtConfig,
                      {QStringLiteral("UPDATE CLIENTE SET"), QStringLiteral("CLI_CODCLIERP = :CODERP"),
                       QStringLiteral("WHERE CLI_CODI = :CLIENTE")});
    q->paramByName(QStringLiteral("CODERP")).setAsString(pCodCliERP);
    q->paramByName(QStringLiteral("CLIENTE")).setAsString(pCodCliConfig);
    TVZTransactionGuard unidade(VZTransactionConfig);
    q->ExecSQL();
    unidade.Commit();
}

bool TDMConfig::TransClienteERP(const QString& pCodCliConfig)
{
    // In a send batch the statements stay prepared from one client to the next.
    envio::Consulta cli(FCacheEnvio, VZDtConfig, {SelectClientesConfig()});
    cli->paramByName(QStringLiteral("CODCLI")).setAsString(pCodCliConfig);
    cli->Open();
    if (cli->isEmpty()) return false;
    envio::Consulta contatos(FCacheEnvio, VZDtConfig, {SelectContatosConfig()});
    contatos->paramByName(QStringLiteral("CODCLI")).setAsString(pCodCliConfig);
    contatos->Open();

    auto campo = [&](const char* nome) { return cli->fieldByName(QString::fromLatin1(nome)); };
    const QString cnpjConfig = campo("CLI_CNPJ")->asString();
    QString codigo;
    if (!LeClienteERP(QString(), cnpjConfig, codigo)) {
        // The statements are built before the key is drawn: a bad table name costs no key.
        envio::Consulta insCli(FCacheEnvio, VZDtERP, {InsertClienteERP()});
        envio::Consulta insCont(FCacheEnvio, VZDtERP, {InsertContatoERP()});
        codigo = ProximoERP(QStringLiteral("ENTIDADE"), QStringLiteral("CODCLI"), 5);
        {
            TVZTransactionGuard unidade(VZTransactionERP);
            auto par = [&](const char* nome) -> sql::Param& {
                return insCli->paramByName(QString::fromLatin1(nome));
            };
            const QString cnpj = FormataCNPJ(cnpjConfig);
            const Value nome = campo("CLI_NOME")->value();
            const Value iest = campo("CLI_IEST")->value();
            const Value ende = campo("CLI_ENDE")->value();
            const Value bair = campo("CLI_BAIR")->value();
            const Value tele = campo("CLI_TELE")->value();
            const Value cep = campo("CLI_CEP")->value();
            const QString nend = campo("CLI_NEND")->asString();
            const Value nendCurto = campo("CLI_NEND")->isNull() ? Value() : Value(nend.left(7));
            par("CODCLI").setAsString(codigo);
            par("NOME").setValue(nome);
            par("INSCRICAO").setValue(iest);
            par("CNPJ").setAsString(cnpj);
            par("ENDERECO").setValue(ende);
            par("ATIVO").setAsString(QStringLiteral("S"));
            par("BAIRRO").setValue(bair);
            par("BLOQUEIO").setAsString(QStringLiteral("N"));
            par("CNPJ_COB").setAsString(cnpj);
            par("CNPJ_ENT").setAsString(cnpj);
            par("CODREP").setValue(campo("CLI_CODREP")->value());
            par("CONDICAO").setAsString(QStringLiteral("0"));
            par("CREDITO").setAsInteger(0);
            par("DATA_CAD").setAsDateTime(QDateTime::currentDateTime());
            par("EMAIL").setValue(campo("CLI_MAIL")->value());
            par("END_COB").setValue(ende);
            par("END_ENT").setValue(ende);
            par("INSC_COB").setValue(iest);
            par("INSC_ENT").setValue(iest);
            par("TELEFONE").setValue(tele);
            par("TIPO").setValue(campo("CLI_TIPO")->value());
            par("OBS").setAsMemo(campo("CLI_OBSERVACAO")->asString());
            if (campo("CLI_OBSERVACAO")->isNull()) par("OBS").clear();
            par("FANTASIA").setValue(campo("CLI_FANT")->value());
            par("TIPO_ENTIDADE").setAsString(QStringLiteral("C"));
            par("BAIRRO_ENT").setValue(bair);
            par("BAIRRO_COB").setValue(bair);
            par("SIMPLES").setAsString(QStringLiteral("N"));
            par("FONE_COB").setValue(tele);
            par("COD_PAIS").setAsString(QStringLiteral("1058"));
            par("COMPLEMENTO").setValue(campo("CLI_COMP")->value());
            par("NUM_END").setValue(campo("CLI_NEND")->value());
            par("NUM_ENT").setValue(nendCurto);
            par("NUM_COB").setValue(nendCurto);
            par("CEP").setValue(cep);
            par("CEP_COB").setValue(cep);
            par("CEP_ENT").setValue(cep);
            insCli->ExecSQL();

            for (contatos->first(); !contatos->eof(); contatos->next()) {
                auto c = [&](const char* nome) {
                    return contatos->fieldByName(QString::fromLatin1(nome))->value();
                };
                insCont->paramByName(QStringLiteral("CODCLI")).setAsString(codigo);
                insCont->paramByName(QStringLiteral("TIPO")).setValue(c("CONT_TIPO"));
                insCont->paramByName(QStringLiteral("NOME")).setValue(c("CONT_NOME"));
                insCont->paramByName(QStringLiteral("FONE")).setValue(c("CONT_FONE"));
                insCont->paramByName(QStringLiteral("EMAIL")).setValue(c("CONT_MAIL"));
                const Value nasc = c("CONT_NASC");
                if (nasc.isNull()) insCont->paramByName(QStringLiteral("DT_NASC")).clear();
                else insCont->paramByName(QStringLiteral("DT_NASC")).setAsDateTime(nasc.toDateTime());
                insCont->paramByName(QStringLiteral("OBS")).setValue(c("CONT_OBS"));
                insCont->paramByName(QStringLiteral("TEXTO")).setValue(c("CONT_TEXT"));
                insCont->ExecSQL();
            }
            unidade.Commit();
        }
    }
    UpdateClienteConfig(pCodCliConfig, codigo);
    return true;
}

bool TDMConfig::LeCEPERP(const QString& pCEP)
{
    const auto q =
        novaConsulta(VZDtERP, QStringLiteral("SELECT 1 FROM ") + DBLocal(QStringLiteral("CADCEP")) +
                                  QStringLiteral(" WHERE CEP = :CEP"));
    q->paramByName(QStringLiteral("CEP")).setAsString(pCEP);
    q->Open();
    return !q->isEmpty();
}

bool TDMConfig::ExisteCFGContato(const QString& sCodCli)
{
    const auto q = novaConsulta(
        VZDtConfig, QStringLiteral("SELECT CONT_CCLI FROM CONTATO_CLI WHERE CONT_CCLI = :CODCLI"));
    q->paramByName(QStringLiteral("CODCLI")).setAsString(sCodCli);
    q->Open();
    return !q->isEmpty();
}

} // namespace vz
