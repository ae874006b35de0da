// A file replaced only by a complete new one, and the reasons a write fails in Portuguese.
#include "ArquivoSeguro.h"

#include "Exceptions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace vz::text {

namespace {

// Threshold for writeData. Smaller writes are gathered until 64 KiB accumulate, and a write at
// least this large arriving with an empty buffer skips the buffer.
constexpr qsizetype kBloco = 64 * 1024;

QString pastaDe(const QString& arquivo)
{
    return QDir::toNativeSeparators(QFileInfo(arquivo).absolutePath());
}

// The cause of a failure a library did not name: the folder is gone, refuses writes or is full.
int causaNaPasta(const QString& arquivo)
{
    const QByteArray pasta = QFile::encodeName(QFileInfo(arquivo).absolutePath());
    struct stat st {};
    if (::stat(pasta.constData(), &st) != 0) return errno;
    if (!S_ISDIR(st.st_mode)) return ENOTDIR;
    if (::access(pasta.constData(), W_OK) != 0) return errno;
    struct statvfs fs {};
    // Under 64 KiB free for unprivileged users (f_bavail blocks of f_frsize bytes) counts as a
    // full disk; a failing statvfs falls through to EIO.
    if (::statvfs(pasta.constData(), &fs) == 0 && fs.f_bavail * fs.f_frsize < 64 * 1024) return ENOSPC;
    return EIO;
}

// The codes motivoErroGravacao explains on their own; falha keeps these and asks causaNaPasta
// about any other code.
bool informativo(int erro)
{
    switch (erro) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
    case EROFS:
    case EACCES:
    case EPERM:
    case ENAMETOOLONG:
    case ENOENT:
    case ENOTDIR:
    case EISDIR: return true;
    default: return false;
    }
}

} // namespace

QString motivoErroGravacao(int erro, const QString& arquivo)
{
    switch (erro) {
    case ENOSPC:
    case EDQUOT: return QString::fromUtf8("não há espaço livre suficiente no disco");
    case EFBIG: return QString::fromUtf8("o arquivo passa do tamanho que o disco aceita");
    case EROFS:
        return QString::fromUtf8("a pasta \"%1\" está num disco somente leitura").arg(pastaDe(arquivo));
    case EACCES:
    case EPERM: return QString::fromUtf8("sem permissão para gravar na pasta \"%1\"").arg(pastaDe(arquivo));
    case ENAMETOOLONG:
        return QString::fromUtf8("o nome é longo demais (%1 caracteres; o sistema aceita até 255 no nome e "
                                 "%2 no caminho)")
            .arg(QFileInfo(arquivo).fileName().size())
            .arg(PATH_MAX - 1);
    case ENOENT:
    case ENOTDIR: return QString::fromUtf8("a pasta \"%1\" não existe").arg(pastaDe(arquivo));
    case EISDIR: return QString::fromUtf8("o nome é de uma pasta, não de um arquivo");
    case EIO: return QString::fromUtf8("erro de leitura ou gravação no disco");
    case EMFILE:
    case ENFILE: return QString::fromUtf8("há arquivos abertos demais no sistema");
    default: return QString::fromUtf8("erro %1 do sistema").arg(erro);
    }
}

QString mensagemErroGravacao(const QString& arquivo, int erro)
{
    return QString::fromUtf8("Não foi possível gravar o arquivo \"%1\": %2.")
        .arg(QDir::toNativeSeparators(arquivo), motivoErroGravacao(erro, arquivo));
}

// Made absolute once, so the folder used in abre and the rename in conclui both refer to the same
// path.
ArquivoSeguro::ArquivoSeguro(const QString& destino) : m_destino(QFileInfo(destino).absoluteFilePath()) {}

ArquivoSeguro::~ArquivoSeguro()
{
    descarta();
}

QString ArquivoSeguro::temporario() const
{
    return QFile::decodeName(m_temporario);
}

void ArquivoSeguro::abre()
{
    const QFileInfo alvo(m_destino);
    const QByteArray nome = QFile::encodeName(alvo.fileName());
    const QByteArray caminho = QFile::encodeName(m_destino);
    // Checked before anything is created: NAME_MAX bounds the last component, and PATH_MAX, which
    // counts the terminating null, bounds the whole encoded path.
    if (nome.size() > NAME_MAX || caminho.size() >= PATH_MAX) lanca(ENAMETOOLONG);
    const QByteArray pasta = QFile::encodeName(alvo.absolutePath());
    struct stat st {};
    if (::stat(pasta.constData(), &st) != 0) lanca(errno);
    if (!S_ISDIR(st.st_mode)) lanca(ENOTDIR);
    if (alvo.isDir()) lanca(EISDIR);
    // A file the user may not write is not replaced behind its back (the rename would allow it).
    if (::access(caminho.constData(), F_OK) == 0 && ::access(caminho.constData(), W_OK) != 0 &&
        errno == EACCES)
        lanca(EACCES, QString::fromUtf8("o arquivo existente é somente leitura"));
    // A short name of its own: a long target name must not make the temporary one too long.
    for (int tentativa = 0; m_fd < 0; ++tentativa) {
        // A random 32-bit number in base 36 is at most 7 characters, so the temporary name's
        // length does not depend on the target's.
        m_temporario =
            pasta + "/.vz" + QByteArray::number(QRandomGenerator::global()->generate(), 36) + ".tmp";
        m_fd = ::open(m_temporario.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // O_EXCL makes a taken name fail with EEXIST, which retries with a new random name. Any
        // other error, or the 22nd collision, clears the name so lanca's descarta unlinks nothing
        // this object did not create.
        if (m_fd < 0 && (errno != EEXIST || tentativa > 20)) {
            m_temporario.clear();
            lanca(errno);
        }
    }
    // An existing file keeps its permissions.
    if (::stat(caminho.constData(), &st) == 0) ::fchmod(m_fd, st.st_mode & 07777);
    QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

QString ArquivoSeguro::reservaTemporario()
{
    abre();
    // The descriptor is closed so the library can write by path; m_porNome makes conclui reopen
    // the file to sync it.
    m_porNome = true;
    ::close(m_fd);
    m_fd = -1;
    return temporario();
}

qint64 ArquivoSeguro::writeData(const char* data, qint64 len)
{
    // Once a write has failed, m_erro stays set and every later write fails at once.
    if (m_erro || m_fd < 0) return -1;
    // A large block goes straight to the file; small ones are gathered first.
    if (m_buffer.isEmpty() && len >= kBloco) return escreve(data, len) ? len : -1;
    m_buffer.append(data, len);
    // When 64 KiB are gathered the buffer is written and emptied whether or not the write
    // succeeds; a failure is kept in m_erro for conclui.
    if (m_buffer.size() >= kBloco && !descarrega()) return -1;
    return len;
}

bool ArquivoSeguro::descarrega()
{
    const bool ok = escreve(m_buffer.constData(), m_buffer.size());
    m_buffer.clear();
    return ok;
}

bool ArquivoSeguro::escreve(const char* p, qint64 falta)
{
    while (falta > 0) {
        const ssize_t n = ::write(m_fd, p, std::size_t(falta));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that returns 0 bytes without an error is reported as a full disk.
            m_erro = n < 0 ? errno : ENOSPC;
            setErrorString(mensagemErroGravacao(m_destino, m_erro));
            return false;
        }
        p += n;
        falta -= n;
    }
    return true;
}

void ArquivoSeguro::conclui()
{
    // No temporary name means abre never ran or a failure already discarded it; the kept error is
    // raised, or EIO when there is none.
    if (m_temporario.isEmpty()) lanca(m_erro ? m_erro : EIO);
    if (m_porNome) {
        // The library wrote the file and closed it, so it is reopened read-only just for the sync;
        // a failure to open is explained through falha.
        m_fd = ::open(m_temporario.constData(), O_RDONLY | O_CLOEXEC);
        if (m_fd < 0) falha(errno);
    } else if (!m_erro) {
        descarrega();
    }
    if (m_erro) lanca(m_erro);
    // Data the disk has not taken yet can still fail here (a full disk, a network folder).
    if (::fdatasync(m_fd) != 0 && errno != EINVAL) lanca(errno);
    // m_fd is cleared before close so lanca's descarta cannot close the same descriptor again if
    // close fails.
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0) lanca(errno);
    // Within one folder, rename replaces the target in a single step; until this point an older
    // file of that name is untouched.
    if (::rename(m_temporario.constData(), QFile::encodeName(m_destino).constData()) != 0) lanca(errno);
    m_temporario.clear();
    QIODevice::close();
}

void ArquivoSeguro::falha(int erro)
{
    lanca(informativo(erro) ? erro : causaNaPasta(m_destino));
}

void ArquivoSeguro::lanca(int erro, const QString& motivo)
{
    // Cleanup runs first, so every exception leaves neither a temporary file nor an open
    // descriptor behind.
    descarta();
    const QString porque = motivo.isEmpty() ? motivoErroGravacao(erro, m_destino) : motivo;
    throw EInOutError(QString::fromUtf8("Não foi possível gravar o arquivo \"%1\": %2.")
                          .arg(QDir::toNativeSeparators(m_destino), porque),
                      porque);
}

void ArquivoSeguro::descarta()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temporario.isEmpty()) {
        ::unlink(m_temporario.constData());
        m_temporario.clear();
    }
    m_buffer.clear();
    if (isOpen()) QIODevice::close();
}

} // namespace vz::text
