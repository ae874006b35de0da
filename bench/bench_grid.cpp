// Data grid over a large memory table (off-screen): showing it, scrolling to the last row, title-click
// sorts (ascending, descending, a second key with Ctrl), a check-all over every row, the colour scale.
// Baseline: the bare Qt work with the same result — the same rows in a vector, a QTableView of
// the same size over a table model (alternate row colours, the mark column as a check state, the
// colour scale as a background from the column's minimum and maximum), sorts as a stable sort of a
// row-index vector by the clicked column (and the second key), the check-all as every mark set and
// one dataChanged. Every step ends with the view repainted and the events processed.
//   bench_grid [rows (default 100000)] [rounds (default 9)]
// Each pair runs alternately after a warm-up (set up untimed to the same state); prints the
// median ratio and its spread.
#include "BenchCompare.h"
#include "components/grid/VZDBGrid.h"
#include "platform/data/MemTable.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

using vz::TVZDBGrid;
using vz::Value;
using vz::data::FieldType;
using vz::data::MemTable;

namespace {

// One generated row for the bare side; its fields follow the memory table's eight columns in the
// same order.
struct BareRow {
    int id;
    QString nome, cidade, uf, marca;
    double valor;
    int qtde;
    QDate data;
};

// Builds the bare rows with the same seed and the same sequence of rnd() calls as makeTable, so
// both sides hold identical values. The calls run in field order: nome, cidade, uf, marca, valor,
// qtde, data. IDs run from 1 to rows.
std::vector<BareRow> makeRows(int rows)
{
    std::vector<BareRow> out;
    out.reserve(std::size_t(rows));
    const char* ufs[] = {"SP", "RJ", "MG", "PR", "SC", "RS", "BA", "GO"};
    std::uint32_t seed = 12345;
    // A linear congruential step on an unsigned 32-bit seed. Overflow wraps modulo 2^32, so the
    // sequence is deterministic on every run.
    auto rnd = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int i = 0; i < rows; ++i) {
        BareRow r;
        r.id = i + 1;
        r.nome = QStringLiteral("Cliente %1").arg(rnd() % 1000000);
        r.cidade = QStringLiteral("Cidade %1").arg(rnd() % 5000);
        r.uf = QString::fromLatin1(ufs[rnd() % 8]);
        r.marca = rnd() % 2 ? QStringLiteral("S") : QStringLiteral("N");
        // Hundredths from 0.00 to 9999.99, for example 123456 % 1000000 / 100 = 1234.56.
        r.valor = double(rnd() % 1000000) / 100.0;
        r.qtde = int(rnd() % 500);
        r.data = QDate(2020, 1, 1).addDays(int(rnd() % 1500));
        out.push_back(std::move(r));
    }
    return out;
}

// The bare grid's model: rows in an index order, zebra colours, the mark as a check box, the scale.
class BareModel : public QAbstractTableModel {
public:
    // Rows stay in insertion order. Sorting only permutes order, which maps a view row to an index
    // into rows.
    std::vector<BareRow> rows;
    std::vector<int> order;
    bool scale = false;
    // Minimum and maximum of valor, used by the colour scale. They are recomputed only when
    // setScale(true) runs.
    double lo = 0, hi = 0;

    // Takes the rows by value and resets order to the identity, so any earlier sort is dropped.
    // The reset brackets both vectors changing together.
    void setRows(std::vector<BareRow> r)
    {
        beginResetModel();
        rows = std::move(r);
        order.resize(rows.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = int(i);
        endResetModel();
    }
    static QVariant cell(const BareRow& r, int c)
    {
        switch (c) {
        case 0: return r.id;
        case 1: return r.nome;
        case 2: return r.cidade;
        case 3: return r.uf;
        case 4: return r.marca;
        case 5: return r.valor;
        case 6: return r.qtde;
        default: return r.data;
        }
    }
    // Three-way comparison (-1, 0 or 1) on one column. Only columns 0, 1, 4 and 5 compare. Every
    // other column yields 0, and the stable sort then leaves the current order unchanged.
    static int cmp(const BareRow& a, const BareRow& b, int c)
    {
        switch (c) {
        case 0: return a.id < b.id ? -1 : a.id > b.id;
        case 1: return a.nome.compare(b.nome, Qt::CaseInsensitive);
        case 5: return a.valor < b.valor ? -1 : a.valor > b.valor;
        case 4: return a.marca.compare(b.marca);
        default: return 0;
        }
    }
    // Sorts the index vector, not the rows, between the layout signals so the view re-reads the
    // mapping without a model reset. Descending negates only the primary key. The second key
    // always breaks ties ascending: two rows with equal nome sort by valor low to high even when
    // desc is true.
    void sortBy(int c, bool desc, int second = -1)
    {
        emit layoutAboutToBeChanged();
        std::stable_sort(order.begin(), order.end(), [&](int x, int y) {
            const BareRow &a = rows[std::size_t(x)], &b = rows[std::size_t(y)];
            int r = cmp(a, b, c);
            if (desc) r = -r;
            if (r == 0 && second >= 0) r = cmp(a, b, second);
            return r < 0;
        });
        emit layoutChanged();
    }
    // Rewrites every mark and announces one dataChanged over column 4 only. The changed range
    // covers every row, so the view repaints that whole column.
    void checkAll(bool on)
    {
        for (BareRow& r : rows) r.marca = on ? QStringLiteral("S") : QStringLiteral("N");
        emit dataChanged(index(0, 4), index(rowCount() - 1, 4));
    }
    // Scans all rows for the valor range when the scale is turned on. Turning it off keeps the old
    // lo/hi. Either way the whole table is announced as changed so the backgrounds are re-read.
    void setScale(bool on)
    {
        scale = on;
        if (on && !rows.empty()) {
            lo = hi = rows.front().valor;
            for (const BareRow& r : rows) {
                lo = std::min(lo, r.valor);
                hi = std::max(hi, r.valor);
            }
        }
        emit dataChanged(index(0, 0), index(rowCount() - 1, 7));
    }
    int rowCount(const QModelIndex& = {}) const override { return int(rows.size()); }
    int columnCount(const QModelIndex& = {}) const override { return 8; }
    QVariant data(const QModelIndex& i, int role) const override
    {
        // The view row goes through order first, so every role reads the sorted row.
        const BareRow& r = rows[std::size_t(order[std::size_t(i.row())])];
        // Column 4 has no display text; it shows only as a check state.
        if (role == Qt::DisplayRole && i.column() != 4) return cell(r, i.column());
        if (role == Qt::CheckStateRole && i.column() == 4)
            return r.marca == QLatin1String("S") ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::BackgroundRole) {
            // The hi > lo test avoids dividing by zero when every valor is equal; those cells then
            // fall back to the zebra colours.
            if (scale && i.column() == 5 && hi > lo) {
                // t runs from 0 at the minimum to 1 at the maximum. The minimum gives (255,0,0),
                // the maximum (0,255,0) and the midpoint int(127.5) = (127,127,0).
                const double t = (r.valor - lo) / (hi - lo);
                return QColor(int(255 * (1 - t)), int(255 * t), 0);
            }
            // The stripe follows the view row, not the data row, so it stays alternating after a
            // sort.
            return i.row() % 2 ? QColor(0xF0, 0xFB, 0xFF) : QColor(Qt::white);
        }
        return {};
    }
};

// Same schema, seed and call order as makeRows. The braced record list evaluates its elements left
// to right, so the rnd() calls land on the same fields as in makeRows. Controls are disabled only
// while the rows are appended, and the cursor is left on the first record.
std::unique_ptr<MemTable> makeTable(int rows)
{
    auto t = std::make_unique<MemTable>("CDSGrade");
    t->addFieldDef("ID", FieldType::ftInteger);
    t->addFieldDef("NOME", FieldType::ftString, 40);
    t->addFieldDef("CIDADE", FieldType::ftString, 30);
    t->addFieldDef("UF", FieldType::ftString, 2);
    t->addFieldDef("MARCA", FieldType::ftString, 1);
    t->addFieldDef("VALOR", FieldType::ftFloat);
    t->addFieldDef("QTDE", FieldType::ftInteger);
    t->addFieldDef("DATA", FieldType::ftDate);
    t->createDataSet();
    t->disableControls();
    const char* ufs[] = {"SP", "RJ", "MG", "PR", "SC", "RS", "BA", "GO"};
    std::uint32_t seed = 12345;
    auto rnd = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int i = 0; i < rows; ++i) {
        t->appendRecord({Value(i + 1), Value(QStringLiteral("Cliente %1").arg(rnd() % 1000000)),
                         Value(QStringLiteral("Cidade %1").arg(rnd() % 5000)), Value(ufs[rnd() % 8]),
                         Value(rnd() % 2 ? "S" : "N"), Value(double(rnd() % 1000000) / 100.0),
                         Value(int(rnd() % 500)), Value(QDate(2020, 1, 1).addDays(int(rnd() % 1500)))});
    }
    t->enableControls();
    t->first();
    return t;
}

// Clicks the middle of a column's header section as a user would, with optional modifiers such as
// Ctrl for the second key.
void titleClick(TVZDBGrid& g, const QString& field, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QHeaderView* h = g.horizontalHeader();
    const int s = g.ModelColumnOf(g.GetColumn(field));
    // Scrolls the column into view first. A section outside the viewport has no clickable
    // position, and the click would land elsewhere. The row is clamped to 0 when there is no
    // current index.
    g.scrollTo(g.model()->index(std::max(0, g.currentIndex().row()), s));
    QTest::mouseClick(h->viewport(), Qt::LeftButton, mods,
                      QPoint(h->sectionViewportPosition(s) + h->sectionSize(s) / 2, h->height() / 2));
    // Delivers the click and whatever it queues before returning, so the sort is done inside the
    // timed step.
    QApplication::processEvents();
}

// Forces a synchronous repaint and then drains the event queue, so each timed step ends with the
// work on screen.
void paint(QAbstractItemView& g)
{
    g.viewport()->repaint();
    QApplication::processEvents();
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // atoi gives 0 for a non-numeric argument, which means an empty table. Rounds are clamped to
    // at least 1.
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 9;
    std::printf("Data grid, %d rows x 8 columns, off-screen 1000x600\n", rows);
    using vzbench::compare;
    using vzbench::Side;

    std::unique_ptr<MemTable> t;
    std::vector<BareRow> bareRows;
    // Each Side pairs an untimed setup, here discarding the previous table, with the timed build.
    compare("fill the memory table", Side{[&] { t.reset(); }, [&] { t = makeTable(rows); }},
            Side{[&] { bareRows.clear(); }, [&] { bareRows = makeRows(rows); }}, rounds);

    std::unique_ptr<TVZDBGrid> g;
    auto newGrid = [&] {
        g = std::make_unique<TVZDBGrid>();
        g->resize(1000, 600);
        g->setOrdenacao(true);
        g->setZebrado(true);
        g->setZeb_Cor1(vz::text::clWhite);
        g->setZeb_Cor2(vz::text::clCream);
        for (const char* f : {"ID", "NOME", "CIDADE", "UF", "MARCA", "VALOR", "QTDE", "DATA"})
            g->AddColumn(f, f);
        vz::TVZColumn* marca = g->GetColumn("MARCA");
        marca->setCheckBox(true);
        marca->setValueChecked("S");
        marca->setValueUnChecked("N");
    };
    std::unique_ptr<QTableView> v;
    BareModel model;
    // Loads the model once from the rows the fill step left, taking a copy.
    model.setRows(bareRows);
    auto newView = [&] {
        v = std::make_unique<QTableView>();
        v->resize(1000, 600);
        // Fixed 18-pixel rows for the bare view.
        v->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        v->verticalHeader()->setDefaultSectionSize(18);
    };
    compare("show (set data set, first paint)",
            Side{[&] {
                     g.reset();
                     newGrid();
                 },
                 [&] {
                     g->setDataSet(t.get());
                     g->show();
                     paint(*g);
                 }},
            Side{[&] {
                     v.reset();
                     newView();
                 },
                 [&] {
                     v->setModel(&model);
                     v->show();
                     paint(*v);
                 }},
            rounds);
    // Focus is given so the Ctrl+End key clicks below reach the widgets.
    g->setFocus();
    v->setFocus();
    compare("scroll to the end (Ctrl+End)",
            Side{[&] {
                     // Setup returns the cursor to the first record, so every timed Ctrl+End
                     // travels the full table.
                     t->first();
                     paint(*g);
                 },
                 [&] {
                     QTest::keyClick(g.get(), Qt::Key_End, Qt::ControlModifier);
                     paint(*g);
                 }},
            Side{[&] {
                     v->setCurrentIndex(model.index(0, 0));
                     paint(*v);
                 },
                 [&] {
                     QTest::keyClick(v.get(), Qt::Key_End, Qt::ControlModifier);
                     paint(*v);
                 }},
            rounds);
    // Reports when Ctrl+End did not leave the cursor on the last record; recNo is compared with
    // the row count.
    if (t->recNo() != rows) std::printf("  (Ctrl+End left the cursor at %d)\n", t->recNo());
    compare("scroll back to the top (last -> first)",
            Side{[&] {
                     t->last();
                     paint(*g);
                 },
                 [&] {
                     t->first();
                     paint(*g);
                 }},
            Side{[&] {
                     v->setCurrentIndex(model.index(rows - 1, 0));
                     paint(*v);
                 },
                 [&] {
                     v->setCurrentIndex(model.index(0, 0));
                     paint(*v);
                 }},
            rounds);

    // Sorts: each side set up on its ID order first.
    auto sortSide = [&](std::function<void()> setup, std::function<void()> run) {
        // setup and run are captured by value because the returned Side outlives this call. Each
        // setup first restores the ID order, so every round sorts from the same start.
        return Side{[&, setup] {
                        titleClick(*g, "ID");
                        if (setup) setup();
                    },
                    [&, run] {
                        run();
                        paint(*g);
                    }};
    };
    auto bareSortSide = [&](std::function<void()> setup, std::function<void()> run) {
        return Side{[&, setup] {
                        model.sortBy(0, false);
                        if (setup) setup();
                    },
                    [&, run] {
                        run();
                        paint(*v);
                    }};
    };
    compare("title click: sort NOME ascending", sortSide(nullptr, [&] { titleClick(*g, "NOME"); }),
            bareSortSide(nullptr, [&] { model.sortBy(1, false); }), rounds);
    compare("title click: NOME descending",
            sortSide([&] { titleClick(*g, "NOME"); }, [&] { titleClick(*g, "NOME"); }),
            bareSortSide([&] { model.sortBy(1, false); }, [&] { model.sortBy(1, true); }), rounds);
    compare("Ctrl+title click: + VALOR key",
            sortSide([&] { titleClick(*g, "NOME"); }, [&] { titleClick(*g, "VALOR", Qt::ControlModifier); }),
            bareSortSide([&] { model.sortBy(1, false); }, [&] { model.sortBy(1, false, 5); }), rounds);
    compare("title click: sort ID (integer)",
            Side{[&] { titleClick(*g, "NOME"); },
                 [&] {
                     titleClick(*g, "ID");
                     paint(*g);
                 }},
            Side{[&] { model.sortBy(1, false); },
                 [&] {
                     model.sortBy(0, false);
                     paint(*v);
                 }},
            rounds);
    // Flips on every round so each timed call changes every mark, instead of rewriting marks that
    // are already set.
    bool on = false;
    compare("check-all on every row",
            Side{nullptr,
                 [&] {
                     titleClick(*g, "MARCA");
                     paint(*g);
                 }},
            Side{nullptr,
                 [&] {
                     model.checkAll(on = !on);
                     paint(*v);
                 }},
            rounds);
    // Makes VALOR the current column before the colour scale is applied.
    g->setColumnIndex(g->GetColumn("VALOR")->Index());
    bool scaled = false;
    compare("colour scale on VALOR, first paint",
            Side{[&] {
                     // After the first timed round, setup calls EscalaCor once more before the
                     // next round, mirroring the bare side's setScale(false).
                     if (scaled) g->EscalaCor();
                     paint(*g);
                 },
                 [&] {
                     g->EscalaCor();
                     scaled = true;
                     paint(*g);
                 }},
            Side{[&] {
                     model.setScale(false);
                     paint(*v);
                 },
                 [&] {
                     model.setScale(true);
                     paint(*v);
                 }},
            rounds);
    compare("paint with the scale, scrolled",
            Side{[&] {
                     g->verticalScrollBar()->setValue(0);
                     paint(*g);
                 },
                 [&] {
                     // Half of the scroll range lands mid-table, so rows far from the top are
                     // painted with the scale.
                     g->verticalScrollBar()->setValue(g->verticalScrollBar()->maximum() / 2);
                     paint(*g);
                 }},
            Side{[&] {
                     v->verticalScrollBar()->setValue(0);
                     paint(*v);
                 },
                 [&] {
                     v->verticalScrollBar()->setValue(v->verticalScrollBar()->maximum() / 2);
                     paint(*v);
                 }},
            rounds);
    return 0;
}
