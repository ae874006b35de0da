// The preview window on its own (offscreen): layout folder and file, missing and refused layout
// names, toolbar and keys, printing.
#include "reports/viewer/SReport.h"
#include "platform/data/MemTable.h"
#include "platform/report/core/PrTemplateFile.h"
#include "platform/report/preview/PrPreviewPanel.h"
#include "platform/report/preview/PrPrint.h"
#include "platform/ui/Dialogs.h"

#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace vz;
using namespace vz::report;

namespace {

class SReport : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        program = dir.filePath(QStringLiteral("programa"));
        QDir().mkpath(program);
        qputenv("VZ_PROGRAM_DIR", program.toUtf8());
        t.addFieldDef(QStringLiteral("NOME"), data::FieldType::ftString, 20);
        t.createDataSet();
        for (int i = 1; i <= 25; ++i) t.appendRecord({Value(QStringLiteral("Nome %1").arg(i))});
        t.first();
        r.AddDataSet(&t);
    }
    void TearDown() override { qunsetenv("VZ_PROGRAM_DIR"); }

    // A template of 10 records per page written as layout/<file>.
    void writeLayout(const QString& file, const QString& folder = QString())
    {
        TprTemplate tpl;
        tpl.AddBand(TprBandType::MasterData, 27.7, QStringLiteral("QryRelatorio"))
                .Add<TprMemoObj>(QRectF(0, 0, 100, 8))
                ->Lines
            << QStringLiteral("[QryRelatorio.NOME]");
        const QString d = folder.isEmpty() ? QDir(program).filePath(QStringLiteral("layout")) : folder;
        QDir().mkpath(d);
        QFile f(QDir(d).filePath(file));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(SaveTemplateText(tpl).toUtf8());
    }

    std::unique_ptr<TFmSReport> open(const QString& layout)
    {
        auto fm = std::make_unique<TFmSReport>();
        fm->vReport = &r;
        fm->vLayout = layout;
        fm->resize(900, 700);
        fm->CriaReport();
        return fm;
    }

    QTemporaryDir dir;
    QString program;
    data::MemTable t{QStringLiteral("QryRelatorio")};
    TprReport r;
    ui::ScriptedDialogs dialogs;
};

} // namespace

TEST_F(SReport, EmptyLayoutNameCreatesTheFolderAndReportsTheMissingLayout)
{
    ASSERT_FALSE(QDir(program).exists(QStringLiteral("layout")));
    // Said, and nothing to show: a silent stop, so that the caller drops the window.
    auto fm = std::make_unique<TFmSReport>();
    fm->vReport = &r;
    EXPECT_THROW(fm->CriaReport(), EAbort);
    EXPECT_TRUE(QDir(program).exists(QStringLiteral("layout")));
    ASSERT_EQ(dialogs.messageRequests().size(), 1);
    const auto m = dialogs.messageRequests().front();
    EXPECT_EQ(m.text, QStringLiteral("Relatório não foi criado. Layout "));
    EXPECT_EQ(m.title, QStringLiteral("ORVEK Vevezuzozuze"));
    EXPECT_EQ(m.icon, ui::DlgIcon::Information);
    EXPECT_EQ(fm->prPreviewPanel->PageCount(), 0);
    EXPECT_EQ(fm->vForm, fm.get());
}

TEST_F(SReport, LayoutNamesWithAPathAreRefused)
{
    // A template outside the layout folder that a path could reach.
    writeLayout(QStringLiteral("fora.prt"), program);
    for (const char* name : {"../fora", "..\\fora", "sub/fora", "..", "/tmp/fora"}) {
        SCOPED_TRACE(name);
        dialogs.clear();
        auto fm = std::make_unique<TFmSReport>();
        fm->vReport = &r;
        fm->vLayout = QString::fromLatin1(name);
        EXPECT_THROW(fm->CriaReport(), EAbort);
        EXPECT_EQ(fm->prPreviewPanel->PageCount(), 0);
        ASSERT_EQ(dialogs.messages().size(), 1);
        EXPECT_EQ(dialogs.messages().front(),
                  QStringLiteral("Relatório não foi criado. Nome de layout inválido: ") +
                      QString::fromLatin1(name));
    }
}

TEST_F(SReport, ToolbarPagesZoomAndKeys)
{
    writeLayout(QStringLiteral("clientes.prt"));
    auto fm = open(QStringLiteral("CLIENTES")); // found ignoring case
    EXPECT_TRUE(dialogs.messages().isEmpty());
    EXPECT_FALSE(r.CanUserEdit);
    EXPECT_TRUE(r.ShowProgress);
    TprPreviewPanel* p = fm->prPreviewPanel;
    ASSERT_EQ(p->PageCount(), 3);
    fm->ToolButton15Click(); // "Página Anterior" on the first page
    EXPECT_EQ(p->PageIndex(), 0);
    fm->ToolButton17Click();
    fm->ToolButton17Click();
    EXPECT_EQ(p->PageIndex(), 2);
    fm->ToolButton17Click(); // "Próxima Página" on the last page
    EXPECT_EQ(p->PageIndex(), 2);
    fm->ToolButton15Click();
    EXPECT_EQ(p->PageIndex(), 1);

    const int scale = p->ScalePercent();
    fm->ToolButton11Click();
    EXPECT_EQ(p->ScalePercent(), scale + 10);
    QTest::keyClick(p->viewport(), Qt::Key_Minus, Qt::NoModifier);
    QTest::keyClick(p->viewport(), Qt::Key_Minus, Qt::NoModifier);
    EXPECT_EQ(p->ScalePercent(), scale - 10);
    QTest::keyClick(fm.get(), Qt::Key_Plus, Qt::NoModifier);
    EXPECT_EQ(p->ScalePercent(), scale);

    // "Localizar" cancels the last search and opens the find dialog.
    ASSERT_TRUE(p->FindText(QStringLiteral("Nome 25")));
    EXPECT_EQ(p->PageIndex(), 2);
    fm->ToolButton9Click();
    EXPECT_TRUE(p->FindWhat().isEmpty());
    EXPECT_NE(p->findChild<QDialog*>(QStringLiteral("prFindDialog")), nullptr);

    // "Imprimir": the dialog, then the prepared pages on the printer.
    const QString pdf = dir.filePath(QStringLiteral("impresso.pdf"));
    PrintDialogHook = [&](QPrinter& pr, QWidget*) {
        pr.setOutputFormat(QPrinter::PdfFormat);
        pr.setOutputFileName(pdf);
        return true;
    };
    fm->ToolButton1Click();
    PrintDialogHook = nullptr;
    EXPECT_TRUE(QFile::exists(pdf));

    fm->show();
    QTest::keyClick(p->viewport(), Qt::Key_Escape);
    EXPECT_TRUE(fm->isHidden());
}

TEST_F(SReport, ADamagedTemplateReachesTheCallerAndLeavesNoPages)
{
    QDir().mkpath(QDir(program).filePath(QStringLiteral("layout")));
    QFile f(QDir(program).filePath(QStringLiteral("layout/ruim.prt")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("VZReport 1\nBegin Band\n  Height = alto\nEnd\n");
    f.close();
    auto fm = std::make_unique<TFmSReport>();
    fm->vReport = &r;
    fm->vLayout = QStringLiteral("ruim");
    try {
        fm->CriaReport();
        ADD_FAILURE() << "no error";
    } catch (const EprTemplateError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("ruim.prt danificado na linha 3"))) << e.what();
    }
    EXPECT_EQ(fm->prPreviewPanel->PageCount(), 0);
}

// What the preview cannot read stops it with a Portuguese message naming the file: a layout name
// that is a folder, and an object of a kind this version does not know (never shown without it).
TEST_F(SReport, UnreadableLayoutsAreRefusedNamingTheFile)
{
    const QString pasta = QDir(program).filePath(QStringLiteral("layout"));
    QDir().mkpath(QDir(pasta).filePath(QStringLiteral("PASTA.prt")));
    writeLayout(QStringLiteral("MEMMO.prt"));
    QFile f(QDir(pasta).filePath(QStringLiteral("MEMMO.prt")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QString texto = QString::fromUtf8(f.readAll());
    f.close();
    ASSERT_TRUE(texto.contains(QLatin1String("Begin Memo")));
    texto.replace(QLatin1String("Begin Memo"), QLatin1String("Begin Memmo"));
    const int linha = int(texto.left(texto.indexOf(QLatin1String("Begin Memmo"))).count(u'\n')) + 1;
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(texto.toUtf8());
    f.close();
    struct Case {
        const char* layout;
        QString expected;
    } cases[] = {
        {"PASTA",
         QStringLiteral("Não foi possível abrir o layout %1: o nome é de uma pasta, não de um arquivo.")
             .arg(QDir(pasta).filePath(QStringLiteral("PASTA.prt")))},
        {"MEMMO", QStringLiteral("MEMMO.prt danificado na linha %1: objeto de tipo desconhecido \"Memmo\"")
                      .arg(linha)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        auto fm = std::make_unique<TFmSReport>();
        fm->vReport = &r;
        fm->vLayout = QString::fromLatin1(c.layout);
        try {
            fm->CriaReport();
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.message().contains(c.expected)) << e.what();
            EXPECT_FALSE(e.message().contains(QLatin1String("directory"))) << e.what();
        }
        EXPECT_EQ(fm->prPreviewPanel->PageCount(), 0);
    }
}

// A print that cannot start (the chosen PDF file's folder does not exist) is said in a message and
// the preview stays as it was; the error never leaves the button's click.
TEST_F(SReport, APrintThatCannotStartIsSaid)
{
    writeLayout(QStringLiteral("clientes.prt"));
    auto fm = open(QStringLiteral("clientes"));
    ASSERT_EQ(fm->prPreviewPanel->PageCount(), 3);
    const QString pdf = dir.filePath(QStringLiteral("nao/existe/impresso.pdf"));
    PrintDialogHook = [&](QPrinter& pr, QWidget*) {
        pr.setOutputFormat(QPrinter::PdfFormat);
        pr.setOutputFileName(pdf);
        return true;
    };
    dialogs.clear();
    EXPECT_NO_THROW(fm->ToolButton1->click());
    PrintDialogHook = nullptr;
    ASSERT_EQ(dialogs.messageRequests().size(), 1);
    EXPECT_EQ(dialogs.messageRequests()[0].icon, ui::DlgIcon::Error);
    EXPECT_EQ(dialogs.messages()[0],
              QStringLiteral("Não foi possível gravar o arquivo \"%1\": a pasta \"%2\" não existe.")
                  .arg(pdf, dir.filePath(QStringLiteral("nao/existe"))));
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_EQ(fm->prPreviewPanel->PageCount(), 3);
}
