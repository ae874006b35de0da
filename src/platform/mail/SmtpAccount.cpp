#include "SmtpAccount.h"

#include <QRegularExpression>

namespace vz::mail {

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
