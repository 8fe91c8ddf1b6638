#pragma once

#include <functional>

namespace zorb {

// Calls onStop on the user-interface thread when the process is asked to stop (SIGTERM,
// SIGINT, SIGHUP on Unix), so that the program can close its windows and connections in
// order. Install it after the database engine has started: the embedded engine installs
// handlers of its own for these signals, and the last one installed wins. Does nothing on
// systems without these signals.
void InstallStopSignalHandler(std::function<void()> onStop);

} // namespace zorb
