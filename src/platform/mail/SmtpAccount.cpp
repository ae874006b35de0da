#include "SmtpAccount.h"

namespace vz::mail {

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
