#pragma once

// The ticket list page on the main window: made when the window reaches its filter step,
// with the ticket workflow's buttons beside it (weighing through the program's measurement),
// its lookup buttons opening the table browser on the master datasets (and through it the
// master data dialogs), its header opening the season cumulation's start, the first search
// when the list page is first shown, the idle refresh re-running it, and its texts
// following a language change.

#include "ticketpages/ticketactions.h"

namespace zorb {

class MasterData;
class Tfmerlegmain;
struct TicketEnv;

// What the ticket workflow reaches outside the list: the editor, the ticket export file,
// printing.
struct TicketListLinks
{
    std::function<TicketEditOutcome(QWidget* owner, int merlegid, int mode)> edit;
    TicketExportFn writeExport;
    // Prints a ticket with the report of the key (prt.merlegjegy, prt.szallito).
    std::function<void(int merlegid, const QString& reportKey)> print;
    // The operator's message when a ticket design is missing; empty when it is there.
    std::function<QString(const QString& reportKey)> missingDesign;
    // Prints the listed tickets: a user list by identifier, the drying list.
    std::function<void(const QString& listId, const QString& title)> printList;
    std::function<void(const QString& title)> printDrying;
    // The camera of the measurement: configured, still collecting, the last weighing's photos.
    std::function<bool()> cameraOn;
    std::function<bool()> snapshotInProgress;
    std::function<QString()> photoList;
    // Where the photos of the tickets are kept (the link's img1.tar).
    std::function<QString()> photoTargetDir;
};

// Registers the list page's steps on window (before its Create()). masterData and env
// outlive the window.
void AttachTicketList(Tfmerlegmain& window, MasterData& masterData, const TicketEnv& env,
                      const TicketListLinks& links);

} // namespace zorb
