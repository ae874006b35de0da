// E-mail: composing messages and sending them to the loopback test SMTP server, against bare
// work with the same output:
//   encode install  the installation e-mail (about 1 KB of accented text, no attachment); bare:
//                   the same headers, the body in quoted-printable and the same line breaks built
//                   by hand with QByteArray
//   encode 5 MB     a message with a 5 MB binary attachment; bare: the same parts with
//                   QByteArray::toBase64 in 76-column lines
//   test / send     connection test and sends over STARTTLS and implicit TLS, when the
//                   VZ_TEST_SMTP_* settings of scripts/test-servers.sh are in the environment;
//                   bare: libcurl's easy interface with the same settings and the bare encoding
// Each pair runs alternately after a warm-up; prints the median ratio and its spread.
#include "BenchCompare.h"
#include "platform/mail/MailMessage.h"
#include "platform/mail/SmtpClient.h"

#include <curl/curl.h>

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QUuid>

#include <QCryptographicHash>
#include <QDateTime>
#include <QLocale>

#include <cstdio>
#include <cstring>

using namespace vz::mail;

namespace {

// Line separator used throughout the bare message text.
const QByteArray kCrlf = "\r\n";

// Quoted-printable of Windows-1252 text, soft breaks at 76 columns.
QByteArray bareQuotedPrintable(const QByteArray& text)
{
    // Encodes each byte as two hex digits after '=', taking the high nibble first.
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    // Reserving 1.5 times the input size avoids most reallocations when only a few bytes are
    // escaped.
    out.reserve(text.size() * 3 / 2);
    int col = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        // Each newline becomes CRLF and starts a new column count; the newline itself is never
        // encoded.
        if (b == '\n') {
            out += kCrlf;
            col = 0;
            continue;
        }
        // A byte counts as last when it ends the text or comes just before a newline. A space or
        // tab in that position is escaped rather than written plainly.
        const bool last = i + 1 == text.size() || text[i + 1] == '\n';
        const bool plain = (b >= 33 && b <= 126 && b != '=') || ((b == ' ' || b == '\t') && !last);
        const int w = plain ? 1 : 3;
        // Lines that continue are kept to 75 characters, leaving room for the '=' soft break; the
        // last piece of a line may reach 76. For example, at column 74 a 3-byte escape gives 77 >
        // 75, so a soft break comes first.
        if (col + w > (last ? 76 : 75)) {
            out += "=\r\n";
            col = 0;
        }
        if (plain) out += char(b);
        else {
            out += '=';
            out += hex[b >> 4];
            out += hex[b & 15];
        }
        col += w;
    }
    return out;
}

QByteArray bareEncode(const MailMessage& m)
{
    // This id serves as the Message-ID and, hashed, as the multipart boundary.
    const QByteArray id = QUuid::createUuid().toString(QUuid::Id128).toLatin1() + "@tralvo.test";
    QByteArray head =
        "Date: " +
        QLocale::c().toString(QDateTime::currentDateTime(), "ddd, dd MMM yyyy hh:mm:ss +0000").toLatin1() +
        kCrlf;
    head += "From: " + m.from.toLatin1() + kCrlf + "To: " + m.to.first().toLatin1() + kCrlf;
    // Percent-encoding the Latin-1 subject while keeping spaces, then turning '%' into '=' and
    // spaces into '_', gives the Q form. For example, "Instalação" becomes "Instala=E7=E3o".
    head += "Subject: =?ISO-8859-1?Q?" +
            m.subject.toLatin1().toPercentEncoding(" ").replace('%', '=').replace(' ', '_') + "?=" + kCrlf;
    head += "Message-ID: <" + id + ">" + kCrlf + "MIME-Version: 1.0" + kCrlf;
    const QByteArray text = "Content-Type: text/plain; charset=ISO-8859-1" + kCrlf +
                            "Content-Transfer-Encoding: quoted-printable" + kCrlf + kCrlf +
                            bareQuotedPrintable(m.body.toLatin1()) + kCrlf;
    // Without attachments the message is a single text part with no boundary.
    if (m.attachments.isEmpty()) return head + text;
    const QByteArray boundary = "=_vz_" + QCryptographicHash::hash(id, QCryptographicHash::Md5).toHex();
    QByteArray body;
    // Base64 turns every 57 input bytes into one 76-character line plus CRLF, which is 78 bytes;
    // the 1200 covers the part headers.
    body.reserve(head.size() + text.size() + m.attachments.first().data.size() / 57 * 78 + 1200);
    body += head + "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"" + kCrlf + kCrlf;
    body += "This is a multi-part message in MIME format." + kCrlf + "--" + boundary + kCrlf + text + kCrlf;
    for (const MailAttachment& a : m.attachments) {
        body += "--" + boundary + kCrlf + "Content-Type: " + a.contentType.toLatin1() + ";" + kCrlf +
                " name=\"" + a.fileName.toLatin1() + "\"" + kCrlf + "Content-Transfer-Encoding: base64" +
                kCrlf + "Content-Disposition: attachment;" + kCrlf + " filename=\"" + a.fileName.toLatin1() +
                "\"" + kCrlf + kCrlf;
        const QByteArray b64 = a.data.toBase64();
        // Cuts the Base64 text into 76-character lines; the final line may be shorter.
        for (qsizetype i = 0; i < b64.size(); i += 76) {
            body.append(b64.constData() + i, std::min<qsizetype>(76, b64.size() - i));
            body += kCrlf;
        }
    }
    body += "--" + boundary + "--" + kCrlf;
    return body;
}

// Read cursor over the encoded message for libcurl's upload callback.
struct Upload {
    const QByteArray* data;
    qsizetype pos = 0;
};

// Copies at most size * n bytes from the cursor onwards and advances it. A return of 0 at the end
// tells libcurl the upload is finished.
size_t readUpload(char* buf, size_t size, size_t n, void* p)
{
    auto* u = static_cast<Upload*>(p);
    const size_t k = std::min<size_t>(size * n, size_t(u->data->size() - u->pos));
    std::memcpy(buf, u->data->constData() + u->pos, k);
    u->pos += qsizetype(k);
    return k;
}

// Answers are accepted in full and dropped, so libcurl never treats the write as failed.
size_t discard(char*, size_t size, size_t n, void*)
{
    return size * n;
}

// libcurl's easy interface: the connection test (connect only) or a send of `m`, bare-encoded.
void bareCurl(const SmtpAccount& a, const MailMessage* m)
{
    CURL* c = curl_easy_init();
    const QByteArray url = (a.security == SmtpSecurity::ImplicitTls ? "smtps://" : "smtp://") +
                           a.host.toUtf8() + ":" + QByteArray::number(a.port);
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // "*" makes libcurl ignore any proxy set in the environment.
    curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(c, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    // The peer certificate and host name are both verified, with TLS 1.2 as the lowest version
    // accepted.
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    const QByteArray ca = a.caFile.toLocal8Bit(), user = a.user.toUtf8(), pw = a.password.toUtf8();
    if (!ca.isEmpty()) curl_easy_setopt(c, CURLOPT_CAINFO, ca.constData());
    curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(c, CURLOPT_PASSWORD, pw.constData());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &discard);
    QByteArray data;
    Upload up{&data};
    curl_slist* rcpt = nullptr;
    // For the connection test, libcurl only connects and sends no message.
    if (!m) curl_easy_setopt(c, CURLOPT_CONNECT_ONLY, 1L);
    else {
        // Encoding happens inside the timed call, just as it does inside the project's send.
        data = bareEncode(*m);
        curl_easy_setopt(c, CURLOPT_MAIL_FROM, ("<" + m->from.toUtf8() + ">").constData());
        rcpt = curl_slist_append(rcpt, ("<" + m->to.first().toUtf8() + ">").constData());
        curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt);
        curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(c, CURLOPT_READFUNCTION, &readUpload);
        curl_easy_setopt(c, CURLOPT_READDATA, &up);
        // Gives libcurl the upload size up front; `readUpload` supplies the bytes.
        curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, curl_off_t(data.size()));
    }
    const CURLcode rc = curl_easy_perform(c);
    // A failure is only printed and not thrown, so the bare timing still counts that run.
    if (rc != CURLE_OK) std::fprintf(stderr, "bare curl: %s\n", curl_easy_strerror(rc));
    curl_slist_free_all(rcpt);
    curl_easy_cleanup(c);
}

MailMessage installMessage()
{
    MailMessage m;
    m.from = QStringLiteral("vendas@tralvo.test");
    m.to = {QStringLiteral("rep@cliente.test")};
    m.subject = QStringLiteral("Instalação do Sistema de Tralvo");
    QString body;
    // Twelve repeated accented lines plus the instructions below make up about 1 KB of text.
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
    // 5 MiB is a multiple of 4, so filling data.size() / 4 32-bit words with the seeded generator
    // covers the whole buffer with the same bytes on every run.
    QByteArray data(5 * 1024 * 1024, Qt::Uninitialized);
    QRandomGenerator rng(42);
    rng.fillRange(reinterpret_cast<quint32*>(data.data()), data.size() / 4);
    big.attachments = {{QStringLiteral("carga.zip"), data, QStringLiteral("application/zip")}};

    using vzbench::compare;
    using vzbench::Side;
    // Each side encodes 100 times per run so the installation message yields a measurable time.
    compare("encode install x100",
            Side{nullptr,
                 [&] {
                     for (int i = 0; i < 100; ++i) encodeMail(install);
                 }},
            Side{nullptr, [&] {
                     for (int i = 0; i < 100; ++i) bareEncode(install);
                 }});
    compare("encode 5 MB", Side{nullptr, [&] { encodeMail(big); }}, Side{nullptr, [&] { bareEncode(big); }});

    // Without an SMTP host, only the encoding comparisons run and the program exits with 0.
    if (env("VZ_TEST_SMTP_HOST").isEmpty()) {
        std::printf("send: VZ_TEST_SMTP_* not set (source servers.env of scripts/test-servers.sh)\n");
        return 0;
    }
    // libcurl is initialised once, before any easy handle is created.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    for (SmtpSecurity s : {SmtpSecurity::StartTls, SmtpSecurity::ImplicitTls}) {
        SmtpAccount a;
        a.host = env("VZ_TEST_SMTP_HOST");
        // STARTTLS and implicit TLS read different port variables; an empty variable gives port 0.
        a.port = (s == SmtpSecurity::StartTls ? env("VZ_TEST_SMTP_PORT") : env("VZ_TEST_SMTPS_PORT")).toInt();
        a.security = s;
        a.user = env("VZ_TEST_SMTP_USER");
        a.password = env("VZ_TEST_SMTP_PASSWORD");
        a.caFile = env("VZ_TEST_SMTP_CAFILE");
        const SmtpClient client(a);
        const QByteArray name = s == SmtpSecurity::StartTls ? "STARTTLS" : "implicit TLS";
        try {
            compare(name + " connection test", Side{nullptr, [&] { client.testConnection(); }},
                    Side{nullptr, [&] { bareCurl(a, nullptr); }});
            compare(name + " send install", Side{nullptr, [&] { client.send(install); }},
                    Side{nullptr, [&] { bareCurl(a, &install); }});
            // The 5 MB send runs only 3 rounds.
            compare(name + " send 5 MB", Side{nullptr, [&] { client.send(big); }},
                    Side{nullptr, [&] { bareCurl(a, &big); }}, 3);
        } catch (const MailError& e) {
            std::printf("%s: %s\n", name.constData(), e.what());
            return 1;
        }
    }
    return 0;
}
