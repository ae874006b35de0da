// Export of prepared pages to PDF.
#include "ReportCoreFixtures.h"
#include "platform/report/core/PrRender.h"
#include "platform/report/core/PrReport.h"
#include "support/exports/SmallDisks.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vz;
using namespace vz::report;
using namespace vztest::report;

// The fixture's two records each print a 150 mm master-data band. A portrait page's body is about
// 277 mm (297 less two 10 mm margins), so 150 + 150 = 300 does not fit and preparation gives two
// pages; the PDF must then hold two page objects.
TEST(PdfExport, WritesEveryPreparedPage)
{
    auto t = clientes();
    TprReport r;
    r.AddDataSet(t.get());
    memo(r.Template.AddBand(TprBandType::MasterData, 150, QStringLiteral("QryRelatorio")),
         QRectF(0, 0, 100, 8), QStringLiteral("Cliente [QryRelatorio.NOME]"));
    ASSERT_TRUE(r.PrepareReport());
    ASSERT_EQ(r.PreparedPages().size(), 2u);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("r.pdf"));
    ExportToPdf(r.PreparedPages(), pdf, QStringLiteral("Clientes"));
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    // The byte after "/Type /Page" must be a newline, a carriage return or a space. This counts
    // page objects but not the "/Type /Pages" tree node, whose next byte is "s", so exactly 2
    // means one PDF page per prepared page.
    EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "), 2);
    // A target under a folder that does not exist must raise Exception instead of returning as if
    // the file were written.
    EXPECT_THROW(ExportToPdf(r.PreparedPages(), dir.filePath(QStringLiteral("nao/existe/r.pdf"))), Exception);
}

TEST(PdfExport, LandscapePagesKeepTheirShape)
{
    TprReport r;
    // Landscape turns the page so its width becomes the paper's long side, 297 mm, which the next
    // assertion checks before any export.
    r.Template.Page.Landscape = true;
    memo(r.Template.AddBand(TprBandType::Title, 20), QRectF(0, 0, 250, 8), QStringLiteral("Paisagem"));
    ASSERT_TRUE(r.PrepareReport());
    ASSERT_EQ(r.PreparedPages()[0].width, 297.0);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("l.pdf"));
    ExportToPdf(r.PreparedPages(), pdf);
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    // The page size is read with the external pdfinfo tool. If it cannot run, exits non-zero or
    // takes over 30 s, the test is skipped rather than failed.
    if (!info.waitForFinished(30000) || info.exitCode() != 0) GTEST_SKIP() << "pdfinfo indisponível";
    // 297 mm is 297 × 72 / 25.4 ≈ 841.89 pt, so the pattern takes 841 or 842 with any fraction.
    // 210 mm ≈ 595.28 pt, whose integer part is 595.
    const QString out = QString::fromUtf8(info.readAllStandardOutput());
    // 297 x 210 mm in points.
    EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral("Page size:\\s+84[12](\\.\\d+)? x 595"))))
        << out.toStdString();
}

// A report's PDF on a disk that fills up part-way, in a read-only folder, into a missing folder:
// the earlier file stays, nothing is left beside it, and the error names the file and the cause.
TEST(PdfExport, FailedWriteKeepsTheEarlierFileAndSaysWhy)
{
    // 3000 long records give a PDF too large for the small disk below, so its write fails part-way
    // through.
    auto t = std::make_unique<data::MemTable>(QStringLiteral("QryRelatorio"));
    t->addFieldDef(QStringLiteral("NOME"), data::FieldType::ftString, 60);
    t->createDataSet();
    // A fixed seed makes the names, and so the PDF's size, the same on every run.
    quint32 x = 7;
    for (int i = 0; i < 3000; ++i) {
        QString nome;
        for (int k = 0; k < 5; ++k) {
            // On quint32 this multiply-and-add wraps modulo 2^32. Each step gives a new value,
            // written in base 36 as one word of the name.
            x = x * 1664525u + 1013904223u;
            nome += QString::number(x, 36) + QLatin1Char(' ');
        }
        t->appendRecord({Value(nome)});
    }
    TprReport r;
    r.AddDataSet(t.get());
    memo(r.Template.AddBand(TprBandType::MasterData, 5, QStringLiteral("QryRelatorio")), QRectF(0, 0, 180, 5),
         QStringLiteral("[QryRelatorio.NOME]"));
    ASSERT_TRUE(r.PrepareReport());
    const QByteArray anterior = "relatorio anterior";
    // Exports into the given folder and passes only if Exception is thrown whose message names the
    // full target path and contains the expected cause.
    auto confere = [&](const QString& pasta, const QString& causa) {
        const QString pdf = pasta + QStringLiteral("/r.pdf");
        try {
            ExportToPdf(r.PreparedPages(), pdf);
            ADD_FAILURE() << "no error for " << pdf.toStdString();
        } catch (const Exception& e) {
            EXPECT_TRUE(
                e.message().contains(QStringLiteral("Não foi possível gravar o arquivo \"%1\"").arg(pdf)))
                << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(causa)) << e.message().toStdString();
        }
    };
    {
        exporttest::SmallDisk disco(48);
        // Without a small disk on this machine, the helper gives a reason and the whole test is
        // skipped.
        if (!disco.skipReason().isEmpty()) GTEST_SKIP() << disco.skipReason().toStdString();
        QFile f(disco.filePath(QStringLiteral("r.pdf")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(anterior);
        f.close();
        confere(disco.path(), QStringLiteral("não há espaço livre suficiente no disco"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // After the failure the earlier bytes are still in r.pdf. Listing hidden files too shows
        // nothing else was left in the folder.
        EXPECT_EQ(f.readAll(), anterior);
        EXPECT_EQ(QDir(disco.path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("r.pdf")});
    }
    {
        // A folder without write access that already holds an r.pdf with the earlier bytes.
        exporttest::ReadOnlyFolder pasta({{QStringLiteral("r.pdf"), anterior}});
        if (!pasta.skipReason().isEmpty()) GTEST_SKIP() << pasta.skipReason().toStdString();
        confere(pasta.path(), QStringLiteral("somente leitura"));
        QFile f(pasta.filePath(QStringLiteral("r.pdf")));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), anterior);
    }
    QTemporaryDir dir;
    // "nao/existe" is never created inside the fresh temporary folder, so the target's folder is
    // missing.
    confere(dir.filePath(QStringLiteral("nao/existe")), QStringLiteral("não existe"));
}
