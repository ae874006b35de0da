#pragma once
// SIGTERM and SIGINT end the program through its event loop. The Firebird client installs its own
// handlers for both at the first attach (they shut the attachments down and leave the process
// running on dead connections), so the program installs its handlers again once it has attached.
// The handler only writes the signal number into a pipe; a socket notifier on the main thread
// reads it and runs the callback there.
#include <functional>

namespace vz::app {

// Installs (or installs again, replacing whatever handler came in between) the handlers of
// SIGTERM and SIGINT. `onSignal` runs on the main thread with the signal number; the last one
// given wins. Needs the application object.
void InstallShutdownSignals(std::function<void(int)> onSignal);

} // namespace vz::app
