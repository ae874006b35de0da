// Client refresh of a release ("Recarregar Clientes"): every stored client of the configuration's
// representative rewritten from the ERP by TDMConfig::GravaCfgClientes, beside the bare statements
// doing the same work (the same ERP read, one read of the stored pairs, one keyed array update of
// the same columns and values, one commit). ERP on every server set up here (source
// /tmp/vz-test-servers/servers.env for the Firebird server and PostgreSQL); the configuration
// database is a Firebird embedded file. Both sides run alternately after a warm-up (BenchCompare.h).
// The first release (inserting the clients) runs beside the bare replay of its statements, the
// tables it fills emptied untimed before every run. Once per server at the first size, the update
// keyed on representative and CNPJ (no index serves it) is compared with the keyed one for reference.
//   bench_clientes [rounds (default 7)] [clients ... (default 5000 50000)]
#include "BareReplay.h"
#include "BenchCompare.h"
#include "datamodule/UntDMConfig.h"
#include "support/TestDataModule.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHash>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

using vz::TVZQuery;
using vz::Value;

namespace {

QString cod(int i)
{
    return QStringLiteral("B") + QString::number(i).rightJustified(5, u'0');
}

// N active clients of representative B0001 (one in five blocked), distinct CNPJs, no contacts.
void preenche(const vztest::ConnectionParams& p, int n)
{
    vztest::loadErpFixture(p);
    vz::TVZDatabase db;
    vztest::configure(db, p);
    db.setConnected(true);
    TVZQuery q;
    q.setDatabase(&db);
    q.sql().add(
        "INSERT INTO ENTIDADE_001 (CODCLI, CODREP, NOME, FANTASIA, TIPO_ENTIDADE, TIPO, CNPJ, ENDERECO, CEP, "
        "TELEFONE, EMAIL, DATA_CAD, DIAS, ATIVO, BLOQUEIO, CONDICAO, OBS) VALUES (:CODCLI, 'B0001', :NOME, "
        ":NOME, 'C', '2', :CNPJ, 'Rua da Medição', '90010150', '(51) 3000-0000', 'loja@exemplo.com.br', "
        "'2024-01-02', 30, 'S', :BLOQ, '030060', 'Cliente de medição')");
    const int lote = 5000;
    for (int ini = 0; ini < n; ini += lote) {
        const int k = std::min(lote, n - ini);
        q.params().setArraySize(k);
        for (int r = 0; r < k; ++r) {
            const int i = ini + r;
            q.paramByName("CODCLI").setValueAt(r, Value(cod(i)));
            q.paramByName("NOME").setValueAt(r, Value(QStringLiteral("Cliente de Medição Ação %1").arg(i)));
            q.paramByName("CNPJ").setValueAt(r,
                                             Value(QStringLiteral("%1/0001-00").arg(i, 8, 10, QChar(u'0'))));
            q.paramByName("BLOQ").setValueAt(r, Value(i % 5 == 0 ? "S" : "N"));
        }
        q.ExecSQL(k);
    }
    db.commitRetaining();
}

const char* const kUpdate =
    "UPDATE CLIENTE SET "
    "CLI_NOME = :CLI_NOME, CLI_FANT = :CLI_FANT, CLI_IEST = :CLI_IEST, CLI_TELE = :CLI_TELE, "
    "CLI_MAIL = :CLI_MAIL, CLI_ENDE = :CLI_ENDE, CLI_NEND = :CLI_NEND, CLI_COMP = :CLI_COMP, "
    "CLI_BAIR = :CLI_BAIR, CLI_TIPO = :CLI_TIPO, CLI_CEP = :CLI_CEP, CLI_UF = :CLI_UF, "
    "CLI_DTCA = :CLI_DTCA, CLI_CODREP = :CLI_CODREP, "
    "CLI_CODCLIERP = :CLI_CODCLIERP, CLI_NOMCID = :CLI_NOMCID, "
    "CLI_OBSERVACAO = :CLI_OBSERVACAO, CLI_NRDIAS = :CLI_NRDIAS, CLI_IDSTATUS = :CLI_IDSTATUS, "
    "CLI_IDENVIADO = :CLI_IDENVIADO, CLI_PRZMEDIO = :CLI_PRZMEDIO ";

// The bare statements: the release's ERP read, the stored pairs, one array update, one commit.
// `porPar`: the update keyed on representative and CNPJ instead of the stored row's code.
void nuaReload(vz::TDMConfig& dm, const QString& textoERP, bool porPar)
{
    TVZQuery erp;
    erp.setDatabase(&dm.VZDtERP);
    erp.sql().add(textoERP);
    erp.Open();
    QHash<QString, Value> codigos;
    {
        TVZQuery q;
        q.setDatabase(&dm.VZDtConfig);
        q.sql().add("SELECT CLI_CODI, CLI_CODREP, CLI_CNPJ FROM CLIENTE WHERE CLI_CODREP IN ('B0001')");
        q.Open();
        for (q.first(); !q.eof(); q.next())
            codigos.insert(q.field(1)->asString() + u'\x1f' + q.field(2)->asString(), q.field(0)->value());
    }
    TVZQuery upd;
    upd.setDatabase(&dm.VZDtConfig);
    // The unkeyed reference scans the table per row: minutes at 5,000 clients, past the
    // component's statement time-out.
    upd.setTempoLimite(!porPar);
    upd.sql().add(QString::fromLatin1(kUpdate));
    upd.sql().add(porPar
                      ? QStringLiteral("WHERE CLI_CNPJ = :CLI_CNPJ AND CLI_CODREP = :CLI_CODREP")
                      : QStringLiteral("WHERE CLI_CODI = :CLI_CODI AND CLI_CNPJ = :CLI_CNPJ AND CLI_CODREP = "
                                       ":CLI_CODREP"));
    upd.params().setArraySize(erp.recordCount());
    const auto f = [&](const char* n) { return erp.fieldByName(QLatin1String(n)); };
    const auto t = [&](const char* n) { return Value(f(n)->asString()); };
    int i = 0;
    for (erp.first(); !erp.eof(); erp.next()) {
        const auto poe = [&](const char* n, const Value& v) {
            upd.paramByName(QLatin1String(n)).setValueAt(i, v);
        };
        const QString status =
            vz::TDMConfig::StatusCliente(f("ATIVO")->asString(), f("BLOQUEIO")->asString());
        if (!porPar)
            poe("CLI_CODI", codigos.value(f("CODREP")->asString() + u'\x1f' + f("CNPJ")->asString()));
        poe("CLI_NOME", t("NOME"));
        poe("CLI_FANT", t("FANTASIA"));
        poe("CLI_CNPJ", t("CNPJ"));
        poe("CLI_IEST", t("INSCRICAO"));
        poe("CLI_TELE", t("TELEFONE"));
        poe("CLI_MAIL", t("EMAIL"));
        poe("CLI_ENDE", t("ENDERECO"));
        poe("CLI_NEND", t("NUM_END"));
        poe("CLI_COMP", t("COMPLEMENTO"));
        poe("CLI_BAIR", t("BAIRRO"));
        poe("CLI_TIPO", t("TIPO"));
        poe("CLI_CEP", t("CEP"));
        poe("CLI_UF", t("COD_EST"));
        poe("CLI_DTCA", f("DATA_CAD")->isNull() ? Value() : Value(f("DATA_CAD")->asDateTime()));
        poe("CLI_CODREP", t("CODREP"));
        poe("CLI_CODCLIERP", t("CODCLI"));
        poe("CLI_NOMCID", t("NOME_CID"));
        poe("CLI_OBSERVACAO", t("OBS"));
        poe("CLI_NRDIAS", Value(f("DIAS")->isNull() ? 0 : f("DIAS")->asInteger()));
        poe("CLI_IDSTATUS", Value(status));
        poe("CLI_IDENVIADO", Value(QStringLiteral("S")));
        poe("CLI_PRZMEDIO", Value(vz::TDMConfig::CalculaPrzMedioCliente(f("CONDICAO")->asString())));
        ++i;
    }
    erp.close();
    if (i > 0) upd.ExecSQL(i);
    dm.VZTransactionConfig.CommitRetaining();
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int vezes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    std::vector<int> tamanhos;
    for (int a = 2; a < argc; ++a) tamanhos.push_back(std::atoi(argv[a]));
    if (tamanhos.empty()) tamanhos = {5000, 50000};
    vz::RecordingUserInterface ui;
    vz::SetDMUserInterface(&ui);
    try {
        const vztest::SharedDatabase& modelo = vztest::erpFixture(vztest::Server::FirebirdEmbedded);
        if (!modelo.error.isEmpty()) throw vz::Exception(modelo.error);
        std::printf("Client refresh (reload) of a release, %d alternating rounds after a warm-up\n", vezes);
        bool referencia = true;
        for (const int n : tamanhos) {
            vztest::forEachServer(QStringLiteral("bench-clientes"), [&](const char* title,
                                                                        const vztest::ConnectionParams& erp) {
                preenche(erp, n);
                const auto cfg = vztest::embeddedParams(vztest::scratchFile(QStringLiteral(".fdb")));
                vztest::createConfigDatabase(cfg, modelo.params);
                auto dm = vztest::newDataModule(erp, cfg);
                vztest::exec(dm->VZDtConfig,
                             "INSERT INTO CONFIG (CONF_CODIGO, CONF_DESCRICAO, CONF_EMPPAT, CONF_IDTPITEM, "
                             "CONF_DTDEENTREGA, CONF_DTATEENTREGA) VALUES (1, 'Medição', '_001', 'P', "
                             "'2000-01-01', '2050-12-31')");
                vztest::exec(dm->VZDtConfig,
                             "INSERT INTO CONFIG_REPRES (CONF_CODIGO, CODREP) VALUES (1, 'B0001')");
                dm->SelectVZQCadConfig(1);
                const auto grava = [&](bool recarrega) {
                    if (!dm->GravaCfgClientes(recarrega, nullptr, true))
                        throw vz::Exception(QStringLiteral("GravaCfgClientes falhou: ") +
                                            ui.messages.join(" / "));
                };
                // The first release inserting them, beside the bare replay of its statements; the
                // tables it fills (empty before) are emptied, untimed, before every run.
                const auto primeira = vzbench::record([&] { grava(false); });
                const QStringList cheias = vzbench::insertedTables(primeira, &dm->VZDtConfig.connection());
                auto esvazia = [&] {
                    for (const QString& t : cheias)
                        vztest::exec(dm->VZDtConfig, QStringLiteral("DELETE FROM ") + t);
                };
                vzbench::BareDb bareErp(vzbench::paramsOf(dm->VZDtERP));
                vzbench::BareDb bareCfg(vzbench::paramsOf(dm->VZDtConfig));
                const std::map<const vz::sql::Connection*, vzbench::BareDb*> bare{
                    {&dm->VZDtERP.connection(), &bareErp}, {&dm->VZDtConfig.connection(), &bareCfg}};
                vzbench::Rows lidas;
                const vzbench::Comparison c1 =
                    vzbench::compare("  first release (insert) / bare replay, " +
                                         QByteArray::number(vzbench::executions(primeira)) + " statements",
                                     {esvazia, [&] { grava(false); }},
                                     {esvazia, [&] { lidas = vzbench::replay(primeira, bare); }}, vezes);
                esvazia();
                grava(false);
                dm->SelectVZClientes();
                const QString texto = dm->VZQClientes.sql().text();
                dm->VZQClientes.close();
                const int gravados = vztest::scalar(dm->VZDtConfig, "SELECT COUNT(*) FROM CLIENTE").toInt();
                std::printf("%s ERP, %d clients (first release inserting them: %.0f ms)\n", title, gravados,
                            c1.project);

                vzbench::compare("  release reload / bare keyed update", {nullptr, [&] { grava(true); }},
                                 {nullptr, [&] { nuaReload(*dm, texto, false); }}, vezes);
                if (referencia)
                    vzbench::compare(
                        "  reference: bare keyed update / bare update on representative and CNPJ",
                        {nullptr, [&] { nuaReload(*dm, texto, false); }},
                        {nullptr, [&] { nuaReload(*dm, texto, true); }}, 1, 0);
                dm.reset();
                vztest::dropDatabase(cfg);
            });
            referencia = false;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
