// Firebird driver against bare OO API calls, on the embedded engine (a scratch file) and on the
// loopback server when VZ_TEST_FB_HOST/VZ_TEST_FB_DIR are set (source
// /tmp/vz-test-servers/servers.env first):
//   fetch    100,000 rows of 7 columns: driver execute + fetch into Values, against
//            openCursor + fetchNext reading every column into native variables (texts decoded
//            to QString in the "bare+text" line, as any caller of the bare API must)
//   reexec   10,000 inserts re-executing one prepared statement with new parameters, against
//            filling the message buffer by hand and IStatement::execute
//   kept     a kept select of one row re-executed in a new transaction each time (a retaining
//            commit between executions, as the transfer does per order) x200: driver (its
//            check of the schema once per transaction included) against openCursor + fetchNext +
//            commitRetaining
//   component the same two jobs through the query component: TVZQuery::Open loading every row
//            into the dataset, and TVZQuery::ExecSQL of a 10,000-row parameter array
// Each pair runs alternately after a warm-up; prints the median ratio and its spread.
#include "BenchCompare.h"
#include "dbaccess/VZQuery.h"
#include "platform/sql/Driver.h"
#include "platform/sql/firebird/FirebirdAdmin.h"
#include "platform/text/Win1252.h"

#include <firebird/Interface.h>

#include <QCoreApplication>
#include <QDir>
#include <QUuid>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

using namespace vz;
using namespace vz::sql;
using namespace Firebird;

namespace {

// Rows that runTarget inserts into table B; each fetch checks its count against this and only
// warns on stderr when they differ.
constexpr int kRows = 100000;
constexpr int kInserts = 10000;
// Timed rounds per side for the fetch and dataset comparisons, passed to compare as its run count.
constexpr int kRuns = 9;
constexpr int kInsertRuns = 21; // the inserts take a tenth of a fetch: more rounds for a steady median

IMaster* master()
{
    return fb_get_master_interface();
}

// Any error state in the status ends the whole process with exit code 1, after formatting the
// status vector into a 2048-byte buffer; the caller never sees a failure return.
void check(CheckStatusWrapper& st, const char* what)
{
    if (st.getState() & IStatus::STATE_ERRORS) {
        char buf[2048];
        master()->getUtilInterface()->formatStatus(buf, sizeof buf, &st);
        std::fprintf(stderr, "%s: %s\n", what, buf);
        std::exit(1);
    }
}

// A direct attachment and one transaction on the Firebird OO API, shared by every bare side of the
// comparisons.
struct Bare {
    // Declared before st on purpose: members initialise in declaration order, so the wrapper is
    // built around an already obtained status, and the destructor disposes it last.
    IStatus* raw = master()->getStatus();
    CheckStatusWrapper st{raw};
    IAttachment* att = nullptr;
    ITransaction* tra = nullptr;

    explicit Bare(const ConnectionParams& p)
    {
        IUtil* util = master()->getUtilInterface();
        // The DPB carries the user, the optional password, the WIN1252 connection charset and SQL
        // dialect 3, matching what the bare reads and writes decode and encode.
        IXpbBuilder* dpb = util->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(&st, isc_dpb_user_name, p.user.toUtf8().constData());
        if (!p.password.isEmpty()) dpb->insertString(&st, isc_dpb_password, p.password.toUtf8().constData());
        dpb->insertString(&st, isc_dpb_lc_ctype, "WIN1252");
        dpb->insertInt(&st, isc_dpb_sql_dialect, 3);
        // With no host the attachment is pinned to the embedded engine provider, so the bare side
        // runs in-process like the embedded driver target.
        if (p.host.isEmpty()) dpb->insertString(&st, isc_dpb_config, "Providers=Engine12");
        // A non-empty host yields "host:database", the usual Firebird remote connection string;
        // otherwise the database path is used as is.
        const QByteArray target =
            p.host.isEmpty() ? p.database.toUtf8() : (p.host + ":" + p.database).toUtf8();
        IProvider* prov = master()->getDispatcher();
        att = prov->attachDatabase(&st, target.constData(), dpb->getBufferLength(&st), dpb->getBuffer(&st));
        check(st, "attach");
        dpb->dispose();
        prov->release();
        // Read-committed, record-version, wait, read-write: one transaction that stays open for
        // the object's whole life.
        const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed,
                                     isc_tpb_rec_version, isc_tpb_wait};
        tra = att->startTransaction(&st, sizeof tpb, tpb);
        check(st, "start");
    }
    // Rolls back everything the bare sides inserted, then detaches; the transaction must end
    // before the attachment goes.
    ~Bare()
    {
        tra->rollback(&st);
        att->detach(&st);
        raw->dispose();
    }
};

const char* kSelect = "SELECT ID, NOME, VALOR, QTD, DATA, MOMENTO, FLAG FROM B";

double bareFetch(Bare& b, bool decodeText)
{
    // Dialect 3, no input message and no output metadata given, so the result set uses the
    // engine's own message layout, read back through getMetadata.
    IResultSet* rs = b.att->openCursor(&b.st, b.tra, 0, kSelect, 3, nullptr, nullptr, nullptr, nullptr, 0);
    check(b.st, "open");
    IMessageMetadata* meta = rs->getMetadata(&b.st);
    const unsigned n = meta->getCount(&b.st);
    std::vector<unsigned> off(n), nul(n);
    for (unsigned i = 0; i < n; ++i) {
        off[i] = meta->getOffset(&b.st, i);
        nul[i] = meta->getNullOffset(&b.st, i);
    }
    // The message buffer is allocated in 8-byte words so every column offset is suitably aligned;
    // a 61-byte message rounds up to 8 words, i.e. 64 bytes.
    std::vector<std::uint64_t> buf((meta->getMessageLength(&b.st) + 7) / 8);
    unsigned char* p = reinterpret_cast<unsigned char*>(buf.data());
    // Every value read is added into this total, which becomes the return value, so each column is
    // really read.
    qint64 sink = 0;
    int rows = 0;
    // The loop ends on RESULT_NO_DATA or on an error; the check after the loop is what reports a
    // failed fetch.
    while (rs->fetchNext(&b.st, p) == IStatus::RESULT_OK && !(b.st.getState() & IStatus::STATE_ERRORS)) {
        ++rows;
        for (unsigned i = 0; i < n; ++i) {
            short isNull;
            // The null indicator is a 2-byte short at its own offset; any nonzero value means the
            // column is NULL and its data bytes are skipped.
            std::memcpy(&isNull, p + nul[i], 2);
            if (isNull) continue;
            const unsigned char* v = p + off[i];
            // Cases follow the column order of kSelect: INTEGER as 4 bytes, VARCHAR as a 2-byte
            // length plus bytes, both NUMERICs as scaled 64-bit integers, DATE as 4 bytes,
            // TIMESTAMP as date and time halves, CHAR(1) as one byte.
            switch (i) {
            case 0: {
                ISC_LONG x;
                std::memcpy(&x, v, 4);
                sink += x;
                break;
            }
            case 1: {
                unsigned short len;
                std::memcpy(&len, v, 2);
                // With decodeText the WIN1252 bytes become a QString, the work any bare caller
                // needs for text; without it only the length is summed.
                if (decodeText)
                    sink += vz::text::fromWin1252(reinterpret_cast<const char*>(v + 2), len).size();
                else sink += len;
                break;
            }
            case 2:
            case 3: {
                ISC_INT64 x;
                std::memcpy(&x, v, 8);
                sink += x;
                break;
            }
            case 4: {
                ISC_DATE x;
                std::memcpy(&x, v, 4);
                sink += x;
                break;
            }
            case 5: {
                ISC_TIMESTAMP x;
                std::memcpy(&x, v, 8);
                sink += x.timestamp_date + x.timestamp_time;
                break;
            }
            case 6:
                if (decodeText) sink += vz::text::fromWin1252(reinterpret_cast<const char*>(v), 1).size();
                else sink += v[0];
                break;
            }
        }
    }
    check(b.st, "fetch");
    rs->close(&b.st);
    meta->release();
    if (rows != kRows) std::fprintf(stderr, "bare fetch read %d rows\n", rows);
    return double(sink);
}

// The bare fetch keeping every row in memory (texts decoded), as a caller that needs the rows does.
struct KeptRow {
    ISC_LONG id;
    QString nome;
    ISC_INT64 valor, qtd;
    ISC_DATE data;
    ISC_TIMESTAMP momento;
    QString flag;
};

// Same cursor and layout as bareFetch, but each row is copied into a KeptRow with both texts
// decoded, to match a dataset that keeps all rows.
double bareFetchKeep(Bare& b)
{
    IResultSet* rs = b.att->openCursor(&b.st, b.tra, 0, kSelect, 3, nullptr, nullptr, nullptr, nullptr, 0);
    check(b.st, "open");
    IMessageMetadata* meta = rs->getMetadata(&b.st);
    const unsigned n = meta->getCount(&b.st);
    std::vector<unsigned> off(n), nul(n);
    for (unsigned i = 0; i < n; ++i) {
        off[i] = meta->getOffset(&b.st, i);
        nul[i] = meta->getNullOffset(&b.st, i);
    }
    std::vector<std::uint64_t> buf((meta->getMessageLength(&b.st) + 7) / 8);
    unsigned char* p = reinterpret_cast<unsigned char*>(buf.data());
    std::vector<KeptRow> keep;
    keep.reserve(kRows);
    while (rs->fetchNext(&b.st, p) == IStatus::RESULT_OK && !(b.st.getState() & IStatus::STATE_ERRORS)) {
        // Value-initialised so every field starts at zero before the memcpy calls fill it.
        KeptRow r{};
        std::memcpy(&r.id, p + off[0], 4);
        unsigned short len;
        std::memcpy(&len, p + off[1], 2);
        r.nome = vz::text::fromWin1252(reinterpret_cast<const char*>(p + off[1] + 2), len);
        std::memcpy(&r.valor, p + off[2], 8);
        std::memcpy(&r.qtd, p + off[3], 8);
        std::memcpy(&r.data, p + off[4], 4);
        std::memcpy(&r.momento, p + off[5], 8);
        // FLAG is CHAR(1) in a single-byte charset, so exactly one byte is decoded.
        r.flag = vz::text::fromWin1252(reinterpret_cast<const char*>(p + off[6]), 1);
        keep.push_back(std::move(r));
    }
    check(b.st, "fetch");
    rs->close(&b.st);
    meta->release();
    return double(keep.size());
}

// The driver side of the fetch: one prepare and execute, then fetch into a reused Value vector
// until it returns false.
double driverFetch(Connection& c)
{
    auto st = c.prepare(QString::fromLatin1(kSelect));
    st->execute();
    std::vector<Value> row;
    int rows = 0;
    while (st->fetch(row)) ++rows;
    if (rows != kRows) std::fprintf(stderr, "driver fetch read %d rows\n", rows);
    return rows;
}

const char* kInsert = "INSERT INTO I (ID, NOME, VALOR, DATA, FLAG) VALUES (?, ?, ?, ?, ?)";

// base sets the first ID, so each call inserts kInserts rows with IDs base to base + kInserts - 1.
void bareReexec(Bare& b, int base)
{
    IStatement* stmt = b.att->prepare(&b.st, b.tra, 0, kInsert, 3, IStatement::PREPARE_PREFETCH_METADATA);
    check(b.st, "prepare");
    IMessageMetadata* in = stmt->getInputMetadata(&b.st);
    // The two text parameters as VARCHAR (the FLAG is CHAR(1)).
    IMetadataBuilder* mb = in->getBuilder(&b.st);
    // Parameter 4 is FLAG; switching it to SQL_VARYING lets it be written with a length prefix
    // like NOME.
    mb->setType(&b.st, 4, SQL_VARYING);
    IMessageMetadata* meta = mb->getMetadata(&b.st);
    check(b.st, "meta");
    unsigned off[5], nul[5];
    for (unsigned i = 0; i < 5; ++i) {
        off[i] = meta->getOffset(&b.st, i);
        nul[i] = meta->getNullOffset(&b.st, i);
    }
    // Sized from the altered metadata, since the VARYING parameter changes offsets and length from
    // the prepared input message.
    std::vector<std::uint64_t> buf((meta->getMessageLength(&b.st) + 7) / 8);
    unsigned char* p = reinterpret_cast<unsigned char*>(buf.data());
    for (int k = 0; k < kInserts; ++k) {
        const short zero = 0;
        // All five null indicators are cleared on each pass so every parameter is sent as
        // non-NULL.
        for (unsigned i = 0; i < 5; ++i) std::memcpy(p + nul[i], &zero, 2);
        const ISC_LONG id = base + k;
        std::memcpy(p + off[0], &id, 4);
        // The text includes a non-ASCII character, so the WIN1252 encoding does real conversion
        // work each row, as the driver must.
        const QByteArray nome = vz::text::toWin1252(QStringLiteral("Cliente nº %1").arg(k));
        const unsigned short len = static_cast<unsigned short>(nome.size());
        std::memcpy(p + off[1], &len, 2);
        std::memcpy(p + off[1] + 2, nome.constData(), len);
        const ISC_INT64 valor = qint64(k) * 137;
        std::memcpy(p + off[2], &valor, 8);
        // Cycles through 1000 values: k = 1234 gives 60000 + 234 = 60234.
        const ISC_DATE data = 60000 + k % 1000;
        std::memcpy(p + off[3], &data, 4);
        const unsigned short one = 1;
        std::memcpy(p + off[4], &one, 2);
        // Odd k writes 'S', even k writes 'N', the same choice driverReexec makes.
        p[off[4] + 2] = (k & 1) ? 'S' : 'N';
        // Executed with the altered metadata and buffer, in the shared transaction, with no output
        // message.
        stmt->execute(&b.st, b.tra, meta, p, nullptr, nullptr);
        check(b.st, "execute");
    }
    meta->release();
    mb->release();
    in->release();
    stmt->free(&b.st);
}

// Binds the same five values as bareReexec through setParam on one prepared statement, executing
// once per row.
void driverReexec(Connection& c, int base)
{
    auto st = c.prepare(QString::fromLatin1(kInsert));
    for (int k = 0; k < kInserts; ++k) {
        st->setParam(0, Value(base + k));
        st->setParam(1, Value(QStringLiteral("Cliente nº %1").arg(k)));
        st->setParam(2, Value::decimal(qint64(k) * 137, 2));
        st->setParam(3, Value::dateFromMsecs(qint64(60000 + k % 1000 - 15018) * 86400000LL));
        st->setParam(4, Value((k & 1) ? QStringLiteral("S") : QStringLiteral("N")));
        st->execute();
    }
}

constexpr int kKept = 200;
// Selects at most one row by ID, so each execution measures statement and transaction overhead
// more than transfer.
const char* kKeptSelect = "SELECT ID, NOME FROM B WHERE ID = ?";

// The bare side keeps its statement and buffers as the driver does; one row read per transaction.
struct BareKept {
    Bare& b;
    IStatement* stmt = nullptr;
    IMessageMetadata* in = nullptr;
    IMessageMetadata* out = nullptr;
    std::vector<std::uint64_t> inBuf, outBuf;
    // Prepares once and sizes both message buffers, rounded up to 8-byte words, so run only fills,
    // opens, reads and commits.
    explicit BareKept(Bare& bare) : b(bare)
    {
        stmt = b.att->prepare(&b.st, b.tra, 0, kKeptSelect, 3, IStatement::PREPARE_PREFETCH_METADATA);
        check(b.st, "prepare kept");
        in = stmt->getInputMetadata(&b.st);
        out = stmt->getOutputMetadata(&b.st);
        inBuf.resize((in->getMessageLength(&b.st) + 7) / 8);
        outBuf.resize((out->getMessageLength(&b.st) + 7) / 8);
        check(b.st, "kept meta");
    }
    // Releases the metadata and frees the statement; the Bare it borrows must outlive this object.
    ~BareKept()
    {
        in->release();
        out->release();
        stmt->free(&b.st);
    }
    double run()
    {
        unsigned char* p = reinterpret_cast<unsigned char*>(inBuf.data());
        unsigned char* o = reinterpret_cast<unsigned char*>(outBuf.data());
        // Offsets are read once per run, outside the timed loop body.
        const unsigned off = in->getOffset(&b.st, 0), nul = in->getNullOffset(&b.st, 0);
        const unsigned nomeOff = out->getOffset(&b.st, 1);
        qint64 sink = 0;
        for (int k = 0; k < kKept; ++k) {
            const short zero = 0;
            std::memcpy(p + nul, &zero, 2);
            // IDs spread over the table: k = 3 gives 111, k = 199 gives 7363, always below kRows.
            const ISC_LONG id = k * 37 % kRows;
            std::memcpy(p + off, &id, 4);
            IResultSet* rs = stmt->openCursor(&b.st, b.tra, in, p, out, 0);
            check(b.st, "open kept");
            // Only the first row is read; a missing ID leaves the total unchanged.
            if (rs->fetchNext(&b.st, o) == IStatus::RESULT_OK) {
                unsigned short len;
                std::memcpy(&len, o + nomeOff, 2);
                sink += vz::text::fromWin1252(reinterpret_cast<const char*>(o + nomeOff + 2), len).size();
            }
            // The cursor is closed before commitRetaining, which ends the transaction's work while
            // keeping its context and the prepared statement usable for the next round.
            rs->close(&b.st);
            b.tra->commitRetaining(&b.st);
            check(b.st, "kept commit");
        }
        return double(sink);
    }
};

// st is prepared once by the caller; each round sets the ID, reads NOME from column 1, closes the
// cursor and commits retaining, mirroring BareKept::run.
double driverKept(Connection& c, Statement& st)
{
    qint64 sink = 0;
    std::vector<Value> row;
    for (int k = 0; k < kKept; ++k) {
        st.setParam(0, Value(k * 37 % kRows));
        st.execute();
        if (st.fetch(row)) sink += row[1].toString().size();
        st.closeCursor();
        c.commitRetaining();
    }
    return double(sink);
}

// A fresh query each call loads every row of B into the dataset through Open.
double componentFetch(TVZDatabase& db)
{
    TVZQuery q;
    q.setDatabase(&db);
    q.sql().add(QString::fromLatin1(kSelect));
    q.Open();
    if (q.recordCount() != kRows) std::fprintf(stderr, "component fetch read %d rows\n", q.recordCount());
    return q.recordCount();
}

void componentInsert(TVZDatabase& db, int base)
{
    TVZQuery q;
    q.setDatabase(&db);
    q.sql().add("INSERT INTO I (ID, NOME, VALOR, DATA, FLAG) VALUES (:ID, :NOME, :VALOR, :DATA, :FLAG)");
    // The array size is set before any value is bound, since setValueAt fills one slot per row
    // index.
    q.params().setArraySize(kInserts);
    sql::Param& id = q.paramByName("ID");
    sql::Param& nome = q.paramByName("NOME");
    sql::Param& valor = q.paramByName("VALOR");
    sql::Param& data = q.paramByName("DATA");
    sql::Param& flag = q.paramByName("FLAG");
    for (int k = 0; k < kInserts; ++k) {
        id.setValueAt(k, Value(base + k));
        nome.setValueAt(k, Value(QStringLiteral("Cliente nº %1").arg(k)));
        valor.setValueAt(k, Value::decimal(qint64(k) * 137, 2));
        data.setValueAt(k, Value::dateFromMsecs(qint64(60000 + k % 1000 - 15018) * 86400000LL));
        flag.setValueAt(k, Value((k & 1) ? QStringLiteral("S") : QStringLiteral("N")));
    }
    // One ExecSQL sends all kInserts rows of the parameter array.
    q.ExecSQL();
}

void runTarget(const char* name, const ConnectionParams& p)
{
    // Creates a new database file for the target; it is dropped at the end after every connection
    // in the inner block is gone.
    firebird::createDatabase(p);
    {
        auto c = Connection::connect(p);
        c->executeImmediate("CREATE TABLE B (ID INTEGER NOT NULL, NOME VARCHAR(40), VALOR NUMERIC(15,2), "
                            "QTD NUMERIC(18,4), DATA DATE, MOMENTO TIMESTAMP, FLAG CHAR(1))");
        c->executeImmediate("CREATE TABLE I (ID INTEGER NOT NULL, NOME VARCHAR(40), VALOR NUMERIC(15,2), "
                            "DATA DATE, FLAG CHAR(1))");
        c->commit();
        c->executeImmediate(
            QString("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN "
                    "INSERT INTO B VALUES (:I, 'Produto número ' || :I, :I * 1.25, :I / 3.0, "
                    "DATE '2020-01-01' + MOD(:I, 1000), TIMESTAMP '2020-01-01 10:00:00' + :I / 86400.0, "
                    "IIF(MOD(:I, 2) = 0, 'S', 'N')); I = I + 1; END END")
                .arg(kRows));
        // Committed before the Bare and TVZDatabase attach, so their own transactions see the
        // table's rows.
        c->commit();

        // Three separate attachments share the database: the driver connection c, the bare one and
        // the component's.
        Bare bare(p);
        TVZDatabase db;
        db.setDriverID("FB");
        db.setHostName(p.host);
        db.setDatabase(p.database);
        db.setUser(p.user);
        db.setPassword(p.password);
        db.setConnected(true);
        // Each pair runs in alternating order after a warm-up of both sides; the fetches are
        // compared only after a first untimed read of the table that follows the inserts.
        driverFetch(*c);
        using vzbench::compare;
        using vzbench::Side;
        const QByteArray tag = QByteArray(name) + " ";
        // Every insert side adds kInserts before use, so each run gets a fresh ID range; the first
        // starts at 1010000.
        int base = 1000000;
        compare(tag + "fetch: driver into Values vs bare (no text decode)",
                Side{nullptr, [&] { driverFetch(*c); }}, Side{nullptr, [&] { bareFetch(bare, false); }},
                kRuns);
        compare(tag + "fetch: driver into Values vs bare + text decode",
                Side{nullptr, [&] { driverFetch(*c); }}, Side{nullptr, [&] { bareFetch(bare, true); }},
                kRuns);
        compare(tag + "re-executed insert x10,000: driver vs bare",
                Side{nullptr, [&] { driverReexec(*c, base += kInserts); }},
                Side{nullptr, [&] { bareReexec(bare, base += kInserts); }}, kInsertRuns);
        {
            // The driver statement and BareKept live only in this block, so the bare statement is
            // freed before the later comparisons.
            auto kept = c->prepare(QString::fromLatin1(kKeptSelect));
            BareKept bareKept(bare);
            compare(tag + "kept select, new transaction each x200: driver vs bare",
                    Side{nullptr, [&] { driverKept(*c, *kept); }}, Side{nullptr, [&] { bareKept.run(); }},
                    kInsertRuns);
        }
        compare(tag + "TVZQuery::Open (dataset) vs bare keeping the rows",
                Side{nullptr, [&] { componentFetch(db); }}, Side{nullptr, [&] { bareFetchKeep(bare); }},
                kRuns);
        compare(tag + "TVZQuery::ExecSQL array x10,000 vs bare re-executed",
                Side{nullptr, [&] { componentInsert(db, base += kInserts); }},
                Side{nullptr, [&] { bareReexec(bare, base += kInserts); }}, kInsertRuns);
        // The inserted rows are rolled back on the component's and the driver's connections before
        // the database is dropped.
        db.rollback();
        c->rollback();
    }
    firebird::dropDatabase(p);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ConnectionParams embedded;
    embedded.driverId = "FB";
    embedded.user = "SYSDBA";
    embedded.forceEmbedded = true;
    // A UUID in the file name gives every run its own scratch database in the temp directory.
    embedded.database =
        QDir::tempPath() + "/bench-fb-" + QUuid::createUuid().toString(QUuid::WithoutBraces) + ".fdb";
    // Only SqlError is caught; errors in the bare API go through check, which exits directly.
    try {
        runTarget("embedded", embedded);
        const QString host = qEnvironmentVariable("VZ_TEST_FB_HOST"),
                      dir = qEnvironmentVariable("VZ_TEST_FB_DIR");
        // The server target runs only when both host and directory are set; the embedded run
        // always happens first.
        if (!host.isEmpty() && !dir.isEmpty()) {
            // Copies the embedded settings, user and driver included, then switches to the remote
            // host; an empty password leaves it out of the bare DPB.
            ConnectionParams server = embedded;
            server.forceEmbedded = false;
            server.host = host;
            server.password = qEnvironmentVariable("VZ_TEST_FB_PASSWORD");
            server.database =
                dir + "/bench-fb-" + QUuid::createUuid().toString(QUuid::WithoutBraces) + ".fdb";
            runTarget("server", server);
        }
    } catch (const SqlError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
