#pragma once

// The ticket editor's services in the running program: the measurement of the scale link
// (with the camera's snapshot state), the custom message box, the master data editors of
// the record-edit dispatcher on the master datasets, the list of free EKAER numbers in the
// table browser, the main window's status bar, the live
// weight of the link on the editor's display, the cached parameters of the data module, and
// the station's weighing journal.

#include "ticketpages/ticketeditor.h"

namespace zorb {

class DataModule;
class MasterData;
class Measurement;
class Tfmerlegmain;
class Tserial;
class TWeighingJournal;

// The services; every argument outlives the editors opened with them.
TicketEditorServices MakeTicketEditorServices(Tfmerlegmain& window, MasterData& masterData,
                                              Measurement& measurement, Tserial& link, DataModule& dm,
                                              TWeighingJournal* journal = nullptr);

// Opens the editor with those services (the ticket page calls this).
TicketEditResult OpenTicketEditorIn(Tfmerlegmain& window, MasterData& masterData, Measurement& measurement,
                                    Tserial& link, DataModule& dm, const TicketEnv& env, int merlegid, int mode,
                                    TWeighingJournal* journal = nullptr);

} // namespace zorb
