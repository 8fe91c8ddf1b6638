// The sample data of the demo installation and the list benchmark: tickets in every state
// over the period, numbered per year, with the master data they refer to.

#include "tools/demodata.h"

#include "tickets/tickethistory.h"

#include "core/sqlkit.h"
#include "support/fbtestdb.h"
#include "support/sqlsource.h"

#include <gtest/gtest.h>

using namespace zorb;

namespace {

// The period runs from November 2025 to February 2026 and so crosses a year end. That is why
// closed and voided tickets fall into exactly two MEV years below.
TEST(DemoData, TicketsInEveryStateOverThePeriodNumberedPerYear)
{
    // Each test uses its own fresh embedded database, with the schema loaded from merleg.sql
    // before any data is generated.
    fbtest::TempDatabase tmp(fbtest::Target::Embedded);
    SqlConnection conn;
    tmp.create(conn.db());
    testutil::RunSqlSource(conn.db(), QStringLiteral("core/sql/merleg.sql"));

    DemoDataSpec spec;
    spec.tickets = 300;
    spec.from = QDateTime(QDate(2025, 11, 1), QTime(6, 0));
    spec.to = QDateTime(QDate(2026, 2, 28), QTime(18, 0));
    const DemoDataResult r = GenerateDemoData(conn, spec);
    EXPECT_EQ(r.tickets, 300);
    // Only lower bounds are checked for partners and vehicles; the generator may make more.
    EXPECT_GE(r.partners, 10);
    EXPECT_GE(r.vehicles, 10);

    auto value = [&](const QString& sql) { return SingleValue(conn, {sql, {}}); };
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM TMERLEG")).toInt(), 300);
    // An empty flag, C and D must each occur at least once, and the flag is streamed into the
    // message.
    for (const char* flag : {"", "C", "D"})
        EXPECT_GT(SingleValue(conn,
                              {QStringLiteral("SELECT COUNT(*) FROM TMERLEG WHERE FLAG=?"),
                               {QString::fromLatin1(flag)}})
                      .toInt(),
                  0)
            << "flag '" << flag << "'";
    // Each of the movement types B, K and X must occur at least once.
    for (const char* type : {"B", "K", "X"})
        EXPECT_GT(SingleValue(conn,
                              {QStringLiteral("SELECT COUNT(*) FROM TMERLEG WHERE MNEMTIPUS=?"),
                               {QString::fromLatin1(type)}})
                      .toInt(),
                  0)
            << type;
    // Creation times must stay inside from..to, both ends inclusive.
    EXPECT_GE(value(QStringLiteral("SELECT MIN(CRIDO) FROM TMERLEG")).toDateTime(), spec.from);
    EXPECT_LE(value(QStringLiteral("SELECT MAX(CRIDO) FROM TMERLEG")).toDateTime(), spec.to);
    // Closed and voided tickets are numbered 1, 2, ... in each year without a gap.
    ForEachRow(conn,
               {QStringLiteral(
                    "SELECT MEV, MIN(MSRSZ), MAX(MSRSZ), COUNT(*) FROM TMERLEG WHERE FLAG<>'' GROUP BY MEV"),
                {}},
               [](const fb::Statement& row) {
                   // For each year, a smallest MSRSZ of 1 and a largest equal to the row count
                   // mean the numbers run 1..n without a gap, provided none repeats. The year is
                   // streamed into each message.
                   EXPECT_EQ(row.value(1).toInt(), 1) << row.value(0).toInt();
                   EXPECT_EQ(row.value(2).toInt(), row.value(3).toInt()) << row.value(0).toInt();
               });
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(DISTINCT MEV) FROM TMERLEG WHERE FLAG<>''")).toInt(), 2);
    // Every reference is a master record; the crop has its variety in DEF.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM TMERLEG a WHERE NOT EXISTS "
                                   "(SELECT 1 FROM TPARTNER p WHERE p.PARTNERID=a.PARTNER) OR NOT EXISTS "
                                   "(SELECT 1 FROM TCIKK c WHERE c.CIKKID=a.CIKK)"))
                  .toInt(),
              0);
    // At least one ticket carries a DEF that starts with "fajta=".
    EXPECT_GT(value(QStringLiteral("SELECT COUNT(*) FROM TMERLEG WHERE DEF LIKE 'fajta=%'")).toInt(), 0);
    // The generator also leaves defcount at "1" in the VX table.
    EXPECT_EQ(GetTableValue(conn, QStringLiteral("VX"), QStringLiteral("defcount")), QStringLiteral("1"));
    conn.close();
}

// Every sample ticket has its history row with its values as made, so the database verifies
// clean; the list benchmark's tickets can go without.
TEST(DemoData, EveryTicketHasItsHistoryAndTheDatabaseVerifiesClean)
{
    // The body runs twice, once with history and once without, each time on a fresh database.
    for (const bool history : {true, false}) {
        SCOPED_TRACE(history ? "with history" : "without history");
        fbtest::TempDatabase tmp(fbtest::Target::Embedded);
        SqlConnection conn;
        tmp.create(conn.db());
        testutil::RunSqlSource(conn.db(), QStringLiteral("core/sql/merleg.sql"));
        DemoDataSpec spec;
        spec.tickets = 120;
        // The period ends now and starts two months earlier.
        spec.to = QDateTime::currentDateTime();
        spec.from = spec.to.addMonths(-2);
        spec.history = history;
        GenerateDemoData(conn, spec);
        auto count = [&](const char* sql) { return SingleValue(conn, {QString::fromLatin1(sql), {}}).toInt(); };
        if (history) {
            // Each of the 120 tickets has at least one history row. Rows with MERLEGID 0 or below
            // are left out of the count.
            EXPECT_EQ(count("SELECT COUNT(DISTINCT MERLEGID) FROM THISTORY WHERE MERLEGID > 0"), 120);
            // Every history row's event kind matches its ticket's final flag: C gives close, D
            // gives void, anything else gives create. So a closed ticket has no create row of its
            // own.
            EXPECT_EQ(count("SELECT COUNT(*) FROM THISTORY h JOIN TMERLEG m ON m.MERLEGID = h.MERLEGID "
                            "WHERE h.EVENTKIND <> CASE m.FLAG WHEN 'C' THEN 'close' WHEN 'D' THEN 'void' "
                            "ELSE 'create' END"),
                      0);
            const HistoryCheck check = VerifyHistory(conn);
            // Every problem VerifyHistory reports is joined onto its own line of the failure
            // message.
            EXPECT_TRUE(check.ok()) << check.problems.join(QLatin1Char('\n')).toStdString();
            EXPECT_EQ(check.tickets, 120);
        } else {
            // Without history, THISTORY stays entirely empty.
            EXPECT_EQ(count("SELECT COUNT(*) FROM THISTORY"), 0);
        }
        conn.close();
    }
}

} // namespace
