#pragma once
// The release's steps on bare connections, written from what each step must write (not from the
// statements the project sends): the ERP rows read with the release's own queries, the
// configuration database's rows that decide what is written read once, and the same rows
// written with prepared statements and text parameters, committed as the release commits.
#include "BareDb.h"

#include "datamodule/LiberacaoClientes.h"
#include "datamodule/LiberacaoProdutos.h"
#include "datamodule/UntDMConfig.h"
#include "platform/text/Win1252.h"

#include <QDateTime>
#include <QHash>
#include <QSet>

#include <vector>

namespace vzbench {

// The release's ERP queries as its services build them for the configuration under VZQCadConfig.
struct ConsultasLiberacao {
    QByteArray produtos, itens, ordem, clientes, contatos, tamanhos, grupos, representantes;
    bool materiais = false;
};

inline QByteArray textoSql(const QStringList& linhas)
{
    return vz::text::toWin1252(linhas.join(QStringLiteral("\r\n")));
}

inline ConsultasLiberacao consultasLiberacao(vz::TDMConfig& dm)
{
    vz::TLiberacaoProdutos produtos(dm);
    vz::TLiberacaoClientes clientes(dm);
    ConsultasLiberacao c;
    c.produtos = textoSql(produtos.SQLProdutos());
    c.itens = textoSql(produtos.SQLItens());
    c.ordem = textoSql(produtos.SQLOrdem());
    c.clientes = textoSql(clientes.SQLClientes());
    c.contatos =
        vz::text::toWin1252(QStringLiteral("SELECT CT.CODCLI, CT.NOME, CT.FONE, CT.EMAIL, CT.DT_NASC, "
                                           "CT.TIPO, CT.OBS, CT.TEXTO FROM %1 CT WHERE CT.NOME IS NOT NULL")
                                .arg(dm.DBLocal(QStringLiteral("CONTATO"))));
    c.tamanhos = vz::text::toWin1252(
        QStringLiteral("SELECT TT.TAM, TT.FAIXA_PRECO FROM %1 TT").arg(dm.DBLocal(QStringLiteral("TABTAM"))));
    c.grupos = vz::text::toWin1252(QStringLiteral("SELECT CADCOR.GRUPO, CADCOR.COR FROM %1 CADCOR ORDER BY "
                                                  "CADCOR.GRUPO, CADCOR.COR")
                                       .arg(dm.DBLocal(QStringLiteral("CADCOR"))));
    QStringList reps;
    if (dm.SelectVZQCfgRepres(int(dm.VZQCadConfig.fieldByName(QStringLiteral("CONF_CODIGO"))->asInteger())))
        for (dm.VZQCfgRepres.first(); !dm.VZQCfgRepres.eof(); dm.VZQCfgRepres.next())
            reps << vz::TDMConfig::QuotedStr(
                dm.VZQCfgRepres.fieldByName(QStringLiteral("CODREP"))->asString());
    c.representantes =
        vz::text::toWin1252(reps.isEmpty() ? QStringLiteral("'zz'") : reps.join(QStringLiteral(", ")));
    c.materiais =
        dm.VZQCadConfig.fieldByName(QStringLiteral("CONF_IDTPITEM"))->asString() != QLatin1String("P");
    return c;
}

// A value read by a bare connection as the text parameter that writes it: Null reads as an empty
// text, as the release reads its text fields; a timestamp as 'YYYY-MM-DD HH:MM:SS'.
inline QByteArray texto(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1();
    if (v.typeId() == QMetaType::QDate) return v.toDate().toString(Qt::ISODate).toLatin1();
    QByteArray t = vz::text::toWin1252(v.toString());
    if (t.isNull()) t = QByteArray("");
    return t;
}
// A date column's value; Null stays Null.
inline QByteArray data(const QVariant& v)
{
    return v.isNull() ? QByteArray() : texto(v).left(10);
}
inline QByteArray numero(qint64 n)
{
    return QByteArray::number(n);
}

// Counts the statements a bare step runs.
struct Nua {
    BareDb& erp;
    BareDb& cfg;
    int execucoes = 0;

    Rows le(BareDb& db, const QByteArray& sql, const std::vector<QByteArray>& params = {})
    {
        ++execucoes;
        Rows out;
        db.run(sql, params, true, out);
        return out;
    }
    void escreve(const QByteArray& sql, const std::vector<QByteArray>& params)
    {
        ++execucoes;
        Rows nada;
        cfg.run(sql, params, false, nada);
    }
};

// Products: the configuration's rows deleted, the ERP's products inserted with their delivery dates.
inline void produtosNus(Nua& n, const ConsultasLiberacao& c, int conf)
{
    const QByteArray codigo = numero(conf);
    n.escreve("DELETE FROM PRODUTO WHERE PROD_CONF = ?", {codigo});
    QHash<QString, QByteArray> entregas;
    for (const auto& r :
         n.le(n.cfg, "SELECT ENPR_CODIGO, ENPR_DATA FROM ENTREGA_PROD WHERE ENPR_CONFIG = ?", {codigo}))
        if (!entregas.contains(r[0].toString())) entregas.insert(r[0].toString(), data(r[1]));
    // Columns: CODIGO, DESCRICAO, COLECAO, PESO, UNIDADE, LINHA, DESCLINHA, MARCA, DESC_MARCA, GRUPO,
    // DESC_GRUPO.
    for (const auto& r : n.le(n.erp, c.produtos))
        n.escreve("INSERT INTO PRODUTO (PROD_CONF, PROD_CODI, PROD_DESC, PROD_UNID, PROD_PESO, PROD_COLECAO, "
                  "PROD_LINHA, PROD_DESCLINHA, PROD_DT_ENTREGA, PROD_MARCA, PROD_DESCMARCA, PROD_GRUPO, "
                  "PROD_DESCGRUPO) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                  {codigo, texto(r[0]), texto(r[1]), texto(r[4]),
                   QByteArray::number(r[3].toDouble(), 'g', 17), texto(r[2]), texto(r[5]), texto(r[6]),
                   entregas.value(r[0].toString()), texto(r[7]), texto(r[8]), texto(r[9]), texto(r[10])});
    n.cfg.commitRetaining();
}

// Item grid: the configuration's rows deleted, the ERP's items inserted with their sold-out and
// stock-blocked flags, size band (`porFaixa`) and colour group (`porGrupo`).
inline void itensNus(Nua& n, const ConsultasLiberacao& c, int conf, bool porFaixa, bool porGrupo)
{
    const QByteArray codigo = numero(conf);
    n.escreve("DELETE FROM PA_ITEN WHERE PAIT_CONFIG = ?", {codigo});
    const auto chave = [](const QVariant& a, const QVariant& b, const QVariant& t) {
        return a.toString() + u'\x1f' + b.toString() + u'\x1f' + t.toString();
    };
    QSet<QString> esgotados, bloqueados;
    for (const auto& r :
         n.le(n.cfg, "SELECT CIE_CODI, CIE_COR, CIE_TAM FROM CONFIG_ITENS_ESGOTADOS WHERE CIE_CONFIG = ?",
              {codigo}))
        esgotados.insert(chave(r[0], r[1], r[2]));
    for (const auto& r :
         n.le(n.cfg, "SELECT CIB_CODI, CIB_COR, CIB_TAM FROM CONFIG_ITENS_BLOQ_EST WHERE CIB_CONFIG = ?",
              {codigo}))
        bloqueados.insert(chave(r[0], r[1], r[2]));
    QHash<QString, QByteArray> faixas, grupos;
    porFaixa = porFaixa && !c.materiais;
    if (porFaixa)
        for (const auto& r : n.le(n.erp, c.tamanhos))
            if (!faixas.contains(r[0].toString())) faixas.insert(r[0].toString(), texto(r[1]));
    if (porGrupo)
        for (const auto& r : n.le(n.erp, c.grupos))
            if (!grupos.contains(r[1].toString())) grupos.insert(r[1].toString(), texto(r[0]));
    const QByteArray uu("UU");
    // Columns: CODIGO, COR, TAM, DESCRICAO, POSICAO.
    for (const auto& r : n.le(n.erp, c.itens)) {
        const QString k = chave(r[0], r[1], r[2]);
        n.escreve(
            "INSERT INTO PA_ITEN (PAIT_CONFIG, PAIT_CODI, PAIT_COR, PAIT_TAM, PAIT_DSCOR, PAIT_IDESGOTADO, "
            "PAIT_BLOQUEIA_EST, PAIT_FAIXA_TAM, PAIT_POS_TAM, PAIT_GRUPO_COR) VALUES (?, ?, ?, ?, ?, ?, ?, "
            "?, ?, ?)",
            {codigo, texto(r[0]), texto(r[1]), texto(r[2]), texto(r[3]), esgotados.contains(k) ? "S" : "N",
             bloqueados.contains(k) ? "S" : "N", porFaixa ? faixas.value(r[2].toString(), uu) : uu,
             numero(r[4].toLongLong()), porGrupo ? grupos.value(r[1].toString(), uu) : uu});
    }
    n.cfg.commitRetaining();
}

// Item order: the configuration's rows deleted, every ERP proportion-order row inserted.
inline void ordemNua(Nua& n, const ConsultasLiberacao& c, int conf)
{
    const QByteArray codigo = numero(conf);
    n.escreve("DELETE FROM PRODUTO_ORDEM WHERE COD_CONFIG = ?", {codigo});
    for (const auto& r : n.le(n.erp, c.ordem))
        n.escreve(
            "INSERT INTO PRODUTO_ORDEM (COD_CONFIG, COD_PAITEM, COR, TAM, ORDEM) VALUES (?, ?, ?, ?, ?)",
            {codigo, texto(r[0]), texto(r[1]), texto(r[2]), texto(r[3])});
    n.cfg.commitRetaining();
}

// Clients: a new active ERP client (per representative) inserted under the next free code with
// its named contacts, a stored one rewritten when reloading (`recarrega`) or when its status
// changed; the stored clients and the ERP's named contacts read once.
inline void clientesNus(Nua& n, const ConsultasLiberacao& c, bool recarrega, bool prazoMedio)
{
    bool ok = false;
    qint64 proximo = 1;
    const Rows maior = n.le(n.cfg, "SELECT MAX(CLI_CODI) FROM CLIENTE");
    if (!maior.empty() && !maior[0][0].isNull()) {
        proximo = maior[0][0].toString().toLongLong(&ok) + 1;
        if (!ok) proximo = 1;
    }
    struct Gravado {
        QString status;
        std::vector<QByteArray> codigos;
    };
    const auto chave = [](QString rep, QString cnpj) {
        while (rep.endsWith(u' ')) rep.chop(1);
        while (cnpj.endsWith(u' ')) cnpj.chop(1);
        return rep + u'\x1f' + cnpj;
    };
    QHash<QString, Gravado> gravados;
    for (const auto& r : n.le(n.cfg, "SELECT CLI_CODI, CLI_CODREP, CLI_CNPJ, CLI_IDSTATUS FROM CLIENTE WHERE "
                                     "CLI_CODREP IN (" +
                                         c.representantes + ")")) {
        if (r[1].isNull() || r[2].isNull()) continue;
        auto g = gravados.find(chave(r[1].toString(), r[2].toString()));
        if (g == gravados.end())
            g = gravados.insert(chave(r[1].toString(), r[2].toString()), {r[3].toString(), {}});
        g->codigos.push_back(texto(r[0]));
    }
    const Rows erp = n.le(n.erp, c.clientes);
    QHash<QString, std::vector<std::vector<QVariant>>> contatosDe;
    bool contatosLidos = false;
    QSet<QString> tratados;
    std::vector<std::vector<QByteArray>> novos, alterados;
    // Columns: CODCLI, CODREP, NOME, INSCRICAO, CNPJ, ENDERECO, BAIRRO, FANTASIA, TELEFONE, EMAIL,
    // NUM_END, COMPLEMENTO, TIPO, CEP, COD_EST, DATA_CAD, NOME_CID, OBS, DIAS, ATIVO, BLOQUEIO,
    // CONDICAO.
    for (const auto& r : erp) {
        const QString par = r[0].toString() + u'-' + r[1].toString();
        if (tratados.contains(par)) continue;
        tratados.insert(par);
        const QString ativo = r[19].toString();
        const QByteArray status = vz::TDMConfig::StatusCliente(ativo, r[20].toString()).toLatin1();
        // The columns an insert and an update write alike (the CNPJ is the update's key).
        const std::vector<QByteArray> comuns{
            texto(r[2]),  texto(r[7]),
            texto(r[3]),  texto(r[8]),
            texto(r[9]),  texto(r[5]),
            texto(r[10]), texto(r[11]),
            texto(r[6]),  texto(r[12]),
            texto(r[13]), texto(r[14]),
            data(r[15]),  texto(r[1]),
            texto(r[0]),  texto(r[16]),
            texto(r[17]), numero(r[18].isNull() ? 0 : r[18].toLongLong()),
            status,       numero(prazoMedio ? vz::TDMConfig::CalculaPrzMedioCliente(r[21].toString()) : 0)};
        const auto g = gravados.constFind(chave(r[1].toString(), r[4].toString()));
        if (g == gravados.cend()) {
            if (ativo != QLatin1String("S")) continue;
            const QByteArray codigo = numero(proximo++).rightJustified(5, '0');
            if (!contatosLidos) {
                for (auto& k : n.le(n.erp, c.contatos)) contatosDe[k[0].toString()].push_back(std::move(k));
                contatosLidos = true;
            }
            int item = 0;
            for (const auto& k : contatosDe.value(r[0].toString()))
                n.escreve("INSERT INTO CONTATO_CLI (CONT_CCLI, CONT_ITEM, CONT_NOME, CONT_FONE, CONT_MAIL, "
                          "CONT_NASC, CONT_TIPO, CONT_TEXT, CONT_OBS) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                          {codigo, numero(++item), texto(k[1]), texto(k[2]), texto(k[3]), data(k[4]),
                           texto(k[5]), texto(k[7]), texto(k[6])});
            std::vector<QByteArray> linha{codigo, QByteArray(""), "N", texto(r[4])};
            linha.insert(linha.end(), comuns.begin(), comuns.end());
            novos.push_back(std::move(linha));
        } else if (recarrega || QString::fromLatin1(status) != g->status) {
            for (const QByteArray& codi : g->codigos) {
                std::vector<QByteArray> linha = comuns;
                linha.push_back(recarrega ? "S" : "R");
                linha.push_back(codi);
                alterados.push_back(std::move(linha));
            }
        }
    }
    for (const auto& l : novos)
        n.escreve(
            "INSERT INTO CLIENTE (CLI_CODI, CLI_CODCLIREP, CLI_IDENVIADO, CLI_CNPJ, CLI_NOME, CLI_FANT, "
            "CLI_IEST, CLI_TELE, CLI_MAIL, CLI_ENDE, CLI_NEND, CLI_COMP, CLI_BAIR, CLI_TIPO, CLI_CEP, "
            "CLI_UF, "
            "CLI_DTCA, CLI_CODREP, CLI_CODCLIERP, CLI_NOMCID, CLI_OBSERVACAO, CLI_NRDIAS, CLI_IDSTATUS, "
            "CLI_PRZMEDIO) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            l);
    for (const auto& l : alterados)
        n.escreve("UPDATE CLIENTE SET CLI_NOME = ?, CLI_FANT = ?, CLI_IEST = ?, CLI_TELE = ?, "
                  "CLI_MAIL = ?, CLI_ENDE = ?, CLI_NEND = ?, CLI_COMP = ?, CLI_BAIR = ?, CLI_TIPO = ?, "
                  "CLI_CEP = ?, "
                  "CLI_UF = ?, CLI_DTCA = ?, CLI_CODREP = ?, CLI_CODCLIERP = ?, CLI_NOMCID = ?, "
                  "CLI_OBSERVACAO = ?, "
                  "CLI_NRDIAS = ?, CLI_IDSTATUS = ?, CLI_PRZMEDIO = ?, CLI_IDENVIADO = ? WHERE CLI_CODI = ?",
                  l);
    n.cfg.commitRetaining();
}

} // namespace vzbench
