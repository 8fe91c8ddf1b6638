/*
 * Checks the ticket helpers that need no database: the number text, the state flags and what each
 * state allows, clearing, the confirmation text and the two-column summary. Tests that need
 * translated text build a TicketEnv whose translate comes from HungarianTexts(). A default
 * TicketEnv has no translator, so it shows keys instead of texts. SampleTicket() supplies the
 * filled record that the confirmation and summary tests format and compare word for word.
 */
#include "tickets/ticket.h"

#include "support/ticketfixture.h"

#include <QLabel>

#include <gtest/gtest.h>

using namespace zorb;
using namespace tickettest;

namespace {

// One row of the number table: the prefix, the two numbering ints passed to TicketNumberText, and
// the text it must give.
struct NumberCase
{
    const char* pre;
    int mev, msrsz;
    const char* expected;
};

class TicketNumber : public ::testing::TestWithParam<NumberCase>
{
};

TEST_P(TicketNumber, Text)
{
    const NumberCase& c = GetParam();
    TicketEnv env;
    env.translate = Translations(HungarianTexts());
    EXPECT_EQ(TicketNumberText(env, QString::fromUtf8(c.pre), c.mev, c.msrsz), QString::fromUtf8(c.expected));
}

// The number is the prefix and a dash when the prefix is not empty, then the year's last two
// digits, a slash and the serial zero-padded to four digits: K1, 2024, 12 gives K1-24/0012, while
// 12345 keeps all five digits. A serial of 0 gives the translated unclosed word whatever the year,
// still behind K1- when there is a prefix.
INSTANTIATE_TEST_SUITE_P(Numbers, TicketNumber,
                         ::testing::Values(NumberCase{"K1", 2024, 12, "K1-24/0012"},
                                           NumberCase{"A", 2025, 7, "A-25/0007"},
                                           NumberCase{"", 2025, 12345, "25/12345"},
                                           NumberCase{"", 2000, 1, "00/0001"},
                                           NumberCase{"", 2025, 0, "lezáratlan"},
                                           NumberCase{"", 0, 0, "lezáratlan"},
                                           NumberCase{"K1", 0, 0, "K1-lezáratlan"}));

TEST(TicketNumber, UntranslatedShowsTheKey)
{
    // Without a translator the unclosed word falls back to its key.
    EXPECT_EQ(TicketNumberText(TicketEnv(), QString(), 0, 0), QStringLiteral("flag_lezaratlan"));
}

TEST(TicketState, FromFlagAndWhatEachStateAllows)
{
    // An empty flag reads as Open, C as Closed and D as Voided.
    EXPECT_EQ(TicketStateFromFlag(QString()), TicketState::Open);
    EXPECT_EQ(TicketStateFromFlag(QStringLiteral("C")), TicketState::Closed);
    EXPECT_EQ(TicketStateFromFlag(QStringLiteral("D")), TicketState::Voided);
    EXPECT_TRUE(TicketFlag(TicketState::Open).isEmpty());
    EXPECT_FALSE(TicketFlag(TicketState::Open).isNull()); // stored as '', never NULL
    EXPECT_EQ(TicketFlag(TicketState::Voided), QStringLiteral("D"));

    // Open may be deleted but Closed may not; Closed may be voided but Open may not; Voided may be
    // restored but Closed may not.
    EXPECT_TRUE(TicketCanDelete(TicketState::Open));
    EXPECT_FALSE(TicketCanDelete(TicketState::Closed));
    EXPECT_TRUE(TicketCanVoid(TicketState::Closed));
    EXPECT_FALSE(TicketCanVoid(TicketState::Open));
    EXPECT_TRUE(TicketCanRestore(TicketState::Voided));
    EXPECT_FALSE(TicketCanRestore(TicketState::Closed));
}

TEST(TicketClear, KeepsOnlyTheStationPrefix)
{
    Tmerlegjegy t = SampleTicket();
    // Clearing keeps only the station prefix, cut to its first ten characters, and resets the ids,
    // weights, texts, manual-tare switch and creation time checked below.
    TicketClear(t, QStringLiteral("STATION-PREFIX-TOO-LONG"));
    EXPECT_EQ(t.pre, QStringLiteral("STATION-PR"));
    EXPECT_EQ(t.merlegid, 0);
    EXPECT_EQ(t.netto, 0);
    EXPECT_TRUE(t.frsz.isEmpty());
    EXPECT_TRUE(t.def.isEmpty());
    EXPECT_FALSE(t.kezitara);
    EXPECT_FALSE(t.crido.isValid());
}

TEST(TicketConfirm, FillsTheTranslatedFormat)
{
    TicketEnv env;
    env.translate = Translations(HungarianTexts());
    // Fields are joined by '|', and weights use a space as the thousands separator followed by kg,
    // so 39560 becomes 39 560 kg.
    EXPECT_EQ(TicketConfirmText(env, SampleTicket()),
              QStringLiteral("Mozgásnem: Eladás|Rendszám: ABC-123|Cikk: Búza|Partner: Kovács Kft.|"
                             "Bruttó: 39 560 kg|Tára: 15 000 kg|Nettó: 24 560 kg"));
}

TEST(TicketConfirm, AFormatThatDoesNotFitStillGivesText)
{
    TicketEnv env;
    // The specifiers in this mjegydat format do not match the ticket's values; the test only
    // requires the call not to throw.
    env.translate = Translations({{QStringLiteral("mjegydat"), QStringLiteral("%d %s %x %.2f %s %s %s %s %s %s")}});
    EXPECT_NO_THROW(TicketConfirmText(env, SampleTicket()));
}

TEST(TicketSummary, MainLines)
{
    TicketEnv env;
    env.translate = Translations(HungarianTexts());
    Tmerlegjegy t = SampleTicket();
    // Flag D makes the line under the number show the voided word.
    t.flag = QStringLiteral("D");
    const SummaryTexts s = TicketSummary(env, t);
    const QStringList captions = s.captions.split(QLatin1Char('\n'));
    const QStringList values = s.values.split(QLatin1Char('\n'));
    // Captions missing from HungarianTexts appear as their key followed by a colon, such as
    // fmain.lmfuvar:, and empty entries are spacer lines.
    const QStringList expectedCaptions = {
        QString(), QStringLiteral("Mérlegjegy:"), QString(), QStringLiteral("Rendszám:"),
        QStringLiteral("Mozgásnem:"), QStringLiteral("fmain.lmfuvar:"), QStringLiteral("fmain.lmpartner:"),
        QStringLiteral("Cikk:"), QString(), QStringLiteral("tmerleg.crido:"), QStringLiteral("tmerleg.printido:"),
        QStringLiteral("Bruttó:"), QStringLiteral("Tára:"), QStringLiteral("Nettó súly:"), QString(),
        QStringLiteral("Szemét:"), QStringLiteral("Víz:"), QStringLiteral("Tiszta súly:")};
    // The gross carries its weighing time and the tare the manual-entry note; impurity and
    // moisture print with two decimals.
    const QStringList expectedValues = {
        QString(), QStringLiteral("K1-24/0012"), QStringLiteral("törölt"), QStringLiteral("ABC-123"),
        QStringLiteral("Eladás"), QStringLiteral("Gyors Fuvar"), QStringLiteral("Kovács Kft."),
        QStringLiteral("Búza"), QString(), QStringLiteral("2024-03-05 07:08:09"),
        QStringLiteral("2024-03-05 08:05:30"), QStringLiteral("39 560 kg (2024-03-05 07:10:00)"),
        QStringLiteral("15 000 kg (kézi adatrögzítés)"), QStringLiteral("24 560 kg"), QString(),
        QStringLiteral("2.00%"), QStringLiteral("14.50%"), QStringLiteral("23 949 kg")};
    EXPECT_EQ(captions, expectedCaptions);
    EXPECT_EQ(values, expectedValues);
    // TicketSummary also stores both texts in the ticket it is given.
    EXPECT_EQ(t.captionLines, s.captions);
    EXPECT_EQ(t.valueLines, s.values);
}

TEST(TicketSummary, EmptyTicketHasOnlyTheSeparatorLine)
{
    TicketEnv env;
    Tmerlegjegy t;
    const SummaryTexts s = TicketSummary(env, t);
    // A blank ticket with no translations gives a single newline in each column.
    EXPECT_EQ(s.captions, QStringLiteral("\n"));
    EXPECT_EQ(s.values, QStringLiteral("\n"));
}


} // namespace
