// The windowed dataset over a real database: a list of a few thousand rows whose end is
// reached without reading the rows before it, blocks dropped and read again, a key located
// by counting on the server with ties and NULLs in the sort column, both directions, and
// the values coming back from the compact storage as they were read.

#include "support/fbtestdb.h"

#include "platform/dataset.h"

#include <algorithm>
#include <vector>

using namespace zorb;
using fbtest::Target;
using fbtest::TempDatabase;

namespace {

struct Mode
{
    bool ascending;
    bool keyed;
    const char* name;
};
constexpr Mode kModes[] = {{true, false, "ascending, whole rows"},
                           {false, false, "descending, whole rows"},
                           {true, true, "ascending, by keys"},
                           {false, true, "descending, by keys"}};

constexpr int kRows = 3000;
constexpr int kBlock = 100;

// GRP of row id: NULL for every seventh, otherwise one of 40 values (many ties).
QVariant Group(int id)
{
    return id % 7 == 0 ? QVariant() : QVariant(qlonglong((id * 13) % 40));
}

class WindowedDatasetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_tmp = std::make_unique<TempDatabase>(Target::Embedded);
        m_tmp->create(m_db);
        m_db.executeImmediate(QStringLiteral("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, GRP INTEGER, "
                                             "NAME VARCHAR(30), STAMP TIMESTAMP, AMOUNT DOUBLE PRECISION)"));
        m_db.transaction().commit();
        m_db.executeImmediate(QStringLiteral(
            "EXECUTE BLOCK AS DECLARE i INTEGER = 1; BEGIN WHILE (i <= %1) DO BEGIN "
            "INSERT INTO T (ID, GRP, NAME, STAMP, AMOUNT) VALUES (:i, IIF(MOD(:i, 7) = 0, NULL, MOD(:i * 13, 40)), "
            "'Név ' || :i, DATEADD(:i MINUTE TO TIMESTAMP '2026-01-01 00:00:00'), :i / 4.0); "
            "i = i + 1; END END")
                                 .arg(kRows));
        m_db.transaction().commit();
    }

    // The ids in the order GRP (NULL first ascending, last descending), then ID.
    static std::vector<int> Expected(bool ascending)
    {
        std::vector<int> ids(kRows);
        for (int i = 0; i < kRows; ++i)
            ids[size_t(i)] = i + 1;
        auto lessAsc = [](int a, int b) {
            const QVariant ga = Group(a), gb = Group(b);
            if (ga.isNull() != gb.isNull())
                return ga.isNull();
            if (!ga.isNull() && ga.toInt() != gb.toInt())
                return ga.toInt() < gb.toInt();
            return a < b;
        };
        std::sort(ids.begin(), ids.end(), lessAsc);
        if (!ascending)
            std::reverse(ids.begin(), ids.end());
        return ids;
    }

    // Whole rows sorted, or only the keys sorted and a block's rows read by their keys.
    void setWindow(TDataset& ds, bool ascending, bool keyed, const QString& condition = {})
    {
        ds.setKeyField(QStringLiteral("ID"));
        ds.setFetchBatch(kBlock);
        ds.setWindow(QStringLiteral("SELECT t.* FROM T t"), condition,
                     {{QStringLiteral("t.GRP"), QStringLiteral("GRP"), ascending},
                      {QStringLiteral("t.ID"), QStringLiteral("ID"), ascending}},
                     keyed ? QStringLiteral(" FROM T t") : QString());
    }

    std::unique_ptr<TempDatabase> m_tmp;
    fb::Database m_db;
};

TEST_F(WindowedDatasetTest, TheEndIsReachedWithoutReadingTheRowsBeforeIt)
{
    for (const Mode& m : kModes) {
        SCOPED_TRACE(m.name);
        const std::vector<int> expected = Expected(m.ascending);
        TDataset ds(m_db);
        setWindow(ds, m.ascending, m.keyed);
        ds.open();
        ASSERT_TRUE(ds.isWindowed());
        EXPECT_EQ(ds.rowCount(), kRows);
        EXPECT_FALSE(ds.canFetchMore());
        const qint64 atOpen = ds.rowsRead();
        EXPECT_EQ(atOpen, kBlock);
        for (int r = kRows - 1; r >= kRows - 2 * kBlock; --r)
            ASSERT_EQ(ds.value(r, QStringLiteral("ID")).toInt(), expected[size_t(r)]) << r;
        // The last two blocks and nothing between them and the first.
        EXPECT_EQ(ds.rowsRead() - atOpen, 2 * kBlock);
        ds.setCurrentRow(kRows - 1);
        EXPECT_EQ(ds.keyValue().toInt(), expected.back());
    }
}

TEST_F(WindowedDatasetTest, RowsComeBackRightAfterTheirBlocksWereDropped)
{
    for (const Mode& m : kModes) {
        SCOPED_TRACE(m.name);
        const std::vector<int> expected = Expected(m.ascending);
        TDataset ds(m_db);
        setWindow(ds, m.ascending, m.keyed);
        ds.setMaxBlocks(4);
        ds.open();
        // From the end back to the top, then down again: every block is dropped on the way
        // and read again.
        for (int r = kRows - 1; r >= 0; --r) {
            ASSERT_EQ(ds.value(r, QStringLiteral("ID")).toInt(), expected[size_t(r)]) << r;
            ASSERT_LE(ds.loadedBlocks(), 4);
        }
        for (int r = 0; r < kRows; r += 37)
            ASSERT_EQ(ds.value(r, QStringLiteral("ID")).toInt(), expected[size_t(r)]) << r;
        EXPECT_LE(ds.heldRows(), 4 * kBlock);
        EXPECT_GE(ds.rowsRead(), 2 * kRows - 4 * kBlock);
        // A field of a row read again is the value the table holds.
        const int id = expected[1234];
        EXPECT_EQ(ds.value(1234, QStringLiteral("NAME")).toString(), QStringLiteral("Név %1").arg(id));
        EXPECT_EQ(ds.value(1234, QStringLiteral("STAMP")).toDateTime(),
                  QDateTime(QDate(2026, 1, 1), QTime(0, 0)).addSecs(60LL * id));
        EXPECT_DOUBLE_EQ(ds.value(1234, QStringLiteral("AMOUNT")).toDouble(), id / 4.0);
        EXPECT_EQ(ds.value(1234, QStringLiteral("GRP")), Group(id));
    }
}

TEST_F(WindowedDatasetTest, KeyIsLocatedWithoutReadingTheListUpToIt)
{
    // Ids with a NULL group (7, 2996: the NULLs come first ascending, last descending), ties
    // in the middle, the first and the last row.
    const int keys[] = {7, 2996, 1500, 1501, 40, 2999, 1};
    for (const Mode& m : kModes) {
        SCOPED_TRACE(m.name);
        const std::vector<int> expected = Expected(m.ascending);
        TDataset ds(m_db);
        setWindow(ds, m.ascending, m.keyed);
        for (const int key : keys) {
            SCOPED_TRACE(key);
            ds.reopenAt(key);
            const int at = int(std::find(expected.begin(), expected.end(), key) - expected.begin());
            EXPECT_EQ(ds.currentRow(), at);
            EXPECT_EQ(ds.keyValue().toInt(), key);
            // The first block at open and the key's block, nothing between.
            EXPECT_LE(ds.rowsRead(), 2 * kBlock);
        }
        // A bookmark comes back to its key after a re-open; a missing key leaves the cursor.
        ds.setCurrentRow(2222);
        const TBookmark bm = ds.bookmark();
        ds.reopen();
        EXPECT_EQ(ds.currentRow(), 2222);
        EXPECT_FALSE(ds.locate(QStringLiteral("ID"), 99999));
        EXPECT_EQ(ds.currentRow(), 2222);
        EXPECT_TRUE(ds.gotoBookmark(bm));
        // Another field is searched through the rows, a window at a time.
        EXPECT_TRUE(ds.locate(QStringLiteral("NAME"), QStringLiteral("NÉV 2500")));
        EXPECT_EQ(ds.keyValue().toInt(), 2500);
    }
}

TEST_F(WindowedDatasetTest, ConditionParametersAndACountOfItsOwn)
{
    TDataset ds(m_db);
    setWindow(ds, false, true, QStringLiteral("t.ID > :low AND t.NAME LIKE :name"));
    ds.setParam(QStringLiteral("low"), 2000);
    ds.setParam(QStringLiteral("name"), QStringLiteral("Név 2%"));
    ds.open();
    ASSERT_TRUE(ds.isWindowed());
    EXPECT_EQ(ds.rowCount(), 999); // 2001 .. 2999
    std::vector<int> expected;
    for (int id : Expected(false))
        if (id > 2000 && id < 3000)
            expected.push_back(id);
    for (int r = 998; r >= 0; r -= 9)
        ASSERT_EQ(ds.value(r, QStringLiteral("ID")).toInt(), expected[size_t(r)]) << r;
    EXPECT_TRUE(ds.locate(QStringLiteral("ID"), 2345));
    EXPECT_EQ(ds.currentRow(),
              int(std::find(expected.begin(), expected.end(), 2345) - expected.begin()));
}

TEST_F(WindowedDatasetTest, RowFilterKeepsEveryRowReadThroughOneCursor)
{
    TDataset ds(m_db);
    setWindow(ds, true, true);
    ds.setRowFilter([](const TDataset& d, const TDataset::Row& r) {
        return r.value(d.fieldIndex(QStringLiteral("GRP"))).isNull();
    });
    ds.setFiltered(true);
    ds.open();
    EXPECT_FALSE(ds.isWindowed());
    ds.fetchAll();
    EXPECT_EQ(ds.fetchedRows(), kRows / 7);
    for (int r = 0; r < ds.fetchedRows(); ++r)
        ASSERT_TRUE(ds.value(r, QStringLiteral("GRP")).isNull());
    EXPECT_EQ(ds.heldRows(), kRows / 7);
    ds.close();
    ds.setFiltered(false);
    ds.open();
    EXPECT_TRUE(ds.isWindowed());
}

} // namespace
