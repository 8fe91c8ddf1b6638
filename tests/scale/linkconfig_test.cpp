/*
 * Checks how ReadLinkConfig turns a [merleg] ini section into a LinkConfig: which indicator type a
 * word selects, the poll text, terminator and mask fields each type gets, the defaults when the
 * section is missing, and how single keys are parsed and bounded. read adds the section header, so
 * each case gives only its keys, and KeyValues adds type=EMX wherever a case names no type. The
 * last test checks that a new station ini names the automatic tolerance key, and that empty and
 * missing values both give a negative tolerance.
 */
#include "common/inifile.h"
#include "scale/linkconfig.h"
#include "tools/installer.h"

#include <gtest/gtest.h>

using namespace zorb;

namespace {

// Puts the section header in front of the body and parses it, so cases list bare keys only.
LinkConfig read(const QString& body)
{
    IniFile ini;
    ini.setText(QStringLiteral("[merleg]\n") + body);
    return ReadLinkConfig(ini, QStringLiteral("merleg"));
}

} // namespace

TEST(LinkConfiguration, TypeWords)
{
    // Case does not matter for a word; unknown words such as RINSTRUM3, and the empty word, fall
    // back to Simulated, and a word starting with mask| gives Mask.
    const std::pair<const char*, IndicatorType> cases[] = {
        {"RINSTRUM", IndicatorType::Rinstrum}, {"Rinstrum", IndicatorType::Rinstrum},
        {"RINSTRUM2", IndicatorType::Rinstrum2}, {"RINSTRUM3", IndicatorType::Simulated},
        {"emx2", IndicatorType::Emx}, {"EMX", IndicatorType::Emx}, {"d400", IndicatorType::D400},
        {"EV2001", IndicatorType::Ev2001}, {"iqm", IndicatorType::Iqm}, {"Cardinal", IndicatorType::Cardinal},
        {"nincs", IndicatorType::Nincs}, {"mask|#013|1|5|", IndicatorType::Mask},
        {"DEMO", IndicatorType::Simulated}, {"", IndicatorType::Simulated},
    };
    for (const auto& [word, type] : cases)
        EXPECT_EQ(IndicatorTypeFromWord(QString::fromLatin1(word)), type) << word;
}

TEST(LinkConfiguration, PollTextsAndTerminators)
{
    struct Case { const char* body; const char* poll; const char* terminator; int start; int length; };
    // A MASK word carries the terminator, start, length and poll text as fields split by "|";
    // other types leave start and length at 0.
    const Case cases[] = {
        {"type=RINSTRUM", "20050026\r\n", "\r\n", 0, 0},
        {"type=RINSTRUM2", "20050026:\r\n", "\r\n", 0, 0},
        {"type=EMX", "XA/B?\r\n", "\r\n", 0, 0},
        {"type=EMX\nmerlegid=bc", "XB/B?\r\n", "\r\n", 0, 0},
        {"type=D400", "XB\r", "\r\n", 0, 0},
        {"type=EV2001", "XB\r", "\r\n", 0, 0},
        {"type=IQM", "\x01XA\x02" "B?\x04", "\r\n", 0, 0},
        {"type=CARDINAL", "\x05", "\r\n", 0, 0},
        {"type=MASK|#013#010|2|7|XB#013", "XB\r", "\r\n", 2, 7},
        // Upper-cased before the fields are taken: letters come out as capitals.
        {"type=mask|x$0d|a1b2|l=-3|xb#013", "XB\r", "X\r", 12, -3},
        {"type=NINCS", "", "\r\n", 0, 0},
    };
    // NINCS gets an empty poll text but still the "\r\n" terminator; in the lower-case mask row
    // the start "a1b2" yields 12 and "l=-3" yields -3.
    for (const Case& c : cases) {
        const LinkConfig cfg = read(QString::fromLatin1(c.body));
        EXPECT_EQ(cfg.pollText, QString::fromLatin1(c.poll)) << c.body;
        EXPECT_EQ(cfg.terminator, QString::fromLatin1(c.terminator)) << c.body;
        EXPECT_EQ(cfg.maskStart, c.start) << c.body;
        EXPECT_EQ(cfg.maskLength, c.length) << c.body;
    }
}

// An empty IniFile has no [merleg] section, so every field takes its default.
TEST(LinkConfiguration, MissingSectionGivesDefaults)
{
    IniFile ini;
    const LinkConfig c = ReadLinkConfig(ini, QStringLiteral("merleg"));
    EXPECT_EQ(c.indicatorType, IndicatorType::Rinstrum);
    EXPECT_EQ(c.port.portName, QStringLiteral("COM1"));
    EXPECT_EQ(PortSettingsText(c.port), QStringLiteral("9600,N,8,1"));
    EXPECT_TRUE(c.streaming);
    EXPECT_FALSE(c.streamingVariant2);
    EXPECT_EQ(c.errCon, 3);
    EXPECT_EQ(c.tickMs, 1000);
    EXPECT_EQ(c.scaleId, QLatin1Char('A'));
    EXPECT_FALSE(c.barrierOn);
    EXPECT_FALSE(c.cameraOn);
    EXPECT_EQ(c.photoMask, QStringLiteral("*.*"));
    EXPECT_EQ(c.autoThreshold, 3000);
    EXPECT_EQ(c.autoStableMs, 2000);
    EXPECT_EQ(c.autoLampMs, 5000);
    EXPECT_EQ(c.autoGoLine, QStringLiteral("DTR"));
    EXPECT_EQ(c.autoMeasureLine, QStringLiteral("RTS"));
}

TEST(LinkConfiguration, KeyValues)
{
    struct Case { const char* body; std::function<bool(const LinkConfig&)> check; };
    // time below 100 or not a number falls back to 1000, while 0 is kept; an empty auto or auto=0
    // means polled, and "2x" picks the second streaming variant.
    const Case cases[] = {
        {"time=50", [](const LinkConfig& c) { return c.tickMs == 1000; }},
        {"time=99", [](const LinkConfig& c) { return c.tickMs == 1000; }},
        {"time=100", [](const LinkConfig& c) { return c.tickMs == 100; }},
        {"time=0", [](const LinkConfig& c) { return c.tickMs == 0; }},
        {"time=abc", [](const LinkConfig& c) { return c.tickMs == 1000; }},
        {"auto=", [](const LinkConfig& c) { return !c.streaming; }},
        {"auto=0", [](const LinkConfig& c) { return !c.streaming; }},
        {"auto=2x", [](const LinkConfig& c) { return c.streaming && c.streamingVariant2; }},
        {"auto=1", [](const LinkConfig& c) { return c.streaming && !c.streamingVariant2; }},
        {"ini=#002S#013", [](const LinkConfig& c) { return c.initText == QStringLiteral("\x02S\r"); }},
        {"sorompo=1", [](const LinkConfig& c) { return !c.barrierOn; }},
        {"sorompoin=dcd", [](const LinkConfig& c) { return c.barrierOn && c.barrierInputBit == ModemRlsd; }},
        {"sorompoin=RLSD", [](const LinkConfig& c) { return c.barrierOn && c.barrierInputBit == ModemRlsd; }},
        {"sorompoin=CTS\nsorompo=0", [](const LinkConfig& c) { return !c.barrierOn; }},
        {"sorompoin=DSR\nsorompoinchg=1\nsorompoout=rts\nsorompooutchg=1",
         [](const LinkConfig& c) {
             // The barrier turns on only through sorompoin with a known input name: dcd and RLSD
             // give the same bit, RING is refused, sorompo=1 alone is not enough, and sorompo=0
             // turns it off; output names are upper-cased.
             return c.barrierOn && c.barrierInputBit == ModemDsr && c.barrierInInvert
                    && c.barrierOutLine == QStringLiteral("RTS") && c.barrierOutInvert;
         }},
        {"sorompoin=RING", [](const LinkConfig& c) { return !c.barrierOn; }},
        {"img1=1\nimg1.jel=dtr\nimg1.src=C:\\Cam\nimg1.mask=*.JPG\nimg1.kepszam=2",
         [](const LinkConfig& c) {
             // The camera settings come out lower-cased, path and mask alike, and "yes" does not
             // switch the camera on.
             return c.cameraOn && c.cameraLine == QStringLiteral("DTR") && c.photoSourceDir == QStringLiteral("c:\\cam")
                    && c.photoMask == QStringLiteral("*.jpg") && c.photoCount == 2;
         }},
        {"img1=yes", [](const LinkConfig& c) { return !c.cameraOn; }},
        {"automerlegel.meresido=1,5\nautomerlegel.mereslampaido=0.0005",
         [](const LinkConfig& c) { return c.autoStableMs == 1500 && c.autoLampMs == 0; }},
        {"merlegid=", [](const LinkConfig& c) { return c.scaleId.isNull() && c.pollText == QStringLiteral("X/B?\r\n"); }},
        {"com=com4\npar=19200,E,7,2", [](const LinkConfig& c) {
             // Second values take a decimal comma, so "1,5" gives 1500 ms, while 0.0005 s rounds
             // to 0; the port name is upper-cased.
             return c.port.portName == QStringLiteral("COM4") && PortSettingsText(c.port) == QStringLiteral("19200,E,7,2");
         }},
    };
    for (const Case& c : cases) {
        QString body = QString::fromLatin1(c.body);
        // Cases that name no type get EMX, so the poll text and the checks have a concrete type
        // behind them.
        if (!body.contains(QLatin1String("type=")))
            body += QStringLiteral("\ntype=EMX");
        EXPECT_TRUE(c.check(read(body))) << c.body;
    }
}

TEST(LinkConfiguration, ANewStationIniNamesTheAutomaticToleranceWhoseDefaultIsOneDisplayDivision)
{
    IniFile ini;
    ini.setText(DefaultStationIni().join(QLatin1Char('\n')));
    // The station ini has to contain the tolerance key, even though it is written empty.
    EXPECT_TRUE(ini.sectionKeys(QStringLiteral("merleg")).contains(QStringLiteral("automerlegel.tures")));
    // Written empty and missing alike: one display division (below 0); a number is kg.
    EXPECT_LT(ReadLinkConfig(ini, QStringLiteral("merleg")).autoTolerance, 0);
    EXPECT_LT(ReadLinkConfig(IniFile(), QStringLiteral("merleg")).autoTolerance, 0);
    IniFile set;
    set.setText(QStringLiteral("[merleg]\nautomerlegel.tures=0\n"));
    // An explicit 0 is kept as 0 and does not fall back to the one-division default.
    EXPECT_EQ(ReadLinkConfig(set, QStringLiteral("merleg")).autoTolerance, 0);
}
