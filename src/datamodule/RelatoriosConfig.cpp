#include "RelatoriosConfig.h"

#include <utility>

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

// The first word of `sql` after blanks, comments and opening parentheses, in capitals; whether
// anything but blanks and comments follows a ";" outside texts and comments.
struct LeituraSQL {
    QString primeiraPalavra;
    bool outroComando = false;
};

LeituraSQL leSQL(const QString& sql)
{
    LeituraSQL l;
    enum { Normal, Texto, Identificador, Linha, Bloco } estado = Normal;
    bool inicio = true;     // still before the first word
    bool aposPonto = false; // a ";" was seen
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        const QChar prox = i + 1 < sql.size() ? sql[i + 1] : QChar();
        switch (estado) {
        case Texto:
            if (c == u'\'') estado = Normal;
            continue;
        case Identificador:
            if (c == u'"') estado = Normal;
            continue;
        case Linha:
            if (c == u'\n') estado = Normal;
            continue;
        case Bloco:
            if (c == u'*' && prox == u'/') {
                estado = Normal;
                ++i;
            }
            continue;
        case Normal: break;
        }
        if (c == u'-' && prox == u'-') {
            estado = Linha;
            ++i;
            continue;
        }
        if (c == u'/' && prox == u'*') {
            estado = Bloco;
            ++i;
            continue;
        }
        if (c.isSpace()) continue;
        if (aposPonto && c != u';') {
            l.outroComando = true;
            return l;
        }
        if (c == u';') {
            aposPonto = true;
            inicio = false;
            continue;
        }
        if (inicio && c == u'(') continue;
        if (inicio) {
            qsizetype fim = i;
            while (fim < sql.size() && (sql[fim].isLetterOrNumber() || sql[fim] == u'_')) ++fim;
            l.primeiraPalavra = sql.mid(i, fim - i).toUpper();
            inicio = false;
            if (fim > i) {
                i = fim - 1;
                continue;
            }
        }
        if (c == u'\'') estado = Texto;
        else if (c == u'"') estado = Identificador;
    }
    return l;
}

} // namespace

QString TRelatoriosConfig::RecusaSQLRelatorio(const QString& pSql, const QString& pQual)
{
    // Read as the runner runs it: the stored double quotes are single quotes.
    QString sql = pSql;
    sql.replace(u'"', u'\'');
    if (sql.trimmed().isEmpty()) return QString();
    const LeituraSQL l = leSQL(sql);
    if (l.primeiraPalavra == QLatin1String("SELECT") || l.primeiraPalavra == QLatin1String("WITH")) {
        if (!l.outroComando) return QString();
        return QStringLiteral("O SQL %1 do relatório tem mais de um comando: um relatório só pode ter uma "
                              "consulta (SELECT).\rImpossível Continuar.")
            .arg(pQual);
    }
    return QStringLiteral("O SQL %1 do relatório não é uma consulta: um relatório só lê os dados, com SELECT "
                          "(ou WITH ... SELECT), e não pode alterar nem apagar nada.\rImpossível Continuar.")
        .arg(pQual);
}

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
    for (const auto& [sql, qual] : {std::pair{pRel.CodigoSQL, QStringLiteral("principal")},
                                    std::pair{pRel.CodigoSQL2, QStringLiteral("auxiliar")}}) {
        const QString recusa = RecusaSQLRelatorio(sql, qual);
        if (!recusa.isEmpty()) throw Exception(recusa);
    }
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
