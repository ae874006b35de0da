/*
 * Prints start-up phase marks with monotonic nanosecond timestamps to stderr, and only when
 * VZ_START_TIMING is set.
 */
#include "StartTiming.h"

#include <QtGlobal>

#include <cstdio>
#include <ctime>

namespace vz::text {

bool startTimingOn()
{
    // The environment is read once, on the first call; setting or clearing the variable later
    // changes nothing.
    static const bool on = qEnvironmentVariableIsSet("VZ_START_TIMING");
    return on;
}

void startMark(const char* phase)
{
    if (!startTimingOn()) return;
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    std::fprintf(stderr, "VZ_START %s %lld\n", phase,
                 static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec);
    std::fflush(stderr);
}

} // namespace vz::text
