// Grid exports (Word/RTF, HTML, text, XML, spreadsheet, PDF) read back from the files written,
// and the text import of good and malformed files.
#include "GridTestUtil.h"

#include "support/exports/ExportFiles.h"

#include "platform/text/DelphiConv.h"
#include "platform/text/Exceptions.h"
#include "platform/text/Win1252.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Form.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

using namespace exporttest;
using namespace gridtest;

namespace {

// The text mixes accents with &, <, > and quotes, so each export must escape it and each read-back
// must still return it exactly.
const QString kAcento = QString::fromUtf8("Ação & Cia <Ltda> \"ç\"");
// This is the message every export except PDF shows on success.
const QString kSucesso = QString::fromUtf8("Exportação concluída com sucesso.");

// ID, NOME (accents, Null), VALOR (float, Null), DATA (date, Null).
std::unique_ptr<MemTable> tabela()
{
    auto t = std::make_unique<MemTable>("CDSExp");
    t->addFieldDef("ID", FieldType::ftInteger);
    t->addFieldDef("NOME", FieldType::ftString, 40);
    t->addFieldDef("VALOR", FieldType::ftFloat);
    t->addFieldDef("DATA", FieldType::ftDate);
    t->createDataSet();
    t->appendRecord(
        {Value(1), Value(kAcento), Value(1234.5), Value(QDateTime(QDate(2024, 3, 15), QTime(0, 0)))});
    // Record 2 has Null VALOR and DATA; record 3, on the next line, has a Null NOME.
    t->appendRecord({Value(2), Value(QString::fromUtf8("José Ñandú")), Value(), Value()});
    t->appendRecord({Value(3), Value(), Value(1.123456), Value(QDateTime(QDate(2020, 1, 1), QTime(0, 0)))});
    t->first();
    return t;
}

struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<MemTable> table = tabela();
    std::unique_ptr<TVZDBGrid> grid = std::make_unique<TVZDBGrid>();
    ui::ScriptedDialogs dialogs;

    Fixture()
    {
        // Grid order differs from field order; ID is hidden.
        grid->AddColumn("NOME", "Nome do cliente");
        grid->AddColumn("DATA", "Data");
        // Column titles differ from field names, and the hidden ID lets the tests tell grid
        // columns from table fields.
        grid->AddColumn("ID", QString::fromUtf8("Código"))->setVisible(false);
        grid->AddColumn("VALOR", "Valor");
        grid->setDataSet(table.get());
        grid->resize(700, 300);
        grid->setWindowTitle(QStringLiteral("Clientes"));
        // The grid is shown and events are processed, so it is on screen with its size before any
        // export.
        grid->show();
        QApplication::processEvents();
        // Files sent to print are collected in impressos instead of reaching a printer. The
        // destructor clears this shared hook.
        TVZDBGrid::PdfPrinter() = [this](const QString& f) { impressos << f; };
    }
    ~Fixture() { TVZDBGrid::PdfPrinter() = nullptr; }

    QString path(const QString& name) const { return dir.filePath(name); }
    // Runs an export with `name` chosen in the save dialog.
    void run(void (TVZDBGrid::*exp)(QObject*), const QString& name)
    {
        // The scripted save dialog answers with this path.
        dialogs.files = {QStringList{path(name)}};
        (grid.get()->*exp)(nullptr);
    }
    QStringList impressos;
};

QByteArray ler(const QString& f)
{
    QFile file(f);
    // A missing file reads as empty bytes.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Rows of an XML/XHTML document: the texts of the elements named `cell` inside each `row` element.
QList<QStringList> linhasXml(const QByteArray& xml, const QString& row, const QString& cell,
                             QStringList* names = nullptr)
{
    // Each start element named `row` opens a new list. Later start elements, of any name when
    // `cell` is empty, add their text to it. readElementText with IncludeChildElements consumes
    // the whole element, so nested tags are not counted as cells. Elements before the first row
    // are skipped.
    QList<QStringList> out;
    QXmlStreamReader r(xml);
    while (!r.atEnd()) {
        r.readNext();
        if (!r.isStartElement()) continue;
        if (r.name() == row) out.append(QStringList());
        else if (!out.isEmpty() && (cell.isEmpty() || r.name() == cell)) {
            // Element names are collected from the first row only, since every row repeats them.
            if (names && out.size() == 1) names->append(r.name().toString());
            out.last().append(r.readElementText(QXmlStreamReader::IncludeChildElements));
        }
    }
    // A parse error fails the test, but the rows read so far are still returned.
    EXPECT_FALSE(r.hasError()) << r.errorString().toStdString();
    return out;
}

} // namespace

TEST(GridExport, TextWritesEveryFieldAndImportsBack)
{
    Fixture fx;
    // The user is on record 2, and the export must bring the table back to it.
    fx.table->setRecNo(2);
    fx.run(&TVZDBGrid::ExpTXT, "clientes");
    EXPECT_EQ(fx.dialogs.messages(), QStringList{kSucesso});
    EXPECT_EQ(fx.table->recNo(), 2); // the record the user was on
    const QByteArray bytes = ler(fx.path("clientes.txt"));
    // The file ends in CR LF, so the split leaves an empty last item: five items are the header,
    // three records and that empty one.
    const QStringList linhas = text::fromWin1252(bytes).split(QStringLiteral("\r\n"));
    ASSERT_EQ(linhas.size(), 5);
    // The text export writes every field in field order, the hidden ID included, and ends each
    // value with ';'.
    EXPECT_EQ(linhas[0], "ID;NOME;VALOR;DATA;");
    // Numbers use a decimal comma and dates dd/MM/yyyy; Null values are empty.
    EXPECT_EQ(linhas[1], "1;" + kAcento + ";1234,5;15/03/2024;");
    EXPECT_EQ(linhas[2], QString::fromUtf8("2;José Ñandú;;;"));
    EXPECT_EQ(linhas[3], "3;;1,123456;01/01/2020;");
    EXPECT_TRUE(bytes.contains("A\xE7\xE3o")); // Windows-1252 on disk

    // Back into an empty table of the same fields.
    auto alvo = tabela();
    // The target table is emptied, so the import adds exactly the three exported records.
    alvo->emptyDataSet();
    TVZDBGrid g2;
    g2.setDataSet(alvo.get());
    fx.dialogs.files = {QStringList{fx.path("clientes.txt")}};
    g2.ImportarTXT();
    ASSERT_EQ(alvo->recordCount(), 3);
    EXPECT_EQ(column(*alvo, "NOME"), QStringList({kAcento, QString::fromUtf8("José Ñandú"), ""}));
    EXPECT_EQ(column(*alvo, "VALOR"), QStringList({"1234,5", "", "1,123456"}));
    EXPECT_EQ(column(*alvo, "DATA"), QStringList({"15/03/2024", "", "01/01/2020"}));
    alvo->setRecNo(2);
    // An empty value in the file comes back as Null, not as zero.
    EXPECT_TRUE(alvo->fieldByName("VALOR")->isNull());
}

TEST(GridExport, XmlAndHtmlHoldEveryFieldWithItsDisplayText)
{
    Fixture fx;
    // The display format adds a thousands separator; XML and HTML write the display text, so
    // 1234.5 becomes "1.234,50".
    fx.table->fieldByName("VALOR")->setDisplayFormat("#,##0.00");
    fx.run(&TVZDBGrid::ExpXML, "c.xml");
    QStringList nomes;
    auto rows = linhasXml(ler(fx.path("c.xml")), "row", "", &nomes);
    // XML elements take the field names, in field order, not the grid's titles.
    EXPECT_EQ(nomes, QStringList({"ID", "NOME", "VALOR", "DATA"}));
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0], QStringList({"1", kAcento, "1.234,50", "15/03/2024"}));
    EXPECT_EQ(rows[1], QStringList({"2", QString::fromUtf8("José Ñandú"), "", ""}));
    // A name already ending in .xml gets no second extension.
    EXPECT_FALSE(QFile::exists(fx.path("c.xml.xml")));

    // A name without an extension gets ".htm".
    fx.run(&TVZDBGrid::ExpHTML, "c");
    rows = linhasXml(ler(fx.path("c.htm")), "tr", "");
    // The HTML table has four rows: the header and three records.
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0], QStringList({"ID", "NOME", "VALOR", "DATA"}));
    EXPECT_EQ(rows[1], QStringList({"1", kAcento, "1.234,50", "15/03/2024"}));
    // The format also rounds 1.123456 to "1,12".
    EXPECT_EQ(rows[3], QStringList({"3", "", "1,12", "01/01/2020"}));
    EXPECT_EQ(fx.dialogs.messages(), QStringList({kSucesso, kSucesso}));
}

// Labels with blanks, accents, digits and signs give valid element names derived from them; the
// label itself stays whole in the attribute "rotulo". The file parses with Qt's reader and xmllint.
TEST(GridExport, XmlNamesElementsAfterAnyLabelAndKeepsTheLabel)
{
    // Each character a name cannot hold becomes '_', and a name starting with a digit, '-' or
    // "xml" gets a leading '_'. For example, "1º Valor (R$)" becomes "1__Valor__R__", then
    // "_1__Valor__R__".
    struct Case {
        QString rotulo, elemento; // elemento: the name derived
    } cases[] = {
        {"Nome Cliente", "Nome_Cliente"},
        {QString::fromUtf8("Versão Rep."), QString::fromUtf8("Versão_Rep.")},
        {"2024", "_2024"},
        {QString::fromUtf8("1º Valor (R$)"), "_1__Valor__R__"},
        {"-x", "_-x"},
        {"xmlDado", "_xmlDado"},
        {"a:b/c<d>&\"e'", "a_b_c_d___e_"},
        {"ok", "ok"},
    };
    QTemporaryDir dir;
    MemTable t;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // The fields are named C0, C1 and so on; only the display labels carry the test cases.
        FieldDef& d = t.addFieldDef(QStringLiteral("C%1").arg(i), FieldType::ftString, 20);
        d.displayLabel = cases[i].rotulo;
    }
    t.createDataSet();
    std::vector<Value> linha;
    for (std::size_t i = 0; i < std::size(cases); ++i)
        linha.push_back(Value(QStringLiteral("v%1 <&>").arg(i)));
    t.appendRecord(linha);
    // Each value of the second record holds the control character U+0001, which XML 1.0 cannot
    // hold.
    t.appendRecord(std::vector<Value>(std::size(cases), Value(QString::fromUtf8("ç\x01ã"))));
    TVZDBGrid g;
    g.setDataSet(&t);
    ui::ScriptedDialogs dialogs;
    dialogs.files = {QStringList{dir.filePath("r.xml")}};
    g.ExpXML();
    EXPECT_EQ(dialogs.messages(), QStringList{kSucesso});

    QProcess xmllint;
    // xmllint --noout prints nothing and exits with 0 only when the file is well-formed.
    xmllint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), dir.filePath("r.xml")});
    ASSERT_TRUE(xmllint.waitForFinished(30000));
    EXPECT_EQ(xmllint.exitCode(), 0) << xmllint.readAllStandardError().toStdString();

    QXmlStreamReader r(ler(dir.filePath("r.xml")));
    QList<QStringList> nomes, rotulos, valores;
    while (r.readNextStartElement()) {
        // The DataSet root is passed over, so the loop descends into its rows.
        if (r.name() == QLatin1String("DataSet")) continue;
        if (r.name() != QLatin1String("row")) break;
        nomes.append(QStringList());
        rotulos.append(QStringList());
        valores.append(QStringList());
        while (r.readNextStartElement()) {
            nomes.last() << r.name().toString();
            // Without a rotulo attribute the element name stands as the label, so the "ok" case
            // passes either way.
            rotulos.last() << (r.attributes().hasAttribute("rotulo")
                                   ? r.attributes().value("rotulo").toString()
                                   : r.name().toString());
            valores.last() << r.readElementText();
        }
    }
    ASSERT_FALSE(r.hasError()) << r.errorString().toStdString();
    ASSERT_EQ(nomes.size(), 2);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // value() gives an empty text for a missing cell, so a short row fails the comparison
        // instead of crashing.
        EXPECT_EQ(nomes[0].value(int(i)), cases[i].elemento) << cases[i].rotulo.toStdString();
        EXPECT_EQ(rotulos[0].value(int(i)), cases[i].rotulo);
        EXPECT_EQ(valores[0].value(int(i)), QStringLiteral("v%1 <&>").arg(i));
    }
    EXPECT_EQ(nomes[1], nomes[0]);
    EXPECT_EQ(valores[1].value(0), QString::fromUtf8("ç\uFFFDã")); // a control character cannot be XML
}

// Line breaks of a memo read back exactly: a CR (alone or in CRLF) is kept by Qt's reader and by
// xmllint, not turned into LF as a written CR would be.
TEST(GridExport, XmlKeepsEveryLineBreakOfAMemo)
{
    // The texts cover CR LF, a lone CR, CR CR LF, a tab, a text without breaks and an empty text.
    // An XML reader turns a CR written as-is into LF, so only an escaped CR can come back.
    const QStringList textos = {QStringLiteral("linha 1\r\nlinha 2\r\n"), QStringLiteral("\r"),
                                QStringLiteral("a\rb\nc\r\r\nd\te"), QStringLiteral("sem quebra"), QString()};
    QTemporaryDir dir;
    MemTable t;
    t.addFieldDef(QStringLiteral("ID"), FieldType::ftInteger);
    t.addFieldDef(QStringLiteral("OBS"), FieldType::ftMemo);
    t.createDataSet();
    for (int i = 0; i < textos.size(); ++i) t.appendRecord({Value(i), Value(textos[i])});
    TVZDBGrid g;
    g.setDataSet(&t);
    ui::ScriptedDialogs dialogs;
    dialogs.files = {QStringList{dir.filePath("m.xml")}};
    g.ExpXML();
    ASSERT_EQ(dialogs.messages(), QStringList{kSucesso});

    // Only the OBS elements are read, one per row.
    const QList<QStringList> linhas = linhasXml(ler(dir.filePath("m.xml")), "row", "OBS");
    ASSERT_EQ(linhas.size(), textos.size());
    for (int i = 0; i < textos.size(); ++i) EXPECT_EQ(linhas[i], QStringList{textos[i]}) << i;

    // xmllint reads the same characters (its output in UTF-8, the file's own encoding, and ended
    // by a line break of its own).
    for (int i = 0; i < textos.size(); ++i) {
        QProcess xmllint;
        // XPath counts rows from 1, hence i + 1.
        xmllint.start(QStringLiteral("xmllint"),
                      {QStringLiteral("--xpath"), QStringLiteral("string(/DataSet/row[%1]/OBS)").arg(i + 1),
                       dir.filePath("m.xml")});
        ASSERT_TRUE(xmllint.waitForFinished(30000));
        QString lido = QString::fromUtf8(xmllint.readAllStandardOutput());
        ASSERT_TRUE(lido.endsWith(QLatin1Char('\n'))) << i;
        // Drops the line break that xmllint adds after its own output.
        lido.chop(1);
        EXPECT_EQ(lido, textos[i]) << i;
    }
}

TEST(GridExport, WordTableWithFileNameRules)
{
    struct Case {
        QString chosen, written;
    } cases[] = {{"a", "a.doc"}, {"b.docx", "b.docx"}, {"c.DOC", "c.DOC"}, {"d.txt", "d.txt.doc"}};
    for (const Case& c : cases) {
        Fixture fx;
        fx.run(&TVZDBGrid::ExpDOC, c.chosen);
        EXPECT_TRUE(QFile::exists(fx.path(c.written))) << c.chosen.toStdString();
        EXPECT_EQ(fx.dialogs.messages(), QStringList{kSucesso});
    }
    Fixture fx;
    fx.run(&TVZDBGrid::ExpDOC, "t.doc");
    const QByteArray rtf = ler(fx.path("t.doc"));
    // The .doc file holds RTF.
    ASSERT_TRUE(rtf.startsWith("{\\rtf1"));
    // Cells of each row: text between \intbl and \cell, escapes decoded.
    QList<QStringList> rows;
    // Each line starting with \trowd opens a row, and each line holding \intbl holds one cell. The
    // text lies between \intbl, which is six characters, and the last \cell.
    for (const QByteArray& row : rtf.split('\n')) {
        if (row.startsWith("\\trowd")) rows.append(QStringList());
        const int a = row.indexOf("\\intbl");
        if (a < 0) continue;
        QByteArray cell = row.mid(a + 6, row.lastIndexOf("\\cell") - a - 6);
        // Header cells are bold: the "\b " before the text and the three characters after it are
        // dropped. Other cells lose the one space after \intbl.
        if (cell.startsWith("\\b ")) cell = cell.mid(3, cell.size() - 6);
        else cell = cell.mid(1);
        QByteArray raw;
        for (int i = 0; i < cell.size(); ++i) {
            if (cell[i] == '\\' && cell[i + 1] == '\'') {
                raw += char(cell.mid(i + 2, 2).toInt(nullptr, 16));
                i += 3;
            } else if (cell[i] == '\\') {
                raw += cell[++i];
            } else {
                raw += cell[i];
            }
        }
        rows.last() << text::fromWin1252(raw);
    }
    // There are four rows: the header and three records.
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0], QStringList({"ID", "NOME", "VALOR", "DATA"}));
    EXPECT_EQ(rows[1], QStringList({"1", kAcento, "1234,5", "15/03/2024"}));
    EXPECT_EQ(rows[2], QStringList({"2", QString::fromUtf8("José Ñandú"), "", ""}));
}

TEST(GridExport, WordTakesAtMost63Fields)
{
    // 63 columns is the highest count accepted, and 64 is the first one refused.
    for (const int n : {63, 64}) {
        QTemporaryDir dir;
        MemTable t;
        for (int i = 0; i < n; ++i) t.addFieldDef(QStringLiteral("C%1").arg(i), FieldType::ftInteger);
        t.createDataSet();
        t.appendRecord(std::vector<Value>(std::size_t(n), Value(7)));
        TVZDBGrid g;
        g.setDataSet(&t);
        ui::ScriptedDialogs dialogs;
        dialogs.files = {QStringList{dir.filePath("w")}};
        g.ExpDOC();
        if (n == 63) {
            EXPECT_TRUE(QFile::exists(dir.filePath("w.doc")));
            EXPECT_EQ(dialogs.messages(), QStringList{kSucesso});
        } else {
            EXPECT_FALSE(QFile::exists(dir.filePath("w.doc")));
            EXPECT_EQ(dialogs.messages(),
                      QStringList{QString::fromUtf8("A grade possui 64 colunas.\rÉ possível exportar "
                                                    "no máximo 63 colunas para o Word.")});
            // The refusal comes before the save dialog, so the one request is the message itself.
            EXPECT_EQ(dialogs.requests.size(), 1); // no file chooser
        }
    }
}

TEST(GridExport, SpreadsheetHasTheVisibleColumnsInGridOrderWithTypedCells)
{
    Fixture fx;
    fx.run(&TVZDBGrid::ExpXLS, "planilha.xlsx");
    EXPECT_EQ(fx.dialogs.messages(), QStringList{kSucesso});
    const QString arq = fx.path("planilha.xlsx");
    // The sheet is named after the grid's window title, "Clientes".
    EXPECT_TRUE(unzip(arq, "xl/workbook.xml").contains("name=\"Clientes\"")); // the screen's caption
    const QString sheet = unzip(arq, "xl/worksheets/sheet1.xml");
    // Cells by reference: inline text or number.
    SheetCells folha = sheetCells(sheet);
    ASSERT_TRUE(folha.error.isEmpty()) << folha.error.toStdString();
    QMap<QString, QString>& cel = folha.text;
    QMap<QString, bool>& numero = folha.number;
    // The spreadsheet holds only visible columns, in grid order and under their titles. With ID
    // hidden, the columns run from A to C.
    EXPECT_EQ(cel["A1"], "Nome do cliente");
    EXPECT_EQ(cel["B1"], "Data");
    EXPECT_EQ(cel["C1"], "Valor");
    EXPECT_FALSE(cel.contains("D1")); // the hidden ID column stays out
    EXPECT_EQ(cel["A2"], kAcento);
    EXPECT_FALSE(numero["A2"]);
    // Dates are written as serial days counted from 30/12/1899, so 15/03/2024 is day 45366.
    EXPECT_EQ(cel["B2"], QString::number(QDate(1899, 12, 30).daysTo(QDate(2024, 3, 15))));
    EXPECT_TRUE(numero["B2"]);
    EXPECT_EQ(cel["C2"].toDouble(), 1234.5);
    // Row 3 is record 2, with a Null date and value; row 4 is record 3, with a Null name. Null
    // cells are not written at all.
    EXPECT_FALSE(cel.contains("B3")); // Null date: nothing written
    EXPECT_FALSE(cel.contains("C3"));
    EXPECT_FALSE(cel.contains("A4"));
    // 1.123456 rounded to five decimals is 1.12346.
    EXPECT_EQ(cel["C4"].toDouble(), 1.12346); // rounded to five decimals
    EXPECT_TRUE(unzip(arq, "xl/styles.xml").contains("dd/mm/yyyy"));
    // No .tmp work file is left beside the spreadsheet.
    EXPECT_TRUE(QDir(fx.dir.path()).entryList({"*.tmp"}, QDir::Files).isEmpty());
}

// Amounts reach the spreadsheet as numbers whatever their display (thousands separators
// included), rounded to five decimals as the text "0.00000" rounds them; dates and times on their day.
TEST(GridExport, SpreadsheetWritesAmountsAsNumbersAndDatesOnTheirDay)
{
    QTemporaryDir dir;
    MemTable t;
    t.addFieldDef("PRECO", FieldType::ftCurrency);
    FieldDef& total = t.addFieldDef("TOTAL", FieldType::ftFloat);
    total.displayFormat = "#,##0.00";
    // Value::decimal(1123455, 6) is 1.123455, which the export rounds to 1.12346; -1.123455
    // becomes -1.12346.
    t.addFieldDef("EXATO", FieldType::ftFMTBcd, 6);
    t.addFieldDef("GRANDE", FieldType::ftFloat);
    t.addFieldDef("QUANDO", FieldType::ftDateTime);
    t.addFieldDef("ANTIGA", FieldType::ftDate);
    t.createDataSet();
    t.appendRecord({Value(12345.67), Value(9876543.21), Value::decimal(1123455, 6), Value(123456789.1234567),
                    Value(QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59))),
                    Value(QDateTime(QDate(1899, 12, 30), QTime(0, 0)))});
    // -0.000004 rounds to -0.0 at five decimals. EXPECT_DOUBLE_EQ also takes it as equal to 0.
    t.appendRecord(
        {Value(-0.000004), Value(-2.5), Value::decimal(-1123455, 6), Value(1e20), Value(), Value()});
    TVZDBGrid g;
    g.setDataSet(&t);
    ui::ScriptedDialogs dialogs;
    dialogs.files = {QStringList{dir.filePath("n.xlsx")}};
    g.ExpXLS();
    EXPECT_EQ(dialogs.messages(), QStringList{kSucesso});
    const QString sheet = unzip(dir.filePath("n.xlsx"), "xl/worksheets/sheet1.xml");
    SheetCells folha = sheetCells(sheet);
    ASSERT_TRUE(folha.error.isEmpty()) << folha.error.toStdString();
    QMap<QString, QString>& cel = folha.text;
    QMap<QString, bool>& numero = folha.number;
    const struct {
        const char* ref;
        double valor;
    } numeros[] = {{"A2", 12345.67}, {"B2", 9876543.21}, {"C2", 1.12346},  {"D2", 123456789.12346},
                   {"A3", -0.0},     {"B3", -2.5},       {"C3", -1.12346}, {"D3", 1e20}};
    for (const auto& n : numeros) {
        EXPECT_TRUE(numero[n.ref]) << n.ref << " " << cel[n.ref].toStdString();
        EXPECT_DOUBLE_EQ(cel[n.ref].toDouble(), n.valor) << n.ref << " " << cel[n.ref].toStdString();
    }
    const double dia = QDate(1899, 12, 30).daysTo(QDate(2024, 2, 29));
    // The time is a fraction of the day: 23:59:59 adds 86399/86400 to day 45351, the serial for
    // 29/02/2024.
    EXPECT_NEAR(cel["E2"].toDouble(), dia + (86399.0 / 86400.0), 1e-9);
    // 30/12/1899 would be serial 0, so that date is written as its text.
    EXPECT_FALSE(numero["F2"]); // the date zero stays text
    EXPECT_EQ(cel["F2"], "30/12/1899");
    EXPECT_FALSE(cel.contains("E3"));
}

TEST(GridExport, SpreadsheetFailureSaysSoAndGivesTheCursorAndControlsBack)
{
    Fixture fx;
    // Writing into a folder that does not exist makes the spreadsheet export fail.
    fx.run(&TVZDBGrid::ExpXLS, "nao/existe/p.xlsx");
    ASSERT_EQ(fx.dialogs.messageRequests().size(), 1);
    EXPECT_EQ(fx.dialogs.messageRequests()[0].icon, ui::DlgIcon::Error);
    EXPECT_EQ(fx.dialogs.messages()[0],
              QString::fromUtf8("Não foi possível gravar o arquivo \"%1\": a pasta \"%2\" não existe.")
                  .arg(fx.path("nao/existe/p.xlsx"), fx.path("nao/existe")));
    EXPECT_FALSE(fx.table->controlsDisabled());
    // After the failure no override cursor is left on the application.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(GridExport, NothingHappensOnAnEmptyDataSetOrACancelledChooser)
{
    Fixture fx;
    for (auto exp : {&TVZDBGrid::ExpDOC, &TVZDBGrid::ExpHTML, &TVZDBGrid::ExpTXT, &TVZDBGrid::ExpXLS,
                     &TVZDBGrid::ExpXML}) {
        fx.dialogs.clear();
        // An empty file list makes the scripted save dialog act as cancelled: no message follows.
        fx.dialogs.files.clear(); // cancelled
        (fx.grid.get()->*exp)(nullptr);
        EXPECT_EQ(fx.dialogs.messages(), QStringList());
    }
    fx.table->emptyDataSet();
    for (auto exp : {&TVZDBGrid::ExpDOC, &TVZDBGrid::ExpHTML, &TVZDBGrid::ExpTXT, &TVZDBGrid::ExpXLS,
                     &TVZDBGrid::ExpXML}) {
        fx.dialogs.clear();
        fx.run(exp, "vazio");
        // With an empty table, not even the save dialog opens.
        EXPECT_TRUE(fx.dialogs.requests.isEmpty());
    }
    // Neither case writes any file.
    EXPECT_TRUE(QDir(fx.dir.path()).entryList(QDir::Files).isEmpty());
}

TEST(GridExport, PdfPrintsTheColumnsOnPagesWithFrameAndGoesToThePrinter)
{
    Fixture fx;
    fx.run(&TVZDBGrid::ExpPDFRetrato, "rel");
    const QString arq = fx.path("rel.pdf");
    // The printer hook receives the finished PDF's path exactly once.
    EXPECT_EQ(fx.impressos, QStringList{arq});
    EXPECT_EQ(fx.dialogs.messages(), QStringList{"PDF gerado com sucesso."});
    const QString t = pdfText(arq);
    for (const QString& s : {QString("Clientes"), QString("Nome do cliente"), QString("Valor"),
                             QString("15/03/2024"), QString::fromUtf8("José Ñandú"), QString("1,123456"),
                             QString::fromUtf8("Pág.: 1"), text::dateToStr(QDate::currentDate())})
        EXPECT_TRUE(t.contains(s)) << s.toStdString();
    // The hidden Código column prints neither its title nor its values.
    EXPECT_FALSE(t.contains(QString::fromUtf8("Código"))); // hidden column prints nothing
    // 595 x 842 points is A4 in portrait.
    EXPECT_TRUE(pdfInfo(arq).contains("595 x 842 pts"));   // A4 portrait
    // The PDF export leaves the table at its end, unlike the text export, which restores the
    // record.
    EXPECT_TRUE(fx.table->eof());                          // left at the end

    // Many rows: more pages, each numbered; landscape pages are wider than tall.
    for (int i = 0; i < 150; ++i)
        fx.table->appendRecord({Value(100 + i), Value(QStringLiteral("Linha %1").arg(i)), Value(i), Value()});
    fx.run(&TVZDBGrid::ExpPDFPaisagem, "largo.pdf");
    const QString info = pdfInfo(fx.path("largo.pdf"));
    QRegularExpressionMatch m = QRegularExpression("Pages:\\s+(\\d+)").match(info);
    ASSERT_TRUE(m.hasMatch());
    const int paginas = m.captured(1).toInt();
    EXPECT_GT(paginas, 2);
    EXPECT_TRUE(QRegularExpression("Page size:\\s+842 x 595").match(info).hasMatch()) << info.toStdString();
    const QString t2 = pdfText(fx.path("largo.pdf"));
    EXPECT_TRUE(t2.contains(QString::fromUtf8("Pág.: %1").arg(paginas)));
    EXPECT_TRUE(t2.contains("Linha 149"));
    // Column titles repeat on every page, so their count equals the page count.
    EXPECT_EQ(t2.count("Nome do cliente"), paginas); // titles on every page
}

// The title is the caption of the screen the grid sits on, not the title of the top window (the
// main window, with the program's name and version).
TEST(GridExport, PdfIsTitledWithTheScreensCaption)
{
    QTemporaryDir dir;
    auto t = tabela();
    QWidget principal;
    principal.setWindowTitle(QStringLiteral("VZ Vevezuzozuze Tralvo - 1.0.0.0"));
    // The grid sits on a form whose caption differs from the top window's title.
    auto* tela = new ui::TForm(&principal);
    tela->setCaption(QStringLiteral("Envio de pedidos para o ERP"));
    auto* g = new TVZDBGrid(tela);
    g->AddColumn("NOME", "Nome");
    g->setDataSet(t.get());
    principal.resize(600, 300);
    principal.show();
    ui::ScriptedDialogs dialogs;
    TVZDBGrid::PdfPrinter() = nullptr;
    dialogs.files = {QStringList{dir.filePath("tela.pdf")}};
    g->ExpPDFRetrato();
    const QString txt = pdfText(dir.filePath("tela.pdf"));
    EXPECT_TRUE(txt.contains("Envio de pedidos para o ERP")) << txt.toStdString();
    EXPECT_FALSE(txt.contains("Vevezuzozuze")) << txt.toStdString();
    // The caption is also the document title that pdfinfo reports.
    EXPECT_TRUE(pdfInfo(dir.filePath("tela.pdf")).contains("Envio de pedidos para o ERP"));
}

TEST(GridExport, PdfOfAnEmptyDataSetIsOneFramedPage)
{
    Fixture fx;
    fx.table->emptyDataSet();
    fx.run(&TVZDBGrid::ExpPDFRetrato, "vazio.pdf");
    // With no records, the PDF still has one page.
    EXPECT_TRUE(pdfInfo(fx.path("vazio.pdf")).contains(QRegularExpression("Pages:\\s+1\\n")));
    EXPECT_TRUE(pdfText(fx.path("vazio.pdf")).contains("Nome do cliente"));
}

TEST(GridExport, TitlesAndValuesAreCutToTheColumnWidth)
{
    Fixture fx;
    // A 30-unit column is too narrow for the whole title or the accented name, so only their start
    // is printed.
    fx.grid->GetColumn("NOME")->setWidth(30);
    fx.run(&TVZDBGrid::ExpPDFRetrato, "estreito.pdf");
    const QString t = pdfText(fx.path("estreito.pdf"));
    EXPECT_FALSE(t.contains("Nome do cliente"));
    EXPECT_FALSE(t.contains(QString::fromUtf8("José Ñandú")));
    EXPECT_TRUE(t.contains("Nome") || t.contains("Nom")) << t.toStdString();
}

// Amounts and dates wider than their column print whole (the column widened within the page) or,
// where the page has no room, as the fill mark: never as a different amount.
TEST(GridExport, PdfPrintsNumbersAndDatesWholeOrAsTheFillMark)
{
    const QString grande = QStringLiteral("12345678901234,5678");
    const QString medio = QStringLiteral("1234567890123,45");
    auto tabela = [] {
        auto t = std::make_unique<MemTable>("CDSValores");
        t->addFieldDef("NOME", FieldType::ftString, 60);
        t->addFieldDef("VALOR", FieldType::ftFMTBcd, 4);
        t->addFieldDef("TOTAL", FieldType::ftFloat);
        t->addFieldDef("DATA", FieldType::ftDate);
        t->createDataSet();
        // The first record holds amounts too wide for a 30-unit column: 12345678901234,5678 as a
        // decimal with 4 places, and 1234567890123,45 as a float.
        t->appendRecord({Value("a"), Value::decimal(123456789012345678LL, 4), Value(1234567890123.45),
                         Value(QDateTime(QDate(2024, 3, 15), QTime(0, 0)))});
        t->appendRecord({Value("b"), Value::decimal(12345, 4), Value(7.5), Value()});
        t->first();
        return t;
    };
    // Room on the page: every amount and date whole.
    {
        QTemporaryDir dir;
        auto t = tabela();
        TVZDBGrid g;
        // The narrow columns add up to far less than the page, so each can widen to show its
        // values whole.
        g.AddColumn("NOME", "Nome")->setWidth(40);
        g.AddColumn("VALOR", "Valor")->setWidth(30);
        g.AddColumn("TOTAL", "Total")->setWidth(30);
        g.AddColumn("DATA", "Data")->setWidth(20);
        g.setDataSet(t.get());
        ui::ScriptedDialogs dialogs;
        TVZDBGrid::PdfPrinter() = nullptr;
        dialogs.files = {QStringList{dir.filePath("v.pdf")}};
        g.ExpPDFRetrato();
        const QString txt = pdfText(dir.filePath("v.pdf"));
        for (const QString& s :
             {grande, medio, QStringLiteral("1,2345"), QStringLiteral("7,5"), QStringLiteral("15/03/2024")})
            EXPECT_TRUE(txt.contains(s)) << s.toStdString() << "\n" << txt.toStdString();
        EXPECT_FALSE(txt.contains("###"));
    }
    // No room beside the name: the amount that stays on the page becomes the fill mark (no digit of
    // it printed); the one that no longer fits goes on to the next page, whole.
    {
        QTemporaryDir dir;
        auto t = tabela();
        TVZDBGrid g;
        // A 680-unit name column leaves almost no room on a portrait page. VALOR stays on page 1
        // with its wide amount shown as ###, while TOTAL moves to page 2.
        g.AddColumn("NOME", "Nome")->setWidth(680);
        g.AddColumn("VALOR", "Valor")->setWidth(30);
        g.AddColumn("TOTAL", "Total")->setWidth(30);
        g.setDataSet(t.get());
        ui::ScriptedDialogs dialogs;
        TVZDBGrid::PdfPrinter() = nullptr;
        dialogs.files = {QStringList{dir.filePath("c.pdf")}};
        g.ExpPDFRetrato();
        const QStringList paginas =
            pdfText(dir.filePath("c.pdf")).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
        ASSERT_EQ(paginas.size(), 2) << paginas.join("\n---\n").toStdString();
        const QString& txt = paginas[0];
        EXPECT_TRUE(txt.contains("###")) << txt.toStdString();
        // No part of the wide amounts appears on the first page.
        for (const QString& s : {QStringLiteral("1234"), QStringLiteral("5678"), QStringLiteral(",45")})
            EXPECT_FALSE(txt.contains(s)) << s.toStdString() << "\n" << txt.toStdString();
        // 1,2345, from decimal(12345, 4), is narrow enough to print in full.
        EXPECT_TRUE(txt.contains("1,2345")); // a small amount still fits
        EXPECT_TRUE(paginas[1].contains("Total"));
        EXPECT_TRUE(paginas[1].contains(medio)) << paginas[1].toStdString();
        EXPECT_TRUE(paginas[1].contains("7,5"));
    }
}

TEST(GridExport, PdfKeepsTheLineBreaksOfAMemo)
{
    QTemporaryDir dir;
    MemTable t;
    t.addFieldDef("ID", FieldType::ftInteger);
    t.addFieldDef("OBS", FieldType::ftMemo);
    t.createDataSet();
    t.appendRecord({Value(1), Value(QStringLiteral("primeira linha\r\nsegunda linha\nterceira"))});
    t.appendRecord({Value(2), Value(QStringLiteral("depois"))});
    TVZDBGrid g;
    g.AddColumn("ID", "Id")->setWidth(40);
    g.AddColumn("OBS", "Obs")->setWidth(300);
    g.setDataSet(&t);
    ui::ScriptedDialogs dialogs;
    TVZDBGrid::PdfPrinter() = nullptr;
    dialogs.files = {QStringList{dir.filePath("m.pdf")}};
    g.ExpPDFRetrato();
    // The text of every page is split into lines to compare which line each value is on.
    const QStringList linhas = pdfText(dir.filePath("m.pdf"), true).split(QLatin1Char('\n'));
    auto linhaDe = [&](const QString& s) {
        for (int i = 0; i < linhas.size(); ++i)
            if (linhas[i].contains(s)) return i;
        return -1;
    };
    const int a = linhaDe("primeira linha"), b = linhaDe("segunda linha"), c = linhaDe("terceira"),
              d = linhaDe("depois");
    ASSERT_GE(a, 0);
    // Each line of the memo prints on the next text line, and the following record starts right
    // after the third line.
    EXPECT_EQ(b, a + 1) << linhas.join('\n').toStdString();
    EXPECT_EQ(c, a + 2);
    EXPECT_EQ(d, a + 3);
    EXPECT_FALSE(linhas[a].contains("segunda"));
}

// A memo of two lines in a column the page has no room for (as the orders' observation beyond a
// portrait page) goes on the next page, its lines beside the rows they belong to.
TEST(GridExport, PdfContinuesAColumnOffThePageOnTheNextPage)
{
    QTemporaryDir dir;
    MemTable t;
    t.addFieldDef("ID", FieldType::ftInteger);
    t.addFieldDef("NOME", FieldType::ftString, 40);
    t.addFieldDef("OBS", FieldType::ftString, 250);
    t.createDataSet();
    t.appendRecord(
        {Value(1), Value(QStringLiteral("primeiro")), Value(QStringLiteral("linha um\r\nlinha dois"))});
    t.appendRecord({Value(2), Value(QStringLiteral("segundo")), Value(QStringLiteral("outra"))});
    t.appendRecord({Value(3), Value(QStringLiteral("terceiro")), Value()});
    TVZDBGrid g;
    g.AddColumn("ID", "Id")->setWidth(40);
    // A 700-unit NOME column pushes OBS off the portrait page, so OBS goes onto a second page.
    g.AddColumn("NOME", "Nome")->setWidth(700);
    g.AddColumn("OBS", "Obs")->setWidth(300);
    g.setDataSet(&t);
    ui::ScriptedDialogs dialogs;
    TVZDBGrid::PdfPrinter() = nullptr;
    dialogs.files = {QStringList{dir.filePath("o.pdf")}};
    g.ExpPDFRetrato();
    const QStringList paginas =
        pdfText(dir.filePath("o.pdf"), true).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    ASSERT_EQ(paginas.size(), 2) << paginas.join("\n---\n").toStdString();
    auto linhaDe = [](const QString& pagina, const QString& s) {
        const QStringList linhas = pagina.split(QLatin1Char('\n'));
        for (int i = 0; i < linhas.size(); ++i)
            if (linhas[i].contains(s)) return i;
        return -1;
    };
    const int a = linhaDe(paginas[0], "primeiro");
    ASSERT_GE(a, 0) << paginas[0].toStdString();
    // OBS has neither its title nor its values on the first page.
    EXPECT_EQ(linhaDe(paginas[0], "Obs"), -1);
    EXPECT_EQ(linhaDe(paginas[0], "linha um"), -1);
    // The second page: the column's title and its lines on the rows of the first page.
    EXPECT_EQ(linhaDe(paginas[1], "Obs"), linhaDe(paginas[0], "Nome")) << paginas[1].toStdString();
    // The memo's two lines sit on the same lines as their record's row on page 1.
    EXPECT_EQ(linhaDe(paginas[1], "linha um"), a) << paginas[1].toStdString();
    EXPECT_EQ(linhaDe(paginas[1], "linha dois"), a + 1);
    EXPECT_EQ(linhaDe(paginas[1], "outra"), linhaDe(paginas[0], "segundo"));
    EXPECT_TRUE(paginas[1].contains(QString::fromUtf8("Pág.: 2")));
}

// Every column of a screen of many columns prints, on portrait and on landscape pages.
TEST(GridExport, PdfPrintsEveryColumnOfAWideGrid)
{
    QTemporaryDir dir;
    MemTable t;
    QStringList titulos;
    // There are 17 columns of width 110 and 120 records, wider and longer than one page in either
    // orientation. Every title and the values of the first and last records must appear somewhere.
    for (int c = 0; c < 17; ++c) {
        t.addFieldDef(QStringLiteral("C%1").arg(c), FieldType::ftString, 20);
        titulos << QStringLiteral("Titulo%1").arg(c, 2, 10, QLatin1Char('0'));
    }
    t.createDataSet();
    for (int r = 0; r < 120; ++r) {
        std::vector<Value> v;
        for (int c = 0; c < 17; ++c) v.push_back(Value(QStringLiteral("v%1x%2").arg(r).arg(c)));
        t.appendRecord(v);
    }
    TVZDBGrid g;
    // Titles are padded to two digits, so "Titulo1" is never found inside "Titulo10".
    for (int c = 0; c < 17; ++c) g.AddColumn(QStringLiteral("C%1").arg(c), titulos[c])->setWidth(110);
    g.setDataSet(&t);
    ui::ScriptedDialogs dialogs;
    TVZDBGrid::PdfPrinter() = nullptr;
    for (auto exp : {&TVZDBGrid::ExpPDFRetrato, &TVZDBGrid::ExpPDFPaisagem}) {
        dialogs.files = {QStringList{dir.filePath("largo.pdf")}};
        (g.*exp)(nullptr);
        const QString txt = pdfText(dir.filePath("largo.pdf"));
        for (const QString& titulo : titulos) EXPECT_TRUE(txt.contains(titulo)) << titulo.toStdString();
        for (int c = 0; c < 17; ++c) {
            EXPECT_TRUE(txt.contains(QStringLiteral("v0x%1").arg(c))) << c;
            EXPECT_TRUE(txt.contains(QStringLiteral("v119x%1").arg(c))) << c;
        }
    }
}

// A masked column (a password) shows "*" in every export and on paper; its value is in no file.
TEST(GridExport, MaskedColumnIsMaskedInEveryExportAndPrint)
{
    const QString senha = QStringLiteral("Sg7qXw");
    Fixture fx;
    // The NOME field is masked, and a password is written into the first record.
    fx.table->fieldByName("NOME")->setMasked(true);
    fx.table->first();
    fx.table->edit();
    fx.table->fieldByName("NOME")->setAsString(senha);
    fx.table->post();
    // The same masked field shown in a second column must be masked there too.
    fx.grid->AddColumn("NOME", "Senha de novo"); // the same field twice
    fx.run(&TVZDBGrid::ExpTXT, "m.txt");
    fx.run(&TVZDBGrid::ExpXML, "m.xml");
    fx.run(&TVZDBGrid::ExpHTML, "m.htm");
    fx.run(&TVZDBGrid::ExpDOC, "m.doc");
    fx.run(&TVZDBGrid::ExpXLS, "m.xlsx");
    fx.run(&TVZDBGrid::ExpPDFRetrato, "m.pdf");
    fx.run(&TVZDBGrid::ExpPDFPaisagem, "p.pdf");
    // Each of the seven exports shows one message.
    EXPECT_EQ(fx.dialogs.messages().size(), 7);
    // The mask has one '*' per character of the value: six for this password.
    const QString mascara(senha.size(), QLatin1Char('*'));
    struct Arquivo {
        const char* nome;
        QString texto;
    } arquivos[] = {
        {"txt", text::fromWin1252(ler(fx.path("m.txt")))},
        {"xml", QString::fromUtf8(ler(fx.path("m.xml")))},
        {"htm", QString::fromUtf8(ler(fx.path("m.htm")))},
        {"doc", text::fromWin1252(ler(fx.path("m.doc")))},
        {"xlsx", unzip(fx.path("m.xlsx"), "xl/worksheets/sheet1.xml") +
                     unzip(fx.path("m.xlsx"), "xl/sharedStrings.xml")},
        {"pdf", pdfText(fx.path("m.pdf"))},
        {"pdf paisagem", pdfText(fx.path("p.pdf"))},
    };
    for (const Arquivo& a : arquivos) {
        EXPECT_FALSE(a.texto.isEmpty()) << a.nome;
        EXPECT_FALSE(a.texto.contains(senha)) << a.nome;
        EXPECT_TRUE(a.texto.contains(mascara)) << a.nome;
        // "1234", from the VALOR of the first record, shows the rest of the row was exported.
        EXPECT_TRUE(a.texto.contains("1234")) << a.nome; // the other values are still there
    }
    // Every PDF file is compressed: its raw bytes hold no clear text either.
    EXPECT_FALSE(ler(fx.path("m.pdf")).contains(senha.toLatin1()));
    // The grid shows the mask too; the edit text stays the value.
    EXPECT_EQ(fx.grid->model()->index(0, 0).data().toString(), mascara);
    fx.table->first();
    // The field's text still gives the real value.
    EXPECT_EQ(fx.table->fieldByName("NOME")->text(), senha);
}

// --- import ------------------------------------------------------------------------------------

namespace {
// The content is written in Windows-1252, and the full path is returned for the scripted dialog.
// EXPECT rather than ASSERT lets a helper that returns a value report a failed open.
QString escreve(const QTemporaryDir& dir, const QString& name, const QString& conteudo)
{
    QFile f(dir.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text::toWin1252(conteudo));
    return f.fileName();
}
} // namespace

TEST(GridImport, GoodFileAppendsLinesMapsNamesAndLineBreaks)
{
    Grid g(fiveCustomers());
    ui::ScriptedDialogs dialogs;
    QTemporaryDir dir;
    // The header names the fields to fill. OUTRO matches no field and is skipped. "Lia;11" has
    // fewer values than the header, and ";;sem campo" sets NOME and ID to empty texts.
    const QString f = escreve(dir, "imp.txt",
                              QString::fromUtf8("NOME;ID;OUTRO;OBS;\r\n"
                                                "Zé;10;x;linha 1*13*linha 2;\r\n"
                                                "Lia;11\r\n"
                                                ";;sem campo\r\n"
                                                "Téo;;;;\r\n"));
    dialogs.files = {QStringList{f}};
    // The import asks whether to empty the table first. No keeps the five records and adds the
    // four lines: 9 records.
    dialogs.buttons = {QMessageBox::No};
    g->ImportarTXT();
    ASSERT_EQ(dialogs.messageRequests().size(), 1);
    EXPECT_EQ(dialogs.messageRequests()[0].title, QString::fromUtf8("Importação de dados"));
    EXPECT_EQ(dialogs.messageRequests()[0].icon, ui::DlgIcon::Question);
    // ";;sem campo" sets NOME and ID to empty texts: an empty name is still a record.
    EXPECT_EQ(g.table->recordCount(), 9);
    const QStringList nomes = column(*g.table, "NOME");
    EXPECT_EQ(nomes.mid(5), QStringList({QString::fromUtf8("Zé"), "Lia", "", QString::fromUtf8("Téo")}));
    // *13* in a value becomes a CR LF pair.
    EXPECT_EQ(column(*g.table, "OBS")[5], "linha 1\r\nlinha 2");
    EXPECT_EQ(column(*g.table, "ID").mid(5, 2), QStringList({"10", "11"}));

    // Yes empties the table first.
    dialogs.clear();
    dialogs.files = {QStringList{f}};
    // Yes empties the table first, so the first imported name is the first record.
    dialogs.buttons = {QMessageBox::Yes};
    g->ImportarTXT();
    EXPECT_EQ(column(*g.table, "NOME").first(), QString::fromUtf8("Zé"));
    EXPECT_FALSE(g.table->controlsDisabled());
}

// A read-only grid neither offers the import nor runs it.
TEST(GridImport, ReadOnlyGridImportsNothing)
{
    Grid g(fiveCustomers());
    g->setReadOnly(true);
    QMenu* m = g->MontaMenu(g->GetColumn("NOME"), QPoint());
    QStringList top;
    for (QAction* a : m->actions())
        if (!a->isSeparator()) top << a->text();
    // A read-only grid's menu ends with Imprimir and Exportar para, without Importar.
    EXPECT_EQ(top.mid(top.indexOf("Imprimir")), QStringList({"Imprimir", "Exportar para"}));
    ui::ScriptedDialogs dialogs;
    QTemporaryDir dir;
    dialogs.files = {QStringList{escreve(dir, "ro.txt", "NOME;\r\nAna;\r\n")}};
    g->ImportarTXT();
    EXPECT_EQ(g.table->recordCount(), 5);
    // The import runs nothing and shows no message, not even the question.
    EXPECT_TRUE(dialogs.messageRequests().isEmpty());
}

TEST(GridImport, LineWithoutAnyKnownValueIsDropped)
{
    Grid g(makeTable({}));
    ui::ScriptedDialogs dialogs;
    QTemporaryDir dir;
    // "Ana;1;" fills NOME; ";" gives NOME an empty value; "Beto" has no trailing ';'.
    dialogs.files = {QStringList{escreve(dir, "a.txt", "NOME;OUTRO;\r\nAna;1;\r\n;\r\nBeto\r\n")}};
    g->ImportarTXT();
    // ";" gives one empty value for NOME: the field is set (to an empty text) and the row stays.
    EXPECT_EQ(column(*g.table, "NOME"), QStringList({"Ana", "", "Beto"}));
    dialogs.clear();
    g.table->emptyDataSet();
    // "x;" fills only OUTRO, which matches no field, and the empty line has no values, so both
    // lines are dropped; ";Caio;" is the one record.
    dialogs.files = {QStringList{escreve(dir, "b.txt", "OUTRO;NOME;\r\nx;\r\n\r\n;Caio;\r\n")}};
    g->ImportarTXT();
    EXPECT_EQ(column(*g.table, "NOME"), QStringList({"Caio"}));
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

TEST(GridImport, MalformedFilesChangeNothingAndSayWhy)
{
    struct Case {
        const char* name;
        QString conteudo;
        QString mensagem; // part of the error text
    } cases[] = {
        {"valores demais", "ID;NOME;\r\n20;Ana;\r\n21;Bia;extra;\r\n",
         "Linha 3 do arquivo: 3 valores, mas a primeira linha tem 2 campos."},
        {"numero invalido", "ID;NOME;\r\n20;Ana;\r\nvinte;Bia;\r\n", "Linha 3 do arquivo, campo ID"},
        {"data invalida", "NOME;VALOR;\r\nAna;12,5x;\r\n", "Linha 2 do arquivo, campo VALOR"},
        {"texto longo demais", "ID;NOME;\r\n20;Ana;\r\n21;" + QString(31, u'x') + ";\r\n",
         QString::fromUtf8("Linha 3 do arquivo, campo NOME: o valor \"") + QString(31, u'x') +
             QString::fromUtf8("\" tem 31 caracteres; o campo aceita no máximo 30.")},
        {"quebra de linha alonga o texto", "NOME;MARCA;\r\nAna;S*13*;\r\n",
         QString::fromUtf8("Linha 2 do arquivo, campo MARCA: o valor \"S*13*\" tem 3 caracteres; o campo "
                           "aceita no máximo 1.")},
        {"numero grande demais", "ID;NOME;VALOR;\r\n20;Ana;1,5;\r\n21;Bia;1e309;\r\n",
         "Linha 3 do arquivo, campo VALOR: o valor \"1e309\" não é válido"},
        {"campo repetido", "NOME;ID;NOME;\r\nAna;20;Bia;\r\n",
         QString::fromUtf8("Linha 1 do arquivo, coluna 3: o campo NOME já foi nomeado na coluna 1.")},
        {"byte nulo", QString::fromUtf8("ID;NOME;\r\n20;An") + QChar(0) + QString::fromUtf8("a;\r\n"),
         QString::fromUtf8("Linha 2 do arquivo, campo NOME: o valor tem um caractere de controle (código 0) "
                           "na posição 3.")},
        {"sem campos", "A;B;\r\n1;2;\r\n", "Nenhum dos campos da primeira linha"},
        {"vazio", "", QString::fromUtf8("está vazio")},
    };
    for (const Case& c : cases) {
        Grid g(fiveCustomers());
        ui::ScriptedDialogs dialogs;
        // Yes would empty the table if the question came, so the five records found unchanged
        // afterwards show that the file is refused before the table is touched.
        dialogs.buttons = {QMessageBox::Yes}; // would empty the table if asked
        QTemporaryDir dir;
        dialogs.files = {QStringList{escreve(dir, "m.txt", c.conteudo)}};
        g->ImportarTXT();
        // These are the five names as the fixture table lists them.
        EXPECT_EQ(column(*g.table, "NOME"), QStringList({"Eva", "Ana", "Caio", "Bia", "Davi"})) << c.name;
        ASSERT_EQ(dialogs.messageRequests().size(), 1) << c.name;
        EXPECT_EQ(dialogs.messageRequests()[0].icon, ui::DlgIcon::Error) << c.name;
        EXPECT_TRUE(dialogs.messages()[0].contains(c.mensagem))
            << c.name << " " << dialogs.messages()[0].toStdString();
        EXPECT_FALSE(g.table->controlsDisabled());
    }
}

// A NUL in a header name would drop that column while the rows import; a file in UTF-16 (or
// UTF-32) would be read as garbage: both refused, saying why, and nothing imported.
TEST(GridImport, HeaderWithANulAndUtf16FilesAreRefusedSayingWhy)
{
    const QString utf16 = QString::fromUtf8("ID;NOME;\r\n20;Zé;\r\n");
    // The text is encoded as UTF-16, low byte first when `le` is set, with the byte-order mark FF
    // FE or FE FF when `marca` is set.
    auto bytes16 = [&](bool le, bool marca) {
        QByteArray b = marca ? (le ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF")) : QByteArray();
        for (const QChar c : utf16) {
            const char lo = char(c.unicode() & 0xFF), hi = char(c.unicode() >> 8);
            b += le ? QByteArray{1, lo} + QByteArray{1, hi} : QByteArray{1, hi} + QByteArray{1, lo};
        }
        return b;
    };
    struct Caso {
        const char* nome;
        QByteArray bytes;
        QString mensagem;
    } casos[] = {
        {"NUL no nome", QByteArray("ID;NO\0ME;VALOR;\r\n20;Ana;1;\r\n", 29),
         QString::fromUtf8(
             "Linha 1 do arquivo, coluna 2 (\"NO\uFFFDME\"): o nome do campo tem um caractere de "
             "controle (código 0) na posição 3.")},
        {"UTF-16 LE com marca", bytes16(true, true),
         QStringLiteral("codificado em UTF-16 LE, que a importação não lê")},
        {"UTF-16 BE com marca", bytes16(false, true),
         QStringLiteral("codificado em UTF-16 BE, que a importação não lê")},
        {"UTF-16 LE sem marca", bytes16(true, false),
         QStringLiteral("codificado em UTF-16 LE, que a importação não lê")},
        {"UTF-32 LE", QByteArray("\xFF\xFE\0\0I\0\0\0D\0\0\0", 12),
         QStringLiteral("codificado em UTF-32 LE")},
    };
    for (const Caso& c : casos) {
        Grid g(fiveCustomers());
        ui::ScriptedDialogs dialogs;
        dialogs.buttons = {QMessageBox::Yes};
        QTemporaryDir dir;
        QFile f(dir.filePath("m.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        dialogs.files = {QStringList{f.fileName()}};
        g->ImportarTXT();
        EXPECT_EQ(column(*g.table, "NOME"), QStringList({"Eva", "Ana", "Caio", "Bia", "Davi"})) << c.nome;
        ASSERT_EQ(dialogs.messageRequests().size(), 1) << c.nome;
        EXPECT_EQ(dialogs.messageRequests()[0].icon, ui::DlgIcon::Error) << c.nome;
        EXPECT_TRUE(dialogs.messages()[0].contains(c.mensagem))
            << c.nome << " " << dialogs.messages()[0].toStdString();
        // The message either says that no record was imported or names the file.
        EXPECT_TRUE(dialogs.messages()[0].contains(QString::fromUtf8("Nenhum registro foi importado")) ||
                    dialogs.messages()[0].contains(f.fileName()))
            << c.nome;
    }
}

// Lines ended by a lone CR (or mixed line ends) are lines like any other.
TEST(GridImport, LinesEndingInALoneCrAreLines)
{
    Grid g(makeTable({}));
    ui::ScriptedDialogs dialogs;
    QTemporaryDir dir;
    dialogs.files = {
        QStringList{escreve(dir, "cr.txt", QString::fromUtf8("NOME;ID;\rZé;10;\rLia;11;\r\nTéo;12\n"))}};
    g->ImportarTXT();
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join('\n').toStdString();
    EXPECT_EQ(column(*g.table, "NOME"),
              QStringList({QString::fromUtf8("Zé"), "Lia", QString::fromUtf8("Téo")}));
    EXPECT_EQ(column(*g.table, "ID"), QStringList({"10", "11", "12"}));
}

// A text exactly as long as its field is taken whole.
TEST(GridImport, TextAsLongAsTheFieldIsImportedWhole)
{
    Grid g(makeTable({}));
    ui::ScriptedDialogs dialogs;
    QTemporaryDir dir;
    // 11 characters of text plus 19 x's make exactly 30, the NOME field's limit.
    const QString nome = QString::fromUtf8("Confecções ") + QString(19, u'x');
    ASSERT_EQ(nome.size(), 30);
    dialogs.files = {QStringList{escreve(dir, "t.txt", "NOME;MARCA;\r\n" + nome + ";S;\r\n")}};
    g->ImportarTXT();
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join('\n').toStdString();
    EXPECT_EQ(column(*g.table, "NOME"), QStringList{nome});
    EXPECT_EQ(column(*g.table, "MARCA"), QStringList{"S"});
}

TEST(GridImport, RecordRefusedHalfWayPutsTheTableBack)
{
    Grid g(fiveCustomers());
    g.table->fieldByName("NOME")->onValidate = [](Field& f) {
        if (f.asString() == "Proibido") throw EDatabaseError(QString::fromUtf8("Nome não permitido"));
    };
    ui::ScriptedDialogs dialogs;
    dialogs.buttons = {QMessageBox::Yes};
    QTemporaryDir dir;
    dialogs.files = {
        QStringList{escreve(dir, "r.txt", "ID;NOME;\r\n20;Ana;\r\n21;Proibido;\r\n22;Caio;\r\n")}};
    g->ImportarTXT();
    // Answering Yes emptied the table, yet the names and amounts are back in their first order.
    EXPECT_EQ(column(*g.table, "NOME"), QStringList({"Eva", "Ana", "Caio", "Bia", "Davi"}));
    EXPECT_EQ(column(*g.table, "VALOR"), QStringList({"50", "10", "30", "20", "40"}));
    const QStringList msgs = dialogs.messages();
    // Two messages: the question about emptying, then the error naming the file line.
    ASSERT_EQ(msgs.size(), 2);
    EXPECT_TRUE(msgs[1].contains(QString::fromUtf8("Linha 3 do arquivo: Nome não permitido")))
        << msgs[1].toStdString();
}

TEST(GridExport, MenuCarriesPrintExportAndImport)
{
    Grid g(fiveCustomers());
    QMenu* m = g->MontaMenu(g->GetColumn("NOME"), QPoint());
    QStringList top;
    QAction* exportar = nullptr;
    QAction* imprimir = nullptr;
    for (QAction* a : m->actions()) {
        if (!a->isSeparator()) top << a->text();
        if (a->text() == "Exportar para") exportar = a;
        if (a->text() == "Imprimir") imprimir = a;
    }
    EXPECT_EQ(top.mid(top.indexOf("Imprimir")), QStringList({"Imprimir", "Exportar para", "Importar"}));
    ASSERT_TRUE(exportar && imprimir);
    QStringList subs;
    for (QAction* a : exportar->menu()->actions()) {
        subs << a->text();
        // Every export item carries TagItemGrade as its data.
        EXPECT_EQ(a->data().toInt(), TVZDBGrid::TagItemGrade);
    }
    // "Texto" is the third item, which is why index 2 is triggered below.
    EXPECT_EQ(subs, QStringList({"Word", "Excel", "Texto", "XML", "HTML"}));
    EXPECT_EQ(imprimir->menu()->actions().size(), 2);

    // Triggering "Texto" runs the export.
    ui::ScriptedDialogs dialogs;
    QTemporaryDir dir;
    dialogs.files = {QStringList{dir.filePath("m")}};
    // The scripted dialog answers "m", so the text export writes m.txt.
    exportar->menu()->actions()[2]->trigger();
    EXPECT_TRUE(QFile::exists(dir.filePath("m.txt")));

    // A second press does not pile the items up; without Exporta they are gone.
    m = g->MontaMenu(g->GetColumn("NOME"), QPoint());
    int n = 0;
    for (QAction* a : m->actions()) n += a->text() == "Imprimir";
    EXPECT_EQ(n, 1);
    // With setExporta(false), the print and export items are gone.
    g->setExporta(false);
    m = g->MontaMenu(g->GetColumn("NOME"), QPoint());
    for (QAction* a : m->actions()) EXPECT_NE(a->text(), "Imprimir");
}

TEST(GridExport, FileUrlAndSplit)
{
    EXPECT_EQ(TVZDBGrid::ToFileUrl("C:\\dados\\a.ods"), "file:///C:/dados/a.ods");
    EXPECT_EQ(TVZDBGrid::ToFileUrl("FILE:///x\\y"), "FILE:///x\\y");
    struct Case {
        QString in;
        QStringList out;
    } cases[] = {{"a;b;", {"a", "b"}}, {"a;;b", {"a", "", "b"}}, {";", {""}}, {"", {}},
                 {"a", {"a"}},         {"a;;", {"a", ""}}};
    for (const Case& c : cases)
        EXPECT_EQ(TVZDBGrid::SplitByDelimiter(c.in, ";"), c.out) << c.in.toStdString();
}

// A text longer than a cell holds is cut at the cell's limit, and the user is told which rows and
// columns were cut.
TEST(GridExport, SpreadsheetSaysWhichCellsWereCutAtTheCellLimit)
{
    QTemporaryDir dir;
    MemTable t;
    t.addFieldDef("ID", FieldType::ftInteger);
    t.addFieldDef("OBS", FieldType::ftMemo);
    t.createDataSet();
    t.appendRecord({Value(1), Value(QStringLiteral("curto"))});
    t.appendRecord({Value(2), Value(QString(40000, QLatin1Char('x')))});
    // A text of exactly 32767 characters is at the limit and is kept whole.
    t.appendRecord({Value(3), Value(QString(32767, QLatin1Char('y')))}); // at the limit: whole
    TVZDBGrid g;
    g.AddColumn("ID", "Id");
    g.AddColumn("OBS", QString::fromUtf8("Observação"));
    g.setDataSet(&t);
    ui::ScriptedDialogs dialogs;
    dialogs.files = {QStringList{dir.filePath("longo.xlsx")}};
    g.ExpXLS();
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages()[0],
              kSucesso +
                  QString::fromUtf8("\r\r1 célula passava de 32.767 caracteres, o máximo que uma célula "
                                    "da planilha guarda, e foi cortada nesse limite:\rlinha 3, coluna "
                                    "\"Observação\""));
    const QString sheet = unzip(dir.filePath("longo.xlsx"), "xl/worksheets/sheet1.xml");
    // The "<" after the x's shows the cell ends at 32767 characters.
    EXPECT_TRUE(sheet.contains(QString(32767, QLatin1Char('x')) + "<"));
    EXPECT_FALSE(sheet.contains(QString(32768, QLatin1Char('x'))));
    EXPECT_TRUE(sheet.contains(QString(32767, QLatin1Char('y')) + "<"));
}

// The sheet is named after the screen's caption, within the format's 31 characters and with the
// characters a sheet name cannot hold replaced.
TEST(GridExport, SpreadsheetIsNamedAfterTheScreensCaption)
{
    struct Caso {
        QString caption;
        QString nome;
    } casos[] = {
        {QStringLiteral("Envio de pedidos para o ERP"), QStringLiteral("Envio de pedidos para o ERP")},
        {QString::fromUtf8("Manutenção dos Representantes e Vendedores"),
         QString::fromUtf8("Manutenção dos Representantes e")},
        {QStringLiteral("Pedidos: [a]/b*c?d\\e"), QStringLiteral("Pedidos_ _a__b_c_d_e")},
        {QString::fromUtf8("'Citação'"), QString::fromUtf8("Citação")},
        {QString(), QStringLiteral("pedidos81.xlsx")}, // no caption: the file's name
    };
    QTemporaryDir dir;
    auto t = tabela();
    for (const Caso& c : casos) {
        QWidget principal;
        principal.setWindowTitle(QStringLiteral("VZ Config - 1.0.0.0"));
        auto* tela = new ui::TForm(&principal);
        tela->setCaption(c.caption);
        auto* g = new TVZDBGrid(tela);
        g->AddColumn("NOME", "Nome");
        g->setDataSet(t.get());
        ui::ScriptedDialogs dialogs;
        dialogs.files = {QStringList{dir.filePath("pedidos81.xlsx")}};
        g->ExpXLS();
        EXPECT_EQ(dialogs.messages(), QStringList{kSucesso}) << c.caption.toStdString();
        const QString wb = unzip(dir.filePath("pedidos81.xlsx"), "xl/workbook.xml");
        // The expected name is HTML-escaped, as it appears inside the workbook's XML.
        EXPECT_TRUE(wb.contains("<sheet name=\"" + c.nome.toHtmlEscaped() + "\""))
            << c.caption.toStdString() << "\n"
            << wb.toStdString();
    }
}

// What the text export writes, the import reads back exactly: separators, the codes of the
// format, line breaks of every kind, characters outside Windows-1252, labels for names.
TEST(GridExport, TextFileSurvivesTheImportExactly)
{
    // The values use the separator, the *n* codes, a lone '*', every kind of line break, blanks, a
    // tab and characters outside Windows-1252, and each must come back exactly.
    const QStringList valores = {
        QStringLiteral("a;b"),
        QStringLiteral(";"),
        QStringLiteral("*13*"),
        QStringLiteral("*10*"),
        QStringLiteral("*013*"),
        QStringLiteral("*59*;"),
        QStringLiteral("*42*"),
        QStringLiteral("**13**"),
        QStringLiteral("*"),
        QStringLiteral("x*y*"),
        QStringLiteral("13*"),
        QStringLiteral("*13"),
        QStringLiteral("linha 1\r\nlinha 2"),
        QStringLiteral("so LF\nfim\n"),
        QStringLiteral("CR\rsozinho\r"),
        QStringLiteral("\r\n\r\n"),
        QStringLiteral("*\r\n*"),
        QStringLiteral("  espaços  "),
        QStringLiteral("tab\taqui"),
        QString::fromUtf8("€ Ação"),
        QString::fromUtf8("✓ fora do Windows-1252"),
        QString::fromUtf8("Ã©"), // Windows-1252 bytes that read as UTF-8
        QString(),
    };
    auto tabela = [] {
        auto t = std::make_unique<MemTable>("CDSTexto");
        t->addFieldDef("ID", FieldType::ftInteger);
        t->addFieldDef("TEXTO", FieldType::ftMemo);
        t->addFieldDef("NOME", FieldType::ftString, 40);
        t->createDataSet();
        // The label holds ';' and *13*, and the header writes labels, so the import must map this
        // encoded label back to NOME.
        t->fieldByName("NOME")->setDisplayLabel(QStringLiteral("Nome; completo*13*"));
        return t;
    };
    auto origem = tabela();
    for (int i = 0; i < valores.size(); ++i)
        origem->appendRecord({Value(i), Value(valores[i]), Value(valores[i].left(40))});
    QTemporaryDir dir;
    TVZDBGrid g1;
    g1.setDataSet(origem.get());
    ui::ScriptedDialogs dialogs;
    dialogs.files = {QStringList{dir.filePath("ida.txt")}};
    g1.ExpTXT();
    ASSERT_EQ(dialogs.messages(), QStringList{kSucesso});

    auto volta = tabela();
    TVZDBGrid g2;
    g2.setDataSet(volta.get());
    dialogs.clear();
    dialogs.files = {QStringList{dir.filePath("ida.txt")}};
    g2.ImportarTXT();
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join('\n').toStdString();
    ASSERT_EQ(volta->recordCount(), valores.size());
    const QStringList textos = column(*volta, "TEXTO"), nomes = column(*volta, "NOME");
    for (int i = 0; i < valores.size(); ++i) {
        EXPECT_EQ(textos[i], valores[i]) << i;
        // The import reads the exported header and values back into identical texts.
        EXPECT_EQ(nomes[i], valores[i].left(40)) << i;
    }
    // Windows-1252 as ever when every character has its byte.
    auto simples = tabela();
    simples->appendRecord({Value(1), Value(QString::fromUtf8("Ação; fim")), Value(QStringLiteral("x"))});
    g1.setDataSet(simples.get());
    dialogs.clear();
    dialogs.files = {QStringList{dir.filePath("simples.txt")}};
    g1.ExpTXT();
    // The ';' in the value and the label is written as *59*, and the label's first '*' as *42*.
    // Neither reads back as a separator or a line break, and ç and ã are single Windows-1252
    // bytes.
    EXPECT_EQ(ler(dir.filePath("simples.txt")),
              QByteArray("ID;TEXTO;Nome*59* completo*42*13*;\r\n1;A\xE7\xE3o*59* fim;x;\r\n"));
}
