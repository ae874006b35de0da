// Data grid over a large memory table (off-screen): showing it, scrolling to the last row, title-click
// sorts (ascending, descending, a second key with Ctrl), a check-all over every row, the colour scale.
//   bench_grid [rows (default 100000)] [repeats (default 3)] [picture of the grid at the end (.png)]
#include "components/grid/VZDBGrid.h"
#include "platform/data/MemTable.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QScrollBar>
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

double ms(const std::function<void()>& f)
{
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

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

void titleClick(TVZDBGrid& g, const QString& field, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QHeaderView* h = g.horizontalHeader();
    const int s = g.ModelColumnOf(g.GetColumn(field));
    g.scrollTo(g.model()->index(std::max(0, g.currentIndex().row()), s));
    QTest::mouseClick(h->viewport(), Qt::LeftButton, mods,
                      QPoint(h->sectionViewportPosition(s) + h->sectionSize(s) / 2, h->height() / 2));
    QApplication::processEvents();
}

void paint(TVZDBGrid& g)
{
    g.viewport()->repaint();
    QApplication::processEvents();
}

struct Row {
    const char* what;
    std::vector<double> times;
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    std::printf("Data grid, %d rows x 8 columns, off-screen 1000x600, best/median of %d\n", rows, repeats);

    std::vector<Row> out = {{"fill the memory table", {}},
                            {"show (set data set, first paint)", {}},
                            {"scroll to the end (Ctrl+End)", {}},
                            {"scroll back to the top (last -> first)", {}},
                            {"title click: sort NOME ascending", {}},
                            {"title click: NOME descending", {}},
                            {"Ctrl+title click: + VALOR key", {}},
                            {"title click: sort ID (integer)", {}},
                            {"check-all on every row", {}},
                            {"colour scale on VALOR, first paint", {}},
                            {"paint with the scale, scrolled", {}}};
    for (int rep = 0; rep < repeats; ++rep) {
        std::unique_ptr<MemTable> t;
        out[0].times.push_back(ms([&] { t = makeTable(rows); }));
        TVZDBGrid g;
        g.resize(1000, 600);
        g.setOrdenacao(true);
        g.setZebrado(true);
        g.setZeb_Cor1(vz::text::clWhite);
        g.setZeb_Cor2(vz::text::clCream);
        for (const QString& f : {"ID", "NOME", "CIDADE", "UF", "MARCA", "VALOR", "QTDE", "DATA"})
            g.AddColumn(f, f);
        vz::TVZColumn* marca = g.GetColumn("MARCA");
        marca->setCheckBox(true);
        marca->setValueChecked("S");
        marca->setValueUnChecked("N");
        out[1].times.push_back(ms([&] {
            g.setDataSet(t.get());
            g.show();
            paint(g);
        }));
        g.setFocus();
        out[2].times.push_back(ms([&] {
            QTest::keyClick(&g, Qt::Key_End, Qt::ControlModifier);
            paint(g);
        }));
        if (t->recNo() != rows) std::printf("  (Ctrl+End left the cursor at %d)\n", t->recNo());
        out[3].times.push_back(ms([&] {
            t->first();
            paint(g);
        }));
        out[4].times.push_back(ms([&] {
            titleClick(g, "NOME");
            paint(g);
        }));
        out[5].times.push_back(ms([&] {
            titleClick(g, "NOME");
            paint(g);
        }));
        out[6].times.push_back(ms([&] {
            titleClick(g, "VALOR", Qt::ControlModifier);
            paint(g);
        }));
        out[7].times.push_back(ms([&] {
            titleClick(g, "ID");
            paint(g);
        }));
        out[8].times.push_back(ms([&] {
            titleClick(g, "MARCA");
            paint(g);
        }));
        g.setColumnIndex(g.GetColumn("VALOR")->Index());
        out[9].times.push_back(ms([&] {
            g.EscalaCor();
            paint(g);
        }));
        out[10].times.push_back(ms([&] {
            g.verticalScrollBar()->setValue(g.verticalScrollBar()->maximum() / 2);
            paint(g);
        }));
        if (argc > 3 && rep == repeats - 1) {
            titleClick(g, "UF");
            titleClick(g, "NOME", Qt::ControlModifier);
            g.grab().save(QString::fromLocal8Bit(argv[3]));
        }
    }
    for (Row& r : out) {
        std::sort(r.times.begin(), r.times.end());
        std::printf("  %-40s best %9.1f ms   median %9.1f ms\n", r.what, r.times.front(),
                    r.times[r.times.size() / 2]);
    }
    return 0;
}
