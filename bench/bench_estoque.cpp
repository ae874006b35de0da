// Stock balance of the sold-out step: the item variants of a product configuration with their ERP
// balance (stock rows in two locations, proportion-order rows, order, production and ERP order
// quantities), on the ERP of every server set up here; the configuration database is a Firebird
// embedded file.
// Side by side with the bare work with the same result: the statements the step sends (recorded
// in an untimed run) replayed on bare connections, each prepared once, rows read and kept, the same
// commits (alternating after a warm-up; median ratio and spread over the rounds).
//   bench_estoque [products (default 2000)] [rounds (default 5)] [indices | sem-indices]
// The ERP gets the indexes a production ERP keeps for these look-ups (PEDIDO3 and OF1 by item);
// with "sem-indices" it keeps only the test fixture's primary keys: every variant then scans both
// tables (about 85 s per run at 2,000 products on Firebird, the server's work on both sides, so
// the whole run takes about an hour).
#include "BareReplay.h"
#include "BenchCompare.h"
#include "datamodule/UntDMConfig.h"
#include "support/TestDataModule.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>
#include <vector>

using vz::Value;

namespace {

const QStringList kCores{"001", "002", "003"};
const QStringList kTamanhos{"P", "M", "G", "GG"};

// One array insert of the rows (parameters :P0, :P1, ... in order), committed.
void insere(vz::TVZDatabase& db, const QString& tabela, const QString& colunas,
            const std::vector<std::vector<Value>>& linhas)
{
    if (linhas.empty()) return;
    const int n = int(linhas.front().size());
    QStringList pars;
    for (int i = 0; i < n; ++i) pars << QStringLiteral(":P%1").arg(i);
    vz::TVZQuery q;
    q.setDatabase(&db);
    q.sql().add(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(tabela, colunas, pars.join(", ")));
    const int lote = 5000;
    for (std::size_t ini = 0; ini < linhas.size(); ini += lote) {
        const int k = int(std::min<std::size_t>(lote, linhas.size() - ini));
        q.params().setArraySize(k);
        for (int r = 0; r < k; ++r)
            for (int c = 0; c < n; ++c)
                q.paramByName(QStringLiteral("P%1").arg(c)).setValueAt(r, linhas[ini + r][c]);
        q.ExecSQL(k);
    }
    db.commitRetaining();
}

void preenche(const vztest::ConnectionParams& p, int produtos, bool indices)
{
    vztest::loadErpFixture(p);
    vz::TVZDatabase db;
    vztest::configure(db, p);
    db.setConnected(true);
    std::vector<std::vector<Value>> prod, preco, pa, ordem, p3, of1, ofi, ped;
    for (int i = 0; i < produtos; ++i) {
        const QString c = QStringLiteral("B%1").arg(i, 6, 10, QLatin1Char('0'));
        prod.push_back(
            {Value(c), Value(QStringLiteral("Produto ") + c), Value("BEN"), Value("S"), Value("0001")});
        preco.push_back({Value(c), Value("001"), Value("P"), Value("NORM"), Value(10.0)});
        for (const QString& cor : kCores) {
            for (int t = 0; t < kTamanhos.size(); ++t) {
                const QString& tam = kTamanhos[t];
                pa.push_back({Value(c), Value(cor), Value(tam), Value("001"), Value(double((i + t) % 40))});
                pa.push_back({Value(c), Value(cor), Value(tam), Value("002"), Value(double(t + 1))});
                ordem.push_back({Value(c), Value(cor), Value(tam), Value("V"), Value(t + 1), Value("S")});
                if ((i + t) % 5 == 0)
                    p3.push_back(
                        {Value(QStringLiteral("%1").arg(p3.size() % 999999, 6, 10, QLatin1Char('0'))),
                         Value(c), Value(cor), Value(tam), Value(3.0)});
                if ((i + t) % 3 == 0)
                    ped.push_back({Value(QStringLiteral("B%1").arg(ped.size() / 50, 5, 10, QLatin1Char('0'))),
                                   Value(int(ped.size() % 50)), Value(c), Value(cor), Value(tam),
                                   Value(2.0)});
            }
        }
        if (i % 4 == 0) {
            const QString of = QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0'));
            of1.push_back({Value(of), Value(c), Value(i % 8 == 0 ? "0001" : "0005")});
            for (const QString& tam : kTamanhos)
                ofi.push_back({Value(of), Value("001"), Value(tam), Value(6.0)});
        }
    }
    insere(db, "PRODUTO_001", "CODIGO, DESCRICAO, COLECAO, ATIVO, MARCA", prod);
    insere(db, "TABPRECO_001", "CODIGO, REGIAO, TIPO, FAIXA_PRECO, PRECO_00", preco);
    insere(db, "PA_ITEN_001", "CODIGO, COR, TAM, DEPOSITO, QUANTIDADE", pa);
    insere(db, "PRODUTO_ORDEM_001", "CODIGO, COR, TAM, TIPO, ORDEM, ATIVO", ordem);
    insere(db, "PEDIDO3_001", "NUMERO, CODIGO, COR, TAM, QTDE", p3);
    insere(db, "OF1_001", "NUMERO, CODIGO, PERIODO", of1);
    insere(db, "OF_ITEN_001", "NUMERO, COR, TAM, QTDE", ofi);
    insere(db, "PED_ITEN_001", "NUMERO, ORDEM, CODIGO, COR, TAM, QTDE", ped);
    if (indices) {
        vztest::exec(db, "CREATE INDEX IDX_BENCH_PEDIDO3 ON PEDIDO3_001 (CODIGO, COR, TAM)");
        vztest::exec(db, "CREATE INDEX IDX_BENCH_OF1 ON OF1_001 (CODIGO)");
    }
    std::printf("  ERP rows: %zu products, %zu stock rows, %zu proportion-order rows, %zu PEDIDO3, %zu OF1, "
                "%zu OF_ITEN, %zu PED_ITEN\n",
                prod.size(), pa.size(), ordem.size(), p3.size(), of1.size(), ofi.size(), ped.size());
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int produtos = argc > 1 ? std::atoi(argv[1]) : 2000;
    const int vezes = argc > 2 ? std::atoi(argv[2]) : 5;
    const bool indices = !(argc > 3 && QByteArray(argv[3]) == "sem-indices");
    vz::RecordingUserInterface ui;
    vz::SetDMUserInterface(&ui);
    try {
        const vztest::SharedDatabase& erp = vztest::erpFixture(vztest::Server::FirebirdEmbedded);
        if (!erp.error.isEmpty()) throw vz::Exception(erp.error);
        const auto cfg = vztest::embeddedParams(vztest::scratchFile(QStringLiteral(".fdb")));
        vztest::createConfigDatabase(cfg, erp.params);
        std::printf("Stock balance of %d products x %lld colours x %lld sizes%s\n", produtos,
                    qlonglong(kCores.size()), qlonglong(kTamanhos.size()),
                    indices ? ", ERP indexes on PEDIDO3 and OF1 by item" : ", ERP without indexes by item");
        vztest::forEachServerErp(
            QStringLiteral("estoque"),
            [&](const vztest::ConnectionParams& p) { preenche(p, produtos, indices); },
            [&](const char* titulo, vz::TDMConfig& dm) {
                vztest::configure(dm.VZDtConfig, cfg);
                dm.VZDtConfig.setConnected(true);
                vztest::exec(dm.VZDtConfig, "DELETE FROM COLECAO WHERE COL_CONFIG = 1");
                vztest::exec(dm.VZDtConfig, "DELETE FROM TABPRECO WHERE TABP_CONFIG = 1");
                vztest::exec(dm.VZDtConfig, "DELETE FROM CONFIG WHERE CONF_CODIGO = 1");
                vztest::exec(
                    dm.VZDtConfig,
                    "INSERT INTO CONFIG (CONF_CODIGO, CONF_DESCRICAO, CONF_IDTPITEM, CONF_DTDEENTREGA, "
                    "CONF_DTATEENTREGA) VALUES (1, 'Medição', 'P', '2000-01-01', '2050-12-31')");
                vztest::exec(dm.VZDtConfig,
                             "INSERT INTO COLECAO (COL_CONFIG, COL_COLECAO) VALUES (1, 'BEN')");
                vztest::exec(dm.VZDtConfig,
                             "INSERT INTO TABPRECO (TABP_CONFIG, TABP_REGIAO) VALUES (1, '001')");
                dm.SelectVZQCadConfig(1);
                dm.setOpcaoSel(vz::coAltera);
                const auto passos = vzbench::record([&] { dm.SelectVZQProdutosEsgotar(); });
                vzbench::BareDb bareErp(vzbench::paramsOf(dm.VZDtERP));
                vzbench::BareDb bareCfg(vzbench::paramsOf(dm.VZDtConfig));
                const std::map<const vz::sql::Connection*, vzbench::BareDb*> bare{
                    {&dm.VZDtERP.connection(), &bareErp}, {&dm.VZDtConfig.connection(), &bareCfg}};
                vzbench::Rows linhas;
                vzbench::compare(
                    QByteArray("  ") + titulo + ", " + QByteArray::number(dm.VZQProdutos.recordCount()) +
                        " variants, " + QByteArray::number(vzbench::executions(passos)) + " statements",
                    vzbench::Side{nullptr, [&] { dm.SelectVZQProdutosEsgotar(); }},
                    vzbench::Side{nullptr, [&] { linhas = vzbench::replay(passos, bare); }}, vezes);
                dm.VZDtConfig.setConnected(false);
            });
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
