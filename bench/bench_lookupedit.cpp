// Lookup edit: time of one search (statement with the word conditions, open, fetch of every
// matching row into the drop-down) on a table of 10,000 clients, on each server set up here.
//   one word      "silva"        (about a tenth of the rows)
//   two words     "maria silva"
//   empty text    every row
// Prints the median of several runs.
#include "components/lookupedit/VZEditGridPesquisa.h"
#include "support/TestDatabases.h"

#include <QApplication>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRows = 10000;

void fill(vz::TVZDatabase& db)
{
    vztest::exec(
        db,
        "CREATE TABLE CLIENTES (CODIGO INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(60), CIDADE VARCHAR(40))");
    static const char* const first[] = {"Maria", "Jose",   "Ana",   "Joao", "Pedro",
                                        "Paula", "Carlos", "Lucia", "Rita", "Marcos"};
    static const char* const last[] = {"Silva", "Santos", "Souza", "Oliveira", "Pereira",
                                       "Lima",  "Costa",  "Gomes", "Ribeiro",  "Alves"};
    vz::TVZQuery q;
    q.setDatabase(&db);
    q.sql().add("INSERT INTO CLIENTES (CODIGO, NOME, CIDADE) VALUES (:C, :N, :CI)");
    for (int i = 0; i < kRows; ++i) {
        q.paramByName("C").setAsInteger(i + 1);
        q.paramByName("N").setAsString(
            QStringLiteral("%1 %2 %3").arg(first[i % 10], last[(i / 10) % 10]).arg(i));
        q.paramByName("CI").setAsString(QStringLiteral("Cidade %1").arg(i % 50));
        q.ExecSQL();
    }
    db.commitRetaining();
}

double medianMillis(int runs, const std::function<void()>& f)
{
    std::vector<double> t;
    for (int r = 0; r < runs; ++r) {
        const auto a = Clock::now();
        f();
        t.push_back(std::chrono::duration<double, std::milli>(Clock::now() - a).count());
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    vztest::forEachServer("bench-lookup", [](const char* title, const vztest::ConnectionParams& p) {
        vz::TVZDatabase db;
        vztest::configure(db, p);
        db.setConnected(true);
        fill(db);

        QWidget form;
        form.resize(600, 400);
        auto* edit = new vz::TVZEditGridPesquisa(&form);
        edit->setGeometry(80, 10, 200, 22);
        edit->SetDatabase(&db);
        edit->SetSQLConsulta({"SELECT CODIGO, NOME, CIDADE FROM CLIENTES"});
        edit->SetSQLCampoPesquisa("NOME");
        edit->SetSQLCampoRetorno("NOME");
        form.show();
        QApplication::setActiveWindow(&form);
        if (!QTest::qWaitForWindowActive(&form)) std::printf("(window not active)\n");

        std::printf("%s, %d rows\n", title, kRows);
        for (const char* typed : {"silva", "maria silva", ""}) {
            edit->setText(QString::fromLatin1(typed));
            int rows = 0;
            const double ms = medianMillis(7, [&] {
                edit->OpenDropDown();
                rows = edit->Query()->recordCount();
            });
            std::printf("  search \"%s\" (%d rows): %8.2f ms\n", typed, rows, ms);
        }
        delete edit;
        db.setConnected(false);
    });
    return 0;
}
