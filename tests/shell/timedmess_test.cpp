// The result window of an outside command: live while the command runs, the output after
// it, then a countdown in the OK button or a wait for OK.

#include "shell/timedmess.h"

#include "support/testutil.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace zorb;

TEST(TimedMess, WindowStaysLiveWhileTheCommandRunsThenCountsDown)
{
    TFTimedMess w(QStringLiteral("Parancs"), QStringLiteral("Várjon..."), 2, QDir::tempPath(),
                  QStringLiteral("echo elso; sleep 1; echo masodik"));
    int ticksWhileRunning = 0;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (w.commandRunning())
            ++ticksWhileRunning;
    });
    probe.start(50);
    QStringList captions;
    QObject::connect(w.Timer1, &QTimer::timeout, [&] { captions << w.Button1->text(); });
    w.show();
    ASSERT_TRUE(testutil::waitFor([&] { return w.commandRunning(); }, 5000));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Parancs"));
    EXPECT_EQ(w.lMess->text(), QStringLiteral("Várjon..."));
    EXPECT_FALSE(w.Button1->isVisible());
    QTest::keyClick(&w, Qt::Key_Escape); // Esc does not leave before the result is there
    EXPECT_TRUE(w.isVisible());
    ASSERT_TRUE(testutil::waitFor([&] { return w.Button1->isVisible(); }, 10000));
    EXPECT_GT(ticksWhileRunning, 5); // the event loop ran all the while
    EXPECT_EQ(w.lMess->text(), QStringLiteral("elso\nmasodik\n"));
    ASSERT_TRUE(testutil::waitFor([&] { return !w.isVisible(); }, 5000));
    EXPECT_EQ(captions, (QStringList{QStringLiteral(" (1) OK"), QStringLiteral(" (0) OK")}));
}

TEST(TimedMess, WithoutTimeItWaitsForOk)
{
    TFTimedMess w(QStringLiteral("Lista"), QString(), 0, QDir::tempPath(), QStringLiteral("echo kesz"));
    w.show();
    ASSERT_TRUE(testutil::waitFor([&] { return w.Button1->isVisible(); }, 10000));
    QTest::qWait(1300);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.Button1->text(), QStringLiteral("OK"));
    EXPECT_EQ(w.lMess->text(), QStringLiteral("kesz\n"));
    w.Button1->click();
    EXPECT_FALSE(w.isVisible());
}
