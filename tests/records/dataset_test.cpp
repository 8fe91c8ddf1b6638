// The grid dataset over a real database: rows read on demand, locate, bookmarks, re-open,
// calculated columns, captions and display formats.

#include "recorddb_fixture.h"

#include "platform/dataset.h"
#include "widgets/dbgrid.h"

#include <QScrollBar>
#include <QTest>

using namespace zorb;

namespace {

// Every test here starts with 1000 generated partners, so fetching in batches, locating and
// scrolling have more rows than one batch to work through.
class DatasetTest : public rectest::RecordDbTest
{
protected:
    void SetUp() override
    {
        RecordDbTest::SetUp();
        // Names are zero-padded, so ordering by name matches the loop number, and Partner 0777 is
        // the 777th row. Even numbers get a street. AKTIV is MOD(i, 3), so Partner 0001 has 1,
        // 0002 has 2 and 0003 has 0.
        Exec(QStringLiteral("EXECUTE BLOCK AS DECLARE i INTEGER = 1; BEGIN WHILE (i <= 1000) DO BEGIN "
                            "INSERT INTO TPARTNER (PARTNERNEV, CIM_VAROS, CIM_UTCA, AKTIV) "
                            "VALUES ('Partner ' || LPAD(:i, 4, '0'), 'Szeged', IIF(MOD(:i, 2) = 0, 'Fő u. 1', NULL), MOD(:i, 3)); "
                            "i = i + 1; END END"));
    }
};

TEST_F(DatasetTest, ReadsRowsOnDemandAndLocatesFurtherRowsWithoutCase)
{
    TDataset ds(conn.db());
    ds.setSql(QStringLiteral("SELECT * FROM TPARTNER ORDER BY PARTNERNEV"));
    ds.setKeyField(QStringLiteral("PARTNERID"));
    // With a batch of 50, open reads only the first 50 of the 1000 rows.
    ds.setFetchBatch(50);
    ds.open();
    EXPECT_EQ(ds.fetchedRows(), 50);
    EXPECT_TRUE(ds.canFetchMore());
    EXPECT_EQ(ds.currentRow(), 0);

    // The search is expected to ignore case, since "PARTNER 0777" finds "Partner 0777". It reads
    // further batches until the row turns up at zero-based index 776, with rows still left unread.
    ASSERT_TRUE(ds.locate(QStringLiteral("PARTNERNEV"), QStringLiteral("PARTNER 0777")));
    EXPECT_EQ(ds.value(QStringLiteral("PARTNERNEV")).toString(), QStringLiteral("Partner 0777"));
    EXPECT_EQ(ds.currentRow(), 776);
    EXPECT_LT(ds.fetchedRows(), 1000);
    // A failed search leaves the cursor where it was, but it has read through to the end, so all
    // 1000 rows are fetched.
    EXPECT_FALSE(ds.locate(QStringLiteral("PARTNERNEV"), QStringLiteral("nobody")));
    EXPECT_EQ(ds.currentRow(), 776);
    EXPECT_TRUE(ds.atEnd());
    EXPECT_EQ(ds.fetchedRows(), 1000);
}

TEST_F(DatasetTest, ReopenKeepsTheCursorOnItsKeyOrMovesItToAGivenKey)
{
    TDataset ds(conn.db());
    ds.setSql(QStringLiteral("SELECT * FROM TPARTNER ORDER BY PARTNERNEV"));
    ds.setKeyField(QStringLiteral("PARTNERID"));
    ds.open();
    ds.setCurrentRow(10);
    const TBookmark bm = ds.bookmark();
    const QString name = ds.value(QStringLiteral("PARTNERNEV")).toString();
    // A row inserted before the cursor's row: re-opening still finds the same partner.
    Exec(QStringLiteral("INSERT INTO TPARTNER (PARTNERNEV, AKTIV) VALUES ('Partner 0000', 1)"));
    // Reopening keeps the cursor on its partner by key. The inserted Partner 0000 sorts first,
    // which moves that partner from row 10 to row 11.
    ds.reopen();
    EXPECT_EQ(ds.value(QStringLiteral("PARTNERNEV")).toString(), name);
    EXPECT_EQ(ds.currentRow(), 11);

    // Partner 0500a is a new row added after opening. reopenAt reads again and moves the cursor to
    // the given key, whatever row it stood on.
    const qint64 id = Partner(QStringLiteral("Partner 0500a"));
    ds.reopenAt(id);
    EXPECT_EQ(ds.value(QStringLiteral("PARTNERNEV")).toString(), QStringLiteral("Partner 0500a"));
    // The bookmark taken before both re-opens still leads to the same partner.
    ASSERT_TRUE(ds.gotoBookmark(bm));
    EXPECT_EQ(ds.value(QStringLiteral("PARTNERNEV")).toString(), name);
}

TEST_F(DatasetTest, PartnerAddressIsCalculatedAndTitlesComeFromTheTranslations)
{
    TDataset& ds = md->tblpartner();
    ds.open();
    // Partner 0002 has AKTIV 2 and still shows no asterisk. Only AKTIV 0, as for Partner 0003,
    // gets the leading "* ".
    struct Case { const char* name; const char* cim; } cases[] = {
        {"Partner 0002", "Szeged, Fő u. 1"}, // active, with street
        {"Partner 0001", "Szeged"},          // active, no street
        {"Partner 0003", "* Szeged"},        // AKTIV 0
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(ds.locate(QStringLiteral("PARTNERNEV"), QString::fromUtf8(c.name)));
        EXPECT_EQ(ds.value(QStringLiteral("cim")).toString(), QString::fromUtf8(c.cim)) << c.name;
    }
    QStringList headers;
    // The calculated address column counts among the four headers, captioned from the
    // translations.
    for (int c = 0; c < ds.columnCount(); ++c)
        headers << ds.headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(headers, (QStringList{"Név", "Adószám", "Cím", "Irsz."}));

    // A language change re-captions the open dataset; mezo.partner hides columns.
    SetLanguage(language, QStringLiteral("en"), nullptr, &conn);
    ApplyColumnCaptions();
    EXPECT_EQ(ds.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Name"));
    EXPECT_EQ(ds.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Address"));
    // Spaces around the names in the option are expected to be ignored.
    params.setOption(QStringLiteral("mezo.partner"), QStringLiteral(" adoszam , cim_irszam"));
    // The option takes effect through Recreate, after which the partner dataset is opened again.
    // Hiding two of the four columns leaves 2.
    Recreate();
    md->tblpartner().open();
    EXPECT_EQ(md->tblpartner().columnCount(), 2);
}

TEST(DisplayFormat, NumbersDatesAndNulls)
{
    // Thousands are grouped with a space and decimals take a point. An empty format prints numbers
    // as they are and date-times as year-month-day hours:minutes:seconds. A null prints nothing,
    // whatever the format.
    struct Case { QVariant value; const char* format; const char* text; } cases[] = {
        {QVariant(qint64(1234567)), "#,##0", "1 234 567"},
        {QVariant(-1234.5), "#,##0.00", "-1 234.50"},
        {QVariant(12.5), "", "12.5"},
        {QVariant(qint64(42)), "", "42"},
        {QVariant(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7))), "", "2026-03-04 05:06:07"},
        {QVariant(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7))), "yy-MM-dd", "26-03-04"},
        {QVariant(), "#,##0", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatDisplayValue(c.value, QString::fromLatin1(c.format)), QString::fromUtf8(c.text));
}

TEST_F(DatasetTest, GridScrollsThroughRowsReadAsItGoes)
{
    TDataset ds(conn.db());
    // The table name is used here instead of SQL. With a batch of 100, showing the grid reads
    // fewer than the 1000 rows.
    ds.setTableName(QStringLiteral("TPARTNER"));
    ds.setFetchBatch(100);
    ds.open();
    TDBGrid grid;
    grid.resize(600, 400);
    grid.setDataset(&ds);
    grid.show();
    EXPECT_LT(ds.fetchedRows(), 1000);
    const int before = ds.fetchedRows();
    // Scrolling to the bottom is expected to read more rows once processEvents lets the grid
    // react.
    grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum());
    QApplication::processEvents();
    EXPECT_GT(ds.fetchedRows(), before);
    // The grid's row and the dataset's cursor follow each other.
    grid.setCurrentIndex(ds.index(5, 0));
    EXPECT_EQ(ds.currentRow(), 5);
    ds.setCurrentRow(7);
    EXPECT_EQ(grid.currentIndex().row(), 7);
}

} // namespace
