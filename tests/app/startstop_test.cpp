// The command line and the end of the real program on an installed station: an unknown
// option is named and ends it, -NOLOGIN opens a station nobody can log in to, and a stop
// request from the system ends it in order while a message box of its start-up is open.

#include "common/inifile.h"
#include "core/datafile.h"
#include "core/users.h"
#include "core/sqlkit.h"
#include "support/testutil.h"
#include "toolrun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

#ifdef Q_OS_UNIX
#include <csignal>
#endif

using namespace zorb;

namespace {

// One station for the suite: zorb-install, then "zorb -SETUP".
class InstalledStation : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        station = std::make_unique<QTemporaryDir>();
        temp = std::make_unique<QTemporaryDir>();
        const apptest::ProcessRun install = apptest::ExecuteOffscreen(apptest::Tool("zorb-install"), {Dir()});
        ASSERT_EQ(install.code, 0) << qPrintable(install.err);
        const apptest::ProcessRun setup = Run({QStringLiteral("-SETUP")});
        ASSERT_EQ(setup.code, 0) << qPrintable(setup.err);
    }
    static void TearDownTestSuite()
    {
        station.reset();
        temp.reset();
    }

    static QString Dir() { return station->path(); }
    static QString In(const QString& name) { return QDir(Dir()).filePath(name); }
    static QString Zorb() { return In(QFileInfo(apptest::Tool("zorb")).fileName()); }

    // zorb of the station, offscreen, with its own temp folder.
    static QProcessEnvironment Environment()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("TEMP"), temp->path());
        env.insert(QStringLiteral("TMP"), temp->path());
        return env;
    }
    static apptest::ProcessRun Run(const QStringList& args)
    {
        return apptest::Execute(Zorb(), QStringList{QStringLiteral("-P:") + Dir()} + args, Environment());
    }

    // The error log of the station (one per version), as text.
    static QString ErrorLog()
    {
        const QStringList logs = QDir(Dir()).entryList({QStringLiteral("!zorberr.*.log")}, QDir::Files);
        return logs.isEmpty() ? QString() : QString::fromLatin1(testutil::readBytes(In(logs.first())));
    }
    static void RemoveErrorLog()
    {
        for (const QString& f : QDir(Dir()).entryList({QStringLiteral("!zorberr.*.log")}, QDir::Files))
            QFile::remove(In(f));
    }

    static int LoginSwitch()
    {
        TDataFile dat(In(QStringLiteral("zorb.dat")));
        return dat.ReadInteger(QStringLiteral("dev"), QStringLiteral("li"), -1);
    }

    static std::unique_ptr<QTemporaryDir> station;
    static std::unique_ptr<QTemporaryDir> temp;
};

std::unique_ptr<QTemporaryDir> InstalledStation::station;
std::unique_ptr<QTemporaryDir> InstalledStation::temp;

// A misspelt option does not start a station that ignores it.
TEST_F(InstalledStation, UnknownOptionIsNamedAndEndsTheProgram)
{
    struct Case
    {
        QStringList args;
        QString named;
    };
    const Case cases[] = {
        {{QStringLiteral("-VERSION")}, QStringLiteral("-VERSION")},
        {{QStringLiteral("-LOG"), QStringLiteral("/SETUPP")}, QStringLiteral("/SETUPP")},
        {{QStringLiteral("merleg.fdb")}, QStringLiteral("merleg.fdb")},
    };
    for (const Case& c : cases) {
        RemoveErrorLog();
        QFile::remove(QDir(temp->path()).filePath(QStringLiteral("zorb.log")));
        const apptest::ProcessRun r = Run(c.args);
        EXPECT_EQ(r.code, 2) << qPrintable(c.named);
        EXPECT_TRUE(r.err.contains(c.named)) << qPrintable(r.err);
        EXPECT_TRUE(r.err.contains(QStringLiteral("Ismeretlen parancssori kapcsoló"))) << qPrintable(r.err);
        EXPECT_TRUE(ErrorLog().contains(c.named)) << qPrintable(ErrorLog());
        // Nothing of the start-up ran.
        EXPECT_FALSE(QFileInfo::exists(QDir(temp->path()).filePath(QStringLiteral("zorb.log")))) << qPrintable(c.named);
    }
    // The usage is no unknown option; the known options in every spelling still start it.
    const apptest::ProcessRun help = Run({QStringLiteral("-h")});
    EXPECT_EQ(help.code, 0);
    EXPECT_TRUE(help.out.contains(QStringLiteral("-NOLOGIN"))) << qPrintable(help.out);
    const apptest::ProcessRun setup = Run({QStringLiteral("/setup"), QStringLiteral("-log=1"),
                                           QStringLiteral("-TMP:") + temp->path()});
    EXPECT_EQ(setup.code, 0) << qPrintable(setup.err);
}

// The service technician's way back into a station whose login nobody can pass.
TEST_F(InstalledStation, NoLoginOptionSwitchesTheLoginOffAndSaysSoInTheErrorLog)
{
    {
        TDataFile dat(In(QStringLiteral("zorb.dat")));
        WriteLoginSwitch(dat, true);
    }
    ASSERT_EQ(LoginSwitch(), 1);
    RemoveErrorLog();
    const apptest::ProcessRun r = Run({QStringLiteral("-NOLOGIN"), QStringLiteral("-SETUP")});
    ASSERT_EQ(r.code, 0) << qPrintable(r.err);
    EXPECT_EQ(LoginSwitch(), 0);
    const QString log = ErrorLog();
    EXPECT_TRUE(log.contains(QStringLiteral("option NOLOGIN: the login at start is switched off"))) << qPrintable(log);
    EXPECT_TRUE(log.contains(QStringLiteral("zorb.dat"))) << qPrintable(log);
}

#ifdef Q_OS_UNIX
// A system shutdown while the start-up shows that the scale's port cannot be opened: the
// box does not keep the program alive, and the program ends in order (the closing step
// records the end of the run).
TEST_F(InstalledStation, TermEndsTheProgramWhileTheMissingPortsBoxIsOpen)
{
    {
        IniFile ini(In(QStringLiteral("zorbp.ini")));
        ini.writeString(QStringLiteral("merleg"), QStringLiteral("type"), QStringLiteral("RINSTRUM"));
        ini.writeString(QStringLiteral("merleg"), QStringLiteral("com"), In(QStringLiteral("no-such-port")));
        ini.writeString(QStringLiteral("merleg"), QStringLiteral("auto"), QStringLiteral("1"));
        ASSERT_TRUE(ini.save());
    }
    const QString startLog = QDir(temp->path()).filePath(QStringLiteral("zorb.log"));
    QFile::remove(startLog);
    QProcess zorb;
    zorb.setProcessEnvironment(Environment());
    zorb.start(Zorb(), {QStringLiteral("-P:") + Dir()});
    ASSERT_TRUE(zorb.waitForStarted(30000));
    // Its signal handlers are in place once the data start-up has begun its log.
    ASSERT_TRUE(testutil::waitFor([&] { return QFileInfo::exists(startLog); }, 60000));

    // The box is up once the program says so (SIGUSR1: what the windows show).
    const QString shown = QDir(temp->path()).filePath(QStringLiteral("zorb-windows.txt"));
    QByteArray windows;
    const bool boxOpen = testutil::waitFor([&] {
        if (zorb.state() != QProcess::Running)
            return true;
        QFile::remove(shown);
        ::kill(pid_t(zorb.processId()), SIGUSR1);
        testutil::waitFor([&] { return QFileInfo::exists(shown); }, 2000);
        windows = testutil::readBytes(shown);
        return windows.contains("\tQMessageBox\n");
    }, 120000);
    ASSERT_TRUE(boxOpen);
    ASSERT_EQ(zorb.state(), QProcess::Running) << zorb.readAllStandardError().constData();

    ::kill(pid_t(zorb.processId()), SIGTERM);
    const bool ended = zorb.waitForFinished(5000);
    if (!ended) {
        zorb.kill();
        zorb.waitForFinished(10000);
    }
    ASSERT_TRUE(ended) << "zorb still ran 5 s after TERM; it showed:\n" << windows.constData();
    const QByteArray err = zorb.readAllStandardError();
    EXPECT_EQ(zorb.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(zorb.exitCode(), 0) << err.constData();
    EXPECT_FALSE(err.contains("ended by force")) << err.constData();

    // The closing step ran: the end of the run is in the weighing database.
    SqlConnection weighing;
    weighing.db().attach(In(QStringLiteral("merleg.fdb")));
    const QString start = ReadStateValue(weighing, QStringLiteral("lastrunstart"));
    const QString stop = ReadStateValue(weighing, QStringLiteral("lastrunstop"));
    weighing.close();
    EXPECT_FALSE(stop.isEmpty());
    EXPECT_GE(stop, start);
}
#endif

} // namespace
