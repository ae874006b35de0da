// The MIME form of messages, read back by Python's email package.
#include "platform/mail/MailError.h"
#include "platform/mail/MailMessage.h"
#include "platform/mail/SmtpAccount.h"
#include "support/mail/MailTestHelpers.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace vz::mail;

namespace {

QString normalized(QString s)
{
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

// Lines of the part after the header block of the text.
int longestBodyLine(const QByteArray& data)
{
    const qsizetype start = data.indexOf("\r\n\r\n");
    int longest = 0;
    for (const QByteArray& l : data.mid(start + 4).split('\n')) longest = qMax(longest, int(l.size()) - 1);
    return longest;
}

struct TextCase {
    const char* name;
    QString subject;
    QString body;
    const char* charset; // expected charset of the text part
};

} // namespace

TEST(MailMime, SubjectAndBodyDecodeToWhatWasWritten)
{
    const QString longLine = QString(300, QLatin1Char('x')) + QStringLiteral(" ação = fim");
    const QList<TextCase> cases = {
        {"latin1", QStringLiteral("Instalação do Sistema de Tralvo"),
         QStringLiteral("Olá, representante!\nSegue a configuração: AÇÃO, ÍNDICE, Último.\n"), "iso-8859-1"},
        {"not latin1 goes utf-8", QStringLiteral("Preço € 10 – “oferta”"),
         QStringLiteral("Valor: € 10 – “aspas” ‘simples’ …\n"), "utf-8"},
        {"emoji kept whole", QStringLiteral("Olá 😀 mundo 🎉 fim"), QStringLiteral("😀\n"), "utf-8"},
        {"long accented subject folds", QStringLiteral("Instalação ").repeated(20), QStringLiteral("corpo"),
         "iso-8859-1"},
        {"long ascii subject folds", QStringLiteral("word ").repeated(40).trimmed(), QStringLiteral("b"),
         "iso-8859-1"},
        {"dots, From, trailing blanks, tabs, equals", QStringLiteral("x"),
         QStringLiteral(
             ".\n.linha com ponto\nFrom here\nfim com espaços   \ntab\tno meio\t\n=3D literal =\n\n\n") +
             longLine,
         "iso-8859-1"},
        {"mixed line breaks", QStringLiteral("x"), QStringLiteral("um\r\ndois\rtrês\nquatro"), "iso-8859-1"},
        {"empty body", QStringLiteral("só assunto"), QString(), "iso-8859-1"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        MailMessage m;
        m.from = QStringLiteral("remetente@exemplo.test");
        m.to = {QStringLiteral("rep@exemplo.test")};
        m.subject = c.subject;
        m.body = c.body;
        const EncodedMail e = encodeMail(m);
        const QJsonObject j = mailtest::parseMessage(e.data);
        ASSERT_FALSE(j.isEmpty());
        EXPECT_EQ(j["subject"].toString(), c.subject);
        EXPECT_EQ(j["body"].toString(), normalized(c.body) + QLatin1Char('\n'));
        EXPECT_EQ(j["charset"].toString(), QLatin1String(c.charset));
        EXPECT_TRUE(j["defects"].toArray().isEmpty())
            << QJsonDocument(j["defects"].toArray()).toJson().constData();
        EXPECT_EQ(j["bare_lf"].toInt(), 0);
        EXPECT_LE(j["max_line"].toInt(), 78);
        EXPECT_LE(longestBodyLine(e.data), 76);
    }
}

TEST(MailMime, HeaderTextCannotAddHeaders)
{
    MailMessage m;
    m.from = QStringLiteral("a@exemplo.test");
    m.to = {QStringLiteral("b@exemplo.test")};
    m.subject = QStringLiteral("Oi\r\nBcc: intruso@exemplo.test\r\n\r\ncorpo falso");
    const QJsonObject j = mailtest::parseMessage(encodeMail(m).data);
    EXPECT_FALSE(mailtest::strings(j["headers"]).contains(QStringLiteral("Bcc")));
    EXPECT_EQ(j["subject"].toString(), QStringLiteral("Oi  Bcc: intruso@exemplo.test    corpo falso"));
    EXPECT_EQ(j["body"].toString(), QStringLiteral("\n"));
}

TEST(MailMime, AddressesNamesAndEnvelope)
{
    MailMessage m;
    m.from = QStringLiteral("José da Silva <jose@exemplo.test>");
    m.to = MailMessage::splitAddresses(QStringLiteral(" a@exemplo.test, b@exemplo.test ;"));
    m.cc = {QStringLiteral("\"Souza, Ana\" <ana@exemplo.test>")};
    m.bcc = {QStringLiteral("oculto@exemplo.test")};
    m.subject = QStringLiteral("s");
    const EncodedMail e = encodeMail(m);
    const QJsonObject j = mailtest::parseMessage(e.data);
    EXPECT_EQ(mailtest::strings(j["from"]), QStringList{QStringLiteral("jose@exemplo.test")});
    EXPECT_EQ(mailtest::strings(j["from_name"]), QStringList{QStringLiteral("José da Silva")});
    EXPECT_EQ(mailtest::strings(j["to"]),
              (QStringList{QStringLiteral("a@exemplo.test"), QStringLiteral("b@exemplo.test")}));
    EXPECT_EQ(mailtest::strings(j["cc"]), QStringList{QStringLiteral("ana@exemplo.test")});
    EXPECT_FALSE(mailtest::strings(j["headers"]).contains(QStringLiteral("Bcc")));
    EXPECT_FALSE(e.data.contains("oculto"));
    EXPECT_EQ(e.sender, QByteArray("jose@exemplo.test"));
    EXPECT_EQ(e.recipients, (QList<QByteArray>{"a@exemplo.test", "b@exemplo.test", "ana@exemplo.test",
                                               "oculto@exemplo.test"}));
    EXPECT_TRUE(j["message_id"].toString().endsWith(QLatin1String("@exemplo.test>")));
}

TEST(MailMime, MalformedAddressesAreRefusedBeforeSending)
{
    const QStringList bad = {
        QStringLiteral("a@b.test\r\nBcc: c@d.test"),
        QStringLiteral("sem-arroba"),
        QStringLiteral("@exemplo.test"),
        QStringLiteral("a b@exemplo.test"),
        QStringLiteral("ação@exemplo.test"),
        QStringLiteral("Nome <a@exemplo.test"),
        QStringLiteral("a@"),
        QStringLiteral("a@exemplo.test>"),
    };
    for (const QString& addr : bad) {
        SCOPED_TRACE(addr.toStdString());
        for (int where = 0; where < 3; ++where) {
            MailMessage m;
            m.from = where == 0 ? addr : QStringLiteral("ok@exemplo.test");
            m.to = {where == 1 ? addr : QStringLiteral("ok@exemplo.test")};
            if (where == 2) m.bcc = {addr};
            try {
                encodeMail(m);
                ADD_FAILURE() << "accepted in position " << where;
            } catch (const MailError& e) {
                EXPECT_EQ(e.kind(), MailErrorKind::InvalidAddress);
                EXPECT_FALSE(e.message().contains(QLatin1Char('\n')));
            }
        }
    }
    MailMessage none;
    none.from = QStringLiteral("a@exemplo.test");
    EXPECT_THROW(encodeMail(none), MailError);
}

TEST(MailMime, AttachmentsKeepTheirBytesAndNames)
{
    QByteArray binary;
    for (int i = 0; i < 256; ++i) binary += char(i);
    binary += "\r\n.\r\n.\n\r\nfim";
    MailMessage m;
    m.from = QStringLiteral("a@exemplo.test");
    m.to = {QStringLiteral("b@exemplo.test")};
    m.subject = QStringLiteral("anexos");
    m.body = QStringLiteral("veja os anexos");
    m.attachments = {{QStringLiteral("relatório de vendas.pdf"), binary, QStringLiteral("application/pdf")},
                     {QStringLiteral("a\"b.txt"), QByteArray("texto"), QStringLiteral("text/plain")},
                     {QStringLiteral("vazio.bin"), QByteArray(), {}}};
    const EncodedMail e = encodeMail(m);
    const QJsonObject j = mailtest::parseMessage(e.data);
    EXPECT_EQ(j["content_type"].toString(), QStringLiteral("multipart/mixed"));
    EXPECT_TRUE(j["defects"].toArray().isEmpty());
    EXPECT_EQ(j["body"].toString(), QStringLiteral("veja os anexos\n"));
    const QJsonArray a = j["attachments"].toArray();
    ASSERT_EQ(a.size(), 3);
    EXPECT_EQ(a[0]["filename"].toString(), QStringLiteral("relatório de vendas.pdf"));
    EXPECT_EQ(a[0]["content_type"].toString(), QStringLiteral("application/pdf"));
    EXPECT_EQ(QByteArray::fromBase64(a[0]["data"].toString().toLatin1()), binary);
    EXPECT_EQ(a[1]["filename"].toString(), QStringLiteral("a\"b.txt"));
    EXPECT_EQ(QByteArray::fromBase64(a[1]["data"].toString().toLatin1()), QByteArray("texto"));
    EXPECT_EQ(a[2]["content_type"].toString(), QStringLiteral("application/octet-stream"));
    EXPECT_TRUE(a[2]["data"].toString().isEmpty());
    EXPECT_LE(j["max_line"].toInt(), 998);
}

TEST(MailMime, SplitAddresses)
{
    const QList<std::pair<QString, QStringList>> cases = {
        {QString(), {}},
        {QStringLiteral("  "), {}},
        {QStringLiteral("a@x.test"), {QStringLiteral("a@x.test")}},
        {QStringLiteral(" a@x.test , b@x.test,,c@x.test ; d@x.test;"),
         {QStringLiteral("a@x.test"), QStringLiteral("b@x.test"), QStringLiteral("c@x.test"),
          QStringLiteral("d@x.test")}},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(MailMessage::splitAddresses(in), out) << in.toStdString();
}

TEST(MailAccount, FromParameterFlags)
{
    struct Case {
        QString host;
        int port;
        QString auth, secure;
        SmtpSecurity security;
        bool authenticate;
    };
    const QList<Case> cases = {
        {QStringLiteral(" smtp.office365.com "), 587, QStringLiteral("S"), QStringLiteral("S"),
         SmtpSecurity::StartTls, true},
        {QStringLiteral("smtp.gmail.com"), 465, QStringLiteral("S"), QStringLiteral(" S "),
         SmtpSecurity::ImplicitTls, true},
        {QStringLiteral("smtp.gmail.com"), 587, QStringLiteral("S"), QStringLiteral("S"),
         SmtpSecurity::StartTls, true},
        {QStringLiteral("mail.empresa.test"), 25, QStringLiteral("S"), QStringLiteral("S"),
         SmtpSecurity::StartTls, true},
        {QStringLiteral("mail.empresa.test"), 25, QStringLiteral("N"), QStringLiteral("N"),
         SmtpSecurity::None, false},
        {QStringLiteral("mail.empresa.test"), 465, QStringLiteral(""), QStringLiteral("s"),
         SmtpSecurity::None, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host.toStdString() + ":" + std::to_string(c.port));
        const SmtpAccount a =
            SmtpAccount::fromParameters(c.host, c.port, QStringLiteral(" u "), QStringLiteral(" p "), c.auth,
                                        c.secure, QStringLiteral(" de@x.test "));
        EXPECT_EQ(a.host, c.host.trimmed());
        EXPECT_EQ(a.security, c.security);
        EXPECT_EQ(a.authenticate, c.authenticate);
        EXPECT_EQ(a.user, QStringLiteral("u"));
        EXPECT_EQ(a.password, QStringLiteral(" p "));
        EXPECT_EQ(a.sender, QStringLiteral("de@x.test"));
        EXPECT_EQ(a.connectTimeoutMs, 60000);
    }
}

TEST(MailMime, Base64LinesAtEveryLengthAroundALine)
{
    for (int n : {0, 1, 2, 3, 4, 56, 57, 58, 59, 113, 114, 115, 171, 1000}) {
        SCOPED_TRACE(n);
        QByteArray data;
        for (int i = 0; i < n; ++i) data += char((i * 37 + 11) & 0xFF);
        const QByteArray enc = mime::base64Lines(data);
        QByteArray joined;
        for (const QByteArray& line : enc.split('\n')) {
            if (line.isEmpty()) continue;
            ASSERT_TRUE(line.endsWith('\r'));
            EXPECT_LE(line.size() - 1, 76);
            joined += line.chopped(1);
        }
        EXPECT_TRUE(enc.isEmpty() || enc.endsWith("\r\n"));
        EXPECT_EQ(joined, data.toBase64());
    }
}
