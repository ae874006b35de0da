#pragma once
// Small helpers for the data grid tests: a memory table of customers, a grid shown off-screen
// over it, and mouse actions on cells and titles.
#include "components/grid/VZDBGrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QTest>

#include <memory>

namespace gridtest {

using namespace vz;
using namespace vz::data;

// ID, NOME, MARCA ("S"/"N"), VALOR, OBS (memo).
inline std::unique_ptr<MemTable> makeTable(const std::vector<std::tuple<int, QString, QString, double>>& rows)
{
    auto t = std::make_unique<MemTable>("CDSClientes");
    t->addFieldDef("ID", FieldType::ftInteger);
    t->addFieldDef("NOME", FieldType::ftString, 30);
    t->addFieldDef("MARCA", FieldType::ftString, 1);
    t->addFieldDef("VALOR", FieldType::ftFloat);
    t->addFieldDef("OBS", FieldType::ftMemo);
    t->createDataSet();
    for (const auto& [id, nome, marca, valor] : rows)
        t->appendRecord(
            {Value(id), Value(nome), marca.isNull() ? Value() : Value(marca), Value(valor), Value("obs")});
    t->first();
    return t;
}

inline std::unique_ptr<MemTable> fiveCustomers()
{
    return makeTable({{1, "Eva", "N", 50.0},
                      {2, "Ana", "S", 10.0},
                      {3, "Caio", "N", 30.0},
                      {4, "Bia", "N", 20.0},
                      {5, "Davi", "S", 40.0}});
}

// Values of a field over every row in natural order (filter and order of `t` ignored).
inline QStringList column(DataSet& t, const QString& field)
{
    MemTable all;
    all.cloneCursor(t, true);
    QStringList out;
    for (all.first(); !all.eof(); all.next()) out << all.fieldByName(field)->asString();
    return out;
}

// Values of a field in the order the dataset shows them.
inline QStringList shown(DataSet& t, const QString& field)
{
    QStringList out;
    const int fi = t.fieldIndex(field);
    for (const Bookmark b : t.viewSnapshot()) out << t.textAt(b, fi, false);
    return out;
}

struct Grid {
    std::unique_ptr<MemTable> table;
    std::unique_ptr<TVZDBGrid> grid;

    explicit Grid(std::unique_ptr<MemTable> t, bool declareColumns = true) : table(std::move(t))
    {
        grid = std::make_unique<TVZDBGrid>();
        grid->resize(520, 260);
        if (declareColumns) {
            grid->AddColumn("ID", "Cód.");
            grid->AddColumn("NOME", "Nome");
            TVZColumn* m = grid->AddColumn("MARCA", "Sel");
            m->setCheckBox(true);
            m->setValueChecked("S");
            m->setValueUnChecked("N");
            grid->AddColumn("VALOR", "Valor");
            grid->AddColumn("OBS", "Obs");
        }
        grid->setDataSet(table.get());
        grid->show();
        QApplication::processEvents();
    }
    TVZDBGrid* operator->() const { return grid.get(); }

    QModelIndex index(int row, const QString& field) const
    {
        return grid->model()->index(row, grid->ModelColumnOf(grid->GetColumn(field)));
    }
    QPoint cellCentre(int row, const QString& field) const
    {
        return grid->visualRect(index(row, field)).center();
    }
    void clickCell(int row, const QString& field, Qt::KeyboardModifiers mods = Qt::NoModifier) const
    {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, mods, cellCentre(row, field));
        QApplication::processEvents();
    }
    QPoint titleCentre(const QString& field) const
    {
        QHeaderView* h = grid->horizontalHeader();
        const int s = grid->ModelColumnOf(grid->GetColumn(field));
        return {h->sectionViewportPosition(s) + h->sectionSize(s) / 2, h->height() / 2};
    }
    void clickTitle(const QString& field, Qt::KeyboardModifiers mods = Qt::NoModifier) const
    {
        QTest::mouseClick(grid->horizontalHeader()->viewport(), Qt::LeftButton, mods, titleCentre(field));
        QApplication::processEvents();
    }
    QImage shot() const { return grid->grab().toImage(); }
    // A point of the cell in the grab (grid coordinates), at its top-left corner clear of the text.
    QPoint cellPixel(int row, const QString& field) const
    {
        const QRect r = grid->visualRect(index(row, field));
        return grid->viewport()->mapTo(grid.get(), QPoint(r.left() + 1, r.top() + 1));
    }
};

} // namespace gridtest
