/*
 * Checks that LocalNow gives the current local wall-clock time with the zone's offset, and that
 * TimeOfDayText prints the time of day as hh:mm:ss.zzz.
 */
#include "common/wallclock.h"

#include <gtest/gtest.h>

using namespace zorb;

TEST(WallClock, LocalNowIsTheLocalTime)
{
    for (int i = 0; i < 3; ++i) {
        const QDateTime before = QDateTime::currentDateTime();
        const QDateTime now = LocalNow();
        const QDateTime after = QDateTime::currentDateTime();
        // LocalNow must fall between two readings of the system clock taken around it.
        EXPECT_LE(before, now);
        EXPECT_LE(now, after);
        // Same wall clock as the zone's own conversion: date, time and offset.
        const QDateTime local = QDateTime::fromMSecsSinceEpoch(now.toMSecsSinceEpoch(), Qt::LocalTime);
        EXPECT_EQ(now.date(), local.date());
        EXPECT_EQ(now.time(), local.time());
        EXPECT_EQ(now.offsetFromUtc(), local.offsetFromUtc());
    }
}

TEST(WallClock, TimeOfDayText)
{
    const std::pair<QTime, const char*> cases[] = {
        {QTime(8, 9, 10, 11), "08:09:10.011"},
        {QTime(0, 0, 0, 0), "00:00:00.000"},
        {QTime(23, 59, 59, 999), "23:59:59.999"},
        {QTime(12, 34, 56, 70), "12:34:56.070"},
    };
    // The date plays no part; every field is zero-padded, so 70 ms prints as ".070".
    for (const auto& [time, text] : cases)
        EXPECT_EQ(TimeOfDayText(QDateTime(QDate(2026, 12, 15), time)), QString::fromLatin1(text));
    // An invalid date and time gives an empty text.
    EXPECT_EQ(TimeOfDayText(QDateTime()), QString());
}
