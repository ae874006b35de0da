/*
 * Reads a whole file into memory with POSIX calls, refusing anything that is not a regular file or
 * is larger than a byte limit. Failures come back as Portuguese reason texts instead of
 * exceptions. The descriptor is opened without blocking, its type and size are checked with fstat,
 * and then it is read in a loop; falha stores the optional reason and returns false.
 */
#include "RegularFile.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vz::text {

namespace {

bool falha(QString* problem, const QString& texto)
{
    if (problem) *problem = texto;
    return false;
}

QString tamanhoTexto(qint64 bytes)
{
    // Whole units, rounded down: 1572864 bytes gives "1 MB" and 5000 gives "4 KB".
    if (bytes >= 1024 * 1024) return QStringLiteral("%1 MB").arg(bytes / (1024 * 1024));
    return QStringLiteral("%1 KB").arg(bytes / 1024);
}

} // namespace

bool readRegularFile(const QString& path, qint64 maxBytes, QByteArray& bytes, QString* problem)
{
    // Cleared first, so bytes is empty on every failure path.
    bytes.clear();
    // O_NONBLOCK: opening a FIFO without a writer would wait for one.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return falha(problem, QStringLiteral("o arquivo não existe"));
        if (errno == EACCES || errno == EPERM)
            return falha(problem, QStringLiteral("sem permissão para ler o arquivo"));
        if (errno == ENAMETOOLONG) return falha(problem, QStringLiteral("o nome do arquivo é longo demais"));
        return falha(problem, QStringLiteral("o arquivo não pôde ser aberto"));
    }
    // Closes the descriptor on every return below.
    struct Fecha {
        int fd;
        ~Fecha() { ::close(fd); }
    } fecha{fd};
    struct stat st {};
    // fstat works on the opened descriptor, so the type and size checks apply to the same file
    // that is then read.
    if (::fstat(fd, &st) != 0) return falha(problem, QStringLiteral("o arquivo não pôde ser lido"));
    if (S_ISDIR(st.st_mode))
        return falha(problem, QStringLiteral("o nome é de uma pasta, não de um arquivo"));
    if (!S_ISREG(st.st_mode))
        return falha(problem, QStringLiteral("não é um arquivo comum (é um canal, dispositivo ou soquete)"));
    if (st.st_size > maxBytes)
        return falha(problem, QStringLiteral("o arquivo tem mais de %1").arg(tamanhoTexto(maxBytes)));
    // The size may still grow while it is read: never more than the limit.
    QByteArray lido;
    // The buffer holds one byte more than the reported size, so end of file arrives without
    // regrowing: for a 10-byte file the buffer is 11 bytes, read returns 10 and then 0.
    lido.resize(qsizetype(st.st_size) + 1);
    qsizetype total = 0;
    for (;;) {
        if (total == lido.size()) {
            // Growth is capped at maxBytes + 1, so one byte past the limit is enough to detect an
            // oversized file. With maxBytes 100, a file that grew past 100 bytes fills 101 bytes
            // and fails here.
            if (total > maxBytes)
                return falha(problem, QStringLiteral("o arquivo tem mais de %1").arg(tamanhoTexto(maxBytes)));
            lido.resize(std::min<qint64>(maxBytes + 1, qint64(total) * 2 + 4096));
        }
        const ssize_t n = ::read(fd, lido.data() + total, size_t(lido.size() - total));
        if (n < 0) {
            // A read cut short by a signal is retried.
            if (errno == EINTR) continue;
            return falha(problem, QStringLiteral("erro de leitura do arquivo"));
        }
        if (n == 0) break;
        total += n;
    }
    if (total > maxBytes)
        return falha(problem, QStringLiteral("o arquivo tem mais de %1").arg(tamanhoTexto(maxBytes)));
    // Cuts the spare slack, so bytes holds exactly what was read.
    lido.truncate(total);
    bytes = std::move(lido);
    return true;
}

} // namespace vz::text
