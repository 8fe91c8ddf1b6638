// The service tools: the indicator player's scripts and frames, zorbscale reading
// indicatorsim over a socat pair for every indicator type, their command lines and the
// player's stand-in camera.

#include "support/ptypair.h"

#include "common/codepage.h"
#include "common/inifile.h"
#include "scale/framedecoder.h"
#include "tools/indicatorsim.h"
#include "tools/scalemonitor.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace zorb;

namespace {

// Builds the link settings from an in-memory INI text with a [merleg] section holding only type
// and auto. It goes through the same ReadLinkConfig the station uses, so the full type text (MASK
// specs included) is parsed the real way.
LinkConfig configFor(const QString& type, const QString& autoText)
{
    IniFile ini;
    ini.setText(QStringLiteral("[merleg]\ntype=%1\nauto=%2\n").arg(type, autoText));
    return ReadLinkConfig(ini);
}

// Path of a built executable under ZORB_BUILD_DIR/app, with .exe added on Windows. The process
// tests below skip when the file is not there.
QString tool(const char* name)
{
#ifdef Q_OS_WIN
    return QStringLiteral(ZORB_BUILD_DIR "/app/") + QString::fromLatin1(name) + QStringLiteral(".exe");
#else
    return QStringLiteral(ZORB_BUILD_DIR "/app/") + QString::fromLatin1(name);
#endif
}

} // namespace

// Each case parses a script and samples it at a time in milliseconds from its start. For "ramp 0
// 1000 2s" at 500 ms the weight is 500/2000 of the way, 250. For "ramp 1000 -1000 1000ms" at 750
// ms it is 1000 - 0.75·2000 = -500. For "hold 1 1s; hold 2 1s; loop" the cycle is 2 s, so 2500 ms
// falls 500 ms into the first hold and reads 1.
TEST(IndicatorScript, WeightsOverTime)
{
    // weight and stable are compared only when silent is false.
    struct Case { const char* script; qint64 ms; int weight; bool stable; bool silent; };
    // For "lorry 15200" the table reads half the weight (7600) while unstable at 1.5 s, then the
    // full 15200 still unstable at 3.5 s and settled at 5 s. At 10 s it reads 7600 again, and at
    // 20 s it reads 0. With a 60s duration it still holds 15200 at 63 s. With CTS before the 60s
    // it reads 7600 unstable at 65 s.
    const Case cases[] = {
        {"hold 15200", 0, 15200, true, false},
        {"hold 15200", 99999999, 15200, true, false},
        {"hold 500 unstable 1s; hold 600", 999, 500, false, false},
        {"hold 500 unstable 1s; hold 600", 1000, 600, true, false},
        {"ramp 0 1000 2s", 500, 250, false, false},
        {"ramp 0 1000 2s", 5000, 1000, true, false}, // a finished ramp has settled
        {"ramp 1000 -1000 1000ms", 750, -500, false, false},
        {"hold 1 1s\nsilence 2s\nhold 2", 1500, 0, true, true},
        {"hold 1 1s; silence 2s; hold 2", 3000, 2, true, false},
        {"hold 1 1s; hold 2 1s; loop", 2500, 1, true, false},
        {"lorry 15200", 1500, 7600, false, false},
        {"lorry 15200", 3500, 15200, false, false},
        {"lorry 15200", 5000, 15200, true, false},
        {"lorry 15200", 10000, 7600, false, false},
        {"lorry 15200 # the default lorry\n", 20000, 0, true, false},
        {"lorry 15200 60s", 63000, 15200, true, false}, // standing a minute
        {"lorry 15200 CTS 60s", 65000, 7600, false, false},
        {"hold 7 1.5s; silence", 1600, 0, true, true},
    };
    for (const Case& c : cases) {
        WeightScript s;
        QString error;
        // A script that fails to parse stops the test, printing the script and the parser's error
        // text.
        ASSERT_TRUE(s.parse(QString::fromLatin1(c.script), &error)) << c.script << error.toStdString();
        const ScriptPoint p = s.at(c.ms);
        EXPECT_EQ(p.silent, c.silent) << c.script << " @" << c.ms;
        // A silent point sends nothing, so whatever weight and stable values its row holds are not
        // compared.
        if (!c.silent) {
            EXPECT_EQ(p.weight, c.weight) << c.script << " @" << c.ms;
            EXPECT_EQ(p.stable, c.stable) << c.script << " @" << c.ms;
        }
    }
    // Each must be rejected: empty text, hold without a weight or with a non-number, ramps with
    // too few or wrong arguments, an unknown word, extra arguments, loop with an argument, an hour
    // unit, and lorry texts with the duration before the line name or with two durations.
    for (const char* bad : {"", "hold", "hold x", "ramp 1 2", "ramp 1 2 3", "fly 5", "hold 1 2 3 4", "loop 2", "silence 1h", "lorry 1 2s CTS", "lorry 1 CTS 2s 3s"}) {
        WeightScript s;
        EXPECT_FALSE(s.parse(QString::fromLatin1(bad))) << bad;
    }
}

// What the player sends is read back by the link's decoders as the same weight.
TEST(IndicatorFrames, EveryTypeDecodesToWhatWasPlayed)
{
    // Pairs of type text and auto value. The MASK entries carry further fields in the type text,
    // read by ReadLinkConfig.
    const std::pair<const char*, const char*> types[] = {
        {"RINSTRUM", "1"}, {"RINSTRUM2", "0"}, {"EMX", "1"}, {"D400", "1"}, {"EV2001", "0"}, {"CARDINAL", "1"},
        {"CARDINAL", "2"}, {"CARDINAL", "0"}, {"MASK|#013#010|3|8|XB#013", "0"}, {"MASK|#013|1|6|", "1"},
    };
    for (const auto& [type, autoText] : types) {
        const LinkConfig c = configFor(QString::fromLatin1(type), QString::fromLatin1(autoText));
        std::unique_ptr<FrameDecoder> d = MakeFrameDecoder(c);
        // For D400 and Mask, the first frame of a run may read unstable, and unstable frames are
        // not checked for weight. The other types must give the played weight on every frame.
        const bool byEquality = c.indicatorType == IndicatorType::D400 || c.indicatorType == IndicatorType::Mask;
        // Zero, a typical load, a negative value and a five-digit value cover sign and width of
        // the weight field.
        for (int weight : {0, 15200, -340, 99999}) {
            WeightReading current;
            // Three frames in a row, each with its frame number passed to the encoder, each
            // decoded against the reading before it.
            for (qint64 frameNo = 0; frameNo < 3; ++frameNo) {
                const QString frame = EncodeIndicatorFrame(c, weight, true, frameNo);
                ASSERT_TRUE(frame.endsWith(c.terminator)) << type;
                // The decoder gets the frame without its terminator. The test first asserts that
                // the terminator is there, so chopped removes exactly it.
                const auto r = d->decode(frame.chopped(c.terminator.size()), current);
                ASSERT_TRUE(r) << type << " " << weight;
                // The decoded reading becomes the previous reading for the next frame. This is how
                // the equality types can call the second frame stable.
                current = *r;
                EXPECT_EQ(r->weight, weight) << type;
                EXPECT_TRUE(r->stable || (byEquality && frameNo == 0)) << type << " " << weight;
            }
            // Unstable frames read as unstable, including the equality types.
            for (qint64 frameNo = 0; frameNo < 3; ++frameNo) {
                const QString frame = EncodeIndicatorFrame(c, weight, false, frameNo);
                const auto r = d->decode(frame.chopped(c.terminator.size()), current);
                ASSERT_TRUE(r) << type;
                current = *r;
                EXPECT_FALSE(r->stable) << type << " " << weight;
                if (!byEquality) {
                    EXPECT_EQ(r->weight, weight) << type;
                }
            }
        }
    }
}

// The command-line options are laid over the INI file's values in memory only. A missing INI file
// makes MonitorIni fail, and the monitor's two line formats are checked against fixed text.
TEST(ScaleMonitorOptions, OverridesAndLines)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("zorbp.ini"));
    // A CRLF file naming COM2 and auto=0, which the -COM and -AUTO options below must override.
    ASSERT_TRUE(testutil::writeBytes(path, "[merleg]\r\ntype=EMX\r\ncom=COM2\r\nauto=0\r\n"));
    IniFile ini;
    QString section, error;
    ASSERT_TRUE(MonitorIni(CommandLineOptions({QStringLiteral("-INI=") + path, QStringLiteral("-COM=/tmp/x/B"),
                                               QStringLiteral("-AUTO=1")}),
                           ini, section, &error));
    const LinkConfig c = ReadLinkConfig(ini, section);
    EXPECT_EQ(c.indicatorType, IndicatorType::Emx);
    EXPECT_EQ(c.port.portName, QStringLiteral("/tmp/x/B"));
    // -AUTO=1 wins over the file's auto=0.
    EXPECT_TRUE(c.streaming);
    EXPECT_EQ(testutil::readBytes(path), QByteArray("[merleg]\r\ntype=EMX\r\ncom=COM2\r\nauto=0\r\n")); // untouched
    // An INI path that does not exist makes MonitorIni return false.
    EXPECT_FALSE(MonitorIni(CommandLineOptions({QStringLiteral("-INI=") + dir.filePath(QStringLiteral("none.ini"))}),
                            ini, section, &error));

    // 11 milliseconds is shown as .011 and hour 8 as 08 in the lines below.
    const QDateTime t(QDate(2026, 12, 15), QTime(8, 9, 10, 11));
    // Weight is printed signed, and the valid and stable flags are printed as 1 or 0.
    EXPECT_EQ(MonitorFrameLine(t, -15200, true, false), QStringLiteral("08:09:10.011 weight=-15200 valid=1 stable=0"));
    // Only CTS and RLSD are set, so DSR prints 0.
    EXPECT_EQ(MonitorLinesLine(t, ModemCts | ModemRlsd), QStringLiteral("08:09:10.011 lines CTS=1 DSR=0 RLSD=1"));
}

// For each type, indicatorsim plays "hold 15200" on one end of a pseudo-terminal pair and
// zorbscale reads four frames from the other end. The last line it prints must carry the expected
// reading.
TEST(ServiceTools, ZorbscaleReadsIndicatorsimForEveryType)
{
    if (!QFileInfo::exists(tool("zorbscale")) || !QFileInfo::exists(tool("indicatorsim")))
        GTEST_SKIP() << "zorbscale and indicatorsim are not built";
    struct Case { const char* type; const char* autoText; const char* expected; };
    // IQM is expected to read weight 0 unstable, while every other row expects the played 15200 as
    // stable.
    const Case cases[] = {
        {"RINSTRUM", "1", "weight=15200 valid=1 stable=1"},
        {"RINSTRUM2", "0", "weight=15200 valid=1 stable=1"},
        {"EMX", "1", "weight=15200 valid=1 stable=1"},
        {"EMX", "0", "weight=15200 valid=1 stable=1"},
        {"D400", "1", "weight=15200 valid=1 stable=1"},
        {"EV2001", "0", "weight=15200 valid=1 stable=1"},
        {"IQM", "0", "weight=0 valid=1 stable=0"},
        {"CARDINAL", "1", "weight=15200 valid=1 stable=1"},
        {"CARDINAL", "2", "weight=15200 valid=1 stable=1"},
        {"MASK|#013#010|2|9|XB#013", "0", "weight=15200 valid=1 stable=1"},
    };
    for (const Case& c : cases) {
        // A fresh pair for each case, so no bytes from the previous type are left in the line.
        serialpty::Pair pair;
        ASSERT_TRUE(pair.ready());
        // Both tools get the same type and auto, so they agree on the frame format.
        const QStringList common = {QStringLiteral("-TYPE=") + QString::fromLatin1(c.type),
                                    QStringLiteral("-AUTO=") + QString::fromLatin1(c.autoText)};
        QProcess sim;
        // Merged channels let the banner be found whichever stream the player prints it on.
        sim.setProcessChannelMode(QProcess::MergedChannels);
        sim.start(tool("indicatorsim"), common + QStringList{QStringLiteral("-COM=") + pair.a(),
                                                             QStringLiteral("-SCRIPT=hold 15200"),
                                                             QStringLiteral("-PERIOD=100"), QStringLiteral("-SECONDS=60")});
        ASSERT_TRUE(sim.waitForStarted(10000));
        // zorbscale starts only once the player has printed its banner. Each poll reads only the
        // output that arrived since the previous one.
        ASSERT_TRUE(testutil::waitFor([&] { return sim.readAllStandardOutput().contains("indicatorsim:"); }, 10000)) << c.type;

        QProcess scale;
        // zorbscale is given four frames and at most 30 seconds, so it ends on its own.
        scale.start(tool("zorbscale"), common + QStringList{QStringLiteral("-COM=") + pair.b(), QStringLiteral("-TIME=100"),
                                                            QStringLiteral("-FRAMES=4"), QStringLiteral("-SECONDS=30")});
        ASSERT_TRUE(scale.waitForStarted(10000));
        // The 40-second wait is above the 30 seconds zorbscale was allowed.
        ASSERT_TRUE(testutil::waitFor([&] { return scale.state() == QProcess::NotRunning; }, 40000)) << c.type;
        const QString out = QString::fromLocal8Bit(scale.readAllStandardOutput());
        EXPECT_EQ(scale.exitCode(), 0) << c.type << "\n" << out.toStdString();
        // The last frames carry the played weight (D400 and MASK are stable from the second).
        const QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // With four frames asked for, fewer than four output lines means frames were lost.
        ASSERT_GE(lines.size(), 4) << out.toStdString();
        // endsWith because each frame line begins with its time, as MonitorFrameLine writes it.
        EXPECT_TRUE(lines.last().endsWith(QString::fromLatin1(c.expected))) << c.type << "\n" << out.toStdString();
        EXPECT_TRUE(lines.first().startsWith(QLatin1String("zorbscale: "))) << out.toStdString();
        // Without this the player would run for the rest of its 60 seconds.
        sim.terminate();
        sim.waitForFinished(5000);
    }
}

// The serial log is written while the monitor runs: killed without any clean-up, it leaves
// a log that holds the start lines and the frames received so far.
TEST(ServiceTools, KilledMonitorLeavesItsSerialLog)
{
    if (!QFileInfo::exists(tool("zorbscale")) || !QFileInfo::exists(tool("indicatorsim")))
        GTEST_SKIP() << "zorbscale and indicatorsim are not built";
    serialpty::Pair pair;
    ASSERT_TRUE(pair.ready());
    QTemporaryDir logDir;
    const QStringList common = {QStringLiteral("-TYPE=EMX"), QStringLiteral("-AUTO=1")};
    QProcess sim;
    sim.setProcessChannelMode(QProcess::MergedChannels);
    sim.start(tool("indicatorsim"), common + QStringList{QStringLiteral("-COM=") + pair.a(), QStringLiteral("-SCRIPT=hold 15200"),
                                                         QStringLiteral("-PERIOD=50"), QStringLiteral("-SECONDS=60")});
    ASSERT_TRUE(sim.waitForStarted(10000));
    ASSERT_TRUE(testutil::waitFor([&] { return sim.readAllStandardOutput().contains("indicatorsim:"); }, 10000));

    QProcess scale;
    scale.start(tool("zorbscale"), common + QStringList{QStringLiteral("-COM=") + pair.b(), QStringLiteral("-SECONDS=60"),
                                                        QStringLiteral("-LOG=") + logDir.path()});
    ASSERT_TRUE(scale.waitForStarted(10000));
    QByteArray out;
    // Output is accumulated because readAllStandardOutput returns only what arrived since the
    // previous call. Five stable frames show the link is running.
    ASSERT_TRUE(testutil::waitFor([&] {
        out += scale.readAllStandardOutput();
        return out.count("weight=15200 valid=1 stable=1") >= 5;
    }, 20000)) << out.toStdString();
    const QString path = QDir(logDir.path()).filePath(QStringLiteral("zorb-serial.log"));
    // The log already holds five RX lines on disk while zorbscale is still running, before it is
    // killed.
    EXPECT_TRUE(testutil::waitFor([&] { return testutil::readBytes(path).count("RX(") >= 5; }, 5000));
    scale.kill(); // SIGKILL: no clean-up of any kind
    ASSERT_TRUE(scale.waitForFinished(10000));
    sim.terminate();
    sim.waitForFinished(5000);

    // The log is read as code page 1250 text and split into lines.
    const QStringList lines = SplitLines(FromCp1250(testutil::readBytes(path)));
    ASSERT_GE(lines.size(), 8);
    EXPECT_TRUE(lines.at(1).startsWith(QLatin1String("OS: ")));
    EXPECT_TRUE(lines.at(2).startsWith(QLatin1String("CP(")));
    // Received lines must carry the played frame with its CR and LF written out as <cr><lf>.
    EXPECT_GE(lines.filter(QRegularExpression(QStringLiteral("^RX\\(.*\\)=AX/B=15200S<cr><lf>$"))).size(), 5);
    EXPECT_FALSE(lines.last().endsWith(QLatin1String(", Bye."))); // it never stopped
}

// Both tools print their options and end at every usual way of asking, instead of starting
// to play or to monitor a port; an option they do not know is named and ends them.
TEST(ServiceTools, HelpPrintsTheOptionsAndUnknownOptionsAreNamed)
{
    if (!QFileInfo::exists(tool("zorbscale")) || !QFileInfo::exists(tool("indicatorsim")))
        GTEST_SKIP() << "zorbscale and indicatorsim are not built";
    // Five spellings of asking for help for each tool. Each must end with exit code 0 and print
    // the usage, which starts with the tool's name and mentions -SECONDS=s.
    for (const char* name : {"zorbscale", "indicatorsim"}) {
        for (const char* ask : {"-h", "--help", "-?", "/?", "-HELP"}) {
            QProcess p;
            p.start(tool(name), {QString::fromLatin1(ask)});
            // Ending at all within 30 seconds shows that neither tool started playing or
            // monitoring.
            ASSERT_TRUE(p.waitForFinished(30000)) << name << " " << ask << " did not end";
            EXPECT_EQ(p.exitCode(), 0) << name << " " << ask;
            const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
            EXPECT_TRUE(out.startsWith(QLatin1String(name) + QLatin1String(" ["))
                        || out.startsWith(QLatin1String(name) + QLatin1String(" -COM")))
                << name << " " << ask << ":\n" << out.toStdString();
            EXPECT_TRUE(out.contains(QLatin1String("-SECONDS=s"))) << out.toStdString();
        }
        QProcess p;
        // A usable -COM is given so that the unknown -VERSION is the only fault. The tool must end
        // with exit code 2 and name the option on standard error.
        p.start(tool(name), {QStringLiteral("-COM=/dev/null"), QStringLiteral("-VERSION")});
        ASSERT_TRUE(p.waitForFinished(30000)) << name << " -VERSION did not end";
        EXPECT_EQ(p.exitCode(), 2) << name;
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        EXPECT_TRUE(err.contains(QLatin1String("unknown option -VERSION"))) << name << ": " << err.toStdString();
    }
}

// The demo's camera: indicatorsim, without a display, drops a picture with the weight
// written on it when the station raises its camera line, and plays on.
TEST(ServiceTools, IndicatorsimCameraDropsACaptionedPictureWhenTheLineRises)
{
    if (!QFileInfo::exists(tool("indicatorsim")))
        GTEST_SKIP() << "indicatorsim is not built";
    serialpty::Pair pair;
    ASSERT_TRUE(pair.ready());
    QTemporaryDir work;
    // The camera folder is a path inside the temporary work folder; the test does not create it.
    const QString camera = QDir(work.path()).filePath(QStringLiteral("camera"));
    QProcess sim;
    // DISPLAY and QT_QPA_PLATFORM are removed so the player runs without a display.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    sim.setProcessEnvironment(env);
    sim.start(tool("indicatorsim"), {QStringLiteral("-COM=") + pair.b(), QStringLiteral("-TYPE=RINSTRUM"),
                                     QStringLiteral("-AUTO=1"), QStringLiteral("-SCRIPT=hold 15200"),
                                     QStringLiteral("-LINES=") + pair.a(), QStringLiteral("-CAMERA=") + camera,
                                     QStringLiteral("-CAMLINE=RTS"), QStringLiteral("-SECONDS=120")});
    ASSERT_TRUE(sim.waitForStarted(10000));
    QByteArray out;
    ASSERT_TRUE(testutil::waitFor([&] {
        out += sim.readAllStandardOutput();
        // Waiting also stops if the player died, so the next assert can show its output and
        // errors.
        return out.contains("indicatorsim:") || sim.state() == QProcess::NotRunning;
    }, 20000));
    ASSERT_EQ(sim.state(), QProcess::Running) << out.constData() << sim.readAllStandardError().constData();

    // The station raises its camera line (RTS), as its stand-in output lines say.
    ASSERT_TRUE(testutil::writeBytes(pair.a() + QStringLiteral(".lines-out"), "DTR=0 RTS=1\n"));
    QStringList pictures;
    EXPECT_TRUE(testutil::waitFor([&] {
        // Polls for a JPEG in the camera folder, stopping early if the player has exited.
        pictures = QDir(camera).entryList({QStringLiteral("*.jpg")}, QDir::Files);
        return !pictures.isEmpty() || sim.state() == QProcess::NotRunning;
    }, 20000));
    ASSERT_EQ(sim.state(), QProcess::Running) << sim.readAllStandardError().constData();
    // One rise of RTS drops exactly one picture.
    ASSERT_EQ(pictures.size(), 1);
    const QImage picture(QDir(camera).filePath(pictures.first()));
    ASSERT_EQ(picture.size(), QSize(800, 600));
    // The weight is written in white at the top left, on the sky's colour.
    int white = 0;
    // Counts pixels with a gray level above 200 in the band x 20–399, y 20–79 (22,800 pixels).
    // More than 200 of them must be bright for the caption to count as written.
    for (int y = 20; y < 80; ++y) {
        for (int x = 20; x < 400; ++x)
            white += qGray(picture.pixel(x, y)) > 200 ? 1 : 0;
    }
    EXPECT_GT(white, 200);

    // On Unix terminate sends SIGTERM. NormalExit with code 0 means the player ended by itself on
    // that request rather than being killed by it.
    sim.terminate();
    ASSERT_TRUE(sim.waitForFinished(10000));
    EXPECT_EQ(sim.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(sim.exitCode(), 0);
}
