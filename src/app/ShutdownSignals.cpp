/*
 * Runs signal handling through a pipe. The handler only writes the signal number as one byte into
 * a non-blocking pipe; a QSocketNotifier owned by the application object watches the read end on
 * the main thread and passes each byte to the stored callback. The pipe and the notifier are made
 * once; later calls only replace the callback and install the handlers again.
 */
#include "ShutdownSignals.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace vz::app {

namespace {

int g_pipe[2] = {-1, -1};
QPointer<QSocketNotifier> g_notifier;
std::function<void(int)> g_onSignal;

extern "C" void writeSignal(int sig)
{
    // write can change errno; restoring it keeps the code the signal interrupted from seeing a
    // changed value.
    const int saved = errno;
    const unsigned char b = static_cast<unsigned char>(sig);
    // A full pipe already holds a pending signal: dropping this one loses nothing.
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &b, 1);
    errno = saved;
}

void readSignals()
{
    unsigned char buf[16];
    ssize_t n;
    // The read end is non-blocking, so the loop drains every waiting byte and ends when read
    // returns -1 because nothing is left.
    while ((n = ::read(g_pipe[0], buf, sizeof buf)) > 0) {
        for (ssize_t i = 0; i < n; ++i)
            if (g_onSignal) g_onSignal(buf[i]);
    }
}

bool openPipe()
{
    if (g_pipe[0] >= 0) return true;
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_pipe[0] = g_pipe[1] = -1;
        return false;
    }
    return true;
}

} // namespace

void InstallShutdownSignals(std::function<void(int)> onSignal)
{
    g_onSignal = std::move(onSignal);
    if (!openPipe()) return;
    if (!g_notifier && QCoreApplication::instance()) {
        g_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
        QObject::connect(g_notifier, &QSocketNotifier::activated, g_notifier, [] { readSignals(); });
    }
    struct sigaction sa = {};
    sa.sa_handler = writeSignal;
    sigemptyset(&sa.sa_mask);
    // SA_RESTART lets system calls interrupted by the signal resume instead of failing with EINTR.
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
}

} // namespace vz::app
