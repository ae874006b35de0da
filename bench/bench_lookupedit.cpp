// Lookup edit: time of one search (statement with the word conditions, open, fetch of every
// matching row into the drop-down) on a table of 10,000 clients, on each server set up here.
//   one word      "silva"        (about a tenth of the rows)
//   two words     "maria silva"
//   empty text    every row
// Baseline: the same statement text and bound patterns through the bare client library (Firebird
// OO API / libpq), the rows kept and shown in a bare QTableView over a table model of the
// drop-down's size.
// Each pair runs alternately after a warm-up; prints the median ratio and its spread.
#include "BareTable.h"
#include "BenchCompare.h"
#include "components/lookupedit/VZEditGridPesquisa.h"
#include "platform/sql/ServerTraits.h"
#include "support/TestDatabases.h"

#include <QApplication>
#include <QHeaderView>
#include <QTableView>
#include <QTest>

#include <cstdio>
#include <vector>

namespace {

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

// The statement the edit builds for `typed`: three patterns per word, bound (typed by a cast of
// their own where the server needs it, as the query component writes them).
QByteArray bareStatement(const QString& typed, std::vector<QByteArray>& params, bool castPatterns)
{
    QByteArray sql = "SELECT CODIGO, NOME, CIDADE FROM CLIENTES";
    const QByteArray p = castPatterns ? "CAST(? AS VARCHAR(8191))" : "?";
    const QByteArray cond = " (UPPER(NOME) LIKE UPPER(" + p + "))";
    const QStringList words = typed.isEmpty() ? QStringList{QString()} : typed.split(QLatin1Char(' '));
    for (int k = 0; k < words.size(); ++k) {
        sql += k == 0 ? " WHERE (" : " AND (";
        sql += cond + " OR" + cond + " OR" + cond + " )";
        const QByteArray w = words[k].toLatin1();
        params.push_back("%" + w);
        params.push_back(w + "%");
        params.push_back("%" + w + "%");
    }
    return sql + " ORDER BY NOME";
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

        vzbench::BareDb bare(p);
        QTableView view(&form);
        vzbench::RowsModel model(3);
        view.setModel(&model);
        view.setGeometry(80, 32, 200, 150);
        view.show();
        std::printf("%s, %d rows\n", title, kRows);
        for (const char* typed : {"silva", "maria silva", ""}) {
            edit->setText(QString::fromLatin1(typed));
            int rows = 0, bareRows = 0;
            vzbench::compare(QByteArray("  search \"") + typed + "\"",
                             vzbench::Side{nullptr,
                                           [&] {
                                               edit->OpenDropDown();
                                               rows = edit->Query()->recordCount();
                                           }},
                             vzbench::Side{nullptr, [&] {
                                               std::vector<QByteArray> params;
                                               const QByteArray sql = bareStatement(
                                                   QString::fromLatin1(typed), params,
                                                   vz::sql::serverTraits(p.driverId).castTextParams);
                                               vzbench::Rows r = bare.query(sql, params);
                                               bareRows = int(r.size());
                                               model.reset(std::move(r));
                                               view.scrollToTop();
                                               view.viewport()->repaint();
                                           }});
            if (rows != bareRows) std::printf("  (rows differ: %d against %d)\n", rows, bareRows);
        }
        delete edit;
        db.setConnected(false);
    });
    return 0;
}
