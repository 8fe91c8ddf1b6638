// Other processes changing the same keyed data file: a writer killed in the middle of
// replacing and deleting entries (every entry that existed before must read back whole),
// two writers at the same time (no entry may be lost), and a lock left by a killed process.
//
// The other processes are this test program itself, started again with
// ZORB_DATAFILE_WRITER naming the file and ZORB_DATAFILE_ROLE telling what to do: it then
// does it before any test and ends without running the tests.

#include "core/datafile.h"

#include "support/testutil.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

using zorb::TDataFile;

namespace {

const char* const kWriterVariable = "ZORB_DATAFILE_WRITER";
const char* const kRoleVariable = "ZORB_DATAFILE_ROLE";
constexpr int kKept = 6;

QString keptName(int k)
{
    return QStringLiteral("k%1").arg(k);
}

// The value the writer gives entry k in generation gen (-1: the value the test starts with).
QString keptValue(int k, int gen)
{
    const int padding = gen < 0 ? 10 : (gen * 131 + k * 17) % 3000;
    return QStringLiteral("k%1-g%2-").arg(k).arg(gen) + QString(padding, QChar('a' + k));
}

// The generation a stored value belongs to; -2 when it is no value of keptValue().
int generationOf(int k, const QString& value)
{
    const QStringList parts = value.split(QLatin1Char('-'));
    if (parts.size() != 3 || parts.at(0) != keptName(k) || !parts.at(1).startsWith(QLatin1Char('g')))
        return -2;
    bool ok = false;
    const int gen = parts.at(1).mid(1).toInt(&ok);
    if (!ok || value != keptValue(k, gen))
        return -2;
    return gen;
}

[[noreturn]] void runWriter(const QString& path)
{
    TDataFile df(path);
    for (int gen = 0;; ++gen) {
        for (int k = 0; k < kKept; ++k)
            df.WriteString(QStringLiteral("kept"), keptName(k), keptValue(k, gen));
        df.WriteEntry(QStringLiteral("scratch"), QStringLiteral("s%1").arg(gen % 7),
                      QByteArray((gen * 37) % 5000, char('0' + gen % 10)));
        if (gen % 3 == 0)
            df.DeleteEntry(QStringLiteral("scratch"), QStringLiteral("s%1").arg((gen + 3) % 7));
        if (gen == 0) {
            std::fputs("ready\n", stdout);
            std::fflush(stdout);
        }
    }
}

QString addedName(const QString& prefix, int i)
{
    return QStringLiteral("%1%2").arg(prefix).arg(i);
}

QString addedValue(const QString& prefix, int i)
{
    return QStringLiteral("value of %1 %2 ").arg(prefix).arg(i) + QString(i % 40, QLatin1Char('v'));
}

// Adds count entries one by one, and turns the login switch (dev/li) now and then, as the
// program does while a tool changes the file.
[[noreturn]] void runAdder(const QString& path, const QString& prefix, int count)
{
    TDataFile df(path);
    for (int i = 0; i < count; ++i) {
        df.WriteString(QStringLiteral("added"), addedName(prefix, i), addedValue(prefix, i));
        if (i % 10 == 0)
            df.WriteInteger(QStringLiteral("dev"), QStringLiteral("li"), i % 20 == 0 ? 1 : 0);
    }
    std::exit(0);
}

// Takes the file's lock and keeps it until killed.
[[noreturn]] void runLockHolder(const QString& path)
{
    const zorb::DataFileLock lock(path);
    std::fputs("locked\n", stdout);
    std::fflush(stdout);
    for (;;)
        QThread::sleep(60);
}

const bool writerStarted = [] {
    const QByteArray path = qgetenv(kWriterVariable);
    if (path.isEmpty())
        return false;
    const QString file = QString::fromLocal8Bit(path);
    const QStringList role = qEnvironmentVariable(kRoleVariable).split(QLatin1Char(':'));
    if (role.value(0) == QLatin1String("add"))
        runAdder(file, role.value(1), role.value(2).toInt());
    if (role.value(0) == QLatin1String("lock"))
        runLockHolder(file);
    runWriter(file);
}();

// This test program in one of the roles above.
void startChild(QProcess& child, const QString& path, const QString& role)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kWriterVariable), path);
    env.insert(QString::fromLatin1(kRoleVariable), role);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {});
}

TEST(DataFileCrash, KilledWriterLeavesEveryEntryIntact)
{
    ASSERT_FALSE(writerStarted);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("zorb.dat"));
    {
        TDataFile df(path);
        df.WriteString(QStringLiteral("hu"), QStringLiteral("error"), QStringLiteral("Adatbázis-hiba"));
        for (int k = 0; k < kKept; ++k)
            df.WriteString(QStringLiteral("kept"), keptName(k), keptValue(k, -1));
        df.WriteInteger(QStringLiteral("dev"), QStringLiteral("li"), 1);
    }

    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        QProcess writer;
        startChild(writer, path, QStringLiteral("loop"));
        ASSERT_TRUE(writer.waitForStarted(10000));
        ASSERT_TRUE(testutil::waitFor([&] { return writer.canReadLine(); }, 30000))
            << "the writer never got through its first round";
        // Kill at a different moment of the write loop each round.
        QThread::usleep(QRandomGenerator::global()->bounded(200, 40000));
        writer.kill(); // SIGKILL: no clean-up of any kind
        ASSERT_TRUE(writer.waitForFinished(10000));
        EXPECT_EQ(writer.exitStatus(), QProcess::CrashExit);

        TDataFile df(path);
        qint64 total = 0;
        for (const zorb::DataFileEntryInfo& e : df.ReadIndex())
            total += TDataFile::HeaderSize + e.length;
        EXPECT_EQ(total, QFileInfo(path).size()) << "a torn entry was left in the file";
        EXPECT_EQ(df.ReadString(QStringLiteral("hu"), QStringLiteral("error")), QStringLiteral("Adatbázis-hiba"));
        EXPECT_EQ(df.ReadInteger(QStringLiteral("dev"), QStringLiteral("li"), 0), 1);
        for (int k = 0; k < kKept; ++k) {
            const QString value = df.ReadString(QStringLiteral("kept"), keptName(k), QStringLiteral("missing"));
            // The first round of the writer was complete before it could be killed.
            EXPECT_GE(generationOf(k, value), 0) << qPrintable(keptName(k)) << " = " << qPrintable(value.left(40));
        }
    }
}

// Two processes add entries to the same file at once; each change is a read-modify-write of
// the whole file, so without the lock one writer's entries vanish under the other's.
TEST(DataFileProcesses, TwoWritersAtOnceLoseNothing)
{
    ASSERT_FALSE(writerStarted);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("zorb.dat"));
    {
        TDataFile df(path);
        df.WriteString(QStringLiteral("hu"), QStringLiteral("error"), QStringLiteral("Adatbázis-hiba"));
    }
    constexpr int kEach = 150;
    QProcess first, second;
    startChild(first, path, QStringLiteral("add:p:%1").arg(kEach));
    startChild(second, path, QStringLiteral("add:q:%1").arg(kEach));
    for (QProcess* p : {&first, &second}) {
        ASSERT_TRUE(p->waitForFinished(120000));
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p->exitCode(), 0);
    }

    TDataFile df(path);
    QStringList names;
    df.ReadNames(QStringLiteral("added"), names);
    EXPECT_EQ(names.size(), 2 * kEach);
    QStringList lost;
    for (const QString prefix : {"p", "q"})
        for (int i = 0; i < kEach; ++i)
            if (df.ReadString(QStringLiteral("added"), addedName(prefix, i)) != addedValue(prefix, i))
                lost << addedName(prefix, i);
    EXPECT_TRUE(lost.isEmpty()) << lost.size() << " entries lost: " << qPrintable(lost.join(QLatin1Char(' ')));
    EXPECT_EQ(df.ReadString(QStringLiteral("hu"), QStringLiteral("error")), QStringLiteral("Adatbázis-hiba"));
    EXPECT_EQ(df.ReadIndex().size(), 2 * kEach + 2); // the login switch is one entry
    EXPECT_FALSE(QFileInfo::exists(zorb::DataFileLock::LockPath(path)));
}

// A process killed while it holds the lock leaves the lock file behind; the next change
// takes it over instead of waiting for it.
TEST(DataFileProcesses, LockOfAKilledProcessDoesNotBlock)
{
    ASSERT_FALSE(writerStarted);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("zorb.dat"));
    TDataFile df(path);
    df.WriteInteger(QStringLiteral("dev"), QStringLiteral("li"), 1);

    QProcess holder;
    startChild(holder, path, QStringLiteral("lock"));
    ASSERT_TRUE(holder.waitForStarted(10000));
    ASSERT_TRUE(testutil::waitFor([&] { return holder.canReadLine(); }, 30000));
    holder.kill();
    ASSERT_TRUE(holder.waitForFinished(10000));
    ASSERT_TRUE(QFileInfo::exists(zorb::DataFileLock::LockPath(path)));

    df.WriteInteger(QStringLiteral("dev"), QStringLiteral("li"), 0);
    EXPECT_EQ(df.ReadInteger(QStringLiteral("dev"), QStringLiteral("li"), 1), 0);
    EXPECT_FALSE(QFileInfo::exists(zorb::DataFileLock::LockPath(path)));
}

} // namespace
