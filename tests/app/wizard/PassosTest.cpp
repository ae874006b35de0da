// Edge cases of the price step with its band editor and of the sold-out step with its date
// prompt, on the demo ERP (Firebird embedded) and a fresh configuration database per test.
#include "WizardFixture.h"

#include "app/AppServices.h"
#include "app/wizard/UntCadFaixas.h"
#include "app/wizard/UntItEsgotados.h"
#include "app/wizard/UntTabPreco.h"
#include "components/dateedit/VZDateEdit.h"
#include "datamodule/DMServices.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <functional>
#include <optional>

using namespace wizardtest;
using vz::app::TFmCadFaixas;
using vz::app::TFmItensEsgotados;
using vz::app::TFmTabPreco;

namespace {

// Fixture for the wizard-step tests. It joins gtest with WizardBase, whose helpers (exec, linhas,
// dialogs, wizard, dm) every test below uses. The bases are opened per test in SetUp and closed in
// TearDown.
class PassosTest : public ::testing::Test, public WizardBase {
public:
    // Screens are registered once for the whole suite and unregistered after its last test, so
    // each test's SetUp can rely on them being present.
    static void SetUpTestSuite() { vz::app::RegisterScreens(); }
    static void TearDownTestSuite() { vz::app::UnregisterScreens(); }

    void SetUp() override
    {
        // The shared ERP fixture on embedded Firebird is checked by VZ_REQUIRE_DB before its
        // parameters are used.
        const vztest::SharedDatabase& erp = vztest::erpFixture(Server::FirebirdEmbedded);
        VZ_REQUIRE_DB(erp);
        // For PassosTest, script is empty. PassosComFalhaTest fills it in its constructor, and
        // gtest runs the constructor before SetUp, so its trigger script is already set when it
        // reaches this call.
        abreBases(erp.params, script);
        // Two representatives are registered, but configuracaoCom links only 00001 to the
        // configuration.
        representantes({"00001", "00005"});
    }
    void TearDown() override { fechaBases(); }

    // A saved configuration of representative 00001, collection 0001, condition 2 and the price
    // tables given, each with a saved price of product 1001 for band 1; the bands 1 (0 to 999999).
    int configuracaoCom(const QList<std::pair<const char*, double>>& tabelas)
    {
        // The code returned for the new configuration keys every insert below, so rows of
        // different tests' configurations never mix.
        const int c = configuracao("Passos");
        exec("INSERT INTO CONFIG_REPRES (CONF_CODIGO, CODREP) VALUES (:C, '00001')", {{"C", Value(c)}});
        exec("INSERT INTO COLECAO (COL_CONFIG, COL_COLECAO, COL_DESCRICAO) VALUES (:C, '0001', 'Verão 2025')",
             {{"C", Value(c)}});
        exec("INSERT INTO CONDICAO (COND_CONF, COND_CODCOND, COND_DESCRICAO, COND_TAXA) VALUES (:C, 2, 'X', "
             "0)",
             {{"C", Value(c)}});
        // Each (table, price) pair gives one TABPRECO row and one saved price of product 1001 for
        // band 1 covering 0 to 999999. The price and its unconverted copy are both set to the
        // given value.
        for (const auto& [t, preco] : tabelas) {
            exec("INSERT INTO TABPRECO (TABP_CONFIG, TABP_REGIAO, TABP_DESCRICAO) VALUES (:C, :T, 'x')",
                 {{"C", Value(c)}, {"T", Value(QString::fromLatin1(t))}});
            exec("INSERT INTO TABPRE_PRODUTO (PREC_CONFIG, PREC_PRODUTO, PREC_TABELA, PREC_FAIXA_TAM, "
                 "PREC_GRUPO_COR, PREC_FAIXA, PREC_QTDMINIMA, PREC_QTDMAXIMA, PREC_PRECO, PREC_PRECO_ORI) "
                 "VALUES "
                 "(:C, '1001', :T, 'UU', 'UU', 1, 0, 999999, :P, :P)",
                 {{"C", Value(c)}, {"T", Value(QString::fromLatin1(t))}, {"P", Value(preco)}});
        }
        // FAIXAS carries no configuration column, so this band 1 is shared. Tests that insert
        // further bands before calling this method add to it.
        exec("INSERT INTO FAIXAS (FAIX_NRFAIXA, FAIX_QTDMINIMA, FAIX_QTDMAXIMA) VALUES (1, 0, 999999)");
        return c;
    }
    // The wizard on step `n` of configuration `c` (change mode).
    template <class T>
    T* ate(int c, int n)
    {
        // Returns nullptr when the wizard does not open or has no first step. Callers then fail
        // with the recorded dialog messages.
        if (!abreWizard() || !passo1()) return nullptr;
        // The configuration must be the current record of VZQConfigs before the change-mode option
        // is chosen, or nullptr is returned.
        if (!dm->VZQConfigs.locate(QStringLiteral("CONF_CODIGO"), Value(c))) return nullptr;
        passo1()->rgOpcoesConfig->button(2)->click();
        // Clicks "Avançar" n-1 times, clearing dialogs before each click. The messages left when
        // this returns are therefore those of the last transition, which callers print on failure.
        for (int i = 1; i < n; ++i) {
            dialogs.clear();
            wizard->btnAvancar->click();
        }
        // If a step refused to advance, the current step is of another type and the qobject_cast
        // yields nullptr.
        return qobject_cast<T*>(wizard->PassoAtual());
    }
    // Price and unconverted price of product 1001 in table `t`, by band.
    static QStringList precos(TFmTabPreco* p, const char* t)
    {
        // Works on a separate cursor so that the filter and index set here do not move or filter
        // CDSValores itself.
        vz::data::MemTable v;
        v.cloneCursor(p->CDSValores, true);
        v.setFilter(QStringLiteral("CODIGO = '1001' AND TABELA = '%1'").arg(QLatin1String(t)));
        v.setFiltered(true);
        v.setIndexFieldNames(QStringLiteral("NRFAIXA"));
        QStringList out;
        // Each band becomes "Descricao=Preco", ordered by band number. For example, band 1 priced
        // 149.90 gives "de 0 até 999999=149.9", because QString::number drops the trailing zero.
        for (v.first(); !v.eof(); v.next())
            out << v.fieldByName("Descricao")->asString() + "=" +
                       QString::number(v.fieldByName("Preco")->asFloat());
        return out;
    }

    // Extra SQL passed to abreBases when the bases are opened in SetUp.
    QString script;
};

// Refuses band 3 while T_FALHA has a row.
const char* kRecusaFaixa = R"(
CREATE TABLE T_FALHA (ID INTEGER);
CREATE EXCEPTION E_TESTE_FAIXA 'Faixa recusada pelo teste';
SET TERM ^ ;
CREATE TRIGGER T_RECUSA_FAIXA FOR FAIXAS ACTIVE BEFORE INSERT POSITION 10 AS
BEGIN
  IF (NEW.FAIX_NRFAIXA = 3 AND EXISTS (SELECT 1 FROM T_FALHA)) THEN EXCEPTION E_TESTE_FAIXA;
END^
SET TERM ; ^
COMMIT;
)";

// Same fixture, but its database raises E_TESTE_FAIXA on the insert of band 3 whenever T_FALHA
// holds a row. A test can therefore make a single "Gravar" fail part-way through its inserts.
class PassosComFalhaTest : public PassosTest {
public:
    // Runs before SetUp, so abreBases receives the trigger script.
    PassosComFalhaTest() { script = QString::fromLatin1(kRecusaFaixa); }
};

} // namespace

// ---- price step -----------------------------------------------------------------------------------------------

// A band change rebuilds every loaded table from its own saved prices (not only the last table's).
TEST_F(PassosTest, ABandChangeKeepsTheSavedPricesOfEveryTable)
{
    // The two tables get different prices, so a rebuild that copied one table's prices into the
    // other would show up in the checks below.
    const int c = configuracaoCom({{"001", 11.11}, {"002", 22.22}});
    auto* p5 = ate<TFmTabPreco>(c, 5);
    ASSERT_NE(p5, nullptr) << dialogs.messages().join(" / ").toStdString();
    // Both tables must be loaded for the rebuild to have more than one table to restore.
    EXPECT_EQ(p5->TabelasCarregadas(), QSet<QString>({"001", "002"}));
    EXPECT_EQ(precos(p5, "001"), QStringList{"de 0 até 999999=11.11"});
    EXPECT_EQ(precos(p5, "002"), QStringList{"de 0 até 999999=22.22"});

    // The editor: band 1 up to 500, a new band from 501; "Gravar".
    bool editado = false;
    // The zero-delay timer fires inside the event loop that btnFaixa's click enters while the
    // editor is open. The lambda then edits the bands and closes the editor with btnConfirmar,
    // which lets the click return.
    QTimer::singleShot(0, [&] {
        // Looks first for the active modal widget, then for any visible top-level band editor.
        auto* e = qobject_cast<TFmCadFaixas*>(QApplication::activeModalWidget());
        if (!e) {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* f = qobject_cast<TFmCadFaixas*>(w); f && f->isVisible()) e = f;
        }
        // A failed ASSERT here leaves only the lambda. editado then stays false, and the
        // ASSERT_TRUE after the click reports the failure.
        ASSERT_NE(e, nullptr);
        // Band 1 is cut to 0..500 and a row 501..999999 is appended. The check on FAIXAS below
        // shows the appended row stored as band 2.
        e->CDSFaixas.first();
        e->CDSFaixas.edit();
        e->CDSFaixas.fieldByName("QTDMAXIMA")->setAsInteger(500);
        e->CDSFaixas.post();
        e->CDSFaixas.append();
        e->CDSFaixas.fieldByName("QTDMINIMA")->setAsInteger(501);
        e->CDSFaixas.fieldByName("QTDMAXIMA")->setAsInteger(999999);
        e->CDSFaixas.post();
        editado = true;
        e->btnConfirmar->click();
    });
    p5->btnFaixa->click();
    ASSERT_TRUE(editado);
    // FAIXAS rows come back as "nr|min|max" after "Gravar".
    EXPECT_EQ(linhas("SELECT FAIX_NRFAIXA, FAIX_QTDMINIMA, FAIX_QTDMAXIMA FROM FAIXAS ORDER BY 1"),
              QStringList({"1|0|500", "2|501|999999"}));
    // Band 1 keeps each table's saved price; band 2 has the ERP's (highest of the product's rows).
    EXPECT_EQ(precos(p5, "001"), QStringList({"de 0 até 500=11.11", "de 501 até 999999=43.89"}));
    EXPECT_EQ(precos(p5, "002"), QStringList({"de 0 até 500=22.22", "de 501 até 999999=46.08"}));
}

// A price typed before "Inclui/Altera Faixa" (still being edited) is kept by the rebuild that
// follows "Gravar", in the band that is still there.
TEST_F(PassosTest, ATypedPriceSurvivesABandChange)
{
    // 149.90 is stored and later shown as 149.9.
    const int c = configuracaoCom({{"001", 149.90}});
    auto* p5 = ate<TFmTabPreco>(c, 5);
    ASSERT_NE(p5, nullptr) << dialogs.messages().join(" / ").toStdString();
    EXPECT_EQ(precos(p5, "001"), QStringList{"de 0 até 999999=149.9"});
    // With product 1001 current, CDSValores must hold exactly its one band row before the price is
    // typed.
    ASSERT_TRUE(p5->CDSTABPRODUTOS.locate(QStringLiteral("Codigo"), Value(QStringLiteral("1001"))));
    ASSERT_EQ(p5->CDSValores.recordCount(), 1);
    p5->CDSValores.first();
    // The edit is left open and not posted. This is the "still being edited" price that the
    // rebuilds must keep.
    p5->CDSValores.edit();
    p5->CDSValores.fieldByName("Preco")->setAsFloat(155.50);

    // Runs faz on the open editor and then confirms it, following the same timer pattern as the
    // previous test. feito reports whether the editor was found at all.
    const auto editor = [&](const std::function<void(TFmCadFaixas*)>& faz) {
        bool feito = false;
        QTimer::singleShot(0, [&] {
            TFmCadFaixas* e = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* f = qobject_cast<TFmCadFaixas*>(w); f && f->isVisible()) e = f;
            ASSERT_NE(e, nullptr);
            faz(e);
            feito = true;
            e->btnConfirmar->click();
        });
        p5->btnFaixa->click();
        EXPECT_TRUE(feito);
    };
    // "Gravar" with the bands as they were, then with band 1 cut at 500 and a new band 2.
    editor([](TFmCadFaixas*) {});
    // With the bands unchanged, the rebuild keeps the unposted 155.5 instead of the saved 149.9.
    EXPECT_EQ(precos(p5, "001"), QStringList{"de 0 até 999999=155.5"});
    editor([](TFmCadFaixas* e) {
        e->CDSFaixas.first();
        e->CDSFaixas.edit();
        e->CDSFaixas.fieldByName("QTDMAXIMA")->setAsInteger(500);
        e->CDSFaixas.post();
        e->CDSFaixas.append();
        e->CDSFaixas.fieldByName("QTDMINIMA")->setAsInteger(501);
        e->CDSFaixas.fieldByName("QTDMAXIMA")->setAsInteger(999999);
        e->CDSFaixas.post();
    });
    // The surviving band 1 keeps the typed 155.5. The new band 2 gets the ERP price 43.89, as in
    // the previous test.
    EXPECT_EQ(precos(p5, "001"), QStringList({"de 0 até 500=155.5", "de 501 até 999999=43.89"}));
    // "Avançar" saves what the list shows.
    wizard->btnAvancar->click();
    // Reaching step 6 means step 5 accepted its data and wrote it.
    EXPECT_EQ(wizard->NrPasso, 6) << dialogs.messages().join(" / ").toStdString();
    // The saved rows must match what the list showed: band 1 at 155.5 and band 2 at 43.89.
    EXPECT_EQ(linhas("SELECT PREC_FAIXA, PREC_PRECO FROM TABPRE_PRODUTO WHERE PREC_CONFIG = :C AND "
                     "PREC_PRODUTO = '1001' AND PREC_TABELA = '001' ORDER BY 1",
                     {{"C", Value(c)}}),
              QStringList({"1|155.5", "2|43.89"}));
}

// The price step's grids show each text whole: a price of four digits with its "R$" (of a
// product other than the one shown first), a band ending at 99999999, the products' descriptions.
TEST_F(PassosTest, ThePriceStepsColumnsShowTheirTextsWhole)
{
    const int c = configuracaoCom({{"001", 11.11}});
    // A second product, 1003, gets a four-digit price so the widest currency text appears on a row
    // other than the first one shown.
    exec(
        "INSERT INTO TABPRE_PRODUTO (PREC_CONFIG, PREC_PRODUTO, PREC_TABELA, PREC_FAIXA_TAM, PREC_GRUPO_COR, "
        "PREC_FAIXA, PREC_QTDMINIMA, PREC_QTDMAXIMA, PREC_PRECO, PREC_PRECO_ORI) VALUES (:C, '1003', '001', "
        "'UU', 'UU', 1, 0, 99999999, 1234.56, 1234.56)",
        {{"C", Value(c)}});
    // Widens band 1 so the band description reaches its longest text, "de 0 até 99999999".
    exec("UPDATE FAIXAS SET FAIX_QTDMAXIMA = 99999999 WHERE FAIX_NRFAIXA = 1");
    auto* p5 = ate<TFmTabPreco>(c, 5);
    ASSERT_NE(p5, nullptr) << dialogs.messages().join(" / ").toStdString();
    // Lets pending events run so the grids have laid out their column widths before these are
    // measured.
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    QStringList vistos;
    // Checks both price-step grids, the band/value grid and the tables grid.
    for (vz::TVZDBGrid* g : {p5->DBGVlrQtd, p5->DBGTabPrecos}) {
        SCOPED_TRACE(g->objectName().toStdString());
        const QFontMetrics fm(g->font());
        vz::data::MemTable todas;
        // The cloned cursor walks every record of the grid's dataset, including rows scrolled out
        // of view, without moving the grid's current row.
        todas.cloneCursor(*g->DataSet(), true);
        ASSERT_GT(todas.recordCount(), 0);
        for (int i = 0; i < g->ColumnCount(); ++i) {
            const vz::data::Field* f = todas.fieldByName(g->Column(i)->FieldName());
            // The cell draws its text 2 pixels in from each edge.
            const int largura = g->columnWidth(i) - 4;
            for (todas.first(); !todas.eof(); todas.next()) {
                const QString texto = f->displayText();
                vistos << texto;
                EXPECT_LE(fm.horizontalAdvance(texto), largura)
                    << g->Column(i)->TitleCaption().toStdString() << ": \"" << texto.toStdString() << "\" in "
                    << g->columnWidth(i);
            }
        }
    }
    // The display text uses the "R$" prefix, a dot for thousands and a comma for decimals.
    EXPECT_TRUE(vistos.contains("R$ 1.234,56")) << vistos.join(" | ").toStdString();
    EXPECT_TRUE(vistos.contains(QString::fromUtf8("de 0 até 99999999"))) << vistos.join(" | ").toStdString();
}

// The band editor keeps its size and shows its three columns whole, without a horizontal scroll
// bar, with one band and with more bands than fit (the vertical scroll bar then shows).
TEST_F(PassosTest, TheBandEditorShowsItsThreeColumnsWhole)
{
    // Adds bands 2 to 12. For n=2 this gives 2000..2999 and for n=12 it gives 12000..12999.
    // Together with band 1 from configuracaoCom, that is twelve rows, more than the grid shows at
    // once.
    for (int n = 2; n <= 12; ++n)
        exec("INSERT INTO FAIXAS (FAIX_NRFAIXA, FAIX_QTDMINIMA, FAIX_QTDMAXIMA) VALUES (:N, :MI, :MA)",
             {{"N", Value(n)}, {"MI", Value(n * 1000)}, {"MA", Value(n * 1000 + 999)}});
    const int c = configuracaoCom({{"001", 11.11}});
    auto* p5 = ate<TFmTabPreco>(c, 5);
    ASSERT_NE(p5, nullptr) << dialogs.messages().join(" / ").toStdString();
    bool visto = false;
    // Fires inside the editor's event loop. It measures the editor, then closes it with btnFechar
    // so the click at the end returns.
    QTimer::singleShot(0, [&] {
        TFmCadFaixas* e = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<TFmCadFaixas*>(w); f && f->isVisible()) e = f;
        ASSERT_NE(e, nullptr);
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
        // The editor's size must stay fixed at 280 by 302 even with twelve bands and a vertical
        // scroll bar.
        EXPECT_EQ(e->size(), QSize(280, 302));
        vz::TVZDBGrid* g = e->VZDBGrid;
        EXPECT_EQ(g->ColumnCount(), 3);
        int direita = 0;
        // Takes the rightmost pixel reached by any model column. It must lie within the viewport's
        // width for nothing to be cut off on the right.
        for (int i = 0; i < g->model()->columnCount(); ++i)
            direita = std::max(direita, g->columnViewportPosition(i) + g->columnWidth(i));
        EXPECT_LE(direita, g->viewport()->width());
        // A maximum of 0 means there is nothing to scroll horizontally, whether or not the bar is
        // hidden.
        EXPECT_EQ(g->horizontalScrollBar()->maximum(), 0);
        EXPECT_FALSE(g->horizontalScrollBar()->isVisible())
            << g->horizontalScrollBarPolicy() << " " << g->horizontalScrollBar()->maximum() << " "
            << g->viewport()->width() << " " << direita << " " << g->width();
        // Each title is readable in its column.
        const QFontMetrics fm(g->horizontalHeader()->font());
        // The check is strict, so each title is narrower than its column's width.
        for (int i = 0; i < g->ColumnCount(); ++i)
            EXPECT_LT(fm.horizontalAdvance(g->Column(i)->TitleCaption()), g->Column(i)->Width())
                << g->Column(i)->TitleCaption().toStdString();
        // VZ_WIZARD_SHOTS names a folder for a picture (run under xvfb-run with QT_QPA_PLATFORM=xcb).
        if (const QString pasta = qEnvironmentVariable("VZ_WIZARD_SHOTS"); !pasta.isEmpty())
            e->grab().save(pasta + QStringLiteral("/cadastro-de-faixas.png"));
        visto = true;
        // "Fechar" closes without writing, so the bands inserted above stay as they were.
        e->btnFechar->click();
    });
    p5->btnFaixa->click();
    EXPECT_TRUE(visto);
}

// The table search compares the text as typed: quotes and wildcards are looked for literally.
TEST_F(PassosTest, TheTableSearchTextIsSearchedLiterally)
{
    const int c = configuracaoCom({{"001", 11.11}});
    auto* p5 = ate<TFmTabPreco>(c, 5);
    ASSERT_NE(p5, nullptr) << dialogs.messages().join(" / ").toStdString();
    // Each case sets the search text and compares the regions left in CDSTABELAS, in order. "%",
    // "_", a quote and SQL-like text match nothing, so none is taken as a wildcard or as query
    // text.
    const struct {
        const char* texto;
        QStringList tabelas;
    } casos[] = {
        // The list keeps 30 characters of a description: 003's "Tabela" is past them.
        {"", {"001", "002", "003"}}, {"01", {"001"}},     {"sud", {"002"}}, {"%", {}}, {"'", {}}, {"_", {}},
        {"' OR 1=1 --", {}},         {"TABELA", {"001"}},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.texto);
        // The filter is applied as the text is set, because the list is read right afterwards
        // without processing events.
        p5->edtTabPrecoPesquisa->setText(QString::fromUtf8(k.texto));
        QStringList vistas;
        for (p5->CDSTABELAS.first(); !p5->CDSTABELAS.eof(); p5->CDSTABELAS.next())
            vistas << p5->CDSTABELAS.fieldByName("Regiao")->asString();
        EXPECT_EQ(vistas, k.tabelas);
    }
    // "Avançar" clears it before the check; the ticked table is saved.
    p5->edtTabPrecoPesquisa->setText("%");
    wizard->btnAvancar->click();
    EXPECT_TRUE(p5->edtTabPrecoPesquisa->text().isEmpty());
    EXPECT_EQ(wizard->NrPasso, 6) << dialogs.messages().join(" / ").toStdString();
    EXPECT_EQ(linhas("SELECT TABP_REGIAO FROM TABPRECO WHERE TABP_CONFIG = :C", {{"C", Value(c)}}),
              QStringList{"001"});
}

// ---- band editor -----------------------------------------------------------------------------------------------

TEST_F(PassosComFalhaTest, BandEditorEdgeCases)
{
    // No configuracaoCom here, so FAIXAS holds only these two bands. The gap at number 2 shows
    // whether a new row takes the highest number plus one.
    exec("INSERT INTO FAIXAS (FAIX_NRFAIXA, FAIX_QTDMINIMA, FAIX_QTDMAXIMA) VALUES (1, 0, 500)");
    exec("INSERT INTO FAIXAS (FAIX_NRFAIXA, FAIX_QTDMINIMA, FAIX_QTDMAXIMA) VALUES (3, 501, 999999)");
    // Reads FAIXAS as "nr|min|max" in band order.
    const auto faixas = [&] {
        return linhas("SELECT FAIX_NRFAIXA, FAIX_QTDMINIMA, FAIX_QTDMAXIMA FROM FAIXAS ORDER BY 1");
    };
    // The cases run in order on the same database, and each one starts from what the previous
    // left. The fourth case deletes band 1, so the fifth finds band 3 alone.
    const struct {
        const char* nome;
        std::function<void(TFmCadFaixas&)> acao;
        QList<QMessageBox::StandardButton> respostas;
        QStringList esperadas; // FAIXAS afterwards
        QStringList mensagens;
        int linhasNaTela;
    } casos[] = {
        {"a new row after bands 1 and 3 is number 4; Gravar drops a row of zeros",
         [](TFmCadFaixas& e) {
             e.CDSFaixas.append();
             // The appended row is numbered one past the highest band, 3, giving 4.
             EXPECT_EQ(e.CDSFaixas.fieldByName("NRFAIXA")->asInteger(), 4);
             e.CDSFaixas.post();
             // The appended row was posted with its quantities left as they came. "Gravar" accepts
             // the edit while leaving that row out of FAIXAS, and the row stays on screen, which
             // makes the three rows counted.
             e.btnConfirmar->click();
             EXPECT_EQ(e.ModalResultConfirmar, int(QDialog::Accepted));
         },
         {},
         {"1|0|500", "3|501|999999"},
         {},
         3},
        {"the delete and the inserts of Gravar are one unit: a refused band keeps the old ones",
         [&](TFmCadFaixas& e) {
             exec("INSERT INTO T_FALHA (ID) VALUES (1)");
             e.CDSFaixas.last();
             e.CDSFaixas.edit();
             e.CDSFaixas.fieldByName("QTDMAXIMA")->setAsInteger(99999999);
             e.CDSFaixas.post();
             e.btnConfirmar->click();
             // 0 means the editor did not accept. The unchanged FAIXAS shows the delete was undone
             // together with the failed insert.
             EXPECT_EQ(e.ModalResultConfirmar, 0);
             exec("DELETE FROM T_FALHA");
         },
         {},
         {"1|0|500", "3|501|999999"},
         {},
         2},
        {"Excluir asks; No keeps everything",
         [](TFmCadFaixas& e) { e.btnExcluir->click(); },
         {QMessageBox::No},
         {"1|0|500", "3|501|999999"},
         {"Confirma a Exclusão?"},
         2},
        {"Excluir with two rows leaves one, at once",
         [](TFmCadFaixas& e) {
             e.CDSFaixas.first();
             e.btnExcluir->click();
         },
         {QMessageBox::Yes},
         {"3|501|999999"},
         {"Confirma a Exclusão?"},
         1},
        {"Excluir with one row left is refused",
         [](TFmCadFaixas& e) { e.btnExcluir->click(); },
         {QMessageBox::Yes},
         {"3|501|999999"},
         {"Confirma a Exclusão?", "Eliminação Cancelada. Pelo menos deve ter uma  faixa cadastrada"},
         1},
    };
    // Each case re-selects VZQFaixas so the new editor loads the rows currently stored. The editor
    // is never shown; the actions click its buttons directly.
    for (const auto& k : casos) {
        SCOPED_TRACE(k.nome);
        dm->SelectVZQFaixas();
        TFmCadFaixas editor;
        dialogs.clear();
        // The answers are given to the confirmation boxes in the order they are asked.
        dialogs.buttons = k.respostas;
        k.acao(editor);
        EXPECT_EQ(faixas(), k.esperadas);
        QStringList mensagens = dialogs.messages();
        // A refused Gravar shows the database's error.
        if (QString::fromLatin1(k.nome).contains("refused band")) {
            EXPECT_TRUE(mensagens.join(" ").contains("Faixa recusada pelo teste"))
                << mensagens.join(" / ").toStdString();
        } else {
            EXPECT_EQ(mensagens, k.mensagens);
        }
        // Rows left in the editor's own dataset after the action, which can differ from FAIXAS.
        EXPECT_EQ(editor.CDSFaixas.recordCount(), k.linhasNaTela);
    }
}

// "Gravar" (and "Excluir", which writes the bands left at once) refuses bands that would lose or
// double a quantity, naming the band, with the band's cell in focus; the bands stay as they were.
TEST_F(PassosTest, TheBandEditorRefusesBandsThatLoseOrDoubleAQuantity)
{
    // Every case must leave these two bands stored exactly as they are.
    exec("INSERT INTO FAIXAS (FAIX_NRFAIXA, FAIX_QTDMINIMA, FAIX_QTDMAXIMA) VALUES (1, 0, 500)");
    exec("INSERT INTO FAIXAS (FAIX_NRFAIXA, FAIX_QTDMINIMA, FAIX_QTDMAXIMA) VALUES (2, 501, 999999)");
    const QStringList guardadas{"1|0|500", "2|501|999999"};
    const auto faixas = [&] {
        return linhas("SELECT FAIX_NRFAIXA, FAIX_QTDMINIMA, FAIX_QTDMAXIMA FROM FAIXAS ORDER BY 1");
    };
    // Band `nr` of the editor set to min..max (nullopt: left as it is).
    const auto muda = [](TFmCadFaixas& e, int nr, std::optional<int> min, std::optional<int> max) {
        ASSERT_TRUE(e.CDSFaixas.locate("NRFAIXA", Value(nr)));
        e.CDSFaixas.edit();
        if (min) e.CDSFaixas.fieldByName("QTDMINIMA")->setAsInteger(*min);
        if (max) e.CDSFaixas.fieldByName("QTDMAXIMA")->setAsInteger(*max);
        e.CDSFaixas.post();
    };
    // In these cases, faixa -1 means there is no band to check, as when the grid was emptied.
    const struct {
        const char* nome;
        std::function<void(TFmCadFaixas&)> acao;
        const char* mensagem;
        int faixa;         // the band left current
        const char* campo; // and the column
    } casos[] = {
        {"a single band's maximum 0",
         [&](TFmCadFaixas& e) {
             // Removes band 2 so band 1 is the only band when its maximum becomes 0.
             ASSERT_TRUE(e.CDSFaixas.locate("NRFAIXA", Value(2)));
             e.CDSFaixas.deleteRecord();
             muda(e, 1, std::nullopt, 0);
             e.btnConfirmar->click();
         },
         "Faixa 1: a quantidade máxima (0) deve ser maior que zero.", 1, "QTDMAXIMA"},
        {"a maximum of -5",
         [&](TFmCadFaixas& e) {
             muda(e, 2, std::nullopt, -5);
             e.btnConfirmar->click();
         },
         "Faixa 2: a quantidade máxima (-5) deve ser maior que zero.", 2, "QTDMAXIMA"},
        {"a band 0..0 before band 2",
         [&](TFmCadFaixas& e) {
             // A 0..0 band is reported through its maximum, not through its minimum.
             muda(e, 1, 0, 0);
             e.btnConfirmar->click();
         },
         "Faixa 1: a quantidade máxima (0) deve ser maior que zero.", 1, "QTDMAXIMA"},
        {"an inverted band",
         [&](TFmCadFaixas& e) {
             // An inverted band is reported on the minimum column, naming both quantities.
             muda(e, 1, 600, 500);
             e.btnConfirmar->click();
         },
         "Faixa 1: a quantidade mínima (600) é maior que a máxima (500).", 1, "QTDMINIMA"},
        {"a negative minimum",
         [&](TFmCadFaixas& e) {
             muda(e, 1, -1, std::nullopt);
             e.btnConfirmar->click();
         },
         "Faixa 1: a quantidade mínima (-1) não pode ser negativa.", 1, "QTDMINIMA"},
        {"overlapping bands",
         [&](TFmCadFaixas& e) {
             // Band 2 starting at 400 overlaps band 1 (0..500) in 400..500. The cursor is moved to
             // band 1 so the check shows that the editor itself moves to band 2's minimum.
             muda(e, 2, 400, std::nullopt);
             e.CDSFaixas.first();
             e.btnConfirmar->click();
         },
         "As faixas 1 (de 0 até 500) e 2 (de 400 até 999999) se sobrepõem: de 400 até 500 a quantidade "
         "estaria nas duas.",
         2, "QTDMINIMA"},
        {"every band deleted in the grid",
         [&](TFmCadFaixas& e) {
             while (!e.CDSFaixas.isEmpty()) e.CDSFaixas.deleteRecord();
             e.btnConfirmar->click();
         },
         "Informe pelo menos uma faixa.", -1, nullptr},
        {"Excluir, leaving an inverted band",
         [&](TFmCadFaixas& e) {
             // Band 2 becomes inverted. "Excluir" on band 1 then confirms (Yes below), and the
             // bands left are refused before anything is written.
             muda(e, 2, 501, 100);
             ASSERT_TRUE(e.CDSFaixas.locate("NRFAIXA", Value(1)));
             e.btnExcluir->click();
         },
         "Faixa 2: a quantidade mínima (501) é maior que a máxima (100).", 2, "QTDMINIMA"},
    };
    // Each editor is shown and activated so focus can be checked. Focus goes to btnFechar first,
    // so focus on VZDBGrid afterwards comes from the refusal.
    for (const auto& k : casos) {
        SCOPED_TRACE(k.nome);
        dm->SelectVZQFaixas();
        TFmCadFaixas editor;
        editor.show();
        QApplication::setActiveWindow(&editor);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));
        editor.btnFechar->setFocus();
        dialogs.clear();
        // Yes answers the "Excluir" confirmation. That confirmation is dropped from the messages
        // so that only the refusal is compared.
        dialogs.buttons = {QMessageBox::Yes};
        k.acao(editor);
        QStringList mensagens = dialogs.messages();
        mensagens.removeAll(QStringLiteral("Confirma a Exclusão?"));
        EXPECT_EQ(mensagens, QStringList{QString::fromUtf8(k.mensagem)});
        // QList::value returns an empty request when nothing was recorded, so the check fails on
        // an empty title instead of reading out of range.
        EXPECT_EQ(dialogs.messageRequests().value(dialogs.messageRequests().size() - 1).title,
                  "Cadastro de Faixas");
        EXPECT_EQ(faixas(), guardadas);
        EXPECT_EQ(editor.ModalResultConfirmar, 0);
        EXPECT_TRUE(editor.isVisible()) << "the editor stays open with what was typed";
        // After the refusal, focus must be on the grid, with the offending band current and its
        // column selected.
        EXPECT_EQ(QApplication::focusWidget(), editor.VZDBGrid);
        if (k.faixa > 0) {
            EXPECT_EQ(editor.CDSFaixas.fieldByName("NRFAIXA")->asInteger(), k.faixa);
            ASSERT_NE(editor.VZDBGrid->SelectedColumn(), nullptr);
            EXPECT_EQ(editor.VZDBGrid->SelectedColumn()->FieldName(), QLatin1String(k.campo));
        }
    }
    // Bands that meet end to end are stored.
    dm->SelectVZQFaixas();
    TFmCadFaixas editor;
    dialogs.clear();
    muda(editor, 1, 0, 100);
    muda(editor, 2, 101, 999999);
    editor.btnConfirmar->click();
    EXPECT_EQ(dialogs.messages(), QStringList());
    EXPECT_EQ(faixas(), QStringList({"1|0|100", "2|101|999999"}));
    EXPECT_EQ(editor.ModalResultConfirmar, int(QDialog::Accepted));
}

// ---- sold-out step ----------------------------------------------------------------------------------------------

TEST_F(PassosTest, SoldOutMarksAreWrittenAtOnceOnTheRowsKey)
{
    const int c = configuracaoCom({{"001", 11.11}});
    // The sold-out step is reached after seven clicks of "Avançar".
    auto* p8 = ate<TFmItensEsgotados>(c, 8);
    ASSERT_NE(p8, nullptr) << dialogs.messages().join(" / ").toStdString();
    vz::data::DataSet& ds = p8->CDSPRODUTOS;
    // More than two rows are needed for the checks on a product with several rows.
    ASSERT_GT(ds.recordCount(), 2);
    const auto esgotados = [&] {
        return linhas(
            "SELECT CIE_CODI, CIE_COR, CIE_TAM FROM CONFIG_ITENS_ESGOTADOS WHERE CIE_CONFIG = :C ORDER BY "
            "1, 2, 3",
            {{"C", Value(c)}});
    };
    // Builds the row key in the same "code|colour|size" form that esgotados returns.
    const auto chave = [&] {
        return ds.fieldByName("Codigo")->asString() + "|" + ds.fieldByName("CorCod")->asString() + "|" +
               ds.fieldByName("Tam")->asString();
    };
    // Showing the step writes nothing.
    EXPECT_TRUE(esgotados().isEmpty());
    ds.first();
    const QString k1 = chave();
    // Ticked: written before the post; unticked: deleted.
    ds.edit();
    ds.fieldByName("IdRetira")->setAsString("S");
    EXPECT_EQ(esgotados(), QStringList{k1});
    ds.post();
    ds.edit();
    ds.fieldByName("IdRetira")->setAsString("N");
    ds.post();
    EXPECT_TRUE(esgotados().isEmpty());
    // The key is not an editable cell: colour and size cannot be changed in the list.
    ds.edit();
    // Each write to a key field throws, so the key of a written mark cannot drift from the row.
    EXPECT_ANY_THROW(ds.fieldByName("CorCod")->setAsString("999"));
    EXPECT_ANY_THROW(ds.fieldByName("Tam")->setAsString("XG"));
    // Cancelling drops the failed edit so the next edit starts clean.
    ds.cancel();
    // Blocked: written when the row is posted.
    ds.edit();
    ds.fieldByName("Bloq_Est")->setAsString("S");
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM CONFIG_ITENS_BLOQ_EST WHERE CIB_CONFIG = :C", {{"C", Value(c)}}),
              QStringList{"0"});
    ds.post();
    EXPECT_EQ(linhas("SELECT CIB_CODI, CIB_COR, CIB_TAM FROM CONFIG_ITENS_BLOQ_EST WHERE CIB_CONFIG = :C",
                     {{"C", Value(c)}}),
              QStringList{k1});

    // "Esgotar Item" with a search that hides some rows of the product marks only the rows shown.
    ds.first();
    // The product of the first row. All of its rows are counted before the search is set.
    const QString produto = ds.fieldByName("Codigo")->asString();
    int doProduto = 0;
    for (ds.first(); !ds.eof(); ds.next())
        if (ds.fieldByName("Codigo")->asString() == produto) ++doProduto;
    ASSERT_GT(doProduto, 1);
    // The search text is the product code. "Esgotar Item" is triggered with the first visible row
    // current.
    p8->EdtPesquisa->setText(produto);
    ds.first();
    p8->EsgotarItem->trigger();
    // Writes one mark per row of the product, each key starting with the product code. Earlier
    // marks were deleted, so the count starts at zero.
    EXPECT_EQ(esgotados().size(), doProduto);
    for (const QString& e : esgotados()) EXPECT_TRUE(e.startsWith(produto + "|"));

    // Zero or negative balances are red (a product configuration).
    for (int r = 0; r < p8->VZDBGrid->model()->rowCount(); ++r) {
        // Draws each row's cell with no column. The row is red exactly when its Saldo is at most
        // 0, so 0 is red and 0.5 is not.
        vz::TDrawCellInfo cell;
        cell.Row = r;
        p8->VZDBGrid->OnDrawColumnCell(p8->VZDBGrid, nullptr, cell);
        const bool vermelho = cell.Font == QColor(Qt::red);
        EXPECT_EQ(vermelho, p8->VZDBGrid->RowValue(r, "Saldo").toDouble() <= 0) << r;
    }
}

// The date prompt: cancel changes nothing, a date is written for the product, a mistyped date is
// refused with a message and changes nothing, an empty one clears the date.
TEST_F(PassosTest, DeliveryDatePrompt)
{
    const int c = configuracaoCom({{"001", 11.11}});
    auto* p8 = ate<TFmItensEsgotados>(c, 8);
    ASSERT_NE(p8, nullptr) << dialogs.messages().join(" / ").toStdString();
    vz::data::DataSet& ds = p8->CDSPRODUTOS;
    ds.first();
    const QString produto = ds.fieldByName("Codigo")->asString();
    const auto guardadas = [&] {
        return linhas("SELECT ENPR_CODIGO, ENPR_DATA FROM ENTREGA_PROD WHERE ENPR_CONFIG = :C ORDER BY 1",
                      {{"C", Value(c)}});
    };
    // Lists the distinct delivery dates of the product's rows as dd/MM/yyyy, with "-" for none. A
    // product whose rows all agree gives a single entry.
    const auto naTela = [&] {
        QStringList out;
        vz::data::MemTable t;
        t.cloneCursor(ds, true);
        for (t.first(); !t.eof(); t.next())
            if (t.fieldByName("Codigo")->asString() == produto)
                out << (t.fieldByName("DtEntrega")->isNull()
                            ? QString("-")
                            : t.fieldByName("DtEntrega")->asDateTime().toString("dd/MM/yyyy"));
        out.removeDuplicates();
        return out;
    };
    // These cases also run in order on shared state. After "a date", 15/03/2026 stays through the
    // refusals and the second cancel, until the empty mask clears it and deletes the stored row.
    const struct {
        const char* nome;
        std::optional<QString> resposta;
        QStringList tela;
        int linhasGuardadas;
        int mensagens;
    } casos[] = {
        {"cancelled", std::nullopt, {"-"}, 0, 0},
        {"a date", QStringLiteral("15/03/2026"), {"15/03/2026"}, 1, 0},
        {"a mistyped date is refused", QStringLiteral("31/02/2026"), {"15/03/2026"}, 1, 1},
        {"letters are refused", QStringLiteral("amanhã"), {"15/03/2026"}, 1, 1},
        {"cancelled again", std::nullopt, {"15/03/2026"}, 1, 0},
        {"empty clears it", QStringLiteral("  /  /    "), {"-"}, 0, 0},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.nome);
        dialogs.clear();
        // The prompt is answered with the given text; nullopt answers it by cancelling.
        dialogs.prompts = {k.resposta};
        ASSERT_TRUE(ds.locate("Codigo", Value(produto)));
        p8->AlterarDatadeEntrega1->trigger();
        EXPECT_EQ(naTela(), k.tela);
        EXPECT_EQ(guardadas().size(), k.linhasGuardadas) << guardadas().join(" / ").toStdString();
        EXPECT_EQ(dialogs.messages().size(), k.mensagens) << dialogs.messages().join(" / ").toStdString();
        // Every refusal message starts with "Data inválida".
        if (k.mensagens) {
            EXPECT_TRUE(dialogs.messages().first().startsWith("Data inválida"));
        }
    }
    // "Todos": every listed product.
    dialogs.prompts = {QStringLiteral("01/04/2026")};
    p8->AlterarDataDeEntregaTodos1->trigger();
    const int produtos =
        linhas("SELECT COUNT(*) FROM ENTREGA_PROD WHERE ENPR_CONFIG = :C", {{"C", Value(c)}}).first().toInt();
    QSet<QString> codigos;
    for (ds.first(); !ds.eof(); ds.next()) codigos.insert(ds.fieldByName("Codigo")->asString());
    EXPECT_EQ(produtos, codigos.size());
    // The release check sees them.
    EXPECT_TRUE(dm->ValidaDataEntregaItensCarga(c, QDateTime(QDate(2026, 4, 1), QTime()),
                                                QDateTime(QDate(2026, 4, 1), QTime())));
    EXPECT_FALSE(dm->ValidaDataEntregaItensCarga(c, QDateTime(QDate(2026, 4, 2), QTime()),
                                                 QDateTime(QDate(2026, 5, 1), QTime())));
}

// The prompt types a date as every date edit of the program, also after the text was cleared with
// real keys: the digits 31121999 give 31/12/1999, which is stored; 31022000 gives 31/02/2000, which
// is refused and stores nothing.
TEST_F(PassosTest, DeliveryDatePromptTypesDigitsAsTheDateEdits)
{
    const int c = configuracaoCom({{"001", 11.11}});
    auto* p8 = ate<TFmItensEsgotados>(c, 8);
    ASSERT_NE(p8, nullptr) << dialogs.messages().join(" / ").toStdString();
    // Real Qt dialogs replace the recording service, so the prompt's actual date edit and boxes
    // are used. The previous service is put back when the cases end.
    vz::app::InstallApplicationServices();
    vz::ui::QtDialogService qt;
    vz::ui::DialogService* antes = vz::ui::SetDialogs(&qt);
    vz::data::DataSet& ds = p8->CDSPRODUTOS;
    ds.first();
    const QString produto = ds.fieldByName("Codigo")->asString();
    // Delivery dates stored for the first product as text, compared with the expected
    // "dd/MM/yyyy".
    const auto datas = [&] {
        return linhas("SELECT ENPR_DATA FROM ENTREGA_PROD WHERE ENPR_CONFIG = :C AND ENPR_CODIGO = :P",
                      {{"C", Value(c)}, {"P", Value(produto)}});
    };
    const struct {
        const char* nome;
        std::function<void(QLineEdit*)> limpa;
        const char* digitos;
        const char* texto;
        const char* gravada; // nullptr: refused
    } casos[] = {
        {"typed over the selection", [](QLineEdit* e) { e->selectAll(); }, "31121999", "31/12/1999",
         "31/12/1999"},
        {"Ctrl+A, Delete",
         [](QLineEdit* e) {
             QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
             QTest::keyClick(e, Qt::Key_Delete);
         },
         "31121998", "31/12/1998", "31/12/1998"},
        {"Ctrl+A, Backspace",
         [](QLineEdit* e) {
             QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
             QTest::keyClick(e, Qt::Key_Backspace);
         },
         "30111997", "30/11/1997", "30/11/1997"},
        {"Home, Shift+End, Delete",
         [](QLineEdit* e) {
             QTest::keyClick(e, Qt::Key_Home);
             QTest::keyClick(e, Qt::Key_End, Qt::ShiftModifier);
             QTest::keyClick(e, Qt::Key_Delete);
         },
         "31022000", "31/02/2000", nullptr},
    };
    // Saves the stored dates before each case, so a refusal can be checked to change nothing.
    for (const auto& k : casos) {
        SCOPED_TRACE(k.nome);
        const QStringList antesDoCaso = datas();
        QString digitado;
        QStringList recusas;
        bool dataEdit = false;
        // Types into the prompt and confirms; a refusal box is answered, and the prompt is then left.
        QTimer usuario;
        // Polls every 10 ms, because the prompt and the refusal box each run their own modal loop
        // while the trigger below waits.
        usuario.setInterval(10);
        QObject::connect(&usuario, &QTimer::timeout, [&] {
            QWidget* dlg = QApplication::activeModalWidget();
            if (!dlg) return;
            // Any message box at this point is a refusal. Its text is kept and OK closes it.
            if (auto* box = qobject_cast<QMessageBox*>(dlg)) {
                recusas << box->text();
                box->button(QMessageBox::Ok)->click();
                return;
            }
            // After one round of typing, a prompt that is still or again open is cancelled so the
            // trigger returns.
            if (!digitado.isEmpty()) {
                dlg->findChild<QPushButton*>("Cancelar")->click();
                return;
            }
            auto* edit = dlg->findChild<QLineEdit*>("Edit");
            ASSERT_NE(edit, nullptr);
            // The prompt's edit must be the program's date edit, so typing follows the same mask.
            dataEdit = qobject_cast<vz::TVZDateEdit*>(edit) != nullptr;
            edit->setFocus();
            // A full date with the cursor mid-field means each limpa must really clear the text
            // before the digits are typed.
            edit->setText(QStringLiteral("15/06/2050"));
            edit->setCursorPosition(3);
            k.limpa(edit);
            QTest::keyClicks(edit, QString::fromLatin1(k.digitos));
            // The text as the mask shows it. For example, 31121999 typed over a cleared field
            // reads 31/12/1999.
            digitado = edit->text();
            // Queued: a refusal box opened by the click must find this timer free to answer it.
            QMetaObject::invokeMethod(dlg->findChild<QPushButton*>("OK"), "click", Qt::QueuedConnection);
        });
        usuario.start();
        // Returns only once the prompt is closed, by OK on an accepted date or by Cancelar after a
        // refusal.
        p8->AlterarDatadeEntrega1->trigger();
        usuario.stop();
        EXPECT_TRUE(dataEdit);
        EXPECT_EQ(digitado, QString::fromLatin1(k.texto));
        if (k.gravada) {
            EXPECT_TRUE(recusas.isEmpty()) << recusas.join(" / ").toStdString();
            EXPECT_EQ(datas(), QStringList{QString::fromLatin1(k.gravada)});
        } else {
            // 31/02/2000 gives exactly one refusal, and the dates stay as they were.
            EXPECT_EQ(recusas.size(), 1);
            EXPECT_TRUE(recusas.value(0).startsWith(QString::fromUtf8("Data inválida")))
                << recusas.join(" / ").toStdString();
            EXPECT_EQ(datas(), antesDoCaso);
        }
    }
    vz::ui::SetDialogs(antes);
    vz::SetDMUserInterface(nullptr);
}

// The date prompt's conversion, as a table.
TEST(InputDateTexto, Conversions)
{
    // The cases for ConverteData. Empty text and the empty mask are accepted with a null date.
    // Single-digit day and month are accepted. 29/02 passes only in a leap year. ISO order and
    // two-digit years are refused.
    const struct {
        const char* texto;
        bool aceito;
        QDate data;
    } casos[] = {
        {"", true, {}},
        {"  /  /    ", true, {}},
        {"15/03/2026", true, {2026, 3, 15}},
        {"1/3/2026", true, {2026, 3, 1}},
        {"29/02/2024", true, {2024, 2, 29}},
        {"29/02/2025", false, {}},
        {"31/04/2026", false, {}},
        {"2026-03-15", false, {}},
        {"15/03/26", false, {}},
        {"abc", false, {}},
    };
    for (const auto& k : casos) {
        QDateTime d;
        // The return value says whether the text was accepted. The date is compared only for
        // accepted texts, where it is filled in.
        EXPECT_EQ(TFmItensEsgotados::ConverteData(QString::fromLatin1(k.texto), d), k.aceito) << k.texto;
        if (k.aceito) {
            EXPECT_EQ(d.date(), k.data) << k.texto;
        }
    }
}
