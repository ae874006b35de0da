// The import screen end to end on the ERP test database of every server: a folder of order files
// imported through the screen (ERP rows checked, files moved into "Lidos"), a failing order in the
// middle (a refusing trigger) that leaves no row while the others arrive, the same file imported
// twice, malformed and single-line files, the answer No, the list's refusal of stray rows.
#include "app/FormRegistry.h"
#include "app/pedtextos/untPedTextos.h"
#include "datamodule/UntDMConfig.h"
#include "platform/text/Exceptions.h"
#include "platform/ui/Dialogs.h"
#include "support/TestDataModule.h"
#include "support/pedidotxt/OrderFileBuilder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPointer>

#include <gtest/gtest.h>

using namespace vz;
using vz::app::TfmPedTextos;
using vz::ui::ScriptedDialogs;
using vztest::Server;

namespace {

using Btn = QMessageBox::StandardButton;

// Values no earlier run of the shared ERP file has used.
qint64 semente()
{
    // Taken once per process as the current time in milliseconds modulo 10^10, and shared by
    // novoCNPJ and novaData so values differ between runs started at different moments.
    static const qint64 s = QDateTime::currentMSecsSinceEpoch() % 10000000000LL;
    return s;
}

// Seed times 1000 plus a per-process counter, padded on the left with zeros to 12 digits and cut
// to its last 12. For example, seed 1234567890 on the third call gives 1234567890003, whose last
// 12 digits are "234567890003".
QString novoCNPJ()
{
    static int n = 0;
    return pedtxt::cnpjCom(QString::number(semente() * 1000 + ++n).rightJustified(12, u'0').right(12));
}

// Adds (seed / 7) mod 20000 plus a counter in days to 2030-01-01 and formats the result as
// dd/MM/yyyy, the form the files carry. For example, seed 1400 gives 200, and the first call adds
// 201 days, producing "21/07/2030".
QString novaData()
{
    static int n = 0;
    return QDate(2030, 1, 1)
        .addDays(int((semente() / 7) % 20000) + ++n)
        .toString(QStringLiteral("dd/MM/yyyy"));
}

// Only the ERP connection is configured and connected here; each test works in a scratch folder of
// its own, and tela is deleted before the data module is.
class PedTextosTest : public ::testing::TestWithParam<Server> {
public:
    void SetUp() override
    {
        const vztest::SharedDatabase& erp = vztest::erpFixture(GetParam());
        VZ_REQUIRE_DB(erp);
        SetDMUserInterface(&ui);
        dm = std::make_unique<TDMConfig>();
        vztest::configure(dm->VZDtERP, erp.params);
        dm->VZDtERP.setConnected(true);
        DMConfig = dm.get();
        // The name holds the server value and a process-wide counter, such as pedtxt-<server>-3,
        // so no two tests or parameters share a folder.
        static int n = 0;
        pasta =
            QDir(vztest::scratchDir()).filePath(QStringLiteral("pedtxt-%1-%2").arg(int(GetParam())).arg(++n));
        ASSERT_TRUE(QDir().mkpath(pasta));
    }

    void TearDown() override
    {
        delete tela;
        DMConfig = nullptr;
        dm.reset();
        SetDMUserInterface(nullptr);
    }

    TVZDatabase& erp() { return dm->VZDtERP; }
    // Path of a file inside the test folder.
    QString arquivo(const QString& nome) const { return QDir(pasta).filePath(nome); }
    // Path of the same name inside the "Lidos" subfolder, where the screen moves the files it has
    // read.
    QString lido(const QString& nome) const { return QDir(pasta).filePath(QStringLiteral("Lidos/") + nome); }

    // A file of a new client with the items given.
    pedtxt::Arquivo novo(const QString& numero, QList<pedtxt::ItemLinha> itens = {})
    {
        // The contact name is built from the new CNPJ so that a test can later find the contact by
        // name; the items given replace the defaults only when some are given.
        pedtxt::Arquivo a;
        a.cliente.cnpj = novoCNPJ();
        a.cliente.contato = QStringLiteral("Contato ") + a.cliente.cnpj;
        a.pedido.numero = numero;
        a.pedido.emissao = novaData();
        if (!itens.isEmpty()) a.itens = itens;
        return a;
    }

    // Sets the folder without listing it; BtnCarregarClick does the listing.
    TfmPedTextos* abre()
    {
        tela = new TfmPedTextos();
        tela->setPasta(pasta);
        return tela;
    }

    // Lists the folder, ticks every file and imports them, answering Yes.
    void importaTudo()
    {
        // Order matters: list, tick every row, queue one Yes for the confirmation, then import.
        // dlg.buttons accumulates, so each call adds exactly one answer.
        tela->BtnCarregarClick();
        tela->btnMarcarClick();
        dlg.buttons << Btn::Yes;
        tela->BtnCarregarPedClick();
    }

    // The NmPedido of the file's row. In these tests it is a 5-character ERP number, "ERRO",
    // "Inválido" or empty; "<sem linha>" means the file is not listed.
    QString resultado(const QString& nome)
    {
        data::DataSet& ds = tela->CDSArquivos;
        if (!ds.locate(QStringLiteral("DsArquivo"), Value(nome))) return QStringLiteral("<sem linha>");
        return ds.fieldByName(QStringLiteral("NmPedido"))->asString();
    }

    // Rows come back with text left untrimmed and dates formatted; the expectations below show
    // fields joined by "|" and nulls written as "<null>".
    QStringList linhas(const QString& sql, std::initializer_list<vztest::Bind> binds = {})
    {
        return vztest::rows(erp(), sql, binds, {.trimText = false, .dates = true});
    }
    int conta(const QString& sql, std::initializer_list<vztest::Bind> binds = {})
    {
        return vztest::scalar(erp(), sql, binds).toInt();
    }

    RecordingUserInterface ui;
    ScriptedDialogs dlg;
    std::unique_ptr<TDMConfig> dm;
    QString pasta;
    QPointer<TfmPedTextos> tela;
};

// ---- a folder of orders ---------------------------------------------------------------------------------

TEST_P(PedTextosTest, ImportsNewAndKnownClientsOrdersAndItemsAndMovesTheFiles)
{
    // The first item's colour "0 U" is expected back as "0" in PED_ITEN_001 below.
    pedtxt::Arquivo a = novo(QStringLiteral("501"), {{"1001", "0 U", "M", "3", "12,5"},
                                                     {"1003", "001", "GG", "2,5", "12"},
                                                     {"1002", "002", "P", "1", "7,25"}});
    a.cliente.nome = QStringLiteral("Confecções Ação & Filhos");
    // Only the valid address is expected in ENTIDADE_001.EMAIL and in the contact.
    a.cliente.email315 = QStringLiteral("sem arroba");
    a.cliente.email265 = QStringLiteral("compras@acao.com.br");
    // A CPF: fewer than 18 characters, a person.
    a.cliente.cnpj = pedtxt::cpfCom(QString::number(semente() * 10 + 7).right(9));
    a.cliente.contato = QStringLiteral("Contato ") + a.cliente.cnpj;
    ASSERT_TRUE(a.grava(arquivo("a.txt")));
    // The ERP's client 00001 ("12.345.678/0001-95"), written without punctuation.
    pedtxt::Arquivo b;
    // Expected to match the ERP's client 00001: no client is created with this raw CNPJ and no
    // contact is added to 00001.
    b.cliente.cnpj = QStringLiteral("12345678000195");
    b.pedido.numero = QStringLiteral("502");
    b.pedido.emissao = novaData();
    ASSERT_TRUE(b.grava(arquivo("B.TXT")));
    // An empty .csv file that must be neither listed nor moved.
    ASSERT_TRUE(QFile(arquivo("nao-e-pedido.csv")).open(QIODevice::WriteOnly));
    // Counted before the import, to show afterwards that the import added no contact to 00001.
    const int contatos00001 = conta("SELECT COUNT(*) FROM CONTATO_001 WHERE CODCLI = '00001'");

    abre();
    importaTudo();
    EXPECT_EQ(tela->CDSArquivos.recordCount(), 2); // only the text files
    const QString na = resultado("a.txt");
    const QString nb = resultado("B.TXT");
    // The sizes are asserted before the numbers are compared; on failure the dialog texts are
    // printed.
    ASSERT_EQ(na.size(), 5) << dlg.messages().join('\n').toStdString();
    ASSERT_EQ(nb.size(), 5) << dlg.messages().join('\n').toStdString();
    // B.TXT's order takes the ERP number right after a.txt's.
    EXPECT_EQ(nb.toInt(), na.toInt() + 1);
    EXPECT_EQ(dlg.messages(),
              (QStringList{"Confirma a Envio para o ERP dos Pedidos dos Arquivos Selecionados?",
                           "Importação Concluída"}));
    // The progress bar is back at 0 once the import ends.
    EXPECT_EQ(tela->ProgressBar1->value(), 0);

    // The new client, its contact and the order.
    const QStringList cli = linhas(
        "SELECT CODCLI, NOME, CNPJ, CNPJ_COB, CNPJ_ENT, INSCRICAO, INSC_ENT, ENDERECO, END_COB, BAIRRO, CEP, "
        "CEP_ENT, "
        "TELEFONE, EMAIL, FANTASIA, NUM_END, NUM_COB, COMPLEMENTO, ATIVO, BLOQUEIO, CONDICAO, CREDITO, TIPO, "
        "TIPO_ENTIDADE, SIMPLES, COD_PAIS, CODREP, FONE_COB FROM ENTIDADE_001 WHERE CNPJ = :C",
        {{"C", Value(a.cliente.cnpj)}});
    ASSERT_EQ(cli.size(), 1);
    // CODCLI is the first "|" field and is reused in the expected row and the contact query.
    const QString codCli = cli.first().section('|', 0, 0);
    const QString c = a.cliente.cnpj;
    EXPECT_EQ(cli.first(),
              codCli + "|Confecções Ação & Filhos|" + c + "|" + c + "|" + c +
                  "|096/3012345|096/3012345|Rua dos Andradas|Rua dos Andradas|Centro Histórico|90010150|"
                  "90010150|(51)3221-4455|compras@acao.com.br|Loja Ação|1234|1234|Loja 2|S|N|0|0|1|C|N|"
                  "1058|<null>|<null>");
    EXPECT_EQ(
        linhas("SELECT TIPO, NOME, FONE, EMAIL FROM CONTATO_001 WHERE CODCLI = :C", {{"C", Value(codCli)}}),
        QStringList{"2|Contato " + c + "|5199801223|compras@acao.com.br"});
    // The unpunctuated CNPJ did not create a second client.
    EXPECT_EQ(conta("SELECT COUNT(*) FROM ENTIDADE_001 WHERE CNPJ = '12345678000195'"), 0);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM CONTATO_001 WHERE CODCLI = '00001'"), contatos00001);

    const QString cab =
        "SELECT CODCLI, CODREP, PED_CLI, DT_EMISSAO, ENTREGA, DT_FATURA, PGTO, OBS, FATURA, COM1, COM2, "
        "SIT_DUP, TAB_REDES, BLOQUEIO, FINANCEIRO, PERIODO, TAB_PRE2, MOEDA, TIPO, TAB_TRANS, TAB_PRE, "
        "PER_DESC, CIF, COLECAO, IND_QTDE, VLR_DESC, DESCONTO, RIS FROM PEDIDO_001 WHERE NUMERO = :N";
    // Representative 00001's rates stand in for the new client's; condition 2 is "30/60/90 DIAS".
    EXPECT_EQ(linhas(cab, {{"N", Value(na)}}),
              QStringList{codCli + "|00001|501|" + a.pedido.emissao +
                          "|05/04/2030|05/04/2030| 30 6090|Entregar de manhãe ligar|"
                          "100|5|1|<null>|<null>|1|1|0000|00|0|P|0000|999|0|1|0001|100|0|<null>|<null>"});
    // b's order goes to client 00001 with its own number and date.
    EXPECT_EQ(
        linhas("SELECT CODCLI, PED_CLI, DT_EMISSAO FROM PEDIDO_001 WHERE NUMERO = :N", {{"N", Value(nb)}}),
        QStringList{"00001|502|" + b.pedido.emissao});
    EXPECT_EQ(linhas("SELECT ORDEM, CODIGO, COR, TAM, QTDE, QTDE_ORIG, PRECO, PRECO_ORIG, DT_ENTREGA, "
                     "QTDE_F, QTDE_CANC, "
                     "QTDE_PACKS, QUALIDADE, TIPO, IPI, PERC_COMISSAO FROM PED_ITEN_001 WHERE NUMERO = :N "
                     "ORDER BY ORDEM",
                     {{"N", Value(na)}}),
              (QStringList{"1|1001|0|M|3|3|12.5|12.5|05/04/2030|0|0|1|1|P|<null>|<null>",
                           "2|1003|001|GG|2.5|2.5|12|12|05/04/2030|0|0|1|1|P|<null>|<null>",
                           "3|1002|002|P|1|1|7.25|7.25|05/04/2030|0|0|1|1|P|<null>|<null>"}));
    // Accented text is stored as single Windows-1252 bytes.
    if (GetParam() == Server::Postgres)
        EXPECT_EQ(
            conta("SELECT OCTET_LENGTH(CONVERT_TO(NOME, 'WIN1252')) FROM ENTIDADE_001 WHERE CODCLI = :C",
                  {{"C", Value(codCli)}}),
            24);
    else
        EXPECT_EQ(
            conta("SELECT OCTET_LENGTH(NOME) FROM ENTIDADE_001 WHERE CODCLI = :C", {{"C", Value(codCli)}}),
            24);

    // Both files left the folder for "Lidos"; the other file stayed.
    EXPECT_FALSE(QFile::exists(arquivo("a.txt")));
    // Both order files moved out of the folder into "Lidos".
    EXPECT_FALSE(QFile::exists(arquivo("B.TXT")));
    EXPECT_TRUE(QFile::exists(lido("a.txt")));
    EXPECT_TRUE(QFile::exists(lido("B.TXT")));
    // The non-text file stays where it was.
    EXPECT_TRUE(QFile::exists(arquivo("nao-e-pedido.csv")));
}

TEST_P(PedTextosTest, TheSameFileImportedTwiceGivesOneOrder)
{
    // Default items, so the order has one item.
    const pedtxt::Arquivo a = novo(QStringLiteral("601"));
    ASSERT_TRUE(a.grava(arquivo("repetido.txt")));
    abre();
    importaTudo();
    const QString numero = resultado("repetido.txt");
    ASSERT_EQ(numero.size(), 5) << dlg.messages().join('\n').toStdString();
    // The client's code is read once, to count its contacts and orders after the second import.
    const QString codCli = vztest::scalar(erp(), "SELECT CODCLI FROM ENTIDADE_001 WHERE CNPJ = :C",
                                          {{"C", Value(a.cliente.cnpj)}})
                               .toString();

    // The file comes back into the folder and is imported again.
    ASSERT_TRUE(QFile::copy(lido("repetido.txt"), arquivo("repetido.txt")));
    // Clears the earlier messages so the counts below cover the second import only.
    dlg.clear();
    importaTudo();
    // The row shows the number of the first import, not a new one.
    EXPECT_EQ(resultado("repetido.txt"), numero);
    // Three messages: the confirmation, the already-imported notice and the completion.
    ASSERT_EQ(dlg.messages().size(), 3) << dlg.messages().join('\n').toStdString();
    EXPECT_TRUE(dlg.messages().at(1).contains("O pedido 601 do cliente " + a.cliente.cnpj +
                                              " já foi importado no ERP com o número " + numero))
        << dlg.messages().at(1).toStdString();
    // One client, one contact, one order and one item: the counts are the same as after the first
    // import.
    EXPECT_EQ(conta("SELECT COUNT(*) FROM ENTIDADE_001 WHERE CNPJ = :C", {{"C", Value(a.cliente.cnpj)}}), 1);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM CONTATO_001 WHERE CODCLI = :C", {{"C", Value(codCli)}}), 1);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM PEDIDO_001 WHERE CODCLI = :C", {{"C", Value(codCli)}}), 1);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM PED_ITEN_001 WHERE NUMERO = :N", {{"N", Value(numero)}}), 1);
    // Its order was not written now: the file stays where it is.
    EXPECT_TRUE(QFile::exists(arquivo("repetido.txt")));
    // Removed so that the next listing holds only outro.txt.
    ASSERT_TRUE(QFile::remove(arquivo("repetido.txt")));

    // Another order of the same client (another number in the file) is a new order.
    pedtxt::Arquivo outro = a;
    // Same client and file contents, with only the order number in the file changed.
    outro.pedido.numero = QStringLiteral("602");
    ASSERT_TRUE(outro.grava(arquivo("outro.txt")));
    importaTudo();
    // Expected to take the next ERP number.
    EXPECT_EQ(resultado("outro.txt").toInt(), numero.toInt() + 1);
    // The client now has two orders.
    EXPECT_EQ(conta("SELECT COUNT(*) FROM PEDIDO_001 WHERE CODCLI = :C", {{"C", Value(codCli)}}), 2);
}

// An ERP trigger refuses one item (a product the ERP knows) of the middle file: that order leaves nothing (client, contact,
// header, earlier items) and stays in the folder; the files before and after it arrive.
TEST_P(PedTextosTest, AFailingOrderInTheMiddleLeavesNoRowsAndTheOthersArrive)
{
    // The trigger is made on the shared fixture, so it stays for later tests and runs.
    const vztest::SharedDatabase& base = vztest::erpFixture(GetParam());
    if (GetParam() == Server::Postgres) {
        vztest::execute(base,
                        "CREATE OR REPLACE FUNCTION TXT_RECUSA() RETURNS trigger AS $$ BEGIN "
                        "IF NEW.CODIGO = '2005' THEN RAISE EXCEPTION 'Produto recusado pelo ERP'; END IF; "
                        "RETURN NEW; END $$ LANGUAGE plpgsql");
        // The trigger is made once; later the function is replaced instead of dropping the trigger,
        // which would wait for every open transaction that read the table.
        if (vztest::scalar(base, "SELECT COUNT(*) FROM pg_trigger WHERE tgname = 'txt_recusa'").toInt() == 0)
            vztest::execute(base, "CREATE TRIGGER TXT_RECUSA BEFORE INSERT ON PED_ITEN_001 FOR EACH ROW "
                                  "EXECUTE FUNCTION TXT_RECUSA()");
    } else {
        // CREATE OR ALTER lets the exception and trigger be made again on each run.
        vztest::execute(base, "CREATE OR ALTER EXCEPTION TXT_RECUSA 'Produto recusado pelo ERP'");
        vztest::execute(base, "CREATE OR ALTER TRIGGER TXT_RECUSA FOR PED_ITEN_001 BEFORE INSERT AS BEGIN "
                              "IF (NEW.CODIGO = '2005') THEN EXCEPTION TXT_RECUSA; END");
    }

    const pedtxt::Arquivo ok1 = novo(QStringLiteral("701"));
    // Item 1001 is written before 2005 is refused, and it too must leave no row.
    const pedtxt::Arquivo ruim = novo(
        QStringLiteral("702"),
        {{"1001", "001", "M", "1", "10"}, {"2005", "001", "M", "1", "10"}, {"1003", "001", "M", "1", "10"}});
    const pedtxt::Arquivo ok2 = novo(QStringLiteral("703"));
    ASSERT_TRUE(ok1.grava(arquivo("1.txt")));
    ASSERT_TRUE(ruim.grava(arquivo("2.txt")));
    ASSERT_TRUE(ok2.grava(arquivo("3.txt")));
    // Totals are taken before the import because the shared base holds other tests' rows.
    const int pedidos = conta("SELECT COUNT(*) FROM PEDIDO_001");
    const int itens = conta("SELECT COUNT(*) FROM PED_ITEN_001");

    abre();
    importaTudo();
    EXPECT_EQ(resultado("1.txt").size(), 5);
    // The refused order's row shows "ERRO".
    EXPECT_EQ(resultado("2.txt"), "ERRO");
    // The number drawn for the failed order stays used, as the send batch leaves it.
    EXPECT_EQ(resultado("3.txt").toInt(), resultado("1.txt").toInt() + 2);
    // The confirmation, the error for 2.txt and the completion.
    ASSERT_EQ(dlg.messages().size(), 3);
    const QString erro = dlg.messages().at(1);
    // The message names the file, the order from the file, and the item line and product that
    // failed.
    EXPECT_TRUE(erro.startsWith("Arquivo: " + arquivo("2.txt") +
                                "\rPedido 702 não importado (nada foi gravado): "
                                "Gravação do Item (linha 6, produto 2005): "))
        << erro.toStdString();
    // Either the trigger's name or the words of its message is accepted.
    EXPECT_TRUE(erro.contains("TXT_RECUSA", Qt::CaseInsensitive) || erro.contains("recusado"))
        << erro.toStdString();
    EXPECT_EQ(dlg.messages().last(), "Importação Concluída");

    EXPECT_EQ(conta("SELECT COUNT(*) FROM ENTIDADE_001 WHERE CNPJ = :C", {{"C", Value(ruim.cliente.cnpj)}}),
              0);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM CONTATO_001 WHERE NOME = :N", {{"N", Value(ruim.cliente.contato)}}),
              0);
    // Exactly one order with one default item each from 1.txt and 3.txt: 2 orders and 2 items.
    EXPECT_EQ(conta("SELECT COUNT(*) FROM PEDIDO_001"), pedidos + 2);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM PED_ITEN_001"), itens + 2);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM ENTIDADE_001 WHERE CNPJ = :C", {{"C", Value(ok2.cliente.cnpj)}}),
              1);
    // The failed file stays in the folder while the others moved to "Lidos".
    EXPECT_TRUE(QFile::exists(arquivo("2.txt")));
    EXPECT_TRUE(QFile::exists(lido("1.txt")));
    EXPECT_TRUE(QFile::exists(lido("3.txt")));

    // Once the ERP accepts it, the file that stayed is imported. (The screen's reads end first: the
    // trigger's change waits for every open transaction on the table.)
    dm->VZTransactionERP.CommitRetaining();
    // On PostgreSQL the function is replaced by one that accepts every row while the trigger
    // stays; on Firebird the trigger is made inactive.
    if (GetParam() == Server::Postgres)
        vztest::execute(
            base, "CREATE OR REPLACE FUNCTION TXT_RECUSA() RETURNS trigger AS $$ BEGIN RETURN NEW; END $$ "
                  "LANGUAGE plpgsql");
    else vztest::execute(base, "ALTER TRIGGER TXT_RECUSA INACTIVE");
    dlg.clear();
    importaTudo();
    // The file that stayed now imports with all three of its items.
    EXPECT_EQ(resultado("2.txt").size(), 5) << dlg.messages().join('\n').toStdString();
    EXPECT_EQ(
        conta("SELECT COUNT(*) FROM PED_ITEN_001 WHERE NUMERO = :N", {{"N", Value(resultado("2.txt"))}}), 3);
}

// ---- files that are not orders, the answer No, the list -------------------------------------------------

TEST_P(PedTextosTest, InvalidAndSingleLineFilesAndAReplacedFileInLidos)
{
    pedtxt::Arquivo invalido = novo(QStringLiteral("801"));
    // An impossible date: day 32 and month 13.
    invalido.pedido.emissao = QStringLiteral("32/13/2030");
    ASSERT_TRUE(invalido.grava(arquivo("a-invalido.txt")));
    pedtxt::Arquivo naoCliente = novo(QStringLiteral("802"));
    // A line placed before the client record, so the file starts with "999".
    naoCliente.antes = {QStringLiteral("999 cabeçalho de outro sistema")};
    ASSERT_TRUE(naoCliente.grava(arquivo("b-outro.txt")));
    {
        // Written by hand with only the client line, in Windows-1252 and ending in CRLF.
        QFile f(arquivo("c-so-cliente.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text::toWin1252(novo("803").cliente.linha() + "\r\n"));
    }
    const pedtxt::Arquivo bom = novo(QStringLiteral("804"));
    ASSERT_TRUE(bom.grava(arquivo("d-bom.txt")));
    // "Lidos" is made beforehand with an old d-bom.txt, so the import has to replace it.
    ASSERT_TRUE(QDir().mkpath(QDir(pasta).filePath("Lidos")));
    {
        QFile velho(lido("d-bom.txt"));
        ASSERT_TRUE(velho.open(QIODevice::WriteOnly));
        velho.write("conteudo antigo");
    }
    const int pedidos = conta("SELECT COUNT(*) FROM PEDIDO_001");

    abre();
    // Answered No: nothing is imported, the end is reported all the same.
    tela->BtnCarregarClick();
    // Listing a folder with files enables the import button.
    EXPECT_TRUE(tela->BtnCarregarPed->isEnabled());
    tela->btnMarcarClick();
    // The queued No declines the confirmation.
    dlg.buttons << Btn::No;
    tela->BtnCarregarPedClick();
    EXPECT_EQ(dlg.messages(),
              (QStringList{"Confirma a Envio para o ERP dos Pedidos dos Arquivos Selecionados?",
                           "Importação Concluída"}));
    EXPECT_EQ(dlg.requests.first().title, "Pedidos em Arquivo Txt");
    // Nothing was written and the good file stayed in the folder.
    EXPECT_EQ(conta("SELECT COUNT(*) FROM PEDIDO_001"), pedidos);
    EXPECT_TRUE(QFile::exists(arquivo("d-bom.txt")));

    dlg.clear();
    importaTudo();
    EXPECT_EQ(resultado("a-invalido.txt"), "Inválido");
    EXPECT_EQ(resultado("b-outro.txt"), "Inválido");
    // The single-line file gets an empty result and no message.
    EXPECT_EQ(resultado("c-so-cliente.txt"), "");
    EXPECT_EQ(resultado("d-bom.txt").size(), 5);
    const QStringList msgs = dlg.messages();
    // Confirmation, one message each for the two invalid files, then the completion.
    ASSERT_EQ(msgs.size(), 4) << msgs.join('\n').toStdString();
    EXPECT_EQ(msgs[1],
              "Arquivo: " + arquivo("a-invalido.txt") +
                  "\rLinha 2: data de emissão inválida (posição 19): \"32/13/2030\"; esperado DD/MM/AAAA.");
    EXPECT_TRUE(msgs[2].contains(
        "Linha 1: o arquivo não começa pelo registro do cliente (000); começa por \"999\"."));
    // Only d-bom.txt became an order.
    EXPECT_EQ(conta("SELECT COUNT(*) FROM PEDIDO_001"), pedidos + 1);
    EXPECT_EQ(
        conta("SELECT COUNT(*) FROM ENTIDADE_001 WHERE CNPJ = :C", {{"C", Value(invalido.cliente.cnpj)}}), 0);

    // Invalid files stay; the single-line and the imported ones moved, the old copy replaced.
    EXPECT_TRUE(QFile::exists(arquivo("a-invalido.txt")));
    EXPECT_TRUE(QFile::exists(arquivo("b-outro.txt")));
    // The single-line file moved to "Lidos" although it made no order.
    EXPECT_TRUE(QFile::exists(lido("c-so-cliente.txt")));
    EXPECT_FALSE(QFile::exists(arquivo("d-bom.txt")));
    QFile novoLido(lido("d-bom.txt"));
    ASSERT_TRUE(novoLido.open(QIODevice::ReadOnly));
    // The copy in "Lidos" now holds the new file's bytes, not the old content.
    EXPECT_EQ(novoLido.readAll(), bom.bytes());
    // "Lidos" holds two files, c-so-cliente.txt and d-bom.txt; the replacement added no second
    // copy.
    EXPECT_EQ(QDir(QDir(pasta).filePath("Lidos")).entryList(QDir::Files).size(), 2);
}

// A negative quantity or price is refused like any bad number: the message names the line, the
// position and the value, nothing reaches the ERP and the file stays.
TEST_P(PedTextosTest, ANegativeQuantityOrPriceIsRefusedAndNothingIsWritten)
{
    struct Caso {
        const char* arquivo;
        pedtxt::ItemLinha item;
        const char* mensagem;
    };
    // Each case puts the bad value on the second item, whose line is 6 in the file; quantity
    // errors name position 138 and price errors position 157.
    const Caso casos[] = {
        {"qtde-negativa.txt",
         {"1002", "002", "P", "-3", "20,5"},
         "Linha 6: quantidade inválida (posição 138): \"-3\"."},
        {"preco-negativo.txt",
         {"1002", "002", "P", "2", "-10"},
         "Linha 6: preço inválido (posição 157): \"-10\"."},
        {"preco-negativo-decimal.txt",
         {"1002", "002", "P", "2", "-0,01"},
         "Linha 6: preço inválido (posição 157): \"-0,01\"."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.arquivo);
        const QString nome = QString::fromLatin1(c.arquivo);
        // The same order number serves every case, since each file is refused and nothing is
        // written.
        const pedtxt::Arquivo a = novo(QStringLiteral("805"), {{"1001", "001", "M", "3", "10,00"}, c.item});
        ASSERT_TRUE(a.grava(arquivo(nome)));
        const int pedidos = conta("SELECT COUNT(*) FROM PEDIDO_001");
        const int itens = conta("SELECT COUNT(*) FROM PED_ITEN_001");

        // Each case starts with cleared messages and a fresh screen, which is deleted at the end
        // of the loop.
        dlg.clear();
        abre();
        importaTudo();
        EXPECT_EQ(resultado(nome), "Inválido");
        const QStringList msgs = dlg.messages();
        ASSERT_EQ(msgs.size(), 3) << msgs.join('\n').toStdString();
        EXPECT_EQ(msgs[1], "Arquivo: " + arquivo(nome) + "\r" + QString::fromUtf8(c.mensagem));
        // No order, item or client reached the ERP.
        EXPECT_EQ(conta("SELECT COUNT(*) FROM PEDIDO_001"), pedidos);
        EXPECT_EQ(conta("SELECT COUNT(*) FROM PED_ITEN_001"), itens);
        EXPECT_EQ(conta("SELECT COUNT(*) FROM ENTIDADE_001 WHERE CNPJ = :C", {{"C", Value(a.cliente.cnpj)}}),
                  0);
        EXPECT_TRUE(QFile::exists(arquivo(nome)));
        EXPECT_FALSE(QFile::exists(lido(nome)));
        ASSERT_TRUE(QFile::remove(arquivo(nome)));
        // Deleting through data() leaves the QPointer null, so TearDown's delete does nothing.
        delete tela.data();
    }
}

// An empty file is said and stays (it may be one still being copied); a folder that is not there is
// said when the files are listed and when they are imported.
TEST_P(PedTextosTest, EmptyFilesAndMissingFoldersAreSaid)
{
    // Opening the file for writing creates it with 0 bytes.
    ASSERT_TRUE(QFile(arquivo("vazio.txt")).open(QIODevice::WriteOnly));
    const pedtxt::Arquivo bom = novo(QStringLiteral("811"));
    ASSERT_TRUE(bom.grava(arquivo("bom.txt")));
    abre();
    importaTudo();
    EXPECT_EQ(resultado("vazio.txt"), "Inválido");
    EXPECT_EQ(resultado("bom.txt").size(), 5);
    QStringList msgs = dlg.messages();
    ASSERT_EQ(msgs.size(), 3) << msgs.join('\n').toStdString();
    EXPECT_EQ(msgs[1], "Arquivo: " + arquivo("vazio.txt") +
                           "\rO arquivo está vazio (0 bytes): nada foi importado e ele continua na pasta.");
    EXPECT_TRUE(QFile::exists(arquivo("vazio.txt")));
    EXPECT_FALSE(QFile::exists(lido("vazio.txt")));

    // The folder goes away after the files were listed.
    tela->BtnCarregarClick();
    // The folder is removed after it was listed, so the import finds the listed file gone.
    ASSERT_TRUE(QDir(pasta).removeRecursively());
    dlg.clear();
    tela->btnMarcarClick();
    dlg.buttons << Btn::Yes;
    tela->BtnCarregarPedClick();
    msgs = dlg.messages();
    // Only vazio.txt is listed now, because bom.txt went to "Lidos", so a single missing-file
    // message sits between the confirmation and the completion.
    ASSERT_EQ(msgs.size(), 3) << msgs.join('\n').toStdString();
    EXPECT_EQ(msgs[1],
              "Arquivo: " + arquivo("vazio.txt") + "\rO arquivo não está mais na pasta; nada foi importado.");

    // Listing a folder that is not there.
    dlg.clear();
    tela->BtnCarregarClick();
    EXPECT_EQ(dlg.messages(), QStringList{"A pasta dos pedidos " + pasta +
                                          " não existe ou não está acessível; nenhum arquivo foi "
                                          "listado."});
    // A failed listing leaves the import button disabled.
    EXPECT_FALSE(tela->BtnCarregarPed->isEnabled());
    dlg.clear();
    // With no folder set, the screen asks for one instead of listing.
    tela->setPasta(QString());
    tela->BtnCarregarClick();
    EXPECT_EQ(dlg.messages(), QStringList{"Escolha a pasta dos pedidos."});
}

TEST_P(PedTextosTest, TheListTakesRowsOnlyWhileLoadingAndMarksKeepTheCurrentRow)
{
    for (const char* n : {"x1.txt", "x2.TXT", "x3.txt"}) ASSERT_TRUE(novo("901").grava(arquivo(n)));
    abre();
    // Both buttons stay disabled until a folder has been listed.
    EXPECT_FALSE(tela->BtnCarregarPed->isEnabled());
    EXPECT_FALSE(tela->btnMarcar->isEnabled());
    // The company box has one entry per EMPRESA row, and the data module's pattern for company 001
    // is "_001".
    EXPECT_EQ(tela->CBEmpresa->count(), vztest::scalar(erp(), "SELECT COUNT(*) FROM EMPRESA").toInt());
    EXPECT_EQ(dm->EmpresaPat(), "_001");

    tela->BtnCarregarClick();
    data::DataSet& ds = tela->CDSArquivos;
    ASSERT_EQ(ds.recordCount(), 3);
    // Right after listing, the current row is x1.txt, holding its full path.
    EXPECT_EQ(ds.fieldByName("DsArquivoCompleto")->asString(), arquivo("x1.txt"));
    // Outside loading, the list refuses new rows with EAbort and its count stays 3.
    EXPECT_THROW(ds.append(), EAbort);
    EXPECT_EQ(ds.recordCount(), 3);

    // Marking every row must leave row 2 current.
    ds.setRecNo(2);
    tela->btnMarcarClick();
    EXPECT_EQ(ds.recNo(), 2);
    for (ds.first(); !ds.eof(); ds.next()) EXPECT_EQ(ds.fieldByName("IdSelecionado")->asString(), "S");
    tela->btnDesmarcarClick();
    for (ds.first(); !ds.eof(); ds.next()) EXPECT_EQ(ds.fieldByName("IdSelecionado")->asString(), "N");

    // An empty folder empties the list and disables the buttons again.
    tela->setPasta(QDir(pasta).filePath("vazia"));
    tela->BtnCarregarClick();
    EXPECT_EQ(ds.recordCount(), 0);
    EXPECT_FALSE(tela->BtnCarregarPed->isEnabled());

    // The folder is chosen through the dialog service.
    dlg.files << QStringList{pasta};
    tela->btnPastaClick();
    EXPECT_EQ(tela->Pasta(), pasta);
    // The last request to the dialog service was a directory choice.
    EXPECT_EQ(dlg.requests.last().kind, ScriptedDialogs::Kind::Directory);
}

TEST_P(PedTextosTest, OpensByItsRegisteredClassName)
{
    // Registers the form, creates it by its class name and unregisters it at the end, so the
    // registration does not outlast the test.
    app::RegisterUntPedTextos();
    QPointer<ui::TForm> f = app::CreateForm("TfmPedTextos");
    ASSERT_TRUE(f);
    EXPECT_TRUE(qobject_cast<TfmPedTextos*>(f.data()));
    EXPECT_EQ(f->Caption(), "Pedidos em Arquivo Texto");
    EXPECT_EQ(f->FormStyle(), ui::TFormStyle::fsNormal);
    delete f.data();
    app::UnRegisterClass("TfmPedTextos");
}

VZ_INSTANTIATE_SERVERS(Servidores, PedTextosTest);

} // namespace
