// TPesquisa on the ERP fixture of every server: what the button hands the search form, the chosen
// value (or the ticked values) put into the screen's edit from OnFechaPesquisa, a search that
// finds nothing, a definition that is missing, a field the search does not have, the company
// suffix, and the real modal loop.
#include "SearchTestUtil.h"

#include "components/janela/AjusteJanela.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

using namespace searchtest;

namespace {

// A screen with an edit and its search button.
struct Screen {
    QWidget window;
    QLineEdit* edit;
    TPesquisa* button;
    QStringList events; // what happened, in order

    explicit Screen(TVZDatabase* db, const QString& campo)
    {
        edit = new QLineEdit(&window);
        button = new TPesquisa(&window);
        button->setBaseDados(db);
        button->OnFechaPesquisa = [this, campo](QObject* sender) {
            events << (sender == button ? QStringLiteral("fecha:button") : QStringLiteral("fecha:other"));
            edit->setText(button->RetornoPesquisa(campo).toString().trimmed());
        };
        QObject::connect(button, &QToolButton::clicked, &window, [this] {
            events << (TPesquisa::SearchForm() ? QStringLiteral("click:open")
                                               : QStringLiteral("click:closed"));
        });
    }
};

class SearchButton : public ::testing::TestWithParam<Server> {
protected:
    void SetUp() override
    {
        VZ_REQUIRE_DB(erpFixture(GetParam()));
        db = connectErp(GetParam());
        // A full HD screen, which holds the form at its own size.
        vz::TAjusteJanela::AreaTela = [](const QWidget*) { return QRect(0, 0, 1920, 1080); };
    }
    void TearDown() override
    {
        TPesquisa::ModalRunner = nullptr;
        vz::TAjusteJanela::AreaTela = nullptr;
    }

    // The runner: shows the form off-screen, lets `drive` act on it, then (when it is still open)
    // cancels it.
    void run(const std::function<void(Shown&)>& drive)
    {
        TPesquisa::ModalRunner = [drive](TfrmCpoBusca& form) {
            Shown s(&form);
            s.show();
            drive(s);
            if (s.form && s->isVisible()) s->BitBtn3Click();
            s.form = nullptr; // the button frees it
        };
    }

    std::unique_ptr<TVZDatabase> db;
    vz::ui::ScriptedDialogs dialogs;
};

} // namespace

// The button's settings reach the form: definition key, database, key field, match mode, the
// calling button, multi-selection, extra lines and statement (copied), size and label fonts.
TEST_P(SearchButton, OpensTheFormWithTheButtonsSettings)
{
    struct Case {
        int tipo;
        bool multi;
        int pointSize;
        int labelSize;
    };
    const Case cases[] = {{0, false, 12, 10}, {1, true, 9, 9}, {1, false, 10, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pointSize);
        Screen s(db.get(), "CODREP");
        QStringList sql = {"SELECT CODREP, NOME FROM REPRESEN_001"};
        QStringList filtro = {"ATIVO = 'S'"};
        s.button->setBuscaSQL(sql);
        s.button->setFiltro(filtro);
        sql << "UNION SELECT CODREP, NOME FROM REPRESEN_002";
        filtro.clear();
        EXPECT_EQ(s.button->BuscaSQL().size(), 1) << "the button keeps its own copy";
        s.button->setBuscaTabela("REPRESEN");
        s.button->setBuscaCampo("NOME");
        s.button->setBuscaTipo(c.tipo);
        s.button->setMultiSelecao(c.multi);
        QFont f = s.button->font();
        f.setPointSize(c.pointSize);
        s.button->setFont(f);
        bool ran = false;
        run([&](Shown& form) {
            ran = true;
            EXPECT_EQ(form->sTabela(), "REPRESEN");
            EXPECT_EQ(form->sEmpresa(), "") << "no company table: no suffix";
            EXPECT_EQ(form->sChave(), "NOME");
            EXPECT_EQ(form->CbTipo->currentText(), c.tipo == 1 ? "Contendo" : "Iniciando");
            EXPECT_EQ(form->fPesquisa, s.button);
            EXPECT_EQ(form->bMultiCel(), c.multi);
            EXPECT_EQ(form->SLWhere(), QStringList({"ATIVO = 'S'"}));
            EXPECT_EQ(form->SLSQL(), QStringList({"SELECT CODREP, NOME FROM REPRESEN_001"}));
            EXPECT_EQ(form->QryBusca()->Database(), db.get());
            EXPECT_EQ(form->size(), QSize(980, 550));
            EXPECT_EQ(form->font().pointSize(), c.pointSize);
            EXPECT_EQ(form->LbProcurar->font().pointSize(), c.labelSize);
            EXPECT_EQ(form->LbPor->font().pointSize(), c.labelSize);
            EXPECT_EQ(form.shown("CODREP").size(), 5);
        });
        s.button->click();
        EXPECT_TRUE(ran);
        EXPECT_EQ(TPesquisa::SearchForm(), nullptr) << "freed when it closed";
        EXPECT_EQ(s.events, QStringList({"click:closed"}))
            << "cancelled: no event; the search ran before the click";
        EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join('\n').toStdString();
    }
}

// The form opens at 980 x 550 where the screen holds it; on a smaller screen it is made smaller,
// its whole frame on the screen, "Confirmar" and "Cancelar" in view.
TEST_P(SearchButton, TheFormFitsTheScreen)
{
    const struct {
        QRect tela;
        QSize tamanho; // empty: smaller than 980 x 550
    } casos[] = {{{0, 0, 1920, 1080}, {980, 550}}, {{0, 0, 1280, 800}, {980, 550}}, {{0, 0, 950, 498}, {}}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.tela.width());
        vz::TAjusteJanela::AreaTela = [&c](const QWidget*) { return c.tela; };
        Screen s(db.get(), "CODREP");
        s.button->setBuscaSQL({"SELECT CODREP, NOME FROM REPRESEN_001"});
        bool ran = false;
        run([&](Shown& form) {
            ran = true;
            if (c.tamanho.isValid()) EXPECT_EQ(form->size(), c.tamanho);
            EXPECT_TRUE(c.tela.contains(form->frameGeometry()))
                << form->frameGeometry().width() << "x" << form->frameGeometry().height() << " at "
                << form->frameGeometry().x() << "," << form->frameGeometry().y();
            for (QPushButton* b : {form->BitBtn2, form->BitBtn3}) {
                EXPECT_TRUE(b->isVisible()) << b->text().toStdString();
                const QRect r(b->mapTo(form.form.data(), QPoint(0, 0)), b->size());
                EXPECT_TRUE(form->rect().contains(r)) << b->text().toStdString();
            }
            EXPECT_FALSE(form.shown("CODREP").isEmpty());
        });
        s.button->click();
        EXPECT_TRUE(ran);
    }
}

// The chosen value goes into the screen's edit; a search that finds nothing gives an empty value.
TEST_P(SearchButton, ChosenValueGoesIntoTheEdit)
{
    struct Case {
        QString typed;
        int column;
        QString value;
    };
    const Case cases[] = {{"MA", 1, "00002"}, {"0000", 0, "00001"}, {"ZZZ", 1, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        Screen s(db.get(), "CODREP");
        s.edit->setText("antes");
        s.button->setBuscaSQL({"SELECT CODREP, NOME FROM REPRESEN_001"});
        s.button->setFiltro({"ATIVO = 'S'"});
        run([&](Shown& form) {
            form.searchBy(c.column);
            form.type(c.typed);
            QTest::mouseClick(form->BitBtn2, Qt::LeftButton);
        });
        s.button->click();
        EXPECT_EQ(s.edit->text(), c.value);
        EXPECT_EQ(s.events, QStringList({"fecha:button", "click:closed"}));
        EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join('\n').toStdString();
    }
}

// Multi-selection hands back the ticked values as A','B; nothing ticked gives an empty text.
TEST_P(SearchButton, MultiSelectionHandsBackTheTickedValues)
{
    const QStringList none;
    const QStringList two = {"00003", "00001"};
    for (const QStringList* ticks : {&two, &none}) {
        Screen s(db.get(), "CODREP");
        s.edit->setText("antes");
        s.button->setBuscaTabela("REPRESEN");
        s.button->setMultiSelecao(true);
        s.button->setBuscaSQL({"SELECT CODREP, NOME FROM REPRESEN_001 WHERE ATIVO = 'S'"});
        run([&](Shown& form) {
            for (const QString& code : *ticks) {
                ASSERT_TRUE(form->TbBusca()->locate("CODREP", vz::Value(code)));
                form->DBGrid1->CellClick(form->DBGrid1->Column(0));
            }
            form->BitBtn2Click();
        });
        s.button->click();
        EXPECT_EQ(s.edit->text(), ticks->isEmpty() ? QString() : QStringLiteral("00001','00003"));
    }
}

// A field the search does not have, a definition that is missing, and a call after the form
// closed: "Chave não encontrada na pesquisa!" and an empty value.
TEST_P(SearchButton, MissingKeyOrNoSearchGivesTheMessage)
{
    struct Case {
        const char* campo;
        const char* tabela;
        QStringList sql;
    };
    const Case cases[] = {
        {"XYZ", "", {"SELECT CODREP, NOME FROM REPRESEN_001"}},
        {"CODREP", "NAO_EXISTE", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.campo);
        dialogs.clear();
        Screen s(db.get(), c.campo);
        s.edit->setText("antes");
        s.button->setBuscaTabela(c.tabela);
        s.button->setBuscaSQL(c.sql);
        run([&](Shown& form) { form->BitBtn2Click(); });
        s.button->click();
        EXPECT_EQ(s.edit->text(), "");
        ASSERT_EQ(dialogs.messageRequests().size(), 1);
        EXPECT_EQ(dialogs.messageRequests()[0].text, QString::fromUtf8("Chave não encontrada na pesquisa!"));
        EXPECT_EQ(dialogs.messageRequests()[0].icon, vz::ui::DlgIcon::None);
        // After closing the form is gone: the same message instead of a dangling read.
        dialogs.clear();
        EXPECT_EQ(s.button->RetornoPesquisa("CODREP").toString(), "");
        EXPECT_EQ(dialogs.messages().size(), 1);
    }
}

// The company suffix: the catalogue's highest copy of the definition's table, else the company
// row's EMP_PAT; the search then runs on that company's table.
TEST_P(SearchButton, CompanySuffixFromCatalogueOrCompanyRow)
{
    CatalogueRows catalogue(*db, {"CONTATO_002"});
    vz::TVZTable empresa;
    empresa.setDatabase(db.get());
    empresa.setTableName("EMPRESA");
    empresa.open();

    struct Case {
        const char* empresa;
        const char* tabela;
        const char* suffix;
    };
    const Case cases[] = {
        {"_001", "REPRESEN", "_001"}, {"_002", "REPRESEN", "_002"}, {"_002", "CADCEP", "_001"},
        {"_001", "CONTATO", "_002"},  {"_002", "cadcep", "_001"},
    };
    TPesquisa button;
    button.setBaseDados(db.get());
    EXPECT_EQ(button.CompanySuffix(), "") << "no company table";
    button.setTabelaEmpresa(&empresa);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tabela) + c.empresa);
        ASSERT_TRUE(empresa.locate("EMP_PAT", vz::Value(QString::fromLatin1(c.empresa))));
        button.setBuscaTabela(c.tabela);
        EXPECT_EQ(button.CompanySuffix(), c.suffix);
    }

    // The definition REPRESEN with the second company current: its two representatives.
    Screen s(db.get(), "CODREP");
    ASSERT_TRUE(empresa.locate("EMP_PAT", vz::Value(QStringLiteral("_002"))));
    s.button->setTabelaEmpresa(&empresa);
    s.button->setBuscaTabela("REPRESEN");
    QStringList codes;
    run([&](Shown& form) {
        EXPECT_EQ(form->sEmpresa(), "_002");
        codes = form.shown("CODREP");
        EXPECT_TRUE(form->LastSearchSql().contains("REPRESEN_002"));
    });
    s.button->click();
    EXPECT_EQ(codes, QStringList({"00001", "00002"}));
}

// The real modal loop: the click returns only after the form was confirmed from a timer.
TEST_P(SearchButton, RealModalLoopReturnsAfterConfirmation)
{
    Screen s(db.get(), "NOME");
    s.button->setBuscaSQL({"SELECT CODREP, NOME FROM REPRESEN_001 WHERE CODREP = '00006'"});
    QTimer::singleShot(0, [] {
        if (TfrmCpoBusca* f = TPesquisa::SearchForm()) f->BitBtn2->click();
    });
    s.button->click();
    EXPECT_EQ(s.edit->text(), "Ivonete");
    EXPECT_EQ(s.events, QStringList({"fecha:button", "click:closed"}));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(TPesquisa::SearchForm(), nullptr);
}

VZ_INSTANTIATE_SERVERS(Erp, SearchButton);

// The button shows its picture (a magnifier), not a blank square.
TEST(SearchButtonPicture, ButtonShowsAMagnifier)
{
    QWidget w;
    auto* b = new TPesquisa(&w);
    b->resize(24, 24);
    w.show();
    QApplication::processEvents();
    ASSERT_FALSE(b->icon().isNull());
    const QImage icone = b->icon().pixmap(16, 16).toImage();
    int escuros = 0;
    for (int y = 0; y < icone.height(); ++y)
        for (int x = 0; x < icone.width(); ++x)
            if (icone.pixelColor(x, y).alpha() > 128 && icone.pixelColor(x, y).lightness() < 100) ++escuros;
    EXPECT_GT(escuros, 20) << "the lens and handle are drawn";
    // The button on screen carries it: its picture differs from a button without one.
    QToolButton vazio(&w);
    vazio.resize(24, 24);
    vazio.show();
    QApplication::processEvents();
    EXPECT_NE(b->grab().toImage(), vazio.grab().toImage());
}
