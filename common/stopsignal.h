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

// True once the process was asked to stop. Set by the signal handler itself, so it holds
// before the user-interface thread has run onStop (a start-up step can look at it).
bool StopRequested();

// From the next stop request on, the process ends by force (exit code 143, a line on
// standard error) when it has not ended in order graceMs after the request: an ordered end
// that hangs (a dialog that will not close, an engine that does not answer) must not keep
// a system shutdown waiting. 0 switches it off. Call it after InstallStopSignalHandler.
void EndByForceAfterStop(int graceMs);

// Calls onDescribe on the user-interface thread at every SIGUSR1 (Unix). Does nothing on
// systems without that signal.
void InstallDescribeSignalHandler(std::function<void()> onDescribe);

} // namespace zorb
