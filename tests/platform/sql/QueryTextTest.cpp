// A query's statement given line by line: its parameters are those of the whole text, however
// the lines came.
#include "platform/sql/Query.h"

#include <gtest/gtest.h>

using namespace vz;
using namespace vz::sql;

namespace {

QStringList nomes(Params& p)
{
    QStringList l;
    for (int i = 0; i < p.count(); ++i) l << p.at(i).name();
    return l;
}

} // namespace

TEST(QueryText, ParametersOfTheWholeTextWhateverTheLines)
{
    struct Caso {
        const char* oQue;
        QStringList linhas;
        QStringList parametros;
    };
    const Caso casos[] = {
        {"one per line", {"SELECT * FROM T", "WHERE A = :A", "AND B = :B"}, {"A", "B"}},
        {"a comment across lines", {"SELECT /* :X", ":Y */ :Z FROM T"}, {"Z"}},
        {"a literal across lines", {"SELECT 'a", ":L' FROM T WHERE C = :C"}, {"C"}},
        {"a line with its own breaks", {"SELECT * FROM T\r\nWHERE D = :D\nAND E = :E"}, {"D", "E"}},
        {"the same name twice", {"UPDATE T SET A = :A", "WHERE A <> :a"}, {"A"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.oQue);
        Query q;
        for (const QString& l : c.linhas) q.sql().add(l);
        EXPECT_EQ(nomes(q.params()), c.parametros);
        // Read again after one more line without parameters: the same.
        q.sql().add(QStringLiteral("ORDER BY 1"));
        EXPECT_EQ(nomes(q.params()), c.parametros);
    }
}

TEST(QueryText, ValueGivenBetweenLinesIsKeptAndParameterOptionAppliesToLaterText)
{
    Query q;
    q.sql().add(QStringLiteral("SELECT * FROM T"));
    q.sql().add(QStringLiteral("WHERE A = :A"));
    q.paramByName(QStringLiteral("A")).setAsInteger(5);
    q.sql().add(QStringLiteral("AND B = :B"));
    EXPECT_EQ(nomes(q.params()), (QStringList{"A", "B"}));
    EXPECT_EQ(q.paramByName(QStringLiteral("A")).asInteger(), 5);

    // Switched off, the parameters already read stay and later text adds none.
    q.sql().add(QStringLiteral("AND C = :C"));
    q.setParamCreate(false);
    q.sql().add(QStringLiteral("AND D = :D"));
    EXPECT_EQ(nomes(q.params()), (QStringList{"A", "B", "C"}));

    q.setParamCreate(true);
    q.sql().clear();
    EXPECT_TRUE(nomes(q.params()).isEmpty());
}
