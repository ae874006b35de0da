/*
 * Creates, fills, connects and drops the test databases on Firebird embedded, a Firebird server
 * and PostgreSQL. newDatabaseParams names a unique database and createDatabase makes it.
 * runScripts or copyOfTemplate fill it, and dropDatabase removes it, which TestDatabase's
 * destructor calls. Embedded templates are cached in the temporary folder and shared by processes
 * through a copy-then-rename step. Statement helpers run SQL through connection components or a
 * driver connection, and rows() renders results as text through cellText.
 */
#include "TestDatabases.h"

#include "platform/sql/SqlScript.h"
#include "platform/sql/firebird/FirebirdAdmin.h"
#include "platform/sql/postgres/PostgresAdmin.h"
#include "platform/text/Win1252.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QUuid>

#include <stdexcept>

namespace vztest {

namespace {

struct ServerNames {
    const char* name;  // in test names
    const char* title; // in benchmark output
};

const ServerNames& namesOf(Server s)
{
    // Indexed by the enum's value, so the entries must stay in the order of Server's members.
    static const ServerNames names[] = {{"FirebirdEmbedded", "Firebird embedded"},
                                        {"FirebirdServer", "Firebird server"},
                                        {"Postgres", "PostgreSQL"}};
    return names[int(s)];
}

} // namespace

const char* serverName(Server s)
{
    return namesOf(s).name;
}

bool configured(Server s)
{
    switch (s) {
    case Server::FirebirdEmbedded: return true;
    case Server::FirebirdServer: return !firebirdServer().host.isEmpty();
    case Server::Postgres: return !postgresServer().host.isEmpty();
    }
    // Reached only for a value outside the enum's members.
    return false;
}

const vz::sql::ServerTraits& traits(Server s)
{
    // Both Firebird modes share one set of traits.
    return vz::sql::serverTraits(s == Server::Postgres ? vz::sql::DriverId::PG : vz::sql::DriverId::FB);
}

// ---- connection settings ----------------------------------------------------------------------------

ConnectionParams embeddedParams(const QString& path)
{
    ConnectionParams p;
    p.driverId = QStringLiteral("FB");
    p.database = path;
    p.user = QStringLiteral("SYSDBA");
    p.password = QStringLiteral("masterkey");
    p.forceEmbedded = true;
    return p;
}

namespace {

ConnectionParams onServer(const QString& driverId, const ServerSettings& s, const QString& database)
{
    ConnectionParams p;
    p.driverId = driverId;
    p.host = s.host;
    p.port = s.port;
    p.database = database;
    p.user = s.user;
    p.password = s.password;
    return p;
}

} // namespace

ConnectionParams firebirdServerParams(const QString& path)
{
    return onServer(QStringLiteral("FB"), firebirdServer(), path);
}

ConnectionParams postgresParams(const QString& database)
{
    return onServer(QStringLiteral("PG"), postgresServer(), database);
}

ConnectionParams newDatabaseParams(Server s, const QString& tag)
{
    // Id128 gives the UUID as 32 hex digits with no braces or hyphens. The first 12 keep names
    // short while making clashes between processes and repeated tags unlikely.
    const QString unique = QUuid::createUuid().toString(QUuid::Id128).left(12);
    switch (s) {
    case Server::FirebirdEmbedded: return embeddedParams(scratchDir() + "/" + tag + "-" + unique + ".fdb");
    case Server::FirebirdServer:
        return firebirdServerParams(firebirdServer().dir + "/" + tag + "-" + unique + ".fdb");
    case Server::Postgres: break;
    }
    // For example, tag "erp-loaded" becomes "erp_loaded_" followed by the 12 digits, in lower
    // case. Hyphens are not allowed in unquoted PostgreSQL identifiers.
    QString name = tag + "_" + unique;
    name.replace(QLatin1Char('-'), QLatin1Char('_'));
    return postgresParams(name.toLower());
}

// ---- creating and dropping -----------------------------------------------------------------------

void createDatabase(const ConnectionParams& p, int pageSize)
{
    // pageSize applies only to Firebird. PostgreSQL creates the database from the administrator
    // database "postgres", since the new one does not exist yet, with WIN1252 encoding.
    if (p.driverId == QLatin1String("FB")) {
        vz::sql::firebird::createDatabase(p, pageSize);
    } else {
        ConnectionParams admin = p;
        admin.database = QStringLiteral("postgres");
        vz::sql::postgres::createDatabase(admin, p.database, QStringLiteral("WIN1252"));
    }
}

void dropDatabase(const ConnectionParams& p) noexcept
{
    // The params of a TestDatabase on an unconfigured server have no database, so nothing is
    // dropped.
    if (p.database.isEmpty()) return;
    // Every failure is swallowed to keep the noexcept promise, because this runs from destructors
    // and from the environment's TearDown.
    try {
        if (p.driverId == QLatin1String("FB")) {
            try {
                // When the engine cannot drop it, the file is deleted directly.
                vz::sql::firebird::dropDatabase(p);
            } catch (const vz::Exception&) {
                QFile::remove(p.database);
            }
        } else {
            ConnectionParams admin = p;
            admin.database = QStringLiteral("postgres");
            vz::sql::postgres::dropDatabase(admin, p.database);
        }
    } catch (...) {
    }
}

void runScripts(const ConnectionParams& p, const QStringList& fixtureFiles, const QString& extraScript)
{
    // Uses a connection of its own, released when this returns. Files run in the given order
    // before the extra script.
    auto c = vz::sql::Connection::connect(p);
    for (const QString& f : fixtureFiles) vz::sql::runScriptFile(*c, fixturePath(f));
    if (!extraScript.isEmpty()) vz::sql::runScript(*c, extraScript);
}

void loadErpFixture(const ConnectionParams& p)
{
    // The schema script depends on the driver, while the demo data script is the same for both.
    runScripts(p, {p.driverId == QLatin1String("PG") ? QStringLiteral("erp/erp_postgres.sql")
                                                     : QStringLiteral("erp/erp_firebird.sql"),
                   QStringLiteral("erp/erp_demo_data.sql")});
}

std::unique_ptr<vz::TVZDatabase> TestDatabase::newConnection() const
{
    auto db = std::make_unique<vz::TVZDatabase>();
    configure(*db, params);
    return db;
}

std::unique_ptr<vz::TVZDatabase> TestDatabase::connect() const
{
    auto db = newConnection();
    db->setConnected(true);
    return db;
}

TestDatabase::~TestDatabase()
{
    // Only a database that this object created is dropped.
    if (configured) dropDatabase(params);
}

QString newEmbeddedDatabase(const QString& tag, int pageSize)
{
    const ConnectionParams p = newDatabaseParams(Server::FirebirdEmbedded, tag);
    createDatabase(p, pageSize);
    return p.database;
}

std::unique_ptr<TestDatabase> createTestDatabase(Server s, int pageSize, const QString& tag)
{
    auto t = std::make_unique<TestDatabase>();
    t->server = s;
    // An unconfigured server yields an object with configured false, which VZ_REQUIRE_DB turns
    // into a skip.
    if (!vztest::configured(s)) return t;
    t->params = newDatabaseParams(s, tag);
    createDatabase(t->params, pageSize);
    // Set only after creation succeeds. If createDatabase raises, the destructor finds configured
    // false and drops nothing.
    t->configured = true;
    return t;
}

void forEachServer(const QString& tag, const std::function<void(const char*, const ConnectionParams&)>& f)
{
    for (Server s : {Server::FirebirdEmbedded, Server::FirebirdServer, Server::Postgres}) {
        if (!configured(s)) continue;
        // Uses page size 8192 here, not createTestDatabase's default of 4096. db drops the
        // database at the end of each iteration, after f returns or raises.
        const auto db = createTestDatabase(s, 8192, tag);
        f(namesOf(s).title, db->params);
    }
}

// ---- templates -----------------------------------------------------------------------------------------

QString filesDigest(const QStringList& paths)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    for (const QString& path : paths) {
        QFile f(path);
        // A file that cannot be opened adds nothing, and the digest depends on the order of the
        // paths.
        if (f.open(QIODevice::ReadOnly)) h.addData(&f);
    }
    // Keeps the first 16 hex digits of the SHA-256 result, a short name part that changes with the
    // contents.
    return QString::fromLatin1(h.result().toHex().left(16));
}

void copyOfTemplate(const QString& path, const QString& name, const DatabaseMaker& make)
{
    const QString cached = QDir::tempPath() + QStringLiteral("/vz-test-") + name + QStringLiteral(".fdb");
    // The template is built only when the cached file is missing. It is built in a scratch file,
    // so a half-built template never sits at the cached path.
    if (!QFile::exists(cached)) {
        const QString building = scratchFile(QStringLiteral("-template.fdb"));
        const ConnectionParams p = embeddedParams(building);
        createDatabase(p);
        make(p);
        // Another process may finish the same template first: the rename then fails and its copy stays.
        const QString partial =
            cached + QLatin1Char('.') + QString::number(QCoreApplication::applicationPid());
        // Copying to a per-process name and then renaming publishes the template in one step.
        // QFile::rename does not overwrite, so when another process got there first, this copy is
        // removed and that process's file is used.
        if (QFile::copy(building, partial) && !QFile::rename(partial, cached)) QFile::remove(partial);
        QFile::remove(building);
    }
    // QFile::copy does not overwrite, so path must not exist yet.
    if (!QFile::copy(cached, path)) throw vz::Exception(QStringLiteral("cannot copy ") + cached);
    // Gives owner read and write, so the copy can be opened for writing whatever permissions the
    // cached file carries.
    QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
}

// ---- connection components and statements -------------------------------------------------------------

void configure(vz::TVZDatabase& db, const ConnectionParams& p)
{
    db.setDriverID(p.driverId);
    db.setHostName(p.host);
    db.setDatabase(p.database);
    db.setUser(p.user);
    db.setPassword(p.password);
    db.setPort(p.port);
}

namespace {

void prepare(vz::TVZQuery& q, vz::TVZDatabase& db, const QString& sql, std::initializer_list<Bind> binds)
{
    q.setDatabase(&db);
    q.sql().add(sql);
    for (const auto& [name, v] : binds) {
        vz::sql::Param& p = q.paramByName(QString::fromLatin1(name));
        // Strings go through setAsString and every other type through setValue. Parameter names
        // are read as Latin-1.
        if (v.type() == vz::ValueType::String) p.setAsString(v.stringRef());
        else p.setValue(v);
    }
}

} // namespace

void run(vz::TVZDatabase& db, const QString& sql, std::initializer_list<Bind> binds)
{
    vz::TVZQuery q;
    prepare(q, db, sql, binds);
    q.ExecSQL();
}

void exec(vz::TVZDatabase& db, const QString& sql, std::initializer_list<Bind> binds)
{
    run(db, sql, binds);
    // Commit retaining keeps the transaction context open for later statements on db.
    db.commitRetaining();
}

vz::Value scalar(vz::TVZDatabase& db, const QString& sql, std::initializer_list<Bind> binds)
{
    vz::TVZQuery q;
    prepare(q, db, sql, binds);
    q.Open();
    // No row gives a default-constructed Value, the Null the header promises.
    if (q.isEmpty()) return {};
    return q.field(0)->value();
}

QString cellText(const vz::Value& v, const CellStyle& style)
{
    if (v.isNull()) return QStringLiteral("<null>");
    if (v.isNumeric()) {
        // Numbers go through double with four decimals, then trailing zeros and a bare point are
        // cut. For example, 12.5 gives "12.5000" then "12.5", and 3 gives "3.0000", then "3.",
        // then "3".
        QString n = QString::number(v.toDouble(), 'f', 4);
        while (n.endsWith(QLatin1Char('0'))) n.chop(1);
        if (n.endsWith(QLatin1Char('.'))) n.chop(1);
        return n;
    }
    // Date-like values get this format only when style.dates is set; otherwise they fall through
    // to their own text.
    if (style.dates && v.isDateLike()) return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    return style.trimText ? v.toString().trimmed() : v.toString();
}

QString rowText(const std::vector<vz::Value>& row, const CellStyle& style)
{
    QStringList cells;
    for (const vz::Value& v : row) cells << cellText(v, style);
    return cells.join(style.separator);
}

QStringList rows(vz::TVZDatabase& db, const QString& sql, std::initializer_list<Bind> binds,
                 const CellStyle& style)
{
    vz::TVZQuery q;
    prepare(q, db, sql, binds);
    q.Open();
    QStringList out;
    // Each row's fields are copied in column order and joined by rowText.
    for (q.first(); !q.eof(); q.next()) {
        std::vector<vz::Value> row;
        for (int i = 0; i < q.fieldCount(); ++i) row.push_back(q.field(i)->value());
        out << rowText(row, style);
    }
    return out;
}

std::vector<std::vector<vz::Value>> fetchAll(vz::sql::Connection& c, const QString& sql)
{
    auto st = c.prepare(sql);
    st->execute();
    std::vector<std::vector<vz::Value>> out;
    // fetch reuses row, and push_back keeps a copy of each row.
    std::vector<vz::Value> row;
    while (st->fetch(row)) out.push_back(row);
    // The cursor is closed, but nothing is committed.
    st->closeCursor();
    return out;
}

void execute(const SharedDatabase& d, const QString& sql)
{
    vz::sql::Connection& c = d.connection();
    try {
        // On failure, the transaction is rolled back before rethrowing, so the connection kept for
        // the process is not left mid-transaction.
        c.executeImmediate(sql);
        c.commit();
    } catch (...) {
        c.rollback();
        throw;
    }
}

vz::Value scalar(const SharedDatabase& d, const QString& sql)
{
    vz::sql::Connection& c = d.connection();
    auto st = c.prepare(sql);
    st->execute();
    std::vector<vz::Value> row;
    vz::Value v;
    if (st->fetch(row) && !row.empty()) v = row[0];
    st->closeCursor();
    // Commits even after a select, ending the transaction on the connection kept for the process.
    c.commit();
    return v;
}

// ---- INI files --------------------------------------------------------------------------------------

QString iniBanco(const ConnectionParams& p)
{
    // PostgreSQL takes the host and port as host:port, with a fixed version line.
    if (p.driverId == QLatin1String("PG"))
        return "[Banco]\nBanco=POSTGRES\nversao=15\nServidor=" + p.host + ":" + QString::number(p.port) +
               "\nBase=" + p.database + "\nusuario=" + p.user + "\nsenha=" + p.password + "\n";
    // A Firebird port other than the default goes in Firebird's own "host/port" form.
    const QString servidor =
        p.host +
        (!p.host.isEmpty() && p.port > 0 && p.port != 3050 ? "/" + QString::number(p.port) : QString());
    // Embedded params have no host, so Servidor stays empty. For example, host localhost with port
    // 3051 gives localhost/3051, while port 3050 or 0 gives localhost.
    return "[Banco]\nBanco=FIREBIRD\nversao=3\nServidor=" + servidor + "\nBase=" + p.database +
           "\nusuario=" + p.user + "\nsenha=" + p.password + "\n";
}

void writeIniFile(const QString& path, const QString& body)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write " + path.toStdString());
    QString text = body;
    // Existing CRLF pairs are first reduced to LF, so the second replace does not turn them into
    // CR CR LF.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    f.write(vz::text::toWin1252(text));
}

QString newIniFile(const QString& fileName, const QString& body)
{
    // The path that scratchFile returns, ending in -ini, is used as a new folder, so files of the
    // same name from different calls do not collide.
    const QString dir = scratchFile(QStringLiteral("-ini"));
    QDir().mkpath(dir);
    const QString path = dir + "/" + fileName;
    writeIniFile(path, body);
    return path;
}

} // namespace vztest
