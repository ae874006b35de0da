// The report designer end to end, by mouse and keyboard: a title band, a master band over
// QryRelatorio with two memos and a QR code image, saved, opened again and previewed; the page
// shows the rows and every QR code decodes to its row's field.
#include "platform/data/MemTable.h"
#include "platform/report/core/PrRender.h"
#include "platform/report/core/PrTemplateFile.h"
#include "platform/report/designer/PrDesignerForm.h"
#include "platform/report/designer/PrMemoEditorForm.h"
#include "platform/report/preview/PrImageEditorForm.h"
#include "platform/report/preview/PrPreviewPanel.h"
#include "platform/ui/Dialogs.h"
#include "reports/bar2d/PrBar2D.h"
#include "reports/qrcode/ZXingDecode.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace vz;
using namespace vz::report;

namespace {

struct Row {
    const char* codigo;
    const char* nome;
};
const Row kRows[] = {
    {"0001", "Confecções Ação Ltda."}, {"0002", "Malharia São José"}, {"0003", "Bruno & Filhos"}};

// Types the memo editor's text for the object under `at` (a double click opens the editor).
void editMemo(TprDesignerForm& f, QPoint at, const QString& text)
{
    QTest::mouseDClick(f.Page(), Qt::LeftButton, {}, at);
    auto* ed = qobject_cast<TprMemoEditorForm*>(f.ActiveEditor());
    ASSERT_NE(ed, nullptr);
    ed->MText->clear();
    QTest::keyClicks(ed->MText, text);
    ed->accept();
}

} // namespace

TEST(DesignerPreview, TemplateDrawnWithTheMouseSavedReopenedAndPreviewed)
{
    InstallBar2D();
    ui::ScriptedDialogs dialogs;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("layout"));

    data::MemTable qry(QStringLiteral("QryRelatorio"));
    qry.addFieldDef(QStringLiteral("CODIGO"), data::FieldType::ftString, 4);
    qry.addFieldDef(QStringLiteral("NOME"), data::FieldType::ftString, 60);
    qry.createDataSet();
    for (const Row& r : kRows)
        qry.appendRecord({Value(QString::fromUtf8(r.codigo)), Value(QString::fromUtf8(r.nome))});
    TprReport caller; // the runner's report component, holding the query
    caller.AddDataSet(&qry);

    QWidget owner;
    QPointer<TprDesignerForm> f = OpenReportDesigner(folder, QString(), &owner, &caller);
    ASSERT_TRUE(f);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f));
    TprDesignerPage* page = f->Page();
    page->SetScale(4);
    auto at = [&](int band, QPointF mm) {
        return page->ToPixels(page->BandRect(band).topLeft() + mm).toPoint();
    };

    // Bands through the menu commands; the data band asks for its data set.
    f->AddBandCommand(TprBandType::Title);
    dialogs.prompts << QStringLiteral("QryRelatorio");
    f->AddBandCommand(TprBandType::MasterData);
    ASSERT_EQ(f->Template().Bands.size(), 2u);
    // The master band made 30 mm high by dragging its bottom edge (8 mm at first).
    {
        const QPoint edge = at(1, {100, 8});
        QTest::mousePress(page, Qt::LeftButton, {}, edge);
        QTest::mouseMove(page, edge + QPoint(0, 22 * 4));
        QTest::mouseRelease(page, Qt::LeftButton, {}, edge + QPoint(0, 22 * 4));
    }
    ASSERT_DOUBLE_EQ(f->Template().Bands[1].Height, 30);

    // Title memo.
    f->ActMemo->trigger();
    QTest::mouseClick(page, Qt::LeftButton, {}, at(0, {0, 2}));
    editMemo(*f, at(0, {5, 4}), QStringLiteral("Clientes"));
    // Two memos in the master band, the second moved to its place with the mouse.
    f->ActMemo->trigger();
    QTest::mouseClick(page, Qt::LeftButton, {}, at(1, {0, 0}));
    editMemo(*f, at(1, {5, 2}), QStringLiteral("[QryRelatorio.CODIGO]"));
    f->ActMemo->trigger();
    QTest::mouseClick(page, Qt::LeftButton, {}, at(1, {0, 10}));
    {
        const QPoint from = at(1, {5, 12});
        QTest::mousePress(page, Qt::LeftButton, {}, from);
        QTest::mouseMove(page, from + QPoint(30 * 4, -10 * 4));
        QTest::mouseRelease(page, Qt::LeftButton, {}, from + QPoint(30 * 4, -10 * 4));
    }
    editMemo(*f, at(1, {35, 2}), QStringLiteral("[QryRelatorio.NOME]"));
    // The QR image: inserted, resized by its corner handle to 26 mm, a QR code of NOME.
    f->ActImage->trigger();
    QTest::mouseClick(page, Qt::LeftButton, {}, at(1, {140, 0}));
    {
        const QPoint corner = at(1, {160, 20});
        QTest::mousePress(page, Qt::LeftButton, {}, corner);
        QTest::mouseMove(page, corner + QPoint(6 * 4, 6 * 4));
        QTest::mouseRelease(page, Qt::LeftButton, {}, corner + QPoint(6 * 4, 6 * 4));
    }
    QTest::mouseDClick(page, Qt::LeftButton, {}, at(1, {150, 10}));
    auto* img = qobject_cast<TprImageEditorForm*>(f->ActiveEditor());
    ASSERT_NE(img, nullptr);
    img->rbDBField->click();
    EXPECT_TRUE(img->GbBar2D->isVisibleTo(img));
    QTest::keyClicks(img->edDBFieldName, QStringLiteral("QryRelatorio.NOME"));
    img->RbQRCode->click();
    img->cbDrawMode->setCurrentIndex(int(TprImageDrawMode::prdmStretchProp));
    img->accept();

    const TprBand& master = f->Template().Bands[1];
    ASSERT_EQ(master.Objects.size(), 3u);
    EXPECT_EQ(master.Objects[1]->Rect, QRectF(30, 0, 40, 5));
    EXPECT_EQ(master.Objects[2]->Rect, QRectF(140, 0, 26, 26));

    // Saved under a name asked for, closed, opened again through the entry point.
    dialogs.prompts << QStringLiteral("clientes");
    ASSERT_TRUE(f->SaveCommand());
    const QString saved = SaveTemplateText(f->Template());
    ASSERT_TRUE(f->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(f);

    QPointer<TprDesignerForm> g = OpenReportDesigner(folder, QStringLiteral("clientes"), &owner, &caller);
    ASSERT_TRUE(g);
    EXPECT_EQ(SaveTemplateText(g->Template()), saved);
    const auto& qr = static_cast<const TprImageObj&>(*g->Template().Bands[1].Objects[2]).DefVersion();
    EXPECT_EQ(qr.Bar2D, isQrCode);
    EXPECT_EQ(qr.ImageSource, TprImageSource::isDBFieldName);

    // Preview: one page with the title, the rows and one QR code per row.
    g->ActPreview->trigger();
    ASSERT_NE(g->PreviewPanel(), nullptr) << dialogs.messages().join(u'\n').toStdString();
    EXPECT_TRUE(g->PreviewPanel()->isVisible());
    ASSERT_EQ(g->PreviewPanel()->PageCount(), 1);
    const TprPreparedPage& pg = g->PreviewReport()->PreparedPages().at(0);
    QStringList texts;
    QList<QRectF> images;
    for (const TprPrimitive& p : pg.primitives) {
        if (p.kind == TprPrimitive::Kind::Text) texts << p.lines.join(u' ');
        if (p.kind == TprPrimitive::Kind::Image) images << p.rect;
    }
    QStringList expected{QStringLiteral("Clientes")};
    for (const Row& r : kRows) expected << QString::fromUtf8(r.codigo) << QString::fromUtf8(r.nome);
    EXPECT_EQ(texts, expected);
    ASSERT_EQ(images.size(), int(std::size(kRows)));
    const QImage drawn = RenderPageImage(pg, 300);
    const double s = 300 / 25.4;
    for (int i = 0; i < images.size(); ++i) {
        const QRectF r = images[i];
        const QImage cut = drawn.copy(QRect(int(r.left() * s) - 20, int(r.top() * s) - 20,
                                            int(r.width() * s) + 40, int(r.height() * s) + 40));
        const test::DecodedSymbol d = test::decodeSymbol(cut, ZXing::BarcodeFormat::QRCode, 1);
        ASSERT_TRUE(d.valid) << i << " " << d.error;
        EXPECT_EQ(QString::fromLatin1(d.bytes), QString::fromUtf8(kRows[i].nome))
            << "ISO-8859-1 symbol of row " << i;
    }
    TprReport::SetBuildImagePicture(nullptr);
}
