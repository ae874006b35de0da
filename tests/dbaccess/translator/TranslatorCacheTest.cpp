// The one-entry translation cache a query holds, and the statement log hook.
#include "dbaccess/SqlTranslator.h"
#include "platform/text/Exceptions.h"

#include <gtest/gtest.h>

#include <ostream>

// Readable QString values in failure messages.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

using namespace vz::dbaccess;

namespace {

// A column lister that counts its calls: each call means the Oracle rewrite really ran.
struct CountingLister {
    // Incremented by each lister call, so after several translate calls it shows how many of them
    // really ran the Oracle rewrite instead of answering from the cache.
    int calls = 0;
    ColumnLister fn()
    {
        // The lambda captures this, so the CountingLister must outlive every ColumnLister it hands
        // out; any table gets the same two columns, which turns C.* into C.CODIGO, C.NOME.
        return [this](const QString&) {
            ++calls;
            return QStringList{"CODIGO", "NOME"};
        };
    }
};

} // namespace

TEST(TranslatorCache, SameTextRunsTheRewriteOnce)
{
    SqlTranslationCache cache;
    CountingLister lister;
    const QString sql = "SELECT DISTINCT C.* FROM CLIENTE C WHERE C.DT = '01/02/2024'\r\n";
    // Each call passes a fresh lister from fn(), but all of them share one counter, so a cache hit
    // shows up as an unchanged count.
    const QString first = cache.translate(sql, "Ora", lister.fn());
    const QString second = cache.translate(sql, "Ora", lister.fn());
    EXPECT_EQ(lister.calls, 1);
    // Traced for Ora: C.* becomes the two listed columns, and the literal '01/02/2024' has its
    // first two fields swapped to '02/01/2024'; the trailing CRLF is kept.
    EXPECT_EQ(first, "SELECT DISTINCT C.CODIGO, C.NOME  FROM CLIENTE C WHERE C.DT = '02/01/2024'\r\n");
    EXPECT_EQ(second, first); // never the translation of the translation
    // After a success the entry holds the input text as sqlOriginal and its translation as
    // sqlAnterior.
    EXPECT_EQ(cache.sqlOriginal(), sql);
    EXPECT_EQ(cache.sqlAnterior(), first);
}

TEST(TranslatorCache, TextsDifferingInLetterCaseAreDifferentStatements)
{
    SqlTranslationCache cache;
    const QString a = cache.translate("SELECT * FROM CLIENTE WHERE NOME = 'Ana'", "PG");
    const QString b = cache.translate("SELECT * FROM CLIENTE WHERE NOME = 'ANA'", "PG");
    EXPECT_EQ(a, "SELECT * FROM CLIENTE WHERE NOME = 'Ana'");
    EXPECT_EQ(b, "SELECT * FROM CLIENTE WHERE NOME = 'ANA'");
}

TEST(TranslatorCache, AnotherDriverTranslatesAgain)
{
    SqlTranslationCache cache;
    const QString sql = "SELECT * FROM T WHERE D = '03/05/2024'";
    EXPECT_EQ(cache.translate(sql, "FB"), sql);
    EXPECT_EQ(cache.translate(sql, "PG"), "SELECT * FROM T WHERE D = '2024-3-5'");
}

TEST(TranslatorCache, RefusedStatementFailsEveryTimeAndKeepsThePreviousEntry)
{
    SqlTranslationCache cache;
    CountingLister lister;
    const QString good = "SELECT DISTINCT C.* FROM CLIENTE C";
    cache.translate(good, "Ora", lister.fn());
    for (int i = 0; i < 2; ++i)
        EXPECT_THROW(cache.translate("SELECT UDF_XYZ(A) FROM T", "Ora", lister.fn()), vz::Exception);
    // The refusals leave the entry for good in place, so the translate below is a hit and the
    // lister count stays at 1.
    EXPECT_EQ(cache.sqlOriginal(), good);
    cache.translate(good, "Ora", lister.fn());
    EXPECT_EQ(lister.calls, 1);
}

TEST(TranslatorCache, StatementLogGetsEveryRunAndNeverStopsIt)
{
    SqlTranslationCache cache;
    QStringList logged;
    const StatementLogHook hook = [&](const QString& s) { logged << s; };
    // The hook receives the translated text, not the input, and it is called on the cache hit as
    // well as on the first translation.
    cache.translate("SELECT UDF_LEN(A) FROM T", "PG", {}, hook);
    cache.translate("SELECT UDF_LEN(A) FROM T", "PG", {}, hook); // cache hit: logged too
    EXPECT_EQ(logged, QStringList({"SELECT CHAR_LENGTH(A) FROM T", "SELECT CHAR_LENGTH(A) FROM T"}));

    const StatementLogHook failing = [](const QString&) { throw std::runtime_error("disco cheio"); };
    // An exception thrown by the hook is swallowed: translate still returns its result.
    EXPECT_EQ(cache.translate("SELECT 1 FROM T", "PG", {}, failing), "SELECT 1 FROM T");

    // A refused statement is not logged.
    logged.clear();
    EXPECT_THROW(cache.translate("SELECT UDF_XYZ(A) FROM T", "PG", {}, hook), vz::Exception);
    EXPECT_TRUE(logged.isEmpty());
}

TEST(TranslatorCache, EmptyStatementIsRememberedToo)
{
    SqlTranslationCache cache;
    QString out;
    // Before any translate even the empty text misses; once translated it is remembered like any
    // other statement, and clear() empties the entry again.
    EXPECT_FALSE(cache.lookup("", "FB", out));
    EXPECT_EQ(cache.translate("", "FB"), "");
    EXPECT_TRUE(cache.lookup("", "FB", out));
    cache.clear();
    EXPECT_FALSE(cache.lookup("", "FB", out));
}
