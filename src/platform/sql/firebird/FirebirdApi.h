#pragma once
// Internal helpers over libfbclient's OO API: the master interface, status objects, the text
// codec of a connection, attach parameters and the translation of a status into SqlError.
#include "platform/sql/Driver.h"

#include <firebird/Interface.h>

#include <QByteArray>
#include <QString>

#include <string>

namespace vz::sql::firebird::detail {

Firebird::IMaster* master();
Firebird::IUtil* util();
// The dispatcher (yValve provider): one for the process, never released.
Firebird::IProvider* provider();

// A status object of its own with the checking wrapper the API calls take.
class Status {
public:
    Status() : m_raw(master()->getStatus()), m_wrapper(m_raw) {}
    ~Status() { m_raw->dispose(); }
    Status(const Status&) = delete;
    Status& operator=(const Status&) = delete;

    Firebird::CheckStatusWrapper* get() { return &m_wrapper; }
    bool failed() const { return (m_wrapper.getState() & Firebird::IStatus::STATE_ERRORS) != 0; }
    void clear() { m_wrapper.init(); }
    // True when the first error vector holds `code`.
    bool has(ISC_STATUS code) const;

private:
    Firebird::IStatus* m_raw;
    Firebird::CheckStatusWrapper m_wrapper;
};

// Text conversion of a connection: Windows-1252 (the default) or UTF-8.
struct TextCodec {
    bool utf8 = false;

    static TextCodec forCharacterSet(const QString& characterSet);
    QByteArray encode(QStringView s) const;
    QString decode(const char* data, qsizetype size) const;
    // Upper bound of the encoded size of s in bytes.
    qsizetype maxEncodedSize(QStringView s) const { return utf8 ? s.size() * 3 : s.size(); }
    // Encodes into dst (at least maxEncodedSize bytes); returns the bytes written.
    qsizetype encodeInto(QStringView s, char* dst) const;
};

// The error of a failed call: the server's formatted text, the first error code, the SQLSTATE
// and the kind. With the General fallback the codes decide: lock conflicts, cancels, and
// time-outs when conn->takeTimeout() is true; any other fallback (Connection) is kept.
SqlError makeError(Status& status, Connection* conn, SqlError::Kind fallback = SqlError::Kind::General);

// "host/port:database", "host:database" or the bare database for the embedded engine (UTF-8).
std::string attachString(const ConnectionParams& params);

// Database parameter block for attaching (create = false) or creating a database.
class Dpb {
public:
    Dpb(const ConnectionParams& params, bool create, int pageSize);
    ~Dpb();
    unsigned length();
    const unsigned char* buffer();

private:
    Status m_status;
    Firebird::IXpbBuilder* m_builder = nullptr;
};

// Attaches (or creates) a database; failures raise SqlError(Kind::Connection).
Firebird::IAttachment* attach(const ConnectionParams& params, bool create, int pageSize = 4096);

} // namespace vz::sql::firebird::detail
