// The report runner on a real configuration database (Firebird embedded): the geometry of the
// parameter rows, each kind of parameter bound on a real query, "Todos", multi-selection lists
// chosen through the search, the auxiliary result, the description look-up, and typed quotes and
// comment marks that change nothing but the value.
#include "reports/runner/URelatorio.h"

#include "components/dateedit/VZDateEdit.h"
#include "components/grid/VZDBGrid.h"
#include "components/search/FrmCpoBusca.h"
#include "components/search/Pesquisa.h"
#include "datamodule/UntDMConfig.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/NumberEdit.h"

#include "support/TestDataModule.h"
#include "support/TestDatabases.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace vz;
using vz::ui::ScriptedDialogs;
using vztest::Server;

namespace {

// Rows of the table the reports read; codes and names hold quotes and comment marks.
const char* kTabela =
    "CREATE TABLE RELTESTE (COD VARCHAR(30) NOT NULL, NOME VARCHAR(40), VALOR NUMERIC(15,2), "
    "DATA DATE, SIT VARCHAR(2))";
const char* kLinhas[] = {
    "INSERT INTO RELTESTE VALUES ('A1', 'Alfa', 10.50, '2026-01-05', 'AT')",
    "INSERT INTO RELTESTE VALUES ('B2', 'Beta', 20, '2026-02-10', 'IN')",
    "INSERT INTO RELTESTE VALUES ('C''3', 'Gama -- x', 30, '2026-03-15', 'AT')",
    "INSERT INTO RELTESTE VALUES ('D4', 'Delta', 40, '2026-04-20', 'IN')",
    "INSERT INTO RELTESTE VALUES ('Z'') OR (''1''=''1', 'Zeta', 50, '2026-05-25', 'AT')",
};

// Representatives, and two procedures a report can select from: one that only reads and one that
// deletes the representatives as it returns them.
const char* kRepresentantes = R"(
INSERT INTO REPRESEN (CODREP, NMUSUARIO, NMREPRESENTANTE, IDATIVO) VALUES ('001', 'ORDER', 'Escritório', 'S');
INSERT INTO REPRESEN (CODREP, NMUSUARIO, NMREPRESENTANTE, IDATIVO) VALUES ('002', 'ANA', 'Ana Souza', 'S');
INSERT INTO REPRESEN (CODREP, NMUSUARIO, NMREPRESENTANTE, IDATIVO) VALUES ('003', 'BIA', 'Bia Lima', 'S');
SET TERM ^ ;
CREATE PROCEDURE LISTA_REPRESEN RETURNS (CODREP VARCHAR(5)) AS
BEGIN
  FOR SELECT CODREP FROM REPRESEN ORDER BY CODREP INTO :CODREP DO SUSPEND;
END^
CREATE PROCEDURE APAGA_REPRESEN RETURNS (CODREP VARCHAR(5)) AS
BEGIN
  FOR SELECT CODREP FROM REPRESEN INTO :CODREP DO
  BEGIN
    DELETE FROM REPRESEN WHERE CODREP = :CODREP;
    SUSPEND;
  END
END^
SET TERM ; ^
)";

struct Param {
    Param(QString cod, QString cp, QString lb, int tp, QString ed = {}, QString tab = {}, QString cc = {},
          QString cd = {}, QString mu = {})
        : codCampo(cod), campo(cp), label(lb), tipo(tp), edit(ed), tabBusca(tab), cpoCod(cc), cpoDesc(cd),
          multi(mu)
    {}
    QString codCampo, campo, label;
    int tipo = 0;
    QString edit, tabBusca, cpoCod, cpoDesc, multi;
};

void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

class Relatorios : public ::testing::Test {
protected:
    void SetUp() override
    {
        const vztest::SharedDatabase& erp = vztest::erpFixture(Server::FirebirdEmbedded);
        VZ_REQUIRE_DB(erp);
        cfg = vztest::embeddedParams(vztest::scratchFile(QStringLiteral(".fdb")));
        vztest::copyOfTemplate(cfg.database, QStringLiteral("relatorios-runner-config-repres"),
                               [&](const vztest::ConnectionParams& p) {
                                   vztest::runScripts(p, {QStringLiteral("config/config_base_firebird.sql")});
                                   vztest::upgradeConfig(p, erp.params);
                                   QString script = QString::fromLatin1(kTabela) + QStringLiteral(";\n");
                                   for (const char* l : kLinhas)
                                       script += QString::fromLatin1(l) + QStringLiteral(";\n");
                                   script += QString::fromLatin1(kRepresentantes);
                                   vztest::runScripts(p, {}, script + QStringLiteral("COMMIT;\n"));
                               });
        dm = vztest::newDataModule(erp.params, cfg);
        DMConfig = dm.get();
        TFmRelatorios::LeRegistro = [this](const QString& nome) { return registro.value(nome); };
        TFmRelatorios::AlturaTela = [] { return 768; };
    }
    void TearDown() override
    {
        delete tela.data();
        settle();
        TPesquisa::ModalRunner = nullptr;
        DMConfig = nullptr;
        dm.reset();
    }

    // A definition written as the editor writes it (single quotes stored as double quotes).
    void define(const QString& codigo, QString sql, const QList<Param>& params, QString sql2 = QString(),
                const QList<TRelOpcao>& opcoes = {})
    {
        sql.replace(u'\'', u'"');
        sql2.replace(u'\'', u'"');
        dm->GravaRelatorio({codigo, QStringLiteral("Relatório ") + codigo, QString(),
                            QStringLiteral("LAYOUT"), sql, sql2, true});
        QList<TRelParametro> rows;
        for (const Param& p : params)
            rows << TRelParametro{p.codCampo, p.edit, p.label,   p.campo, p.tabBusca, p.cpoCod,
                                  p.cpoDesc,  p.tipo, QString(), p.multi, QString(),  QString()};
        dm->GravaParametrosRelatorio(codigo, rows, opcoes);
    }

    TFmRelatorios* abre(const QString& codigo)
    {
        delete tela.data();
        tela = new TFmRelatorios(codigo);
        tela->resize(1000, 700);
        tela->show();
        settle();
        return tela.data();
    }

    // The main result: one text per row, the columns joined by "|".
    QStringList resultado(TVZQuery& q)
    {
        QStringList out;
        if (!q.active()) return out;
        for (q.first(); !q.eof(); q.next()) {
            QStringList cols;
            for (int i = 0; i < q.fieldCount(); ++i) cols << q.field(i)->asString();
            out << cols.join(u'|');
        }
        return out;
    }

    // Drives the search form: ticks (or, single selection, locates) the codes and confirms.
    void escolhe(const QStringList& codigos)
    {
        TPesquisa::ModalRunner = [codigos](TfrmCpoBusca& form) {
            form.show();
            for (const QString& c : codigos) {
                ASSERT_TRUE(form.TbBusca()->locate(QStringLiteral("COD"), Value(c))) << c.toStdString();
                if (form.bMultiCel()) form.DBGrid1->CellClick(form.DBGrid1->Column(0));
            }
            form.BitBtn2Click();
        };
    }

    vztest::ConnectionParams cfg;
    std::unique_ptr<TDMConfig> dm;
    QPointer<TFmRelatorios> tela;
    QHash<QString, QString> registro;
    ScriptedDialogs dialogs;
};

} // namespace

// Rows 30 pixels apart, the panel as high as its rows (at least 100) and the buttons above its
// bottom; a panel higher than 65 % of the screen scrolls; rows follow the text order of the codes.
TEST_F(Relatorios, ParameterRowsFollowTheGeometryAndTheTextOrderOfTheirCodes)
{
    QList<Param> um = {{"0", "P0", "Um", 0}};
    QList<Param> vinte;
    for (int i = 0; i < 20; ++i)
        vinte << Param{QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("P%1").arg(i),
                       QStringLiteral("Campo %1").arg(i), 0};
    QList<Param> onze;
    for (int i = 0; i <= 10; ++i) onze << Param{QString::number(i), QStringLiteral("C%1").arg(i), "", 0};
    QList<Param> vazios = {
        {"0", "M", "Memo", 4}, {"1", "A", "Arquivo", 5}, {"2", "H", "Hora", 6}, {"3", "T", "T", 0}};

    struct Caso {
        const char* nome;
        QList<Param> params;
        int painel, scroll, consultar, imprimir, fechar;
    };
    const Caso casos[] = {
        {"um parâmetro", um, 105, 105, 12, 41, 70},
        {"vinte parâmetros", vinte, 610, 499, 517, 546, 575},
        {"códigos 0 a 10", onze, 340, 340, 247, 276, 305},
        {"memo, arquivo e hora", vazios, 130, 130, 37, 66, 95},
    };
    int n = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString codigo = QStringLiteral("%1").arg(++n, 4, 10, QLatin1Char('0'));
        define(codigo, QStringLiteral("SELECT COD FROM RELTESTE"), c.params);
        TFmRelatorios* f = abre(codigo);
        EXPECT_EQ(f->Caption(), codigo + QStringLiteral("  -  Relatório ") + codigo);
        EXPECT_EQ(f->Panel1->height(), c.painel);
        EXPECT_EQ(f->ScrollBox1->height(), c.scroll);
        EXPECT_EQ(f->BitBtn1->y(), c.consultar);
        EXPECT_EQ(f->BitBtn2->y(), c.imprimir);
        EXPECT_EQ(f->BitBtn3->y(), c.fechar);
        EXPECT_EQ(f->BitBtn1->size(), QSize(90, 30));
        if (c.painel > c.scroll) {
            EXPECT_EQ(f->ScrollBox1->verticalScrollBar()->maximum() + f->ScrollBox1->viewport()->height(),
                      c.painel)
                << "the scroll range is the panel's height";
        }
    }

    // "10" comes right after "1"; each edit sits on its row.
    define(QStringLiteral("0100"), QStringLiteral("SELECT COD FROM RELTESTE"), onze);
    TFmRelatorios* f = abre(QStringLiteral("0100"));
    const QStringList ordem = {"C0", "C1", "C10", "C2", "C3", "C4", "C5", "C6", "C7", "C8", "C9"};
    for (int i = 0; i < ordem.size(); ++i) {
        QLineEdit* e = f->Edit(ordem[i]);
        ASSERT_NE(e, nullptr) << ordem[i].toStdString();
        EXPECT_EQ(e->geometry(), QRect(125, 5 + 30 * i, 120, 24)) << ordem[i].toStdString();
        auto* l = f->Panel1->findChild<QLabel*>(QStringLiteral("Lbl_") + ordem[i]);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->geometry().topLeft(), QPoint(10, 10 + 30 * i));
    }
    // The first text edit takes the focus when the window is shown.
    EXPECT_TRUE(f->sFoco.isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), f->Edit(QStringLiteral("C0")));
}

// Tab, pressed as a user does, goes through the parameters, then "Consultar", "Imprimir" and
// "Fechar", and only then to the result; Shift+Tab comes back the same way.
TEST_F(Relatorios, TabGoesThroughTheParametersThenTheButtonsThenTheResult)
{
    define(QStringLiteral("0200"), QStringLiteral("SELECT COD FROM RELTESTE"),
           {{"0", "P0", "Cliente", 0}, {"1", "P1", "Valor", 1}, {"2", "P2", "Data", 2}});
    TFmRelatorios* f = abre(QStringLiteral("0200"));
    QWidget* data = f->Panel1->findChild<QWidget*>(QStringLiteral("P2"));
    ASSERT_NE(data, nullptr);
    const QList<QWidget*> ordem = {f->Edit(QStringLiteral("P0")),
                                   f->Panel1->findChild<QWidget*>("P1"),
                                   data,
                                   f->BitBtn1,
                                   f->BitBtn2,
                                   f->BitBtn3,
                                   f->DBGrid1};
    const auto foco = [] {
        QWidget* w = QApplication::focusWidget();
        // A compound control (the date edit) takes the focus in its inner part.
        while (w && w->parentWidget() && w->parentWidget()->focusProxy() == w) w = w->parentWidget();
        return w;
    };
    const auto nome = [](const QWidget* w) {
        return w ? w->objectName().toStdString() : std::string("<nenhum>");
    };
    ordem.first()->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    for (int i = 1; i < ordem.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QApplication::processEvents();
        EXPECT_EQ(nome(foco()), nome(ordem[i])) << "Tab " << i;
    }
    for (int i = ordem.size() - 2; i >= 0; --i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QApplication::processEvents();
        EXPECT_EQ(nome(foco()), nome(ordem[i])) << "Shift+Tab " << i;
    }
}

// "Resolucao" and "Tema" of the registry decide the font and the highlight of the grids.
TEST_F(Relatorios, StyleSettingsChooseFontAndHighlight)
{
    struct Caso {
        QString resolucao, tema;
        bool ausentes;
        int tamanho;
        const char* fonte;
        text::TColor destaque;
    };
    const Caso casos[] = {
        {"Média", "", false, 10, "Tahoma", text::clSkyBlue},
        {"Pequena", "0", false, 8, "Tahoma", text::clSkyBlue},
        {"2", "1", false, 12, "Arial", text::clHighlight},
        {"", "", true, 10, "Tahoma", text::clSkyBlue},
        {"Grande", "1", false, 12, "Arial", text::clHighlight},
    };
    define(QStringLiteral("0200"), QStringLiteral("SELECT COD FROM RELTESTE"), {});
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.resolucao.toStdString() + "/" + c.tema.toStdString());
        registro.clear();
        if (!c.ausentes) {
            registro.insert(QStringLiteral("Resolucao"), c.resolucao);
            registro.insert(QStringLiteral("Tema"), c.tema);
        }
        TFmRelatorios* f = abre(QStringLiteral("0200"));
        EXPECT_EQ(f->font().pointSize(), c.tamanho);
        EXPECT_EQ(f->font().family(), QString::fromLatin1(c.fonte));
        EXPECT_EQ(f->DBGrid1->DestL_Cor(), c.destaque);
        EXPECT_EQ(f->DBGrid2->DestL_Cor(), c.destaque);
    }
}

// Text, number, currency, date and option values reach the query as bound values; "Todos" binds
// "**"; an option whose value is blank binds nothing unless it is the first item.
TEST_F(Relatorios, EachKindOfParameterIsBoundOnARealQuery)
{
    define(
        QStringLiteral("0300"),
        QStringLiteral(
            "SELECT COD FROM RELTESTE WHERE NOME LIKE :PNOME AND VALOR >= :PMIN AND VALOR <= :PMAX "
            "AND DATA >= :PDATA AND (SIT = :PSIT OR '**' = :PSIT) ORDER BY COD"),
        {{"0", "PNOME", "Nome", 0, "%"},
         {"1", "PMIN", "Mínimo", 1, "0"},
         {"2", "PMAX", "Máximo", 3, "1000"},
         {"3", "PDATA", "Desde", 2, "01/01/2026"},
         {"4", "PSIT", "Situação", 7}},
        QString(),
        {{"01", "PSIT", "AT", "Ativos"}, {"02", "PSIT", "IN", "Inativos"}, {"03", "PSIT", "", "Sem valor"}});
    TFmRelatorios* f = abre(QStringLiteral("0300"));
    QComboBox* sit = f->Combo(QStringLiteral("PSIT"));
    ASSERT_NE(sit, nullptr);
    EXPECT_EQ(sit->count(), 4);
    EXPECT_EQ(sit->itemText(0), "Todos");

    struct Caso {
        const char* nome;
        QString texto;
        double min, max;
        QString data;
        int opcao;
        QStringList esperado;
    };
    const QString c3 = QStringLiteral("C'3");
    const QString z = QStringLiteral("Z') OR ('1'='1");
    const Caso casos[] = {
        {"todos", "%", 0, 1000, "01/01/2026", 0, {"A1", "B2", c3, "D4", z}},
        {"ativos", "%", 0, 1000, "01/01/2026", 1, {"A1", c3, z}},
        {"inativos desde fevereiro", "%", 0, 1000, "01/02/2026", 2, {"B2", "D4"}},
        {"faixa de valor", "%", 15.5, 40, "01/01/2026", 0, {"B2", c3, "D4"}},
        {"nome com traços", "%-- x", 0, 1000, "01/01/2026", 0, {c3}},
        {"sem valor não é o primeiro", "%", 0, 1000, "01/01/2026", 3, {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        f->Edit(QStringLiteral("PNOME"))->setText(c.texto);
        f->NumEdit(QStringLiteral("PMIN"))->setValue(c.min);
        f->NumEdit(QStringLiteral("PMAX"))->setValue(c.max);
        f->DateEdit(QStringLiteral("PDATA"))->setText(c.data);
        sit->setCurrentIndex(c.opcao);
        if (c.opcao == 3) {
            // A fresh window: the parameter left unset is Null.
            f = abre(QStringLiteral("0300"));
            sit = f->Combo(QStringLiteral("PSIT"));
            sit->setCurrentIndex(3);
        }
        f->BitBtn1->click();
        EXPECT_EQ(resultado(f->QryRelatorio), c.esperado);
        EXPECT_EQ(f->vArqPrt, "LAYOUT");
        EXPECT_FALSE(f->Panel5->isVisible()) << "no auxiliary SQL";
    }
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(u'|').toStdString();
    EXPECT_EQ(f->DBGrid1->model()->rowCount(), 0);
}

// A date parameter cleared with Ctrl+A and Delete and typed again keeps its digits: 31022000 is
// refused by name, runs nothing and leaves the focus in the edit (never today in its place);
// 10022026 runs with that day.
TEST_F(Relatorios, DateParametersTypedAfterClearingKeepTheirDigits)
{
    define(QStringLiteral("0310"),
           QStringLiteral("SELECT COD FROM RELTESTE WHERE DATA >= :PDATA ORDER BY COD"),
           {{"0", "PDATA", "Desde", 2, "01/01/2026"}});
    TFmRelatorios* f = abre(QStringLiteral("0310"));
    TVZDateEdit* d = f->DateEdit(QStringLiteral("PDATA"));
    ASSERT_NE(d, nullptr);
    QApplication::setActiveWindow(f);
    ASSERT_TRUE(QTest::qWaitForWindowActive(f));
    const auto digita = [&](const char* digitos) {
        d->setFocus();
        QTest::keyClick(d, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(d, Qt::Key_Delete);
        QTest::keyClicks(d, QString::fromLatin1(digitos));
    };
    digita("31022000");
    EXPECT_EQ(d->text(), "31/02/2000");
    f->BitBtn1->setFocus();
    f->BitBtn1->click();
    EXPECT_EQ(dialogs.messages(),
              QStringList{QString::fromUtf8("'31/02/2000' não é uma data válida para o campo 'Desde'")});
    EXPECT_FALSE(f->QryRelatorio.active()) << "nothing ran";
    EXPECT_EQ(QApplication::focusWidget(), d);

    digita("10022026");
    EXPECT_EQ(d->text(), "10/02/2026");
    dialogs.clear();
    f->BitBtn1->click();
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(u'|').toStdString();
    // B2 is of that very day.
    EXPECT_EQ(resultado(f->QryRelatorio), QStringList({"B2", "C'3", "D4", "Z') OR ('1'='1"}));
}

// Numbers are typed as the program shows them: every keystroke is kept, both kinds show the
// thousands separator, and a text that is not a number is refused by name and runs nothing.
TEST_F(Relatorios, NumberParametersKeepEveryKeystrokeAndRefuseWhatIsNotANumber)
{
    define(QStringLiteral("0350"),
           QStringLiteral("SELECT COD FROM RELTESTE WHERE VALOR >= :PQTD AND VALOR <= :PVLR ORDER BY COD"),
           {{"0", "PQTD", "Quantidade", 1, "1500"}, {"1", "PVLR", "Valor", 3, "1500"}});
    TFmRelatorios* f = abre(QStringLiteral("0350"));
    ui::NumberEdit* qtd = f->NumEdit(QStringLiteral("PQTD"));
    ui::NumberEdit* vlr = f->NumEdit(QStringLiteral("PVLR"));
    ASSERT_NE(qtd, nullptr);
    ASSERT_NE(vlr, nullptr);
    EXPECT_EQ(qtd->text(), "1.500,00");
    EXPECT_EQ(vlr->text(), "1.500,00") << "the currency kind shows the separator too";

    qtd->setText("0");
    vlr->setFocus();
    vlr->selectAll();
    QTest::keyClicks(vlr, "1,500,00");
    EXPECT_EQ(vlr->text(), "1,500,00") << "no keystroke dropped";
    f->BitBtn1->click();
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages().at(0),
              QString::fromUtf8("'1,500,00' não é um valor numérico válido para o campo 'Valor'"));
    EXPECT_FALSE(f->QryRelatorio.active()) << "nothing ran with 1.5";

    vlr->selectAll();
    QTest::keyClicks(vlr, "20");
    QTest::keyClick(vlr, Qt::Key_Tab);
    EXPECT_EQ(vlr->text(), "20,00");
    f->BitBtn1->click();
    EXPECT_EQ(resultado(f->QryRelatorio), QStringList({"A1", "B2"}));
    vlr->selectAll();
    QTest::keyClicks(vlr, "R$ 1.500,00");
    f->BitBtn1->click();
    EXPECT_EQ(resultado(f->QryRelatorio).size(), 5);
    EXPECT_EQ(vlr->text(), "1.500,00");
    EXPECT_EQ(dialogs.messages().size(), 1);
}

// A refusal names a text parameter by the label the screen shows ("Nome do usuário"), never by
// its internal name.
TEST_F(Relatorios, RefusalsNameTheParameterByItsLabel)
{
    define(QStringLiteral("0360"),
           QStringLiteral("SELECT COD FROM RELTESTE WHERE NOME = :NOMEUSU ORDER BY COD"),
           {{"0", "NOMEUSU", "Nome do usuário", 0, ""}});
    TFmRelatorios* f = abre(QStringLiteral("0360"));
    QLineEdit* e = f->Edit(QStringLiteral("NOMEUSU"));
    ASSERT_NE(e, nullptr);
    e->setFocus();
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUtf8("Ł"));
    QApplication::sendEvent(e, &press);
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages().at(0).contains(QString::fromUtf8("'Nome do usuário'")))
        << dialogs.messages().at(0).toStdString();
    EXPECT_FALSE(dialogs.messages().at(0).contains(QStringLiteral("NOMEUSU")));
    EXPECT_TRUE(e->text().isEmpty());
}

// A mistyped date is refused naming its label and runs nothing (never today's date instead); an
// empty date is today's.
TEST_F(Relatorios, AMistypedDateParameterIsRefusedByItsLabel)
{
    define(QStringLiteral("0360"),
           QStringLiteral("SELECT COD FROM RELTESTE WHERE DATA >= :PDATA ORDER BY COD"),
           {{"0", "PDATA", "Emissão desde", 2, "01/01/2026"}});
    TFmRelatorios* f = abre(QStringLiteral("0360"));
    TVZDateEdit* data = f->DateEdit(QStringLiteral("PDATA"));
    ASSERT_NE(data, nullptr);
    const struct {
        const char* digitos;
        QString texto;
    } recusadas[] = {{"31022024", "31/02/2024"}, {"00000000", "00/00/0000"}, {"29022025", "29/02/2025"}};
    for (const auto& c : recusadas) {
        SCOPED_TRACE(c.digitos);
        dialogs.clear();
        f->QryRelatorio.close();
        data->setFocus();
        data->selectAll();
        QTest::keyClicks(data, QString::fromLatin1(c.digitos));
        ASSERT_EQ(data->text(), c.texto);
        f->BitBtn1->click();
        ASSERT_EQ(dialogs.messages().size(), 1);
        EXPECT_EQ(dialogs.messages().at(0),
                  QStringLiteral("'%1' não é uma data válida para o campo 'Emissão desde'").arg(c.texto));
        EXPECT_FALSE(f->QryRelatorio.active()) << "nothing ran with today's date";
        EXPECT_EQ(data->text(), c.texto) << "the typed text is kept";
    }
    dialogs.clear();
    data->selectAll();
    QTest::keyClicks(data, QStringLiteral("01032026"));
    f->BitBtn1->click();
    EXPECT_EQ(resultado(f->QryRelatorio), QStringList({QStringLiteral("C'3"), "D4", "Z') OR ('1'='1"}));
    data->clear();
    f->BitBtn1->click();
    EXPECT_TRUE(f->QryRelatorio.active()) << "an empty date is today's";
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(u'|').toStdString();
}

// A number of more digits than a number keeps exactly is refused when the edit is left, naming the
// label, instead of being shown and used rounded; 15 digits are kept.
TEST_F(Relatorios, ANumberParameterOfMoreThan15DigitsIsRefusedAtTheEdit)
{
    define(QStringLiteral("0370"),
           QStringLiteral("SELECT COD FROM RELTESTE WHERE VALOR <= :PQTD AND VALOR <= :PVLR ORDER BY COD"),
           {{"0", "PQTD", "Quantidade", 1, "1"}, {"1", "PVLR", "Valor máximo", 3, "1000"}});
    TFmRelatorios* f = abre(QStringLiteral("0370"));
    const struct {
        const char* campo;
        const char* label;
        const char* digitado;
        const char* mostrado; // empty: refused
    } casos[] = {
        {"PQTD", "Quantidade", "123456789012345678901234567890", ""},
        {"PQTD", "Quantidade", "1234567890123456", ""},
        {"PVLR", "Valor máximo", "123456789012345678901234567890", ""},
        {"PVLR", "Valor máximo", "0,1234567890123456", ""},
        {"PVLR", "Valor máximo", "123456789012345", "123.456.789.012.345,00"},
        {"PQTD", "Quantidade", "1234567890123,45", "1.234.567.890.123,45"},
        {"PQTD", "Quantidade", "000000000000000000001000", "1.000,00"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.digitado);
        dialogs.clear();
        ui::NumberEdit* n = f->NumEdit(QString::fromLatin1(c.campo));
        ASSERT_NE(n, nullptr);
        n->setFocus();
        n->selectAll();
        QTest::keyClicks(n, QString::fromLatin1(c.digitado));
        QTest::keyClick(n, Qt::Key_Tab);
        if (*c.mostrado) {
            EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(u'|').toStdString();
            EXPECT_EQ(n->text(), QString::fromLatin1(c.mostrado));
            f->BitBtn1->click();
            EXPECT_TRUE(f->QryRelatorio.active());
            EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(u'|').toStdString();
            continue;
        }
        ASSERT_EQ(dialogs.messages().size(), 1);
        EXPECT_EQ(dialogs.messages().at(0),
                  QStringLiteral("'%1' tem mais de 15 algarismos: o campo '%2' não guarda esse valor exato")
                      .arg(QString::fromLatin1(c.digitado), QString::fromUtf8(c.label)));
        EXPECT_EQ(n->text(), QString::fromLatin1(c.digitado)) << "shown as typed, not rounded";
        f->QryRelatorio.close();
        f->BitBtn1->click();
        EXPECT_FALSE(f->QryRelatorio.active());
        EXPECT_EQ(dialogs.messages().size(), 2);
        n->setValue(1);
    }
}

// A number within 15 digits that its parameter's type cannot hold (an INTEGER, a NUMERIC(9,2)) is
// refused naming the label, with the focus on its edit, and nothing runs; at the limit it runs.
TEST_F(Relatorios, ANumberItsParameterCannotHoldIsRefusedByItsLabel)
{
    define(QStringLiteral("0375"),
           QStringLiteral("SELECT COD FROM RELTESTE WHERE CAST(VALOR AS INTEGER) <= :PINT AND "
                          "CAST(VALOR AS NUMERIC(9,2)) <= :PVAL ORDER BY COD"),
           {{"0", "PINT", "Quantidade inteira", 1, "100"}, {"1", "PVAL", "Valor curto", 3, "100"}});
    TFmRelatorios* f = abre(QStringLiteral("0375"));
    tela->show();
    QApplication::setActiveWindow(tela);
    ASSERT_TRUE(QTest::qWaitForWindowActive(tela));
    const struct {
        const char* campo;
        const char* label;
        const char* digitado;
        bool recusado;
    } casos[] = {
        {"PINT", "Quantidade inteira", "3000000000", true},
        {"PINT", "Quantidade inteira", "-2147483649", true},
        {"PINT", "Quantidade inteira", "2147483647", false},
        {"PVAL", "Valor curto", "1000000000000", true},
        {"PVAL", "Valor curto", "30000000", true},
        {"PVAL", "Valor curto", "9999999,99", false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.digitado);
        ui::NumberEdit* n = f->NumEdit(QString::fromLatin1(c.campo));
        ASSERT_NE(n, nullptr);
        n->setFocus();
        n->selectAll();
        QTest::keyClicks(n, QString::fromLatin1(c.digitado));
        QTest::keyClick(n, Qt::Key_Tab);
        const QString mostrado = n->text();
        dialogs.clear();
        f->QryRelatorio.close();
        f->BitBtn1->click();
        if (!c.recusado) {
            EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(u'|').toStdString();
            EXPECT_TRUE(f->QryRelatorio.active());
        } else {
            ASSERT_EQ(dialogs.messages().size(), 1);
            EXPECT_EQ(dialogs.messages().at(0),
                      QStringLiteral("O valor %1 está fora do intervalo do campo '%2'")
                          .arg(mostrado, QString::fromUtf8(c.label)));
            EXPECT_FALSE(f->QryRelatorio.active());
            EXPECT_EQ(QApplication::focusWidget(), n);
        }
        n->setValue(100);
    }
}

// A quote and a comment mark typed into every kind of control change nothing but the value.
TEST_F(Relatorios, TypedQuotesAndCommentMarksAreOnlyValues)
{
    define(QStringLiteral("0400"),
           QStringLiteral("SELECT COD FROM RELTESTE WHERE COD = :PCOD OR NOME = :PNOME OR VALOR = :PVAL "
                          "OR VALOR = :PMOEDA OR DATA = :PDATA ORDER BY COD"),
           {{"0", "PCOD", "Código", 0, "", "RELTESTE", "COD", "NOME"},
            {"1", "PNOME", "Nome", 0},
            {"2", "PVAL", "Valor", 1},
            {"3", "PMOEDA", "Moeda", 3},
            {"4", "PDATA", "Data", 2}});
    TFmRelatorios* f = abre(QStringLiteral("0400"));
    const QString ataque = QStringLiteral("x' OR '1'='1' --");
    QTest::keyClicks(f->Edit(QStringLiteral("PCOD")), ataque);
    QTest::keyClicks(f->Edit(QStringLiteral("PNOME")), QStringLiteral("'--"));
    QTest::keyClicks(f->NumEdit(QStringLiteral("PVAL")), QStringLiteral("'--"));
    QTest::keyClicks(f->NumEdit(QStringLiteral("PMOEDA")), QStringLiteral("'--"));
    QTest::keyClicks(f->DateEdit(QStringLiteral("PDATA")), QStringLiteral("'--"));
    EXPECT_EQ(f->Edit(QStringLiteral("PCOD"))->text(), ataque);
    EXPECT_EQ(f->Edit(QStringLiteral("EdtDesc_PCOD"))->text(), "") << "the look-up found nothing";
    // A number edit refuses the text, naming its label, and nothing runs.
    f->BitBtn1->click();
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages().at(0),
              QString::fromUtf8("'0,00'--' não é um valor numérico válido para o campo 'Valor'"));
    EXPECT_FALSE(f->QryRelatorio.active());
    dialogs.clear();
    f->NumEdit(QStringLiteral("PVAL"))->setValue(0);
    f->NumEdit(QStringLiteral("PMOEDA"))->setValue(0);
    f->BitBtn1->click();
    EXPECT_EQ(resultado(f->QryRelatorio), QStringList()) << "no row matches the typed texts";

    // The same controls with the stored quotes and marks: exactly their rows.
    f->Edit(QStringLiteral("PCOD"))->setText(QStringLiteral("C'3"));
    EXPECT_EQ(f->Edit(QStringLiteral("EdtDesc_PCOD"))->text(), "Gama -- x") << "the look-up is bound too";
    f->Edit(QStringLiteral("PNOME"))->setText(QStringLiteral("Zeta"));
    f->BitBtn1->click();
    EXPECT_EQ(resultado(f->QryRelatorio), QStringList({"C'3", "Z') OR ('1'='1"}));
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(u'|').toStdString();
}

// A multi-selection list grows with every search, is a macro the runner writes itself (each value
// a literal with its quotes doubled), is empty as '',' ' and is cleared by its button.
TEST_F(Relatorios, MultiSelectionListsAreBuiltByTheRunner)
{
    define(QStringLiteral("0500"),
           QStringLiteral("SELECT COD FROM RELTESTE WHERE COD IN (&LISTA) ORDER BY COD"),
           {{"0", "LISTA", "Códigos", 0, "'D4'", "RELTESTE", "COD", "NOME", "S"}});
    TFmRelatorios* f = abre(QStringLiteral("0500"));
    QLineEdit* lista = f->Edit(QStringLiteral("LISTA"));
    ASSERT_NE(lista, nullptr);
    EXPECT_FALSE(lista->isEnabled());
    EXPECT_EQ(lista->geometry(), QRect(125, 5, 540, 24));
    EXPECT_EQ(f->Pesquisa(QStringLiteral("LISTA"))->geometry(), QRect(665, 5, 24, 24));
    EXPECT_EQ(f->Limpa(QStringLiteral("LISTA"))->geometry(), QRect(686, 5, 24, 24));
    EXPECT_EQ(f->Edit(QStringLiteral("EdtDesc_LISTA")), nullptr);
    EXPECT_EQ(lista->text(), "'D4'") << "the stored value as a list";

    escolhe({QStringLiteral("C'3"), QStringLiteral("Z') OR ('1'='1")});
    f->Pesquisa(QStringLiteral("LISTA"))->click();
    escolhe({QStringLiteral("A1")});
    f->Pesquisa(QStringLiteral("LISTA"))->click();
    EXPECT_EQ(f->Selecao(QStringLiteral("LISTA")), QStringList({"D4", "C'3", "Z') OR ('1'='1", "A1"}));
    EXPECT_EQ(lista->text(), "'D4','C''3','Z'') OR (''1''=''1','A1'");
    f->BitBtn1->click();
    EXPECT_EQ(resultado(f->QryRelatorio), QStringList({"A1", "C'3", "D4", "Z') OR ('1'='1"}));

    // Cleared: the empty list matches nothing.
    f->Limpa(QStringLiteral("LISTA"))->click();
    EXPECT_EQ(lista->text(), "");
    f->BitBtn1->click();
    EXPECT_EQ(resultado(f->QryRelatorio), QStringList());
    EXPECT_EQ(TFmRelatorios::TextoLista({}), "'',' '");
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(u'|').toStdString();
}

// The auxiliary SQL fills the lower grid with the same parameter values; a title click reorders
// only its own result; without an auxiliary SQL the lower panel stays hidden.
TEST_F(Relatorios, AuxiliaryResultUsesTheSameParameters)
{
    define(QStringLiteral("0600"), QStringLiteral("SELECT COD, NOME FROM RELTESTE WHERE SIT = :PSIT"),
           {{"0", "PSIT", "Situação", 0, "IN"}},
           QStringLiteral("SELECT SIT, COUNT(*) AS QTD FROM RELTESTE WHERE SIT <> :PSIT GROUP BY SIT"));
    TFmRelatorios* f = abre(QStringLiteral("0600"));
    f->BitBtn1->click();
    EXPECT_EQ(resultado(f->QryRelatorio), QStringList({"B2|Beta", "D4|Delta"}));
    EXPECT_EQ(resultado(f->QryRelatorio2), QStringList({"AT|3"}));
    EXPECT_TRUE(f->Panel5->isVisible());
    EXPECT_EQ(f->Panel5->height(), f->Panel3->height() / 2);
    EXPECT_EQ(f->DBGrid2->model()->rowCount(), 1);

    // Ordered by the clicked column: the main result by NOME descending is not asked for, the
    // clicked field orders it.
    f->DBGrid1TitleClick(f->DBGrid1->GetColumn(QStringLiteral("NOME")));
    EXPECT_EQ(resultado(f->QryRelatorio), QStringList({"B2|Beta", "D4|Delta"}));
    EXPECT_TRUE(f->QryRelatorio.sqlText().contains(QLatin1String("ORDER BY NOME")));
    EXPECT_FALSE(f->QryRelatorio2.sqlText().contains(QLatin1String("ORDER BY NOME")));
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(u'|').toStdString();
}

// "Imprimir" before "Consultar" asks the preview for an empty layout name.
TEST_F(Relatorios, ImprimirBeforeConsultarAsksForTheEmptyLayout)
{
    struct Janelas : IReportWindows {
        QStringList pedidos;
        void Chama_RelatorioWin(report::TprReport* r, const QString& arquivo, QObject* tela) override
        {
            pedidos << QStringLiteral("%1|%2|%3")
                           .arg(r ? r->objectName() : QString(), arquivo,
                                tela ? tela->objectName() : QString());
        }
    } janelas;
    SetReportWindows(&janelas);
    define(QStringLiteral("0700"), QStringLiteral("SELECT COD FROM RELTESTE"), {});
    TFmRelatorios* f = abre(QStringLiteral("0700"));
    f->BitBtn2->click();
    f->BitBtn1->click();
    f->BitBtn2->click();
    SetReportWindows(nullptr);
    EXPECT_EQ(janelas.pedidos, QStringList({"prReport||FmRelatorios", "prReport|LAYOUT|FmRelatorios"}));
    EXPECT_EQ(f->prReport->FindDataSet(QStringLiteral("QryRelatorio")), &f->QryRelatorio);
    EXPECT_EQ(f->prReport->FindDataSet(QStringLiteral("QryRelatorio2")), &f->QryRelatorio2);
}

// A report only reads. A definition that writes, stored before the editor refused such SQL, is
// not run ("Consultar" says why), and a query that writes through a procedure fails in its
// read-only transaction: the representatives are all there, also after the configuration
// database's next commit. Queries, WITH and selectable procedures run as before.
TEST_F(Relatorios, ADefinitionThatWritesChangesNothing)
{
    // Stored as an older program let them be stored.
    auto armazena = [&](const QString& codigo, const QString& sql, const QString& sql2) {
        TVZQuery q;
        q.setDatabase(&dm->VZDtConfig);
        q.sql().add(
            QStringLiteral("INSERT INTO RELATORIO (CODIGO, NOME, ARQUIVO, CODIGOSQL, CODIGOSQL2, ATIVO) "
                           "VALUES (:C, :N, 'X', :S, :S2, 'S')"));
        q.paramByName(QStringLiteral("C")).setAsString(codigo);
        q.paramByName(QStringLiteral("N")).setAsString(QStringLiteral("Relatório ") + codigo);
        q.paramByName(QStringLiteral("S")).setAsMemo(QString(sql).replace(u'\'', u'"'));
        q.paramByName(QStringLiteral("S2")).setAsMemo(QString(sql2).replace(u'\'', u'"'));
        q.ExecSQL();
        dm->VZTransactionConfig.CommitRetaining();
    };
    auto representantes = [&] {
        TVZQuery q;
        q.setDatabase(&dm->VZDtConfig);
        q.sql().add(QStringLiteral("SELECT CODREP FROM REPRESEN ORDER BY CODREP"));
        q.Open();
        return resultado(q);
    };
    const QStringList todos = {"001", "002", "003"};
    ASSERT_EQ(representantes(), todos);
    struct Caso {
        const char* codigo;
        QString sql, sql2;
        QString mensagem; // empty: the query runs
        QStringList linhas;
    } casos[] = {
        {"0901",
         QStringLiteral("DELETE FROM REPRESEN WHERE NMUSUARIO <> 'ORDER'"),
         QString(),
         QStringLiteral("O SQL principal do relatório não é uma consulta"),
         {}},
        {"0902",
         QStringLiteral("  /* limpa */ update REPRESEN SET IDATIVO = 'N'"),
         QString(),
         QStringLiteral("O SQL principal do relatório não é uma consulta"),
         {}},
        {"0903",
         QStringLiteral("SELECT CODREP FROM REPRESEN"),
         QStringLiteral("DELETE FROM REPRESEN"),
         QStringLiteral("O SQL auxiliar do relatório não é uma consulta"),
         {}},
        {"0904",
         QStringLiteral("SELECT CODREP FROM REPRESEN; DELETE FROM REPRESEN"),
         QString(),
         QStringLiteral("O SQL principal do relatório tem mais de um comando"),
         {}},
        {"0905",
         QStringLiteral("SELECT CODREP FROM APAGA_REPRESEN"),
         QString(),
         QStringLiteral("A consulta tentou alterar dados e foi interrompida"),
         {}},
        {"0906", QStringLiteral("SELECT CODREP FROM LISTA_REPRESEN"), QString(), QString(), todos},
        {"0907",
         QStringLiteral("WITH R AS (SELECT CODREP, NMUSUARIO FROM REPRESEN WHERE NMUSUARIO <> 'ORDER') "
                        "SELECT CODREP FROM R"),
         QString(),
         QString(),
         {"002", "003"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.codigo);
        armazena(QString::fromLatin1(c.codigo), c.sql, c.sql2);
        TFmRelatorios* f = abre(QString::fromLatin1(c.codigo));
        dialogs.clear();
        f->BitBtn1->click();
        if (c.mensagem.isEmpty()) {
            EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(u'|').toStdString();
            EXPECT_EQ(resultado(f->QryRelatorio), c.linhas);
        } else {
            ASSERT_EQ(dialogs.messages().size(), 1);
            EXPECT_TRUE(dialogs.messages().front().contains(c.mensagem))
                << dialogs.messages().front().toStdString();
            EXPECT_FALSE(f->QryRelatorio2.active());
        }
        dm->VZTransactionConfig.CommitRetaining();
        EXPECT_EQ(representantes(), todos);
    }
}

// "Imprimir" after a "Consultar" that failed (a definition that writes, stored by an older program,
// in its main or auxiliary SQL, a query the database refuses, a definition deleted since the window
// opened) prints nothing: a report of the closed result would show no rows as if there were none.
// The deleted definition is said as such. After a "Consultar" that ran, "Imprimir" goes on.
TEST_F(Relatorios, AFailedConsultarIsNotPrinted)
{
    struct Janelas : IReportWindows {
        QStringList pedidos;
        void Chama_RelatorioWin(report::TprReport*, const QString& arquivo, QObject*) override
        {
            pedidos << arquivo;
        }
    } janelas;
    SetReportWindows(&janelas);
    // Stored as an older program let them be stored.
    auto armazena = [&](const QString& codigo, const QString& sql, const QString& sql2) {
        TVZQuery q;
        q.setDatabase(&dm->VZDtConfig);
        q.sql().add(
            QStringLiteral("INSERT INTO RELATORIO (CODIGO, NOME, ARQUIVO, CODIGOSQL, CODIGOSQL2, ATIVO) "
                           "VALUES (:C, :N, 'LAYOUT', :S, :S2, 'S')"));
        q.paramByName(QStringLiteral("C")).setAsString(codigo);
        q.paramByName(QStringLiteral("N")).setAsString(QStringLiteral("Relatório ") + codigo);
        q.paramByName(QStringLiteral("S")).setAsMemo(sql);
        q.paramByName(QStringLiteral("S2")).setAsMemo(sql2);
        q.ExecSQL();
        dm->VZTransactionConfig.CommitRetaining();
    };
    const QString bom = QStringLiteral("SELECT COD FROM RELTESTE");
    struct Caso {
        const char* codigo;
        QString sql, sql2;
        bool excluido;    // deleted after a first "Consultar" that ran
        QString mensagem; // of the failed "Consultar"
    } casos[] = {
        {"0710", QStringLiteral("DELETE FROM RELTESTE"), QString(), false,
         QStringLiteral("O SQL principal do relatório não é uma consulta")},
        {"0711", bom, QStringLiteral("DELETE FROM RELTESTE"), false,
         QStringLiteral("O SQL auxiliar do relatório não é uma consulta")},
        {"0712", QStringLiteral("SELECT COD FROM NAO_EXISTE"), QString(), false,
         QStringLiteral("NAO_EXISTE")},
        {"0713", bom, bom, true,
         QStringLiteral(
             "O relatório 0713 não foi encontrado: foi excluído depois que esta tela foi aberta.")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.codigo);
        armazena(QString::fromLatin1(c.codigo), c.sql, c.sql2);
        TFmRelatorios* f = abre(QString::fromLatin1(c.codigo));
        if (c.excluido) {
            f->BitBtn1->click();
            ASSERT_TRUE(f->QryRelatorio.active());
            dm->ExcluiRelatorio(QString::fromLatin1(c.codigo));
        }
        dialogs.clear();
        f->BitBtn1->click();
        ASSERT_EQ(dialogs.messages().size(), 1);
        EXPECT_TRUE(dialogs.messages().front().contains(c.mensagem))
            << dialogs.messages().front().toStdString();
        EXPECT_FALSE(f->QryRelatorio.active() && f->QryRelatorio2.active());
        dialogs.clear();
        janelas.pedidos.clear();
        f->BitBtn2->click();
        EXPECT_TRUE(janelas.pedidos.isEmpty());
        ASSERT_EQ(dialogs.messages().size(), 1);
        EXPECT_EQ(dialogs.messageRequests().front().icon, ui::DlgIcon::Information);
        EXPECT_TRUE(dialogs.messages().front().startsWith(
            QStringLiteral("Relatório não foi criado: a última consulta falhou")))
            << dialogs.messages().front().toStdString();
    }
    armazena(QStringLiteral("0714"), bom, bom);
    TFmRelatorios* f = abre(QStringLiteral("0714"));
    dialogs.clear();
    janelas.pedidos.clear();
    f->BitBtn1->click();
    f->BitBtn2->click();
    SetReportWindows(nullptr);
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(u'|').toStdString();
    EXPECT_EQ(janelas.pedidos, QStringList{QStringLiteral("LAYOUT")});
}
