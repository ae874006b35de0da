// Configuration saves on a Firebird embedded configuration database (ERP: the embedded test
// fixture): the rewrite of a configuration's collections, quotas and price grid from the screens'
// datasets, the header save, and the deletion of the whole configuration.
// The collections and quotas rewrites run side by side with the bare work with the same result:
// the same DELETE and the same INSERT prepared once and executed for every chosen row through the
// Firebird OO API, one commit (alternating after a warm-up; median ratio and spread). The header
// save, the price grid (which also reads the ERP's regions) and the deletion are timed once, with
// no bare baseline yet.
//   bench_configuracao [items per table (default 1500)] [representatives for quotas (default 20)]
#include "BareFirebird.h"
#include "BenchCompare.h"
#include "datamodule/UntDMConfig.h"
#include "platform/data/MemTable.h"
#include "platform/text/Win1252.h"
#include "support/TestDataModule.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>
#include <functional>

using vz::TDMConfig;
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

void linha(const char* o, int n, double t)
{
    std::printf("  %-34s %7d rows %9.1f ms %9.0f rows/s\n", o, n, t, n * 1000.0 / t);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int itens = argc > 1 ? std::atoi(argv[1]) : 1500;
    const int repres = argc > 2 ? std::atoi(argv[2]) : 20;
    vz::RecordingUserInterface ui;
    vz::SetDMUserInterface(&ui);
    try {
        const vztest::SharedDatabase& erp = vztest::erpFixture(vztest::Server::FirebirdEmbedded);
        if (!erp.error.isEmpty()) throw vz::Exception(erp.error);
        const auto cfg = vztest::embeddedParams(vztest::scratchFile(QStringLiteral(".fdb")));
        vztest::createConfigDatabase(cfg, erp.params);
        auto dm = vztest::newDataModule(erp.params, cfg);

        dm->SelectVZQCadConfig(-9);
        const QDateTime d(QDate(2027, 1, 1), QTime(0, 0));
        const double cab = ms([&] {
            dm->GravaConfiguracao("Carga de medição", d, 100, 50, 10, "_001", "N", 0, "P", "N", "N", "N", "N",
                                  "N", "", "N", d, d);
        });
        std::printf("Firebird embedded configuration database, %d items per table, %d representatives\n",
                    itens, repres);
        std::printf("  %-34s %9.1f ms\n", "header insert", cab);

        MemTable colecoes;
        colecoes.addFieldDef("IDSELECIONADO", FieldType::ftString, 1);
        colecoes.addFieldDef("CODIGO", FieldType::ftString, 4);
        colecoes.addFieldDef("DESCRICAO", FieldType::ftString, 50);
        colecoes.createDataSet();
        for (int i = 0; i < 200; ++i)
            colecoes.appendRecord(
                {Value("S"), Value(QString::number(i).rightJustified(4, '0')), Value("Coleção")});
        linha("collections (first save)", 200, ms([&] { dm->GravaCfgColecao(colecoes); }));
        vzbench::BareFb bare(cfg.database.toLocal8Bit(), "masterkey", true);
        const QByteArray conf = QByteArray::number(dm->VZQCadConfig.fieldByName("CONF_CODIGO")->asInteger());
        std::vector<std::vector<QByteArray>> colecoesBare;
        for (int i = 0; i < 200; ++i)
            colecoesBare.push_back({conf, QString::number(i).rightJustified(4, '0').toLatin1(),
                                    vz::text::toWin1252(QStringLiteral("Coleção"))});
        vzbench::compare(
            "  collections rewrite, 200 rows", vzbench::Side{nullptr, [&] { dm->GravaCfgColecao(colecoes); }},
            vzbench::Side{nullptr, [&] {
                              bare.query("DELETE FROM COLECAO WHERE COL_CONFIG = ?", {conf});
                              bare.execMany("INSERT INTO COLECAO (COL_CONFIG, COL_COLECAO, COL_DESCRICAO) "
                                            "VALUES (?, ?, ?)",
                                            colecoesBare);
                              bare.commit();
                          }});

        MemTable cotas;
        cotas.addFieldDef("CODREP", FieldType::ftString, 5);
        cotas.addFieldDef("CODIGO", FieldType::ftString, 15);
        cotas.addFieldDef("QTDCOTA", FieldType::ftFloat);
        cotas.createDataSet();
        for (int r = 0; r < repres; ++r)
            for (int i = 0; i < itens; ++i)
                cotas.appendRecord({Value(QString::number(r).rightJustified(5, '0')),
                                    Value(QString("P%1").arg(i)), Value(double(i % 7))});
        int comCota = 0;
        for (int r = 0; r < repres; ++r)
            for (int i = 0; i < itens; ++i) comCota += i % 7 != 0;
        linha("quotas (first save)", comCota, ms([&] { dm->GravaCfgCotas(cotas); }));
        std::vector<std::vector<QByteArray>> cotasBare;
        for (int r = 0; r < repres; ++r)
            for (int i = 0; i < itens; ++i)
                if (i % 7 != 0)
                    cotasBare.push_back({conf, QString::number(r).rightJustified(5, '0').toLatin1(),
                                         QByteArray("P") + QByteArray::number(i), QByteArray::number(i % 7)});
        vzbench::compare(
            "  quotas rewrite, " + QByteArray::number(comCota) + " rows",
            vzbench::Side{nullptr, [&] { dm->GravaCfgCotas(cotas); }},
            vzbench::Side{nullptr, [&] {
                              bare.query("DELETE FROM COTAS WHERE COTAS_CONFIG = ?", {conf});
                              bare.execMany("INSERT INTO COTAS (COTAS_CONFIG, COTAS_CODREP, COTAS_PRODUTO, "
                                            "COTAS_QTDCOTA) VALUES (?, ?, ?, ?)",
                                            cotasBare);
                              bare.commit();
                          }});

        MemTable valores;
        for (const auto& [n, t, s] : {std::tuple{"TABELA", FieldType::ftString, 5},
                                      {"CODIGO", FieldType::ftString, 15},
                                      {"CODFAIXATAM", FieldType::ftString, 4},
                                      {"NRFAIXA", FieldType::ftInteger, 0},
                                      {"QTDMINIMA", FieldType::ftInteger, 0},
                                      {"QTDMAXIMA", FieldType::ftInteger, 0},
                                      {"PRECO", FieldType::ftFloat, 0},
                                      {"PRECO_ORI", FieldType::ftFloat, 0},
                                      {"CODGRUPOCOR", FieldType::ftString, 2}})
            valores.addFieldDef(n, t, s);
        valores.createDataSet();
        MemTable tabelas;
        tabelas.addFieldDef("REGIAO", FieldType::ftString, 5);
        tabelas.addFieldDef("VLRMINIMO", FieldType::ftFloat);
        tabelas.createDataSet();
        const char* regioes[] = {"001", "002", "003", "009"};
        for (const char* r : regioes) {
            tabelas.appendRecord({Value(r), Value(100.0)});
            for (int i = 0; i < itens; ++i)
                for (const char* faixa : {"NORM", "ESP"})
                    valores.appendRecord({Value(r), Value(QString("P%1").arg(i)), Value(faixa), Value(1),
                                          Value(0), Value(99999999), Value(10.0 + i), Value(10.0 + i),
                                          Value("UU")});
        }
        const int precos = valores.recordCount();
        for (int vez = 1; vez <= 2; ++vez)
            linha(vez == 1 ? "price grid (first save)" : "price grid (rewrite)", precos,
                  ms([&] { dm->GravaCfgTabPreco(valores, tabelas); }));

        const int codigo = dm->VZQCadConfig.fieldByName("CONF_CODIGO")->asInteger();
        linha("deletion of the configuration", precos + comCota + 200,
              ms([&] { dm->EliminaConfig(codigo); }));
        if (!ui.messages.isEmpty()) std::printf("messages: %s\n", qPrintable(ui.messages.join(" | ")));
        dm.reset();
        vztest::dropDatabase(cfg);
    } catch (const vz::Exception& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    vz::SetDMUserInterface(nullptr);
    return 0;
}
