#pragma once
// TprDesignerForm: the designer window.
#include "PrDesigner.h"

#include <QMainWindow>

namespace vz::report {

class TprDesignerForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TprDesignerForm(QWidget* parent = nullptr);
};

} // namespace vz::report
