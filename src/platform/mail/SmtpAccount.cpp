#include "SmtpAccount.h"

#include <QRegularExpression>

namespace vz::mail {

namespace {

// Character classes of the address check.
bool atomChar(ushort c)
{
    if (c < 33 || c > 255 || c == 127) return false;
    switch (c) {
    case '"':
    case '(':
    case ')':
    case ',':
    case '.':
    case '/':
    case ':':
    case ';':
    case '<':
    case '>':
    case '@':
    case '[':
    case '\\':
    case ']': return false;
    default: return true;
    }
}
bool letra(ushort c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool digito(ushort c)
{
    return c >= '0' && c <= '9';
}

} // namespace

bool enderecoValido(const QString& address)
{
    enum Estado { BEGIN, ATOM, QTEXT, QCHAR, QUOTE, LOCAL_PERIOD, EXPECTING_SUBDOMAIN, SUBDOMAIN, HYPHEN };
    Estado estado = BEGIN;
    int subdominios = 1;
    const int n = int(address.size());
    int i = 0;
    for (; i < n; ++i) {
        const ushort c = address.at(i).unicode();
        if (c > 255) break;
        bool ok = true;
        switch (estado) {
        case BEGIN:
            if (atomChar(c)) estado = ATOM;
            else if (c == '"') estado = QTEXT;
            else ok = false;
            break;
        case ATOM:
            if (c == '@') estado = EXPECTING_SUBDOMAIN;
            else if (c == '.') estado = LOCAL_PERIOD;
            else if (!atomChar(c)) ok = false;
            break;
        case QTEXT:
            if (c == '\\') estado = QCHAR;
            else if (c == '"') estado = QUOTE;
            else if (c == 13) ok = false;
            break;
        case QCHAR: estado = QTEXT; break;
        case QUOTE:
            if (c == '@') estado = EXPECTING_SUBDOMAIN;
            else if (c == '.') estado = LOCAL_PERIOD;
            else ok = false;
            break;
        case LOCAL_PERIOD:
            if (atomChar(c)) estado = ATOM;
            else if (c == '"') estado = QTEXT;
            else ok = false;
            break;
        case EXPECTING_SUBDOMAIN:
            if (letra(c)) estado = SUBDOMAIN;
            else ok = false;
            break;
        case SUBDOMAIN:
            if (c == '.') {
                estado = EXPECTING_SUBDOMAIN;
                ++subdominios;
            } else if (c == '-') estado = HYPHEN;
            else if (!letra(c) && !digito(c)) ok = false;
            break;
        case HYPHEN:
            if (letra(c) || digito(c)) estado = SUBDOMAIN;
            else if (c != '-') ok = false;
            break;
        }
        if (!ok) break;
    }
    if (n == 0) return true;
    return i == n && estado == SUBDOMAIN && subdominios >= 2;
}

bool hostValido(const QString& host)
{
    const QString h = host.trimmed();
    static const QRegularExpression nome(QStringLiteral("^[A-Za-z0-9._\\-]+$"));
    static const QRegularExpression v6(QStringLiteral("^[0-9A-Fa-f:.]+$"));
    return !h.isEmpty() && (h.contains(QLatin1Char(':')) ? v6 : nome).match(h).hasMatch();
}

SmtpSecurity securityFor(bool secure, int port)
{
    if (!secure) return SmtpSecurity::None;
    return port == 465 ? SmtpSecurity::ImplicitTls : SmtpSecurity::StartTls;
}

SmtpAccount SmtpAccount::fromParameters(const QString& host, int port, const QString& user,
                                        const QString& password, const QString& authFlag,
                                        const QString& secureFlag, const QString& sender)
{
    SmtpAccount a;
    a.host = host.trimmed();
    a.port = port;
    a.user = user.trimmed();
    a.password = password;
    a.authenticate = authFlag.trimmed() == QLatin1String("S");
    a.security = securityFor(secureFlag.trimmed() == QLatin1String("S"), port);
    a.sender = sender.trimmed();
    return a;
}

} // namespace vz::mail
