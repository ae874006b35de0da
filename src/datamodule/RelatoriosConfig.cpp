#include "RelatoriosConfig.h"

namespace vz {

namespace {

// A bound text: an empty one goes in as an empty text, as the edits give it.
void texto(TVZQuery& q, const char* nome, const QString& valor)
{
    q.paramByName(QString::fromLatin1(nome)).setAsString(valor);
}

void apagaDoRelatorio(TVZQuery& q, const QString& tabela, const QString& chave, const QString& codigo)
{
    q.close();
    q.sql().clear();
    q.sql().add(QStringLiteral("DELETE FROM ") + tabela + QStringLiteral(" WHERE ") + chave +
                QStringLiteral(" = :CODIGO"));
    texto(q, "CODIGO", codigo);
    q.ExecSQL();
}

} // namespace

void TRelatoriosConfig::Chama_RelatorioWin(report::TprReport* Report, const QString& Arquivo, QObject* Tela)
{
    if (IReportWindows* w = ReportWindows()) {
        w->Chama_RelatorioWin(Report, Arquivo, Tela);
        return;
    }
    DMUI().MessageBox(QStringLiteral("Erro"),
                      QStringLiteral("A visualização de relatórios não está disponível."), MsgIcon::Error);
}

void TRelatoriosConfig::GravaRelatorio(const TRelatorioDef& pRel)
{
    TVZQuery q;
    q.setDatabase(&m_dm.VZDtConfig);
    TVZTransactionGuard unidade(m_dm.VZTransactionConfig);
    apagaDoRelatorio(q, QStringLiteral("RELATORIO"), QStringLiteral("CODIGO"), pRel.Codigo);
    q.sql().clear();
    q.sql().add(QStringLiteral("INSERT INTO RELATORIO "));
    q.sql().add(QStringLiteral("(CODIGO,NOME,DESCRICAO,CODIGOSQL,CODIGOSQL2,ARQUIVO,ATIVO) "));
    q.sql().add(QStringLiteral(" VALUES "));
    q.sql().add(QStringLiteral("(:CODIGO,:NOME,:DESCRICAO,:CODIGOSQL,:CODIGOSQL2,:ARQUIVO,:ATIVO) "));
    texto(q, "CODIGO", pRel.Codigo);
    texto(q, "NOME", pRel.Nome);
    texto(q, "DESCRICAO", pRel.Descricao);
    q.paramByName(QStringLiteral("CODIGOSQL")).setAsMemo(pRel.CodigoSQL);
    q.paramByName(QStringLiteral("CODIGOSQL2")).setAsMemo(pRel.CodigoSQL2);
    texto(q, "ARQUIVO", pRel.Arquivo);
    texto(q, "ATIVO", pRel.Ativo ? QStringLiteral("S") : QStringLiteral("N"));
    q.ExecSQL();
    unidade.Commit();
}

void TRelatoriosConfig::GravaParametrosRelatorio(const QString& pCodigo,
                                                 const QList<TRelParametro>& pParametros,
                                                 const QList<TRelOpcao>& pOpcoes)
{
    TVZQuery q;
    q.setDatabase(&m_dm.VZDtConfig);
    TVZTransactionGuard unidade(m_dm.VZTransactionConfig);
    apagaDoRelatorio(q, QStringLiteral("REL_PARAM"), QStringLiteral("COD_REL"), pCodigo);
    for (const TRelParametro& p : pParametros) {
        q.close();
        q.sql().clear();
        q.sql().add(QStringLiteral("INSERT INTO REL_PARAM "));
        q.sql().add(QStringLiteral(
            "(COD_REL, COD_CAMPO, \"EDIT\", LABEL, CAMPO, TAB_BUSCA, CPO_COD, CPO_DESC, TIPO, ACESSO, MULTI, "
            "CHAVE, REQUERIDO)"));
        q.sql().add(QStringLiteral(" VALUES "));
        q.sql().add(QStringLiteral("(:COD_REL, :COD_CAMPO, :EDIT, :LABEL, :CAMPO, :TAB_BUSCA, :CPO_COD, "
                                   ":CPO_DESC, :TIPO, :ACESSO, :MULTI, :CHAVE, :REQUERIDO)"));
        texto(q, "COD_REL", pCodigo);
        texto(q, "COD_CAMPO", p.CodCampo);
        texto(q, "EDIT", p.Edit);
        texto(q, "LABEL", p.Label);
        texto(q, "CAMPO", p.Campo);
        texto(q, "TAB_BUSCA", p.TabBusca);
        texto(q, "CPO_COD", p.CpoCod);
        texto(q, "CPO_DESC", p.CpoDesc);
        q.paramByName(QStringLiteral("TIPO")).setAsInteger(p.Tipo);
        texto(q, "ACESSO", p.Acesso);
        texto(q, "MULTI", p.Multi);
        texto(q, "CHAVE", p.Chave);
        texto(q, "REQUERIDO", p.Requerido);
        q.ExecSQL();
    }
    apagaDoRelatorio(q, QStringLiteral("REL_PARAM_OP"), QStringLiteral("COD_REL"), pCodigo);
    for (const TRelOpcao& o : pOpcoes) {
        q.close();
        q.sql().clear();
        q.sql().add(QStringLiteral("INSERT INTO REL_PARAM_OP "));
        q.sql().add(QStringLiteral("(CODIGO, COD_REL, CAMPO, COP_OP, DESC_OP) "));
        q.sql().add(QStringLiteral(" VALUES "));
        q.sql().add(QStringLiteral("(:CODIGO, :COD_REL, :CAMPO, :COP_OP, :DESC_OP)"));
        texto(q, "CODIGO", o.Codigo);
        texto(q, "COD_REL", pCodigo);
        texto(q, "CAMPO", o.Campo);
        texto(q, "COP_OP", o.Valor);
        texto(q, "DESC_OP", o.Itens);
        q.ExecSQL();
    }
    unidade.Commit();
}

void TRelatoriosConfig::ExcluiRelatorio(const QString& pCodigo)
{
    TVZQuery q;
    q.setDatabase(&m_dm.VZDtConfig);
    TVZTransactionGuard unidade(m_dm.VZTransactionConfig);
    apagaDoRelatorio(q, QStringLiteral("RELATORIO"), QStringLiteral("CODIGO"), pCodigo);
    apagaDoRelatorio(q, QStringLiteral("REL_PARAM"), QStringLiteral("COD_REL"), pCodigo);
    apagaDoRelatorio(q, QStringLiteral("REL_PARAM_OP"), QStringLiteral("COD_REL"), pCodigo);
    unidade.Commit();
}

} // namespace vz
