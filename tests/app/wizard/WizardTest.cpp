// The configuration wizard driven offscreen as a user drives it (buttons, ticks, typed text, the
// scripted dialog service): a new configuration through the steps, copy, change, view and delete,
// the way back, and the check messages of every step.
#include "WizardFixture.h"

#include "app/FormRegistry.h"

#include "app/wizard/UntCadConfigRep.h"
#include "app/wizard/UntCadFaixas.h"
#include "app/wizard/UntColecao.h"
#include "app/wizard/UntCondicao.h"
#include "app/wizard/UntCotas.h"
#include "app/wizard/UntItEsgotados.h"
#include "app/wizard/UntLiberacao.h"
#include "app/wizard/UntPadrao.h"
#include "app/wizard/UntPrazos.h"
#include "app/wizard/UntTabPreco.h"
#include "components/dateedit/VZDateEdit.h"
#include "platform/ui/FieldLinks.h"
#include <QAction>
#include <QApplication>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include <memory>

using namespace wizardtest;
using vz::app::TFmCadConfigRep;
using vz::app::TFmColecao;
using vz::app::TFmCondicao;
using vz::app::TFmCotas;
using vz::app::TFmPadrao;
using vz::app::TFmPrazos;
using vz::app::TFmPrincipal;

namespace {

// Stand-in for the price step: one ticked table and the values the test gives, checked and saved
// as the price step does.
class StubTabPreco : public TFmPadrao {
public:
    // Builds the two in-memory tables that TFmTabPreco::GravaTabelas is given in ValidatePage. The
    // tables row has IDSEL "S", so one price table, region "001", counts as ticked. The values
    // table holds one band for product 1001: band 1 from 0 to `maximo` at 39.9.
    StubTabPreco()
    {
        // NewConfigurationThroughTheSteps asserts that PassoAtual()->Name() is "FmTabPreco" before
        // pressing "Avançar" on step 5. That name is how it tells this form is the one shown.
        setName(QStringLiteral("FmTabPreco"));
        setCaption(QStringLiteral("FmTabPreco"));
        using vz::data::FieldType;
        CDSTabelas.setName(QStringLiteral("CDSTabelas"));
        // The three string columns are 30 wide and are followed by a float minimum. appendRecord
        // below takes its values in this field order: IDSEL, REGIAO, DESCRICAO, VLRMINIMO.
        for (const char* n : {"IDSEL", "REGIAO", "DESCRICAO"})
            CDSTabelas.addFieldDef(QLatin1String(n), FieldType::ftString, 30);
        CDSTabelas.addFieldDef(QStringLiteral("VLRMINIMO"), FieldType::ftFloat);
        CDSTabelas.createDataSet();
        CDSTabelas.appendRecord({Value(QStringLiteral("S")), Value(QStringLiteral("001")),
                                 Value(QStringLiteral("Sul")), Value(0.0)});
        CDSValores.setName(QStringLiteral("CDSValores"));
        // Field order is TABELA, CODIGO, CODFAIXATAM, CODGRUPOCOR, then NRFAIXA, QTDMINIMA,
        // QTDMAXIMA, then PRECO, PRECO_ORI. The appended row below follows this order value by
        // value.
        for (const char* n : {"TABELA", "CODIGO", "CODFAIXATAM", "CODGRUPOCOR"})
            CDSValores.addFieldDef(QLatin1String(n), FieldType::ftString, 15);
        for (const char* n : {"NRFAIXA", "QTDMINIMA", "QTDMAXIMA"})
            CDSValores.addFieldDef(QLatin1String(n), FieldType::ftInteger);
        for (const char* n : {"PRECO", "PRECO_ORI"})
            CDSValores.addFieldDef(QLatin1String(n), FieldType::ftFloat);
        CDSValores.createDataSet();
        // `maximo` is read once, when the form is built. A change to StubTabPreco::maximo only
        // reaches forms created afterwards. This is why the "last quantity band ending at 99999"
        // case sets it before `ate` reaches step 5.
        CDSValores.appendRecord({Value(QStringLiteral("001")), Value(QStringLiteral("1001")),
                                 Value(QStringLiteral("NORM")), Value(QStringLiteral("UU")), Value(qint64(1)),
                                 Value(qint64(0)), Value(qint64(maximo)), Value(39.9), Value(39.9)});
    }
    // Saving runs the real static check-and-save on these tables. A false result (for instance, a
    // last band whose maximum is not accepted) keeps the wizard on step 5 and writes nothing.
    bool ValidatePage() override { return vz::app::TFmTabPreco::GravaTabelas(*this, CDSTabelas, CDSValores); }
    // The value is shared by every instance and outlives a test. TearDown puts it back to 999999
    // so a lowered value cannot leak into the next test.
    static inline qint64 maximo = 999999;
    vz::data::MemTable CDSTabelas, CDSValores;
};

// Stand-in for the sold-out items step: two items, both taken out, checked as the step does.
class StubItensEsgotados : public TFmPadrao {
public:
    // Both products start with IDRETIRA "S", so every item is taken out and ValidaItens refuses.
    // LastStepsAndConclusion turns the first row to "N" to let the step pass.
    StubItensEsgotados()
    {
        setName(QStringLiteral("FmItensEsgotados"));
        setCaption(QStringLiteral("FmItensEsgotados"));
        CDSPRODUTOS.setName(QStringLiteral("CDSPRODUTOS"));
        CDSPRODUTOS.addFieldDef(QStringLiteral("CODIGO"), vz::data::FieldType::ftString, 15);
        CDSPRODUTOS.addFieldDef(QStringLiteral("IDRETIRA"), vz::data::FieldType::ftString, 1);
        CDSPRODUTOS.createDataSet();
        for (const char* c : {"1001", "1002"})
            CDSPRODUTOS.appendRecord({Value(QString::fromLatin1(c)), Value(QStringLiteral("S"))});
    }
    // The step's own static check is run on this table, so the refusal message and its wording
    // come from TFmItensEsgotados, not from this class.
    bool ValidatePage() override { return vz::app::TFmItensEsgotados::ValidaItens(*this, CDSPRODUTOS); }
    vz::data::MemTable CDSPRODUTOS;
};
// The release step whose own show leaves the average-term box the other way round.
class StubLiberacao : public vz::app::TFmLiberacao {
public:
    // Replaces OnShow with a handler that first runs the release form's own FormShow and then
    // inverts the average-term box against VerificaCheckBoxPrzMedio. LastStepsAndConclusion still
    // expects the box to equal VerificaCheckBoxPrzMedio once step 9 is shown, so that test fails
    // if the shown value is left to OnShow alone.
    StubLiberacao()
    {
        OnShow = [this](QObject* s) {
            FormShow(s);
            // The negation guarantees the box differs from the data module's answer at this point,
            // whatever that answer is.
            cbPrazoMedio->setChecked(!vz::DMConfig->VerificaCheckBoxPrzMedio());
        };
    }
};

// Each test gets the whole WizardBase setup: a fresh configuration database, the data module, the
// bare main form and the scripted dialogs.
class WizardTest : public ::testing::Test, public WizardBase {
public:
    // Screen classes are registered once for the suite. Tests that register their own step classes
    // undo this in TearDown, not here.
    static void SetUpTestSuite() { vz::app::RegisterScreens(); }
    static void TearDownTestSuite() { vz::app::UnregisterScreens(); }

    // Every test needs the ERP fixture. The five representatives are inserted active ("S"). On
    // step 2 they are listed by name, which gives the order 00003, 00006, 00001, 00002, 00005
    // rather than code order.
    void SetUp() override
    {
        const vztest::SharedDatabase& erp = vztest::erpFixture(Server::FirebirdEmbedded);
        VZ_REQUIRE_DB(erp);
        abreBases(erp.params);
        representantes({"00001", "00002", "00003", "00005", "00006"});
    }
    void TearDown() override
    {
        // Any test may have replaced these three step classes, so all three are unregistered and
        // then the real ones are registered again. The order matters: registering first and then
        // unregistering would leave the name unbound for the next test.
        vz::app::UnRegisterClass(QStringLiteral("TFmTabPreco"));
        vz::app::UnRegisterClass(QStringLiteral("TFmItensEsgotados"));
        vz::app::UnRegisterClass(QStringLiteral("TFmLiberacao"));
        // The real steps back for the next test.
        vz::app::RegisterUntTabPreco();
        vz::app::RegisterUntItEsgotados();
        vz::app::RegisterUntLiberacao();
        // Undoes the lowered band maximum of the check-messages case. The value is static and
        // would otherwise outlive this test.
        StubTabPreco::maximo = 999999;
        // fechaBases closes the wizard (answering its question) before freeing the main form, the
        // data module and the second connection.
        fechaBases();
    }

    // From now on, step 5 is created as StubTabPreco under the TFmTabPreco name. Tests without
    // this call get the real price step.
    static void comPasso5() { vz::app::RegisterFormClass<StubTabPreco>(QStringLiteral("TFmTabPreco")); }

    // Gives the current step only when it is of class T. It is null when no wizard is open or
    // another step is shown, so callers can ASSERT_NE on it.
    template <class T>
    T* passo() const
    {
        return qobject_cast<T*>(wizard ? wizard->PassoAtual() : nullptr);
    }

    // Clearing before the click means dialogs.messages() afterwards holds only what this one press
    // produced. Many assertions compare it to an exact list.
    void avanca()
    {
        dialogs.clear();
        wizard->btnAvancar->click();
    }
    // Step 1's option buttons as these tests use them: 0 new, 1 copy, 2 change, 3 view, 4 delete.
    void opcao(int i)
    {
        // A failed ASSERT here only returns from opcao. The calling test goes on unless it checks
        // HasFatalFailure itself.
        ASSERT_NE(passo1(), nullptr);
        passo1()->rgOpcoesConfig->button(i)->click();
    }
    // Ticks (or unticks) the row whose `campo` is `valor`.
    static void marca(vz::data::DataSet& ds, const char* campo, const Value& valor, bool sim = true)
    {
        // locate also moves the dataset's cursor to the found row, so after marca the cursor stays
        // on the row just ticked. A missing row prints the field and value and aborts only this
        // helper.
        ASSERT_TRUE(ds.locate(QLatin1String(campo), valor)) << campo << " " << valor.toString().toStdString();
        // The edit/post pair writes IDSELECIONADO as "S" or "N" on that one row, the same column
        // that selecao reads back.
        ds.edit();
        ds.fieldByName(QStringLiteral("IDSELECIONADO"))
            ->setAsString(sim ? QStringLiteral("S") : QStringLiteral("N"));
        ds.post();
    }
    // Fills step 2's header as a user does: description typed, company and item type chosen.
    void cabecalho(TFmCadConfigRep* p, const QString& descricao,
                   const QString& empresa = QStringLiteral("_001"), int tipo = 0)
    {
        // The description goes in through the edit's own signals (see digita), so whatever the
        // step hooks to typing runs as it does for a user.
        digita(p->DBEDDESCRICAO, descricao);
        // Companies are picked through the combo's LookupComboLink child. Its keys() list gives
        // the key of each combo index, and that key is compared with `empresa`.
        auto* link = p->DBLCBNomeEmpresa->findChild<vz::ui::LookupComboLink*>();
        ASSERT_NE(link, nullptr);
        int i = 0;
        while (i < int(link->keys().size()) && link->keys()[std::size_t(i)].toString() != empresa) ++i;
        // Fails when `empresa` is not among the link's keys, for instance a company the ERP
        // fixture does not have.
        ASSERT_LT(i, int(link->keys().size())) << empresa.toStdString();
        p->DBLCBNomeEmpresa->setCurrentIndex(i);
        // QComboBox::setCurrentIndex does not emit activated, which Qt sends only for a user's
        // choice. It is emitted by hand so the step reacts as it does to a real pick, which in
        // turn reloads the representatives.
        emit p->DBLCBNomeEmpresa->activated(i);
        // A negative `tipo` leaves the item type unset. The "no item type" case and the company
        // change in ChangingTheCompanyReloadsTheRepresentatives rely on this.
        if (tipo >= 0) p->rgTipoItem->button(tipo)->click();
    }
    // Text typed into an edit (the edit's own signals, accents included) and the edit left.
    static void digita(QLineEdit* e, const QString& texto)
    {
        // setText alone does not emit textEdited, which Qt reserves for user edits. Both
        // textEdited and editingFinished are emitted by hand, as typing and then leaving the edit
        // would.
        e->setText(texto);
        emit e->textEdited(texto);
        emit e->editingFinished();
    }
    QStringList selecao(vz::data::DataSet& ds, const char* campo)
    {
        // Gives one "CODE=S" or "CODE=N" entry per row, in the dataset's own order, for example
        // "00003=N". Tests compare that order as well as the ticks.
        QStringList out;
        vz::data::MemTable c;
        // The walk uses a clone of the cursor rather than moving `ds` itself with first/next.
        c.cloneCursor(ds);
        for (c.first(); !c.eof(); c.next())
            out << c.fieldByName(QLatin1String(campo))->asString() + QLatin1Char('=') +
                       c.fieldByName(QStringLiteral("IDSELECIONADO"))->asString();
        return out;
    }
    // A configuration with one of everything the wizard saves before the price step.
    int configuracaoCompleta(const char* descricao)
    {
        // One of everything saved before the price step. The header gets representative 00001,
        // collection 0001, condition 2 at rate 2.5 and table 001. That table holds one band of
        // product 1001, 0 to 999999, at 11.11. The 11.11 differs from 39.9, the price
        // CopyWithAndWithoutTheBandValues expects when the band values are not duplicated.
        const int c = configuracao(descricao);
        exec("INSERT INTO CONFIG_REPRES (CONF_CODIGO, CODREP) VALUES (:C, '00001')", {{"C", Value(c)}});
        exec("INSERT INTO COLECAO (COL_CONFIG, COL_COLECAO, COL_DESCRICAO) VALUES (:C, '0001', 'Verão 2025')",
             {{"C", Value(c)}});
        exec("INSERT INTO CONDICAO (COND_CONF, COND_CODCOND, COND_DESCRICAO, COND_TAXA) VALUES (:C, 2, "
             "'30/60/90 DIAS', "
             "2.5)",
             {{"C", Value(c)}});
        exec("INSERT INTO TABPRECO (TABP_CONFIG, TABP_REGIAO, TABP_DESCRICAO) VALUES (:C, '001', 'Sul')",
             {{"C", Value(c)}});
        exec("INSERT INTO TABPRE_PRODUTO (PREC_CONFIG, PREC_PRODUTO, PREC_TABELA, PREC_FAIXA_TAM, "
             "PREC_GRUPO_COR, "
             "PREC_FAIXA, PREC_QTDMINIMA, PREC_QTDMAXIMA, PREC_PRECO, PREC_PRECO_ORI) VALUES (:C, '1001', "
             "'001', "
             "'NORM', 'UU', 1, 0, 999999, 11.11, 11.11)",
             {{"C", Value(c)}});
        // configuracao returns MAX(CONF_CODIGO) after its insert. The code returned is therefore
        // the highest so far, so later calls give larger codes.
        return c;
    }
};

// The wizard's caption and the title of its step-1 and check messages. Several tests compare
// against this exact text.
const QString kTitulo = QStringLiteral("Vevezuzozuze Orvek ZEL");

} // namespace

// ---- a new configuration ---------------------------------------------------------------------------------

// Each step titles its messages with a text a user reads, never with its form's name.
TEST_F(WizardTest, EveryStepTitlesItsMessagesInPortuguese)
{
    // Each of the nine registered step classes paired with the caption it must carry. The list
    // follows the wizard's step order.
    const std::pair<const char*, const char*> passos[] = {
        {"TFmConfigInicial", "Configuração Inicial"},
        {"TFmCadConfigRep", "Representantes da Configuração"},
        {"TFmColecao", "Coleções"},
        {"TFmCondicao", "Condições"},
        {"TFmTabPreco", "Tabela de Preços"},
        {"TFmPrazos", "Prazos"},
        {"TFmCotas", "Cotas"},
        {"TFmItensEsgotados", "Itens Esgotados"},
        {"TFmLiberacao", "Liberação da Configuração"},
    };
    for (const auto& [classe, titulo] : passos) {
        SCOPED_TRACE(classe);
        // CreateForm builds the step by its registered class name, outside any wizard. The
        // unique_ptr deletes it at the end of each iteration.
        std::unique_ptr<vz::ui::TForm> f(vz::app::CreateForm(QLatin1String(classe)));
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->Caption(), QString::fromUtf8(titulo));
        // Guards against a caption left as the form's internal name, which the message titles
        // would then show.
        EXPECT_NE(f->Caption(), f->Name());
    }
}

TEST_F(WizardTest, NewConfigurationThroughTheSteps)
{
    // Step 5 here is StubTabPreco, so the configuration saves one price table without reading ERP
    // prices.
    comPasso5();
    TFmPrincipal* w = abreWizard();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Caption(), kTitulo);
    // LForms lists the step class names in order. NrPasso counts from 1 against this list, so step
    // 5 is "TFmTabPreco".
    EXPECT_EQ(w->LForms,
              QStringList({"TFmConfigInicial", "TFmCadConfigRep", "TFmColecao", "TFmCondicao", "TFmTabPreco",
                           "TFmPrazos", "TFmCotas", "TFmItensEsgotados", "TFmLiberacao"}));
    QStringList abas;
    // The tab texts are shorter than the step captions checked in the first test, for example
    // "Representantes" and not "Representantes da Configuração".
    for (int i = 0; i < w->TCPrincipal->count(); ++i) abas << w->TCPrincipal->tabText(i);
    EXPECT_EQ(abas, QStringList({"Configuração Inicial", "Representantes", "Coleções", "Condições",
                                 "Tabela de Preços", "Prazos", "Cotas", "Itens Esgotados", "Liberação"}));
    EXPECT_EQ(w->NrPasso, 1);
    EXPECT_EQ(w->TCPrincipal->currentIndex(), 0);
    EXPECT_FALSE(w->btnVoltar->isVisible());
    EXPECT_FALSE(w->BtnExcluir->isVisible());
    // An empty database: only a new configuration can be made.
    ASSERT_NE(passo1(), nullptr);
    EXPECT_TRUE(passo1()->rgOpcoesConfig->button(0)->isEnabled());
    // With an empty configuration database only option 0 (new) is enabled. Options 1 to 4 need an
    // existing configuration.
    for (int i = 1; i < 5; ++i) EXPECT_FALSE(passo1()->rgOpcoesConfig->button(i)->isEnabled()) << i;
    // The user cannot click the tabs.
    QTest::mouseClick(w->TCPrincipal, Qt::LeftButton, {}, w->TCPrincipal->tabRect(3).center());
    // A click on the centre of tab 3 leaves the current index at 0, so steps change only through
    // the wizard's buttons.
    EXPECT_EQ(w->TCPrincipal->currentIndex(), 0);

    // Step 2: active representatives by name, nothing ticked, an empty header.
    avanca();
    // The message list is printed on failure because a refusal on step 1 would leave no step 2 to
    // find.
    auto* p2 = passo<TFmCadConfigRep>();
    ASSERT_NE(p2, nullptr) << dialogs.messages().join(" / ").toStdString();
    EXPECT_EQ(w->NrPasso, 2);
    EXPECT_EQ(w->TCPrincipal->currentIndex(), 1);
    EXPECT_FALSE(w->btnVoltar->isVisible());
    // The grid lists active representatives by name, not by code, and none is ticked for a new
    // configuration.
    EXPECT_EQ(selecao(p2->CDSRepres, "CODREP"),
              QStringList({"00003=N", "00006=N", "00001=N", "00002=N", "00005=N"}));
    EXPECT_TRUE(p2->DBEDDESCRICAO->isEnabled());
    EXPECT_TRUE(p2->DBLCBNomeEmpresa->isEnabled());
    EXPECT_TRUE(p2->DBEdit1->text().isEmpty());
    cabecalho(p2, QStringLiteral("Carga Verão – Sul"));
    marca(p2->CDSRepres, "CODREP", Value(QStringLiteral("00005")));
    marca(p2->CDSRepres, "CODREP", Value(QStringLiteral("00001")));
    avanca();
    // Leaving step 2 writes the header and the ticked representatives at once. The query below
    // goes through the second connection, so it only sees committed rows.
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(" / ").toStdString();
    const QStringList cfgs =
        linhas("SELECT CONF_CODIGO, CONF_DESCRICAO, CONF_EMPPAT, CONF_IDTPITEM FROM CONFIG");
    ASSERT_EQ(cfgs.size(), 1);
    // Each row from `linhas` is its columns joined with "|". Section 0 is the new CONF_CODIGO;
    // sections 1 onward are description, company and type.
    const int codigo = cfgs[0].section(u'|', 0, 0).toInt();
    EXPECT_EQ(cfgs[0].section(u'|', 1), "Carga Verão – Sul|_001|P");
    EXPECT_EQ(
        linhas("SELECT CODREP FROM CONFIG_REPRES WHERE CONF_CODIGO = :C ORDER BY 1", {{"C", Value(codigo)}}),
        QStringList({"00001", "00005"}));
    // "Carga Verão – Sul" is 17 characters. In UTF-8 it would take 20 bytes (2 for "ã", 3 for the
    // dash). Equal octet and character lengths of 17 show each character is stored in one byte.
    EXPECT_EQ(linhas("SELECT OCTET_LENGTH(CONF_DESCRICAO), CHAR_LENGTH(CONF_DESCRICAO) FROM CONFIG"),
              QStringList{"17|17"});
    // Once step 2 has saved a new configuration, the data module treats it as a change (coAltera).
    // From then on the steps read it back, and "Voltar" appears.
    EXPECT_EQ(dm->OpcaoSel(), vz::coAltera);

    // Step 3: the header is read-only now; collection 0001.
    auto* p3 = passo<TFmColecao>();
    ASSERT_NE(p3, nullptr);
    EXPECT_EQ(w->TCPrincipal->currentIndex(), 2);
    EXPECT_TRUE(w->btnVoltar->isVisible());
    // From step 3 on, the header is shown read-only, and DBEdit1 carries the code that step 2
    // saved.
    EXPECT_FALSE(p3->DBEDDESCRICAO->isEnabled());
    EXPECT_EQ(p3->DBEdit1->text(), QString::number(codigo));
    // The ERP fixture offers four collections, none ticked for a configuration with no COLECAO
    // rows.
    EXPECT_EQ(selecao(p3->CDSColecao, "CODIGO"), QStringList({"0001=N", "0002=N", "0003=N", "0099=N"}));
    marca(p3->CDSColecao, "CODIGO", Value(QStringLiteral("0001")));
    avanca();
    EXPECT_EQ(linhas("SELECT COL_COLECAO, COL_DESCRICAO FROM COLECAO WHERE COL_CONFIG = :C",
                     {{"C", Value(codigo)}}),
              QStringList{"0001|Verão 2025"});

    // Step 4: condition 2 with its rate changed.
    auto* p4 = passo<TFmCondicao>();
    ASSERT_NE(p4, nullptr);
    // Seven payment conditions come from the ERP. The rate is shown with a decimal comma ("1,50")
    // and is overwritten with 2.5 before saving.
    EXPECT_EQ(p4->CDSCondicao.recordCount(), 7);
    ASSERT_TRUE(p4->CDSCondicao.locate(QStringLiteral("CODCOND"), Value(qint64(2))));
    EXPECT_EQ(p4->CDSCondicao.fieldByName("TAXA")->displayText(), "1,50");
    p4->CDSCondicao.edit();
    p4->CDSCondicao.fieldByName("IDSELECIONADO")->setAsString("S");
    p4->CDSCondicao.fieldByName("TAXA")->setAsFloat(2.5);
    p4->CDSCondicao.post();
    avanca();
    // NRPAR 3 and table "001" are not set by the test. They come with condition 2 from the ERP,
    // and only the rate is the user's value.
    EXPECT_EQ(linhas("SELECT COND_CODCOND, COND_DESCRICAO, COND_NRPAR, COND_TAXA, COND_TABELA FROM CONDICAO "
                     "WHERE COND_CONF = :C",
                     {{"C", Value(codigo)}}),
              QStringList{"2|30/60/90 DIAS|3|2.5|001"});

    // Step 5 (stand-in) saves one price table.
    ASSERT_EQ(wizard->PassoAtual()->Name(), "FmTabPreco") << dialogs.messages().join(" / ").toStdString();
    // StubTabPreco's ValidatePage saves its single ticked table, so TABPRECO gets region "001" for
    // this code.
    avanca();
    EXPECT_EQ(linhas("SELECT TABP_REGIAO FROM TABPRECO WHERE TABP_CONFIG = :C", {{"C", Value(codigo)}}),
              QStringList{"001"});

    // Step 6: every period ticked at first; 0004 unticked.
    auto* p6 = passo<TFmPrazos>();
    ASSERT_NE(p6, nullptr) << dialogs.messages().join(" / ").toStdString();
    EXPECT_EQ(w->TCPrincipal->currentIndex(), 5);
    // Delivery periods start all ticked, the opposite of the other grids. Unticking 0004 must
    // leave three TABPRZ rows.
    EXPECT_EQ(selecao(p6->CDSPrazos, "CODIGO"), QStringList({"0001=S", "0002=S", "0003=S", "0004=S"}));
    marca(p6->CDSPrazos, "CODIGO", Value(QStringLiteral("0004")), false);
    avanca();
    EXPECT_EQ(
        linhas("SELECT TABP_PRAZO FROM TABPRZ WHERE TABP_CONFIG = :C ORDER BY 1", {{"C", Value(codigo)}}),
        QStringList({"0001", "0002", "0003"}));

    // Step 7: the representatives ticked on step 2, in its order; a quota for 00005 and 1001.
    auto* p7 = passo<TFmCotas>();
    ASSERT_NE(p7, nullptr) << dialogs.messages().join(" / ").toStdString();
    // Only the two representatives ticked on step 2 appear, in step 2's name order, so 00001 comes
    // before 00005.
    EXPECT_EQ(p7->CDSRepres.recordCount(), 2);
    p7->CDSRepres.first();
    EXPECT_EQ(p7->CDSRepres.fieldByName("CODREP")->asString(), "00001");
    const int produtos = p7->CDSTABPRODUTOS.recordCount();
    EXPECT_GT(produtos, 0);
    // LinhasPrevistas counts one quota row per representative per product. With two
    // representatives, that is twice the product grid's size.
    EXPECT_EQ(p7->LinhasPrevistas(), 2 * produtos);
    p7->CDSRepres.next();
    // Moving to the next representative reloads the product grid for it. The count stays the same
    // while CODREP changes to 00005.
    EXPECT_EQ(p7->CDSTABPRODUTOS.recordCount(), produtos);
    ASSERT_TRUE(p7->CDSTABPRODUTOS.locate(QStringLiteral("Codigo"), Value(QStringLiteral("1001"))));
    EXPECT_EQ(p7->CDSTABPRODUTOS.fieldByName("CODREP")->asString(), "00005");
    EXPECT_EQ(p7->CDSTABPRODUTOS.fieldByName("QtdCota")->asFloat(), 0.0);
    p7->CDSTABPRODUTOS.edit();
    p7->CDSTABPRODUTOS.fieldByName("QtdCota")->setAsFloat(12);
    p7->CDSTABPRODUTOS.post();
    avanca();
    // Only the typed quota is saved: one row, 00005/1001/12. The zero quotas of the other pairs
    // are not written.
    EXPECT_EQ(linhas("SELECT COTAS_CODREP, COTAS_PRODUTO, COTAS_QTDCOTA FROM COTAS WHERE COTAS_CONFIG = :C",
                     {{"C", Value(codigo)}}),
              QStringList{"00005|1001|12"});
    // Step 8 follows; back twice from it shows step 6.
    ASSERT_EQ(w->NrPasso, 8) << dialogs.messages().join(" / ").toStdString();
    EXPECT_EQ(w->PassoAtual()->Name(), "FmItensEsgotados");
    EXPECT_EQ(w->btnAvancar->text(), QStringLiteral("Avançar"));
    // From step 8, "Voltar" goes to step 7 first; the second click below reaches step 6.
    w->btnVoltar->click();
    ASSERT_EQ(w->NrPasso, 7);

    // Back to step 6: a new form every visit, the saved periods read again.
    QPointer<TFmPrazos> antigo(p6);
    w->btnVoltar->click();
    auto* p6b = passo<TFmPrazos>();
    ASSERT_NE(p6b, nullptr);
    // Step 6 is built again on each visit, unlike step 2 (see
    // BackFromStepThreeKeepsTheTicksOfStepTwo), which keeps its form.
    EXPECT_NE(p6b, antigo.data());
    EXPECT_EQ(w->NrPasso, 6);
    // The new form reads the periods saved when step 6 was left, so 0004 now comes back unticked.
    EXPECT_EQ(selecao(p6b->CDSPrazos, "CODIGO"), QStringList({"0001=S", "0002=S", "0003=S", "0004=N"}));
}

// Saved quotas of a representative the user does not look at are written back unchanged; typed
// quotas of every representative shown are kept while the user moves between them.
TEST_F(WizardTest, QuotasOfEveryRepresentativeAreSaved)
{
    comPasso5();
    // The configuration starts with 00001; 00002 and 00005 are added below. 00005 also gets a
    // saved quota for product 1002 that the test never shows.
    const int c = configuracaoCompleta("Cotas");
    for (const char* r : {"00002", "00005"})
        exec("INSERT INTO CONFIG_REPRES (CONF_CODIGO, CODREP) VALUES (:C, :R)",
             {{"C", Value(c)}, {"R", Value(QString::fromLatin1(r))}});
    exec("INSERT INTO COTAS (COTAS_CONFIG, COTAS_CODREP, COTAS_PRODUTO, COTAS_QTDCOTA) VALUES (:C, '00005', "
         "'1002', 7)",
         {{"C", Value(c)}});
    exec("INSERT INTO COTAS (COTAS_CONFIG, COTAS_CODREP, COTAS_PRODUTO, COTAS_QTDCOTA) VALUES (:C, '00001', "
         "'1001', 3)",
         {{"C", Value(c)}});
    TFmPrincipal* w = abreWizard();
    ASSERT_NE(w, nullptr);
    opcao(2);
    // Six presses from step 1 in change mode land on step 7, with every earlier step saved
    // unchanged.
    for (int i = 1; i < 7; ++i) avanca();
    auto* p7 = passo<TFmCotas>();
    ASSERT_NE(p7, nullptr) << dialogs.messages().join(" / ").toStdString();
    // Step 2's order: by name.
    QStringList reps;
    for (p7->CDSRepres.first(); !p7->CDSRepres.eof(); p7->CDSRepres.next())
        reps << p7->CDSRepres.fieldByName("CODREP")->asString();
    // The three representatives come in step 2's name order, which here matches code order.
    EXPECT_EQ(reps, QStringList({"00001", "00002", "00005"}));
    p7->CDSRepres.first();
    ASSERT_TRUE(p7->CDSTABPRODUTOS.locate(QStringLiteral("Codigo"), Value(QStringLiteral("1001"))));
    // The saved quota of 3 for 00001/1001 is loaded into the grid of the first representative.
    EXPECT_EQ(p7->CDSTABPRODUTOS.fieldByName("QtdCota")->asFloat(), 3.0);
    // 00002 gets a quota; 00005 is never shown.
    p7->CDSRepres.next();
    ASSERT_TRUE(p7->CDSTABPRODUTOS.locate(QStringLiteral("Codigo"), Value(QStringLiteral("1003"))));
    EXPECT_EQ(p7->CDSTABPRODUTOS.fieldByName("CODREP")->asString(), "00002");
    p7->CDSTABPRODUTOS.edit();
    p7->CDSTABPRODUTOS.fieldByName("QtdCota")->setAsFloat(5);
    p7->CDSTABPRODUTOS.post();
    // The typed 5 for 00002/1003 must survive moving to 00001 and back, so the step keeps edits
    // per representative between switches.
    p7->CDSRepres.first();
    EXPECT_EQ(p7->CDSTABPRODUTOS.fieldByName("CODREP")->asString(), "00001");
    p7->CDSRepres.next();
    ASSERT_TRUE(p7->CDSTABPRODUTOS.locate(QStringLiteral("Codigo"), Value(QStringLiteral("1003"))));
    EXPECT_EQ(p7->CDSTABPRODUTOS.fieldByName("QtdCota")->asFloat(), 5.0);
    avanca();
    // The 00005 row was never loaded on screen, yet it must come back unchanged, next to the saved
    // 3 and the typed 5.
    EXPECT_EQ(linhas("SELECT COTAS_CODREP, COTAS_PRODUTO, COTAS_QTDCOTA FROM COTAS WHERE COTAS_CONFIG = :C "
                     "ORDER BY 1, 2",
                     {{"C", Value(c)}}),
              QStringList({"00001|1001|3", "00002|1003|5", "00005|1002|7"}));
}

TEST_F(WizardTest, ForwardFromStepFourShowsThePriceStepWithTheSavedTable)
{
    // Without comPasso5, the real price step runs and must load the table saved by
    // configuracaoCompleta.
    const int c = configuracaoCompleta("Com preço");
    TFmPrincipal* w = abreWizard();
    ASSERT_NE(w, nullptr);
    opcao(2);
    // In change mode each press saves the shown step and moves on, landing in turn on steps 2, 3
    // and 4.
    avanca(); // 2
    avanca(); // 3
    avanca(); // 4
    ASSERT_NE(passo<TFmCondicao>(), nullptr) << dialogs.messages().join(" / ").toStdString();
    avanca();
    auto* p5 = passo<vz::app::TFmTabPreco>();
    ASSERT_NE(p5, nullptr) << dialogs.messages().join(" / ").toStdString();
    EXPECT_EQ(w->NrPasso, 5);
    // The saved table is ticked and loaded with its products and values.
    EXPECT_EQ(p5->TabelasCarregadas(), QSet<QString>{"001"});
    ASSERT_TRUE(p5->CDSTABPRODUTOS.locate(QStringLiteral("Codigo"), Value(QStringLiteral("1001"))));
    EXPECT_GT(p5->CDSValores.recordCount(), 0);
    (void)c;
}

TEST_F(WizardTest, OpensOnceWithItsTabAndClosesClean)
{
    TFmPrincipal* w = abreWizard();
    ASSERT_NE(w, nullptr);
    // The wizard opens maximised inside the MDI area, and the main form's bar gets one tab titled
    // kTitulo.
    EXPECT_TRUE(w->MdiSubWindow()->isMaximized());
    EXPECT_EQ(shelltest::tabTexts(main->bar), QStringList{kTitulo});
    // Asked again (the "Envio de Carga" icon): the same window in front, no second tab.
    vz::app::AbreTela(QStringLiteral("TFmPrincipal"));
    EXPECT_EQ(shelltest::frontForm(main->area), w);
    EXPECT_EQ(shelltest::tabTexts(main->bar), QStringList{kTitulo});
    avanca();
    auto* p2 = passo<TFmCadConfigRep>();
    ASSERT_NE(p2, nullptr);
    // A QPointer set to null when step 2's form is destroyed. This checks that closing the wizard
    // frees its step forms.
    QPointer<TFmCadConfigRep> vigia(p2);
    // "Fechar" (the step given up when asked): the window, its tab and its step forms go; the data
    // module's queries are closed.
    dialogs.buttons = {QMessageBox::No};
    w->btnSair->click();
    // settle lets deferred deletions run, so the pointer, the tab and the global pointer reflect
    // the close.
    shelltest::settle();
    EXPECT_TRUE(vigia.isNull());
    EXPECT_TRUE(shelltest::tabTexts(main->bar).isEmpty());
    EXPECT_FALSE(dm->VZQCadConfig.active());
    EXPECT_FALSE(dm->VZQConfigs.active());
    // The global FmPrincipal pointer is cleared on close, so the next abreWizard creates a wizard
    // from scratch.
    EXPECT_EQ(vz::app::FmPrincipal, nullptr);
    // A new wizard starts from step 1.
    w = abreWizard();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->NrPasso, 1);
    EXPECT_NE(passo1(), nullptr);
}

// A wide window shows every step's name whole ("Configuração Inicial" was cut at 1920 pixels with
// a third of the bar empty).
TEST_F(WizardTest, StepTabsShowTheirNamesWholeWhenThereIsRoom)
{
    TFmPrincipal* w = abreWizard();
    ASSERT_NE(w, nullptr);
    QTabBar* abas = w->TCPrincipal;
    // A second tab bar with the same font and texts, no eliding and no expanding. Resized to its
    // size hint, each of its tabRects is the width needed to show that text whole.
    QTabBar natural; // the same tabs, never elided
    natural.setFont(abas->font());
    natural.setElideMode(Qt::ElideNone);
    natural.setExpanding(false);
    for (int i = 0; i < abas->count(); ++i) natural.addTab(abas->tabText(i));
    // Sizing to sizeHint makes the bar lay out its tabs, so tabRect gives real widths.
    natural.resize(natural.sizeHint());
    for (const int largura : {1900, 1400}) {
        SCOPED_TRACE(largura);
        // At 1900 and 1400 pixels each wizard tab must be at least as wide as its natural width,
        // and the last tab must end within the bar.
        abas->resize(largura, abas->height());
        // Lets the bar lay its tabs out again at the new width before the rectangles are read.
        QApplication::processEvents();
        for (int i = 0; i < abas->count(); ++i)
            EXPECT_GE(abas->tabRect(i).width(), natural.tabRect(i).width()) << abas->tabText(i).toStdString();
        EXPECT_LE(abas->tabRect(abas->count() - 1).right(), largura);
    }
}

// Shift+Tab goes round every control of a step and the wizard's buttons; the area the steps
// scroll in is no stop of its own.
TEST_F(WizardTest, TheKeyboardGoesRoundTheStepWithoutStoppingOnItsFrame)
{
    TFmPrincipal* w = abreWizard();
    ASSERT_NE(w, nullptr);
    avanca();
    ASSERT_NE(passo<TFmCadConfigRep>(), nullptr);
    // Keyboard focus moves only in the active window, so the wizard's window is activated and the
    // test waits for it.
    QApplication::setActiveWindow(w->window());
    ASSERT_TRUE(QTest::qWaitForWindowActive(w->window()));
    // Starting from "Avançar", each Shift+Tab should step back through the wizard's buttons and
    // step 2's controls.
    w->btnAvancar->setFocus(Qt::TabFocusReason);
    QStringList paradas;
    // Stops after 60 presses or when nothing has focus, so a cycle that never reaches a control
    // still ends.
    for (int i = 0; i < 60 && QApplication::focusWidget(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QApplication::processEvents();
        const QWidget* f = QApplication::focusWidget();
        // A press that leaves no focus is recorded as "-".
        paradas << (f ? f->objectName() : QStringLiteral("-"));
    }
    EXPECT_TRUE(paradas.contains("DBGPadrao")) << paradas.join(' ').toStdString();
    EXPECT_TRUE(paradas.contains("btnSair")) << paradas.join(' ').toStdString();
    // "sbPassos" is the object name of the area the steps scroll in. It must never take focus.
    EXPECT_FALSE(paradas.contains("sbPassos")) << paradas.join(' ').toStdString();
}

// The last two steps (stand-ins): the sold-out check, "Concluir" on step 9 with the average-term
// box set after the step's own show, and "Concluir" closing the wizard only.
TEST_F(WizardTest, LastStepsAndConclusion)
{
    comPasso5();
    // Steps 8 and 9 become StubItensEsgotados and StubLiberacao; TearDown registers the real ones
    // back.
    vz::app::RegisterFormClass<StubItensEsgotados>(QStringLiteral("TFmItensEsgotados"));
    vz::app::RegisterFormClass<StubLiberacao>(QStringLiteral("TFmLiberacao"));
    configuracaoCompleta("Até o fim");
    TFmPrincipal* w = abreWizard();
    ASSERT_NE(w, nullptr);
    opcao(2);
    // Seven presses from step 1 in change mode reach step 8.
    for (int i = 1; i < 8; ++i) avanca();
    ASSERT_EQ(w->NrPasso, 8) << dialogs.messages().join(" / ").toStdString();
    EXPECT_EQ(w->btnAvancar->text(), "Avançar");
    // Every item taken out: refused.
    avanca();
    // With both items taken out, the sold-out check refuses, and the wizard stays on step 8.
    EXPECT_EQ(
        dialogs.messages(),
        QStringList{"Não é possível gerar carga sem itens. Verifique os itens esgotados e tente novamente."});
    EXPECT_EQ(w->NrPasso, 8);
    // The cast relies on step 8 being the StubItensEsgotados registered above.
    auto* p8 = static_cast<StubItensEsgotados*>(w->PassoAtual());
    p8->CDSPRODUTOS.first();
    p8->CDSPRODUTOS.edit();
    // Keeping one item (1001 back to "N") lets the check pass on the next press.
    p8->CDSPRODUTOS.fieldByName(QStringLiteral("IDRETIRA"))->setAsString(QStringLiteral("N"));
    p8->CDSPRODUTOS.post();
    avanca();
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(" / ").toStdString();
    EXPECT_EQ(w->NrPasso, 9);
    EXPECT_EQ(w->TCPrincipal->currentIndex(), 8);
    // On the last step the forward button reads "Concluir"; going back to step 8 turns it back to
    // "Avançar".
    EXPECT_EQ(w->btnAvancar->text(), "Concluir");
    auto* cb = w->PassoAtual()->findChild<QCheckBox*>(QStringLiteral("cbPrazoMedio"));
    ASSERT_NE(cb, nullptr);
    // StubLiberacao's show inverted the box, yet it must match VerificaCheckBoxPrzMedio once step
    // 9 is shown.
    EXPECT_EQ(cb->isChecked(), dm->VerificaCheckBoxPrzMedio());
    // Back and forth: the caption follows.
    w->btnVoltar->click();
    EXPECT_EQ(w->NrPasso, 8);
    EXPECT_EQ(w->btnAvancar->text(), "Avançar");
    avanca();
    EXPECT_EQ(w->btnAvancar->text(), "Concluir");
    // "Concluir" without a release: the message, and only the wizard closes.
    const QStringList antes = retrato();
    avanca();
    // "Concluir" shows one message. The shelltest checks then show that only the wizard's window
    // and tab go, while the main form stays visible.
    EXPECT_EQ(dialogs.messages(), QStringList{"Configuração concluída. O Programa será fechado."});
    shelltest::settle();
    EXPECT_TRUE(wizard.isNull());
    EXPECT_TRUE(shelltest::tabTexts(main->bar).isEmpty());
    EXPECT_TRUE(main->form->isVisible());
    EXPECT_EQ(retrato(), antes);
}

// ---- copy, change, view, delete -------------------------------------------------------------------------

TEST_F(WizardTest, CopyWithAndWithoutTheBandValues)
{
    // Each pass copies this configuration: first answering "Sim" to duplicating the band values,
    // then "Não".
    const int origem = configuracaoCompleta("Original");
    for (const bool duplica : {true, false}) {
        SCOPED_TRACE(duplica ? "duplicating the values" : "ERP prices");
        TFmPrincipal* w = abreWizard();
        ASSERT_NE(w, nullptr);
        // The row under VZQConfigs' cursor is the one step 1 copies, so it is placed on `origem`
        // before option 1.
        ASSERT_TRUE(dm->VZQConfigs.locate(QStringLiteral("CONF_CODIGO"), Value(origem)));
        opcao(1);
        // The scripted dialog answers the single question asked on leaving step 1.
        dialogs.buttons = {duplica ? QMessageBox::Yes : QMessageBox::No};
        avanca();
        // Exactly one message box: the duplicate question, titled with step 2's caption and not
        // the wizard's.
        ASSERT_EQ(dialogs.messageRequests().size(), 1);
        EXPECT_EQ(dialogs.messageRequests()[0].text,
                  "Deseja duplicar as informações de Valores por Quantidade do Produto?");
        EXPECT_EQ(dialogs.messageRequests()[0].title, "Representantes da Configuração");
        auto* p2 = passo<TFmCadConfigRep>();
        ASSERT_NE(p2, nullptr);
        // The copy is saved as soon as step 1 is left and then handled as a change, with the new
        // code shown in DBEdit1.
        EXPECT_EQ(dm->OpcaoSel(), vz::coAltera);
        const int copia = p2->DBEdit1->text().toInt();
        // configuracao takes MAX(CONF_CODIGO), so the copy's code is above the original's.
        EXPECT_GT(copia, origem);
        // VZQConfigs is left on the copy, so later steps work on the copy and not on the original.
        EXPECT_EQ(dm->VZQConfigs.fieldByName("CONF_CODIGO")->asInteger(), copia);
        // The copy ticks the original's representatives: only 00001.
        EXPECT_EQ(selecao(p2->CDSRepres, "CODREP").filter("=S"), QStringList{"00001=S"});
        EXPECT_TRUE(w->btnVoltar->isVisible()); // a copy counts as a change once made
        EXPECT_EQ(linhas("SELECT CODREP FROM CONFIG_REPRES WHERE CONF_CODIGO = :C", {{"C", Value(copia)}}),
                  QStringList{"00001"});
        EXPECT_EQ(
            linhas("SELECT PREC_PRODUTO, PREC_FAIXA_TAM, PREC_PRECO, PREC_PRECO_ORI FROM TABPRE_PRODUTO "
                   "WHERE PREC_CONFIG = :C",
                   {{"C", Value(copia)}}),
            QStringList{duplica ? "1001|NORM|11.11|11.11" : "1001|NORM|39.9|39.9"});
        // Each pass closes its wizard before the next opens a new one.
        fechaWizard();
        shelltest::settle();
    }
}

TEST_F(WizardTest, ChangeRefusedForASynchronisedConfigurationCopyAndViewGoOn)
{
    const int c = configuracaoCompleta("Sincronizada");
    // A synchronisation date on the configuration's representatives makes a change impossible.
    exec("UPDATE CONFIG_REPRES SET DTSINCRONIZACAO = CURRENT_DATE WHERE CONF_CODIGO = :C", {{"C", Value(c)}});
    TFmPrincipal* w = abreWizard();
    ASSERT_NE(w, nullptr);
    opcao(2);
    avanca();
    // The refusal is titled with kTitulo, and the wizard stays on step 1.
    EXPECT_EQ(dialogs.messages(),
              QStringList{"Configuração já possui sincronizações. Impossível Continuar."});
    EXPECT_EQ(dialogs.messageRequests()[0].title, kTitulo);
    EXPECT_EQ(w->NrPasso, 1);
    EXPECT_NE(passo1(), nullptr);
    // Viewing the same synchronised configuration goes on to step 2 without any message.
    opcao(3);
    avanca();
    EXPECT_TRUE(dialogs.messages().isEmpty());
    EXPECT_EQ(w->NrPasso, 2);
}

// Ending the program while the wizard changes a configuration asks first: "Cancelar" keeps
// everything open and unsaved, "Não" ends without saving, "Sim" saves the step as "Avançar" does
// (refused, the program stays open); step 1 and viewing end without a question.
TEST_F(WizardTest, EndingTheProgramWhileChangingAConfigurationAsksFirst)
{
    const int c = configuracaoCompleta("Encerramento");
    const auto reps = [&] {
        return linhas("SELECT CODREP FROM CONFIG_REPRES WHERE CONF_CODIGO = :C ORDER BY 1",
                      {{"C", Value(c)}});
    };
    // The question joins its lines with "\r". It names step 2 and its tab text, and the verb is
    // "encerrar" for ending the program.
    const QString pergunta = QString::fromUtf8(
        "A configuração está sendo alterada no assistente (passo 2, \"Representantes\").\r\rDeseja gravar "
        "este passo antes de encerrar?\rSim: grava o passo e encerra. Não: encerra sem gravá-lo. Cancelar: "
        "continua no assistente.");
    // Each row reads: option, presses made, whether every representative is then unticked, answer,
    // expected result of ProgramaPodeEncerrar, messages and saved representatives. For example,
    // "Sim" goes to step 2, ticks 00005 and answers Yes: the program may end and 00001 with 00005
    // are saved.
    const struct {
        const char* nome;
        int opcao;  // 2 change, 4 view
        int passos; // "Avançar" pressed before
        bool desmarcaTodos;
        QMessageBox::StandardButton resposta;
        bool encerra;
        QStringList mensagens;
        QStringList gravados;
    } casos[] = {
        {"Cancelar", 2, 1, false, QMessageBox::Cancel, false, {pergunta}, {"00001"}},
        {"Não", 2, 1, false, QMessageBox::No, true, {pergunta}, {"00001"}},
        {"Sim", 2, 1, false, QMessageBox::Yes, true, {pergunta}, {"00001", "00005"}},
        {"Sim, the step refused",
         2,
         1,
         true,
         QMessageBox::Yes,
         false,
         {pergunta, "Favor selecionar pelo menos um Representante na grade"},
         {"00001", "00005"}},
        {"step 1", 2, 0, false, QMessageBox::Cancel, true, {}, {"00001", "00005"}},
        {"viewing", 3, 1, false, QMessageBox::Cancel, true, {}, {"00001", "00005"}},
    };
    // The rows share one database. After the "Sim" row saves 00005, every later row expects 00001
    // and 00005, so the rows must keep this order.
    for (const auto& k : casos) {
        SCOPED_TRACE(k.nome);
        ASSERT_NE(abreWizard(), nullptr);
        ASSERT_TRUE(dm->VZQConfigs.locate(QStringLiteral("CONF_CODIGO"), Value(c)));
        opcao(k.opcao);
        for (int i = 0; i < k.passos; ++i) avanca();
        // Representatives are ticked only in change mode on step 2. In view mode and on step 1
        // nothing is marked.
        if (k.passos > 0 && k.opcao == 2) {
            auto* p2 = passo<TFmCadConfigRep>();
            ASSERT_NE(p2, nullptr);
            marca(p2->CDSRepres, "CODREP", Value(QStringLiteral("00005")));
            // Unticking both leaves no representative. "Sim" then runs step 2's check, which
            // refuses with its own message, so the program may not end.
            if (k.desmarcaTodos)
                for (const char* r : {"00001", "00005"})
                    marca(p2->CDSRepres, "CODREP", Value(QString::fromLatin1(r)), false);
        }
        dialogs.clear();
        dialogs.buttons = {k.resposta};
        // ProgramaPodeEncerrar only answers whether the program may end: the question is asked (or
        // not) and the step saved on "Sim".
        EXPECT_EQ(main->form->ProgramaPodeEncerrar(), k.encerra);
        EXPECT_EQ(dialogs.messages(), k.mensagens);
        EXPECT_EQ(reps(), k.gravados);
        ASSERT_FALSE(wizard.isNull());
        // Whatever the answer, the wizard is left open on the same step, since ending is only
        // asked about, not carried out.
        EXPECT_EQ(wizard->NrPasso, k.passos + 1) << "the wizard stays where it was";
        fechaWizard();
        shelltest::settle();
    }

    // The main window's close button asks the same; "Cancelar" keeps it and the wizard open.
    ASSERT_NE(abreWizard(), nullptr);
    ASSERT_TRUE(dm->VZQConfigs.locate(QStringLiteral("CONF_CODIGO"), Value(c)));
    opcao(2);
    avanca();
    dialogs.clear();
    dialogs.buttons = {QMessageBox::Cancel};
    // close() returns false when "Cancelar" is answered, and the main form and the wizard stay as
    // they were.
    EXPECT_FALSE(main->form->close());
    EXPECT_EQ(dialogs.messages(), QStringList{pergunta});
    EXPECT_TRUE(main->form->isVisible());
    ASSERT_FALSE(wizard.isNull());
    EXPECT_EQ(wizard->NrPasso, 2);

    // On the last step only the release saves: asked whether to end without it.
    for (int i = 2; i < 9; ++i) avanca();
    ASSERT_EQ(wizard->NrPasso, 9) << dialogs.messages().join(" / ").toStdString();
    dialogs.clear();
    dialogs.buttons = {QMessageBox::No};
    // On the last step the question is about ending without a release. "Não" keeps the program
    // from ending.
    EXPECT_FALSE(main->form->ProgramaPodeEncerrar());
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages().first().contains(QString::fromUtf8("não foi liberada")));
    fechaWizard();
    shelltest::settle();
}

// "Fechar" and the wizard's tab close ask as ending the program does ("fechar" for "encerrar"):
// "Cancelar" keeps the wizard on its step with nothing saved, "Não" closes saving nothing, "Sim"
// saves the step as "Avançar" does and closes (refused, the wizard stays). Step 1 and viewing close
// without a question; the main window's close asks once; on the last step only closing without
// the release is asked.
TEST_F(WizardTest, ClosingTheWizardWhileChangingAConfigurationAsksFirst)
{
    const int c = configuracaoCompleta("Fechamento");
    const auto reps = [&] {
        return linhas("SELECT CODREP FROM CONFIG_REPRES WHERE CONF_CODIGO = :C ORDER BY 1",
                      {{"C", Value(c)}});
    };
    // The same question as when ending the program, but with "fechar" and "fecha". Closing the
    // wizard asks this text, while the main window's close asks the "encerrar" one.
    const QString fechar = QString::fromUtf8(
        "A configuração está sendo alterada no assistente (passo 2, \"Representantes\").\r\rDeseja gravar "
        "este passo antes de fechar?\rSim: grava o passo e fecha. Não: fecha sem gravá-lo. Cancelar: "
        "continua no assistente.");
    const QString encerrar = QString::fromUtf8(
        "A configuração está sendo alterada no assistente (passo 2, \"Representantes\").\r\rDeseja gravar "
        "este passo antes de encerrar?\rSim: grava o passo e encerra. Não: encerra sem gravá-lo. Cancelar: "
        "continua no assistente.");
    // Step 2's own refusal, shown after "Sim" when no representative is ticked.
    const QString recusa = QStringLiteral("Favor selecionar pelo menos um Representante na grade");
    // The ways to close: the wizard's "Fechar" button, the close button on its tab in the main
    // bar, and the main window's close.
    enum class Como { Fechar, Aba, Principal };
    // The rows match the ending-program table, with the way of closing added and `fecha` for
    // whether the wizard goes. Only the last row, "Fechar, Sim", saves 00005, so every row before
    // it expects 00001 alone.
    const struct {
        const char* nome;
        int opcao;  // 2 change, 3 view
        int passos; // "Avançar" pressed before
        bool desmarcaTodos;
        Como como;
        QMessageBox::StandardButton resposta;
        bool fecha;
        QStringList mensagens;
        QStringList gravados;
    } casos[] = {
        {"Fechar, Cancelar", 2, 1, false, Como::Fechar, QMessageBox::Cancel, false, {fechar}, {"00001"}},
        {"Fechar, Não", 2, 1, false, Como::Fechar, QMessageBox::No, true, {fechar}, {"00001"}},
        {"tab, Cancelar", 2, 1, false, Como::Aba, QMessageBox::Cancel, false, {fechar}, {"00001"}},
        {"tab, Não", 2, 1, false, Como::Aba, QMessageBox::No, true, {fechar}, {"00001"}},
        {"Fechar, Sim, the step refused",
         2,
         1,
         true,
         Como::Fechar,
         QMessageBox::Yes,
         false,
         {fechar, recusa},
         {"00001"}},
        {"step 1", 2, 0, false, Como::Fechar, QMessageBox::Cancel, true, {}, {"00001"}},
        {"viewing", 3, 1, false, Como::Fechar, QMessageBox::Cancel, true, {}, {"00001"}},
        {"viewing, tab", 3, 1, false, Como::Aba, QMessageBox::Cancel, true, {}, {"00001"}},
        {"Fechar, Sim", 2, 1, false, Como::Fechar, QMessageBox::Yes, true, {fechar}, {"00001", "00005"}},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.nome);
        ASSERT_NE(abreWizard(), nullptr);
        ASSERT_TRUE(dm->VZQConfigs.locate(QStringLiteral("CONF_CODIGO"), Value(c)));
        opcao(k.opcao);
        for (int i = 0; i < k.passos; ++i) avanca();
        // Checks that each row really starts on the step it names before the representatives are
        // touched.
        ASSERT_EQ(wizard->NrPasso, k.passos + 1) << dialogs.messages().join(" / ").toStdString();
        if (k.passos > 0 && k.opcao == 2) {
            auto* p2 = passo<TFmCadConfigRep>();
            ASSERT_NE(p2, nullptr);
            marca(p2->CDSRepres, "CODREP", Value(QStringLiteral("00005")));
            if (k.desmarcaTodos)
                for (const char* r : {"00001", "00005"})
                    marca(p2->CDSRepres, "CODREP", Value(QString::fromLatin1(r)), false);
        }
        // The snapshot taken before closing. Rows expecting only 00001 saved compare against it
        // below, to show that nothing at all was written.
        const QStringList antes = retrato();
        dialogs.clear();
        dialogs.buttons = {k.resposta};
        if (k.como == Como::Fechar) {
            // A real mouse click, so the button's own click path runs.
            QTest::mouseClick(wizard->btnSair, Qt::LeftButton);
        } else {
            // Press and release are sent separately at the centre of tab 0's close rectangle, as a
            // user's click on the tab's close mark would be.
            const QPoint p = main->bar->CloseButtonRect(0).center();
            QTest::mousePress(main->bar, Qt::LeftButton, {}, p);
            QTest::mouseRelease(main->bar, Qt::LeftButton, {}, p);
        }
        // Lets deferred deletion run before `wizard` and the tab list are checked.
        shelltest::settle();
        EXPECT_EQ(wizard.isNull(), k.fecha);
        EXPECT_EQ(dialogs.messages(), k.mensagens);
        EXPECT_EQ(reps(), k.gravados);
        // Only for rows that save nothing: every table the wizard writes must match the earlier
        // snapshot.
        if (k.gravados.size() == 1) EXPECT_EQ(retrato(), antes) << "nothing written";
        EXPECT_EQ(shelltest::tabTexts(main->bar).isEmpty(), k.fecha);
        // A wizard kept open by "Cancelar" or by a refusal is closed here, so the next row opens a
        // fresh one.
        if (!k.fecha) {
            ASSERT_FALSE(wizard.isNull());
            EXPECT_EQ(wizard->NrPasso, k.passos + 1) << "the wizard stays where it was";
            fechaWizard();
            shelltest::settle();
        }
        ASSERT_TRUE(wizard.isNull());
    }

    // On the last step only the release saves: asked whether to close without it.
    ASSERT_NE(abreWizard(), nullptr);
    ASSERT_TRUE(dm->VZQConfigs.locate(QStringLiteral("CONF_CODIGO"), Value(c)));
    opcao(2);
    // Eight presses from step 1 reach step 9 in change mode.
    for (int i = 1; i < 9; ++i) avanca();
    ASSERT_EQ(wizard->NrPasso, 9) << dialogs.messages().join(" / ").toStdString();
    // "Não" must come first: it keeps the wizard, so the same wizard can then be asked again and
    // closed with "Sim".
    for (const auto resposta : {QMessageBox::No, QMessageBox::Yes}) {
        dialogs.clear();
        dialogs.buttons = {resposta};
        QTest::mouseClick(wizard->btnSair, Qt::LeftButton);
        shelltest::settle();
        ASSERT_EQ(dialogs.messages().size(), 1);
        EXPECT_TRUE(dialogs.messages().first().contains(QString::fromUtf8("não foi liberada")));
        // The last-step question ends with asking whether to close anyway, not with the save
        // question of other steps.
        EXPECT_TRUE(dialogs.messages().first().endsWith(QStringLiteral("Deseja fechar assim mesmo?")));
        EXPECT_EQ(wizard.isNull(), resposta == QMessageBox::Yes);
    }

    // The main window's close asks once, as the program's end does; "Não" ends without saving.
    ASSERT_NE(abreWizard(), nullptr);
    ASSERT_TRUE(dm->VZQConfigs.locate(QStringLiteral("CONF_CODIGO"), Value(c)));
    opcao(2);
    avanca();
    ASSERT_NE(passo<TFmCadConfigRep>(), nullptr);
    // 00005 was saved by the "Fechar, Sim" row, so unticking it is an unsaved change that makes
    // the close ask.
    marca(passo<TFmCadConfigRep>()->CDSRepres, "CODREP", Value(QStringLiteral("00005")), false);
    const QStringList antes = retrato();
    dialogs.clear();
    dialogs.buttons = {QMessageBox::No};
    // Closing the main window asks once, with the "encerrar" text. "Não" lets it close with
    // nothing saved.
    EXPECT_TRUE(main->form->close());
    shelltest::settle();
    EXPECT_EQ(dialogs.messages(), QStringList{encerrar}) << "asked once";
    EXPECT_FALSE(main->form->isVisible());
    EXPECT_EQ(retrato(), antes);
}

TEST_F(WizardTest, ViewModeSavesNothing)
{
    // Besides the usual rows, one released product and two released grid items (sizes M and G) are
    // added, which the view steps list.
    const int c = configuracaoCompleta("Só leitura");
    // Viewing reads the released products (the price step lists the saved prices of those).
    exec(
        "INSERT INTO PRODUTO (PROD_CONF, PROD_CODI, PROD_DESC, PROD_COLECAO) VALUES (:C, '1001', 'Camiseta', "
        "'0001')",
        {{"C", Value(c)}});
    // Its released item grid, which the sold-out step lists.
    for (const char* tam : {"M", "G"})
        exec(
            "INSERT INTO PA_ITEN (PAIT_CONFIG, PAIT_CODI, PAIT_COR, PAIT_TAM, PAIT_DSCOR, PAIT_IDESGOTADO, "
            "PAIT_BLOQUEIA_EST, PAIT_FAIXA_TAM, PAIT_POS_TAM, PAIT_GRUPO_COR) VALUES (:C, '1001', '001', :T, "
            "'Branco', 'N', 'N', 'NORM', 1, '01')",
            {{"C", Value(c)}, {"T", Value(QString::fromLatin1(tam))}});
    // Viewing must leave every table the wizard writes exactly as this snapshot.
    const QStringList antes = retrato();
    TFmPrincipal* w = abreWizard();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(dm->VZQConfigs.locate(QStringLiteral("CONF_CODIGO"), Value(c)));
    // Option 3 views the configuration under VZQConfigs' cursor.
    opcao(3);
    avanca();
    auto* p2 = passo<TFmCadConfigRep>();
    ASSERT_NE(p2, nullptr);
    // In view mode step 2's grid is read-only and the header controls are disabled.
    EXPECT_TRUE(p2->DBGPadrao->ReadOnly());
    EXPECT_FALSE(p2->DBEDDESCRICAO->isEnabled());
    EXPECT_FALSE(p2->DBLCBNomeEmpresa->isEnabled());
    EXPECT_FALSE(p2->DBRGTipoItem->isEnabled());
    // The configuration's own representatives, with the ERP's names.
    EXPECT_EQ(selecao(p2->CDSRepres, "NOMREP"), QStringList{"João Carlos Pereira=S"});
    // Unticking in view mode is neither checked nor saved.
    marca(p2->CDSRepres, "CODREP", Value(QStringLiteral("00001")), false);
    avanca();
    ASSERT_NE(passo<TFmColecao>(), nullptr) << dialogs.messages().join(" / ").toStdString();
    EXPECT_TRUE(passo<TFmColecao>()->DBGPadrao->ReadOnly());
    avanca();
    auto* p4 = passo<TFmCondicao>();
    ASSERT_NE(p4, nullptr);
    ASSERT_TRUE(p4->CDSCondicao.locate(QStringLiteral("CODCOND"), Value(qint64(2))));
    // The rate shows the saved 2.5 from configuracaoCompleta, not the ERP's 1.50 seen in the new
    // configuration.
    EXPECT_EQ(p4->CDSCondicao.fieldByName("TAXA")->displayText(), "2,50");
    avanca();
    // The price step reads the configuration's own tables, read-only, without the band editor.
    auto* p5 = passo<vz::app::TFmTabPreco>();
    ASSERT_NE(p5, nullptr) << dialogs.messages().join(" / ").toStdString();
    EXPECT_EQ(w->NrPasso, 5);
    // In view mode the band editor's button is hidden, and the values grid is read-only.
    EXPECT_FALSE(p5->btnFaixa->isVisible());
    EXPECT_TRUE(p5->DBGVlrQtd->ReadOnly());
    EXPECT_EQ(p5->TabelasCarregadas(), QSet<QString>{"001"});
    // Three presses from step 5 reach step 8.
    for (int i = 5; i < 8; ++i) avanca();
    // Sold-out step: marks and dates write at once, so none of their actions is on while viewing,
    // and the list does not change behind the database's back.
    auto* p8 = passo<vz::app::TFmItensEsgotados>();
    ASSERT_NE(p8, nullptr) << dialogs.messages().join(" / ").toStdString();
    EXPECT_TRUE(p8->VZDBGrid->ReadOnly());
    // These actions write marks and dates at once, so in view mode each must be disabled.
    for (QAction* a :
         {p8->EsgotarItem, p8->EsgotarItemCor, p8->AlterarDatadeEntrega1, p8->AlterarDataDeEntregaTodos1})
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    vz::data::DataSet& itens = p8->CDSPRODUTOS;
    ASSERT_EQ(itens.recordCount(), 2);
    // Reads IdRetira of each row in order. It moves the dataset's cursor, which is why the cursor
    // is placed with first() before the clicks.
    const auto retiradas = [&] {
        QStringList out;
        for (itens.first(); !itens.eof(); itens.next()) out << itens.fieldByName("IdRetira")->asString();
        return out;
    };
    itens.first();
    // Calling the handlers directly checks that they write nothing in view mode even when called,
    // beyond the disabled actions.
    p8->EsgotarItemClick();
    p8->EsgotarItemCorClick();
    EXPECT_EQ(retiradas(), QStringList({"N", "N"}));
    // A title click on "Retira" does not tick every row of the read-only grid either.
    p8->VZDBGrid->TitleClick(p8->VZDBGrid->GetColumn("IdRetira"));
    EXPECT_EQ(retiradas(), QStringList({"N", "N"}));
    // The released grid has no balance: unknown, not drawn red.
    for (int r = 0; r < p8->VZDBGrid->model()->rowCount(); ++r) {
        EXPECT_TRUE(p8->VZDBGrid->RowValue(r, "Saldo").isNull()) << r;
        vz::TDrawCellInfo cell;
        cell.Row = r;
        // The grid's draw handler runs with no painter, and the font colour it leaves in `cell` is
        // checked.
        p8->VZDBGrid->OnDrawColumnCell(p8->VZDBGrid, nullptr, cell);
        EXPECT_NE(cell.Font, QColor(Qt::red)) << r;
    }
    avanca();
    auto* p9 = passo<vz::app::TFmLiberacao>();
    ASSERT_NE(p9, nullptr) << dialogs.messages().join(" / ").toStdString();
    // The release step hides its confirm and background-image buttons and disables the validity
    // date in view mode.
    EXPECT_FALSE(p9->btnConfirmar->isVisible());
    EXPECT_FALSE(p9->BtnImgFundo->isVisible());
    EXPECT_FALSE(p9->DBEDDTVALIDADE->isEnabled());
    EXPECT_EQ(retrato(), antes);
}

TEST_F(WizardTest, DeleteRefusedForAReleasedConfigurationDoneForAnother)
{
    const int liberada = configuracaoCompleta("Liberada");
    // A release date on the first configuration makes it impossible to delete. The second stays
    // open.
    exec("UPDATE CONFIG SET CONF_DTLIBERACAO = CURRENT_DATE WHERE CONF_CODIGO = :C",
         {{"C", Value(liberada)}});
    const int aberta = configuracaoCompleta("Aberta");
    TFmPrincipal* w = abreWizard();
    ASSERT_NE(w, nullptr);
    // Option 4 swaps the forward button for "Excluir".
    opcao(4);
    EXPECT_FALSE(w->btnAvancar->isVisible());
    EXPECT_TRUE(w->BtnExcluir->isVisible());

    ASSERT_TRUE(dm->VZQConfigs.locate(QStringLiteral("CONF_CODIGO"), Value(liberada)));
    // "Sim" answers the confirmation. The released configuration is then refused with a second
    // message, and both rows remain.
    dialogs.buttons = {QMessageBox::Yes};
    w->BtnExcluir->click();
    EXPECT_EQ(dialogs.messages(),
              QStringList({"Confirma a Exclusão?", "Carga já Liberada! Não pode excluir."}));
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM CONFIG"), QStringList{"2"});

    // Answering No deletes nothing; Yes deletes the configuration and its rows, the list is reloaded.
    ASSERT_TRUE(dm->VZQConfigs.locate(QStringLiteral("CONF_CODIGO"), Value(aberta)));
    dialogs.clear();
    // "Não" to the confirmation deletes nothing. The message box offered exactly Yes and No.
    dialogs.buttons = {QMessageBox::No};
    w->BtnExcluir->click();
    EXPECT_EQ(dialogs.messageRequests()[0].buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM CONFIG"), QStringList{"2"});
    // The cursor is placed on the open configuration again before the second delete.
    ASSERT_TRUE(dm->VZQConfigs.locate(QStringLiteral("CONF_CODIGO"), Value(aberta)));
    dialogs.clear();
    dialogs.buttons = {QMessageBox::Yes};
    w->BtnExcluir->click();
    // With "Sim" the open configuration and its representative rows go, and the success message
    // follows the confirmation.
    EXPECT_EQ(dialogs.messages(), QStringList({"Confirma a Exclusão?", "Carga excluída"}));
    EXPECT_EQ(linhas("SELECT CONF_CODIGO FROM CONFIG"), QStringList{QString::number(liberada)});
    EXPECT_TRUE(
        linhas("SELECT CODREP FROM CONFIG_REPRES WHERE CONF_CODIGO = :C", {{"C", Value(aberta)}}).isEmpty());
    ASSERT_TRUE(dm->VZQConfigs.active());
    // VZQConfigs is reopened after the delete and lists only the released configuration.
    EXPECT_EQ(dm->VZQConfigs.recordCount(), 1);
}

TEST_F(WizardTest, BackFromStepThreeKeepsTheTicksOfStepTwo)
{
    TFmPrincipal* w = abreWizard();
    ASSERT_NE(w, nullptr);
    avanca();
    auto* p2 = passo<TFmCadConfigRep>();
    ASSERT_NE(p2, nullptr);
    cabecalho(p2, QStringLiteral("Volta"));
    marca(p2->CDSRepres, "CODREP", Value(QStringLiteral("00002")));
    marca(p2->CDSRepres, "CODREP", Value(QStringLiteral("00006")));
    // Leaving step 2 saves a new configuration, which is a change from then on.
    avanca();
    ASSERT_NE(passo<TFmColecao>(), nullptr);
    dialogs.clear();
    w->btnVoltar->click();
    // Unlike step 6, "Voltar" shows the same step-2 form, so its ticks and header text are kept.
    EXPECT_EQ(passo<TFmCadConfigRep>(), p2);
    EXPECT_EQ(w->NrPasso, 2);
    EXPECT_EQ(w->TCPrincipal->currentIndex(), 1);
    EXPECT_TRUE(w->btnVoltar->isVisible()); // a change now
    // The ticked rows come back in the grid's name order: 00006 before 00002.
    EXPECT_EQ(selecao(p2->CDSRepres, "CODREP").filter("=S"), QStringList({"00006=S", "00002=S"}));
    EXPECT_EQ(p2->DBEDDESCRICAO->text(), "Volta");
    // "Voltar" on step 2 shows step 2 anew.
    w->btnVoltar->click();
    EXPECT_EQ(w->NrPasso, 2);
    EXPECT_EQ(passo<TFmCadConfigRep>(), p2);
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(" / ").toStdString();
}

TEST_F(WizardTest, ChangingTheCompanyReloadsTheRepresentatives)
{
    TFmPrincipal* w = abreWizard();
    ASSERT_NE(w, nullptr);
    avanca();
    auto* p2 = passo<TFmCadConfigRep>();
    ASSERT_NE(p2, nullptr);
    cabecalho(p2, QStringLiteral("Empresa"));
    // The representative ticked under company _001.
    marca(p2->CDSRepres, "CODREP", Value(QStringLiteral("00001")));
    EXPECT_EQ(selecao(p2->CDSRepres, "NOMREP").filter("=S"), QStringList{"João Carlos Pereira=S"});
    // Choosing company _002 (type left as it is) must reload the grid from that company's
    // representatives.
    cabecalho(p2, QStringLiteral("Empresa"), QStringLiteral("_002"), -1);
    EXPECT_EQ(dm->EmpresaPat(), "_002");
    // The reload lists only _002's two representatives, none ticked, so the earlier tick is
    // dropped.
    EXPECT_EQ(selecao(p2->CDSRepres, "NOMREP"),
              QStringList({"Cláudio Hoffmann=N", "Fernanda Schütz Lemos=N"}));
}

// ---- the check messages ---------------------------------------------------------------------------------------

TEST_F(WizardTest, CheckMessagesOfTheSteps)
{
    // Step 5 is StubTabPreco, whose band maximum the "99999" case lowers.
    comPasso5();
    const QString semPrazo = QStringLiteral("Favor selecionar pelo menos um Prazo na grade");
    // A case names the message expected on the next "Avançar", the step the wizard must stay on,
    // and, when given, the widget that must then have focus.
    struct Caso {
        const char* nome;
        // Brings the wizard to the step and leaves it as the user would before "Avançar".
        std::function<void(WizardTest&)> prepara;
        QString mensagem;
        int passo;
        // The field the message names, which has the focus afterwards (none: not checked).
        std::function<QWidget*(WizardTest&)> foco = nullptr;
    };
    // The grid of the current step, when that step derives from TFmPadraoGrid. For other steps it
    // is null, so a focus check against it would fail.
    const auto grade = [](WizardTest& t) -> QWidget* {
        auto* p = qobject_cast<vz::app::TFmPadraoGrid*>(t.wizard->PassoAtual());
        return p ? p->DBGPadrao : nullptr;
    };
    // A new configuration on step 2 with the given header and 00001 ticked. A blank or negative
    // argument leaves that part invalid.
    auto novo = [](WizardTest& t, const QString& desc, const QString& emp, int tipo) {
        t.avanca();
        auto* p2 = t.passo<TFmCadConfigRep>();
        ASSERT_NE(p2, nullptr);
        t.cabecalho(p2, desc, emp, tipo);
        t.marca(p2->CDSRepres, "CODREP", Value(QStringLiteral("00001")));
    };
    // A changed configuration up to step n.
    const int checagem = configuracaoCompleta("Checagem");
    // Selects that configuration, chooses change, and presses n−1 times to reach step n. For n =
    // 5, four presses pass steps 1 to 4 unchanged.
    auto ate = [checagem](WizardTest& t, int n) {
        const int c = checagem;
        ASSERT_TRUE(t.dm->VZQConfigs.locate(QStringLiteral("CONF_CODIGO"), Value(c)));
        t.opcao(2);
        for (int i = 1; i < n; ++i) t.avanca();
        ASSERT_EQ(t.wizard->NrPasso, n) << t.dialogs.messages().join(" / ").toStdString();
    };
    // Unticks every row. The cursor is left past the last row.
    auto desmarcaTudo = [](vz::data::DataSet& ds) {
        for (ds.first(); !ds.eof(); ds.next()) {
            ds.edit();
            ds.fieldByName(QStringLiteral("IDSELECIONADO"))->setAsString(QStringLiteral("N"));
            ds.post();
        }
    };
    const std::vector<Caso> casos = {
        {"blank description",
         [&](WizardTest& t) { novo(t, QStringLiteral("   "), QStringLiteral("_001"), 0); },
         "Descrição da configuração inválida. Impossível Continuar.", 2,
         [](WizardTest& t) -> QWidget* { return t.passo<TFmCadConfigRep>()->DBEDDESCRICAO; }},
        {"no company",
         [&](WizardTest& t) {
             // The description and item type are set, but no company is chosen, so only the
             // company check fails.
             t.avanca();
             auto* p2 = t.passo<TFmCadConfigRep>();
             ASSERT_NE(p2, nullptr);
             t.digita(p2->DBEDDESCRICAO, QStringLiteral("Sem empresa"));
             p2->rgTipoItem->button(0)->click();
         },
         "Empresa inválida. Impossível Continuar.", 2,
         [](WizardTest& t) -> QWidget* { return t.passo<TFmCadConfigRep>()->DBLCBNomeEmpresa; }},
        {"no item type",
         [&](WizardTest& t) { novo(t, QStringLiteral("Sem tipo"), QStringLiteral("_001"), -1); },
         "Tipo do Item inválido. Impossível Continuar.", 2,
         [](WizardTest& t) -> QWidget* { return t.passo<TFmCadConfigRep>()->rgTipoItem->button(0); }},
        {"no representative",
         [&](WizardTest& t) {
             novo(t, QStringLiteral("Sem representante"), QStringLiteral("_001"), 0);
             desmarcaTudo(t.passo<TFmCadConfigRep>()->CDSRepres);
         },
         "Favor selecionar pelo menos um Representante na grade", 2, grade},
        {"inactive representatives: the first in grid order",
         [&](WizardTest& t) {
             // 00001 is ticked by `novo`, then 00005 and 00003. Both are made inactive only after
             // the grid was loaded, so the grid still lists them. In name order 00003 comes before
             // 00005, so the message names 00003.
             novo(t, QStringLiteral("Inativos"), QStringLiteral("_001"), 0);
             auto& ds = t.passo<TFmCadConfigRep>()->CDSRepres;
             t.marca(ds, "CODREP", Value(QStringLiteral("00005")));
             t.marca(ds, "CODREP", Value(QStringLiteral("00003")));
             t.exec("UPDATE REPRESEN SET IDATIVO = 'N' WHERE CODREP IN ('00003', '00005')");
         },
         "Representante : 00003 - Antônio Gonçalves Filho\rNão está Ativo! Operação Cancelada!", 2,
         [&](WizardTest& t) -> QWidget* {
             // On the row of the representative named.
             EXPECT_EQ(t.passo<TFmCadConfigRep>()->CDSRepres.fieldByName("CODREP")->asString(), "00003");
             // The grid gets the focus, and its cursor is on the row of the representative named.
             return grade(t);
         }},
        {"no collection",
         [&](WizardTest& t) {
             ate(t, 3);
             desmarcaTudo(t.passo<TFmColecao>()->CDSColecao);
         },
         "Favor selecionar pelo menos uma Coleção na grade", 3, grade},
        {"no payment condition",
         [&](WizardTest& t) {
             ate(t, 4);
             desmarcaTudo(t.passo<TFmCondicao>()->CDSCondicao);
         },
         "Favor selecionar pelo menos uma Condição de Pagamento na grade", 4, grade},
        {"last quantity band ending at 99999",
         [&](WizardTest& t) {
             // Set before `ate` reaches step 5, so the StubTabPreco built there holds a last band
             // ending at 99999.
             StubTabPreco::maximo = 99999;
             ate(t, 5);
         },
         QString::fromUtf8(
             "No cadastro de faixas, deve haver um registro com a quantidade máxima 999999\r\n\r\n"
             "Exemplo:\r\n\r\nQtde. Mínima                   Qtde. Máxima\r\n"
             "        0                                         500\r\n"
             "      501                                   999999"),
         5},
        {"no delivery period",
         [&](WizardTest& t) {
             // Put back for this case, since the previous one lowered it and it is static.
             StubTabPreco::maximo = 999999;
             ate(t, 6);
             desmarcaTudo(t.passo<TFmPrazos>()->CDSPrazos);
         },
         semPrazo, 6, grade},
    };
    // The focus checks need an active window.
    main->form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main->form));
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Every representative active again before each case, undoing the "inactive
        // representatives" case.
        exec("UPDATE REPRESEN SET IDATIVO = 'S'");
        ASSERT_NE(abreWizard(), nullptr);
        c.prepara(*this);
        // ASSERTs inside the lambdas only leave the lambda. This stops the test instead of
        // pressing "Avançar" from the wrong step.
        if (HasFatalFailure()) return;
        const QStringList antes = retrato();
        // Focus starts on "Avançar", so a refusal's move to the named field shows up in
        // focusWidget.
        wizard->btnAvancar->setFocus(Qt::MouseFocusReason);
        avanca();
        EXPECT_EQ(dialogs.messages(), QStringList{c.mensagem});
        if (c.foco) {
            EXPECT_EQ(QApplication::focusWidget(), c.foco(*this));
        }
        // Check messages are titled with kTitulo and use the information icon.
        if (!dialogs.messageRequests().isEmpty()) {
            EXPECT_EQ(dialogs.messageRequests()[0].title, kTitulo);
            EXPECT_EQ(dialogs.messageRequests()[0].icon, vz::ui::DlgIcon::Information);
        }
        EXPECT_EQ(wizard->NrPasso, c.passo);
        // A refused step writes nothing.
        EXPECT_EQ(retrato(), antes);
        // Each case closes its wizard, answering the close question, before the next opens one.
        fechaWizard();
        shelltest::settle();
    }
}

TEST(WizardChecks, PriceBandMaximum)
{
    vz::ui::ScriptedDialogs dialogs;
    const QString mensagem = QString::fromUtf8(
        "No cadastro de faixas, deve haver um registro com a quantidade máxima 999999\r\n\r\nExemplo:\r\n\r\n"
        "Qtde. Mínima                   Qtde. Máxima\r\n"
        "        0                                         500\r\n"
        "      501                                   999999");
    const struct {
        qint64 maximo;
        bool passa;
    } casos[] = {{99999, false}, {999998, false}, {1000000, false},
                 {999999, true}, {9999999, true}, {99999999, true}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.maximo);
        dialogs.clear();
        vz::data::MemTable v;
        v.addFieldDef(QStringLiteral("NRFAIXA"), vz::data::FieldType::ftInteger);
        v.addFieldDef(QStringLiteral("QTDMAXIMA"), vz::data::FieldType::ftInteger);
        v.createDataSet();
        // The last band by number, whatever the row order and the filter.
        v.appendRecord({Value(qint64(2)), Value(c.maximo)});
        v.appendRecord({Value(qint64(1)), Value(qint64(500))});
        v.setFilter(QStringLiteral("NRFAIXA = 1"));
        v.setFiltered(true);
        EXPECT_EQ(vz::app::TFmTabPreco::CheckPriceBands(v, QStringLiteral("Vevezuzozuze Orvek ZEL")),
                  c.passa);
        // After the check the table is still filtered and is indexed by NRFAIXA.
        EXPECT_TRUE(v.filtered());
        EXPECT_EQ(v.indexFieldNames(), "NRFAIXA");
        // The message appears only when the check fails.
        EXPECT_EQ(dialogs.messages(), c.passa ? QStringList() : QStringList{mensagem});
    }
}

// Pictures of every step at the two screen sizes, for a person to look at: only when
// VZ_WIZARD_SHOTS names a folder (run under xvfb-run with QT_QPA_PLATFORM=xcb).
TEST_F(WizardTest, Pictures)
{
    const QString pasta = qEnvironmentVariable("VZ_WIZARD_SHOTS");
    // Runs only when VZ_WIZARD_SHOTS is set; otherwise the test is skipped.
    if (pasta.isEmpty()) GTEST_SKIP() << "VZ_WIZARD_SHOTS not set";
    comPasso5();
    configuracaoCompleta("Carga Inverno 2025 – Região Sul");
    configuracaoCompleta("Coleção Alto Verão – Nordeste");
    // Four window sizes. For each one, a new configuration is made through every step and
    // pictured.
    for (const QSize tamanho : {QSize(950, 498), QSize(1024, 768), QSize(1280, 800), QSize(1920, 1080)}) {
        main->form->resize(tamanho);
        TFmPrincipal* w = abreWizard();
        ASSERT_NE(w, nullptr);
        // Runs pending events and waits 50 ms before grabbing the main form. The file is named
        // "<folder>/<width>x<height>-<name>.png", for example "1024x768-3-colecoes.png".
        auto foto = [&](const QString& nome) {
            shelltest::settle();
            QTest::qWait(50);
            main->form->grab().save(QStringLiteral("%1/%2x%3-%4.png")
                                        .arg(pasta)
                                        .arg(tamanho.width())
                                        .arg(tamanho.height())
                                        .arg(nome));
        };
        foto(QStringLiteral("1-inicial"));
        opcao(0);
        avanca();
        auto* p2 = passo<TFmCadConfigRep>();
        ASSERT_NE(p2, nullptr);
        cabecalho(p2, QStringLiteral("Carga Primavera – São Paulo"));
        marca(p2->CDSRepres, "CODREP", Value(QStringLiteral("00001")));
        marca(p2->CDSRepres, "CODREP", Value(QStringLiteral("00005")));
        foto(QStringLiteral("2-representantes"));
        avanca();
        marca(passo<TFmColecao>()->CDSColecao, "CODIGO", Value(QStringLiteral("0001")));
        foto(QStringLiteral("3-colecoes"));
        avanca();
        marca(passo<TFmCondicao>()->CDSCondicao, "CODCOND", Value(qint64(2)));
        foto(QStringLiteral("4-condicoes"));
        avanca();
        foto(QStringLiteral("5-precos"));
        {
            // The band editor is shown on its own on the stack, pictured, and destroyed at the end
            // of the block.
            vz::app::TFmCadFaixas faixas(main->form);
            faixas.show();
            shelltest::settle();
            QTest::qWait(50);
            faixas.grab().save(QStringLiteral("%1/%2x%3-5-faixas.png")
                                   .arg(pasta)
                                   .arg(tamanho.width())
                                   .arg(tamanho.height()));
        }
        avanca();
        foto(QStringLiteral("6-prazos"));
        avanca();
        foto(QStringLiteral("7-cotas"));
        avanca();
        foto(QStringLiteral("8-esgotados"));
        avanca();
        foto(QStringLiteral("9-liberacao"));
        // The static message window is shown, pictured alone as "aguarde.png", and hidden again.
        vz::app::TFmPrincipal::MostraMensagem(QStringLiteral("Aguarde... Atualizando Clientes."));
        shelltest::settle();
        vz::app::FmMensagem->grab().save(pasta + QStringLiteral("/aguarde.png"));
        vz::app::TFmPrincipal::EscondeMensagem();
        fechaWizard();
        shelltest::settle();
        // Step 2 turned the option to change when it saved. It is set back to new so the next size
        // starts a new configuration again.
        dm->setOpcaoSel(vz::coNova);
    }
}
