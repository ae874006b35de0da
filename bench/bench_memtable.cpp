// Timing of the in-memory dataset on 100,000 rows of 8 fields: loading, filtering by an
// expression, sorting by two fields, locate, and a full scan through the Qt model.
#include "BenchCompare.h"
#include "platform/data/Collation.h"
#include "platform/data/MemTable.h"
#include "platform/ui/DataSetModel.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <string_view>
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

std::vector<std::vector<Value>> makeRows(int count = kRows)
{
    std::mt19937 rng(42);
    const char* first[] = {"Ana",  "Bruno", "Carla",   "Daniel", "Élida", "Fábio",  "Gisele", "Hugo",
                           "Íris", "João",  "Mariana", "Otávio", "Paula", "Renata", "Sérgio", "Tânia"};
    const char* last[] = {"Silva", "Santos", "Oliveira", "Souza", "Lima", "Pereira", "Costa", "Almeida"};
    const char* cities[] = {"São Paulo", "Curitiba", "Belo Horizonte", "Porto Alegre", "Recife", "Goiânia"};
    const char* ufs[] = {"SP", "PR", "MG", "RS", "PE", "GO"};
    std::vector<std::vector<Value>> rows;
    rows.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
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

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    std::printf("MemTable benchmark: %d rows x 8 fields; bare = the same work on a std::vector of rows\n",
                kRows);
    const auto rows = makeRows();
    using vzbench::compare;
    using vzbench::Side;

    BenchTable t;
    std::vector<std::vector<Value>> copy;
    compare("load through the query hooks", Side{[&] { t.close(); }, [&] { t.load(rows); }},
            Side{[&] { copy.clear(); },
                 [&] {
                     copy.reserve(rows.size());
                     for (const auto& r : rows) copy.push_back(std::vector<Value>(r));
                 }},
            5);
    t.close();
    t.load(rows);

    std::vector<const std::vector<Value>*> sel;
    compare("filter: IDSELECIONADO = 'S' AND UPPER(NOME) LIKE '%ANA%'",
            Side{[&] { t.setFiltered(false); },
                 [&] {
                     t.setFilter("IDSELECIONADO = 'S' AND UPPER(NOME) LIKE '%ANA%'");
                     t.setFiltered(true);
                 }},
            Side{[&] { sel.clear(); },
                 [&] {
                     for (const auto& r : rows)
                         if (r[6].stringRef() == QLatin1String("S") &&
                             r[1].stringRef().toUpper().contains(QLatin1String("ANA")))
                             sel.push_back(&r);
                 }});
    std::printf("  (%d rows pass, bare %zu)\n", t.recordCount(), sel.size());
    const QDate limit(2022, 1, 1);
    compare("filter: VALOR >= '500,5' AND DATA < '01/01/2022'",
            Side{[&] { t.setFiltered(false); },
                 [&] {
                     t.setFilter("VALOR >= '500,5' AND DATA < '01/01/2022'");
                     t.setFiltered(true);
                 }},
            Side{[&] { sel.clear(); },
                 [&] {
                     for (const auto& r : rows)
                         if (r[4].toDouble() >= 500.5 && r[5].toDate() < limit) sel.push_back(&r);
                 }});
    std::printf("  (%d rows pass, bare %zu)\n", t.recordCount(), sel.size());
    t.setFiltered(false);

    // Sorting: bare is a stable sort of row pointers on the same order, as any sort of texts is
    // done: each row's collation key built once (timed) into one buffer, compared bytewise; other
    // fields by value.
    std::vector<const std::vector<Value>*> order;
    std::string keyBytes;             // every text key, one after the other
    std::vector<std::size_t> keyEnds; // row-major: the end of each row's key per text field
    auto bareSort = [&](const std::vector<std::vector<Value>>& from, std::vector<std::pair<int, bool>> keys) {
        return Side{
            [&order, &from] {
                order.clear();
                for (const auto& r : from) order.push_back(&r);
            },
            [&order, &keyBytes, &keyEnds, &from, keys] {
                std::vector<int> slot(keys.size(), -1); // key -> its text key's place in a row
                std::size_t texts = 0;
                for (std::size_t k = 0; k < keys.size(); ++k)
                    if (!from.empty() && from[0][std::size_t(keys[k].first)].type() == ValueType::String)
                        slot[k] = int(texts++);
                keyBytes.clear();
                keyEnds.clear();
                keyEnds.reserve(from.size() * texts);
                for (const auto& r : from)
                    for (std::size_t k = 0; k < keys.size(); ++k)
                        if (slot[k] >= 0) {
                            appendCollationKey(r[std::size_t(keys[k].first)].stringRef(), false, keyBytes);
                            keyEnds.push_back(keyBytes.size());
                        }
                const std::vector<Value>* base = from.data();
                auto key = [&](std::size_t row, int s) {
                    const std::size_t i = row * texts + std::size_t(s);
                    const std::size_t start = i ? keyEnds[i - 1] : 0;
                    return std::string_view(keyBytes).substr(start, keyEnds[i] - start);
                };
                std::stable_sort(order.begin(), order.end(), [&](const auto* a, const auto* b) {
                    const std::size_t ia = std::size_t(a - base), ib = std::size_t(b - base);
                    for (std::size_t k = 0; k < keys.size(); ++k) {
                        const auto [f, desc] = keys[k];
                        const int c = slot[k] >= 0
                                          ? key(ia, slot[k]).compare(key(ib, slot[k]))
                                          : Value::compare((*a)[std::size_t(f)], (*b)[std::size_t(f)]);
                        if (c != 0) return desc ? c > 0 : c < 0;
                    }
                    return false;
                });
            }};
    };
    auto sortCase = [&](const char* what, const char* fields, std::vector<std::pair<int, bool>> keys) {
        compare(what, Side{[&] { t.setIndexFieldNames(""); }, [&, fields] { t.setIndexFieldNames(fields); }},
                bareSort(rows, std::move(keys)), 5);
    };
    sortCase("sort: NOME (unique texts)", "NOME", {{1, false}});
    sortCase("sort: UF (6 short texts)", "UF", {{3, false}});
    sortCase("sort: CIDADE (6 long texts)", "CIDADE", {{2, false}});
    sortCase("sort: UF;NOME (text, text)", "UF;NOME", {{3, false}, {1, false}});
    sortCase("sort: VALOR:D;CODIGO (float desc, integer)", "VALOR:D;CODIGO", {{4, true}, {0, false}});
    sortCase("sort: CIDADE;DATA (text, date)", "CIDADE;DATA", {{2, false}, {5, false}});

    // Growth: the text sorts on 100,000, 200,000 and 400,000 rows (n log n: x2.1 and x4.5 of the
    // first); the same rows on both sides.
    if (qEnvironmentVariableIsEmpty("VZ_BENCH_NO_GROWTH")) {
        std::printf("growth of the text sorts with the number of rows (project ms, bare ms, ratio)\n");
        struct Grow {
            const char* what;
            const char* fields;
            std::vector<std::pair<int, bool>> keys;
            double first = 0;
        } grows[] = {{"NOME", "NOME", {{1, false}}},
                     {"UF;NOME", "UF;NOME", {{3, false}, {1, false}}},
                     {"CIDADE;DATA", "CIDADE;DATA", {{2, false}, {5, false}}}};
        for (const int n : {kRows, 2 * kRows, 4 * kRows}) {
            const auto many = n == kRows ? rows : makeRows(n);
            BenchTable big;
            big.load(many);
            for (Grow& g : grows) {
                const auto c =
                    compare(QByteArray("  sort ") + g.what + " on " + QByteArray::number(n) + " rows",
                            Side{[&] { big.setIndexFieldNames(""); },
                                 [&, fields = g.fields] { big.setIndexFieldNames(fields); }},
                            bareSort(many, g.keys), 5);
                if (n == kRows) g.first = c.project;
                if (g.first > 0) std::printf("    x%.2f of the 100,000-row time\n", c.project / g.first);
            }
        }
    }

    // Locate without a matching order: a scan; the row looked for is near the end of the rows.
    t.setIndexFieldNames("");
    const QString target = rows[kRows - 10][1].toString();
    const QString upper = target.toUpper();
    bool found = false;
    const std::vector<Value>* hit = nullptr;
    compare("locate NOME (case-insensitive), 10th row from the end",
            Side{[&] { t.first(); }, [&] { found = t.locate("NOME", Value(upper), loCaseInsensitive); }},
            Side{nullptr, [&] {
                     hit = nullptr;
                     for (const auto& r : rows)
                         if (QString::compare(r[1].stringRef(), upper, Qt::CaseInsensitive) == 0) {
                             hit = &r;
                             break;
                         }
                 }});
    std::printf("  (found: %s, at record %d of %d; bare %s)\n", found ? "yes" : "no", t.recNo(),
                t.recordCount(), hit ? "yes" : "no");
    compare("locate CODIGO (integer, no order), 5th row from the end",
            Side{[&] { t.first(); }, [&] { found = t.locate("CODIGO", Value(kRows - 5)); }},
            Side{nullptr, [&] {
                     hit = nullptr;
                     for (const auto& r : rows)
                         if (r[0].toInt64() == kRows - 5) {
                             hit = &r;
                             break;
                         }
                 }});
    compare("locate IDSELECIONADO;UF;QTD (three keys, no order)",
            Side{[&] { t.first(); },
                 [&] {
                     found = t.locate("IDSELECIONADO;UF;QTD", {Value("S"), Value("SP"), Value(49)});
                 }},
            Side{nullptr, [&] {
                     hit = nullptr;
                     for (const auto& r : rows)
                         if (r[6].stringRef() == QLatin1String("S") &&
                             r[3].stringRef() == QLatin1String("SP") && r[7].toInt64() == 49) {
                             hit = &r;
                             break;
                         }
                 }});

    // Locate on the fields of the current order: a search by halves. Bare: std::lower_bound over
    // the same rows sorted the same way.
    t.setIndexFieldNames("CODIGO");
    std::vector<const std::vector<Value>*> byCode;
    for (const auto& r : rows) byCode.push_back(&r);
    std::stable_sort(byCode.begin(), byCode.end(),
                     [](const auto* a, const auto* b) { return (*a)[0].toInt64() < (*b)[0].toInt64(); });
    for (int missing : {kRows + 7, kRows - 3}) {
        const Value key(missing);
        compare(missing > kRows ? "locate CODIGO ordered by CODIGO, value no row holds"
                                : "locate CODIGO ordered by CODIGO, 3rd row from the end",
                Side{[&] { t.first(); }, [&] { found = t.locate("CODIGO", key); }},
                Side{nullptr,
                     [&] {
                         auto it = std::lower_bound(
                             byCode.begin(), byCode.end(), key,
                             [](const auto* r, const Value& k) { return Value::compare((*r)[0], k) < 0; });
                         hit = (it != byCode.end() && Value::compare((**it)[0], key) == 0) ? *it : nullptr;
                     }},
                15);
        std::printf("  (found: %s; bare %s)\n", found ? "yes" : "no", hit ? "yes" : "no");
    }
    t.setIndexFieldNames("UF;NOME");
    std::vector<const std::vector<Value>*> byUfNome;
    for (const auto& r : rows) byUfNome.push_back(&r);
    auto ufNomeLess = [](const Value& ua, const Value& na, const Value& ub, const Value& nb) {
        const int c = collateCompare(ua.stringRef(), ub.stringRef(), false);
        return c != 0 ? c < 0 : collateCompare(na.stringRef(), nb.stringRef(), false) < 0;
    };
    std::stable_sort(byUfNome.begin(), byUfNome.end(), [&](const auto* a, const auto* b) {
        return ufNomeLess((*a)[3], (*a)[1], (*b)[3], (*b)[1]);
    });
    const Value uf = rows[kRows - 10][3], nome = rows[kRows - 10][1];
    compare("locate UF;NOME ordered by UF;NOME (two texts)",
            Side{[&] { t.first(); },
                 [&] {
                     found = t.locate("UF;NOME", {uf, nome});
                 }},
            Side{nullptr,
                 [&] {
                     auto it = std::partition_point(byUfNome.begin(), byUfNome.end(), [&](const auto* r) {
                         return ufNomeLess((*r)[3], (*r)[1], uf, nome);
                     });
                     hit =
                         (it != byUfNome.end() && (**it)[1].stringRef() == nome.stringRef()) ? *it : nullptr;
                 }},
            15);
    std::printf("  (found: %s; bare %s)\n", found ? "yes" : "no", hit ? "yes" : "no");

    // Edits keep the order: one post moves a row inside the sorted view. Bare: erase and insert
    // the row pointer at its new place in a sorted vector.
    int edits = 0;
    compare("edit + post of a sort key (row moves in the view)",
            Side{nullptr,
                 [&] {
                     t.setRecNo(kRows / 2);
                     t.edit();
                     t.fieldByName("NOME")->setAsString(QStringLiteral("Aaa %1").arg(++edits));
                     t.post();
                 }},
            Side{nullptr, [&] {
                     const auto* r = byUfNome[std::size_t(kRows / 2)];
                     byUfNome.erase(byUfNome.begin() + kRows / 2);
                     auto it = std::partition_point(byUfNome.begin(), byUfNome.end(), [&](const auto* x) {
                         return ufNomeLess((*x)[3], (*x)[1], (*r)[3], (*r)[1]);
                     });
                     byUfNome.insert(it, r);
                 }});

    // Model scan: every cell's display text; bare reads each value's text.
    vz::ui::DataSetModel model(&t);
    const int cols = model.columnCount();
    long long chars = 0;
    compare("model: display text of every cell (100,000 x 8)",
            Side{nullptr,
                 [&] {
                     for (int r = 0; r < model.rowCount(); ++r)
                         for (int c = 0; c < cols; ++c)
                             chars += model.data(model.index(r, c)).toString().size();
                 }},
            Side{nullptr,
                 [&] {
                     for (const auto* r : byUfNome)
                         for (const Value& v : *r) chars += v.toString().size();
                 }},
            3);
    // The same scan over 1,000 rows at the start, the middle and the end: the cost per row stays flat.
    for (const int from : {0, kRows / 2 - 1000, kRows - 1000})
        compare("model: 1,000 rows from row " + QByteArray::number(from),
                Side{nullptr,
                     [&] {
                         for (int r = from; r < from + 1000; ++r)
                             for (int c = 0; c < cols; ++c)
                                 chars += model.data(model.index(r, c)).toString().size();
                     }},
                Side{nullptr,
                     [&] {
                         for (int r = from; r < from + 1000; ++r)
                             for (const Value& v : *byUfNome[std::size_t(r)]) chars += v.toString().size();
                     }},
                9);
    std::printf("(%lld characters read)\n", chars);
    return 0;
}
