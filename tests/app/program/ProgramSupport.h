#pragma once
// The demo folder made by scripts/demo-setup.sh and the program run as a process on it.
#include <QProcess>
#include <QString>

namespace programtest {

// Runs scripts/demo-setup.sh --force into `dir`; empty on success, else the script's output.
QString demoSetup(const QString& dir);

// "Oldest active" and "Next transaction" of a Firebird file's header (fbstat -h); -1 when unread.
struct Cabecalho {
    qint64 oldestActive = -1;
    qint64 next = -1;
    QString saida;
};
Cabecalho cabecalho(const QString& file);

// Path of the built program (empty when the build did not give it to the tests).
QString programa();
// Starts the program offscreen on the program folder `dir`.
void iniciaPrograma(QProcess& p, const QString& dir);
// Waits until the running program holds `file` open and has gone idle in its event loop.
bool esperaPronto(const QProcess& p, const QString& file, int timeoutMs);

} // namespace programtest
