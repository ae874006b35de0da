// Preview panel (pages, scale, find), printing to a PDF printer, and the image-object editor's
// group "Barras 2D".
#include "platform/data/MemTable.h"
#include "platform/report/preview/PrImageEditorForm.h"
#include "platform/report/preview/PrPreviewPanel.h"
#include "platform/report/preview/PrPrint.h"
#include "platform/text/Exceptions.h"
#include "platform/ui/Dialogs.h"
#include "support/FifoDestravado.h"
#include "support/exports/SmallDisks.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace vz;
using namespace vz::report;

namespace {

// Three pages of 10 names each ("Nome 1" to "Nome 30").
struct ThreePages {
    ThreePages()
    {
        t.addFieldDef(QStringLiteral("NOME"), data::FieldType::ftString, 20);
        t.createDataSet();
        for (int i = 1; i <= 30; ++i) t.appendRecord({Value(QStringLiteral("Nome %1").arg(i))});
        t.first();
        r.AddDataSet(&t);
        auto* m = r.Template.AddBand(TprBandType::MasterData, 27.7, QStringLiteral("QryRelatorio"))
                      .Add<TprMemoObj>(QRectF(0, 0, 100, 8));
        m->Lines << QStringLiteral("[QryRelatorio.NOME]");
        r.PrepareReport();
    }
    data::MemTable t{QStringLiteral("QryRelatorio")};
    TprReport r;
};

} // namespace

TEST(PreviewPanel, PagesScaleAndFind)
{
    ThreePages p;
    ASSERT_EQ(p.r.PreparedPages().size(), 3u);
    TprPreviewPanel panel;
    panel.resize(800, 600);
    panel.show();
    panel.SetReport(&p.r);
    EXPECT_EQ(panel.PageCount(), 3);
    EXPECT_EQ(panel.PageIndex(), 0);
    // Fitted to the width: the page image is about as wide as the panel.
    const int fit = panel.ScalePercent();
    EXPECT_EQ(fit, panel.FitWidthPercent());
    EXPECT_GT(panel.PageImage().width(), 600);
    EXPECT_LT(panel.PageImage().width(), 800);

    panel.SetPageIndex(5);
    EXPECT_EQ(panel.PageIndex(), 0);
    panel.SetPageIndex(2);
    EXPECT_EQ(panel.PageIndex(), 2);
    panel.SetPageIndex(3);
    EXPECT_EQ(panel.PageIndex(), 2);
    panel.SetPageIndex(-1);
    EXPECT_EQ(panel.PageIndex(), 2);

    panel.SetScalePercent(1);
    EXPECT_EQ(panel.ScalePercent(), fit);
    panel.SetScalePercent(50);
    EXPECT_EQ(panel.ScalePercent(), 50);

    // Find: the page of the match becomes current and the memo is highlighted.
    panel.SetPageIndex(0);
    ASSERT_TRUE(panel.FindText(QStringLiteral("nome 15")));
    EXPECT_EQ(panel.PageIndex(), 1);
    ASSERT_EQ(panel.Highlights().size(), 1);
    const QImage img = panel.PageImage();
    const QRectF h = panel.Highlights().front();
    const double s = 50 / 100.0 * 96 / 25.4;
    // Near the memo's right edge, clear of the short text's glyphs whatever the font.
    const QColor c = img.pixelColor(int((h.right() - 1) * s), int((h.top() + h.height() / 2) * s));
    EXPECT_GT(c.red(), 200);
    EXPECT_LT(c.blue(), 200);      // yellow over white
    ASSERT_TRUE(panel.FindNext()); // "Nome 15" only: wraps to the same one
    EXPECT_EQ(panel.PageIndex(), 1);
    EXPECT_FALSE(panel.FindText(QStringLiteral("Nome 99")));
    panel.CancelFind();
    EXPECT_TRUE(panel.Highlights().isEmpty());

    // No pages: the find dialog does not open.
    TprReport empty;
    panel.SetReport(&empty);
    panel.Find();
    EXPECT_EQ(panel.findChild<QDialog*>(QStringLiteral("prFindDialog")), nullptr);
}

TEST(Printing, PrintsThePageRangeThroughTheDialog)
{
    ThreePages p;
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("p.pdf")));
    int asked = 0;
    PrintDialogHook = [&](QPrinter& pr, QWidget*) {
        ++asked;
        pr.setPrintRange(QPrinter::PageRange);
        pr.setFromTo(2, 3);
        return asked == 1;
    };
    ASSERT_TRUE(SetupPrintParams(p.r, printer));
    PrintPreparedReport(p.r, printer);
    EXPECT_FALSE(SetupPrintParams(p.r, printer));
    PrintDialogHook = nullptr;
    QFile f(dir.filePath(QStringLiteral("p.pdf")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray pdf = f.readAll();
    EXPECT_EQ(pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r") + pdf.count("/Type /Page "), 2);
}

// Printed to a PDF file on a disk that fills up part-way or in a folder that does not exist: the
// earlier file stays, nothing is left beside it, and the error names the file and the cause.
TEST(Printing, PrintToAFileThatCannotBeWrittenKeepsTheEarlierFile)
{
    ThreePages p;
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("p.pdf")));
    PrintPreparedReport(p.r, printer);
    const qint64 inteiro = QFileInfo(dir.filePath(QStringLiteral("p.pdf"))).size();
    ASSERT_GT(inteiro, 0);

    // A block for the earlier file and less room than the whole print needs.
    exporttest::SmallDisk disco(int(4 + (inteiro - 1) / 4096 * 4));
    if (!disco.skipReason().isEmpty()) GTEST_SKIP() << disco.skipReason().toStdString();
    const QByteArray anterior = "impressao anterior";
    const QString arquivo = disco.filePath(QStringLiteral("p.pdf"));
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(anterior);
    f.close();
    for (const auto& [alvo, causa] :
         {std::pair{arquivo, QStringLiteral("não há espaço livre suficiente no disco")},
          std::pair{dir.filePath(QStringLiteral("nao/existe/p.pdf")), QStringLiteral("não existe")}}) {
        printer.setOutputFileName(alvo);
        try {
            PrintPreparedReport(p.r, printer);
            ADD_FAILURE() << "no error for " << alvo.toStdString();
        } catch (const Exception& e) {
            EXPECT_TRUE(
                e.message().contains(QStringLiteral("Não foi possível gravar o arquivo \"%1\"").arg(alvo)))
                << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(causa)) << e.message().toStdString();
        }
    }
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), anterior);
    EXPECT_EQ(QDir(disco.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("p.pdf")});
}

// A panel given its report while hidden, shown small and then made large (a child window shown
// and then maximised): the page fills the width it finally has, not the first one. Once a scale
// is chosen a resize keeps it.
TEST(PreviewPanel, ScaleFollowsTheWidthUntilOneIsChosen)
{
    ThreePages p;
    QWidget janela;
    janela.resize(1400, 900);
    auto* panel = new TprPreviewPanel(&janela);
    panel->SetReport(&p.r);
    panel->resize(265, 300);
    janela.show();
    const int pequeno = panel->ScalePercent();
    EXPECT_EQ(pequeno, panel->FitWidthPercent());
    panel->resize(1210, 700);
    EXPECT_EQ(panel->ScalePercent(), panel->FitWidthPercent());
    EXPECT_GT(panel->ScalePercent(), 3 * pequeno);
    EXPECT_GT(panel->PageImage().width(), 1000);
    EXPECT_LT(panel->PageImage().width(), 1210);

    panel->SetScalePercent(panel->ScalePercent() + 10);
    const int escolhida = panel->ScalePercent();
    panel->resize(900, 700);
    EXPECT_EQ(panel->ScalePercent(), escolhida);
    // New pages fit the width again.
    panel->SetReport(&p.r);
    EXPECT_EQ(panel->ScalePercent(), panel->FitWidthPercent());
    panel->resize(1100, 700);
    EXPECT_EQ(panel->ScalePercent(), panel->FitWidthPercent());
}

// A match found low on a page, or on a later page, is scrolled into sight: the highlighted text is
// on the screen, not below its edge.
TEST(PreviewPanel, FindScrollsTheMatchIntoSight)
{
    ThreePages p;
    TprPreviewPanel panel;
    panel.resize(500, 300);
    panel.show();
    panel.SetReport(&p.r);
    panel.SetScalePercent(150);
    QApplication::processEvents();
    // Highlighted (yellow) pixels on the panel as the user sees it.
    const auto amarelosVisiveis = [&] {
        QApplication::processEvents();
        const QImage tela = panel.viewport()->grab().toImage();
        int n = 0;
        for (int y = 0; y < tela.height(); ++y)
            for (int x = 0; x < tela.width(); ++x) {
                const QColor c = tela.pixelColor(x, y);
                if (c.red() > 200 && c.green() > 200 && c.blue() < 150) ++n;
            }
        return n;
    };
    for (const char* texto : {"Nome 10", "Nome 1", "Nome 29", "Nome 13"}) {
        SCOPED_TRACE(texto);
        ASSERT_TRUE(panel.FindText(QString::fromLatin1(texto), true));
        EXPECT_GT(amarelosVisiveis(), 500)
            << "page " << panel.PageIndex() + 1 << ", scrolled to " << panel.verticalScrollBar()->value();
    }
}

// The image editor speaks Portuguese, as the rest of the program.
TEST(ImageEditor, TextsArePortuguese)
{
    TprImageEditorForm f;
    EXPECT_EQ(f.windowTitle(), "Imagem");
    QStringList textos;
    for (QAbstractButton* b : f.findChildren<QAbstractButton*>()) textos << b->text();
    textos.sort();
    QStringList esperados = {"Imagem:",     "Arquivo:",   "Campo do banco de dados:",
                             "Carregar...", "Limpar",     "...",
                             "...",         "Normal",     "PDF417",
                             "QRCode",      "DataMatrix", "OK",
                             "Cancelar"};
    esperados.sort();
    EXPECT_EQ(textos, esperados) << textos.join(QStringLiteral(" | ")).toStdString();
}

TEST(ImageEditor, GroupBarras2D)
{
    TprImageObj a, b;
    a.DefVersion().ImageSource = TprImageSource::isDBFieldName;
    a.DefVersion().Bar2D = isQrCode;
    b.DefVersion().ImageSource = TprImageSource::isDBFieldName;
    b.DefVersion().Bar2D = isQrCode;
    TprImageEditorForm f;
    f.CopyMultiplyPropertiesToControls({&a, &b});
    EXPECT_TRUE(f.RbQRCode->isChecked());
    EXPECT_TRUE(f.rbDBField->isChecked());
    EXPECT_FALSE(f.GbBar2D->isHidden());
    EXPECT_TRUE(f.edDBFieldName->isEnabled());
    EXPECT_FALSE(f.edFileName->isEnabled());

    // "File:" hides the group but keeps the stored kind.
    f.rbFile->click();
    EXPECT_TRUE(f.GbBar2D->isHidden());
    EXPECT_TRUE(f.edFileName->isEnabled());
    f.CopyMultiplyPropertiesFromControls({&a});
    EXPECT_EQ(a.DefVersion().ImageSource, TprImageSource::isFileName);
    EXPECT_EQ(a.DefVersion().Bar2D, isQrCode);

    // Different kinds: no button checked, and writing back leaves each kind as it was.
    b.DefVersion().Bar2D = isPDF417;
    f.CopyMultiplyPropertiesToControls({&a, &b});
    for (QRadioButton* rb : {f.RbNormal, f.RbPDF417, f.RbQRCode, f.RBDataMatrix})
        EXPECT_FALSE(rb->isChecked());
    EXPECT_FALSE(f.rbFile->isChecked() || f.rbDBField->isChecked() || f.rbImage->isChecked());
    f.CopyMultiplyPropertiesFromControls({&a, &b});
    EXPECT_EQ(a.DefVersion().Bar2D, isQrCode);
    EXPECT_EQ(b.DefVersion().Bar2D, isPDF417);

    // A checked button sets every selected object's kind.
    f.rbDBField->click();
    f.RBDataMatrix->click();
    f.CopyMultiplyPropertiesFromControls({&a, &b});
    EXPECT_EQ(a.DefVersion().Bar2D, isDataMatrix);
    EXPECT_EQ(b.DefVersion().Bar2D, isDataMatrix);
    EXPECT_EQ(b.DefVersion().ImageSource, TprImageSource::isDBFieldName);
}

// The file and field names read from the objects show from their start, as they are read.
TEST(ImageEditor, NamesShowFromTheirStart)
{
    TprImageObj a;
    a.DefVersion().ImageSource = TprImageSource::isDBFieldName;
    a.DefVersion().FileName = QStringLiteral("/home/vendas/imagens/logotipos/empresa.png");
    a.DefVersion().DBFieldName = QStringLiteral("QryRelatorio.CLI_CNPJ");
    TprImageEditorForm f;
    f.CopyMultiplyPropertiesToControls({&a});
    for (QLineEdit* e : {f.edFileName, f.edDBFieldName}) {
        SCOPED_TRACE(e->text().toStdString());
        EXPECT_FALSE(e->text().isEmpty());
        EXPECT_EQ(e->cursorPosition(), 0);
    }
}

// The print dialog low on the screen grows by its options ("Opções >>"): it is kept on the
// screen, its buttons in reach.
TEST(Printing, TheDialogGrownByItsOptionsStaysOnTheScreen)
{
    ThreePages p;
    QTemporaryDir dir;
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("p.pdf")));
    QRect area, antes, depois;
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        if (!dlg) return;
        area = dlg->screen()->availableGeometry();
        dlg->move(area.left() + 10, area.bottom() - dlg->frameGeometry().height() - 10);
        QCoreApplication::processEvents();
        antes = dlg->frameGeometry();
        for (QPushButton* b : dlg->findChildren<QPushButton*>())
            if (b->text().endsWith(QLatin1String(">>")) && b->isVisible()) b->click();
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        depois = dlg->frameGeometry();
        dlg->reject();
    });
    EXPECT_FALSE(SetupPrintParams(p.r, printer));
    ASSERT_FALSE(area.isEmpty());
    EXPECT_TRUE(area.contains(antes));
    EXPECT_GT(depois.height(), antes.height()) << "the options were shown";
    EXPECT_TRUE(area.contains(depois)) << depois.top() << "+" << depois.height() << " in " << area.bottom();
}

// "Carregar..." with a file that is no regular file (a FIFO, a device) names the reason and keeps
// the picture, without waiting on it.
TEST(ImageEditor, LoadingAFileThatIsNoRegularFileIsRefusedWithoutWaiting)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("canal.png"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    TprImageEditorForm f;
    QPushButton* carregar = nullptr;
    for (QPushButton* b : f.findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("Carregar...")) carregar = b;
    ASSERT_TRUE(carregar);
    f.rbImage->click();
    ASSERT_TRUE(carregar->isEnabled());
    for (const QString& arquivo : {fifo, QString(QStringLiteral("/dev/zero"))}) {
        SCOPED_TRACE(arquivo.toStdString());
        ui::ScriptedDialogs dialogs;
        dialogs.files << QStringList{arquivo};
        {
            vztest::FifoDestravado destrava(fifo);
            carregar->click();
            EXPECT_FALSE(destrava.esperou()) << "a leitura esperou pelo FIFO";
        }
        ASSERT_EQ(dialogs.messages().size(), 1);
        EXPECT_TRUE(dialogs.messages()[0].contains(arquivo)) << dialogs.messages()[0].toStdString();
        EXPECT_TRUE(dialogs.messages()[0].contains(QStringLiteral("não é um arquivo comum")))
            << dialogs.messages()[0].toStdString();
    }
}
