#pragma once

// The services of the settlement windows: the report preview for their printouts, the
// folder of the report projects and the company header.

#include "settlement/settlementservices.h"

namespace zorb {

class DataModule;

SettlementServices MakeSettlementServices(DataModule& dm);

} // namespace zorb
