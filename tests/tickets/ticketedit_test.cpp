// The editor's rules without a window: movement kind rules, the recalculation, saving a new
// and a closed ticket, the per-unit deduction surviving a re-open, the stored tare rule and
// the remark choices, on a database built from the real schema.

#include "tickets/ticketedit.h"

#include "core/params.h"
#include "tickets/deffields.h"

#include "ticketdb_fixture.h"
#include "support/ticketfixture.h"

using namespace zorb;
using namespace tickettest;

namespace {

// Adds helpers that insert movement kinds with their switches and count TMERLEG rows.
class TicketEdit : public TicketDbTest
{
protected:
    // A movement kind with its switches; returns its id.
    int Kind(const QString& name, const QString& type, bool drying, bool quantity, int kontener, int kalo,
             const QString& def = {})
    {
        // DEF holds the per-kind switches for the definable fields, such as fajta=1|szin=0|.
        return int(Exec(QStringLiteral("INSERT INTO TMNEM (ROVIDNEV, HOSSZUNEV, TIPUS, SZARIT, DB, KONTENER, KALO, "
                                       "AKTIV, DEF) VALUES (?, ?, ?, ?, ?, ?, ?, 1, ?) RETURNING MNEMID"),
                        {name, name, type, drying ? 1 : 0, quantity ? 1 : 0, kontener, kalo, def}));
    }
    int Count(const QString& where = QStringLiteral("1=1"))
    {
        // where is appended to the SQL text rather than bound, so callers pass literal conditions;
        // with no argument every row counts.
        return Value(QStringLiteral("SELECT COUNT(*) FROM TMERLEG WHERE ") + where).toInt();
    }
};

TEST_P(TicketEdit, MovementKindDecidesRowsDeductionModeAndDryingMethod)
{
    // The default drying method reaches the ticket only for kinds with drying on, so szaritalg is
    // 1 or 0 by each case's drying flag.
    env.options.cropDrying.defaultMethod = 1;
    // Two definable fields, with each kind's DEF switching fajta on and szin off, give the fields
    // row {true, false} in every case.
    env.fields = ParseMezodefs({QStringLiteral("fajta|Fajta|V|20|A,B||"), QStringLiteral("szin|Szín||10|||")});
    struct Case
    {
        bool drying, quantity;
        int kontener, kalo;
        int levok, szaritalg;
        bool unitRow, deductionRow, readOnly;
    };
    // Case 1 switches nothing on. Case 2 has both kontener and kalo, and container mode 1 wins
    // with an editable deduction and no unit row. Case 3 is per-unit mode 2, with the unit row and
    // a read-only deduction derived from it. Case 4 is per-unit without quantity, so it has no
    // unit row, yet its deduction is still read-only.
    const Case cases[] = {
        {false, false, 0, 0, 0, 0, false, false, false},
        {true, true, 1, 1, 1, 1, false, true, false}, // container wins over per-unit
        {true, true, 0, 1, 2, 1, true, true, true},
        {false, false, 0, 1, 2, 0, false, true, true}, // per-unit without the quantity row
    };
    int n = 0;
    for (const Case& c : cases) {
        // K1 to K4 keep the kind names distinct. Every kind has type B, which ApplyKindRules
        // copies into the ticket.
        const int id = Kind(QStringLiteral("K%1").arg(++n), QStringLiteral("B"), c.drying,
                            c.quantity, c.kontener, c.kalo, QStringLiteral("fajta=1|szin=0|"));
        const KindRules rules = ReadKindRules(env, id);
        TicketEditState s;
        ApplyKindRules(env, s, rules);
        const KindRows rows = RowsForKind(rules, env.fields);
        // Labels each failure with the kind id.
        SCOPED_TRACE(id);
        EXPECT_EQ(s.ticket.levok, c.levok);
        EXPECT_EQ(s.ticket.szaritalg, c.szaritalg);
        EXPECT_EQ(s.ticket.mnemtipus, QStringLiteral("B"));
        EXPECT_EQ(rows.quantity, c.quantity);
        EXPECT_EQ(rows.unitDeduction, c.unitRow);
        EXPECT_EQ(rows.deduction, c.deductionRow);
        EXPECT_EQ(rows.deductionReadOnly, c.readOnly);
        EXPECT_EQ(rows.drying, c.drying);
        EXPECT_EQ(rows.fields, (QList<bool>{true, false}));
    }
    // No movement kind: nothing applies.
    const KindRows none = RowsForKind(ReadKindRules(env, 0), env.fields);
    EXPECT_FALSE(none.quantity || none.deduction || none.drying);
}

TEST_P(TicketEdit, MethodTwoRaisesALowImpurityToTwo)
{
    // Under method 2, applying the kind rules raises an impurity below 2 to 2: 1.5 and 0 become 2,
    // while 3.25 stays.
    env.options.cropDrying.defaultMethod = 2;
    const KindRules rules = ReadKindRules(env, Kind(QStringLiteral("Be"), QStringLiteral("B"), true, false, 0, 0));
    using Pair = std::pair<double, double>;
    for (const auto& [typed, expected] : {Pair{1.5, 2.0}, Pair{0.0, 2.0}, Pair{3.25, 3.25}}) {
        TicketEditState s;
        s.ticket.szemet = typed;
        ApplyKindRules(env, s, rules);
        EXPECT_EQ(s.ticket.szemet, expected);
        EXPECT_EQ(DecimalText(s.ticket.szemet, 2), DecimalText(expected, 2));
    }
    // Method 1 leaves an impurity of 1.5 as typed.
    EXPECT_EQ(ImpurityForMethod(1, 1.5), 1.5);
}

TEST(TicketEditRules, ZeroImpurityAndMoistureGiveCleanEqualToNetWhateverTheMethod)
{
    // With no impurity or moisture, each method from 0 to kMaxDryingMethod must give clean equal
    // to net, 30000 - 12000 = 18000. It must also overwrite the stale tiszta and rosta and leave
    // the ticket marked as not dried.
    const TicketEnv env;
    for (int method = 0; method <= kMaxDryingMethod; ++method) {
        TicketEditState s;
        s.article = {14.0, 0.1, 0.5};
        s.ticket.szaritalg = quint8(method);
        s.ticket.btto = 30000;
        s.ticket.tara = 12000;
        s.ticket.tiszta = 1; // stale values of an earlier calculation
        s.ticket.rosta = 5;
        TicketRecalc(env, s);
        SCOPED_TRACE(method);
        EXPECT_EQ(s.ticket.netto, 18000);
        EXPECT_EQ(s.ticket.tiszta, 18000);
        EXPECT_EQ(s.ticket.rosta + s.ticket.vizelvonas + s.ticket.elorosta, 0);
        EXPECT_FALSE(s.dried);
    }
}

TEST(TicketEditRules, RecalculationDeductsByModeAndDries)
{
    const TicketEnv env;
    TicketEditState s;
    // Base moisture 14, factor 0.1 and storage loss 0.
    s.article = {14.0, 0.1, 0};
    s.ticket.btto = 25000;
    s.ticket.tara = 14800;
    s.ticket.db = 40;
    s.unitDeduction = 5.5;
    s.ticket.levonas = 999;
    // Mode none zeroes the stored deduction of 999 and the unit deduction, so the net is 25000 -
    // 14800 = 10200.
    s.ticket.levok = kDeductionNone;
    TicketRecalc(env, s);
    EXPECT_EQ(s.ticket.levonas, 0);
    EXPECT_EQ(s.unitDeduction, 0);
    EXPECT_EQ(s.ticket.netto, 10200);

    // Container mode keeps the typed 200 but clears the unit deduction: 10200 - 200 = 10000.
    s.ticket.levok = kDeductionContainer;
    s.ticket.levonas = 200;
    s.unitDeduction = 5.5;
    TicketRecalc(env, s);
    EXPECT_EQ(s.ticket.levonas, 200);
    EXPECT_EQ(s.unitDeduction, 0);
    EXPECT_EQ(s.ticket.netto, 10000);

    // Per-unit mode multiplies the quantity by the unit deduction, 40 × 5.5 = 220, which gives
    // 10200 - 220 = 9980.
    s.ticket.levok = kDeductionPerUnit;
    s.unitDeduction = 5.5;
    TicketRecalc(env, s);
    EXPECT_EQ(s.ticket.levonas, 220);
    EXPECT_EQ(s.ticket.netto, 9980);

    // The worked example of method 1 on a net of 10 000.
    s.ticket.levok = kDeductionNone;
    // Gross 24800 in mode none gives net 10000, and drying yields the same 9298, 200 and 502 as
    // ComputeDrying on that net.
    s.ticket.btto = 24800;
    s.ticket.szaritalg = 1;
    s.ticket.szemet = 2;
    s.ticket.viz = 18;
    TicketRecalc(env, s);
    EXPECT_TRUE(s.dried);
    EXPECT_EQ(s.ticket.netto, 10000);
    EXPECT_EQ(s.ticket.tiszta, 9298);
    EXPECT_EQ(s.ticket.rosta, 200);
    EXPECT_EQ(s.ticket.vizelvonas, 502);

    // A negative net is not dried.
    s.ticket.btto = 1000;
    TicketRecalc(env, s);
    EXPECT_FALSE(s.dried);
    EXPECT_EQ(s.ticket.tiszta, s.ticket.netto);
}

TEST_P(TicketEdit, SaveInsertsANewTicketAndUpdatesAClosedOneWithoutTouchingItsNumber)
{
    // TicketClear with env puts this prefix into the new ticket, which loads back as K1.
    env.stationPrefix = QStringLiteral("K1");
    const int cikk = Article(QStringLiteral("Búza"), 14.0, 0.1);
    const int partner = Partner(QStringLiteral("Kovács Kft."));
    const int mnem = Kind(QStringLiteral("Be"), QStringLiteral("B"), true, false, 0, 0);
    TicketEditState s;
    TicketClear(s.ticket, env);
    s.ticket.frsz = QStringLiteral("ABC-123");
    s.ticket.cikk = cikk;
    s.ticket.partner = partner;
    s.ticket.mnem = mnem;
    s.ticket.mnemtipus = QStringLiteral("B");
    s.ticket.btto = 30000;
    s.ticket.bttoido = At(2025, 6, 1, 8, 0, 0);
    s.ticket.szaritalg = 1;
    s.ticket.szemet = 2;
    s.ticket.viz = 18;
    s.ticket.megj = QStringLiteral("első ' rakomány");
    s.ticket.def = QStringLiteral("fajta=A|");
    // The drying factors are read from the stored article before recalculating.
    s.article = ArticleDryingFactors(conn, cikk);
    TicketRecalc(env, s);
    // A new ticket is inserted, and its new id is also written back into s.ticket.
    const int id = TicketSave(env, s.ticket);
    ASSERT_GT(id, 0);
    EXPECT_EQ(s.ticket.merlegid, id);
    EXPECT_EQ(Count(), 1);

    Tmerlegjegy back;
    TicketLoad(env, back, id);
    EXPECT_EQ(back.pre, QStringLiteral("K1"));
    // The new ticket stays open with an empty flag. No tare was weighed, so net equals the gross
    // of 30000 and the tare time stays invalid, while saving sets the creation time.
    EXPECT_EQ(back.flag, QString());
    EXPECT_EQ(back.frsz, QStringLiteral("ABC-123"));
    EXPECT_EQ(back.cikknev, QStringLiteral("Búza"));
    EXPECT_EQ(back.partnernev, QStringLiteral("Kovács Kft."));
    EXPECT_EQ(back.mnemtipus, QStringLiteral("B"));
    EXPECT_EQ(back.fuvar, 0);
    EXPECT_EQ(back.btto, 30000);
    EXPECT_EQ(back.netto, 30000);
    EXPECT_EQ(back.tiszta, s.ticket.tiszta);
    // Clean plus all deductions adds back up to the net.
    EXPECT_EQ(back.tiszta + back.rosta + back.vizelvonas + back.elorosta, back.netto);
    EXPECT_EQ(back.bttoido, At(2025, 6, 1, 8, 0, 0));
    EXPECT_FALSE(back.taraido.isValid());
    EXPECT_TRUE(back.crido.isValid());
    // The quote in the remark must come back unchanged.
    EXPECT_EQ(back.megj, QStringLiteral("első ' rakomány"));
    EXPECT_EQ(back.def, QStringLiteral("fajta=A|"));

    // Closed by the workflow; a correction keeps number, state and times.
    Exec(QStringLiteral("UPDATE TMERLEG SET MEV = 2025, MSRSZ = 7, FLAG = 'C', PRINTIDO = ?, TARA = 10000, "
                        "TARAIDO = ? WHERE MERLEGID = ?"),
         {At(2025, 6, 1, 9, 0, 0), At(2025, 6, 1, 8, 50, 0), id});
    TicketEditState closed;
    LoadEditState(env, closed, id);
    closed.ticket.megj = QStringLiteral("javítva");
    TicketRecalc(env, closed);
    // Saving the closed ticket updates the same row. The count stays 1; number, flag, print time,
    // weighing times and creation time are kept, and net becomes 30000 - 10000 = 20000.
    EXPECT_EQ(TicketSave(env, closed.ticket), id);
    EXPECT_EQ(Count(), 1);
    Tmerlegjegy after;
    TicketLoad(env, after, id);
    EXPECT_EQ(after.mev, 2025);
    EXPECT_EQ(after.msrsz, 7);
    EXPECT_EQ(after.flag, QStringLiteral("C"));
    EXPECT_EQ(after.printido, At(2025, 6, 1, 9, 0, 0));
    EXPECT_EQ(after.bttoido, At(2025, 6, 1, 8, 0, 0));
    EXPECT_EQ(after.taraido, At(2025, 6, 1, 8, 50, 0));
    EXPECT_EQ(after.crido, back.crido);
    EXPECT_EQ(after.netto, 20000);
    EXPECT_EQ(after.megj, QStringLiteral("javítva"));
}

TEST_P(TicketEdit, PerUnitDeductionSurvivesReopeningAndSavingAgain)
{
    // A kind with kalo 1 and quantity but no drying, which ApplyKindRules turns into per-unit
    // mode.
    const int mnem = Kind(QStringLiteral("Zsák"), QStringLiteral("B"), false, true, 0, 1);
    TicketEditState s;
    TicketClear(s.ticket, env);
    s.ticket.mnem = mnem;
    ApplyKindRules(env, s, ReadKindRules(env, mnem));
    s.ticket.btto = 20000;
    s.ticket.tara = 8000;
    s.ticket.db = 3;
    s.unitDeduction = 12.4;
    TicketRecalc(env, s);
    // 3 × 12.4 = 37.2 is stored as the whole 37.
    ASSERT_EQ(s.ticket.levonas, 37);
    const int id = TicketSave(env, s.ticket);

    // Re-opened: the unit deduction is derived from the stored deduction and quantity, so
    // the recalculation and the next save keep the deduction.
    TicketEditState again;
    LoadEditState(env, again, id);
    // Re-opening derives the unit deduction as levonas / db = 37 / 3. Multiplying by 3 gives 37
    // again, so the net stays 20000 - 8000 - 37 = 11963.
    EXPECT_NEAR(again.unitDeduction, 37.0 / 3.0, 1e-9);
    ApplyKindRules(env, again, ReadKindRules(env, again.ticket.mnem));
    TicketRecalc(env, again);
    EXPECT_EQ(again.ticket.levonas, 37);
    TicketSave(env, again.ticket);
    EXPECT_EQ(Value(QStringLiteral("SELECT LEVONAS FROM TMERLEG WHERE MERLEGID = ?"), {id}).toInt(), 37);
    EXPECT_EQ(Value(QStringLiteral("SELECT NETTO FROM TMERLEG WHERE MERLEGID = ?"), {id}).toInt(), 11963);

    // No quantity: nothing to derive from.
    Tmerlegjegy none;
    none.levonas = 50;
    // With db 0 the unit deduction is 0, whatever levonas holds.
    EXPECT_EQ(UnitDeductionOf(none), 0.0);
}

TEST(TicketEditRules, StoredTareIsTakenIntoAnEmptyTareAndAskedForOverADifferentOne)
{
    struct Case
    {
        const char* current;
        int stored;
        StoredTare rule;
    };
    // An empty, blank or 0 current tare takes a stored 15000, and a different 14000 asks first. An
    // equal value, or a stored 0, keeps the current tare.
    for (const Case& c : {Case{"", 15000, StoredTare::Take}, Case{"0", 15000, StoredTare::Take},
                          Case{" ", 15000, StoredTare::Take}, Case{"14000", 15000, StoredTare::Ask},
                          Case{"15000", 15000, StoredTare::Keep}, Case{"14000", 0, StoredTare::Keep},
                          Case{"", 0, StoredTare::Keep}}) {
        EXPECT_EQ(StoredTareRule(QString::fromUtf8(c.current), c.stored), c.rule) << c.current << " " << c.stored;
    }
}

TEST(TicketEditRules, DecimalsAreReadWithCommaOrPointAndTheDefTextHasEveryField)
{
    // Decimals accept a comma or a point, surrounding spaces are ignored, and an empty text reads
    // as 0.
    EXPECT_EQ(DecimalFromInput(QStringLiteral("1,5")), 1.5);
    EXPECT_EQ(DecimalFromInput(QStringLiteral(" 12.25 ")), 12.25);
    EXPECT_EQ(DecimalFromInput(QString()), 0.0);
    EXPECT_EQ(DecimalText(2, 2), QStringLiteral("2.00"));
    // A moisture of 0 counts as not given and is never below the base; 12 is below 14, and 15 is
    // not.
    EXPECT_TRUE(MoistureBelowBase(12, 14));
    EXPECT_FALSE(MoistureBelowBase(0, 14));
    EXPECT_FALSE(MoistureBelowBase(15, 14));
    const QList<Tmezodef> fields =
        ParseMezodefs({QStringLiteral("fajta|Fajta|V|20|A,B||"), QStringLiteral("szin|Szín||10|||")});
    // Each defined field is written in order as name=value|, with an empty value when it is
    // missing, and a '|' inside a value becomes a space, so piros|kék is written as piros kék.
    EXPECT_EQ(DefTextOf(fields, {{QStringLiteral("szin"), QStringLiteral("piros|kék")}}),
              QStringLiteral("fajta=|szin=piros kék|"));
}

TEST_P(TicketEdit, RemarkChoicesAreKeptInTheFileTableAndTheCachedParameter)
{
    ParamStore params;
    params.set(QStringLiteral("file"), QStringLiteral("merlegmegj"), QStringLiteral("száraz|nedves|"));
    // The cached parameter holds the choices joined by '|', and its trailing separator yields no
    // empty choice.
    EXPECT_EQ(RemarkChoices(&params), (QStringList{QStringLiteral("száraz"), QStringLiteral("nedves")}));
    // Storing writes the cache with no trailing separator and writes one line per choice into
    // merlegmegj.txt; the comma inside a choice is kept.
    StoreRemarkChoices(conn, &params, {QStringLiteral("száraz"), QStringLiteral("dohos, penészes")});
    EXPECT_EQ(params.read(QStringLiteral("file"), QStringLiteral("merlegmegj")),
              QStringLiteral("száraz|dohos, penészes"));
    QStringList lines;
    ASSERT_TRUE(ReadFileLines(conn, QStringLiteral("merlegmegj.txt"), lines));
    EXPECT_EQ(lines, (QStringList{QStringLiteral("száraz"), QStringLiteral("dohos, penészes")}));
    // Stored again (the row is there now): replaced.
    StoreRemarkChoices(conn, nullptr, {QStringLiteral("ép")});
    ASSERT_TRUE(ReadFileLines(conn, QStringLiteral("merlegmegj.txt"), lines));
    EXPECT_EQ(lines, QStringList{QStringLiteral("ép")});
}

TEST_P(TicketEdit, WeighingTimesAreStoredInWholeSecondsWhoeverSetsThem)
{
    // The automatic weighing and the editor hand over the moment of the measurement with its
    // milliseconds; stored, it is whole seconds like the weighing on the ticket page.
    TicketEditState s;
    TicketClear(s.ticket, env);
    s.ticket.frsz = QStringLiteral("ABC-123");
    s.ticket.btto = 30000;
    // The 864 ms is dropped, not rounded, so 8:00:07.864 is stored as 8:00:07.
    s.ticket.bttoido = QDateTime(QDate(2025, 6, 1), QTime(8, 0, 7, 864));
    s.ticket.tara = 11000;
    s.ticket.taraido = QDateTime(QDate(2025, 6, 1), QTime(9, 15, 3, 2));
    TicketRecalc(env, s);
    const int id = TicketSave(env, s.ticket);
    EXPECT_EQ(Value(QStringLiteral("SELECT BTTOIDO FROM TMERLEG WHERE MERLEGID = ?"), {id}).toDateTime(),
              QDateTime(QDate(2025, 6, 1), QTime(8, 0, 7)));
    EXPECT_EQ(Value(QStringLiteral("SELECT TARAIDO FROM TMERLEG WHERE MERLEGID = ?"), {id}).toDateTime(),
              QDateTime(QDate(2025, 6, 1), QTime(9, 15, 3)));
}

// This suite runs only on the embedded engine.
INSTANTIATE_TEST_SUITE_P(Targets, TicketEdit, ::testing::Values(fbtest::Target::Embedded), TargetParamName);

} // namespace
