/*
 * Builds a dialog that edits one or several image objects at once: the image source, chosen by
 * radio buttons (stored picture, file name or database field), the draw mode, and the 2D barcode
 * kind, shown only for a field source. CopyMultiplyPropertiesToControls reads every object's
 * DefVersion and leaves a control unset (no button checked, index -1, empty text) when the objects
 * disagree. CopyMultiplyPropertiesFromControls writes only the controls that are set, and writes
 * the file name, field name and picture only when FFileChanged, FFieldChanged or FPictureChanged
 * show the user changed them. Loading resets those flags, so a load should come before each write.
 */
#include "PrImageEditorForm.h"

#include "platform/report/core/PrReport.h"
#include "platform/text/RegularFile.h"
#include "platform/ui/Dialogs.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vz::report {

TprImageEditorForm::TprImageEditorForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("prImageEditorForm"));
    setWindowTitle(QStringLiteral("Imagem"));
    auto* src = new QGroupBox(this);
    auto* grid = new QGridLayout(src);
    rbImage = new QRadioButton(QStringLiteral("Imagem:"), src);
    rbFile = new QRadioButton(QStringLiteral("Arquivo:"), src);
    rbDBField = new QRadioButton(QStringLiteral("Campo do banco de dados:"), src);
    bLoadPicture = new QPushButton(QStringLiteral("Carregar..."), src);
    bClearPicture = new QPushButton(QStringLiteral("Limpar"), src);
    edFileName = new QLineEdit(src);
    bFileName = new QPushButton(QStringLiteral("..."), src);
    edDBFieldName = new QLineEdit(src);
    bDBFieldName = new QPushButton(QStringLiteral("..."), src);
    grid->addWidget(rbImage, 0, 0);
    grid->addWidget(bLoadPicture, 0, 1);
    grid->addWidget(bClearPicture, 0, 2);
    grid->addWidget(rbFile, 1, 0);
    grid->addWidget(edFileName, 1, 1);
    grid->addWidget(bFileName, 1, 2);
    grid->addWidget(rbDBField, 2, 0);
    grid->addWidget(edDBFieldName, 2, 1);
    grid->addWidget(bDBFieldName, 2, 2);
    // The button ids are the TprImageSource values, so checkedId() casts straight back on write,
    // and -1 means no source chosen.
    FSource = new QButtonGroup(this);
    FSource->addButton(rbImage, int(TprImageSource::isPicture));
    FSource->addButton(rbFile, int(TprImageSource::isFileName));
    FSource->addButton(rbDBField, int(TprImageSource::isDBFieldName));

    cbDrawMode = new QComboBox(this);
    // The item index is cast directly to TprImageDrawMode, so this order must follow that enum.
    cbDrawMode->addItems({QStringLiteral("Centralizar"), QStringLiteral("Esticar"),
                          QStringLiteral("Esticar proporcional"),
                          QStringLiteral("Ajustar altura e largura")});

    GbBar2D = new QGroupBox(QStringLiteral("Barras 2D"), this);
    GbBar2D->setObjectName(QStringLiteral("GbBar2D"));
    auto* bl = new QVBoxLayout(GbBar2D);
    RbNormal = new QRadioButton(QStringLiteral("Normal"), GbBar2D);
    RbPDF417 = new QRadioButton(QStringLiteral("PDF417"), GbBar2D);
    RbQRCode = new QRadioButton(QStringLiteral("QRCode"), GbBar2D);
    RBDataMatrix = new QRadioButton(QStringLiteral("DataMatrix"), GbBar2D);
    RbNormal->setObjectName(QStringLiteral("RbNormal"));
    RbPDF417->setObjectName(QStringLiteral("RbPDF417"));
    RbQRCode->setObjectName(QStringLiteral("RbQRCode"));
    RBDataMatrix->setObjectName(QStringLiteral("RBDataMatrix"));
    FBar2D = new QButtonGroup(this);
    // The ids run 0 to 3 in the order Normal, PDF417, QRCode, DataMatrix and are cast straight to
    // TprBar2D.
    int id = 0;
    for (QRadioButton* b : {RbNormal, RbPDF417, RbQRCode, RBDataMatrix}) {
        bl->addWidget(b);
        FBar2D->addButton(b, id++);
    }

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("Botoes"));
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(src);
    lay->addWidget(cbDrawMode);
    lay->addWidget(GbBar2D);
    lay->addWidget(buttons);

    // idClicked fires only on user clicks, not on setChecked, so the load method calls
    // UpdateSourceControls itself.
    connect(FSource, &QButtonGroup::idClicked, this, [this] { UpdateSourceControls(); });
    // textEdited fires only on typing, not on setText, so loading names never marks them as
    // changed; the browse button sets the flag itself for the same reason.
    connect(edFileName, &QLineEdit::textEdited, this, [this] { FFileChanged = true; });
    connect(edDBFieldName, &QLineEdit::textEdited, this, [this] { FFieldChanged = true; });
    // Clearing stores a null image and marks it changed, so writing back clears the picture of
    // every selected object.
    connect(bClearPicture, &QPushButton::clicked, this, [this] {
        FPicture = QImage();
        FPictureChanged = true;
    });
    connect(bLoadPicture, &QPushButton::clicked, this, [this] {
        const QString f = ui::Dialogs().openFileName(this, QStringLiteral("Imagem"), QString(),
                                                     QStringLiteral("Imagens (*.png *.jpg *.jpeg *.bmp)"));
        if (f.isEmpty()) return;
        QByteArray bytes;
        QString problema;
        QImage img;
        // readRegularFile gets kMaxImageFileBytes as its limit and fills problema with the reason
        // when it fails; the current picture is kept then.
        if (!text::readRegularFile(f, kMaxImageFileBytes, bytes, &problema)) {
            ui::Dialogs().information(
                windowTitle(), QStringLiteral("Não foi possível ler a imagem %1: %2.").arg(f, problema),
                this);
            return;
        }
        // loadFromData detects the format from the bytes; on failure the current picture is kept.
        if (!img.loadFromData(bytes)) {
            ui::Dialogs().information(windowTitle(),
                                      QStringLiteral("Não foi possível ler a imagem %1.").arg(f), this);
            return;
        }
        FPicture = img;
        FPictureChanged = true;
    });
    connect(bFileName, &QPushButton::clicked, this, [this] {
        const QString f = ui::Dialogs().openFileName(this, QStringLiteral("Arquivo"), QString(),
                                                     QStringLiteral("Imagens (*.png *.jpg *.jpeg *.bmp)"));
        if (f.isEmpty()) return;
        edFileName->setText(f);
        FFileChanged = true;
    });
    UpdateSourceControls();
}

void TprImageEditorForm::setChecked(QButtonGroup* g, int id)
{
    // An exclusive group keeps one button checked: unchecking all needs it open for a moment.
    g->setExclusive(false);
    // Ids start at 0, so id -1 matches no button and every one ends unchecked, which is how an
    // unset choice is shown.
    for (QAbstractButton* b : g->buttons()) b->setChecked(g->id(b) == id);
    g->setExclusive(true);
}

void TprImageEditorForm::UpdateSourceControls()
{
    // With no source checked all three are false: every source control is disabled and GbBar2D is
    // hidden.
    const bool picture = rbImage->isChecked();
    const bool file = rbFile->isChecked();
    const bool field = rbDBField->isChecked();
    bLoadPicture->setEnabled(picture);
    bClearPicture->setEnabled(picture);
    edFileName->setEnabled(file);
    bFileName->setEnabled(file);
    edDBFieldName->setEnabled(field);
    bDBFieldName->setEnabled(field);
    GbBar2D->setVisible(field);
}

void TprImageEditorForm::CopyMultiplyPropertiesToControls(const QList<TprImageObj*>& objects)
{
    // Reset so names that are loaded but never edited are not written over each object's own
    // value.
    FPictureChanged = FFileChanged = FFieldChanged = false;
    // With no objects the groups are cleared, but the edits and picture keep what they held.
    if (objects.isEmpty()) {
        setChecked(FSource, -1);
        setChecked(FBar2D, -1);
        UpdateSourceControls();
        return;
    }
    const TprImageObjRecVersion& first = objects.front()->DefVersion();
    // Compares one property of every object with the first's: for two objects with sources
    // isPicture and isFileName it returns false, and the control is left unset.
    auto common = [&](auto get) {
        for (TprImageObj* o : objects)
            if (get(o->DefVersion()) != get(first)) return false;
        return true;
    };
    setChecked(FSource, common([](const auto& v) { return v.ImageSource; }) ? int(first.ImageSource) : -1);
    setChecked(FBar2D, common([](const auto& v) { return v.Bar2D; }) ? int(first.Bar2D) : -1);
    edFileName->setText(common([](const auto& v) { return v.FileName; }) ? first.FileName : QString());
    edDBFieldName->setText(common([](const auto& v) { return v.DBFieldName; }) ? first.DBFieldName
                                                                               : QString());
    // Names longer than their edits show from their start.
    edFileName->setCursorPosition(0);
    edDBFieldName->setCursorPosition(0);
    // Index -1 leaves the combo empty, which the write method reads as no change.
    cbDrawMode->setCurrentIndex(common([](const auto& v) { return v.DrawMode; }) ? int(first.DrawMode) : -1);
    // The first object's picture is shown even when the others differ; it is written back only
    // when FPictureChanged is set.
    FPicture = first.Picture;
    UpdateSourceControls();
}

void TprImageEditorForm::CopyMultiplyPropertiesFromControls(const QList<TprImageObj*>& objects) const
{
    for (TprImageObj* o : objects) {
        TprImageObjRecVersion& v = o->DefVersion();
        // checkedId() is -1 with no button checked, so an unset group leaves each object's own
        // value.
        if (FSource->checkedId() >= 0) v.ImageSource = TprImageSource(FSource->checkedId());
        if (FBar2D->checkedId() >= 0) v.Bar2D = TprBar2D(FBar2D->checkedId());
        if (cbDrawMode->currentIndex() >= 0) v.DrawMode = TprImageDrawMode(cbDrawMode->currentIndex());
        // A flagged name is written even when empty, which clears it on every object.
        if (FFileChanged) v.FileName = edFileName->text();
        if (FFieldChanged) v.DBFieldName = edDBFieldName->text();
        if (FPictureChanged) v.Picture = FPicture;
    }
}

} // namespace vz::report
