#pragma once
// Exported files read back by independent tools: a member of a zip document (unzip), a PDF's
// text and page information (pdftotext, pdfinfo), and the cells of a spreadsheet's worksheet.
#include <QMap>
#include <QString>
#include <QStringList>

namespace exporttest {

// Standard output of `program` run to its end (a failure when it takes over `waitMs`).
QString programOutput(const QString& program, const QStringList& args, int waitMs = 60000);
// A member of a zip file ("xl/worksheets/sheet1.xml").
QString unzip(const QString& file, const QString& member);
// A PDF's text, in the page's layout when `layout`.
QString pdfText(const QString& file, bool layout = false);
// pdfinfo's report of a PDF (page size, page count).
QString pdfInfo(const QString& file);

// The cells of a worksheet by reference ("A1"): the value written (inline text or number), and
// whether it was written as a number (a cell without a type).
struct SheetCells {
    QMap<QString, QString> text;
    QMap<QString, bool> number;
    QString error; // the XML reader's error; empty when the sheet was read whole
};
SheetCells sheetCells(const QString& sheetXml);

} // namespace exporttest
