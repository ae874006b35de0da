// Report kit over a real query: preparation of every band kind over a query of a Firebird embedded
// configuration database (the core's own tests are in tests/platform/report/core).
#include "platform/data/MemTable.h"
#include "platform/report/core/PrReport.h"
#include "support/TestDatabases.h"

#include <gtest/gtest.h>

using namespace vz;
using namespace vz::report;

namespace {

// Adds a memo at `r` on band `b`, one entry of `Lines` per newline-separated part of `text`, and
// returns it so a test can set further properties such as `AutoHeight`.
TprMemoObj* memo(TprBand& b, const QRectF& r, const QString& text)
{
    auto* m = b.Add<TprMemoObj>(r);
    m->Lines = text.split(u'\n');
    return m;
}

// Texts of the page's text primitives, in drawing order, lines joined with "\n".
QStringList texts(const TprPreparedPage& p)
{
    QStringList out;
    for (const TprPrimitive& t : p.primitives)
        if (t.kind == TprPrimitive::Kind::Text) out << t.lines.join(u'\n');
    return out;
}

// Returns the first text primitive whose joined lines start with `startsWith`, or nullptr when
// none does; the tests use it to read where one object was placed.
const TprPrimitive* textPrimitive(const TprPreparedPage& p, const QString& startsWith)
{
    for (const TprPrimitive& t : p.primitives)
        if (t.kind == TprPrimitive::Kind::Text && t.lines.join(u'\n').startsWith(startsWith)) return &t;
    return nullptr;
}

// A configuration database (base schema) with `rows` clients.
class ClientesDb : public ::testing::Test {
protected:
    // Order matters: create the file, run the base schema, connect, insert, commit, then open the
    // query, so the query reads all 200 clients.
    void SetUp() override
    {
        file = vztest::newEmbeddedDatabase(QStringLiteral("relkit"));
        vztest::runScripts(vztest::embeddedParams(file), {QStringLiteral("config/config_base_firebird.sql")});
        db = std::make_unique<TVZDatabase>();
        vztest::configure(*db, vztest::embeddedParams(file));
        db->open();
        // Codes are padded to five digits so that text order equals numeric order (9 → "00009"
        // before 10 → "00010"); the CNPJ suffix is `i % 100` padded to two digits, so client 200
        // ends in "-00".
        for (int i = 1; i <= 200; ++i)
            vztest::run(
                *db, "INSERT INTO CLIENTE (CLI_CODI, CLI_NOME, CLI_CNPJ) VALUES (:C, :N, :J)",
                {{"C", Value(QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0')))},
                 {"N", Value(QStringLiteral("Cliente Ação %1").arg(i))},
                 {"J", Value(QStringLiteral("12.345.678/0001-%1").arg(i % 100, 2, 10, QLatin1Char('0')))}});
        db->commitRetaining();
        q = std::make_unique<TVZQuery>();
        // Bands and memo fields refer to the query by this name, as in [QryRelatorio.CLI_CODI].
        q->setName(QStringLiteral("QryRelatorio"));
        q->setDatabase(db.get());
        q->sql().add("SELECT CLI_CODI, CLI_NOME, CLI_CNPJ FROM CLIENTE ORDER BY CLI_CODI");
        q->Open();
    }
    void TearDown() override
    {
        // The query holds `db.get()`, so it is released before the database is closed and reset,
        // and the database is closed before its file is dropped.
        q.reset();
        if (db) db->close();
        db.reset();
        vztest::dropDatabase(vztest::embeddedParams(file));
    }
    QString file;
    std::unique_ptr<TVZDatabase> db;
    std::unique_ptr<TVZQuery> q;
};

} // namespace

TEST_F(ClientesDb, EveryBandKindPreparesPagesWithHeadersFootersAndPageNumbers)
{
    // A one-record table for the detail band, so each master record is followed by exactly one
    // "detalhe" text, as checked below.
    data::MemTable extra(QStringLiteral("QryRelatorio2"));
    extra.addFieldDef(QStringLiteral("OBS"), data::FieldType::ftString, 20);
    extra.createDataSet();
    extra.appendRecord({Value(QStringLiteral("detalhe"))});

    TprReport r;
    r.AddDataSet(q.get());
    r.AddDataSet(&extra);
    // Body of a page: 297 - 2 x 10 margins - header 10 - footer 10 = 257 mm; the first page also
    // holds the 17 mm title: 240 mm. A record is 7 + 5 mm: 20 records on the first page, 21 on the
    // next ones (a 22nd master band would end at 259 mm), 12 on the tenth with the summary.
    TprTemplate& t = r.Template;
    memo(t.AddBand(TprBandType::Title, 17), QRectF(0, 0, 150, 8), QStringLiteral("Relação de clientes"));
    memo(t.AddBand(TprBandType::PageHeader, 10), QRectF(0, 0, 150, 6), QStringLiteral("Cabeçalho"));
    memo(t.AddBand(TprBandType::MasterData, 7, QStringLiteral("QryRelatorio")), QRectF(0, 0, 190, 6),
         QStringLiteral("[QryRelatorio.CLI_CODI] - [QryRelatorio.CLI_NOME]"));
    memo(t.AddBand(TprBandType::DetailData, 5, QStringLiteral("QryRelatorio2")), QRectF(10, 0, 100, 5),
         QStringLiteral("[QryRelatorio2.OBS]"));
    memo(t.AddBand(TprBandType::Summary, 10), QRectF(0, 0, 150, 6),
         QStringLiteral("Total: [QryRelatorio.RecordCount]"));
    memo(t.AddBand(TprBandType::PageFooter, 10), QRectF(0, 2, 150, 6),
         QStringLiteral("Página [Page] de [PagesCount]"));

    int progressCalls = 0;
    r.ShowProgress = true;
    // Every progress call must report the same total of 201.
    r.OnProgress = [&](int, int total) {
        ++progressCalls;
        EXPECT_EQ(total, 201);
    };
    ASSERT_TRUE(r.PrepareReport());
    const TprPreparedPages& pages = r.PreparedPages();
    // 20 on the first page, 21 on each of the eight middle pages and 12 on the last: 20 + 168 + 12
    // = 200 records.
    ASSERT_EQ(pages.size(), 10u);
    EXPECT_GT(progressCalls, 0);

    // Counts master texts across all pages, so numbering must continue from page to page: the
    // first master of the second page is "00021 - Cliente Ação 21".
    int record = 0;
    for (size_t i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(i);
        const QStringList tx = texts(pages[i]);
        EXPECT_EQ(tx.contains(QStringLiteral("Relação de clientes")), i == 0);
        EXPECT_EQ(tx.count(QStringLiteral("Cabeçalho")), 1);
        EXPECT_EQ(tx.count(QStringLiteral("Página %1 de 10").arg(i + 1)), 1);
        EXPECT_EQ(tx.contains(QStringLiteral("Total: 200")), i == 9);
        const TprPrimitive* header = textPrimitive(pages[i], QStringLiteral("Cabeçalho"));
        ASSERT_TRUE(header);
        // The top margin is 10 mm; on the first page the 17 mm title comes first, so the header
        // starts at 10 + 17 = 27.
        EXPECT_DOUBLE_EQ(header->rect.top(), i == 0 ? 27.0 : 10.0);
        const TprPrimitive* footer = textPrimitive(pages[i], QStringLiteral("Página"));
        ASSERT_TRUE(footer);
        EXPECT_DOUBLE_EQ(footer->rect.top(), 279.0); // 297 - 10 - 10 + 2
        int masters = 0;
        for (const QString& s : tx)
            if (s.contains(QStringLiteral(" - Cliente Ação "))) {
                ++record;
                ++masters;
                EXPECT_EQ(
                    s,
                    QStringLiteral("%1 - Cliente Ação %2").arg(record, 5, 10, QLatin1Char('0')).arg(record));
            }
        EXPECT_EQ(masters, i == 0 ? 20 : i == 9 ? 12 : 21);
        EXPECT_EQ(tx.count(QStringLiteral("detalhe")), masters);
    }
    EXPECT_EQ(record, 200);
    // The query's cursor is back where it was.
    EXPECT_EQ(q->recNo(), 1);
}

TEST_F(ClientesDb, AutoHeightMemoGrowsItsBandAndAMissingDataSetStopsThePreparation)
{
    TprReport r;
    r.AddDataSet(q.get());
    TprBand& b = r.Template.AddBand(TprBandType::MasterData, 5, QStringLiteral("QryRelatorio"));
    auto* m = memo(b, QRectF(0, 0, 30, 5),
                   QStringLiteral("[QryRelatorio.CLI_NOME] com um texto longo que quebra em várias linhas"));
    m->AutoHeight = true;
    ASSERT_TRUE(r.PrepareReport());
    // The first record's memo, wrapped over several lines within its 30 mm width.
    const TprPrimitive* first = textPrimitive(r.PreparedPages()[0], QStringLiteral("Cliente"));
    ASSERT_TRUE(first);
    EXPECT_GT(first->lines.size(), 2);
    EXPECT_GT(first->rect.height(), 5.0);
    const TprPrimitive* second = nullptr;
    for (const TprPrimitive& t : r.PreparedPages()[0].primitives)
        if (t.lines.join(u' ').startsWith(QStringLiteral("Cliente Ação 2 "))) second = &t;
    ASSERT_TRUE(second);
    // The second band starts where the grown first memo ends, so the band took the memo's height
    // rather than its 5 mm.
    EXPECT_DOUBLE_EQ(second->rect.top(), first->rect.bottom());

    // A name no registered data set has: preparation throws, and the pages of the previous
    // successful preparation are not kept.
    b.DataSetName = QStringLiteral("QryOutra");
    EXPECT_THROW(r.PrepareReport(), Exception);
    EXPECT_TRUE(r.PreparedPages().empty());
}
