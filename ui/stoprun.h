#pragma once

// The end of the run at a stop request from the system (SIGTERM, logout, shutdown): the
// program ends in order whatever window is open, a message box or a dialog included.

namespace zorb {

// Closes every open dialog and message box, innermost first (one that refuses to close,
// such as a box without an escape button, is ended as if left without an answer), then the
// other windows, and ends the event loop. From here on a dialog that opens while the
// program winds down is ended the same way at once. Call it on the user-interface thread.
void StopInOrder();

// Whether StopInOrder has run: start-up steps do not open the main window then.
bool StoppingInOrder();

} // namespace zorb
