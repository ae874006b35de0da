// Report previews opened through the data module's Chama_RelatorioWin: one preview per calling
// screen, its tab, a failing preparation, and the demo report on the demo set-up's configuration
// database (definition, clients and layout of tests/fixtures/config).
#include "support/shell/ShellTestUtil.h"

#include "app/AppServices.h"
#include "app/RelatorioWin.h"
#include "datamodule/UntDMConfig.h"
#include "platform/report/core/PrRender.h"
#include "platform/text/Win1252.h"
#include "platform/ui/Dialogs.h"
#include "reports/qrcode/ZXingDecode.h"
#include "reports/viewer/SReport.h"
#include "support/TestDataModule.h"

#include <QDir>
#include <QFile>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace shelltest;
using namespace vz;
using vz::ui::ScriptedDialogs;
using vz::ui::TForm;

namespace {

// The demo's configuration database, made once: base tables, the demo report, the program's
// upgrade over them.
const vztest::SharedDatabase& demoConfig()
{
    return vztest::sharedDatabase(
        QStringLiteral("relatorio-demo"), vztest::Server::FirebirdEmbedded,
        QStringLiteral("configuração de demonstração"), [](const vztest::ConnectionParams& p) {
            vztest::runScripts(p, {QStringLiteral("config/config_base_firebird.sql"),
                                   QStringLiteral("config/config_demo_reports.sql"),
                                   QStringLiteral("config/config_report_clients.sql")});
            const vztest::SharedDatabase& erp = vztest::erpFixture(vztest::Server::FirebirdEmbedded);
            if (!erp.error.isEmpty()) throw vz::Exception(erp.error);
            vztest::upgradeConfig(p, erp.params);
        });
}

// A stand-in for the report runner: a child window with the runner's caption.
TForm* runner(const QString& caption)
{
    auto* f = new TForm(nullptr, ui::TFormStyle::fsMDIChild);
    f->setName(QStringLiteral("FmRelatorios"));
    f->setCaption(caption);
    f->resize(900, 700);
    f->AttachToClientArea();
    if (app::JanelasSistema) app::JanelasSistema->AddWindowBar(f, QString());
    f->Show();
    return f;
}

QList<TFmSReport*> previews(QMdiArea* area)
{
    QList<TFmSReport*> out;
    for (QMdiSubWindow* sw : area->subWindowList())
        if (auto* p = qobject_cast<TFmSReport*>(sw->widget()))
            if (!p->Closing()) out << p;
    return out;
}

class RelatorioWin : public ::testing::Test {
protected:
    void SetUp() override
    {
        app::InstallApplicationServices();
        ASSERT_TRUE(dir.isValid());
        programDir = std::make_unique<ProgramDir>(dir.path());
        QDir().mkpath(dir.filePath(QStringLiteral("layout")));
        ASSERT_TRUE(QFile::copy(vztest::fixturePath(QStringLiteral("config/layout/CLIENTES_QR.prt")),
                                dir.filePath(QStringLiteral("layout/CLIENTES_QR.prt"))));
        const vztest::SharedDatabase& cfg = demoConfig();
        ASSERT_TRUE(cfg.error.isEmpty()) << cfg.error.toStdString();
        db = std::make_unique<TVZDatabase>();
        vztest::configure(*db, cfg.params);
        db->open();
        // The demo definition's SQL, as the runner would run it.
        qry.setName(QStringLiteral("QryRelatorio"));
        qry.setDatabase(db.get());
        qry.sql().add(
            vztest::scalar(*db, "SELECT CODIGOSQL FROM RELATORIO WHERE CODIGO = '0001'").toString());
        qry.Open();
        report = new report::TprReport();
        report->AddDataSet(&qry);
    }
    void TearDown() override
    {
        main.reset();
        settle();
        delete report;
        qry.close();
        if (db) db->close();
        SetReportWindows(nullptr);
    }

    QTemporaryDir dir;
    std::unique_ptr<ProgramDir> programDir;
    std::unique_ptr<BareMainForm> main = std::make_unique<BareMainForm>();
    std::unique_ptr<TVZDatabase> db;
    TVZQuery qry;
    report::TprReport* report = nullptr;
    ScriptedDialogs dialogs;
    TDMConfig dm;
};

} // namespace

TEST_F(RelatorioWin, DemoReportShowsTheClientsWithTheirCnpjAsQrCodes)
{
    TForm* fm = runner(QStringLiteral("0001  -  Clientes com CNPJ em QR Code"));
    dm.Chama_RelatorioWin(report, QStringLiteral("CLIENTES_QR"), fm);
    settle();
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(u'|').toStdString();
    const QList<TFmSReport*> pv = previews(main->area);
    ASSERT_EQ(pv.size(), 1);
    EXPECT_EQ(pv[0]->Caption(), QStringLiteral("Visualização 0001  -  Clientes com CNPJ em QR Code"));
    EXPECT_EQ(pv[0]->OwnerForm(), fm);
    EXPECT_EQ(tabTexts(main->bar),
              QStringList({QStringLiteral("0001  -  Clientes com CNPJ em QR Code"),
                           QStringLiteral("Visualização 0001  -  Clientes com CNPJ em QR Code")}));
    EXPECT_EQ(frontForm(main->area), pv[0]);

    // 12 clients of 26 mm: 9 on the first page (below the title), 3 and the total on the second.
    const report::TprPreparedPages& pages = report->PreparedPages();
    ASSERT_EQ(pv[0]->prPreviewPanel->PageCount(), 2);
    int qrCodes = 0;
    QStringList cnpjs;
    for (const report::TprPreparedPage& page : pages) {
        const QImage img = report::RenderPageImage(page, 300);
        const double s = 300 / 25.4;
        for (const report::TprPrimitive& p : page.primitives) {
            if (p.kind == report::TprPrimitive::Kind::Text &&
                p.font.Name == QLatin1String("DejaVu Sans Mono"))
                cnpjs << p.lines.join(QString());
            if (p.kind != report::TprPrimitive::Kind::Image) continue;
            ++qrCodes;
            const QRectF r = p.rect;
            const QImage cut = img.copy(QRect(int(r.left() * s) - 10, int(r.top() * s) - 10,
                                              int(r.width() * s) + 20, int(r.height() * s) + 20));
            const vz::test::DecodedSymbol d = vz::test::decodeSymbol(cut, ZXing::BarcodeFormat::QRCode, 1);
            ASSERT_TRUE(d.valid) << d.error;
            EXPECT_EQ(d.bytes, text::toWin1252(cnpjs.value(qrCodes - 1)));
        }
    }
    EXPECT_EQ(qrCodes, 12);
    EXPECT_TRUE(cnpjs.contains(QStringLiteral("123.456.789-09")));
    QStringList last;
    for (const report::TprPrimitive& p : pages.back().primitives) last << p.lines.join(u' ');
    EXPECT_TRUE(last.contains(QStringLiteral("Total de clientes: 12")));
    EXPECT_TRUE(last.contains(QStringLiteral("Página 2 de 2")));

    // The main window's report menu lists the demo definition.
    EXPECT_EQ(vztest::scalar(*db, "SELECT COUNT(*) FROM RELATORIO WHERE ATIVO = 'S'").toInt(), 1);
}

TEST_F(RelatorioWin, SecondRequestReplacesThePreviewAndClosingTheScreenClosesIt)
{
    TForm* fm = runner(QStringLiteral("0001  -  Clientes"));
    // No screen given: the active one (the runner) asks.
    dm.Chama_RelatorioWin(report, QStringLiteral("CLIENTES_QR"));
    settle();
    QPointer<TFmSReport> first = previews(main->area).value(0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->OwnerForm(), fm);
    fm->BringToFront();
    dm.Chama_RelatorioWin(report, QStringLiteral("CLIENTES_QR"), fm);
    EXPECT_TRUE(first.isNull()); // freed before the second one opened
    settle();
    ASSERT_EQ(previews(main->area).size(), 1);
    EXPECT_EQ(tabTexts(main->bar).size(), 2);

    QPointer<TFmSReport> preview = previews(main->area)[0];
    ASSERT_TRUE(fm->Close());
    settle();
    EXPECT_TRUE(preview.isNull());
    EXPECT_TRUE(tabTexts(main->bar).isEmpty());
}

// A layout name that is empty, missing or holds a path is said once, as a damaged template is, and
// leaves no preview behind: neither an empty window nor its tab.
TEST_F(RelatorioWin, AMissingOrInvalidLayoutLeavesNoEmptyPreview)
{
    TForm* fm = runner(QStringLiteral("0001  -  Clientes"));
    const struct {
        QString layout;
        QString mensagem;
    } casos[] = {
        {QString(), QStringLiteral("Relatório não foi criado. Layout ")},
        {QStringLiteral("NAO_EXISTE"), QStringLiteral("Relatório não foi criado. Layout NAO_EXISTE")},
        {QStringLiteral("../CLIENTES_QR"),
         QStringLiteral("Relatório não foi criado. Nome de layout inválido: ../CLIENTES_QR")},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.layout.toStdString());
        dialogs.clear();
        dm.Chama_RelatorioWin(report, c.layout, fm);
        settle();
        EXPECT_EQ(dialogs.messages(), QStringList{c.mensagem});
        EXPECT_TRUE(previews(main->area).isEmpty());
        EXPECT_TRUE(fm->OwnedForms().isEmpty());
        EXPECT_EQ(tabTexts(main->bar), QStringList{QStringLiteral("0001  -  Clientes")});
        EXPECT_EQ(frontForm(main->area), fm);
    }
}

// A report that cannot be prepared (a damaged template, an object of unknown kind, a data set the
// screen lacks) is said once, in the error box; no preview is left behind, neither window nor tab,
// and the screen that asked stays in front. An earlier preview of that screen is gone as well.
TEST_F(RelatorioWin, FailedPreparationIsSaidOnceAndLeavesNoPreview)
{
    TForm* fm = runner(QStringLiteral("0002  -  Quebrado"));
    const QString bom =
        QStringLiteral("VZReport 1\nBegin Band\n  Type = MasterData\n  Height = 10\n  DataSet = "
                       "\"QryRelatorio\"\n  Begin Memo\n    Name = \"M\"\n  End\nEnd\n");
    const struct {
        const char* caso;
        QString texto;
        QString mensagem;
    } casos[] = {
        {"objeto de tipo desconhecido",
         QString(bom).replace(QStringLiteral("Begin Memo"), QStringLiteral("Begin Memmo")),
         QStringLiteral("QUEBRADO.prt danificado na linha 6: objeto de tipo desconhecido \"Memmo\"")},
        {"número inválido",
         QString(bom).replace(QStringLiteral("Height = 10"), QStringLiteral("Height = doze")),
         QStringLiteral("QUEBRADO.prt danificado na linha 4: número inválido \"doze\"")},
        {"conjunto de dados que a tela não tem",
         QString(bom).replace(QStringLiteral("QryRelatorio"), QStringLiteral("QryOutra")),
         QStringLiteral("QryOutra")},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        dm.Chama_RelatorioWin(report, QStringLiteral("CLIENTES_QR"), fm);
        settle();
        ASSERT_EQ(previews(main->area).size(), 1);
        QFile f(dir.filePath(QStringLiteral("layout/QUEBRADO.prt")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.texto.toUtf8());
        f.close();
        dialogs.clear();
        dm.Chama_RelatorioWin(report, QStringLiteral("quebrado"), fm);
        settle();
        ASSERT_EQ(dialogs.messageRequests().size(), 1);
        EXPECT_EQ(dialogs.messageRequests()[0].icon, ui::DlgIcon::Error);
        EXPECT_TRUE(dialogs.messages()[0].startsWith(QStringLiteral("Relatório não foi criado.\n")))
            << dialogs.messages()[0].toStdString();
        EXPECT_TRUE(dialogs.messages()[0].contains(c.mensagem)) << dialogs.messages()[0].toStdString();
        EXPECT_TRUE(previews(main->area).isEmpty());
        EXPECT_TRUE(fm->OwnedForms().isEmpty());
        EXPECT_EQ(tabTexts(main->bar), QStringList{QStringLiteral("0002  -  Quebrado")});
        EXPECT_EQ(frontForm(main->area), fm);
    }
}
