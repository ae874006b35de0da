// Financial block of a transferred order: the five rules at their boundaries, the parameters that
// switch them, the reason chosen, open receivables and open orders (one company and all companies),
// and the credit limit on Firebird embedded, the Firebird server and PostgreSQL; the average payment
// term on the (Firebird) configuration database.
#include "FincomFixture.h"

#include "datamodule/RegrasFinanceiras.h"

#include <array>
#include <functional>
#include <vector>

using fincom::FincomTest;
using vz::Value;

namespace {

// A CNPJ shared by client rows. Rule 2, rule 4 and the open amount reach all rows with the same
// CNPJ, compared with blanks removed.
const QString kCnpj = "55.666.777/0001-88";

QDate hoje()
{
    // Dates are relative to the current day, so every boundary case holds whatever day the test
    // runs.
    return QDate::currentDate();
}

class Bloqueio : public FincomTest {};

// ven overrides the neutral parameters set before each case. prepara writes the client rows.
// motivo is the expected reason: empty when not blocked, or when the rule has no message.
struct CasoBloqueio {
    const char* nome;
    std::vector<std::pair<int, QString>> ven; // "VEN" parameters over the neutral set
    std::function<void(Bloqueio&)> prepara;   // rows of client T00001 (and neighbours)
    double valorPedido;
    bool bloqueado;
    const char* motivo;
};

// Client T00001 with every rule switched on and nothing to block it.
void clienteEmDia(Bloqueio& t)
{
    // Analysis 10 days old, credit 10000, and a receivable issued 5 days ago that is due in 25.
    // With kTodas and an order of 100, no rule blocks.
    t.cliente("T00001", Value(kCnpj), Value(hoje().addDays(-10)), Value(10000.0));
    t.receber("TR1", "T00001", hoje().addDays(-5), hoje().addDays(25), 100);
}

// Client T00001 for whom every rule applies: old credit analysis, no receivable of its own (rule
// 3 goes by code) but an overdue one of another client row with its CNPJ (rule 2 and the open
// amount go by CNPJ), no credit, last receivable issued 100 days ago.
void clienteComTudo(Bloqueio& t)
{
    // Each rule blocks on its own. The analysis is 365 days old against 180. T00002 has a
    // receivable 70 days overdue under the same CNPJ. T00001 has no receivable of its own. Credit
    // 0 is below the open 100. The last receivable was issued 100 days ago against 30.
    t.cliente("T00001", Value(kCnpj), Value(hoje().addDays(-365)), Value(0.0));
    t.cliente("T00002", Value(kCnpj));
    t.receber("TR1", "T00002", hoje().addDays(-100), hoje().addDays(-70), 100);
}

// Rules 2, 3 and 4 switched on, and rule 5 set to 30 days. The analysis period keeps the neutral
// "180".
const std::vector<std::pair<int, QString>> kTodas = {{30, "S"}, {40, "S"}, {50, "S"}, {240, "30"}};

// Inside a send batch the transfer reads the rules' values with the client's row: the decision
// taken on that row, for a client with a CNPJ, by a rules service of its own on the module's
// connections.
bool bloqueioNaLeituraDoCliente(vz::TDMConfig& dm, const QString& cli, double valor, QString& motivo)
{
    // Built on dm.FCacheEnvio, so callers run it between IniciaCacheEnvio and EncerraCacheEnvio.
    vz::TRegrasFinanceiras servico(dm, dm.VZDtERP, dm.VZDtConfig, dm.FCacheEnvio);
    const vz::TRegrasFinanceiras::ColunasRegras regras = servico.ColunasDaLeituraDoCliente("CLI");
    vz::TVZQuery q;
    q.setDatabase(&dm.VZDtERP);
    // The trailing comma is added only when rule columns follow, so the SELECT list stays valid
    // either way.
    q.sql().add("SELECT CLI.CODCLI, CLI.CNPJ, CLI.DT_ANALISE, CLI.CREDITO" +
                QString(regras.linhas.isEmpty() ? "" : ","));
    for (const QString& l : regras.linhas) q.sql().add(l);
    q.sql().add("FROM " + dm.DBLocal("ENTIDADE") + " CLI WHERE CLI.CODCLI = :CODCLI_TESTE");
    q.paramByName("CODCLI_TESTE").setAsString(cli);
    // Each name/date pair of regras.datas binds a parameter used by the extra column lines.
    for (const auto& d : regras.datas) q.paramByName(d.first).setAsDate(d.second);
    q.Open();
    // With no rule columns, nullptr tells Bloqueio that the query carries none; otherwise it reads
    // them from q.
    return servico.Bloqueio(cli, valor, motivo, q.fieldByName("CNPJ")->value(),
                            q.fieldByName("DT_ANALISE")->value(), q.fieldByName("CREDITO")->value(),
                            regras.linhas.isEmpty() ? nullptr : &q);
}

} // namespace

// Each case checks BloqueioPedidoFinanceiroERP's result and reason at a rule's boundary. Rule 1:
// the analysis blocks one day past VEN 60; a non-numeric VEN 60 blocks from yesterday back; a NULL
// date never blocks. Rule 2: only status-"N" receivables left unpaid past their due date count.
// Rule 4: limit 1000, open 400 and orders 5 × 100 leave exactly 100, so 100.01 blocks. Rule 5: a
// status-"CH" receivable is ignored, while a receivable in company _002 counts.
TEST_P(Bloqueio, RegrasNosLimitesEMotivo)
{
    const std::vector<CasoBloqueio> casos = {
        {"nenhuma_regra", kTodas, clienteEmDia, 100, false, ""},
        // 1: credit analysis, "VEN" 60 days.
        {"analise_no_limite",
         {},
         [](Bloqueio& t) { t.cliente("T00001", Value(kCnpj), Value(hoje().addDays(-180))); },
         0,
         false,
         ""},
        {"analise_vencida",
         {},
         [](Bloqueio& t) { t.cliente("T00001", Value(kCnpj), Value(hoje().addDays(-181))); },
         0,
         true,
         "0001"},
        {"analise_ven60_30",
         {{60, "30"}},
         [](Bloqueio& t) { t.cliente("T00001", Value(kCnpj), Value(hoje().addDays(-31))); },
         0,
         true,
         "0001"},
        {"analise_ven60_nao_numero_hoje",
         {{60, "x"}},
         [](Bloqueio& t) { t.cliente("T00001", Value(kCnpj), Value(hoje())); },
         0,
         false,
         ""},
        {"analise_ven60_nao_numero_ontem",
         {{60, "x"}},
         [](Bloqueio& t) { t.cliente("T00001", Value(kCnpj), Value(hoje().addDays(-1))); },
         0,
         true,
         "0001"},
        {"analise_vazia", {{60, "0"}}, [](Bloqueio& t) { t.cliente("T00001", Value(kCnpj)); }, 0, false, ""},
        // 2: overdue receivables, "VEN" 30.
        {"atraso",
         {{30, "S"}},
         [](Bloqueio& t) {
             t.cliente("T00001", Value(kCnpj));
             t.receber("TR1", "T00001", hoje().addDays(-40), hoje().addDays(-1), 100);
         },
         0,
         true,
         "0002"},
        {"atraso_desligado",
         {{30, "N"}},
         [](Bloqueio& t) {
             t.cliente("T00001", Value(kCnpj));
             t.receber("TR1", "T00001", hoje().addDays(-40), hoje().addDays(-1), 100);
         },
         0,
         false,
         ""},
        {"atraso_vence_hoje",
         {{30, "S"}},
         [](Bloqueio& t) {
             t.cliente("T00001", Value(kCnpj));
             t.receber("TR1", "T00001", hoje().addDays(-40), hoje(), 100);
         },
         0,
         false,
         ""},
        {"atraso_status_ch",
         {{30, "S"}},
         [](Bloqueio& t) {
             t.cliente("T00001", Value(kCnpj));
             t.receber("TR1", "T00001", hoje().addDays(-40), hoje().addDays(-1), 100, 0, "CH");
         },
         0,
         false,
         ""},
        {"atraso_pago",
         {{30, "S"}},
         [](Bloqueio& t) {
             t.cliente("T00001", Value(kCnpj));
             t.receber("TR1", "T00001", hoje().addDays(-40), hoje().addDays(-1), 100, 100);
         },
         0,
         false,
         ""},
        {"atraso_de_outro_cadastro_do_cnpj",
         {{30, "S"}},
         [](Bloqueio& t) {
             t.cliente("T00001", Value(kCnpj));
             t.cliente("T00002", Value(kCnpj));
             t.receber("TR1", "T00002", hoje().addDays(-40), hoje().addDays(-1), 100);
         },
         0,
         true,
         "0002"},
        {"atraso_cnpj_com_brancos",
         {{30, "S"}},
         [](Bloqueio& t) {
             t.cliente("T00001", Value(" 55666777000188"));
             t.cliente("T00002", Value("556 66777000188 "));
             t.receber("TR1", "T00002", hoje().addDays(-40), hoje().addDays(-1), 100);
         },
         0,
         true,
         "0002"},
        // 3: no receivable, "VEN" 40 (by client code).
        {"sem_duplicatas",
         {{40, "S"}},
         [](Bloqueio& t) { t.cliente("T00001", Value(kCnpj)); },
         0,
         true,
         "0003"},
        {"sem_duplicatas_desligado",
         {{40, "N"}},
         [](Bloqueio& t) { t.cliente("T00001", Value(kCnpj)); },
         0,
         false,
         ""},
        {"duplicata_paga_conta",
         {{40, "S"}},
         [](Bloqueio& t) {
             t.cliente("T00001", Value(kCnpj));
             t.receber("TR1", "T00001", hoje().addDays(-400), hoje().addDays(-370), 100, 100);
         },
         0,
         false,
         ""},
        // 4: credit limit, "VEN" 50: limit 1000, open 400, orders 500.
        {"limite_igual_ao_valor",
         {{50, "S"}},
         [](Bloqueio& t) {
             t.cliente("T00001", Value(kCnpj), Value(), Value(1000.0));
             t.receber("TR1", "T00001", hoje().addDays(-5), hoje().addDays(25), 400);
             t.pedido("T90001", "T00001", 0, {{5, 100, 0}});
         },
         100,
         false,
         ""},
        {"limite_excedido",
         {{50, "S"}},
         [](Bloqueio& t) {
             t.cliente("T00001", Value(kCnpj), Value(), Value(1000.0));
             t.receber("TR1", "T00001", hoje().addDays(-5), hoje().addDays(25), 400);
             t.pedido("T90001", "T00001", 0, {{5, 100, 0}});
         },
         100.01,
         true,
         "0004"},
        {"limite_desligado",
         {{50, "N"}},
         [](Bloqueio& t) { t.cliente("T00001", Value(kCnpj), Value(), Value(1000.0)); },
         1e6,
         false,
         ""},
        {"limite_nulo",
         {{50, "S"}},
         [](Bloqueio& t) { t.cliente("T00001", Value(kCnpj)); },
         0.01,
         true,
         "0004"},
        // 5: days since the last receivable, "VEN" 240.
        {"ultima_compra_no_limite",
         {{240, "30"}},
         [](Bloqueio& t) {
             t.cliente("T00001", Value(kCnpj));
             t.receber("TR1", "T00001", hoje().addDays(-30), hoje(), 100, 100);
         },
         0,
         false,
         ""},
        {"ultima_compra_vencida",
         {{240, "30"}},
         [](Bloqueio& t) {
             t.cliente("T00001", Value(kCnpj));
             t.receber("TR1", "T00001", hoje().addDays(-31), hoje(), 100, 100);
         },
         0,
         true,
         "0005"},
        {"ultima_compra_so_status_n",
         {{240, "30"}},
         [](Bloqueio& t) {
             t.cliente("T00001", Value(kCnpj));
             t.receber("TR1", "T00001", hoje().addDays(-40), hoje(), 100, 100);
             t.receber("TR2", "T00001", hoje().addDays(-1), hoje().addDays(29), 100, 0, "CH");
         },
         0,
         true,
         "0005"},
        {"ultima_compra_desligada",
         {{240, "0"}},
         [](Bloqueio& t) { t.cliente("T00001", Value(kCnpj)); },
         0,
         false,
         ""},
        {"nunca_comprou",
         {{240, "30"}},
         [](Bloqueio& t) { t.cliente("T00001", Value(kCnpj)); },
         0,
         true,
         "0005"},
        {"ultima_compra_em_outra_empresa",
         {{240, "30"}},
         [](Bloqueio& t) {
             t.cliente("T00001", Value(kCnpj));
             t.receber("TR1", "T00001", hoje().addDays(-100), hoje(), 100, 100);
             t.cliente("T00001", Value(kCnpj), Value(), Value(), "_002");
             t.receber("TR2", "T00001", hoje().addDays(-5), hoje().addDays(25), 100, 0, "N", "_002");
         },
         0,
         false,
         ""},
        // Every rule at once: the reason is the first applying rule that has a message.
        {"todas_as_regras", kTodas, clienteComTudo, 0, true, "0001"},
        {"todas_mensagens_2_e_4", kTodas,
         [](Bloqueio& t) {
             // Messages 1, 3 and 5 are deleted, so the first applying rule that still has one,
             // rule 2, gives "0002".
             clienteComTudo(t);
             vztest::run(t.erp(), "DELETE FROM MENSAGEM_001 WHERE PADRAO IN ('1', '3', '5')");
         },
         0, true, "0002"},
        {"todas_sem_mensagem", kTodas,
         [](Bloqueio& t) {
             clienteComTudo(t);
             // With no messages at all the order still blocks, but the reason is empty.
             vztest::run(t.erp(), "DELETE FROM MENSAGEM_001");
         },
         0, true, ""},
        // A client without CNPJ is itself only: others without CNPJ lend it nothing.
        {"sem_cnpj_nao_herda",
         {{30, "S"}, {50, "S"}, {240, "30"}},
         [](Bloqueio& t) {
             // The empty CNPJ links T00001 to nothing. T00002's 5000 overdue neither counts as
             // T00001's overdue nor fills its 1000 limit, and T00001's own receivable, issued 5
             // days ago, satisfies rule 5.
             t.cliente("T00001", Value(""), Value(), Value(1000.0));
             t.receber("TR1", "T00001", hoje().addDays(-5), hoje().addDays(-1), 100, 100);
             t.cliente("T00002", Value(""));
             t.receber("TR2", "T00002", hoje().addDays(-40), hoje().addDays(-1), 5000);
         },
         0,
         false,
         ""},
        {"sem_cnpj_ultima_compra_propria",
         {{240, "30"}},
         [](Bloqueio& t) {
             t.cliente("T00001", Value(""));
             t.receber("TR1", "T00001", hoje().addDays(-100), hoje(), 100, 100);
             t.cliente("T00002", Value(""));
             t.receber("TR2", "T00002", hoje().addDays(-1), hoje().addDays(29), 100);
         },
         0,
         true,
         "0005"},
        {"cnpj_nulo_nao_herda",
         {{30, "S"}},
         [](Bloqueio& t) {
             // A NULL CNPJ does not match T00002's empty one.
             t.cliente("T00001", Value());
             t.cliente("T00002", Value(""));
             t.receber("TR2", "T00002", hoje().addDays(-40), hoje().addDays(-1), 5000);
         },
         0,
         false,
         ""},
        {"sem_cnpj_atraso_proprio",
         {{30, "S"}},
         [](Bloqueio& t) {
             t.cliente("T00001", Value(""));
             t.receber("TR1", "T00001", hoje().addDays(-40), hoje().addDays(-1), 100);
         },
         0,
         true,
         "0002"},
    };

    for (const CasoBloqueio& c : casos) {
        SCOPED_TRACE(c.nome);
        // Rolls back the previous case's rows and parameters.
        desfaz();
        // Neutral set: rules 2, 3, 4 and 5 off, analysis period 180 days.
        for (const auto& [cod, valor] :
             std::vector<std::pair<int, QString>>{{30, "N"}, {40, "N"}, {50, "N"}, {60, "180"}, {240, "0"}})
            parametro("VEN", cod, valor);
        for (const auto& [cod, valor] : c.ven) parametro("VEN", cod, valor);
        c.prepara(*this);
        // "LIXO" proves the reason is always overwritten, even with the empty string.
        QString motivo = "LIXO";
        EXPECT_EQ(dm->BloqueioPedidoFinanceiroERP("99999", "T00001", c.valorPedido, motivo), c.bloqueado);
        EXPECT_EQ(motivo, QString(c.motivo));
        // The same inside a send batch, twice (the second time on the statements kept prepared).
        dm->IniciaCacheEnvio();
        for (int vez = 1; vez <= 2; ++vez) {
            SCOPED_TRACE(vez == 1 ? "lote" : "lote, de novo");
            motivo = "LIXO";
            EXPECT_EQ(dm->BloqueioPedidoFinanceiroERP("99999", "T00001", c.valorPedido, motivo), c.bloqueado);
            EXPECT_EQ(motivo, QString(c.motivo));
        }
        const QString cnpj = vztest::scalar(erp(), "SELECT CNPJ FROM ENTIDADE_001 WHERE CODCLI = 'T00001'")
                                 .toString()
                                 .trimmed();
        // The client-read path runs only for a client whose trimmed CNPJ is not empty, which is
        // the case bloqueioNaLeituraDoCliente covers.
        if (!cnpj.isEmpty()) {
            SCOPED_TRACE("com a leitura do cliente");
            motivo = "LIXO";
            EXPECT_EQ(bloqueioNaLeituraDoCliente(*dm, "T00001", c.valorPedido, motivo), c.bloqueado);
            EXPECT_EQ(motivo, QString(c.motivo));
        }
        // The batch ends before the next case's desfaz.
        dm->EncerraCacheEnvio();
    }
}

// Inside a send batch the client's receivables and orders are read again for every order (an
// order sent in the batch counts for the next one of the client); the parameters are read once
// per batch and the next batch reads them again.
TEST_P(Bloqueio, NoLoteSomasRelidasEParametrosDoLote)
{
    for (const auto& [cod, valor] :
         std::vector<std::pair<int, QString>>{{30, "S"}, {40, "N"}, {50, "S"}, {60, "180"}, {240, "0"}})
        parametro("VEN", cod, valor);
    parametro("FIN", 90, "N");
    parametro("FIN", 130, "N");
    cliente("T00001", Value(kCnpj), Value(hoje().addDays(-10)), Value(1000.0));
    dm->IniciaCacheEnvio();
    QString motivo = "LIXO";
    // Limit 1000 with nothing open: 600 fits. The order of 500 written next counts for order 2
    // (500 + 600 > 1000, "0004").
    EXPECT_FALSE(dm->BloqueioPedidoFinanceiroERP("1", "T00001", 600, motivo));
    EXPECT_EQ(motivo, "");
    pedido("T90001", "T00001", 0, {{5, 100, 0}});
    EXPECT_TRUE(dm->BloqueioPedidoFinanceiroERP("2", "T00001", 600, motivo));
    EXPECT_EQ(motivo, "0004");
    receber("TR1", "T00001", hoje().addDays(-40), hoje().addDays(-1), 100);
    // An overdue receivable of 100 gives "0002". Open 100 + orders 500 + 100 stay within the
    // limit, so only rule 2 applies.
    EXPECT_TRUE(dm->BloqueioPedidoFinanceiroERP("3", "T00001", 100, motivo));
    EXPECT_EQ(motivo, "0002");
    // Rules switched off during the batch: the batch goes on with the parameters it read.
    parametro("VEN", 30, "N");
    parametro("VEN", 50, "N");
    // Rules 2 and 4 are switched off in mid-batch, but the batch still blocks on the parameters it
    // read. The next batch rereads them and lets order 5 through.
    EXPECT_TRUE(dm->BloqueioPedidoFinanceiroERP("4", "T00001", 100, motivo));
    dm->EncerraCacheEnvio();
    dm->IniciaCacheEnvio();
    EXPECT_FALSE(dm->BloqueioPedidoFinanceiroERP("5", "T00001", 100, motivo));
    EXPECT_EQ(motivo, "");
    dm->EncerraCacheEnvio();
}

// A failing read stops the decision with an error (no message box, no silent "no receivable").
TEST_P(Bloqueio, FalhaDeLeituraLevantaErro)
{
    // Records messages instead of showing them; the test checks that none were sent.
    vz::RecordingUserInterface ui;
    vz::SetDMUserInterface(&ui);
    for (const auto& [cod, valor] :
         std::vector<std::pair<int, QString>>{{30, "N"}, {40, "S"}, {50, "N"}, {240, "0"}})
        parametro("VEN", cod, valor);
    cliente("T00001", Value(kCnpj));
    // SelectVZQArqLocal reloads ARQLOCAL with the 'RECEBER_XYZ' row. With only rule 3 switched on,
    // the decision must throw vz::EDatabaseError.
    vztest::run(erp(), "INSERT INTO ARQLOCAL (ARQUIVO) VALUES ('RECEBER_XYZ')");
    dm->SelectVZQArqLocal();
    QString motivo;
    EXPECT_THROW(dm->BloqueioPedidoFinanceiroERP("1", "T00001", 0, motivo), vz::EDatabaseError);
    // The global interface is reset before the check, so it never points at the destroyed local
    // `ui` afterwards.
    vz::SetDMUserInterface(nullptr);
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join(" / ").toStdString();
}

TEST_P(Bloqueio, DuplicatasEmAtrasoSemCnpjVaoPeloCodigo)
{
    // Two clients with empty CNPJs: T00002's 5000 overdue counts for T00002 alone, in both the
    // overdue check and the open amount.
    cliente("T00001", Value(""));
    cliente("T00002", Value(""));
    receber("TR2", "T00002", hoje().addDays(-40), hoje().addDays(-1), 5000);
    EXPECT_FALSE(dm->DuplicatasAtrasoERP("T00001"));
    EXPECT_TRUE(dm->DuplicatasAtrasoERP("T00002"));
    EXPECT_DOUBLE_EQ(dm->ValorEmAbertoERP("T00001"), 0.0);
    EXPECT_DOUBLE_EQ(dm->ValorEmAbertoERP("T00002"), 5000.0);
}

// ---- open receivables and orders over one or all companies -----------------------------------------

class Totais : public FincomTest {};

// ValorEmAbertoERP per company, FIN 90 and FIN 130. FIN 90 "S" adds the other company's rows with
// the same CNPJ: 2350.75 becomes 2700.75. A 'RECEBER_001' row in ARQLOCAL brings it back to
// 2350.75. FIN 130 "S" adds receivables of other statuses: 3150.00 becomes 6345.30, and a blank
// FIN 130 does the same here.
TEST_P(Totais, ValorEmAbertoPorEmpresaEStatus)
{
    struct Caso {
        const char* empresa;
        const char* fin90;
        const char* fin130;
        bool catalogo;
        const char* cliente;
        double esperado;
    };
    // Client 00001 of _001 and client 00003 of _002 share a CNPJ.
    const Caso casos[] = {
        {"_001", "N", "N", false, "00001", 2350.75}, {"_001", "S", "N", false, "00001", 2700.75},
        {"_001", "S", "N", true, "00001", 2350.75},  {"_001", "N", "N", false, "00004", 3150.00},
        {"_001", "N", "S", false, "00004", 6345.30}, {"_001", "N", " ", false, "00004", 6345.30},
        {"_001", "N", "N", false, "00005", 1120.00}, {"_001", "N", "S", false, "00005", 2010.40},
        {"_002", "S", "S", false, "00003", 2700.75}, {"_002", "N", "S", false, "00003", 350.00},
        {"_001", "S", "S", false, "99999", 0.0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.empresa) + " FIN90=" + c.fin90 + " FIN130=" + c.fin130 + " cli " +
                     c.cliente + (c.catalogo ? " catalogo" : ""));
        desfaz();
        // "_001" becomes the company code "001" under which the parameters are written.
        const QString emp = QString(c.empresa).mid(1);
        parametro("FIN", 90, c.fin90, emp);
        parametro("FIN", 130, c.fin130, emp);
        // Switches the module to the case's company suffix before reading.
        dm->setEmpresaPat(c.empresa);
        if (c.catalogo) {
            vztest::run(erp(), "INSERT INTO ARQLOCAL (ARQUIVO) VALUES ('RECEBER_001')");
            dm->SelectVZQArqLocal();
        }
        EXPECT_NEAR(dm->ValorEmAbertoERP(c.cliente), c.esperado, 1e-6);
        // The same open amount where the rules read it together with the last issue date: the
        // credit limit decides a cent either side of the order value it leaves.
        for (const auto& [cod, valor] : std::vector<std::pair<int, QString>>{
                 {30, "N"}, {40, "N"}, {50, "S"}, {60, "99999"}, {240, "99999"}})
            parametro("VEN", cod, valor, emp);
        // The client's CREDITO, or 0 when the client has none.
        const double limite = vztest::scalar(erp(),
                                             "SELECT COALESCE(MAX(CREDITO), 0) FROM ENTIDADE" +
                                                 QString(c.empresa) + " WHERE CODCLI = :C",
                                             {{"C", Value(c.cliente)}})
                                  .toDouble();
        // borda is the order value that brings open amount plus orders exactly to the limit. It
        // can be negative, as for a client without credit, and one cent either side must switch
        // rule 4 alone. Rules 1 and 5 are parked at 99999 days.
        const double borda = limite - c.esperado - dm->ValorPedidosERP(c.cliente);
        QString motivo;
        EXPECT_FALSE(dm->BloqueioPedidoFinanceiroERP("1", c.cliente, borda - 0.01, motivo));
        EXPECT_TRUE(dm->BloqueioPedidoFinanceiroERP("1", c.cliente, borda + 0.01, motivo));
    }
}

// ValorPedidosERP per company. The _002 order is 2 × 100 + 10% IPI = 220, less 10% = 198, so FIN
// 90 "S" gives 2364.20 + 198 = 2562.20 for 00001. _002's own 00002 is another CNPJ and adds
// nothing to 478.69.
TEST_P(Totais, ValorPedidosPorEmpresa)
{
    struct Caso {
        const char* nome;
        const char* fin90;
        bool catalogo;
        const char* cliente;
        double esperado;
    };
    // _001: client 00001 has order 00001 (2364.20), client 00002 order 00003 (459.70 + IPI 18.99).
    // _002: an order of 220 (IPI included) less 10% for client 00003, who shares the CNPJ of
    // client 00001 of _001; _002's own client 00002 (not the same client as _001's) has an order.
    const Caso casos[] = {
        {"so_a_empresa", "N", false, "00001", 2364.20},
        {"todas_pelo_cnpj", "S", false, "00001", 2562.20},
        {"catalogo_lista_pedido", "S", true, "00001", 2364.20},
        {"codigo_igual_em_outra_empresa_nao_conta", "S", false, "00002", 478.69},
        {"sem_pedido", "S", false, "99999", 0.0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        desfaz();
        pedido("T90001", "00003", 10, {{2, 100, 10}}, "_002");
        parametro("FIN", 90, c.fin90);
        if (c.catalogo) {
            // A 'PEDIDO_001' row in ARQLOCAL keeps the sum to this company even with FIN 90 "S".
            vztest::run(erp(), "INSERT INTO ARQLOCAL (ARQUIVO) VALUES ('PEDIDO_001')");
            dm->SelectVZQArqLocal();
        }
        EXPECT_NEAR(dm->ValorPedidosERP(c.cliente), c.esperado, 1e-6);
    }
}

TEST_P(Totais, ValorPedidosDescontoIpiEQuantidadeZero)
{
    parametro("FIN", 90, "N");
    cliente("T00001", Value(kCnpj));
    // The order discount applies to value plus IPI: (200 + 20) × 0.9 = 198. T90002's 3 × 10 with
    // 5% IPI adds 1.50, for 82 in all.
    pedido("T90001", "T00001", 10, {{2, 100, 10}});            // (200 + 20) less 10%
    pedido("T90002", "T00001", 0, {{1, 50.5, 0}, {3, 10, 5}}); // 50.50 + 30 + 1.50
    pedido("T90003", "T00001", 0, {{0, 999, 0}});              // no quantity: left out
    pedido("T90004", "T00001", 0, {});                         // no items: left out
    EXPECT_NEAR(dm->ValorPedidosERP("T00001"), 198.0 + 82.0, 1e-6);
}

// LimiteCreditoERP by type. "P" counts open amount and orders: 1000 − 400 − 478.69 leaves 121.31.
// "F" counts only the open amount: 1000 − 400 = 600. "X" covers even 1e6.
TEST_P(Totais, LimiteDeCreditoPorTipo)
{
    // Client 00002 of _001: limit 1000, open 400, orders 478.69.
    parametro("FIN", 90, "N");
    parametro("FIN", 130, "N");
    struct Caso {
        const char* tipo;
        double valor;
        bool cobre;
    };
    const Caso casos[] = {
        {"P", 121.31, true},  {"P", 121.32, false}, {"F", 600.00, true},
        {"F", 600.01, false}, {"X", 1e6, true},     {"P", 0.0, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.tipo) + " " + std::to_string(c.valor));
        EXPECT_EQ(dm->LimiteCreditoERP(c.tipo, "00002", c.valor), c.cobre);
    }
}

// The order and open-amount sums added up by the server against the rows read one by one and added
// up here (the rules' former computation), on edge data; the credit limit decides a value right at
// the limit as that computation decides it.
namespace {

// The ERP orders of client `cli` in company `suf` (by CNPJ through ENTIDADE when `cnpj` is given),
// each order's value + IPI less its discount, added up row by row.
double pedidosLinhaALinha(vz::TVZDatabase& db, const QString& suf, const QString& cli,
                          const QString& cnpj = {})
{
    vz::TVZQuery q;
    q.setDatabase(&db);
    q.sql().add("SELECT PEDIDO.NUMERO, PEDIDO.PER_DESC, SUM(PED_ITEN.QTDE * PED_ITEN.PRECO) AS VALOR,");
    q.sql().add("SUM(((PED_ITEN.QTDE * PED_ITEN.PRECO)/100)*PED_ITEN.IPI) AS VAL_IPI");
    q.sql().add("FROM PEDIDO" + suf + " PEDIDO");
    if (!cnpj.isEmpty())
        q.sql().add("INNER JOIN ENTIDADE" + suf + " ENTIDADE ON ENTIDADE.CODCLI = PEDIDO.CODCLI");
    q.sql().add("LEFT JOIN PED_ITEN" + suf + " PED_ITEN ON PED_ITEN.NUMERO = PEDIDO.NUMERO");
    // With a CNPJ the parameter is the CNPJ, compared against ENTIDADE's with blanks removed.
    q.sql().add(cnpj.isEmpty() ? "WHERE PEDIDO.CODCLI = :C" : "WHERE REPLACE(ENTIDADE.CNPJ, ' ', '') = :C");
    // HAVING SUM(QTDE) > 0 drops orders without quantity, and orders without items, whose LEFT
    // JOIN sum is NULL.
    q.sql().add("GROUP BY PEDIDO.PER_DESC, PEDIDO.NUMERO HAVING SUM(PED_ITEN.QTDE) > 0");
    q.paramByName("C").setAsString(cnpj.isEmpty() ? cli : cnpj);
    q.Open();
    double total = 0;
    for (q.first(); !q.eof(); q.next()) {
        const double valor = q.fieldByName("VALOR")->asFloat() + q.fieldByName("VAL_IPI")->asFloat();
        const double desconto = q.fieldByName("PER_DESC")->asFloat();
        // The discount applies per order to value plus IPI: 220 at 10% gives 198.
        total += valor - valor * desconto / 100.0;
    }
    return total;
}

// The open receivables of CNPJ `cnpj` in company `suf` (status "N" only), one row per company.
double abertoLinhaALinha(vz::TVZDatabase& db, const QString& suf, const QString& cnpj)
{
    vz::TVZQuery q;
    q.setDatabase(&db);
    // The open part is VALOR2 + JUROS less paid, returned and discounted. Only rows with a
    // positive remainder that are not in SITUACAO 'P' are summed.
    q.sql().add("SELECT SUM(RECEBER.VALOR2 + RECEBER.JUROS - RECEBER.VALOR_PAGO - RECEBER.VAL_DEV - "
                "RECEBER.DESCONTO) AS ABERTO FROM RECEBER" +
                suf + " RECEBER");
    q.sql().add("INNER JOIN ENTIDADE" + suf + " ENTIDADE ON ENTIDADE.CODCLI = RECEBER.CODCLI");
    q.sql().add("WHERE REPLACE(ENTIDADE.CNPJ, ' ', '') = :C AND RECEBER.SITUACAO <> 'P'");
    q.sql().add("AND ((RECEBER.VALOR2 + RECEBER.JUROS) > (RECEBER.VALOR_PAGO + RECEBER.DESCONTO + "
                "RECEBER.VAL_DEV)) AND RECEBER.STATUS = 'N'");
    q.paramByName("C").setAsString(cnpj);
    q.Open();
    double total = 0;
    // The aggregate yields one row, so the loop adds a single total.
    for (q.first(); !q.eof(); q.next()) total += q.fieldByName("ABERTO")->asFloat();
    return total;
}

} // namespace

TEST_P(Totais, SomasDoServidorComoAsLinhaALinha)
{
    // Holds no blanks, so it equals its blank-stripped form in the comparison.
    const QString cnpj = "55.666.777/0001-88"; // as the rules compare it: blanks removed
    struct Caso {
        const char* nome;
        bool todas; // "FIN" 90
        std::function<void(Totais&)> prepara;
    };
    // Items written with NULLs where asked: (quantity, price, IPI, cancelled quantity).
    const auto itens = [](Totais& t, const QString& suf, const QString& numero, const QString& cli,
                          const vz::Value& perDesc, const std::vector<std::array<vz::Value, 4>>& linhas) {
        // Inserts the order and its items with explicit Values, so NULL quantities, prices, IPI
        // rates, cancelled quantities and discounts reach the table. ORDEM runs 1, 2, … within
        // each order.
        vztest::run(t.erp(),
                    "INSERT INTO PEDIDO" + suf +
                        " (NUMERO, CODCLI, CODREP, PER_DESC) VALUES (:N, :C, '00001', :D)",
                    {{"N", vz::Value(numero)}, {"C", vz::Value(cli)}, {"D", perDesc}});
        int ordem = 0;
        for (const auto& l : linhas)
            vztest::run(
                t.erp(),
                "INSERT INTO PED_ITEN" + suf +
                    " (NUMERO, ORDEM, CODIGO, QTDE, PRECO, IPI, QTDE_CANC, TIPO) VALUES (:N, :O, 'X', :Q, "
                    ":P, :I, :QC, 'P')",
                {{"N", vz::Value(numero)},
                 {"O", vz::Value(++ordem)},
                 {"Q", l[0]},
                 {"P", l[1]},
                 {"I", l[2]},
                 {"QC", l[3]}});
    };
    using V = vz::Value;
    // The cases cover no data at all, NULLs, cancelled quantities, repeating decimals over 30
    // orders and 7 receivables, and two companies linked by CNPJ.
    const Caso casos[] = {
        {"sem_pedidos_nem_duplicatas", false, [](Totais&) {}},
        {"nulos", false,
         [&](Totais& t) {
             itens(t, "_001", "T90001", "T00001", V(), {{V(2), V(10.5), V(), V()}, {V(), V(5), V(1), V()}});
             itens(t, "_001", "T90002", "T00001", V(7.5),
                   {{V(3), V(), V(2), V()}, {V(1), V(4.25), V(12), V()}});
             t.receber("TR1", "T00001", QDate(2026, 1, 5), QDate(2026, 2, 5), 100.10);
         }},
        {"itens_cancelados", false,
         [&](Totais& t) {
             itens(t, "_001", "T90001", "T00001", V(0),
                   {{V(5), V(20), V(0), V(5)}, {V(2), V(3.33), V(10), V(1)}});
             itens(t, "_001", "T90002", "T00001", V(0), {{V(0), V(99), V(0), V(3)}});
         }},
        {"dizimas_em_muitos_pedidos", false,
         [&](Totais& t) {
             // Order numbers T90000 to T90029, with discount 12.5 + i/3 and prices 0.1 + i/7, so
             // the sums carry long decimals.
             for (int i = 0; i < 30; ++i)
                 itens(t, "_001", QString("T9%1").arg(i, 4, 10, QChar('0')), "T00001", V(12.5 + i / 3.0),
                       {{V(3), V(0.1 + i / 7.0), V(7.5), V()}, {V(1.0 / 3.0), V(19.99), V(3.333), V()}});
             for (int i = 0; i < 7; ++i)
                 t.receber(QString("TR%1").arg(i), "T00001", QDate(2026, 1, 5), QDate(2026, 2, 5),
                           0.1 * (i + 1), 0.03 * i);
         }},
        {"varias_empresas", true,
         [&](Totais& t) {
             itens(t, "_001", "T90001", "T00001", V(3), {{V(2), V(100), V(10), V()}});
             t.cliente("T00003", V("55.666.777/0001-88"), V(), V(), "_002");
             itens(t, "_002", "T90002", "T00003", V(10),
                   {{V(2), V(100), V(10), V()}, {V(1), V(0.7), V(), V()}});
             t.receber("TR1", "T00001", QDate(2026, 1, 5), QDate(2026, 2, 5), 250.25);
             t.receber("TR2", "T00003", QDate(2026, 1, 5), QDate(2026, 2, 5), 99.99, 0, "N", "_002");
         }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        desfaz();
        parametro("FIN", 90, c.todas ? "S" : "N");
        parametro("FIN", 130, "N");
        for (const auto& [cod, valor] :
             std::vector<std::pair<int, QString>>{{30, "N"}, {40, "N"}, {50, "S"}, {60, "99999"}, {240, "0"}})
            parametro("VEN", cod, valor);
        // Every case uses credit 100000, so borda stays positive.
        const double limite = 100000;
        cliente("T00001", Value("55.666.777/0001-88"), Value(), Value(limite));
        c.prepara(*this);
        double pedidos = pedidosLinhaALinha(erp(), "_001", "T00001");
        double aberto = abertoLinhaALinha(erp(), "_001", cnpj);
        // With FIN 90 "S", company _002's orders and receivables of the same CNPJ are added to the
        // row-by-row reference.
        if (c.todas) {
            pedidos += pedidosLinhaALinha(erp(), "_002", "", cnpj);
            aberto += abertoLinhaALinha(erp(), "_002", cnpj);
        }
        EXPECT_NEAR(dm->ValorPedidosERP("T00001"), pedidos, 1e-9);
        EXPECT_NEAR(dm->ValorEmAbertoERP("T00001"), aberto, 1e-9);
        // The order value that reaches the limit exactly, and a cent either side.
        const double borda = limite - aberto - pedidos;
        for (const double valor : {borda - 0.01, borda, borda + 0.01}) {
            SCOPED_TRACE(valor - borda);
            // The reference decision allows 1e-6 of rounding, so borda itself still covers and
            // only the extra cent fails.
            const bool cobria = !(limite < aberto + (pedidos + valor) - 1e-6);
            EXPECT_EQ(dm->LimiteCreditoERP("P", "T00001", valor), cobria);
            QString motivo;
            EXPECT_EQ(dm->BloqueioPedidoFinanceiroERP("1", "T00001", valor, motivo), !cobria);
            EXPECT_EQ(motivo, cobria ? "" : "0004");
            dm->IniciaCacheEnvio();
            // The client-read path must reach the same result and reason inside a batch.
            EXPECT_EQ(bloqueioNaLeituraDoCliente(*dm, "T00001", valor, motivo), !cobria);
            EXPECT_EQ(motivo, cobria ? "" : "0004");
            dm->EncerraCacheEnvio();
        }
        EXPECT_TRUE(dm->LimiteCreditoERP("P", "T00001", borda));
        EXPECT_FALSE(dm->LimiteCreditoERP("P", "T00001", borda + 0.01));
    }
}

// ---- average payment term (configuration database, always Firebird) ------------------------------

TEST(Prazo, PrazoMedioDasParcelas)
{
    // The configuration database is separate from the ERP fixture, and a TDMConfig of its own is
    // connected to it alone.
    const vztest::SharedDatabase& base = fincom::configBase();
    ASSERT_TRUE(base.error.isEmpty()) << base.error.toStdString();
    vz::TDMConfig dm;
    vztest::configure(dm.VZDtConfig, base.params);
    dm.VZDtConfig.setConnected(true);
    vz::TVZDatabase& cfg = dm.VZDtConfig;
    struct Condicao {
        int conf;
        int cod;
        Value nrpar;
        Value nrdia;
        Value prazoini;
    };
    // Installments fall at PRAZOINI + k × NRDIA, and the result is their average. Condition 6
    // gives 10 and 30, so 20. Condition 8 gives 7, 22, 37 and 52, an average of 29.5 that comes
    // back as 29. Zero or NULL installments give 0.
    const Condicao condicoes[] = {
        {1, 1, Value(3), Value(30), Value(30)}, // 30, 60, 90
        {1, 2, Value(3), Value(30), Value(0)},  // 0, 30, 60
        {1, 3, Value(1), Value(14), Value(28)}, // 28
        {1, 4, Value(0), Value(14), Value(28)}, {1, 5, Value(1), Value(0), Value(0)},
        {1, 6, Value(2), Value(20), Value(10)},                                        // 10, 30
        {1, 7, Value(), Value(30), Value(30)},  {1, 8, Value(4), Value(15), Value(7)}, // 7, 22, 37, 52: 29.5
        {2, 1, Value(2), Value(30), Value(60)},                                        // 60, 90
    };
    for (const Condicao& c : condicoes)
        vztest::run(cfg,
                    "INSERT INTO CONDICAO (COND_CONF, COND_CODCOND, COND_NRPAR, COND_NRDIA, COND_PRAZOINI) "
                    "VALUES (:CF, :CD, :NP, :ND, :PI)",
                    {{"CF", Value(c.conf)},
                     {"CD", Value(c.cod)},
                     {"NP", c.nrpar},
                     {"ND", c.nrdia},
                     {"PI", c.prazoini}});
    struct Caso {
        int conf;
        const char* cod;
        int esperado;
    };
    // Codes are trimmed (" 1 " gives 60). An unknown code, a non-numeric code or an unknown
    // configuration gives 0. Configuration 2 code 1 gives (60 + 90) / 2 = 75.
    const Caso casos[] = {
        {1, "1", 60}, {1, "2", 30}, {1, "3", 28}, {1, "4", 0}, {1, "5", 0},    {1, "6", 20}, {1, "7", 0},
        {1, "8", 29}, {2, "1", 75}, {1, "99", 0}, {1, "x", 0}, {1, " 1 ", 60}, {3, "1", 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::to_string(c.conf) + "/" + c.cod);
        EXPECT_EQ(dm.PrazoMedioPagamento(c.conf, c.cod), c.esperado);
    }
    // Rolls back so the conditions never stay in the shared configuration database.
    cfg.rollbackRetaining();
}

// Instantiates each TEST_P of Bloqueio and of Totais under the prefix Servidores, once for each
// server parameter.
VZ_INSTANTIATE_SERVERS(Servidores, Bloqueio);
VZ_INSTANTIATE_SERVERS(Servidores, Totais);
