// The last three wizard steps on the demo ERP (Firebird embedded and PostgreSQL) and a fresh
// configuration database per test: a new configuration through all nine steps and released, the
// rows it leaves checked against the ERP rows they come from; a release that fails half-way leaves
// the configuration database as it was and succeeds like a clean run once the cause is gone; the
// locks after a synchronisation; the band editor, the sold-out marks and the date prompt.
#include "WizardFixture.h"

#include "app/wizard/UntCadConfigRep.h"
#include "app/wizard/UntCadFaixas.h"
#include "app/wizard/UntColecao.h"
#include "app/wizard/UntCondicao.h"
#include "app/wizard/UntItEsgotados.h"
#include "app/wizard/UntLiberacao.h"
#include "app/wizard/UntTabPreco.h"
#include "components/dateedit/VZDateEdit.h"
#include "platform/ui/FieldLinks.h"
#include "support/FifoDestravado.h"

#include <QAbstractButton>
#include <QAction>
#include <QBuffer>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <sys/stat.h>
#include <tuple>
#include <vector>

using namespace wizardtest;
using vz::app::TFmItensEsgotados;
using vz::app::TFmLiberacao;
using vz::app::TFmPrincipal;
using vz::app::TFmTabPreco;

namespace {

const QString kSucesso = QStringLiteral("Liberação da Configuração Efetuada!");
const QString kConcluida = QStringLiteral("Configuração concluída. O Programa será fechado.");

// Records the caption, maximum and value of the release step's bar at every paint.
class PinturasDaBarra : public QObject {
public:
    explicit PinturasDaBarra(TFmLiberacao* p) : m_passo(p) { p->PBProcesso->installEventFilter(this); }
    ~PinturasDaBarra() override
    {
        if (m_passo) m_passo->PBProcesso->removeEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && m_passo)
            vistas.push_back(
                {m_passo->LBProcesso->text(), m_passo->PBProcesso->maximum(), m_passo->PBProcesso->value()});
        return false;
    }
    std::vector<std::tuple<QString, int, int>> vistas;

private:
    QPointer<TFmLiberacao> m_passo;
};

class EtapasFinaisTest : public ::testing::TestWithParam<Server>, public WizardBase {
public:
    static void SetUpTestSuite() { vz::app::RegisterScreens(); }
    static void TearDownTestSuite() { vz::app::UnregisterScreens(); }

    void SetUp() override
    {
        const vztest::SharedDatabase& erpFb = vztest::erpFixture(Server::FirebirdEmbedded);
        VZ_REQUIRE_DB(erpFb);
        erp = &vztest::erpFixture(GetParam());
        VZ_REQUIRE_DB(*erp);
        // The data module's messages go through the dialog service, as in the program.
        vz::app::InstallApplicationServices();
    }
    void TearDown() override
    {
        fechaBases();
        vz::SetDMUserInterface(nullptr);
        for (const QString& s : desfazErp) vztest::execute(*erp, s);
    }

    void abre(const QString& script = {})
    {
        abreBases(erp->params, script);
        representantes({"00001", "00002", "00003", "00005", "00006"});
    }
    void erpMuda(const QString& faz, const QString& desfaz)
    {
        vztest::execute(*erp, faz);
        desfazErp.prepend(desfaz);
    }

    template <class T>
    T* passo() const
    {
        return qobject_cast<T*>(wizard ? wizard->PassoAtual() : nullptr);
    }
    void avanca()
    {
        dialogs.clear();
        wizard->btnAvancar->click();
    }
    static void marca(vz::data::DataSet& ds, const char* campo, const Value& valor, const char* coluna,
                      const char* novo = "S")
    {
        ASSERT_TRUE(ds.locate(QLatin1String(campo), valor)) << campo;
        ds.edit();
        ds.fieldByName(QLatin1String(coluna))->setAsString(QLatin1String(novo));
        ds.post();
    }

    // A new configuration through steps 1 to 8 as a user makes it (representatives 00001 and
    // 00005, collection 0001, condition 2, the default price table, every period, no quota); the
    // wizard left on step 9. Its code.
    int novaAteLiberacao()
    {
        if (!abreWizard()) return -1;
        avanca();
        auto* p2 = passo<vz::app::TFmCadConfigRep>();
        if (!p2) return -2;
        p2->DBEDDESCRICAO->setText(QStringLiteral("Carga Verão – Sul"));
        emit p2->DBEDDESCRICAO->textEdited(p2->DBEDDESCRICAO->text());
        emit p2->DBEDDESCRICAO->editingFinished();
        auto* link = p2->DBLCBNomeEmpresa->findChild<vz::ui::LookupComboLink*>();
        int i = 0;
        while (i < int(link->keys().size()) && link->keys()[std::size_t(i)].toString() != "_001") ++i;
        p2->DBLCBNomeEmpresa->setCurrentIndex(i);
        emit p2->DBLCBNomeEmpresa->activated(i);
        p2->rgTipoItem->button(0)->click();
        for (const char* r : {"00001", "00005"})
            marca(p2->CDSRepres, "CODREP", Value(QString::fromLatin1(r)), "IDSELECIONADO");
        avanca();
        auto* p3 = passo<vz::app::TFmColecao>();
        if (!p3) return -3;
        marca(p3->CDSColecao, "CODIGO", Value(QStringLiteral("0001")), "IDSELECIONADO");
        avanca();
        auto* p4 = passo<vz::app::TFmCondicao>();
        if (!p4) return -4;
        marca(p4->CDSCondicao, "CODCOND", Value(qint64(2)), "IDSELECIONADO");
        avanca();
        if (!passo<TFmTabPreco>()) return -5;
        avanca(); // prices
        avanca(); // periods
        avanca(); // quotas
        if (!passo<TFmItensEsgotados>()) return -8;
        avanca();
        if (!passo<TFmLiberacao>()) return -9;
        return int(dm->VZQCadConfig.fieldByName(QStringLiteral("CONF_CODIGO"))->asInteger());
    }

    // "Confirmar" with a validity date.
    void confirma(const QString& validade = QStringLiteral("31/12/2027"))
    {
        auto* p9 = passo<TFmLiberacao>();
        ASSERT_NE(p9, nullptr);
        p9->DBEDDTVALIDADE->setText(validade);
        dialogs.clear();
        p9->btnConfirmar->click();
    }

    // Every row a release writes or reads, as another workstation sees them.
    QStringList carga()
    {
        QStringList out = retrato();
        for (const char* sql :
             {"SELECT CONF_CODIGO, CONF_DTLIBERACAO, CONF_DTVALIDADE, CONF_DTDEENTREGA, CONF_DTATEENTREGA "
              "FROM "
              "CONFIG ORDER BY 1",
              "SELECT PROD_CONF, PROD_CODI, PROD_DESC, PROD_LINHA, PROD_DESCLINHA, PROD_DT_ENTREGA FROM "
              "PRODUTO "
              "ORDER BY 1, 2",
              "SELECT PAIT_CONFIG, PAIT_CODI, PAIT_COR, PAIT_TAM, PAIT_DSCOR, PAIT_IDESGOTADO, "
              "PAIT_BLOQUEIA_EST, "
              "PAIT_FAIXA_TAM, PAIT_POS_TAM, PAIT_GRUPO_COR FROM PA_ITEN ORDER BY 1, 2, 3, 4",
              "SELECT COD_CONFIG, COD_PAITEM, COR, TAM, ORDEM FROM PRODUTO_ORDEM ORDER BY 1, 2, 3, 4, 5",
              "SELECT CIE_CONFIG, CIE_CODI, CIE_COR, CIE_TAM FROM CONFIG_ITENS_ESGOTADOS ORDER BY 1, 2, 3, 4",
              "SELECT ENPR_CONFIG, ENPR_CODIGO, ENPR_DATA FROM ENTREGA_PROD ORDER BY 1, 2",
              "SELECT CLI_CODI, CLI_CODCLIERP, CLI_CODREP, CLI_CNPJ, CLI_NOME, CLI_IDSTATUS, CLI_PRZMEDIO "
              "FROM "
              "CLIENTE ORDER BY 1",
              "SELECT CONT_CCLI, CONT_ITEM, CONT_NOME, CONT_FONE FROM CONTATO_CLI ORDER BY 1, 2"})
            out << linhas(QString::fromLatin1(sql)).join(QStringLiteral(" / "));
        return out;
    }
    QStringList erpLinhas(const QString& sql) { return vztest::rows(dm->VZDtERP, sql); }

    const vztest::SharedDatabase* erp = nullptr;
    QStringList desfazErp;
};

} // namespace

// ---- end to end -----------------------------------------------------------------------------------------

TEST_P(EtapasFinaisTest, NewConfigurationThroughAllNineStepsIsReleased)
{
    abre();
    const int c = novaAteLiberacao();
    ASSERT_GT(c, 0) << c << " " << dialogs.messages().join(" / ").toStdString();

    // Step 5 wrote the default band on the empty FAIXAS and saved the ticked default table.
    EXPECT_EQ(linhas("SELECT FAIX_NRFAIXA, FAIX_QTDMINIMA, FAIX_QTDMAXIMA FROM FAIXAS"),
              QStringList{"1|0|99999999"});
    EXPECT_EQ(linhas("SELECT TABP_REGIAO FROM TABPRECO WHERE TABP_CONFIG = :C", {{"C", Value(c)}}),
              QStringList{"001"});
    EXPECT_EQ(
        linhas("SELECT DISTINCT PREC_QTDMINIMA, PREC_QTDMAXIMA FROM TABPRE_PRODUTO WHERE PREC_CONFIG = :C",
               {{"C", Value(c)}}),
        QStringList{"0|99999999"});

    // Step 8, shown again: a variant marked sold out is written at once.
    wizard->btnVoltar->click();
    auto* p8 = passo<TFmItensEsgotados>();
    ASSERT_NE(p8, nullptr);
    ASSERT_GT(p8->CDSPRODUTOS.recordCount(), 1);
    p8->CDSPRODUTOS.first();
    const QString codigo = p8->CDSPRODUTOS.fieldByName("Codigo")->asString();
    const QString cor = p8->CDSPRODUTOS.fieldByName("CorCod")->asString();
    const QString tam = p8->CDSPRODUTOS.fieldByName("Tam")->asString();
    p8->CDSPRODUTOS.edit();
    p8->CDSPRODUTOS.fieldByName("IdRetira")->setAsString("S");
    EXPECT_EQ(linhas("SELECT CIE_CODI, CIE_COR, CIE_TAM FROM CONFIG_ITENS_ESGOTADOS WHERE CIE_CONFIG = :C",
                     {{"C", Value(c)}}),
              QStringList{codigo + "|" + cor + "|" + tam});
    p8->CDSPRODUTOS.post();
    avanca();
    ASSERT_NE(passo<TFmLiberacao>(), nullptr);
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM CONFIG WHERE CONF_DTLIBERACAO IS NOT NULL"), QStringList{"0"});

    // What the bar showed each time it was painted during the release, under which caption.
    PinturasDaBarra pinturas(passo<TFmLiberacao>());
    // The progress text when the release is reported done: no operation is running any more.
    QPointer<QLabel> rotulo = passo<TFmLiberacao>()->LBProcesso;
    QStringList legendas;
    dialogs.onRequest = [&](const vz::ui::ScriptedDialogs::Request& r) {
        legendas << r.text + QStringLiteral(": ") + (rotulo ? rotulo->text() : QStringLiteral("<sem passo>"));
    };
    confirma();
    dialogs.onRequest = nullptr;
    EXPECT_EQ(dialogs.messages(), QStringList({kSucesso, kConcluida}));
    ASSERT_FALSE(legendas.isEmpty());
    EXPECT_EQ(legendas.first(), kSucesso + QStringLiteral(": "));
    // While the item statement ran, before its rows were counted, the bar was seen working.
    const QString itensLegenda = QStringLiteral("Gravando os Dados Adicionais dos Produtos");
    int pulsos = 0, maximoItens = -1;
    for (const auto& [legenda, maximo, valor] : pinturas.vistas)
        if (legenda == itensLegenda) {
            if (maximo == 10 && valor > 0) ++pulsos;
            maximoItens = maximo;
        }
    ASSERT_GT(maximoItens, 10);
    EXPECT_GT(pulsos, 0);
    shelltest::settle();
    EXPECT_TRUE(wizard.isNull());

    // Products: those of collection 0001 that are active, priced in table 001 and have an active item.
    EXPECT_EQ(
        linhas("SELECT PROD_CODI FROM PRODUTO WHERE PROD_CONF = :C ORDER BY 1", {{"C", Value(c)}}),
        erpLinhas("SELECT P.CODIGO FROM PRODUTO_001 P WHERE P.COLECAO = '0001' AND P.ATIVO = 'S' "
                  "AND EXISTS (SELECT 1 FROM TABPRECO_001 TP WHERE TP.REGIAO = '001' AND TP.CODIGO = "
                  "P.CODIGO AND TP.TIPO = 'P') AND EXISTS (SELECT 1 FROM PA_ITEN_001 PI WHERE PI.CODIGO = "
                  "P.CODIGO AND PI.ATIVO = 'S') ORDER BY 1"));
    // Items: only of products of the chosen collection; sold out exactly the variant marked.
    const QStringList colecao = erpLinhas("SELECT CODIGO FROM PRODUTO_001 WHERE COLECAO = '0001'");
    const QStringList itens =
        linhas("SELECT DISTINCT PAIT_CODI FROM PA_ITEN WHERE PAIT_CONFIG = :C", {{"C", Value(c)}});
    EXPECT_FALSE(itens.isEmpty());
    for (const QString& i : itens) EXPECT_TRUE(colecao.contains(i)) << i.toStdString();
    EXPECT_EQ(linhas("SELECT PAIT_CODI, PAIT_COR, PAIT_TAM FROM PA_ITEN WHERE PAIT_CONFIG = :C AND "
                     "PAIT_IDESGOTADO = 'S'",
                     {{"C", Value(c)}}),
              QStringList{codigo + "|" + cor + "|" + tam});
    // Item order: every ERP row of type V.
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM PRODUTO_ORDEM WHERE COD_CONFIG = :C", {{"C", Value(c)}}),
              erpLinhas("SELECT COUNT(*) FROM PRODUTO_ORDEM_001 WHERE TIPO = 'V'"));
    // Clients: one row per active ERP client of 00001 and 00005, own or through CLI_COM.
    const QStringList pares = erpLinhas(
        "SELECT CLI.CODCLI, CLI.CODREP FROM ENTIDADE_001 CLI WHERE CLI.TIPO_ENTIDADE IN ('C', 'CF') "
        "AND CLI.CODREP IN ('00001', '00005') AND CLI.ATIVO = 'S' UNION SELECT COM.CODCLI, COM.CODREP "
        "FROM CLI_COM_001 COM JOIN ENTIDADE_001 CLI ON CLI.CODCLI = COM.CODCLI WHERE "
        "CLI.TIPO_ENTIDADE IN ('C', 'CF') AND COM.CODREP IN ('00001', '00005') AND CLI.ATIVO = 'S' "
        "ORDER BY 1, 2");
    EXPECT_FALSE(pares.isEmpty());
    EXPECT_EQ(linhas("SELECT CLI_CODCLIERP, CLI_CODREP FROM CLIENTE ORDER BY 1, 2"), pares);
    // Contacts: the named ERP contacts of each client row.
    int contatos = 0;
    for (const QString& p : pares)
        contatos += vztest::scalar(dm->VZDtERP,
                                   "SELECT COUNT(*) FROM CONTATO_001 WHERE CODCLI = :C AND NOME IS "
                                   "NOT NULL",
                                   {{"C", Value(p.section(u'|', 0, 0))}})
                        .toInt();
    EXPECT_GT(contatos, 0);
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM CONTATO_CLI"), QStringList{QString::number(contatos)});
    // Release, validity and delivery dates.
    EXPECT_EQ(linhas("SELECT CAST(CONF_DTLIBERACAO AS DATE) - CURRENT_DATE, CAST(CONF_DTVALIDADE AS DATE), "
                     "CAST(CONF_DTDEENTREGA AS DATE), CAST(CONF_DTATEENTREGA AS DATE) FROM CONFIG WHERE "
                     "CONF_CODIGO = :C",
                     {{"C", Value(c)}})
                  .join("")
                  .section(u'|', 0, 0),
              "0");
    const QString datas =
        linhas("SELECT EXTRACT(YEAR FROM CONF_DTVALIDADE), EXTRACT(YEAR FROM CONF_DTDEENTREGA), "
               "EXTRACT(YEAR FROM CONF_DTATEENTREGA) FROM CONFIG WHERE CONF_CODIGO = :C",
               {{"C", Value(c)}})
            .join("");
    EXPECT_EQ(datas, "2027|2000|2050");
}

// ---- a release that fails ---------------------------------------------------------------------------------

namespace {

// Refuses the PA_ITEN rows of product 1002 while T_FALHA has a row.
const char* kRecusaItem = R"(
CREATE TABLE T_FALHA (ID INTEGER);
CREATE EXCEPTION E_TESTE_RECUSA 'Item recusado pelo teste';
SET TERM ^ ;
CREATE TRIGGER T_RECUSA_ITEM FOR PA_ITEN ACTIVE BEFORE INSERT POSITION 10 AS
BEGIN
  IF (NEW.PAIT_CODI = '1002' AND EXISTS (SELECT 1 FROM T_FALHA)) THEN EXCEPTION E_TESTE_RECUSA;
END^
SET TERM ; ^
COMMIT;
)";

} // namespace

TEST_P(EtapasFinaisTest, AFailedReleaseLeavesTheDatabaseAsItWasAndTheRetryEqualsACleanRun)
{
    const QString linhaCurta =
        QStringLiteral("UPDATE TABLIN_001 SET DESCRICAO = 'Camisaria' WHERE CODIGO = '00001'");
    const QString linhaOriginal =
        QStringLiteral("UPDATE TABLIN_001 SET DESCRICAO = 'Camisaria e Vestidos' WHERE CODIGO = '00001'");
    struct Caso {
        const char* nome;
        QString script; // the configuration database as the case needs it
        std::function<void()> causa, remove;
        const char* mensagem; // a line of the error shown
    };
    const Caso casos[] = {
        {"a trigger refuses one PA_ITEN row", QString::fromLatin1(kRecusaItem),
         [&] { exec("INSERT INTO T_FALHA (ID) VALUES (1)"); }, [&] { exec("DELETE FROM T_FALHA"); },
         "Item recusado pelo teste"},
        // PROD_DESCLINHA 10 characters wide: the demo's line "Camisaria e Vestidos" (product 1003) does
        // not fit; "Camisaria" does.
        {"a product line longer than its column",
         QStringLiteral("ALTER TABLE PRODUTO DROP PROD_DESCLINHA;\nALTER TABLE PRODUTO ADD PROD_DESCLINHA "
                        "VARCHAR(10);\nCOMMIT;\n"),
         [&] { vztest::execute(*erp, linhaOriginal); }, [&] { erpMuda(linhaCurta, linhaOriginal); },
         "Coluna: PROD_DESCLINHA"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // The clean run: its rows are what the retry must give.
        abre(caso.script);
        caso.remove();
        ASSERT_GT(novaAteLiberacao(), 0) << dialogs.messages().join(" / ").toStdString();
        confirma();
        ASSERT_EQ(dialogs.messages(), QStringList({kSucesso, kConcluida}));
        const QStringList limpa = carga();
        fechaBases();

        abre(caso.script);
        caso.causa();
        const int c = novaAteLiberacao();
        ASSERT_GT(c, 0) << dialogs.messages().join(" / ").toStdString();
        const QStringList antes = carga();
        confirma();
        const QString mostradas = dialogs.messages().join(QStringLiteral(" / "));
        EXPECT_TRUE(mostradas.contains(QLatin1String(caso.mensagem))) << mostradas.toStdString();
        EXPECT_TRUE(mostradas.contains(QStringLiteral("Nada foi gravado"))) << mostradas.toStdString();
        EXPECT_FALSE(mostradas.contains(kSucesso));
        // Exactly as before the click; unreleased; the wizard still on step 9.
        EXPECT_EQ(carga(), antes);
        EXPECT_EQ(linhas("SELECT COUNT(*) FROM CONFIG WHERE CONF_DTLIBERACAO IS NOT NULL"), QStringList{"0"});
        ASSERT_FALSE(wizard.isNull());
        EXPECT_EQ(wizard->NrPasso, 9);
        EXPECT_FALSE(passo<TFmLiberacao>()->EtapaFalha().isEmpty());

        caso.remove();
        confirma();
        EXPECT_EQ(dialogs.messages(), QStringList({kSucesso, kConcluida}));
        EXPECT_EQ(carga(), limpa);
        fechaBases();
    }
}

// ---- a configuration already downloaded --------------------------------------------------------------------

TEST_P(EtapasFinaisTest, AfterASynchronisationTheSettingsAreLockedAndTheReleaseRefused)
{
    abre();
    const int c = novaAteLiberacao();
    ASSERT_GT(c, 0) << dialogs.messages().join(" / ").toStdString();
    auto* p9 = passo<TFmLiberacao>();
    EXPECT_TRUE(p9->DBCBDigPreco->isEnabled());
    EXPECT_TRUE(p9->DBEDVLRMINIMO->isEnabled());
    // A representative downloads it meanwhile; step 9 shown again.
    exec("UPDATE CONFIG_REPRES SET DTSINCRONIZACAO = CURRENT_DATE WHERE CONF_CODIGO = :C", {{"C", Value(c)}});
    wizard->btnVoltar->click();
    avanca();
    p9 = passo<TFmLiberacao>();
    ASSERT_NE(p9, nullptr);
    for (QWidget* w : std::initializer_list<QWidget*>{
             p9->DBCBBloqueio, p9->DBCBDigPreco, p9->DBEDVLRMINIMO, p9->DBEDVLRMINIMOPED, p9->DBEDNRREFER,
             p9->DBCBClieEmailObr, p9->CBRecarregaClientes, p9->CbIDIMGPRODUTO, p9->DBCBIDRELESTOQUE,
             p9->cbPrazoMedio})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    for (QWidget* w :
         std::initializer_list<QWidget*>{p9->DBCBDigColecao, p9->DBEDQTDEMAXITEM, p9->mmOBSPedido,
                                         p9->DBEDDTVALIDADE, p9->DTDEENTREGA, p9->BtnImgFundo})
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    const QStringList antes = carga();
    confirma();
    EXPECT_EQ(dialogs.messages(),
              QStringList{"Configuração já possui sincronizações. Impossível atualizar."});
    EXPECT_EQ(carga(), antes);
}

// ---- view mode -------------------------------------------------------------------------------------------

// "Confirmar" is hidden while viewing; its handler called all the same, or the data module's
// release itself, releases nothing.
TEST_P(EtapasFinaisTest, NothingIsReleasedInViewMode)
{
    abre();
    const int c = novaAteLiberacao();
    ASSERT_GT(c, 0) << dialogs.messages().join(" / ").toStdString();
    auto* p9 = passo<TFmLiberacao>();
    p9->DBEDDTVALIDADE->setText(QStringLiteral("31/12/2027"));
    dm->setOpcaoSel(vz::coVisualiza);
    const QString recusa =
        QStringLiteral("A configuração está aberta apenas para visualização. Impossível liberar.");
    const QStringList antes = carga();
    dialogs.clear();
    vz::app::GuardedCall([&] { p9->btnConfirmarClick(); });
    EXPECT_EQ(dialogs.messages(), QStringList{recusa});
    EXPECT_EQ(carga(), antes);
    vz::TDMConfig::TLiberacao l;
    l.Validade = QDateTime(QDate(2027, 12, 31), QTime(0, 0));
    const auto r = dm->LiberaConfiguracao(l, nullptr);
    EXPECT_FALSE(r.Liberada);
    EXPECT_EQ(r.Recusa, recusa);
    EXPECT_EQ(carga(), antes);
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM CONFIG WHERE CONF_DTLIBERACAO IS NOT NULL"), QStringList{"0"});
    ASSERT_FALSE(wizard.isNull());
    EXPECT_EQ(wizard->NrPasso, 9);
}

// ---- release step checks and the picture --------------------------------------------------------------------

TEST_P(EtapasFinaisTest, ReleaseChecksAndThePicture)
{
    abre();
    const int c = novaAteLiberacao();
    ASSERT_GT(c, 0) << dialogs.messages().join(" / ").toStdString();
    auto* p9 = passo<TFmLiberacao>();
    // A new configuration: today, no validity, the whole period.
    EXPECT_EQ(p9->DTPLIBERACAO->text(), dm->DataServidor().toString("dd/MM/yyyy"));
    EXPECT_TRUE(p9->DBEDDTVALIDADE->text().remove(u'/').trimmed().isEmpty());
    EXPECT_EQ(p9->DTDEENTREGA->text(), "01/01/2000");
    EXPECT_EQ(p9->DTATEENTREGA->text(), "31/12/2050");
    const QStringList antes = carga();
    const struct {
        const char* validade;
        const char* de;
        const char* ate;
        const char* mensagem;
    } casos[] = {
        {"", "01/01/2000", "31/12/2050", "Informar Data de Validade."},
        {"31/12/2027", "10/05/2025", "01/05/2025", "Data de entrega inicial maior que a final."},
        {"31/02/2027", "01/01/2000", "31/12/2050",
         "Data de Validade inválida: \"31/02/2027\". Informe a data no formato DD/MM/AAAA."},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.mensagem);
        p9->DTDEENTREGA->setText(QString::fromLatin1(k.de));
        p9->DTATEENTREGA->setText(QString::fromLatin1(k.ate));
        confirma(QString::fromLatin1(k.validade));
        EXPECT_EQ(dialogs.messages(), QStringList{QString::fromUtf8(k.mensagem)});
        EXPECT_EQ(dialogs.messageRequests().value(0).title, QString::fromUtf8("Liberação da Configuração"));
        EXPECT_EQ(carga(), antes);
    }
    // A delivery date after "Até".
    p9->DTDEENTREGA->setText("01/01/2026");
    p9->DTATEENTREGA->setText("30/06/2026");
    exec("INSERT INTO ENTREGA_PROD (ENPR_CONFIG, ENPR_CODIGO, ENPR_DATA) VALUES (:C, '1001', '2026-07-01')",
         {{"C", Value(c)}});
    confirma();
    EXPECT_EQ(
        dialogs.messages(),
        QStringList{
            "Há produtos com data de entrega fora do período de entrega da carga. Impossível continuar."});

    // The picture: chosen, replaced, and kept when the chooser is cancelled.
    const auto figura = [](Qt::GlobalColor cor, const char* formato) {
        QImage img(8, 6, QImage::Format_RGB32);
        img.fill(cor);
        QByteArray bytes;
        QBuffer b(&bytes);
        b.open(QIODevice::WriteOnly);
        img.save(&b, formato);
        return bytes;
    };
    const QString arquivo = vztest::scratchFile(QStringLiteral(".png"));
    const QByteArray segunda = figura(Qt::blue, "JPG");
    for (const QByteArray& bytes : {figura(Qt::red, "PNG"), segunda}) {
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        dialogs.files = {QStringList{arquivo}};
        p9->BtnImgFundo->click();
        EXPECT_EQ(vztest::scalar(*outra, "SELECT CNFIMG_IMAGEM FROM CONFIG_IMAGEM WHERE CNFIMG_CONFIG = :C",
                                 {{"C", Value(c)}})
                      .toBytes(),
                  bytes);
    }
    dialogs.files.clear();
    p9->BtnImgFundo->click();
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM CONFIG_IMAGEM WHERE CNFIMG_CONFIG = :C", {{"C", Value(c)}}),
              QStringList{"1"});

    // A file that does not load as a picture is refused, naming it; the stored one stays.
    const struct {
        const char* nome;
        const char* extensao;
        QByteArray bytes;
    } recusados[] = {
        {"a text named .jpg", ".jpg", QByteArray("isto não é uma imagem\r\n")},
        {"an empty .png", ".png", QByteArray()},
        {"a PNG cut short", ".png", figura(Qt::green, "PNG").left(40)},
    };
    for (const auto& r : recusados) {
        SCOPED_TRACE(r.nome);
        const QString nome = vztest::scratchFile(QLatin1String(r.extensao));
        QFile f(nome);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(r.bytes);
        f.close();
        dialogs.clear();
        dialogs.files = {QStringList{nome}};
        p9->BtnImgFundo->click();
        ASSERT_EQ(dialogs.messages().size(), 1);
        EXPECT_TRUE(dialogs.messages().first().contains(QDir::toNativeSeparators(nome)))
            << dialogs.messages().first().toStdString();
        EXPECT_TRUE(dialogs.messages().first().contains(QString::fromUtf8("não é uma imagem")));
        EXPECT_EQ(vztest::scalar(*outra, "SELECT CNFIMG_IMAGEM FROM CONFIG_IMAGEM WHERE CNFIMG_CONFIG = :C",
                                 {{"C", Value(c)}})
                      .toBytes(),
                  segunda);
    }
    // A FIFO or a device is refused naming the file, without waiting on it; the picture is kept.
    QTemporaryDir pasta;
    const QString fifo = pasta.filePath(QStringLiteral("canal.png"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString& especial : {fifo, QStringLiteral("/dev/zero")}) {
        SCOPED_TRACE(especial.toStdString());
        dialogs.clear();
        dialogs.files = {QStringList{especial}};
        {
            vztest::FifoDestravado destrava(fifo);
            p9->BtnImgFundo->click();
            EXPECT_FALSE(destrava.esperou()) << "a leitura esperou pelo FIFO";
        }
        ASSERT_EQ(dialogs.messages().size(), 1);
        EXPECT_TRUE(dialogs.messages()[0].contains(especial)) << dialogs.messages()[0].toStdString();
        EXPECT_TRUE(dialogs.messages()[0].contains(QStringLiteral("não é um arquivo comum")))
            << dialogs.messages()[0].toStdString();
        EXPECT_EQ(vztest::scalar(*outra, "SELECT CNFIMG_IMAGEM FROM CONFIG_IMAGEM WHERE CNFIMG_CONFIG = :C",
                                 {{"C", Value(c)}})
                      .toBytes(),
                  segunda);
    }
}

// A minimum value typed as "2,500,00" is refused where it was typed, naming "Por Duplicata", keeps
// the focus there, and "Confirmar" releases nothing, neither with it nor with the value held before.
TEST_P(EtapasFinaisTest, ARefusedMinimumValueReleasesNothing)
{
    abre();
    const int c = novaAteLiberacao();
    ASSERT_GT(c, 0) << dialogs.messages().join(" / ").toStdString();
    auto* p9 = passo<TFmLiberacao>();
    main->form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main->form));
    const QStringList antes = carga();
    const QString recusa =
        QString::fromUtf8("'2,500,00' não é um valor numérico válido para o campo 'Por Duplicata'");
    p9->DBEDVLRMINIMO->setFocus();
    p9->DBEDVLRMINIMO->selectAll();
    dialogs.clear();
    QTest::keyClicks(p9->DBEDVLRMINIMO, "2,500,00");
    QTest::keyClick(p9->DBEDVLRMINIMO, Qt::Key_Tab);
    EXPECT_EQ(dialogs.messages(), QStringList{recusa});
    EXPECT_TRUE(p9->DBEDVLRMINIMO->hasFocus()) << "the focus stays on the refused edit";
    EXPECT_EQ(p9->DBEDVLRMINIMO->text(), "2,500,00");

    confirma();
    EXPECT_EQ(dialogs.messages(), QStringList{recusa}) << "nothing released";
    EXPECT_EQ(carga(), antes);
    EXPECT_EQ(passo<TFmLiberacao>(), p9);

    p9->DBEDVLRMINIMO->selectAll();
    QTest::keyClicks(p9->DBEDVLRMINIMO, "2.500,00");
    confirma();
    EXPECT_TRUE(dialogs.messages().contains("Liberação da Configuração Efetuada!"))
        << dialogs.messages().join(" / ").toStdString();
    EXPECT_EQ(linhas("SELECT CONF_VLRMINIMO FROM CONFIG WHERE CONF_CODIGO = :C", {{"C", Value(c)}}),
              QStringList{"2500"});
}

// A new configuration shows the day it was made: the header's "Data" on the steps after the one
// that saved it, and the "Criação/Alteração" cell of step 1's list once it is released.
TEST_P(EtapasFinaisTest, ANewConfigurationShowsTheDayItWasMade)
{
    abre();
    const int c = novaAteLiberacao();
    ASSERT_GT(c, 0) << dialogs.messages().join(" / ").toStdString();
    const QString hoje = dm->DataServidor().toString(QStringLiteral("dd/MM/yyyy"));
    EXPECT_EQ(passo<TFmLiberacao>()->DBDateEdit1->text(), hoje);
    const auto dias = [&] {
        return linhas("SELECT CAST(CONF_DTCRIACAO AS DATE) - CURRENT_DATE, CAST(CONF_DTULTALTER AS DATE) - "
                      "CURRENT_DATE FROM CONFIG WHERE CONF_CODIGO = :C",
                      {{"C", Value(c)}});
    };
    EXPECT_EQ(dias(), QStringList{"0|0"});
    confirma();
    ASSERT_TRUE(dialogs.messages().contains(kSucesso)) << dialogs.messages().join(" / ").toStdString();
    shelltest::settle();
    EXPECT_EQ(dias(), QStringList{"0|0"});

    // Step 1's list, in a wizard opened again.
    ASSERT_NE(abreWizard(), nullptr);
    ASSERT_NE(passo1(), nullptr);
    vz::TVZDBGrid* lista = passo1()->VZDBGrid1;
    ASSERT_TRUE(dm->VZQConfigs.locate(QStringLiteral("CONF_CODIGO"), Value(c)));
    const int coluna = lista->ModelColumnOf(lista->GetColumn(QStringLiteral("CONF_DTULTALTER")));
    ASSERT_GE(coluna, 0);
    EXPECT_EQ(lista->model()->index(lista->currentIndex().row(), coluna).data().toString(), hoje);
}

// Tab goes through step 9 in the order its fields are seen (the left column top to bottom, then
// the right one, "Confirmar" last), also out of "Observação"; after a refusal raised by
// "Confirmar" the field it names has the focus, and what is typed next lands there.
TEST_P(EtapasFinaisTest, TheKeyboardFollowsTheStepAndARefusalFocusesItsField)
{
    abre();
    const int c = novaAteLiberacao();
    ASSERT_GT(c, 0) << dialogs.messages().join(" / ").toStdString();
    auto* p9 = passo<TFmLiberacao>();
    main->form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main->form));
    const QStringList ordem{"DBCBBloqueio",   "DBCBDigPreco",     "DBCBDigColecao",      "cbPrazoMedio",
                            "DBEDVLRMINIMO",  "DBEDVLRMINIMOPED", "DBEDQTDEMAXITEM",     "mmOBSPedido",
                            "DBEDNRREFER",    "DBCBClieEmailObr", "CBRecarregaClientes", "DBCBIDRELESTOQUE",
                            "CbIDIMGPRODUTO", "DTPLIBERACAO",     "DBEDDTVALIDADE",      "BtnImgFundo",
                            "DTDEENTREGA",    "DTATEENTREGA",     "btnConfirmar"};
    p9->DBCBBloqueio->setFocus(Qt::TabFocusReason);
    QStringList vistos{QApplication::focusWidget()->objectName()};
    for (int i = 1; i < ordem.size(); ++i) {
        if (QApplication::focusWidget() == p9->mmOBSPedido) QTest::keyClicks(p9->mmOBSPedido, "Entregar");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        vistos << QApplication::focusWidget()->objectName();
    }
    EXPECT_EQ(vistos, ordem);
    EXPECT_EQ(p9->mmOBSPedido->toPlainText(), "Entregar") << "Tab is not typed into the observation";
    // The same order as the eye reads the step: by column, then top to bottom.
    const int direita = p9->DBEDNRREFER->parentWidget()->mapTo(p9->gbFinais, QPoint(0, 0)).x();
    QList<QWidget*> campos;
    for (const QString& n : ordem.mid(0, ordem.size() - 1)) campos << p9->findChild<QWidget*>(n);
    QList<QWidget*> lidos = campos;
    std::stable_sort(lidos.begin(), lidos.end(), [&](QWidget* a, QWidget* b) {
        const QPoint pa = a->mapTo(p9->gbFinais, QPoint(0, 0)), pb = b->mapTo(p9->gbFinais, QPoint(0, 0));
        return std::make_tuple(pa.x() >= direita, pa.y(), pa.x()) <
               std::make_tuple(pb.x() >= direita, pb.y(), pb.x());
    });
    EXPECT_EQ(lidos, campos);

    // Refusals of "Confirmar": the focus on the field named, the digits typed next in it.
    const struct {
        const char* nome;
        std::function<void()> prepara;
        vz::TVZDateEdit* campo;
        const char* mensagem;
    } casos[] = {
        {"no validity", [&] { p9->DBEDDTVALIDADE->clear(); }, p9->DBEDDTVALIDADE,
         "Informar Data de Validade."},
        {"\"De\" not a date",
         [&] {
             p9->DBEDDTVALIDADE->setText("31/12/2027");
             p9->DTDEENTREGA->setText("9/50");
         },
         p9->DTDEENTREGA,
         "Data de entrega inicial inválida: \"9/50\". Informe a data no formato DD/MM/AAAA."},
        {"\"De\" after \"Até\"",
         [&] {
             p9->DTDEENTREGA->setText("10/05/2025");
             p9->DTATEENTREGA->setText("01/05/2025");
         },
         p9->DTDEENTREGA, "Data de entrega inicial maior que a final."},
        {"\"Até\" not a date", [&] { p9->DTATEENTREGA->setText("31/02/2025"); }, p9->DTATEENTREGA,
         "Data de entrega final inválida: \"31/02/2025\". Informe a data no formato DD/MM/AAAA."},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.nome);
        k.prepara();
        p9->btnConfirmar->setFocus(Qt::MouseFocusReason);
        dialogs.clear();
        QTest::mouseClick(p9->btnConfirmar, Qt::LeftButton);
        EXPECT_EQ(dialogs.messages(), QStringList{QString::fromUtf8(k.mensagem)});
        EXPECT_EQ(QApplication::focusWidget(), k.campo);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), "01012026");
        EXPECT_EQ(k.campo->text(), "01/01/2026");
    }
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM CONFIG WHERE CONF_DTLIBERACAO IS NOT NULL"), QStringList{"0"});
}

// Step 9's dates cleared with Ctrl+A and Delete or Backspace and typed again keep their digits:
// "Até" typed 31022000 is refused as typed and releases nothing; "De" typed 31121999 is stored.
TEST_P(EtapasFinaisTest, DatesClearedAndTypedWithRealKeysKeepTheirDigits)
{
    abre();
    const int c = novaAteLiberacao();
    ASSERT_GT(c, 0) << dialogs.messages().join(" / ").toStdString();
    auto* p9 = passo<TFmLiberacao>();
    main->form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main->form));
    const auto digita = [](vz::TVZDateEdit* e, Qt::Key apaga, const char* digitos) {
        e->setFocus();
        QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(e, apaga);
        QTest::keyClicks(e, QString::fromLatin1(digitos));
    };
    const QStringList antes = carga();
    digita(p9->DBEDDTVALIDADE, Qt::Key_Delete, "31122027");
    digita(p9->DTDEENTREGA, Qt::Key_Delete, "31121999");
    digita(p9->DTATEENTREGA, Qt::Key_Backspace, "31022000");
    EXPECT_EQ(p9->DBEDDTVALIDADE->text(), "31/12/2027");
    EXPECT_EQ(p9->DTDEENTREGA->text(), "31/12/1999");
    EXPECT_EQ(p9->DTATEENTREGA->text(), "31/02/2000");
    dialogs.clear();
    p9->btnConfirmar->click();
    EXPECT_EQ(dialogs.messages(), QStringList{QString::fromUtf8(
                                      "Data de entrega final inválida: \"31/02/2000\". Informe a data no "
                                      "formato DD/MM/AAAA.")});
    EXPECT_EQ(carga(), antes);

    digita(p9->DTATEENTREGA, Qt::Key_Delete, "31122050");
    dialogs.clear();
    p9->btnConfirmar->click();
    EXPECT_TRUE(dialogs.messages().contains(kSucesso)) << dialogs.messages().join(" / ").toStdString();
    EXPECT_EQ(linhas("SELECT EXTRACT(YEAR FROM CONF_DTVALIDADE), EXTRACT(MONTH FROM CONF_DTVALIDADE), "
                     "EXTRACT(DAY FROM CONF_DTVALIDADE), EXTRACT(YEAR FROM CONF_DTDEENTREGA), "
                     "EXTRACT(MONTH FROM CONF_DTDEENTREGA), EXTRACT(DAY FROM CONF_DTDEENTREGA), "
                     "EXTRACT(YEAR FROM CONF_DTATEENTREGA), EXTRACT(MONTH FROM CONF_DTATEENTREGA), "
                     "EXTRACT(DAY FROM CONF_DTATEENTREGA) FROM CONFIG WHERE CONF_CODIGO = :C",
                     {{"C", Value(c)}}),
              QStringList{"2027|12|31|1999|12|31|2050|12|31"});
}

INSTANTIATE_TEST_SUITE_P(Erp, EtapasFinaisTest, ::testing::Values(Server::FirebirdEmbedded, Server::Postgres),
                         vztest::serverParamName);
