// One running copy per machine, with the real program: while a zorb runs, a second one
// started on the same station says "egy" and ends before it opens a database.

#include "support/testutil.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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

} // namespace
