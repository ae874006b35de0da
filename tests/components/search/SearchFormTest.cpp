// TfrmCpoBusca on the ERP fixture of every server: definitions from PESQUISA with their table
// names resolved, the search narrowed while typing (the typed text always a bound value), the
// statement shapes (own WHERE, extra lines, UNION), multi-selection and its filter, confirmation,
// a definition that is missing or broken, and "Incluir novo" with the user's rights.
#include "SearchTestUtil.h"

#include "platform/text/Exceptions.h"

#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTimer>
#include <QToolButton>

using namespace searchtest;

namespace {

class SearchForm : public ::testing::TestWithParam<Server> {
protected:
    void SetUp() override
    {
        VZ_REQUIRE_DB(erpFixture(GetParam()));
        db = connectErp(GetParam());
        TfrmCpoBusca::UserNameReader = [this] { return user; };
    }
    void TearDown() override
    {
        TfrmCpoBusca::UserNameReader = savedUser;
        TfrmCpoBusca::PackageLoader = savedLoader;
        TfrmCpoBusca::FormFactory = savedFactory;
    }
    const decltype(TfrmCpoBusca::UserNameReader) savedUser = TfrmCpoBusca::UserNameReader;
    const decltype(TfrmCpoBusca::PackageLoader) savedLoader = TfrmCpoBusca::PackageLoader;
    const decltype(TfrmCpoBusca::FormFactory) savedFactory = TfrmCpoBusca::FormFactory;

    std::unique_ptr<TVZDatabase> db;
    QString user;
    vz::ui::ScriptedDialogs dialogs;
};

// Errors shown by the search (the box's title and text).
QStringList searchErrors(const vz::ui::ScriptedDialogs& d)
{
    QStringList out;
    for (const auto& r : d.messageRequests()) out << r.title + QStringLiteral(" | ") + r.text;
    return out;
}

} // namespace

// A stored definition: caption, column titles from PESQ_CAPT, the key column first, table names
// from the catalogue or with the company suffix, the definition's own WHERE kept alone.
TEST_P(SearchForm, DefinitionGivesCaptionColumnsAndResolvedTables)
{
    struct Case {
        const char* tabela;
        const char* empresa;
        const char* caption;
        QStringList columns;
        const char* from;  // resolved FROM line part
        const char* where; // WHERE line the statement ends up with
        int rows;
        QString firstKey;
    };
    const Case cases[] = {
        {"CADCEP",
         "",
         "Pesquisa de CEP",
         {"CEP:CEP", "LOGRADOURO:Logradouro", "BAIRRO:Bairro", "COD_CID:Cidade"},
         "FROM CADCEP_001",
         "WHERE 1 = 1",
         19,
         "01310100"},
        {"REPRESEN",
         "_001",
         "Pesquisa de Representantes",
         {"CODREP:Código", "NOME:Nome", "COMISSAO:Comissão"},
         "FROM REPRESEN_001",
         "WHERE ATIVO = 'S'",
         5,
         "00001"},
        {"REPRESEN",
         "_002",
         "Pesquisa de Representantes",
         {"CODREP:Código", "NOME:Nome", "COMISSAO:Comissão"},
         "FROM REPRESEN_002",
         "WHERE ATIVO = 'S'",
         2,
         "00001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tabela) + c.empresa);
        Shown f(newForm(db.get(), c.tabela, {}, c.empresa));
        f.show();
        EXPECT_TRUE(dialogs.messages().isEmpty()) << searchErrors(dialogs).join("\n").toStdString();
        EXPECT_EQ(f->windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_EQ(f.columns(), c.columns);
        const QString sql = f->LastSearchSql();
        EXPECT_TRUE(sql.contains(c.from)) << sql.toStdString();
        EXPECT_TRUE(sql.contains(c.where)) << sql.toStdString();
        EXPECT_EQ(sql.count(QStringLiteral("WHERE")), 1) << sql.toStdString();
        EXPECT_FALSE(sql.contains('{'));
        const QString key = f->CbChave->currentText();
        EXPECT_EQ(f.shown(key).size(), c.rows);
        EXPECT_EQ(f.shown(key).value(0), c.firstKey) << "sorted by the first field";
        EXPECT_EQ(f->sChave(), key) << "no key given: the first field";
        EXPECT_TRUE(f->ImgCadastra->isHidden());
        EXPECT_TRUE(f->Timer1->isActive());
        EXPECT_EQ(f->Timer1->interval(), 1000);
        EXPECT_TRUE(f->DBGrid1->Filtrar());
        EXPECT_TRUE(f->DBGrid1->Options() & vz::dgRowSelect);
    }
}

// Several companies' copies in the catalogue: the highest one; an entry that is the name plus
// more than four characters is not one of them.
TEST_P(SearchForm, CatalogueGivesTheHighestCompanyCopy)
{
    CatalogueRows catalogue(*db, {"CADCEP_002", "CADCEP_0031"});
    Shown f(newForm(db.get(), "CADCEP", {}, "_009"));
    f.show();
    EXPECT_TRUE(dialogs.messages().isEmpty()) << searchErrors(dialogs).join("\n").toStdString();
    EXPECT_TRUE(f->LastSearchSql().contains("FROM CADCEP_002")) << f->LastSearchSql().toStdString();
    EXPECT_EQ(f.shown("CEP").size(), 19);
}

// A key PESQUISA does not hold: an empty window, no search, no message.
TEST_P(SearchForm, MissingDefinitionLeavesAnEmptyWindow)
{
    Shown f(newForm(db.get(), "NAO_EXISTE"));
    f.show();
    EXPECT_TRUE(dialogs.requests.isEmpty());
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Pesquisa Padrão"));
    EXPECT_EQ(f->CbCaption->count(), 0);
    EXPECT_EQ(f->CbChave->count(), 0);
    EXPECT_EQ(f->DBGrid1->ColumnCount(), 0);
    EXPECT_FALSE(f->QryBusca()->active());
    EXPECT_TRUE(f->ImgCadastra->isHidden());
    // Typing and confirming in the empty window do no harm.
    f.type("X");
    QTest::mouseClick(f->BitBtn2, Qt::LeftButton);
    EXPECT_TRUE(dialogs.requests.isEmpty());
}

// A definition with fewer captions than columns: the search error box, titled with the caption.
TEST_P(SearchForm, FewerCaptionsThanColumnsShowsTheSearchError)
{
    Shown f(newForm(db.get(), "CURTA", {}, "_001"));
    f.show();
    const auto boxes = dialogs.messageRequests();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].title, QStringLiteral("Coleções"));
    EXPECT_EQ(boxes[0].icon, vz::ui::DlgIcon::Error);
    EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("A Consulta não pode ser executada.\r\r")));
    const QString detail = boxes[0].text.mid(QStringLiteral("A Consulta não pode ser executada.\r\r").size());
    const int nl = detail.indexOf('\n');
    ASSERT_GT(nl, 0);
    EXPECT_EQ(detail.left(nl), detail.mid(nl + 1)) << "the error's text twice";
    EXPECT_TRUE(f->isVisible()) << "the window stays open";
}

// A statement that fails on the server: the box with the server's text; the window stays usable.
TEST_P(SearchForm, FailingStatementShowsTheSearchError)
{
    Shown f(newForm(db.get(), QString(), {"SELECT CODREP, NOME FROM TABELA_QUE_NAO_EXISTE"}));
    f.show();
    ASSERT_EQ(dialogs.messageRequests().size(), 1);
    EXPECT_EQ(dialogs.messageRequests()[0].title, QStringLiteral("Pesquisa Padrão"));
    EXPECT_TRUE(dialogs.messages()[0].contains("TABELA_QUE_NAO_EXISTE", Qt::CaseInsensitive))
        << dialogs.messages()[0].toStdString();
    f->setSLSQL({"SELECT CODREP, NOME FROM REPRESEN_001"});
    f->LoadSearchDefinition();
    EXPECT_EQ(dialogs.messageRequests().size(), 1);
    EXPECT_EQ(f.shown("CODREP").size(), 6);
}

// Typing narrows the rows: the typed text (upper case) is bound as a prefix or substring pattern
// on the chosen column; the statement text never holds it.
TEST_P(SearchForm, TypingNarrowsTheRowsByPrefixOrSubstring)
{
    struct Case {
        int column; // CbCaption position
        int tipo;   // 0 Iniciando, 1 Contendo
        QString typed;
        QString pattern;
        QStringList ceps;
    };
    const Case cases[] = {
        {0, 0, "950", "950%", {"95020190", "95032600"}},
        {0, 1, "0100", "%0100%", {"01310100", "14010090", "50010000", "89010100"}},
        {0, 1, "95020190", "%95020190%", {"95020190"}}, // pattern longer than the column
        {1, 1, "novembro", "%NOVEMBRO%", {"80020320", "89010100"}},
        {1, 0, "av", "AV%", {"01310100", "12243000", "40020000", "60060170", "74015010"}},
        {2, 0, "it'", "IT'%", {}},
        {1, 0, "zzz", "ZZZ%", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        dialogs.clear();
        Shown f(newForm(db.get(), "CADCEP"));
        f.show();
        f->CbTipo->setCurrentIndex(c.tipo);
        f.searchBy(c.column);
        f.type(c.typed);
        EXPECT_EQ(f->EdtBusca->text(), c.typed.toUpper());
        const QString sql = f->LastSearchSql();
        const QString key = f->CbChave->currentText();
        EXPECT_TRUE(conditionLine(sql).startsWith("AND UPPER(" + key + ") LIKE ")) << sql.toStdString();
        EXPECT_FALSE(sql.contains(c.typed.toUpper())) << "typed text reaches SQL only as a value";
        EXPECT_EQ(f->QryBusca()->paramByName("TEXTO_BUSCA").asString(), c.pattern);
        EXPECT_TRUE(sql.contains(" ORDER BY " + key)) << sql.toStdString();
        QStringList got = f.shown("CEP");
        got.sort();
        EXPECT_EQ(got, c.ceps);
        EXPECT_TRUE(dialogs.messages().isEmpty()) << searchErrors(dialogs).join("\n").toStdString();
        // The key column is the first one.
        EXPECT_EQ(f->DBGrid1->Column(0)->FieldName(), key);
    }
}

// "%" and "_" typed are looked for as typed, not as wildcards ("_" alone found every row); a text
// longer than the column holds is cut at the edit, never sent for the server to refuse (32,767
// characters gave Firebird's "Short integer expected").
TEST_P(SearchForm, WildcardsAndLongTextsAreSearchedAsTyped)
{
    const struct {
        int column, tipo;
        QString typed;
        QString pattern;
    } cases[] = {
        {1, 1, "_", "%\\_%"},   {1, 1, "%", "%\\%%"},        {1, 0, "A_", "A\\_%"},
        {1, 1, "\\", "%\\\\%"}, {0, 0, "9502%", "9502\\%%"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        dialogs.clear();
        Shown f(newForm(db.get(), "CADCEP"));
        f.show();
        f->CbTipo->setCurrentIndex(c.tipo);
        f.searchBy(c.column);
        f.type(c.typed);
        EXPECT_EQ(f->QryBusca()->paramByName("TEXTO_BUSCA").asString(), c.pattern);
        EXPECT_EQ(f.shown("CEP"), QStringList{});
        EXPECT_TRUE(dialogs.messages().isEmpty()) << searchErrors(dialogs).join("\n").toStdString();
    }
    for (const int coluna : {0, 1, 2}) {
        SCOPED_TRACE(coluna);
        dialogs.clear();
        Shown f(newForm(db.get(), "CADCEP"));
        f.show();
        f->CbTipo->setCurrentIndex(1);
        f.searchBy(coluna);
        const vz::data::Field* campo = f->QryBusca()->findField(f->CbChave->currentText());
        ASSERT_NE(campo, nullptr);
        f.setText(QString(32767, u'A'));
        EXPECT_EQ(f->EdtBusca->text().size(), campo->size());
        EXPECT_EQ(f.shown("CEP"), QStringList{});
        EXPECT_TRUE(dialogs.messages().isEmpty()) << searchErrors(dialogs).join("\n").toStdString();
        // Pasted past the limit, too.
        f->EdtBusca->clear();
        f->EdtBusca->setFocus();
        f->EdtBusca->insert(QString(5000, u'B'));
        EXPECT_EQ(f->EdtBusca->text().size(), campo->size());
    }
}

// The search runs again only when the trimmed text changed; blanks around it do not count.
TEST_P(SearchForm, SameTextOrAddedBlanksRunNoNewSearch)
{
    Shown f(newForm(db.get(), "CADCEP"));
    f.show();
    int opens = 0;
    f->QryBusca()->afterOpen = [&](vz::data::DataSet&) { ++opens; };
    f.type("9");
    EXPECT_EQ(opens, 1);
    f->Timer1Timer();
    EXPECT_EQ(opens, 1);
    f.type(" ");
    EXPECT_EQ(opens, 1);
    f.setText(" 9 ");
    EXPECT_EQ(opens, 1);
    f.setText("95");
    EXPECT_EQ(opens, 2);
    f.setText("");
    EXPECT_EQ(opens, 3);
    EXPECT_FALSE(f->LastSearchSql().contains("TEXTO_BUSCA"));
    EXPECT_EQ(f.shown("CEP").size(), 19);
}

// Non-text keys: PostgreSQL compares a date as DD/MM/YYYY text and casts other types (its
// timestamps come as time fields) to text; Firebird compares UPPER of the column as it converts it.
TEST_P(SearchForm, DateAndNumberKeysByServer)
{
    struct Case {
        const char* tabela;
        QStringList sql;
        int column;
        int tipo;
        QString pgTyped;
        QString pgLine;
        QString fbTyped;
        const char* expected; // WHERE of the rows that must come back
    };
    const Case cases[] = {
        {"",
         {"SELECT CODCLI, DT_ANALISE FROM ENTIDADE_001"},
         1,
         0,
         "01/10/2026",
         "AND to_char(DT_ANALISE,'DD/MM/YYYY') LIKE :TEXTO_BUSCA ESCAPE '\\'",
         "2026-10-01",
         "DT_ANALISE = '2026-10-01'"},
        {"ENTIDADE",
         {},
         2,
         1,
         "2019-03-12",
         "AND UPPER(CAST(DATA_CAD AS TEXT)) LIKE :TEXTO_BUSCA ESCAPE '\\'",
         "2019-03-12",
         "DATA_CAD >= '2019-03-12' AND DATA_CAD < '2019-03-13'"},
        {"ENTIDADE",
         {},
         3,
         0,
         "45",
         "AND UPPER(CAST(DIAS AS TEXT)) LIKE :TEXTO_BUSCA ESCAPE '\\'",
         "45",
         "DIAS = 45"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pgTyped.toStdString());
        dialogs.clear();
        Shown f(newForm(db.get(), c.tabela, c.sql, "_001"));
        f.show();
        f->CbTipo->setCurrentIndex(c.tipo);
        f.searchBy(c.column);
        const bool likeTextOnly = vztest::traits(GetParam()).likeTextOnly;
        f.type(likeTextOnly ? c.pgTyped : c.fbTyped);
        const QString line = conditionLine(f->LastSearchSql());
        const QString key = f->CbChave->currentText();
        if (likeTextOnly) EXPECT_EQ(line.toUpper(), c.pgLine.toUpper());
        else EXPECT_TRUE(line.startsWith("AND UPPER(" + key + ") LIKE ")) << line.toStdString();
        EXPECT_TRUE(dialogs.messages().isEmpty()) << searchErrors(dialogs).join("\n").toStdString();
        QStringList expected;
        for (const QString& r :
             rows(*db,
                  QStringLiteral("SELECT CODCLI FROM ENTIDADE_001 WHERE %1 ORDER BY CODCLI").arg(c.expected)))
            expected << r.trimmed();
        ASSERT_FALSE(expected.isEmpty());
        QStringList got = f.shown("CODCLI");
        got.sort();
        EXPECT_EQ(got, expected);
    }
}

// Statement shapes: the caller's extra lines replace "WHERE 1 = 1"; a UNION gets the WHERE and the
// condition in every part and no ORDER BY; "UNION ALL" splits only there.
TEST_P(SearchForm, ExtraConditionAndUnionParts)
{
    {
        Shown f(newForm(db.get(), QString(), {"SELECT CODREP, NOME FROM REPRESEN_001"}));
        f->setSLWhere({"ATIVO = 'S'", "AND COMISSAO >= 5"});
        f.show();
        EXPECT_TRUE(f->LastSearchSql().contains("WHERE ATIVO = 'S'\r\nAND COMISSAO >= 5") ||
                    f->LastSearchSql().contains("WHERE ATIVO = 'S'\nAND COMISSAO >= 5"))
            << f->LastSearchSql().toStdString();
        EXPECT_EQ(f.shown("CODREP"), QStringList({"00001", "00003", "00006"}));
        EXPECT_EQ(f.columns().join(',').toUpper(), "CODREP:CODREP,NOME:NOME")
            << "caller's statement: field names as titles";
    }
    struct Case {
        QStringList sql;
        QString typed;
        QStringList codes;
        int wheres;
        int unions;
    };
    const Case cases[] = {
        {{"SELECT CODIGO, DESCRICAO FROM COLECAO_001", "UNION", "SELECT CODIGO, DESCRICAO FROM GRUPO_MA_001"},
         "",
         {"0001", "0002", "0003", "0099", "0101", "0102", "0103"},
         2,
         1},
        {{"SELECT CODIGO, DESCRICAO FROM COLECAO_001", "UNION", "SELECT CODIGO, DESCRICAO FROM GRUPO_MA_001"},
         "010",
         {"0101", "0102", "0103"},
         2,
         1},
        {{"SELECT CODIGO, DESCRICAO FROM COLECAO_001 WHERE CODIGO <> '0099'", "UNION ALL",
          "SELECT CODIGO, DESCRICAO FROM COLECAO_001"},
         "009",
         {"0099"},
         2,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql.join(' ').toStdString() + " / " + c.typed.toStdString());
        Shown f(newForm(db.get(), QString(), c.sql));
        f.show();
        if (!c.typed.isEmpty()) f.type(c.typed);
        EXPECT_TRUE(dialogs.messages().isEmpty()) << searchErrors(dialogs).join("\n").toStdString();
        const QString sql = f->LastSearchSql();
        EXPECT_EQ(sql.count("WHERE"), c.wheres) << sql.toStdString();
        EXPECT_EQ(sql.count("UNION"), c.unions) << sql.toStdString();
        EXPECT_FALSE(sql.contains("ORDER BY"));
        EXPECT_EQ(sql.count("TEXTO_BUSCA"), c.typed.isEmpty() ? 0 : 2);
        QStringList got = f.shown("CODIGO");
        got.sort();
        EXPECT_EQ(got, c.codes);
    }
}

TEST(SearchFormSplit, SplitByDelimiter)
{
    struct Case {
        QString text;
        QString delimiter;
        QStringList parts;
    };
    const Case cases[] = {
        {"A UNION B", "UNION", {"A ", " B"}},
        {"A UNION B UNION ", "UNION", {"A ", " B ", " "}},
        {"A UNION", "UNION", {"A "}},
        {"UNION B", "UNION", {"", " B"}},
        {"A", "UNION", {"A"}},
        {"A UNION ALL B", "UNION ALL", {"A ", " B"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TfrmCpoBusca::SplitByDelimiter(c.text, c.delimiter), c.parts) << c.text.toStdString();
}

// A title click searches again sorted by that column.
TEST_P(SearchForm, TitleClickSortsTheSearchByThatColumn)
{
    Shown f(newForm(db.get(), "REPRESEN", {}, "_001"));
    f.show();
    f->DBGrid1->TitleClick(f->DBGrid1->GetColumn("NOME"));
    QApplication::processEvents();
    EXPECT_TRUE(f->LastSearchSql().contains(" ORDER BY NOME", Qt::CaseInsensitive))
        << f->LastSearchSql().toStdString();
    EXPECT_EQ(f.shown("CODREP"), QStringList({"00003", "00006", "00001", "00002", "00005"}));
}

// Confirmation positions the table given on the chosen key, raises the event with the button as
// Sender while the rows are still there, and closes; Enter in the grid confirms too.
TEST_P(SearchForm, ConfirmationPositionsTheTableAndRaisesTheEvent)
{
    vz::TVZTable table;
    table.setDatabase(db.get());
    table.setTableName("REPRESEN_001");
    table.open();
    ASSERT_TRUE(table.locate("CODREP", vz::Value("00005")));

    for (const bool byEnter : {false, true}) {
        SCOPED_TRACE(byEnter ? "Enter" : "button");
        ASSERT_TRUE(table.locate("CODREP", vz::Value("00005")));
        QObject sender;
        QObject* got = nullptr;
        QString chosen;
        Shown f(newForm(db.get(), "REPRESEN", {}, "_001"));
        f->setsTable(&table);
        f->setsChave("CODREP");
        f->fPesquisa = &sender;
        f->setEFecha([&](QObject* s) {
            got = s;
            chosen = f->QryBusca()->fieldByName("NOME")->asString();
        });
        f.show();
        // Opened on the table's row.
        EXPECT_EQ(f->QryBusca()->fieldByName("CODREP")->asString(), "00005");
        f->QryBusca()->locate("CODREP", vz::Value("00002"));
        QApplication::processEvents();
        if (byEnter) {
            f->DBGrid1->setFocus();
            QTest::keyClick(f->DBGrid1, Qt::Key_Return);
        } else {
            QTest::mouseClick(f->BitBtn2, Qt::LeftButton);
        }
        EXPECT_EQ(got, &sender);
        EXPECT_EQ(chosen, QString::fromUtf8("Maria da Conceição Araújo"));
        EXPECT_EQ(table.fieldByName("CODREP")->asString(), "00002");
        EXPECT_EQ(f->result(), QDialog::Accepted);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Cancel, Esc and Ctrl+Delete: no event; the grid's rows stay.
TEST_P(SearchForm, CancelAndEscRaiseNoEvent)
{
    for (const int how : {0, 1}) {
        int raised = 0;
        Shown f(newForm(db.get(), "REPRESEN", {}, "_001"));
        f->setEFecha([&](QObject*) { ++raised; });
        f.show();
        f->DBGrid1->setFocus();
        QTest::keyClick(f->DBGrid1, Qt::Key_Delete, Qt::ControlModifier);
        EXPECT_EQ(f.shown("CODREP").size(), 5);
        if (how == 0) QTest::mouseClick(f->BitBtn3, Qt::LeftButton);
        else QTest::keyClick(f->DBGrid1, Qt::Key_Escape);
        EXPECT_EQ(raised, 0);
        EXPECT_TRUE(!f.form || f->result() == QDialog::Rejected);
    }
}

// Keyboard: letters forced to upper case (accents too); leaving the edit puts the focus in the grid
// unless it goes to the column list; Esc closes.
TEST_P(SearchForm, KeyboardFocusAndEsc)
{
    Shown f(newForm(db.get(), "REPRESEN", {}, "_001"));
    f.show();
    f->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.form.data()));
    f.searchBy(f->CbChave->findText(QStringLiteral("NOME"), Qt::MatchFixedString));
    f->EdtBusca->setFocus();
    for (const QChar ch : QString::fromUtf8("conceição")) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(f->EdtBusca, &press);
    }
    EXPECT_EQ(f->EdtBusca->text(), QString::fromUtf8("CONCEIÇÃO"));
    // A character the database cannot hold is refused naming the edit as the user reads it.
    {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUtf8("Ł"));
        QApplication::sendEvent(f->EdtBusca, &press);
        const QStringList recusas = dialogs.messages().filter(QStringLiteral("Windows-1252"));
        ASSERT_EQ(recusas.size(), 1);
        EXPECT_TRUE(recusas.at(0).contains(QStringLiteral("'Procurar'"))) << recusas.at(0).toStdString();
        EXPECT_FALSE(recusas.at(0).contains(QStringLiteral("EdtBusca")));
        dialogs.clear();
        EXPECT_EQ(f->EdtBusca->text(), QString::fromUtf8("CONCEIÇÃO"));
    }

    QTest::keyClick(f->EdtBusca, Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), f->DBGrid1);

    f->EdtBusca->setFocus();
    QApplication::processEvents();
    f->CbCaption->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), f->CbCaption);

    f->EdtBusca->setFocus();
    QTest::keyClick(f->EdtBusca, Qt::Key_Escape);
    EXPECT_TRUE(!f.form || f->result() == QDialog::Rejected);
    EXPECT_TRUE(!f.form || !f->isVisible());
}

// Multi-selection: a tick column, the ticked values as A','B, the rows filtered in memory by the
// key's type (texts by pattern, numbers and dates by value, anything else no row).
TEST_P(SearchForm, MultiSelectionTicksAndListsTheValues)
{
    Shown f(newForm(db.get(), "REPRESEN", {}, "_001", true));
    f.show();
    EXPECT_FALSE(f->DBGrid1->Options() & vz::dgRowSelect);
    ASSERT_EQ(f.columns(), QStringList({"SEL:Sel", "CODREP:Código", "NOME:Nome", "COMISSAO:Comissão"}));
    vz::TVZColumn* sel = f->DBGrid1->Column(0);
    EXPECT_TRUE(sel->CheckBox());
    EXPECT_EQ(sel->ValueChecked(), "True");
    EXPECT_EQ(sel->ValueUnChecked(), "False");
    EXPECT_EQ(f->DBGrid1->DataSet(), f->TbBusca());
    EXPECT_EQ(f.shown("CODREP"), QStringList({"00001", "00002", "00003", "00005", "00006"}));
    EXPECT_EQ(f->ListaSelecao("CODREP"), "");

    auto tick = [&](const QString& code) {
        vz::data::MemTable& t = *f->TbBusca();
        ASSERT_TRUE(t.locate("CODREP", vz::Value(code)));
        f->DBGrid1->CellClick(sel);
        QApplication::processEvents();
    };
    tick("00002");
    EXPECT_EQ(f->ListaSelecao("CODREP"), "00002");
    tick("00005");
    EXPECT_EQ(f->ListaSelecao("CODREP"), "00002','00005");
    tick("00002");
    EXPECT_EQ(f->ListaSelecao("CODREP"), "00005");
    tick("00001");
    EXPECT_EQ(f->ListaSelecao("NOME"),
              QString::fromUtf8("João Carlos Pereira','Sérgio Müller Representações"));
    EXPECT_THROW(f->ListaSelecao("XYZ"), vz::Exception);

    // In-memory filter by the key column: no new statement runs.
    int opens = 0;
    f->QryBusca()->afterOpen = [&](vz::data::DataSet&) { ++opens; };
    struct Case {
        int column;
        int tipo;
        QString typed;
        QStringList codes;
    };
    const Case cases[] = {
        {1, 0, "MA", {"00002"}},
        {1, 1, "IRA", {"00001"}},
        {1, 1, "O'", {}},
        {2, 0, "5", {"00001", "00003"}},
        {2, 0, "3,5", {"00005"}},
        {2, 0, "X", {}},
        {0, 0, "0000", {"00001", "00002", "00003", "00005", "00006"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        f->CbTipo->setCurrentIndex(c.tipo);
        f->CbCaption->setCurrentIndex(c.column);
        f->CbCaptionChange();
        f.setText(c.typed);
        QStringList got = f.shown("CODREP");
        got.sort();
        EXPECT_EQ(got, c.codes);
        EXPECT_TRUE(dialogs.messages().isEmpty()) << searchErrors(dialogs).join("\n").toStdString();
    }
    EXPECT_EQ(opens, 0);
    // The ticks survive the filters; the list sees every row.
    EXPECT_EQ(f->ListaSelecao("CODREP"), "00001','00005");
    // The chosen caption's column moves after "Sel" only when a field carries that name: "Nome"
    // moved NOME there; "Código" moves nothing.
    f->CbCaption->setCurrentIndex(0);
    f->CbCaptionChange();
    EXPECT_EQ(f->DBGrid1->Column(1)->FieldName().toUpper(), "NOME");
}

// A masked field (a password) is never searched by: "Por" cannot choose it, it is never the key
// (not even as the statement's first column), and neither a forced choice, the multi-selection
// filter nor a title click narrows or orders the rows by it.
TEST_P(SearchForm, MaskedFieldsAreNeverSearchedBy)
{
    for (const bool multi : {false, true}) {
        SCOPED_TRACE(multi ? "multi" : "single");
        auto* novo = newForm(db.get(), QString(), {"SELECT NOME, CODREP FROM REPRESEN_001"}, {}, multi);
        novo->setCamposMascarados({QStringLiteral("nome")});
        Shown f(novo);
        f.show();
        const int nome = f->CbChave->findText(QStringLiteral("NOME"), Qt::MatchFixedString);
        const int codrep = f->CbChave->findText(QStringLiteral("CODREP"), Qt::MatchFixedString);
        ASSERT_GE(nome, 0);
        ASSERT_GE(codrep, 0);
        EXPECT_EQ(f->CbCaption->currentIndex(), codrep);
        EXPECT_EQ(f->CbChave->currentText().toUpper(), "CODREP");
        auto* modelo = qobject_cast<QStandardItemModel*>(f->CbCaption->model());
        ASSERT_NE(modelo, nullptr);
        EXPECT_FALSE(modelo->item(nome)->isEnabled());
        EXPECT_TRUE(qobject_cast<QListView*>(f->CbCaption->view())->isRowHidden(nome));
        EXPECT_TRUE(modelo->item(codrep)->isEnabled());
        // Nor by the keys of the closed list: its letter, the arrows, Home and End.
        f->CbCaption->setFocus();
        for (const int tecla : {int(Qt::Key_N), int(Qt::Key_Up), int(Qt::Key_Down), int(Qt::Key_Home),
                                int(Qt::Key_End), int(Qt::Key_PageUp)}) {
            QTest::keyClick(f->CbCaption, Qt::Key(tecla));
            EXPECT_NE(f->CbCaption->currentIndex(), nome) << tecla;
        }
        f->CbCaption->setCurrentIndex(codrep);
        const QStringList todos = f.shown("CODREP");
        ASSERT_GE(todos.size(), 5);

        // The key narrows as before.
        f.setText("00002");
        EXPECT_EQ(f.shown("CODREP"), QStringList{"00002"});
        // Forced onto the masked field: no row is left out, and the statement never names it.
        f.setText("");
        f->CbCaption->setCurrentIndex(nome);
        f->CbCaptionChange();
        for (const char* prefixo : {"J", "S", "X"}) {
            SCOPED_TRACE(prefixo);
            f.setText(prefixo);
            QStringList got = f.shown("CODREP");
            got.sort();
            EXPECT_EQ(got, todos);
            EXPECT_FALSE(f->LastSearchSql().contains("UPPER(NOME)", Qt::CaseInsensitive))
                << f->LastSearchSql().toStdString();
            EXPECT_FALSE(f->LastSearchSql().contains("ORDER BY NOME", Qt::CaseInsensitive))
                << f->LastSearchSql().toStdString();
        }
        EXPECT_TRUE(dialogs.messages().isEmpty()) << searchErrors(dialogs).join("\n").toStdString();
        if (multi) continue;
        // A click on the masked column's title runs no search ordered by it.
        const QString antes = f->LastSearchSql();
        for (int i = 0; i < f->DBGrid1->ColumnCount(); ++i)
            if (f->DBGrid1->Column(i)->FieldName().compare("NOME", Qt::CaseInsensitive) == 0)
                f->DBGrid1TitleClick(f->DBGrid1->Column(i));
        QApplication::processEvents();
        EXPECT_EQ(f->LastSearchSql(), antes);
        EXPECT_FALSE(f->LastSearchSql().contains("ORDER BY NOME", Qt::CaseInsensitive));
    }
}

// A password column is masked and never offered under "Por" also when the caller named none (a
// search over a whole table, as a report parameter's): its values show as asterisks.
TEST_P(SearchForm, PasswordColumnsAreMaskedWithoutBeingNamed)
{
    Shown f(newForm(db.get(), QString(),
                    {"SELECT CODREP, NOME, 'Qz8' AS DSSENHA, 'k9' AS Senha_Web FROM REPRESEN_001"}));
    f.show();
    auto* modelo = qobject_cast<QStandardItemModel*>(f->CbCaption->model());
    ASSERT_NE(modelo, nullptr);
    for (const char* campo : {"DSSENHA", "SENHA_WEB"}) {
        SCOPED_TRACE(campo);
        const int i = f->CbChave->findText(QString::fromLatin1(campo), Qt::MatchFixedString);
        ASSERT_GE(i, 0);
        EXPECT_FALSE(modelo->item(i)->isEnabled());
        EXPECT_TRUE(qobject_cast<QListView*>(f->CbCaption->view())->isRowHidden(i));
        EXPECT_NE(f->CbCaption->currentIndex(), i);
        const vz::data::Field* campoDaGrade = f->DBGrid1->DataSet()->findField(QString::fromLatin1(campo));
        ASSERT_NE(campoDaGrade, nullptr);
        EXPECT_TRUE(campoDaGrade->masked());
        EXPECT_FALSE(campoDaGrade->displayText().contains(QStringLiteral("Qz8")));
    }
}

// Multi-selection on a date key: a valid date filters by value, anything else shows no row;
// a double click ticks the current row and confirms.
TEST_P(SearchForm, MultiSelectionDateKeyAndDoubleClick)
{
    Shown f(newForm(db.get(), QString(), {"SELECT CODCLI, DT_ANALISE FROM ENTIDADE_001"}, {}, true));
    QString chosen;
    f->setEFecha([&](QObject*) { chosen = f->ListaSelecao("CODCLI"); });
    f.show();
    f->CbCaption->setCurrentIndex(1);
    f->CbCaptionChange();
    QStringList expected;
    for (const QString& r :
         rows(*db, "SELECT CODCLI FROM ENTIDADE_001 WHERE DT_ANALISE = '2026-10-01' ORDER BY CODCLI"))
        expected << r.trimmed();
    ASSERT_TRUE(expected.contains("00001"));
    f.setText("01/10/2026");
    QStringList got = f.shown("CODCLI");
    got.sort();
    EXPECT_EQ(got, expected);
    f.setText("32/10/2026");
    EXPECT_TRUE(f.shown("CODCLI").isEmpty());
    f.setText("15/11/2026");
    ASSERT_EQ(f.shown("CODCLI"), QStringList({"00002"}));
    f->DBGrid1DblClick();
    EXPECT_EQ(chosen, "00002");
}

// "Incluir novo": offered only to a user who may change the definition's form; the package is
// loaded by its name and the form made from the class name, placed over the search window and
// restyled; an unknown class or a package that fails gives its box.
TEST_P(SearchForm, IncluirNovoFollowsTheUsersRights)
{
    struct Case {
        QString user;
        const char* tabela;
        bool offered;
    };
    const Case cases[] = {
        {"GERENTE", "REPRESEN", true}, {"VENDAS", "REPRESEN", false},  {"", "REPRESEN", false},
        {"VENDAS", "ENTIDADE", true},  {"GERENTE", "ENTIDADE", false}, {"GERENTE", "CADCEP", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user.toStdString() + " " + c.tabela);
        user = c.user;
        Shown f(newForm(db.get(), c.tabela, {}, "_001"));
        f.show();
        EXPECT_EQ(!f->ImgCadastra->isHidden(), c.offered);
        EXPECT_TRUE(dialogs.messages().isEmpty()) << searchErrors(dialogs).join("\n").toStdString();
    }
}

TEST_P(SearchForm, IncluirNovoOpensTheRegisteredForm)
{
    user = "GERENTE";
    QStringList loaded;
    QStringList asked;
    QPointer<QWidget> made;
    TfrmCpoBusca::PackageLoader = [&](const QString& name) { loaded << name; };
    TfrmCpoBusca::FormFactory = [&](const QString& name) -> QWidget* {
        asked << name;
        if (name != "TfrmCadRepresen") return nullptr;
        auto* w = new QWidget();
        auto* ok = new QPushButton("Gravar", w);
        ok->setObjectName("BtGravar");
        ok->setProperty("tag", 1);
        auto* other = new QPushButton("Excluir", w);
        other->setObjectName("BtExcluir");
        other->setProperty("tag", 3);
        auto* label = new QLabel("Nome", w);
        label->setObjectName("LbNome");
        auto* speed = new QToolButton(w);
        speed->setObjectName("SbNovo");
        speed->setProperty("tag", 5);
        speed->setGeometry(0, 0, 25, 25);
        auto* speedOff = new QToolButton(w);
        speedOff->setObjectName("SbOutro");
        speedOff->setGeometry(0, 30, 60, 25);
        auto* pesquisa = new TPesquisa(w);
        pesquisa->setObjectName("PqCidade");
        pesquisa->setGeometry(30, 0, 22, 22);
        pesquisa->setProperty("tag", 3);
        auto* grid = new vz::TVZDBGrid(w);
        grid->setObjectName("GrItens");
        made = w;
        return w;
    };
    {
        Shown f(newForm(db.get(), "REPRESEN", {}, "_001"));
        f.show();
        ASSERT_FALSE(f->ImgCadastra->isHidden());
        const QRect where = f->geometry();
        QTest::mouseClick(f->ImgCadastra, Qt::LeftButton);
        EXPECT_EQ(loaded, QStringList({"CadRepresen.bpl"}));
        EXPECT_EQ(asked, QStringList({"TfrmCadRepresen"}));
        ASSERT_TRUE(made);
        EXPECT_TRUE(made->isVisible());
        EXPECT_EQ(made->geometry(), where);
        EXPECT_TRUE(made->windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_TRUE(made->findChild<QPushButton*>("BtGravar")->isEnabled());
        EXPECT_FALSE(made->findChild<QPushButton*>("BtExcluir")->isEnabled());
        EXPECT_EQ(made->findChild<QLabel*>("LbNome")->font().family(), "Tahoma");
        auto* speed = made->findChild<QToolButton*>("SbNovo");
        EXPECT_TRUE(speed->isEnabled());
        EXPECT_TRUE(speed->autoRaise()) << "narrower than 30 pixels: flat";
        EXPECT_FALSE(made->findChild<QToolButton*>("SbOutro")->isEnabled()) << "tag 0";
        EXPECT_FALSE(made->findChild<QToolButton*>("SbOutro")->autoRaise());
        auto* pesquisa = made->findChild<TPesquisa*>("PqCidade");
        EXPECT_TRUE(pesquisa->isEnabled()) << "search buttons stay enabled";
        EXPECT_TRUE(pesquisa->autoRaise());
        EXPECT_EQ(made->findChild<vz::TVZDBGrid*>("GrItens")->frameShape(), QFrame::NoFrame);
        EXPECT_EQ(made->findChild<QLabel*>("LbNome")->palette().color(QPalette::WindowText),
                  QColor(0x40, 0x40, 0x40));
        EXPECT_TRUE(!f.form || f->result() == QDialog::Rejected) << "the search window closes";
        EXPECT_TRUE(dialogs.messages().isEmpty());
        delete made.data();
    }
    // Unknown class, then a package that cannot be loaded.
    {
        Shown f(newForm(db.get(), "REPRESEN", {}, "_001"));
        f.show();
        f->OpenRegistrationForm(QString(), "TfrmNaoRegistrado");
        ASSERT_EQ(dialogs.messageRequests().size(), 1);
        EXPECT_EQ(dialogs.messageRequests()[0].title, "Erro");
        EXPECT_EQ(dialogs.messageRequests()[0].text,
                  QString::fromUtf8("Não foi possível encontrar a classe da Tela!"));
        EXPECT_EQ(dialogs.messageRequests()[0].icon, vz::ui::DlgIcon::Error);
        dialogs.clear();
        TfrmCpoBusca::PackageLoader = [](const QString&) { throw vz::Exception("pacote ausente"); };
        asked.clear();
        f->OpenRegistrationForm("Falta.bpl", "TfrmCadRepresen");
        ASSERT_EQ(dialogs.messages().size(), 1);
        EXPECT_EQ(dialogs.messages()[0], "pacote ausente");
        EXPECT_TRUE(asked.isEmpty());
        // The shared-library loader with a file that is not there: its error, nothing created.
        dialogs.clear();
        TfrmCpoBusca::PackageLoader = savedLoader;
        ASSERT_TRUE(TfrmCpoBusca::PackageLoader);
        f->OpenRegistrationForm("NaoExiste.bpl", "TfrmCadRepresen");
        ASSERT_EQ(dialogs.messages().size(), 1);
        EXPECT_TRUE(dialogs.messages()[0].contains("NaoExiste.bpl")) << dialogs.messages()[0].toStdString();
        EXPECT_TRUE(asked.isEmpty());
        delete made.data();
    }
}

VZ_INSTANTIATE_SERVERS(Erp, SearchForm);
