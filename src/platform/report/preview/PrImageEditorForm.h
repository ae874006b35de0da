#pragma once
// TprImageEditorForm: the editor of image objects (one or several selected): picture, file or
// database field as source, draw mode, fill colour, and the group "Barras 2D" that chooses the 2D
// barcode a field source prints.
#include "platform/report/core/PrObjects.h"

#include <QDialog>
#include <QImage>
#include <QList>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace vz::report {

class TprImageEditorForm : public QDialog {
    Q_OBJECT
public:
    explicit TprImageEditorForm(QWidget* parent = nullptr);

    // Reads the selected objects' first versions into the controls (a property the objects do
    // not share leaves its control unset).
    void CopyMultiplyPropertiesToControls(const QList<TprImageObj*>& objects);
    // Writes the controls into every selected object's first version; unset controls change nothing.
    void CopyMultiplyPropertiesFromControls(const QList<TprImageObj*>& objects) const;
    // Enables the controls of the checked source and shows "Barras 2D" only for a field source.
    void UpdateSourceControls();

    // ---- controls (names as in the form) ----
    QRadioButton* rbImage = nullptr;   // "Image:"
    QRadioButton* rbFile = nullptr;    // "File:"
    QRadioButton* rbDBField = nullptr; // "Database field:"
    QPushButton* bLoadPicture = nullptr;
    QPushButton* bClearPicture = nullptr;
    QLineEdit* edFileName = nullptr;
    QPushButton* bFileName = nullptr;
    QLineEdit* edDBFieldName = nullptr;
    QPushButton* bDBFieldName = nullptr;
    QComboBox* cbDrawMode = nullptr;
    QGroupBox* GbBar2D = nullptr;
    QRadioButton* RbNormal = nullptr;
    QRadioButton* RbPDF417 = nullptr;
    QRadioButton* RbQRCode = nullptr;
    QRadioButton* RBDataMatrix = nullptr;

private:
    static void setChecked(QButtonGroup* g, int id);
    QButtonGroup* FSource = nullptr;
    QButtonGroup* FBar2D = nullptr;
    QImage FPicture;
    bool FPictureChanged = false;
    bool FFileChanged = false;
    bool FFieldChanged = false;
};

} // namespace vz::report
