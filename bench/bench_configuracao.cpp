// Configuration saves on a Firebird embedded configuration database (ERP: the embedded test
// fixture): the rewrite of a configuration's collections, quotas and price grid from the screens'
// datasets, the header save, and the deletion of the whole configuration.
// The collections and quotas rewrites run side by side with the bare work with the same result:
// the same DELETE and the same INSERT prepared once and executed for every chosen row through the
// Firebird OO API, one commit (alternating after a warm-up; median ratio and spread). The header
// save, the price grid rewrite (which also reads the ERP's regions) and the deletion run side by
// side with the bare replay of the statements they send (recorded in an untimed run): each
// prepared once on bare connections, executed with the recorded values, the same commits. Before
// each deletion the configuration is put back, untimed; before each header insert and each first
// save the rows they write are deleted, untimed, so both sides start from the same state.
//   bench_configuracao [items per table (default 1500)] [representatives for quotas (default 20)]
#include "BareFirebird.h"
#include "BareReplay.h"
#include "BenchCompare.h"
#include "datamodule/UntDMConfig.h"
#include "platform/data/MemTable.h"
#include "platform/text/Win1252.h"
#include "support/TestDataModule.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMap>

#include <cstdio>
#include <cstdlib>
#include <functional>

using vz::TDMConfig;
using vz::Value;
using vz::data::FieldType;
using vz::data::MemTable;

namespace {} // namespace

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
        auto cabecalho = [&] {
            dm->GravaConfiguracao("Carga de medição", d, 100, 50, 10, "_001", "N", 0, "P", "N", "N", "N", "N",
                                  "N", "", "N", d, d);
        };
        std::printf("Firebird embedded configuration database, %d items per table, %d representatives\n",
                    itens, repres);
        vzbench::BareDb bareCfg(cfg);
        vzbench::BareDb bareErp(erp.params);
        const std::map<const vz::sql::Connection*, vzbench::BareDb*> replays{
            {&dm->VZDtConfig.connection(), &bareCfg}, {&dm->VZDtERP.connection(), &bareErp}};
        auto lado = [&](const std::function<void()>& f, const std::function<void()>& setup = nullptr) {
            return vzbench::Side{setup, f};
        };
        auto replay = [&](const std::vector<vzbench::Recorded>& r,
                          const std::function<void()>& setup = nullptr) {
            return vzbench::Side{setup, [&replays, &r] { vzbench::replay(r, replays); }};
        };
        // The header insert, from an empty CONFIG (emptied untimed before every run).
        if (vztest::scalar(dm->VZDtConfig, "SELECT COUNT(*) FROM CONFIG").toInt() != 0)
            throw vz::Exception(QStringLiteral("CONFIG não está vazia"));
        auto semConfig = [&] { vztest::exec(dm->VZDtConfig, "DELETE FROM CONFIG"); };
        auto novaConfig = [&] {
            semConfig();
            dm->SelectVZQCadConfig(-9);
        };
        const auto insercao = vzbench::record(cabecalho);
        vzbench::compare("  header insert, " + QByteArray::number(vzbench::executions(insercao)) +
                             " statements",
                         lado(cabecalho, novaConfig), replay(insercao, semConfig));
        novaConfig();
        cabecalho();
        const auto alteracao = vzbench::record(cabecalho);
        vzbench::compare("  header save (update), " + QByteArray::number(vzbench::executions(alteracao)) +
                             " statements",
                         lado(cabecalho), replay(alteracao));

        MemTable colecoes;
        colecoes.addFieldDef("IDSELECIONADO", FieldType::ftString, 1);
        colecoes.addFieldDef("CODIGO", FieldType::ftString, 4);
        colecoes.addFieldDef("DESCRICAO", FieldType::ftString, 50);
        colecoes.createDataSet();
        for (int i = 0; i < 200; ++i)
            colecoes.appendRecord(
                {Value("S"), Value(QString::number(i).rightJustified(4, '0')), Value("Coleção")});
        vzbench::BareFb bare(cfg.database.toLocal8Bit(), "masterkey", true);
        const QByteArray conf = QByteArray::number(dm->VZQCadConfig.fieldByName("CONF_CODIGO")->asInteger());
        // A first save: the configuration's rows of `tabela` deleted (untimed) before every run.
        auto vazio = [&](const char* tabela, const char* coluna) {
            return [&, tabela, coluna] {
                bare.query(QByteArray("DELETE FROM ") + tabela + " WHERE " + coluna + " = ?", {conf});
                bare.commit();
            };
        };
        std::vector<std::vector<QByteArray>> colecoesBare;
        for (int i = 0; i < 200; ++i)
            colecoesBare.push_back({conf, QString::number(i).rightJustified(4, '0').toLatin1(),
                                    vz::text::toWin1252(QStringLiteral("Coleção"))});
        auto colecoesNuas = [&] {
            bare.query("DELETE FROM COLECAO WHERE COL_CONFIG = ?", {conf});
            bare.execMany("INSERT INTO COLECAO (COL_CONFIG, COL_COLECAO, COL_DESCRICAO) "
                          "VALUES (?, ?, ?)",
                          colecoesBare);
            bare.commit();
        };
        vzbench::compare(
            "  collections (first save), 200 rows",
            vzbench::Side{vazio("COLECAO", "COL_CONFIG"), [&] { dm->GravaCfgColecao(colecoes); }},
            vzbench::Side{vazio("COLECAO", "COL_CONFIG"), colecoesNuas});
        dm->GravaCfgColecao(colecoes);
        vzbench::compare("  collections rewrite, 200 rows",
                         vzbench::Side{nullptr, [&] { dm->GravaCfgColecao(colecoes); }},
                         vzbench::Side{nullptr, colecoesNuas});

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
        std::vector<std::vector<QByteArray>> cotasBare;
        for (int r = 0; r < repres; ++r)
            for (int i = 0; i < itens; ++i)
                if (i % 7 != 0)
                    cotasBare.push_back({conf, QString::number(r).rightJustified(5, '0').toLatin1(),
                                         QByteArray("P") + QByteArray::number(i), QByteArray::number(i % 7)});
        auto cotasNuas = [&] {
            bare.query("DELETE FROM COTAS WHERE COTAS_CONFIG = ?", {conf});
            bare.execMany("INSERT INTO COTAS (COTAS_CONFIG, COTAS_CODREP, COTAS_PRODUTO, "
                          "COTAS_QTDCOTA) VALUES (?, ?, ?, ?)",
                          cotasBare);
            bare.commit();
        };
        vzbench::compare("  quotas (first save), " + QByteArray::number(comCota) + " rows",
                         vzbench::Side{vazio("COTAS", "COTAS_CONFIG"), [&] { dm->GravaCfgCotas(cotas); }},
                         vzbench::Side{vazio("COTAS", "COTAS_CONFIG"), cotasNuas});
        dm->GravaCfgCotas(cotas);
        vzbench::compare("  quotas rewrite, " + QByteArray::number(comCota) + " rows",
                         vzbench::Side{nullptr, [&] { dm->GravaCfgCotas(cotas); }},
                         vzbench::Side{nullptr, cotasNuas});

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
        auto grade = [&] { dm->GravaCfgTabPreco(valores, tabelas); };
        // The first save fills tables that were empty: emptied (untimed) before every run.
        QMap<QString, int> antes;
        for (const QString& t :
             vztest::rows(dm->VZDtConfig, "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS "
                                          "WHERE RDB$SYSTEM_FLAG = 0"))
            antes[t] = vztest::scalar(dm->VZDtConfig, QStringLiteral("SELECT COUNT(*) FROM ") + t).toInt();
        const auto primeira = vzbench::record(grade);
        const QStringList cheias = vzbench::insertedTables(primeira, &dm->VZDtConfig.connection());
        for (const QString& t : cheias)
            if (antes.value(t.toUpper()) != 0) throw vz::Exception(t + QStringLiteral(" já tinha linhas"));
        auto esvazia = [&] {
            for (const QString& t : cheias) vztest::exec(dm->VZDtConfig, QStringLiteral("DELETE FROM ") + t);
        };
        vzbench::compare("  price grid (first save), " + QByteArray::number(precos) + " rows, " +
                             QByteArray::number(vzbench::executions(primeira)) + " statements",
                         lado(grade, esvazia), replay(primeira, esvazia));
        esvazia();
        grade();
        const auto regravacao = vzbench::record(grade);
        vzbench::compare("  price grid rewrite, " + QByteArray::number(precos) + " rows, " +
                             QByteArray::number(vzbench::executions(regravacao)) + " statements",
                         lado(grade), replay(regravacao));

        // The deletion, after the configuration is put back (header by a bare insert with its code,
        // children through the project's saves).
        const int codigo = dm->VZQCadConfig.fieldByName("CONF_CODIGO")->asInteger();
        auto repoe = [&] {
            bare.query("INSERT INTO CONFIG (CONF_CODIGO, CONF_DESCRICAO, CONF_IDTPITEM, CONF_DTDEENTREGA, "
                       "CONF_DTATEENTREGA) VALUES (?, 'Carga', 'P', '2027-01-01', '2027-01-01')",
                       {QByteArray::number(codigo)});
            bare.commit();
            dm->SelectVZQCadConfig(codigo);
            dm->GravaCfgColecao(colecoes);
            dm->GravaCfgCotas(cotas);
            dm->GravaCfgTabPreco(valores, tabelas);
        };
        auto elimina = [&] { dm->EliminaConfig(codigo); };
        const auto eliminacao = vzbench::record(elimina);
        vzbench::compare("  deletion of the configuration, " + QByteArray::number(precos + comCota + 200) +
                             " rows, " + QByteArray::number(vzbench::executions(eliminacao)) + " statements",
                         lado(elimina, repoe), replay(eliminacao, repoe));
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
