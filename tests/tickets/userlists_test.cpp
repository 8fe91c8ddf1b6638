// The stored form of the operator's own lists: identifiers from captions, the column and
// index texts, widths, and saving to TFILE.

#include "ticketdb_fixture.h"

#include "tickets/userlists.h"

#include <gtest/gtest.h>

using namespace zorb;

namespace {

// Each case gives a caption, the identifiers already in use and the identifier expected. Accents
// are folded to base letters, capitals are lowered, and digits, spaces and punctuation are
// dropped, so "ŰRLAP-2024 (új)" gives "urlapuj". A taken identifier gets a two-digit suffix. The
// third case shows the taken list is compared without regard to case: "NAPIOSSZESITO01" blocks 01,
// so the result is 02.
TEST(UserLists, IdentifierFromCaption)
{
    struct Case
    {
        const char* caption;
        QStringList taken;
        const char* id;
    } cases[] = {
        {"napi összesítő", {}, "napiosszesito"},
        {"napi összesítő", {"forgalom", "napiosszesito"}, "napiosszesito01"},
        {"Napi Összesítő", {"napiosszesito", "NAPIOSSZESITO01"}, "napiosszesito02"},
        {"ŰRLAP-2024 (új)", {}, "urlapuj"},
        {"Szárítás: áéíóöőúüű", {}, "szaritasaeiooouuu"},
    };
    // The caption is streamed into the failure message so a failing case names itself.
    for (const Case& c : cases)
        EXPECT_EQ(ListIdFromCaption(QString::fromUtf8(c.caption), c.taken), QString::fromUtf8(c.id)) << c.caption;
}

TEST(UserLists, ColumnsReadAndWrittenBack)
{
    // Entries are split at "|", with field and spec around "=". Spaces around both are trimmed, so
    // " netto = 18;r " becomes field netto with spec 18;r. The entry "=5" has no field and is
    // dropped, which is why five pieces give four columns. "megj" has no "=" and gets width 0.
    const QList<UserListColumn> cols = ParseListColumns(QStringLiteral("MJEGYID=20;RB|frsz=35| netto = 18;r |=5|megj|"));
    ASSERT_EQ(cols.size(), 4);
    EXPECT_EQ(cols[0].field, QStringLiteral("MJEGYID"));
    EXPECT_DOUBLE_EQ(cols[0].widthMm(), 20);
    // The flags after ";" are R for right-aligned and B for bold. A lower-case r also counts as
    // right-aligned.
    EXPECT_TRUE(cols[0].rightAligned());
    EXPECT_TRUE(cols[0].bold());
    EXPECT_FALSE(cols[1].rightAligned());
    EXPECT_TRUE(cols[2].rightAligned());
    EXPECT_FALSE(cols[2].bold());
    EXPECT_DOUBLE_EQ(cols[3].widthMm(), 0);
    // Written back, each entry is trimmed and ends with "|". The fieldless entry stays gone,
    // "megj" gains an empty "=", and the flag keeps its case ("18;r").
    EXPECT_EQ(FormatListColumns(cols), QStringLiteral("MJEGYID=20;RB|frsz=35|netto=18;r|megj=|"));
    // R comes before B, and with no flag the spec is the bare width, without ";".
    EXPECT_EQ(ListColumnSpec(20, true, true), QStringLiteral("20;RB"));
    EXPECT_EQ(ListColumnSpec(15, false, true), QStringLiteral("15;B"));
    EXPECT_EQ(ListColumnSpec(15, false, false), QStringLiteral("15"));
}

// Ten 20 mm columns total 202.0, not 200, so the total is more than the plain sum of widths. That
// total lies above the portrait usable width and below the landscape one.
TEST(UserLists, TenColumnsOfTwentyMillimetresAreTooWideForPortrait)
{
    QList<UserListColumn> cols;
    for (int i = 0; i < 10; ++i)
        cols.append({QStringLiteral("F%1").arg(i), ListColumnSpec(20, false, false)});
    EXPECT_DOUBLE_EQ(ListTotalWidthMm(cols), 202.0);
    EXPECT_GT(ListTotalWidthMm(cols), ListUsableWidthMm(true));
    EXPECT_LT(ListTotalWidthMm(cols), ListUsableWidthMm(false));
}

TEST(UserLists, PortraitOption)
{
    EXPECT_TRUE(ListParIsPortrait(ListParText(true)));
    EXPECT_FALSE(ListParIsPortrait(ListParText(false)));
    EXPECT_TRUE(ListParIsPortrait(QStringLiteral("|copies=2|Portrait=0")));
    // A key "portraits" is not read as the portrait key, so the key must match whole.
    EXPECT_FALSE(ListParIsPortrait(QStringLiteral("|portraits=1")));
}

using UserListsDb = tickettest::TicketDbTest;

// Saving sends the whole set of list definitions but the columns and orientation of only one list.
// Lists dropped from the set keep their stored columns.
TEST_P(UserListsDb, SavingKeepsTheEntriesOfADeletedList)
{
    const UserListDef traffic{TrafficListId(), QStringLiteral("Forgalom")};
    const UserListDef daily{QStringLiteral("napiosszesito"), QString::fromUtf8("napi összesítő")};
    const UserListDef other{QStringLiteral("heti"), QStringLiteral("heti")};
    const QList<UserListColumn> cols{{QStringLiteral("MJEGYID"), QStringLiteral("20;R")},
                                     {QStringLiteral("NETTO"), QStringLiteral("18;RB")}};
    // Arguments are the connection, every list definition, the id whose columns are saved, those
    // columns, and the portrait flag.
    SaveUserList(conn, {traffic, daily, other}, daily.id, cols, true);
    EXPECT_EQ(ReadUserLists(conn), (QList<UserListDef>{traffic, daily, other}));
    EXPECT_EQ(ReadListColumns(conn, daily.id), cols);
    EXPECT_TRUE(ReadListPortrait(conn, daily.id));

    // The daily list is deleted in the designer, then another list is saved.
    SaveUserList(conn, {traffic, other}, other.id, {cols[0]}, false);
    EXPECT_EQ(ReadUserLists(conn), (QList<UserListDef>{traffic, other}));
    // The daily list is no longer in the set, yet its columns still read back unchanged.
    EXPECT_EQ(ReadListColumns(conn, daily.id), cols);
    EXPECT_FALSE(ReadListPortrait(conn, other.id));
    // An id that was never saved reads as no columns rather than failing.
    EXPECT_TRUE(ReadListColumns(conn, QStringLiteral("nincsilyen")).isEmpty());
}

// This suite runs only against the embedded target.
INSTANTIATE_TEST_SUITE_P(Targets, UserListsDb, ::testing::Values(fbtest::Target::Embedded),
                         tickettest::TargetParamName);

} // namespace
