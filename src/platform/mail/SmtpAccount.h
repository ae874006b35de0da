#pragma once
// The SMTP account a message is sent through.
#include <QString>

namespace vz::mail {

enum class SmtpSecurity {
    None,       // plain SMTP, nothing encrypted
    StartTls,   // plain connection upgraded with STARTTLS, which must succeed
    ImplicitTls // TLS from the first byte (smtps, usually port 465)
};

struct SmtpAccount {
    QString host;
    int port = 25;
    bool authenticate = true; // log in with user and password (the server's mechanism)
    QString user;
    QString password;
    SmtpSecurity security = SmtpSecurity::StartTls;
    // PEM file with the certificates that may sign the server's certificate; empty: the system's
    // store. Certificate and host name are always verified.
    QString caFile;
    int connectTimeoutMs = 60000;
    int timeoutMs = 300000; // whole session, so a server that stops answering cannot hang us
    QString sender;         // address the messages are sent from

    // The account as the parameters row keeps it: flags "S"/"N" (trimmed, "S" = yes). A secure
    // connection uses implicit TLS on port 465 and STARTTLS (required) on any other port.
    static SmtpAccount fromParameters(const QString& host, int port, const QString& user,
                                      const QString& password, const QString& authFlag,
                                      const QString& secureFlag, const QString& sender = {});
};

// True when `host` (trimmed) is a host name or IP address the client connects to: letters, digits,
// ".", "_" and "-", or an IPv6 address.
bool hostValido(const QString& host);

// The address check of the representatives' e-mail: a local part of atom characters (codes 33 to
// 255 less the specials) or quoted text, "@", and at least two subdomains of letters, digits and
// hyphens. An empty address counts as valid; a character above code 255 never does.
bool enderecoValido(const QString& address);

// Security used for a "secure connection" choice on a port.
SmtpSecurity securityFor(bool secure, int port);

} // namespace vz::mail
