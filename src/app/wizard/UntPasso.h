#pragma once
// A step of the configuration wizard as the wizard sees it: a form shown in the step panel that
// checks and saves itself when the user moves forward.
#include "platform/ui/Form.h"

namespace vz::app {

class TFmPasso : public ui::TForm {
    Q_OBJECT
public:
    explicit TFmPasso(QWidget* parent = nullptr);

    // Check and save of the step on "Avançar" (as QWizardPage::validatePage): false keeps the
    // wizard on the step, the reason already shown. A step with nothing to check answers true.
    virtual bool ValidatePage();
    // Runs when "Avançar" has brought the step in, after its show handler; "Voltar" does not run it.
    virtual void InitializePage();

protected:
    // An information box titled with the wizard's caption, as every check message of the steps.
    void Informa(const QString& texto);
};

} // namespace vz::app
