// The company row heading the grid's PDF pages: name and logo from a table on Firebird embedded.
#include "GridTestUtil.h"

#include "dbaccess/VZTable.h"
#include "platform/ui/Dialogs.h"
#include "support/TestDatabases.h"
#include "support/exports/ExportFiles.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using exporttest::programOutput;
using namespace gridtest;

namespace {

// Top of the first word `word` in the PDF's first page, in 96-per-inch page units (-1: absent).
double topOf(const QString& pdf, const QString& word)
{
    // pdftotext with -bbox writes each word of page 1 with its box in PDF points, so the regex can
    // read the word's yMin from that output.
    const QString html = programOutput("pdftotext", {"-bbox", "-f", "1", "-l", "1", pdf, "-"}, 30000);
    QRegularExpression re(
        QStringLiteral("yMin=\"([0-9.]+)\"[^>]*>%1</word>").arg(QRegularExpression::escape(word)));
    const auto m = re.match(html);
    // Points are 72 per inch, so the top is scaled by 96/72; for example, a yMin of 18 points
    // becomes 24 units. The first match wins, and a word that is not found gives -1.
    return m.hasMatch() ? m.captured(1).toDouble() * 96.0 / 72.0 : -1;
}

} // namespace

TEST(GridExportEmpresa, CompanyNameAndLogoHeadThePdfPages)
{
    // A fresh embedded Firebird database holds the EMPRESA table that the grid's company row reads
    // its name and logo from.
    auto tdb = vztest::createTestDatabase(vztest::Server::FirebirdEmbedded, 4096, QStringLiteral("empresa"));
    auto db = tdb->connect();
    vztest::exec(*db, "CREATE TABLE EMPRESA (EMP_ID INTEGER NOT NULL PRIMARY KEY, EMP_NOME VARCHAR(60), "
                      "EMP_LOGO BLOB SUB_TYPE 0)");
    // A 40×20 red image is encoded as PNG in memory, and those bytes go into the binary BLOB
    // column as the logo.
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(Qt::red);
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    logo.save(&buf, "PNG");
    vztest::exec(*db, "INSERT INTO EMPRESA (EMP_ID, EMP_NOME, EMP_LOGO) VALUES (1, :N, :L)",
                 {{"N", Value(QString::fromUtf8("Confecções Ávila"))}, {"L", Value::bytes(png)}});
    TVZTable empresa;
    empresa.setDatabase(db.get());
    empresa.setTableName("EMPRESA");
    empresa.open();

    Grid g(fiveCustomers());
    g->setWindowTitle("Clientes");
    // With no printer handler, the export only writes the file.
    TVZDBGrid::PdfPrinter() = nullptr;
    ui::ScriptedDialogs dialogs;
    QTemporaryDir dir;
    // The grid's font size in points is the base for the expected tops of the title below.
    const int s = g->font().pointSize();

    // The first export runs before any company table is set. It gives the plain page that the
    // second file is compared against.
    dialogs.files = {QStringList{dir.filePath("sem.pdf")}};
    g->ExpPDFRetrato();
    dialogs.files = {QStringList{dir.filePath("com.pdf")}};
    g->setEmpresa(&empresa);
    g->ExpPDFRetrato();
    EXPECT_EQ(dialogs.messages(), QStringList({"PDF gerado com sucesso.", "PDF gerado com sucesso."}));

    const QString com = dir.filePath("com.pdf");
    EXPECT_TRUE(
        programOutput("pdftotext", {com, "-"}, 30000).contains(QString::fromUtf8("Confecções Ávila")));
    // The company name is printed near the top of the page, about 25 units down.
    EXPECT_NEAR(topOf(com, QString::fromUtf8("Confecções")), 25, 4);
    // The title sits below the bigger company font: at s + 4 + 35.
    EXPECT_NEAR(topOf(com, "Clientes"), s + 4 + 35, 4);
    // Without the company row the title sits 4 units higher, which is the extra room the bigger
    // company font takes.
    EXPECT_NEAR(topOf(dir.filePath("sem.pdf"), "Clientes"), s + 35, 4);
    // The logo: one picture on the page with it, none without.
    EXPECT_EQ(programOutput("pdfimages", {"-list", com}, 30000).split('\n', Qt::SkipEmptyParts).size(), 3);
    EXPECT_EQ(programOutput("pdfimages", {"-list", dir.filePath("sem.pdf")}, 30000)
                  .split('\n', Qt::SkipEmptyParts)
                  .size(),
              2);
    g->setEmpresa(nullptr);
}
