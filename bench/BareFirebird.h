/*
 * Opens one Firebird attachment with one open transaction and runs SQL text on it, with every
 * parameter sent as nullable WIN1252 VARCHAR text. The constructor attaches and starts the
 * transaction. commit and rollback end it and start the next one; the retaining forms keep the
 * same handle. Every call shares one status object, and check() ends the process on any error.
 * run() keeps each statement prepared, keyed by its SQL text, and reuses its buffers. execMany()
 * and query() prepare and free a statement per call. decode() turns an output message into
 * QVariants.
 */
#pragma once
// Bare Firebird OO API calls for the benchmarks' baselines: one attachment with one transaction,
// statements run as text, result rows read into QStrings / numbers and kept.
#include "platform/text/Win1252.h"

#include <firebird/Interface.h>

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

namespace vzbench {

// Copying is deleted because the destructor releases the handles, statements and status object
// that the instance owns.
class BareFb {
public:
    // `target`: a file (embedded engine) or "host:path"; user SYSDBA.
    BareFb(const QByteArray& target, const QByteArray& password, bool embedded)
    {
        using namespace Firebird;
        // The attachment parameters are SYSDBA, the password only when one is given, and the
        // WIN1252 connection charset that the decode calls expect for text columns.
        IXpbBuilder* dpb = master()->getUtilInterface()->getXpbBuilder(&m_st, IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(&m_st, isc_dpb_user_name, "SYSDBA");
        if (!password.isEmpty()) dpb->insertString(&m_st, isc_dpb_password, password.constData());
        dpb->insertString(&m_st, isc_dpb_lc_ctype, "WIN1252");
        // Setting Providers=Engine12 through isc_dpb_config makes the dispatcher open the file
        // with the in-process engine.
        if (embedded) dpb->insertString(&m_st, isc_dpb_config, "Providers=Engine12");
        IProvider* prov = master()->getDispatcher();
        m_att = prov->attachDatabase(&m_st, target.constData(), dpb->getBufferLength(&m_st),
                                     dpb->getBuffer(&m_st));
        check("attach");
        dpb->dispose();
        prov->release();
        // A transaction is started right away, so every method can use m_tra without starting one
        // first.
        start();
    }
    ~BareFb()
    {
        // Prepared statements belong to the attachment, so they are released and freed before
        // detach.
        for (auto& [sql, p] : m_prepared) {
            if (p.in) p.in->release();
            p.out->release();
            p.stmt->free(&m_st);
        }
        // Any work that was not committed is rolled back here; only commit, commitRetaining or
        // execMany/run followed by a commit persist it.
        if (m_tra) m_tra->rollback(&m_st);
        if (m_att) m_att->detach(&m_st);
        m_raw->dispose();
    }
    BareFb(const BareFb&) = delete;
    BareFb& operator=(const BareFb&) = delete;

    void exec(const QByteArray& sql)
    {
        // The literal 3 is the SQL dialect, and no input or output message is passed, so this fits
        // statements without parameters or result columns.
        m_att->execute(&m_st, m_tra, 0, sql.constData(), 3, nullptr, nullptr, nullptr, nullptr);
        check(sql.constData());
    }
    // The same transaction handle stays valid, so prepared statements and m_tra need no refresh.
    void commitRetaining()
    {
        m_tra->commitRetaining(&m_st);
        check("commit retaining");
    }
    void commit()
    {
        m_tra->commit(&m_st);
        check("commit");
        // The handle is gone after commit; start() gives a fresh one, so there is an open
        // transaction between calls.
        m_tra = nullptr;
        start();
    }

    void rollback()
    {
        m_tra->rollback(&m_st);
        check("rollback");
        m_tra = nullptr;
        start();
    }
    void rollbackRetaining()
    {
        m_tra->rollbackRetaining(&m_st);
        check("rollback retaining");
    }

    // Runs `sql` prepared once per attachment (kept for later calls) with text parameters (NULL for
    // a null QByteArray). With `rows` its result rows are read and kept in `into` (dates and times as
    // QDate / QDateTime, text blobs read whole); otherwise a cursor is opened and closed unread.
    void run(const QByteArray& sql, const std::vector<QByteArray>& params, bool rows,
             std::vector<std::vector<QVariant>>& into)
    {
        using namespace Firebird;
        // operator[] inserts an empty entry on first use, and a null stmt marks it as not yet
        // prepared.
        Prepared& p = m_prepared[sql];
        if (!p.stmt) {
            p.stmt =
                m_att->prepare(&m_st, m_tra, 0, sql.constData(), 3, IStatement::PREPARE_PREFETCH_METADATA);
            check(sql.constData());
            p.out = p.stmt->getOutputMetadata(&m_st);
            // The cursor flag decides whether run() fetches rows or calls execute with a single
            // output message.
            p.cursor = p.stmt->getFlags(&m_st) & IStatement::FLAG_HAS_CURSOR;
            p.outBuf.assign(p.out->getMessageLength(&m_st), 0);
        }
        const unsigned n = unsigned(params.size());
        // The input message is rebuilt only when parameters come and none was built yet, or when a
        // parameter is longer than its slot.
        bool widen = n && !p.in;
        for (unsigned i = 0; i < n && !widen; ++i) widen = unsigned(params[i].size()) > p.len[i];
        if (widen) {
            if (p.in) p.in->release();
            p.len.resize(n, 0);
            IMetadataBuilder* b = master()->getMetadataBuilder(&m_st, n);
            for (unsigned i = 0; i < n; ++i) {
                // Slots only grow, with 64 bytes at the least. With first sizes 10 and 100 the
                // slots are 64 and 100; a later 80-byte first parameter widens that slot to 80 and
                // keeps 100.
                p.len[i] = std::max(p.len[i], std::max(unsigned(params[i].size()), 64u));
                // SQL_VARYING + 1 is VARCHAR with its nullable bit set, so the null indicator is
                // honoured.
                b->setType(&m_st, i, SQL_VARYING + 1);
                b->setLength(&m_st, i, p.len[i]);
                b->setCharSet(&m_st, i, 53); // WIN1252
            }
            p.in = b->getMetadata(&m_st);
            b->release();
            p.inBuf.assign(p.in->getMessageLength(&m_st), 0);
            p.off.resize(n);
            p.nul.resize(n);
            for (unsigned i = 0; i < n; ++i) {
                p.off[i] = p.in->getOffset(&m_st, i);
                p.nul[i] = p.in->getNullOffset(&m_st, i);
            }
        }
        // Each call rewrites every slot. The null indicator is -1 for a null QByteArray, then a
        // 2-byte length and the bytes go into the VARYING layout.
        for (unsigned i = 0; i < n; ++i) {
            const short isNull = params[i].isNull() ? -1 : 0;
            std::memcpy(p.inBuf.data() + p.nul[i], &isNull, 2);
            const unsigned short len = static_cast<unsigned short>(params[i].size());
            std::memcpy(p.inBuf.data() + p.off[i], &len, 2);
            std::memcpy(p.inBuf.data() + p.off[i] + 2, params[i].constData(), len);
        }
        // Without parameters no input message is passed, whatever an earlier call built.
        IMessageMetadata* in = n ? p.in : nullptr;
        unsigned char* inData = n ? p.inBuf.data() : nullptr;
        if (p.cursor) {
            IResultSet* rs = p.stmt->openCursor(&m_st, m_tra, in, inData, p.out, 0);
            check(sql.constData());
            // Without `rows` the cursor is still opened, so the query runs, but nothing is
            // fetched.
            if (rows) {
                while (rs->fetchNext(&m_st, p.outBuf.data()) == IStatus::RESULT_OK)
                    into.push_back(decode(p.out, p.outBuf.data()));
                // fetchNext returns NO_DATA at the end, and only an error state left in m_st
                // aborts here.
                check("fetch");
            }
            rs->close(&m_st);
        } else {
            // DML, RETURNING or procedure calls without a cursor get the output message only when
            // they have columns, and then give at most one row.
            const unsigned cols = p.out->getCount(&m_st);
            p.stmt->execute(&m_st, m_tra, in, inData, cols ? p.out : nullptr,
                            cols ? p.outBuf.data() : nullptr);
            check(sql.constData());
            if (cols && rows) into.push_back(decode(p.out, p.outBuf.data()));
        }
    }

    // Prepares `sql` once and executes it for every row of text parameters (NULL for a null
    // QByteArray).
    void execMany(const QByteArray& sql, const std::vector<std::vector<QByteArray>>& rows)
    {
        using namespace Firebird;
        // With no rows nothing is prepared or run.
        if (rows.empty()) return;
        IStatement* stmt =
            m_att->prepare(&m_st, m_tra, 0, sql.constData(), 3, IStatement::PREPARE_PREFETCH_METADATA);
        check(sql.constData());
        // The first row fixes the parameter count, and every row is read with that many columns.
        const unsigned n = unsigned(rows.front().size());
        IMetadataBuilder* b = master()->getMetadataBuilder(&m_st, n);
        for (unsigned i = 0; i < n; ++i) {
            b->setType(&m_st, i, SQL_VARYING + 1);
            // Each slot has a fixed size of 1024 bytes, and one buffer is reused for every row.
            b->setLength(&m_st, i, 1024);
            b->setCharSet(&m_st, i, 53); // WIN1252
        }
        IMessageMetadata* in = b->getMetadata(&m_st);
        b->release();
        std::vector<unsigned char> buf(in->getMessageLength(&m_st));
        std::vector<unsigned> off(n), nul(n);
        for (unsigned i = 0; i < n; ++i) {
            off[i] = in->getOffset(&m_st, i);
            nul[i] = in->getNullOffset(&m_st, i);
        }
        for (const auto& row : rows) {
            for (unsigned i = 0; i < n; ++i) {
                const short isNull = row[i].isNull() ? -1 : 0;
                std::memcpy(buf.data() + nul[i], &isNull, 2);
                const unsigned short len = static_cast<unsigned short>(row[i].size());
                std::memcpy(buf.data() + off[i], &len, 2);
                std::memcpy(buf.data() + off[i] + 2, row[i].constData(), len);
            }
            // One execute per row inside the current transaction, with no commit; the caller ends
            // the transaction.
            stmt->execute(&m_st, m_tra, in, buf.data(), nullptr, nullptr);
            check(sql.constData());
        }
        in->release();
        stmt->free(&m_st);
    }

    // Runs `sql` (a query, DML or DML with RETURNING) with text parameters and returns every row,
    // decoded as `decode` does with scaled integers left as the server sends them.
    std::vector<std::vector<QVariant>> query(const QByteArray& sql,
                                             const std::vector<QByteArray>& params = {})
    {
        using namespace Firebird;
        IStatement* stmt =
            m_att->prepare(&m_st, m_tra, 0, sql.constData(), 3, IStatement::PREPARE_PREFETCH_METADATA);
        check(sql.constData());
        IMessageMetadata* in = nullptr;
        std::vector<unsigned char> inBuf;
        if (!params.empty()) {
            IMetadataBuilder* b = master()->getMetadataBuilder(&m_st, unsigned(params.size()));
            for (unsigned i = 0; i < params.size(); ++i) {
                b->setType(&m_st, i, SQL_VARYING + 1);
                // Slots are sized exactly to each parameter. The zeroed buffer leaves every null
                // indicator at 0, so a null QByteArray is sent as empty text, not NULL.
                b->setLength(&m_st, i, unsigned(params[i].size()));
                b->setCharSet(&m_st, i, 53); // WIN1252
            }
            in = b->getMetadata(&m_st);
            b->release();
            inBuf.assign(in->getMessageLength(&m_st), 0);
            for (unsigned i = 0; i < params.size(); ++i) {
                unsigned char* p = inBuf.data() + in->getOffset(&m_st, i);
                const unsigned short len = static_cast<unsigned short>(params[i].size());
                std::memcpy(p, &len, 2);
                std::memcpy(p + 2, params[i].constData(), len);
            }
        }
        IMessageMetadata* out = stmt->getOutputMetadata(&m_st);
        const unsigned n = out->getCount(&m_st);
        std::vector<unsigned char> buf(out->getMessageLength(&m_st));
        std::vector<std::vector<QVariant>> rows;
        auto keep = [&] {
            // Scaled integers stay raw here: NUMERIC(15,2) 123.45 comes back as 12345.
            std::vector<QVariant> row = decode(out, buf.data(), false);
            rows.push_back(std::move(row));
        };
        if (stmt->getFlags(&m_st) & IStatement::FLAG_HAS_CURSOR) {
            IResultSet* rs = stmt->openCursor(&m_st, m_tra, in, in ? inBuf.data() : nullptr, out, 0);
            check(sql.constData());
            while (rs->fetchNext(&m_st, buf.data()) == IStatus::RESULT_OK) keep();
            check("fetch");
            rs->close(&m_st);
        } else {
            // A statement without a cursor (DML, RETURNING): at most one row.
            stmt->execute(&m_st, m_tra, in, in ? inBuf.data() : nullptr, n ? out : nullptr,
                          n ? buf.data() : nullptr);
            check(sql.constData());
            if (n) keep();
        }
        // Unlike run(), the statement and its messages exist only for this call.
        out->release();
        if (in) in->release();
        stmt->free(&m_st);
        return rows;
    }

private:
    // Cached per SQL text by run(): the statement, its output message and buffer, the input
    // message and buffer, and per parameter the slot length (len), data offset (off) and
    // null-indicator offset (nul).
    struct Prepared {
        Firebird::IStatement* stmt = nullptr;
        Firebird::IMessageMetadata* out = nullptr;
        Firebird::IMessageMetadata* in = nullptr;
        bool cursor = false;
        std::vector<unsigned char> outBuf, inBuf;
        std::vector<unsigned> len, off, nul;
    };

    // One row of `buf` as values; `scaleNumbers` turns scaled integers (NUMERIC) into doubles,
    // otherwise they stay the 64-bit integers the server sends.
    std::vector<QVariant> decode(Firebird::IMessageMetadata* out, const unsigned char* buf,
                                 bool scaleNumbers = true)
    {
        using namespace Firebird;
        const unsigned n = out->getCount(&m_st);
        std::vector<QVariant> row(n);
        for (unsigned i = 0; i < n; ++i) {
            short isNull;
            std::memcpy(&isNull, buf + out->getNullOffset(&m_st, i), 2);
            // A nonzero indicator leaves the QVariant invalid, which stands for NULL.
            if (isNull) continue;
            const unsigned char* p = buf + out->getOffset(&m_st, i);
            const int scale = out->getScale(&m_st, i);
            // Divides by ten once per scale step, so 12345 with scale -2 becomes 123.45 as a
            // double.
            auto scaled = [&](qlonglong v) -> QVariant {
                if (scale == 0 || !scaleNumbers) return v;
                double d = double(v);
                for (int k = 0; k < -scale; ++k) d /= 10;
                return d;
            };
            // Masking bit 0 drops the nullable flag, so nullable and non-null columns share a
            // case.
            switch (out->getType(&m_st, i) & ~1u) {
            case SQL_VARYING: {
                unsigned short len;
                std::memcpy(&len, p, 2);
                row[i] = vz::text::fromWin1252(reinterpret_cast<const char*>(p + 2), len);
                break;
            }
            case SQL_TEXT:
                // CHAR keeps its full declared length, trailing padding included.
                row[i] = vz::text::fromWin1252(reinterpret_cast<const char*>(p), out->getLength(&m_st, i));
                break;
            case SQL_SHORT: {
                short v;
                std::memcpy(&v, p, 2);
                row[i] = scaled(v);
                break;
            }
            case SQL_LONG: {
                ISC_LONG v;
                std::memcpy(&v, p, 4);
                row[i] = scaled(v);
                break;
            }
            case SQL_INT64: {
                ISC_INT64 v;
                std::memcpy(&v, p, 8);
                row[i] = scaled(v);
                break;
            }
            case SQL_DOUBLE: {
                double v;
                std::memcpy(&v, p, 8);
                row[i] = v;
                break;
            }
            case SQL_FLOAT: {
                float v;
                std::memcpy(&v, p, 4);
                row[i] = double(v);
                break;
            }
            case SQL_TYPE_DATE: {
                ISC_DATE v;
                std::memcpy(&v, p, 4);
                // ISC_DATE counts days from the Modified Julian epoch, and adding 2400001 gives
                // the Julian day QDate expects.
                row[i] = QDate::fromJulianDay(qint64(v) + 2400001);
                break;
            }
            case SQL_TIMESTAMP: {
                ISC_TIMESTAMP v;
                std::memcpy(&v, p, 8);
                // The time part is in ten-thousandths of a second, so dividing by 10 gives
                // milliseconds; the result is tagged UTC with no conversion.
                row[i] = QDateTime(QDate::fromJulianDay(qint64(v.timestamp_date) + 2400001),
                                   QTime::fromMSecsSinceStartOfDay(int(v.timestamp_time / 10)), Qt::UTC);
                break;
            }
            case SQL_BOOLEAN: row[i] = *p != 0; break;
            case SQL_BLOB: {
                ISC_QUAD id;
                std::memcpy(&id, p, 8);
                IBlob* blob = m_att->openBlob(&m_st, m_tra, &id, 0, nullptr);
                check("blob");
                QByteArray data;
                char seg[32768];
                unsigned got = 0;
                // RESULT_SEGMENT means a segment did not fit the buffer, so reading goes on until
                // another result ends it.
                for (;;) {
                    const int r = blob->getSegment(&m_st, sizeof seg, seg, &got);
                    if (r != IStatus::RESULT_OK && r != IStatus::RESULT_SEGMENT) break;
                    data.append(seg, got);
                }
                blob->close(&m_st);
                // Subtype 1 (text) is decoded from WIN1252, and other blobs stay raw bytes.
                row[i] =
                    out->getSubType(&m_st, i) == 1 ? QVariant(vz::text::fromWin1252(data)) : QVariant(data);
                break;
            }
            // Types with no case here are left as null QVariants.
            default: break;
            }
        }
        return row;
    }

    static Firebird::IMaster* master() { return Firebird::fb_get_master_interface(); }
    void start()
    {
        // The transaction is read-write, read committed with record versions, and waits on lock
        // conflicts rather than failing at once.
        const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed,
                                     isc_tpb_rec_version, isc_tpb_wait};
        m_tra = m_att->startTransaction(&m_st, sizeof tpb, tpb);
        check("start");
    }
    void check(const char* what)
    {
        // m_st is shared by every call, so this checks the call made just before it.
        if (m_st.getState() & Firebird::IStatus::STATE_ERRORS) {
            char buf[2048];
            master()->getUtilInterface()->formatStatus(buf, sizeof buf, &m_st);
            std::fprintf(stderr, "%s: %s\n", what, buf);
            // The engine was shut down under the run: the Firebird client does that when this
            // process gets SIGTERM or SIGINT, and a server does it when it is stopped.
            if (std::strstr(buf, "connection shutdown"))
                std::fprintf(stderr, "(the Firebird engine was shut down: a SIGTERM/SIGINT to this process, "
                                     "or the server stopped)\n");
            std::exit(1);
        }
    }

    // m_raw is declared before m_st because members start in declaration order and m_st wraps
    // m_raw.
    Firebird::IStatus* m_raw = master()->getStatus();
    Firebird::CheckStatusWrapper m_st{m_raw};
    Firebird::IAttachment* m_att = nullptr;
    Firebird::ITransaction* m_tra = nullptr;
    std::map<QByteArray, Prepared> m_prepared;
};

} // namespace vzbench
