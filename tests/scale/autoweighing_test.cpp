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
    QString measuredAnswer; // the window's answer to a measurement ("H": not stored, hold)
    Tserial::AutoCallback callback;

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
        callback = [this](int event) {
            if (event == 0)
                return quit ? QStringLiteral("Q") : QString();
            events << event;
            if (event == 3) {
                measured << link->autoRefWeight();
                return measuredAnswer;
            }
            return QString();
        };
        link->StartAutoWeighing(true, callback);
    }
    // One reading per half second, stable or not as the indicator reports it.
    void play(const QList<int>& weights, bool stable = true)
    {
        for (int w : weights) {
            clock += 500;
            fake->receive("AX/B=" + QByteArray::number(w) + (stable ? "S" : "") + "\r\n");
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

TEST(AutoWeighing, TheRecordedWeightIsTheStableReadingThatEndsTheSteadyPeriod)
{
    AutoRig rig(QStringLiteral("automerlegel.tures=50\n"));
    rig.play({0, 3100, 3120, 3140, 3130, 3110, 3150, 3150});
    EXPECT_EQ(rig.measured, QList<int>({3150}));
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
    const Case cases[] = {{"automerlegel.tures=0\n", 20}, {"automerlegel.tures=19\n", 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        AutoRig rig(QString::fromLatin1(c.keys));
        QList<int> weights{0};
        for (int i = 0; i < 40; ++i)
            weights << 3100 + (i % 2) * c.wobble;
        rig.play(weights);
        EXPECT_EQ(rig.events, QList<int>({1}));
        EXPECT_TRUE(rig.measured.isEmpty());
        EXPECT_TRUE(rig.fake->rts());
    }
    AutoRig within(QStringLiteral("automerlegel.tures=20\n"));
    within.play({0, 3100, 3120, 3100, 3120, 3100, 3120, 3100});
    EXPECT_EQ(within.measured, QList<int>({3120}));
}

TEST(AutoWeighing, LeavingBeforeTheMeasurementRaisesEventTwoAfterTheLampTime)
{
    AutoRig rig;
    rig.play({0, 3100, 3100, 0});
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
    rig.play({0, 3100, 3100, 3100, 3100, 3100, 3100});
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
    rig.play({0, 3100});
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

TEST(AutoWeighing, AStandingLorryWhoseReadingMovesByOneDisplayDivisionIsWeighedOnce)
{
    // No tolerance in the configuration: one display division, as the readings show it
    // (here 20 kg). The indicator calls the lorry stable all the time.
    AutoRig rig;
    QList<int> weights{0, 8000, 15200};
    for (int i = 0; i < 40; ++i)
        weights << (i % 2 ? 15200 : 15220);
    rig.play(weights);
    EXPECT_EQ(rig.events, QList<int>({1, 3}));
    ASSERT_EQ(rig.measured.size(), 1);
    EXPECT_TRUE(rig.measured.first() == 15200 || rig.measured.first() == 15220) << rig.measured.first();
    EXPECT_TRUE(rig.fake->dtr());
}

TEST(AutoWeighing, AReadingTheIndicatorCallsUnstableIsNotWeighed)
{
    AutoRig rig(QStringLiteral("automerlegel.tures=20\n"));
    rig.play({0});
    rig.play(QList<int>(20, 3100), false);
    EXPECT_EQ(rig.events, QList<int>({1}));
    EXPECT_TRUE(rig.measured.isEmpty());
    // The first stable reading after the steady time is the weight.
    rig.play({3120});
    EXPECT_EQ(rig.measured, QList<int>({3120}));
}

TEST(AutoWeighing, AVehicleStandingOnTheScaleWhenTheModeStartsIsWeighedOnlyAfterTheScaleClears)
{
    struct Case
    {
        const char* name;
        bool measuredBefore; // the same lorry was measured before the mode was stopped
    };
    for (const Case c : {Case{"measured, window closed and opened again", true},
                         Case{"on the scale before the mode started", false}}) {
        SCOPED_TRACE(c.name);
        AutoRig rig;
        if (c.measuredBefore) {
            rig.play({0, 15200, 15200, 15200, 15200, 15200, 15200});
            ASSERT_EQ(rig.measured, QList<int>({15200}));
        } else {
            rig.play({15200});
        }
        rig.link->StartAutoWeighing(false, nullptr);
        rig.events.clear();
        rig.measured.clear();
        rig.link->StartAutoWeighing(true, rig.callback);
        rig.play(QList<int>(20, 15200));
        EXPECT_TRUE(rig.events.isEmpty());
        EXPECT_FALSE(rig.fake->rts());
        EXPECT_FALSE(rig.fake->dtr());
        // It leaves; the next lorry is weighed.
        rig.play({6000, 0, 0});
        rig.play(QList<int>(6, 23400));
        EXPECT_EQ(rig.events, QList<int>({1, 3}));
        EXPECT_EQ(rig.measured, QList<int>({23400}));
    }
}

TEST(AutoWeighing, AMeasurementTheWindowCouldNotStoreKeepsTheLampsAtWaitAndTakesNoNextVehicle)
{
    AutoRig rig;
    rig.measuredAnswer = QStringLiteral("H");
    rig.play({0, 3100, 3100, 3100, 3100, 3100, 3100});
    ASSERT_EQ(rig.events, QList<int>({1, 3}));
    EXPECT_TRUE(rig.fake->rts());  // measuring: wait
    EXPECT_FALSE(rig.fake->dtr()); // no go
    EXPECT_EQ(rig.lamps(), QStringList({"AMMERES=1"}));
    // The driver leaves anyway, and another lorry drives on: it is not taken.
    rig.play(QList<int>(14, 0));
    rig.play(QList<int>(8, 4200));
    EXPECT_EQ(rig.events, QList<int>({1, 3}));
    EXPECT_FALSE(rig.fake->dtr());
}

TEST(AutoWeighing, AHeldVehicleReleasedGetsTheGoLampAndTheModeGoesOn)
{
    AutoRig rig;
    rig.measuredAnswer = QStringLiteral("H");
    rig.play({0, 3100, 3100, 3100, 3100, 3100, 3100});
    ASSERT_TRUE(rig.link->autoHeld());
    rig.play(QList<int>(4, 3100));
    rig.link->ReleaseAutoHold();
    EXPECT_FALSE(rig.link->autoHeld());
    EXPECT_FALSE(rig.fake->rts());
    EXPECT_TRUE(rig.fake->dtr());
    // The drive-off lamp stays on for the lamp time from the release, then the vehicle leaves.
    rig.measuredAnswer.clear();
    rig.play(QList<int>(10, 0));
    EXPECT_TRUE(rig.fake->dtr());
    rig.play({0});
    EXPECT_EQ(rig.events, QList<int>({1, 3, 4}));
    EXPECT_FALSE(rig.fake->dtr());
    rig.play(QList<int>(6, 4200));
    EXPECT_EQ(rig.measured, QList<int>({3100, 4200}));
    EXPECT_EQ(rig.lamps(), QStringList({"AMMERES=1", "AMMERES=0", "AMMEHET=1", "AMMERES=0", "AMMEHET=0", "AMMERES=1",
                                        "AMMERES=0", "AMMEHET=1"}));
}

TEST(AutoWeighing, TheModeTellsWhatItWaitsFor)
{
    using W = Tserial::AutoWait;
    AutoRig rig(QStringLiteral("automerlegel.tures=20\n"));
    QList<W> seen;
    QObject::connect(rig.link.get(), &Tserial::autoWaitChanged, [&] { seen << rig.link->autoWait(); });
    rig.play({15200});
    EXPECT_EQ(rig.link->autoWait(), W::ScaleNotClear);
    rig.play({0});
    EXPECT_EQ(rig.link->autoWait(), W::Idle);
    rig.play({9000}, false);
    EXPECT_EQ(rig.link->autoWait(), W::NotStable);
    rig.play({15200}, false);
    EXPECT_EQ(rig.link->autoWait(), W::Moving);
    rig.play({15200});
    EXPECT_EQ(rig.link->autoWait(), W::Steadying);
    rig.measuredAnswer = QStringLiteral("H");
    rig.play(QList<int>(5, 15200));
    EXPECT_EQ(rig.link->autoWait(), W::Held);
    rig.link->ReleaseAutoHold();
    EXPECT_EQ(rig.link->autoWait(), W::Leaving);
    EXPECT_EQ(seen, QList<W>({W::ScaleNotClear, W::Idle, W::NotStable, W::Moving, W::Steadying, W::Held, W::Leaving}));
    EXPECT_EQ(rig.link->autoToleranceKg(), 20);
    EXPECT_EQ(rig.link->displayDivision(), 100);
}
