#pragma once
// Small helpers shared by the release writes (not part of the data module's interface).
#include "UntDMConfig.h"

#include <functional>

namespace vz::liberacao {

// A field as text (Null reads as "").
inline Value texto(data::Field* f)
{
    return Value(f->asString());
}

// Label and bar of the caller, when it gave them.
struct Progresso {
    IProgressSink* p;
    mutable int m_maximo = 0;
    mutable int m_posicao = 0;
    // The operation's caption (the interface repaints before and after) and the bar back at 0.
    void legenda(const QString& t) const
    {
        DMUI().ProcessEvents();
        if (p) p->SetCaption(t);
        DMUI().ProcessEvents();
        posicao(0);
    }
    void maximo(int n) const
    {
        m_maximo = n;
        if (p) p->SetMax(n);
    }
    void posicao(int n) const
    {
        m_posicao = n;
        if (p) p->SetPosition(n);
    }
    // Runs `trabalho` (statements that may take long before their rows) on a thread of its own
    // while this thread pulses the bar a few times a second, then shows the counted progress
    // again. This thread processes no events meanwhile, so no other database work can start on
    // the connections in use. Without a bar `trabalho` runs here.
    void espera(const std::function<void()>& trabalho) const;
};

// Closes the queries a write used, whatever happens.
struct Fecha {
    QList<TVZQuery*> consultas;
    ~Fecha()
    {
        for (TVZQuery* q : consultas) try {
                if (q->active()) q->close();
            } catch (...) {
            }
    }
};

// A column of a release write and the parameter that fills it.
struct Coluna {
    const char* parametro;
    const char* coluna;
};

// A line naming the refused row: its caption and the parameters whose values follow it, joined
// by " - " ("Produto: ", {"PRODUTO"}).
struct Rotulo {
    const char* legenda;
    QList<const char*> parametros;
};

// A release write (array insert or update): what its error messages name.
struct Escrita {
    const char* operacao;  // "Erro ao gravar ..."
    const char* tabela;    // configuration-database table
    QList<Coluna> colunas; // every column written
    QStringList chave;     // parameters of the row's key (a repeated key is reported as such)
    QList<Rotulo> rotulos; // lines naming the row
};

// Executes the first `n` rows of `q`; when a row is refused, the error names the operation, the
// lines `antes` (the row's context), the row (`def.rotulos`) and the column at fault, with the
// database's text below.
void executa(TDMConfig& dm, TVZQuery& q, int n, const Escrita& def, const QStringList& antes = {});

} // namespace vz::liberacao
