#pragma once

// The messages built into the program in Hungarian, English and Romanian, needed before
// any file or database can be read ("db": a database or required file cannot be opened,
// %s = its path; "e": caption of error boxes; "egy": a copy already runs; "lang": the
// configured language has no translation tables, %s = the code, then the codes there are;
// "opt": an unknown command-line option, %s = the argument), and the message boxes of the
// start-up.

#include <QString>
#include <QStringList>

#include <functional>

namespace zorb {

// The text of key in the table of the language code ("hu", "en", "ro", any letter case);
// any other code gets the Hungarian text, so a message is never empty. Empty for an
// unknown key.
QString BuiltInMessage(const QString& key, const QString& code);
// Whether code has built-in messages of its own.
bool HasBuiltInMessages(const QString& code);

enum class StartupIcon { Error, Information };

using StartupMessageHandler = std::function<void(const QString& caption, const QString& text, StartupIcon icon)>;

// Where start-up messages go: standard error until a program with windows installs its
// message boxes (ui/startupmessage.h). An empty handler restores standard error.
void SetStartupMessageHandler(StartupMessageHandler handler);

// A start-up message: "|" in text stands for a line break.
void ShowStartupMessage(const QString& caption, const QString& text, StartupIcon icon);

// The command-line options of the weighbridge program (names without "-" or "/"): P, TMP,
// LOG, SETUP, NOLOGIN, VERIFY, PRINT, TICKET, PDF. Any other argument ends the program.
const QStringList& ZorbOptionNames();

// Before the application object exists: a run with option SETUP, PRINT or VERIFY needs no
// window, and neither does one that only prints its usage or names an unknown option; so
// without a display (no DISPLAY / WAYLAND_DISPLAY, no QT_QPA_PLATFORM) it is given the
// offscreen platform instead of failing to start. Does nothing elsewhere.
void UseOffscreenForHeadlessSetup(int argc, char** argv);

// Error box with caption BuiltInMessage("e") and text BuiltInMessage("db") with %s = path.
void ShowOpenError(const QString& path, const QString& code);

} // namespace zorb
