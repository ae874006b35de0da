#pragma once
// Small helpers shared by the release writes (not part of the data module's interface).
#include "UntDMConfig.h"

namespace vz::liberacao {

// A field as text (Null reads as "").
inline Value texto(data::Field* f)
{
    return Value(f->asString());
}

// Label and bar of the caller, when it gave them.
struct Progresso {
    IProgressSink* p;
    // The operation's caption (the interface repaints before and after) and the bar back at 0.
    void legenda(const QString& t) const
    {
        DMUI().ProcessEvents();
        if (p) p->SetCaption(t);
        DMUI().ProcessEvents();
        if (p) p->SetPosition(0);
    }
    void maximo(int n) const
    {
        if (p) p->SetMax(n);
    }
    void posicao(int n) const
    {
        if (p) p->SetPosition(n);
    }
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

} // namespace vz::liberacao
