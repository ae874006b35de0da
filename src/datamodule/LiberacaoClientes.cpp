// Release of clients and contacts: the ERP clients of the configuration's representatives are
// inserted into or rewritten in the configuration database's CLIENTE, new ones with their contacts.
#include "LiberacaoClientes.h"

#include "LiberacaoComum.h"
#include "UnidadeConfig.h"
#include "UntDMConfig.h"

#include <QHash>
#include <QSet>

namespace vz {

namespace {

using liberacao::Escrita;
using liberacao::Progresso;
using liberacao::texto;
using unidade::codigoConfig;
using unidade::prepara;

void poeLinhas(TVZQuery& q, std::initializer_list<const char*> linhas)
{
    for (const char* l : linhas) q.sql().add(QString::fromUtf8(l));
}

// The columns of the client list, in statement order; the second branch takes CODREP from CLI_COM.
QStringList colunasClientes(const char* codrep)
{
    QStringList l;
    for (const char* c : {"CLI.CODCLI,",   codrep,          "CLI.NOME,",    "CLI.INSCRICAO,",
                          "CLI.CNPJ,",     "CLI.ENDERECO,", "CLI.BAIRRO,",  "CLI.FANTASIA,",
                          "CLI.TELEFONE,", "CLI.EMAIL,",    "CLI.NUM_END,", "CLI.COMPLEMENTO,",
                          "CLI.TIPO,",     "CLI.CEP,",      "CID.COD_EST,", "CLI.DATA_CAD,",
                          "CID.NOME_CID,", "CLI.OBS,",      "CLI.DIAS,",    "CLI.ATIVO,",
                          "CLI.BLOQUEIO,", "CLI.CONDICAO"})
        l << QString::fromUtf8(c);
    return l;
}

// The columns written alike by the client insert and the update, by parameter.
const QList<liberacao::Coluna> kColunasCliente{{"CLI_CODI", "CLI_CODI"},
                                               {"CLI_NOME", "CLI_NOME"},
                                               {"CLI_FANT", "CLI_FANT"},
                                               {"CLI_CNPJ", "CLI_CNPJ"},
                                               {"CLI_IEST", "CLI_IEST"},
                                               {"CLI_TELE", "CLI_TELE"},
                                               {"CLI_MAIL", "CLI_MAIL"},
                                               {"CLI_ENDE", "CLI_ENDE"},
                                               {"CLI_NEND", "CLI_NEND"},
                                               {"CLI_COMP", "CLI_COMP"},
                                               {"CLI_BAIR", "CLI_BAIR"},
                                               {"CLI_TIPO", "CLI_TIPO"},
                                               {"CLI_CEP", "CLI_CEP"},
                                               {"CLI_UF", "CLI_UF"},
                                               {"CLI_DTCA", "CLI_DTCA"},
                                               {"CLI_CODCLIREP", "CLI_CODCLIREP"},
                                               {"CLI_CODREP", "CLI_CODREP"},
                                               {"CLI_IDENVIADO", "CLI_IDENVIADO"},
                                               {"CLI_CODCLIERP", "CLI_CODCLIERP"},
                                               {"CLI_NOMCID", "CLI_NOMCID"},
                                               {"CLI_OBSERVACAO", "CLI_OBSERVACAO"},
                                               {"CLI_NRDIAS", "CLI_NRDIAS"},
                                               {"CLI_IDSTATUS", "CLI_IDSTATUS"},
                                               {"CLI_PRZMEDIO", "CLI_PRZMEDIO"}};

// A client is named by its ERP code and its representative.
const QList<liberacao::Rotulo> kRotulosCliente{{"Cliente: ", {"CLI_CODCLIERP"}},
                                               {"Representante: ", {"CLI_CODREP"}}};

const Escrita kInsercaoClientes{"Erro ao gravar os clientes da carga.",
                                "CLIENTE",
                                kColunasCliente,
                                {QStringLiteral("CLI_CODI")},
                                kRotulosCliente};

const Escrita kAtualizacaoClientes{
    "Erro ao atualizar os clientes da carga.", "CLIENTE", kColunasCliente, {}, kRotulosCliente};

const Escrita kContatos{"Erro ao gravar os contatos dos clientes da carga.",
                        "CONTATO_CLI",
                        {{"CONT_CCLI", "CONT_CCLI"},
                         {"CONT_ITEM", "CONT_ITEM"},
                         {"CONT_NOME", "CONT_NOME"},
                         {"CONT_FONE", "CONT_FONE"},
                         {"CONT_MAIL", "CONT_MAIL"},
                         {"CONT_NASC", "CONT_NASC"},
                         {"CONT_TIPO", "CONT_TIPO"},
                         {"CONT_TEXT", "CONT_TEXT"},
                         {"CONT_OBS", "CONT_OBS"}},
                        {QStringLiteral("CONT_CCLI"), QStringLiteral("CONT_ITEM")},
                        {{"Contato: ", {"CONT_ITEM", "CONT_NOME"}}}};

// A date-time field; Null stays Null (no 1899 date for an unknown day).
Value dataHora(data::Field* f)
{
    return f->isNull() ? Value() : Value(f->asDateTime());
}

} // namespace

TLiberacaoClientes::TLiberacaoClientes(TDMConfig& dm) : m_dm(dm)
{
    VZQClientes.setName(QStringLiteral("VZQClientes"));
    VZQClientes.setConnection(&m_dm.VZDtERP);
    VZQCfgClientes.setName(QStringLiteral("VZQCfgClientes"));
    VZQCfgClientes.setConnection(&m_dm.VZDtConfig);
    VZQContatos.setName(QStringLiteral("VZQContatos"));
    VZQContatos.setConnection(&m_dm.VZDtERP);
}

// ---- helpers --------------------------------------------------------------------------------------------

int TLiberacaoClientes::CalculaPrzMedioCliente(const QString& sCondicao)
{
    QString resto = sCondicao.trimmed();
    if (resto.isEmpty()) return 0;
    qint64 soma = 0;
    int parcelas = 0;
    while (!resto.trimmed().isEmpty()) {
        resto = resto.trimmed();
        bool ok = false;
        const int dias = resto.left(3).trimmed().toInt(&ok);
        soma += ok ? dias : 0;
        ++parcelas;
        resto.remove(0, 3);
    }
    return int(soma / parcelas);
}

QString TLiberacaoClientes::StatusCliente(const QString& pAtivo, const QString& pBloqueio)
{
    if (pAtivo != QLatin1String("S")) return QStringLiteral("N");
    if (pBloqueio != QLatin1String("N")) return QStringLiteral("B");
    return QStringLiteral("S");
}

QString TLiberacaoClientes::ListaRepresConfig()
{
    if (!m_dm.SelectVZQCfgRepres(int(codigoConfig(m_dm).toInt64())))
        return TDMConfig::QuotedStr(QStringLiteral("zz"));
    TVZQuery& repres = m_dm.VZQCfgRepres;
    const int linha = repres.recNo();
    QStringList lista;
    data::Field* codrep = repres.fieldByName(QStringLiteral("CODREP"));
    for (repres.first(); !repres.eof(); repres.next()) lista << TDMConfig::QuotedStr(codrep->asString());
    repres.setRecNo(linha);
    return lista.join(QStringLiteral(", "));
}

// ---- reads ----------------------------------------------------------------------------------------------

QStringList TLiberacaoClientes::SQLClientes()
{
    const QString reps = ListaRepresConfig();
    const QString cep = QStringLiteral("LEFT JOIN ") + m_dm.DBLocal(QStringLiteral("CADCEP")) +
                        QStringLiteral(" CEPS ON (CLI.CEP = CEPS.CEP)");
    const QString cidade = QStringLiteral("LEFT JOIN ") + m_dm.DBLocal(QStringLiteral("CIDADE")) +
                           QStringLiteral(" CID ON (CEPS.COD_CID = CID.COD_CID)");
    const QString entidade = m_dm.DBLocal(QStringLiteral("ENTIDADE"));
    const QString tipo = QStringLiteral("WHERE (CLI.TIPO_ENTIDADE IN ('C','CF'))");

    QStringList sql;
    sql << QStringLiteral("SELECT") << colunasClientes("CLI.CODREP,");
    sql << QStringLiteral("FROM ") + entidade + QStringLiteral(" CLI") << cep << cidade << tipo;
    sql << QStringLiteral("AND (CLI.CODREP IN (") + reps + QStringLiteral("))");
    sql << QStringLiteral("UNION ALL");
    sql << QStringLiteral("SELECT") << colunasClientes("COM.CODREP,");
    sql << QStringLiteral("FROM ") + m_dm.DBLocal(QStringLiteral("CLI_COM")) + QStringLiteral(" COM");
    sql << QStringLiteral("INNER JOIN ") + entidade + QStringLiteral(" CLI ON (CLI.CODCLI = COM.CODCLI)");
    sql << cep << cidade << tipo;
    sql << QStringLiteral("AND (COM.CODREP IN (") + reps + QStringLiteral("))");
    sql << QStringLiteral("ORDER BY 1,2");
    return sql;
}

int TLiberacaoClientes::SelectVZClientes()
{
    const QStringList sql = SQLClientes();
    prepara(VZQClientes, m_dm.VZDtERP);
    for (const QString& l : sql) VZQClientes.sql().add(l);
    VZQClientes.Open();
    return VZQClientes.recordCount();
}

bool TLiberacaoClientes::SelectVZCfgClientes(const QString& pCodRep, const QString& pCNPJ, QString& psStatus)
{
    // The statement stays prepared from one client to the next.
    const QStringList texto{QStringLiteral("SELECT CLI_IDSTATUS "), QStringLiteral("FROM CLIENTE CLI"),
                            QStringLiteral("WHERE CLI_CODREP = ") +
                                TDMConfig::ParametroTexto(m_dm.VZDtConfig, QStringLiteral("CODREP")),
                            QStringLiteral("AND CLI_CNPJ  = ") +
                                TDMConfig::ParametroTexto(m_dm.VZDtConfig, QStringLiteral("CNPJ"))};
    if (VZQCfgClientes.active()) VZQCfgClientes.close();
    if (VZQCfgClientes.Database() != &m_dm.VZDtConfig || VZQCfgClientes.sql().lines() != texto) {
        prepara(VZQCfgClientes, m_dm.VZDtConfig);
        for (const QString& l : texto) VZQCfgClientes.sql().add(l);
    }
    VZQCfgClientes.paramByName(QStringLiteral("CODREP")).setAsString(pCodRep);
    VZQCfgClientes.paramByName(QStringLiteral("CNPJ")).setAsString(pCNPJ);
    VZQCfgClientes.Open();
    const bool novo = VZQCfgClientes.isEmpty();
    if (!novo) psStatus = VZQCfgClientes.fieldByName(QStringLiteral("CLI_IDSTATUS"))->asString();
    VZQCfgClientes.close();
    return novo;
}

void TLiberacaoClientes::SelectVZContatos(bool pPrimeira, const QString& pCodcli)
{
    if (VZQContatos.active()) VZQContatos.close();
    if (pPrimeira) {
        prepara(VZQContatos, m_dm.VZDtERP);
        poeLinhas(VZQContatos, {"SELECT", "CT.CODCLI,", "CT.NOME,", "CT.FONE,", "CT.EMAIL,", "CT.DT_NASC,",
                                "CT.TIPO,", "CT.OBS,", "CT.TEXTO"});
        VZQContatos.sql().add(QStringLiteral("FROM ") + m_dm.DBLocal(QStringLiteral("CONTATO")) +
                              QStringLiteral(" CT"));
        VZQContatos.sql().add(QStringLiteral("WHERE CT.CODCLI = ") +
                              TDMConfig::ParametroTexto(m_dm.VZDtERP, QStringLiteral("CODCLI")));
        VZQContatos.sql().add(QStringLiteral("AND (CT.NOME IS NOT NULL)"));
    }
    VZQContatos.paramByName(QStringLiteral("CODCLI")).setAsString(pCodcli);
    VZQContatos.Open();
}

// ---- the release of clients -------------------------------------------------------------------------------

bool TLiberacaoClientes::GravaCfgClientes(bool pbRecarrega, IProgressSink* poProgresso, bool bPrazoMedio)
{
    const Progresso barra{poProgresso};
    barra.legenda(QStringLiteral("Gravando os Clientes"));

    TVZQuery insCliente;
    insCliente.setDatabase(&m_dm.VZDtConfig);
    poeLinhas(insCliente, {"INSERT INTO CLIENTE (", "CLI_CODI, CLI_NOME, CLI_FANT, CLI_CNPJ, CLI_IEST,",
                           "CLI_TELE, CLI_MAIL, CLI_ENDE, CLI_NEND, CLI_COMP,",
                           "CLI_BAIR, CLI_TIPO, CLI_CEP, CLI_UF, CLI_DTCA,",
                           "CLI_CODCLIREP, CLI_CODREP, CLI_IDENVIADO, CLI_CODCLIERP,",
                           "CLI_NOMCID, CLI_OBSERVACAO, CLI_NRDIAS, CLI_IDSTATUS, CLI_PRZMEDIO", ") VALUES (",
                           ":CLI_CODI, :CLI_NOME, :CLI_FANT, :CLI_CNPJ, :CLI_IEST,",
                           ":CLI_TELE, :CLI_MAIL, :CLI_ENDE, :CLI_NEND, :CLI_COMP,",
                           ":CLI_BAIR, :CLI_TIPO, :CLI_CEP, :CLI_UF, :CLI_DTCA,",
                           ":CLI_CODCLIREP, :CLI_CODREP, :CLI_IDENVIADO, :CLI_CODCLIERP,",
                           ":CLI_NOMCID, :CLI_OBSERVACAO, :CLI_NRDIAS, :CLI_IDSTATUS, :CLI_PRZMEDIO)"});
    TVZQuery insContato;
    insContato.setDatabase(&m_dm.VZDtConfig);
    poeLinhas(insContato,
              {"INSERT INTO CONTATO_CLI (", "CONT_CCLI, CONT_ITEM, CONT_NOME, CONT_FONE, CONT_MAIL,",
               "CONT_NASC, CONT_TIPO, CONT_TEXT, CONT_OBS", ") VALUES (",
               ":CONT_CCLI, :CONT_ITEM, :CONT_NOME, :CONT_FONE, ",
               ":CONT_MAIL, :CONT_NASC, :CONT_TIPO, :CONT_TEXT, :CONT_OBS)"});
    TVZQuery updCliente;
    updCliente.setDatabase(&m_dm.VZDtConfig);
    poeLinhas(updCliente,
              {"UPDATE CLIENTE SET ",
               "CLI_NOME = :CLI_NOME, CLI_FANT = :CLI_FANT, CLI_IEST = :CLI_IEST, CLI_TELE = :CLI_TELE,",
               "CLI_MAIL = :CLI_MAIL, CLI_ENDE = :CLI_ENDE, CLI_NEND = :CLI_NEND, CLI_COMP = :CLI_COMP,",
               "CLI_BAIR = :CLI_BAIR, CLI_TIPO = :CLI_TIPO, CLI_CEP = :CLI_CEP, CLI_UF = :CLI_UF,",
               "CLI_DTCA = :CLI_DTCA, CLI_CODREP = :CLI_CODREP,",
               "CLI_CODCLIERP = :CLI_CODCLIERP, CLI_NOMCID = :CLI_NOMCID,",
               "CLI_OBSERVACAO = :CLI_OBSERVACAO, CLI_NRDIAS = :CLI_NRDIAS, CLI_IDSTATUS = :CLI_IDSTATUS,",
               "CLI_IDENVIADO = :CLI_IDENVIADO, CLI_PRZMEDIO = :CLI_PRZMEDIO",
               // Keyed on the stored row's code (no index serves representative and CNPJ).
               "WHERE CLI_CODI = :CLI_CODI", "AND CLI_CNPJ = :CLI_CNPJ", "AND CLI_CODREP = :CLI_CODREP"});

    const liberacao::Fecha fecha{{&VZQClientes, &VZQContatos}};

    return unidade::grava(m_dm, [&] {
        qint64 proximo = 0;
        bool numero = false;
        barra.espera([&] {
            proximo = m_dm.Proximo(&m_dm.VZDtConfig, QStringLiteral("CLIENTE"), QStringLiteral("CLI_CODI"), 5)
                          .toLongLong(&numero);
        });
        if (!numero) proximo = 1;

        barra.espera([&] { SelectVZClientes(); });
        const int linhas = VZQClientes.recordCount();
        barra.maximo(linhas);
        insCliente.params().setArraySize(linhas);
        updCliente.params().setArraySize(linhas);

        const auto f = [this](const char* nome) { return VZQClientes.fieldByName(QLatin1String(nome)); };
        data::Field* fCodcli = f("CODCLI");
        data::Field* fCodrep = f("CODREP");
        data::Field* fCnpj = f("CNPJ");
        data::Field* fAtivo = f("ATIVO");
        data::Field* fBloqueio = f("BLOQUEIO");
        data::Field* fDias = f("DIAS");
        data::Field* fCondicao = f("CONDICAO");

        // Columns written alike by the insert and the update.
        const auto comuns = [&](TVZQuery& q, int i, const QString& status) {
            const auto poe = [&](const char* nome, const Value& v) {
                q.paramByName(QLatin1String(nome)).setValueAt(i, v);
            };
            poe("CLI_NOME", texto(f("NOME")));
            poe("CLI_FANT", texto(f("FANTASIA")));
            poe("CLI_CNPJ", texto(fCnpj));
            poe("CLI_IEST", texto(f("INSCRICAO")));
            poe("CLI_TELE", texto(f("TELEFONE")));
            poe("CLI_MAIL", texto(f("EMAIL")));
            poe("CLI_ENDE", texto(f("ENDERECO")));
            poe("CLI_NEND", texto(f("NUM_END")));
            poe("CLI_COMP", texto(f("COMPLEMENTO")));
            poe("CLI_BAIR", texto(f("BAIRRO")));
            poe("CLI_TIPO", texto(f("TIPO")));
            poe("CLI_CEP", texto(f("CEP")));
            poe("CLI_UF", texto(f("COD_EST")));
            poe("CLI_DTCA", dataHora(f("DATA_CAD")));
            poe("CLI_CODREP", texto(fCodrep));
            poe("CLI_CODCLIERP", texto(fCodcli));
            poe("CLI_NOMCID", texto(f("NOME_CID")));
            poe("CLI_OBSERVACAO", texto(f("OBS")));
            poe("CLI_NRDIAS", Value(fDias->isNull() ? 0 : fDias->asInteger()));
            poe("CLI_IDSTATUS", Value(status));
            poe("CLI_PRZMEDIO", Value(bPrazoMedio ? CalculaPrzMedioCliente(fCondicao->asString()) : 0));
        };

        // What the configuration database held before the run, read once: the lookups of the loop
        // see the same rows SelectVZCfgClientes would (the run's own inserts come after the loop),
        // and the update reaches every stored row of the pair through its code.
        // Firebird compares texts without their trailing blanks; so does the key.
        const auto chave = [](const QString& rep, const QString& cnpj) {
            QString k = rep;
            while (k.endsWith(u' ')) k.chop(1);
            k += QChar(u'\x1f') + cnpj;
            while (k.endsWith(u' ')) k.chop(1);
            return k;
        };
        struct Gravado {
            QString status; // of the first row read, as the lookup gives it
            QList<Value> codigos;
        };
        QHash<QString, Gravado> gravados;
        barra.espera([&] {
            TVZQuery q;
            q.setDatabase(&m_dm.VZDtConfig);
            q.sql().add(QStringLiteral("SELECT CLI_CODI, CLI_CODREP, CLI_CNPJ, CLI_IDSTATUS FROM CLIENTE"));
            q.sql().add(QStringLiteral("WHERE CLI_CODREP IN (") + ListaRepresConfig() + QStringLiteral(")"));
            q.Open();
            data::Field* codi = q.fieldByName(QStringLiteral("CLI_CODI"));
            data::Field* rep = q.fieldByName(QStringLiteral("CLI_CODREP"));
            data::Field* cnpj = q.fieldByName(QStringLiteral("CLI_CNPJ"));
            data::Field* st = q.fieldByName(QStringLiteral("CLI_IDSTATUS"));
            for (q.first(); !q.eof(); q.next()) {
                if (rep->isNull() || cnpj->isNull()) continue; // no equality matches a Null
                const QString k = chave(rep->asString(), cnpj->asString());
                auto g = gravados.find(k);
                if (g == gravados.end()) g = gravados.insert(k, Gravado{st->asString(), {}});
                g->codigos << codi->value();
            }
        });

        QSet<QString> tratados;
        bool primeiroContato = true;
        int inseridos = 0;
        int alterados = 0;
        int linha = 0;
        for (VZQClientes.first(); !VZQClientes.eof(); VZQClientes.next()) {
            ++linha;
            const QString codcli = fCodcli->asString();
            const QString codrep = fCodrep->asString();
            const QString par = codcli + QLatin1Char('-') + codrep;
            if (!tratados.contains(par)) {
                tratados.insert(par);
                const QString status = StatusCliente(fAtivo->asString(), fBloqueio->asString());
                const auto achado = gravados.constFind(chave(codrep, fCnpj->asString()));
                if (achado == gravados.cend()) {
                    if (fAtivo->asString() == QLatin1String("S")) {
                        const QString codigo = TDMConfig::CompletaZeros(proximo, 5);
                        insCliente.paramByName(QStringLiteral("CLI_CODI"))
                            .setValueAt(inseridos, Value(codigo));
                        insCliente.paramByName(QStringLiteral("CLI_CODCLIREP"))
                            .setValueAt(inseridos, Value(QString()));
                        insCliente.paramByName(QStringLiteral("CLI_IDENVIADO"))
                            .setValueAt(inseridos, Value(QStringLiteral("N")));
                        comuns(insCliente, inseridos, status);

                        SelectVZContatos(primeiroContato, codcli);
                        primeiroContato = false;
                        const int contatos = VZQContatos.recordCount();
                        insContato.params().setArraySize(contatos);
                        const auto c = [this](const char* nome) {
                            return VZQContatos.fieldByName(QLatin1String(nome));
                        };
                        int item = 0;
                        for (VZQContatos.first(); !VZQContatos.eof(); VZQContatos.next()) {
                            const auto poe = [&](const char* nome, const Value& v) {
                                insContato.paramByName(QLatin1String(nome)).setValueAt(item, v);
                            };
                            poe("CONT_CCLI", Value(codigo));
                            poe("CONT_ITEM", Value(item + 1));
                            poe("CONT_NOME", texto(c("NOME")));
                            poe("CONT_FONE", texto(c("FONE")));
                            poe("CONT_MAIL", texto(c("EMAIL")));
                            poe("CONT_NASC", dataHora(c("DT_NASC")));
                            poe("CONT_TIPO", texto(c("TIPO")));
                            poe("CONT_TEXT", texto(c("TEXTO")));
                            poe("CONT_OBS", texto(c("OBS")));
                            ++item;
                        }
                        if (item > 0)
                            liberacao::executa(m_dm, insContato, item, kContatos,
                                               {QStringLiteral("Cliente: ") + codcli});
                        ++proximo;
                        ++inseridos;
                    }
                } else if (pbRecarrega || status != achado->status) {
                    // One update per stored row of the pair, as the pair's WHERE would reach them.
                    for (const Value& codi : achado->codigos) {
                        if (alterados == updCliente.params().arraySize())
                            updCliente.params().setArraySize(qMax(16, 2 * alterados));
                        updCliente.paramByName(QStringLiteral("CLI_CODI")).setValueAt(alterados, codi);
                        updCliente.paramByName(QStringLiteral("CLI_IDENVIADO"))
                            .setValueAt(alterados,
                                        Value(pbRecarrega ? QStringLiteral("S") : QStringLiteral("R")));
                        comuns(updCliente, alterados, status);
                        ++alterados;
                    }
                }
            }
            barra.posicao(linha);
        }
        VZQClientes.close();
        if (VZQContatos.active()) VZQContatos.close();
        barra.espera([&] {
            if (inseridos > 0) liberacao::executa(m_dm, insCliente, inseridos, kInsercaoClientes);
            if (alterados > 0) liberacao::executa(m_dm, updCliente, alterados, kAtualizacaoClientes);
        });
    });
}

} // namespace vz
