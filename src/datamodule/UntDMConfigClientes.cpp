// Clients registered by the representatives: their transfer into the ERP (ENTIDADE and CONTATO),
// the ERP client lookup, the CNPJ formatting and small existence tests.
#include "UntDMConfig.h"

#include "CacheEnvio.h"

#include "platform/sql/Driver.h"

#include <QDateTime>

#include <memory>
#include <optional>

namespace vz {

namespace {

// Builds a query bound to `db` with the single SQL text `texto`; the caller owns it through the
// unique_ptr, so it is destroyed when the caller's scope ends. Unlike envio::Consulta, it does not
// go through the send cache.
std::unique_ptr<TVZQuery> novaConsulta(TVZDatabase& db, const QString& texto)
{
    auto q = std::make_unique<TVZQuery>();
    q->setDatabase(&db);
    q->sql().add(texto);
    return q;
}

// True only for a non-empty string made solely of the ASCII digits 0 to 9. For example "123" is
// true, while "12a" and "" are false, so an empty string never passes the length tests in
// FormataCNPJ.
bool soDigitos(const QString& s)
{
    if (s.isEmpty()) return false;
    for (const QChar c : s)
        if (c < u'0' || c > u'9') return false;
    return true;
}

// The ENTIDADE columns that InsertClienteERP names. insereClienteERP sets a parameter of each of
// these names, so a column added here needs its value set there too. The list is built once, on
// the first call.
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

// The digits of column `coluna` as the ERP lookups compare a CNPJ (no ".", "-", "/" nor blanks).
QString digitosSQL(const QString& coluna)
{
    // For example, a column holding "12.345.678/0001-90" compares as "12345678000190", so
    // punctuated and bare CNPJs stored in the ERP both match the digits bound as parameters.
    return QStringLiteral("REPLACE(REPLACE(REPLACE(REPLACE(") + coluna +
           QStringLiteral(",'.',''),'-',''),'/',''),' ','')");
}

// CNPJs asked for in one read of the ERP's clients: a few statement sizes, the last CNPJ repeated
// to fill one, so that the sizes stay prepared.
int tamanhoDaLeitura(qsizetype faltam)
{
    // Examples: 1 left gives 1, 3 gives 16, 20 gives 128. With 200 left, the loop in
    // ClientesERPPorCNPJ reads 128 and then 72, and the 72 are asked in another 128-slot read.
    for (const int n : {1, 16, 128})
        if (faltam <= n) return n;
    return 128;
}

} // namespace

QString TDMConfig::FormataCNPJ(const QString& sCNPJ)
{
    // A text with a '.' is taken as already punctuated: its groups are kept by position and the
    // separators between them are rewritten. For example, "12.345.678-0001/90" becomes
    // "12.345.678/0001-90", and a 14-character text becomes the 3.3.3-2 form. Other lengths come
    // back unchanged and untrimmed.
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
    // Fourteen digits: "12345678000190" becomes "12.345.678/0001-90".
    if (soDigitos(d) && d.size() == 14)
        return d.mid(0, 2) + u'.' + d.mid(2, 3) + u'.' + d.mid(5, 3) + u'/' + d.mid(8, 4) + u'-' +
               d.mid(12, 2);
    // Eleven digits take the 3.3.3-2 form: "12345678901" becomes "123.456.789-01".
    if (soDigitos(d) && d.size() == 11)
        return d.mid(0, 3) + u'.' + d.mid(3, 3) + u'.' + d.mid(6, 3) + u'-' + d.mid(9, 2);
    return sCNPJ;
}

QString TDMConfig::SelectClientesConfig()
{
    // Reads one configuration client by :CODCLI. TransClienteERP and insereClienteERP then take
    // its columns by these names (CLI_CNPJ, CLI_NOME and so on).
    return MontaString(
        {QStringLiteral("SELECT"),
         QStringLiteral("CLI_CODI, CLI_NOME, CLI_FANT, CLI_CNPJ, CLI_IEST, CLI_TELE, CLI_MAIL, CLI_ENDE,"),
         QStringLiteral("CLI_NEND, CLI_COMP, CLI_BAIR, CLI_TIPO, CLI_CEP, CLI_UF, CLI_DTCA, CLI_CODREP,"),
         QStringLiteral("CLI_NOMCID, CLI_OBSERVACAO"), QStringLiteral("FROM CLIENTE"),
         QStringLiteral("WHERE CLI_CODI = :CODCLI ")});
}

QString TDMConfig::SelectContatosConfig()
{
    // Contacts come ordered by CONT_ITEM, so insereClienteERP writes them to the ERP in the
    // configuration's item order.
    return MontaString(
        {QStringLiteral("SELECT"),
         QStringLiteral("CONT_NOME, CONT_FONE, CONT_MAIL, CONT_NASC, CONT_TIPO, CONT_TEXT, CONT_OBS"),
         QStringLiteral("FROM CONTATO_CLI"), QStringLiteral("WHERE CONT_CCLI = :CODCLI "),
         QStringLiteral("ORDER BY CONT_ITEM")});
}

QString TDMConfig::InsertClienteERP()
{
    // The insert into the table DBLocal gives for ENTIDADE, with one parameter per column of
    // colunasCliente.
    return envio::insertCom(DBLocal(QStringLiteral("ENTIDADE")), colunasCliente());
}

QString TDMConfig::InsertContatoERP()
{
    // Its parameter names are the ones insereClienteERP sets for each contact row.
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
    // The code takes precedence: the CNPJ is used only when the code is blank. When both are
    // blank, the "1 = 2" filter yields no row, so the method returns false and leaves pCodRetorno
    // untouched.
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
    // There is no ORDER BY, so when several ERP clients share the CNPJ, the code returned is
    // whichever row comes first. pCodRetorno is written only on this path.
    pCodRetorno = q->fieldByName(QStringLiteral("CODCLI"))->asString();
    return true;
}

QList<TDMConfig::TClienteERPCNPJ> TDMConfig::ClientesERPPorCNPJ(const QString& pDigitos, bool pReler,
                                                                const QString& pTabela)
{
    // Blank or punctuation-only input gives empty digits and an empty list without any read.
    const QString digitos = envio::digitosCNPJ(pDigitos);
    if (digitos.isEmpty()) return {};
    const QString tabela =
        pTabela.isEmpty() ? DBLocal(QStringLiteral("ENTIDADE")) : NomeSQL(pTabela, QStringLiteral("tabela"));
    // One memo per table, kept in the send cache under the upper-cased name, so names differing
    // only in case share it. Without a cache there is no memo and every call reads the ERP.
    TCacheEnvio::ClientesDaTabela* memo = FCacheEnvio ? &FCacheEnvio->clientesERP[tabela.toUpper()] : nullptr;
    // pReler skips only this lookup. The read that follows still refreshes the memo, so a caller
    // re-asking under a lock sees what the ERP holds now.
    if (memo && !pReler) {
        const auto it = memo->porDigitos.constFind(digitos);
        if (it != memo->porDigitos.constEnd()) return *it;
    }
    // What to read: these digits; at the table's first question in a batch, every CNPJ of the
    // batch that it has not read yet.
    QStringList pedir{digitos};
    // `lote` is set once per table for the cache's life, so only the first question about this
    // table prefetches the batch's other CNPJs. Later misses read just their own digits.
    if (memo && !memo->lote) {
        memo->lote = true;
        for (const QString& d : FCacheEnvio->cnpjsDoLote)
            if (d != digitos && !memo->porDigitos.contains(d)) pedir << d;
    }
    QHash<QString, QList<TClienteERPCNPJ>> achados;
    // Each pass reads up to n of the CNPJs still to ask. For example, 20 CNPJs take one read of
    // 128 slots: D1 to D20 are the twenty, and D21 to D128 repeat the twentieth.
    for (qsizetype ini = 0; ini < pedir.size();) {
        const int n = tamanhoDaLeitura(pedir.size() - ini);
        QStringList marcas;
        for (int i = 1; i <= n; ++i) marcas << ParametroTexto(VZDtERP, QStringLiteral("D%1").arg(i));
        envio::Consulta q(FCacheEnvio, VZDtERP,
                          {QStringLiteral("SELECT CODCLI, NOME, CNPJ FROM ") + tabela,
                           QStringLiteral("WHERE ") + digitosSQL(QStringLiteral("CNPJ")) +
                               QStringLiteral(" IN (") + marcas.join(QStringLiteral(", ")) + u')',
                           QStringLiteral("ORDER BY CODCLI")});
        for (int i = 0; i < n; ++i)
            q->paramByName(QStringLiteral("D%1").arg(i + 1))
                .setAsString(pedir[std::min<qsizetype>(ini + i, pedir.size() - 1)]);
        q->Open();
        data::Field* cod = q->fieldByName(QStringLiteral("CODCLI"));
        data::Field* nome = q->fieldByName(QStringLiteral("NOME"));
        data::Field* cnpj = q->fieldByName(QStringLiteral("CNPJ"));
        for (q->first(); !q->eof(); q->next())
            achados[envio::digitosCNPJ(cnpj->asString())]
                << TClienteERPCNPJ{cod->asString(), nome->asString(), cnpj->asString()};
        ini += n;
    }
    if (memo)
        for (const QString& d : pedir) memo->porDigitos.insert(d, achados.value(d));
    return achados.value(digitos);
}

QString TDMConfig::EscolheClienteERP(const QList<TClienteERPCNPJ>& clientes, const QString& pCodCliERP,
                                     const QString& pCNPJ, const QString& pQuem, const QString& pConsequencia)
{
    // The outcomes, in order: no candidates gives "". A candidate whose trimmed code equals the
    // registered code is returned as listed. A single candidate is returned. Several candidates
    // with none registered throw, naming every one, with pQuem and pConsequencia completing the
    // message.
    if (clientes.isEmpty()) return QString();
    const QString registrado = pCodCliERP.trimmed();
    if (!registrado.isEmpty())
        for (const TClienteERPCNPJ& c : clientes)
            if (c.CodCli.trimmed() == registrado) return c.CodCli;
    if (clientes.size() == 1) return clientes.first().CodCli;
    QStringList nomes;
    for (const TClienteERPCNPJ& c : clientes)
        nomes << QStringLiteral("%1 - %2 (CNPJ \"%3\")").arg(c.CodCli.trimmed(), c.Nome.trimmed(), c.CNPJ);
    throw Exception(QStringLiteral("O CNPJ \"%1\" %2 corresponde a %3 clientes do ERP: %4. Nenhum deles é o "
                                   "cliente do ERP registrado na base de configuração; %5.")
                        .arg(pCNPJ, pQuem)
                        .arg(clientes.size())
                        .arg(nomes.join(QStringLiteral("; ")), pConsequencia));
}

void TDMConfig::UpdateClienteConfig(const QString& pCodCliConfig, const QString& pCodCliERP)
{
    // Records the ERP code on the configuration client. executaEsperando engages `unidade`, which
    // is dereferenced and committed right after.
    envio::Consulta q(FCacheEnvio, VZDtConfig,
                      {QStringLiteral("UPDATE CLIENTE SET"), QStringLiteral("CLI_CODCLIERP = :CODERP"),
                       QStringLiteral("WHERE CLI_CODI = :CLIENTE")});
    q->paramByName(QStringLiteral("CODERP")).setAsString(pCodCliERP);
    q->paramByName(QStringLiteral("CLIENTE")).setAsString(pCodCliConfig);
    // Another workstation writing the same client's code is waited for.
    std::optional<TVZTransactionGuard> unidade;
    envio::executaEsperando(unidade, VZTransactionConfig, *q);
    unidade->Commit();
}

namespace {

// The ERP audit row that comes with a new ERP client copied from configuration client `codConfig`
// without a CNPJ: nothing else finds such a client again after a crash between its commit in the
// ERP and the configuration's record of its code.
const QString kTelaCliente = QStringLiteral("TfmEnvioPedERP");
// The DESCRICAO text that gravaReferenciaCliente writes and clientePelaReferencia searches for by
// equality. It is the only link between the audit row and the configuration client, so changing it
// leaves earlier rows unfound.
QString referenciaCliente(const QString& codConfig)
{
    return QStringLiteral("Inclusão do Cliente no ERP: Cliente da configuração: ") + codConfig;
}
// Prefix of CHAVE, followed by the ERP code. clientePelaReferencia strips exactly this prefix,
// trailing blank included.
const QString kChaveCliente = QStringLiteral("CLIENTE ");

void gravaReferenciaCliente(TDMConfig& dm, const QString& codConfig, const QString& codigo)
{
    // Runs on the ERP connection. insereClienteERP calls it before its unit's Commit, so the row
    // is committed together with the client it points to.
    envio::Consulta q(
        dm.FCacheEnvio, dm.VZDtERP,
        {QStringLiteral("INSERT INTO LOG (USUARIO, DATA, HORA, TELA, DESCRICAO, EMPRESA, CHAVE, "
                        "OPERACAO)"),
         QStringLiteral("VALUES (:USUARIO, CURRENT_DATE, CURRENT_TIMESTAMP, :TELA, :DESCRICAO, "
                        ":EMPRESA, :CHAVE, :OPERACAO)")});
    q->paramByName(QStringLiteral("USUARIO")).setAsString(QStringLiteral("TRALVO"));
    q->paramByName(QStringLiteral("TELA")).setAsString(kTelaCliente);
    q->paramByName(QStringLiteral("DESCRICAO")).setAsString(referenciaCliente(codConfig));
    q->paramByName(QStringLiteral("EMPRESA")).setAsString(dm.EmpresaPat());
    q->paramByName(QStringLiteral("CHAVE")).setAsString(kChaveCliente + codigo);
    q->paramByName(QStringLiteral("OPERACAO")).setAsString(QStringLiteral("Inclusão"));
    q->ExecSQL();
}

// The ERP client copied earlier from configuration client `codConfig` (without a CNPJ), by its
// audit row, when the ERP still holds it; "" otherwise.
QString clientePelaReferencia(TDMConfig& dm, const QString& codConfig)
{
    envio::Consulta q(
        dm.FCacheEnvio, dm.VZDtERP,
        {QStringLiteral("SELECT CHAVE FROM LOG"),
         QStringLiteral("WHERE TELA = :TELA AND EMPRESA = :EMPRESA AND DESCRICAO = :DESCRICAO")});
    q->paramByName(QStringLiteral("TELA")).setAsString(kTelaCliente);
    q->paramByName(QStringLiteral("EMPRESA")).setAsString(dm.EmpresaPat());
    q->paramByName(QStringLiteral("DESCRICAO")).setAsString(referenciaCliente(codConfig));
    q->Open();
    QStringList codigos;
    // Several audit rows may exist for one configuration client. Their codes are all collected,
    // and the cursor is closed before the ERP lookups below run.
    for (q->first(); !q->eof(); q->next()) {
        const QString chave = q->fieldByName(QStringLiteral("CHAVE"))->asString();
        // Rows whose CHAVE lacks the prefix are skipped. For example, "CLIENTE 00042" yields
        // "00042".
        if (chave.startsWith(kChaveCliente)) codigos << chave.mid(kChaveCliente.size()).trimmed();
    }
    q->close();
    // The first candidate the ERP still holds wins. If none of them exists any more, the result is
    // "" and the caller inserts a new client.
    for (const QString& c : codigos) {
        QString achado;
        if (dm.LeClienteERP(c, QString(), achado)) return achado;
    }
    return QString();
}

// A new ERP client (ENTIDADE) with its contacts from the configuration client `cli` and its
// contacts, committed; returns its code. A client without a CNPJ gets its audit row
// (gravaReferenciaCliente) in the same unit of work.
QString insereClienteERP(TDMConfig& dm, TVZQuery& cli, TVZQuery& contatos)
{
    auto campo = [&](const char* nome) { return cli.fieldByName(QString::fromLatin1(nome)); };
    const QString cnpjConfig = campo("CLI_CNPJ")->asString();
    // The statements are built before the key is drawn: a bad table name costs no key.
    envio::Consulta insCli(dm.FCacheEnvio, dm.VZDtERP, {dm.InsertClienteERP()});
    envio::Consulta insCont(dm.FCacheEnvio, dm.VZDtERP, {dm.InsertContatoERP()});
    // This one code is written to the client, to every contact row and to the audit row's CHAVE.
    const QString codigo = dm.ProximoERP(QStringLiteral("ENTIDADE"), QStringLiteral("CODCLI"), 5);
    {
        // Everything up to the Commit at the end of this block belongs to one unit of work: the
        // client, its contacts and, without a CNPJ, the audit row.
        TVZTransactionGuard unidade(dm.VZTransactionERP);
        auto par = [&](const char* nome) -> sql::Param& {
            return insCli->paramByName(QString::fromLatin1(nome));
        };
        // The formatted CNPJ goes to CNPJ, CNPJ_COB and CNPJ_ENT alike. For example,
        // "12345678000190" is written as "12.345.678/0001-90".
        const QString cnpj = TDMConfig::FormataCNPJ(cnpjConfig);
        const Value nome = campo("CLI_NOME")->value();
        const Value iest = campo("CLI_IEST")->value();
        const Value ende = campo("CLI_ENDE")->value();
        const Value bair = campo("CLI_BAIR")->value();
        const Value tele = campo("CLI_TELE")->value();
        const Value cep = campo("CLI_CEP")->value();
        const QString nend = campo("CLI_NEND")->asString();
        // NUM_END receives the full number, while NUM_ENT and NUM_COB receive its first 7
        // characters, and a null stays null. For example, "1234-A fundos" gives "1234-A ".
        const Value nendCurto = campo("CLI_NEND")->isNull() ? Value() : Value(nend.left(7));
        par("CODCLI").setAsString(codigo);
        par("NOME").setValue(nome);
        par("INSCRICAO").setValue(iest);
        par("CNPJ").setAsString(cnpj);
        par("ENDERECO").setValue(ende);
        // The new client gets fixed values for ATIVO, BLOQUEIO, CONDICAO, CREDITO, TIPO_ENTIDADE,
        // SIMPLES and COD_PAIS, none of which come from the configuration client.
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
        // The configuration client has a single address, district, registration, phone and CEP,
        // each copied to the billing and delivery columns too.
        par("END_COB").setValue(ende);
        par("END_ENT").setValue(ende);
        par("INSC_COB").setValue(iest);
        par("INSC_ENT").setValue(iest);
        par("TELEFONE").setValue(tele);
        par("TIPO").setValue(campo("CLI_TIPO")->value());
        par("OBS").setAsMemo(campo("CLI_OBSERVACAO")->asString());
        // Clearing after setAsMemo keeps a null observation null, whatever text asString gave for
        // it.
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

        // first() rewinds the cursor, so every contact is written even if the query was read
        // before. A client without contacts writes none.
        for (contatos.first(); !contatos.eof(); contatos.next()) {
            auto c = [&](const char* nome) {
                return contatos.fieldByName(QString::fromLatin1(nome))->value();
            };
            insCont->paramByName(QStringLiteral("CODCLI")).setAsString(codigo);
            insCont->paramByName(QStringLiteral("TIPO")).setValue(c("CONT_TIPO"));
            insCont->paramByName(QStringLiteral("NOME")).setValue(c("CONT_NOME"));
            insCont->paramByName(QStringLiteral("FONE")).setValue(c("CONT_FONE"));
            insCont->paramByName(QStringLiteral("EMAIL")).setValue(c("CONT_MAIL"));
            const Value nasc = c("CONT_NASC");
            // A null birth date is cleared instead of converted, so it reaches the ERP as null.
            if (nasc.isNull()) insCont->paramByName(QStringLiteral("DT_NASC")).clear();
            else insCont->paramByName(QStringLiteral("DT_NASC")).setAsDateTime(nasc.toDateTime());
            insCont->paramByName(QStringLiteral("OBS")).setValue(c("CONT_OBS"));
            insCont->paramByName(QStringLiteral("TEXTO")).setValue(c("CONT_TEXT"));
            insCont->ExecSQL();
        }
        // The test uses the unformatted configuration CNPJ. A client with no digits gets the audit
        // row, which is the only way clientePelaReferencia can find it after a crash.
        if (envio::digitosCNPJ(cnpjConfig).isEmpty())
            gravaReferenciaCliente(dm, campo("CLI_CODI")->asString(), codigo);
        unidade.Commit();
    }
    return codigo;
}

// Locks, in the unit of work `unidade` opens on the configuration transaction, the configuration
// clients with the CNPJ digits `digitos` (every one, whichever representative registered it) and
// client `codCli`, and answers the ERP code recorded for `codCli` under the lock. A workstation
// copying the same client waits here; on Firebird it then meets an update conflict and starts
// again in a fresh transaction, which sees what the first one committed.
QString travaClientesConfig(TDMConfig& dm, std::optional<TVZTransactionGuard>& unidade, const QString& codCli,
                            const QString& digitos)
{
    // The self-assignment changes no data but makes each matched row one this transaction has
    // written, which holds back other writers of those rows.
    QStringList linhas{QStringLiteral("UPDATE CLIENTE SET CLI_CODCLIERP = CLI_CODCLIERP"),
                       QStringLiteral("WHERE CLI_CODI = :CODCLI")};
    // With digits, the lock extends to every configuration client whose stripped CNPJ equals them.
    // For example, registrations "12.345.678/0001-90" and "12345678000190" by two representatives
    // are both locked. Without digits, only codCli is locked.
    if (!digitos.isEmpty())
        linhas.last() +=
            QStringLiteral(" OR ") + digitosSQL(QStringLiteral("CLI_CNPJ")) + QStringLiteral(" = :DIGITOS");
    envio::Consulta trava(dm.FCacheEnvio, dm.VZDtConfig, linhas);
    trava->paramByName(QStringLiteral("CODCLI")).setAsString(codCli);
    if (!digitos.isEmpty()) trava->paramByName(QStringLiteral("DIGITOS")).setAsString(digitos);
    envio::executaEsperando(unidade, dm.VZTransactionConfig, *trava);
    envio::Consulta le(dm.FCacheEnvio, dm.VZDtConfig,
                       {QStringLiteral("SELECT CLI_CODCLIERP FROM CLIENTE WHERE CLI_CODI = :CODCLI")});
    le->paramByName(QStringLiteral("CODCLI")).setAsString(codCli);
    le->Open();
    // A missing configuration row gives ""; otherwise the code is returned trimmed, and it may be
    // blank.
    return le->isEmpty() ? QString() : le->fieldByName(QStringLiteral("CLI_CODCLIERP"))->asString().trimmed();
}

} // namespace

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

    const QString cnpjConfig = cli->fieldByName(QStringLiteral("CLI_CNPJ"))->asString();
    const QString digitos = envio::digitosCNPJ(cnpjConfig);
    // One ERP client with those digits: it is the client's.
    const QList<TClienteERPCNPJ> antes = ClientesERPPorCNPJ(digitos);
    // Exactly one match is recorded without the lock. With empty digits, ClientesERPPorCNPJ
    // returns no list without reading, so such clients always take the locked path.
    if (antes.size() == 1) {
        UpdateClienteConfig(pCodCliConfig, antes.first().CodCli);
        return true;
    }
    // None (or several): decided under the lock, on what the ERP holds then.
    std::optional<TVZTransactionGuard> unidade;
    const QString registrado = travaClientesConfig(*this, unidade, pCodCliConfig, digitos);
    QString codigo;
    if (!digitos.isEmpty()) {
        // The list is re-read with pReler, because another workstation may have inserted the
        // client before the lock was taken. An empty list yields "" and leads to an insert; an
        // exception from EscolheClienteERP leaves before any Commit.
        codigo = EscolheClienteERP(ClientesERPPorCNPJ(digitos, true), registrado, cnpjConfig,
                                   QStringLiteral("do cliente %1 da base de configuração").arg(pCodCliConfig),
                                   QStringLiteral("o cliente não foi copiado para o ERP"));
    } else if (!registrado.isEmpty()) {
        // Without a CNPJ the client is found by the code another workstation recorded meanwhile.
        QString achado;
        // A registered code that the ERP no longer holds leaves codigo empty, so the audit row is
        // tried next.
        if (LeClienteERP(registrado, QString(), achado)) codigo = achado;
    }
    // Or by the audit row written with it, when the configuration's record of its code was lost
    // (a crash between the two commits).
    if (codigo.isEmpty() && digitos.isEmpty()) codigo = clientePelaReferencia(*this, pCodCliConfig);
    if (codigo.isEmpty()) {
        codigo = insereClienteERP(*this, *cli, *contatos);
        if (FCacheEnvio && !digitos.isEmpty()) {
            // The batch's later orders of this client find it without another read.
            auto& memo = FCacheEnvio->clientesERP[DBLocal(QStringLiteral("ENTIDADE")).toUpper()];
            const QString gravado = FormataCNPJ(cnpjConfig);
            // The new client is appended to the memo only when formatting kept the same digits,
            // since that is the CNPJ the ERP row holds. Otherwise the entry is dropped, so the
            // next question reads the ERP.
            if (envio::digitosCNPJ(gravado) == digitos)
                memo.porDigitos[digitos] << TClienteERPCNPJ{
                    codigo, cli->fieldByName(QStringLiteral("CLI_NOME"))->asString(), gravado};
            else memo.porDigitos.remove(digitos);
        }
    }
    // The code is recorded, then the unit opened by travaClientesConfig is committed, releasing
    // the locks that held other workstations back.
    UpdateClienteConfig(pCodCliConfig, codigo);
    unidade->Commit();
    return true;
}

bool TDMConfig::LeCEPERP(const QString& pCEP)
{
    // Tests only whether the CEP exists in the ERP's CADCEP. The query comes from novaConsulta, so
    // it is not kept in the send cache.
    const auto q =
        novaConsulta(VZDtERP, QStringLiteral("SELECT 1 FROM ") + DBLocal(QStringLiteral("CADCEP")) +
                                  QStringLiteral(" WHERE CEP = :CEP"));
    q->paramByName(QStringLiteral("CEP")).setAsString(pCEP);
    q->Open();
    return !q->isEmpty();
}

bool TDMConfig::ExisteCFGContato(const QString& sCodCli)
{
    // True when the configuration client has at least one contact.
    const auto q = novaConsulta(
        VZDtConfig, QStringLiteral("SELECT CONT_CCLI FROM CONTATO_CLI WHERE CONT_CCLI = :CODCLI"));
    q->paramByName(QStringLiteral("CODCLI")).setAsString(sCodCli);
    q->Open();
    return !q->isEmpty();
}

} // namespace vz
