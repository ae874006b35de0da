// The report definition editor on a real configuration database (Firebird embedded): proposed
// codes, "Buscar", the storage of quotes, list parameters without items, "Excluir", the fields
// after "Gravar", the list with quotes in its filters, and rewrites that fail half-way and leave
// the stored definition whole.
#include "reports/editor/UGeraRel.h"

#include "components/grid/VZDBGrid.h"
#include "datamodule/UntDMConfig.h"
#include "platform/report/designer/PrDesignerForm.h"
#include "platform/ui/Dialogs.h"
#include "reports/viewer/SReport.h"

#include "support/TestDataModule.h"
#include "support/TestDatabases.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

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

class GeraRel : public ::testing::Test {
protected:
    void SetUp() override
    {
        const vztest::SharedDatabase& erp = vztest::erpFixture(Server::FirebirdEmbedded);
        VZ_REQUIRE_DB(erp);
        cfg = vztest::embeddedParams(vztest::scratchFile(QStringLiteral(".fdb")));
        vztest::copyOfTemplate(cfg.database, QStringLiteral("gerarel-config"),
                               [&](const vztest::ConnectionParams& p) {
                                   vztest::runScripts(p, {QStringLiteral("config/config_base_firebird.sql")});
                                   vztest::upgradeConfig(p, erp.params);
                               });
        dm = vztest::newDataModule(erp.params, cfg);
        DMConfig = dm.get();
        outra = std::make_unique<TVZDatabase>();
        vztest::configure(*outra, cfg);
        outra->setConnected(true);
        tela = new TFmGeraRel;
        tela->resize(1100, 700);
        tela->show();
        settle();
    }
    void TearDown() override
    {
        delete tela.data();
        settle();
        TFmGeraRel::AbreTela = nullptr;
        TFmGeraRel::AbreDesigner = designer;
        DMConfig = nullptr;
        outra.reset();
        dm.reset();
    }

    // What another workstation sees of a definition.
    QStringList definicao(const QString& codigo)
    {
        QStringList out =
            vztest::rows(*outra,
                         "SELECT CODIGO, NOME, DESCRICAO, ARQUIVO, CODIGOSQL, CODIGOSQL2, ATIVO "
                         "FROM RELATORIO WHERE CODIGO = :C",
                         {{"C", Value(codigo)}});
        out += vztest::rows(*outra,
                            "SELECT COD_CAMPO, \"EDIT\", LABEL, CAMPO, TIPO, TAB_BUSCA, MULTI FROM REL_PARAM "
                            "WHERE COD_REL = :C ORDER BY COD_CAMPO",
                            {{"C", Value(codigo)}});
        out += vztest::rows(*outra,
                            "SELECT CODIGO, CAMPO, COP_OP, DESC_OP FROM REL_PARAM_OP WHERE COD_REL = :C "
                            "ORDER BY CODIGO, CAMPO",
                            {{"C", Value(codigo)}});
        return out;
    }

    // A stored definition with one text parameter and one list parameter with two items.
    void gravaExemplo(const QString& codigo)
    {
        dm->GravaRelatorio({codigo, QStringLiteral("Antigo"), QStringLiteral("Desc"), QStringLiteral("LAY"),
                            QStringLiteral("SELECT * FROM X WHERE A = :A"), QString(), true});
        dm->GravaParametrosRelatorio(
            codigo,
            {TRelParametro{"0", "", "A", "A", "", "", "", 0, "", "N", "", ""},
             TRelParametro{"1", "", "Sit", "SIT", "", "", "", 7, "", "N", "", ""}},
            {TRelOpcao{"01", "SIT", "AT", "Ativos"}, TRelOpcao{"02", "SIT", "IN", "Inativos"}});
    }

    void carrega(const QString& codigo)
    {
        tela->EdtCodigo->setText(codigo);
        tela->EdtCodigoExit();
    }

    QStringList parametros()
    {
        QStringList out;
        data::DataSet& t = tela->TbParam;
        for (t.first(); !t.eof(); t.next())
            out << QStringList{t.fieldByName("Codigo")->asString(), t.fieldByName("Campo")->asString(),
                               t.fieldByName("Tipo")->asString(), t.fieldByName("Multi")->asString()}
                       .join(u'|');
        return out;
    }

    vztest::ConnectionParams cfg;
    std::unique_ptr<TDMConfig> dm;
    std::unique_ptr<TVZDatabase> outra;
    QPointer<TFmGeraRel> tela;
    ScriptedDialogs dialogs;
    const std::function<void(report::TprReport&, const QString&, ui::TForm*)> designer =
        TFmGeraRel::AbreDesigner;
};

} // namespace

TEST_F(GeraRel, OpensOnTheMaintenancePageWithItsCaption)
{
    EXPECT_EQ(tela->Caption(), "Gerador de Telas");
    EXPECT_EQ(tela->PageControl1->currentWidget(), tela->TabManutencao);
    QStringList botoes;
    for (QPushButton* b : {tela->BitBtn2, tela->BitBtn1, tela->BitBtn4, tela->BitBtn6, tela->BitBtn3})
        botoes << b->text();
    EXPECT_EQ(botoes, QStringList({"Gravar", "Testar", "Designer", "Excluir", "Fechar"}));
}

// Leaving an empty code proposes the next one; "Buscar" derives parameters then macros; a quoted
// literal is stored with double quotes; the fields after "Gravar"; "Excluir" leaves nothing.
TEST_F(GeraRel, DefinitionEdgeCases)
{
    struct Proposta {
        const char* maior; // highest stored code (nullptr: empty table)
        const char* esperado;
    };
    for (const Proposta& p : {Proposta{nullptr, "0001"}, Proposta{"0007", "0008"}}) {
        SCOPED_TRACE(p.esperado);
        if (p.maior)
            vztest::exec(*outra, "INSERT INTO RELATORIO (CODIGO, NOME) VALUES (:C, 'X')",
                         {{"C", Value(p.maior)}});
        tela->cbAtivo->setChecked(false);
        carrega(QString());
        EXPECT_EQ(tela->EdtCodigo->text(), p.esperado);
        EXPECT_TRUE(tela->cbAtivo->isChecked());
    }

    // "Buscar": asked first; No keeps the rows, Yes derives them.
    tela->MMSelect->setPlainText(
        "SELECT * FROM CLIENTE WHERE CLI_UF = :COD AND CLI_CODI IN (&LISTA) AND CLI_NOME <> ':NADA'");
    dialogs.buttons = {QMessageBox::No, QMessageBox::Yes};
    tela->AdicionaParametro("5", "OUTRO", 1, "N");
    tela->Button1Click();
    EXPECT_EQ(parametros(), QStringList({"5|OUTRO|1|N"}));
    tela->Button1Click();
    EXPECT_EQ(parametros(), QStringList({"0|COD|0|N", "1|LISTA|0|S"}));
    ASSERT_EQ(dialogs.messageRequests().size(), 2);
    EXPECT_EQ(dialogs.messageRequests()[0].text, "Deseja realmente buscar os parâmetros iniciais?");
    EXPECT_EQ(dialogs.messageRequests()[0].title, "Gerador de Telas");

    // A quoted literal is stored as double quotes; after "Gravar" only the code stays.
    tela->EdtCodigo->setText("0009");
    tela->EdtNome->setText("Clientes d'Oeste");
    tela->EdtDescricao->setText("Descrição");
    tela->EdtLayout->setText("CLI");
    tela->MMSelect->setPlainText("SELECT * FROM CLIENTE WHERE CLI_UF = 'A'");
    tela->MMSelectAux->setPlainText("SELECT 'B' FROM RDB$DATABASE");
    tela->BitBtn2->click();
    EXPECT_EQ(definicao("0009"),
              QStringList({"0009|Clientes d'Oeste|Descrição|CLI|SELECT * FROM CLIENTE WHERE "
                           "CLI_UF = \"A\"|SELECT \"B\" FROM RDB$DATABASE|S"}));
    for (QLineEdit* e : {tela->EdtNome, tela->EdtDescricao, tela->EdtLayout}) EXPECT_EQ(e->text(), "");
    EXPECT_EQ(tela->MMSelect->toPlainText(), "");
    EXPECT_EQ(tela->MMSelectAux->toPlainText(), "");
    EXPECT_EQ(tela->EdtCodigo->text(), "0009");
    carrega("0009");
    EXPECT_EQ(tela->MMSelect->toPlainText(), "SELECT * FROM CLIENTE WHERE CLI_UF = \"A\"");
    EXPECT_EQ(tela->EdtNome->text(), "Clientes d'Oeste");

    // "Excluir" asks, then leaves no row of the code.
    gravaExemplo("0010");
    carrega("0010");
    dialogs.clear();
    dialogs.buttons = {QMessageBox::No};
    tela->BitBtn6Click();
    EXPECT_EQ(definicao("0010").size(), 5);
    dialogs.buttons = {QMessageBox::Yes};
    tela->BitBtn6Click();
    EXPECT_EQ(definicao("0010"), QStringList());
    EXPECT_EQ(dialogs.messageRequests().back().text, "Tem certeza que deseja excluir a Tela?");
    EXPECT_EQ(dialogs.messageRequests().size(), 2);
}

// A loaded definition's texts longer than their edits show from their start, as they are read.
TEST_F(GeraRel, ALoadedDefinitionShowsItsTextsFromTheStart)
{
    const QStringList textos{QStringLiteral("Clientes com CNPJ em QR Code por cidade e estado"),
                             QStringLiteral("Clientes da configuração com o CNPJ impresso como QR Code, "
                                            "agrupados por cidade"),
                             QStringLiteral("CLIENTES_QR_CIDADES")};
    dm->GravaRelatorio({QStringLiteral("0011"), textos[0], textos[1], textos[2],
                        QStringLiteral("SELECT * FROM CLIENTE"), QString(), true});
    tela->resize(950, 498);
    settle();
    carrega(QStringLiteral("0011"));
    const QList<QLineEdit*> edits{tela->EdtNome, tela->EdtDescricao, tela->EdtLayout};
    for (qsizetype i = 0; i < edits.size(); ++i) {
        SCOPED_TRACE(edits[i]->objectName().toStdString());
        ASSERT_EQ(edits[i]->text(), textos[i]);
        EXPECT_EQ(edits[i]->cursorPosition(), 0);
    }
}

// A parameter or macro name longer than a parameter row keeps (30) would be cut, and the report
// would then miss it: "Gravar" and "Buscar" refuse it, naming it, and change nothing.
TEST_F(GeraRel, ParameterNamesLongerThanTheRowKeepsAreRefused)
{
    const QString nome30 = QStringLiteral("P") + QString(29, u'A');
    const QString nome31 = nome30 + QStringLiteral("B");
    const QString mensagem = QStringLiteral("O nome do parâmetro \"%1\" tem 31 caracteres; o máximo é "
                                            "30.\rImpossível Continuar.")
                                 .arg(nome31);
    struct Caso {
        const char* nome;
        QString sql, aux;
    };
    const Caso casos[] = {
        {"parâmetro", "SELECT * FROM CLIENTE WHERE CLI_UF = :" + nome31, QString()},
        {"macro", "SELECT * FROM CLIENTE WHERE CLI_CODI IN (&" + nome31 + ")", QString()},
        {"SQL auxiliar", "SELECT * FROM CLIENTE", "SELECT 1 FROM RDB$DATABASE WHERE 1 = :" + nome31},
    };
    QApplication::setActiveWindow(tela);
    ASSERT_TRUE(QTest::qWaitForWindowActive(tela));
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        tela->BitBtn2->setFocus();
        tela->EdtCodigo->setText("0030");
        tela->EdtNome->setText("Longo");
        tela->MMSelect->setPlainText(c.sql + " AND CLI_NOME <> 'x'");
        tela->MMSelectAux->setPlainText(c.aux);
        dialogs.clear();
        tela->BitBtn2->click();
        ASSERT_EQ(dialogs.messageRequests().size(), 1);
        EXPECT_EQ(dialogs.messageRequests()[0].text, mensagem);
        EXPECT_EQ(dialogs.messageRequests()[0].title, "Gerador de Telas");
        EXPECT_EQ(dialogs.messageRequests()[0].icon, ui::DlgIcon::Information);
        EXPECT_EQ(definicao("0030"), QStringList());
        EXPECT_EQ(tela->MMSelect->toPlainText(), c.sql + " AND CLI_NOME <> 'x'") << "nothing typed is lost";
        EXPECT_EQ(tela->EdtNome->text(), "Longo");
        // The statement holding the name takes the focus.
        EXPECT_EQ(QApplication::focusWidget(), c.aux.isEmpty() ? tela->MMSelect : tela->MMSelectAux);
    }

    // "Buscar" on the main SQL: asked, then refused before the rows change.
    tela->AdicionaParametro("0", "ANTES", 0, "N");
    tela->MMSelect->setPlainText("SELECT * FROM CLIENTE WHERE CLI_UF = :COD AND CLI_NOME = :" + nome31);
    dialogs.clear();
    dialogs.buttons = {QMessageBox::Yes};
    tela->Button1Click();
    ASSERT_EQ(dialogs.messages().size(), 2);
    EXPECT_EQ(dialogs.messages()[1], mensagem);
    EXPECT_EQ(parametros(), QStringList({"0|ANTES|0|N"}));

    // Thirty characters fit: saved, derived and stored whole.
    tela->MMSelect->setPlainText("SELECT * FROM CLIENTE WHERE CLI_UF = :" + nome30);
    tela->MMSelectAux->clear();
    dialogs.clear();
    dialogs.buttons = {QMessageBox::Yes};
    tela->Button1Click();
    EXPECT_EQ(parametros(), QStringList({"0|" + nome30 + "|0|N"}));
    tela->EdtCodigo->setText("0031");
    tela->Button2Click();
    tela->BitBtn2->click();
    EXPECT_EQ(dialogs.messages().size(), 1) << dialogs.messages().join('\n').toStdString();
    const QStringList gravada = definicao("0031");
    ASSERT_EQ(gravada.size(), 2);
    EXPECT_EQ(gravada[1], "0||" + nome30 + "|" + nome30 + "|0||N");
}

// A list parameter needs its items: refused with the message and nothing written; with items the
// parameters and the options are rewritten together, each option with its parameter and code.
TEST_F(GeraRel, ListParameterWithoutItemsIsRefused)
{
    gravaExemplo("0020");
    const QStringList antes = definicao("0020");
    carrega("0020");
    EXPECT_EQ(parametros(), QStringList({"0|A|0|N", "1|SIT|7|N"}));
    EXPECT_EQ(tela->TbOpcoes.recordCount(), 2) << "the options of the last parameter are shown";
    tela->AdicionaParametro("2", "TIPO", 7, "N");
    QApplication::setActiveWindow(tela);
    ASSERT_TRUE(QTest::qWaitForWindowActive(tela));
    tela->TbParam.first();
    tela->Button2->setFocus();
    tela->Button2->click();
    ASSERT_EQ(dialogs.messages(),
              QStringList({"Necessário incluir itens no grid quando marcado tipo - opções."}));
    EXPECT_EQ(dialogs.messageRequests()[0].icon, ui::DlgIcon::Information);
    EXPECT_EQ(definicao("0020"), antes);
    EXPECT_EQ(tela->TbParam.recordCount(), 3) << "nothing typed is lost";
    // On the parameter without items, in the grid of its items.
    EXPECT_EQ(tela->TbParam.fieldByName("Campo")->asString(), "TIPO");
    EXPECT_EQ(QApplication::focusWidget(), tela->VZDBGrid5);

    // With an item (the current parameter is TIPO): written with the others.
    tela->TbParam.last();
    EXPECT_EQ(tela->TbOpcoes.recordCount(), 0);
    tela->AdicionaOpcao("01", "Pedido", "P");
    tela->Button2Click();
    EXPECT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(definicao("0020"), QStringList({"0020|Antigo|Desc|LAY|SELECT * FROM X WHERE A = :A||S",
                                              "0||A|A|0||N", "1||Sit|SIT|7||N", "2||TIPO|TIPO|7||N",
                                              "01|SIT|AT|Ativos", "01|TIPO|P|Pedido", "02|SIT|IN|Inativos"}));
}

// A parameter's label typed with a character Windows-1252 cannot hold is refused at its key,
// naming the field and the character; put there otherwise, it is refused on leaving the edit and
// by "Gravar", which then writes nothing, and the edit keeps the focus.
TEST_F(GeraRel, RefusedTextInAParameterEditSavesNothing)
{
    gravaExemplo("0040");
    const QStringList antes = definicao("0040");
    carrega("0040");
    tela->TbParam.first();
    // The page holding the parameter's edits.
    for (QWidget* w = tela->edtLabel; w && w != tela; w = w->parentWidget())
        if (auto* paginas =
                qobject_cast<QTabWidget*>(w->parentWidget() ? w->parentWidget()->parentWidget() : nullptr))
            paginas->setCurrentWidget(w);
    settle();
    ASSERT_TRUE(tela->edtLabel->isVisible());
    tela->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(tela.data()));
    tela->edtLabel->setFocus();
    tela->edtLabel->selectAll();
    // Typed, the character is refused at its key: shown, never kept.
    dialogs.clear();
    for (const QString c : {QStringLiteral("N"), QStringLiteral("\u0141")}) { // "Ł"
        QKeyEvent tecla(QEvent::KeyPress, 0, Qt::NoModifier, c);
        QCoreApplication::sendEvent(tela->edtLabel, &tecla);
    }
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages().at(0).contains(QString::fromUtf8("'Ł'")))
        << dialogs.messages().at(0).toStdString();
    EXPECT_EQ(tela->edtLabel->text(), "N");
    EXPECT_TRUE(tela->edtLabel->hasFocus());
    // Put there otherwise (the edit's guard sees typing only), leaving the edit or saving refuses it.
    tela->edtLabel->setText(QString::fromUtf8("NŁ"));
    dialogs.clear();
    QTest::keyClick(tela->edtLabel, Qt::Key_Tab);
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages().at(0).contains(QString::fromUtf8("'Ł'")))
        << dialogs.messages().at(0).toStdString();
    EXPECT_TRUE(tela->edtLabel->hasFocus());
    tela->Button2->click();
    EXPECT_EQ(dialogs.messages().size(), 2);
    EXPECT_TRUE(tela->edtLabel->hasFocus());
    EXPECT_EQ(definicao("0040"), antes);
}

// A rewrite that fails after its delete (a name longer than its column, two parameters with one
// code, an option whose parameter name is longer than the option's column) is rolled back: the stored definition stays whole,
// the error is shown and the screen keeps what was typed.
TEST_F(GeraRel, FailureBetweenDeleteAndInsertLeavesTheOldRows)
{
    struct Caso {
        const char* nome;
        std::function<void(TFmGeraRel&)> prepara;
        std::function<void(TFmGeraRel&)> grava;
    };
    const Caso casos[] = {
        {"nome longo demais", [](TFmGeraRel& t) { t.EdtNome->setText(QString(60, u'N')); },
         [](TFmGeraRel& t) { t.BitBtn2->click(); }},
        {"dois parâmetros com o mesmo código",
         [](TFmGeraRel& t) { t.AdicionaParametro("1", "DUPLO", 0, "N"); },
         [](TFmGeraRel& t) { t.Button2->click(); }},
        {"opção de um parâmetro de nome longo demais para ela",
         [](TFmGeraRel& t) {
             t.AdicionaParametro("2", "PARAMETRO_LONGO_20", 7, "N");
             t.TbParam.last();
             t.AdicionaOpcao("01", "Um", "1");
         },
         [](TFmGeraRel& t) { t.Button2->click(); }},
    };
    int n = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString codigo = QStringLiteral("00%1").arg(30 + n++);
        gravaExemplo(codigo);
        const QStringList antes = definicao(codigo);
        carrega(codigo);
        c.prepara(*tela);
        dialogs.clear();
        c.grava(*tela);
        ASSERT_EQ(dialogs.messageRequests().size(), 1) << "the error is shown";
        EXPECT_EQ(dialogs.messageRequests()[0].icon, ui::DlgIcon::Error);
        EXPECT_EQ(definicao(codigo), antes) << "another workstation sees the old definition";
        // The program's own connection too: nothing of the rewrite is left for a later commit.
        dm->VZTransactionConfig.CommitRetaining();
        EXPECT_EQ(definicao(codigo), antes);
        EXPECT_EQ(tela->EdtCodigo->text(), codigo);
        if (n == 1) {
            EXPECT_EQ(tela->EdtNome->text().size(), 60) << "the name typed stays";
        }
    }
}

// The list's filters are bound values; "Testar" and "Designer" go to what the application gives.
TEST_F(GeraRel, ListTestAndDesigner)
{
    gravaExemplo("0040");
    dm->GravaRelatorio({"0041", "Vendas d'Oeste", "", "", "SELECT 1 FROM RDB$DATABASE", "", true});
    struct Caso {
        QString codigo, nome;
        QStringList esperado;
    };
    const Caso casos[] = {
        {"", "", {"0040", "0041"}},
        {"41", "", {"0041"}},
        {"", "d'Oeste", {"0041"}},
        {"", "' OR ''='", {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome.toStdString());
        tela->EdtCCodigo->setText(c.codigo);
        tela->EdtCNome->setText(c.nome);
        tela->BitBtn5->click();
        QStringList codigos;
        for (tela->QryConsulta.first(); !tela->QryConsulta.eof(); tela->QryConsulta.next())
            codigos << tela->QryConsulta.fieldByName("CODIGO")->asString();
        EXPECT_EQ(codigos, c.esperado);
    }
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(u'|').toStdString();

    // A double click loads the row and shows the maintenance page.
    tela->EdtCNome->clear();
    tela->BitBtn5->click();
    tela->PageControl1->setCurrentWidget(tela->TabAcesso);
    tela->QryConsulta.first();
    tela->VZDBGrid1DblClick();
    EXPECT_EQ(tela->EdtCodigo->text(), "0040");
    EXPECT_EQ(tela->EdtNome->text(), "Antigo");
    EXPECT_EQ(tela->PageControl1->currentWidget(), tela->TabManutencao);

    QStringList abertas;
    TFmGeraRel::AbreTela = [&](const QString& classe, const QString& codigo) {
        abertas << classe + "/" + codigo;
    };
    tela->BitBtn1->click();
    EXPECT_EQ(abertas, QStringList({"TfmRelatorios/0040"}));

    // The kit's designer, not modal, owned by the editor, in the layout folder, on a new template of
    // the definition's layout name (no file yet). The definition's query fails (no table X): said,
    // and the designer opens all the same.
    QTemporaryDir programa;
    qputenv("VZ_PROGRAM_DIR", programa.path().toUtf8());
    tela->BitBtn4->click();
    qunsetenv("VZ_PROGRAM_DIR");
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages()[0].startsWith(
        QStringLiteral("A consulta principal não foi aberta para a visualização do designer:\n")))
        << dialogs.messages()[0].toStdString();
    dialogs.clear();
    EXPECT_TRUE(QFileInfo(programa.filePath("layout")).isDir());
    const QList<report::TprDesignerForm*> designers = tela->findChildren<report::TprDesignerForm*>();
    ASSERT_EQ(designers.size(), 1);
    EXPECT_TRUE(designers[0]->isWindow());
    EXPECT_TRUE(designers[0]->isVisible());
    EXPECT_FALSE(designers[0]->isModal());
    EXPECT_EQ(QFileInfo(designers[0]->LayoutFolder()).canonicalFilePath(),
              QFileInfo(programa.filePath("layout")).canonicalFilePath());
    EXPECT_EQ(designers[0]->LayoutName(), "LAY");
    EXPECT_TRUE(designers[0]->Template().Bands.empty());
    delete designers[0];

    TFmGeraRel::AbreDesigner = nullptr;
    tela->BitBtn4->click();
    EXPECT_EQ(dialogs.messages(), QStringList({"O designer de relatórios não está disponível."}));
    report::TprReport* aberto = nullptr;
    QString layout;
    TFmGeraRel::AbreDesigner = [&](report::TprReport& r, const QString& l, ui::TForm* dono) {
        aberto = &r;
        layout = l;
        EXPECT_EQ(dono, tela.data());
    };
    tela->BitBtn4->click();
    EXPECT_EQ(aberto, tela->prReport);
    EXPECT_EQ(layout, "LAY");
}

// "Designer" opens the definition's layout, and its "Visualizar" shows the definition's data: the
// runner's data sets, opened from the definition's SQL with the parameters' first values. A layout
// name that is no plain name opens an empty template with a message, as the designer's "Abrir".
TEST_F(GeraRel, DesignerOpensTheDefinitionsLayoutAndPreviewsItsData)
{
    QTemporaryDir programa;
    qputenv("VZ_PROGRAM_DIR", programa.path().toUtf8());
    QDir().mkpath(programa.filePath("layout"));
    ASSERT_TRUE(QFile::copy(vztest::fixturePath(QStringLiteral("config/layout/CLIENTES_QR.prt")),
                            programa.filePath("layout/CLIENTES_QR.prt")));
    for (const char* c : {"('C0001', 'Bazar Central', '11.222.333/0001-81', 'Recife', 'PE')",
                          "('C0002', 'Armarinho Sul', '22.333.444/0001-62', 'Olinda', 'PE')",
                          "('C0003', 'Casa Norte', '33.444.555/0001-43', 'Natal', 'RN')"})
        vztest::exec(*outra,
                     QStringLiteral("INSERT INTO CLIENTE (CLI_CODI, CLI_NOME, CLI_CNPJ, CLI_NOMCID, CLI_UF) "
                                    "VALUES ") +
                         QString::fromLatin1(c));
    vztest::exec(*outra, QStringLiteral("COMMIT"));
    dm->GravaRelatorio({QStringLiteral("0070"), QStringLiteral("Clientes"), QString(),
                        QStringLiteral("CLIENTES_QR"),
                        QStringLiteral("SELECT CLI_CODI, CLI_NOME, CLI_CNPJ, CLI_NOMCID, CLI_UF FROM CLIENTE "
                                       "WHERE CLI_UF LIKE :UF AND CLI_CODI >= :DESDE ORDER BY CLI_NOME"),
                        QString(), true});
    dm->GravaParametrosRelatorio(
        QStringLiteral("0070"),
        {TRelParametro{"0", "P%", "UF", "UF", "", "", "", 0, "", "N", "", ""},
         TRelParametro{"1", "C0002", "Desde", "DESDE", "", "", "", 0, "", "N", "", ""}},
        {});
    carrega(QStringLiteral("0070"));
    tela->BitBtn4->click();
    qunsetenv("VZ_PROGRAM_DIR");
    const QList<report::TprDesignerForm*> designers = tela->findChildren<report::TprDesignerForm*>();
    ASSERT_EQ(designers.size(), 1);
    report::TprDesignerForm* d = designers[0];
    EXPECT_EQ(d->LayoutName(), "CLIENTES_QR");
    EXPECT_FALSE(d->Template().Bands.empty());
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(u'|').toStdString();

    ASSERT_TRUE(d->Preview()) << dialogs.messages().join(u'|').toStdString();
    QStringList nomes;
    for (const report::TprPreparedPage& pg : d->PreviewReport()->PreparedPages())
        for (const report::TprPrimitive& p : pg.primitives)
            if (p.kind == report::TprPrimitive::Kind::Text && p.lines.join(QString()).startsWith(u'C') &&
                p.lines.join(QString()).size() == 5)
                nomes << p.lines.join(QString());
    EXPECT_EQ(nomes, QStringList({"C0002"})) << "the parameters' first values: UF P%, from C0002";
    delete d;

    // A damaged name: the message and an empty template; nothing else is opened.
    dialogs.clear();
    tela->EdtLayout->setText(QStringLiteral("../CLIENTES_QR"));
    qputenv("VZ_PROGRAM_DIR", programa.path().toUtf8());
    tela->BitBtn4->click();
    qunsetenv("VZ_PROGRAM_DIR");
    const QList<report::TprDesignerForm*> outros = tela->findChildren<report::TprDesignerForm*>();
    ASSERT_EQ(outros.size(), 1);
    EXPECT_TRUE(outros[0]->Template().Bands.empty());
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages()[0].contains(QStringLiteral("Nome de layout inválido")));
    delete outros[0];
}

// A report only reads: "Gravar" refuses SQL that is not one query, with the reason, and writes
// nothing (the data module refuses it as well); queries with comments, parentheses, WITH, macros
// and a ";" inside a text are saved.
TEST_F(GeraRel, GravarRefusesSqlThatIsNotAQuery)
{
    struct Caso {
        const char* what;
        QString sql, sql2;
        QString recusa; // empty: saved
    } casos[] = {
        {"delete", QStringLiteral("DELETE FROM REPRESEN WHERE NMUSUARIO <> 'ORDER'"), QString(),
         QStringLiteral("O SQL principal do relatório não é uma consulta")},
        {"update after a comment", QStringLiteral("-- acerto\n  update REPRESEN set IDATIVO = 'N'"),
         QString(), QStringLiteral("O SQL principal do relatório não é uma consulta")},
        {"procedure defined after a comment",
         QStringLiteral(
             "/* busca */ -- por prefixo\nCREATE OR ALTER PROCEDURE BUSCA (P VARCHAR(10)) RETURNS (N "
             "VARCHAR(30)) AS BEGIN FOR SELECT NMUSUARIO FROM REPRESEN WHERE NMUSUARIO LIKE :P INTO "
             ":N DO SUSPEND; END"),
         QString(), QStringLiteral("O SQL principal do relatório não é uma consulta")},
        {"procedure", QStringLiteral("EXECUTE PROCEDURE LIMPA"), QString(),
         QStringLiteral("O SQL principal do relatório não é uma consulta")},
        {"auxiliary insert", QStringLiteral("SELECT CODREP FROM REPRESEN"),
         QStringLiteral("INSERT INTO REPRESEN (CODREP) VALUES ('9')"),
         QStringLiteral("O SQL auxiliar do relatório não é uma consulta")},
        {"two statements", QStringLiteral("SELECT CODREP FROM REPRESEN; DELETE FROM REPRESEN"), QString(),
         QStringLiteral("O SQL principal do relatório tem mais de um comando")},
        {"query",
         QStringLiteral("/* ativos */ (SELECT CODREP FROM REPRESEN WHERE IDATIVO = 'S')"),
         QString(),
         {}},
        {"with",
         QStringLiteral("WITH R AS (SELECT CODREP FROM REPRESEN) SELECT * FROM R"),
         QStringLiteral("select count(*) from R"),
         {}},
        {"macro and text with a semicolon",
         QStringLiteral("SELECT ';' AS P, CODREP FROM REPRESEN WHERE CODREP IN (&LISTA);"),
         QString(),
         {}},
    };
    int n = 0;
    QApplication::setActiveWindow(tela);
    ASSERT_TRUE(QTest::qWaitForWindowActive(tela));
    // No code: the code's edit takes the focus.
    tela->EdtCodigo->clear();
    tela->BitBtn2->setFocus();
    dialogs.clear();
    tela->BitBtn2->click();
    EXPECT_EQ(dialogs.messages(), QStringList{QString::fromUtf8("Informe o código do relatório.")});
    EXPECT_EQ(QApplication::focusWidget(), tela->EdtCodigo);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.what);
        tela->BitBtn2->setFocus();
        const QString codigo = QStringLiteral("08%1").arg(++n, 2, 10, QLatin1Char('0'));
        tela->EdtCodigo->setText(codigo);
        tela->EdtNome->setText(QStringLiteral("Teste"));
        tela->MMSelect->setPlainText(c.sql);
        tela->MMSelectAux->setPlainText(c.sql2);
        dialogs.clear();
        tela->BitBtn2->click();
        if (c.recusa.isEmpty()) {
            EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(u'|').toStdString();
            EXPECT_FALSE(definicao(codigo).isEmpty());
            continue;
        }
        ASSERT_EQ(dialogs.messages().size(), 1);
        EXPECT_TRUE(dialogs.messages().front().contains(c.recusa))
            << dialogs.messages().front().toStdString();
        EXPECT_TRUE(definicao(codigo).isEmpty());
        EXPECT_EQ(tela->MMSelect->toPlainText(), c.sql) << "the text stays to be corrected";
        EXPECT_EQ(QApplication::focusWidget(),
                  c.recusa.contains(QLatin1String("auxiliar")) ? tela->MMSelectAux : tela->MMSelect);
        try {
            dm->GravaRelatorio({codigo, QStringLiteral("Teste"), QString(), QString(), c.sql, c.sql2, true});
            ADD_FAILURE() << "the data module saved it";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.message().contains(c.recusa)) << e.what();
        }
        EXPECT_TRUE(definicao(codigo).isEmpty());
    }
}

// The designer belongs to the editor: closing the editor closed it with the editor, and a layout
// changed in it and not saved was lost without a word. Closing the editor now closes the designer
// first, which asks as it does when closed itself: "Cancelar" keeps both open with the changes,
// "Sim" saves the layout and both close.
TEST_F(GeraRel, ClosingTheEditorAsksForTheDesignersUnsavedLayout)
{
    QTemporaryDir programa;
    qputenv("VZ_PROGRAM_DIR", programa.path().toUtf8());
    tela->BitBtn4->click();
    qunsetenv("VZ_PROGRAM_DIR");
    QPointer<report::TprDesignerForm> d = tela->findChild<report::TprDesignerForm*>();
    ASSERT_TRUE(d);
    d->SetLayoutName(QStringLiteral("NOVO"));
    d->AddBand(report::TprBandType::Title);
    ASSERT_TRUE(d->Modified());

    dialogs.clear();
    dialogs.buttons << QMessageBox::Cancel;
    EXPECT_FALSE(tela->Close());
    settle();
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("Deseja salvar as alterações do layout?")});
    ASSERT_TRUE(tela);
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(d->Modified());

    dialogs.clear();
    dialogs.buttons << QMessageBox::Yes;
    EXPECT_TRUE(tela->Close());
    settle();
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("Deseja salvar as alterações do layout?")});
    EXPECT_FALSE(d);
    EXPECT_TRUE(QFileInfo::exists(programa.filePath(QStringLiteral("layout/NOVO.prt"))));
}

// "Testar" runs what is stored: for a code with no stored definition (a new one not saved yet, one
// just deleted, an empty code) there is nothing to run, and no runner opens, titled "  -  ".
TEST_F(GeraRel, TestarOfACodeWithoutADefinitionOpensNothing)
{
    QStringList abertas;
    TFmGeraRel::AbreTela = [&](const QString& classe, const QString& codigo) {
        abertas << classe + "/" + codigo;
    };
    gravaExemplo("0050");
    const struct {
        const char* codigo;
        bool exclui;
        QString mensagem;
    } casos[] = {
        {"0051", false,
         QStringLiteral("O relatório 0051 não está gravado: grave-o antes de testá-lo.\rImpossível "
                        "Continuar.")},
        {"0050", true,
         QStringLiteral("O relatório 0050 não está gravado: grave-o antes de testá-lo.\rImpossível "
                        "Continuar.")},
        {"", false, QStringLiteral("Informe o código do relatório.")},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.codigo);
        carrega(QString::fromLatin1(c.codigo));
        if (c.exclui) {
            dialogs.buttons << QMessageBox::Yes;
            tela->BitBtn6->click();
        }
        tela->EdtCodigo->setText(QString::fromLatin1(c.codigo));
        dialogs.clear();
        tela->BitBtn1->click();
        EXPECT_EQ(dialogs.messages(), QStringList{c.mensagem});
        EXPECT_TRUE(abertas.isEmpty()) << abertas.join(u'|').toStdString();
    }
    gravaExemplo("0052");
    carrega("0052");
    dialogs.clear();
    tela->BitBtn1->click();
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(u'|').toStdString();
    EXPECT_EQ(abertas, QStringList{"TfmRelatorios/0052"});
}

// A definition or a parameter changed and not saved: ending the program (each screen asked, then
// the main window's close) and the editor's own "Fechar" buttons ask first, once. "Cancelar" keeps
// the window (and the program) with what was typed; "Não" lets it go without saving; "Sim" saves
// as "Gravar" does, and a refused save keeps it open. Nothing changed, or changed and saved, asks
// nothing. Before, the typed definition was dropped without a word.
TEST_F(GeraRel, EndingOrClosingWithEditsNotSavedAsksFirst)
{
    enum Mudanca { Nada, Nome, NomeGravado, Rotulo, SqlRecusado };
    enum Como { Encerra, XPrincipal, Fechar, FecharAcesso };
    const QString encerrar =
        QString::fromUtf8("O relatório 0060 foi alterado e não foi gravado.\r\rDeseja gravá-lo antes de "
                          "encerrar?\rSim: grava e "
                          "encerra. Não: encerra sem gravar. Cancelar: continua no gerador de telas.");
    const QString fechar = QString::fromUtf8(
        "O relatório 0060 foi alterado e não foi gravado.\r\rDeseja gravá-lo antes de fechar?\rSim: grava e "
        "fecha. Não: fecha sem gravar. Cancelar: continua no gerador de telas.");
    const struct {
        const char* nome;
        Mudanca mudanca;
        Como como;
        QMessageBox::StandardButton resposta;
        bool sai;
        QStringList mensagens;
        const char* nomeGravado;
        const char* rotuloGravado;
    } casos[] = {
        {"nothing changed", Nada, Encerra, QMessageBox::Cancel, true, {}, "Antigo", "A"},
        {"saved with Gravar", NomeGravado, Fechar, QMessageBox::Cancel, true, {}, "Novo", "A"},
        {"ending, Cancelar", Nome, Encerra, QMessageBox::Cancel, false, {encerrar}, "Antigo", "A"},
        {"ending, Nao", Nome, Encerra, QMessageBox::No, true, {encerrar}, "Antigo", "A"},
        {"ending, Sim", Nome, Encerra, QMessageBox::Yes, true, {encerrar}, "Novo", "A"},
        {"ending, Sim, parameter", Rotulo, Encerra, QMessageBox::Yes, true, {encerrar}, "Antigo", "Novo"},
        {"ending, Sim refused",
         SqlRecusado,
         Encerra,
         QMessageBox::Yes,
         false,
         {encerrar, TDMConfig::RecusaSQLRelatorio("DELETE FROM X", "principal")},
         "Antigo",
         "A"},
        {"main window X, Nao: asked once",
         Nome,
         XPrincipal,
         QMessageBox::No,
         true,
         {encerrar},
         "Antigo",
         "A"},
        {"main window X, Cancelar", Nome, XPrincipal, QMessageBox::Cancel, false, {encerrar}, "Antigo", "A"},
        {"Fechar, Cancelar", Nome, Fechar, QMessageBox::Cancel, false, {fechar}, "Antigo", "A"},
        {"Fechar, Nao", Rotulo, Fechar, QMessageBox::No, true, {fechar}, "Antigo", "A"},
        {"Fechar, Sim", Nome, Fechar, QMessageBox::Yes, true, {fechar}, "Novo", "A"},
        {"Fechar of the list, Sim", Rotulo, FecharAcesso, QMessageBox::Yes, true, {fechar}, "Antigo", "Novo"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        gravaExemplo("0060");
        auto* principal = new ui::TForm;
        principal->setName(QStringLiteral("fmMenu"));
        auto* area = new QMdiArea(principal);
        (new QVBoxLayout(principal))->addWidget(area);
        principal->setClientArea(area);
        principal->resize(1100, 760);
        ui::TForm::SetMainForm(principal);
        principal->show();
        QPointer<TFmGeraRel> ed = new TFmGeraRel;
        ASSERT_TRUE(ed->AttachToClientArea());
        ed->Show();
        QApplication::setActiveWindow(principal);
        settle();
        ed->EdtCodigo->setFocus(Qt::OtherFocusReason);
        QTest::keyClicks(ed->EdtCodigo, "0060");
        QTest::keyClick(ed->EdtCodigo, Qt::Key_Tab);
        ASSERT_EQ(ed->EdtNome->text(), "Antigo");
        switch (c.mudanca) {
        case Nada: break;
        case Nome:
        case NomeGravado:
            ed->EdtNome->setFocus(Qt::OtherFocusReason);
            ed->EdtNome->selectAll();
            QTest::keyClicks(ed->EdtNome, "Novo");
            if (c.mudanca == NomeGravado) QTest::mouseClick(ed->BitBtn2, Qt::LeftButton);
            break;
        case Rotulo:
            ed->PageControl2->setCurrentIndex(1);
            ASSERT_TRUE(ed->TbParam.locate(QStringLiteral("Campo"), Value("A")));
            ed->edtLabel->setFocus(Qt::OtherFocusReason);
            ed->edtLabel->selectAll();
            QTest::keyClicks(ed->edtLabel, "Novo");
            break;
        case SqlRecusado:
            ed->MMSelect->setFocus(Qt::OtherFocusReason);
            ed->MMSelect->selectAll();
            QTest::keyClicks(ed->MMSelect, "DELETE FROM X");
            break;
        }
        dialogs.clear();
        dialogs.buttons = {c.resposta};
        bool saiu = false;
        switch (c.como) {
        case Encerra: saiu = principal->ProgramaPodeEncerrar(); break;
        case XPrincipal:
            principal->close();
            settle();
            saiu = !principal->isVisible();
            break;
        case Fechar:
            QTest::mouseClick(ed->BitBtn3, Qt::LeftButton);
            settle();
            saiu = !ed;
            break;
        case FecharAcesso:
            ed->PageControl1->setCurrentWidget(ed->TabAcesso);
            QTest::mouseClick(ed->BitBtn7, Qt::LeftButton);
            settle();
            saiu = !ed;
            break;
        }
        EXPECT_EQ(saiu, c.sai);
        EXPECT_EQ(dialogs.messages(), c.mensagens);
        if (!dialogs.messageRequests().isEmpty())
            EXPECT_EQ(dialogs.messageRequests()[0].title, "Gerador de Telas");
        EXPECT_EQ(definicao("0060").value(0).section(u'|', 1, 1), c.nomeGravado);
        EXPECT_EQ(definicao("0060").value(1).section(u'|', 2, 2), c.rotuloGravado);
        if (!c.sai && ed && c.mudanca == Nome)
            EXPECT_EQ(ed->EdtNome->text(), "Novo") << "what was typed stays";
        if (ui::TForm::MainForm() == principal) ui::TForm::SetMainForm(nullptr);
        delete principal;
        settle();
    }
}
