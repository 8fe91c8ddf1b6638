#pragma once

// Where the ticket page opens the settlement windows: the settlement sheet over the listed
// tickets, the group deduction on them and the statistics dialog over the list's condition.

#include "platform/dataset.h"
#include "settlement/settlementservices.h"
#include "tickets/settlement.h"
#include "tickets/ticketenv.h"
#include "tickets/ticketlist.h"

class QWidget;

namespace zorb {

// Whether the settlement sheet and the group deduction are offered: crop drying on and
// incoming tickets listed; the sheet also needs totals of one partner and one article with
// raw crop and given-to-drying above 0.
bool GroupDeductionOffered(const TicketEnv& env, const TicketFilter& filter);
// The group deduction's button is shown only while closed tickets are listed.
bool GroupDeductionShown(const TicketFilter& filter);
bool SettlementOffered(const TicketEnv& env, const TicketFilter& filter, const TszaritasRec& totals);

// The hints of the two buttons: what the button does when it is usable, otherwise why it is
// not (crop drying switched off in the options, not the incoming tickets listed, tickets of
// several partners or articles, nothing to settle).
QString GroupDeductionHint(const TicketEnv& env, const TicketFilter& filter);
QString SettlementHint(const TicketEnv& env, const TicketFilter& filter, const TszaritasRec& totals);
// Why the crop drying buttons are not usable: crop drying switched off, or not the incoming
// movement type listed; empty when they are.
QString CropDryingRefusal(const TicketEnv& env, const TicketFilter& filter);

// The settlement sheet over the rows of the ticket list's dataset, shown modally. False
// (nothing shown) when the listed tickets cannot be settled.
bool OpenSettlementSheet(QWidget* owner, const TicketEnv& env, TDataset& list, const SettlementServices& services);

// The group deduction window, modally; on OK the listed tickets are changed in one
// transaction. True when tickets were written (the caller re-queries the list and the
// settlement totals). An error leaves every ticket as it was and is reported to the operator.
bool OpenGroupDeduction(QWidget* owner, const TicketEnv& env, TDataset& list);

// The statistics dialog over the list's condition, with the list's period and filter in words.
void OpenStatistics(QWidget* owner, const TicketEnv& env, const TicketConditions& conditions, const QString& period,
                    const QString& filter, const SettlementServices& services);

} // namespace zorb
