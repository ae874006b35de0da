#include "LoteSQL.h"

namespace vz {

TLoteSQL::TLoteSQL(TVZDatabase& db, const QStringList& sql, std::vector<Coluna> colunas)
    : m_colunas(std::move(colunas)), m_valores(m_colunas.size())
{
    m_query.setDatabase(&db);
    for (const QString& l : sql) m_query.sql().add(l);
}

void TLoteSQL::Progresso(IProgressSink* progresso, int maximo)
{
    m_progresso = progresso;
    for (auto& c : m_valores) c.reserve(std::size_t(maximo));
    if (m_progresso) m_progresso->SetMax(maximo);
}

void TLoteSQL::Adiciona(std::vector<Value> linha)
{
    for (std::size_t c = 0; c < m_valores.size(); ++c) m_valores[c].push_back(std::move(linha[c]));
    ++m_linhas;
    if (m_progresso) m_progresso->SetPosition(m_linhas);
}

void TLoteSQL::Executa(const std::function<void(TVZQuery&, int)>& executor)
{
    const int n = m_linhas;
    if (n == 0) return;
    m_query.params().setArraySize(n);
    for (std::size_t c = 0; c < m_colunas.size(); ++c) {
        sql::Param& p = m_query.paramByName(QLatin1String(m_colunas[c].nome));
        if (m_colunas[c].tipo != data::FieldType::ftUnknown) p.setDataType(m_colunas[c].tipo);
        for (int r = 0; r < n; ++r) p.setValueAt(r, std::move(m_valores[c][std::size_t(r)]));
    }
    if (executor) executor(m_query, n);
    else m_query.ExecSQL(n);
}

} // namespace vz
