/*
 * Runs outside tools on exported files and returns what they print, and reads a worksheet's XML
 * into cells keyed by reference.
 */
#include "ExportFiles.h"

#include <QProcess>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace exporttest {

QString programOutput(const QString& program, const QStringList& args, int waitMs)
{
    QProcess p;
    p.start(program, args);
    // A timeout or a failed start is recorded as a non-fatal test failure; whatever standard
    // output arrived is still returned, and standard error is dropped.
    EXPECT_TRUE(p.waitForFinished(waitMs)) << program.toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString unzip(const QString& file, const QString& member)
{
    return programOutput(QStringLiteral("unzip"), {QStringLiteral("-p"), file, member}, 30000);
}

QString pdfText(const QString& file, bool layout)
{
    QStringList args;
    if (layout) args << QStringLiteral("-layout");
    // "-" makes pdftotext write to standard output.
    args << file << QStringLiteral("-");
    return programOutput(QStringLiteral("pdftotext"), args, 60000);
}

QString pdfInfo(const QString& file)
{
    return programOutput(QStringLiteral("pdfinfo"), {file}, 30000);
}

SheetCells sheetCells(const QString& sheetXml)
{
    SheetCells out;
    QXmlStreamReader r(sheetXml);
    QString ref;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && r.name() == QLatin1String("c")) {
            ref = r.attributes().value("r").toString();
            // A cell with no t attribute holds a number; any typed cell, such as t="inlineStr",
            // does not.
            out.number[ref] = r.attributes().value("t").isEmpty();
        } else if (r.isStartElement() && (r.name() == QLatin1String("v") || r.name() == QLatin1String("t"))) {
            // Both <v> and an inline string's <t> land under the last <c> seen: <c r="B2"
            // t="inlineStr"><is><t>Oi</t></is></c> gives text["B2"] "Oi" and number["B2"] false.
            out.text[ref] = r.readElementText();
        }
    }
    if (r.hasError()) out.error = r.errorString();
    return out;
}

} // namespace exporttest
