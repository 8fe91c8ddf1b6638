#pragma once

// Signals from the system, handled on the user-interface thread: the request to stop
// (SIGTERM, SIGINT, SIGHUP) and the request to describe the windows (SIGUSR1), which a
// person or a test sends to a running program to learn what its operator sees.

#include <functional>

namespace zorb {

// Calls onStop on the user-interface thread when the process is asked to stop (SIGTERM,
// SIGINT, SIGHUP on Unix), so that the program can close its windows and connections in
// order. Install it after the database engine has started: the embedded engine installs
// handlers of its own for these signals, and the last one installed wins. Does nothing on
// systems without these signals.
void InstallStopSignalHandler(std::function<void()> onStop);

// Calls onDescribe on the user-interface thread at every SIGUSR1 (Unix). Does nothing on
// systems without that signal.
void InstallDescribeSignalHandler(std::function<void()> onDescribe);

} // namespace zorb
