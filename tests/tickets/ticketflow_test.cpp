// The life of a ticket in the database: weighing onto it, swapping, the checks before closing,
// the yearly serial number, cloning, delete / void / restore and delivery note numbers.

#include "tickets/drying.h"
#include "tickets/ticketflow.h"

#include "ticketdb_fixture.h"
#include "support/ticketfixture.h"

using namespace zorb;
using namespace tickettest;

namespace {

// Fixture for the ticket workflow tests: SetUp adds one article, one partner and one movement
// kind, and every ticket made by OpenTicket refers to them; the suite runs once per target listed
// in the instantiation at the end of the file.
class TicketFlow : public TicketDbTest
{
protected:
    void SetUp() override
    {
        TicketDbTest::SetUp();
        // Returns before adding reference rows when the base setup reports a skip, so cikk,
        // partner and mnem stay 0.
        if (IsSkipped())
            return;
        cikk = Article(QStringLiteral("Búza"), 14.0, 0.1);
        partner = Partner(QStringLiteral("Kovács Kft."));
        // The movement's third argument is the delivery note pattern that PutSzallLevSrsz formats
        // from; with "SZ-####/A" the note tests below expect numbers such as "SZ-0001/A" or
        // "SZ-10000/A".
        mnem = Movement(QStringLiteral("Eladás"), QStringLiteral("K"), QStringLiteral("SZ-####/A"));
    }

    // An open ticket with plate, article, movement kind and partner and the weights given.
    int OpenTicket(int btto = 0, int tara = 0, const QString& plate = QStringLiteral("ABC-123"))
    {
        // Inserts by raw SQL with NETTO = btto - tara and every deduction and drying field at 0;
        // MEV, MSRSZ and FLAG are not set, so the ticket counts as open. For example,
        // OpenTicket(38000, 14000) stores NETTO 24000. The prefix is always 'K1', and tests that
        // need another prefix change it afterwards. RETURNING gives the new MERLEGID.
        return int(Exec(QStringLiteral("INSERT INTO TMERLEG (PRE, FRSZ, CIKK, MNEM, MNEMTIPUS, PARTNER, BTTO, TARA, "
                                       "NETTO, LEVONAS, SZARITALG, SZEMET, VIZ, CRIDO) "
                                       "VALUES ('K1', ?, ?, ?, 'K', ?, ?, ?, ?, 0, 0, 0, 0, ?) RETURNING MERLEGID"),
                        {plate, cikk, mnem, partner, btto, tara, btto - tara, QDateTime::currentDateTime()}));
    }
    // The column name is pasted into the SQL text, so only literal column names are passed; for a
    // deleted ticket the result is an invalid QVariant, which the delete test relies on.
    QVariant Col(int id, const QString& column)
    {
        return Value(QStringLiteral("SELECT ") + column + QStringLiteral(" FROM TMERLEG WHERE MERLEGID=?"), {id});
    }

    // Ids of the reference rows added in SetUp; they stay 0 if SetUp returned early.
    int cikk = 0, partner = 0, mnem = 0;
    QList<int> exported;
    // Records each ticket id it is called with, in call order, so tests can check which closing,
    // void and restore calls exported and how often.
    TicketExportFn exportFile = [this](int id) { exported << id; };
};

TEST_P(TicketFlow, TareFirstThenGrossCompletesTheTicketWithNetAndTimes)
{
    const int id = OpenTicket();
    const QDateTime t1 = At(2026, 3, 1, 8, 0, 0), t2 = At(2026, 3, 1, 9, 30, 0);
    // Both manual flags are set first so the test can show that storing a weight clears the manual
    // flag of the column it writes.
    Exec(QStringLiteral("UPDATE TMERLEG SET KEZITARA=1, KEZIBTTO=1 WHERE MERLEGID=?"), {id});

    const WeighingResult tare = StoreWeighing(env, id, WeighColumn::Tare, 14000, std::nullopt, t1);
    EXPECT_TRUE(tare.stored);
    EXPECT_TRUE(tare.completes); // it had no weight before
    EXPECT_EQ(Col(id, QStringLiteral("TARA")).toInt(), 14000);
    EXPECT_EQ(Col(id, QStringLiteral("TARAIDO")).toDateTime(), t1);
    EXPECT_EQ(Col(id, QStringLiteral("KEZITARA")).toInt(), 0);
    // With only a tare stored, NETTO is already computed as 0 - 14000, a negative value.
    EXPECT_EQ(Col(id, QStringLiteral("NETTO")).toInt(), -14000);

    // The optional fourth argument is the image list, stored in BIMG; the time argument becomes
    // BTTOIDO.
    const WeighingResult gross = StoreWeighing(env, id, WeighColumn::Gross, 38500, QStringLiteral("a.jpg,b.jpg"), t2);
    EXPECT_TRUE(gross.completes); // gross x tare was still 0
    EXPECT_EQ(gross.netto, 24500);
    EXPECT_EQ(Col(id, QStringLiteral("BTTOIDO")).toDateTime(), t2);
    EXPECT_EQ(Col(id, QStringLiteral("KEZIBTTO")).toInt(), 0);
    EXPECT_EQ(Col(id, QStringLiteral("NETTO")).toInt(), 24500);
    // With SZARITALG 0 no drying is applied, so TISZTA equals NETTO.
    EXPECT_EQ(Col(id, QStringLiteral("TISZTA")).toInt(), 24500); // no drying method
    EXPECT_EQ(Col(id, QStringLiteral("BIMG")).toString(), QStringLiteral("a.jpg,b.jpg"));

    // Weighing again: the ticket had both weights, so it does not complete it now.
    EXPECT_FALSE(StoreWeighing(env, id, WeighColumn::Gross, 39000).completes);
    // An id with no ticket row is reported as not stored.
    EXPECT_FALSE(StoreWeighing(env, 99999, WeighColumn::Gross, 39000).stored);
}

TEST_P(TicketFlow, WeighingRunsTheDryingOfTheTicketsMethodOnTheNetLessDeduction)
{
    const int id = OpenTicket(0, 15000);
    // Deduction 500 with drying method 1 and the SZEMET and VIZ values that the drying computation
    // reads.
    Exec(QStringLiteral("UPDATE TMERLEG SET LEVONAS=500, SZARITALG=1, SZEMET=3, VIZ=16 WHERE MERLEGID=?"), {id});
    StoreWeighing(env, id, WeighColumn::Gross, 40500);
    Tmerlegjegy t;
    TicketLoad(env, t, id);
    EXPECT_EQ(t.netto, 25000);
    DryingResult expected;
    // The expected result comes from the same ComputeDrying on 40500 - 15000 - 500 = 25000, so
    // this test checks which inputs StoreWeighing passes to the drying (the net less the
    // deduction, the method and the ticket's values), not the drying formula itself.
    ASSERT_TRUE(ComputeDrying(25000, {14.0, 0.1, 0.5}, 1, 3, 16, 0, expected));
    EXPECT_EQ(t.tiszta, expected.tiszta);
    EXPECT_EQ(t.rosta, expected.rosta);
    EXPECT_EQ(t.vizelvonas, expected.vizelvonas);
    EXPECT_LT(t.tiszta, 25000);
}

TEST_P(TicketFlow, SwapExchangesWeightsTimesAndManualFlags)
{
    const int id = OpenTicket(14000, 38000);
    const QDateTime tb = At(2026, 5, 2, 7, 0, 0), tt = At(2026, 5, 2, 8, 0, 0);
    // Sets a negative net (gross 14000 below tare 38000), opposite manual flags and an image, so
    // that each of them shows whether the swap moved it.
    Exec(QStringLiteral("UPDATE TMERLEG SET BTTOIDO=?, TARAIDO=?, KEZIBTTO=1, KEZITARA=0, NETTO=-24000, "
                        "BIMG='g.jpg' WHERE MERLEGID=?"),
         {tb, tt, id});
    MerlegjegyBttoTaraCsere(env, id);
    Tmerlegjegy t;
    TicketLoad(env, t, id);
    EXPECT_EQ(t.btto, 38000);
    EXPECT_EQ(t.tara, 14000);
    EXPECT_EQ(t.bttoido, tt);
    EXPECT_EQ(t.taraido, tb);
    EXPECT_FALSE(t.kezibtto);
    EXPECT_TRUE(t.kezitara);
    // After the swap the net is recomputed from the swapped weights, 38000 - 14000 = 24000, and
    // TISZTA follows it.
    EXPECT_EQ(t.netto, 24000);
    EXPECT_EQ(t.tiszta, 24000);
    EXPECT_EQ(t.bimg, QStringLiteral("g.jpg")); // snapshots stay
}

// TicketClosingFaults works only on the in-memory ticket, so no database fixture is used. The
// cases show that a manual flag stands in for a missing weighing time, that a plate of spaces
// counts as missing, that with a manual tare a missing plate gives no fault, that movement,
// partner and article are checked by their name fields (ok sets no ids yet passes), and that the
// faults come in a fixed order.
TEST(TicketClosingFaults, ListsEveryFailedCheckInOrder)
{
    Tmerlegjegy ok;
    ok.bttoido = ok.taraido = At(2026, 1, 1, 8, 0, 0);
    ok.frsz = QStringLiteral("ABC-123");
    ok.mnemnev = QStringLiteral("Eladás");
    ok.partnernev = QStringLiteral("Kovács");
    ok.cikknev = QStringLiteral("Búza");
    struct Case
    {
        const char* name;
        std::function<void(Tmerlegjegy&)> change;
        QStringList faults;
    };
    const Case cases[] = {
        {"complete", [](Tmerlegjegy&) {}, {}},
        {"no gross", [](Tmerlegjegy& t) { t.bttoido = {}; }, {"mjegyhibabtto"}},
        {"manual gross", [](Tmerlegjegy& t) { t.bttoido = {}; t.kezibtto = true; }, {}},
        {"no plate", [](Tmerlegjegy& t) { t.frsz = QStringLiteral("  "); }, {"mjegyhibafrsz"}},
        {"manual tare needs no plate", [](Tmerlegjegy& t) { t.frsz.clear(); t.taraido = {}; t.kezitara = true; }, {}},
        {"nothing",
         [](Tmerlegjegy& t) { t = Tmerlegjegy(); },
         {"mjegyhibabtto", "mjegyhibatara", "mjegyhibafrsz", "mjegyhibamnem", "mjegyhibaugyfel", "mjegyhibacikk"}},
        {"names", [](Tmerlegjegy& t) { t.cikknev.clear(); t.mnemnev.clear(); }, {"mjegyhibamnem", "mjegyhibacikk"}},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh copy of ok so the changes of one case do not carry over to
        // the next.
        Tmerlegjegy t = ok;
        c.change(t);
        EXPECT_EQ(TicketClosingFaults(t), c.faults) << c.name;
    }
}

TEST_P(TicketFlow, ClosingNumbersFromOneEachYearSharedByEveryPrefix)
{
    const int a = OpenTicket(38000, 14000), b = OpenTicket(38000, 14000), c = OpenTicket(38000, 14000);
    // Ticket b gets another prefix, so a and b getting 8 and 9 shows that the serial is counted
    // across prefixes.
    Exec(QStringLiteral("UPDATE TMERLEG SET PRE='K2' WHERE MERLEGID=?"), {b});
    // A voided ticket of 2030 keeps its number: the next one goes above it.
    Exec(QStringLiteral("INSERT INTO TMERLEG (PRE, MEV, MSRSZ, FLAG) VALUES ('K1', 2030, 7, 'D')"));

    // 8 is the highest MSRSZ of 2030, the voided row's 7, plus one.
    const ClosingResult ra = Merlegjegylezar(env, a, exportFile, 2030);
    EXPECT_EQ(ra.serial, 8);
    EXPECT_EQ(Merlegjegylezar(env, b, exportFile, 2030).serial, 9);
    // The first ticket of a new year gets 1.
    EXPECT_EQ(Merlegjegylezar(env, c, exportFile, 2031).serial, 1);
    // Each successful closing exports its ticket once, in closing order.
    EXPECT_EQ(exported, (QList<int>{a, b, c}));

    Tmerlegjegy t;
    TicketLoad(env, t, a);
    // Closing stores the year passed to it, sets FLAG to 'C' and sets PRINTIDO to the current
    // time.
    EXPECT_EQ(t.mev, 2030);
    EXPECT_EQ(t.flag, QStringLiteral("C"));
    EXPECT_TRUE(t.printido.isValid());
    EXPECT_LE(qAbs(t.printido.secsTo(QDateTime::currentDateTime())), 60);

    // A closed ticket is not numbered again.
    const ClosingResult again = Merlegjegylezar(env, a, exportFile, 2030);
    // Closing a ticket that is already closed returns serial 0, keeps MSRSZ and exports nothing
    // (the export count stays 3).
    EXPECT_EQ(again.serial, 0);
    EXPECT_EQ(Col(a, QStringLiteral("MSRSZ")).toInt(), 8);
    EXPECT_EQ(exported.size(), 3);

    // Without a year: the current one.
    const int d = OpenTicket(38000, 14000);
    // Without a year argument the current calendar year is used, and no export function is passed.
    const ClosingResult rd = Merlegjegylezar(env, d);
    EXPECT_EQ(rd.year, QDate::currentDate().year());
    EXPECT_EQ(Col(d, QStringLiteral("MEV")).toInt(), QDate::currentDate().year());
}

TEST_P(TicketFlow, DeleteOnlyOpenVoidOnlyClosedRestoreOnlyVoided)
{
    const int open = OpenTicket(38000, 14000);
    const int closed = OpenTicket(38000, 14000);
    // An empty export function is passed, so this closing leaves exported empty.
    Merlegjegylezar(env, closed, {}, 2026);

    // Each call here targets a ticket in the wrong state (delete needs open, void needs closed,
    // restore needs voided); each returns false, and none of them exports.
    EXPECT_FALSE(DeleteOpenTicket(env, closed));
    EXPECT_FALSE(VoidTicket(env, open, exportFile));
    EXPECT_FALSE(RestoreTicket(env, closed, exportFile));
    EXPECT_TRUE(exported.isEmpty());

    EXPECT_TRUE(VoidTicket(env, closed, exportFile));
    EXPECT_EQ(Col(closed, QStringLiteral("FLAG")).toString(), QStringLiteral("D"));
    // Voiding changes FLAG to 'D' but keeps the serial, 1 as the first closing of 2026 in this
    // database.
    EXPECT_EQ(Col(closed, QStringLiteral("MSRSZ")).toInt(), 1); // the number stays
    EXPECT_TRUE(RestoreTicket(env, closed, exportFile));
    EXPECT_EQ(Col(closed, QStringLiteral("FLAG")).toString(), QStringLiteral("C"));
    // Void and restore each exported the ticket once.
    EXPECT_EQ(exported, (QList<int>{closed, closed}));

    EXPECT_TRUE(DeleteOpenTicket(env, open));
    EXPECT_FALSE(Col(open, QStringLiteral("MERLEGID")).isValid());
}

TEST_P(TicketFlow, FullCloneCopiesTheWeightsPlainCloneTakesTheVehiclesStoredTare)
{
    const int src = OpenTicket(38000, 14000);
    const QDateTime tb = At(2026, 5, 2, 7, 0, 0), tt = At(2026, 5, 2, 8, 0, 0);
    // Fills almost every copyable field, together with an image and a delivery note number, to
    // show which of them a clone takes.
    Exec(QStringLiteral("UPDATE TMERLEG SET BTTOIDO=?, TARAIDO=?, KEZITARA=1, DB=40, LEVONAS=100, LEVOK=1, "
                        "NETTO=23900, TISZTA=23000, SZARITALG=1, SZEMET=2.5, VIZ=15, MEGJ='első', DEF='fajta=X|', "
                        "BIMG='b.jpg', SZALLIDC='SZ-0001/A' WHERE MERLEGID=?"),
         {tb, tt, src});
    Merlegjegylezar(env, src, {}, 2026);
    const QDateTime stored = At(2025, 12, 1, 6, 0, 0);
    // A vehicle row for the same plate with a stored tare and its time; only the plain clone uses
    // it.
    Exec(QStringLiteral("INSERT INTO TGK (FRSZ, DTARA, DTARAIDO, AKTIV) VALUES ('ABC-123', 13500, ?, 1)"), {stored});

    Tmerlegjegy full;
    // A full clone gets a new, higher id and is open (no flag, year or serial); it keeps prefix,
    // parties, both weights with their times and manual flag, quantity, deduction, net, clean
    // weight, drying inputs, comment and DEF, but not the images or the delivery note number, and
    // it gets its own creation time.
    TicketLoad(env, full, MakeKlon(env, src, true));
    EXPECT_GT(full.merlegid, src);
    EXPECT_EQ(full.flag, QString());
    EXPECT_EQ(full.mev, 0);
    EXPECT_EQ(full.msrsz, 0);
    EXPECT_EQ(full.pre, QStringLiteral("K1"));
    EXPECT_EQ(full.frsz, QStringLiteral("ABC-123"));
    EXPECT_EQ(full.cikk, cikk);
    EXPECT_EQ(full.mnem, mnem);
    EXPECT_EQ(full.partner, partner);
    EXPECT_EQ(full.btto, 38000);
    EXPECT_EQ(full.tara, 14000);
    EXPECT_EQ(full.bttoido, tb);
    EXPECT_EQ(full.taraido, tt);
    EXPECT_TRUE(full.kezitara);
    EXPECT_EQ(full.db, 40);
    EXPECT_EQ(full.levonas, 100);
    EXPECT_EQ(full.netto, 23900);
    EXPECT_EQ(full.tiszta, 23000);
    EXPECT_EQ(full.szaritalg, 1);
    EXPECT_DOUBLE_EQ(full.szemet, 2.5);
    EXPECT_EQ(full.megj, QStringLiteral("első"));
    EXPECT_EQ(full.def, QStringLiteral("fajta=X|"));
    EXPECT_TRUE(full.bimg.isEmpty());
    EXPECT_TRUE(full.szallidc.isEmpty());
    EXPECT_TRUE(full.crido.isValid());

    Tmerlegjegy plain;
    // A plain clone leaves the gross at 0 and takes the tare and tare time stored for the plate in
    // TGK (13500), with net 0; article and VIZ are still copied.
    TicketLoad(env, plain, MakeKlon(env, src, false));
    EXPECT_EQ(plain.btto, 0);
    EXPECT_EQ(plain.tara, 13500);
    EXPECT_EQ(plain.taraido, stored);
    EXPECT_EQ(plain.netto, 0);
    EXPECT_EQ(plain.cikk, cikk);
    EXPECT_DOUBLE_EQ(plain.viz, 15);

    // A source id with no ticket gives 0 instead of an id.
    EXPECT_EQ(MakeKlon(env, 99999, true), 0);
}

TEST(DeliveryNotePattern, PrefixDigitsSuffix)
{
    struct Case
    {
        const char* pattern;
        qint64 number;
        const char* text;
    };
    // The "#" run gives a zero-padded width: "####" with 42 gives "0042", while 10000, being
    // wider, is not cut. In "SZ-#/#A" both "#" count toward a width of 2, but the digits go where
    // the first one stands, giving "SZ-03/A".
    const Case cases[] = {
        {"SZ-####/A", 42, "SZ-0042/A"},
        {"SZ-####/A", 10000, "SZ-10000/A"},
        {"SZ-#/#A", 3, "SZ-03/A"}, // later "#"s are dropped but count in the width
        {"SZL", 8, "SZL8"},         // no "#": the next number, not padded
        {"####", 7, "0007"},
    };
    for (const Case& c : cases) {
        const DeliveryNotePattern p = DeliveryNotePattern::Parse(QString::fromUtf8(c.pattern));
        EXPECT_EQ(p.Format(c.number), QString::fromUtf8(c.text)) << c.pattern;
        // NumberOf reverses Format: every text made by Format reads back as the same number.
        EXPECT_EQ(p.NumberOf(QString::fromUtf8(c.text)), std::optional<qint64>(c.number)) << c.pattern;
    }
    const DeliveryNotePattern p = DeliveryNotePattern::Parse(QStringLiteral("SZ-####/A"));
    // Not matching: no digits, a non-digit within the digits, another suffix, a text before the
    // prefix and a missing suffix all give no number.
    for (const char* other : {"SZ-/A", "SZ-12x4/A", "SZ-0042/B", "XSZ-0042/A", "SZ-0042"})
        EXPECT_FALSE(p.NumberOf(QString::fromUtf8(other))) << other;
}

TEST_P(TicketFlow, DeliveryNoteNumberGoesByValueNotByTextOrder)
{
    // Notes of other patterns and a text order that puts SZ-9999/A above SZ-10000/A.
    for (const char* note : {"SZ-9999/A", "SZ-0041/A", "SZ-99999/B", "SZ-ABCD/A", "XY-50000/A"})
        Exec(QStringLiteral("INSERT INTO TMERLEG (MEV, MSRSZ, FLAG, SZALLIDC) VALUES (0, 0, '', ?)"),
             {QString::fromUtf8(note)});
    const int a = OpenTicket(38000, 14000), b = OpenTicket(38000, 14000);
    Merlegjegylezar(env, a, {}, 2026);
    Merlegjegylezar(env, b, {}, 2026);

    // A new number is written to SZALLIDC, SZALLIDO is set, and given is true.
    const DeliveryNoteResult ra = PutSzallLevSrsz(env, a);
    EXPECT_TRUE(ra.given);
    EXPECT_EQ(ra.number, QStringLiteral("SZ-10000/A"));
    EXPECT_EQ(Col(a, QStringLiteral("SZALLIDC")).toString(), QStringLiteral("SZ-10000/A"));
    EXPECT_TRUE(Col(a, QStringLiteral("SZALLIDO")).toDateTime().isValid());
    EXPECT_EQ(PutSzallLevSrsz(env, b).number, QStringLiteral("SZ-10001/A"));

    // A ticket that has its number keeps it.
    const DeliveryNoteResult again = PutSzallLevSrsz(env, a);
    // A second call returns the number the ticket already has, with given false.
    EXPECT_FALSE(again.given);
    EXPECT_EQ(again.number, QStringLiteral("SZ-10000/A"));
}

TEST_P(TicketFlow, DeliveryNoteWithoutHashesAndWithoutPattern)
{
    const int plain = Movement(QStringLiteral("Plain"), QStringLiteral("K"), QStringLiteral("SZL"));
    const int none = Movement(QStringLiteral("None"), QStringLiteral("K"), QString());
    const int a = OpenTicket(), b = OpenTicket(), c = OpenTicket();
    // Tickets a and b take the pattern without "#"; c takes the movement with an empty pattern.
    Exec(QStringLiteral("UPDATE TMERLEG SET MNEM=? WHERE MERLEGID IN (?, ?)"), {plain, a, b});
    Exec(QStringLiteral("UPDATE TMERLEG SET MNEM=? WHERE MERLEGID=?"), {none, c});
    // With no "#" the next value is appended unpadded: 1, then 2.
    EXPECT_EQ(PutSzallLevSrsz(env, a).number, QStringLiteral("SZL1"));
    EXPECT_EQ(PutSzallLevSrsz(env, b).number, QStringLiteral("SZL2"));
    const DeliveryNoteResult rc = PutSzallLevSrsz(env, c);
    // An empty pattern gives no number, and given is false.
    EXPECT_FALSE(rc.given);
    EXPECT_TRUE(rc.number.isEmpty());
}

// Every TicketFlow test runs against both the embedded engine and the server; TargetParamName puts
// the target into the test name.
INSTANTIATE_TEST_SUITE_P(Targets, TicketFlow, ::testing::Values(fbtest::Target::Embedded, fbtest::Target::Server),
                         TargetParamName);

} // namespace
