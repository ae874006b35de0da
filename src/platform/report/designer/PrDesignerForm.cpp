/*
 * Implements the designer window. It keeps the template being edited in FReport, lets a
 * TprDesignerPage draw and edit it, and previews a copy of it through a second report, FPreview.
 * Edits follow the page's signals: aboutToChange pushes a whole-template copy onto the undo deque,
 * and changed marks the template modified and refreshes the caption and actions. The file commands
 * validate the name and offer to save pending changes. Loading goes through a temporary report, so
 * a failed load leaves the current template as it was.
 */
#include "PrDesignerForm.h"

#include "PrMemoEditorForm.h"
#include "platform/report/core/PrKinds.h"
#include "platform/report/core/PrTemplateFile.h"
#include "platform/report/preview/PrImageEditorForm.h"
#include "platform/report/preview/PrPreviewPanel.h"
#include "platform/report/preview/PrPrint.h"
#include "platform/text/ArquivoSeguro.h"
#include "platform/ui/Dialogs.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QScrollArea>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

namespace vz::report {

namespace {

const QString kCaption = QStringLiteral("Designer de Relatórios");

// Position of a band kind in the page order; AddBand uses it to keep the bands sorted.
int bandRank(TprBandType t)
{
    return KindOf(t).Rank;
}

} // namespace

TprDesignerForm::TprDesignerForm(QWidget* parent, TprReport* dataReport)
    : QMainWindow(parent), FDataReport(dataReport)
{
    setObjectName(QStringLiteral("prDesignerForm"));
    setWindowFlag(Qt::Window);
    setAttribute(Qt::WA_DeleteOnClose);
    // The preview report is only shown, never edited by the user.
    FPreview.CanUserEdit = false;

    // Created without a parent; the scroll area takes ownership of it in setWidget.
    FPage = new TprDesignerPage;
    FScroll = new QScrollArea(this);
    FScroll->setWidget(FPage);
    // Not resizable: the page keeps its own size and the scroll area scrolls over it.
    FScroll->setWidgetResizable(false);
    FScroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setCentralWidget(FScroll);
    FStatus = new QLabel(this);
    statusBar()->addWidget(FStatus, 1);

    // Creates an action owned by this window, with an optional shortcut, and connects triggered to
    // the given callable.
    auto act = [this](const QString& text, const QKeySequence& key, auto slot) {
        auto* a = new QAction(text, this);
        if (!key.isEmpty()) a->setShortcut(key);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    // The template is discarded only after askSave allows it: nothing was changed, the user
    // declined to save, or the save succeeded.
    ActNew = act(QStringLiteral("Novo"), QKeySequence::New, [this] {
        if (askSave()) NewLayout();
    });
    ActOpen = act(QStringLiteral("Abrir..."), QKeySequence::Open, [this] { OpenCommand(); });
    ActSave = act(QStringLiteral("Salvar"), QKeySequence::Save, [this] { SaveCommand(); });
    ActSaveAs = act(QStringLiteral("Salvar como..."), QKeySequence(), [this] { SaveAsCommand(); });
    ActUndo = act(QStringLiteral("Desfazer"), QKeySequence::Undo, [this] { Undo(); });
    ActDelete = act(QStringLiteral("Excluir"), QKeySequence(), [this] { FPage->DeleteSelection(); });
    ActProperties = act(QStringLiteral("Propriedades..."), QKeySequence(), [this] { EditSelection(); });
    ActPreview = act(QStringLiteral("Visualizar"), QKeySequence(Qt::Key_F9), [this] { Preview(); });
    // The checked state is read in the slot; triggered is emitted after the toggle, so it is
    // already the new value.
    ActSnap = act(QStringLiteral("Alinhar à grade"), QKeySequence(),
                  [this] { FPage->SetSnapToGrid(ActSnap->isChecked()); });
    ActSnap->setCheckable(true);
    ActSnap->setChecked(FPage->SnapToGrid());
    // Zoom steps by a factor of 1.25 each way, so one zoom in followed by one zoom out returns to
    // the same scale.
    ActZoomIn = act(QStringLiteral("Aumentar zoom"), QKeySequence::ZoomIn,
                    [this] { FPage->SetScale(FPage->Scale() * 1.25); });
    ActZoomOut = act(QStringLiteral("Reduzir zoom"), QKeySequence::ZoomOut,
                     [this] { FPage->SetScale(FPage->Scale() / 1.25); });
    auto* close = act(QStringLiteral("Fechar"), QKeySequence(), [this] { this->close(); });

    // The group makes Select and the insert tools exclusive, checkable tools, so only one is
    // checked at a time.
    auto* tools = new QActionGroup(this);
    ActSelect = new QAction(QStringLiteral("Selecionar"), tools);
    ActSelect->setCheckable(true);
    connect(ActSelect, &QAction::triggered, this, [this] { FPage->SetTool(TprDesignerPage::Tool::Select); });
    for (const TprObjKind& k : ObjectKinds()) {
        auto* a = new QAction(QString::fromUtf8(k.ToolCaption), tools);
        a->setCheckable(true);
        // The kind is copied out of the loop entry, so the lambda captures a value.
        const TprObj::Kind kind = k.Kind;
        connect(a, &QAction::triggered, this, [this, kind] { FPage->SetInsertTool(kind); });
        FInsertActions.push_back({kind, a});
    }
    // These are looked up after the loop; each pointer stays null if ObjectKinds has no entry of
    // that kind.
    ActMemo = InsertAction(TprObj::Kind::Memo);
    ActImage = InsertAction(TprObj::Kind::Image);
    ActLine = InsertAction(TprObj::Kind::Line);
    ActShape = InsertAction(TprObj::Kind::Shape);
    ActSelect->setChecked(true);

    QMenu* mFile = menuBar()->addMenu(QStringLiteral("&Arquivo"));
    mFile->addActions({ActNew, ActOpen, ActSave, ActSaveAs});
    mFile->addSeparator();
    mFile->addAction(ActPreview);
    mFile->addSeparator();
    mFile->addAction(close);
    QMenu* mEdit = menuBar()->addMenu(QStringLiteral("&Editar"));
    mEdit->addActions({ActUndo, ActDelete, ActProperties});
    mEdit->addSeparator();
    mEdit->addAction(ActSnap);
    QMenu* mView = menuBar()->addMenu(QStringLiteral("E&xibir"));
    mView->addActions({ActZoomIn, ActZoomOut});
    QMenu* mInsert = menuBar()->addMenu(QStringLiteral("&Inserir"));
    // The same group's actions appear in this menu and in the second toolbar, so checking one
    // shows in both places.
    mInsert->addActions(tools->actions());
    mInsert->addSeparator();
    QMenu* mBand = mInsert->addMenu(QStringLiteral("Banda"));
    for (const TprBandKind& k : BandKinds()) {
        const TprBandType t = k.Type;
        mBand->addAction(QString::fromUtf8(k.Caption), this, [this, t] { AddBandCommand(t); });
    }

    // Two rows: in one the actions overflow behind the toolbar's extension button below about
    // 1,150 pixels.
    QToolBar* tb = addToolBar(QStringLiteral("Designer"));
    tb->setObjectName(QStringLiteral("tbDesigner"));
    tb->addActions({ActNew, ActOpen, ActSave, ActUndo, ActPreview});
    tb->addSeparator();
    tb->addActions({ActDelete, ActProperties, ActSnap, ActZoomIn, ActZoomOut});
    addToolBarBreak();
    QToolBar* tbInserir = addToolBar(QStringLiteral("Inserir"));
    tbInserir->setObjectName(QStringLiteral("tbInserir"));
    tbInserir->addActions(tools->actions());

    // aboutToChange arrives before the page alters the template, so the undo copy holds the state
    // from before the edit.
    connect(FPage, &TprDesignerPage::aboutToChange, this, &TprDesignerForm::pushUndo);
    connect(FPage, &TprDesignerPage::changed, this, &TprDesignerForm::markChanged);
    connect(FPage, &TprDesignerPage::editRequested, this, &TprDesignerForm::EditSelection);
    // While the page's tool is Select, the Select action is checked again, so the tool actions
    // match the page.
    connect(FPage, &TprDesignerPage::selectionChanged, this, [this, tools] {
        if (FPage->CurrentTool() == TprDesignerPage::Tool::Select) ActSelect->setChecked(true);
        updateActions();
    });
    // The page keeps a pointer to this template object. Undo and OpenLayout assign into this same
    // object, so the pointer stays valid.
    FPage->SetTemplate(&FReport.Template);
    FPage->setFocus();
    resize(1000, 720);
    updateCaption();
    updateActions();
}

TprDesignerForm::~TprDesignerForm()
{
    // The preview window is deleted here, while FPreview still exists, because its panel holds a
    // pointer to FPreview; the base destructor would delete the children only after the members
    // are gone.
    if (FPreviewWindow) delete FPreviewWindow.data();
}

// ---- files -----------------------------------------------------------------------------------

QString TprDesignerForm::NormalizedLayoutName(const QString& name)
{
    // For example, "  Vendas.PRT " becomes "Vendas"; the suffix check ignores case.
    QString n = name.trimmed();
    if (n.endsWith(QStringLiteral(".prt"), Qt::CaseInsensitive)) n.chop(4);
    return n;
}

bool TprDesignerForm::IsValidLayoutName(const QString& name)
{
    const QString n = NormalizedLayoutName(name);
    // Rejects names that could reach outside the layout folder: "..", path separators, a drive
    // colon, and control characters.
    if (n.isEmpty() || n.contains(QStringLiteral(".."))) return false;
    for (QChar c : n)
        if (c == u'/' || c == u'\\' || c == u':' || c.unicode() < 32) return false;
    return true;
}

QString TprDesignerForm::LayoutFileName(const QString& name) const
{
    // With an empty folder, QDir resolves the path against the current directory.
    return QDir(FLayoutFolder).filePath(NormalizedLayoutName(name) + QStringLiteral(".prt"));
}

void TprDesignerForm::SetLayoutName(const QString& name)
{
    // An invalid name is ignored without a message, and the previous name stays.
    if (!IsValidLayoutName(name)) return;
    FLayoutName = NormalizedLayoutName(name);
    updateCaption();
}

void TprDesignerForm::NewLayout()
{
    // Any drag in progress is cancelled before the template it refers to is cleared.
    FPage->CancelDrag();
    FReport.Template.Clear();
    FUndo.clear();
    FLayoutName.clear();
    FModified = false;
    FPage->SetTemplate(&FReport.Template);
    updateCaption();
    updateActions();
}

bool TprDesignerForm::OpenLayout(const QString& name)
{
    if (!IsValidLayoutName(name)) {
        ui::Dialogs().warning(kCaption,
                              QStringLiteral("Nome de layout inválido: \"%1\". Informe só o nome, "
                                             "sem pastas nem \"..\".")
                                  .arg(name),
                              this);
        return false;
    }
    const QString n = NormalizedLayoutName(name);
    const QString file = LayoutFileName(n);
    // A missing file is an error here; OpenReportDesigner calls this only for an existing file, or
    // for an invalid name so that its warning appears.
    if (!QFileInfo::exists(file)) {
        ui::Dialogs().warning(kCaption, QStringLiteral("Layout não encontrado: %1").arg(file), this);
        return false;
    }
    // Loaded into a temporary report; the template, undo history and name change only after the
    // load succeeded.
    TprTemplate loaded;
    try {
        TprReport r;
        r.LoadTemplateFromFile(file);
        loaded = std::move(r.Template);
    } catch (...) {
        const QString prefixo = QStringLiteral("Não foi possível abrir o layout");
        QString texto = ExceptionMessage(std::current_exception());
        // The general message is added in front only when the exception text does not already
        // start with it, so it is not shown twice.
        if (!texto.startsWith(prefixo)) texto = prefixo + QStringLiteral(".\n") + texto;
        ui::Dialogs().error(kCaption, texto, this);
        return false;
    }
    FPage->CancelDrag();
    FReport.Template = std::move(loaded);
    FUndo.clear();
    FLayoutName = n;
    FModified = false;
    FPage->SetTemplate(&FReport.Template);
    updateCaption();
    updateActions();
    return true;
}

bool TprDesignerForm::SaveLayout(const QString& name)
{
    // An empty argument means the current name; if that is empty too, validation fails and a
    // warning is shown.
    const QString wanted = name.isEmpty() ? FLayoutName : name;
    if (!IsValidLayoutName(wanted)) {
        ui::Dialogs().warning(kCaption,
                              QStringLiteral("Nome de layout inválido: \"%1\". Informe só o nome, "
                                             "sem pastas nem \"..\".")
                                  .arg(wanted),
                              this);
        return false;
    }
    const QString n = NormalizedLayoutName(wanted);
    const QString file = LayoutFileName(n);
    QString error;
    // An empty folder stands for the current directory, which is given to mkpath as ".".
    if (!QDir().mkpath(FLayoutFolder.isEmpty() ? QStringLiteral(".") : FLayoutFolder)) {
        error =
            QStringLiteral("não foi possível criar a pasta %1").arg(QDir::toNativeSeparators(FLayoutFolder));
    } else if (const QString somenteLeitura = LayoutFileReadOnly(file); !somenteLeitura.isEmpty()) {
        error = somenteLeitura;
    } else {
        // The old file stays whole until the new text is completely written.
        try {
            // An EInOutError thrown while opening, writing or finishing the file becomes the error
            // text.
            text::ArquivoSeguro f(file);
            f.abre();
            f.write(SaveTemplateText(FReport.Template).toUtf8());
            f.conclui();
        } catch (const EInOutError& e) {
            error = e.motivo();
        }
    }
    if (!error.isEmpty()) {
        ui::Dialogs().error(kCaption,
                            QStringLiteral("Não foi possível salvar o layout %1: %2.")
                                .arg(QDir::toNativeSeparators(file), error),
                            this);
        return false;
    }
    // The name and the unmodified state are set only after a successful write, so Save As to a new
    // name switches the window to that name.
    FLayoutName = n;
    FModified = false;
    updateCaption();
    return true;
}

void TprDesignerForm::OpenCommand()
{
    if (!askSave()) return;
    QStringList names;
    // Lists the folder's templates, sorted by name, as a hint in the prompt; the user still types
    // the name.
    for (const QFileInfo& fi :
         QDir(FLayoutFolder).entryInfoList({QStringLiteral("*.prt")}, QDir::Files, QDir::Name))
        names << fi.completeBaseName();
    QString value = FLayoutName;
    const QString prompt = names.isEmpty()
                               ? QStringLiteral("Nome do layout:")
                               : QStringLiteral("Nome do layout (%1):").arg(names.join(QStringLiteral(", ")));
    if (!ui::Dialogs().inputText(this, QStringLiteral("Abrir layout"), prompt, value)) return;
    // Validation and error messages happen in OpenLayout, and a failure keeps the current
    // template.
    OpenLayout(value);
}

bool TprDesignerForm::SaveCommand()
{
    // A new template has no name yet, so Save goes through Save As.
    if (FLayoutName.isEmpty()) return SaveAsCommand();
    return SaveLayout();
}

bool TprDesignerForm::SaveAsCommand()
{
    QString value = FLayoutName;
    if (!ui::Dialogs().inputText(this, QStringLiteral("Salvar layout"), QStringLiteral("Nome do layout:"),
                                 value))
        return false;
    // Asks before overwriting only when the name is valid, differs from the current one and its
    // file exists. An invalid name goes on to SaveLayout, which shows the warning.
    if (IsValidLayoutName(value) && NormalizedLayoutName(value) != FLayoutName &&
        QFileInfo::exists(LayoutFileName(value)) &&
        !ui::Dialogs().question(
            kCaption,
            QStringLiteral("O layout %1 já existe. Deseja substituí-lo?").arg(NormalizedLayoutName(value)),
            this))
        return false;
    return SaveLayout(value);
}

bool TprDesignerForm::askSave()
{
    // Returns true when the caller may discard the template: nothing changed, the user declined to
    // save, or the save succeeded. Cancel or a failed save returns false.
    if (!FModified) return true;
    const auto b = ui::Dialogs().messageBox(
        this, kCaption, QStringLiteral("Deseja salvar as alterações do layout?"), ui::DlgIcon::Question,
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    if (b == QMessageBox::Cancel) return false;
    if (b == QMessageBox::Yes) return SaveCommand();
    return true;
}

void TprDesignerForm::closeEvent(QCloseEvent* e)
{
    if (!askSave()) {
        e->ignore();
        return;
    }
    // The preview window is closed along with the designer.
    if (FPreviewWindow) FPreviewWindow->close();
    QMainWindow::closeEvent(e);
}

// ---- editing ---------------------------------------------------------------------------------

void TprDesignerForm::pushUndo()
{
    // Each level stores a full copy of the template; beyond kUndoLevels (50), the oldest copies
    // are dropped.
    FUndo.push_back(FReport.Template);
    while (int(FUndo.size()) > kUndoLevels) FUndo.pop_front();
    updateActions();
}

void TprDesignerForm::markChanged()
{
    FModified = true;
    updateCaption();
    updateActions();
}

void TprDesignerForm::Undo()
{
    if (FUndo.empty()) return;
    FPage->CancelDrag();
    // Moves the last copy back into the same template object that the page points at.
    FReport.Template = std::move(FUndo.back());
    FUndo.pop_back();
    FPage->TemplateChanged();
    // After an undo the template counts as modified, even when it is back at its saved state.
    FModified = true;
    updateCaption();
    updateActions();
}

int TprDesignerForm::AddBand(TprBandType type, const QString& dataSet)
{
    pushUndo();
    auto& bands = FReport.Template.Bands;
    size_t at = 0;
    while (at < bands.size() && bandRank(bands[at].Type) <= bandRank(type)) ++at;
    TprBand b;
    b.Type = type;
    b.Height = KindOf(type).NewHeight;
    b.DataSetName = dataSet.trimmed();
    bands.insert(bands.begin() + long(at), std::move(b));
    FPage->TemplateChanged();
    // The new band is selected, and its index is returned.
    FPage->SelectBand(int(at));
    markChanged();
    return int(at);
}

void TprDesignerForm::AddBandCommand(TprBandType type)
{
    QString ds;
    // Only data kinds ask for a data set, with "QryRelatorio" proposed; cancelling the prompt adds
    // no band.
    if (KindOf(type).IsData) {
        ds = QStringLiteral("QryRelatorio");
        if (!ui::Dialogs().inputText(this, QStringLiteral("Banda de dados"),
                                     QStringLiteral("Conjunto de dados:"), ds))
            return;
    }
    AddBand(type, ds);
}

QDialog* TprDesignerForm::ActiveEditor() const
{
    return FEditor && FEditor->isVisible() ? FEditor.data() : nullptr;
}

void TprDesignerForm::EditSelection()
{
    // Only one editor at a time: a request while one is visible is ignored.
    if (ActiveEditor()) return;
    const QList<TprObj*> sel = FPage->SelectedObjects();
    // References are kept, not pointers, so the objects are looked up again when the editor is
    // accepted.
    const QList<TprDesignerPage::ObjRef> refs = FPage->Selection();
    // With no objects selected, the selected band's data set is edited, and only for data bands.
    if (sel.isEmpty()) {
        const int b = FPage->SelectedBand();
        if (b < 0) return;
        TprBand& band = FReport.Template.Bands[size_t(b)];
        if (!KindOf(band.Type).IsData) return;
        QString ds = band.DataSetName;
        if (!ui::Dialogs().inputText(this, QStringLiteral("Banda de dados"),
                                     QStringLiteral("Conjunto de dados:"), ds))
            return;
        // An unchanged name (after trimming) records no undo step and no modification.
        if (ds.trimmed() == band.DataSetName) return;
        pushUndo();
        FReport.Template.Bands[size_t(b)].DataSetName = ds.trimmed();
        FPage->update();
        markChanged();
        return;
    }
    // The editor applies to the objects the selection names when it is accepted (the page's
    // selection cannot change meanwhile: the editor is modal for this window).
    const TSelectionResolver resolve = [this, refs]() {
        QList<TprObj*> l;
        for (const auto& r : refs)
            if (TprObj* o = FPage->Object(r)) l << o;
        return l;
    };
    // The kinds with a property editor.
    static const std::pair<TprObj::Kind,
                           QDialog* (TprDesignerForm::*)(const QList<TprObj*>&, const TSelectionResolver&)>
        kEditors[] = {{TprObj::Kind::Memo, &TprDesignerForm::editMemos},
                      {TprObj::Kind::Image, &TprDesignerForm::editImages}};
    // The kind of the first selected object chooses the editor; kinds without an entry open
    // nothing.
    for (const auto& [kind, open] : kEditors) {
        if (sel.front()->kind() != kind) continue;
        QDialog* dlg = (this->*open)(sel, resolve);
        FEditor = dlg;
        // open() shows the dialog window-modal and returns at once; the accepted handler applies
        // the values later.
        dlg->open();
        return;
    }
}

QDialog* TprDesignerForm::editMemos(const QList<TprObj*>& sel, const TSelectionResolver& resolve)
{
    auto* dlg = new TprMemoEditorForm(this);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->CopyPropertiesToControls(*static_cast<TprMemoObj*>(sel.front()));
    connect(dlg, &QDialog::accepted, this, [this, dlg, resolve] {
        pushUndo();
        // Several memos keep their own texts unless the text was edited.
        const QList<TprObj*> objs = resolve();
        // For example, with two memos selected and the text left untouched, each memo keeps its
        // own lines while its other properties are copied from the dialog.
        const bool keepTexts = objs.size() > 1 && !dlg->MText->document()->isModified();
        for (TprObj* o : objs) {
            // Objects of other kinds in a mixed selection are skipped.
            if (o->kind() != TprObj::Kind::Memo) continue;
            auto* m = static_cast<TprMemoObj*>(o);
            const QStringList lines = m->Lines;
            dlg->CopyPropertiesFromControls(*m);
            if (keepTexts) m->Lines = lines;
        }
        FPage->update();
        markChanged();
    });
    return dlg;
}

QDialog* TprDesignerForm::editImages(const QList<TprObj*>& sel, const TSelectionResolver& resolve)
{
    auto images = [](const QList<TprObj*>& objs) {
        QList<TprImageObj*> l;
        for (TprObj* o : objs)
            if (o->kind() == TprObj::Kind::Image) l << static_cast<TprImageObj*>(o);
        return l;
    };
    auto* dlg = new TprImageEditorForm(this);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    // Only the selection's image objects are passed, both when filling the dialog and when
    // applying it.
    dlg->CopyMultiplyPropertiesToControls(images(sel));
    connect(dlg, &QDialog::accepted, this, [this, dlg, resolve, images] {
        pushUndo();
        dlg->CopyMultiplyPropertiesFromControls(images(resolve()));
        FPage->update();
        markChanged();
    });
    return dlg;
}

QAction* TprDesignerForm::InsertAction(TprObj::Kind kind) const
{
    for (const auto& [k, a] : FInsertActions)
        if (k == kind) return a;
    return nullptr;
}

// ---- preview ---------------------------------------------------------------------------------

bool TprDesignerForm::Preview()
{
    // The caller's data sets as they are now (a caller gone leaves none behind).
    FPreview.ClearDataSets();
    // FDataReport is a QPointer and becomes null once the caller's report is destroyed; the
    // preview then has no data sets.
    if (FDataReport) FPreview.AddDataSetsOf(*FDataReport);
    // The preview works on a copy, so preparing it cannot change the template being edited.
    FPreview.Template = FReport.Template;
    try {
        FPreview.PrepareReport();
    } catch (...) {
        // After a failed preparation, the prepared pages are cleared and an open preview window is
        // closed, so no stale pages stay on screen.
        FPreview.ClearPreparedPages();
        if (FPreviewWindow) FPreviewWindow->close();
        ui::Dialogs().error(kCaption,
                            QStringLiteral("Não foi possível visualizar o relatório.\n%1")
                                .arg(ExceptionMessage(std::current_exception())),
                            this);
        return false;
    }
    // The window is built once and reused. Closing deletes it (WA_DeleteOnClose), which makes the
    // QPointer null, so the next preview builds it again.
    if (!FPreviewWindow) {
        auto* w = new QWidget(this, Qt::Window);
        w->setObjectName(QStringLiteral("prDesignerPreview"));
        w->setAttribute(Qt::WA_DeleteOnClose);
        auto* l = new QVBoxLayout(w);
        l->setContentsMargins(0, 0, 0, 0);
        auto* panel = new TprPreviewPanel(w);
        panel->setObjectName(QStringLiteral("prPreviewPanel"));
        panel->SetReport(&FPreview);
        auto* bar = new QToolBar(w);
        // Prints the pages FPreview holds at that moment, and only when SetupPrintParams returns
        // true.
        bar->addAction(QStringLiteral("Imprimir"), panel, [this, w] {
            QPrinter printer;
            try {
                if (SetupPrintParams(FPreview, printer, w)) PrintPreparedReport(FPreview, printer);
            } catch (...) {
                // A print that cannot start is said; an error must not leave the action.
                ui::Dialogs().error(kCaption, ExceptionMessage(std::current_exception()), w);
            }
        });
        bar->addAction(QStringLiteral("Página Anterior"), panel, [panel] {
            // Stays on the first page; the next-page action passes the higher index to the panel
            // without any check here.
            if (panel->PageIndex() >= 1) panel->SetPageIndex(panel->PageIndex() - 1);
        });
        bar->addAction(QStringLiteral("Próxima Página"), panel,
                       [panel] { panel->SetPageIndex(panel->PageIndex() + 1); });
        bar->addAction(QStringLiteral("Aumentar"), panel,
                       [panel] { panel->SetScalePercent(panel->ScalePercent() + 10); });
        bar->addAction(QStringLiteral("Reduzir"), panel,
                       [panel] { panel->SetScalePercent(panel->ScalePercent() - 10); });
        bar->addAction(QStringLiteral("Localizar"), panel, [panel] {
            // Any previous search is cancelled before a new one starts.
            panel->CancelFind();
            panel->Find();
        });
        bar->addAction(QStringLiteral("Fechar"), w, &QWidget::close);
        l->addWidget(bar);
        l->addWidget(panel);
        w->resize(800, 900);
        FPreviewWindow = w;
    }
    FPreviewWindow->setWindowTitle(QStringLiteral("Visualização %1").arg(FLayoutName));
    // Refreshes the panel from the newly prepared pages, for a reused window too.
    PreviewPanel()->UpdatePages();
    FPreviewWindow->show();
    FPreviewWindow->raise();
    return true;
}

TprPreviewPanel* TprDesignerForm::PreviewPanel() const
{
    // The panel is found among the window's children; the result is null when no preview window
    // exists.
    return FPreviewWindow ? FPreviewWindow->findChild<TprPreviewPanel*>() : nullptr;
}

// ---- state -----------------------------------------------------------------------------------

void TprDesignerForm::updateCaption()
{
    // For example, the layout Vendas, when modified, gives the title "Designer de Relatórios -
    // Vendas.prt *".
    const QString name =
        FLayoutName.isEmpty() ? QStringLiteral("(novo)") : FLayoutName + QStringLiteral(".prt");
    setWindowTitle(
        QStringLiteral("%1 - %2%3").arg(kCaption, name, FModified ? QStringLiteral(" *") : QString()));
}

void TprDesignerForm::updateActions()
{
    ActUndo->setEnabled(CanUndo());
    // Delete and Properties need a selected object or band.
    const bool any = !FPage->Selection().isEmpty() || FPage->SelectedBand() >= 0;
    ActDelete->setEnabled(any);
    ActProperties->setEnabled(any);
    // The status bar shows the layout folder.
    FStatus->setText(FLayoutFolder);
}

// ---- entry point -----------------------------------------------------------------------------

TprDesignerForm* OpenReportDesigner(const QString& layoutFolder, const QString& layoutName, QWidget* parent,
                                    TprReport* report)
{
    auto* f = new TprDesignerForm(parent, report);
    // The folder is set before the name is resolved, because LayoutFileName depends on it.
    f->SetLayoutFolder(layoutFolder);
    // Maximised, as the other report windows open.
    f->showMaximized();
    const QString n = TprDesignerForm::NormalizedLayoutName(layoutName);
    if (!n.isEmpty()) {
        // An invalid name goes to OpenLayout only for its warning, leaving the template empty; an
        // existing file is loaded.
        if (!TprDesignerForm::IsValidLayoutName(n) || QFileInfo::exists(f->LayoutFileName(n)))
            f->OpenLayout(n);
        else f->SetLayoutName(n); // a new template, saved under that name
    }
    return f;
}

} // namespace vz::report
