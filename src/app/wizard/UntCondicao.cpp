/*
 * Registers the wizard's payment-condition step, a selection page run in its psCondicao mode.
 */
#include "UntCondicao.h"

#include "app/FormRegistry.h"

namespace vz::app {

TFmCondicao::TFmCondicao(QWidget* parent) : TFmSelecao(psCondicao, parent), CDSCondicao(FSelecao) {}

void RegisterUntCondicao()
{
    RegisterFormClass<TFmCondicao>(QStringLiteral("TFmCondicao"));
}

} // namespace vz::app
