#pragma once
// TprDesignerForm: the designer window. Opens and saves templates "<name>.prt" of its layout
// folder, inserts bands and objects, edits memos (TprMemoEditorForm) and images (the kit's image
// editor with "Barras 2D"), undoes changes and previews the template with the kit's preview.
#include "PrDesigner.h"
#include "PrDesignerPage.h"
#include "platform/report/core/PrReport.h"

#include <QMainWindow>
#include <QPointer>

#include <deque>
#include <functional>
#include <utility>
#include <vector>

class QAction;
class QDialog;
class QLabel;
class QScrollArea;

namespace vz::report {

class TprPreviewPanel;

class TprDesignerForm : public QMainWindow {
    Q_OBJECT
public:
    // `dataReport`: the caller's report whose data sets the preview uses (not owned; may be null).
    explicit TprDesignerForm(QWidget* parent = nullptr, TprReport* dataReport = nullptr);
    ~TprDesignerForm() override;

    // ---- files --------------------------------------------------------------------------------
    QString LayoutFolder() const { return FLayoutFolder; }
    void SetLayoutFolder(const QString& folder) { FLayoutFolder = folder; }
    // The current template's name (without folder and ".prt"); empty for a new, unsaved one.
    QString LayoutName() const { return FLayoutName; }
    // The name the next "Salvar" uses (invalid names are ignored).
    void SetLayoutName(const QString& name);
    // A name without folder parts: not empty, no "/", "\", ":" and no "..". A trailing ".prt" is
    // dropped first.
    static QString NormalizedLayoutName(const QString& name);
    static bool IsValidLayoutName(const QString& name);
    QString LayoutFileName(const QString& name) const;

    // Starts an empty template (page A4, no bands).
    void NewLayout();
    // Loads "<name>.prt"; on an invalid name, a missing file or a damaged text shows the message
    // and keeps the template being edited. True when loaded.
    bool OpenLayout(const QString& name);
    // Saves to "<name>.prt" (the current name when empty), creating the folder; the file is
    // replaced only once the new text is completely written. True when saved.
    bool SaveLayout(const QString& name = QString());
    // The commands (they ask for the name through the dialog service).
    void OpenCommand();
    bool SaveCommand();
    bool SaveAsCommand();
    bool Modified() const { return FModified; }

    // ---- editing ------------------------------------------------------------------------------
    TprTemplate& Template() { return FReport.Template; }
    TprDesignerPage* Page() const { return FPage; }
    // Inserts a band in the place of its kind (title and page header first, data bands in the
    // middle in the order added, summary and page footer last); selected.
    int AddBand(TprBandType type, const QString& dataSet = QString());
    // The "Banda" command: data bands ask for their data set.
    void AddBandCommand(TprBandType type);
    // Opens the editor of the selection (memo editor, image editor, a band's data set); the
    // editors are window-modal and apply their values when accepted.
    void EditSelection();
    // The editor open now (nullptr when none).
    QDialog* ActiveEditor() const;

    // Restores the template as it was before the last change (several levels).
    void Undo();
    bool CanUndo() const { return !FUndo.empty(); }
    static constexpr int kUndoLevels = 50;

    // ---- preview ------------------------------------------------------------------------------
    // Prepares the template over the data report's data sets and shows it in the preview window.
    // Errors are shown and leave the preview closed. True when prepared.
    bool Preview();
    TprPreviewPanel* PreviewPanel() const;
    TprReport* PreviewReport() { return &FPreview; }

    QAction* ActNew = nullptr;
    QAction* ActOpen = nullptr;
    QAction* ActSave = nullptr;
    QAction* ActSaveAs = nullptr;
    QAction* ActUndo = nullptr;
    QAction* ActDelete = nullptr;
    QAction* ActProperties = nullptr;
    QAction* ActPreview = nullptr;
    // The command inserting objects of a kind.
    QAction* InsertAction(TprObj::Kind kind) const;
    QAction* ActSelect = nullptr;
    QAction* ActMemo = nullptr;
    QAction* ActImage = nullptr;
    QAction* ActLine = nullptr;
    QAction* ActShape = nullptr;
    QAction* ActSnap = nullptr;
    QAction* ActZoomIn = nullptr;
    QAction* ActZoomOut = nullptr;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    using TSelectionResolver = std::function<QList<TprObj*>()>;
    QDialog* editMemos(const QList<TprObj*>& sel, const TSelectionResolver& resolve);
    QDialog* editImages(const QList<TprObj*>& sel, const TSelectionResolver& resolve);
    void pushUndo();
    void markChanged();
    void updateCaption();
    void updateActions();
    bool askSave();

    TprReport FReport; // holds the template being edited
    TprReport FPreview;
    QPointer<TprReport> FDataReport;
    QString FLayoutFolder;
    QString FLayoutName;
    bool FModified = false;
    std::deque<TprTemplate> FUndo;
    TprDesignerPage* FPage = nullptr;
    QScrollArea* FScroll = nullptr;
    QLabel* FStatus = nullptr;
    QPointer<QWidget> FPreviewWindow;
    QPointer<QDialog> FEditor;
    std::vector<std::pair<TprObj::Kind, QAction*>> FInsertActions;
};

} // namespace vz::report
