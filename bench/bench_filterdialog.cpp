// Timing of the grid's filter dialog on 100,000 rows shown in a grid: a confirmation of three
// conditions (text, number, date) through the form, the same filter text set directly on the
// data set for comparison, and EmptyFilter.
#include "components/grid/FmDBFilterDialog.h"
#include "components/grid/VZDBFilterDialog.h"
#include "components/grid/VZDBGrid.h"
#include "platform/data/MemTable.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

using namespace vz;
using namespace vz::data;

namespace {

constexpr int kRows = 100000;
constexpr int kRuns = 5;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double timeMs(const std::function<void()>& f)
{
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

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
    for (int i = 0; i < kRows; ++i) {
        const QString nome = QString::fromUtf8(nomes[rng() % 8]) + QStringLiteral(" Silva %1").arg(i);
        ds.appendRecord({Value(nome), Value(double(rng() % 100000) / 100.0),
                         Value(QDate(2020, 1, 1).addDays(int(rng() % 1500))), Value(int(rng() % 50))});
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

    std::vector<double> confirm, direct, empty;
    QString text;
    for (int r = 0; r < kRuns; ++r) {
        confirm.push_back(timeMs([&] {
            if (!dlg->Execute()) std::fprintf(stderr, "confirmation refused\n");
        }));
        visible = ds.recordCount();
        text = ds.filter();
        empty.push_back(timeMs([&] { dlg->EmptyFilter(); }));
        direct.push_back(timeMs([&] {
            ds.setFilter(text);
            ds.setFiltered(true);
        }));
        ds.setFiltered(false);
        ds.setFilter(QString());
    }
    std::printf("filter dialog, %d rows shown in a grid, median of %d runs\n", kRows, kRuns);
    std::printf("  filter: %s\n", qPrintable(text));
    std::printf("  rows passing: %d\n", visible);
    std::printf("  confirmation through the form: %8.2f ms\n", median(confirm));
    std::printf("  same text set on the data set:  %8.2f ms\n", median(direct));
    std::printf("  EmptyFilter:                    %8.2f ms\n", median(empty));
    return 0;
}
