// Two workstations on one report definition: two editors, each with its own data module, on one
// configuration database (Firebird embedded and the Firebird server), both having read before
// either saves. Each keeps the other's saved change; the same field changed by both is refused
// with the value stored now, and pressing again writes; a definition another user deleted, created
// or changed is neither recreated, overwritten nor deleted without a word.
#include "reports/editor/UGeraRel.h"

#include "components/grid/VZDBGrid.h"
#include "datamodule/UntDMConfig.h"
#include "dbaccess/VZTransactionGuard.h"
#include "platform/ui/Dialogs.h"

#include "support/TestDataModule.h"
#include "support/TestDatabases.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace vz;
using vz::ui::ScriptedDialogs;
using vztest::Server;

namespace {

void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

const QString kTitulo = QStringLiteral("Gerador de Telas");

// One workstation: its data module and its editor.
struct Estacao {
    std::unique_ptr<TDMConfig> dm;
    QPointer<TFmGeraRel> tela;
};

class GeraRelConcorrencia : public ::testing::TestWithParam<Server> {
protected:
    void SetUp() override
    {
        const vztest::SharedDatabase& erp = vztest::erpFixture(GetParam());
        VZ_REQUIRE_DB(erp);
        if (!vztest::configured(GetParam())) {
            if (vztest::serversRequired()) FAIL() << vztest::serverName(GetParam()) << " is not configured";
            GTEST_SKIP() << vztest::serverName(GetParam()) << " is not configured";
        }
        cfg = vztest::newDatabaseParams(GetParam(), QStringLiteral("gerarelconc"));
        criada = true;
        vztest::createConfigDatabase(cfg, erp.params);
        for (Estacao* e : {&a, &b}) {
            e->dm = vztest::newDataModule(erp.params, cfg);
            DMConfig = e->dm.get();
            e->tela = new TFmGeraRel;
            e->tela->resize(1100, 700);
            e->tela->show();
        }
        DMConfig = nullptr;
        outra = std::make_unique<TVZDatabase>();
        vztest::configure(*outra, cfg);
        outra->setConnected(true);
        settle();
    }
    void TearDown() override
    {
        for (Estacao* e : {&a, &b}) {
            delete e->tela.data();
            settle();
            DMConfig = nullptr;
            e->dm.reset();
        }
        outra.reset();
        if (criada) vztest::dropDatabase(cfg);
    }

    // The user works at `e` now (its screens reach its data module).
    TFmGeraRel& em(Estacao& e)
    {
        DMConfig = e.dm.get();
        QApplication::setActiveWindow(e.tela);
        return *e.tela;
    }

    // Loads `codigo` as the user does: typed into "Código", then Tab (leaving it loads).
    void abre(Estacao& e, const QString& codigo)
    {
        TFmGeraRel& t = em(e);
        t.EdtCodigo->setFocus(Qt::OtherFocusReason);
        t.EdtCodigo->selectAll();
        QTest::keyClick(t.EdtCodigo, Qt::Key_Backspace);
        QTest::keyClicks(t.EdtCodigo, codigo);
        QTest::keyClick(t.EdtCodigo, Qt::Key_Tab);
        settle();
        ASSERT_FALSE(t.EdtCodigo->hasFocus()) << "left the code: loaded";
    }

    // Replaces the text of `edit` with `texto`, typed.
    static void digita(QLineEdit* edit, const QString& texto)
    {
        edit->setFocus(Qt::OtherFocusReason);
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, texto);
    }

    // Clicks `botao` of the user's editor; the answers of its questions.
    void clica(Estacao& e, QPushButton* botao, QList<QMessageBox::StandardButton> respostas = {})
    {
        em(e);
        dialogs.clear();
        dialogs.buttons = respostas;
        QTest::mouseClick(botao, Qt::LeftButton);
        settle();
    }

    // The stored definition's header, parameters and options, as another workstation sees them.
    QStringList cabecalho(const QString& codigo)
    {
        return vztest::rows(
            *outra, "SELECT NOME, DESCRICAO, ARQUIVO, CODIGOSQL, ATIVO FROM RELATORIO WHERE CODIGO = :C",
            {{"C", Value(codigo)}});
    }
    QStringList parametros(const QString& codigo)
    {
        return vztest::rows(*outra,
                            "SELECT COD_CAMPO, LABEL, CAMPO, TIPO FROM REL_PARAM WHERE COD_REL = :C ORDER BY "
                            "COD_CAMPO",
                            {{"C", Value(codigo)}});
    }
    QStringList opcoes(const QString& codigo)
    {
        return vztest::rows(
            *outra,
            "SELECT CAMPO, CODIGO, COP_OP, DESC_OP FROM REL_PARAM_OP WHERE COD_REL = :C ORDER BY "
            "CAMPO, CODIGO",
            {{"C", Value(codigo)}});
    }

    // A stored definition: two text parameters A and B, one list parameter SIT with two items.
    void gravaExemplo(const QString& codigo)
    {
        TDMConfig& dm = *a.dm;
        dm.GravaRelatorio({codigo, QStringLiteral("Antigo"), QStringLiteral("Desc"), QStringLiteral("LAY"),
                           QStringLiteral("SELECT * FROM X WHERE A = :A AND B = :B AND S = :SIT"), QString(),
                           true});
        dm.GravaParametrosRelatorio(
            codigo,
            {TRelParametro{"0", "", "A", "A", "", "", "", 0, "", "N", "", ""},
             TRelParametro{"1", "", "B", "B", "", "", "", 0, "", "N", "", ""},
             TRelParametro{"2", "", "Sit", "SIT", "", "", "", 7, "", "N", "", ""}},
            {TRelOpcao{"01", "SIT", "AT", "Ativos"}, TRelOpcao{"02", "SIT", "IN", "Inativos"}});
    }

    // Moves the user's parameter grid to the parameter `campo` and types its label.
    void rotulo(Estacao& e, const QString& campo, const QString& texto)
    {
        TFmGeraRel& t = em(e);
        t.PageControl2->setCurrentIndex(1);
        ASSERT_TRUE(t.TbParam.locate(QStringLiteral("Campo"), Value(campo)));
        digita(t.edtLabel, texto);
    }

    vztest::ConnectionParams cfg;
    bool criada = false;
    Estacao a, b;
    std::unique_ptr<TVZDatabase> outra;
    ScriptedDialogs dialogs;
};

} // namespace

// A changes the name, B the description: both are stored. Before, B's "Gravar" wrote back the
// name B had read, and A's change was lost without a word.
TEST_P(GeraRelConcorrencia, TwoUsersChangingDifferentFieldsKeepBoth)
{
    gravaExemplo("0001");
    abre(a, "0001");
    abre(b, "0001");
    digita(a.tela->EdtNome, QStringLiteral("Nome de A"));
    clica(a, a.tela->BitBtn2);
    digita(b.tela->EdtDescricao, QStringLiteral("Descricao de B"));
    clica(b, b.tela->BitBtn2);
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(" / ").toStdString();
    EXPECT_EQ(
        cabecalho("0001"),
        QStringList{"Nome de A|Descricao de B|LAY|SELECT * FROM X WHERE A = :A AND B = :B AND S = :SIT|S"});
}

// The same field changed by both: B's save writes nothing and names the value A stored and B's;
// B's edits stay on the screen, and pressing "Gravar" again writes B's knowingly.
TEST_P(GeraRelConcorrencia, TheSameFieldChangedByBothIsRefusedThenWrittenOnTheSecondPress)
{
    gravaExemplo("0002");
    abre(a, "0002");
    abre(b, "0002");
    digita(a.tela->EdtNome, QStringLiteral("Nome de A"));
    clica(a, a.tela->BitBtn2);
    digita(b.tela->EdtNome, QStringLiteral("Nome de B"));
    digita(b.tela->EdtLayout, QStringLiteral("LAYB"));
    clica(b, b.tela->BitBtn2);
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messageRequests()[0].title, kTitulo);
    EXPECT_EQ(
        dialogs.messages()[0],
        QStringLiteral("Outro usuário gravou alterações neste relatório depois que você o abriu, nos mesmos "
                       "dados que você alterou. Nada foi gravado.\r\rValores gravados agora pelo outro "
                       "usuário:\rRelatório 0002, \"Nome\": Nome de A (você informou: Nome de B)\r\rConfira "
                       "esses valores. Para gravar os seus mesmo assim, pressione \"Gravar\" novamente."));
    EXPECT_EQ(cabecalho("0002").value(0).section(u'|', 0, 2), "Nome de A|Desc|LAY") << "nothing written";
    EXPECT_EQ(b.tela->EdtNome->text(), "Nome de B") << "what B typed is still there";
    EXPECT_EQ(b.tela->EdtLayout->text(), "LAYB");
    clica(b, b.tela->BitBtn2);
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(" / ").toStdString();
    EXPECT_EQ(cabecalho("0002").value(0).section(u'|', 0, 2), "Nome de B|Desc|LAYB");
}

// A deleted the definition: B's "Gravar" (of the definition or of its parameters) says so and
// writes nothing; pressing the definition's "Gravar" again recreates it knowingly.
TEST_P(GeraRelConcorrencia, ADefinitionDeletedByAnotherUserIsNotRecreatedSilently)
{
    gravaExemplo("0003");
    abre(a, "0003");
    abre(b, "0003");
    clica(a, a.tela->BitBtn6, {QMessageBox::Yes});
    ASSERT_TRUE(cabecalho("0003").isEmpty());

    rotulo(b, "A", QStringLiteral("Rotulo de B"));
    clica(b, b.tela->Button2);
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(
        dialogs.messages()[0],
        QStringLiteral("O relatório 0003 foi excluído por outro usuário depois que você o abriu. Nada foi "
                       "gravado.\rPara gravá-lo de novo, pressione o \"Gravar\" do relatório e depois o dos "
                       "campos."));
    EXPECT_TRUE(parametros("0003").isEmpty());
    EXPECT_TRUE(opcoes("0003").isEmpty());

    gravaExemplo("0003");
    abre(a, "0003");
    abre(b, "0003");
    clica(a, a.tela->BitBtn6, {QMessageBox::Yes});
    ASSERT_TRUE(cabecalho("0003").isEmpty());
    digita(b.tela->EdtNome, QStringLiteral("Nome de B"));
    clica(b, b.tela->BitBtn2);
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(
        dialogs.messages()[0],
        QStringLiteral("O relatório 0003 foi excluído por outro usuário depois que você o abriu. Nada foi "
                       "gravado.\rPara incluí-lo de novo com o que está na tela, pressione \"Gravar\" "
                       "novamente."));
    EXPECT_TRUE(cabecalho("0003").isEmpty()) << "not recreated";
    EXPECT_EQ(b.tela->EdtNome->text(), "Nome de B");
    clica(b, b.tela->BitBtn2);
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(" / ").toStdString();
    EXPECT_EQ(cabecalho("0003").value(0).section(u'|', 0, 0), "Nome de B");
}

// Both left "Código" empty and got the same proposed code: B's new definition does not replace the
// one A saved under it.
TEST_P(GeraRelConcorrencia, ACodeAnotherUserSavedMeanwhileIsNotOverwritten)
{
    abre(a, QString());
    abre(b, QString());
    ASSERT_EQ(a.tela->EdtCodigo->text(), "0001");
    ASSERT_EQ(b.tela->EdtCodigo->text(), "0001");
    digita(a.tela->EdtNome, QStringLiteral("Vendas"));
    clica(a, a.tela->BitBtn2);
    digita(b.tela->EdtNome, QStringLiteral("Clientes"));
    clica(b, b.tela->BitBtn2);
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(
        dialogs.messages()[0],
        QStringLiteral("O relatório 0001 (\"Vendas\") foi gravado por outro usuário depois que você abriu "
                       "este código. Nada foi gravado.\rConfira-o; para substituí-lo pelo que está na tela, "
                       "pressione \"Gravar\" novamente, ou informe outro código."));
    EXPECT_EQ(cabecalho("0001").value(0).section(u'|', 0, 0), "Vendas");
    EXPECT_EQ(b.tela->EdtNome->text(), "Clientes");
}

// "Excluir" of a definition another user changed since it was read (its header, a parameter, the
// items of a list) deletes nothing and names what changed; pressing again deletes it.
TEST_P(GeraRelConcorrencia, ExcluirOfADefinitionChangedByAnotherUserDeletesNothing)
{
    const struct {
        const char* nome;
        std::function<void()> mudaA;
        QString linha;
    } casos[] = {
        {"header",
         [&] {
             digita(a.tela->EdtNome, QStringLiteral("Nome de A"));
             clica(a, a.tela->BitBtn2);
         },
         QStringLiteral("Relatório 0004, \"Nome\": Nome de A")},
        {"parameter",
         [&] {
             rotulo(a, "B", QStringLiteral("Rotulo de A"));
             clica(a, a.tela->Button2);
         },
         QStringLiteral("Parâmetro 1: Label: Rotulo de A, Campo: B, Tipo: 0, Multiseleção: N")},
        {"items",
         [&] {
             em(a).PageControl2->setCurrentIndex(1);
             ASSERT_TRUE(a.tela->TbParam.locate(QStringLiteral("Campo"), Value("SIT")));
             a.tela->AdicionaOpcao(QStringLiteral("03"), QStringLiteral("Todos"), QStringLiteral("TD"));
             clica(a, a.tela->Button2);
         },
         QStringLiteral("Opções do campo SIT: 01 AT Ativos; 02 IN Inativos; 03 TD Todos")},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        gravaExemplo("0004");
        abre(a, "0004");
        abre(b, "0004");
        c.mudaA();
        ASSERT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(" / ").toStdString();
        clica(b, b.tela->BitBtn6, {QMessageBox::Yes});
        ASSERT_EQ(dialogs.messages().size(), 2);
        EXPECT_EQ(
            dialogs.messages()[1],
            QStringLiteral(
                "Outro usuário gravou alterações neste relatório depois que você o abriu. Nada foi "
                "excluído.\r\rValores gravados agora pelo outro usuário:\r") +
                c.linha +
                QStringLiteral("\r\rConfira esses valores. Para excluí-lo mesmo assim, pressione \"Excluir\" "
                               "novamente."));
        EXPECT_EQ(cabecalho("0004").size(), 1) << "nothing deleted";
        EXPECT_EQ(parametros("0004").size(), 3);
        EXPECT_FALSE(opcoes("0004").isEmpty());
        clica(b, b.tela->BitBtn6, {QMessageBox::Yes});
        EXPECT_EQ(dialogs.messages().size(), 1) << dialogs.messages().join(" / ").toStdString();
        EXPECT_TRUE(cabecalho("0004").isEmpty());
        EXPECT_TRUE(parametros("0004").isEmpty());
        EXPECT_TRUE(opcoes("0004").isEmpty());
    }
}

// The parameters: A relabels A and adds an item to SIT, B relabels B: all three are stored (before,
// B's save rewrote every parameter and item as B had read them). Then both relabel B: B's save is
// refused naming A's label, and the next press writes B's.
TEST_P(GeraRelConcorrencia, ParametersAndItemsKeepBothUsersChanges)
{
    gravaExemplo("0005");
    abre(a, "0005");
    abre(b, "0005");
    rotulo(a, "A", QStringLiteral("Rotulo de A"));
    em(a).PageControl2->setCurrentIndex(1);
    ASSERT_TRUE(a.tela->TbParam.locate(QStringLiteral("Campo"), Value("SIT")));
    a.tela->AdicionaOpcao(QStringLiteral("03"), QStringLiteral("Todos"), QStringLiteral("TD"));
    clica(a, a.tela->Button2);
    rotulo(b, "B", QStringLiteral("Rotulo de B"));
    clica(b, b.tela->Button2);
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(" / ").toStdString();
    EXPECT_EQ(parametros("0005"), QStringList({"0|Rotulo de A|A|0", "1|Rotulo de B|B|0", "2|Sit|SIT|7"}));
    EXPECT_EQ(opcoes("0005"), QStringList({"SIT|01|AT|Ativos", "SIT|02|IN|Inativos", "SIT|03|TD|Todos"}));

    // B saves again without touching A's: A's label and item stay.
    rotulo(b, "B", QStringLiteral("Outro de B"));
    clica(b, b.tela->Button2);
    EXPECT_EQ(parametros("0005"), QStringList({"0|Rotulo de A|A|0", "1|Outro de B|B|0", "2|Sit|SIT|7"}));
    EXPECT_EQ(opcoes("0005").size(), 3);

    rotulo(a, "B", QStringLiteral("B por A"));
    clica(a, a.tela->Button2);
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(
        dialogs.messages()[0],
        QStringLiteral("Outro usuário gravou alterações neste relatório depois que você o abriu, nos mesmos "
                       "dados que você alterou. Nada foi gravado.\r\rValores gravados agora pelo outro "
                       "usuário:\rParâmetro 1: Label: Outro de B, Campo: B, Tipo: 0, Multiseleção: N (você "
                       "informou: Label: B por A, Campo: B, Tipo: 0, Multiseleção: N)\r\rConfira esses "
                       "valores. Para gravar os seus "
                       "mesmo assim, pressione \"Gravar\" novamente."));
    EXPECT_EQ(parametros("0005").value(1), "1|Outro de B|B|0");
    clica(a, a.tela->Button2);
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(" / ").toStdString();
    EXPECT_EQ(parametros("0005").value(1), "1|B por A|B|0");
}

// A's save holds the definition's row when B presses "Gravar": B waits for it, then keeps A's name
// and writes its own description.
TEST_P(GeraRelConcorrencia, ASaveWaitingForAnotherUsersSaveKeepsBoth)
{
    gravaExemplo("0006");
    abre(a, "0006");
    abre(b, "0006");
    digita(b.tela->EdtDescricao, QStringLiteral("Descricao de B"));
    TRelatorioLido lidoA;
    lidoA.Existe = true;
    lidoA.Def = {QStringLiteral("0006"),
                 QStringLiteral("Antigo"),
                 QStringLiteral("Desc"),
                 QStringLiteral("LAY"),
                 QStringLiteral("SELECT * FROM X WHERE A = :A AND B = :B AND S = :SIT"),
                 QString(),
                 true};
    TRelatorioDef novoA = lidoA.Def;
    novoA.Nome = QStringLiteral("Nome de A");
    {
        TVZTransactionGuard unidade(a.dm->VZTransactionConfig);
        a.dm->GravaRelatorio(novoA, &lidoA);
        std::atomic<bool> fim{false};
        std::thread vigia([&] {
            while (!fim) {
                TVZDatabase mon;
                vztest::configure(mon, cfg);
                mon.setConnected(true);
                const int esperando =
                    vztest::scalar(mon,
                                   "SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$STATE = 1 AND "
                                   "MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND MON$SQL_TEXT STARTING WITH "
                                   "'UPDATE RELATORIO SET CODIGO = CODIGO'")
                        .toInt();
                mon.setConnected(false);
                if (esperando > 0) break;
                QThread::msleep(20);
            }
            unidade.Commit();
        });
        clica(b, b.tela->BitBtn2);
        fim = true;
        vigia.join();
    }
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(" / ").toStdString();
    EXPECT_EQ(cabecalho("0006").value(0).section(u'|', 0, 1), "Nome de A|Descricao de B");
}

INSTANTIATE_TEST_SUITE_P(Config, GeraRelConcorrencia,
                         ::testing::Values(Server::FirebirdEmbedded, Server::FirebirdServer),
                         [](const ::testing::TestParamInfo<Server>& i) {
                             return std::string(vztest::serverName(i.param));
                         });
