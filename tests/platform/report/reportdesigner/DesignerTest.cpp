// The report designer: mouse editing with grid snapping, keyboard nudging, undo, layout names and
// files, the memo editor, preview.
#include "platform/data/MemTable.h"
#include "platform/report/designer/PrDesignerForm.h"
#include "platform/report/designer/PrMemoEditorForm.h"
#include "platform/report/preview/PrImageEditorForm.h"
#include "platform/report/preview/PrPreviewPanel.h"
#include "platform/report/preview/PrPrint.h"
#include "platform/ui/Dialogs.h"
#include "support/exports/SmallDisks.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrinter>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

using namespace vz;
using namespace vz::report;
using Ref = TprDesignerPage::ObjRef;

namespace {

// A designer at 4 pixels per millimetre with a 2 mm grid, on a title band (20 mm) and a master band
// (20 mm) holding the memo M (10, 2, 40 x 6) and the image I (60, 4, 20 x 10).
class Designer : public ::testing::Test {
protected:
    // Called by gtest before each test, and again by the table-driven tests once per case, each
    // case then ending in its own TearDown. The fixture is built through the form's own API, then
    // saved and reopened, so every test starts from the file base.prt and not from the objects
    // added here.
    void SetUp() override
    {
        // The temporary folder holds every file the tests write and is removed with the fixture,
        // so no test leaves layouts behind.
        ASSERT_TRUE(dir.isValid());
        form = new TprDesignerForm;
        // Layout names used by the tests become files in this subfolder: "base" is read back later
        // as layout/base.prt.
        form->SetLayoutFolder(dir.filePath(QStringLiteral("layout")));
        form->show();
        // Mouse and key events below go to this window; the setup fails here if it is never
        // exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
        page = form->Page();
        // At 4 px per mm, every pixel delta in the tests divides by 4: 13 px is 3.25 mm, 41 px is
        // 10.25 mm.
        page->SetScale(4);
        // With a 2 mm grid, every snapped coordinate is an even number of millimetres.
        page->SetGridMm(2);
        form->AddBand(TprBandType::Title);
        form->Template().Bands[0].Height = 20;
        // The master band's data set name is checked again after a band delete and undo, and after
        // a save and open.
        form->AddBand(TprBandType::MasterData, QStringLiteral("QryRelatorio"));
        TprBand& b = form->Template().Bands[1];
        b.Height = 20;
        b.Add<TprMemoObj>(QRectF(10, 2, 40, 6))->Name = QStringLiteral("M");
        b.Add<TprImageObj>(QRectF(60, 4, 20, 10))->Name = QStringLiteral("I");
        // Saved and opened again: no undo steps, nothing modified.
        ASSERT_TRUE(form->SaveLayout(QStringLiteral("base")));
        // Later tests read base.prt back and expect the memo at (10, 2, 40, 6) there, so this file
        // is the reference for "unchanged".
        ASSERT_TRUE(form->OpenLayout(QStringLiteral("base")));
    }
    // The form is deleted through the QPointer, which is null once the form has been destroyed, so
    // a second TearDown or a form closed by the test deletes nothing.
    void TearDown() override { delete form.data(); }

    // Widget pixel of a point given in mm relative to a band.
    QPoint px(int band, QPointF mm) const
    {
        // BandRect gives the band's top-left in page millimetres; the offset is added in
        // millimetres before ToPixels, and toPoint rounds to the nearest pixel.
        return page->ToPixels(page->BandRect(band).topLeft() + mm).toPoint();
    }
    QRectF rectOf(int band, int obj) const
    {
        // Reads the live template, so it shows the effect of drags, keys and undo as soon as they
        // happen.
        return form->Template().Bands[size_t(band)].Objects[size_t(obj)]->Rect;
    }
    void drag(QPoint from, QPoint to, Qt::KeyboardModifiers mods = {})
    {
        // Press, four moves and a release make one gesture; the tests rely on such a gesture being
        // a single undo step.
        QTest::mousePress(page, Qt::LeftButton, mods, from);
        // Several steps, as a real drag sends them.
        for (int i = 1; i <= 4; ++i) QTest::mouseMove(page, from + (to - from) * i / 4);
        QTest::mouseRelease(page, Qt::LeftButton, mods, to);
    }

    // Records the messages the form shows and answers its prompts and questions from the queued
    // prompts and buttons, so no dialog waits for a user; tests clear it before each call whose
    // messages they count.
    ui::ScriptedDialogs dialogs;
    QTemporaryDir dir;
    // A QPointer, so a form that deletes itself on closing leaves a null pointer rather than a
    // dangling one.
    QPointer<TprDesignerForm> form;
    // Owned by the form; valid only while the form lives.
    TprDesignerPage* page = nullptr;
};

} // namespace

TEST_F(Designer, MouseMoveAndResizeSnapToTheGrid)
{
    const struct {
        const char* what;
        bool snap;
        QPointF grab; // mm in the master band
        QPoint delta; // pixels
        QRectF expected;
    } cases[] = {
        // 13 px = 3.25 mm: 13.25 snaps to 14; 5 px = 1.25 mm: 3.25 snaps to 4.
        {"move snapped", true, {20, 4}, {13, 5}, {14, 4, 40, 6}},
        {"small move stays on the grid", true, {20, 4}, {3, 3}, {10, 2, 40, 6}},
        {"move without snapping", false, {20, 4}, {13, 5}, {13.25, 3.25, 40, 6}},
        // Far left ends at the band's left edge.
        {"clamped left", true, {20, 4}, {-200, 0}, {0, 2, 40, 6}},
        // Bottom-right handle: right 50 + 5.25 -> 56, bottom 8 + 2.25 -> 10.
        {"resize bottom-right", true, {50, 8}, {21, 9}, {10, 2, 46, 8}},
        // Left edge handle: left 10 - 3.5 -> 6 (6.5 rounds to 6), right stays.
        {"resize left edge", true, {10, 5}, {-14, 0}, {6, 2, 44, 6}},
        // The minimum size holds when the right edge is dragged past the left one.
        {"resize to minimum", true, {50, 8}, {-400, 0}, {10, 2, 1, 6}},
    };
    // Each case rebuilds the whole fixture, so selection, snapping, the modified flag and undo
    // history never carry over from the case before.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        // Without snapping the raw offset shows: 10 + 13/4 = 13.25 and 2 + 5/4 = 3.25.
        page->SetSnapToGrid(c.snap);
        // Grab points on an edge or corner, such as (10, 5) or (50, 8), resize the memo only when
        // its handles are shown; inside points such as (20, 4) move it.
        page->SelectObject(Ref{1, 0}); // handles show on the selected object
        const QPoint from = px(1, c.grab);
        drag(from, from + c.delta);
        // Neither a move nor a resize may add, remove or reorder objects, so object 0 is still the
        // memo.
        ASSERT_EQ(form->Template().Bands[1].Objects.size(), 2u);
        const QRectF r = rectOf(1, 0);
        EXPECT_NEAR(r.left(), c.expected.left(), 1e-9);
        EXPECT_NEAR(r.top(), c.expected.top(), 1e-9);
        EXPECT_NEAR(r.width(), c.expected.width(), 1e-9);
        EXPECT_NEAR(r.height(), c.expected.height(), 1e-9);
        // A case ending on the original rect is a drag that snapped back, e.g. 3 px = 0.75 mm,
        // 10.75 snapping to 10 and 2.75 to 2; such a drag must not mark the layout modified.
        if (c.expected == QRectF(10, 2, 40, 6)) {
            EXPECT_FALSE(form->Modified()) << "nothing moved, nothing changed";
        } else {
            EXPECT_TRUE(form->Modified());
            // A single Undo must restore the start, proving the four mouse moves were not recorded
            // as separate steps.
            form->Undo();
            EXPECT_EQ(rectOf(1, 0), QRectF(10, 2, 40, 6)) << "one drag is one undo step";
        }
        TearDown();
    }
}

TEST_F(Designer, DraggingIntoAnotherBandMovesTheObjectThere)
{
    // The memo's top (2 mm in the master band) dragged 30 mm up lies in the title band.
    const QPoint from = px(1, {20, 4});
    // -30 * 4 px is 30 mm up at scale 4.
    drag(from, from + QPoint(0, -30 * 4));
    // The memo left the master band for the title band; the image stayed behind as the only object
    // of band 1.
    ASSERT_EQ(form->Template().Bands[0].Objects.size(), 1u);
    ASSERT_EQ(form->Template().Bands[1].Objects.size(), 1u);
    EXPECT_EQ(form->Template().Bands[0].Objects[0]->Name, QStringLiteral("M"));
    // Master body top 15 + 5 + 20 + 5 = 45 mm, title body top 20 mm: 2 - 30 + 25 = -3 -> kept inside.
    EXPECT_EQ(rectOf(0, 0), QRectF(10, 0, 40, 6));
    // The selection follows the memo to its new reference, band 0, object 0.
    ASSERT_EQ(page->Selection().size(), 1);
    EXPECT_EQ(page->Selection().front(), (Ref{0, 0}));
    // Undo puts the memo back at index 0 of band 1, ahead of the image, so the object order
    // survives the move.
    form->Undo();
    EXPECT_EQ(form->Template().Bands[0].Objects.size(), 0u);
    EXPECT_EQ(rectOf(1, 0), QRectF(10, 2, 40, 6));
}

TEST_F(Designer, BandHeightFollowsItsBottomEdge)
{
    // The point at y = 20 mm in the title band lies on its bottom edge, since the band is 20 mm
    // high.
    const QPoint edge = px(0, {100, 20});
    drag(edge, edge + QPoint(0, 41)); // 10.25 mm -> 30.25 snaps to 30
    EXPECT_DOUBLE_EQ(form->Template().Bands[0].Height, 30);
    // The master band's objects follow on the page.
    EXPECT_DOUBLE_EQ(page->BandRect(1).top(), 10 + 5 + 30 + 5);
    // Dragged from the new edge 400 px up, a total of -441 px or -110.25 mm: the height would go
    // negative, so it stops at the minimum.
    drag(edge + QPoint(0, 41), edge - QPoint(0, 400));
    EXPECT_DOUBLE_EQ(form->Template().Bands[0].Height, TprDesignerPage::kMinSizeMm);
    // Two drags are two undo steps; both undone give back the height of 20.
    form->Undo();
    form->Undo();
    EXPECT_DOUBLE_EQ(form->Template().Bands[0].Height, 20);
}

TEST_F(Designer, KeyboardNudgesAndResizes)
{
    // A click inside the memo selects it alone.
    QTest::mouseClick(page, Qt::LeftButton, {}, px(1, {20, 4}));
    ASSERT_EQ(page->Selection(), QList<Ref>{(Ref{1, 0})});
    // Plain arrows move by the 2 mm grid, Ctrl+arrow by 0.1 mm (12 - 0.1 = 11.9) and Shift+arrow
    // changes width or height by 2 mm.
    const struct {
        int key;
        Qt::KeyboardModifiers mods;
        QRectF expected;
    } steps[] = {
        {Qt::Key_Right, {}, {12, 2, 40, 6}},
        {Qt::Key_Down, {}, {12, 4, 40, 6}},
        {Qt::Key_Left, Qt::ControlModifier, {11.9, 4, 40, 6}},
        {Qt::Key_Right, Qt::ShiftModifier, {11.9, 4, 42, 6}},
        {Qt::Key_Up, Qt::ShiftModifier, {11.9, 4, 42, 4}},
        {Qt::Key_Up, {}, {11.9, 2, 42, 4}},
        {Qt::Key_Up, {}, {11.9, 0, 42, 4}},
        {Qt::Key_Up, {}, {11.9, 0, 42, 4}}, // stays inside its band
    };
    for (const auto& s : steps) {
        // The key is stored as an int in the table and cast back for keyClick.
        QTest::keyClick(page, Qt::Key(s.key), s.mods);
        const QRectF r = rectOf(1, 0);
        EXPECT_NEAR(r.left(), s.expected.left(), 1e-9) << s.key;
        EXPECT_NEAR(r.top(), s.expected.top(), 1e-9) << s.key;
        EXPECT_NEAR(r.width(), s.expected.width(), 1e-9) << s.key;
        EXPECT_NEAR(r.height(), s.expected.height(), 1e-9) << s.key;
    }
    // Shift+click adds the image: both move together.
    QTest::mouseClick(page, Qt::LeftButton, Qt::ShiftModifier, px(1, {70, 8}));
    ASSERT_EQ(page->Selection().size(), 2);
    // The step stays one grid unit, not a snap: the memo goes from 11.9 to 13.9, off the grid, and
    // the image from 60 to 62.
    QTest::keyClick(page, Qt::Key_Right);
    EXPECT_NEAR(rectOf(1, 0).left(), 13.9, 1e-9);
    EXPECT_EQ(rectOf(1, 1), QRectF(62, 4, 20, 10));
    // Every step that changed something undoes back to the start; the blocked one left no step.
    for (int i = 0; i < int(std::size(steps)); ++i) form->Undo();
    // No step is left, so the open in SetUp recorded none.
    EXPECT_FALSE(form->CanUndo());
    EXPECT_EQ(rectOf(1, 0), QRectF(10, 2, 40, 6));
    EXPECT_EQ(rectOf(1, 1), QRectF(60, 4, 20, 10));
}

TEST_F(Designer, InsertDeleteAndUndo)
{
    // The memo tool is chosen; the next click on the page inserts a memo there.
    form->ActMemo->trigger();
    QTest::mouseClick(page, Qt::LeftButton, {}, px(0, {31, 5}));
    ASSERT_EQ(form->Template().Bands[0].Objects.size(), 1u);
    const TprObj& m = *form->Template().Bands[0].Objects[0];
    EXPECT_EQ(m.kind(), TprObj::Kind::Memo);
    EXPECT_EQ(m.Rect.topLeft(), QPointF(32, 6)); // 31, 5 snapped
    // The new memo gets a generated name, the first of its kind in this layout.
    EXPECT_EQ(m.Name, QStringLiteral("Memo1"));
    // The tool goes back to Select after one insertion, so a second click selects instead of
    // inserting again.
    EXPECT_EQ(page->CurrentTool(), TprDesignerPage::Tool::Select);

    // Delete removes the new memo, which shows the inserted object ends up selected.
    QTest::keyClick(page, Qt::Key_Delete);
    EXPECT_TRUE(form->Template().Bands[0].Objects.empty());
    // The first Undo takes back the delete, the second the insertion.
    form->Undo();
    ASSERT_EQ(form->Template().Bands[0].Objects.size(), 1u);
    form->Undo();
    EXPECT_TRUE(form->Template().Bands[0].Objects.empty());

    // A selected band is deleted with its objects, and comes back whole.
    QTest::mouseClick(page, Qt::LeftButton, {}, px(1, {100, -2})); // its caption
    // A click on a band's caption selects the band, not an object.
    EXPECT_EQ(page->SelectedBand(), 1);
    QTest::keyClick(page, Qt::Key_Delete);
    ASSERT_EQ(form->Template().Bands.size(), 1u);
    // Undo restores the band at its index with both objects and its data set name.
    form->Undo();
    ASSERT_EQ(form->Template().Bands.size(), 2u);
    EXPECT_EQ(form->Template().Bands[1].Objects.size(), 2u);
    EXPECT_EQ(form->Template().Bands[1].DataSetName, QStringLiteral("QryRelatorio"));
}

TEST_F(Designer, BandsTakeThePlaceOfTheirKind)
{
    // Bands are added out of order, yet the template orders them by kind, as the expected list
    // shows.
    form->AddBand(TprBandType::PageFooter);
    form->AddBand(TprBandType::PageHeader);
    form->AddBand(TprBandType::DetailData, QStringLiteral("QryRelatorio2"));
    form->AddBand(TprBandType::Summary);
    std::vector<TprBandType> types;
    for (const TprBand& b : form->Template().Bands) types.push_back(b.Type);
    EXPECT_EQ(types, (std::vector<TprBandType>{TprBandType::Title, TprBandType::PageHeader,
                                               TprBandType::MasterData, TprBandType::DetailData,
                                               TprBandType::Summary, TprBandType::PageFooter}));
}

TEST_F(Designer, MemoEditorAppliesItsPropertiesAndRefusesABadExpression)
{
    // A double-click on the memo opens its editor, reached through ActiveEditor.
    QTest::mouseDClick(page, Qt::LeftButton, {}, px(1, {20, 4}));
    auto* ed = qobject_cast<TprMemoEditorForm*>(form->ActiveEditor());
    ASSERT_NE(ed, nullptr);
    // The bracket is left open, so the expression cannot be read.
    ed->MText->setPlainText(QStringLiteral("Cliente: [QryRelatorio.NOME"));
    // Accepting is refused: one message, the editor stays open and the memo's lines stay empty.
    ed->accept();
    EXPECT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(ed->isVisible()) << "the editor stays open with the text typed";
    EXPECT_TRUE(static_cast<TprMemoObj&>(*form->Template().Bands[1].Objects[0]).Lines.isEmpty());

    ed->MText->setPlainText(QStringLiteral("Cliente: [QryRelatorio.NOME]\nLinha 2"));
    ed->EdSize->setValue(14);
    ed->CbBold->setChecked(true);
    ed->SetTextColor(Qt::blue);
    // Index 2 of the alignment box gives right alignment, as checked below.
    ed->CbHAlign->setCurrentIndex(2);
    ed->CbFrameBottom->setChecked(true);
    ed->CbWordWrap->setChecked(false);
    ed->CbAutoHeight->setChecked(true);
    // This accept applies every property set above at once.
    ed->accept();
    const auto& m = static_cast<TprMemoObj&>(*form->Template().Bands[1].Objects[0]);
    // The editor's text is split at the newline into two lines.
    EXPECT_EQ(m.Lines,
              (QStringList{QStringLiteral("Cliente: [QryRelatorio.NOME]"), QStringLiteral("Linha 2")}));
    EXPECT_EQ(m.Font.Size, 14);
    EXPECT_TRUE(m.Font.Bold);
    EXPECT_EQ(m.Font.Color, QColor(Qt::blue));
    EXPECT_EQ(m.HAlign, TprHAlign::Right);
    EXPECT_TRUE(m.Frame.Bottom && !m.Frame.Top);
    EXPECT_FALSE(m.WordWrap);
    EXPECT_TRUE(m.AutoHeight);
    // One Undo takes the editor's whole apply back; the lines are empty again.
    form->Undo();
    EXPECT_TRUE(static_cast<TprMemoObj&>(*form->Template().Bands[1].Objects[0]).Lines.isEmpty());
}

TEST_F(Designer, LayoutNamesStayInTheLayoutFolder)
{
    // Each name would leave the folder or make no name: a parent reference, either path separator,
    // an absolute path, a drive-relative path, blank text.
    const QString bad[] = {QStringLiteral("../fora"), QStringLiteral(".."),     QStringLiteral("a/b"),
                           QStringLiteral("a\\b"),    QStringLiteral("/tmp/x"), QStringLiteral("c:x"),
                           QStringLiteral("  ")};
    for (const QString& n : bad) {
        SCOPED_TRACE(n.toStdString());
        // Cleared per name, so the count below belongs to that name alone.
        dialogs.clear();
        EXPECT_FALSE(form->SaveLayout(n));
        EXPECT_FALSE(form->OpenLayout(n));
        // One message for the refused save and one for the refused open.
        EXPECT_EQ(dialogs.messages().size(), 2);
    }
    // "../fora" would have landed as fora.prt directly in the temporary folder; nothing was
    // written there.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("fora.prt"))));
    EXPECT_EQ(form->Template().Bands.size(), 2u) << "a refused name keeps the template";
    // Spaces and the .prt extension are allowed in a name.
    EXPECT_TRUE(TprDesignerForm::IsValidLayoutName(QStringLiteral("Clientes por cidade.prt")));
}

TEST_F(Designer, SaveAsAndOpenRoundTrip)
{
    // The prompt answer includes the extension; the layout name is kept without it.
    dialogs.prompts << QStringLiteral("vendas.prt");
    ASSERT_TRUE(form->SaveAsCommand());
    EXPECT_EQ(form->LayoutName(), QStringLiteral("vendas"));
    EXPECT_FALSE(form->Modified());
    const QString file = dir.filePath(QStringLiteral("layout/vendas.prt"));
    // The file is written in the layout subfolder.
    ASSERT_TRUE(QFile::exists(file));

    // A damaged file is refused with a message; the template being edited stays.
    QFile bad(dir.filePath(QStringLiteral("layout/ruim.prt")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("isto nao e um layout\n");
    bad.close();
    page->SelectObject(Ref{1, 0});
    // An unsaved move to 12, so the test can see whether the failed open touched the template.
    QTest::keyClick(page, Qt::Key_Right);
    dialogs.clear();
    EXPECT_FALSE(form->OpenLayout(QStringLiteral("ruim")));
    EXPECT_EQ(dialogs.messages().size(), 1);
    // The refused open left the template, the unsaved move and the layout name as they were.
    EXPECT_EQ(rectOf(1, 0), QRectF(12, 2, 40, 6));
    EXPECT_EQ(form->LayoutName(), QStringLiteral("vendas"));

    // Reopening the saved file drops the unsaved move and leaves no undo history.
    ASSERT_TRUE(form->OpenLayout(QStringLiteral("vendas")));
    EXPECT_EQ(rectOf(1, 0), QRectF(10, 2, 40, 6));
    EXPECT_EQ(form->Template().Bands[1].DataSetName, QStringLiteral("QryRelatorio"));
    EXPECT_FALSE(form->CanUndo());
}

TEST_F(Designer, ClosingWithChangesAsks)
{
    // Kept to see whether the form still exists after each close.
    QPointer<TprDesignerForm> f = form;
    page->SelectObject(Ref{1, 0});
    QTest::keyClick(page, Qt::Key_Right);
    // Cancel to the question about unsaved changes: close is refused and the form stays.
    dialogs.buttons << QMessageBox::Cancel;
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(f);
    // Yes: the changes are saved, then the form closes.
    dialogs.buttons << QMessageBox::Yes;
    EXPECT_TRUE(form->close());
    TprReport r;
    // Read through a separate report, so what is checked is the file on disk.
    r.LoadTemplateFromFile(dir.filePath(QStringLiteral("layout/base.prt")));
    EXPECT_EQ(r.Template.Bands[1].Objects[0]->Rect, QRectF(12, 2, 40, 6)) << "saved on closing";
}

TEST_F(Designer, OpenReportDesignerIsNotModalAndPreviewsWithTheCallersDataSets)
{
    // The template of the fixture saved, then opened through the entry point.
    form->Template().Bands[1].Objects.pop_back();
    // The image is dropped and the memo prints the NOME field of the caller's data set; saved as
    // "nomes".
    static_cast<TprMemoObj&>(*form->Template().Bands[1].Objects[0]).Lines
        << QStringLiteral("[QryRelatorio.NOME]");
    ASSERT_TRUE(form->SaveLayout(QStringLiteral("nomes")));

    data::MemTable t(QStringLiteral("QryRelatorio"));
    t.addFieldDef(QStringLiteral("NOME"), data::FieldType::ftString, 20);
    // Three records, each giving one line of the printed memo.
    t.createDataSet();
    for (const char* n : {"Ana", "Bruno", "Carla"}) t.appendRecord({Value(QString::fromLatin1(n))});
    TprReport caller;
    // The data set belongs to the caller's report; the designer previews with it.
    caller.AddDataSet(&t);

    QWidget owner;
    QPointer<TprDesignerForm> d =
        OpenReportDesigner(form->LayoutFolder(), QStringLiteral("nomes"), &owner, &caller);
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->isVisible());
    EXPECT_FALSE(d->isModal());
    // A separate window that does not block the caller.
    EXPECT_TRUE(d->isWindow());
    EXPECT_EQ(d->LayoutName(), QStringLiteral("nomes"));
    ASSERT_TRUE(d->Preview());
    ASSERT_NE(d->PreviewPanel(), nullptr);
    EXPECT_EQ(d->PreviewPanel()->PageCount(), 1);
    QStringList texts;
    // Only text primitives are collected; the memo prints once per record, in record order.
    for (const TprPrimitive& p : d->PreviewReport()->PreparedPages().at(0).primitives)
        if (p.kind == TprPrimitive::Kind::Text) texts << p.lines;
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Ana"), QStringLiteral("Bruno"), QStringLiteral("Carla")}));
    // The designer loaded its own template and left the caller's report empty.
    EXPECT_TRUE(caller.Template.Bands.empty()) << "the caller's template is left alone";

    // A print that cannot start (the PDF's folder does not exist) is said; nothing leaves the action.
    QAction* imprimir = nullptr;
    // The print action sought is in a toolbar of a window other than the designer, the preview's.
    for (QToolBar* bar : d->findChildren<QToolBar*>())
        for (QAction* a : bar->actions())
            if (a->text() == QLatin1String("Imprimir") && bar->window() != d) imprimir = a;
    ASSERT_NE(imprimir, nullptr);
    // Stands in for the print dialog: it picks PDF output in a folder that does not exist and
    // returns true as if the user had confirmed.
    PrintDialogHook = [&](QPrinter& pr, QWidget*) {
        pr.setOutputFormat(QPrinter::PdfFormat);
        pr.setOutputFileName(dir.filePath(QStringLiteral("nao/existe/nomes.pdf")));
        return true;
    };
    dialogs.clear();
    // The failure must not escape the action as an exception.
    EXPECT_NO_THROW(imprimir->trigger());
    // Cleared so later tests get the real print dialog again.
    PrintDialogHook = nullptr;
    // One message naming both the file and the missing folder.
    EXPECT_EQ(
        dialogs.messages(),
        QStringList{QStringLiteral("Não foi possível gravar o arquivo \"%1\": a pasta \"%2\" não existe.")
                        .arg(dir.filePath(QStringLiteral("nao/existe/nomes.pdf")),
                             dir.filePath(QStringLiteral("nao/existe")))});

    // A bad expression is reported and nothing is shown.
    static_cast<TprMemoObj&>(*d->Template().Bands[1].Objects[0]).Lines = {QStringLiteral("[Desconhecido.X]")};
    dialogs.clear();
    // Preview fails on the unknown data set with one message.
    EXPECT_FALSE(d->Preview());
    EXPECT_EQ(dialogs.messages().size(), 1);

    // A new name opens an empty template proposed under that name; an invalid one is refused.
    QPointer<TprDesignerForm> n = OpenReportDesigner(form->LayoutFolder(), QStringLiteral("novo"), &owner);
    // A name without a file keeps the name and opens an empty template.
    EXPECT_EQ(n->LayoutName(), QStringLiteral("novo"));
    EXPECT_TRUE(n->Template().Bands.empty());
    dialogs.clear();
    // The bad name is refused with a message, yet a form is still returned, without a name.
    QPointer<TprDesignerForm> x = OpenReportDesigner(form->LayoutFolder(), QStringLiteral("../x"), &owner);
    EXPECT_TRUE(x->LayoutName().isEmpty());
    EXPECT_EQ(dialogs.messages().size(), 1);
}

TEST_F(Designer, UndoOrDeleteDuringADragEndsTheDrag)
{
    const struct {
        const char* what;
        int key;
        Qt::KeyboardModifiers mods;
    } cases[] = {{"undo", Qt::Key_Z, Qt::ControlModifier}, {"delete", Qt::Key_Delete, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh fixture, as in the move and resize table.
        SetUp();
        // A first change, so that undo has a step to take back.
        page->SelectObject(Ref{1, 1});
        QTest::keyClick(page, Qt::Key_Right);
        // Pressing inside the memo starts dragging it.
        const QPoint from = px(1, {20, 4});
        QTest::mousePress(page, Qt::LeftButton, {}, from);
        // 16 px is 4 mm: the drag is under way when the undo or delete comes.
        QTest::mouseMove(page, from + QPoint(16, 0));
        // Undo goes through the action, Delete through a key on the page.
        if (c.key == Qt::Key_Z) form->ActUndo->trigger();
        else QTest::keyClick(page, Qt::Key(c.key), c.mods);
        // Had the drag gone on, the memo would end at 10 + 80/4 = 30 and 2 + 40/4 = 12, the point
        // checked below.
        QTest::mouseMove(page, from + QPoint(80, 40));
        QTest::mouseRelease(page, Qt::LeftButton, {}, from + QPoint(80, 40));
        // Delete during the drag removed an object, not a band.
        ASSERT_EQ(form->Template().Bands.size(), 2u);
        for (const auto& o : form->Template().Bands[1].Objects)
            EXPECT_NE(o->Rect.topLeft(), QPointF(30, 12)) << "the drag ended with the change";
        TearDown();
    }
}

TEST_F(Designer, MemoEditorOnSeveralMemosKeepsTheirTextsUnlessEdited)
{
    // Edited directly, so the page is told through TemplateChanged.
    TprBand& b = form->Template().Bands[1];
    static_cast<TprMemoObj&>(*b.Objects[0]).Lines = {QStringLiteral("Um")};
    // The new memo is object 2; the image stays object 1 and is not selected.
    b.Add<TprMemoObj>(QRectF(10, 10, 40, 6))->Lines = {QStringLiteral("Dois")};
    page->TemplateChanged();
    page->SelectObject(Ref{1, 0});
    // The second argument adds object 2 to the selection instead of replacing it.
    page->SelectObject(Ref{1, 2}, true);
    // One editor opens for both memos.
    form->EditSelection();
    auto* ed = qobject_cast<TprMemoEditorForm*>(form->ActiveEditor());
    ASSERT_NE(ed, nullptr);
    // Only bold is changed; the text is not touched, so each memo keeps its own.
    ed->CbBold->setChecked(true);
    ed->accept();
    EXPECT_EQ(static_cast<TprMemoObj&>(*b.Objects[0]).Lines, QStringList{QStringLiteral("Um")});
    EXPECT_EQ(static_cast<TprMemoObj&>(*b.Objects[2]).Lines, QStringList{QStringLiteral("Dois")});
    EXPECT_TRUE(static_cast<TprMemoObj&>(*b.Objects[2]).Font.Bold);

    // Runs pending deferred deletions, so a first editor scheduled for deletion is gone before the
    // second opens.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    form->EditSelection();
    ed = qobject_cast<TprMemoEditorForm*>(form->ActiveEditor());
    ASSERT_NE(ed, nullptr);
    // The editor shows the text of the first selected memo; Ctrl+End goes to its end.
    QTest::keyClick(ed->MText, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(ed->MText, QStringLiteral(" mais"));
    ed->accept();
    // Once the text is edited, it is applied to the selection: object 2 now reads the first memo's
    // text plus " mais".
    EXPECT_EQ(static_cast<TprMemoObj&>(*b.Objects[2]).Lines, QStringList{QStringLiteral("Um mais")});
}

TEST_F(Designer, AFailedSaveKeepsTheChangesAndSaysSo)
{
    page->SelectObject(Ref{1, 0});
    // An unsaved change whose survival the failed saves must keep.
    QTest::keyClick(page, Qt::Key_Right);
    // A folder where the file should be: the save fails.
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("layout/ocupado.prt"))));
    dialogs.clear();
    EXPECT_FALSE(form->SaveLayout(QStringLiteral("ocupado")));
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages().front().startsWith(QStringLiteral("Não foi possível salvar o layout")));
    EXPECT_TRUE(
        dialogs.messages().front().contains(QStringLiteral("o nome é de uma pasta, não de um arquivo")))
        << dialogs.messages().front().toStdString();
    // A failed save keeps the modified flag and the old name, so a later save still targets
    // base.prt.
    EXPECT_TRUE(form->Modified());
    EXPECT_EQ(form->LayoutName(), QStringLiteral("base"));
    // The old file is untouched.
    TprReport r;
    r.LoadTemplateFromFile(dir.filePath(QStringLiteral("layout/base.prt")));
    EXPECT_EQ(r.Template.Bands[1].Objects[0]->Rect, QRectF(10, 2, 40, 6));

    // A full disk: the earlier layout stays whole and the cause is named.
    {
        exporttest::SmallDisk disco(4);
        // SmallDisk gives a reason when no small disk can be made; the section then runs nothing.
        if (disco.skipReason().isEmpty()) {
            QFile anterior(disco.filePath(QStringLiteral("cheio.prt")));
            ASSERT_TRUE(anterior.open(QIODevice::WriteOnly));
            anterior.write("layout anterior");
            anterior.close();
            // Saves now go to the nearly full disk, where cheio.prt already holds earlier content.
            form->SetLayoutFolder(disco.path());
            dialogs.clear();
            EXPECT_FALSE(form->SaveLayout(QStringLiteral("cheio")));
            EXPECT_EQ(dialogs.messages(),
                      QStringList{QStringLiteral("Não foi possível salvar o layout %1: não há espaço livre "
                                                 "suficiente no disco.")
                                      .arg(disco.filePath(QStringLiteral("cheio.prt")))});
            ASSERT_TRUE(anterior.open(QIODevice::ReadOnly));
            EXPECT_EQ(anterior.readAll(), "layout anterior");
            // Hidden files are listed too: the failed save left no other file behind.
            EXPECT_EQ(QDir(disco.path()).entryList(QDir::Files | QDir::Hidden),
                      QStringList{QStringLiteral("cheio.prt")});
            EXPECT_TRUE(form->Modified());
            // Restored, so SaveCommand below writes layout/base.prt again.
            form->SetLayoutFolder(dir.filePath(QStringLiteral("layout")));
        }
    }

    // A read-only layout in a writable folder ("Salvar" of the open file): the system would let
    // the new text be renamed over it; the designer does not write it.
    QFile base(dir.filePath(QStringLiteral("layout/base.prt")));
    // Kept to restore writing before the final save.
    const QFile::Permissions antes = base.permissions();
    ASSERT_TRUE(base.setPermissions(QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    dialogs.clear();
    // SaveCommand saves under the current name, base.
    EXPECT_FALSE(form->SaveCommand());
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages().front().contains(QStringLiteral("o arquivo é somente leitura")))
        << dialogs.messages().front().toStdString();
    EXPECT_TRUE(form->Modified());
    r.LoadTemplateFromFile(base.fileName());
    EXPECT_EQ(r.Template.Bands[1].Objects[0]->Rect, QRectF(10, 2, 40, 6));
    // The user bits are masked out; the owner, group and other bits must still be read-only, so
    // the designer did not change them.
    EXPECT_EQ(base.permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
              QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    ASSERT_TRUE(base.setPermissions(antes));
    // With writing allowed again the same save succeeds and clears the modified flag.
    EXPECT_TRUE(form->SaveCommand());
    EXPECT_FALSE(form->Modified());
}

TEST_F(Designer, ZoomKeepsTheGeometryInMillimetres)
{
    // One zoom step takes the scale from 4 to 5 px per mm.
    form->ActZoomIn->trigger();
    EXPECT_DOUBLE_EQ(page->Scale(), 5);
    // The same drag in millimetres moves the same distance at the new scale.
    page->SelectObject(Ref{1, 0});
    const QPoint from = px(1, {20, 4});
    drag(from, from + QPoint(20, 0)); // 4 mm at 5 px/mm
    // 20 px at 5 px per mm is 4 mm: 10 + 4 = 14.
    EXPECT_EQ(rectOf(1, 0), QRectF(14, 2, 40, 6));
    // 210 mm at 5 px per mm is 1050 px.
    EXPECT_GE(page->width(), int(210 * 5));
}

// A file holding an object of a kind this version does not know is refused naming the line and
// the kind, and the designer never writes over it: opened through the entry point it gets no
// name, so "Salvar" asks for one.
TEST_F(Designer, ALayoutWithAnUnknownObjectIsRefusedAndNotSavedOver)
{
    const QString file = dir.filePath(QStringLiteral("layout/memmo.prt"));
    QFile base(dir.filePath(QStringLiteral("layout/base.prt")));
    ASSERT_TRUE(base.open(QIODevice::ReadOnly));
    QByteArray bytes = base.readAll();
    // Only the object kind is changed; the rest of base.prt stays valid.
    bytes.replace("Begin Memo", "Begin Memmo");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    // Newlines before the marker plus one gives its 1-based line number.
    const int line = int(bytes.left(bytes.indexOf("Begin Memmo")).count('\n')) + 1;

    dialogs.clear();
    EXPECT_FALSE(form->OpenLayout(QStringLiteral("memmo")));
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages().front().contains(
        QStringLiteral("memmo.prt danificado na linha %1: objeto de tipo desconhecido \"Memmo\"").arg(line)))
        << dialogs.messages().front().toStdString();
    // The refused open keeps the name of the layout already open.
    EXPECT_EQ(form->LayoutName(), QStringLiteral("base"));

    dialogs.clear();
    QWidget owner;
    QPointer<TprDesignerForm> d = OpenReportDesigner(form->LayoutFolder(), QStringLiteral("memmo"), &owner);
    EXPECT_EQ(dialogs.messages().size(), 1);
    // Opened through the entry point, the unreadable file gives one message, no name and an empty
    // template.
    EXPECT_TRUE(d->LayoutName().isEmpty());
    EXPECT_TRUE(d->Template().Bands.empty());
    // With no name given, SaveCommand returns false and writes nothing.
    dialogs.prompts << std::nullopt; // "Salvar" asks for a name; the user gives none
    EXPECT_FALSE(d->SaveCommand());
    QFile again(file);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    // The damaged file is still byte for byte what was written.
    EXPECT_EQ(again.readAll(), bytes);
}

// A layout holding keys this version does not read (a misspelt one, one of a newer version) and a
// comment opens as before; changed in the designer and saved, each of those lines is still in the
// file, byte for byte, in its block.
TEST_F(Designer, KeysTheDesignerDoesNotReadSurviveItsSave)
{
    QFile base(dir.filePath(QStringLiteral("layout/base.prt")));
    ASSERT_TRUE(base.open(QIODevice::ReadOnly));
    QByteArray bytes = base.readAll();
    // Each entry inserts its lines right after an anchor line; the indentation places them in the
    // memo block, the band block and the image block.
    const struct {
        QByteArray after, added;
    } linhas[] = {
        {"    Name = \"M\"\n", "    Fnot.Size = 12\n"},
        {"  DataSet = \"QryRelatorio\"\n", "  KeepTogether = True\n"},
        {"      ImageSource = isPicture\n", "      # versão de teste\n      Bar3D = isHologram\n"},
    };
    for (const auto& l : linhas) {
        // Each anchor occurs once, so every insertion goes into one known block.
        ASSERT_EQ(bytes.count(l.after), 1) << l.after.toStdString();
        bytes.replace(l.after, l.after + l.added);
    }
    QFile f(dir.filePath(QStringLiteral("layout/antigo.prt")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();

    dialogs.clear();
    // The unknown keys and the comment open without any message.
    ASSERT_TRUE(form->OpenLayout(QStringLiteral("antigo")));
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(u'|').toStdString();
    page->SelectObject(Ref{1, 0});
    // A change, so the save really rewrites the file.
    QTest::keyClick(page, Qt::Key_Right);
    ASSERT_TRUE(form->Modified());
    ASSERT_TRUE(form->SaveCommand());

    QFile saved(dir.filePath(QStringLiteral("layout/antigo.prt")));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray text = saved.readAll();
    for (const auto& l : linhas) EXPECT_TRUE(text.contains(l.added)) << text.toStdString();
    // The misspelt key must still sit between the memo's Begin and its End.
    const qsizetype memo = text.indexOf("  Begin Memo\n");
    EXPECT_GT(text.indexOf("    Fnot.Size = 12\n"), memo);
    EXPECT_LT(text.indexOf("    Fnot.Size = 12\n"), text.indexOf("  End\n", memo));
    TprReport r;
    r.LoadTemplateFromFile(saved.fileName());
    // The saved file carries the move to 12 as well.
    EXPECT_EQ(r.Template.Bands[1].Objects[0]->Rect, QRectF(12, 2, 40, 6));
}

// The designer opens maximised, and at the main window's smallest size every action of its
// toolbars is on screen, none behind the toolbar's extension button.
TEST_F(Designer, OpensMaximisedWithEveryToolbarActionInView)
{
    QWidget owner;
    QPointer<TprDesignerForm> d = OpenReportDesigner(form->LayoutFolder(), QStringLiteral("base"), &owner);
    ASSERT_TRUE(d);
    // The designer first shows maximised.
    EXPECT_TRUE(d->windowState() & Qt::WindowMaximized);
    d->showNormal();
    // The main window's smallest size, after leaving the maximised state.
    d->resize(950, 498);
    // Gives the toolbars time to lay out at the new size before they are checked.
    QTest::qWait(50);
    QCoreApplication::processEvents();
    const QList<QToolBar*> bars = d->findChildren<QToolBar*>();
    ASSERT_FALSE(bars.isEmpty());
    QStringList seen;
    for (QToolBar* tb : bars) {
        for (QAction* a : tb->actions()) {
            if (a->isSeparator()) continue;
            // Every action must have its own widget in the toolbar.
            QWidget* w = tb->widgetForAction(a);
            ASSERT_NE(w, nullptr) << a->text().toStdString();
            EXPECT_TRUE(w->isVisible()) << a->text().toStdString();
            // The widget lies inside the toolbar's own rect, not behind the extension button.
            EXPECT_TRUE(tb->rect().contains(w->geometry())) << a->text().toStdString();
            seen << a->text();
        }
    }
    // Some known actions must be among those seen.
    for (const char* t : {"Aumentar zoom", "Reduzir zoom", "Visualizar", "Retângulo", "Alinhar à grade"})
        EXPECT_TRUE(seen.contains(QString::fromUtf8(t))) << t;
}
