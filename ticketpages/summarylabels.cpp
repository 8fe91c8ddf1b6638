/*
 * Writes the ticket summary texts into a caption label and a value label as plain text, and skips
 * either label when it is null. The extra summary can pass the labels' current texts to
 * TicketExtraSummary as its starting point, or start it from empty texts.
 */
#include "ticketpages/summarylabels.h"

#include "tickets/ticket.h"

#include <QLabel>

namespace zorb {

namespace {

// Names and remarks are the operator's text: never read as markup.
void setLabels(QLabel* captions, QLabel* values, const SummaryTexts& s)
{
    if (captions) {
        captions->setTextFormat(Qt::PlainText);
        captions->setText(s.captions);
    }
    if (values) {
        values->setTextFormat(Qt::PlainText);
        values->setText(s.values);
    }
}

} // namespace

void TicketSummary(const TicketEnv& env, Tmerlegjegy& ticket, QLabel* captions, QLabel* values)
{
    const SummaryTexts s = TicketSummary(env, ticket);
    setLabels(captions, values, s);
}

void TicketExtraSummary(const TicketEnv& env, Tmerlegjegy& ticket, QLabel* captions, QLabel* values,
                        bool keep)
{
    SummaryTexts start;
    if (keep) {
        // A null label gives an empty starting text for its column.
        start.captions = captions ? captions->text() : QString();
        start.values = values ? values->text() : QString();
    }
    const SummaryTexts s = TicketExtraSummary(env, ticket, start);
    setLabels(captions, values, s);
}

} // namespace zorb
