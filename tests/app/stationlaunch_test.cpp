// The installed program's menu entry, zorb-station, with a home folder of its own: the first
// start asks (answered through ZORB_STATION_ANSWER, which exists for tests), makes the user's
// station in ~/.local/share/zorb with the simulated scale and opens it; a declined or
// unanswerable question makes nothing; the next start opens the station without asking, and
// after an update of the installed program brings the station's files up to it first.

#include "common/inifile.h"
#include "support/testutil.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "toolrun.h"

#include <gtest/gtest.h>

namespace {

using apptest::Tool;

class UserStation : public ::testing::Test
{
protected:
    QProcessEnvironment Environment(const char* answer) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.remove(QStringLiteral("XDG_DATA_HOME"));
        env.insert(QStringLiteral("TEMP"), temp.path());
        env.insert(QStringLiteral("TMP"), temp.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("ZORB_STATION_ANSWER"), QString::fromLatin1(answer));
        return env;
    }
    QString Station(const char* name = nullptr) const
    {
        const QString dir = QDir(home.path()).filePath(QStringLiteral(".local/share/zorb"));
        return name ? QDir(dir).filePath(QString::fromLatin1(name)) : dir;
    }
    QString Log() const { return QDir(temp.path()).filePath(QStringLiteral("zorb.log")); }

    // Starts the menu entry with the answer and waits until the station's program is past
    // its data start-up (its log says so), then asks it to end.
    void OpensTheStation(const char* answer)
    {
        QFile::remove(Log());
        QProcess p;
        p.setProcessEnvironment(Environment(answer));
        p.start(Tool("zorb-station"), {QStringLiteral("-LOG")});
        ASSERT_TRUE(p.waitForStarted(30000));
        const bool opened = testutil::waitFor(
            [&] { return p.state() != QProcess::Running || testutil::readBytes(Log()).contains("datamodule ok."); },
            300000);
        EXPECT_TRUE(opened && p.state() == QProcess::Running)
            << p.readAllStandardError().constData() << testutil::readBytes(Log()).constData();
        // The program that runs is the station's own, on its own folder.
        EXPECT_TRUE(testutil::readBytes(Log()).contains(QFile::encodeName(Station("zorb.fdb"))))
            << testutil::readBytes(Log()).constData();
        p.terminate();
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    }

    QTemporaryDir home, temp;
};

TEST_F(UserStation, FirstStartAsksMakesTheStationWithTheSimulatedScaleAndOpensIt)
{
    // Declined, or asked where nobody can answer (the question goes to standard error):
    // nothing is made, nothing opens.
    struct Case
    {
        const char* answer;
        int code;
    };
    for (const Case& c : {Case{"no", 0}, Case{"", 1}}) {
        const apptest::ProcessRun r = apptest::Execute(Tool("zorb-station"), {}, Environment(c.answer));
        EXPECT_EQ(r.code, c.code) << c.answer << ": " << qPrintable(r.err);
        EXPECT_EQ(r.err.contains(QStringLiteral("SZIMULÁLT mérleggel")), c.code == 1) << qPrintable(r.err);
        EXPECT_FALSE(QFileInfo::exists(Station())) << c.answer;
    }

    OpensTheStation("yes");
    for (const char* f : {"zorb", "keld", "zorbp.ini", "zorb.fdb", "merleg.fdb", "reports/rvmerlegjegy.zrp"})
        EXPECT_TRUE(QFileInfo::exists(Station(f))) << f;
    const zorb::IniFile ini(Station("zorbp.ini"));
    EXPECT_EQ(ini.readString(QStringLiteral("merleg"), QStringLiteral("type")), QStringLiteral("SIMULATED"));

    // The next start opens it without a question (a "no" would end it at once).
    OpensTheStation("no");

    // The installed program was updated (here: the station's copies are older): the next start
    // brings the station's program, data and shipped designs up to it first; its settings and
    // a design of its own stay.
    const QByteArray installed = testutil::readBytes(Tool("zorb"));
    ASSERT_TRUE(testutil::writeBytes(Station("zorb"), installed + QByteArray("older")));
    ASSERT_TRUE(testutil::writeBytes(Station("zorb.dat"), QByteArray("older data")));
    ASSERT_TRUE(QFile::remove(Station("reports/rvszallito.zrp")));
    ASSERT_TRUE(testutil::writeBytes(Station("reports/sajat.zrp"), QByteArray("own design")));
    const QByteArray settings = testutil::readBytes(Station("zorbp.ini"));
    OpensTheStation("no");
    EXPECT_TRUE(testutil::readBytes(Station("zorb")) == installed);
    EXPECT_TRUE(testutil::readBytes(Station("zorb.dat")) == testutil::readBytes(QStringLiteral(ZORB_BUILD_DIR "/data/zorb.dat")));
    EXPECT_TRUE(QFileInfo::exists(Station("reports/rvszallito.zrp")));
    EXPECT_EQ(testutil::readBytes(Station("reports/sajat.zrp")), QByteArray("own design"));
    EXPECT_EQ(testutil::readBytes(Station("zorbp.ini")), settings);
}

} // namespace
