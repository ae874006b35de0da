/*
 * Makes test mounts with the system mount tool. A TestMount owns a fresh temporary folder; mount()
 * records either success or the reason for skipping, and the destructor unmounts. SmallDisk mounts
 * a small tmpfs there, while ReadOnlyFolder first fills the folder, then bind-mounts it over
 * itself and remounts it read-only.
 */
#include "SmallDisks.h"

#include <QFile>
#include <QProcess>

namespace exporttest {

namespace {

bool run(const QString& program, const QStringList& args, QString& error)
{
    QProcess p;
    p.start(program, args);
    // Failure covers a timeout, a crash or a non-zero exit; the message joins the command line,
    // its standard error and QProcess's error string.
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        error = program + QLatin1Char(' ') + args.join(QLatin1Char(' ')) + QStringLiteral(": ") +
                QString::fromLocal8Bit(p.readAllStandardError()).trimmed() + p.errorString();
        return false;
    }
    return true;
}

} // namespace

TestMount::~TestMount()
{
    if (!m_mounted) return;
    QString error;
    // Unmounting happens here, before m_dir's destructor removes the folder; if a plain umount
    // fails, a lazy one detaches the mount anyway.
    if (!run(QStringLiteral("umount"), {m_dir.path()}, error))
        run(QStringLiteral("umount"), {QStringLiteral("-l"), m_dir.path()}, error);
}

bool TestMount::mount(const QStringList& args)
{
    if (!m_dir.isValid()) {
        m_skip = QStringLiteral("no temporary folder");
        return false;
    }
    if (!run(QStringLiteral("mount"), args, m_skip)) {
        m_skip = QStringLiteral("mounting is refused here (") + m_skip + QLatin1Char(')');
        return false;
    }
    m_mounted = true;
    return true;
}

SmallDisk::SmallDisk(int kilobytes)
{
    mount({QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
           QStringLiteral("size=%1k").arg(kilobytes), QStringLiteral("tmpfs"), m_dir.path()});
}

ReadOnlyFolder::ReadOnlyFolder(const QList<std::pair<QString, QByteArray>>& files)
{
    for (const auto& [name, content] : files) {
        QFile f(m_dir.filePath(name));
        if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size()) {
            m_skip = QStringLiteral("cannot prepare ") + name;
            return;
        }
    }
    // A bind mount is made read-only in two steps: it is bound first, then remounted with ro.
    if (!mount({QStringLiteral("--bind"), m_dir.path(), m_dir.path()})) return;
    QString error;
    // When the remount fails the bind stays mounted and m_mounted stays true, so the destructor
    // still takes it away.
    if (!run(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("remount,bind,ro"), m_dir.path()},
             error))
        m_skip = QStringLiteral("read-only remount refused (") + error + QLatin1Char(')');
}

} // namespace exporttest
