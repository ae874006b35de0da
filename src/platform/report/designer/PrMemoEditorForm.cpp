/*
 * Builds a dialog that edits one memo object: its text, font, colours, alignment, fill, frame and
 * wrap options. A caller loads a TprMemoObj with CopyPropertiesToControls, runs the dialog, then
 * writes the result back with CopyPropertiesFromControls. The three colours are kept in
 * FTextColor, FFillColor and FFrameColor rather than in widgets, and each colour button shows its
 * colour through a style sheet. Accepting first parses the text, and the dialog stays open while
 * the parse throws EprExpressionError.
 */
#include "PrMemoEditorForm.h"

#include "platform/report/core/PrExpression.h"
#include "platform/ui/Dialogs.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vz::report {

TprMemoEditorForm::TprMemoEditorForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("prMemoEditorForm"));
    setWindowTitle(QStringLiteral("Texto"));
    auto* root = new QVBoxLayout(this);
    root->addWidget(
        new QLabel(QStringLiteral("Texto (expressões entre colchetes, ex.: [QryRelatorio.NOME]):"), this));
    MText = new QPlainTextEdit(this);
    MText->setObjectName(QStringLiteral("MText"));
    root->addWidget(MText, 1);

    auto* gFont = new QGroupBox(QStringLiteral("Fonte"), this);
    auto* fl = new QHBoxLayout(gFont);
    CbFont = new QFontComboBox(gFont);
    EdSize = new QDoubleSpinBox(gFont);
    // A memo size outside 1 to 200 is clamped by the spin box when loaded, so writing back stores
    // the clamped value.
    EdSize->setRange(1, 200);
    EdSize->setDecimals(1);
    CbBold = new QCheckBox(QStringLiteral("Negrito"), gFont);
    CbItalic = new QCheckBox(QStringLiteral("Itálico"), gFont);
    CbUnderline = new QCheckBox(QStringLiteral("Sublinhado"), gFont);
    BtTextColor = new QPushButton(QStringLiteral("Cor..."), gFont);
    for (QWidget* w :
         std::initializer_list<QWidget*>{CbFont, EdSize, CbBold, CbItalic, CbUnderline, BtTextColor})
        fl->addWidget(w);
    root->addWidget(gFont);

    auto* form = new QFormLayout;
    CbHAlign = new QComboBox(this);
    // The item index is cast straight to TprHAlign in both copy methods, so index 0 is
    // TprHAlign(0) and so on; reordering these items changes the stored alignment (the same holds
    // for CbVAlign and TprVAlign).
    CbHAlign->addItems({QStringLiteral("Esquerda"), QStringLiteral("Centro"), QStringLiteral("Direita")});
    CbVAlign = new QComboBox(this);
    CbVAlign->addItems({QStringLiteral("Topo"), QStringLiteral("Centro"), QStringLiteral("Base")});
    form->addRow(QStringLiteral("Alinhamento horizontal:"), CbHAlign);
    form->addRow(QStringLiteral("Alinhamento vertical:"), CbVAlign);
    auto* fillRow = new QHBoxLayout;
    BtFillColor = new QPushButton(QStringLiteral("Cor..."), this);
    CbNoFill = new QCheckBox(QStringLiteral("Transparente"), this);
    fillRow->addWidget(BtFillColor);
    fillRow->addWidget(CbNoFill);
    form->addRow(QStringLiteral("Fundo:"), fillRow);
    root->addLayout(form);

    auto* gFrame = new QGroupBox(QStringLiteral("Moldura"), this);
    auto* frl = new QHBoxLayout(gFrame);
    CbFrameLeft = new QCheckBox(QStringLiteral("Esquerda"), gFrame);
    CbFrameTop = new QCheckBox(QStringLiteral("Topo"), gFrame);
    CbFrameRight = new QCheckBox(QStringLiteral("Direita"), gFrame);
    CbFrameBottom = new QCheckBox(QStringLiteral("Base"), gFrame);
    EdFrameWidth = new QDoubleSpinBox(gFrame);
    // A stored frame width of 0 loads as 0.1 mm because the spin box clamps to this range.
    EdFrameWidth->setRange(0.1, 5);
    EdFrameWidth->setSingleStep(0.1);
    EdFrameWidth->setSuffix(QStringLiteral(" mm"));
    BtFrameColor = new QPushButton(QStringLiteral("Cor..."), gFrame);
    for (QWidget* w : std::initializer_list<QWidget*>{CbFrameLeft, CbFrameTop, CbFrameRight, CbFrameBottom,
                                                      EdFrameWidth, BtFrameColor})
        frl->addWidget(w);
    root->addWidget(gFrame);

    CbWordWrap = new QCheckBox(QStringLiteral("Quebrar linhas"), this);
    CbAutoHeight = new QCheckBox(QStringLiteral("Altura automática"), this);
    root->addWidget(CbWordWrap);
    root->addWidget(CbAutoHeight);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    connect(buttons, &QDialogButtonBox::accepted, this, &TprMemoEditorForm::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TprMemoEditorForm::reject);
    root->addWidget(buttons);

    // Colour buttons write straight into the F* members; a cancelled colour dialog leaves them as
    // they were.
    connect(BtTextColor, &QPushButton::clicked, this, [this] { chooseColor(FTextColor, BtTextColor); });
    // Transparente is unchecked after the colour dialog even when that dialog was cancelled.
    connect(BtFillColor, &QPushButton::clicked, this, [this] {
        chooseColor(FFillColor, BtFillColor);
        CbNoFill->setChecked(false);
    });
    connect(BtFrameColor, &QPushButton::clicked, this, [this] { chooseColor(FFrameColor, BtFrameColor); });
    resize(560, 460);
}

void TprMemoEditorForm::showColor(QPushButton* b, const QColor& c)
{
    // QColor::name() gives the #rrggbb form, so the button shows the colour without its alpha.
    b->setStyleSheet(QStringLiteral("background-color: %1").arg(c.name()));
}

void TprMemoEditorForm::chooseColor(QColor& target, QPushButton* button)
{
    // getColor returns an invalid colour on cancel, which the next line uses to keep the previous
    // choice.
    const QColor c = QColorDialog::getColor(target, this, QStringLiteral("Cor"));
    if (!c.isValid()) return;
    target = c;
    showColor(button, c);
}

void TprMemoEditorForm::SetTextColor(const QColor& c)
{
    FTextColor = c;
    showColor(BtTextColor, c);
}

void TprMemoEditorForm::SetFillColor(const QColor& c)
{
    // An invalid colour means no fill: Transparente is checked and FFillColor keeps its last
    // colour (white at first), so the button still shows a colour and unchecking the box restores
    // it.
    CbNoFill->setChecked(!c.isValid());
    if (c.isValid()) FFillColor = c;
    showColor(BtFillColor, FFillColor);
}

void TprMemoEditorForm::SetFrameColor(const QColor& c)
{
    FFrameColor = c;
    showColor(BtFrameColor, c);
}

void TprMemoEditorForm::CopyPropertiesToControls(const TprMemoObj& m)
{
    // The inverse of the split in CopyPropertiesFromControls: Lines ["a","b"] become the text
    // "a\nb".
    MText->setPlainText(m.Lines.join(QLatin1Char('\n')));
    CbFont->setCurrentFont(QFont(m.Font.Name));
    // setCurrentFont selects the closest listed family; writing the stored name back into the edit
    // keeps a font that is not installed under its own name.
    CbFont->setEditText(m.Font.Name);
    EdSize->setValue(m.Font.Size);
    CbBold->setChecked(m.Font.Bold);
    CbItalic->setChecked(m.Font.Italic);
    CbUnderline->setChecked(m.Font.Underline);
    SetTextColor(m.Font.Color);
    SetFillColor(m.FillColor);
    CbHAlign->setCurrentIndex(int(m.HAlign));
    CbVAlign->setCurrentIndex(int(m.VAlign));
    CbFrameLeft->setChecked(m.Frame.Left);
    CbFrameTop->setChecked(m.Frame.Top);
    CbFrameRight->setChecked(m.Frame.Right);
    CbFrameBottom->setChecked(m.Frame.Bottom);
    EdFrameWidth->setValue(m.Frame.Width);
    SetFrameColor(m.Frame.Color);
    CbWordWrap->setChecked(m.WordWrap);
    CbAutoHeight->setChecked(m.AutoHeight);
}

void TprMemoEditorForm::CopyPropertiesFromControls(TprMemoObj& m) const
{
    const QString text = MText->toPlainText();
    // QString::split on an empty text gives one empty line, so empty text is mapped to an empty
    // list instead; "a\nb" gives ["a","b"].
    m.Lines = text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    const QString family = CbFont->currentText().trimmed();
    // A blank family leaves the memo's font name unchanged.
    if (!family.isEmpty()) m.Font.Name = family;
    m.Font.Size = EdSize->value();
    m.Font.Bold = CbBold->isChecked();
    m.Font.Italic = CbItalic->isChecked();
    m.Font.Underline = CbUnderline->isChecked();
    m.Font.Color = FTextColor;
    // Transparent is stored as an invalid QColor, the same form SetFillColor reads as no fill.
    m.FillColor = CbNoFill->isChecked() ? QColor() : FFillColor;
    m.HAlign = TprHAlign(CbHAlign->currentIndex());
    m.VAlign = TprVAlign(CbVAlign->currentIndex());
    m.Frame.Left = CbFrameLeft->isChecked();
    m.Frame.Top = CbFrameTop->isChecked();
    m.Frame.Right = CbFrameRight->isChecked();
    m.Frame.Bottom = CbFrameBottom->isChecked();
    m.Frame.Width = EdFrameWidth->value();
    m.Frame.Color = FFrameColor;
    m.WordWrap = CbWordWrap->isChecked();
    m.AutoHeight = CbAutoHeight->isChecked();
}

QString TprMemoEditorForm::CheckText() const
{
    try {
        // The parse result is discarded; only whether it throws matters here.
        TprMemoText::Parse(MText->toPlainText());
    } catch (const EprExpressionError& e) {
        return e.message();
    }
    return {};
}

void TprMemoEditorForm::accept()
{
    // Reached from the OK button through the connection in the constructor, so every accept runs
    // the expression check first.
    const QString err = CheckText();
    if (!err.isEmpty()) {
        ui::Dialogs().warning(windowTitle(),
                              QStringLiteral("O texto tem uma expressão inválida.\n%1").arg(err), this);
        MText->setFocus();
        return; // the dialog stays open with the text as typed
    }
    // Only valid text reaches the base accept, which closes the dialog with the Accepted result.
    QDialog::accept();
}

} // namespace vz::report
