/*
 * Runs the generic selection step with psPrazos; CDSPrazos is another name for its selection
 * dataset.
 */
#include "UntPrazos.h"

#include "app/FormRegistry.h"

namespace vz::app {

TFmPrazos::TFmPrazos(QWidget* parent) : TFmSelecao(psPrazos, parent), CDSPrazos(FSelecao) {}

void RegisterUntPrazos()
{
    RegisterFormClass<TFmPrazos>(QStringLiteral("TFmPrazos"));
}

} // namespace vz::app
