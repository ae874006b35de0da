// Export of prepared pages to PDF.
#include "ReportCoreFixtures.h"
#include "platform/report/core/PrRender.h"
#include "platform/report/core/PrReport.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vz;
using namespace vz::report;
using namespace vztest::report;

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
    EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "), 2);
    EXPECT_THROW(ExportToPdf(r.PreparedPages(), dir.filePath(QStringLiteral("nao/existe/r.pdf"))), Exception);
}

TEST(PdfExport, LandscapePagesKeepTheirShape)
{
    TprReport r;
    r.Template.Page.Landscape = true;
    memo(r.Template.AddBand(TprBandType::Title, 20), QRectF(0, 0, 250, 8), QStringLiteral("Paisagem"));
    ASSERT_TRUE(r.PrepareReport());
    ASSERT_EQ(r.PreparedPages()[0].width, 297.0);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("l.pdf"));
    ExportToPdf(r.PreparedPages(), pdf);
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    if (!info.waitForFinished(30000) || info.exitCode() != 0) GTEST_SKIP() << "pdfinfo indisponível";
    const QString out = QString::fromUtf8(info.readAllStandardOutput());
    // 297 x 210 mm in points.
    EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral("Page size:\\s+84[12](\\.\\d+)? x 595"))))
        << out.toStdString();
}
