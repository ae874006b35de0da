#pragma once
// Sends e-mail through an SMTP account (libcurl). Blocking; one connection per call.
#include "MailError.h"
#include "MailMessage.h"
#include "SmtpAccount.h"

namespace vz::mail {

class SmtpClient {
public:
    explicit SmtpClient(SmtpAccount account) : m_account(std::move(account)) {}
    const SmtpAccount& account() const { return m_account; }

    // Connects, negotiates TLS as the account says and logs in (when it authenticates), then
    // leaves; no message is sent. Raises MailError.
    void testConnection() const;

    // Sends the message; an empty From takes the account's sender. Returns the Message-ID used.
    // Raises MailError: beforeSending() tells a connection/login failure from a refusal of the
    // message. The texts never contain the password.
    QByteArray send(const MailMessage& message) const;

private:
    SmtpAccount m_account;
};

} // namespace vz::mail
