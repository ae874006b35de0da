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
    std::uint64_t firing = 0;   // token whose cancel is running
    bool stop = false;
    int fired = 0;
    std::thread thread;

    void run()
    {
        std::unique_lock lock(mutex);
        while (!stop) {
            if (armed.empty()) { cv.wait(lock); continue; }
            auto due = armed.begin();
            for (auto it = armed.begin(); it != armed.end(); ++it)
                if (it->second.first < due->second.first) due = it;
            const auto when = due->second.first;
            if (Clock::now() < when) { cv.wait_until(lock, when); continue; }
            const std::uint64_t token = due->first;
            Connection* c = due->second.second;
            armed.erase(due);
            firing = token;
            c->markTimeout();
            lock.unlock();
            try { c->cancel(); } catch (...) {}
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
    d->armed.emplace(token, std::make_pair(Clock::now() + std::chrono::milliseconds(timeoutMs), connection));
    d->cv.notify_all();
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
    d->cv.wait(lock, [&] { return d->firing != token; });
    d->cv.notify_all();
    if (c) c->clearTimeout();
}

int Watchdog::firedCount() const
{
    std::lock_guard lock(d->mutex);
    return d->fired;
}

} // namespace vz::sql
