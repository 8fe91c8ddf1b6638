// The sample data of the demo installation and the list benchmark: tickets in every state
// over the period, numbered per year, with the master data they refer to.

#include "tools/demodata.h"

#include "core/sqlkit.h"
#include "support/fbtestdb.h"
#include "support/sqlsource.h"

#include <gtest/gtest.h>

using namespace zorb;

namespace {

TEST(DemoData, TicketsInEveryStateOverThePeriodNumberedPerYear)
{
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
    EXPECT_GE(r.partners, 10);
    EXPECT_GE(r.vehicles, 10);

    auto value = [&](const QString& sql) { return SingleValue(conn, {sql, {}}); };
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM TMERLEG")).toInt(), 300);
    for (const char* flag : {"", "C", "D"})
        EXPECT_GT(SingleValue(conn,
                              {QStringLiteral("SELECT COUNT(*) FROM TMERLEG WHERE FLAG=?"),
                               {QString::fromLatin1(flag)}})
                      .toInt(),
                  0)
            << "flag '" << flag << "'";
    for (const char* type : {"B", "K", "X"})
        EXPECT_GT(SingleValue(conn,
                              {QStringLiteral("SELECT COUNT(*) FROM TMERLEG WHERE MNEMTIPUS=?"),
                               {QString::fromLatin1(type)}})
                      .toInt(),
                  0)
            << type;
    EXPECT_GE(value(QStringLiteral("SELECT MIN(CRIDO) FROM TMERLEG")).toDateTime(), spec.from);
    EXPECT_LE(value(QStringLiteral("SELECT MAX(CRIDO) FROM TMERLEG")).toDateTime(), spec.to);
    // Closed and voided tickets are numbered 1, 2, ... in each year without a gap.
    ForEachRow(conn,
               {QStringLiteral(
                    "SELECT MEV, MIN(MSRSZ), MAX(MSRSZ), COUNT(*) FROM TMERLEG WHERE FLAG<>'' GROUP BY MEV"),
                {}},
               [](const fb::Statement& row) {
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
    EXPECT_GT(value(QStringLiteral("SELECT COUNT(*) FROM TMERLEG WHERE DEF LIKE 'fajta=%'")).toInt(), 0);
    EXPECT_EQ(GetTableValue(conn, QStringLiteral("VX"), QStringLiteral("defcount")), QStringLiteral("1"));
    conn.close();
}

} // namespace
