// Automatic weighing on the link: readings come as indicator frames through the fake port
// (which carries the two lamp lines), played on the link's frame clock at the test's pace.

#include "common/inifile.h"
#include "linkfixtures.h"
#include "platform/fakeserialport.h"
#include "scale/tserial.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zorb;

namespace {

struct AutoRig
{
    FakeSerialPort* fake = nullptr;
    std::unique_ptr<Tserial> link;
    QTemporaryDir logDir;
    qint64 clock = 100000;
    QList<int> events; // every event but the "continue?" question
    QList<int> measured;
    bool quit = false;

    explicit AutoRig(const QString& keys = {})
    {
        auto port = std::make_unique<FakeSerialPort>();
        fake = port.get();
        link = std::make_unique<Tserial>(LinkTimings{1000, 200, 500}, std::move(port));
        link->setLogDirectory(logDir.path());
        link->setFrameClock([this] { return clock; });
        IniFile ini;
        ini.setText(QStringLiteral("[merleg]\ntype=EMX\nauto=0\ntime=0\ncom=COM2\n") + keys);
        link->ReadConfig(ini, QStringLiteral("merleg"));
        EXPECT_TRUE(link->OpenLink());
        link->SerialLog(1);
        link->StartAutoWeighing(true, [this](int event) {
            if (event == 0)
                return quit ? QStringLiteral("Q") : QString();
            events << event;
            if (event == 3)
                measured << link->autoRefWeight();
            return QString();
        });
    }
    // One reading per half second.
    void play(const QList<int>& weights)
    {
        for (int w : weights) {
            clock += 500;
            fake->receive("AX/B=" + QByteArray::number(w) + "S\r\n");
        }
    }
    // The lamp lines of the log in order: "AMMERES=1", "AMMEHET=0" ...
    QStringList lamps()
    {
        QStringList out;
        for (const QString& l : linkfixtures::logLines(*link))
            if (l.startsWith(QLatin1String("AMMERES(")) || l.startsWith(QLatin1String("AMMEHET("))
                || l.startsWith(QLatin1String("TAVOZHAT(")))
                out << l.left(l.indexOf(QLatin1Char('('))) + QLatin1Char('=') + l.right(1);
        return out;
    }
};

} // namespace

TEST(AutoWeighing, SteadyLoadGivesOneMeasurementOfTheFirstSteadyWeight)
{
    AutoRig rig;
    // 0, 2500, then 3100 steady: announced at the first 3100, measured once more than 2 s
    // have passed since it.
    rig.play({0, 2500, 3100, 3100, 3100, 3100, 3100});
    EXPECT_EQ(rig.events, QList<int>({1})); // exactly 2 s since the first 3100: not yet
    rig.play({3100});
    EXPECT_EQ(rig.events, QList<int>({1, 3}));
    EXPECT_EQ(rig.measured, QList<int>({3100}));
    EXPECT_TRUE(rig.fake->rts() == false && rig.fake->dtr() == true); // measuring off, may go
    // It stays measured while the vehicle stands there.
    rig.play({3100, 3100, 3100, 3100});
    EXPECT_EQ(rig.measured.size(), 1);
    EXPECT_EQ(rig.lamps(), QStringList({"AMMERES=1", "AMMERES=0", "AMMEHET=1"}));
}

TEST(AutoWeighing, TheRecordedWeightIsTheFirstOfTheSteadyPeriod)
{
    AutoRig rig(QStringLiteral("automerlegel.tures=50\n"));
    rig.play({3100, 3120, 3140, 3130, 3110, 3150, 3150});
    EXPECT_EQ(rig.measured, QList<int>({3100}));
}

TEST(AutoWeighing, WobblingReadingIsNeverMeasured)
{
    struct Case
    {
        const char* keys;
        int wobble;
    };
    // Tolerance 0: every change restarts the period; a change of exactly the tolerance
    // does not, but one step more does.
    const Case cases[] = {{"", 20}, {"automerlegel.tures=19\n", 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        AutoRig rig(QString::fromLatin1(c.keys));
        QList<int> weights;
        for (int i = 0; i < 40; ++i)
            weights << 3100 + (i % 2) * c.wobble;
        rig.play(weights);
        EXPECT_EQ(rig.events, QList<int>({1}));
        EXPECT_TRUE(rig.measured.isEmpty());
        EXPECT_TRUE(rig.fake->rts());
    }
    AutoRig within(QStringLiteral("automerlegel.tures=20\n"));
    within.play({3100, 3120, 3100, 3120, 3100, 3120, 3100});
    EXPECT_EQ(within.measured, QList<int>({3100}));
}

TEST(AutoWeighing, LeavingBeforeTheMeasurementRaisesEventTwoAfterTheLampTime)
{
    AutoRig rig;
    rig.play({3100, 3100, 0});
    EXPECT_EQ(rig.events, QList<int>({1}));
    // Below the threshold: noted at the next reading, then more than 5 s must pass.
    rig.play(QList<int>(11, 0));
    EXPECT_EQ(rig.events, QList<int>({1}));
    rig.play({0});
    EXPECT_EQ(rig.events, QList<int>({1, 2}));
    EXPECT_FALSE(rig.link->autoOnScale());
    EXPECT_FALSE(rig.fake->rts());
    EXPECT_FALSE(rig.fake->dtr());
    EXPECT_EQ(rig.lamps(), QStringList({"AMMERES=1", "AMMERES=0", "AMMEHET=0"}));
    // Idle again: the next vehicle is announced.
    rig.play({3300});
    EXPECT_EQ(rig.events, QList<int>({1, 2, 1}));
}

TEST(AutoWeighing, DriveOffLampStaysOnForTheLampTimeEvenWhenTheVehicleLeavesAtOnce)
{
    AutoRig rig;
    rig.play({3100, 3100, 3100, 3100, 3100, 3100});
    ASSERT_EQ(rig.events, QList<int>({1, 3}));
    rig.play(QList<int>(10, 0)); // 5 s: not more than the lamp time yet
    EXPECT_TRUE(rig.fake->dtr());
    EXPECT_EQ(rig.events, QList<int>({1, 3}));
    rig.play({0});
    EXPECT_EQ(rig.events, QList<int>({1, 3, 4}));
    EXPECT_FALSE(rig.fake->dtr());
    EXPECT_EQ(rig.lamps(), QStringList({"AMMERES=1", "AMMERES=0", "AMMEHET=1", "AMMERES=0", "AMMEHET=0"}));
}

TEST(AutoWeighing, StoppingSwitchesBothLampsOffAndQuitAnswerStops)
{
    AutoRig rig(QStringLiteral("automerlegel.mehetchg=1\n"));
    rig.play({3100});
    EXPECT_TRUE(rig.fake->rts());
    rig.quit = true;
    rig.play({3100});
    EXPECT_FALSE(rig.link->autoActive());
    EXPECT_FALSE(rig.fake->rts());
    EXPECT_TRUE(rig.fake->dtr()); // inverted: the logical off is the high level
    EXPECT_EQ(rig.lamps(), QStringList({"AMMERES=1", "AMMEHET=0", "AMMERES=0"}));
    // Nothing more happens after the mode stopped.
    rig.play({3100, 3100, 3100, 3100, 3100, 3100});
    EXPECT_EQ(rig.events, QList<int>({1}));
}

TEST(AutoWeighing, NoStepWhileAMeasurementRuns)
{
    struct Session : MeasureSession
    {
        void AddSample(int) override {}
        void StableReached() override {}
    } session;
    AutoRig rig;
    rig.link->BeginMeasuring(&session);
    rig.play({3100});
    EXPECT_TRUE(rig.events.isEmpty());
}
