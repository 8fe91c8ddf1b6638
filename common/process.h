#pragma once

// Starting outside programs and documents.

#include <QString>

class QProcess;

namespace zorb {

enum class ShowMode { Normal, Hidden, Minimized, Maximized };

// Opens or runs file with verb ("open" normally) and parameters. A program is started
// directly with its parameters (no shell); a document goes to the desktop's opener.
// With wait, waits for the process while the user interface keeps working and returns its
// exit code; without wait returns 0 at once. -1 when the start fails.
int ShellOpen(const QString& verb, const QString& file, const QString& parameters = {},
              bool wait = false, ShowMode show = ShowMode::Normal, const QString& workDir = {});

// Runs a command line through the system shell ("/bin/sh -c" here, "cmd.exe /C" on
// Windows) in workDir and returns everything it wrote to standard output and error,
// after it has ended. A command that cannot be started gives an empty text.
QString RunCommandCapture(const QString& command, const QString& workDir = {});

// Sets p up to run command through the system shell in workDir (empty: the current
// folder), with standard output and error merged; the caller starts it.
void SetShellCommand(QProcess& p, const QString& command, const QString& workDir = {});

} // namespace zorb
