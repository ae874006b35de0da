#pragma once
// An array statement of the data module: each row added is bound at once to the statement's array
// parameters, and the rows are executed together.
#include "dbaccess/VZQuery.h"

#include <QStringList>

#include <vector>

namespace vz {

class TLoteSQL {
public:
    // A parameter of the statement and the type it is bound as (ftUnknown: the values' own).
    struct Coluna {
        Coluna(const char* n, data::FieldType t = data::FieldType::ftUnknown) : nome(n), tipo(t) {}
        const char* nome;
        data::FieldType tipo;
    };

    // `sql`: the statement's lines, added as they are.
    TLoteSQL(TVZDatabase& db, const QStringList& sql, std::vector<Coluna> colunas);
    TLoteSQL(TVZDatabase& db, const QString& sql, std::vector<Coluna> colunas)
        : TLoteSQL(db, QStringList{sql}, std::move(colunas))
    {}

    // A row: one value per column, in the columns' order.
    void Adiciona(std::vector<Value> linha);
    int Tamanho() const { return m_linhas; }
    // The statement, its array parameters holding the rows added (for a caller that executes it
    // itself, to name a refused row in its error).
    TVZQuery& Query() { return m_query; }
    // Executes the rows added (nothing when there are none).
    void Executa();
    // Forgets the rows added; the statement stays prepared for the next ones.
    void Limpa() { m_linhas = 0; }

private:
    TVZQuery m_query;
    std::vector<sql::Param*> m_parametros;
    int m_linhas = 0;
};

} // namespace vz
