#pragma once

// Start-up messages as message boxes: once installed, every message of the start-up
// (core/builtinmsg.h) is shown in a box when a display exists and still goes to standard
// error when the program runs headless (nobody could answer a box there).

namespace zorb {

// True when no real display is there (the offscreen or minimal platform, or no GUI
// application at all): message boxes cannot be answered then.
bool IsHeadless();

// Routes ShowStartupMessage to message boxes (standard error while headless).
void InstallStartupMessageBoxes();

} // namespace zorb
