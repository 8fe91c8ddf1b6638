#pragma once

// The barrier on the main window: the position labels and the may-leave button below the
// weight on the ticket-list side, shown when the link's configuration has a barrier; they
// follow the sensor while the window is active and hide their labels while another window
// of the program is.

namespace zorb {

class TBarrier;
class Tfmerlegmain;
class Tserial;

// Registers the barrier's steps on window (before its Create()). link outlives the window.
// Returns the barrier logic (owned by the window) for other windows that own the link.
TBarrier* AttachBarrier(Tfmerlegmain& window, Tserial& link);

} // namespace zorb
