// One running copy per machine, with the real program: while a zorb runs, a second one
// started on the same station says "egy" and ends before it opens a database, and the
// running one goes on showing the live weight of its indicator.

#include "support/ptypair.h"
#include "support/testutil.h"

#include "common/inifile.h"
#include "common/text.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#ifdef Q_OS_UNIX
#include <csignal>
#endif

namespace {

QString Built(const char* name)
{
    QString path = QStringLiteral(ZORB_BUILD_DIR "/app/") + QLatin1String(name);
#ifdef Q_OS_WIN
    path += QStringLiteral(".exe");
#endif
    return path;
}

void Prepare(QProcess& p, const QString& temp)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("TEMP"), temp);
    env.insert(QStringLiteral("TMP"), temp);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::SeparateChannels);
}

TEST(SingleInstance, SecondCopySaysEgyAndEndsBeforeOpeningADatabase)
{
    QTemporaryDir station, temp1, temp2;
    const QString dir = station.path();
    {
        QProcess install;
        install.start(Built("zorb-install"), {dir});
        ASSERT_TRUE(install.waitForFinished(120000));
        ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().constData();
    }
    const QString zorb = QDir(dir).filePath(QFileInfo(Built("zorb")).fileName());
    {
        QProcess setup;
        Prepare(setup, temp1.path());
        setup.start(zorb, {QStringLiteral("-SETUP"), QStringLiteral("-P:") + dir});
        ASSERT_TRUE(setup.waitForFinished(300000));
        ASSERT_EQ(setup.exitCode(), 0) << setup.readAllStandardError().constData();
    }

    QProcess first;
    Prepare(first, temp1.path());
    const QString firstLog = QDir(temp1.path()).filePath(QStringLiteral("zorb.log"));
    QFile::remove(firstLog);
    first.start(zorb, {QStringLiteral("-P:") + dir, QStringLiteral("-LOG")});
    ASSERT_TRUE(first.waitForStarted());
    // The first copy is past its lock and its data start-up once the log says so.
    ASSERT_TRUE(testutil::waitFor([&] { return testutil::readBytes(firstLog).contains("datamodule ok."); }, 120000));

    QProcess second;
    Prepare(second, temp2.path());
    second.start(zorb, {QStringLiteral("-P:") + dir});
    ASSERT_TRUE(second.waitForFinished(60000));
    const QString err = QString::fromLocal8Bit(second.readAllStandardError());
    EXPECT_EQ(second.exitCode(), 1);
    EXPECT_TRUE(err.contains(QStringLiteral("A program egyszerre csak egy példányban futhat a gépen!")))
        << err.toStdString();
    // It never reached the data start-up: no log of its own, no database message.
    EXPECT_FALSE(QFileInfo::exists(QDir(temp2.path()).filePath(QStringLiteral("zorb.log"))));
    EXPECT_FALSE(err.contains(QStringLiteral("Adatbázis-hiba"))) << err.toStdString();
    EXPECT_EQ(first.state(), QProcess::Running);

    // Asked to stop by the system, the first copy closes its window and ends in order.
    first.terminate();
    ASSERT_TRUE(first.waitForFinished(60000));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
}

#ifdef Q_OS_UNIX
// A station whose indicator talks on a pseudo-terminal, and an X display of its own (Xvfb),
// so that the second copy's message really opens a window and takes the focus.
class TwoCopiesOnADisplay : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(line.ready());
        xvfb.setProcessChannelMode(QProcess::SeparateChannels);
        // -displayfd: the server picks a free display and writes its number to stdout.
        xvfb.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                            QStringLiteral("-screen"), QStringLiteral("0"),
                                            QStringLiteral("1366x768x24"), QStringLiteral("-nolisten"),
                                            QStringLiteral("tcp")});
        if (!xvfb.waitForStarted(10000))
            GTEST_SKIP() << "Xvfb is not installed";
        QByteArray number;
        ASSERT_TRUE(testutil::waitFor([&] {
            number += xvfb.readAllStandardOutput();
            return number.contains('\n');
        }, 30000));
        display = QStringLiteral(":") + QString::fromLatin1(number.trimmed());

        dir = station.path();
        QProcess install;
        install.start(Built("zorb-install"), {dir});
        ASSERT_TRUE(install.waitForFinished(120000));
        ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().constData();
        zorb::IniFile ini(QDir(dir).filePath(QStringLiteral("zorbp.ini")));
        ini.writeString(QStringLiteral("merleg"), QStringLiteral("type"), QStringLiteral("RINSTRUM"));
        ini.writeString(QStringLiteral("merleg"), QStringLiteral("com"), line.a());
        ini.writeString(QStringLiteral("merleg"), QStringLiteral("auto"), QStringLiteral("1"));
        ASSERT_TRUE(ini.save());
        zorb = QDir(dir).filePath(QFileInfo(Built("zorb")).fileName());
        QProcess setup;
        Prepare(setup, temp1.path());
        setup.start(zorb, {QStringLiteral("-SETUP"), QStringLiteral("-P:") + dir});
        ASSERT_TRUE(setup.waitForFinished(300000));
        ASSERT_EQ(setup.exitCode(), 0) << setup.readAllStandardError().constData();
    }

    void TearDown() override
    {
        for (QProcess* p : {&indicator, &xvfb}) {
            if (p->state() == QProcess::NotRunning)
                continue;
            p->terminate();
            if (!p->waitForFinished(10000))
                p->kill();
            p->waitForFinished(5000);
        }
    }

    // A copy of zorb on the display, with its own temp folder.
    void StartOnDisplay(QProcess& p, const QString& temp, const QStringList& extra = {})
    {
        Prepare(p, temp);
        QProcessEnvironment env = p.processEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), display);
        p.setProcessEnvironment(env);
        p.start(zorb, QStringList{QStringLiteral("-P:") + dir} + extra);
    }

    // The indicator streams weight, stable, for ever.
    void PlayIndicator(int weight)
    {
        if (indicator.state() != QProcess::NotRunning) {
            indicator.terminate();
            ASSERT_TRUE(indicator.waitForFinished(10000));
        }
        indicator.setProcessChannelMode(QProcess::MergedChannels);
        indicator.start(Built("indicatorsim"), {QStringLiteral("-COM=") + line.b(), QStringLiteral("-TYPE=RINSTRUM"),
                                                QStringLiteral("-AUTO=1"),
                                                QStringLiteral("-SCRIPT=hold %1").arg(weight)});
        ASSERT_TRUE(indicator.waitForStarted(10000));
    }

    // What the running copy's windows show (it writes zorb-windows.txt at SIGUSR1): the
    // active window under "active", and state and text of each named control.
    struct Shown
    {
        QString active;
        QMap<QString, QString> state;
        QMap<QString, QString> text;
    };
    static Shown Ask(QProcess& copy, const QString& temp)
    {
        const QString file = QDir(temp).filePath(QStringLiteral("zorb-windows.txt"));
        QFile::remove(file);
        ::kill(pid_t(copy.processId()), SIGUSR1);
        Shown shown;
        if (!testutil::waitFor([&] { return QFileInfo::exists(file); }, 20000))
            return shown;
        for (const QString& line : QString::fromUtf8(testutil::readBytes(file)).split(QLatin1Char('\n'))) {
            const QStringList f = line.split(QLatin1Char('\t'));
            if (f.value(0) == QLatin1String("active"))
                shown.active = f.value(1);
            else if (f.size() >= 4) {
                shown.state.insert(f[0], f[2]);
                shown.text.insert(f[0], f[3]);
            }
        }
        return shown;
    }

    serialpty::Pair line;
    QProcess xvfb, indicator;
    QString display;
    QTemporaryDir station, temp1, temp2;
    QString dir, zorb;
};

TEST_F(TwoCopiesOnADisplay, TheRefusedSecondCopyLeavesTheFirstShowingTheLiveWeight)
{
    PlayIndicator(1200);
    QProcess first;
    const QString firstLog = QDir(temp1.path()).filePath(QStringLiteral("zorb.log"));
    QFile::remove(firstLog);
    StartOnDisplay(first, temp1.path(), {QStringLiteral("-LOG")});
    ASSERT_TRUE(first.waitForStarted());
    ASSERT_TRUE(testutil::waitFor([&] { return testutil::readBytes(firstLog).contains("datamodule ok."); }, 120000));
    const QString weight1 = zorb::FormatWhole(1200) + QStringLiteral(" kg");
    Shown shown;
    // The main window is up, in front, and reads the indicator.
    ASSERT_TRUE(testutil::waitFor([&] {
        shown = Ask(first, temp1.path());
        return shown.active == QLatin1String("fmerlegmain") && shown.text.value(QStringLiteral("lsulyertek")) == weight1;
    }, 120000)) << shown.active.toStdString() << " " << shown.text.value(QStringLiteral("lsulyertek")).toStdString();
    EXPECT_NE(shown.state.value(QStringLiteral("lsuly")), QStringLiteral("hidden"));

    // The second copy's message takes the focus from the first; it is answered (the
    // system asks the copy to stop) and the copy ends refused.
    QProcess second;
    StartOnDisplay(second, temp2.path());
    ASSERT_TRUE(second.waitForStarted());
    ASSERT_TRUE(testutil::waitFor([&] {
        shown = Ask(first, temp1.path());
        return shown.active.isEmpty() || second.state() == QProcess::NotRunning;
    }, 60000));
    EXPECT_EQ(second.state(), QProcess::Running) << "the message of the second copy did not show";
    second.terminate();
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitCode(), 1);
    EXPECT_FALSE(QFileInfo::exists(QDir(temp2.path()).filePath(QStringLiteral("zorb.log"))));

    // The first copy kept its port and its weight display: a new weight on the line shows.
    PlayIndicator(3400);
    const QString weight2 = zorb::FormatWhole(3400) + QStringLiteral(" kg");
    ASSERT_TRUE(testutil::waitFor([&] {
        shown = Ask(first, temp1.path());
        return shown.text.value(QStringLiteral("lsulyertek")) == weight2;
    }, 60000)) << shown.text.value(QStringLiteral("lsulyertek")).toStdString();
    EXPECT_NE(shown.state.value(QStringLiteral("lsuly")), QStringLiteral("hidden"));
    EXPECT_EQ(shown.text.value(QStringLiteral("lsulyjel")), QStringLiteral("\u25CF STABIL"));

    first.terminate();
    ASSERT_TRUE(first.waitForFinished(60000));
    EXPECT_EQ(first.exitCode(), 0);
}
#endif

} // namespace
