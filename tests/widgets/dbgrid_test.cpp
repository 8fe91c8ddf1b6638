// The data grid over a windowed dataset of a few thousand rows: Ctrl+End and the scroll bar
// dragged to the bottom show the last rows at once, going back to the top shows the first
// ones again after their block was dropped, and the grid's row follows a located key.

#include "support/fbtestdb.h"

#include "platform/dataset.h"
#include "widgets/dbgrid.h"

#include <QApplication>
#include <QScrollBar>
#include <QTest>

using namespace zorb;

namespace {

constexpr int kRows = 4000;
constexpr int kBlock = 100;

class DbGridTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_tmp = std::make_unique<fbtest::TempDatabase>(fbtest::Target::Embedded);
        m_tmp->create(m_db);
        m_db.executeImmediate(QStringLiteral(
            "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(30), STAMP TIMESTAMP)"));
        m_db.transaction().commit();
        // Names in the reverse order of the ids; STAMP NULL for every tenth row.
        m_db.executeImmediate(QStringLiteral(
            "EXECUTE BLOCK AS DECLARE i INTEGER = 1; BEGIN WHILE (i <= %1) DO BEGIN "
            "INSERT INTO T (ID, NAME, STAMP) VALUES (:i, 'Sor ' || LPAD(%1 - :i, 5, '0'), "
            "IIF(MOD(:i, 10) = 0, NULL, DATEADD(:i / 3 MINUTE TO TIMESTAMP '2026-03-01 06:00:00'))); "
            "i = i + 1; END END")
                                 .arg(kRows));
        m_db.transaction().commit();
    }

    void setWindow(TDataset& ds, const QString& field, const QString& expression, bool ascending)
    {
        ds.setKeyField(QStringLiteral("ID"));
        ds.setFetchBatch(kBlock);
        ds.setWindow(QStringLiteral("SELECT t.ID, t.NAME, t.STAMP FROM T t"), {},
                     {{expression, field, ascending}, {QStringLiteral("t.ID"), QStringLiteral("ID"), ascending}},
                     QStringLiteral(" FROM T t"));
    }

    // The grid over ds, shown and painted.
    static void Show(TDBGrid& grid, TDataset& ds)
    {
        grid.resize(600, 400);
        grid.setDataset(&ds);
        grid.show();
        QApplication::processEvents();
    }

    // The text the grid shows in a cell.
    static QString Cell(const TDBGrid& grid, int row, const QString& field)
    {
        return grid.model()->index(row, grid.dataset()->columnOfField(field)).data().toString();
    }

    std::unique_ptr<fbtest::TempDatabase> m_tmp;
    fb::Database m_db;
};

TEST_F(DbGridTest, CtrlEndShowsTheLastRowsWithoutReadingTheOnesBefore)
{
    TDataset ds(m_db);
    setWindow(ds, QStringLiteral("NAME"), QStringLiteral("t.NAME"), true);
    ds.open();
    TDBGrid grid;
    Show(grid, ds);
    EXPECT_EQ(grid.model()->rowCount(), kRows);
    EXPECT_EQ(Cell(grid, 0, QStringLiteral("NAME")), QStringLiteral("Sor 00000"));
    const qint64 atOpen = ds.rowsRead();

    grid.setFocus();
    QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(grid.currentIndex().row(), kRows - 1);
    EXPECT_EQ(ds.currentRow(), kRows - 1);
    EXPECT_EQ(ds.keyValue().toInt(), 1); // the highest name belongs to the first id
    EXPECT_EQ(Cell(grid, kRows - 1, QStringLiteral("NAME")), QStringLiteral("Sor 03999"));
    EXPECT_LE(ds.rowsRead() - atOpen, kBlock);

    // Back to the top, and the scroll bar dragged to the bottom again.
    QTest::keyClick(&grid, Qt::Key_Home, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(ds.currentRow(), 0);
    EXPECT_EQ(Cell(grid, 0, QStringLiteral("NAME")), QStringLiteral("Sor 00000"));
    grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum());
    QApplication::processEvents();
    EXPECT_EQ(grid.rowAt(grid.viewport()->height() - 2), kRows - 1);
    EXPECT_LE(ds.rowsRead() - atOpen, 2 * kBlock);
}

TEST_F(DbGridTest, ScrollingBackShowsTheRightRowsAfterTheirBlocksWereDropped)
{
    TDataset ds(m_db);
    // Descending by a column with NULLs in it: they come last.
    setWindow(ds, QStringLiteral("STAMP"), QStringLiteral("t.STAMP"), false);
    ds.setMaxBlocks(4);
    ds.open();
    TDBGrid grid;
    Show(grid, ds);
    QScrollBar* bar = grid.verticalScrollBar();
    bar->setValue(bar->maximum());
    QApplication::processEvents();
    // Up through the whole list a page at a time: each top row is the row the order puts
    // there (ids 3999, 3998, ... without the NULLs, then the NULL ones by id descending).
    std::vector<int> expected;
    for (int id = kRows; id >= 1; --id)
        if (id % 10 != 0)
            expected.push_back(id);
    for (int id = kRows; id >= 1; --id)
        if (id % 10 == 0)
            expected.push_back(id);
    // Equal STAMP values (three ids a minute) keep the key's order, descending here too.
    for (int v = bar->maximum(); v >= 0; v -= bar->pageStep()) {
        bar->setValue(v);
        QApplication::processEvents();
        const int top = grid.rowAt(0);
        ASSERT_GE(top, 0);
        ASSERT_EQ(Cell(grid, top, QStringLiteral("ID")).toInt(), expected[size_t(top)]) << top;
        ASSERT_LE(ds.loadedBlocks(), 4);
    }
    // A key far down: the grid's row follows the dataset's cursor.
    ASSERT_TRUE(ds.locate(QStringLiteral("ID"), 20));
    QApplication::processEvents();
    const int at = int(std::find(expected.begin(), expected.end(), 20) - expected.begin());
    EXPECT_EQ(grid.currentIndex().row(), at);
    EXPECT_EQ(Cell(grid, at, QStringLiteral("ID")).toInt(), 20);
    EXPECT_TRUE(ds.value(at, QStringLiteral("STAMP")).isNull());
}

} // namespace
