/*
 * Chooses the program folder from the VZ_PROGRAM_DIR override, then Qt's application path, then
 * the executable link, then the working directory.
 */
#include "ProgramDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace vz::text {

QString programDir()
{
    const QString fromEnv = qEnvironmentVariable("VZ_PROGRAM_DIR").trimmed();
    if (!fromEnv.isEmpty()) return QDir::cleanPath(QDir(fromEnv).absolutePath());
    if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
    // No application object yet: the running executable's folder.
    const QFileInfo exe(QStringLiteral("/proc/self/exe"));
    // /proc/self/exe is the Linux link to the running executable; without it, the working
    // directory is used.
    const QString target = exe.symLinkTarget();
    if (!target.isEmpty()) return QFileInfo(target).absolutePath();
    return QDir::currentPath();
}

} // namespace vz::text
