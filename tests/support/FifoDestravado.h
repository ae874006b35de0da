#pragma once
// A guard for tests that open a FIFO: the code under test must never wait on it.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace vztest {

// Keeps a test that waits on a FIFO from hanging: after a while it opens the FIFO for writing and
// closes it, so a reader waiting there reaches its end, and the wait is reported.
class FifoDestravado {
public:
    explicit FifoDestravado(const QString& fifo) : m_caminho(QFile::encodeName(fifo))
    {
        m_thread = std::thread([this] {
            for (int i = 0; i < 1000 && !m_fim; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            while (!m_fim) {
                const int fd = ::open(m_caminho.constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    m_esperou = true;
                    ::close(fd);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
    }
    ~FifoDestravado()
    {
        m_fim = true;
        m_thread.join();
    }
    bool esperou() const { return m_esperou; }

private:
    QByteArray m_caminho;
    std::atomic<bool> m_fim{false};
    std::atomic<bool> m_esperou{false};
    std::thread m_thread;
};

} // namespace vztest
