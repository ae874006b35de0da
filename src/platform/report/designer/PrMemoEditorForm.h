#pragma once
// TprMemoEditorForm: the editor of a memo object: text with [expression] parts, font, colours,
// alignment, frame, word wrap and auto height. Accepting checks the expressions first.
#include "platform/report/core/PrObjects.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QPlainTextEdit;
class QPushButton;

namespace vz::report {

class TprMemoEditorForm : public QDialog {
    Q_OBJECT
public:
    explicit TprMemoEditorForm(QWidget* parent = nullptr);

    void CopyPropertiesToControls(const TprMemoObj& memo);
    void CopyPropertiesFromControls(TprMemoObj& memo) const;

    // The text's expressions parsed; the message of the first error, empty when all parse.
    QString CheckText() const;

    QColor TextColor() const { return FTextColor; }
    void SetTextColor(const QColor& c);
    QColor FillColor() const { return FFillColor; }
    void SetFillColor(const QColor& c);
    QColor FrameColor() const { return FFrameColor; }
    void SetFrameColor(const QColor& c);

    void accept() override;

    // ---- controls ----
    QPlainTextEdit* MText = nullptr;
    QFontComboBox* CbFont = nullptr;
    QDoubleSpinBox* EdSize = nullptr;
    QCheckBox* CbBold = nullptr;
    QCheckBox* CbItalic = nullptr;
    QCheckBox* CbUnderline = nullptr;
    QPushButton* BtTextColor = nullptr;
    QPushButton* BtFillColor = nullptr;
    QCheckBox* CbNoFill = nullptr;
    QComboBox* CbHAlign = nullptr;
    QComboBox* CbVAlign = nullptr;
    QCheckBox* CbFrameLeft = nullptr;
    QCheckBox* CbFrameTop = nullptr;
    QCheckBox* CbFrameRight = nullptr;
    QCheckBox* CbFrameBottom = nullptr;
    QDoubleSpinBox* EdFrameWidth = nullptr;
    QPushButton* BtFrameColor = nullptr;
    QCheckBox* CbWordWrap = nullptr;
    QCheckBox* CbAutoHeight = nullptr;

private:
    void chooseColor(QColor& target, QPushButton* button);
    static void showColor(QPushButton* b, const QColor& c);
    QColor FTextColor = Qt::black;
    QColor FFillColor = Qt::white;
    QColor FFrameColor = Qt::black;
};

} // namespace vz::report
