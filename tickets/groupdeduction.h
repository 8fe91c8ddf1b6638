#pragma once

// Group deduction: the laboratory's moisture and impurity percentages set on every listed
// ticket at once, their drying results recomputed. Only tickets whose percentages change are
// written, and all of them in one transaction: an error leaves every ticket as it was.

#include "core/sqlkit.h"
#include "tickets/drying.h"
#include "tickets/ticketlist.h"

#include <functional>

namespace zorb {

// What the operator chose.
struct GroupDeduction
{
    bool setImpurity = false;       // chkszemeton
    bool overwriteImpurity = false; // chkszemetnulla
    double impurity = 0;            // eszemet
    bool setMoisture = false;       // chkvizon
    bool overwriteMoisture = false; // chkviznulla
    double moisture = 0;            // eviz
};

// A percentage below this counts as not set.
constexpr double kUnsetPercent = 0.01;

// One ticket to write: its key, the new percentages and the drying results.
struct GroupDeductionUpdate
{
    int merlegid = 0;
    double impurity = 0;
    double moisture = 0;
    DryingResult result;
};

// The tickets among rows (MERLEGID, NETTO, VIZ, SZEMET, CIKK, SZARITALG) whose percentages the
// choice changes, with their new drying results. factorsOf gives an article's drying factors.
QList<GroupDeductionUpdate> PlanGroupDeduction(const QList<TicketRow>& rows, const GroupDeduction& choice,
                                               const std::function<DryingFactors(int)>& factorsOf,
                                               double preScreening);

// The UPDATE of one ticket: ELOROSTA, ROSTA, VIZELVONAS, TISZTA, SZEMET and VIZ (the
// percentages in general number format with "."), restricted to its MERLEGID.
SqlCommand GroupDeductionCommand(const GroupDeductionUpdate& update);

// Plans over rows with the articles read from db (each once) and writes every changed ticket
// in one transaction, committed once. Returns the number of tickets written; on an error
// nothing is written and the error is rethrown.
int ApplyGroupDeduction(SqlConnection& db, const QList<TicketRow>& rows, const GroupDeduction& choice,
                        double preScreening);

} // namespace zorb
