#pragma once

// Printing a weighing ticket or its delivery note (Merlegjegynyomtat): the ticket's
// printout handed to the report run, and the outputs a run goes to: the preview window
// (the operator pages, prints with copies, saves) or a PDF file without a window.

#include "reports/printproject.h"
#include "tickets/ticketprint.h"

class QWidget;

namespace zorb {

// Loads the ticket, fills its parameters and runs the report of reportKey (kTicketReport
// or kDeliveryNoteReport) in ticket mode; the print trace gets every step. False with a
// message when there is no such ticket or the report could not run.
bool Merlegjegynyomtat(const reports::PrintEnv& pe, const TicketEnv& env, int merlegid, const QString& reportKey,
                       const QString& signer, QString* error = nullptr);

// The operator's message when the design of reportKey (kTicketReport or
// kDeliveryNoteReport) is not in the report folder; empty when it is there.
QString TicketDesignMissing(const reports::PrintEnv& pe, const QString& reportKey);

// The output that shows a run in the preview window, modally, and reads back the size,
// zoom and copies the operator left.
std::function<bool(reports::PrintRun&)> PreviewOutput(QWidget* owner);

// The output that writes a run to a PDF file (throws naming the file when it cannot).
std::function<bool(reports::PrintRun&)> PdfOutput(const QString& fileName);

} // namespace zorb
