// Commission rules of an order transferred into the ERP: the order rates from the price region,
// the item rates from the ERP's commission rules, their value-weighted average and the commission
// rows PED_COM. Nothing here commits.
#include "RegrasComissao.h"

#include <cfenv>
#include <cmath>

namespace vz {

namespace {

// A text parameter compared with a column: as wide as any code, so that a value longer than the
// column finds nothing instead of failing on Firebird (which types a bare parameter as the column).
QString texto(const QString& param)
{
    return QStringLiteral("CAST(:") + param + QStringLiteral(" AS VARCHAR(254))");
}

// One attribute column of a commission rule and the item's value for it.
struct Atributo {
    const char* coluna;
    QString valor;
};

// Which attributes a level requires equal to the item's (the others must be empty or null), in
// the column order REGIAO, PRODUTO, GRUPO, LINHA, MARCA.
constexpr bool kNiveis[11][5] = {
    {true, true, false, false, false},  // region + product
    {true, false, true, true, false},   // region + group + line
    {true, false, true, false, false},  // region + group
    {true, false, false, true, false},  // region + line
    {true, false, false, false, true},  // region + brand
    {true, false, false, false, false}, // region
    {false, true, false, false, false}, // product
    {false, false, true, true, false},  // group + line
    {false, false, true, false, false}, // group
    {false, false, false, true, false}, // line
    {false, false, false, false, true}, // brand
};

// Rounds to two decimals with an exact half going to the even neighbour.
double arredonda2(double v)
{
    const int modo = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double r = std::nearbyint(v * 100.0) / 100.0;
    std::fesetround(modo);
    return r;
}

// Gives a data module query its statement. The same lines again keep the statement prepared (a
// new text costs a prepare on the server, and on PostgreSQL a deallocate of the old one).
void defineSQL(TVZQuery& q, const QStringList& linhas)
{
    if (q.active()) q.close();
    if (q.sql().lines() == linhas) return;
    q.sql().clear();
    for (const QString& l : linhas) q.sql().add(l);
}

} // namespace

TRegrasComissao::TRegrasComissao(TDMConfig& dm, TVZDatabase& erp, TDMConfig::TCacheEnvio* const& cache)
    : m_dm(dm), m_erp(erp), m_cache(cache)
{
    m_comissoesCliente.setName("VZQPedCom");
    m_comissoesCliente.setConnection(&m_erp);
    m_insereComissao.setName("VZQEPedCom");
    m_insereComissao.setConnection(&m_erp);
}

void TRegrasComissao::ComissoesPedidoERP(const QString& sTabPre, double vComissaoCli1, double vComissaoCli2,
                                         double& vComissao1, double& vComissao2)
{
    TVZQuery q;
    q.setDatabase(&m_erp);
    q.sql().add(QStringLiteral("SELECT COM1, COM2 FROM ") + m_dm.DBLocal(QStringLiteral("REGIAO")));
    q.sql().add(QStringLiteral("WHERE REGIAO LIKE ") + texto(QStringLiteral("REGIAO")));
    q.paramByName(QStringLiteral("REGIAO")).setAsString(sTabPre);
    q.Open();
    if (q.isEmpty())
        throw EDatabaseError(QStringLiteral("Tabela de preço \"%1\" não encontrada nas regiões do ERP: "
                                            "impossível calcular a comissão do pedido.")
                                 .arg(sTabPre));
    vComissao1 = q.fieldByName(QStringLiteral("COM1"))->asFloat();
    vComissao2 = q.fieldByName(QStringLiteral("COM2"))->asFloat();
    if (vComissao1 == 0.0) vComissao1 = vComissaoCli1;
    if (vComissao2 == 0.0) vComissao2 = vComissaoCli2;
}

double TRegrasComissao::BuscaComissaoGrupoERP(const QString& sCodRep, const QString& sRegiao,
                                              const QString& sProduto, const QString& sGrupo,
                                              const QString& sLinha, const QString& sMarca, double vDesconto,
                                              int iPrazoMedio)
{
    const Atributo atributos[5] = {
        {"REGIAO", sRegiao}, {"PRODUTO", sProduto}, {"GRUPO", sGrupo}, {"LINHA", sLinha}, {"MARCA", sMarca},
    };
    const QString tabela = m_dm.DBLocal(QStringLiteral("GRUPO_COMISSAO"));

    // In a send batch each level's statement stays prepared for the next lookup.
    for (const auto& nivel : kNiveis) {
        QStringList linhas{QStringLiteral("SELECT COMISSAO"),
                           QStringLiteral("FROM ") + tabela,
                           QStringLiteral("WHERE (CODREP = ") + texto(QStringLiteral("CODREP")) +
                               QStringLiteral(" OR CODREP = '*')"),
                           QStringLiteral("AND (DESC_DE <= :DESCONTO AND DESC_ATE >= :DESCONTO)"),
                           QStringLiteral("AND ((COALESCE(PRAZO_DE, 0) = 0 AND COALESCE(PRAZO_ATE, 0) = 0)"),
                           QStringLiteral("     OR (PRAZO_DE <= :PRAZO AND PRAZO_ATE >= :PRAZO))")};
        for (int i = 0; i < 5; ++i) {
            const QString coluna = QLatin1String(atributos[i].coluna);
            if (nivel[i]) linhas << QStringLiteral("AND ") + coluna + QStringLiteral(" = ") + texto(coluna);
            else linhas << QStringLiteral("AND COALESCE(") + coluna + QStringLiteral(", '') = ''");
        }
        linhas << QStringLiteral("ORDER BY DESC_DE ASC");
        envio::Consulta q(m_cache, m_erp, linhas);
        q->paramByName(QStringLiteral("CODREP")).setAsString(sCodRep);
        q->paramByName(QStringLiteral("DESCONTO")).setAsFloat(vDesconto);
        q->paramByName(QStringLiteral("PRAZO")).setAsInteger(iPrazoMedio);
        for (int i = 0; i < 5; ++i)
            if (nivel[i]) q->paramByName(QLatin1String(atributos[i].coluna)).setAsString(atributos[i].valor);
        q->Open();
        if (q->isEmpty()) continue;
        q->first();
        const double taxa = q->fieldByName(QStringLiteral("COMISSAO"))->asFloat();
        if (taxa != 0.0) return taxa;
    }
    return 0.0;
}

double TRegrasComissao::DescontoItemComissao(double vPreco, double vPrecoOri)
{
    if (!(vPrecoOri > 0.0)) return 0.0;
    return arredonda2(100.0 - vPreco / vPrecoOri * 100.0);
}

double TRegrasComissao::ComissaoItemPedidoERP(const QString& sCodRep, const QString& sTabPre,
                                              const QString& sProduto, const QString& sGrupo,
                                              const QString& sLinha, const QString& sMarca, double vQtde,
                                              double vPreco, double vPrecoOri, int iPrazoMedio,
                                              double vComissao2, TDMConfig::TTotaisComissao& totais)
{
    double taxa = BuscaComissaoGrupoERP(sCodRep, sTabPre, sProduto, sGrupo, sLinha, sMarca,
                                        DescontoItemComissao(vPreco, vPrecoOri), iPrazoMedio);
    if (taxa == 0.0) taxa = vComissao2;
    const double valor = vQtde * vPreco;
    if (!(taxa > 0.0)) taxa = 0.0;
    else totais.vComissao += valor / 100.0 * taxa;
    totais.vValor += valor;
    return taxa;
}

void TRegrasComissao::AplicaComissaoMedia(const QString& sFin10, const TDMConfig::TTotaisComissao& totais,
                                          double& vComissao1, double& vComissao2)
{
    const QString campo = sFin10.trimmed();
    // A commission total above 0 comes from items of positive value, so the value total is too.
    if (totais.vComissao > 0.0 && totais.vValor != 0.0) {
        const double media = totais.vComissao / totais.vValor * 100.0;
        if (campo == QLatin1String("1")) vComissao1 = media;
        else if (campo == QLatin1String("2")) vComissao2 = media;
        else if (campo == QLatin1String("3")) {
            vComissao1 = media;
            vComissao2 = media;
        }
    }
    if (campo == QLatin1String("1")) vComissao2 = 0.0;
    else if (campo == QLatin1String("2")) vComissao1 = 0.0;
}

bool TRegrasComissao::GravaComissoesPedCOM(const QString& sNumero, const QString& sCodCli,
                                           const QString& sCodRep, double vComissao1, double vComissao2)
{
    const QString pedCom = m_dm.DBLocal(QStringLiteral("PED_COM"));
    m_insereComissao.setDatabase(&m_erp);

    const auto insere = [&](const QString& codRep, double com1, double com2) {
        defineSQL(m_insereComissao,
                  {QStringLiteral("INSERT INTO ") + pedCom + QStringLiteral(" (NUMERO, CODREP, COM1, COM2)"),
                   QStringLiteral("VALUES"), QStringLiteral("(:NUMERO, :CODREP, :COM1, :COM2)")});
        m_insereComissao.paramByName(QStringLiteral("NUMERO")).setAsString(sNumero);
        m_insereComissao.paramByName(QStringLiteral("CODREP")).setAsString(codRep);
        m_insereComissao.paramByName(QStringLiteral("COM1")).setAsFloat(com1);
        m_insereComissao.paramByName(QStringLiteral("COM2")).setAsFloat(com2);
        m_insereComissao.ExecSQL();
    };

    // The client's further representatives: commission setup, read once per send batch.
    using Linha = ComissaoCliente;
    const QList<Linha> linhas = ComissoesCliente(sCodCli, sCodRep);
    // The order's row and one per further representative; where the server takes several rows
    // per INSERT, all of them in one statement with the same values row by row.
    if (linhas.isEmpty() || !m_erp.server().multiRowValues) {
        insere(sCodRep, vComissao1, vComissao2);
        for (const Linha& l : linhas) insere(l.codRep, l.com1, l.com2);
        return true;
    }
    QStringList valores;
    for (int r = 1; r <= linhas.size() + 1; ++r)
        valores << QStringLiteral("(:NUMERO_%1, :CODREP_%1, :COM1_%1, :COM2_%1)").arg(r);
    envio::Consulta q(
        m_cache, m_erp,
        {QStringLiteral("INSERT INTO ") + pedCom + QStringLiteral(" (NUMERO, CODREP, COM1, COM2)"),
         QStringLiteral("VALUES"), valores.join(QStringLiteral(", "))});
    const auto linha = [&](int r, const QString& codRep, double com1, double com2) {
        const QString n = QString::number(r);
        q->paramByName(QStringLiteral("NUMERO_") + n).setAsString(sNumero);
        q->paramByName(QStringLiteral("CODREP_") + n).setAsString(codRep);
        q->paramByName(QStringLiteral("COM1_") + n).setAsFloat(com1);
        q->paramByName(QStringLiteral("COM2_") + n).setAsFloat(com2);
    };
    linha(1, sCodRep, vComissao1, vComissao2);
    for (int i = 0; i < linhas.size(); ++i) linha(i + 2, linhas[i].codRep, linhas[i].com1, linhas[i].com2);
    q->ExecSQL();
    return true;
}

void TRegrasComissao::BuscaComissaoCLICOM(const QString& sCodCli, const QString& sCodRep, double& vComissao1,
                                          double& vComissao2)
{
    TVZQuery q;
    q.setDatabase(&m_erp);
    q.sql().add(QStringLiteral("SELECT CODCLI, CODREP, COM1, COM2"));
    q.sql().add(QStringLiteral("FROM ") + m_dm.DBLocal(QStringLiteral("CLI_COM")));
    q.sql().add(QStringLiteral("WHERE CODCLI = ") + texto(QStringLiteral("CODCLI")));
    q.sql().add(QStringLiteral("AND CODREP = ") + texto(QStringLiteral("CODREP")));
    q.paramByName(QStringLiteral("CODCLI")).setAsString(sCodCli);
    q.paramByName(QStringLiteral("CODREP")).setAsString(sCodRep);
    q.Open();
    if (q.isEmpty()) return;
    vComissao1 = q.fieldByName(QStringLiteral("COM1"))->asFloat();
    vComissao2 = q.fieldByName(QStringLiteral("COM2"))->asFloat();
}

QList<TRegrasComissao::ComissaoCliente> TRegrasComissao::ComissoesCliente(const QString& sCodCli,
                                                                          const QString& sCodRep)
{
    using Linha = ComissaoCliente;
    const QString cliCom = m_dm.DBLocal(QStringLiteral("CLI_COM"));
    TVZQuery& q = m_comissoesCliente;
    const auto le = [&] {
        q.setDatabase(&m_erp);
        defineSQL(q, {QStringLiteral("SELECT CLI_COM.CODREP, CLI_COM.COM1, CLI_COM.COM2"),
                      QStringLiteral("FROM ") + cliCom + QStringLiteral(" CLI_COM"),
                      QStringLiteral("WHERE CLI_COM.CODCLI = ") + texto(QStringLiteral("CODCLI")),
                      QStringLiteral("AND (CLI_COM.COM1 <> 0 OR CLI_COM.COM2 <> 0)"),
                      QStringLiteral("AND CLI_COM.CODREP <> ") + texto(QStringLiteral("CODREP"))});
        q.paramByName(QStringLiteral("CODCLI")).setAsString(sCodCli);
        q.paramByName(QStringLiteral("CODREP")).setAsString(sCodRep);
        q.Open();
        QList<Linha> linhas;
        for (q.first(); !q.eof(); q.next())
            linhas.append({q.fieldByName(QStringLiteral("CODREP"))->asString(),
                           q.fieldByName(QStringLiteral("COM1"))->asFloat(),
                           q.fieldByName(QStringLiteral("COM2"))->asFloat()});
        q.close();
        return linhas;
    };
    return envio::lembra(m_cache ? &m_cache->comissoesCliente : nullptr,
                         cliCom + u'|' + sCodCli + u'|' + sCodRep, le);
}

} // namespace vz
