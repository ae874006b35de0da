/*
 * Builds an array statement. The constructor adds the statement's lines and keeps a pointer to
 * each named parameter. Adiciona grows every parameter's array by one row and fills that row
 * column by column. Executa sends all rows in one call.
 */
#include "LoteSQL.h"

namespace vz {

TLoteSQL::TLoteSQL(TVZDatabase& db, const QStringList& sql, std::vector<Coluna> colunas)
{
    m_query.setDatabase(&db);
    for (const QString& l : sql) m_query.sql().add(l);
    // The statement text stays as it is, so the parameters keep their addresses.
    for (const Coluna& c : colunas) {
        sql::Param& p = m_query.paramByName(QLatin1String(c.nome));
        if (c.tipo != data::FieldType::ftUnknown) p.setDataType(c.tipo);
        m_parametros.push_back(&p);
    }
}

void TLoteSQL::Adiciona(std::vector<Value> linha)
{
    const int r = m_linhas++;
    m_query.params().setArraySize(m_linhas);
    // linha must hold at least one value per column. Each value is moved into row r, the index
    // taken before m_linhas grew.
    for (std::size_t c = 0; c < m_parametros.size(); ++c) m_parametros[c]->setValueAt(r, std::move(linha[c]));
}

void TLoteSQL::Executa()
{
    if (m_linhas > 0) m_query.ExecSQL(m_linhas);
}

} // namespace vz
