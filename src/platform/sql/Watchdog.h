#pragma once
// Cancels statements that run past their deadline: one background thread for the process.
#include "Driver.h"

#include <cstdint>

namespace vz::sql {

class Watchdog {
public:
    static Watchdog& instance();

    // Arms a deadline for `connection`; when it passes, the connection is marked timed out and
    // its running statement cancelled. Returns a token for disarm().
    std::uint64_t arm(Connection* connection, int timeoutMs);
    // Disarms; waits for a cancel in progress on that token to finish; clears the time-out mark.
    void disarm(std::uint64_t token);

    // Test hook: how many statements were cancelled so far.
    int firedCount() const;

private:
    Watchdog();
    ~Watchdog();
    struct Impl;
    Impl* d;
};

// Arms on construction, disarms on destruction.
class WatchdogGuard {
public:
    WatchdogGuard(Connection* c, int timeoutMs)
        : m_token(timeoutMs > 0 ? Watchdog::instance().arm(c, timeoutMs) : 0)
    {}
    ~WatchdogGuard()
    {
        if (m_token) Watchdog::instance().disarm(m_token);
    }
    WatchdogGuard(const WatchdogGuard&) = delete;
    WatchdogGuard& operator=(const WatchdogGuard&) = delete;

private:
    std::uint64_t m_token;
};

} // namespace vz::sql
