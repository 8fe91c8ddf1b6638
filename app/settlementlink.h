#pragma once

// The services of the settlement windows: the report preview for their printouts, the
// folder of the report projects and the company header.

#include "settlement/settlementservices.h"

namespace zorb {

class DataModule;
class Tfmerlegmain;
struct TicketEnv;

SettlementServices MakeSettlementServices(DataModule& dm);

// The list page's settlement buttons ("statisztika", "elszámolás", "levonás%") enabled after
// every search by their rules, and the print menu's CSV entries (the list as listed, every
// ticket). Registered after the ticket list (its page must exist at the filter step).
void AttachSettlementButtons(Tfmerlegmain& window, DataModule& dm, const TicketEnv& env);

} // namespace zorb
