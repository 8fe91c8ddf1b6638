// Group deduction: which tickets take the laboratory's percentages, their drying results, and
// that the whole group is written in one transaction.

#include "ticketdb_fixture.h"
#include "support/ticketfixture.h"

#include "tickets/groupdeduction.h"
#include "tickets/settlement.h"

using namespace zorb;
using tickettest::TicketDbTest;

namespace {

// Each test creates closed wheat tickets in September 2024. It then runs ApplyGroupDeduction on
// the rows the ticket list would show for that month.
class GroupDeductionDb : public TicketDbTest
{
protected:
    int wheat = 0;
    // Counter that gives each ticket its own MSRSZ and its own print minute.
    int next = 1;

    void SetUp() override
    {
        TicketDbTest::SetUp();
        if (IsSkipped())
            return;
        wheat = Article(QStringLiteral("Búza"), 14.0, 0.1);
    }

    // Inserts a closed ticket with net 20000, all of it clean and with no deductions. Any change
    // the group deduction makes then shows in the columns State reads.
    int Ticket(double impurity, double moisture, int method = 1)
    {
        const int n = next++;
        return int(Exec(QStringLiteral("INSERT INTO TMERLEG (MEV, MSRSZ, FLAG, CIKK, MNEMTIPUS, NETTO, SZARITALG, "
                                       "SZEMET, VIZ, ELOROSTA, ROSTA, VIZELVONAS, TISZTA, PRINTIDO) "
                                       "VALUES (2024, ?, 'C', ?, 'B', 20000, ?, ?, ?, 0, 0, 0, 20000, ?) "
                                       "RETURNING MERLEGID"),
                        {n, wheat, method, impurity, moisture, tickettest::At(2024, 9, 2, 8, n, 0)}));
    }

    QList<TicketRow> Rows()
    {
        TicketFilter f;
        f.state = TicketState::Closed;
        f.from = tickettest::At(2024, 9, 1, 0, 0, 0);
        f.to = tickettest::At(2024, 9, 30, 23, 59, 0);
        // The rows come through the same filter and listing path as the ticket list: closed
        // tickets of September 2024.
        return ListedTicketRows(conn, FilterStr(f).list, {});
    }

    // MERLEGID -> "SZEMET VIZ ELOROSTA ROSTA VIZELVONAS TISZTA" of every ticket.
    QMap<int, QString> State()
    {
        QMap<int, QString> s;
        for (const TicketRow& r : Rows()) {
            QStringList v;
            for (const char* c : {"SZEMET", "VIZ", "ELOROSTA", "ROSTA", "VIZELVONAS", "TISZTA"})
                v << RowValue(r, QString::fromLatin1(c)).toString();
            s.insert(RowValue(r, QStringLiteral("MERLEGID")).toInt(), v.join(QLatin1Char(' ')));
        }
        return s;
    }

    double Percent(int id, const char* column)
    {
        return Value(QStringLiteral("SELECT %1 FROM TMERLEG WHERE MERLEGID = ?").arg(QString::fromLatin1(column)), {id})
            .toDouble();
    }
};

TEST_P(GroupDeductionDb, UnsetMeansBelowOneHundredthUnlessOverwriting)
{
    // 0.005 counts as unset because it is under 0.01. 0.01 itself counts as set and is kept.
    const int unset = Ticket(0.005, 0.005);
    const int set = Ticket(0.01, 0.01);
    const int own = Ticket(3.5, 17.25);
    GroupDeduction g;
    g.setImpurity = g.setMoisture = true;
    g.impurity = 2.5;
    g.moisture = 18.5;
    // The return value is the number of tickets written, here only the unset one.
    EXPECT_EQ(ApplyGroupDeduction(conn, Rows(), g, 0), 1);
    EXPECT_DOUBLE_EQ(Percent(unset, "SZEMET"), 2.5);
    EXPECT_DOUBLE_EQ(Percent(unset, "VIZ"), 18.5);
    EXPECT_DOUBLE_EQ(Percent(set, "SZEMET"), 0.01);
    EXPECT_DOUBLE_EQ(Percent(set, "VIZ"), 0.01);

    // The written ticket carries ComputeDrying's results for its new percentages.
    DryingResult expected;
    // The expected parts come from ComputeDrying with the same net, the article's factors, method
    // 1 and no pre-screening.
    ASSERT_TRUE(ComputeDrying(20000, ArticleDryingFactors(conn, wheat), 1, 2.5, 18.5, 0, expected));
    EXPECT_EQ(Value(QStringLiteral("SELECT TISZTA FROM TMERLEG WHERE MERLEGID = ?"), {unset}).toInt(), expected.tiszta);
    EXPECT_EQ(Value(QStringLiteral("SELECT VIZELVONAS FROM TMERLEG WHERE MERLEGID = ?"), {unset}).toInt(),
              expected.vizelvonas);

    // Only the moisture, overwriting: every ticket takes it, the impurity stays.
    GroupDeduction over;
    // Impurity is not set, so it stays 3.5 on the ticket whose moisture is overwritten, while all
    // three tickets are written.
    over.setMoisture = over.overwriteMoisture = true;
    over.moisture = 16;
    EXPECT_EQ(ApplyGroupDeduction(conn, Rows(), over, 0), 3);
    for (int id : {unset, set, own})
        EXPECT_DOUBLE_EQ(Percent(id, "VIZ"), 16.0) << id;
    EXPECT_DOUBLE_EQ(Percent(own, "SZEMET"), 3.5);
}

TEST_P(GroupDeductionDb, NothingCheckedChangesNothing)
{
    Ticket(0, 0);
    Ticket(2, 18);
    const QMap<int, QString> before = State();
    GroupDeduction g;
    g.impurity = 5;
    g.moisture = 20;
    // Overwrite flags without the matching set flags write nothing: the count is 0 and every
    // column is unchanged.
    g.overwriteImpurity = g.overwriteMoisture = true;
    EXPECT_EQ(ApplyGroupDeduction(conn, Rows(), g, 0), 0);
    EXPECT_EQ(State(), before);
}

TEST_P(GroupDeductionDb, MethodZeroGivesCleanEqualToNet)
{
    const int id = Ticket(0, 0, 0);
    GroupDeduction g;
    g.setImpurity = g.setMoisture = true;
    g.impurity = 4;
    g.moisture = 20;
    // A method 0 ticket is still written and counted, and its whole 20000 stays clean.
    EXPECT_EQ(ApplyGroupDeduction(conn, Rows(), g, 0), 1);
    EXPECT_EQ(Value(QStringLiteral("SELECT TISZTA FROM TMERLEG WHERE MERLEGID = ?"), {id}).toInt(), 20000);
    EXPECT_EQ(Value(QStringLiteral("SELECT ROSTA + VIZELVONAS + ELOROSTA FROM TMERLEG WHERE MERLEGID = ?"), {id}).toInt(),
              0);
}

TEST_P(GroupDeductionDb, AnErrorInTheMiddleLeavesEveryTicketAsItWas)
{
    Ticket(0, 0);
    const int failing = Ticket(0, 0);
    Ticket(0, 0);
    // The server refuses the second ticket's update.
    Exec(QStringLiteral("CREATE EXCEPTION E_LEVON 'refused'"));
    // The trigger refuses updates of the middle ticket only, so the other two could be written.
    Exec(QStringLiteral("CREATE TRIGGER TMERLEG_LEVON FOR TMERLEG BEFORE UPDATE AS BEGIN "
                        "IF (NEW.MERLEGID = %1) THEN EXCEPTION E_LEVON; END")
             .arg(failing));
    const QMap<int, QString> before = State();
    GroupDeduction g;
    g.setImpurity = g.setMoisture = true;
    g.impurity = 2;
    g.moisture = 19;
    // The error reaches the caller. State matching the snapshot shows that no ticket kept a
    // change, so the group is written all or nothing.
    EXPECT_THROW(ApplyGroupDeduction(conn, Rows(), g, 0), fb::FbError);
    EXPECT_EQ(State(), before);
}

// Only the embedded target runs these tests.
INSTANTIATE_TEST_SUITE_P(Targets, GroupDeductionDb, ::testing::Values(fbtest::Target::Embedded),
                         tickettest::TargetParamName);

} // namespace
