#pragma once
// Wait panel: a borderless dark panel with one white centred line, shown without modality around
// long operations and hidden by the caller.
#include "platform/ui/Form.h"

#include <QLabel>
#include <QPointer>

namespace vz::app {

class TFmMensagem : public ui::TForm {
    Q_OBJECT
public:
    explicit TFmMensagem(QWidget* parent = nullptr);

    QLabel* LMensagem = nullptr;
};

// The one wait panel (created at start-up).
extern QPointer<TFmMensagem> FmMensagem;

} // namespace vz::app
