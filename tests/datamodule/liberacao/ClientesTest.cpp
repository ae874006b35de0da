// Release of clients and contacts on the ERP fixture of every server.
#include "LiberacaoSupport.h"

#include <functional>
#include <set>

namespace liberacao {
namespace {

using vz::Value;

const char* kClientes =
    "SELECT CLI_CODI, CLI_CODREP, CLI_CODCLIERP, CLI_NOME, CLI_CNPJ, CLI_IDSTATUS, CLI_IDENVIADO, CLI_UF, "
    "CLI_NOMCID, CLI_NRDIAS, CLI_PRZMEDIO, CLI_DTCA, CLI_CODCLIREP FROM CLIENTE WHERE CLI_CODREP = :R ORDER "
    "BY CLI_CODI";

// Fixture of the release tests; abre, dm, ui, cfg, erp, exec, rows and recusa come from
// LiberacaoTest. The expected strings in the tests join each row's columns with '|' and show Null
// as <null>. For kClientes that is thirteen columns, the last being CLI_CODCLIREP, empty in most
// rows, hence the trailing '|'.
class Clientes : public LiberacaoTest {
public:
    void SetUp() override
    {
        LiberacaoTest::SetUp();
        // Stops here when the base setup failed or skipped the server, so the deletes never run
        // without a usable module.
        if (HasFatalFailure() || IsSkipped()) return;
        // Clients belong to representatives, not to configurations: each test starts from none.
        exec(cfg(), "DELETE FROM CONTATO_CLI");
        // Contacts are cleared before their clients, so every test of this fixture and of the
        // fixtures derived from it starts with both tables empty.
        exec(cfg(), "DELETE FROM CLIENTE");
    }
    // Rows written into the ERP by one array execution of `sql` (parameters P0, P1, ...).
    void insere(const char* sql, const std::vector<std::vector<Value>>& linhas)
    {
        // Runs one array execution: row i of linhas fills slot i of every parameter, and value p
        // of a row goes to parameter Pp. For example, two rows {code, CNPJ} set P0 and P1 at slots
        // 0 and 1.
        vz::TVZQuery q;
        q.setDatabase(&erp());
        q.sql().add(QString::fromUtf8(sql));
        // The array size must equal the number of rows before any setValueAt, or the slots past it
        // cannot be filled.
        q.params().setArraySize(int(linhas.size()));
        for (int i = 0; i < int(linhas.size()); ++i)
            for (int p = 0; p < int(linhas[std::size_t(i)].size()); ++p)
                q.paramByName(QStringLiteral("P%1").arg(p))
                    .setValueAt(i, linhas[std::size_t(i)][std::size_t(p)]);
        // One call executes every row; the count passed matches the array size set above.
        q.ExecSQL(int(linhas.size()));
        // Commits the rows on the ERP connection, which is why the fixtures that call insere
        // delete their ERP rows again in both SetUp and TearDown.
        erp().commitRetaining();
    }
    // The clients of one representative, bound through :R in kClientes and ordered by the
    // configuration's client code.
    QStringList clientes(const char* rep) { return rows(cfg(), kClientes, {{"R", Value(rep)}}); }
    // Every column of every client; used as a snapshot to compare the table before and after a
    // release.
    QStringList todos() { return rows(cfg(), "SELECT * FROM CLIENTE ORDER BY CLI_CODI"); }
    QStringList contatos()
    {
        // Ordered by client and item, so two reads of the same contacts always compare equal.
        return rows(cfg(),
                    "SELECT CONT_CCLI, CONT_ITEM, CONT_NOME, CONT_FONE, CONT_MAIL, CONT_NASC, CONT_TIPO, "
                    "CONT_TEXT, CONT_OBS FROM CONTATO_CLI ORDER BY CONT_CCLI, CONT_ITEM");
    }
};

TEST_P(Clientes, FirstReleaseInsertsActiveClientsOfEachRepresentativeWithTheirNamedContacts)
{
    // Representative 00001 and 00002 are released together; client codes are handed out in a
    // single sequence across both.
    abre({.repres = {"00001", "00002"}});
    ProgressoGravado barra;
    // Arguments: no reload, progress recorded into barra, and the average term computed. The test
    // further down passes false as the third argument and gets CLI_PRZMEDIO 0.
    ASSERT_TRUE(dm->GravaCfgClientes(false, &barra, true)) << ui.messages.join(" / ").toStdString();
    EXPECT_TRUE(ui.messages.isEmpty());
    // A single caption: the client step sets its legend once.
    EXPECT_EQ(barra.legendas, QStringList{"Gravando os Clientes"});
    // ERP rows: 8 own clients (00011 is a supplier) and 2 links of CLI_COM.
    EXPECT_EQ(barra.maximo, 10);
    // Position equal to maximum means the bar stepped once for each of the ten ERP rows read,
    // inserted or not.
    EXPECT_EQ(barra.posicao, 10);

    // In ERP order (code, representative); 00006 is inactive and not inserted; 00001 goes to both
    // representatives (CLI_COM), 00007 of representative 00003 to 00001.
    EXPECT_EQ(
        clientes("00001"),
        (QStringList{
            "00001|00001|00001|Confecções Ação & Cia Ltda|12.345.678/0001-95|S|N|RS|Porto "
            "Alegre|30|60|12/03/2019|",
            "00003|00001|00002|Boutique Estação Verão Ltda|23456789000195|S|N|RS|Caxias do "
            "Sul|28|28|02/08/2021|",
            "00004|00001|00003|José Antônio da Silva|123.456.789-09|S|N|SC|Florianópolis|0|30|20/01/2023|",
            "00007|00001|00007|Armarinhos São Judas Tadeu Ltda|67.890.123/0001-16|S|N|MG|Belo "
            "Horizonte|60|75|07/07/2016|",
            "00008|00001|00015|Empório da Moda Salvador "
            "Ltda|33.445.566/0001-86|S|N|BA|Salvador|30|45|01/12/2018|",
        }));
    // Codes follow ERP order across both representatives, which gives the trace 00001/00001→00001,
    // 00001/00002→00002, 00002→00003, 00003→00004, 00004→00005, 00005→00006, 00007→00007,
    // 00015→00008, 00016→00009. That makes nine rows from ten ERP rows. A blocked client such as
    // ERP 00004 is still inserted, with status B.
    EXPECT_EQ(clientes("00002"), (QStringList{
                                     "00002|00002|00001|Confecções Ação & Cia "
                                     "Ltda|12.345.678/0001-95|S|N|RS|Porto Alegre|30|60|12/03/2019|",
                                     "00005|00002|00004|Magazine Três Irmãos "
                                     "Ltda|34.567.890/0001-30|B|N|SP|São Paulo|45|45|30/05/2018|",
                                     "00006|00002|00005|Comércio de Roupas Nordestina "
                                     "Ltda|45.678.901/0001-75|B|N|PE|Recife|30|60|14/02/2020|",
                                     "00009|00002|00016|Loja Estrela do Mar "
                                     "Ltda|44.556.677/0001-86|S|N|RJ|Rio de Janeiro|0|30|28/10/2026|",
                                 }));
    // Every column of one client, in the single-byte code page the representatives' application reads.
    EXPECT_EQ(
        rows(cfg(), "SELECT CLI_FANT, CLI_IEST, CLI_TELE, CLI_MAIL, CLI_ENDE, CLI_NEND, CLI_COMP, CLI_BAIR, "
                    "CLI_TIPO, "
                    "CLI_CEP, CLI_OBSERVACAO, CHAR_LENGTH(CLI_NOME), OCTET_LENGTH(CLI_NOME) FROM CLIENTE "
                    "WHERE CLI_CODI = '00001'"),
        QStringList{
            "Loja Ação|096/3012345|(51) 3221-4455|compras@lojaacao.com.br|Rua dos Andradas|1234|Loja 2|"
            "Centro Histórico|2|90010150|Cliente desde 2019.\nEntrega somente em horário comercial.|26|26"});
    // Contacts of the new clients, numbered in ERP order; the nameless contact of 00007 stays out.
    EXPECT_EQ(
        contatos(),
        (QStringList{
            "00001|1|Ana Paula Ramos|(51) 99801-2233|ana.ramos@lojaacao.com.br|12/04/1985|1|Prefere contato "
            "por WhatsApp|Compradora",
            "00001|2|Roberto Sá|(51) 3221-4456|financeiro@lojaacao.com.br|30/09/1972|2||Financeiro",
            "00002|1|Ana Paula Ramos|(51) 99801-2233|ana.ramos@lojaacao.com.br|12/04/1985|1|Prefere contato "
            "por WhatsApp|Compradora",
            "00002|2|Roberto Sá|(51) 3221-4456|financeiro@lojaacao.com.br|30/09/1972|2||Financeiro",
            "00003|1|Fabiana Lüdke|(54) 99177-8899|fabiana@estacaoverao.com.br|25/01/1990|1||",
            "00005|1|Marcos Vinícius Tavares|(11) 98456-1234|marcos@tresirmaos.com.br|07/07/1979|1||Sócio",
            "00006|1|Cícero Araújo|(81) 99234-5678|cicero@nordestinamodas.com.br|24/12/1968|1|Liga sempre às "
            "segundas|",
            "00007|1|Gislaine Nóbrega|(31) 98765-4321|gislaine@armarinhossaojudas.com.br|15/03/1988|1||",
        }));
}

// The release service works alone, on statements of its own beside the module's: a release it
// makes is the one the module's operation makes, contacts included, and a second one by the
// module finds every client stored and writes nothing more.
TEST_P(Clientes, ReleaseServiceAloneWritesWhatTheModuleWrites)
{
    abre({.repres = {"00001", "00002"}});
    ASSERT_TRUE(dm->GravaCfgClientes(false, nullptr, true)) << ui.messages.join(" / ").toStdString();
    // Snapshots of what the module's release wrote, taken before the tables are emptied for the
    // service.
    const QStringList peloModulo = todos();
    const QStringList contatosPeloModulo = contatos();
    // Guards against both sides being empty, which would make the comparisons below pass without
    // proving anything.
    ASSERT_FALSE(peloModulo.isEmpty());
    ASSERT_FALSE(contatosPeloModulo.isEmpty());
    // Same empty starting point as the module had, so the service has to insert everything itself.
    exec(cfg(), "DELETE FROM CONTATO_CLI");
    exec(cfg(), "DELETE FROM CLIENTE");

    // The service is built on the module and writes through statements of its own.
    vz::TLiberacaoClientes servico(*dm);
    ASSERT_TRUE(servico.GravaCfgClientes(false, nullptr, true)) << ui.messages.join(" / ").toStdString();
    EXPECT_EQ(todos(), peloModulo);
    EXPECT_EQ(contatos(), contatosPeloModulo);
    // A second release without reload must find every client already stored: same rows, no
    // duplicates, no new contacts, no messages.
    ASSERT_TRUE(dm->GravaCfgClientes(false, nullptr, true)) << ui.messages.join(" / ").toStdString();
    EXPECT_EQ(todos(), peloModulo);
    EXPECT_EQ(contatos(), contatosPeloModulo);
    EXPECT_TRUE(ui.messages.isEmpty());
}

TEST_P(Clientes, ClientLinkedToItsOwnRepresentativeIsHandledOnceAndAverageTermIsZeroWhenNotAsked)
{
    // Only representative 00005. The expected list has one row per ERP client, even for the client
    // whose link names this same representative.
    abre({.repres = {"00005"}});
    // Third argument false: CLI_PRZMEDIO is written as 0 while CLI_NRDIAS keeps the ERP's days
    // (60, 30, 30).
    ASSERT_TRUE(dm->GravaCfgClientes(false, nullptr, false)) << ui.messages.join(" / ").toStdString();
    EXPECT_EQ(clientes("00005"), (QStringList{
                                     "00001|00005|00007|Armarinhos São Judas Tadeu "
                                     "Ltda|67.890.123/0001-16|S|N|MG|Belo Horizonte|60|0|07/07/2016|",
                                     "00002|00005|00010|Lojas Pinheiro Moda Íntima "
                                     "Ltda|89.012.340/0001-46|S|N|CE|Fortaleza|30|0|09/09/2019|",
                                     "00003|00005|00012|Criança Feliz Artigos Infantis "
                                     "Ltda|11.223.344/0001-86|S|N|AL|Maceió|30|0|12/10/2020|",
                                 }));
}

TEST_P(Clientes, StoredClientsAreRewrittenOnlyWhenTheirStatusChangedOrOnReload)
{
    abre({.repres = {"00002"}});
    // The first release stores the representative's clients; the edits below then act on those
    // rows.
    ASSERT_TRUE(dm->GravaCfgClientes(false, nullptr, false));
    // The representative's application gave a client its own code; the stored status of 00004
    // is out of date, 00005 has an address typed by hand, the inactive 00006 was stored as free.
    exec(cfg(), "UPDATE CLIENTE SET CLI_CODCLIREP = 'R7', CLI_IDSTATUS = 'S' WHERE CLI_CODCLIERP = '00004'");
    // The status is left unchanged, so only a reload may overwrite this hand-typed address.
    exec(cfg(), "UPDATE CLIENTE SET CLI_ENDE = 'Endereço à mão' WHERE CLI_CODCLIERP = '00005'");
    // Stored as free (S) while the ERP has client 00006 inactive. It takes code 00900 and no
    // CLI_CODCLIREP, so that column reads <null> in both cases.
    exec(cfg(),
         "INSERT INTO CLIENTE (CLI_CODI, CLI_NOME, CLI_CNPJ, CLI_CODREP, CLI_CODCLIERP, CLI_IDSTATUS, "
         "CLI_IDENVIADO) VALUES ('00900', 'Moda Jovem', '56.789.012/0001-00', '00002', '00006', 'S', 'N')");
    // Contacts must not change in either case; rewriting a client leaves its contacts alone.
    const int contatosAntes = scalar(cfg(), "SELECT COUNT(*) FROM CONTATO_CLI").toInt();

    const char* sql =
        "SELECT CLI_CODI, CLI_CODCLIERP, CLI_IDSTATUS, CLI_IDENVIADO, CLI_CODCLIREP, CLI_ENDE, CLI_NOME "
        "FROM CLIENTE WHERE CLI_CODREP = '00002' ORDER BY CLI_CODI";
    struct Caso {
        bool recarrega;
        QStringList esperado;
    };
    // Without reload, only rows whose stored status differs from the ERP are rewritten: 00002
    // (S→B) and 00900 (S→N) get CLI_IDENVIADO R and the ERP name. 00003 keeps the hand-typed
    // address. With reload, every row is rewritten and marked S, and 00003 gets the ERP address
    // back. CLI_CODCLIREP R7 survives both.
    const Caso casos[] = {
        {false,
         {"00001|00001|S|N||Rua dos Andradas|Confecções Ação & Cia Ltda",
          "00002|00004|B|R|R7|Rua Oriente|Magazine Três Irmãos Ltda",
          "00003|00005|B|N||Endereço à mão|Comércio de Roupas Nordestina Ltda",
          "00004|00016|S|N||Rua da Alfândega|Loja Estrela do Mar Ltda",
          "00900|00006|N|R|<null>|Rua XV de Novembro|Moda Jovem Curitiba Eireli"}},
        {true,
         {"00001|00001|S|S||Rua dos Andradas|Confecções Ação & Cia Ltda",
          "00002|00004|B|S|R7|Rua Oriente|Magazine Três Irmãos Ltda",
          "00003|00005|B|S||Rua da Imperatriz|Comércio de Roupas Nordestina Ltda",
          "00004|00016|S|S||Rua da Alfândega|Loja Estrela do Mar Ltda",
          "00900|00006|N|S|<null>|Rua XV de Novembro|Moda Jovem Curitiba Eireli"}},
    };
    // The cases run in order on the same rows; the reload case starts from the state the first
    // case left.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.recarrega ? "recarrega" : "sem recarga");
        ASSERT_TRUE(dm->GravaCfgClientes(c.recarrega, nullptr, false))
            << ui.messages.join(" / ").toStdString();
        EXPECT_EQ(rows(cfg(), sql), c.esperado);
        EXPECT_EQ(scalar(cfg(), "SELECT COUNT(*) FROM CONTATO_CLI").toInt(), contatosAntes);
    }
}

TEST_P(Clientes, StoredClientIsFoundByRepresentativeAndCnpjAsTheDatabaseComparesThem)
{
    // Firebird ignores trailing blanks when comparing; a Null CNPJ equals nothing.
    exec(cfg(),
         "INSERT INTO CLIENTE (CLI_CODI, CLI_NOME, CLI_CNPJ, CLI_CODREP, CLI_CODCLIERP, CLI_IDSTATUS, "
         "CLI_IDENVIADO) VALUES ('00700', 'Ação', '12.345.678/0001-95  ', '00001', '00001', 'B', 'N')");
    // A Null CNPJ matches no ERP client, so ERP 00002 is inserted again as a new client. That new
    // row takes 00702, the code after the highest stored one.
    exec(cfg(), "INSERT INTO CLIENTE (CLI_CODI, CLI_NOME, CLI_CNPJ, CLI_CODREP, CLI_CODCLIERP, CLI_IDSTATUS, "
                "CLI_IDENVIADO) VALUES ('00701', 'Sem CNPJ', NULL, '00001', '00002', 'S', 'N')");
    // The module is opened after the stored rows are inserted.
    abre({.repres = {"00001"}});
    ASSERT_TRUE(dm->GravaCfgClientes(false, nullptr, false)) << ui.messages.join(" / ").toStdString();
    // 00700 is matched despite the trailing blanks and rewritten from B to S, marked R. 00701 is
    // left untouched, still S and N.
    EXPECT_EQ(rows(cfg(), "SELECT CLI_CODI, CLI_CODCLIERP, CLI_IDSTATUS, CLI_IDENVIADO FROM CLIENTE "
                          "WHERE CLI_CODCLIERP IN ('00001', '00002') ORDER BY CLI_CODI"),
              (QStringList{"00700|00001|S|R", "00701|00002|S|N", "00702|00002|S|N"}));
}

// Rows of CLIENTE the data module's configuration connection has read one after another (not
// through an index) so far, from the engine's monitoring tables, seen by a connection of its own.
qint64 leiturasSequenciaisDeClientes(vz::TDMConfig& dm, const vztest::ConnectionParams& base)
{
    // The attachment id of the module's own configuration connection; the statistics below are
    // filtered to it.
    const Value conexao = scalar(dm.VZDtConfig, "SELECT CURRENT_CONNECTION FROM RDB$DATABASE");
    // A separate connection reads the monitoring tables, so its own reads are counted on its
    // attachment, not on the module's.
    vz::TVZDatabase monitor;
    vztest::configure(monitor, base);
    monitor.setConnected(true);
    // Sums the sequential reads of CLIENTE for that attachment; COALESCE gives 0 when the
    // attachment has no statistics row for the table yet.
    return scalar(monitor,
                  "SELECT COALESCE(SUM(R.MON$RECORD_SEQ_READS), 0) FROM MON$ATTACHMENTS A "
                  "JOIN MON$TABLE_STATS T ON T.MON$STAT_ID = A.MON$STAT_ID "
                  "JOIN MON$RECORD_STATS R ON R.MON$STAT_ID = T.MON$RECORD_STAT_ID "
                  "WHERE A.MON$ATTACHMENT_ID = :A AND T.MON$TABLE_NAME = 'CLIENTE'",
                  {{"A", conexao}})
        .toInt64();
}

// Rewriting the stored clients reaches each one through its key: the client table is read whole
// a fixed number of times per release, not once per client rewritten.
TEST_P(Clientes, ReloadDoesNotReadTheWholeClientTablePerClient)
{
    abre({.repres = {"00001", "00002"}});
    ASSERT_TRUE(dm->GravaCfgClientes(false, nullptr, false)) << ui.messages.join(" / ").toStdString();
    // Clients of another representative make the table larger than the release.
    {
        vz::TVZQuery q;
        q.setDatabase(&cfg());
        q.sql().add(
            "INSERT INTO CLIENTE (CLI_CODI, CLI_NOME, CLI_CNPJ, CLI_CODREP, CLI_CODCLIERP, CLI_IDSTATUS, "
            "CLI_IDENVIADO) VALUES (:C, 'Outro', :C, '00099', :C, 'S', 'N')");
        // 300 clients of representative 00099, with codes 90000 to 90299 used as code, CNPJ and
        // ERP code alike.
        q.params().setArraySize(300);
        for (int i = 0; i < 300; ++i) q.paramByName("C").setValueAt(i, Value(QString::number(90000 + i)));
        q.ExecSQL(300);
        cfg().commitRetaining();
    }
    // The nine clients of the release, as in the first release test; the 300 others belong to no
    // released representative.
    ASSERT_EQ(clientes("00001").size() + clientes("00002").size(), 9);
    // A pair stored twice: the rewrite reaches both rows, as the pair's WHERE did.
    exec(cfg(),
         "INSERT INTO CLIENTE (CLI_CODI, CLI_NOME, CLI_CNPJ, CLI_CODREP, CLI_CODCLIERP, CLI_IDSTATUS, "
         "CLI_IDENVIADO) VALUES ('00950', 'Duplicado', '12.345.678/0001-95', '00001', '00001', 'S', 'N')");
    // Here 9 + 300 + 1 = 310 rows.
    const qint64 tabela = scalar(cfg(), "SELECT COUNT(*) FROM CLIENTE").toInt64();

    // Only the difference between two readings counts, so reads made before this release are
    // ignored.
    const qint64 lidasAntes = leiturasSequenciaisDeClientes(*dm, configBase(GetParam()).params);
    ASSERT_TRUE(dm->GravaCfgClientes(true, nullptr, false)) << ui.messages.join(" / ").toStdString();
    const qint64 lidas = leiturasSequenciaisDeClientes(*dm, configBase(GetParam()).params) - lidasAntes;
    // The stored pairs and the next free code: two passes; ten rows were rewritten.
    EXPECT_LE(lidas, 3 * tabela);
    // Both rows of the duplicated pair are rewritten with the ERP name and marked S.
    EXPECT_EQ(rows(cfg(),
                   "SELECT CLI_CODI, CLI_NOME, CLI_IDENVIADO FROM CLIENTE WHERE CLI_CODCLIERP = '00001' "
                   "AND CLI_CODREP = '00001' ORDER BY CLI_CODI"),
              (QStringList{"00001|Confecções Ação & Cia Ltda|S", "00950|Confecções Ação & Cia Ltda|S"}));
    // Ten means the nine released clients plus the duplicate; none of the 300 others is touched.
    EXPECT_EQ(scalar(cfg(), "SELECT COUNT(*) FROM CLIENTE WHERE CLI_IDENVIADO = 'S'").toInt(), 10);
}

TEST_P(Clientes, ConfigurationWithoutRepresentativesWritesNothing)
{
    // A configuration without representatives: the call succeeds, writes no client, and sets the
    // bar's maximum to 0.
    abre({});
    ProgressoGravado barra;
    ASSERT_TRUE(dm->GravaCfgClientes(true, &barra, true));
    EXPECT_EQ(scalar(cfg(), "SELECT COUNT(*) FROM CLIENTE").toInt(), 0);
    EXPECT_EQ(barra.maximo, 0);
    EXPECT_TRUE(ui.messages.isEmpty());
}

TEST_P(Clientes, RefusedRowLeavesThePreviousClientsAndContacts)
{
    // Representative 00003: 00007 (with a contact), 00008 and 00009, in this order.
    abre({.repres = {"00003"}});
    // Stored as blocked while ERP 00008 is active. A release must therefore update it, which the
    // second case below refuses.
    exec(cfg(),
         "INSERT INTO CLIENTE (CLI_CODI, CLI_NOME, CLI_CNPJ, CLI_CODREP, CLI_CODCLIERP, CLI_IDSTATUS, "
         "CLI_IDENVIADO) VALUES ('00050', 'Goiano', '78.901.234/0001-05', '00003', '00008', 'B', 'N')");
    const QStringList antes = todos();
    struct Caso {
        const char* chave;
        const char* onde;
    };
    // The key has the form representative/ERP client. The first case refuses the insertion of
    // 00009; the second refuses the update of the stored 00008.
    for (const Caso c : {Caso{"00003/00009", "inserção"}, Caso{"00003/00008", "atualização"}}) {
        SCOPED_TRACE(c.onde);
        // Cleared so that exactly one message is counted per case.
        ui.messages.clear();
        recusa(QStringLiteral("CLIENTE"), QString::fromLatin1(c.chave));
        EXPECT_FALSE(dm->GravaCfgClientes(false, nullptr, false));
        ASSERT_EQ(ui.messages.size(), 1);
        EXPECT_TRUE(ui.messages[0].contains(QStringLiteral("recusada"))) << ui.messages[0].toStdString();
        // A later commit on the same connection must not carry any part of the failed release.
        dm->VZTransactionConfig.CommitRetaining();
        EXPECT_EQ(todos(), antes);
        EXPECT_EQ(contatos(), QStringList{});
        // Lifts the refusal so the next case, and the final release, are not refused by a leftover
        // key.
        exec(cfg(), "DELETE FROM TESTE_RECUSA");
    }
    // With no refusal left, 00050 is rewritten (B→S, marked R), and 00007 and 00009 are inserted
    // in ERP order as 00051 and 00052.
    ASSERT_TRUE(dm->GravaCfgClientes(false, nullptr, false));
    EXPECT_EQ(
        rows(cfg(),
             "SELECT CLI_CODI, CLI_CODCLIERP, CLI_IDSTATUS, CLI_IDENVIADO FROM CLIENTE ORDER BY CLI_CODI"),
        (QStringList{"00050|00008|S|R", "00051|00007|S|N", "00052|00009|S|N"}));
    // Only 00007 has a contact among this representative's clients.
    EXPECT_EQ(contatos().size(), 1);
}

// Clients written into the ERP by the test for a representative of its own.
class ClientesNovosERP : public Clientes {
public:
    void SetUp() override
    {
        Clientes::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        // Cleaning in SetUp as well removes ERP rows that a run stopped before TearDown may have
        // committed.
        limpa();
    }
    void TearDown() override
    {
        // dm is tested because the base SetUp may have skipped or failed before creating the
        // module.
        if (dm) limpa();
        Clientes::TearDown();
    }
    void limpa()
    {
        // Matches the T codes that clienteERP and insere use; contacts are removed before the
        // entities they name.
        exec(erp(), "DELETE FROM CONTATO_001 WHERE CODCLI LIKE 'T%'");
        exec(erp(), "DELETE FROM ENTIDADE_001 WHERE CODREP = 'R0901'");
    }
    void clienteERP(const char* codcli, const char* nome, const char* cnpj, const char* bloqueio)
    {
        // DIAS, CONDICAO and DATA_CAD are Null, which the release writes as 0 days, term 0 and no
        // registration date.
        exec(erp(),
             "INSERT INTO ENTIDADE_001 (CODCLI, CODREP, NOME, TIPO_ENTIDADE, TIPO, CNPJ, CEP, ATIVO, "
             "BLOQUEIO, DIAS, "
             "CONDICAO, DATA_CAD) VALUES (:C, 'R0901', :N, 'C', '2', :J, '01310100', 'S', :B, NULL, NULL, "
             "NULL)",
             {{"C", Value(codcli)}, {"N", Value(nome)}, {"J", Value(cnpj)}, {"B", Value(bloqueio)}});
    }
};

TEST_P(ClientesNovosERP, SecondReleaseWritesOnlyWhatChangedInTheErp)
{
    clienteERP("T0001", "Primeira Loja", "11.111.111/0001-11", "N");
    clienteERP("T0002", "Segunda Loja", "22.222.222/0001-22", "N");
    exec(erp(), "INSERT INTO CONTATO_001 (CODCLI, TIPO, NOME, FONE, EMAIL, DT_NASC, OBS, TEXTO) "
                "VALUES ('T0002', '1', 'Sem Nascimento', NULL, NULL, NULL, NULL, NULL)");
    abre({.repres = {"R0901"}});
    ASSERT_TRUE(dm->GravaCfgClientes(false, nullptr, true)) << ui.messages.join(" / ").toStdString();
    // No days, no payment condition, no registration date: 0, 0 and no date.
    EXPECT_EQ(clientes("R0901"),
              (QStringList{
                  "00001|R0901|T0001|Primeira Loja|11.111.111/0001-11|S|N|SP|São Paulo|0|0|<null>|",
                  "00002|R0901|T0002|Segunda Loja|22.222.222/0001-22|S|N|SP|São Paulo|0|0|<null>|",
              }));
    // A contact without phone, e-mail or birth date keeps empty text and a Null date.
    EXPECT_EQ(contatos(), QStringList{"00002|1|Sem Nascimento|||<null>|1||"});

    // T0001 becomes blocked, so its status changes and it is rewritten as B and R. The rename of
    // T0002 leaves its status as it was, so the old name stays.
    exec(erp(), "UPDATE ENTIDADE_001 SET BLOQUEIO = 'S' WHERE CODCLI = 'T0001'");
    exec(erp(), "UPDATE ENTIDADE_001 SET NOME = 'Segunda Loja Renomeada' WHERE CODCLI = 'T0002'");
    // A new ERP client is appended with the next code, 00003.
    clienteERP("T0003", "Terceira Loja", "33.333.333/0001-33", "N");
    ASSERT_TRUE(dm->GravaCfgClientes(false, nullptr, true)) << ui.messages.join(" / ").toStdString();
    EXPECT_EQ(clientes("R0901"),
              (QStringList{
                  "00001|R0901|T0001|Primeira Loja|11.111.111/0001-11|B|R|SP|São Paulo|0|0|<null>|",
                  "00002|R0901|T0002|Segunda Loja|22.222.222/0001-22|S|N|SP|São Paulo|0|0|<null>|",
                  "00003|R0901|T0003|Terceira Loja|33.333.333/0001-33|S|N|SP|São Paulo|0|0|<null>|",
              }));
}

// The contacts of many new clients, past the clients one read of contacts asks for, are those
// each client's own read gives, in its order: clients without contacts or with only nameless
// ones get none, and contacts stored out of client order go to their own client.
TEST_P(ClientesNovosERP, ContactsReadTogetherAreThoseOfEachClientsOwnRead)
{
    // Twice the batch size plus 44, so the contacts span three reads and the last one is partial.
    const int n = 2 * vz::TLiberacaoClientes::kContatosPorLeitura + 44;
    // Codes T0001, T0002 and so on, four digits padded with zeros.
    const auto codigo = [](int i) { return QStringLiteral("T%1").arg(i, 4, 10, QChar(u'0')); };
    std::vector<std::vector<Value>> clientes, contatosERP;
    for (int i = 1; i <= n; ++i)
        clientes.push_back(
            {Value(codigo(i)), Value(QStringLiteral("%1/0001-00").arg(i, 8, 10, QChar(u'0')))});
    // Client i has i % 4 named contacts and, every fifth, a nameless one; written last client
    // first, one round of contacts at a time, so that no client's contacts lie together.
    for (int k = 0; k < 4; ++k)
        for (int i = n; i >= 1; --i) {
            // The client gets i % 4 named contacts: for example i = 7 gets three and i = 8 gets
            // none. Since n is past 4, at least one client has no contacts, which the check at the
            // end needs.
            if (k < i % 4)
                contatosERP.push_back({Value(codigo(i)),
                                       Value(QStringLiteral("Contato %1 de %2").arg(k).arg(i)),
                                       k == 1 ? Value() : Value(QStringLiteral("(11) 9%1").arg(i)),
                                       k == 2 ? Value() : Value(QDate(1980, 1 + k, 1 + i % 28)),
                                       Value(QStringLiteral("Obs %1").arg(k))});
            // Every fifth client also gets a nameless contact, which the release leaves out; i =
            // 20, for example, ends up with none.
            if (k == 3 && i % 5 == 0)
                contatosERP.push_back({Value(codigo(i)), Value(), Value(), Value(), Value()});
        }
    insere("INSERT INTO ENTIDADE_001 (CODCLI, CODREP, NOME, TIPO_ENTIDADE, TIPO, CNPJ, CEP, ATIVO, BLOQUEIO) "
           "VALUES (:P0, 'R0901', 'Loja', 'C', '2', :P1, '01310100', 'S', 'N')",
           clientes);
    // The round-by-round, last-client-first order puts each client's contacts apart from one
    // another in the table.
    insere("INSERT INTO CONTATO_001 (CODCLI, TIPO, NOME, FONE, DT_NASC, OBS) VALUES (:P0, '1', :P1, :P2, "
           ":P3, :P4)",
           contatosERP);
    abre({.repres = {"R0901"}});
    ASSERT_TRUE(dm->GravaCfgClientes(false, nullptr, true)) << ui.messages.join(" / ").toStdString();

    // Each client's own read, in the release's statement for one client.
    QStringList esperado;
    vz::TVZQuery q;
    q.setDatabase(&erp());
    // The statement the release uses for a single client. ParametroTexto builds the CODCLI
    // parameter text for the ERP connection, and the IS NOT NULL filter drops the nameless
    // contacts.
    q.sql().add(QStringLiteral("SELECT CT.CODCLI, CT.NOME, CT.FONE, CT.EMAIL, CT.DT_NASC, CT.TIPO, CT.OBS, "
                               "CT.TEXTO FROM CONTATO_001 CT WHERE CT.CODCLI = ") +
                vz::TDMConfig::ParametroTexto(erp(), QStringLiteral("CODCLI")) +
                QStringLiteral(" AND (CT.NOME IS NOT NULL)"));
    int semContatos = 0;
    for (int i = 1; i <= n; ++i) {
        q.paramByName(QStringLiteral("CODCLI")).setAsString(codigo(i));
        q.Open();
        semContatos += q.isEmpty() ? 1 : 0;
        // Items restart at 1 for each client, in the order that client's own read returns them.
        int item = 0;
        for (q.first(); !q.eof(); q.next()) {
            const auto t = [&q](const char* c) {
                // Trimmed, because the expected strings hold text without padding.
                return q.fieldByName(QLatin1String(c))->asString().trimmed();
            };
            vz::data::Field* nasc = q.fieldByName(QStringLiteral("DT_NASC"));
            // The field order matches the SELECT compared below, TEXTO before OBS; a Null birth
            // date is written as <null>.
            esperado << QStringList{codigo(i),
                                    QString::number(++item),
                                    t("NOME"),
                                    t("FONE"),
                                    t("EMAIL"),
                                    nasc->isNull()
                                        ? QStringLiteral("<null>")
                                        : nasc->asDateTime().date().toString(QStringLiteral("dd/MM/yyyy")),
                                    t("TIPO"),
                                    t("TEXTO"),
                                    t("OBS")}
                            .join(u'|');
        }
        q.close();
    }
    // Confirms some clients really have no contacts, so that case is covered.
    ASSERT_GT(semContatos, 0);
    // The join maps each contact to its ERP code, so both sides are ordered by the same keys.
    EXPECT_EQ(
        rows(cfg(),
             "SELECT CLI_CODCLIERP, CONT_ITEM, CONT_NOME, CONT_FONE, CONT_MAIL, CONT_NASC, CONT_TIPO, "
             "CONT_TEXT, CONT_OBS FROM CONTATO_CLI JOIN CLIENTE ON CLI_CODI = CONT_CCLI WHERE CLI_CODREP = "
             "'R0901' ORDER BY CLI_CODCLIERP, CONT_ITEM"),
        esperado);
    // Every new client is inserted, with or without contacts.
    EXPECT_EQ(scalar(cfg(), "SELECT COUNT(*) FROM CLIENTE WHERE CLI_CODREP = 'R0901'").toInt(), n);
}

// A company of the ERP made by the test ("_908") whose client and contact columns are wider than
// the configuration database's.
const char* const kEmpresaLarga[] = {
    "CREATE TABLE ENTIDADE_908 (CODCLI VARCHAR(10), CODREP VARCHAR(5), NOME VARCHAR(120), FANTASIA "
    "VARCHAR(60), TIPO_ENTIDADE VARCHAR(2), TIPO VARCHAR(1), CNPJ VARCHAR(18), INSCRICAO VARCHAR(20), "
    "ENDERECO VARCHAR(60), NUM_END VARCHAR(10), COMPLEMENTO VARCHAR(40), BAIRRO VARCHAR(40), CEP "
    "VARCHAR(9), TELEFONE VARCHAR(20), EMAIL VARCHAR(100), DATA_CAD TIMESTAMP, OBS VARCHAR(200), DIAS "
    "INTEGER, ATIVO VARCHAR(1), BLOQUEIO VARCHAR(1), CONDICAO VARCHAR(60))",
    "CREATE TABLE CADCEP_908 (CEP VARCHAR(9), COD_CID VARCHAR(7))",
    "CREATE TABLE CIDADE_908 (COD_CID VARCHAR(7), NOME_CID VARCHAR(60), COD_EST VARCHAR(2))",
    "CREATE TABLE CLI_COM_908 (CODCLI VARCHAR(10), CODREP VARCHAR(5))",
    "CREATE TABLE CONTATO_908 (CODCLI VARCHAR(10), TIPO VARCHAR(2), NOME VARCHAR(80), FONE VARCHAR(20), "
    "EMAIL VARCHAR(100), DT_NASC DATE, OBS VARCHAR(200), TEXTO VARCHAR(200))",
};

class ClientesRecusados : public Clientes {
public:
    void SetUp() override
    {
        Clientes::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        // A static set, so the _908 tables are created only once per server in the test process; a
        // second CREATE TABLE would fail.
        static std::set<Server> feitos;
        if (feitos.insert(GetParam()).second)
            for (const char* sql : kEmpresaLarga) exec(erp(), QString::fromLatin1(sql));
        // Clears rows that insere committed in an earlier test on the same server.
        limpa();
        // Makes the module read the _908 tables made above instead of the fixture's own.
        dm->setEmpresaPat(QStringLiteral("_908"));
    }
    void TearDown() override
    {
        if (dm) limpa();
        Clientes::TearDown();
    }
    // Empties all five _908 tables; their rows may have been committed by insere.
    void limpa()
    {
        for (const char* t : {"ENTIDADE", "CADCEP", "CIDADE", "CLI_COM", "CONTATO"})
            exec(erp(), QStringLiteral("DELETE FROM %1_908").arg(QLatin1String(t)));
    }
    void cliente(const QString& codcli, const QString& nome, const char* cnpj)
    {
        exec(erp(),
             "INSERT INTO ENTIDADE_908 (CODCLI, CODREP, NOME, TIPO_ENTIDADE, TIPO, CNPJ, ATIVO, BLOQUEIO) "
             "VALUES (:C, 'R0908', :N, 'C', '2', :J, 'S', 'N')",
             {{"C", Value(codcli)}, {"N", Value(nome)}, {"J", Value(cnpj)}});
    }
};

// A row the configuration database refuses stops the client step with a message that names the
// operation, the client (and contact) and the column, with the database's own text below; nothing
// of the step is written.
TEST_P(ClientesRecusados, RefusalNamesTheOperationTheClientAndTheColumn)
{
    abre({.repres = {"R0908"}});
    // 19 + 101 = 120 characters, against the 100 the configuration column holds.
    const QString longo = QStringLiteral("Loja de Confecções ") + QString(101, u'A'); // 120 characters
    // 8 + 72 = 80 characters, against a contact column of 60.
    const QString contato = QStringLiteral("Contato ") + QString(72, u'B');           // 80 characters
    // A stored client whose status changed in the ERP is rewritten.
    exec(cfg(), "INSERT INTO CLIENTE (CLI_CODI, CLI_NOME, CLI_CNPJ, CLI_CODREP, CLI_CODCLIERP, CLI_IDSTATUS, "
                "CLI_IDENVIADO) VALUES ('00800', 'Guardada', '90.800.003/0001-03', 'R0908', 'X0003', 'B', "
                "'N')");
    const QStringList antes = todos();

    struct Caso {
        const char* oQue;
        std::function<void()> erp; // what the ERP holds this time
        QStringList linhas;        // the message's lines, in order
    };
    // Filled with the column's size, the refused value and its length, in that order.
    const QString coluna = QStringLiteral("(comporta %1 caracteres; o valor \"%2\" tem %3)");
    const Caso casos[] = {
        {"new client's name longer than its column",
         [&] { cliente("X0001", longo, "90.800.001/0001-01"); },
         {"Erro ao gravar os clientes da carga.", "Cliente: X0001", "Representante: R0908",
          "Coluna: CLI_NOME " + coluna.arg(100).arg(longo).arg(120)}},
        {"new client's ERP code longer than its column",
         [&] { cliente("X000004", "Loja Curta", "90.800.004/0001-04"); },
         {"Erro ao gravar os clientes da carga.", "Cliente: X000004", "Representante: R0908",
          "Coluna: CLI_CODCLIERP " + coluna.arg(6).arg("X000004").arg(7)}},
        {"contact's name longer than its column",
         [&] {
             // The short first contact is stored as item 1, so the refused one is item 2 in the
             // message.
             cliente("X0002", "Loja com Contato", "90.800.002/0001-02");
             exec(erp(), "INSERT INTO CONTATO_908 (CODCLI, TIPO, NOME) VALUES ('X0002', '1', 'Primeiro')");
             exec(erp(), "INSERT INTO CONTATO_908 (CODCLI, TIPO, NOME) VALUES ('X0002', '1', :N)",
                  {{"N", Value(contato)}});
         },
         {"Erro ao gravar os contatos dos clientes da carga.", "Cliente: X0002", "Contato: 2 - " + contato,
          "Coluna: CONT_NOME " + coluna.arg(60).arg(contato).arg(80)}},
        {"contact of a client read past the first clients whose contacts are read together",
         [&] {
             // Twelve clients past one batch; client batch + 7 falls in the second read of
             // contacts.
             const int n = vz::TLiberacaoClientes::kContatosPorLeitura + 12;
             const int recusado = vz::TLiberacaoClientes::kContatosPorLeitura + 7;
             std::vector<std::vector<Value>> clientes, contatos;
             for (int i = 1; i <= n; ++i) {
                 const Value c(QStringLiteral("Y%1").arg(i, 4, 10, QChar(u'0')));
                 clientes.push_back({c, Value(QStringLiteral("91.%1/0001-00").arg(i, 6, 10, QChar(u'0')))});
                 // Each client has one contact, so the refused contact is item 1 of its client.
                 contatos.push_back({c, i == recusado ? Value(contato) : Value(QStringLiteral("Curto"))});
             }
             insere("INSERT INTO ENTIDADE_908 (CODCLI, CODREP, NOME, TIPO_ENTIDADE, TIPO, CNPJ, ATIVO, "
                    "BLOQUEIO) VALUES (:P0, 'R0908', 'Loja', 'C', '2', :P1, 'S', 'N')",
                    clientes);
             insere("INSERT INTO CONTATO_908 (CODCLI, TIPO, NOME) VALUES (:P0, '1', :P1)", contatos);
         },
         {"Erro ao gravar os contatos dos clientes da carga.",
          QStringLiteral("Cliente: Y%1")
              .arg(vz::TLiberacaoClientes::kContatosPorLeitura + 7, 4, 10, QChar(u'0')),
          "Contato: 1 - " + contato, "Coluna: CONT_NOME " + coluna.arg(60).arg(contato).arg(80)}},
        {"stored client rewritten with a name longer than its column",
         [&] { cliente("X0003", longo, "90.800.003/0001-03"); },
         {"Erro ao atualizar os clientes da carga.", "Cliente: X0003", "Representante: R0908",
          "Coluna: CLI_NOME " + coluna.arg(100).arg(longo).arg(120)}},
    };
    // Each case fills the ERP, expects the release to fail, and then empties the _908 company
    // again before the next case.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.oQue);
        ui.messages.clear();
        c.erp();
        // The whole step fails on the single refused row.
        EXPECT_FALSE(dm->GravaCfgClientes(false, nullptr, false));
        // Cleared right away, so a failed assertion below cannot leave this case's ERP rows for
        // the next one.
        limpa();
        ASSERT_EQ(ui.messages.size(), 1);
        const QString& m = ui.messages[0];
        // The message opens with its lines joined by newlines, then a blank line, then the
        // database's own text.
        EXPECT_TRUE(m.startsWith(c.linhas.join(u'\n') + QStringLiteral("\n\n"))) << m.toStdString();
        EXPECT_TRUE(m.contains(QStringLiteral("string right truncation"), Qt::CaseInsensitive))
            << m.toStdString();
        // Nothing of the failed step reaches the database, also after a later commit.
        dm->VZTransactionConfig.CommitRetaining();
        EXPECT_EQ(todos(), antes);
        EXPECT_EQ(contatos(), QStringList{});
    }
}

VZ_INSTANTIATE_SERVERS(Servidores, Clientes);
VZ_INSTANTIATE_SERVERS(Servidores, ClientesRecusados);
VZ_INSTANTIATE_SERVERS(Servidores, ClientesNovosERP);

TEST(PrazoMedioCliente, SlotsOfThreeCharacters)
{
    struct Caso {
        const char* condicao;
        int prazo;
    };
    // Each pair gives a condition and the expected term. The numbers fit an integer average of
    // three-character slots: 030060090 → (30+60+90)/3 = 60, and 030045 → 75/2 = 37. The slot X60
    // counts as 0, so 030X60 → 30/2 = 15. With the blanks trimmed, " 030060 " → 45. Blank or empty
    // text gives 0.
    for (const Caso& c : {Caso{"030060090", 60}, Caso{"030045", 37}, Caso{"   ", 0}, Caso{"", 0},
                          Caso{"30", 30}, Caso{"030X60", 15}, Caso{" 030060 ", 45}, Caso{"000", 0}}) {
        SCOPED_TRACE(c.condicao);
        EXPECT_EQ(vz::TDMConfig::CalculaPrzMedioCliente(QString::fromLatin1(c.condicao)), c.prazo);
    }
}

TEST(StatusCliente, ActiveThenBlockFlag)
{
    struct Caso {
        const char* ativo;
        const char* bloqueio;
        const char* status;
    };
    // The status is N unless ATIVO is exactly "S", so lowercase "s" gives N. An active client is S
    // only when BLOQUEIO is "N"; any other value, the empty one included, gives B.
    for (const Caso& c : {Caso{"S", "N", "S"}, Caso{"S", "S", "B"}, Caso{"S", "", "B"}, Caso{"N", "N", "N"},
                          Caso{"", "N", "N"}, Caso{"s", "N", "N"}, Caso{"N", "S", "N"}}) {
        SCOPED_TRACE(std::string(c.ativo) + "/" + c.bloqueio);
        EXPECT_EQ(vz::TDMConfig::StatusCliente(QString::fromLatin1(c.ativo), QString::fromLatin1(c.bloqueio)),
                  QString::fromLatin1(c.status));
    }
}

} // namespace
} // namespace liberacao
