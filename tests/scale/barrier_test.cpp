// The barrier lines on the fake port (a pseudo-terminal carries no control lines).

#include "common/inifile.h"
#include "linkfixtures.h"
#include "platform/fakeserialport.h"
#include "scale/barrier.h"
#include "scale/tserial.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zorb;

namespace {

// Test rig that wires a FakeSerialPort into a Tserial, puts a TBarrier on that link and feeds the
// link an ini text whose [merleg] section gets the test's own barrier keys appended.
struct BarrierRig
{
    // Non-owning: the port itself is moved into the link in the constructor, so this pointer stays
    // usable only while link is alive.
    FakeSerialPort* fake = nullptr;
    std::unique_ptr<Tserial> link;
    std::unique_ptr<TBarrier> barrier;
    QTemporaryDir logDir;
    QList<bool> shown; // what the window's display was told
    QObject window;    // the window that owns the display

    // The barrier is built before ReadConfig runs, yet tests call enabled() right after
    // construction, so they rely on the keys read here reaching it.
    explicit BarrierRig(const QString& keys)
    {
        auto port = std::make_unique<FakeSerialPort>();
        fake = port.get();
        link = std::make_unique<Tserial>(LinkTimings{1000, 200, 500}, std::move(port));
        link->setLogDirectory(logDir.path());
        barrier = std::make_unique<TBarrier>(*link);
        IniFile ini;
        ini.setText(QStringLiteral("[merleg]\ntype=EMX\nauto=1\ncom=COM2\n") + keys);
        link->ReadConfig(ini, QStringLiteral("merleg"));
    }
    // Logging and the display callback are attached only after OpenLink succeeds; the callback
    // appends every value, so tests can check the whole sequence of display updates, not just the
    // last one.
    bool open()
    {
        if (!link->OpenLink())
            return false;
        link->SerialLog(1);
        barrier->setDisplay(&window, [this](bool in) { shown << in; });
        return true;
    }
    // Keeps the last character of each log line that starts with "TAVOZHAT(", giving the "1"/"0"
    // sequence the tests compare.
    QStringList tavozhat()
    {
        QStringList out;
        for (const QString& l : linkfixtures::logLines(*link))
            if (l.startsWith(QLatin1String("TAVOZHAT(")))
                out << l.right(1);
        return out;
    }
};

// Records every weight handed to AddSample; StableReached does nothing, so only samples are
// counted.
struct CountingSession : MeasureSession
{
    QList<int> samples;
    void AddSample(int weight) override { samples << weight; }
    void StableReached() override { }
};

} // namespace

// Each case picks the input line and optional inversion, sets the modem status after the open and
// expects both inPosition() and exactly one display update with that value. For example,
// sorompoin=CTS with sorompoinchg=1 and only DSR high gives true, because CTS is low.
TEST(Barrier, InputBitAndInversionGiveThePosition)
{
    struct Case
    {
        const char* keys;
        int status;
        bool inPosition;
    };
    const Case cases[] = {
        {"sorompoin=CTS\n", ModemCts, true},
        {"sorompoin=DSR\n", ModemDsr, true},
        {"sorompoin=RLSD\n", ModemRlsd, true},
        {"sorompoin=DCD\n", ModemRlsd, true},
        {"sorompoin=DSR\n", ModemCts, false}, // another line changed
        {"sorompoin=CTS\nsorompoinchg=1\n", ModemDsr, true}, // inverted: CTS low = in position
        {"sorompoin=CTS\nsorompoinchg=1\n", ModemCts | ModemDsr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        // An output line is configured in every case, so only the input keys decide enabled().
        BarrierRig rig(QString::fromLatin1(c.keys) + QStringLiteral("sorompoout=DTR\n"));
        ASSERT_TRUE(rig.barrier->enabled());
        ASSERT_TRUE(rig.open());
        // Set after the open so the status change reaches the link as an event (compare the test
        // that sets it before the open).
        rig.fake->setModemStatus(c.status);
        EXPECT_EQ(rig.barrier->inPosition(), c.inPosition);
        EXPECT_EQ(rig.shown, QList<bool>({c.inPosition}));
    }
}

// An unusable input name, an empty one or sorompo=0 all leave the barrier disabled. Even with
// every input bit high, the test expects no position, no display update and no output line driven.
TEST(Barrier, UnknownInputOrSorompoOffTurnsTheLogicOff)
{
    for (const char* keys : {"sorompoin=RING\n", "sorompoin=\n", "sorompo=0\nsorompoin=CTS\n"}) {
        SCOPED_TRACE(keys);
        BarrierRig rig(QString::fromLatin1(keys) + QStringLiteral("sorompoout=DTR\n"));
        EXPECT_FALSE(rig.barrier->enabled());
        ASSERT_TRUE(rig.open());
        // Snapshot taken after the open, so only changes caused by the status change would show up
        // in the comparison.
        const QStringList lines = rig.fake->lineHistory();
        rig.fake->setModemStatus(ModemCts | ModemDsr | ModemRlsd);
        EXPECT_FALSE(rig.barrier->inPosition());
        EXPECT_TRUE(rig.shown.isEmpty());
        EXPECT_EQ(rig.fake->lineHistory(), lines); // the output is never driven
    }
}

// The status is set before the open, so the program sees no change and still reports not in
// position. SetMayLeave(true) is then refused and DTR stays low until a change on another line
// makes the sensor get read.
TEST(Barrier, VehicleAlreadyInPositionAtOpenCountsOnlyAfterAChange)
{
    BarrierRig rig(QStringLiteral("sorompoin=CTS\nsorompoout=DTR\n"));
    rig.fake->setModemStatus(ModemCts); // before the open: no event reaches the link
    ASSERT_TRUE(rig.open());
    EXPECT_FALSE(rig.barrier->inPosition());
    rig.barrier->SetMayLeave(true); // not in position as far as the program knows
    EXPECT_FALSE(rig.barrier->mayLeave());
    EXPECT_FALSE(rig.fake->dtr());
    rig.fake->setModemStatus(ModemCts | ModemDsr); // another line changes: the sensor is read
    EXPECT_TRUE(rig.barrier->inPosition());
}

// Runs with and without output inversion. The expected log sequence is the same in both runs, so
// it follows the logical state, while the RTS level flips with the inversion.
TEST(Barrier, LeavingWhileTheButtonIsDownDropsTheOutput)
{
    for (const bool outInvert : {false, true}) {
        SCOPED_TRACE(outInvert);
        BarrierRig rig(QStringLiteral("sorompoin=DSR\nsorompoout=RTS\nsorompooutchg=") +
                       (outInvert ? "1\n" : "0\n"));
        ASSERT_TRUE(rig.open());
        QList<QPair<bool, bool>> states;
        // Collects every (inPosition, mayLeave) pair emitted, so the final pair after the vehicle
        // leaves can be checked.
        QObject::connect(rig.barrier.get(), &TBarrier::stateChanged,
                         [&](bool in, bool may) { states << qMakePair(in, may); });
        rig.fake->setModemStatus(ModemDsr);
        rig.barrier->SetMayLeave(true);
        EXPECT_TRUE(rig.barrier->mayLeave());
        EXPECT_EQ(rig.fake->rts(), !outInvert); // active level: high, low when inverted
        rig.barrier->SetMayLeave(true); // pressed again: stays active
        EXPECT_EQ(rig.fake->rts(), !outInvert);
        rig.fake->setModemStatus(0); // the vehicle drives off
        EXPECT_FALSE(rig.barrier->inPosition());
        EXPECT_FALSE(rig.barrier->mayLeave());
        EXPECT_EQ(rig.fake->rts(), outInvert);
        EXPECT_EQ(rig.shown, QList<bool>({true, false}));
        EXPECT_EQ(states.last(), qMakePair(false, false));
        // The log: the open drives it inactive, then on, on again, and off when it leaves.
        EXPECT_EQ(rig.tavozhat(), QStringList({"1", "1", "0"}));
    }
}

// With both the position and leave permission set, a close and reopen is expected to raise DTR
// again even though the fake opens with it low; only this case, with both set, is checked here.
TEST(Barrier, ReopenRestoresTheOutputOnlyWhileBothFlagsHold)
{
    BarrierRig rig(QStringLiteral("sorompoin=CTS\nsorompoout=DTR\n"));
    ASSERT_TRUE(rig.open());
    rig.fake->setModemStatus(ModemCts);
    rig.barrier->SetMayLeave(true);
    ASSERT_TRUE(rig.fake->dtr());
    rig.link->CloseLink();
    EXPECT_FALSE(rig.barrier->hasDisplay()); // closing removes the window's display
    ASSERT_TRUE(rig.link->OpenLink()); // the fake opens with DTR low
    EXPECT_TRUE(rig.fake->dtr());
    EXPECT_TRUE(rig.barrier->mayLeave());
}

// CTS is the configured input, and a RING pulse on its own produces no display update and no
// position.
TEST(Barrier, RingIsIgnored)
{
    BarrierRig rig(QStringLiteral("sorompoin=CTS\nsorompoout=DTR\n"));
    ASSERT_TRUE(rig.open());
    rig.fake->setModemStatus(ModemRing);
    rig.fake->setModemStatus(0);
    EXPECT_TRUE(rig.shown.isEmpty());
    EXPECT_FALSE(rig.barrier->inPosition());
}

// BeginMeasuring may add samples itself, so the count right after it is the baseline, and redraws
// is reset to zero at the same point. A single CTS change is then expected to add exactly one
// sample, equal to the link's current weight, and exactly one displayChanged.
TEST(Barrier, LineChangeDuringAMeasurementAddsOneSample)
{
    BarrierRig rig(QStringLiteral("sorompoin=CTS\nsorompoout=DTR\n"));
    ASSERT_TRUE(rig.open());
    int redraws = 0;
    QObject::connect(rig.link.get(), &Tserial::displayChanged, [&] { ++redraws; });
    CountingSession session;
    rig.link->BeginMeasuring(&session);
    const int before = session.samples.size();
    redraws = 0;
    rig.fake->setModemStatus(ModemCts);
    EXPECT_EQ(session.samples.size(), before + 1);
    EXPECT_EQ(session.samples.last(), rig.link->weight());
    EXPECT_EQ(redraws, 1);
    // Ends the measurement that was started on the local session before that session goes out of
    // scope.
    rig.link->EndMeasuring();
}
