// Order, locate, clones and controls of in-memory datasets.
#include "DataTestUtil.h"
#include "platform/data/Collation.h"

#include <gtest/gtest.h>

#include <random>

using namespace vz;
using namespace vz::data;
using namespace vz::data::test;

namespace {

// Six rows. Row 3 has a Null VALOR and row 4 an empty name with a Null date. Rows 2 and 6 share
// VALOR 2.0, and rows 1, 3 and 5 have IDSELECIONADO 'S'.
std::unique_ptr<MemTable> makeSample()
{
    auto t = makePeople();
    addPerson(*t, 1, "Ana Maria", Value(10.5), Value(QDate(2024, 3, 5)), "S");
    addPerson(*t, 2, QString::fromUtf8("JOÃO"), Value(2.0), Value(QDate(2024, 1, 1)), "N");
    addPerson(*t, 3, "D'Avila", Value(), Value(QDate(2024, 3, 5)), "S");
    addPerson(*t, 4, QString(), Value(100.0), Value(), "N");
    addPerson(*t, 5, "mariana", Value(10.0), Value(QDate(2023, 12, 31)), "S");
    addPerson(*t, 6, "bruno", Value(2.0), Value(QDate(2024, 2, 1)), "N");
    return t;
}

// CODIGO of each row in view order, joined by commas.
QString codesOf(DataSet& t)
{
    return column(t, "CODIGO").join(',');
}

// Counts notifications.
struct CountingLink : DataLink {
    // One counter per notification kind. total() leaves out controlsEnabled, so that one can be
    // checked apart from the refresh notifications.
    int changed = 0, scrolled = 0, inserted = 0, removed = 0, changedRows = 0, enabled = 0;
    void dataSetChanged(DataSet&) override { ++changed; }
    void dataSetScrolled(DataSet&, int) override { ++scrolled; }
    void rowInserted(DataSet&, int) override { ++inserted; }
    void rowRemoved(DataSet&, int) override { ++removed; }
    void rowChanged(DataSet&, int) override { ++changedRows; }
    void controlsEnabled(DataSet&) override { ++enabled; }
    int total() const { return changed + scrolled + inserted + removed + changedRows; }
};

} // namespace

TEST(Order, IndexFieldNamesAndIndexDefinitions)
{
    auto t = makeSample();
    struct Case {
        const char* fieldNames;
        const char* codes;
    };
    // "NOME" puts row 4's Null name first, then sorts without regard to case. ":D" reverses and
    // puts Null last. Equal keys, such as VALOR 2.0 on rows 2 and 6, keep insertion order, and an
    // empty list gives natural order.
    const Case byNames[] = {
        {"NOME", "4,1,6,3,2,5"}, // Null first, then alphabetical
        {"NOME:N", "4,1,6,3,2,5"},
        {"VALOR:D", "4,1,5,2,6,3"}, // descending: Null last
        {"IDSELECIONADO; VALOR", "2,6,4,3,5,1"},
        {"IDSELECIONADO:D;CODIGO:D", "5,3,1,6,4,2"},
        {"DATA;NOME;", "4,5,2,6,1,3"},
        {"", "1,2,3,4,5,6"},
    };
    for (const Case& c : byNames) {
        t->setIndexFieldNames(c.fieldNames);
        EXPECT_EQ(codesOf(*t), c.codes) << c.fieldNames;
    }
    struct DefCase {
        const char* fields;
        const char* desc;
        const char* ci;
        unsigned options;
        const char* codes;
    };
    // With ixDescending and a descending list naming only VALOR, IDSELECIONADO stays ascending.
    // The 'N' rows come first as 4 (100), 2, 6 (2.0), then the 'S' rows as 1 (10.5), 5 (10), 3
    // (Null).
    const DefCase defs[] = {
        {"IDSELECIONADO;VALOR;", "VALOR;", "", ixDescending, "4,2,6,1,5,3"},
        {"VALOR;CODIGO", "", "", ixDescending, "4,1,5,6,2,3"}, // no list: every field descending
        {"NOME", "", "", ixCaseInsensitive, "4,1,6,3,2,5"},
        {"NOME", "", "NOME", 0, "4,1,6,3,2,5"},
    };
    int n = 0;
    for (const DefCase& c : defs) {
        const QString name = QString("INDICE%1").arg(++n);
        t->addIndex(name, c.fields, c.options, c.desc, c.ci);
        t->setIndexName(name);
        // Choosing a named index leaves indexFieldNames empty.
        EXPECT_EQ(t->indexFieldNames(), "");
        EXPECT_EQ(codesOf(*t), c.codes) << c.fields;
    }
    t->setIndexName("DEFAULT_ORDER");
    EXPECT_EQ(codesOf(*t), "1,2,3,4,5,6");
}

TEST(Order, TextOrderIsAlphabetical)
{
    MemTable t("CDSNomes");
    t.addFieldDef("NOME", FieldType::ftString, 30);
    t.createDataSet();
    const char* names[] = {"Zélia",   "álvaro",  "Alvaro", "Álvaro", "beatriz", "Ângela", "Caio",  "César",
                           "Cecília", "D'Avila", "Davi",   "10",     "9",       "",       "alvaro"};
    for (const char* n : names) t.appendRecord({Value(QString::fromUtf8(n))});
    // Empty text comes first and digits compare as text, so "10" precedes "9". Where the rest
    // agrees, a lower-case letter precedes its capital and a plain letter precedes an accented
    // one.
    t.setIndexFieldNames("NOME");
    EXPECT_EQ(column(t, "NOME").join('|'),
              QString::fromUtf8(
                  "|10|9|alvaro|Alvaro|álvaro|Álvaro|Ângela|beatriz|Caio|Cecília|César|D'Avila|Davi|Zélia"));
    // "NOME:DN" gives the exact reverse of the ascending list, with empty text last.
    t.setIndexFieldNames("NOME:DN");
    EXPECT_EQ(column(t, "NOME").join('|'),
              QString::fromUtf8(
                  "Zélia|Davi|D'Avila|César|Cecília|Caio|beatriz|Ângela|álvaro|Álvaro|Alvaro|alvaro|9|10|"));
    // (equal keys keep their insertion order)
}

TEST(Order, TitleClickSortSequence)
{
    auto t = makeSample();
    // Sort by NOME ascending, then the same column again: descending; then clear.
    t->addIndex("INDICE01_001", "NOME;", 0, "");
    t->setIndexName("INDICE01_001");
    t->first();
    EXPECT_EQ(t->fieldByName("CODIGO")->asInteger(), 4);
    // The definition is copied by value, so its fields outlive clearIndexDefs. The new index names
    // the same fields as descending, reversing the order with row 4's Null name last.
    const IndexDef current = t->indexDefs().front();
    t->setIndexName("");
    t->clearIndexDefs();
    t->addIndex("INDICE02_002", current.fields, ixDescending, current.fields);
    t->setIndexName("INDICE02_002");
    EXPECT_EQ(codesOf(*t), "5,2,3,6,1,4");
    t->setIndexName("");
    t->clearIndexDefs();
    EXPECT_TRUE(t->indexDefs().empty());
    EXPECT_EQ(codesOf(*t), "1,2,3,4,5,6");
}

TEST(Order, BadOrdersAreRefusedAndTheOldOrderStays)
{
    auto t = makeSample();
    t->setIndexFieldNames("VALOR");
    // A list with an unknown field throws, and the order stays VALOR. An unknown index name also
    // throws, and the view still reads 3 (Null), 2, 6, 5, 1, 4.
    EXPECT_THROW(t->setIndexFieldNames("NOME;XPTO"), EDatabaseError);
    EXPECT_EQ(t->indexFieldNames(), "VALOR");
    EXPECT_THROW(t->setIndexName("NAO_EXISTE"), EDatabaseError);
    EXPECT_EQ(codesOf(*t), "3,2,6,5,1,4");
}

TEST(Order, KeptWhileRowsAreEditedInsertedAndDeleted)
{
    auto t = makeSample();
    t->setIndexFieldNames("VALOR:D;CODIGO");
    EXPECT_EQ(codesOf(*t), "4,1,5,2,6,3");
    // Locate moves the cursor to row 2 (VALOR 2.0), fifth in the view.
    ASSERT_TRUE(t->locate("CODIGO", Value(2)));
    t->edit();
    t->fieldByName("VALOR")->setAsFloat(50);
    // Raising VALOR to 50 moves row 2 between row 4 (100) and row 1 (10.5). The cursor stays on
    // it, now at recNo 2.
    t->post();
    EXPECT_EQ(t->fieldByName("CODIGO")->asInteger(), 2); // the cursor follows the row
    EXPECT_EQ(t->recNo(), 2);
    EXPECT_EQ(codesOf(*t), "4,2,1,5,6,3");
    t->first();
    t->insert();
    t->fieldByName("CODIGO")->setAsInteger(7);
    t->fieldByName("VALOR")->setAsFloat(10);
    // Row 7, with VALOR 10, ties with row 5 and goes after it on CODIGO. It lands fifth although
    // it was inserted at the first row.
    t->post();
    EXPECT_EQ(t->recNo(), 5);
    EXPECT_EQ(codesOf(*t), "4,2,1,5,7,6,3");
    t->setRecNo(3);
    // recNo 3 is row 1. After the delete, the cursor is on row 5, which took its place.
    t->deleteRecord();
    EXPECT_EQ(t->fieldByName("CODIGO")->asInteger(), 5);
    EXPECT_EQ(codesOf(*t), "4,2,5,7,6,3");
    t->setIndexFieldNames("");
    // In natural order, the inserted row 7 comes after every older row.
    EXPECT_EQ(codesOf(*t), "2,3,4,5,6,7");
}

TEST(Locate, KeysOptionsAndLookup)
{
    auto t = makeSample();
    struct Case {
        const char* fields;
        std::vector<Value> values;
        unsigned options;
        int code;
    };
    // Without loCaseInsensitive, a lower-case key misses "Ana Maria", and loPartialKey matches a
    // prefix. Text keys such as "2" and "05/03/2024" match float and date fields, and a Null key
    // finds row 3's Null VALOR. Field names match without regard to case.
    const Case cases[] = {
        {"NOME", {Value("ana maria")}, loCaseInsensitive, 1},
        {"NOME", {Value("ana maria")}, 0, 0},
        {"NOME", {Value("mari")}, loPartialKey, 5},
        {"NOME", {Value("AN")}, loPartialKey | loCaseInsensitive, 1},
        {"IDSELECIONADO;VALOR", {Value("S"), Value(10)}, 0, 5},
        {"idselecionado;valor", {Value("N"), Value("2")}, 0, 2},
        {"DATA", {Value("05/03/2024")}, 0, 1},
        {"DATA", {Value(QDate(2024, 2, 1))}, 0, 6},
        {"VALOR", {Value()}, 0, 3},
        {"CODIGO", {Value("abc")}, 0, 0}, // not a number: no row, no error
        {"CODIGO", {Value(99)}, 0, 0},
        {"CODIGO", {Value(6)}, 0, 6},
        {"CODIGO", {Value("5")}, 0, 5},
        {"NOME", {Value(QString::fromUtf8("joão"))}, loCaseInsensitive, 2},
        {"NOME", {Value("d'AVILA")}, loCaseInsensitive, 3},
        {"NOME", {Value("BRUNA")}, loCaseInsensitive, 0},
        {"NOME", {Value("Bruno")}, loCaseInsensitive, 6},
    };
    for (const Case& c : cases) {
        // The cursor starts at recNo 4, which is code 4 in natural order, so a miss must leave it
        // there.
        t->setRecNo(4);
        const bool found = t->locate(c.fields, c.values, c.options);
        EXPECT_EQ(found, c.code != 0) << c.fields;
        EXPECT_EQ(t->fieldByName("CODIGO")->asInteger(), found ? c.code : 4) << c.fields;
    }
    // More field names than values throws, and so does an unknown field.
    EXPECT_THROW(t->locate("NOME;CODIGO", {Value("x")}), EDatabaseError);
    EXPECT_THROW(t->locate("XPTO", Value(1)), EDatabaseError);

    t->setRecNo(2);
    // lookup returns the named fields of the first match without moving the cursor, which stays at
    // recNo 2.
    auto r = t->lookup("CODIGO", {Value(5)}, "NOME;VALOR");
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0], Value("mariana"));
    EXPECT_EQ(r[1], Value(10.0));
    EXPECT_EQ(t->recNo(), 2);
    // With no match, lookup returns one Null per requested field.
    r = t->lookup("CODIGO", {Value(99)}, "NOME");
    ASSERT_EQ(r.size(), 1u);
    EXPECT_TRUE(r[0].isNull());

    // Locate searches the filtered view only.
    t->setFilter("IDSELECIONADO = 'N'");
    t->setFiltered(true);
    // Row 1 is an 'S' row and is filtered out, so locate misses it while row 6 is found.
    EXPECT_FALSE(t->locate("CODIGO", Value(1)));
    EXPECT_TRUE(t->locate("CODIGO", Value(6)));
}

TEST(Clone, SharesRowsWithItsOwnCursorFilterAndOrder)
{
    auto src = makeSample();
    src->setIndexFieldNames("NOME");
    // Under the NOME order, recNo 4 is D'Avila, row 3.
    src->setRecNo(4); // D'Avila
    MemTable clone("Clone");
    // The clone starts on the source's row but keeps its own settings, so it shows natural order
    // rather than the source's NOME order.
    clone.cloneCursor(*src);
    EXPECT_EQ(clone.fieldByName("CODIGO")->asInteger(), 3); // starts on the source's row
    EXPECT_EQ(codesOf(clone), "1,2,3,4,5,6");               // own settings: natural order
    clone.setFilter("IDSELECIONADO = 'S'");
    clone.setFiltered(true);
    EXPECT_EQ(codesOf(clone), "1,3,5");
    EXPECT_EQ(src->recordCount(), 6);
    EXPECT_EQ(src->fieldByName("CODIGO")->asInteger(), 3); // the source's position stays

    // A change through one is seen by the other, each under its own filter and order.
    clone.first();
    clone.edit();
    clone.fieldByName("NOME")->setAsString("Zélia");
    // Renaming row 1 to "Zélia" through the clone makes the source's NOME order put it last.
    clone.post();
    EXPECT_EQ(codesOf(*src), "4,6,3,2,5,1");
    src->first(); // row 4 (no name)
    src->edit();
    src->fieldByName("IDSELECIONADO")->setAsString("S");
    // Row 4, ticked through the source, appears in the clone's 'S' view, and so does row 7,
    // appended through the source.
    src->post();
    EXPECT_EQ(codesOf(clone), "1,3,4,5");
    src->append();
    src->fieldByName("CODIGO")->setAsInteger(7);
    src->fieldByName("NOME")->setAsString("Carla");
    src->fieldByName("IDSELECIONADO")->setAsString("S");
    src->post();
    EXPECT_EQ(codesOf(clone), "1,3,4,5,7");
    clone.last();
    // The clone's last row is row 7. Deleting it removes it from the shared rows, so the source is
    // back to six.
    clone.deleteRecord();
    EXPECT_EQ(src->recordCount(), 6);
    EXPECT_FALSE(src->locate("CODIGO", Value(7)));

    // Field events belong to each dataset's own fields.
    int changes = 0;
    clone.fieldByName("NOME")->onChange = [&](Field&) { ++changes; };
    src->first();
    src->edit();
    // The onChange handler belongs to the clone's field, so an edit through the source never fires
    // it.
    src->fieldByName("NOME")->setAsString("Outro");
    src->post();
    EXPECT_EQ(changes, 0);

    // Emptying one empties both; closing the source keeps the rows for the clone.
    MemTable other("Outro");
    other.cloneCursor(*src);
    // other shares the rows, so they outlive the closing of the source. Emptying through other
    // leaves the clone empty and at eof.
    src->close();
    EXPECT_EQ(other.recordCount(), 6);
    other.emptyDataSet();
    EXPECT_EQ(clone.recordCount(), 0);
    EXPECT_TRUE(clone.eof());
}

TEST(Clone, SettingsAreKeptCopiedOrReset)
{
    auto src = makeSample();
    src->setFilter("IDSELECIONADO = 'N'");
    src->setFiltered(true);
    src->setIndexFieldNames("VALOR;CODIGO");
    MemTable c("CDSRepres");
    // With the third argument true, the clone takes the source's filter and order. A new filter
    // then replaces only the filter: 'S' rows in VALOR;CODIGO order give 3 (Null), 5 (10), 1
    // (10.5).
    c.cloneCursor(*src, false, true); // keepSettings: the source's filter and order
    EXPECT_EQ(c.filter(), "IDSELECIONADO = 'N'");
    EXPECT_EQ(codesOf(c), "2,6,4");
    c.setFilter("IDSELECIONADO = 'S'");
    EXPECT_EQ(codesOf(c), "3,5,1"); // the source's order, its own filter
    EXPECT_EQ(codesOf(*src), "2,6,4");
    // With both flags false, the clone keeps the settings it already has. With the second argument
    // true, they reset to an unfiltered natural order.
    c.cloneCursor(*src); // neither: keeps its own settings
    EXPECT_EQ(codesOf(c), "3,5,1");
    c.cloneCursor(*src, true); // reset
    EXPECT_FALSE(c.filtered());
    EXPECT_EQ(codesOf(c), "1,2,3,4,5,6");
}

TEST(Clone, DeletingThroughAClonesKeepsTheGridsFilter)
{
    MemTable products("CDSTABPRODUTOS");
    products.addFieldDef("Codigo", FieldType::ftString, 15);
    products.addFieldDef("Tabela", FieldType::ftString, 5);
    products.createDataSet();
    for (const char* tab : {"A", "B"})
        for (int i = 1; i <= 3; ++i) products.appendRecord({Value(QString("P%1").arg(i)), Value(tab)});
    products.setFilter("Tabela =  'A'");
    products.setFiltered(true);
    MemTable clone;
    clone.cloneCursor(products);
    clone.setFilter("TABELA = 'B'");
    clone.setFiltered(true);
    clone.first();
    while (!clone.eof()) clone.deleteRecord();
    EXPECT_EQ(products.filter(), "Tabela =  'A'");
    EXPECT_EQ(products.recordCount(), 3);
    products.setFiltered(false);
    EXPECT_EQ(products.recordCount(), 3);
}

TEST(Controls, DisabledControlsGetOneRefreshAtTheEnd)
{
    auto t = makeSample();
    CountingLink link;
    t->addDataLink(&link);
    // Disabling is counted, so two calls need two enableControls.
    t->disableControls();
    t->disableControls();
    t->first();
    while (!t->eof()) {
        t->edit();
        t->fieldByName("IDSELECIONADO")->setAsString("S");
        t->post();
        t->next();
    }
    t->setIndexFieldNames("NOME");
    // After the first enable, controls are still disabled, and the link has had no notification
    // for the edits, moves or reorder.
    t->enableControls();
    EXPECT_TRUE(t->controlsDisabled());
    EXPECT_EQ(link.total(), 0);
    t->enableControls();
    EXPECT_FALSE(t->controlsDisabled());
    // The last enable sends one dataSetChanged and one controlsEnabled, and nothing else.
    EXPECT_EQ(link.changed, 1);
    EXPECT_EQ(link.enabled, 1);
    EXPECT_EQ(link.total(), 1);
    // Events still fire while controls are disabled.
    int scrolls = 0;
    // afterScroll fires for both first() and next() even while controls are disabled.
    t->afterScroll = [&](DataSet&) { ++scrolls; };
    t->disableControls();
    t->first();
    t->next();
    t->enableControls();
    EXPECT_EQ(scrolls, 2);
    t->removeDataLink(&link);
    t->first();
    // Once removed, the link gets no scroll notification.
    EXPECT_EQ(link.scrolled, 0);
}

TEST(Controls, LinksAndDataSetsMayGoFirst)
{
    auto link = std::make_unique<CountingLink>();
    {
        auto t = makeSample();
        t->addDataLink(link.get());
        auto second = std::make_unique<CountingLink>();
        t->addDataLink(second.get());
        // The second link is destroyed while still attached, yet the next move still reaches the
        // first link exactly once.
        second.reset(); // detaches itself
        t->first();
        EXPECT_EQ(link->scrolled, 1);
    }
    // The dataset was destroyed at the end of the block, before this link.
    link.reset(); // the dataset already went: nothing to detach
}

TEST(Order, BulkSortAndIncrementalPlacementAgree)
{
    // Rows placed one by one (binary search with the comparator) must end where a full sort of
    // the same rows puts them, for texts with accents, case and punctuation, Nulls, decimals and
    // mixed numbers.
    std::mt19937 rng(7);
    const QString alphabet = QString::fromUtf8("aAbBcCçÇeEéÉèiIoOõÕuU 0179-'.øß");
    auto randomText = [&]() -> Value {
        // About one text in ten is Null. The others have 0 to 6 characters drawn from accents,
        // both cases, digits and punctuation.
        if (rng() % 10 == 0) return Value();
        QString s;
        const int n = int(rng() % 7);
        for (int i = 0; i < n; ++i) s += alphabet[int(rng() % alphabet.size())];
        return Value(s);
    };
    auto randomNumber = [&]() -> Value {
        // Numbers mix Null, integers, halves as doubles and scale-1 decimals, so equal values
        // arrive in different types.
        switch (rng() % 5) {
        case 0: return Value();
        case 1: return Value(qint64(rng() % 7) - 3);
        case 2: return Value(double(int(rng() % 13) - 6) / 2.0);
        case 3: return Value::decimal(qint64(rng() % 13) - 6, 1);
        default: return Value(qint64(rng() % 5));
        }
    };
    MemTable t("CDSProp");
    t.addFieldDef("TXT", FieldType::ftString, 10);
    t.addFieldDef("NUM", FieldType::ftFloat);
    t.addFieldDef("INT", FieldType::ftInteger);
    t.addFieldDef("TXT2", FieldType::ftString, 10);
    t.createDataSet();
    const char* orders[] = {"TXT",     "TXT:D",          "TXT:N",        "TXT:DN",
                            "NUM;TXT", "INT:D;TXT2;TXT", "TXT2:N;NUM:D", "NUM:D;INT"};
    for (const char* order : orders) {
        t.emptyDataSet();
        // The order is set before appending, so each row is placed as it arrives. The snapshot of
        // that view must equal the one taken after refreshView sorts everything at once.
        t.setIndexFieldNames(order);
        for (int i = 0; i < 300; ++i)
            t.appendRecord({randomText(), randomNumber(), Value(qint64(rng() % 4)), randomText()});
        const std::vector<Bookmark> incremental = t.viewSnapshot();
        t.refreshView(); // a full sort of the same rows
        EXPECT_EQ(t.viewSnapshot(), incremental) << order;
    }
    // Texts alone: the bulk order is the one collateCompare gives.
    t.emptyDataSet();
    t.setIndexFieldNames("TXT");
    std::vector<QString> texts;
    for (int i = 0; i < 400; ++i) {
        Value v = randomText();
        // Null becomes an empty string, so the expected list can be built from plain texts.
        if (v.isNull()) v = Value(QString());
        texts.push_back(v.toString());
        t.appendRecord({v});
    }
    t.refreshView();
    // stable_sort keeps equal texts in insertion order, as the view does for equal keys.
    std::stable_sort(texts.begin(), texts.end(),
                     [](const QString& a, const QString& b) { return collateCompare(a, b, false) < 0; });
    QStringList expected;
    for (const QString& s : texts) expected << s;
    EXPECT_EQ(column(t, "TXT"), expected);
}

// A scan ignoring case finds the first row of the view that Qt's case-insensitive compare calls
// equal: ASCII and accented letters, a title-case letter, the Kelvin sign (folds to "k"), the long
// s and the micro sign (fold to "s" and to Greek mu), dotted capital I, Greek, a character beyond
// the basic plane, texts that differ only in their last character or only in their first.
TEST(Locate, IgnoringCaseFindsWhatQtCallsEqual)
{
    auto t = makePeople();
    const char* names[] = {"Ana Maria", "ANA MARIA", "ânia", "ÂNIA",     "straße",    "STRASSE", "ǅemal",
                           "ǆEMAL",     "\u212A",    "k",    "d'Avila",  "Ana Mariz", "😀a",      "😀A",
                           "",          "Élida",     "ſim",  "İstanbul", "µm",        "Ωmega",   "Xlida"};
    int code = 0;
    for (const char* n : names) addPerson(*t, ++code, QString::fromUtf8(n), Value(1.0), Value());
    const char* keys[] = {"ana maria", "ÂnIa",    "Straße",    "strasse", "ǄEMAL", "K",
                          "\u212A",    "D'AVILA", "ana mariz", "😀a",      "",      "x",
                          "ana mari",  "ÉLIDA",   "élidb",     "SIM",     "ſIM",   "istanbul",
                          "İSTANBUL",  "ΜM",      "µM",        "ωMEGA",   "XLIDA", "ÀLIDA"};
    // For each order, the expected code is that of the first row along the view that
    // QString::compare with Qt::CaseInsensitive calls equal, or 0. locate from the first row must
    // give the same code.
    for (const char* order : {"", "CODIGO:D", "NOME"}) {
        t->setIndexFieldNames(order);
        for (const char* k : keys) {
            const QString key = QString::fromUtf8(k);
            int expected = 0;
            for (t->first(); !t->eof() && expected == 0; t->next())
                if (QString::compare(t->fieldByName("NOME")->asString(), key, Qt::CaseInsensitive) == 0)
                    expected = t->fieldByName("CODIGO")->asInteger();
            t->first();
            const bool found = t->locate("NOME", Value(key), loCaseInsensitive);
            EXPECT_EQ(found ? t->fieldByName("CODIGO")->asInteger() : 0, expected) << order << " " << k;
        }
    }
}

// Keys that agree beyond their first sixteen bytes (long texts with a common start, equal
// texts, a text that begins another, numbers whose high bytes agree): the bulk sort reaches them
// in small and large groups and must still give the order of one-by-one placement, ties in
// insertion order.
TEST(Order, LongKeysWithACommonStartSortAsPlacedOneByOne)
{
    std::mt19937 rng(5);
    const char* starts[] = {"Belo Horizonte - Minas Gerais", "BELO HORIZONTE - MINAS GERAIS",
                            "Belo Horizonte - Minas Gerais - Região", "Belo Horizonte - Minás Gerais", ""};
    const char* ends[] = {"", "", "a", "A", "á", " 1", " 10", " 2"};
    auto randomText = [&]() -> Value {
        if (rng() % 15 == 0) return Value();
        // One draw in twenty takes the empty start; the rest take one of four long starts that
        // share their first characters. Equal leading bytes therefore form large groups, and the
        // short texts form small ones.
        const unsigned start = rng() % 20 == 0 ? 4 : rng() % 4; // few short texts: small groups
        return Value(QString::fromUtf8(starts[start]) + QString::fromUtf8(ends[rng() % 8]));
    };
    MemTable t("CDSLongos");
    t.addFieldDef("TXT", FieldType::ftString, 60);
    t.addFieldDef("INT", FieldType::ftInteger);
    t.addFieldDef("TXT2", FieldType::ftString, 60);
    t.createDataSet();
    const char* orders[] = {"TXT", "TXT:D", "TXT;INT", "TXT:N;TXT2:D", "INT;TXT", "TXT2:DN;INT:D"};
    for (const char* order : orders) {
        t.emptyDataSet();
        t.setIndexFieldNames(order);
        for (int i = 0; i < 600; ++i)
            t.appendRecord({randomText(), Value(qint64(1000000 + rng() % 3)), randomText()});
        const std::vector<Bookmark> incremental = t.viewSnapshot();
        t.refreshView();
        EXPECT_EQ(t.viewSnapshot(), incremental) << order;
    }
}

// A view ordered by the located fields is searched by halves: whatever the order, the row found is
// the first row of the view whose values equal the keys exactly (Null, duplicates, accents, case).
TEST(Locate, OrderedViewFindsTheFirstExactMatchOfTheView)
{
    auto t = makePeople();
    const char* names[] = {"Ana", "ana", "Ána", "Bruno", "bruno", "", "Zé", "Ze"};
    // i % 50 gives each code eight rows. Every 17th name and every 13th value is Null, spreading
    // duplicates and Nulls through the 400 rows.
    for (int i = 0; i < 400; ++i) {
        const Value nome = (i % 17 == 0) ? Value() : Value(QString::fromUtf8(names[(i * 7) % 8]));
        const Value valor = (i % 13 == 0) ? Value() : Value(double((i * 31) % 23) / 2.0);
        addPerson(*t, i % 50, nome.isNull() ? QString() : nome.toString(), valor,
                  Value(QDate(2024, 1, 1).addDays((i * 11) % 9)), (i % 3) ? QStringLiteral("S") : "N");
    }
    struct Probe {
        const char* fields;
        std::vector<Value> values;
    };
    std::vector<Probe> probes;
    // Codes -1 and 50, the name "Carla" and the value 99.0 match no row, so locate must report
    // false for them.
    for (int c : {0, 7, 49, 50, -1}) probes.push_back({"CODIGO", {Value(c)}});
    for (const char* n : names) probes.push_back({"NOME", {Value(QString::fromUtf8(n))}});
    probes.push_back({"NOME", {Value()}});
    probes.push_back({"NOME", {Value("Carla")}});
    for (double v : {0.0, 5.5, 11.0, 99.0}) probes.push_back({"VALOR", {Value(v)}});
    probes.push_back({"VALOR", {Value()}});
    probes.push_back({"NOME;CODIGO", {Value("bruno"), Value(4)}});
    probes.push_back({"CODIGO;NOME", {Value(21), Value("Ana")}});
    probes.push_back({"IDSELECIONADO;VALOR", {Value("S"), Value(3.0)}});
    probes.push_back({"DATA;IDSELECIONADO", {Value(QDate(2024, 1, 3)), Value("N")}});

    const char* orders[] = {"",
                            "CODIGO",
                            "NOME",
                            "NOME:D;CODIGO",
                            "CODIGO;NOME",
                            "VALOR:D",
                            "IDSELECIONADO;VALOR",
                            "DATA;IDSELECIONADO;CODIGO",
                            "NOME:CN"};
    for (const char* order : orders) {
        t->setIndexFieldNames(order);
        // Edits move rows inside the ordered view; the search must still see them in place.
        t->setRecNo(10);
        t->edit();
        t->fieldByName("NOME")->setAsString("Ana");
        t->post();
        for (const Probe& p : probes) {
            // Expected: the first row along the view with exactly these values.
            const QStringList names = QString::fromLatin1(p.fields).split(';');
            int expected = 0;
            int rec = 0;
            for (t->first(); !t->eof(); t->next()) {
                ++rec;
                bool all = true;
                for (int k = 0; k < names.size() && all; ++k) {
                    const Value v = t->fieldByName(names[k])->value();
                    const Value& key = p.values[std::size_t(k)];
                    // A Null key matches only Null. Otherwise the values must compare equal and
                    // give the same text, so "Ana" and "ana" count as different.
                    all = key.isNull() ? v.isNull()
                                       : (!v.isNull() && Value::compare(v, key) == 0 &&
                                          v.toString() == key.toString());
                }
                if (all) {
                    expected = rec;
                    break;
                }
            }
            t->first();
            const bool found = t->locate(p.fields, p.values);
            EXPECT_EQ(found, expected != 0) << order << " / " << p.fields;
            if (found) {
                // recNo is 1-based, like rec, so the found row must be the first exact match along
                // the view.
                EXPECT_EQ(t->recNo(), expected) << order << " / " << p.fields;
            }
        }
    }
}
