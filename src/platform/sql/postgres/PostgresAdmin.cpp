/*
 * Runs three administration commands (create, drop, existence check) against the server's
 * "postgres" database, opening a new Session for each call. Each public function first passes the
 * name (and encoding) through checkName and only then splices it into the SQL text. It then hands
 * that text to runAdmin, which checks the result status and puts a Portuguese description of the
 * failed action in front of any error message.
 */
#include "PostgresAdmin.h"

#include "PgSession.h"

#include <QRegularExpression>

namespace vz::sql::postgres {

using namespace detail;

namespace {

void checkName(const QString& what, const QString& value)
{
    // Compiled once; the anchors make an empty value, or one holding any other character such as a
    // quote or a space, fail the match.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_]+$"));
    if (!re.match(value).hasMatch())
        throw SqlError(
            QStringLiteral("%1 inválido: \"%2\" (use apenas letras, dígitos e \"_\").").arg(what, value));
}

// Runs one command outside any transaction block on the "postgres" database.
Result runAdmin(const ConnectionParams& adminParams, const QByteArray& sql, const QString& failure,
                ExecStatusType expected = PGRES_COMMAND_OK)
{
    ConnectionParams p = adminParams;
    p.characterSet = QStringLiteral("WIN1252");
    Session s(openConnection(p, QStringLiteral("postgres")), false);
    try {
        Result r = s.execText(sql, {}, {});
        // A null result, or any status other than the expected one (COMMAND_OK for the DDL,
        // TUPLES_OK for the query), goes through s.raise; its SqlError is rethrown below with the
        // prefix, keeping kind, code and SQL state.
        if (!r || PQresultStatus(r.get()) != expected) s.raise(r.get());
        return r;
    } catch (const SqlError& e) {
        throw SqlError(failure + e.message(), e.kind(), e.code(), e.sqlState());
    }
}

} // namespace

void createDatabase(const ConnectionParams& adminParams, const QString& name, const QString& encoding)
{
    checkName(QStringLiteral("Nome de banco de dados"), name);
    checkName(QStringLiteral("Codificação"), encoding);
    const QByteArray sql = "CREATE DATABASE \"" + name.toLatin1() + "\" ENCODING '" + encoding.toLatin1() +
                           "' LC_COLLATE 'C' LC_CTYPE 'C' TEMPLATE template0";
    runAdmin(adminParams, sql, QStringLiteral("Não foi possível criar o banco de dados \"%1\": ").arg(name));
}

void dropDatabase(const ConnectionParams& adminParams, const QString& name)
{
    checkName(QStringLiteral("Nome de banco de dados"), name);
    const QByteArray sql = "DROP DATABASE IF EXISTS \"" + name.toLatin1() + "\" WITH (FORCE)";
    runAdmin(adminParams, sql,
             QStringLiteral("Não foi possível excluir o banco de dados \"%1\": ").arg(name));
}

bool databaseExists(const ConnectionParams& adminParams, const QString& name)
{
    checkName(QStringLiteral("Nome de banco de dados"), name);
    const QByteArray sql = "SELECT 1 FROM pg_database WHERE datname = '" + name.toLatin1() + "'";
    Result r = runAdmin(adminParams, sql,
                        QStringLiteral("Não foi possível consultar o banco de dados \"%1\": ").arg(name),
                        PGRES_TUPLES_OK);
    return PQntuples(r.get()) > 0;
}

} // namespace vz::sql::postgres
