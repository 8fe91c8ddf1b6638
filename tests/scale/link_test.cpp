// The link end to end: real bytes through a socat pseudo-terminal pair into Tserial.

#include "linkfixtures.h"
#include "support/ptypair.h"

#include "common/codepage.h"
#include "common/inifile.h"
#include "platform/fakeserialport.h"
#include "platform/qtserialport.h"
#include "tools/indicatorsim.h"
#include "scale/timedwait.h"
#include "scale/tserial.h"
#include "weighing/linkdisplay.h"
#include "widgets/weightdisplay.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace zorb;

namespace {

const LinkTimings Timings{1000, 200, 500};
const int GapWaitMs = 1100; // a pause well beyond the packet gap

// The extra text goes in as one more line, so callers pass several keys joined with "\n"; when it
// is empty the section just ends with a blank line.
QString iniText(const QString& type, const QString& autoText, const QString& port, const QString& extra = {})
{
    return QStringLiteral("[merleg]\ntype=%1\nauto=%2\ncom=%3\n%4\n").arg(type, autoText, port, extra);
}

// A link on one end of a pty pair, the indicator's side on the other.
class LineRig
{
public:
    // The link gets a real serial port on end a of the pty pair; the far end stays null until the
    // first open, which creates it only after the link's own side has opened.
    LineRig() : link(Timings, std::make_unique<QtSerialPort>()), far(nullptr)
    {
        // The log goes into the temporary directory because chunksHandled reads that file back to
        // learn when a chunk has been handled.
        link.setLogDirectory(logDir.path());
        // Each decode is stored as weight plus S or U, read from the link at the moment the signal
        // fires.
        QObject::connect(&link, &Tserial::frameDecoded, [this](bool) {
            decodes << linkfixtures::decodeText(link.weight(), link.stable());
        });
        link.setMessageHandler([this](const QString& text) { messages << text; });
    }

    // Reconfigures and reopens the link on end a and returns false as soon as one step fails, so a
    // test can wrap the whole setup in one ASSERT.
    bool open(const QString& type, const QString& autoText, const QString& extra = {})
    {
        // Closing first makes the new ReadConfig apply to a fresh OpenLink.
        link.CloseLink();
        if (far) {
            // Bytes the previous link wrote, such as its polls, are drained by take so that
            // received() holds only what the new link sends.
            QTest::qWait(100); // what the previous link sent is still on its way
            far->take();
        }
        IniFile ini;
        ini.setText(iniText(type, autoText, pair.a(), extra));
        link.ReadConfig(ini, QStringLiteral("merleg"));
        // Cleared before OpenLink so the throwaway frame below can be checked to decode nothing.
        decodes.clear();
        if (!link.OpenLink())
            return false;
        link.SerialLog(1); // its "!p" lines tell when a chunk has been handled
        // The far end is kept open across reopens; the pty pair never changes, so one FarEnd
        // serves every row.
        if (!far)
            far = std::make_unique<serialpty::FarEnd>(pair.b());
        if (!far->isOpen())
            return false;
        // A streaming indicator was in the middle of a frame when the line opened: the
        // link throws that frame's tail away.
        if (link.streaming() && !link.config().terminator.isEmpty())
            return send(QStringLiteral("0 kg") + link.config().terminator) && decodes.isEmpty();
        // Polled types, and streaming types without a terminator, skip the throwaway frame.
        return true;
    }

    // Counts every "!p(" line in the whole log file on each call, so the total keeps growing for
    // the rig's life and is only ever compared against an earlier count.
    int chunksHandled()
    {
        int n = 0;
        for (const QString& l : linkfixtures::logLines(link))
            if (l.startsWith(QLatin1String("!p(")))
                ++n;
        return n;
    }

    // Writes one chunk and waits until the link has handled it.
    bool send(const QString& text)
    {
        // Waiting for any rise over the earlier count, not for one exact value, lets send return
        // as soon as the link has logged its handling; it returns false after 5000 ms without it.
        const int before = chunksHandled();
        far->write(ToCp1250(text));
        return testutil::waitFor([&] { return chunksHandled() > before; }, 5000);
    }

    // Members are destroyed in reverse order, so the far end and the link close before the log
    // directory and the pty pair go away; logDir is also built before link, which is why the
    // constructor can use its path.
    serialpty::Pair pair;
    QTemporaryDir logDir;
    Tserial link;
    std::unique_ptr<serialpty::FarEnd> far;
    QStringList decodes;
    QStringList messages;
};

// Records what the link reports while a measurement runs: each sample weight and how many times
// stability was reached.
class Session : public MeasureSession
{
public:
    void AddSample(int weight) override { samples << weight; }
    void StableReached() override { ++stableCalls; }
    QList<int> samples;
    int stableCalls = 0;
};

} // namespace

// One row of decodes.tsv per pass; errcon=60 keeps validity from lapsing while a row's frames are
// sent, and time=0 sets the tick to 0 ms.
TEST(LinkLine, EveryFrameLayoutOverTheLine)
{
    LineRig rig;
    ASSERT_TRUE(rig.pair.ready());
    for (const linkfixtures::DecodeRow& row : linkfixtures::decodeRows()) {
        ASSERT_TRUE(rig.open(row.type, row.autoText, QStringLiteral("errcon=60\ntime=0"))) << row.describe().toStdString();
        // The table lists frames without their end, so the type's configured terminator is added
        // to each one.
        const QString terminator = rig.link.config().terminator;
        for (const QString& frame : row.frames)
            ASSERT_TRUE(rig.send(frame + terminator)) << row.describe().toStdString();
        // A row whose weight column is "-" must yield no decode at all and leave the link invalid.
        if (!row.weight) {
            EXPECT_TRUE(rig.decodes.isEmpty()) << row.describe().toStdString();
            EXPECT_FALSE(rig.link.valid()) << row.describe().toStdString();
            continue;
        }
        // Every frame must give exactly one decode; the weight and stability checked are those of
        // the last frame.
        ASSERT_EQ(rig.decodes.size(), row.frames.size()) << row.describe().toStdString();
        EXPECT_TRUE(rig.link.valid()) << row.describe().toStdString();
        EXPECT_EQ(rig.link.weight(), *row.weight) << row.describe().toStdString();
        EXPECT_EQ(rig.link.stable(), row.stable) << row.describe().toStdString();
        EXPECT_TRUE(rig.link.lastFrameTime().isValid());
    }
}

// Each chunk is sent and handled before the next goes out, and a "~" token only waits past the
// packet gap without sending; joining the decodes compares their order and their count together.
TEST(LinkLine, ChunkBoundariesAndPacketGaps)
{
    LineRig rig;
    ASSERT_TRUE(rig.pair.ready());
    for (const linkfixtures::ChunkRow& row : linkfixtures::chunkRows()) {
        ASSERT_TRUE(rig.open(row.type, row.autoText, QStringLiteral("errcon=60"))) << row.name.toStdString();
        for (const linkfixtures::Chunk& chunk : row.chunks) {
            if (chunk.gap)
                QTest::qWait(GapWaitMs);
            else
                ASSERT_TRUE(rig.send(chunk.text)) << row.name.toStdString();
        }
        EXPECT_EQ(rig.decodes.join(QLatin1Char(' ')), row.decodes.join(QLatin1Char(' '))) << row.name.toStdString();
    }
}

// Opening a streaming line in the middle of a frame: what arrives right after the opening
// is that frame's tail and is never read as a weight, even when it looks like a whole frame;
// after a quiet packet gap the first text is a frame of its own.
TEST(LinkLine, OpeningMidFrameDropsTheTail)
{
    // Set up by hand, not through open, because open would send its own throwaway frame; here the
    // first chunk of the test is the tail to be dropped.
    LineRig rig;
    ASSERT_TRUE(rig.pair.ready());
    rig.link.CloseLink();
    IniFile ini;
    ini.setText(iniText(QStringLiteral("RINSTRUM"), QStringLiteral("1"), rig.pair.a(), QStringLiteral("errcon=60")));
    rig.link.ReadConfig(ini, QStringLiteral("merleg"));
    ASSERT_TRUE(rig.link.OpenLink());
    rig.link.SerialLog(1);
    rig.far = std::make_unique<serialpty::FarEnd>(rig.pair.b());
    ASSERT_TRUE(rig.far->isOpen());

    // This chunk looks like a whole frame, but it is the first text after opening and so must not
    // decode.
    ASSERT_TRUE(rig.send(QStringLiteral("026:   15200 G\r\n")));
    EXPECT_TRUE(rig.decodes.isEmpty());
    // Once the tail has gone, the next frame decodes normally.
    ASSERT_TRUE(rig.send(QStringLiteral("81050026:   23480 G\r\n")));
    EXPECT_EQ(rig.decodes.join(QLatin1Char(' ')), linkfixtures::decodeText(23480, true));

    // Reopened, and the indicator stays quiet for longer than a packet gap first.
    rig.decodes.clear();
    rig.link.CloseLink();
    // Reopened with the same configuration; logging is turned back on after OpenLink, as open
    // does.
    ASSERT_TRUE(rig.link.OpenLink());
    rig.link.SerialLog(1);
    // The quiet spell is longer than the packet gap, so the next text counts as a frame of its
    // own.
    QTest::qWait(GapWaitMs);
    ASSERT_TRUE(rig.send(QStringLiteral("81050026:   15200 G\r\n")));
    EXPECT_EQ(rig.decodes.join(QLatin1Char(' ')), linkfixtures::decodeText(15200, true));
}

// Polled: the poll text goes out on each tick; an answer makes the weight valid, and the
// third unanswered tick (errcon 3) makes it invalid.
TEST(LinkLine, PolledTypesAskAndTimeOut)
{
    // Every polled layout, including a MASK spec, runs on the same rig with auto=0.
    const char* types[] = {"RINSTRUM", "RINSTRUM2", "EMX", "D400", "EV2001", "IQM", "CARDINAL", "MASK|#013#010|2|9|XB#013"};
    LineRig rig;
    ASSERT_TRUE(rig.pair.ready());
    for (const char* type : types) {
        const QString word = QString::fromLatin1(type);
        // time=100 makes a tick every 100 ms, errcon=3 allows three unanswered ticks, and merlegid
        // sets the scale id that appears in the poll text.
        ASSERT_TRUE(rig.open(word, QStringLiteral("0"), QStringLiteral("time=100\nerrcon=3\nmerlegid=a"))) << type;
        const QByteArray poll = ToCp1250(rig.link.config().pollText);
        // Waits for the first poll to reach the far end before answering it.
        ASSERT_TRUE(testutil::waitFor([&] { return rig.far->received().size() >= poll.size(); }, 5000)) << type;
        EXPECT_EQ(rig.far->received().left(poll.size()), poll) << type;
        // EncodeIndicatorFrame builds an answer in the type's own layout, so a single line covers
        // all the types.
        ASSERT_TRUE(rig.send(EncodeIndicatorFrame(rig.link.config(), 15200, true))) << type;
        ASSERT_EQ(rig.decodes.size(), 1) << type;
        EXPECT_TRUE(rig.link.valid()) << type;

        QList<bool> validAfterTick;
        // Validity is sampled after each tick; the expected {true, true, false} means the first
        // two unanswered ticks still keep the weight valid and the third drops it.
        auto c = QObject::connect(&rig.link, &Tserial::ticked, [&] { validAfterTick << rig.link.valid(); });
        ASSERT_TRUE(testutil::waitFor([&] { return validAfterTick.size() >= 3; }, 5000)) << type;
        QObject::disconnect(c);
        EXPECT_EQ(validAfterTick.mid(0, 3), QList<bool>({true, true, false})) << type;
        EXPECT_FALSE(rig.link.valid());
        EXPECT_GE(rig.link.missedPolls(), 3);
        // Every poll on the line is the type's poll text.
        const QByteArray all = rig.far->take();
        EXPECT_EQ(all.size() % poll.size(), 0) << type;
        EXPECT_EQ(all, poll.repeated(all.size() / poll.size())) << type;
    }
    EXPECT_EQ(QByteArray("XA/B?\r\n"), ToCp1250(IndicatorTypeFromWord(QStringLiteral("EMX")) == IndicatorType::Emx
                                                   ? QStringLiteral("XA/B?\r\n") : QString()));
}

// errcon=1 lets validity lapse after a single quiet interval, and the ini key gives the text the
// link writes right after opening.
TEST(LinkLine, StreamingWatchdogAndInitText)
{
    LineRig rig;
    ASSERT_TRUE(rig.pair.ready());
    ASSERT_TRUE(rig.open(QStringLiteral("RINSTRUM"), QStringLiteral("1"), QStringLiteral("errcon=1\nini=#002S#013")));
    // The escaped init text has to reach the far end as its decoded bytes.
    EXPECT_TRUE(testutil::waitFor([&] { return rig.far->received() == QByteArray("\x02S\r"); }, 5000));
    EXPECT_FALSE(rig.link.valid()); // nothing came yet
    ASSERT_TRUE(rig.send(QStringLiteral("81050026:  15200 G\r\n")));
    EXPECT_TRUE(rig.link.valid());
    EXPECT_TRUE(testutil::waitFor([&] { return !rig.link.valid(); }, 5000));
    EXPECT_EQ(rig.link.weight(), 15200); // the weight stays, only its validity goes
    // Only the init text was ever written: a streaming type sends no poll between frames.
    EXPECT_TRUE(rig.far->take() == QByteArray("\x02S\r")); // a streaming indicator is never asked
}

// An indicator streaming at the full line rate: the link reads its chunks in batches, never
// takes an older frame after a newer one, ends with the last frame sent even though that
// batch is small, and reads a single frame at once again after the line has fallen quiet.
TEST(LinkLine, FastLineIsReadInBatchesAndKeepsTheNewestFrame)
{
    LineRig rig;
    ASSERT_TRUE(rig.pair.ready());
    ASSERT_TRUE(rig.open(QStringLiteral("RINSTRUM"), QStringLiteral("1"), QStringLiteral("errcon=60")));
    QList<int> weights;
    QObject::connect(&rig.link, &Tserial::frameDecoded, [&](bool) { weights << rig.link.weight(); });
    // Chunks are counted from here, so the throwaway frame from open is left out.
    const int before = rig.chunksHandled();
    constexpr int kFrames = 300;
    for (int i = 1; i <= kFrames; ++i) {
        // The weight is right-aligned in 8 characters; i = 1 gives "      10" and the last frame
        // carries 3000.
        rig.far->write(ToCp1250(QStringLiteral("81050026:%1 G\r\n").arg(i * 10, 8)));
        QTest::qWait(2); // about the pace of 115 200 baud
    }
    // The loop ends only once the newest weight, 300 × 10 = 3000, has been taken.
    ASSERT_TRUE(testutil::waitFor([&] { return rig.link.weight() == kFrames * 10; }, 5000));
    // Fewer than 150 handled chunks for 300 frames shows that the link read several frames per
    // chunk.
    EXPECT_LT(rig.chunksHandled() - before, kFrames / 2);
    // Weights that strictly rise show that no older frame was taken after a newer one.
    for (int i = 1; i < weights.size(); ++i)
        EXPECT_LT(weights.at(i - 1), weights.at(i));

    QTest::qWait(300); // quiet
    // After the pause a lone frame is read straight away.
    ASSERT_TRUE(rig.send(QStringLiteral("81050026:   12345 G\r\n")));
    EXPECT_EQ(rig.link.weight(), 12345);
}

TEST(LinkLine, MeasurementSeesSamplesRepollsAndTheStableFrame)
{
    LineRig rig;
    ASSERT_TRUE(rig.pair.ready());
    // EMX with auto=1 streams; the measurement starts before any frame arrives.
    ASSERT_TRUE(rig.open(QStringLiteral("EMX"), QStringLiteral("1"), QStringLiteral("errcon=60")));
    Session session;
    rig.link.BeginMeasuring(&session);
    int ticks = 0;
    QObject::connect(&rig.link, &Tserial::ticked, [&] { ++ticks; });

    // An unstable frame is followed by one re-poll tick, which (streaming) marks it invalid.
    ASSERT_TRUE(rig.send(QStringLiteral("AX/B=1000\r\n")));
    EXPECT_TRUE(rig.link.valid());
    ASSERT_TRUE(testutil::waitFor([&] { return ticks == 1; }, 5000));
    EXPECT_FALSE(rig.link.valid());
    EXPECT_TRUE(rig.link.measuring());
    // The tick adds the held weight again as a second sample even though it marks it invalid.
    EXPECT_EQ(session.samples, QList<int>({1000, 1000})); // the frame and the tick

    // The trailing S makes the frame stable: StableReached runs once and the measurement ends by
    // itself.
    ASSERT_TRUE(rig.send(QStringLiteral("AX/B=1010S\r\n")));
    EXPECT_EQ(session.stableCalls, 1);
    EXPECT_FALSE(rig.link.measuring());
    EXPECT_EQ(rig.link.weight(), 1010);
    EXPECT_EQ(session.samples.last(), 1010);
    // Called after the measurement has already ended, since the Session is a local that goes out
    // of scope.
    rig.link.EndMeasuring();
}

// The port path lies inside an empty temporary directory, so opening it fails for certain.
TEST(LinkLine, BusyOrMissingPortShowsComfoglaltEachTime)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("gone"));
    Tserial link(Timings, std::make_unique<QtSerialPort>());
    IniFile ini;
    ini.setText(iniText(QStringLiteral("EMX"), QStringLiteral("0"), missing));
    link.ReadConfig(ini, QStringLiteral("merleg"));
    QStringList keys, shown;
    // The translation stands in a template with %s, and the expected message shows the link
    // putting the port name in its place.
    link.setTranslate([&](const QString& key, const QString&) {
        keys << key;
        return QStringLiteral("A(z) %s port foglalt!");
    });
    link.setMessageHandler([&](const QString& text) { shown << text; });
    // This display is never joined to the link, so its text must stay as set; it also shows the
    // grouped form "1 234 kg".
    TWeightDisplay display;
    display.showState(true, true, false, 1234);

    // Both failures look up "comfoglalt" and show the message, not only the first one.
    EXPECT_FALSE(link.OpenLink());
    EXPECT_FALSE(link.OpenLink());
    EXPECT_EQ(keys, QStringList({QStringLiteral("comfoglalt"), QStringLiteral("comfoglalt")}));
    EXPECT_EQ(shown, QStringList({QStringLiteral("A(z) %1 port foglalt!").arg(missing),
                                  QStringLiteral("A(z) %1 port foglalt!").arg(missing)}));
    EXPECT_FALSE(link.valid());
    // A failed open leaves the tick stopped.
    EXPECT_FALSE(link.isTickRunning());
    EXPECT_EQ(display.weightLabel()->text(), QStringLiteral("1 234 kg"));
}

TEST(LinkDisplay, WeightShowsStabilityInColourAndWords)
{
    // Each case gives the weight text, the mark text and the colour expected for one mix of
    // validity, stability and measuring.
    struct Case { bool valid; bool stable; bool measuring; int weight; const char* text; const char* mark; QColor colour; };
    const Case cases[] = {
        {true, true, false, 15200, "15 200 kg", "\u25CF STABIL", QColor(0, 128, 0)},
        {true, false, false, 15200, "15 200 kg", "\u223F mozog", QColor(128, 0, 0)},
        {true, true, true, -1234567, "-1 234 567 kg", "\u25CF STABIL", QColor(0, 128, 0)},
        {false, true, true, 15200, "Nincs jel", "", QColor(128, 0, 0)},
        {true, true, false, 0, "0 kg", "\u25CF STABIL", QColor(0, 128, 0)},
    };
    LineRig rig;
    ASSERT_TRUE(rig.pair.ready());
    for (const Case& c : cases) {
        // Each case reopens the link; for an invalid case no frame is sent, and the throwaway
        // frame from open never decodes.
        ASSERT_TRUE(rig.open(QStringLiteral("EMX"), QStringLiteral("1"), QStringLiteral("errcon=60")));
        TWeightDisplay display;
        display.setTexts({QStringLiteral("STABIL"), QStringLiteral("mozog"), QStringLiteral("Nincs jel")});
        // ShowLinkOn binds the new display to the link; RefreshDisplay below forces a redraw after
        // the measuring state is set.
        ShowLinkOn(display, rig.link);
        if (c.valid) {
            ASSERT_TRUE(rig.send(QStringLiteral("AX/B=%1%2\r\n").arg(c.weight).arg(c.stable ? "S" : "")));
        }
        Session session;
        if (c.measuring)
            rig.link.BeginMeasuring(&session);
        rig.link.RefreshDisplay();
        const QLabel* weight = display.weightLabel();
        EXPECT_EQ(weight->text(), QString::fromLatin1(c.text)) << c.text;
        EXPECT_EQ(display.markLabel()->text(), QString::fromUtf8(c.mark)) << c.text;
        EXPECT_EQ(weight->palette().color(QPalette::WindowText), c.colour) << c.text;
        EXPECT_TRUE(weight->font().bold());
        // Underline follows the measuring state, while bold holds in every case.
        EXPECT_EQ(weight->font().underline(), c.measuring) << c.text;
        // The Session is destroyed at the end of each pass, so the measurement is ended first.
        rig.link.EndMeasuring();
    }
}

TEST(LinkDisplay, AWeightOfTheSimulatedScaleIsMarkedAsSuch)
{
    // SIMULATED on a fake port: the simulated label shows with its default text as soon as the
    // display is bound.
    Tserial link(Timings, std::make_unique<FakeSerialPort>());
    IniFile ini;
    ini.setText(iniText(QStringLiteral("SIMULATED"), QStringLiteral("1"), QStringLiteral("COM2")));
    link.ReadConfig(ini, QStringLiteral("merleg"));
    TWeightDisplay display;
    ShowLinkOn(display, link);
    EXPECT_FALSE(display.simulatedLabel()->isHidden());
    EXPECT_EQ(display.simulatedLabel()->text(), QStringLiteral("SZIMULÁLT"));
    TWeightDisplay::Texts texts;
    texts.simulated = QStringLiteral("SIMULATED");
    // Texts set with only the simulated field filled in still replace the label's text.
    display.setTexts(texts);
    EXPECT_EQ(display.simulatedLabel()->text(), QStringLiteral("SIMULATED"));

    // A real indicator configured instead: the mark goes at the next redraw.
    for (const char* type : {"EMX", "RINSTRUM", "NINCS"}) {
        ini.setText(iniText(QString::fromLatin1(type), QStringLiteral("1"), QStringLiteral("COM2")));
        // ReadConfig by itself does not hide the label; the hiding is checked after
        // RefreshDisplay.
        link.ReadConfig(ini, QStringLiteral("merleg"));
        link.RefreshDisplay();
        EXPECT_TRUE(display.simulatedLabel()->isHidden()) << type;
    }
}

// Control lines: a pseudo-terminal has none, so the fake port stands in.
TEST(LinkLines, SetLineDrivesDtrRtsAndLogsTheLogicalValue)
{
    // history is what the fake port records for the physical line, and logged is the value at the
    // end of the log line.
    struct Case { bool value; bool invert; const char* line; const char* history; const char* logged; };
    const Case cases[] = {
        {true, false, "DTR", "DTR=1", "=1"},
        {true, true, "DTR", "DTR=0", "=1"},
        {false, true, "RTS", "RTS=1", "=0"},
        {false, false, "RTS", "RTS=0", "=0"},
        {true, false, "CTS", "", "=1"},
        {true, false, "", "", "=1"},
    };
    for (const Case& c : cases) {
        auto port = std::make_unique<FakeSerialPort>();
        FakeSerialPort* fake = port.get();
        Tserial link(Timings, std::move(port));
        QTemporaryDir logDir;
        link.setLogDirectory(logDir.path());
        IniFile ini;
        ini.setText(iniText(QStringLiteral("EMX"), QStringLiteral("1"), QStringLiteral("COM2")));
        link.ReadConfig(ini, QStringLiteral("merleg"));
        ASSERT_TRUE(link.OpenLink());
        link.SerialLog(1);
        // Taken after OpenLink, so only the entries that SetLine adds are compared.
        const QStringList before = fake->lineHistory(); // DTR and RTS start low
        link.SetLine(c.value, c.invert, QString::fromLatin1(c.line), QStringLiteral("TAVOZHAT"));
        EXPECT_EQ(fake->lineHistory().mid(before.size()).join(QLatin1Char(',')), QString::fromLatin1(c.history)) << c.line;
        const QString last = linkfixtures::logLines(link).last();
        EXPECT_TRUE(last.startsWith(QLatin1String("TAVOZHAT("))) << qPrintable(last);
        // The log line starts with the given label and ends with ",----)" and the logical value.
        EXPECT_TRUE(last.endsWith(QStringLiteral(",----)") + QString::fromLatin1(c.logged))) << qPrintable(last);
        link.CloseLink();
    }
}

TEST(LinkLines, ModemStatusChangesReachTheLink)
{
    auto port = std::make_unique<FakeSerialPort>();
    FakeSerialPort* fake = port.get();
    Tserial link(Timings, std::move(port));
    // No ReadConfig here, so the link opens with its default configuration.
    ASSERT_TRUE(link.OpenLink()); // default RINSTRUM on COM1, here the fake
    QList<int> seen;
    QObject::connect(&link, &Tserial::lineStatusChanged, [&](int s) { seen << s; });
    fake->setModemStatus(ModemDsr);
    // Adding only the ring bit raises no lineStatusChanged, so the list holds just the DSR change
    // and the return to 0.
    fake->setModemStatus(ModemDsr | ModemRing);
    fake->setModemStatus(0);
    EXPECT_EQ(seen, QList<int>({int(ModemDsr), 0}));
    EXPECT_EQ(link.modemStatus(), 0);
}

// DEMO maps to the simulated type; its weight starts at 10000 and, going by the expected weights,
// rises by one on each 100 ms tick.
TEST(LinkSimulated, CountingWeightEndsAMeasurementWithinFiveTicks)
{
    Tserial link(Timings, std::make_unique<FakeSerialPort>());
    IniFile ini;
    ini.setText(QStringLiteral("[merleg]\ntype=DEMO\ntime=100\n"));
    link.ReadConfig(ini, QStringLiteral("merleg"));
    EXPECT_EQ(link.indicatorType(), IndicatorType::Simulated);
    EXPECT_EQ(link.weight(), 10000);
    QList<int> weights;
    QObject::connect(&link, &Tserial::ticked, [&] { weights << link.weight(); });
    Session session;
    // The measurement begins before OpenLink, so the first tick already counts toward it.
    link.BeginMeasuring(&session);
    ASSERT_TRUE(link.OpenLink());
    EXPECT_FALSE(link.port().isOpen()); // no port for the counting weight
    ASSERT_TRUE(testutil::waitFor([&] { return session.stableCalls == 1; }, 5000));
    // The first tick gives 10001 and the tick that ends the measurement gives 10005.
    EXPECT_EQ(weights.first(), 10001);
    EXPECT_EQ(weights.last(), 10005);
    EXPECT_TRUE(link.stable());
    EXPECT_TRUE(link.valid());
    link.CloseLink();
    EXPECT_FALSE(link.isTickRunning());
}

TEST(LinkNincs, NoScaleOpensNothing)
{
    // NINCS must never touch the port: openCount stays 0 and no tick starts.
    auto port = std::make_unique<FakeSerialPort>();
    FakeSerialPort* fake = port.get();
    Tserial link(Timings, std::move(port));
    IniFile ini;
    ini.setText(QStringLiteral("[merleg]\ntype=nincs\n"));
    link.ReadConfig(ini, QStringLiteral("merleg"));
    EXPECT_FALSE(link.OpenLink());
    EXPECT_EQ(fake->openCount(), 0);
    EXPECT_FALSE(link.isTickRunning());
}

TEST(TimedWaiting, SignalEndsTheWaitAndEventsRunMeanwhile)
{
    // WaitFor runs the event loop while it waits: the 20 ms timer fires before the 60 ms Signal
    // ends the wait with 7.
    TimedWait wait;
    int timerRuns = 0;
    QTimer::singleShot(20, [&] { ++timerRuns; });
    QTimer::singleShot(60, [&] {
        EXPECT_TRUE(wait.waiting());
        wait.Signal(7);
    });
    EXPECT_EQ(wait.WaitFor(10000), 7);
    EXPECT_FALSE(wait.waiting());
    EXPECT_EQ(timerRuns, 1);

    // Signal(0) does not end the wait, so it runs the full 200 ms and returns -1.
    QTimer::singleShot(10, [&] { wait.Signal(0); }); // zero does not end a wait
    EXPECT_EQ(wait.WaitFor(200), -1);
}
