// The report runner on a Firebird embedded configuration database: a definition of 20 parameters
// (10 texts, 5 numbers, 5 dates) over a table of n rows (10,000 by default), every row passing
// them. Timed: the window opened (definition, options and parameter rows read, controls built and
// shown), "Consultar" (the SQL bound and opened) and the grid filled and laid out.
// The bare side does the same work with the bare client library (bench/BareDb.h, the Firebird OO
// API) and plain Qt: the same three reads, 20 labels and edits on a panel, the same statement
// with the same bound values fetched into rows, and a table view over them, shown and laid out.
// Usage: bench_relatorios [rows]   (QT_QPA_PLATFORM=offscreen)
#include "BareDb.h"
#include "BenchCompare.h"

#include "components/grid/VZDBGrid.h"
#include "datamodule/UntDMConfig.h"
#include "platform/sql/Database.h"
#include "platform/sql/firebird/FirebirdAdmin.h"
#include "reports/runner/URelatorio.h"
#include "support/TestDataModule.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QVBoxLayout>

#include <cstdio>
#include <memory>

using namespace vz;

namespace {

// One report code names the definition, its parameter rows and the window, and both sides read by
// it, so they load the same report.
const char* kCodigo = "0900";

// Twenty conditions joined by AND, named T0..T9, N0..N4 and D0..D4 so they match the Campo names
// written at 271; the bare side swaps each name for a positional "?", so placeholders appear in
// that same order.
QString sqlRelatorio()
{
    QStringList cond;
    for (int i = 0; i < 10; ++i) cond << QStringLiteral("COD <> :T%1").arg(i);
    for (int i = 0; i < 5; ++i) cond << QStringLiteral("VALOR > :N%1").arg(i);
    for (int i = 0; i < 5; ++i) cond << QStringLiteral("DATA > :D%1").arg(i);
    return QStringLiteral("SELECT COD, NOME, VALOR, DATA, SIT FROM RELTESTE WHERE ") + cond.join(" AND ") +
           QStringLiteral(" ORDER BY COD");
}

// The rows of a statement, as a plain table model.
class Modelo : public QAbstractTableModel {
public:
    // Each row must hold at least as many values as titulos has entries, since data() indexes by
    // row and then by column.
    vzbench::Rows linhas;
    QStringList titulos;
    int rowCount(const QModelIndex& = {}) const override { return int(linhas.size()); }
    int columnCount(const QModelIndex& = {}) const override { return int(titulos.size()); }
    QVariant data(const QModelIndex& i, int role) const override
    {
        // Only display text is served, so the view asks for nothing the bare side would need to
        // compute beyond the string.
        if (role != Qt::DisplayRole) return {};
        return linhas[std::size_t(i.row())][std::size_t(i.column())].toString();
    }
    QVariant headerData(int s, Qt::Orientation o, int role) const override
    {
        // titulos.value returns an empty string for a section past the list, and vertical headers
        // get no text.
        if (role != Qt::DisplayRole || o != Qt::Horizontal) return {};
        return titulos.value(s);
    }
};

// Deletes objects queued with deleteLater and then runs pending events, so a torn-down window is
// really gone and a shown one is laid out before the next step goes on.
void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

} // namespace

int main(int argc, char** argv)
{
    // Set before QApplication exists, so windows can be shown with no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // atoi gives 0 for a non-numeric argument, which leaves the table and both grids empty.
    const int n = argc > 1 ? std::atoi(argv[1]) : 10000;
    SetDMUserInterface(nullptr);
    // The process id in the path keeps concurrent runs from sharing database files.
    const QString tmp =
        QDir::tempPath() + QStringLiteral("/bench_relatorios_%1").arg(QCoreApplication::applicationPid());
    QDir().mkpath(tmp);
    try {
        const sql::ConnectionParams erp = vztest::embeddedParams(tmp + "/erp.fdb");
        vztest::createDatabase(erp);
        vztest::loadErpFixture(erp);
        const sql::ConnectionParams cfg = vztest::embeddedParams(tmp + "/config.fdb");
        vztest::createConfigDatabase(cfg, erp);
        {
            auto c = sql::Connection::connect(cfg);
            c->executeImmediate("CREATE TABLE RELTESTE (COD VARCHAR(10) NOT NULL, NOME VARCHAR(40), "
                                "VALOR NUMERIC(15,2), DATA DATE, SIT VARCHAR(2))");
            c->commit();
            auto ins = c->prepare("INSERT INTO RELTESTE VALUES (?, ?, ?, ?, ?)");
            for (int i = 0; i < n; ++i) {
                // Zero-padding to six digits makes string order equal insertion order under ORDER
                // BY COD, e.g. i = 42 gives "C000042".
                ins->setParam(0, Value(QStringLiteral("C%1").arg(i, 6, 10, QLatin1Char('0'))));
                ins->setParam(1, Value(QStringLiteral("Cliente número %1 Ltda").arg(i)));
                // VALOR runs from 0.25 to 999.25, e.g. i = 1234 gives 234.25, so it is always
                // above -1.
                ins->setParam(2, Value(double(i % 1000) + 0.25));
                // DATA falls within 300 days from 2026-01-01, always after 1990-01-01.
                ins->setParam(3, Value(QDate(2026, 1, 1).addDays(i % 300)));
                ins->setParam(4, Value(i % 2 ? QStringLiteral("AT") : QStringLiteral("IN")));
                ins->execute();
            }
            c->commit();
        }
        {
            const auto modulo = vztest::newDataModule(erp, cfg);
            // The global is cleared at the end of this block before modulo is destroyed, so
            // nothing is left pointing at a freed module.
            DMConfig = modulo.get();
            QList<TRelParametro> params;
            for (int i = 0; i < 20; ++i) {
                TRelParametro p;
                p.CodCampo = QString::number(i);
                // Indices 0-9 are text, 10-14 numbers and 15-19 dates; e.g. i = 12 gives Tipo 1,
                // Campo "N2" and Edit "-1".
                p.Tipo = i < 10 ? 0 : i < 15 ? 1 : 2;
                p.Campo = i < 10   ? QStringLiteral("T%1").arg(i)
                          : i < 15 ? QStringLiteral("N%1").arg(i - 10)
                                   : QStringLiteral("D%1").arg(i - 15);
                p.Label = QStringLiteral("Parâmetro %1").arg(i);
                // These defaults let every row pass: "x" matches no code, -1 is below every VALOR
                // and 1990 is before every DATA.
                p.Edit = i < 10   ? QStringLiteral("x")
                         : i < 15 ? QStringLiteral("-1")
                                  : QStringLiteral("01/01/1990");
                params << p;
            }
            DMConfig->GravaRelatorio({kCodigo, QStringLiteral("Vinte parâmetros"), QString(), QString(),
                                      sqlRelatorio(), QString(), true});
            DMConfig->GravaParametrosRelatorio(kCodigo, params, {});
            // Replaced with a lambda that returns an empty string for any key.
            TFmRelatorios::LeRegistro = [](const QString&) { return QString(); };

            std::unique_ptr<TFmRelatorios> tela;
            int linhasProjeto = 0;
            // The first callable destroys the previous round's window and settles; the second
            // opens the window, runs Consultar and fits the grid.
            vzbench::Side projeto{[&] {
                                      tela.reset();
                                      settle();
                                  },
                                  [&] {
                                      tela = std::make_unique<TFmRelatorios>(QString::fromLatin1(kCodigo));
                                      tela->resize(1200, 800);
                                      tela->show();
                                      tela->BitBtn1Click();
                                      // Settling after the click lets the grid fill and lay out
                                      // before its widths are fitted to the rows.
                                      settle();
                                      tela->DBGrid1->AjustaLarguras();
                                      // Kept so the printout can show that both sides fetched the
                                      // same number of rows.
                                      linhasProjeto = tela->DBGrid1->model()->rowCount();
                                  }};

            // A separate connection to the same configuration database, used only by the bare
            // side.
            auto bare = std::make_unique<vzbench::BareDb>(cfg);
            std::unique_ptr<QWidget> janela;
            int linhasBare = 0;
            vzbench::Side base{
                [&] {
                    janela.reset();
                    settle();
                },
                [&] {
                    // Each call prepares its statement again, matching a query opened anew.
                    auto le = [&](const QByteArray& s, const QByteArray& codigo) {
                        return bare->query(s, {codigo}); // prepared each time, as a new query is
                    };
                    const QByteArray codigo(kCodigo);
                    // The options result is discarded; it is read only so the bare side performs
                    // the same three reads.
                    le("SELECT * FROM REL_PARAM_OP WHERE COD_REL = ?", codigo);
                    const auto rel =
                        le("SELECT CODIGO, NOME, CODIGOSQL FROM RELATORIO WHERE CODIGO = ?", codigo);
                    const auto prm =
                        le("SELECT CAMPO, LABEL, \"EDIT\", TIPO FROM REL_PARAM WHERE COD_REL = ? "
                           "ORDER BY COD_CAMPO",
                           codigo);
                    janela = std::make_unique<QWidget>();
                    janela->resize(1200, 800);
                    auto* layout = new QVBoxLayout(janela.get());
                    auto* painel = new QWidget(janela.get());
                    painel->setMinimumHeight(610);
                    layout->addWidget(painel);
                    int y = 5;
                    // Columns are CAMPO, LABEL, EDIT and TIPO; with 20 parameters the last edit
                    // starts at y = 575 and ends at 599, inside the 610-pixel panel.
                    for (const auto& p : prm) {
                        auto* l = new QLabel(p[1].toString(), painel);
                        l->setGeometry(10, y + 5, 110, 17);
                        auto* e = new QLineEdit(p[2].toString(), painel);
                        e->setObjectName(p[0].toString());
                        e->setGeometry(125, y, 120, 24);
                        y += 30;
                    }
                    for (const char* b : {"Consultar", "Imprimir", "Fechar"})
                        new QPushButton(QString::fromLatin1(b), painel);
                    // Values follow the placeholder order: ten texts, five numbers and five dates;
                    // the date is bound as ISO text rather than the edit's dd/mm/yyyy form.
                    std::vector<QByteArray> valores;
                    for (int i = 0; i < 20; ++i)
                        valores.push_back(i < 10 ? "x" : i < 15 ? "-1" : "1990-01-01");
                    auto* modelo = new Modelo;
                    modelo->titulos = {"COD", "NOME", "VALOR", "DATA", "SIT"};
                    // The regex matches one letter and one digit, which is enough because no index
                    // goes past 9.
                    modelo->linhas = bare->query(
                        sqlRelatorio().replace(QRegularExpression(":[TND]\\d"), "?").toLatin1(), valores);
                    auto* grade = new QTableView(janela.get());
                    // Parenting to the grid means the model is deleted along with the window.
                    modelo->setParent(grade);
                    grade->setModel(modelo);
                    // The grid fits its columns to the rows it looks at (200).
                    grade->horizontalHeader()->setResizeContentsPrecision(TVZDBGrid::LinhasAjusteAuto);
                    layout->addWidget(grade, 1);
                    janela->show();
                    settle();
                    // Sizing runs after show and settle, so it measures a laid-out view.
                    grade->resizeColumnsToContents();
                    linhasBare = modelo->rowCount();
                    (void)rel;
                }};
            vzbench::compare(QByteArray("runner: open, 20 parameters, Consultar, grid of ") +
                                 QByteArray::number(n) + " rows",
                             projeto, base, 9, 1);
            std::printf("rows in the grid: project %d, bare %d\n", linhasProjeto, linhasBare);
            // Windows go first, then the bare connection, and the module global is cleared before
            // the module leaves scope.
            tela.reset();
            janela.reset();
            bare.reset();
            DMConfig = nullptr;
        }
        // Runs after every connection made in the inner block has closed.
        sql::firebird::dropDatabase(cfg);
        sql::firebird::dropDatabase(erp);
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", e.message().toUtf8().constData());
        return 1;
    }
    // Reached only on success; an exception returns 1 earlier.
    QDir(tmp).removeRecursively();
    return 0;
}
