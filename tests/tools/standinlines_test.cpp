// The indicator player drives a station's position sensor and camera through the stand-in
// lines of a pseudo-terminal (which has no control lines of its own).

#include "support/ptypair.h"

#include "common/inifile.h"
#include "platform/qtserialport.h"
#include "scale/barrier.h"
#include "scale/camera.h"
#include "scale/linkconfig.h"
#include "scale/tserial.h"
#include "tools/indicatorsim.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace zorb;

namespace {

// A RINSTRUM indicator played on the far end of the line with the given script.
struct Player
{
    LinkConfig config;
    QtSerialPort port;
    WeightScript script;
    std::unique_ptr<IndicatorPlayer> player;
    bool ready = false;

    Player(const QString& device, const QString& text)
    {
        ApplyIndicatorType(config, QStringLiteral("RINSTRUM"));
        SerialPortSettings ps;
        ps.portName = device;
        port.setSettings(ps);
        ready = port.open() && script.parse(text);
        player = std::make_unique<IndicatorPlayer>(port, config, script, 100);
    }
};

} // namespace

TEST(StandInLines, ScriptLinesReachTheBarrierAndTheTriggerDropsAPicture)
{
    serialpty::Pair pair;
    ASSERT_TRUE(pair.ready());
    QTemporaryDir work;
    const QString camera = work.filePath(QStringLiteral("camera"));
    const QString archive = work.filePath(QStringLiteral("kepek"));
    QDir().mkpath(camera);
    QDir().mkpath(archive);

    // The player: a lorry in position (CTS) after a moment, and the station's camera.
    Player p(pair.b(), QStringLiteral("hold 0 300ms; line CTS 1; hold 15200"));
    ASSERT_TRUE(p.ready);
    IndicatorPlayer& player = *p.player;
    player.setStandInLines(pair.a(), camera, QStringLiteral("RTS"));
    player.start();
    ASSERT_TRUE(QFile::exists(pair.a() + QStringLiteral(".lines")));

    // The station.
    Tserial link(LinkTimings{}, std::make_unique<QtSerialPort>());
    link.setLogDirectory(work.path());
    IniFile ini;
    ini.setText(
        QStringLiteral("[merleg]\ntype=RINSTRUM\nauto=1\ncom=%1\nsorompoin=CTS\nsorompoout=DTR\n"
                       "img1=1\nimg1.jel=RTS\nimg1.src=%2\nimg1.tar=%3\nimg1.vartido=3000\nimg1.ciklus=50\n")
            .arg(pair.a(), camera, archive));
    link.ReadConfig(ini, QStringLiteral("merleg"));
    TBarrier barrier(link);
    TCamera cam(link);
    ASSERT_TRUE(link.OpenLink());
    EXPECT_TRUE(link.hasModemStatus());
    EXPECT_FALSE(barrier.inPosition());
    ASSERT_TRUE(testutil::waitFor([&] { return barrier.inPosition(); }, 3000));

    barrier.SetMayLeave(true);
    const auto outputs = [&] {
        QFile out(pair.a() + QStringLiteral(".lines-out"));
        return out.open(QIODevice::ReadOnly) ? out.readAll() : QByteArray();
    };
    EXPECT_TRUE(outputs().contains("DTR=1"));

    cam.Begin(QDateTime::currentDateTime());
    const QString photos = cam.Finish(QDateTime::currentDateTime());
    ASSERT_EQ(SplitPhotoList(photos).size(), 1) << qPrintable(photos);
    EXPECT_EQ(player.picturesDropped(), 1);
    QImageReader reader(PhotoPath(archive, SplitPhotoList(photos).first()));
    EXPECT_EQ(reader.size(), QSize(800, 600));
    link.CloseLink();
    player.stop();
}

TEST(StandInLines, ScriptLineStepsAndLorryPosition)
{
    WeightScript s;
    ASSERT_TRUE(s.parse(QStringLiteral("line DSR 1; hold 0 1s; lorry 1000 CTS; line DSR 0; hold 0")));
    EXPECT_EQ(s.at(500).lines, int(ModemDsr));
    EXPECT_EQ(s.at(1000 + 1500).lines, int(ModemDsr)); // driving on
    EXPECT_EQ(s.at(1000 + 3500).lines, int(ModemDsr | ModemCts)); // on the scale
    EXPECT_EQ(s.at(1000 + 9500).lines, int(ModemDsr)); // driving off
    EXPECT_EQ(s.at(1000 + 14000 + 10).lines, 0);
    for (const char* bad : {"line XYZ 1", "line CTS 2", "line CTS", "lorry 100 XYZ"})
        EXPECT_FALSE(s.parse(QString::fromLatin1(bad))) << bad;
}

// The station may open its link before the program that plays the device puts its stand-in
// lines beside the port (the demo starts them in that order): the lines count from when they
// appear, while the weight frames go on.
TEST(StandInLines, LinesThatAppearAfterTheLinkOpenedReachTheBarrier)
{
    serialpty::Pair pair;
    ASSERT_TRUE(pair.ready());
    QTemporaryDir work;
    Player p(pair.b(), QStringLiteral("hold 15200"));
    ASSERT_TRUE(p.ready);
    IndicatorPlayer& player = *p.player;
    player.start();

    Tserial link(LinkTimings{}, std::make_unique<QtSerialPort>());
    link.setLogDirectory(work.path());
    IniFile ini;
    ini.setText(QStringLiteral("[merleg]\ntype=RINSTRUM\nauto=1\ncom=%1\nsorompoin=CTS\nsorompoout=DTR\n").arg(pair.a()));
    link.ReadConfig(ini, QStringLiteral("merleg"));
    TBarrier barrier(link);
    ASSERT_TRUE(link.OpenLink());
    ASSERT_TRUE(testutil::waitFor([&] { return link.valid() && link.weight() == 15200; }, 5000));
    EXPECT_FALSE(link.hasModemStatus());

    QFile lines(pair.a() + QStringLiteral(".lines"));
    ASSERT_TRUE(lines.open(QIODevice::WriteOnly));
    lines.write("CTS=1\n");
    lines.close();
    ASSERT_TRUE(testutil::waitFor([&] { return barrier.inPosition(); }, 3000));
    EXPECT_TRUE(link.hasModemStatus());
    EXPECT_TRUE(link.valid());
    link.CloseLink();
    player.stop();
}
