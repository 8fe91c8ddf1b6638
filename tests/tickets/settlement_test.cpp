// The crop settlement sheet's figures: totals over listed tickets, the fee calculation with
// half-to-even rounding, the VAT factor as sites write it and the printout's ticket lines.

#include "ticketdb_fixture.h"
#include "support/ticketfixture.h"

#include "tickets/settlement.h"

using namespace zorb;
using tickettest::TicketDbTest;

namespace {

// Checks how ticket rows become a crop settlement. SettlementTotals sums the listed closed tickets
// into a TszaritasRec. RecalculateSettlement then derives kilograms, fees, VAT and the payable
// amount from those totals plus the entered prices and options. SettlementDisplay and
// SettlementPrintParams turn the record into screen texts and print parameters. The fixture
// creates one article, two partners and an incoming movement; each database test inserts closed
// tickets through Ticket and reads them back through Rows in print order, while the other tests
// drive the calculations on hand-filled records.
class Settlement : public TicketDbTest
{
protected:
    // Ids of the rows SetUp creates. next numbers the tickets from 1, so the worked test expects
    // its two tickets to be listed as 24/1 and 24/2.
    int partner = 0, other = 0, wheat = 0, incoming = 0;
    int next = 1;

    void SetUp() override
    {
        TicketDbTest::SetUp();
        // When the base fixture has marked the test skipped, no rows are created.
        if (IsSkipped())
            return;
        // The 14.0 and 0.1 are what the worked sheet reads as V0 and F; F also prints as the
        // factor 1.10.
        wheat = Article(QStringLiteral("Búza"), 14.0, 0.1); // TARVESZT 0.5
        partner = Partner(QStringLiteral("Kovács Gazda"));
        other = Partner(QStringLiteral("Szabó Kft."));
        // The city and street are what the totals join into the one address text the worked test
        // checks.
        Exec(QStringLiteral("UPDATE TPARTNER SET CIM_VAROS = ?, CIM_UTCA = ? WHERE PARTNERID = ?"),
             {QStringLiteral("Szeged"), QStringLiteral("Fő utca 1."), partner});
        incoming = Movement(QStringLiteral("BE"), QStringLiteral("B"));
    }

    // Inserts one closed ticket (FLAG 'C') with the next serial. The clean weight is net minus
    // impurity minus removal, so 60 000 - 1 200 - 3 600 gives 55 200. The ticket is created at
    // 9:00 and printed at 10:00 on the given day.
    void Ticket(int who, int net, int impurity, int removal, int day)
    {
        const int n = next++;
        Exec(QStringLiteral("INSERT INTO TMERLEG (MEV, MSRSZ, FLAG, CIKK, MNEM, MNEMTIPUS, PARTNER, NETTO, ROSTA, "
                            "VIZELVONAS, ELOROSTA, TISZTA, SZARITALG, PRINTIDO, CRIDO) "
                            "VALUES (2024, ?, 'C', ?, ?, 'B', ?, ?, ?, ?, 0, ?, 1, ?, ?)"),
             {n, wheat, incoming, who, net, impurity, removal, net - impurity - removal,
              tickettest::At(2024, 9, day, 10, 0, 0), tickettest::At(2024, 9, day, 9, 0, 0)});
    }

    // Lists the closed tickets of the month sorted by PRINTIDO; that order decides the first and
    // last date and the order of the numbers in the totals.
    QList<TicketRow> Rows()
    {
        TicketFilter f;
        f.state = TicketState::Closed;
        f.from = tickettest::At(2024, 9, 1, 0, 0, 0);
        f.to = tickettest::At(2024, 9, 30, 23, 59, 0);
        TicketSort sort;
        sort.field = QStringLiteral("PRINTIDO");
        return ListedTicketRows(conn, FilterStr(f).list, sort);
    }
};

TEST_P(Settlement, WorkedSheetMatchesTheHandCalculation)
{
    // Two deliveries: N = 60 000 + 40 000 = 100 000 kg, L = 1 200 + 800 = 2 000 kg,
    // V = 3 600 + 2 400 = 6 000 kg; the article: V0 = 14 %, F = 0.1, storage loss 0.5 %.
    //   A        = N - L                      = 98 000 kg
    //   Vc       = round(6 000 / 1.1)         = round(5 454.55) = 5 455 kg
    //   D        = A - V                      = 92 000 kg
    //   base dry = A - Vc                     = 92 545 kg
    //   W        = 100 - 92 545 / 98 000 * 86 = 18.787 -> 18.79 %; degrees = 4.79
    //   impurity % = 2 000 * 100 / 100 000    = 2.0 %
    // Entered: broken grain 1.5 %, storage loss 0.5 %; prices 500 Ft/to pre-screening,
    // 300 Ft/°/to drying, 200 Ft/to storing in (on N), 150 Ft/to storing out, 25 Ft/km/to
    // transport over "12,5" km (12 km).
    //   broken   = 92 000 * 1.5 %             = 1 380 kg
    //   storage  = 92 000 * 0.5 %             =   460 kg
    //   releasable = 92 000 - 1 380 - 460     = 90 160 kg
    //   pre-screening = 500 * 100              = 50 000
    //   drying   = 300 * 4.79 * 98             = 140 826
    //   storing in = 200 * 100                 = 20 000
    //   storing out = 150 * 92                 = 13 800
    //   transport = 12 * 25 * 100              = 30 000
    //   total                                  = 254 626
    //   VAT 27 %  = 68 749.02                  -> 68 749;  payable = 323 375
    Ticket(partner, 60000, 1200, 3600, 3);
    Ticket(partner, 40000, 800, 2400, 5);
    TszaritasRec r = SettlementTotals(conn, Rows(), tickettest::At(2030, 1, 1, 0, 0, 0));
    ASSERT_TRUE(SettlementPossible(r));
    EXPECT_EQ(r.cikkid, wheat);
    EXPECT_EQ(r.partnerid, partner);
    EXPECT_EQ(r.partnercim, QStringLiteral("Szeged, Fő utca 1."));
    EXPECT_EQ(r.firstDate, tickettest::At(2024, 9, 3, 10, 0, 0));
    EXPECT_EQ(r.lastDate, tickettest::At(2024, 9, 5, 10, 0, 0));
    // Each number in the text is preceded by a space, the first one too; the print parameter below
    // carries the list without the leading one.
    EXPECT_EQ(r.ticketNumbers, QStringLiteral(" 24/1, 24/2"));
    EXPECT_EQ(r.n, 100000);
    EXPECT_EQ(r.l, 2000);
    EXPECT_EQ(r.v, 6000);
    EXPECT_EQ(r.a, 98000);
    EXPECT_EQ(r.vc, 5455);
    EXPECT_EQ(r.d, 92000);
    EXPECT_EQ(r.baseDry, 92545);
    EXPECT_DOUBLE_EQ(r.w, 18.79);
    EXPECT_DOUBLE_EQ(r.impurityPercent, 2.0);
    EXPECT_DOUBLE_EQ(r.storageLossPercent, 0.5);

    r.brokenPercent = 1.5;
    r.storagePercent = 0.5;
    r.preScreenPrice = 500;
    r.dryingPrice = 300;
    r.storeInPrice = 200;
    r.storeOutPrice = 150;
    // WholeKm drops the fraction of the comma-decimal text, so 12,5 km is charged as 12.
    r.km = WholeKm(QStringLiteral("12,5"));
    r.transportPrice = 25;
    SettlementOptions o;
    // With default options, storing in is charged on N and drying is charged per degree at a 27 %
    // VAT rate.
    RecalculateSettlement(r, o);
    // The degrees are W minus V0: 18.79 - 14.0 = 4.79. The drying fee multiplies this by the 98
    // tonnes of A.
    EXPECT_DOUBLE_EQ(r.degrees, 18.79 - 14.0);
    EXPECT_EQ(r.brokenKg, 1380);
    EXPECT_EQ(r.storageLossKg, 460);
    EXPECT_EQ(r.releasableKg, 90160);
    EXPECT_EQ(r.preScreenFee, 50000);
    EXPECT_EQ(r.dryingFee, 140826);
    EXPECT_EQ(r.storeInFee, 20000);
    EXPECT_EQ(r.storeOutFee, 13800);
    EXPECT_EQ(r.km, 12);
    EXPECT_EQ(r.transportFee, 30000);
    EXPECT_EQ(r.total, 254626);
    EXPECT_EQ(r.vat, 68749);
    EXPECT_EQ(r.payable, 323375);

    // The %.1f caption shows 4.79 as 4.8, while the printed szfok keeps three decimals as 4.790.
    const SettlementTexts t = SettlementDisplay(r, o, QStringLiteral("Szárítási díj (%.1f °):"));
    EXPECT_EQ(t.dryingCaption, QStringLiteral("Szárítási díj (4.8 °):"));
    EXPECT_EQ(t.impurity, QStringLiteral("2 000 kg (2.0 %)"));
    EXPECT_EQ(t.payable, QStringLiteral("323 375 Ft"));
    const QMap<QString, QString> p =
        SettlementPrintParams(r, o, t, VatCaption(o), QStringLiteral("Elszámolás"), QDate(2024, 10, 1));
    EXPECT_EQ(p.value(QStringLiteral("beszido")), QStringLiteral("2024.09.03. - 2024.09.05."));
    EXPECT_EQ(p.value(QStringLiteral("szallkm")), QStringLiteral("12 km"));
    EXPECT_EQ(p.value(QStringLiteral("afakulcs")), QStringLiteral("27% áfa:"));
    EXPECT_EQ(p.value(QStringLiteral("vizfaktor")), QStringLiteral("1.10"));
    EXPECT_EQ(p.value(QStringLiteral("szfok")), QStringLiteral("4.790 °"));
    EXPECT_EQ(p.value(QStringLiteral("merlegjegyek")), QStringLiteral("24/1, 24/2"));
    EXPECT_EQ(p.value(QStringLiteral("listacim")), QStringLiteral("Elszámolás"));
    EXPECT_EQ(p.value(QStringLiteral("metofok")), QStringLiteral("Ft/°/to"));

    // Storing in charged on the dry crop: 200 * 92 = 18 400.
    o.storeInOnDry = true;
    // Recalculating the same record with the option switches the store-in quantity from N to D.
    RecalculateSettlement(r, o);
    EXPECT_EQ(r.storeInQuantity, 92000);
    EXPECT_EQ(r.storeInFee, 18400);
}

// The second ticket in print order belongs to the other partner. The totals keep the article but
// reset the partner id to 0 and sum only the first ticket's 10 000 kg, which makes the settlement
// impossible.
TEST_P(Settlement, ASecondPartnerStopsTheTotals)
{
    Ticket(partner, 10000, 100, 500, 3);
    Ticket(other, 20000, 200, 900, 4);
    Ticket(partner, 30000, 300, 700, 5);
    const TszaritasRec r = SettlementTotals(conn, Rows(), QDateTime::currentDateTime());
    EXPECT_EQ(r.cikkid, wheat);
    EXPECT_EQ(r.partnerid, 0);
    EXPECT_EQ(r.n, 10000);
    EXPECT_FALSE(SettlementPossible(r));
}

TEST_P(Settlement, TicketNumbersStopNearTwoThousandCharactersAndFillFiveLines)
{
    // Four hundred tickets of 1 000 kg over twenty consecutive days, more numbers than the listed
    // text can hold.
    for (int i = 0; i < 400; ++i)
        Ticket(partner, 1000, 10, 50, 3 + i % 20);
    const TszaritasRec r = SettlementTotals(conn, Rows(), QDateTime::currentDateTime());
    ASSERT_TRUE(SettlementPossible(r));
    EXPECT_EQ(r.n, 400000); // every ticket summed, though not every number listed
    // The numbers text is cut at a whole number within ten characters of 2 000.
    EXPECT_GE(r.ticketNumbers.size(), 2000 - 10);
    EXPECT_LT(r.ticketNumbers.size(), 2000 + 10);
    EXPECT_FALSE(r.ticketNumbers.endsWith(QLatin1Char(',')));

    // TicketNumberLines breaks the text at spaces into five lines: at most 75 characters on the
    // first, at most 124 on the next three, and all the rest on the last. Joined again they give
    // the same words.
    const QStringList lines = TicketNumberLines(r.ticketNumbers);
    ASSERT_EQ(lines.size(), 5);
    EXPECT_LE(lines[0].size(), 75);
    for (int i = 1; i < 4; ++i)
        EXPECT_LE(lines[i].size(), 124) << i;
    EXPECT_GT(lines[4].size(), 124); // the rest, in full
    EXPECT_EQ(lines.join(QLatin1Char(' ')).simplified(), r.ticketNumbers.simplified());
    for (const QString& l : lines)
        EXPECT_FALSE(l.startsWith(QLatin1Char(' ')) || l.endsWith(QLatin1Char(' ')));
}

INSTANTIATE_TEST_SUITE_P(Targets, Settlement, ::testing::Values(fbtest::Target::Embedded),
                         tickettest::TargetParamName);

// A raw moisture W of 12.5 %, below V0 at 14 %, gives zero degrees rather than negative ones, so
// the per-degree drying fee is 0. With dryingPerKg the caption loses its degree part.
TEST(SettlementFees, RawMoistureBelowTheBaseGivesNoDegrees)
{
    TszaritasRec r;
    // The comma operator chains the four assignments in one statement.
    r.n = 50000, r.a = 49000, r.d = 48000, r.v = 1000;
    r.w = 12.5;
    r.v0 = 14;
    r.dryingPrice = 300;
    RecalculateSettlement(r, {});
    EXPECT_EQ(r.degrees, 0);
    EXPECT_EQ(r.dryingFee, 0);
    // Per kg of moisture removal the degrees do not count: 3 * 1 000.
    SettlementOptions perKg;
    perKg.dryingPerKg = true;
    r.dryingPrice = 3;
    RecalculateSettlement(r, perKg);
    EXPECT_EQ(r.dryingFee, 3000);
    const SettlementTexts t = SettlementDisplay(r, perKg, QStringLiteral("Szárítási díj (%.1f °):"));
    EXPECT_EQ(t.dryingCaption, QStringLiteral("Szárítási díj:"));
    EXPECT_EQ(t.dryingQty, QStringLiteral("1 000 kg ×"));
}

// VatRateBasisPoints reads a multiplier such as 1,27, a fraction such as 0.27 or a percentage such
// as 27, with a comma or dot and surrounding spaces; each comes out as 2 700. The VAT on 254 600
// at 27 % is exactly 68 742.
TEST(SettlementFees, VatFactorAsSitesWriteIt)
{
    for (const char* factor : {"1,27", "1.27", "0,27", "0.27", "27", " 27 "}) {
        SettlementOptions o;
        o.vatFactor = QString::fromLatin1(factor);
        EXPECT_EQ(VatRateBasisPoints(o.vatFactor), 2700) << factor;
        EXPECT_EQ(VatCaption(o), QStringLiteral("27% áfa:")) << factor;
        TszaritasRec r;
        r.n = r.a = r.d = 100000;
        r.preScreenPrice = 2546; // total 254 600
        RecalculateSettlement(r, o);
        EXPECT_EQ(r.vat, 68742) << factor;
        EXPECT_EQ(r.payable, 254600 + 68742) << factor;
    }
    // A multiplier and a plain number give the same 5 % rate, and text that is no number gives 0.
    // A set vatCaption is returned as it stands.
    EXPECT_EQ(VatRateBasisPoints(QStringLiteral("1,05")), 500);
    EXPECT_EQ(VatRateBasisPoints(QStringLiteral("5")), 500);
    EXPECT_EQ(VatRateBasisPoints(QStringLiteral("x")), 0);
    SettlementOptions own;
    own.vatCaption = QStringLiteral("ÁFA 27%:");
    EXPECT_EQ(VatCaption(own), QStringLiteral("ÁFA 27%:"));
}

TEST(SettlementFees, HalvesRoundToEvenAndKmCountWhole)
{
    struct Case { qint64 num, den, expected; };
    for (const Case& c : {Case{5005, 10, 500}, Case{5015, 10, 502}, Case{5014, 10, 501}, Case{5016, 10, 502},
                          Case{-5005, 10, -500}, Case{-5015, 10, -502}, Case{1, 2, 0}, Case{3, 2, 2}})
        EXPECT_EQ(RoundHalfEven(c.num, c.den), c.expected) << c.num << "/" << c.den;
    // 5 Ft/to on 100 100 kg is 500.5: the even 500; on 100 300 kg 501.5: 502.
    TszaritasRec r;
    r.preScreenPrice = 5;
    r.n = 100100;
    RecalculateSettlement(r, {});
    EXPECT_EQ(r.preScreenFee, 500);
    r.n = 100300;
    RecalculateSettlement(r, {});
    EXPECT_EQ(r.preScreenFee, 502);

    // WholeKm cuts the fraction after either a comma or a dot and reads an empty text as 0.
    EXPECT_EQ(WholeKm(QStringLiteral("12,5")), 12);
    EXPECT_EQ(WholeKm(QStringLiteral("12.9")), 12);
    EXPECT_EQ(WholeKm(QStringLiteral("7")), 7);
    EXPECT_EQ(WholeKm(QString()), 0);
}

// A default record recalculates to a zero total without failing. A record with a partner and an
// article is still not settleable when all of N is impurity and A is 0.
TEST(SettlementFees, NothingDividesByZero)
{
    TszaritasRec r; // an empty list
    RecalculateSettlement(r, {});
    EXPECT_EQ(r.total, 0);
    EXPECT_FALSE(SettlementPossible(r));
    r.cikkid = r.partnerid = 1;
    r.n = 1000;
    r.l = 1000; // all impurity: nothing to dry
    r.a = 0;
    EXPECT_FALSE(SettlementPossible(r));
}

} // namespace
