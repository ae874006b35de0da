// Grid exports of a large memory table (off-screen): text, XML, HTML, Word (RTF), .xlsx, PDF
// (portrait) and the text import of the file the text export wrote. Text, XML, HTML and RTF run
// side by side with the same file written bare from the table's values (Qt's own formatting,
// iconv for Windows-1252; the files are compared byte for byte), alternating after a warm-up;
// the PDF and the import have no bare counterpart and print the median of the rounds. Then the .xlsx export of 5,000 x 6 against bare libxlsxwriter writing
// the same typed cells (same formats, widths and options) from ready C values: both sides run
// alternately after a warm-up; prints the medians and the ratio's median and spread.
//   bench_gridexport [rows (default 100000)] [xlsx rows (default 5000)] [rounds (default 9)]
#include "BenchCompare.h"

#include "components/grid/VZDBGrid.h"
#include "platform/data/MemTable.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QXmlStreamWriter>

#include <iconv.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using vz::TVZDBGrid;
using vz::Value;
using vz::data::FieldType;
using vz::data::MemTable;

namespace {

// Wall time of one call, in milliseconds, from the timer's nanosecond count.
double ms(const std::function<void()>& f)
{
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

// 8 columns: integer, two texts with accents, float, currency, date, date-time, a short code.
std::unique_ptr<MemTable> makeTable(int rows, bool precoTexto = false)
{
    auto t = std::make_unique<MemTable>("CDSExporta");
    t->addFieldDef("ID", FieldType::ftInteger);
    t->addFieldDef("NOME", FieldType::ftString, 40);
    t->addFieldDef("CIDADE", FieldType::ftString, 30);
    t->addFieldDef("VALOR", FieldType::ftFloat);
    // With precoTexto the price becomes a 20-character text field. The import target uses this,
    // because the export writes the price as formatted text.
    t->addFieldDef("PRECO", precoTexto ? FieldType::ftString : FieldType::ftCurrency, 20);
    t->addFieldDef("EMISSAO", FieldType::ftDate);
    t->addFieldDef("ALTERADO", FieldType::ftDateTime);
    t->addFieldDef("UF", FieldType::ftString, 2);
    t->createDataSet();
    const QDate d0(2020, 1, 1);
    const QStringList cidades{QString::fromUtf8("São Paulo"), QString::fromUtf8("Florianópolis"), "Curitiba",
                              QString::fromUtf8("Maringá")};
    for (int i = 0; i < rows; ++i)
        t->appendRecord({Value(i + 1), Value(QString::fromUtf8("Cliente Ação %1").arg(i)),
                         Value(cidades[i % 4]), i % 10 == 0 ? Value() : Value(i * 1.123456),
                         Value(i % 1000 + 0.5), Value(QDateTime(d0.addDays(i % 1500), QTime(0, 0))),
                         Value(QDateTime(d0.addDays(i % 700), QTime(i % 24, i % 60))), Value("SP")});
    t->first();
    return t;
}

// 6 columns: integer, text with accents, float (some Null), currency, date, date-time.
std::unique_ptr<MemTable> makeTable6(int rows)
{
    auto t = std::make_unique<MemTable>("CDSPlanilha");
    t->addFieldDef("ID", FieldType::ftInteger);
    t->addFieldDef("NOME", FieldType::ftString, 40);
    t->addFieldDef("VALOR", FieldType::ftFloat);
    t->addFieldDef("PRECO", FieldType::ftCurrency);
    t->addFieldDef("EMISSAO", FieldType::ftDate);
    t->addFieldDef("ALTERADO", FieldType::ftDateTime);
    t->createDataSet();
    const QDate d0(2020, 1, 1);
    for (int i = 0; i < rows; ++i)
        t->appendRecord({Value(i + 1), Value(QString::fromUtf8("Cliente Ação %1").arg(i)),
                         i % 10 == 0 ? Value() : Value(std::round(i * 1.123456 * 1e5) / 1e5),
                         Value(i % 1000 + 0.5), Value(QDateTime(d0.addDays(i % 1500), QTime(0, 0))),
                         Value(QDateTime(d0.addDays(i % 700), QTime(i % 24, i % 60)))});
    t->first();
    return t;
}

// The same cells as plain C values, for the bare libxlsxwriter side.
struct Linha {
    // Held as a double because worksheet_write_number takes a double.
    double id;
    std::string nome;
    std::optional<double> valor;
    double preco;
    lxw_datetime emissao, alterado;
};

// Walks the whole table once with the cursor, then returns it to the first record so the grid
// export starts from the same place.
std::vector<Linha> linhasBare(MemTable& t)
{
    std::vector<Linha> out;
    // Converts a QDateTime into libxlsxwriter's field-by-field date-time. Seconds become a double,
    // with no fractional part.
    auto dt = [](const QDateTime& d) {
        return lxw_datetime{d.date().year(), d.date().month(),  d.date().day(),
                            d.time().hour(), d.time().minute(), double(d.time().second())};
    };
    for (t.first(); !t.eof(); t.next())
        out.push_back(
            {double(t.fieldByName("ID")->asInteger()), t.fieldByName("NOME")->asString().toStdString(),
             t.fieldByName("VALOR")->isNull() ? std::nullopt
                                              : std::optional<double>(t.fieldByName("VALOR")->asFloat()),
             t.fieldByName("PRECO")->asFloat(), dt(t.fieldByName("EMISSAO")->asDateTime()),
             dt(t.fieldByName("ALTERADO")->asDateTime())});
    t.first();
    return out;
}

void bare(const std::vector<Linha>& linhas, const QString& arquivo)
{
    const QByteArray caminho = arquivo.toUtf8();
    lxw_workbook_options o{};
    // Constant-memory mode writes each row out as it is finished, so cells must be written row by
    // row in ascending order, as the loop below does.
    o.constant_memory = LXW_TRUE;
    lxw_workbook* wb = workbook_new_opt(caminho.constData(), &o);
    lxw_worksheet* ws =
        workbook_add_worksheet(wb, QFileInfo(arquivo).fileName().left(31).toUtf8().constData());
    lxw_format* data = workbook_add_format(wb);
    lxw_format* texto = workbook_add_format(wb);
    lxw_format* titulo = workbook_add_format(wb);
    format_set_num_format(data, "dd/mm/yyyy");
    format_set_num_format(texto, "@");
    format_set_bold(titulo);
    const char* titulos[] = {"ID", "NOME", "VALOR", "PRECO", "EMISSAO", "ALTERADO"};
    // Row 0 holds the bold titles, and data starts at row 1.
    for (lxw_col_t c = 0; c < 6; ++c) worksheet_write_string(ws, 0, c, titulos[c], titulo);
    lxw_row_t r = 0;
    for (const Linha& l : linhas) {
        ++r;
        // The date-times are copied to locals because worksheet_write_datetime takes a non-const
        // pointer.
        lxw_datetime emissao = l.emissao, alterado = l.alterado;
        worksheet_write_number(ws, r, 0, l.id, nullptr);
        worksheet_write_string(ws, r, 1, l.nome.c_str(), texto);
        // A Null VALOR writes nothing, leaving the cell empty rather than zero.
        if (l.valor) worksheet_write_number(ws, r, 2, *l.valor, nullptr);
        worksheet_write_number(ws, r, 3, l.preco, nullptr);
        // Both date columns use the dd/mm/yyyy format, so ALTERADO's time is stored but not shown.
        worksheet_write_datetime(ws, r, 4, &emissao, data);
        worksheet_write_datetime(ws, r, 5, &alterado, data);
    }
    const double larguras[] = {8, 22, 12, 8, 12, 12};
    for (lxw_col_t c = 0; c < 6; ++c) worksheet_set_column(ws, c, c, larguras[c], nullptr);
    if (workbook_close(wb) != LXW_NO_ERROR) std::fprintf(stderr, "bare: workbook_close failed\n");
}

// The 8-column table's values as plain C++ values, for the bare text, HTML, XML and RTF exports.
struct Linha8 {
    int id;
    QString nome, cidade;
    std::optional<double> valor;
    double preco;
    QDate emissao;
    QDateTime alterado;
    QString uf;
};

// Reads the eight-column table into plain values once. The timed bare exports then never touch the
// table, and the cursor is returned to the first record.
std::vector<Linha8> linhas8(MemTable& t)
{
    std::vector<Linha8> out;
    for (t.first(); !t.eof(); t.next())
        out.push_back({t.fieldByName("ID")->asInteger(), t.fieldByName("NOME")->asString(),
                       t.fieldByName("CIDADE")->asString(),
                       t.fieldByName("VALOR")->isNull()
                           ? std::nullopt
                           : std::optional<double>(t.fieldByName("VALOR")->asFloat()),
                       t.fieldByName("PRECO")->asFloat(), t.fieldByName("EMISSAO")->asDateTime().date(),
                       t.fieldByName("ALTERADO")->asDateTime(), t.fieldByName("UF")->asString()});
    t.first();
    return out;
}

// The cells' texts as the grid shows them, with Qt's own formatting: numbers with 15 significant
// digits and a decimal comma, currency as "R$ 1.234,50", dates dd/MM/yyyy, a time only when set.
struct Textos {
    QLocale br{QLocale::Portuguese, QLocale::Brazil};
    QString operator()(const Linha8& l, int c) const
    {
        switch (c) {
        case 0: return QString::number(l.id);
        case 1: return l.nome;
        case 2: return l.cidade;
        // 'g' with 15 digits drops trailing zeros, and the dot becomes a comma, for example
        // 1.123456 becomes "1,123456". Null gives an empty text.
        case 3: return l.valor ? QString::number(*l.valor, 'g', 15).replace(u'.', u',') : QString();
        // The price always has two decimals in the Brazilian locale, for example 0.5 becomes "R$
        // 0,50".
        case 4: return QStringLiteral("R$ ") + br.toString(l.preco, 'f', 2);
        case 5: return l.emissao.toString(QStringLiteral("dd/MM/yyyy"));
        case 6:
            return l.alterado.time() == QTime(0, 0)
                       ? l.alterado.toString(QStringLiteral("dd/MM/yyyy"))
                       : l.alterado.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
        default: return l.uf;
        }
    }
};

// Column titles in column order. They serve as the header row and as the XML element names.
const char* const kNomes8[] = {"ID", "NOME", "CIDADE", "VALOR", "PRECO", "EMISSAO", "ALTERADO", "UF"};

QByteArray win1252(const QString& s)
{
    // The converter is opened once and reused across calls. The call with null buffers resets its
    // conversion state before each string.
    static const iconv_t cd = iconv_open("WINDOWS-1252", "UTF-16LE");
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // A single-byte target needs at most one byte per UTF-16 unit, so two bytes per unit plus
    // slack always holds the result. The unused tail is cut off afterwards.
    QByteArray out(s.size() * 2 + 16, Qt::Uninitialized);
    char* in = const_cast<char*>(reinterpret_cast<const char*>(s.utf16()));
    std::size_t inLeft = std::size_t(s.size()) * 2, outLeft = std::size_t(out.size());
    char* o = out.data();
    iconv(cd, &in, &inLeft, &o, &outLeft);
    out.truncate(out.size() - qsizetype(outLeft));
    return out;
}

// QSaveFile writes to a temporary file and replaces the target only on commit, so a failed write
// leaves no partial file. Failures are only reported; the benchmark carries on.
void gravaNua(const QString& arquivo, const QByteArray& bytes)
{
    QSaveFile f(arquivo);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        std::fprintf(stderr, "bare: cannot write %s\n", qPrintable(arquivo));
}

void txtNu(const std::vector<Linha8>& linhas, const QString& arquivo)
{
    const Textos texto;
    auto valor = [](QString s) {
        // CRLF is replaced before the lone CR and LF, so a CRLF pair becomes one *13* marker, not
        // two.
        s.replace(QLatin1String("\r\n"), QLatin1String("*13*"));
        s.replace(QLatin1Char('\r'), QLatin1String("*13*"));
        s.replace(QLatin1Char('\n'), QLatin1String("*13*"));
        return s;
    };
    QString t;
    // Every field, the last included, is followed by ';'. Each line, header included, ends in
    // CRLF.
    for (const char* n : kNomes8) t += valor(QLatin1String(n)) + QLatin1Char(';');
    t += QLatin1String("\r\n");
    for (const Linha8& l : linhas) {
        for (int c = 0; c < 8; ++c) t += valor(texto(l, c)) + QLatin1Char(';');
        t += QLatin1String("\r\n");
    }
    gravaNua(arquivo, win1252(t));
}

void htmlNu(const std::vector<Linha8>& linhas, const QString& arquivo)
{
    const Textos texto;
    QString t = QStringLiteral("<html>\r\n<head><meta http-equiv=\"Content-Type\" content=\"text/html; "
                               "charset=utf-8\" /></head>\r\n<body>\r\n<table border=\"1\">\r\n<tr>");
    for (const char* n : kNomes8)
        t += QStringLiteral("<th>") + QString::fromLatin1(n).toHtmlEscaped() + QStringLiteral("</th>");
    t += QStringLiteral("</tr>\r\n");
    for (const Linha8& l : linhas) {
        t += QStringLiteral("<tr>");
        for (int c = 0; c < 8; ++c) {
            // ID, VALOR and PRECO (columns 0, 3 and 4) are right-aligned; the other columns use a
            // plain cell.
            t += c == 0 || c == 3 || c == 4 ? QStringLiteral("<td align=\"right\">") : QStringLiteral("<td>");
            // Escaping comes before the line-break replacement so the inserted <br/> tags are not
            // escaped themselves.
            t += texto(l, c)
                     .toHtmlEscaped()
                     .replace(QLatin1String("\r\n"), QLatin1String("<br/>"))
                     .replace(QLatin1Char('\n'), QLatin1String("<br/>"));
            t += QStringLiteral("</td>");
        }
        t += QStringLiteral("</tr>\r\n");
    }
    t += QStringLiteral("</table>\r\n</body>\r\n</html>\r\n");
    gravaNua(arquivo, t.toUtf8());
}

void xmlNu(const std::vector<Linha8>& linhas, const QString& arquivo)
{
    const Textos texto;
    // Text without the control characters XML 1.0 cannot carry.
    auto limpo = [](QString s) {
        for (QChar& ch : s) {
            const char16_t u = ch.unicode();
            // Any C0 control except tab, LF and CR, and the two noncharacters U+FFFE and U+FFFF,
            // become U+FFFD. The rest of the text is written unchanged.
            if ((u < 0x20 && u != '\t' && u != '\n' && u != '\r') || u == 0xFFFE || u == 0xFFFF)
                ch = QChar::ReplacementCharacter;
        }
        return s;
    };
    QByteArray bytes;
    // Writing into a QByteArray gives UTF-8 output. There is no header row: each table row becomes
    // a row element with one child per column.
    QXmlStreamWriter w(&bytes);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("DataSet"));
    for (const Linha8& l : linhas) {
        w.writeStartElement(QStringLiteral("row"));
        for (int c = 0; c < 8; ++c) {
            w.writeStartElement(QLatin1String(kNomes8[c]));
            w.writeCharacters(limpo(texto(l, c)));
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    gravaNua(arquivo, bytes);
}

// RTF: ASCII as is, other characters of Windows-1252 as \'hh escapes.
QByteArray rtfNu(const QString& s)
{
    QByteArray out;
    out.reserve(s.size() + 8);
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t u = s.at(i).unicode();
        // Backslash and braces are RTF syntax, so they get a backslash prefix.
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u == '\r') {
            // The CR of a CRLF pair is skipped, so the pair yields one \line from the LF.
            if (i + 1 < s.size() && s.at(i + 1) == QLatin1Char('\n')) continue;
            out += "\\line ";
        } else if (u == '\n') {
            out += "\\line ";
        } else if (u == '\t') {
            out += "\\tab ";
        } else if (u < 0x80) {
            out += char(u);
        } else if (u >= 0xA0 && u <= 0xFF) {
            // From U+00A0 to U+00FF, Windows-1252 and Latin-1 share the code, so the escape is the
            // code itself, for example U+00E3 gives \'e3.
            out += QByteArray("\\'") + QByteArray(1, char(u)).toHex();
        } else {
            const QByteArray b = win1252(s.mid(i, 1));
            if (b.size() == 1 && uchar(b[0]) >= 0x80 && uchar(b[0]) < 0xA0)
                out += QByteArray("\\'") + b.toHex();
            else out += "\\u" + QByteArray::number(qint16(u)) + '?';
        }
    }
    return out;
}

void rtfLinhaNua(QByteArray& out, const QStringList& celulas, bool negrito)
{
    const int n = int(celulas.size());
    // Splits 10200 twips evenly across the cells. With 8 cells each is 1275 twips wide, and the
    // right edges \cellx run 1275, 2550, up to 10200.
    const int largura = 10200 / (n > 0 ? n : 1);
    out += "\\trowd\\trgaph60\\trleft0";
    for (int i = 0; i < n; ++i)
        out += "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10\\clbrdrr\\brdrs\\"
               "brdrw10\\cellx" +
               QByteArray::number(largura * (i + 1));
    out += "\n";
    for (const QString& c : celulas) {
        out += "\\pard\\intbl";
        // Bold is switched on and off inside each cell, so it never leaks into the next cell or
        // row.
        out += negrito ? "\\b " : " ";
        out += rtfNu(c);
        out += negrito ? "\\b0\\cell\n" : "\\cell\n";
    }
    out += "\\row\n";
}

void docNu(const std::vector<Linha8>& linhas, const QString& arquivo)
{
    const Textos texto;
    // Declares code page 1252 to match rtfNu's \'hh escapes. Page size and margins are given in
    // twips, and \fs18 sets a 9-point font in half-points.
    QByteArray doc = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\n"
                     "\\paperw11906\\paperh16838\\margl850\\margr850\\margt850\\margb850\\f0\\fs18\n";
    QStringList linha;
    for (const char* n : kNomes8) linha << QLatin1String(n);
    rtfLinhaNua(doc, linha, true);
    for (const Linha8& l : linhas) {
        linha.clear();
        for (int c = 0; c < 8; ++c) linha << texto(l, c);
        rtfLinhaNua(doc, linha, false);
    }
    // A closing paragraph ends the table before the document's outer brace.
    doc += "\\pard\\par\n}\n";
    gravaNua(arquivo, doc);
}

// The grid's .xlsx export against bare libxlsxwriter, alternately after a warm-up of each.
void razaoXlsx(int rows, int rodadas, const QTemporaryDir& dir)
{
    // The xlsx comparison uses its own six-column table, sized by its own row argument. The bare
    // rows are extracted untimed beforehand.
    auto table = makeTable6(rows);
    const std::vector<Linha> linhas = linhasBare(*table);
    TVZDBGrid grid;
    grid.resize(1000, 400);
    grid.setDataSet(table.get());
    grid.show();
    QApplication::processEvents();
    vz::ui::ScriptedDialogs dialogs;
    const QString nosso = dir.filePath("grade.xlsx");
    const QString puro = dir.filePath("bare.xlsx");
    std::printf("\n");
    vzbench::compare(QStringLiteral("xlsx %1 x 6: grid export / bare libxlsxwriter").arg(rows).toUtf8(),
                     vzbench::Side{[&] {
                                       // Setup resets the scripted dialogs and loads the grid's
                                       // target path before each timed ExpXLS call.
                                       dialogs.clear();
                                       dialogs.files = {QStringList{nosso}};
                                   },
                                   [&] { grid.ExpXLS(); }},
                     vzbench::Side{nullptr, [&] { bare(linhas, puro); }}, rodadas);
    // Prints the first dialog message of the last grid export next to both file sizes in
    // megabytes.
    std::printf("  %s; files %.2f MB and %.2f MB\n", dialogs.messages().value(0).toUtf8().constData(),
                double(QFileInfo(nosso).size()) / 1e6, double(QFileInfo(puro).size()) / 1e6);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
    QTemporaryDir dir;
    auto table = makeTable(rows);
    std::printf("rows %d x 8 columns\n", rows);
    const int rodadasArq = argc > 3 ? std::max(1, std::atoi(argv[3])) : 9;

    TVZDBGrid grid;
    grid.resize(1000, 400);
    grid.setDataSet(table.get());
    grid.show();
    QApplication::processEvents();
    // The PDF printer hook is cleared before any export runs.
    TVZDBGrid::PdfPrinter() = nullptr;
    vz::ui::ScriptedDialogs dialogs;

    // Each format against the same file written bare from the table's values (the PDF has no bare
    // counterpart here: it is timed alone, median of the rounds).
    const std::vector<Linha8> nuas = linhas8(*table);
    struct Exp {
        const char* nome;
        // Pointer to the grid's export member. Each one is called with a null QObject argument.
        void (TVZDBGrid::*f)(QObject*);
        const char* arquivo;
        // Writer of the bare counterpart; it is null for the xlsx and pdf formats.
        void (*nua)(const std::vector<Linha8>&, const QString&);
    } exps[] = {{"text", &TVZDBGrid::ExpTXT, "b.txt", txtNu},
                {"xml", &TVZDBGrid::ExpXML, "b.xml", xmlNu},
                {"html", &TVZDBGrid::ExpHTML, "b.htm", htmlNu},
                {"word (rtf)", &TVZDBGrid::ExpDOC, "b.doc", docNu},
                {"xlsx", &TVZDBGrid::ExpXLS, "b.xlsx", nullptr},
                {"pdf", &TVZDBGrid::ExpPDFRetrato, "b.pdf", nullptr}};
    for (const Exp& e : exps) {
        const QString nosso = dir.filePath(e.arquivo);
        const QString puro = dir.filePath(QStringLiteral("bare-") + e.arquivo);
        auto exporta = [&] {
            dialogs.clear();
            dialogs.files = {QStringList{nosso}};
            (grid.*e.f)(nullptr);
        };
        if (e.nua) {
            // One untimed run of each side first, so both files exist for the byte-for-byte check.
            // A mismatch is shown in the label of the timing line.
            exporta();
            e.nua(nuas, puro);
            QFile a(nosso), b(puro);
            a.open(QIODevice::ReadOnly);
            b.open(QIODevice::ReadOnly);
            const bool iguais = a.readAll() == b.readAll();
            vzbench::compare(QByteArray(e.nome) + " / bare, same file" + (iguais ? "" : " (FILES DIFFER)"),
                             vzbench::Side{nullptr, exporta},
                             vzbench::Side{nullptr, [&] { e.nua(nuas, puro); }}, rodadasArq);
        } else if (QByteArray(e.nome) == "xlsx") {
            continue; // below, against bare libxlsxwriter on its own table
        } else {
            std::vector<double> t;
            // Formats with no bare counterpart are timed alone, once per round, and reported as
            // the median.
            for (int r = 0; r < rodadasArq; ++r) t.push_back(ms(exporta));
            std::printf("%-12s %9.0f ms  (median of %d; no bare counterpart)\n", e.nome, vzbench::median(t),
                        rodadasArq);
        }
        // The grid side's first dialog message is printed next to its file size.
        const QString msg = dialogs.messages().value(0);
        std::printf("  %-10s %8.1f MB  %s\n", e.nome, double(QFileInfo(nosso).size()) / 1e6,
                    msg.toUtf8().constData());
    }

    // Import of the text file into an empty table of the same fields (the price, written as
    // "R$ 0,50", read into a text field).
    auto alvo = makeTable(0, true);
    TVZDBGrid g2;
    g2.setDataSet(alvo.get());
    dialogs.clear();
    dialogs.files = {QStringList{dir.filePath("b.txt")}};
    std::vector<double> ti;
    for (int r = 0; r < rodadasArq; ++r) {
        // Emptied before every round, so each import starts from zero records and the count
        // printed below is that of the last round alone.
        alvo->emptyDataSet();
        dialogs.clear();
        dialogs.files = {QStringList{dir.filePath("b.txt")}};
        ti.push_back(ms([&] { g2.ImportarTXT(); }));
    }
    std::printf("%-12s %9.0f ms  %d records %s (median of %d; no bare counterpart)\n", "import txt",
                vzbench::median(ti), alvo->recordCount(), dialogs.messages().value(0).toUtf8().constData(),
                rodadasArq);

    // The xlsx row count comes from the second argument (default 5000). Rounds use the same
    // default and clamp as the file exports.
    razaoXlsx(argc > 2 ? std::atoi(argv[2]) : 5000, argc > 3 ? std::max(1, std::atoi(argv[3])) : 9, dir);
    return 0;
}
