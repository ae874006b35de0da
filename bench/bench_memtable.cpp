// Timing of the in-memory dataset on 100,000 rows of 8 fields: loading, filtering by an
// expression, sorting by two fields, locate, and a full scan through the Qt model.
#include "platform/data/MemTable.h"
#include "platform/ui/DataSetModel.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

using namespace vz;
using namespace vz::data;

namespace {

constexpr int kRows = 100000;

// Loads rows through the same hooks a query uses.
class BenchTable : public MemTable {
public:
    void load(const std::vector<std::vector<Value>>& rows)
    {
        fieldDefs().clear();
        auto def = [this](const char* n, FieldType t, int size) {
            FieldDef d;
            d.name = n;
            d.dataType = t;
            d.size = size;
            fieldDefs().push_back(d);
        };
        def("CODIGO", FieldType::ftInteger, 0);
        def("NOME", FieldType::ftString, 40);
        def("CIDADE", FieldType::ftString, 30);
        def("UF", FieldType::ftString, 2);
        def("VALOR", FieldType::ftFloat, 0);
        def("DATA", FieldType::ftDate, 0);
        def("IDSELECIONADO", FieldType::ftString, 1);
        def("QTD", FieldType::ftInteger, 0);
        m_rows = &rows;
        open();
    }

protected:
    void internalOpen() override
    {
        createFieldsFromDefs();
        reserveRows(m_rows->size());
        for (const auto& r : *m_rows) appendLoadedRow(std::vector<Value>(r));
        finishLoading();
    }

private:
    const std::vector<std::vector<Value>>* m_rows = nullptr;
};

std::vector<std::vector<Value>> makeRows()
{
    std::mt19937 rng(42);
    const char* first[] = {"Ana",  "Bruno", "Carla",   "Daniel", "Élida", "Fábio",  "Gisele", "Hugo",
                           "Íris", "João",  "Mariana", "Otávio", "Paula", "Renata", "Sérgio", "Tânia"};
    const char* last[] = {"Silva", "Santos", "Oliveira", "Souza", "Lima", "Pereira", "Costa", "Almeida"};
    const char* cities[] = {"São Paulo", "Curitiba", "Belo Horizonte", "Porto Alegre", "Recife", "Goiânia"};
    const char* ufs[] = {"SP", "PR", "MG", "RS", "PE", "GO"};
    std::vector<std::vector<Value>> rows;
    rows.reserve(kRows);
    for (int i = 0; i < kRows; ++i) {
        const int c = int(rng() % 6);
        const QString name = QString::fromUtf8(first[rng() % 16]) + ' ' + QString::fromUtf8(last[rng() % 8]) +
                             ' ' + QString::number(i);
        rows.push_back({Value(i + 1), Value(name), Value(QString::fromUtf8(cities[c])), Value(ufs[c]),
                        Value(double(rng() % 100000) / 100.0),
                        Value(QDate(2020, 1, 1).addDays(int(rng() % 1500))),
                        Value(rng() % 3 == 0 ? "S" : "N"), Value(int(rng() % 50))});
    }
    return rows;
}

// Best and median of several runs, in milliseconds.
void report(const char* what, int runs, const std::function<void()>& setup, const std::function<void()>& f)
{
    std::vector<double> ms;
    for (int r = 0; r < runs; ++r) {
        if (setup) setup();
        QElapsedTimer t;
        t.start();
        f();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    std::printf("%-58s best %8.2f ms   median %8.2f ms\n", what, ms.front(), ms[ms.size() / 2]);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    std::printf("MemTable benchmark: %d rows x 8 fields\n", kRows);
    const auto rows = makeRows();

    BenchTable t;
    report(
        "load through the query hooks", 5, [&] { t.close(); }, [&] { t.load(rows); });

    report(
        "filter: IDSELECIONADO = 'S' AND UPPER(NOME) LIKE '%ANA%'", 7, [&] { t.setFiltered(false); },
        [&] {
            t.setFilter("IDSELECIONADO = 'S' AND UPPER(NOME) LIKE '%ANA%'");
            t.setFiltered(true);
        });
    std::printf("  (%d rows pass)\n", t.recordCount());
    report(
        "filter: VALOR >= '500,5' AND DATA < '01/01/2022'", 7, [&] { t.setFiltered(false); },
        [&] {
            t.setFilter("VALOR >= '500,5' AND DATA < '01/01/2022'");
            t.setFiltered(true);
        });
    std::printf("  (%d rows pass)\n", t.recordCount());
    t.setFiltered(false);

    report(
        "sort: NOME (unique texts)", 5, [&] { t.setIndexFieldNames(""); },
        [&] { t.setIndexFieldNames("NOME"); });
    report(
        "sort: UF (6 short texts)", 5, [&] { t.setIndexFieldNames(""); },
        [&] { t.setIndexFieldNames("UF"); });
    report(
        "sort: CIDADE (6 long texts)", 5, [&] { t.setIndexFieldNames(""); },
        [&] { t.setIndexFieldNames("CIDADE"); });
    report(
        "sort: UF;NOME (text, text)", 7, [&] { t.setIndexFieldNames(""); },
        [&] { t.setIndexFieldNames("UF;NOME"); });
    report(
        "sort: VALOR:D;CODIGO (float desc, integer)", 7, [&] { t.setIndexFieldNames(""); },
        [&] { t.setIndexFieldNames("VALOR:D;CODIGO"); });
    report(
        "sort: CIDADE;DATA (text, date)", 7, [&] { t.setIndexFieldNames(""); },
        [&] { t.setIndexFieldNames("CIDADE;DATA"); });

    t.setIndexFieldNames("UF;NOME");
    const QString target = rows[kRows - 10][1].toString();
    bool found = false;
    report(
        "locate NOME (case-insensitive), row near the end of the scan", 9, [&] { t.first(); },
        [&] { found = t.locate("NOME", Value(target.toUpper()), loCaseInsensitive); });
    std::printf("  (found: %s)\n", found ? "yes" : "no");
    report(
        "locate CODIGO (integer)", 9, [&] { t.first(); },
        [&] { found = t.locate("CODIGO", Value(kRows - 5)); });
    report(
        "locate IDSELECIONADO;UF;QTD (three keys)", 9, [&] { t.first(); },
        [&] {
            found = t.locate("IDSELECIONADO;UF;QTD", {Value("S"), Value("SP"), Value(49)});
        });

    // Edits keep the order: one post moves a row inside the sorted view.
    report("edit + post of a sort key (row moves in the view)", 9, nullptr, [&] {
        t.setRecNo(kRows / 2);
        t.edit();
        t.fieldByName("NOME")->setAsString(QStringLiteral("Aaa %1").arg(t.recNo()));
        t.post();
    });

    // Model scan: every cell's display text, and the cost per row at the start and at the end.
    vz::ui::DataSetModel model(&t);
    const int cols = model.columnCount();
    long long chars = 0;
    report("model: display text of every cell (100,000 x 8)", 3, nullptr, [&] {
        for (int r = 0; r < model.rowCount(); ++r)
            for (int c = 0; c < cols; ++c) chars += model.data(model.index(r, c)).toString().size();
    });
    auto perRow = [&](int from) {
        QElapsedTimer e;
        e.start();
        for (int r = from; r < from + 1000; ++r)
            for (int c = 0; c < cols; ++c) chars += model.data(model.index(r, c)).toString().size();
        return double(e.nsecsElapsed()) / 1000.0 / 1000.0; // microseconds per row
    };
    perRow(0);
    std::printf(
        "model: microseconds per row: rows 0-999 %.2f, rows 49000-49999 %.2f, rows 99000-99999 %.2f\n",
        perRow(0), perRow(49000), perRow(kRows - 1000));
    std::printf("(%lld characters read)\n", chars);
    return 0;
}
