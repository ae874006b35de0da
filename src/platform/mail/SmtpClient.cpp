#include "SmtpClient.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace vz::mail {

namespace {

void globalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// What the session said, for error texts. Outgoing lines are reduced to their verb (and the
// address of RCPT), so login data is never kept.
struct Trace {
    QByteArray lastReply; // last line received from the server
    QByteArray lastVerb;  // MAIL, RCPT, DATA, AUTH, STARTTLS, ...
    QByteArray lastRecipient;
    bool authOffered = false;
    bool quitting = false; // after QUIT nothing more is kept: the failure came before it
};

int debugCallback(CURL*, curl_infotype type, char* data, size_t size, void* user)
{
    auto* t = static_cast<Trace*>(user);
    const QByteArray chunk(data, qsizetype(size));
    if (t->quitting) return 0;
    if (type == CURLINFO_HEADER_IN) {
        for (const QByteArray& raw : chunk.split('\n')) {
            const QByteArray line = raw.trimmed();
            if (line.isEmpty()) continue;
            t->lastReply = line;
            if (line.size() > 4 && line.startsWith("250") && line.mid(4).toUpper().startsWith("AUTH"))
                t->authOffered = true;
        }
    } else if (type == CURLINFO_HEADER_OUT) {
        const QByteArray line = chunk.trimmed();
        const qsizetype sp = line.indexOf(' ');
        static const QList<QByteArray> verbs = {"EHLO", "HELO", "STARTTLS", "AUTH", "MAIL", "RCPT",
                                                "DATA", "QUIT", "RSET",     "NOOP", "VRFY", "HELP"};
        QByteArray verb = (sp < 0 ? line : line.left(sp)).toUpper();
        if (!verbs.contains(verb)) verb = "AUTH"; // a login continuation line
        if (verb == "QUIT") {
            t->quitting = true;
            return 0;
        }
        t->lastVerb = verb;
        if (verb == "RCPT") {
            const qsizetype lt = line.indexOf('<'), gt = line.indexOf('>', lt + 1);
            t->lastRecipient = lt >= 0 && gt > lt ? line.mid(lt + 1, gt - lt - 1) : QByteArray();
        }
    }
    return 0;
}

struct Upload {
    const QByteArray* data;
    qsizetype pos = 0;
};

size_t readCallback(char* buffer, size_t size, size_t nitems, void* user)
{
    auto* u = static_cast<Upload*>(user);
    const qsizetype n = qMin(qsizetype(size * nitems), u->data->size() - u->pos);
    memcpy(buffer, u->data->constData() + u->pos, size_t(n));
    u->pos += n;
    return size_t(n);
}

size_t discardCallback(char*, size_t size, size_t nitems, void*)
{
    return size * nitems;
}

QString scrub(QString text, const QString& password)
{
    if (password.size() >= 3) text.replace(password, QStringLiteral("****"));
    return text;
}

QString where(const SmtpAccount& a)
{
    return QStringLiteral("%1:%2").arg(a.host).arg(a.port);
}

QString detail(const char* errbuf, CURLcode code)
{
    const QString d = QString::fromUtf8(errbuf).trimmed();
    return d.isEmpty() ? QString::fromUtf8(curl_easy_strerror(code)) : d;
}

MailError mapError(CURLcode code, const char* errbuf, const Trace& t, const SmtpAccount& a)
{
    const QString reply = QString::fromUtf8(t.lastReply);
    const QString det = detail(errbuf, code);
    auto err = [&](MailErrorKind k, const QString& text) { return MailError(k, scrub(text, a.password)); };
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return err(
            MailErrorKind::HostNotFound,
            QStringLiteral("Servidor de e-mail \"%1\" não encontrado. Verifique o endereço do provedor.")
                .arg(a.host));
    case CURLE_COULDNT_CONNECT:
        return err(MailErrorKind::ConnectFailed,
                   QStringLiteral("Não foi possível conectar ao servidor de e-mail %1 (conexão recusada ou "
                                  "servidor inacessível).")
                       .arg(where(a)));
    case CURLE_OPERATION_TIMEDOUT:
        return err(MailErrorKind::Timeout,
                   QStringLiteral("O servidor de e-mail %1 não respondeu no tempo limite.").arg(where(a)));
    case CURLE_LOGIN_DENIED:
        return err(MailErrorKind::LoginDenied,
                   QStringLiteral("Usuário ou senha do e-mail recusados pelo servidor %1 (usuário \"%2\").")
                       .arg(where(a), a.user));
    case CURLE_PEER_FAILED_VERIFICATION:
        return err(MailErrorKind::CertificateRejected,
                   QStringLiteral("O certificado do servidor de e-mail %1 não é confiável ou não pertence a "
                                  "esse endereço (%2).")
                       .arg(where(a), det));
    case CURLE_SSL_CACERT_BADFILE:
        return err(MailErrorKind::InvalidSettings,
                   QStringLiteral("Arquivo de certificados inválido: %1.").arg(a.caFile));
    case CURLE_USE_SSL_FAILED:
        return err(
            MailErrorKind::TlsFailed,
            QStringLiteral("O servidor de e-mail %1 não oferece conexão segura (STARTTLS).").arg(where(a)));
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ENGINE_INITFAILED:
        return err(MailErrorKind::TlsFailed,
                   QStringLiteral("Falha na conexão segura (TLS) com o servidor de e-mail %1 (%2). "
                                  "Verifique a porta e a opção de conexão segura.")
                       .arg(where(a), det));
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_GOT_NOTHING:
        return err(MailErrorKind::ConnectFailed,
                   QStringLiteral("Resposta inesperada do servidor de e-mail %1. Verifique a porta e a opção "
                                  "de conexão segura.")
                       .arg(where(a)));
    default: break;
    }
    if (t.lastVerb == "RCPT" && (reply.startsWith('4') || reply.startsWith('5')))
        return err(MailErrorKind::RecipientRefused,
                   QStringLiteral("Destinatário recusado pelo servidor de e-mail: %1 (%2).")
                       .arg(QString::fromLatin1(t.lastRecipient), reply));
    if (t.lastVerb == "MAIL" && reply.startsWith(QLatin1String("530")))
        return err(MailErrorKind::SenderRefused,
                   QStringLiteral("O servidor de e-mail %1 exige autenticação (%2).").arg(where(a), reply));
    if (t.lastVerb == "MAIL" && (reply.startsWith('4') || reply.startsWith('5')))
        return err(MailErrorKind::SenderRefused,
                   QStringLiteral("Remetente recusado pelo servidor de e-mail (%1).").arg(reply));
    if ((t.lastVerb == "DATA" || t.lastVerb.isEmpty()) && (reply.startsWith('4') || reply.startsWith('5')))
        return err(MailErrorKind::MessageRefused,
                   QStringLiteral("Mensagem recusada pelo servidor de e-mail (%1).").arg(reply));
    return err(MailErrorKind::Other,
               QStringLiteral("Erro no envio do e-mail pelo servidor %1: %2%3")
                   .arg(where(a), det, reply.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(reply)));
}

QByteArray ehloName()
{
    QString n = QSysInfo::machineHostName();
    static const QRegularExpression ok(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9.\\-]*$"));
    return ok.match(n).hasMatch() ? n.toLatin1() : QByteArray("localhost");
}

using CurlPtr = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
using SlistPtr = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

// A handle set up for the account; raises MailError for settings that cannot work.
CurlPtr openHandle(const SmtpAccount& a, char* errbuf, Trace* trace)
{
    const QString host = a.host.trimmed();
    const bool v6 = host.contains(QLatin1Char(':'));
    if (!hostValido(host))
        throw MailError(MailErrorKind::InvalidSettings,
                        QStringLiteral("Endereço do servidor de e-mail inválido: \"%1\".").arg(a.host));
    if (a.port < 1 || a.port > 65535)
        throw MailError(MailErrorKind::InvalidSettings,
                        QStringLiteral("Porta do servidor de e-mail inválida: %1.").arg(a.port));
    if (!a.caFile.isEmpty() && !QFileInfo(a.caFile).isReadable())
        throw MailError(MailErrorKind::InvalidSettings,
                        QStringLiteral("Arquivo de certificados não encontrado: %1.").arg(a.caFile));

    globalInit();
    CurlPtr h(curl_easy_init(), &curl_easy_cleanup);
    if (!h)
        throw MailError(MailErrorKind::Other, QStringLiteral("Não foi possível iniciar o envio de e-mail."));
    CURL* c = h.get();
    const QByteArray scheme = a.security == SmtpSecurity::ImplicitTls ? "smtps" : "smtp";
    const QByteArray url = scheme + "://" + (v6 ? "[" + host.toLatin1() + "]" : host.toLatin1()) + ":" +
                           QByteArray::number(a.port) + "/" + ehloName();
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(qMax(1, a.connectTimeoutMs)));
    if (a.timeoutMs > 0) curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(a.timeoutMs));
    curl_easy_setopt(c, CURLOPT_USE_SSL,
                     long(a.security == SmtpSecurity::StartTls ? CURLUSESSL_ALL : CURLUSESSL_NONE));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    if (!a.caFile.isEmpty()) curl_easy_setopt(c, CURLOPT_CAINFO, QFile::encodeName(a.caFile).constData());
    if (a.authenticate) {
        curl_easy_setopt(c, CURLOPT_USERNAME, a.user.toUtf8().constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, a.password.toUtf8().constData());
    }
    curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, &debugCallback);
    curl_easy_setopt(c, CURLOPT_DEBUGDATA, trace);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &discardCallback);
    return h;
}

} // namespace

void SmtpClient::testConnection() const
{
    char errbuf[CURL_ERROR_SIZE] = {0};
    Trace trace;
    CurlPtr h = openHandle(m_account, errbuf, &trace);
    // Stops once connected: greeting, EHLO, STARTTLS and AUTH, no transaction.
    curl_easy_setopt(h.get(), CURLOPT_CONNECT_ONLY, 1L);
    const CURLcode rc = curl_easy_perform(h.get());
    if (rc != CURLE_OK) throw mapError(rc, errbuf, trace, m_account);
    if (m_account.authenticate && !trace.authOffered)
        throw MailError(MailErrorKind::AuthNotOffered,
                        QStringLiteral("O servidor de e-mail %1 não oferece autenticação nesta conexão. "
                                       "Verifique a opção de conexão segura.")
                            .arg(where(m_account)));
}

QByteArray SmtpClient::send(const MailMessage& message) const
{
    MailMessage m = message;
    if (m.from.trimmed().isEmpty()) m.from = m_account.sender;
    const EncodedMail mail = encodeMail(m);

    char errbuf[CURL_ERROR_SIZE] = {0};
    Trace trace;
    CurlPtr h = openHandle(m_account, errbuf, &trace);
    CURL* c = h.get();
    const QByteArray from = "<" + mail.sender + ">";
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.constData());
    SlistPtr rcpt(nullptr, &curl_slist_free_all);
    for (const QByteArray& r : mail.recipients) {
        const QByteArray item = "<" + r + ">";
        curl_slist* next = curl_slist_append(rcpt.get(), item.constData());
        if (!next)
            throw MailError(MailErrorKind::Other, QStringLiteral("Memória insuficiente para o e-mail."));
        rcpt.release();
        rcpt.reset(next);
    }
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt.get());
    Upload upload{&mail.data};
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, &readCallback);
    curl_easy_setopt(c, CURLOPT_READDATA, &upload);
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, curl_off_t(mail.data.size()));
    const CURLcode rc = curl_easy_perform(c);
    if (rc != CURLE_OK) throw mapError(rc, errbuf, trace, m_account);
    return mail.messageId;
}

} // namespace vz::mail
