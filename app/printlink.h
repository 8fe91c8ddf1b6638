#pragma once

// Printing in the program: the report run's surroundings (options, translations, the print
// trace, the report folder), the ticket page's print service (close-and-print, F7 on a
// closed ticket, the delivery note item) with the preview window, and the headless
// printout "zorb -P:DIR -PRINT=<report> -TICKET=<MERLEGID> -PDF=<file>" for scripts.

#include "reports/printproject.h"

#include <QString>

#include <functional>

class QWidget;

namespace zorb {

class CommandLineOptions;
class DataModule;
class LanguageStore;
struct TicketEnv;

// The data folder's reports/ when it is there, else the data folder itself.
QString ReportFolder(const DataModule& dm);

// Options and their write-back from the data module, translations from env, the print
// trace; no output yet.
reports::PrintEnv MakePrintEnv(DataModule& dm, const TicketEnv& env);

// The ticket page's print service: prints the ticket with the report of the key in the
// preview window over owner(); a failure goes to the error log and is shown.
std::function<void(int merlegid, const QString& reportKey)> MakeTicketPrintService(DataModule& dm, const TicketEnv& env,
                                                                                     std::function<QWidget*()> owner);

// The ticket page's check before "close and print": the operator's message when the design
// of the report key is not in the report folder, empty when it is there.
std::function<QString(const QString& reportKey)> MakeTicketDesignCheck(DataModule& dm, const TicketEnv& env);

// The list page's printouts: the user list of an identifier and the drying list, each of
// the tickets the list page of owner() lists, in the preview window; a failure goes to the
// error log and is shown.
struct ListPrintServices
{
    std::function<void(const QString& listId, const QString& title)> printList;
    std::function<void(const QString& title)> printDrying;
};
ListPrintServices MakeListPrintServices(DataModule& dm, const TicketEnv& env, std::function<QWidget*()> owner);

// The command line asks for a printout without a window (option PRINT).
bool HeadlessPrintAsked(const CommandLineOptions& options);
// Renders the report of option PRINT (prt.merlegjegy, prt.szallito) for the ticket of
// option TICKET, or the user list of that identifier ("forgalom" or a stored list) with the
// list page's first filter, into the PDF file of option PDF. 0 when written; otherwise a
// message on standard error and 2.
int HeadlessPrint(DataModule& dm, const LanguageStore& language, const CommandLineOptions& options);

} // namespace zorb
