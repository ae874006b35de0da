#include "Watchdog.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace vz::sql {

using Clock = std::chrono::steady_clock;

struct Watchdog::Impl {
    std::mutex mutex;
    std::condition_variable cv;
    std::map<std::uint64_t, std::pair<Clock::time_point, Connection*>> armed;
    std::uint64_t next = 1;
    std::uint64_t firing = 0; // token whose cancel is running
    bool stop = false;
    int fired = 0;
    // While the thread sleeps: the moment it wakes up by itself (max: not before a notify).
    Clock::time_point waking = Clock::time_point::max();
    std::thread thread;

    void run()
    {
        std::unique_lock lock(mutex);
        while (!stop) {
            if (armed.empty()) {
                waking = Clock::time_point::max();
                cv.wait(lock);
                continue;
            }
            auto due = armed.begin();
            for (auto it = armed.begin(); it != armed.end(); ++it)
                if (it->second.first < due->second.first) due = it;
            const auto when = due->second.first;
            if (Clock::now() < when) {
                waking = when;
                cv.wait_until(lock, when);
                continue;
            }
            const std::uint64_t token = due->first;
            Connection* c = due->second.second;
            armed.erase(due);
            firing = token;
            c->markTimeout();
            lock.unlock();
            try {
                c->cancel();
            } catch (...) {
            }
            lock.lock();
            ++fired;
            firing = 0;
            cv.notify_all();
        }
    }
};

Watchdog::Watchdog() : d(new Impl)
{
    d->thread = std::thread([this] { d->run(); });
}

Watchdog::~Watchdog()
{
    {
        std::lock_guard lock(d->mutex);
        d->stop = true;
    }
    d->cv.notify_all();
    if (d->thread.joinable()) d->thread.join();
    delete d;
}

Watchdog& Watchdog::instance()
{
    static Watchdog w;
    return w;
}

std::uint64_t Watchdog::arm(Connection* connection, int timeoutMs)
{
    std::lock_guard lock(d->mutex);
    const std::uint64_t token = d->next++;
    connection->clearTimeout();
    const auto when = Clock::now() + std::chrono::milliseconds(timeoutMs);
    d->armed.emplace(token, std::make_pair(when, connection));
    // Waking the thread costs two context switches per statement: only a deadline earlier than
    // the one it sleeps until needs it.
    if (when < d->waking) d->cv.notify_all();
    return token;
}

void Watchdog::disarm(std::uint64_t token)
{
    std::unique_lock lock(d->mutex);
    Connection* c = nullptr;
    auto it = d->armed.find(token);
    if (it != d->armed.end()) {
        c = it->second.second;
        d->armed.erase(it);
    }
    // The thread finds the entry gone when it wakes; only a cancel in progress is waited for.
    d->cv.wait(lock, [&] { return d->firing != token; });
    if (c) c->clearTimeout();
}

int Watchdog::firedCount() const
{
    std::lock_guard lock(d->mutex);
    return d->fired;
}

} // namespace vz::sql
