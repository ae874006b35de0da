/*
 * Wraps libfbclient's OO API with cached master, util and provider interfaces, a walk over status
 * error vectors, the Windows-1252 or UTF-8 codec of a connection, and the translation of a failed
 * status into SqlError. attach ties these together: it builds a Dpb from the connection
 * parameters, forms the target with attachString, calls the provider and turns any failure into a
 * Connection error through makeError.
 */
#include "FirebirdApi.h"

#include "FirebirdConnection.h"

#include "platform/text/Win1252.h"

#include <QStringDecoder>

#include <cstring>

namespace vz::sql::firebird::detail {

using namespace Firebird;

IMaster* master()
{
    // Function statics: each interface is fetched once, on first use, with thread-safe
    // initialization, and never released.
    static IMaster* const m = fb_get_master_interface();
    return m;
}

IUtil* util()
{
    static IUtil* const u = master()->getUtilInterface();
    return u;
}

IProvider* provider()
{
    static IProvider* const p = master()->getDispatcher();
    return p;
}

// --- status ----------------------------------------------------------------------------------

namespace {

// Walks an error vector: calls f(code) for every isc code in it.
template <typename F>
void forEachCode(const ISC_STATUS* v, F&& f)
{
    if (!v) return;
    while (*v != isc_arg_end) {
        const ISC_STATUS tag = v[0];
        if (tag == isc_arg_gds) f(v[1]);
        // A cstring argument takes three slots (tag, length, pointer), every other tag two. For
        // example {gds, X, string, p, end} calls f(X) once and then stops at the end tag.
        v += tag == isc_arg_cstring ? 3 : 2;
    }
}

ISC_STATUS firstCode(const ISC_STATUS* v)
{
    // 0 when the vector holds no isc code.
    ISC_STATUS first = 0;
    forEachCode(v, [&](ISC_STATUS c) {
        if (!first) first = c;
    });
    return first;
}

} // namespace

bool Status::has(ISC_STATUS code) const
{
    // A status without errors answers false without reading its vector.
    if (!failed()) return false;
    bool found = false;
    forEachCode(const_cast<CheckStatusWrapper&>(m_wrapper).getErrors(),
                [&](ISC_STATUS c) { found = found || c == code; });
    return found;
}

// --- text --------------------------------------------------------------------------------------

TextCodec TextCodec::forCharacterSet(const QString& characterSet)
{
    TextCodec c;
    const QString cs = characterSet.trimmed().toUpper();
    // Only UTF8 and UNICODE_FSS, in any case and with blanks trimmed, select UTF-8; any other set,
    // the empty one included, gets Windows-1252.
    c.utf8 = cs == QLatin1String("UTF8") || cs == QLatin1String("UNICODE_FSS");
    return c;
}

QByteArray TextCodec::encode(QStringView s) const
{
    return utf8 ? s.toUtf8() : vz::text::toWin1252(s);
}

QString TextCodec::decode(const char* data, qsizetype size) const
{
    return utf8 ? QString::fromUtf8(data, size) : vz::text::fromWin1252(data, size);
}

qsizetype TextCodec::encodeInto(QStringView s, char* dst) const
{
    if (!utf8) return vz::text::toWin1252Into(s, dst);
    const qsizetype n = s.size();
    const char16_t* in = s.utf16();
    qsizetype i = 0;
    // The ASCII prefix is copied byte for byte, and the codec encodes the rest from the first
    // other character on: "abç" writes "ab", then two UTF-8 bytes, and returns 4.
    for (; i < n && in[i] < 0x80; ++i) dst[i] = char(in[i]);
    if (i == n) return n;
    // Not plain ASCII: let the codec do the rest.
    const QByteArray rest = encode(s.mid(i));
    memcpy(dst + i, rest.constData(), size_t(rest.size()));
    return i + rest.size();
}

// --- errors ------------------------------------------------------------------------------------

namespace {

// Server texts come in the connection's character set; file names and OS messages may be UTF-8.
// The engine's plain-text error (isc_random) for a row that a concurrent transaction erased and
// committed while this one waited to change it: a lock conflict like an update conflict.
bool registroApagado(const ISC_STATUS* errors, const QString& text)
{
    // Both the first code and the text must match, so other isc_random errors are not taken for
    // lock conflicts.
    return firstCode(errors) == isc_random && text.contains(QLatin1String("cannot update erased record"));
}

QString decodeMessage(const char* data, qsizetype size)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString s = utf8.decode(QByteArrayView(data, size));
    // Any invalid UTF-8 byte makes the whole buffer decode as Windows-1252 instead.
    if (!utf8.hasError()) return s;
    return vz::text::fromWin1252(data, size);
}

} // namespace

SqlError makeError(Status& status, Connection* conn, SqlError::Kind fallback)
{
    CheckStatusWrapper* w = status.get();
    char buffer[16384];
    // formatStatus returns the length it wrote; trailing newlines are chopped afterwards.
    const unsigned len = util()->formatStatus(buffer, sizeof buffer, w);
    QString text = decodeMessage(buffer, qsizetype(len));
    while (text.endsWith(QLatin1Char('\n'))) text.chop(1);

    const ISC_STATUS* errors = w->getErrors();
    SqlError::Kind kind = fallback;
    // Flags are collected over the whole vector and then tested in a fixed order, lost connection
    // first and constraint last, so a vector holding both a cancel and a lock conflict counts as
    // cancelled. Any fallback other than General keeps its kind.
    bool cancelled = false, lock = false, unique = false, constraint = false, lost = false;
    forEachCode(errors, [&](ISC_STATUS c) {
        if (c == isc_att_shutdown || c == isc_shutdown || c == isc_shutinprog || c == isc_network_error ||
            c == isc_net_read_err || c == isc_net_write_err || c == isc_conn_lost ||
            c == isc_lost_db_connection)
            lost = true;
        else if (c == isc_cancelled) cancelled = true;
        else if (c == isc_lock_conflict || c == isc_deadlock || c == isc_update_conflict) lock = true;
        else if (c == isc_unique_key_violation || c == isc_no_dup) unique = true;
        else if (c == isc_foreign_key || c == isc_check_constraint || c == isc_not_valid) constraint = true;
    });
    if (lost && fallback == SqlError::Kind::General) {
        // The attachment is gone (database or engine shut down, attachment killed, network).
        // Its client side is closed: a later request on it (a rollback, a statement's release)
        // could otherwise wait for ever for a server that no longer answers it.
        if (auto* fb = dynamic_cast<FbConnection*>(conn)) fb->abandona();
        kind = SqlError::Kind::Connection;
        text = QStringLiteral("A conexão com o banco de dados Firebird foi encerrada; a operação foi "
                              "interrompida e precisa ser refeita depois de conectar de novo.\n") +
               text;
    } else if (cancelled && fallback == SqlError::Kind::General) {
        kind = SqlError::Kind::Cancelled;
        // A cancel becomes Timeout only when conn is given and its takeTimeout() is true; the
        // time-out text then goes before the server's.
        if (conn && conn->takeTimeout()) {
            kind = SqlError::Kind::Timeout;
            text = QString::fromLatin1(kTimeoutText) + QLatin1Char('\n') + text;
        }
    } else if ((lock || registroApagado(errors, text)) && fallback == SqlError::Kind::General) {
        kind = SqlError::Kind::LockConflict;
    } else if (unique && fallback == SqlError::Kind::General) {
        kind = SqlError::Kind::UniqueViolation;
    } else if (constraint && fallback == SqlError::Kind::General) {
        kind = SqlError::Kind::Constraint;
    }
    // SQLSTATE is five characters plus a terminator; qstrnlen stops at five in case no terminator
    // was written.
    char state[6] = {0};
    fb_sqlstate(state, errors);
    return SqlError(text, kind, int(firstCode(errors)), QString::fromLatin1(state, qstrnlen(state, 5)));
}

// --- attach --------------------------------------------------------------------------------

std::string attachString(const ConnectionParams& params)
{
    const QString host = params.host.trimmed();
    const QString db = params.database.trimmed();
    // With no host the database string stands alone, for the embedded engine. Host "srv", port
    // 3050 and database "/d/a.fdb" give "srv/3050:/d/a.fdb"; port 0 gives "srv:/d/a.fdb".
    if (host.isEmpty()) return db.toStdString();
    QString s = host;
    if (params.port > 0) s += QLatin1Char('/') + QString::number(params.port);
    s += QLatin1Char(':') + db;
    return s.toStdString();
}

Dpb::Dpb(const ConnectionParams& params, bool create, int pageSize)
{
    m_builder = util()->getXpbBuilder(m_status.get(), IXpbBuilder::DPB, nullptr, 0);
    // The builder must exist before any insert, so its failure is checked at once; the inserts
    // below share m_status and are checked together at the end.
    if (m_status.failed()) throw makeError(m_status, nullptr, SqlError::Kind::Connection);
    CheckStatusWrapper* st = m_status.get();
    // Every string of the block is UTF-8 (file name, user, password, role).
    m_builder->insertTag(st, isc_dpb_utf8_filename);
    const QString user = params.user.trimmed();
    if (!user.isEmpty()) m_builder->insertString(st, isc_dpb_user_name, user.toUtf8().constData());
    if (!params.password.isEmpty())
        m_builder->insertString(st, isc_dpb_password, params.password.toUtf8().constData());
    QString charset = params.characterSet.trimmed();
    // An empty character set means WIN1252, the same default TextCodec falls back to.
    if (charset.isEmpty()) charset = QStringLiteral("WIN1252");
    m_builder->insertString(st, isc_dpb_lc_ctype, charset.toLatin1().constData());
    m_builder->insertInt(st, isc_dpb_sql_dialect, 3);
    const QString role = params.role.trimmed();
    if (!role.isEmpty()) m_builder->insertString(st, isc_dpb_sql_role_name, role.toUtf8().constData());
    // The embedded-engine provider setting applies only to a local file, that is, an empty host.
    if (params.host.trimmed().isEmpty() && params.forceEmbedded)
        m_builder->insertString(st, isc_dpb_config, "Providers=Engine12");
    // Page size and default character set are sent only when creating.
    if (create) {
        m_builder->insertInt(st, isc_dpb_page_size, pageSize);
        m_builder->insertString(st, isc_dpb_set_db_charset, "WIN1252");
    }
    if (m_status.failed()) throw makeError(m_status, nullptr, SqlError::Kind::Connection);
}

Dpb::~Dpb()
{
    // The buffer returned by buffer() belongs to the builder and lives only as long as this Dpb.
    if (m_builder) m_builder->dispose();
}

unsigned Dpb::length()
{
    const unsigned n = m_builder->getBufferLength(m_status.get());
    if (m_status.failed()) throw makeError(m_status, nullptr, SqlError::Kind::Connection);
    return n;
}

const unsigned char* Dpb::buffer()
{
    const unsigned char* b = m_builder->getBuffer(m_status.get());
    if (m_status.failed()) throw makeError(m_status, nullptr, SqlError::Kind::Connection);
    return b;
}

IAttachment* attach(const ConnectionParams& params, bool create, int pageSize)
{
    Dpb dpb(params, create, pageSize);
    const unsigned len = dpb.length();
    // dpb stays alive until the provider call returns, which keeps buf valid.
    const unsigned char* buf = dpb.buffer();
    const std::string target = attachString(params);
    Status st;
    IAttachment* att = create ? provider()->createDatabase(st.get(), target.c_str(), len, buf)
                              : provider()->attachDatabase(st.get(), target.c_str(), len, buf);
    if (st.failed()) {
        // A failed call may still have returned an interface; it is released before the error is
        // raised.
        if (att) att->release();
        throw makeError(st, nullptr, SqlError::Kind::Connection);
    }
    return att;
}

} // namespace vz::sql::firebird::detail
