#pragma once
// An array statement of the data module: its rows are collected first, then bound column by column
// and executed at once.
#include "DMServices.h"
#include "dbaccess/VZQuery.h"

#include <QStringList>

#include <functional>
#include <vector>

namespace vz {

class TLoteSQL {
public:
    // A parameter of the statement and the type it is bound as (ftUnknown: the values' own).
    struct Coluna {
        const char* nome;
        data::FieldType tipo = data::FieldType::ftUnknown;
    };

    // `sql`: the statement's lines, added as they are.
    TLoteSQL(TVZDatabase& db, const QStringList& sql, std::vector<Coluna> colunas);
    TLoteSQL(TVZDatabase& db, const QString& sql, std::vector<Coluna> colunas)
        : TLoteSQL(db, QStringList{sql}, std::move(colunas))
    {
    }

    // The bar of `progresso` (may be null) is set to `maximo` rows, then follows each row added.
    void Progresso(IProgressSink* progresso, int maximo);
    // A row: one value per column, in the columns' order.
    void Adiciona(std::vector<Value> linha);
    int Tamanho() const { return m_linhas; }

    // Binds the rows and executes them (nothing when there are none). `executor`, when given, runs
    // the bound statement for the n rows instead of ExecSQL (to name a refused row in its error).
    void Executa(const std::function<void(TVZQuery&, int)>& executor = {});

private:
    TVZQuery m_query;
    std::vector<Coluna> m_colunas;
    std::vector<std::vector<Value>> m_valores; // by column
    int m_linhas = 0;
    IProgressSink* m_progresso = nullptr;
};

} // namespace vz
