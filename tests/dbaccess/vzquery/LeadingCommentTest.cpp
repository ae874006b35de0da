// A comment before a statement's first word, on every server: a routine whose body compares with
// LIKE is created as written (not rewritten as a query would be) and works, as without the comment.
#include "dbaccess/VZQuery.h"
#include "support/TestDatabases.h"

#include <gtest/gtest.h>

using namespace vz;
using namespace vztest;

namespace {

class LeadingComment : public ::testing::TestWithParam<Server> {};

} // namespace

TEST_P(LeadingComment, ARoutineAfterACommentIsCreatedAsWritten)
{
    auto tdb = createTestDatabase(GetParam());
    VZ_REQUIRE_DB(*tdb);
    auto db = tdb->connect();
    exec(*db, "CREATE TABLE PX_T (NOME VARCHAR(30))");
    db->commitRetaining();
    for (const char* nome : {"Bazar Central", "Banca Sul", "Casa Norte"})
        exec(*db, QStringLiteral("INSERT INTO PX_T (NOME) VALUES ('%1')").arg(QLatin1String(nome)));
    db->commitRetaining();
    // Each server writes its routines in its own language (a difference of the test, not of the
    // program): a procedure whose ":P" is its input, a function reading its argument.
    const bool postgres = GetParam() == Server::Postgres;
    const QString rotina =
        postgres ? QStringLiteral("CREATE OR REPLACE FUNCTION BUSCA_PREFIXO(P VARCHAR) RETURNS SETOF VARCHAR "
                                  "LANGUAGE SQL AS 'SELECT NOME FROM PX_T WHERE NOME LIKE P ORDER BY NOME'")
                 : QStringLiteral("CREATE OR ALTER PROCEDURE BUSCA_PREFIXO (P VARCHAR(10)) RETURNS (NOME "
                                  "VARCHAR(30)) AS\nBEGIN\n  FOR SELECT NOME FROM PX_T WHERE NOME LIKE :P "
                                  "ORDER BY NOME INTO :NOME DO SUSPEND;\nEND");
    const QString chamada = postgres ? QStringLiteral("SELECT * FROM BUSCA_PREFIXO(:PREFIXO)")
                                     : QStringLiteral("SELECT NOME FROM BUSCA_PREFIXO(:PREFIXO)");
    for (const char* comentario :
         {"", "-- busca por prefixo\n", "/* busca por prefixo */\n", "/* busca */ -- por prefixo\n"}) {
        SCOPED_TRACE(comentario);
        TVZQuery cria;
        cria.setDatabase(db.get());
        cria.sql().add(QString::fromLatin1(comentario) + rotina);
        ASSERT_NO_THROW(cria.ExecSQL());
        db->commitRetaining();
        TVZQuery q;
        q.setDatabase(db.get());
        q.sql().add(chamada);
        q.paramByName(QStringLiteral("PREFIXO")).setAsString(QStringLiteral("Ba%"));
        q.Open();
        QStringList nomes;
        for (q.first(); !q.eof(); q.next()) nomes << q.field(0)->asString().trimmed();
        EXPECT_EQ(nomes, QStringList({"Banca Sul", "Bazar Central"}));
        q.close();
    }
}

VZ_INSTANTIATE_SERVERS(Servidores, LeadingComment);
