// Sending through the real SMTP test server on loopback (scripts/test-servers.sh).
#include "platform/mail/SmtpClient.h"
#include "support/TestEnv.h"
#include "support/mail/MailTestHelpers.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>

#include <functional>

using namespace vz::mail;

namespace {

class SmtpServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        server = vztest::smtpServer();
        VZ_REQUIRE_SERVER(server, "SMTP");
    }

    SmtpAccount account(SmtpSecurity security = SmtpSecurity::StartTls) const
    {
        SmtpAccount a;
        a.host = server.host;
        a.port = security == SmtpSecurity::ImplicitTls ? server.tlsPort : server.port;
        a.security = security;
        a.user = server.user;
        a.password = server.password;
        a.caFile = server.caFile;
        a.sender = QStringLiteral("vendas@tralvo.test");
        a.connectTimeoutMs = 10000;
        a.timeoutMs = 30000;
        return a;
    }

    static MailMessage simpleMessage(const QString& to = QStringLiteral("rep@cliente.test"))
    {
        MailMessage m;
        m.to = {to};
        m.subject = QStringLiteral("Teste ") + QUuid::createUuid().toString();
        m.body = QStringLiteral("corpo");
        m.messageId = QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral("@tralvo.test");
        return m;
    }

    vztest::SmtpServerSettings server;
};

// Stored file minus the two lines the server puts in front of the message.
QByteArray storedMessage(const QString& path)
{
    QByteArray raw = mailtest::readFile(path);
    for (int i = 0; i < 2; ++i) raw = raw.mid(raw.indexOf("\r\n") + 2);
    return raw;
}

} // namespace

TEST_F(SmtpServerTest, AccentedMessageWithAttachmentArrivesByteForByte)
{
    QByteArray binary;
    for (int i = 0; i < 256; ++i) binary += char(255 - i);
    binary += "\r\n.\r\n";
    MailMessage m;
    m.to = MailMessage::splitAddresses(QStringLiteral("rep1@cliente.test, rep2@cliente.test"));
    m.cc = {QStringLiteral("Gerência Comercial <gerencia@tralvo.test>")};
    m.bcc = {QStringLiteral("arquivo@tralvo.test")};
    m.subject = QStringLiteral("Instalação do Sistema de Tralvo");
    m.body =
        QStringLiteral("Prezado representante, segue a instalação.\n.\n..\n.linha iniciada por ponto\n"
                       "\nLink para download:\n\nhttp://exemplo.test/instalador.exe\n\n"
                       "Endereço do Servidor...: servidor.tralvo.test\nSenha..................: ÁÉÍÓÚ çã\n");
    m.attachments = {
        {QStringLiteral("configuração.ini"), binary, QStringLiteral("application/octet-stream")}};
    m.messageId = QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral("@tralvo.test");
    m.date = QDateTime::currentDateTime();

    const SmtpClient client(account());
    const QByteArray id = client.send(m);
    EXPECT_EQ(id, m.messageId.toLatin1());

    const QStringList files = mailtest::findStored(server.maildir, id);
    ASSERT_EQ(files.size(), 1);
    // What reached the server is exactly what was composed (curl's dot stuffing undone by the server).
    MailMessage expected = m;
    expected.from = client.account().sender;
    EXPECT_EQ(storedMessage(files[0]), encodeMail(expected).data);

    const QJsonObject j = mailtest::parseMessage(mailtest::readFile(files[0]));
    EXPECT_EQ(j["subject"].toString(), m.subject);
    EXPECT_EQ(j["body"].toString(), m.body + QLatin1Char('\n'));
    EXPECT_EQ(j["charset"].toString(), QStringLiteral("iso-8859-1"));
    EXPECT_EQ(mailtest::strings(j["from"]), QStringList{QStringLiteral("vendas@tralvo.test")});
    EXPECT_EQ(j["return_path"].toString(), QStringLiteral("<vendas@tralvo.test>"));
    EXPECT_EQ(mailtest::strings(j["rcpt_to"]),
              (QStringList{QStringLiteral("rep1@cliente.test"), QStringLiteral("rep2@cliente.test"),
                           QStringLiteral("gerencia@tralvo.test"), QStringLiteral("arquivo@tralvo.test")}));
    EXPECT_FALSE(mailtest::strings(j["headers"]).contains(QStringLiteral("Bcc")));
    const QJsonArray att = j["attachments"].toArray();
    ASSERT_EQ(att.size(), 1);
    EXPECT_EQ(att[0]["filename"].toString(), QStringLiteral("configuração.ini"));
    EXPECT_EQ(QByteArray::fromBase64(att[0]["data"].toString().toLatin1()), binary);
    EXPECT_TRUE(j["defects"].toArray().isEmpty());
}

TEST_F(SmtpServerTest, StartTlsAndImplicitTlsBothConnectAndSend)
{
    // The certificate names both the address and "localhost".
    for (const QString& host : {server.host, QStringLiteral("localhost")})
        for (SmtpSecurity s : {SmtpSecurity::StartTls, SmtpSecurity::ImplicitTls}) {
            SCOPED_TRACE((s == SmtpSecurity::StartTls ? "STARTTLS " : "implicit TLS ") + host.toStdString());
            if (s == SmtpSecurity::ImplicitTls && server.tlsPort == 0) continue;
            SmtpAccount a = account(s);
            a.host = host;
            const SmtpClient client(a);
            EXPECT_NO_THROW(client.testConnection());
            const MailMessage m = simpleMessage();
            QByteArray id;
            ASSERT_NO_THROW(id = client.send(m));
            EXPECT_EQ(mailtest::findStored(server.maildir, id).size(), 1);
        }
}

TEST_F(SmtpServerTest, FailuresGiveClearTextsWithoutThePassword)
{
    const QString wrongPassword = QStringLiteral("Errada-Senha-9731");
    QTcpServer silent; // accepts connections and never greets
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    const int closedPort = [] {
        QTcpServer s;
        s.listen(QHostAddress::LocalHost);
        return int(s.serverPort());
    }();

    struct Case {
        const char* name;
        std::function<void(SmtpAccount&)> change;
        MailErrorKind testKind; // from testConnection
        MailErrorKind sendKind; // from send
        const char* mentions;   // a piece of the expected text
    };
    const QList<Case> cases = {
        {"wrong password (STARTTLS)", [&](SmtpAccount& a) { a.password = wrongPassword; },
         MailErrorKind::LoginDenied, MailErrorKind::LoginDenied, "senha"},
        {"wrong password (implicit TLS)",
         [&](SmtpAccount& a) {
             a.password = wrongPassword;
             a.security = SmtpSecurity::ImplicitTls;
             a.port = server.tlsPort;
         },
         MailErrorKind::LoginDenied, MailErrorKind::LoginDenied, "senha"},
        {"unknown host", [](SmtpAccount& a) { a.host = QStringLiteral("servidor-inexistente.invalid"); },
         MailErrorKind::HostNotFound, MailErrorKind::HostNotFound, "servidor-inexistente.invalid"},
        {"closed port", [&](SmtpAccount& a) { a.port = closedPort; }, MailErrorKind::ConnectFailed,
         MailErrorKind::ConnectFailed, "Não foi possível conectar"},
        {"server never answers",
         [&](SmtpAccount& a) {
             a.port = silent.serverPort();
             a.timeoutMs = 1500;
         },
         MailErrorKind::Timeout, MailErrorKind::Timeout, "tempo limite"},
        {"certificate not trusted (no CA file)", [](SmtpAccount& a) { a.caFile.clear(); },
         MailErrorKind::CertificateRejected, MailErrorKind::CertificateRejected, "certificado"},
        {"CA file missing", [](SmtpAccount& a) { a.caFile = QStringLiteral("/nonexistent/ca.pem"); },
         MailErrorKind::InvalidSettings, MailErrorKind::InvalidSettings, "/nonexistent/ca.pem"},
        {"implicit TLS on the STARTTLS port", [](SmtpAccount& a) { a.security = SmtpSecurity::ImplicitTls; },
         MailErrorKind::TlsFailed, MailErrorKind::TlsFailed, "TLS"},
        {"plain connection to a server that wants TLS first",
         [](SmtpAccount& a) { a.security = SmtpSecurity::None; }, MailErrorKind::AuthNotOffered,
         MailErrorKind::SenderRefused, "autenticação"},
        {"port out of range", [](SmtpAccount& a) { a.port = 70000; }, MailErrorKind::InvalidSettings,
         MailErrorKind::InvalidSettings, "70000"},
        {"host with URL pieces", [](SmtpAccount& a) { a.host = QStringLiteral("evil.test/x?y"); },
         MailErrorKind::InvalidSettings, MailErrorKind::InvalidSettings, "evil.test"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmtpAccount a = account();
        c.change(a);
        const SmtpClient client(a);
        QStringList texts;
        try {
            client.testConnection();
            ADD_FAILURE() << "connection test passed";
        } catch (const MailError& e) {
            EXPECT_EQ(e.kind(), c.testKind) << e.message().toStdString();
            EXPECT_TRUE(e.beforeSending());
            texts << e.message();
        }
        const MailMessage m = simpleMessage();
        try {
            client.send(m);
            ADD_FAILURE() << "send passed";
        } catch (const MailError& e) {
            EXPECT_EQ(e.kind(), c.sendKind) << e.message().toStdString();
            texts << e.message();
        }
        EXPECT_TRUE(mailtest::findStored(server.maildir, m.messageId.toLatin1()).isEmpty());
        for (const QString& t : texts) {
            EXPECT_TRUE(t.contains(QString::fromUtf8(c.mentions), Qt::CaseInsensitive)) << t.toStdString();
            EXPECT_FALSE(t.contains(server.password)) << t.toStdString();
            EXPECT_FALSE(t.contains(wrongPassword)) << t.toStdString();
        }
    }
}

TEST_F(SmtpServerTest, RefusedRecipientStopsTheMessage)
{
    const SmtpClient client(account());
    MailMessage m = simpleMessage();
    m.to << QStringLiteral("ninguem@recusado.invalid");
    try {
        client.send(m);
        FAIL() << "sent";
    } catch (const MailError& e) {
        EXPECT_EQ(e.kind(), MailErrorKind::RecipientRefused);
        EXPECT_FALSE(e.beforeSending());
        EXPECT_TRUE(e.message().contains(QLatin1String("ninguem@recusado.invalid")))
            << e.message().toStdString();
        EXPECT_FALSE(e.message().contains(server.password));
    }
    EXPECT_TRUE(mailtest::findStored(server.maildir, m.messageId.toLatin1()).isEmpty());
}

TEST_F(SmtpServerTest, NoAuthenticationIsRefusedByAServerThatRequiresIt)
{
    SmtpAccount a = account();
    a.authenticate = false;
    a.password = QStringLiteral("nao-deve-ser-usada");
    const SmtpClient client(a);
    EXPECT_NO_THROW(client.testConnection()); // connecting and TLS work without a login
    try {
        client.send(simpleMessage());
        FAIL() << "sent without login";
    } catch (const MailError& e) {
        EXPECT_EQ(e.kind(), MailErrorKind::SenderRefused);
        EXPECT_TRUE(e.message().contains(QStringLiteral("autenticação"))) << e.message().toStdString();
    }
}

TEST_F(SmtpServerTest, SenderDefaultsToTheAccountAndMustBeValid)
{
    SmtpAccount a = account();
    a.sender = QStringLiteral("sem arroba");
    const SmtpClient client(a);
    try {
        client.send(simpleMessage());
        FAIL() << "sent";
    } catch (const MailError& e) {
        EXPECT_EQ(e.kind(), MailErrorKind::InvalidAddress);
    }
    MailMessage m = simpleMessage();
    m.from = QStringLiteral("outro@tralvo.test");
    const QByteArray id = client.send(m);
    const QStringList files = mailtest::findStored(server.maildir, id);
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(mailtest::parseMessage(mailtest::readFile(files[0]))["return_path"].toString(),
              QStringLiteral("<outro@tralvo.test>"));
}

// A server whose certificate is signed as trusted but issued for another name: refused.
TEST_F(SmtpServerTest, CertificateForAnotherHostIsRefused)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString cert = dir.filePath(QStringLiteral("cert.pem")),
                  key = dir.filePath(QStringLiteral("key.pem"));
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"), key,
                   QStringLiteral("-out"), cert, QStringLiteral("-days"), QStringLiteral("1"),
                   QStringLiteral("-subj"), QStringLiteral("/CN=outro.test"), QStringLiteral("-addext"),
                   QStringLiteral("subjectAltName=DNS:outro.test")});
    ASSERT_TRUE(openssl.waitForFinished(60000));
    ASSERT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().toStdString();

    const int port = [] {
        QTcpServer s;
        s.listen(QHostAddress::LocalHost);
        return int(s.serverPort());
    }();
    QProcess smtp;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VZ_SMTP_PASSWORD"), server.password);
    smtp.setProcessEnvironment(env);
    smtp.start(QStringLiteral("/usr/bin/python3"),
               {vztest::sourceDir() + QStringLiteral("/scripts/smtp-test-server.py"),
                QStringLiteral("--port"), QString::number(port), QStringLiteral("--user"), server.user,
                QStringLiteral("--cert"), cert, QStringLiteral("--key"), key, QStringLiteral("--maildir"),
                dir.filePath(QStringLiteral("maildir"))});
    ASSERT_TRUE(smtp.waitForStarted());
    bool up = false;
    for (int i = 0; i < 200 && !up; ++i) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, quint16(port));
        up = probe.waitForConnected(100);
        if (!up) QThread::msleep(50);
    }
    ASSERT_TRUE(up) << smtp.readAllStandardError().toStdString();

    SmtpAccount a = account();
    a.port = port;
    a.caFile = cert; // the certificate itself is trusted; its name is not the host's
    const SmtpClient client(a);
    try {
        client.testConnection();
        ADD_FAILURE() << "connected";
    } catch (const MailError& e) {
        EXPECT_EQ(e.kind(), MailErrorKind::CertificateRejected) << e.message().toStdString();
        EXPECT_FALSE(e.message().contains(server.password));
    }
    smtp.terminate();
    smtp.waitForFinished(10000);
}
