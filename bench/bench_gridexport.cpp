// Grid exports of a large memory table (off-screen): text, XML, HTML, Word (RTF), .xlsx, PDF
// (portrait) and the text import of the file the text export wrote. Prints milliseconds and
// file sizes per format. Then the .xlsx export of 5,000 x 6 against bare libxlsxwriter writing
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
#include <QTemporaryDir>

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
    double id;
    std::string nome;
    std::optional<double> valor;
    double preco;
    lxw_datetime emissao, alterado;
};

std::vector<Linha> linhasBare(MemTable& t)
{
    std::vector<Linha> out;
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
    for (lxw_col_t c = 0; c < 6; ++c) worksheet_write_string(ws, 0, c, titulos[c], titulo);
    lxw_row_t r = 0;
    for (const Linha& l : linhas) {
        ++r;
        lxw_datetime emissao = l.emissao, alterado = l.alterado;
        worksheet_write_number(ws, r, 0, l.id, nullptr);
        worksheet_write_string(ws, r, 1, l.nome.c_str(), texto);
        if (l.valor) worksheet_write_number(ws, r, 2, *l.valor, nullptr);
        worksheet_write_number(ws, r, 3, l.preco, nullptr);
        worksheet_write_datetime(ws, r, 4, &emissao, data);
        worksheet_write_datetime(ws, r, 5, &alterado, data);
    }
    const double larguras[] = {8, 22, 12, 8, 12, 12};
    for (lxw_col_t c = 0; c < 6; ++c) worksheet_set_column(ws, c, c, larguras[c], nullptr);
    if (workbook_close(wb) != LXW_NO_ERROR) std::fprintf(stderr, "bare: workbook_close failed\n");
}

// The grid's .xlsx export against bare libxlsxwriter, alternately after a warm-up of each.
void razaoXlsx(int rows, int rodadas, const QTemporaryDir& dir)
{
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
                                       dialogs.clear();
                                       dialogs.files = {QStringList{nosso}};
                                   },
                                   [&] { grid.ExpXLS(); }},
                     vzbench::Side{nullptr, [&] { bare(linhas, puro); }}, rodadas);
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
    QElapsedTimer build;
    build.start();
    auto table = makeTable(rows);
    std::printf("rows %d x 8 columns (table built in %.0f ms)\n", rows, double(build.elapsed()));

    TVZDBGrid grid;
    grid.resize(1000, 400);
    grid.setDataSet(table.get());
    grid.show();
    QApplication::processEvents();
    TVZDBGrid::PdfPrinter() = nullptr;
    vz::ui::ScriptedDialogs dialogs;

    struct Exp {
        const char* nome;
        void (TVZDBGrid::*f)(QObject*);
        const char* arquivo;
    } exps[] = {{"text", &TVZDBGrid::ExpTXT, "b.txt"},  {"xml", &TVZDBGrid::ExpXML, "b.xml"},
                {"html", &TVZDBGrid::ExpHTML, "b.htm"}, {"word (rtf)", &TVZDBGrid::ExpDOC, "b.doc"},
                {"xlsx", &TVZDBGrid::ExpXLS, "b.xlsx"}, {"pdf", &TVZDBGrid::ExpPDFRetrato, "b.pdf"}};
    for (const Exp& e : exps) {
        dialogs.clear();
        dialogs.files = {QStringList{dir.filePath(e.arquivo)}};
        const double t = ms([&] { (grid.*e.f)(nullptr); });
        const QString msg = dialogs.messages().value(0);
        std::printf("%-12s %9.0f ms  %8.1f MB  %s\n", e.nome, t,
                    double(QFileInfo(dir.filePath(e.arquivo)).size()) / 1e6, msg.toUtf8().constData());
    }

    // Import of the text file into an empty table of the same fields (the price, written as
    // "R$ 0,50", read into a text field).
    auto alvo = makeTable(0, true);
    TVZDBGrid g2;
    g2.setDataSet(alvo.get());
    dialogs.clear();
    dialogs.files = {QStringList{dir.filePath("b.txt")}};
    const double t = ms([&] { g2.ImportarTXT(); });
    std::printf("%-12s %9.0f ms  %d records %s\n", "import txt", t, alvo->recordCount(),
                dialogs.messages().value(0).toUtf8().constData());

    razaoXlsx(argc > 2 ? std::atoi(argv[2]) : 5000, argc > 3 ? std::max(1, std::atoi(argv[3])) : 9, dir);
    return 0;
}
