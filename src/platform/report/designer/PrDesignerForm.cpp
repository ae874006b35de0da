#include "PrDesignerForm.h"

namespace vz::report {

TprDesignerForm::TprDesignerForm(QWidget* parent) : QMainWindow(parent)
{
    setWindowFlag(Qt::Window);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Designer"));
}

TprDesignerForm* OpenReportDesigner(const QString& layoutFolder, const QString& layoutName, QWidget* parent,
                                    TprReport* report)
{
    Q_UNUSED(layoutFolder);
    Q_UNUSED(layoutName);
    Q_UNUSED(report);
    auto* f = new TprDesignerForm(parent);
    f->show();
    return f;
}

} // namespace vz::report
