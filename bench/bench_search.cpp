// Timing of the search form on a Firebird embedded table of 20,000 rows: opening (statement,
// columns and first search), a typed prefix and substring search, and in multi-selection the copy
// into the selection table and the in-memory filter of a typed text.
#include "components/grid/VZDBGrid.h"
#include "components/search/FrmCpoBusca.h"
#include "platform/ui/Dialogs.h"
#include "support/TestDatabases.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace vz;

namespace {

constexpr int kRows = 20000;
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

void report(const char* what, const std::function<double()>& once)
{
    std::vector<double> ms;
    for (int i = 0; i < kRuns; ++i) ms.push_back(once());
    std::printf("%-58s %9.1f ms (median of %d)\n", what, median(ms), kRuns);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ui::ScriptedDialogs dialogs;

    const QString file = vztest::newEmbeddedDatabase(QStringLiteral("bench-search"));
    TVZDatabase db;
    vztest::configure(db, vztest::embeddedParams(file));
    db.setConnected(true);
    vztest::exec(db, "CREATE TABLE CLIENTE (CODCLI VARCHAR(6) NOT NULL PRIMARY KEY, NOME VARCHAR(60), "
                     "CIDADE VARCHAR(40), LIMITE NUMERIC(15,2), CADASTRO DATE)");
    const char* nomes[] = {"ANA", "BRUNO", "CARLA", "DIEGO", "ELISA", "FABIO", "GABRIELA", "HEITOR"};
    const double fill = timeMs([&] {
        for (int i = 0; i < kRows; ++i)
            vztest::run(db, "INSERT INTO CLIENTE VALUES (:C, :N, :CI, :L, :D)",
                        {{"C", Value(QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')))},
                         {"N", Value(QStringLiteral("%1 SILVA %2").arg(QLatin1String(nomes[i % 8])).arg(i))},
                         {"CI", Value(QStringLiteral("CIDADE %1").arg(i % 97))},
                         {"L", Value(double(i % 1000) * 1.5)},
                         {"D", Value(QDate(2020, 1, 1).addDays(i % 1500))}});
        vztest::exec(db, "UPDATE CLIENTE SET CIDADE = CIDADE WHERE CODCLI = '000000'");
    });
    std::printf("%d rows inserted in %.0f ms\n", kRows, fill);
    const QStringList sql = {"SELECT CODCLI, NOME, CIDADE, LIMITE, CADASTRO FROM CLIENTE"};

    auto open = [&](bool multi) {
        auto* f = new TfrmCpoBusca();
        f->setDatabase(&db);
        f->setSLSQL(sql);
        f->setbMultiCel(multi);
        return f;
    };
    auto done = [](TfrmCpoBusca* f) {
        QPointer<TfrmCpoBusca> p(f);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (p) delete p.data();
    };

    for (const bool multi : {false, true}) {
        std::printf("-- %s selection\n", multi ? "multi" : "single");
        report("open: definition, first search of every row, columns", [&] {
            TfrmCpoBusca* f = open(multi);
            const double ms = timeMs([&] {
                f->show();
                QApplication::processEvents();
            });
            done(f);
            return ms;
        });
        TfrmCpoBusca* f = open(multi);
        f->show();
        QApplication::processEvents();
        f->CbCaption->setCurrentIndex(1);
        f->CbCaptionChange();
        for (const char* text : {"GABRIELA SILVA 1", "SILVA 19"}) {
            const bool contains = QByteArray(text).startsWith("SILVA");
            f->CbTipo->setCurrentIndex(contains ? 1 : 0);
            const std::string what = std::string(multi ? "in-memory filter, " : "typed search, ") +
                                     (contains ? "substring '" : "prefix '") + text + "'";
            report(what.c_str(), [&] {
                f->EdtBusca->setText(QString());
                f->Timer1Timer();
                f->EdtBusca->setText(QString::fromLatin1(text));
                f->sTexto.clear();
                return timeMs([&] {
                    f->Timer1Timer();
                    QApplication::processEvents();
                });
            });
            std::printf("   rows shown: %d\n",
                        f->DBGrid1->DataSet() ? f->DBGrid1->DataSet()->recordCount() : -1);
        }
        done(f);
    }
    if (!dialogs.messages().isEmpty())
        std::printf("messages: %s\n", qPrintable(dialogs.messages().join('\n')));
    db.setConnected(false);
    QFile::remove(file);
    return 0;
}
