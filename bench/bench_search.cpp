// Timing of the search form on a Firebird embedded table of 20,000 rows: opening (statement,
// columns and first search), a typed prefix and substring search, and in multi-selection the copy
// into the selection table and the in-memory filter of a typed text.
// Baseline: the same statements through the Firebird OO API (every row kept), shown in a bare
// window of a line edit, two combo boxes and a QTableView over a table model; the multi-selection
// copy keeps a second vector of the rows with a check column, and its filter is a scan of the kept
// rows (upper-cased name against the prefix or the substring) in the name's order.
// Each pair runs alternately after a warm-up; prints the median ratio and its spread.
#include "BareTable.h"
#include "BenchCompare.h"
#include "components/grid/VZDBGrid.h"
#include "components/search/FrmCpoBusca.h"
#include "platform/ui/Dialogs.h"
#include "support/TestDatabases.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>

#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace vz;

namespace {

// Times the search form against a bare Qt and Firebird equivalent over one embedded table filled
// during set-up. The form is measured in single and then multi selection. Each pass first compares
// opening the form with a bare window that loads every row. It then keeps one form and one bare
// window open and compares two typed searches on the name: a prefix and a substring. In single
// selection the bare side runs a LIKE statement per search; in multi selection it filters the rows
// it already holds.
constexpr int kRows = 20000;
// Rounds for the two search comparisons only; the open comparison runs with compare's default
// count.
constexpr int kRuns = 5;

// The bare search window.
struct BareWindow {
    QWidget w;
    QLineEdit* edit = new QLineEdit(&w);
    QComboBox* key = new QComboBox(&w);
    QComboBox* kind = new QComboBox(&w);
    QTableView* view = new QTableView(&w);
    // Five columns, one per column of the select below.
    vzbench::RowsModel model{5};
    BareWindow()
    {
        auto* l = new QVBoxLayout(&w);
        l->addWidget(edit);
        l->addWidget(key);
        l->addWidget(kind);
        l->addWidget(view);
        key->addItems({"CODCLI", "NOME", "CIDADE", "LIMITE", "CADASTRO"});
        kind->addItems({"Início", "Contém"});
        view->setModel(&model);
        w.resize(640, 480);
    }
};

} // namespace

int main(int argc, char** argv)
{
    // Offscreen is set only when no platform was given, so a caller can still pick a visible one.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Dialogs the form raises are collected here rather than shown; any collected messages are
    // printed at the end.
    ui::ScriptedDialogs dialogs;

    const QString file = vztest::newEmbeddedDatabase(QStringLiteral("bench-search"));
    TVZDatabase db;
    vztest::configure(db, vztest::embeddedParams(file));
    db.setConnected(true);
    vztest::exec(db, "CREATE TABLE CLIENTE (CODCLI VARCHAR(6) NOT NULL PRIMARY KEY, NOME VARCHAR(60), "
                     "CIDADE VARCHAR(40), LIMITE NUMERIC(15,2), CADASTRO DATE)");
    const char* nomes[] = {"ANA", "BRUNO", "CARLA", "DIEGO", "ELISA", "FABIO", "GABRIELA", "HEITOR"};
    {
        // Codes are zero-padded to six digits (i = 42 gives "000042"), so ORDER BY CODCLI follows
        // insert order; names cycle through the eight first names (i = 9 gives "BRUNO SILVA 9").
        for (int i = 0; i < kRows; ++i)
            vztest::run(db, "INSERT INTO CLIENTE VALUES (:C, :N, :CI, :L, :D)",
                        {{"C", Value(QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')))},
                         {"N", Value(QStringLiteral("%1 SILVA %2").arg(QLatin1String(nomes[i % 8])).arg(i))},
                         {"CI", Value(QStringLiteral("CIDADE %1").arg(i % 97))},
                         {"L", Value(double(i % 1000) * 1.5)},
                         {"D", Value(QDate(2020, 1, 1).addDays(i % 1500))}});
        vztest::exec(db, "UPDATE CLIENTE SET CIDADE = CIDADE WHERE CODCLI = '000000'");
    }
    std::printf("%d rows inserted (set-up, not timed)\n", kRows);
    const QStringList sql = {"SELECT CODCLI, NOME, CIDADE, LIMITE, CADASTRO FROM CLIENTE"};

    auto open = [&](bool multi) {
        auto* f = new TfrmCpoBusca();
        f->setDatabase(&db);
        f->setSLSQL(sql);
        f->setbMultiCel(multi);
        return f;
    };
    // The form may already have queued its own deferred delete, so pending deletes are flushed
    // first and the QPointer shows whether it still exists before it is deleted.
    auto done = [](TfrmCpoBusca* f) {
        QPointer<TfrmCpoBusca> p(f);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (p) delete p.data();
    };

    vzbench::BareFb bare(file.toLocal8Bit(), "masterkey", true);
    const QByteArray select = "SELECT CODCLI, NOME, CIDADE, LIMITE, CADASTRO FROM CLIENTE";
    using vzbench::compare;
    using vzbench::Side;
    for (const bool multi : {false, true}) {
        std::printf("-- %s selection\n", multi ? "multi" : "single");
        // Filled only by the bare open in multi selection: every row with a false check column
        // appended.
        vzbench::Rows selection;
        compare("open: definition, first search of every row, columns",
                Side{nullptr,
                     [&] {
                         TfrmCpoBusca* f = open(multi);
                         f->show();
                         QApplication::processEvents();
                         done(f);
                     }},
                Side{nullptr, [&] {
                         auto* b = new BareWindow;
                         b->model.reset(bare.query(select + " ORDER BY CODCLI"));
                         if (multi) {
                             selection = b->model.rows;
                             for (auto& r : selection) r.push_back(false);
                         }
                         b->w.show();
                         QApplication::processEvents();
                         delete b;
                     }});
        TfrmCpoBusca* f = open(multi);
        f->show();
        QApplication::processEvents();
        // Sets the key to index 1, the name, matching the bare key list, and calls the change
        // handler directly.
        f->CbCaption->setCurrentIndex(1);
        f->CbCaptionChange();
        BareWindow b;
        // The bare rows sorted by name are kept in all, so each set-up restores the full list and
        // the multi filter scans them in name order.
        b.model.reset(bare.query(select + " ORDER BY NOME"));
        const vzbench::Rows all = b.model.rows;
        b.w.show();
        QApplication::processEvents();
        for (const char* text : {"GABRIELA SILVA 1", "SILVA 19"}) {
            // "SILVA 19" takes the substring path; "GABRIELA SILVA 1" is a prefix search.
            const bool contains = QByteArray(text).startsWith("SILVA");
            f->CbTipo->setCurrentIndex(contains ? 1 : 0);
            const std::string what = std::string(multi ? "in-memory filter, " : "typed search, ") +
                                     (contains ? "substring '" : "prefix '") + text + "'";
            const QString t = QString::fromLatin1(text);
            // For example "%SILVA 19%" for the substring and "GABRIELA SILVA 1%" for the prefix.
            const QByteArray pattern = contains ? "%" + QByteArray(text) + "%" : QByteArray(text) + "%";
            compare(what.c_str(),
                    Side{[&] {
                             // Untimed: an empty search runs first, then the text is set and
                             // sTexto emptied, so each timed Timer1Timer call starts from the same
                             // state.
                             f->EdtBusca->setText(QString());
                             f->Timer1Timer();
                             f->EdtBusca->setText(t);
                             f->sTexto.clear();
                         },
                         [&] {
                             f->Timer1Timer();
                             QApplication::processEvents();
                         }},
                    Side{[&] {
                             b.model.reset(all);
                             b.edit->setText(t);
                         },
                         [&] {
                             // t is already upper case, so only the name needs upper-casing before
                             // the comparison.
                             if (multi) {
                                 vzbench::Rows kept;
                                 for (const auto& r : all) {
                                     const QString nome = r[1].toString().toUpper();
                                     if (contains ? nome.contains(t) : nome.startsWith(t)) kept.push_back(r);
                                 }
                                 b.model.reset(std::move(kept));
                             } else {
                                 // The cast length is the pattern's byte count; "%SILVA 19%" gives
                                 // VARCHAR(10).
                                 b.model.reset(
                                     bare.query(select + " WHERE UPPER(NOME) LIKE CAST(? AS VARCHAR(" +
                                                    QByteArray::number(pattern.size()) + ")) ORDER BY NOME",
                                                {pattern}));
                             }
                             QApplication::processEvents();
                         }},
                    kRuns);
            // Prints -1 when the grid has no dataset; the two counts show whether both sides found
            // the same rows.
            std::printf("   rows shown: %d (bare %d)\n",
                        f->DBGrid1->DataSet() ? f->DBGrid1->DataSet()->recordCount() : -1,
                        b.model.rowCount());
        }
        done(f);
    }
    if (!dialogs.messages().isEmpty())
        std::printf("messages: %s\n", qPrintable(dialogs.messages().join('\n')));
    // The connection is closed before the database file is removed.
    db.setConnected(false);
    QFile::remove(file);
    return 0;
}
