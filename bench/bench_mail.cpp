// E-mail: composing messages and sending them to the loopback test SMTP server.
//   encode install  the installation e-mail (about 1 KB of accented text, no attachment)
//   encode 5 MB     a message with a 5 MB binary attachment (base64)
//   test / send     connection test and sends over STARTTLS and implicit TLS, when the
//                   VZ_TEST_SMTP_* settings of scripts/test-servers.sh are in the environment
// Prints the median of several runs.
#include "platform/mail/SmtpClient.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QUuid>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

using namespace vz::mail;

namespace {

using Clock = std::chrono::steady_clock;

double medianMs(int runs, const std::function<void()>& f)
{
    std::vector<double> t;
    for (int r = 0; r < runs; ++r) {
        const auto t0 = Clock::now();
        f();
        t.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

MailMessage installMessage()
{
    MailMessage m;
    m.from = QStringLiteral("vendas@tralvo.test");
    m.to = {QStringLiteral("rep@cliente.test")};
    m.subject = QStringLiteral("Instalação do Sistema de Tralvo");
    QString body;
    for (int i = 0; i < 12; ++i)
        body += QStringLiteral("Prezado representante, segue a configuração de instalação.\n");
    body += QStringLiteral(
        "\nLink para download:\n\nhttp://exemplo.test/instalador.exe\n\n"
        "Na instalação, quando solicitado, preencher com as seguintes informações:\n"
        "Endereço do Servidor...: servidor.tralvo.test\nPorta de Comunicação...: 211\n"
        "Código do Representante: 00012\nNome do Usuário........: JOAO\nSenha..................: A\n");
    m.body = body;
    return m;
}

QString env(const char* n)
{
    return qEnvironmentVariable(n).trimmed();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const MailMessage install = installMessage();
    MailMessage big = install;
    QByteArray data(5 * 1024 * 1024, Qt::Uninitialized);
    QRandomGenerator rng(42);
    rng.fillRange(reinterpret_cast<quint32*>(data.data()), data.size() / 4);
    big.attachments = {{QStringLiteral("carga.zip"), data, QStringLiteral("application/zip")}};

    std::printf("encode install  %8.3f ms\n", medianMs(51, [&] { encodeMail(install); }));
    std::printf("encode 5 MB     %8.3f ms\n", medianMs(9, [&] { encodeMail(big); }));

    if (env("VZ_TEST_SMTP_HOST").isEmpty()) {
        std::printf("send: VZ_TEST_SMTP_* not set (source servers.env of scripts/test-servers.sh)\n");
        return 0;
    }
    for (SmtpSecurity s : {SmtpSecurity::StartTls, SmtpSecurity::ImplicitTls}) {
        SmtpAccount a;
        a.host = env("VZ_TEST_SMTP_HOST");
        a.port = (s == SmtpSecurity::StartTls ? env("VZ_TEST_SMTP_PORT") : env("VZ_TEST_SMTPS_PORT")).toInt();
        a.security = s;
        a.user = env("VZ_TEST_SMTP_USER");
        a.password = env("VZ_TEST_SMTP_PASSWORD");
        a.caFile = env("VZ_TEST_SMTP_CAFILE");
        const SmtpClient client(a);
        const char* name = s == SmtpSecurity::StartTls ? "STARTTLS" : "implicit";
        try {
            std::printf("%-9s test          %8.3f ms\n", name,
                        medianMs(11, [&] { client.testConnection(); }));
            std::printf("%-9s send install  %8.3f ms\n", name, medianMs(11, [&] { client.send(install); }));
            std::printf("%-9s send 5 MB     %8.3f ms\n", name, medianMs(3, [&] { client.send(big); }));
        } catch (const MailError& e) {
            std::printf("%s: %s\n", name, e.what());
            return 1;
        }
    }
    return 0;
}
