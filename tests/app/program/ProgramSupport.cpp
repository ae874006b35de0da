/*
 * Helpers let a test build the demo folder with a shell script, read a Firebird file's header with
 * fbstat, start the built program offscreen as a child process, and wait until that program is
 * ready. Readiness is judged from /proc: first the program must hold the given file open, then its
 * user and system CPU ticks must stay unchanged for a while. Call iniciaPrograma before
 * esperaPronto, because esperaPronto needs the running process's pid. demoSetup and cabecalho each
 * run their own short-lived process and wait for it.
 */
#include "ProgramSupport.h"

#include "support/TestEnv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QThread>

// The built program, given by the build (tests/app/CMakeLists.txt).
#ifndef VZ_PROGRAM_EXE
#define VZ_PROGRAM_EXE ""
#endif
#ifndef VZ_LIBERADEMO_EXE
#define VZ_LIBERADEMO_EXE ""
#endif

namespace programtest {

namespace {

// User and system CPU ticks of a process; -1 when it is gone.
qint64 cpuTicks(qint64 pid)
{
    // /proc/<pid>/stat is gone once the process has ended, so a failed open gives -1.
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray stat = f.readAll();
    // Fields after the command name, which may hold blanks: state is field 3, utime 14, stime 15.
    const QList<QByteArray> campos = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    // The list starts at field 3, so field n sits at index n − 3: utime (14) is at 11 and stime
    // (15) is at 12. Fewer than 13 entries means stime is missing.
    if (campos.size() < 13) return -1;
    return campos.at(11).toLongLong() + campos.at(12).toLongLong();
}

bool temAberto(qint64 pid, const QString& file)
{
    // Each /proc/<pid>/fd entry is a link to what its descriptor refers to. Comparing against the
    // canonical path lets a relative or symlinked `file` still match.
    const QString alvo = QFileInfo(file).canonicalFilePath();
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QFileInfo& fd : fds.entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot))
        if (fd.symLinkTarget() == alvo) return true;
    return false;
}

} // namespace

QString demoSetup(const QString& dir)
{
    QProcess p;
    // With merged channels, readAll below also returns what the script wrote to stderr.
    p.setProcessChannelMode(QProcess::MergedChannels);
    // The release of the demo configuration runs this build's wizard.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The variable is added only when the build gave the demo executable; otherwise the script
    // sees the environment unchanged.
    if (!QStringLiteral(VZ_LIBERADEMO_EXE).isEmpty())
        env.insert(QStringLiteral("VZ_DEMO_LIBERA"), QStringLiteral(VZ_LIBERADEMO_EXE));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("bash"),
            {vztest::sourceDir() + QStringLiteral("/scripts/demo-setup.sh"), QStringLiteral("--force"), dir});
    if (!p.waitForFinished(180000)) return QStringLiteral("demo-setup.sh did not finish");
    const QString saida = QString::fromLocal8Bit(p.readAll());
    // A crash, or a non-zero exit, returns the script's output, or "failed" when it printed
    // nothing. A run longer than 180 s has already returned above.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return saida.isEmpty() ? "failed" : saida;
    return QString();
}

Cabecalho cabecalho(const QString& file)
{
    Cabecalho c;
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("fbstat"), {QStringLiteral("-h"), file});
    // On a timeout, both numbers stay -1 and saida stays empty.
    if (!p.waitForFinished(60000)) return c;
    c.saida = QString::fromLocal8Bit(p.readAll());
    const auto numero = [&](const char* rotulo) -> qint64 {
        // The label must be followed by whitespace and digits. For example, a line "Oldest active
        // 42" gives 42, and a label absent from the output gives -1.
        const QRegularExpression re(QString::fromLatin1(rotulo) + QStringLiteral("\\s+(\\d+)"));
        const QRegularExpressionMatch m = re.match(c.saida);
        return m.hasMatch() ? m.captured(1).toLongLong() : -1;
    };
    c.oldestActive = numero("Oldest active");
    c.next = numero("Next transaction");
    return c;
}

QString programa()
{
    return QStringLiteral(VZ_PROGRAM_EXE);
}

void iniciaPrograma(QProcess& p, const QString& dir)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VZ_PROGRAM_DIR"), dir);
    // The offscreen platform lets the program create its windows with no display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    // Returns right after starting, without waiting; esperaPronto does the waiting.
    p.start(programa(), {});
}

bool esperaPronto(const QProcess& p, const QString& file, int timeoutMs)
{
    QElapsedTimer relogio;
    relogio.start();
    const qint64 pid = p.processId();
    // processId is 0 when the process is not running, so an unstarted p fails at once.
    if (pid <= 0) return false;
    while (!temAberto(pid, file)) {
        // Polls every 50 ms. The timer started at entry bounds both phases, and a process that
        // exits during start-up ends the wait at once.
        if (relogio.elapsed() > timeoutMs || cpuTicks(pid) < 0) return false;
        QThread::msleep(50);
    }
    // Idle: no CPU time spent for a while (the start-up work is done, the event loop waits).
    qint64 antes = cpuTicks(pid);
    QElapsedTimer parado;
    parado.start();
    // Any change in ticks restarts the 1.2 s quiet window. Example with timeoutMs 10000: if the
    // file is open at 3 s and the ticks last change at 3.4 s, this returns near 4.6 s. If the
    // ticks keep changing past 10 s, it returns false.
    while (parado.elapsed() < 1200) {
        if (relogio.elapsed() > timeoutMs) return false;
        QThread::msleep(100);
        const qint64 agora = cpuTicks(pid);
        if (agora < 0) return false;
        if (agora != antes) {
            antes = agora;
            parado.restart();
        }
    }
    return true;
}

} // namespace programtest
