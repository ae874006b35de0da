#pragma once
// Errors of the e-mail layer: a Portuguese text for the user (never holding the password) and a
// kind the caller can branch on.
#include "platform/text/Exceptions.h"

namespace vz::mail {

enum class MailErrorKind {
    InvalidSettings,     // host, port or CA file not usable
    InvalidAddress,      // a sender or recipient address that cannot be sent to
    HostNotFound,        // name does not resolve
    ConnectFailed,       // refused or unreachable
    Timeout,             // no answer in time
    TlsFailed,           // handshake failed or STARTTLS not offered
    CertificateRejected, // certificate not trusted or not issued for the host
    LoginDenied,         // user or password refused
    AuthNotOffered,      // authentication asked for, the server offers none on this connection
    SenderRefused,       // MAIL FROM refused (also: authentication required)
    RecipientRefused,    // RCPT TO refused
    MessageRefused,      // DATA refused
    Other
};

class MailError : public vz::Exception {
public:
    MailError(MailErrorKind kind, QString message) : Exception(std::move(message)), m_kind(kind) {}
    MailErrorKind kind() const noexcept { return m_kind; }
    // True when the failure happened before any message was handed over (connection, TLS, login).
    bool beforeSending() const noexcept
    {
        return m_kind != MailErrorKind::SenderRefused && m_kind != MailErrorKind::RecipientRefused &&
               m_kind != MailErrorKind::MessageRefused && m_kind != MailErrorKind::Other &&
               m_kind != MailErrorKind::InvalidAddress;
    }

private:
    MailErrorKind m_kind;
};

} // namespace vz::mail
