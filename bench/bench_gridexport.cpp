// Grid exports of a large memory table (off-screen): text, XML, HTML, Word (RTF), .xlsx, PDF
// (portrait) and the text import of the file the text export wrote. Prints milliseconds and
// file sizes per format.
//   bench_gridexport [rows (default 100000)]
#include "components/grid/VZDBGrid.h"
#include "platform/data/MemTable.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <functional>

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
    return 0;
}
