// The idle refresh of the ticket list.

#include "core/idlerefresh.h"

#include "support/testutil.h"

#include <gtest/gtest.h>

using namespace zorb;

namespace {

// The text is in minutes, with comma or dot as the decimal sign and spaces allowed, so 0,0001
// minute is 6 ms; zero, empty, negative and non-numeric text give 0.
TEST(IdleRefresh, IntervalFromMinutes)
{
    const std::pair<const char*, int> cases[] = {
        {"0,5", 30000}, {"0.5", 30000}, {"1", 60000}, {" 2 ", 120000}, {"0,0001", 6},
        {"0", 0},       {"", 0},        {"-1", 0},    {"abc", 0},
    };
    for (const auto& [text, ms] : cases)
        EXPECT_EQ(IdleIntervalMs(QString::fromLatin1(text)), ms) << text;
}

TEST(IdleRefresh, WatchRunsOnlyOnTheListPageAndRefreshesUntilSuspended)
{
    QString page = QStringLiteral("mlogin");
    QString minutes = QStringLiteral("0,5");
    // Both callbacks are asked again at each call, so changing page or minutes here affects the
    // next call.
    Tetlenseg idle([&] { return page == QLatin1String("mview"); }, [&] { return IdleIntervalMs(minutes); });
    int refreshes = 0;
    QObject::connect(&idle, &Tetlenseg::refreshList, [&] { ++refreshes; });

    // Starting the watch off the list page switches it on without running the timer.
    idle.TetlensegIndit(); // not on the list
    EXPECT_TRUE(idle.watchOn());
    EXPECT_FALSE(idle.isRunning());

    page = QStringLiteral("mview");
    idle.TetlensegIndit();
    EXPECT_TRUE(idle.isRunning());
    EXPECT_EQ(idle.interval(), 30000);
    // Activity on the list page leaves a running timer running.
    idle.NemTetlen();
    EXPECT_TRUE(idle.isRunning());

    idle.TetlensegFelfuggeszt();
    EXPECT_FALSE(idle.watchOn());
    EXPECT_FALSE(idle.isRunning());
    idle.NemTetlen(); // activity does not start a stopped timer
    EXPECT_FALSE(idle.isRunning());

    minutes = QStringLiteral("0");
    idle.TetlensegIndit();
    // An interval of 0 leaves the timer stopped even on the list page.
    EXPECT_FALSE(idle.isRunning());

    // An expiry refreshes on the list page only; the timer keeps running.
    idle.TetlensegTimer();
    EXPECT_EQ(refreshes, 1);
    page = QStringLiteral("mopt");
    idle.TetlensegTimer();
    EXPECT_EQ(refreshes, 1);

    page = QStringLiteral("mview");
    minutes = QStringLiteral("0,0001"); // a few milliseconds
    idle.TetlensegIndit();
    // With a 6 ms interval at least two real expiries must follow the one triggered by hand.
    EXPECT_TRUE(testutil::waitFor([&] { return refreshes >= 3; }));
    EXPECT_TRUE(idle.isRunning());
}

} // namespace
