/*
 * Checks the ticket list code on in-memory rows, with no database: TicketListValues derives the
 * computed list columns from a row map, TicketListColumns gives their names, captions, widths and
 * visibility, TicketFromRow builds a Tmerlegjegy from a row, and PlanDryingRecalc picks the
 * tickets whose stored drying values differ from a new computation. The ListColumns fixture fills
 * one TicketEnv from a parameter store, site options, Hungarian texts and field definitions, and
 * the first three functions take that env.
 */
#include "tickets/ticketlist.h"

#include "core/params.h"
#include "core/siteoptions.h"
#include "support/ticketfixture.h"

#include <gtest/gtest.h>

using namespace zorb;
using namespace tickettest;

namespace {

// Row keys are upper-case column names. PRE K1, MEV 2024 and MSRSZ 12 give the id "K1-24/0012",
// and DEF holds "key=value|" pairs that become the fajta and szallitole columns.
TicketRow Row(const QString& tipus, int netto, int tiszta, int db, const QString& megys = QStringLiteral("zsák"))
{
    return {{QStringLiteral("MERLEGID"), 1234},     {QStringLiteral("PRE"), QStringLiteral("K1")},
            {QStringLiteral("MEV"), 2024},          {QStringLiteral("MSRSZ"), 12},
            {QStringLiteral("MNEMTIPUS"), tipus},   {QStringLiteral("NETTO"), netto},
            {QStringLiteral("TISZTA"), tiszta},     {QStringLiteral("DB"), db},
            {QStringLiteral("MEGYS"), megys},
            {QStringLiteral("DEF"), QStringLiteral("fajta=Mv Kolo|szallitole=SZ-77|")}};
}

class ListColumns : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // With this option, type B rows show "M1234" (from MERLEGID 1234) and other types show
        // nothing; an empty option hides the column.
        params.setOption(QStringLiteral("prt.mintaszam"), QStringLiteral("M%d|B"));
        env.options = ReadSiteOptions(params);
        env.params = &params;
        env.translate = Translations(HungarianTexts());
        env.fields = ParseMezodefs({QStringLiteral("fajta|Fajta|L|20||"),
                                    QStringLiteral("szallitolevelszam|Szállítólevél||20||")});
    }
    ParamStore params;
    TicketEnv env;
};

TEST_F(ListColumns, ValuesOfARow)
{
    struct Case
    {
        QString tipus;
        int netto, tiszta, db;
        QVariantMap expected;
    };
    // Type B keeps the signs of net and clean, type K negates both, and type X keeps -300. DB
    // shows with a space as thousands separator and the unit, is empty when 0, and -5 is shown as
    // it is.
    const QList<Case> cases = {
        {QStringLiteral("B"), 24560, 23949, 1200,
         {{QStringLiteral("mjegyid"), QStringLiteral("K1-24/0012")}, {QStringLiteral("nettopm"), 24560},
          {QStringLiteral("tisztapm"), 23949}, {QStringLiteral("dbmegys"), QStringLiteral("1 200 zsák")},
          {QStringLiteral("mintaszam"), QStringLiteral("M1234")}, {QStringLiteral("fajta"), QStringLiteral("Mv Kolo")},
          {QStringLiteral("szallitole"), QStringLiteral("SZ-77")}}},
        {QStringLiteral("K"), 24560, 23949, 0,
         {{QStringLiteral("mjegyid"), QStringLiteral("K1-24/0012")}, {QStringLiteral("nettopm"), -24560},
          {QStringLiteral("tisztapm"), -23949}, {QStringLiteral("dbmegys"), QString()},
          {QStringLiteral("mintaszam"), QString()}, {QStringLiteral("fajta"), QStringLiteral("Mv Kolo")},
          {QStringLiteral("szallitole"), QStringLiteral("SZ-77")}}},
        {QStringLiteral("X"), -300, 0, -5,
         {{QStringLiteral("mjegyid"), QStringLiteral("K1-24/0012")}, {QStringLiteral("nettopm"), -300},
          {QStringLiteral("tisztapm"), 0}, {QStringLiteral("dbmegys"), QStringLiteral("-5 zsák")},
          {QStringLiteral("mintaszam"), QString()}, {QStringLiteral("fajta"), QStringLiteral("Mv Kolo")},
          {QStringLiteral("szallitole"), QStringLiteral("SZ-77")}}},
    };
    for (const Case& c : cases) {
        const QVariantMap v = TicketListValues(env, Row(c.tipus, c.netto, c.tiszta, c.db));
        // The key lists must match too, so no column may be missing or extra.
        EXPECT_EQ(v.keys(), c.expected.keys()) << c.tipus.toStdString();
        for (auto it = c.expected.begin(); it != c.expected.end(); ++it)
            EXPECT_EQ(v.value(it.key()).toString(), it.value().toString())
                << c.tipus.toStdString() << " " << it.key().toStdString();
    }
}

TEST_F(ListColumns, ColumnsWithCaptions)
{
    QList<TicketListColumn> cols = TicketListColumns(env);
    QStringList names, captions;
    for (const TicketListColumn& c : cols) {
        names << c.name;
        captions << c.caption;
    }
    EXPECT_EQ(names, (QStringList{QStringLiteral("mjegyid"), QStringLiteral("nettopm"), QStringLiteral("tisztapm"),
                                  QStringLiteral("dbmegys"), QStringLiteral("mintaszam"), QStringLiteral("fajta"),
                                  QStringLiteral("szallitole")}));
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Mérlegjegy"), QStringLiteral("Nettó+/-"),
                                     QStringLiteral("Tiszta+/-"), QStringLiteral("Mennyiség"),
                                     QStringLiteral("Mintaszám"), QStringLiteral("Fajta"),
                                     QStringLiteral("Szállítólevél")}));
    EXPECT_TRUE(cols[4].visible);
    EXPECT_EQ(cols[5].width, 10);

    // Clearing the option and reading the site options again hides the mintaszam column.
    params.setOption(QStringLiteral("prt.mintaszam"), QString());
    env.options = ReadSiteOptions(params);
    EXPECT_FALSE(TicketListColumns(env)[4].visible);
}

TEST_F(ListColumns, RecordFromARowCutsTextsAndReadsFlags)
{
    TicketRow row = Row(QStringLiteral("B"), 100, 90, 0);
    // Read despite its lower-case key; the 40 characters are cut to 30.
    row.insert(QStringLiteral("frsz"), QString(40, QLatin1Char('X'))); // any letter case
    // Any non-zero value reads as true, and a null reads as false.
    row.insert(QStringLiteral("KEZIBTTO"), 2);
    row.insert(QStringLiteral("KEZITARA"), QVariant());
    row.insert(QStringLiteral("PRINTIDO"), QVariant());
    row.insert(QStringLiteral("CRIDO"), At(2024, 1, 2, 3, 4, 5));
    row.insert(QStringLiteral("SZEMET"), 2.5);
    const Tmerlegjegy t = TicketFromRow(env, row);
    EXPECT_EQ(t.merlegid, 1234);
    EXPECT_EQ(t.mjegyid, QStringLiteral("K1-24/0012"));
    EXPECT_EQ(t.frsz.size(), 30);
    EXPECT_TRUE(t.kezibtto);
    EXPECT_FALSE(t.kezitara);
    EXPECT_FALSE(t.printido.isValid());
    EXPECT_EQ(t.crido, At(2024, 1, 2, 3, 4, 5));
    EXPECT_DOUBLE_EQ(t.szemet, 2.5);
    EXPECT_EQ(t.netto, 100);
}

TEST(DryingRecalc, OnlyMethodsOtherThanZeroWhoseValuesDiffer)
{
    auto row = [](int id, int method, int netto, int tiszta, int viz, int rosta) {
        return TicketRow{{QStringLiteral("MERLEGID"), id},       {QStringLiteral("SZARITALG"), method},
                         {QStringLiteral("NETTO"), netto},       {QStringLiteral("CIKK"), 5},
                         {QStringLiteral("SZEMET"), 2.0},        {QStringLiteral("VIZ"), 18.0},
                         {QStringLiteral("ELOROSTA"), 0},        {QStringLiteral("ROSTA"), rosta},
                         {QStringLiteral("VIZELVONAS"), viz},    {QStringLiteral("TISZTA"), tiszta}};
    };
    // Only row 3 needs an update: row 1 has method 0, row 2 already holds what the computation
    // gives, and row 4's method gives nothing to compute.
    const QList<TicketRow> rows = {
        row(1, 0, 10000, 10000, 0, 0),       // no drying: untouched
        row(2, 1, 10000, 9298, 502, 200),    // already right
        row(3, 1, 10000, 10000, 0, 0),       // stale
        row(4, 7, 10000, 1, 1, 1),           // unknown method: nothing to compute
    };
    QList<int> asked;
    const QList<DryingUpdate> updates = PlanDryingRecalc(
        rows,
        [&](int article) {
            asked << article;
            return DryingFactors{14, 0.1, 0};
        },
        0);
    ASSERT_EQ(updates.size(), 1);
    EXPECT_EQ(updates[0].merlegid, 3);
    // The update for row 3 carries the same values row 2 already holds, since both have the same
    // net and inputs.
    EXPECT_EQ(updates[0].result, (DryingResult{9298, 502, 200, 0}));
}

} // namespace
