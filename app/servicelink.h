#pragma once

// The service menu of the main window (Shift and a right click on the options button):
// the serial log switch, the crop drying recalculation of the listed tickets, and the
// SQL script imports into the weighing and the program database.

namespace zorb {

class DataModule;
class Tfmerlegmain;
class Tserial;
struct TicketEnv;

// link, dm and env outlive the window.
void AttachServiceMenu(Tfmerlegmain& window, DataModule& dm, Tserial& link, const TicketEnv& env);

} // namespace zorb
