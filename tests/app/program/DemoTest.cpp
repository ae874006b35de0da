// A fresh demo folder (scripts/demo-setup.sh) started as the program starts: "Manutenção dos
// Pedidos" lists the representatives' orders waiting for the ERP, and sending them all does the
// real work: orders and a new client written into the ERP, a financial block, an order the ERP
// already holds recognised, and the list empty afterwards.
#include "ProgramSupport.h"

#include "app/AppServices.h"
#include "app/DMConfigTelas.h"
#include "app/Screens.h"
#include "app/pedidos/untEnvioPedERP.h"
#include "app/untMenu.h"
#include "app/wizard/UntConfigInicial.h"
#include "app/wizard/UntLiberacao.h"
#include "app/wizard/UntPrincipal.h"
#include "components/dateedit/VZDateEdit.h"
#include "datamodule/UntDMConfig.h"
#include "dbaccess/VZQuery.h"
#include "platform/ui/Dialogs.h"
#include "support/shell/ShellTestUtil.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vz;
using vz::app::TfmEnvioPedERP;
using vz::app::TfmMenu;
using vz::ui::ScriptedDialogs;

namespace {

QStringList linhas(TVZDatabase& db, const QString& sql)
{
    TVZQuery q;
    q.setDatabase(&db);
    q.sql().add(sql);
    q.Open();
    QStringList out;
    for (q.first(); !q.eof(); q.next()) {
        QStringList campos;
        for (int i = 0; i < q.fieldCount(); ++i)
            campos << (q.field(i)->isNull() ? QStringLiteral("<null>") : q.field(i)->asString().trimmed());
        out << campos.join(u'|');
    }
    q.close();
    return out;
}

class DemoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        const QString erro = programtest::demoSetup(dir.path());
        ASSERT_TRUE(erro.isEmpty()) << erro.toStdString();
        programDir = std::make_unique<shelltest::ProgramDir>(dir.path());
        app::InstallApplicationServices();
        app::RegisterScreens();
        DMConfig = new TDMConfig;
    }
    void TearDown() override
    {
        menu.reset();
        shelltest::settle();
        delete DMConfig;
        DMConfig = nullptr;
        app::UnregisterScreens();
        SetDMUserInterface(nullptr);
        programDir.reset();
    }

    // Rows of the order list: representative, order, client code, client, state.
    QStringList listados(TfmEnvioPedERP* tela)
    {
        QStringList out;
        data::DataSet& ds = tela->CDSPedidos;
        for (ds.first(); !ds.eof(); ds.next()) {
            QStringList c;
            for (const char* f : {"CODREP", "PED_NUME", "CODCLI", "CLI_NOME", "DSBLOQUEIO"})
                c << ds.fieldByName(QString::fromLatin1(f))->asString();
            out << c.join(u'|');
        }
        return out;
    }

    QTemporaryDir dir;
    std::unique_ptr<shelltest::ProgramDir> programDir;
    ScriptedDialogs dialogs;
    std::unique_ptr<TfmMenu> menu;
};

TEST_F(DemoTest, FreshDemoListsTheRepresentativesOrdersAndSendsThem)
{
    menu = std::make_unique<TfmMenu>();
    ASSERT_TRUE(menu->bLogin()) << dialogs.messages().join(" | ").toStdString();
    menu->Show();
    shelltest::settle();
    menu->Image9Click();
    shelltest::settle();
    auto* tela = qobject_cast<TfmEnvioPedERP*>(shelltest::frontForm(menu->ClientArea()));
    ASSERT_NE(tela, nullptr) << dialogs.messages().join(" | ").toStdString();
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(" | ").toStdString();

    // Four representatives, ordered by name; the client the representative registered is "NOVO".
    EXPECT_EQ(listados(tela), QStringList({"00003|00006|00007|Armarinhos São Judas Tadeu Ltda|Liberado",
                                           "00001|00002|00002|Boutique Estação Verão Ltda|Liberado",
                                           "00001|00004|00001|Confecções Ação & Cia Ltda|Liberado",
                                           "00001|00005|00002|Boutique Estação Verão Ltda|Liberado",
                                           "00002|00001|NOVO|Bazar Aurora Ltda|Liberado",
                                           "00005|00012|00010|Lojas Pinheiro Moda Íntima Ltda|Liberado"}));
    EXPECT_EQ(tela->LbLote->text(), "Lote: 1");

    // Tick every order, as clicks on the check box column do, and send.
    TVZColumn* sel = tela->DBGPadrao->GetColumn(QStringLiteral("IdSelecionado"));
    for (tela->CDSPedidos.first(); !tela->CDSPedidos.eof(); tela->CDSPedidos.next())
        tela->DBGPadrao->CellClick(sel);
    tela->CDSPedidos.checkBrowseMode();
    EXPECT_GT(tela->TotalQtde(), 0);
    // Yes to the confirmation and to removing the order the ERP already holds.
    dialogs.clear();
    dialogs.buttons = {QMessageBox::Yes, QMessageBox::Yes};
    tela->btnSincronizarClick();
    EXPECT_EQ(
        dialogs.messages(),
        QStringList({"Confirma o Envio para o ERP dos Pedidos Selecionados?",
                     "Pedido: 00002 do Representante: 00001\rJá está importado! Deseja remove-lo da Grade?",
                     "Transferência de Pedidos Concluída!"}));
    EXPECT_TRUE(listados(tela).isEmpty()) << listados(tela).join("\n").toStdString();

    // The configuration database: five sent in batch 1 with their ERP numbers, one removed.
    TVZDatabase& cfg = DMConfig->VZDtConfig;
    const QStringList pedidos =
        linhas(cfg, "SELECT PED_CODREP, PED_NUME, PED_NRLOTEERP, "
                    "CASE WHEN PED_NRPEDERP = 'REMOVIDO' THEN 'REMOVIDO' ELSE 'ERP' END "
                    "FROM PEDIDO ORDER BY PED_CODREP, PED_NUME");
    EXPECT_EQ(pedidos, QStringList({"00001|00002|1|REMOVIDO", "00001|00004|1|ERP", "00001|00005|1|ERP",
                                    "00002|00001|1|ERP", "00003|00006|1|ERP", "00005|00012|1|ERP"}));

    // The ERP: one header per sent order, the new client registered under its CNPJ.
    TVZDatabase& erp = DMConfig->VZDtERP;
    const QStringList erpPedidos =
        linhas(erp, "SELECT P.CODREP, P.RIS, P.CODCLI, P.BLOQUEIO, P.FINANCEIRO, P.MOTIVO FROM PEDIDO_001 P "
                    "WHERE P.RIS IN "
                    "('R:00004', 'R:00005', 'R:00001', 'R:00006', 'R:00012') AND P.DTDIGITA >= '2026-12-10' "
                    "ORDER BY P.CODREP, P.RIS");
    ASSERT_EQ(erpPedidos.size(), 5) << erpPedidos.join("\n").toStdString();
    const QStringList novo =
        linhas(erp, "SELECT CODCLI, NOME, CODREP FROM ENTIDADE_001 WHERE CNPJ = '55.667.788/0001-90'");
    ASSERT_EQ(novo.size(), 1);
    EXPECT_TRUE(novo[0].endsWith("|Bazar Aurora Ltda|00002")) << novo[0].toStdString();
    const QString codNovo = novo[0].section(u'|', 0, 0);
    EXPECT_EQ(linhas(cfg, "SELECT CLI_CODCLIERP FROM CLIENTE WHERE CLI_CODI = '00020'"),
              QStringList({codNovo}));
    // Block code of the company ("VEN" 160 = 1) on every order; the financial rules block the order
    // of the client with an overdue receivable and the new client (no receivables yet), each with
    // the code of a reason. (Which reason comes first, and whether the rules on dates apply to the
    // other clients, depends on the day the test runs.)
    QStringList chaves;
    for (const QString& l : erpPedidos) chaves << l.section(u'|', 0, 3);
    EXPECT_EQ(chaves, QStringList({"00001|R:00004|00001|1", "00001|R:00005|00002|1",
                                   "00002|R:00001|" + codNovo + "|1", "00003|R:00006|00007|1",
                                   "00005|R:00012|00010|1"}));
    for (const QString& l : {erpPedidos[1], erpPedidos[2]}) {
        EXPECT_EQ(l.section(u'|', 4, 4), "0") << l.toStdString();
        EXPECT_FALSE(l.section(u'|', 5, 5).isEmpty()) << l.toStdString();
    }
    // Only the order already held by the ERP stays there once.
    EXPECT_EQ(linhas(erp, "SELECT COUNT(*) FROM PEDIDO_001 WHERE CODREP = '00001' AND RIS = 'R:00002'"),
              QStringList({"1"}));
}

// The demo's released configuration is what a real release writes: viewing it walks all nine
// steps, each showing the configuration's own rows, with nothing refused on the way.
TEST_F(DemoTest, TheReleasedConfigurationIsViewedThroughAllNineSteps)
{
    menu = std::make_unique<TfmMenu>();
    ASSERT_TRUE(menu->bLogin()) << dialogs.messages().join(" | ").toStdString();
    menu->Show();
    shelltest::settle();
    app::AbreTela(QStringLiteral("TFmPrincipal"));
    shelltest::settle();
    auto* wizard = qobject_cast<app::TFmPrincipal*>(shelltest::frontForm(menu->ClientArea()));
    ASSERT_NE(wizard, nullptr) << dialogs.messages().join(" | ").toStdString();
    auto* passo1 = qobject_cast<app::TFmConfigInicial*>(wizard->PassoAtual());
    ASSERT_NE(passo1, nullptr);
    ASSERT_EQ(DMConfig->VZQConfigs.fieldByName(QStringLiteral("CONF_CODIGO"))->asInteger(), 1);
    passo1->rgOpcoesConfig->button(coVisualiza)->click();
    for (int passo = 2; passo <= 9; ++passo) {
        SCOPED_TRACE(passo);
        dialogs.clear();
        wizard->btnAvancar->click();
        shelltest::settle();
        EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(" | ").toStdString();
        ASSERT_EQ(wizard->NrPasso, passo);
    }
    // Step 5 showed the saved prices and step 8 the released item grid.
    TVZDatabase& cfg = DMConfig->VZDtConfig;
    EXPECT_NE(linhas(cfg, "SELECT COUNT(*) FROM TABPRE_PRODUTO WHERE PREC_CONFIG = 1"), QStringList({"0"}));
    EXPECT_NE(linhas(cfg, "SELECT COUNT(*) FROM PA_ITEN WHERE PAIT_CONFIG = 1"), QStringList({"0"}));
    EXPECT_NE(linhas(cfg, "SELECT COUNT(*) FROM PRODUTO WHERE PROD_CONF = 1"), QStringList({"0"}));
    // The last step: only viewed, nothing to release.
    auto* passo9 = qobject_cast<app::TFmLiberacao*>(wizard->PassoAtual());
    ASSERT_NE(passo9, nullptr);
    EXPECT_EQ(wizard->btnAvancar->text(), "Concluir");
    EXPECT_FALSE(passo9->btnConfirmar->isVisibleTo(passo9));
    EXPECT_EQ(passo9->DBEDDTVALIDADE->text(), "31/03/2027");
    // Downloaded by the representatives after its release.
    EXPECT_EQ(
        linhas(cfg, "SELECT COUNT(*) FROM CONFIG_REPRES WHERE CONF_CODIGO = 1 AND DTSINCRONIZACAO IS NULL"),
        QStringList({"0"}));
    dialogs.clear();
    wizard->btnAvancar->click();
    EXPECT_EQ(dialogs.messages(), QStringList({"Configuração concluída. O Programa será fechado."}));
}

// In the smallest main window (950x498) the release step scrolls its settings and keeps its own
// button, "Confirmar", in sight above the wizard's "Concluir"; it releases from there.
TEST_F(DemoTest, AtTheSmallestWindowTheReleaseStepKeepsConfirmarInSight)
{
    menu = std::make_unique<TfmMenu>();
    ASSERT_TRUE(menu->bLogin()) << dialogs.messages().join(" | ").toStdString();
    menu->Show();
    menu->setWindowState(Qt::WindowNoState);
    menu->resize(950, 498);
    shelltest::settle();
    // Not yet downloaded by the representatives, so that it can be changed and released again.
    TVZDatabase& cfg = DMConfig->VZDtConfig;
    {
        TVZQuery q;
        q.setDatabase(&cfg);
        q.sql().add(
            QStringLiteral("UPDATE CONFIG_REPRES SET DTSINCRONIZACAO = NULL, HRSINCRONIZACAO = NULL"));
        q.ExecSQL();
        DMConfig->VZTransactionConfig.CommitRetaining();
    }
    app::AbreTela(QStringLiteral("TFmPrincipal"));
    shelltest::settle();
    auto* wizard = qobject_cast<app::TFmPrincipal*>(shelltest::frontForm(menu->ClientArea()));
    ASSERT_NE(wizard, nullptr);
    qobject_cast<app::TFmConfigInicial*>(wizard->PassoAtual())->rgOpcoesConfig->button(coAltera)->click();
    for (int passo = 2; passo <= 9; ++passo) {
        dialogs.clear();
        wizard->btnAvancar->click();
        shelltest::settle();
        ASSERT_EQ(wizard->NrPasso, passo) << dialogs.messages().join(" | ").toStdString();
    }
    auto* passo9 = qobject_cast<app::TFmLiberacao*>(wizard->PassoAtual());
    ASSERT_NE(passo9, nullptr);
    auto* rolagem = wizard->findChild<QScrollArea*>(QStringLiteral("sbPassos"));
    ASSERT_NE(rolagem, nullptr);
    const QRect vista = rolagem->viewport()->rect();
    for (QWidget* w : std::initializer_list<QWidget*>{passo9->btnConfirmar, passo9->PBProcesso}) {
        SCOPED_TRACE(w->objectName().toStdString());
        ASSERT_TRUE(w->isVisible());
        const QRect r(w->mapTo(rolagem->viewport(), QPoint(0, 0)), w->size());
        EXPECT_TRUE(vista.contains(r)) << r.y() << "+" << r.height() << " in " << vista.height();
    }
    EXPECT_TRUE(wizard->btnAvancar->isVisible());
    EXPECT_EQ(wizard->btnAvancar->text(), "Concluir");
    dialogs.clear();
    passo9->btnConfirmar->click();
    shelltest::settle();
    EXPECT_EQ(dialogs.messages(), QStringList({"Liberação da Configuração Efetuada!",
                                               "Configuração concluída. O Programa será fechado."}));
}

} // namespace
