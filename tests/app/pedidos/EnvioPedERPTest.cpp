// The order screen on the ERP test database and a configuration database with orders (Firebird
// embedded): listing and filters, ticking and totals, sending by hand end to end with a failing
// order, the already-imported question, the monitor's run without any box, exclusion, opening
// through the screen registry.
#include "app/DMConfigTelas.h"
#include "app/FormRegistry.h"
#include "app/Screens.h"
#include "app/TrayNotifier.h"
#include "app/pedidos/untEnvioPedERP.h"
#include "components/search/FrmCpoBusca.h"
#include "platform/ui/Dialogs.h"
#include "support/shell/ShellTestUtil.h"
#include "support/transfer/TransferSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace vz;
using vz::app::TfmEnvioPedERP;
using vz::ui::ScriptedDialogs;

namespace {

using Btn = QMessageBox::StandardButton;

class EnvioPedERPTest : public ::testing::Test {
public:
    void SetUp() override
    {
        // Opens the shared ERP test database fixture for embedded Firebird; the next line stops
        // the test at once, printing the error, if the configuration database could not be
        // prepared.
        VZ_REQUIRE_DB(vztest::erpFixture(transfer::Server::FirebirdEmbedded));
        ASSERT_TRUE(transfer::configBase().error.isEmpty()) << transfer::configBase().error.toStdString();
        // Dialog and busy-cursor calls go to the recording interface, so tests can read
        // ui.messages and ui.busy_; TearDown unhooks it only after the screen and the module are
        // gone.
        SetDMUserInterface(&ui);
        dm = transfer::newDataModule(transfer::Server::FirebirdEmbedded);
        // Points the global DMConfig at this test's module. TearDown clears the global before the
        // module is freed, so it never outlives the module.
        DMConfig = dm.get();
        // Fixed company parameters for every test; BlockCodeFollowsTheParameter shows that VEN 160
        // = "1" lists orders as "Liberado", and that test changes it case by case.
        parametro("VEN", 210, "0");
        parametro("FIN", 10, "1");
        parametro("VEN", 230, "0099");
        parametro("VEN", 160, "1");
        // Each test lists the orders of a day of its own.
        static int dia = 0;
        // The counter is static, so it keeps counting across the tests of one run. The first test
        // gets 2031-01-04, the next 2031-01-07. The three-day step leaves the following day
        // (diaExtra = 1) free of any other test's orders.
        data = QDate(2031, 1, 1).addDays(++dia * 3);
    }

    void TearDown() override
    {
        // tela is a QPointer, so it is already null when a screen freed itself on close; deleting
        // null does nothing. The screen goes before the data module it was built on.
        delete tela;
        // Lets deferred deletions and queued events run while the module is still alive.
        shelltest::settle();
        DMConfig = nullptr;
        dm.reset();
        SetDMUserInterface(nullptr);
    }

    TVZDatabase& erp() { return dm->VZDtERP; }
    TVZDatabase& cfg() { return dm->VZDtConfig; }

    // Rewrites one EMP_PARAM row of company '001'. It only updates, so the row must already exist
    // in the fixture; otherwise nothing changes.
    void parametro(const QString& tipo, int codigo, const QString& valor)
    {
        transfer::exec(erp(),
                       "UPDATE EMP_PARAM SET VALOR = :V WHERE TIPO = :T AND CODIGO = :C AND EMPRESA = '001'",
                       {{"V", Value(valor)}, {"T", Value(tipo)}, {"C", Value(codigo)}});
    }

    // An order of the test's day; items that transfer unless told otherwise.
    QString pedido(const QString& rep = "00001", const QString& cliente = "00001", bool valido = true,
                   int diaExtra = 0)
    {
        transfer::PedidoCfg p;
        p.codRep = rep;
        p.cliente = cliente;
        p.cadastro = data.addDays(diaExtra);
        p.obs = "Pedido de teste";
        // These items give QTDTOTAL 10 + 2 = 12 and VLBRUTO 10×20 + 2×50 = 300, the figures the
        // list and totals tests expect per order.
        if (valido) p.itens = {{"1001", "001", "M", 10, 20}, {"1003", "001", "M", 2, 50}};
        else p.itens = {{"9999", "001", "M", 1, 10}}; // a product the configuration does not have
        // Returns the new order's PED_NUME, which is the key the helpers below locate and count
        // by.
        return transfer::gravaPedido(cfg(), p);
    }

    // The screen listing the test's day.
    TfmEnvioPedERP* abre()
    {
        // Callers that open a second screen delete the previous one first, because this overwrites
        // tela.
        tela = new TfmEnvioPedERP();
        // Both ends of the range are set to the test's day, so orders from other tests or from
        // diaExtra days are left out of the list.
        tela->EdtEmiIni->SetDate(data);
        tela->EdtEmiFim->SetDate(data);
        tela->BtConsultaPedClick();
        return tela;
    }

    // PED_NUME of every listed row, in list order.
    QStringList listados()
    {
        QStringList out;
        data::DataSet& ds = tela->CDSPedidos;
        // listados walks the whole dataset, and campo and marca depend on the current row. The
        // bookmark puts the cursor back where it was; with no current row there is nothing to
        // restore.
        const data::Bookmark bm = ds.bookmark();
        for (ds.first(); !ds.eof(); ds.next()) out << ds.fieldByName("PED_NUME")->asString();
        if (bm) ds.gotoBookmark(bm);
        return out;
    }

    QString campo(const QString& num, const QString& nome)
    {
        data::DataSet& ds = tela->CDSPedidos;
        // A missing row gives a readable marker rather than a field of some other row, so the
        // expectation fails showing "<sem linha>".
        if (!ds.locate("PED_NUME", Value(num))) return "<sem linha>";
        return ds.fieldByName(nome)->asString();
    }

    // Ticks (or unticks) a row as a click on its check box does.
    void marca(const QString& num)
    {
        // CellClick acts on the current row, so the order must be located first. A second click on
        // the same row unticks it, as TickedRowsAreSummed shows.
        ASSERT_TRUE(tela->CDSPedidos.locate("PED_NUME", Value(num)));
        tela->DBGPadrao->CellClick(tela->DBGPadrao->GetColumn("IdSelecionado"));
    }

    int cabecalhos(const QString& num, const QString& rep = "00001")
    {
        // Counts ERP order headers whose RIS is "R:" plus the configuration number. 0 means the
        // order never arrived and 1 means it arrived once; a resend would make it 2.
        return transfer::scalar(erp(), "SELECT COUNT(*) FROM PEDIDO_001 WHERE CODREP = :R AND RIS = :RIS",
                                {{"R", Value(rep)}, {"RIS", Value("R:" + num)}})
            .toInt();
    }

    // PED_NRLOTEERP|PED_NRPEDERP|PED_IDEXCLUIDO of a configuration order.
    QString situacao(const QString& num, const QString& rep = "00001")
    {
        // The row comes back joined by "|", with nulls as "<null>": a sent order reads like
        // "7|555|<null>" and an excluded one like "<null>|<null>|S". value(0) gives an empty
        // string when the order does not exist.
        return transfer::rows(cfg(),
                              "SELECT PED_NRLOTEERP, PED_NRPEDERP, PED_IDEXCLUIDO FROM PEDIDO WHERE "
                              "PED_CODREP = :R AND PED_NUME = :N",
                              {{"R", Value(rep)}, {"N", Value(num)}})
            .value(0);
    }

    // Records the messages and the busy state the screen reports through SetDMUserInterface.
    RecordingUserInterface ui;
    std::unique_ptr<TDMConfig> dm;
    QDate data;
    // Held as a QPointer so it turns null if the screen deletes itself, which keeps TearDown's
    // delete harmless.
    QPointer<TfmEnvioPedERP> tela;
};

// ---- the list ---------------------------------------------------------------------------------------------

TEST_F(EnvioPedERPTest, ListsTheDaysOrdersWithBatchSumsAndEmptyTotals)
{
    const QString a = pedido();
    const QString b = pedido("00002", "00001");
    // Recorded on the following day, so the list of the test's own day must leave it out.
    pedido("00001", "00001", true, 1); // another day
    abre();

    EXPECT_EQ(listados(), QStringList({a, b}));
    // Opening the screen reserves the module's next ERP batch number and shows it in the label.
    EXPECT_EQ(tela->NrLote, dm->ProximoLoteERP());
    EXPECT_EQ(tela->LbLote->text(), "Lote: " + QString::number(tela->NrLote));
    EXPECT_EQ(campo(a, "IdSelecionado"), "N");
    EXPECT_EQ(campo(a, "CLI_NOME"), "Confecções Ação & Cia Ltda");
    EXPECT_EQ(campo(a, "REP_NOME"), "João Carlos Pereira");
    EXPECT_EQ(campo(a, "CODCLI"), "00001");
    EXPECT_EQ(campo(a, "CODREP"), "00001");
    EXPECT_EQ(campo(a, "PED_OBSE"), "Pedido de teste");
    // The current row is a here, because campo located a and listados restored that position. So
    // this reads a's totals: 10 + 2 pieces and 200 + 100 in value.
    EXPECT_DOUBLE_EQ(tela->CDSPedidos.fieldByName("QTDTOTAL")->asFloat(), 12);
    EXPECT_DOUBLE_EQ(tela->CDSPedidos.fieldByName("VLBRUTO")->asFloat(), 300);
    EXPECT_EQ(campo(a, "PED_ERP"), "");
    // Nothing is ticked yet, so the totals are zero, written with a decimal comma.
    EXPECT_EQ(tela->EdtTotQtde->text(), "0,00");
    EXPECT_EQ(tela->CBEmpresa->count(), tela->oLstEmpresas.size());
    ASSERT_FALSE(tela->oLstEmpresas.isEmpty());
    // The company the module starts on is the first entry of the combo's list.
    EXPECT_EQ(dm->EmpresaPat(), tela->oLstEmpresas.first()->CodPath);
}

TEST_F(EnvioPedERPTest, BlockCodeFollowsTheParameter)
{
    struct Caso {
        const char* valor;
        const char* bloqueio;
        const char* texto;
    };
    const Caso casos[] = {
        {"1", "1", "Liberado"}, {"0", "0", "Bloqueado"}, {"abc", "0", "Bloqueado"}, {" ", "0", "Bloqueado"}};
    const QString num = pedido();
    abre();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.valor);
        parametro("VEN", 160, c.valor);
        // The parameter is changed after the screen opened, so the list must be queried again to
        // pick up the new block code.
        tela->BtConsultaPedClick();
        EXPECT_EQ(campo(num, "BLOQUEIO"), c.bloqueio);
        EXPECT_EQ(campo(num, "DSBLOQUEIO"), c.texto);
    }
}

// A mistyped date in "De" or "Até" is refused naming it, and the list stays as it was: it is never
// read from today's date instead. An empty date is no limit.
TEST_F(EnvioPedERPTest, AMistypedDateIsRefusedAndListsNothing)
{
    const QString a = pedido();
    abre();
    ASSERT_EQ(listados(), QStringList({a}));
    const struct {
        TVZDateEdit* edit;
        const char* campo;
    } casos[] = {{tela->EdtEmiIni, "De"}, {tela->EdtEmiFim, "Até"}};
    for (const auto& c : casos) {
        // One impossible day (31 February) and an all-zero date are tried in each edit.
        for (const char* digitado : {"31022024", "00000000"}) {
            SCOPED_TRACE(std::string(c.campo) + " " + digitado);
            ScriptedDialogs dlg;
            const QString antes = c.edit->text();
            c.edit->setFocus();
            c.edit->selectAll();
            QTest::keyClicks(c.edit, QString::fromLatin1(digitado));
            tela->BtConsultaPedClick();
            ASSERT_EQ(dlg.messages().size(), 1);
            // The message quotes the edit's text as shown after masking, not the raw digits typed,
            // and it names the field by its label.
            EXPECT_EQ(dlg.messages()[0], QStringLiteral("'%1' não é uma data válida para o campo '%2'")
                                             .arg(c.edit->text(), QString::fromUtf8(c.campo)));
            EXPECT_EQ(listados(), QStringList({a}));
            // Each case starts from a valid date again, so a refusal can only come from that
            // case's own input.
            c.edit->setText(antes);
        }
    }
    ScriptedDialogs dlg;
    // With the start date emptied, the query has no lower limit: no message, and the day's order
    // is still listed.
    tela->EdtEmiIni->clear();
    tela->BtConsultaPedClick();
    EXPECT_TRUE(dlg.messages().isEmpty()) << dlg.messages().join(u'|').toStdString();
    EXPECT_TRUE(listados().contains(a));
}

TEST_F(EnvioPedERPTest, FiltersOnRepresentativeClientAndSentOrders)
{
    const QString a = pedido("00001", "00001");
    const QString b = pedido("00001", "00002");
    const QString c = pedido("00002", "00001");
    abre();
    ASSERT_EQ(listados(), QStringList({a, b, c}));

    tela->edtCodRepres->setText("00002");
    // The name is filled as soon as the code is set, before any query is run.
    EXPECT_EQ(tela->edtDescRepres->text(), "Maria da Conceição Araújo");
    tela->BtConsultaPedClick();
    EXPECT_EQ(listados(), QStringList({c}));

    // A code the ERP does not know: no name, and the list still filters on it.
    tela->edtCodRepres->setText("99999");
    EXPECT_EQ(tela->edtDescRepres->text(), "");
    tela->BtConsultaPedClick();
    // An unknown representative code still restricts the query, so nothing matches.
    EXPECT_TRUE(listados().isEmpty());

    tela->edtCodRepres->clear();
    tela->edtCodCliente->setText("00002");
    EXPECT_EQ(tela->edtDescCliente->text(), "Boutique D'Ávila");
    tela->BtConsultaPedClick();
    EXPECT_EQ(listados(), QStringList({b}));

    // Sent orders: listed with "Transmitido", with their ERP number, and they cannot be ticked.
    tela->edtCodCliente->clear();
    // Stores an ERP number and batch on order a, as UpdatePedido("00001", a, "555", 7) later reads
    // back as "7|555|<null>". That makes a a sent order, which the default list hides.
    dm->UpdatePedido("00001", a, "REMOVIDO", 7);
    tela->BtConsultaPedClick();
    EXPECT_EQ(listados(), QStringList({b, c}));
    tela->cbTransmitido->setChecked(true);
    tela->BtConsultaPedClick();
    // With "Transmitido" ticked, only sent orders are listed.
    EXPECT_EQ(listados(), QStringList({a}));
    marca(a);
    // Clicking the check box of a sent row leaves it unticked.
    EXPECT_EQ(campo(a, "IdSelecionado"), "N");
    tela->cbTransmitido->setChecked(false);
    tela->BtConsultaPedClick();
    marca(b);
    EXPECT_EQ(campo(b, "IdSelecionado"), "S");
}

TEST_F(EnvioPedERPTest, TickedRowsAreSummed)
{
    const QString a = pedido();
    const QString b = pedido();
    pedido();
    abre();
    marca(a);
    marca(b);
    // Two ticked orders of 12 pieces and 300 each give 24 and 600; the third order is left out.
    // Net equals gross for these orders.
    EXPECT_DOUBLE_EQ(tela->TotalQtde(), 24);
    EXPECT_DOUBLE_EQ(tela->TotalBruto(), 600);
    EXPECT_DOUBLE_EQ(tela->TotalLiquido(), 600);
    EXPECT_EQ(tela->EdtValBruto->text(), "600,00");
    // Clicking a ticked row again unticks it, so the totals fall back to one order: 12 and 300.
    marca(a);
    EXPECT_DOUBLE_EQ(tela->TotalBruto(), 300);
    EXPECT_EQ(tela->EdtTotQtde->text(), "12,00");
}

// The search buttons fill the filters: the client and representative codes with their names, the
// quoted collection list (cleared by its button), and the list filters on the collections.
TEST_F(EnvioPedERPTest, SearchButtonsFillTheFiltersAndCollectionsFilterTheList)
{
    transfer::PedidoCfg p;
    p.cadastro = data;
    // This order is recorded without a representative or client, so it relies on PedidoCfg's
    // defaults. It is recorded before a, which puts it first in the list.
    p.itens = {{"2001", "001", "M", 1, 10}}; // collection 0002
    const QString b = transfer::gravaPedido(cfg(), p);
    const QString a = pedido(); // collection 0001
    abre();
    ScriptedDialogs dlg;
    struct Limpa {
        // Runs when the test body ends, even through a failed ASSERT, so a later test never
        // inherits the scripted search runner.
        ~Limpa() { TPesquisa::ModalRunner = nullptr; }
    } limpa;
    auto escolhe = [](const char* campo, const QString& valor) {
        // The runner stands in for the modal search dialog. It shows the form, moves to the wanted
        // row and confirms it, as the user's OK button would. An ASSERT failure here returns only
        // from this lambda, leaving the choice unconfirmed.
        TPesquisa::ModalRunner = [=](TfrmCpoBusca& form) {
            form.show();
            QApplication::processEvents();
            ASSERT_TRUE(form.QryBusca()->locate(QString::fromLatin1(campo), Value(valor)))
                << valor.toStdString();
            form.BitBtn2Click();
        };
    };

    escolhe("CLI_CODI", "00003");
    tela->PqCliente->click();
    EXPECT_EQ(tela->edtCodCliente->text(), "00003");
    EXPECT_EQ(tela->edtDescCliente->text(), "José Antônio da Silva");

    escolhe("CODREP", "00002");
    tela->PqRepres->click();
    EXPECT_EQ(tela->edtCodRepres->text(), "00002");
    EXPECT_EQ(tela->edtDescRepres->text(), "Maria da Conceição Araújo");
    // Once a representative is chosen, the client search query is restricted to that
    // representative's code.
    EXPECT_TRUE(tela->PqCliente->BuscaSQL().join(" ").contains("'00002'"))
        << tela->PqCliente->BuscaSQL().join(" ").toStdString();

    for (const char* col : {"0002", "0001"}) {
        escolhe("CODIGO", QString::fromLatin1(col));
        tela->PqColecoes->click();
    }
    // Each pick is appended quoted and comma-separated, in the order picked.
    EXPECT_EQ(tela->edtCodColecoes->text(), "'0002', '0001'");
    tela->SpeedButton1->click();
    EXPECT_EQ(tela->edtCodColecoes->text(), "");
    EXPECT_TRUE(dlg.messages().isEmpty()) << dlg.messages().join("\n").toStdString();

    tela->edtCodRepres->clear();
    tela->edtCodCliente->clear();
    // The representative and client filters are cleared first, so only the collection restricts
    // the list.
    escolhe("CODIGO", "0002");
    tela->PqColecoes->click();
    tela->BtConsultaPedClick();
    EXPECT_EQ(listados(), QStringList({b}));
    EXPECT_EQ(campo(b, "DSCOLECAO"), "SEM DESCRIÇÃO");
    tela->SpeedButton1->click();
    tela->BtConsultaPedClick();
    // The collection filter is cleared, so both orders come back, in the order they were recorded.
    EXPECT_EQ(listados(), QStringList({b, a}));
}

// Choosing a company makes it the data module's current one.
TEST_F(EnvioPedERPTest, CompanyChoiceSetsTheCompanySuffix)
{
    abre();
    ASSERT_GE(tela->oLstEmpresas.size(), 2);
    // Goes from the last company down to the first, so every choice differs from the one before it
    // and the first company is current again at the end.
    for (int i = int(tela->oLstEmpresas.size()) - 1; i >= 0; --i) {
        tela->CBEmpresaCloseUp(i);
        EXPECT_EQ(dm->EmpresaPat(), tela->oLstEmpresas[i]->CodPath);
    }
    EXPECT_EQ(tela->oLstEmpresas[0]->CodPath.size(), 4);
}

// Entering the grid edits the current row (never inserts into an empty list); leaving posts.
TEST_F(EnvioPedERPTest, EnteringAnEmptyGridAddsNoRow)
{
    abre();
    ASSERT_TRUE(tela->CDSPedidos.isEmpty());
    // An empty dataset stays in browse state on entry; a grid entry that inserted a row would show
    // up here as an extra record.
    tela->DBGPadraoEnter();
    EXPECT_EQ(tela->CDSPedidos.state(), data::DataSetState::dsBrowse);
    tela->DBGPadraoExit();
    EXPECT_TRUE(tela->CDSPedidos.isEmpty());
    const QString a = pedido();
    tela->BtConsultaPedClick();
    tela->DBGPadraoEnter();
    // With a row present, entering the grid puts the current row in edit. Leaving posts it, and
    // the list is unchanged.
    EXPECT_EQ(tela->CDSPedidos.state(), data::DataSetState::dsEdit);
    tela->DBGPadraoExit();
    EXPECT_EQ(tela->CDSPedidos.state(), data::DataSetState::dsBrowse);
    EXPECT_EQ(listados(), QStringList({a}));
}

// ---- sending by hand ------------------------------------------------------------------------------------

TEST_F(EnvioPedERPTest, SendsTheTickedOrdersAndReportsTheOneThatFails)
{
    const QString a = pedido();
    // Its only item is a product the configuration lacks, so this order fails while the others are
    // written.
    const QString ruim = pedido("00001", "00001", false);
    const QString b = pedido();
    const QString fica = pedido();
    abre();
    marca(a);
    marca(ruim);
    marca(b);
    const int lote = tela->NrLote;

    ScriptedDialogs dlg;
    // The only scripted answer is Yes to the confirmation. The later boxes are plain messages and
    // need no answer.
    dlg.buttons = {Btn::Yes};
    tela->btnSincronizarClick();

    EXPECT_EQ(cabecalhos(a), 1);
    EXPECT_EQ(cabecalhos(b), 1);
    EXPECT_EQ(cabecalhos(ruim), 0);
    // Unticked orders are never sent, even though they are listed.
    EXPECT_EQ(cabecalhos(fica), 0);
    const QString numA =
        transfer::scalar(erp(), "SELECT NUMERO FROM PEDIDO_001 WHERE RIS = :R", {{"R", Value("R:" + a)}})
            .toString();
    // A sent order records the batch shown when it was sent and the number the ERP gave it;
    // PED_IDEXCLUIDO stays null.
    EXPECT_EQ(situacao(a), QString::number(lote) + "|" + numA + "|<null>");
    // The failing order has no batch and no ERP number, so it remains to be sent.
    EXPECT_TRUE(situacao(ruim).startsWith("<null>|<null>")) << situacao(ruim).toStdString();

    const QStringList msgs = dlg.messages();
    // One confirmation, one error for the failing order and one final message. The two good orders
    // produce no box of their own.
    ASSERT_EQ(msgs.size(), 3) << msgs.join("\n").toStdString();
    EXPECT_EQ(msgs[0], "Confirma o Envio para o ERP dos Pedidos Selecionados?");
    EXPECT_TRUE(msgs[1].startsWith("Erro na gravação do pedido:\rRepresentante : 00001\rPedido : " + ruim +
                                   "\r\rErro: "))
        << msgs[1].toStdString();
    EXPECT_EQ(msgs[2], "Transferência de Pedidos Concluída!");
    EXPECT_EQ(dlg.requests[0].icon, ui::DlgIcon::Question);
    EXPECT_EQ(dlg.requests[2].title, "Envio de pedidos para o ERP");
    // The progress bar counts the ticked orders, failed ones included: three ticked, three steps
    // done.
    EXPECT_EQ(tela->ProgressBar->maximum(), 3);
    EXPECT_EQ(tela->ProgressBar->value(), 3);

    // The list is read again with a new batch number: the failed order stays to be sent.
    EXPECT_EQ(listados(), QStringList({ruim, fica}));
    EXPECT_GT(tela->NrLote, lote);
}

// Orders that another workstation sent or excluded while this send ran are told once, at the end
// of the batch, in one message: their count, then each order.
TEST_F(EnvioPedERPTest, OrdersTakenByAnotherWorkstationAreToldInOneMessageAtTheEnd)
{
    const auto linha = [](const QString& num) {
        return "Pedido: " + num +
               " do representante: 00001 foi enviado ou excluído por outra estação durante este envio.";
    };
    // One order and three orders are taken elsewhere, to check both the singular and the plural
    // wording.
    for (const int tomados : {1, 3}) {
        SCOPED_TRACE(tomados);
        QStringList nums;
        for (int i = 0; i < 4; ++i) nums << pedido();
        // Frees the previous round's screen before opening a new one; on the first round tela is
        // null.
        delete tela;
        abre();
        for (const QString& n : nums) marca(n);
        // Another workstation excludes some of them once this list was read.
        const QStringList outros = nums.mid(4 - tomados);
        for (const QString& n : outros) ASSERT_TRUE(dm->EliminaPedido("00001", n));

        ScriptedDialogs dlg;
        dlg.buttons = {Btn::Yes};
        tela->btnSincronizarClick();

        for (const QString& n : nums) EXPECT_EQ(cabecalhos(n), outros.contains(n) ? 0 : 1) << n.toStdString();
        QString esperada =
            tomados == 1 ? "1 pedido foi enviado ou excluído por outra estação durante este envio:\r"
                         : QString::number(tomados) +
                               " pedidos foram enviados ou excluídos por outra estação durante este envio:\r";
        for (const QString& n : outros) esperada += "\r" + linha(n);
        const QStringList msgs = dlg.messages();
        ASSERT_EQ(msgs.size(), 3) << msgs.join("\n").toStdString();
        EXPECT_EQ(msgs[0], "Confirma o Envio para o ERP dos Pedidos Selecionados?");
        EXPECT_EQ(msgs[1], esperada);
        EXPECT_EQ(msgs[2], "Transferência de Pedidos Concluída!");
        EXPECT_EQ(dlg.requests[1].title, "Envio de pedidos para o ERP");
        EXPECT_EQ(dlg.requests[1].icon, ui::DlgIcon::Information);
    }
}

TEST_F(EnvioPedERPTest, NothingTickedOrNotConfirmedSendsNothing)
{
    const QString a = pedido();
    abre();
    {
        ScriptedDialogs dlg;
        // With nothing ticked, the refusal comes before any confirmation, so no button is
        // scripted.
        tela->btnSincronizarClick();
        EXPECT_EQ(dlg.messages(), QStringList({"Nenhum pedido selecionado. Impossível Continuar."}));
    }
    marca(a);
    {
        ScriptedDialogs dlg;
        dlg.buttons = {Btn::No};
        tela->btnSincronizarClick();
        EXPECT_EQ(dlg.messages(), QStringList({"Confirma o Envio para o ERP dos Pedidos Selecionados?"}));
    }
    EXPECT_EQ(cabecalhos(a), 0);
    // Answering No leaves the tick in place and writes nothing to the ERP.
    EXPECT_EQ(campo(a, "IdSelecionado"), "S");
}

TEST_F(EnvioPedERPTest, AnOrderAlreadyInTheErpIsAskedAboutAndNeverSentAgain)
{
    // Both answers to the already-imported question are tried, each round with new orders.
    for (const bool remove : {true, false}) {
        SCOPED_TRACE(remove ? "Yes" : "No");
        const QString ja = pedido();
        const QString novo = pedido();
        // The first one reached the ERP and was put back among the orders to send.
        TEnvioPedidosERP envio(*dm);
        ASSERT_EQ(envio.Envia({TPedidoEnvio{"00001", ja, "00001", "00001", "1"}}, 900)
                      .Conta(TSituacaoEnvio::Enviado),
                  1);
        // Reopens it in the configuration, so it is listed again while its ERP header remains.
        dm->ReabrePedidoConfig("00001", ja);
        delete tela;
        abre();
        ASSERT_TRUE(listados().contains(ja));
        EXPECT_NE(campo(ja, "PED_ERP"), ""); // the ERP number is shown
        marca(ja);
        marca(novo);

        ScriptedDialogs dlg;
        // The second Yes/No answers the already-imported question asked for the reopened order.
        dlg.buttons = {Btn::Yes, remove ? Btn::Yes : Btn::No};
        tela->btnSincronizarClick();

        const auto reqs = dlg.messageRequests();
        ASSERT_GE(reqs.size(), 2);
        EXPECT_EQ(reqs[1].title, "Envio de Pedidos");
        EXPECT_EQ(reqs[1].text,
                  "Pedido: " + ja +
                      " do Representante: 00001\rJá está importado! Deseja remove-lo da Grade?");
        EXPECT_EQ(dlg.messages().last(), "Transferência de Pedidos Concluída!");
        // However the question is answered, the order is never written to the ERP a second time,
        // while the new order is sent normally.
        EXPECT_EQ(cabecalhos(ja), 1);
        EXPECT_EQ(cabecalhos(novo), 1);
        EXPECT_EQ(listados().contains(ja), !remove);
        if (remove) {
            // Removing it from the grid records "REMOVIDO" in the ERP-number column of the
            // configuration order.
            EXPECT_TRUE(situacao(ja).contains("|REMOVIDO|")) << situacao(ja).toStdString();
        }
        EXPECT_FALSE(listados().contains(novo));
    }
}

// ---- the monitor ------------------------------------------------------------------------------------------

TEST_F(EnvioPedERPTest, MonitorSendsEveryListedOrderThroughBalloonsWithoutABox)
{
    shelltest::BareMainForm principal;
    // The tray icon is named TrayIcon1 on the main form, and its balloon count and last hint are
    // checked below.
    auto* tray = new app::TTrayNotifier(QIcon(), "teste", principal.form);
    tray->setObjectName("TrayIcon1");

    const QString a = pedido();
    const QString b = pedido();
    const QString ruim = pedido("00001", "00001", false);
    const QString c = pedido();
    abre();
    // Ticked first, to show that turning the monitor on unticks and locks it.
    tela->cbTransmitido->setChecked(true);

    ScriptedDialogs dlg;
    // Any dialog box during a monitor run fails the test; the monitor must report only through
    // balloons.
    dlg.onRequest = [](const ScriptedDialogs::Request& r) {
        ADD_FAILURE() << "caixa: " << r.text.toStdString();
    };
    QStringList baloes;
    QObject::connect(tela, &TfmEnvioPedERP::balloonShown, [&](const QString& t) { baloes << t; });

    tela->CbMonitora->setChecked(true);
    EXPECT_FALSE(tela->cbTransmitido->isChecked());
    EXPECT_FALSE(tela->cbTransmitido->isEnabled());
    EXPECT_FALSE(tela->BtConsultaPed->isEnabled());
    EXPECT_FALSE(tela->btnSincronizar->isEnabled());
    EXPECT_FALSE(tela->BtnExcluir->isEnabled());
    EXPECT_TRUE(tela->btnFechar->isEnabled());
    EXPECT_TRUE(tela->tmMonitora->isActive());
    // Runs every 300000 ms, that is five minutes.
    EXPECT_EQ(tela->tmMonitora->interval(), 300000);

    // One run of the timer: none was ticked, every listed one goes.
    const int antes = tray->BalloonCount();
    // Calls the timer slot directly, so exactly one run happens, with no waiting.
    tela->tmMonitoraTimer();
    for (const QString& n : {a, b, c}) EXPECT_EQ(cabecalhos(n), 1) << n.toStdString();
    EXPECT_EQ(cabecalhos(ruim), 0);
    // The monitor sends every listed order even though none was ticked. It reports one error
    // balloon for the failing order and one completion balloon.
    ASSERT_EQ(baloes.size(), 2) << baloes.join("\n").toStdString();
    EXPECT_TRUE(baloes[0].startsWith("Erro na gravação do pedido:" + ruim + " Representante: 00001 Erro: "))
        << baloes[0].toStdString();
    EXPECT_EQ(baloes[1], "Transferência de pedidos concluída");
    EXPECT_EQ(tray->BalloonCount(), antes + 2);
    EXPECT_EQ(tray->BalloonHint, "Transferência de pedidos concluída");
    // The list is loaded again after the run: the sent orders are gone, with a new batch.
    EXPECT_EQ(listados(), QStringList({ruim}));
    EXPECT_EQ(tela->NrLote, dm->ProximoLoteERP());

    // The next run finds only the failed one; the ERP-held check is a balloon too.
    baloes.clear();
    // Putting a sent order back in the list makes the next run find it already in the ERP.
    dm->ReabrePedidoConfig("00001", a);
    tela->tmMonitoraTimer();
    EXPECT_EQ(cabecalhos(a), 1);
    // The first balloon is the already-imported notice and the last is completion; the middle one
    // is not checked.
    ASSERT_EQ(baloes.size(), 3) << baloes.join("\n").toStdString();
    EXPECT_EQ(baloes[0],
              "Pedido: " + a + " do representante: 00001 já está importado. Impossível continuar.");
    EXPECT_EQ(baloes[2], "Transferência de pedidos concluída");
    EXPECT_EQ(listados(), QStringList({a, ruim}));
    // The list's observers and the tick handler are back after the run.
    EXPECT_FALSE(tela->CDSPedidos.controlsDisabled());
    marca(ruim);
    // The failing order's single item has quantity 1, so ticking it alone gives a total of 1.
    EXPECT_DOUBLE_EQ(tela->TotalQtde(), 1);

    // Turning the monitor off stops the timer and unlocks the controls it had disabled.
    tela->CbMonitora->setChecked(false);
    EXPECT_FALSE(tela->tmMonitora->isActive());
    EXPECT_TRUE(tela->cbTransmitido->isEnabled());
    EXPECT_TRUE(tela->BtConsultaPed->isEnabled());
    EXPECT_TRUE(tela->btnSincronizar->isEnabled());
    EXPECT_TRUE(tela->BtnExcluir->isEnabled());
    EXPECT_EQ(listados(), QStringList({a, ruim}));
    EXPECT_TRUE(dlg.requests.isEmpty());
}

// A date mistyped while the monitor runs (real keys) stops each run, never read as today: one
// balloon names the field, later runs stay silent, no box is shown; corrected, the next run sends.
// Ticking "Monitorar" with a mistyped date is refused at once, naming the field.
TEST_F(EnvioPedERPTest, AMistypedDateStopsTheMonitorWithOneBalloon)
{
    const QString a = pedido();
    abre();
    // The screen is shown and activated so the real key events below reach the focused date edit.
    tela->show();
    QApplication::setActiveWindow(tela);
    ASSERT_TRUE(QTest::qWaitForWindowActive(tela));
    const auto digita = [](TVZDateEdit* e, const QString& digitos) {
        e->setFocus();
        // Ctrl+A then Delete empties the masked edit, so the digits typed next fill it from the
        // start.
        QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(e, Qt::Key_Delete);
        QTest::keyClicks(e, digitos);
    };
    QStringList baloes;
    QObject::connect(tela, &TfmEnvioPedERP::balloonShown, [&](const QString& t) { baloes << t; });
    {
        ScriptedDialogs dlg;
        dlg.onRequest = [](const ScriptedDialogs::Request& r) {
            ADD_FAILURE() << "caixa: " << r.text.toStdString();
        };
        tela->CbMonitora->setChecked(true);
        ASSERT_TRUE(tela->tmMonitora->isActive());
        const struct {
            TVZDateEdit* edit;
            const char* campo;
            QString digitos;
        } casos[] = {{tela->EdtEmiIni, "De", QStringLiteral("31020000")},
                     {tela->EdtEmiFim, "Até", QStringLiteral("00000000")}};
        for (const auto& c : casos) {
            SCOPED_TRACE(c.campo);
            baloes.clear();
            const QString antes = c.edit->text();
            digita(c.edit, c.digitos);
            tela->tmMonitoraTimer();
            // Two runs in a row: only the first one shows a balloon, and the second stays silent.
            tela->tmMonitoraTimer();
            EXPECT_EQ(cabecalhos(a), 0) << "nothing sent with today's date in its place";
            EXPECT_EQ(baloes, QStringList{QStringLiteral("'%1' não é uma data válida para o campo '%2'. O "
                                                         "monitor não envia pedidos enquanto a data não for "
                                                         "corrigida.")
                                              .arg(c.edit->text(), QString::fromUtf8(c.campo))});
            // Rebuilds the digits from the shown "dd/MM/yyyy" text. For example, "07/01/2031"
            // becomes "07" + "01" + "2031" = "07012031", which is then typed back.
            digita(c.edit, antes.left(2) + antes.mid(3, 2) + antes.mid(6));
            ASSERT_EQ(c.edit->text(), antes);
        }
        baloes.clear();
        tela->tmMonitoraTimer();
        // With both dates valid again, the next run sends the order and reports completion.
        EXPECT_EQ(cabecalhos(a), 1);
        EXPECT_EQ(baloes, QStringList{"Transferência de pedidos concluída"});
        tela->CbMonitora->setChecked(false);
    }
    ScriptedDialogs dlg;
    digita(tela->EdtEmiIni, QStringLiteral("31022031"));
    // Turning the monitor on with an invalid start date is refused with a box, because the user is
    // present when ticking it.
    tela->CbMonitora->setChecked(true);
    EXPECT_EQ(dlg.messages(),
              QStringList{QString::fromUtf8("'31/02/2031' não é uma data válida para o campo 'De'")});
    // The refusal leaves the monitor off and the query button usable.
    EXPECT_FALSE(tela->CbMonitora->isChecked());
    EXPECT_FALSE(tela->tmMonitora->isActive());
    EXPECT_TRUE(tela->BtConsultaPed->isEnabled());
}

// The timer itself runs the monitor (its interval shortened here) until the box is unticked.
TEST_F(EnvioPedERPTest, TheTimerRunsTheMonitor)
{
    const QString a = pedido();
    abre();
    ScriptedDialogs dlg;
    QStringList baloes;
    QObject::connect(tela, &TfmEnvioPedERP::balloonShown, [&](const QString& t) { baloes << t; });
    tela->CbMonitora->setChecked(true);
    // The interval is shortened after the monitor is turned on, so the real timer fires almost at
    // once.
    tela->tmMonitora->setInterval(1);
    QElapsedTimer espera;
    espera.start();
    // Processes events until the first balloon arrives, giving up after 60 seconds.
    while (baloes.isEmpty() && espera.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // The monitor is turned off before checking, so the timer cannot fire again during the
    // expectations.
    tela->CbMonitora->setChecked(false);
    EXPECT_EQ(baloes.value(0), "Transferência de pedidos concluída");
    EXPECT_EQ(cabecalhos(a), 1);
    EXPECT_TRUE(listados().isEmpty());
    EXPECT_TRUE(dlg.requests.isEmpty());
}

TEST_F(EnvioPedERPTest, MonitorRunOnAnEmptyListShowsNothing)
{
    abre();
    ScriptedDialogs dlg;
    QStringList baloes;
    QObject::connect(tela, &TfmEnvioPedERP::balloonShown, [&](const QString& t) { baloes << t; });
    // An empty list gives no send, and no balloon, not even completion.
    tela->tmMonitoraTimer();
    EXPECT_TRUE(baloes.isEmpty());
    EXPECT_TRUE(dlg.requests.isEmpty());
}

TEST_F(EnvioPedERPTest, MonitorLoadErrorIsABalloonNotABox)
{
    abre();
    ScriptedDialogs dlg;
    QStringList baloes;
    QObject::connect(tela, &TfmEnvioPedERP::balloonShown, [&](const QString& t) { baloes << t; });
    // Disconnecting and pointing at a path that does not exist makes the next reconnection fail.
    dm->VZDtConfig.setConnected(false);
    dm->VZDtConfig.setDatabaseName("/nao/existe/config.fdb");
    tela->tmMonitoraTimer();
    // The load failure is reported as a single balloon.
    EXPECT_EQ(baloes.size(), 1);
    EXPECT_TRUE(dlg.requests.isEmpty()) << dlg.messages().join("\n").toStdString();
}

// "Consultar" on a database that is gone: the busy cursor comes back, the error reaches the
// program's error display through the button and the screen goes on.
TEST_F(EnvioPedERPTest, LoadFailureRestoresTheCursorAndIsShownByTheButton)
{
    abre();
    dm->VZDtConfig.setConnected(false);
    dm->VZDtConfig.setDatabaseName("/nao/existe/config.fdb");
    // A direct call to the handler lets the exception escape.
    EXPECT_THROW(tela->BtConsultaPedClick(), vz::Exception);
    // The busy cursor is restored even though loading threw.
    EXPECT_FALSE(ui.busy_);
    ScriptedDialogs dlg;
    // A real click sends the same failure to an error box instead, and the screen stays usable.
    tela->BtConsultaPed->click();
    ASSERT_EQ(dlg.messageRequests().size(), 1);
    EXPECT_EQ(dlg.messageRequests()[0].icon, ui::DlgIcon::Error);
    EXPECT_FALSE(ui.busy_);
}

// The date range as the edits read it: an emptied edit is date zero.
TEST_F(EnvioPedERPTest, EmptiedDateEditReadsAsDateZero)
{
    const QString a = pedido();
    abre();
    EXPECT_EQ(tela->DataInicial(), QDateTime(data, QTime(0, 0)));
    tela->EdtEmiIni->setText(TVZDateEdit::EmptyMask);
    // An empty mask reads as 1899-12-30, the zero of the date type.
    EXPECT_EQ(tela->DataInicial(), QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
    tela->BtConsultaPedClick();
    // A start at date zero still covers the test's day.
    EXPECT_TRUE(listados().contains(a));
    tela->EdtEmiFim->setText(TVZDateEdit::EmptyMask);
    tela->BtConsultaPedClick();
    // An end at date zero lies before every order, so nothing is listed.
    EXPECT_TRUE(listados().isEmpty());
}

// A date cleared with Ctrl+A and Delete and typed again keeps its digits: 31022000 is refused,
// naming the edit, lists nothing new and leaves the focus there (never today in its place).
TEST_F(EnvioPedERPTest, ADateTypedAfterClearingIsListedAsTyped)
{
    const QString a = pedido();
    abre();
    ASSERT_TRUE(listados().contains(a));
    tela->show();
    QApplication::setActiveWindow(tela);
    ASSERT_TRUE(QTest::qWaitForWindowActive(tela));
    const auto digita = [](TVZDateEdit* e, const QString& digitos) {
        e->setFocus();
        QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(e, Qt::Key_Delete);
        QTest::keyClicks(e, digitos);
    };
    ScriptedDialogs dlg;
    digita(tela->EdtEmiFim, QStringLiteral("31022000"));
    // The typed digits are kept as typed, with the mask's slashes added.
    EXPECT_EQ(tela->EdtEmiFim->text(), "31/02/2000");
    tela->BtConsultaPed->click();
    EXPECT_EQ(dlg.messages(),
              QStringList{QString::fromUtf8("'31/02/2000' não é uma data válida para o campo 'Até'")});
    // Focus is left on the edit that holds the bad date, so the user can correct it.
    EXPECT_EQ(QApplication::focusWidget(), tela->EdtEmiFim);
    EXPECT_TRUE(listados().contains(a)) << "the list stays as it was";

    // The end date is corrected first and the start date retyped as well, both as ddMMyyyy digits
    // of the test's day.
    digita(tela->EdtEmiFim, data.toString(QStringLiteral("ddMMyyyy")));
    digita(tela->EdtEmiIni, data.toString(QStringLiteral("ddMMyyyy")));
    dlg.clear();
    tela->BtConsultaPed->click();
    EXPECT_TRUE(dlg.messages().isEmpty()) << dlg.messages().join(u'|').toStdString();
    // A date typed by keys reads back as midnight of that day.
    EXPECT_EQ(tela->DataFinal(), QDateTime(data, QTime(0, 0)));
    EXPECT_TRUE(listados().contains(a));
}

// ---- exclusion ----------------------------------------------------------------------------------------------

TEST_F(EnvioPedERPTest, ExcludesExactlyOneTickedOrderAfterTwoConfirmations)
{
    struct Caso {
        const char* nome;
        int marcados;
        QList<Btn> respostas;
        QStringList mensagens;
        bool excluido;
    };
    // Only a single ticked order can be excluded, and only after two Yes answers. Any No stops
    // with nothing excluded.
    const QList<Caso> casos = {
        {"nenhum", 0, {}, {"Somente pode excluir um pedido por vez!"}, false},
        {"dois", 2, {}, {"Somente pode excluir um pedido por vez!"}, false},
        {"desiste",
         1,
         {Btn::Yes, Btn::No},
         {"Confirma a Exclusão do Pedido!", "Favor reconfirmar a Exclusão!"},
         false},
        {"nao", 1, {Btn::No}, {"Confirma a Exclusão do Pedido!"}, false},
        {"exclui",
         1,
         {Btn::Yes, Btn::Yes},
         {"Confirma a Exclusão do Pedido!", "Favor reconfirmar a Exclusão!", "Pedido Excluído!"},
         true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString a = pedido();
        const QString b = pedido();
        // Frees the previous case's screen; each case opens a new one with its own two orders.
        delete tela;
        abre();
        if (c.marcados >= 1) marca(a);
        if (c.marcados >= 2) marca(b);
        ScriptedDialogs dlg;
        dlg.buttons = c.respostas;
        tela->BtnExcluirClick();
        EXPECT_EQ(dlg.messages(), c.mensagens);
        // The title is checked only in cases where a confirmation box was shown.
        if (c.marcados == 1 && !c.respostas.isEmpty()) {
            EXPECT_EQ(dlg.messageRequests()[0].title, "Envio de Pedidos");
        }
        // An excluded order has PED_IDEXCLUIDO = 'S', the last field of situacao.
        EXPECT_EQ(situacao(a).endsWith("|S"), c.excluido) << situacao(a).toStdString();
        EXPECT_EQ(listados().contains(a), !c.excluido);
        EXPECT_TRUE(listados().contains(b));
        // Excluding never sends anything to the ERP.
        EXPECT_EQ(cabecalhos(a), 0);
    }
}

// An exclusion the database refuses is shown as its error, never as done.
TEST_F(EnvioPedERPTest, RefusedExclusionIsNotReportedAsDone)
{
    const QString a = pedido();
    abre();
    marca(a);
    // With the configuration database gone, the exclusion itself cannot be written.
    dm->VZDtConfig.setConnected(false);
    dm->VZDtConfig.setDatabaseName("/nao/existe/config.fdb");
    ScriptedDialogs dlg;
    dlg.buttons = {Btn::Yes, Btn::Yes};
    // Cleared so that the count below includes only this exclusion's error.
    ui.messages.clear();
    // The handler throws because re-listing fails after the refused exclusion.
    EXPECT_THROW(tela->BtnExcluirClick(), vz::Exception); // the list cannot be read again either
    EXPECT_FALSE(dlg.messages().contains("Pedido Excluído!")) << dlg.messages().join("\n").toStdString();
    // The refusal reaches the user as one message through the recording interface, not as a
    // "Pedido Excluído!" box.
    EXPECT_EQ(ui.messages.size(), 1);
}

// An order another workstation sent or excluded after the list was read is not marked excluded
// over that (before, it was, and "Pedido Excluído!" hid an order that had reached the ERP); one it
// is sending right now is waited for, then refused the same way.
TEST_F(EnvioPedERPTest, AnOrderSentOrExcludedElsewhereSinceListedIsNotExcluded)
{
    enum Outra { Enviou, Excluiu, Enviando };
    const struct {
        const char* nome;
        Outra outra;
        const char* motivo;
        const char* situacaoFinal;
    } casos[] = {
        {"sent", Enviou,
         "foi enviado ao ERP por outra estação (pedido no ERP: 555) depois que a lista foi consultada.",
         "7|555|<null>"},
        {"excluded", Excluiu, "já foi excluído por outro usuário.", "<null>|<null>|S"},
        {"being sent", Enviando,
         "foi enviado ao ERP por outra estação (pedido no ERP: 555) depois que a lista foi consultada.",
         "7|555|<null>"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString a = pedido();
        delete tela;
        abre();
        tela->show();
        marca(a);
        // A second data module with its own connection plays the other workstation.
        auto outra = transfer::newDataModule(transfer::Server::FirebirdEmbedded);
        const auto marcaEnviado = [&] { outra->UpdatePedido("00001", a, "555", 7); };
        std::thread vigia;
        std::atomic<bool> fim{false};
        if (c.outra == Enviou) marcaEnviado();
        if (c.outra == Excluiu) ASSERT_TRUE(outra->EliminaPedido("00001", a));
        if (c.outra == Enviando) {
            // The other workstation holds the order while it sends it; it marks it sent once this
            // exclusion is seen waiting.
            ASSERT_EQ(outra->ReservaPedidoConfig("00001", a), TDMConfig::TReservaPedido::Reservado);
            // A watcher thread polls Firebird's MON$STATEMENTS for a statement of another
            // connection whose text contains the exclusion's PED_IDEXCLUIDO assignment. Once one
            // is seen, the other workstation marks the order sent, which ends its hold.
            vigia = std::thread([&] {
                while (!fim) {
                    // A new connection on each poll, so every count reads a fresh view of the
                    // monitoring tables.
                    TVZDatabase mon;
                    vztest::configure(mon, transfer::configBase().params);
                    mon.setConnected(true);
                    const int esperando =
                        vztest::scalar(mon,
                                       "SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$STATE = 1 AND "
                                       "MON$ATTACHMENT_ID <> "
                                       "CURRENT_CONNECTION AND MON$SQL_TEXT CONTAINING 'PED_IDEXCLUIDO = '")
                            .toInt();
                    mon.setConnected(false);
                    if (esperando > 0) break;
                    QThread::msleep(20);
                }
                // Also reached when fim stops the loop, so the thread always ends after marking
                // the order.
                marcaEnviado();
            });
        }
        ScriptedDialogs dlg;
        dlg.buttons = {Btn::Yes, Btn::Yes};
        ui.messages.clear();
        // A real mouse click, so the handler runs through the button and its message goes to the
        // recording interface.
        QTest::mouseClick(tela->BtnExcluir, Qt::LeftButton);
        // Stops the watcher's polling if it never saw the exclusion waiting; join then waits for
        // it to finish.
        fim = true;
        if (vigia.joinable()) vigia.join();
        EXPECT_EQ(dlg.messages(),
                  QStringList({"Confirma a Exclusão do Pedido!", "Favor reconfirmar a Exclusão!"}));
        // One message names the order and the reason, and says that nothing was excluded.
        EXPECT_EQ(ui.messages,
                  QStringList{QStringLiteral("O pedido %1 do representante 00001 %2 Nada foi excluído.")
                                  .arg(a, QString::fromUtf8(c.motivo))});
        // The order keeps what the other workstation wrote: sent with batch 7 and number 555, or
        // excluded.
        EXPECT_EQ(situacao(a), c.situacaoFinal);
        // The list is read again, so an order that is now sent or excluded is no longer shown.
        EXPECT_FALSE(listados().contains(a)) << "listed again as it is now";
    }
}

// ---- opening and closing ------------------------------------------------------------------------------------

TEST_F(EnvioPedERPTest, OpensMaximisedWithItsTabByClassNameAndFreesItselfOnClose)
{
    shelltest::BareMainForm principal;
    // The screen registry must hold the screens before one can be opened by its class name;
    // UnregisterScreens undoes this at the end.
    app::RegisterScreens();
    ScriptedDialogs dlg;
    app::Carrega_Form("TfmEnvioPedERP");
    shelltest::settle();
    // The form is taken from the front of the main form's MDI area. Any message shown while
    // opening is printed if the form is missing.
    auto* f = qobject_cast<TfmEnvioPedERP*>(shelltest::frontForm(principal.area));
    ASSERT_NE(f, nullptr) << dlg.messages().join("\n").toStdString();
    QPointer<TfmEnvioPedERP> guard(f);
    EXPECT_EQ(f->Caption(), "Envio de pedidos para o ERP");
    EXPECT_TRUE(f->MdiSubWindow()->isMaximized());
    EXPECT_EQ(shelltest::tabTexts(principal.bar), QStringList({"Envio de pedidos para o ERP"}));
    // Opening the screen makes the module's CDSArquivo active; closing it below makes it inactive
    // again.
    EXPECT_TRUE(dm->CDSArquivo.active());
    // Grid columns in their order, with the titles the list gives them.
    QStringList titulos;
    for (int i = 0; i < f->DBGPadrao->ColumnCount(); ++i) {
        TVZColumn* c = f->DBGPadrao->Column(i);
        // A column without its own title shows its field's display label, so that label is what is
        // compared.
        titulos << (c->TitleCaption().isEmpty() && c->Field() ? c->Field()->displayLabel()
                                                              : c->TitleCaption());
    }
    EXPECT_EQ(titulos,
              QStringList({"Sel.", "Pedido", "Pedido ERP", "Data", "Emissão", "Pagamento", "Entrega",
                           "Representante", "Código", "Cliente", "Observação", "Qtd.", "Vlr. Líquido",
                           "Vlr. Total", "Situação", "Condição Pagto.", "Coleção/Grupo"}));
    // The monitor is left running on purpose, to check that closing still frees the screen.
    f->CbMonitora->setChecked(true);
    f->btnFecharClick();
    shelltest::settle();
    // The guard turns null once the screen has deleted itself on close.
    EXPECT_TRUE(guard.isNull());
    EXPECT_FALSE(dm->CDSArquivo.active());
    EXPECT_TRUE(shelltest::tabTexts(principal.bar).isEmpty());
    app::UnregisterScreens();
}

} // namespace
