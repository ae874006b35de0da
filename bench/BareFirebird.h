#pragma once
// Bare Firebird OO API calls for the benchmarks' baselines: one attachment with one transaction,
// statements run as text, result rows read into QStrings / numbers and kept.
#include "platform/text/Win1252.h"

#include <firebird/Interface.h>

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace vzbench {

class BareFb {
public:
    // `target`: a file (embedded engine) or "host:path"; user SYSDBA.
    BareFb(const QByteArray& target, const QByteArray& password, bool embedded)
    {
        using namespace Firebird;
        IXpbBuilder* dpb = master()->getUtilInterface()->getXpbBuilder(&m_st, IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(&m_st, isc_dpb_user_name, "SYSDBA");
        if (!password.isEmpty()) dpb->insertString(&m_st, isc_dpb_password, password.constData());
        dpb->insertString(&m_st, isc_dpb_lc_ctype, "WIN1252");
        if (embedded) dpb->insertString(&m_st, isc_dpb_config, "Providers=Engine12");
        IProvider* prov = master()->getDispatcher();
        m_att = prov->attachDatabase(&m_st, target.constData(), dpb->getBufferLength(&m_st),
                                     dpb->getBuffer(&m_st));
        check("attach");
        dpb->dispose();
        prov->release();
        start();
    }
    ~BareFb()
    {
        if (m_tra) m_tra->rollback(&m_st);
        if (m_att) m_att->detach(&m_st);
        m_raw->dispose();
    }
    BareFb(const BareFb&) = delete;
    BareFb& operator=(const BareFb&) = delete;

    void exec(const QByteArray& sql)
    {
        m_att->execute(&m_st, m_tra, 0, sql.constData(), 3, nullptr, nullptr, nullptr, nullptr);
        check(sql.constData());
    }
    void commitRetaining()
    {
        m_tra->commitRetaining(&m_st);
        check("commit retaining");
    }
    void commit()
    {
        m_tra->commit(&m_st);
        check("commit");
        m_tra = nullptr;
        start();
    }

    // Prepares `sql` once and executes it for every row of text parameters (NULL for a null
    // QByteArray).
    void execMany(const QByteArray& sql, const std::vector<std::vector<QByteArray>>& rows)
    {
        using namespace Firebird;
        if (rows.empty()) return;
        IStatement* stmt =
            m_att->prepare(&m_st, m_tra, 0, sql.constData(), 3, IStatement::PREPARE_PREFETCH_METADATA);
        check(sql.constData());
        const unsigned n = unsigned(rows.front().size());
        IMetadataBuilder* b = master()->getMetadataBuilder(&m_st, n);
        for (unsigned i = 0; i < n; ++i) {
            b->setType(&m_st, i, SQL_VARYING + 1);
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
            stmt->execute(&m_st, m_tra, in, buf.data(), nullptr, nullptr);
            check(sql.constData());
        }
        in->release();
        stmt->free(&m_st);
    }

    // Runs `sql` (a query, DML or DML with RETURNING) with text parameters and returns every row, columns read as text (decoded from
    // Windows-1252) or as 64-bit integers / doubles as the server sends them.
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
            std::vector<QVariant> row(n);
            for (unsigned i = 0; i < n; ++i) {
                short isNull;
                std::memcpy(&isNull, buf.data() + out->getNullOffset(&m_st, i), 2);
                if (isNull) continue;
                const unsigned char* p = buf.data() + out->getOffset(&m_st, i);
                switch (out->getType(&m_st, i) & ~1u) {
                case SQL_VARYING: {
                    unsigned short len;
                    std::memcpy(&len, p, 2);
                    row[i] = vz::text::fromWin1252(reinterpret_cast<const char*>(p + 2), len);
                    break;
                }
                case SQL_TEXT:
                    row[i] =
                        vz::text::fromWin1252(reinterpret_cast<const char*>(p), out->getLength(&m_st, i));
                    break;
                case SQL_SHORT: {
                    short v;
                    std::memcpy(&v, p, 2);
                    row[i] = qlonglong(v);
                    break;
                }
                case SQL_LONG: {
                    ISC_LONG v;
                    std::memcpy(&v, p, 4);
                    row[i] = qlonglong(v);
                    break;
                }
                case SQL_INT64: {
                    ISC_INT64 v;
                    std::memcpy(&v, p, 8);
                    row[i] = qlonglong(v);
                    break;
                }
                case SQL_DOUBLE: {
                    double v;
                    std::memcpy(&v, p, 8);
                    row[i] = v;
                    break;
                }
                default: break;
                }
            }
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
        out->release();
        if (in) in->release();
        stmt->free(&m_st);
        return rows;
    }

private:
    static Firebird::IMaster* master() { return Firebird::fb_get_master_interface(); }
    void start()
    {
        const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed,
                                     isc_tpb_rec_version, isc_tpb_wait};
        m_tra = m_att->startTransaction(&m_st, sizeof tpb, tpb);
        check("start");
    }
    void check(const char* what)
    {
        if (m_st.getState() & Firebird::IStatus::STATE_ERRORS) {
            char buf[2048];
            master()->getUtilInterface()->formatStatus(buf, sizeof buf, &m_st);
            std::fprintf(stderr, "%s: %s\n", what, buf);
            std::exit(1);
        }
    }

    Firebird::IStatus* m_raw = master()->getStatus();
    Firebird::CheckStatusWrapper m_st{m_raw};
    Firebird::IAttachment* m_att = nullptr;
    Firebird::ITransaction* m_tra = nullptr;
};

} // namespace vzbench
