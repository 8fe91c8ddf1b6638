/*
 * Tests the scale simulator at two levels. The first level covers the pure parts, SimulatorConfig
 * read from INI text and SimulatorProtocol, fed explicit weights and explicit monotonic
 * milliseconds. The second level covers TScaleSimulator on a pseudo-terminal pair, with its weight
 * source, clocks, log and message sink all injected, so ages and pauses follow the test's own
 * numbers. The pure tests check key unescaping, number layout, when an answer carries a weight,
 * and how questions are cut out of the byte stream by pauses. The last test chains a streaming
 * link, the simulator and a second polling link.
 */
#include "scale/simulator.h"

#include "linkfixtures.h"

#include "common/inifile.h"
#include "platform/serialport.h"
#include "support/ptypair.h"
#include "scale/tserial.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSignalSpy>

using namespace zorb;

namespace {

// Adds the [merlsim] section header, so each case passes only its keys; empty text gives the
// defaults checked in DefaultsSpeakEmx.
SimulatorConfig configFrom(const QString& iniText)
{
    IniFile ini;
    ini.setText(QStringLiteral("[merlsim]\n") + iniText);
    return ReadSimulatorConfig(ini);
}

// Fixed reference instant: the weights are dated relative to it and SimulatorOnPty's wall clock
// returns it, so every age and every logged time stamp is known in advance.
const QDateTime kNow(QDate(2026, 12, 15), QTime(10, 30, 0));

// Dates a reading msAgo before kNow; for example weightAt(15200, true, 2500) is 2.5 s old, beyond
// the default 2000 ms validity, so it draws the no-signal answer.
SimulatorWeight weightAt(int kg, bool stable, int msAgo, bool valid = true)
{
    return SimulatorWeight{kg, valid, stable, kNow.addMSecs(-msAgo)};
}

} // namespace

// In the answer format %0:s takes the number and %1:s the stability text, as the answer cases show
// with "AX/B=15200S".
TEST(SimulatorConfig, DefaultsSpeakEmx)
{
    const SimulatorConfig c = configFrom({});
    EXPECT_FALSE(c.active);
    EXPECT_EQ(c.port.baudRate, 9600);
    EXPECT_EQ(c.question, "XA/B?\r\n");
    EXPECT_EQ(c.answerFormat, "AX/B=%0:s%1:s\r\n");
    EXPECT_EQ(c.stableText, "S");
    EXPECT_EQ(c.unstableText, "");
    EXPECT_EQ(c.noSignalAnswer, "AX/U=-----\r\n");
    EXPECT_EQ(c.alignment, QLatin1Char('L'));
    EXPECT_EQ(c.width, 0);
    EXPECT_EQ(c.validityMs, 2000);
}

// As these cases show, #nnn is a decimal character code (#013 gives CR, #010 gives LF), and "|" in
// stabil separates the stable text from the unstable one; "merlsim=yes" does not switch the
// simulator on.
TEST(SimulatorConfig, KeysAreReadAndUnescaped)
{
    const SimulatorConfig c = configFrom(
        "merlsim=1\npar=19200,E,7,2\nkerdes=#002W#003\nminta=<%1:s/%0:s>#013\n"
        "stabil=$23083|U\nnincsjel=NO#010\nervenyesido=500\n");
    EXPECT_TRUE(c.active);
    EXPECT_EQ(c.port.baudRate, 19200);
    EXPECT_EQ(c.question, QString("\x02W\x03"));
    EXPECT_EQ(c.answerFormat, "<%1:s/%0:s>\r");
    EXPECT_EQ(c.stableText, "S"); // "$23083" gives "#083", unescaped again "S"
    EXPECT_EQ(c.unstableText, "U");
    EXPECT_EQ(c.noSignalAnswer, "NO\n");
    EXPECT_EQ(c.validityMs, 500);
    EXPECT_FALSE(configFrom("merlsim=yes\n").active);
}

// szam is the value of the szam key: an alignment letter, a width, and an optional pad given
// literally or as a #nnn code.
struct NumberCase
{
    const char* szam;
    int weight;
    const char* text;
};

// Traced cases: "C,9,*" pads 15200 with 4 stars, 2 on each side, while "C,8,*" puts the odd star
// on the right. Below the width, R keeps the whole text ("R,4,0" gives "15200") but C cuts it
// ("C,4" gives "1520"). Zeros go before a minus sign ("00-300"), the default pad is a space, and X
// pads on the right like L.
TEST(SimulatorProtocol, NumberFormats)
{
    const NumberCase cases[] = {
        {"R,8,0", 15200, "00015200"},
        {"C,4", 15200, "1520"},
        {"L,0,0,#032", 15200, "15200"},
        {"L,8,#032", 15200, "15200   "},
        {"X,8,_", 15200, "15200___"},
        {"R,4,0", 15200, "15200"},
        {"C,9,*", 15200, "**15200**"},
        {"C,8,*", 15200, "*15200**"},
        {"C,5,*", 15200, "15200"},
        {"R,6,0", -300, "00-300"},
        {"C,2", -15200, "-1"},
        {"R,8", 7, "       7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szam);
        // Each case gets its own protocol, built from a config holding only that szam key.
        SimulatorProtocol p(configFrom(QStringLiteral("szam=") + c.szam + "\n"));
        EXPECT_EQ(p.NumberText(c.weight), QString(c.text));
    }
}

// withWeight is the expected value of Answer's out flag, which tells whether the answer carries a
// weight rather than the no-signal text.
struct AnswerCase
{
    const char* name;
    SimulatorWeight weight;
    const char* answer;
    bool withWeight;
};

// A weight is answered only if it is valid, has a time stamp, and is at most the validity old. An
// age of exactly 2000 ms still counts and 2500 ms does not. A null time stamp means no frame has
// ever come.
TEST(SimulatorProtocol, AnswerCarriesAFreshWeightOnly)
{
    const AnswerCase cases[] = {
        {"stable, 0.5 s old", weightAt(15200, true, 500), "AX/B=15200S\r\n", true},
        {"unstable", weightAt(15200, false, 500), "AX/B=15200\r\n", true},
        {"negative", weightAt(-40, true, 0), "AX/B=-40S\r\n", true},
        {"exactly the validity", weightAt(100, true, 2000), "AX/B=100S\r\n", true},
        {"2.5 s old", weightAt(15200, true, 2500), "AX/U=-----\r\n", false},
        {"not valid", weightAt(15200, true, 100, false), "AX/U=-----\r\n", false},
        {"never a frame", SimulatorWeight{15200, true, true, QDateTime()}, "AX/U=-----\r\n", false},
    };
    SimulatorProtocol p;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts the flag at the opposite of the expected value, so the check proves that Answer
        // writes it in every case.
        bool withWeight = !c.withWeight;
        EXPECT_EQ(p.Answer(c.weight, kNow, &withWeight), QString(c.answer));
        EXPECT_EQ(withWeight, c.withWeight);
    }
}

// One chunk of input arriving at atMs on the monotonic clock; question says whether Receive
// reports a complete question after that chunk.
struct Chunk
{
    const char* text;
    qint64 atMs;
    bool question;
};

// A question counts only when the packet matches the question text exactly, case and line end
// included, and only if that packet began after a pause. Gaps of 50, 60 and 90 ms keep the chunks
// in one packet. Gaps of 101, 150 and 200 ms start a new packet. So noise just before a question
// spoils it, and a repeat 60 ms later goes unanswered.
TEST(SimulatorProtocol, QuestionsArePacketsBetweenPauses)
{
    const struct
    {
        const char* name;
        std::vector<Chunk> chunks;
    } cases[] = {
        {"one chunk", {{"XA/B?\r\n", 1000, true}}},
        {"split question", {{"XA/", 1000, false}, {"B?\r\n", 1090, true}}},
        {"split by a pause", {{"XA/", 1000, false}, {"B?\r\n", 1101, false}}},
        {"noise before", {{"zz", 1000, false}, {"XA/B?\r\n", 1050, false}}},
        {"noise, pause, question", {{"zz", 1000, false}, {"XA/B?\r\n", 1200, true}}},
        {"two questions within 100 ms", {{"XA/B?\r\n", 1000, true}, {"XA/B?\r\n", 1060, false}}},
        {"second after the pause", {{"XA/B?\r\n", 1000, true}, {"XA/B?\r\n", 1150, true}}},
        {"lower case", {{"xa/b?\r\n", 1000, false}}},
        {"without line end", {{"XA/B?", 1000, false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh protocol for each case, so neither the buffer nor the time of the last chunk
        // leaks from one case into the next.
        SimulatorProtocol p;
        for (const auto& ch : c.chunks)
            EXPECT_EQ(p.Receive(ch.text, ch.atMs), ch.question) << ch.text;
    }
}

// The 10 000 chunks come 1 ms apart, so there is never a pause and the packet never matches. The
// buffer must still stay within the question length plus one, and after the long gap up to 20000
// ms a real question is recognised.
TEST(SimulatorProtocol, EndlessNoiseKeepsTheBufferSmall)
{
    SimulatorProtocol p;
    for (int i = 0; i < 10000; ++i)
        EXPECT_FALSE(p.Receive(QStringLiteral("noise"), i));
    EXPECT_LE(p.buffer().size(), p.config().question.size() + 1);
    EXPECT_TRUE(p.Receive(QStringLiteral("XA/B?\r\n"), 20000));
}

// ---------------------------------------------------------------------------------------
// Over a pseudo-terminal pair

namespace {

// Runs a TScaleSimulator on end a of a pty pair and asks from end b. The injected callbacks read
// weight, now and ms at call time, so a test changes those fields between questions. logged and
// messages collect what the simulator reports.
struct SimulatorOnPty
{
    serialpty::Pair pair;
    TScaleSimulator sim;
    std::unique_ptr<serialpty::FarEnd> asker;
    SimulatorWeight weight;
    QDateTime now = kNow;
    qint64 ms = 1000;
    QStringList logged;
    QStringList messages;

    SimulatorOnPty()
    {
        sim.setSource([this] { return weight; });
        sim.setLog([this](const QString& l) { logged << l; });
        sim.setMessageHandler([this](const QString& m) { messages << m; });
        sim.setClock([this] { return now; });
        // The monotonic clock moves only when the test moves ms, so pause detection depends on the
        // test's numbers and not on real elapsed time.
        sim.setMonotonicClock([this] { return ms; });
    }
    bool setup(const QString& extraKeys = {})
    {
        if (!pair.ready())
            return false;
        IniFile ini;
        // The pair's a end becomes the simulator's com port; extraKeys are appended to the same
        // section.
        ini.setText(QStringLiteral("[merlsim]\nmerlsim=1\npar=9600,N,8,1\ncom=") + pair.a() + "\n" + extraKeys);
        if (!sim.Setup(ini))
            return false;
        asker = std::make_unique<serialpty::FarEnd>(pair.b());
        return asker->isOpen();
    }
    // Sends the question after a pause and waits for the n-th line end of the answers.
    QByteArray ask(int answersSoFar)
    {
        // The 500 ms step puts this question after a pause, so it starts a packet of its own and
        // is answered.
        ms += 500;
        asker->write("XA/B?\r\n");
        // The asker's received bytes accumulate, so this waits for the answersSoFar+1-th CR LF and
        // returns every answer so far; the second ask returns both.
        EXPECT_TRUE(asker->waitForCount("\r\n", answersSoFar + 1));
        return asker->received();
    }
};

} // namespace

TEST(SimulatorPort, AnswersTheEmxQuestion)
{
    SimulatorOnPty t;
    ASSERT_TRUE(t.setup());
    EXPECT_TRUE(t.sim.active());

    t.weight = weightAt(15200, true, 500);
    EXPECT_EQ(t.ask(0), "AX/B=15200S\r\n");
    // The "Mérve" line shows the weight's own time: kNow minus 500 ms is 10:29:59.5, printed to
    // the second. The answer text follows it.
    EXPECT_EQ(t.logged, QStringList({"Mérve: 26-12-15 10:29:59", "AX/B=15200S\r\n"}));

    t.weight = weightAt(15200, true, 2500);
    t.logged.clear();
    EXPECT_EQ(t.ask(1), "AX/B=15200S\r\nAX/U=-----\r\n");
    // The reading is 2.5 s old, so its time is 10:29:57.5; the time is still logged but the answer
    // is not.
    EXPECT_EQ(t.logged, QStringList({"Mérve: 26-12-15 10:29:57"})); // the no-signal answer is not logged
}

TEST(SimulatorPort, NumberFormatsOnTheLine)
{
    const struct
    {
        const char* szam;
        const char* answer;
    } cases[] = {
        {"R,8,0", "AX/B=00015200S\r\n"},
        {"C,4", "AX/B=1520S\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szam);
        SimulatorOnPty t;
        ASSERT_TRUE(t.setup(QStringLiteral("szam=") + c.szam + "\n"));
        t.weight = weightAt(15200, true, 500);
        EXPECT_EQ(t.ask(0), QByteArray(c.answer));
    }
}

// The question 60 ms later only piles up in the protocol buffer, which grows past the 7 bytes of
// one question. After a further 150 ms the next question is answered with the new weight, so the
// answered signal fires exactly twice.
TEST(SimulatorPort, SecondQuestionWithin100msIsNotAnswered)
{
    SimulatorOnPty t;
    ASSERT_TRUE(t.setup());
    t.weight = weightAt(15200, false, 100);
    QSignalSpy answers(&t.sim, &TScaleSimulator::answered);

    t.asker->write("XA/B?\r\n");
    ASSERT_TRUE(t.asker->waitForCount("\r\n", 1));
    t.ms += 60; // the second question comes 60 ms later
    t.asker->write("XA/B?\r\n");
    // Waits until the second question has reached the protocol before moving ms, so the 150 ms
    // step falls after it.
    ASSERT_TRUE(testutil::waitFor([&] { return t.sim.protocol().buffer().size() > 7; }));

    t.ms += 150; // after a pause the next one is answered again
    t.weight = weightAt(15300, true, 100);
    t.asker->write("XA/B?\r\n");
    ASSERT_TRUE(t.asker->waitForCount("\r\n", 2));
    EXPECT_EQ(t.asker->received(), "AX/B=15200\r\nAX/B=15300S\r\n");
    EXPECT_EQ(answers.count(), 2);
}

// When inactive, Setup fails without opening the port. When active with a port that cannot be
// opened, the "comfoglalt" text is translated and the port name replaces its %s.
TEST(SimulatorPort, InactiveOrMissingPortStaysSilent)
{
    TScaleSimulator off;
    IniFile ini;
    ini.setText("[merlsim]\nmerlsim=0\ncom=/nonexistent/tty\n");
    EXPECT_FALSE(off.Setup(ini));
    EXPECT_FALSE(off.port().isOpen());

    TScaleSimulator missing;
    QStringList messages;
    missing.setMessageHandler([&](const QString& m) { messages << m; });
    missing.setTranslate([](const QString& key, const QString&) {
        return key == "comfoglalt" ? QStringLiteral("Port %s busy") : QString();
    });
    ini.setText("[merlsim]\nmerlsim=1\ncom=/nonexistent/tty\n");
    EXPECT_FALSE(missing.Setup(ini));
    EXPECT_FALSE(missing.active());
    EXPECT_EQ(messages, QStringList({"Port /nonexistent/tty busy"}));
}

// The link streams EMX frames from the fake indicator; the simulator answers from that link's
// weight; the other link polls the simulator as an EMX scale.
TEST(SimulatorPort, AnotherLinkReadsTheWeightAsEmx)
{
    // indicator --pair 1--> link --simulator--pair 2--> second program's link (EMX, polled)
    serialpty::Pair toIndicator;
    serialpty::Pair toOther;
    ASSERT_TRUE(toIndicator.ready() && toOther.ready());
    QTemporaryDir logDir;

    Tserial link(LinkTimings{1000, 200, 100});
    IniFile ini;
    ini.setText(QStringLiteral("[merleg]\ntype=EMX\nauto=1\nerrcon=30\ncom=%1\n").arg(toIndicator.a()));
    link.ReadConfig(ini);
    link.setLogDirectory(logDir.path());
    ASSERT_TRUE(link.OpenLink());
    link.SerialLog(1);
    serialpty::FarEnd indicator(toIndicator.b());
    ASSERT_TRUE(indicator.isOpen());

    TScaleSimulator sim;
    // Attaching the link makes it the simulator's weight source; the checks below also find the
    // simulator's lines in this link's serial log.
    sim.AttachLink(link);
    ini.setText(QStringLiteral("[merlsim]\nmerlsim=1\ncom=%1\n").arg(toOther.a()));
    ASSERT_TRUE(sim.Setup(ini));

    Tserial other(LinkTimings{1000, 200, 100});
    // The second link polls with auto=0 every 300 ms, so it asks the simulator repeatedly on its
    // own.
    ini.setText(QStringLiteral("[merleg]\ntype=EMX\nauto=0\ntime=300\nerrcon=3\ncom=%1\n").arg(toOther.b()));
    other.ReadConfig(ini);
    ASSERT_TRUE(other.OpenLink());

    // Before the indicator has said anything the other side gets the no-signal answer,
    // which carries no weight.
    QSignalSpy answers(&sim, &TScaleSimulator::answered);
    // The first answers come before the indicator has sent anything, so the link has no valid
    // frame yet.
    ASSERT_TRUE(testutil::waitFor([&] { return answers.count() >= 1; }, 10000));
    EXPECT_EQ(answers.at(0).at(0).toString(), "AX/U=-----\r\n");

    indicator.write("AX/B=15200S\r\n");
    EXPECT_TRUE(testutil::waitFor([&] { return other.valid() && other.weight() == 15200 && other.stable(); }, 10000));
    indicator.write("AX/B=15350\r\n");
    EXPECT_TRUE(testutil::waitFor([&] { return other.valid() && other.weight() == 15350 && !other.stable(); }, 10000));

    // A raw line keeps its CR LF, so the answer spreads over a line and an empty one.
    const QStringList lines = linkfixtures::logLines(link);
    // The "Mérve" line carries the real clock's time here, so only its shape is checked.
    EXPECT_TRUE(lines.filter(QRegularExpression("^Mérve: \\d\\d-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$")).size() >= 1);
    EXPECT_TRUE(lines.contains("AX/B=15200S"));
    other.CloseLink();
    link.CloseLink();
}
