// Client refresh of a release ("Recarregar Clientes"): every stored client of the configuration's
// representative rewritten from the ERP by TDMConfig::GravaCfgClientes, beside the bare client
// libraries doing the same work (the same ERP read, one read of the stored pairs, one prepared
// keyed update of the same columns and values per client, one commit). ERP on every server set up here (source
// /tmp/vz-test-servers/servers.env for the Firebird server and PostgreSQL); the configuration
// database is a Firebird embedded file. Both sides run alternately after a warm-up (BenchCompare.h).
// The first release (inserting the clients with their contacts) runs beside a bare side written from what it must
// write (BareLiberacao.h), its rows checked equal to the project's, the tables it fills emptied
// untimed before every run. Once per server at the first size, the update
// keyed on representative and CNPJ (no index serves it) is compared with the keyed one for reference.
//   bench_clientes [rounds (default 7)] [clients ... (default 5000 50000)]
#include "BareLiberacao.h"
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

// N active clients of representative B0001 (one in five blocked), distinct CNPJs, two named
// contacts each (as bench_liberacao's).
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
    TVZQuery c;
    c.setDatabase(&db);
    c.sql().add("INSERT INTO CONTATO_001 (CODCLI, TIPO, NOME, FONE, EMAIL, DT_NASC) VALUES (:CODCLI, '1', "
                ":NOME, '(51) 99999-0000', 'contato@exemplo.com.br', '1980-05-06')");
    for (int ini = 0; ini < 2 * n; ini += lote) {
        const int k = std::min(lote, 2 * n - ini);
        c.params().setArraySize(k);
        for (int r = 0; r < k; ++r) {
            const int i = ini + r;
            c.paramByName("CODCLI").setValueAt(r, Value(cod(i / 2)));
            c.paramByName("NOME").setValueAt(r, Value(QStringLiteral("Contato %1").arg(i)));
        }
        c.ExecSQL(k);
    }
    db.commitRetaining();
}

const char* const kUpdate =
    "UPDATE CLIENTE SET "
    "CLI_NOME = ?, CLI_FANT = ?, CLI_IEST = ?, CLI_TELE = ?, CLI_MAIL = ?, CLI_ENDE = ?, CLI_NEND = ?, "
    "CLI_COMP = ?, CLI_BAIR = ?, CLI_TIPO = ?, CLI_CEP = ?, CLI_UF = ?, CLI_DTCA = ?, CLI_CODREP = ?, "
    "CLI_CODCLIERP = ?, CLI_NOMCID = ?, CLI_OBSERVACAO = ?, CLI_NRDIAS = ?, CLI_IDSTATUS = ?, "
    "CLI_IDENVIADO = ?, CLI_PRZMEDIO = ? ";

// A value read by a bare connection as the text parameter that writes it back; Null reads as an
// empty text, as the release reads its fields.
QByteArray texto(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1();
    QByteArray t = vz::text::toWin1252(v.toString());
    if (t.isNull()) t = QByteArray("");
    return t;
}

// The bare statements on the bare client libraries: the release's ERP read, the stored pairs, one
// prepared update executed per client, one commit. `porPar`: the update keyed on representative
// and CNPJ instead of the stored row's code.
void nuaReload(vzbench::BareDb& erp, vzbench::BareDb& cfg, const QByteArray& textoERP, bool porPar)
{
    const vzbench::Rows linhas = erp.query(textoERP);
    QHash<QString, QByteArray> codigos;
    for (const auto& r :
         cfg.query("SELECT CLI_CODI, CLI_CODREP, CLI_CNPJ FROM CLIENTE WHERE CLI_CODREP IN ('B0001')"))
        codigos.insert(r[1].toString() + u'\x1f' + r[2].toString(), texto(r[0]));
    const QByteArray sql =
        QByteArray(kUpdate) + (porPar ? QByteArray("WHERE CLI_CNPJ = ? AND CLI_CODREP = ?")
                                      : QByteArray("WHERE CLI_CODI = ? AND CLI_CNPJ = ? AND CLI_CODREP = ?"));
    vzbench::Rows nada;
    std::vector<QByteArray> p;
    for (const auto& r : linhas) {
        // Columns of the client statement: CODCLI, CODREP, NOME, INSCRICAO, CNPJ, ENDERECO, BAIRRO,
        // FANTASIA, TELEFONE, EMAIL, NUM_END, COMPLEMENTO, TIPO, CEP, COD_EST, DATA_CAD, NOME_CID,
        // OBS, DIAS, ATIVO, BLOQUEIO, CONDICAO.
        const QString status = vz::TDMConfig::StatusCliente(r[19].toString(), r[20].toString());
        p = {texto(r[2]),
             texto(r[7]),
             texto(r[3]),
             texto(r[8]),
             texto(r[9]),
             texto(r[5]),
             texto(r[10]),
             texto(r[11]),
             texto(r[6]),
             texto(r[12]),
             texto(r[13]),
             texto(r[14]),
             r[15].isNull() ? QByteArray() : texto(r[15]).left(10), // a DATE column
             texto(r[1]),
             texto(r[0]),
             texto(r[16]),
             texto(r[17]),
             QByteArray::number(r[18].isNull() ? 0 : r[18].toLongLong()),
             status.toLatin1(),
             "S",
             QByteArray::number(vz::TDMConfig::CalculaPrzMedioCliente(r[21].toString()))};
        if (!porPar) p.push_back(codigos.value(r[1].toString() + u'\x1f' + r[4].toString()));
        p.push_back(texto(r[4]));
        p.push_back(texto(r[1]));
        cfg.run(sql, p, false, nada);
    }
    cfg.commitRetaining();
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
                // The first release inserting them, beside the bare side; the tables it fills (empty
                // before) are emptied, untimed, before every run.
                const auto primeira = vzbench::record([&] { grava(false); });
                const QStringList cheias = vzbench::insertedTables(primeira, &dm->VZDtConfig.connection());
                auto esvazia = [&] {
                    for (const QString& t : cheias)
                        vztest::exec(dm->VZDtConfig, QStringLiteral("DELETE FROM ") + t);
                };
                const auto conteudo = [&] {
                    QStringList linhas;
                    for (const QString& t : cheias)
                        linhas << vztest::rows(dm->VZDtConfig, QStringLiteral("SELECT * FROM ") + t +
                                                                   QStringLiteral(" ORDER BY 1, 2"));
                    return linhas;
                };
                vzbench::BareDb bareErp(vzbench::paramsOf(dm->VZDtERP));
                vzbench::BareDb bareCfg(vzbench::paramsOf(dm->VZDtConfig));
                const vzbench::ConsultasLiberacao consultas = vzbench::consultasLiberacao(*dm);
                const auto nua = [&] {
                    vzbench::Nua n{bareErp, bareCfg};
                    vzbench::clientesNus(n, consultas, false, true);
                };
                const QStringList doProjeto = conteudo();
                esvazia();
                nua();
                const bool iguais = conteudo() == doProjeto;
                const vzbench::Comparison c1 =
                    vzbench::compare("  first release (insert) / bare, " +
                                         QByteArray::number(vzbench::executions(primeira)) + " statements",
                                     {esvazia, [&] { grava(false); }}, {esvazia, nua}, vezes);
                std::printf("  (bare rows %s)\n", iguais ? "the same" : "DIFFERENT");
                esvazia();
                grava(false);
                const int gravados = vztest::scalar(dm->VZDtConfig, "SELECT COUNT(*) FROM CLIENTE").toInt();
                std::printf("%s ERP, %d clients (first release inserting them: %.0f ms)\n", title, gravados,
                            c1.project);

                // The ERP statement of a reload as the driver sent it.
                QByteArray textoERP;
                for (const vzbench::Recorded& r : vzbench::record([&] { grava(true); }))
                    if (r.connection == &dm->VZDtERP.connection() && r.rows && textoERP.isEmpty())
                        textoERP = r.sql;
                vzbench::compare("  release reload / bare keyed update", {nullptr, [&] { grava(true); }},
                                 {nullptr, [&] { nuaReload(bareErp, bareCfg, textoERP, false); }}, vezes);
                if (referencia)
                    vzbench::compare(
                        "  reference: bare keyed update / bare update on representative and CNPJ",
                        {nullptr, [&] { nuaReload(bareErp, bareCfg, textoERP, false); }},
                        {nullptr, [&] { nuaReload(bareErp, bareCfg, textoERP, true); }}, 1, 0);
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
