// Timing of the grid's filter dialog on 100,000 rows shown in a grid: a confirmation of three
// conditions (text, number, date) through the form, the same filter text set directly on the
// data set, and EmptyFilter.
// Baseline: the bare Qt work with the same result — the same 100,000 rows (QString, double, QDate,
// int) kept in a vector, shown in an 800 x 600 QTableView through a table model of the rows that
// pass the same three conditions; filtering and emptying scan the rows and reset the model. Both
// sides end with the pending events processed.
// Each pair runs alternately after a warm-up; prints the median ratio and its spread.
#include "BareTable.h"
#include "BenchCompare.h"
#include "components/grid/FmDBFilterDialog.h"
#include "components/grid/VZDBFilterDialog.h"
#include "components/grid/VZDBGrid.h"
#include "platform/data/MemTable.h"
#include "platform/ui/Dialogs.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTableView>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

using namespace vz;
using namespace vz::data;

namespace {

constexpr int kRows = 100000;
constexpr int kRuns = 9;

// The rows that pass the three conditions — the name holds "ana", and the value is at least 250.5
// or the date before 01/06/2021 — as a table model over the kept rows.
class BareFilter : public QAbstractTableModel {
public:
    vzbench::Rows rows;
    std::vector<int> shown;
    void apply(bool on)
    {
        beginResetModel();
        shown.clear();
        for (int i = 0; i < int(rows.size()); ++i) {
            const auto& r = rows[std::size_t(i)];
            if (!on || (r[0].toString().contains(QLatin1String("ana"), Qt::CaseInsensitive) &&
                        (r[1].toDouble() >= 250.5 || r[2].toDate() < QDate(2021, 6, 1))))
                shown.push_back(i);
        }
        endResetModel();
    }
    int rowCount(const QModelIndex& = {}) const override { return int(shown.size()); }
    int columnCount(const QModelIndex& = {}) const override { return 4; }
    QVariant data(const QModelIndex& i, int role) const override
    {
        if (role != Qt::DisplayRole) return {};
        return rows[std::size_t(shown[std::size_t(i.row())])][std::size_t(i.column())];
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ui::ScriptedDialogs dialogs;

    MemTable ds;
    ds.addFieldDef(QStringLiteral("NOME"), FieldType::ftString, 40);
    ds.addFieldDef(QStringLiteral("VALOR"), FieldType::ftFloat);
    ds.addFieldDef(QStringLiteral("DATA"), FieldType::ftDate);
    ds.addFieldDef(QStringLiteral("QTD"), FieldType::ftInteger);
    ds.createDataSet();
    std::mt19937 rng(7);
    const char* nomes[] = {"Ana", "Bruno", "Carla", "Diego", "Elisa", "Fábio", "Gabriela", "Heitor"};
    ds.disableControls();
    vzbench::Rows rows;
    for (int i = 0; i < kRows; ++i) {
        const QString nome = QString::fromUtf8(nomes[rng() % 8]) + QStringLiteral(" Silva %1").arg(i);
        const double valor = double(rng() % 100000) / 100.0;
        const QDate data = QDate(2020, 1, 1).addDays(int(rng() % 1500));
        const int qtd = int(rng() % 50);
        ds.appendRecord({Value(nome), Value(valor), Value(data), Value(qtd)});
        rows.push_back({nome, valor, data, qtd});
    }
    ds.enableControls();
    ds.first();

    TVZDBGrid grid;
    grid.AddColumn(QStringLiteral("NOME"), QStringLiteral("Nome"));
    grid.AddColumn(QStringLiteral("VALOR"), QStringLiteral("Valor"));
    grid.AddColumn(QStringLiteral("DATA"), QStringLiteral("Data"));
    grid.AddColumn(QStringLiteral("QTD"), QStringLiteral("Quantidade"));
    grid.setDataSet(&ds);
    grid.resize(800, 600);
    grid.show();
    TVZDBFilterDialog* dlg = grid.FilterDialog();

    int visible = 0;
    TVZDBFilterDialog::ModalRunner = [&](TFmDBFilterDialog& f) {
        f.show();
        auto& t = *f.TbColunas();
        while (t.displayRowCount() < 3) f.Image1Click();
        const struct {
            const char* conector;
            int coluna, op;
            const char* valor;
        } conds[] = {{"E", 0, 2, "ana"}, {"E", 1, 6, "250,5"}, {"Ou", 2, 9, "01/06/2021"}};
        for (int i = 0; i < 3; ++i) {
            const auto& p = f.ConditionPanel(i);
            if (i > 0)
                p.CbCondicao->setCurrentIndex(p.CbCondicao->findText(QString::fromLatin1(conds[i].conector)));
            p.CbColuna->setCurrentIndex(conds[i].coluna);
            p.CbOperador->setCurrentIndex(conds[i].op);
            // The value as the edit writes it.
            t.setRecNo(i + 1);
            t.edit();
            t.fieldByName(QStringLiteral("VALOR"))->setAsString(QString::fromLatin1(conds[i].valor));
            t.post();
        }
        f.BitBtn2->click();
        return f.result();
    };

    BareFilter proxy;
    proxy.rows = std::move(rows);
    proxy.apply(false);
    QTableView view;
    view.setModel(&proxy);
    view.resize(800, 600);
    view.show();
    QApplication::processEvents();

    using vzbench::compare;
    using vzbench::Side;
    auto clear = [&] {
        ds.setFiltered(false);
        ds.setFilter(QString());
        QApplication::processEvents();
    };
    auto bareOff = [&] {
        proxy.apply(false);
        QApplication::processEvents();
    };
    auto bareOn = [&] {
        proxy.apply(true);
        QApplication::processEvents();
    };
    QString text;
    compare("confirmation through the form vs bare model filter",
            Side{clear,
                 [&] {
                     if (!dlg->Execute()) std::fprintf(stderr, "refused\n");
                     QApplication::processEvents();
                 }},
            Side{bareOff, bareOn}, kRuns);
    visible = ds.recordCount();
    text = ds.filter();
    compare("same text set on the data set vs bare model filter",
            Side{clear,
                 [&] {
                     ds.setFilter(text);
                     ds.setFiltered(true);
                     QApplication::processEvents();
                 }},
            Side{bareOff, bareOn}, kRuns);
    compare("EmptyFilter vs bare model emptied",
            Side{[&] {
                     ds.setFilter(text);
                     ds.setFiltered(true);
                     QApplication::processEvents();
                 },
                 [&] {
                     dlg->EmptyFilter();
                     QApplication::processEvents();
                 }},
            Side{bareOn, bareOff}, kRuns);
    proxy.apply(true);
    std::printf("filter dialog, %d rows shown in a grid\n", kRows);
    std::printf("  filter: %s\n", qPrintable(text));
    std::printf("  rows passing: %d (bare %d)\n", visible, proxy.rowCount());
    return 0;
}
