#pragma once

// The two-column ticket summary (tickets/ticket.h) shown in a pair of labels: captions on
// the left, values on the right.

class QLabel;

namespace zorb {

struct TicketEnv;
struct Tmerlegjegy;

// The ticket's main lines into the labels.
void TicketSummary(const TicketEnv& env, Tmerlegjegy& ticket, QLabel* captions, QLabel* values);
// The extra lines (keep = start from the labels' current texts).
void TicketExtraSummary(const TicketEnv& env, Tmerlegjegy& ticket, QLabel* captions, QLabel* values,
                        bool keep);

} // namespace zorb
