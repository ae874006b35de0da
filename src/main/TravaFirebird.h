// The lock folder of the embedded Firebird engine, shared by the program and the demo set-up.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QtGlobal>

#include <unistd.h>

namespace vz::app {

// A user other than root needs a lock folder of his own (the same one scripts/demo-setup.sh uses);
// a FIREBIRD_LOCK already set is kept.
inline void PreparaTravaFirebird()
{
    if (::geteuid() == 0 || !qEnvironmentVariableIsEmpty("FIREBIRD_LOCK")) return;
    const QString lock = QStringLiteral("/tmp/firebird-%1").arg(::geteuid());
    QDir().mkpath(lock);
    qputenv("FIREBIRD_LOCK", lock.toLocal8Bit());
}

} // namespace vz::app
