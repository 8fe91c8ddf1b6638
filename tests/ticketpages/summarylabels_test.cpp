/*
 * Checks that TicketExtraSummary adds rows from the parsed field definitions and fixed rows to the
 * caption and value labels that TicketSummary filled, as plain text. The Üres definition gives no
 * row in the expected text. The flag decides whether the earlier label text is kept.
 */
#include "ticketpages/summarylabels.h"

#include "support/ticketfixture.h"
#include "tickets/ticket.h"

#include <QLabel>

#include <gtest/gtest.h>

using namespace zorb;
using namespace tickettest;

namespace {

TEST(TicketSummary, ExtraLinesIntoLabelsKeepingWhatIsThere)
{
    TicketEnv env;
    env.translate = Translations(HungarianTexts());
    env.fields = ParseMezodefs({QStringLiteral("fajta|Fajta|L|20||"), QStringLiteral("ures|Üres|||"),
                                QStringLiteral("szallitolevelszam|Szállítólevél szám||20||")});
    Tmerlegjegy t = SampleTicket();
    QLabel captions, values;
    TicketSummary(env, t, &captions, &values);
    const QString mainCaptions = captions.text();
    // Passing true keeps what TicketSummary wrote, so the expected captions are the saved main
    // captions followed by the extra rows.
    TicketExtraSummary(env, t, &captions, &values, true);
    EXPECT_EQ(captions.text(),
              mainCaptions + QStringLiteral("\nFajta:\nSzállítólevél szám:\n\nMegjegyzés:\nSzállítólevél:"));
    EXPECT_TRUE(
        values.text().endsWith(QStringLiteral("\nMv Kolo\nSZ-77\n\nelső rakomány\nSZ-2024/5 (2024-03-06)")));
    EXPECT_EQ(captions.textFormat(), Qt::PlainText);

    // With false the earlier text is dropped: the captions hold only the extra rows, still
    // starting with a line break.
    TicketExtraSummary(env, t, &captions, &values, false);
    EXPECT_EQ(captions.text(),
              QStringLiteral("\nFajta:\nSzállítólevél szám:\n\nMegjegyzés:\nSzállítólevél:"));
}

} // namespace
