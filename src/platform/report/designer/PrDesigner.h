#pragma once
// The report kit's designer: a non-modal window that opens, edits and saves report templates
// ("<name>.prt") of one layout folder and previews them with the kit's preview.
#include <QString>

class QWidget;

namespace vz::report {

class TprDesignerForm;
class TprReport;

// Opens the designer, not modal, on "<layoutName>.prt" of layoutFolder (an empty template when the
// name is empty or the file does not exist yet; the name is then the one proposed for saving).
// `report`, when given, is the caller's report component: its data sets serve the designer's
// preview (not owned; the designer keeps its own template). The window deletes itself when closed.
// An invalid name (path separators, "..") opens the designer on an empty template with a message.
TprDesignerForm* OpenReportDesigner(const QString& layoutFolder, const QString& layoutName,
                                    QWidget* parent = nullptr, TprReport* report = nullptr);

} // namespace vz::report
