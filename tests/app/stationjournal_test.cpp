// The station's weighing journal across a restart: a weighing that an earlier run could not
// store (its database was away) is stored when the station starts again, once.

#include "app/station.h"
#include "common/dirs.h"
#include "core/sqlkit.h"
#include "support/station_fixture.h"
#include "tickets/tickethistory.h"
#include "tickets/weighingjournal.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace zorb;

// The journal is written in a scope of its own, so the journal object is gone before any station
// is created and only the file at path carries the entry into the runs below.
TEST(StationJournal, AWeighingAnEarlierRunLeftInTheJournalIsStoredOnceWhenTheStationStarts)
{
    stationtest::Station st(QStringLiteral("[merleg]\ntype=NINCS\n"));
    const QString path = JoinPath(st.dm->dataDir(), TWeighingJournal::FileName());
    {
        TicketEnv env;
        env.db = &st.weighingDb();
        TWeighingJournal journal(path, env);
        Tmerlegjegy t;
        TicketClear(t, QString());
        t.frsz = QStringLiteral("RST-001");
        t.btto = 24600;
        t.netto = 24600;
        t.bttoido = QDateTime(QDate(2026, 2, 3), QTime(5, 12, 40));
        // Add must succeed and leave the file on disk, which the next assertion checks before any
        // station reads it.
        ASSERT_TRUE(journal.Add(journal.MakeEntry(t, JournalSource::Editor, true, false)));
    }
    ASSERT_TRUE(QFile::exists(path));
    // Two starts on the same data: the first stores the journalled weighing and deletes the file;
    // the second finds nothing pending, so the row count staying at 1 shows the entry is stored
    // once, not once per start.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        ZorbStation station(*st.dm, *st.startup);
        ASSERT_TRUE(station.Create());
        EXPECT_EQ(station.journal().pendingCount(), 0);
        EXPECT_FALSE(QFile::exists(path));
        EXPECT_EQ(SingleValue(st.weighingDb(), {QStringLiteral("SELECT COUNT(*) FROM TMERLEG"), {}}).toInt(), 1);
    }
    const int id = SingleValue(st.weighingDb(), {QStringLiteral("SELECT MERLEGID FROM TMERLEG"), {}}).toInt();
    // The stored gross time is the ticket's own bttoido, not the moment of the restart that stored
    // it.
    EXPECT_EQ(SingleValue(st.weighingDb(), {QStringLiteral("SELECT BTTOIDO FROM TMERLEG"), {}}).toDateTime(),
              QDateTime(QDate(2026, 2, 3), QTime(5, 12, 40)));
    const QList<HistoryEntry> history = TicketHistory(st.weighingDb(), id);
    ASSERT_FALSE(history.isEmpty());
    // Only the first history entry of the stored ticket is checked for the outage marker.
    EXPECT_TRUE(history.first().details.contains(QStringLiteral("outage=1")));
}
