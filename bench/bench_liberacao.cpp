// Release of a configuration on every server set up here: an ERP (the fixture plus N clients with
// contacts of one representative and N products of one collection with a grid of 2 colours x 3
// sizes, priced in region 001) released into a new Firebird embedded configuration database.
// Every step runs side by side with a bare side written from what the step must write
// (BareLiberacao.h): the release's ERP queries and the configuration rows that decide what is
// written, read once, and the same rows written with prepared statements, committed as the
// release commits (alternating after a warm-up; median ratio and spread). Before timing, the bare
// side's rows are checked equal to the project's. Before every run of a first release the tables
// it fills are emptied, untimed, so both sides start from the same state.
//   bench_liberacao [clients and products (default 2000)] [rounds (default 5)]
#include "BareLiberacao.h"
#include "BareReplay.h"
#include "BenchCompare.h"
#include "datamodule/UntDMConfig.h"
#include "support/TestDataModule.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMap>

#include <cstdio>
#include <cstdlib>
#include <functional>

using vz::TVZQuery;
using vz::Value;

namespace {

// Executes `sql` once per row that `valor(row, param)` fills, as one array.
void insere(vz::TVZDatabase& db, const QString& sql, const QStringList& nomes, int linhas,
            const std::function<Value(int, int)>& valor)
{
    // Each name in `nomes` becomes an array parameter holding `linhas` values, and `valor(i, p)`
    // gives the value for row `i` of parameter `p`; the array size must be set before any slot is
    // filled.
    TVZQuery q;
    q.setDatabase(&db);
    q.sql().add(sql);
    q.params().setArraySize(linhas);
    // Parameters form the outer loop and rows the inner one, so `valor` is called `nomes.size() *
    // linhas` times before anything is sent.
    for (int p = 0; p < nomes.size(); ++p)
        for (int i = 0; i < linhas; ++i) q.paramByName(nomes[p]).setValueAt(i, valor(i, p));
    // All `linhas` rows go to the server in one execution of the statement rather than one
    // execution per row.
    q.ExecSQL(linhas);
    // Commits the rows so the later reads see them, while keeping the transaction open for the
    // next insert.
    db.commitRetaining();
}

QString cod(const char* prefixo, int i)
{
    // Pads the number to five digits after the prefix: cod("B", 7) gives "B00007". Because
    // contacts, prices and items derive their codes the same way, they line up with their client
    // or product.
    return QString::fromLatin1(prefixo) + QString::number(i).rightJustified(5, u'0');
}

// Loads the ERP fixture and then adds n clients, 2n contacts, n products, n prices and 6n rows
// each of grid items and item order.
void preenche(const vztest::ConnectionParams& p, int n)
{
    vztest::loadErpFixture(p);
    vz::TVZDatabase db;
    vztest::configure(db, p);
    db.setConnected(true);
    insere(
        db,
        "INSERT INTO ENTIDADE_001 (CODCLI, CODREP, NOME, FANTASIA, TIPO_ENTIDADE, TIPO, CNPJ, ENDERECO, CEP, "
        "TELEFONE, EMAIL, DATA_CAD, DIAS, ATIVO, BLOQUEIO, CONDICAO) VALUES (:CODCLI, 'B0001', :NOME, :NOME, "
        "'C', "
        "'2', :CNPJ, 'Rua da Medição', '90010150', '(51) 3000-0000', 'loja@exemplo.com.br', '2024-01-02', "
        "30, 'S', "
        ":BLOQ, '030060')",
        {"CODCLI", "NOME", "CNPJ", "BLOQ"}, n, [](int i, int p) {
            // `p` indexes {"CODCLI", "NOME", "CNPJ", "BLOQ"}. The statement uses :NOME for both
            // NOME and FANTASIA, so both columns get the same value.
            switch (p) {
            case 0: return Value(cod("B", i));
            case 1: return Value(QStringLiteral("Cliente de Medição Ação %1").arg(i));
            // The number is zero-padded to eight digits: for i = 42 this gives "00000042/0001-00".
            case 2: return Value(QStringLiteral("%1/0001-00").arg(i, 8, 10, QChar(u'0')));
            // Clients 0, 5, 10 and every fifth one after them are inserted blocked ('S'); all the
            // others get 'N'.
            default: return Value(i % 5 == 0 ? "S" : "N");
            }
        });
    insere(db,
           "INSERT INTO CONTATO_001 (CODCLI, TIPO, NOME, FONE, EMAIL, DT_NASC) VALUES (:CODCLI, '1', :NOME, "
           "'(51) 99999-0000', 'contato@exemplo.com.br', '1980-05-06')",
           {"CODCLI", "NOME"}, 2 * n, [](int i, int p) {
               // `i / 2` maps contacts 0 and 1 to client B00000, contacts 2 and 3 to B00001, and
               // so on, which gives each client two contacts.
               return p == 0 ? Value(cod("B", i / 2)) : Value(QStringLiteral("Contato %1").arg(i));
           });
    insere(db,
           "INSERT INTO PRODUTO_001 (CODIGO, DESCRICAO, COLECAO, PESO, UNIDADE, LINHA, MARCA, GRUPO, ATIVO, "
           "FAIXA) "
           "VALUES (:CODIGO, :DESCRICAO, 'B001', 0.25, 'PC', '00002', '0001', '001', 'S', '001')",
           {"CODIGO", "DESCRICAO"}, n, [](int i, int p) {
               return p == 0 ? Value(cod("X", i)) : Value(QStringLiteral("Produto de medição %1").arg(i));
           });
    insere(db,
           "INSERT INTO TABPRECO_001 (CODIGO, REGIAO, TIPO, FAIXA_PRECO, PRECO_00) VALUES (:CODIGO, '001', "
           "'P', 'NORM', 10)",
           {"CODIGO"}, n, [](int i, int) { return Value(cod("X", i)); });
    // These are static so the capture-less lambdas below can read them.
    static const char* cores[] = {"001", "002"};
    static const char* tams[] = {"P", "M", "G"};
    insere(db,
           "INSERT INTO PA_ITEN_001 (CODIGO, COR, TAM, DEPOSITO, QUANTIDADE, ATIVO) VALUES (:CODIGO, :COR, "
           ":TAM, '001', 5, 'S')",
           {"CODIGO", "COR", "TAM"}, 6 * n, [](int i, int p) {
               switch (p) {
               // Row i belongs to product i/6, has colour (i/3)%2 and size i%3. For example, i = 4
               // gives X00000, colour "002", size "M", and i = 7 gives X00001, colour "001", size
               // "M".
               case 0: return Value(cod("X", i / 6));
               case 1: return Value(cores[(i / 3) % 2]);
               default: return Value(tams[i % 3]);
               }
           });
    insere(db,
           "INSERT INTO PRODUTO_ORDEM_001 (CODIGO, COR, TAM, TIPO, ORDEM, ATIVO) VALUES (:CODIGO, :COR, "
           ":TAM, 'V', :ORDEM, 'S')",
           {"CODIGO", "COR", "TAM", "ORDEM"}, 6 * n, [](int i, int p) {
               switch (p) {
               case 0: return Value(cod("X", i / 6));
               case 1: return Value(cores[(i / 3) % 2]);
               case 2: return Value(tams[i % 3]);
               // Within each colour, the order is 1, 2 and 3 for sizes P, M and G.
               default: return Value(i % 3 + 1);
               }
           });
}

} // namespace

int main(int argc, char** argv)
{
    // The offscreen platform lets the QApplication run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // `atoi` turns a non-numeric argument into 0 clients and products.
    const int n = argc > 1 ? std::atoi(argv[1]) : 2000;
    // At least one round is always run, whatever the argument says.
    const int rodadas = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    // Messages from the data module are collected here; a failing step quotes them in its
    // exception text.
    vz::RecordingUserInterface ui;
    vz::SetDMUserInterface(&ui);
    try {
        // This Firebird embedded fixture is built once, and its parameters seed every
        // configuration database created below.
        const vztest::SharedDatabase& modelo = vztest::erpFixture(vztest::Server::FirebirdEmbedded);
        if (!modelo.error.isEmpty()) throw vz::Exception(modelo.error);
        std::printf(
            "Release of %d clients (2 contacts each) and %d products (6 items each) into a Firebird embedded "
            "configuration database, %d alternating rounds after a warm-up\n",
            n, n, rodadas);
        // Each server gets its own ERP fill, its own configuration file and its own data module.
        vztest::forEachServer(QStringLiteral("bench-liberacao"), [&](const char* title,
                                                                     const vztest::ConnectionParams& erp) {
            preenche(erp, n);
            // A new scratch file per server means every first release starts in an empty
            // configuration database.
            const auto cfg = vztest::embeddedParams(vztest::scratchFile(QStringLiteral(".fdb")));
            vztest::createConfigDatabase(cfg, modelo.params);
            auto dm = vztest::newDataModule(erp, cfg);
            // Both parameters are set to "S" here and read back further down to choose the bare
            // side's item path.
            dm->sParamVEN180 = QStringLiteral("S");
            dm->sParamVEN190 = QStringLiteral("S");
            // This matches CONF_CODIGO of the CONFIG row inserted next; the product, item and
            // order steps pass it to their bare side.
            const int conf = 1;
            vztest::exec(dm->VZDtConfig,
                         "INSERT INTO CONFIG (CONF_CODIGO, CONF_DESCRICAO, CONF_EMPPAT, CONF_IDTPITEM, "
                         "CONF_DTDEENTREGA, "
                         "CONF_DTATEENTREGA) VALUES (1, 'Medição', '_001', 'P', '2000-01-01', '2050-12-31')");
            vztest::exec(
                dm->VZDtConfig,
                "INSERT INTO COLECAO (COL_CONFIG, COL_COLECAO, COL_DESCRICAO) VALUES (1, 'B001', 'B')");
            vztest::exec(
                dm->VZDtConfig,
                "INSERT INTO TABPRECO (TABP_CONFIG, TABP_REGIAO, TABP_DESCRICAO) VALUES (1, '001', 'T')");
            // Links representative B0001, which is the CODREP of every client inserted by
            // `preenche`.
            vztest::exec(dm->VZDtConfig,
                         "INSERT INTO CONFIG_REPRES (CONF_CODIGO, CODREP) VALUES (1, 'B0001')");
            dm->SelectVZQCadConfig(conf);
            // The bare connections use the same parameters as the data module's ERP and
            // configuration databases, so both sides read and write the same data.
            vzbench::BareDb bareErp(vzbench::paramsOf(dm->VZDtERP));
            vzbench::BareDb bareCfg(vzbench::paramsOf(dm->VZDtConfig));
            // The release's queries are taken once here and shared by every bare step.
            const vzbench::ConsultasLiberacao consultas = vzbench::consultasLiberacao(*dm);
            std::printf("%s ERP\n", title);
            // The rows of `tabela` as the configuration database holds them now.
            const auto conteudo = [&](const QStringList& tabelas) {
                QStringList linhas;
                for (const QString& t : tabelas)
                    linhas << vztest::rows(dm->VZDtConfig, QStringLiteral("SELECT * FROM ") + t +
                                                               QStringLiteral(" ORDER BY 1, 2, 3, 4"));
                return linhas;
            };
            const auto exec = [&](const QString& sql) { vztest::exec(dm->VZDtConfig, sql); };
            // A first release starts from empty tables: those it fills must be empty before its
            // recorded run and are emptied before every timed run. `desfaz` undoes what the step
            // wrote (untimed) before the bare side's rows are compared with the project's.
            const auto passo = [&](const char* nome, int linhas, bool primeira, const QStringList& tabelas,
                                   const std::function<void()>& desfaz, const std::function<bool()>& f,
                                   const std::function<void(vzbench::Nua&)>& nua) {
                // Runs the project's step; if it returns false, the step's name and the collected
                // UI messages are thrown.
                const auto roda = [&] {
                    if (!f())
                        throw vz::Exception(QStringLiteral("%1 falhou: %2")
                                                .arg(QLatin1String(nome), ui.messages.join(" / ")));
                };
                int execucoesNua = 0;
                // Each bare run gets a fresh `Nua` over the shared connections, and the statement
                // count of the last run is kept for the printout.
                const auto rodaNua = [&] {
                    vzbench::Nua n{bareErp, bareCfg};
                    nua(n);
                    execucoesNua = n.execucoes;
                };
                std::function<void()> esvazia;
                // Only a first release checks that its tables are empty and empties them before
                // each timed run. The other steps leave `esvazia` empty, and compare gets no setup
                // for them.
                if (primeira) {
                    for (const QString& t : tabelas)
                        if (vztest::scalar(dm->VZDtConfig, QStringLiteral("SELECT COUNT(*) FROM ") + t)
                                .toInt() != 0)
                            throw vz::Exception(QStringLiteral("%1 já tinha linhas").arg(t));
                    esvazia = [&exec, tabelas] {
                        for (const QString& t : tabelas) exec(QStringLiteral("DELETE FROM ") + t);
                    };
                }
                // The recorded run executes the project's step once and counts its statements. Its
                // rows are what the bare side must reproduce.
                const int execucoes = vzbench::executions(vzbench::record(roda));
                const QStringList doProjeto = conteudo(tabelas);
                // The tables are emptied for a first release and undone by `desfaz` for a rewrite.
                // With neither, as in "nothing changed", the bare side runs over the project's
                // rows and must leave them as they are.
                if (esvazia) esvazia();
                if (desfaz) desfaz();
                rodaNua();
                const bool iguais = conteudo(tabelas) == doProjeto;
                // Both sides get the same setup, so every timed run of a first release starts from
                // empty tables.
                const vzbench::Comparison c =
                    vzbench::compare(QByteArray("  ") + nome + ", " + QByteArray::number(linhas) + " rows",
                                     vzbench::Side{esvazia, roda}, vzbench::Side{esvazia, rodaNua}, rodadas);
                // The expression linhas * 1000 / time treats the time as milliseconds. For
                // example, 2000 rows in 40 ms gives 50000 rows/s.
                std::printf(
                    "  %-44s %9.0f rows/s (bare %.0f rows/s); statements %d (bare %d); bare rows %s\n", "",
                    linhas * 1000.0 / c.project, linhas * 1000.0 / c.bare, execucoes, execucoesNua,
                    iguais ? "the same" : "DIFFERENT");
                // The step's own state for the next one.
                if (esvazia) esvazia();
                roda();
            };
            const QStringList clientes{QStringLiteral("CLIENTE"), QStringLiteral("CONTATO_CLI")};
            // Every client's name and CLI_IDENVIADO are overwritten, so the bare side's reload
            // matches the project's rows only if it rewrites each client.
            const auto mudaClientes = [&] {
                exec(QStringLiteral("UPDATE CLIENTE SET CLI_NOME = 'x', CLI_IDENVIADO = 'x'"));
            };
            passo(
                "clients, first release (insert + contacts)", n, true, clientes, nullptr,
                [&] { return dm->GravaCfgClientes(false, nullptr, true); },
                [&](vzbench::Nua& nua) { vzbench::clientesNus(nua, consultas, false, true); });
            passo(
                "clients, again with nothing changed", n, false, clientes, nullptr,
                [&] { return dm->GravaCfgClientes(false, nullptr, true); },
                [&](vzbench::Nua& nua) { vzbench::clientesNus(nua, consultas, false, true); });
            passo(
                "clients, reload (update all)", n, false, clientes, mudaClientes,
                [&] { return dm->GravaCfgClientes(true, nullptr, true); },
                [&](vzbench::Nua& nua) { vzbench::clientesNus(nua, consultas, true, true); });
            // Both flags come from the "S" parameters set above, so both are true in this run.
            const bool porFaixa = dm->sParamVEN180 == QLatin1String("S");
            const bool porGrupo = dm->sParamVEN190 == QLatin1String("S");
            // Pass 1 is a first release into empty tables. Pass 2 rewrites over the rows that pass
            // 1 left behind.
            for (int vez = 1; vez <= 2; ++vez) {
                // Returns a deleter for table `t`; the table name is captured by value and `exec`
                // by reference.
                const auto apaga = [&](const char* t) {
                    return [&exec, t] { exec(QStringLiteral("DELETE FROM ") + QLatin1String(t)); };
                };
                passo(
                    vez == 1 ? "products, first release" : "products, rewrite", n, vez == 1,
                    {QStringLiteral("PRODUTO")}, apaga("PRODUTO"),
                    [&] { return dm->GravaCfgProdutos(nullptr); },
                    [&](vzbench::Nua& nua) { vzbench::produtosNus(nua, consultas, conf); });
                passo(
                    vez == 1 ? "item grid, first release" : "item grid, rewrite", 6 * n, vez == 1,
                    {QStringLiteral("PA_ITEN")}, apaga("PA_ITEN"),
                    [&] { return dm->GravaCfgPAITEN(nullptr); },
                    [&](vzbench::Nua& nua) { vzbench::itensNus(nua, consultas, conf, porFaixa, porGrupo); });
                // The row count is read from the ERP itself, so it includes any TIPO 'V' rows the
                // fixture holds besides the 6n added by `preenche`.
                const int ordem =
                    vztest::scalar(dm->VZDtERP, "SELECT COUNT(*) FROM PRODUTO_ORDEM_001 WHERE TIPO = 'V'")
                        .toInt();
                passo(
                    vez == 1 ? "item order, first release" : "item order, rewrite", ordem, vez == 1,
                    {QStringLiteral("PRODUTO_ORDEM")}, apaga("PRODUTO_ORDEM"),
                    [&] { return dm->GravaCfgOrdemProdutos(nullptr); },
                    [&](vzbench::Nua& nua) { vzbench::ordemNua(nua, consultas, conf); });
            }
        });
    } catch (const vz::Exception& e) {
        // Any failure, from the project or from a mismatch check, ends the run with status 1.
        std::fprintf(stderr, "%s\n", e.message().toLocal8Bit().constData());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
