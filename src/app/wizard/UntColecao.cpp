/*
 * Registers the wizard's collection step, a selection page run in its psColecao mode.
 */
#include "UntColecao.h"

#include "app/FormRegistry.h"

namespace vz::app {

TFmColecao::TFmColecao(QWidget* parent) : TFmSelecao(psColecao, parent), CDSColecao(FSelecao) {}

void RegisterUntColecao()
{
    RegisterFormClass<TFmColecao>(QStringLiteral("TFmColecao"));
}

} // namespace vz::app
