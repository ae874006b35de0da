#pragma once
// Start-up phase marks for the start benchmark. With VZ_START_TIMING set, each mark prints
// "VZ_START <phase> <monotonic ns>" to stderr; without it a mark is one test of a cached flag.

namespace vz::text {

bool startTimingOn();
void startMark(const char* phase);

} // namespace vz::text
