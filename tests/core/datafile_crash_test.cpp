// A writer process is killed in the middle of replacing and deleting entries; every entry
// that existed before must read back whole.
//
// The writer is this test program itself, started again with ZORB_DATAFILE_WRITER naming
// the file: it then runs the write loop before any test and never returns.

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

const bool writerStarted = [] {
    const QByteArray path = qgetenv(kWriterVariable);
    if (path.isEmpty())
        return false;
    runWriter(QString::fromLocal8Bit(path));
}();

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
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kWriterVariable), path);
        writer.setProcessEnvironment(env);
        writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        writer.start(QCoreApplication::applicationFilePath(), {});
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

} // namespace
