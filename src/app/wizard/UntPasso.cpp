/*
 * Defaults for every wizard step: accept Avançar, do nothing on entry, and title messages with the
 * wizard's caption.
 */
#include "UntPasso.h"

#include "UntPrincipal.h"
#include "platform/ui/Dialogs.h"

namespace vz::app {

TFmPasso::TFmPasso(QWidget* parent) : TForm(parent) {}

bool TFmPasso::ValidatePage()
{
    return true;
}

void TFmPasso::InitializePage() {}

void TFmPasso::Informa(const QString& texto)
{
    ui::Dialogs().information(QString::fromUtf8(TFmPrincipal::Titulo), texto, this);
}

} // namespace vz::app
